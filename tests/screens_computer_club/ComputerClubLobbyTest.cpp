// The club's lobby opened by the router: the six cards, the server's counts and joins, the
// player's join, leave and exit, the help pop-up, and what reaches the server.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ClubTestSupport.h"
#include "platform/ui/VisualEffectView.h"

using computerclub::Game;

// Each count, name and card text is matched by position: entry i of the opening's "ps" belongs to
// the game with id i, so the sixth entry, 27, must show as "27/100" on the card of "Гонки".
TEST(ComputerClubLobby, OpensWithTheSixGamesAndTheOpeningsCounts)
{
    ClubHarness f;
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->dismissTouches);
    EXPECT_EQ(c->currentNickPlayer, "Ivan_Petrov");
    EXPECT_EQ(c->countPlayesInGames, (std::vector<int64_t>{12, 4, 0, 8, 3, 27}));
    EXPECT_EQ(c->titleLabel->text(), "КОМПЬЮТЕРНЫЙ КЛУБ");
    ASSERT_EQ(c->gamesCollectionView->numberOfItems(0), 6);
    const char* names[] = {"Командное сражение", "Рубилово", "Дерби", "Танковые баталии", "Битва вооружений", "Гонки"};
    const char* counts[] = {"12/100", "4/100", "0/100", "8/100", "3/100", "27/100"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(c->games[i].id, i);
        // Scrolling to the item and settling come before the lookup, so that its card is on screen
        // when f.card is asked for it; the lower cards may not be there without this.
        c->gamesCollectionView->scrollToItem({0, i}, ui::ScrollPosition::Top, false);
        f.h.settle();
        auto* card = f.card(i);
        ASSERT_NE(card, nullptr) << i;
        EXPECT_EQ(card->gameNameLabel->text(), names[i]);
        EXPECT_EQ(card->countPlayerLabel->text(), counts[i]) << "the opening's \"ps\", before any \"pa\"";
        EXPECT_FALSE(card->countPlayerLabel->isHidden());
        // A label can be unhidden and hold the right text yet have no room to draw it, so its
        // width and its fit are checked as well.
        EXPECT_GT(card->countPlayerLabel->bounds().width(), 0);
        EXPECT_TRUE(card->countPlayerLabel->textFitsBounds()) << counts[i];
        EXPECT_EQ(card->jounLeaveButton->currentTitle(), "УЧАСТВОВАТЬ");
        EXPECT_TRUE(card->jounLeaveButton->isEnabled());
    }
    // The info button is attached only once a game is selected or joined, and an opening by itself
    // does neither.
    EXPECT_EQ(c->infoButton->superview(), nullptr);
    EXPECT_TRUE(f.sent().empty());
}

// The opening's counts go no further than the six games; one that does not read, or
// carries fewer, leaves the rest without a count until the first "pa".
TEST(ComputerClubLobby, TheOpeningsCountsSeedOnlyTheGamesTheyName)
{
    // The expected list holds one entry per game, six in every case, because the loop below reads
    // k.counts[0] to k.counts[5] whatever the length of "ps".
    struct Case {
        const char* opening;
        std::vector<std::optional<int64_t>> counts;
    };
    const std::optional<int64_t> none;
    // With [5,6], games 0 and 1 get 5 and 6 and the other four stay empty. With eight entries the
    // 7 and 8 are dropped. The last case has a good "ps" but no "yn", so the whole opening fails
    // to decode and even its 5 and 6 are not used.
    for (const Case& k : {Case{R"({"o":1,"ps":[5,6],"yn":"A"})", {5, 6, none, none, none, none}},
                          Case{R"({"o":1,"ps":[1,2,3,4,5,6,7,8],"yn":"A"})", {1, 2, 3, 4, 5, 6}},
                          Case{R"({"o":1,"ps":[],"yn":"A"})", {none, none, none, none, none, none}},
                          Case{R"({"o":1,"ps":[5,6]})", {none, none, none, none, none, none}}}) {
        SCOPED_TRACE(k.opening);
        ClubHarness f;
        auto* c = f.open(k.opening);
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->games.size(), 6u);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(c->games[i].currentPlayersInGame, k.counts[i]) << i;
        ASSERT_NE(f.card(0), nullptr);
        // A missing count shows as empty text, not as "0/100", so a count that is not known yet
        // can be told from a game with no players.
        EXPECT_EQ(f.card(0)->countPlayerLabel->text(), k.counts[0] ? std::to_string(*k.counts[0]) + "/100" : "");
    }
}

