/*
 * These tests check how protocol settings are read from JSON, using the shipped config file as the
 * one source of test data. Good and bad inputs are made by replacing a piece of that file's text
 * in memory, so a test depends on the exact wording and spacing of the shipped file. The edited
 * text goes to Parse, while Load is tried with real paths. Log output is gathered in a shared
 * string that the fixture empties before a test and that the tests then search for the reported
 * reason.
 */
#include "transport/ProtocolSettings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "src/core/DebugLog.h"

namespace {

// Has to be a global because CaptureLog is a plain function with no object through which to reach
// a fixture member.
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
    // When the text to replace is not found, the expectation fails and the file comes back
    // unedited. A test that fails here first usually means the shipped file was reworded, not that
    // the parser changed.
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
    // The table has 256 entries, so finding every byte value at least once also proves that none
    // is repeated.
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
    // The old digits move to a key called _old, which keeps the JSON well formed. Keys with a
    // leading underscore are not refused as unknown, and the MissingKey case below relies on the
    // same thing.
    ASSERT_TRUE(ProtocolSettings::Parse(Edited("\"modulus\": \"a9", "\"modulus\": \"\", \"_old\": \"a9"), &s)) << gLog;
    EXPECT_FALSE(s.hasServerPublicKey);
}

TEST_F(ProtocolSettingsTest, HexadecimalAndDecimalNumbersAreAccepted) {
    ProtocolSettings s;
    // 0x1A is 26, the largest count accepted here; the TooManyChunks case shows 27 being refused.
    ASSERT_TRUE(ProtocolSettings::Parse(Edited("\"chunkCount\": 11", "\"chunkCount\": \"0x1A\""), &s)) << gLog;
    EXPECT_EQ(s.chunkCount, 26u);
    ASSERT_TRUE(ProtocolSettings::Parse(Edited("\"chunkCount\": 11", "\"chunkCount\": \"7\""), &s)) << gLog;
    EXPECT_EQ(s.chunkCount, 7u);
}

struct BadCase {
    const char* name;
    std::string from;
    std::string to;
    const char* logPart;
};

class ProtocolSettingsRefusal : public ProtocolSettingsTest, public testing::WithParamInterface<BadCase> {};

TEST_P(ProtocolSettingsRefusal, RefusesWithOneErrorLineAndLeavesTheTargetUntouched) {
    const BadCase& c = GetParam();
    ProtocolSettings s;
    // 77 is a marker: if a refused text had been partly written to the target, the count would no
    // longer be 77.
    s.chunkCount = 77;
    EXPECT_FALSE(ProtocolSettings::Parse(Edited(c.from, c.to), &s));
    EXPECT_EQ(s.chunkCount, 77u);
    // Searching backwards from position 0 can match at the very start alone, so this is a test for
    // a prefix.
    EXPECT_EQ(gLog.rfind("[Error]: protocol settings: ", 0), 0u) << gLog;
    EXPECT_NE(gLog.find(c.logPart), std::string::npos) << gLog;
    EXPECT_EQ(gLog.back(), '\n');
}

// A case breaks one rule and names a piece of the expected message. ShortTable drops one entry and
// leaves 255, ShortMixerKey and ShortModulus lose two hexadecimal digits, and LongChallenge has
// 128 characters, one over the limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProtocolSettingsRefusal,
    testing::Values(
        // The table's first entry repeated in its second place.
        BadCase{"RepeatedTableEntry", "149, 162,", "149, 149,", "not a permutation"},
        BadCase{"ShortTable", "149, 162,", "162,", "256 bytes"},
        BadCase{"TableEntryAboveAByte", "149, 162,", "149, 256,", "must be a byte"},
        BadCase{"ZeroChunks", "\"chunkCount\": 11", "\"chunkCount\": 0", "at least 1"},
        BadCase{"TooManyChunks", "\"chunkCount\": 11", "\"chunkCount\": 27", "out of range"},
        BadCase{"UnknownKey", "\"chunkCount\": 11", "\"chunkCount\": 11, \"chunks\": 1", "not a known setting"},
        BadCase{"MissingKey", "\"markerByte\"", "\"_markerByte\"", "markerByte is missing"},
        BadCase{"ShortMixerKey", "\"key\": \"84", "\"key\": \"", "hexadecimal digits"},
        BadCase{"NegativeNumber", "\"chunkCount\": 11", "\"chunkCount\": -1", "non-negative"},
        BadCase{"ByteTooLarge", "\"checkMask\": \"0x", "\"checkMask\": \"0x1", "out of range"},
        BadCase{"WrongFormat", "\"format\": 1", "\"format\": 2", "format must be 1"},
        BadCase{"NotJson", "{", "[", "not a JSON object"},
        BadCase{"ShortModulus", "\"modulus\": \"a9", "\"modulus\": \"", "64 hexadecimal digits"},
        BadCase{"SmallExponent", "\"publicExponent\": 65537", "\"publicExponent\": 1", "at least 3"},
        BadCase{"LongChallenge", "\"test-challenge-1\"", "\"" + std::string(128, 'x') + "\"", "longer than 127"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST_F(ProtocolSettingsTest, MissingFileIsReportedNotFatal) {
    ProtocolSettings s;
    EXPECT_FALSE(ProtocolSettings::Load("/nonexistent/protocol.json", &s));
    EXPECT_NE(gLog.find("cannot open"), std::string::npos);
}

}  // namespace
