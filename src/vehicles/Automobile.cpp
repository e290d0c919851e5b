// The automobile's construction, its model's frames and the small slots. The frame step
// is AutomobilePhysics.cpp, the suspension AutomobileSuspension.cpp, the pad inputs
// AutomobileInputs.cpp.
//  1. Construction and destruction
//  2. The model's frames
// Blowing up and the other damage effects are AutomobileDamage.cpp, the doors
// AutomobileDoors.cpp.

#include "src/vehicles/Automobile.h"

#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/HandlingMgr.h"

// Turns a model index into a ready car and releases what it holds at its end. The constructor sets
// the model, which fills the node frame slots through the override at the bottom, then looks up
// the handling data its vehicle info names. Vehicle flags, door hinges, mass and drag come from
// that data. The order matters: the frames must be filled before the late step that hides wheels
// by node. The destructor drops the registered entity references.
CAutomobileServices CAutomobile::ms_services;
GAME_HOOK_TABLE("CAutomobile::ms_services", CAutomobileServices, CAutomobile::ms_services, touchControlsOn,
                dragSteersCamera, steerDrag, pedAnimation, playerAirborneMs, cameraMode, playerRemoteVehicle, blowUp);

namespace {

constexpr float kAutomobileQuarterTurn = 1.5707964f;  // pi / 2
constexpr float kAutomobileDoorSwing = 1.2566371f;    // 0.4 pi
constexpr float kAutomobileBonnetSwing = 0.9424778f;  // 0.3 pi

// Null handling answers false for every bit, so a caller needs no test of its own. Shift and mask
// bind tighter than the logical and: flags 0x8 with bit 3 give 1.
bool AutomobileModelFlag(const tHandlingData* handling, int32_t bit)
{
    return handling && (handling->m_modelFlags >> bit) & 1u;
}

void AutomobileSetHinge(CDoor& door, float open, float closed, uint8_t direction, int8_t axis)
{
    door.m_openAngle = open;
    door.m_closedAngle = closed;
    door.m_direction = direction;
    door.m_axis = axis;
}

}  // namespace

// 1. Construction and destruction ----------------------------------------------------

