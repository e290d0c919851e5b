// Writers of the world data formats.
//   1. Engine for the writers
//   2. Little-endian byte building
//   3. Collision chunks
//   4. Scrambled archive buffers
//   5. Box models (clump chunks)
//   6. Texture dictionaries
//   7. Numbers of the data lines

#include "tools/worldgen/WorldgenWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Skin.h"
#include "platform/rw/Stream.h"
#include "src/core/IniFile.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/rw/NodeName.h"

// ---- 1. Engine for the writers ------------------------------------------------------

namespace {

// The game's two material extensions as the writers write them: a material's reflection
// amount (0: neither extension) goes out as a reflection record of scale 1, offset 0 and
// that intensity, and a specular record of that level without a texture.
constexpr uint32_t kWorldgenReflectionPluginId = 0x0253F2FC;
constexpr uint32_t kWorldgenSpecularPluginId = 0x0253F2F6;
// Byte offset of the reflection float inside a material, as the engine gave it out at
// registration; -1 while the plugins are not registered. Every access to the float goes by this
// value or by the offset passed to a callback.
int32_t gWorldgenReflectionOffset = -1;

// Needs a registered offset. The write and size callbacks that call it are registered only after
// the offset has been checked, so they never see -1.
float WorldgenReflectionOf(const void* material)
{
    float amount = 0.0f;
    std::memcpy(&amount, static_cast<const uint8_t*>(material) + gWorldgenReflectionOffset, sizeof amount);
    return amount;
}

// A new material starts at amount 0, for which both size callbacks answer 0; without this the
// float would hold whatever the memory held.
void* WorldgenReflectionConstruct(void* material, int32_t offset, int32_t)
{
    const float none = 0.0f;
    std::memcpy(static_cast<uint8_t*>(material) + offset, &none, sizeof none);
    return material;
}
void* WorldgenReflectionCopy(void* dst, const void* src, int32_t offset, int32_t)
{
    std::memcpy(static_cast<uint8_t*>(dst) + offset, static_cast<const uint8_t*>(src) + offset, sizeof(float));
    return dst;
}
// The specular plugin keeps no bytes of its own in a material, so there is nothing to construct,
// destroy or copy; the reflection plugin uses the first of these as its destructor.
void* WorldgenNothing(void* object, int32_t, int32_t) { return object; }
void* WorldgenCopyNothing(void* dst, const void*, int32_t, int32_t) { return dst; }

// Writes six floats, 24 bytes, and has to agree with WorldgenReflectionSize. An amount of 0.3 goes
// out as 1, 1, 0, 0, 0.3, 0. A null return reports a failed write.
rw::Stream* WorldgenReflectionWrite(rw::Stream* stream, int32_t, const void* material, int32_t, int32_t)
{
    const float values[6] = {1.0f, 1.0f, 0.0f, 0.0f, WorldgenReflectionOf(material), 0.0f};
    for (float v : values)
        if (!stream->writeF32(v))
            return nullptr;
    return stream;
}
// Writes the level and an empty 24-byte name, 28 bytes, which WorldgenSpecularSize has to match.
// The level is the same float that the reflection record takes its intensity from.
rw::Stream* WorldgenSpecularWrite(rw::Stream* stream, int32_t, const void* material, int32_t, int32_t)
{
    const char name[24] = {};
    if (!stream->writeF32(WorldgenReflectionOf(material)) || stream->write(name, sizeof name) != sizeof name)
        return nullptr;
    return stream;
}
int32_t WorldgenReflectionSize(const void* material, int32_t, int32_t)
{
    return WorldgenReflectionOf(material) != 0.0f ? 24 : 0;
}
int32_t WorldgenSpecularSize(const void* material, int32_t, int32_t)
{
    return WorldgenReflectionOf(material) != 0.0f ? 28 : 0;
}

// The chain stops at the first registration that fails. The offset is stored first because the
// stream callbacks registered further down read it. The readers are null since the writers only
// produce these records.
bool WorldgenMaterialExtensionsAttach()
{
    gWorldgenReflectionOffset =
        rw::registerPlugin(rw::PLUGINKIND_MATERIAL, sizeof(float), kWorldgenReflectionPluginId,
                           WorldgenReflectionConstruct, WorldgenNothing, WorldgenReflectionCopy);
    return gWorldgenReflectionOffset >= 0 &&
           rw::registerPlugin(rw::PLUGINKIND_MATERIAL, 0, kWorldgenSpecularPluginId, WorldgenNothing,
                              WorldgenNothing, WorldgenCopyNothing) >= 0 &&
           rw::registerPluginStream(rw::PLUGINKIND_MATERIAL, kWorldgenReflectionPluginId, nullptr,
                                    WorldgenReflectionWrite, WorldgenReflectionSize) >= 0 &&
           rw::registerPluginStream(rw::PLUGINKIND_MATERIAL, kWorldgenSpecularPluginId, nullptr,
                                    WorldgenSpecularWrite, WorldgenSpecularSize) >= 0;
}

// Only in an engine the writers started themselves: the game's own engine has its own
// extensions.
void WorldgenSetReflection(rw::Material* material, float amount)
{
    // Leaving out amount 0 loses nothing, as the constructor already stored it. With the offset at
    // -1 the copy would land before the material, hence the first test.
    if (gWorldgenReflectionOffset >= 0 && amount != 0.0f)
        std::memcpy(reinterpret_cast<uint8_t*>(material) + gWorldgenReflectionOffset, &amount, sizeof amount);
}

}  // namespace

