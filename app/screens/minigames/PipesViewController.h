#pragma once
// The pipes mini-game: a fixed field of cells where the player lays straight and corner
// pipes, turns them by tapping and removes them by a long press. Once the thirteen cells
// of the one solution hold the right pipes, water runs through them step by step and
// {"r":1} goes out; the exit button before that sends {"r":0}. Then the screen closes.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
class Timer;
class View;
}  // namespace ui
namespace minigames {
class ArtView;
}

enum class PipeType { line = 0, corner = 1 };
enum class SideForLinePipe { vertical, horizontal };
enum class SideForCornerPipe { leftTop, rightTop, leftBottom, rightBottom };

struct Pipe {
    PipeType type = PipeType::line;
    std::optional<SideForLinePipe> sideForLinePipe;
    std::optional<SideForCornerPipe> sideForCornerPipe;
    int64_t counter = 0;  // quarter turns clockwise from the starting orientation
    static Pipe make(PipeType type);
    // The orientation that follows from counter.
    void updateSides();
    // Same kind and same side (counter is not compared).
    bool sameAs(const Pipe& other) const;
};

class PipesViewController : public ui::ViewController, public GUIInterface {
public:
    struct Step {
        int cell;
        Pipe pipe;
        const char* waterImage;
    };
    // The solution in the order the water flows.
    static const std::vector<Step>& solution();
    static constexpr int kRows = 4, kColumns = 7;

    PipesViewController();
    ~PipesViewController() override;
    const char* className() const override { return "PipesViewController"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void willMoveToParent(ui::ViewController* parent) override;

    void pipeChoiceAction(ui::View& choice);
    void setPipeOnField(int cell);
    void removePipe(int cell, bool began);
    void exitAction();
    void setPipeWithWater();

    std::shared_ptr<ui::View> leftMenu;
    std::shared_ptr<ui::View> exitButton;
    std::vector<std::shared_ptr<ui::View>> pipeChoice;
    std::vector<std::shared_ptr<ui::View>> fieldForPipes;
    std::vector<std::shared_ptr<minigames::ArtView>> imagesForField;
    std::vector<std::shared_ptr<ui::View>> startAndEndFields;
    std::shared_ptr<ui::Label> help;

    std::map<int, Pipe> data;
    ui::View* activeCell = nullptr;
    std::optional<int> activePipe;
    std::shared_ptr<ui::Timer> timer;
    int seconds = 0;
    bool isFinish = false;

private:
    void highlightChoice(ui::View* choice);
    void rotatePipe(int cell);
    void placePipe(int kind, int cell);
    void checkPipes();
    void startWater();
    void send(int r);
    bool styled_ = false;
    bool sent_ = false;
};
