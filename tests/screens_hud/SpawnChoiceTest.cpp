#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "HudTestSupport.h"
#include "app/screens/hud/SpawnLocationViewController.h"
#include "tests/support/FrameWidths.h"
#include "tests/support/LongestServerTexts.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

const Strings kStripOrder = {"Вокзал", "Последнее место", "Фракция",        "Гараж",
                             "Дом",    "Яхта",            "Семейный гараж", "Семейный дом"};

struct SpawnChoice : HudHarness {
    explicit SpawnChoice(const std::string& opening, double w = 844, double hgt = 390) : HudHarness(w, hgt)
    {
        s = open<SpawnLocationViewController>(GUIID::DIALOG_SPAWN_LOCATION, opening);
        h.settle();
    }
    SpawnChoice(const std::string& opening, uiharness::WindowPixels pixels) : HudHarness(pixels)
    {
        s = open<SpawnLocationViewController>(GUIID::DIALOG_SPAWN_LOCATION, opening);
        h.settle();
    }
    ui::CollectionView& strip() { return *s->mainView->spawnLocationCollectionView; }
    static int itemOf(const std::string& caption)
    {
        for (size_t item = 0; item < kStripOrder.size(); ++item)
            if (kStripOrder[item] == caption)
                return static_cast<int>(item);
        return -1;
    }
    // The card of a caption, scrolled into view.
    SpawnLocationCollectionCell* card(const std::string& caption)
    {
        const int item = itemOf(caption);
        if (item < 0)
            return nullptr;
        strip().scrollToItem({0, item}, ui::ScrollPosition::CenteredHorizontally, false);
        h.settle();
        return dynamic_cast<SpawnLocationCollectionCell*>(strip().cellForItem({0, item}));
    }
    bool tapCard(const std::string& caption)
    {
        auto* c = card(caption);
        return c && h.tap(c);
    }
    bool highlighted(const std::string& caption)
    {
        auto* c = card(caption);
        return c && !c->gradientForSelectedView->isHidden();
    }
    // Locked: dim picture and caption, lock shown, no taps.
    bool locked(const std::string& caption)
    {
        auto* c = card(caption);
        return c && !c->isUserInteractionEnabled() && !c->lockImageView->isHidden() &&
               c->pictureImageView->alpha() == 0.5 && c->nameLabel->textColor().a == 0.5;
    }
    bool usable(const std::string& caption)
    {
        auto* c = card(caption);
        return c && c->isUserInteractionEnabled() && c->lockImageView->isHidden() &&
               c->pictureImageView->alpha() == 1.0 && c->nameLabel->textColor() == ui::Color::white();
    }
    bool enterEnabled() { return s->mainView->enterButton->isEnabled(); }
    bool tapEnter() { return h.tap(s->mainView->enterButton.get()); }
    Strings sent() { return jsons(GUIID::DIALOG_SPAWN_LOCATION); }
    std::shared_ptr<SpawnLocationViewController> s;
};

// Opened on a 21:9 phone (910 points wide), the strip takes the wide phone's cards and fits,
// at its start and scrolled to its end.
TEST(SpawnChoice, FitsAWidePhone)
{
    SpawnChoice g(R"({"o":1,"m":[0,1,2,3,4,5,6,7]})", uiharness::WindowPixels{2520, 1080});
    ASSERT_EQ(g.s->size, 1);
    EXPECT_EQ(g.h.fitReport(), "");
    g.strip().scrollToItem({0, static_cast<int>(kStripOrder.size()) - 1}, ui::ScrollPosition::Right, false);
    g.h.settle();
    EXPECT_EQ(g.h.fitReport(), "");
}

}  // namespace

