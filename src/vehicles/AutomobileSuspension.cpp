// The car's suspension: four lines hanging from the body, one per wheel, found by the
// collision step against the ground and turned here into spring and damper forces,
// wheel travel, mark kinds and bump sounds.
//  1. Building and resetting the lines
//  2. The lines against another entity
//  3. Springs and dampers (the frame step's suspension block)
//  4. Wheel travel and bump sounds

#include <algorithm>
#include <cmath>

#include "platform/rw/Core.h"
#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/Collision.h"
#include "streaming/SurfaceTable.h"

namespace {

// Holds the body up on four lines by turning how far along each line the ground was met into
// spring and damper forces. Setup writes the lines into the model's collision data, and collisions
// then shorten the wheel ratios from 1 toward 0 as ground is found. The suspension block rescales
// those line fractions to spring travel, so it must run once after the collisions and before wheel
// travel and bump sounds read them. The bump sound step comes last, because it saves the ratios
// and sets them back to 1 for the next round.
enum : int32_t {
    kSuspensionSurfaceGroupLoose = 4,
    kSuspensionModelTank = 432,
    kSuspensionSoundBump = 13,
    kSuspensionSoundBumpBurst = 14,
    kSuspensionMaxLines = 16,  // the collision code's limit per model
};

const CVehicleModelInfo* SuspensionModelInfo(int32_t modelIndex)
{
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(info) : nullptr;
}

// Dividing by 65536 keeps the result below 1.
float SuspensionRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

}  // namespace

// 1. Building and resetting the lines ------------------------------------------------

CColModel* CAutomobile::GetSuspensionColModel()
{
    // With the hydraulics in use the lines differ from car to car, so readers of the lines must
    // come through here and not take the shared model directly.
    return GetFlag(VEHICLE_FLAG_OWN_COL_MODEL) ? &m_colModel : GetColModel();
}

void CAutomobile::SetupSuspensionLines()
{
    const CVehicleModelInfo* info = SuspensionModelInfo(m_modelIndex);
    CColModel* col = GetColModel();
    if (!info || !col || !m_handling)
        return;
    // The lines are stored in the model's own collision data, so the block is made only when it is
    // missing or too short.
    if (!col->lines || col->numLines < kCarWheels) {
        // A model that borrows its arrays cannot take a block it would never free.
        if (!col->ownsArrays) {
            DebugLog("[Error] vehicle model %d has no suspension lines", static_cast<int>(m_modelIndex));
            return;
        }
        rw::engineFree(col->lines);
        col->lines = static_cast<CColLine*>(rw::engineMalloc(sizeof(CColLine) * kCarWheels, rw::MEMHINT_EVENT));
        col->numLines = kCarWheels;
    }
    const tHandlingData& h = *m_handling;
    for (int32_t i = 0; i < kCarWheels; ++i) {
        CVector pos;
        info->GetFramePosition(i, pos);
        // Moves the quad's lines outward by 0.15 on either side, away from the centre line.
        if (m_vehicleType == VEHICLE_TYPE_QUAD)
            pos.x += pos.x > 0.0f ? 0.15f : -0.15f;
        // Wheels 0 and 2 are the front pair and take the front scale; 1 and 3 take the rear one.
        const float scale = (i == 0 || i == 2) ? info->m_wheelScale : info->m_wheelScale2;
        CColLine& line = col->lines[i];
        line.p0 = CVector(pos.x, pos.y, pos.z + h.m_suspensionUpper);
        // The line reaches half a wheel scale, the radius, below the lowest wheel centre, so its
        // end is where the tyre would touch. Its length is therefore travel plus radius.
        line.p1 = CVector(pos.x, pos.y, pos.z + h.m_suspensionLower - 0.5f * scale);
        m_suspensionTravel[i] = h.m_suspensionUpper - h.m_suspensionLower;
        m_lineLength[i] = line.p0.z - line.p1.z;
    }
    // Rest height: the springs carry the weight at a compression of 1 / (4 x force).
    const float f = 1.0f - 1.0f / (4.0f * h.m_suspensionForce);
    // With a force of 1, f is 0.75. A radius of 0.35, a travel of 0.4 and a line top at 0 put the
    // wheel centre at -0.3 and the ground at -0.65, so the origin stands 0.65 above the road.
    m_heightAboveRoad = 0.5f * info->m_wheelScale + m_suspensionTravel[0] * f - col->lines[0].p0.z;
    m_rearHeightAboveRoad = 0.5f * info->m_wheelScale2 + m_suspensionTravel[1] * f - col->lines[1].p0.z;
    for (int32_t i = 0; i < kCarWheels; ++i) {
        const float scale = (i == 0 || i == 2) ? info->m_wheelScale : info->m_wheelScale2;
        m_wheelPosition[i] = 0.5f * scale - m_heightAboveRoad;
    }
    // The bounds must take in the line ends, which can lie below the body. They are only grown, so
    // setting up another car of the same model does no further change.
    if (col->lines[0].p1.z < col->boundingBox.min.z) {
        col->boundingBox.min.z = col->lines[0].p1.z;
        col->boundingSphere.radius =
            std::max({col->boundingSphere.radius, col->boundingBox.min.Magnitude(), col->boundingBox.max.Magnitude()});
    }
}

