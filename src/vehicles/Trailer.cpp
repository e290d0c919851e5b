// The trailer kind of car.
//  1. Construction and the suspension lines (four wheels and two legs)
//  2. The frame step: the car's, then the legs
//  3. Hitching: the hookup point, the tow bar of trailers that tow trailers, the link

#include "src/vehicles/Trailer.h"

#include <algorithm>
#include <cmath>

#include "platform/rw/Core.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"

namespace {

enum : int32_t {
    kTrailerModelTowsA = 606,  // trailers without legs that tow further trailers
    kTrailerModelTowsB = 607,
    kTrailerModelNoAutoHitch = 610,
    kTrailerModelTowTruck = 525,
    kTrailerHookupDummy = 9,
    kTrailerNearbyMax = 16,
};

bool TrailerTowsTrailers(int32_t model) { return model == kTrailerModelTowsA || model == kTrailerModelTowsB; }

// A trailer in either status counts as towed, so its legs fold and it gets no leg grip. The hitch
// search at the end of ProcessControl tests only VEHICLE_STATUS_TOWED.
bool TrailerTowed(uint8_t status) { return status == VEHICLE_STATUS_TOWED || status == VEHICLE_STATUS_DROP_TOW; }

// The type check comes before the cast, so a model of another kind gives null just as an unknown
// one does. Callers must handle null.
const CVehicleModelInfo* TrailerModelInfo(int32_t modelIndex)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
}

}  // namespace

// 1. Construction and the suspension lines -------------------------------------------

CTrailer::CTrailer(int32_t modelIndex, uint8_t createdBy) : CAutomobile(modelIndex, createdBy, false)
{
    // Set before SetupSuspensionLines, which asks HasLegs() whether to lay out lines for the legs.
    m_legState = TrailerTowsTrailers(modelIndex) ? kTrailerNoLegs : 1.0f;
    m_vehicleType = VEHICLE_TYPE_TRAILER;
    SetupSuspensionLines();
    m_suspensionLinesBuilt = 1;
    SetStatus(VEHICLE_STATUS_ABANDONED);
}

// Leaves the wheel lines to the car's setup and adds one line per leg behind them in the same
// array, so that ProcessSuspension finds leg i at kCarWheels + i.
void CTrailer::SetupSuspensionLines()
{
    if (!HasLegs()) {
        CAutomobile::SetupSuspensionLines();
        return;
    }
    CColModel* col = GetColModel();
    const CVehicleModelInfo* info = TrailerModelInfo(m_modelIndex);
    if (!col || !info)
        return;
    if (!col->lines || col->numLines < kTrailerLines) {
        if (!col->ownsArrays) {
            // The legs need lines the model does not own room for: it stands on its wheels.
            m_legState = kTrailerNoLegs;
            CAutomobile::SetupSuspensionLines();
            return;
        }
        // Every entry gets a valid downward line before the old array is released. The old lines
        // are not copied over, so the setup calls below must follow.
        CColLine* lines = static_cast<CColLine*>(rw::engineMalloc(sizeof(CColLine) * kTrailerLines, rw::MEMHINT_EVENT));
        for (int32_t i = 0; i < kTrailerLines; ++i)
            lines[i].Set(CVector(0, 0, 0), CVector(0, 0, -1));
        rw::engineFree(col->lines);
        col->lines = lines;
        col->numLines = kTrailerLines;
    }
    // Must run once the array has its final size and before the loop below, which replaces the
    // wheel positions.
    CAutomobile::SetupSuspensionLines();
    // The wheels rest at half their scale under the rest height, front and rear alike.
    for (int32_t i = 0; i < kCarWheels; ++i) {
        // Wheels 0 and 2 are the front pair. With a scale of 0.8 and a height above road of 1.0
        // the wheel rests at 0.4 - 1.0 = -0.6.
        const float scale = (i == 0 || i == 2) ? info->m_wheelScale : info->m_wheelScale2;
        m_wheelPosition[i] = 0.5f * scale - m_heightAboveRoad;
    }
    const CVector& lo = col->boundingBox.min;
    const CVector& hi = col->boundingBox.max;
    // Each leg line drops from the top to the bottom of the box at a front corner, the right one
    // first and then the left.
    col->lines[kCarWheels].Set(CVector(hi.x, hi.y, hi.z), CVector(hi.x, hi.y, lo.z));
    col->lines[kCarWheels + 1].Set(CVector(lo.x, hi.y, hi.z), CVector(lo.x, hi.y, lo.z));
}

void CTrailer::ResetSuspension()
{
    CAutomobile::ResetSuspension();
    // A ratio of 1 means no contact, since a leg touches only while its ratio is below the leg
    // limit.
    m_supportRatio[0] = m_supportRatio[1] = 1.0f;
    if (!HasLegs())
        return;
    m_legState = TrailerTowed(GetStatus()) ? 0.0f : 1.0f;
}

