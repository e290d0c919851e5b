// The family chat colour page: the catalogue's colours with the current one marked, the
// choice sent on screen 45 and the mark moved on the server's confirmation only.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "ServedFamilyCatalogue.h"
#include "app/screens/family/ColorsFamilyViewController.h"
#include "app/screens/family/FamilyCells.h"

using Strings = std::vector<std::string>;

namespace {

// Takes the place of the settings screen and only counts how often the colour page asks to go
// back.
struct ColourSettingsSide : family::CloseColorsFamilyVC {
    void returnToFirstEntry() override { ++returns; }
    int returns = 0;
};

// The family screens opened with the catalogue served, and the colours page laid over the
// main screen as the settings screen lays it over itself, given the current colour.
struct ColoursPage {
    // Both constructors build the harness first and then serve the catalogue, as f is declared
    // before served. open() runs last, so the catalogue is in place before the family screens
    // open.
    explicit ColoursPage(std::optional<int64_t> current, const std::string& catalogue = familyfixture::kFamilyColoursCatalogue)
        : served(catalogue)
    {
        open(current);
    }
    ColoursPage(uiharness::WindowPixels pixels, std::optional<int64_t> current)
        : f(pixels), served(familyfixture::kFamilyColoursCatalogue)
    {
        open(current);
    }
    void open(std::optional<int64_t> current)
    {
        auto* main = f.openFamily();
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        // The page shares the main screen's model and request sender, so it shows the same family
        // name and its posts turn up in f.sent(). If the main screen did not open, screen stays
        // null and the tests stop at their first assertion.
        screen = std::make_shared<ColorsFamilyViewController>(*main->mainModel, main->requests());
        screen->delegateClose = host;
        f.layOver<ColorsFamilyViewController>(screen, [current](ColorsFamilyViewController& s) { s.idColor = current; });
    }
    // Null when the row has no cell of this type at the moment.
    family::ColordsFamilyCollectionViewCell* row(int r)
    {
        return dynamic_cast<family::ColordsFamilyCollectionViewCell*>(screen->collectionRangs->cellForItem({0, r}));
    }
    // The rows that show the mark.
    std::vector<int> marked()
    {
        // Rows without a cell are passed over, so a mark scrolled out of view is not reported. A
        // test that has scrolled must return to the top before it relies on this.
        std::vector<int> out;
        for (int r = 0; r < screen->collectionRangs->numberOfItems(0); ++r)
            if (row(r) && !row(r)->placeImage->isHidden())
                out.push_back(r);
        return out;
    }
    // Delivered to the colour page directly, since the test laid it over the main screen itself.
    void answer(const std::string& json) { f.replyTo(*screen, json); }
    FamilyScreensHarness f;
    ServedFamilyCatalogue served;
    // Declared before screen, so it is destroyed after the page that reports to it.
    std::shared_ptr<ColourSettingsSide> host = std::make_shared<ColourSettingsSide>();
    std::shared_ptr<ColorsFamilyViewController> screen;
};

}  // namespace

TEST(FamilyChatColours, TheCataloguesColoursAreListedWithTheCurrentOneMarked)
{
    ColoursPage g(2);
    ASSERT_NE(g.screen, nullptr);
    ASSERT_EQ(g.screen->collectionRangs->numberOfItems(0), 6);
    // The expected rows in catalogue order. The fifth is half transparent: 128 / 255.0 is about
    // 0.5, whereas whole-number division would give 0.
    struct Row {
        const char* title;
        ui::Color swatch;
    } rows[] = {
        {"Белый", ui::Color::rgb(255, 255, 255)},     {"Алый", ui::Color::rgb(226, 49, 12)},
        {"Изумрудный", ui::Color::rgb(34, 170, 68)},  {"Небесный", ui::Color::rgb(12, 175, 226)},
        {"Дымчатый", ui::Color::rgb(34, 170, 68, 128 / 255.0)}, {"Без цвета", ui::Color::clear()},
    };
    for (int r = 0; r < 6; ++r) {
        SCOPED_TRACE(r);
        // Each row is brought into view first, as only then is it sure to have a cell to read.
        g.screen->collectionRangs->scrollToItem({0, r}, ui::ScrollPosition::Middle, false);
        g.f.h.settle();
        ASSERT_NE(g.row(r), nullptr);
        EXPECT_EQ(g.row(r)->nameLabel->text(), rows[r].title);
        EXPECT_EQ(g.row(r)->colorView->backgroundColor(), rows[r].swatch);
    }
    g.screen->collectionRangs->scrollToItem({0, 0}, ui::ScrollPosition::Top, false);
    g.f.h.settle();
    // The mark is found by colour id, not by row: the current colour 2 is in row 1.
    EXPECT_EQ(g.marked(), std::vector<int>{1});
    EXPECT_EQ(g.screen->header.familyName->text(), "Северные Волки");
}

