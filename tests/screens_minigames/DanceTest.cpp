/*
 * Plays the dance game through its real screen on a clock the tests step by hand, and checks the
 * strip, countdown, scoring, posts and layout. The fixture routes an opening message, keeps the
 * controller that appears and taps its buttons, while the base class gathers the posts that
 * jsons() reads back. Scoring tests must first reach the first circle refresh, because until then
 * there is no right move and a tap counts as a miss. Server messages go in through h.route, and
 * results are read from the controller's fields as well as from the label texts.
 */
#include <gtest/gtest.h>

#include <set>

#include "MiniGameTestSupport.h"
#include "app/screens/minigames/DanceCell.h"
#include "app/screens/minigames/DanceViewController.h"

using GUIID = GUIManager::GUIID;
using MoveType = MoveButton::MoveType;
using Strings = std::vector<std::string>;

namespace {

// The tests read these keys back as "ti" the seconds on the clock, "e" the experience held, "ne"
// the experience that earns the level reward, "g" the gain per hit and "ng" the money added on
// reaching "ne".
const char* kOpening = R"({"o":1,"ti":45,"e":0,"ne":10,"g":5,"ng":100})";

// A job game opened straight on the dance screen. The fixed default seed makes the dealt moves
// repeatable, so two fixtures built alike play the same game.
struct Dance : JobGame {
    explicit Dance(const std::string& opening = kOpening, uint64_t seed = 9, double w = 844, double hgt = 390)
        : JobGame(seed, w, hgt)
    {
        d = open<DanceViewController>(GUIID::DIALOG_DANCE, opening);
    }
    DanceView& v() { return *d->mainView; }
    MoveButton& button(MoveType t)
    {
        switch (t) {
        case MoveType::handLeft:
            return v().handLeft();
        case MoveType::handRight:
            return v().handRight();
        case MoveType::legLeft:
            return v().legLeft();
        case MoveType::legRight:
            return v().legRight();
        }
        return v().handLeft();
    }
    // Any move other than the one in the circle.
    MoveType other() const
    {
        // The type is empty before the first refresh; handLeft is then returned, and tapping it is
        // a miss as well.
        auto t = d->mainView->circle().type;
        return t && *t == MoveType::handLeft ? MoveType::legRight : MoveType::handLeft;
    }
    // Steps the clock to the first circle refresh (six seconds after the screen was shown).
    void toFirstMove()
    {
        h.advance(6.0);
        ASSERT_TRUE(v().circle().type.has_value());
    }
    // At once: a real tap's touch-up may fall after the next circle refresh.
    bool tap(MoveType t) { return h.tapWithinFrame(&button(t)); }
    // Needs a move in the circle, since the optional is dereferenced; call toFirstMove() first.
    // The move is read at the moment of the tap, so repeated calls keep hitting after the circle
    // has changed.
    bool tapHit() { return tap(*v().circle().type); }
    // Keeps the posts sent under id 15, in sending order, so that whole sequences can be compared.
    Strings jsons() const
    {
        Strings out;
        for (const auto& p : posts)
            if (p.guiId == 15)
                out.push_back(p.json);
        return out;
    }
    // Shared ownership keeps the controller readable after the server has closed the screen. As a
    // member of the derived struct it is released before the harness in the base.
    std::shared_ptr<DanceViewController> d;
};

}  // namespace

