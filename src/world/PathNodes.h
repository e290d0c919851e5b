#pragma once
// The road and footpath graph of the map. The object-type loader hands every node line
// of the "path" sections to the store operations, which collect them in groups of 12;
// PreparePathData turns the groups into nodes and links once at game start and frees
// the groups. After that the graph is read-only but for the route search's costs and
// list links (kept in the nodes themselves) and the lane segments' light state.
// Building: PathNodes.cpp; queries: PathNodeQueries.cpp. mainThread only: the searches
// keep scratch state in the nodes and in statics.

#include <cstdint>
#include <memory>

#include "src/core/Vector.h"

class CMatrix;

enum : int32_t {
    kPathMaxNodes = 9650,
    kPathMaxRoadLinks = 3500,
    kPathMaxMapObjects = 1250,
    kPathMaxLinks = 20400,
    kPathSearchBuckets = 512,
    kPathGroupSize = 12,
    kPathMaxModelGroups = 4500,
    kPathMaxLooseRoadGroups = 1024,
    kPathMaxLoosePedGroups = 1214,
    kPathMaxExternalEnds = 4600,
    kPathMaxJoins = 5000,
    kPathCostUntouched = 32766,
};

enum ePathGraph : int32_t { PATH_GRAPH_ROADS = 0, PATH_GRAPH_FOOTPATHS = 1 };

// Node flag bits.
enum : uint32_t {
    PATHNODE_LINK_COUNT_MASK = 0xFu,
    PATHNODE_DEAD_END = 1u << 4,
    PATHNODE_SWITCHED_OFF = 1u << 5,
    PATHNODE_FLAG_6 = 1u << 6,
    PATHNODE_KIND_2 = 1u << 7,
    PATHNODE_FLAG_8 = 1u << 8,
    PATHNODE_FLAG_9 = 1u << 9,
    PATHNODE_SPEED_SHIFT = 10,
    PATHNODE_SPAWN_SHIFT = 12,
};

// Link entry target word: the node index, and bit 15 for a link across a road
// (footpaths) or from a crossing end (roads).
enum : uint16_t { PATHLINK_TARGET_MASK = 0x3FFFu, PATHLINK_CROSSING = 0x8000u };

// 20 bytes: positions are world units x 8, references are 16-bit (a negative value is
// none, 0-511 a search bucket head, 512 and up node value - 512).
struct CPathNode
{
    int16_t prev;
    int16_t next;
    int16_t x, y, z;
    int16_t cost;
    int16_t firstLink;
    uint8_t width;  // path width x 8
    uint8_t group;  // flood-fill group, 0 none
    uint32_t flags;

    int32_t NumLinks() const { return static_cast<int32_t>(flags & PATHNODE_LINK_COUNT_MASK); }
    bool HasFlag(uint32_t bit) const { return (flags & bit) != 0; }
    uint32_t SpeedClass() const { return (flags >> PATHNODE_SPEED_SHIFT) & 3u; }
    uint32_t SpawnRate() const { return (flags >> PATHNODE_SPAWN_SHIFT) & 15u; }
    // The node's position moved across its width by the lane offset byte (low nibble x,
    // high nibble y, 7 the middle).
    CVector GetPosition(uint8_t laneOffset = 0x77) const;
    CVector GetPlainPosition() const;
};
static_assert(sizeof(CPathNode) == 20, "a node stays 20 bytes");

// A lane segment, shared by the two nodes of a road link.
struct CRoadLink
{
    int16_t x, y;  // x 8
    int16_t node;  // the node that made it
    int8_t dirX, dirY;  // unit direction x 100
    uint8_t lanes;      // bits 0-2 one way, 3-5 the other way (7 unknown while building)
    uint8_t lightState;
    uint8_t width;  // x 8
    uint8_t spare;

    int32_t LanesOneWay() const { return lanes & 7; }
    int32_t LanesOtherWay() const { return (lanes >> 3) & 7; }
};

