// The car's special controls, called from its frame step and by the ped and net code.
//  1. Bus doors
//  2. Collision damage
//  3. Hydraulics
//  4. Water
//  5. Teleport, nitro and the siren's horn button
//  6. Fire truck and tank
// The frame step itself is AutomobilePhysics.cpp; the lights AutomobilePreRender.cpp.

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "src/audio/DMAudio.h"
#include "platform/rw/Core.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"

namespace {

// Turns outside events into changes of the car's own state: door timers, impacts, stick and button
// input, water and camera aim. An impact wears down parts and health and may go on to light the
// engine. The hydraulics rewrite the wheel lines in a private copy of the collision model,
// carrying the ground contacts over so that the suspension code can go on with them. Water slows
// the car and eats away its buoyancy until the engine stops. The turret controls share one camera
// aiming helper and pass the water jet or the shell on to effect callbacks.
enum : int32_t {
    kSpecialFlagBus = 9,
    kSpecialFlagReducedDamage = 16,
    kSpecialFlagDeepWater = 31,
    kSpecialSoundLightBroken = 21,
    kSpecialSoundHydraulicsUp = 22,
    kSpecialSoundHydraulicsDown = 23,
    kSpecialSoundHydraulicsPump = 24,
    kSpecialBusDoorClosingMs = 500,
};

// Lifted, the line's top sits this far under the handling's upper limit while the travel stays
// full, so the wheel hangs 0.2 lower and the body stands higher.
constexpr float kSpecialHydraulicsDrop = 0.2f;
// Lowered, the line's bottom also rises by this much, so the travel is 0.2 + 0.04 = 0.24 shorter
// than normal.
constexpr float kSpecialHydraulicsLowered = 0.04f;

// Events raised before the audio is initialised are dropped, so callers need no test of their own.
void SpecialSound(CAutomobile& car, int32_t event, float parameter)
{
    DMAudio& audio = DMAudio::Instance();
    if (audio.IsAudioInitialised())
        audio.QueueEntitySound(car.m_audioEntity, event, parameter);
}

// Null stands both for an unknown index and for a model of another kind; the type test is what
// makes the downcast valid.
const CVehicleModelInfo* SpecialModelInfo(int32_t modelIndex)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
}

}  // namespace

// 1. Bus doors -----------------------------------------------------------------------

void CAutomobile::ProcessAutoBusDoors()
{
    // The window has three stages: until 500 ms before the end nothing moves, during those 500 ms
    // the doors swing shut, and after the end they are set fully shut once and the timers cleared.
    // This routine only closes doors; opening them is left to other code.
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    struct BusDoor
    {
        int32_t door, node;
        uint8_t enteringBit;
    };
    const BusDoor doors[] = {{2, CAR_DOOR_LF, 1u << 0}, {3, CAR_DOOR_RF, 1u << 2}};
    // A missing door, or one a ped is using to get in, is left alone in both the closing and the
    // final stage.
    const auto usable = [this](const BusDoor& d) { return !IsDoorMissing(d.door) && !(m_doorsEntering & d.enteringBit); };
    if (now < m_busDoorTimerEnd) {
        // The first test guards the unsigned subtraction: an end time of 300 minus 500 would wrap
        // to a huge number.
        if (m_busDoorTimerEnd < kSpecialBusDoorClosingMs || now <= m_busDoorTimerEnd - kSpecialBusDoorClosingMs)
            return;
        for (const BusDoor& d : doors) {
            if (!usable(d))
                continue;
            if (IsDoorClosed(d.door)) {
                // Shut already (a ped closed it): the window ends now.
                m_busDoorTimerEnd = now;
                OpenDoor(nullptr, d.node, d.door, 0.0f, false);
            } else {
                // With an end time of 5000, at 4750 closing is (4750 - 4500) / 500 = 0.5, so the
                // door stands half open.
                const float closing = static_cast<float>(now - (m_busDoorTimerEnd - kSpecialBusDoorClosingMs)) /
                                      static_cast<float>(kSpecialBusDoorClosingMs);
                OpenDoor(nullptr, d.node, d.door, 1.0f - closing, false);
            }
        }
        return;
    }
    if (m_busDoorTimerStart != 0) {
        for (const BusDoor& d : doors)
            if (usable(d))
                OpenDoor(nullptr, d.node, d.door, 0.0f, false);
        // A zero start time marks the timer as idle, which keeps the final shut from being
        // repeated on later frames.
        m_busDoorTimerStart = m_busDoorTimerEnd = 0;
    }
}

// The duration is raised to at least 1000 ms so that the 500 ms closing stage fits inside it. With
// started set, the start is backdated by 500 ms: at 10000 with a duration of 1000 the window runs
// from 9500 to 10500, so the doors begin to close right after this call. The inner minimum keeps
// the start from wrapping below zero early in the game.
void CAutomobile::SetBusDoorTimer(uint32_t duration, bool started)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    duration = std::max<uint32_t>(duration, 1000);
    m_busDoorTimerStart = started ? now - std::min<uint32_t>(now, kSpecialBusDoorClosingMs) : now;
    m_busDoorTimerEnd = m_busDoorTimerStart + duration;
}

