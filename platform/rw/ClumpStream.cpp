// The clump chunk and what it contains: frame list, geometry list, atomics.

#include "platform/rw/Clump.h"

#include "platform/rw/Geometry.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Stream.h"

#include <cstring>
#include <optional>

namespace rw {

namespace {

// Reads and writes a clump as nested chunks in a fixed order: atomic count, frame list, geometry
// list, atomics, plugin data. On reading, the two lists become temporary index tables through
// which each atomic finds its frame and geometry, and both are released before the clump is
// returned. On writing, ClumpLists rebuilds such tables from the live hierarchy, so a position in
// its arrays is the index stored in the stream. A chunk's length precedes its contents, so the
// size functions must add up to exactly the bytes that the write functions emit.
constexpr uint32 kFrameRecordSize = 12 * 4 + 4;  // matrix rows, parent index
// Four 32-bit words: frame index, geometry index, flags, and a last word that is written as 0 and
// ignored on reading.
constexpr uint32 kAtomicStructSize = 16;

// Scoped entry into the next child chunk of a type: reads stay inside it, and leaving
// moves past it.
class Child {
public:
    // ok is set last, so a missing chunk or one that overruns its container leaves the object
    // false.
    Child(Stream* s, uint32 type)
    {
        uint32 length;
        if (!findChunkOrError(s, type, &length, nullptr))
            return;
        scope.emplace(s, length);
        if (!scope->fits()) {
            RWERROR(ERR_CHUNK, "%s chunk of %u bytes runs past its container", chunkName(type), length);
            return;
        }
        ok = true;
    }
    explicit operator bool() const { return ok; }

private:
    // Optional because the length is known only after the chunk has been found, too late for the
    // initializer list.
    std::optional<ChunkScope> scope;
    bool ok = false;
};

struct GeometryList {
    Geometry** geometries = nullptr;
    int32 numGeometries = 0;
    // Null slots are skipped because a read can stop partway: if the third of five geometries
    // fails, slots 2 to 4 are still zero. The reset lets Clump::streamRead call this again after
    // readGeometryList has already released the list on failure.
    void release()
    {
        for (int32 i = 0; i < numGeometries; i++)
            if (geometries[i])
                geometries[i]->destroy();
        engineFree(geometries);
        geometries = nullptr;
        numGeometries = 0;
    }
};

// Frames are created unlinked, read, then linked last to first so that each
// parent's children end up in index order.
bool readFrameList(Stream* stream, FrameList* out)
{
    // Cleared first so that each early return leaves an empty list.
    out->frames = nullptr;
    out->numFrames = 0;
    Child list(stream, ID_FRAMELIST);
    if (!list)
        return false;
    uint32 length, count;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return false;
    {
        ChunkScope scope(stream, length);
        // The length must match the count exactly: three frames need 4 + 3 * 52 = 160 bytes. The
        // 64-bit product keeps a huge count from wrapping round to a plausible length, and the
        // match also bounds the allocations below.
        if (!scope.fits() || length < 4 || !stream->readU32(&count) || count < 1 ||
            uint64(length) != 4 + uint64(count) * kFrameRecordSize) {
            RWERROR(ERR_CHUNK, "Frame list struct of %u bytes does not hold its frame count", length);
            return false;
        }
        auto* frames = static_cast<Frame**>(engineCalloc(count, sizeof(Frame*), MEMHINT_FUNCTION));
        auto* parents = static_cast<int32*>(engineCalloc(count, sizeof(int32), MEMHINT_FUNCTION));
        if (!frames || !parents) {
            engineFree(frames);
            engineFree(parents);
            return false;
        }
        out->frames = frames;
        out->numFrames = int32(count);
        bool ok = true;
        for (uint32 i = 0; ok && i < count; i++) {
            float32 m[12];
            int32 parent;
            ok = stream->readExact(m, sizeof m) && stream->readI32(&parent);
            if (!ok)
                break;
            // Frame 0 must be the root and every later frame must name an earlier one, so frame 3
            // may name 0, 1 or 2. This rules out cycles, second roots and indices outside the
            // table.
            if ((i == 0 && parent != -1) || (i > 0 && (parent < 0 || uint32(parent) >= i))) {
                RWERROR(ERR_CHUNK, "Frame %u names parent %d", i, parent);
                ok = false;
                break;
            }
            parents[i] = parent;
            frames[i] = Frame::create();
            if (!frames[i]) {
                ok = false;
                break;
            }
            Matrix& mat = frames[i]->matrix;
            // Rows are copied one at a time because the stream packs them as 12 floats, while
            // Matrix has a fourth word after each row. One 48-byte copy would overwrite flags and
            // shift the later rows.
            std::memcpy(&mat.right, m, 12);
            std::memcpy(&mat.up, m + 3, 12);
            std::memcpy(&mat.at, m + 6, 12);
            std::memcpy(&mat.pos, m + 9, 12);
            // The copies above leave flags untouched, so the type and identity bits have to be
            // derived from the new rows.
            mat.optimize();
        }
        if (ok)
            for (uint32 i = count - 1; i > 0; i--)
                frames[parents[i]]->addChild(frames[i]);
        engineFree(parents);
        if (!ok) {
            // No links exist yet when a record fails, so each frame is destroyed singly; null
            // marks the ones never created.
            for (uint32 i = 0; i < count; i++)
                if (frames[i])
                    frames[i]->destroy();
            engineFree(frames);
            out->frames = nullptr;
            out->numFrames = 0;
            return false;
        }
    }
    // Plugin data follows the struct, one set per frame in index order. All frames now hang from
    // frame 0, so destroying its hierarchy cleans up after a failure.
    for (int32 i = 0; i < out->numFrames; i++)
        if (!plugins::streamRead(PLUGINKIND_FRAME, stream, out->frames[i])) {
            out->frames[0]->destroyHierarchy();
            engineFree(out->frames);
            out->frames = nullptr;
            out->numFrames = 0;
            return false;
        }
    runFrameTreeHooks(out->frames[0]);
    return true;
}

// A count of 0 succeeds and leaves the table null, which tells Atomic::streamReadInClump to look
// for a geometry inside each atomic instead.
bool readGeometryList(Stream* stream, GeometryList* out)
{
    Child list(stream, ID_GEOMETRYLIST);
    if (!list)
        return false;
    uint32 length, count;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return false;
    if (length != 4 || !stream->readU32(&count)) {
        RWERROR(ERR_CHUNK, "Geometry list struct of %u bytes, expected 4", length);
        return false;
    }
    // A geometry takes at least 24 bytes, its own chunk header and one for its struct, 12 each.
    // With 240 bytes left, a count above 10 is refused before anything is allocated.
    if (count > stream->remaining() / 24) {
        RWERROR(ERR_CHUNK, "Geometry list claims %u geometries in %llu bytes", count,
                static_cast<unsigned long long>(stream->remaining()));
        return false;
    }
    if (count == 0)
        return true;
    out->geometries = static_cast<Geometry**>(engineCalloc(count, sizeof(Geometry*), MEMHINT_FUNCTION));
    if (!out->geometries)
        return false;
    // Set before the loop so that release() covers the geometries read so far.
    out->numGeometries = int32(count);
    for (uint32 i = 0; i < count; i++) {
        // Scoped to one iteration: its destructor moves the stream past this geometry before the
        // next search.
        Child geo(stream, ID_GEOMETRY);
        if (!geo || !(out->geometries[i] = Geometry::streamRead(stream))) {
            out->release();
            return false;
        }
    }
    return true;
}

int32 indexOf(void* const* list, int32 n, const void* item)
{
    for (int32 i = 0; i < n; i++)
        if (list[i] == item)
            return i;
    return -1;
}

}  // namespace

bool FrameList::streamRead(Stream* stream) { return readFrameList(stream, this); }

// Frees the table only; the frames live on in the hierarchy that the clump holds.
void FrameList::deinitialize()
{
    engineFree(frames);
    frames = nullptr;
    numFrames = 0;
}

// ---------------------------------------------------------------------------------
// Atomics inside a clump

Atomic* Atomic::streamReadInClump(Stream* stream, Frame** frames, int32 numFrames, Geometry** geometries,
                                  int32 numGeometries)
{
    // The stream must already be inside the atomic's chunk, as the Child in Clump::streamRead
    // arranges.
    uint32 length;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return nullptr;
    uint32 rec[4];
    if (length != kAtomicStructSize || !stream->readExact(rec, sizeof rec)) {
        RWERROR(ERR_CHUNK, "Atomic struct of %u bytes, expected %u", length, kAtomicStructSize);
        return nullptr;
    }
    if (rec[0] >= uint32(numFrames)) {
        RWERROR(ERR_CHUNK, "Atomic frame index %u of %d frames", rec[0], numFrames);
        return nullptr;
    }
    Geometry* geo = nullptr;
    if (numGeometries > 0) {
        if (rec[1] >= uint32(numGeometries)) {
            RWERROR(ERR_CHUNK, "Atomic geometry index %u of %d geometries", rec[1], numGeometries);
            return nullptr;
        }
        geo = geometries[rec[1]];
        // After either branch this function holds one reference of its own: added here for a
        // shared geometry, or received from Geometry::streamRead for an embedded one.
        geo->addRef();
    } else {
        Child embedded(stream, ID_GEOMETRY);
        if (!embedded || !(geo = Geometry::streamRead(stream)))
            return nullptr;
    }
    Atomic* a = create();
    if (!a) {
        geo->destroy();
        return nullptr;
    }
    a->setFlags(uint8(rec[2]));
    a->setFrame(frames[rec[0]]);
    a->setGeometry(geo, 0);
    // Drops this function's reference now that the atomic has been given the geometry.
    geo->destroy();
    // Plugin data comes last, so plugin readers find the frame and geometry already set.
    if (!plugins::streamRead(PLUGINKIND_ATOMIC, stream, a)) {
        a->destroy();
        return nullptr;
    }
    return a;
}

bool Atomic::streamWriteInClump(Stream* stream, Frame** frames, int32 numFrames, Geometry** geometries,
                                int32 numGeometries)
{
    int32 fi = indexOf(reinterpret_cast<void* const*>(frames), numFrames, getFrame());
    int32 gi = indexOf(reinterpret_cast<void* const*>(geometries), numGeometries, geometry);
    if (fi < 0 || gi < 0) {
        RWERROR(ERR_INVALIDARG, "Atomic's frame or geometry is not in its clump");
        return false;
    }
    // The atomic chunk's payload, without its own header. If the plugins report 12 bytes, this is
    // 12 + 16 + 12 = 40, and clumpBodySize counts 52 for the whole chunk.
    uint32 size = 12 + kAtomicStructSize + plugins::streamGetSize(PLUGINKIND_ATOMIC, this);
    return writeChunkHeader(stream, ID_ATOMIC, size) && writeChunkHeader(stream, ID_STRUCT, kAtomicStructSize) &&
           stream->writeU32(uint32(fi)) && stream->writeU32(uint32(gi)) && stream->writeU32(getFlags()) &&
           stream->writeU32(0) && plugins::streamWrite(PLUGINKIND_ATOMIC, stream, this);
}

// ---------------------------------------------------------------------------------
// Clumps

Clump* Clump::streamRead(Stream* stream)
{
    // Starts inside the clump chunk: the caller has already consumed the ID_CLUMP header that
    // streamWrite emits.
    uint32 length, numAtomics;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return nullptr;
    if (length != 4 || !stream->readU32(&numAtomics)) {
        RWERROR(ERR_CHUNK, "Clump struct of %u bytes, expected 4", length);
        return nullptr;
    }
    FrameList frames;
    if (!frames.streamRead(stream))
        return nullptr;
    GeometryList geometries;
    Clump* clump = nullptr;
    bool ok = readGeometryList(stream, &geometries);
    // Same bound as for geometries: an atomic needs its own header and a struct header, 24 bytes
    // at least.
    if (ok && numAtomics > stream->remaining() / 24) {
        RWERROR(ERR_CHUNK, "Clump claims %u atomics in %llu bytes", numAtomics,
                static_cast<unsigned long long>(stream->remaining()));
        ok = false;
    }
    if (ok)
        ok = (clump = create()) != nullptr;
    // The hierarchy changes hands here. Once the clump has the root, later failures clean up
    // through clump->destroy(); without a clump the frames must be destroyed directly.
    if (clump)
        clump->setFrame(frames.frames[0]);
    else
        frames.frames[0]->destroyHierarchy();
    for (uint32 i = 0; ok && i < numAtomics; i++) {
        Child chunk(stream, ID_ATOMIC);
        Atomic* a = chunk ? Atomic::streamReadInClump(stream, frames.frames, frames.numFrames, geometries.geometries,
                                                      geometries.numGeometries)
                          : nullptr;
        if (!a)
            ok = false;
        else
            clump->addAtomic(a);
    }
    if (ok)
        ok = plugins::streamRead(PLUGINKIND_CLUMP, stream, clump);
    // Both tables go on success and on failure alike, and only after the last atomic has looked up
    // its indices.
    geometries.release();
    frames.deinitialize();
    if (!ok && clump) {
        clump->destroy();
        clump = nullptr;
    }
    return clump;
}

namespace {

// Borrows the frames and geometries and owns just the two arrays, which the destructor frees on
// each return path of the callers.
struct ClumpLists {
    Frame** frames = nullptr;
    int32 numFrames = 0;
    Geometry** geometries = nullptr;
    int32 numGeometries = 0;
    ~ClumpLists()
    {
        engineFree(frames);
        engineFree(geometries);
    }
    // Lists each geometry once, in order of first use: atomics using A, B, A give the table A, B
    // and the stored indices 0, 1, 0. The atomic count is therefore an upper bound for the array.
    bool build(Clump* c)
    {
        Frame* root = c->getFrame();
        if (!root) {
            RWERROR(ERR_INVALIDARG, "Clump without a frame");
            return false;
        }
        numFrames = root->countHierarchy();
        frames = static_cast<Frame**>(engineCalloc(size_t(numFrames), sizeof(Frame*), MEMHINT_FUNCTION));
        geometries = static_cast<Geometry**>(engineCalloc(size_t(c->countAtomics()) + 1, sizeof(Geometry*), MEMHINT_FUNCTION));
        if (!frames || !geometries)
            return false;
        root->collect(frames, numFrames);
        for (Atomic* a = c->atomicHead; a; a = a->inClumpNext) {
            if (!a->geometry) {
                RWERROR(ERR_INVALIDARG, "Atomic without a geometry cannot be written");
                return false;
            }
            if (indexOf(reinterpret_cast<void* const*>(geometries), numGeometries, a->geometry) < 0)
                geometries[numGeometries++] = a->geometry;
        }
        return true;
    }
};

uint32 frameListSize(const ClumpLists& l)
{
    // List header, struct header, count and records: three frames give 28 + 156 = 184 bytes before
    // plugin data. streamWrite subtracts 12 to get the payload length, 172.
    uint32 size = 12 + 12 + 4 + kFrameRecordSize * uint32(l.numFrames);
    for (int32 i = 0; i < l.numFrames; i++)
        size += plugins::streamGetSize(PLUGINKIND_FRAME, l.frames[i]);
    return size;
}

uint32 geometryListSize(const ClumpLists& l)
{
    uint32 size = 12 + 12 + 4;
    for (int32 i = 0; i < l.numGeometries; i++)
        size += l.geometries[i]->streamGetSize();
    return size;
}

// Excludes the clump's own header, which streamGetSize adds. Any change to what streamWrite emits
// needs the same change here, or readers will misplace the end of the clump.
uint32 clumpBodySize(Clump* c, const ClumpLists& l)
{
    uint32 size = 12 + 4 + frameListSize(l) + geometryListSize(l) + plugins::streamGetSize(PLUGINKIND_CLUMP, c);
    for (Atomic* a = c->atomicHead; a; a = a->inClumpNext)
        size += 12 + 12 + kAtomicStructSize + plugins::streamGetSize(PLUGINKIND_ATOMIC, a);
    return size;
}

}  // namespace

// Returns 0 when the clump cannot be written, for example without a frame or with an atomic that
// lacks a geometry.
uint32 Clump::streamGetSize()
{
    ClumpLists l;
    return l.build(this) ? 12 + clumpBodySize(this, l) : 0;
}

bool Clump::streamWrite(Stream* stream)
{
    ClumpLists l;
    if (!l.build(this))
        return false;
    if (!writeChunkHeader(stream, ID_CLUMP, clumpBodySize(this, l)) || !writeChunkHeader(stream, ID_STRUCT, 4) ||
        !stream->writeU32(uint32(countAtomics())))
        return false;
    // Frame list: records in pre-order, each parent before its children.
    if (!writeChunkHeader(stream, ID_FRAMELIST, frameListSize(l) - 12) ||
        !writeChunkHeader(stream, ID_STRUCT, 4 + kFrameRecordSize * uint32(l.numFrames)) ||
        !stream->writeU32(uint32(l.numFrames)))
        return false;
    for (int32 i = 0; i < l.numFrames; i++) {
        const Matrix& m = l.frames[i]->matrix;
        // Searching only the first i entries is enough because parents precede children. The root
        // is written as -1 even if it has a parent outside the clump.
        int32 parent = indexOf(reinterpret_cast<void* const*>(l.frames), i, l.frames[i]->getParent());
        if (stream->write(&m.right, 12) != 12 || stream->write(&m.up, 12) != 12 || stream->write(&m.at, 12) != 12 ||
            stream->write(&m.pos, 12) != 12 || !stream->writeI32(i == 0 ? -1 : parent))
            return false;
    }
    for (int32 i = 0; i < l.numFrames; i++)
        if (!plugins::streamWrite(PLUGINKIND_FRAME, stream, l.frames[i]))
            return false;
    if (!writeChunkHeader(stream, ID_GEOMETRYLIST, geometryListSize(l) - 12) || !writeChunkHeader(stream, ID_STRUCT, 4) ||
        !stream->writeU32(uint32(l.numGeometries)))
        return false;
    for (int32 i = 0; i < l.numGeometries; i++)
        if (!l.geometries[i]->streamWrite(stream))
            return false;
    for (Atomic* a = atomicHead; a; a = a->inClumpNext)
        if (!a->streamWriteInClump(stream, l.frames, l.numFrames, l.geometries, l.numGeometries))
            return false;
    return plugins::streamWrite(PLUGINKIND_CLUMP, stream, this);
}

}  // namespace rw
