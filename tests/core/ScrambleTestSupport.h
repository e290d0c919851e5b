/*
 * Produces the scrambled buffers that the descrambling tests feed back in. Scramble writes a plain
 * header of marker, payload length and block count, copies the payload behind it, derives the key
 * and lets Encipher work over the blocks in place. Settings must be loaded first, because both
 * functions dereference them unchecked.
 */
#pragma once
// The scrambling tool's side, for tests: buffers scrambled under the loaded settings.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/core/StreamScramble.h"

namespace scrambletest {

inline uint32_t Le32(const uint8_t* p)
{
    // The top byte is widened before its shift: 0x80 << 24 does not fit a signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline void PutLe32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// XTEA forward under the loaded constants.
inline void Encipher(const uint32_t key[4], uint8_t* block, size_t length)
{
    const StreamScrambleSettings& s = *StreamScramble_GetSettings();
    // Only whole 8-byte pieces are enciphered; a shorter tail stays as it is.
    for (size_t piece = 0; piece < length / 8; ++piece) {
        uint8_t* p = block + piece * 8;
        uint32_t v0 = Le32(p), v1 = Le32(p + 4), sum = 0;
        for (uint32_t r = 0; r < s.rounds; ++r) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            sum += s.delta;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        }
        PutLe32(p, v0);
        PutLe32(p + 4, v1);
    }
}

inline std::vector<uint8_t> Payload(size_t length)
{
    std::vector<uint8_t> payload(length);
    for (size_t i = 0; i < length; ++i)
        payload[i] = static_cast<uint8_t>(i * 7 + 3);
    return payload;
}

// A scrambled buffer as the tool writes it; the settings must be loaded.
inline std::vector<uint8_t> Scramble(const std::vector<uint8_t>& payload)
{
    const StreamScrambleSettings& s = *StreamScramble_GetSettings();
    // Rounds up, so one byte over a block takes two blocks. The unused end keeps the 0xAB filler
    // and is enciphered too.
    const uint32_t blocks = static_cast<uint32_t>((payload.size() + kScrambleBlockSize - 1) / kScrambleBlockSize);
    std::vector<uint8_t> buffer(kScrambleHeaderSize + static_cast<size_t>(blocks) * kScrambleBlockSize, 0xAB);
    PutLe32(&buffer[0], s.marker);
    PutLe32(&buffer[4], static_cast<uint32_t>(payload.size()));
    PutLe32(&buffer[8], blocks);
    std::copy(payload.begin(), payload.end(), buffer.begin() + kScrambleHeaderSize);
    uint32_t key[4];
    DeriveScrambleKey(s.keyTable, key);
    Encipher(key, buffer.data() + kScrambleHeaderSize, buffer.size() - kScrambleHeaderSize);
    return buffer;
}

}  // namespace scrambletest