// 2. Collision damage ----------------------------------------------------------------

void CAutomobile::VehicleDamage(float impulse, uint16_t piece)
{
    // An impulse given by the caller counts for a third in debris and health loss. An impulse of
    // zero is a request to use the collision recorded on the car, at full share.
    float share = 0.333f;
    if (impulse == 0.0f) {
        impulse = m_damageImpulse;
        piece = static_cast<uint16_t>(m_damagePiece);
        share = 1.0f;
    }
    if (!GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED))
        return;
    CEntity* hitter = m_damageEntity;
    const float i = impulse * 0.5f;
    // These two models react to far weaker knocks: their threshold is 1 instead of 25, and their
    // health loss is multiplied by 30 further down.
    const bool small = m_modelIndex == 465 || m_modelIndex == 501;
    const float threshold = small ? 1.0f : 25.0f;
    const auto burnCheck = [&]() {
        // StartBurning puts the engine at 225, so the test against 224 keeps an engine already
        // there from having its burn timer restarted. The timer is zeroed here because
        // StartBurning does not touch it.
        if (m_health < 250.0f && m_damage.GetEngineStatus() <= 224) {
            m_burnTimer = 0.0f;
            StartBurning(hitter);
        } else if (m_modelIndex == 424) {
            if (m_health < 400.0f)
                m_damage.SetEngineStatus(200);
            else if (m_health < 600.0f)
                m_damage.SetEngineStatus(100);
        }
    };
    // Even a knock too weak to hurt runs the burn check, so a car already under 250 health can
    // catch fire on it.
    if (i <= threshold || GetStatus() == VEHICLE_STATUS_WRECKED) {
        burnCheck();
        return;
    }
    // With bit29 set, a car without player status ignores hits from entities other than the local
    // player's ped or vehicle.
    CVehicle* playerCar = GetLocalPlayerVehicle();
    if (GetStatus() != VEHICLE_STATUS_PLAYER && m_flags.bit29 &&
        hitter != reinterpret_cast<CEntity*>(GetLocalPlayerPed()) && hitter != playerCar)
        return;
    // The damager is noted before the bit27 exit below, so a car that takes no damage still
    // remembers which vehicle struck it.
    if (hitter && hitter->IsVehicle()) {
        m_lastDamageWeapon = 49;
        m_lastDamager = hitter;
        if (m_tractor)
            m_towHoldTimer = 5000;
    }
    if (m_flags.bit27)
        return;
    // In this matrix the at axis points out of the roof. A dot product above 0.6 means the contact
    // normal lies within about 53 degrees of it.
    if (hitter && hitter->IsBuilding() && DotProduct(m_damageNormal, m_matrix.at) > 0.6f)
        return;  // landed on its wheels

    // Taken before parts are damaged, because the sound at the end is chosen by comparing against
    // these values.
    uint8_t lightsBefore[4];
    for (int32_t l = 0; l < 4; ++l)
        lightsBefore[l] = m_damage.GetLightStatus(l);
    // A car on its roof and slower than about 0.32 gets no part damage or debris, but the health
    // loss below still applies.
    if (m_matrix.at.z > 0.0f || m_moveSpeed.MagnitudeSqr() > 0.1f) {
        const float f = (m_carFlags & CAR_FLAG_TOUGH) ? 0.5f : 4.0f;
        const float mult = m_handling ? m_handling->m_collisionDamageMult : 1.0f;
        // Debris flies at the part's frame (the windscreen has none), then the part takes
        // the damage; the record's intensity carries the handling's collision multiplier.
        const auto hit = [&](int32_t node, int32_t component) {
            if (node != 0) {
                CVector at(0.0f, 0.0f, 0.0f);
                GetComponentWorldPosition(node, at);
                AddCollisionDebris(at, i * share);
            }
            // The share is left out here: a caller's impulse damages the part as hard as a
            // recorded one of the same size, while debris and health loss are cut to a third.
            m_damage.ApplyDamage(component, i * f * mult);
        };
        // Piece numbers without a case damage no part; the hit then costs health only.
        switch (piece) {
        case 1: hit(CAR_BONNET, 5); break;
        case 2: hit(CAR_BOOT, 6); break;
        // The panel is read after the bumper has taken its hit, so whatever that hit did to it
        // already decides whether this same blow carries on to the bonnet. The rear bumper and the
        // boot work the same way.
        case 3:
            hit(CAR_BUMP_FRONT, 16);
            if (m_frames[CAR_BONNET] && m_damage.GetPanelStatus(5) == 3)
                hit(CAR_BONNET, 5);
            break;
        case 4:
            hit(CAR_BUMP_REAR, 17);
            if (m_frames[CAR_BOOT] && m_damage.GetPanelStatus(6) == 3)
                hit(CAR_BOOT, 6);
            break;
        case 5: hit(CAR_DOOR_LF, 7); break;
        case 6: hit(CAR_DOOR_RF, 8); break;
        case 7: hit(CAR_DOOR_LR, 9); break;
        case 8: hit(CAR_DOOR_RR, 10); break;
        case 9: hit(CAR_WING_LF, 11); break;
        case 10: hit(CAR_WING_RF, 12); break;
        case 17: hit(0, 15); break;
        default: break;
        }
    }

    // Example: a recorded impulse of 250 gives i = 125, and with a multiplier of 1 the loss is
    // (125 - 25) x 0.6 = 60. The divisors below then turn this into 30 for the local player's car,
    // 40 for a car hit by it, and 15 for other cars without reduced damage.
    float loss = (i - threshold) * (m_handling ? m_handling->m_collisionDamageMult : 1.0f) * 0.6f * share;
    if (small)
        loss *= 30.0f;
    else if (m_modelIndex == 428 && hitter && hitter->m_flags.status == 0)
        loss *= 7.0f;
    if (loss > 0.0f) {
        // A hard knock from another driven car makes the driver complain.
        if (loss > 5.0f && m_driver && hitter && hitter->IsVehicle()) {
            // The limit of 5 is compared with the loss before those divisors. In the local
            // player's own car the driver speaks only when the other vehicle's m_createdBy is 2.
            const CVehicle* other = static_cast<const CVehicle*>(hitter);
            if (other->m_driver && (playerCar != this || other->m_createdBy == 2))
                m_driver->Say(GetVehicleKind() == VEHICLE_KIND_CAR ? 146 : 145);
        }
        // The order of the branches matters: the player's car is tested first, so with reduced
        // damage it loses a sixth, while another car with the same flag loses a twelfth.
        const bool reduced = GetFlag(kSpecialFlagReducedDamage);
        if (playerCar == this)
            loss = reduced ? loss / 6.0f : loss * 0.5f;
        else if (reduced)
            loss /= 12.0f;
        else if (hitter && hitter == playerCar)
            loss /= 1.5f;
        else
            loss *= 0.25f;
        // The cast drops the fraction, so a car at 0.5 health counts as dead already and is not
        // lifted back to 1. A car at 10 that loses 60 ends at 1, and the burn check at the end can
        // then set it on fire.
        const bool alive = static_cast<int32_t>(m_health) > 0;
        m_health -= loss;
        // Collisions alone never wreck a car.
        if (alive && m_health <= 0.0f)
            m_health = 1.0f;
    }
    // Stops at the first light whose status became 1, so a hit that breaks several makes one
    // sound, with the light's index as its parameter.
    for (int32_t l = 0; l < 4; ++l) {
        if (lightsBefore[l] != 1 && m_damage.GetLightStatus(l) == 1) {
            SpecialSound(*this, kSpecialSoundLightBroken, static_cast<float>(l));
            break;
        }
    }
    // Runs after the loss is taken, so the same hit that brings health under 250 can start the
    // fire.
    burnCheck();
}

