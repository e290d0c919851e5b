// The bike's construction, its model's frames, its suspension lines and the small slots.
//  1. Construction and destruction
//  2. The model's frames and components
//  3. The suspension lines
//  4. Teleporting, references, the wheels' collision model
// The frame step is BikePhysics.cpp, the draw BikePreRender.cpp, the riders BikeRiders.cpp.

#include "src/vehicles/Bike.h"

#include <algorithm>
#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Core.h"
#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {

constexpr float kBikeBuildPi = 3.14159265f;
// Written into line 0's start z: the lines are rebuilt from the frames.
constexpr float kBikeLineMarker = 99999.99f;

// The type is checked before the cast, so an unknown index or a model that is no vehicle gives
// null, which callers must handle.
CVehicleModelInfo* BikeModelInfo(int32_t modelIndex)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<CVehicleModelInfo*>(info) : nullptr;
}

// A frame's position in the model: its matrix through every parent below the clump's root.
CVector BikeFrameInModel(rw::Frame* frame)
{
    // A missing frame counts as the model's origin, so callers get zeros rather than a failure.
    if (!frame)
        return CVector(0.0f, 0.0f, 0.0f);
    RwV3d p = RwFrameGetMatrix(frame)->pos;
    // The loop stops before the root, whose own matrix is left out: for a wheel under a fork under
    // the root, only the fork's matrix is applied.
    for (rw::Frame* parent = RwFrameGetParent(frame); parent && RwFrameGetParent(parent);
         parent = RwFrameGetParent(parent))
        RwV3dTransformPoints(&p, &p, 1, RwFrameGetMatrix(parent));
    return CVector(p.x, p.y, p.z);
}

}  // namespace

// 1. Construction and destruction ----------------------------------------------------

CBike::CBike(int32_t modelIndex, uint8_t createdBy) : CVehicle(createdBy)
{
    m_vehicleType = VEHICLE_TYPE_BIKE;
    CVehicleModelInfo* info = BikeModelInfo(modelIndex);
    m_seatKind = info ? info->m_vehicleAnimGroup : 0;
    m_burnTimer = 0;
    m_burnout = 0;
    // Fills m_frames, which SetupSuspensionLines reads further down, so it has to run before that
    // call.
    SetModelIndex(modelIndex);

    const int32_t handlingId = info ? info->m_handlingId : 0;
    m_handling = gHandlingMgr.GetHandlingData(handlingId);
    m_bikeHandling = gHandlingMgr.GetBikePointer(handlingId);
    m_flyingHandling = gHandlingMgr.GetFlyingPointer(handlingId);
    if (info)
        info->PickNextColours(&m_colour1, &m_colour2);
    // Angles of 90 and up fall back to 0, away from the point where the tangent has no value. An
    // angle of 30 gives a rake tangent of about 0.577.
    const float forkAngle = info && info->m_bikeAngle < 90.0f ? info->m_bikeAngle : 0.0f;
    m_forkRakeTan = std::tan(forkAngle * kBikeBuildPi / 180.0f);

    if (const tHandlingData* h = m_handling) {
        m_mass = h->m_mass;
        m_turnMass = h->m_turnMass;
        // The handling record's z is not used: the centre of mass sits at 0.1 for each bike with a
        // record.
        m_centreOfMass = CVector(h->m_centreOfMass.x, h->m_centreOfMass.y, 0.1f);
        // A drag up to 0.01 is taken as it stands; a larger one is scaled down, so 5 becomes
        // 0.0025.
        m_airResistance = h->m_dragMult <= 0.01f ? h->m_dragMult : h->m_dragMult / 1000.0f * 0.5f;
        m_buoyancy = h->m_buoyancy;
    }
    m_elasticity = 0.05f;
    m_steerAngle = m_gasPedal = m_brakePedal = 0.0f;

    // Needs the frames, the model index and m_handling in place; without a handling record it
    // returns and the line fields keep their defaults.
    SetupSuspensionLines();

    m_timeStamp = CTimer::GetTimeInMilliseconds();
    SetStatus(VEHICLE_STATUS_AI);
    m_flags.recordsCollisions = 1;
    for (int32_t bit = 8; bit <= 11; ++bit)
        SetFlag(bit, false);
    m_leanMatrix = m_matrix;
}

