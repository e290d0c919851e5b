// The car's damage effects: tyres bursting, body parts thrown off as loose objects,
// debris at an impact, blowing up, repair, and the small overrides of the vehicle
// interface. The effects' services are in AutomobileDamage.h.
//  1. Tyres
//  2. Loose parts and debris
//  3. The bonnet torn off
//  4. Blowing up
//  5. Repair
//  6. References and the driver's comments
//  7. Wheels running over a ped
//  8. Wheels touching the small remote-controlled car

#include "src/vehicles/AutomobileDamage.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/FireManager.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/HookRegistry.h"
#include "src/core/PtrNode.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Explosion.h"
#include "src/peds/Ped.h"
#include "src/rw/EntityVisibility.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/Collision.h"

// Carries out what damage does to a car: tyres burst, parts fly off, the tank blows up, repair
// puts things back, and wheels are tested against a ped or the small remote-controlled car. The
// part and wheel statuses live in m_damage, while the look is a matter of which atomics on a
// node's frame have their render bit set. A loose part is cloned from the atomic drawn at that
// moment, so it must be spawned before the original is hidden. Screen, fire and camera effects go
// through gAutomobileDamageEffects, whose hooks are tested for null before use. Both wheel tests
// share one walk over the nearby sectors, with scan codes to keep a vehicle from being handled
// twice.
CAutomobileDamageServices gAutomobileDamageEffects;
GAME_HOOK_TABLE("CAutomobileDamageServices", CAutomobileDamageServices, gAutomobileDamageEffects, isOnScreen,
                addParticle, cameraShake, setOnFire, carBlownUp, cameraPosition, bloodOn);

void AutomobileDamageEffects_Reset() { gAutomobileDamageEffects = CAutomobileDamageServices{}; }

// Sets four hooks and leaves isOnScreen, addParticle and carBlownUp as they are.
// AddCollisionDebris draws nothing until the first two are set as well.
void AutomobileDamageEffects_InstallGame()
{
    gAutomobileDamageEffects.cameraShake = [](float strength, const CVector& at) {
        gCamera.AddShake(strength, at.x, at.y, at.z);
    };
    gAutomobileDamageEffects.setOnFire = [](CVehicle* car, CEntity* culprit, float size) {
        Fires_SetEntityOnFire(&gFireManager, car, culprit, true, size);
    };
    gAutomobileDamageEffects.cameraPosition = [](CVector& out) {
        out = gCamera.GetPosition();
        return true;
    };
    gAutomobileDamageEffects.bloodOn = Settings_BloodOption;
}

