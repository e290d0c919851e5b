/*
 * Drives the player list screen in a test window and checks its rows, counter, search, selection,
 * outgoing JSON and layout. Lists go in through ViewController::onTabEvent, the entry the native
 * side uses, or straight into setPlayers where bounds are tested. Results are read back from the
 * screen registered in GUIManager, from its table cells and from the posted messages. Clock-driven
 * behaviour, such as the 5-second request, is reached by advancing the harness clock. The tests
 * build their own harness as a local, which lets them choose the window size.
 */
#include <gtest/gtest.h>

#include "HudTestSupport.h"
#include "app/screens/hud/TabViewController.h"
#include "app/shell/ViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/LongestServerTexts.h"
#include "tests/support/NickRows.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;
using Ints = std::vector<int64_t>;

namespace {

// The tests use TEST rather than TEST_F, so this struct can share the suite's name and take a
// different window in each loop pass.
struct PlayerList : HudHarness {
    // The default window falls in the smallest layout, size 0 with 30-point rows (see
    // RowsAreTallerOnLargerScreens).
    explicit PlayerList(double w = 844, double hgt = 390) : HudHarness(w, hgt) {}
    explicit PlayerList(uiharness::WindowPixels pixels) : HudHarness(pixels) {}
    // The native game's player-list event, as the bridge hands it to the shell.
    void event(Ints ids, std::string nicks, Ints levels, Ints pings, int64_t code)
    {
        ViewController::onTabEvent(std::move(ids), std::move(nicks), std::move(levels), std::move(pings), code);
        // Settling here lets callers read rows and messages straight after the event.
        h.settle();
    }
    std::shared_ptr<TabViewController> screen()
    {
        // Null when nothing of this type is registered under the dialog's id; the tests read null
        // as "closed".
        return std::dynamic_pointer_cast<TabViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_PLAYER_LIST)]);
    }
    // The rows on screen, each as "id nick level ping".
    Strings rows()
    {
        Strings out;
        auto s = screen();
        // A closed list also gives no rows, so a test expecting an empty list has to check
        // screen() separately.
        if (!s)
            return out;
        auto& table = *s->listPlayerTableView;
        for (int r = 0; r < table.numberOfRows(0); ++r) {
            // The table has cells just for rows in sight, so a row is scrolled in before its cell
            // is asked for. The table is left at its last row afterwards.
            table.scrollToRow({0, r}, ui::ScrollPosition::None, false);
            h.settle();
            auto* row = dynamic_cast<TabPlayerCell*>(table.cellForRow({0, r}));
            // A missing cell ends the reading early, and the shortened result then fails the
            // caller's comparison.
            if (!row)
                return out;
            out.push_back(row->idLabel->text() + " " + row->nickLabel->text() + " " + row->levelLabel->text() + " " +
                          row->pingLabel->text());
        }
        return out;
    }
    // Needs an open list. Text is typed into whatever the field already holds, so a caller
    // changing the search passes "" first.
    void search(const std::string& text)
    {
        auto s = screen();
        // An ASSERT in a helper returns from the helper alone; the calling test is marked failed
        // but carries on.
        ASSERT_TRUE(h.tap(s->searchBar.get()));
        if (text.empty()) {
            // size() counts UTF-8 bytes, not letters: "иван" asks for 8 deletions for 4 letters.
            // The count can exceed the letters but cannot fall short of them.
            h.deleteBackward(static_cast<int>(s->searchBar->text().size()));
        } else {
            h.typeText(text);
        }
        h.settle();
    }
    // The messages add up over the test unless clearPosts() is called, so the expectations below
    // are running totals.
    Strings sent() { return jsons(GUIID::DIALOG_PLAYER_LIST); }
};

}  // namespace

