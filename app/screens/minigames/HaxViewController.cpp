// 1. the code column  2. making and arranging the views  3. start and look
// 4. the columns and the clocks  5. taps  6. the end
#include "app/screens/minigames/HaxViewController.h"

#include <algorithm>

#include "app/screens/minigames/MiniGameKit.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/TextField.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
// Runs a symbol hunt against a countdown, column by column. The views are made in viewDidLoad and
// placed in viewDidLayoutSubviews, and play starts at the first appearance. fillColumn gives a
// column its lines and records the wanted symbol and a full copy of the lines; a scroll timer
// drops lines from the top and refills from that copy. A key tap goes to checkLetters, which
// raises the risk for a wrong symbol, rolls for detection and then moves play to the next column.
// Results go out through send, and finished_ blocks whatever comes after it.
const Color kHackAccent = Color::rgb(226, 49, 12);
constexpr int kPlayable = 6;
// Must be at least one more than kPlayable: checkLetters fills column k + 1 after a tap, and on
// the sixth tap that is index 6, the seventh column.
constexpr int kColumns = 7;

std::vector<CodeColumn::Line> QuestionMarks()
{
    return {{"?", false}, {"?", false}, {"?", false}};
}

std::shared_ptr<ui::Label> MakeLabel(const std::string& text, double size)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Center);
    return l;
}
}  // namespace

// ---- 1. the code column ----

void CodeColumn::setLines(std::vector<Line> l)
{
    lines = std::move(l);
    // The view redraws on request, so a change made to lines directly would not show until
    // something else caused a redraw.
    setNeedsDisplay();
}

// Lines that fit exactly do not overflow: at a line height of 20 in a view 200 high, 10 lines give
// false and 11 give true.
bool CodeColumn::overflows() const { return lines.size() * font.lineHeight() > bounds().height(); }

void CodeColumn::draw(ui::Canvas& canvas, const ui::Rect&)
{
    double lh = font.lineHeight();
    double y = 0;
    for (const auto& line : lines) {
        // Lines that start below the bottom edge are skipped. One that starts inside and runs past
        // it is still drawn and gets cut off by the clipping set in viewDidLoad.
        if (y > bounds().height())
            break;
        canvas.drawText(ui::AttributedString(line.symbol), font, line.target ? Color::white() : kHackAccent,
                        {0, y, bounds().width(), lh}, ui::TextAlignment::Center, 1, ui::LineBreakMode::Clip);
        y += lh;
    }
}

// ---- 2. making and arranging the views ----

const std::vector<std::string>& HaxViewController::alphabet()
{
    // A symbol's position here is also its key's tag and its place on the keyboard, five to a row,
    // so reordering the list moves the keys.
    static const std::vector<std::string> a = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J",
                                               "K", "L", "1", "2", "3", "4", "5", "6", "7", "8"};
    return a;
}

HaxViewController::HaxViewController(const std::string& json)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_HACK;
    auto o = codable::Object::tryParse(json);
    if (o) {
        try {
            int32_t open = 0, limit = 0;
            o->get("o", open);
            o->get("i", limit);
            // The members are set after both reads, so an error in either leaves the default limit
            // of 45 in place.
            obs = open;
            counter = limit;
            counterViews = counterTextViews = probability = 0;
        } catch (const codable::DecodingError&) {
            // Plays with the default limit.
        }
    }
}

HaxViewController::~HaxViewController()
{
    if (timer)
        timer->invalidate();
    if (scroll)
        scroll->invalidate();
}

