// Sound banks and the two loader threads.
//
//  1. Bounded reading of the bank set's files
//  2. LoadSfxBanks and the bank set's release
//  3. Bank slots on mainThread (LoadBank, UnloadBankSlot, results)
//  4. The "BankLoading" thread: reading, decoding, trimming, buffers
//  5. The "AudioLoader" thread
//  6. The MP3 folder scan

#include <AL/al.h>
#include <dirent.h>
#include <mpg123.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "src/audio/AudioDecoders.h"
#include "src/audio/SampleManagerState.h"
#include "src/audio/StreamPlayer.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/Thread.h"

namespace {

// ---- 1. Bounded reading ----

// Index and table files are small; anything larger than this is not a bank file.
constexpr long kBankTableFileLimit = 16 * 1024 * 1024;
// A single sound above this is refused rather than read.
constexpr uint32_t kBankSoundLimit = 64 * 1024 * 1024;

// The size found by seeking to the end bounds the allocation before anything is read. An empty
// file succeeds and leaves out empty, so the caller has to check the content length itself.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& out)
{
    FILE* file = CasePath_Open(path, "rb");
    if (!file)
        return false;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // ftell gives -1 on failure, so the sign is tested before the value becomes a size_t.
    bool ok = size >= 0 && size <= kBankTableFileLimit;
    if (ok) {
        out.resize(size_t(size));
        ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    }
    std::fclose(file);
    return ok;
}

// Reads little-endian fields; the first overrun fails it and every later read.
class BankFileReader {
public:
    // Only a reference is kept, so the vector must outlive the reader and must not be resized
    // meanwhile.
    BankFileReader(const std::vector<uint8_t>& data) : m_data(data) {}
    bool Ok() const { return m_ok; }
    // Cannot wrap below zero: m_position advances only after a count has been checked against what
    // is left.
    size_t Left() const { return m_data.size() - m_position; }
    bool Skip(size_t count)
    {
        // Comparing count with Left() instead of adding it to m_position leaves no sum that could
        // overflow.
        if (!m_ok || count > Left())
            return m_ok = false;
        m_position += count;
        return true;
    }
    uint32_t U32() { return uint32_t(Bytes(4)); }
    uint16_t U16() { return uint16_t(Bytes(2)); }
    uint8_t U8() { return uint8_t(Bytes(1)); }

private:
    // Assembles count bytes with the lowest first, so 10 27 00 00 gives 0x2710, or 10000. A failed
    // read yields 0, which lets callers read a whole record and test Ok() once afterwards, as long
    // as they don't act on the values before that.
    uint64_t Bytes(size_t count)
    {
        uint64_t value = 0;
        if (!m_ok || count > Left()) {
            m_ok = false;
            return 0;
        }
        for (size_t i = 0; i < count; ++i)
            value |= uint64_t(m_data[m_position + i]) << (8 * i);
        m_position += count;
        return value;
    }
    const std::vector<uint8_t>& m_data;
    size_t m_position = 0;
    bool m_ok = true;
};

SampleManagerState& Banks() { return SampleManager_State(); }

}  // namespace

// Turns the index bytes into one PakEntry per sound. pakSize must be the real size of the pak's
// data file, because every entry is checked against it; LoadBankSound later seeks and allocates
// from these numbers without checking them again. On failure index may be partly filled, and
// SoundBanks_CloseBankSet clears it.
bool SoundBanks_ParsePakIndex(const std::vector<uint8_t>& data, const char* path, uint64_t pakSize,
                              std::vector<PakEntry>& index)
{
    BankFileReader in(data);
    const uint32_t count = in.U32();
    // Each entry takes at least 11 bytes: a count beyond the file is a bad index.
    if (!in.Ok() || count > in.Left() / 11) {
        DebugLog("[Error]: sound index %s refused: %u entries do not fit\n", path, count);
        return false;
    }
    // The count was bounded by the file's size above, so a damaged count cannot ask for a huge
    // table here.
    index.resize(count);
    for (PakEntry& entry : index) {
        entry.offset = in.U32();
        entry.size = in.U32();
        entry.compressed = in.U8();
        // Each entry ends in a variable part with a 16-bit length in front. It is stepped over,
        // since nothing here uses it.
        in.Skip(in.U16());
        // The sum is made in 64 bits because offset and size are both 32-bit and could wrap to a
        // small number. Ok() comes first so that the zeros of a failed read are reported as
        // truncation below and not judged as an entry.
        if (in.Ok() && (entry.size > kBankSoundLimit || uint64_t(entry.offset) + entry.size > pakSize)) {
            DebugLog("[Error]: sound index %s refused: an entry lies outside its pak\n", path);
            return false;
        }
    }
    if (!in.Ok()) {
        DebugLog("[Error]: sound index %s refused: truncated\n", path);
        return false;
    }
    return true;
}

