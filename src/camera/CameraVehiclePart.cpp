// The fixed camera on one part of a vehicle (the tuning screens' views).
#include <cmath>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/camera/Camera.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/world/Entity.h"

namespace {

// Metres out from the part, and up.
constexpr float kPartViewDistance = 3.5f;
constexpr float kPartViewHeight = 1.2f;

}  // namespace

bool CCamera::LookAtVehiclePart(CEntity* vehicle, const char* frameName)
{
    rw::Object* object = vehicle ? vehicle->m_rwObject : nullptr;
    if (!object || object->type != rw::OBJTYPE_CLUMP || !frameName)
        return false;
    rw::Frame* frame = CClumpModelInfo::FindFrameByName(reinterpret_cast<rw::Clump*>(object), frameName);
    if (!frame)
        return false;
    const rw::Matrix* world = frame->getLTM();
    const CVector part(world->pos.x, world->pos.y, world->pos.z);
    // Out from the vehicle's middle through the part, level; a part at the middle is seen
    // from the vehicle's right.
    const CMatrix& placement = vehicle->GetMatrix();
    CVector out = part - placement.position;
    out.z = 0.0f;
    float length = std::sqrt(out.x * out.x + out.y * out.y);
    if (length < 0.3f || !std::isfinite(length)) {
        out = CVector(placement.right.x, placement.right.y, 0.0f);
        length = std::sqrt(out.x * out.x + out.y * out.y);
        if (length < 1e-4f)
            return false;
    }
    const CVector from(part.x + out.x / length * kPartViewDistance, part.y + out.y / length * kPartViewDistance,
                       part.z + kPartViewHeight);
    SetFixedCamPosition(from, CVector(0.0f, 0.0f, 0.0f));
    SwitchToFixedMode(part, 2, 1);
    return true;
}
