// The sample world's pedestrian figure (see PedFigure.h).

#include "tools/worldgen/PedFigure.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "platform/rw/Stream.h"
#include "src/rw/NodeName.h"

namespace {

struct PedFigureBone {
    int32_t id;
    int32_t flags;  // push / pop in pre-order
    float x, y, z;  // offset from the parent bone
};

constexpr int32_t kPush = rw::HAnimHierarchy::PUSH, kPop = rw::HAnimHierarchy::POP;

constexpr PedFigureBone kPedFigureBones[] = {
    {0, 0, 0.0f, 0.0f, 0.0f},       {1, 0, 0.0f, 0.0f, 1.0f},       {2, kPush, 0.0f, 0.0f, 0.1f},
    {3, 0, 0.0f, 0.0f, 0.3f},       {4, kPush, 0.0f, 0.0f, 0.25f},  {5, 0, 0.0f, 0.0f, 0.1f},
    {8, kPop, 0.0f, 0.05f, 0.05f},  {21, kPush, 0.1f, 0.0f, 0.2f},  {22, 0, 0.15f, 0.0f, 0.0f},
    {23, 0, 0.3f, 0.0f, 0.0f},      {24, kPop, 0.25f, 0.0f, 0.0f},  {31, 0, -0.1f, 0.0f, 0.2f},
    {32, 0, -0.15f, 0.0f, 0.0f},    {33, 0, -0.3f, 0.0f, 0.0f},     {34, kPop, -0.25f, 0.0f, 0.0f},
    {41, kPush, -0.1f, 0.0f, -0.05f}, {42, 0, 0.0f, 0.0f, -0.45f},  {43, kPop, 0.0f, 0.0f, -0.45f},
    {51, 0, 0.1f, 0.0f, -0.05f},    {52, 0, 0.0f, 0.0f, -0.45f},    {53, kPop, 0.0f, 0.0f, -0.45f},
};
constexpr int32_t kPedFigureNumBones = int32_t(sizeof(kPedFigureBones) / sizeof(PedFigureBone));

// A bone's offset along z from its parent: the pelvis (bone 1) carries the lift, so the
// whole body below the root moves with it.
float PedFigureOffsetZ(int32_t i, float lift) { return kPedFigureBones[i].z + (kPedFigureBones[i].id == 1 ? lift : 0.0f); }

// A bone's rest turn: the head's (see PedFigure.h), none for the others.
rw::Quat PedFigureRestTurn(int32_t i)
{
    if (kPedFigureBones[i].id != 5)
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const float* q = kWorldgenPedFigureHeadRest;
    return {q[0], q[1], q[2], q[3]};
}

// The bones at rest: their world matrices in the figure's space and their keyframes (the
// turn, and the offset in the parent's axes). The table's offsets are in the figure's axes.
void PedFigureRest(rw::Matrix* world, rw::HAnimKeyFrame* local, float lift)
{
    rw::Matrix stack[kPedFigureNumBones];
    int32_t depth = 0;
    rw::Matrix parent = rw::Matrix::identity();
    for (int32_t i = 0; i < kPedFigureNumBones; ++i) {
        const rw::V3d offset = {kPedFigureBones[i].x, kPedFigureBones[i].y, PedFigureOffsetZ(i, lift)};
        rw::Matrix turn = parent;
        turn.pos = {0.0f, 0.0f, 0.0f};
        rw::Matrix unturn;
        rw::invert(&unturn, turn);
        local[i].q = PedFigureRestTurn(i);
        local[i].t = rw::transformVector(offset, unturn);
        rw::mult(&world[i], rw::Matrix::fromQuatTranslation(local[i].q, local[i].t), parent);
        if (kPedFigureBones[i].flags & kPush)
            stack[depth++] = parent;
        parent = world[i];
        if (kPedFigureBones[i].flags & kPop)
            parent = depth > 0 ? stack[--depth] : rw::Matrix::identity();
    }
}

int32_t PedFigureIndexOf(int32_t id)
{
    for (int32_t i = 0; i < kPedFigureNumBones; ++i)
        if (kPedFigureBones[i].id == id)
            return i;
    return -1;
}

struct PedFigurePart {
    int32_t bone;
    float x0, y0, z0, x1, y1, z1;  // a box in the figure's space
    int32_t colour;                // into the figure's colours
};

// Torso, right upper arm, head, left arm, two legs: boxes with depth, so the figure has a
// body seen from every side.
constexpr PedFigurePart kPedFigureParts[] = {
    {3, -0.2f, -0.12f, 1.05f, 0.2f, 0.12f, 1.6f, 0},      {22, 0.2f, -0.07f, 1.5f, 0.85f, 0.07f, 1.7f, 1},
    {5, -0.1f, -0.1f, 1.65f, 0.1f, 0.1f, 1.9f, 2},        {32, -0.85f, -0.07f, 1.5f, -0.2f, 0.07f, 1.7f, 3},
    {41, -0.18f, -0.08f, 0.1f, -0.02f, 0.08f, 1.0f, 4},   {51, 0.02f, -0.08f, 0.1f, 0.18f, 0.08f, 1.0f, 4},
};
constexpr int32_t kPedFigureFaces = 6;

// The corners of a box's face, outward by the right-hand rule (a, b, c and a, c, d).
void PedFigureFace(const PedFigurePart& p, int32_t face, float lift, rw::V3d out[4])
{
    const float x0 = p.x0, x1 = p.x1, y0 = p.y0, y1 = p.y1, z0 = p.z0 + lift, z1 = p.z1 + lift;
    const rw::V3d faces[kPedFigureFaces][4] = {
        {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}},  // -y
        {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}},  // +y
        {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}},  // -x
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},  // +x
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // top
        {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}},  // bottom
    };
    for (int32_t c = 0; c < 4; ++c)
        out[c] = faces[face][c];
}