// The layout is a bank count, one sound count per bank, then one 8-byte record for each sound of
// all banks in order. The running total of the counts gives each bank's first record: counts 3, 5,
// 2 give bankFirstSound 0, 3, 8 and a closing 10.
bool SoundBanks_ParseSoundInfo(const std::vector<uint8_t>& data, SampleManagerState& s)
{
    BankFileReader in(data);
    const uint32_t banks = in.U32();
    // The limit of 0xFFFF banks makes 0xFFFE the highest bank number, so no real bank can collide
    // with kNoBankNumber.
    if (!in.Ok() || banks > in.Left() / 4 || banks > kNoBankNumber) {
        DebugLog("[Error]: SOUNDINF.DAT refused: bad bank count\n");
        return false;
    }
    s.bankCount = banks;
    s.bankSoundCounts.resize(banks);
    s.bankFirstSound.resize(banks + 1);
    uint64_t total = 0;
    for (uint32_t b = 0; b < banks; ++b) {
        const uint32_t count = in.U32();
        s.bankSoundCounts[b] = count;
        // The total is kept in 64 bits and clamped only for storage. A total that needs the clamp
        // is far beyond the file's size and is refused after the loop.
        s.bankFirstSound[b] = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
        total += count;
    }
    s.bankFirstSound[banks] = uint32_t(std::min<uint64_t>(total, UINT32_MAX));
    if (!in.Ok() || total > in.Left() / 8) {
        DebugLog("[Error]: SOUNDINF.DAT refused: sound records do not fit\n");
        // With the count back at 0, LoadBank refuses every bank and GetBankSoundCount returns 0,
        // so the half-built tables are not consulted.
        s.bankCount = 0;
        return false;
    }
    s.soundInfos.resize(size_t(total));
    for (SoundInfo& info : s.soundInfos) {
        info.loopStart = int32_t(in.U32());
        info.unused = int32_t(in.U32());
    }
    return in.Ok();
}

namespace {

bool ReadPakIndex(const char* path, uint64_t pakSize, std::vector<PakEntry>& index)
{
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data)) {
        DebugLog("[Error]: sound index %s cannot be read\n", path);
        return false;
    }
    return SoundBanks_ParsePakIndex(data, path, pakSize, index);
}

bool ReadSoundInfo(SampleManagerState& s)
{
    std::vector<uint8_t> data;
    if (!ReadWholeFile("audio/CONFIG/SOUNDINF.DAT", data)) {
        DebugLog("[Error]: SOUNDINF.DAT cannot be read\n");
        return false;
    }
    return SoundBanks_ParseSoundInfo(data, s);
}

}  // namespace

// ---- 2. LoadSfxBanks and release ----

bool CSampleManager::LoadSfxBanks()
{
    // Works in dependency order: pak names, then each pak's data file and index, then the bank
    // bases and SOUNDINF.DAT. A failure after the names were read closes whatever was opened so
    // far, so the set is either complete or closed.
    SampleManagerState& s = Banks();
    std::vector<uint8_t> names;
    if (!ReadWholeFile("audio/CONFIG/PakFiles.dat", names)) {
        DebugLog("[Error]: no sound banks: PakFiles.dat cannot be read\n");
        return false;
    }
    if (names.size() < 3 * 52) {
        DebugLog("[Error]: sound banks refused: PakFiles.dat lacks three pak names\n");
        return false;
    }
    for (int pak = 0; pak < 3; ++pak) {
        // The extra zeroed byte terminates a name that fills all 52 bytes of its field.
        char name[53] = {};
        std::memcpy(name, &names[size_t(pak) * 52], 52);
        // The name is a file name inside audio/SFX, nothing more.
        if (!name[0] || std::strpbrk(name, "/\\") || std::strstr(name, "..")) {
            DebugLog("[Error]: sound banks refused: bad pak name %d\n", pak);
            SoundBanks_CloseBankSet();
            return false;
        }
        char path[128];
        std::snprintf(path, sizeof(path), "audio/SFX/%s.osw", name);
        s.pakFiles[pak] = CasePath_Open(path, "rb");
        if (s.pakFiles[pak]) {
            // The pak's size has to be known before its index is parsed, because the entries are
            // checked against it. A failed ftell counts as size 0, which refuses an index with any
            // non-empty sound.
            std::fseek(s.pakFiles[pak], 0, SEEK_END);
            s.pakSizes[pak] = uint64_t(std::max(0L, std::ftell(s.pakFiles[pak])));
        }
        std::snprintf(path, sizeof(path), "audio/SFX/%s.idx", name);
        if (!s.pakFiles[pak])
            DebugLog("[Error]: sound banks refused: pak %s cannot be opened\n", name);
        if (!s.pakFiles[pak] || !ReadPakIndex(path, s.pakSizes[pak], s.pakIndexes[pak])) {
            SoundBanks_CloseBankSet();
            return false;
        }
    }
    std::vector<uint8_t> bases;
    if (!ReadWholeFile("audio/CONFIG/BanksNum.dat", bases))
        DebugLog("[Error]: sound banks refused: BanksNum.dat cannot be read\n");
    else if (ReadSoundInfo(s)) {
        // Copies only the whole 4-byte values that the file holds. LoadOneBank uses them as the
        // first bank number of each pak.
        for (size_t i = 0; i < 3 && (i + 1) * 4 <= bases.size(); ++i)
            std::memcpy(&s.bankBase[i], &bases[i * 4], 4);
        return true;
    }
    SoundBanks_CloseBankSet();
    return false;
}