TEST(SpawnChoice, ShowsTheEightPlacesInDisplayOrder)
{
    SpawnChoice g(R"({"o":1,"m":[0,1,2,3,4,5,6,7]})");
    ASSERT_NE(g.s, nullptr);
    EXPECT_FALSE(g.s->dismissTouches);
    EXPECT_EQ(g.s->mainView->titleLabel->text(), "Выберите место появления");
    EXPECT_EQ(g.s->mainView->enterButton->titleForState(ui::kStateNormal), "ВОЙТИ");
    ASSERT_EQ(g.strip().numberOfItems(0), 8);
    const std::vector<int64_t> ids = {1, 2, 0, 3, 4, 7, 5, 6};
    for (size_t item = 0; item < 8; ++item) {
        auto* c = g.card(kStripOrder[item]);
        ASSERT_NE(c, nullptr) << item;
        EXPECT_EQ(c->nameLabel->text(), kStripOrder[item]);
        EXPECT_EQ(c->id, ids[item]) << kStripOrder[item];
        EXPECT_TRUE(g.usable(kStripOrder[item])) << kStripOrder[item];
        EXPECT_NE(c->pictureImageView->image(), nullptr);
    }
}

TEST(SpawnChoice, TheServersListUnlocksCardsAndTheFirstUsableDefaultIsChosen)
{
    struct Case {
        std::string opening;
        Strings usable;
        std::string chosen;  // empty: nothing chosen, enter disabled
    };
    std::string huge = R"({"o":1,"m":[)";
    for (int k = 0; k < 10000; ++k)
        huge += "9999,";
    huge += "3]}";
    const std::vector<Case> cases = {
        {R"({"o":1,"m":[]})", {}, ""},
        {R"({"o":1,"m":[1]})", {"Вокзал"}, "Вокзал"},
        {R"({"o":1,"m":[5,6]})", {"Семейный гараж", "Семейный дом"}, ""},
        {R"({"o":1,"m":[4,99,-3,1000000000000]})", {"Дом"}, ""},
        {R"({"o":1,"m":[1,1,1]})", {"Вокзал"}, "Вокзал"},
        // Messages that do not decode leave every card locked.
        {R"({"o":1})", {}, ""},
        {R"({"o":1,"m":"1"})", {}, ""},
        {R"({"o":1,"m":[1.5,2]})", {}, ""},
        {R"({"o":1,"m":[null]})", {}, ""},
        {R"({"o":1,"m":{"0":1}})", {}, ""},
        // Only the first ids of a huge list are read.
        {huge, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opening.substr(0, 60));
        SpawnChoice g(c.opening);
        ASSERT_NE(g.s, nullptr) << "the screen opens whatever the list";
        for (const auto& caption : kStripOrder) {
            const bool open = std::find(c.usable.begin(), c.usable.end(), caption) != c.usable.end();
            EXPECT_EQ(g.usable(caption), open) << caption;
            EXPECT_EQ(g.locked(caption), !open) << caption;
            EXPECT_EQ(g.highlighted(caption), caption == c.chosen) << caption;
        }
        EXPECT_EQ(g.enterEnabled(), !c.chosen.empty());
        g.tapCard("Фракция");
        EXPECT_FALSE(g.highlighted("Фракция")) << "a locked card takes no tap";
        EXPECT_EQ(g.enterEnabled(), !c.chosen.empty());
    }
}

TEST(SpawnChoice, EnterSendsTheChosenPlaceAndKeepsTheScreenOpen)
{
    {
        SpawnChoice g(R"({"o":1,"m":[1]})");
        ASSERT_TRUE(g.tapEnter());
        EXPECT_EQ(g.sent(), Strings{R"({"t":1})"});
        EXPECT_NE(g.h.screen(GUIID::DIALOG_SPAWN_LOCATION), nullptr);
    }
    {
        SpawnChoice g(R"({"o":1,"m":[5,6]})");
        EXPECT_FALSE(g.enterEnabled());
        g.tapEnter();
        g.tapCard("Вокзал");
        EXPECT_FALSE(g.enterEnabled()) << "a locked card chooses nothing";
        EXPECT_TRUE(g.sent().empty());
        ASSERT_TRUE(g.tapCard("Семейный гараж"));
        EXPECT_TRUE(g.highlighted("Семейный гараж"));
        ASSERT_TRUE(g.enterEnabled());
        ASSERT_TRUE(g.tapEnter());
        ASSERT_TRUE(g.tapCard("Семейный дом"));
        EXPECT_FALSE(g.highlighted("Семейный гараж"));
        ASSERT_TRUE(g.tapEnter());
        EXPECT_EQ(g.sent(), (Strings{R"({"t":5})", R"({"t":6})"})) << "the player may choose and send again";
    }
}

