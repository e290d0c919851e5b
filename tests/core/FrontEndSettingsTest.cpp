/*
 * Exercises the loading of saved settings end to end: a byte-exact user settings file and a
 * settings.ini are written into a temporary data directory, the loader runs, and the record, the
 * globals and the calls it makes outwards are compared with what the files held. The binary file
 * is built from a plain set of values, so a test changes one value or cuts the bytes at a known
 * field. Calls to the rest of the game go through links that write into one global recorder, which
 * the fixture resets before it installs them. The user file is applied first, then settings.ini on
 * top, then the derived values, the skin check and the controller keys.
 */
#include "src/core/FrontEndSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "src/core/ControllerNames.h"
#include "src/core/IniFile.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

// ---- A writer for the user settings file (test tooling) ----

struct UserFileValues {
    // Signed, so a test can also describe a negative version. The writer lays out 44 binding slots
    // per device for version 3 and 45 for any other value.
    int32_t version = 4;
    uint32_t videoWidth = 1280, videoHeight = 720, videoDepth = 32, videoMode = 1, videoSubsystem = 3;
    uint8_t byteE = 0;
    // Differs from the 0.0025 the fixture puts in the global, so a read value can be told from an
    // untouched one. Volumes, brightness, draw distance and language likewise differ from the
    // record's defaults.
    float mouseSensitivity = 0.004f;
    uint8_t invertMouse = 0, vehicleSwitch = 0;
    uint8_t effectsVolume = 100, musicVolume = 90, byteF = 1, radioStation = 5, speakerConfig = 2;
    uint8_t audioProvider = 7, acousticModelling = 0;
    uint16_t brightness = 300;
    float drawDistance = 1.2f;
    uint8_t byteC = 1, frameLimiter = 0, preferredDisplayMode = 9;
    // The tests must also create Skins/Mine.bmp for this name to survive loading; without it the
    // skin check replaces the name.
    std::string skinName = "Mine";
    uint8_t controllerMethod = 1, language = 2, showHud = 0;
};

// Builds the file as a flat byte list with no padding between fields, and remembers where each
// named field landed so that tests can cut the file there. Numbers are split into bytes by shifts,
// lowest byte first, so the layout does not depend on the host's byte order: 300 is stored as
// 0x2C, 0x01.
class UserFileWriter
{
public:
    std::vector<uint8_t> bytes;
    // A name written more than once keeps only its last place. For "bindingKey" in a version 4
    // file that is the last slot, at 4 + 179 * 8 = 1436.
    std::map<std::string, std::pair<size_t, size_t>> fields;  // name -> offset, size

    void U8(const char* name, uint8_t v) { Put(name, &v, 1); }
    void U16(const char* name, uint16_t v)
    {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Put(name, b, 2);
    }
    void U32(const char* name, uint32_t v)
    {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        Put(name, b, 4);
    }
    void F32(const char* name, float v)
    {
        uint32_t bits;
        // Copies the bit pattern, so NaN and infinity reach the file unchanged; a numeric cast to
        // an integer would lose them.
        memcpy(&bits, &v, 4);
        U32(name, bits);
    }
    void Fill(const char* name, size_t size, uint8_t value)
    {
        const std::vector<uint8_t> b(size, value);
        Put(name, b.data(), size);
    }
    void Put(const char* name, const uint8_t* b, size_t size)
    {
        // The offset must be taken before the insert below, while the size of the list is still
        // the start of the new field.
        fields[name] = {bytes.size(), size};
        bytes.insert(bytes.end(), b, b + size);
    }
};

// Writes the fields in the order the loader reads them, so the sequence of calls is the file
// format; moving one shifts everything after it. In a version 4 file the slots take 4 * 45 * 8 =
// 1440 bytes, videoWidth starts at 1444 and the whole file is 1776 bytes long.
UserFileWriter WriteUserFile(const UserFileValues& v)
{
    UserFileWriter w;
    w.U32("version", static_cast<uint32_t>(v.version));
    const size_t actions = v.version == 3 ? 44 : 45;
    // Binding slots {key, order}: key = 100 * device + action, order 1.
    for (uint32_t device = 0; device < 4; ++device)
        for (uint32_t action = 0; action < actions; ++action) {
            // Keys differ for every slot, for example 203 for device 2 and action 3.
            w.U32("bindingKey", 100 * device + action);
            w.U32("bindingOrder", 1);
        }
    w.U32("videoWidth", v.videoWidth);
    w.U32("videoHeight", v.videoHeight);
    w.U32("videoDepth", v.videoDepth);
    w.U32("videoMode", v.videoMode);
    w.U32("videoSubsystem", v.videoSubsystem);
    // Filled with a non-zero byte so that a reader that stops short of the end of this gap picks
    // up visibly wrong values rather than harmless zeros.
    w.Fill("unused1", 29, 0xEE);
    w.U8("byteE", v.byteE);
    w.Fill("unused2", 1, 0xEE);
    w.F32("mouseSensitivity", v.mouseSensitivity);
    w.U8("invertMouse", v.invertMouse);
    w.U8("vehicleSwitch", v.vehicleSwitch);
    w.U8("effectsVolume", v.effectsVolume);
    w.U8("musicVolume", v.musicVolume);
    w.U8("byteF", v.byteF);
    w.U8("radioStation", v.radioStation);
    w.U8("speakerConfig", v.speakerConfig);
    w.U8("audioProvider", v.audioProvider);
    w.U8("acousticModelling", v.acousticModelling);
    w.U16("brightness", v.brightness);
    w.F32("drawDistance", v.drawDistance);
    w.U8("byteC", v.byteC);
    w.U8("frameLimiter", v.frameLimiter);
    w.U8("preferredDisplayMode", v.preferredDisplayMode);
    // The field is always 256 bytes, padded with zeros. A name of 256 characters or more fills it
    // completely and leaves no terminator, which one of the tests relies on.
    std::vector<uint8_t> skin(256, 0);
    memcpy(skin.data(), v.skinName.data(), std::min<size_t>(v.skinName.size(), 256));
    w.Put("skinName", skin.data(), skin.size());
    w.U8("controllerMethod", v.controllerMethod);
    w.U8("language", v.language);
    w.U8("showHud", v.showHud);
    return w;
}

