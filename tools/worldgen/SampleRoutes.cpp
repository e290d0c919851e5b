/*
 * Builds a graph of nodes from a net of straight lines and packs it into 64 binary files, one per
 * map area. WorldgenRoutes_Nodes finds the places and links them by index into one list.
 * WorldgenRoutes_Files turns each index into an area and an id there, since every file numbers its
 * own nodes from 0. SampleRoutes_Town supplies the net for the town.
 */
#include "tools/worldgen/SampleRoutes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "tools/worldgen/SamplePaths.h"

namespace {

constexpr int kAreas = 64;

// Rows go by y and columns by x: (-50, 50) falls in column 3 of row 4, area 35. Points beyond the
// grid are clamped into its edge squares.
int AreaOf(float x, float y)
{
    const auto cell = [](float v) { return std::clamp(static_cast<int>(std::floor((v + 3000.0f) / 750.0f)), 0, 7); };
    return cell(y) * 8 + cell(x);
}

void Put16(std::string& out, uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

}  // namespace

std::vector<WorldgenRouteNode> WorldgenRoutes_Nodes(const WorldgenRouteNet& net)
{
    std::vector<WorldgenRouteNode> nodes;
    // Points in eighths of a unit, as the files keep them.
    std::map<std::pair<long, long>, size_t> byPlace;
    // Returns the node already at this place or adds one, so a crossing reached from both its
    // lines is one node with links along each.
    const auto nodeAt = [&](float x, float y) {
        const std::pair<long, long> key{std::lround(x * 8.0f), std::lround(y * 8.0f)};
        const auto found = byPlace.find(key);
        if (found != byPlace.end())
            return found->second;
        WorldgenRouteNode n;
        n.x = x;
        n.y = y;
        n.z = net.z;
        nodes.push_back(n);
        byPlace.emplace(key, nodes.size() - 1);
        return nodes.size() - 1;
    };
    const auto link = [&](size_t a, size_t b) {
        // Links are added in pairs, so a's list alone shows whether the two are joined.
        if (std::find(nodes[a].links.begin(), nodes[a].links.end(), b) == nodes[a].links.end()) {
            nodes[a].links.push_back(b);
            nodes[b].links.push_back(a);
        }
    };
    const auto line = [&](bool alongY, float c) {
        // Stops every spacing and at every crossing line.
        std::vector<float> stops;
        // The spacing must be above zero for this to end. The line's end is added separately, so
        // the last gap may be shorter.
        for (float t = net.from; t < net.to; t += net.spacing)
            stops.push_back(t);
        stops.push_back(net.to);
        for (float cross : alongY ? net.yLines : net.xLines)
            if (cross > net.from && cross < net.to)
                stops.push_back(cross);
        std::sort(stops.begin(), stops.end());
        // A crossing can fall on a regular stop, as -50 does in the town; kept twice, its node
        // would be linked to itself.
        stops.erase(std::unique(stops.begin(), stops.end()), stops.end());
        size_t previous = 0;
        for (size_t i = 0; i < stops.size(); ++i) {
            const size_t here = alongY ? nodeAt(c, stops[i]) : nodeAt(stops[i], c);
            if (i > 0)
                link(previous, here);
            previous = here;
        }
    };
    for (float c : net.xLines)
        line(true, c);
    for (float c : net.yLines)
        line(false, c);
    for (WorldgenRouteNode& n : nodes)
        n.flags = static_cast<uint32_t>(n.links.size()) & 0xFu;
    return nodes;
}

std::vector<WorldgenRouteFile> WorldgenRoutes_Files(const std::vector<WorldgenRouteNode>& nodes)
{
    // Each node's area and its id there.
    std::vector<int> area(nodes.size());
    std::vector<uint32_t> id(nodes.size());
    std::vector<std::vector<size_t>> members(kAreas);
    // A link may lead into a later area, so all areas and ids must be known before the first file
    // is built.
    for (size_t i = 0; i < nodes.size(); ++i) {
        area[i] = AreaOf(nodes[i].x, nodes[i].y);
        id[i] = static_cast<uint32_t>(members[area[i]].size());
        members[area[i]].push_back(i);
    }
    std::vector<WorldgenRouteFile> files;
    for (int a = 0; a < kAreas; ++a) {
        std::string records, targets, lengths;
        uint32_t linkCount = 0;
        for (size_t i : members[a]) {
            const WorldgenRouteNode& n = nodes[i];
            records.append(8, '\0');
            Put16(records, static_cast<uint16_t>(static_cast<int16_t>(std::lround(n.x * 8.0f))));
            Put16(records, static_cast<uint16_t>(static_cast<int16_t>(std::lround(n.y * 8.0f))));
            Put16(records, static_cast<uint16_t>(static_cast<int16_t>(std::lround(n.z * 8.0f))));
            records.append(2, '\0');
            // The count so far is the index of this node's first link, so it is written before the
            // loop below adds the node's own.
            Put16(records, linkCount);
            Put16(records, static_cast<uint32_t>(a));
            Put16(records, id[i]);
            records.append(2, '\0');
            Put32(records, (n.flags & ~0xFu) | (static_cast<uint32_t>(n.links.size()) & 0xFu));
            for (size_t to : n.links) {
                Put16(targets, static_cast<uint32_t>(area[to]));
                Put16(targets, id[to]);
                const float d = std::hypot(nodes[to].x - n.x, nodes[to].y - n.y);
                // Flat distance without height, held to 1 to 255 to fit the byte.
                lengths.push_back(static_cast<char>(std::clamp(std::lround(d), 1L, 255L)));
                ++linkCount;
            }
        }
        // An area without nodes still gets a file: 20 bytes of counts and 768 of padding.
        const uint32_t count = static_cast<uint32_t>(members[a].size());
        std::string bytes;
        Put32(bytes, count);
        Put32(bytes, count);
        Put32(bytes, 0);
        Put32(bytes, 0);
        Put32(bytes, linkCount);
        bytes += records;
        bytes += targets;
        bytes.append(768 + 2 * static_cast<size_t>(linkCount), '\0');
        bytes += lengths;
        char path[40];
        std::snprintf(path, sizeof path, "data/routes/nodes%d.dat", a);
        files.push_back({path, bytes});
    }
    return files;
}

WorldgenRouteNet SampleRoutes_Town()
{
    // The path graph's streets, more finely noded.
    const WorldgenPathNet roads = SamplePaths_TownRoads();
    WorldgenRouteNet net;
    net.xLines = roads.xLines;
    net.yLines = roads.yLines;
    net.from = roads.from;
    net.to = roads.to;
    net.spacing = 10.0f;
    net.z = roads.z;
    return net;
}