namespace {

enum : int32_t {
    kDamageModelTank = 432,
    kDamageExplosionCar = 3,
    kDamageModelHunter = 425,
    kDamageSoundTyreBurst = 15,
    kDamageMaxLooseParts = 40,
    kDamageDoorSwinging = 2,
    kDamageDoorMissing = 3,
    kDamageVehicleFlagBonnetGone = 17,
    kDamageNoDoorsModelFlag = 8,
    kDamageDriverComment = 147,
    kCarPanelWindscreen = 4,
    kDamageHornFrames = 45,
    kDamageSoundBloodyWheel = 166,
    kDamageModelRcCar = 441,
    // Visibility flags of a part's intact and damaged atomics.
    kDamageAtomicOk = 1,
    kDamageAtomicDam = 2,
};

// Dividing by 65535 makes both ends reachable: a masked value of 0 gives lo and 65535 gives hi.
float DamageRandomRange(float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(GetRandomNumber() & 0xFFFF) / 65535.0f;
}

// Returning null ends the RenderWare walk at the first atomic with its render bit set; returning
// the object goes on to the next.
rw::Object* DamageFindDrawnAtomicCb(rw::Object* object, void* data)
{
    RpAtomic* atomic = reinterpret_cast<RpAtomic*>(object);
    if (RpAtomicGetFlags(atomic) & rpATOMICRENDER) {
        *static_cast<RpAtomic**>(data) = atomic;
        return nullptr;
    }
    return object;
}

// Null when there is no frame or when nothing on it is drawn, as after a part was hidden.
RpAtomic* DamageDrawnAtomic(rw::Frame* frame)
{
    RpAtomic* found = nullptr;
    if (frame)
        RwFrameForAllObjects(frame, DamageFindDrawnAtomicCb, &found);
    return found;
}

rw::Object* DamageHideAllCb(rw::Object* object, void*)
{
    RpAtomicSetFlags(reinterpret_cast<RpAtomic*>(object), 0);
    return object;
}

// Hides only atomics marked as an intact or damaged form; anything else on the frame stays drawn.
rw::Object* DamageHideStateAtomicsCb(rw::Object* object, void*)
{
    RpAtomic* atomic = reinterpret_cast<RpAtomic*>(object);
    if (EntityVisibility_GetAtomicFlags(atomic) & (kDamageAtomicOk | kDamageAtomicDam))
        RpAtomicSetFlags(atomic, 0);
    return object;
}

// One of a part's two forms drawn, the other hidden.
void DamageShowForm(RpAtomic* atomic, bool damaged)
{
    // An atomic with neither mark is left alone. With damaged true, an intact form (bit 1) loses
    // its render bit and a damaged form (bit 2) gains it; the other atomic flags are kept. One
    // with both marks ends hidden, because the hiding test comes last.
    const uint32_t flags = EntityVisibility_GetAtomicFlags(atomic);
    const uint32_t shown = damaged ? kDamageAtomicDam : kDamageAtomicOk;
    const uint32_t hidden = damaged ? kDamageAtomicOk : kDamageAtomicDam;
    if (flags & shown)
        RpAtomicSetFlags(atomic, RpAtomicGetFlags(atomic) | rpATOMICRENDER);
    if (flags & hidden)
        RpAtomicSetFlags(atomic, RpAtomicGetFlags(atomic) & ~static_cast<RwUInt32>(rpATOMICRENDER));
}

RpAtomic* DamageIntactLookCb(RpAtomic* atomic, void*)
{
    DamageShowForm(atomic, false);
    return atomic;
}

// The same look as DamageIntactLookCb, in the signature that a walk over a frame's objects needs;
// the other serves the walk over a clump's atomics.
rw::Object* DamageIntactFrameLookCb(rw::Object* object, void*)
{
    DamageShowForm(reinterpret_cast<RpAtomic*>(object), false);
    return object;
}

rw::Object* DamageDamagedLookCb(rw::Object* object, void*)
{
    DamageShowForm(reinterpret_cast<RpAtomic*>(object), true);
    return object;
}

// The object model and centre of mass of a loose part.
struct DamagePartModel
{
    int32_t model;
    bool ownCentre;
    CVector centre;
};

// The windscreen node decides before the kind does, so it gets 377 whatever kind is passed. Kind
// 3, used for the bonnet, gives 377 as well, but with its centre of mass moved 0.4 along y.
// Without ownCentre the new object keeps the centre it was made with.
DamagePartModel DamagePartFor(int32_t node, uint32_t kind)
{
    if (node == CAR_WINDSCREEN)
        return {377, false, {}};
    switch (kind) {
    case 0: return {375, false, {}};
    case 1: return {379, false, {}};
    case 2: return {374, true, {0.0f, -0.5f, 0.0f}};
    case 3: return {377, true, {0.0f, 0.4f, 0.0f}};
    case 4: return {378, true, {0.0f, -0.3f, 0.0f}};
    default: return {376, false, {}};
    }
}

bool DamageModelFlag(const CVehicle& car, int32_t bit)
{
    return car.m_handling && (car.m_handling->m_modelFlags >> bit) & 1u;
}

}  // namespace

// 1. Tyres -------------------------------------------------------------------------------

// A shot at the tyre itself bursts it whatever the no-bullet-panels flag says: that flag
// (set on every new vehicle) holds off only the random bursts of shots at the body.
void CAutomobile::BurstTyre(uint8_t position, bool push)
{
    if (m_modelIndex == kDamageModelTank)
        return;
    int32_t wheel = position;
    // Positions 13 to 16 go left, right, left, right, while wheel indices go down one side and
    // then the other, so 14 becomes 2 and 15 becomes 1. Values from 0 to 3 pass through unchanged,
    // and anything else fails the range test below.
    switch (position) {
    case 13: wheel = 0; break;
    case 14: wheel = 2; break;
    case 15: wheel = 1; break;
    case 16: wheel = 3; break;
    default: break;
    }
    // A wheel that is no longer intact is ignored, so a second hit neither repeats the sound nor
    // pushes the car again.
    if (wheel < 0 || wheel >= kCarWheels || m_damage.GetWheelStatus(wheel) != 0)
        return;
    m_damage.SetWheelStatus(wheel, 1);
    DMAudio::Instance().QueueEntitySound(m_audioEntity, kDamageSoundTyreBurst, 0.0f);
    if (GetStatus() == VEHICLE_STATUS_AI) {
        SetStatus(VEHICLE_STATUS_AI_HIT);
        if (ms_collisionHooks.vehicleInitTimers)
            ms_collisionHooks.vehicleInitTimers(this);
    }
    if (!push)
        return;
    // A random sideways force of at most 3 percent of the mass, to either side: a mass of 1500
    // gives -45 to 45.
    ApplyMoveForce(m_matrix.right * (m_mass * DamageRandomRange(-0.03f, 0.03f)));
    CVector turn = m_matrix.right * (m_turnMass * DamageRandomRange(-0.03f, 0.03f));
    // A body limited to turning about z takes no z part here, because the turn force is applied at
    // the end of the car's up axis.
    if (m_physicalFlags.zRotationOnly)
        turn.z = 0.0f;
    ApplyTurnForce(turn, m_matrix.up);
}

