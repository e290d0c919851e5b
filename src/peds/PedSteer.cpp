// Getting round what stands in a ped's way: the turn towards a corner of an obstacle's
// box that a walking ped takes when it bumps into a car or a small object (a detour point
// held for a while), the line test that tells whether a low obstacle ahead can be stepped
// onto, and the short route of corner points round one obstacle that the follow-path
// state walks. mainThread only.
//
// 1. Helpers
// 2. Steering round an obstacle
// 3. Stepping onto a low obstacle
// 4. Routes round an obstacle
// 5. The follow-path state

#include <cmath>
#include <utility>

#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"

// 1. Helpers --------------------------------------------------------------------------

namespace {

constexpr float kSteerPi = 3.14159265f;
constexpr float kSteerGrow = 0.35f;  // the box's margin all round
constexpr float kSteerRouteClearance = 0.35f;  // a route's corners: a ped's width more
// Tested on a vehicle the ped means to enter; it decides whether doors 9 and 11 get a detour to a
// rear corner instead of an early return.
constexpr int32_t kSteerVehicleFlagFarDoors = 8;
// kSteerFree has to stay 0: the side choice tests these kinds as plain truth values, so K1 && K3
// means that both corners are taken.
enum : int32_t { kSteerFree = 0, kSteerBuilding = 1, kSteerVehicle = 2, kSteerObject = 3 };

uint32_t SteerNow() { return CTimer::GetTimeInMilliseconds(); }

float SteerWrap(float a)
{
    while (a >= kSteerPi)
        a -= 2.0f * kSteerPi;
    while (a < -kSteerPi)
        a += 2.0f * kSteerPi;
    return a;
}

// The destination goes in first and the origin second, the reverse of this helper's own
// parameters.
float SteerHeadingTo(const CVector& from, const CVector& to) { return GetHeadingBetweenPoints(to.x, to.y, from.x, from.y); }

// Sorts a hit for the side choice. Another ped counts as free, so a crowd at a corner does not
// change the way round; whatever is neither ped, building nor vehicle counts as an object.
int32_t SteerKind(const CEntity* hit)
{
    if (!hit || hit->IsPed())
        return kSteerFree;
    if (hit->IsBuilding())
        return kSteerBuilding;
    return hit->IsVehicle() ? kSteerVehicle : kSteerObject;
}

// A point of the obstacle's own axes (x across, y along) in the world, at height z.
CVector SteerToWorld(const CEntity* obstacle, float x, float y, float z)
{
    const CMatrix& m = obstacle->m_matrix;
    CVector p = m.position + m.right * x + m.up * y;
    // The height is overwritten after the transform, so the points of a tilted obstacle still lie
    // level with the ped and the probes between them run flat.
    p.z = z;
    return p;
}

// Looks through the slots first to last, both included. The >= 0 test keeps a slot with a negative
// id from matching an entity whose model index is negative too.
bool SteerIsSpecial(int32_t model, int32_t first, int32_t last)
{
    for (int32_t i = first; i <= last; ++i)
        if (CSpecialModels::ms_aModelIds[i] >= 0 && CSpecialModels::ms_aModelIds[i] == model)
            return true;
    return false;
}

}  // namespace

// 2. Steering round an obstacle --------------------------------------------------------