// Copes with a partly opened set, since paks that were not opened are null. The BankLoading thread
// reads these files and tables, so it must not be running. Loaded sound tables have to be released
// first: once bankCount is 0, GetBankSoundCount returns 0 and their OpenAL buffers would no longer
// be found for deletion.
void SoundBanks_CloseBankSet()
{
    SampleManagerState& s = Banks();
    for (int pak = 0; pak < 3; ++pak) {
        if (s.pakFiles[pak])
            std::fclose(s.pakFiles[pak]);
        s.pakFiles[pak] = nullptr;
        s.pakSizes[pak] = 0;
        s.pakIndexes[pak].clear();
    }
    s.bankCount = 0;
    s.bankSoundCounts.clear();
    s.bankFirstSound.clear();
    s.soundInfos.clear();
}

// count must be the bank's own sound count, as the table does not carry its length. Null is
// accepted, which covers failed results. OpenAL refuses to delete a buffer that is still attached
// to a source, so channels must have let go of these sounds.
void SoundBanks_DeleteSoundTable(BankSound* sounds, uint32_t count)
{
    if (!sounds)
        return;
    for (uint32_t i = 0; i < count; ++i)
        if (sounds[i].buffer)
            alDeleteBuffers(1, &sounds[i].buffer);
    delete[] sounds;
}

// On mainThread with the loading thread stopped and the context still current.
void CSampleManager::ReleaseBanks()
{
    // A sound table is owned by exactly one place at a time: a loaded slot, a result not yet
    // applied, or the unload list. All three are walked here. The bank tables must still be
    // present, because the buffer counts come from them.
    SampleManagerState& s = Banks();
    std::lock_guard<std::mutex> lock(s.bankLock);
    for (BankSlot& slot : s.slots) {
        if (slot.state == kBankSlotLoaded)
            SoundBanks_DeleteSoundTable(slot.sounds, GetBankSoundCount(slot.bank));
        slot = BankSlot{kBankSlotEmpty, kNoBankNumber, nullptr};
    }
    for (const BankResult& result : s.results)
        SoundBanks_DeleteSoundTable(result.sounds, GetBankSoundCount(result.bank));
    for (const BankUnload& unload : s.unloads)
        SoundBanks_DeleteSoundTable(unload.sounds, GetBankSoundCount(unload.bank));
    s.results.clear();
    s.unloads.clear();
    s.requests.clear();
}

// ---- 3. Bank slots on mainThread ----

uint32_t CSampleManager::GetBankCount() const { return Banks().bankCount; }

// Also gives the length of a bank's BankSound table, for deletion on either thread.
uint32_t CSampleManager::GetBankSoundCount(uint32_t bank) const
{
    const SampleManagerState& s = SampleManager_State();
    return bank < s.bankCount ? s.bankSoundCounts[bank] : 0;
}

// The slot is not range-checked; the caller must pass 0 to 211.
const BankSlot& CSampleManager::GetBankSlot(int slot) const { return Banks().slots[slot]; }

uint32_t CSampleManager::GetBankBase(int pak) const { return pak >= 0 && pak < 3 ? Banks().bankBase[pak] : 0; }

bool CSampleManager::IsBankSlotLoaded(int slot) const
{
    // Reads the state without the bank lock. That works because slots are changed on mainThread
    // only; the loading thread reports through the results list and leaves the slots alone.
    return slot >= 0 && slot < kBankSlotCount && Banks().slots[slot].state == kBankSlotLoaded;
}

