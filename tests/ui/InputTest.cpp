/*
 * Simulated taps, presses, drags and typed text go through a UiHarness window to views and
 * controls, and the tests check what comes out: action counts, delegate events, control state and,
 * for the caret, drawn pixels. Views are usually built and wired with handlers first, then shown,
 * then touched, since a touch finds its target through the window. Handlers write into locals
 * captured by reference, which the checks read once the input calls have returned. Typing needs
 * one step more: a field has to be tapped into first responder before text reaches it. One test
 * needs no window and follows a closure's lifetime instead.
 */
#include <gtest/gtest.h>

#include "platform/ui/AlertController.h"
#include "platform/ui/Control.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "tools/uiharness/UiHarness.h"

using namespace ui;

TEST(Input, ATapOnAButtonRunsItsActionsInOrderAndIsTaken)
{
    uiharness::UiHarness h(300, 200);
    auto b = make<Button>(Rect{10, 10, 100, 40});
    b->setTitle("Да");
    std::vector<int> order;
    // The two touch-up actions run in the order they were added. The touch-down action is added
    // last yet records 0 first, because its event comes earlier in the tap.
    b->addAction(kTouchUpInside, [&](Control&) { order.push_back(1); });
    // The mask joins two events, but a tap on a button raises just one of them, so this action
    // adds a single 2.
    b->addAction(kTouchUpInside | kValueChanged, [&](Control&) { order.push_back(2); });
    b->addAction(kTouchDown, [&](Control&) { order.push_back(0); });
    h.showView(b);
    EXPECT_TRUE(h.tap(b.get()));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(Input, TouchesNoViewTakesFallThroughToTheHost)
{
    uiharness::UiHarness h(300, 200);
    auto label = make<Label>(Rect{10, 10, 100, 40});
    label->setText("Текст");
    auto plain = make<View>(Rect{150, 10, 100, 40});
    h.showView(label);
    h.showView(plain);
    // The three points are told apart by the frames: x 50 lies in the label (10 to 110), x 200 in
    // the plain view (150 to 250), and (280, 180) in neither.
    EXPECT_FALSE(h.tapAt({50, 30})) << "labels take no touches";
    EXPECT_FALSE(h.tapAt({200, 30})) << "a plain view passes touches up to the end";
    EXPECT_FALSE(h.tapAt({280, 180})) << "empty window";
    auto tapped = 0;
    // The same point that was passed through above is now taken, so it is the recognizer that
    // makes a plain view accept a touch.
    plain->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++tapped; }));
    EXPECT_TRUE(h.tapAt({200, 30}));
    EXPECT_EQ(tapped, 1);
}

TEST(Input, DisabledHiddenAndNonInteractiveViewsAreNotHit)
{
    uiharness::UiHarness h(300, 200);
    auto b = make<Button>(Rect{10, 10, 100, 40});
    int n = 0;
    b->addAction(kTouchUpInside, [&](Control&) { ++n; });
    h.showView(b);
    // Each property is put back before the next one changes, so every refused tap has a single
    // cause. Leaving one set would hide a failure of the others.
    b->setEnabled(false);
    h.tap(b.get());
    b->setEnabled(true);
    b->setHidden(true);
    h.tap(b.get());
    b->setHidden(false);
    b->setUserInteractionEnabled(false);
    h.tap(b.get());
    EXPECT_EQ(n, 0);
    // With everything restored, one more tap must count. Without it, a zero could just as well
    // mean that the taps missed the button.
    b->setUserInteractionEnabled(true);
    h.tap(b.get());
    EXPECT_EQ(n, 1);
}

TEST(Input, ButtonsInsideATappableViewKeepTheirTaps)
{
    uiharness::UiHarness h(300, 200);
    auto panel = make<View>(Rect{0, 0, 300, 200});
    int panelTaps = 0, buttonTaps = 0;
    panel->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++panelTaps; }));
    auto b = make<Button>(Rect{10, 10, 100, 40});
    b->addAction(kTouchUpInside, [&](Control&) { ++buttonTaps; });
    panel->addSubview(b);
    h.showView(panel);
    h.tap(b.get());
    // This point is outside the button (x 10 to 110, y 10 to 50) but inside the panel, so it is
    // the panel's one tap. If the button's tap also reached the panel's recognizer, panelTaps
    // would be 2.
    h.tapAt({200, 150});
    EXPECT_EQ(buttonTaps, 1);
    EXPECT_EQ(panelTaps, 1);
}

