/*
 * Checks the outgoing byte transforms against values worked out by hand, without a socket.
 * TestSettings supplies small known tables, Scramble runs the first step, and the WireMixer tests
 * cover the shuffle that follows it, the cookie answer and the key schedule. Shuffling draws its
 * order from a TransportRandom passed in by the caller, so a fixed seed makes a run repeatable.
 * The key schedule depends on the runtime core's StreamScramble settings, which are shared by the
 * process: one test needs them absent, and OwnKeyTransform loads its own and unloads them again.
 */
#include "transport/WireMixer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/StreamScramble.h"
#include "src/skel/apple/CasePath.h"
#include "transport/DatagramScrambler.h"
#include "transport/ProtocolSettings.h"
#include "transport/TransportRandom.h"

namespace {

// S[x] = 7x + 3 (mod 256), M = 0x0F, K = 0x5A.
ProtocolSettings TestSettings(uint32_t chunks) {
    ProtocolSettings s;
    // Because 7 is odd, this gives 256 different values, so the table is a permutation and can be
    // inverted.
    for (int i = 0; i < 256; ++i) s.substitution[i] = static_cast<uint8_t>(i * 7 + 3);
    s.checkMask = 0x0F;
    s.portMixByte = 0x5A;
    s.mixerFirstFixedByte = 0xA1;
    s.mixerSecondFixedByte = 0xB2;
    // Key bytes 1 to 16 show their own position, which makes byte order visible in the key
    // schedule tests.
    for (int i = 0; i < 16; ++i) s.mixerKey[i] = static_cast<uint8_t>(i + 1);
    s.chunkCount = chunks;
    s.markerByte = 0xEE;
    return s;
}

std::vector<uint8_t> Scramble(const std::vector<uint8_t>& in, uint16_t port) {
    const ProtocolSettings settings = TestSettings(3);
    DatagramScrambler scrambler(settings);
    // One byte more than the input, for the check byte in front. The 0xCC fill makes a byte that
    // was not written show up in the comparison.
    std::vector<uint8_t> out(in.size() + 1, 0xCC);
    ScrambleDatagram(scrambler, in.data(), static_cast<int>(in.size()), port, 0, out.data());
    return out;
}

TEST(ScrambleDatagram, GoldenVector) {
    // check = (1^2^3^0x1F) & 0x0F = 0x0F; S = 0A 11 18 DC;
    // odd positions also ^ (0x34 ^ 0x5A) = 0x6E.
    const std::vector<uint8_t> out = Scramble({0x01, 0x02, 0x03, 0x1F}, 0x1234);
    // Positions count from 0 within the payload, not from the check byte, so the second and fourth
    // payload bytes take the port mix.
    EXPECT_EQ(out, (std::vector<uint8_t>{0x0F, 0x0A, 0x11 ^ 0x6E, 0x18, 0xDC ^ 0x6E}));
}

TEST(ScrambleDatagram, EmptyDatagramIsTheSingleCheckByteZero) {
    // The exclusive-or of no bytes is 0 and masking keeps it 0; no payload byte is there for the
    // port to change.
    EXPECT_EQ(Scramble({}, 7777), std::vector<uint8_t>{0x00});
}

TEST(ScrambleDatagram, OnlyThePortsLowByteMatters) {
    const std::vector<uint8_t> in = {9, 8, 7, 6, 5, 4, 3};
    EXPECT_EQ(Scramble(in, 0x1234), Scramble(in, 0xAB34));
    // 0x34 and 0x35 differ in the lowest bit, which flips that bit in the bytes at odd positions.
    EXPECT_NE(Scramble(in, 0x1234), Scramble(in, 0x1235));
}

// Expected shape for an input of n bytes and three chunks: chunk is n / 3 and tail is n % 3. For n
// = 8 that is 2 and 2, and the output has 8 + 3 + 1 = 12 bytes. Below three bytes nothing is added
// and both are 0.
struct ShuffleCase {
    int n;
    int outLength;
    int chunk;
    int tail;
};

class ShuffleShape : public testing::TestWithParam<ShuffleCase> {};

TEST_P(ShuffleShape, ChunksFollowTheirNumbersAndTheTailStaysLast) {
    const ShuffleCase c = GetParam();
    const int k = 3;
    WireMixer mixer(TestSettings(k));
    std::vector<uint8_t> in(c.n);
    std::iota(in.begin(), in.end(), 0x40);
    // Room for the largest result: the input, k order bytes and the marker.
    std::vector<uint8_t> out(c.n + k + 1);
    int length = -1;
    TransportRandom random(42);
    mixer.ShuffleDatagram(in.data(), out.data(), c.n, &length, random);
    ASSERT_EQ(length, c.outLength);
    // Too short to give each chunk a byte, so the input passes through unchanged, without marker
    // or exclusive-or.
    if (c.n < k) {
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + length), in);
        return;
    }
    EXPECT_EQ(out[0], 0xEE);
    std::vector<int> order;
    // The order bytes are stored exclusive-or k. Once undone, order[i] is the number of the input
    // chunk that stands at output place i.
    for (int i = 0; i < k; ++i) order.push_back(out[1 + i] ^ k);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    // Sorting proves that the order is a permutation: no chunk is missing or sent twice.
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < c.chunk; ++j)
            EXPECT_EQ(out[k + 1 + i * c.chunk + j] ^ k, in[order[i] * c.chunk + j]);
    // The bytes that do not fill a chunk keep their place at the end but are still exclusive-or k.
    // For n = 8, input bytes 6 and 7 end up at output 10 and 11.
    for (int j = 0; j < c.tail; ++j) EXPECT_EQ(out[length - c.tail + j] ^ k, in[c.n - c.tail + j]);
}