TEST(ComputerClubLobby, AnOpeningThatDoesNotReadStillOpensTheLobby)
{
    // In turn: both keys missing, "ps" of the wrong kind, and "yn" of the wrong kind beside a good
    // "ps". In all three the decoded data is empty, since the opening is taken whole or not at
    // all.
    for (const char* opening : {R"({"o":1})", R"({"o":1,"ps":"x","yn":"A"})", R"({"o":1,"ps":[1],"yn":5})"}) {
        SCOPED_TRACE(opening);
        ClubHarness f;
        auto* c = f.open(opening);
        ASSERT_NE(c, nullptr);
        EXPECT_FALSE(c->data);
        EXPECT_EQ(c->currentNickPlayer, "");
        // The six cards do not depend on the message, so a failed opening costs the counts and the
        // nickname but not the list of games.
        EXPECT_EQ(c->gamesCollectionView->numberOfItems(0), 6);
    }
}

TEST(ComputerClubLobby, CountsApplyPerGameAndNeverPastTheSix)
{
    ClubHarness f;
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    // A short "pa" replaces only the games it reaches: 12, 4, 0, 8, 3, 27 becomes 5, 6, 7, 8, 3,
    // 27.
    f.reply(R"({"pa":[5,6,7]})");
    EXPECT_EQ(c->games[2].currentPlayersInGame, 7);
    EXPECT_EQ(c->games[3].currentPlayersInGame, 8) << "as the opening gave it";
    // Entries seven and eight have no game and must not add one. This message also sets game 0 to
    // 1, the value the loop below expects to find unchanged.
    f.reply(R"({"pa":[1,2,3,4,5,6,7,8]})");
    EXPECT_EQ(c->games[5].currentPlayersInGame, 6);
    EXPECT_EQ(c->games.size(), 6u);
    ASSERT_NE(f.card(0), nullptr);
    EXPECT_EQ(f.card(0)->countPlayerLabel->text(), "1/100");
    // Wrong kinds and shapes change nothing.
    for (const char* bad : {R"({"pa":"1"})", R"({"pa":[1.5,2]})", R"([1,2])", "not json", R"({"t":"1","g":2})",
                            R"({"t":1})", R"({"t":1,"g":6})", R"({"t":1,"g":-1})", R"({"t":7})"}) {
        SCOPED_TRACE(bad);
        // All the bad messages go to the same open lobby, so a change made by one of them would
        // still show in the later rounds. The games 6 and -1 lie just outside the valid ids 0 to
        // 5.
        f.reply(bad);
        EXPECT_EQ(c->games[0].currentPlayersInGame, 1);
        // The three marks are added up so that one comparison covers them: a zero sum means the
        // game is neither joined, blocked nor selected.
        for (const Game& g : c->games)
            EXPECT_EQ(g.isJoined + g.isBlocked + g.isSelected, 0);
    }
    // An unknown "t" such as 7 must not close the lobby, as 3 does.
    EXPECT_NE(f.club(), nullptr);
    EXPECT_TRUE(f.sent().empty());
}

TEST(ComputerClubLobby, TheServersJoinMarksOneGameAndBlocksTheOthers)
{
    ClubHarness f;
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    // Counts first, then the join, in one message.
    f.reply(R"({"pa":[12,4,0,8,3,27],"t":1,"g":4})");
    // For "g":4, game 4 becomes joined and selected and stays unblocked, while the other five are
    // blocked and not selected.
    for (const Game& g : c->games) {
        SCOPED_TRACE(g.id);
        EXPECT_EQ(g.isJoined, g.id == 4 ? 1 : 0);
        EXPECT_EQ(g.isSelected, g.id == 4 ? 1 : 0);
        EXPECT_EQ(g.isBlocked, g.id == 4 ? 0 : 1);
    }
    c->gamesCollectionView->scrollToItem({0, 4}, ui::ScrollPosition::Top, false);
    f.h.settle();
    auto* joined = f.card(4);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(joined->jounLeaveButton->currentTitle(), "ПОКИНУТЬ");
    EXPECT_TRUE(joined->jounLeaveButton->isEnabled());
    EXPECT_EQ(joined->countPlayerLabel->text(), "3/100");
    ASSERT_NE(f.card(3), nullptr);
    // The block reaches the card as a disabled button, so no second game can be joined from there
    // while game 4 is joined.
    EXPECT_FALSE(f.card(3)->jounLeaveButton->isEnabled());
    // A join from the server also selects the game, so the info button appears and the help is
    // filled with that game's name without any tap on the card.
    EXPECT_EQ(c->infoButton->superview(), &c->view());
    EXPECT_EQ(c->informationView->helpLabel->text(), "Битва вооружений");
}

