// The settings store: the dictionary the settings screen writes, the record read from
// it, and the text the native game gets, also when the user-defaults file is damaged.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <unistd.h>

#include "app/screens/settings/Settings.h"
#include "app/screens/settings/SettingsViewController.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"
#include "tests/screens_settings/SettingsTestSupport.h"

using json = nlohmann::json;
using namespace settingstest;

namespace {

// Round-trip checks on the settings store: a test puts a dictionary into the user defaults,
// directly, as raw file text or through StoredSettings::store(), then reads it back through
// SettingsViewController::currentSettingsJson. That call gives the JSON text for false and the
// Settings record for true, so many tests look at both. The user defaults and the log sink are
// shared by the whole process; the fixture points them at a private directory and at LogLines()
// before a test, and lets go of them afterwards. Faults are counted as captured lines that begin
// with "[Error]".
class SettingsStore : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep runs side by side from sharing a file.
        dir_ = std::filesystem::temp_directory_path() /
               ("settings-store-" + std::to_string(::getpid()) + "-" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that died before TearDown may have left a directory under the same name; its file
        // would break the tests that expect nothing stored.
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // Taken before the path is changed, since TearDown has to put this one back.
        previous_ = ui::UserDefaults::standard().storePath();
        ui::UserDefaults::standard().setStorePath((dir_ / "UserDefaults.json").string());
        // The list is a function static that outlives a test, so lines from the one before would
        // be counted here.
        LogLines().clear();
        DebugLog_SetSink(CaptureLog);
    }
    void TearDown() override
    {
        // The path goes back before the directory is deleted, so the shared defaults don't go on
        // pointing at a removed file.
        DebugLog_SetSink(nullptr);
        ui::UserDefaults::standard().setStorePath(previous_);
        std::filesystem::remove_all(dir_);
    }
    static json TextOf() { return json::parse(std::get<std::string>(SettingsViewController::currentSettingsJson(false))); }
    static Settings RecordOf() { return std::get<Settings>(SettingsViewController::currentSettingsJson(true)); }

    std::filesystem::path dir_;
    std::string previous_;
};

TEST_F(SettingsStore, NothingStoredGivesTheDefaultTextByteForByteAndTheDefaultRecord)
{
    const auto text = std::get<std::string>(SettingsViewController::currentSettingsJson(false));
    // Compared as raw text, not parsed, because key order and spacing count here too.
    EXPECT_EQ(text.size(), 229u);
    EXPECT_EQ(text, kDefaultSettingsText);
    EXPECT_NE(text.find("\"lookBehind\":1, \"speakervol\":100, \"mutemicro\":5"), std::string::npos);
    EXPECT_EQ(RecordOf(), Settings{});
    const Settings d = RecordOf();
    EXPECT_EQ(std::tie(d.res, d.water, d.refl, d.shad, d.dd, d.effect, d.fps, d.ssaa, d.carcontrols),
              std::make_tuple(100, 1, 0, 0, 1, 1, 30, 0, 0));
    EXPECT_EQ(std::tie(d.lookBehind, d.speakervol, d.mutemicro), std::make_tuple(int64_t{1}, int64_t{100}, int64_t{5}));
    EXPECT_EQ(std::tie(d.showspeakers, d.showvoicechat), std::make_tuple(1, 0));
    EXPECT_EQ(ErrorLines(), 0u) << "a first start is not a fault";
}

TEST_F(SettingsStore, AStoredDictionaryBecomesTheRecordWithIntegersForTheFlagsAndNoAimKeys)
{
    json dict = FullDictionary();
    dict["shadowQuality"] = 3;
    dict["fxaa"] = true;
    dict["control"] = 1;
    dict["joysens"] = 0.5;
    dict["camSensX"] = 1.7;
    dict["backView"] = false;
    dict["speakervol"] = 57;
    dict["showvoicechat"] = true;
    StoreDictionary(dict);

    const json j = TextOf();
    // Sixteen keys come from stored entries; the seventeenth is res, which has no entry in the
    // dictionary.
    EXPECT_EQ(j.size(), 17u);
    EXPECT_FALSE(j.contains("aimCamSensX"));
    EXPECT_FALSE(j.contains("aimCamSensY"));
    EXPECT_EQ(j.at("res"), 100) << "never from the store";
    EXPECT_EQ(j.at("shad"), 3);
    EXPECT_EQ(j.at("fps"), 60);
    EXPECT_EQ(j.at("carcontrols"), 1);
    EXPECT_TRUE(j.at("joysens").is_number_float());
    EXPECT_EQ(j.at("joysens"), 0.5);
    // A float 1.7 widened to double would read back as about 1.70000005 and fail this; the
    // shortest form "1.7" parses to the same double as the literal.
    EXPECT_EQ(j.at("camSensX"), 1.7) << "floats are written in their shortest form";
    EXPECT_EQ(j.at("lookBehind"), 0);
    EXPECT_EQ(j.at("speakervol"), 57);
    // The type is checked as well as the value: the dictionary holds true for these, and the text
    // must carry 1.
    for (const char* flag : {"ssaa", "showspeakers", "showvoicechat"}) {
        EXPECT_TRUE(j.at(flag).is_number_integer()) << flag;
        EXPECT_EQ(j.at(flag), 1) << flag;
    }
    const Settings r = RecordOf();
    EXPECT_EQ(r.ssaa, 1);
    EXPECT_FLOAT_EQ(r.joysens, 0.5f);
    EXPECT_EQ(r.lookBehind, 0);
}