// Uses an engine that is already there or brings up its own. m_owned tells the destructor which it
// was, and m_ok tells whether models can be built and written.
WorldgenEngine::WorldgenEngine()
{
    if (rw::Engine::state() != rw::ENGINE_DEAD) {
        // An engine that is initialised or opened but not yet started is left as it is and
        // reported as not usable; starting it stays with its owner.
        m_ok = rw::Engine::state() == rw::ENGINE_STARTED;
        return;
    }
    // Set before the start-up chain, so that the destructor also shuts down an engine whose
    // start-up failed halfway.
    m_owned = true;
    // The order is the engine's rule: plugins enlarge the engine's objects, so they have to be
    // attached after init and before open and start. The first failure skips the rest and leaves
    // m_ok false.
    m_ok = rw::Engine::init(nullptr, 0) && NodeName_PluginAttach() && ExtraVertColour_PluginAttach() &&
           rw::Skin::pluginAttach() &&
           rw::HAnimHierarchy::pluginAttach() && WorldgenMaterialExtensionsAttach() && rw::Engine::open(nullptr) &&
           rw::Engine::start();
}

WorldgenEngine::~WorldgenEngine()
{
    if (m_owned) {
        rw::Engine::term();
        // The offset belonged to the engine just shut down. Clearing it keeps
        // WorldgenSetReflection from writing into the materials of an engine started later by
        // someone else.
        gWorldgenReflectionOffset = -1;
    }
}

// ---- 2. Little-endian byte building -------------------------------------------------

namespace {

// Collects bytes for the file formats. Values are split by shifts, lowest byte first, so the
// result does not depend on the machine's byte order: U32(0x01020304) appends 04 03 02 01.
class WorldgenBytes
{
public:
    void U8(uint8_t v) { m_bytes.push_back(char(v)); }
    void U16(uint16_t v)
    {
        U8(uint8_t(v));
        U8(uint8_t(v >> 8));
    }
    void U32(uint32_t v)
    {
        U16(uint16_t(v));
        U16(uint16_t(v >> 16));
    }
    void F32(float v)
    {
        // Takes the float's bit pattern rather than its converted value; 1.0 becomes 0x3F800000
        // and is appended as 00 00 80 3F.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        U32(bits);
    }
    void Vec(const WorldgenVec& v)
    {
        F32(v.x);
        F32(v.y);
        F32(v.z);
    }
    void Zeros(size_t count) { m_bytes.append(count, '\0'); }
    void Text(const std::string& s) { m_bytes += s; }
    // Hands out the buffer itself, which lets callers move the finished string out or change bytes
    // in place, as Worldgen_ScrambleBuffer does.
    std::string& Bytes() { return m_bytes; }

private:
    std::string m_bytes;
};

// ---- 3. Collision chunks ------------------------------------------------------------

std::string CollisionBodyV1(const WorldgenColShape& shape)
{
    // The sections have no tags, only counts, so their order is the format: bounding sphere and
    // box, spheres, lines, boxes, vertices, triangles. A section that is empty still needs its
    // count of 0, or everything after it would be read out of place.
    WorldgenBytes body;
    body.F32(shape.sphereRadius);
    body.Vec(shape.sphereCenter);
    body.Vec(shape.boxMin);
    body.Vec(shape.boxMax);
    body.U32(uint32_t(shape.spheres.size()));
    for (const WorldgenColSphere& s : shape.spheres) {
        body.F32(s.radius);
        body.Vec(s.center);
        body.U8(s.surface);
        body.U8(s.piece);
        // Fills the sphere record up to 20 bytes: 4 for the radius, 12 for the centre, 2 for
        // surface and piece, 2 zeros. The box records below are padded the same way to 28.
        body.Zeros(2);
    }
    body.U32(0);  // lines: none
    body.U32(uint32_t(shape.boxes.size()));
    for (const WorldgenColBox& b : shape.boxes) {
        body.Vec(b.min);
        body.Vec(b.max);
        body.U8(b.surface);
        body.U8(b.piece);
        body.Zeros(2);
    }
    body.U32(uint32_t(shape.vertices.size()));
    for (const WorldgenVec& v : shape.vertices)
        body.Vec(v);
    body.U32(uint32_t(shape.triangles.size()));
    // The corners are indices into the vertices written just before and are not checked here. A
    // record is 16 bytes: three 4-byte indices, the surface and three zeros.
    for (const WorldgenColTriangle& t : shape.triangles) {
        body.U32(t.a);
        body.U32(t.b);
        body.U32(t.c);
        body.U8(t.surface);
        body.Zeros(3);
    }
    return std::move(body.Bytes());
}

}  // namespace

