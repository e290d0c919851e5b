// The chat log on the headless GL3 device: a line the test server sends with two colour
// tags shows its first word in the first colour and its second in the second.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "netgame/NetIds.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tests/netgame/NetGameTestSupport.h"

namespace {

// The engine on the headless view, started and stopped by the chat fixture.
using ChatDevice = devicetest::HeldDevice;

class ChatPixels : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        nettest::NetGameFixture::SetUp();
        device.SetUp();
        Chat_Clear();
        // One 20-pixel line at the top of the 64 x 64 view, from x 2.
        Chat_SetWidgetRect({2, -20, 60, 64}, 20.0f * 480.0f / 14.0f);
        Chat_Initialise();
        devicetest::Frame([] { ImGuiOverlay_Initialise(); });
    }
    void TearDown() override
    {
        devicetest::Frame([] { ImGuiOverlay_Shutdown(); });
        Chat_Clear();
        device.TearDown();
        nettest::NetGameFixture::TearDown();
    }
    // One frame of the overlay over black.
    void DrawChat()
    {
        devicetest::Frame([&] {
            device.camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            device.camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            ImGuiOverlay_BeginFrame();
            Chat_Draw();
            ImGuiOverlay_EndFrame();
            device.camera->endUpdate();
        });
    }
    ChatDevice device;
};

TEST_F(ChatPixels, AServerLineShowsEachWordInItsTagsColour)
{
    JoinAndSpawn();
    BitStream call;
    BitStream_WriteU32(call, 0xffffffffu);
    const std::string text = "{FF0000}Hi {00FF00}Yo";
    BitStream_WriteU32(call, static_cast<uint32_t>(text.size()));
    call.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    server->SendCall(RPC_CHAT_MESSAGE, call, Client(), 8);
    ASSERT_TRUE(RunUntil([] { return Chat_LineCount() > 0 && Chat_Lines().front().size() == 2; }, 5'000'000));
    const std::vector<ChatSegment> line = Chat_Lines().front();
    EXPECT_EQ(line[0].text, "Hi ");
    EXPECT_EQ(line[1].text, "Yo");

    DrawChat();
    const std::vector<uint8_t> pixels = ChatDevice::Pixels();
    int redFirst = 64, redLast = -1, greenFirst = 64, greenLast = -1, other = 0;
    for (int y = 0; y < devicetest::kSize; ++y)
        for (int x = 0; x < devicetest::kSize; ++x) {
            const devicetest::Pixel p = devicetest::PixelAt(pixels, x, y);
            if (p.r > 150 && p.g < 60 && p.b < 60) {
                redFirst = std::min(redFirst, x);
                redLast = std::max(redLast, x);
            } else if (p.g > 150 && p.r < 60 && p.b < 60) {
                greenFirst = std::min(greenFirst, x);
                greenLast = std::max(greenLast, x);
            } else if (p.r > 150 || p.g > 150 || p.b > 150) {
                ++other;  // neither colour at full strength (white would be the line's own)
            }
        }
    ASSERT_GE(redLast, 0) << "no red word";
    ASSERT_GE(greenLast, 0) << "no green word";
    EXPECT_LT(redLast, greenFirst);
    // Each word where its run's offset puts it.
    EXPECT_NEAR(redFirst, 2, 3);
    EXPECT_NEAR(greenFirst, 2 + line[1].x, 4);
    EXPECT_EQ(other, 0);
}

}  // namespace
