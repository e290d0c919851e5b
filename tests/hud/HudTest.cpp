// The HUD and the dashboard without a screen: the panel's money and ammunition texts and their size,
// the sprite and level bounds, the dashboard's digit places, button rectangles and arcs.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hud/Hud.h"
#include "hud/HudScreen.h"
#include "hud/Speedometer.h"
#include "src/peds/WeaponInfo.h"
#include "src/skel/apple/MainThread.h"
#include "tools/worldgen/HudTextures.h"
#include "tools/worldgen/RadarTiles.h"

namespace {

// The dots are placed by counting characters from the right end, sign included, which is why -123
// becomes "-.123" while 999 stays plain. The returned length must match the finished text without
// its terminator. INT_MIN is in the table because its magnitude does not fit an int32_t.
TEST(HudMoney, GroupsOfThreeAreSeparatedByDotsCountedFromTheRight)
{
    const struct {
        int32_t money;
        const char* text;
    } cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {1234567, "1.234.567"},
        {-1234, "-1.234"},
        {-123, "-.123"},  // the minus sign counts as a character
        {INT_MAX, "2.147.483.647"},
        {INT_MIN, "-2.147.483.648"},
    };
    for (const auto& c : cases) {
        char text[32];
        EXPECT_EQ(Hud_FormatMoney(c.money, text, sizeof text), std::strlen(c.text));
        EXPECT_STREQ(text, c.text) << c.money;
    }
    // Four bytes hold three characters and the terminator, so "1.234.567" ends after "1.2".
    char small[4];
    Hud_FormatMoney(1234567, small, sizeof small);
    EXPECT_STREQ(small, "1.2") << "cut to the buffer";
}