// 2. Loose parts and debris --------------------------------------------------------------

CObject* CAutomobile::SpawnFlyingComponent(int32_t node, uint32_t kind)
{
    // The node is checked before it indexes m_frames, and no part is made while 40 temporary
    // objects exist.
    if (node < 0 || node >= kCarNumNodes || CObject::ms_nNoTempObjects >= kDamageMaxLooseParts)
        return nullptr;
    // Nothing drawn means nothing to throw, which also stops a part that is already hidden from
    // being spawned again.
    RpAtomic* drawn = DamageDrawnAtomic(m_frames[node]);
    if (!drawn)
        return nullptr;
    const DamagePartModel part = DamagePartFor(node, kind);
    CObject* object = new CObject(part.model, false);
    if (!object)
        return nullptr;
    if (part.ownCentre)
        object->m_centreOfMass = part.centre;
    if (kind == 2)
        object->m_flags.bit36 = 1;  // flag 0x10 of the second word
    object->SetRefModel(static_cast<int16_t>(m_modelIndex));

    RwFrame* frame = RwFrameCreate();
    // The new frame has no parent, so the part's world matrix becomes its own matrix and the clone
    // starts exactly where the part is seen.
    RwMatrixCopy(RwFrameGetMatrix(frame), RwFrameGetLTM(m_frames[node]));
    // The car keeps its own atomic, still drawn; hiding it is left to the caller.
    RpAtomic* atomic = RpAtomicClone(drawn);
    RpAtomicSetFrame(atomic, frame);
    EntityVisibility_SetAtomicRenderCallback(atomic, nullptr);
    object->SetRwObject(reinterpret_cast<rw::Object*>(atomic));

    object->m_mass = 10.0f;
    object->m_turnMass = 25.0f;
    object->m_airResistance = 0.97f;
    object->m_elasticity = 0.1f;
    object->m_buoyancy = 0.10666668f;
    object->m_creator = OBJECT_CREATOR_TEMPORARY;
    object->SetIsStatic(false);
    object->m_colour1 = m_colour1;
    object->m_colour2 = m_colour2;
    object->m_flags.bit44 = 1;  // flag 0x1000 of the second word
    object->m_objectFlags.isPickup = 0;
    object->m_objectFlags.hasVehicleColours = 1;

    // The count is raised first, so it includes this part: the 10th still lasts 20 seconds, the
    // 11th lasts 10, and the 21st only 4. Crowded scenes thus clear sooner.
    ++CObject::ms_nNoTempObjects;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const int32_t count = CObject::ms_nNoTempObjects;
    object->m_removalTime = now + (count <= 10 ? 20000u : count <= 20 ? 10000u : 4000u);

    CVector speed = m_moveSpeed;
    const bool topPart = node == CAR_BONNET || node == CAR_BOOT || node == CAR_WINDSCREEN;
    // A rising car throws its part half as fast again. On an upright car that is falling or level,
    // a top part is turned upwards: -0.1 becomes 0.19, and 0 becomes 0.04. Any other part keeps a
    // quarter of its fall, so -0.1 becomes -0.025.
    if (speed.z > 0.0f)
        speed.z *= 1.5f;
    else if (m_matrix.at.z > 0.0f && topPart)
        speed.z = -1.5f * speed.z + 0.04f;
    else
        speed.z *= 0.25f;
    speed.x *= 0.75f;
    speed.y *= 0.75f;
    object->m_moveSpeed = speed;
    object->m_turnSpeed = m_turnSpeed * 2.0f;

    // Points from the car's centre to the part with length 1. Top parts add the car's up axis, so
    // they leave upwards as well as outwards.
    CVector away = object->GetPosition() - GetPosition();
    away.Normalise();
    if (topPart) {
        away += m_matrix.at;
        if (m_matrix.at.z > 0.0f) {
            // The faster the car, the higher a top part starts above it: horizontal speeds of 0.3
            // and 0.4 lift it by 0.5 along the up axis. The position is written directly, so
            // UpdateRW must carry it to the RenderWare matrix.
            const float flat = std::sqrt(m_moveSpeed.x * m_moveSpeed.x + m_moveSpeed.y * m_moveSpeed.y);
            object->m_matrix.position += m_matrix.at * flat;
            object->m_matrix.UpdateRW();
        }
    }
    object->ApplyMoveForce(away);

    // Overrides the general values set above, so this must stay after them.
    if (kind == 1) {
        object->m_turnMass = 5.0f;
        object->m_turnSpeed.x *= 0.5f;
        object->m_airResistance = 0.99f;
    }

    CVector camera;
    if (GetStatus() == VEHICLE_STATUS_WRECKED && m_flags.isVisible && gAutomobileDamageEffects.cameraPosition &&
        gAutomobileDamageEffects.cameraPosition(camera)) {
        CVector toCamera = camera - GetPosition();
        if (DotProduct(away, toCamera) > -0.5f) {
            toCamera.Normalise();
            ApplyMoveForce((toCamera + CVector(0.0f, 0.0f, 0.3f)) * 5.0f);
        }
    }

    CColModel* mine = GetColModel();
    CColModel* theirs = object->GetColModel();
    if (mine && theirs) {
        // Only the number of contacts matters here. A part that overlaps the car at its start is
        // told to ignore it, or the two would collide at once.
        CColPoint contacts[kPhysicalMaxPairContacts];
        if (CCollision::ProcessColModels(object->m_matrix, *theirs, m_matrix, *mine, contacts, nullptr, nullptr) > 0)
            object->m_ignoredCollisionEntity = this;
    }
    object->m_flags.bit20 = m_flags.bit20;
    CWorld::Add(object);
    return object;
}