// Any one of the sixteen entries the record needs, missing or unusable, gives the whole
// default record (never a mix) and one log line naming it.
TEST_F(SettingsStore, OneMissingOrUnusableEntrySpoilsTheWholeRecordWithOneLogLine)
{
    const char* needed[] = {"reflection", "shadowQuality", "farOfDrawing", "effectQuality", "waterQuality", "fps",
                            "fxaa",       "control",       "joysens",      "camSensX",      "camSensY",     "backView",
                            "speakervol", "mutemicro",     "showspeakers", "showvoicechat"};
    for (const char* key : needed) {
        json dict = FullDictionary();
        dict["shadowQuality"] = 3;  // so that a mix would show
        // With shadowQuality erased the marker 3 is gone, so reflection 2, against a default of 0,
        // takes its place.
        if (std::string(key) == "shadowQuality")
            dict["reflection"] = 2;
        dict.erase(key);
        StoreDictionary(dict);
        // Cleared after storing, so the count below covers just the two reads.
        LogLines().clear();
        EXPECT_EQ(RecordOf(), Settings{}) << key;
        EXPECT_EQ(std::get<std::string>(SettingsViewController::currentSettingsJson(false)), kDefaultSettingsText)
            << key;
        // Must stop the test on failure, because the next line indexes the first log line. The
        // name looked for is the dictionary's key, such as farOfDrawing, not the record's dd.
        ASSERT_EQ(ErrorLines(), 2u) << key;  // one per read
        EXPECT_NE(LogLines()[0].find(key), std::string::npos) << LogLines()[0];
    }
    // Entries that are present but don't fit: 2.5 has a fraction, 3000000000 is above the int32
    // limit of 2147483647, 1e300 is far above the float limit of about 3.4e38, and a flag of 2 is
    // neither 0 nor 1.
    struct Bad {
        const char* key;
        json value;
    } bad[] = {{"shadowQuality", 2.5},       {"fps", "60"},        {"fxaa", "yes"},          {"fxaa", 2},
               {"control", 3000000000LL},    {"joysens", nullptr}, {"backView", json::array()},
               {"showspeakers", json::object()}, {"camSensY", 1e300}};
    for (const auto& b : bad) {
        json dict = FullDictionary();
        dict[b.key] = b.value;
        StoreDictionary(dict);
        EXPECT_EQ(RecordOf(), Settings{}) << b.key << " = " << b.value.dump();
    }
}

// Numbers convert when exact in the target: a Boolean is 0 or 1, a whole double an integer.
TEST_F(SettingsStore, EntriesConvertWhenExact)
{
    struct Case {
        const char* key;
        json value;
        // A row sets one of the two member pointers and leaves the other null, which tells the
        // check below which field to read and at which width.
        int64_t Settings::*i64;
        int32_t Settings::*i32;
        int64_t expected;
    } cases[] = {
        {"backView", true, &Settings::lookBehind, nullptr, 1},
        {"backView", false, &Settings::lookBehind, nullptr, 0},
        {"shadowQuality", 2.0, nullptr, &Settings::shad, 2},
        {"fps", true, nullptr, &Settings::fps, 1},
        {"fxaa", 1, nullptr, &Settings::ssaa, 1},
        {"showspeakers", 0, nullptr, &Settings::showspeakers, 0},
        {"mutemicro", 50, &Settings::mutemicro, nullptr, 50},
    };
    for (const auto& c : cases) {
        json dict = FullDictionary();
        dict[c.key] = c.value;
        StoreDictionary(dict);
        const Settings r = RecordOf();
        EXPECT_EQ(c.i64 ? r.*c.i64 : r.*c.i32, c.expected) << c.key << " = " << c.value.dump();
    }
}

