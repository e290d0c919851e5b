// The water level: reading and filing the polygons, the height query, the frame's
// visible list. The drawing of the surface is in WaterLevelRender.cpp.
//   1. Loading and filing
//   2. Queries
//   3. The frame's visible polygons

#include "src/renderer/WaterLevel.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/vehicles/Buoyancy.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"

float CWaterLevel::reflectionLevel = 0.0f;
float CWaterLevel::wavePhase = 0.0f;
int32_t CWaterLevel::textureWidth = 256;
int32_t CWaterLevel::textureHeight = 256;
rw::Texture* CWaterLevel::ms_waterTexture = nullptr;
// Owns the polygons. ms_visible and the grid cells hold plain pointers to the same objects, and
// one polygon can sit in several cells.
std::vector<CWaterPolygon*> CWaterLevel::ms_polygons;
std::vector<CWaterPolygon*> CWaterLevel::ms_visible;
std::vector<CWaterPolygon*> CWaterLevel::ms_grid[kWaterGridCells][kWaterGridCells];

namespace {

int32_t WaterCellIndex(float coordinate)
{
    // Position 0 gives 4000 / 320 = 12.5, cell 12. The edges are tested before the cast, since
    // converting a float outside the int range is undefined.
    const float cell = (coordinate - kWaterGridOrigin) / kWaterGridCellSize;
    // Out of the int range (and NaN) lands on an edge cell like any far position.
    if (!(cell >= 0.0f))
        return 0;
    if (cell >= float(kWaterGridCells - 1))
        return kWaterGridCells - 1;
    return std::clamp(static_cast<int32_t>(cell), 0, kWaterGridCells - 1);
}

}  // namespace

// ---- 1. Loading and filing ---------------------------------------------------------

void CWaterLevel::Initialise()
{
    // Without this a second load would file each polygon twice. The water texture outlives
    // Shutdown and is read only when it is missing.
    if (!ms_polygons.empty())
        Shutdown();
    if (!ms_waterTexture)
        ms_waterTexture = RwTextureRead("waterclear256", nullptr);
    // The size must be known before the first LoadLine, which divides by it and takes remainders
    // with it. A missing or empty raster leaves the earlier values in place.
    if (ms_waterTexture && ms_waterTexture->raster && ms_waterTexture->raster->width > 0 &&
        ms_waterTexture->raster->height > 0) {
        textureWidth = ms_waterTexture->raster->width;
        textureHeight = ms_waterTexture->raster->height;
    }
    CFileManager::SetDir("");
    const int32_t handle = CFileManager::OpenFile("DATA\\water.dat", "r");
    if (!handle) {
        DebugLog("[Debug]: water: DATA\\water.dat not found; no water\n");
        return;
    }
    // Counts the lines ReadDataLine hands over, including those LoadLine then skips.
    int32_t lineNumber = 0;
    while (const char* line = CFileLoader::ReadDataLine(handle))
        LoadLine(line, ++lineNumber);
    CFileManager::CloseFile(handle);
}

void CWaterLevel::Shutdown()
{
    ReleaseDuDvTexture();
    // The cells and the visible list are emptied before the polygons are deleted, so none of them
    // is left pointing at freed memory.
    for (auto& row : ms_grid)
        for (auto& cell : row)
            cell.clear();
    ms_visible.clear();
    for (CWaterPolygon* polygon : ms_polygons)
        delete polygon;
    ms_polygons.clear();
    reflectionLevel = 0.0f;
}

