// Building the path graph.
//  1. Reset and the temporary tables
//  2. Store operations (the loader's node lines)
//  3. PreparePathData
//  4. BuildGraph: nodes, joins, links, lanes, dead ends, unconnected footpath nodes
//  5. Flood-fill groups
// The queries live in PathNodeQueries.cpp.

#include "src/world/PathNodes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/FileMgr.h"

// Turns the loader's node lines into one array of nodes and one array of links that the road graph
// and the footpath graph share. Each line lands in a twelve-entry group inside temporary tables,
// so AllocateNodeInfo has to run before the first line arrives. PreparePathData then builds the
// roads and after them the footpaths, which gives roads the lower node numbers, numbers the
// connected parts of each graph and frees the tables. Within a build the order is fixed: nodes and
// ends come first, then joins between groups, then links, because each step indexes what the one
// before it stored.
CPathNodes ThePaths;
CPathNodeServices CPathNodes::ms_services;
GAME_HOOK_TABLE("CPathNodes::ms_services", CPathNodeServices, CPathNodes::ms_services, isSphereVisible, cameraPosition);
bool CPathNodes::ms_drawRoadNodes = false;
bool CPathNodes::ms_drawRoadLinks = false;
bool CPathNodes::ms_drawPedNodes = false;

namespace {

// The largest value a three-bit lane count can hold. LaneBits clamps real counts to 6, so a stored
// 7 cannot be mistaken for seven lanes.
constexpr uint8_t kLanesUnknown = 7;
// Positions are kept x 8 in 16 bits; a line beyond this (after / 16) is refused.
constexpr float kMaxCoordinate = 4095.0f;

// The bound keeps Fixed8 inside 16 bits: just under 4095 times 8 is just under 32760, and an
// int16_t ends at 32767. The finite checks matter because converting a NaN or an infinity to an
// integer is undefined.
bool PathCoordinatesUsable(float x, float y, float z)
{
    return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::fabs(x) < kMaxCoordinate &&
           std::fabs(y) < kMaxCoordinate && std::fabs(z) < kMaxCoordinate;
}

uint8_t PathWidthByte(float width, float cap)
{
    // Written as a negated comparison so that a NaN width also gives 0, along with zero and
    // negative widths.
    if (!(width > 0.0f))
        return 0;
    // Widths are kept in eighths, so 2.5 becomes 20. The caps in use, 15 and 31, give at most 120
    // and 248, which both fit the byte.
    return static_cast<uint8_t>(std::min(width, cap) * 8.0f);
}

// Four bits are reserved for the rate in the node flags, hence the range 0 to 15.
uint8_t PathSpawnRate(int32_t rate) { return static_cast<uint8_t>(std::clamp(rate, 0, 15)); }

// An entry the group can hold: index 0-11, kind 0-2, next -1..11, a position that fits.
bool PathEntryUsable(const char* what, int32_t index, int32_t kind, int32_t next, float x, float y, float z)
{
    if (index < 0 || index >= kPathGroupSize) {
        DebugLog("[Debug]: %s path node %d is outside its group of 12, skipped\n", what, index);
        return false;
    }
    if (kind < PATHINFO_EMPTY || kind > PATHINFO_INTERNAL) {
        DebugLog("[Debug]: %s path node %d has kind %d, skipped\n", what, index, kind);
        return false;
    }
    // A next of -1 means that the entry names no other entry, so it is accepted here. Whether the
    // named entry exists in the group is checked later, when BuildGraph reads the ends.
    if (next < -1 || next >= kPathGroupSize) {
        DebugLog("[Debug]: %s path node %d links to node %d that does not exist, skipped\n", what, index, next);
        return false;
    }
    if (!PathCoordinatesUsable(x, y, z)) {
        DebugLog("[Debug]: %s path node %d has an unusable position, skipped\n", what, index);
        return false;
    }
    return true;
}

// Gives the first of the twelve entries of a model's group, so model 3 starts at entry 36. A null
// table means that AllocateNodeInfo has not run or the tables are already freed; the line is then
// dropped without a log, while a bad model number is logged.
CPathNodeInfo* ModelGroup(const std::unique_ptr<CPathNodeInfo[]>& table, int32_t modelId)
{
    if (!table)
        return nullptr;
    if (modelId < 0 || modelId >= kPathMaxModelGroups) {
        DebugLog("[Debug]: path group of model %d: no such model slot, skipped\n", modelId);
        return nullptr;
    }
    return &table[static_cast<size_t>(modelId) * kPathGroupSize];
}

// Truncates toward zero: 10.3 becomes 82, which reads back as 10.25. Callers have to pass values
// that passed PathCoordinatesUsable, or midpoints of such values, for the result to fit.
int16_t Fixed8(float v) { return static_cast<int16_t>(v * 8.0f); }

}  // namespace

// 1. Reset and the temporary tables ----------------------------------------------------

void CPathNodes::Init()
{
    m_numNodes = 0;
    m_numRoadNodes = 0;
    m_numPedNodes = 0;
    m_numMapObjects = 0;
    m_numLinks = 0;
    m_numRoadLinks = 0;
    m_reserved = 0;
    m_numExternalEnds = 0;
    m_numFloodGroups[0] = m_numFloodGroups[1] = 0;
    for (CPathNode& node : m_nodes) {
        node.cost = kPathCostUntouched;
        node.prev = node.next = -1;
        node.flags = 0;
    }
}