// ---- Links that record what the loader hands out ----

struct Recorded {
    std::vector<std::string> calls;
    int loadBindingsCalls = 0;
    int32_t versionSeenByBindings = -1;
    float drawDistanceFactor = -1.0f;
    int cameraMode = -1;
    int debugTextLine = 0;
    int musicScale = -1, effectsScale = -1;
};
// Global because the links are lambdas without captures and receive no context argument, so they
// have nowhere else to put what they see.
Recorded gRecorded;

SettingsFileLinks RecordingLinks()
{
    // Value-initialised, so a link not filled in below is empty rather than indeterminate.
    SettingsFileLinks links{};
    links.setVolumeScales = [](uint8_t music, uint8_t effects) {
        gRecorded.musicScale = music;
        gRecorded.effectsScale = effects;
    };
    links.setDrawDistanceFactor = [](float factor) { gRecorded.drawDistanceFactor = factor; };
    links.setCameraControlMode = [](bool flag) { gRecorded.cameraMode = flag ? 1 : 0; };
    links.enableDebugTextLine = [] { ++gRecorded.debugTextLine; };
    // Reads the version itself from the start of the file, which proves the handle is open and
    // usable at this point. It then moves the position away on purpose: the later fields come out
    // right only if the loader seeks to the end of the slots itself, 1444 for version 4, instead
    // of trusting where the link stopped.
    links.loadControllerBindings = [](int32_t file) {
        ++gRecorded.loadBindingsCalls;
        uint8_t b[4] = {};
        if (CFileManager::Seek(file, 0, 0) == 0 && CFileManager::Read(file, b, 4) == 4)
            gRecorded.versionSeenByBindings = b[0] | b[1] << 8 | b[2] << 16 | b[3] << 24;
        CFileManager::Seek(file, 10, 0);  // leaves the file anywhere
    };
    // Clears and sets share one list of strings, so their relative order can be compared as well
    // as their arguments.
    links.clearBinding = [](int32_t action, int32_t device) {
        gRecorded.calls.push_back("clear " + std::to_string(action) + " " + std::to_string(device));
    };
    links.setBinding = [](int32_t action, int32_t key, int32_t device) {
        gRecorded.calls.push_back("set " + std::to_string(action) + " " + std::to_string(key) + " " +
                                  std::to_string(device));
    };
    return links;
}

// Gives each test an empty data directory, a record with its defaults and known globals. The
// loader writes to globals as well as to the record, so whatever a test depends on has to be put
// back here.
class SettingsFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before the links are set: setting them already calls the volume link, and a
        // later reset would wipe what it recorded.
        gRecorded = Recorded{};
        Settings_SetLinks(RecordingLinks());
        gMouseSensitivity = 0.0025f;
        gInvertMouse = 0;
        gVehicleControlSwitch = 0;
        gBackfaceCulling = 1;
        gJoystickName[0] = '\0';
        gPadButtonsInited = 0;
    }
    void TearDown() override
    {
        // Empty links keep later tests from writing into the recorder, and clearing the parsed ini
        // keeps its keys from leaking into them.
        Settings_SetLinks(SettingsFileLinks{});
        gSettingsIni.Clear();
    }

    void WriteUser(const UserFileWriter& w) { data.Write(kUserSettingsFileName, w.bytes); }
    // Two bytes are enough content, because the skin check in these tests depends on the file's
    // name.
    void WriteSkin(const std::string& name) { data.Write("Skins/" + name, "BM"); }

    TempDataDir data;
    CFrontEndSettings record;
};

// ---- The record ----