// One node line, kept until the graph is built (20 bytes).
struct CPathNodeInfo
{
    float x, y, z;
    int8_t kind;  // 0 empty, 1 external, 2 internal
    int8_t next;  // entry 0-11 this one links to, -1 none
    int8_t lanesOneWay;
    int8_t lanesOtherWay;
    uint8_t speedClass;
    uint8_t width;  // x 8
    uint8_t flags;  // bit 0 crossing, 1 spare, 2 line flag 0, 3 kind-2 group, 4 line flag 2
    uint8_t spawnRate;
};
static_assert(sizeof(CPathNodeInfo) == 20, "the node line record is 20 bytes");

enum : uint8_t {
    PATHINFO_CROSSING = 1u << 0,
    PATHINFO_SPARE = 1u << 1,
    PATHINFO_LINE_FLAG_0 = 1u << 2,
    PATHINFO_KIND_2 = 1u << 3,
    PATHINFO_LINE_FLAG_2 = 1u << 4,
};

enum : int8_t { PATHINFO_EMPTY = 0, PATHINFO_EXTERNAL = 1, PATHINFO_INTERNAL = 2 };

// An open end of a group, to be joined with a neighbouring group's end.
struct CExternalNodeEntry
{
    float x, y, z;
    int16_t target;
    int8_t lanesOneWay, lanesOtherWay;
    uint8_t width;
    uint8_t crossing;
};

struct CExternalJoin
{
    float x, y, z;
    int8_t dirX, dirY;
    int16_t firstNode, secondNode;
    int8_t lanesOneWay, lanesOtherWay;
    uint8_t width;
    uint8_t crossing;
    uint8_t state;  // 1 one end known, 2 joined
};

// What the queries ask of the camera; the camera installs it. Empty: every point is
// visible and the camera stands at the origin.
struct CPathNodeServices
{
    bool (*isSphereVisible)(const CVector& centre, float radius, const CMatrix* view) = nullptr;
    CVector (*cameraPosition)() = nullptr;
};

class CPathNodes
{
public:
    // ---- Building (PathNodes.cpp)
    void Init();
    void AllocateNodeInfo();
    void FreeNodeInfo();
    // A model group's entry; x, y, z are the line's values truncated (stored / 16).
    void AddModelPedNode(int32_t modelId, int32_t index, int32_t kind, int32_t next, int32_t x, int32_t y,
                         int32_t z, float width, bool crossing, int32_t spawnRate);
    void AddModelCarNode(int32_t modelId, int32_t index, int32_t kind, int32_t next, int32_t x, int32_t y,
                         int32_t z, float width, int32_t lanesOneWay, int32_t lanesOtherWay, int32_t spawnRate);
    // An entry of the current loose group; index 11 finishes the group.
    void AddLoosePedNode(int32_t index, int32_t kind, int32_t next, bool crossing, bool lineFlag0, bool lineFlag2,
                         int32_t spawnRate, float x, float y, float z, float width);
    void AddLooseCarNode(int32_t index, int32_t kind, int32_t next, int32_t lanesOneWay, int32_t lanesOtherWay,
                         bool lineFlag0, bool lineFlag2, float x, float y, float z, float width, int32_t speedClass,
                         bool kind2, bool spare, int32_t spawnRate);
    static void OrientGroupLinks(CPathNodeInfo* group);
    void PreparePathData();
    void AssignFloodGroups(int32_t graph);

