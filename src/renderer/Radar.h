#pragma once
// The radar: one fixed table of 75 blips (vehicles, peds, objects, world points and
// checkpoints) that the minimap and the full-screen map draw and that may raise a 3D
// marker in the world, and the map waypoint the player sets by tapping the map.
// A handle is the slot index in the low 16 bits and the slot's reuse count (1..65534) in
// the high 16 bits; -1 is none. Every call taking a handle ignores -1 and stale handles.
// mainThread only (the net game's calls, the world update and the HUD pass run there).

#include <cstdint>

#include "src/core/Vector.h"
#include "src/core/Vector2D.h"

struct CRadarBlip {
    uint32_t colour = 0;  // 0..6: palette index; larger: RGBA, red in the high byte
    uint32_t kind = 0;    // 1 vehicle, 2 ped, 3 object, 4 coordinate, 5 checkpoint; 0 free
    int32_t entityHandle = 0;
    CVector position{0.0f, 0.0f, 0.0f};
    CVector markerPosition{0.0f, 0.0f, 0.0f};
    uint16_t reuseCount = 1;
    uint8_t inUse = 0;
    uint8_t shortRange = 0;
    uint16_t scale = 1;    // half-size of the plain trace in 3 design units
    uint16_t display = 0;  // 0 none, 1 marker only, 2 radar only, 3 both
    uint16_t icon = 0;     // radar sprite 1..63; 0 the plain trace
};

enum : uint32_t {
    kBlipVehicle = 1,
    kBlipPed = 2,
    kBlipObject = 3,
    kBlipCoord = 4,
    kBlipCheckpoint = 5,
};

class CRadar
{
public:
    enum : int32_t { kBlipCount = 75, kWaypointIcon = 41 };
    static constexpr int32_t kNoBlip = -1;

    static CRadarBlip ms_blips[kBlipCount];
    static int32_t ms_waypointHandle;
    static CVector ms_waypointPosition;

    // Every slot freed with reuse count 1, no waypoint.
    static void Initialise();
    static int32_t AddCoordBlip(uint32_t kind, uint32_t colour, uint16_t display, float x, float y, float z);
    static int32_t AddShortRangeCoordBlip(uint32_t kind, uint32_t colour, uint16_t display, float x, float y,
                                          float z);
    static int32_t AddEntityBlip(uint32_t kind, int32_t entityHandle, uint32_t colour, uint16_t display);
    static void RemoveBlip(int32_t handle);
    // Every blip of this kind on this entity (an entity that goes takes its blips along).
    static void RemoveEntityBlips(uint32_t kind, int32_t entityHandle);
    static void SetBlipIcon(int32_t handle, uint16_t icon);
    // The slot of a live handle, else -1.
    static int32_t GetBlipSlot(int32_t handle);
    // A tap on the full-screen map: removes the waypoint, or sets one at (x, y) and tells
    // the server where (with the ground height there).
    static void SetMapWaypoint(float x, float y);
    // The 3D markers of the blips that ask for one; once a frame after the radar is drawn.
    static void PlaceBlipMarkers();
    static void OnSceneLoad(const CVector& position);

    // ---- Drawing (RadarDraw.cpp) ----
    // The world the radar knows: -3000..3000 in x and y, 12 x 12 sections of 500.
    enum : int32_t { kTileColumns = 12, kTiles = 144, kSprites = 64 };

    static float ms_range;  // world units from the centre to the edge
    static CVector2D ms_origin;
    static float ms_sin, ms_cos;
    static bool ms_mapMode;  // only while Draw runs
    static float ms_mapZoom, ms_mapOffsetX, ms_mapOffsetY;

    // The 62 sprites from the "hud" dictionary (a missing waypoint is drawn here).
    static void LoadTextures();
    // Tiles and sprites let go; the view back to its start.
    static void Shutdown();
    // The minimap, once a frame in the HUD pass: view, tiles, zones and blips.
    static void SetupRadarView();
    static void DrawRadar();
    static void DrawBlips();
    // The frame's minimap right after the HUD's pass, as far as that pass let it
    // (CHud::ms_radarDue, CHud::ms_blipsDue): view and tiles, then blips.
    static void DrawAfterHud();
    // The full-screen map while the pause menu has it open.
    static void Draw();

    static CVector2D WorldToRadar(float x, float y);
    // Clamped to the rim (length 1) outside map mode.
    static CVector2D ClampToRim(const CVector2D& radar, float* length = nullptr);
    static CVector2D RadarToScreen(const CVector2D& radar);
    static CVector2D RadarToMapScreen(const CVector2D& radar);
    // Sutherland-Hodgman against the radar square; returns 0 to 8 points.
    static int32_t ClipPolygonToSquare(const CVector2D (&corners)[4], CVector2D (&out)[8]);
    // The map's size and top-left corner in pixels after the zoom and pan are kept in range
    // (the offsets are corrected in place).
    static void ClampMap(float* size, float* left, float* top);
};
