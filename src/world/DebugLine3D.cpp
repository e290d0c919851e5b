/*
 * Builds two coloured vertices on the stack and submits them as a single immediate-mode line.
 */
#include "src/world/DebugLine3D.h"

#include "src/fakerw/fake.h"

void DrawLine3D(uint32_t colourA, uint32_t colourB, const CVector& pointA, const CVector& pointB)
{
    RwIm3DVertex vertices[2] = {};
    const CVector points[2] = {pointA, pointB};
    const uint32_t colours[2] = {colourA, colourB};
    for (int i = 0; i < 2; ++i) {
        RwIm3DVertexSetPos(&vertices[i], points[i].x, points[i].y, points[i].z);
        // The casts keep the low eight bits of each shift, so 0xFF8000C0 gives red 255, green 128,
        // blue 0, alpha 192.
        RwIm3DVertexSetRGBA(&vertices[i], static_cast<RwUInt8>(colours[i] >> 24), static_cast<RwUInt8>(colours[i] >> 16),
                            static_cast<RwUInt8>(colours[i] >> 8), static_cast<RwUInt8>(colours[i]));
    }
    if (!RwIm3DTransform(vertices, 2, nullptr, 0))
        return;
    RwIm3DRenderLine(0, 1);
    RwIm3DEnd();
}
