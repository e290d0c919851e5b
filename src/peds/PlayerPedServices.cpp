// The game's PlayerServices: the local ped, its vehicle and the vehicles around it read
// from the real objects, the enter/exit button's objectives carried out through the seat
// calls, and the net game's two calls passed on through a hook (peds know no net game).
// The button's objectives walk the ped to a door and in, or out by its seat's door; the
// immediate exit puts it down beside the vehicle. The camera answers from the game's
// camera. Touch widgets and the swipe flags keep their default answers.

#include "src/peds/PlayerPedServices.h"

#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/FireManager.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"
#include "src/core/PtrNode.h"
#include "src/peds/Explosion.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponTables.h"
#include "src/renderer/Renderer.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"
#include "streaming/Streaming.h"
#include "src/world/Physical.h"
#include "src/world/World.h"

namespace {

enum : int32_t { kPedSvcObjectiveLeave = 16, kPedSvcObjectivePassenger = 17, kPedSvcObjectiveDriver = 18 };
// How far beside the vehicle's centre a leaving ped is put (to its left).
constexpr float kPedSvcLeaveSideOffset = 2.5f;
// Freezing the player clears the fires, explosions and projectiles this near it.
constexpr float kPedSvcFreezeRadius = 4000.0f;
// A ped in this state is climbing and cannot jump on board.
constexpr int32_t kPedSvcStateClimbing = 25;
// The respawn's fades: out between its first and second second, back in after.
constexpr float kPedSvcRespawnFadeSeconds = 1.0f;
enum : int16_t { kPedSvcFadeOut = 0, kPedSvcFadeIn = 1 };

// Non-zero while the wheel touches: a car's front left, rear left, front right, rear
// right; a bike's front and rear.
void PedSvcWheelContacts(const CVehicle* vehicle, float (&out)[4])
{
    if (vehicle->m_vehicleType == VEHICLE_TYPE_CAR) {
        const auto* car = static_cast<const CAutomobile*>(vehicle);
        for (int i = 0; i < 4; ++i)
            out[i] = car->m_wheelRatio[i] < 1.0f ? 1.0f : 0.0f;
    } else if (vehicle->m_vehicleType == VEHICLE_TYPE_BIKE) {
        const auto* bike = static_cast<const CBike*>(vehicle);
        out[0] = bike->m_wheelRatio[0] < 1.0f || bike->m_wheelRatio[1] < 1.0f ? 1.0f : 0.0f;
        out[1] = bike->m_wheelRatio[2] < 1.0f || bike->m_wheelRatio[3] < 1.0f ? 1.0f : 0.0f;
    }
}

PlayerPedNetCalls gPedSvcNetCalls;
GAME_HOOK_TABLE("PlayerPedNetCalls", PlayerPedNetCalls, gPedSvcNetCalls, enterVehicle, exitVehicle, pedTeleported);

CVehicle* PedSvcSeatedVehicle(const CPed* ped) { return ped && ped->m_inVehicle ? ped->m_vehicle : nullptr; }

// Both vehicle lists of one sector into out, each vehicle once per scan.
void PedSvcCollect(CPtrList& list, uint16_t scanCode, EnterCandidate* out, int32_t* count, int32_t maximum)
{
    for (CPtrNode* node = list.first; node && *count < maximum; node = node->m_next) {
        auto* vehicle = static_cast<CVehicle*>(node->m_item);
        if (!vehicle || vehicle->m_scanCode == scanCode)
            continue;
        vehicle->m_scanCode = scanCode;
        EnterCandidate& c = out[(*count)++];
        c.vehicle = vehicle;
        c.isVehicle = vehicle->IsVehicle() && vehicle->m_flags.usesCollision;
        c.type = static_cast<int32_t>(vehicle->m_vehicleType);
        c.status = static_cast<int32_t>(vehicle->m_flags.status);
        c.upZ = vehicle->m_matrix.at.z;
        c.position = vehicle->GetPosition();
        c.blocked = false;
    }
}

class GamePlayerServices final : public PlayerServices {
public:
    bool CameraIsPlayerControlledMode() override { return gCamera.ActiveCam().IsPlayerControlledMode(); }
    int32_t CameraActiveMode() override { return gCamera.ActiveMode(); }
    CVehicle* PedVehicle(CPlayerPed* ped) override { return PedSvcSeatedVehicle(ped); }

    PlayerPedFacts PedFacts(CPlayerPed* ped) override
    {
        PlayerPedFacts facts;
        if (!ped)
            return facts;
        facts.state = ped->m_state;
        // Walking to a door and getting in take frames: the enter objective says so.
        if (ped->m_objective == kPedSvcObjectivePassenger || ped->m_objective == kPedSvcObjectiveDriver)
            facts.vehicleAction = ped->m_objective;
        CEntity* ground = ped->m_groundEntity;
        facts.contactVehicle = ground && ground->IsVehicle() ? static_cast<CVehicle*>(ground) : nullptr;
        facts.height = ped->GetPosition().z;
        return facts;
    }

