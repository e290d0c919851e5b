// The shared triangle batch of the effects.
#include "src/renderer/TempBuffer.h"

namespace {

// Collects triangles from many callers in static arrays and draws them together. A caller reserves
// room, writes through the returned pointers, then commits; a reservation that is not committed is
// forgotten by the next Reserve or Flush. The stored counts grow only in Commit and return to zero
// only in Reset.
RwIm3DVertex gTempVertices[kTempBufferVertices];
RwImVertexIndex gTempIndices[kTempBufferIndices];
int32_t gTempIndexCount = 0;
int32_t gTempVertexCount = 0;
int32_t gTempReservedIndices = 0;
int32_t gTempReservedVertices = 0;

}  // namespace

void TempBuffer_Reset()
{
    gTempIndexCount = gTempVertexCount = 0;
    gTempReservedIndices = gTempReservedVertices = 0;
}

bool TempBuffer_Reserve(int32_t indexCount, int32_t vertexCount, RwImVertexIndex** indices,
                        RwIm3DVertex** vertices)
{
    // Dropped first, so a Commit after a refused request adds nothing.
    gTempReservedIndices = gTempReservedVertices = 0;
    if (indexCount < 0 || vertexCount < 0 || indexCount >= kTempBufferIndices || vertexCount > kTempBufferVertices - 1)
        return false;
    if (gTempIndexCount + indexCount >= kTempBufferIndices || gTempVertexCount + vertexCount > kTempBufferVertices - 1)
        TempBuffer_Flush();
    *indices = gTempIndices + gTempIndexCount;
    *vertices = gTempVertices + gTempVertexCount;
    gTempReservedIndices = indexCount;
    gTempReservedVertices = vertexCount;
    return true;
}

void TempBuffer_Commit()
{
    // Indices are shifted before the vertex count grows: with 4 vertices stored, local 0, 1, 2
    // become 4, 5, 6.
    for (int32_t i = 0; i < gTempReservedIndices; ++i)
        gTempIndices[gTempIndexCount + i] =
            static_cast<RwImVertexIndex>(gTempIndices[gTempIndexCount + i] + gTempVertexCount);
    gTempIndexCount += gTempReservedIndices;
    gTempVertexCount += gTempReservedVertices;
    gTempReservedIndices = gTempReservedVertices = 0;
}

void TempBuffer_Flush(RwUInt32 flags)
{
    // A failed transform skips the draw, yet the batch is still emptied.
    if (gTempVertexCount > 0 && RwIm3DTransform(gTempVertices, gTempVertexCount, nullptr, flags)) {
        RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, gTempIndices, gTempIndexCount);
        RwIm3DEnd();
    }
    TempBuffer_Reset();
}

int32_t TempBuffer_StoredIndices() { return gTempIndexCount; }
int32_t TempBuffer_StoredVertices() { return gTempVertexCount; }
