// The family settings, laid over the family menu by the server's settings message: the
// rank list, the rank screen and the chat colours it opens, and the server's later
// messages routed to them. Checked by the view tree, what was sent on screen 45 and a
// 1280x720 snapshot.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "ServedFamilyCatalogue.h"
#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/SettingsFamilyViewController.h"

using Strings = std::vector<std::string>;

namespace {

const char* kSettings =
    R"({"t":5,"id":1,"st":3,"r":["Новичок","Участник","Боец","Заместитель","Глава семьи"],"cl":2,)"
    R"("rp":[1,4,3,5,2,5]})";

// The family screens opened, the menu, then the settings message.
struct SettingsScreen {
    explicit SettingsScreen(const std::string& opening = kSettings) { open(opening); }
    explicit SettingsScreen(uiharness::WindowPixels pixels, const std::string& opening = kSettings) : f(pixels)
    {
        open(opening);
    }
    void open(const std::string& opening)
    {
        ASSERT_NE(f.openFamily(), nullptr);
        menu = f.openMenu();
        ASSERT_NE(menu, nullptr);
        f.reply(opening);
        // Held here: the back button's word takes the menu, and with it this screen, away.
        held = menu->settingsVC;
        screen = dynamic_cast<SettingsFamilyViewController*>(held.get());
        ASSERT_NE(screen, nullptr);
        f.h.settle();
        f.h.clearPosts();
    }
    family::RangsFamilyCollectionViewCell* rank(int row)
    {
        screen->collectionRangs->scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        f.h.settle();
        return dynamic_cast<family::RangsFamilyCollectionViewCell*>(screen->collectionRangs->cellForItem({0, row}));
    }
    bool openRank(int row)
    {
        auto* cell = rank(row);
        if (!cell || !f.h.tap(cell->button.get()))
            return false;
        f.h.advance(0.3);
        return true;
    }
    std::optional<ui::Color> entryColour(int row)
    {
        auto* cell = screen->collectionView->cellForItem({0, row});
        return cell ? cell->backgroundColor() : std::nullopt;
    }
    ServedFamilyCatalogue served;
    FamilyScreensHarness f;
    MenuFamilyViewController* menu = nullptr;
    std::shared_ptr<ui::ViewController> held;
    SettingsFamilyViewController* screen = nullptr;
};

const ui::Color kPlainEntry = ui::Color::white(1, 0.12);

}  // namespace

TEST(FamilySettings, TheRankListAndTheSideMenuShowTheOpening)
{
    SettingsScreen g;
    ASSERT_NE(g.screen, nullptr);
    EXPECT_EQ(g.screen->view().superview(), &g.menu->view());
    EXPECT_EQ(g.screen->idColor, 2);
    ASSERT_EQ(g.screen->collectionRangs->numberOfItems(0), 5);
    const Strings names = {"Новичок", "Участник", "Боец", "Заместитель", "Глава семьи"};
    for (int r = 0; r < 5; ++r) {
        auto* cell = g.rank(r);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->nameLabel->text(), names[static_cast<size_t>(r)]);
    }
    ASSERT_EQ(g.screen->collectionView->numberOfItems(0), 2);
    auto* entry = dynamic_cast<family::CustomMenuCollectionViewCell*>(g.screen->collectionView->cellForItem({0, 1}));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->labelNAme->text(), "Цвет чата семьи");
    EXPECT_TRUE(SameColour(g.entryColour(0), family::kChosen));
    EXPECT_TRUE(SameColour(g.entryColour(1), kPlainEntry));
}

// An opening that does not decode still opens the screen, with no ranks and no colour.
TEST(FamilySettings, AnOpeningThatDoesNotDecodeOpensAnEmptyList)
{
    for (const char* bad : {R"({"t":5,"id":1,"st":3,"r":["Новичок"],"cl":1})",
                            R"({"t":5,"id":1,"st":3,"r":[1,2],"cl":1,"rp":[1]})",
                            R"({"t":5,"id":1,"st":3,"r":["Новичок"],"cl":"1","rp":[1]})"}) {
        SCOPED_TRACE(bad);
        SettingsScreen g(bad);
        ASSERT_NE(g.screen, nullptr);
        EXPECT_EQ(g.screen->collectionRangs->numberOfItems(0), 0);
        EXPECT_EQ(g.screen->idColor, std::nullopt);
    }
}

