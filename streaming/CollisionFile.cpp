#include "streaming/CollisionFile.h"

#include <cstdio>
#include <cstring>

#include "platform/rw/Core.h"
#include "src/core/DebugLog.h"
#include "streaming/ColModel.h"

namespace {

// One bounded reader: the first overrun fails this and every later read.
class BodyReader
{
public:
    BodyReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Ok() const { return m_ok; }
    bool Bytes(void* out, size_t count)
    {
        if (!m_ok || count > m_size - m_position)
            return m_ok = false;
        std::memcpy(out, m_data + m_position, count);
        m_position += count;
        return true;
    }
    uint32_t U32()
    {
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
        const uint32_t count = U32();
        if (!m_ok || count > limit || size_t(count) * recordSize > m_size - m_position)
            m_ok = false;
        return m_ok ? count : 0;
    }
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

template <class T>
T* Allocate(uint32_t count)
{
    return count ? static_cast<T*>(rw::engineMalloc(sizeof(T) * count, rw::MEMHINT_EVENT)) : nullptr;
}

}  // namespace

bool LoadCollisionModelV1(const uint8_t* body, size_t size, CColModel& model)
{
    model.Clear();
    BodyReader in(body, size);
    model.boundingSphere.radius = in.F32();
    model.boundingSphere.center = in.Vector();
    model.boundingBox.min = in.Vector();
    model.boundingBox.max = in.Vector();

    const uint32_t numSpheres = in.Count(20, INT16_MAX);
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
        if (a >= numVertices || b >= numVertices || c >= numVertices) {
            in.Skip(SIZE_MAX);  // fails the reader
            break;
        }
        model.triangles[i] = {uint16_t(a), uint16_t(b), uint16_t(c), surface};
    }
    model.numTriangles = int16_t(numTriangles);
    if (!in.Ok()) {
        DebugLog("[Error]: collision: version 1 body of %zu bytes is malformed, model left empty\n", size);
        model.Clear();
        return false;
    }
    return true;
}

namespace {

// Where a version 3 array lies in the body: stored offsets count from the record's size
// field, 28 bytes before the body. False when count records of recordSize bytes from
// there do not fit the body.
bool V3Array(uint32_t offset, uint32_t count, size_t recordSize, size_t bodySize, size_t* at)
{
    if (count == 0)
        return true;
    if (offset < 28)
        return false;
    *at = size_t(offset) - 28;
    return *at <= bodySize && size_t(count) * recordSize <= bodySize - *at;
}

}  // namespace

