// The server's texts drawn from their pictures (each text drawn once into a page, laid over
// the frame after) against the same texts drawn letter by letter, on the headless GL3
// device, at the client's sizes: the same pixels, the same areas for taps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/TextDraw.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using devicetest::PixelAt;

class TextDrawPictures : public devicetest::Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        devicetest::Frame([] { ImGuiOverlay_Initialise(); });
    }
    void TearDown() override
    {
        devicetest::Frame([&] {
            draws.clear();
            TextDraw_ReleasePictures();
            ImGuiOverlay_Shutdown();
        });
        Gl3DeviceTest::TearDown();
    }
    // One frame of the text draws over a grey screen of width x height (the view shows
    // its top-left corner); with pictures, those of the texts that changed are drawn
    // first, as the game's frame does before its scene.
    std::vector<uint8_t> Draw(int32_t width, int32_t height, bool pictures)
    {
        devicetest::Frame([&] {
            if (pictures)
                TextDraw_PreparePictures();
            else
                TextDraw_ReleasePictures();
            camera->beginUpdate();
            rw::RGBA grey = {90, 110, 130, 255};
            camera->clear(&grey, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            ImGuiOverlay_BeginFrame(width, height);
            for (auto& draw : draws)
                draw->Draw();
            ImGuiOverlay_EndFrame();
            camera->endUpdate();
        });
        return Pixels();
    }
    struct Free {
        void operator()(CTextDraw* d) const { delete d; }
    };
    std::vector<std::unique_ptr<CTextDraw, Free>> draws;
};

TEST_F(TextDrawPictures, GiveThePixelsOfTheTextsDrawnLetterByLetter)
{
    struct Screen {
        int32_t width, height;
    } screens[] = {{320, 180}, {1280, 720}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height);
        // Texts of every kind in the view's corner of the canvas: boxed, outlined,
        // centred and right-aligned, several lines and colours, half-transparent.
        const float cx = 640.0f * float(devicetest::kSize) / float(screen.width);
        const float cy = 448.0f * float(devicetest::kSize) / float(screen.height);
        struct Kind {
            uint8_t flags, outline;
            float x, y, letterHeight, sizeX, sizeY;
            uint8_t colour[4], box[4];
            const char* text;
        } kinds[] = {
            {1, 1, 0.05f, 0.05f, 0.35f, 0.6f, 1.0f, {255, 255, 255, 255}, {0, 0, 0, 128}, "Boxed_and_outlined"},
            {0, 0, 0.1f, 0.3f, 0.5f, 0, 1.0f, {255, 200, 40, 200}, {0, 0, 0, 0}, "~r~Red~w~ and ~h~light"},
            {8, 1, 0.5f, 0.45f, 0.3f, 0.4f, 1.0f, {40, 255, 90, 255}, {0, 0, 0, 0}, "Centred~n~two lines"},
            {5, 0, 0.9f, 0.65f, 0.3f, 0.45f, 1.0f, {255, 255, 255, 160}, {200, 30, 30, 200}, "Right"},
            {1, 0, 0.2f, 0.8f, 0.4f, 0.5f, 0.0f, {255, 255, 255, 255}, {30, 30, 200, 255}, "box alone"},
        };
        draws.clear();
        for (const Kind& k : kinds) {
            TextDrawData record{};
            record.flags = k.flags;
            record.letterHeight = k.letterHeight * (screen.width > 320 ? 1.0f : 2.0f);
            std::memcpy(record.colour, k.colour, 4);
            std::memcpy(record.boxColour, k.box, 4);
            record.sizeX = k.sizeX * cx;
            record.sizeY = k.sizeY;
            record.outline = k.outline;
            record.style = 1;
            record.x = k.x * cx;
            record.y = k.y * cy;
            draws.emplace_back(new CTextDraw(record, k.text, uint16_t(draws.size())));
        }
        const std::vector<uint8_t> letters = Draw(screen.width, screen.height, false);
        std::vector<CRect> areas;
        for (auto& d : draws)
            areas.push_back(d->DrawnArea());
        const std::vector<uint8_t> laid = Draw(screen.width, screen.height, true);
        int drawn = 0, differ = 0;
        for (int y = 0; y < devicetest::kSize; ++y)
            for (int x = 0; x < devicetest::kSize; ++x) {
                const devicetest::Pixel a = PixelAt(letters, x, y), b = PixelAt(laid, x, y);
                drawn += a.r != 90 || a.g != 110 || a.b != 130;
                differ += !devicetest::Near(a, b, 2);
            }
        EXPECT_EQ(differ, 0);
        EXPECT_GT(drawn, devicetest::kSize * devicetest::kSize / 16) << "the texts cover the corner";
        for (size_t i = 0; i < draws.size(); ++i) {
            SCOPED_TRACE(i);
            const bool boxAlone = kinds[i].sizeY == 0.0f;
            EXPECT_EQ(draws[i]->HasPicture(), true);
            if (boxAlone)
                continue;  // draws nothing that a tap could land on
            EXPECT_FLOAT_EQ(draws[i]->DrawnArea().left, areas[i].left);
            EXPECT_FLOAT_EQ(draws[i]->DrawnArea().top, areas[i].top);
            EXPECT_FLOAT_EQ(draws[i]->DrawnArea().right, areas[i].right);
            EXPECT_FLOAT_EQ(draws[i]->DrawnArea().bottom, areas[i].bottom);
        }
        // A new text draws a new picture; the others keep theirs.
        draws[1]->SetText("~g~Changed");
        EXPECT_FALSE(draws[1]->HasPicture());
        EXPECT_TRUE(draws[0]->HasPicture());
        const std::vector<uint8_t> changed = Draw(screen.width, screen.height, true);
        EXPECT_TRUE(draws[1]->HasPicture());
        EXPECT_NE(changed, laid);
    }
}

