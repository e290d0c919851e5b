// Car generators.
//  1. The list: start, the frame's round, records from the scene files
//  2. One generator: its frame, its range, making its vehicle

#include "src/vehicles/CarGenerator.h"

#include <cmath>
#include <cstdio>

#include "platform/rw/Clump.h"
#include "platform/rw/Core.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Boat.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColModel.h"
#include "streaming/FileLoader.h"
#include "streaming/Streaming.h"

// Keeps a fixed array of places where parked vehicles appear as the player comes near. Records
// enter through Add, which the scene line reader also uses, and each list round runs a quarter of
// the generators. A generator without a vehicle waits for its time, tests the range and then tries
// to make one; with a vehicle it only watches for the handle going stale or the player taking
// over. The blocked mark, the next time and the sign of the model carry its state between rounds.
CCarGenerator CCarGeneratorList::ms_generators[kMaxCarGenerators];
uint32_t CCarGeneratorList::ms_count = 0;
uint8_t CCarGeneratorList::ms_round = 0;
int32_t CCarGeneratorList::ms_limitedUseCount = 0;
CCarGeneratorServices gCarGeneratorServices;
GAME_HOOK_TABLE("CCarGeneratorServices", CCarGeneratorServices, gCarGeneratorServices, isPointVisible);

namespace {

constexpr float kCarGenFarRange = 110.0f;
constexpr float kCarGenBoatRange = 165.0f;
constexpr float kCarGenNearMargin = 20.0f;
// A height at or below this is no real height but a request to look for the ground.
constexpr float kCarGenPlaceOnGround = -100.0f;
constexpr uint32_t kCarGenReleasePause = 60000;
constexpr uint32_t kCarGenRetryMs = 4;
// Goes to the vehicle constructors as the creator, and less 2 it picks the slot of creatorCounts
// that is held against the limit.
constexpr int32_t kCarGenCreatorKind = 3;
constexpr int32_t kCarGenTouchLimit = 8;
constexpr float kCarGenWorldLimit = 4000.0f;

enum : int32_t { kCarGenVehicleFlagKept = 15, kCarGenStreamFlags = 4 };

float CarGenRangeFactor() { return GameSettings::drawDistanceFactor; }

// Gives null for a negative id, an empty slot or a model of another type, so one null test by the
// caller covers them all and the cast is reached only by vehicle records.
CVehicleModelInfo* CarGenVehicleInfo(int32_t model)
{
    CBaseModelInfo* info = model >= 0 ? CModelInfo::GetModelInfo(model) : nullptr;
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<CVehicleModelInfo*>(info) : nullptr;
}

// Yields 0 to 99, as the largest draw, 65535, gives 99.998 and is cut to 99. Compared with "less
// than", a chance of 0 never passes and 100 always does.
int32_t CarGenPercentDraw() { return static_cast<int32_t>(static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f * 100.0f); }

// The scene loader's "cars" line: x y z heading model colour1 colour2 force alarm lock,
// and two values this client does not use.
void CarGenSceneLine(const char* line)
{
    CCarGeneratorRecord r;
    int32_t unused[2] = {0, 0};
    const int fields = std::sscanf(line, "%f %f %f %f %d %d %d %d %d %d %d %d", &r.x, &r.y, &r.z, &r.heading,
                                   &r.model, &r.colour1, &r.colour2, &r.force, &r.alarmChance, &r.lockChance,
                                   &unused[0], &unused[1]);
    // The last two values may be absent. An empty line makes sscanf return a negative number,
    // which is logged as 0. The line has no use count, so the record's default stands.
    if (fields < 10) {
        DebugLog("[Error]: car generator line with %d of its 10 values skipped: %s\n", fields < 0 ? 0 : fields, line);
        return;
    }
    CCarGeneratorList::Add(r);
}

}  // namespace

// 1. The list --------------------------------------------------------------------------

void CCarGeneratorList::Init()
{
    // The slots keep their old contents; a zero count puts them out of reach, and Add rewrites a
    // slot whole before it counts again.
    ms_count = 0;
    ms_round = 0;
    CarGenerators_ImmediateSpawnCount = 0;
    ms_limitedUseCount = 0;
}

