// The sky behind the world.
//  1. The sky pipeline (uniforms from the time cycle, the sky shader variant)
//  2. Start-up and shutdown of the dome
//  3. Drawing: the dome (first, or behind the opaque world), or the screen-space band
#include "src/renderer/SkyDome.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "gl3/Device.h"
#include "gl3/Pipeline.h"
#include "gl3/Shader.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/Rect.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/renderer/Clouds.h"
#include "src/renderer/TimeCycle.h"
#include "streaming/Streaming.h"

namespace {

rw::gl3::ObjPipeline* gSkyPipeline = nullptr;
rw::Atomic* gSkyInstance = nullptr;
rw::Texture* gSkyStars = nullptr;          // held only at night
rw::Texture* gSkyCloudsNormal = nullptr;   // held for the whole game

// ---- 1. The sky pipeline ----

// A time-cycle colour (0..255) as a 0..1 uniform with a fourth component of 1.
void SkyUniformColour(int32_t handle, const int32_t* rgb)
{
    float value[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    for (int32_t i = 0; i < 3; ++i)
        value[i] = static_cast<float>(rgb[i]) / 255.0f;
    rw::gl3::setUniform(handle, value);
}

void SkyRenderCB(rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header)
{
    rw::Frame* frame = atomic->getFrame();
    rw::gl3::setWorldMatrix(frame ? frame->getLTM() : nullptr);
    rw::gl3::setupVertexInput(header);
    const TimeCycleCurrent& c = CTimeCycle::ms_current;
    SkyUniformColour(rw::gl3::u_skyColor, c.skyBottom);
    SkyUniformColour(rw::gl3::u_skyTopColor, c.skyTop);
    SkyUniformColour(rw::gl3::u_sunColor, c.sunCore);
    SkyUniformColour(rw::gl3::u_cloudsColor, c.fluffyBottom);
    SkyUniformColour(rw::gl3::u_cloudsTopColor, c.cloud);
    const CVector sun = CSkyDome::SkySunDirection(CClock::GetHours());
    const float sunDirection[3] = {sun.x, sun.y, sun.z};
    rw::gl3::setUniform(rw::gl3::u_skySunDir, sunDirection);
    const rw::RGBA white = {255, 255, 255, 255};
    for (uint32_t i = 0; i < header->numMeshes; ++i) {
        rw::gl3::InstanceData& inst = header->inst[i];
        const rw::Material* material = inst.material;
        rw::gl3::setMaterial(white, material ? material->surfaceProps : rw::SurfaceProperties{1.0f, 1.0f, 1.0f}, 0.0f);
        // Stage 1 shades the clouds; stage 0's green is the sky's share over the clouds.
        rw::Texture* own = material ? material->texture : nullptr;
        rw::gl3::setRasterStage(1, gSkyCloudsNormal);
        rw::gl3::setRasterStage(0, gSkyStars && own ? gSkyStars : own);
        // Without a raster stage 0 is white (density 1): the same sky without the reads.
        const bool clear = !own || !own->raster;
        rw::gl3::shaderFlags = rw::gl3::kShaderSky | (clear ? uint32_t{rw::gl3::kShaderSkyClear} : 0u);
        rw::gl3::useShaderForFlags();
        rw::gl3::drawInst(header, &inst);
    }
    rw::gl3::shaderFlags = 0;
    rw::gl3::teardownVertexInput(header);
}

}  // namespace

CVector CSkyDome::SkySunDirection(int32_t hour)
{
    if (hour < 5 || hour == 23)
        return CVector(0.0f, 0.0f, -1.0f);
    const CVector& sun = CTimeCycle::GetSunDirection();
    return CVector(-sun.x, -sun.y, -sun.z);
}

// ---- 2. Start-up and shutdown ----

void CSkyDome::LoadCloudsNormal()
{
    if (!gSkyCloudsNormal)
        gSkyCloudsNormal = RwTextureRead("ZK_Clouds_Normal", "");
}

void CSkyDome::UpdateStarfield() { UpdateStarfieldFor(CClock::GetHours()); }

void CSkyDome::UpdateStarfieldFor(int32_t hour)
{
    if (hour >= 5 && hour <= 22) {
        if (gSkyStars)
            RwTextureDestroy(gSkyStars);
        gSkyStars = nullptr;
    } else if (!gSkyStars) {
        gSkyStars = RwTextureRead("ZK_starfield", "");
    }
}

rw::Texture* CSkyDome::GetStarTexture() { return gSkyStars; }

bool CSkyDome::Initialise()
{
    LoadCloudsNormal();
    if (gSkyInstance)
        return true;
    CStreaming::RequestModel(kSkyDomeModelId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    CBaseModelInfo* info = CModelInfo::GetModelInfo(kSkyDomeModelId);
    rw::Object* object = info ? info->CreateInstance() : nullptr;
    if (!object || object->type != rw::OBJTYPE_ATOMIC) {
        DebugLog("[Error]: sky: model %d is not there; the sky is drawn without it\n", kSkyDomeModelId);
        return false;
    }
    return AdoptInstance(reinterpret_cast<rw::Atomic*>(object));
}

bool CSkyDome::AdoptInstance(rw::Atomic* atomic)
{
    if (!atomic || gSkyInstance)
        return false;
    if (!gSkyPipeline) {
        gSkyPipeline = rw::gl3::makeDefaultPipeline();
        if (!gSkyPipeline)
            return false;
        gSkyPipeline->instanceCB = rw::gl3::instanceGeometry;
        gSkyPipeline->renderCB = SkyRenderCB;
    }
    gSkyInstance = atomic;
    gSkyInstance->pipeline = gSkyPipeline;
    return true;
}

void CSkyDome::Shutdown()
{
    for (rw::Texture** texture : {&gSkyStars, &gSkyCloudsNormal}) {
        if (*texture)
            RwTextureDestroy(*texture);
        *texture = nullptr;
    }
    if (gSkyInstance) {
        rw::Frame* frame = gSkyInstance->getFrame();
        gSkyInstance->destroy();
        if (frame)
            frame->destroy();
        gSkyInstance = nullptr;
    }
    if (gSkyPipeline) {
        rw::engineFree(gSkyPipeline);
        gSkyPipeline = nullptr;
    }
}

rw::Atomic* CSkyDome::GetInstance() { return gSkyInstance; }

// ---- 3. Drawing ----

float CSkyDome::HorizonRow(float forwardZ, float viewWindowY, float height)
{
    // A horizontal direction ahead seen from a camera pitched by asin(forwardZ): its
    // height in the view is -tan(pitch), a fraction of the view window's half height.
    const float z = std::clamp(forwardZ, -0.999f, 0.999f);
    const float tangent = z / std::sqrt(1.0f - z * z);
    const float window = viewWindowY > 0.0f ? viewWindowY : 1.0f;
    return height * 0.5f * (1.0f + tangent / window);
}

namespace {

// behind: at the far plane with the depth test on, after the opaque world; else first,
// with the depth test off.
void SkyDomeDraw(rw::Camera* camera, const CVector& eye, int32_t cameraMode, bool behind)
{
    const float scale = camera->farPlane / (cameraMode == 7 || cameraMode == 16 ? 1.35f : 1.25f);
    rw::Frame* frame = gSkyInstance->getFrame();
    rw::Matrix* m = frame->getMatrix();
    // Turned by the clouds' drift: the clouds on the dome's texture travel with the wind.
    const float c = std::cos(CClouds::ms_driftAngle) * scale, s = std::sin(CClouds::ms_driftAngle) * scale;
    m->right = {c, s, 0.0f};
    m->up = {-s, c, 0.0f};
    m->at = {0.0f, 0.0f, scale};
    m->pos = {eye.x, eye.y, eye.z + scale / 3.0f};
    m->flags = 0;
    frame->updateObjects();
    const float eyeUniform[3] = {eye.x, eye.y, eye.z};
    rw::gl3::setUniform(rw::gl3::u_eye, eyeUniform);
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(uintptr_t{behind ? 1u : 0u}));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(uintptr_t{0}));
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t{rwCULLMODECULLNONE}));
    rw::gl3::setDepthAtFarPlane(behind);
    gSkyInstance->render();
    rw::gl3::setDepthAtFarPlane(false);
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(uintptr_t{rwCULLMODECULLBACK}));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(uintptr_t{1}));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(uintptr_t{1}));
}