void HaxViewController::viewDidLoad()
{
    ui::View& root = view();
    auto backdrop = ui::make<ui::View>(root.bounds());
    backdrop->setName("backdrop");
    backdrop->setBackgroundColor(Color{0.05, 0.05, 0.07, 0.92});
    backdrop->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(backdrop);

    for (int k = 0; k < kColumns; ++k) {
        auto column = ui::make<CodeColumn>();
        column->setName("column" + std::to_string(k));
        column->setClipsToBounds(true);
        textViewsCollection.push_back(column);
        root.addSubview(column);
        if (k + 1 < kColumns) {
            auto line = ui::make<ui::View>();
            line->setName("verticalLine" + std::to_string(k));
            verticalLines.push_back(line);
            root.addSubview(line);
        }
    }
    for (int k = 0; k < kPlayable; ++k) {
        auto marker = ui::make<ui::View>();
        marker->setName("marker" + std::to_string(k));
        letterView.push_back(marker);
        root.addSubview(marker);
        // Added after its marker, so the letter is drawn on top of it.
        auto letter = MakeLabel("", 17);
        letter->setName("letter" + std::to_string(k));
        letter->setAdjustsFontSizeToFitWidth(true);
        lettersLabels.push_back(letter);
        root.addSubview(letter);
    }
    const auto& symbols = alphabet();
    for (size_t i = 0; i < symbols.size(); ++i) {
        auto key = ui::make<ui::View>();
        key->setName("key_" + symbols[i]);
        // The tag is the index that checkLetters uses to look up the tapped symbol in
        // inputKeyboard.
        key->setTag(static_cast<int>(i));
        auto label = MakeLabel(symbols[i], 17);
        label->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        key->addSubview(label);
        inputKeyboard.push_back(label);
        views.push_back(key);
        root.addSubview(key);
        // The controller owns the key and the key owns its recognizer, so a strong pointer in the
        // handler would close a cycle and neither would be freed.
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        key->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
            if (auto self = std::static_pointer_cast<HaxViewController>(weak.lock()))
                self->checkLetters(g.view()->tag());
        }));
    }
    labelTimer = MakeLabel(std::to_string(counter), 34);
    labelTimer->setName("labelTimer");
    labelTimer->setAdjustsFontSizeToFitWidth(true);
    root.addSubview(labelTimer);

    closeView = ui::make<ui::View>();
    closeView->setName("closeView");
    closeView->setBackgroundColor(Color{0, 0, 0, 0.35});
    closeView->layer().setBorderWidth(1);
    closeView->layer().setBorderColor(kHackAccent);
    auto cross = MakeLabel("✕", 20);
    cross->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    closeView->addSubview(cross);
    root.addSubview(closeView);
    {
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        closeView->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = std::static_pointer_cast<HaxViewController>(weak.lock()))
                self->closeClick();
        }));
    }
    textView2 = ui::make<ui::TextView>();
    textView2->setName("textView2");
    textView2->setEditable(false);
    textView2->setUserInteractionEnabled(false);
    textView2->setBackgroundColor(Color::clear());
    textView2->setHidden(true);
    root.addSubview(textView2);
    labelsIsNeedSet.push_back(labelTimer);
}

// Frames by the screen's size: the columns on the left, the keyboard on the right.
void HaxViewController::viewDidLayoutSubviews()
{
    ui::Rect b = view().bounds();
    double w = b.width(), h = b.height();
    // Sizes are shares of the screen, so this can run again after a resize. At a width of 1000 a
    // column is 58 wide with a gap of 16, and column k starts at 30 + 74k.
    double colW = w * 0.058, gap = w * 0.016, left = w * 0.03, top = h * 0.1, colH = h * 0.56;
    for (int k = 0; k < kColumns; ++k) {
        double x = left + k * (colW + gap);
        textViewsCollection[k]->setFrame({x, top, colW, colH});
        if (k + 1 < kColumns)
            verticalLines[k]->setFrame({x + colW + gap / 2 - 1, top, 2, colH});
    }
    double markSize = colW * 0.9;
    for (int k = 0; k < kPlayable; ++k) {
        ui::Rect f = letterView[k]->frame();
        // The markers keep their place once play has moved them.
        double x = started_ && f.width() > 0 ? f.x() : left + k * (colW + gap) + (colW - markSize) / 2;
        letterView[k]->setFrame({x, top + colH + h * 0.06, markSize, markSize});
        lettersLabels[k]->setFrame({left + k * (colW + gap), top + colH + h * 0.06, colW, markSize});
        letterView[k]->layer().setCornerRadius(markSize / 5);
    }
    double keyLeft = left + kColumns * (colW + gap) + w * 0.04;
    // The keys are square and limited by the width left for five of them or by the height,
    // whichever is less. At a width of 1000, keyLeft is 588 and the width allows 66.4.
    double keySize = std::min((w - keyLeft - w * 0.03) / 5 - 10, h * 0.15);
    for (size_t i = 0; i < views.size(); ++i) {
        int row = static_cast<int>(i) / 5, col = static_cast<int>(i) % 5;
        views[i]->setFrame({keyLeft + col * (keySize + 10), top + h * 0.08 + row * (keySize + 10), keySize, keySize});
        views[i]->setBackgroundColor(Color{0, 0, 0, 0.35});
        views[i]->layer().setCornerRadius(keySize / 4);
        views[i]->layer().setBorderWidth(1);
        views[i]->layer().setBorderColor(kHackAccent);
    }
    labelTimer->setFrame({keyLeft, h * 0.02, keySize * 2, h * 0.12});
    closeView->setFrame({w - w * 0.03 - 44, h * 0.03, 44, 44});
    closeView->layer().setCornerRadius(22);
    textView2->setFrame({left, h * 0.9, colW * 7, h * 0.08});
}