std::string Worldgen_CollisionChunkV1(const std::string& name, uint16_t modelId, const WorldgenColShape& shape)
{
    // The name field is 22 bytes and the padding below is the unsigned 22 - name.size(), so the
    // limit must not exceed 22. A longer name yields an empty string instead of a cut name.
    if (name.size() > kWorldgenColNameMax) {
        fprintf(stderr, "worldgen: collision model name %s is longer than %d characters\n", name.c_str(),
                kWorldgenColNameMax);
        return {};
    }
    const std::string body = CollisionBodyV1(shape);
    WorldgenBytes chunk;
    chunk.Text("COLL");
    // The size counts what follows the 8 bytes of tag and size: 22 for the name, 2 for the model
    // id, then the body. A body of 100 bytes gives 124 and a chunk of 132.
    chunk.U32(uint32_t(24 + body.size()));
    chunk.Text(name);
    chunk.Zeros(22 - name.size());
    chunk.U16(modelId);
    chunk.Text(body);
    return std::move(chunk.Bytes());
}

// ---- 4. Scrambled archive buffers ---------------------------------------------------

bool Worldgen_ReadScrambleSettings(const std::string& path, StreamScrambleSettings* out)
{
    // Everything is gathered and checked in a local copy first; the caller's settings change only
    // when the function returns true.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fprintf(stderr, "worldgen: cannot read %s\n", path.c_str());
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    const std::string contents = text.str();
    CIniFile ini;
    ini.LoadFromText(contents.data(), contents.size());
    // The order of the keys fixes the indices used below: 0 is the marker, 1 to 4 the key tables,
    // 5 to 8 mask, rotate, delta and rounds. A new key has to be added in step with them.
    static const char* const kKeys[] = {"Marker",   "KeyTable0", "KeyTable1", "KeyTable2", "KeyTable3",
                                        "KeyMask",  "KeyRotate", "Delta",     "Rounds"};
    uint32_t values[9] = {};
    for (int i = 0; i < 9; ++i) {
        if (!ini.GetUInt("StreamScramble", kKeys[i], values[i])) {
            fprintf(stderr, "worldgen: %s: StreamScramble/%s is missing\n", path.c_str(), kKeys[i]);
            return false;
        }
    }
    StreamScrambleSettings s{};
    s.marker = values[0];
    for (int i = 0; i < 4; ++i)
        s.keyTable[i] = values[1 + i];
    s.keyMask = values[5];
    s.keyRotate = values[6];
    s.delta = values[7];
    s.rounds = values[8];
    // A rotation of a 32-bit word has 32 distinct counts, 0 to 31, and with no rounds the loop in
    // Worldgen_ScrambleBuffer would leave the payload as it was.
    if (s.marker == 0 || s.keyRotate > 31 || s.rounds < 1 || s.rounds > kScrambleMaxRounds) {
        fprintf(stderr, "worldgen: %s: marker 0, KeyRotate above 31 or Rounds outside 1..%d\n", path.c_str(),
                kScrambleMaxRounds);
        return false;
    }
    *out = s;
    return true;
}

