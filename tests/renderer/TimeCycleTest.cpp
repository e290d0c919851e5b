// The time cycle: reading data/timecyc.json (conversions and refusals), the blend between
// time slots and weathers, the brightness, the covered counter and the sun ring.
#include "src/renderer/TimeCycle.h"

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/FileMgr.h"
#include "tests/support/TestFiles.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace {

// Text of the log calls since the last clear, run together. The tests search it for a piece of a
// message, so it has to be emptied before a step whose own message matters.
std::string gTimeCycleLog;
void CaptureTimeCycleLog(const char* text) { gTimeCycleLog += text; }

// A valid file whose every slot of every weather holds base, with the value at
// [weather][slot][key] replaced by the callers' edits.
nlohmann::json UniformFile(int ambientRed = 10)
{
    // Neighbouring keys hold different numbers, so a component read into the wrong table is likely
    // to show. ambientRed tells two files apart: the refusal test keeps 77 in the tables while it
    // offers files holding 5.
    nlohmann::json slot = {
        {"AmbientRGB", {ambientRed, 20, 30}}, {"AmbientPhysicalRGB", {1, 2, 3}}, {"DirectionalRGB", {4, 5, 6}},
        {"SkyTopRGB", {7, 8, 9}},             {"SkyBottomRGB", {10, 11, 12}},     {"SunCoreRGB", {13, 14, 15}},
        {"SunCoronaRGB", {16, 17, 18}},       {"CloudRGB", {19, 20, 21}},         {"FluffyBottomRGB", {22, 23, 24}},
        {"WaterRGBA", {25, 26, 27, 28}},      {"PostFX1ARGB", {0, 1, 2, 3}},      {"PostFX2ARGB", {4, 5, 6, 7}},
        {"SunSize", 1},                       {"SpriteSize", 2},                  {"SpriteBrght", 3},
        {"Shad", 100},                        {"LightShad", 50},                  {"PoleShad", 25},
        {"FarClip", 800},                     {"FogStart", 200},                  {"LightGnd", 1},
    };
    nlohmann::json weather = nlohmann::json::array();
    for (int s = 0; s < kTimeCycleSlots; ++s)
        weather.push_back(slot);
    // The file nests weather first and slot second, file[weather][slot], while the tables run the
    // other way, slot by slot with the 22 weathers of a slot side by side.
    nlohmann::json file = nlohmann::json::array();
    for (int w = 0; w < kTimeCycleWeathers; ++w)
        file.push_back(weather);
    return file;
}

// Goes through text and LoadFromText, so the parser and its checks run just as for a file on disk.
// Edits to the JSON have to be made before this call.
bool Load(const nlohmann::json& file)
{
    const std::string text = file.dump();
    return CTimeCycle::LoadFromText(text.c_str(), text.size());
}

// Index into a table for one slot and weather: slot 4 of weather 0 is 4 * 22 + 0 = 88.
int Entry(int slot, int weather) { return slot * kTimeCycleWeathers + weather; }

// Sets up the log capture and a fresh ms_current around each test. ms_tables is not restored, so a
// test that looks at blended values has to load its own file first.
class TimeCycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gTimeCycleLog.clear();
        DebugLog_SetSink(CaptureTimeCycleLog);
        // The covered counter and the place in the sun ring carry over from one UpdateWith to the
        // next, so without this reset a test would start from where the previous one stopped.
        CTimeCycle::ms_current = TimeCycleCurrent{};
    }
    void TearDown() override
    {
        // Done here as well as in the test that installs it: a failed ASSERT leaves that test
        // early, and the recorder would then stay installed for later ones.
        TimeCycle_SetSunShadowSink(nullptr);
        DebugLog_SetSink(nullptr);
        CTimeCycle::ms_current = TimeCycleCurrent{};
    }

    // Sky-top red of every slot = 10 * slot for weather 0 and 100 + 10 * slot for weather 1.
    static nlohmann::json SlotRamp()
    {
        // Weather 0 stays within 0 to 70 and weather 1 within 100 to 170, so the blended number
        // alone tells which slots and which weather went into it.
        nlohmann::json file = UniformFile();
        for (int s = 0; s < kTimeCycleSlots; ++s) {
            file[0][s]["SkyTopRGB"][0] = 10 * s;
            file[1][s]["SkyTopRGB"][0] = 100 + 10 * s;
        }
        return file;
    }
};