// The reference is tied to the address of m_damageCulprit, so the old entity must be unregistered
// before the field is overwritten. A null culprit is allowed and leaves the field empty.
void CAutomobile::StartBurning(CEntity* culprit)
{
    m_damage.SetEngineStatus(225);
    if (m_damageCulprit)
        m_damageCulprit->UnregisterReference(&m_damageCulprit);
    m_damageCulprit = culprit;
    if (culprit)
        culprit->RegisterReference(&m_damageCulprit);
}

// The status 215 lies under the limit in the burn check, so a car still below 250 health can be
// lit again by its next collision. The culprit is kept.
void CAutomobile::StopBurning()
{
    if (m_damage.GetEngineStatus() >= 225)
        m_damage.SetEngineStatus(215);
    m_burnTimer = 0.0f;
}

// 3. Hydraulics ----------------------------------------------------------------------

namespace {

// One wheel's line for a top h and a travel g; the wheel's ratio keeps its contact height.
void HydraulicsBuildLine(CAutomobile& car, const CVehicleModelInfo& info, int32_t wheel, float top, float travel,
                         float radius)
{
    CColLine& line = car.m_colModel.lines[wheel];
    // The old top and length must be read before the line is rewritten, since the contact height
    // is worked out from them.
    const float oldTop = line.p0.z;
    const float oldLength = car.m_lineLength[wheel];
    CVector pos;
    info.GetFramePosition(wheel, pos);
    line.p0 = CVector(pos.x, pos.y, pos.z + top);
    line.p1 = CVector(pos.x, pos.y, line.p0.z - (radius + travel));
    car.m_suspensionTravel[wheel] = travel;
    car.m_lineLength[wheel] = radius + travel;
    // A ratio of 1 means no contact and stays as it is. Otherwise the ground point is kept: with
    // an old top of 0.3, length 0.8 and ratio 0.5 the contact is at -0.1; with a new top of 0.1
    // and length 0.6 the ratio becomes 0.2 / 0.6 = 0.33. If the new line ends above the contact,
    // the ratio stops at 1 and the wheel hangs free.
    if (car.m_wheelRatio[wheel] < 1.0f) {
        const float contact = oldTop - car.m_wheelRatio[wheel] * oldLength;
        car.m_wheelRatio[wheel] = std::min((line.p0.z - contact) / car.m_lineLength[wheel], 1.0f);
    }
}

void HydraulicsBuild(CAutomobile& car, const CVehicleModelInfo& info, float top, float travel, float radius)
{
    for (int32_t n = 0; n < kCarWheels; ++n)
        HydraulicsBuildLine(car, info, n, top, travel, radius);
}

// Writes the previous ratios as if the new geometry had been there last frame, so that
// ProcessBumpSounds does not take the jump for a bump. The line fraction is turned into a spring
// ratio as in ProcessSuspensionBlock: travel 0.4 on a line of 0.8 gives t = 0.5, so 0.75 becomes
// 0.5. A wheel with no travel gives t = 1 and is skipped, which avoids dividing by zero.
void HydraulicsRemap(CAutomobile& car)
{
    for (int32_t n = 0; n < kCarWheels; ++n) {
        const float t = 1.0f - car.m_suspensionTravel[n] / car.m_lineLength[n];
        if (t < 1.0f)
            car.m_prevWheelRatio[n] = (car.m_wheelRatio[n] - t) / (1.0f - t);
    }
}

}  // namespace