TEST(PlayerList, OpenedByItsMessageItStartsEmptyAndAsksOnlyWhenItsTimerTicks)
{
    PlayerList g;
    g.h.route(GUIID::DIALOG_PLAYER_LIST, R"({"o":1})");
    auto s = g.screen();
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->dismissTouches);
    EXPECT_TRUE(g.rows().empty());
    EXPECT_EQ(s->countLabel->text(), "Онлайн: 0");
    EXPECT_EQ(s->listLabel->text(), "Список игроков");
    // The two advances straddle the first tick: 4.9 s is just before it and 5.1 s just after.
    // Another 5 s reaches 10.1 s, past the second tick at 10 s.
    g.h.advance(4.9);
    EXPECT_TRUE(g.sent().empty()) << "nothing is requested at opening";
    g.h.advance(0.2);
    EXPECT_EQ(g.sent(), Strings{R"({"t":1})"});
    g.h.advance(5);
    EXPECT_EQ(g.sent().size(), 2u) << "every 5 seconds";
    g.h.route(GUIID::DIALOG_PLAYER_LIST, R"({"t":1,"rows":[1,2]})");
    EXPECT_TRUE(g.rows().empty()) << "JSON for the list is ignored";
}

TEST(PlayerList, ANativeListFillsTheRowsInOrderAndIsAnsweredWithARequest)
{
    PlayerList g;
    // Nicks travel as one string split at "|" and are matched to ids, levels and pings by
    // position.
    g.event({5, 12}, "Red_Fox|blue_k", {3, 7}, {40, 120}, 0);
    auto s = g.screen();
    ASSERT_NE(s, nullptr) << "event code 0 opens the list";
    EXPECT_EQ(g.rows(), (Strings{"5 Red_Fox 3 уровень 40 ms", "12 blue_k 7 уровень 120 ms"}));
    EXPECT_EQ(s->countLabel->text(), "Онлайн: 2");
    // Unlike opening by message, a native list is answered without the clock being advanced.
    EXPECT_EQ(g.sent(), Strings{R"({"t":1})"});
    // Code 0 again fills the open list; code 1 refreshes it; other codes are dropped.
    g.event({1, 2, 3}, "Анна|Борис|Вика", {1, 2, 3}, {10, 20, 30}, 0);
    EXPECT_EQ(g.screen(), s) << "no second list opens";
    EXPECT_EQ(g.rows().size(), 3u);
    g.event({9}, "Гость", {1}, {99}, 1);
    EXPECT_EQ(g.rows(), Strings{"9 Гость 1 уровень 99 ms"});
    // Were code 2 applied, this empty list would clear the table; the row from the previous event
    // staying shows it was dropped.
    g.event({}, "", {}, {}, 2);
    EXPECT_EQ(g.rows().size(), 1u);
    g.event({}, "", {}, {}, 1);
    EXPECT_TRUE(g.rows().empty());
    EXPECT_EQ(s->countLabel->text(), "Онлайн: 0");
    // The four are two lists with code 0 and two with code 1, the empty one included; code 2 adds
    // none.
    EXPECT_EQ(g.sent().size(), 4u) << "one request after each list applied";
}

TEST(PlayerList, AListForAClosedScreenIsDropped)
{
    PlayerList g;
    // Code 1 refreshes but does not open, so with no list on screen there is nothing to fill and
    // nothing to answer.
    g.event({1}, "Никто", {1}, {1}, 1);
    EXPECT_EQ(g.screen(), nullptr);
    EXPECT_TRUE(g.h.posts().empty());
}

