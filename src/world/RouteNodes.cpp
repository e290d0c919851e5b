// The route graph.
//  1. Node references and links
//  2. Loading the area files
//  3. Nearest node
//  4. Route search (uniform cost from the target back, pointer-linked buckets)

#include "src/world/RouteNodes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/Game.h"
#include "streaming/FileMgr.h"

CRouteNodes gRouteNodes;

namespace {

// Bounds of what a file may declare: node ids are 16 bits with 0xFFFF for none, a node's
// first link is 16 bits and it has at most 15 links.
constexpr uint32_t kMaxRoadNodes = 0xFFFF;
// A first link of 65535 with 15 links ends at index 65549, so no node can name a link past this
// bound.
constexpr uint32_t kMaxLinks = 0xFFFF + 16;
constexpr uint32_t kMaxNavigationRecords = 1u << 24;
constexpr int32_t kNodeRecordBytes = 28;
constexpr int32_t kNavigationRecordBytes = 14;
constexpr int32_t kSkippedBlockBytes = 768;

// The nodes whose cost the search set; kept between searches only as scratch.
RouteRef sTouched[kRouteMaxTouched];

// Assembled low byte first, so neither the host's byte order nor the alignment of p matters: 34 12
// reads as 0x1234.
uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
int16_t S16At(const uint8_t* p) { return static_cast<int16_t>(U16At(p)); }
uint32_t U32At(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

// 1. Node references and links --------------------------------------------------------

CRouteNode* CRouteNodes::Node(RouteRef ref) const
{
    // kRouteNone needs no test of its own, as its area half, 0xFFFF, is past the 64 areas. The
    // road count is the bound because the node array was allocated with it.
    const uint32_t area = RouteRef_Area(ref), node = RouteRef_Node(ref);
    if (area >= kRouteAreas || !nodes[area] || node >= counts[area][kCountRoad])
        return nullptr;
    return &nodes[area][node];
}

RouteRef CRouteNodes::LinkTarget(const CRouteNode& node, uint32_t k) const
{
    // Added in 32 bits, so a first link near 65535 runs past the count and is refused instead of
    // wrapping round to link 0.
    const uint32_t index = static_cast<uint32_t>(node.firstLink) + k;
    if (node.areaId >= kRouteAreas || !links[node.areaId] || index >= counts[node.areaId][kCountLinks])
        return kRouteNone;
    return links[node.areaId][index];
}

uint8_t CRouteNodes::LinkLength(const CRouteNode& node, uint32_t k) const
{
    const uint32_t index = static_cast<uint32_t>(node.firstLink) + k;
    if (node.areaId >= kRouteAreas || !linkLengths[node.areaId] || index >= counts[node.areaId][kCountLinks])
        return 0;
    return linkLengths[node.areaId][index];
}

void CRouteNodes::Clear()
{
    for (int32_t i = 0; i < kRouteAreas; ++i) {
        nodes[i].reset();
        links[i].reset();
        linkLengths[i].reset();
    }
    // The counts must go too, since LoadArea stores them before it has checked or allocated
    // anything, and the buckets could otherwise point into the nodes just freed.
    std::memset(counts, 0, sizeof counts);
    std::memset(buckets, 0, sizeof buckets);
    openCount = 0;
}

// 2. Loading the area files -----------------------------------------------------------

namespace {

// Reads exactly length bytes; false (logged) when the file is shorter.
bool ReadAll(int32_t handle, void* buffer, int64_t length, int32_t area, const char* what)
{
    // Read takes a 32-bit length, so a larger block goes in pieces of at most 1 << 30 bytes; one
    // short piece fails the whole block.
    uint8_t* at = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        const int32_t chunk = static_cast<int32_t>(length > (1 << 30) ? (1 << 30) : length);
        if (CFileManager::Read(handle, at, chunk) != chunk) {
            DebugLog("[Debug]: route nodes: area %d: the file ends inside its %s\n", area, what);
            return false;
        }
        at += chunk;
        length -= chunk;
    }
    return true;
}

bool SkipBytes(int32_t handle, int64_t length, int32_t area, const char* what)
{
    if (length == 0)
        return true;
    if (length > 0x7FFFFFFF || CFileManager::Seek(handle, static_cast<int32_t>(length), 1) != 0) {
        DebugLog("[Debug]: route nodes: area %d: the file ends inside its %s\n", area, what);
        return false;
    }
    return true;
}

// Blocks are taken strictly in file order: header, node records, navigation records, links, link
// data, link lengths. The unused ones must be stepped over by their exact size, or whatever
// follows is read from the wrong offset. On false the area is left half filled, and LoadRouteNodes
// clears the graph.
bool LoadArea(CRouteNodes* graph, int32_t area, int32_t handle)
{
    uint8_t header[20];
    if (!ReadAll(handle, header, sizeof header, area, "header"))
        return false;
    for (int32_t k = 0; k < 5; ++k)
        graph->counts[area][k] = U32At(header + 4 * k);
    const uint32_t roadNodes = graph->counts[area][CRouteNodes::kCountRoad];
    const uint32_t navigation = graph->counts[area][CRouteNodes::kCountNavigation];
    const uint32_t linkCount = graph->counts[area][CRouteNodes::kCountLinks];
    if (roadNodes > kMaxRoadNodes || linkCount > kMaxLinks || navigation > kMaxNavigationRecords) {
        DebugLog("[Debug]: route nodes: area %d declares %u nodes, %u navigation records and %u links, more than "
                 "the graph holds\n",
                 area, roadNodes, navigation, linkCount);
        return false;
    }
    if (roadNodes > 0) {
        std::vector<uint8_t> records(static_cast<size_t>(roadNodes) * kNodeRecordBytes);
        if (!ReadAll(handle, records.data(), static_cast<int64_t>(records.size()), area, "node records"))
            return false;
        graph->nodes[area].reset(new CRouteNode[roadNodes]());
        bool misnamed = false, linksOutside = false;
        for (uint32_t i = 0; i < roadNodes; ++i) {
            const uint8_t* r = records.data() + static_cast<size_t>(i) * kNodeRecordBytes;
            CRouteNode& n = graph->nodes[area][i];
            // Coordinates are stored in eighths of a unit, so 16 bits span -4096 to 4095.875: a
            // stored -24000 becomes -3000, the grid's edge.
            n.x = static_cast<float>(S16At(r + 8)) / 8.0f;
            n.y = static_cast<float>(S16At(r + 10)) / 8.0f;
            n.z = static_cast<float>(S16At(r + 12)) / 8.0f;
            n.firstLink = U16At(r + 16);
            n.areaId = U16At(r + 18);
            n.nodeId = U16At(r + 20);
            n.flags = U32At(r + 24);
            n.cost = kRouteCostUntouched;
            // The graph names a node by its place; a record naming another place is kept
            // where it stands, so that references and the nodes they reach agree.
            if (n.areaId != area || n.nodeId != i) {
                misnamed = true;
                n.areaId = static_cast<uint16_t>(area);
                n.nodeId = static_cast<uint16_t>(i);
            }
            linksOutside = linksOutside || n.firstLink + n.LinkCount() > linkCount;
        }
        if (misnamed)
            DebugLog("[Debug]: route nodes: area %d: node records name other places; taken where they stand\n",
                     area);
        if (linksOutside)
            DebugLog("[Debug]: route nodes: area %d: links past the area's %u are not followed\n", area, linkCount);
    }
    if (!SkipBytes(handle, static_cast<int64_t>(navigation) * kNavigationRecordBytes, area, "navigation records"))
        return false;
    if (linkCount > 0) {
        std::vector<uint8_t> raw(static_cast<size_t>(linkCount) * 4);
        if (!ReadAll(handle, raw.data(), static_cast<int64_t>(raw.size()), area, "links"))
            return false;
        graph->links[area].reset(new uint32_t[linkCount]);
        // Each link is four bytes, area then node: 05 00 0C 00 is area 5, node 12, kept as
        // 0x000C0005.
        for (uint32_t i = 0; i < linkCount; ++i)
            graph->links[area][i] = RouteRef_Make(U16At(raw.data() + 4 * i), U16At(raw.data() + 4 * i + 2));
    }
    if (!SkipBytes(handle, kSkippedBlockBytes + 2 * static_cast<int64_t>(linkCount), area, "link data"))
        return false;
    if (linkCount > 0) {
        // One byte per link bounds a length at 255; FindRoute's ring of 512 buckets relies on
        // that.
        graph->linkLengths[area].reset(new uint8_t[linkCount]);
        if (!ReadAll(handle, graph->linkLengths[area].get(), linkCount, area, "link lengths"))
            return false;
    }
    return true;
}

}  // namespace

void InitRouteNodes(CRouteNodes* graph)
{
    // Clear leaves loaded, the colour, the target and the report state alone, so they are reset
    // here; loaded stays 0 until all 64 files are in.
    graph->Clear();
    graph->loaded = 0;
    std::memset(graph->routeColour, 0, sizeof graph->routeColour);
    graph->target = CVector(0.0f, 0.0f, 0.0f);
    graph->oncomingReportTime = 0;
    graph->oncomingReportStarted = false;
    graph->loaded = LoadRouteNodes(graph) ? 1 : 0;
}

bool LoadRouteNodes(CRouteNodes* graph)
{
    for (int32_t area = 0; area < kRouteAreas; ++area) {
        char name[32];
        std::snprintf(name, sizeof name, "data/routes/nodes%d.dat", area);
        // From the data folder itself, whatever folder the loaders left current.
        const int32_t handle = CFileManager::OpenFilePath(name, "rb");
        bool ok = handle != 0;
        if (!ok)
            DebugLog("[Debug]: route nodes: %s is missing; no routes\n", name);
        else {
            ok = LoadArea(graph, area, handle);
            CFileManager::CloseFile(handle);
        }
        if (!ok) {
            graph->Clear();
            return false;
        }
    }
    // Links are followed only to nodes the tables hold; say once per area what is not.
    for (int32_t area = 0; area < kRouteAreas; ++area) {
        // Counted only after the last file, because a link may name a node of an area read later.
        uint32_t unknown = 0;
        for (uint32_t i = 0; i < graph->counts[area][CRouteNodes::kCountLinks]; ++i)
            unknown += graph->Node(graph->links[area][i]) == nullptr;
        if (unknown > 0)
            DebugLog("[Debug]: route nodes: area %d: %u links name nodes that do not exist; not followed\n", area,
                     unknown);
    }
    return true;
}

// 3. Nearest node -----------------------------------------------------------------------

int32_t RouteNodes_AreaOf(float x, float y)
{
    // Clamped while still a float, since converting an out-of-range float to an integer is
    // undefined. NaN passes both tests, so callers must rule it out. Example: x 100, y -2000 give
    // column floor(3100 / 750) = 4 and row floor(1000 / 750) = 1, so area 1 * 8 + 4 = 12.
    const auto cell = [](float v) {
        const float c = std::floor((v - static_cast<float>(kRouteGridOrigin)) / static_cast<float>(kRouteAreaSide));
        return c < 0.0f ? 0 : c > 7.0f ? 7 : static_cast<int32_t>(c);
    };
    return cell(y) * 8 + cell(x);
}

RouteRef FindNearestRouteNode(CRouteNodes* graph, const CVector& position, float maxDistance)
{
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return kRouteNone;
    if (CGame::currArea != 0)
        return kRouteNone;
    // Only the area holding the position is scanned, so a closer node just across its border is
    // not seen.
    const int32_t area = RouteNodes_AreaOf(position.x, position.y);
    const uint32_t count = graph->counts[area][CRouteNodes::kCountRoad];
    if (count == 0 || !graph->nodes[area])
        return kRouteNone;
    float best = 9999999.0f;
    const CRouteNode* nearest = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const CRouteNode& n = graph->nodes[area][i];
        const float d = (n.Position() - position).Magnitude();
        if (d < best) {
            best = d;
            nearest = &n;
        }
    }
    if (!nearest || best > maxDistance)
        return kRouteNone;
    return RouteRef_Make(nearest->areaId, nearest->nodeId);
}

