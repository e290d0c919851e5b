// The sample world's marker models (see MarkerModels.h).

#include "tools/worldgen/MarkerModels.h"

#include <cmath>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Stream.h"
#include "src/rw/NodeName.h"

namespace {

struct MarkerTriangle {
    rw::V3d a, b, c;
};

// One clump of one untextured white material from triangles, each with its flat normal
// ((b - a) x (c - a), counter-clockwise seen from its front).
std::string MarkerModelFile(const std::string& name, const std::vector<MarkerTriangle>& triangles)
{
    const int32_t count = int32_t(triangles.size());
    rw::Geometry* g = rw::Geometry::create(count * 3, count,
                                           rw::Geometry::POSITIONS | rw::Geometry::PRELIT | rw::Geometry::NORMALS |
                                               rw::Geometry::LIGHT | rw::Geometry::MODULATE);
    if (!g)
        return {};
    for (int32_t i = 0; i < count; ++i) {
        const MarkerTriangle& t = triangles[size_t(i)];
        const rw::V3d u = {t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z};
        const rw::V3d v = {t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z};
        rw::V3d n = {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        if (length > 0.0f)
            n = {n.x / length, n.y / length, n.z / length};
        const rw::V3d corners[3] = {t.a, t.b, t.c};
        for (int32_t k = 0; k < 3; ++k) {
            g->morphTargets[0].vertices[i * 3 + k] = corners[k];
            g->morphTargets[0].normals[i * 3 + k] = n;
            g->colors[i * 3 + k] = {0, 0, 0, 255};
        }
        g->triangles[i] = {{uint16_t(i * 3), uint16_t(i * 3 + 1), uint16_t(i * 3 + 2)}, 0};
    }
    rw::Material* material = rw::Material::create();
    material->color = {255, 255, 255, 255};
    g->addMaterial(material);
    material->destroy();
    g->calculateBoundingSphere();
    g->buildMeshes();

    rw::Clump* clump = rw::Clump::create();
    rw::Frame* root = rw::Frame::create();
    NodeName_SetName(root, name.c_str());
    clump->setFrame(root);
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setGeometry(g, 0);
    g->destroy();
    atomic->setFrame(root);
    atomic->setFlags(rw::Atomic::RENDER);
    clump->addAtomic(atomic);
    rw::StreamMemory stream;
    stream.open(nullptr, 0, rw::STREAMWRITE);
    std::string bytes;
    if (clump->streamWrite(&stream))
        bytes.assign(reinterpret_cast<const char*>(stream.data()), stream.dataLength());
    clump->destroy();
    return bytes;
}

rw::V3d OnCircle(float radius, float z, int32_t k, int32_t sides)
{
    const float a = 2.0f * 3.14159265f * float(k) / float(sides);
    return {radius * std::cos(a), radius * std::sin(a), z};
}

// The side of a tube between two heights; outward facing, and inward too when asked.
void AddTube(std::vector<MarkerTriangle>& out, float r0, float z0, float r1, float z1, int32_t sides, bool inside)
{
    for (int32_t k = 0; k < sides; ++k) {
        const rw::V3d a = OnCircle(r0, z0, k, sides), b = OnCircle(r0, z0, k + 1, sides);
        const rw::V3d c = OnCircle(r1, z1, k + 1, sides), d = OnCircle(r1, z1, k, sides);
        // A tube from a point (a cone's tip) has no first triangle.
        if (r0 > 0.0f)
            out.push_back({a, b, c});
        out.push_back({a, c, d});
        if (inside) {
            if (r0 > 0.0f)
                out.push_back({a, c, b});
            out.push_back({a, d, c});
        }
    }
}

// A flat disc (or ring from r0 to r1) at z facing up.
void AddDiscUp(std::vector<MarkerTriangle>& out, float r0, float r1, float z, int32_t sides)
{
    for (int32_t k = 0; k < sides; ++k) {
        const rw::V3d a = OnCircle(r0, z, k, sides), b = OnCircle(r1, z, k, sides);
        const rw::V3d c = OnCircle(r1, z, k + 1, sides), d = OnCircle(r0, z, k + 1, sides);
        out.push_back({a, b, c});
        if (r0 > 0.0f)
            out.push_back({a, c, d});
    }
}

}  // namespace

std::string Worldgen_MarkerArrowFile(const std::string& name)
{
    constexpr int32_t kSides = 8;
    std::vector<MarkerTriangle> triangles;
    // The head: a cone from the tip at the origin up to a base of 0.45 at 0.6.
    AddTube(triangles, 0.0f, 0.0f, 0.45f, 0.6f, kSides, false);
    // Its base's rim around the shaft, facing up.
    AddDiscUp(triangles, 0.18f, 0.45f, 0.6f, kSides);
    // The shaft up to 1.4, with its top.
    AddTube(triangles, 0.18f, 0.6f, 0.18f, 1.4f, kSides, false);
    AddDiscUp(triangles, 0.0f, 0.18f, 1.4f, kSides);
    return MarkerModelFile(name, triangles);
}

std::string Worldgen_MarkerRingFile(const std::string& name)
{
    std::vector<MarkerTriangle> triangles;
    AddTube(triangles, 1.0f, 0.0f, 1.0f, 1.0f, 16, true);
    return MarkerModelFile(name, triangles);
}
