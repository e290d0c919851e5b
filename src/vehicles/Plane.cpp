// The plane: construction, frames, lights and propellers.

#include "src/vehicles/Plane.h"

#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Core.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/Streaming.h"

namespace {

// Sets up a plane from its model, finds the parts of the model it moves, and before each drawing
// registers its lights and turns its propellers. m_frames holds plain pointers into the model
// object, so FillFrames has to run again whenever that object is replaced, as the constructor and
// SetModelIndex do. PreRender accepts missing pieces: without vehicle model info or a corona hook
// it skips the lights, and null frames are left unturned.
constexpr float kPlaneFullTurn = 6.28f;

CVehicleModelInfo* PlaneModelInfo(int32_t modelIndex)
{
    CBaseModelInfo* info = CModelInfo::GetModelInfo(modelIndex);
    // The type test guards the cast. A null result makes the constructor fall back to handling id
    // 0 and PreRender skip the lights.
    return info && info->m_type == MITYPE_VEHICLE ? static_cast<CVehicleModelInfo*>(info) : nullptr;
}

void PlaneSpinFrame(rw::Frame* frame, float angle, bool aboutZ)
{
    if (!frame)
        return;
    CMatrix m;
    m.AttachRW(RwFrameGetMatrix(frame), false);
    // The position is kept and put back after the rotation is set, so the part turns in place. The
    // angle is the whole angle, not a step to add.
    const CVector at = m.position;
    if (aboutZ)
        m.SetRotateZ(angle);
    else
        m.SetRotateX(angle);
    m.position = at;
    m.UpdateRW();
    // Lets go of the frame's matrix before the local one is destroyed; UpdateRW has already
    // written the result back.
    m.Detach();
}

}  // namespace

CPlane::CPlane(int32_t modelIndex, uint8_t createdBy) : CVehicle(createdBy)
{
    m_vehicleType = VEHICLE_TYPE_PLANE;
    const CVehicleModelInfo* info = PlaneModelInfo(modelIndex);
    m_handling = gHandlingMgr.GetHandlingData(info ? info->m_handlingId : 0);
    CVehicle::SetModelIndex(modelIndex);
    // Must follow SetModelIndex, since it reads the model object and the model index.
    FillFrames();
    // Fixed values are used here, not the handling record's. With so large a mass, an impulse
    // hardly changes the plane's speed.
    m_mass = 1.0e8f;
    m_turnMass = 1.0e8f;
    m_airResistance = 0.9994f;
    m_elasticity = 0.05f;
    SetStatus(9);
    m_flags.usesCollision = 0;
    m_flags.isBigBuilding = 1;
    m_propellerAngle = 0.0f;
}

// Deletes the object while this is still a CPlane; in the base destructor the lone-atomic branch
// below could no longer be reached by a virtual call.
CPlane::~CPlane() { DeleteRwObject(); }

void CPlane::SetModelIndex(int32_t modelIndex)
{
    CVehicle::SetModelIndex(modelIndex);
    FillFrames();
}

void CPlane::FillFrames()
{
    // Cleared first, so a plane with no object or only a lone atomic keeps no pointers into an
    // earlier clump.
    for (rw::Frame*& frame : m_frames)
        frame = nullptr;
    if (!m_rwObject || m_rwObject->type != rw::OBJTYPE_CLUMP)
        return;
    CClumpModelInfo::FillFrameArray(reinterpret_cast<rw::Clump*>(m_rwObject), m_frames, kPlaneNumNodes);
    if (m_modelIndex == kPlanePropellerModel) {
        // This one model carries its propellers on the two wheel nodes. They are moved to the
        // propeller entries, and the wheel entries are cleared so that nothing treats a propeller
        // as a wheel.
        m_frames[PLANE_PROPELLER_Z] = m_frames[PLANE_WHEEL_FRONT];
        m_frames[PLANE_PROPELLER_X] = m_frames[PLANE_WHEEL_REAR];
        m_frames[PLANE_WHEEL_FRONT] = m_frames[PLANE_WHEEL_REAR] = nullptr;
    }
}

