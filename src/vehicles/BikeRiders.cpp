// A bike's riders sit in the open.
//  1. Thrown off: by a knock, by water, pushed off to a side
//  2. Seat points that lean with the bike, and room to get on
//  3. The rider's comments and the horn

#include <algorithm>
#include <cmath>

#include "src/audio/DMAudio.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/vehicles/Bike.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {


enum : int32_t {
    kRiderObjectiveEnterAsDriver = 18,
    kRiderObjectiveEnterAsPassenger = 17,
    kRiderFallSide = 13,
    kRiderCommentThrown = 105,
    kRiderCommentBike = 147,
    kRiderSoundSplash = 164,
};

// Keeping the low 16 bits and dividing by 65536 gives 0 up to just under 1: the largest draw,
// 65535, gives about 0.99998.
float RiderRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// The fall animation of a throw by side: 0, 1, 2, 3, then any other.
int32_t ThrowAnimation(uint32_t cause, uint8_t side)
{
    // The two rows differ only at side 2, where a collision plays 25 and a heavy hit 130.
    static constexpr int32_t kCollision[] = {27, 24, 25, 23};
    static constexpr int32_t kHeavy[] = {27, 24, 130, 23};
    // Must come before the lookup, as both tables hold just four entries; a larger side gets the
    // general side fall.
    if (side > 3)
        return kRiderFallSide;
    return cause == BIKE_KNOCK_OFF_HEAVY_HIT ? kHeavy[side] : kCollision[side];
}

}  // namespace

// 1. Thrown off ----------------------------------------------------------------------