// A rank name over 64 bytes is cut at a character's boundary and ends with an ellipsis: "A"
// and 32 two-byte letters (65 bytes) keep "A" and 31 letters.
TEST(FamilySettings, ALongRankNameIsCutBetweenCharacters)
{
    std::string longName = "A";
    for (int i = 0; i < 32; ++i)
        longName += "Ж";
    SettingsScreen g(R"({"t":5,"id":1,"st":3,"r":[")" + longName + R"(","Боец"],"cl":2,"rp":[1,4]})");
    ASSERT_NE(g.screen, nullptr);
    ASSERT_EQ(g.screen->collectionRangs->numberOfItems(0), 2);
    auto* cell = g.rank(0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nameLabel->text(), longName.substr(0, 63) + "…");
    EXPECT_EQ(g.rank(1)->nameLabel->text(), "Боец");
}

// The rank names of the list read at one size in every window: the largest at which each
// fits its row, so that a long name does not shrink alone beside the others; only a name
// its row cannot hold at the least size is cut, with an ellipsis, at that size.
TEST(FamilySettings, TheRankNamesReadAtOneSizeInEveryWindow)
{
    std::string letters;
    for (int i = 0; i < 31; ++i)
        letters += "Ж";
    const std::vector<Strings> lists = {
        {"Новичок", "Участник", "Заместитель главы по делам семьи", "Глава семьи"},
        {"Новичок", "A" + letters, "Боец"},
        {"Новичок", "Заместитель главы семьи по особо важным делам", "Главный хранитель семейного общака"},
    };
    for (const Strings& names : lists) {
        std::string r, rp = "1";
        for (const std::string& n : names) {
            r += (r.empty() ? "\"" : ",\"") + n + "\"";
            rp += ",1";
        }
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(names[1] + " " + std::to_string(px.width) + "x" + std::to_string(px.height));
            SettingsScreen g(px, R"({"t":5,"id":1,"st":3,"r":[)" + r + R"(],"cl":2,"rp":[)" + rp + "]}");
            ASSERT_NE(g.screen, nullptr);
            ASSERT_EQ(g.screen->collectionRangs->numberOfItems(0), static_cast<int>(names.size()));
            std::optional<double> size;
            for (int row = 0; row < static_cast<int>(names.size()); ++row) {
                auto* cell = g.rank(row);
                ASSERT_NE(cell, nullptr) << row;
                const ui::Label& name = *cell->nameLabel;
                SCOPED_TRACE(name.text());
                // A name the server sent whole reads whole; one cut reads with an ellipsis.
                const std::string& sent = names[static_cast<size_t>(row)];
                if (name.text() != sent) {
                    ASSERT_TRUE(name.text().ends_with("…")) << "cut with no ellipsis";
                    ASSERT_TRUE(sent.starts_with(name.text().substr(0, name.text().size() - 3)));
                }
                if (!size)
                    size = name.effectiveFontSize();
                EXPECT_GE(name.effectiveFontSize(), ui::kMinimumReadableFontSize - 0.01);
                EXPECT_DOUBLE_EQ(name.effectiveFontSize(), *size) << "a name shrunk alone";
                const std::vector<std::string> lines = name.drawnLines();
                ASSERT_EQ(lines.size(), 1u);
                if (!name.textFitsBounds()) {
                    EXPECT_DOUBLE_EQ(name.effectiveFontSize(), ui::kMinimumReadableFontSize)
                        << "cut before the least size";
                    EXPECT_TRUE(lines[0].ends_with("…")) << lines[0];
                } else {
                    EXPECT_EQ(lines[0], name.text());
                }
                EXPECT_TRUE(lines[0] == sent || lines[0].ends_with("…")) << lines[0];
            }
        }
    }
}

// A rank's button opens the rank screen for that rank over the settings; the server's
// answers to it go there, and it hands the ranks back.
TEST(FamilySettings, ARankOpensItsScreenWhichGetsItsAnswers)
{
    for (int row : {0, 4}) {
        SCOPED_TRACE(row);
        SettingsScreen g;
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.openRank(row));
        ASSERT_NE(g.screen->infoVC, nullptr);
        EXPECT_EQ(g.screen->infoVC->rank, row + 1);
        EXPECT_EQ(g.screen->infoVC->view().superview(), &g.screen->view());
        EXPECT_FALSE(g.f.h.isVisible(g.screen->collectionRangs.get())) << "the rank screen covers the list";
        EXPECT_TRUE(g.f.h.isVisible(g.screen->infoVC->nameSetLabel.get()));
    }
    SettingsScreen g;
    ASSERT_TRUE(g.openRank(2));
    auto* rankScreen = g.screen->infoVC.get();
    auto* swatch = dynamic_cast<family::InfoFamilyCollectionViewCell*>(rankScreen->collectionRangs->cellForItem({0, 1}));
    ASSERT_NE(swatch, nullptr);
    ASSERT_TRUE(g.f.h.tap(swatch->switchCell.get()));
    EXPECT_EQ(g.f.sent(), Strings{R"({"t":5,"s":2,"id":1,"r":3,"k":1,"n":1})"});
    g.f.reply(R"({"t":5,"id":1,"s":2,"n":1,"r":3,"k":1})");
    EXPECT_EQ(rankScreen->dataAboutCapabilities[1], 3);
    EXPECT_EQ(g.screen->dataAboutCapabilities[1], 3) << "handed back to the settings";
    // The rank screen's close shows the list again.
    ASSERT_TRUE(g.f.h.tap(rankScreen->closeRankIcon.get()));
    g.f.h.advance(0.3);
    EXPECT_TRUE(g.f.h.isVisible(g.screen->collectionRangs.get()));
}