// The state number picks the geometry: 0 is lowered, 1 to 20 is normal ride height, and 100 or
// more is lifted by the button. With U = 0.3 and L = -0.15, the line ends, before the wheel
// radius, lie at -0.11, -0.15 and -0.35. The lines are rebuilt on the normal path, button press or
// not, so the stick can lean the car at any time.
void CAutomobile::HydraulicControl()
{
    const CVehicleModelInfo* info = SpecialModelInfo(m_modelIndex);
    CColModel* shared = GetColModel();
    if (!info || !shared || !m_handling || !shared->lines || shared->numLines < kCarWheels)
        return;
    // A car that loses player status goes back to the shared model's lines.
    if (GetStatus() != VEHICLE_STATUS_PLAYER) {
        if (m_hydraulicsState == 0)
            SpecialSound(*this, kSpecialSoundHydraulicsUp, 0.0f);
        else if (m_hydraulicsState >= 100)
            SpecialSound(*this, kSpecialSoundHydraulicsDown, 0.0f);
        ResetHydraulicSuspension();
        return;
    }
    // U and L are heights relative to the wheel's frame, and w is the wheel radius, half of the
    // model's wheel scale.
    const float U = m_handling->m_suspensionUpper;
    const float L = m_handling->m_suspensionLower;
    const float w = 0.5f * info->m_wheelScale;
    const float normalTravel = U - L;
    const float loweredTop = U - kSpecialHydraulicsDrop;
    const float loweredTravel = loweredTop - (L + kSpecialHydraulicsLowered);
    const float q = m_velocityChangeForAudio;

    // The shared model also serves other cars of this kind, so moving its lines would move their
    // wheels too. Setting the flag makes GetSuspensionColModel hand out the copy from here on.
    if (!GetFlag(VEHICLE_FLAG_OWN_COL_MODEL)) {
        // First frame under the player: the car takes its own copy of the lines.
        m_colModel.CopyFrom(*shared);
        SetFlag(VEHICLE_FLAG_OWN_COL_MODEL, true);
        if (q > 0.1f) {
            m_hydraulicsState = 20;
            HydraulicsBuild(*this, *info, U, normalTravel, w);
        } else {
            m_hydraulicsState = 0;
            SpecialSound(*this, kSpecialSoundHydraulicsDown, 0.0f);
            HydraulicsBuild(*this, *info, loweredTop, loweredTravel, w);
        }
        SpecialSound(*this, kSpecialSoundHydraulicsDown, 0.0f);
        CVector wheel0;
        info->GetFramePosition(0, wheel0);
        CBox& box = m_colModel.boundingBox;
        // L - 0.2 - w is where the line ends when the car is lifted, the lowest of the three
        // states, so the bounds are grown once here and need no change when the state does.
        box.min.z = std::min(box.min.z, (L - kSpecialHydraulicsDrop) + wheel0.z - w);
        m_colModel.boundingSphere.radius =
            std::max({m_colModel.boundingSphere.radius, box.min.Magnitude(), box.max.Magnitude()});
        return;
    }

    if (!m_colModel.lines || m_colModel.numLines < kCarWheels)
        return;

    // A driver other than the local ped is looked up among the players; with the local ped or
    // nobody at the wheel the focused player is used. A play state other than 0 freezes the
    // hydraulics, while finding no player lets them run.
    const CPlayerInfo* player = nullptr;
    if (m_driver && m_driver != reinterpret_cast<CPed*>(GetLocalPlayerPed())) {
        for (const CPlayerInfo& p : CPlayerInfo::Players)
            if (reinterpret_cast<CPed*>(p.ped) == m_driver)
                player = &p;
    } else if (CPlayerInfo::FocusPlayer >= 0 && CPlayerInfo::FocusPlayer < kPlayerInfoCount) {
        player = &CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    }
    if (player && player->playState != 0)
        return;

    bool remap = false;
    // From 0 the state jumps straight to 20 once q passes 0.2, but going down takes one step a
    // call, so a car at 20 is lowered only after 20 calls with q under 0.1. Between 0.1 and 0.2
    // the count holds, which stops the car from flickering between heights. Lifted states are
    // outside both ranges.
    if (m_hydraulicsState <= 19 && q > 0.2f) {
        if (m_hydraulicsState == 0) {
            m_hydraulicsState = 20;
            SpecialSound(*this, kSpecialSoundHydraulicsUp, 0.0f);
            remap = true;
        } else {
            ++m_hydraulicsState;
        }
    } else if (m_hydraulicsState >= 1 && m_hydraulicsState <= 20 && q < 0.1f) {
        if (--m_hydraulicsState == 0)
            SpecialSound(*this, kSpecialSoundHydraulicsDown, 0.0f);
    }

    CPad* pad = CPad::GetPad(0);
    // The button toggles the lift. On the way down q decides between normal height and lowered,
    // and the small change of vertical speed makes the body start moving with the new geometry.
    if (pad->IsButton19JustPressed()) {
        if (m_hydraulicsState >= 100) {
            if (q > 0.1f) {
                m_hydraulicsState = 20;
                HydraulicsBuild(*this, *info, U, normalTravel, w);
            } else {
                m_hydraulicsState = 0;
                HydraulicsBuild(*this, *info, loweredTop, loweredTravel, w);
            }
            SpecialSound(*this, kSpecialSoundHydraulicsDown, 0.0f);
            m_moveSpeed.z -= 0.02f;
        } else {
            m_hydraulicsState = 100;
            HydraulicsBuild(*this, *info, loweredTop, normalTravel, w);
            SpecialSound(*this, kSpecialSoundHydraulicsDown, 0.0f);
            m_moveSpeed.z += 0.02f;
            remap = true;
        }
    } else {
        // Tilt by the right stick: each wheel leans by its weight toward a pushed geometry.
        const float a = static_cast<float>(pad->GetRightAxisY()) / 128.0f;
        // Wheels 1 and 3 are the rear pair. Full Y alone gives weights 0, 1, 0, 1 and so moves the
        // rear; X alone moves wheels 2 and 3 or wheels 0 and 1; a = b = 0.5 moves wheel 3 only.
        const float b = static_cast<float>(pad->GetRightAxisX()) / 128.0f;
        const float weights[kCarWheels] = {std::clamp(-b - a, 0.0f, 1.0f), std::clamp(a - b, 0.0f, 1.0f),
                                           std::clamp(b - a, 0.0f, 1.0f), std::clamp(a + b, 0.0f, 1.0f)};
        // Base is the geometry of an untouched wheel, pushed that of a wheel with weight 1, and
        // reference the higher of the two line ends. A lifted car dips at the pushed corner, while
        // a normal or lowered one rises there.
        float baseTop, pushedTop, baseTravel, pushedTravel, reference;
        if (m_hydraulicsState >= 100) {
            if (m_hydraulicsState < 104)
                ++m_hydraulicsState;
            baseTop = pushedTop = loweredTop;
            baseTravel = pushedTravel = normalTravel;
            if (q < 0.1f) {
                pushedTravel = loweredTravel;
                reference = L + kSpecialHydraulicsLowered;
            } else {
                pushedTop = U;
                reference = L;
            }
        } else if (m_hydraulicsState >= 1) {
            baseTop = U;
            pushedTop = loweredTop;
            baseTravel = pushedTravel = normalTravel;
            reference = L;
        } else {
            baseTop = pushedTop = loweredTop;
            baseTravel = loweredTravel;
            pushedTravel = normalTravel;
            reference = L + kSpecialHydraulicsLowered;
        }
        float change = 0.0f;
        for (int32_t n = 0; n < kCarWheels; ++n) {
            const float before = m_colModel.lines[n].p1.z;
            const float k = weights[n];
            HydraulicsBuildLine(*this, *info, n, baseTop + (pushedTop - baseTop) * k,
                                baseTravel + (pushedTravel - baseTravel) * k, w);
            // Keeps the largest move with its sign, so one pump sound stands for the four wheels.
            const float c = m_colModel.lines[n].p1.z - before;
            if (std::fabs(c) > std::fabs(change))
                change = c;
        }
        const float span = L - kSpecialHydraulicsDrop - reference;
        if (span != 0.0f && std::fabs(change / span) > 0.01f) {
            // The span is negative, so p is 0 when a line end rose by the full range, 0.5 when it
            // did not move and 1 when it dropped by the full range. With a span of -0.2, a drop of
            // 0.1 gives (-0.1 - 0.2) x 0.5 / -0.2 = 0.75. Moves of no more than a hundredth of the
            // span stay silent.
            const float p = std::clamp((change + span) * 0.5f / span, 0.0f, 1.0f);
            SpecialSound(*this, kSpecialSoundHydraulicsPump, p);
            remap = remap || p > 0.6f || p < 0.4f;
            if (p < 0.25f)
                SpecialSound(*this, kSpecialSoundHydraulicsDown, 0.0f);
            else if (p > 0.75f)
                SpecialSound(*this, kSpecialSoundHydraulicsUp, 0.0f);
        }
    }
    // Left until the end because it needs the final travel and length of the lines.
    if (remap)
        HydraulicsRemap(*this);
}