TEST(SpawnChoice, TheFirstTapMovesTheHighlightFromTheDefaultCard)
{
    {
        SpawnChoice g(R"({"o":1,"m":[1,4]})");
        EXPECT_TRUE(g.highlighted("Вокзал"));
        ASSERT_TRUE(g.tapCard("Дом"));
        EXPECT_TRUE(g.highlighted("Дом"));
        EXPECT_FALSE(g.highlighted("Вокзал"));
        ASSERT_TRUE(g.tapCard("Вокзал"));
        EXPECT_TRUE(g.highlighted("Вокзал"));
        EXPECT_FALSE(g.highlighted("Дом"));
        g.tapEnter();
        EXPECT_EQ(g.sent(), Strings{R"({"t":1})"});
    }
    {
        SpawnChoice g(R"({"o":1,"m":[1,4]})");
        ASSERT_TRUE(g.tapCard("Вокзал"));
        EXPECT_TRUE(g.highlighted("Вокзал")) << "a first tap on the default keeps it";
        EXPECT_FALSE(g.highlighted("Дом"));
    }
}

TEST(SpawnChoice, ACardScrolledAwayAndBackKeepsItsHighlight)
{
    SpawnChoice g(R"({"o":1,"m":[1,2,5,6]})");
    ASSERT_TRUE(g.tapCard("Последнее место"));
    g.card("Семейный дом");
    EXPECT_EQ(g.strip().cellForItem({0, 1}), nullptr) << "the chosen card left the strip";
    EXPECT_TRUE(g.highlighted("Последнее место"));
    EXPECT_FALSE(g.highlighted("Вокзал"));
    EXPECT_FALSE(g.highlighted("Семейный гараж"));
    EXPECT_FALSE(g.highlighted("Семейный дом"));
}

TEST(SpawnChoice, OnlyTheSuccessAnswerClosesTheScreen)
{
    SpawnChoice g(R"({"o":1,"m":[1]})");
    for (const char* later : {R"({"s":1})", R"({"s":"2"})", R"({"x":2})", R"([2])", R"({"s":2.5})"}) {
        g.h.route(GUIID::DIALOG_SPAWN_LOCATION, later);
        EXPECT_NE(g.h.screen(GUIID::DIALOG_SPAWN_LOCATION), nullptr) << later;
    }
    g.h.route(GUIID::DIALOG_SPAWN_LOCATION, R"({"s":2})");
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_SPAWN_LOCATION), nullptr);
    EXPECT_TRUE(g.sent().empty());
}

TEST(SpawnChoice, CardsAreSizedByTheScreenSize)
{
    struct Case {
        double w, h;
        int size;
        double cardW, cardH;  // share of the strip, or points when the share is above 1
    };
    for (Case c : {Case{844, 390, 0, 0.235, 0.9}, Case{932, 430, 1, 0.3, 0.8}, Case{1180, 820, 2, 300, 400}}) {
        SCOPED_TRACE(c.size);
        SpawnChoice g(R"({"o":1,"m":[1]})", c.w, c.h);
        EXPECT_EQ(g.s->size, c.size);
        const ui::Rect strip = g.strip().bounds();
        const ui::Rect card = g.strip().frameForItem({0, 0});
        const double w = c.cardW > 1 ? c.cardW : strip.width() * c.cardW;
        const double h = c.cardH > 1 ? c.cardH : strip.height() * c.cardH;
        EXPECT_NEAR(card.width(), w, 0.01);
        EXPECT_NEAR(card.height(), h, 0.01);
        EXPECT_NEAR(g.strip().frameForItem({0, 1}).x() - card.maxX(), 20, 0.01) << "20 points between cards";
    }
}

