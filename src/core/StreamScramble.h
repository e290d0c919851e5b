#pragma once
// Scrambled stream buffers of the game archive. A scrambled buffer starts with a marker
// word, its payload length and block count (little-endian), 16 unused bytes, then the
// blocks of 2048 bytes, each enciphered 8 bytes at a time (XTEA) under a key derived
// from a stored four-word table. The marker, the table, the key transform and the
// cipher constants are the data's contract with the tool that scrambles it: they are
// settings (config/stream_scramble.ini, docs/settings-files.md), loaded once at start.
// Nothing here allocates; the settings are read-only once loaded.

#include <cstddef>
#include <cstdint>

enum {
    kScrambleHeaderSize = 28,
    kScrambleBlockSize = 2048,
    kScrambleMaxRounds = 64,
};

// The settings file's usual place, relative to the data folder.
inline constexpr const char* kStreamScrambleSettingsFile = "config/stream_scramble.ini";

struct StreamScrambleSettings {
    uint32_t marker;       // never 0
    uint32_t keyTable[4];  // the stored table the key is derived from
    uint32_t keyMask;      // key word = rotl(table word ^ keyMask, keyRotate)
    uint32_t keyRotate;    // 0..31
    uint32_t delta;        // the cipher's round constant
    uint32_t rounds;       // cipher cycles, 1..64
};

// Reads the [StreamScramble] section of an INI file at a data-file path. Every key must
// be present and a whole number in range; otherwise the failure is logged and the
// scrambler is left unconfigured. The skeleton loads kStreamScrambleSettingsFile at
// start, right after the data folder is known.
bool StreamScramble_LoadSettings(const char* path);
// The loaded settings, or null when none are.
const StreamScrambleSettings* StreamScramble_GetSettings();

// The key of a stored table under the loaded transform (zeros, logged, when none).
void DeriveScrambleKey(const uint32_t table[4], uint32_t key[4]);
// Deciphers length / 8 pieces of the block in place; a tail shorter than 8 is left.
void DescrambleBlock(const uint32_t key[4], uint8_t* block, uint32_t length);
// Turns a scrambled buffer of size bytes back into its payload, in place, and returns
// it; any other buffer is returned untouched. A scrambled buffer whose block count or
// payload length reaches past size is refused: logged, untouched, null returned.
// Without loaded settings no buffer can be told scrambled or plain, so every buffer is
// refused (null, untouched; logged once until settings are loaded again).
uint8_t* DescrambleStreamBuffer(uint8_t* buffer, size_t size);