TEST(PlayerList, UnevenOrHugeListsAreBounded)
{
    PlayerList g;
    g.event({1}, "", {}, {}, 0);
    auto s = g.screen();
    ASSERT_NE(s, nullptr);
    struct Case {
        Ints ids;
        std::string nicks;
        Ints levels, pings;
        Strings rows;
    };
    // "N" is one byte in UTF-8, so cutting by bytes and by characters gives the same expected
    // text.
    const std::string longNick(500, 'N');
    // The ids decide how many rows there are. Missing nicks become empty and missing levels or
    // pings become 0, while surplus ones are ignored. An empty nick leaves two spaces in a row's
    // text, as in "2  0 уровень 0 ms". Negative numbers are shown as they come.
    const std::vector<Case> cases = {
        {{1, 2, 3}, "Один", {5}, {}, {"1 Один 5 уровень 0 ms", "2  0 уровень 0 ms", "3  0 уровень 0 ms"}},
        {{1}, "Раз|Два|Три", {1, 2, 3}, {4, 5, 6}, {"1 Раз 1 уровень 4 ms"}},
        {{-5}, "|", {-1}, {-2}, {"-5  -1 уровень -2 ms"}},
        {{7}, longNick, {1}, {1}, {"7 " + longNick.substr(0, TabViewController::kMaxNickBytes) + " 1 уровень 1 ms"}},
    };
    for (const auto& c : cases) {
        // Calls the screen directly, so these cases test its own bounds and not the event's
        // handling of codes.
        s->setPlayers(c.ids, c.nicks, c.levels, c.pings);
        g.h.settle();
        EXPECT_EQ(g.rows(), c.rows);
    }
    // Ten entries over the limit, all with id 1: reaching exactly kMaxPlayers also shows that
    // repeated ids are not merged.
    Ints many(TabViewController::kMaxPlayers + 10, 1);
    s->setPlayers(many, "", many, many);
    g.h.settle();
    EXPECT_EQ(s->players.size(), TabViewController::kMaxPlayers);
    EXPECT_EQ(s->countLabel->text(), "Онлайн: " + std::to_string(TabViewController::kMaxPlayers));
}

TEST(PlayerList, SearchFiltersByNickWithoutCase)
{
    PlayerList g;
    g.event({5, 12, 20, 31}, "Red_Fox|blue_k|Иван_Петров|Ёжик", {3, 7, 12, 1}, {40, 120, 60, 80}, 0);
    struct Case {
        std::string text;
        Strings ids;
    };
    // "12" is both an id and a level in this list yet finds nothing, since the nick alone is
    // searched. "_" finds the three nicks that contain it and leaves out Ёжик. "ёж" checks a
    // letter that lies outside the main а-я range in Unicode, where simple case folding can miss
    // it.
    for (const Case& c : {Case{"FOX", {"5"}}, Case{"12", {}}, Case{"иван", {"20"}}, Case{"ПЕТР", {"20"}},
                          Case{"_", {"5", "12", "20"}}, Case{"ёж", {"31"}}}) {
        SCOPED_TRACE(c.text);
        // Without this the new text would be added to the previous case's search.
        g.search("");
        g.search(c.text);
        Strings ids;
        for (const auto& row : g.rows())
            ids.push_back(row.substr(0, row.find(' ')));
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(g.screen()->countLabel->text(), "Онлайн: 4") << "the counter counts everyone";
    }
    g.search("");
    EXPECT_EQ(g.rows().size(), 4u) << "an empty search shows the whole list";
    EXPECT_FALSE(g.screen()->searchBar->searchTextField().isFirstResponder()) << "and puts the keyboard away";
}

TEST(PlayerList, AListArrivingDuringASearchKeepsTheFilteredRows)
{
    PlayerList g;
    g.event({5, 12}, "Red_Fox|blue_k", {3, 7}, {40, 120}, 0);
    g.search("fox");
    // fox_two matches the search as well, but the rows stay as they were filtered when the text
    // was typed. The counter does follow the new list, going from 2 to 3.
    g.event({5, 12, 13}, "Red_Fox|blue_k|fox_two", {3, 7, 1}, {40, 120, 10}, 1);
    EXPECT_EQ(g.rows(), Strings{"5 Red_Fox 3 уровень 40 ms"});
    EXPECT_EQ(g.screen()->countLabel->text(), "Онлайн: 3");
}

