// The two car-window states a ped takes at a vehicle's door (soliciting the driver and
// buying ice cream), the end of a solicit, the paid ride that follows it, and the corner a
// ped walks round when another vehicle blocks the straight way to a door. Called by the
// seek-car state (PedVehicleDoors.cpp), getting in and out (PedDoorSequence.cpp,
// PedLeaveVehicle.cpp) and the civilian's frame (PedUpdate.cpp). mainThread only.
//
// 1. The corner round a blocking vehicle
// 2. Soliciting and buying ice cream
// 3. The paid ride

#include <cmath>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/camera/CamHelpers.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/peds/PedVehicleDoors.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"

namespace {

// Runs a ped's business at a vehicle's window and the ride that can follow, and finds a way round
// a vehicle in between. SetSolicit starts a timed talk that UpdateSolicit watches each frame,
// either making the driver the ped's leader or restoring what the ped did before.
// PedCompanion_Board then opens the ride in the focus player's record, UpdateCompanion times it
// from there, and PedCompanion_Leave closes it and takes the fee. Since timers, rate and companion
// sit in that one record, a single ride can be tracked at a time.
constexpr float kSolicitPi = 3.14159265f;
constexpr uint32_t kSolicitAnimTalk = 134;  // "car_hookertalk"
constexpr uint16_t kSolicitRemark = 149;
constexpr int32_t kSolicitMoneyNeeded = 100;
constexpr uint32_t kBuyIceCreamChatMs = 8000;
// The paid ride.
constexpr uint32_t kCompanionFirstServiceMs = 3000;
constexpr uint32_t kCompanionSecondMs = 1000;
constexpr uint32_t kCompanionStartRate = 1000;
constexpr uint32_t kCompanionLastRate = 250;
// Higher than the start rate, so CompanionWait does not take a waiting ride for one under way.
constexpr uint32_t kCompanionIdleRate = 1200;
constexpr int32_t kCompanionFee = 100;
constexpr int32_t kCompanionMoneyNeeded = 10;
constexpr uint16_t kCompanionRemark = 129;
constexpr uint16_t kCompanionDriverBye = 128;
constexpr int32_t kCompanionSound = 25;
constexpr int32_t kLeaveCarObjective = 16;
enum : uint32_t { kSolicitDoorRF = 8, kSolicitDoorRR = 9, kSolicitDoorLF = 10, kSolicitDoorLR = 11 };

// WrapAngle changes its argument in place; working on a copy lets the result be used inside an
// expression.
float SolicitWrap(float a)
{
    WrapAngle(a);
    return a;
}

float SolicitVehicleHeading(const CVehicle* vehicle)
{
    // The matrix's up vector is the vehicle's forward axis. Heading 0 points along +y and grows
    // anticlockwise, so a forward of (1, 0) gives -pi / 2.
    const CVector& forward = vehicle->m_matrix.up;
    return std::atan2(-forward.x, forward.y);
}

bool SolicitIsDead(const CPed* ped) { return ped->m_state == PED_STATE_DIE || ped->m_state == PED_STATE_DEAD; }

rw::Clump* SolicitClump(CPed* ped)
{
    // The type has to be checked before the cast below, as the render object need not be a clump.
    if (!ped->m_rwObject || ped->m_rwObject->type != rw::OBJTYPE_CLUMP)
        return nullptr;
    return reinterpret_cast<rw::Clump*>(ped->m_rwObject);
}

}  // namespace

// 1. The corner round a blocking vehicle -----------------------------------------------

