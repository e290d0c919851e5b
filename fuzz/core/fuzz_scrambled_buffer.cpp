// Scrambled stream buffers: any bytes are descrambled in place, passed on untouched or
// refused, never read or written past the buffer.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/stat.h>

#include "fuzz/core/FuzzCoreSupport.h"
#include "src/core/StreamScramble.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = [] {
        fuzzcore::QuietLog();
        const std::string& folder = fuzzcore::DataFolder();
        const std::string configFolder = folder + "/config";
        mkdir(configFolder.c_str(), 0700);
        return fuzzcore::WriteFile(folder + "/" + kStreamScrambleSettingsFile, fuzzcore::kScrambleSettings,
                                   sizeof fuzzcore::kScrambleSettings - 1) &&
               StreamScramble_LoadSettings(kStreamScrambleSettingsFile);
    }();
    if (!loaded)
        __builtin_trap();
    // An exact-size copy, so that the sanitizer sees any access past its end.
    std::vector<uint8_t> buffer(data, data + size);
    uint8_t* result = DescrambleStreamBuffer(buffer.data(), buffer.size());
    if (result && result != buffer.data())
        __builtin_trap();
    if (size >= 4 && result && memcmp(data, "SCR1", 4) != 0 && memcmp(buffer.data(), data, size) != 0)
        __builtin_trap();  // a buffer without the marker must pass untouched
    return 0;
}