TEST(FrontEndSettingsRecord, StartsWithItsDefaults)
{
    const CFrontEndSettings r;
    EXPECT_EQ(r.showHud, 1);
    EXPECT_EQ(r.brightness, 256u);
    EXPECT_FLOAT_EQ(r.drawDistance, 0.9f);
    EXPECT_EQ(r.byteE, 1);
    EXPECT_EQ(r.frameLimiter, 1);
    EXPECT_EQ(r.audioProvider, 157);
    EXPECT_EQ(r.acousticModelling, 1);
    EXPECT_EQ(r.effectsVolume, 49);
    EXPECT_EQ(r.musicVolume, 49);
    EXPECT_FALSE(r.menuActive);
    EXPECT_EQ(r.localeLanguage, 3u);
    EXPECT_EQ(r.language, 0u);
    EXPECT_EQ(r.byteH, 1);
    EXPECT_EQ(r.byteI, 1);
    EXPECT_STREQ(r.skinName, "");
    EXPECT_EQ(r.videoMode, 0u);
}

// Installing the links hands over the current volumes at once, without waiting for a load. The
// values come from the global record, not from a local one.
TEST(FrontEndSettingsRecord, VolumeLinkIsHandedTheRecordVolumesWhenSet)
{
    gRecorded = Recorded{};
    Settings_SetLinks(RecordingLinks());
    EXPECT_EQ(gRecorded.musicScale, FrontEndSettings.musicVolume);
    EXPECT_EQ(gRecorded.effectsScale, FrontEndSettings.effectsVolume);
    Settings_SetLinks(SettingsFileLinks{});
}

// ---- The user settings file ----

TEST_F(SettingsFiles, ReadsEveryFieldOfAVersion4File)
{
    WriteUser(WriteUserFile(UserFileValues{}));
    WriteSkin("Mine.bmp");
    // Both files the load needs are in place by now. There is no settings.ini, so every value
    // checked below comes from the user file or is derived from it.
    LoadUserSettingsFile(record);

    EXPECT_EQ(gRecorded.loadBindingsCalls, 1);
    EXPECT_EQ(gRecorded.versionSeenByBindings, 4);
    EXPECT_EQ(record.videoWidth, 1280u);
    EXPECT_EQ(record.videoHeight, 720u);
    EXPECT_EQ(record.videoDepth, 32u);
    EXPECT_EQ(record.videoMode, 1u);
    EXPECT_EQ(record.videoSubsystem, 3u);
    // Not a field of the file: it follows the loaded videoMode.
    EXPECT_EQ(record.currentVideoMode, 1u);
    EXPECT_EQ(record.byteE, 0);
    EXPECT_FLOAT_EQ(gMouseSensitivity, 0.004f);
    // The loader sets this to 1 before it reads the file, so 0 here shows that the byte was really
    // read.
    EXPECT_EQ(gInvertMouse, 0);
    EXPECT_EQ(gVehicleControlSwitch, 0);
    EXPECT_EQ(record.effectsVolume, 100);
    EXPECT_EQ(record.musicVolume, 90);
    EXPECT_EQ(record.byteF, 1);
    EXPECT_EQ(record.radioStation, 5);
    EXPECT_EQ(record.speakerConfig, 2);
    EXPECT_EQ(record.audioProvider, 7);
    EXPECT_EQ(record.acousticModelling, 0);
    EXPECT_EQ(record.brightness, 300u);
    EXPECT_FLOAT_EQ(record.drawDistance, 1.2f);
    EXPECT_EQ(record.byteC, 1);
    EXPECT_EQ(record.frameLimiter, 0);
    EXPECT_EQ(record.preferredDisplayMode, 9u);
    EXPECT_STREQ(record.skinName, "Mine");
    EXPECT_EQ(record.controllerMethod, 1);
    EXPECT_EQ(record.language, 2u);
    EXPECT_EQ(record.showHud, 0);
}

// One slot fewer on four devices makes the rest start 32 bytes earlier, at 1412 instead of 1444. A
// loader that skipped 45 slots would take videoWidth from the middle of the 0xEE filler, so the
// width alone reveals a wrong slot count.
TEST_F(SettingsFiles, Version3FileHasOneBindingSlotFewerPerDevice)
{
    UserFileValues values;
    values.version = 3;
    values.radioStation = 11;
    values.skinName = "Three";
    WriteUser(WriteUserFile(values));
    WriteSkin("Three.bmp");
    LoadUserSettingsFile(record);
    EXPECT_EQ(gRecorded.versionSeenByBindings, 3);
    EXPECT_EQ(record.videoWidth, 1280u);
    EXPECT_EQ(record.radioStation, 11);
    EXPECT_STREQ(record.skinName, "Three");
    EXPECT_EQ(record.showHud, 0);
}