TEST(Input, GestureDelegateCanRefuseATouch)
{
    uiharness::UiHarness h(300, 200);
    auto panel = make<View>(Rect{0, 0, 300, 200});
    int taps = 0;
    auto g = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    // Asked with the touch in window points: x 10 is refused and x 200 accepted, which leaves one
    // tap out of two.
    g->shouldReceiveTouch = [](GestureRecognizer&, const Touch& t) { return t.windowPoint.x > 150; };
    panel->addGestureRecognizer(g);
    h.showView(panel);
    h.tapAt({10, 10});
    h.tapAt({200, 10});
    EXPECT_EQ(taps, 1);
}

TEST(Input, LongPressFiresAfterItsDurationOnTheClock)
{
    uiharness::UiHarness h(300, 200);
    auto v = make<View>(Rect{0, 0, 100, 100});
    int began = 0;
    auto lp = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        // Counting Began alone gives one per recognized press, however many other states the
        // handler is called with.
        if (g.state() == GestureState::Began)
            ++began;
    });
    v->addGestureRecognizer(lp);
    h.showView(v);
    // No duration is set on the recognizer, so the two presses bracket its default: 0.3 seconds
    // must be too short and 0.6 long enough.
    h.longPress(v.get(), 0.3);
    EXPECT_EQ(began, 0);
    h.longPress(v.get(), 0.6);
    EXPECT_EQ(began, 1);
}

TEST(Input, SwitchesAndPageControlsSendValueChanged)
{
    uiharness::UiHarness h(300, 200);
    auto sw = make<Switch>(Rect{10, 10, 51, 31});
    int changes = 0;
    sw->addAction(kValueChanged, [&](Control&) { ++changes; });
    auto pc = make<PageControl>();
    pc->setFrame({100, 10, 100, 26});
    pc->setNumberOfPages(3);
    pc->addAction(kValueChanged, [&](Control&) { ++changes; });
    h.showView(sw);
    h.showView(pc);
    h.tap(sw.get());
    EXPECT_TRUE(sw->isOn());
    // The control spans x 100 to 200, so 195 is near its right end and moves it one page on, from
    // 0 to 1, not to the last of the three pages.
    h.tapAt({195, 20});
    EXPECT_EQ(pc->currentPage(), 1);
    // One change from each control: the counter is shared, so a control that reported twice would
    // show up here as well.
    EXPECT_EQ(changes, 2);
}

namespace {
// Logs the editing events in the order they arrive and limits the text's length. The field holds
// it by plain pointer, so it has to live as long as the field may call it.
struct LimitDelegate : TextFieldDelegate {
    std::vector<std::string> events;
    void textFieldDidBeginEditing(TextField&) override { events.push_back("begin"); }
    // Judges the length the edit would leave: the present length, less the replaced units, plus
    // one for an insertion or none for a deletion. At 5 units a typed letter gives 5 - 0 + 1 = 6
    // and is refused, while deleting one gives 5 - 1 + 0 = 4 and passes. Counting one per
    // insertion suits the single letters typed below.
    bool shouldChangeCharacters(TextField& f, size_t loc, size_t len, const std::string& s) override
    {
        // At most 5 characters (UTF-16 units), as screens limit their inputs.
        return f.utf16Length() - len + (s.empty() ? 0 : 1) <= 5 && loc <= 5;
    }
    bool textFieldShouldReturn(TextField&) override
    {
        events.push_back("return");
        return true;
    }
    void textFieldDidEndEditing(TextField&) override { events.push_back("end"); }
};
}  // namespace

