// The sun's shadow map.
#include "src/renderer/ShadowMap.h"

#include "gl3/Device.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Clump.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/Game.h"
#include "src/core/GameSettings.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/fakerw/fake.h"
#include "src/renderer/RenderTargetCamera.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/TimeCycle.h"
#include "src/rw/RwHelper.h"
#include "src/skel/apple/MainThread.h"

// Draws the world around the local player, as seen from the shadow sun, into the depth raster of
// an off-screen camera, and links that raster to the scene camera. ShadowMap_Render drives it: it
// makes or releases the shadow camera, aims it at the player, points gCamera through it while the
// render list is built and drawn, then puts gCamera back and builds the list again. Camera,
// texture and links are made together and released together.
bool gShadowPassActive = false;

namespace {

rw::Camera* gShadowCamera = nullptr;
rw::Texture* gShadowTexture = nullptr;
rw::Camera* gShadowSceneCamera = nullptr;  // the camera the links were made on
ShadowMapWorldPass gShadowWorldPass = nullptr;
GAME_HOOK("ShadowMapWorldPass", gShadowWorldPass);

bool ShadowMapHours() { return CClock::GetHours() >= 6 && CClock::GetHours() <= 21; }

void* ShadowMapState(uint32_t value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }

}  // namespace

bool ShadowMap_IsEnabled() { return CGame::currArea == 0 && GameSettings::shadowQuality >= 0 && ShadowMapHours(); }

bool ShadowMap_IsHighQuality()
{
    return CGame::currArea == 0 && GameSettings::shadowQuality >= 2 && ShadowMapHours();
}

int32_t ShadowMap_QualityFactor() { return GameSettings::shadowQuality > 2 ? 4 : 2; }

rw::Camera* ShadowMap_GetCamera() { return gShadowCamera; }

void ShadowMap_SetWorldPass(ShadowMapWorldPass pass) { gShadowWorldPass = pass; }

void ShadowMap_CreateCamera()
{
    // An existing camera is kept whatever the factor is now, so a quality change has to go through
    // ShadowMap_OnSettingsChanged first.
    if (gShadowCamera)
        return;
    const int32_t factor = ShadowMap_QualityFactor();
    // Map side and view window both grow with the factor, so a texel covers the same ground at
    // either quality: 2048 with a window of 20, or 4096 with a window of 40.
    const int32_t size = factor * 1024;
    rw::Camera* camera = RenderTargetCamera_Create(size, rw::Raster::CAMERATEXTURE | rw::Raster::C888,
                                                   rw::Raster::DEPTHTEXTURE, true);
    if (!camera)
        return;
    camera->setNearPlane(2.0f);
    camera->setFarPlane(200.0f);
    camera->setViewWindow({10.0f * factor, 10.0f * factor});
    camera->setProjection(rw::Camera::PARALLEL);
    gShadowCamera = camera;
    gShadowSceneCamera = Skel_GetMainCamera();
    // The texture only wraps the camera's own depth raster, so the two share one raster.
    gShadowTexture = rw::Texture::create(camera->zBuffer);
    if (gShadowSceneCamera) {
        rw::gl3::setLightCamera(gShadowSceneCamera, camera);
        rw::gl3::setShadowMapTexture(gShadowSceneCamera, gShadowTexture);
    }
}

void ShadowMap_DestroyCamera()
{
    if (!gShadowCamera)
        return;
    // The links are cleared before the objects they point at are destroyed, and on the camera they
    // were made on.
    if (gShadowSceneCamera) {
        rw::gl3::setLightCamera(gShadowSceneCamera, nullptr);
        rw::gl3::setShadowMapTexture(gShadowSceneCamera, nullptr);
    }
    if (gShadowTexture) {
        // Detached first, because destroying a texture in librw also releases the raster it holds,
        // and this one belongs to the camera.
        gShadowTexture->raster = nullptr;
        gShadowTexture->destroy();
    }
    RenderTargetCamera_Destroy(gShadowCamera);
    gShadowCamera = nullptr;
    gShadowTexture = nullptr;
    gShadowSceneCamera = nullptr;
}