// Some results are computed once the values are in. Provider 253 becomes 254 in both provider
// fields, byteD follows byteE, the effective sensitivity is the stored one plus 0.0005, and
// controller method 0 turns the camera control flag on.
TEST_F(SettingsFiles, AppliesTheDerivedValuesAfterLoading)
{
    UserFileValues values;
    values.audioProvider = 253;
    values.byteE = 1;
    values.controllerMethod = 0;
    WriteUser(WriteUserFile(values));
    LoadUserSettingsFile(record);
    EXPECT_EQ(record.audioProvider, 254);
    EXPECT_EQ(record.audioProvider2, 254);
    EXPECT_EQ(record.byteD, 1);
    EXPECT_FLOAT_EQ(gMouseSensitivityEffective, 0.004f + 0.0005f);
    EXPECT_EQ(gRecorded.cameraMode, 1);
    EXPECT_FLOAT_EQ(gRecorded.drawDistanceFactor, 1.2f);
}

// The other four video fields are valid in themselves but are dropped with the mode, so no
// half-applied combination remains. Modes 0 and 1 are the ones the loader keeps.
TEST_F(SettingsFiles, VideoModeOfTwoOrMoreResetsAllFiveVideoFields)
{
    UserFileValues values;
    values.videoMode = 2;
    WriteUser(WriteUserFile(values));
    LoadUserSettingsFile(record);
    EXPECT_EQ(record.videoWidth, 0u);
    EXPECT_EQ(record.videoHeight, 0u);
    EXPECT_EQ(record.videoDepth, 0u);
    EXPECT_EQ(record.videoMode, 0u);
    EXPECT_EQ(record.videoSubsystem, 0u);
    EXPECT_EQ(record.currentVideoMode, 0u);
}

// A file is rejected as a whole by its mark, its version or its length, before the bindings link
// is called. The long runs of 0x05 after the bad versions would show up in the fields if the
// loader read on regardless.
TEST_F(SettingsFiles, UnusableUserFilesLeaveTheDefaults)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"marked not valid", "THIS FILE IS NOT VALID YET plus more bytes after the mark"},
        {"version 2", std::string("\x02\x00\x00\x00", 4) + std::string(2000, '\x05')},
        {"negative version", std::string("\xFF\xFF\xFF\xFF", 4) + std::string(2000, '\x05')},
        {"shorter than a version", std::string("\x04\x00", 2)},
        {"empty", std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gRecorded = Recorded{};
        data.Write(kUserSettingsFileName, c.bytes);
        // A fresh record for each case, so values from one case cannot hide a failure in the next.
        CFrontEndSettings fresh;
        LoadUserSettingsFile(fresh);
        const CFrontEndSettings defaults;
        EXPECT_EQ(gRecorded.loadBindingsCalls, 0);
        EXPECT_EQ(fresh.videoWidth, defaults.videoWidth);
        EXPECT_EQ(fresh.effectsVolume, defaults.effectsVolume);
        EXPECT_EQ(fresh.brightness, defaults.brightness);
        EXPECT_FLOAT_EQ(fresh.drawDistance, defaults.drawDistance);
        EXPECT_EQ(fresh.showHud, defaults.showHud);
        EXPECT_EQ(gInvertMouse, 1);  // set before the file is read
    }
}

// The two files are independent: with no user file the ini still applies, so only the volume it
// names changes and the other stays at 49.
TEST_F(SettingsFiles, MissingUserFileKeepsDefaultsAndStillReadsTheIni)
{
    data.Write("settings.ini", "[Audio]\nSfxVolume = 12\n");
    LoadUserSettingsFile(record);
    EXPECT_EQ(record.effectsVolume, 12);
    EXPECT_EQ(record.musicVolume, 49);
    EXPECT_EQ(gRecorded.loadBindingsCalls, 0);
}

// A file cut inside one field: the fields before it are read, that field and every
// later one keep their values.
class TruncatedUserFile : public SettingsFiles, public ::testing::WithParamInterface<const char*> {};

// The cut falls in the middle of the field. A one-byte field has size / 2 = 0, so the file then
// ends just before it; brightness keeps one of its two bytes, and skinName 128 of its 256, which
// hold the complete text "Mine" and still must not count as read.
TEST_P(TruncatedUserFile, FieldCutShortKeepsItsValue)
{
    const UserFileValues values;
    UserFileWriter full = WriteUserFile(values);
    // A "bindingKey" cut lands in the last slot, at 1438, so no field after the slots is present
    // at all.
    const auto [offset, size] = full.fields.at(GetParam());
    UserFileWriter cut = full;
    cut.bytes.resize(offset + size / 2);
    WriteUser(cut);
    WriteSkin(values.skinName + ".bmp");
    LoadUserSettingsFile(record);

    const CFrontEndSettings d;
    // (field, value now, value in the file, value before loading)
    const std::vector<std::tuple<std::string, double, double, double>> fields = {
        {"videoHeight", record.videoHeight, values.videoHeight, d.videoHeight},
        {"byteE", record.byteE, values.byteE, d.byteE},
        {"effectsVolume", record.effectsVolume, values.effectsVolume, d.effectsVolume},
        {"brightness", record.brightness, values.brightness, d.brightness},
        {"drawDistance", record.drawDistance, values.drawDistance, d.drawDistance},
        {"skinName", std::string(record.skinName) == values.skinName ? 1 : 0, 1, 0},
        {"showHud", record.showHud, values.showHud, d.showHud},
    };
    for (const auto& [name, now, fromFile, fallback] : fields) {
        // Works out from the layout whether the whole field lies before the cut. With drawDistance
        // cut at 1512, brightness ends at 1510 and must hold the file's 300, while drawDistance
        // would end at 1514 and must keep 0.9.
        const bool fits = full.fields.at(name).first + full.fields.at(name).second <= cut.bytes.size();
        EXPECT_EQ(now, fits ? fromFile : fallback) << name << " with the file cut at " << cut.bytes.size();
    }
}