// From 800 x 600 up the panel's texts keep their 12 units; below, the least size, which
// shrinks with a screen lower than 360 pixels.
TEST(HudMoney, ThePanelsTextsKeepTwelveUnitsWhereTheyReadAndTheLeastSizeBelow)
{
    // Twelve units on a 480-unit height give 12 x 600 / 480 = 15 pixels at 600, 18 at 720 and 27
    // at 1080. The same sum gives only 9 at 360 and 4.5 at 180, where the least size takes over.
    const struct {
        float width, height, aspect, size;
    } cases[] = {
        {320, 180, 16.0f / 9.0f, 7.5f},
        {640, 360, 16.0f / 9.0f, kHudLeastPanelTextSize},
        {800, 600, 4.0f / 3.0f, 15.0f},
        {1280, 720, 16.0f / 9.0f, 18.0f},
        {1920, 1080, 16.0f / 9.0f, 27.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        const HudScreen screen{c.width, c.height, 0.0f, c.aspect};
        EXPECT_FLOAT_EQ(Hud_PanelTextSize(screen), c.size);
    }
}

// The weapon table is static and shared by the whole test program, so each test works on it
// between a full copy out and a full copy back.
class HudAmmo : public ::testing::Test {
protected:
    void SetUp() override { std::copy(std::begin(CWeaponInfo::ms_apWeaponInfo), std::end(CWeaponInfo::ms_apWeaponInfo), saved); }
    void TearDown() override { std::copy(std::begin(saved), std::end(saved), CWeaponInfo::ms_apWeaponInfo); }
    // Writes straight into the table without a range check, so the caller must have validated the
    // type first.
    static void Give(int32_t type, int32_t slot, int32_t clip)
    {
        CWeaponInfo::ms_apWeaponInfo[type].m_slot = slot;
        CWeaponInfo::ms_apWeaponInfo[type].m_clipSize = clip;
    }
    CWeaponInfo saved[kNumWeaponTypes];
};

// The total includes the rounds in the clip: 30 in all with 1 loaded reads "29-1". Clip sizes 2
// and 999 are the outermost that split the text, while 1 and 1000 show the total alone. The type
// 37 row divides by ten, so 125 with 25 loaded gives 100 / 10 = 10 and 25 / 10 = 2.
TEST_F(HudAmmo, ClipWeaponsShowTheRestAndTheClipOthersTheTotal)
{
    const struct {
        const char* name;
        int32_t type, slot, clip, inClip, total;
        const char* text;  // null: no text
    } cases[] = {
        {"clip of 2", 22, 2, 2, 1, 30, "29-1"},
        {"clip of 999", 22, 2, 999, 10, 30, "20-10"},
        {"clip of 1", 22, 2, 1, 1, 30, "30"},
        {"clip of 1000", 22, 2, 1000, 10, 30, "30"},
        {"spray can counts tenths", 37, 9, 500, 25, 125, "10-2"},
        {"slot 0", 22, 0, 17, 5, 30, nullptr},
        {"slot 1", 22, 1, 17, 5, 30, nullptr},
        {"type 39", 39, 8, 1, 1, 5, nullptr},
        {"beyond the weapon table", kNumWeaponTypes, 2, 17, 5, 30, nullptr},
        {"negative type", -1, 2, 17, 5, 30, nullptr},
    };
    for (const auto& c : cases) {
        // The last two rows carry types outside the table; without this check Give would write
        // past its ends.
        if (CWeaponInfo::IsValidWeaponType(c.type))
            Give(c.type, c.slot, c.clip);
        char text[32] = "unchanged";
        const bool shown = Hud_FormatAmmo(c.type, c.inClip, c.total, text, sizeof text);
        EXPECT_EQ(shown, c.text != nullptr) << c.name;
        if (c.text) {
            EXPECT_STREQ(text, c.text) << c.name;
        }
    }
}

TEST(HudSprites, IndicesBeyondTheTableAreRefused)
{
    // Both ends are probed from either side, so an off-by-one in the bounds check shows up here.
    EXPECT_EQ(Hud_GetSprite(-1), nullptr);
    EXPECT_EQ(Hud_GetSprite(kHudSpriteCount), nullptr);
    EXPECT_NE(Hud_GetSprite(0), nullptr);
    EXPECT_NE(Hud_GetSprite(kHudSpriteCount - 1), nullptr);
    int named = 0;
    // Inside the table a sprite without a texture has an empty name rather than null, so its first
    // character can be read. Null is returned only from kHudSpriteCount on, as the last check
    // expects.
    for (int32_t i = 0; i < kHudSpriteCount; ++i)
        named += Hud_SpriteName(i)[0] != '\0';
    EXPECT_EQ(named, 45);
    EXPECT_STREQ(Hud_SpriteName(kHudSpriteRuble), "hud_ruble");
    EXPECT_STREQ(Hud_SpriteName(12), "hud_weapon_knife");
    EXPECT_STREQ(Hud_SpriteName(35), "hud_weapon_sniper") << "the rocket launcher shows the sniper rifle's icon";
    EXPECT_STREQ(Hud_SpriteName(43), "viewfinder_128") << "the photo camera shows its viewfinder";
    EXPECT_EQ(Hud_SpriteName(kHudSpriteCount), nullptr);
}

// The sample world brings a picture of its own for every texture the HUD and the dashboard
// name, so that none of them is drawn as the untextured placeholder; each picture has
// something opaque in it.
// The radar's tiles of the sample world: the town's four sections around the world's
// middle and the hamlet's one, with the town's streets and blocks where they stand.
TEST(HudSprites, TheSampleWorldHasRadarTilesOfItsPlaces)
{
    std::map<std::string, TouchTextureImage> tiles;
    // std::move is only a cast here, so image.name is still intact when it is used as the key; the
    // contents move in the assignment itself.
    for (TouchTextureImage& image : SampleWorld_RadarTiles())
        tiles[image.name] = std::move(image);
    // Comparing the whole set of names catches a surplus tile as well as an absent one.
    std::set<std::string> names;
    for (const auto& [name, image] : tiles)
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"radar33", "radar65", "radar66", "radar77", "radar78"}));
    // A world point of section 66 (x 0..500, y 500 down to 0) as its texel's colour.
    const auto at = [&](float x, float y) {
        const TouchTextureImage& t = tiles.at("radar66");
        // Row 0 of the picture is the northern edge, so y runs backwards: (50, 100) lies a tenth
        // of the way across and four fifths of the way down. Keep x below 500 and y above 0,
        // because x = 500 lands in the next row and y = 0 lies past the last one.
        const int32_t u = int32_t(x / 500.0f * float(t.width)), v = int32_t((500.0f - y) / 500.0f * float(t.height));
        const uint8_t* p = &t.rgba[(size_t(v) * size_t(t.width) + size_t(u)) * 4];
        return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    };
    EXPECT_EQ(at(50.0f, 100.0f), 0x5A5E66u) << "a street between the blocks";
    EXPECT_EQ(at(300.0f, 300.0f), 0x4A6E3Cu) << "land beyond the town";
    // Either of two block colours is accepted at this point.
    const uint32_t block = at(117.5f, 117.5f);
    EXPECT_TRUE(block == 0xA89C8Cu || block == 0xC8CED6u) << std::hex << block;
}

