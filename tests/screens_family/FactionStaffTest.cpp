// The faction's staff: opened by the server's page 9 type 1 with the staff list the main
// screen kept; its search, filters and order, the details of the chosen member, the
// requests and the server's answers. Checked by its views and what it sent on screen 46.
#include <gtest/gtest.h>

#include <optional>

#include "FamilyTestSupport.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/StaffViewController.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/NickRows.h"

using Strings = std::vector<std::string>;
using GUIID = GUIManager::GUIID;

namespace {

struct StaffScreen {
    explicit StaffScreen(const std::string& list = familyfixture::kStaffList) { open(list); }
    explicit StaffScreen(uiharness::WindowPixels pixels, const std::string& list = familyfixture::kStaffList) : f(pixels)
    {
        open(list);
    }
    void open(const std::string& list)
    {
        s = f.openFaction();
        if (!s)
            return;
        if (!list.empty())
            f.factionReply(list);
        f.factionReply(familyfixture::kStaffPage);
        staff = dynamic_cast<StaffViewController*>(s->controlVC.get());
    }
    Strings sent() const { return f.sent(GUIID::DIALOG_FRACTIONS); }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& m : staff->filteredData)
            out.push_back(m.name);
        return out;
    }
    void reply(const std::string& json) { f.factionReply(json); }

    FamilyScreensHarness f;
    MainScreenViewController* s = nullptr;
    StaffViewController* staff = nullptr;
};

}  // namespace

