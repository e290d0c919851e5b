// Arbitrary text as an interface file: loaded with an owner that takes every outlet,
// then laid out in a window-sized view. Refusal of bad entries is fine; a crash or a
// hang is not.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/View.h"
#include "src/core/DebugLog.h"

namespace {

class AnyOwner : public ui::OutletTarget {
public:
    bool setOutlet(const std::string&, const std::vector<std::shared_ptr<ui::View>>&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = [] {
        DebugLog_SetSink([](const char*) {});
        return true;
    }();
    (void)quiet;
    AnyOwner owner;
    auto objects = ui::InterfaceFile::loadFromText(std::string(reinterpret_cast<const char*>(data), size), &owner,
                                                   "fuzz");
    auto root = ui::make<ui::View>(ui::Rect{0, 0, 667, 375});
    for (auto& object : objects)
        root->addSubview(object);
    root->layoutIfNeeded();
    return 0;
}
