/*
 * Tests loading the scramble settings, deriving the key and restoring scrambled buffers in place.
 * Settings are read from an ini file into global state, which both the code under test and the
 * Scramble helper then use, so each test loads what it needs before touching a buffer.
 * DescrambleStreamBuffer has three outcomes: the payload moved to the start of the buffer, a
 * buffer without the marker handed back unchanged, or a null pointer with the buffer untouched.
 * The parameterised cases spoil one setting at a time and expect the whole load to fail.
 */
#include "src/core/StreamScramble.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/ScrambleTestSupport.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

// Each key has its own "Key = value" line, the form the bad-settings test relies on to find and
// replace one. KeyTable3 has only its top bit set, so the key test sees a word whose rotation
// carries a zero bit around.
const char kOwnSettings[] =
    "[StreamScramble]\n"
    "Marker = 0xC0DEFEED\n"
    "KeyTable0 = 1\nKeyTable1 = 2\nKeyTable2 = 3\nKeyTable3 = 0x80000000\n"
    "KeyMask = 0xFFFFFFFF\nKeyRotate = 4\nDelta = 0x9E3779B9\nRounds = 16\n";

using scrambletest::Le32;
using scrambletest::Payload;
using scrambletest::PutLe32;
using scrambletest::Scramble;

// Loads the same known settings before every test. They stay in memory as global state, so a test
// that loads another file replaces them, and the next SetUp brings these back.
class ScrambledBuffers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        data.Write("config/own.ini", kOwnSettings);
        ASSERT_TRUE(StreamScramble_LoadSettings("config/own.ini"));
    }
    TempDataDir data;
};

TEST(ScrambleSettings, RepositoryDefaultsLoadAndRoundTrip)
{
    const std::filesystem::path root = GAME_SOURCE_DIR;
    const std::string previous = Skel_GetDataDirectory();
    Skel_SetDataDirectory(root.string().c_str());
    const bool loaded = StreamScramble_LoadSettings(kStreamScrambleSettingsFile);
    // The data folder is put back before the first assertion, since a failed ASSERT leaves the
    // test at once and would skip the restore.
    Skel_SetDataDirectory(previous.c_str());
    ASSERT_TRUE(loaded);
    const StreamScrambleSettings* s = StreamScramble_GetSettings();
    ASSERT_NE(s, nullptr);
    EXPECT_NE(s->marker, 0u);

    const std::vector<uint8_t> payload = Payload(5000);
    std::vector<uint8_t> buffer = Scramble(payload);
    // The scrambled bytes must differ from the payload; otherwise a cipher that did nothing would
    // pass the round trip below.
    EXPECT_NE(std::vector<uint8_t>(buffer.begin() + kScrambleHeaderSize, buffer.begin() + kScrambleHeaderSize + 64),
              std::vector<uint8_t>(payload.begin(), payload.begin() + 64));
    // The buffer is restored in place: the payload moves from behind the header to the very start,
    // and that address is returned.
    ASSERT_EQ(DescrambleStreamBuffer(buffer.data(), buffer.size()), buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + payload.size()), payload);
}

TEST_F(ScrambledBuffers, KeyIsTheTableUnderTheConfiguredTransform)
{
    const uint32_t table[4] = {1, 2, 3, 0x80000000u};
    uint32_t key[4];
    // For the first word, 1 ^ 0xFFFFFFFF = 0xFFFFFFFE, and turned left by 4 the zero bit moves
    // from bit 0 to bit 4, giving 0xFFFFFFEF. For the last, the zero at bit 31 wraps round to bit
    // 3, giving 0xFFFFFFF7.
    DeriveScrambleKey(table, key);
    // rotl(word ^ 0xFFFFFFFF, 4)
    EXPECT_EQ(key[0], 0xFFFFFFEFu);
    EXPECT_EQ(key[1], 0xFFFFFFDFu);
    EXPECT_EQ(key[2], 0xFFFFFFCFu);
    EXPECT_EQ(key[3], 0xFFFFFFF7u);
}

TEST_F(ScrambledBuffers, BlockCipherIsXtea)
{
    data.Write("config/xtea.ini", "[StreamScramble]\nMarker = 1\nKeyTable0 = 0x00010203\nKeyTable1 = 0x04050607\n"
                                  "KeyTable2 = 0x08090A0B\nKeyTable3 = 0x0C0D0E0F\nKeyMask = 0\nKeyRotate = 0\n"
                                  "Delta = 0x9E3779B9\nRounds = 32\n");
    ASSERT_TRUE(StreamScramble_LoadSettings("config/xtea.ini"));
    // The table serves as the key directly. With a mask of 0 and no rotation, deriving the key
    // would give the same words.
    const uint32_t* key = StreamScramble_GetSettings()->keyTable;
    // The published XTEA vector: plain 0x41424344 0x45464748, cipher 0x497DF3D0 0x72612CB5.
    uint8_t block[8];
    PutLe32(block, 0x497DF3D0u);
    PutLe32(block + 4, 0x72612CB5u);
    DescrambleBlock(key, block, sizeof block);
    EXPECT_EQ(Le32(block), 0x41424344u);
    EXPECT_EQ(Le32(block + 4), 0x45464748u);
}

