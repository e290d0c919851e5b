/*
 * Checks a game card by building real views and reading back what they show, without a running
 * lobby. The helpers make a game with a chosen player count and a card that already carries it,
 * configured and laid out. The tests then vary the flags, recycle the card for another game, tap
 * its button and lay it out at several sizes. A small delegate keeps the games passed to it, so
 * taps are checked by count and content. The expected texts depend on the game being set before
 * configure() runs.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/computer_club/GamesCollectionViewCell.h"
#include "platform/ui/Fit.h"
#include "platform/ui/Image.h"
#include "tools/uiharness/UiHarness.h"

using computerclub::Game;

namespace {
struct Lobby : GameCellDelegate {
    std::vector<Game> taps;
    void joinLeaveTapped(Game g) override { taps.push_back(std::move(g)); }
};

Game Tanks(std::optional<int64_t> players)
{
    // The 2 is the id that the tap test reads back from the delegate.
    Game g{"Танки", "littleRedButtonBackground", "Уничтожьте танки соперников.", 2, 0, 0, 0, std::nullopt};
    g.currentPlayersInGame = players;
    return g;
}

std::shared_ptr<GamesCollectionViewCell> Card(const Game& g)
{
    auto c = ui::make<GamesCollectionViewCell>();
    // The order matters: configure() works from the game, so that is set first, and
    // layoutIfNeeded() comes last so that the frames read by the tests follow from the 200 x 260
    // size.
    c->setFrame({0, 0, 200, 260});
    c->game = g;
    c->configure();
    c->layoutIfNeeded();
    return c;
}
}  // namespace

TEST(GamesCollectionViewCell, NewCardWithoutCountShowsTheGameAndTheRedJoinButton)
{
    auto c = Card(Tanks(std::nullopt));
    EXPECT_EQ(c->gameNameLabel->text(), "Танки");
    EXPECT_EQ(c->gameImageView->image(), ui::Image::named("littleRedButtonBackground"));
    EXPECT_EQ(c->gameDescription, "Уничтожьте танки соперников.");
    EXPECT_EQ(c->countPlayerLabel->text(), "");
    EXPECT_EQ(c->jounLeaveButton->currentTitle(), "УЧАСТВОВАТЬ");
    EXPECT_TRUE(c->jounLeaveButton->isEnabled());
    EXPECT_EQ(c->backBackgroundView->backgroundColor(), ui::Color::clear());
    // The button's centre sits on the card's lower edge.
    EXPECT_DOUBLE_EQ(c->jounLeaveButton->frame().midY(), 260);
    // Half of the button hangs below the card, so clipping would cut that half off.
    EXPECT_FALSE(c->clipsToBounds());
}

TEST(GamesCollectionViewCell, FlagsCountAsSetOnlyWhenOne)
{
    struct Case {
        int64_t players, joined, blocked, selected;
        const char* count;
        const char* title;
        bool enabled, framed;
    };
    // A flag counts only at exactly 1: the row of twos has to look like the row of zeros. The
    // count is not capped, so 150 players read 150/100.
    for (const Case& k : {Case{0, 0, 0, 0, "0/100", "УЧАСТВОВАТЬ", true, false},
                          Case{150, 1, 1, 1, "150/100", "ПОКИНУТЬ", false, true},
                          Case{7, 2, 2, 2, "7/100", "УЧАСТВОВАТЬ", true, false}}) {
        Game g = Tanks(k.players);
        g.isJoined = k.joined;
        g.isBlocked = k.blocked;
        g.isSelected = k.selected;
        auto c = Card(g);
        EXPECT_EQ(c->countPlayerLabel->text(), k.count);
        EXPECT_EQ(c->jounLeaveButton->currentTitle(), k.title);
        EXPECT_EQ(c->jounLeaveButton->backgroundImageForState(ui::kStateNormal),
                  ui::Image::named(k.joined == 1 ? "littleGrayButtonBackground" : "littleRedButtonBackground"));
        EXPECT_EQ(c->jounLeaveButton->isEnabled(), k.enabled);
        EXPECT_EQ(c->backBackgroundView->backgroundColor(),
                  k.framed ? ui::Color::rgb(226, 49, 12) : ui::Color::clear());
    }
}

TEST(GamesCollectionViewCell, ReusedCardWithoutCountKeepsTheOldButtonButClearsTheRest)
{
    Game joined = Tanks(12);
    joined.isJoined = 1;
    joined.isBlocked = 1;
    joined.isSelected = 1;
    auto c = Card(joined);
    c->prepareForReuse();
    Game other{"Гонки", "", "", 4, 0, 0, 0, std::nullopt};
    c->game = other;
    c->configure();
    EXPECT_EQ(c->gameNameLabel->text(), "Гонки");
    ASSERT_TRUE(c->gameImageView->image());
    EXPECT_TRUE(c->gameImageView->image()->isMissing());  // no such asset: nothing drawn
    EXPECT_EQ(c->countPlayerLabel->text(), "");
    // With no player count, configure() leaves the button's title from the joined game. The button
    // is enabled again although that game was blocked, and the frame colour is now unset, not
    // clear as on a new card.
    EXPECT_EQ(c->jounLeaveButton->currentTitle(), "ПОКИНУТЬ");
    EXPECT_TRUE(c->jounLeaveButton->isEnabled());
    EXPECT_FALSE(c->backBackgroundView->backgroundColor());
}

TEST(GamesCollectionViewCell, TapReportsTheCardsOwnCopyAndNothingWithoutGameOrLobby)
{
    auto lobby = std::make_shared<Lobby>();
    auto c = Card(Tanks(3));
    c->jounLeaveButton->sendActions(ui::kTouchUpInside);  // no lobby yet
    c->delegate = lobby;
    c->jounLeaveButton->sendActions(ui::kTouchUpInside);
    // Exactly one entry shows that the tap made before the delegate was set was dropped, not kept
    // for later.
    ASSERT_EQ(lobby->taps.size(), 1u);
    EXPECT_EQ(lobby->taps[0].id, 2);
    EXPECT_EQ(lobby->taps[0].currentPlayersInGame, 3);

    auto empty = ui::make<GamesCollectionViewCell>();
    empty->delegate = lobby;
    empty->jounLeaveButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(lobby->taps.size(), 1u);

    auto gone = std::make_shared<Lobby>();
    c->delegate = gone;
    gone.reset();
    c->jounLeaveButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(lobby->taps.size(), 1u);
}

// The card's face keeps its shape on cards of every shape the lobby lays out (a wide
// window's, the 4:3 and near-square windows' taller ones, the picture's own): the fit check
// finds no picture on it drawn out of its image's shape.
TEST(GamesCollectionViewCell, TheFaceKeepsItsShapeOnCardsOfEveryShape)
{
    for (const ui::Size card : {ui::Size{122.7, 149}, ui::Size{122.7, 200.5}, ui::Size{122.7, 237.5}, ui::Size{190, 250}}) {
        SCOPED_TRACE(std::to_string(card.width) + " x " + std::to_string(card.height));
        uiharness::UiHarness h(300, 300);
        auto root = ui::make<ui::View>(ui::Rect{0, 0, 300, 300});
        auto c = Card(Tanks(4));
        c->setFrame({20, 10, card.width, card.height});
        root->addSubview(c);
        h.showView(root);
        // Without a loaded background the shape check below could pass with nothing to measure.
        ASSERT_FALSE(c->backgroundImage->image()->isMissing());
        for (const ui::FitIssue& issue : ui::CheckFit(h.window()))
            EXPECT_NE(issue.kind, ui::FitIssue::Kind::OutOfShape) << issue.describe();
    }
}