// Gives the wheels the shared model's line lengths again while keeping their contact heights, as
// HydraulicsBuildLine does. The flag test makes a repeated call do nothing, so the push on the
// vertical speed is given once for each switch back.
void CAutomobile::ResetHydraulicSuspension()
{
    if (!GetFlag(VEHICLE_FLAG_OWN_COL_MODEL))
        return;
    CColModel* shared = GetColModel();
    if (m_handling && shared && shared->lines && shared->numLines >= kCarWheels && m_colModel.lines &&
        m_colModel.numLines >= kCarWheels) {
        for (int32_t n = 0; n < kCarWheels; ++n) {
            const CColLine& line = shared->lines[n];
            const float oldTop = m_colModel.lines[n].p0.z;
            const float oldLength = m_lineLength[n];
            m_suspensionTravel[n] = m_handling->m_suspensionUpper - m_handling->m_suspensionLower;
            m_lineLength[n] = line.p0.z - line.p1.z;
            if (m_wheelRatio[n] < 1.0f && m_lineLength[n] > 0.0f) {
                const float contact = oldTop - m_wheelRatio[n] * oldLength;
                m_wheelRatio[n] = std::min((line.p0.z - contact) / m_lineLength[n], 1.0f);
            }
        }
    }
    // Read before the state is cleared: a lifted car is pushed down, a normal or lowered one up.
    m_moveSpeed.z += m_hydraulicsState < 100 ? 0.02f : -0.02f;
    SetFlag(VEHICLE_FLAG_OWN_COL_MODEL, false);
    m_hydraulicsState = 0;
}

