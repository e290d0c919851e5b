// The car family's side of towing: its hitch and tow bar points, making and breaking a
// link, setting a car squarely onto the road, and the frame step's link update.
//  1. Hitch and tow bar points
//  2. Making and breaking the link
//  3. Setting the car onto the road
//  4. The frame step's link update
// The link's impulses are TowLink.cpp; the trailer's own operations Trailer.cpp.

#include <cmath>

#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/peds/Ped.h"
#include "src/vehicles/Automobile.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

namespace {

enum : int32_t {
    kTowTruck = 525,
    kTowTractor = 531,
};
// The tow arm's position counts down as it lifts: GetTowBarPosition maps this full value to no
// lift and 0 to the greatest lift.
constexpr float kTowArmFull = 20000.0f;

// A null vehicle matches no list, so GetTowBarPosition can pass its other vehicle through
// unchecked.
bool TowModelIs(const CVehicle* vehicle, std::initializer_list<int32_t> models)
{
    if (!vehicle)
        return false;
    for (int32_t model : models)
        if (vehicle->m_modelIndex == model)
            return true;
    return false;
}

}  // namespace

// 1. Hitch and tow bar points --------------------------------------------------------

bool CAutomobile::GetTowHitchPosition(CVector& out, bool always, CVehicle* /*other*/)
{
    const CColModel* col = GetColModel();
    // Without always the hitch is refused and out stays as it was, so callers must test the result
    // before using the point.
    if (!always || !col)
        return false;
    // The point lies half a unit inside the front of the bounding box. Subtracting the height
    // above the road puts it 0.5 above the ground when the car stands level.
    out = MultiplyMatrixVector(m_matrix, CVector(0.0f, col->boundingBox.max.y - 0.5f, 0.5f - m_heightAboveRoad));
    return true;
}

// Tries the tow arm of the two towing models first, then the CAR_MISC_A frame for the listed
// pairings, and last the front hitch, which still depends on always.
bool CAutomobile::GetTowBarPosition(CVector& out, bool always, CVehicle* other)
{
    const CColModel* col = GetColModel();
    if (col && (m_modelIndex == kTowTruck || m_modelIndex == kTowTractor)) {
        const float d = m_modelIndex == kTowTruck ? -1.05f : -0.6f;
        // Position 0 gives an arm of 0.5, 10000 gives 0.25 and 20000 gives 0, which is added to
        // the bar's height.
        const float arm = 0.5f * (1.0f - static_cast<float>(m_towArmPosition) / kTowArmFull);
        out = MultiplyMatrixVector(m_matrix, CVector(0.0f, col->boundingBox.min.y + d, arm + 0.5f - m_heightAboveRoad));
        return true;
    }
    if (m_frames[CAR_MISC_A]) {
        const bool always20 = TowModelIs(this, {403, 514, 515, 591});
        // Here both sides must match: 485 gets its bar point with 606 behind it, but falls through
        // to the front hitch when other is null or an ordinary car.
        const bool forTrailers =
            TowModelIs(this, {485, 583, 606, 607}) && TowModelIs(other, {606, 607, 608});
        const bool forStairs = m_modelIndex == 552 && TowModelIs(other, {611});
        if (always20 || forTrailers || forStairs) {
            // The frame's LTM is already in world space, so unlike the box points it must not go
            // through m_matrix again.
            const rw::Matrix* ltm = RwFrameGetLTM(m_frames[CAR_MISC_A]);
            out = CVector(ltm->pos.x, ltm->pos.y, ltm->pos.z);
            return true;
        }
    }
    // Any other car offers its front hitch point.
    return CAutomobile::GetTowHitchPosition(out, always, other);
}

// 2. Making and breaking the link ----------------------------------------------------

