// The car's draw: a rotor car's blades fade between their still and their blurred look
// with the rotor's speed, then the entity draws its clump in the car's own colours.

#include <algorithm>

#include "platform/rw/Frame.h"
#include "src/fakerw/fake.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"

namespace {

rw::Object* RenderSetFrameAlphaCb(rw::Object* object, void* alpha)
{
    CVehicle::SetAtomicAlpha(reinterpret_cast<rw::Atomic*>(object), *static_cast<int32_t*>(alpha));
    return object;
}

void RenderSetFrameAlpha(rw::Frame* frame, int32_t alpha)
{
    if (frame)
        RwFrameForAllObjects(frame, RenderSetFrameAlphaCb, &alpha);
}

}  // namespace

void CAutomobile::GetRotorBladeAlphas(float rotorSpeed, int32_t& still, int32_t& fast)
{
    // The blurred disc shows from a third of the top speed; the still blades are gone
    // by about nine tenths of it.
    const float spin = rotorSpeed / 0.22f;
    fast = std::clamp(static_cast<int32_t>(150.0f * (1.5f * spin - 0.4f)), 0, 150);
    const float fade = rotorSpeed > 0.0f ? std::min(1.7f * spin, 1.5f) : 0.0f;
    still = std::min(255, static_cast<int32_t>(255.0f * (1.5f - fade)));
}

void CAutomobile::Render()
{
    // The shared model wears this car's colours for the length of the draw; the vehicle
    // queue copies each mesh's material as it is queued.
    if (m_handling && (m_handling->m_modelFlags & HANDLING_MODEL_HELI)) {
        int32_t still = 255;
        int32_t fast = 0;
        GetRotorBladeAlphas(m_wheelSpeed[1], still, fast);
        RenderSetFrameAlpha(m_frames[CAR_BONNET], still);
        RenderSetFrameAlpha(m_frames[CAR_BOOT], still);
        RenderSetFrameAlpha(m_frames[CAR_WINDSCREEN], fast);
        RenderSetFrameAlpha(m_frames[CAR_BUMP_REAR], fast);
    }
    const bool clump = m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP;
    if (clump)
        SetupRender();
    CEntity::Render();
    if (clump)
        RemoveRender();
}
