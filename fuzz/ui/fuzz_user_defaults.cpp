// Arbitrary bytes as the user defaults file: loaded as at start, then every key read
// in every form. Refusal (the file set aside as damaged) is fine; a crash is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

namespace {

// Made once per process and removed at exit; kept in plain storage so that the exit
// handler never sees a destroyed string.
char gFolder[] = "/tmp/fuzz-user-defaults-XXXXXX";

std::string StorePath()
{
    static const bool made = [] {
        DebugLog_SetSink([](const char*) {});
        if (!mkdtemp(gFolder))
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gFolder, ignored);
        });
        return true;
    }();
    (void)made;
    return std::string(gFolder) + "/UserDefaults.json";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = StorePath();
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    ui::UserDefaults& defaults = ui::UserDefaults::standard();
    defaults.setStorePath(path);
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