TEST(PlayerList, TheCloseButtonReportsOnceAndNoRequestFollows)
{
    PlayerList g;
    g.event({1}, "Игрок", {1}, {1}, 0);
    // Drops the request sent when the list was filled, leaving the close message alone to be
    // counted.
    g.h.clearPosts();
    ASSERT_TRUE(g.h.tap(g.h.find("exitButton")));
    EXPECT_EQ(g.sent(), Strings{R"({"t":2})"});
    EXPECT_EQ(g.screen(), nullptr);
    // Long enough for six 5-second ticks, had the timer survived the close.
    g.h.advance(30);
    EXPECT_EQ(g.sent(), Strings{R"({"t":2})"});
}

TEST(PlayerList, ClosingEveryScreenStopsTheRefresh)
{
    PlayerList g;
    // Opening by message sends nothing at once, so a message found later could come just from the
    // timer.
    g.h.route(GUIID::DIALOG_PLAYER_LIST, R"({"o":1})");
    // Held past its close (as a running animation or task may hold it).
    auto held = g.screen();
    std::weak_ptr<TabViewController> weak = held;
    GUIManager::shared().closeAllInterfaces();
    g.h.settle();
    EXPECT_EQ(g.screen(), nullptr);
    // The screen is still alive through held here, so silence shows that closing stops the timer,
    // not the screen's destruction.
    g.h.advance(30);
    EXPECT_TRUE(g.sent().empty()) << "a closed list asks for nothing";
    // Gives up the test's own reference; a timer still owning the screen would keep weak from
    // expiring.
    held.reset();
    EXPECT_TRUE(weak.expired()) << "the timer keeps no closed screen alive";
}

TEST(PlayerList, ATappedRowIsPaintedAndAReloadClearsIt)
{
    PlayerList g;
    g.event({1, 2}, "Анна|Борис", {1, 2}, {10, 20}, 0);
    auto& table = *g.screen()->listPlayerTableView;
    auto* first = dynamic_cast<TabPlayerCell*>(table.cellForRow({0, 0}));
    auto* second = dynamic_cast<TabPlayerCell*>(table.cellForRow({0, 1}));
    ASSERT_TRUE(first && second);
    // The colours of a selected row and of a row at rest, the latter black at a tenth of full
    // opacity.
    const ui::Color accent = ui::Color::rgb(226, 49, 12), rest{0, 0, 0, 0.1};
    ASSERT_TRUE(g.h.tap(first));
    EXPECT_EQ(first->backView->backgroundColor(), accent);
    // Selection is single: choosing the second row must also repaint the first.
    ASSERT_TRUE(g.h.tap(second));
    EXPECT_EQ(first->backView->backgroundColor(), rest);
    EXPECT_EQ(second->backView->backgroundColor(), accent);
    EXPECT_TRUE(g.sent().size() == 1u) << "selecting sends nothing";
    // The same players are sent again, so it is the reload itself, not a change of content, that
    // clears the selection.
    g.event({1, 2}, "Анна|Борис", {1, 2}, {10, 20}, 1);
    EXPECT_FALSE(table.indexPathForSelectedRow().has_value());
    // Goes through the cells now in sight instead of first and second, as a reload may hand rows
    // to other cells.
    for (auto* cell : table.visibleCells())
        EXPECT_EQ(dynamic_cast<TabPlayerCell*>(cell)->backView->backgroundColor(), rest);
}

TEST(PlayerList, RowsAreTallerOnLargerScreens)
{
    struct Case {
        double w, h;
        int size;
        double row;
    };
    for (Case c : {Case{844, 390, 0, 30}, Case{932, 430, 1, 35}, Case{1180, 820, 2, 60}}) {
        PlayerList g(c.w, c.h);
        g.event({1, 2}, "a|b", {1, 1}, {1, 1}, 0);
        auto s = g.screen();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->size, c.size);
        // Measured on the second row, whose height comes from the layout without the row being
        // scrolled to.
        EXPECT_EQ(s->listPlayerTableView->rectForRow({0, 1}).height(), c.row);
    }
}