INSTANTIATE_TEST_SUITE_P(Sizes, ShuffleShape,
                         testing::Values(ShuffleCase{2, 2, 0, 0}, ShuffleCase{3, 7, 1, 0}, ShuffleCase{8, 12, 2, 2},
                                         ShuffleCase{577, 581, 192, 1}));

TEST(WireMixer, GoldenShuffleWithAKnownOrder) {
    // Find a seed whose first order is 2, 0, 1, then check every byte.
    WireMixer mixer(TestSettings(3));
    const std::vector<uint8_t> in = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17};
    std::vector<uint8_t> out(12);
    for (uint64_t seed = 1;; ++seed) {
        TransportRandom random(seed);
        int length = 0;
        mixer.ShuffleDatagram(in.data(), out.data(), 8, &length, random);
        // Two order bytes are enough to test: with 2 and 0 taken, 1 is the number left.
        if ((out[1] ^ 3) == 2 && (out[2] ^ 3) == 0) break;
    }
    // Marker, order, then chunk 2 (14 15), chunk 0 (10 11), chunk 1 (12 13) and the tail (16 17).
    const std::vector<uint8_t> expected = {0xEE, 0x2 ^ 3, 0x0 ^ 3, 0x1 ^ 3,
                                           0x14 ^ 3, 0x15 ^ 3, 0x10 ^ 3, 0x11 ^ 3, 0x12 ^ 3, 0x13 ^ 3,
                                           0x16 ^ 3, 0x17 ^ 3};
    EXPECT_EQ(out, expected);
}

TEST(WireMixer, EveryOrderOccursAcrossDatagrams) {
    WireMixer mixer(TestSettings(3));
    std::vector<uint8_t> in(30, 1), out(34);
    std::vector<int> seen(27, 0);
    // One generator runs through the whole loop; starting it again with the same seed for each
    // datagram would repeat a single order.
    TransportRandom random(7);
    for (int i = 0; i < 600; ++i) {
        int length = 0;
        mixer.ShuffleDatagram(in.data(), out.data(), 30, &length, random);
        // Reads the three order numbers as one base-3 number: 2, 0, 1 counts in slot 18 + 0 + 1 =
        // 19.
        seen[(out[1] ^ 3) * 9 + (out[2] ^ 3) * 3 + (out[3] ^ 3)]++;
    }
    int orders = 0;
    for (int count : seen) orders += count > 0;
    // Three chunks have 3! = 6 orders. An invalid triple such as 0, 0, 0 would fill another slot
    // and raise the count.
    EXPECT_EQ(orders, 6);
}

