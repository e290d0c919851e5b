#pragma once
// Immediate mode: vertex arrays the caller holds only for the call, drawn as 2D
// screen-space primitives (positions in pixels of the current camera's colour
// raster) or 3D world-space primitives. Each call copies its vertices and indices
// into heap blocks that travel with the draw as client-side arrays; the UI thread
// frees them after the draw. No GL buffer is used. mainThread only.

#include "platform/rw/Engine.h"

namespace rw::gl3 {

// Vertices are rw::Im2DVertex (28 bytes) and rw::Im3DVertex (24 bytes); indices
// 16-bit. Out-of-range vertex indices refuse the draw (logged).
void im2DRenderLine(void* vertices, int32 numVertices, int32 vert1, int32 vert2);
void im2DRenderTriangle(void* vertices, int32 numVertices, int32 vert1, int32 vert2, int32 vert3);
void im2DRenderPrimitive(PrimitiveType type, void* vertices, int32 numVertices);
void im2DRenderIndexedPrimitive(PrimitiveType type, void* vertices, int32 numVertices, void* indices,
                                int32 numIndices);

// A 3D batch: one transform (the vertices, their world matrix or null for the
// identity, flags: bit 0 the vertices carry texture coordinates, bit 1 no alpha test:
// faint fragments blend instead of being dropped below half alpha), then one primitive
// call that draws and frees them.
void im3DTransform(void* vertices, int32 numVertices, Matrix* world, uint32 flags);
void im3DRenderPrimitive(PrimitiveType type);
void im3DRenderIndexedPrimitive(PrimitiveType type, void* indices, int32 numIndices);
void im3DEnd();

// GL mode of an engine primitive type (points, and anything unknown, are 0).
uint32 primitiveMode(PrimitiveType type);

// Draw commands: glDrawArrays; glDrawElements with a byte offset into the bound
// index buffer or a client pointer.
void drawArrays(uint32 mode, int32 first, int32 count);
void drawElements(uint32 mode, int32 count, uint32 indexType, const void* indices);

}  // namespace rw::gl3