namespace {

// Hands a loaded slot's sounds to the loading thread and empties the slot. Lock held.
void EmptyLoadedSlot(SampleManagerState& s, BankSlot& slot)
{
    // Empty and loading slots own no sounds yet, so there is nothing to hand over.
    if (slot.state != kBankSlotLoaded)
        return;
    s.unloads.push_back(BankUnload{slot.state, slot.bank, slot.sounds});
    slot = BankSlot{kBankSlotEmpty, kNoBankNumber, nullptr};
}

}  // namespace

// Only queues the load: true means the request was accepted, and the slot stays in the loading
// state until ApplyBankResults puts the outcome in. The slot's previous sounds are given up at
// once. Loading into a slot that is already loading is allowed; both requests run, and the later
// one ends up in the slot.
bool CSampleManager::LoadBank(uint32_t bank, int slot)
{
    SampleManagerState& s = Banks();
    if (bank == kNoBankNumber || bank >= s.bankCount || slot < 0 || slot >= kBankSlotCount)
        return false;
    {
        std::lock_guard<std::mutex> lock(s.bankLock);
        EmptyLoadedSlot(s, s.slots[slot]);
        s.requests.push_back(BankRequest{bank, slot});
        s.slots[slot] = BankSlot{kBankSlotLoading, bank, nullptr};
    }
    // Notified after the lock is released, so the woken thread can take it straight away.
    s.bankWake.notify_one();
    return true;
}

// Affects a loaded slot only. A slot that is still loading keeps its state, and its request
// carries on.
void CSampleManager::UnloadBankSlot(int slot)
{
    SampleManagerState& s = Banks();
    if (slot < 0 || slot >= kBankSlotCount)
        return;
    {
        std::lock_guard<std::mutex> lock(s.bankLock);
        EmptyLoadedSlot(s, s.slots[slot]);
    }
    s.bankWake.notify_one();
}

// Second half of LoadBank, and the only place where a slot becomes loaded. Until it runs on
// mainThread, finished banks wait in the results list.
void CSampleManager::ApplyBankResults()
{
    SampleManagerState& s = Banks();
    std::lock_guard<std::mutex> lock(s.bankLock);
    if (s.results.empty())
        return;
    for (const BankResult& result : s.results) {
        if (result.message[0])
            DebugLog("%s\n", result.message);
        // Results are applied in request order. If banks 80 and 81 were both requested for slot
        // 12, 80 goes in first, then 81's result moves 80's sounds to the unload list and takes
        // the slot.
        BankSlot& slot = s.slots[result.slot];
        // A later load replaced this one's slot contents: its buffers go.
        EmptyLoadedSlot(s, slot);
        // A refused bank returns the slot from loading to empty, so it can be requested again.
        slot = result.state == kBankSlotLoaded ? BankSlot{kBankSlotLoaded, result.bank, result.sounds}
                                               : BankSlot{kBankSlotEmpty, kNoBankNumber, nullptr};
    }
    s.results.clear();
    // Slots replaced in the loop added unloads, and the loading thread may be asleep with nothing
    // else to wake it.
    if (!s.unloads.empty())
        s.bankWake.notify_one();
}

// ---- 4. The "BankLoading" thread ----

