#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/glview/GLViewHost.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"

namespace {

// The first draw call starts the game thread, which walks its states and records
// frames; the UI thread executes them into the drawable.
TEST(GameThreadTest, FirstDrawCallStartsTheGameThreadWhoseFramesReachTheDrawable)
{
    auto host = glview::ViewHost::CreateHeadless(64, 32);
    ASSERT_NE(host, nullptr);
    Skel_SetStartParams(32, 64, "Player", R"({"fps":1000})", 0.0f);  // portrait: swapped
    host->SetDrawCallback(Skel_DrawFrame);

    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host->Refresh());
    EXPECT_TRUE(SkelThreadStarted);
    EXPECT_EQ(gGameState, GS_PLAYING_GAME);
    EXPECT_EQ(SkelGlobals.width, 64);
    EXPECT_EQ(SkelGlobals.height, 32);
    EXPECT_EQ(SkelGlobals.maxFps, 1000);

    const std::vector<uint8_t> pixels = host->ReadPixels();
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    // Not the black of an empty drawable: the game's cleared view.
    EXPECT_NEAR(pixels[0], 51, 2);
    EXPECT_NEAR(pixels[1], 82, 2);
    EXPECT_NEAR(pixels[2], 115, 2);

    Skel_StopMainThread();
    EXPECT_TRUE(Skel_MainThreadFinished());
}

}  // namespace
