/*
 * Keeps one table of screen makers by class name, which registration fills and screen creation
 * reads; being a function-local static, it is built on the first call, so registration can come at
 * any time before use.
 */
#include "app/screens/faction/FactionSubScreens.h"

#include "app/shell/ui/ScreenMakers.h"

namespace faction {

namespace {
ScreenMakers<FactionScreenContext>& FactionMakers()
{
    static ScreenMakers<FactionScreenContext> makers;
    return makers;
}
}  // namespace

void RegisterFactionSubScreen(const std::string& className, FactionSubScreenMaker maker)
{
    FactionMakers().add(className, std::move(maker));
}

std::shared_ptr<ui::ViewController> MakeFactionSubScreen(const std::string& className, const FactionScreenContext& c)
{
    return FactionMakers().make(className, c, "[Faction]");
}

}  // namespace faction