namespace {

uint32_t ScrambleRotl(uint32_t value, uint32_t count)
{
    // Count 0 is returned apart because the other branch would shift a 32-bit value by 32, which
    // C++ leaves undefined.
    count &= 31;
    return count ? (value << count) | (value >> (32 - count)) : value;
}

uint32_t ScrambleLoad(const char* p)
{
    // Read as unsigned bytes: a plain char of 0x80 or more may be negative and would spread its
    // sign over the higher bytes.
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

void ScrambleStore(char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char(uint8_t(v >> (8 * i)));
}

}  // namespace

std::string Worldgen_ScrambleBuffer(const std::string& payload, const StreamScrambleSettings& settings)
{
    // Each round key is a table word with the mask applied and then rotated. The reader has to
    // derive them in the same order, since masking after the rotation gives other keys.
    uint32_t key[4];
    for (int i = 0; i < 4; ++i)
        key[i] = ScrambleRotl(settings.keyTable[i] ^ settings.keyMask, settings.keyRotate);
    // Rounds up to whole blocks: one byte more than a block takes two, an exact block takes one
    // and an empty payload none, which leaves the header alone.
    const uint32_t blocks = uint32_t((payload.size() + kScrambleBlockSize - 1) / kScrambleBlockSize);
    WorldgenBytes out;
    // The header is marker, payload size, block count and 16 zeros, 28 bytes in all, and stays
    // unscrambled. The loop below starts at kScrambleHeaderSize, which has to equal that length.
    out.U32(settings.marker);
    out.U32(uint32_t(payload.size()));
    out.U32(blocks);
    out.Zeros(16);
    out.Text(payload);
    // The padding is scrambled together with the payload; the size in the header tells a reader
    // where the payload ends.
    out.Zeros(size_t(blocks) * kScrambleBlockSize - payload.size());
    std::string& bytes = out.Bytes();
    // The inverse of the descrambler's rounds, 8 bytes at a time.
    for (size_t at = kScrambleHeaderSize; at + 8 <= bytes.size(); at += 8) {
        uint32_t v0 = ScrambleLoad(&bytes[at]), v1 = ScrambleLoad(&bytes[at + 4]);
        uint32_t sum = 0;
        // An XTEA-style round: v0 changes with the sum before delta is added, v1 with the sum
        // after it and with the new v0. A reader undoes v1 first and runs the sum down from rounds
        // times delta, modulo 2^32.
        for (uint32_t r = 0; r < settings.rounds; ++r) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            sum += settings.delta;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        }
        ScrambleStore(&bytes[at], v0);
        ScrambleStore(&bytes[at + 4], v1);
    }
    return std::move(bytes);
}

// ---- 5. Box models (clump chunks) ---------------------------------------------------