TEST(Dance, OpensWithItsSequenceStripAndStartingTexts)
{
    Dance g;
    ASSERT_NE(g.d, nullptr);
    EXPECT_TRUE(g.d->dismissTouches);
    EXPECT_EQ(g.d->timeSecond, 45);
    EXPECT_EQ(g.d->expForNextLevel, 10);
    ASSERT_EQ(g.d->array.size(), 401u);
    // Four distinct values in the sequence mean that each of the four buttons gets used.
    EXPECT_EQ(std::set<MoveType>(g.d->array.begin(), g.d->array.end()).size(), 4u);
    EXPECT_EQ(g.v().topLabel().text(), "Нажимайте на соответствующие кнопки в нужное время");
    EXPECT_EQ(g.v().errorBotLabel().text(), "0");
    EXPECT_EQ(g.v().bankBotLabel().text(), "0 P");
    // The label starts at a bare 0 although 45 seconds are already loaded; the countdown text
    // appears once the clock has ticked.
    EXPECT_EQ(g.v().bottomLabel().text(), "Осталось: 0");
    EXPECT_EQ(g.v().closeButton().currentTitle(), std::optional<std::string>("Закрыть"));
    EXPECT_EQ(g.v().errorTopLabel().currentTitle(), std::optional<std::string>("Ошибок:"));
    EXPECT_EQ(g.v().bankTopLabel().currentTitle(), std::optional<std::string>("В банке:"));
    EXPECT_FALSE(g.v().circle().type.has_value()) << "no move before the first refresh";
    // The strip: 401 square items as wide as a move button, item 0 at the right end, and
    // scrolled just past it so that it starts empty.
    ui::CollectionView& strip = g.v().danceCollection();
    EXPECT_EQ(strip.numberOfItems(0), 401);
    const double side = g.v().legLeft().frame().width();
    EXPECT_NEAR(side, 390 * 0.16, 0.5);
    // Items run from right to left: item 0 touches the right end of the content and item 1 lies to
    // its left. Scrolling towards smaller offsets therefore brings item 0 in first.
    ui::Rect first = strip.frameForItem({0, 0});
    EXPECT_EQ(first.size, (ui::Size{side, side}));
    EXPECT_NEAR(first.maxX(), strip.contentSize().width, 0.5);
    EXPECT_LT(strip.frameForItem({0, 1}).maxX(), first.minX());
    // An offset equal to the content width puts the visible window wholly beyond the items, which
    // is why no cell exists yet.
    EXPECT_NEAR(strip.contentOffset().x, strip.contentSize().width, 0.5);
    EXPECT_TRUE(strip.visibleCells().empty());
    EXPECT_TRUE(g.posts.empty());
}

TEST(Dance, TheStripEntersFromTheLeftAndItsCellsShowTheirMoves)
{
    Dance g;
    ui::CollectionView& strip = g.v().danceCollection();
    const double start = strip.contentOffset().x;
    g.h.advance(1.0);
    // Ten steps of 0.055 of the screen's width, the last one still gliding.
    const double step = 0.055 * 844;
    // A step is 0.055 * 844 = 46.42 points, so after one second the strip has moved between 394.6
    // and 464.7 points. The lower bound leaves room for the glide still under way, the upper one
    // allows half a point of rounding.
    EXPECT_LE(strip.contentOffset().x, start - 8.5 * step);
    EXPECT_GE(strip.contentOffset().x, start - 10 * step - 0.5);
    auto cells = strip.visibleCells();
    ASSERT_FALSE(cells.empty());
    ui::CollectionViewCell* lead = nullptr;
    for (auto* c : cells) {
        auto* cell = dynamic_cast<DanceCell*>(c);
        ASSERT_NE(cell, nullptr);
        // The index is looked up from the cell's centre, because visibleCells() gives cells
        // without their positions in the sequence.
        auto p = strip.indexPathForItem({cell->frame().midX(), cell->frame().midY()});
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(cell->element->type, g.d->array[static_cast<size_t>(p->row)]);
        EXPECT_FALSE(cell->element->isEnabled()) << "cells take no taps";
        EXPECT_EQ(cell->element->layer().borderWidth(), 0);
        if (p->row == 0)
            lead = cell;
    }
    ASSERT_NE(lead, nullptr);
    for (auto* c : cells)
        EXPECT_LE(c->frame().minX(), lead->frame().minX()) << "the first move leads on the right";
}

