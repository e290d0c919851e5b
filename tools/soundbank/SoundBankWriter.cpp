/*
 * Writes a set of sound bank files under a root directory and can fill it with generated tones.
 * SoundBank_DefaultSet turns SoundBank_Sine samples into WAV images with SoundBank_WaveImage, and
 * SoundBank_Write lays the paks out on disk. Each pak gets a data file of sounds back to back and
 * an index into it, while three CONFIG files describe the whole set. Integers go out low byte
 * first whatever the host order.
 */
#include "tools/soundbank/SoundBankWriter.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutU16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose runs first so the file is closed even after a short write, and a failed flush at
    // close also counts as failure.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

std::vector<int16_t> SoundBank_Sine(double hz, uint32_t rate, uint32_t frames, int16_t amplitude, uint16_t channels)
{
    std::vector<int16_t> pcm;
    pcm.reserve(size_t(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = int16_t(std::lround(amplitude * std::sin(2.0 * M_PI * hz * i / rate)));
        // All channels carry the same sample, interleaved frame by frame.
        for (uint16_t c = 0; c < channels; ++c)
            pcm.push_back(v);
    }
    return pcm;
}

std::vector<uint8_t> SoundBank_WaveImage(const std::vector<int16_t>& pcm, uint32_t rate, uint16_t channels)
{
    std::vector<uint8_t> out;
    const uint32_t bytes = uint32_t(pcm.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // Counts the bytes after this field. For 5512 mono frames the samples take 11024 bytes, so
    // this holds 11060 and the image is 11068 bytes long.
    PutU32(out, 36 + bytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    PutU32(out, 16);
    PutU16(out, 1);
    PutU16(out, channels);
    PutU32(out, rate);
    PutU32(out, rate * channels * 2);
    PutU16(out, uint16_t(channels * 2));
    PutU16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    PutU32(out, bytes);
    for (int16_t s : pcm)
        PutU16(out, uint16_t(s));
    return out;
}

bool SoundBank_Write(const std::string& root, const std::vector<SoundBankPak>& paks)
{
    namespace fs = std::filesystem;
    // Not checked here: a directory that could not be made shows up as a failed WriteFile below.
    std::error_code error;
    fs::create_directories(fs::path(root) / "audio" / "CONFIG", error);
    fs::create_directories(fs::path(root) / "audio" / "SFX", error);
    std::vector<uint8_t> names, bases, counts, records;
    uint32_t bank = 0, bankTotal = 0;
    for (const SoundBankPak& pak : paks)
        bankTotal += uint32_t(pak.banks.size());
    PutU32(counts, bankTotal);
    for (const SoundBankPak& pak : paks) {
        std::vector<uint8_t> name(52, 0);
        // Copying at most 51 bytes leaves a zero at the end of the 52-byte field.
        std::copy(pak.name.begin(), pak.name.begin() + std::min<size_t>(pak.name.size(), 51), name.begin());
        names.insert(names.end(), name.begin(), name.end());
        // Number of this pak's first bank, counted across the set; the default set gives 0, 8 and
        // 14.
        PutU32(bases, bank);
        std::vector<uint8_t> data, index;
        uint32_t entries = 0;
        std::vector<uint8_t> entryBytes;
        for (const auto& sounds : pak.banks) {
            PutU32(counts, uint32_t(sounds.size()));
            for (const SoundBankSound& sound : sounds) {
                // Taken before the data is appended, so it is this sound's start. An empty sound
                // still gets an entry and a record, which keeps later sounds' numbers in step.
                PutU32(entryBytes, uint32_t(data.size()));
                PutU32(entryBytes, sound.empty ? 0 : uint32_t(sound.data.size()));
                entryBytes.push_back(sound.compressed ? 1 : 0);
                const std::string soundName = "SOUND" + std::to_string(entries);
                PutU16(entryBytes, uint16_t(soundName.size()));
                entryBytes.insert(entryBytes.end(), soundName.begin(), soundName.end());
                if (!sound.empty)
                    data.insert(data.end(), sound.data.begin(), sound.data.end());
                PutU32(records, uint32_t(sound.loopStart));
                PutU32(records, 0);
                ++entries;
            }
            ++bank;
        }
        PutU32(index, entries);
        index.insert(index.end(), entryBytes.begin(), entryBytes.end());
        const fs::path sfx = fs::path(root) / "audio" / "SFX";
        if (!WriteFile(sfx / (pak.name + ".osw"), data) || !WriteFile(sfx / (pak.name + ".idx"), index))
            return false;
    }
    // The records can only follow once the counts of all banks are in.
    counts.insert(counts.end(), records.begin(), records.end());
    const fs::path config = fs::path(root) / "audio" / "CONFIG";
    return WriteFile(config / "PakFiles.dat", names) && WriteFile(config / "BanksNum.dat", bases) &&
           WriteFile(config / "SOUNDINF.DAT", counts);
}

std::vector<SoundBankPak> SoundBank_DefaultSet(int sounds)
{
    std::vector<SoundBankPak> paks = {{"SFXPAK0", {}}, {"SFXPAK1", {}}, {"SFXPAK2", {}}};
    const int banksPerPak[3] = {8, 6, 1};
    // Runs on across paks, so a bank's first tone rises from 220 Hz in bank 0 to 500 Hz in bank
    // 14.
    int bank = 0;
    for (int p = 0; p < 3; ++p) {
        for (int b = 0; b < banksPerPak[p]; ++b, ++bank) {
            std::vector<SoundBankSound> bankSounds;
            for (int s = 0; s < sounds; ++s) {
                SoundBankSound sound;
                sound.data = SoundBank_WaveImage(SoundBank_Sine(220.0 + 20 * bank + 10 * s, 22050, 5512, 8000), 22050, 1);
                bankSounds.push_back(sound);
            }
            paks[size_t(p)].banks.push_back(bankSounds);
        }
    }
    return paks;
}