TEST(PlayerList, SnapshotWithCyrillicNicksReadsWell)
{
    PlayerList g;
    // Mixes ids of one to three digits, Latin and Cyrillic nicks and pings up to 999, so the
    // columns are drawn with both short and long texts.
    g.event({0, 3, 7, 12, 25, 44, 101, 256, 999},
            "Алексей_Смирнов|Red_Fox|Екатерина_Волкова|Дмитрий_Козлов|blue_k|Ольга_Новикова|Сергей_Морозов|"
            "Mike_Brown|Анастасия_Соколова",
            {12, 3, 45, 8, 1, 27, 60, 5, 99}, {34, 40, 87, 120, 56, 48, 210, 65, 999}, 0);
    g.h.settle();
    EXPECT_TRUE(g.h.snapshot("hud_player_list").ok);
}

// The longest nicknames, the highest id and 32-bit levels and pings read whole in every
// window the fit check lays the list out in, but for the nicks no row holds at the least
// size: those are cut at their end on their line (NicksReadAtOneSizeAndAreNeverBroken).
TEST(PlayerList, TheLongestNicksAndCountsFitEveryWindow)
{
    PlayerList g;
    std::string nicks;
    // The separator goes before every nick but the first; a trailing one would add an empty nick.
    for (int i = 0; i < 9; ++i)
        nicks += (i ? "|" : "") + longest::kNick;
    g.event({999, 998, 997, 996, 995, 994, 993, 992, 991}, nicks, Ints(9, longest::kCount), Ints(9, longest::kCount), 0);
    ASSERT_NE(g.screen(), nullptr);
    // Reports about the longest nick being cut at its end are taken out first; whatever remains is
    // a failure.
    EXPECT_EQ(longest::WithoutNickCutAtItsEnd(g.h.fitReport(), longest::kNick), "");
}

// A nickname is never broken inside itself: in every window the rows read their nicks on one
// line at one size, and only a nick no row holds at the least size is cut at its end.
TEST(PlayerList, NicksReadAtOneSizeAndAreNeverBroken)
{
    for (const std::string& nick : {std::string("Aleksandr_Konstantinovic"), longest::kNick}) {
        for (const uiharness::WindowPixels& pixels : uiharness::UiHarness::fitWindows()) {
            SCOPED_TRACE(nick + " " + std::to_string(pixels.width) + "x" + std::to_string(pixels.height));
            PlayerList g(pixels);
            // One long nick among two short ones: for a single size, the short ones must shrink
            // along with it.
            g.event({1, 2, 3}, nick + "|Red_Fox|Anna_Kuznetsova", {12, 3, 45}, {34, 40, 87}, 0);
            auto s = g.screen();
            ASSERT_NE(s, nullptr);
            std::vector<const ui::Label*> nicks;
            for (int r = 0; r < 3; ++r)
                if (auto* row = dynamic_cast<TabPlayerCell*>(s->listPlayerTableView->cellForRow({0, r})))
                    nicks.push_back(row->nickLabel.get());
            // Guards the check below, which would otherwise pass over rows whose cells were not
            // found.
            ASSERT_EQ(nicks.size(), 3u);
            nickrows::ExpectOneSizeUnbroken(nicks);
        }
    }
}

// The rows take the size of the list they show: after a list with a long nick, a list of
// short ones reads at the full size again in the same rows.
TEST(PlayerList, ANewListResizesTheRowsNicks)
{
    PlayerList g(uiharness::WindowPixels{800, 600});
    // Looks the cells up anew at each call, so sizes before and after the second list are read
    // from the cells then in place.
    const auto sizes = [&g] {
        std::vector<double> out;
        for (int r = 0; r < 3; ++r)
            if (auto* row = dynamic_cast<TabPlayerCell*>(g.screen()->listPlayerTableView->cellForRow({0, r})))
                out.push_back(row->nickLabel->effectiveFontSize());
        return out;
    };
    g.event({1, 2, 3}, "Aleksandr_Konstantinovic|Red_Fox|Anna_Kuznetsova", {12, 3, 45}, {34, 40, 87}, 0);
    ASSERT_NE(g.screen(), nullptr);
    const std::vector<double> shrunk = sizes();
    ASSERT_EQ(shrunk.size(), 3u);
    // Row 1 is "Red_Fox", which is short; it reads below 15 because the long nick in row 0 sets
    // the size for the list.
    EXPECT_LT(shrunk[1], 15);
    // Code 1 refills the open screen, so the earlier shrinking has to be undone and not just
    // avoided in a new screen.
    g.event({1, 2, 3}, "Red_Fox|Blue_Owl|Olga", {12, 3, 45}, {34, 40, 87}, 1);
    EXPECT_EQ(sizes(), std::vector<double>(3, 15));
}

