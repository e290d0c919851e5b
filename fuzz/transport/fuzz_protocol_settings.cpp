// The protocol settings parser over arbitrary text: refuse or accept, never crash,
// and an accepted table is always a permutation.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/transport/FuzzDatagrams.h"
#include "transport/ProtocolSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::QuietLog();
    ProtocolSettings settings;
    if (ProtocolSettings::Parse(std::string(reinterpret_cast<const char*>(data), size), &settings)) {
        bool seen[256] = {};
        for (uint8_t v : settings.substitution) {
            if (seen[v]) __builtin_trap();
            seen[v] = true;
        }
        if (settings.chunkCount < 1 || settings.chunkCount > ProtocolSettings::kMaxChunkCount) __builtin_trap();
    }
    return 0;
}
