#include "app/screens/family/FamilySubScreens.h"

#include "app/shell/ui/ScreenMakers.h"

namespace family {

namespace {
ScreenMakers<FamilyScreenContext>& FamilyMakers()
{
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

}  // namespace family