TEST_F(TimeCycleTest, TheSlotAndFactorFollowTheHourTable)
{
    // The cases place slot starts at 0, 5, 6, 7, 12, 20 and 22 hours. The fraction is the way from
    // one start to the next: 9.5 gives (9.5 - 7) / (12 - 7) = 0.5. Slot 7 runs to 24 and blends
    // towards slot 0, and 30 hours is held at 23.999 instead of running past the table.
    struct Case {
        float hours;
        int slot, next;
        float fraction;
    } const cases[] = {
        {0.0f, 0, 1, 0.0f},      {2.5f, 0, 1, 0.5f},       {5.0f, 1, 2, 0.0f},  {6.5f, 2, 3, 0.5f},
        {9.5f, 4 - 1, 4, 0.5f},  {12.0f, 4, 5, 0.0f},      {20.0f, 6, 7, 0.0f}, {23.0f, 7, 0, 0.5f},
        {23.0f + 59.0f / 60.0f, 7, 0, (23.0f + 59.0f / 60.0f - 22.0f) / 2.0f}, {30.0f, 7, 0, (23.999f - 22.0f) / 2.0f},
    };
    for (const Case& c : cases) {
        // No case expects -1, so an output that FindSlot leaves unwritten fails the checks below.
        int slot = -1, next = -1;
        float fraction = -1.0f;
        CTimeCycle::FindSlot(c.hours, slot, next, fraction);
        EXPECT_EQ(slot, c.slot) << c.hours;
        EXPECT_EQ(next, c.next) << c.hours;
        EXPECT_NEAR(fraction, c.fraction, 1e-4f) << c.hours;
    }
}

TEST_F(TimeCycleTest, CurrentValuesBlendTwoSlotsAndTwoWeathers)
{
    ASSERT_TRUE(Load(SlotRamp()));
    // Slots are blended within each weather and then the two weathers with each other. At 6:30
    // weather 0 gives (20 + 30) / 2 = 25 and weather 1 gives (120 + 130) / 2 = 125; with
    // interpolation 0.5 that makes (25 + 125) / 2 = 75.
    struct Case {
        int hour, minute;
        float interpolation;
        int skyTopRed;
    } const cases[] = {
        {5, 0, 0.0f, 10},    // exactly at a slot start: that slot alone
        {6, 30, 0.0f, 25},   // halfway from slot 2 to slot 3
        {23, 0, 0.0f, 35},   // slot 7 towards slot 0 over 22..24
        {23, 59, 0.0f, 0},   // nearly slot 0: 70 * (1 - 0.99) truncated
        {6, 30, 1.0f, 125},  // the new weather alone
        {6, 30, 0.5f, 75},   // the two weathers half each
    };
    for (const Case& c : cases) {
        TimeCycleInputs in;
        in.hour = c.hour;
        in.minute = c.minute;
        in.oldWeather = 0;
        in.newWeather = 1;
        in.interpolation = c.interpolation;
        CTimeCycle::UpdateWith(in);
        EXPECT_EQ(CTimeCycle::ms_current.skyTop[0], c.skyTopRed) << c.hour << ":" << c.minute << " u " << c.interpolation;
        // The file has no key for a fog colour; the current fog takes the colour of the sky's
        // bottom.
        EXPECT_EQ(CTimeCycle::ms_current.fog[0], CTimeCycle::ms_current.skyBottom[0]);
    }
}