// 4. Water ---------------------------------------------------------------------------

void CAutomobile::ProcessBuoyancy()
{
    CVector point, force;
    // Out of the water the handling's buoyancy is restored, which undoes what was lost while the
    // car was sinking.
    if (!gBuoyancy.ComputeWaterForces(this, point, force, m_buoyancy)) {
        SetFlag(kSpecialFlagDeepWater, false);
        m_flags.bit34 = 0;
        if (m_handling)
            m_buoyancy = m_handling->m_buoyancy;
        return;
    }
    const float step = CTimer::GetTimeStep();
    // The buoyancy below which the car counts as sinking: a mass of 1250 gives 10.
    const float floatLevel = m_mass / 125.0f;
    force *= 2.0f;
    // Lift measured against the float level, independent of the frame length: a doubled force of
    // 12 with a step of 1 and a level of 10 gives 1.2. The minimum of 0.01 prevents a division by
    // zero.
    float c = force.z / (std::max(step, 0.01f) * floatLevel);
    // As buoyancy is lost the lift shrinks too, so c is scaled back up; otherwise a sinking car
    // would stop counting as being in deep water.
    if (m_buoyancy < floatLevel && m_buoyancy > 0.0f)
        c *= 1.05f * floatLevel / m_buoyancy;
    if (!(m_modelIndex == 412 && m_matrix.at.z > 0.3f && !GetFlag(kSpecialFlagDeepWater))) {
        // The power makes the drag follow the time step: c = 2 leaves 0.9 of the speed after a
        // step of 1 and 0.81 after a step of 2. No step of 1 takes more than half.
        const float damp = std::pow(std::max(1.0f - c / 20.0f, 0.5f), step);
        m_moveSpeed *= damp;
        m_turnSpeed *= damp;
    }
    m_flags.bit34 = 1;
    ApplyMoveForce(force);
    ApplyTurnForce(force, point);

    bool wheelFree = false;
    for (float ratio : m_wheelRatio)
        wheelFree |= ratio == 1.0f;
    // A wheel off the ground lowers the limit for deep water from 1 to 0.6. Below it the car still
    // keeps bit34, which marks contact with water.
    if (!(c >= 1.0f || (c > 0.6f && wheelFree))) {
        SetFlag(kSpecialFlagDeepWater, false);
        return;
    }
    SetFlag(kSpecialFlagDeepWater, true);
    m_moveSpeed.z = std::max(m_moveSpeed.z, -0.1f);
    // For a mass of 1250 the buoyancy falls by 0.01 a call until it is about 8. The engine is
    // switched off once it is under the float level of 10, so the car drives on for a while if it
    // started higher.
    if (m_buoyancy > m_mass * 8.0f / 1250.0f)
        m_buoyancy -= m_mass * 0.01f / 1250.0f;
    if (m_buoyancy < floatLevel)
        SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
    const auto breathe = [](CPed* ped) {
        if (ped && ped->IsPlayer())
            static_cast<CPlayerPed*>(ped)->UpdateBreath(true, 1.0f);
    };
    breathe(m_driver);
    for (CPed* passenger : m_passengers)
        breathe(passenger);
}

// 5. Teleport, nitro and the siren's horn button -------------------------------------