// The check runs one way: each wanted name needs a picture, but a picture nobody names does not
// fail the test.
TEST(HudSprites, TheSampleWorldHasAPictureForEveryNamedTexture)
{
    std::set<std::string> pictures;
    for (const TouchTextureImage& image : SampleWorld_HudTextures()) {
        pictures.insert(image.name);
        ASSERT_EQ(image.rgba.size(), size_t(image.width) * size_t(image.height) * 4) << image.name;
        bool opaque = false;
        // Alpha is the fourth byte of each texel, so the scan starts at 3 and stops at the first
        // fully opaque one.
        for (size_t i = 3; i < image.rgba.size() && !opaque; i += 4)
            opaque = image.rgba[i] == 255;
        EXPECT_TRUE(opaque) << image.name;
    }
    std::vector<std::string> wanted;
    for (int32_t i = 0; i < kHudSpriteCount; ++i)
        if (Hud_SpriteName(i)[0] != '\0')
            wanted.push_back(Hud_SpriteName(i));
    // The dashboard's names have no count to loop to; the null after the last one ends the loop.
    for (int32_t i = 0; Speedometer_TextureName(i); ++i)
        wanted.push_back(Speedometer_TextureName(i));
    EXPECT_EQ(wanted.size(), 45u + 32u);
    for (const std::string& name : wanted)
        EXPECT_EQ(pictures.count(name), 1u) << name;
}

TEST(HudLevels, TheServerShowsZeroToHundredHidesWith255AndNothingElse)
{
    const struct {
        uint8_t level;
        bool accepted, shown;
    } cases[] = {{0, true, true}, {100, true, true}, {101, false, true}, {254, false, true}, {255, true, false}};
    for (const auto& c : cases) {
        // Both levels start at 50 and shown in each row, so a refused value can be told from an
        // accepted one: after 101 the level is still 50 and still shown. 255 only hides the gauge,
        // and the stored level stays 50.
        CHud::SetWaterLevel(50);
        CHud::SetSuitLevel(50);
        EXPECT_EQ(CHud::SetWaterLevel(c.level), c.accepted) << int(c.level);
        EXPECT_EQ(CHud::SetSuitLevel(c.level), c.accepted) << int(c.level);
        EXPECT_EQ(CHud::ms_waterShown, c.shown);
        EXPECT_EQ(CHud::ms_suitShown, c.shown);
        EXPECT_EQ(CHud::ms_waterLevel, c.accepted && c.shown ? c.level : 50);
    }
    // The levels are static, so both gauges are left hidden for whatever runs next.
    CHud::SetWaterLevel(255);
    CHud::SetSuitLevel(255);
}

// digit per place, '.' empty, lower case a dim zero.
std::string Places(const SpeedoDigits& d, int count)
{
    std::string s;
    // An empty place is recognised by a negative digit and is tested before the dim flag.
    for (int i = 0; i < count; ++i)
        s += d.digit[i] < 0 ? '.' : d.dim[i] ? 'o' : char('0' + d.digit[i]);
    return s;
}

TEST(SpeedometerDigits, NumbersShowTheirLastPlacesRightAligned)
{
    // Only the last three places survive, so 1234 reads 234, and the sign is dropped. The zeros of
    // 1000 are real digits and stay lit, whereas the leading zeros of 7 are dim or, without the
    // flag, empty.
    const struct {
        int32_t value;
        bool dim;
        const char* places;
    } numbers[] = {
        {0, true, "ooo"}, {0, false, "..."}, {7, true, "oo7"}, {7, false, "..7"}, {150, true, "150"},
        {1234, true, "234"}, {1000, true, "000"}, {-5, true, "oo5"},
    };
    for (const auto& c : numbers)
        EXPECT_EQ(Places(Speedometer_NumberDigits(c.value, c.dim), 3), c.places) << c.value;
    const struct {
        int32_t value;
        const char* places;
    } mileage[] = {{0, "oooooo"}, {5000, "oo5000"}, {1234567, "234567"}, {100001, "100001"}};
    for (const auto& c : mileage)
        EXPECT_EQ(Places(Speedometer_MileageDigits(c.value), 6), c.places) << c.value;
}