// Ratio 1 stands for a fully extended spring without contact, so no force comes from ground met
// earlier.
void CAutomobile::ResetSuspension()
{
    for (int32_t i = 0; i < kCarWheels; ++i) {
        m_wheelRatio[i] = 1.0f;
        m_wheelContactTimer[i] = 0.0f;
        m_wheelRotation[i] = 0.0f;
        m_wheelState[i] = 0;
    }
}

// 2. The lines against another entity ------------------------------------------------

int32_t CAutomobile::ProcessEntityCollision(CEntity* other, CColPoint* points)
{
    if (GetStatus() != VEHICLE_STATUS_AI)
        SetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION, true);
    CColModel* mine = GetSuspensionColModel();
    CColModel* theirs = other->GetColModel();
    if (!mine || !theirs)
        return 0;
    // Wheels roll over peds; only the body meets them.
    const int32_t supports = SupportLineCount();
    // A car with support lines does not test its lines against other vehicles. Passing null for
    // the contacts below is how the line test is turned off.
    const bool lines = !m_physicalFlags.skipLineCollision && !m_physicalFlags.beingShifted && !other->IsPed() &&
                       !(supports > 0 && other->IsVehicle()) && mine->numLines >= kCarWheels + supports;
    // A towing pair meets only with spheres, boxes and lines.
    const bool towPair = other == m_tractor || other == m_trailer;
    const int16_t myTriangles = mine->numTriangles;
    const int16_t theirTriangles = theirs->numTriangles;
    // The counts are changed in data that other cars may share, so they are put back straight
    // after the test.
    if (towPair) {
        mine->numTriangles = 0;
        theirs->numTriangles = 0;
    }
    CColPoint lineContacts[kSuspensionMaxLines];
    float fractions[kSuspensionMaxLines];
    // Wheels start from what earlier entities gave this frame, so that only ground nearer to the
    // line's top replaces it.
    for (int32_t i = 0; i < kSuspensionMaxLines; ++i)
        fractions[i] = i < kCarWheels ? m_wheelRatio[i] : 1.0f;
    for (int32_t i = 0; i < supports; ++i)
        fractions[kCarWheels + i] = SupportLineRatios()[i];
    const int32_t count = CCollision::ProcessColModels(m_matrix, *mine, other->m_matrix, *theirs, points,
                                                       lines ? lineContacts : nullptr, lines ? fractions : nullptr);
    if (towPair) {
        if (myTriangles != -1)
            mine->numTriangles = myTriangles;
        if (theirTriangles != -1)
            theirs->numTriangles = theirTriangles;
    }
    bool wheelHit = false;
    if (lines) {
        for (int32_t i = 0; i < kCarWheels; ++i)
            wheelHit |= TakeWheelLineContact(other, fractions[i], lineContacts[i], m_wheelRatio[i], m_wheelContacts[i],
                                             m_wheelGroundEntity[i], m_wheelGroundOffset[i]);
        // Only the first leg counts as a wheel on the ground.
        for (int32_t i = 0; i < supports; ++i) {
            // A support line keeps the nearest hit as well: with 0.6 already stored, a hit at 0.8
            // is ignored and one at 0.4 replaces it.
            float& ratio = SupportLineRatios()[i];
            const float found = fractions[kCarWheels + i];
            if (!(found < 1.0f && found < ratio))
                continue;
            ratio = found;
            SupportLineContacts()[i] = lineContacts[kCarWheels + i];
            wheelHit |= i == 0;
        }
    }
    // A wheel on the ground is enough to record the collision, even though the count returned,
    // which covers body contacts, is then 0.
    if (count == 0 && !wheelHit)
        return 0;
    RecordCollision(other);
    // The kind tests also make the cast valid, since these entities are physical ones with a
    // collision record.
    if (other->IsVehicle() || other->IsPed() || other->IsObject())
        static_cast<CPhysical*>(other)->RecordCollision(this);
    if (other->IsBuilding() || other->m_flags.isStatic || other->m_flags.neverMoves)
        m_flags.hitFixedThisStep = 1;
    return count;
}

