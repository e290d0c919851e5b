// The water surface: the frame's visible water polygons as one indexed batch drawn with
// the water shader. Each polygon is its bounding rectangle; the corners give only the
// heights. The reflection and refraction targets are not made: the surface is drawn
// with the shader's plain variant at every "refl" setting. mainThread only.

#include <cstdint>
#include <cstring>

#include "gl3/Device.h"
#include "gl3/ImmediateGeometry.h"
#include "gl3/Shader.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/WaterLevel.h"

namespace {

struct WaterVertex
{
    float x, y, z;
    uint8_t r, g, b, a;
    float u, v;
};
static_assert(sizeof(WaterVertex) == 24, "the immediate geometry's default layout");

constexpr uint32_t kWaterBatchVertices = 60000;
constexpr uint32_t kWaterBatchIndices = 60000;

WaterVertex gWaterVertices[kWaterBatchVertices];
uint16_t gWaterIndices[kWaterBatchIndices];
uint32_t gWaterVertexCount = 0;
uint32_t gWaterIndexCount = 0;
rw::gl3::CGl3ImmediateGeometry* gWaterGeometry = nullptr;
bool gWaterOverflowLogged = false;

uint8_t WaterColourByte(float value)
{
    return value <= 0.0f ? 0 : value >= 255.0f ? 255 : static_cast<uint8_t>(value);
}

// Four vertices and six indices; false when the batch is full (16-bit indices and the
// arrays' ends both hold it to 10,000 polygons).
bool AddPolygonToBatch(const CWaterPolygon& polygon)
{
    if (gWaterVertexCount + 4 > kWaterBatchVertices || gWaterIndexCount + 6 > kWaterBatchIndices)
        return false;
    const CRect& b = polygon.bounds;
    const CRect& t = polygon.texBounds;
    const float* water = CTimeCycle::ms_current.water;
    const uint8_t r = WaterColourByte(water[0]), g = WaterColourByte(water[1]), bl = WaterColourByte(water[2]),
                  a = WaterColourByte(water[3]);
    const uint32_t n = gWaterVertexCount;
    WaterVertex* v = gWaterVertices + n;
    v[0] = {b.right, b.top, polygon.corners[0].z, r, g, bl, a, t.right, t.top};
    v[1] = {b.right, b.bottom, polygon.corners[1].z, r, g, bl, a, t.right, t.bottom};
    v[2] = {b.left, b.top, polygon.corners[2].z, r, g, bl, a, t.left, t.top};
    v[3] = {b.left, b.bottom, polygon.corners[3].z, r, g, bl, a, t.left, t.bottom};
    const uint16_t order[6] = {0, 1, 2, 2, 3, 1};
    for (int i = 0; i < 6; ++i)
        gWaterIndices[gWaterIndexCount + i] = static_cast<uint16_t>(n + order[i]);
    gWaterVertexCount += 4;
    gWaterIndexCount += 6;
    return true;
}

void* WaterState(uintptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

void CWaterLevel::RenderWater()
{
    for (const CWaterPolygon* polygon : VisiblePolygons())
        if (!AddPolygonToBatch(*polygon)) {
            if (!gWaterOverflowLogged)
                DebugLog("[Error]: water: more than 10000 water polygons in view; the rest not drawn\n");
            gWaterOverflowLogged = true;
            break;
        }
    if (gWaterIndexCount == 0)
        return;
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
        if (gWaterGeometry->Update(gWaterVertices, uint64_t(gWaterVertexCount) * sizeof(WaterVertex), gWaterIndices,
                                   gWaterIndexCount)) {
            rw::gl3::shaderFlags = rw::gl3::kShaderWaterSurface;
            gWaterGeometry->Draw(ms_waterTexture, 3, 0, gWaterIndexCount);
            gWaterGeometry->EndDraw();
        }
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, WaterState(0));
    }
    rw::gl3::shaderFlags = 0;
    gWaterVertexCount = 0;
    gWaterIndexCount = 0;
}

// The batch's engine object and the water texture go with the engine's run.
void WaterLevel_ReleaseRenderResources()
{
    delete gWaterGeometry;
    gWaterGeometry = nullptr;
    if (CWaterLevel::ms_waterTexture)
        RwTextureDestroy(CWaterLevel::ms_waterTexture);
    CWaterLevel::ms_waterTexture = nullptr;
}
