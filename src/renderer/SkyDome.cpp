// The sky behind the world.
#include "src/renderer/SkyDome.h"

#include <algorithm>
#include <cmath>

#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/Rect.h"
#include "src/fakerw/fake.h"
#include "src/renderer/TimeCycle.h"

float CSkyDome::HorizonRow(float forwardZ, float viewWindowY, float height)
{
    // A horizontal direction ahead seen from a camera pitched by asin(forwardZ): its
    // height in the view is -tan(pitch), a fraction of the view window's half height.
    const float z = std::clamp(forwardZ, -0.999f, 0.999f);
    const float tangent = z / std::sqrt(1.0f - z * z);
    const float window = viewWindowY > 0.0f ? viewWindowY : 1.0f;
    return height * 0.5f * (1.0f + tangent / window);
}

void CSkyDome::RenderFor(rw::Camera* camera)
{
    if (!camera || !camera->frameBuffer || !CTimeCycle::IsLoaded())
        return;
    RwFrame* frame = RwCameraGetFrame(camera);
    if (!frame)
        return;
    const RwMatrix* m = RwFrameGetLTM(frame);
    const float width = static_cast<float>(camera->frameBuffer->width);
    const float height = static_cast<float>(camera->frameBuffer->height);
    const float horizon = HorizonRow(m->at.z, camera->viewWindow.y, height);
    if (horizon <= 0.0f)
        return;  // looking down: only ground and the horizon colour of the clear
    const int32_t* top = CTimeCycle::ms_current.skyTop;
    const int32_t* bottom = CTimeCycle::ms_current.skyBottom;
    const Sprite2dColour upper = {uint8_t(top[0]), uint8_t(top[1]), uint8_t(top[2]), 255};
    const Sprite2dColour lower = {uint8_t(bottom[0]), uint8_t(bottom[1]), uint8_t(bottom[2]), 255};
    // The band reaches from one screen height above the horizon down to it.
    CRect band;
    band.left = 0.0f;
    band.right = width;
    band.top = horizon - height;
    band.bottom = horizon;
    Sprite2d_DrawOpaqueRect(band, lower, lower, upper, upper);
}

void CSkyDome::Render() { RenderFor(gCamera.rwCamera); }