TEST(FactionStaff, ListsTheMembersAndShowsTheFirstOnesDetails)
{
    StaffScreen g;
    ASSERT_NE(g.staff, nullptr);
    EXPECT_EQ(g.staff->dataOfPlayers.size(), 5u);
    EXPECT_EQ(g.staff->dataOfPlayers[1], (faction::ModelForStuff{"Пётр_Соколов", 502, 10, 0}));
    EXPECT_EQ(g.sent(), Strings{R"({"page":9,"button":15,"account_id":501})"});
    EXPECT_EQ(g.staff->activeCell, 0);
    EXPECT_EQ(g.staff->header.fractionName->text(), "МВД");
    EXPECT_EQ(g.staff->header.moneyLabel->text(), "840");
    g.reply(familyfixture::StaffDetails("Иван_Орлов", 4, 1, "Старшина"));
    ASSERT_TRUE(g.staff->level->attributedText());
    EXPECT_EQ(g.staff->level->attributedText()->string(), "Уровень: 34");
    EXPECT_EQ(g.staff->rankName->attributedText()->string(), "Должность:\nСтаршина");
    EXPECT_EQ(g.staff->rank->attributedText()->string(), "Ранг: 4");
    EXPECT_EQ(g.staff->reprimand->attributedText()->string(), "Выговоров: 1 из 3");
    EXPECT_EQ(g.staff->phone->attributedText()->string(), "Телефон: 555-34-12");
    EXPECT_EQ(g.staff->nickName->text(), "Иван_Орлов");
    EXPECT_EQ(g.staff->rankChange->text(), "4");
    EXPECT_EQ(g.staff->reprimandChange->text(), "1");
    ASSERT_FALSE(GameRender::shared().queue.empty()) << "the portrait is asked for";
    AnswerPreviews();
    EXPECT_TRUE(g.staff->imageOfPers->image()) << "the portrait arrives";
    auto* first = dynamic_cast<faction::CellForStaff*>(g.staff->collectionView->cellForItem({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name->text(), "Иван_Орлов");
}

TEST(FactionStaff, AnEmptyListAsksNothingAndHidesTheDetails)
{
    StaffScreen g("");
    ASSERT_NE(g.staff, nullptr);
    EXPECT_TRUE(g.sent().empty());
    EXPECT_FALSE(g.staff->activeCell);
    for (auto* v : {g.staff->infoBlock.get(), static_cast<ui::View*>(g.staff->imageOfPers.get()),
                    static_cast<ui::View*>(g.staff->nickName.get()), g.staff->scrollView.get()})
        EXPECT_TRUE(v->isHidden());
}

TEST(FactionStaff, SearchFiltersAndOrder)
{
    StaffScreen g;
    ASSERT_NE(g.staff, nullptr);
    using Names = std::vector<std::string>;
    g.staff->choiceFilterTap(0);
    EXPECT_EQ(g.names(), (Names{"Иван_Орлов", "Анна_Смирнова"})) << "online";
    g.staff->choiceFilterTap(1);
    EXPECT_EQ(g.names(), (Names{"Пётр_Соколов", "Мария_Козлова"})) << "offline; status 2 in neither";
    g.staff->choiceFilterTap(2);
    EXPECT_EQ(g.names(), (Names{"Олег_Морозов", "Иван_Орлов", "Анна_Смирнова", "Мария_Козлова", "Пётр_Соколов"}))
        << "by rank, equal ranks in list order";
    g.staff->choiceFilterTap(3);
    EXPECT_EQ(g.names().size(), 5u);
    g.staff->choiceFilterTap(0);
    ASSERT_TRUE(g.f.press(g.staff->searchButton.get()));
    EXPECT_FALSE(g.staff->textFieldForSearching->isHidden());
    EXPECT_TRUE(g.staff->titleLabel->isHidden());
    g.staff->textFieldForSearching->setText("анна");
    g.staff->textFieldDidChanged();
    EXPECT_TRUE(g.names().empty()) << "case-sensitive";
    g.staff->textFieldForSearching->setText("Анна");
    g.staff->textFieldDidChanged();
    EXPECT_EQ(g.names(), Names{"Анна_Смирнова"});
    g.staff->textFieldForSearching->setText("");
    g.staff->textFieldDidChanged();
    EXPECT_EQ(g.names().size(), 5u) << "the whole list, the filter dropped";
    ASSERT_TRUE(g.f.press(g.staff->searchButton.get()));
    EXPECT_TRUE(g.staff->textFieldForSearching->isHidden());
    EXPECT_FALSE(g.staff->titleLabel->isHidden());
    // The filter menu opens and closes with its plate.
    ASSERT_TRUE(g.f.press(g.staff->filterButton.get()));
    EXPECT_FALSE(g.staff->filterMenu->isHidden());
    ASSERT_TRUE(g.f.press(g.staff->filterButton.get()));
    EXPECT_TRUE(g.staff->filterMenu->isHidden());
}

TEST(FactionStaff, OnlyTheServersAnswersChangeMembers)
{
    StaffScreen g;
    ASSERT_NE(g.staff, nullptr);
    g.staff->textFieldForSearching->setText("Анна");
    g.staff->textFieldDidChanged();
    g.f.h.clearPosts();
    ASSERT_TRUE(g.f.tapRow(*g.staff->collectionView, 0));
    EXPECT_EQ(g.sent(), Strings{R"({"page":9,"button":15,"account_id":503})"});
    g.reply(familyfixture::StaffDetails("Анна_Смирнова", 4, 0, "Старшина"));
    ASSERT_FALSE(g.staff->increaseButtons.empty());
    g.f.h.clearPosts();
    ASSERT_TRUE(g.f.press(g.staff->increaseButtons[0].get()));
    ASSERT_TRUE(g.f.press(g.staff->increaseButtons[0].get()));
    EXPECT_EQ(g.sent(), Strings{R"({"page":9,"button":16,"change":1})"}) << "once until the server answers";
    EXPECT_EQ(g.staff->filteredData[0].rank, 4) << "not raised before the answer";
    g.reply(R"({"page":9,"type":3,"new_rank":5,"new_rank_name":"Прапорщик","new_reprimand":2})");
    EXPECT_EQ(g.staff->filteredData[0].rank, 5);
    EXPECT_EQ(g.staff->dataOfPlayers[2].rank, 5);
    EXPECT_EQ(g.staff->dataOfPlayers[0].rank, 4);
    EXPECT_EQ(g.staff->rank->text(), "Ранг: 5");
    ASSERT_TRUE(g.staff->rankName->attributedText());
    EXPECT_EQ(g.staff->rankName->attributedText()->string(), "Должность:\nПрапорщик") << "the post keeps its heading";
    EXPECT_EQ(g.staff->reprimandChange->text(), "0") << "only the rank applies";
    g.reply(R"({"page":9,"type":3,"new_rank":6})");
    EXPECT_EQ(g.staff->filteredData[0].rank, 5) << "a rank without its name changes nothing";
    g.reply(R"({"page":9,"type":4,"new_reprimand":2})");
    EXPECT_EQ(g.staff->reprimand->text(), "Выговоров: 2 из 3");
    EXPECT_EQ(g.staff->reprimandChange->text(), "2");
    g.reply(R"({"page":9,"type":5,"dismissed_account_id":999})");
    EXPECT_EQ(g.staff->dataOfPlayers.size(), 5u);
    g.reply(R"({"page":9,"type":5,"dismissed_account_id":503})");
    EXPECT_EQ(g.staff->dataOfPlayers.size(), 4u);
    EXPECT_TRUE(g.staff->filteredData.empty());
    EXPECT_EQ(g.staff->collectionView->numberOfItems(0), 0);
    // A rank change for a row the list no longer has changes no member.
    g.reply(R"({"page":9,"type":3,"new_rank":9,"new_rank_name":"Полковник"})");
    for (const auto& m : g.staff->dataOfPlayers)
        EXPECT_NE(m.rank, 9);
    for (const char* odd : {R"({"page":9,"type":0})", R"({"page":9,"type":6})", R"({"page":9,"type":"3"})"}) {
        g.reply(odd);
        EXPECT_EQ(g.staff->dataOfPlayers.size(), 4u);
    }
}

TEST(FactionStaff, ButtonsAndBack)
{
    StaffScreen g;
    ASSERT_NE(g.staff, nullptr);
    g.reply(familyfixture::StaffDetails("Иван_Орлов", 4, 1, "Старшина"));
    g.f.h.clearPosts();
    for (auto* b : {g.staff->header.exitButton.get(), g.staff->header.addMoneyButton.get(),
                    g.staff->header.exchangeButton.get(), g.staff->header.controlButton.get(),
                    g.staff->header.documentButton.get()})
        ASSERT_TRUE(g.f.press(b));
    ASSERT_TRUE(g.f.press(g.staff->fireView.get()));
    ASSERT_FALSE(g.staff->reduceButtons.empty());
    ASSERT_TRUE(g.f.press(g.staff->reduceButtons.back().get()));
    EXPECT_EQ(g.sent(), (Strings{R"({"page":9,"button":1})", R"({"page":9,"button":2})", R"({"page":9,"button":3})",
                                 R"({"page":9,"button":5})", R"({"page":9,"button":18})",
                                 R"({"page":9,"button":17,"change":0})"}))
        << "the control button does nothing here";
    EXPECT_NE(g.staff->view().superview(), nullptr);
    ASSERT_TRUE(g.f.press(g.staff->header.backButton.get()));
    EXPECT_EQ(g.sent().back(), R"({"page":9,"button":11})");
    EXPECT_EQ(g.staff->view().superview(), nullptr);
}

TEST(FactionStaff, SnapshotAt1280x720)
{
    StaffScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.staff, nullptr);
    g.reply(familyfixture::StaffDetails("Иван_Орлов", 4, 1, "Старшина"));
    AnswerPreviews();
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("faction_staff_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}

// The header band is as wide as the list; its filter button sits 6 points inside its end,
// the search button 6 points before the filter button.
TEST(FactionStaff, TheHeaderButtonsSitInsideTheBand)
{
    for (auto pixels : {uiharness::WindowPixels{1280, 720}, uiharness::WindowPixels{800, 600}}) {
        SCOPED_TRACE(std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
        StaffScreen g(pixels);
        ASSERT_NE(g.staff, nullptr);
        g.f.h.advance(0.5);
        std::optional<ui::Rect> band;
        for (const auto& l : g.staff->mainView->layer().sublayers())
            if (l->name() == "staffBand")
                band = l->frame();
        ASSERT_TRUE(band.has_value());
        auto* main = g.staff->mainView.get();
        const ui::Rect filter = g.staff->filterButton->convertRectTo(g.staff->filterButton->bounds(), main);
        const ui::Rect search = g.staff->searchButton->convertRectTo(g.staff->searchButton->bounds(), main);
        EXPECT_NEAR(band->maxX() - filter.maxX(), 6, 0.01);
        EXPECT_NEAR(filter.x() - search.maxX(), 6, 0.01);
        EXPECT_GE(filter.y(), band->y());
        EXPECT_LE(filter.maxY(), band->maxY());
    }
}

// The header band lines up with the rows below it in every window, opened there or laid out
// again there after opening at 1280x720: the band's ends are the rows' ends, it reaches down
// to the list, and the title, the search field and the buttons stand inside it.
TEST(FactionStaff, TheHeaderBandLinesUpWithTheRows)
{
    for (const bool resized : {false, true})
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) + (resized ? " laid out again" : ""));
            StaffScreen g(resized ? uiharness::WindowPixels{1280, 720} : px);
            ASSERT_NE(g.staff, nullptr);
            g.f.h.advance(0.5);
            if (resized) {
                g.f.h.resizeWindow(px);
                g.f.h.advance(0.5);
            }
            auto* main = g.staff->mainView.get();
            std::optional<ui::Rect> band;
            for (const auto& l : main->layer().sublayers())
                if (l->name() == "staffBand")
                    band = l->frame();
            ASSERT_TRUE(band.has_value());
            auto inMain = [main](const ui::View& v) { return v.convertRectTo(v.bounds(), main); };
            const ui::Rect list = inMain(*g.staff->collectionView);
            for (int row = 0; row < 5; ++row) {
                auto* cell = g.staff->collectionView->cellForItem({0, row});
                ASSERT_NE(cell, nullptr);
                const ui::Rect r = inMain(*cell);
                EXPECT_NEAR(r.minX(), band->minX(), 0.01) << "row " << row;
                EXPECT_NEAR(r.maxX(), band->maxX(), 0.01) << "row " << row;
            }
            EXPECT_NEAR(band->maxY(), list.minY(), 0.01);
            for (const ui::View* v : {static_cast<const ui::View*>(g.staff->titleLabel.get()),
                                      static_cast<const ui::View*>(g.staff->textFieldForSearching.get()),
                                      static_cast<const ui::View*>(g.staff->searchButton.get()),
                                      static_cast<const ui::View*>(g.staff->filterButton.get())}) {
                const ui::Rect f = inMain(*v);
                EXPECT_GE(f.minX(), band->minX() + 6 - 0.01) << v->name();
                EXPECT_LE(f.maxX(), band->maxX() - 6 + 0.01) << v->name();
            }
        }
}

// The title keeps clear of the search button in every window: the text drawn whole, no
// smaller than the least readable size, and ending before the button's plate by at least
// the room the search button keeps from the filter button.
TEST(FactionStaff, TheTitleKeepsClearOfTheSearchButton)
{
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        StaffScreen g(px);
        ASSERT_NE(g.staff, nullptr);
        g.f.h.advance(0.5);
        const ui::Label& title = *g.staff->titleLabel;
        ASSERT_TRUE(g.f.h.isVisible(&title));
        EXPECT_TRUE(title.textFitsBounds());
        EXPECT_EQ(title.drawnLines(), Strings{"СОСТАВ ОРГАНИЗАЦИИ"});
        EXPECT_GE(title.effectiveFontSize(), ui::LeastReadableFontSize(title) - 0.01);
        auto* main = g.staff->mainView.get();
        auto inMain = [main](const ui::View& v) { return v.convertRectTo(v.bounds(), main); };
        const double gap = inMain(*g.staff->filterButton).x() - inMain(*g.staff->searchButton).maxX();
        const ui::Rect text = title.convertRectTo(title.drawnTextRect(), main);
        for (const ui::View* plate : {static_cast<const ui::View*>(g.staff->searchButton.get()),
                                      static_cast<const ui::View*>(g.staff->bgForSearchButton.get())})
            EXPECT_GE(inMain(*plate).x() - text.maxX(), gap) << "the title runs into " << plate->name();
    }
}

