#pragma once
// Immediate geometry: vertices and 16-bit indices a caller rewrites every frame
// (debug and editor windows, effects). The caller copies its data in with Update,
// describes the vertex layout once, and draws index ranges: Update, one or more
// Draw calls, then EndDraw. mainThread only.
//
// The draws are executed later on the UI thread and read the object's own buffers:
// do not Update or destroy the object again until they ran (the frame loop's flush
// guarantees it between frames; within a frame, RenderQueue::WaitForFlush).

#include "platform/rw/Core.h"

namespace rw {

struct Texture;

// Platform-neutral CPU copies of the data, sized once at construction.
class CImmediateGeometry {
public:
    // What the platform does with freshly updated data.
    virtual void Upload(const void* vertices, uint64 vertexBytes, const uint16* indices, uint32 indexCount) = 0;
    virtual ~CImmediateGeometry();

    CImmediateGeometry(const CImmediateGeometry&) = delete;
    CImmediateGeometry& operator=(const CImmediateGeometry&) = delete;

    // Copies the vertices and indices to the starts of the buffers, then Upload.
    // More than the construction sizes (or data missing) is refused (logged, nothing
    // copied) and false returned.
    bool Update(const void* vertices, uint64 vertexBytes, const uint16* indices, uint32 indexCount);
    uint64 GetVertexBufferSize() const { return m_vertexBufferSize; }
    uint64 GetIndexBufferSize() const { return m_indexBufferSize; }  // bytes
    const uint8* GetVertexBuffer() const { return m_vertexBuffer; }
    const uint16* GetIndexBuffer() const { return m_indexBuffer; }

protected:
    // Zero-filled buffers of vertexBytes and 2 x indexCount bytes.
    CImmediateGeometry(uint64 vertexBytes, uint32 indexCount);

    uint8* m_vertexBuffer = nullptr;
    uint64 m_vertexBufferSize = 0;
    uint16* m_indexBuffer = nullptr;
    uint64 m_indexBufferSize = 0;
};

}  // namespace rw

namespace rw::gl3 {

struct AttribDesc;

class CGl3ImmediateGeometry : public CImmediateGeometry {
public:
    // The kind this device draws with: the client kind (the buffer-storage kind is
    // for devices with persistently mapped buffers, which this one never reports).
    static CGl3ImmediateGeometry* Create(uint64 vertexBytes, uint32 indexCount);

    // One index range: `offset` in bytes into the index buffer, `count` indices,
    // `primitiveType` the engine's (0 and 6 points, 1 lines, 2 line strip,
    // 3 triangles, 4 strip, 5 fan), texture on stage 0 or null (white).
    virtual void Draw(Texture* texture, int32 primitiveType, uint64 offset, uint32 count) = 0;
    // After the last draw of a batch.
    virtual void EndDraw() = 0;
    // Once after construction: the attributes with offsets into a vertex (stride
    // included); null for the default layout (24 bytes: position 3 floats, colour
    // 4 bytes, texture coordinates 2 floats), which draws in world space with the
    // vertex colour as it is. With a custom layout the caller sets the shader and
    // its uniforms. Up to 16 attributes.
    virtual void SetVertexLayout(const AttribDesc* attribs, uint32 count) = 0;

protected:
    using CImmediateGeometry::CImmediateGeometry;
};

// Draws straight from the object's memory with client-side vertex arrays (vertex
// array 0, no buffer bound): no GL buffer is ever made or updated for it.
class CGl3ImmediateGeometryClient final : public CGl3ImmediateGeometry {
public:
    CGl3ImmediateGeometryClient(uint64 vertexBytes, uint32 indexCount);
    ~CGl3ImmediateGeometryClient() override;

    void Upload(const void* vertices, uint64 vertexBytes, const uint16* indices, uint32 indexCount) override;
    // A range past the index buffer, or an index naming a vertex the buffer does
    // not hold whole, is refused (logged): GL would read past the buffers.
    void Draw(Texture* texture, int32 primitiveType, uint64 offset, uint32 count) override;
    void EndDraw() override;
    void SetVertexLayout(const AttribDesc* attribs, uint32 count) override;

    bool HasCustomLayout() const { return m_customLayout; }
    // The attributes as drawn: offsets are client addresses in the vertex buffer.
    const AttribDesc* GetAttribs() const { return m_attribs; }
    uint32 GetAttribCount() const { return m_attribCount; }

private:
    AttribDesc* m_attribs = nullptr;
    uint32 m_attribCount = 0;
    bool m_customLayout = false;
    bool m_hasLayout = false;
    uint64 m_readableVertices = 0;  // vertices whose every attribute lies in the buffer
};

}  // namespace rw::gl3