bool CPed::GetDoorApproachPoint(CVector& target, CVehicle* vehicle)
{
    // Returns true after moving target to a corner to walk to first; on false the target is
    // unchanged and the straight way stands.
    const CVector& p = GetPosition();
    const CVector mid((p.x + target.x) * 0.5f, (p.y + target.y) * 0.5f, target.z - 0.5f);
    // Samples a small sphere halfway along the straight way; if it touches nothing, no corner is
    // needed.
    if (!CWorld::TestSphereAgainstWorld(mid, 0.25f, vehicle, false, true, false, false, false, false))
        return false;
    const CColModel* col = vehicle->GetColModel();
    if (!col)
        return false;

    // Corners of the grown box: rear-left, rear-right, front-left, front-right. Each is
    // open unless the ped sees it inside that corner's own quarter of the vehicle frame
    // (angles clockwise from the vehicle's forward axis).
    const float minX = col->boundingBox.min.x - 0.5f, maxX = col->boundingBox.max.x + 0.5f;
    // Half a unit on each side leaves the walking ped room beside the bodywork.
    const float minY = col->boundingBox.min.y - 0.5f, maxY = col->boundingBox.max.y + 0.5f;
    const CVector local[4] = {{minX, minY, 0.0f}, {maxX, minY, 0.0f}, {minX, maxY, 0.0f}, {maxX, maxY, 0.0f}};
    // The lower edge of each corner's quarter. A ped at (3, 4) in the vehicle's frame sees the
    // rear-left corner (-1.5, -3) along (-4.5, -7), an angle of about -2.57. That lies between -pi
    // and -pi / 2, so the way there crosses the vehicle and the corner is closed.
    const float blockedLow[4] = {-kSolicitPi, kSolicitPi / 2.0f, -kSolicitPi / 2.0f, 0.0f};
    const CMatrix& m = vehicle->m_matrix;
    CVector world[4];
    bool open[4];
    for (int32_t i = 0; i < 4; ++i) {
        world[i] = m.position + m.right * local[i].x + m.up * local[i].y;
        const CVector d = world[i] - p;
        // Projects the direction onto the vehicle's own axes, so the test holds whichever way the
        // vehicle is turned.
        const float across = d.x * m.right.x + d.y * m.right.y;
        const float ahead = d.x * m.up.x + d.y * m.up.y;
        const float a = SolicitWrap(std::atan2(across, ahead));
        open[i] = !(a > blockedLow[i] && a < blockedLow[i] + kSolicitPi / 2.0f);
    }
    enum { kRearLeft, kRearRight, kFrontLeft, kFrontRight };
    const bool leftOpen = open[kFrontLeft] || open[kRearLeft];
    const bool rightOpen = open[kFrontRight] || open[kRearRight];
    // Prefers the front corner of each side. The rear is returned even when closed, so leftOpen
    // and rightOpen must be checked before a pick is used.
    const int32_t leftPick = open[kFrontLeft] ? kFrontLeft : kRearLeft;
    const int32_t rightPick = open[kFrontRight] ? kFrontRight : kRearRight;
    int32_t corner = -1;
    switch (m_vehicleDoor) {
    case kSolicitDoorRF: corner = rightOpen ? rightPick : leftOpen ? leftPick : -1; break;
    // Rear doors reverse the preference: the rear corner of the door's own side first, then its
    // front one, then the other side.
    case kSolicitDoorRR:
        if (rightOpen)
            corner = open[kRearRight] ? kRearRight : kFrontRight;
        else if (leftOpen)
            corner = open[kRearLeft] ? kRearLeft : kFrontLeft;
        break;
    case kSolicitDoorLF: corner = leftOpen ? leftPick : rightOpen ? rightPick : -1; break;
    case kSolicitDoorLR:
        for (int32_t i : {kRearLeft, kFrontLeft, kRearRight, kFrontRight})
            if (open[i]) {
                corner = i;
                break;
            }
        break;
    default: break;
    }
    // Reached with -1 when all four corners are closed or the door is none of the four handled
    // here.
    if (corner < 0)
        return false;
    const float dx = world[corner].x - p.x, dy = world[corner].y - p.y;
    // Already within half a unit of that corner, so the ped goes for the door instead of being
    // sent to where it stands.
    if (dx * dx + dy * dy <= 0.25f)
        return false;
    // Height is kept from the door point; the corners were computed for x and y.
    target.x = world[corner].x;
    target.y = world[corner].y;
    return true;
}

// 2. Soliciting and buying ice cream ----------------------------------------------------

