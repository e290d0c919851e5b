// The water surface: the frame's visible water polygons as one indexed batch drawn with
// the water shader, and the targets it reads by the "refl" setting. Each polygon is its
// bounding rectangle; the corners give only the heights. mainThread only.
//   1. The surface batch
//   2. Reflection and refraction targets, the distortion texture
//   3. The reflection and refraction passes
//   4. Drawing the surface

#include <cstdint>
#include <cstring>

#include "gl3/Device.h"
#include "gl3/ImmediateGeometry.h"
#include "gl3/Shader.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/fakerw/fake.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/ShadowMap.h"
#include "src/renderer/SkyDome.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/WaterLevel.h"
#include "src/rw/RwHelper.h"
#include "src/skel/apple/MainThread.h"

// Gathers the frame's visible water polygons into two fixed arrays and sends them out as one draw,
// with a shader chosen by the setting and by which targets exist. A second camera takes the main
// camera's view, mirrored for the reflection, and renders the scene into textures that the surface
// then samples. CreateReflectionResources keeps camera and targets in step with the setting, and a
// failed creation removes them all, so the drawing code tests the pointers and falls back to
// plainer water. RenderReflections has to run before RenderWater for the pictures to match the
// frame's view.
rw::Camera* CWaterLevel::ms_waterCamera = nullptr;
// Set only for the length of the reflection pass; it stays null during the refraction pass.
rw::Camera* CWaterLevel::ms_currentReflectionCamera = nullptr;
rw::Texture* CWaterLevel::ms_reflectionTexture = nullptr;
rw::Texture* CWaterLevel::ms_refractionTexture = nullptr;
rw::Texture* CWaterLevel::ms_dudvTexture = nullptr;

// ---- 1. The surface batch ----------------------------------------------------------

namespace {

// Uploaded as raw bytes: position at offset 0, colour at 12, texture coordinates at 16.
// RenderWater passes no attribute list to SetVertexLayout, so the field order has to stay that of
// the default layout.
struct WaterVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(WaterVertex) == 24, "the immediate geometry's default layout");

constexpr uint32_t kWaterBatchVertices = 60000;
// Six indices a polygon make this the array that fills first: 60,000 / 6 = 10,000 polygons, which
// take only 40,000 vertices. The highest vertex number is then 39,999, within 16 bits.
constexpr uint32_t kWaterBatchIndices = 60000;

WaterVertex gWaterVertices[kWaterBatchVertices];
uint16_t gWaterIndices[kWaterBatchIndices];
// Both counts are back at zero after each RenderWater; the arrays are not cleared, just
// overwritten from the start.
uint32_t gWaterVertexCount = 0;
uint32_t gWaterIndexCount = 0;
rw::gl3::CGl3ImmediateGeometry* gWaterGeometry = nullptr;
// Nothing resets this, so an overflow that lasts many frames is logged once.
bool gWaterOverflowLogged = false;

