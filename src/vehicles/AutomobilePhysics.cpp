// The car's frame step: the car's own handling values put in place, the status branch
// (who drives), rest detection, the move with its collision, the suspension, the drive
// and brake through the two axles, burning, and the edge of the world.
//  1. The wrapper: the car's handling values for the length of its step
//  2. The frame step, in the order of the frame
//  3. The axles
// The suspension block and the wheel lines are AutomobileSuspension.cpp.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "src/audio/DMAudio.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Explosion.h"
#include "src/peds/Ped.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Ropes.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Rotor.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"
#include "src/vehicles/VehicleAI.h"
#include "src/vehicles/VehicleOccupants.h"
#include "src/world/TrailHistory.h"
#include "streaming/SurfaceTable.h"

namespace {

// Advances a car by one time step, with data flowing from its handling record through the controls
// to the forces on its wheels. ProcessControl lends the car's own handling values to the shared
// record, runs ProcessPhysics and puts the record back, so whatever the step reads through
// m_handling must be read inside that window. ProcessPhysics sets pedals and steering by status,
// moves the car, then has the suspension produce the contact points and speeds that
// ProcessCarWheelPair turns into grip, drive and wheel spin. The wheel contact timers and the
// traction boost live on the car between steps, so the order of the numbered stages matters.
enum : int32_t {
    kPhysicsSurfaceGroupLoose = 4,
    kPhysicsSurfaceTyre = 29,
    kPhysicsSurfaceTarmac = 1,
    kPhysicsModelTank = 432,
    kPhysicsModelRcCar = 441,
    kPhysicsModelFireTruck = 407,
    kPhysicsFlagBus = 9,
    kPhysicsObjectiveLeaveCar = 57,
    kPhysicsObjectiveLeaveCarJump = 60,
    kPhysicsObjectiveLeaveCarFast = 62,
    kPhysicsObjectiveLeaveUpsideDownCar = 16,
    kPhysicsCameraFirstPerson = 16,
    kPhysicsHornButtonHeld = 18,
};

constexpr float kPhysicsPi = 3.14159265f;
constexpr float kPhysicsWorldEdge = 3200.0f;
// A squared speed, to be compared with MagnitudeSqr: it stands for a speed of about 0.1.
constexpr float kPhysicsCalmSpeedSqr = 0.010000001f;

// Takes a bit index, not a mask: 25 tests the value 1 << 25. PhysicsHandlingFlag does the same on
// the other flag word, so an index must not be moved from one helper to the other.
bool PhysicsModelFlag(const tHandlingData& h, int32_t bit) { return (h.m_modelFlags >> bit) & 1u; }

// The rotor frame's world matrix (node 16), or false without the frame.
bool PhysicsRotorMatrix(const CAutomobile& heli, CMatrix& out)
{
    rw::Frame* frame = heli.m_frames[CAR_BONNET];
    // Without the frame the output matrix is left as it was, so callers test the result before
    // they use it.
    if (!frame)
        return false;
    out = CMatrix(RwFrameGetLTM(frame), false);
    return true;
}

void PhysicsSound(CAutomobile& car, int32_t event, float parameter)
{
    DMAudio& audio = DMAudio::Instance();
    if (audio.IsAudioInitialised())
        audio.QueueEntitySound(car.m_audioEntity, event, parameter);
}

// The gunships' fixed guns under the player: 447's machine gun on the fire button; 425's
// rockets on the detonator, else its cannon (weapon type 41, the heavy gun of the
// weapon table's CAMERA row) on the fire button. Each shot is stamped.
void PhysicsFireHeliGuns(CAutomobile& heli, CPad* pad, float step)
{
    enum : int32_t { kGunHeli = 447, kGunship = 425, kGunSound = 57 };
    if (heli.m_modelIndex != kGunHeli && heli.m_modelIndex != kGunship)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Unsigned subtraction keeps the elapsed time right when the millisecond counter wraps: a
    // stamp of 0xFFFFFFF0 and a present time of 0x10 give 32.
    const uint32_t since = now - heli.m_gunFiringTime;
    const CVector& forward = heli.m_matrix.up;
    // Both weapons of model 425 share this one stamp. A cannon shot therefore holds the rockets
    // back for 350 ms, and a rocket holds the cannon back for 60 ms.
    const auto fired = [&] {
        PhysicsSound(heli, kGunSound, 0.0f);
        heli.m_gunFiringTime = now;
    };
    const auto gun = [&](int32_t type, const CVector& offset) {
        // A new weapon object is built for each shot, so nothing in it carries over to the next
        // one. The rate of fire comes from m_gunFiringTime alone.
        CWeapon weapon;
        weapon.Reset(type, 5000);
        const CVector muzzle = MultiplyMatrixVector(heli.m_matrix, offset) + heli.m_moveSpeed * step;
        weapon.FireInstantHit(&heli, muzzle);
        // The shell direction is the forward vector turned a quarter turn to the right on the
        // ground: facing +y, (0, 1) becomes (1, 0).
        CWeapon::AddGunShell(&heli, muzzle, CVector2D(forward.y, -forward.x), 0.025f);
        fired();
    };
    if (heli.m_modelIndex == kGunHeli) {
        if (pad->GetButton6() != 0 && since >= 40)
            gun(WEAPONTYPE_M4, CVector(-0.5f, 2.4f, -0.785f));
        return;
    }
    if (pad->IsButton17JustPressed() && since >= 350) {
        // Just the forward part of the motion leads the rockets, and it is cut off at zero, so a
        // helicopter drifting backwards still launches from its pods and not from behind them.
        const float ahead = std::max(DotProduct(heli.m_moveSpeed, forward), 0.0f) * step;
        // One press fires from both pods. The 350 ms test is made once before the loop, so the
        // stamp set by the first rocket does not hold back the second.
        for (const CVector& pod : {CVector(2.5f, 1.0f, -0.5f), CVector(-2.5f, 1.0f, -0.5f)}) {
            CWeapon rockets;
            rockets.Reset(WEAPONTYPE_RLAUNCHER, 100);
            rockets.FireProjectile(&heli, MultiplyMatrixVector(heli.m_matrix, pod) + forward * ahead, 0.0f);
            fired();
        }
    } else if (pad->GetButton6() != 0 && since >= 60) {
        gun(WEAPONTYPE_CAMERA, CVector(0.0f, 4.8f, -1.3f));
    }
}

void PhysicsParticle(int32_t type, const CVector& at, const CVector& velocity, float size, uint32_t lifeMs = 0,
                     uint32_t colour = 0)
{
    if (gAutomobileEffectServices.addParticle)
        gAutomobileEffectServices.addParticle(type, at, velocity, size, 0, lifeMs, colour);
}

// A flying helicopter holds its rope at the middle of its underside, moving with it.
void PhysicsHoldRope(const CAutomobile& heli)
{
    const CColModel* col = heli.GetColModel();
    const float below = col ? col->boundingBox.min.z : 0.0f;
    // The box's lower bound is applied along the car's own up axis, so the anchor stays on the
    // belly when the helicopter tilts. Without a collision model it falls back to the car's
    // position.
    const CVector anchor = heli.GetPosition() + heli.m_matrix.at * below;
    if (CRopeSet::Register(&heli, false, anchor.x, anchor.y, anchor.z))
        CRopeSet::SetAnchorSpeed(&heli, heli.m_moveSpeed.x, heli.m_moveSpeed.y, heli.m_moveSpeed.z);
}

// A plane's trail: its slot in the vehicle pool picks one of the trails.
int32_t PhysicsTrailIndex(const CAutomobile& plane)
{
    const CVehiclePool* pool = CPools::GetVehiclePool();
    const int32_t slot = pool ? pool->FindSlotQuietly(&plane) : -1;
    // A plane that is not found in the pool uses trail 0. Planes whose slots differ by a multiple
    // of kNumTrails write into the same trail.
    return slot < 0 ? 0 : slot % kNumTrails;
}
bool PhysicsHandlingFlag(const tHandlingData& h, int32_t bit) { return (h.m_handlingFlags >> bit) & 1u; }

bool PhysicsIsLeavingObjective(int32_t objective)
{
    // The upside-down objective is not part of this group, so a driver who has it still goes
    // through the normal control path.
    return objective == kPhysicsObjectiveLeaveCar || objective == kPhysicsObjectiveLeaveCarJump ||
           objective == kPhysicsObjectiveLeaveCarFast;
}

// The heading about z: 0 facing +y, positive turning left.
float PhysicsHeading(const CMatrix& m) { return std::atan2(-m.up.x, m.up.y); }

void PhysicsSetHeading(CMatrix& m, float heading)
{
    m.SetRotateZKeepPos(heading);
}

}  // namespace