TEST(Input, TextFieldsTakeHostTextThroughTheirDelegate)
{
    uiharness::UiHarness h(300, 200);
    auto f = make<TextField>(Rect{10, 10, 200, 30});
    f->setPlaceholder("Ник");
    LimitDelegate d;
    f->setDelegate(&d);
    int changed = 0;
    f->addAction(kEditingChanged, [&](Control&) { ++changed; });
    std::vector<bool> textInput;
    // Records when the window asks the host to start and stop text input: true when the tap gives
    // the field focus, false when it resigns.
    h.window().setTextInputHandler([&](bool on) { textInput.push_back(on); });
    h.showView(f);
    h.typeText("x");
    EXPECT_EQ(f->text(), "") << "not first responder yet";
    h.tap(f.get());
    EXPECT_TRUE(f->isFirstResponder());
    // Letters are sent one at a time so that the delegate decides on each. Sent as one string,
    // they would be a single edit to accept or refuse.
    for (const char* s : {"П", "р", "и", "в", "е", "т"})
        h.typeText(s);
    EXPECT_EQ(f->text(), "Приве") << "the delegate refused the sixth character";
    h.deleteBackward();
    EXPECT_EQ(f->text(), "Прив");
    // Five accepted letters and one deletion make 6; the refused letter sends no change.
    EXPECT_EQ(changed, 6);
    h.pressReturn();
    // Resigning comes after the return key, which is why "end" follows "return" in the log.
    f->resignFirstResponder();
    EXPECT_EQ(d.events, (std::vector<std::string>{"begin", "return", "end"}));
    EXPECT_EQ(textInput, (std::vector<bool>{true, false}));
}

namespace {
// The first and last pixel columns, inside [from, to), of a band of rows where a pixel
// passes the test (-1 for none).
std::pair<int, int> InkColumns(uiharness::UiHarness& h, int from, int to, int top, int bottom,
                               bool (*ink)(const uint8_t*))
{
    h.pixelAt(0, 0);  // renders
    // The pointer is taken after the render above, so it reads the current frame. Pixels are 4
    // bytes each, in rows of pixelWidth, and the callers' bounds are pixels too.
    const uint8_t* px = h.window().pixels();
    const int w = h.window().pixelWidth();
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
        for (int y = top; y < bottom; ++y)
            if (ink(px + (static_cast<size_t>(y) * w + x) * 4)) {
                // Columns are scanned left to right, so the first match sets first once and later
                // ones just move last. One matching pixel settles a column, hence the break out of
                // its rows.
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}
// Green tells white placeholder text from both the black background and the pure red caret,
// neither of which has any.
bool Placeholder(const uint8_t* p) { return p[1] > 60; }
// Strong red with hardly any green or blue: white letters fail on green, the black background on
// red.
bool Caret(const uint8_t* p) { return p[0] > 200 && p[1] < 40 && p[2] < 40; }
}  // namespace

// An empty field's caret stands where typing begins: at its placeholder's first letter,
// whatever the field's alignment and inner margin, and where the aligned text would start
// without a placeholder.
TEST(Input, AnEmptyFieldsCaretStandsAtThePlaceholdersStart)
{
    struct Case {
        TextAlignment alignment;
        double margin;
        const char* placeholder;
        double fontSize;  // the long one shrinks to the field's width
    } cases[] = {
        {TextAlignment::Left, 0, "Введите сумму", 15},     {TextAlignment::Center, 0, "Введите сумму", 15},
        {TextAlignment::Right, 0, "Введите сумму", 15},    {TextAlignment::Natural, 12, "Введите сумму", 15},
        {TextAlignment::Center, 12, "Введите сумму", 15},  {TextAlignment::Right, 12, "Введите сумму", 15},
        {TextAlignment::Center, 12, "Нажмите для ручного редактирования объявления", 15},
        {TextAlignment::Center, 12, "", 15},               {TextAlignment::Right, 12, "", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.alignment)) + " " + std::to_string(c.margin) + " " +
                     c.placeholder);
        uiharness::UiHarness h(400, 100);
        auto f = make<TextField>(Rect{20, 20, 300, 40});
        // Black, red and a white placeholder are chosen to match the two pixel tests above; other
        // colors would need other thresholds.
        f->setBackgroundColor(Color::black());
        f->setTintColor(Color{1, 0, 0, 1});
        f->setTextAlignment(c.alignment);
        // The margin is the same on both sides, so it moves left and right aligned text but leaves
        // the center where it was.
        f->textInsets = {0, c.margin, 0, c.margin};
        f->setAdjustsFontSizeToFitWidth(true);
        f->setAttributedPlaceholder(
            AttributedString(c.placeholder, TextAttributes(Font::named("MullerRegular", c.fontSize), Color::white())));
        h.showView(f);
        // Read before the tap, while no caret can cover the first letter. The search covers the
        // field's own columns, 20 to 320, and rows, 20 to 60.
        const int inkStart = InkColumns(h, 20, 320, 20, 60, Placeholder).first;
        ASSERT_TRUE(h.tap(f.get()));
        ASSERT_TRUE(f->isEditing());
        // The whole window's width is searched, so a caret drawn outside the field is found and
        // reported by its column; -1 means none was drawn.
        const int caret = InkColumns(h, 0, 400, 20, 60, Caret).first;
        if (caret < 20 || caret >= 320) {
            ADD_FAILURE() << "no caret drawn in the field: " << caret;
            // Moves on to the next case, where an ASSERT would end the test and leave the
            // remaining alignments unchecked.
            continue;
        }
        // With a placeholder, the caret is compared with the ink actually drawn, which also covers
        // the long text that shrinks. For ink starting at column 100, columns 97 to 102 pass.
        if (*c.placeholder) {
            EXPECT_GE(inkStart, 20);
            // The caret (2 points, a point past its place) on the first letter's edge.
            EXPECT_GE(caret, inkStart - 3) << "the caret stands before the placeholder";
            EXPECT_LE(caret, inkStart + 2) << "the caret stands inside the placeholder";
            continue;
        }
        // Without a placeholder there is no ink, so the place is worked out from the frame. Center
        // is 20 + 300 / 2 = 170, and right with a margin of 12 is 320 - 12 - 3 = 305; the caret
        // may then be a column either side of 171 or 306.
        const double start = c.alignment == TextAlignment::Center  ? 170
                             : c.alignment == TextAlignment::Right ? 320 - c.margin - 3
                                                                   : 20 + c.margin;
        EXPECT_NEAR(caret, start + 1, 1);
    }
}

