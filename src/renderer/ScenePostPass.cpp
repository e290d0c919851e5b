// The scene's post pass.
#include "src/renderer/ScenePostPass.h"

#include <atomic>
#include <cmath>
#include <utility>

#include "gl3/PostFX.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Raster.h"
#include "src/renderer/ColourCycle.h"
#include "src/renderer/TimeCycle.h"

namespace {

// Holds the scene image while the scene camera draws into the view; a post pass reads
// only its source camera's frame buffer.
rw::Camera* gSceneImage = nullptr;
rw::Camera* gSceneImageOwner = nullptr;  // the scene camera while it holds the image
// Set from the pause screen's messages and the pause control; read by the frame.
std::atomic<bool> gScenePauseBlur{false};

void ScenePostReleaseImage()
{
    if (!gSceneImage)
        return;
    if (gSceneImage->frameBuffer)
        gSceneImage->frameBuffer->destroy();
    if (gSceneImage->zBuffer)
        gSceneImage->zBuffer->destroy();
    gSceneImage->frameBuffer = nullptr;
    gSceneImage->zBuffer = nullptr;
    gSceneImage->destroy();
    gSceneImage = nullptr;
}

void SceneSwapRasters(rw::Camera* a, rw::Camera* b)
{
    std::swap(a->frameBuffer, b->frameBuffer);
    std::swap(a->zBuffer, b->zBuffer);
}

}  // namespace

bool ScenePost_BeginScene(rw::Camera* sceneCamera)
{
    ScenePost_RestoreView();
    if (!sceneCamera || !sceneCamera->frameBuffer || !rw::gl3::getPostFXRenderer())
        return false;
    const int32_t width = sceneCamera->frameBuffer->width, height = sceneCamera->frameBuffer->height;
    if (gSceneImage && (gSceneImage->frameBuffer->width != width || gSceneImage->frameBuffer->height != height))
        ScenePostReleaseImage();
    if (!gSceneImage) {
        rw::Raster* colour = rw::Raster::create(width, height, 0, rw::Raster::CAMERATEXTURE | rw::Raster::C8888);
        // A depth texture rather than a render buffer: nothing but this image's target holds it.
        rw::Raster* depth = colour ? rw::Raster::create(width, height, 0, rw::Raster::DEPTHTEXTURE) : nullptr;
        rw::Camera* holder = depth ? rw::Camera::create() : nullptr;
        if (!holder) {
            if (depth)
                depth->destroy();
            if (colour)
                colour->destroy();
            return false;
        }
        holder->frameBuffer = colour;
        holder->zBuffer = depth;
        gSceneImage = holder;
    }
    SceneSwapRasters(sceneCamera, gSceneImage);
    gSceneImageOwner = sceneCamera;
    return true;
}

bool ScenePost_RestoreView()
{
    if (!gSceneImageOwner)
        return false;
    SceneSwapRasters(gSceneImageOwner, gSceneImage);
    gSceneImageOwner = nullptr;
    return true;
}

bool ScenePost_SceneImageActive() { return gSceneImageOwner != nullptr; }

void ScenePost_Shutdown()
{
    ScenePost_RestoreView();
    ScenePostReleaseImage();
}

void ScenePost_SetPauseBlur(bool on) { gScenePauseBlur = on; }
bool ScenePost_PauseBlur() { return gScenePauseBlur; }

void ScenePost_ContrastValues(const float m[12], const int32_t postFx1[4], const int32_t postFx2[4], float out[6])
{
    const float sum[3] = {static_cast<float>(postFx1[1] + postFx2[1]), static_cast<float>(postFx1[2] + postFx2[2]),
                          static_cast<float>(postFx1[3] + postFx2[3])};
    const float length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
    float k[3];
    for (int32_t c = 0; c < 3; ++c) {
        // Two black colours have no direction: taken as grey, which scales nothing.
        const float n = length > 0.0f ? sum[c] / length : 0.57735027f;
        k[c] = (n * 1.732f + 1.5f) * 0.4f;
    }
    out[0] = m[0] * k[0] + m[1] + m[2];
    out[1] = m[4] + m[5] * k[1] + m[6];
    out[2] = m[8] + m[9] + m[10] * k[2];
    out[3] = m[3];
    out[4] = m[7];
    out[5] = m[11];
}

void RenderScenePostEffects()
{
    rw::Camera* scene = gSceneImageOwner;
    rw::IPostFXRenderer* post = rw::gl3::getPostFXRenderer();
    if (!scene || !post)
        return;
    scene->endUpdate();
    ScenePost_RestoreView();
    if (gScenePauseBlur) {
        post->RenderBlur(gSceneImage, scene);
        return;
    }
    float filter[12];
    ColourCycle_GetFilter(filter);
    float v[6];
    ScenePost_ContrastValues(filter, CTimeCycle::ms_current.postFx1, CTimeCycle::ms_current.postFx2, v);
    post->RenderContrast(gSceneImage, scene, v[0], v[1], v[2], v[3], v[4], v[5]);
}