void CPed::SteerAroundEntity(CEntity* obstacle)
{
    if (!obstacle || m_moveState <= PED_MOVE_STILL)
        return;
    const CColModel* col = obstacle->GetColModel();
    if (!col)
        return;
    const uint32_t now = SteerNow();

    // An ambient ped that bumps into the model in slot 0 flees from it for 5000 ms instead of
    // taking a detour. Running and sprinting peds keep their pace, others are set walking, and no
    // detour field is touched.
    if (m_origin == PED_ORIGIN_AMBIENT && SteerIsSpecial(obstacle->m_modelIndex, 0, 0)) {
        SetFleeEntity(obstacle, 5000);
        m_pedFlags.followPathNodes = 1;
        m_nextPathNode = nullptr;
        if (m_moveState != PED_MOVE_RUN && m_moveState != PED_MOVE_SPRINT)
            SetMoveState(PED_MOVE_WALK);
        return;
    }

    // The box in the obstacle's axes, widened all round.
    CVector lo = col->boundingBox.min;
    CVector hi = col->boundingBox.max;
    float reach = 8.0f;
    float radius;
    bool mirrored = false;
    // Models in slots 1 to 3 get a box of their own. One at most 0.57 high is scaled by 1.2; a
    // taller one is shifted 0.25 towards negative x, and its reach of 0.75 caps the hold time
    // below, at 420 ms for a walking ped instead of 4480.
    if (SteerIsSpecial(obstacle->m_modelIndex, 1, 3)) {
        if (hi.z - lo.z <= 0.57f) {
            lo = lo * 1.2f;
            hi = hi * 1.2f;
        } else {
            lo.x -= 0.25f;
            hi.x -= 0.25f;
            reach = 0.75f;
        }
        radius = 0.4f;
    } else {
        const float widened = (hi.x - lo.x) + 2.0f * kSteerGrow;
        // The probe radius is a tenth of the length but at least 0.5, then capped by half the
        // height and half the widened width. A box 2 wide, 4.5 long and 1.5 high gives max(0.45,
        // 0.5) = 0.5, below both caps of 0.75 and 1.35. A negative result can only come from a box
        // whose maximum lies below its minimum.
        radius = std::fmin(std::fmin(std::fmax(0.1f * (hi.y - lo.y), 0.5f), 0.5f * (hi.z - lo.z)), 0.5f * widened);
        if (radius < 0.0f) {
            // An inside-out box: its detour point is taken on the other side.
            mirrored = true;
            radius = -radius;
        }
    }
    const float xL = lo.x - kSteerGrow;
    const float xR = hi.x + kSteerGrow;
    const float yB = lo.y - kSteerGrow;
    const float yF = hi.y + kSteerGrow;
    // The angle at the box's centre between its long axis and a corner. For a grown box of 2.7 by
    // 5.2 it is about 0.48 rad, or 27 degrees.
    const float u = std::atan2(xR - xL, yF - yB);
    const CVector& at = GetPosition();
    const CVector centre = SteerToWorld(obstacle, 0.5f * (lo.x + hi.x), 0.5f * (lo.y + hi.y), at.z);
    const float a = obstacle->m_matrix.GetHeading();
    const float toCentre = SteerHeadingTo(at, centre);
    // The obstacle's heading measured against the ped's heading to the centre. Near 0 the ped
    // looks the way the obstacle faces and so stands at its rear; near pi in size it stands before
    // its front. In between, z > 0 puts it at the left side and z <= 0 at the right.
    const float z = SteerWrap(a - toCentre);
    const float t = std::fabs(z);
    // Despite the names, atEnd is the rear end and behind is the front end: the corner picked
    // further down lies on yB for the first and on yF for the second.
    const bool atEnd = t < u;
    const bool behind = t > kSteerPi - u;

    // Scales how long the detour is held: a walking ped holds it four times as long as a running
    // one, while a jogging ped and a player get no hold time.
    float k;
    if (!IsPlayer())
        k = m_moveState == PED_MOVE_WALK ? 2.0f : m_moveState == PED_MOVE_JOG ? 0.0f : 0.5f;
    else
        k = 0.0f;  // players hold no detour: no aiming zoom widens it
    // The ped is heading for this very vehicle to get in, so the door it wants (8 and 9 on the
    // right, 10 and 11 on the left) can overrule the free choice of side.
    const bool entering = obstacle == m_seekTarget && obstacle->IsVehicle() &&
                          (m_objective == 17 || m_objective == 18 || m_objective == 31);
    const bool farDoors = entering && static_cast<CVehicle*>(obstacle)->GetFlag(kSteerVehicleFlagFarDoors);
    if (entering && IsPlayer())
        k = 0.0f;
    const uint16_t door = m_vehicleDoor;
    const bool leftDoor = door == 10 || door == 11;
    const bool rightDoor = door == 8 || door == 9;

    // The side is chosen afresh only for another obstacle or once the timer has run out. Between
    // those moments the stored side holds, so a ped that bumps into the same car again does not
    // change its mind at each touch.
    if (obstacle != m_obstacle || now > m_obstacleTimer) {
        // Starts from the side stored last. Where none of the rules below applies, that side
        // stays, except at the rear end with d <= 0, which writes 0. Side 0 means no forced way:
        // at either end the sign of d then picks the edge.
        int32_t side = m_detourSide;
        if (!obstacle->IsVehicle()) {
            side = 0;
        } else {
            int32_t K[4] = {kSteerFree, kSteerFree, kSteerFree, kSteerFree};  // FL, FR, BR, BL
            if (!mirrored) {
                // Sets the sphere centres in from the grown corners. With radius 0.5 the inset is
                // 0.35, the same as the margin, so each sphere sits on the box's own corner and
                // reaches out past it. A mirrored box skips the spheres and relies on the edge
                // lines alone.
                const float in = 0.7f * radius;
                const float cx[4] = {xL + in, xR - in, xR - in, xL + in};
                const float cy[4] = {yF - in, yF - in, yB + in, yB + in};
                for (int32_t i = 0; i < 4; ++i)
                    K[i] = SteerKind(CWorld::TestSphereAgainstWorld(SteerToWorld(obstacle, cx[i], cy[i], at.z), radius,
                                                                    obstacle, true, true, false, true, false, false));
            }
            // Runs a line across one end, 0.3 beyond the grown box, to find things that stand
            // between the two corner spheres. It is called only when both corners came out free,
            // and a hit marks both of them.
            auto probeEdge = [&](float x0, float x1, float y, int32_t& k0, int32_t& k1) {
                CColPoint point{};
                CEntity* hit = nullptr;
                if (CWorld::ProcessLineOfSight(SteerToWorld(obstacle, x0, y, at.z), SteerToWorld(obstacle, x1, y, at.z),
                                               point, hit, true, true, false, true, false, false, false, false) &&
                    hit && hit != obstacle)
                    k0 = k1 = SteerKind(hit);
            };
            if (K[0] == kSteerFree && K[1] == kSteerFree)
                probeEdge(xL - 0.3f, xR + 0.3f, yF + 0.3f, K[0], K[1]);
            if (K[2] == kSteerFree && K[3] == kSteerFree)
                probeEdge(xR + 0.3f, xL - 0.3f, yB - 0.3f, K[2], K[3]);

            const int32_t K1 = K[0], K2 = K[1], K3 = K[2], K4 = K[3];
            auto wall = [](int32_t v) { return v == kSteerBuilding; };
            // Where the ped wants to go as seen from the line to the centre: positive is to its
            // left. At the rear that is the obstacle's left edge, but at the front the ped faces
            // the other way and it is the right edge.
            const float d = SteerWrap(m_targetHeading - toCentre);
            // With both rear corners and the front left one taken, no way round is forced. In the
            // cases after this one a building at a corner that is looked at decides alone, while a
            // vehicle or object counts only if the corners compared with it are free.
            if (K1 && K3 && K4) {
                side = 0;
            } else if (!atEnd && !behind) {
                if (z <= 0.0f && d >= 0.0f) {
                    if (wall(K3) || wall(K4) || (!K1 && !K2 && (K3 || K4)))
                        side = 1;
                } else if (z <= 0.0f) {
                    if (wall(K2) || wall(K1) || (!K3 && !K4 && (K2 || K1)))
                        side = 4;
                } else if (d <= 0.0f) {
                    if (wall(K4) || wall(K3) || (!K1 && !K2 && (K4 || K3)))
                        side = 2;
                } else if (wall(K1) || wall(K2) || (!K3 && !K4 && (K1 || K2))) {
                    side = 3;
                }
            } else if (atEnd) {
                if (d <= 0.0f)
                    side = wall(K3) || (!K1 && !K4 && K3) ? 1 : 0;
                else if (wall(K4) || (!K2 && !K3 && K4))
                    side = 2;
            } else {
                if (d >= 0.0f) {
                    if (wall(K2) || (K2 && !K1 && !K4))
                        side = 4;
                } else if (wall(K1) || (K1 && !K2 && !K3)) {
                    side = 3;
                }
            }
            // The way to the wanted door beats the corner findings: side goes back to 0 when the
            // ped already stands along the door's side, or stands at either end and wants a left
            // door.
            if (entering) {
                const bool doorSide = (rightDoor && z <= 0.0f) || (leftDoor && z > 0.0f);
                if ((!atEnd && !behind && doorSide) || ((atEnd || behind) && leftDoor))
                    side = 0;
            }
        }
        m_detourSide = static_cast<uint16_t>(side);
    }
    SetRef(m_obstacle, obstacle);
    // Adds 512 to 66047 ms. Each bump renews it, also when the side was kept, so the side outlives
    // a long run of contacts. It is set before the early returns below, which therefore remember
    // the obstacle too.
    m_obstacleTimer = now + 512 + static_cast<uint32_t>(GetRandomNumber() & 0xFFFF);

    // The edge to walk to and the end of the box it lies at: sideways at an end, along a
    // long side, or round the far end; the corner there is the detour point.
    const int32_t side = m_detourSide;
    const float d = SteerWrap(m_targetHeading - toCentre);
    bool leftEdge;
    bool frontEnd;
    if (atEnd) {
        // Leaves the target heading and the detour point as they were. The same test on the long
        // sides works the other way: there doors 9 and 11 of such a vehicle are the case that does
        // get a detour, to the rear corner.
        if (entering && farDoors && (door == 9 || door == 11))
            return;
        leftEdge = (entering && leftDoor) || side == 1 || side == 4 || (side == 0 && d > 0.0f);
        frontEnd = false;
    } else if (!behind) {
        const bool doorSide = (rightDoor && z <= 0.0f) || (leftDoor && z > 0.0f);
        bool back;
        if (entering && doorSide) {
            if (!(farDoors && (door == 9 || door == 11)))
                return;
            back = true;
        } else if (z <= 0.0f) {
            back = side == 3 || side == 4 || (side == 0 && d < 0.0f);
        } else {
            back = side == 1 || side == 2;
        }
        frontEnd = !back;
        leftEdge = z > 0.0f;
    } else {
        const bool right = entering ? !leftDoor : (side == 2 || side == 3 || (side == 0 && d > 0.0f));
        leftEdge = !right;
        frontEnd = true;
    }
    float x = leftEdge ? xL : xR;
    if (mirrored)
        x = -x;
    const CVector corner = SteerToWorld(obstacle, x, frontEnd ? yF : yB, at.z);
    m_detourPoint[0] = corner.x;
    m_detourPoint[1] = corner.y;
    const float previous = m_targetHeading;
    float wanted = SteerHeadingTo(at, corner);
    // After a hit the ped first turns opposite to the obstacle's heading instead of towards the
    // corner. The exact comparison works because the value stored by the last call is computed the
    // same way: if the obstacle has not turned since, this call takes the corner heading, so
    // repeated hits alternate between the two.
    if (m_pedFlags.hitObstacle && wanted != m_heading && a + kSteerPi != previous)
        wanted = a + kSteerPi;
    m_targetHeading = wanted;
    const float dx = corner.x - at.x;
    const float dy = corner.y - at.y;
    const float span = std::fmin(reach, std::fmax(0.5f, std::sqrt(dx * dx + dy * dy)));
    // Hold time in milliseconds from the clamped distance: a walking ped 3 units from the corner
    // gets 280 * 3 * 2 = 1680 ms, a running one 420. With k at 0 the timer equals now.
    m_stuckTimer = now + static_cast<uint32_t>(280.0f * span * k);
}