INSTANTIATE_TEST_SUITE_P(CutPoints, TruncatedUserFile,
                         ::testing::Values("bindingKey", "videoHeight", "byteE", "mouseSensitivity", "brightness",
                                           "drawDistance", "skinName", "showHud"));

// The sensitivity lives in a global rather than in the record, so the table of the parameterised
// test does not cover it. The byteE check shows that reading got as far as the field just before.
TEST_F(SettingsFiles, MouseSensitivityCutShortKeepsItsValue)
{
    UserFileWriter w = WriteUserFile(UserFileValues{});
    w.bytes.resize(w.fields.at("mouseSensitivity").first + 2);
    WriteUser(w);
    LoadUserSettingsFile(record);
    EXPECT_FLOAT_EQ(gMouseSensitivity, 0.0025f);
    EXPECT_EQ(record.byteE, 0);
}

// NaN compares false with everything, so a plain range comparison can let it through; both kinds
// of non-finite value are tested for that reason. The bytes are still consumed, which keeps the
// fields after them aligned.
TEST_F(SettingsFiles, NonFiniteFloatsInTheUserFileAreDropped)
{
    UserFileValues values;
    values.drawDistance = std::numeric_limits<float>::quiet_NaN();
    values.mouseSensitivity = std::numeric_limits<float>::infinity();
    WriteUser(WriteUserFile(values));
    LogCapture log;
    LoadUserSettingsFile(record);
    EXPECT_FLOAT_EQ(record.drawDistance, 0.9f);
    EXPECT_FLOAT_EQ(gMouseSensitivity, 0.0025f);
    EXPECT_TRUE(log.Contains("draw distance is not a number"));
    EXPECT_EQ(record.showHud, 0);  // later fields still read
}

TEST_F(SettingsFiles, UnterminatedSkinNameIsReadWithoutOverrun)
{
    UserFileValues values;
    // The writer stores 256 of these 300 characters, so the field holds no zero byte.
    values.skinName = std::string(300, 'S');
    WriteUser(WriteUserFile(values));
    LoadUserSettingsFile(record);
    // No skin file can carry a 255-character name and ".bmp": the default skin is set.
    EXPECT_STREQ(record.skinName, "$$\"\"");
    EXPECT_EQ(record.controllerMethod, 1);
    EXPECT_EQ(record.showHud, 0);
}

// Values no setting can take are ignored (the field keeps its value) and the file is
// named once, with every value it could not give.
TEST_F(SettingsFiles, OutOfRangeUserValuesAreIgnoredAndNamedInOneLine)
{
    UserFileValues values;
    values.invertMouse = 7;
    values.musicVolume = 200;
    values.language = 9;
    values.showHud = 2;
    values.mouseSensitivity = -1.0f;
    values.drawDistance = 1e9f;
    values.skinName = "../../x";
    WriteUser(WriteUserFile(values));
    LogCapture log;
    LoadUserSettingsFile(record);

    const CFrontEndSettings d;
    // The fixture put 0 here and the file says 7; the 1 is the loader's own starting value, kept
    // because 7 is refused.
    EXPECT_EQ(gInvertMouse, 1);  // set before the file is read
    EXPECT_EQ(record.musicVolume, d.musicVolume);
    EXPECT_EQ(record.language, d.language);
    EXPECT_EQ(record.showHud, d.showHud);
    EXPECT_FLOAT_EQ(gMouseSensitivity, 0.0025f);
    EXPECT_FLOAT_EQ(record.drawDistance, d.drawDistance);
    EXPECT_STREQ(record.skinName, "$$\"\"");
    EXPECT_EQ(record.effectsVolume, 100);  // the sound fields around them are read
    EXPECT_EQ(record.controllerMethod, 1);

    // Counts only lines that name the file and begin with the error mark, so other log output does
    // not matter. One line has to carry all the refused values, instead of one line for each.
    std::vector<std::string> reports;
    for (const std::string& line : log.Lines())
        if (line.find(kUserSettingsFileName) != std::string::npos && line.rfind("[Error]", 0) == 0)
            reports.push_back(line);
    ASSERT_EQ(reports.size(), 1u) << log.All();
    for (const char* named : {"invert mouse 7", "music volume 200", "language 9", "show HUD 2", "mouse sensitivity -1",
                              "draw distance 1e+09", "skin name"})
        EXPECT_NE(reports[0].find(named), std::string::npos) << named << " in " << reports[0];
}