// Every card's caption drawn at least 10 points inside its card's sides in every window the
// fit check lays the phone out in, and on a tablet ("Последнее место" and the family's two
// shrank to reach them in the 568-point-wide windows).
TEST(SpawnChoice, CaptionsKeepASideMarginInTheirCards)
{
    const std::string opening = R"({"o":1,"m":[0,1,2,3,4,5,6,7]})";
    const auto check = [](SpawnChoice& g, const std::string& window) {
        for (const std::string& caption : kStripOrder) {
            SCOPED_TRACE(window + " " + caption);
            auto* c = g.card(caption);
            ASSERT_NE(c, nullptr);
            const ui::Label& label = *c->nameLabel;
            ASSERT_EQ(label.text(), caption);
            const ui::Rect ink = label.convertRectTo(label.drawnTextRect(), c);
            EXPECT_GE(ink.minX(), 10 - 0.01);
            EXPECT_LE(ink.maxX(), c->bounds().width() - 10 + 0.01);
            EXPECT_TRUE(label.textFitsBounds());
        }
    };
    for (uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SpawnChoice g(opening, px);
        // The 21:9 phone's window is horizontally regular: the wide phone's cards.
        ASSERT_EQ(g.s->size, g.h.window().windowTraits().horizontal == ui::SizeClass::Regular ? 1 : 0);
        check(g, std::to_string(px.width) + "x" + std::to_string(px.height));
    }
    SpawnChoice tablet(opening, 1180, 820);
    ASSERT_EQ(tablet.s->size, 2);
    check(tablet, "tablet");
}

// The cards' captions read at one size in each window, phone and tablet: "Последнее место"
// shrinking alone to keep its margins reads as a fault beside the others.
TEST(SpawnChoice, CaptionsShareOneSize)
{
    const std::string opening = R"({"o":1,"m":[0,1,2,3,4,5,6,7]})";
    const auto check = [](SpawnChoice& g, const std::string& window) {
        SCOPED_TRACE(window);
        auto* first = g.card(kStripOrder.front());
        ASSERT_NE(first, nullptr);
        const double size = first->nameLabel->effectiveFontSize();
        for (const std::string& caption : kStripOrder) {
            SCOPED_TRACE(caption);
            auto* c = g.card(caption);
            ASSERT_NE(c, nullptr);
            EXPECT_DOUBLE_EQ(c->nameLabel->effectiveFontSize(), size);
        }
    };
    for (uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SpawnChoice g(opening, px);
        check(g, std::to_string(px.width) + "x" + std::to_string(px.height));
    }
    SpawnChoice tablet(opening, 1180, 820);
    ASSERT_EQ(tablet.s->size, 2);
    check(tablet, "tablet");
}

// On a tablet the red glow keeps its square picture's shape: from the top left corner, as
// large as 0.4 of the width by 0.7 of the height holds.
TEST(SpawnChoice, TheTabletsGlowKeepsItsPicturesShape)
{
    for (auto [w, hgt, side] : {std::tuple{1180.0, 820.0, 472.0}, std::tuple{1600.0, 820.0, 574.0}}) {
        SCOPED_TRACE(w);
        SpawnChoice g(R"({"o":1,"m":[1]})", w, hgt);
        ASSERT_EQ(g.s->size, 2);
        const ui::Rect glow = g.h.frameInWindow(g.s->mainView->redCircleView.get());
        EXPECT_NEAR(glow.x(), 0, 0.01);
        EXPECT_NEAR(glow.y(), 0, 0.01);
        EXPECT_NEAR(glow.width(), side, 0.01);
        EXPECT_NEAR(glow.height(), side, 0.01);
    }
}

// The chosen card's red frame comes out one width on every side in every window: its
// highlight is drawn at the card's size, not stretched to it.
TEST(SpawnChoice, TheChosenCardsFrameIsOneWidthOnEverySide)
{
    const int red[3] = {226, 49, 12};
    for (uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        SpawnChoice g(R"({"o":1,"m":[1,2,3,4,7]})", px);
        ASSERT_TRUE(g.tapCard("Гараж"));
        auto* c = g.card("Гараж");
        ASSERT_NE(c, nullptr);
        ASSERT_FALSE(c->gradientForSelectedView->isHidden());
        const framewidths::Sides sides = framewidths::Measure(g.h, *c->gradientForSelectedView, red);
        // The place's picture shows through at the frame's inner edge: a few tenths of a
        // pixel either way.
        EXPECT_GE(sides.narrowest(), 1) << sides.text();
        EXPECT_LE(sides.widest() - sides.narrowest(), 0.5) << sides.text();
    }
}