TEST_F(TimeCycleTest, FileNumbersAreConvertedAsStored)
{
    nlohmann::json file = UniformFile();
    // The order matters: 1.5 becomes 1 and then 10, where multiplying first would give 15.
    file[0][4]["SunSize"] = 1.5;             // integer part first, then times ten
    // 300 - 256 = 44, so a number too large for a byte wraps and is neither clamped to 255 nor
    // refused.
    file[0][4]["AmbientRGB"][0] = 300;       // low eight bits
    file[0][4]["SkyTopRGB"] = {true, 7.9, -0.5, 99};  // booleans and truncation; extra ignored
    file[0][4]["FarClip"] = 70000;           // low sixteen bits, signed
    file[0][4]["Shad"] = false;
    ASSERT_TRUE(Load(file));
    const TimeCycleTables& t = CTimeCycle::ms_tables;
    const int e = Entry(4, 0);
    EXPECT_EQ(t.sunSize[e], 10);
    EXPECT_EQ(t.ambient[0][e], 44);
    EXPECT_EQ(t.skyTop[0][e], 1);
    EXPECT_EQ(t.skyTop[1][e], 7);
    EXPECT_EQ(t.skyTop[2][e], 0);
    // 70000 - 65536 = 4464, which still fits a signed short and so stays positive.
    EXPECT_EQ(t.farClip[e], static_cast<int16_t>(70000 & 0xFFFF));
    EXPECT_EQ(t.shadow[e], 0);
    // FluffyBottomRGB also fills this second table; the file has no key of its own for it. The
    // same goes for the filter below, whose values the loader supplies itself.
    EXPECT_EQ(t.fluffyBottom2[2][e], 24);
    EXPECT_EQ(t.filter[1][e], 200);
    EXPECT_EQ(t.postFx1[3][e], 3);

    // Relies on the default inputs meaning 12:00 in weather 0, where slot 4 counts alone; the
    // edits above were made in that slot and nowhere else. Scales differ in the result: the sun
    // size is divided by ten again, the ambient by 255, and the filter stays on the 0 to 255
    // scale.
    TimeCycleInputs noon;
    CTimeCycle::UpdateWith(noon);
    EXPECT_FLOAT_EQ(CTimeCycle::ms_current.sunSize, 1.0f);
    EXPECT_NEAR(CTimeCycle::ms_current.ambient[0], 44.0f / 255.0f, 1e-6f);
    EXPECT_FLOAT_EQ(CTimeCycle::ms_current.filter[0], 200.0f);
}

TEST_F(TimeCycleTest, BadFilesAreRefusedWithAMessageAndChangeNothing)
{
    // The value that has to survive all the refusals. The refused files hold 5 here, so a loader
    // that stored while it was still checking would show it, above all with the fault in weather
    // 21 slot 7, the last entry read.
    ASSERT_TRUE(Load(UniformFile(77)));
    struct Case {
        const char* name;
        std::string text;
        const char* logged;
    };
    // Makes one change to an otherwise valid file, so the refusal can come from nothing but that
    // change.
    auto edited = [](auto edit) {
        nlohmann::json file = UniformFile(5);
        edit(file);
        return file.dump();
    };
    // Where it matters the logged text names the weather, slot or key at fault. The last case is
    // exactly kTimeCycleFileLimit long, so the limit itself is already refused, and with the
    // length message and not the JSON one.
    const Case cases[] = {
        {"not JSON", "[[{", "not readable JSON"},
        {"not an array", "{}", "fewer than 22 weathers"},
        {"21 weathers", edited([](nlohmann::json& f) { f.erase(21); }), "fewer than 22 weathers"},
        {"7 slots", edited([](nlohmann::json& f) { f[13].erase(7); }), "weather 13 of data/timecyc.json holds fewer than 8"},
        {"slot not an object", edited([](nlohmann::json& f) { f[2][3] = 5; }), "weather 2 slot 3"},
        {"missing key", edited([](nlohmann::json& f) { f[21][7].erase("LightGnd"); }), "\"LightGnd\" is missing"},
        {"string number", edited([](nlohmann::json& f) { f[0][0]["FarClip"] = "800"; }), "\"FarClip\""},
        {"short colour", edited([](nlohmann::json& f) { f[0][0]["WaterRGBA"] = {1, 2, 3}; }), "\"WaterRGBA\""},
        {"colour of strings", edited([](nlohmann::json& f) { f[0][0]["CloudRGB"] = {"a", 2, 3}; }), "\"CloudRGB\""},
        {"colour not an array", edited([](nlohmann::json& f) { f[0][0]["SkyTopRGB"] = 3; }), "\"SkyTopRGB\""},
        {"too long", std::string(kTimeCycleFileLimit, ' '), "longer than"},
    };
    for (const Case& c : cases) {
        // Without this the message of an earlier case could satisfy the searches below.
        gTimeCycleLog.clear();
        EXPECT_FALSE(CTimeCycle::LoadFromText(c.text.c_str(), c.text.size())) << c.name;
        EXPECT_NE(gTimeCycleLog.find("[Error]: time cycle: "), std::string::npos) << c.name;
        EXPECT_NE(gTimeCycleLog.find(c.logged), std::string::npos) << c.name << ": " << gTimeCycleLog;
        EXPECT_EQ(CTimeCycle::ms_tables.ambient[0][Entry(0, 0)], 77) << c.name;
    }
}

