// Writes the audio fuzzers' starting corpus: <out>/tables (a pak index and a SOUNDINF table,
// each behind its selector byte) and <out>/decoders (WAVE PCM mono and stereo, IMA ADPCM, VB).
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/soundbank/SoundBankWriter.h"

namespace {

void Put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;)
            bytes.push_back(uint8_t(c));
        std::fclose(file);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    if (argc != 2)
        return 2;
    const fs::path out = argv[1];
    fs::create_directories(out / "tables");
    fs::create_directories(out / "decoders");
    const fs::path set = out / "set";
    if (!SoundBank_Write(set.string(), SoundBank_DefaultSet(3)))
        return 1;
    std::vector<uint8_t> index = {1};
    const auto idx = ReadAll(set / "audio" / "SFX" / "SFXPAK0.idx");
    index.insert(index.end(), idx.begin(), idx.end());
    Put(out / "tables" / "index", index);
    std::vector<uint8_t> info = {0};
    const auto inf = ReadAll(set / "audio" / "CONFIG" / "SOUNDINF.DAT");
    info.insert(info.end(), inf.begin(), inf.end());
    Put(out / "tables" / "soundinf", info);
    fs::remove_all(set);

    Put(out / "decoders" / "mono.wav", SoundBank_WaveImage(SoundBank_Sine(440.0, 8000, 600, 9000, 1), 8000, 1));
    Put(out / "decoders" / "stereo.wav", SoundBank_WaveImage(SoundBank_Sine(440.0, 8000, 600, 9000, 2), 8000, 2));
    // IMA ADPCM, mono, block align 36 (65 samples a block), two blocks of varied nibbles.
    std::vector<uint8_t> ima = SoundBank_WaveImage({}, 2000, 1);
    ima[20] = 0x11;
    ima[32] = 36;
    for (int block = 0; block < 2; ++block) {
        const uint8_t header[4] = {0x10, 0x00, uint8_t(block * 20), 0};
        ima.insert(ima.end(), header, header + 4);
        for (int i = 0; i < 32; ++i)
            ima.push_back(uint8_t(i * 37 + block));
    }
    const uint32_t dataBytes = 72;
    for (int i = 0; i < 4; ++i)
        ima[40 + i] = uint8_t(dataBytes >> (8 * i));
    Put(out / "decoders" / "ima.wav", ima);
    // VB: one interleave block of two channels, frames with each filter and shift.
    std::vector<uint8_t> vb(16384, 0);
    for (size_t frame = 0; frame < vb.size() / 16; ++frame) {
        vb[frame * 16] = uint8_t(((frame % 5) << 4) | (frame % 13));
        for (int i = 2; i < 16; ++i)
            vb[frame * 16 + size_t(i)] = uint8_t(frame * 7 + size_t(i));
    }
    Put(out / "decoders" / "tone.vb", vb);
    return 0;
}