// The clump: root frame, a child carrying the hierarchy and the skinned atomic.
rw::Clump* PedFigureMakeClump(const char* name, float lift, const PedFigureColours& colours)
{
    constexpr int32_t parts = int32_t(sizeof(kPedFigureParts) / sizeof(PedFigurePart));
    constexpr int32_t quads = parts * kPedFigureFaces;
    rw::Clump* clump = rw::Clump::create();
    rw::Frame* root = rw::Frame::create();
    NodeName_SetName(root, name);
    clump->setFrame(root);
    rw::Frame* carrier = rw::Frame::create();
    root->addChild(carrier);

    int32_t flags[kPedFigureNumBones], ids[kPedFigureNumBones];
    for (int32_t i = 0; i < kPedFigureNumBones; ++i) {
        flags[i] = kPedFigureBones[i].flags;
        ids[i] = kPedFigureBones[i].id;
    }
    rw::HAnimHierarchy* hier = rw::HAnimHierarchy::create(kPedFigureNumBones, flags, ids, 0);
    rw::Matrix bind[kPedFigureNumBones];
    rw::HAnimKeyFrame rest[kPedFigureNumBones];
    PedFigureRest(bind, rest, lift);
    for (int32_t i = 0; i < kPedFigureNumBones; ++i) {
        hier->interpolated[i].t = rest[i].t;
        hier->interpolated[i].q = rest[i].q;
    }
    rw::HAnimHierarchy::set(carrier, hier);

    rw::Geometry* g = rw::Geometry::create(quads * 4, quads * 4,
                                           rw::Geometry::POSITIONS | rw::Geometry::LIGHT | rw::Geometry::MODULATE, 0);
    rw::Skin* skin = rw::Skin::create(kPedFigureNumBones, 0, quads * 4);
    for (int32_t i = 0; i < kPedFigureNumBones; ++i)
        rw::invert(&skin->inverseMatrices[i], bind[i]);
    for (int32_t p = 0; p < parts; ++p) {
        const PedFigurePart& part = kPedFigureParts[p];
        rw::Material* material = rw::Material::create();
        material->color = colours.part[part.colour];
        g->addMaterial(material);
        material->destroy();
        for (int32_t f = 0; f < kPedFigureFaces; ++f) {
            const int32_t q = p * kPedFigureFaces + f;
            rw::V3d corners[4];
            PedFigureFace(part, f, lift, corners);
            for (int32_t c = 0; c < 4; ++c) {
                const int32_t v = q * 4 + c;
                g->morphTargets[0].vertices[v] = corners[c];
                skin->indices[v * 4] = uint8_t(PedFigureIndexOf(part.bone));
                skin->weights[v * 4] = 1.0f;
            }
            const uint16_t b = uint16_t(q * 4);
            // Both windings, as the game draws a ped's faces from either side.
            g->triangles[q * 4] = {{b, uint16_t(b + 1), uint16_t(b + 2)}, uint16_t(p)};
            g->triangles[q * 4 + 1] = {{b, uint16_t(b + 2), uint16_t(b + 3)}, uint16_t(p)};
            g->triangles[q * 4 + 2] = {{b, uint16_t(b + 2), uint16_t(b + 1)}, uint16_t(p)};
            g->triangles[q * 4 + 3] = {{b, uint16_t(b + 3), uint16_t(b + 2)}, uint16_t(p)};
        }
    }
    g->buildMeshes();
    g->calculateBoundingSphere();
    rw::Skin::set(g, skin);
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setFrame(root);
    atomic->setFlags(rw::Atomic::RENDER);
    atomic->setGeometry(g, 0);
    g->destroy();
    // Model infos bind a loaded clump's atomic to its hierarchy; a clump used as it is
    // built (an animation group's clump) needs the binding already.
    rw::Skin::setHierarchy(atomic, hier);
    // As the reader does: a skinned atomic takes the platform's skin pipeline.
    if (rw::ObjPipeline* pipe = rw::Skin::getPipeline(rw::Engine::platform()))
        atomic->pipeline = pipe;
    clump->addAtomic(atomic);
    return clump;
}

}  // namespace

// A quarter turn about y (x, y, z, w): the bone's first axis up the figure, its second
// ahead, its third to the left.
const float kWorldgenPedFigureHeadRest[4] = {0.0f, -0.70710678f, 0.0f, 0.70710678f};

const PedFigureColours kWorldgenPedFigureColours = {
    {{0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {128, 128, 128, 255}, {128, 128, 128, 255}}};

rw::Clump* Worldgen_PedFigureClump(const char* name, float lift, const PedFigureColours& colours)
{
    return PedFigureMakeClump(name, lift, colours);
}

std::string Worldgen_PedFigureFile(const std::string& name, float lift, const PedFigureColours& colours)
{
    rw::Clump* clump = PedFigureMakeClump(name.c_str(), lift, colours);
    if (!clump)
        return {};
    rw::StreamMemory stream;
    stream.open(nullptr, 0, rw::STREAMWRITE);
    const bool ok = clump->streamWrite(&stream);
    std::string bytes;
    if (ok)
        bytes.assign(reinterpret_cast<const char*>(stream.data()), stream.dataLength());
    clump->destroy();
    return bytes;
}
