// Preview requests: each completion runs once with the picture of its own request,
// however ids repeat, pictures come late or requests come in bursts; requests the
// native side cannot answer or never received complete with no image; the requests
// reach the native side's snapshot queue as posted.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "app/shell/GameRender.h"
#include "hud/ModelSnapshots.h"
#include "platform/ui/Image.h"
#include "src/skel/apple/EventQueue.h"
#include "tools/screenharness/ScreenHarness.h"

namespace {

// The native renderer's stand-in: a skin is a 512 x 512 picture whose first pixel
// carries the model id, an object or vehicle an 8 x 8 one (cheaper by the hundred); a
// texture "texN" is a 4 x 2 picture carrying N, any other name cannot be made; a plate
// carries its plate type.
bool Draw(const ModelSnapshotRequest& request, ModelSnapshotPicture& picture)
{
    int tag = request.modelId;
    picture.width = picture.height = request.kind == kSnapshotKindSkin ? 512 : 8;
    if (request.kind == kSnapshotKindTexture) {
        if (std::strncmp(request.textureName, "tex", 3) != 0)
            return false;
        tag = std::atoi(request.textureName + 3);
        picture.width = 4;
        picture.height = 2;
    } else if (request.kind == kSnapshotKindPlate) {
        tag = request.second;
    }
    picture.rgba.assign(size_t(picture.width) * size_t(picture.height) * 4, 255);
    picture.rgba[0] = uint8_t(tag);
    picture.rgba[1] = uint8_t(tag >> 8);
    return true;
}

// The tag a picture carries; -1 for no image.
int Tag(const std::shared_ptr<ui::Image>& image) { return image ? image->rgba()[0] | image->rgba()[1] << 8 : -1; }

using Calls = std::vector<std::pair<std::string, int>>;

struct RenderScene {
    uiharness::ScreenHarness h;
    GameRender& render = GameRender::shared();
    Calls calls;  // (completion, tag of what it got) in the order they ran
    RenderScene()
    {
        render.reset();
        EventQueue_Drain();
        ModelSnapshots_TakePending();
        ModelSnapshots_SetRenderer(Draw);
    }
    ~RenderScene()
    {
        ModelSnapshots_SetRenderer(nullptr);
        EventQueue_Drain();
        ModelSnapshots_TakePending();
        render.reset();
    }
    RenderCompletion note(const std::string& name)
    {
        return [this, name](std::shared_ptr<ui::Image> image) { calls.emplace_back(name, Tag(image)); };
    }
    void model(int64_t id, int64_t model, const std::string& name)
    {
        render.requestRender(0, id, model, 1, 1, note(name), 20, 180, -45, 0, 0, 0, 0.9f);
    }
    // One native frame: the app's events drained and every pending request answered;
    // then the UI thread runs what the answers queued.
    void nativeFrame()
    {
        EventQueue_Drain();
        ModelSnapshots_RenderPending();
        h.settle();
    }
    // What reached the native side's snapshot queue (taken: the native side loses it).
    std::vector<ModelSnapshotRequest> native()
    {
        EventQueue_Drain();
        return ModelSnapshots_TakePending();
    }
};

}  // namespace

TEST(GameRender, PicturesGoToTheRequestsWithTheirIdInOrder)
{
    RenderScene s;
    s.model(1000, 1, "first");
    s.model(1000, 2, "second");
    s.render.completeRender(-7, nullptr);
    EXPECT_TRUE(s.calls.empty()) << "nothing waits for that picture";
    s.nativeFrame();
    EXPECT_EQ(s.calls, (Calls{{"first", 1}, {"second", 2}}));
    EXPECT_TRUE(s.render.queue.empty());
}

TEST(GameRender, ACompletionThatRequestsAgainGetsTheNextPicture)
{
    RenderScene s;
    int round = 0;
    std::vector<int> tags;
    std::function<void(std::shared_ptr<ui::Image>)> again = [&](std::shared_ptr<ui::Image> image) {
        tags.push_back(Tag(image));
        if (++round == 1)
            s.render.requestRender(2, 5, 8, 1, 1, again, 0, 0, 0, 0, 0, 0, 1);
    };
    s.render.requestRender(2, 5, 7, 1, 1, again, 0, 0, 0, 0, 0, 0, 1);
    s.nativeFrame();
    EXPECT_EQ(tags, (std::vector<int>{7}));
    ASSERT_EQ(s.render.queue.size(), 1u) << "the new request waits; the served one is gone";
    s.nativeFrame();
    EXPECT_EQ(tags, (std::vector<int>{7, 8}));
}

TEST(GameRender, ARequestThatNeverGetsItsPictureDoesNotStealALaterOne)
{
    RenderScene s;
    s.render.requestRenderNamed(8572, "tex7", s.note("lost"));
    EXPECT_EQ(s.native().size(), 1u);  // and the native side loses it
    s.render.requestRenderNamed(8572, "tex9", s.note("card"));
    s.nativeFrame();
    EXPECT_EQ(s.calls, (Calls{{"lost", -1}, {"card", 9}})) << "the lost request is known lost, not served";
    EXPECT_TRUE(s.render.queue.empty());
}