TEST_F(TextDrawPictures, StayWhenTheScreenHoldsMoreTextsThanThePages)
{
    // Sixty opaque full-width boxes a pixel apart, each its own colour: the view's rows
    // show the top row of each. A page holds twelve such pictures, the pages forty-eight.
    const int32_t width = 1280, height = 720;
    constexpr int kCount = 60;
    draws.clear();
    for (int i = 0; i < kCount; ++i) {
        TextDrawData record{};
        record.flags = 1;
        record.letterHeight = 10.0f;
        record.boxColour[0] = uint8_t(i * 4);
        record.boxColour[1] = uint8_t(255 - i * 4);
        record.boxColour[2] = uint8_t(i * 37);
        record.boxColour[3] = 255;
        record.sizeX = 640.0f;
        record.style = 1;
        record.y = float(i) * 448.0f / float(height);
        draws.emplace_back(new CTextDraw(record, "x", uint16_t(i)));
    }
    const auto withPictures = [&] {
        std::vector<bool> has;
        for (auto& d : draws)
            has.push_back(d->HasPicture());
        return has;
    };
    const auto expectSamePixels = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        int differ = 0;
        for (int y = 0; y < devicetest::kSize; ++y)
            for (int x = 0; x < devicetest::kSize; ++x)
                differ += !devicetest::Near(PixelAt(a, x, y), PixelAt(b, x, y), 2);
        EXPECT_EQ(differ, 0);
    };
    const std::vector<uint8_t> letters = Draw(width, height, false);
    Draw(width, height, true);
    const std::vector<bool> first = withPictures();
    const auto held = std::count(first.begin(), first.end(), true);
    EXPECT_GT(held, 0);
    EXPECT_LT(held, kCount);
    // The next frames keep the same pictures and draw the rest letter by letter, in order.
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        expectSamePixels(Draw(width, height, true), letters);
        EXPECT_EQ(withPictures(), first);
    }
    // New texts for those with pictures: the pages of the old ones are emptied for them.
    for (size_t i = 0; i < draws.size(); ++i)
        if (first[i])
            draws[i]->SetText("y");
    expectSamePixels(Draw(width, height, true), letters);
    EXPECT_EQ(withPictures(), first);
    expectSamePixels(Draw(width, height, true), letters);
    EXPECT_EQ(withPictures(), first);
}

}  // namespace