TEST(ComputerClubLobby, JoinAndLeaveAskTheServerOnceAndWaitForItsWord)
{
    ClubHarness f;
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    f.reply(clubfixture::kCounts);
    ASSERT_TRUE(f.tapJoinLeave(1));
    ASSERT_TRUE(f.tapJoinLeave(1));  // still waiting: not sent again
    // The whole list is compared, so a second request from the repeated tap would fail here. Both
    // taps return true: the touch lands, but the lobby holds back the message.
    EXPECT_EQ(f.sent(), (Strings{R"({"t":1,"g":1})"}));
    for (const Game& g : c->games)
        EXPECT_EQ(g.isJoined, 0) << "the joined mark is the server's";

    // The server's confirmation has the same text as the request, and it is this message, not the
    // tap, that sets the joined mark and turns the button to leaving.
    f.reply(R"({"t":1,"g":1})");
    ASSERT_NE(f.card(1), nullptr);
    EXPECT_EQ(f.card(1)->jounLeaveButton->currentTitle(), "ПОКИНУТЬ");
    // The join request is cleared away so that the next comparison sees only what the leave tap
    // sends.
    f.h.clearPosts();
    ASSERT_TRUE(f.tapJoinLeave(1));
    // Leaving names no game.
    EXPECT_EQ(f.sent(), (Strings{R"({"t":2})"}));
    EXPECT_EQ(c->games[1].isJoined, 1) << "still joined until the server says otherwise";
    // The other games are unblocked as soon as leave is tapped, before the server answers, while
    // game 1 keeps its joined mark. The two marks therefore change at different times.
    for (const Game& g : c->games)
        EXPECT_EQ(g.isBlocked, 0);
    ASSERT_NE(f.card(0), nullptr);
    EXPECT_TRUE(f.card(0)->jounLeaveButton->isEnabled());
}

TEST(ComputerClubLobby, ExitSendsAndClosesTheServersCloseSendsNothing)
{
    {
        // The inner scope ends this harness before the second one is built, as only one may hold
        // the app's shared screens.
        ClubHarness f;
        auto* c = f.open();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(f.tap(c->exitButton.get()));
        // The lobby closes on the tap without waiting for an answer, so c is not used from here on
        // and everything is asked of the harness.
        EXPECT_EQ(f.club(), nullptr);
        EXPECT_EQ(f.sent(), (Strings{R"({"t":3})"}));
        f.reply(R"({"t":3})");  // nothing left to close
        EXPECT_EQ(f.sent().size(), 1u);
    }
    ClubHarness f;
    ASSERT_NE(f.open(), nullptr);
    // A close that comes from the server is not echoed back; only the player's own exit sends
    // "t":3.
    f.reply(R"({"t":3})");
    EXPECT_EQ(f.club(), nullptr);
    EXPECT_TRUE(f.sent().empty());
}

TEST(ComputerClubLobby, ASelectedCardOffersItsHelp)
{
    ClubHarness f;
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    f.reply(clubfixture::kCounts);
    ASSERT_NE(f.card(2), nullptr);
    // The tap goes to the card itself, not to its join button, so it selects the game locally and
    // asks the server for nothing.
    ASSERT_TRUE(f.tap(f.card(2)));
    EXPECT_EQ(c->games[2].isSelected, 1);
    // This is an ASSERT because the tap below needs the button to be in the view.
    ASSERT_EQ(c->infoButton->superview(), &c->view());
    EXPECT_EQ(f.h.frameInWindow(c->infoButton.get()).origin, (ui::Point{0, 0}));
    ASSERT_TRUE(f.tap(c->infoButton.get()));
    EXPECT_EQ(c->informationView->superview(), &c->view());
    EXPECT_EQ(c->informationView->helpLabel->text(), "Дерби");
    EXPECT_EQ(c->informationView->textLabel->text(), c->games[2].gameDescription);
    // The pop-up brings exactly one effect view with it, and closing must remove that too; one
    // left behind would be found by the second search.
    EXPECT_EQ(f.h.findAll<ui::VisualEffectView>().size(), 1u);
    ASSERT_TRUE(f.tap(c->informationView->closePopButton.get()));
    EXPECT_EQ(c->informationView->superview(), nullptr);
    EXPECT_TRUE(f.h.findAll<ui::VisualEffectView>().empty());
    EXPECT_TRUE(f.sent().empty());
}

