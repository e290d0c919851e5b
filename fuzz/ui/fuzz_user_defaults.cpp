// Arbitrary bytes as the user defaults file: loaded as at start, then every key read
// in every form. Refusal (the file set aside as damaged) is fine; a crash is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

namespace {

const std::string& StorePath()
{
    static const std::string path = [] {
        DebugLog_SetSink([](const char*) {});
        char pattern[] = "/tmp/fuzz-user-defaults-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        return std::string(pattern) + "/UserDefaults.json";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FILE* out = std::fopen(StorePath().c_str(), "wb");
    if (!out)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    defaults.setStorePath(StorePath());
    for (const std::string& key : defaults.keys()) {
        defaults.hasKey(key);
        defaults.string(key);
        defaults.integer(key);
        defaults.doubleValue(key);
        defaults.boolValue(key);
        defaults.integerArray(key);
        defaults.stringArray(key);
        defaults.jsonValue(key);
    }
    return 0;
}