TEST(WireMixer, AnswerCookieWritesOnlyBytesThreeAndFour) {
    WireMixer mixer(TestSettings(3));
    uint8_t b[5] = {24, 0x12, 0x34, 0x99, 0x99};
    mixer.AnswerCookie(b);
    EXPECT_EQ(b[0], 24);
    EXPECT_EQ(b[1], 0x12);
    EXPECT_EQ(b[2], 0x34);
    // The answer is crossed: byte 3 comes from byte 2 and the second fixed byte (0x86), byte 4
    // from byte 1 and the first (0xB3).
    EXPECT_EQ(b[3], 0x34 ^ 0xB2);
    EXPECT_EQ(b[4], 0x12 ^ 0xA1);
}

// Loads a key transform of the test's own into the runtime core for one test,
// and leaves the core unconfigured again afterwards (as the transport's tests find it).
class OwnKeyTransform : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StreamScramble_GetSettings(), nullptr);
        previousDataDir = Skel_GetDataDirectory();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = std::filesystem::temp_directory_path() / ("wire-mixer-key-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "config");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before it is loaded below.
        std::ofstream(folder / "config" / "key.ini") << "[StreamScramble]\nMarker = 1\n"
                                                        "KeyTable0 = 0\nKeyTable1 = 0\nKeyTable2 = 0\nKeyTable3 = 0\n"
                                                        "KeyMask = 0x0F0F0F0F\nKeyRotate = 8\n"
                                                        "Delta = 0x9E3779B9\nRounds = 32\n";
        Skel_SetDataDirectory(folder.c_str());
        ASSERT_TRUE(StreamScramble_LoadSettings("config/key.ini"));
    }
    void TearDown() override {
        // The load that follows is meant to fail, so its log output is silenced first and the
        // usual sink put back after it.
        DebugLog_SetSink([](const char*) {});
        // Must come while the data directory is still the test's folder, where no such file was
        // written.
        StreamScramble_LoadSettings("config/absent.ini");  // unconfigured again
        DebugLog_SetSink(nullptr);
        Skel_SetDataDirectory(previousDataDir.c_str());
        std::filesystem::remove_all(folder);
    }
    // A copy of the text, so it does not depend on what Skel_GetDataDirectory returned staying
    // valid after the directory is changed.
    std::string previousDataDir;
    std::filesystem::path folder;
};

TEST(WireMixer, KeyScheduleIsZeroWithoutTheCoresKeyTransform) {
    ASSERT_EQ(StreamScramble_GetSettings(), nullptr);
    WireMixer mixer(TestSettings(3));
    const uint32_t* schedule = mixer.GetKeySchedule();
    // The exclusive check on four words in one: their bitwise or is 0 just when each of them is 0.
    EXPECT_EQ(schedule[0] | schedule[1] | schedule[2] | schedule[3], 0u);
}

TEST_F(OwnKeyTransform, KeyScheduleIsEachLittleEndianKeyWordMaskedThenRotated) {
    // Key bytes 01..10 read as words 0x04030201, 0x08070605, 0x0C0B0A09 and
    // 0x100F0E0D; each exclusive-or 0x0F0F0F0F, then rotated left by 8 bits.
    WireMixer mixer(TestSettings(3));
    const uint32_t* schedule = mixer.GetKeySchedule();
    // 0x04030201 exclusive-or 0x0F0F0F0F is 0x0B0C0D0E, and rotating left by 8 moves the top byte
    // 0B to the bottom.
    EXPECT_EQ(schedule[0], 0x0C0D0E0Bu);
    EXPECT_EQ(schedule[1], 0x08090A07u);
    EXPECT_EQ(schedule[2], 0x04050603u);
    EXPECT_EQ(schedule[3], 0x0001021Fu);

    // A key byte changes the one word that holds it, in the place the rotation puts it.
    ProtocolSettings changed = TestSettings(3);
    // Byte 5 lies in bits 8 to 15 of word 1, and the rotation carries it to bits 16 to 23, hence
    // the 0x00FF0000 below.
    changed.mixerKey[5] ^= 0xFF;  // second byte of the second word
    WireMixer other(changed);
    EXPECT_EQ(other.GetKeySchedule()[0], schedule[0]);
    EXPECT_EQ(other.GetKeySchedule()[1], schedule[1] ^ 0x00FF0000u);
    EXPECT_EQ(other.GetKeySchedule()[2], schedule[2]);
    EXPECT_EQ(other.GetKeySchedule()[3], schedule[3]);
}

}  // namespace
