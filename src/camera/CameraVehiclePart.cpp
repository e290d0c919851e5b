// The fixed camera on one part of a vehicle (the tuning screens' views).
#include <cstring>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/camera/Camera.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/world/Entity.h"

namespace {

// A model whose exhaust and spoiler sit apart from the usual frames.
constexpr int32_t kTuningOddModel = 2573;

bool PartNameIs(const char* name, const char* word) { return std::strcmp(name, word) == 0; }

// The frame the name is seen by, and its local place turned into the part's place in the
// vehicle's space; false when the vehicle lacks the frame.
bool PartOffset(rw::Clump* clump, int32_t model, const char* name, CVector* offset)
{
    const bool odd = model == kTuningOddModel;
    if (PartNameIs(name, "roof")) {
        *offset = CVector(0.0f, 0.0f, 3.0f);
        return true;
    }
    const char* frameName = name;
    if (PartNameIs(name, "skirt"))
        frameName = "wheel_lf_dummy";
    else if (PartNameIs(name, "skirt2"))
        frameName = "wheel_rf_dummy";
    else if (PartNameIs(name, "spoiler"))
        frameName = "bump_rear";
    else if (PartNameIs(name, "add_spoiler") || PartNameIs(name, "bump") || PartNameIs(name, "lights"))
        frameName = "bump_front";
    else if (PartNameIs(name, "exhaust"))
        frameName = odd ? "wheel_lf_dummy" : "bump_rear";
    rw::Frame* frame = CClumpModelInfo::FindFrameByName(clump, frameName);
    if (!frame)
        return false;
    const CVector at(frame->matrix.pos.x, frame->matrix.pos.y, frame->matrix.pos.z);
    if (PartNameIs(name, "skirt") || PartNameIs(name, "skirt2"))
        *offset = CVector(at.x, 0.0f, at.z);
    else if (PartNameIs(name, "spoiler"))
        *offset = CVector(at.x, at.y, at.z + (odd ? 1.5f : 0.5f));
    else if (PartNameIs(name, "add_spoiler"))
        *offset = CVector(at.x, at.y, at.z + 1.5f);
    else if (PartNameIs(name, "exhaust"))
        *offset = odd ? CVector(at.x, -at.y, at.z) : CVector(at.x, at.y, 0.0f);
    else if (PartNameIs(name, "bump"))
        *offset = CVector(at.x, at.y, at.z + 1.0f);
    else if (PartNameIs(name, "lights"))
        *offset = CVector(at.x, 2.0f * at.y, at.z);
    else
        *offset = at;
    return true;
}

}  // namespace

bool CCamera::FocusOnTuningComponent(CEntity* vehicle, const char* name)
{
    rw::Object* object = vehicle ? vehicle->m_rwObject : nullptr;
    if (!object || object->type != rw::OBJTYPE_CLUMP || !name)
        return false;
    const int32_t model = vehicle->m_modelIndex;
    CVector offset;
    if (!PartOffset(reinterpret_cast<rw::Clump*>(object), model, name, &offset))
        return false;
    const CMatrix& placement = vehicle->GetMatrix();
    const CVector part = MultiplyMatrixVector(placement, offset);
    const CVector middle = placement.position;
    // Out from the car along world x for the wheels' and sills' views, in front for the
    // lights, else out from the middle and above.
    CVector from;
    if (PartNameIs(name, "wheel_lf_dummy") || (PartNameIs(name, "exhaust") && model == kTuningOddModel))
        from = CVector(part.x + 3.0f * (part.x - middle.x), part.y, part.z + 0.5f);
    else if (PartNameIs(name, "skirt") || PartNameIs(name, "skirt2"))
        from = CVector(part.x + 4.0f * (part.x - middle.x), part.y, part.z + 0.5f);
    else if (PartNameIs(name, "lights"))
        from = CVector(part.x + 5.0f, part.y, part.z + 0.5f);
    else
        from = CVector(part.x + (part.x - middle.x), part.y + (part.y - middle.y), part.z + 1.7f);
    SetFixedCamPosition(from, CVector(0.0f, 0.0f, 0.0f));
    SwitchToFixedMode(part, 1, 1);
    return true;
}