void CAutomobile::Teleport(CVector position)
{
    // Taken out before the move and added after it, so that the world files the car under its new
    // position. The old heading is lost, and ResetSuspension drops the wheel ratios that belonged
    // to the old ground.
    CWorld::Remove(this);
    m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    m_matrix.position = position;
    m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    m_matrix.UpdateRW();
    ResetSuspension();
    CWorld::Add(this);
}

// Returns 2 while the boost works and 0 otherwise; an end time of 0 means that no run is active.
int32_t CAutomobile::ProcessNitro()
{
    if (!m_nitroInstalled)
        return 0;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const bool engine = GetFlag(VEHICLE_FLAG_ENGINE_ON);
    if (m_nitroRunEnd == 0) {
        if (!engine || !CPad::GetPad(0)->IsButton17Held())
            return 0;
        const uint32_t length = m_nitroKind == 1 ? 10000u : m_nitroKind == 2 ? 20000u : 5000u;
        // The minimum of 1 keeps a sum that wraps to 0 from being read as idle. Kind 1 started at
        // 60000 runs until 70000.
        m_nitroRunEnd = std::max<uint32_t>(now + length, 1);
        return 2;
    }
    // Switching the engine off suspends the boost but not its clock, so the time spent that way is
    // lost.
    if (now < m_nitroRunEnd)
        return engine ? 2 : 0;
    m_nitroRunEnd = 0;
    return 0;
}

// One button serves both uses. The horn starts on the fourth frame of a hold, when the frame three
// back is held as well. A press seen for a single frame toggles the siren on release, and one
// released after two or three frames does neither.
void CAutomobile::ProcessSirenHorn(CPad* pad)
{
    // Frames back in the button's history: 0 now, 1 the frame before, ...
    const auto held = [pad](int32_t back) { return pad->stickButtonHistory[(pad->historyIndex + 5 - back) % 5] != 0; };
    if (held(0) && held(1)) {
        // A press younger than three frames may still be a tap for the siren.
        m_hornTimer = held(3) ? 1 : 0;
    } else if (!held(0) && held(1) && !held(2)) {
        // A tap shorter than two frames.
        m_sirenOn = m_sirenOn ? 0 : 1;
        m_hornTimer = 0;
    } else {
        m_hornTimer = 0;
    }
}

// 6. Fire truck and tank -------------------------------------------------------------

namespace {

constexpr float kSpecialPi = 3.14159265f;
// About 15 degrees, added so that the barrel points above the camera's line of sight.
constexpr float kSpecialAimLift = 0.2617994f;

// Takes off or adds a single turn, which is enough for angles within three times pi of zero.
float SpecialWrapAngle(float a)
{
    if (a > kSpecialPi)
        return a - 2.0f * kSpecialPi;
    if (a < -kSpecialPi)
        return a + 2.0f * kSpecialPi;
    return a;
}

// Turns the turret and barrel toward the camera's aim, at most the given rates a frame;
// false when the camera does not aim (modes other than 16 and 18, or no camera).
bool SpecialCameraAim(CAutomobile& car, float headingRate, float elevationRate)
{
    const int32_t mode = CAutomobile::ms_services.cameraMode ? CAutomobile::ms_services.cameraMode() : 0;
    if ((mode != 16 && mode != 18) || !gAutomobileEffectServices.cameraFront)
        return false;
    // The transposed product brings the camera's direction into the car's own space, where heading
    // 0 is straight ahead and positive angles turn toward negative x.
    const CVector front = Multiply3x3Transposed(gAutomobileEffectServices.cameraFront(), car.m_matrix);
    float heading = std::atan2(-front.x, front.y);
    // Brings the target within half a turn of the turret so that it takes the short way: from 3.0
    // to a heading of -3.0 the target becomes 3.28 and the turret moves 0.28 onward instead of 6
    // back.
    while (heading - car.m_turretAngle > kSpecialPi)
        heading -= 2.0f * kSpecialPi;
    while (heading - car.m_turretAngle < -kSpecialPi)
        heading += 2.0f * kSpecialPi;
    const float elevation = std::atan2(front.z, std::sqrt(front.x * front.x + front.y * front.y)) + kSpecialAimLift;
    // Steps only while the target is further off than one step. The value therefore rests within
    // that distance instead of swinging around the target.
    const auto approach = [](float& value, float target, float rate) {
        if (std::fabs(target - value) > rate)
            value += target > value ? rate : -rate;
    };
    approach(car.m_turretAngle, heading, headingRate);
    approach(car.m_gunElevation, elevation, elevationRate);
    return true;
}

}  // namespace

