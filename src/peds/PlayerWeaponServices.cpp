// What firing, the weapon slots, aiming and ped damage ask of the player ped, answered
// from its player block. The game installs these at start-up and takes them out at
// termination; tests install them around what they run. mainThread only.

#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/Explosion.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleOccupants.h"

namespace {

CPlayerPed* PlayerWeaponServicesPlayer(CPed* ped) { return ped && ped->IsPlayer() ? static_cast<CPlayerPed*>(ped) : nullptr; }

CPed* PlayerWeaponServicesLocalPed() { return GetLocalPlayerPed(); }

bool PlayerWeaponServicesApplyDamage(CPed* ped, CEntity* damager, int32_t weaponType, int32_t bodyPart,
                                     int32_t direction, float amount)
{
    // Negative numbers become large ones the damage code refuses with its own line.
    return ped && ped->ApplyDamage(damager, static_cast<uint32_t>(weaponType), static_cast<uint32_t>(bodyPart),
                                   static_cast<uint32_t>(direction), amount);
}

void PlayerWeaponServicesVehicleDamage(CVehicle* vehicle, CEntity* damager, int32_t weaponType, float amount,
                                       const CVector& point)
{
    if (vehicle)
        vehicle->ApplyWeaponDamage(damager, weaponType, amount, point.x, point.y);
}

// Rockets, molotovs and shot barrels: with sound, the type's own radius.
void PlayerWeaponServicesAddExplosion(CEntity* exploding, CEntity* cause, int32_t type, const CVector& at,
                                      uint32_t delayMs)
{
    CExplosion::AddExplosion(exploding, cause, static_cast<uint32_t>(type), at, delayMs, true, -1.0f);
}

float* PlayerWeaponServicesAimSpread(CPed* ped)
{
    CPlayerPed* player = PlayerWeaponServicesPlayer(ped);
    return player ? &player->m_aimSpread : nullptr;
}

rw::Atomic** PlayerWeaponServicesExtraAtomic(CPed* ped)
{
    CPlayerPed* player = PlayerWeaponServicesPlayer(ped);
    return player ? &player->m_weaponExtraAtomic : nullptr;
}

void PlayerWeaponServicesSlotChanged(CPed* ped, int32_t slot)
{
    if (CPlayerPed* player = PlayerWeaponServicesPlayer(ped))
        player->m_selectedWeaponSlot = static_cast<int8_t>(slot);
}

float PlayerWeaponServicesAimPitch(const CPed* ped)
{
    const CPlayerPed* player = ped && ped->IsPlayer() ? static_cast<const CPlayerPed*>(ped) : nullptr;
    return player && player->m_aimPitchValid ? player->m_aimPitch : 0.0f;
}

void PlayerWeaponServicesResetAim(CPed* ped)
{
    if (CPlayerPed* player = PlayerWeaponServicesPlayer(ped)) {
        player->m_aimPitch = 0.0f;
        player->m_aimPitchValid = false;
    }
}

float* PlayerWeaponServicesStickHeading(CPed* ped)
{
    CPlayerPed* player = PlayerWeaponServicesPlayer(ped);
    return player ? &player->m_lookStickHeading : nullptr;
}

bool PlayerWeaponServicesResetDone(const CPed* ped)
{
    const CPlayerPed* player = ped && ped->IsPlayer() ? static_cast<const CPlayerPed*>(ped) : nullptr;
    return !player || player->m_resetDone;
}

void PlayerWeaponServicesBumpAggression(CPed* ped)
{
    if (CPlayerPed* player = PlayerWeaponServicesPlayer(ped))
        player->BumpStatsCounter(false);
}

// Aiming along the camera, the local player shoots along the view it stored as it began.
bool PlayerWeaponServicesAimRay(float range, const CVector& muzzle, CVector* start, CVector* end)
{
    const CPlayerPed* player = GetLocalPlayerPed();
    if (player && CPlayerPed::ms_cameraAimSwitch)
        return CWeapon::GetAimRayFromStoredCamera(*start, *end, range, muzzle, player->m_aimCameraRows, player);
    return gCamera.GetAimRay(*start, *end, range, muzzle.x, muzzle.y, muzzle.z);
}

bool PlayerWeaponServicesCameraAiming() { return CPlayerPed::ms_cameraAimSwitch; }

// A first-person view looking aside keeps the ped's heading when it fires.
bool PlayerWeaponServicesLookingAside() { return gCamera.IsFirstPersonLookingAside(); }

bool PlayerWeaponServicesCameraInWeaponAimMode() { return gCamera.IsWeaponAimMode(); }

}  // namespace

void PlayerPed_InstallWeaponServices(bool install)
{
    CWeaponServices& weapons = CWeapon::ms_services;
    weapons.localPlayerPed = install ? PlayerWeaponServicesLocalPed : nullptr;
    // Without a net game of its own the local player's ped is the one whose hits count; the
    // net game may put its own answer here, which is left alone.
    if (install && !weapons.netLocalPed)
        weapons.netLocalPed = PlayerWeaponServicesLocalPed;
    else if (!install && weapons.netLocalPed == PlayerWeaponServicesLocalPed)
        weapons.netLocalPed = nullptr;
    weapons.pedApplyDamage = install ? PlayerWeaponServicesApplyDamage : nullptr;
    weapons.vehicleApplyWeaponDamage = install ? PlayerWeaponServicesVehicleDamage : nullptr;
    weapons.aimSpread = install ? PlayerWeaponServicesAimSpread : nullptr;
    weapons.addExplosion = install ? PlayerWeaponServicesAddExplosion : nullptr;
    weapons.aimRay = install ? PlayerWeaponServicesAimRay : nullptr;
    weapons.cameraAimFlagSet = install ? PlayerWeaponServicesCameraAiming : nullptr;
    weapons.cameraFirstPersonLook = install ? PlayerWeaponServicesLookingAside : nullptr;

    CPed::ms_playerWeaponServices.extraWeaponAtomic = install ? PlayerWeaponServicesExtraAtomic : nullptr;
    CPed::ms_playerWeaponServices.currentSlotChanged = install ? PlayerWeaponServicesSlotChanged : nullptr;

    CPed::ms_aimServices.playerAimPitch = install ? PlayerWeaponServicesAimPitch : nullptr;
    CPed::ms_aimServices.resetPlayerAim = install ? PlayerWeaponServicesResetAim : nullptr;
    CPed::ms_aimServices.playerStickHeading = install ? PlayerWeaponServicesStickHeading : nullptr;
    // Aiming along the camera, no state is one of the local player's stick-turned aim states.
    CPed::ms_aimServices.cameraAimOption = install ? PlayerWeaponServicesCameraAiming : nullptr;

    // A player's shots do not knock parts off a vehicle while it looks through a weapon view.
    CVehiclePedServices vehicles = VehiclePedServices_Get();
    vehicles.cameraInWeaponAimMode = install ? PlayerWeaponServicesCameraInWeaponAimMode : nullptr;
    VehiclePedServices_Set(&vehicles);

    // The damage seam's other hooks (the net game's, the effects') are kept as they are.
    CPedDamageServices damage = PedDamageServices_Get();
    damage.playerResetDone = install ? PlayerWeaponServicesResetDone : nullptr;
    damage.bumpAggression = install ? PlayerWeaponServicesBumpAggression : nullptr;
    PedDamageServices_Set(&damage);
}