CBike::~CBike()
{
    // The loop variable is a reference because the address of the array slot itself was
    // registered. Unregistering here keeps entities from writing into the bike's memory once it is
    // gone.
    for (CEntity*& ground : m_groundEntity) {
        if (ground)
            ground->UnregisterReference(&ground);
        ground = nullptr;
    }
    if (m_damageCulprit)
        m_damageCulprit->UnregisterReference(&m_damageCulprit);
    m_damageCulprit = nullptr;
}

// 2. The model's frames and components -----------------------------------------------

void CBike::SetModelIndex(int32_t modelIndex)
{
    // The base call comes first so that the slots are filled from the new model's frames.
    CVehicle::SetModelIndex(modelIndex);
    FillFrameSlots(m_frames, kBikeNumNodes);
}

void CBike::GetComponentWorldPosition(int32_t node, CVector& out)
{
    // Slot 0 is BIKE_NODE_NONE, so only ids 1 to 7 can pass. On a miss out is left unwritten.
    if (node <= 0 || node >= kBikeNumNodes || !m_frames[node]) {
        DebugLog("BikeNode missing: %d %d\n", static_cast<int>(m_modelIndex), static_cast<int>(node));
        return;
    }
    const RwMatrix* ltm = RwFrameGetLTM(m_frames[node]);
    out = CVector(ltm->pos.x, ltm->pos.y, ltm->pos.z);
}

bool CBike::IsComponentPresent(int32_t node) { return node > 0 && node < kBikeNumNodes && m_frames[node]; }

void CBike::SetComponentRotation(int32_t node, float x, float y, float z)
{
    if (!IsComponentPresent(node))
        return;
    constexpr float kDegrees = kBikeBuildPi / 180.0f;
    CMatrix m(RwFrameGetMatrix(m_frames[node]), false);
    // The position is saved and put back around SetRotate, so the part turns in place. UpdateRW
    // then writes the result to the frame, and the last call has its world matrix worked out
    // again.
    const CVector at = m.position;
    m.SetRotate(x * kDegrees, y * kDegrees, z * kDegrees);
    m.position = at;
    m.UpdateRW();
    RwFrameUpdateObjects(m_frames[node]);
}

// 3. The suspension lines ------------------------------------------------------------

void CBike::SetupSuspensionLines()
{
    // Works out the lines from the wheel frames and the handling record, writing them into the
    // collision model, then derives the bike's travel, line lengths and rest height from them.
    CVehicleModelInfo* info = BikeModelInfo(m_modelIndex);
    CColModel* col = GetColModel();
    if (!info || !col || !m_handling)
        return;
    if (!col->lines || col->numLines < kBikeLines) {
        // A model that borrows its arrays cannot take a block it would never free.
        if (!col->ownsArrays) {
            DebugLog("[Error] bike model %d has no suspension lines", static_cast<int>(m_modelIndex));
            return;
        }
        // The old lines can be dropped without copying, since the loop below writes all four.
        rw::engineFree(col->lines);
        col->lines = static_cast<CColLine*>(rw::engineMalloc(sizeof(CColLine) * kBikeLines, rw::MEMHINT_EVENT));
        col->numLines = kBikeLines;
    }
    col->lines[0].p0.z = kBikeLineMarker;
    const tHandlingData& h = *m_handling;
    for (int32_t i = 0; i < kBikeLines; ++i) {
        const bool front = i < 2;
        const float scale = front ? info->m_wheelScale : info->m_wheelScale2;
        CVector at = BikeFrameInModel(m_frames[front ? BIKE_WHEEL_FRONT : BIKE_WHEEL_REAR]);
        // Each wheel has one line ahead of its centre and one behind: a scale of 0.6 puts them
        // 0.15 either way.
        at.y += (i % 2 == 0 ? 0.25f : -0.25f) * scale;
        if (i == 0)
            m_wheelBaseZ[0] = at.z;
        if (i == 2) {
            m_wheelBaseZ[1] = at.z;
            const CVector arm = BikeFrameInModel(m_frames[BIKE_FORKS_REAR]);
            const CVector wheel = BikeFrameInModel(m_frames[BIKE_WHEEL_REAR]);
            // Length in the side view only, x being ignored: offsets of 0.4 along y and 0.3 along
            // z give 0.5.
            m_swingArmLength = std::hypot(wheel.y - arm.y, wheel.z - arm.z);
        }
        // The line runs from the upper suspension limit to a wheel radius below the lower one.
        // With the wheel at z 0, limits 0.15 and -0.2 and scale 0.6, it goes from 0.15 to -0.5:
        // travel 0.35, line length 0.65.
        col->lines[i].Set(CVector(at.x, at.y, at.z + h.m_suspensionUpper),
                          CVector(at.x, at.y, at.z + h.m_suspensionLower - 0.5f * scale));
        m_suspensionTravel[i] = h.m_suspensionUpper - h.m_suspensionLower;
        m_lineLength[i] = col->lines[i].p0.z - col->lines[i].p1.z;
    }
    const CVector fork = BikeFrameInModel(m_frames[BIKE_FORKS_FRONT]);
    m_forkOffset[0] = fork.y;
    m_forkOffset[1] = fork.z;
    // Rest height: the four springs carry the bike at a compression of 1 / (4 x force).
    const float force = h.m_suspensionForce > 0.0f ? h.m_suspensionForce : 1.0f;
    // With travel 0.35, line top 0.15, force 0.5 and scale 0.6 this gives 0.175 - 0.15 + 0.3 =
    // 0.325. The wheel position below is then 0.3 - 0.325 = -0.025.
    m_heightAboveRoad =
        m_suspensionTravel[0] * (1.0f + 1.0f / (-4.0f * force)) - col->lines[0].p0.z + 0.5f * info->m_wheelScale;
    m_wheelPosition[0] = 0.5f * info->m_wheelScale - m_heightAboveRoad;
    m_wheelPosition[1] = 0.5f * info->m_wheelScale2 - m_heightAboveRoad;
    // The bounds must enclose the front line, so the box is stretched down to its end. The
    // sphere's radius can only grow here, so running this again for the same model does no harm.
    if (col->lines[0].p1.z < col->boundingBox.min.z) {
        col->boundingBox.min.z = col->lines[0].p1.z;
        col->boundingSphere.radius =
            std::max({col->boundingSphere.radius, col->boundingBox.min.Magnitude(), col->boundingBox.max.Magnitude()});
    }
}

