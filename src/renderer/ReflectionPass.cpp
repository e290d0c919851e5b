// The vehicles' environment texture.
#include "src/renderer/ReflectionPass.h"

#include "gl3/Device.h"
#include "gl3/Shader.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "src/core/GameSettings.h"
#include "src/core/PlayerInfo.h"
#include "src/fakerw/fake.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/RenderTargetCamera.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/SkyDome.h"
#include "src/renderer/TimeCycle.h"
#include "src/rw/Lights.h"
#include "src/rw/RwHelper.h"
#include "src/skel/apple/MainThread.h"

namespace {

// Null means no camera exists. Creation, teardown and RenderAt test this pointer, so it is set
// only once the camera is complete.
rw::Camera* gReflectionCamera = nullptr;
rw::Texture* gReflectionTexture = nullptr;

// The engine takes render state values as void pointers; going through uintptr_t widens the 32-bit
// value to pointer size first.
void* ReflectionState(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace

int32_t ReflectionPass_TextureSize(int32_t quality)
{
    switch (quality) {
    case 1: return 128;
    case 2: return 256;
    case 3: return 512;
    default: return 0;
    }
}

rw::Camera* ReflectionPass_GetCamera() { return gReflectionCamera; }
rw::Texture* ReflectionPass_GetTexture() { return gReflectionTexture; }

// A camera that already exists is kept whatever its size, so going from quality 2 to 3 gives 512
// pixels only after ReflectionPass_Destroy has run.
void ReflectionPass_CreateCamera()
{
    const int32_t size = ReflectionPass_TextureSize(GameSettings::reflectionQuality);
    if (size == 0 || gReflectionCamera)
        return;
    rw::Camera* camera = RenderTargetCamera_Create(size, rw::Raster::CAMERATEXTURE | rw::Raster::C8888,
                                                   rw::Raster::ZBUFFER, false);
    if (!camera)
        return;
    camera->setNearPlane(1.0f);
    camera->setFarPlane(60.0f);
    camera->setViewWindow({2.0f, 2.0f});
    camera->setProjection(rw::Camera::PERSPECTIVE);
    gReflectionCamera = camera;
    // The texture shares the camera's colour raster, so what the pass draws can be sampled without
    // a copy. If it cannot be made, the camera stays and the getter returns null.
    gReflectionTexture = rw::Texture::create(camera->frameBuffer);
    if (gReflectionTexture)
        gReflectionTexture->setFilter(rw::Texture::LINEAR);
}

void ReflectionPass_Destroy()
{
    if (!gReflectionCamera)
        return;
    if (gReflectionTexture) {
        gReflectionTexture->raster = nullptr;  // the camera's raster, released below
        gReflectionTexture->destroy();
        gReflectionTexture = nullptr;
    }
    RenderTargetCamera_Destroy(gReflectionCamera);
    gReflectionCamera = nullptr;
}

void ReflectionPass_Render()
{
    CPlayerPed* ped = GetLocalPlayerPed();
    if (!ped) {
        // RenderAt is not reached without a ped, so switching the quality to 0 has to release the
        // camera here.
        if (GameSettings::reflectionQuality == 0)
            ReflectionPass_Destroy();
        return;
    }
    const CVector position = GetLocalPlayerPosition();
    ReflectionPass_RenderAt(&position);
}

void ReflectionPass_RenderAt(const CVector* playerPosition)
{
    const int32_t quality = GameSettings::reflectionQuality;
    if (ReflectionPass_TextureSize(quality) == 0) {
        ReflectionPass_Destroy();
        return;
    }
    ReflectionPass_CreateCamera();
    if (!gReflectionCamera || !playerPosition)
        return;
    // Straight up from the player: the frame's identity orientation looks along +z.
    rw::Frame* frame = gReflectionCamera->getFrame();
    rw::Matrix* m = frame->getMatrix();
    m->right = {1.0f, 0.0f, 0.0f};
    m->up = {0.0f, 1.0f, 0.0f};
    m->at = {0.0f, 0.0f, 1.0f};
    m->pos = {playerPosition->x, playerPosition->y, playerPosition->z};
    // The matrix was written by hand, so hints such as identity that the engine keeps in the flags
    // no longer hold; a stale one could make it ignore the position.
    m->flags = 0;
    // Marks the frame as changed, so that the camera's view follows the new position when the
    // update begins.
    frame->updateObjects();
    const float eye[3] = {playerPosition->x, playerPosition->y, playerPosition->z};
    rw::gl3::setUniform(rw::gl3::u_eye, eye);

    gReflectionCamera->beginUpdate();
    const int32_t* top = CTimeCycle::ms_current.skyTop;
    rw::RGBA clear = {uint8_t(top[0]), uint8_t(top[1]), uint8_t(top[2]), 255};
    gReflectionCamera->clear(&clear, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ | rw::Camera::CLEARSTENCIL);
    // This state and ms_reflectionPass are global. Both are put back below, or the main scene
    // would be drawn with the sphere projection and without its peds and vehicles.
    rw::gl3::setRenderState(rw::gl3::SPHEREPROJECTION, ReflectionState(1));
    CRenderer::ms_reflectionPass = true;
    RwHelper_SetDefaultRenderStates();
    CustomPipelines_ResetQueues();
    // Draws what the latest PreRender left in the building list, which was chosen for the scene's
    // camera and not for this upward one.
    if (quality > 1)
        CRenderer::RenderBuildings();
    // Drawing buildings can change these states, so they are set again for the dome and the queued
    // parts.
    RwHelper_SetCullMode(rwCULLMODECULLBACK);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, ReflectionState(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, ReflectionState(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, ReflectionState(1));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, ReflectionState(0));
    Lights_SetDefaultAmbient();
    CSkyDome::Render();
    CustomPipelines_RenderFirstPass();
    rw::gl3::setRenderState(rw::gl3::SPHEREPROJECTION, ReflectionState(0));
    gReflectionCamera->endUpdate();
    CRenderer::ms_reflectionPass = false;
}