// The seeds are fixed and the generator's sequence is laid down by the standard, so a failing seed
// can be repeated. After the version, 1800 bytes cover the 1772 that a version 4 file needs, so
// every field gets random content and none is merely missing. Volumes must still end up at 127 or
// below and the HUD switch at 0 or 1.
TEST_F(SettingsFiles, RandomBytesAfterAValidVersionAreReportedOncePerFile)
{
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::string bytes("\x04\x00\x00\x00", 4);
        for (int i = 0; i < 1800; ++i)
            bytes.push_back(static_cast<char>(random() & 0xFF));
        data.Write(kUserSettingsFileName, bytes);
        LogCapture log;
        CFrontEndSettings fresh;
        LoadUserSettingsFile(fresh);
        size_t reports = 0;
        for (const std::string& line : log.Lines())
            reports += line.find(kUserSettingsFileName) != std::string::npos && line.rfind("[Error]", 0) == 0;
        EXPECT_EQ(reports, 1u) << log.All();
        EXPECT_LE(fresh.effectsVolume, 127);
        EXPECT_LE(fresh.musicVolume, 127);
        EXPECT_LE(fresh.showHud, 1);
    }
}

// ---- The skin check ----

TEST_F(SettingsFiles, MissingSavedSkinFallsBackToTheDefaultSkin)
{
    WriteUser(WriteUserFile(UserFileValues{}));
    WriteSkin("Other.bmp");
    LogCapture log;
    LoadUserSettingsFile(record);
    EXPECT_STREQ(record.skinName, "$$\"\"");
    EXPECT_STREQ(record.skinName2, "$$\"\"");
    EXPECT_TRUE(log.Contains(
        "[DBG-2]: Default skin set as no other skins are available OR saved skin not found!\n"));
}

// One file differs in letter case and the other has something after the extension, so neither a
// case-blind nor a prefix comparison may pass.
TEST_F(SettingsFiles, SavedSkinMustMatchItsNameExactly)
{
    WriteUser(WriteUserFile(UserFileValues{}));
    WriteSkin("mine.bmp");
    WriteSkin("Mine.bmp.bak");
    LoadUserSettingsFile(record);
    EXPECT_STREQ(record.skinName, "$$\"\"");
}

// ---- settings.ini ----