bool CBike::KnockOffRider(CVehicle* bike, uint32_t cause, uint8_t side, CPed* ped, bool /*flee*/)
{
    // The rider must still belong to this very bike, so a knock meant for another vehicle changes
    // nothing.
    if (!bike || !ped || ped->m_vehicle != bike)
        return false;
    // Read while the rider still holds the seat, since the objective below depends on which seat
    // it was.
    const bool wasDriver = bike->m_driver == ped;
    if (!ped->IsPlayer())
        ped->SetObjective(wasDriver ? kRiderObjectiveEnterAsDriver : kRiderObjectiveEnterAsPassenger, bike);

    // Facing the way the bike points, turned round when it lies on its back.
    const CMatrix& m = bike->GetMatrix();
    const float heading = bike->GetHeadingForLeavingPed();

    // Taken before the seat empties: a bike left without its driver is stopped.
    const CVector bikeSpeed = bike->m_moveSpeed;
    const CVector at = ped->GetPosition();
    ped->LeaveVehicleAt(at.x, at.y, at.z - 1.0f);
    ped->m_heading = ped->m_targetHeading = heading;
    ped->GetMatrix().SetRotateZKeepPos(heading);

    const float speed2 = bikeSpeed.MagnitudeSqr();
    CVector speed = bikeSpeed;
    CVector push(0.0f, 0.0f, 0.0f);
    int32_t fall = -1;
    switch (cause) {
    case BIKE_KNOCK_OFF_PLACED:
        break;
    case BIKE_KNOCK_OFF_COLLISION:
    case BIKE_KNOCK_OFF_HEAVY_HIT: {
        const CVector& n = bike->m_damageNormal;
        // The rider gets a share of the impulse by the ratio of the masses, negative so that it
        // points against the damage normal. With an impulse of 100, a rider of 70 and a bike of
        // 500 it is 100 * -0.6 * 70 / 500 = -8.4. The test on the mass keeps the division from
        // meeting zero.
        const float share = bike->m_mass > 0.0f ? bike->m_damageImpulse * -0.6f * ped->m_mass / bike->m_mass : 0.0f;
        // The normal steers only the level part of the push. The upward part is drawn at random: 8
        // to 15 for a collision, 3 to 7 for a heavy hit.
        push = CVector(n.x * share, n.y * share,
                       cause == BIKE_KNOCK_OFF_COLLISION ? 8.0f + 7.0f * RiderRandomFraction()
                                                         : 3.0f + 4.0f * RiderRandomFraction());
        fall = ThrowAnimation(cause, side);
        if (cause == BIKE_KNOCK_OFF_COLLISION && ped->IsPlayer())
            ped->Say(kRiderCommentThrown);
        break;
    }
    // The fall stays at -1 here, so a rider thrown into water is neither knocked down nor set
    // dying below.
    case BIKE_KNOCK_OFF_WATER:
        // The splash, and the rider in the water (the ped's own water step swims it on).
        speed = CVector(bikeSpeed.x * 0.2f, bikeSpeed.y * 0.2f, 0.0f);
        DMAudio::Instance().QueueEntitySound(bike->m_audioEntity, kRiderSoundSplash, 0.0f);
        ped->m_physicalFlags.isInWater = 1;
        ped->m_pedFlags.inWater = 1;
        break;
    default: {
        // Placed off quietly: the bike's speed and no push, only the side's fall.
        const bool placed = cause == BIKE_KNOCK_OFF_PLACED_QUIETLY;
        // Sides 1 and 2 both go to the right and side 3 to the left. Fast means over 0.3, compared
        // squared: at 0.5 the square is 0.25, so the rider keeps 0.15 of speed and is pushed 5
        // upward and 6 across. In these matrices "at" points up and "up" points forward.
        if (side == 1 || side == 2 || side == 3) {
            const CVector across = side == 3 ? -m.right : m.right;
            const bool fast = speed2 > 0.09f;
            if (fast && !placed)
                speed *= 0.3f;
            if (!placed)
                push = m.at * (fast ? 5.0f : 4.0f) + across * (fast ? 6.0f : 8.0f);
            fall = side == 3 ? (fast ? 28 : 24) : (fast ? 26 : 23);
        } else if (side == 0) {
            if (!placed) {
                // Side 0 drops the bike's speed for a small hop. Only a slow bike adds the push of
                // 5 upward and 6 backward.
                speed = CVector(0.0f, 0.0f, 0.1f);
                if (speed2 < 0.09f)
                    push = m.at * 5.0f - m.up * 6.0f;
            }
            fall = 130;
        } else {
            fall = kRiderFallSide;
        }
        break;
    }
    }
    ped->m_moveSpeed = speed;
    if (push.MagnitudeSqr() > 0.0f)
        ped->ApplyMoveForce(push);
    // A living rider is knocked down and one without health dies, both with the fall chosen above.
    if (cause != BIKE_KNOCK_OFF_PLACED && cause != BIKE_KNOCK_OFF_WATER && fall >= 0) {
        if (ped->m_health > 0.0f)
            ped->KnockDown(1000, fall, true);
        else
            ped->StartDying(fall, 4.0f, 1.0f);
    }

    // A spot that is not clear: down to the ground, or two lower without one.
    const CVector spot = ped->GetPosition();
    bool blocked = false;
    // Three spheres of radius 0.4 are tried: two above the rider's position and one where the new
    // speed carries it within this step. One hit is enough to call the spot blocked.
    for (const CVector& probe : {spot + CVector(0.0f, 0.0f, 0.5f), spot + CVector(0.0f, 0.0f, 0.8f),
                                 spot + ped->m_moveSpeed * CTimer::GetTimeStep()})
        blocked |= CWorld::TestSphereAgainstWorld(probe, 0.4f, ped, true, true, false, true, false, false) != nullptr;
    bool placed = !blocked;
    if (blocked) {
        CColPoint point{};
        CEntity* hit = nullptr;
        if (!CWorld::ProcessVerticalLine(spot, spot.z - 2.0f, point, hit, true, false, false, false, false, false,
                                         nullptr))
            ped->SetPosition(spot - CVector(0.0f, 0.0f, 2.0f));
    }
    ped->m_leftVehicleTime = CTimer::GetTimeInMilliseconds();
    // False also comes back for a rider who was thrown but landed in a blocked spot, so a caller
    // can't take it to mean that the rider is still seated.
    return placed;
}

// The limit is on the squared speed: 0.07 is a speed of about 0.26. A passenger in the first seat
// rules the jump out at any speed.
bool CBike::CanJumpOffMoving() const { return !m_passengers[0] && m_moveSpeed.MagnitudeSqr() >= 0.07f; }

void CBike::InstallPedHooks(bool on)
{
    // The whole set of services is read, one entry changed and the set written back, so the other
    // entries keep their values.
    CPedDamageServices damage = PedDamageServices_Get();
    if (on)
        damage.knockOffRider = [](CVehicle* bike, uint32_t cause, uint32_t direction, CPed* rider) {
            KnockOffRider(bike, cause, static_cast<uint8_t>(direction), rider, false);
        };
    else
        damage.knockOffRider = nullptr;
    PedDamageServices_Set(&damage);
}