// Starts a fresh collection of node lines. Groups stored earlier are lost, and the old tables are
// released before the new ones are allocated, so the two sets never occupy memory together.
void CPathNodes::AllocateNodeInfo()
{
    FreeNodeInfo();
    // The trailing parentheses value-initialise the entries. That matters because PreparePathData
    // walks the whole tables, including groups that no line ever filled.
    m_roadModelGroups.reset(new CPathNodeInfo[kPathMaxModelGroups * kPathGroupSize]());
    m_pedModelGroups.reset(new CPathNodeInfo[kPathMaxModelGroups * kPathGroupSize]());
    m_looseRoadGroups.reset(new CPathNodeInfo[kPathMaxLooseRoadGroups * kPathGroupSize]());
    m_loosePedGroups.reset(new CPathNodeInfo[kPathMaxLoosePedGroups * kPathGroupSize]());
    m_externalEnds.reset(new CExternalNodeEntry[kPathMaxExternalEnds]());
    m_numExternalEnds = 0;
    m_numLooseRoadGroups = 0;
    m_numLoosePedGroups = 0;
}

// After this the Add methods find null tables and ignore their lines, and PreparePathData skips
// its work until AllocateNodeInfo runs again. The finished nodes and links live elsewhere and are
// not touched.
void CPathNodes::FreeNodeInfo()
{
    m_roadModelGroups.reset();
    m_pedModelGroups.reset();
    m_looseRoadGroups.reset();
    m_loosePedGroups.reset();
    m_externalEnds.reset();
}

// 2. Store operations ------------------------------------------------------------------

namespace {

// What a node line stores besides its place, kind and link.
struct PathEntryFields {
    int32_t lanesOneWay = 0;
    int32_t lanesOtherWay = 0;
    int32_t speedClass = 0;
    uint8_t width = 0;
    uint8_t flags = 0;
    int32_t spawnRate = 0;
};

// Stores one line of a group when it is usable (else logs and skips it); the group's
// links are oriented at its twelfth line either way. True at the twelfth line, which
// ends a loose group.
bool StoreGroupEntry(CPathNodeInfo* group, const char* what, int32_t index, int32_t kind, int32_t next, float fx,
                     float fy, float fz, const PathEntryFields& fields)
{
    // Taken from the index alone, before the line is checked, so an unusable twelfth line still
    // closes its group. Otherwise the next loose group would be written over this one.
    const bool last = index == kPathGroupSize - 1;
    if (PathEntryUsable(what, index, kind, next, fx, fy, fz)) {
        CPathNodeInfo& e = group[index];
        e.x = fx;
        e.y = fy;
        e.z = fz;
        e.kind = static_cast<int8_t>(kind);
        e.next = static_cast<int8_t>(next);
        // The lane fields are signed bytes. Clamping keeps a large count from wrapping to another
        // sign, and negative counts survive so that CheckExternalLanes can report them.
        e.lanesOneWay = static_cast<int8_t>(std::clamp(fields.lanesOneWay, -128, 127));
        e.lanesOtherWay = static_cast<int8_t>(std::clamp(fields.lanesOtherWay, -128, 127));
        e.speedClass = static_cast<uint8_t>(fields.speedClass);
        e.width = fields.width;
        e.flags = fields.flags;
        e.spawnRate = PathSpawnRate(fields.spawnRate);
    }
    if (last)
        CPathNodes::OrientGroupLinks(group);
    return last;
}

}  // namespace

// Model positions arrive as whole sixteenths of a unit, so 100 becomes 6.25. The result of
// StoreGroupEntry is ignored because the model number, not a running counter, selects the group.
void CPathNodes::AddModelPedNode(int32_t modelId, int32_t index, int32_t kind, int32_t next, int32_t x, int32_t y,
                                 int32_t z, float width, bool crossing, int32_t spawnRate)
{
    CPathNodeInfo* group = ModelGroup(m_pedModelGroups, modelId);
    if (!group)
        return;
    PathEntryFields fields;
    fields.width = PathWidthByte(width, 15.0f);
    fields.flags = crossing ? PATHINFO_CROSSING : 0;
    fields.spawnRate = spawnRate;
    StoreGroupEntry(group, "footpath", index, kind, next, static_cast<float>(x) / 16.0f,
                    static_cast<float>(y) / 16.0f, static_cast<float>(z) / 16.0f, fields);
}

void CPathNodes::AddModelCarNode(int32_t modelId, int32_t index, int32_t kind, int32_t next, int32_t x, int32_t y,
                                 int32_t z, float width, int32_t lanesOneWay, int32_t lanesOtherWay,
                                 int32_t spawnRate)
{
    CPathNodeInfo* group = ModelGroup(m_roadModelGroups, modelId);
    if (!group)
        return;
    PathEntryFields fields;
    fields.lanesOneWay = lanesOneWay;
    fields.lanesOtherWay = lanesOtherWay;
    fields.width = PathWidthByte(width, 15.0f);
    fields.spawnRate = spawnRate;
    StoreGroupEntry(group, "road", index, kind, next, static_cast<float>(x) / 16.0f, static_cast<float>(y) / 16.0f,
                    static_cast<float>(z) / 16.0f, fields);
}

