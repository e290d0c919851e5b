#pragma once
// Shared by the settings tests: the stored dictionary as JSON, the log lines, a complete
// dictionary of the 21 entries to start from, the check that texts break between words,
// and a stand-in pause screen to open the settings from.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/screens/settings/Settings.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/GUIManager.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"
#include "tests/support/ReadableText.h"

namespace settingstest {

inline std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}
inline void CaptureLog(const char* text) { LogLines().emplace_back(text); }
inline size_t ErrorLines()
{
    size_t n = 0;
    for (const auto& l : LogLines())
        n += l.rfind("[Error]", 0) == 0;
    return n;
}

// What the settings screen writes on a first close with the panels untouched (frame
// rate 60).
inline nlohmann::json FullDictionary()
{
    return nlohmann::json{{"shadowQuality", 0}, {"farOfDrawing", 1},   {"reflection", 0},     {"effectQuality", 1},
                          {"waterQuality", 1},  {"fps", 60},           {"fxaa", false},       {"volume", 100},
                          {"usersVolume", 100}, {"microOff", 5},       {"displayUsers", true}, {"voiceChat", false},
                          {"backView", true},   {"control", 0},        {"joysens", 1.0},      {"camSensX", 1.0},
                          {"camSensY", 1.0},    {"speakervol", 100},   {"mutemicro", 5},      {"showspeakers", true},
                          {"showvoicechat", false}};
}

inline void StoreDictionary(const nlohmann::json& dict)
{
    ui::UserDefaults::standard().setJSON(kSettingsDefaultsKey, dict.dump());
}

inline nlohmann::json StoredDictionary()
{
    const auto text = ui::UserDefaults::standard().jsonValue(kSettingsDefaultsKey);
    return text ? nlohmann::json::parse(*text) : nlohmann::json();
}

// Every label the player sees under the view draws its text broken between words only.
inline void ExpectShownTextsBrokenBetweenWords(ui::View& view, const std::string& where)
{
    if (view.isHidden() || view.alpha() <= 0)
        return;
    if (auto* label = dynamic_cast<ui::Label*>(&view)) {
        const std::set<std::string> words = readable::Words(label->text());
        for (const std::string& line : label->drawnLines())
            for (const std::string& word : readable::Words(line))
                EXPECT_TRUE(words.count(word)) << where << ": \"" << label->text() << "\" broken at \"" << word << "\"";
    }
    for (auto& sub : view.subviews())
        ExpectShownTextsBrokenBetweenWords(*sub, where);
}

// What the pause screen does with the settings screen: hides its own content
// ("pauseContent"), adds the settings over it without their background, and on return
// hands the game the record as "s" of "b" 3, closing itself when closesOnReturn (as the
// pause screen does in the running game).
class StandInPause : public ui::ViewController, public GUIInterface {
public:
    explicit StandInPause(bool closesOnReturn = false) : closesOnReturn_(closesOnReturn)
    {
        guiId = GUIManager::GUIID::DIALOG_PAUSEMENU;
    }
    const char* className() const override { return "PauseScreenViewController"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override
    {
        auto clock = ui::make<ui::Label>();
        clock->setName("pauseContent");
        clock->setText("Пауза");
        clock->setFrame({20, 20, 200, 30});
        view().addSubview(clock);
    }
    std::shared_ptr<SettingsViewController> openSettings()
    {
        for (auto& sub : view().subviews())
            sub->setHidden(true);
        auto settings = std::make_shared<SettingsViewController>();
        attachInterfaceView(*this, settings);
        settings->bgImageView->setHidden(true);
        return settings;
    }
    void backToGame()
    {
        codable::Writer w;
        w.set("b", 3).set("s", std::get<Settings>(SettingsViewController::currentSettingsJson(true)).writer());
        PostJsonToGame(guiId, w.str());
        if (closesOnReturn_)
            GUIManager::shared().closeInterface(guiId);
    }

private:
    bool closesOnReturn_;
};

}  // namespace settingstest