void CCarGeneratorList::Process()
{
    // Round 1 runs generators 1, 5, 9 and so on, so each one gets a turn every fourth call. The
    // step comes before the walk, so the first call after Init starts at 1.
    ms_round = static_cast<uint8_t>((ms_round + 1) & 3);
    for (uint32_t i = ms_round; i < ms_count; i += 4)
        ms_generators[i].Process();
    // Lowered after the walk, so this frame's generators still see the old value. A count of at
    // least 4 is needed to reach all four groups.
    if (CarGenerators_ImmediateSpawnCount > 0)
        --CarGenerators_ImmediateSpawnCount;
}

// Returns the new generator's index, or -1 when the record is refused. The first failed test names
// the reason, and nothing is stored before all have passed.
int32_t CCarGeneratorList::Add(const CCarGeneratorRecord& r)
{
    // The finite tests matter because a NaN compares false with every limit and would pass the
    // range checks. Model -1 means a pick by zone; lower values are refused since a generator uses
    // them itself to remember its pick.
    const char* wrong = nullptr;
    if (ms_count >= kMaxCarGenerators)
        wrong = "the list is full";
    else if (!std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.z) || !std::isfinite(r.heading) ||
             std::fabs(r.x) > kCarGenWorldLimit || std::fabs(r.y) > kCarGenWorldLimit ||
             std::fabs(r.z) > kCarGenWorldLimit || std::fabs(r.heading) > 100000.0f)
        wrong = "its place is outside the world";
    else if (r.model < -1 || (r.model >= 0 && !CarGenVehicleInfo(r.model)))
        wrong = "its model is not a vehicle";
    else if (r.colour1 < -1 || r.colour1 > 255 || r.colour2 < -1 || r.colour2 > 255)
        wrong = "a colour is outside 0 to 255";
    else if (r.alarmChance < 0 || r.alarmChance > 100 || r.lockChance < 0 || r.lockChance > 100)
        wrong = "a chance is outside 0 to 100";
    else if (r.uses < -1 || r.uses > 32767)
        wrong = "its uses are outside -1 to 32767";
    if (wrong) {
        DebugLog("[Error]: car generator of model %d at %.1f %.1f %.1f not added: %s\n", r.model, r.x, r.y, r.z,
                 wrong);
        return -1;
    }
    CCarGenerator& g = ms_generators[ms_count];
    // Clears the handle, time and blocked mark that an earlier generator may have left in the
    // slot.
    g = CCarGenerator{};
    g.model = r.model;
    g.position = CVector(r.x, r.y, r.z);
    g.heading = r.heading;
    g.colour1 = static_cast<int16_t>(r.colour1);
    g.colour2 = static_cast<int16_t>(r.colour2);
    g.force = r.force != 0;
    g.alarmChance = static_cast<uint8_t>(r.alarmChance);
    g.lockChance = static_cast<uint8_t>(r.lockChance);
    g.usesRemaining = static_cast<int16_t>(r.uses);
    // Only a positive use count is limited and counted. A value of -1 runs without end, and 0
    // never makes a vehicle.
    if (g.usesRemaining > 0)
        ++ms_limitedUseCount;
    return static_cast<int32_t>(ms_count++);
}

void CCarGeneratorList::InstallSceneLoader(bool on) { CFileLoader::ms_sceneCarLine = on ? CarGenSceneLine : nullptr; }

// 2. One generator ---------------------------------------------------------------------

void CCarGenerator::Process()
{
    if (vehicleHandle == -1) {
        const bool waiting =
            CarGenerators_ImmediateSpawnCount == 0 && CTimer::GetTimeInMilliseconds() < nextGenerationTime;
        // The range test comes last because it also clears the blocked mark, so that mark cannot
        // change while the generator waits or has no uses left.
        if (!waiting && usesRemaining != 0 && IsInGenerationRange())
            DoInternalProcessing();
        return;
    }
    CVehicle* vehicle = CPools::GetVehicle(vehicleHandle);
    // The vehicle is gone from the pool. The next time is left alone, so a replacement may come as
    // soon as the range test allows.
    if (!vehicle) {
        vehicleHandle = -1;
        return;
    }
    if (vehicle->GetStatus() != VEHICLE_STATUS_PLAYER)
        return;
    // The player took it: let it go and make another later, once the player has left.
    nextGenerationTime += kCarGenReleasePause;
    vehicleHandle = -1;
    blocked = 1;
    vehicle->SetFlag(kCarGenVehicleFlagKept, false);
    // Forgets the remembered pick, so the next vehicle is chosen afresh from the zone.
    if (model < 0)
        model = -1;
}