// 4. Teleporting, references, the wheels' collision model -----------------------------

void CBike::Teleport(CVector position)
{
    // The bike leaves the world before its position changes and is added after, so that it is
    // filed under the new place and not the old one.
    CWorld::Remove(this);
    // The bike arrives with heading 0, whatever way it faced before.
    m_matrix.SetRotateZ(0.0f);
    m_matrix.position = position;
    m_wheelRotation[0] = m_wheelRotation[1] = 0.0f;
    m_wheelState[0] = m_wheelState[1] = 0;
    m_moveSpeed = m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    // Ratio 1 and timer 0 are the values a new bike starts with, so no contact from the old place
    // carries over.
    for (int32_t i = 0; i < kBikeLines; ++i) {
        m_wheelRatio[i] = 1.0f;
        m_wheelContactTimer[i] = 0.0f;
    }
    CWorld::Add(this);
}

void CBike::RemoveRefsToVehicle(CEntity* vehicle)
{
    // The search goes on after a match because several lines can rest on the same vehicle, each
    // slot with its own registration.
    for (CEntity*& ground : m_groundEntity) {
        if (ground == vehicle) {
            ground->UnregisterReference(&ground);
            ground = nullptr;
        }
    }
}

bool CBike::BuildWheelColModel(CColModel* model, bool /*withTyres*/)
{
    const CVehicleModelInfo* info = BikeModelInfo(m_modelIndex);
    const CColModel* own = GetColModel();
    // The caller provides the sphere array, with room for at least two; nothing is allocated here.
    if (!model || !info || !own || !model->spheres)
        return false;
    model->boundingSphere = own->boundingSphere;
    model->boundingBox = own->boundingBox;
    // The wheels' centres from the chassis frame, which the body's draw follows.
    const CVector chassis = BikeFrameInModel(m_frames[BIKE_CHASSIS]);
    // Only the chassis position is subtracted, so the centres are offsets along the model's axes.
    const CVector front = BikeFrameInModel(m_frames[BIKE_WHEEL_FRONT]) - chassis;
    const CVector rear = BikeFrameInModel(m_frames[BIKE_WHEEL_REAR]) - chassis;
    // The wheel scale is a diameter, so 0.6 gives a radius of 0.3. The last argument marks each
    // sphere with the tyre position BurstTyre takes.
    model->spheres[0].Set(info->m_wheelScale * 0.5f, front, 23, kBikeTyreFront);
    model->spheres[1].Set(info->m_wheelScale2 * 0.5f, rear, 23, kBikeTyreRear);
    model->numSpheres = 2;
    return true;
}
