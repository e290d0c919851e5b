// The first byte picks the table; the rest is its file.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/audio/SampleManagerState.h"
#include "src/core/DebugLog.h"

namespace {

void QuietLog(const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DebugLog_SetSink(QuietLog);
    if (size < 1)
        return 0;
    // The selector byte is dropped, so the parser sees only what a table file would hold; an input
    // of just that byte gives an empty table.
    const std::vector<uint8_t> bytes(data + 1, data + size);
    // Only the low bit counts: the seeds' 1 leads to the pak index, their 0 to the sound table.
    if (data[0] & 1) {
        std::vector<PakEntry> index;
        // 1u << 20 is passed with the index and is the end each accepted entry must stay within.
        // The sum is made in 64 bits so that it cannot wrap to a small number.
        if (SoundBanks_ParsePakIndex(bytes, "fuzz.idx", 1u << 20, index))
            for (const PakEntry& entry : index)
                if (uint64_t(entry.offset) + entry.size > (1u << 20))
                    __builtin_trap();
    } else {
        SampleManagerState& state = SampleManager_State();
        if (SoundBanks_ParseSoundInfo(bytes, state)) {
            // Every bank's records lie inside the table.
            for (uint32_t b = 0; b < state.bankCount; ++b)
                if (uint64_t(state.bankFirstSound[b]) + state.bankSoundCounts[b] > state.soundInfos.size())
                    __builtin_trap();
        }
        // Emptied whether or not the parse succeeded, so that no records carry over to the next
        // input.
        state.bankCount = 0;
        state.bankSoundCounts.clear();
        state.bankFirstSound.clear();
        state.soundInfos.clear();
    }
    return 0;
}