bool LoadCollisionModelV3(const uint8_t* body, size_t size, CColModel& model, const char* name)
{
    model.Clear();
    model.ownsArrays = true;
    const char* modelName = name ? name : "";
    BodyReader in(body, size);
    model.boundingBox.min = in.Vector();
    model.boundingBox.max = in.Vector();
    model.boundingSphere.center = in.Vector();
    model.boundingSphere.radius = in.F32();
    uint16_t counts[4] = {};  // spheres, boxes, triangles, one not read
    in.Bytes(counts, sizeof counts);
    const uint32_t flags = in.U32();
    const uint32_t sphereOffset = in.U32(), boxOffset = in.U32();
    in.Skip(4);
    const uint32_t vertexOffset = in.U32(), triangleOffset = in.U32();
    const int16_t numSpheres = int16_t(counts[0]), numBoxes = int16_t(counts[1]), numTriangles = int16_t(counts[2]);

    size_t spheresAt = 0, boxesAt = 0, trianglesAt = 0;
    bool ok = in.Ok() && numSpheres >= 0 && numBoxes >= 0 && numTriangles >= 0 &&
              V3Array(sphereOffset, uint32_t(numSpheres), 20, size, &spheresAt) &&
              V3Array(boxOffset, uint32_t(numBoxes), 28, size, &boxesAt) &&
              V3Array(triangleOffset, uint32_t(numTriangles), 8, size, &trianglesAt);

    // Surfaces are not kept: version 3 volumes all report surface 0; pieces stay.
    if (ok && numSpheres > 0 && (model.spheres = Allocate<CColSphere>(uint32_t(numSpheres)))) {
        BodyReader spheres(body + spheresAt, size - spheresAt);
        for (int16_t i = 0; i < numSpheres; ++i) {
            const CVector center = spheres.Vector();
            const float radius = spheres.F32();
            spheres.U8();
            const uint8_t piece = spheres.U8();
            spheres.Skip(2);
            model.spheres[i].Set(radius, center, 0, piece);
        }
        model.numSpheres = numSpheres;
    } else if (numSpheres > 0) {
        ok = false;
    }
    if (ok && numBoxes > 0 && (model.boxes = Allocate<CColBox>(uint32_t(numBoxes)))) {
        BodyReader boxes(body + boxesAt, size - boxesAt);
        for (int16_t i = 0; i < numBoxes; ++i) {
            const CVector min = boxes.Vector(), max = boxes.Vector();
            boxes.U8();
            const uint8_t piece = boxes.U8();
            boxes.Skip(2);
            model.boxes[i].Set(min, max, 0, piece);
        }
        model.numBoxes = numBoxes;
    } else if (numBoxes > 0) {
        ok = false;
    }
    // Vertices: one more than the largest index the triangles use.
    uint32_t largest = 0;
    if (ok && numTriangles > 0 && (model.triangles = Allocate<CColTriangle>(uint32_t(numTriangles)))) {
        BodyReader triangles(body + trianglesAt, size - trianglesAt);
        for (int16_t i = 0; i < numTriangles; ++i) {
            uint16_t abc[3] = {};
            triangles.Bytes(abc, sizeof abc);
            triangles.Skip(2);  // surface and one byte
            model.triangles[i] = {abc[0], abc[1], abc[2], 0};
            for (uint16_t v : abc)
                largest = v > largest ? v : largest;
        }
        model.numTriangles = numTriangles;
    } else if (numTriangles > 0) {
        ok = false;
    }
    // A model with triangles has the vertices they name, even when that is vertex 0 alone.
    const uint32_t numVertices = numTriangles > 0 ? largest + 1 : 0;
    size_t verticesAt = 0;
    if (ok && numVertices > 0) {
        ok = V3Array(vertexOffset, numVertices, 6, size, &verticesAt) &&
             (model.vertices = Allocate<CVector>(numVertices)) != nullptr;
        for (uint32_t i = 0; ok && i < numVertices; ++i) {
            int16_t xyz[3];
            std::memcpy(xyz, body + verticesAt + size_t(i) * 6, sizeof xyz);
            model.vertices[i] = CVector(xyz[0] * 0.0078125f, xyz[1] * 0.0078125f, xyz[2] * 0.0078125f);
            if (xyz[0] == INT16_MIN || xyz[1] == INT16_MIN || xyz[2] == INT16_MIN)
                printf("%s:Collision volume too big\n", modelName);
        }
    }
    // Triangle groups stand before the triangles: their count 4 bytes before, the groups
    // (28 bytes each) before that.
    if (ok && (flags & 8) && triangleOffset != 0) {
        int16_t numGroups = 0;
        ok = trianglesAt >= 4;
        if (ok)
            std::memcpy(&numGroups, body + trianglesAt - 4, 2);
        ok = ok && numGroups >= 0 && size_t(numGroups) * 28 <= trianglesAt - 4;
        if (ok && numGroups > 0) {
            model.triangleGroups = Allocate<CColTriangleGroup>(uint32_t(numGroups));
            ok = model.triangleGroups != nullptr;
            BodyReader groups(body + trianglesAt - 4 - size_t(numGroups) * 28, size_t(numGroups) * 28);
            for (int16_t i = 0; ok && i < numGroups; ++i) {
                CColTriangleGroup& group = model.triangleGroups[i];
                group.min = groups.Vector();
                group.max = groups.Vector();
                uint16_t range[2] = {};
                groups.Bytes(range, sizeof range);
                group.first = range[0];
                group.last = range[1];
            }
            model.numTriangleGroups = numGroups;
        }
    }
    if (!ok) {
        DebugLog("[Error]: collision: version 3 body of %s (%zu bytes) is malformed, model left empty\n", modelName,
                 size);
        model.Clear();
        return false;
    }
    model.CheckTriangleGroups(modelName);
    return true;
}