TEST(SpawnChoice, SnapshotsOfPhoneAndTabletReadWell)
{
    {
        SpawnChoice g(R"({"o":1,"m":[1,2,3,4,7]})");
        ASSERT_TRUE(g.tapCard("Гараж"));
        g.strip().setContentOffset({0, 0});
        g.h.settle();
        EXPECT_TRUE(g.h.snapshot("hud_spawn_choice").ok);
    }
    {
        SpawnChoice g(R"({"o":1,"m":[0,1,6]})", 1180, 820);
        EXPECT_TRUE(g.h.snapshot("hud_spawn_choice_tablet").ok);
    }
}

// The strip scrolls: a card past the window's edge at the strip's start comes whole into
// sight when the player drags the strip towards it, in every window.
TEST(SpawnChoice, ADragBringsACardPastTheEdgeWholeIntoSight)
{
    for (uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        SpawnChoice g(R"({"o":1,"m":[1,2,3,4,7]})", px);
        g.strip().setContentOffset({0, 0});
        g.h.settle();
        const int item = SpawnChoice::itemOf("Гараж");
        auto* c = g.strip().cellForItem({0, item});
        ASSERT_NE(c, nullptr);
        const ui::Rect window = g.h.window().bounds();
        const ui::Rect strip = g.h.frameInWindow(&g.strip());
        const double right = std::min(window.maxX(), strip.maxX());
        const ui::Rect before = g.h.frameInWindow(c);
        if (before.maxX() > right) {
            // From the middle of the card's part in sight (a wide phone's card stands mostly
            // past the edge) to the strip's.
            const ui::Point from{(std::max(before.minX(), strip.minX()) + right) / 2, strip.midY()};
            g.h.drag(from, {strip.midX(), from.y}, 1.0, 20);
            g.h.settle();
            c = g.strip().cellForItem({0, item});
            ASSERT_NE(c, nullptr);
        }
        const ui::Rect after = g.h.frameInWindow(c);
        EXPECT_GE(after.minX(), std::max(window.minX(), strip.minX()) - 0.01);
        EXPECT_LE(after.maxX(), right + 0.01);
        EXPECT_GE(after.minY(), window.minY() - 0.01);
        EXPECT_LE(after.maxY(), window.maxY() + 0.01);
    }
}

// The most the opening message carries: every place usable, and ids the screen does not
// know up to the largest 32-bit one. The strip at its start, and scrolled to its end in
// each window (an offset kept from a wider window stands short of a narrower one's end),
// reads in every window the fit check lays the screen out in, phone and tablet alike.
TEST(SpawnChoice, EveryPlaceUsableFitsEveryWindow)
{
    const std::string opening = R"({"o":1,"m":[0,1,2,3,4,5,6,7,-2147483648,)" + longest::kCountText + "]}";
    for (auto [w, hgt] : {std::pair{844.0, 390.0}, std::pair{1180.0, 820.0}}) {
        SCOPED_TRACE(w);
        SpawnChoice g(opening, w, hgt);
        ASSERT_NE(g.card(kStripOrder.front()), nullptr);
        EXPECT_EQ(g.h.fitReport("longest_spawn_choice"), "") << "the strip's start";
        auto classes = [&g] {
            const ui::TraitCollection t = g.h.window().windowTraits();
            return std::pair{t.horizontal, t.vertical};
        };
        const auto own = classes();
        for (uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            g.h.resizeWindow(px);
            if (classes() != own)
                continue;
            ASSERT_NE(g.card(kStripOrder.back()), nullptr);
            std::string issues;
            for (const ui::FitIssue& i : ui::CheckFit(g.h.window(), g.h.fitRules()))
                issues += i.describe() + "\n";
            EXPECT_EQ(issues, "") << "the strip's end at " << px.width << "x" << px.height;
        }
    }
}
