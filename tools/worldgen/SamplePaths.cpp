/*
 * Turns nets of straight lines into the text of a path section. WorldgenPaths_Section takes the
 * nets in the order given, has WorldgenPaths_Groups lay out each one's junctions and chains as
 * groups of 12 entries, and prints each group through AppendGroup. The next fields are indices
 * within a group, so separate groups are tied only by open ends at equal positions. The two town
 * functions just describe nets.
 */
#include "tools/worldgen/SamplePaths.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kGroupSize = 12;
// Junctions and chains have to share this distance: the junction at -50 has an end at -45, and the
// chain starting at -50 puts its own end at -45 too.
constexpr float kEndOffset = 5.0f;  // a junction's open ends lie this far from it

using Entry = WorldgenPathEntry;

void AppendGroup(const WorldgenPathNet& net, const WorldgenPathGroup& entries, std::string* body)
{
    *body += std::to_string(net.groupKind) + ", -1\n";
    char line[256];
    for (const Entry& e : entries) {
        snprintf(line, sizeof line, "%d, %d, %d, %d, %d, %d, %g, %d, %d, 0, 0, 1.0\n", e.kind, e.next,
                 e.crossing ? 1 : 0, static_cast<int>(std::lround(e.x * 16)), static_cast<int>(std::lround(e.y * 16)),
                 static_cast<int>(std::lround(e.z * 16)), static_cast<double>(e.width), e.lanesOneWay,
                 e.lanesOtherWay);
        *body += line;
    }
}

// A point on a line: along is the coordinate along it, fixed the line's own.
Entry At(const WorldgenPathNet& net, bool alongY, float fixed, float along, int kind, int next)
{
    Entry e;
    e.kind = kind;
    e.next = next;
    e.x = alongY ? fixed : along;
    e.y = alongY ? along : fixed;
    e.z = net.z;
    e.width = net.width;
    e.lanesOneWay = e.lanesOtherWay = net.groupKind == 0 ? 0 : 1;
    return e;
}

// Fills the group up with default entries (kind 0, next -1). A longer group would be cut off, so
// callers keep to 12.
WorldgenPathGroup Padded(WorldgenPathGroup g)
{
    g.resize(kGroupSize);
    return g;
}

}  // namespace

std::vector<WorldgenPathGroup> WorldgenPaths_Groups(const WorldgenPathNet& net)
{
    std::vector<WorldgenPathGroup> groups;
    const auto inside = [&](float c) { return c > net.from && c < net.to; };
    // Junctions: every crossing of an x line with a y line.
    for (const float x : net.xLines)
        for (const float y : net.yLines) {
            if (!inside(x) || !inside(y))
                continue;
            // The node is entry 0, which is why the four ends give 0 as their next.
            groups.push_back(Padded({At(net, true, x, y, 2, -1), At(net, true, x, y - kEndOffset, 1, 0),
                                     At(net, true, x, y + kEndOffset, 1, 0), At(net, false, y, x - kEndOffset, 1, 0),
                                     At(net, false, y, x + kEndOffset, 1, 0)}));
        }
    // Chains between the junctions of each line.
    for (int axis = 0; axis < 2; axis++) {
        const bool alongY = axis == 0;
        const std::vector<float>& lines = alongY ? net.xLines : net.yLines;
        const std::vector<float>& across = alongY ? net.yLines : net.xLines;
        for (const float fixed : lines) {
            std::vector<float> cuts = {net.from, net.to};
            for (const float c : across)
                if (inside(c))
                    cuts.push_back(c);
            std::sort(cuts.begin(), cuts.end());
            for (size_t s = 0; s + 1 < cuts.size(); s++) {
                const float a = cuts[s], b = cuts[s + 1];
                // Rounding up keeps the gaps within the spacing: 100 units at 20 give 4 nodes, 78
                // give 3 nodes 19.5 apart. A short stretch still gets one node. The cap of 10
                // leaves room for the two ends, so a very long stretch has wider gaps.
                const int n = std::clamp(static_cast<int>(std::ceil((b - a) / net.spacing)) - 1, 1, kGroupSize - 2);
                bool crossing = false;
                for (const float r : net.roadCentres)
                    crossing = crossing || (r > a && r < b);
                WorldgenPathGroup g;
                // Node k sits at index k - 1, so k is the index of the node after it; the last one
                // ends the run with -1.
                for (int k = 1; k <= n; k++)
                    g.push_back(At(net, alongY, fixed, a + (b - a) * static_cast<float>(k) / static_cast<float>(n + 1),
                                   2, k < n ? k : -1));
                g.push_back(At(net, alongY, fixed, a + kEndOffset, 1, 0));
                g.push_back(At(net, alongY, fixed, b - kEndOffset, 1, n - 1));
                // Done before padding, so the empty entries stay unmarked. The pavement chain from
                // -61 to -39 spans the road at -50 and is marked, its ends included.
                for (Entry& e : g)
                    e.crossing = crossing;
                groups.push_back(Padded(g));
            }
        }
    }
    return groups;
}

std::string WorldgenPaths_Section(const std::vector<WorldgenPathNet>& nets)
{
    std::string body = "# Path groups: kind (0 footpath, 1 road) and model (-1 loose), then 12 node lines:\n"
                       "# kind, next, crossing, x, y, z (x 16), width, lanes, lanes back, speed, flags, spawn rate\n"
                       "path\n";
    for (const WorldgenPathNet& net : nets)
        for (const WorldgenPathGroup& group : WorldgenPaths_Groups(net))
            AppendGroup(net, group, &body);
    return body + "end\n";
}

WorldgenPathNet SamplePaths_TownRoads()
{
    WorldgenPathNet net;
    net.groupKind = 1;
    net.xLines = {-50.0f, 50.0f};
    net.yLines = {-50.0f, 50.0f};
    net.from = -150.0f;
    net.to = 150.0f;
    net.spacing = 20.0f;
    net.width = 4.0f;
    return net;
}

WorldgenPathNet SamplePaths_TownPavements()
{
    WorldgenPathNet net;
    net.groupKind = 0;
    net.xLines = {-61.0f, -39.0f, 39.0f, 61.0f};
    net.yLines = {-61.0f, -39.0f, 39.0f, 61.0f};
    net.from = -150.0f;
    net.to = 150.0f;
    net.spacing = 20.0f;
    net.width = 2.0f;
    net.roadCentres = {-50.0f, 50.0f};
    return net;
}
