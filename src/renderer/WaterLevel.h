#pragma once
// Where the world's water is: the polygons of DATA\water.dat filed into a 25 x 25 grid
// of 320-unit cells over -4000..4000, the height of the water at a point for everything
// that floats, swims or splashes, and each frame the polygons the camera sees and the
// level nearest it, which the water surface draws. mainThread only.

#include <cstdint>
#include <vector>

#include "src/core/Rect.h"
#include "src/core/Vector.h"

namespace rw {
struct Camera;
struct Texture;
}

struct CWaterPolygon
{
    CVector corners[4];  // A, B, C, D in file order; the surface is at corners[0].z
    float cornerValue4[4] = {};
    float cornerValue5[4] = {};
    float cornerValue6[4] = {};
    float cornerValue7[4] = {};
    int32_t flags = 0;
    CRect bounds;     // of the corners' x and y
    CRect texBounds;  // u0 left, v1 bottom, u1 right, v0 top
    uint8_t visible = 0;
    float cameraDistance = 0.0f;
};

inline constexpr int32_t kWaterGridCells = 25;
inline constexpr float kWaterGridCellSize = 320.0f;
inline constexpr float kWaterGridOrigin = -4000.0f;

class CWaterLevel
{
public:
    // Reads "waterclear256" and DATA\water.dat (from the data folder's root); a second
    // call shuts the first load down.
    static void Initialise();
    static void Shutdown();

    // One line of the water file as the data-line reader gives it: skipped when empty,
    // a "#" comment or holding "processed"; a line that is not four corners of seven
    // numbers and the flags (or holds a number that is not finite) is refused with one
    // log line naming lineNumber. True when a polygon was filed.
    static bool LoadLine(const char* line, int32_t lineNumber);

    // The water height at x, y into *level; see the source for the depth rules.
    static bool GetWaterLevel(float* level, bool ignoreDepth, float x, float y, float z);
    static CVector GetWaterNormal() { return CVector(0.0f, 0.0f, 1.0f); }
    static float GetWaterHeightForCamera() { return 0.0f; }
    static float DistanceToPolygon(const CWaterPolygon& polygon, const CVector& point);

    // Once a frame before the scene: the visible list, reflectionLevel and wavePhase.
    static void UpdateVisiblePolygons();
    // The same with the camera's tests given (tests): visible(polygon's four corners).
    static void UpdateVisiblePolygonsWith(float timeStep, int32_t reflectionSetting, const CVector& camera,
                                          bool (*visible)(const CVector corners[4], void* context), void* context);
    // Draws the visible polygons as one batch with the water shader, reading the
    // reflection, refraction and distortion textures the "refl" setting keeps.
    static void RenderWater();
    static void PreRenderWater() {}

    // After every settings change: the targets of "refl", then "waterDUDV" read from the
    // current dictionary at 2 and above, released below.
    static void LoadDuDvTexture();
    static void ReleaseDuDvTexture();
    // "refl" 2: the water camera and the reflection target; 3 and above: the refraction
    // target too; below 2 (or a part that cannot be made): none of them.
    static void CreateReflectionResources();
    static void DestroyReflectionResources();
    // Before the scene, while some water is in view: the world mirrored about level into
    // the reflection target and the world below level into the refraction target, as
    // the main camera sees them; the open camera's update is ended and resumed around it.
    static void RenderReflections(float level);
    static void RenderReflectionPass(bool reflection, float level);
    // The shader variant of the surface for a "refl" setting.
    static uint32_t SurfaceShaderFlags(int32_t reflectionSetting);

    static rw::Camera* ReflectionCamera() { return ms_waterCamera; }
    // The water camera while a reflection pass draws with it, else null.
    static rw::Camera* CurrentReflectionCamera() { return ms_currentReflectionCamera; }
    static rw::Texture* ReflectionTexture() { return ms_reflectionTexture; }
    static rw::Texture* RefractionTexture() { return ms_refractionTexture; }
    static rw::Texture* DuDvTexture() { return ms_dudvTexture; }

    static const std::vector<CWaterPolygon*>& Polygons() { return ms_polygons; }
    static const std::vector<CWaterPolygon*>& Cell(int32_t row, int32_t column);
    static const std::vector<CWaterPolygon*>& VisiblePolygons() { return ms_visible; }

    static float reflectionLevel;
    static float wavePhase;
    // Width and height of "waterclear256"'s raster (256 while it is missing).
    static int32_t textureWidth, textureHeight;
    static rw::Texture* ms_waterTexture;

private:
    static rw::Camera* ms_waterCamera;
    static rw::Camera* ms_currentReflectionCamera;
    static rw::Texture* ms_reflectionTexture;
    static rw::Texture* ms_refractionTexture;
    static rw::Texture* ms_dudvTexture;
    static std::vector<CWaterPolygon*> ms_polygons;
    static std::vector<CWaterPolygon*> ms_visible;
    static std::vector<CWaterPolygon*> ms_grid[kWaterGridCells][kWaterGridCells];
};

// Points the buoyancy's water query (and so swimming, floating and splashing) at the
// water level; false restores no water.
void WaterLevel_InstallBuoyancyQuery(bool install);
// Releases the surface batch's engine object, the water texture, the targets and the
// distortion texture (with the renderer).
void WaterLevel_ReleaseRenderResources();