// ---- 3. start and look ----

void HaxViewController::viewDidAppear(bool)
{
    // Play starts once; appearing again must not reset the columns or add a second pair of timers.
    if (started_ || finished_)
        return;
    started_ = true;
    font = ui::Font::named("Montserrat-Bold", view().bounds().width() / 29);
    for (auto& column : textViewsCollection) {
        column->setHidden(false);
        column->font = font;
        column->setUserInteractionEnabled(false);
        column->setLines(QuestionMarks());
    }
    // Done after the loop, which would otherwise overwrite the first column with question marks.
    fillColumn(*textViewsCollection[0]);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    timer = ui::Timer::scheduledTimer(1.0, true, [weak](ui::Timer&) {
        if (auto self = std::static_pointer_cast<HaxViewController>(weak.lock()))
            self->timerAction();
    });
    startScroll(textViewsCollection[0]);
    for (auto& l : lettersLabels)
        l->setFont(font);
    for (auto& l : inputKeyboard)
        l->setFont(font);
    for (auto& line : verticalLines) {
        line->setBackgroundColor(Color::clear());
        auto g = std::make_shared<ui::GradientLayer>();
        // The gradient copies the line's bounds as they are now, so the views must have been laid
        // out before this point.
        g->setFrame(line->bounds());
        g->setColors({Color::clear(), kHackAccent, Color::clear()});
        g->setStartPoint({1.0, -0.2});
        g->setEndPoint({1.0, 1.2});
        line->layer().addSublayer(g);
    }
    for (auto& marker : letterView) {
        marker->setClipsToBounds(true);
        marker->setBackgroundColor(Color::clear());
        auto g = std::make_shared<ui::GradientLayer>();
        g->setFrame(marker->bounds());
        g->setColors({Color{1.0, 0.388, 0.094, 1}, Color{0.776, 0, 0, 1}});
        g->setLocations({0, 1});
        g->setStartPoint({0.25, 0.5});
        g->setEndPoint({0.75, 0.5});
        marker->layer().insertSublayer(g, 0);
    }
}

void HaxViewController::viewDidDisappear(bool)
{
    // The pointers are kept after invalidation, so this can be reached again from willMoveToParent
    // or the destructor with the same timers.
    if (timer)
        timer->invalidate();
    if (scroll)
        scroll->invalidate();
}

// Closed by the server or by the game's end: nothing ticks into a removed screen.
void HaxViewController::willMoveToParent(ui::ViewController* parent)
{
    if (!parent) {
        // Set here as well as in send, so a screen removed from outside posts no result
        // afterwards.
        finished_ = true;
        viewDidDisappear(false);
    }
}

// ---- 4. the columns and the clocks ----

void HaxViewController::fillColumn(CodeColumn& column)
{
    const auto& symbols = alphabet();
    auto draw = [&] { return CodeColumn::Line{symbols[minigames::RandomBelow(static_cast<uint32_t>(symbols.size()))]}; };
    std::vector<CodeColumn::Line> drawn;
    // Draws 30 symbols in two halves and picks the target from the first, so it stands among the
    // first 15 lines. With a = 4 the text is 4 lines, the white target, then the 26 symbols from
    // index 4 on: 31 lines in all.
    for (int i = 0; i < 15; ++i)
        drawn.push_back(draw());
    size_t a = minigames::RandomBelow(15);
    // The line break is taken off again in checkLetters before the comparison.
    correctData = drawn[a].symbol + "\n";
    for (int i = 0; i < 15; ++i)
        drawn.push_back(draw());
    // The tail starts at the target itself: the target symbol stands twice, white first.
    std::vector<CodeColumn::Line> text(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(a));
    text.push_back({drawn[a].symbol, true});
    text.insert(text.end(), drawn.begin() + static_cast<std::ptrdiff_t>(a), drawn.end());
    column.setLines(text);
    // scrollTick refills from this copy, so it must belong to the column that is scrolling;
    // callers start the scroll on the column they have just filled.
    buftext = text;
}