// The light line over the panel and the portrait's glow follow the window: opened at
// 1280x720 and laid out again at 800x600, then at 640x360, they lie where an opening at
// that size puts them.
TEST(FactionStaff, TheLineAndTheGlowFollowTheWindow)
{
    struct Frames {
        std::optional<ui::Rect> line, glow;
    };
    const auto frames = [](const StaffScreen& g) {
        Frames f;
        for (const auto& l : g.staff->mainView->layer().sublayers())
            if (l->name() == "topLine")
                f.line = l->frame();
        for (const auto& l : g.staff->viewForSkin->layer().sublayers())
            if (l->name() == "skinGlow")
                f.glow = l->frame();
        return f;
    };
    const auto opened = [&frames](uiharness::WindowPixels px) {
        StaffScreen g(px);
        if (!g.staff)
            return Frames{};
        g.f.h.advance(0.5);
        return frames(g);
    };
    const std::vector<uiharness::WindowPixels> sizes = {{800, 600}, {640, 360}};
    // One harness at a time: a new one takes over the app's shared screens.
    const Frames first = opened({1280, 720});
    std::vector<Frames> wanted;
    for (const uiharness::WindowPixels px : sizes)
        wanted.push_back(opened(px));
    StaffScreen resized(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(resized.staff, nullptr);
    resized.f.h.advance(0.5);
    ASSERT_TRUE(first.line && first.glow);
    for (size_t k = 0; k < sizes.size(); ++k) {
        const uiharness::WindowPixels px = sizes[k];
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        resized.f.h.resizeWindow(px);
        resized.f.h.advance(0.5);
        const Frames now = frames(resized), want = wanted[k];
        ASSERT_TRUE(now.line && now.glow && want.line && want.glow);
        const Frames& before = k == 0 ? first : wanted[k - 1];
        EXPECT_FALSE(*want.line == *before.line) << "the line's size changes with this resize";
        EXPECT_FALSE(*want.glow == *before.glow) << "the glow's size changes with this resize";
        const auto text = [](const ui::Rect& r) {
            return std::to_string(r.x()) + ", " + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
                   std::to_string(r.height());
        };
        EXPECT_EQ(text(*now.line), text(*want.line));
        EXPECT_EQ(text(*now.glow), text(*want.glow));
    }
}

TEST(FactionStaff, TheRowsKeepTheirRankWholeOnANarrowScreen)
{
    // A long name shrinks its text; the rank's caption and number beside the ring keep
    // the width of their text, in a window made narrow after the rows were laid out too.
    StaffScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.staff, nullptr);
    g.f.h.advance(0.5);
    g.f.h.resizeWindow(uiharness::WindowPixels{800, 600});
    const auto rows = g.f.h.findAll<faction::CellForStaff>();
    ASSERT_EQ(rows.size(), 5u);
    for (auto* row : rows) {
        SCOPED_TRACE(row->name->text());
        std::vector<ui::Label*> labels;
        std::function<void(ui::View&)> collect = [&](ui::View& v) {
            if (auto* l = dynamic_cast<ui::Label*>(&v); l && (l->name() == "rank" || l->name() == "rankCaption"))
                labels.push_back(l);
            for (const auto& s : v.subviews())
                collect(*s);
        };
        collect(*row);
        ASSERT_EQ(labels.size(), 2u);
        for (ui::Label* l : labels)
            EXPECT_GE(l->bounds().width() + 0.5, l->intrinsicContentSize().width) << l->name() << " \"" << l->text() << "\"";
    }
}

