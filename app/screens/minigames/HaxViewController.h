#pragma once
// The hacking mini-game: six columns of scrolling code, one white target symbol in the
// column in play, a keyboard of twenty symbols and a countdown. Every key tap fixes a
// column; a wrong symbol raises the detection risk by 16 points and every tap rolls for
// detection. One result ({"t":0} success, 1 time out, 2 given up, 3 detected), then close.

#include <memory>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ui {
class Label;
class Timer;
class TextView;
}  // namespace ui

// One column of code: one-symbol lines drawn from the top, the target line in white.
class CodeColumn : public ui::View {
public:
    struct Line {
        std::string symbol;
        bool target = false;
        bool operator==(const Line&) const = default;
    };
    const char* className() const override { return "CodeColumn"; }
    std::vector<Line> lines;
    ui::Font font = ui::Font::named("Montserrat-Bold", 17);
    void setLines(std::vector<Line> l);
    // Whether the lines still overflow the view.
    bool overflows() const;
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;
    bool drawsContent() const override { return true; }
};

class HaxViewController : public ui::ViewController, public GUIInterface {
public:
    explicit HaxViewController(const std::string& json);
    ~HaxViewController() override;
    const char* className() const override { return "HaxViewController"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void viewDidDisappear(bool animated) override;
    void willMoveToParent(ui::ViewController* parent) override;

    static const std::vector<std::string>& alphabet();

    void checkLetters(int keyTag);
    void closeClick();
    void timerAction();
    void scrollTick(CodeColumn& column);
    void fillColumn(CodeColumn& column);
    void send(int t);

    int obs = 0;
    int counter = 45;
    std::shared_ptr<ui::Timer> timer;
    std::shared_ptr<ui::Timer> scroll;
    std::vector<CodeColumn::Line> buftext;
    std::string correctData;  // the target line: symbol and line break
    int counterViews = 0;
    int counterTextViews = 0;
    int probability = 0;
    ui::Font font = ui::Font::named("Montserrat-Bold", 17);

    std::vector<std::shared_ptr<CodeColumn>> textViewsCollection;
    std::vector<std::shared_ptr<ui::View>> views;  // the keys
    std::vector<std::shared_ptr<ui::Label>> inputKeyboard;
    std::vector<std::shared_ptr<ui::View>> letterView;  // markers
    std::vector<std::shared_ptr<ui::Label>> lettersLabels;
    std::shared_ptr<ui::Label> labelTimer;
    std::shared_ptr<ui::View> closeView;
    std::shared_ptr<ui::TextView> textView2;
    std::vector<std::shared_ptr<ui::View>> verticalLines;
    std::vector<std::shared_ptr<ui::Label>> labelsIsNeedSet;

    bool isFinished() const { return finished_; }

private:
    void startScroll(const std::shared_ptr<CodeColumn>& column);
    bool finished_ = false;
    bool started_ = false;
};