void ShadowMap_OnSettingsChanged() { ShadowMap_DestroyCamera(); }

void ShadowMap_Render()
{
    if (CGame::currArea != 0 || GameSettings::shadowQuality < 2 || !ShadowMapHours()) {
        ShadowMap_DestroyCamera();
        return;
    }
    ShadowMap_CreateCamera();
    if (!gShadowCamera)
        return;
    const float factor = static_cast<float>(ShadowMap_QualityFactor());

    // Placed up the shadow sun from the player, looking at the player; no sun yet (the
    // time cycle has not run), no pass.
    const CVector& sun = CTimeCycle::GetShadowSunDirection();
    if (sun.MagnitudeSqr() < 0.5f)
        return;
    const CVector player = GetLocalPlayerPosition();
    // For a unit sun direction this is 50 units away at factor 2 and 100 at factor 4, inside the
    // far plane of 200, so ground beyond the player is still in range.
    const CVector eye = player + sun * (25.0f * factor);
    CVector look = player - eye;
    look.Normalise();
    CVector right = CrossProduct(CVector(0.0f, 0.0f, 1.0f), look);
    right.Normalise();
    const CVector up = CrossProduct(look, right);
    rw::Matrix* m = gShadowCamera->getFrame()->getMatrix();
    m->right = {right.x, right.y, right.z};
    m->up = {up.x, up.y, up.z};
    m->at = {look.x, look.y, look.z};
    m->pos = {eye.x, eye.y, eye.z};
    // Drops librw's identity and orthonormal hints, which may not fit the rows just written.
    m->flags = 0;
    gShadowCamera->getFrame()->updateObjects();

    // The game camera sees from the sun while the list is built: its matrix keeps the
    // game's rows (forward in the second, up in the third).
    rw::Camera* sceneCamera = gCamera.rwCamera;
    // What is changed on gCamera below is saved here and put back at the end; a further change
    // needs the same treatment.
    const CMatrix savedMatrix = gCamera.matrix;
    const bool savedEngineTest = gCamera.useEngineFrustumTest;
    const float savedLod = gCamera.lodMultiplier;
    gCamera.SetRwCamera(gShadowCamera);
    gCamera.matrix.right = right;
    gCamera.matrix.up = look;
    gCamera.matrix.at = up;
    gCamera.matrix.position = eye;
    gCamera.useEngineFrustumTest = true;
    // 1.2 times at factor 2 and 2.4 times at factor 4.
    gCamera.lodMultiplier *= factor * 0.6f;
    gCamera.CalculateFrustumPlanes();
    CRenderer::ConstructRenderList();

    gShadowCamera->beginUpdate();
    rw::RGBA clear = {255, 0, 0, 255};
    gShadowCamera->clear(&clear, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ | rw::Camera::CLEARSTENCIL);
    RwHelper_SetDefaultRenderStates();
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, ShadowMapState(0));
    rw::gl3::setRenderState(rw::gl3::DEPTHONLY, ShadowMapState(1));
    gShadowPassActive = true;
    // Front faces stay out of the map through the whole world pass (its own cull modes
    // included): the map then holds the far sides of what casts shadows, and a lit
    // surface never compares its depth with itself.
    RwHelper_SetForceFrontCulling(true);
    RwHelper_SetCullMode(rwCULLMODECULLFRONT);
    if (gShadowWorldPass)
        gShadowWorldPass();
    RwHelper_SetForceFrontCulling(false);
    gShadowPassActive = false;
    RwHelper_SetCullMode(rwCULLMODECULLBACK);
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, ShadowMapState(1));
    rw::gl3::setRenderState(rw::gl3::DEPTHONLY, ShadowMapState(0));
    gShadowCamera->endUpdate();

    gCamera.SetRwCamera(sceneCamera);
    gCamera.matrix = savedMatrix;
    gCamera.useEngineFrustumTest = savedEngineTest;
    gCamera.lodMultiplier = savedLod;
    // Planes and render list still describe the sun's view, so both are made again for the scene
    // camera; the matrix has to be back before that.
    gCamera.CalculateFrustumPlanes();
    CRenderer::ConstructRenderList();
}