// A window of another layout class (a phone's 1280x720, a wide phone's 1600x640) lays the
// lobby out as an opening there does: the class, the title, the grid and every card.
TEST(ComputerClubLobby, AResizeToAnotherClassLaysTheLobbyOutAsAnOpeningThere)
{
    const uiharness::WindowPixels phone{1280, 720}, wide{1600, 640};
    // Holds plain copies of what was measured, because the harness it was read from is gone by the
    // time two lobbies are compared.
    struct Lobby {
        int size = -1;
        double titleFont = 0;
        std::string grid;
        std::vector<std::string> cards;
    };
    const auto text = [](const ui::Rect& r) {
        return std::to_string(r.x()) + ", " + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
               std::to_string(r.height());
    };
    // Needs an open lobby, as the club pointer is used unchecked; both callers open one first.
    // Both also go through the same scrolls, so the readings are taken in like conditions.
    const auto read = [&](ClubHarness& f) {
        Lobby l;
        auto* c = f.club();
        l.size = c->size;
        l.titleFont = c->titleLabel->font().size;
        l.grid = text(c->gamesCollectionView->frame());
        for (int i = 0; i < 6; ++i) {
            c->gamesCollectionView->scrollToItem({0, i}, ui::ScrollPosition::Top, false);
            f.h.settle();
            auto* card = f.card(i);
            // A missing card is written into the list instead of asserted, since gtest's ASSERT
            // macros cannot be used in a function that returns a value. The comparison of the
            // lists then shows it.
            if (!card) {
                l.cards.push_back("card " + std::to_string(i) + " missing");
                continue;
            }
            std::string s = "card " + std::to_string(i) + ": " + text(c->gamesCollectionView->frameForItem({0, i})) +
                            " size " + std::to_string(card->size);
            // The casts give the list one element type; without them the different view classes
            // could not be deduced into one braced list.
            for (const ui::View* v : {static_cast<const ui::View*>(card->gameNameLabel.get()),
                                      static_cast<const ui::View*>(card->countPlayerLabel.get()),
                                      static_cast<const ui::View*>(card->humanImageView.get()),
                                      static_cast<const ui::View*>(card->jounLeaveButton.get())})
                s += " | " + text(v->frame());
            s += " | fonts " + std::to_string(card->gameNameLabel->font().size) + " " +
                 std::to_string(card->countPlayerLabel->font().size) + " " +
                 std::to_string(card->jounLeaveButton->titleLabel().font().size);
            l.cards.push_back(s);
        }
        return l;
    };
    // Both directions are tried, because growing into the wide class and coming back from it could
    // each leave something of the old layout behind.
    for (const auto& [from, to] : {std::pair{phone, wide}, std::pair{wide, phone}}) {
        SCOPED_TRACE(std::to_string(from.width) + "x" + std::to_string(from.height) + " to " + std::to_string(to.width) +
                     "x" + std::to_string(to.height));
        // One harness at a time: a new one takes over the app's shared screens.
        Lobby want;
        {
            ClubHarness fresh(to);
            ASSERT_NE(fresh.open(), nullptr);
            fresh.h.advance(0.5);
            want = read(fresh);
        }
        ClubHarness resized(from);
        ASSERT_NE(resized.open(), nullptr);
        resized.h.advance(0.5);
        // Taken before the resize, to prove below that the class really had to change. With two
        // windows of one class, a resize that did nothing would pass the other comparisons.
        const int before = resized.club()->size;
        resized.h.resizeWindow(to);
        resized.h.advance(0.5);
        const Lobby now = read(resized);
        EXPECT_NE(want.size, before) << "the two windows are of two classes";
        EXPECT_EQ(now.size, want.size);
        EXPECT_EQ(now.titleFont, want.titleFont);
        EXPECT_EQ(now.grid, want.grid);
        EXPECT_EQ(now.cards, want.cards);
    }
}