bool CAutomobile::IsWheelDriven(int32_t wheel) const
{
    // Wheels 0 and 2 are the front pair and 1 and 3 the rear, the same pairing ProcessPhysics
    // hands to ProcessCarWheelPair. Without a handling record the car counts as four-wheel driven.
    const char drive = m_handling ? m_handling->m_transmission.m_driveType : '4';
    const bool front = wheel == 0 || wheel == 2;
    return drive == '4' || (front ? drive == 'F' : drive == 'R');
}

// The mark lasts until ProcessPhysics clears it near its end. Besides skipping the move there, it
// stops a car with zero speed from counting as exactly still in the rest test.
void CAutomobile::ProcessCollision()
{
    // The collision step moves the car this frame; the control step must not again.
    SetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION, true);
    CPhysical::ProcessCollision();
}

// 1. The wrapper ---------------------------------------------------------------------

void CAutomobile::ProcessControl()
{
    // ProcessPhysics and ProcessCarWheelPair dereference m_handling without a test of their own
    // and rely on this one.
    if (!m_handling)
        return;
    if (gAutomobileEffectServices.blowAwayRubbish)
        gAutomobileEffectServices.blowAwayRubbish(this);
    // The shared record holds this car's values only while the car is processed.
    tHandlingData& shared = *m_handling;
    // A full copy is taken before the first override. ProcessPhysics has several early returns,
    // but they all come back here, so the restore below still runs.
    const tHandlingData saved = shared;
    // A negative value means "not overridden", which leaves zero usable as a real setting for the
    // suspension, brake and steering values. The engine acceleration and the top speed follow
    // rules of their own.
    const CVehicleHandlingOverrides& o = m_handlingOverrides;
    if (o.suspensionForce >= 0.0f)
        shared.m_suspensionForce = o.suspensionForce;
    if (o.suspensionBias >= 0.0f)
        shared.m_suspensionBias = o.suspensionBias;
    // Zero counts as unset here, unlike the other values: an override of 0 keeps the shared
    // acceleration.
    if (o.engineAccel > 0.0f)
        shared.m_transmission.m_engineAccel = o.engineAccel;
    if (o.brakeDecel >= 0.0f)
        shared.m_brakeDecel = o.brakeDecel;
    if (o.steeringLock >= 0.0f)
        shared.m_steeringLock = o.steeringLock;
    if (o.hasMaxVelocity) {
        shared.m_transmission.m_maxVelocity = o.maxVelocity;
        // Has to follow the new top speed, so that the gears are set up for it and not for the
        // shared one.
        shared.m_transmission.SetupGears();
    }
    // Done once per car, and after the overrides, so the lines are built while the car's own
    // suspension values are in place. Setting the mark back to 0 makes the next step build them
    // again.
    if (m_suspensionLinesBuilt == 0) {
        SetupSuspensionLines();
        m_suspensionLinesBuilt = 1;
    }
    if (m_lowTraction)
        shared.m_tractionLoss = 0.3f;

    ProcessPhysics();
    // Still inside the window where the record holds this car's values, its own steering lock
    // included.
    UpdateSteeringWheel();

    // Everything but the lights, which others may change meanwhile, goes back.
    const uint8_t frontLights = shared.m_frontLights;
    const uint8_t rearLights = shared.m_rearLights;
    // The light values had to be read before this line, which overwrites the record with its state
    // from before the step.
    shared = saved;
    shared.m_frontLights = frontLights;
    shared.m_rearLights = rearLights;

    // Runs after the restore, so it sees the shared values and a change it makes to the record is
    // not undone.
    ProcessLightSequence();
}

// 2. The frame step ------------------------------------------------------------------

