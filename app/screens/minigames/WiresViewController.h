#pragma once
// The wires mini-game: five coloured wires dealt at random to two columns of five
// buttons; tapping the two ends of a wire joins them with a line in its colour. The
// countdown, the fifth wire or the exit button ends the game with one result,
// {"t":0,"a":<wires connected>}, and the screen closes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/minigames/WireButtons.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
class Timer;
}  // namespace ui

class WireViewController : public ui::ViewController, public GUIInterface {
public:
    struct Wire {
        std::string viewColor;
        ui::Color lineColor;
    };

    explicit WireViewController(const std::string& json);
    ~WireViewController() override;
    const char* className() const override { return "WireViewController"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void willMoveToParent(ui::ViewController* parent) override;

    void setColor(int tag);
    void setColorForRight(int tag);
    void updateTimer();
    void closeWiresView();

    int64_t timeLeft = 0;
    std::optional<int64_t> data;  // the opening message's limit
    int64_t fixedWires = 0;
    std::shared_ptr<ui::View> mainView, helpView, leftView, informationView, lineView;
    std::shared_ptr<ui::Label> helpLabel, informationLabel, fixedWiresLabel, fixedWiresCountLabel, leftTimeLabel,
        secsCountLabel, secsLabel;
    std::shared_ptr<ui::Button> helpButton, exitButton;
    std::vector<Wire> wires;
    std::shared_ptr<ui::Timer> timer;
    std::optional<int> actuallyLeftButtonTappedIndex;
    std::optional<int> actuallyRightButtonTappedIndex;
    std::vector<std::shared_ptr<LeftWireButton>> leftButtons;
    std::vector<std::shared_ptr<RightWireButton>> rightButtons;
    std::vector<std::shared_ptr<ui::ShapeLayer>> lines;  // the connections drawn

private:
    // A line's two buttons and which end was tapped last; laid out again with the buttons.
    struct Connection {
        int left, right;  // positions in leftButtons and rightButtons
        bool afterLeft;
    };
    void startTimer();
    void dealWires();
    void checkColor(bool afterLeft);
    void drawLine(int right, int left, bool afterLeft);
    ui::BezierPath linePath(const Connection& c) const;
    void roundTheDots();
    void sendResult(int t, int64_t a);
    void setupLayout();
    void setupWireButtonsLayout();
    void setupHelpLayout();
    void addLineGradient();
    std::vector<Connection> connections_;  // one a line, in the order of lines
    std::shared_ptr<ui::GradientLayer> lineGradient_;
    bool finished_ = false;
};
