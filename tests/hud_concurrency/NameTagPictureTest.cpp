// Name tags laid from their pictures (each tag's outlined text and bars drawn once into a
// page, laid over the frames after) against the same tags drawn as they are, on the headless
// GL3 device at the client's 320 x 180 and 1280 x 720: the same pixels, over one another too.

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/NameTags.h"
#include "src/core/Vector.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

namespace {

using devicetest::PixelAt;

struct Tag {
    float left, top, depth;  // where its text starts on the screen, pixels; how far off
    const char* text;
    uint32_t colour;  // RGBA, red high
    float health, armour;
};

// Overlapping tags of several colours, with and without armour and bars; the last starts
// left of the screen's edge (drawn as it is, as are tags within 2 pixels of the top or left).
constexpr Tag kTags[] = {
    {3.3f, 2.4f, 10, "Petr_Sidorov [12]", 0xFFAA00FFu, 100, 0},
    {10.7f, 9.8f, 10, "Ivan [3]", 0x22CC66FFu, 37.5f, 80},
    {20.2f, 24.5f, 9, "Anna_Kuznetsova [501]", 0x3366FFFFu, 0, 0},
    {30.5f, 38.1f, 11, "Oleg [7]", 0xFFFFFFFFu, -1, 0},
    {-20.0f, 44.6f, 8, "Very_Long_Name_Over_The_Edge [999]", 0xFF3333FFu, 60, 20},
};

// The point whose tag starts there on a screen of that height: the camera looks down +z from
// the origin (screen x runs towards world -x), its view window 1 by 1 on the 64 x 64 view.
CVector PointOf(const Tag& tag, float screenHeight)
{
    float tw = 0, th = 0;
    ImGuiOverlay_CalcTextSize(tag.text, NameTags_TextSize(screenHeight), &tw, &th);
    const float half = float(devicetest::kSize) / 2, x = tag.left + tw / 2;
    return CVector(-(x / half - 1) * tag.depth, (1 - tag.top / half) * tag.depth, tag.depth);
}

class NameTagPictures : public devicetest::Gl3DeviceTest {
protected:
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        savedHeight_ = SkelGlobals.height;
        savedWidth_ = SkelGlobals.width;
    }
    void TearDown() override
    {
        devicetest::Frame([] {
            NameTags_Shutdown();
            ImGuiOverlay_Shutdown();
        });
        SkelGlobals.width = savedWidth_;
        SkelGlobals.height = savedHeight_;
        Gl3DeviceTest::TearDown();
    }
    // The overlay and the tags made for a screen of width x height (the view shows its
    // top-left corner).
    void Screen(int32_t width, int32_t height)
    {
        devicetest::Frame([&] {
            NameTags_Shutdown();
            ImGuiOverlay_Shutdown();
            SkelGlobals.width = width;
            SkelGlobals.height = height;
            ImGuiOverlay_Initialise();
            NameTags_Initialise();
        });
        width_ = width;
        height_ = height;
    }
    // One game frame: the pictures the last frame wanted, then the tags over a grey screen.
    std::vector<uint8_t> Draw(const std::vector<Tag>& tags, int* laid)
    {
        devicetest::Frame([&] {
            NameTags_PreparePictures();
            camera->beginUpdate();
            rw::RGBA grey = {90, 110, 130, 255};
            camera->clear(&grey, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            ImGuiOverlay_BeginFrame(width_, height_);
            for (const Tag& tag : tags)
                NameTags_DrawTag(PointOf(tag, float(height_)), tag.text, tag.colour, false, tag.health, tag.armour);
            ImGuiOverlay_EndFrame();
            camera->endUpdate();
            *laid = NameTags_LaidPictures();
        });
        return Pixels();
    }
    int32_t width_ = 0, height_ = 0;
    int32_t savedWidth_ = 0, savedHeight_ = 0;
};

struct Comparison {
    int drawn = 0, differ = 0;
};
Comparison Compare(const std::vector<uint8_t>& asDrawn, const std::vector<uint8_t>& laid)
{
    Comparison c;
    for (int y = 0; y < devicetest::kSize; ++y)
        for (int x = 0; x < devicetest::kSize; ++x) {
            const devicetest::Pixel a = PixelAt(asDrawn, x, y), b = PixelAt(laid, x, y);
            c.drawn += a.r != 90 || a.g != 110 || a.b != 130;
            c.differ += !devicetest::Near(a, b, 2);
        }
    return c;
}

TEST_F(NameTagPictures, GiveThePixelsOfTheTagsDrawnAsTheyAreAndFollowTheirChanges)
{
    struct Case {
        int32_t width, height;
    } cases[] = {{320, 180}, {1280, 720}};
    const std::vector<Tag> tags(std::begin(kTags), std::end(kTags));
    const int pictured = int(tags.size()) - 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        Screen(c.width, c.height);
        int laid = -1;
        // The first frame draws every tag as it is; the next lays those it could from pictures.
        const std::vector<uint8_t> asDrawn = Draw(tags, &laid);
        EXPECT_EQ(laid, 0);
        const std::vector<uint8_t> fromPictures = Draw(tags, &laid);
        EXPECT_EQ(laid, pictured);
        const Comparison same = Compare(asDrawn, fromPictures);
        EXPECT_EQ(same.differ, 0);
        EXPECT_GT(same.drawn, devicetest::kSize * devicetest::kSize / 8) << "the tags cover the view";
        EXPECT_EQ(Compare(asDrawn, Draw(tags, &laid)).differ, 0);
        EXPECT_EQ(laid, pictured);

        // A tag whose health changes is drawn as it is for a frame, then from its new picture.
        std::vector<Tag> hurt = tags;
        hurt[1].health = 12.0f;
        const std::vector<uint8_t> hurtDrawn = Draw(hurt, &laid);
        EXPECT_EQ(laid, pictured - 1);
        EXPECT_GT(Compare(asDrawn, hurtDrawn).differ, 0) << "the health bar did not change";
        EXPECT_EQ(Compare(hurtDrawn, Draw(hurt, &laid)).differ, 0);
        EXPECT_EQ(laid, pictured);

        // Moved by a fraction of a pixel, the tags round to the same pixels as drawn there.
        std::vector<Tag> moved = hurt;
        for (Tag& tag : moved)
            tag.left += 0.37f;
        Draw(moved, &laid);
        const std::vector<uint8_t> movedLaid = Draw(moved, &laid);
        Screen(c.width, c.height);  // no pictures: drawn as they are
        const std::vector<uint8_t> movedDrawn = Draw(moved, &laid);
        EXPECT_EQ(laid, 0);
        EXPECT_EQ(Compare(movedDrawn, movedLaid).differ, 0);
    }
}

}  // namespace