// Lines carry no group number: they go into the group at m_numLoosePedGroups until index 11 closes
// it. The loader therefore has to send one group's lines together with index 11 last. Once the
// table is full, further lines are dropped.
void CPathNodes::AddLoosePedNode(int32_t index, int32_t kind, int32_t next, bool crossing, bool lineFlag0,
                                 bool lineFlag2, int32_t spawnRate, float x, float y, float z, float width)
{
    if (!m_loosePedGroups || m_numLoosePedGroups >= kPathMaxLoosePedGroups)
        return;
    CPathNodeInfo* group = &m_loosePedGroups[static_cast<size_t>(m_numLoosePedGroups) * kPathGroupSize];
    PathEntryFields fields;
    // Loose footpaths may be up to 31 units wide, where the other three kinds of line stop at 15.
    fields.width = PathWidthByte(width, 31.0f);
    fields.flags = static_cast<uint8_t>((crossing ? PATHINFO_CROSSING : 0) | (lineFlag0 ? PATHINFO_LINE_FLAG_0 : 0) |
                                        (lineFlag2 ? PATHINFO_LINE_FLAG_2 : 0));
    fields.spawnRate = spawnRate;
    if (StoreGroupEntry(group, "footpath", index, kind, next, x / 16.0f, y / 16.0f, z / 16.0f, fields))
        m_numLoosePedGroups++;
}

// Fills the current loose road group in the same way as AddLoosePedNode, with its own table and
// counter, so road and footpath lines may be interleaved without disturbing each other.
void CPathNodes::AddLooseCarNode(int32_t index, int32_t kind, int32_t next, int32_t lanesOneWay,
                                 int32_t lanesOtherWay, bool lineFlag0, bool lineFlag2, float x, float y, float z,
                                 float width, int32_t speedClass, bool kind2, bool spare, int32_t spawnRate)
{
    if (!m_looseRoadGroups || m_numLooseRoadGroups >= kPathMaxLooseRoadGroups)
        return;
    CPathNodeInfo* group = &m_looseRoadGroups[static_cast<size_t>(m_numLooseRoadGroups) * kPathGroupSize];
    PathEntryFields fields;
    fields.lanesOneWay = lanesOneWay;
    fields.lanesOtherWay = lanesOtherWay;
    // Two bits are all the node flags hold for the speed class, so 5 is stored as 1.
    fields.speedClass = speedClass & 3;
    fields.width = PathWidthByte(width, 15.0f);
    fields.flags = static_cast<uint8_t>((lineFlag0 ? PATHINFO_LINE_FLAG_0 : 0) | (lineFlag2 ? PATHINFO_LINE_FLAG_2 : 0) |
                                        (kind2 ? PATHINFO_KIND_2 : 0) | (spare ? PATHINFO_SPARE : 0));
    fields.spawnRate = spawnRate;
    if (StoreGroupEntry(group, "road", index, kind, next, x / 16.0f, y / 16.0f, z / 16.0f, fields))
        m_numLooseRoadGroups++;
}

// Makes the links between ends and internal nodes run from the end, which is the only direction
// BuildGraph reads for an end. If internal entry 0 names end 3 and end 3 names nothing, then
// afterwards end 3 names 0 and entry 0 names nothing. Ends that already name an entry are left
// alone, so a second call changes nothing.
void CPathNodes::OrientGroupLinks(CPathNodeInfo* group)
{
    for (int32_t e = 0; e < kPathGroupSize; e++) {
        if (group[e].kind != PATHINFO_EXTERNAL || group[e].next >= 0)
            continue;
        for (int32_t i = 0; i < kPathGroupSize; i++) {
            if (group[i].kind != PATHINFO_INTERNAL || group[i].next != e)
                continue;
            group[e].next = static_cast<int8_t>(i);
            group[i].next = -1;
            // The crossing mark belongs to the entry that holds the link, so it changes sides
            // together with the link. Both values are read before either is written, which makes
            // this a true swap.
            const uint8_t ec = group[e].flags & PATHINFO_CROSSING, ic = group[i].flags & PATHINFO_CROSSING;
            group[e].flags = static_cast<uint8_t>((group[e].flags & ~PATHINFO_CROSSING) | ic);
            group[i].flags = static_cast<uint8_t>((group[i].flags & ~PATHINFO_CROSSING) | ec);
        }
    }
}

// 3. PreparePathData -------------------------------------------------------------------

namespace {

// The join table lives only while the graph is built.
std::unique_ptr<CExternalJoin[]> gPathJoins;
// The number of joins in use during the current BuildGraph call. It restarts at zero for each
// graph, while the table itself serves both.
int32_t gPathNumJoins = 0;
// Per node being built: its group (map-object index, or ~loose group index).
int32_t gPathNodeOrigin[kPathMaxNodes];

int32_t CountKind(const CPathNodeInfo* group, int8_t kind)
{
    int32_t n = 0;
    for (int32_t i = 0; i < kPathGroupSize; i++)
        n += group[i].kind == kind;
    return n;
}

// Only reports; the group is still built as it stands. The number logged is a model index or a
// loose group index, depending on which table the caller walks.
void CheckExternalLanes(const CPathNodeInfo* group, int32_t number)
{
    for (int32_t i = 0; i < kPathGroupSize; i++) {
        if (group[i].kind != PATHINFO_EXTERNAL)
            continue;
        if (group[i].lanesOneWay < 0)
            DebugLog("[Debug]: ILLEGAL BLOCK. NEGATIVE NUMBER OF LANES (Obj:%d)\n", number);
        if (group[i].lanesOtherWay < 0)
            DebugLog("[Debug]: ILLEGAL BLOCK. NEGATIVE NUMBER OF LANES (Obj:%d)\n", number);
        if (group[i].lanesOneWay + group[i].lanesOtherWay <= 0)
            DebugLog("[Debug]: ILLEGAL BLOCK. NO LANES IN NODE (Obj:%d)\n", number);
    }
}

}  // namespace

