#pragma once
// The route graph: a road graph of its own, apart from the path graph, read at start-up
// from 64 files "data/routes/nodes%d.dat", one per 750-unit square of an 8 x 8 grid from
// -3000 in x and y. It answers the nearest route node to a point and the shortest route
// between the nodes nearest to two points, for the route drawn on the map and the radar
// and for the oncoming-lane report (RouteDisplay.h). One instance, gRouteNodes.
// mainThread only: the search keeps its state in the nodes.

#include <cstdint>
#include <memory>

#include "src/core/Vector.h"

enum : int32_t {
    kRouteAreas = 64,
    kRouteAreaSide = 750,
    kRouteGridOrigin = -3000,
    kRouteBuckets = 512,
    kRouteCostUntouched = 32766,
    kRouteMaxPoints = 2000,      // the route point list
    kRouteMaxTouched = 50000,    // nodes whose cost a search set
    kRouteTouchedLimit = 49950,  // a search that touched this many gives up
};

// A node reference: area in bits 0-15, node in bits 16-31; kRouteNone for none.
using RouteRef = uint32_t;
inline constexpr RouteRef kRouteNone = 0xFFFFFFFFu;
inline constexpr RouteRef RouteRef_Make(uint32_t area, uint32_t node) { return (area & 0xFFFFu) | (node << 16); }
inline constexpr uint32_t RouteRef_Area(RouteRef ref) { return ref & 0xFFFFu; }
inline constexpr uint32_t RouteRef_Node(RouteRef ref) { return ref >> 16; }

// Flag bits of a route node.
enum : uint32_t {
    ROUTENODE_LINK_COUNT = 0xFu,
    ROUTENODE_NO_ONCOMING = (1u << 4) | (1u << 5),  // a one-way or special road: never reported
    ROUTENODE_CARRIAGEWAY = (1u << 6) | (1u << 13),  // one carriageway of a divided road
};

struct CRouteNode {
    CRouteNode* next = nullptr;       // in its bucket
    CRouteNode** backLink = nullptr;  // the pointer that points at this node
    int16_t cost = kRouteCostUntouched;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint16_t firstLink = 0;  // in the area's link arrays
    uint16_t areaId = 0;
    uint16_t nodeId = 0;
    uint32_t flags = 0;

    uint32_t LinkCount() const { return flags & ROUTENODE_LINK_COUNT; }
    CVector Position() const { return CVector(x, y, z); }
};

class CRouteNodes {
public:
    // The five counts of each area's file: nodes (kept), road nodes (records read),
    // third (kept), navigation records (skipped), links.
    enum { kCountNodes, kCountRoad, kCountThird, kCountNavigation, kCountLinks };

    uint8_t loaded = 0;
    uint8_t routeColour[4] = {};  // red, green, blue, alpha; alpha not 0: a fixed target is set
    CVector target{0.0f, 0.0f, 0.0f};
    CRouteNode* buckets[kRouteBuckets] = {};
    int32_t openCount = 0;
    uint32_t counts[kRouteAreas][5] = {};
    std::unique_ptr<CRouteNode[]> nodes[kRouteAreas];
    std::unique_ptr<uint32_t[]> links[kRouteAreas];       // link targets (references)
    std::unique_ptr<uint8_t[]> linkLengths[kRouteAreas];
    // The oncoming-lane report: game ms of the last report or reset, set at the first check.
    uint32_t oncomingReportTime = 0;
    bool oncomingReportStarted = false;

    // The node a reference names, or null when the reference is not valid.
    CRouteNode* Node(RouteRef ref) const;
    // The target of the node's k-th link, or kRouteNone when it runs past the area's links.
    RouteRef LinkTarget(const CRouteNode& node, uint32_t k) const;
    uint8_t LinkLength(const CRouteNode& node, uint32_t k) const;
    // Frees every area's arrays and zeroes the counts.
    void Clear();
};

extern CRouteNodes gRouteNodes;

// Clears the graph, then loaded = LoadRouteNodes.
void InitRouteNodes(CRouteNodes* graph);
// Reads the 64 area files through the file manager; a missing or short file frees
// everything read so far and answers false.
bool LoadRouteNodes(CRouteNodes* graph);
// The node of the point's area nearest to it (3D) within maxDistance, or kRouteNone
// (also while the player is inside an interior).
RouteRef FindNearestRouteNode(CRouteNodes* graph, const CVector& position, float maxDistance);
// The route from the node nearest start to the node nearest target, start first, at most
// capacity references; count 0 when there is none. distance (may be null) is the route's
// length in link units: 100000 when either end has no node, 0 for the same node, left
// as it was when the search fails.
void FindRoute(CRouteNodes* graph, const CVector& start, const CVector& target, RouteRef* list, int32_t capacity,
               int32_t* count, float* distance);
// The area of a point: column and row of the grid, clamped to 0-7.
int32_t RouteNodes_AreaOf(float x, float y);