// The longest nicknames in the list and in a member's details read whole in every window,
// but for the list's rows, which no row holds at the least size: those are cut at their end
// on their line (NicksReadAtOneSizeAndAreNeverBroken).
TEST(FactionStaff, TheLongestNicksFitEveryWindow)
{
    const std::string nick = "\"" + longest::kNick + "\"";
    StaffScreen g(R"({"page":9,"type":0,"np":[)" + nick + "," + nick + "," + nick + "," + nick + "," + nick +
                  R"(],"rs":[501,4,1,502,10,0,503,4,1,504,1,2,505,7,0]})");
    ASSERT_NE(g.staff, nullptr);
    EXPECT_EQ(g.names(), std::vector<std::string>(5, longest::kNick));
    g.reply(familyfixture::StaffDetails(longest::kNick.c_str(), 4, 1, "Старшина"));
    AnswerPreviews();
    g.f.h.advance(0.5);
    EXPECT_EQ(longest::WithoutNickCutAtItsEnd(g.f.h.fitReport("faction_staff_longest_nicks"), longest::kNick), "");
}

// A nickname is never broken inside itself: in every window the rows read their nicks on one
// line at one size, whatever rank stands beside each, and only a nick no row holds at the
// least size is cut at its end; the chosen member's details read the nick so too.
TEST(FactionStaff, NicksReadAtOneSizeAndAreNeverBroken)
{
    for (const std::string& nick : {std::string("Aleksandr_Konstantinovic"), longest::kNick}) {
        for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(nick + " " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
            StaffScreen g(pixels, R"({"page":9,"type":0,"np":["Red_Fox",")" + nick +
                                      R"(","Anna_Kuznetsova"],"rs":[501,1,1,502,10,0,503,4,1]})");
            ASSERT_NE(g.staff, nullptr);
            g.f.h.advance(0.5);
            std::vector<const ui::Label*> nicks;
            for (int r = 0; r < 3; ++r)
                if (auto* row = dynamic_cast<faction::CellForStaff*>(g.staff->collectionView->cellForItem({0, r})))
                    nicks.push_back(row->name.get());
            ASSERT_EQ(nicks.size(), 3u);
            nickrows::ExpectOneSizeUnbroken(nicks);
            g.reply(familyfixture::StaffDetails(nick.c_str(), 10, 0, "Старшина"));
            g.f.h.advance(0.5);
            ASSERT_EQ(g.staff->nickName->text(), nick);
            nickrows::ExpectOneSizeUnbroken({g.staff->nickName.get()});
        }
    }
}