TEST(FamilySettings, MessagesForNoOpenPageAreIgnored)
{
    SettingsScreen g;
    ASSERT_NE(g.screen, nullptr);
    for (const char* m : {R"({"t":5,"id":1,"s":2,"n":1,"r":3,"k":1})", R"({"t":5,"id":1,"s":3,"n":1,"r":4})",
                          R"({"t":5,"id":1,"s":0})", R"({"t":5,"id":1,"s":4})", R"({"t":5,"id":1})",
                          R"({"t":5,"id":1,"s":"2"})"})
        g.f.reply(m);
    EXPECT_EQ(g.screen->infoVC, nullptr);
    EXPECT_EQ(g.screen->colorsVC, nullptr);
    EXPECT_EQ(g.screen->idColor, 2);
    EXPECT_EQ(g.screen->dataAboutCapabilities, (std::vector<int64_t>{1, 4, 3, 5, 2, 5}));
}

// The second entry opens the colours with the family's colour; closing them makes the
// first entry current again; a colour the server confirmed is the one marked next time.
TEST(FamilySettings, TheColoursPageOpensWithTheFamilysColour)
{
    SettingsScreen g;
    ASSERT_NE(g.screen, nullptr);
    ASSERT_TRUE(g.f.tapRow(*g.screen->collectionView, 1));
    g.f.h.advance(0.3);
    auto colours = g.screen->colorsVC;
    ASSERT_NE(colours, nullptr);
    EXPECT_EQ(colours->idColor, 2);
    EXPECT_TRUE(SameColour(g.entryColour(0), kPlainEntry));
    g.f.reply(R"({"t":5,"id":1,"s":3,"n":1,"r":4})");
    EXPECT_EQ(colours->idColor, 4);
    ASSERT_TRUE(g.f.h.tap(colours->closeImage.get()));
    g.f.h.advance(0.3);
    EXPECT_EQ(colours->view().superview(), nullptr);
    EXPECT_TRUE(SameColour(g.entryColour(0), family::kChosen));
    ASSERT_TRUE(g.f.tapRow(*g.screen->collectionView, 1));
    g.f.h.advance(0.3);
    ASSERT_NE(g.screen->colorsVC, colours);
    EXPECT_EQ(g.screen->colorsVC->idColor, 4) << "the confirmed colour, not the opening's";
}

// The rank screen's colours entry opens the colours over everything; the first entry
// stays current.
TEST(FamilySettings, TheRankScreensColoursEntryOpensTheColours)
{
    SettingsScreen g;
    ASSERT_TRUE(g.openRank(0));
    ASSERT_TRUE(g.f.tapRow(*g.screen->infoVC->mainCollectionView, 1));
    g.f.h.advance(0.3);
    ASSERT_NE(g.screen->colorsVC, nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.screen->colorsVC->collectionRangs.get()));
    EXPECT_TRUE(SameColour(g.entryColour(0), family::kChosen));
}

// The header's commands, and the ways out: back and the cross show the menu again.
TEST(FamilySettings, HeaderCommandsAndTheWaysBack)
{
    {
        SettingsScreen g;
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.f.press(g.screen->header.controlButton.get()));
        ASSERT_TRUE(g.f.press(g.screen->header.trophyButton.get()));
        EXPECT_EQ(g.f.sent(), (Strings{R"({"t":5})", R"({"t":7})"}));
    }
    for (bool cross : {false, true}) {
        SCOPED_TRACE(cross);
        SettingsScreen g;
        ASSERT_NE(g.screen, nullptr);
        ASSERT_TRUE(g.f.press(cross ? static_cast<ui::View*>(g.screen->closeImage.get())
                                    : g.screen->header.backButton.get()));
        EXPECT_EQ(g.screen->view().superview(), nullptr);
        if (cross) {
            EXPECT_EQ(g.menu->settingsVC.get(), g.screen) << "the menu keeps it";
            EXPECT_TRUE(g.f.h.isVisible(&g.menu->view())) << "the menu shows again";
        } else {
            EXPECT_EQ(g.f.family()->menuVC, nullptr) << "back to the family main screen";
        }
    }
}

TEST(FamilySettings, LooksRightAt1280x720)
{
    SettingsScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.screen, nullptr);
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_settings_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