void CAutomobile::FireTruckControl()
{
    if (GetLocalPlayerVehicle() != this)
        return;
    const float s = CTimer::GetTimeStep();
    CPad* pad = CPad::GetPad(0);
    // Without camera aim the right stick turns the cannon, at full deflection as fast as the aim
    // would.
    if (!SpecialCameraAim(*this, s / 20.0f, s / 50.0f)) {
        m_turretAngle += s * static_cast<float>(pad->GetRightAxisX()) / -20.0f / 128.0f;
        m_gunElevation += s / 50.0f * static_cast<float>(pad->GetRightAxisY()) / 128.0f;
    }
    m_turretAngle = SpecialWrapAngle(m_turretAngle);
    // About 20 degrees up or down. The clamp comes after both ways of aiming, since neither limits
    // the elevation itself.
    m_gunElevation = std::clamp(m_gunElevation, -0.34906587f, 0.34906587f);
    if (!pad->IsButton17Held() || !gAutomobileEffectServices.waterCannon)
        return;
    const float T = m_turretAngle, E = m_gunElevation;
    CVector d = Multiply3x3(m_matrix, CVector(-std::sin(T) * std::cos(E), std::cos(T) * std::cos(E), std::sin(E)));
    CVector nozzle;
    if (rw::Frame* frame = m_frames[CAR_MISC_A]) {
        const rw::V3d& p = RwFrameGetLTM(frame)->pos;
        nozzle = CVector(p.x, p.y, p.z) + d * 1.2f;
        // Carried on by one time step of the truck's speed at the nozzle, turning included, so
        // that the jet keeps up with a moving truck.
        nozzle += GetSpeed(nozzle - m_matrix.position) * s;
    } else {
        nozzle = MultiplyMatrixVector(m_matrix, CVector(0.0f, 1.5f, 1.8f));
    }
    // Adds 0 to 0.015 of lift at random so that the jet scatters a little.
    d.z += static_cast<float>(GetRandomNumber() & 15) / 1000.0f;
    const CVector velocity(m_moveSpeed.x + 0.5f * d.x, m_moveSpeed.y + 0.5f * d.y, 0.3f * m_moveSpeed.z + 0.5f * d.z);
    gAutomobileEffectServices.waterCannon(this, nozzle, velocity);
}

void CAutomobile::TankControl()
{
    if (GetLocalPlayerVehicle() != this)
        return;
    if (CPlayerInfo::FocusPlayer >= 0 && CPlayerInfo::FocusPlayer < kPlayerInfoCount &&
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].playState != 0)
        return;
    const float s = CTimer::GetTimeStep();
    CPad* pad = CPad::GetPad(0);
    if (!SpecialCameraAim(*this, 0.015f * s, 0.005f * s)) {
        m_turretAngle += s * static_cast<float>(pad->GetRightAxisX()) * -0.015f / 128.0f;
        m_gunElevation += s * static_cast<float>(pad->GetRightAxisY()) * 0.005f / 128.0f;
    }
    m_turretAngle = SpecialWrapAngle(m_turretAngle);
    // Over the rear deck the barrel cannot dip as far.
    float lowest = -0.122173056f;
    // Past a quarter turn the lower limit rises smoothly from about -7 to -3 degrees. At a turret
    // angle of 2.0, c is -0.54 and the limit -0.122 + 0.038 = -0.084; from c = -1 on it stays at
    // -3 degrees.
    if (std::fabs(m_turretAngle) > kSpecialPi / 2.0f) {
        const float c = 1.3f * std::cos(m_turretAngle);
        lowest = c < -1.0f ? -0.05235988f : -0.122173056f - 0.06981318f * c;
    }
    m_gunElevation = std::clamp(m_gunElevation, lowest, 0.6108653f);

    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A shot needs a fresh press and more than 800 ms since the last one. The unsigned difference
    // stays right when the clock wraps.
    if (!pad->IsButton17JustPressedB() || now - m_lastTankShotTime <= 800)
        return;
    m_lastTankShotTime = now;
    const float T = m_turretAngle, E = m_gunElevation;
    const CVector d = Multiply3x3(m_matrix, CVector(-std::sin(T), std::cos(T), std::sin(E)));
    CVector muzzle;
    if (rw::Frame* frame = m_frames[CAR_MISC_C]) {
        const rw::V3d& p = RwFrameGetLTM(frame)->pos;
        muzzle = CVector(p.x, p.y, p.z);
        muzzle += GetSpeed(muzzle - m_matrix.position) * s;
    } else {
        // Without the frame the muzzle is placed 3.207 from a pivot 1.394 behind the car's origin;
        // straight ahead that is y = 1.813.
        muzzle = MultiplyMatrixVector(m_matrix, CVector(-3.207f * std::sin(T), 3.207f * std::cos(T) - 1.394f, 1.979f));
    }
    // The recoil acts against the shot at the muzzle, so it also turns the tank. Scaling by mass
    // keeps the kick in speed independent of how heavy the tank is.
    ApplyImpulseAtPoint(true, d * (-0.1f * m_mass), muzzle - m_matrix.position);
    CVector target = muzzle + d * 60.0f;
    CColPoint hit{};
    CEntity* hitEntity = nullptr;
    // The target is pulled back by 4 percent of the distance, so it lies in front of the surface:
    // a hit 50 away gives a target at 48.
    if (CWorld::ProcessLineOfSight(muzzle, target, hit, hitEntity, true, true, true, true, true, false, false, false))
        target = hit.point - (hit.point - muzzle) * 0.04f;
    if (gAutomobileEffectServices.tankShot)
        gAutomobileEffectServices.tankShot(this, muzzle, target);
}