bool CAutomobile::DamageWindscreenByShot()
{
    if (m_damage.ProgressPanelDamage(kCarPanelWindscreen) && m_damage.GetPanelStatus(kCarPanelWindscreen) == 2)
        m_damage.ProgressPanelDamage(kCarPanelWindscreen);
    OnWindscreenHit();
    UpdateDamageLook();
    // The answer is true whether or not the panel got worse.
    return true;
}

void CAutomobile::ApplyPieceDamage(uint16_t piece, float amount)
{
    VehicleDamage(amount, piece);
    UpdateDamageLook();
}

void CAutomobile::UpdateDamageLook()
{
    // The frames of the doors (bonnet, boot, front-left, front-right, rear-left,
    // rear-right) and of the panels that have one (the wings, the windscreen, the bumpers).
    static constexpr int32_t kDoorNodes[kCarDoors] = {CAR_BONNET, CAR_BOOT,    CAR_DOOR_LF,
                                                      CAR_DOOR_RF, CAR_DOOR_LR, CAR_DOOR_RR};
    static constexpr struct
    {
        int32_t panel, node;
    } kPanelNodes[] = {{0, CAR_WING_LF}, {1, CAR_WING_RF}, {kCarPanelWindscreen, CAR_WINDSCREEN},
                       {5, CAR_BUMP_FRONT}, {6, CAR_BUMP_REAR}};
    const auto show = [this](int32_t node, bool damaged) {
        if (m_frames[node])
            RwFrameForAllObjects(m_frames[node], damaged ? DamageDamagedLookCb : DamageIntactFrameLookCb, nullptr);
    };
    // A missing door is skipped because showing a form would draw again what DetachBonnet hid. Of
    // the rest, status 0 shows the intact form and any other the damaged one.
    for (int32_t door = 0; door < kCarDoors; ++door)
        if (m_damage.GetDoorStatus(door) != kDamageDoorMissing)
            show(kDoorNodes[door], m_damage.GetDoorStatus(door) != 0);
    for (const auto& p : kPanelNodes)
        show(p.node, m_damage.GetPanelStatus(p.panel) != 0);
}

