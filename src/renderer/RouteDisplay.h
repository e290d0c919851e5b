#pragma once
// The driving route on the full-screen map and on the minimap: from the local player's
// vehicle along the route graph to the target the server set (its route colour's alpha
// not 0) or to the waypoint the player placed on the map. Reaching the waypoint (within
// 40 units) takes it away. Each leg of the route is a band 8 pixels wide. The radar's
// two drawing steps call UpdateWaypointRoute once each frame they draw. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CRouteNodes;
class CVehicle;
class CPed;

// A 2D immediate-mode vertex of the route's bands.
struct RouteVertex {
    float x = 0.0f, y = 0.0f;  // screen pixels
    float z = 0.0f;            // the immediate mode's near screen z
    float cameraZ = 0.0f;      // the scene camera's near clip distance
    float recipCameraZ = 0.0f;
    uint8_t colour[4] = {};    // the route colour: red, green, blue, alpha
    float u = 0.0f, v = 0.0f;
};

enum : int32_t {
    kRouteRadarMode = 0,
    kRouteMapMode = 1,
};
inline constexpr float kRouteWaypointReach = 40.0f;
inline constexpr uint8_t kRouteWaypointColour[4] = {165, 74, 178, 255};

// mapMode 1 for the full map, 0 for the minimap: nothing unless the graph is loaded and
// the local player drives a car or a bike.
void UpdateWaypointRoute(CRouteNodes* graph, int32_t mapMode);
// The route from the local player's vehicle to the target.
void DrawRoute(CRouteNodes* graph, const CVector& target, int32_t mapMode);
void SetRouteVertex(CRouteNodes* graph, RouteVertex* vertex, float x, float y);

// The steps above for a given driver and vehicle (UpdateWaypointRoute passes the local
// player's): whether the route is shown for them, and the update from the vehicle's
// position. RouteDisplay_DrawFrom draws the route from a point; both return the bands drawn.
bool RouteDisplay_Shows(const CRouteNodes* graph, const CVehicle* vehicle, const CPed* ped);
int32_t RouteDisplay_UpdateFrom(CRouteNodes* graph, const CVector& vehicle, int32_t mapMode);
int32_t RouteDisplay_DrawFrom(CRouteNodes* graph, const CVector& from, const CVector& target, int32_t mapMode);
