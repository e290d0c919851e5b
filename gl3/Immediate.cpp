// Immediate mode.
//   1. Shared pieces: copies, attributes, draw commands
//   2. 2D primitives
//   3. 3D batches

#include "gl3/Immediate.h"

#include "gl3/Device.h"
#include "gl3/Pipeline.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>

#include <cstring>
#include <initializer_list>

namespace rw::gl3 {

// ---- 1. Shared pieces -------------------------------------------------------------------

uint32 primitiveMode(PrimitiveType type)
{
    switch (type) {
    case PRIMTYPELINELIST: return GL_LINES;
    case PRIMTYPEPOLYLINE: return GL_LINE_STRIP;
    case PRIMTYPETRILIST: return GL_TRIANGLES;
    case PRIMTYPETRISTRIP: return GL_TRIANGLE_STRIP;
    case PRIMTYPETRIFAN: return GL_TRIANGLE_FAN;
    default: return GL_POINTS;
    }
}

// Arguments are queued as 32-bit words in the parameter order of glDrawArrays; the casts keep the
// bit pattern of the signed ones.
void drawArrays(uint32 mode, int32 first, int32 count)
{
    RenderQueue::BeginCommand(kCmdDrawArrays);
    RenderQueue::AddUint32(mode);
    RenderQueue::AddUint32(uint32(first));
    RenderQueue::AddUint32(uint32(count));
    RenderQueue::EndCommand();
}

// Only the address in indices is queued, not the data behind it. A client array must therefore
// live until the UI thread has run the draw, which Draw2D ensures by queueing the free after it.
void drawElements(uint32 mode, int32 count, uint32 indexType, const void* indices)
{
    RenderQueue::BeginCommand(kCmdDrawElements);
    RenderQueue::AddUint32(mode);
    RenderQueue::AddUint32(uint32(count));
    RenderQueue::AddUint32(indexType);
    RenderQueue::AddPointer(indices);
    RenderQueue::EndCommand();
}

namespace {

// A heap copy the UI thread frees (array delete) through command 55.
uint8* CopyBlock(const void* source, size_t bytes)
{
    // Zero bytes still allocate one, so the result is a non-null pointer that delete[] accepts.
    auto* block = new uint8[bytes ? bytes : 1];
    if (bytes)
        std::memcpy(block, source, bytes);
    return block;
}

// Client-side indices must name vertices of the block they travel with, or GL
// would read past it on the UI thread.
bool IndicesFit(const void* indices, int32 numIndices, int32 numVertices)
{
    // The indices are unsigned, so only the upper bound needs a test: with 4 vertices, 0 to 3 pass
    // and 4 refuses the whole draw.
    const auto* idx = static_cast<const uint16*>(indices);
    for (int32 i = 0; i < numIndices; ++i)
        if (int32(idx[i]) >= numVertices) {
            DebugLog("[Error]: gl3: immediate index %u of %d vertices; draw refused\n", idx[i], numVertices);
            return false;
        }
    return true;
}

// Positions, colours, first texture coordinates, over a client block.
void DescribeAttribs(AttribDesc attribs[3], const uint8* block, bool screenSpace)
{
    // With no array buffer bound, GL reads an attribute's offset as a client address, so the
    // block's address is added to each field's place in the vertex.
    const uint64 base = uint64(uintptr_t(block));
    if (screenSpace) {
        // Position takes bytes 0-15, colour 16-19 and texture coordinates 20-27, together the 28
        // bytes of a vertex. The 3D layout has one float less in its position, which moves the
        // later fields down by 4.
        attribs[0] = {0, GL_FLOAT, 0, 4, sizeof(Im2DVertex), base + 0};
        attribs[1] = {2, GL_UNSIGNED_BYTE, 1, 4, sizeof(Im2DVertex), base + 16};
        attribs[2] = {5, GL_FLOAT, 0, 2, sizeof(Im2DVertex), base + 20};
    } else {
        attribs[0] = {0, GL_FLOAT, 0, 3, sizeof(Im3DVertex), base + 0};
        attribs[1] = {2, GL_UNSIGNED_BYTE, 1, 4, sizeof(Im3DVertex), base + 12};
        attribs[2] = {5, GL_FLOAT, 0, 2, sizeof(Im3DVertex), base + 16};
    }
}

// Client arrays work only with the default vertex array and no buffers bound; otherwise GL would
// take the addresses as offsets into a buffer. The vertex array goes first because the index
// buffer binding belongs to it.
void UnbindVertexInput()
{
    bindVertexArray(nullptr);
    bindBuffer(GL_ARRAY_BUFFER, nullptr);
    bindBuffer(GL_ELEMENT_ARRAY_BUFFER, nullptr);
}

// The current camera's 2D space over its whole raster, so pixel (0, 0) lands top left.
void SetScreenTransform()
{
    int32 width = 0, height = 0;
    Camera* camera = Engine::currentCamera();
    if (camera && camera->frameBuffer) {
        screenSpaceSize(camera, &width, &height);
    } else {
        currentViewportSize(&width, &height);
    }
    // Two scales, then two offsets, from pixels to clip space. At 640 x 480, x = 320 gives 320 * 2
    // / 640 - 1 = 0, and y = 480 gives 480 * -2 / 480 + 1 = -1, the bottom edge. An unknown size
    // counts as 1 to avoid dividing by zero.
    const float32 xform[4] = {
        2.0f / float32(width > 0 ? width : 1),
        -2.0f / float32(height > 0 ? height : 1),
        -1.0f,
        1.0f,
    };
    setUniform(u_xform, xform);
}

// ---- 2. 2D primitives ---------------------------------------------------------------------

void Draw2D(PrimitiveType type, const void* vertices, int32 numVertices, const void* indices, int32 numIndices)
{
    if (!vertices || numVertices <= 0)
        return;
    // Refusals come before any binding, copy or command, so a rejected draw leaves the queue and
    // the shader flags as they were.
    if (indices && (numIndices <= 0 || !IndicesFit(indices, numIndices, numVertices)))
        return;
    UnbindVertexInput();
    uint8* vertexBlock = CopyBlock(vertices, size_t(numVertices) * sizeof(Im2DVertex));
    uint8* indexBlock = indices ? CopyBlock(indices, size_t(numIndices) * sizeof(uint16)) : nullptr;
    AttribDesc attribs[3];
    DescribeAttribs(attribs, vertexBlock, true);
    enableVertexAttribs(attribs, 3);
    // Assigned rather than or-ed, so flags set earlier do not leak into 2D. The flags must be in
    // place before useShaderForFlags picks the variant, and the uniforms are flushed only after
    // that.
    shaderFlags = kShaderScreenSpace;
    useShaderForFlags();
    SetScreenTransform();
    flushFogAndUniforms();
    if (indexBlock)
        drawElements(primitiveMode(type), numIndices, GL_UNSIGNED_SHORT, indexBlock);
    else
        drawArrays(primitiveMode(type), 0, numVertices);
    disableVertexAttribs(attribs, 3);
    // The free is a queued command as well, so it has to be recorded after the draw that reads the
    // block.
    freeQueuedBlock(vertexBlock);
    if (indexBlock)
        freeQueuedBlock(indexBlock);
    shaderFlags = 0;
}

}  // namespace

void im2DRenderPrimitive(PrimitiveType type, void* vertices, int32 numVertices)
{
    Draw2D(type, vertices, numVertices, nullptr, 0);
}

void im2DRenderIndexedPrimitive(PrimitiveType type, void* vertices, int32 numVertices, void* indices,
                                int32 numIndices)
{
    // Draw2D takes null indices to mean a plain array draw, so without this test a missing index
    // list would draw the vertices in sequence.
    if (!indices)
        return;
    Draw2D(type, vertices, numVertices, indices, numIndices);
}

void im2DRenderLine(void* vertices, int32 numVertices, int32 vert1, int32 vert2)
{
    if (!vertices || vert1 < 0 || vert2 < 0 || vert1 >= numVertices || vert2 >= numVertices) {
        DebugLog("[Error]: gl3: 2D line %d-%d of %d vertices refused\n", vert1, vert2, numVertices);
        return;
    }
    const auto* v = static_cast<const Im2DVertex*>(vertices);
    // Copying the two vertices out means only 56 bytes go into the heap block, however large the
    // caller's array is. The stack array may end with this call because Draw2D copies it.
    Im2DVertex line[2] = {v[vert1], v[vert2]};
    Draw2D(PRIMTYPELINELIST, line, 2, nullptr, 0);
}

void im2DRenderTriangle(void* vertices, int32 numVertices, int32 vert1, int32 vert2, int32 vert3)
{
    if (!vertices || vert1 < 0 || vert2 < 0 || vert3 < 0 || vert1 >= numVertices || vert2 >= numVertices ||
        vert3 >= numVertices) {
        DebugLog("[Error]: gl3: 2D triangle %d-%d-%d of %d vertices refused\n", vert1, vert2, vert3, numVertices);
        return;
    }
    const auto* v = static_cast<const Im2DVertex*>(vertices);
    // Gathered in the caller's order, so the winding, and with it face culling, follows vert1,
    // vert2, vert3.
    Im2DVertex triangle[3] = {v[vert1], v[vert2], v[vert3]};
    Draw2D(PRIMTYPETRILIST, triangle, 3, nullptr, 0);
}

// ---- 3. 3D batches ---------------------------------------------------------------------------

namespace {

// The pending batch between a transform and its primitive call.
uint8* gBatchVertices = nullptr;
// Meaningful only while gBatchVertices is set; it is also the bound for the indices of an indexed
// draw.
int32 gBatchCount = 0;
// Kept from the transform so that the primitive call disables the same attributes that were
// enabled.
AttribDesc gBatchAttribs[3];

}  // namespace

void im3DTransform(void* vertices, int32 numVertices, Matrix* world, uint32 flags)
{
    // A batch that was never drawn still owns its block.
    if (gBatchVertices) {
        // Freed through the queue rather than directly, since attribute commands recorded by the
        // earlier transform may still refer to the block.
        freeQueuedBlock(gBatchVertices);
        gBatchVertices = nullptr;
        gBatchCount = 0;
    }
    // Tested after the old batch is dropped, so an empty transform leaves no batch and the
    // following primitive call draws nothing.
    if (!vertices || numVertices <= 0)
        return;
    UnbindVertexInput();
    setWorldMatrix(world);
    // Or-ed onto flags the caller may have set before the transform. With flags 0 the alpha test
    // is added and stage 0 loses its raster below; with flags 3 there is no alpha test and the
    // raster stays.
    shaderFlags |= ((flags & 2) ? 0u : uint32_t(kShaderAlphaTest)) | kShaderNoMaterialColor;
    useShaderForFlags();
    if (!(flags & 1))
        setRenderState(TEXTURERASTER, nullptr);
    gBatchVertices = CopyBlock(vertices, size_t(numVertices) * sizeof(Im3DVertex));
    gBatchCount = numVertices;
    DescribeAttribs(gBatchAttribs, gBatchVertices, false);
    enableVertexAttribs(gBatchAttribs, 3);
    // The variant has been picked by now, so the flags can be cleared before the draw.
    shaderFlags = 0;
}

// Without a pending batch nothing is drawn: the attributes would point at a block
// the UI thread already freed.
void im3DRenderPrimitive(PrimitiveType type)
{
    if (!gBatchVertices)
        return;
    // Flushed here and not in the transform, so render states set between the two calls still
    // apply to this draw.
    flushFogAndUniforms();
    drawArrays(primitiveMode(type), 0, gBatchCount);
    disableVertexAttribs(gBatchAttribs, 3);
    freeQueuedBlock(gBatchVertices);
    // One transform serves one draw: a second primitive call finds no batch and returns.
    gBatchVertices = nullptr;
}

void im3DRenderIndexedPrimitive(PrimitiveType type, void* indices, int32 numIndices)
{
    if (!gBatchVertices)
        return;
    if (!indices || numIndices <= 0 || !IndicesFit(indices, numIndices, gBatchCount))
        return;
    flushFogAndUniforms();
    uint8* indexBlock = CopyBlock(indices, size_t(numIndices) * sizeof(uint16));
    drawElements(primitiveMode(type), numIndices, GL_UNSIGNED_SHORT, indexBlock);
    disableVertexAttribs(gBatchAttribs, 3);
    freeQueuedBlock(gBatchVertices);
    freeQueuedBlock(indexBlock);
    gBatchVertices = nullptr;
}

// Needs no work: a drawn batch is released by its primitive call, an undrawn one by the next
// im3DTransform.
void im3DEnd() {}

}  // namespace rw::gl3