namespace {

std::string StreamToString(rw::StreamMemory& stream)
{
    return std::string(reinterpret_cast<const char*>(stream.data()), stream.dataLength());
}

// Faces of a box: outward normal, then the four corners counter-clockwise seen from
// outside (corner bits: 1 max x, 2 max y, 4 max z).
struct BoxFace {
    rw::V3d normal;
    int corners[4];
    bool top;     // a face across the box (the top or the bottom), not a side
    bool bottom;  // only for a box that asks for its bottom
};

// The corner order makes the two triangles of each face wind outward. The front's 0, 1, 5, 4 runs
// from min x, min z to max x, then up to max z and back to min x, all at min y.
const BoxFace kBoxFaces[6] = {
    {{0, -1, 0}, {0, 1, 5, 4}, false, false},  // front (-y)
    {{1, 0, 0}, {1, 3, 7, 5}, false, false},   // right (+x)
    {{0, 1, 0}, {3, 2, 6, 7}, false, false},   // back (+y)
    {{-1, 0, 0}, {2, 0, 4, 6}, false, false},  // left (-x)
    {{0, 0, 1}, {4, 5, 7, 6}, true, false},    // top (+z)
    {{0, 0, -1}, {0, 2, 3, 1}, true, true},    // bottom (-z)
};

// Each bit picks max or min on one axis: 6 is 2 + 4, so min x, max y, max z.
rw::V3d BoxCorner(const WorldgenBox& box, int bits)
{
    return {bits & 1 ? box.max.x : box.min.x, bits & 2 ? box.max.y : box.min.y, bits & 4 ? box.max.z : box.min.z};
}

rw::Geometry* BuildBoxGeometry(const WorldgenModel& model)
{
    int32_t faces = 0;
    // This count must follow the same rule as the skips in the face loop, since it sizes the
    // arrays. A box with sides and bottom has 6 faces, 24 vertices and 12 triangles; one with
    // neither has just its top. Vertex numbers are stored in 16 bits, so a model has to stay
    // within 65536 vertices.
    for (const WorldgenBox& box : model.boxes)
        faces += (box.sides ? 5 : 1) + (box.bottom ? 1 : 0);
    const int32_t numVertices = faces * 4;
    const int32_t numTriangles = faces * 2;
    rw::Geometry* g = rw::Geometry::create(numVertices, numTriangles,
                                           rw::Geometry::POSITIONS | rw::Geometry::TEXTURED | rw::Geometry::PRELIT |
                                               rw::Geometry::NORMALS | rw::Geometry::LIGHT |
                                               rw::Geometry::MODULATE);
    if (!g)
        return nullptr;
    int32_t v = 0, t = 0;
    for (const WorldgenBox& box : model.boxes) {
        for (const BoxFace& face : kBoxFaces) {
            // The bottom is marked as a top face too, so a box without sides can still have one;
            // its own flag alone decides. The top is never skipped.
            if ((!face.top && !box.sides) || (face.bottom && !box.bottom))
                continue;
            // Every face gets four vertices of its own: neighbouring faces share corner positions
            // but differ in normal and texture coordinates.
            for (int i = 0; i < 4; ++i) {
                const rw::V3d p = BoxCorner(box, face.corners[i]);
                g->morphTargets[0].vertices[v + i] = p;
                g->morphTargets[0].normals[v + i] = face.normal;
                const WorldgenRgba& c = box.ownPrelit ? box.prelit : model.prelit;
                g->colors[v + i] = {c.r, c.g, c.b, c.a};
                // Sides run along their horizontal edge and up; the top lies in x and y.
                float u, w;
                if (face.top) {
                    u = p.x;
                    w = p.y;
                } else {
                    u = face.normal.x != 0 ? p.y : p.x;
                    w = p.z;
                }
                // A vertical scale of 0 means the same scale both ways. texelUnits itself is a
                // divisor and must not be 0.
                const float texelV = box.texelUnitsV != 0 ? box.texelUnitsV : box.texelUnits;
                // texelUnits is the length one repeat of the texture covers. At 0.25 with origin
                // 0, a side's corner at x 0.5, z 0.07 gets 2 and -0.28. The second is negated
                // because texture rows run downward; the wrap addressing below takes values
                // outside 0 to 1.
                g->texCoords[0][v + i] = {(u - box.texelOriginU) / box.texelUnits, -(w - box.texelOriginV) / texelV};
            }
            // An index into model.materials, which the loop further down adds in the same order.
            // The accent of a weapon, for instance, is index 2 because GunShape pushes it after
            // metal and stock.
            const uint16_t m = uint16_t(face.top ? box.topMaterial : box.sideMaterial);
            // Both triangles start at the face's first corner, 0 1 2 and 0 2 3, which keeps the
            // counter-clockwise order of the table.
            g->triangles[t++] = {{uint16_t(v), uint16_t(v + 1), uint16_t(v + 2)}, m};
            g->triangles[t++] = {{uint16_t(v), uint16_t(v + 2), uint16_t(v + 3)}, m};
            v += 4;
        }
    }
    // The night colours travel in the geometry's extension; an engine without it (not
    // registered) writes the day's colours only.
    if (ExtraVertColourData* extra = model.night ? ExtraVertColour_Get(g) : nullptr) {
        const size_t bytes = size_t(numVertices) * sizeof(rw::RGBA);
        // Taken from the engine's allocator because the array stays with the geometry's extension
        // after this function returns. If the allocation fails the model is still built.
        extra->nightColours = static_cast<rw::RGBA*>(rw::engineMalloc(bytes, rw::MEMHINT_EVENT));
        if (extra->nightColours)
            for (int32_t i = 0; i < numVertices; ++i)
                extra->nightColours[i] = {model.nightPrelit.r, model.nightPrelit.g, model.nightPrelit.b,
                                          model.nightPrelit.a};
    }
    for (const WorldgenMaterial& wm : model.materials) {
        rw::Material* material = rw::Material::create();
        material->color = {wm.color.r, wm.color.g, wm.color.b, wm.color.a};
        WorldgenSetReflection(material, wm.reflection);
        if (!wm.texture.empty()) {
            // A texture reference only: the name travels, the pixels are in the dictionary.
            rw::Texture* texture = rw::Texture::create(nullptr);
            texture->setName(wm.texture.c_str());
            texture->setMaskName("");
            texture->setFilter(rw::Texture::LINEAR);
            texture->setAddressU(rw::Texture::WRAP);
            texture->setAddressV(rw::Texture::WRAP);
            material->setTexture(texture);
            // The material holds its own reference by now, so this gives up only the one from
            // create; the material below is handed to the geometry in the same way.
            texture->destroy();
        }
        g->addMaterial(material);
        material->destroy();
    }
    g->calculateBoundingSphere();
    // Comes last because the meshes group the triangles by material and so need both in place.
    g->buildMeshes();
    return g;
}

}  // namespace