// 3. Stepping onto a low obstacle -------------------------------------------------------

bool CPed::CanStepOnto(const CVector* normal)
{
    constexpr uint8_t kSteerSurfaceSteps = 19;
    if (m_surfaceType == kSteerSurfaceSteps)
        return true;
    const CVector& at = GetPosition();
    const CVector forward = m_matrix.up;
    CVector start;
    CVector end;
    // No normal, or one that is nearly level, means an upright face: the line then runs straight
    // ahead of the ped, 0.15 below its position. A normal steeper than 0.9 in z is almost flat
    // ground and gives false without a test.
    if (!normal || normal->z <= 0.17f) {
        start = at - CVector(0.0f, 0.0f, 0.15f);
        end = start + forward;
    } else if (normal->z > 0.9f) {
        return false;
    } else {
        const CColModel* col = GetColModel();
        float lowest = 0.0f;
        float radius = 0.0f;
        if (col && col->numSpheres > 0 && col->spheres) {
            int32_t low = 0;
            for (int32_t i = 1; i < col->numSpheres; ++i)
                if (col->spheres[i].center.z < col->spheres[low].center.z)
                    low = i;
            lowest = col->spheres[low].center.z;
            radius = col->spheres[low].radius;
        }
        // Starts at the height where the ped's lowest sphere touches a surface with this normal,
        // raised by 0.05 to clear it. Without spheres both terms are 0 and the ped's own height is
        // used.
        start = CVector(at.x, at.y, at.z + lowest - radius * normal->z + 0.05f);
        const float flat = std::sqrt(normal->x * normal->x + normal->y * normal->y);
        if (normal->z > 0.5f && flat > 0.0f) {
            // On slopes gentler than 60 degrees the line runs uphill, against the flat part of the
            // normal. A normal of (0.6, 0, 0.8) with radius 0.35 gives min(3.33, 4) * 1.21, about
            // 4.03 units.
            const float length = std::fmin(2.0f / flat, 4.0f) * (1.0f + radius * flat);
            end = start - CVector(normal->x / flat, normal->y / flat, 0.0f) * length;
        } else {
            end = start + forward * (1.0f + radius * flat);
        }
    }
    return CWorld::IsLineOfSightClear(start, end, true, false, false, true, false, false, false);
}

