// The user settings file and settings.ini as the start-up reads them: any bytes are
// read or refused, never crash, and the fields with a range and the controller
// bindings stay inside what they can be.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "fuzz/core/FuzzControllerSupport.h"
#include "fuzz/core/FuzzCoreSupport.h"
#include "src/core/FrontEndSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        fuzzcore::QuietLog();
        fuzzcontroller::Link();
        return fuzzcore::DataFolder();
    }();
    if (!fuzzcore::WriteFile(folder + "/" + kUserSettingsFileName, data, size))
        return 0;
    CFrontEndSettings record;
    LoadUserSettingsFile(record);
    if (record.effectsVolume > 127 || record.musicVolume > 127 || record.showHud > 1 || record.language > 4 ||
        !std::isfinite(record.drawDistance) || !std::isfinite(gMouseSensitivity) || !fuzzcontroller::BindingsSane())
        __builtin_trap();
    return 0;
}