void CPed::SetSolicit(uint32_t duration)
{
    CVehicle* vehicle = m_objectiveVehicle;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A refused call leaves the ped as it is. The vehicle must be tested before its boarding peds
    // are read, and an objective timer of 0 means no time limit.
    if (m_state == PED_STATE_SOLICIT || m_state > STATES_NO_AI || m_pedFlags.inAir || m_pedFlags.knockedOut ||
        SolicitIsDead(this) || !vehicle || m_origin == PED_ORIGIN_SCRIPTED || vehicle->m_pedsGettingIn != 0 ||
        (m_objectiveTimer != 0 && now >= m_objectiveTimer))
        return;
    // At the left front door the ped stands to the left and has to face right, a quarter turn
    // clockwise, hence the minus sign.
    const float side = m_vehicleDoor == kSolicitDoorLF ? -kSolicitPi / 2.0f : kSolicitPi / 2.0f;
    m_targetHeading = SolicitWrap(SolicitVehicleHeading(vehicle) + side);
    // The talk starts once the ped faces the vehicle to within a quarter turn. The target heading
    // is already set by then, so a later call can succeed after the ped has turned. The difference
    // is wrapped because 3.1 and -3.1 are only 0.083 apart.
    if (std::fabs(SolicitWrap(m_heading - m_targetHeading)) >= kSolicitPi / 2.0f)
        return;
    m_chatTimer = now + duration;
    if (!vehicle->GetFlag(8) && !vehicle->GetFlag(9))
        if (rw::Clump* clump = SolicitClump(this))
            m_vehicleAnim = CAnimManager::BlendAnimation(clump, 0, kSolicitAnimTalk, 4.0f);
    m_state = PED_STATE_SOLICIT;
}

void CPed::SetBuyIceCream()
{
    if (m_state == PED_STATE_BUY_ICE_CREAM || m_state > STATES_NO_AI || m_pedFlags.inAir || m_pedFlags.knockedOut ||
        SolicitIsDead(this) || !m_objectiveVehicle)
        return;
    m_state = PED_STATE_BUY_ICE_CREAM;
}

// At the van's window: the buyer and the driver chat for 8 s; a van without a driver, or a
// buyer that chatted a moment ago, and the ped gives up and wanders off. A player at the
// wheel keeps driving: its state is the pad's.
void CPed::ProcessBuyIceCream()
{
    CVehicle* vehicle = m_objectiveVehicle;
    // A missing vehicle is treated like a missing driver, so both end in the wandering below.
    CPed* driver = vehicle ? vehicle->m_driver : nullptr;
    // The chat timer must have run out; otherwise the ped just finished talking and leaves.
    if (driver && CTimer::GetTimeInMilliseconds() > m_chatTimer) {
        SetChat(driver, kBuyIceCreamChatMs);
        if (!driver->IsPlayer())
            driver->SetChat(this, kBuyIceCreamChatMs);
        return;
    }
    ClearObjective();
    StartWandering(static_cast<uint8_t>(GetRandomNumber() & 7));
}

void CCivilianPed::UpdateSolicit()
{
    CVehicle* vehicle = m_objectiveVehicle;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // The talk is over. With more than 100 money the driver becomes the ped's leader. With less,
    // the vehicle is dropped but the state is kept, and the next call, finding no vehicle, falls
    // through to the restore at the end.
    if (now > m_chatTimer) {
        if (vehicle) {
            const CPlayerInfo& player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
            if (player.money > kSolicitMoneyNeeded) {
                m_vehicleAnim = nullptr;
                if (CPed* driver = vehicle->m_driver) {
                    SetRef(m_leader, driver);
                    driver->m_pedFlags.hasFollowers = 1;
                }
                Say(kSolicitRemark);
            } else {
                SetRef(m_objectiveVehicle, static_cast<CVehicle*>(nullptr));
            }
            return;
        }
    } else if (vehicle) {
        // Still talking: the door point is fetched again on each call, so a vehicle that pulls
        // away is noticed.
        const CVector door = GetPedDoorPoint(vehicle, m_vehicleDoor, 0.0f);
        Say(kSolicitRemark);
        if (CPed* local = GetLocalPlayerPed(); local && vehicle == GetLocalPlayerVehicle())
            local->Say(kSolicitRemark);
        SetMoveState(PED_MOVE_STILL);
        float heading = std::atan2(-(door.x - GetPosition().x), door.y - GetPosition().y);
        // Shifts the heading into 0 to 2 pi: -0.5 becomes about 5.78.
        if (heading < 0.0f)
            heading += 2.0f * kSolicitPi;
        m_targetHeading = heading;
        const float dx = door.x - GetPosition().x, dy = door.y - GetPosition().y, dz = door.z - GetPosition().z;
        // Within 1 unit of the door, height included, the talk goes on. Beyond that it is broken
        // off below.
        if (dx * dx + dy * dy + dz * dz < 1.0f)
            return;
        if (rw::Clump* clump = SolicitClump(this))
            if (CAnimBlendAssociation* talk = RpAnimBlendClumpGetAssociation(clump, kSolicitAnimTalk)) {
                // The steep negative rate fades the talk out almost at once, and the flag has the
                // association deleted when it is gone.
                talk->blendDelta = -1000.0f;
                talk->flags |= ASSOC_DELETEFADEDOUT;
            }
    }
    RestorePreviousState();
    RestorePreviousObjective();
    // SetSolicit refuses once this time is past, which leaves ten seconds for another try under
    // the restored objective.
    m_objectiveTimer = now + 10000;
}