// 4. Routes round an obstacle -------------------------------------------------------------

void CPed::SetPathAroundEntity(CEntity* obstacle)
{
    // Passing radius 0 makes SetFollowPath use its default of 20. A walking ped gets 2000 ms for
    // the route, others 250.
    SetFollowPath(m_moveState, obstacle, m_objectiveTarget, m_moveState == PED_MOVE_WALK ? 2000 : 250, m_seekPosition,
                  0.0f);
}

// Returns true only when a new route was built. False also covers a ped that is already on a
// fitting route round the same obstacle, so a caller can't read it as having no path.
bool CPed::SetFollowPath(int32_t moveState, CEntity* obstacle, CEntity* target, uint32_t durationMs,
                         const CVector& at, float radius)
{
    if (m_state == PED_STATE_FOLLOW_PATH && obstacle == m_pathObstacle) {
        if (target && target == m_pathTarget && (target->GetPosition() - m_pathTargetPosition).Magnitude() < 1.0f)
            return false;
        // With an obstacle and no target on either side the running route is kept even if the
        // requested position has moved; the distance counts only for routes without an obstacle.
        if (!target && !m_pathTarget && (obstacle || (at - m_pathTargetPosition).Magnitude() < 1.0f))
            return false;
    }
    m_pathEndTime = SteerNow() + durationMs;
    SetRef(m_pathObstacle, obstacle);
    SetRef(m_pathTarget, target);
    m_seekDistance = 0.5f;
    // Only a ped target supplies its own position. For any other target, or none, the goal is the
    // seek position while the ped is seeking one, and otherwise the point passed in.
    if (target && target->IsPed())
        m_pathTargetPosition = target->GetPosition();
    else
        m_pathTargetPosition = m_state == PED_STATE_SEEK_POS ? m_seekPosition : at;
    m_pathRadius = radius > 0.0f ? radius : 20.0f;
    // Running is the one pace carried over; a sprinting or jogging ped walks its route.
    m_pathMoveState = moveState == PED_MOVE_RUN ? PED_MOVE_RUN : PED_MOVE_WALK;
    if (!obstacle)
        return BuildRouteByPathNodes();
    return BuildRouteAroundEntity();
}

