/*
 * Plays the pipes game through its real screen, and checks the one-field messages T and R that
 * carry a single number as JSON. Lay and Turn are the two player actions, and Solve repeats them
 * along the controller's own solution, so the tests hold no second copy of the right layout. Once
 * the pipeline is right the water runs by itself and the pass is posted after it; the exit button
 * posts a failure instead. ExpectOneResult then checks the post and that the screen has closed.
 */
#include <gtest/gtest.h>

#include "MiniGameTestSupport.h"
#include "PipesTestSupport.h"
#include "app/screens/minigames/MiniGameKit.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/screens/minigames/PipesViewController.h"
#include "platform/ui/Label.h"

using GUIID = GUIManager::GUIID;

namespace {

std::shared_ptr<PipesViewController> Open(JobGame& g)
{
    // The extra field must not keep the screen from opening.
    return g.open<PipesViewController>(GUIID::DIALOG_PIPES, R"({"o":1,"x":"ignored"})");
}

void Lay(JobGame& g, PipeType kind, int cell)
{
    // The kind has to be chosen before the cell is tapped: without a choice, a tap on an empty
    // cell does nothing and a tap on a laid pipe turns it.
    ASSERT_TRUE(g.h.tap(g.h.find(kind == PipeType::line ? "choiceLine" : "choiceCorner")));
    g.h.advance(0.15);
    ASSERT_TRUE(g.h.tap(g.h.find("cell" + std::to_string(cell))));
    g.h.advance(0.15);
}

void Turn(JobGame& g, int cell, int times)
{
    for (int i = 0; i < times; ++i) {
        ASSERT_TRUE(g.h.tap(g.h.find("cell" + std::to_string(cell))));
        g.h.advance(0.35);  // apart, so two taps are not one double tap
    }
}

// Lays all but the last `leave` cells of the solution right.
void Solve(JobGame& g, size_t leave = 0)
{
    const auto& steps = PipesViewController::solution();
    // Adding on the left side avoids subtracting unsigned sizes, so a `leave` larger than the
    // solution lays nothing instead of wrapping around.
    for (size_t i = 0; i + leave < steps.size(); ++i) {
        Lay(g, steps[i].pipe.type, steps[i].cell);
        // A freshly laid pipe is unturned, so the quarter turns the solution asks for can be
        // counted from zero.
        Turn(g, steps[i].cell, PipeQuarterTurns(steps[i].pipe));
    }
}

void ExpectOneResult(JobGame& g, const std::string& json)
{
    ASSERT_EQ(g.posts.size(), 1u);
    EXPECT_EQ(g.posts[0].guiId, 8);
    EXPECT_EQ(g.posts[0].json, json);
    EXPECT_TRUE(g.posts[0].screenOpen) << "the result leaves before the screen closes";
    g.h.settle();
    EXPECT_EQ(g.h.screen(GUIID::DIALOG_PIPES), nullptr);
    g.h.advance(20);
    EXPECT_EQ(g.posts.size(), 1u) << "one result only";
}

}  // namespace

TEST(OneFieldMessages, EncodeAndDecodeStrictly)
{
    EXPECT_EQ(T{3}.encode(), R"({"t":3})");
    EXPECT_EQ(R{1}.encode(), R"({"r":1})");
    EXPECT_EQ(T::decode(R"({"t":7,"x":1})")->t, 7);
    EXPECT_EQ(R::decode(R"({"r":-2})")->r, -2);
    // A number in quotes, the wrong key, a fraction, a value that is no object, empty input and
    // null are all refused; unknown extra keys and negative numbers are accepted.
    for (const char* bad : {R"({"t":"7"})", R"({"r":7})", R"({"t":1.5})", "[]", "", R"({"t":null})"})
        EXPECT_FALSE(T::decode(bad)) << bad;
    EXPECT_FALSE(R::decode(R"({"t":1})"));
}