bool CCarGenerator::IsInGenerationRange()
{
    const CVector focus = GetLocalPlayerFocusPoint();
    // Distance on the ground plane; height plays no part.
    const float d = std::hypot(position.x - focus.x, position.y - focus.y);
    const float m = CarGenRangeFactor();
    const float far = kCarGenFarRange * m;
    // A visible boat may appear from farther out, and this answer comes before the blocked, near
    // and direction tests. Without the visibility hook boats follow the common rule.
    if (model > 0 && CModelInfo::IsBoatModel(model) && d < kCarGenBoatRange * m && gCarGeneratorServices.isPointVisible &&
        gCarGeneratorServices.isPointVisible(position))
        return true;
    if (d >= far) {
        // Going beyond the far range is what lifts the block set by a taken vehicle or an occupied
        // spot.
        blocked = 0;
        return false;
    }
    if (CarGenerators_ImmediateSpawnCount > 0)
        return true;
    if (blocked)
        return false;
    // Leaves a ring, 90 to 110 at a range factor of 1, so nothing appears close by. The margin is
    // not scaled: a factor of 2 gives 200 to 220. The force mark skips this test but not the next
    // one.
    if (d < far - kCarGenNearMargin && !force)
        return false;
    // Zero or less means the player is not moving away; standing still gives 0 and passes. From
    // 100 east of the place, moving west at 1 gives -100.
    return DotProduct(focus - position, GetLocalPlayerSpeed()) <= 0.0f;
}