    CEntity* PedEntity(CPlayerPed* ped) override { return ped; }
    CEntity* VehicleEntity(CVehicle* vehicle) override { return vehicle; }
    CVector EntityPosition(CEntity* entity) override
    {
        return entity ? entity->GetPosition() : CVector(0.0f, 0.0f, 0.0f);
    }
    CVector EntityMoveSpeed(CEntity* entity) override
    {
        if (!entity || !(entity->IsVehicle() || entity->IsPed() || entity->IsObject()))
            return CVector(0.0f, 0.0f, 0.0f);
        return static_cast<CPhysical*>(entity)->m_moveSpeed;
    }
    float EntityHeading(CEntity* entity) override { return entity ? entity->GetMatrix().GetHeading() : 0.0f; }

    PlayerVehicleFacts VehicleFacts(CVehicle* vehicle) override
    {
        PlayerVehicleFacts facts;
        if (!vehicle)
            return facts;
        CPed* local = GetLocalPlayerPed();
        facts.type = static_cast<int32_t>(vehicle->m_vehicleType);
        facts.model = vehicle->m_modelIndex;
        facts.status = static_cast<int32_t>(vehicle->GetStatus());
        facts.upZ = vehicle->m_matrix.at.z;
        facts.hasDriver = vehicle->m_driver != nullptr;
        facts.pedIsDriver = local && vehicle->m_driver == local;
        facts.passengers = vehicle->m_passengerCount;
        facts.exitAllowedWhileMoving = vehicle->m_vehicleType == VEHICLE_TYPE_BIKE
                                           ? static_cast<CBike*>(vehicle)->CanJumpOffMoving()
                                           : vehicle->m_vehicleType == VEHICLE_TYPE_CAR && vehicle->CanJumpOutMoving();
        facts.distanceMoved = vehicle->m_distanceTravelled;
        PedSvcWheelContacts(vehicle, facts.wheelContacts);
        return facts;
    }

    void PedExitVehicleImmediately(CPlayerPed* ped, CVehicle* vehicle) override { LeaveBeside(ped, vehicle); }

    // The player walks to a door and gets in, or leaves by the door of its seat, through
    // the vehicle objectives.
    void PedSetObjective(CPlayerPed* ped, int32_t objective, CVehicle* vehicle) override
    {
        if (!ped || !vehicle)
            return;
        switch (objective) {
        case kPedSvcObjectiveLeave:
            if (PedSvcSeatedVehicle(ped) == vehicle)
                ped->SetObjective(objective, vehicle);
            break;
        case kPedSvcObjectivePassenger:
        case kPedSvcObjectiveDriver:
            if (!PedSvcSeatedVehicle(ped))
                ped->SetObjective(objective, vehicle);
            break;
        default:
            break;
        }
    }

    // A moving boat the ped stands on: refused while climbing, with a driver aboard or when
    // the ped cannot act.
    void PedJumpOnBoard(CPlayerPed* ped, CVehicle* vehicle) override
    {
        if (ped && (ped->m_state == kPedSvcStateClimbing || !ped->CanAct()))
            return;
        BoardAsDriver(ped, vehicle);
    }
    void PedBoardVehicleDirectly(CPlayerPed* ped, CVehicle* vehicle) override { BoardAsDriver(ped, vehicle); }
    // The ped stands on or touches a boat.
    void PedMarkTouchingVehicle(CPlayerPed* ped) override
    {
        if (ped)
            ped->m_pedFlags.onBoat = 1;
    }
    void VehicleRequestExit(CVehicle* vehicle, uint32_t untilMs) override
    {
        if (!vehicle)
            return;
        vehicle->m_exitRequested = true;
        vehicle->m_exitRequestTime = untilMs;
    }

    // The respawn: black fade out, then the camera behind the player fading back in, the
    // models in view requested and loaded.
    void RespawnFadeOut() override
    {
        gCamera.SetFadeColour(0, 0, 0);
        gCamera.Fade(kPedSvcRespawnFadeSeconds, kPedSvcFadeOut);
    }
    void RespawnCameraBack() override
    {
        gCamera.RestoreBehindPlayer();
        gCamera.SetFadeColour(0, 0, 0);
        gCamera.Fade(kPedSvcRespawnFadeSeconds, kPedSvcFadeIn);
        gCamera.Process();
    }
    void RespawnRefreshWorld() override
    {
        CRenderer::RequestModelsInView();
        CStreaming::FlushRequests(false);
    }
    // The target is removed with the world's next sweep.
    void ReleaseRemoteTarget(CEntity* target) override
    {
        if (target)
            target->m_flags.isMarkedForRemoval = 1;
    }
    void ClearVehicleStatusBits(CVehicle* vehicle) override
    {
        if (vehicle)
            vehicle->m_flags.status = VEHICLE_STATUS_PLAYER;
    }
    void MarkFocusVehicle(CVehicle* vehicle) override
    {
        if (!vehicle)
            return;
        vehicle->m_marker = 255;
        if (vehicle->m_trailer)
            vehicle->m_trailer->m_marker = 0;
    }

