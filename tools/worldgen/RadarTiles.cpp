// The sample world's radar tiles (RadarTiles.h): land, the ground's roads and the blocks
// seen from above, from the same placements the level files list.
#include "tools/worldgen/RadarTiles.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "tools/worldgen/SampleWorld.h"

namespace {

constexpr float kWorldHalf = 3000.0f, kSection = 500.0f;

struct Placed {
    SampleWorldFootprint shape;
    float x, y, c, s;  // position and the heading's cosine and sine
};

// The colour of a world point: the highest model whose outline holds it decides.
void Paint(const std::vector<Placed>& placed, float x, float y, uint8_t* rgba)
{
    const Placed* top = nullptr;
    bool edge = false;
    for (const Placed& p : placed) {
        // Into the model's own space (the inverse of its heading).
        const float dx = x - p.x, dy = y - p.y;
        const float lx = p.c * dx + p.s * dy, ly = -p.s * dx + p.c * dy;
        const SampleWorldFootprint& f = p.shape;
        if (lx < f.x0 || lx > f.x1 || ly < f.y0 || ly > f.y1)
            continue;
        if (!top || f.height > top->shape.height) {
            top = &p;
            edge = lx < f.x0 + 1.5f || lx > f.x1 - 1.5f || ly < f.y0 + 1.5f || ly > f.y1 - 1.5f;
        }
    }
    uint32_t colour = 0x4A6E3C;  // land
    if (top && top->shape.height <= 0.0f)
        colour = 0x5A5E66;  // road
    else if (top)
        colour = edge ? 0x202428 : (top->shape.height > 30.0f ? 0xC8CED6 : 0xA89C8C);
    rgba[0] = uint8_t(colour >> 16);
    rgba[1] = uint8_t(colour >> 8);
    rgba[2] = uint8_t(colour);
    rgba[3] = 255;
}

}  // namespace

std::vector<TouchTextureImage> SampleWorld_RadarTiles()
{
    std::vector<Placed> placed;
    std::set<int32_t> tiles;
    for (const char* place : {"town", "hamlet"}) {
        for (const SampleWorldInstance& i : SampleWorld_Instances(place)) {
            Placed p;
            if (!SampleWorld_ModelFootprint(i.modelId, &p.shape))
                continue;
            const float a = i.headingDegrees * 3.14159265f / 180.0f;
            p.x = i.x;
            p.y = i.y;
            p.c = std::cos(a);
            p.s = std::sin(a);
            placed.push_back(p);
            // Every section the model's outline reaches gets a tile (an outline that only
            // touches a section's edge does not reach it).
            for (const float cx : {p.shape.x0 + 0.01f, p.shape.x1 - 0.01f})
                for (const float cy : {p.shape.y0 + 0.01f, p.shape.y1 - 0.01f}) {
                    const float wx = i.x + p.c * cx - p.s * cy, wy = i.y + p.s * cx + p.c * cy;
                    const int32_t column = int32_t(std::floor((wx + kWorldHalf) / kSection));
                    const int32_t row = int32_t(std::floor((kWorldHalf - wy) / kSection));
                    if (column >= 0 && column < 12 && row >= 0 && row < 12)
                        tiles.insert(row * 12 + column);
                }
        }
    }
    std::vector<TouchTextureImage> out;
    constexpr int32_t n = kSampleWorldRadarTileSize;
    for (const int32_t t : tiles) {
        TouchTextureImage image;
        char name[16];
        std::snprintf(name, sizeof name, "radar%02d", t);
        image.name = name;
        image.width = image.height = n;
        image.rgba.resize(size_t(n) * size_t(n) * 4);
        // Row 0 of the picture is the section's north edge.
        const float left = kSection * float(t % 12) - kWorldHalf, north = kWorldHalf - kSection * float(t / 12);
        for (int32_t v = 0; v < n; ++v)
            for (int32_t u = 0; u < n; ++u)
                Paint(placed, left + (float(u) + 0.5f) * kSection / float(n), north - (float(v) + 0.5f) * kSection / float(n),
                      &image.rgba[(size_t(v) * size_t(n) + size_t(u)) * 4]);
        out.push_back(std::move(image));
    }
    return out;
}
