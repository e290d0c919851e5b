// The family upgrade screen, laid over the family main screen by the server's levels
// message: its rows, the panel of the chosen upgrade, the request and the server's answer.
// Checked by the view tree, what the screen sent on screen 45 and a 1280x720 snapshot.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "FamilyUpgradeFixture.h"
#include "ServedFamilyCatalogue.h"
#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/UpgradeFamilyViewController.h"

using Strings = std::vector<std::string>;

namespace {

// The family screens opened with the upgrade catalogue served, then the levels message.
struct UpgradeScreen {
    UpgradeScreen() { open(); }
    explicit UpgradeScreen(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    void open()
    {
        ASSERT_NE(f.openFamily(), nullptr);
        f.reply(familyfixture::kUpgradeLevels);
        screen = dynamic_cast<UpgradeFamilyViewController*>(f.family()->upgradeScreen.get());
        ASSERT_NE(screen, nullptr);
        f.h.settle();
        f.h.clearPosts();
    }
    family::UpgradeFamilyCollectionViewCell* row(int r)
    {
        return dynamic_cast<family::UpgradeFamilyCollectionViewCell*>(screen->mainCollectionView->cellForItem({0, r}));
    }
    bool choose(int r) { return f.tapRow(*screen->mainCollectionView, r); }
    bool up()
    {
        const bool taken = f.h.tap(screen->upButton.get());
        f.h.advance(0.1);
        return taken;
    }
    ServedFamilyCatalogue served{familyfixture::kUpgradeCatalogue};
    FamilyScreensHarness f;
    UpgradeFamilyViewController* screen = nullptr;
};

}  // namespace

TEST(FamilyUpgrade, RowsShowEachKindsLevelOutOfSeven)
{
    UpgradeScreen g;
    ASSERT_NE(g.screen, nullptr);
    ASSERT_EQ(g.screen->mainCollectionView->numberOfItems(0), 3);
    const Strings levels = {"2 ур. / 7 ур.", "7 ур. / 7 ур.", "3 ур. / 7 ур."};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        ASSERT_NE(g.row(r), nullptr);
        EXPECT_EQ(g.row(r)->levelLabel->text(), levels[static_cast<size_t>(r)]);
        EXPECT_EQ(g.row(r)->textLabel->text(), UpgradeFamilyViewController::kArrayNames[static_cast<size_t>(r)]);
        EXPECT_EQ(g.row(r)->backgroundColor(), ui::Color::white(1, 0.12));
    }
    EXPECT_EQ(g.screen->view().superview(), &g.f.family()->view()) << "laid over the family main screen";
}

// The panel: the current and the next level's texts, the money against the next price;
// the top level locks the panel on its first page.
TEST(FamilyUpgrade, ChoosingAKindFillsThePanel)
{
    struct Case {
        int row;
        const char* topic;
        const char* current;
        const char* next;
        const char* money;
        bool paged;
    } cases[] = {
        {0, "СКЛАД",
         "Возможности 2 уровня\n\nХранить 1000000₽\nХранить 4000 материалов\nХранить 20 масок\nХранить 10 канистр с "
         "бензином\n",
         "Возможности 3 уровня\n\nХранить 1500000₽\nХранить 6000 материалов\nХранить 30 масок\nХранить 15 канистр с "
         "бензином\n",
         "На складе: 450000 из 300000₽", true},
        {1, "ОРУЖЕЙНЫЙ СКЛАД", "Возможности 7 уровня\n\nХранить 1750 боеприпасов\n", "",
         "На складе: 450000 из 1050000₽", false},
        {2, "ЧИСЛО УЧАСТНИКОВ", "Возможности 3 уровня\n\nКоличество членов семьи 25 человек\n",
         "Возможности 4 уровня\n\nКоличество членов семьи 30 человек\n", "На складе: 450000 из 800000₽", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        UpgradeScreen g;
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.choose(c.row));
        EXPECT_EQ(g.screen->activeCell, c.row);
        EXPECT_EQ(g.screen->topicLabel->text(), c.topic);
        ASSERT_TRUE(g.screen->textCaseLabel->attributedText());
        EXPECT_EQ(g.screen->textCaseLabel->attributedText()->string(), c.current);
        EXPECT_EQ(g.screen->textCaseLabel2->attributedText() ? g.screen->textCaseLabel2->attributedText()->string() : "",
                  c.next);
        ASSERT_TRUE(g.screen->inBoxLabel->attributedText());
        EXPECT_EQ(g.screen->inBoxLabel->attributedText()->string(), c.money);
        EXPECT_EQ(g.screen->pageControl->isHidden(), !c.paged);
        EXPECT_EQ(g.screen->scrollView->isScrollEnabled(), c.paged);
        EXPECT_EQ(g.row(c.row)->backgroundColor(), family::kChosen);
        // The numbers in the accent colour, "Хранить " and the like in white.
        const auto& text = *g.screen->textCaseLabel->attributedText();
        const size_t digit = text.string().find_first_of("0123456789");
        EXPECT_EQ(text.attributesAt(digit).foregroundColor, family::kAccentOrange);
        EXPECT_EQ(text.attributesAt(0).foregroundColor, std::nullopt) << "\"Возможности \" takes the label's colour";
    }
    // Another kind chosen after the top one: the indicator and the pages come back.
    UpgradeScreen g;
    ASSERT_TRUE(g.choose(1));
    ASSERT_TRUE(g.choose(0));
    EXPECT_FALSE(g.screen->pageControl->isHidden());
    EXPECT_TRUE(g.screen->scrollView->isPagingEnabled());
    EXPECT_EQ(g.row(1)->backgroundColor(), ui::Color::white(1, 0.12));
    EXPECT_EQ(g.row(0)->backgroundColor(), family::kChosen);
}