void CAutomobile::AddCollisionDebris(const CVector& point, float impulse)
{
    // Without an on-screen test or a particle hook no debris is made, and no random numbers are
    // drawn.
    if (!gAutomobileDamageEffects.isOnScreen || !gAutomobileDamageEffects.isOnScreen(this) || !gAutomobileDamageEffects.addParticle)
        return;
    const auto add = gAutomobileDamageEffects.addParticle;
    const int32_t n = static_cast<int32_t>(impulse);
    // Wraps the count into 0 to 31: an impulse of 100 gives 5 + 4 = 9, and 560 reaches 32 and
    // wraps to 0. The second modulo lifts negative remainders, so -200 gives 26 and not -6.
    const int32_t sparks = ((n / 20 + 4) % 32 + 32) % 32;
    for (int32_t i = 0; i < sparks; ++i)
        add(1, point, CVector(DamageRandomRange(-0.1f, 0.1f), DamageRandomRange(-0.1f, 0.1f), 0.006f), 0.0f, -1, 0, 0);
    if (n > -40) {
        // An impulse of 100 gives 7 puffs, 0 to 19 gives 2, and a negative one above -40 gives 1.
        const int32_t dust = (n < 0 ? -1 : n / 20) + 2;
        for (int32_t i = 0; i < dust; ++i)
            add(63, point + CVector(DamageRandomRange(-1.2f, 1.2f), DamageRandomRange(-1.2f, 1.2f), 0.0f),
                CVector(0.0f, 0.0f, 0.0f), 0.5f, -1, 0, 0);
    }
    if (n > -50) {
        // An impulse of 100 gives 3 chips; negative ones above -50 divide to 0 and still give 1.
        const int32_t chips = n / 50 + 1;
        for (int32_t i = 0; i < chips; ++i) {
            // One random number drives both upward speed and size, so larger chips fly up faster:
            // 0.5 gives 0.175 and 0.05.
            const float r = DamageRandomRange(0.0f, 1.0f);
            const CVector velocity(DamageRandomRange(-0.25f, 0.25f), DamageRandomRange(-0.25f, 0.25f),
                                   0.1f + 0.15f * r);
            add(64, point, velocity, 0.02f + 0.06f * r, m_colour1, static_cast<int32_t>(DamageRandomRange(-40.0f, 40.0f)),
                static_cast<int32_t>(GetRandomNumber() % 4));
        }
    }
}

// 3. The bonnet torn off ----------------------------------------------------------------

void CAutomobile::DetachBonnet()
{
    // The three steps belong together: the missing status is what keeps a later UpdateDamageLook
    // from drawing the bonnet again.
    SetFlag(kDamageVehicleFlagBonnetGone, true);
    if (m_frames[CAR_BONNET])
        RwFrameForAllObjects(m_frames[CAR_BONNET], DamageHideStateAtomicsCb, nullptr);
    m_damage.SetDoorStatus(0, kDamageDoorMissing);
}

CObject* CAutomobile::RemoveBonnetAfterHit()
{
    const CDoor& bonnet = m_doors[0];
    // Needs a swinging bonnet opened past 40 percent of its full angle; with a full angle of 0.9
    // that is 0.36. The negated comparison also keeps the bonnet on if the angle is not a number.
    if (m_damage.GetDoorStatus(0) != kDamageDoorSwinging || !(bonnet.m_angle > 0.4f * bonnet.GetFullAngle()))
        return nullptr;
    // The spawn clones the drawn bonnet, so it must come before DetachBonnet hides it. With no
    // room for another loose part the result is null, yet the bonnet is detached all the same.
    CObject* flying = SpawnFlyingComponent(CAR_BONNET, 3);
    DetachBonnet();
    return flying;
}

// 4. Blowing up ------------------------------------------------------------------------

// Of the car family only the tank blows up here, and only while it can be damaged: every
// other car left at no health is the server's to end. The explosion is a car blast unless a
// test puts its own in ms_services.blowUp.
void CAutomobile::BlowUp(CEntity* culprit, bool /*inAir*/)
{
    if (m_modelIndex != kDamageModelTank || !GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED))
        return;
    // Called before anything changes, so the hook still sees the car's status, health and
    // occupants as they were.
    if (gAutomobileDamageEffects.carBlownUp)
        gAutomobileDamageEffects.carBlownUp(this, culprit);

    // The lift comes before the wheel is spawned, which copies the car's speed: a tank at rest has
    // 0.13 upwards, and its wheel leaves with 0.195 before the push away.
    m_moveSpeed.z += 0.13f;
    SetStatus(VEHICLE_STATUS_WRECKED);
    // Set before the spawn below, because the loose part copies this bit from the car.
    m_flags.bit20 = 1;
    m_timeStamp = CTimer::GetTimeInMilliseconds();
    m_damage.SetWreckedStatus();

    SpawnFlyingComponent(CAR_WHEEL_LF, 1);
    // The spawned wheel is a clone, so the original has to be hidden here or both would be seen.
    if (RpAtomic* wheel = DamageDrawnAtomic(m_frames[CAR_WHEEL_LF]))
        RpAtomicSetFlags(wheel, 0);

    m_health = 0.0f;
    m_bombTimer = 0;
    SetBombKind(0);

    if (gAutomobileDamageEffects.cameraShake)
        gAutomobileDamageEffects.cameraShake(0.7f, GetPosition());

    KillPedsInVehicle();

    SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
    SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
    m_sirenOn = 0;
    m_carFlags &= static_cast<uint16_t>(~CAR_FLAG_TAXI_LIGHT);
    for (int32_t duty = 0; duty < 2; ++duty) {
        // A duty count goes down only if this car's flag was still set, and the flag is cleared
        // with it, so a car is not taken off the count twice.
        if (GetFlag(VEHICLE_FLAG_DUTY_1 + duty)) {
            SetFlag(VEHICLE_FLAG_DUTY_1 + duty, false);
            --ms_dutyCount[duty];
        }
    }
    SetLawEnforcer(false);

    if (gAutomobileDamageEffects.setOnFire)
        gAutomobileDamageEffects.setOnFire(this, culprit, 0.8f);
    // Exactly one of the two runs: a set hook replaces the standard explosion altogether.
    if (ms_services.blowUp)
        ms_services.blowUp(this, culprit);
    else
        CExplosion::AddExplosion(this, culprit, kDamageExplosionCar, GetPosition(), 0, true, -1.0f);
}