void CAutomobile::LinkTo(CVehicle* tractor)
{
    // Each slot is registered with the vehicle it points to, which clears it as it goes.
    m_tractor = tractor;
    tractor->RegisterReference(reinterpret_cast<CEntity**>(&m_tractor));
    tractor->m_trailer = this;
    RegisterReference(reinterpret_cast<CEntity**>(&tractor->m_trailer));
    // Taking both vehicles off and adding them again, this car first, settles their places in the
    // moving list afresh after the link is made.
    RemoveFromMovingList();
    AddToMovingList();
    tractor->RemoveFromMovingList();
    tractor->AddToMovingList();
}

bool CAutomobile::SetTowLink(CVehicle* tractor, bool placeNow)
{
    // A car has one tractor at a time; an existing link must go through UnlinkTractor before a new
    // one is accepted.
    if (!tractor || m_tractor)
        return false;
    switch (GetStatus()) {
    case VEHICLE_STATUS_AI:
        return false;
    case VEHICLE_STATUS_AI_HIT:
    case VEHICLE_STATUS_ABANDONED:
    case VEHICLE_STATUS_TOWED:
        break;
    default:
        InitTimers();
        break;
    }
    // The status has to be towed for the link to last: ProcessTowLinks unlinks a car with any
    // other status, unless its own status or its tractor's is DROP_TOW.
    SetStatus(VEHICLE_STATUS_TOWED);
    LinkTo(tractor);
    if (!placeNow) {
        ApplyTowHitchImpulse(true, false);
        return true;
    }
    // The arm is set to half its range before the bar point is read, because GetTowBarPosition
    // works its height out from this value.
    if (TowModelIs(tractor, {kTowTruck, kTowTractor}))
        static_cast<CAutomobile*>(tractor)->m_towArmPosition = 10000;
    // The turn comes before the hitch is read, since the hitch point is computed through m_matrix
    // and would otherwise belong to the old heading.
    m_matrix.SetRotateZKeepPos(tractor->GetMatrix().GetHeading());
    CVector hitch, bar;
    if (!GetTowHitchPosition(hitch, true, tractor) || !tractor->GetTowBarPosition(bar, true, this))
        return false;
    // Shifts the whole car by the gap between the points: a hitch at y 10 and a bar at y 14 move
    // it 4 along y. The road placement then sets height and pitch.
    SetPosition(GetPosition() + (bar - hitch));
    PlaceOnRoadProperly();
    return true;
}

void CAutomobile::UnlinkTractor()
{
    if (!m_tractor)
        return;
    CVehicle* tractor = m_tractor;
    // The tractor's slot is cleared only while it still names this car, so a trailer it has taken
    // since keeps its link.
    if (tractor->m_trailer == this) {
        UnregisterReference(reinterpret_cast<CEntity**>(&tractor->m_trailer));
        tractor->m_trailer = nullptr;
    }
    tractor->UnregisterReference(reinterpret_cast<CEntity**>(&m_tractor));
    m_tractor = nullptr;
}

// The link is dropped whatever the status, but true comes back only when a towed or DROP_TOW
// status was replaced. Without a driver, health 0.5 gives wrecked and 1 gives abandoned.
bool CAutomobile::BreakTowLink()
{
    UnlinkTractor();
    const uint8_t status = GetStatus();
    if (status != VEHICLE_STATUS_TOWED && status != VEHICLE_STATUS_DROP_TOW)
        return false;
    if (m_driver)
        SetStatus(m_driver->IsPlayer() ? VEHICLE_STATUS_PLAYER : VEHICLE_STATUS_AI_HIT);
    else
        SetStatus(m_health >= 1.0f ? VEHICLE_STATUS_ABANDONED : VEHICLE_STATUS_WRECKED);
    return true;
}

// 3. Setting the car onto the road ---------------------------------------------------