bool CPed::BuildRouteAroundEntity()
{
    const CEntity* obstacle = m_pathObstacle;
    const CColModel* col = obstacle ? obstacle->GetColModel() : nullptr;
    // Shared way out for every failure: it clears the end time and, if the ped was already
    // following a path, puts back the state it had before, so that it isn't left in the follow
    // state without a route.
    auto noDetour = [this]() {
        m_pathEndTime = 0;
        if (m_state == PED_STATE_FOLLOW_PATH) {
            ClearFollowPath();
            RestorePreviousState();
        }
        return false;
    };
    if (!col)
        return noDetour();

    // The grown box's corners, counter-clockwise seen from above, at the ped's height. The
    // box grows by the ped's own width as well: a ped that takes a corner within the
    // route's arrival distance would otherwise walk into a box-shaped body and stick.
    const CVector at = GetPosition();
    const CBox& box = col->boundingBox;
    const float grow = kSteerGrow + kSteerRouteClearance;
    CVector c[4] = {SteerToWorld(obstacle, box.min.x - grow, box.min.y - grow, at.z),
                    SteerToWorld(obstacle, box.max.x + grow, box.min.y - grow, at.z),
                    SteerToWorld(obstacle, box.max.x + grow, box.max.y + grow, at.z),
                    SteerToWorld(obstacle, box.min.x - grow, box.max.y + grow, at.z)};
    // Rolled over, the obstacle's x axis points the other way seen from above, which would make
    // the corners run clockwise and turn the normals inward. Swapping each pair restores the
    // order.
    if (obstacle->IsVehicle() && static_cast<const CVehicle*>(obstacle)->IsUpsideDown()) {
        std::swap(c[0], c[1]);
        std::swap(c[2], c[3]);
    }
    // Side k runs from corner k - 1 to corner k; its normal points out.
    CVector n[4];
    for (int32_t k = 0; k < 4; ++k) {
        const CVector& from = c[(k + 3) % 4];
        CVector along = c[k] - from;
        along.z = 0.0f;
        const float length = along.Magnitude();
        // For corners running counter-clockwise (y, -x) points out: the rear side from (0, 0) to
        // (2, 0) gets (0, -1). A side without length gets a zero normal, so outside() returns 0
        // for it and it can't become entry or exit.
        n[k] = length > 0.0f ? CVector(along.y / length, -along.x / length, 0.0f) : CVector(0.0f, 0.0f, 0.0f);
    }
    auto outside = [&](int32_t k, const CVector& p) {
        const CVector& from = c[(k + 3) % 4];
        return (p.x - from.x) * n[k].x + (p.y - from.y) * n[k].y;
    };
    auto crossing = [&](int32_t k, const CVector& p, const CVector& q) {
        const float dp = outside(k, p);
        const float dq = outside(k, q);
        // Fraction of the way from p to q at which the side is met: distances of 3 and -1 give 3 /
        // 4 = 0.75. Equal distances would divide by zero, so p itself is returned.
        const float f = dp != dq ? dp / (dp - dq) : 0.0f;
        return p + (q - p) * f;
    };

    CVector start = at;
    CVector end = m_pathTargetPosition;
    end.z = at.z;
    bool apart = false;
    for (int32_t k = 0; k < 4; ++k) {
        const float ds = outside(k, start);
        const float de = outside(k, end);
        // Both points lie on or beyond the same side, so the straight way does not pass through
        // the box. They are pushed to at least 0.1 outside it, which keeps a ped touching the box
        // from counting as inside.
        if (ds >= -0.1f && de >= -0.1f) {
            if (ds < 0.1f)
                start = start + n[k] * (0.1f - ds);
            if (de < 0.1f)
                end = end + n[k] * (0.1f - de);
            apart = true;
        } else if (ds < -0.1f && de > 0.1f) {
            end = crossing(k, start, end);
        } else if (de < -0.1f && ds > 0.1f) {
            start = crossing(k, start, end);
        }
    }
    if (!apart) {
        // The line through the ped and the target cut by the box's bounding circle.
        const CVector centre = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        float r = 0.0f;
        for (const CVector& corner : c)
            r = std::fmax(r, std::hypot(corner.x - centre.x, corner.y - centre.y));
        // The extra tenth puts the circle outside all the corners, so both cut points lie clear of
        // the box even when the ped stands against it. They replace whatever the loop above did to
        // start and end.
        r *= 1.1f;
        float dx = m_pathTargetPosition.x - at.x;
        float dy = m_pathTargetPosition.y - at.y;
        const float length = std::hypot(dx, dy);
        if (length <= 0.0f)
            return noDetour();
        dx /= length;
        dy /= length;
        const float ox = at.x - centre.x;
        const float oy = at.y - centre.y;
        const float b = ox * dx + oy * dy;
        // Solves for the distances along the line at which the circle is met. A ped 5 units from
        // the centre, heading straight through a circle of radius 3, has b = -5 and disc = 9,
        // which gives cuts 2 and 8 units ahead. A negative disc means that the line misses the
        // circle.
        const float disc = b * b - (ox * ox + oy * oy - r * r);
        if (disc < 0.0f)
            return noDetour();
        const float root = std::sqrt(disc);
        start = CVector(at.x + dx * (-b - root), at.y + dy * (-b - root), at.z);
        end = CVector(at.x + dx * (-b + root), at.y + dy * (-b + root), at.z);
    }
    int32_t entry = -1;
    int32_t exit = -1;
    for (int32_t k = 0; k < 4; ++k) {
        const float ds = outside(k, start);
        const float de = outside(k, end);
        if (ds > 0.0f && de < 0.0f) {
            entry = k;
            start = crossing(k, start, end);
        } else if (ds < 0.0f && de > 0.0f) {
            exit = k;
            end = crossing(k, start, end);
        }
    }
    if (entry < 0 || exit < 0)
        return noDetour();

    // Two ways round: backwards from where the entry side begins to where the exit side
    // ends, and forwards from where the entry side ends to where the exit side begins.
    struct Route
    {
        // Room for the ped's position, up to four corners and the target.
        CVector points[6];
        int32_t count = 0;
        float length = 0.0f;
        int32_t blockedAt = -1;
        CEntity* blocker = nullptr;
    };
    Route routes[2];
    const CVector target(m_pathTargetPosition.x, m_pathTargetPosition.y, at.z);
    for (int32_t which = 0; which < 2; ++which) {
        Route& route = routes[which];
        route.points[route.count++] = at;
        // With entry at side 1 (rear) and exit at side 3 (front), the first way takes corners 0
        // and 3 along the left, the second corners 1 and 2 along the right.
        int32_t corner = which == 0 ? (entry + 3) % 4 : entry;
        const int32_t last = which == 0 ? exit : (exit + 3) % 4;
        for (int32_t guard = 0; guard < 4; ++guard) {
            route.points[route.count++] = c[corner];
            if (corner == last)
                break;
            corner = which == 0 ? (corner + 3) % 4 : (corner + 1) % 4;
        }
        route.points[route.count++] = target;
        const CVector middle = (c[0] + c[1] + c[2] + c[3]) * 0.25f;
        for (int32_t leg = 0; leg + 1 < route.count; ++leg) {
            const CVector& p = route.points[leg];
            const CVector& q = route.points[leg + 1];
            route.length += std::hypot(q.x - p.x, q.y - p.y);
            // Only the first blocked leg is recorded, but the loop goes on so that length covers
            // the whole route.
            if (route.blockedAt >= 0)
                continue;
            CVector side(-(q.y - p.y), q.x - p.x, 0.0f);
            const float sideLength = side.Magnitude();
            if (sideLength > 0.0f)
                side = side * (0.5f / sideLength);
            // Turns the half-unit shift away from the box's middle, so the second line tests the
            // outer flank of the ped's path rather than the obstacle it is rounding.
            if ((q.x - middle.x) * side.x + (q.y - middle.y) * side.y < 0.0f)
                side = side * -1.0f;
            for (const CVector& shift : {CVector(0.0f, 0.0f, 0.0f), side}) {
                CColPoint point{};
                CEntity* hit = nullptr;
                if (!CWorld::ProcessLineOfSight(p + shift, q + shift, point, hit, true, true, true, true, false, false,
                                                false, false) ||
                    !hit)
                    continue;
                if (hit == this || hit == m_pathObstacle || hit == m_seekTarget)
                    continue;
                if (hit->IsPed()) {
                    const auto* other = static_cast<const CPed*>(hit);
                    const CVector& f = other->m_matrix.up;
                    // A ped that isn't idle and faces along the leg is expected to move on and
                    // does not block, unless its own objective is this ped.
                    if (other->m_state != PED_STATE_IDLE && f.x * (q.x - p.x) + f.y * (q.y - p.y) >= 0.0f &&
                        other->m_objectiveTarget != this)
                        continue;
                }
                route.blockedAt = leg;
                route.blocker = hit;
                break;
            }
        }
    }
    const Route& one = routes[0];
    const Route& two = routes[1];
    const Route* chosen;
    // A clear way beats a blocked one, and of two clear ones the shorter wins, with a tie going to
    // the second. If both are blocked, one that is free on its first leg beats one that is not.
    if (one.blockedAt < 0 && two.blockedAt < 0) {
        chosen = one.length < two.length ? &one : &two;
    } else if (one.blockedAt < 0) {
        chosen = &one;
    } else if (two.blockedAt < 0) {
        chosen = &two;
    } else if (one.blockedAt == 0 && two.blockedAt > 0) {
        chosen = &two;
    } else if (one.blockedAt > 0 && two.blockedAt == 0) {
        chosen = &one;
    } else {
        const CColModel* b1 = one.blocker->GetColModel();
        const CColModel* b2 = two.blocker->GetColModel();
        const float r1 = b1 ? b1->boundingSphere.radius : 0.0f;
        const float r2 = b2 ? b2->boundingSphere.radius : 0.0f;
        // Blocked equally early or late, the way whose blocker has the smaller bounding sphere is
        // taken, and equal radii give the second. A blocker without a collision model counts as
        // radius 0.
        chosen = (one.blocker == two.blocker && !(one.length < two.length)) || r1 >= r2 ? &two : &one;
    }

    ClearFollowPath();
    int32_t count = 0;
    // Starts at 1 because point 0 is where the ped already stands.
    for (int32_t i = 1; i < chosen->count && count < 8; ++i) {
        CPedRoutePoint& point = m_customPathPoints[count];
        // Route points keep eighths of a unit.
        point.position = CVector(std::trunc(chosen->points[i].x * 8.0f) / 8.0f,
                                 std::trunc(chosen->points[i].y * 8.0f) / 8.0f,
                                 std::trunc(chosen->points[i].z * 8.0f) / 8.0f);
        point.nodeIndex = -1;
        // The list points into the ped's own m_customPathPoints, so these entries are valid only
        // until the next route overwrites that array.
        m_pathNodes[count] = &point;
        ++count;
    }
    m_pathNodeCount = static_cast<int16_t>(count);
    if (count == 0)
        return noDetour();
    m_pathNodeIndex = 0;
    m_currentPathPoint = static_cast<CPedRoutePoint*>(m_pathNodes[0]);
    // A reroute must not store again: the saved state would then be the follow state itself, and
    // restoring it would not bring back what the ped was doing before.
    if (m_state != PED_STATE_FOLLOW_PATH)
        StoreCurrentState();
    m_state = PED_STATE_FOLLOW_PATH;
    SetMoveState(m_pathMoveState);
    return true;
}