// The request names the chosen kind (none: no "id"); a second tap while it awaits the
// answer sends nothing; nothing changes on the tap.
TEST(FamilyUpgrade, TheUpgradeButtonAsksOnceAndChangesNothing)
{
    UpgradeScreen g;
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.up());
    ASSERT_TRUE(g.choose(2));
    ASSERT_TRUE(g.up());
    ASSERT_TRUE(g.up());
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":4,"s":1})", R"({"t":4,"s":1,"id":2})"}));
    EXPECT_EQ(g.row(2)->levelLabel->text(), "3 ур. / 7 ур.");
    EXPECT_EQ(g.screen->levels->m, 450000);
    // Refused: the same request may go again.
    g.f.reply(R"({"t":4,"s":0,"id":2})");
    ASSERT_TRUE(g.up());
    EXPECT_EQ(g.f.sent().size(), 3u);
}

// The server's answer: a success raises the requested kind by one level and takes the new
// level's price from the money; anything else changes nothing.
TEST(FamilyUpgrade, TheServersAnswerAppliesTheUpgrade)
{
    struct Case {
        const char* answer;
        Strings levels;
        int64_t money;
    } cases[] = {
        {R"({"t":4,"s":1,"id":2})", {"2 ур. / 7 ур.", "7 ур. / 7 ур.", "4 ур. / 7 ур."}, 450000 - 800000},
        // The answer's id is not what raises: the request's kind is.
        {R"({"t":4,"s":1,"id":0})", {"2 ур. / 7 ур.", "7 ур. / 7 ур.", "4 ур. / 7 ур."}, 450000 - 800000},
        {R"({"t":4,"s":1})", {"2 ур. / 7 ур.", "7 ур. / 7 ур.", "4 ур. / 7 ур."}, 450000 - 800000},
        {R"({"t":4,"s":0,"id":2})", {"2 ур. / 7 ур.", "7 ур. / 7 ур.", "3 ур. / 7 ур."}, 450000},
        {R"({"t":4,"s":"1","id":2})", {"2 ур. / 7 ур.", "7 ур. / 7 ур.", "3 ур. / 7 ур."}, 450000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        UpgradeScreen g;
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.choose(2));
        ASSERT_TRUE(g.up());
        g.f.reply(c.answer);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(g.row(r)->levelLabel->text(), c.levels[static_cast<size_t>(r)]);
        EXPECT_EQ(g.screen->levels->m, c.money);
        EXPECT_EQ(g.screen->activeCell, 2) << "the chosen kind stays chosen";
    }
}