// Runs once per AllocateNodeInfo, since the tables are freed at the end and their absence makes a
// later call skip the build. If one of the five tables is missing, nothing is built and the
// existing graph stays as it is.
void CPathNodes::PreparePathData()
{
    DebugLog("[Debug]: PreparePathData\n");
    CFileManager::SetDir("");
    if (m_roadModelGroups && m_pedModelGroups && m_looseRoadGroups && m_loosePedGroups && m_externalEnds) {
        gPathJoins.reset(new CExternalJoin[kPathMaxJoins]());
        // Cleared once for both graphs: the footpath links are appended after the road links, so
        // clearing it again between the builds would overwrite the roads.
        m_numLinks = 0;
        for (int32_t m = 0; m < kPathMaxModelGroups; m++) {
            const CPathNodeInfo* group = &m_roadModelGroups[static_cast<size_t>(m) * kPathGroupSize];
            if (CountKind(group, PATHINFO_INTERNAL) >= 2 && CountKind(group, PATHINFO_EXTERNAL) != 2)
                DebugLog("[Debug]: ILLEGAL BLOCK. MORE THAN 1 INTERNALS AND NOT 2 EXTERNALS (Modelindex:%d)\n", m);
        }
        for (int32_t m = 0; m < kPathMaxModelGroups; m++)
            CheckExternalLanes(&m_roadModelGroups[static_cast<size_t>(m) * kPathGroupSize], m);
        for (int32_t g = 0; g < kPathMaxLooseRoadGroups; g++)
            CheckExternalLanes(&m_looseRoadGroups[static_cast<size_t>(g) * kPathGroupSize], g);

        m_numNodes = 0;
        BuildGraph(PATH_GRAPH_ROADS, m_roadModelGroups.get(), m_looseRoadGroups.get(), m_numLooseRoadGroups, 1.0f);
        // The boundary between the graphs. Nodes below this number are roads, and those from here
        // up to m_numNodes are footpaths. It has to be read between the two builds.
        m_numRoadNodes = m_numNodes;
        BuildGraph(PATH_GRAPH_FOOTPATHS, m_pedModelGroups.get(), m_loosePedGroups.get(), m_numLoosePedGroups, 1.0f);
        // Taken after the build because BuildGraph drops unlinked footpath nodes and lowers
        // m_numNodes as it does so.
        m_numPedNodes = m_numNodes - m_numRoadNodes;

        // The joins hold node numbers of the finished build and nothing reads them after this
        // point; the links already carry all that is needed.
        gPathJoins.reset();
        AssignFloodGroups(PATH_GRAPH_ROADS);
        AssignFloodGroups(PATH_GRAPH_FOOTPATHS);
        FreeNodeInfo();
    }
    DebugLog("[Debug]: Done with PreparePathData\n");
}

// 4. BuildGraph ------------------------------------------------------------------------

namespace {

// A lane segment with this position and direction, else a new one; -1 when the table is full.
int16_t FindOrMakeRoadLink(CPathNodes& paths, float x, float y, int8_t dirX, int8_t dirY, uint8_t width,
                           uint8_t lanes, int32_t node)
{
    // Positions are compared in stored eighths rather than as floats. The two nodes of a link ask
    // with the same position and direction, so the second one finds the segment that the first one
    // made and both share its lanes. A segment found this way keeps the node, width and lanes it
    // was created with.
    const int16_t fx = Fixed8(x), fy = Fixed8(y);
    for (int32_t i = 0; i < paths.m_numRoadLinks; i++) {
        const CRoadLink& r = paths.m_roadLinks[i];
        if (r.dirX == dirX && r.dirY == dirY && r.x == fx && r.y == fy)
            return static_cast<int16_t>(i);
    }
    if (paths.m_numRoadLinks >= kPathMaxRoadLinks) {
        DebugLog("[Debug]: path lane segment table full (%d), link without lanes\n", kPathMaxRoadLinks);
        // Callers store -1 as the link's lane segment. The link itself still exists, and the lane
        // spreading leaves out nodes that have such a link.
        return -1;
    }
    CRoadLink& r = paths.m_roadLinks[paths.m_numRoadLinks];
    r.x = fx;
    r.y = fy;
    // The node that asked first owns the segment: its one-way lanes are counted as seen from this
    // node, and the node at the far end sees the two counts exchanged.
    r.node = static_cast<int16_t>(node);
    r.dirX = dirX;
    r.dirY = dirY;
    r.lanes = static_cast<uint8_t>(lanes & 0x3F);
    r.lightState = 0;
    r.width = width;
    r.spare = 0;
    return static_cast<int16_t>(paths.m_numRoadLinks++);
}

// Stores a direction as hundredths in signed bytes, so (0, -5) becomes 0 and -100. Unit length
// keeps both parts within -100 to 100, inside the byte's range.
void UnitDirection100(float dx, float dy, int8_t* outX, int8_t* outY)
{
    const float len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0f) {
        dx /= len;
        dy /= len;
    } else {
        // Two points at the same place have no direction; the zero result avoids dividing by zero.
        dx = dy = 0.0f;
    }
    *outX = static_cast<int8_t>(dx * 100.0f);
    *outY = static_cast<int8_t>(dy * 100.0f);
}

uint8_t LaneBits(int32_t one, int32_t other)
{
    // 7 is kept for "not yet known".
    return static_cast<uint8_t>(std::clamp(one, 0, 6) | (std::clamp(other, 0, 6) << 3));
}

