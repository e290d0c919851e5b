/*
 * Loads the cipher settings and uses them to turn marked buffers back into their payload in place.
 * A load fills a local copy and publishes it in gSettings only when complete, with gConfigured
 * telling the other functions that it may be used. DescrambleStreamBuffer checks the header,
 * derives the key from the stored table, runs DescrambleBlock over each block and slides the
 * payload over the header. Loading has to come first and must not overlap the other calls on
 * another thread, as both variables are plain.
 */
#include "src/core/StreamScramble.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "src/core/DebugLog.h"
#include "src/core/IniFile.h"

namespace {

StreamScrambleSettings gSettings;
bool gConfigured = false;
std::atomic<bool> gReportedUnconfigured{false};

const char kSection[] = "StreamScramble";

uint32_t ReadLe32(const uint8_t* p)
{
    // Building the word from bytes makes the result independent of the host's byte order and of
    // the pointer's alignment.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

void WriteLe32(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    p[2] = static_cast<uint8_t>(value >> 16);
    p[3] = static_cast<uint8_t>(value >> 24);
}

uint32_t RotateLeft(uint32_t value, uint32_t count)
{
    // A count of 0 would shift right by 32, which is undefined for a 32-bit value. Rotating
    // 0x80000001 by 4 gives 0x00000018.
    count &= 31;
    return count ? (value << count) | (value >> (32 - count)) : value;
}

// A whole number from 0 to 0xFFFFFFFF (decimal, 0x hex or leading-0 octal), nothing else.
bool ReadWord(const CIniFile& ini, const char* path, const char* key, uint32_t& out)
{
    char text[64];
    if (!ini.GetString(kSection, key, text, sizeof text)) {
        DebugLog("[Error]: %s: %s/%s is missing\n", path, kSection, key);
        return false;
    }
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an older error would look like a bad
    // number.
    errno = 0;
    const unsigned long long value = strtoull(text, &end, 0);
    // strtoull accepts a minus sign and wraps the value, so the sign is refused by hand. "0x10"
    // gives 16 and "010" gives 8, while "12a" fails because end stops at the a.
    if (text[0] == '\0' || text[0] == '-' || *end != '\0' || errno != 0 || value > 0xFFFFFFFFull) {
        DebugLog("[Error]: %s: %s/%s = \"%s\" is not a 32-bit number\n", path, kSection, key, text);
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool ReadSettings(const CIniFile& ini, const char* path, StreamScrambleSettings& s)
{
    static const char* const kTableKeys[4] = {"KeyTable0", "KeyTable1", "KeyTable2", "KeyTable3"};
    bool ok = ReadWord(ini, path, "Marker", s.marker);
    // The read stands before && ok so that it runs even after a failure, and one load logs all the
    // bad keys.
    for (int i = 0; i < 4; ++i)
        ok = ReadWord(ini, path, kTableKeys[i], s.keyTable[i]) && ok;
    ok = ReadWord(ini, path, "KeyMask", s.keyMask) && ok;
    ok = ReadWord(ini, path, "KeyRotate", s.keyRotate) && ok;
    ok = ReadWord(ini, path, "Delta", s.delta) && ok;
    ok = ReadWord(ini, path, "Rounds", s.rounds) && ok;
    if (!ok)
        return false;
    // A zero marker would take every buffer starting with a zero word for scrambled.
    if (s.marker == 0) {
        DebugLog("[Error]: %s: %s/Marker must not be 0\n", path, kSection);
        return false;
    }
    if (s.keyRotate > 31 || s.rounds < 1 || s.rounds > kScrambleMaxRounds) {
        DebugLog("[Error]: %s: %s/KeyRotate must be 0..31 and Rounds 1..%d\n", path, kSection, kScrambleMaxRounds);
        return false;
    }
    return true;
}

bool Configured()
{
    if (gConfigured)
        return true;
    // exchange returns the previous value, so just one caller logs even when several threads
    // arrive together.
    if (!gReportedUnconfigured.exchange(true))
        DebugLog("[Error]: stream scramble settings are not loaded; stream buffers are refused\n");
    return false;
}

}  // namespace

bool StreamScramble_LoadSettings(const char* path)
{
    // Cleared before reading, so a failed reload does not leave the earlier settings in force.
    gConfigured = false;
    gReportedUnconfigured = false;
    CIniFile ini(path);
    if (!CIniFile::Load(path, ini)) {
        DebugLog("[Error]: stream scramble settings \"%s\" could not be read\n", path ? path : "");
        return false;
    }
    // Ignored lines are only logged; the load fails later if a needed key was lost with them.
    if (const size_t lines = ini.GetIgnoredLineCount())
        DebugLog("[Error]: %s: damaged, %zu line%s neither a section nor a key in one ignored (first: line %zu)\n",
                 path, lines, lines == 1 ? "" : "s", ini.GetFirstIgnoredLine());
    StreamScrambleSettings loaded{};
    if (!ReadSettings(ini, path, loaded))
        return false;
    gSettings = loaded;
    gConfigured = true;
    return true;
}

const StreamScrambleSettings* StreamScramble_GetSettings() { return gConfigured ? &gSettings : nullptr; }

void DeriveScrambleKey(const uint32_t table[4], uint32_t key[4])
{
    if (!Configured()) {
        memset(key, 0, 4 * sizeof key[0]);
        return;
    }
    for (int i = 0; i < 4; ++i)
        key[i] = RotateLeft(table[i] ^ gSettings.keyMask, gSettings.keyRotate);
}

void DescrambleBlock(const uint32_t key[4], uint8_t* block, uint32_t length)
{
    if (!block || !Configured())
        return;
    const uint32_t delta = gSettings.delta;
    const uint32_t rounds = gSettings.rounds;
    for (uint32_t piece = 0; piece < length / 8; ++piece) {
        uint8_t* p = block + piece * 8;
        uint32_t v0 = ReadLe32(p);
        uint32_t v1 = ReadLe32(p + 4);
        // Deciphering runs the cycles backwards: sum starts at its final enciphering value, modulo
        // 2^32, and is back at 0 after the last one. v1 is undone before v0 because enciphering
        // changes it last.
        uint32_t sum = delta * rounds;
        for (uint32_t r = 0; r < rounds; ++r) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            sum -= delta;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        }
        WriteLe32(p, v0);
        WriteLe32(p + 4, v1);
    }
}

uint8_t* DescrambleStreamBuffer(uint8_t* buffer, size_t size)
{
    if (!buffer)
        return nullptr;
    // Without the marker a scrambled buffer would pass on as if it were plain.
    if (!Configured())
        return nullptr;
    // The size test comes first so that the marker is not read past the end of a tiny buffer.
    if (size < 4 || ReadLe32(buffer) != gSettings.marker)
        return buffer;
    if (size < kScrambleHeaderSize) {
        DebugLog("[Error]: scrambled buffer of %zu bytes has no room for its header, refused\n", size);
        return nullptr;
    }
    const uint32_t payloadLength = ReadLe32(buffer + 4);
    const uint32_t blockCount = ReadLe32(buffer + 8);
    const uint64_t room = size - kScrambleHeaderSize;
    // The product is formed in 64 bits: 0x200000 blocks of 2048 bytes would wrap to 0 in 32 and
    // pass. With 4124 bytes the room is 4096, so two blocks fit and three are refused.
    if (static_cast<uint64_t>(blockCount) * kScrambleBlockSize > room || payloadLength > room) {
        DebugLog("[Error]: scrambled buffer of %zu bytes claims %u blocks and %u payload bytes, refused\n", size,
                 blockCount, payloadLength);
        return nullptr;
    }

    uint32_t key[4];
    DeriveScrambleKey(gSettings.keyTable, key);
    // The blocks are independent and share one key. Payload bytes beyond the last counted block
    // are moved as they stand: with one block and a payload of 3000, the final 952 are not
    // deciphered.
    for (uint32_t i = 0; i < blockCount; ++i)
        DescrambleBlock(key, buffer + kScrambleHeaderSize + static_cast<size_t>(i) * kScrambleBlockSize,
                        kScrambleBlockSize);
    // Source and destination lie 28 bytes apart and usually overlap, which memcpy does not allow.
    // Bytes after the payload keep their old contents.
    memmove(buffer, buffer + kScrambleHeaderSize, payloadLength);
    return buffer;
}
