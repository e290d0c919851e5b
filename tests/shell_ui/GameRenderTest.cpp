// Preview requests: pictures go to the oldest request with their id, in order; requests
// that never get their picture expire instead of taking a later one; the requests
// reach the native side's snapshot queue as posted.

#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/GameRender.h"
#include "hud/ModelSnapshots.h"
#include "platform/ui/Image.h"
#include "src/skel/apple/EventQueue.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {

struct RenderScene {
    uiharness::ScreenHarness h;
    GameRender& render = GameRender::shared();
    std::vector<std::string> calls;
    RenderScene()
    {
        render.reset();
        EventQueue_Drain();
        ModelSnapshots_TakePending();
    }
    ~RenderScene() { render.reset(); }
    RenderCompletion note(const std::string& name)
    {
        return [this, name](std::shared_ptr<ui::Image>) { calls.push_back(name); };
    }
    void model(int64_t id, const std::string& name)
    {
        render.requestRender(0, id, 1000, 1, 1, note(name), 20, 180, -45, 0, 0, 0, 0.9f);
    }
    // What reached the native side's snapshot queue.
    std::vector<ModelSnapshotRequest> native()
    {
        EventQueue_Drain();
        return ModelSnapshots_TakePending();
    }
};

}  // namespace

TEST(GameRender, PicturesGoToTheOldestRequestsWithTheirIdInOrder)
{
    RenderScene s;
    s.model(1000, "first");
    s.model(1000, "second");
    s.render.completeRender(42, nullptr);
    EXPECT_TRUE(s.calls.empty()) << "nothing waits under 42";
    s.render.completeRender(1000, nullptr);
    s.render.completeRender(1000, nullptr);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(s.render.queue.empty());
}

TEST(GameRender, ACompletionThatRequestsAgainGetsTheNextPicture)
{
    RenderScene s;
    int round = 0;
    std::function<void(std::shared_ptr<ui::Image>)> again = [&](std::shared_ptr<ui::Image>) {
        ++round;
        if (round == 1)
            s.render.requestRender(2, 5, 7, 1, 1, again, 0, 0, 0, 0, 0, 0, 1);
    };
    s.render.requestRender(2, 5, 7, 1, 1, again, 0, 0, 0, 0, 0, 0, 1);
    s.render.completeRender(5, nullptr);
    EXPECT_EQ(round, 1);
    ASSERT_EQ(s.render.queue.size(), 1u) << "the new request waits; the served one is gone";
    s.render.completeRender(5, nullptr);
    EXPECT_EQ(round, 2);
}

TEST(GameRender, ARequestThatNeverGetsItsPictureDoesNotStealALaterOne)
{
    RenderScene s;
    s.render.requestRenderNamed(8572, "missing_texture", s.note("lost"));
    s.h.advance(GameRender::kRequestLifetime + 1);
    s.render.requestRenderNamed(8572, "card_texture", s.note("card"));
    s.render.completeRender(8572, nullptr);
    EXPECT_EQ(s.calls, (std::vector<std::string>{"card"}));
    EXPECT_TRUE(s.render.queue.empty());
}

TEST(GameRender, TheQueueIsBounded)
{
    RenderScene s;
    for (size_t i = 0; i < GameRender::kMaxPending + 5; ++i)
        s.model(static_cast<int64_t>(i), "m");
    EXPECT_EQ(s.render.queue.size(), GameRender::kMaxPending);
    EXPECT_EQ(s.render.queue.front().id, 5) << "the oldest went first";
}

TEST(GameRender, RequestsReachTheNativeSnapshotQueueAsPosted)
{
    RenderScene s;
    s.render.requestRender(7, 300, 411, 3, 3, s.note("car"), 26, 180, 0, 20, 20, 20, 0.82f);
    s.render.requestRenderNamed(9, "hud_icon", s.note("icon"));
    s.render.requestRenderPair(10, 2, "А123ВС", "77", s.note("plate"), 20, 180, -45, 0.83f);
    auto pending = s.native();
    ASSERT_EQ(pending.size(), 3u);
    EXPECT_EQ(pending[0].kind, 7);
    EXPECT_EQ(pending[0].requestId, 300);
    EXPECT_EQ(pending[0].modelId, 411);
    EXPECT_EQ(pending[0].colour2, 3);
    EXPECT_FLOAT_EQ(pending[0].vectorA[0], 26);
    EXPECT_FLOAT_EQ(pending[0].vectorB[2], 20);
    EXPECT_FLOAT_EQ(pending[0].zoom, 0.82f);
    EXPECT_EQ(pending[1].requestId, 9);
    EXPECT_STREQ(pending[1].textureName, "hud_icon");
    EXPECT_EQ(pending[2].requestId, 10);
    EXPECT_EQ(pending[2].second, 2);
    EXPECT_STREQ(pending[2].plateText, "\xC0\x31\x32\x33\xC2\xD1") << "Windows-1251";
    EXPECT_STREQ(pending[2].regionText, "77");
    EXPECT_FLOAT_EQ(pending[2].vectorA[2], -45);
}

TEST(GameRender, RequestsThatCannotCrossTheBridgeAreNotQueued)
{
    RenderScene s;
    s.render.requestRenderNamed(1, "😀", s.note("x"));
    s.render.requestRender(0, int64_t(1) << 40, 1, 1, 1, s.note("y"), 0, 0, 0, 0, 0, 0, 1);
    s.render.requestRenderPair(2, 1, "ok", "日本", s.note("z"), 0, 0, 0, 1);
    EXPECT_TRUE(s.render.queue.empty());
    EXPECT_TRUE(s.native().empty());
}
