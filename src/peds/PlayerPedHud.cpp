// The HUD's and the dashboard's answers about the local player's ped. mainThread only.

#include "hud/Hud.h"
#include "hud/Speedometer.h"
#include "hud/Sprite2d.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/peds/Weapon.h"
#include "src/vehicles/Vehicle.h"

namespace {

// Answers the HUD's and the speedometer's queries through two stateless objects that look up the
// local ped afresh on each call, so no ped pointer is kept between calls. Without a ped, each
// query falls back to false, null or the base class's answer. The install function at the end
// registers both objects or takes both out.
class PlayerPedHudWorld final : public HudWorld {
public:
    bool Ped(HudPedFacts* out) override
    {
        const CPlayerPed* ped = GetLocalPlayerPed();
        if (!ped)
            return false;
        // A null out is allowed and makes the call a plain test for a ped.
        if (out)
            *out = FactsOf(*ped);
        return true;
    }
    float AimSpread() override
    {
        const CPlayerPed* ped = GetLocalPlayerPed();
        return ped ? ped->GetCrosshairSize() : HudWorld::AimSpread();
    }
    // Where the aiming view's line meets something, on the screen.
    bool LaserDot(float* x, float* y, float* size) override
    {
        const CPlayerPed* ped = GetLocalPlayerPed();
        CVector point;
        // Works on a copy, so the caller's three values stay untouched on either failure.
        float pointSize = *size;
        if (!ped || !CWeapon::GetLaserPoint(ped->m_weapons[ped->m_currentWeaponSlot % kNumPedWeaponSlots], point,
                                            pointSize))
            return false;
        CVector screen;
        float w = 0.0f, h = 0.0f;
        if (!ProjectWorldToScreen(point, &screen, &w, &h, 1))
            return false;
        *x = screen.x;
        *y = screen.y;
        *size = pointSize;
        return true;
    }
};

PlayerPedHudWorld gPlayerPedHudWorld;

// The dashboard shows the vehicle the local ped sits in, while it is that vehicle's driver.
class PlayerPedSpeedometerWorld final : public SpeedometerWorld {
public:
    CVehicle* Vehicle() override
    {
        const CPlayerPed* ped = GetLocalPlayerPed();
        return ped && ped->m_inVehicle ? ped->m_vehicle : nullptr;
    }
    bool LocalPedDrives(CVehicle* vehicle) override
    {
        const CPlayerPed* ped = GetLocalPlayerPed();
        // Without the ped test, a null ped would equal the null driver of an empty vehicle. A
        // passenger gets false here, though Vehicle() still returns the vehicle.
        return ped && vehicle && vehicle->m_driver == ped;
    }
};

PlayerPedSpeedometerWorld gPlayerPedSpeedometerWorld;

}  // namespace

HudWorld& PlayerPed_HudWorld() { return gPlayerPedHudWorld; }

SpeedometerWorld& PlayerPed_SpeedometerWorld() { return gPlayerPedSpeedometerWorld; }

void PlayerPed_InstallHudWorld(bool install)
{
    // Removal passes null without checking which world is currently set.
    Hud_SetWorld(install ? &gPlayerPedHudWorld : nullptr);
    Speedometer_SetWorld(install ? &gPlayerPedSpeedometerWorld : nullptr);
}