TEST(ComputerClubLobby, SnapshotAt1280x720)
{
    ClubHarness f(uiharness::WindowPixels{1280, 720});
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    // Game 0 is joined before the picture is taken, so it shows a joined card, blocked ones and
    // the info button together.
    f.reply(R"({"pa":[12,4,0,8,3,27],"t":1,"g":0})");
    f.h.advance(0.5);
    auto r = f.h.snapshot("computer_club_lobby_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}

// The cards' grid scrolls: in every fit window, and on a wide phone whose grid runs past the
// view's foot, the player's drags bring the second row whole into sight, the cards and their
// join buttons inside the grid's frame and the window, and back up the first row.
TEST(ComputerClubLobby, DragsBringEachRowWholeIntoSight)
{
    std::vector<uiharness::WindowPixels> windows = uiharness::UiHarness::fitWindows();
    windows.push_back({2340, 1000});  // a wide phone: 912 x 390 points
    for (const uiharness::WindowPixels px : windows) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        ClubHarness f(px);
        auto* c = f.open();
        ASSERT_NE(c, nullptr);
        f.h.advance(0.5);
        ui::CollectionView& grid = *c->gamesCollectionView;
        const ui::Rect window = c->view().bounds();
        // The grid's frame may run past the window's foot, so only the part inside the window
        // counts as visible, both for the checks and for where the drags start and end.
        const ui::Rect shown = f.h.frameInWindow(&grid).intersection(window);
        // Drags start and end 10 points inside the visible part, so a height above 40 leaves more
        // than 20 points of travel.
        ASSERT_GT(shown.height(), 40);
        // A row is three cards, so first 0 checks cards 0 to 2 and first 3 checks cards 3 to 5. A
        // failed ASSERT in here leaves only this lambda, and the test goes on.
        const auto expectRowWhole = [&](int first) {
            for (int i = first; i < first + 3; ++i) {
                SCOPED_TRACE(i);
                auto* card = f.card(i);
                ASSERT_NE(card, nullptr);
                for (const ui::View* v : {static_cast<const ui::View*>(card), static_cast<const ui::View*>(card->jounLeaveButton.get())}) {
                    const ui::Rect r = f.h.frameInWindow(v);
                    EXPECT_GE(r.minY(), shown.minY() - 0.01) << v->name() << " cut at the top";
                    EXPECT_LE(r.maxY(), shown.maxY() + 0.01) << v->name() << " cut at the bottom";
                    EXPECT_GE(r.minX(), shown.minX() - 0.01) << v->name();
                    EXPECT_LE(r.maxX(), shown.maxX() + 0.01) << v->name();
                }
            }
        };
        // Moving the finger from low to high pushes the content up, towards the grid's end. One
        // drag covers at most the visible height less 20 points, so four are made, each with a
        // second for the scrolling to come to rest.
        const auto dragUp = [&](bool up) {
            const ui::Point low{shown.midX(), shown.maxY() - 10}, high{shown.midX(), shown.minY() + 10};
            for (int k = 0; k < 4; ++k) {
                f.h.drag(up ? low : high, up ? high : low);
                f.h.advance(1.0);
            }
        };
        dragUp(true);
        // The furthest offset is the content height less the grid's own height: content of 500 in
        // a grid of 300 would end at 200.
        EXPECT_NEAR(grid.contentOffset().y, grid.contentSize().height - grid.bounds().height(), 0.5)
            << "the drags reach the grid's end";
        {
            SCOPED_TRACE("scrolled to the end");
            expectRowWhole(3);
        }
        dragUp(false);
        EXPECT_NEAR(grid.contentOffset().y, 0, 0.01);
        {
            SCOPED_TRACE("scrolled back");
            expectRowWhole(0);
        }
    }
}
// Opened on a 21:9 phone (910 points wide), the lobby takes the wide phone's layout and fits.
TEST(ComputerClubLobby, FitsAWidePhone)
{
    ClubHarness f(uiharness::WindowPixels{2520, 1080});
    auto* c = f.open();
    ASSERT_NE(c, nullptr);
    f.reply(R"({"pa":[12,4,0,8,3,27],"t":1,"g":0})");
    f.h.advance(0.5);
    // Size 1 is the wide phone's layout class.
    EXPECT_EQ(c->size, 1);
    // An empty report means the harness found nothing that does not fit; otherwise its text is
    // printed by the failed comparison.
    EXPECT_EQ(f.h.fitReport(), "");
}