// 2. Seat points and room to get on --------------------------------------------------

void CBike::GetDoorPosition(const CVehicle* bike, CVector& out, const CVector& offset, const CVector& seat)
{
    const CMatrix& m = bike->m_matrix;
    // Forward crossed with the world's up gives a level sideways axis that ignores the lean; the
    // lean is then put back as a sideways shift. It is the sine of the angle: 0 upright, 0.5 at 30
    // degrees to the right, which with a height of 0.8 moves the point 0.4 to the right.
    CVector side = CrossProduct(m.up, CVector(0.0f, 0.0f, 1.0f));
    side.Normalise();
    const CVector up = CrossProduct(side, m.up);
    const float lean = DotProduct(m.at, side);
    const CColModel* col = const_cast<CVehicle*>(bike)->GetColModel();
    const float h = col ? std::max(col->boundingBox.max.z - col->boundingBox.max.x, 0.0f) : 0.0f;
    out = m.position + side * (offset.x + seat.x + lean * h) + m.up * (seat.y - offset.y) + up * (seat.z - offset.z);
}

bool CBike::IsRoomForPedAtDoor(int32_t door, CPed* /*ped*/)
{
    const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex);
    if (!base || base->m_type != MITYPE_VEHICLE)
        return false;
    const auto* info = static_cast<const CVehicleModelInfo*>(base);
    // Doors 9 and 11 use dummy 5 and the others dummy 4; 10 and 11 mirror it to the other side.
    CVector seat = info->m_dummyPositions[door == 9 || door == 11 ? 5 : 4];
    if (door == 10 || door == 11)
        seat.x = -seat.x;
    CVector from = MultiplyMatrixVector(m_matrix, seat);
    // The rider steps off a body width to the side of the seat.
    CVector to = MultiplyMatrixVector(m_matrix, CVector(seat.x + (seat.x < 0.0f ? -0.6f : 0.6f), seat.y, seat.z));
    // With the bike on its back the seat is low down, so both ends of the test are raised to keep
    // them off the ground.
    if (m_matrix.at.z < 0.0f) {
        from.z += 0.5f;
        to.z += 0.5f;
    }
    to.z += 0.5f;
    CVector along = to - from;
    along.Normalise();
    // The line runs 0.6 beyond the target, the radius of the sphere tested next, so a wall just
    // behind the spot is found too.
    const CVector past = to + along * 0.6f;
    if (!CWorld::IsLineOfSightClear(from, past, true, false, false, true, false, false, false))
        return false;
    CEntity* touching = CWorld::TestSphereAgainstWorld(to, 0.6f, this, true, true, true, true, false, false);
    if (touching && touching != this)
        return false;
    bool found = false;
    // No ceiling at all counts as room. With one, 0.6 must be free: a target at 10.0 under a
    // ceiling at 10.5 is refused.
    const float ceiling = CWorld::FindCeilingZFor3DCoord(to.x, to.y, to.z, &found);
    return !found || ceiling - to.z >= 0.6f;
}

// 3. The rider's comments and the horn -----------------------------------------------

void CBike::UpdateDriverComment()
{
    // A timer of 0xFFFF doesn't count as a sounding alarm. While the alarm or the horn runs, the
    // countdown below stands still.
    const bool alarm = m_alarmTimer != 0 && m_alarmTimer != 0xFFFF && GetStatus() != VEHICLE_STATUS_WRECKED;
    if (alarm || m_hornTimer != 0)
        return;
    if (--m_commentDelay != 0)
        return;
    const uint32_t r = GetRandomNumber() & 0x7F;
    // The draw of 0 to 127 less 106 is stored as a signed byte, -106 to 21. A draw of 127 gives
    // 21, which runs out on the 21st counted call.
    m_commentDelay = static_cast<int8_t>(static_cast<uint8_t>(r - 106));
    // The draw that set the delay also picks the act: remainder 0 speaks, 1 speaks and sounds the
    // horn, 2 only sounds the horn. A bike without a driver can still sound it.
    switch (r % 3) {
    case 0:
        if (m_driver)
            m_driver->Say(kRiderCommentBike);
        break;
    case 1:
        if (m_driver)
            m_driver->Say(kRiderCommentBike);
        m_hornTimer = 45;
        break;
    default:
        m_hornTimer = 45;
        break;
    }
}