TEST_F(TimeCycleTest, InitialiseReadsTheDataFolderAndRefusesAMissingFile)
{
    // The process id keeps test runs that go on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("timecycle_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Skel_SetDataDirectory(folder.c_str());
    CFileManager::Initialise();

    // Comes before the sample is written, while the folder is still empty; the same call succeeds
    // once the file is there.
    EXPECT_FALSE(CTimeCycle::Initialise());
    EXPECT_NE(gTimeCycleLog.find("[Error]: time cycle: data/timecyc.json is missing"), std::string::npos);

    ASSERT_TRUE(SampleTimeCycle_Write(folder.string()));
    gTimeCycleLog.clear();
    EXPECT_TRUE(CTimeCycle::Initialise());
    EXPECT_NE(gTimeCycleLog.find("[Debug]: CTimeCycle ready\n"), std::string::npos);

    // The sample file: a bright blue noon sky, a dark night one.
    TimeCycleInputs in;
    in.hour = 12;
    CTimeCycle::UpdateWith(in);
    // A copy, because the next UpdateWith overwrites ms_current.
    const TimeCycleCurrent noon = CTimeCycle::ms_current;
    in.hour = 0;
    CTimeCycle::UpdateWith(in);
    const TimeCycleCurrent night = CTimeCycle::ms_current;
    EXPECT_GT(noon.skyTop[2], 150);
    EXPECT_LT(night.skyTop[2], 60);
    EXPECT_GT(noon.ambient[0], night.ambient[0]);
    EXPECT_GT(noon.farClip, night.farClip);

    Skel_SetDataDirectory("");
    CFileManager::Initialise();
    std::filesystem::remove_all(folder);
}

