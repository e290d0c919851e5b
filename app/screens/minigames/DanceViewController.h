#pragma once
// The dance game: a strip of 401 random moves scrolls past a circle; the player taps the
// move button matching the move in the circle. Every tap is judged and reported at once
// (hit or miss), hits fill the bank and the experience, and the result (bank and
// experience) goes to the server when the time runs out or the player closes the game.
// The server closes the screen.
//
// Time: the strip, the circle and the clock are steps of the kit's clock counted from
// the moment the screen was shown, not ticks of a timer; a late timer or a slow frame
// replays every step due in order, so a tap is judged against the move the circle shows
// at the tap's moment.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/minigames/DanceMainView.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"

class DanceViewController : public ui::ViewController,
                            public GUIInterface,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegate {
public:
    static constexpr int kMoveCount = 401;
    static constexpr int kScrollStepMs = 100;
    static constexpr int kCircleStartMs = 6000;
    static constexpr int kCircleStepMs = 300;
    static constexpr int kClockStepMs = 1000;
    static constexpr double kScrollShare = 0.055;  // of the screen's width, each scroll step
    static constexpr double kJudgeLightSeconds = 0.25;
    static constexpr double kButtonRestSeconds = 0.45;

    struct DialogInputJSON {
        int ti = 0, e = 0, ne = 0, g = 0, ng = 0;
        static std::optional<DialogInputJSON> decode(const std::string& json);
    };

    explicit DanceViewController(const std::string& json);
    ~DanceViewController() override;
    const char* className() const override { return "DanceViewController"; }
    // A data message: its money goes into the bank.
    void receiveJSON(const std::string& json) override;
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void willMoveToParent(ui::ViewController* parent) override;

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(array.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& c, ui::IndexPath p) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView&, ui::IndexPath) override;

    void handleMoveTap(MoveButton& button);
    void closeButtonTapped();
    void updateTimeLabel();
    // The item under the middle of the strip, if any.
    std::optional<int> centredItemIndex() const;

    std::shared_ptr<DanceView> mainView;
    std::vector<MoveButton::MoveType> array;
    int errors = 0;
    std::shared_ptr<ui::Timer> timerScroll, timerType, timerGame;
    int64_t timeSecond = 60;
    int64_t currentMoneyBank = 0;
    int64_t currentExp = 0, expForNextLevel = 0, expReward = 0, rewardNextLevel = 0;
    bool closeSent = false;

private:
    void makeMoveSequence();
    void startTimers();
    // Runs every scroll step, circle refresh and clock tick due by the clock, in order.
    void catchUp();
    void scrollStep();
    void refreshCircle();
    void tick();
    void judgeMove(MoveButton::MoveType move);
    void confirmHit();
    void clearMiss();
    void sendResult(int cl);
    void post(const std::string& json);

    bool shown_ = false;
    bool closed_ = false;
    bool circleFitted_ = false;
    double shownAt_ = 0;
    double startOffset_ = 0;
    double offset_ = 0;  // where the strip stands by the clock; the view animates towards it
    int64_t scrollSteps_ = 0, circleSteps_ = 0, clockSteps_ = 0;
};
