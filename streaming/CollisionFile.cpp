#include "streaming/CollisionFile.h"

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

bool LoadCollisionModelV3(const uint8_t*, size_t size, CColModel& model, const char* name)
{
    model.Clear();
    DebugLog("[Error]: collision: version 3 body of %s (%zu bytes) is not read yet, model left empty\n",
             name ? name : "", size);
    return false;
}