TEST(Dance, TheClockCountsDownInSecondsOrMinutes)
{
    struct Case {
        const char* opening;
        double seconds;
        const char* label;
    };
    // Below a minute the text counts plain seconds, from a minute up it is mm:ss: 90 - 1 = 89
    // gives 01:29, while 61 - 2 = 59 has already switched. The last case, 2 - 4 = -2, shows that
    // the clock runs on past zero.
    const Case cases[] = {
        {R"({"o":1,"ti":45,"e":0,"ne":10,"g":5,"ng":100})", 1, "Осталось: 44 сек."},
        {R"({"o":1,"ti":90,"e":0,"ne":10,"g":5,"ng":100})", 1, "Осталось: 01:29"},
        {R"({"o":1,"ti":61,"e":0,"ne":10,"g":5,"ng":100})", 2, "Осталось: 59 сек."},
        {R"({"o":1,"ti":2,"e":0,"ne":10,"g":5,"ng":100})", 4, "Осталось: -2 сек."},
    };
    for (const auto& c : cases) {
        Dance g(c.opening);
        g.h.advance(c.seconds);
        EXPECT_EQ(g.v().bottomLabel().text(), c.label) << c.opening;
    }
}

TEST(Dance, ATapBeforeTheFirstMoveOrOnTheWrongMoveIsAMiss)
{
    Dance g;
    // The circle is still empty here, so whichever button is tapped counts as an error.
    ASSERT_TRUE(g.tap(MoveType::legLeft));
    EXPECT_EQ(g.d->errors, 1);
    EXPECT_EQ(g.v().topLabel().text(), "Промах");
    EXPECT_EQ(g.v().circle().layer().borderColor(), ui::Color::rgb(226, 49, 12));
    // The red border is only a flash and is white again within 0.3 seconds.
    g.h.advance(0.3);
    EXPECT_EQ(g.v().circle().layer().borderColor(), ui::Color::white());
    g.toFirstMove();
    ASSERT_TRUE(g.tap(g.other()));
    EXPECT_EQ(g.d->errors, 2);
    // Both misses are reported, each as its own post with "t" 2; a hit sends "t" 1.
    EXPECT_EQ(g.jsons(), (Strings{R"({"t":2})", R"({"t":2})"}));
    EXPECT_EQ(g.d->currentExp, 0);
    // The error label is given a second to catch up, whereas the errors field was already right
    // straight after the tap.
    g.h.advance(1.0);
    EXPECT_EQ(g.v().errorBotLabel().text(), "2");
}

TEST(Dance, HitsEarnExperienceAndTheBankAndTheLevelRewardOnlyOnAnExactMatch)
{
    struct Case {
        const char* opening;
        int hits;
        int64_t exp, bank;
    };
    // The reward needs experience exactly equal to "ne". With 5 per hit the second hit lands on 10
    // and adds 100, so the bank is 110; a third hit makes 115 and pays no second reward. With 3
    // per hit the sum goes 3, 6, 9, 12 and jumps over 10, leaving only 3 * 4 = 12.
    const Case cases[] = {
        {R"({"o":1,"ti":45,"e":0,"ne":10,"g":5,"ng":100})", 2, 10, 100 + 5 + 5},
        {R"({"o":1,"ti":45,"e":0,"ne":10,"g":3,"ng":100})", 4, 12, 3 * 4},
        {R"({"o":1,"ti":45,"e":0,"ne":10,"g":5,"ng":100})", 3, 15, 100 + 5 * 3},
    };
    for (const auto& c : cases) {
        Dance g(c.opening);
        g.toFirstMove();
        for (int k = 0; k < c.hits; ++k) {
            ASSERT_TRUE(g.tapHit()) << c.opening;
            EXPECT_EQ(g.v().circle().layer().borderColor(), ui::Color::rgb(126, 255, 71));
            g.h.advance(0.5);  // past the button's rest
            EXPECT_EQ(g.v().topLabel().text(), "Верно");
            EXPECT_EQ(g.v().circle().layer().borderColor(), ui::Color::white());
        }
        EXPECT_EQ(g.d->currentExp, c.exp) << c.opening;
        EXPECT_EQ(g.d->currentMoneyBank, c.bank) << c.opening;
        EXPECT_EQ(g.d->errors, 0);
        EXPECT_EQ(g.jsons(), Strings(static_cast<size_t>(c.hits), R"({"t":1})"));
        // The bank label trails the bank itself, so it gets a little longer before it is read.
        g.h.advance(0.3);
        EXPECT_EQ(g.v().bankBotLabel().text(), std::to_string(c.bank) + " P");
    }
}