// 3. Springs and dampers -------------------------------------------------------------

void CAutomobile::ProcessSuspensionBlock(float& forwardSpeed, CVector* contactPoints, CVector* contactSpeeds)
{
    // The handling is read without a test, so the car must have one before this is called. Missing
    // lines are allowed: the wheels then get no spring or damper force.
    const CColModel* col = GetSuspensionColModel();
    const tHandlingData& h = *m_handling;
    const CColLine* lines = col && col->lines && col->numLines >= kCarWheels ? col->lines : nullptr;

    // Collision hit fractions become spring ratios: 1 fully extended, 0 fully compressed.
    for (int32_t i = 0; i < kCarWheels; ++i) {
        if (m_suspensionTravel[i] <= 0.0f || m_lineLength[i] <= 0.0f)
            continue;
        // k is the part of the line taken up by the radius. With length 0.8 and travel 0.4 it is
        // 0.5, so a hit at 0.75 gives 0.5, and one at 0.4 gives -0.2, pressed beyond full
        // compression.
        const float k = 1.0f - m_suspensionTravel[i] / m_lineLength[i];
        if (k < 1.0f)
            m_wheelRatio[i] = (m_wheelRatio[i] - k) / (1.0f - k);
    }

    forwardSpeed = DotProduct(m_moveSpeed, m_matrix.up);
    CVector springDir[kCarWheels];
    for (int32_t i = 0; i < kCarWheels; ++i) {
        float& ratio = m_wheelRatio[i];
        // The fallback of 1 keeps a wheel without travel from causing a division by zero below.
        const float travel = m_suspensionTravel[i] > 0.0f ? m_suspensionTravel[i] : 1.0f;
        const float freeLine = m_lineLength[i] - m_suspensionTravel[i];
        switch (m_damage.GetWheelStatus(i)) {
        case 2:  // missing
            // Counts as off the ground, so the loops below give it no force.
            ratio = 1.0f;
            break;
        case 1: {  // burst: the rim bumps
            // At rest the range is 98, so the test passes and the wheel sits 30 percent of its
            // radius lower. At a speed of 1 the range is 138 and it passes about 72 percent of the
            // time; the frames in between make the rim jump.
            const float r = SuspensionRandomFraction();
            if (static_cast<int32_t>(r * static_cast<float>(static_cast<int32_t>(std::fabs(forwardSpeed) * 40.0f) + 98)) <
                100)
                ratio = std::min(ratio + freeLine * 0.3f / travel, 1.0f);
            break;
        }
        default:
            if (ratio < 1.0f &&
                CSurfaceTable::GetSurfaceGroup(m_wheelContacts[i].surfaceB) == kSuspensionSurfaceGroupLoose &&
                m_modelIndex != kSuspensionModelTank) {
                // The wheel sinks into sand, the more the slower it goes.
                forwardSpeed *= 0.7f;
                // At a remaining speed of 0.06 on dry ground g is 0.8; speed and rain lower it to
                // 0.4 at the least. The cut of the forward speed is made for each loose wheel and
                // goes back to the caller, so four of them leave about a quarter.
                const float g = std::max(1.0f - std::fabs(forwardSpeed) / 0.3f - 0.7f * CWeather::Wetness, 0.4f);
                ratio = std::min(ratio + freeLine * g * 0.35f / travel, 1.0f);
            }
            break;
        }
        if (ratio < 1.0f && lines) {
            contactPoints[i] = m_wheelContacts[i].point - GetPosition();
            // Filled only for wheels in contact, so the loops below must repeat the ratio test
            // before they use a direction.
            CVector dir = Multiply3x3(m_matrix, lines[i].p1 - lines[i].p0);
            dir.Normalise();
            springDir[i] = dir;
        }
    }

    for (int32_t i = 0; i < kCarWheels; ++i) {
        const float ratio = m_wheelRatio[i];
        if (ratio < 1.0f && lines) {
            CVector normal = springDir[i];
            // The bias is the front's share of the load: 0.55 leaves 0.45 for the rear wheels.
            const float bias = (i == 0 || i == 2) ? h.m_suspensionBias : 1.0f - h.m_suspensionBias;
            ApplySpringForce(springDir[i], contactPoints[i], normal, h.m_suspensionForce, ratio, bias);
            const int32_t surface = m_wheelContacts[i].surfaceB;
            // Surfaces 2 and 4 change the mark kind but not the sand flag. A wheel in the air
            // keeps both from its last contact.
            if (surface == 2 || surface == 4) {
                m_skidMarkType[i] = 1;
            } else if (surface == 18 || surface == 33) {
                m_skidMarkType[i] = 2;
                m_wheelOnSand[i] = 1;
            } else {
                m_skidMarkType[i] = 0;
                m_wheelOnSand[i] = 0;
            }
        } else {
            // A free wheel uses the lower end of its line, so a speed can still be worked out for
            // it.
            contactPoints[i] = lines ? Multiply3x3(m_matrix, lines[i].p1) : CVector(0.0f, 0.0f, 0.0f);
        }
    }

    const auto contactSpeed = [this, contactPoints](int32_t i) {
        CVector speed = GetSpeed(contactPoints[i]);
        // Speed is taken relative to a vehicle or object underneath, so a car standing on a moving
        // one is not damped against the world.
        if (CEntity* ground = m_wheelGroundEntity[i]) {
            if (ground->IsVehicle() || ground->IsObject())
                speed -= static_cast<CPhysical*>(ground)->GetSpeed(m_wheelGroundOffset[i]);
        }
        return speed;
    };
    // Measured after the springs have pushed and before any damper acts, so the four dampers work
    // from the same state of the body.
    for (int32_t i = 0; i < kCarWheels; ++i)
        contactSpeeds[i] = contactSpeed(i);

    for (int32_t i = 0; i < kCarWheels; ++i) {
        if (!(m_wheelRatio[i] < 0.99999f) || !lines)
            continue;
        // On ground up to about 69 degrees steep the damper works along the surface normal, on
        // steeper ground along the spring.
        const CVector dir = m_wheelContacts[i].normal.z > 0.35f ? -m_wheelContacts[i].normal : springDir[i];
        ApplyWheelDampening(dir, contactPoints[i], contactSpeeds[i], h.m_suspensionDamping);
    }

    for (int32_t i = 0; i < kCarWheels; ++i) {
        // Measured again so that the caller gets speeds that include the dampers. This must come
        // before the ground entity is released, since the relative speed needs it.
        contactSpeeds[i] = contactSpeed(i);
        if (m_wheelGroundEntity[i])
            m_wheelGroundEntity[i]->UnregisterReference(&m_wheelGroundEntity[i]);
        m_wheelGroundEntity[i] = nullptr;
    }
}