// 3. The paid ride -------------------------------------------------------------------------

namespace {

CPlayerInfo& CompanionRecord() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer]; }

// The ride is the local player's: another player's passenger costs this player nothing.
bool CompanionDriverIsLocal(const CVehicle* vehicle)
{
    const CPed* driver = vehicle ? vehicle->m_driver : nullptr;
    return driver && driver->IsPlayer() &&
           static_cast<const void*>(driver) == static_cast<const void*>(GetLocalPlayerPed());
}

// Used both on boarding and on leaving, so the fee depends on who is at the wheel when the ped
// gets out.
bool CompanionBoards(const CPed* ped, const CVehicle* vehicle)
{
    return ped->m_origin == PED_ORIGIN_AMBIENT && ped->m_pedType == PEDTYPE_PROSTITUTE &&
           CompanionDriverIsLocal(vehicle);
}

// Still on a road (surfaces 0, 1 and 5) or moving: the next service waits; a ride already
// under way is left with its last one.
void CompanionWait(CPlayerInfo& player, uint32_t now)
{
    player.companionTimer = now + kCompanionFirstServiceMs;
    const bool underWay = player.companionRate > kCompanionLastRate && player.companionRate < kCompanionStartRate;
    // A rate of 970 drops to 250, which makes the next service the last. The start rate of 1000,
    // with no service done yet, becomes 1200 instead.
    player.companionRate = underWay ? kCompanionLastRate : kCompanionIdleRate;
}

}  // namespace

void PedCompanion_Board(CPed* ped, CVehicle* vehicle)
{
    if (!CompanionBoards(ped, vehicle))
        return;
    CPlayerInfo& player = CompanionRecord();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    player.companionTimer = now + kCompanionFirstServiceMs;
    player.companionSecondTimer = now + kCompanionSecondMs;
    player.companionRate = kCompanionStartRate;
    // Held through SetRef, like the ped's other entity references, and cleared the same way when
    // the ride ends.
    ped->SetRef(player.companion, static_cast<CEntity*>(ped));
}

void PedCompanion_Leave(CPed* ped, CVehicle* vehicle)
{
    CPlayerInfo& player = CompanionRecord();
    const bool pays = CompanionBoards(ped, vehicle);
    // The current companion is cleared even when no fee is due, for example after the driver has
    // gone.
    if (!pays && player.companion != ped)
        return;
    player.companionTimer = player.companionSecondTimer = 0;
    ped->SetRef(player.companion, static_cast<CEntity*>(nullptr));
    // Money stops at 0: from 250 it falls to 150, from 100 or less to 0.
    if (pays)
        player.money = player.money > kCompanionFee ? player.money - kCompanionFee : 0;
}

void CCivilianPed::EndCompanion(bool remark)
{
    // Cleared first, which keeps UpdateCompanion from charging for this ped again in the same
    // frame. The fee is not taken here but in PedCompanion_Leave.
    SetRef(CompanionRecord().companion, static_cast<CEntity*>(nullptr));
    m_pedFlags.leaveVehicleRequested = 1;
    SetLeader(nullptr);
    SetObjective(kLeaveCarObjective, m_vehicle);
    // The vehicle and its driver are both tested, since a ride can also end because the driver is
    // gone.
    if (remark && m_vehicle && m_vehicle->m_driver)
        m_vehicle->m_driver->Say(kCompanionDriverBye);
}