// The caller owns the returned geometry and has to destroy it; null means it could not be created.
rw::Geometry* Worldgen_BoxGeometry(const WorldgenModel& model) { return BuildBoxGeometry(model); }

std::string Worldgen_ModelFile(const WorldgenModel& model)
{
    rw::Geometry* geometry = BuildBoxGeometry(model);
    if (!geometry)
        return {};
    rw::Clump* clump = rw::Clump::create();
    rw::Frame* root = rw::Frame::create();
    // The model's name travels on the root frame, so it has to be set before the clump is written.
    NodeName_SetName(root, model.name.c_str());
    clump->setFrame(root);
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setGeometry(geometry, 0);
    // The atomic keeps the geometry alive from here on, and destroying the clump at the end
    // releases it.
    geometry->destroy();
    atomic->setFrame(root);
    atomic->setFlags(rw::Atomic::RENDER);
    clump->addAtomic(atomic);
    rw::StreamMemory stream;
    stream.open(nullptr, 0, rw::STREAMWRITE);
    const bool ok = clump->streamWrite(&stream);
    // Copied out while the stream still exists, since its buffer goes with it. A failed write
    // returns an empty string, never a partial file.
    std::string bytes = ok ? StreamToString(stream) : std::string();
    clump->destroy();
    return bytes;
}

