// The route on the map and the minimap (RouteDisplay.h).

#include "src/renderer/RouteDisplay.h"

#include <cmath>
#include <cstring>

#include "hud/ImGuiOverlay.h"
#include "platform/rw/Engine.h"
#include "src/core/PlayerInfo.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/Radar.h"
#include "src/skel/apple/MainThread.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/RouteNodes.h"
#include "src/world/World.h"

namespace {

constexpr float kRouteHalfWidth = 4.0f;  // pixels either side of a leg
// In radar units, where 1 is the rim: points at or beyond the rim are pulled in to this radius.
constexpr float kRouteRadarEdge = 0.95f;

// Scratch arrays shared by every draw: each call to RouteDisplay_DrawFrom overwrites the route
// found by the last one.
RouteRef gRoutePoints[kRouteMaxPoints];
CVector2D gRouteScreen[kRouteMaxPoints];
float gRouteRadarLength[kRouteMaxPoints];
float gRouteLastDistance = 0.0f;

// Red goes in the lowest byte and alpha in the highest: the waypoint colour {165, 74, 178, 255}
// packs to 0xFFB24AA5.
uint32_t RoutePackColour(const uint8_t c[4])
{
    return uint32_t(c[0]) | (uint32_t(c[1]) << 8) | (uint32_t(c[2]) << 16) | (uint32_t(c[3]) << 24);
}

}  // namespace

void SetRouteVertex(CRouteNodes* graph, RouteVertex* vertex, float x, float y)
{
    if (!vertex)
        return;
    vertex->x = x;
    vertex->y = y;
    // Without a running device (tests) the near plane is 0.
    vertex->z = rw::Engine::state() == rw::ENGINE_STARTED && rw::Engine::device() ? RwIm2DGetNearScreenZ() : 0.0f;
    rw::Camera* camera = Skel_GetMainCamera();
    vertex->cameraZ = camera ? RwCameraGetNearClipPlane(camera) : 0.0f;
    // Without a camera the near clip is 0, and the reciprocal stays 0 rather than dividing by it.
    vertex->recipCameraZ = vertex->cameraZ > 0.0f ? 1.0f / vertex->cameraZ : 0.0f;
    if (graph)
        std::memcpy(vertex->colour, graph->routeColour, sizeof vertex->colour);
    vertex->u = 0.0f;
    vertex->v = 0.0f;
}

// Finds the route, projects its nodes to the screen, then draws a quad for each leg. The colour
// comes from the graph, so routeColour must be set before the call.
int32_t RouteDisplay_DrawFrom(CRouteNodes* graph, const CVector& from, const CVector& target, int32_t mapMode)
{
    if (!graph)
        return 0;
    int32_t count = 0;
    FindRoute(graph, from, target, gRoutePoints, kRouteMaxPoints, &count, &gRouteLastDistance);
    if (count <= 0)
        return 0;
    int32_t points = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CRouteNode* node = graph->Node(gRoutePoints[i]);
        if (!node)
            break;  // the list ends at the first reference the graph lacks
        CVector2D r = CRadar::WorldToRadar(node->x, node->y);
        const float length = r.Magnitude();
        // The length is kept from before the clamp below, because the leg test needs to know where
        // the node really lies.
        gRouteRadarLength[points] = length;
        if (mapMode == kRouteMapMode) {
            gRouteScreen[points] = CRadar::RadarToMapScreen(r);
        } else {
            if (length >= 1.0f)
                r = CVector2D(r.x / length * kRouteRadarEdge, r.y / length * kRouteRadarEdge);
            gRouteScreen[points] = CRadar::RadarToScreen(r);
        }
        ++points;
    }
    int32_t drawn = 0;
    for (int32_t i = 0; i + 1 < points; ++i) {
        // A leg that starts inside and ends outside is drawn as far as the rim, to its clamped
        // end. One that starts outside is skipped even if it ends inside.
        if (mapMode != kRouteMapMode && !(gRouteRadarLength[i] < kRouteRadarEdge))
            continue;  // the minimap shows only the legs that start inside it
        const CVector2D p = gRouteScreen[i], q = gRouteScreen[i + 1];
        const float a = std::atan2(q.y - p.y, q.x - p.x);
        // A quarter turn to either side of the leg's direction gives the band's edges. A leg from
        // (10, 10) to (30, 10) has the angle 0, so its corners are (10, 6), (10, 14), (30, 14) and
        // (30, 6).
        const float left = a - 1.57079633f, right = a + 1.57079633f;
        const CVector2D l(kRouteHalfWidth * std::cos(left), kRouteHalfWidth * std::sin(left));
        const CVector2D r(kRouteHalfWidth * std::cos(right), kRouteHalfWidth * std::sin(right));
        RouteVertex v[4];
        SetRouteVertex(graph, &v[0], p.x + l.x, p.y + l.y);
        SetRouteVertex(graph, &v[1], p.x + r.x, p.y + r.y);
        SetRouteVertex(graph, &v[2], q.x + r.x, q.y + r.y);
        SetRouteVertex(graph, &v[3], q.x + l.x, q.y + l.y);
        const float corners[8] = {v[0].x, v[0].y, v[1].x, v[1].y, v[2].x, v[2].y, v[3].x, v[3].y};
        const float uv[8] = {v[0].u, v[0].v, v[1].u, v[1].v, v[2].u, v[2].v, v[3].u, v[3].v};
        ImGuiOverlay_AddTexturedQuad(nullptr, corners, uv, RoutePackColour(v[0].colour));
        ++drawn;
    }
    return drawn;
}

