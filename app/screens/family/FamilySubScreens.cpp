/*
 * Keeps one table of sub-screen makers, filled by registration and read by class name when a
 * screen is wanted, and provides a money subtraction that saturates instead of overflowing.
 */
#include "app/screens/family/FamilySubScreens.h"

#include <limits>

#include "app/shell/ui/ScreenMakers.h"

namespace family {

namespace {
ScreenMakers<FamilyScreenContext>& FamilyMakers()
{
    // Built on the first call, so a registration made during static initialisation still finds it
    // constructed.
    static ScreenMakers<FamilyScreenContext> makers;
    return makers;
}
}  // namespace

void RegisterFamilySubScreen(const std::string& className, FamilySubScreenMaker maker)
{
    FamilyMakers().add(className, std::move(maker));
}

std::shared_ptr<ui::ViewController> MakeFamilySubScreen(const std::string& className, const FamilyScreenContext& c)
{
    return FamilyMakers().make(className, c, "[Family]");
}

int64_t FamilyMoneyLess(int64_t money, int64_t taken)
{
    int64_t left = 0;
    // On overflow the sign of the amount tells the direction: taking 1 from the minimum stays at
    // the minimum, taking -1 from the maximum stays at the maximum.
    if (__builtin_sub_overflow(money, taken, &left))
        return taken > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    return left;
}

}  // namespace family