void CPlane::DeleteRwObject()
{
    // The low-detail form is a lone atomic with its own frame; the tuning parts are not
    // looked for.
    if (m_rwObject && m_rwObject->type == rw::OBJTYPE_ATOMIC) {
        // The entity's matrix is detached before the frame it may be attached to is destroyed.
        m_matrix.Detach();
        RpAtomic* atomic = reinterpret_cast<RpAtomic*>(m_rwObject);
        // The frame is fetched while the atomic still exists, because destroying an atomic doesn't
        // destroy its frame.
        RwFrame* frame = RpAtomicGetFrame(atomic);
        RpAtomicDestroy(atomic);
        if (frame)
            RwFrameDestroy(frame);
        m_rwObject = nullptr;
    }
    ForgetNamedFrames();
    CEntity::DeleteRwObject();
}

void CPlane::InitPlanes() { CStreaming::FlushRequests(false); }

void CPlane::PreRender()
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CVehicleModelInfo* info = PlaneModelInfo(m_modelIndex);
    const CVector camera = fx.cameraPosition ? fx.cameraPosition() : CVector(0.0f, 0.0f, 0.0f);
    const CVector d = GetPosition() - camera;
    const float dist = d.Magnitude();
    // A plane exactly at the camera has no direction, so a fixed one avoids dividing by zero.
    const CVector u = dist > 0.0f ? d * (1.0f / dist) : CVector(1.0f, 0.0f, 0.0f);
    // The cosine between the line from camera to plane and the plane's nose axis: -1 when it heads
    // straight for the camera, 1 when it flies straight away.
    const float c = DotProduct(u, m_matrix.up);
    // The address gives each plane its own base number; adding 10, 11 and 12 keeps its three
    // lights apart and the same from frame to frame.
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));

    if (info && fx.registerCorona) {
        // Front lights while the nose points toward the camera.
        if (c < 0.0f) {
            const CVector& p0 = info->m_dummyPositions[0];
            const CVector left = MultiplyMatrixVector(m_matrix, p0);
            // Mirrors the light across the plane's centre line: an x of 3 is moved 6 along the
            // right axis, to -3.
            const CVector right = left - m_matrix.right * (2.0f * p0.x);
            // Brightness runs from 102 side-on to 255 head-on; c = -0.5 gives 178.
            const uint8_t level = static_cast<uint8_t>(static_cast<int32_t>(255.0f * (0.4f - 0.6f * c)));
            CAutomobileCorona k;
            k.r = k.g = k.b = level;
            k.a = 255;
            k.size = 1.0f - c;
            k.drawDistance = 240.0f;
            k.angle = 0.0f;
            k.secondSize = 1.0f;
            k.texture = 1;
            // The flare needs a distance under 50 and a heading within about 26 degrees of the
            // camera.
            k.flare = dist < 50.0f && c < -0.9f ? 2 : 0;
            k.flags[0] = 1;
            k.flags[2] = 1;
            k.id = key + 10;
            k.position = right;
            fx.registerCorona(nullptr, k);
            k.id = key + 11;
            k.position = left;
            fx.registerCorona(nullptr, k);
        }
        // The red light blinks with the game time.
        if (CTimer::GetTimeInMilliseconds() & 0x200) {
            // Bit 0x200 is set for 512 of every 1024 milliseconds, so the light is on half the
            // time.
            CAutomobileCorona k;
            k.id = key + 12;
            k.r = 255;
            k.a = 255;
            k.position = MultiplyMatrixVector(m_matrix, info->m_dummyPositions[1]);
            k.size = 1.0f;
            k.drawDistance = 120.0f;
            k.secondSize = 1.0f;
            k.texture = 1;
            k.flags[0] = 1;
            k.flags[2] = 1;
            fx.registerCorona(nullptr, k);
        }
    }

    // Propellers: a fixed turn a call.
    m_propellerAngle += kPlanePropellerStep;
    // The angle carries over the excess, so 6.30 becomes 0.02 and the turn goes on without a
    // restart from zero.
    if (m_propellerAngle > kPlaneFullTurn)
        m_propellerAngle -= kPlaneFullTurn;
    PlaneSpinFrame(m_frames[PLANE_PROPELLER_Z], m_propellerAngle, true);
    PlaneSpinFrame(m_frames[PLANE_PROPELLER_X], m_propellerAngle, false);
}

void CPlane::Render() { CEntity::Render(); }
