// The flame thrower's area shots: puffs that drift from the nozzle, slow and grow by
// their weapon's flags, and set the shooter's nearby peds and the vehicles they reach on
// fire.

#include <algorithm>
#include <cmath>

#include "src/core/DebugLog.h"
#include "src/core/FireManager.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/WeaponTables.h"
#include "src/world/World.h"

namespace {

// One fixed pool for all shooters. A slot is free while m_inUse is false: AddShot claims the first
// free one and Update releases it, so nothing is allocated per shot.
CShotInfo gShots[kMaxShots];
float gShotSpread[20];

constexpr float kShotFireStrength = 0.8f;
constexpr float kShotVehicleBox = 4.0f;
constexpr int32_t kShotFleeMs = 10000;

// The mask keeps the remainder non-negative, so the index stays within 0..19. Results run from
// -0.05 to about 0.045, and all of them are zero until Initialise has filled the table.
float ShotRandomSpread() { return gShotSpread[(GetRandomNumber() & 0xFFFF) % 20]; }

}  // namespace

void CShotInfo::Initialise()
{
    DebugLog("[Debug]: Initialising CShotInfo...\n");
    for (CShotInfo& s : gShots)
        s = CShotInfo{};
    // -0.05 upwards in steps of 0.005, summed in single precision.
    float value = -0.05f;
    for (float& v : gShotSpread) {
        v = value;
        value += 0.005f;
    }
    DebugLog("[Debug]: CShotInfo ready\n");
}

// Returns false, leaving the pool untouched, for an unknown weapon type or when no slot is free; a
// live shot is never evicted to make room.
bool CShotInfo::AddShot(CEntity* source, int32_t weaponType, const CVector& start, const CVector& end)
{
    if (!CWeaponInfo::IsValidWeaponType(weaponType)) {
        DebugLog("[Error]: Unknown weapon type %d, AddShot, ShotInfo\n", weaponType);
        return false;
    }
    CShotInfo* slot = nullptr;
    for (CShotInfo& s : gShots)
        if (!s.m_inUse) {
            slot = &s;
            break;
        }
    if (!slot) {
        DebugLog("[Error]: All %d shots in use, AddShot, ShotInfo\n", int32_t(kMaxShots));
        return false;
    }
    const CWeaponInfo& info = *CWeaponInfo::GetWeaponInfo(weaponType);
    CShotInfo& s = *slot;
    s.m_inUse = true;
    s.m_weaponType = weaponType;
    s.m_position = start;
    s.m_velocity = end - start;
    s.m_radius = info.m_hitRadius;
    // The jitter goes in before the vector is normalised, so it turns the shot more when start and
    // end are close together. With a spread of 2, a table value of -0.05 shifts x by -0.1.
    if (info.m_shotSpread != 0.0f) {
        s.m_velocity.x += ShotRandomSpread() * info.m_shotSpread;
        s.m_velocity.y += ShotRandomSpread() * info.m_shotSpread;
        s.m_velocity.z += ShotRandomSpread();
    }
    s.m_velocity.Normalise();
    const float speed = (info.m_flags & WEAPONFLAG_SHOT_RANDOM_SPEED) ? ShotRandomSpread() + info.m_shotSpeed
                                                                     : info.m_shotSpeed;
    s.m_velocity = s.m_velocity * speed;
    s.m_source = source;
    s.m_expiry = static_cast<float>(CTimer::GetTimeInMilliseconds()) + info.m_shotLifetime;
    return true;
}

void CShotInfo::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const float step = CTimer::GetTimeStep();
    const uint32_t frame = CTimer::GetFrameCounter();
    for (int32_t slot = 0; slot < kMaxShots; ++slot) {
        CShotInfo& s = gShots[slot];
        WeaponTables_CheckSource(s.m_source);
        if (!s.m_inUse)
            continue;
        if (!CWeaponInfo::IsValidWeaponType(s.m_weaponType)) {
            s.m_inUse = false;
            continue;
        }
        const CWeaponInfo& info = *CWeaponInfo::GetWeaponInfo(s.m_weaponType);
        // Clearing the flag early only frees the slot for a later AddShot; the rest of this pass
        // still moves the shot and lets it burn.
        if (s.m_expiry < static_cast<float>(now))
            s.m_inUse = false;  // it still acts this frame
        // The power makes the slowing independent of frame length: a step of 2 gives 0.9216, the
        // same as two steps of 1.
        if (info.m_flags & WEAPONFLAG_SHOT_SLOWS)
            s.m_velocity = s.m_velocity * std::pow(0.96f, step);
        // Growth is linear and has no cap but the shot's lifetime. As the radius is later compared
        // with a squared distance, growing from 1 to 4 only doubles the reach, from 1 to 2 units.
        if (info.m_flags & WEAPONFLAG_SHOT_GROWS)
            s.m_radius += 0.075f * step;
        s.m_position += s.m_velocity * step;

        // Peds are searched only through the shooter's own nearby list, so a shot whose source is
        // null or not a ped burns no peds, though it still tries vehicles below.
        if (s.m_source && s.m_source->IsPed()) {
            CPed* shooter = static_cast<CPed*>(s.m_source);
            // The squared distance is held against the radius itself, as the weapon has it.
            const float reach = std::max(s.m_radius, 1.0f);
            for (int32_t i = 0; i < shooter->m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
                CPed* ped = shooter->m_nearbyPeds[i];
                // The pointer check has to come before CanAct, which is called on the ped itself.
                if (!ped || !CPed::IsValidPedPointer(ped) || !ped->CanAct())
                    continue;
                if (!((ped->GetPosition() - s.m_position).MagnitudeSqr() < reach) || ped->m_flags.bit26)
                    continue;
                // Players catch fire like the rest but keep control of their movement.
                if (!ped->IsPlayer()) {
                    ped->SetFleeEntity(shooter, kShotFleeMs);
                    ped->m_pedFlags.followPathNodes = true;
                    ped->m_nextPathNode = nullptr;
                    ped->SetMoveState(PED_MOVE_SPRINT);
                }
                Fires_SetEntityOnFire(&gFireManager, ped, shooter, true, kShotFireStrength);
            }
        }
        // Adding the slot number spreads the area searches over four frames: frame 8 serves slots
        // 0, 4, 8 and so on, frame 9 slots 3, 7, 11. A shot that lives for fewer than four frames
        // may never test for vehicles.
        if ((frame + static_cast<uint32_t>(slot)) % 4 == 0)
            CWorld::IgniteVehiclesInArea(s.m_position.x, s.m_position.y, s.m_position.z, kShotVehicleBox,
                                         s.m_source);
    }
}