// 4. Route search -----------------------------------------------------------------------

namespace {

// Needs no bucket number: backLink addresses either the bucket head or the previous node's next,
// so one write serves both. The node must be in a bucket, as openCount drops regardless.
void Unlink(CRouteNodes* graph, CRouteNode* node)
{
    if (node->backLink)
        *node->backLink = node->next;
    if (node->next)
        node->next->backLink = node->backLink;
    node->next = nullptr;
    node->backLink = nullptr;
    graph->openCount--;
}

// The old head's backLink has to move to the new node's next; left on the bucket head, a later
// Unlink of the old head would drop the nodes in front of it.
void PushFront(CRouteNodes* graph, CRouteNode* node, int32_t bucket)
{
    CRouteNode*& head = graph->buckets[bucket];
    node->next = head;
    if (head)
        head->backLink = &node->next;
    node->backLink = &head;
    head = node;
    graph->openCount++;
}

}  // namespace

// Searches outward from the target, so a node's cost is its distance to the target and the route
// can be read off from the start by stepping downhill. Nodes must have the untouched cost on
// entry, which the clean-up at the end restores.
void FindRoute(CRouteNodes* graph, const CVector& start, const CVector& target, RouteRef* list, int32_t capacity,
               int32_t* count, float* distance)
{
    *count = 0;
    const RouteRef t = FindNearestRouteNode(graph, target, 999999.0f);
    const RouteRef s = FindNearestRouteNode(graph, start, 999999.0f);
    CRouteNode* targetNode = graph->Node(t);
    CRouteNode* startNode = graph->Node(s);
    if (!targetNode || !startNode) {
        if (distance)
            *distance = 100000.0f;
        return;
    }
    if (targetNode == startNode) {
        if (distance)
            *distance = 0.0f;
        return;
    }

    std::memset(graph->buckets, 0, sizeof graph->buckets);
    graph->openCount = 0;
    int32_t touched = 0;
    targetNode->cost = 0;
    PushFront(graph, targetNode, 0);
    sTouched[touched++] = t;

    bool reached = false;
    // Open costs lie at most 255 above the one being expanded, so a ring of 512 buckets does not
    // mix different costs in one bucket. Example: a node at cost 450 with a link of length 100
    // puts its neighbour at 550, bucket 550 & 511 = 38, reached after the sweep wraps.
    for (int32_t bucket = 0;; bucket = (bucket + 1) & (kRouteBuckets - 1)) {
        bool startExpanded = false;
        while (CRouteNode* node = graph->buckets[bucket]) {
            for (uint32_t k = 0; k < node->LinkCount(); ++k) {
                CRouteNode* m = graph->Node(graph->LinkTarget(*node, k));
                if (!m)
                    continue;
                const int32_t cost = node->cost + graph->LinkLength(*node, k);
                // Also keeps costs below 32766, the untouched value, so they fit the 16-bit field.
                // Expanded nodes already have their final cost and stop here, so the Unlink below
                // meets only nodes still in a bucket.
                if (cost >= m->cost)
                    continue;
                // A cheaper way moves the node to another bucket; it must leave the old one first,
                // while its pointers still describe that place.
                if (m->cost != kRouteCostUntouched)
                    Unlink(graph, m);
                else if (touched < kRouteMaxTouched)
                    sTouched[touched++] = RouteRef_Make(m->areaId, m->nodeId);
                PushFront(graph, m, cost & (kRouteBuckets - 1));
                m->cost = static_cast<int16_t>(cost);
            }
            // Noted rather than acted on, so that the start is still unlinked and its bucket
            // emptied before the search ends.
            startExpanded = startExpanded || node == startNode;
            Unlink(graph, node);
        }
        // Reaching the start ends the search even when nothing else is left open.
        if (startExpanded) {
            reached = true;
            break;
        }
        // An openCount of 0 means everything reachable from the target was expanded without
        // meeting the start; without this test the loop would circle the empty ring forever.
        if (touched >= kRouteTouchedLimit || graph->openCount == 0)
            break;
    }

    if (reached) {
        if (distance)
            *distance = static_cast<float>(startNode->cost);
        int32_t n = 0;
        if (capacity > 0)
            list[n++] = s;
        CRouteNode* last = startNode;
        // Each step takes the first link whose far node costs exactly the link's length less: from
        // 550 over a link of 100 to a node at 450. When the list is full or no such node exists,
        // the part walked so far is the result.
        while (n < capacity && last != targetNode) {
            CRouteNode* next = nullptr;
            for (uint32_t k = 0; k < last->LinkCount() && !next; ++k) {
                CRouteNode* m = graph->Node(graph->LinkTarget(*last, k));
                if (m && m->cost == last->cost - graph->LinkLength(*last, k) && m != last)
                    next = m;
            }
            // A graph whose links are not the same both ways can leave no way down.
            if (!next)
                break;
            list[n++] = RouteRef_Make(next->areaId, next->nodeId);
            last = next;
        }
        *count = n;
    }

    // Resets the recorded nodes instead of the whole graph. A cost left behind could make a later
    // search pass the node over or unlink it from a bucket it is not in.
    for (int32_t i = 0; i < touched; ++i)
        if (CRouteNode* node = graph->Node(sTouched[i]))
            node->cost = kRouteCostUntouched;
    // The open lists point into the nodes; nothing is left in them between searches.
    for (CRouteNode*& head : graph->buckets) {
        // Reaching the start can leave nodes open; next is saved before the node's own pointers
        // are cleared.
        for (CRouteNode* node = head; node;) {
            CRouteNode* next = node->next;
            node->next = nullptr;
            node->backLink = nullptr;
            node = next;
        }
        head = nullptr;
    }
    graph->openCount = 0;
}
