#pragma once
// Route graphs written as the 64 area files "data/routes/nodes%d.dat" (little-endian):
// five counts (nodes, road nodes, a third, navigation records, links), 28-byte node
// records (position x 8, first link, area, node id, flags), the link targets (area, node),
// 768 bytes and 2 per link of padding, and one length byte per link. A net is a set of
// straight lines along x and y with a node every `spacing` units and at every crossing,
// linked both ways to its neighbours along each line.

#include <cstdint>
#include <string>
#include <vector>

struct WorldgenRouteNet {
    std::vector<float> xLines;  // lines x = c, running along y
    std::vector<float> yLines;  // lines y = c, running along x
    float from = 0.0f, to = 0.0f;
    float spacing = 10.0f;
    float z = 0.0f;
};

// One node of a written graph, for tests: its place, its area and id, and its links.
struct WorldgenRouteNode {
    float x = 0, y = 0, z = 0;
    uint32_t flags = 0;  // bits 0-3: link count; the caller may add others
    std::vector<size_t> links;  // indices into the graph's nodes
};

// The net's nodes (lines' points merged where lines cross).
std::vector<WorldgenRouteNode> WorldgenRoutes_Nodes(const WorldgenRouteNet& net);

// The 64 files' paths and bytes for the nodes (areas by position on the 8 x 8 grid of
// 750-unit squares from -3000).
struct WorldgenRouteFile {
    std::string path;
    std::string bytes;
};
std::vector<WorldgenRouteFile> WorldgenRoutes_Files(const std::vector<WorldgenRouteNode>& nodes);

// The sample town's route graph: the centre lines of the four inner streets (x and y =
// -50 and 50, from -150 to 150), a node every 10 units.
WorldgenRouteNet SampleRoutes_Town();