// Whole units, fraction dropped and held at 255: a distance of 5.9 is stored as 5, and one of 300
// as 255.
uint8_t LinkLength(const CPathNode& a, const CPathNode& b)
{
    const CVector d = a.GetPlainPosition() - b.GetPlainPosition();
    return static_cast<uint8_t>(std::min(255.0f, d.Magnitude()));
}

}  // namespace

// Appends one graph behind whatever nodes and links exist already. The range from start to
// m_numNodes belongs to this call, and links refer to nodes by their number in the whole array.
void CPathNodes::BuildGraph(int32_t graph, CPathNodeInfo* /*modelGroups*/, CPathNodeInfo* looseGroups,
                            int32_t looseCount, float joinDistance)
{
    const bool roads = graph == PATH_GRAPH_ROADS;
    const int32_t start = m_numNodes;
    const int32_t firstLinkOfBuild = m_numLinks;
    // Each graph joins only its own ends.
    m_numExternalEnds = 0;
    gPathNumJoins = 0;

    // Nodes from groups. No loader registers map objects, so their groups (stored and
    // checked above) make no nodes; the loose groups do.
    for (int32_t g = 0; g < looseCount; g++) {
        const CPathNodeInfo* group = &looseGroups[static_cast<size_t>(g) * kPathGroupSize];
        // An end names its target by place within the group. Adding this start turns it into a
        // node number: place 2 in a group starting at 40 is node 42.
        const int32_t groupStart = m_numNodes;
        const int32_t internals = CountKind(group, PATHINFO_INTERNAL);
        for (int32_t i = 0; i < kPathGroupSize; i++) {
            const CPathNodeInfo& e = group[i];
            if (e.kind == PATHINFO_INTERNAL) {
                if (m_numNodes >= kPathMaxNodes) {
                    DebugLog("[Debug]: path node table full (%d), node skipped\n", kPathMaxNodes);
                    continue;
                }
                CPathNode& n = m_nodes[m_numNodes];
                n.prev = n.next = -1;
                n.x = Fixed8(e.x);
                n.y = Fixed8(e.y);
                n.z = Fixed8(e.z);
                n.cost = kPathCostUntouched;
                n.firstLink = 0;
                n.width = e.width;
                n.group = 0;
                n.flags = (static_cast<uint32_t>(e.speedClass & 3) << PATHNODE_SPEED_SHIFT) |
                          (static_cast<uint32_t>(e.spawnRate & 15) << PATHNODE_SPAWN_SHIFT);
                if (e.flags & PATHINFO_LINE_FLAG_0)
                    n.flags |= PATHNODE_SWITCHED_OFF;
                if (e.flags & PATHINFO_KIND_2)
                    n.flags |= PATHNODE_KIND_2;
                if (e.flags & PATHINFO_SPARE)
                    n.flags |= PATHNODE_FLAG_8;
                if (e.flags & PATHINFO_LINE_FLAG_2)
                    n.flags |= PATHNODE_FLAG_6;
                // The complement makes loose group numbers negative, with group 0 stored as -1, so
                // they stay apart from map-object indices. The link step uses it to find nodes of
                // the same group and to get back to the group's entries.
                gPathNodeOrigin[m_numNodes] = ~g;
                m_numNodes++;
            } else if (e.kind == PATHINFO_EXTERNAL) {
                // Internal nodes come first in a group, so the target is the group's
                // node at that place; anything else names a node that does not exist.
                if (e.next < 0 || e.next >= internals || groupStart + e.next >= m_numNodes) {
                    DebugLog("[Debug]: path group %d: end %d links to node %d that does not exist, skipped\n", g, i,
                             e.next);
                    continue;
                }
                if (m_numExternalEnds >= kPathMaxExternalEnds) {
                    DebugLog("[Debug]: path end table full (%d), end skipped\n", kPathMaxExternalEnds);
                    continue;
                }
                CExternalNodeEntry& x = m_externalEnds[m_numExternalEnds++];
                x.x = e.x;
                x.y = e.y;
                x.z = e.z;
                x.target = static_cast<int16_t>(groupStart + e.next);
                x.lanesOneWay = e.lanesOneWay;
                x.lanesOtherWay = e.lanesOtherWay;
                x.width = e.width;
                x.crossing = e.flags & PATHINFO_CROSSING;
            }
        }
    }

    // Joining external ends.
    for (int32_t i = 0; i < m_numExternalEnds; i++) {
        const CExternalNodeEntry& end = m_externalEnds[i];
        // Both the x and y distances have to be below this limit, and it shrinks with each better
        // candidate. After a join at 0.5 and 0.2 the limit is 0.5, so one at 0.3 and 0.6 is
        // refused. Height is not compared.
        float best = joinDistance;
        CExternalJoin* found = nullptr;
        for (int32_t j = 0; j < gPathNumJoins; j++) {
            CExternalJoin& join = gPathJoins[j];
            // State 1 is a join with one end waiting for a partner, state 2 a complete pair. A
            // pair takes no third end: such an end opens a new join of its own.
            if (join.state != 1)
                continue;
            const float dx = std::fabs(join.x - end.x), dy = std::fabs(join.y - end.y);
            if (dx < best && dy < best) {
                best = std::max(dx, dy);
                found = &join;
            }
        }
        if (found) {
            CExternalJoin& join = *found;
            join.state = 2;
            join.secondNode = end.target;
            // The join moves to the middle of its two ends: x values of 10.0 and 10.5 meet at
            // 10.25. This becomes the position of the lane segment for roads.
            join.x = (join.x + end.x) * 0.5f;
            join.y = (join.y + end.y) * 0.5f;
            join.z = (join.z + end.z) * 0.5f;
            const CVector d =
                m_nodes[join.firstNode].GetPlainPosition() - m_nodes[join.secondNode].GetPlainPosition();
            UnitDirection100(d.x, d.y, &join.dirX, &join.dirY);
            join.width = std::max(join.width, end.width);
            if (end.crossing)
                join.crossing = 1;
            // If the first end has lanes both ways but the second is one-way, the second end
            // decides. Its counts are exchanged because it looks at the join from the opposite
            // side: a join of 2 and 2 meeting an end of 0 and 1 becomes 1 and 0.
            if (roads && join.lanesOneWay != 0 && join.lanesOtherWay != 0 &&
                (end.lanesOneWay == 0 || end.lanesOtherWay == 0)) {
                join.lanesOneWay = end.lanesOtherWay;
                join.lanesOtherWay = end.lanesOneWay;
            }
        } else {
            if (gPathNumJoins >= kPathMaxJoins) {
                DebugLog("[Debug]: path join table full (%d), end skipped\n", kPathMaxJoins);
                continue;
            }
            CExternalJoin& join = gPathJoins[gPathNumJoins++];
            join = CExternalJoin{};
            join.x = end.x;
            join.y = end.y;
            join.z = end.z;
            join.firstNode = end.target;
            join.secondNode = -1;
            if (roads) {
                join.lanesOneWay = end.lanesOneWay;
                join.lanesOtherWay = end.lanesOtherWay;
            }
            join.width = end.width;
            join.crossing = end.crossing;
            join.state = 1;
        }
    }

    // Links, node by node.
    bool linksFull = false;
    // Stores one direction of a link; the other node adds its own entry when its turn comes. It
    // always writes at the end of the link arrays, so a node's links are contiguous only if all of
    // them are added before the next node starts.
    auto addLink = [&](int32_t node, int32_t other, bool crossing, int16_t roadLink) {
        if (m_numLinks >= kPathMaxLinks) {
            if (!linksFull)
                DebugLog("[Debug]: path link table full (%d), links skipped\n", kPathMaxLinks);
            linksFull = true;
            return;
        }
        // The link count sits in the lowest bits of the node's flags and is raised by a plain
        // increment. Stopping at 15 keeps it from carrying into the flags above.
        if (m_nodes[node].NumLinks() >= 15) {
            DebugLog("[Debug]: path node %d has 15 links already, link skipped\n", node);
            return;
        }
        m_linkTargets[m_numLinks] =
            static_cast<uint16_t>((other & PATHLINK_TARGET_MASK) | (crossing ? PATHLINK_CROSSING : 0));
        m_linkLengths[m_numLinks] = LinkLength(m_nodes[node], m_nodes[other]);
        m_linkRoadLinks[m_numLinks] = roadLink;
        m_numLinks++;
        m_nodes[node].flags++;
    };
    for (int32_t node = start; node < m_numNodes; node++) {
        CPathNode& n = m_nodes[node];
        n.flags &= ~PATHNODE_LINK_COUNT_MASK;
        // Set even when the node ends up with no links. Together with the link count it is how a
        // node finds its links.
        n.firstLink = m_numLinks;
        for (int32_t j = 0; j < gPathNumJoins; j++) {
            const CExternalJoin& join = gPathJoins[j];
            // An end that found no partner stays in state 1 and makes no link.
            if (join.state != 2 || (join.firstNode != node && join.secondNode != node))
                continue;
            const int32_t other = join.firstNode == node ? join.secondNode : join.firstNode;
            int16_t roadLink = -1;
            if (roads)
                roadLink = FindOrMakeRoadLink(*this, join.x, join.y, join.dirX, join.dirY, join.width,
                                              LaneBits(join.lanesOneWay, join.lanesOtherWay), node);
            addLink(node, other, join.crossing != 0, roadLink);
        }
        // From here on come the links inside the node's own group. Neighbours are searched only
        // within twelve places because a group has at most twelve entries and its nodes are stored
        // next to each other.
        const int32_t origin = gPathNodeOrigin[node];
        const int32_t from = std::max(start, node - 12), to = std::min(m_numNodes - 1, node + 11);
        // Counts the earlier nodes of the same group, which gives this node's place in it and so
        // its entry. This relies on the internal entries standing first in the group: with nodes
        // 40 to 42 from one group, node 42 has place 2.
        int32_t o = 0;
        for (int32_t k = from; k < node; k++)
            o += gPathNodeOrigin[k] == origin;
        const CPathNodeInfo* group = &looseGroups[static_cast<size_t>(~origin) * kPathGroupSize];
        for (int32_t other = from; other <= to; other++) {
            if (other == node || gPathNodeOrigin[other] != origin)
                continue;
            const int32_t d = o + (other - node);
            if (d < 0 || d >= kPathGroupSize)
                continue;
            // A link is written on one of the two entries only, so both directions are tested.
            // Each node then adds its own half, whichever entry names the other.
            const bool oToD = group[o].next == d, dToO = group[d].next == o;
            if (!oToD && !dToO)
                continue;
            int16_t roadLink = -1;
            bool crossing = false;
            if (roads) {
                const CPathNode& a = m_nodes[node];
                const CPathNode& b = m_nodes[other];
                const CVector mid = (a.GetPlainPosition() + b.GetPlainPosition()) * 0.5f;
                CVector dir = b.GetPlainPosition() - a.GetPlainPosition();
                // Makes the direction run from the higher node to the lower one no matter which of
                // them is asking. Without it the two nodes would ask with opposite directions and
                // get two segments instead of sharing one.
                if (other > node)
                    dir = dir * -1.0f;
                int8_t dx = 0, dy = 0;
                UnitDirection100(dir.x, dir.y, &dx, &dy);
                roadLink = FindOrMakeRoadLink(*this, mid.x, mid.y, dx, dy, std::max(a.width, b.width),
                                              0x3F /* both not yet known */, node);
            } else {
                // The crossing mark counts only on the entry that holds the link, so a marked
                // neighbour linked from the other side does not make this link a crossing.
                crossing = (oToD && (group[o].flags & PATHINFO_CROSSING)) ||
                           (dToO && (group[d].flags & PATHINFO_CROSSING));
            }
            addLink(node, other, crossing, roadLink);
        }
    }

    if (roads) {
        // Lane counts spread along chains of two-link nodes.
        for (int32_t pass = 0; pass < 12; pass++) {
            bool again = false;
            for (int32_t node = start; node < m_numNodes; node++) {
                const CPathNode& n = m_nodes[node];
                if (n.NumLinks() != 2)
                    continue;
                const int16_t ia = m_linkRoadLinks[n.firstLink], ib = m_linkRoadLinks[n.firstLink + 1];
                if (ia < 0 || ib < 0)
                    continue;
                CRoadLink& A = m_roadLinks[ia];
                CRoadLink& B = m_roadLinks[ib];
                const bool aOwn = A.node == node, bOwn = B.node == node;
                // Brings both segments to this node's point of view: the first number is the
                // one-way count if the node owns the segment, otherwise the two are exchanged.
                int32_t a1 = aOwn ? A.LanesOneWay() : A.LanesOtherWay(), a2 = aOwn ? A.LanesOtherWay() : A.LanesOneWay();
                int32_t b1 = bOwn ? B.LanesOneWay() : B.LanesOtherWay(), b2 = bOwn ? B.LanesOtherWay() : B.LanesOneWay();
                bool copied = false;
                // What is one way on A is the other way on B, so a1 pairs with b2 and a2 with b1.
                // If A belongs to the previous node with 2 and 1, this node sees 1 and 2; an
                // unknown B that it owns gets 2 and 1, and the chain keeps its direction.
                if (a1 == kLanesUnknown && b2 != kLanesUnknown) {
                    a1 = b2;
                    copied = true;
                }
                if (a2 == kLanesUnknown && b1 != kLanesUnknown) {
                    a2 = b1;
                    copied = true;
                } else if (b1 == kLanesUnknown && a2 != kLanesUnknown) {
                    b1 = a2;
                    copied = true;
                }
                if (b2 == kLanesUnknown && a1 != kLanesUnknown) {
                    b2 = a1;
                    copied = true;
                }
                const auto bits = [](int32_t one, int32_t other) {
                    return static_cast<uint8_t>((one & 7) | ((other & 7) << 3));
                };
                // The counts are turned back to the owner's point of view before storing, and the
                // bits above the low six are kept.
                A.lanes = static_cast<uint8_t>((A.lanes & ~0x3F) | (aOwn ? bits(a1, a2) : bits(a2, a1)));
                B.lanes = static_cast<uint8_t>((B.lanes & ~0x3F) | (bOwn ? bits(b1, b2) : bits(b2, b1)));
                // Another pass is needed if something was copied, as it may now spread further, or
                // if a pair is still unknown on both sides, as a count may yet arrive from a
                // neighbouring node.
                if (copied || (a1 == kLanesUnknown && b2 == kLanesUnknown) ||
                    (a2 == kLanesUnknown && b1 == kLanesUnknown))
                    again = true;
            }
            if (!again)
                break;
        }
        for (int32_t i = 0; i < m_numRoadLinks; i++) {
            CRoadLink& r = m_roadLinks[i];
            int32_t one = r.LanesOneWay(), other = r.LanesOtherWay();
            // Counts that no pass could settle become 0, so the unknown mark does not outlive the
            // build and readers see plain lane numbers.
            if (one == kLanesUnknown)
                one = 0;
            if (other == kLanesUnknown)
                other = 0;
            r.lanes = static_cast<uint8_t>(one | (other << 3));  // bit 6 cleared
        }

        // Dead ends: a node with at most one way on that is not a dead end itself.
        bool marked = true;
        // Repeats until a sweep marks nothing, since each mark can make a neighbour a dead end
        // too. On a chain 0-1-2, node 0 has one link and is marked, which leaves node 1 one open
        // way, and then node 2 none. In a closed ring each node keeps two open ways and stays
        // unmarked. Marks are never removed here, so the loop ends.
        while (marked) {
            marked = false;
            for (int32_t node = 0; node < m_numNodes; node++) {
                CPathNode& n = m_nodes[node];
                if (n.HasFlag(PATHNODE_DEAD_END))
                    continue;
                int32_t open = 0;
                for (int32_t l = 0; l < n.NumLinks(); l++)
                    open += !m_nodes[LinkTarget(n.firstLink + l)].HasFlag(PATHNODE_DEAD_END);
                if (n.NumLinks() == 0 || open <= 1) {
                    n.flags |= PATHNODE_DEAD_END;
                    marked = true;
                }
            }
        }
    } else {
        // Footpath nodes nobody reaches are dropped; later nodes move down one place.
        for (int32_t node = start; node < m_numNodes;) {
            if (m_nodes[node].NumLinks() != 0) {
                node++;
                continue;
            }
            // The nodes take their firstLink with them, and it stays right because the link arrays
            // are not shifted. The group origins are not moved along, as nothing in this build
            // reads them after the link step.
            for (int32_t k = node; k + 1 < m_numNodes; k++)
                m_nodes[k] = m_nodes[k + 1];
            m_numNodes--;
            // Only this graph's links are adjusted; the road links lie before them and point to
            // nodes below the removed one. If node 101 goes, a link to 103 becomes one to 102,
            // with its crossing bit kept.
            for (int32_t l = firstLinkOfBuild; l < m_numLinks; l++) {
                const uint16_t target = m_linkTargets[l] & PATHLINK_TARGET_MASK;
                if (target >= node)
                    m_linkTargets[l] = static_cast<uint16_t>((m_linkTargets[l] & ~PATHLINK_TARGET_MASK) | (target - 1));
            }
        }
    }
}