TEST(Input, SearchBarReportsTextChangesAndTheSearchKey)
{
    uiharness::UiHarness h(300, 200);
    auto bar = make<SearchBar>();
    bar->setFrame({0, 0, 300, 56});
    struct D : SearchBarDelegate {
        std::vector<std::string> texts;
        int searches = 0;
        // Receives the whole text after a change, not the piece typed: "x" after "fo" arrives as
        // "fox". Each typeText call makes one report, whatever its length.
        void textDidChange(SearchBar&, const std::string& t) override { texts.push_back(t); }
        void searchBarSearchButtonClicked(SearchBar&) override { ++searches; }
    } d;
    bar->setDelegate(&d);
    h.showView(bar);
    // The tap goes to the inner text field, which must have focus before typing reaches it.
    h.tap(&bar->searchTextField());
    h.typeText("fo");
    h.typeText("x");
    h.pressReturn();
    EXPECT_EQ(d.texts, (std::vector<std::string>{"fo", "fox"}));
    EXPECT_EQ(d.searches, 1);
}

TEST(Input, AlertButtonsDismissThenRunTheirHandler)
{
    uiharness::UiHarness h(400, 300);
    auto vc = std::make_shared<ViewController>();
    h.show(vc);
    std::string chosen;
    auto alert = std::make_shared<AlertController>("Ошибка", "Повторить?");
    // The handler is given the action itself, so the title it stores proves which button ran. The
    // second action passes nullptr, as a handler is optional.
    alert->addAction({"Да", AlertActionStyle::Default, [&](const AlertAction& a) { chosen = a.title; }});
    alert->addAction({"Нет", AlertActionStyle::Cancel, nullptr});
    vc->present(alert, true);
    // Presenting is animated, so the clock is moved on before the button is looked for and tapped.
    h.advance(0.5);
    EXPECT_EQ(vc->presentedViewController(), alert.get());
    // Stops here if the button is missing, since the next line passes the found view straight to
    // tap.
    ASSERT_NE(h.findText("Да"), nullptr);
    h.tap(h.findText("Да"));
    // Lets the dismissal finish; until then the alert could still be presented and its button
    // still found.
    h.settle();
    EXPECT_EQ(chosen, "Да");
    EXPECT_EQ(vc->presentedViewController(), nullptr);
    EXPECT_EQ(h.findText("Да"), nullptr);
}