TEST(Dance, TheBankGrowsAQuarterSecondAfterAHit)
{
    Dance g;
    g.toFirstMove();
    ASSERT_TRUE(g.tapHit());
    // The money is not added in the tap itself: it is still missing after 0.2 seconds and there
    // after 0.3. A test that reads the bank right after a hit would see the old sum.
    EXPECT_EQ(g.d->currentMoneyBank, 0);
    g.h.advance(0.2);
    EXPECT_EQ(g.d->currentMoneyBank, 0);
    g.h.advance(0.1);
    EXPECT_EQ(g.d->currentMoneyBank, 5);
}

TEST(Dance, ATappedButtonRestsForNearlyHalfASecondWhileTheOthersStayLive)
{
    Dance g;
    ASSERT_TRUE(g.tap(MoveType::handLeft));
    EXPECT_FALSE(g.v().handLeft().isEnabled());
    // The true result says only that the tap was delivered, not that the button acted on it; the
    // unchanged error count shows that it was ignored.
    ASSERT_TRUE(g.tap(MoveType::handLeft));
    EXPECT_EQ(g.d->errors, 1) << "the resting button takes no tap";
    ASSERT_TRUE(g.tap(MoveType::legRight));
    EXPECT_EQ(g.d->errors, 2);
    // The rest ends between 0.4 and 0.5 seconds after the tap, which is why tests that hit
    // repeatedly wait 0.5 in between.
    g.h.advance(0.4);
    EXPECT_FALSE(g.v().handLeft().isEnabled());
    g.h.advance(0.1);
    EXPECT_TRUE(g.v().handLeft().isEnabled());
}

TEST(Dance, DataMessagesAddTheirMoneyToTheBankAndBadOnesChangeNothing)
{
    Dance g;
    g.h.route(GUIID::DIALOG_DANCE, R"({"t":7,"m":100})");
    EXPECT_EQ(g.d->currentMoneyBank, 100);
    // In turn: "t" missing, "m" as a string, "m" too large for 32 bits, and "m" missing. Each must
    // leave the bank at 100 rather than add a part of it or reset it.
    for (const char* bad : {R"({"m":100})", R"({"t":1,"m":"100"})", R"({"t":1,"m":1e12})", R"({"t":1})"})
        g.h.route(GUIID::DIALOG_DANCE, bad);
    EXPECT_EQ(g.d->currentMoneyBank, 100);
}

TEST(Dance, TheResultGoesOutOnceAtTimeZeroAndOnceOnClosingWhileTheScreenStaysOpen)
{
    Dance g(R"({"o":1,"ti":3,"e":40,"ne":50,"g":5,"ng":100})");
    g.h.route(GUIID::DIALOG_DANCE, R"({"t":0,"m":20})");
    g.h.advance(2.9);
    // At 2.9 of 3 seconds nothing may have left yet; the next 0.2 carry the clock across zero.
    EXPECT_TRUE(g.jsons().empty());
    g.h.advance(0.2);
    // "cl" is 1 when time ran out and 0 when the player pressed close; "b" carries the bank and
    // "e" the experience, here the 40 from the opening message because no move was hit.
    EXPECT_EQ(g.jsons(), Strings{R"({"cl":1,"b":20,"e":40})"});
    g.h.advance(5);
    EXPECT_EQ(g.jsons().size(), 1u) << "the clock goes on below zero without sending again";
    ASSERT_TRUE(g.h.tap(&g.v().closeButton()));
    // The second press must add nothing, so the list below holds one post per cause.
    ASSERT_TRUE(g.h.tap(&g.v().closeButton()));
    EXPECT_EQ(g.jsons(), (Strings{R"({"cl":1,"b":20,"e":40})", R"({"cl":0,"b":20,"e":40})"}));
    EXPECT_NE(g.h.screen(GUIID::DIALOG_DANCE), nullptr) << "the server closes the screen";
    g.h.route(GUIID::DIALOG_DANCE, R"({"c":1})");
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_DANCE), nullptr);
}