TEST_F(ScrambledBuffers, DescrambleBlockLeavesATailShorterThanEightBytes)
{
    // Thirteen bytes are one 8-byte cipher piece and a tail of five, which must keep the values 8
    // to 12.
    uint8_t block[13];
    for (int i = 0; i < 13; ++i)
        block[i] = static_cast<uint8_t>(i);
    uint32_t key[4];
    DeriveScrambleKey(StreamScramble_GetSettings()->keyTable, key);
    DescrambleBlock(key, block, sizeof block);
    for (int i = 8; i < 13; ++i)
        EXPECT_EQ(block[i], i);
}

TEST_F(ScrambledBuffers, ScrambledPayloadComesBackAtTheStart)
{
    // Lengths 1 and 2049 are no multiple of the 8-byte piece. Scramble pads them to whole blocks,
    // so only the first length bytes are compared.
    for (size_t length : {size_t{1}, size_t{2048}, size_t{2049}, size_t{10000}}) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> payload = Payload(length);
        std::vector<uint8_t> buffer = Scramble(payload);
        ASSERT_EQ(DescrambleStreamBuffer(buffer.data(), buffer.size()), buffer.data());
        EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + length), payload);
    }
}

TEST_F(ScrambledBuffers, BufferWithoutTheMarkerIsReturnedByteForByte)
{
    std::vector<uint8_t> plain = Payload(3000);
    const std::vector<uint8_t> copy = plain;
    EXPECT_EQ(DescrambleStreamBuffer(plain.data(), plain.size()), plain.data());
    EXPECT_EQ(plain, copy);
    // These are the first three bytes of the marker 0xC0DEFEED in little-endian order. A buffer
    // too short to hold all four counts as unmarked and comes back as it is.
    uint8_t tiny[3] = {0xED, 0xFE, 0xDE};
    EXPECT_EQ(DescrambleStreamBuffer(tiny, sizeof tiny), tiny);
    EXPECT_EQ(DescrambleStreamBuffer(nullptr, 100), nullptr);
}

TEST_F(ScrambledBuffers, ZeroBlocksOnlyMovesThePayloadDown)
{
    std::vector<uint8_t> buffer(kScrambleHeaderSize + 10);
    PutLe32(&buffer[0], 0xC0DEFEEDu);
    PutLe32(&buffer[4], 10);
    // With no blocks nothing is deciphered, so the plain bytes behind the header must arrive at
    // the start unchanged.
    PutLe32(&buffer[8], 0);
    for (int i = 0; i < 10; ++i)
        buffer[kScrambleHeaderSize + i] = static_cast<uint8_t>(100 + i);
    ASSERT_EQ(DescrambleStreamBuffer(buffer.data(), buffer.size()), buffer.data());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(buffer[i], 100 + i);
}

