/*
 * Drives the sawmill screen through a seeded JobGame: a test opens it with a JSON message, steps
 * the clock until the fill edge or the count of pending events reaches a wanted state, and taps
 * the saw button. The checks then read the controller's own fields and the posts that JobGame
 * recorded. The shared pointer from OpenSawmill keeps the controller readable after its screen has
 * closed.
 */
#include <gtest/gtest.h>

#include "MiniGameTestSupport.h"
#include "app/screens/minigames/ViewControllerForSawmill.h"
#include "platform/ui/Label.h"
#include "platform/ui/RunLoop.h"

using GUIID = GUIManager::GUIID;

namespace {

std::shared_ptr<ViewControllerForSawmill> OpenSawmill(JobGame& g)
{
    return g.open<ViewControllerForSawmill>(GUIID::DIALOG_SAWMILL, R"({"o":1})");
}

// Plays every mark: hit it (tap while the edge is inside) or let it pass untouched.
void PlaySawmill(JobGame& g, const std::shared_ptr<ViewControllerForSawmill>& s, const std::vector<bool>& hits)
{
    auto marks = s->allMarks;
    for (size_t k = 0; k < marks.size(); ++k) {
        // A missed mark needs no step of its own, since the wait for the next hit carries the edge
        // past it. Misses at the end of the list are left for the caller to run out.
        if (!hits[k])
            continue;
        // The 3 points put the edge just past the mark's left side, so the tap lands within the
        // mark and not on its boundary. A failed ASSERT here leaves only this helper, and the
        // calling test goes on.
        ASSERT_TRUE(g.advanceUntil([&] { return s->fillEdge() >= marks[k]->frame().minX() + 3; }));
        g.h.tap(g.h.find("sawButton"));
    }
}

}  // namespace

TEST(Sawmill, PassesWithFewerThanThreeMistakesAndSendsOnceBeforeClosing)
{
    struct Case {
        std::vector<bool> hits;
        int mistakes;
        const char* json;
    };
    // The middle rows stand on both sides of the limit: two misses still give r 1, while three
    // (marks 0, 2 and 4) give r 0.
    const Case cases[] = {
        {{true, true, true, true, true, true}, 0, R"({"t":0,"r":1})"},
        {{true, false, true, true, false, true}, 2, R"({"t":0,"r":1})"},
        {{false, true, false, true, false, true}, 3, R"({"t":0,"r":0})"},
        {{false, false, false, false, false, false}, 6, R"({"t":0,"r":0})"},
    };
    for (const auto& c : cases) {
        JobGame g(7);
        auto s = OpenSawmill(g);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->dismissTouches);
        ASSERT_EQ(s->allMarks.size(), 6u);
        PlaySawmill(g, s, c.hits);
        ASSERT_TRUE(g.advanceUntil([&] { return !g.posts.empty(); }));
        EXPECT_EQ(s->mistakes, c.mistakes);
        EXPECT_EQ(s->percentLabel->text(), "100%");
        ASSERT_EQ(g.posts.size(), 1u);
        EXPECT_EQ(g.posts[0].guiId, 23);
        EXPECT_EQ(g.posts[0].json, c.json);
        EXPECT_TRUE(g.posts[0].screenOpen) << "the result leaves before the screen closes";
        g.h.settle();
        EXPECT_EQ(g.h.screen(GUIID::DIALOG_SAWMILL), nullptr) << "the screen closes itself";
        g.h.advance(5);
        EXPECT_EQ(g.posts.size(), 1u) << "one result only";
    }
}

TEST(Sawmill, MarksStayInsideTheTrackAndAnEarlyPressLosesTheMark)
{
    JobGame g(11);
    auto s = OpenSawmill(g);
    ASSERT_NE(s, nullptr);
    double width = s->progressView->bounds().width();
    EXPECT_GE(s->allMarks.front()->frame().minX(), 20);
    EXPECT_LE(s->allMarks.back()->frame().maxX(), width);
    // PlaySawmill waits for marks in index order, so they must run strictly left to right.
    for (size_t k = 1; k < s->allMarks.size(); ++k)
        EXPECT_GT(s->allMarks[k]->frame().minX(), s->allMarks[k - 1]->frame().minX());
    // Pressed before the edge reaches the first mark: grey, one mistake; more presses do nothing.
    g.h.tap(g.h.find("sawButton"));
    g.h.tap(g.h.find("sawButton"));
    EXPECT_EQ(s->mistakes, 1);
    EXPECT_EQ(s->flag, 2);
    EXPECT_EQ(s->allMarks[0]->backgroundColor(), ui::Color::white(0.5));
    // Passing it resets the judgement for the next mark without a second mistake.
    ASSERT_TRUE(g.advanceUntil([&] { return s->timeEvents.size() == 5; }));
    EXPECT_EQ(s->mistakes, 1);
    EXPECT_EQ(s->flag, 0);
}

TEST(Sawmill, AScreenClosedByTheServerStopsItsGameAndSendsNothing)
{
    JobGame g(3);
    auto s = OpenSawmill(g);
    ASSERT_NE(s, nullptr);
    // Held weakly so that the test does not itself keep the timer alive; the last check accepts a
    // timer that is either freed or invalidated.
    std::weak_ptr<ui::Timer> timer = s->timer;
    g.h.advance(1);
    g.h.route(GUIID::DIALOG_SAWMILL, R"({"c":1})");
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_SAWMILL), nullptr);
    g.h.advance(30);
    EXPECT_TRUE(g.posts.empty());
    auto t = timer.lock();
    EXPECT_TRUE(!t || !t->isValid());
}

TEST(Sawmill, SameSeedSameMarksAndOtherSeedsOtherMarks)
{
    auto marks = [](uint64_t seed) {
        JobGame g(seed);
        auto s = OpenSawmill(g);
        std::vector<double> out;
        // A screen that failed to open yields an empty list instead of a null dereference, and the
        // check on the first result catches it.
        for (auto& m : s ? s->allMarks : decltype(s->allMarks){})
            out.push_back(m->frame().minX());
        return out;
    };
    const auto first = marks(42);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(marks(42), first);
    for (uint64_t seed : {43u, 1u, 2024u})
        EXPECT_NE(marks(seed), first) << "seed " << seed;
}

TEST(Sawmill, MidPlaySnapshot)
{
    JobGame g(5);
    auto s = OpenSawmill(g);
    ASSERT_NE(s, nullptr);
    PlaySawmill(g, s, {true, false, false, false, false, false});
    // Four events left means two of the six marks are behind the edge, the first hit and the
    // second missed, so the picture holds both outcomes.
    ASSERT_TRUE(g.advanceUntil([&] { return s->timeEvents.size() == 4; }));
    g.h.advance(0.3);
    EXPECT_TRUE(g.h.snapshot("jobs_sawmill").ok);
}