// 5. Repair ----------------------------------------------------------------------------

void CAutomobile::Fix()
{
    m_damage.ResetDamageStatus();
    // Models without side doors get doors 2 to 5 marked missing again after the reset, as the
    // constructor does.
    if (DamageModelFlag(*this, kDamageNoDoorsModelFlag))
        for (int32_t door = 2; door < kCarDoors; ++door)
            m_damage.SetDoorStatus(door, kDamageDoorMissing);
    SetFlag(kDamageVehicleFlagBonnetGone, false);

    // The type is checked before the cast, since only a clump can be walked for its atomics.
    if (m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP)
        RpClumpForAllAtomics(reinterpret_cast<RpClump*>(m_rwObject), DamageIntactLookCb, nullptr);
    // Covers the nodes from the front bumper up, so bonnet, boot, wings and windscreen are
    // straightened; wheels and side doors come earlier in the list and are not turned here.
    for (int32_t node = CAR_BUMP_FRONT; node < kCarNumNodes; ++node) {
        if (!m_frames[node])
            continue;
        CMatrix m(RwFrameGetMatrix(m_frames[node]), false);
        // The offset from the parent frame is saved and put back around SetRotate, so the part
        // loses its turn but keeps its place. UpdateRW then writes the matrix back to the frame.
        const CVector position = m.position;
        m.SetRotate(0.0f, 0.0f, 0.0f);
        m.position = position;
        m.UpdateRW();
        RwFrameUpdateObjects(m_frames[node]);
    }
    for (int32_t wheel = 0; wheel < kCarWheels; ++wheel)
        m_damage.SetWheelStatus(wheel, 0);

    // The models that never show some wheels hide them again.
    auto hide = [this](int32_t node) {
        if (m_frames[node])
            RwFrameForAllObjects(m_frames[node], DamageHideAllCb, nullptr);
    };
    // Has to follow the intact-look pass above, which sets the render bit on every atomic marked
    // intact, these wheels included.
    if (m_modelIndex == kDamageModelHunter) {
        hide(CAR_WHEEL_LB);
        hide(CAR_WHEEL_RB);
    } else if (m_handling && (m_handling->m_modelFlags & HANDLING_MODEL_HELI)) {
        for (int32_t node : {CAR_WHEEL_LF, CAR_WHEEL_RF, CAR_WHEEL_LB, CAR_WHEEL_RB})
            hide(node);
    }
}

// 6. References and the driver's comments ----------------------------------------------

void CAutomobile::RemoveRefsToVehicle(CEntity* vehicle)
{
    // Only wheels standing on the given vehicle let go; references to other ground stay. The loop
    // takes the slots by reference because the registration belongs to the slot's address.
    for (CEntity*& ground : m_wheelGroundEntity) {
        if (ground && ground == vehicle) {
            ground->UnregisterReference(&ground);
            ground = nullptr;
        }
    }
}

// AI cars only: now and then the driver grumbles, honks, or both.
void CAutomobile::UpdateDriverComment()
{
    // A timer of 0 or 65535 counts as no alarm.
    const bool alarm = m_alarmTimer != 0 && m_alarmTimer != 65535;
    if ((alarm && GetStatus() != VEHICLE_STATUS_WRECKED) || m_hornTimer != 0)
        return;
    uint8_t delay = static_cast<uint8_t>(m_commentDelay);
    if (delay != 0) {
        m_commentDelay = static_cast<int8_t>(delay - 1);
        return;
    }
    // The roll gives -106 to 21, and as an unsigned byte the negative ones become 150 to 255. The
    // wait is therefore either at most 21 calls or at least 150. It is stored signed but read back
    // unsigned, so 200 counts down properly.
    delay = static_cast<uint8_t>(static_cast<int32_t>(GetRandomNumber() % 128) - 106);
    m_commentDelay = static_cast<int8_t>(delay);
    // The same number picks the reaction: remainders 0 and 1 honk, 2 and 3 speak and honk, 4 to 7
    // only speak. A roll of 50 gives 200, remainder 0, so just the horn.
    const int32_t k = delay % 8;
    if (k <= 1) {
        m_hornTimer = kDamageHornFrames;
    } else {
        if (m_driver)
            m_driver->Say(kDamageDriverComment);
        if (k <= 3)
            m_hornTimer = kDamageHornFrames;
    }
}