TEST_F(SettingsStore, ADamagedUserDefaultsFileGivesTheDefaultsAndALogLine)
{
    struct Case {
        const char* name;
        std::string fileText;
    } cases[] = {
        {"not JSON", "{\"settings\": {\"fps\": 4"},
        {"settings not a dictionary", R"({"settings": [1, 2, 3]})"},
        {"settings a string", R"({"settings": "fps=60"})"},
        {"a partial dictionary", R"({"settings": {"fps": 60, "fxaa": true}})"},
    };
    for (const auto& c : cases) {
        // The index comes from the element's address, so the loop has to take c by reference.
        const auto path = dir_ / (std::string("defaults-") + std::to_string(&c - cases) + ".json");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // setStorePath names the file.
        std::ofstream(path) << c.fileText;
        LogLines().clear();
        ui::UserDefaults::standard().setStorePath(path.string());
        EXPECT_EQ(RecordOf(), Settings{}) << c.name;
        EXPECT_EQ(std::get<std::string>(SettingsViewController::currentSettingsJson(false)), kDefaultSettingsText)
            << c.name;
        // One line when the file is read, one for each of the two reads above.
        EXPECT_EQ(ErrorLines(), c.fileText.back() == '4' ? 1u : 2u) << c.name << ": the damage is logged";
    }
}

TEST_F(SettingsStore, TheScreensWriterStoresTwentyOneEntriesCutAndRounded)
{
    StoredSettings s;
    s.shadowQuality = 2.9;
    s.fps = 59.7;
    s.usersVolume = 57.8;
    s.microOff = 12.99;
    s.displayUsers = false;
    s.voiceChat = true;
    s.joysens = 0.25;
    s.camSensX = -0.25;
    s.camSensY = 1.04999;
    s.control = 1;
    s.store();
    const json d = StoredDictionary();
    // Four values are stored under two names, such as usersVolume and speakervol; the record is
    // read from the second.
    EXPECT_EQ(d.size(), 21u);
    EXPECT_EQ(d.at("shadowQuality"), 2);
    EXPECT_EQ(d.at("fps"), 59);
    EXPECT_EQ(d.at("usersVolume"), 57);
    EXPECT_EQ(d.at("speakervol"), 57);
    EXPECT_EQ(d.at("microOff"), 12);
    EXPECT_EQ(d.at("mutemicro"), 12);
    EXPECT_EQ(d.at("displayUsers"), false);
    EXPECT_EQ(d.at("showspeakers"), false);
    EXPECT_EQ(d.at("voiceChat"), true);
    EXPECT_EQ(d.at("showvoicechat"), true);
    // The tie 0.25 goes up to 0.3 and -0.25 down to -0.3, while 1.04999 lies under the half and
    // gives 1.0. Comparing with the double 0.3 also rules out a widened float.
    EXPECT_EQ(d.at("joysens"), 0.3);
    EXPECT_EQ(d.at("camSensX"), -0.3);
    EXPECT_EQ(d.at("camSensY"), 1.0);
    EXPECT_EQ(d.at("control"), 1);
    EXPECT_EQ(RecordOf().speakervol, 57);

    s.store();
    EXPECT_EQ(StoredDictionary(), d) << "a second close stores the same entries";
}

TEST(SettingsRounding, OneDecimalPlaceRoundsHalvesAwayFromZero)
{
    // 0.25 and -0.25 are exact in binary, so they are true ties. 1.749 must give 1.7: rounding
    // first to 1.75 would end at 1.8. Whole values keep their ".0" in the text.
    struct Case {
        double value;
        float rounded;
        const char* text;
    } cases[] = {{0.25, 0.3f, "0.3"}, {-0.25, -0.3f, "-0.3"}, {1.0, 1.0f, "1.0"}, {0.66, 0.7f, "0.7"},
                 {1.749, 1.7f, "1.7"}, {0.0, 0.0f, "0.0"},   {2.0, 2.0f, "2.0"}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(RoundToTenth(c.value), c.rounded) << c.value;
        EXPECT_EQ(OneDecimalText(RoundToTenth(c.value)), c.text) << c.value;
    }
}

}  // namespace