void CAutomobile::ProcessPhysics()
{
    tHandlingData& h = *m_handling;
    const float step = CTimer::GetTimeStep();
    // Read once: the branches below keep using this value even if a call changes the car's status
    // during the step. ProcessCarWheelPair reads the status afresh.
    const uint8_t status = GetStatus();
    const bool wrecked = status == VEHICLE_STATUS_WRECKED;
    CColModel* col = GetSuspensionColModel();
    CPad* pad = CPad::GetPad(0);
    const bool isPlayerCar = GetLocalPlayerVehicle() == this;

    // 1. Resets.
    m_burnout = 0;
    // These marks describe a single step and are set again further down while they still hold. The
    // burnout reset above matters most, because ProcessControlInputs sets m_burnout but does not
    // clear it: without the reset a burnout would go on after the pedals are let go.
    m_carFlags &= static_cast<uint16_t>(~CAR_FLAG_STUCK_ON_LOOSE_GROUND);
    SetFlag(VEHICLE_FLAG_COLLISION_PROCESSED, false);
    SetFlag(VEHICLE_FLAG_ON_MOVING_GROUND, false);
    m_looseGroundDrag = false;

    // 2. A turning rotor stirs the wind: an AI's always, the player's and a hit AI's while
    // it turns fast enough.
    if (PhysicsModelFlag(h, 25) &&
        (status == VEHICLE_STATUS_AI ||
         ((status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_AI_HIT) && m_wheelSpeed[1] > 0.075f))) {
        const CVector& at = GetPosition();
        AddWindSource(1, at.x, at.y, at.z);
    }

    // 3, 5. Vehicle services: passengers, alarm, a bomb armed on entry, the fade.
    ResetPassengerCount();
    if (GetFlag(kPhysicsFlagBus))
        ProcessAutoBusDoors();
    ProcessCarAlarm();
    ActivateBombWhenEntered();
    UpdateClumpAlpha();

    // 4. Ambient occupants of a car on its roof get out (the group's own rule aside).
    if (m_driver && IsUpsideDown() && IsAlmostStopped()) {
        // Empty seats, players and scripted peds are passed over, so a seat may be null and a
        // mission's ped keeps its own objective.
        const auto leave = [this](CPed* ped) {
            if (ped && !ped->IsPlayer() && ped->m_origin != PED_ORIGIN_SCRIPTED)
                VehiclePed_SetObjective(ped, kPhysicsObjectiveLeaveUpsideDownCar, this);
        };
        leave(m_driver);
        if (m_passengerCount != 0)
            for (int32_t seat = 0; seat < m_maxPassengers && seat < kVehicleMaxPassengers; ++seat)
                leave(m_passengers[seat]);
    }

    // 6. Centre of mass.
    if (m_modelIndex == kPhysicsModelRcCar && status != VEHICLE_STATUS_REMOTE)
        m_centreOfMass.z = m_suspensionTravel[0] * 0.3f - m_rearHeightAboveRoad;
    else if (PhysicsHandlingFlag(h, 2) && status == VEHICLE_STATUS_AI_HIT)
        m_centreOfMass.z = h.m_centreOfMass.z;
    else
        m_centreOfMass = h.m_centreOfMass;

    // 8. By status.
    const auto holdCar = [this]() {
        // The steer angle is left alone, so a held car keeps its wheels turned. Callers run this
        // last in their branch, because it has to win over pedals set earlier.
        SetFlag(VEHICLE_FLAG_HANDBRAKE, true);
        m_gasPedal = 0.0f;
        m_brakePedal = 1.0f;
    };
    // Tells whether the horn timer is free to change. While the alarm counts down it owns the
    // timer, and clearing it then would silence the alarm's horn; a wreck gives up that claim.
    const auto alarmQuiet = [this, wrecked]() { return m_alarmTimer == 0 || m_alarmTimer == 0xFFFF || wrecked; };
    const auto airControlAndDrag = [&]() {
        // Without the service the time reads 0, which takes the branch that keeps the normal
        // centre of mass.
        const uint32_t t = ms_services.playerAirborneMs ? ms_services.playerAirborneMs() : 0;
        if (t < 501 || PhysicsModelFlag(h, 25) || PhysicsModelFlag(h, 26)) {
            m_centreOfMass.z = h.m_centreOfMass.z;
        } else if (m_matrix.at.z > 0.0f) {
            // The player tilts the airborne car with the steering.
            float f = (static_cast<float>(std::min<uint32_t>(t, 1500)) - 500.0f) / 500.0f;
            if (m_matrix.right.z <= 0.0f)
                f = -f;
            // Without a collision model the height is 0, which turns the tilt off rather than
            // guessing a size.
            const float boxTop = col ? col->boundingBox.max.z : 0.0f;
            // The tilt grows with air time: f is 1 after 1000 ms and stays at 2 from 1500 ms on.
            // With a box top of 1.0, f at 1 and the stick at 64 of 128, the centre moves by 1.0 *
            // 1 * 0.3 * 0.5 = 0.15.
            m_centreOfMass.z =
                h.m_centreOfMass.z + boxTop * f * 0.3f * (static_cast<float>(pad->GetSteerAxisX()) / 128.0f);
        }
        if (m_modelIndex == kPhysicsModelTank || m_modelIndex == kPhysicsModelRcCar)
            return;
        // A ratio below 1 means the wheel touches the ground. Airborne wheels are left out because
        // their contact record may still name the surface they last stood on.
        bool loose = false;
        for (int32_t i = 0; i < kCarWheels; ++i)
            loose |= m_wheelRatio[i] < 1.0f &&
                     CSurfaceTable::GetSurfaceGroup(m_wheelContacts[i].surfaceB) == kPhysicsSurfaceGroupLoose;
        if (!loose)
            return;
        // The part along the car's up axis is removed, so the drag works in the plane of the car's
        // floor and does not fight the suspension.
        CVector v = m_moveSpeed - m_matrix.at * DotProduct(m_moveSpeed, m_matrix.at);
        float k;
        // 0.09 is the square of speed 0.3. Up to there the drag grows with speed, reaching 0.3 *
        // 0.01 = 0.003; above it the vector is set to length 0.3 and k to 0.004, a steady 0.0012.
        // A slow car therefore bogs down while a fast one can carry its speed through.
        if (v.MagnitudeSqr() <= 0.09f) {
            m_carFlags |= CAR_FLAG_STUCK_ON_LOOSE_GROUND;
            k = 0.01f;
        } else {
            v.Normalise();
            v *= 0.3f;
            k = std::max(1.0f - 2.0f * v.Magnitude(), 0.2f) * 0.01f;
        }
        if (PhysicsHandlingFlag(h, 21))
            k *= 0.5f;
        // The factor starts at 1 when the wetness is 0.2, so the drag does not jump at the
        // threshold, and falls to 0.2 at full wetness.
        if (CWeather::Wetness > 0.2f)
            k *= 1.2f - CWeather::Wetness;
        // The negative step turns the force against the motion.
        ApplyMoveForce(v * (-step) * k * m_mass);
        m_looseGroundDrag = true;
    };
    // Without a driver the pedals keep the values they had and only the bomb button works. A
    // player jumping out of a car that may be left while moving gets neither inputs nor the hold,
    // so the car rolls on.
    const auto playerBranch = [&]() {
        if (m_driver) {
            const int32_t objective = m_driver->m_objective;
            const bool player = m_driver->IsPlayer();
            if (!PhysicsIsLeavingObjective(objective)) {
                if (m_driver->m_pedType == 0)
                    ProcessControlInputs(0);
                airControlAndDrag();
            } else if (player && (objective != kPhysicsObjectiveLeaveCarJump || !CanJumpOutMoving())) {
                holdCar();
            }
        }
        if (pad->IsButton17JustPressed())
            ActivateBomb();
    };

    switch (status) {
    case VEHICLE_STATUS_PLAYER:
        playerBranch();
        break;
    case VEHICLE_STATUS_AI: {
        // On rails: no suspension, all wheels down, the wheels roll with the speed.
        UpdateVehicleAI(this);
        CPhysical::ProcessControl();
        // The old count has to be saved before the next line overwrites it.
        m_prevDriveWheelsOnGround = m_driveWheelsOnGround;
        m_wheelsOnGround = m_driveWheelsOnGround = kCarWheels;
        h.m_transmission.ChooseGearSimple(m_moveSpeed.Magnitude(), m_currentGear);
        // The car's own speed and a fixed radius of 0.35 drive the rotation, because no contact
        // speeds are worked out on rails.
        for (int32_t i = 0; i < kCarWheels; ++i)
            m_wheelRotation[i] += CVehicle::GetWheelSpinStep(WHEEL_STATE_NORMAL, m_matrix.up, m_moveSpeed, 0.35f);
        if (m_hornTimer != 0)
            --m_hornTimer;
        // The return below skips the end of the step where these marks are normally cleared. Left
        // standing, the collision mark would make a later full step skip its move.
        SetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION, false);
        SetFlag(VEHICLE_FLAG_GEAR_CHANGING, false);
        return;
    }
    case VEHICLE_STATUS_AI_HIT:
        UpdateVehicleAI(this);
        DriveAIVehicle(this);
        // Comes after DriveAIVehicle so that the hold replaces the pedals chosen there.
        if (GetFlag(VEHICLE_FLAG_HELD))
            holdCar();
        if (m_modelIndex != 424 && m_modelIndex != kPhysicsModelRcCar && m_modelIndex != 495) {
            bool loose = false;
            for (int32_t i = 0; i < kCarWheels; ++i)
                loose |= m_wheelRatio[i] < 1.0f &&
                         CSurfaceTable::GetSurfaceGroup(m_wheelContacts[i].surfaceB) == kPhysicsSurfaceGroupLoose;
            if (loose) {
                m_carFlags |= CAR_FLAG_STUCK_ON_LOOSE_GROUND;
                // Simpler than the player's drag: it takes the whole velocity, has no upper bound
                // and fades in proportion to the wetness, down to nothing at 1. At wetness 0.25
                // the factor 0.01 becomes 0.0075.
                float k = -step * 0.01f * m_mass;
                if (CWeather::Wetness > 0.0f)
                    k *= 1.0f - CWeather::Wetness;
                ApplyMoveForce(m_moveSpeed * k);
            }
        }
        break;
    case VEHICLE_STATUS_ABANDONED:
        // Below a speed of about 0.1 a light brake brings the car to rest; above it the car rolls
        // freely.
        m_brakePedal = m_moveSpeed.MagnitudeSqr() < kPhysicsCalmSpeedSqr ? 0.2f : 0.0f;
        SetFlag(VEHICLE_FLAG_HANDBRAKE, false);
        m_steerAngle = m_gasPedal = 0.0f;
        if (alarmQuiet())
            m_hornTimer = 0;
        if (GetFlag(VEHICLE_FLAG_HELD))
            holdCar();
        break;
    case VEHICLE_STATUS_WRECKED:
        m_brakePedal = 0.05f;
        // The pedal is nearly free, but the handbrake flag makes ProcessCarWheelPair lock the rear
        // wheels, and that is what stops a wreck.
        SetFlag(VEHICLE_FLAG_HANDBRAKE, true);
        m_steerAngle = m_gasPedal = 0.0f;
        if (alarmQuiet())
            m_hornTimer = 0;
        break;
    case VEHICLE_STATUS_REMOTE: {
        // The remote-controlled car blows up on the detonator, the small one on any bump or
        // under another car's wheel; its step goes on (only the tank's blow-up does anything).
        if (pad->IsButton17JustPressed() ||
            (m_modelIndex == kPhysicsModelRcCar && (RcCarTouchesVehicle() || m_flags.hasCollided)))
            BlowUp(reinterpret_cast<CEntity*>(GetLocalPlayerPed()), false);
        const bool playersRemote = ms_services.playerRemoteVehicle && ms_services.playerRemoteVehicle() == this;
        // The player's remote car takes the pad directly, without the driver and objective tests
        // of playerBranch, since whoever steers it need not sit in it.
        if (playersRemote) {
            ProcessControlInputs(0);
            airControlAndDrag();
        } else {
            playerBranch();
        }
        break;
    }
    case 11: {
        // A jump counts as leaving only when the car cannot be jumped from while moving; otherwise
        // it keeps rolling.
        const bool leaving = m_driver && m_driver->IsPlayer() &&
                             (m_driver->m_objective == kPhysicsObjectiveLeaveCar ||
                              m_driver->m_objective == kPhysicsObjectiveLeaveCarFast ||
                              (m_driver->m_objective == kPhysicsObjectiveLeaveCarJump && !CanJumpOutMoving()));
        if (m_moveSpeed.MagnitudeSqr() < kPhysicsCalmSpeedSqr || leaving) {
            holdCar();
        } else {
            m_brakePedal = 0.0f;
            SetFlag(VEHICLE_FLAG_HANDBRAKE, false);
            m_steerAngle = m_gasPedal = 0.0f;
        }
        if (alarmQuiet())
            m_hornTimer = 0;
        break;
    }
    default:
        break;
    }

    // 9. Rest detection for parked and wrecked cars.
    bool rests = false;
    if ((status == VEHICLE_STATUS_ABANDONED || wrecked) && !m_flags.isStuck) {
        // Each step halves the weight of the past, so one jolt fades quickly: after a speed of 0.1
        // the still steps that follow leave 0.05, 0.025 and so on. A single quiet frame in a
        // shaking car is not enough to pass as calm.
        m_averageMoveSpeed = (m_averageMoveSpeed + m_moveSpeed) * 0.5f;
        m_averageTurnSpeed = (m_averageTurnSpeed + m_turnSpeed) * 0.5f;
        const float moveLimit = (wrecked ? 0.006f : 0.003f) * step;
        const float turnLimit = (wrecked ? 0.0015f : 0.0009f) * step;
        const float impulseLimit = wrecked ? 0.015f : 0.005f;
        // Zero speed is normally the result of an earlier rest, since a resting car skips gravity.
        // The test lets it stay at rest without counting again, until something gives it speed or
        // the collision step moves it.
        const bool exactlyStill = !GetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION) &&
                                  m_moveSpeed == CVector(0.0f, 0.0f, 0.0f) && m_prevWheelRatio[3] != 1.0f;
        const bool calm = m_averageMoveSpeed.MagnitudeSqr() <= moveLimit * moveLimit &&
                          m_averageTurnSpeed.MagnitudeSqr() <= turnLimit * turnLimit &&
                          m_damageImpulse < impulseLimit;
        if (calm) {
            if (m_damageEntity && m_damageEntity->IsPed() && !exactlyStill) {
                // A ped in contact restarts the count, so a car being pushed does not fall asleep
                // under the push.
                m_restFrames = 0;
            } else if (++m_restFrames >= 11 || exactlyStill) {
                rests = true;
                // Held at 10 so that the next calm frame reaches 11 and rests again, without the
                // small counter running over. From 0 it takes eleven calm frames to come to rest.
                m_restFrames = 10;
            }
        } else if (exactlyStill) {
            // The averages may still carry old motion although the speed is exactly zero. The car
            // rests at once and the count goes on rising to 10.
            m_restFrames = static_cast<uint8_t>(std::min(m_restFrames + 1, 10));
            rests = true;
        } else {
            m_restFrames = 0;
        }
        // A turning rotor keeps the helicopter awake, because the skip that follows from resting
        // would also freeze its spin and its flight.
        if (PhysicsModelFlag(h, 25) && m_wheelSpeed[1] > 0.0f) {
            rests = false;
            m_restFrames = 0;
        }
        if (rests) {
            m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
            m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        }
    }

    // 10. Standing on something that moves: never rest, and wait for its move.
    for (int32_t i = 0; i < kCarWheels; ++i) {
        CEntity* ground = m_wheelGroundEntity[i];
        if (!ground)
            continue;
        SetFlag(VEHICLE_FLAG_ON_MOVING_GROUND, true);
        // A car at rest would skip its physics and be left behind when its ground moves.
        rests = false;
        if (ground->m_flags.inSafePosition) {
            // Leaves before the move, so the pedals are set but no force has been applied. The
            // collision mark is not cleared on this path, and ProcessControl still restores the
            // handling record.
            m_flags.bit16 = 1;
            return;
        }
    }

    // 11, 12. Collision damage from the last step; the special models' controls.
    VehicleDamage(0.0f, 0);
    if (m_modelIndex == kPhysicsModelTank)
        TankControl();
    else if (m_modelIndex == kPhysicsModelFireTruck)
        FireTruckControl();
    else if (m_hydraulicsInstalled)
        HydraulicControl();

    // 13. Skip the physics of resting cars and of AI cars on their special missions.
    const bool skip = ((status == VEHICLE_STATUS_AI || status == VEHICLE_STATUS_AI_HIT) &&
                       (m_ai.mission == 20 || m_ai.mission == 22)) ||
                      rests;
    // Declared outside the branch because the standstill test near the end still needs it after
    // the axles have run.
    float brakeForce = 0.0f;
    if (skip) {
        // The contact records and marks belong to the last simulated step and would go stale on a
        // car that is not being moved.
        m_numCollisionRecords = 0;
        m_flags.hasContacted = 0;
        m_flags.inSafePosition = 0;
        m_flags.bit16 = 0;
        m_flags.hasCollided = 0;
        m_flags.hitFixedThisStep = 0;
        SetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION, false);
        SetFlag(VEHICLE_FLAG_GEAR_CHANGING, false);
        m_tractionBoost = 1.0f;
    } else {
        // 14. Move and collide, unless the collision step did so already.
        if (!GetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION)) {
            // The start pose is kept so that each failed try is undone in full; otherwise the
            // motion of several tries would add up.
            const CMatrix saved = m_matrix;
            m_flags.hasCollided = 0;
            // Each new try moves with the speeds as they stand after the last test. If all six
            // tries hit something, the car stays at its starting pose for this step.
            for (int32_t tries = 0; tries < 6; ++tries) {
                ApplyMoveSpeed();
                ApplyTurnSpeed();
                if (!TestCollisionInSectors())
                    break;
                m_matrix = saved;
            }
            m_flags.inSafePosition = 1;
            m_flags.isStuck = 0;
        }

        // 15. Gravity and damping.
        CPhysical::ProcessControl();
        ProcessBuoyancy();

        // 16. Suspension.
        float fs = 0.0f;
        // ProcessSuspensionBlock has to run before the drive, the steering limit and the axles,
        // since they read fs and these two arrays.
        CVector contactPoints[kCarWheels];
        CVector contactSpeeds[kCarWheels];
        ProcessSuspensionBlock(fs, contactPoints, contactSpeeds);

        // 17, 18. Throttle cut; nitro.
        if (GetFlag(VEHICLE_FLAG_THROTTLE_CUT))
            m_gasPedal = 0.0f;
        const int32_t nitroMode = ProcessNitro();

        // 19. Drive.
        float drive = 0.0f;
        if (!PhysicsModelFlag(h, 25) && !PhysicsModelFlag(h, 26)) {
            // m_driveWheelsOnGround still holds the count from the step before, because the wheels
            // are counted further down.
            drive = h.m_transmission.CalculateDriveForce(m_gasPedal, m_currentGear, fs, m_driveInertia[0],
                                                         m_driveInertia[1], m_driveWheelsOnGround, nitroMode);
            // The traction is divided by the same scale, so the balance between drive and grip
            // stays the same whatever its value.
            drive /= m_forceScale;
        }

        // 21. Which wheels touch.
        m_prevDriveWheelsOnGround = m_driveWheelsOnGround;
        m_wheelsOnGround = m_driveWheelsOnGround = 0;
        // The timer bridges small bumps. With a step of 1.0 a wheel that leaves the ground goes
        // from 4 to 3, 2 and 1, still counted as touching, and drops out at 0, so a short hop does
        // not cut the grip.
        for (int32_t i = 0; i < kCarWheels; ++i) {
            if (m_wheelRatio[i] < 1.0f)
                m_wheelContactTimer[i] = 4.0f;
            else
                m_wheelContactTimer[i] = std::max(m_wheelContactTimer[i] - step, 0.0f);
            if (m_wheelContactTimer[i] > 0.0f) {
                ++m_wheelsOnGround;
                if (IsWheelDriven(i))
                    ++m_driveWheelsOnGround;
            }
        }

        // 20. A gear change kicks the nose up.
        const int32_t cameraMode = ms_services.cameraMode ? ms_services.cameraMode() : 0;
        if (GetFlag(VEHICLE_FLAG_GEAR_CHANGING) && m_gasPedal > 0.4f && m_brakePedal < 0.1f &&
            std::fabs(fs) > 0.15f && isPlayerCar && cameraMode != kPhysicsCameraFirstPerson) {
            if (status == VEHICLE_STATUS_PLAYER && !PhysicsModelFlag(h, 1)) {
                // A step of 1.0 is 20 ms, 50 steps to the second.
                const uint32_t ms = static_cast<uint32_t>(step / 50.0f * 1000.0f);
                // A timer at 0 is loaded with 1000. The subtraction takes at most what is left, so
                // the unsigned value stops at 0 instead of wrapping to a huge number.
                m_busDoorTimerEnd = m_busDoorTimerEnd == 0 ? 1000 : m_busDoorTimerEnd - std::min(ms, m_busDoorTimerEnd);
            }
            const bool front = m_wheelRatio[0] < 1.0f || m_wheelRatio[2] < 1.0f;
            const bool rear = m_wheelRatio[1] < 1.0f || m_wheelRatio[3] < 1.0f;
            // A downward push at a point behind the centre presses the tail down. The turn mass is
            // capped at 2500, so the push is at most 0.008 * 2500 = 20, however heavy the car is.
            if (front && rear)
                ApplyTurnForce(m_matrix.at * (-0.008f * std::min(m_turnMass, 2500.0f)), -m_matrix.up);
        }

        // 22. Traction.
        float traction = 0.004f;
        if (status == VEHICLE_STATUS_AI_HIT)
            traction *= m_tractionScale;
        // With a multiplier and a force scale of 1 this gives 0.004 * 0.25 = 0.001, before
        // surface, load and bias are applied for each wheel.
        traction *= h.m_tractionMult * 0.25f / m_forceScale;
        if (m_vehicleType == VEHICLE_TYPE_TRAILER)
            traction *= 1.5f;

        // 23. Steering limited by what the front tyres can hold at this speed.
        float limit = 1.0f;
        // The speed and lock tests also guard the divisions below by fs squared and by the
        // steering lock.
        if (std::fabs(fs) > 0.01f && (m_wheelContactTimer[0] > 0.0f || m_wheelContactTimer[2] > 0.0f) &&
            status == VEHICLE_STATUS_PLAYER && h.m_steeringLock > 0.0f) {
            // Friction is taken for a tyre on tarmac whatever the car stands on, so the steering
            // range does not jump when the surface changes.
            CColPoint tyre{};
            tyre.surfaceA = kPhysicsSurfaceTyre;
            tyre.surfaceB = kPhysicsSurfaceTarmac;
            const float friction = CSurfaceTable::GetSurfaceFriction(tyre);
            // The inner minimum keeps the argument within the range of asin. With traction 0.001,
            // friction 1 and a lock of 30 degrees, fs at 0.5 gives asin(0.064) / 0.524, about 0.12
            // of the lock; at 0.1 the result is about 3 and is cut to 1.
            limit = std::asin(std::min(traction * friction * 16.0f / (fs * fs), 1.0f)) /
                    (h.m_steeringLock * kPhysicsPi / 180.0f);
            limit = std::min(limit, 1.0f);
            const float sideSpeed = DotProduct(m_matrix.right, m_moveSpeed);
            // Full lock comes back when the driver steers into a slide, negative angles being to
            // the right, or pulls the handbrake. Otherwise the limit would leave too little
            // steering to catch the skid.
            if ((m_steerAngle < 0.0f && sideSpeed > 0.05f) || (m_steerAngle > 0.0f && sideSpeed < -0.05f) ||
                GetFlag(VEHICLE_FLAG_HANDBRAKE))
                limit = 1.0f;
        }
        m_steerAngle *= limit;

        // 24, 25. Brake and the axles.
        brakeForce = m_brakePedal * h.m_brakeDecel * step;
        // -999 tells ProcessCarWheelPair that the axle does not steer. A steered rear axle gets
        // the negated angle, because rear wheels must point the other way to turn the car in the
        // same direction.
        const bool rearSteer = PhysicsHandlingFlag(h, 5);
        const auto frontAxle = [&]() {
            ProcessCarWheelPair(0, 2, contactSpeeds, contactPoints, true, rearSteer ? -999.0f : m_steerAngle,
                                traction, drive, brakeForce);
        };
        const auto rearAxle = [&]() {
            ProcessCarWheelPair(1, 3, contactSpeeds, contactPoints, false, rearSteer ? -m_steerAngle : -999.0f,
                                traction, drive, brakeForce);
        };
        if (PhysicsHandlingFlag(h, 23)) {
            rearAxle();
            frontAxle();
        } else {
            frontAxle();
            rearAxle();
        }

        // 26. Wheel travel.
        UpdateWheelTravel();

        // 27. Horn; the siren models' horn button also switches the siren.
        if (status == VEHICLE_STATUS_PLAYER) {
            if (IsSirenModel(this))
                ProcessSirenHorn(pad);
            else if (alarmQuiet())
                m_hornTimer = pad->IsButton18Held() ? 1 : 0;
        } else if (m_hornTimer != 0 && alarmQuiet()) {
            --m_hornTimer;
        }

        // 28. Helicopters driven as cars: the rotor spins up and flies.
        if (PhysicsModelFlag(h, 25)) {
            if (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_AI_HIT || status == VEHICLE_STATUS_REMOTE) {
                const bool small = m_modelIndex == 465 || m_modelIndex == 501;
                // Slot 1 of the wheel speeds holds the rotor's speed. It rises by a fixed amount
                // per step, so flight begins after about 150 steps, or about 50 for the small
                // models, and a collision pauses the rise.
                if (m_wheelSpeed[1] < 0.22f && !m_flags.hasCollided)
                    m_wheelSpeed[1] += small ? 0.003f : 0.001f;
                if (m_wheelSpeed[1] > 0.15f) {
                    const bool landed = m_wheelsOnGround > 3 || (m_modelIndex == 447 && m_flags.bit34);
                    // With all wheels down, no throttle and hardly any motion, the flying controls
                    // are left out so that the helicopter stays settled on the ground.
                    const bool idle = pad->GetButton16() == 0 && std::fabs(m_moveSpeed.x) <= 0.02f &&
                                      std::fabs(m_moveSpeed.y) <= 0.02f && std::fabs(m_moveSpeed.z) <= 0.02f;
                    if (!(landed && idle))
                        ApplyFlyingControl(small ? 2 : 6);
                    // Its rope hangs from its underside while it flies, and falls when let go.
                    PhysicsHoldRope(*this);
                }
                // The blades strike what their disc meets.
                CMatrix rotor;
                if (m_wheelSpeed[1] > 0.015f && PhysicsRotorMatrix(*this, rotor)) {
                    float radius = 6.15f, strength = 1.0f;
                    if (m_modelIndex == 425)
                        strength = 0.5f;
                    else if (m_modelIndex == 447 || m_modelIndex == 469)
                        radius = 5.15f, strength = 0.8f;
                    else if (small)
                        radius = 0.72f, strength = 0.9f;
                    TestRotorBlades(rotor, 3, 0.0f, 0.0f, 0.0f, radius, strength);
                }
                if (status == VEHICLE_STATUS_PLAYER)
                    PhysicsFireHeliGuns(*this, pad, step);
            } else {
                SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
                // Winding down is slower than spinning up: from 0.22 it takes about 440 steps.
                m_wheelSpeed[1] = std::max(m_wheelSpeed[1] - 0.0005f, 0.0f);
            }
            // The blades' beat, heard near a slowly turning rotor each 30 degrees a blade
            // passes edge-on to the camera.
            CMatrix rotor;
            if (m_modelIndex != 465 && m_modelIndex != 501 && m_wheelSpeed[1] > 0.0044f && m_wheelSpeed[1] < 0.154f &&
                gAutomobileEffectServices.cameraPosition && PhysicsRotorMatrix(*this, rotor)) {
                CVector toCamera = gAutomobileEffectServices.cameraPosition() - GetPosition();
                if (toCamera.Magnitude() < 20.0f && std::fabs(m_rotorAngle - m_wheelRotation[1]) > 0.5235988f) {
                    toCamera.Normalise();
                    // The absolute value lets either end of the blade count, and 0.95 accepts
                    // about 18 degrees to each side.
                    if (std::fabs(DotProduct(rotor.right, toCamera)) > 0.95f) {
                        PhysicsSound(*this, 33, 0.0f);
                        // Stored only when the sound plays, so one pass of a blade through the
                        // window is not heard several times: another 30 degrees must go by first.
                        m_rotorAngle = m_wheelRotation[1];
                    }
                }
            }
        } else if (m_modelIndex == 464 &&
                   (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_AI_HIT ||
                    status == VEHICLE_STATUS_REMOTE)) {
            ApplyFlyingControl(1);
            // The plane's recent path.
            const CVector& at = GetPosition();
            TrailHistory_AddPoint(PhysicsTrailIndex(*this), at.x, at.y, at.z);
        }
    }

    // 29. Tow links.
    ProcessTowLinks();

    // 30, 31. Burning: only the tank's shell burns out here, in flames at its fire point
    // (the engine's, moved back as the bonnet goes); other cars wreck by damage.
    const uint32_t frameMs = static_cast<uint32_t>(step / 50.0f * 1000.0f);
    if (m_modelIndex == kPhysicsModelTank && m_health < 250.0f && !wrecked) {
        const CVector fire = FirePoint();
        // Gives a value from 0 up to, but not including, 1.
        const auto r = [] { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; };
        PhysicsParticle(27, fire, CVector(0.0f, 0.0f, 0.01125f + 0.07875f * r()), 0.63f);
        // Spreads the particle by up to 0.5625 to each side and from 0.5625 to 2.25 above the fire
        // point.
        const CVector around(fire.x + (2.0f * r() - 1.0f) * 0.5625f, fire.y + (2.0f * r() - 1.0f) * 0.5625f,
                             fire.z + 0.5625f + r() * (2.25f - 0.5625f));
        PhysicsParticle(59, around, CVector(0.0f, 0.0f, 0.0f), 0.0f);
        PhysicsParticle(58, fire, CVector(0.0f, 0.0f, 0.0f), 0.5f);
        // At 20 ms a step it takes about 250 steps, five seconds, to pass the limit.
        m_burnTimer += static_cast<float>(frameMs);
        if (m_burnTimer > 5000.0f) {
            BlowUp(m_damageCulprit, false);
            return;
        }
    } else {
        // Leaving the burning state starts the time over, so separate fires do not add up.
        m_burnTimer = 0.0f;
    }

    // 32. A wrecked engine drains the health.
    if (m_damage.GetEngineStatus() >= 226 && m_health > 250.0f)
        m_health -= 2.0f;

    // 33. The bomb's fuse.
    ProcessDelayedExplosion();

    // 34, 35. Bump sounds hand the ratios on; the frame's marks end.
    ProcessBumpSounds();
    SetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION, false);
    SetFlag(VEHICLE_FLAG_GEAR_CHANGING, false);

    // 36. The edge of the playable square turns the car back.
    CVector& p = m_matrix.position;
    const float heading = PhysicsHeading(m_matrix);
    if (p.x > kPhysicsWorldEdge || p.x < -kPhysicsWorldEdge) {
        const bool east = p.x > kPhysicsWorldEdge;
        // Flips the speed only while it points outward; a car already on its way back would
        // otherwise be sent out again on the next step.
        if ((east && m_moveSpeed.x > 0.0f) || (!east && m_moveSpeed.x < 0.0f))
            m_moveSpeed.x = -m_moveSpeed.x;
        // Negative headings face east, so changing the sign mirrors the car: -30 degrees becomes
        // 30 and it looks west.
        if ((east && heading < 0.0f) || (!east && heading > 0.0f))
            PhysicsSetHeading(m_matrix, -heading);
    }
    if (p.y > kPhysicsWorldEdge || p.y < -kPhysicsWorldEdge) {
        const bool north = p.y > kPhysicsWorldEdge;
        if ((north && m_moveSpeed.y > 0.0f) || (!north && m_moveSpeed.y < 0.0f))
            m_moveSpeed.y = -m_moveSpeed.y;
        const float half = kPhysicsPi / 2.0f;
        const bool facingOut = north ? std::fabs(heading) < half && heading != 0.0f
                                     : (heading > half || heading < -half);
        // Mirrors the heading across the east-west line and keeps it within half a turn either
        // way: 30 degrees becomes 150, and -150 becomes -30.
        if (facingOut)
            PhysicsSetHeading(m_matrix, heading > 0.0f ? kPhysicsPi - heading : -kPhysicsPi - heading);
    }

    // 37. A car that should stand still does.
    if (m_physicalFlags.frozen) {
        m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    } else if (!skip && ((m_gasPedal == 0.0f && brakeForce == 0.0f) || wrecked) &&
               std::fabs(m_moveSpeed.x) < 0.005f && std::fabs(m_moveSpeed.y) < 0.005f &&
               std::fabs(m_moveSpeed.z) < 0.005f) {
        // A car the player's ped is pushing is let go, or its small speed would be wiped out each
        // step and it could not be moved by hand.
        const CPhysical* player = reinterpret_cast<const CPhysical*>(GetLocalPlayerPed());
        const bool pushedByPlayer = player && m_damageEntity == player;
        bool touching = false;
        for (float ratio : m_prevWheelRatio)
            touching |= ratio < 1.0f;
        if (!pushedByPlayer && touching) {
            // Just the spin about z is stopped. Pitch and roll may go on, so the body can still
            // settle on its springs.
            m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
            m_turnSpeed.z = 0.0f;
        }
    }

    // 38. A falling helicopter drops and spins, trailing smoke, until it meets the world or
    // comes low, where it explodes once.
    if (PhysicsModelFlag(h, 25) && (m_carFlags & CAR_FLAG_HELI_FALLING) && !m_flags.bit20) {
        ApplyMoveForce(0.0f, 0.0f, -2.0f * step);
        m_turnSpeed.z -= 0.002f * step;
        m_turnSpeed.x -= 0.0002f * step;
        PhysicsParticle(57, MultiplyMatrixVector(m_matrix, CVector(0.0f, 0.0f, -10.0f)), CVector(0.0f, 0.0f, 0.0f),
                        0.7f, 3000, 0x545454FFu);
        const CVector& at = GetPosition();
        // Low height alone is enough, so a fall ends in the explosion even where the sphere of
        // radius 10 meets nothing.
        if (at.z < 6.0f || CWorld::TestSphereAgainstWorld(at, 10.0f, this, true, true, false, true, false, false)) {
            CExplosion::AddExplosion(this, nullptr, 3, at, 0, true, -1.0f);
            // This bit ends the whole block, so the pull, the spin and the smoke stop together
            // with the explosion.
            m_flags.bit20 = 1;
        }
    }
}