TEST_F(ScrambledBuffers, HeadersThatLieAboutTheirSizeAreRefusedUntouched)
{
    // Each row breaks one rule. In the third the single block fits and only the payload length is
    // a byte too long; in the fourth there are no blocks, so the length must be checked on its
    // own. The last has the marker but one byte too few for a header, which is refused, unlike a
    // short buffer without the marker.
    const struct {
        const char* what;
        uint32_t payloadLength;
        uint32_t blockCount;
        size_t size;
    } cases[] = {
        {"one block more than the buffer holds", 100, 2, kScrambleHeaderSize + kScrambleBlockSize},
        {"block count near 2^32", 100, 0xFFFFFFFFu, kScrambleHeaderSize + kScrambleBlockSize},
        {"payload past the end", kScrambleBlockSize + 1, 1, kScrambleHeaderSize + kScrambleBlockSize},
        {"payload length near 2^32", 0xFFFFFFF0u, 0, kScrambleHeaderSize + 16},
        {"no room for the header", 0, 0, kScrambleHeaderSize - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> buffer(c.size, 0x5A);
        PutLe32(&buffer[0], 0xC0DEFEEDu);
        // The length and count fields end at byte 12, so they are written only where the buffer
        // reaches that far.
        if (c.size >= 12) {
            PutLe32(&buffer[4], c.payloadLength);
            PutLe32(&buffer[8], c.blockCount);
        }
        const std::vector<uint8_t> copy = buffer;
        // Created anew for each row, which clears the lines, so every refusal has to log its own
        // error.
        LogCapture log;
        EXPECT_EQ(DescrambleStreamBuffer(buffer.data(), buffer.size()), nullptr);
        EXPECT_EQ(buffer, copy);
        EXPECT_TRUE(log.Contains("[Error]: scrambled buffer of"));
    }
}

struct BadSettingsCase {
    const char* what;
    const char* text;
    const char* logged;
};

class BadScrambleSettings : public ::testing::TestWithParam<BadSettingsCase> {};

TEST_P(BadScrambleSettings, LeaveTheScramblerUnconfigured)
{
    TempDataDir data;
    data.Write("config/own.ini", kOwnSettings);
    // Good settings are loaded first, so the failed load below must also drop them, not keep the
    // old ones in use.
    ASSERT_TRUE(StreamScramble_LoadSettings("config/own.ini"));

    std::string text = kOwnSettings;
    const BadSettingsCase& c = GetParam();
    // "Key = value" lines replace the key's own line; an empty key name removes it.
    std::string edit = c.text;
    // "Marker = 0" gives the key "Marker". "Delta" has no space, so find returns npos and substr
    // takes the whole text.
    const std::string key = edit.substr(0, edit.find(' '));
    const size_t at = text.find(key + " = ");
    ASSERT_NE(at, std::string::npos);
    // Replaces the line up to its newline but not the newline itself, so removing a key leaves a
    // blank line and the other keys stay on lines of their own.
    text.replace(at, text.find('\n', at) - at, edit.find('=') == std::string::npos ? std::string() : edit);
    data.Write("config/bad.ini", text);

    LogCapture log;
    EXPECT_FALSE(StreamScramble_LoadSettings("config/bad.ini"));
    EXPECT_EQ(StreamScramble_GetSettings(), nullptr);
    EXPECT_TRUE(log.Contains(c.logged)) << log.All();
}

// The values 32 and 65 are the first above their ranges, and 0x100000000 is 2^32, one more than 32
// bits hold. Plain strtoul would accept "-1" as a large number and stop quietly at the G of
// "0x1G", so the loader has to check for both.
INSTANTIATE_TEST_SUITE_P(
    Files, BadScrambleSettings,
    ::testing::Values(BadSettingsCase{"missing key", "Delta", "StreamScramble/Delta is missing"},
                      BadSettingsCase{"not a number", "KeyTable2 = 0x1G", "StreamScramble/KeyTable2 = \"0x1G\""},
                      BadSettingsCase{"negative", "KeyMask = -1", "StreamScramble/KeyMask = \"-1\""},
                      BadSettingsCase{"wider than 32 bits", "KeyTable0 = 0x100000000", "not a 32-bit number"},
                      BadSettingsCase{"empty value", "Rounds = ", "StreamScramble/Rounds = \"\""},
                      BadSettingsCase{"zero marker", "Marker = 0", "Marker must not be 0"},
                      BadSettingsCase{"rotation past 31", "KeyRotate = 32", "KeyRotate must be 0..31"},
                      BadSettingsCase{"no rounds", "Rounds = 0", "Rounds 1..64"},
                      BadSettingsCase{"too many rounds", "Rounds = 65", "Rounds 1..64"}));

TEST(ScrambleSettings, WithoutSettingsEveryBufferIsRefusedUntouchedAndSaidOnce)
{
    TempDataDir data;
    LogCapture log;
    // The fresh folder has no such file, and this failed load also clears whatever an earlier test
    // had loaded.
    EXPECT_FALSE(StreamScramble_LoadSettings("config/none.ini"));
    EXPECT_TRUE(log.Contains("could not be read"));
    // Scrambled under some settings or plain: without the marker nobody can tell.
    std::vector<uint8_t> scrambled(kScrambleHeaderSize + kScrambleBlockSize, 0x11);
    PutLe32(&scrambled[0], 0xC0DEFEEDu);
    std::vector<uint8_t> plain = Payload(3000);
    const std::vector<uint8_t> scrambledCopy = scrambled, plainCopy = plain;
    EXPECT_EQ(DescrambleStreamBuffer(scrambled.data(), scrambled.size()), nullptr);
    EXPECT_EQ(DescrambleStreamBuffer(plain.data(), plain.size()), nullptr);
    EXPECT_EQ(scrambled, scrambledCopy);
    EXPECT_EQ(plain, plainCopy);
    // Two buffers were refused, but the message about missing settings may appear only once.
    size_t reports = 0;
    for (const std::string& line : log.Lines())
        reports += line.find("stream scramble settings are not loaded") != std::string::npos;
    EXPECT_EQ(reports, 1u);
}

}  // namespace