void DrawRoute(CRouteNodes* graph, const CVector& target, int32_t mapMode)
{
    if (const CVehicle* vehicle = GetLocalPlayerVehicle())
        RouteDisplay_DrawFrom(graph, vehicle->GetPosition(), target, mapMode);
}

bool RouteDisplay_Shows(const CRouteNodes* graph, const CVehicle* vehicle, const CPed* ped)
{
    return graph && graph->loaded && vehicle && ped && vehicle->IsDriver(ped) &&
           (vehicle->m_vehicleType == VEHICLE_TYPE_CAR || vehicle->m_vehicleType == VEHICLE_TYPE_BIKE);
}

// The server's route takes precedence over the waypoint. The graph must not be null here;
// UpdateWaypointRoute makes sure of that through RouteDisplay_Shows.
int32_t RouteDisplay_UpdateFrom(CRouteNodes* graph, const CVector& vehicle, int32_t mapMode)
{
    if (graph->routeColour[3] != 0)
        return RouteDisplay_DrawFrom(graph, vehicle, graph->target, mapMode);
    const int32_t slot = CRadar::GetBlipSlot(CRadar::ms_waypointHandle);
    if (slot < 1)
        return 0;
    const CRadarBlip& blip = CRadar::ms_blips[slot];
    const CVector target(blip.position.x, blip.position.y, CWorld::FindGroundZFor2DCoord(blip.position.x, blip.position.y));
    // The distance includes height, which is why the target takes the ground's z: a vehicle on a
    // bridge 30 units above the waypoint reaches it only within about 26 units horizontally.
    if ((vehicle - target).Magnitude() < kRouteWaypointReach) {
        CRadar::RemoveBlip(CRadar::ms_waypointHandle);
        CRadar::ms_waypointHandle = CRadar::kNoBlip;
        return 0;
    }
    // The vertices read their colour from the graph, so the waypoint's colour is lent to it for
    // this draw. It has to be zeroed afterwards: an alpha left at 255 would make the next call
    // take the server's branch and draw to graph->target.
    std::memcpy(graph->routeColour, kRouteWaypointColour, sizeof graph->routeColour);
    const int32_t drawn = RouteDisplay_DrawFrom(graph, vehicle, target, mapMode);
    std::memset(graph->routeColour, 0, sizeof graph->routeColour);
    return drawn;
}

void UpdateWaypointRoute(CRouteNodes* graph, int32_t mapMode)
{
    const CVehicle* vehicle = GetLocalPlayerVehicle();
    // This test also rejects a null vehicle, so it must come before the position is read below.
    if (!RouteDisplay_Shows(graph, vehicle, GetLocalPlayerPed()))
        return;
    RouteDisplay_UpdateFrom(graph, vehicle->GetPosition(), mapMode);
}
