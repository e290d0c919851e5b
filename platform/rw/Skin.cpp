// Skin data: the geometry extension with its chunk, and the atomic's hierarchy link.

#include "platform/rw/Skin.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"

#include <cstring>

namespace rw {

namespace {

// Keeps a Skin pointer in each geometry and an animation hierarchy pointer in each atomic, and
// reads and writes the skin as a geometry extension chunk. Skin::pluginAttach has to run first: it
// obtains the two slot offsets, and while they are -1 the getters return null and the setters do
// nothing. geometryRead checks a chunk, builds the skin with Skin::create and hands it to
// Skin::set; from then on the geometry owns it and geometryDtor frees it. The hierarchy is only
// linked, not owned. Two tables indexed by platform hold the skin pipeline and a set-up hook.
int32 gGeometryOffset = -1;
int32 gAtomicOffset = -1;
ObjPipeline* gPipelines[NUM_PLATFORMS];
void (*gPlatformAttach[NUM_PLATFORMS])();

// A byte index reaches 0 to 255, so 256 bones is the most that the indices and usedBones arrays
// can address.
constexpr int32 kMaxBones = 256;  // bone indices are bytes

// Returns a reference to the slot itself, so that callers can assign through it as well as read
// it.
Skin*& skinOf(void* geometry, int32 off) { return *static_cast<Skin**>(pluginData(geometry, off)); }
Skin* skinOf(const void* geometry, int32 off) { return *static_cast<Skin* const*>(pluginData(geometry, off)); }

void* geometryCtor(void* o, int32 off, int32)
{
    skinOf(o, off) = nullptr;
    return o;
}

void* geometryDtor(void* o, int32 off, int32)
{
    if (Skin* s = skinOf(o, off))
        s->destroy();
    skinOf(o, off) = nullptr;
    return o;
}

// Chunk: u32 bone count, used-bone count, most weights per vertex, vertex count;
// inverse bind matrices (12 floats each: right, up, at, pos); 4 index bytes and 4
// weights per vertex; the used bones, one byte each.
uint64 chunkSize(uint64 numBones, uint64 numUsed, uint64 numVertices)
{
    // 48 is four vectors of 12 bytes, 20 is 4 index bytes plus 16 bytes of weights. With 32 bones,
    // 30 used and 100 vertices: 16 + 1536 + 2000 + 30 = 3582. The 64-bit sum keeps a huge vertex
    // count from wrapping round to a plausible length.
    return 16 + 48 * numBones + 20 * numVertices + numUsed;
}

// Returns the stream on success and null on failure. The new skin stays local until everything has
// been read and checked, so a bad chunk leaves the geometry's current skin untouched.
Stream* geometryRead(Stream* stream, int32 length, void* o, int32, int32)
{
    auto* geo = static_cast<Geometry*>(o);
    uint32 h[4];
    for (auto& v : h)
        if (!stream->readU32(&v))
            return nullptr;
    uint32 numBones = h[0], numUsed = h[1], numWeights = h[2], numVertices = h[3];
    // All four counts are checked before anything is allocated. The vertex count must equal the
    // geometry's own, because the index and weight arrays run parallel to its vertices, and the
    // length must match the counts to the byte.
    if (numBones < 1 || numBones > uint32(kMaxBones) || numUsed > numBones || numWeights > 4 ||
        numVertices != uint32(geo->numVertices) || uint64(length) != chunkSize(numBones, numUsed, numVertices)) {
        RWERROR(ERR_CHUNK, "Skin chunk of %d bytes claims %u bones, %u used, %u weights, %u vertices", length,
                numBones, numUsed, numWeights, numVertices);
        return nullptr;
    }
    Skin* skin = Skin::create(int32(numBones), int32(numUsed), int32(numVertices));
    if (!skin)
        return nullptr;
    skin->numWeights = int32(numWeights);
    bool ok = true;
    for (uint32 b = 0; ok && b < numBones; b++) {
        float32 m[12];
        ok = stream->readExact(m, sizeof m);
        Matrix& mat = skin->inverseMatrices[b];
        // The chunk holds only the 12 floats of the four vectors; setIdentity fills the rest of
        // the matrix first.
        mat.setIdentity();
        std::memcpy(&mat.right, m, 12);
        std::memcpy(&mat.up, m + 3, 12);
        std::memcpy(&mat.at, m + 6, 12);
        std::memcpy(&mat.pos, m + 9, 12);
        // Whatever setIdentity left in the flags described an identity matrix, which this no
        // longer is.
        mat.flags = 0;
    }
    ok = ok && stream->readExact(skin->indices, 4 * numVertices) && stream->readExact(skin->weights, 16 * numVertices) &&
         stream->readExact(skin->usedBones, numUsed);
    // Each index has to name an existing bone, even where its weight is zero, since it selects an
    // entry of a numBones array. Entry i belongs to vertex i / 4: entry 13 is the second index of
    // vertex 3.
    if (ok)
        for (uint32 i = 0; i < 4 * numVertices; i++)
            if (skin->indices[i] >= numBones) {
                RWERROR(ERR_CHUNK, "Skin vertex %u names bone %u of %u", i / 4, skin->indices[i], numBones);
                ok = false;
                break;
            }
    for (uint32 i = 0; ok && i < numUsed; i++)
        if (skin->usedBones[i] >= numBones) {
            RWERROR(ERR_CHUNK, "Skin uses bone %u of %u", skin->usedBones[i], numBones);
            ok = false;
        }
    if (!ok) {
        skin->destroy();
        return nullptr;
    }
    // Ownership passes to the geometry here; a skin from an earlier chunk is freed.
    Skin::set(geo, skin);
    return stream;
}

// Expects a skin in the slot; geometrySize gives 0 for a geometry that has none. The order and
// sizes must stay in step with geometryRead and chunkSize, or the length announced for the chunk
// no longer fits its body.
Stream* geometryWrite(Stream* stream, int32, const void* o, int32 off, int32)
{
    const Skin* s = skinOf(o, off);
    stream->writeU32(uint32(s->numBones));
    stream->writeU32(uint32(s->numUsedBones));
    stream->writeU32(uint32(s->numWeights));
    stream->writeU32(uint32(s->numVertices));
    for (int32 b = 0; b < s->numBones; b++) {
        const Matrix& m = s->inverseMatrices[b];
        stream->write(&m.right, 12);
        stream->write(&m.up, 12);
        stream->write(&m.at, 12);
        stream->write(&m.pos, 12);
    }
    stream->write(s->indices, uint32(4 * s->numVertices));
    stream->write(s->weights, uint32(16 * s->numVertices));
    stream->write(s->usedBones, uint32(s->numUsedBones));
    return stream;
}

int32 geometrySize(const void* o, int32 off, int32)
{
    const Skin* s = skinOf(o, off);
    if (!s)
        return 0;
    return int32(chunkSize(uint64(s->numBones), uint64(s->numUsedBones), uint64(s->numVertices)));
}

HAnimHierarchy*& hierarchyOf(void* atomic) { return *static_cast<HAnimHierarchy**>(pluginData(atomic, gAtomicOffset)); }

void* atomicCtor(void* o, int32 off, int32)
{
    *static_cast<HAnimHierarchy**>(pluginData(o, off)) = nullptr;
    return o;
}

// Copies the link only, so a cloned atomic is driven by the same hierarchy as its source until
// setHierarchy gives it another.
void* atomicCopy(void* dst, const void* src, int32 off, int32)
{
    *static_cast<HAnimHierarchy**>(pluginData(dst, off)) = *static_cast<HAnimHierarchy* const*>(pluginData(src, off));
    return dst;
}

// A skinned atomic takes the platform's skin pipeline once it is read.
void atomicAlways(void* o, int32, int32)
{
    auto* a = static_cast<Atomic*>(o);
    ObjPipeline* pipe = gPipelines[Engine::platform()];
    // The skin is looked up on the geometry, so the geometry must already be attached to the
    // atomic with its skin loaded. Without a registered pipeline the atomic keeps the one it has.
    if (pipe && a->geometry && Skin::get(a->geometry))
        a->pipeline = pipe;
}

}  // namespace

namespace internal {
// Returns to the state before pluginAttach. Pipelines and platform hooks are forgotten too, so
// they have to be registered again before the next attach.
void resetSkinGlobals()
{
    gGeometryOffset = gAtomicOffset = -1;
    for (auto& p : gPipelines)
        p = nullptr;
    for (auto& a : gPlatformAttach)
        a = nullptr;
}
}  // namespace internal

bool Skin::pluginAttach()
{
    // Both registrations use the same plugin id; the object kind tells them apart.
    gGeometryOffset = registerPlugin(PLUGINKIND_GEOMETRY, sizeof(Skin*), PLUGIN_SKIN, geometryCtor, geometryDtor, nullptr);
    gAtomicOffset = registerPlugin(PLUGINKIND_ATOMIC, sizeof(HAnimHierarchy*), PLUGIN_SKIN, atomicCtor, nullptr, atomicCopy);
    if (gGeometryOffset < 0 || gAtomicOffset < 0)
        return false;
    registerPluginStream(PLUGINKIND_GEOMETRY, PLUGIN_SKIN, geometryRead, geometryWrite, geometrySize);
    setPluginAlwaysCallback(PLUGINKIND_ATOMIC, PLUGIN_SKIN, atomicAlways);
    const int32 platform = Engine::platform();
    // Runs after the offsets are known and the callbacks registered, so the hook can already use
    // the skin accessors.
    if (platform >= 0 && platform < NUM_PLATFORMS && gPlatformAttach[platform])
        gPlatformAttach[platform]();
    return true;
}

// The matrices start as identity and numWeights is left for the caller to set. The caller owns the
// result until it passes it to set.
Skin* Skin::create(int32 numBones, int32 numUsedBones, int32 numVertices)
{
    if (numBones < 1 || numBones > kMaxBones || numUsedBones < 0 || numUsedBones > numBones || numVertices < 0) {
        RWERROR(ERR_INVALIDARG, "Skin of %d bones refused", numBones);
        return nullptr;
    }
    auto* s = static_cast<Skin*>(engineCalloc(1, sizeof(Skin), MEMHINT_EVENT));
    if (!s)
        return nullptr;
    s->numBones = numBones;
    s->numUsedBones = numUsedBones;
    s->numVertices = numVertices;
    s->inverseMatrices = static_cast<Matrix*>(engineCalloc(size_t(numBones), sizeof(Matrix), MEMHINT_EVENT));
    // The extra element keeps the request above zero bytes when there are no vertices or used
    // bones, so a null result here can only mean a failed allocation.
    s->indices = static_cast<uint8*>(engineCalloc(size_t(numVertices) * 4 + 1, 1, MEMHINT_EVENT));
    s->weights = static_cast<float32*>(engineCalloc(size_t(numVertices) * 4 + 1, sizeof(float32), MEMHINT_EVENT));
    s->usedBones = static_cast<uint8*>(engineCalloc(size_t(numUsedBones) + 1, 1, MEMHINT_EVENT));
    // All four allocations have been tried by now, so destroy sees only pointers that were
    // assigned, some of them null.
    if (!s->inverseMatrices || !s->indices || !s->weights || !s->usedBones) {
        s->destroy();
        return nullptr;
    }
    for (int32 b = 0; b < numBones; b++)
        s->inverseMatrices[b].setIdentity();
    return s;
}

// Does not clear a geometry's slot. For a skin that is attached, call set with null instead, which
// frees it and empties the slot.
void Skin::destroy()
{
    engineFree(inverseMatrices);
    engineFree(indices);
    engineFree(weights);
    engineFree(usedBones);
    engineFree(this);
}

Skin* Skin::get(const Geometry* geometry)
{
    return gGeometryOffset >= 0 && geometry ? skinOf(geometry, gGeometryOffset) : nullptr;
}

void Skin::set(Geometry* geometry, Skin* skin)
{
    if (gGeometryOffset < 0 || !geometry)
        return;
    Skin*& slot = skinOf(geometry, gGeometryOffset);
    // Setting the skin that is already there must not free it, as the slot would then keep a
    // dangling pointer.
    if (slot && slot != skin)
        slot->destroy();
    slot = skin;
}

HAnimHierarchy* Skin::getHierarchy(const Atomic* atomic)
{
    return gAtomicOffset >= 0 && atomic ? hierarchyOf(const_cast<Atomic*>(atomic)) : nullptr;
}

void Skin::setHierarchy(Atomic* atomic, HAnimHierarchy* hier)
{
    if (gAtomicOffset >= 0 && atomic)
        hierarchyOf(atomic) = hier;
}

void Skin::setPipeline(int32 platform, ObjPipeline* pipe)
{
    if (platform >= 0 && platform < NUM_PLATFORMS)
        gPipelines[platform] = pipe;
}

void Skin::setPlatformAttach(int32 platform, void (*attach)())
{
    if (platform >= 0 && platform < NUM_PLATFORMS)
        gPlatformAttach[platform] = attach;
}

ObjPipeline* Skin::getPipeline(int32 platform)
{
    return platform >= 0 && platform < NUM_PLATFORMS ? gPipelines[platform] : nullptr;
}

}  // namespace rw