    // ---- Queries (PathNodeQueries.cpp)
    void OffsetByLane(const CPathNode* a, const CPathNode* b, uint8_t laneOffset, float* x, float* y) const;
    // -1 when nothing scores below the limit (node 0 when nothing scores below 10000 and
    // the limit exceeds 10000).
    int32_t FindNearestNode(int32_t graph, bool skipSwitchedOff, bool skipFlag6, bool skipFlag9, bool kind2,
                            float x, float y, float z, float limit) const;
    // The route from the start towards the target (at most capacity nodes); a node index
    // of -1 is looked up from the point.
    void FindPathBetween(int32_t graph, float startX, float startY, float startZ, int32_t startNode,
                         CPathNode** list, int16_t* count, int16_t capacity, float* distance, float limit,
                         float targetX, float targetY, float targetZ, int32_t targetNode);
    void ChooseWanderNode(int32_t graph, CPathNode* current, CPathNode** next, uint8_t direction,
                          uint8_t* directionOut, float x, float y, float z) const;
    bool PickPedSpawnPoint(float cx, float cy, float visMin, float visMax, float hidMin, float hidMax,
                           const CMatrix* view, CVector* point, CPathNode** nodeA, CPathNode** nodeB, float* t);
    float MeasureRoadDensity(float x, float y) const;
    bool LinkCrossesRoad(const CPathNode* node, const CPathNode* other) const;
    void DrawDebugNodes() const;

    // ---- Reads
    int32_t NodeIndex(const CPathNode* node) const;
    int32_t GraphFirst(int32_t graph) const { return graph == PATH_GRAPH_ROADS ? 0 : m_numRoadNodes; }
    int32_t GraphCount(int32_t graph) const
    {
        return graph == PATH_GRAPH_ROADS ? m_numRoadNodes : graph == PATH_GRAPH_FOOTPATHS ? m_numPedNodes : 0;
    }
    int32_t LinkTarget(int32_t linkEntry) const { return m_linkTargets[linkEntry] & PATHLINK_TARGET_MASK; }

    static CPathNodeServices ms_services;
    // Debug views, all off by default.
    static bool ms_drawRoadNodes;
    static bool ms_drawRoadLinks;
    static bool ms_drawPedNodes;

    CPathNode m_nodes[kPathMaxNodes];
    CRoadLink m_roadLinks[kPathMaxRoadLinks];
    void* m_mapObjects[kPathMaxMapObjects];
    uint16_t m_linkTargets[kPathMaxLinks];
    uint8_t m_linkLengths[kPathMaxLinks];
    int16_t m_linkRoadLinks[kPathMaxLinks];
    CPathNode m_searchBuckets[kPathSearchBuckets];

    int32_t m_numNodes = 0;
    int32_t m_numRoadNodes = 0;
    int32_t m_numPedNodes = 0;
    int16_t m_numMapObjects = 0;
    int16_t m_numLinks = 0;
    int32_t m_numRoadLinks = 0;
    int32_t m_reserved = 0;
    uint8_t m_numFloodGroups[2] = {};

    // Temporary tables (AllocateNodeInfo .. PreparePathData).
    std::unique_ptr<CPathNodeInfo[]> m_roadModelGroups;
    std::unique_ptr<CPathNodeInfo[]> m_pedModelGroups;
    std::unique_ptr<CPathNodeInfo[]> m_looseRoadGroups;
    std::unique_ptr<CPathNodeInfo[]> m_loosePedGroups;
    std::unique_ptr<CExternalNodeEntry[]> m_externalEnds;
    int32_t m_numLooseRoadGroups = 0;
    int32_t m_numLoosePedGroups = 0;
    int32_t m_numExternalEnds = 0;

private:
    void BuildGraph(int32_t graph, CPathNodeInfo* modelGroups, CPathNodeInfo* looseGroups, int32_t looseCount,
                    float joinDistance);
    CPathNode* Ref(int16_t ref);
    int16_t RefOf(const CPathNode* node) const;
    void RemoveFromBucket(CPathNode* node);
    void AddToBucket(CPathNode* node, int32_t bucket);
};

// The game's one graph.
extern CPathNodes ThePaths;

// Connects the object-type loader's path lines to ThePaths (the loader's default).
struct PathNodeLine;
void PathNodes_AddPedLine(int32_t modelId, int32_t index, const PathNodeLine& line);
void PathNodes_AddCarLine(int32_t modelId, int32_t index, const PathNodeLine& line, bool kind2);