TEST(Dance, AScreenClosedByTheServerStopsItsGame)
{
    Dance g;
    // Weak pointers keep the timers from being held alive by the test, so a timer passes whether
    // it has been destroyed or merely invalidated.
    std::weak_ptr<ui::Timer> scroll = g.d->timerScroll, clock = g.d->timerGame;
    g.h.advance(1);
    g.h.route(GUIID::DIALOG_DANCE, R"({"c":1})");
    // Sixty seconds exceed the 45 on the clock, so a timer still running would have reached zero
    // and posted a result.
    g.h.advance(60);
    EXPECT_TRUE(g.jsons().empty());
    for (auto& t : {scroll.lock(), clock.lock()})
        EXPECT_TRUE(!t || !t->isValid());
}

// A slow frame (one long step of the clock) replays every step due: the strip, the circle
// and the clock stand where steady frames would have put them, so an on-time tap still hits.
TEST(Dance, ASlowFrameDoesNotTurnAGoodHitIntoAMiss)
{
    struct Seen {
        int64_t timeSecond;
        std::optional<int> centred;
        std::optional<MoveType> circle;
        Strings sent;
    };
    // Both games are dealt the same moves; one screen at a time (the router is shared).
    auto play = [](double at, bool oneSlowFrame) {
        Dance g;
        if (oneSlowFrame) {
            // One frame that took the whole time: every timer is late and fires once.
            g.h.clock().advance(at);
            ui::MainQueue::runDue();
            g.h.settle();
        } else {
            g.h.advance(at);
        }
        // The state is captured before the tap, so the comparison covers what the timers did and
        // not what the hit changed.
        Seen seen{g.d->timeSecond, g.d->centredItemIndex(), g.v().circle().type, {}};
        if (seen.circle)
            g.tapHit();
        seen.sent = g.jsons();
        return seen;
    };
    // The first time falls exactly on the first circle refresh, the others between whole seconds,
    // where a timer that dropped its remainder would drift from the steady game.
    for (double at : {6.0, 7.35, 12.05}) {
        const Seen steady = play(at, false), slow = play(at, true);
        ASSERT_TRUE(steady.circle.has_value()) << at;
        EXPECT_EQ(slow.timeSecond, steady.timeSecond) << at;
        EXPECT_EQ(slow.centred, steady.centred) << at;
        EXPECT_EQ(slow.circle, steady.circle) << at;
        EXPECT_EQ(steady.sent, Strings{R"({"t":1})"}) << at;
        EXPECT_EQ(slow.sent, Strings{R"({"t":1})"}) << at;
    }
}

TEST(Dance, ABadOpeningMessageKeepsTheStartingValuesAndTheGameRuns)
{
    // One unusable field discards the whole message: the third case has a valid "ti" of 45 but
    // lacks "ng", and the clock still starts from the default 60. The last case fails on a number
    // far too large for the clock.
    for (const char* opening : {R"({"o":1})", R"({"o":1,"ti":"45","e":0,"ne":10,"g":5,"ng":100})",
                                R"({"o":1,"ti":45,"e":0,"ne":10,"g":5})", R"({"o":1,"ti":1e15,"e":0,"ne":1,"g":5,"ng":1})"}) {
        Dance g(opening);
        ASSERT_NE(g.d, nullptr) << opening;
        EXPECT_EQ(g.d->timeSecond, 60) << opening;
        EXPECT_EQ(g.d->expReward, 0) << opening;
        g.toFirstMove();
        ASSERT_TRUE(g.tapHit());
        EXPECT_EQ(g.jsons(), Strings{R"({"t":1})"}) << opening;
    }
}

