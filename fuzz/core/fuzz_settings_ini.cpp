// settings.ini as the start-up reads it, with its controller keys: any text is read or
// refused, never crash.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/core/FuzzControllerSupport.h"
#include "fuzz/core/FuzzCoreSupport.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/IniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        fuzzcore::QuietLog();
        fuzzcontroller::Link();
        return fuzzcore::DataFolder();
    }();
    if (!fuzzcore::WriteFile(folder + "/settings.ini", data, size))
        return 0;
    CFrontEndSettings record;
    if (LoadIniSettings(record)) {
        LoadControllerSettings();
        if (!std::isfinite(record.drawDistance) || gJoystickName[sizeof gJoystickName - 1] != '\0' ||
            !fuzzcontroller::BindingsSane())
            __builtin_trap();
    }
    return 0;
}