// The point the engine burns at: the model's engine, moved back as the bonnet goes, further
// into view for the local player looking from the seat of a burning car; in the world,
// 0.15 higher.
CVector CAutomobile::FirePoint() const
{
    // If the model is not a vehicle's, the point is worked out from the car's own origin.
    CVector at(0.0f, 0.0f, 0.0f);
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        at = static_cast<const CVehicleModelInfo*>(base)->m_dummyPositions[7];
    at += m_damage.GetDoorStatus(0) >= 2 ? CVector(-0.5f, -0.3f, 0.0f) : CVector(-0.1f, -0.1f, 0.0f);
    const bool firstPerson = gAutomobileEffectServices.playerFirstPerson && gAutomobileEffectServices.playerFirstPerson();
    if (firstPerson && GetLocalPlayerVehicle() == this && m_health < 250.0f && GetStatus() != VEHICLE_STATUS_WRECKED)
        at += m_modelIndex == 407 ? CVector(0.0f, 3.0f, -0.2f) : CVector(0.0f, 1.2f, -0.8f);
    return MultiplyMatrixVector(m_matrix, at) + CVector(0.0f, 0.0f, 0.15f);
}

// 3. The axles -----------------------------------------------------------------------

void CAutomobile::ProcessCarWheelPair(int32_t first, int32_t second, const CVector* contactSpeeds,
                                      const CVector* contactPoints, bool front, float steer, float traction,
                                      float drive, float brake)
{
    const tHandlingData& h = *m_handling;
    const uint8_t status = GetStatus();
    const char driveType = h.m_transmission.m_driveType;
    bool driven = front ? driveType != 'R' : driveType != 'F';
    // The bias splits a total of 2 between the axles: 0.6 gives 1.2 to the front and 0.8 to the
    // rear, and 0.5 gives 1 to both. The brake and traction factors below follow the same rule.
    const float s = front ? 2.0f * h.m_suspensionBias : 2.0f - 2.0f * h.m_suspensionBias;

    if (!front) {
        // The button that starts a standing burnout also sets the handbrake flag, so without the
        // burnout test the rear wheels would lock instead of spinning.
        if (GetFlag(VEHICLE_FLAG_HANDBRAKE) && !m_burnout && !PhysicsHandlingFlag(h, 6)) {
            brake = 20000.0f;  // the rear wheels lock
        } else if (driveType == 'F') {
            driven = false;
        } else if (m_burnout) {
            // This amounts to the smaller of the turn mass and 3000: a turn mass of 5000 and a
            // steer angle of 0.5 give 3000 * -0.002 * 0.5 = -3. Applied sideways at a rear contact
            // point, it swings the tail with the steering.
            const float turn = m_turnMass * std::min(3000.0f / m_turnMass, 1.0f) * -0.002f * m_steerAngle;
            ApplyTurnForce(m_matrix.right * turn, contactPoints[first]);
            // No grip and no brake let the rear wheels spin in place, while the front axle keeps
            // the full brake pedal and holds the car.
            traction = 0.0f;
            brake = 0.0f;
            driven = true;
        } else if (!PhysicsHandlingFlag(h, 18)) {
            traction *= m_tractionBoost;
        }
    }

    float brakeFactor = 1.0f;
    float tractionFactor = 1.0f;
    // With handling flag 3, a car in another status keeps both factors at 1, which shares brake
    // and grip evenly between the axles.
    if (status == VEHICLE_STATUS_PLAYER || status == VEHICLE_STATUS_GAS_SPIN || !PhysicsHandlingFlag(h, 3)) {
        brakeFactor = front ? 2.0f * h.m_brakeBias : 2.0f - 2.0f * h.m_brakeBias;
        tractionFactor = front ? 2.0f * h.m_tractionBias : 2.0f - 2.0f * h.m_tractionBias;
    }

    for (const int32_t i : {first, second}) {
        // The timer is tested, not the ratio, so a wheel just off the ground still goes through
        // ProcessWheel.
        if (!(m_wheelContactTimer[i] > 0.0f))
            continue;
        const CVector& normal = m_wheelContacts[i].normal;
        // The car's forward axis is laid into the plane of the ground, so drive and brake act
        // along a slope and not into it.
        CVector wheelForward = m_matrix.up - normal * DotProduct(m_matrix.up, normal);
        wheelForward.Normalise();
        CVector wheelRight = CrossProduct(wheelForward, normal);
        wheelRight.Normalise();
        if (steer > -100.0f) {
            const float sn = std::sin(steer);
            const float cs = std::cos(steer);
            // Both axes are turned by the steer angle, positive to the left. The new right vector
            // is held aside until the forward one is done, because each needs the old value of the
            // other.
            const CVector right = wheelForward * sn + wheelRight * cs;
            wheelForward = wheelForward * cs - wheelRight * sn;
            wheelRight = right;
        }
        // Must be set before the friction lookup, which takes the pair of surfaces from this
        // contact.
        m_wheelContacts[i].surfaceA = kPhysicsSurfaceTyre;
        float grip = traction * CSurfaceTable::GetSurfaceFriction(m_wheelContacts[i]);
        // The player's grip follows the load on the spring. With s and the suspension force at 1,
        // a ratio of 0.75 gives 4 * 0.25 = 1, full compression is cut from 4 to 2, and a wheel in
        // its grace time, with ratio 1, gets none.
        if (status == VEHICLE_STATUS_PLAYER)
            grip *= CSurfaceTable::GetSurfaceWetGripFactor(m_wheelContacts[i].surfaceB) *
                    std::min(s * h.m_suspensionForce * 4.0f * (1.0f - m_wheelRatio[i]), 2.0f);
        const uint8_t tyre = m_damage.GetWheelStatus(i);
        if (tyre == WHEEL_TYRE_BURST)
            grip *= m_damage.m_scale;
        ProcessWheel(wheelForward, wheelRight, contactSpeeds[i], contactPoints[i], m_wheelsOnGround, i,
                     driven ? drive : 0.0f, brake * brakeFactor, grip * tractionFactor, m_wheelState[i], tyre);
        if (driven && m_gasPedal < 0.0f && m_wheelState[i] == WHEEL_STATE_SPINNING)
            m_wheelState[i] = WHEEL_STATE_NORMAL;
    }

    // Runs after the wheel loop because it reads the spin states left by ProcessWheel, and on the
    // rear axle alone so that it happens once per step.
    if (!front && !PhysicsHandlingFlag(h, 18)) {
        const float step = CTimer::GetTimeStep();
        // With a step of 1.0, a spinning burnout needs about 2000 steps to raise the boost from 1
        // to its limit of 3. Afterwards the excess shrinks by half a percent a step and halves in
        // about 138.
        if (m_burnout && driven &&
            (m_wheelState[1] == WHEEL_STATE_SPINNING || m_wheelState[3] == WHEEL_STATE_SPINNING))
            m_tractionBoost = std::min(m_tractionBoost + 0.001f * step, 3.0f);
        else if (m_tractionBoost > 1.0f)
            m_tractionBoost = 1.0f + (m_tractionBoost - 1.0f) * std::pow(0.995f, step);
    }

    // For helicopters slot 1 of the wheel speeds is the rotor's speed, which the code below would
    // overwrite.
    if (PhysicsModelFlag(h, 25))
        return;
    const float step = CTimer::GetTimeStep();
    float wheelScale[2] = {1.0f, 1.0f};
    if (const CBaseModelInfo* info = CModelInfo::GetModelInfo(m_modelIndex); info && info->m_type == MITYPE_VEHICLE) {
        wheelScale[0] = static_cast<const CVehicleModelInfo*>(info)->m_wheelScale;
        wheelScale[1] = static_cast<const CVehicleModelInfo*>(info)->m_wheelScale2;
    }
    for (const int32_t i : {first, second}) {
        if (m_wheelContactTimer[i] > 0.0f) {
            // Rolling: the wheel turns with the ground under it (or spins, or is locked).
            const float radius = 0.5f * (front ? wheelScale[0] : wheelScale[1]);
            // GetWheelSpinStep returns the turn for a whole step. Dividing by the step stores a
            // rate, which the last line of the loop multiplies back, and a step of zero gives no
            // spin instead of a division by zero.
            m_wheelSpeed[i] = step > 0.0f
                                  ? CVehicle::GetWheelSpinStep(m_wheelState[i], m_matrix.up, contactSpeeds[i], radius) /
                                        step
                                  : 0.0f;
        } else if (driven && drive != 0.0f) {
            // Spinning freely with the engine, bounded at one turn per step either way.
            if (drive > 0.0f)
                m_wheelSpeed[i] = std::max(m_wheelSpeed[i] - 0.1f, -1.0f);
            else
                m_wheelSpeed[i] = std::min(m_wheelSpeed[i] + 0.05f, 1.0f);
        } else {
            // A free wheel without drive loses five percent a step, about half its speed in 14
            // steps.
            m_wheelSpeed[i] *= 0.95f;
        }
        m_wheelRotation[i] += step * m_wheelSpeed[i];
    }
}