bool SoundBanks_DecodeMp3(const uint8_t* data, uint32_t size, uint8_t** out, uint32_t* bytes, uint32_t* rate,
                          uint32_t* channels)
{
    // One scratch buffer per thread, kept between calls so that a bank of many sounds does not
    // allocate it each time.
    thread_local std::vector<uint8_t> scratch(16384);
    auto* handle = static_cast<mpg123_handle*>(Mp3_NewSigned16Handle());
    if (!handle)
        return false;
    long outRate = 0;
    int outChannels = 0, encoding = 0;
    // The whole stream is fed at once, so when mpg123_read later runs out of input, the sound is
    // at its end.
    if (mpg123_open_feed(handle) != MPG123_OK || mpg123_feed(handle, data, size) != MPG123_OK) {
        mpg123_delete(handle);
        return false;
    }
    // Six times the compressed size is a first guess, not a limit; the loop grows the buffer when
    // it is exceeded.
    size_t capacity = size_t(size) * 6, length = 0;
    uint8_t* output = static_cast<uint8_t*>(std::malloc(capacity ? capacity : 1));
    bool ok = output != nullptr;
    for (;;) {
        size_t done = 0;
        const int result = mpg123_read(handle, scratch.data(), scratch.size(), &done);
        if (done && ok) {
            if (length + done > capacity) {
                // Grows to one and a half times what is needed now, to keep copies rare. For a
                // 10000-byte stream the capacity starts at 60000; with 49152 bytes stored, another
                // 16384 need 65536, so 98304 are allocated.
                const size_t grown = (length + done) * 3 / 2;
                uint8_t* bigger = static_cast<uint8_t*>(std::malloc(grown));
                if (!bigger) {
                    ok = false;
                    break;
                }
                std::memcpy(bigger, output, length);
                std::free(output);
                output = bigger;
                capacity = grown;
            }
            std::memcpy(output + length, scratch.data(), done);
            length += done;
        }
        // mpg123 announces the format before the first samples, with no bytes delivered. Without
        // this, the test for done == 0 would end the loop before any audio was decoded.
        if (result == MPG123_NEW_FORMAT)
            continue;
        if (done == 0)
            break;
    }
    // The outputs are written only when all of this holds. A stream that breaks off after some
    // audio still counts as decoded, because the loop ends on the first read without bytes,
    // whatever its result code.
    ok = ok && mpg123_getformat(handle, &outRate, &outChannels, &encoding) == MPG123_OK && outRate > 0 &&
         outChannels >= 1 && outChannels <= 2 && length > 0 && length <= UINT32_MAX;
    mpg123_delete(handle);
    if (!ok) {
        std::free(output);
        return false;
    }
    *out = output;
    *bytes = uint32_t(length);
    *rate = uint32_t(outRate);
    *channels = uint32_t(outChannels);
    return true;
}

// Works on 16-bit mono samples and only moves the start and shortens the length. The data stays
// where it is, so the caller must free its original pointer and not the adjusted one.
void SoundBanks_TrimSilence(const int16_t*& data, uint32_t& bytes, int32_t loopStart, uint32_t durationMs)
{
    // A sound without a loop is trimmed only when shorter than a second; a looped one is trimmed
    // at any length.
    if (loopStart < 0 && durationMs >= 1000)
        return;
    const int16_t* begin = data;
    const int16_t* start = data;
    const int16_t* end = data + bytes / 2;
    auto quiet = [](int16_t v) { return v >= -2047 && v <= 2047; };
    // Stops when 512 samples (1024 bytes) remain, so a silent sound is not cut to nothing: 600
    // silent samples lose 88 at the front and none at the back.
    while (uint32_t(end - start) * 2 > 1024 && quiet(*start))
        ++start;
    // The first loud sample is usually in the middle of a wave, and starting there would click.
    // The start is moved back over samples of the same sign to where the wave begins. With 0, 300,
    // 1500, 2500, 3000 the scan stops at 2500 and this returns to 300, since 0 times 300 is not
    // positive.
    if (end - start >= 2 && int32_t(start[0]) * start[1] >= 1 && start != begin) {
        while (start != begin && int32_t(start[-1]) * start[0] >= 1)
            --start;
    }
    while (uint32_t(end - start) * 2 > 1024 && quiet(end[-1]))
        --end;
    data = start;
    bytes = uint32_t(end - start) * 2;
}