// 7. Wheels running over a ped ------------------------------------------------------------

namespace {

void DamageWheelsOverPedInList(CPtrList& list, CPed& ped)
{
    const CVector& at = ped.GetPosition();
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        CEntity* entity = static_cast<CEntity*>(node->m_item);
        if (!entity || entity->m_scanCode == CWorld::GetCurrentScanCode())
            continue;
        // Marked before the distance and speed tests, so a vehicle listed in several sectors is
        // judged once per walk. The cast below relies on the caller passing vehicle lists only.
        entity->m_scanCode = CWorld::GetCurrentScanCode();
        CVehicle* vehicle = static_cast<CVehicle*>(entity);
        const CVector& v = vehicle->GetPosition();
        if (std::fabs(v.x - at.x) >= 10.0f || std::fabs(v.y - at.y) >= 10.0f)
            continue;
        const CVector& speed = vehicle->m_moveSpeed;
        // The limit is on the squared horizontal speed, so the car must move faster than about
        // 0.22. The type test also guards the cast to CAutomobile.
        if (speed.x * speed.x + speed.y * speed.y <= 0.05f || vehicle->m_vehicleType != VEHICLE_TYPE_CAR)
            continue;
        const CColModel* col = vehicle->GetColModel();
        if (!col)
            continue;
        CAutomobile* car = static_cast<CAutomobile*>(vehicle);
        const CVector& lo = col->boundingBox.min;
        const CVector& hi = col->boundingBox.max;
        // Corners of the bounding box stand in for the wheels, in wheel index order: front-left,
        // rear-left, front-right, rear-right. The left side mirrors the right edge instead of
        // using lo.x.
        const CVector corners[kCarWheels] = {{-hi.x, hi.y, 0.0f}, {-hi.x, lo.y, 0.0f}, {hi.x, hi.y, 0.0f},
                                             {hi.x, lo.y, 0.0f}};
        for (int32_t wheel = 0; wheel < kCarWheels; ++wheel) {
            // A wheel already marked bloody is passed over until its mark is cleared, and one off
            // the ground cannot run over anybody.
            if (car->m_skidMarkBloody[wheel] || !(car->m_wheelRatio[wheel] < 1.0f))
                continue;
            const CVector point = MultiplyMatrixVector(car->m_matrix, corners[wheel]);
            const float dx = point.x - at.x;
            const float dy = point.y - at.y;
            if (std::fabs(point.z - at.z) >= 2.0f || dx * dx + dy * dy >= 1.0f)
                continue;
            // A null hook counts as blood on. With blood off no mark is set, so the same wheel can
            // push the car again on the next call.
            if (!gAutomobileDamageEffects.bloodOn || gAutomobileDamageEffects.bloodOn()) {
                car->m_skidMarkBloody[wheel] = 1;
                DMAudio::Instance().QueueEntitySound(car->m_audioEntity, kDamageSoundBloodyWheel, 0.0f);
            }
            // Only cars heavier than 500 are bumped, by an amount that grows with the ped and is
            // capped at 50: a ped mass of 70 gives 3.5.
            if (car->m_mass > 500.0f) {
                const CVector offset = point - car->GetPosition();
                car->ApplyMoveForce(0.0f, 0.0f, 50.0f * std::min(ped.m_mass * 0.001f, 1.0f));
                car->ApplyTurnForce(CVector(0.0f, 0.0f, 50.0f * std::min(ped.m_turnMass * 0.0005f, 1.0f)), offset);
            }
        }
    }
}

