// The server's texts drawn from their pictures (each text drawn once into a page, laid over
// the frame after) against the same texts drawn letter by letter, on the headless GL3
// device, at the client's sizes: the same pixels, the same areas for taps.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/TextDraw.h"
#include "src/renderer/OffscreenOverlay.h"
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
    // With layer, the texts go as the server pool draws them: from the layer when it holds
    // them (whether it did is left in fromLayer).
    std::vector<uint8_t> Draw(int32_t width, int32_t height, bool pictures, bool layer = false,
                              bool* fromLayer = nullptr)
    {
        devicetest::Frame([&] {
            if (pictures)
                TextDraw_PreparePictures();
            else
                TextDraw_ReleasePictures();
            if (between)
                between();
            camera->beginUpdate();
            rw::RGBA grey = {90, 110, 130, 255};
            camera->clear(&grey, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            ImGuiOverlay_BeginFrame(width, height);
            std::vector<CTextDraw*> order;
            for (auto& draw : draws)
                order.push_back(draw.get());
            const bool laid = layer && TextDraw_DrawFromLayer(order.data(), order.size());
            if (fromLayer)
                *fromLayer = laid;
            if (!laid)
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
    std::function<void()> between;  // runs after the pictures are prepared, before the frame
    // The texts of every kind made anew for a width x height screen and drawn letter by
    // letter; the areas they leave for taps in areas.
    std::vector<uint8_t> KindsLetterByLetter(int32_t width, int32_t height, std::vector<CRect>* areas);
    // count opaque full-width boxes a pixel apart on a screen height pixels tall, each its
    // own colour.
    void AddFullWidthBoxes(int count, int32_t height)
    {
        for (int i = 0; i < count; ++i) {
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
    }
};

// Texts of every kind in the view's corner of the canvas of a width x height screen: boxed,
// outlined, centred and right-aligned, several lines and colours, half-transparent.
struct TextKind {
    uint8_t flags, outline;
    float x, y, letterHeight, sizeX, sizeY;
    uint8_t colour[4], box[4];
    const char* text;
};
constexpr TextKind kTextKinds[] = {
    {1, 1, 0.05f, 0.05f, 0.35f, 0.6f, 1.0f, {255, 255, 255, 255}, {0, 0, 0, 128}, "Boxed_and_outlined"},
    {0, 0, 0.1f, 0.3f, 0.5f, 0, 1.0f, {255, 200, 40, 200}, {0, 0, 0, 0}, "~r~Red~w~ and ~h~light"},
    {8, 1, 0.5f, 0.45f, 0.3f, 0.4f, 1.0f, {40, 255, 90, 255}, {0, 0, 0, 0}, "Centred~n~two lines"},
    {5, 0, 0.9f, 0.65f, 0.3f, 0.45f, 1.0f, {255, 255, 255, 160}, {200, 30, 30, 200}, "Right"},
    {1, 0, 0.2f, 0.8f, 0.4f, 0.5f, 0.0f, {255, 255, 255, 255}, {30, 30, 200, 255}, "box alone"},
};

TextDrawData KindRecord(const TextKind& k, int32_t screenWidth, int32_t screenHeight)
{
    const float cx = 640.0f * float(devicetest::kSize) / float(screenWidth);
    const float cy = 448.0f * float(devicetest::kSize) / float(screenHeight);
    TextDrawData record{};
    record.flags = k.flags;
    record.letterHeight = k.letterHeight * (screenWidth > 320 ? 1.0f : 2.0f);
    std::memcpy(record.colour, k.colour, 4);
    std::memcpy(record.boxColour, k.box, 4);
    record.sizeX = k.sizeX * cx;
    record.sizeY = k.sizeY;
    record.outline = k.outline;
    record.style = 1;
    record.x = k.x * cx;
    record.y = k.y * cy;
    return record;
}

std::vector<uint8_t> TextDrawPictures::KindsLetterByLetter(int32_t width, int32_t height, std::vector<CRect>* areas)
{
    draws.clear();
    for (const TextKind& k : kTextKinds)
        draws.emplace_back(new CTextDraw(KindRecord(k, width, height), k.text, uint16_t(draws.size())));
    std::vector<uint8_t> letters = Draw(width, height, false);
    for (auto& d : draws)
        areas->push_back(d->DrawnArea());
    return letters;
}

int CountDiffering(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int differ = 0;
    for (int y = 0; y < devicetest::kSize; ++y)
        for (int x = 0; x < devicetest::kSize; ++x)
            differ += !devicetest::Near(PixelAt(a, x, y), PixelAt(b, x, y), 2);
    return differ;
}

TEST_F(TextDrawPictures, GiveThePixelsOfTheTextsDrawnLetterByLetter)
{
    struct Screen {
        int32_t width, height;
    } screens[] = {{320, 180}, {1280, 720}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height);
        const auto& kinds = kTextKinds;
        std::vector<CRect> areas;
        const std::vector<uint8_t> letters = KindsLetterByLetter(screen.width, screen.height, &areas);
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
    AddFullWidthBoxes(kCount, height);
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

// The layer: the texts' pictures laid into one picture, laid over the frame as the pool
// draws them, gives the pixels of the texts drawn letter by letter and their tap areas; a
// text changed after the layer was laid (the server's call between the frame's steps) is
// not drawn from it, and the next frame's layer holds it.
TEST_F(TextDrawPictures, TheLayerGivesThePixelsOfTheTextsAndFollowsTheirChanges)
{
    struct Screen {
        int32_t width, height;
    } screens[] = {{320, 180}, {1280, 720}};
    for (const Screen& screen : screens) {
        SCOPED_TRACE(testing::Message() << screen.width << " x " << screen.height);
        std::vector<CRect> areas;
        const std::vector<uint8_t> letters = KindsLetterByLetter(screen.width, screen.height, &areas);
        bool fromLayer = false;
        const std::vector<uint8_t> layered = Draw(screen.width, screen.height, true, true, &fromLayer);
        EXPECT_TRUE(fromLayer);
        EXPECT_EQ(CountDiffering(letters, layered), 0);
        for (size_t i = 0; i + 1 < draws.size(); ++i) {  // the last is a box alone
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(draws[i]->DrawnArea().left, areas[i].left);
            EXPECT_FLOAT_EQ(draws[i]->DrawnArea().right, areas[i].right);
            EXPECT_FLOAT_EQ(draws[i]->DrawnArea().bottom, areas[i].bottom);
        }
        // A new text after the layer was laid: the texts are drawn one by one, the new one
        // letter by letter.
        between = [&] { draws[1]->SetText("~g~Changed"); };
        const std::vector<uint8_t> changedLetters = Draw(screen.width, screen.height, true, true, &fromLayer);
        between = nullptr;
        EXPECT_FALSE(fromLayer);
        EXPECT_GT(CountDiffering(changedLetters, layered), 0);
        const std::vector<uint8_t> changedLayer = Draw(screen.width, screen.height, true, true, &fromLayer);
        EXPECT_TRUE(fromLayer);
        EXPECT_EQ(CountDiffering(changedLayer, changedLetters), 0);
        // A text gone: the layer no longer matches until it is laid again.
        draws.pop_back();
        Draw(screen.width, screen.height, true, true, &fromLayer);
        EXPECT_TRUE(fromLayer);
    }
}

// More texts than the pages hold: the layer takes the rest letter by letter, and the
// frame still lays it alone.
TEST_F(TextDrawPictures, TheLayerHoldsTheTextsThePagesHaveNoRoomFor)
{
    const int32_t width = 1280, height = 720;
    constexpr int kCount = 60;
    AddFullWidthBoxes(kCount, height);
    const std::vector<uint8_t> letters = Draw(width, height, false);
    Draw(width, height, true);
    int withPicture = 0;
    for (auto& d : draws)
        withPicture += d->HasPicture();
    EXPECT_LT(withPicture, kCount);
    bool fromLayer = false;
    EXPECT_EQ(CountDiffering(Draw(width, height, true, true, &fromLayer), letters), 0);
    EXPECT_TRUE(fromLayer);
}

// A 2D pass into a texture of its own between frames (a new car's number plate, 256 x 64)
// is not the screen: the texts keep their pictures and the layer, with the same pixels.
TEST_F(TextDrawPictures, StayWhenAPlateIsDrawnBetweenFrames)
{
    const int32_t width = 320, height = 180;
    std::vector<CRect> areas;
    const std::vector<uint8_t> letters = KindsLetterByLetter(width, height, &areas);
    bool fromLayer = false;
    Draw(width, height, true, true, &fromLayer);
    ASSERT_TRUE(fromLayer);
    rw::Raster* raster = nullptr;
    rw::Texture* texture = nullptr;
    rw::Camera* plate = nullptr;
    devicetest::Frame([&] {
        raster = rw::Raster::create(256, 64, 0, rw::Raster::CAMERATEXTURE | rw::Raster::C8888);
        texture = raster ? rw::Texture::create(raster) : nullptr;
        plate = texture ? rw::Camera::create() : nullptr;
        if (!plate)
            return;
        plate->frameBuffer = raster;
        plate->zBuffer = nullptr;
        OffscreenOverlayPass pass;
        const uint8_t white[4] = {255, 255, 255, 255};
        OffscreenOverlay_Begin(pass, plate, 256, 64, white);
        ImGuiOverlay_AddRectFilled(10, 10, 100, 40, 0xff000000u);
        OffscreenOverlay_End(pass, plate);
    });
    ASSERT_TRUE(plate);
    const std::vector<uint8_t> after = Draw(width, height, true, true, &fromLayer);
    EXPECT_TRUE(fromLayer);
    for (size_t i = 0; i < draws.size(); ++i)
        EXPECT_TRUE(draws[i]->HasPicture()) << i;
    EXPECT_EQ(CountDiffering(after, letters), 0);
    devicetest::Frame([&] {
        plate->frameBuffer = nullptr;
        plate->destroy();
        texture->raster = nullptr;
        texture->destroy();
        raster->destroy();
    });
}

// The layer is laid over the frame only where its texts reach (in squares): texts in the
// view's corner lay a corner of the screen, with the pixels they give drawn letter by
// letter; boxes down the whole screen lay all of it, its short last row too.
TEST_F(TextDrawPictures, TheLayerIsLaidOnlyWhereItsTextsReach)
{
    struct Case {
        const char* what;
        int32_t width, height;
        bool corner;  // the texts of every kind in the view's corner, else full-width boxes
        int64_t least, most;
    } cases[] = {
        {"corner, small screen", 320, 180, true, 1, int64_t(devicetest::kSize + 16) * (devicetest::kSize + 16)},
        {"corner, large screen", 1280, 720, true, 1, int64_t(devicetest::kSize + 16) * (devicetest::kSize + 16)},
        {"boxes down the screen", 320, 180, false, 320 * 180, 320 * 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<CRect> areas;
        std::vector<uint8_t> letters;
        if (c.corner) {
            letters = KindsLetterByLetter(c.width, c.height, &areas);
        } else {
            draws.clear();
            AddFullWidthBoxes(c.height, c.height);
            letters = Draw(c.width, c.height, false);
        }
        bool fromLayer = false;
        const std::vector<uint8_t> layered = Draw(c.width, c.height, true, true, &fromLayer);
        EXPECT_TRUE(fromLayer);
        EXPECT_EQ(CountDiffering(letters, layered), 0);
        EXPECT_GE(TextDraw_LayerArea(), c.least);
        EXPECT_LE(TextDraw_LayerArea(), c.most);
    }
}

}  // namespace