bool CWaterLevel::LoadLine(const char* line, int32_t lineNumber)
{
    if (!line || !line[0] || line[0] == '#' || std::strstr(line, "processed"))
        return false;
    float v[4][7] = {};
    int32_t flags = 0;
    int consumed = 0;
    // 28 corner numbers and the flags make 29; %n stores a position and does not add to the count.
    const int read = std::sscanf(line,
                                 "%f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f %f "
                                 "%f %d%n",
                                 &v[0][0], &v[0][1], &v[0][2], &v[0][3], &v[0][4], &v[0][5], &v[0][6], &v[1][0],
                                 &v[1][1], &v[1][2], &v[1][3], &v[1][4], &v[1][5], &v[1][6], &v[2][0], &v[2][1],
                                 &v[2][2], &v[2][3], &v[2][4], &v[2][5], &v[2][6], &v[3][0], &v[3][1], &v[3][2],
                                 &v[3][3], &v[3][4], &v[3][5], &v[3][6], &flags, &consumed);
    // sscanf accepts "nan" and "inf" as numbers. Such a value would spoil the bounds and the
    // integer casts below.
    bool finite = true;
    for (const auto& corner : v)
        for (float f : corner)
            finite = finite && std::isfinite(f);
    // A short line would be a polygon of zeros at the origin: water where there is none.
    if (read != 29 || !finite) {
        DebugLog("[Error]: water: DATA\\water.dat line %d is not four corners and flags; skipped\n", lineNumber);
        return false;
    }
    auto* polygon = new CWaterPolygon;
    for (int i = 0; i < 4; ++i) {
        polygon->corners[i] = CVector(v[i][0], v[i][1], v[i][2]);
        polygon->cornerValue4[i] = v[i][3];
        polygon->cornerValue5[i] = v[i][4];
        polygon->cornerValue6[i] = v[i][5];
        polygon->cornerValue7[i] = v[i][6];
        polygon->bounds.ContainPoint(v[i][0], v[i][1]);
    }
    polygon->flags = flags;
    const CRect& b = polygon->bounds;
    // With a 256-wide texture, a left edge at -3900 lies 100 units from the grid's origin and
    // starts at 100 / 256 * 4 = 1.5625; a polygon 64 units wide then spans exactly one repeat. The
    // cast drops the fraction of a unit from the start only, not from the span.
    const float w = float(textureWidth), h = float(textureHeight);
    // The start stays below 4: the texture repeats every W / 4 world units.
    const float u0 = float(static_cast<int64_t>(b.left - kWaterGridOrigin) % textureWidth) / w * 4.0f;
    const float v0 = float(static_cast<int64_t>(b.top - kWaterGridOrigin) % textureHeight) / h * 4.0f;
    polygon->texBounds = CRect(u0, v0, u0 + (b.right - b.left) / w * 4.0f, v0 + (b.bottom - b.top) / h * 4.0f);

    // The polygon goes into every cell its bounds touch: x from 0 to 400 gives columns 12 and 13.
    // The height query finds its cell with the same function, so looking in a single cell is
    // enough; both must change together.
    const int32_t firstRow = WaterCellIndex(b.top), lastRow = WaterCellIndex(b.bottom);
    const int32_t firstColumn = WaterCellIndex(b.left), lastColumn = WaterCellIndex(b.right);
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t column = firstColumn; column <= lastColumn; ++column)
            ms_grid[row][column].push_back(polygon);
    // From here ms_polygons owns the polygon, and Shutdown deletes it.
    ms_polygons.push_back(polygon);
    return true;
}

const std::vector<CWaterPolygon*>& CWaterLevel::Cell(int32_t row, int32_t column)
{
    return ms_grid[std::clamp(row, 0, kWaterGridCells - 1)][std::clamp(column, 0, kWaterGridCells - 1)];
}

// ---- 2. Queries ------------------------------------------------------------------

// The highest surface over x, y among the polygons of its cell (edges inside). A
// surface more than 3 above z (unless ignoreDepth) or more than 500 above it answers
// no water and level 0; with no surface found *level keeps the caller's value.
bool CWaterLevel::GetWaterLevel(float* level, bool ignoreDepth, float x, float y, float z)
{
    if (!level)
        return false;
    bool found = false;
    // Rows follow y and columns follow x, the same order LoadLine files them in.
    for (const CWaterPolygon* polygon : ms_grid[WaterCellIndex(y)][WaterCellIndex(x)]) {
        const CRect& b = polygon->bounds;
        if (x < b.left || x > b.right || y < b.top || y > b.bottom)
            continue;
        // The surface counts as flat at the first corner's height, even if the other corners
        // differ.
        const float height = polygon->corners[0].z;
        // The first match replaces whatever the caller had in *level; later ones only raise it.
        if (!found || height > *level)
            *level = height;
        found = true;
    }
    // This runs even when no surface was found, and then measures from the caller's own value, so
    // *level must be set before the call. With a surface at 10 and z at 5 the depth is 5: no water
    // and level 0, unless ignoreDepth is set, which answers 10.
    const float depth = *level - z;
    if ((depth > 3.0f && !ignoreDepth) || depth > 500.0f) {
        *level = 0.0f;
        return false;
    }
    return found;
}

