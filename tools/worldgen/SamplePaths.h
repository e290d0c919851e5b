#pragma once
// Path graphs written as the object-type files' "path" sections: loose groups of 12
// node lines (kind, next, crossing, x, y, z, width, lanes one way, lanes other way, speed
// class, line flags, spawn rate; positions x 16). A net is a set of straight lines
// along x and along y; where lines of one net cross stands a junction group (one node,
// an open end toward each way), and between two junctions (or a junction and a line's
// end) a chain group of nodes with an open end at each side, which the game joins to the
// junction's end at the same point.

#include <string>
#include <vector>

struct WorldgenPathNet {
    int groupKind = 1;            // 0 footpaths, 1 roads
    std::vector<float> xLines;    // lines x = c, running along y
    std::vector<float> yLines;    // lines y = c, running along x
    float from = 0.0f, to = 0.0f; // every line's extent
    float spacing = 20.0f;        // largest gap between the nodes of a chain
    float width = 2.0f;
    float z = 0.0f;
    // Footpaths: a chain that spans one of these (on the other axis) crosses a road.
    std::vector<float> roadCentres;
};

// One node line of a group (world units; the file holds positions x 16).
struct WorldgenPathEntry {
    int kind = 0;  // 0 empty, 1 open end, 2 node
    int next = -1;
    bool crossing = false;
    float x = 0, y = 0, z = 0;
    float width = 0;
    int lanesOneWay = 0, lanesOtherWay = 0;
};

// A group's 12 lines: its nodes first, then its open ends, then empty lines.
using WorldgenPathGroup = std::vector<WorldgenPathEntry>;

// The net's groups: junctions first, then the chains, line by line.
std::vector<WorldgenPathGroup> WorldgenPaths_Groups(const WorldgenPathNet& net);

// "path" ... "end" with the nets' groups, roads before footpaths as given.
std::string WorldgenPaths_Section(const std::vector<WorldgenPathNet>& nets);

// The sample town's streets (the four inner streets, x and y = -50 and 50, from -150 to
// 150) and their pavements (11 either side of each street, crossing at the corners).
WorldgenPathNet SamplePaths_TownRoads();
WorldgenPathNet SamplePaths_TownPavements();
