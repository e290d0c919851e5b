#pragma once
// The shared triangle batch of the effects: shadows and bright lights write indexed
// triangles straight into it and it draws them as one immediate triangle list. Up to
// 1024 indices and 511 vertices; a reservation that would not fit draws and empties the
// batch first. mainThread only.

#include <cstdint>

#include "src/fakerw/fake.h"

inline constexpr int32_t kTempBufferIndices = 1024;
inline constexpr int32_t kTempBufferVertices = 512;

// Empties the batch without drawing.
void TempBuffer_Reset();
// Room for indexCount indices and vertexCount vertices; the indices written are local to
// the reservation (0 = its first vertex). False (and nothing reserved) when the request
// alone exceeds the batch.
bool TempBuffer_Reserve(int32_t indexCount, int32_t vertexCount, RwImVertexIndex** indices,
                        RwIm3DVertex** vertices);
// Makes the last reservation's indices refer to the batch and keeps it.
void TempBuffer_Commit();
// Immediate transform flags of the batch: the texture is kept (1) and faint fragments are
// blended, not dropped (2). Every user blends by vertex alpha (a shadow's or a light
// pool's strength is its alpha), so the default keeps both.
inline constexpr RwUInt32 kTempBufferTextured = 1;
inline constexpr RwUInt32 kTempBufferKeepFaint = 2;
// Draws what is stored (world positions, no matrix) and empties the batch.
void TempBuffer_Flush(RwUInt32 flags = kTempBufferTextured | kTempBufferKeepFaint);
int32_t TempBuffer_StoredIndices();
int32_t TempBuffer_StoredVertices();