void CCivilianPed::UpdateCompanion()
{
    CPlayerInfo& player = CompanionRecord();
    if (m_pedType != PEDTYPE_PROSTITUTE || player.companion != static_cast<CEntity*>(this))
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (now > player.companionTimer)
        ServeCompanion(now);
    // The companion is checked again because ServeCompanion may just have ended the ride.
    if (player.companion == static_cast<CEntity*>(this) && now > player.companionSecondTimer) {
        player.companionSecondTimer = now + kCompanionSecondMs;
        // One unit is taken per second while more than 1 is left. After that the rate drops to its
        // last value, and the next service ends the ride.
        if (player.money > 1)
            --player.money;
        else
            player.companionRate = kCompanionLastRate;
    }
}

void CCivilianPed::ServeCompanion(uint32_t now)
{
    CPlayerInfo& player = CompanionRecord();
    CVehicle* vehicle = m_vehicle;
    CPed* driver = vehicle ? vehicle->m_driver : nullptr;
    // Checked before anything else, as all that follows uses the vehicle and its driver.
    if (!driver || !driver->IsPlayer() || driver->m_state != PED_STATE_DRIVING) {
        EndCompanion(false);
        return;
    }
    // Squared speed: the limit of 0.0001 stands for a speed of 0.01, so the vehicle must be all
    // but stopped.
    if (vehicle->m_moveSpeed.MagnitudeSqr() >= 0.0001f) {
        CompanionWait(player, now);
        return;
    }
    // Initialised because the line test's result is not checked, and surfaceB is read whether or
    // not it hit something.
    CColPoint ground{};
    CEntity* hit = nullptr;
    const CVector at = vehicle->GetPosition();
    CWorld::ProcessVerticalLine(at, at.z - 100.0f, ground, hit, true, false, false, false, false, false, nullptr);
    if (ground.surfaceB == 0 || ground.surfaceB == 1 || ground.surfaceB == 5) {
        CompanionWait(player, now);
        return;
    }
    // The ride can lift health 25 above the normal maximum, so 100 allows 125.
    const float cap = static_cast<float>(player.maxHealth) + 25.0f;
    // Without a closed roof the ride ends at once and the driver gets the full health straight
    // away.
    if (!vehicle->HasClosedRoof()) {
        EndCompanion(true);
        driver->m_health = cap;
        return;
    }
    // r runs from 0 to just under 1, so the push is 0.8 to 1.2 times the mass, downwards at the
    // ped's seat; off the centre, this rocks the vehicle.
    const float r = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f;
    vehicle->ApplyTurnForce(CVector(0.0f, 0.0f, vehicle->m_mass * (-0.8f - 0.4f * r)), GetPosition() - at);
    DMAudio::Instance().QueueEntitySound(vehicle->m_audioEntity, kCompanionSound, 0.0f);
    Say(kCompanionRemark);
    driver->Say(kCompanionRemark);
    // Tested after the push and the remarks, so the last service still plays before the ride ends.
    if (player.money < kCompanionMoneyNeeded || player.companionRate <= kCompanionLastRate) {
        EndCompanion(true);
        return;
    }
    // Uses the rate before it is lowered: the second service comes 1000 ms after the first, the
    // third 970 ms after the second.
    player.companionTimer = now + player.companionRate;
    // From 1000 the rate falls by 30 down to 340, then by 10 to 260, then to 250, so the services
    // come faster and faster.
    if (player.companionRate >= 350)
        player.companionRate -= 30;
    else if (player.companionRate <= 260)
        player.companionRate = kCompanionLastRate;
    else
        player.companionRate -= 10;
    // Adds 1 per service up to the cap; health already at or above the cap is not reduced.
    if (driver->m_health < cap)
        driver->m_health = std::fmin(driver->m_health + 1.0f, cap);
    // Replaces the short interval with a pause of three seconds before the final service, which
    // finds the rate at 250 and ends the ride.
    if (player.companionRate == kCompanionLastRate)
        player.companionTimer = now + kCompanionFirstServiceMs;
}