CAutomobile::CAutomobile(int32_t modelIndex, uint8_t createdBy, bool setupSuspension) : CVehicle(createdBy)
{
    m_towArmPosition = 0;
    m_vehicleType = VEHICLE_TYPE_CAR;
    m_burnTimer = 0.0f;
    m_burnout = 0;
    // Clears the four lowest bits, the taxi light among them; bits 4 and 6 from the member
    // initialiser stay set.
    m_carFlags &= static_cast<uint16_t>(~0xFu);

    // A virtual call inside a constructor reaches this class's own version, even while a derived
    // kind is being built.
    SetModelIndex(modelIndex);

    switch (modelIndex) {
    case 425: case 436: case 463:
        m_audioChoice = 4;
        break;
    case 441: case 457: case 459: case 464: case 465: case 485: case 501:
        m_audioChoice = 10;
        break;
    default:
        break;
    }

    const CBaseModelInfo* base = CModelInfo::GetModelInfo(modelIndex);
    const CVehicleModelInfo* info =
        base && base->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(base) : nullptr;
    // A model that is missing or not a vehicle falls back to handling id 0.
    const int32_t handlingId = info ? info->m_handlingId : 0;
    m_handling = gHandlingMgr.GetHandlingData(handlingId);
    m_flyingHandling = gHandlingMgr.GetFlyingPointer(handlingId);

    m_reservedTwenty = 20.0f;
    m_reservedByte = 0;

    // Model flags 0 to 3 become vehicle flags 8, 9 (bus), 11 and 10.
    const tHandlingData* h = m_handling;
    SetFlag(8, AutomobileModelFlag(h, 0));
    SetFlag(VEHICLE_FLAG_ANY_SEAT, AutomobileModelFlag(h, 1));
    SetFlag(11, AutomobileModelFlag(h, 2));
    SetFlag(10, AutomobileModelFlag(h, 3));

    // Hinges: "open" is the upper limit, "closed" the lower.
    if (!AutomobileModelFlag(h, 4))
        AutomobileSetHinge(m_doors[0], kAutomobileBonnetSwing, 0.0f, 1, 0);
    else
        AutomobileSetHinge(m_doors[0], 0.0f, -kAutomobileBonnetSwing, 1, 0);
    // Flag 5 wins when flags 5 and 6 are both set.
    if (AutomobileModelFlag(h, 5))
        AutomobileSetHinge(m_doors[1], 0.0f, -kAutomobileDoorSwing, 0, 0);
    else if (AutomobileModelFlag(h, 6))
        AutomobileSetHinge(m_doors[1], kAutomobileQuarterTurn, 0.0f, 1, 0);
    else
        AutomobileSetHinge(m_doors[1], 0.0f, -kAutomobileBonnetSwing, 1, 0);
    // Angles are in radians. Left and right doors mirror each other: without flag 1 the front left
    // runs from -1.2566 to 0 and the front right from 0 to 1.2566. Flag 0 widens the rear pair to
    // a quarter turn and also swaps its directions.
    const float front = AutomobileModelFlag(h, 1) ? kAutomobileQuarterTurn : kAutomobileDoorSwing;
    const float rear = AutomobileModelFlag(h, 0) ? kAutomobileQuarterTurn : kAutomobileDoorSwing;
    AutomobileSetHinge(m_doors[2], 0.0f, -front, 0, 2);
    AutomobileSetHinge(m_doors[3], front, 0.0f, 1, 2);
    AutomobileSetHinge(m_doors[4], 0.0f, -rear, AutomobileModelFlag(h, 0) ? 1 : 0, 2);
    AutomobileSetHinge(m_doors[5], rear, 0.0f, AutomobileModelFlag(h, 0) ? 0 : 1, 2);

    // These models have no side doors: 2 to 5 start missing while bonnet and boot stay. Fix does
    // the same after its reset.
    if (AutomobileModelFlag(h, 8))
        for (int32_t door = 2; door < kCarDoors; ++door)
            m_damage.SetDoorStatus(door, 3);

    // The masked number divided by 65536 stays below 1, so values run from -0.15 up to, but not
    // including, 0.15; 0x8000 gives 0.
    for (float& value : m_reservedRandoms)
        value = -0.15f + 0.3f * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;

    // Without handling data the values set by the base class stay in force.
    if (h) {
        m_mass = h->m_mass;
        m_turnMass = h->m_turnMass;
        m_centreOfMass = h->m_centreOfMass;
        // A multiplier up to 0.01 is taken as the final resistance; a larger one is scaled down,
        // so 2.0 becomes 0.001.
        m_airResistance = h->m_dragMult <= 0.01f ? h->m_dragMult : h->m_dragMult / 1000.0f * 0.5f;
        m_buoyancy = h->m_buoyancy;
    }
    m_elasticity = 0.05f;

    m_busDoorTimerEnd = m_busDoorTimerStart = 0;
    m_steerAngle = m_gasPedal = m_brakePedal = 0.0f;
    m_damageCulprit = nullptr;
    m_velocityChangeForAudio = 0.0f;
    m_hydraulicsState = 0;
    m_wheelsOnGround = m_driveWheelsOnGround = m_prevDriveWheelsOnGround = 0;
    for (int32_t i = 0; i < kCarWheels; ++i) {
        m_wheelContactTimer[i] = 0.0f;
        m_skidMarkType[i] = 0;
        m_skidMarkBloody[i] = 0;
        m_wheelSpeed[i] = m_wheelRotation[i] = 0.0f;
        m_wheelGroundEntity[i] = nullptr;
        m_wheelGroundOffset[i] = CVector(0.0f, 0.0f, 0.0f);
        m_wheelState[i] = 0;
        // A ratio of 1 means no ground contact; the wheel tests in AutomobileDamage.cpp look for
        // values below 1.
        m_wheelRatio[i] = m_prevWheelRatio[i] = 1.0f;
    }
    m_carFlags &= static_cast<uint16_t>(~(CAR_FLAG_TOUGH | CAR_FLAG_STUCK_ON_LOOSE_GROUND | CAR_FLAG_HELI_FALLING));
    m_carFlags |= CAR_FLAG_BIT4 | CAR_FLAG_BIT6;
    m_heightAboveRoad = m_rearHeightAboveRoad = 0.0f;
    m_tractionScale = m_tractionBoost = 1.0f;

    if (setupSuspension) {
        SetupSuspensionLines();
        m_suspensionLinesBuilt = 1;
    }

    SetStatus(VEHICLE_STATUS_AI);
    m_flags.recordsCollisions = 1;
    m_passengerCount = 0;

    // Only a lock still at unlocked is replaced, so a state set earlier survives.
    if (m_doorLock == CARLOCK_UNLOCKED && (modelIndex == 426 || modelIndex == 427 || modelIndex == 432))
        m_doorLock = CARLOCK_LOCKED_INITIALLY;

    m_turretAngle = 0.0f;
    m_gunElevation = 0.05f;
    m_reservedMinusOne = -1.0f;
    m_rotorAngle = 0.0f;

    if (modelIndex == 425) {
        for (int32_t node : {CAR_WHEEL_LB, CAR_WHEEL_RB})
            if (m_frames[node])
                RwFrameForAllObjects(m_frames[node], [](rw::Object* object, void*) -> rw::Object* {
                    RpAtomicSetFlags(reinterpret_cast<rw::Atomic*>(object), 0);
                    return nullptr;  // the first object only
                }, nullptr);
    } else if (modelIndex == 432 && !AutomobileModelFlag(h, 25)) {
        m_flags.bit17 = 1;  // explosion proof
        m_flags.bit25 = 1;  // bullet proof
    }

    CreateExtraAtomics(3);
}

CAutomobile::~CAutomobile()
{
    // The loop variable is a reference because a registration is known by the address of the
    // member pointer; a local copy would have another address. Each one must be dropped before the
    // car's memory goes.
    for (CEntity*& ground : m_wheelGroundEntity) {
        if (ground)
            ground->UnregisterReference(&ground);
        ground = nullptr;
    }
    if (m_damageCulprit)
        m_damageCulprit->UnregisterReference(&m_damageCulprit);
    m_damageCulprit = nullptr;
}

// 2. The model's frames --------------------------------------------------------------

void CAutomobile::SetModelIndex(int32_t modelIndex)
{
    // The base takes the new model first, then the slots are filled again for it.
    CVehicle::SetModelIndex(modelIndex);
    FillFrameSlots(m_frames, kCarNumNodes);
}
