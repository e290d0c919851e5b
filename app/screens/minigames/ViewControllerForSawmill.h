#pragma once
// The sawmill mini-game: a fill runs along a track at 70 points a second past six red
// marks; each press of the saw is judged against the first pending mark. At the end of
// the track one result goes out ({"t":0,"r":1} for fewer than three mistakes) and the
// screen closes.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Button;
class Label;
class Timer;
class View;
}  // namespace ui
namespace minigames {
class ArtView;
}

class ViewControllerForSawmill : public ui::ViewController, public GUIInterface {
public:
    explicit ViewControllerForSawmill(const std::string& json);
    ~ViewControllerForSawmill() override;
    const char* className() const override { return "ViewControllerForSawmill"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void willMoveToParent(ui::ViewController* parent) override;

    void touchDown();
    void touchUp();
    void updateProgress();
    double fillEdge() const;

    int mistakes = 0;
    int flag = 0;  // the first pending mark: 0 not judged, 1 hit, 2 missed by a press

    std::shared_ptr<ui::Button> button;
    std::shared_ptr<ui::Label> percentLabel;
    std::shared_ptr<ui::View> maskForProgressFillView;
    std::shared_ptr<ui::View> progressFillView;
    std::shared_ptr<ui::View> viewForImageOfAds;
    std::shared_ptr<ui::View> viewForPercent;
    std::shared_ptr<ui::View> progressView;
    std::shared_ptr<ui::Timer> timer;
    std::shared_ptr<minigames::ArtView> image;
    std::vector<std::shared_ptr<ui::View>> timeEvents;  // marks not yet passed
    std::vector<std::shared_ptr<ui::View>> allMarks;    // every mark, in track order

private:
    void styleViews();
    void placeTimeEvents();
    void finish();
    bool started_ = false;
    bool finished_ = false;
    double fillWidth_ = 0;
};