TEST(GameRender, APictureThatComesLateStillReachesItsOwnRequest)
{
    RenderScene s;
    s.model(5, 1, "early");
    s.h.advance(11);
    s.model(5, 2, "later");
    s.nativeFrame();
    EXPECT_EQ(s.calls, (Calls{{"early", 1}, {"later", 2}}));
}

TEST(GameRender, APauseLosesNoPictureInFlight)
{
    RenderScene s;
    s.model(300, 1, "a");
    s.render.requestRenderPair(301, 3, "A123BC", "77", s.note("plate"), 20, 180, -45, 0.83f);
    EventQueue_Drain();  // the native side has the requests, then the app is put away
    s.h.advance(15);
    ModelSnapshots_RenderPending();
    s.h.settle();
    EXPECT_EQ(s.calls, (Calls{{"a", 1}, {"plate", 3}}));
}

TEST(GameRender, ThreeHundredRowsAtOnceGetThreeHundredPictures)
{
    RenderScene s;
    Calls expected;
    for (int row = 0; row < 300; ++row) {
        s.model(200 + row, row + 1, "row " + std::to_string(row));
        expected.emplace_back("row " + std::to_string(row), row + 1);
    }
    for (int frame = 0; frame < 20 && s.calls.size() < expected.size(); ++frame)
        s.nativeFrame();
    EXPECT_EQ(s.calls, expected);
    EXPECT_TRUE(s.render.queue.empty());
}

TEST(GameRender, WhatCannotBeDrawnCompletesWithNoImage)
{
    RenderScene s;
    s.render.requestRenderNamed(9, "no_such_texture", s.note("missing"));
    s.render.requestRenderNamed(9, "tex3", s.note("found"));
    s.nativeFrame();
    EXPECT_EQ(s.calls, (Calls{{"missing", -1}, {"found", 3}}));
    // A picture whose bytes do not match its size is not sent: the request gets none.
    ModelSnapshots_SetRenderer([](const ModelSnapshotRequest&, ModelSnapshotPicture& picture) {
        picture.width = picture.height = 512;
        picture.rgba.assign(16, 255);
        return true;
    });
    s.model(1, 1, "short");
    s.nativeFrame();
    EXPECT_EQ(s.calls.back(), (std::pair<std::string, int>{"short", -1}));
    ModelSnapshots_SetRenderer(nullptr);  // no renderer yet: every request is answered empty
    s.model(1, 1, "unrendered");
    s.nativeFrame();
    EXPECT_EQ(s.calls.back(), (std::pair<std::string, int>{"unrendered", -1}));
    EXPECT_TRUE(s.render.queue.empty());
}

TEST(GameRender, TheNativeSideHoldsABoundedShareAndTheWaitingAreBounded)
{
    RenderScene s;
    for (size_t i = 0; i < GameRender::kMaxWaiting + 5; ++i)
        s.model(static_cast<int64_t>(i), 1, "m");
    EXPECT_EQ(s.render.queue.size(), GameRender::kMaxWaiting);
    EXPECT_EQ(s.render.queue.front().id, 0) << "the oldest keep their place";
    EXPECT_EQ(s.native().size(), GameRender::kMaxInFlight) << "the event ring never overflows";
    s.h.settle();
    EXPECT_EQ(s.calls.size(), 5u) << "the requests beyond the bound are answered at once, with no image";
    EXPECT_EQ(s.calls.front(), (std::pair<std::string, int>{"m", -1}));
}

TEST(GameRender, RequestsReachTheNativeSnapshotQueueAsPosted)
{
    RenderScene s;
    s.render.requestRender(7, 300, 411, 3, 3, s.note("car"), 26, 180, 0, 20, 20, 20, 0.82f);
    s.render.requestRenderNamed(9, "hud_icon", s.note("icon"));
    s.render.requestRenderPair(10, 2, "А123ВС", "77", s.note("plate"), 20, 180, -45, 0.83f);
    auto pending = s.native();
    ASSERT_EQ(pending.size(), 3u);
    ASSERT_EQ(s.render.queue.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(pending[i].requestId, s.render.queue[i].token) << "the request's own token crosses";
    EXPECT_NE(pending[0].requestId, pending[1].requestId);
    EXPECT_NE(pending[1].requestId, pending[2].requestId);
    EXPECT_EQ(pending[0].kind, 7);
    EXPECT_EQ(pending[0].modelId, 411);
    EXPECT_EQ(pending[0].colour2, 3);
    EXPECT_FLOAT_EQ(pending[0].vectorA[0], 26);
    EXPECT_FLOAT_EQ(pending[0].vectorB[2], 20);
    EXPECT_FLOAT_EQ(pending[0].zoom, 0.82f);
    EXPECT_STREQ(pending[1].textureName, "hud_icon");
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
    EXPECT_TRUE(s.calls.empty()) << "never inside the request";
    s.h.settle();
    EXPECT_EQ(s.calls, (Calls{{"x", -1}, {"y", -1}, {"z", -1}}));
}