void SkyBandDraw(rw::Camera* camera)
{
    RwFrame* frame = RwCameraGetFrame(camera);
    if (!frame)
        return;
    const RwMatrix* m = RwFrameGetLTM(frame);
    int32_t screenWidth = 0, screenHeight = 0;
    rw::gl3::screenSpaceSize(camera, &screenWidth, &screenHeight);
    const float width = static_cast<float>(screenWidth);
    const float height = static_cast<float>(screenHeight);
    const float horizon = CSkyDome::HorizonRow(m->at.z, camera->viewWindow.y, height);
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

}  // namespace

void CSkyDome::RenderFor(rw::Camera* camera, const CVector& eye, int32_t cameraMode)
{
    if (!camera || !camera->frameBuffer || !CTimeCycle::IsLoaded())
        return;
    if (gSkyInstance)
        SkyDomeDraw(camera, eye, cameraMode, false);
    else
        SkyBandDraw(camera);
}

void CSkyDome::RenderBehindFor(rw::Camera* camera, const CVector& eye, int32_t cameraMode)
{
    if (gSkyInstance && camera && camera->frameBuffer && CTimeCycle::IsLoaded())
        SkyDomeDraw(camera, eye, cameraMode, true);
}

void CSkyDome::Render() { RenderFor(gCamera.rwCamera, gCamera.GetPosition(), gCamera.ActiveMode()); }

void CSkyDome::RenderBeforeWorld()
{
    if (!gSkyInstance)
        Render();
}

void CSkyDome::RenderBehindWorld() { RenderBehindFor(gCamera.rwCamera, gCamera.GetPosition(), gCamera.ActiveMode()); }