// 4. Wheel travel and bump sounds ----------------------------------------------------

void CAutomobile::UpdateWheelTravel()
{
    const CColModel* col = GetSuspensionColModel();
    if (!col || !col->lines || col->numLines < kCarWheels)
        return;
    for (int32_t i = 0; i < kCarWheels; ++i) {
        const float top = col->lines[i].p0.z;
        // A top of 0, travel of 0.4 and ratio of 0.75 put the wheel centre at -0.3. Ratios of 0 or
        // less, a spring pressed flat, hold it at the top.
        const float target = m_wheelRatio[i] > 0.0f ? top - m_suspensionTravel[i] * m_wheelRatio[i] : top;
        // With its own lines the wheel follows at once, keeping step with the hydraulics.
        // Otherwise it covers three quarters of the gap a call: from -0.3 toward -0.1 it reaches
        // -0.15, then -0.1125.
        if (GetFlag(VEHICLE_FLAG_OWN_COL_MODEL))
            m_wheelPosition[i] = target;
        else
            m_wheelPosition[i] += (target - m_wheelPosition[i]) * 0.75f;
    }
}

void CAutomobile::ProcessBumpSounds()
{
    for (int32_t i = 0; i < kCarWheels; ++i) {
        // Positive when the spring was pressed in since the last frame: from 0.9 to 0.5 gives 0.4,
        // which is over the limit and is passed on as the sound's parameter. The car must also be
        // moving faster than 0.2.
        const float d = m_prevWheelRatio[i] - m_wheelRatio[i];
        if (d > 0.3f && m_moveSpeed.MagnitudeSqr() > 0.04f && !m_looseGroundDrag)
            DMAudio::Instance().QueueEntitySound(
                m_audioEntity, m_damage.GetWheelStatus(i) == 1 ? kSuspensionSoundBumpBurst : kSuspensionSoundBump, d);
    }
    for (int32_t i = 0; i < kCarWheels; ++i) {
        // Has to follow the comparison above and the other readers of the ratios. Left below 1, an
        // old contact would keep the next collision step from accepting ground further down the
        // line.
        m_prevWheelRatio[i] = m_wheelRatio[i];
        m_wheelRatio[i] = 1.0f;
    }
}
