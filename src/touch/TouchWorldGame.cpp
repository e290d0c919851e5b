// The touch controls' world as the game has it: the local player's ped, its weapon, its
// vehicle and the best vehicle near it to enter. mainThread only.

#include "hud/Speedometer.h"
#include "netgame/NetGame.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/TaskSimpleSwim.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Vehicle.h"

namespace {

// Capacity of the candidate array on the stack; the same number goes to the sector scan as its
// limit, so the two must stay equal.
enum : int32_t { kTouchGameEnterCandidates = 64 };
// In seconds, to match the hierarchy's total length: 0.03 is the 30 ms limit.
constexpr float kTouchGameAppliedAnimMinSeconds = 0.03f;
constexpr float kTouchGameLoopMinBlend = 0.1f;

CPed* TouchGamePed() { return GetLocalPlayerPed(); }

// The ped's vehicle while its in-vehicle flag and its vehicle are both set.
CVehicle* TouchGameVehicle()
{
    CPed* ped = TouchGamePed();
    // The flag is tested as well as the pointer, so a ped that still points at a vehicle but is no
    // longer flagged as in it counts as on foot.
    return ped && ped->m_inVehicle && ped->m_vehicle ? ped->m_vehicle : nullptr;
}

// The weapon data of the ped's current weapon, null for a type the table lacks.
const CWeaponInfo* TouchGameWeaponInfo()
{
    CPed* ped = TouchGamePed();
    if (!ped)
        return nullptr;
    const int32_t type = ped->GetWeapon().m_type;
    // The type is checked before the table lookup, so callers have a single null case for both no
    // ped and an unknown type, and answer 0 for it.
    return CWeaponInfo::IsValidWeaponType(type) ? CWeaponInfo::GetWeaponInfo(type) : nullptr;
}

// Holds no state: the ped and vehicle are looked up again on each query, so no pointer is kept
// from one frame to the next. Without a ped or vehicle the answers fall back to the same neutral
// values as the base class.
class TouchGameWorld final : public TouchWorld {
public:
    bool LocalPlayerSpectating() override { return NetGame_LocalPlayerSpectating(); }
    bool PedExists() override { return TouchGamePed() != nullptr; }
    int32_t PedState() override
    {
        CPed* ped = TouchGamePed();
        return ped ? ped->m_state : 0;
    }
    bool PedInVehicle() override { return TouchGameVehicle() != nullptr; }
    bool PedIsDriver() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        // The vehicle test comes first: without a ped the vehicle is null too, so an empty
        // driver's seat never compares equal to a missing ped.
        return vehicle && vehicle->m_driver == TouchGamePed();
    }
    bool PedSwimming() override
    {
        CPed* ped = TouchGamePed();
        return ped && PedTaskSlots_GetSimpleTaskKind2(ped->m_taskSlots) != nullptr;
    }
    bool PedCanFireNow() override
    {
        CPed* ped = TouchGamePed();
        // True without a ped, as in the base class; the other yes/no ped queries answer false
        // then.
        return !ped || ped->CanFireNow();
    }
    int32_t PedWeaponType() override
    {
        CPed* ped = TouchGamePed();
        return ped ? ped->GetWeapon().m_type : 0;
    }
    int32_t PedWeaponFireType() override
    {
        const CWeaponInfo* info = TouchGameWeaponInfo();
        return info ? info->m_fireType : 0;
    }
    uint32_t PedWeaponFlags() override
    {
        const CWeaponInfo* info = TouchGameWeaponInfo();
        return info ? info->m_flags : 0;
    }
    // The server's animation on the ped: a looping one while blended in, another one
    // when it lasts over 30 ms.
    bool PedPlayingAppliedAnim() override
    {
        CPed* ped = TouchGamePed();
        const CAnimBlendAssociation* anim = ped ? ped->m_appliedAnim : nullptr;
        if (!anim)
            return false;
        // Looping is decided first, so a loop's length is never looked at and a one-shot's blend
        // is never looked at. A loop blended at 0.05 gives false however long it is; a one-shot of
        // 0.5 s gives true, one of exactly 0.03 s false.
        if (anim->flags & ASSOC_REPEAT)
            return anim->blendAmount > kTouchGameLoopMinBlend;
        return anim->hierarchy && anim->hierarchy->m_totalLength > kTouchGameAppliedAnimMinSeconds;
    }
    int32_t NearestEnterableVehicleType() override
    {
        CPed* ped = TouchGamePed();
        if (!ped)
            return -1;
        const CVector position = ped->GetPosition();
        int32_t minX, minY, maxX, maxY;
        // The search runs in three steps: the position gives a range of sectors, the vehicles in
        // those sectors fill the list, and the list is scored by position and heading.
        PlayerInfo_EnterSearchSectors(position, &minX, &minY, &maxX, &maxY);
        EnterCandidate candidates[kTouchGameEnterCandidates];
        const int32_t count =
            PlayerPed_VehiclesInSectors(minX, minY, maxX, maxY, candidates, kTouchGameEnterCandidates);
        float bestScore = 0.0f;
        CVehicle* best = nullptr;
        FindBestCarToEnterInList(candidates, count, position, ped->m_heading, &bestScore, &best);
        // The best pointer starts null, so a search that picks nothing ends as -1, which stays
        // distinct from type 0, a car.
        return best ? static_cast<int32_t>(best->m_vehicleType) : -1;
    }

