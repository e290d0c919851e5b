#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Fit.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "tools/uiharness/UiHarness.h"

namespace {

using Kind = ui::FitIssue::Kind;

std::shared_ptr<ui::Label> TextLabel(const std::string& text, ui::Rect frame, double size = 14)
{
    auto l = ui::make<ui::Label>(frame);
    l->setText(text);
    l->setFont(ui::Font::named("Montserrat-Regular", size));
    return l;
}

std::shared_ptr<ui::Button> TitledButton(const std::string& title, ui::Rect frame)
{
    auto b = ui::make<ui::Button>(frame);
    b->setTitle(title);
    b->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 12));
    return b;
}

struct Case {
    const char* what;
    // Builds the tree in the given root (300 x 200 points) and names the view expected.
    std::function<ui::View*(ui::View& root)> build;
    std::vector<Kind> expected;  // in the order reported, for the named view only
};

std::vector<Kind> KindsFor(const std::vector<ui::FitIssue>& issues, const ui::View* v)
{
    std::vector<Kind> out;
    for (const ui::FitIssue& i : issues)
        if (i.view == v)
            out.push_back(i.kind);
    return out;
}

TEST(Fit, ReportsWhatAPlayerCannotReadOrReach)
{
    const std::vector<Case> cases = {
        {"a text that fits", [](ui::View& r) { auto l = TextLabel("Закрыть", {10, 10, 120, 30}); r.addSubview(l); return l.get(); }, {}},
        {"one line wider than its frame",
         [](ui::View& r) { auto l = TextLabel("Недоступен сейчас", {10, 10, 40, 30}); r.addSubview(l); return l.get(); },
         {Kind::TextCut}},
        {"wrapped text past its lines",
         [](ui::View& r) {
             auto l = TextLabel("Набирайте очки за задания и изучайте документы", {10, 10, 80, 40});
             l->setNumberOfLines(2);
             r.addSubview(l);
             return l.get();
         },
         {Kind::TextCut}},
        {"shrunk to a few points",
         [](ui::View& r) {
             auto l = TextLabel("Приблизительное время на поездку", {10, 10, 40, 30});
             l->setAdjustsFontSizeToFitWidth(true);
             r.addSubview(l);
             return l.get();
         },
         {Kind::TextTooSmall}},
        {"shrunk a little",
         [](ui::View& r) {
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
             auto b = TitledButton("Закрыть", {250, 10, 80, 30});
             b->setHidden(true);
             r.addSubview(b);
             return b.get();
         },
         {}},
        {"covered by an opaque view above it",
         [](ui::View& r) {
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
             auto b = TitledButton("Далее", {170, 10, 60, 30});
             list->addSubview(b);
             r.addSubview(list);
             return static_cast<ui::View*>(b.get());
         },
         {Kind::ControlCut}},
        {"in a list's item that stands mostly in view",
         [](ui::View& r) {
             auto list = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
             list->setContentSize({600, 100});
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
             const double ws = skills->titleLabel().intrinsicContentSize().width + 1;
             const double wt = tasks->titleLabel().intrinsicContentSize().width + 1;
             skills->setFrame({0, 0, ws, 40});
             tasks->setFrame({ws, 0, wt, 40});
             bar->addSubview(skills);
             bar->addSubview(tasks);
             r.addSubview(bar);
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
             auto l = TextLabel("10", {400, 10, 0, 30});
             list->addSubview(l);
             r.addSubview(list);
             return static_cast<ui::View*>(l.get());
         },
         {}},
        {"blank text in an empty frame",
         [](ui::View& r) { auto l = TextLabel(" ", {100, 10, 0, 30}); r.addSubview(l); return l.get(); }, {}},
        {"a value and its unit a space apart",
         [](ui::View& r) {
             auto value = TextLabel("2500", {10, 10, 36, 30});
             auto unit = TextLabel("₽", {50, 10, 20, 30});
             r.addSubview(value);
             r.addSubview(unit);
             return static_cast<ui::View*>(value.get());
         },
         {}},
    };
    for (const Case& c : cases) {
        uiharness::UiHarness h(300, 200);
        auto root = ui::make<ui::View>(ui::Rect{0, 0, 300, 200});
        ui::View* v = c.build(*root);
        h.showView(root);
        const auto issues = ui::CheckFit(h.window());
        EXPECT_EQ(KindsFor(issues, v), c.expected) << c.what << "\n" << ui::DescribeFitIssues(issues);
    }

    // The item mostly in view, cut at the edge of a strip that runs by on its own.
    uiharness::UiHarness h(300, 200);
    auto strip = ui::make<ui::ScrollView>(ui::Rect{0, 0, 200, 100});
    strip->setName("strip");
    strip->setContentSize({600, 100});
    auto card = ui::make<ui::View>(ui::Rect{110, 0, 100, 100});
    auto l = TextLabel("Недоступен", {30, 40, 80, 20}, 12);
    card->addSubview(l);
    strip->addSubview(card);
    h.showView(strip);
    ui::FitRules rules;
    rules.movingStrips = {"strip"};
    EXPECT_TRUE(ui::CheckFit(h.window(), rules).empty()) << ui::DescribeFitIssues(ui::CheckFit(h.window(), rules));
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window()), l.get()), std::vector<Kind>{Kind::TextCut});
}

TEST(Fit, HoldsControlsToTheSafeAreaAndTextToTheRegionsKeptClear)
{
    uiharness::UiHarness h(300, 200);
    auto button = TitledButton("Закрыть", {230, 10, 60, 30});
    auto caption = TextLabel("Ваш адрес", {10, 150, 100, 30});
    h.showView(button);
    h.showView(caption);
    EXPECT_TRUE(ui::CheckFit(h.window()).empty());

    h.window().setSafeAreaInsets({0, 0, 0, 20});
    h.settle();
    EXPECT_EQ(KindsFor(ui::CheckFit(h.window()), button.get()), std::vector<Kind>{Kind::OutsideSafeArea});
    h.window().setSafeAreaInsets({});
    h.settle();

    ui::FitRules rules;
    rules.keptClear.push_back({"the HUD's money", {0, 140, 60, 60}});
    const auto issues = ui::CheckFit(h.window(), rules);
    ASSERT_EQ(KindsFor(issues, caption.get()), std::vector<Kind>{Kind::CoversKeptClear});
    EXPECT_NE(issues[0].describe().find("the HUD's money"), std::string::npos) << issues[0].describe();
}

}  // namespace