void HaxViewController::startScroll(const std::shared_ptr<CodeColumn>& column)
{
    // One scroll timer exists at a time, so the previous column stops when the next one starts.
    if (scroll)
        scroll->invalidate();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    std::weak_ptr<CodeColumn> target = column;
    scroll = ui::Timer::scheduledTimer(0.3, true, [weak, target](ui::Timer&) {
        auto self = std::static_pointer_cast<HaxViewController>(weak.lock());
        auto c = target.lock();
        if (self && c)
            self->scrollTick(*c);
    });
}

void HaxViewController::scrollTick(CodeColumn& column)
{
    // The empty check protects the erase below, which needs a first line.
    if (finished_ || column.lines.empty())
        return;
    auto rest = column.lines;
    rest.erase(rest.begin());
    column.setLines(rest);
    // Starts over from the full text once the rest fits the view or two lines are left. With 31
    // lines and room for 12, the nineteenth tick leaves 12 and refills, about 5.7 seconds after
    // the start. A target at index 4 leaves with the fifth tick and is back after the refill.
    if (column.lines.size() == 2 || !column.overflows())
        column.setLines(buftext);
}

void HaxViewController::timerAction()
{
    if (finished_)
        return;
    --counter;
    labelTimer->setText(std::to_string(counter));
    // The count drops before the test, so a limit of 45 ends on the forty-fifth tick.
    if (counter == 0) {
        timer->invalidate();
        send(1);
    }
}

// ---- 5. taps ----

void HaxViewController::checkLetters(int keyTag)
{
    // The tag indexes inputKeyboard, so one out of range is ignored, as are taps before the start
    // and after the end.
    if (finished_ || !started_ || keyTag < 0 || keyTag >= static_cast<int>(inputKeyboard.size()))
        return;
    // k runs from 0 to 5: the sixth tap that passes its roll ends the game, so the markers and
    // letters are not indexed past their end.
    int k = counterViews;
    if (scroll)
        scroll->invalidate();
    textView2->setHidden(false);
    auto& marker = letterView[k];
    ui::Point c = marker->center();
    marker->setCenter({textViewsCollection[k]->center().x, c.y});
    marker->setHidden(false);
    std::string entered = inputKeyboard[keyTag]->text();
    lettersLabels[k]->setText(entered);
    std::string wanted = correctData;
    if (!wanted.empty() && wanted.back() == '\n')
        wanted.pop_back();
    if (entered != wanted)
        probability += 16;
    // The roll is from 0 to 99 and equality counts as detection. With no mistakes a roll of 0
    // still ends the game; after one mistake the risk is 16 and the 17 rolls from 0 to 16 do. The
    // risk carries over to later columns, and a correct tap is rolled for too.
    int roll = static_cast<int>(minigames::RandomBelow(100));
    if (probability >= roll) {
        send(3);
        return;
    }
    DebugLog("[Debug]: not signal\n");
    fillColumn(*textViewsCollection[k + 1]);
    // Must come before send(0) below, which then stops this new timer along with the countdown.
    startScroll(textViewsCollection[k + 1]);
    counterViews = counterTextViews = k + 1;
    // What counts is the number of taps that passed their rolls, so a column answered wrongly
    // still leads on to success.
    if (counterViews == kPlayable)
        send(0);
}

void HaxViewController::closeClick()
{
    if (!finished_)
        send(2);
}

// ---- 6. the end ----

void HaxViewController::send(int t)
{
    // The first result wins: a time-out, a tap or a close that comes after it sends nothing.
    if (finished_)
        return;
    // Set before the result is posted and the screen closes, so a call back into this class during
    // the close finds the game already over.
    finished_ = true;
    if (timer)
        timer->invalidate();
    if (scroll)
        scroll->invalidate();
    codable::Writer w;
    w.set("t", t);
    minigames::SendResultAndClose(guiId, w.str());
}