    int32_t LocalVehicleModel() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        return vehicle ? vehicle->m_modelIndex : -1;
    }
    int32_t LocalVehicleType() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        return vehicle ? static_cast<int32_t>(vehicle->m_vehicleType) : -1;
    }
    float LocalVehicleSpeed() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        return vehicle ? vehicle->m_moveSpeed.Magnitude() : 0.0f;
    }
    bool LocalVehicleNitroFitted() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        return vehicle && vehicle->m_nitroInstalled != 0;
    }
    // Milliseconds left of a running nitro boost; 0 when none runs.
    int32_t LocalVehicleNitroTimer() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        // The cast gives null for a null vehicle as well as for one that is not an automobile, so
        // one test covers both.
        const CAutomobile* car = dynamic_cast<const CAutomobile*>(vehicle);
        if (!car)
            return 0;
        const uint32_t end = car->m_nitroRunEnd;
        const uint32_t now = CTimer::GetTimeInMilliseconds();
        // Compared before subtracting because both times are unsigned: an end of 5000 at time 3000
        // gives 2000, but at time 6000 the difference would wrap instead of reaching 0.
        return end > now ? static_cast<int32_t>(end - now) : 0;
    }
    bool LocalVehicleHydraulicsFitted() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        return vehicle && vehicle->m_hydraulicsInstalled != 0;
    }
    void SetLocalVehicleDriveMode(int32_t mode) override
    {
        if (CVehicle* vehicle = TouchGameVehicle())
            vehicle->m_launchState = mode;
    }
    // Read from the speedometer, not from the launch state written above, so it needs no vehicle.
    int32_t SpeedometerDriveMode() override { return Speedometer_GetDriveMode(); }
    // The first 32 of the vehicle's flag bits.
    uint32_t LocalVehicleFlagBits() override
    {
        CVehicle* vehicle = TouchGameVehicle();
        if (!vehicle)
            return 0;
        uint32_t bits = 0;
        // Byte i lands in bits 8*i to 8*i+7, so byte 0 keeps its bit numbers and a value of 0x02
        // in byte 1 becomes 0x200. The cast before the shift keeps the top byte out of a signed
        // int's sign bit.
        for (int32_t i = 0; i < 4; ++i)
            bits |= static_cast<uint32_t>(vehicle->m_vehicleFlags[i]) << (8 * i);
        return bits;
    }
};

// Static storage, so the pointer handed over at install stays valid until it is taken out.
TouchGameWorld gTouchGameWorld;

bool TouchGameDiveHeld()
{
    // The query needs somewhere to write its vector; only the returned flag matters here, and an
    // empty widget slot gives false.
    CVector2D ignored;
    return WidgetGetInput(kWidgetDive, &ignored);
}

}  // namespace

// The game's answers, and the swim's dive button.
void TouchWorld_InstallGame(bool install)
{
    // Null makes the setter fall back to the default world. The dive callback below is set and
    // cleared in the same call, so the swim task reads the button only while this world is
    // installed.
    TouchWorld_Set(install ? &gTouchGameWorld : nullptr);
    CTaskSimpleSwim::ms_diveHeld = install ? TouchGameDiveHeld : nullptr;
}