float CWaterLevel::DistanceToPolygon(const CWaterPolygon& polygon, const CVector& point)
{
    const CRect& b = polygon.bounds;
    // Over or under the polygon only the height difference counts.
    if (point.x >= b.left && point.x <= b.right && point.y >= b.top && point.y <= b.bottom)
        return std::fabs(point.z - polygon.corners[0].z);
    // Sorts a copy, since the order of the polygon's own corners carries meaning: corners[0] gives
    // the height.
    CVector nearest[4] = {polygon.corners[0], polygon.corners[1], polygon.corners[2], polygon.corners[3]};
    std::sort(std::begin(nearest), std::end(nearest), [&point](const CVector& a, const CVector& c) {
        return (a - point).MagnitudeSqr() < (c - point).MagnitudeSqr();
    });
    // Outside the bounds the distance is taken to the segment between the two nearest corners.
    const CVector edge = nearest[1] - nearest[0];
    const float length = edge.MagnitudeSqr();
    // Two corners in the same place leave no edge to project on, and the division below would be
    // by zero.
    if (length == 0.0f)
        return (nearest[0] - point).Magnitude();
    // t is how far along the edge the closest spot lies, held to its ends. For corners (0, 0) and
    // (10, 0) and a point at (3, -4), all at one height, t is 30 / 100 = 0.3 and the distance 4.
    const float t = std::clamp(DotProduct(point - nearest[0], edge) / length, 0.0f, 1.0f);
    return (nearest[0] + edge * t - point).Magnitude();
}

// ---- 3. The frame's visible polygons ----------------------------------------------

void CWaterLevel::UpdateVisiblePolygonsWith(float timeStep, int32_t reflectionSetting, const CVector& camera,
                                            bool (*visible)(const CVector corners[4], void* context), void* context)
{
    // The phase runs from 0 to 1 and starts over at 0, dropping any overshoot. Settings below 2
    // move it more slowly.
    wavePhase += timeStep * (reflectionSetting < 2 ? 0.00015f : 0.0002f);
    if (wavePhase > 1.0f)
        wavePhase = 0.0f;
    ms_visible.clear();
    // Stays 0 when no polygon is visible, so an empty ms_visible is what tells "no water in view"
    // from water at level 0.
    reflectionLevel = 0.0f;
    float nearest = FLT_MAX;
    for (CWaterPolygon* polygon : ms_polygons) {
        polygon->visible = visible(polygon->corners, context) ? 1 : 0;
        if (!polygon->visible) {
            polygon->cameraDistance = 0.0f;
            continue;
        }
        polygon->cameraDistance = DistanceToPolygon(*polygon, camera);
        // Strictly nearer, so of two equally near polygons the one loaded first sets the level.
        // The level is rounded to whole units: 5.4 becomes 5.
        if (polygon->cameraDistance < nearest) {
            nearest = polygon->cameraDistance;
            reflectionLevel = std::round(polygon->corners[0].z);
        }
        ms_visible.push_back(polygon);
    }
}

void CWaterLevel::UpdateVisiblePolygons()
{
    // The engine camera's frame is placed from the game camera's matrix.
    UpdateVisiblePolygonsWith(
        CTimer::GetTimeStep(), GameSettings::reflectionQuality, gCamera.GetPosition(),
        [](const CVector corners[4], void*) { return gCamera.IsQuadVisible(corners, gCamera.viewMatrix); }, nullptr);
    // Must follow the update above, which sets both the list and the level. With no water in view
    // the extra scene passes are skipped.
    if (!ms_visible.empty())
        RenderReflections(reflectionLevel);
}

void WaterLevel_InstallBuoyancyQuery(bool install)
{
    if (!install) {
        CBuoyancy::ms_water = CWaterLevelQuery{};
        return;
    }
    // The query's arguments come in another order than GetWaterLevel's: its last flag is passed as
    // ignoreDepth.
    CBuoyancy::ms_water.getWaterLevel = [](float x, float y, float z, float* level, bool flag) {
        return CWaterLevel::GetWaterLevel(level, flag, x, y, z);
    };
    // The surface is flat everywhere, so the position is ignored.
    CBuoyancy::ms_water.getWaterNormal = [](float, float) { return CWaterLevel::GetWaterNormal(); };
}