// 2. The frame step ------------------------------------------------------------------

void CTrailer::ProcessControl()
{
    const bool towed = TrailerTowed(GetStatus());
    // Copied before the car's step, so that this frame's step already brakes with the tractor.
    if (towed && HasLegs() && m_tractor)
        m_brakePedal = m_tractor->m_brakePedal;
    CAutomobile::ProcessControl();
    // Works with the leg limit set in the previous frame. The new limit and the reset of the
    // ratios come after it, ready for the next contact search.
    ProcessSuspension();

    if (HasLegs()) {
        const float step = CTimer::GetTimeStep();
        if (towed) {
            // Folding from fully lowered takes 1 / 0.002 = 500 units of time step.
            m_legState = std::max(m_legState - 0.002f * step, 0.0f);
        } else if (m_legState < 1.0f) {
            // Lowering starts slowly: 200 units of time step for the first tenth, then 450 for the
            // remaining nine tenths.
            m_legState += (m_legState < 0.1f ? 0.0005f : 0.002f) * step;
            m_legState = std::min(m_legState, 1.0f);
            m_physicalFlags.beingShifted = 0;
        }
        // Under tow the limit stays at 0.9 or more even with the legs folded. Parked, it follows
        // the legs, so a leg state of 0.4 gives a limit of 0.4.
        m_legLimit = towed ? std::max(m_legState, 0.9f) : m_legState;
        m_supportRatio[0] = m_supportRatio[1] = m_legLimit;
    }
    // Legs that start fully folded need 400 units of time step to pass 0.5, which keeps a trailer
    // just let go from hitching again at once.
    if (GetStatus() != VEHICLE_STATUS_TOWED && (!HasLegs() || m_legState > 0.5f))
        TryAutoHitch();
}

// Works in three passes: springs, damping, then grip. Both springs are applied before any contact
// speed is read for the damping.
void CTrailer::ProcessSuspension()
{
    if (!HasLegs())
        return;
    const CColModel* col = GetColModel();
    if (!col || col->numLines < kTrailerLines)
        return;
    const float c = m_legLimit;
    CVector direction[kTrailerSupports];
    CVector point[kTrailerSupports];
    bool touching[kTrailerSupports] = {};
    for (int32_t i = 0; i < kTrailerSupports; ++i) {
        const CColLine& line = col->lines[kCarWheels + i];
        direction[i] = Multiply3x3(m_matrix, line.p1 - line.p0);
        direction[i].Normalise();
        point[i] = m_supportContacts[i].point - GetPosition();
        // The lower bound on the limit keeps the division below away from zero, and legs that have
        // barely begun to lower carry nothing.
        if (m_supportRatio[i] < c && c > 0.1f) {
            touching[i] = true;
            // Dividing by the limit makes the current extension count as full length: a ratio of
            // 0.45 under a limit of 0.9 is passed as 0.5.
            ApplySpringForce(direction[i], point[i], m_supportContacts[i].normal, 1.5f, m_supportRatio[i] / c, 1.0f);
        }
    }
    for (int32_t i = 0; i < kTrailerSupports; ++i) {
        if (!touching[i])
            continue;
        const CVector speed = GetSpeed(point[i]);
        const CVector& n = m_supportContacts[i].normal;
        // On ground up to about 70 degrees steep the damping acts against the surface normal; on
        // anything steeper it acts along the leg. Both directions point from the trailer towards
        // the ground.
        const CVector damp = n.z > 0.35f ? -n : direction[i];
        DampSuspension(damp, point[i], speed, 0.1f, 1.0f);
    }
    if (TrailerTowed(GetStatus()) || !m_handling)
        return;
    // Parked, the legs hold like braked wheels: the trailer does not slide on them.
    const float grip = m_handling->m_tractionMult * 0.004f * 0.25f;
    for (int32_t i = 0; i < kTrailerSupports; ++i) {
        if (!touching[i])
            continue;
        const CVector& n = m_supportContacts[i].normal;
        // The trailer's forward axis is flattened onto the contact plane, so the grip acts along
        // the ground and not into it.
        CVector forward = m_matrix.up - n * DotProduct(m_matrix.up, n);
        forward.Normalise();
        CVector right = CrossProduct(forward, n);
        right.Normalise();
        const CVector speed = GetSpeed(point[i]);
        int32_t state = 0;
        // Zero drive with a brake of 1000 makes ProcessWheel treat the leg as a braked wheel, with
        // grip as the cap on its force. Indices 1 and 3 avoid the front wheels' 0 and 2. The slide
        // is always split in two, even when one leg touches: a forward speed of 0.02 asks for
        // -0.01 from each.
        ProcessWheel(forward, right, speed, point[i], kTrailerSupports, 1 + 2 * i, 0.0f, 1000.0f, grip,
                     state, 0);
    }
}

