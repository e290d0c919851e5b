// Immediate geometry.
//   1. The CPU copies (platform-neutral)
//   2. The client kind: layout, draws

#include "gl3/ImmediateGeometry.h"

#include "gl3/Device.h"
#include "gl3/Immediate.h"
#include "gl3/Pipeline.h"
#include "gl3/Shader.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>

#include <cstdlib>
#include <cstring>

namespace rw {

// ---- 1. The CPU copies -----------------------------------------------------------------------

CImmediateGeometry::CImmediateGeometry(uint64 vertexBytes, uint32 indexCount)
{
    // Widened before doubling, because 0x80000000 indices would wrap to 0 bytes in 32 bits.
    const uint64 indexBytes = uint64(indexCount) * 2;
    // Never a null buffer, so every pointer handed to GL is a real address.
    m_vertexBuffer = static_cast<uint8*>(std::calloc(size_t(vertexBytes ? vertexBytes : 1), 1));
    m_indexBuffer = static_cast<uint16*>(std::calloc(size_t(indexBytes ? indexBytes : 2), 1));
    // Either allocation may have failed; free accepts null, so both are released and replaced by
    // minimal buffers. The return skips recording the requested sizes, which Update and Draw use
    // as their limits.
    if (!m_vertexBuffer || !m_indexBuffer) {
        DebugLog("[Error]: immediate geometry of %llu vertex bytes and %u indices could not be allocated\n",
                 static_cast<unsigned long long>(vertexBytes), indexCount);
        std::free(m_vertexBuffer);
        std::free(m_indexBuffer);
        m_vertexBuffer = static_cast<uint8*>(std::calloc(1, 1));
        m_indexBuffer = static_cast<uint16*>(std::calloc(1, 2));
        return;
    }
    // The requested sizes are recorded, not the padded ones: a geometry made for 0 vertex bytes
    // owns one byte but reports none.
    m_vertexBufferSize = vertexBytes;
    m_indexBufferSize = indexBytes;
}

CImmediateGeometry::~CImmediateGeometry()
{
    std::free(m_vertexBuffer);
    std::free(m_indexBuffer);
}

// Either both arrays are taken or neither is. A shorter update overwrites only the front of each
// buffer, and what lies beyond keeps its earlier contents.
bool CImmediateGeometry::Update(const void* vertices, uint64 vertexBytes, const uint16* indices, uint32 indexCount)
{
    const uint64 indexBytes = uint64(indexCount) * 2;
    if (vertexBytes > m_vertexBufferSize || indexBytes > m_indexBufferSize || (vertexBytes && !vertices) ||
        (indexCount && !indices)) {
        DebugLog("[Error]: immediate geometry update of %llu vertex bytes and %u indices refused (made for %llu "
                 "and %llu)\n",
                 static_cast<unsigned long long>(vertexBytes), indexCount,
                 static_cast<unsigned long long>(m_vertexBufferSize),
                 static_cast<unsigned long long>(m_indexBufferSize / 2));
        return false;
    }
    // A null source is accepted with a size of zero, and memcpy must not be given null even then.
    if (vertexBytes)
        std::memcpy(m_vertexBuffer, vertices, size_t(vertexBytes));
    if (indexBytes)
        std::memcpy(m_indexBuffer, indices, size_t(indexBytes));
    // Runs once the CPU copies are current and receives the caller's arrays, which need to last
    // only for this call.
    Upload(vertices, vertexBytes, indices, indexCount);
    return true;
}

}  // namespace rw