    // Without a ped the world streams around the camera.
    CVector FixedFocusPoint() override { return gCamera.GetPosition(); }
    float PathDensityFactor(float x, float y) override { return ThePaths.MeasureRoadDensity(x, y); }

    void SendEnterVehicle(CVehicle* vehicle, bool passenger) override
    {
        if (gPedSvcNetCalls.enterVehicle)
            gPedSvcNetCalls.enterVehicle(vehicle, passenger);
    }
    void SendExitVehicle(CVehicle* vehicle) override
    {
        if (gPedSvcNetCalls.exitVehicle)
            gPedSvcNetCalls.exitVehicle(vehicle);
    }

    int32_t VehiclesInSectors(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, EnterCandidate* out,
                              int32_t maximum) override
    {
        return PlayerPed_VehiclesInSectors(minX, minY, maxX, maxY, out, maximum);
    }

    // Frozen: proof against everything and hits ignored, no slowed time, no half-begun
    // entry at a door; the fires, explosions and projectiles around are gone. Thawed:
    // the proofs go again.
    void FreezePlayerWorld(CPlayerPed* ped, bool freeze) override
    {
        if (!ped)
            return;
        if (freeze)
            CWorld::StopFlaggedVehicles();
        CEntityFlags& flags = ped->m_flags;
        const uint32_t proof = freeze ? 1u : 0u;
        flags.bit17 = proof;  // explosions
        flags.bit25 = proof;  // bullets
        flags.bit26 = proof;  // fire
        flags.bit27 = proof;  // collisions
        flags.bit28 = proof;  // melee
        flags.bit29 = proof;  // hurt only by the local player
        ped->m_resetDone = !freeze;
        if (!freeze) {
            CWorld::SetFlagOnAllVehicles(true);
            return;
        }
        ped->ClearTimeScaleEffect();
        if (ped->m_state == PED_STATE_CARJACK || ped->m_state == PED_STATE_ENTER_CAR)
            ped->ResetLookAndAnims();
        // A half-begun entry stops where it is.
        if (ped->m_objective == kPedSvcObjectivePassenger || ped->m_objective == kPedSvcObjectiveDriver)
            ped->ClearObjective();
        const CVector at = ped->GetPosition();
        Fires_ExtinguishInRadius(&gFireManager, at.x, at.y, at.z, kPedSvcFreezeRadius);
        CExplosion::RemoveAllInArea(at, kPedSvcFreezeRadius);
        CProjectileInfo::RemoveAllProjectiles();
        CWorld::SetFlagOnAllVehicles(false);
        CWorld::MakeVehiclesDrivableInRange(at, kPedSvcFreezeRadius);
    }

private:
    static void BoardAsDriver(CPlayerPed* ped, CVehicle* vehicle)
    {
        if (ped && vehicle && !PedSvcSeatedVehicle(ped) && !vehicle->m_driver)
            ped->PutIntoVehicle(vehicle, 0);
    }

    // Down on the ground to the vehicle's left.
    static void LeaveBeside(CPlayerPed* ped, CVehicle* vehicle)
    {
        if (!ped || PedSvcSeatedVehicle(ped) != vehicle)
            return;
        const CVector at = vehicle->GetPosition() - vehicle->m_matrix.right * kPedSvcLeaveSideOffset;
        ped->LeaveVehicleAt(at.x, at.y, -100.0f);
    }
};

GamePlayerServices gGamePlayerServices;

}  // namespace

int32_t PlayerPed_VehiclesInSectors(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, EnterCandidate* out,
                                    int32_t maximum)
{
    // Sector indices outside the world are clamped to it.
    const auto clampX = [](int32_t v) { return v < 0 ? 0 : v >= kNumSectorsX ? kNumSectorsX - 1 : v; };
    const auto clampY = [](int32_t v) { return v < 0 ? 0 : v >= kNumSectorsY ? kNumSectorsY - 1 : v; };
    int32_t count = 0;
    if (!out || maximum <= 0)
        return 0;
    CWorld::AdvanceScanCode();
    const uint16_t scanCode = CWorld::GetCurrentScanCode();
    for (int32_t y = clampY(minY); y <= clampY(maxY); ++y)
        for (int32_t x = clampX(minX); x <= clampX(maxX); ++x) {
            CSector* sector = CWorld::GetSector(x, y);
            PedSvcCollect(sector->m_lists[SECTOR_VEHICLES], scanCode, out, &count, maximum);
            PedSvcCollect(sector->m_lists[SECTOR_VEHICLES_OVERLAP], scanCode, out, &count, maximum);
        }
    return count;
}

PlayerPedNetCalls PlayerPed_SetNetCalls(const PlayerPedNetCalls& calls)
{
    const PlayerPedNetCalls before = gPedSvcNetCalls;
    gPedSvcNetCalls = calls;
    return before;
}

const PlayerPedNetCalls& PlayerPed_NetCalls() { return gPedSvcNetCalls; }

void PlayerPed_InstallPlayerServices(bool install)
{
    if (install)
        PlayerServices_Set(&gGamePlayerServices);
    else if (&PlayerServices_Get() == &gGamePlayerServices)
        PlayerServices_Set(nullptr);
}