TEST_F(SettingsFiles, IniOverridesTheUserFileAndResetsItsFlags)
{
    WriteUser(WriteUserFile(UserFileValues{}));
    data.Write("settings.ini",
               "[VideoMode]\nWidth = 1920\nHeight = 1080\nDepth = 16\nSubsystem = 0x2\n"
               "[Controller]\nHorizantalMouseSens = 0.01\nInvertMouseVertically = 0\nMethod = 0\n"
               "[Audio]\nSfxVolume = 300\nMusicVolume = 010\nRadio = 3\n"
               "[Display]\nBrightness = -1\nDrawDistance = 0.5\nShowHud = 7\n"
               "[Graphics]\nFrameLimiter = 1\n"
               "[General]\nLanguage = 4\n"
               "[Rendering]\nBackfaceCulling = 0\n");
    WriteSkin("Mine.bmp");
    LoadUserSettingsFile(record);

    EXPECT_EQ(record.videoWidth, 1920u);
    EXPECT_EQ(record.videoHeight, 1080u);
    EXPECT_EQ(record.videoDepth, 16u);
    EXPECT_EQ(record.videoSubsystem, 2u);
    EXPECT_FLOAT_EQ(gMouseSensitivity, 0.01f);
    // 0.01 + 0.0005: the derived value is computed after the ini has been applied, not from the
    // user file's 0.004.
    EXPECT_FLOAT_EQ(gMouseSensitivityEffective, 0.0105f);
    EXPECT_EQ(gInvertMouse, 0);
    EXPECT_EQ(record.controllerMethod, 0);
    EXPECT_EQ(gRecorded.cameraMode, 1);
    EXPECT_EQ(record.effectsVolume, 44);
    EXPECT_EQ(record.musicVolume, 8);
    EXPECT_EQ(record.radioStation, 3);
    EXPECT_EQ(record.brightness, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(record.drawDistance, 0.5f);
    EXPECT_FLOAT_EQ(gRecorded.drawDistanceFactor, 0.5f);
    EXPECT_EQ(record.showHud, 1);
    EXPECT_EQ(record.frameLimiter, 1);
    EXPECT_EQ(record.language, 4u);
    EXPECT_EQ(gBackfaceCulling, 0);
    // What a successful load resets, whatever the file held.
    EXPECT_EQ(gVehicleControlSwitch, 1);
    EXPECT_EQ(record.byteF, 0);
    EXPECT_EQ(record.acousticModelling, 0);
    EXPECT_EQ(record.byteC, 0);
    EXPECT_EQ(gRecorded.debugTextLine, 1);
    // The skin name was emptied, so no saved skin is found.
    EXPECT_STREQ(record.skinName, "$$\"\"");
}

// Without the ini the load reports false and skips its resets too, so the switch stays 0. The full
// load that follows must not touch the bindings or the pad flag either.
TEST_F(SettingsFiles, MissingIniChangesNothingAndReadsNoControllerKeys)
{
    LogCapture log;
    CFrontEndSettings before;
    EXPECT_FALSE(LoadIniSettings(record));
    EXPECT_EQ(gRecorded.debugTextLine, 0);
    EXPECT_EQ(gVehicleControlSwitch, 0);
    EXPECT_EQ(record.acousticModelling, before.acousticModelling);
    LoadUserSettingsFile(record);
    EXPECT_TRUE(gRecorded.calls.empty());
    EXPECT_EQ(gPadButtonsInited, 0u);
}

// The texts "nan" and "inf" parse as floating-point numbers, so they have to be rejected after
// conversion. The load as a whole still succeeds.
TEST_F(SettingsFiles, NonFiniteIniFloatsAreDropped)
{
    data.Write("settings.ini", "[Display]\nDrawDistance = nan\n[Controller]\nHorizantalMouseSens = inf\n");
    LogCapture log;
    ASSERT_TRUE(LoadIniSettings(record));
    EXPECT_FLOAT_EQ(record.drawDistance, 0.9f);
    EXPECT_FLOAT_EQ(gMouseSensitivity, 0.0025f);
    EXPECT_TRUE(log.Contains("Display/DrawDistance is not a number"));
}

// Each damaged value is skipped alone, so Radio, which comes after several of them, still applies.
// "12abc" is refused rather than read as 12. The two lines counted in the report are the first one
// and the one without an equals sign.
TEST_F(SettingsFiles, DamagedIniLinesAndValuesAreIgnoredAndNamedInOneLine)
{
    data.Write("settings.ini", "stray line before any section\n[Audio]\nSfxVolume = loud\nMusicVolume = 12abc\n"
                               "no equals sign here\nRadio = 4\n[Display]\nDrawDistance = far\n");
    LogCapture log;
    ASSERT_TRUE(LoadIniSettings(record));
    const CFrontEndSettings d;
    EXPECT_EQ(record.effectsVolume, d.effectsVolume);
    EXPECT_EQ(record.musicVolume, d.musicVolume);
    EXPECT_FLOAT_EQ(record.drawDistance, d.drawDistance);
    EXPECT_EQ(record.radioStation, 4);
    ASSERT_EQ(log.Lines().size(), 1u) << log.All();
    const std::string& line = log.Lines()[0];
    for (const char* named : {"settings.ini: damaged", "2 lines neither a section nor a key in one (first: line 1)",
                              "Audio/SfxVolume is not a number", "Audio/MusicVolume is not a number",
                              "Display/DrawDistance is not a number"})
        EXPECT_NE(line.find(named), std::string::npos) << named << " in " << line;
}

// Arbitrary bytes, zero bytes included, must neither fail the load nor flood the log: one damage
// report, and at most one further line.
TEST_F(SettingsFiles, RandomSettingsIniIsReportedOnce)
{
    for (uint32_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        std::string text;
        while (text.size() < 64 * 1024)
            text.push_back(static_cast<char>(random() & 0xFF));
        data.Write("settings.ini", text);
        LogCapture log;
        ASSERT_TRUE(LoadIniSettings(record));
        size_t reports = 0;
        for (const std::string& line : log.Lines())
            reports += line.find("settings.ini: damaged") != std::string::npos;
        EXPECT_EQ(reports, 1u) << log.All();
        EXPECT_LE(log.Lines().size(), 2u) << log.All();
    }
}

// Matters on file systems that distinguish letter case, where opening the name as the code spells
// it would miss this file.
TEST_F(SettingsFiles, SettingsIniIsFoundInAnyLetterCase)
{
    data.Write("Settings.INI", "[Audio]\nRadio = 9\n");
    ASSERT_TRUE(LoadIniSettings(record));
    EXPECT_EQ(record.radioStation, 9);
}

// ---- Controller keys of settings.ini ----

struct BindingCase {
    // The text after "GO_FORWARD = ", which is action 3.
    const char* value;
    std::vector<std::string> sets;  // "set <action> <key> <device>" for action 3
};

class IniBindings : public SettingsFiles, public ::testing::WithParamInterface<BindingCase> {};

// Parsing and binding are separate steps: the ini must be loaded first, because the controller
// settings are taken from what it left behind. All four devices are cleared whenever the action
// has a key, even if no token in it is understood, so a bad or empty value unbinds the action.
TEST_P(IniBindings, BindTheTokensTheyUnderstand)
{
    data.Write("settings.ini", std::string("[Bindings]\nGO_FORWARD = ") + GetParam().value + "\n");
    ASSERT_TRUE(LoadIniSettings(record));
    LoadControllerSettings();
    std::vector<std::string> expected = {"clear 3 0", "clear 3 1", "clear 3 2", "clear 3 3"};
    expected.insert(expected.end(), GetParam().sets.begin(), GetParam().sets.end());
    EXPECT_EQ(gRecorded.calls, expected);
}

// Prefixes select the device: kbd 0, 2ndKbd 1, mouse 2, joy 3. Spaces and commas both separate
// tokens. A single character binds its own code, so W gives 87 and w gives 119, while names such
// as UP must match in case. Joystick buttons accept decimal, hexadecimal and octal from 1 to 16:
// 0x10 is 16 and 010 is 8, but 0, 17 and 3x are dropped.
INSTANTIATE_TEST_SUITE_P(
    Tokens, IniBindings,
    ::testing::Values(BindingCase{"kbd:W, 2ndKbd:UP joy:3", {"set 3 87 0", "set 3 1019 1", "set 3 3 3"}},
                      BindingCase{"kbd:SPC,kbd:ESC,2ndKbd:NULL", {"set 3 32 0", "set 3 1000 0", "set 3 1056 1"}},
                      BindingCase{"kbd:w kbd:# kbd:PADENTER", {"set 3 119 0", "set 3 35 0", "set 3 1039 0"}},
                      BindingCase{"mouse:LEFT mouse:WHLDOWN mouse:X2", {"set 3 1 2", "set 3 5 2", "set 3 7 2"}},
                      BindingCase{"joy:0x10 joy:010 joy:1", {"set 3 16 3", "set 3 8 3", "set 3 1 3"}},
                      BindingCase{"kbd:up kbd:BOGUS kbd: mouse:left mouse:MID", {}},
                      BindingCase{"joy:0 joy:17 joy:-1 joy:3x joy:", {}},
                      BindingCase{"pad:3 KBD:W kbd,W", {}},
                      BindingCase{"", {}}));

// The file lists action 44 before action 0, yet the calls come out in action order. UNKNOWN_ACTION
// is a real key despite its name, and NOT_AN_ACTION is ignored. Actions without a key get no
// clear, so their existing bindings survive.
TEST_F(SettingsFiles, BindingsFollowActionOrderAndSkipActionsWithoutAKey)
{
    data.Write("settings.ini", "[Bindings]\nUNKNOWN_ACTION = joy:2\nPED_FIREWEAPON = mouse:LEFT\nNOT_AN_ACTION = "
                               "kbd:A\n");
    ASSERT_TRUE(LoadIniSettings(record));
    LoadControllerSettings();
    const std::vector<std::string> expected = {"clear 0 0", "clear 0 1", "clear 0 2", "clear 0 3", "set 0 1 2",
                                               "clear 44 0", "clear 44 1", "clear 44 2", "clear 44 3", "set 44 2 3"};
    EXPECT_EQ(gRecorded.calls, expected);
}

// An explicit value wins; otherwise the flag becomes 16 if the section holds a binding and 0 if it
// is empty or absent.
TEST_F(SettingsFiles, PadButtonsInitedFollowsTheBindingsWhenNotGiven)
{
    const struct {
        const char* ini;
        uint32_t expected;
    } cases[] = {
        {"[Bindings]\nGO_BACK = kbd:S\n", 16},
        {"[Bindings]\n", 0},
        {"[Audio]\nRadio = 1\n", 0},
        {"[Controller]\nPadButtonsInited = 0x20\n[Bindings]\nGO_BACK = kbd:S\n", 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        // A value no case expects, so a case that should end at 0 fails if nothing is written.
        gPadButtonsInited = 99;
        data.Write("settings.ini", c.ini);
        ASSERT_TRUE(LoadIniSettings(record));
        LoadControllerSettings();
        EXPECT_EQ(gPadButtonsInited, c.expected);
    }
}

TEST_F(SettingsFiles, JoystickNameIsCutTo127Characters)
{
    data.Write("settings.ini", "[Controller]\nJoystickName = " + std::string(200, 'J') + "\n");
    ASSERT_TRUE(LoadIniSettings(record));
    LoadControllerSettings();
    EXPECT_EQ(strlen(gJoystickName), 127u);
}

// The loop builds 67 tokens, 402 characters. Without the cut there would be 67 sets of key 65
// ('A') for action 5.
TEST_F(SettingsFiles, OverLongBindingValueIsCutNotOverrun)
{
    std::string value;
    while (value.size() < 400)
        value += "kbd:A ";
    data.Write("settings.ini", "[Bindings]\nGO_LEFT = " + value + "\n");
    ASSERT_TRUE(LoadIniSettings(record));
    LoadControllerSettings();
    // 127 characters hold 21 whole "kbd:A " tokens and a cut "k".
    size_t sets = 0;
    // Counts exact matches only, so the leftover "k" must not produce a binding of its own.
    for (const std::string& call : gRecorded.calls)
        sets += call == "set 5 65 0";
    EXPECT_EQ(sets, 21u);
}

}  // namespace
