#pragma once
// Writes sound-bank sets for tests, benchmarks and the run command: three paks (data and
// index) under audio/SFX/ and PakFiles.dat, BanksNum.dat and SOUNDINF.DAT under
// audio/CONFIG/, all generated here (sine tones, silence), never taken from elsewhere.

#include <cstdint>
#include <string>
#include <vector>

struct SoundBankSound {
    std::vector<uint8_t> data;  // a WAVE image, or MPEG data when compressed
    bool compressed = false;
    int32_t loopStart = -1;
    bool empty = false;  // an index entry of size 0
};

struct SoundBankPak {
    std::string name;
    std::vector<std::vector<SoundBankSound>> banks;
};

// 16-bit PCM of a sine: frames per channel, the same tone in every channel.
std::vector<int16_t> SoundBank_Sine(double hz, uint32_t rate, uint32_t frames, int16_t amplitude,
                                    uint16_t channels = 1);
// A canonical 44-byte-header WAVE image of interleaved PCM.
std::vector<uint8_t> SoundBank_WaveImage(const std::vector<int16_t>& pcm, uint32_t rate, uint16_t channels);
// Writes the set under root (the data folder); false when a file cannot be written.
bool SoundBank_Write(const std::string& root, const std::vector<SoundBankPak>& paks);
// The default set: pak 0 banks 0-7, pak 1 banks 8-13, pak 2 bank 14; every bank holds
// `sounds` mono sine sounds of 0.25 s at 22050 Hz (sound s of bank b at 220 + 20 b + 10 s Hz).
std::vector<SoundBankPak> SoundBank_DefaultSet(int sounds = 2);