// The portrait stands on its glow in every window, opened there or laid out again there
// after opening at 1280x720: the picture's foot lies on the glow's lower half, between its
// centre and its bottom, as it does at 1280x720.
TEST(FactionStaff, ThePortraitStandsOnItsGlow)
{
    for (const bool resized : {false, true})
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) + (resized ? " laid out again" : ""));
            StaffScreen g(resized ? uiharness::WindowPixels{1280, 720} : px);
            ASSERT_NE(g.staff, nullptr);
            g.reply(familyfixture::StaffDetails("Иван_Орлов", 4, 1, "Старшина"));
            AnswerPreviews();
            g.f.h.advance(0.5);
            if (resized) {
                g.f.h.resizeWindow(px);
                g.f.h.advance(0.5);
            }
            const ui::ImageView& portrait = *g.staff->imageOfPers;
            ASSERT_TRUE(portrait.image());
            ui::View* box = g.staff->viewForSkin.get();
            std::optional<ui::Rect> glow;
            for (const auto& l : box->layer().sublayers())
                if (l->name() == "skinGlow")
                    glow = l->frame();
            ASSERT_TRUE(glow.has_value());
            const ui::Rect drawn = portrait.convertRectTo(portrait.imageRect(portrait.image()->size()), box);
            const double foot = (drawn.maxY() - glow->minY()) / glow->height();
            EXPECT_GE(foot, 0.5) << "the foot " << glow->maxY() - drawn.maxY() << " points above the glow's bottom";
            EXPECT_LE(foot, 1.0 + 1e-9);
            EXPECT_GE(drawn.minY(), -1e-9) << "the portrait stands whole in its box";
            EXPECT_NEAR(drawn.midX(), glow->midX(), 0.01);
        }
}