void CAutomobile::PlaceOnRoadProperly()
{
    const CColModel* col = GetColModel();
    if (!col)
        return;
    const CVector& at = GetPosition();
    // In this matrix up is the car's forward axis and at is its vertical one.
    const CVector& forward = m_matrix.up;
    const float frontX = at.x + forward.x * col->boundingBox.max.y;
    const float frontY = at.y + forward.y * col->boundingBox.max.y;
    const float rearX = at.x + forward.x * col->boundingBox.min.y;
    const float rearY = at.y + forward.y * col->boundingBox.min.y;
    // Probes from 5 above the car's origin to 5 below. A miss returns the fallback and leaves
    // m_entityBelow alone; when both probes hit, the rear one's entity stays, as it runs last.
    const auto ground = [&](float x, float y, float fallback) {
        CColPoint point{};
        CEntity* hit = nullptr;
        if (CWorld::ProcessVerticalLine(CVector(x, y, at.z + 5.0f), at.z - 5.0f, point, hit, true, false, false,
                                        false, false, false, nullptr)) {
            m_entityBelow = hit;
            return point.point.z;
        }
        return fallback;
    };
    const float hf = ground(frontX, frontY, m_frontGroundZ);
    const float hr = ground(rearX, rearY, m_rearGroundZ);
    const float length = col->boundingBox.max.y - col->boundingBox.min.y;
    // Written as a negated test so that a NaN length is turned away along with zero and negative
    // ones, before the divisions below.
    if (!(length > 0.0f))
        return;
    // Front ground 1 higher than the rear over a length of 4 gives atan(0.25), about 0.245 radians
    // nose up.
    const float a = std::atan((hf - hr) / length);
    // The z of 0 keeps the car free of roll. Facing along +y, right becomes (1, 0, 0) and ahead
    // (0, cos a, sin a).
    const CVector right((frontY - rearY) / length, -(frontX - rearX) / length, 0.0f);
    const CVector ahead(-right.y * std::cos(a), right.x * std::cos(a), std::sin(a));
    m_matrix.right = right;
    m_matrix.up = ahead;
    m_matrix.at = CrossProduct(right, ahead);
    m_matrix.position =
        CVector((frontX + rearX) * 0.5f, (frontY + rearY) * 0.5f, (hf + hr) * 0.5f + GetHeightAboveRoad());
}

// 4. The frame step's link update ----------------------------------------------------

void CAutomobile::ProcessTowLinks()
{
    if (m_trailer) {
        // The time step counts fiftieths of a second, so 1.0 is 20 ms. The timer is unsigned,
        // hence the comparison that stops it at 0 instead of wrapping.
        const uint32_t frameMs = static_cast<uint32_t>(CTimer::GetTimeStep() / 50.0f * 1000.0f);
        m_towHoldTimer = m_towHoldTimer > frameMs ? m_towHoldTimer - frameMs : 0;
    }
    const uint8_t status = GetStatus();
    if (status == VEHICLE_STATUS_TOWED || status == VEHICLE_STATUS_DROP_TOW) {
        CVehicle* tractor = m_tractor;
        // A towed car whose tractor slot has been cleared still needs a new status, which
        // BreakTowLink picks from its driver and health.
        if (!tractor) {
            BreakTowLink();
            return;
        }
        const CVector& ts = tractor->m_moveSpeed;
        const bool moving = ts.x != 0.0f || ts.y != 0.0f || ts.z != 0.0f || m_moveSpeed.MagnitudeSqr() > 0.01f;
        // Each pass runs the tractor's bar first and this car's hitch second. m_tractor is read
        // again rather than the local copy, so a link dropped during an impulse ends the loop.
        for (bool positionPass : {false, true}) {
            if (moving && m_tractor)
                m_tractor->ApplyTowBarImpulse(false, positionPass);
            if (!m_tractor)
                break;
            ApplyTowHitchImpulse(false, positionPass);
        }
    } else if (m_tractor && m_tractor->GetStatus() != VEHICLE_STATUS_DROP_TOW) {
        // Status changed under the link (a driver got in): the link is gone.
        UnlinkTractor();
    }
}
