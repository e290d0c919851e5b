#pragma once
// The service station's and technical tuning's world for tests: the harness with the
// real router, a served tuning catalogue read through the web client, the server's
// messages routed to the open tuning screen, and a group choice that records what the
// first screen handed it.
#include <memory>
#include <string>
#include <vector>

#include "app/screens/tuning/ModeButtonsScreen.h"
#include "app/screens/tuning/TuningScreens.h"
#include "tests/screens_tuning/TuningScreenFixture.h"
#include "tests/support/ServedWebCatalogues.h"

namespace tuningtest {

// A car's tuning catalogue: body kits of several groups, the mechanical parts with a
// differential, launch control, nitro, and entries no first screen lists.
inline const char* kStationTuneItems = R"({"array":[
 {"id":101,"type":6,"selector":0,"tuneId":1001,"name":"Спорт","imageId":"t_spoiler_sport","currency":0,"def":0},
 {"id":102,"type":6,"selector":0,"tuneId":1002,"name":"Карбон","imageId":"t_spoiler_carbon","currency":0,"def":0},
 {"id":111,"type":0,"selector":0,"tuneId":1010,"name":"Капот GT","imageId":"t_spoiler_carbon","currency":0,"def":0},
 {"id":121,"type":15,"selector":35,"tuneId":1020,"name":"Обвес Street","imageId":"t_spoiler_sport","currency":0,"def":0},
 {"id":131,"type":15,"selector":36,"tuneId":1030,"name":"LSD","imageId":"t_differential","currency":0,"def":0},
 {"id":141,"type":16,"selector":37,"tuneId":1040,"name":"Спортивные","imageId":"t_brakes","currency":0,"def":0},
 {"id":142,"type":16,"selector":37,"tuneId":1041,"name":"Керамические","imageId":"t_brakes","currency":1,"def":0},
 {"id":151,"type":17,"selector":38,"tuneId":1050,"name":"Stage 1","imageId":"t_turbo","currency":0,"def":0},
 {"id":161,"type":18,"selector":39,"tuneId":1060,"name":"Чип-тюнинг","imageId":"engine","currency":0,"def":0},
 {"id":181,"type":22,"selector":41,"tuneId":1080,"name":"Лаунч-контроль","imageId":"t_launch","currency":0,"def":0},
 {"id":191,"type":25,"selector":42,"tuneId":1090,"name":"Нитро 10 кг","imageId":"nitro","currency":0,"def":0},
 {"id":199,"type":3,"selector":0,"tuneId":1099,"name":"Номер","imageId":"nitro","currency":0,"def":0}
]})";

// The group choice as the first screens see it: it keeps what it was handed.
class RecordingGroupChoice : public ui::ViewController, public tuning::GroupChoiceInput {
public:
    const char* className() const override { return "RecordingGroupChoice"; }
    void loadView() override { setView(ui::make<ui::View>()); }
};

// A first screen's world with the station's catalogue, where the recording group choice
// stands in for the real one.
struct ModeScreenWorld : FirstScreenWorld {
    explicit ModeScreenWorld(const char* tag, const char* items = kStationTuneItems)
        : ModeScreenWorld(uiharness::WindowPixels{844, 390}, tag, items)
    {
    }
    ModeScreenWorld(uiharness::WindowPixels pixels, const char* tag, const char* items = kStationTuneItems)
        : FirstScreenWorld(pixels, tag, {{"tune-items.json", items}})
    {
        openSettle = saySettle = 0.2;
        // Dark as the garage behind the car, where the game draws its scene.
        h.game().view().setBackgroundColor(ui::Color::rgb(31, 32, 36));
        GUIManager::registerScreen(tuning::kGroupChoiceClass, [](const std::string&, const GUIManager::ScreenChoice&) {
            return std::make_shared<RecordingGroupChoice>();
        });
    }
    ~ModeScreenWorld()
    {
        GUIManager::registerScreen(tuning::kGroupChoiceClass, {});
        RegisterTuningScreens();
    }
};

}  // namespace tuningtest