namespace rw::gl3 {

// ---- 2. The client kind ----------------------------------------------------------------------

namespace {

constexpr uint32 kMaxAttribs = 16;  // GL ES 3 guarantees 16 vertex attributes
// Three position floats, four colour bytes and two texture coordinate floats: 12 + 4 + 8, the same
// arrangement DescribeAttribs uses for 3D vertices.
constexpr uint32 kDefaultStride = 24;

// Bytes one attribute of a vertex reads; an unknown type counts 4 a component, so
// the bound errs on the safe side.
uint64 AttribBytes(const AttribDesc& a)
{
    // A size of zero or less counts as 4 components. Three floats give 12 bytes and two shorts 4,
    // while the packed 2_10_10_10 types hold all their components in 4 bytes.
    const uint64 size = a.size > 0 ? uint64(a.size) : 4;
    switch (a.type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return size;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT: return size * 2;
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV: return 4;
    default: return size * 4;
    }
}

}  // namespace

// The caller owns the returned object.
CGl3ImmediateGeometry* CGl3ImmediateGeometry::Create(uint64 vertexBytes, uint32 indexCount)
{
    return new CGl3ImmediateGeometryClient(vertexBytes, indexCount);
}

CGl3ImmediateGeometryClient::CGl3ImmediateGeometryClient(uint64 vertexBytes, uint32 indexCount)
    : CGl3ImmediateGeometry(vertexBytes, indexCount)
{
}

// Only the layout array belongs to this class; the base destructor frees the vertex and index
// buffers.
CGl3ImmediateGeometryClient::~CGl3ImmediateGeometryClient() { delete[] m_attribs; }

// The data is drawn from the object's own buffers.
void CGl3ImmediateGeometryClient::Upload(const void*, uint64, const uint16*, uint32) {}

void CGl3ImmediateGeometryClient::SetVertexLayout(const AttribDesc* attribs, uint32 count)
{
    static const AttribDesc kDefaultLayout[3] = {
        {0, GL_FLOAT, 0, 3, kDefaultStride, 0},
        {2, GL_UNSIGNED_BYTE, 1, 4, kDefaultStride, 12},
        {5, GL_FLOAT, 0, 2, kDefaultStride, 16},
    };
    // A refused layout returns before any member changes, so the previous one stays in force.
    if (attribs && count > kMaxAttribs) {
        DebugLog("[Error]: gl3: immediate geometry layout of %u attributes refused (at most %u)\n", count,
                 kMaxAttribs);
        return;
    }
    // Must be read before attribs is pointed at the default layout. Draw uses it to decide who
    // sets the world matrix and shader.
    m_customLayout = attribs != nullptr;
    if (!attribs) {
        attribs = kDefaultLayout;
        count = 3;
    }
    delete[] m_attribs;
    m_attribs = new AttribDesc[count ? count : 1];
    m_attribCount = count;
    m_hasLayout = true;
    // Each attribute can only lower this, so the end value is the number of vertices that all
    // attributes can read in full. A custom layout with no attributes keeps the maximum, as it
    // reads no vertex data.
    m_readableVertices = UINT64_MAX;
    for (uint32 i = 0; i < count; ++i) {
        const AttribDesc& a = attribs[i];
        // A stride of 0 means tightly packed to GL.
        const uint64 bytes = AttribBytes(a);
        // In a 110-byte buffer with the default layout, positions give (110 - 0 - 12) / 24 + 1 = 5
        // but colours (110 - 12 - 4) / 24 + 1 = 4, so the limit is 4. Bounds are tested by
        // subtraction because adding offset and size could wrap.
        const uint64 stride = a.stride ? a.stride : bytes;
        const uint64 readable = a.offset > m_vertexBufferSize || bytes > m_vertexBufferSize - a.offset
                                    ? 0
                                    : (m_vertexBufferSize - a.offset - bytes) / stride + 1;
        m_readableVertices = readable < m_readableVertices ? readable : m_readableVertices;
        m_attribs[i] = a;
        // The buffer is never reallocated after construction, so this address holds for the
        // object's lifetime; the caller's array keeps its relative offsets.
        m_attribs[i].offset = uint64(uintptr_t(m_vertexBuffer)) + a.offset;
    }
}

void CGl3ImmediateGeometryClient::Draw(Texture* texture, int32 primitiveType, uint64 offset, uint32 count)
{
    if (!m_hasLayout) {
        DebugLog("[Error]: gl3: immediate geometry drawn before its vertex layout was set; draw refused\n");
        return;
    }
    // The offset is in bytes, the count in indices. With 12 indices stored (24 bytes), offset 12
    // leaves room for 6.
    const uint64 bytes = uint64(count) * 2;
    if (offset > m_indexBufferSize || bytes > m_indexBufferSize - offset) {
        DebugLog("[Error]: gl3: immediate geometry draw of %u indices at byte %llu of %llu refused\n", count,
                 static_cast<unsigned long long>(offset), static_cast<unsigned long long>(m_indexBufferSize));
        return;
    }
    const uint8* first = reinterpret_cast<const uint8*>(m_indexBuffer) + offset;
    for (uint32 i = 0; i < count; ++i) {
        uint16 index;
        // Copied bytewise because an odd offset would make a direct 16-bit read misaligned.
        std::memcpy(&index, first + size_t(i) * 2, 2);
        if (index >= m_readableVertices) {
            DebugLog("[Error]: gl3: immediate geometry index %u past the %llu vertices its buffer holds; draw "
                     "refused\n",
                     index, static_cast<unsigned long long>(m_readableVertices));
            return;
        }
    }
    // The attribute offsets and the index pointer are client addresses, so no vertex array or
    // buffer may be bound when they are used.
    bindVertexArray(nullptr);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr);
    bindBuffer(GL_ARRAY_BUFFER, nullptr);
    enableVertexAttribs(m_attribs, int32(m_attribCount));
    setRasterStage(0, texture);
    // With a custom layout the caller's own shader and world matrix stay in effect; the default
    // layout brings the identity matrix and a shader without material colour.
    if (!m_customLayout) {
        setWorldMatrix(nullptr);
        shaderFlags |= kShaderNoMaterialColor;
        useShaderForFlags();
    }
    flushFogAndUniforms();
    // The index address is queued without a copy, unlike in Draw2D, so the buffer must stay alive
    // and unchanged until the UI thread has run the draw.
    drawElements(primitiveMode(PrimitiveType(primitiveType)), int32(count), GL_UNSIGNED_SHORT, first);
}

void CGl3ImmediateGeometryClient::EndDraw()
{
    // Draw leaves its attributes enabled and its shader flags set, so this call has to follow it,
    // before another layout is set.
    disableVertexAttribs(m_attribs, int32(m_attribCount));
    shaderFlags = 0;
}

}  // namespace rw::gl3