// 3. Hitching ------------------------------------------------------------------------

bool CTrailer::GetTowHitchPosition(CVector& out, bool always, CVehicle* other)
{
    const CVehicleModelInfo* info = TrailerModelInfo(m_modelIndex);
    const CColModel* col = GetColModel();
    if (!info || !col)
        return false;
    CVector local = info->m_dummyPositions[kTrailerHookupDummy];
    if (other && other->m_modelIndex == kTrailerModelTowTruck)
        return false;
    // A hookup at the origin means the model has none. Only a caller that passes always gets a
    // substitute, one unit ahead of the box and 0.5 above the road: a front of 4.0 and a height of
    // 1.2 give (0, 5.0, -0.7).
    if (local.x == 0.0f && local.y == 0.0f && local.z == 0.0f) {
        if (!always)
            return false;
        local = CVector(0.0f, col->boundingBox.max.y + 1.0f, 0.5f - m_heightAboveRoad);
    }
    out = MultiplyMatrixVector(m_matrix, local);
    return true;
}

bool CTrailer::GetTowBarPosition(CVector& out, bool always, CVehicle* /*other*/)
{
    const CColModel* col = GetColModel();
    if (!col || !(always || TrailerTowsTrailers(m_modelIndex)))
        return false;
    // Just inside the rear end of the box, at the same height as the substitute hookup.
    out = MultiplyMatrixVector(m_matrix, CVector(0.0f, col->boundingBox.min.y + 0.05f, 0.5f - m_heightAboveRoad));
    return true;
}

bool CTrailer::SetTowLink(CVehicle* tractor, bool placeNow)
{
    const uint8_t status = GetStatus();
    // A trailer has one tractor at a time. The towed status is accepted too, for a trailer that
    // has the status but no link yet.
    if (!tractor || m_tractor ||
        (status != VEHICLE_STATUS_AI_HIT && status != VEHICLE_STATUS_ABANDONED && status != VEHICLE_STATUS_TOWED))
        return false;
    SetStatus(VEHICLE_STATUS_TOWED);
    LinkTo(tractor);
    SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    if (!placeNow) {
        // A trailer that is almost at rest takes nine tenths of the tractor's speed before the
        // first pull: 0.3 drops to 0.03.
        if (m_moveSpeed.Magnitude() < 0.1f) {
            tractor->m_moveSpeed *= 0.1f;
            tractor->m_turnSpeed *= 0.1f;
        }
        ApplyTowBarImpulse(true, false);
        return true;
    }
    if (HasLegs())
        m_legState = 0.0f;
    // Levelled first, because the hookup point below is computed through this matrix.
    m_matrix.SetRotateZKeepPos(m_matrix.GetHeading());
    CVector hitch, bar;
    if (!GetTowHitchPosition(hitch, true, tractor) || !tractor->GetTowBarPosition(bar, true, this))
        return false;
    // Moves the trailer by the gap between the two points, so the hookup lands exactly on the bar.
    SetPosition(GetPosition() + (bar - hitch));
    m_moveSpeed = tractor->m_moveSpeed;
    PlaceOnRoadProperly();
    return true;
}

// The link is dropped in any case; the result tells whether the trailer was in a towed status.
// Becoming abandoned lets the legs lower and SetTowLink accept it again.
bool CTrailer::BreakTowLink()
{
    UnlinkTractor();
    if (!TrailerTowed(GetStatus()))
        return false;
    SetStatus(VEHICLE_STATUS_ABANDONED);
    return true;
}

void CTrailer::TryAutoHitch()
{
    CVector hitch;
    if (m_tractor || m_modelIndex == kTrailerModelNoAutoHitch || !GetTowHitchPosition(hitch, false, nullptr))
        return;
    CEntity* nearby[kTrailerNearbyMax] = {};
    int16_t count = 0;
    CWorld::FindObjectsInRange(hitch, 10.0f, true, &count, kTrailerNearbyMax, nearby, false, true, false, false,
                               false);
    for (int16_t i = 0; i < count && i < kTrailerNearbyMax; ++i) {
        if (!nearby[i] || nearby[i] == this || !nearby[i]->IsVehicle())
            continue;
        auto* other = static_cast<CVehicle*>(nearby[i]);
        CVector bar;
        if (!other->GetTowBarPosition(bar, false, this))
            continue;
        const CVector gap = bar - hitch;
        // The first bar close enough in list order wins, not the nearest one. The trailer is
        // linked where it stands, without being moved.
        if (gap.Magnitude() < 0.4f && std::fabs(gap.z) < 1.0f) {
            SetTowLink(other, false);
            return;
        }
    }
}
