#include "transport/ProtocolSettings.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"

namespace {

std::string gLog;
void CaptureLog(const char* text) { gLog += text; }

std::string ShippedText() {
    std::ifstream file(GAME_SOURCE_DIR "/config/protocol.json");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Replaces the first occurrence of `from` in the shipped file.
std::string Edited(const std::string& from, const std::string& to) {
    std::string text = ShippedText();
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

class ProtocolSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        gLog.clear();
        DebugLog_SetSink(CaptureLog);
    }
    void TearDown() override { DebugLog_SetSink(nullptr); }
};

TEST_F(ProtocolSettingsTest, ShippedFileLoadsWithAPermutationTable) {
    ProtocolSettings s;
    ASSERT_TRUE(ProtocolSettings::Load(GAME_SOURCE_DIR "/config/protocol.json", &s)) << gLog;
    bool seen[256] = {};
    for (uint8_t v : s.substitution) seen[v] = true;
    for (bool b : seen) EXPECT_TRUE(b);
    EXPECT_GE(s.chunkCount, 1u);
    EXPECT_LE(s.chunkCount, static_cast<uint32_t>(ProtocolSettings::kMaxChunkCount));
    EXPECT_EQ(s.challengeTable.size(), 2u);
    EXPECT_EQ(s.challengeTable[0].challenge, "test-challenge-1");
    EXPECT_TRUE(s.hasServerPublicKey);
    EXPECT_EQ(s.serverPublicExponent, 65537u);
    EXPECT_EQ(s.serverModulus[0], 0x4B);   // least significant first
    EXPECT_EQ(s.serverModulus[31], 0xA9);
    EXPECT_TRUE(gLog.empty());
}

TEST_F(ProtocolSettingsTest, AnEmptyModulusConfiguresNoServerKey) {
    ProtocolSettings s;
    ASSERT_TRUE(ProtocolSettings::Parse(Edited("\"modulus\": \"a9", "\"modulus\": \"\", \"_old\": \"a9"), &s)) << gLog;
    EXPECT_FALSE(s.hasServerPublicKey);
}

TEST_F(ProtocolSettingsTest, HexadecimalAndDecimalNumbersAreAccepted) {
    ProtocolSettings s;
    ASSERT_TRUE(ProtocolSettings::Parse(Edited("\"chunkCount\": 11", "\"chunkCount\": \"0x1A\""), &s)) << gLog;
    EXPECT_EQ(s.chunkCount, 26u);
    ASSERT_TRUE(ProtocolSettings::Parse(Edited("\"chunkCount\": 11", "\"chunkCount\": \"7\""), &s)) << gLog;
    EXPECT_EQ(s.chunkCount, 7u);
}

TEST_F(ProtocolSettingsTest, EveryChunkCountBelow256IsAccepted) {
    for (int k : {1, 26, 27, 255}) {
        ProtocolSettings s;
        ASSERT_TRUE(ProtocolSettings::Parse(Edited("\"chunkCount\": 11", "\"chunkCount\": " + std::to_string(k)), &s))
            << k << ": " << gLog;
        EXPECT_EQ(s.chunkCount, static_cast<uint32_t>(k));
    }
}

struct BadCase {
    const char* name;
    std::string from;
    std::string to;
    const char* logPart;
};
void PrintTo(const BadCase& c, std::ostream* out) { *out << c.name; }

class ProtocolSettingsRefusal : public ProtocolSettingsTest, public testing::WithParamInterface<BadCase> {};

TEST_P(ProtocolSettingsRefusal, RefusesWithOneErrorLineAndLeavesTheTargetUntouched) {
    const BadCase& c = GetParam();
    ProtocolSettings s;
    s.chunkCount = 77;
    EXPECT_FALSE(ProtocolSettings::Parse(Edited(c.from, c.to), &s));
    EXPECT_EQ(s.chunkCount, 77u);
    EXPECT_EQ(gLog.rfind("[Error]: protocol settings: ", 0), 0u) << gLog;
    EXPECT_NE(gLog.find(c.logPart), std::string::npos) << gLog;
    EXPECT_EQ(gLog.back(), '\n');
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProtocolSettingsRefusal,
    testing::Values(
        // The table's first entry repeated in its second place.
        BadCase{"RepeatedTableEntry", "149, 162,", "149, 149,", "not a permutation"},
        BadCase{"ShortTable", "149, 162,", "162,", "256 bytes"},
        BadCase{"TableEntryAboveAByte", "149, 162,", "149, 256,", "must be a byte"},
        BadCase{"ZeroChunks", "\"chunkCount\": 11", "\"chunkCount\": 0", "at least 1"},
        BadCase{"TooManyChunks", "\"chunkCount\": 11", "\"chunkCount\": 256", "out of range"},
        BadCase{"UnknownKey", "\"chunkCount\": 11", "\"chunkCount\": 11, \"chunks\": 1", "not a known setting"},
        BadCase{"MissingKey", "\"markerByte\"", "\"_markerByte\"", "markerByte is missing"},
        BadCase{"ShortMixerKey", "\"key\": \"84", "\"key\": \"", "hexadecimal digits"},
        BadCase{"NegativeNumber", "\"chunkCount\": 11", "\"chunkCount\": -1", "non-negative"},
        BadCase{"ByteTooLarge", "\"checkMask\": \"0x", "\"checkMask\": \"0x1", "out of range"},
        BadCase{"WrongFormat", "\"format\": 1", "\"format\": 2", "format must be 1"},
        BadCase{"NotJson", "{", "[", "not valid JSON"},
        BadCase{"ShortModulus", "\"modulus\": \"a9", "\"modulus\": \"", "64 hexadecimal digits"},
        BadCase{"SmallExponent", "\"publicExponent\": 65537", "\"publicExponent\": 1", "at least 3"},
        BadCase{"LongChallenge", "\"test-challenge-1\"", "\"" + std::string(128, 'x') + "\"", "longer than 127"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolSettingsTest, MissingFileIsReportedNotFatal) {
    ProtocolSettings s;
    EXPECT_FALSE(ProtocolSettings::Load("/nonexistent/protocol.json", &s));
    EXPECT_NE(gLog.find("cannot be opened"), std::string::npos);
}

// Files that are not settings, each made in a folder of its own.
struct BadFile {
    const char* name;
    std::function<std::string(const std::string& folder)> make;  // returns the path
    const char* reasonPart;
};
void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }

std::string Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::vector<BadFile> BadFiles() {
    return {
        {"Missing", [](const std::string& d) { return d + "/absent.json"; }, "cannot be opened: No such file"},
        {"Directory", [](const std::string& d) { return d; }, "is a directory"},
        {"Empty", [](const std::string& d) { return Write(d + "/p.json", ""); }, "the file is empty"},
        {"Blank", [](const std::string& d) { return Write(d + "/p.json", " \n\t\n"); }, "the file is empty"},
        {"Truncated",
         [](const std::string& d) {
             const std::string text = ShippedText();
             return Write(d + "/p.json", text.substr(0, text.size() / 2));
         },
         "ends before its JSON is complete"},
        {"RandomBytes",
         [](const std::string& d) {
             std::string bytes(4096, '\0');
             uint32_t x = 2463534242u;
             for (char& c : bytes) {
                 x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                 c = static_cast<char>(x);
             }
             return Write(d + "/p.json", bytes);
         },
         "binary data, not JSON text"},
        {"SyntaxError", [](const std::string& d) { return Write(d + "/p.json", "{\n  \"format\": 1,\n  ]\n}"); },
         "not valid JSON at line 3, column 3"},
        {"NotAnObject", [](const std::string& d) { return Write(d + "/p.json", "[1, 2, 3]"); },
         "holds a list, not a JSON object"},
        {"BadField",
         [](const std::string& d) { return Write(d + "/p.json", Edited("\"chunkCount\": 11", "\"chunkCount\": 0")); },
         "wireMixer.chunkCount must be at least 1"},
        {"Huge",
         [](const std::string& d) {
             const std::string path = d + "/p.json";
             std::ofstream(path).close();
             std::filesystem::resize_file(path, 3ull << 30);  // sparse: takes no disk
             return path;
         },
         "is 3221225472 bytes; a settings file is at most 1 MiB"},
        {"LinkToDevZero",
         [](const std::string& d) {
             std::filesystem::create_symlink("/dev/zero", d + "/p.json");
             return d + "/p.json";
         },
         "is not a regular file"},
    };
}

class ProtocolSettingsFile : public ProtocolSettingsTest, public testing::WithParamInterface<BadFile> {
protected:
    void SetUp() override {
        ProtocolSettingsTest::SetUp();
        folder = testing::TempDir() + "protocol-settings-" + std::to_string(::getpid()) + "-" + GetParam().name;
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder);
        ProtocolSettingsTest::TearDown();
    }
    std::string folder;
};

TEST_P(ProtocolSettingsFile, IsRefusedWithItsPathAndWhatIsWrong) {
    const BadFile& c = GetParam();
    const std::string path = c.make(folder);
    ProtocolSettings s;
    s.chunkCount = 77;
    std::string error;
    EXPECT_FALSE(ProtocolSettings::Load(path.c_str(), &s, &error));
    EXPECT_EQ(s.chunkCount, 77u);
    EXPECT_EQ(error.rfind(path, 0), 0u) << error;
    EXPECT_NE(error.find(c.reasonPart), std::string::npos) << error;
    EXPECT_EQ(gLog, "[Error]: protocol settings: " + error + "\n");
}

INSTANTIATE_TEST_SUITE_P(Files, ProtocolSettingsFile, testing::ValuesIn(BadFiles()),
                         [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

TEST_F(ProtocolSettingsTest, ParseReportsItsReasonToTheCaller) {
    ProtocolSettings s;
    std::string error;
    EXPECT_FALSE(ProtocolSettings::Parse("{\"format\": 2}", &s, &error));
    EXPECT_EQ(error, "format must be 1");
    EXPECT_TRUE(ProtocolSettings::Parse(ShippedText(), &s, &error));
}

}  // namespace