TEST(FamilyChatColours, WithoutACurrentColourOrACatalogueNothingIsMarked)
{
    {
        ColoursPage g(std::nullopt);
        ASSERT_NE(g.screen, nullptr);
        EXPECT_TRUE(g.marked().empty());
    }
    // No catalogue, or one whose colour lacks its title: no rows.
    for (const char* catalogue :
         {"", R"({"Tasks":[],"Shop":[],"Upgrade":[],"RewardTop":[],"Colors":[{"id":1,"color":"#FFF"}]})"}) {
        SCOPED_TRACE(catalogue);
        // Colour 1 is the current one and the second catalogue does hold that id, yet the entry
        // without a title is dropped, so no row exists to be marked.
        ColoursPage g(1, catalogue);
        ASSERT_NE(g.screen, nullptr);
        EXPECT_EQ(g.screen->collectionRangs->numberOfItems(0), 0);
        ASSERT_TRUE(g.f.h.tap(g.screen->collectionRangs.get()));
        EXPECT_TRUE(g.f.sent().empty());
    }
}

// The choice goes out at once; the mark follows the server's confirmation only.
TEST(FamilyChatColours, ChoosingSendsTheColourAndTheMarkMovesOnConfirmation)
{
    ColoursPage g(2);
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.screen->collectionRangs, 2));
    ASSERT_TRUE(g.f.tapRow(*g.screen->collectionRangs, 2));
    // "r" carries the id of the colour, 3, and not the tapped row, 2.
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":5,"s":3,"id":1,"r":3})"}) << "once while it awaits the answer";
    EXPECT_EQ(g.marked(), std::vector<int>{1});
    // Four answers that must not move the mark: "n" is 0, "r" is missing, "r" is text, and the
    // message is not an object.
    for (const char* nothing : {R"({"t":5,"id":1,"s":3,"n":0,"r":3})", R"({"t":5,"id":1,"s":3,"n":1})",
                                R"({"t":5,"id":1,"s":3,"n":1,"r":"3"})", "[]"}) {
        SCOPED_TRACE(nothing);
        g.answer(nothing);
        EXPECT_EQ(g.marked(), std::vector<int>{1});
    }
    g.answer(R"({"t":5,"id":1,"s":3,"n":1,"r":3})");
    EXPECT_EQ(g.screen->idColor, 3);
    // The accepted answer names colour 3, which is in row 2; the mark on row 1 is gone, as the
    // whole list is compared.
    EXPECT_EQ(g.marked(), std::vector<int>{2});
    // The marked colour again: sent again, the mark stays.
    ASSERT_TRUE(g.f.tapRow(*g.screen->collectionRangs, 2));
    // The posts were not cleared, so the count of 2 is the first choice plus this one. It also
    // shows that the wait after the first choice is over.
    EXPECT_EQ(g.f.sent().size(), 2u);
    EXPECT_EQ(g.f.sent().back(), R"({"t":5,"s":3,"id":1,"r":3})");
    EXPECT_EQ(g.marked(), std::vector<int>{2});
    // A colour the list does not hold leaves every row unmarked.
    g.answer(R"({"t":5,"id":1,"s":3,"n":1,"r":40})");
    EXPECT_TRUE(g.marked().empty());
}

TEST(FamilyChatColours, TheSideMenuAndTheCloseImageLeadBackToTheRanks)
{
    // Each way back gets its own page, because leaving takes the page off the screen.
    for (bool byMenu : {true, false}) {
        SCOPED_TRACE(byMenu ? "the menu's first row" : "the close image");
        ColoursPage g(1);
        ASSERT_NE(g.screen, nullptr);
        // Row 1 of the side menu stands for this page, so it has the highlight colour and tapping
        // it must neither close the page nor call the host.
        auto* current = dynamic_cast<family::CustomMenuCollectionViewCell*>(
            g.screen->mainCollectionView->cellForItem({0, 1}));
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->labelNAme->text(), "Цвет чата семьи");
        EXPECT_EQ(current->backgroundColor(), ui::Color::rgb(77, 88, 119));
        ASSERT_TRUE(g.f.tapRow(*g.screen->mainCollectionView, 1));
        EXPECT_EQ(g.host->returns, 0) << "its own row does nothing";
        EXPECT_NE(g.screen->view().superview(), nullptr);
        if (byMenu)
            ASSERT_TRUE(g.f.tapRow(*g.screen->mainCollectionView, 0));
        else
            ASSERT_TRUE(g.f.h.tap(g.screen->closeImage.get()));
        // Exactly one return per close, the page's view taken away, and nothing sent to the
        // server.
        EXPECT_EQ(g.host->returns, 1);
        EXPECT_EQ(g.screen->view().superview(), nullptr);
        EXPECT_TRUE(g.f.sent().empty());
    }
}

TEST(FamilyChatColours, LooksRightAt1280x720)
{
    // A current colour is given so that the picture includes the mark.
    ColoursPage g(uiharness::WindowPixels{1280, 720}, 2);
    ASSERT_NE(g.screen, nullptr);
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_chat_colours_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