// Two buttons share a row only while both titles fit their half; a long one stacks them.
TEST(Input, AlertButtonTitlesAreNeverCut)
{
    const struct {
        const char* left;
        const char* right;
        // Whether both buttons are expected at the same height, side by side, rather than one
        // above the other.
        bool row;
    } cases[] = {{"Да", "Нет", true}, {"Попробовать еще раз", "Закрыть", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        uiharness::UiHarness h(640, 360);
        auto vc = std::make_shared<ViewController>();
        h.show(vc);
        auto alert = std::make_shared<AlertController>("Ошибка соединения", "Не удалось установить соединение.");
        alert->addAction({c.left, AlertActionStyle::Default, nullptr});
        alert->addAction({c.right, AlertActionStyle::Default, nullptr});
        vc->present(alert, true);
        h.advance(0.5);
        // Buttons are looked up by "alert." plus their title. The cast gives null for a missing
        // view or one that is no Button, and the ASSERT below stops before either is used.
        auto* left = dynamic_cast<Button*>(h.find(std::string("alert.") + c.left));
        auto* right = dynamic_cast<Button*>(h.find(std::string("alert.") + c.right));
        ASSERT_TRUE(left && right);
        EXPECT_EQ(left->frame().y() == right->frame().y(), c.row);
        for (Button* b : {left, right}) {
            const Label& title = b->titleLabel();
            // A title is whole when its frame is at least as wide as its text needs, with half a
            // point allowed for rounding. The next two checks keep that frame within the button's
            // own width, so a title cannot pass by running over the edge.
            EXPECT_GE(title.frame().width() + 0.5, title.intrinsicContentSize().width) << title.text();
            EXPECT_GE(title.frame().x(), 0);
            EXPECT_LE(title.frame().maxX(), b->bounds().width() + 0.5);
        }
    }
}

TEST(Input, ControlsKeepClosuresAliveAndReleaseThemWithTheControl)
{
    auto token = std::make_shared<int>(7);
    std::weak_ptr<int> weak = token;
    {
        auto b = make<Button>();
        // The closure copies the shared pointer. After the reset below it is the sole owner, so
        // the token living on shows that the control kept the closure.
        b->addAction(kTouchUpInside, [token](Control&) {});
        token.reset();
        EXPECT_FALSE(weak.expired());
    }
    // Leaving the block destroyed the button, and its closure with it. Anything still holding
    // either would keep the token alive.
    EXPECT_TRUE(weak.expired());
}

// A scroll view takes a finger only for a move along an axis it scrolls: a slider inside
// a list that scrolls up and down keeps a sideways drag to the end, a list that scrolls
// sideways takes it, content that fits takes no move, and content wider and higher than
// the view takes any.
TEST(Input, AScrollViewTakesOnlyMovesAlongTheAxisItScrolls)
{
    // The view is 300 by 200, so content scrolls along an axis where it is larger: {300, 600} up
    // and down, {900, 200} sideways, {900, 600} both ways and {300, 200} not at all.
    struct Case {
        const char* name;
        Size content;
        Point to;  // where the finger lifts, from the thumb at the slider's start (34, 65)
        bool scrolls;
    } cases[] = {
        {"up and down, a sideways drag", {300, 600}, {163, 65}, false},
        {"up and down, a drag up", {300, 600}, {34, 15}, true},
        {"sideways, a sideways drag", {900, 200}, {163, 65}, true},
        {"content that fits, a sideways drag", {300, 200}, {163, 65}, false},
        {"content that fits, a drag up", {300, 200}, {34, 15}, false},
        {"both ways, a sideways drag", {900, 600}, {163, 65}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uiharness::UiHarness h(300, 200);
        auto scroll = make<ScrollView>(Rect{0, 0, 300, 200});
        scroll->setContentSize(c.content);
        auto slider = make<Slider>(Rect{20, 50, 200, 31});
        scroll->addSubview(slider);
        h.showView(scroll);
        // The finger starts on the thumb's middle: the slider begins at x 20 and half the 28-point
        // thumb is 14, giving 34. Starting elsewhere would break the value worked out below.
        h.drag({34, 65}, c.to, 0.3, 10);
        const Point offset = scroll->contentOffset();
        EXPECT_EQ(offset.x != 0 || offset.y != 0, c.scrolls) << "offset " << offset.x << ", " << offset.y;
        // The thumb's travel is the slider's width less its 28 points.
        if (!c.scrolls && c.to.y == 65)
            EXPECT_NEAR(slider->value(), (c.to.x - 34) / 172.0, 0.01) << "the thumb followed the finger";
    }
}