// The player chose another kind while the request awaited its answer: the requested kind
// is the one raised, and its price is the one taken.
TEST(FamilyUpgrade, AnAnswerRaisesTheRequestedKindNotTheOneChosenSince)
{
    UpgradeScreen g;
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.choose(0));
    ASSERT_TRUE(g.up());
    ASSERT_TRUE(g.choose(2));
    g.f.reply(R"({"t":4,"s":1,"id":0})");
    EXPECT_EQ(g.row(0)->levelLabel->text(), "3 ур. / 7 ур.");
    EXPECT_EQ(g.row(2)->levelLabel->text(), "3 ур. / 7 ур.");
    EXPECT_EQ(g.screen->levels->m, 450000 - 300000);
    // A success with no request awaiting raises nothing.
    g.f.reply(R"({"t":4,"s":1,"id":2})");
    EXPECT_EQ(g.row(2)->levelLabel->text(), "3 ур. / 7 ур.");
    EXPECT_EQ(g.screen->levels->m, 150000);
}

// Levels the screen cannot show are one log line: the rows keep what they showed.
TEST(FamilyUpgrade, LevelsThatDoNotFitChangeNothing)
{
    for (const char* bad : {R"({"t":4,"m":450000,"y":[5,5]})", R"({"t":4,"m":"450000","y":[5,5,5]})",
                            R"({"t":4,"y":[5,5,5]})", R"({"t":4,"m":1,"y":[5,"5",5]})"}) {
        SCOPED_TRACE(bad);
        UpgradeScreen g;
        ASSERT_NE(g.screen, nullptr);
        auto* shown = g.screen;
        shown->receiveJSON(bad);
        g.f.h.settle();
        EXPECT_EQ(g.row(0)->levelLabel->text(), "2 ур. / 7 ур.");
        EXPECT_EQ(shown->levels->m, 450000);
    }
    // Levels past the catalogue: no level line (never another row's); choosing one fills
    // nothing.
    UpgradeScreen g;
    g.screen->receiveJSON(R"({"t":4,"m":10,"y":[9,-1,3]})");
    g.f.h.settle();
    EXPECT_EQ(g.row(0)->levelLabel->text(), "");
    EXPECT_EQ(g.row(1)->levelLabel->text(), "");
    EXPECT_EQ(g.row(2)->levelLabel->text(), "3 ур. / 7 ур.");
    EXPECT_EQ(g.row(0)->textLabel->text(), "Улучшить склад");
    ASSERT_TRUE(g.choose(0));
    EXPECT_EQ(g.screen->topicLabel->text(), "СКЛАД");
    EXPECT_FALSE(g.screen->inBoxLabel->attributedText());
}

// Back and the cross take the screen away; back shows the main screen's views again.
TEST(FamilyUpgrade, BackAndTheCrossCloseTheScreen)
{
    for (bool cross : {false, true}) {
        SCOPED_TRACE(cross);
        UpgradeScreen g;
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.f.press(cross ? static_cast<ui::View*>(g.screen->closeImage.get())
                                    : g.screen->header.backButton.get()));
        EXPECT_EQ(g.screen->view().superview(), nullptr);
        EXPECT_TRUE(g.f.sent().empty());
    }
}

TEST(FamilyUpgrade, LooksRightAt1280x720)
{
    UpgradeScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.choose(0));
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_upgrade_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}

// The panel's two pages: the indicator follows a swipe to the nearer page and moves the
// panel when it is tapped.
TEST(FamilyUpgrade, TheIndicatorAndThePanelsPagesFollowEachOther)
{
    UpgradeScreen g;
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.choose(0));
    auto& pages = *g.screen->scrollView;
    const double w = pages.frame().width();
    ASSERT_GT(w, 0);
    EXPECT_TRUE(g.f.h.isVisible(g.screen->textCaseLabel.get()));
    EXPECT_GE(g.screen->textCaseLabel2->frame().x(), w) << "the next level on the second page";
    pages.setContentOffset(ui::Point{0.6 * w, 0});
    g.screen->scrollViewDidEndDecelerating(pages);
    EXPECT_EQ(g.screen->pageControl->currentPage(), 1);
    pages.setContentOffset(ui::Point{0.4 * w, 0});
    g.screen->scrollViewDidEndDecelerating(pages);
    EXPECT_EQ(g.screen->pageControl->currentPage(), 0);
    g.screen->pageControl->setCurrentPage(1);
    g.screen->pageAction();
    g.f.h.advance(0.5);
    EXPECT_NEAR(pages.contentOffset().x, w, 0.5);
}