TEST(Pipes, TheCompletePipelineFillsWithWaterAndPasses)
{
    JobGame g(1);
    auto s = Open(g);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->dismissTouches);
    // A decoy cell with a pipe changes nothing.
    Lay(g, PipeType::corner, 9);
    Solve(g);
    ASSERT_TRUE(s->isFinish);
    // The field is locked once the pipeline is right, so no pipe can be moved while the water
    // runs.
    EXPECT_FALSE(s->fieldForPipes[0]->isUserInteractionEnabled());
    EXPECT_TRUE(g.posts.empty());
    // The water goes cell by cell: by now cell 0 is filled and cell 1 still dry.
    g.h.advance(0.55);
    EXPECT_EQ(s->imagesForField[0]->art(), "pipeCornerWithWater");
    EXPECT_EQ(s->imagesForField[1]->art(), "pipeLine");
    // The exit button does nothing while the water runs.
    g.h.tap(g.h.find("exitButton"));
    EXPECT_TRUE(g.posts.empty());
    g.h.advance(6.0);
    EXPECT_EQ(s->imagesForField[21]->art(), "pipeCornerWithWater");
    // Filling the last cell does not send the result yet; the post follows within the next half
    // second.
    EXPECT_TRUE(g.posts.empty());
    g.h.advance(0.5);
    ExpectOneResult(g, R"({"r":1})");
}

TEST(Pipes, TheExitButtonFailsAndTwelveRightCellsAreNotEnough)
{
    JobGame g(1);
    auto s = Open(g);
    ASSERT_NE(s, nullptr);
    Solve(g, 1);
    // The last cell with the wrong pipe.
    Lay(g, PipeType::line, 21);
    EXPECT_FALSE(s->isFinish);
    // Longer than a full run of the water, which would have ended in a post had it started.
    g.h.advance(10);
    EXPECT_TRUE(g.posts.empty());
    ASSERT_TRUE(g.h.tap(g.h.find("exitButton")));
    ExpectOneResult(g, R"({"r":0})");
}

TEST(Pipes, TurningReplacingAndRemoving)
{
    JobGame g(1);
    auto s = Open(g);
    ASSERT_NE(s, nullptr);
    // No kind chosen: an empty cell does nothing.
    g.h.tap(g.h.find("cell3"));
    g.h.advance(0.2);
    EXPECT_TRUE(s->data.empty());
    Lay(g, PipeType::corner, 3);
    EXPECT_EQ(s->help->text(), "Вы можете повернуть трубу, для этого кликните по ней");
    // The choice is used up by laying, which is why the taps that follow turn the pipe instead of
    // laying another.
    EXPECT_FALSE(s->activePipe);
    std::vector<SideForCornerPipe> seen;
    for (int i = 0; i < 4; ++i) {
        Turn(g, 3, 1);
        seen.push_back(*s->data[3].sideForCornerPipe);
    }
    // Each tap is a quarter turn, so the fourth brings the corner back round and the counter
    // returns to 0 instead of reaching 4.
    EXPECT_EQ(seen, (std::vector<SideForCornerPipe>{SideForCornerPipe::rightTop, SideForCornerPipe::rightBottom,
                                                    SideForCornerPipe::leftBottom, SideForCornerPipe::leftTop}));
    EXPECT_EQ(s->data[3].counter, 0);
    // Laying on an occupied cell replaces the pipe, unturned.
    Turn(g, 3, 1);
    Lay(g, PipeType::line, 3);
    EXPECT_EQ(s->data[3].type, PipeType::line);
    EXPECT_EQ(s->data[3].counter, 0);
    EXPECT_TRUE(s->imagesForField[3]->transform().isIdentity());
    // A long press removes it.
    ASSERT_TRUE(g.h.longPress(g.h.find("cell3"), 0.7));
    g.h.advance(0.3);
    // Asks for the count because reading data[3] on a map would create the very entry that should
    // be gone.
    EXPECT_EQ(s->data.count(3), 0u);
    EXPECT_EQ(s->imagesForField[3]->art(), "");
}

TEST(Pipes, AScreenClosedByTheServerStopsTheWater)
{
    JobGame g(1);
    auto s = Open(g);
    ASSERT_NE(s, nullptr);
    Solve(g);
    ASSERT_TRUE(s->isFinish);
    g.h.advance(1);
    g.h.route(GUIID::DIALOG_PIPES, R"({"c":1})");
    // The water was one second into its run; ten more would have finished it and posted a pass if
    // its timer had survived.
    g.h.advance(10);
    EXPECT_TRUE(g.posts.empty());
    EXPECT_FALSE(s->timer->isValid());
}

TEST(Pipes, MidPlaySnapshot)
{
    JobGame g(1);
    auto s = Open(g);
    ASSERT_NE(s, nullptr);
    Solve(g);
    // Stops part of the way through the run, so the picture shows filled and dry pipes together.
    g.h.advance(3.1);
    EXPECT_TRUE(g.h.snapshot("jobs_pipes").ok);
}