// With a fresh scan code, the vehicle list and then the vehicle overlap list of each sector
// within 2 of the point, row by row, until visit answers true.
template <class Visit>
bool DamageVehicleListsAround(const CVector& at, Visit visit)
{
    // Without a new code, marks left by an earlier walk would make vehicles be skipped.
    CWorld::AdvanceScanCode();
    // Clamping keeps a point near or beyond the map's edge within the 160 sectors of each axis.
    const int32_t x0 = std::clamp(CWorld::GetSectorIndexX(at.x - 2.0f), 0, 159);
    const int32_t x1 = std::clamp(CWorld::GetSectorIndexX(at.x + 2.0f), 0, 159);
    const int32_t y0 = std::clamp(CWorld::GetSectorIndexY(at.y - 2.0f), 0, 159);
    const int32_t y1 = std::clamp(CWorld::GetSectorIndexY(at.y + 2.0f), 0, 159);
    for (int32_t y = y0; y <= y1; ++y) {
        for (int32_t x = x0; x <= x1; ++x) {
            CSector* sector = CWorld::GetSector(x, y);
            if (visit(sector->m_lists[SECTOR_VEHICLES]) || visit(sector->m_lists[SECTOR_VEHICLES_OVERLAP]))
                return true;
        }
    }
    return false;
}

}  // namespace

void ProcessVehicleWheelsOverPed(CPed* ped)
{
    if (!ped)
        return;
    DamageVehicleListsAround(ped->GetPosition(), [ped](CPtrList& list) {
        DamageWheelsOverPedInList(list, *ped);
        // Answering false keeps the walk going, so every nearby car gets its turn.
        return false;
    });
}

// 8. Wheels touching the small remote-controlled car ------------------------------------------

bool CAutomobile::RcCarTouchesVehicle()
{
    // Stops at the first list with a touching wheel, leaving later sectors unvisited.
    return DamageVehicleListsAround(GetPosition(),
                                    [this](CPtrList& list) { return RcCarTouchesVehicleInList(this, list); });
}

bool CAutomobile::RcCarTouchesVehicleInList(CAutomobile* rcCar, CPtrList& list)
{
    // Compares against the current scan code without advancing it, so a direct caller must do that
    // first. A null car or one without a collision model touches nothing.
    const CColModel* rcCol = rcCar ? rcCar->GetColModel() : nullptr;
    if (!rcCol)
        return false;
    const CVector& rcAt = rcCar->GetPosition();
    // In the small car's own space its box lies along the axes, which turns the touch test into a
    // simple clamp.
    const CMatrix toRc = Invert(rcCar->m_matrix);
    const CBox& box = rcCol->boundingBox;
    for (CPtrNode* node = list.first; node; node = node->m_next) {
        CEntity* entity = static_cast<CEntity*>(node->m_item);
        if (!entity || entity == rcCar || !entity->IsVehicle() || entity->m_scanCode == CWorld::GetCurrentScanCode())
            continue;
        CVehicle* vehicle = static_cast<CVehicle*>(entity);
        // Other cars of the same small model are ignored, so two of them never count as touching.
        if (vehicle->m_vehicleType != VEHICLE_TYPE_CAR || vehicle->m_modelIndex == kDamageModelRcCar)
            continue;
        entity->m_scanCode = CWorld::GetCurrentScanCode();
        const CVector& at = vehicle->GetPosition();
        if (std::fabs(at.x - rcAt.x) >= 10.0f || std::fabs(at.y - rcAt.y) >= 10.0f)
            continue;
        const CBaseModelInfo* base = CModelInfo::GetModelInfo(vehicle->m_modelIndex);
        if (!base || base->m_type != MITYPE_VEHICLE)
            continue;
        const CVehicleModelInfo* info = static_cast<const CVehicleModelInfo*>(base);
        CAutomobile* car = static_cast<CAutomobile*>(vehicle);
        for (int32_t wheel = 0; wheel < kCarWheels; ++wheel) {
            // An AI car's wheels count whatever their ratio; for any other status the wheel must
            // have had ground contact in the previous ratios.
            if (!(car->m_prevWheelRatio[wheel] < 1.0f) && car->GetStatus() != VEHICLE_STATUS_AI)
                continue;
            CVector local;
            info->GetFramePosition(wheel, local);
            const CVector centre = MultiplyMatrixVector(toRc, MultiplyMatrixVector(car->m_matrix, local));
            // Half the wheel's scale is the radius, and front wheels (0 and 2) and rear wheels
            // have separate scales; 0.7 gives 0.35.
            const float radius = 0.5f * (wheel == 0 || wheel == 2 ? info->m_wheelScale : info->m_wheelScale2);
            // The box's nearest point to the wheel's centre.
            const CVector nearest(std::clamp(centre.x, box.min.x, box.max.x), std::clamp(centre.y, box.min.y, box.max.y),
                                  std::clamp(centre.z, box.min.z, box.max.z));
            // Treats the wheel as a sphere and compares squares to avoid a root. A centre 0.3
            // above the box with radius 0.35 touches, as 0.09 is below 0.1225; a centre inside the
            // box has distance 0.
            if ((centre - nearest).MagnitudeSqr() < radius * radius)
                return true;
        }
    }
    return false;
}
