// The HUD's answers about the local player's ped. mainThread only.

#include "hud/Hud.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedSpawn.h"

namespace {

class PlayerPedHudWorld final : public HudWorld {
public:
    bool Ped(HudPedFacts* out) override
    {
        const CPlayerPed* ped = GetLocalPlayerPed();
        if (!ped)
            return false;
        if (out)
            *out = FactsOf(*ped);
        return true;
    }
};

PlayerPedHudWorld gPlayerPedHudWorld;

}  // namespace

HudWorld& PlayerPed_HudWorld() { return gPlayerPedHudWorld; }

void PlayerPed_InstallHudWorld(bool install) { Hud_SetWorld(install ? &gPlayerPedHudWorld : nullptr); }