namespace {

// Fills one sound of a bank; false fails the whole bank.
bool LoadBankSound(SampleManagerState& s, int pak, const PakEntry& entry, const SoundInfo& info, BankSound& sound,
                   std::vector<uint8_t>& bytes, BankResult& result)
{
    // The caller's buffer is reused from sound to sound; it grows to the largest one and then
    // needs no new memory.
    bytes.resize(entry.size);
    if (std::fseek(s.pakFiles[pak], long(entry.offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, entry.size, s.pakFiles[pak]) != entry.size)
        return false;
    const uint8_t* pcm = nullptr;
    uint32_t length = 0, rate = 0, channels = 1;
    uint8_t* decoded = nullptr;
    // Uncompressed entries are read with a fixed 44-byte header: channel count at 22, rate at 24,
    // data length at 40, samples from 44. The size test comes first, so entry.size - 44 below
    // cannot wrap.
    if (!entry.compressed) {
        // The WAVE image's header is checked before its numbers are trusted.
        if (entry.size < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
            std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
            std::snprintf(result.message, sizeof(result.message), "[Error]: bank %u refused: a sound is not a WAVE image",
                          result.bank);
            return false;
        }
        uint16_t channelField = 0;
        std::memcpy(&channelField, bytes.data() + 22, 2);
        std::memcpy(&rate, bytes.data() + 24, 4);
        std::memcpy(&length, bytes.data() + 40, 4);
        channels = channelField;
        if (length > entry.size - 44 || rate == 0 || rate > 192000 || channels < 1 || channels > 2) {
            std::snprintf(result.message, sizeof(result.message),
                          "[Error]: bank %u refused: a sound's WAVE header is out of range", result.bank);
            return false;
        }
        pcm = bytes.data() + 44;
    } else {
        if (!SoundBanks_DecodeMp3(bytes.data(), entry.size, &decoded, &length, &rate, &channels))
            return false;
        // The duration passed to the trimming is bytes * 500 / rate, in milliseconds for 16-bit
        // mono: 44100 bytes at 22050 Hz make 1000.
        const int16_t* start = reinterpret_cast<const int16_t*>(decoded);
        // Stereo keeps its silence: trimming works on single samples.
        if (channels == 1)
            SoundBanks_TrimSilence(start, length, info.loopStart, uint32_t(uint64_t(length) * 500 / rate));
        pcm = reinterpret_cast<const uint8_t*>(start);
    }
    // The mask is 1 for mono and 3 for stereo, so 1003 bytes become 1002 or 1000. OpenAL rejects
    // data that does not end on a whole frame.
    length &= ~(channels * 2 - 1);  // whole frames
    // Clears any earlier error, so that the check below speaks only for the two calls that follow.
    alGetError();
    alGenBuffers(1, &sound.buffer);
    alBufferData(sound.buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm, ALsizei(length),
                 ALsizei(rate));
    // alBufferData has copied the samples by now. For a WAVE image decoded is null and free does
    // nothing.
    std::free(decoded);
    // On failure a buffer already made stays in sound.buffer, where the caller's
    // SoundBanks_DeleteSoundTable finds it.
    const bool ok = alGetError() == AL_NO_ERROR;
    sound.length = length;
    sound.rate = rate;
    sound.channels = uint8_t(channels);
    return ok;
}

// Loads a bank completely or not at all. The result starts as empty with no sounds and is changed
// only after every sound succeeded, so each early return reports a refusal.
BankResult LoadOneBank(SampleManagerState& s, const BankRequest& request, std::vector<uint8_t>& bytes)
{
    const uint32_t b = request.bank;
    BankResult result{request.slot, kBankSlotEmpty, b, nullptr, {}};
    if (b == kNoBankNumber || b >= s.bankCount) {
        std::snprintf(result.message, sizeof(result.message), "bankId %d for slotId %d is invalid", int(b),
                      request.slot);
        return result;
    }
    // With bases 0, 100 and 250, bank 99 is in pak 0, bank 100 in pak 1 and bank 250 in pak 2.
    const int pak = b < s.bankBase[1] ? 0 : b < s.bankBase[2] ? 1 : 2;
    const uint32_t count = s.bankSoundCounts[b];
    // The trailing parentheses zero the table. Sounds that are skipped or not reached keep buffer
    // 0, which the deletion passes over.
    BankSound* sounds = new BankSound[count ? count : 1]();
    // Can only fail for pak 0, when the first base is above b; the choice of pak already ensures
    // it for the other two.
    bool ok = s.bankBase[pak] <= b;
    // Sounds are numbered through all banks in SOUNDINF.DAT but from 0 in each pak's index. If a
    // pak starts at bank 1 and bankFirstSound is 0, 3, 8, then bank 2 begins at entry 8 - 3 = 5 of
    // that pak, while its loop records begin at 8.
    const uint32_t first = ok ? s.bankFirstSound[b] - s.bankFirstSound[s.bankBase[pak]] : 0;
    if (!ok || uint64_t(first) + count > s.pakIndexes[pak].size()) {
        std::snprintf(result.message, sizeof(result.message), "[Error]: bank %u refused: its sounds lie past pak %d's index",
                      b, pak);
        ok = false;
    }
    for (uint32_t i = 0; ok && i < count; ++i) {
        // An entry of size 0 is a sound without data. It keeps its place in the table, so the
        // numbers of later sounds don't shift.
        const PakEntry& entry = s.pakIndexes[pak][first + i];
        if (entry.size == 0)
            continue;
        ok = LoadBankSound(s, pak, entry, s.soundInfos[s.bankFirstSound[b] + i], sounds[i], bytes, result);
    }
    if (!ok) {
        SoundBanks_DeleteSoundTable(sounds, count);
        return result;
    }
    result.state = kBankSlotLoaded;
    result.sounds = sounds;
    return result;
}

// Waits for requests or unloads; ends when stopped. Holds the bank lock while it works.
void BankLoadingThread(void*)
{
    SampleManagerState& s = Banks();
    std::vector<uint8_t> bytes;
    std::unique_lock<std::mutex> lock(s.bankLock);
    for (;;) {
        // The wait gives up the lock while sleeping, and this is where mainThread gets in to queue
        // work. The condition is tested before sleeping, so work queued earlier is not missed.
        s.bankWake.wait(lock, [&s] { return s.bankStop || !s.requests.empty() || !s.unloads.empty(); });
        // Stopping comes before pending work. Requests and unloads left in the lists are cleaned
        // up by ReleaseBanks.
        if (s.bankStop)
            return;
        // The lock stays held, so the list cannot grow while it is walked. Callers of LoadBank or
        // UnloadBankSlot wait until the batch is done.
        for (const BankRequest& request : s.requests)
            s.results.push_back(LoadOneBank(s, request, bytes));
        s.requests.clear();
        for (const BankUnload& unload : s.unloads)
            SoundBanks_DeleteSoundTable(unload.sounds, SampleManager.GetBankSoundCount(unload.bank));
        s.unloads.clear();
    }
}

}  // namespace

bool SoundBanks_StartBankThread()
{
    SampleManagerState& s = Banks();
    {
        std::lock_guard<std::mutex> lock(s.bankLock);
        // Must be cleared before the thread is created; a flag left from an earlier stop would end
        // the new thread at once.
        s.bankStop = false;
    }
    s.bankThread = Thread_Create(BankLoadingThread, nullptr, nullptr, "BankLoading", 3);
    return s.bankThread != nullptr;
}

// Returns only after the thread has ended. The stop flag is looked at between batches, so a batch
// in progress is finished first and its results remain in the list.
void SoundBanks_StopBankThread()
{
    SampleManagerState& s = Banks();
    if (!s.bankThread)
        return;
    {
        // Setting the flag under the lock keeps it from falling between the thread's test of the
        // condition and its going to sleep, where the wake-up would be lost.
        std::lock_guard<std::mutex> lock(s.bankLock);
        s.bankStop = true;
    }
    s.bankWake.notify_one();
    Thread_Join(s.bankThread);
    Thread_Free(s.bankThread);
    s.bankThread = nullptr;
}

// ---- 5. The "AudioLoader" thread ----

namespace {

void AudioLoaderThread(void*)
{
    SampleManagerState& s = Banks();
    for (;;) {
        // Each pass takes at most one release and one player. If more is queued, the next wait
        // returns at once.
        std::pair<IDecoder*, void*> release{nullptr, nullptr};
        CStreamPlayer* player = nullptr;
        {
            // The lock covers only the taking of work. Deleting and filling happen outside it, so
            // mainThread can post without waiting for a decode.
            std::unique_lock<std::mutex> lock(s.loaderLock);
            s.loaderWake.wait(lock, [&s] { return s.loaderStop || !s.streamsToFill.empty() || !s.releases.empty(); });
            if (s.loaderStop)
                return;
            if (!s.releases.empty()) {
                release = s.releases.front();
                s.releases.pop_front();
            }
            if (!s.streamsToFill.empty()) {
                player = s.streamsToFill.front();
                s.streamsToFill.pop_front();
            }
        }
        // Either pointer may be null, when there was no release in this pass; delete and free both
        // accept that.
        delete release.first;
        std::free(release.second);
        if (player)
            player->Fill();
    }
}

}  // namespace

void StartAudioLoader()
{
    SampleManagerState& s = Banks();
    if (s.loaderThread)
        return;
    // Done before the thread exists, and paired with mpg123_exit in StopAudioLoader.
    mpg123_init();
    {
        std::lock_guard<std::mutex> lock(s.loaderLock);
        s.loaderStop = false;
    }
    s.loaderThread = Thread_Create(AudioLoaderThread, nullptr, nullptr, "AudioLoader", 1);
}

void StopAudioLoader()
{
    SampleManagerState& s = Banks();
    if (s.loaderThread) {
        {
            std::lock_guard<std::mutex> lock(s.loaderLock);
            s.loaderStop = true;
        }
        s.loaderWake.notify_one();
        Thread_Join(s.loaderThread);
        Thread_Free(s.loaderThread);
        s.loaderThread = nullptr;
    }
    // Work the thread left undone: the players are about to go, their decoders with them.
    std::lock_guard<std::mutex> lock(s.loaderLock);
    // With the thread joined, these entries have no other owner left to free them.
    for (const auto& release : s.releases) {
        delete release.first;
        std::free(release.second);
    }
    s.releases.clear();
    // The queue only borrows players, so they are dropped here and not deleted.
    s.streamsToFill.clear();
    mpg123_exit();
}

// The player is not owned by the queue. It must stay alive until the loader has filled it or
// StopAudioLoader has returned.
void AudioLoader_PostStream(CStreamPlayer* player)
{
    SampleManagerState& s = Banks();
    {
        std::lock_guard<std::mutex> lock(s.loaderLock);
        s.streamsToFill.push_back(player);
    }
    s.loaderWake.notify_one();
}

// Ownership of both passes to the loader, and the caller must not use them afterwards. The buffer
// must come from malloc, because it is released with free.
void AudioLoader_PostRelease(IDecoder* decoder, void* buffer)
{
    SampleManagerState& s = Banks();
    {
        std::lock_guard<std::mutex> lock(s.loaderLock);
        s.releases.emplace_back(decoder, buffer);
    }
    s.loaderWake.notify_one();
}

// ---- 6. The MP3 folder scan ----

int32_t CSampleManager::GetMP3Count() const { return Banks().mp3Count; }

void SoundBanks_DeleteMP3List()
{
    SampleManagerState& s = Banks();
    while (s.mp3List) {
        // Read before the entry is deleted. The link target came from strdup and the entry from
        // new, hence the two kinds of release.
        MP3Entry* next = s.mp3List->next;
        std::free(s.mp3List->linkTarget);
        delete s.mp3List;
        s.mp3List = next;
        --s.mp3Count;
    }
}

void CSampleManager::FindMP3s()
{
    SampleManagerState& s = Banks();
    char cwd[1024];
    if (!getcwd(cwd, sizeof(cwd))) {
        std::printf("getcwd: %s\n", std::strerror(errno));
        return;
    }
    // Leaves room for "/MP3/" and the terminator: at most 1013 characters plus 5 plus 1 make 1019
    // of the 1024 in folder.
    if (std::strlen(cwd) >= 1014) {
        std::printf("MP3 folder path is too long, no place left for file names. MP3 finding aborted.\n");
        return;
    }
    DebugLog("[DBG-2]: %s\n", "Finding MP3s...");
    char folder[1024];
    std::snprintf(folder, sizeof(folder), "%s/MP3/", cwd);
    DebugLog("[DBG-2]: %s\n", folder);
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    // Finds the tail, so new entries go after those already listed and the list keeps the order in
    // which readdir returns the files.
    MP3Entry* last = s.mp3List;
    while (last && last->next)
        last = last->next;
    while (dirent* item = readdir(dir)) {
        // Some file systems do not report a type, so DT_UNKNOWN is let through and opening the
        // file decides.
        if (item->d_type != DT_REG && item->d_type != DT_LNK && item->d_type != DT_UNKNOWN)
            continue;
        if (!std::strcmp(item->d_name, ".") || !std::strcmp(item->d_name, ".."))
            continue;
        char path[1280];
        std::snprintf(path, sizeof(path), "%s%s", folder, item->d_name);
        char* target = nullptr;
        struct stat info;
        if (lstat(path, &info) != 0) {
            std::printf("lstat: %s\n", std::strerror(errno));
        } else if (S_ISLNK(info.st_mode)) {
            char link[1280];
            // readlink does not terminate its result, so one byte is held back for the zero
            // written below.
            const ssize_t n = readlink(path, link, sizeof(link) - 1);
            if (n < 0) {
                std::printf("readlink: %s\n", std::strerror(errno));
            } else {
                link[n] = 0;
                DebugLog("[DBG-2]: %s\n", "Resolving Link");
                DebugLog("[DBG-2]: %s\n", link);
                target = strdup(link);
                std::snprintf(path, sizeof(path), "%s", link);
            }
        }
        // Stream player 0 is borrowed as the test for a playable file, and it is closed again
        // whether or not the file opened.
        CStreamPlayer* player = s.players[0];
        if (player && player->Open(path, 32000)) {
            // Taken before Close, while the player still has the file open.
            const uint32_t length = player->GetLengthMs();
            player->Close();
            DebugLog("[DBG-2]: %s\n", item->d_name);
            if (s.mp3List)
                DebugLog("[DBG-2]: %s\n", item->d_name);
            MP3Entry* entry = new MP3Entry{};
            std::snprintf(entry->name, sizeof(entry->name), "%s", item->d_name);
            entry->lengthMs = length;
            // The entry now owns the strdup copy, which SoundBanks_DeleteMP3List frees. For a file
            // that is not accepted, the other branch frees it.
            entry->linkTarget = target;
            (last ? last->next : s.mp3List) = entry;
            last = entry;
            ++s.mp3Count;
        } else {
            if (player)
                player->Close();
            DebugLog("[DBG-2]: %s - NOT A VALID MP3\n", path);
            std::free(target);
        }
    }
    closedir(dir);
}