// The details' lines read at one size in every window, no smaller than the least readable
// size, each whole: as the server sends them and after it changes the member's rank.
TEST(FactionStaff, TheDetailsLinesReadAtOneSize)
{
    const std::vector<std::string> changes = {
        "", R"({"page":9,"type":3,"new_rank":5,"new_rank_name":"Старший прапорщик"})"};
    for (const std::string& change : changes)
        for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height) + " " + change);
            StaffScreen g(px);
            ASSERT_NE(g.staff, nullptr);
            g.reply(familyfixture::StaffDetails("Иван_Орлов", 4, 1, "Старшина"));
            if (!change.empty())
                g.reply(change);
            g.f.h.advance(0.5);
            std::optional<double> size;
            for (const ui::Label* line : {g.staff->level.get(), g.staff->rankName.get(), g.staff->rank.get(),
                                          g.staff->reprimand.get(), g.staff->phone.get()}) {
                SCOPED_TRACE(line->name());
                ASSERT_TRUE(g.f.h.isVisible(line));
                EXPECT_TRUE(line->textFitsBounds());
                const double drawn = line->effectiveFontSize();
                EXPECT_GE(drawn, ui::LeastReadableFontSize(*line) - 0.01);
                if (!size)
                    size = drawn;
                EXPECT_NEAR(drawn, *size, 0.01);
                // Each run is drawn as its label shrinks it.
                if (line->attributedText())
                    for (const auto& run : line->attributedText()->runs())
                        if (run.attributes.font)
                            EXPECT_NEAR(run.attributes.font->size * drawn / line->font().size, *size, 0.01);
            }
        }
}
// A post of 56 letters and a ten-digit reprimand count read whole in every window: the post
// wraps between words on the lines under its heading, above the rank's line and never over
// it; the reprimand stepper shows every digit between its buttons.
TEST(FactionStaff, ALongPostAndATenDigitCountReadWholeInEveryWindow)
{
    const std::string post = "Заместитель начальника отдела по борьбе с организованной";
    for (const uiharness::WindowPixels px : uiharness::UiHarness::fitWindows()) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        StaffScreen g(px);
        ASSERT_NE(g.staff, nullptr);
        g.reply(familyfixture::StaffDetails("Иван_Орлов", 10, longest::kCount, post.c_str()));
        AnswerPreviews();
        g.f.h.advance(0.5);
        const ui::Label& name = *g.staff->rankName;
        std::string read;
        for (const std::string& line : name.drawnLines())
            read += line;
        EXPECT_EQ(read, "Должность:" + post) << "whole, on its lines";
        EXPECT_FALSE(ui::BreaksInsideAWord(*name.attributedText(), name.font(), name.bounds().width()));
        const ui::Rect nameInk = name.convertRectTo(name.drawnTextRect(), nullptr);
        const ui::Rect rankInk = g.staff->rank->convertRectTo(g.staff->rank->drawnTextRect(), nullptr);
        EXPECT_LT(nameInk.maxY(), rankInk.minY()) << "the post stands above the rank's line";
        EXPECT_LE(nameInk.maxY(), g.f.h.frameInWindow(&name).maxY() + 0.5) << "inside its label";
        for (const ui::Label* count : {g.staff->reprimandChange.get(), g.staff->reprimand.get()}) {
            SCOPED_TRACE(count->name());
            EXPECT_TRUE(count->textFitsBounds());
            EXPECT_GE(count->effectiveFontSize(), ui::LeastReadableFontSize(*count) - 0.01);
        }
        EXPECT_EQ(g.staff->reprimandChange->drawnLines(), std::vector<std::string>{longest::kCountText});
        EXPECT_EQ(g.f.h.fitReport("faction_staff_long_post"), "");
    }
}