// 5. Flood-fill groups -----------------------------------------------------------------

void CPathNodes::AssignFloodGroups(int32_t graph)
{
    const int32_t first = GraphFirst(graph), count = GraphCount(graph);
    for (int32_t i = first; i < first + count; i++)
        m_nodes[i].group = 0;
    // Counts the seeds used so far; a graph without nodes finishes at once with 0 groups.
    int32_t groups = 0;
    for (;;) {
        const int32_t n = groups + 1;
        if (n > 1500) {
            int32_t accounted = 0;
            while (accounted < count && m_nodes[first + accounted].group != 0)
                accounted++;
            DebugLog("[Debug]: NumNodes:%d Accounted for:%d\n", count, accounted);
        }
        int32_t seed = -1;
        for (int32_t i = first; i < first + count; i++)
            if (m_nodes[i].group == 0) {
                seed = i;
                break;
            }
        if (seed < 0) {
            m_numFloodGroups[graph & 1] = static_cast<uint8_t>(groups);
            DebugLog("[Debug]: GraphType:%d. FloodFill groups:%d\n", graph, n);
            return;
        }
        groups = n;
        CPathNode& s = m_nodes[seed];
        s.group = static_cast<uint8_t>(n);
        if (s.NumLinks() == 0) {
            const CVector p = s.GetPlainPosition();
            DebugLog(graph == PATH_GRAPH_ROADS ? "[Debug]: Single car node: %f %f %f\n" : "[Debug]: Single ped node: %f %f %f\n",
                   static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
        }
        // A number whose low byte is 0 would leave its nodes looking unreached and the walk would
        // push them again without end, so 128 is used for it: 256 spreads as 128, while 257
        // spreads as 1.
        const uint8_t value = (n & 0xFF) ? static_cast<uint8_t>(n) : 128;
        // Depth first, the stack threaded through the nodes' next field.
        int16_t top = -1;
        CPathNode* current = &s;
        while (current) {
            for (int32_t l = 0; l < current->NumLinks(); l++) {
                CPathNode& other = m_nodes[LinkTarget(current->firstLink + l)];
                if (other.group != 0)
                    continue;
                // Marked when pushed, not when popped, so a node that several neighbours share
                // enters the stack once. A second push would overwrite its next field and break
                // the chain of waiting nodes.
                other.group = value;
                other.next = top;
                top = RefOf(&other);
            }
            if (top < 0)
                break;
            current = Ref(top);
            // Pops the node. This has to happen before its neighbours are visited, since they are
            // pushed on top of whatever remains.
            top = current->next;
        }
    }
}

// The loader's link ---------------------------------------------------------------------

namespace {

// The line's value truncated; a value no int holds becomes one the store refuses.
int32_t PathLineInteger(float v)
{
    // The limit of 1.0e8 is well inside the int range, so the conversion is defined. The
    // substitute divided by 16 is still far above kMaxCoordinate, which makes PathEntryUsable log
    // and skip the line.
    return std::isfinite(v) && std::fabs(v) < 1.0e8f ? static_cast<int32_t>(v) : 0x7FFFFFFF;
}

}  // namespace

// A negative model number selects the loose groups, where positions keep their fraction and line
// flag bits 0 and 2 are passed on. The model route truncates first: 100.9 becomes 100 and then
// 6.25. It takes no line flags.
void PathNodes_AddPedLine(int32_t modelId, int32_t index, const PathNodeLine& line)
{
    if (modelId < 0)
        ThePaths.AddLoosePedNode(index, line.kind, line.next, line.crossing != 0, (line.lineFlags & 1) != 0,
                                 (line.lineFlags & 4) != 0, line.spawnRate, line.x, line.y, line.z, line.width);
    else
        ThePaths.AddModelPedNode(modelId, index, line.kind, line.next, PathLineInteger(line.x),
                                 PathLineInteger(line.y), PathLineInteger(line.z), line.width,
                                 line.crossing != 0, line.spawnRate);
}

// Chooses the table as PathNodes_AddPedLine does. Speed class, line flags and kind2 reach only the
// loose groups, and the crossing mark of the line is not used for roads.
void PathNodes_AddCarLine(int32_t modelId, int32_t index, const PathNodeLine& line, bool kind2)
{
    if (modelId < 0)
        ThePaths.AddLooseCarNode(index, line.kind, line.next, line.lanesOneWay, line.lanesOtherWay,
                                 (line.lineFlags & 1) != 0, (line.lineFlags & 4) != 0, line.x, line.y, line.z,
                                 line.width, line.speedClass, kind2, false, line.spawnRate);
    else
        ThePaths.AddModelCarNode(modelId, index, line.kind, line.next, PathLineInteger(line.x),
                                 PathLineInteger(line.y), PathLineInteger(line.z), line.width,
                                 line.lanesOneWay, line.lanesOtherWay, line.spawnRate);
}