TEST_F(TimeCycleTest, BrightnessRaisesTheAmbientWithoutDividingByZero)
{
    // In the second case the raised values are 10, 5 and 5 over 255, and the factor 0.06 * 255 / 5
    // = 3.06 turns them into 0.12, 0.06 and 0.06. That division by the largest component is what a
    // black ambient must not reach.
    struct Case {
        int red, green, blue;
        uint32_t brightness;
        float expected[3];
    } const cases[] = {
        // k = 2: every component raised by the largest, M = 51/255 = 0.2 (above 0.06).
        {51, 25, 0, 384, {0.4f, 25.0f / 255.0f + 0.2f, 0.2f}},
        // M = 5/255 below 0.06: the raised values are stretched by 0.06 / M.
        {5, 0, 0, 384, {10.0f / 255.0f * (0.06f * 51.0f), 0.06f, 0.06f}},
        // A black ambient stays black instead of turning to NaN.
        {0, 0, 0, 384, {0.0f, 0.0f, 0.0f}},
        // 256 and below leave the ambient alone.
        {51, 25, 0, 256, {0.2f, 25.0f / 255.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        nlohmann::json file = UniformFile();
        // All slots and weathers get the same colour, so the blend returns it unchanged and the
        // hour plays no part.
        for (auto& weather : file)
            for (auto& slot : weather)
                slot["AmbientRGB"] = {c.red, c.green, c.blue};
        ASSERT_TRUE(Load(file));
        TimeCycleInputs in;
        in.brightness = c.brightness;
        CTimeCycle::UpdateWith(in);
        for (int i = 0; i < 3; ++i) {
            EXPECT_FALSE(std::isnan(CTimeCycle::ms_current.ambient[i]));
            EXPECT_NEAR(CTimeCycle::ms_current.ambient[i], c.expected[i], 1e-4f)
                << c.red << " " << c.green << " " << c.blue << " component " << i;
        }
    }
}

TEST_F(TimeCycleTest, LookingSteeplyDownLengthensTheFarClipUpToItsLimit)
{
    ASSERT_TRUE(Load(UniformFile()));
    TimeCycleInputs in;
    in.cameraForwardZ = -0.95f;
    // More updates than the counter needs, which shows that it stops at 64.
    for (int i = 0; i < 70; ++i)
        CTimeCycle::UpdateWith(in);
    EXPECT_EQ(CTimeCycle::ms_current.coveredCounter, 64);
    CTimeCycle::UpdateWith(in);
    EXPECT_GE(CTimeCycle::ms_current.farClip, 650.0f);

    // With a level view the covered zone alone holds the counter at its top. With neither of the
    // two it falls by one an update, from 64 to 63.
    in.cameraForwardZ = 0.0f;
    in.coveredZone = true;
    CTimeCycle::UpdateWith(in);
    EXPECT_EQ(CTimeCycle::ms_current.coveredCounter, 64);
    in.coveredZone = false;
    CTimeCycle::UpdateWith(in);
    EXPECT_EQ(CTimeCycle::ms_current.coveredCounter, 63);
}

TEST_F(TimeCycleTest, TheSunRingKeepsOneDirectionPerFrame)
{
    ASSERT_TRUE(Load(UniformFile()));
    TimeCycleInputs in;
    in.hour = 6;
    CTimeCycle::UpdateWith(in);
    const int first = CTimeCycle::ms_current.sunSlot;
    const CVector six = CTimeCycle::GetSunDirection();
    // 06:00: angle pi / 2, so the direction is (1, 1, 0.2) normalised; its shadow sun is 09:45.
    EXPECT_NEAR(six.x, 1.0f / std::sqrt(2.04f), 1e-5f);
    EXPECT_NEAR(six.z, 0.2f / std::sqrt(2.04f), 1e-5f);
    // SunDirectionAt takes minutes after midnight: 9 * 60 + 45 = 585.
    EXPECT_NEAR(CTimeCycle::GetShadowSunDirection().x, CTimeCycle::SunDirectionAt(585.0f).x, 1e-5f);
    in.hour = 12;
    // One update per place in the ring, so the last one lands on the first place again and
    // replaces the 06:00 direction there. At 12:00 the angle is pi and the direction before
    // normalising has the squared length 1 + 0 + 1.44, which makes z about 0.77.
    for (int i = 0; i < kTimeCycleSunRing; ++i)
        CTimeCycle::UpdateWith(in);
    EXPECT_EQ(CTimeCycle::ms_current.sunSlot, first);
    EXPECT_NEAR(CTimeCycle::GetSunDirection().z, 1.2f / std::sqrt(1.0f + 1.44f), 1e-5f);
}

struct SunShadowCall {
    int32_t slot;
    float x, y;
};
// Global because the sink is a plain function with no pointer for the caller's own data.
std::vector<SunShadowCall> gSunShadowCalls;
void RecordSunShadow(int32_t slot, float x, float y) { gSunShadowCalls.push_back({slot, x, y}); }

TEST_F(TimeCycleTest, EachFramesNewSunGoesToTheShadowSinkWithItsSlot)
{
    ASSERT_TRUE(Load(UniformFile()));
    gSunShadowCalls.clear();
    TimeCycle_SetSunShadowSink(RecordSunShadow);
    TimeCycleInputs in;
    for (int32_t hour : {6, 18}) {
        in.hour = hour;
        CTimeCycle::UpdateWith(in);
    }
    TimeCycle_SetSunShadowSink(nullptr);
    CTimeCycle::UpdateWith(in);  // no sink: nobody is called
    ASSERT_EQ(gSunShadowCalls.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const CVector sun = CTimeCycle::SunDirectionAt(i == 0 ? 360.0f : 1080.0f);
        // The third update, made without a sink, moved the ring on once more, so the two recorded
        // slots lie two and one behind the current one. The ring size is added before subtracting
        // because % of a negative number is negative in C++: from slot 0 the first call was in the
        // last slot but one.
        EXPECT_EQ(gSunShadowCalls[i].slot, (CTimeCycle::ms_current.sunSlot + kTimeCycleSunRing - 2 + int32_t(i)) %
                                               kTimeCycleSunRing);
        EXPECT_NEAR(gSunShadowCalls[i].x, sun.x, 1e-6f);
        EXPECT_NEAR(gSunShadowCalls[i].y, sun.y, 1e-6f);
    }
}

}  // namespace