namespace {

enum : uint32_t {
    kWorldgenChunkExtension = rw::ID_EXTENSION,
    kWorldgenChunkGeometry = rw::ID_GEOMETRY,
    kWorldgenChunkClump = rw::ID_CLUMP,
    kWorldgenChunkGeometryList = rw::ID_GEOMETRYLIST,
    kWorldgenChunk2dEffects = 0x253F2F8,  // the game's 2D-effect extension
};

// Does no bounds check: the caller makes sure that four bytes lie at `at`. This helper and the
// ones below use the machine's own byte order, so they match the files on a little-endian machine.
uint32_t WorldgenReadU32(const std::string& b, size_t at)
{
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void WorldgenWriteU32(std::string& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

void WorldgenAppendU32(std::string& b, uint32_t v) { b.append(reinterpret_cast<const char*>(&v), 4); }
void WorldgenAppendF32(std::string& b, float v) { b.append(reinterpret_cast<const char*>(&v), 4); }

// The child chunk of the given type inside the chunk at `parent`; npos when none.
size_t WorldgenFindChild(const std::string& b, size_t parent, uint32_t type)
{
    // A chunk starts with 12 bytes, type, size and library version, and the size leaves those 12
    // out. A parent that claims to reach past the data is not searched at all.
    const size_t end = parent + 12 + WorldgenReadU32(b, parent + 4);
    for (size_t at = parent + 12; at + 12 <= end && end <= b.size();) {
        if (WorldgenReadU32(b, at) == type)
            return at;
        // Steps over the child's whole body, so only direct children are compared and a chunk
        // nested deeper is never returned.
        at += 12 + size_t(WorldgenReadU32(b, at + 4));
    }
    return std::string::npos;
}

std::string WorldgenEffectRecords(const std::vector<WorldgenLight>& lights, const std::vector<WorldgenEffect>& effects)
{
    std::string body;
    // One count covers both kinds, lights first. Each record then has a 20-byte head of position,
    // kind and body size, so a light takes 96 bytes with its body of 76.
    WorldgenAppendU32(body, uint32_t(lights.size() + effects.size()));
    for (const WorldgenLight& l : lights) {
        WorldgenAppendF32(body, l.position.x);
        WorldgenAppendF32(body, l.position.y);
        WorldgenAppendF32(body, l.position.z);
        WorldgenAppendU32(body, 0);   // a light
        WorldgenAppendU32(body, 76);  // its record's size
        // Starts as zeros, so the bytes not set below and the ends of the texture names are
        // already right.
        std::string record(76, '\0');
        record[0] = char(l.colour.r), record[1] = char(l.colour.g), record[2] = char(l.colour.b), record[3] = char(l.colour.a);
        const float floats[4] = {l.coronaFarDistance, l.pointLightRange, l.coronaSize, l.shadowSize};
        std::memcpy(record.data() + 4, floats, sizeof floats);
        record[20] = char(l.flashType), record[21] = char(l.reflection), record[22] = char(l.flare);
        record[23] = char(l.shadowIntensity), record[24] = char(l.flags);
        // Each name field has 24 bytes, at 25 and at 49. Copying at most 23 leaves a closing zero;
        // a longer name is cut.
        std::memcpy(record.data() + 25, l.coronaTexture.data(), std::min<size_t>(l.coronaTexture.size(), 23));
        std::memcpy(record.data() + 49, l.shadowTexture.data(), std::min<size_t>(l.shadowTexture.size(), 23));
        body += record;
    }
    for (const WorldgenEffect& e : effects) {
        WorldgenAppendF32(body, e.position.x);
        WorldgenAppendF32(body, e.position.y);
        WorldgenAppendF32(body, e.position.z);
        WorldgenAppendU32(body, e.kind);
        // The size written has to equal the bytes appended. A kind not listed here gets an empty
        // body, so its position and kind are all that goes out.
        const size_t size = e.kind == WorldgenEffect::Particle ? 24
                            : e.kind == WorldgenEffect::PedEffect ? 16
                            : e.kind == WorldgenEffect::UsePoint  ? 56
                                                                  : 0;
        WorldgenAppendU32(body, uint32_t(size));
        std::string record(size, '\0');
        if (e.kind == WorldgenEffect::PedEffect) {
            const float facing[3] = {e.direction.x, e.direction.y, e.direction.z};
            std::memcpy(record.data(), facing, sizeof facing);
            record[12] = char(e.behaviour);
            record[13] = char(e.probability);
        } else if (size) {
            // The four bytes of the type come first. A particle adds direction and strength,
            // filling 20 of its 24 bytes; a use point adds the direction alone, filling 16 of 56.
            // The rest stays zero.
            const float values[4] = {e.direction.x, e.direction.y, e.direction.z, e.strength};
            std::memcpy(record.data(), &e.type, 4);
            std::memcpy(record.data() + 4, values, e.kind == WorldgenEffect::Particle ? 16 : 12);
        }
        body += record;
    }
    return body;
}

}  // namespace

std::string Worldgen_ModelFileWithLights(const WorldgenModel& model, const std::vector<WorldgenLight>& lights)
{
    return Worldgen_ModelFileWithEffects(model, lights, {});
}

std::string Worldgen_ModelFileWithEffects(const WorldgenModel& model, const std::vector<WorldgenLight>& lights,
                                          const std::vector<WorldgenEffect>& effects)
{
    // Worldgen_ModelFile writes a single geometry, so index 0 is the one to extend. If it failed,
    // its empty string is turned down by the size check in Worldgen_AddEffects and the result is
    // empty again.
    std::string b = Worldgen_ModelFile(model);
    return Worldgen_AddEffects(b, 0, lights, effects) ? b : std::string();
}

bool Worldgen_AddEffects(std::string& b, size_t geometryIndex, const std::vector<WorldgenLight>& lights,
                         const std::vector<WorldgenEffect>& effects)
{
    // From here the path goes clump, geometry list, geometry, extension. Any missing step returns
    // false before the first change, so the caller's bytes stay intact on failure.
    if (b.size() < 12 || WorldgenReadU32(b, 0) != kWorldgenChunkClump)
        return false;
    const size_t list = WorldgenFindChild(b, 0, kWorldgenChunkGeometryList);
    size_t geometry = list == std::string::npos ? list : WorldgenFindChild(b, list, kWorldgenChunkGeometry);
    for (size_t n = 0; n < geometryIndex && geometry != std::string::npos; ++n) {
        // The geometries follow one another in the list.
        const size_t next = geometry + 12 + WorldgenReadU32(b, geometry + 4);
        // The next header must fit in the data before its type is read; an index past the last
        // geometry ends in npos.
        const bool another = next + 12 <= b.size() && WorldgenReadU32(b, next) == kWorldgenChunkGeometry;
        geometry = another ? next : std::string::npos;
    }
    const size_t extension =
        geometry == std::string::npos ? geometry : WorldgenFindChild(b, geometry, kWorldgenChunkExtension);
    if (extension == std::string::npos)
        return false;
    const std::string body = WorldgenEffectRecords(lights, effects);
    std::string chunk;
    WorldgenAppendU32(chunk, kWorldgenChunk2dEffects);
    WorldgenAppendU32(chunk, uint32_t(body.size()));
    // Bytes 8 to 11 are the version field of the clump's own header, so the new chunk carries the
    // same stamp as those around it.
    chunk.append(b, 8, 4);  // the library version the engine wrote
    chunk += body;
    // The end of the extension's present body, which puts the new chunk after any extension data
    // already there. It has to be worked out before the sizes below change.
    const size_t at = extension + 12 + WorldgenReadU32(b, extension + 4);
    b.insert(at, chunk);
    // All four enclosing chunks grow by the whole new chunk, header included. One light gives a
    // body of 4 + 96 bytes and a chunk of 112, so each size rises by 112. Their headers lie before
    // the insertion point, so the offsets found earlier still hold.
    for (size_t parent : {size_t(0), list, geometry, extension})
        WorldgenWriteU32(b, parent + 4, WorldgenReadU32(b, parent + 4) + uint32_t(chunk.size()));
    return true;
}

// ---- 6. Texture dictionaries --------------------------------------------------------

bool Worldgen_TextureIsOpaque(const WorldgenTexture& texture)
{
    // Alpha is every fourth byte, starting at index 3. A texture with no pixels counts as opaque.
    for (size_t i = 3; i < texture.rgba.size(); i += 4)
        if (texture.rgba[i] != 255)
            return false;
    return true;
}

std::string Worldgen_TexDictionaryFile(const std::vector<WorldgenTexture>& textures)
{
    rw::TexDictionary* dict = rw::TexDictionary::create();
    if (!dict)
        return {};
    bool ok = true;
    for (const WorldgenTexture& wt : textures) {
        const bool opaque = Worldgen_TextureIsOpaque(wt);
        // An opaque texture drops its alpha and goes out at 24 bits a pixel, any other at 32. The
        // copy below relies on the colour bytes coming first in both layouts.
        const int32_t bytes = opaque ? 3 : 4;
        rw::Raster* raster =
            wt.rgba.size() != size_t(wt.width) * size_t(wt.height) * 4
                ? nullptr
                : rw::Raster::create(wt.width, wt.height, bytes * 8,
                                     (opaque ? rw::Raster::C888 : rw::Raster::C8888) | rw::Raster::TEXTURE);
        uint8_t* pixels = raster ? raster->lock(0, rw::Raster::LOCKWRITE) : nullptr;
        if (!pixels) {
            if (raster)
                raster->destroy();
            // One bad texture, such as one whose pixel data does not match its width and height,
            // fails the whole dictionary. Those already added are released with it and the result
            // is empty.
            ok = false;
            break;
        }
        // Copied pixel by pixel because the raster's rows may be padded and its pixels may be
        // narrower. In an opaque texture 64 wide, pixel x 2, y 1 is read at byte 264 and written 6
        // bytes into the second row.
        for (int32_t y = 0; y < wt.height; ++y)
            for (int32_t x = 0; x < wt.width; ++x)
                std::memcpy(pixels + size_t(y) * size_t(raster->stride) + size_t(x) * size_t(bytes),
                            &wt.rgba[(size_t(y) * size_t(wt.width) + size_t(x)) * 4], size_t(bytes));
        raster->unlock(0);
        rw::Texture* texture = rw::Texture::create(raster);
        texture->setName(wt.name.c_str());
        texture->setMaskName("");
        texture->setFilter(rw::Texture::LINEAR);
        texture->setAddressU(rw::Texture::WRAP);
        texture->setAddressV(rw::Texture::WRAP);
        // The dictionary takes over the texture and, through it, the raster, so neither is
        // destroyed here.
        dict->add(texture);
    }
    std::string bytes;
    if (ok) {
        rw::StreamMemory stream;
        stream.open(nullptr, 0, rw::STREAMWRITE);
        if (dict->streamWrite(&stream))
            bytes = StreamToString(stream);
    }
    dict->destroy();
    return bytes;
}

// ---- 7. Numbers of the data lines ---------------------------------------------------

std::string Worldgen_Number(double value, int decimals)
{
    char text[64];
    snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string s = text;
    // The decimal point stops the stripping before it reaches the zeros of the whole part: with
    // three decimals 50 goes from 50.000 to 50. and then loses the point, while 0.5 ends as 0.5.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    // A small negative value rounds to a signed zero: -0.0001 at three decimals prints as -0.000
    // and is stripped to -0.
    if (s == "-0")
        s = "0";
    return s;
}
