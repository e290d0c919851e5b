#include "src/core/PickupEffectsGame.h"

#include <cstdio>

#include "hud/Sprite2d.h"
#include "src/core/GameSteps.h"
#include "src/world/Pickups.h"

namespace {

// The glow's colour is the detail: what the corona or shadow would be drawn in.
bool PickupProject(const CVector& world, CVector* screen, float* sizeX, float* sizeY)
{
    return ProjectWorldToScreen(world, screen, sizeX, sizeY, 1);
}

void PickupCoronaStandIn(const CObject*, uint8_t red, uint8_t green, uint8_t blue, uint8_t, const CVector&, float,
                         float, int32_t, int32_t)
{
    char detail[32];
    std::snprintf(detail, sizeof detail, "%u,%u,%u", red, green, blue);
    GameSteps_StandIn(GameStandIn::PickupGlow_Corona, detail);
}

void PickupShadowStandIn(const CObject*, const CVector&, uint8_t red, uint8_t green, uint8_t blue)
{
    char detail[32];
    std::snprintf(detail, sizeof detail, "%u,%u,%u", red, green, blue);
    GameSteps_StandIn(GameStandIn::PickupGlow_Shadow, detail);
}

}  // namespace

void Pickups_InstallEffectServices(bool on)
{
    CPickups::ms_effectServices = on ? CPickups::EffectServices{PickupProject, PickupCoronaStandIn, PickupShadowStandIn}
                                     : CPickups::EffectServices{};
}
