/*
 * Checks what ui::CheckFit reports about view trees built to be right or wrong in one known way.
 * Small builder functions make the labels, buttons, lists, panels and pictures; a table row pairs
 * a lambda that builds a tree with the kinds of issue expected for one view in it. ExpectKinds
 * shows each tree in a fresh harness window, runs the check and compares through KindsFor, which
 * picks issues by view pointer. Siblings paint in the order they are added, so the order inside a
 * row is part of what it tests. Checks that need other rules, focus or a changing window drive the
 * harness directly after or instead of a table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Fit.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"
#include "tools/uiharness/UiHarness.h"

namespace {

using Kind = ui::FitIssue::Kind;

// The frame is used as given and is not sized to the text, so a row chooses by hand whether the
// words fit. The frames were picked against this font: another face or default size would move
// rows near a limit to the other side of it.
std::shared_ptr<ui::Label> TextLabel(const std::string& text, ui::Rect frame, double size = 14)
{
    auto l = ui::make<ui::Label>(frame);
    l->setText(text);
    l->setFont(ui::Font::named("Montserrat-Regular", size));
    return l;
}

// Sets no background, so the title is what this button draws. Rows that need a button painting its
// whole frame use SquareButton or set a background themselves.
std::shared_ptr<ui::Button> TitledButton(const std::string& title, ui::Rect frame)
{
    auto b = ui::make<ui::Button>(frame);
    b->setTitle(title);
    b->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 12));
    return b;
}

// Adds the views to the root in order (each paints over the ones before) and names the last.
ui::View* Stack(ui::View& root, std::initializer_list<std::shared_ptr<ui::View>> views)
{
    // Adding in list order is what puts later views on top; rows about covering and overlapping
    // depend on it.
    for (const auto& v : views)
        root.addSubview(v);
    // The list must hold at least one view, since there is no element before end() in an empty
    // one. The raw pointer owns nothing and is good for as long as the tree under the root holds
    // the view.
    return (views.end() - 1)->get();
}

// A view that paints black over what is under it.
std::shared_ptr<ui::View> Opaque(ui::Rect frame)
{
    auto v = ui::make<ui::View>(frame);
    v->setBackgroundColor(ui::Color::black());
    return v;
}

// A list of 200 x 100 points whose content has the given size.
std::shared_ptr<ui::View> List(ui::Size contentSize, std::shared_ptr<ui::View> content)
{
    // The content size decides whether and which way the list scrolls: {200, 300} scrolls down,
    // {600, 100} scrolls sideways, and {200, 100} equals the frame and cannot scroll. Rows pass
    // these sizes to say whether the player could bring a view into sight.
    auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
    list->setContentSize(contentSize);
    list->addSubview(std::move(content));
    return list;
}

// A container that clips the content to its frame.
std::shared_ptr<ui::View> Clipping(ui::Rect frame, std::shared_ptr<ui::View> content)
{
    // The content's frame is in the box's coordinates. A box of no width or no height therefore
    // clips away content that has a good size of its own, which the squeezed-container rows use.
    auto box = ui::make<ui::View>(frame);
    box->setClipsToBounds(true);
    box->addSubview(std::move(content));
    return box;
}

// A table of 200 x 100 points whose content has the given size, holding a drop-down list
// that cannot scroll at the given frame, its one row a text as wide as the list; names the text.
ui::View* DropDown(ui::View& root, ui::Size tableContent, ui::Rect listFrame)
{
    // The inner list gets a content size equal to its frame and has scrolling turned off, so the
    // outer table alone can bring the text into sight.
    auto list = ui::make<ui::ScrollView>(listFrame);
    list->setContentSize(listFrame.size);
    list->setScrollEnabled(false);
    // With the list at x 100 and 180 wide, the text runs from 105 to 280 in the table's
    // coordinates. A table 200 wide with content 200 wide cuts it at 200; content 400 wide lets
    // the table scroll to it. With the list at x 10 the text ends at 190 and fits.
    auto l = TextLabel("Командное сражение", {5, 0, listFrame.width() - 5, 20});
    list->addSubview(l);
    auto table = List(tableContent, list);
    root.addSubview(table);
    return l.get();
}

// One row of a test table. An empty `expected` is a check too: it guards against reports about
// layouts that are fine. The vectors are compared whole, so order and repeats count.
struct Case {
    const char* what;
    // Builds the tree in the given root (300 x 200 points) and names the view expected.
    std::function<ui::View*(ui::View& root)> build;
    std::vector<Kind> expected;  // in the order reported, for the named view only
};

// Matches by pointer, so an issue on a view's child or parent is not counted for the view. The
// title label of a button, for example, has to be named itself, as the row about two tabs does.
std::vector<Kind> KindsFor(const std::vector<ui::FitIssue>& issues, const ui::View* v)
{
    std::vector<Kind> out;
    for (const ui::FitIssue& i : issues)
        if (i.view == v)
            out.push_back(i.kind);
    return out;
}

// Builds each case in a 300 x 200 window and checks what is reported of the view named;
// with `only`, that nothing else is.
void ExpectKinds(const std::vector<Case>& cases, bool only)
{
    // The expectations in this loop are non-fatal, so one failing row does not keep the later ones
    // from running; `what` in the message tells them apart.
    for (const Case& c : cases) {
        // A new harness for each row keeps windows, focus and views of one row out of the next.
        uiharness::UiHarness h(300, 200);
        auto root = ui::make<ui::View>(ui::Rect{0, 0, 300, 200});
        // The tree is built before it is shown, so the builders work on views that are not in the
        // window yet. `root` stays alive to the end of the iteration, which keeps `v` valid for
        // the comparison.
        ui::View* v = c.build(*root);
        h.showView(root);
        const auto issues = ui::CheckFit(h.window());
        EXPECT_EQ(KindsFor(issues, v), c.expected) << c.what << "\n" << ui::DescribeFitIssues(issues);
        // The named view's issues were matched above, so an equal total means that no other view
        // was reported. For a row that expects nothing, the whole list has to be empty.
        if (only)
            EXPECT_EQ(issues.size(), c.expected.size()) << c.what << "\n" << ui::DescribeFitIssues(issues);
    }
}

// Covers text and controls cut by their own frame, a clipping ancestor, a list or the window.
// Troubled layouts are paired with near copies that must pass because the view is hidden, covered,
// blank or reachable by scrolling.
TEST(Fit, ReportsWhatAPlayerCannotReadOrReach)
{
    const std::vector<Case> cases = {
        {"a text that fits", [](ui::View& r) { auto l = TextLabel("Закрыть", {10, 10, 120, 30}); r.addSubview(l); return l.get(); }, {}},
        {"one line wider than its frame",
         [](ui::View& r) { auto l = TextLabel("Недоступен сейчас", {10, 10, 40, 30}); r.addSubview(l); return l.get(); },
         {Kind::TextCut}},
        {"wrapped text past its lines",
         [](ui::View& r) {
             // These words need more than two lines at 80 points of width, so the limit of two
             // lines set below cuts them.
             auto l = TextLabel("Набирайте очки за задания и изучайте документы", {10, 10, 80, 40});
             l->setNumberOfLines(2);
             r.addSubview(l);
             return l.get();
         },
         {Kind::TextCut}},
        {"shrunk as far as labels go and still cut",
         [](ui::View& r) {
             // Shrinking stops at a least size, and at that size this long text is still wider
             // than 40 points. Turning shrinking on is thus no excuse for cut text.
             auto l = TextLabel("Приблизительное время на поездку", {10, 10, 40, 30});
             l->setAdjustsFontSizeToFitWidth(true);
             r.addSubview(l);
             return l.get();
         },
         {Kind::TextCut}},
        {"shrunk a little",
         [](ui::View& r) {
             // Here 90 points are nearly enough, so a small reduction makes the text fit and
             // nothing is lost. The same text in 70 points is used further down to test a stricter
             // least size.
             auto l = TextLabel("Сытость: 20 ед.", {10, 10, 90, 30});
             l->setAdjustsFontSizeToFitWidth(true);
             r.addSubview(l);
             return l.get();
         },
         {}},
        {"cut by a clipping superview",
         [](ui::View& r) {
             auto box = ui::make<ui::View>(ui::Rect{10, 10, 60, 30});
             box->setClipsToBounds(true);
             // In the root the box spans 10 to 70 and the label 40 to 100, so the box clips the
             // label's right 30 points although the label's own frame is wide enough for the name.
             auto l = TextLabel("Петр", {30, 0, 60, 30});
             box->addSubview(l);
             r.addSubview(box);
             return static_cast<ui::View*>(l.get());
         },
         {Kind::TextCut}},
        {"past the window's edge",
         [](ui::View& r) { auto l = TextLabel("+10%", {280, 10, 60, 30}); r.addSubview(l); return l.get(); },
         {Kind::TextCut}},
        {"a button past the window's edge",
         [](ui::View& r) { auto b = TitledButton("Закрыть", {250, 10, 58, 30}); r.addSubview(b); return b.get(); },
         {Kind::OutsideSafeArea}},
        {"a button inside",
         [](ui::View& r) { auto b = TitledButton("Закрыть", {230, 10, 60, 30}); r.addSubview(b); return b.get(); }, {}},
        {"hidden",
         [](ui::View& r) {
             // The frame reaches x 330 in a window 300 wide, which would be reported if the button
             // were shown.
             auto b = TitledButton("Закрыть", {250, 10, 80, 30});
             b->setHidden(true);
             r.addSubview(b);
             return b.get();
         },
         {}},
        {"covered by an opaque view above it",
         [](ui::View& r) {
             // The same label and frame as the row that is one line wider than its frame. Here the
             // black view over 0 to 100 by 0 to 60 hides it whole, so the player never sees the
             // cut.
             auto l = TextLabel("Недоступен сейчас", {10, 10, 40, 30});
             r.addSubview(l);
             auto cover = ui::make<ui::View>(ui::Rect{0, 0, 100, 60});
             cover->setBackgroundColor(ui::Color::black());
             r.addSubview(cover);
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"in a list, reachable by scrolling",
         [](ui::View& r) {
             auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
             list->setContentSize({600, 100});
             auto page = ui::make<ui::View>(ui::Rect{0, 0, 600, 100});
             // The button lies at 250 to 310 while the list shows 0 to 200, but the content is 600
             // wide, so scrolling brings it in. It sits inside a page view, so the check has to
             // look past its direct parent to find the list.
             auto b = TitledButton("Далее", {250, 10, 60, 30});
             page->addSubview(b);
             list->addSubview(page);
             r.addSubview(list);
             return static_cast<ui::View*>(b.get());
         },
         {}},
        {"in a list, past its content",
         [](ui::View& r) {
             auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
             list->setContentSize({200, 100});
             // The button runs from 170 to 230 while the content ends at 200, so no scrolling
             // shows its last 30 points. It lies inside the window, which is why the kind is
             // ControlCut and not OutsideSafeArea.
             auto b = TitledButton("Далее", {170, 10, 60, 30});
             list->addSubview(b);
             r.addSubview(list);
             return static_cast<ui::View*>(b.get());
         },
         {Kind::ControlCut}},
        {"in a drop-down list hung in a table, past the table's edge it cannot scroll to",
         [](ui::View& r) { return DropDown(r, {200, 300}, {100, 10, 180, 80}); }, {Kind::TextCut}},
        {"in a drop-down list hung in a table, wholly within it",
         [](ui::View& r) { return DropDown(r, {200, 300}, {10, 10, 180, 80}); }, {}},
        {"in a drop-down list hung in a table that scrolls to it",
         [](ui::View& r) { return DropDown(r, {400, 100}, {100, 10, 180, 80}); }, {}},
        {"in a list's item that stands mostly in view",
         [](ui::View& r) {
             auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
             list->setContentSize({600, 100});
             // The card spans 110 to 210, so 90 of its 100 points are in view, and its text at 140
             // to 220 is cut at 200. Scrolling could reveal it, yet an item this far in view is
             // expected to be readable where it stands.
             auto card = ui::make<ui::View>(ui::Rect{110, 0, 100, 100});
             auto l = TextLabel("Недоступен", {30, 40, 80, 20}, 12);
             card->addSubview(l);
             list->addSubview(card);
             r.addSubview(list);
             return static_cast<ui::View*>(l.get());
         },
         {Kind::TextCut}},
        {"in a list's item that stands mostly out of view",
         [](ui::View& r) {
             auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
             list->setContentSize({600, 100});
             // At 150 to 250 just half of the card is in view. Its text is cut at 200 as well, but
             // an item at this position counts as one the player has still to scroll to.
             auto card = ui::make<ui::View>(ui::Rect{150, 0, 100, 100});
             auto l = TextLabel("Недоступен", {0, 40, 80, 20}, 12);
             card->addSubview(l);
             list->addSubview(card);
             r.addSubview(list);
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"the captions of two tabs that run together",
         [](ui::View& r) {
             auto bar = ui::make<ui::View>(ui::Rect{0, 0, 300, 40});
             // Each as wide as its caption.
             auto skills = TitledButton("Навыки", {});
             auto tasks = TitledButton("Задания", {});
             // The widths come from the titles' own measure plus one point, so both captions fit
             // in full and the second button starts right where the first ends. What is wrong is
             // the missing gap between the words, not a cut.
             const double ws = skills->titleLabel().intrinsicContentSize().width + 1;
             const double wt = tasks->titleLabel().intrinsicContentSize().width + 1;
             skills->setFrame({0, 0, ws, 40});
             tasks->setFrame({ws, 0, wt, 40});
             bar->addSubview(skills);
             bar->addSubview(tasks);
             r.addSubview(bar);
             // The issue is expected on the title label of the first button, not on the button and
             // not on the second caption.
             return static_cast<ui::View*>(&skills->titleLabel());
         },
         {Kind::TextsRunTogether}},
        {"squeezed to no width", [](ui::View& r) { auto l = TextLabel("10", {100, 10, 0, 30}); r.addSubview(l); return l.get(); },
         {Kind::TextCut}},
        {"squeezed to no height",
         [](ui::View& r) { auto l = TextLabel("РАНГ 10", {10, 10, 80, 0}); r.addSubview(l); return l.get(); },
         {Kind::TextCut}},
        {"squeezed below a glyph's width",
         [](ui::View& r) { auto l = TextLabel("10", {100, 10, 0.4, 30}); r.addSubview(l); return l.get(); },
         {Kind::TextCut}},
        {"squeezed and hidden",
         [](ui::View& r) {
             // The same squeezed label is reported when it is visible; hiding it has to silence
             // the report.
             auto l = TextLabel("10", {100, 10, 0, 30});
             l->setHidden(true);
             r.addSubview(l);
             return l.get();
         },
         {}},
        {"squeezed under an opaque view",
         [](ui::View& r) {
             auto l = TextLabel("10", {100, 10, 0, 30});
             r.addSubview(l);
             // The cover spans 80 to 140 by 0 to 60, around the place at x 100 where the label of
             // no width would stand. A squeezed text needs this care because it has no area that
             // could be tested for being covered.
             auto cover = ui::make<ui::View>(ui::Rect{80, 0, 60, 60});
             cover->setBackgroundColor(ui::Color::black());
             r.addSubview(cover);
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"squeezed in a list, scrolled out of sight",
         [](ui::View& r) {
             auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
             list->setContentSize({600, 100});
             // Stands at x 400 while the list shows 0 to 200, so the position of the empty frame
             // decides that it is out of sight.
             auto l = TextLabel("10", {400, 10, 0, 30});
             list->addSubview(l);
             r.addSubview(list);
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"squeezed in a clipping container squeezed to nothing",
         [](ui::View& r) {
             // The label itself has 40 points, enough for its text. The width of 0 on the
             // container is what makes the text vanish, and the report still goes to the label.
             auto l = TextLabel("10", {0, 0, 40, 30});
             Stack(r, {Clipping({100, 10, 0, 30}, l)});
             return static_cast<ui::View*>(l.get());
         },
         {Kind::TextCut}},
        {"deep in clipping containers squeezed to nothing",
         [](ui::View& r) {
             // The outer box has no height and the inner one no width, so the check must follow
             // the clipping through more than the direct parent.
             auto l = TextLabel("РАНГ 10", {0, 0, 80, 30});
             Stack(r, {Clipping({100, 10, 80, 0}, Clipping({0, 0, 0, 30}, l))});
             return static_cast<ui::View*>(l.get());
         },
         {Kind::TextCut}},
        {"blank text in a squeezed clipping container",
         [](ui::View& r) {
             // A blank text loses nothing by being clipped away, so the same container raises no
             // issue.
             auto l = TextLabel(" ", {0, 0, 40, 30});
             Stack(r, {Clipping({100, 10, 0, 30}, l)});
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"in a squeezed clipping container under an opaque view",
         [](ui::View& r) {
             auto l = TextLabel("10", {0, 0, 40, 30});
             // The black view spans 80 to 140 and is added after the squeezed box at x 100, so
             // whatever the box would show lies under it.
             Stack(r, {Clipping({100, 10, 0, 30}, l), Opaque({80, 0, 60, 60})});
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"in a squeezed clipping container scrolled out of sight",
         [](ui::View& r) {
             auto l = TextLabel("10", {0, 0, 40, 30});
             // The squeezed box stands at x 400 of content 600 wide, outside the 200 points shown,
             // so it is treated as scrolled away and not as lost.
             Stack(r, {List({600, 100}, Clipping({400, 10, 0, 30}, l))});
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"blank text in an empty frame",
         [](ui::View& r) { auto l = TextLabel(" ", {100, 10, 0, 30}); r.addSubview(l); return l.get(); }, {}},
        {"a value and its unit a space apart",
         [](ui::View& r) {
             auto value = TextLabel("2500", {10, 10, 36, 30});
             // The value's frame ends at 46 and the unit's starts at 50. Those 4 points read as a
             // space, unlike the two tabs above, whose frames touch.
             auto unit = TextLabel("₽", {50, 10, 20, 30});
             r.addSubview(value);
             r.addSubview(unit);
             return static_cast<ui::View*>(value.get());
         },
         {}},
    };
    // With false, issues on other views in these trees do not fail a row; just the named view is
    // compared.
    ExpectKinds(cases, false);

    // The item mostly in view, cut at the edge of a strip that runs by on its own.
    uiharness::UiHarness h(300, 200);
    auto strip = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
    // The rules below refer to the strip by this name, so the two strings have to stay equal.
    strip->setName("strip");
    strip->setContentSize({600, 100});
    auto card = ui::make<ui::View>(ui::Rect{110, 0, 100, 100});
    auto l = TextLabel("Недоступен", {30, 40, 80, 20}, 12);
    card->addSubview(l);
    strip->addSubview(card);
    h.showView(strip);
    ui::FitRules rules;
    rules.movingStrips = {"strip"};
    // The layout is the same as in the row with the item mostly in view. With the strip named in
    // the rules nothing is reported, and the next line runs the same window without the rules to
    // show that the name makes the difference.
    EXPECT_TRUE(ui::CheckFit(h.window(), rules).empty()) << ui::DescribeFitIssues(ui::CheckFit(h.window(), rules));
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window()), l.get()), std::vector<Kind>{Kind::TextCut});
}

// A one-line field of the given frame (its text in Montserrat 20) and a text view.
std::shared_ptr<ui::TextField> Field(const std::string& text, const std::string& placeholder, ui::Rect frame)
{
    auto f = ui::make<ui::TextField>(frame);
    f->setFont(ui::Font::named("Montserrat-Bold", 20));
    f->setText(text);
    f->setPlaceholder(placeholder);
    return f;
}

// The text wraps at the frame's width, so height decides whether a long text fits: 400 letters in
// 200 x 60 points run past the bottom, while two short words do not.
std::shared_ptr<ui::TextView> Notes(const std::string& text, ui::Rect frame)
{
    auto t = ui::make<ui::TextView>(frame);
    t->setFont(ui::Font::named("Montserrat-Regular", 12));
    t->setText(text);
    return t;
}

TEST(Fit, ReadsTheTextOfFieldsAndTextViews)
{
    // Takes the view as the base type so that the lambdas below return ui::View* for fields and
    // text views alike. The rows capture it by reference, which works because it lives until the
    // end of the test, after ExpectKinds has run them.
    auto add = [](ui::View& r, std::shared_ptr<ui::View> v) {
        r.addSubview(v);
        return v.get();
    };
    const std::vector<Case> cases = {
        {"a plate that fits its field", [&](ui::View& r) { return add(r, Field("888MMM", "", {10, 10, 200, 40})); }, {}},
        {"a plate wider than its field",
         [&](ui::View& r) { return add(r, Field("888MMM", "", {10, 10, 60, 40})); }, {Kind::TextCut}},
        {"a placeholder wider than its field",
         [&](ui::View& r) { return add(r, Field("", "Электронная почта", {10, 10, 90, 40})); }, {Kind::TextCut}},
        {"a field's side view narrows its text area",
         [&](ui::View& r) {
             auto f = Field("888MMM", "", {10, 10, 120, 40});
             // The field is 120 wide and the side view takes 60, so at most 60 points are left for
             // the plate, the width at which the row above already reports it as cut.
             f->setRightView(ui::make<ui::View>(ui::Rect{0, 0, 60, 40}));
             return add(r, f);
         },
         {Kind::TextCut}},
        {"shrunk to fit",
         [&](ui::View& r) {
             // A little wider than the field that is reported at 60 points, and with shrinking on,
             // so the plate fits at a smaller size.
             auto f = Field("888MMM", "", {10, 10, 70, 40});
             f->setAdjustsFontSizeToFitWidth(true);
             return add(r, f);
         },
         {}},
        {"shrunk as far as the least size and still cut",
         [&](ui::View& r) {
             // The same 70 points for three plates in a row: the text would have to shrink below
             // the least size, so it stays cut.
             auto f = Field("888MMM 888MMM 888MMM", "", {10, 10, 70, 40});
             f->setAdjustsFontSizeToFitWidth(true);
             return add(r, f);
         },
         {Kind::TextCut}},
        {"a text view whose lines fit",
         [&](ui::View& r) { return add(r, Notes("Продам дом", {10, 10, 200, 60})); }, {}},
        {"a text view whose lines run past its bottom",
         [&](ui::View& r) { return add(r, Notes(std::string(400, 'w'), {10, 10, 200, 60})); }, {Kind::TextCut}},
        {"a text view past the window's right edge",
         [&](ui::View& r) { return add(r, Notes("Продам дом", {200, 10, 150, 60})); }, {Kind::TextCut}},
        {"a text view cut by the container that clips it",
         [&](ui::View& r) {
             // The text view is 150 wide in a box 100 wide, so its right 50 points are clipped.
             auto t = Notes("Продам дом", {0, 0, 150, 60});
             Stack(r, {Clipping({10, 10, 100, 60}, t)});
             return static_cast<ui::View*>(t.get());
         },
         {Kind::TextCut}},
        {"a text view in a list that scrolls it into sight",
         [&](ui::View& r) {
             // The view spans 80 to 140 from top to bottom in a list 100 high, so its lower part
             // is out of sight at first; content 300 high lets the list scroll to it.
             auto t = Notes("Продам дом", {10, 80, 150, 60});
             Stack(r, {List({200, 300}, t)});
             return static_cast<ui::View*>(t.get());
         },
         {}},
        {"a field past the window's edge is a control outside it, once",
         [&](ui::View& r) { return add(r, Field("888MMM", "", {200, 10, 150, 40})); }, {Kind::OutsideSafeArea}},
        {"a field under an opaque view",
         [&](ui::View& r) {
             // At 60 points wide the plate is cut, as shown above, but the black view added next
             // covers the whole field.
             auto f = Field("888MMM", "", {10, 10, 60, 40});
             r.addSubview(f);
             r.addSubview(Opaque({0, 0, 100, 60}));
             return static_cast<ui::View*>(f.get());
         },
         {}},
    };
    // With true, a field past the window's edge must give one issue in all, so a second one about
    // its text would fail the row.
    ExpectKinds(cases, true);

    // Being typed in, the field shows the end of its text.
    uiharness::UiHarness h(300, 200);
    auto root = ui::make<ui::View>(ui::Rect{0, 0, 300, 200});
    auto f = Field("", "", {10, 10, 60, 40});
    root->addSubview(f);
    h.showView(root);
    // The tap gives the field the focus that typeText needs. It is asserted because the steps
    // after it mean nothing if the tap did not land.
    ASSERT_TRUE(h.tap(f.get()));
    h.typeText("888MMM");
    // While the field is edited the start of the text slides out of view as usual, so a plate too
    // wide for 60 points is not an issue yet.
    EXPECT_TRUE(ui::CheckFit(h.window()).empty()) << ui::DescribeFitIssues(ui::CheckFit(h.window()));
    // Ending the editing makes the field an ordinary one again: the same text in the same frame is
    // now reported as cut.
    f->resignFirstResponder();
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window()), f.get()), std::vector<Kind>{Kind::TextCut});
}

// A picture of the given frame.
std::shared_ptr<ui::View> Picture(ui::Rect frame)
{
    // The image is one colour throughout, so stretching it to an oblong frame does not count as
    // out of shape, as the one-colour rows of the last test show. Rows that allow no other issue
    // depend on that.
    auto i = ui::make<ui::ImageView>(ui::Image::solid(ui::Color::white(), {8, 8}));
    i->setFrame(frame);
    return i;
}

// A button that draws a picture-like square of its own and no title.
std::shared_ptr<ui::Button> SquareButton(ui::Rect frame)
{
    // The white background is what sets this apart from a plain ui::Button, which draws nothing
    // and stands for a bare tap area in the rows below.
    auto b = ui::make<ui::Button>(frame);
    b->setBackgroundColor(ui::Color::white());
    return b;
}

// Builds a button, then a second painted over it, and names the second.
std::function<ui::View*(ui::View&)> ButtonOver(ui::Rect under, ui::Rect over)
{
    // The frames are captured by value because the returned function is kept in the table and runs
    // long after this call has ended.
    return [under, over](ui::View& r) { return Stack(r, {SquareButton(under), SquareButton(over)}); };
}

// Puts the view on a card (a button that paints its frame) after the view below, and
// names the view.
ui::View* OnCard(ui::View& root, ui::Rect card, std::shared_ptr<ui::View> content,
                 std::shared_ptr<ui::View> below = nullptr)
{
    // The view below goes in first so that the card, and whatever spills out of it, paints over
    // it.
    if (below)
        root.addSubview(below);
    auto c = SquareButton(card);
    // The content's frame is in the card's coordinates: a negative x, or x plus width beyond the
    // card's width, means that it sticks out.
    c->addSubview(content);
    root.addSubview(c);
    return content.get();
}

// Overlap is judged by what is drawn and how much is shared. Frames at 10 to 50 and 30 to 70 share
// 20 points and are reported; round buttons sharing a 5 by 10 corner, or tap frames sharing a
// margin of 10 points, are not. A small button wholly on a larger one passes, but two in exactly
// one place do not. A bare rule 3 points thick may run under a button if it comes out on both
// sides; at 6 points thick, or with its end covered, it is reported.
TEST(Fit, ReportsControlsAndPicturesThatOverlapButNotWhatIsStackedOnPurpose)
{
    // The view named is the one painted last, where an overlap is reported.
    const std::vector<Case> cases = {
        {"a button over the edge of another", ButtonOver({10, 10, 40, 40}, {30, 20, 40, 40}), {Kind::Overlaps}},
        {"round buttons whose frames share a corner", ButtonOver({10, 10, 50, 50}, {55, 50, 50, 50}), {}},
        {"two buttons side by side", ButtonOver({10, 10, 40, 40}, {50, 10, 40, 40}), {}},
        {"two buttons in one place", ButtonOver({10, 10, 60, 30}, {10, 10, 60, 30}), {Kind::Overlaps}},
        {"a small button wholly on a larger one", ButtonOver({10, 10, 120, 80}, {90, 50, 30, 30}), {}},
        {"a button across a bare 3-point rule that goes on past it", ButtonOver({10, 40, 200, 3}, {80, 20, 40, 40}), {}},
        {"a button across a bare upright rule", ButtonOver({100, 10, 3, 150}, {80, 60, 40, 40}), {}},
        {"a button across a 6-point bar", ButtonOver({10, 40, 200, 6}, {80, 20, 40, 40}), {Kind::Overlaps}},
        {"a button over a rule's end", ButtonOver({10, 40, 200, 3}, {150, 20, 100, 40}), {Kind::Overlaps}},
        {"a button across a titled rule",
         [](ui::View& r) { return Stack(r, {TitledButton("Линия", {10, 40, 200, 3}), SquareButton({80, 20, 40, 40})}); },
         {Kind::Overlaps}},
        {"a badge on a button's corner",
         [](ui::View& r) {
             // The label spans 41 to 59 by 4 to 16 and the button 16 to 50 by 10 to 44, so they
             // share a corner 9 by 6. Small and centred on the edge, it reads as a badge.
             auto badge = TextLabel("3", {41, 4, 18, 12}, 9);
             badge->setTextAlignment(ui::TextAlignment::Center);
             return Stack(r, {SquareButton({16, 10, 34, 34}), badge});
         },
         {}},
        {"a button over the amount beside it",
         [](ui::View& r) { return Stack(r, {TextLabel("1500000", {10, 10, 80, 20}), SquareButton({50, 5, 34, 34})}); },
         {Kind::Overlaps}},
        {"a button over the whole of a text",
         [](ui::View& r) { return Stack(r, {TextLabel("0", {10, 10, 20, 20}), SquareButton({5, 5, 34, 34})}); }, {Kind::Overlaps}},
        {"a caption laid on its button",
         [](ui::View& r) { return Stack(r, {SquareButton({10, 10, 120, 40}), TextLabel("Купить", {20, 20, 80, 20})}); }, {}},
        {"a caption running off its button",
         [](ui::View& r) { return Stack(r, {SquareButton({10, 10, 60, 40}), TextLabel("Купить сейчас", {20, 20, 120, 20})}); },
         {Kind::Overlaps}},
        {"a switch over a caption on a screen that takes taps",
         [](ui::View& r) {
             auto screen = ui::make<ui::View>(ui::Rect{0, 0, 300, 200});
             // The recognizer makes the whole screen something that takes taps. The switch at 60
             // to 111 must still be reported over its caption at 10 to 110, although both stand on
             // one tappable parent.
             screen->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>());
             r.addSubview(screen);
             return Stack(*screen, {TextLabel("Аксессуары", {10, 10, 100, 20}), ui::make<ui::Switch>(ui::Rect{60, 5, 51, 31})});
         },
         {Kind::Overlaps}},
        {"a bare tap area over a card's texts",
         [](ui::View& r) { return Stack(r, {TextLabel("Купить сейчас", {20, 20, 120, 20}), ui::make<ui::Button>(ui::Rect{0, 0, 80, 60})}); },
         {}},
        {"a button on its own panel",
         [](ui::View& r) {
             return Stack(r, {Opaque({10, 10, 120, 40}), TitledButton("Закрыть", {20, 15, 80, 30})});
         },
         {}},
        {"a hidden button over a text",
         [](ui::View& r) {
             // The same frames as the reported row with a button over an amount; hiding the button
             // is the one difference.
             auto b = SquareButton({50, 5, 34, 34});
             b->setHidden(true);
             return Stack(r, {TextLabel("1500000", {10, 10, 80, 20}), b});
         },
         {}},
        {"an overlap under an opaque view",
         [](ui::View& r) {
             auto b = SquareButton({30, 20, 40, 40});
             // Stack would name the cover, so its result is dropped and the overlapping button is
             // returned by hand.
             Stack(r, {SquareButton({10, 10, 40, 40}), b, Opaque({0, 0, 100, 100})});
             return static_cast<ui::View*>(b.get());
         },
         {}},
        {"a pop-up over a screen whose buttons overlap",
         [](ui::View& r) {
             auto backdrop = ui::make<ui::View>(ui::Rect{0, 0, 300, 200});
             // Half-transparent black leaves the screen below visible, including two buttons that
             // overlap and a text under the pop-up's button. The backdrop still sets the screen
             // apart, and no view in the tree may be reported.
             backdrop->setBackgroundColor(ui::Color{0, 0, 0, 0.5});
             auto close = TitledButton("Закрыть", {100, 10, 100, 40});
             backdrop->addSubview(close);
             Stack(r, {SquareButton({10, 10, 40, 40}), SquareButton({30, 20, 40, 40}), TextLabel("1500000", {90, 10, 80, 20}),
                       backdrop});
             return static_cast<ui::View*>(close.get());
         },
         {}},
        {"a pop-up over a blurred screen",
         [](ui::View& r) {
             // The blur covers the whole window between the screen and the pop-up. The pop-up
             // crosses the button and the text below, but they belong to the screen behind.
             auto blur = ui::make<ui::VisualEffectView>();
             blur->setFrame({0, 0, 300, 200});
             auto popUp = SquareButton({20, 20, 200, 120});
             Stack(r, {TitledButton("Ждать", {10, 100, 100, 40}), TextLabel("Вы были ранены", {10, 60, 150, 20}), blur, popUp});
             return static_cast<ui::View*>(popUp.get());
         },
         {}},
        {"a pop-up's panel over a field beside it",
         [](ui::View& r) {
             auto panel = Opaque({100, 20, 150, 100});
             // In the root this button spans 100 to 200 by 40 to 80 and crosses the text's frame,
             // which ends at 140. Its panel lies between the two and hides that end, so the button
             // does not touch visible text.
             auto ok = TitledButton("Повторить", {0, 20, 100, 40});
             panel->addSubview(ok);
             Stack(r, {TextLabel("Ваш адрес", {40, 50, 100, 20}), panel});
             return static_cast<ui::View*>(ok.get());
         },
         {}},
        {"a button fixed over a list that scrolls under it",
         [](ui::View& r) {
             // The content is 300 high in a list of 100, so the text under the button can be
             // scrolled clear. The last row of this table repeats it with content 100 high and
             // expects a report.
             return Stack(r, {List({200, 300}, TextLabel("Недоступен", {10, 40, 100, 20})), SquareButton({60, 30, 34, 34})});
         },
         {}},
        {"a scroll bar that takes taps run through a button", ButtonOver({100, 150, 160, 30}, {150, 0, 10, 200}), {Kind::Overlaps}},
        {"a button over a line that runs under it", ButtonOver({0, 100, 300, 3}, {120, 75, 50, 50}), {}},
        {"two buttons whose tap frames meet at their margins", ButtonOver({10, 10, 100, 40}, {100, 10, 100, 40}), {}},
        {"an arrow over a mark, a button whose tap area is another view",
         [](ui::View& r) {
             auto plus = SquareButton({100, 10, 25, 25});
             // The mark takes no taps itself; the bare button added after it at x 128 does that
             // for it. It is still drawn as a button, so drawing over it has to count.
             plus->setUserInteractionEnabled(false);
             auto arrow = ui::make<ui::Button>(ui::Rect{88, 0, 40, 38});
             // In the root the arrow's picture spans 100 to 115 by 8 to 30, over the mark at 100
             // to 125 by 10 to 35. The button holding the arrow draws nothing itself, yet it is
             // the view reported.
             arrow->addSubview(Picture({12, 8, 15, 22}));
             return Stack(r, {plus, ui::make<ui::Button>(ui::Rect{128, 0, 30, 50}), arrow});
         },
         {Kind::Overlaps}},
        {"a scroll bar run through a button's caption",
         [](ui::View& r) {
             auto go = TitledButton("ПРОДОЛЖИТЬ", {100, 120, 160, 40});
             // With a painted background the button's whole face is visible, and the bar 4 points
             // wide passes through the caption in its middle. The view reported is the bar, though
             // it is no control.
             go->setBackgroundColor(ui::Color::white());
             return Stack(r, {go, Opaque({150, 0, 4, 200})});
         },
         {Kind::Overlaps}},
        {"a progress bar drawn across the top of a count",
         [](ui::View& r) {
             auto bar = ui::make<ui::ProgressView>();
             bar->setFrame({10, 26, 200, 9});
             // Full progress makes the fill run the bar's whole length, so it certainly passes
             // over the digits. The bar spans 26 to 35 from top to bottom, and the count's frame
             // begins at 28.
             bar->setProgress(1);
             return Stack(r, {TextLabel("1000/1000", {10, 28, 120, 20}), bar});
         },
         {Kind::Overlaps}},
        {"a progress bar under its count",
         [](ui::View& r) {
             auto bar = ui::make<ui::ProgressView>();
             // The count's frame ends at 48 and the bar begins at 52, so the two stay apart.
             bar->setFrame({10, 52, 200, 9});
             bar->setProgress(1);
             return Stack(r, {TextLabel("1000/1000", {10, 28, 120, 20}), bar});
         },
         {}},
        {"an arrow over the edge of a text",
         [](ui::View& r) { return Stack(r, {TextLabel("1500000 +", {10, 10, 100, 20}), Picture({70, 5, 30, 30})}); },
         {Kind::Overlaps}},
        {"a panel under its contents",
         [](ui::View& r) {
             // The panel is added first and is the ground for the rest. The button ends exactly at
             // its right edge, 290, and the small picture sits over its top left corner; neither
             // is an issue.
             return Stack(r, {Opaque({10, 10, 280, 180}), TextLabel("Ваш адрес", {20, 20, 100, 20}),
                              SquareButton({250, 150, 40, 30}), Picture({0, 0, 16, 16})});
         },
         {}},
        {"an icon wholly on its button",
         [](ui::View& r) { return Stack(r, {SquareButton({10, 10, 120, 40}), Picture({16, 15, 30, 30})}); }, {}},
        {"a card's picture, larger than the card, spilling onto the card beside it",
         [](ui::View& r) { return OnCard(r, {80, 10, 60, 80}, Picture({-30, 0, 120, 80}), SquareButton({10, 10, 60, 80})); },
         {Kind::Overlaps, Kind::PastItsControl}},
        {"a card's picture reaching out of the card",
         [](ui::View& r) { return OnCard(r, {80, 10, 60, 80}, Picture({-10, 0, 80, 80})); }, {Kind::PastItsControl}},
        {"an icon a point wider than its button (its blank margin)",
         [](ui::View& r) { return OnCard(r, {80, 10, 40, 40}, Picture({-1, 5, 42, 30})); }, {}},
        {"a mark on a card's corner, half out of it",
         [](ui::View& r) { return OnCard(r, {80, 10, 60, 80}, Picture({52, -8, 16, 16})); }, {}},
        {"a tint over a card and its texts",
         [](ui::View& r) {
             auto tint = ui::make<ui::View>(ui::Rect{0, 0, 150, 100});
             // At 0.4 opacity what is below stays readable, so a plain view like this counts
             // neither as a cover nor as an overlap.
             tint->setBackgroundColor(ui::Color{0, 0, 0, 0.4});
             return Stack(r, {TextLabel("Недоступен", {10, 40, 100, 20}), SquareButton({10, 70, 60, 20}), tint});
         },
         {}},
        {"a mark on a button's corner",
         [](ui::View& r) { return Stack(r, {SquareButton({10, 10, 60, 40}), Picture({60, 4, 14, 14})}); }, {}},
        {"a picture beside a bare tap area",
         [](ui::View& r) { return Stack(r, {ui::make<ui::Button>(ui::Rect{0, 0, 80, 60}), Picture({60, 10, 40, 40})}); }, {}},
        {"a picture under a control's caption",
         [](ui::View& r) {
             auto b = TitledButton("ПРОДОЛЖИТЬ", {100, 120, 160, 40});
             // The picture is added after the button and spans 160 to 200, in the middle of a
             // button from 100 to 260, where its title stands.
             return Stack(r, {b, Picture({160, 110, 40, 40})});
         },
         {Kind::Overlaps}},
        {"a picture fixed over a list that scrolls under it",
         [](ui::View& r) {
             // The picture's version of the button fixed over a scrolling list: the text can be
             // moved out from under it, so it passes too.
             return Stack(r, {List({200, 300}, TextLabel("Недоступен", {10, 40, 100, 20})), Picture({60, 30, 34, 34})});
         },
         {}},
        {"a button over a text of a list that cannot scroll",
         [](ui::View& r) {
             // Content of 200 x 100 is the list's own size, so the text cannot be moved out from
             // under the button and the overlap stays.
             return Stack(r, {List({200, 100}, TextLabel("Недоступен", {10, 40, 100, 20})), SquareButton({60, 30, 34, 34})});
         },
         {Kind::Overlaps}},
    };
    // Nothing else in these trees is at fault.
    ExpectKinds(cases, true);
}

// A panel that paints its frame through a gradient layer of its own, fading to the given
// opacity at its bottom.
std::shared_ptr<ui::View> GradientPanel(ui::Rect frame, double bottomAlpha = 1)
{
    // The view has no background colour; what shows is the gradient layer alone. A check of
    // background colours would take this panel for an empty view.
    auto v = ui::make<ui::View>(frame);
    auto g = std::make_shared<ui::GradientLayer>();
    g->setColors({ui::Color{0.3, 0.34, 0.45, 1}, ui::Color{0.13, 0.13, 0.17, bottomAlpha}});
    // The layer's frame is in the view's coordinates and is set once. It does not follow later
    // changes of the view's frame, which the row with the grown panel relies on.
    g->setFrame({0, 0, frame.width(), frame.height()});
    v->layer().insertSublayer(g, 0);
    return v;
}

// Adds the view, then the panel painted after it, and names the view.
ui::View* Under(ui::View& root, std::shared_ptr<ui::View> view, std::shared_ptr<ui::View> panel)
{
    // The view is copied into the list and not moved, because it is still needed for the return.
    // Stack names the panel here, so its result is dropped.
    Stack(root, {view, std::move(panel)});
    return view.get();
}

// An offer's name, centred on two lines across a card 300 points wide.
std::shared_ptr<ui::Label> OfferName()
{
    // The frame is larger than the letters drawn in it, so overlap cases need drawnTextRect to
    // find where the line of text really stands.
    auto name = TextLabel("Доп. слот для авто", {10, 40, 280, 40}, 14);
    name->setTextAlignment(ui::TextAlignment::Center);
    name->setNumberOfLines(2);
    return name;
}

// A sale badge at the given origin: its word on red over its time on white, each a label on
// its own colour; names the time.
ui::View* SaleBadge(ui::View& root, ui::Point at)
{
    // The container paints nothing; its two labels bring the colours. The time fills the lower 15
    // points, so the badge's foot at y + 30 is the time's foot, and the time is the view expected
    // to be reported.
    auto badge = ui::make<ui::View>(ui::Rect{at.x, at.y, 50, 30});
    auto word = TextLabel("АКЦИЯ", {0, 0, 50, 15}, 9);
    word->setBackgroundColor(ui::Color::rgb(230, 30, 30));
    auto time = TextLabel("01:00", {0, 15, 50, 15}, 11);
    time->setBackgroundColor(ui::Color::white());
    time->setTextColor(ui::Color::black());
    for (const auto& l : {word, time}) {
        l->setTextAlignment(ui::TextAlignment::Center);
        badge->addSubview(l);
    }
    root.addSubview(badge);
    return time.get();
}

// A label with a ground of its own hides letters under that ground even where its own text does
// not reach. The first label must be painted before the second for this to happen, so a name added
// after the badge passes.
TEST(Fit, ALabelsGroundPaintedOverAnotherLabelsTextIsReported)
{
    // The view named is the label that paints its ground.
    const std::vector<Case> cases = {
        {"a sale badge over the name's letters",
         [](ui::View& r) {
             // The time's ground spans 190 to 240 by 45 to 60, over the middle of the name's
             // frame, which runs from 40 to 80.
             r.addSubview(OfferName());
             return SaleBadge(r, {190, 30});
         },
         {Kind::Overlaps}},
        {"a sale badge whose foot stands 0.4 points into the name's line",
         [](ui::View& r) {
             auto name = OfferName();
             r.addSubview(name);
             // drawnTextRect is relative to the label, so the frame's top is added to get the
             // line's top in the root. The label has its alignment and line count by now, and both
             // can move that line.
             const double lineTop = name->frame().minY() + name->drawnTextRect().minY();
             // The badge is 30 high, so starting at lineTop + 0.4 - 30 puts its foot 0.4 points
             // into the line. That is enough for a report: a tolerance of half a point does not
             // apply to letters being covered.
             return SaleBadge(r, {190, lineTop + 0.4 - 30});
         },
         {Kind::Overlaps}},
        {"a sale badge whose foot stands on the name's line",
         [](ui::View& r) {
             auto name = OfferName();
             r.addSubview(name);
             const double lineTop = name->frame().minY() + name->drawnTextRect().minY();
             // Without the 0.4 the foot meets the line's top exactly. Touching is allowed,
             // although the badge still lies over the blank upper part of the name's frame.
             return SaleBadge(r, {190, lineTop - 30});
         },
         {}},
        {"a sale badge beside the name",
         [](ui::View& r) {
             // The short name's frame ends at 110 and the badge starts at 190, so sharing a row is
             // no issue.
             r.addSubview(TextLabel("Kia Rio", {10, 40, 100, 20}));
             return SaleBadge(r, {190, 30});
         },
         {}},
        {"a sale badge under a name painted after it",
         [](ui::View& r) {
             // The badge goes in first here, so the name's letters are painted over its colours
             // and stay whole.
             ui::View* time = SaleBadge(r, {190, 30});
             r.addSubview(OfferName());
             return time;
         },
         {}},
        {"a tag over the whole of a text",
         [](ui::View& r) {
             // The tag spans 5 to 85 by 5 to 35 and swallows the text at 10 to 30. Lying wholly
             // inside the tag does not make the text a part of it.
             auto tag = TextLabel("NEW", {5, 5, 80, 30});
             tag->setBackgroundColor(ui::Color::rgb(230, 30, 30));
             return Stack(r, {TextLabel("0", {10, 10, 20, 20}), tag});
         },
         {Kind::Overlaps}},
        {"a tag on a faint colour over a text's end, below its line",
         [](ui::View& r) {
             auto tag = TextLabel("-20%", {50, 20, 40, 20}, 11);
             // Even at 0.3 opacity a label's ground counts as painted over the other text, unlike
             // the plain tint in the test above. The tag covers 50 to 90 by 20 to 40, the lower
             // right of the amount's frame.
             tag->setBackgroundColor(ui::Color::rgb(255, 200, 0, 0.3));
             return Stack(r, {TextLabel("1500000", {10, 10, 80, 20}), tag});
         },
         {Kind::Overlaps}},
        {"a tag on a picture over a text's end, below its line",
         [](ui::View& r) {
             auto tag = TextLabel("-20%", {50, 20, 40, 20}, 11);
             // The ground comes from an image on the layer with no background colour set, so both
             // ways of painting a ground have to be recognised.
             tag->layer().setContents(ui::Image::solid(ui::Color::white(), {8, 8}));
             return Stack(r, {TextLabel("1500000", {10, 10, 80, 20}), tag});
         },
         {Kind::Overlaps}},
        {"a text over a text's end, below its line, on no ground",
         [](ui::View& r) { return Stack(r, {TextLabel("1500000", {10, 10, 80, 20}), TextLabel("-20%", {50, 20, 40, 20}, 11)}); },
         {}},
        {"a tag holding its own text",
         [](ui::View& r) {
             auto tag = TextLabel("", {10, 10, 120, 30});
             tag->setBackgroundColor(ui::Color::rgb(230, 30, 30));
             // A view's own ground is painted before its subviews, so this tag lies under the text
             // it holds and covers nothing of it.
             tag->addSubview(TextLabel("Гараж", {10, 5, 100, 20}));
             r.addSubview(tag);
             return tag.get();
         },
         {}},
        {"a tag and the text under it both under a later panel",
         [](ui::View& r) {
             auto tag = TextLabel("-20%", {50, 10, 40, 20}, 11);
             tag->setBackgroundColor(ui::Color::white());
             // The black panel hides the tag and the amount alike, so their overlap is not seen.
             // The tag is returned by hand since Stack would name the panel.
             Stack(r, {TextLabel("1500000", {10, 10, 80, 20}), tag, Opaque({0, 0, 300, 100})});
             return tag.get();
         },
         {}},
    };
    ExpectKinds(cases, true);
}

// A button drawn by itself that takes taps, holding its caption.
class DrawnButton : public ui::View {
public:
    using ui::View::View;
    // Tells the kit that the view paints something itself; it has no background colour that would
    // show this.
    bool drawsContent() const override { return true; }
};

std::shared_ptr<ui::View> DrawnButtonWith(ui::Rect frame, std::shared_ptr<ui::View> caption)
{
    auto b = ui::make<DrawnButton>(frame);
    // The recognizer is what makes the view take taps. Its handler does nothing, since these rows
    // look at the layout and do not tap.
    b->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([](ui::GestureRecognizer&) {}));
    b->addSubview(std::move(caption));
    return b;
}

// A caption standing out of the button it is drawn on, and a table's cell run out of its
// list where the list cannot scroll: the player sees the text over the button's edge, or
// the column cut or lost at the list's side.
TEST(Fit, ATextOutOfItsDrawnButtonAndACellPastItsListAreReported)
{
    const std::vector<Case> cases = {
        {"a caption wrapped above and below its button",
         [](ui::View& root) {
             // In a button 40 high the caption starts at -20 and is 80 high, so it stands out 20
             // points above and 20 below. Its wrapped lines fit its own frame, so the one issue is
             // where they are drawn.
             auto caption = TextLabel("Принять правила и продолжить игру", {0, -20, 90, 80}, 12);
             caption->setNumberOfLines(0);
             // Kept as ui::View* so that the lambda's return type is the one the table expects.
             ui::View* c = caption.get();
             root.addSubview(DrawnButtonWith({100, 60, 90, 40}, caption));
             return c;
         },
         {Kind::PastItsControl}},
        {"a caption inside its button",
         [](ui::View& root) {
             auto caption = TextLabel("Принять", {2, 2, 86, 36}, 12);
             ui::View* c = caption.get();
             root.addSubview(DrawnButtonWith({100, 60, 90, 40}, caption));
             return c;
         },
         {}},
        {"a name set below its round button, clear of it",
         [](ui::View& root) {
             // The button is 66 high and the caption starts at 72, which leaves 6 points between
             // them. A text wholly outside reads as a name under the button, though it is a child
             // of it and wider than it.
             auto caption = TextLabel("Надеть наручники", {-20, 72, 106, 12}, 10);
             ui::View* c = caption.get();
             root.addSubview(DrawnButtonWith({100, 60, 66, 66}, caption));
             return c;
         },
         {}},
        {"a cell run past the side of its row, on the row's colour",
         [](ui::View& root) {
             // The cell runs from 150 to 250 in a row 180 wide. The row does not clip, so the text
             // is seen leaving the row's colour rather than being cut.
             auto cell = TextLabel("Заместитель", {150, 5, 100, 20});
             ui::View* c = cell.get();
             auto row = DrawnButtonWith({10, 10, 180, 30}, cell);
             row->setBackgroundColor(ui::Color::rgb(40, 40, 40));
             root.addSubview(row);
             return c;
         },
         {Kind::PastItsControl}},
        {"a cell cut through a letter by the side of a list that scrolls only down",
         [](ui::View& root) {
             auto content = ui::make<ui::View>(ui::Rect{0, 0, 200, 300});
             // The cell runs from 150 to 250 and the list's side is at 200. The content is no
             // wider than the list, so scrolling down never shows the rest.
             auto cell = TextLabel("Заместитель", {150, 5, 100, 20});
             ui::View* c = cell.get();
             content->addSubview(cell);
             root.addSubview(List({200, 300}, content));
             return c;
         },
         {Kind::TextCut}},
        {"a cell wholly past the side of a list that scrolls only down",
         [](ui::View& root) {
             auto content = ui::make<ui::View>(ui::Rect{0, 0, 200, 300});
             // Starts at 210, wholly beyond the list's side at 200. The column is lost altogether
             // and must be reported, not taken for something scrolled out of sight.
             auto cell = TextLabel("Заместитель", {210, 5, 80, 20});
             ui::View* c = cell.get();
             content->addSubview(cell);
             root.addSubview(List({200, 300}, content));
             return c;
         },
         {Kind::TextCut}},
        {"a row below the list's foot, which scrolling brings in",
         [](ui::View& root) {
             auto content = ui::make<ui::View>(ui::Rect{0, 0, 200, 300});
             // At 250 to 270 the row is below the 100 points shown but inside content 300 high, so
             // scrolling reaches it.
             auto cell = TextLabel("Заместитель", {10, 250, 100, 20});
             ui::View* c = cell.get();
             content->addSubview(cell);
             root.addSubview(List({200, 300}, content));
             return c;
         },
         {}},
    };
    ExpectKinds(cases, true);
}

// A panel ending at 160 over a button from 150 to 190 hides its top 10 points and is reported; one
// ending at 150 just touches it. A button wholly under the panel, at 110 to 150, passes, since it
// is not seen in part. Panels that hold a button or a list of their own count as pop-ups and may
// cover the screen.
TEST(Fit, ReportsWhatAPanelPaintedAfterItCoversInPart)
{
    // The view named is the one under the panel, where a part covered is reported.
    const std::vector<Case> cases = {
        {"a field's top under the panel above it",
         [](ui::View& r) { return Under(r, SquareButton({10, 150, 150, 40}), Opaque({0, 0, 300, 160})); },
         {Kind::PartlyCovered}},
        {"a button's top under a panel's gradient",
         [](ui::View& r) { return Under(r, TitledButton("ОТПРАВИТЬ", {170, 150, 90, 40}), GradientPanel({0, 20, 290, 143})); },
         {Kind::PartlyCovered}},
        {"a text's end under a panel",
         [](ui::View& r) { return Under(r, TextLabel("Ваш адрес", {10, 10, 100, 20}), Opaque({80, 0, 200, 100})); },
         {Kind::PartlyCovered}},
        {"a button below the panel's edge",
         [](ui::View& r) { return Under(r, SquareButton({10, 150, 150, 40}), Opaque({0, 0, 300, 150})); }, {}},
        {"a panel's gradient that fades out over the button's top",
         [](ui::View& r) { return Under(r, SquareButton({10, 150, 150, 40}), GradientPanel({0, 0, 300, 160}, 0)); }, {}},
        {"a gradient as small as the panel it was made for, its panel since grown over the button",
         [](ui::View& r) {
             auto panel = GradientPanel({0, 0, 300, 140});
             // The view grows to 160 but its gradient layer stays 140 high, so nothing is painted
             // over the button, which starts at 150. The check must go by what is drawn, not by
             // the view's frame.
             panel->setFrame({0, 0, 300, 160});
             return Under(r, SquareButton({10, 150, 150, 40}), panel);
         },
         {}},
        {"a button under most of a panel (it stands under the panel)",
         [](ui::View& r) { return Under(r, SquareButton({10, 110, 150, 40}), Opaque({0, 0, 300, 160})); }, {}},
        {"a pop-up's card with its own button over the edge of the screen's",
         [](ui::View& r) {
             auto card = Opaque({0, 0, 300, 160});
             // The button inside marks this as a pop-up's card. Without it the same frame would be
             // the first row of this table, which is reported.
             card->addSubview(TitledButton("Закрыть", {100, 20, 100, 40}));
             return Under(r, SquareButton({10, 150, 150, 40}), card);
         },
         {}},
        {"a list that scrolls under a bar",
         [](ui::View& r) { return Under(r, List({200, 300}, SquareButton({10, 0, 150, 40})), Opaque({0, 0, 300, 20})); }, {}},
        {"a menu list dropped over the end of a text",
         [](ui::View& r) {
             auto menu = List({150, 100}, TextLabel("Дерби", {10, 10, 100, 20}));
             // List makes its view at 200 x 100 from the origin, so the menu is moved and narrowed
             // here. It then covers the text's frame from 80 to 110, which is allowed for a list
             // dropped over the screen.
             menu->setFrame({80, 0, 150, 100});
             menu->setBackgroundColor(ui::Color::black());
             return Under(r, TextLabel("Ваш адрес", {10, 10, 100, 20}), menu);
         },
         {}},
        {"a bar narrower than the button across it (an overlap)",
         [](ui::View& r) { return Under(r, SquareButton({10, 150, 150, 40}), Opaque({50, 0, 10, 200})); }, {}},
    };
    // Other views may have issues in these trees: the narrow bar in the last row, for one, is a
    // matter of overlapping and not of covering.
    ExpectKinds(cases, false);
}

// A panel at (60, 40) of 200 x 100 points; in it, with an icon, an icon on its left.
std::shared_ptr<ui::View> Panel(bool withIcon = false)
{
    // In the root the panel spans 60 to 260 by 40 to 140 and its icon 70 to 110 by 70 to 110. The
    // rows below are laid out against these edges.
    auto panel = Opaque({60, 40, 200, 100});
    if (withIcon)
        panel->addSubview(Picture({10, 30, 40, 40}));
    return panel;
}

// A button across the panel's bottom edge at 140 is reported when it stands off centre, as at x
// 100 to 160. One at 120 to 200 by 125 to 155 has its centre at (160, 140), the middle of that
// edge, and passes as placed on purpose; so does a small button centred on a corner or on the
// middle of a side. A button reaching 60.4 against the edge at 60 is within the tolerance. Text
// gets no such allowance along a side.
TEST(Fit, ReportsATextOrControlLaidAcrossAPlainViewsEdge)
{
    // The view named is the one painted over the panel or picture.
    const std::vector<Case> cases = {
        {"a button across the panel's left edge, over its icon",
         [](ui::View& r) { return Stack(r, {Panel(true), TitledButton("Адрес", {30, 60, 80, 40})}); },
         {Kind::LaidAcrossAnEdge}},
        {"a button across the panel's bottom edge",
         [](ui::View& r) { return Stack(r, {Panel(), SquareButton({100, 120, 60, 40})}); }, {Kind::LaidAcrossAnEdge}},
        {"a button on the panel over part of its icon",
         [](ui::View& r) {
             auto panel = Panel(true);
             // In the panel's coordinates the button spans 30 to 110 and the icon 10 to 50, so it
             // covers half of the icon's width. It stays wholly on the panel; the edge it crosses
             // is the icon's.
             auto go = TitledButton("Адрес", {30, 35, 80, 40});
             panel->addSubview(go);
             r.addSubview(panel);
             return static_cast<ui::View*>(go.get());
         },
         {Kind::LaidAcrossAnEdge}},
        {"a heading on the panel running past its edge",
         [](ui::View& r) {
             auto panel = Panel();
             // Starts at 150 and is 90 wide in a panel of 200, so it runs 40 points past the right
             // edge. Being the panel's own child does not excuse it.
             auto heading = TextLabel("Стоимость", {150, 10, 90, 20});
             panel->addSubview(heading);
             r.addSubview(panel);
             return static_cast<ui::View*>(heading.get());
         },
         {Kind::LaidAcrossAnEdge}},
        {"a text laid across the panel's edge",
         [](ui::View& r) { return Stack(r, {Panel(), TextLabel("Ваш адрес", {20, 45, 80, 20})}); },
         {Kind::LaidAcrossAnEdge}},
        {"a button wholly on the panel",
         [](ui::View& r) { return Stack(r, {Panel(true), TitledButton("Адрес", {120, 60, 80, 40})}); }, {}},
        {"a text wholly on the panel",
         [](ui::View& r) { return Stack(r, {Panel(), TextLabel("Ваш адрес", {70, 45, 80, 20})}); }, {}},
        {"a button wholly off the panel",
         [](ui::View& r) { return Stack(r, {Panel(), TitledButton("Адрес", {60, 150, 80, 40})}); }, {}},
        {"a button touching the panel's edge within the tolerance",
         [](ui::View& r) { return Stack(r, {Panel(), SquareButton({20.4, 60, 40, 40})}); }, {}},
        {"a badge on the panel's corner",
         [](ui::View& r) {
             // The label's centre is (260, 40), exactly the panel's top right corner, and its
             // digit is centred in it, so it reads as a badge.
             auto badge = TextLabel("3", {252, 32, 16, 16}, 9);
             badge->setTextAlignment(ui::TextAlignment::Center);
             return Stack(r, {Panel(), badge});
         },
         {}},
        {"a close button on the panel's corner",
         [](ui::View& r) { return Stack(r, {Panel(), SquareButton({245, 25, 30, 30})}); }, {}},
        {"a pop-up's card holding its own button across the panel's edge",
         [](ui::View& r) {
             // The card crosses the panel's left and top edges, but it holds a button of its own
             // and so counts as a pop-up standing over the screen.
             auto card = SquareButton({30, 20, 150, 100});
             card->addSubview(TitledButton("Закрыть", {40, 50, 80, 30}));
             return Stack(r, {Panel(), card});
         },
         {}},
        {"a pop-up's button across the edge of a panel under its backdrop",
         [](ui::View& r) {
             auto backdrop = ui::make<ui::View>(ui::Rect{0, 0, 300, 200});
             backdrop->setBackgroundColor(ui::Color{0, 0, 0, 0.5});
             // This button crosses the panel's left edge at 60, as a reported row does. The
             // difference is the backdrop painted between the two.
             auto close = TitledButton("Закрыть", {20, 60, 80, 40});
             backdrop->addSubview(close);
             Stack(r, {Panel(), backdrop});
             return static_cast<ui::View*>(close.get());
         },
         {}},
        {"a bare tap area across the panel's edge",
         [](ui::View& r) { return Stack(r, {Panel(), ui::make<ui::Button>(ui::Rect{30, 60, 80, 40})}); }, {}},
        {"a caption wholly on its button's picture",
         [](ui::View& r) {
             auto b = TitledButton("Адрес", {100, 60, 100, 40});
             // Index 0 puts the picture beneath the button's title. It has the button's own size,
             // so the title lies wholly on it and crosses none of its edges.
             b->insertSubview(Picture({0, 0, 100, 40}), 0);
             return Stack(r, {Panel(), b});
         },
         {}},
        {"a heading centred along the panel's left edge, mostly on it",
         [](ui::View& r) { return Stack(r, {Panel(), TextLabel("Место", {52, 80, 60, 20})}); }, {Kind::LaidAcrossAnEdge}},
        {"a row's text running past its top and bottom",
         [](ui::View& r) {
             auto row = Opaque({20, 40, 200, 30});
             // The caption starts at -12 and is 54 high in a row of 30, so it stands out 12 points
             // above and 12 below.
             auto caption = TextLabel("Улучшить кол-во членов семьи", {120, -12, 90, 54});
             caption->setNumberOfLines(0);
             // Replaces the 14 points set by TextLabel, so that the wrapped caption fits its own
             // frame and the row's edges are the one issue left.
             caption->setFont(ui::Font::named("Montserrat-Regular", 10));
             row->addSubview(caption);
             r.addSubview(row);
             return static_cast<ui::View*>(caption.get());
         },
         {Kind::LaidAcrossAnEdge}},
        {"a card's button set across the middle of its bottom edge",
         [](ui::View& r) { return Stack(r, {Panel(), SquareButton({120, 125, 80, 30})}); }, {}},
        {"a page's arrow set across the middle of its left edge",
         [](ui::View& r) { return Stack(r, {Panel(), SquareButton({50, 80, 20, 20})}); }, {}},
        {"a text on its own tag laid across the panel's edge",
         [](ui::View& r) { return Stack(r, {Panel(), Opaque({230, 60, 60, 20}), TextLabel("+20%", {235, 62, 50, 16}, 10)}); },
         {}},
        {"a tag, a text on its own colour, over a picture's corner",
         [](ui::View& r) {
             auto tag = TextLabel("ОСТАЛОСЬ", {40, 120, 80, 14}, 9);
             // The tag crosses the picture's left and bottom edges, but its letters stand on its
             // own colour and read the same on both sides. The next row drops the colour and is
             // reported.
             tag->setBackgroundColor(ui::Color::rgb(230, 30, 30));
             return Stack(r, {Picture({60, 40, 70, 90}), tag});
         },
         {}},
        {"a text on no colour of its own over a picture's corner",
         [](ui::View& r) { return Stack(r, {Picture({60, 40, 70, 90}), TextLabel("ОСТАЛОСЬ", {40, 120, 80, 14}, 9)}); },
         {Kind::LaidAcrossAnEdge}},
        {"a level's mark over a track's end",
         [](ui::View& r) { return Stack(r, {Opaque({60, 100, 200, 6}), SquareButton({40, 95, 40, 16})}); }, {}},
        {"a text across the bottom of a glow, below what of it shows",
         [](ui::View& r) {
             // The image starts out wholly transparent. The loops then set the alpha byte to full
             // for pixels 4 to 11 each way, so half of its width and height shows, in the middle.
             std::vector<uint8_t> px(16 * 16 * 4, 0);
             for (int y = 4; y < 12; ++y)
                 for (int x = 4; x < 12; ++x)
                     px[(y * 16 + x) * 4 + 3] = 255;
             auto glow = ui::make<ui::ImageView>(ui::Image::fromRGBA(16, 16, px.data(), px.size()));
             // Each of the 16 pixels becomes 10 points, so the part that shows spans 100 to 180 by
             // 60 to 140. The text at 170 to 190 crosses the frame's foot at 180 but is well below
             // what is visible, so the frame's edge must not count.
             glow->setFrame({60, 20, 160, 160});
             return Stack(r, {glow, TextLabel("В игре", {100, 170, 80, 20})});
         },
         {}},
        {"a button fixed across the edge of a panel in a list that scrolls under it",
         [](ui::View& r) {
             // The panel's right edge is at 120, and the button spans 100 to 140 across it. The
             // list scrolls, so where the edge meets the button changes and is not a matter of
             // layout.
             return Stack(r, {List({200, 300}, Opaque({0, 40, 120, 40})), SquareButton({100, 30, 40, 40})});
         },
         {}},
    };
    ExpectKinds(cases, true);
}

// Controls answer to the safe area, while texts and pictures answer to the regions a screen must
// keep clear. One window is changed step by step here, so each part puts back or allows for what
// the one before it left.
TEST(Fit, HoldsControlsToTheSafeAreaAndTextToTheRegionsKeptClear)
{
    uiharness::UiHarness h(300, 200);
    auto button = TitledButton("Закрыть", {230, 10, 60, 30});
    auto caption = TextLabel("Ваш адрес", {10, 150, 100, 30});
    h.showView(button);
    h.showView(caption);
    // Both views pass at first, so the reports that follow come from the inset and the rules and
    // not from the layout itself.
    EXPECT_TRUE(ui::CheckFit(h.window()).empty());

    // With 20 points taken off the right, the safe area ends at 280, while the button ends at 290.
    h.window().setSafeAreaInsets({0, 0, 0, 20});
    // Lets the window take in the change before the check reads it; the other changes below are
    // followed by the same call.
    h.settle();
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window()), button.get()), std::vector<Kind>{Kind::OutsideSafeArea});
    // Takes the inset away again, or the button would be reported in the next check as well.
    h.window().setSafeAreaInsets({});
    h.settle();

    ui::FitRules rules;
    // The region spans 0 to 60 by 140 to 200 and the caption's frame starts at (10, 150), inside
    // it. The last member is left empty, so the fixed rectangle applies.
    rules.keptClear.push_back({"the HUD's money", {0, 140, 60, 60}, {}});
    const auto issues = ui::CheckFit(h.window(), rules);
    // Asserted, not just expected, because the next line reads issues[0], which needs a list that
    // is not empty.
    ASSERT_EQ(KindsFor(issues, caption.get()), std::vector<Kind>{Kind::CoversKeptClear});
    EXPECT_NE(issues[0].describe().find("the HUD's money"), std::string::npos) << issues[0].describe();

    // A picture counts too; a region may follow the window's size.
    auto figure = Picture({0, 0, 40, 50});
    h.showView(figure);
    ui::FitRules placed;
    // The rectangle is left empty and the function gives the region from the window's size: at 300
    // x 200 it is 50 x 50 in the top left corner, where the picture stands.
    placed.keptClear.push_back(
        {"the HUD's panel", {}, [](ui::Size window) { return ui::Rect{0, 0, window.height / 4, window.height / 4}; }});
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window(), placed), figure.get()), std::vector<Kind>{Kind::CoversKeptClear});
    h.window().resize(100, 100, 1);
    h.settle();
    // In a window 100 high the region shrinks to 25 x 25, so a picture starting at 30 is clear of
    // it. Against the old 50 x 50 it would still be reported, which shows that the region is
    // worked out anew.
    figure->setFrame({30, 30, 20, 20});
    h.settle();
    // Just the picture is compared: the button left at x 230 is now outside a window 100 wide and
    // may be reported itself.
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window(), placed), figure.get()), std::vector<Kind>{});
}

}  // namespace

// Labels stop shrinking at the kit's least size; a screen that asks for more has text
// shrunk below its own least size reported.
TEST(Fit, TextShrunkBelowTheScreensLeastSizeIsReported)
{
    uiharness::UiHarness h(300, 200);
    auto root = ui::make<ui::View>(ui::Rect{0, 0, 300, 200});
    auto l = TextLabel("Сытость: 20 ед.", {10, 10, 70, 30});
    l->setAdjustsFontSizeToFitWidth(true);
    root->addSubview(l);
    h.showView(root);
    // These two assertions check the premise: the label must have shrunk to a size under 12 but
    // not under the kit's own least size. Otherwise the default check and the rule of 12 could not
    // give different answers.
    ASSERT_LT(l->effectiveFontSize(), 12);
    ASSERT_GE(l->effectiveFontSize(), ui::kMinimumReadableFontSize);
    EXPECT_TRUE(ui::CheckFit(h.window()).empty()) << ui::DescribeFitIssues(ui::CheckFit(h.window()));
    ui::FitRules rules;
    // Raises the least size for this one check. The window and the label are unchanged since the
    // check that found nothing.
    rules.minimumFontSize = 12;
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window(), rules), l.get()), std::vector<Kind>{Kind::TextTooSmall});
}

// A label of the given frame and font size holding an amount ("1 250" at the given
// size) and its unit (" ₽ в час" at the other), shrinking to fit or not.
std::shared_ptr<ui::Label> Priced(ui::Rect frame, double labelSize, double amountSize, double unitSize, bool shrinks)
{
    // The label's font size is separate from the sizes of the two runs, so a row can give a label
    // a good font and still draw one run too small.
    auto l = ui::make<ui::Label>(frame);
    l->setFont(ui::Font::named("Montserrat-Regular", labelSize));
    ui::AttributedString t("1 250", ui::TextAttributes{ui::Font::named("Montserrat-Bold", amountSize), ui::Color::white()});
    t.append(" ₽ в час", ui::TextAttributes{ui::Font::named("Montserrat-Regular", unitSize), ui::Color::white()});
    l->setAttributedText(t);
    l->setAdjustsFontSizeToFitWidth(shrinks);
    return l;
}

// What counts is the size each run of an attributed text is drawn at, not the label's font.
TEST(Fit, AnAttributedRunDrawnBelowTheLeastSizeIsReported)
{
    const std::vector<Case> cases = {
        {"a run set at 6 points",
         [](ui::View& r) { return Stack(r, {Priced({10, 10, 200, 30}, 14, 14, 6, false)}); }, {Kind::TextTooSmall}},
        {"runs of 8 and 14 points",
         [](ui::View& r) { return Stack(r, {Priced({10, 10, 200, 30}, 14, 14, 8, false)}); }, {}},
        {"runs of 10 and 20 points shrunk to fit, the 10 points' below 8",
         [](ui::View& r) { return Stack(r, {Priced({10, 10, 60, 30}, 20, 20, 10, true)}); }, {Kind::TextTooSmall}},
        {"runs of 10 and 20 points shrunk to fit, the 10 points' to 8 or more",
         [](ui::View& r) { return Stack(r, {Priced({10, 10, 85, 30}, 20, 20, 10, true)}); }, {}},
        {"a run of spaces set at 4 points",
         [](ui::View& r) {
             auto l = Priced({10, 10, 200, 30}, 14, 14, 14, false);
             // Works on a copy, so the longer text has to be set on the label again below. The
             // added spaces draw nothing to read, and their 4 points must not be reported.
             ui::AttributedString t = *l->attributedText();
             t.append("  ", ui::TextAttributes{ui::Font::named("Montserrat-Regular", 4), ui::Color::white()});
             l->setAttributedText(t);
             return Stack(r, {l});
         },
         {}},
    };
    ExpectKinds(cases, true);
}

// In a window of fewer pixels a point than one the least size is 8 pixels, more points.
TEST(Fit, TheLeastSizeIsNeverFewerThanTheLeastReadablePixels)
{
    // Local to this test and hides the table type used by ExpectKinds: these rows vary the window,
    // which that function fixes at 300 x 200.
    struct Case {
        uiharness::WindowPixels window;
        double unitSize;
        std::vector<Kind> kinds;
    } cases[] = {
        {{640, 360}, 8, {Kind::TextTooSmall}},
        {{640, 360}, 9, {}},
        {{800, 600}, 8, {}},
    };
    for (const Case& c : cases) {
        // Adds the row's window and size to failure messages, as the rows have no text of their
        // own.
        SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height) + ", a run of " +
                     std::to_string(c.unitSize) + " points");
        // This form takes the window in pixels. At 640 x 360 a point is about 0.925 of a pixel, so
        // 8 points come to about 7.4 pixels and fail, while 9 come to about 8.3 and pass.
        uiharness::UiHarness h(c.window);
        auto l = Priced({10, 10, 200, 30}, 14, 14, c.unitSize, false);
        h.showView(l);
        EXPECT_EQ(KindsFor(ui::CheckFit(h.window()), l.get()), c.kinds) << ui::DescribeFitIssues(ui::CheckFit(h.window()));
    }
}

// A font set below the window's least readable size is drawn so (it is never shrunk, nor
// grown): a fixed 8 points is 7.4 pixels at 640x360, and the check reports it as it does
// text shrunk that small.
TEST(Fit, AFontSetBelowTheLeastReadablePixelsIsReported)
{
    struct Case {
        uiharness::WindowPixels window;
        // A size of 0 stands for the least readable size of the row's window, which is not known
        // until the window exists.
        double size;
        bool shrinks, attributed;
        std::vector<Kind> kinds;
    } cases[] = {
        {{640, 360}, 8, false, false, {Kind::TextTooSmall}},
        {{640, 360}, 8, true, false, {Kind::TextTooSmall}},
        {{640, 360}, 8, false, true, {Kind::TextTooSmall}},
        {{640, 360}, 8.5, false, false, {Kind::TextTooSmall}},
        {{640, 360}, 0, false, false, {}},  // the window's least readable size
        {{640, 360}, 9, true, true, {}},
        {{800, 600}, 8, false, false, {}},
        {{800, 600}, 8, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height) + ", " +
                     std::to_string(c.size) + " points" + (c.shrinks ? ", shrinking" : "") +
                     (c.attributed ? ", attributed" : ""));
        uiharness::UiHarness h(c.window);
        // Needs the harness made above for its scale. At 640 x 360 the least size is about 8.65
        // points, which is why 8.5 is reported; the row with 0 checks that the limit itself still
        // passes.
        const double size = c.size > 0 ? c.size : ui::LeastReadableFontSize(h.window().scale());
        auto l = TextLabel("Сытость: 20 ед.", {10, 10, 200, 30}, size);
        l->setAdjustsFontSizeToFitWidth(c.shrinks);
        // The attributed text brings its own font at the same size, so the result must be the same
        // whether the size comes from the label or from a run.
        if (c.attributed)
            l->setAttributedText(ui::AttributedString(
                "Сытость: 20 ед.", ui::TextAttributes{ui::Font::named("Montserrat-Bold", size), ui::Color::white()}));
        h.showView(l);
        // The frame of 200 points leaves the text no need to shrink, so a size other than the one
        // set would mean the kit had changed it. The rest of the row is about set sizes and stops
        // here in that case.
        ASSERT_DOUBLE_EQ(l->effectiveFontSize(), size) << "fits: drawn at its own size";
        const auto issues = ui::CheckFit(h.window());
        EXPECT_EQ(KindsFor(issues, l.get()), c.kinds) << ui::DescribeFitIssues(issues);
        // The wording must blame the size that was set and not shrinking. The test for an empty
        // list is needed because the expectation above does not stop the test, and issues[0] would
        // then be read from nothing.
        if (!c.kinds.empty() && !issues.empty())
            EXPECT_NE(issues[0].detail.find("set at"), std::string::npos) << issues[0].describe();
    }
}

enum class Look { Caption, PlainFace, ShadedBar, OneColour, SplitBar, Glow, Badge };

// The share (0..1) of the pixel at (x, y) inside a square of the given side (pixels) with
// its corners rounded to the radius, sampled 4 x 4 times.
double InRoundedSquare(int x, int y, int side, double radius)
{
    // The radius must be no more than half the side, or the bounds given to std::clamp would
    // cross. Drawn uses 7 on a side of 24.
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            // The four samples each way lie at 0.125, 0.375, 0.625 and 0.875 of the pixel, evenly
            // spread and off its borders.
            const double px = x + (sx + 0.5) / 4, py = y + (sy + 0.5) / 4;
            // Finds the nearest point of the inner square that is left when the radius is taken
            // off each side. Away from the corners one or both distances are 0, so straight edges
            // stay full; in a corner this point is the centre of the rounding.
            const double cx = std::clamp(px, radius, side - radius), cy = std::clamp(py, radius, side - radius);
            inside += (px - cx) * (px - cx) + (py - cy) * (py - cy) <= radius * radius;
        }
    // With side 24 and radius 7, pixel (0, 0) has no sample within reach and gives 0, (12, 0) has
    // all 16 and gives 1, and (2, 1) on the curve has 6 and gives 0.375. The steps between make
    // the badge's rim smooth.
    return inside / 16.0;
}

// A picture in the given frame: of 44 x 12 points (88 x 24 pixels) a caption drawn into it
// (stripes both ways), a plain face (rows of one colour each, darker downwards), a bar
// shaded along its length, a face of one colour or a bar split across into its fill and the
// rest (each column of one colour), a white glow fading out to its ends and downwards
// (transparent at its ends); of 12 x 12 points (24 x 24 pixels) a
// badge of one colour with its corners rounded off, transparent.
std::shared_ptr<ui::ImageView> Drawn(Look look, ui::Rect frame, ui::ContentMode mode = ui::ContentMode::ScaleToFill)
{
    const int w = look == Look::Badge ? 24 : 88, h = 24;
    std::vector<uint8_t> px(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Integer division makes the caption a pattern of blocks 3 pixels wide and 4 high, so
            // it changes along both axes. The two shaded looks stay within a byte: the face ends
            // at 255 - 8 * 23 = 71 and the bar at 255 - 2 * 87 = 81.
            const uint8_t v = look == Look::Caption     ? (((x / 3) + (y / 4)) % 2 ? 255 : 0)
                              : look == Look::PlainFace ? static_cast<uint8_t>(255 - 8 * y)
                              : look == Look::ShadedBar ? static_cast<uint8_t>(255 - 2 * x)
                              : look == Look::SplitBar  ? (x < 60 ? 220 : 60)
                              : look == Look::Glow      ? 255
                                                        : 200;
            uint8_t* p = &px[(y * w + x) * 4];
            p[0] = p[1] = p[2] = v;
            // The sine is 0 at the first column, highest in the middle and 0 again at the last,
            // and the second factor falls from 1 in the top row to 0 in the bottom one. Writing
            // 1.0 keeps y / (h - 1.0) from being an integer division.
            const double glow = std::sin(std::numbers::pi * x / (w - 1)) * (1 - y / (h - 1.0));
            // The badge and the glow are the looks with transparency; the others are opaque
            // throughout. The glow's alpha peaks near 200 and not 255.
            const double opacity = look == Look::Badge ? InRoundedSquare(x, y, w, 7)
                                   : look == Look::Glow ? 200 / 255.0 * glow
                                                        : 1;
            p[3] = static_cast<uint8_t>(std::lround(255 * opacity));
        }
    // At a scale of 2 the 88 x 24 pixels measure 44 x 12 points, the shape against which the rows'
    // frames are judged.
    auto i = ui::make<ui::ImageView>(ui::Image::fromRGBA(w, h, px.data(), px.size(), 2.0));
    i->setFrame(frame);
    i->setContentMode(mode);
    return i;
}

TEST(Fit, APictureStretchedOutOfItsImagesShapeIsReported)
{
    const std::vector<Case> cases = {
        {"a caption's picture squeezed to 55% of its width",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Caption, {10, 10, 121, 60})}); }, {Kind::OutOfShape}},
        {"a caption's picture stretched to twice its width",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Caption, {10, 10, 176, 24})}); }, {Kind::OutOfShape}},
        {"a caption's picture drawn twice its size, in its shape",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Caption, {10, 10, 88, 24})}); }, {}},
        {"a caption's picture a tenth narrower than its shape",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Caption, {10, 10, 79, 24})}); }, {}},
        {"a caption's picture fitted into a squeezed frame",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Caption, {10, 10, 120, 48}, ui::ContentMode::ScaleAspectFit)}); }, {}},
        {"a plain face stretched to a wide bar",
         [](ui::View& r) { return Stack(r, {Drawn(Look::PlainFace, {10, 10, 280, 12})}); }, {}},
        {"a bar shaded along its length stretched",
         [](ui::View& r) { return Stack(r, {Drawn(Look::ShadedBar, {10, 10, 280, 6})}); }, {}},
        {"a plain face squeezed",
         [](ui::View& r) { return Stack(r, {Drawn(Look::PlainFace, {10, 10, 20, 40})}); }, {}},
        {"a bar shaded along its length squeezed",
         [](ui::View& r) { return Stack(r, {Drawn(Look::ShadedBar, {10, 10, 44, 24})}); }, {}},
        {"a face of one colour stretched",
         [](ui::View& r) { return Stack(r, {Drawn(Look::OneColour, {10, 10, 200, 12})}); }, {}},
        {"a face of one colour squeezed",
         [](ui::View& r) { return Stack(r, {Drawn(Look::OneColour, {10, 10, 22, 24})}); }, {}},
        {"a bar split across into its fill and the rest stretched",
         [](ui::View& r) { return Stack(r, {Drawn(Look::SplitBar, {10, 10, 132, 24})}); }, {}},
        {"a bar split across into its fill and the rest squeezed",
         [](ui::View& r) { return Stack(r, {Drawn(Look::SplitBar, {10, 10, 44, 24})}); }, {}},
        {"a glow fading out to transparent stretched",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Glow, {10, 10, 132, 6})}); }, {}},
        {"a round badge stretched to 1.5 times its width",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Badge, {10, 10, 18, 12})}); }, {Kind::OutOfShape}},
        {"a round badge stretched to 1.5 times its height",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Badge, {10, 10, 12, 18})}); }, {Kind::OutOfShape}},
        {"a round badge drawn twice its size, in its shape",
         [](ui::View& r) { return Stack(r, {Drawn(Look::Badge, {10, 10, 24, 24})}); }, {}},
        {"a caption's picture squeezed on a button",
         [](ui::View& r) {
             auto b = ui::make<ui::Button>(ui::Rect{10, 10, 120, 48});
             // Scales of about 2.7 across and 4 down squeeze the caption to roughly two thirds of
             // its width. The picture is reported, not the button that holds it.
             b->addSubview(Drawn(Look::Caption, {0, 0, 120, 48}));
             r.addSubview(b);
             // The picture was the last subview added, so back() finds it; the temporary that made
             // it is gone by now.
             return b->subviews().back().get();
         },
         {Kind::OutOfShape}},
    };
    ExpectKinds(cases, true);
}
