/*
 * Turns collision chunks into CColModel shapes and attaches them to the model infos they name.
 * LoadCollisionFile reads a file chunk by chunk through one shared buffer, so it is not
 * re-entrant; the two buffer entry points walk data already in memory. Both routes split off an
 * 8-byte header and a 24-byte name, look the name up, and hand the rest to the version 1 or
 * version 3 reader. A malformed body costs only its own model, which is left empty, while a chunk
 * size that does not fit ends the walk.
 */
#include "streaming/CollisionFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/rw/Core.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "streaming/ColModel.h"
#include "streaming/CollisionStore.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"

namespace {

// One bounded reader: the first overrun fails this and every later read.
class BodyReader
{
public:
    // Keeps only the pointer, so the body must stay in memory while the reader is in use.
    BodyReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Ok() const { return m_ok; }
    bool Bytes(void* out, size_t count)
    {
        // m_position never passes m_size, so the subtraction cannot wrap, whereas m_position +
        // count could for a huge count.
        if (!m_ok || count > m_size - m_position)
            return m_ok = false;
        std::memcpy(out, m_data + m_position, count);
        m_position += count;
        return true;
    }
    uint32_t U32()
    {
        // The zero stays in place when the read fails, so callers can go on with a harmless value
        // and check Ok() later. The other typed reads work the same way.
        uint32_t v = 0;
        Bytes(&v, 4);
        return v;
    }
    float F32()
    {
        float v = 0;
        Bytes(&v, 4);
        return v;
    }
    CVector Vector()
    {
        // Three separate declarations fix the order x, y, z; reads placed directly in the
        // constructor's arguments could run in any order.
        const float x = F32(), y = F32(), z = F32();
        return CVector(x, y, z);
    }
    uint8_t U8()
    {
        uint8_t v = 0;
        Bytes(&v, 1);
        return v;
    }
    // A count whose records (each `recordSize` bytes) fit in what is left and below limit.
    uint32_t Count(size_t recordSize, uint32_t limit)
    {
        // Checked before anything is allocated, so a corrupt count cannot ask for more records
        // than the body holds. With 40 bytes left, a count of 3 records of 20 bytes needs 60 and
        // fails. The 0 returned then makes the caller's allocation and loop do nothing.
        const uint32_t count = U32();
        if (!m_ok || count > limit || size_t(count) * recordSize > m_size - m_position)
            m_ok = false;
        return m_ok ? count : 0;
    }
    int16_t I16()
    {
        int16_t v = 0;
        Bytes(&v, 2);
        return v;
    }
    uint16_t U16()
    {
        uint16_t v = 0;
        Bytes(&v, 2);
        return v;
    }
    // Moves to an absolute position inside the body.
    bool Seek(size_t position)
    {
        // A position equal to m_size is accepted: it is the end of the body, where only a
        // zero-byte read succeeds.
        if (!m_ok || position > m_size)
            return m_ok = false;
        m_position = position;
        return true;
    }
    size_t Remaining() const { return m_ok ? m_size - m_position : 0; }
    void Fail() { m_ok = false; }
    bool Skip(size_t count)
    {
        if (!m_ok || count > m_size - m_position)
            return m_ok = false;
        m_position += count;
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_position = 0;
    bool m_ok = true;
};

// Raw memory without constructors, so the loaders must fill each element themselves. A count of 0
// also gives nullptr, which is why callers test the count along with the pointer before they treat
// it as out of memory.
template <class T>
T* Allocate(uint32_t count)
{
    return count ? static_cast<T*>(rw::engineMalloc(sizeof(T) * count, rw::MEMHINT_EVENT)) : nullptr;
}

}  // namespace

// Version 1 is one sequential stream: bounds, then spheres, lines, boxes, vertices and triangles,
// each array led by its own count. The sections have no offsets, so each must be consumed to its
// exact size or the ones after it are misread.
bool LoadCollisionModelV1(const uint8_t* body, size_t size, CColModel& model)
{
    model.Clear();
    BodyReader in(body, size);
    model.boundingSphere.radius = in.F32();
    model.boundingSphere.center = in.Vector();
    model.boundingBox.min = in.Vector();
    model.boundingBox.max = in.Vector();

    // A record is 20 bytes: radius 4, centre 12, surface, piece and 2 skipped. The limit is
    // INT16_MAX because the model keeps the count as int16_t.
    const uint32_t numSpheres = in.Count(20, INT16_MAX);
    // Set before the first allocation, so the Clear on the failure path finds the arrays marked as
    // owned.
    model.ownsArrays = true;
    model.spheres = Allocate<CColSphere>(numSpheres);
    if (numSpheres && !model.spheres)
        in.Skip(SIZE_MAX);  // out of memory: fails the reader
    for (uint32_t i = 0; i < numSpheres && in.Ok(); ++i) {
        const float radius = in.F32();
        const CVector center = in.Vector();
        const uint8_t surface = in.U8(), piece = in.U8();
        in.Skip(2);
        model.spheres[i].Set(radius, center, surface, piece);
    }
    model.numSpheres = int16_t(numSpheres);
    // Lines are not used by version 1 files; their records are skipped.
    const uint32_t numLines = in.Count(24, UINT32_MAX);
    // When the count failed, numLines is 0 and the reader has already failed, so this skip changes
    // nothing.
    in.Skip(size_t(numLines) * 24);
    const uint32_t numBoxes = in.Count(28, INT16_MAX);
    model.boxes = Allocate<CColBox>(numBoxes);
    if (numBoxes && !model.boxes)
        in.Skip(SIZE_MAX);  // out of memory: fails the reader
    for (uint32_t i = 0; i < numBoxes && in.Ok(); ++i) {
        const CVector min = in.Vector(), max = in.Vector();
        const uint8_t surface = in.U8(), piece = in.U8();
        in.Skip(2);
        model.boxes[i].Set(min, max, surface, piece);
    }
    model.numBoxes = int16_t(numBoxes);
    // Up to 65536 vertices are allowed, since triangles keep 16-bit indices and 65535 is the
    // highest they can name.
    const uint32_t numVertices = in.Count(12, UINT16_MAX + 1u);
    model.vertices = Allocate<CVector>(numVertices);
    if (numVertices && !model.vertices)
        in.Skip(SIZE_MAX);  // out of memory: fails the reader
    for (uint32_t i = 0; i < numVertices && in.Ok(); ++i)
        model.vertices[i] = in.Vector();
    const uint32_t numTriangles = in.Count(16, INT16_MAX);
    model.triangles = Allocate<CColTriangle>(numTriangles);
    if (numTriangles && !model.triangles)
        in.Skip(SIZE_MAX);  // out of memory: fails the reader
    for (uint32_t i = 0; i < numTriangles && in.Ok(); ++i) {
        const uint32_t a = in.U32(), b = in.U32(), c = in.U32();
        const uint8_t surface = in.U8();
        in.Skip(3);
        // The file holds 32-bit indices. Checking them against numVertices, at most 65536, keeps
        // them inside the vertex array and also makes the narrowing to uint16_t below lossless.
        if (a >= numVertices || b >= numVertices || c >= numVertices) {
            in.Skip(SIZE_MAX);  // fails the reader
            break;
        }
        model.triangles[i] = {uint16_t(a), uint16_t(b), uint16_t(c), surface};
    }
    model.numTriangles = int16_t(numTriangles);
    // The one place where failure is handled: a short body, a bad count, a bad index and a failed
    // allocation all arrive here through the reader's flag.
    if (!in.Ok()) {
        DebugLog("[Error]: collision: version 1 body of %zu bytes is malformed, model left empty\n", size);
        model.Clear();
        return false;
    }
    return true;
}

namespace {

// A version-3 array offset counts from the chunk's size field: the array starts at
// body position offset - 28. Fails the reader when count records of recordSize do not
// fit the body from there.
bool SeekCol3Array(BodyReader& in, size_t bodySize, uint32_t offset, int32_t count, size_t recordSize)
{
    // The 28 is the rest of the size field's chunk: 4 bytes of size and 24 of name lie between
    // that field and the body. An offset of 128 therefore means body position 100. Testing offset
    // < 28 first keeps the unsigned subtractions from wrapping.
    if (count < 0 || offset < 28 || offset - 28 > bodySize ||
        size_t(count) * recordSize > bodySize - (offset - 28)) {
        in.Fail();
        return false;
    }
    return in.Seek(offset - 28);
}

}  // namespace

// Version 3 starts with a fixed header of bounds, counts and offsets, and each array is then
// reached by seeking, so the arrays may lie in any order in the body. An array whose count is 0 is
// passed over without looking at its offset. The name is used only in messages and may be null.
bool LoadCollisionModelV3(const uint8_t* body, size_t size, CColModel& model, const char* name)
{
    model.Clear();
    model.ownsArrays = true;
    BodyReader in(body, size);
    model.boundingBox.min = in.Vector();
    model.boundingBox.max = in.Vector();
    model.boundingSphere.center = in.Vector();
    model.boundingSphere.radius = in.F32();
    const int16_t numSpheres = in.I16();
    const int16_t numBoxes = in.I16();
    const int16_t numTriangles = in.I16();
    in.Skip(2);
    const uint32_t flags = in.U32();
    const uint32_t sphereOffset = in.U32();
    const uint32_t boxOffset = in.U32();
    in.Skip(4);
    const uint32_t vertexOffset = in.U32();
    const uint32_t triangleOffset = in.U32();
    if (numSpheres < 0 || numBoxes < 0 || numTriangles < 0)
        in.Fail();

    // Unlike version 1, the centre comes before the radius here, and the header likewise puts the
    // box before the sphere.
    if (in.Ok() && numSpheres > 0 && SeekCol3Array(in, size, sphereOffset, numSpheres, 20)) {
        model.spheres = Allocate<CColSphere>(uint32_t(numSpheres));
        if (!model.spheres)
            in.Fail();
        for (int32_t i = 0; i < numSpheres && in.Ok(); ++i) {
            const CVector center = in.Vector();
            const float radius = in.F32();
            in.U8();  // surface: version 3 collision always reports surface 0
            const uint8_t piece = in.U8();
            in.Skip(2);
            model.spheres[i].Set(radius, center, 0, piece);
        }
        model.numSpheres = numSpheres;
    }
    if (in.Ok() && numBoxes > 0 && SeekCol3Array(in, size, boxOffset, numBoxes, 28)) {
        model.boxes = Allocate<CColBox>(uint32_t(numBoxes));
        if (!model.boxes)
            in.Fail();
        for (int32_t i = 0; i < numBoxes && in.Ok(); ++i) {
            const CVector min = in.Vector(), max = in.Vector();
            in.U8();
            const uint8_t piece = in.U8();
            in.Skip(2);
            model.boxes[i].Set(min, max, 0, piece);
        }
        model.numBoxes = numBoxes;
    }
    // No vertex count is read from the header, so it is derived from the highest index used, which
    // is why triangles are read before vertices. Triangles (0,1,2) and (2,1,5) give largest 5,
    // hence 6 vertices, or 36 bytes to find at vertexOffset.
    uint32_t largest = 0;
    if (in.Ok() && numTriangles > 0 && SeekCol3Array(in, size, triangleOffset, numTriangles, 8)) {
        model.triangles = Allocate<CColTriangle>(uint32_t(numTriangles));
        if (!model.triangles)
            in.Fail();
        for (int32_t i = 0; i < numTriangles && in.Ok(); ++i) {
            const uint16_t a = in.U16(), b = in.U16(), c = in.U16();
            in.Skip(2);
            // The indices need no range check, because the vertex array is sized from the largest
            // of them.
            model.triangles[i] = {a, b, c, 0};
            largest = std::max<uint32_t>(largest, std::max(a, std::max(b, c)));
        }
        model.numTriangles = numTriangles;
        // Every triangle needs its vertices, even when all of them name vertex 0.
        const int32_t numVertices = int32_t(largest) + 1;
        if (in.Ok() && SeekCol3Array(in, size, vertexOffset, numVertices, 6)) {
            model.vertices = Allocate<CVector>(uint32_t(numVertices));
            if (!model.vertices)
                in.Fail();
            bool tooBig = false;
            for (int32_t i = 0; i < numVertices && in.Ok(); ++i) {
                // Coordinates are signed 16-bit steps of 1/128: a raw 320 becomes 2.5.
                const float x = in.I16() * 0.0078125f, y = in.I16() * 0.0078125f, z = in.I16() * 0.0078125f;
                // The highest raw value, 32767, gives just under 256, so only -32768, which gives
                // exactly -256, sets this. It leads to a message only; the model is kept.
                tooBig |= std::fabs(x) >= 256.0f || std::fabs(y) >= 256.0f || std::fabs(z) >= 256.0f;
                model.vertices[i] = CVector(x, y, z);
            }
            if (tooBig)
                printf("%s:Collision volume too big\n", name ? name : "");
        }
        // The groups lie directly in front of the triangles and are found backwards: the count
        // sits 4 bytes before triangleOffset and the 28-byte groups end where the count begins.
        // With triangleOffset 200 the count is at body position 168, and 2 groups start at 168 -
        // 56 = 112. An offset below 32 leaves no room for the count, and the model then simply has
        // no groups.
        if (in.Ok() && (flags & 8) && triangleOffset >= 32 && SeekCol3Array(in, size, triangleOffset - 4, 1, 2)) {
            const int16_t numGroups = in.I16();
            const size_t groupsEnd = triangleOffset - 4 - 28;
            // Keeps the backward step from going below the start of the body.
            if (numGroups < 0 || size_t(numGroups) * 28 > groupsEnd) {
                in.Fail();
            } else if (numGroups > 0) {
                in.Seek(groupsEnd - size_t(numGroups) * 28);
                model.triangleGroups = Allocate<CColTriangleGroup>(uint32_t(numGroups));
                if (!model.triangleGroups)
                    in.Fail();
                for (int32_t i = 0; i < numGroups && in.Ok(); ++i) {
                    CColTriangleGroup& group = model.triangleGroups[i];
                    group.min = in.Vector();
                    group.max = in.Vector();
                    group.first = in.U16();
                    group.last = in.U16();
                }
                model.numTriangleGroups = numGroups;
            }
        }
    }
    if (!in.Ok()) {
        DebugLog("[Error]: collision: version 3 body of %s (%zu bytes) is malformed, model left empty\n",
                 name ? name : "", size);
        model.Clear();
        return false;
    }
    // Runs only once the whole body has been read successfully.
    model.CheckTriangleGroups(name);
    return true;
}

// ---- Collision files: the level's files and the archive's streamed buffers ----

namespace {

// 16 MiB, the most LoadCollisionFile will allocate for one chunk on the word of a size field. The
// buffer walk needs no such cap, as it checks sizes against the bytes it was given.
constexpr uint32_t kCollisionMaxChunk = 16u << 20;
constexpr int32_t kCollisionNameSize = 24;

// Reused from chunk to chunk, so it grows to the largest one met and is not reallocated for
// smaller ones.
std::vector<uint8_t> gCollisionChunkBuffer;

// Returns 0 for any other tag, which the buffer walk takes as the end of the chunks.
int32_t CollisionVersionOf(const uint8_t* tag)
{
    if (std::memcmp(tag, "COLL", 4) == 0)
        return 1;
    if (std::memcmp(tag, "COL3", 4) == 0)
        return 3;
    return 0;
}

// The caller must have 24 readable bytes at this address. The last one is overwritten with the
// terminator, so at most 23 characters count even when the field is full.
void CollisionChunkName(const uint8_t* at, char (&name)[kCollisionNameSize])
{
    std::memcpy(name, at, kCollisionNameSize);
    name[kCollisionNameSize - 1] = '\0';
}

bool ReadCollisionBody(int32_t version, const uint8_t* body, size_t size, CColModel& model, const char* name)
{
    if (version == 1)
        return CFileLoader::ReadColl(body, size, model);
    if (version == 3)
        return CFileLoader::ReadCol3(body, size, model, name);
    return false;
}

// A new pool model of the slot, attached to the model info (which then owns it).
CColModel* AttachNewCollision(CBaseModelInfo* mi, int32_t slot)
{
    CColModel* model = new CColModel();
    if (!model) {
        DebugLog("[Error]: collision: the collision model pool is full, %s gets none\n", mi->GetModelName());
        return nullptr;
    }
    // The slot is kept in 8 bits, so only 0 to 255 survive unchanged.
    model->colStoreSlot = static_cast<uint8_t>(slot);
    // Only a model this info owns is deleted; one it merely points to is replaced and left alone,
    // since something else may still use it.
    if (mi->m_bOwnsColModel && mi->m_colModel && mi->m_colModel != model)
        delete mi->m_colModel;
    mi->m_colModel = model;
    mi->m_bOwnsColModel = true;
    return model;
}

// Walks the chunks of a streamed collision file. reload: the file was loaded before,
// its models are refilled in place.
bool WalkCollisionBuffer(const uint8_t* buffer, uint32_t size, int32_t slot, bool reload)
{
    if (size < 9)
        return true;
    uint32_t position = 0;
    uint32_t remaining = size;
    while (remaining > 8) {
        const uint8_t* chunk = buffer + position;
        const int32_t version = CollisionVersionOf(chunk);
        // Bytes after the last chunk are taken as padding while fewer than 2056 remain, tag and
        // size included. With 2000 left the walk succeeds; with 2056 it returns false, though the
        // models loaded so far stay attached.
        if (version == 0)
            return remaining - 8 < 2048;
        uint32_t chunkSize;
        std::memcpy(&chunkSize, chunk + 4, 4);
        // The size counts the name and body but not the 8 header bytes. The lower bound keeps the
        // name inside the chunk and chunkSize - 24 from wrapping; the upper one keeps the later
        // subtraction from remaining from wrapping.
        if (chunkSize < kCollisionNameSize || chunkSize > remaining - 8) {
            DebugLog("[Error]: collision: chunk of %u bytes at %u does not fit the %u bytes of the file, refused\n",
                     chunkSize, position, size);
            return false;
        }
        char name[kCollisionNameSize];
        CollisionChunkName(chunk + 8, name);
        int32_t id = -1;
        CBaseModelInfo* mi = CModelInfo::FindByName(name, &id);
        if (mi) {
            CColModel* model = nullptr;
            if (!reload) {
                // Done on the first load only; a reload does not register the model with the slot
                // again.
                CCollisionStore::IncludeModelIndex(slot, id);
                model = AttachNewCollision(mi, slot);
            } else {
                // Refilling in place keeps pointers to the model valid across a reload. A new one
                // is attached only when the info has no model of its own.
                model = mi->m_colModel && mi->m_bOwnsColModel ? mi->m_colModel : AttachNewCollision(mi, slot);
            }
            // The body starts at 32, after 8 bytes of header and 24 of name. The result is ignored
            // on purpose of the walk: the chunk size is already known to fit, so the next chunk
            // can be reached whatever this body holds.
            if (model)
                ReadCollisionBody(version, chunk + 32, chunkSize - kCollisionNameSize, *model, name);
        }
        remaining -= chunkSize + 8;
        position += chunkSize + 8;
    }
    return true;
}

}  // namespace

bool CFileLoader::ReadColl(const uint8_t* body, size_t size, CColModel& model)
{
    return LoadCollisionModelV1(body, size, model);
}

bool CFileLoader::ReadCol3(const uint8_t* body, size_t size, CColModel& model, const char* name)
{
    return LoadCollisionModelV3(body, size, model, name);
}

void CFileLoader::LoadCollisionFile(const char* path, int32_t slot)
{
    DebugLog("[Debug]: Loading collision file %s\n", path);
    const int32_t file = CFileManager::OpenFile(path, "rb");
    if (!file) {
        DebugLog("[Error]: collision file %s cannot be opened\n", path);
        return;
    }
    uint8_t header[8];
    // A read of fewer than 8 bytes is the normal end of the file.
    while (CFileManager::Read(file, header, 8) == 8) {
        uint32_t chunkSize;
        std::memcpy(&chunkSize, header + 4, 4);
        if (chunkSize < kCollisionNameSize || chunkSize > kCollisionMaxChunk) {
            DebugLog("[Error]: collision file %s: chunk of %u bytes refused\n", path, chunkSize);
            break;
        }
        gCollisionChunkBuffer.resize(chunkSize);
        if (CFileManager::Read(file, gCollisionChunkBuffer.data(), int32_t(chunkSize)) != int32_t(chunkSize)) {
            DebugLog("[Error]: collision file %s ends inside a chunk\n", path);
            break;
        }
        char name[kCollisionNameSize];
        CollisionChunkName(gCollisionChunkBuffer.data(), name);
        CBaseModelInfo* mi = CModelInfo::FindByName(name, nullptr);
        if (!mi)
            continue;
        // An owned model is refilled rather than replaced and keeps the slot it already had; slot
        // applies only to newly attached ones.
        CColModel* model = mi->m_bOwnsColModel && mi->m_colModel ? mi->m_colModel : AttachNewCollision(mi, slot);
        if (model)
            ReadCollisionBody(CollisionVersionOf(header), gCollisionChunkBuffer.data() + kCollisionNameSize,
                              chunkSize - kCollisionNameSize, *model, name);
    }
    CFileManager::CloseFile(file);
}

// For the first load of a slot's buffer: each model found gets a fresh CColModel, replacing one it
// already owned. False means the walk stopped at a chunk that does not fit or at an unknown tag
// with too much data behind it; a malformed body does not show in the result.
bool CFileLoader::LoadCollisionBuffer(const uint8_t* buffer, uint32_t size, int32_t slot)
{
    return WalkCollisionBuffer(buffer, size, slot, false);
}

bool CFileLoader::ReloadCollisionBuffer(const uint8_t* buffer, uint32_t size, int32_t slot)
{
    return WalkCollisionBuffer(buffer, size, slot, true);
}