// 5. The follow-path state -------------------------------------------------------------------

bool CPed::GetNextPathPoint(CVector* point)
{
    if (m_pathNodeCount <= 0 || m_pathNodeIndex >= m_pathNodeCount)
        return false;
    const auto* current = static_cast<const CPedRoutePoint*>(m_pathNodes[m_pathNodeIndex]);
    if (!current)
        return false;
    const CVector taken = current->position;
    const CVector& at = GetPosition();
    // On arrival the index moves on, but the caller still gets the point just reached; the next
    // one comes with the following call. Reaching the last point returns false with *point
    // untouched and leaves the index equal to the count, which ProcessFollowPath reads as the end
    // of the route.
    if (std::hypot(taken.x - at.x, taken.y - at.y) < m_seekDistance) {
        ++m_pathNodeIndex;
        if (m_pathNodeIndex < m_pathNodeCount)
            m_currentPathPoint = static_cast<CPedRoutePoint*>(m_pathNodes[m_pathNodeIndex]);
    }
    if (m_pathNodeIndex >= m_pathNodeCount)
        return false;
    *point = taken;
    return true;
}

void CPed::ProcessFollowPath()
{
    const uint32_t now = SteerNow();
    m_currentPathPoint = m_pathNodeIndex < m_pathNodeCount && m_pathNodeIndex >= 0
                             ? static_cast<CPedRoutePoint*>(m_pathNodes[m_pathNodeIndex])
                             : nullptr;
    // An end time of 0 means no time limit here, so the route then ends only by running out of
    // points.
    if ((m_pathEndTime == 0 || now <= m_pathEndTime) && m_currentPathPoint) {
        // Takes the ped's own height, so the route is followed in the plane only.
        m_seekPosition = CVector(m_currentPathPoint->position.x, m_currentPathPoint->position.y, GetPosition().z);
        if (Seek() && m_pathNodeIndex >= m_pathNodeCount) {
            ClearFollowPath();
            const uint32_t left = m_pathEndTime > now ? m_pathEndTime - now : 0;
            // All points are done but the goal may have moved, so another route is asked for with
            // just the time that remains; the repeated requests don't extend the original limit.
            SetFollowPath(m_pathMoveState, m_pathObstacle, m_pathTarget, left, m_pathTargetPosition, m_pathRadius);
        }
        return;
    }
    ClearFollowPath();
    m_pathEndTime = 0;
    // A route that ran out (or whose time is over) hands the ped back to what it was
    // doing; left in the state it would wait there for good.
    if (m_state == PED_STATE_FOLLOW_PATH)
        RestorePreviousState();
}