// Opened on a 21:9 phone (910 points wide), the list takes the wide phone's rows and fits.
TEST(PlayerList, FitsAWidePhone)
{
    PlayerList g(uiharness::WindowPixels{2520, 1080});
    g.event({0, 3, 7, 12, 25, 44, 101, 256, 999},
            "Алексей_Смирнов|Red_Fox|Екатерина_Волкова|Дмитрий_Козлов|blue_k|Ольга_Новикова|Сергей_Морозов|"
            "Mike_Brown|Анастасия_Соколова",
            {12, 3, 45, 8, 1, 27, 60, 5, 99}, {34, 40, 87, 120, 56, 48, 210, 65, 999}, 0);
    auto s = g.screen();
    ASSERT_NE(s, nullptr);
    // The same layout size as the 932-point window in RowsAreTallerOnLargerScreens.
    EXPECT_EQ(s->size, 1);
    EXPECT_EQ(g.h.fitReport(), "");
}

// The list's scroll indicator shows only while there are more players than rows in sight:
// three players fit, and neither the list's filling nor a drag on it shows the indicator;
// forty do not, and a drag up the list shows it.
TEST(PlayerList, TheScrollIndicatorShowsOnlyWhenThePlayersDoNotFit)
{
    struct Case {
        const char* name;
        int players;
        bool indicator;
    } cases[] = {{"three players, all in sight", 3, false}, {"forty players", 40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerList g;
        Ints ids, levels, pings;
        std::string nicks;
        for (int k = 0; k < c.players; ++k) {
            ids.push_back(k + 1);
            levels.push_back(1);
            pings.push_back(30);
            nicks += (k ? "|" : "") + std::string("Player_") + std::to_string(k + 1);
        }
        g.event(ids, nicks, levels, pings, 0);
        auto s = g.screen();
        ASSERT_NE(s, nullptr);
        ASSERT_NE(s->indicator, nullptr);
        g.h.advance(0.5);
        // Checked for the short list alone; nothing is claimed about the long list's indicator
        // before the drag.
        if (!c.indicator)
            EXPECT_FALSE(g.h.isVisible(s->indicator.get())) << "not on the list's filling";
        // A finger drawn up the list from low on it, and held there.
        const ui::Rect f = g.h.frameInWindow(s->listPlayerTableView.get());
        ui::Window& window = g.h.window();
        // Frames are in points while the window takes touches in pixels, so coordinates are
        // multiplied by the window's scale.
        const double k = window.scale(), x = f.midX() * k;
        window.touchBegan(900, x, (f.maxY() - 10) * k);
        // Ten moves carry the finger from 10 points above the table's bottom to 10 below its top.
        // With a height of 200 it starts 190 down, goes up 18 at a time and ends 10 down, where
        // touchEnded lifts it.
        for (int i = 1; i <= 10; ++i) {
            g.h.advance(0.03);
            window.touchMoved(900, x, (f.maxY() - 10 - (f.height() - 20) * i / 10) * k);
        }
        g.h.settle();
        // Read before touchEnded, while the finger is still down, as the indicator need not stay
        // once the drag is over.
        EXPECT_EQ(g.h.isVisible(s->indicator.get()), c.indicator) << "under the drag";
        window.touchEnded(900, x, (f.minY() + 10) * k);
        g.h.advance(1.0);
    }
}
