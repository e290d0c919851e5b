// What the server writes on the screen, on the headless GL3 device: text draws on the
// 640 x 448 canvas right of the safe inset, a 3D label over its projected point within
// its draw distance, and a timed screen text until its time is up.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/ScreenText.h"
#include "hud/Sprite2d.h"
#include "hud/TextDraw.h"
#include "hud/TextLabel.h"
#include "netgame/NetIds.h"
#include "netgame/NetTextPools.h"
#include "src/core/Timer.h"
#include "src/skel/apple/ios.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "transport/HuffmanStringCodec.h"

namespace {

using devicetest::Near;
using devicetest::Pixel;
using devicetest::PixelAt;

using TextDevice = devicetest::HeldDevice;

// The player stands at the camera (the origin).
struct PlayerAtTheCamera : TextLabelWorld {
    bool ReferencePosition(CVector* out) override
    {
        *out = CVector(0, 0, 0);
        return true;
    }
};

void WriteFloat(BitStream& s, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    BitStream_WriteU32(s, bits);
}

class ServerTextPixels : public nettest::NetGameFixture {
protected:
    void SetUp() override
    {
        nettest::NetGameFixture::SetUp();
        device.SetUp();
        savedInset = SkelSafeAreaOffset;
        savedTime = CTimer::GetTimeInMilliseconds();
        TextLabel_SetWorld(&world);
        devicetest::Frame([] { ImGuiOverlay_Initialise(); });
    }
    void TearDown() override
    {
        ScreenText_Clear();
        TextLabel_SetWorld(nullptr);
        devicetest::Frame([&] {
            game.reset();  // its text draws hold sprites
            pNetGame = nullptr;
            if (dictionary) {
                rw::TexDictionary::setCurrent(nullptr);
                dictionary->destroy();
            }
            ImGuiOverlay_Shutdown();
        });
        SkelSafeAreaOffset = savedInset;
        CTimer::SetTimeInMilliseconds(savedTime);
        device.TearDown();
        nettest::NetGameFixture::TearDown();
    }
    // One frame of the overlay over a cleared screen: labels, timed texts, text draws; with
    // pictures, the texts' pictures and their layer prepared first, as the game's frame does.
    std::vector<uint8_t> Draw(rw::RGBA background, bool pictures = false)
    {
        devicetest::Frame([&] {
            if (pictures)
                TextDraw_PreparePictures();
            device.camera->beginUpdate();
            device.camera->clear(&background, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            ImGuiOverlay_BeginFrame();
            game->GetLabelPool()->Draw();
            ScreenText_Draw();
            game->GetTextDrawPool()->Draw();
            ImGuiOverlay_EndFrame();
            device.camera->endUpdate();
        });
        return TextDevice::Pixels();
    }
    void ShowTextDraw(uint16_t id, const TextDrawData& record, const std::string& text)
    {
        BitStream s;
        BitStream_WriteU16(s, id);
        s.WriteBytes(reinterpret_cast<const uint8_t*>(&record), sizeof record);
        BitStream_WriteU16(s, static_cast<uint16_t>(text.size()));
        s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
        ASSERT_TRUE(server->SendCall(RPC_TEXTDRAW_SHOW, s, Client(), 9));
    }
    // A current texture dictionary holding one blue texel named name.
    void BlueTexture(const char* name)
    {
        devicetest::Frame([&] {
            rw::Raster* raster = rw::Raster::create(1, 1, 0, rw::Raster::TEXTURE | rw::Raster::C8888);
            uint8_t* texel = raster->lock(0, rw::Raster::LOCKWRITE | rw::Raster::LOCKNOFETCH);
            const uint8_t blue[4] = {0, 0, 255, 255};
            std::memcpy(texel, blue, 4);
            raster->unlock(0);
            rw::Texture* texture = rw::Texture::create(raster);
            std::snprintf(texture->name, sizeof texture->name, "%s", name);
            dictionary = rw::TexDictionary::create();
            dictionary->add(texture);
            rw::TexDictionary::setCurrent(dictionary);
        });
    }

    TextDevice device;
    PlayerAtTheCamera world;
    rw::TexDictionary* dictionary = nullptr;
    float savedInset = 0;
    uint32_t savedTime = 0;
};

TextDrawData Blank()
{
    TextDrawData r{};
    r.colour[0] = r.colour[1] = r.colour[2] = r.colour[3] = 255;
    return r;
}

TEST_F(ServerTextPixels, TextDrawsFromTheServerLieOnTheCanvasRightOfTheInset)
{
    // 64 x 64 pixels with an inset of 8: texts and boxes take 56 / 640 pixels a unit
    // across, everything 64 / 448 a unit down.
    SkelSafeAreaOffset = 8.0f;
    BlueTexture("white_LD_SPAC");
    JoinAndSpawn();

    // A box only (size y 0) at (160, 112), 14 letters high: from (22, 16) to its right
    // edge 400 units from the inset (43), 20 pixels down.
    TextDrawData box = Blank();
    box.flags = 1;
    box.style = 1;
    box.letterHeight = 14.0f;
    box.sizeX = 400;
    box.x = 160;
    box.y = 112;
    box.boxColour[0] = 0, box.boxColour[1] = 255, box.boxColour[2] = 0, box.boxColour[3] = 255;
    ShowTextDraw(1, box, "_");
    // A sprite on the right quarter, upper half: (50, 0) to (64, 32).
    TextDrawData sprite = Blank();
    sprite.style = CTextDraw::kStyleSprite;
    sprite.x = 480;
    sprite.sizeX = 160;
    sprite.sizeY = 224;
    ShowTextDraw(2, sprite, "LD_SPAC:White");
    // Nothing drawn, but as wide as the canvas: the inset strip goes black.
    TextDrawData wide = Blank();
    wide.style = CTextDraw::kStyleNone;
    wide.sizeX = 640;
    ShowTextDraw(3, wide, "");
    ASSERT_TRUE(RunUntil([&] { return game->GetTextDrawPool()->GetAt(3) != nullptr; }, 5'000'000));

    const std::vector<uint8_t> pixels = Draw({255, 255, 255, 255});
    const struct {
        const char* where;
        int x, y;
        Pixel colour;
    } cases[] = {
        {"inside the box", 30, 25, {0, 255, 0, 255}},
        {"box's top left", 23, 17, {0, 255, 0, 255}},
        {"box's bottom right", 42, 35, {0, 255, 0, 255}},
        {"left of the box", 20, 25, {255, 255, 255, 255}},
        {"right of the box", 45, 25, {255, 255, 255, 255}},
        {"under the box", 30, 38, {255, 255, 255, 255}},
        {"sprite", 57, 16, {0, 0, 255, 255}},
        {"sprite's left edge", 51, 2, {0, 0, 255, 255}},
        {"left of the sprite", 48, 16, {255, 255, 255, 255}},
        {"under the sprite", 57, 34, {255, 255, 255, 255}},
        {"inset strip", 3, 50, {0, 0, 0, 255}},
        {"inset strip's edge", 7, 5, {0, 0, 0, 255}},
        {"canvas beside the strip", 10, 50, {255, 255, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(Near(PixelAt(pixels, c.x, c.y), c.colour, 8)) << c.where;

    // From the texts' pictures and their layer (the frame after the first has them): the
    // same pixels.
    Draw({255, 255, 255, 255}, true);
    const std::vector<uint8_t> laid = Draw({255, 255, 255, 255}, true);
    int differ = 0;
    for (int y = 0; y < devicetest::kSize; ++y)
        for (int x = 0; x < devicetest::kSize; ++x)
            differ += !Near(PixelAt(laid, x, y), PixelAt(pixels, x, y), 2);
    EXPECT_EQ(differ, 0);
    devicetest::Frame([] { TextDraw_ReleasePictures(); });
}

TEST_F(ServerTextPixels, TheServerLogoSitsInTheLowerLeftCornerWhileShown)
{
    BlueTexture("logozkkestrel");
    JoinAndSpawn();
    CNetTextDrawPool& pool = *game->GetTextDrawPool();
    pool.SetLogoShown(true);  // before any logo: nothing to draw
    EXPECT_TRUE(Near(PixelAt(Draw({255, 255, 255, 255}), 5, 60), {255, 255, 255, 255}));

    // The server choice names the logo: from 395 of 448 units down to the bottom, 105
    // units across (56 to 64 and 0 to 10 pixels here).
    pool.SetServerLogo("kestrel.example", 1, 0, 0);
    const std::vector<uint8_t> shown = Draw({255, 255, 255, 255});
    EXPECT_TRUE(Near(PixelAt(shown, 5, 60), {0, 0, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(shown, 5, 54), {255, 255, 255, 255}));
    EXPECT_TRUE(Near(PixelAt(shown, 12, 60), {255, 255, 255, 255}));
    pool.SetLogoShown(false);
    EXPECT_TRUE(Near(PixelAt(Draw({255, 255, 255, 255}), 5, 60), {255, 255, 255, 255}));
}

// Where the label's red letters fall on the screen; count 0 when none.
struct Letters {
    int count = 0, left = 64, right = -1, top = 64, bottom = -1;
};
// minimum: how strongly red a pixel must be (small letters are mostly their edges).
Letters RedLetters(const std::vector<uint8_t>& pixels, int minimum = 150)
{
    Letters l;
    for (int y = 0; y < devicetest::kSize; ++y)
        for (int x = 0; x < devicetest::kSize; ++x) {
            const Pixel p = PixelAt(pixels, x, y);
            if (p.r > minimum && p.g < p.r / 2 && p.b < p.r / 2) {
                ++l.count;
                l.left = std::min(l.left, x);
                l.right = std::max(l.right, x);
                l.top = std::min(l.top, y);
                l.bottom = std::max(l.bottom, y);
            }
        }
    return l;
}

TEST_F(ServerTextPixels, ALabelStandsCentredOverItsPointWithinItsDrawDistance)
{
    JoinAndSpawn();
    // Straight ahead of the camera, 5 units away: the middle of the screen.
    BitStream s;
    BitStream_WriteU16(s, 12);
    BitStream_WriteU32(s, 0xff0000ffu);
    WriteFloat(s, 0);
    WriteFloat(s, 0);
    WriteFloat(s, 5);
    WriteFloat(s, 10);
    BitStream_WriteU8(s, 0);
    BitStream_WriteU16(s, 0xFFFF);
    BitStream_WriteU16(s, 0xFFFF);
    const std::string text = "HH";
    HuffmanStringCodec::Instance()->EncodeString(text.data(), static_cast<int>(text.size()), s, 0);
    ASSERT_TRUE(server->SendCall(RPC_LABEL_CREATE, s, Client(), 9));
    ASSERT_TRUE(RunUntil([&] { return game->GetLabelPool()->GetAt(12) != nullptr; }, 5'000'000));

    const Letters one = RedLetters(Draw({0, 0, 0, 255}));
    ASSERT_GT(one.count, 0) << "no label";
    EXPECT_NEAR((one.left + one.right) / 2.0, 31.5, 2.0) << "centred on the point";
    EXPECT_GE(one.top, 31) << "one line starts at the point";
    const float lineHeight = game->GetLabelPool()->GetAt(12)->GetFontSize();

    struct Case {
        const char* name;
        CVector position;
        uint16_t player;  // 0xFFFF none
        const char* text;
        bool drawn;
    } cases[] = {
        {"exactly at its draw distance", CVector(0, 0, 10), 0xFFFF, "HH", true},
        {"a hair beyond it", CVector(0, 0, 10.01f), 0xFFFF, "HH", false},
        {"behind the camera", CVector(0, 0, -5), 0xFFFF, "HH", false},
        {"on a player who is not there: the offset as a world point", CVector(0, 0, 5), 77, "HH", true},
        {"two lines start a line higher", CVector(0, 0, 5), 0xFFFF, "HH\nHH", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        game->GetLabelPool()->Remove(12);
        game->GetLabelPool()->Create(12, c.text, 0xff0000ffu, c.position, false, c.player, 0xFFFF, 10.0f);
        const Letters l = RedLetters(Draw({0, 0, 0, 255}));
        EXPECT_EQ(l.count > 0, c.drawn);
        if (c.drawn && std::strchr(c.text, '\n')) {
            EXPECT_NEAR(l.top, one.top - lineHeight, 2.0);
        }
    }
}

TEST_F(ServerTextPixels, ATimedScreenTextShowsUntilItsTimeIsUp)
{
    JoinAndSpawn();
    CTimer::SetTimeInMilliseconds(20'000);
    BitStream s;
    BitStream_WriteU32(s, 0);  // style 0: centred, 30 units high from the middle down
    BitStream_WriteU32(s, 1500);
    const std::string text = "~r~HH";
    BitStream_WriteU32(s, static_cast<uint32_t>(text.size()));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    ASSERT_TRUE(server->SendCall(RPC_SCREEN_TEXT, s, Client(), 9));
    ASSERT_TRUE(RunUntil([] { return ScreenText_Get(0) != nullptr; }, 5'000'000));

    // 30 units of a 64-pixel screen: letters 4 pixels high.
    const Letters shown = RedLetters(Draw({0, 0, 0, 255}), 40);
    ASSERT_GT(shown.count, 0);
    EXPECT_GE(shown.top, 31) << "from the middle of the screen down";

    CTimer::SetTimeInMilliseconds(21'500);
    ScreenText_Process();
    EXPECT_GT(RedLetters(Draw({0, 0, 0, 255}), 40).count, 0) << "still there at its last millisecond";
    CTimer::SetTimeInMilliseconds(21'501);
    ScreenText_Process();
    EXPECT_EQ(RedLetters(Draw({0, 0, 0, 255}), 40).count, 0);
}

}  // namespace