// Clamps before the cast, because converting a float outside the byte's range is undefined. Inside
// the range the fraction is cut: 127.9 gives 127.
uint8_t WaterColourByte(float value)
{
    return value <= 0.0f ? 0 : value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

// Four vertices and six indices; false when the batch is full (16-bit indices and the
// arrays' ends both hold it to 10,000 polygons).
bool AddPolygonToBatch(const CWaterPolygon& polygon)
{
    // Tested before anything is written, so a refused polygon leaves the batch whole and the
    // polygons already in it can still be drawn.
    if (gWaterVertexCount + 4 > kWaterBatchVertices || gWaterIndexCount + 6 > kWaterBatchIndices)
        return false;
    const CRect& b = polygon.bounds;
    const CRect& t = polygon.texBounds;
    const float* water = CTimeCycle::ms_current.water;
    const uint8_t r = WaterColourByte(water[0]), g = WaterColourByte(water[1]), bl = WaterColourByte(water[2]),
                  a = WaterColourByte(water[3]);
    const uint32_t n = gWaterVertexCount;
    WaterVertex* v = gWaterVertices + n;
    // The corner order is fixed: 0 right/top, 1 right/bottom, 2 left/top, 3 left/bottom. A polygon
    // with its corners in another order would get its heights on the wrong sides.
    v[0] = {b.right, b.top, polygon.corners[0].z, r, g, bl, a, t.right, t.top};
    v[1] = {b.right, b.bottom, polygon.corners[1].z, r, g, bl, a, t.right, t.bottom};
    v[2] = {b.left, b.top, polygon.corners[2].z, r, g, bl, a, t.left, t.top};
    v[3] = {b.left, b.bottom, polygon.corners[3].z, r, g, bl, a, t.left, t.bottom};
    // The triangles 0-1-2 and 2-3-1 share the edge 1-2 but wind in opposite directions, so one of
    // them would vanish with culling on; RenderWater turns it off.
    const uint16_t order[6] = {0, 1, 2, 2, 3, 1};
    // The order is relative to the polygon's first vertex: the third polygon has n = 8 and gets 8,
    // 9, 10, 10, 11, 9.
    for (int i = 0; i < 6; ++i)
        gWaterIndices[gWaterIndexCount + i] = static_cast<uint16_t>(n + order[i]);
    gWaterVertexCount += 4;
    gWaterIndexCount += 6;
    return true;
}

void* WaterState(uintptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

// ---- 2. Reflection and refraction targets, the distortion texture -------------------

namespace {

// Colour and z-raster both take this size, since the camera renders into them as a pair.
constexpr int32_t kWaterTargetSize = 512;
// The z-rasters of the two targets; each colour raster belongs to its texture.
rw::Raster* gReflectionDepth = nullptr;
// CreateWaterTarget sets a depth raster together with its texture and DestroyWaterTarget clears
// both, so either pointer tells whether the target exists.
rw::Raster* gRefractionDepth = nullptr;

// A 512 x 512 colour texture (linear filtering) and its z-raster; false, with nothing
// left behind, when a part cannot be made.
bool CreateWaterTarget(rw::Texture** texture, rw::Raster** depth)
{
    // Each step runs only if the one before it worked, so a null texture at the end stands for a
    // failure of any of the three. The out parameters are written on success alone.
    rw::Raster* colour =
        rw::Raster::create(kWaterTargetSize, kWaterTargetSize, 0, rw::Raster::CAMERATEXTURE | rw::Raster::C888);
    rw::Raster* z = colour ? rw::Raster::create(kWaterTargetSize, kWaterTargetSize, 0, rw::Raster::ZBUFFER) : nullptr;
    rw::Texture* made = z ? rw::Texture::create(colour) : nullptr;
    if (!made) {
        if (z)
            z->destroy();
        if (colour)
            colour->destroy();
        return false;
    }
    made->setFilter(rw::Texture::LINEAR);
    *texture = made;
    *depth = z;
    return true;
}

// Accepts a target that was not made: each half is skipped when null. The camera is detached from
// a raster before that raster goes, or it would keep a pointer to freed memory.
void DestroyWaterTarget(rw::Texture** texture, rw::Raster** depth)
{
    rw::Camera* camera = CWaterLevel::ReflectionCamera();
    if (*texture) {
        if (camera && camera->frameBuffer == (*texture)->raster)
            camera->frameBuffer = nullptr;
        (*texture)->destroy();  // with its raster
        *texture = nullptr;
    }
    if (*depth) {
        if (camera && camera->zBuffer == *depth)
            camera->zBuffer = nullptr;
        (*depth)->destroy();
        *depth = nullptr;
    }
}

}  // namespace

// Brings the resources in line with the setting and can be called again after a change: up to 1
// keeps nothing, 2 keeps the camera and the reflection target, 3 and above adds the refraction
// target.
void CWaterLevel::CreateReflectionResources()
{
    const int32_t setting = GameSettings::reflectionQuality;
    if (setting <= 1) {
        DestroyReflectionResources();
        return;
    }
    // The reflection target is made only along with the camera. That is enough because a failure
    // destroys both, so a camera that outlives this call has its reflection target.
    if (!ms_waterCamera) {
        rw::Frame* frame = rw::Frame::create();
        rw::Camera* camera = frame ? rw::Camera::create() : nullptr;
        if (!camera) {
            if (frame)
                frame->destroy();
            DebugLog("[Error]: water: the reflection camera cannot be made; the water is drawn plain\n");
            return;
        }
        // These values only start the camera off; every pass copies window, planes and projection
        // from the main camera.
        camera->setFrame(frame);
        camera->setNearPlane(0.1f);
        camera->setFarPlane(250.0f);
        camera->setViewWindow({2.0f, 2.0f});
        camera->setProjection(rw::Camera::PERSPECTIVE);
        if (rw::World* world = Skel_GetMainWorld())
            world->addCamera(camera);
        ms_waterCamera = camera;
        if (!CreateWaterTarget(&ms_reflectionTexture, &gReflectionDepth)) {
            DebugLog("[Error]: water: the reflection target cannot be made; the water is drawn plain\n");
            DestroyReflectionResources();
            return;
        }
    }
    // Going from 3 down to 2 frees the refraction target but leaves the reflection as it is.
    if (setting < 3) {
        DestroyWaterTarget(&ms_refractionTexture, &gRefractionDepth);
        return;
    }
    if (!ms_refractionTexture && !CreateWaterTarget(&ms_refractionTexture, &gRefractionDepth)) {
        DebugLog("[Error]: water: the refraction target cannot be made; the water is drawn plain\n");
        DestroyReflectionResources();
    }
}

// The targets go first, while the camera is still there to be detached from them. Without a camera
// the rest is skipped, so a second call does no harm.
void CWaterLevel::DestroyReflectionResources()
{
    DestroyWaterTarget(&ms_reflectionTexture, &gReflectionDepth);
    DestroyWaterTarget(&ms_refractionTexture, &gRefractionDepth);
    if (!ms_waterCamera)
        return;
    ms_waterCamera->frameBuffer = nullptr;
    ms_waterCamera->zBuffer = nullptr;
    // The frame is fetched before it is detached, because the camera would no longer give it
    // afterwards and it has to be destroyed separately.
    rw::Frame* frame = ms_waterCamera->getFrame();
    ms_waterCamera->setFrame(nullptr);
    if (frame)
        frame->destroy();
    if (rw::World* world = ms_waterCamera->world)
        world->removeCamera(ms_waterCamera);
    ms_waterCamera->destroy();
    ms_waterCamera = nullptr;
    ms_currentReflectionCamera = nullptr;
}

// Follows the setting like the targets: below 2 the texture is released, otherwise it is read once
// and kept. A null left by a failed read makes the next call try again.
void CWaterLevel::LoadDuDvTexture()
{
    CreateReflectionResources();
    if (GameSettings::reflectionQuality < 2)
        ReleaseDuDvTexture();
    else if (!ms_dudvTexture)
        ms_dudvTexture = RwTextureRead("waterDUDV", nullptr);
}

void CWaterLevel::ReleaseDuDvTexture()
{
    if (ms_dudvTexture)
        RwTextureDestroy(ms_dudvTexture);
    ms_dudvTexture = nullptr;
}

// ---- 3. The reflection and refraction passes ---------------------------------------

void CWaterLevel::RenderReflections(float level)
{
    if (!ms_waterCamera)
        return;
    // The passes begin an update on the water camera, and only one camera can be current. The open
    // one is closed here and begun again at the end, so the caller finds its update still running.
    rw::Camera* open = rw::Engine::currentCamera();
    if (open)
        open->endUpdate();
    if (ms_reflectionTexture)
        RenderReflectionPass(true, level);
    if (gRefractionDepth)
        RenderReflectionPass(false, level);
    // The sky of the passes measured from their eye; the scene's is the main camera's.
    if (rw::Camera* main = Skel_GetMainCamera(); main && main->getFrame()) {
        const rw::V3d& pos = main->getFrame()->getLTM()->pos;
        const float eye[3] = {pos.x, pos.y, pos.z};
        rw::gl3::setUniform(rw::gl3::u_eye, eye);
    }
    if (open)
        open->beginUpdate();
}

void CWaterLevel::RenderReflectionPass(bool reflection, float level)
{
    rw::Camera* water = ms_waterCamera;
    rw::Camera* main = Skel_GetMainCamera();
    rw::Texture* target = reflection ? ms_reflectionTexture : ms_refractionTexture;
    rw::Raster* depth = reflection ? gReflectionDepth : gRefractionDepth;
    if (!water || !main || !main->getFrame() || !target)
        return;
    // The main camera's placement and view, then (reflection) mirrored about the water:
    // the camera sits as far below the plane as the main one is above, looking up as
    // much as it looks down; the shader reads the picture upside down.
    rw::Frame* frame = water->getFrame();
    // The water camera's frame has no parent, so the main camera's world matrix can be copied in
    // as the local one.
    rw::Matrix* m = frame->getMatrix();
    *m = *main->getFrame()->getLTM();
    water->setViewWindow(main->viewWindow);
    water->setNearPlane(main->nearPlane);
    water->setFarPlane(main->farPlane);
    water->setProjection(main->projection);
    water->setFogPlane(main->fogPlane);
    float plane[4];
    if (reflection) {
        ms_currentReflectionCamera = water;
        CRenderer::ms_reflectionPass = true;
        // Mirroring gives at = (x, y, -z) and up = (x, y, -z); up is then negated as a whole to
        // (-x, -y, z). This keeps the axes right-handed, so triangles keep their winding, and
        // turns the picture upside down.
        m->up.x = -m->up.x;
        m->up.y = -m->up.y;
        m->at.z = -m->at.z;
        // With the camera at 30 and the water at 6, z becomes 30 - 48 = -18: 24 below the surface
        // instead of 24 above.
        m->pos.z -= 2.0f * (m->pos.z - level);
        // The plane value of a point is z + 0.5 - level, which is zero half a unit below the water
        // and positive above that. At level 6 a point at 5.5 gives 0.
        plane[0] = 0.0f, plane[1] = 0.0f, plane[2] = 1.0f, plane[3] = 0.5f - level;
    } else {
        // Here the value is level + 0.5 - z, positive below a height half a unit above the water.
        // The two passes thus overlap by one unit around the surface.
        plane[0] = 0.0f, plane[1] = 0.0f, plane[2] = -1.0f, plane[3] = level + 0.5f;
    }
    // The axes were edited directly, so the flags copied with the main matrix may no longer
    // describe it. updateObjects then marks the frame as changed, which has to happen before
    // beginUpdate builds the view.
    m->flags = 0;
    frame->updateObjects();
    // One camera serves both passes, so its rasters are switched each time, before beginUpdate.
    water->frameBuffer = target->raster;
    water->zBuffer = depth;
    rw::gl3::setUniform(rw::gl3::u_clipPlane, plane);
    rw::gl3::setRenderState(rw::gl3::CLIPPLANE, reinterpret_cast<void*>(uintptr_t{1}));
    // The sun's shadow as the scene has it.
    rw::gl3::setLightCamera(water, rw::gl3::getLightCamera(main));
    rw::gl3::setShadowMapTexture(water, rw::gl3::getShadowMapTexture(main));

    water->beginUpdate();
    rw::RGBA clear = {0, 0, 0, 0};
    water->clear(&clear, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ | rw::Camera::CLEARSTENCIL);
    const CVector eye(m->pos.x, m->pos.y, m->pos.z);
    CSkyDome::RenderFor(water, eye, gCamera.ActiveMode());
    // High quality shadows look the map up in the shader and need both states. With plain shadows
    // only the sun's diffuse light is switched on, with the direction negated for the device.
    if (ShadowMap_IsHighQuality()) {
        rw::gl3::setRenderState(rw::gl3::SHADOWMAPLOOKUP, reinterpret_cast<void*>(uintptr_t{1}));
        rw::gl3::setRenderState(rw::gl3::SUNDIFFUSE, reinterpret_cast<void*>(uintptr_t{1}));
    } else if (ShadowMap_IsEnabled()) {
        const CVector& sun = CTimeCycle::GetShadowSunDirection();
        rw::gl3::setSunDirection(-sun.x, -sun.y, -sun.z);
        rw::gl3::setRenderState(rw::gl3::SUNDIFFUSE, reinterpret_cast<void*>(uintptr_t{1}));
    }
    RwHelper_SetDefaultRenderStates();
    CustomPipelines_ResetQueues();
    CRenderer::RenderBuildings();
    CustomPipelines_RenderFirstPass();
    CRenderer::RenderPeds();
    // The refraction pass ends with the peds; the second pass is drawn for the mirror only.
    if (reflection) {
        RwHelper_SetCullMode(rwCULLMODECULLNONE);
        CustomPipelines_RenderSecondPass();
    }
    // These states are global to the device. Left on, the clip plane would cut the main scene at
    // the water.
    rw::gl3::setRenderState(rw::gl3::SHADOWMAPLOOKUP, reinterpret_cast<void*>(uintptr_t{0}));
    rw::gl3::setRenderState(rw::gl3::SUNDIFFUSE, reinterpret_cast<void*>(uintptr_t{0}));
    rw::gl3::setRenderState(rw::gl3::CLIPPLANE, reinterpret_cast<void*>(uintptr_t{0}));
    water->endUpdate();
    // The light camera and shadow map belong to the main camera and were only lent for the pass.
    rw::gl3::setLightCamera(water, nullptr);
    rw::gl3::setShadowMapTexture(water, nullptr);
    ms_currentReflectionCamera = nullptr;
    CRenderer::ms_reflectionPass = false;
}

// ---- 4. Drawing the surface ----------------------------------------------------------

uint32_t CWaterLevel::SurfaceShaderFlags(int32_t reflectionSetting)
{
    // Settings 0 and 1 give the plain surface, 2 adds the reflection, 3 and above adds the
    // refraction on top of it.
    if (reflectionSetting < 2)
        return rw::gl3::kShaderWaterSurface;
    uint32_t flags = rw::gl3::kShaderWaterSurface | rw::gl3::kShaderWaterReflection;
    if (reflectionSetting > 2)
        flags |= rw::gl3::kShaderWaterRefraction;
    return flags;
}

void CWaterLevel::RenderWater()
{
    // Polygons past the limit are dropped for this frame, but those gathered before it are still
    // drawn.
    for (const CWaterPolygon* polygon : VisiblePolygons())
        if (!AddPolygonToBatch(*polygon)) {
            if (!gWaterOverflowLogged)
                DebugLog("[Error]: water: more than 10000 water polygons in view; the rest not drawn\n");
            gWaterOverflowLogged = true;
            break;
        }
    if (gWaterIndexCount == 0)
        return;
    // Made at the first draw that has water. If that fails, the frame's batch is dropped below and
    // the next frame tries again.
    if (!gWaterGeometry) {
        gWaterGeometry = rw::gl3::CGl3ImmediateGeometry::Create(uint64_t(kWaterBatchVertices) * sizeof(WaterVertex),
                                                                kWaterBatchIndices);
        if (gWaterGeometry)
            gWaterGeometry->SetVertexLayout(nullptr, 0);
    }
    if (gWaterGeometry) {
        RwRenderStateSet(rwRENDERSTATECULLMODE, WaterState(rwCULLMODECULLNONE));
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, WaterState(1));
        RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, WaterState(rwTEXTUREADDRESSWRAP));
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, ms_waterTexture ? ms_waterTexture->raster : nullptr);
        rw::gl3::setUniform(rw::gl3::u_moveFactor, &wavePhase);
        // Without a target (one that could not be made) the surface is drawn plain: the
        // shader would read the white texture in its place.
        const int32_t setting = GameSettings::reflectionQuality;
        // Steps down to what really exists: setting 3 without a refraction texture draws as 2, and
        // without a reflection texture as 1.
        int32_t drawn = setting;
        if (setting > 1 && ms_reflectionTexture)
            rw::gl3::setRasterStage(8, ms_reflectionTexture);
        else
            drawn = 1;
        if (drawn > 2 && ms_refractionTexture)
            rw::gl3::setRasterStage(4, ms_refractionTexture);
        else if (drawn > 2)
            drawn = 2;
        if (drawn > 1)
            rw::gl3::setRasterStage(6, ms_dudvTexture);
        if (gWaterGeometry->Update(gWaterVertices, uint64_t(gWaterVertexCount) * sizeof(WaterVertex), gWaterIndices,
                                   gWaterIndexCount)) {
            // The flags are global and read at the draw, so they are set just before it and go
            // back to 0 below on every path, or later draws would use the water shader.
            rw::gl3::shaderFlags = SurfaceShaderFlags(drawn);
            gWaterGeometry->Draw(ms_waterTexture, 3, 0, gWaterIndexCount);
            gWaterGeometry->EndDraw();
        }
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, WaterState(0));
    }
    rw::gl3::shaderFlags = 0;
    gWaterVertexCount = 0;
    gWaterIndexCount = 0;
}

// The batch's engine object, the textures and the targets go with the engine's run.
void WaterLevel_ReleaseRenderResources()
{
    delete gWaterGeometry;
    // Cleared so that a later RenderWater makes a new one.
    gWaterGeometry = nullptr;
    CWaterLevel::DestroyReflectionResources();
    if (CWaterLevel::ms_waterTexture)
        RwTextureDestroy(CWaterLevel::ms_waterTexture);
    CWaterLevel::ms_waterTexture = nullptr;
    CWaterLevel::ReleaseDuDvTexture();
}