// The screen size is global, so it is saved and put back around each test.
class SpeedometerScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedWidth = SkelGlobals.width;
        savedHeight = SkelGlobals.height;
    }
    void TearDown() override
    {
        SkelGlobals.width = savedWidth;
        SkelGlobals.height = savedHeight;
    }
    int32_t savedWidth = 0, savedHeight = 0;
};

TEST_F(SpeedometerScreen, ButtonsLieOnTheArrowsAndTheDialScaledByHeight)
{
    SkelGlobals.width = 1792;
    // C is half the width and U is the height over 448. The dial is 80 units square and ends 10
    // units above the bottom edge; the arrows are 64 by 32 units, centred on the same height of
    // 796 pixels. Kinds without a button give an empty rectangle.
    SkelGlobals.height = 896;  // C = 896, U = 2
    const struct {
        int32_t kind;
        float left, top, right, bottom;
    } cases[] = {
        {kSpeedoButtonRight, 896 + 210, 764, 896 + 338, 828},
        {kSpeedoButtonLeft, 896 - 338, 764, 896 - 210, 828},
        {kSpeedoButtonDial, 896 - 80, 716, 896 + 80, 876},
        {0, 0, 0, 0, 0},
        {4, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const CRect r = Speedometer_GetButtonRect(c.kind);
        EXPECT_FLOAT_EQ(r.left, c.left) << c.kind;
        EXPECT_FLOAT_EQ(r.top, c.top) << c.kind;
        EXPECT_FLOAT_EQ(r.right, c.right) << c.kind;
        EXPECT_FLOAT_EQ(r.bottom, c.bottom) << c.kind;
    }
}

TEST(SpeedometerArc, AStripFromTheCentreInSixDegreeStepsEndingExactlyAtItsEnd)
{
    // Each vertex takes four floats, x, y, u and v; the last argument of the call counts vertices,
    // not floats.
    float v[200 * 4];
    // A full dial: 180 to 360 degrees, 30 steps and the end.
    const int32_t n = Speedometer_ArcVertices(100, 50, 40, 20, 180, 360, SpeedoArcUv::HalfDisc, v, 200);
    // Thirty steps have 31 edge points. Centres sit at the even indices and edges at the odd ones,
    // with one more centre closing the strip: 1 + 2 x 31 = 63, so the last edge is at n - 2.
    ASSERT_EQ(n, 1 + 2 * 31);
    for (int32_t i = 0; i < n; i += 2) {
        EXPECT_FLOAT_EQ(v[i * 4 + 0], 100) << "centre at " << i;
        EXPECT_FLOAT_EQ(v[i * 4 + 1], 50);
        EXPECT_FLOAT_EQ(v[i * 4 + 2], 0.5f);
        EXPECT_FLOAT_EQ(v[i * 4 + 3], 1.0f);
    }
    EXPECT_NEAR(v[1 * 4 + 0], 60, 1e-4) << "first edge at 180 degrees: left";
    EXPECT_NEAR(v[1 * 4 + 2], 0.0f, 1e-6);
    // Screen y grows downwards, so 186 degrees lies above the centre, at about (60.22, 47.91).
    EXPECT_NEAR(v[3 * 4 + 0], 100 - 40 * std::cos(6 * 3.14159265 / 180), 1e-3) << "then 186";
    EXPECT_NEAR(v[3 * 4 + 1], 50 - 20 * std::sin(6 * 3.14159265 / 180), 1e-3);
    EXPECT_NEAR(v[(n - 2) * 4 + 0], 140, 1e-4) << "last edge at 360: right";
    EXPECT_NEAR(v[(n - 2) * 4 + 1], 50, 1e-4);

    // The launch gauge's quarter: centre (1, 0), edge (1 + cos, sin).
    ASSERT_EQ(Speedometer_ArcVertices(0, 0, 1, 1, 90, 93, SpeedoArcUv::Quarter, v, 200), 5);
    EXPECT_FLOAT_EQ(v[2], 1.0f);
    EXPECT_NEAR(v[1 * 4 + 2], 1.0f, 1e-6);
    EXPECT_NEAR(v[1 * 4 + 3], 1.0f, 1e-6);

    // However long the arc, at most 121 vertices; and never more than the room given.
    EXPECT_EQ(Speedometer_ArcVertices(0, 0, 1, 1, 0, 100000, SpeedoArcUv::HalfDisc, v, 200), 121);
    EXPECT_EQ(Speedometer_ArcVertices(0, 0, 1, 1, 0, 360, SpeedoArcUv::HalfDisc, v, 10), 10);
}

}  // namespace
