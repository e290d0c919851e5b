#include "app/shell/ui/ClosureSleeve.h"

#include <cstdio>
#include <random>
#include <string>

namespace UIControl {

namespace {
// The text of a fresh random UUID (version 4), the sleeve's key on the control.
std::string freshUuid()
{
    static std::random_device rd;
    static std::mt19937_64 gen(rd());
    uint64_t a = gen(), b = gen();
    a = (a & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    b = (b & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    char buf[40];
    snprintf(buf, sizeof buf, "%08X-%04X-%04X-%04X-%012llX", (unsigned)(a >> 32), (unsigned)((a >> 16) & 0xFFFF),
             (unsigned)(a & 0xFFFF), (unsigned)(b >> 48), (unsigned long long)(b & 0xFFFFFFFFFFFFull));
    return buf;
}
}  // namespace

void action(ui::Control& control, unsigned events, std::function<void()> closure)
{
    auto sleeve = std::make_shared<ClosureSleeve>(std::move(closure));
    std::weak_ptr<ClosureSleeve> weak = sleeve;
    // The control's target list refers to the sleeve without owning it...
    control.addTarget(weak, events, [weak](ui::Control&) {
        if (auto s = weak.lock())
            s->invoke();
    });
    // ...and the associated object ties its life to the control's.
    control.setAssociatedObject(freshUuid(), sleeve);
}

}  // namespace UIControl