void CCarGenerator::DoInternalProcessing()
{
    // Every return before the handle is set leaves the generator empty, so a later round simply
    // tries again.
    if (gVehicleAI.creatorCounts[kCarGenCreatorKind - 2] > kCarGeneratorVehicleLimit - 1)
        return;

    // The model.
    int32_t chosen = model;
    if (model < 0) {
        // Below -1 the model holds an earlier pick with its sign turned, which is used again while
        // it is still loaded.
        if (model == -1 || !CStreaming::IsLoaded(-model)) {
            CZoneInfo zone{};
            // The zone is the one the player stands in, not the generator's own.
            CZones::FindInfoZoneAt(GetLocalPlayerPosition(), &zone);
            int32_t vehicleClass = 0;
            chosen = ChooseLoadedCarModel(zone, &vehicleClass);
            if (chosen < 0)
                return;
            // A pick of 411 is stored as -411, which keeps the generator marked as a random one.
            // The colours are cleared with it, as they belonged to the previous pick.
            model = -chosen;
            colour1 = colour2 = -1;
        } else {
            chosen = -model;
        }
    } else {
        // Only asks for the model. The loaded test further down ends this attempt if it has not
        // arrived, and a later round carries on.
        CStreaming::RequestModel(model, kCarGenStreamFlags);
    }
    CVehicleModelInfo* info = CarGenVehicleInfo(chosen);
    if (!info)
        return;

    // Room on the spot.
    if (const CColModel* col = info->m_colModel) {
        int16_t count = 0;
        CEntity* touching[kCarGenTouchLimit] = {};
        CWorld::FindTouchingObjects(position, col->boundingSphere.radius, true, &count, kCarGenTouchLimit, touching,
                                    false, true, true, false, false);
        for (int16_t i = 0; i < count && i < kCarGenTouchLimit; ++i) {
            const CEntity* other = touching[i];
            const CColModel* otherCol = other ? other->GetColModel() : nullptr;
            if (!otherCol)
                continue;
            const float z = other->GetPosition().z;
            // The sphere search is coarse, so the heights are compared with 1 to spare. If the new
            // body's top is at 11, another whose bottom is at 11.8 blocks it, while one at 12.5
            // does not.
            if (position.z + col->boundingBox.min.z < z + otherCol->boundingBox.max.z + 1.0f &&
                position.z + col->boundingBox.max.z > z + otherCol->boundingBox.min.z - 1.0f) {
                blocked = 1;
                nextGenerationTime += kCarGenRetryMs;
                return;
            }
        }
    }
    if (!CStreaming::IsLoaded(chosen))
        return;

    // The vehicle, on the ground.
    const bool boat = CModelInfo::IsBoatModel(chosen);
    float z = position.z;
    if (!boat) {
        bool found = true;
        if (position.z <= kCarGenPlaceOnGround) {
            CColPoint point;
            CEntity* hit = nullptr;
            // Probes straight down from 1000 to -1000. The height is copied before the result is
            // checked, but it is used only if something was hit.
            found = CWorld::ProcessVerticalLine(CVector(position.x, position.y, 1000.0f), -1000.0f, point, hit, true,
                                                false, false, false, true, false, nullptr);
            z = point.point.z;
        } else {
            z = CWorld::FindGroundZFor3DCoord(position.x, position.y, position.z, &found);
        }
        if (!found) {
            DebugLog("[Debug]: CCarGenerator::DoInternalProcessing - can't find ground z for new car x = %f y = %f \n",
                     position.x, position.y);
            return;
        }
    }
    CVehicle* vehicle = nullptr;
    if (boat) {
        vehicle = new CBoat(chosen, kCarGenCreatorKind);
    } else if (info->m_vehicleType == VEHICLE_TYPE_BIKE) {
        if (CBike* bike = new CBike(chosen, kCarGenCreatorKind)) {
            bike->m_bikeFlags |= BIKE_FLAG_ON_STAND;
            vehicle = bike;
        }
    } else {
        vehicle = new CAutomobile(chosen, kCarGenCreatorKind, true);
    }
    if (!vehicle)
        return;  // the pool is full: later
    // Boats skip the ground search and keep the given height, unless it is the request for the
    // ground. The flag set here is taken off again when the player takes the vehicle.
    if (boat) {
        if (position.z <= kCarGenPlaceOnGround)
            z = CWorld::FindGroundZFor2DCoord(position.x, position.y);
        vehicle->SetFlag(kCarGenVehicleFlagKept, true);
    } else {
        vehicle->SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
    }
    vehicle->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
    vehicle->m_flags.isStatic = 0;

    // The height found is that of the surface, so the body's origin is raised above it: ground at
    // 10 and a height of 0.8 give 10.8.
    z += vehicle->GetHeightAboveRoad();
    vehicle->m_matrix.SetRotate(0.0f, 0.0f, heading * 3.1415927f / 180.0f);
    vehicle->m_matrix.position = CVector(position.x, position.y, z);
    vehicle->m_matrix.UpdateRW();
    vehicle->UpdateRwFrame();
    vehicle->SetStatus(VEHICLE_STATUS_ABANDONED);
    vehicle->m_doorLock = CARLOCK_UNLOCKED;
    // Comes after the matrix and frame are set, so the world receives the vehicle at its final
    // place.
    CWorld::Add(vehicle);

    if (CarGenPercentDraw() < alarmChance)
        vehicle->m_alarmTimer = 0xFFFF;
    // A separate draw from the alarm's, so a vehicle can have both, either or neither. It must
    // follow the unlocking above, which would undo it.
    if (CarGenPercentDraw() < lockChance)
        vehicle->m_doorLock = CARLOCK_LOCKED;

    // Colours the table lacks (the scene files come before it) let the vehicle choose.
    if (colour1 != -1 && colour2 != -1) {
        // Both colours have to be known, or neither is applied and the vehicle keeps its own pair.
        if (CVehicleModelInfo::IsKnownColour(colour1) && CVehicleModelInfo::IsKnownColour(colour2)) {
            vehicle->m_colour1 = static_cast<uint8_t>(colour1);
            vehicle->m_colour2 = static_cast<uint8_t>(colour2);
        }
    } else if (model < -1) {
        // Remembers the pair the vehicle chose, so the same pick looks alike next time. A fixed
        // model without colours stores nothing and lets each new vehicle choose.
        colour1 = vehicle->m_colour1;
        colour2 = vehicle->m_colour2;
    }
    // The object type is checked before the cast, as only a clump can be treated as one. The
    // vehicle starts fully transparent.
    if (vehicle->m_rwObject && vehicle->m_rwObject->type == rw::OBJTYPE_CLUMP)
        EntityVisibility_SetClumpAlpha(reinterpret_cast<RpClump*>(vehicle->m_rwObject), 0);

    // A handle is kept instead of a pointer, so Process can tell when the vehicle no longer
    // exists.
    vehicleHandle = CPools::GetVehicleRef(vehicle);
    nextGenerationTime = CTimer::GetTimeInMilliseconds() + kCarGenRetryMs;
    // Balances the count raised in Add: with 2 uses the first vehicle leaves 1, and the second
    // reaches 0 and lowers the total. Unlimited generators skip this.
    if (usesRemaining > 0 && --usesRemaining == 0)
        --CCarGeneratorList::ms_limitedUseCount;
}