TEST(Dance, TheSameSeedDealsTheSameMovesAndAnotherSeedOthers)
{
    // The sequence is returned by value, so it outlives the temporary game, which is gone before
    // the next seed is dealt.
    auto moves = [](uint64_t seed) { return Dance(kOpening, seed).d->array; };
    const auto first = moves(42);
    EXPECT_EQ(moves(42), first);
    EXPECT_NE(moves(43), first);
}

TEST(Dance, TheViewIsLaidOutOverTheScreen)
{
    Dance g(kOpening, 9, 1280, 720);
    DanceView& v = g.v();
    const double W = 1280, H = 720;
    EXPECT_NEAR(v.topTittle().frame().width(), W * 0.666, 0.5);
    // A negative top is intended here: the title's upper edge lies 18 points above the window.
    EXPECT_NEAR(v.topTittle().frame().minY(), -18, 0.5);
    EXPECT_NEAR(v.handLeft().frame().minX(), W * 0.04, 0.5);
    EXPECT_NEAR(v.handLeft().frame().minY(), H * 0.18, 0.5);
    EXPECT_NEAR(v.legRight().frame().maxX(), W - W * 0.04, 0.5);
    EXPECT_NEAR(v.circle().frame().width(), H * 0.28, 0.5);
    EXPECT_NEAR(v.circle().frame().maxY(), H - H * 0.1, 0.5);
    // Half of the 0.28 * 720 = 201.6 point side, which makes the square view a full circle.
    EXPECT_NEAR(v.circle().layer().cornerRadius(), H * 0.14, 0.5);
    EXPECT_NEAR(v.danceCollection().frame().width(), W * 0.92, 0.5);
    EXPECT_NEAR(v.danceCollection().frame().midY(), v.circle().frame().midY(), 0.5);
    EXPECT_NEAR(v.topLineCollection().frame().midY(), v.danceCollection().frame().minY() - 5, 0.5);
    EXPECT_NEAR(v.bottomLineCollection().frame().midY(), v.danceCollection().frame().maxY() + 5, 0.5);
    // 8 points past the safe area's edge would leave the window: it keeps its top gap
    // from the window's edge instead.
    EXPECT_NEAR(v.closeButton().frame().maxX(), W - H * 0.024, 0.5);
    EXPECT_NEAR(v.bottomLabel().frame().maxY(), H, 0.5);
    // The circle and the strip share a vertical centre and overlap, so the circle needs the higher
    // position to stay in front of the passing moves.
    EXPECT_GT(v.circle().layer().zPosition(), v.danceCollection().layer().zPosition());
}

TEST(Dance, TheCloseButtonStandsPastTheSafeAreaWhereTheWindowReachesThatFar)
{
    Dance g(kOpening, 9, 1280, 720);
    g.h.window().setSafeAreaInsets({0, 44, 0, 44});
    g.h.settle();
    // With an inset of 44 the edge goes 8 points into it, to 1244, which still lies inside the
    // window.
    EXPECT_NEAR(g.v().closeButton().frame().maxX(), 1280 - 44 + 8, 0.5);
}

TEST(Dance, Snapshot)
{
    Dance g(R"({"o":1,"ti":60,"e":0,"ne":10,"g":5,"ng":100})", 9, 1280, 720);
    g.toFirstMove();
    ASSERT_TRUE(g.tapHit());
    // The hit button must finish its rest first, since the wrong move chosen next might otherwise
    // be a button that takes no tap.
    g.h.advance(0.6);
    ASSERT_TRUE(g.tap(g.other()));
    g.h.advance(1.5);
    g.h.settle();
    g.h.fitRules().movingStrips = {"danceCollection"};  // the moves run by under the circle, cut at the strip's ends
    const auto shot = g.h.snapshot("jobs_dance");
    EXPECT_TRUE(shot.ok) << shot.message;
}
