// Laying shadows onto the ground and drawing them (the stores are in Shadows.cpp).
//   1. The building search under a shadow's rectangle
//   2. Clipping the rectangle against a building's upward triangles
//   3. The static and the per-frame render passes

#include "src/renderer/Shadows.h"

#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/Game.h"
#include "src/core/PtrNode.h"
#include "src/core/Rect.h"
#include "src/fakerw/fake.h"
#include "src/renderer/TempBuffer.h"
#include "src/renderer/Weather.h"
#include "src/rw/RwHelper.h"
#include "src/world/Entity.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {

// ---- 1. The building search ------------------------------------------------------------

struct ShadowShape {
    // Centre of the shadow's rectangle, and the top of the height range it can fall on.
    CVector position;
    // Half axes of the rectangle in world x and y: its corners are position plus or minus front,
    // plus or minus side.
    float frontX, frontY, sideX, sideY;
    float zDistance;
};

// Decides whether a building can take the shadow. The test uses bounding boxes only, so a kept
// building may still yield no polygon. With players set, buildings with bit41 are let in, which
// other shadows skip.
bool ShadowKeepsBuilding(CEntity* e, const ShadowShape& s, bool players, float minX, float maxX, float minY,
                         float maxY)
{
    if (!e->m_flags.usesCollision || (!players && e->m_flags.bit41))
        return false;
    if (e->m_area != 13 && e->m_area != CGame::currArea)
        return false;
    const CRect rect = e->GetBoundRect();
    if (!(rect.right > minX && rect.left < maxX && rect.bottom > minY && rect.top < maxY))
        return false;
    const CColModel* col = e->GetColModel();
    if (!col)
        return false;
    const float z = e->GetPosition().z;
    // The range from position down to zDistance below it must overlap the model's box: a shadow at
    // z 20 with zDistance 4 needs a box that reaches in between 16 and 20.
    return s.position.z - s.zDistance < z + col->boundingBox.max.z && z + col->boundingBox.min.z < s.position.z;
}

// Calls visit for every building under the shape, each once.
template <typename Visit>
void ForEachBuildingUnderShadow(const ShadowShape& s, bool players, Visit&& visit)
{
    // Half size of the upright box around the turned rectangle: front (3, 4) and side (2, -1.5)
    // give 5 by 5.5.
    const float ex = std::fabs(s.frontX) + std::fabs(s.sideX);
    const float ey = std::fabs(s.frontY) + std::fabs(s.sideY);
    const float minX = s.position.x - ex, maxX = s.position.x + ex;
    const float minY = s.position.y - ey, maxY = s.position.y + ey;
    const auto sector = [](float v) { return static_cast<int32_t>((v - kWorldMin) / kSectorSize); };
    const int32_t x0 = std::max(sector(minX), 0), x1 = std::min(sector(maxX), kNumSectorsX - 1);
    const int32_t y0 = std::max(sector(minY), 0), y1 = std::min(sector(maxY), kNumSectorsY - 1);
    if (x0 > x1 || y0 > y1)
        return;
    // A building that overlaps several sectors can be met in more than one list, so a fresh scan
    // code marks those already seen. visit must not start another scan, or these marks lose their
    // meaning.
    CWorld::AdvanceScanCode();
    const uint16_t code = CWorld::GetCurrentScanCode();
    for (int32_t y = y0; y <= y1; ++y)
        for (int32_t x = x0; x <= x1; ++x) {
            CSector* sec = CWorld::GetSector(x, y);
            if (!sec)
                continue;
            for (int32_t list : {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP})
                for (CPtrNode* node = sec->m_lists[list].first; node; node = node->m_next) {
                    CEntity* e = static_cast<CEntity*>(node->m_item);
                    if (e->m_scanCode == code)
                        continue;
                    e->m_scanCode = code;
                    if (ShadowKeepsBuilding(e, s, players, minX, maxX, minY, maxY))
                        visit(e);
                }
        }
}

// ---- 2. Clipping -----------------------------------------------------------------------

struct ClipVertex {
    float x, y, z, u, v;
};
// Each of the three cuts adds at most one corner to a convex shape, so a shadow's four corners end
// as seven or fewer; the rest is spare room.
constexpr int32_t kClipCapacity = 10;

// Keeps the part of `in` on the inner side of the edge a -> b (side value > 0).
int32_t ClipAgainstEdge(const ClipVertex* in, int32_t count, ClipVertex* out, const CVector& a, const CVector& b)
{
    // Positive to the right of a -> b as seen from above: for a (0, 0), b (0, 1) and p (2, 0) it
    // is 2. A point on the edge gives 0 and counts as outside.
    const auto side = [&](const ClipVertex& p) { return (b.y - a.y) * (p.x - a.x) - (b.x - a.x) * (p.y - a.y); };
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < kClipCapacity; ++i) {
        const ClipVertex& prev = in[(i + count - 1) % count];
        const ClipVertex& cur = in[i];
        const float sp = side(prev), sc = side(cur);
        const bool prevIn = sp > 0.0f, curIn = sc > 0.0f;
        if (prevIn != curIn && n < kClipCapacity) {
            // Share of the way from prev to cur at which the side value reaches zero: 3 and -1
            // give 0.75. One of the two is above zero here, so the sum cannot be zero.
            const float t = std::fabs(sp) / (std::fabs(sp) + std::fabs(sc));
            // The crossing goes out before cur, which keeps the vertices in order round the
            // polygon. z stays 0, as the caller takes the height from the triangle's plane.
            out[n++] = {prev.x + t * (cur.x - prev.x), prev.y + t * (cur.y - prev.y), 0.0f,
                        prev.u + t * (cur.u - prev.u), prev.v + t * (cur.v - prev.v)};
        }
        if (curIn && n < kClipCapacity)
            out[n++] = cur;
    }
    return n;
}

}  // namespace

// Lays the shadow's rectangle onto one building's collision triangles. Clipping is done in the
// building's own axes and each piece is then turned back to the world. With polygons set, pieces
// come from the free list and join that chain, and the colours go unused; with null they go
// straight to the temp buffer.
void CShadows::ProjectShadowOntoEntity(CEntity* building, const CVector& position, int16_t intensity, uint8_t red,
                                       uint8_t green, uint8_t blue, CShadowPoly** polygons, float frontX,
                                       float frontY, float sideX, float sideY, float zDistance, float textureScale)
{
    CColModel* col = building ? building->GetColModel() : nullptr;
    if (!col || col->numTriangles <= 0 || !col->triangles || !col->vertices)
        return;
    const CMatrix& m = building->m_matrix;
    const CVector& e = m.position;
    const auto local = [&](float x, float y) {
        // Dot products with the horizontal axes turn a world vector into local x and y; the
        // building is taken as turned about z only.
        return std::pair<float, float>{m.right.x * x + m.right.y * y, m.up.x * x + m.up.y * y};
    };
    const auto [fx, fy] = local(frontX, frontY);
    const auto [sx, sy] = local(sideX, sideY);
    const auto [cx, cy] = local(position.x - e.x, position.y - e.y);
    // Corners in order round the rectangle, front edge first: v runs from 0 at the front to 1 at
    // the back, u from 0 to 1 along side.
    const ClipVertex quad[4] = {{cx + fx - sx, cy + fy - sy, 0, 0, 0},
                                {cx + fx + sx, cy + fy + sy, 0, 1, 0},
                                {cx - fx + sx, cy - fy + sy, 0, 1, 1},
                                {cx - fx - sx, cy - fy - sy, 0, 0, 1}};
    float minX = quad[0].x, maxX = quad[0].x, minY = quad[0].y, maxY = quad[0].y;
    for (const ClipVertex& q : quad) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // Heights relative to the building, as its vertices are: position.z 20 over an origin at 5
    // with zDistance 4 gives the range 11 to 15.
    const float top = position.z - e.z;
    const float bottom = top - zDistance;

    col->EnsureTrianglePlanes();
    if (!col->trianglePlanes)
        return;
    for (int32_t t = 0; t < col->numTriangles; ++t) {
        const CColTrianglePlane& plane = col->trianglePlanes[t];
        // Near-vertical triangles take no shadow, and the height solved below divides by normal.z.
        // The sign is ignored here, because the clipping empties triangles that are wound the
        // other way.
        if (std::fabs(plane.normal.z) <= 0.1f)
            continue;
        const CColTriangle& tri = col->triangles[t];
        const CVector& a = col->vertices[tri.a];
        const CVector& b = col->vertices[tri.b];
        const CVector& c = col->vertices[tri.c];
        const auto all = [&](auto&& test) { return test(a) && test(b) && test(c); };
        // Skips a triangle that lies wholly on one side of the shadow's box. One that straddles
        // the height range is kept whole.
        if (all([&](const CVector& p) { return p.x <= minX; }) || all([&](const CVector& p) { return p.x >= maxX; }) ||
            all([&](const CVector& p) { return p.y <= minY; }) || all([&](const CVector& p) { return p.y >= maxY; }) ||
            all([&](const CVector& p) { return p.z >= top; }) || all([&](const CVector& p) { return p.z <= bottom; }))
            continue;

        ClipVertex bufA[kClipCapacity], bufB[kClipCapacity];
        int32_t n = 4;
        for (int32_t i = 0; i < 4; ++i)
            bufA[i] = quad[i];
        // The buffers take turns as source and target, so after three cuts the result is in bufB.
        // The triangle must run clockwise from above; otherwise the three inner sides have no
        // common area and nothing is left.
        n = ClipAgainstEdge(bufA, n, bufB, a, b);
        n = ClipAgainstEdge(bufB, n, bufA, b, c);
        n = ClipAgainstEdge(bufA, n, bufB, c, a);
        if (n <= 2)
            continue;
        n = std::min(n, 7);
        const float d = plane.normal.x * a.x + plane.normal.y * a.y + plane.normal.z * a.z;
        CVector world[7];
        for (int32_t i = 0; i < n; ++i) {
            const ClipVertex& p = bufB[i];
            // Height of the triangle's plane at p: with normal (0.6, 0, 0.8) and a at (0, 0, 2), d
            // is 1.6 and p.x 1 gives 1.25.
            const float z = (d - plane.normal.x * p.x - plane.normal.y * p.y) / plane.normal.z;
            world[i] = CVector(e.x + m.right.x * p.x + m.up.x * p.y, e.y + m.right.y * p.x + m.up.y * p.y, e.z + z);
        }
        if (polygons) {
            CShadowPoly* poly = ms_freePolygons;
            // An empty free list drops this piece only; the shadow keeps the pieces it has.
            if (!poly)
                continue;
            ms_freePolygons = poly->next;
            poly->next = *polygons;
            *polygons = poly;
            poly->count = static_cast<int16_t>(n);
            for (int32_t i = 0; i < n; ++i) {
                poly->vertices[i] = world[i];
                // u and v lie between 0 and 1, so 200 steps fit a byte: 0.5 is kept as 100, and
                // the static pass divides by 200 again.
                poly->u[i] = static_cast<uint8_t>(static_cast<int32_t>(bufB[i].u * 200.0f));
                poly->v[i] = static_cast<uint8_t>(static_cast<int32_t>(bufB[i].v * 200.0f));
            }
            continue;
        }
        RwImVertexIndex* indices = nullptr;
        RwIm3DVertex* vertices = nullptr;
        if (!TempBuffer_Reserve(3 * n - 6, n, &indices, &vertices))
            continue;
        for (int32_t i = 0; i < n; ++i) {
            RwIm3DVertexSetPos(&vertices[i], world[i].x, world[i].y, world[i].z + 0.03f);
            RwIm3DVertexSetRGBA(&vertices[i], red, green, blue, static_cast<uint8_t>(intensity));
            RwIm3DVertexSetU(&vertices[i], bufB[i].u * textureScale);
            RwIm3DVertexSetV(&vertices[i], bufB[i].v * textureScale);
        }
        for (int32_t i = 0; i < 3 * n - 6; ++i)
            indices[i] = static_cast<RwImVertexIndex>(ms_fanIndices[i]);
        TempBuffer_Commit();
    }
}

// Fills a slot's chain from the position, axes and reach already stored in it. New pieces are
// pushed in front of what the chain holds, so old ones must be freed first. Colours are passed as
// 0 because RenderStaticShadows takes them from the slot.
void CShadows::BuildStaticShadowPolygons(int32_t slot)
{
    if (slot < 0 || slot >= kStaticCapacity)
        return;
    CStaticShadow& s = ms_static[slot];
    const ShadowShape shape{s.position, s.frontX, s.frontY, s.sideX, s.sideY, s.zDistance};
    ForEachBuildingUnderShadow(shape, false, [&](CEntity* building) {
        ProjectShadowOntoEntity(building, s.position, 0, 0, 0, 0, &s.polygons, s.frontX, s.frontY, s.sideX, s.sideY,
                                s.zDistance, s.textureScale);
    });
}

// ---- 3. The render passes ----------------------------------------------------------------

namespace {

void* ShadowState(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Add and InvertColour do not use the source alpha, so with them a shadow can only be faded
// through its colour. An unlisted value leaves the blend as it was.
void ShadowSetBlend(uint8_t blend)
{
    switch (static_cast<ShadowBlend>(blend)) {
    case ShadowBlend::Darken:
        RwRenderStateSet(rwRENDERSTATESRCBLEND, ShadowState(rwBLENDSRCALPHA));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, ShadowState(rwBLENDINVSRCALPHA));
        break;
    case ShadowBlend::Add:
        RwRenderStateSet(rwRENDERSTATESRCBLEND, ShadowState(rwBLENDONE));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, ShadowState(rwBLENDONE));
        break;
    case ShadowBlend::InvertColour:
        RwRenderStateSet(rwRENDERSTATESRCBLEND, ShadowState(rwBLENDZERO));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, ShadowState(rwBLENDINVSRCCOLOR));
        break;
    default:
        break;
    }
}

void ShadowSetTexture(rw::Texture* texture)
{
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, texture ? RwTextureGetRaster(texture) : nullptr);
}

float ShadowCameraDistanceSqr(const CVector& p)
{
    const CVector& c = gCamera.GetPosition();
    return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y);
}

}  // namespace

// Draws the polygons cached in the static slots, without any search for ground. Slots that share a
// blend and texture go out in one batch, so these states are set for a group and not for each
// shadow.
void CShadows::RenderStaticShadows()
{
    RwHelper_DebugGroupMarker("CShadows::RenderStaticShadows");
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, ShadowState(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, ShadowState(1));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, ShadowState(1));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, ShadowState(0));
    for (CStaticShadow& s : ms_static)
        s.drawn = 0;
    const float fog = CWeather::Foggyness;
    for (int32_t i = 0; i < kStaticCapacity; ++i) {
        const CStaticShadow& first = ms_static[i];
        if (!first.polygons || first.drawn)
            continue;
        ShadowSetBlend(first.blend);
        ShadowSetTexture(first.texture);
        for (int32_t c = i; c < kStaticCapacity; ++c) {
            CStaticShadow& s = ms_static[c];
            if (!s.polygons || s.blend != first.blend || s.texture != first.texture ||
                ShadowCameraDistanceSqr(s.position) > 1600.0f)
                continue;
            // Full fog halves the alpha: intensity 100 gives 75 at fog 0.5 and 50 at fog 1.
            const uint8_t alpha = static_cast<uint8_t>(static_cast<int32_t>((1.0f - 0.5f * fog) * s.intensity));
            for (const CShadowPoly* p = s.polygons; p; p = p->next) {
                const int32_t n = p->count;
                RwImVertexIndex* indices = nullptr;
                RwIm3DVertex* vertices = nullptr;
                if (n < 3 || n > 7 || !TempBuffer_Reserve(3 * n - 6, n, &indices, &vertices))
                    continue;
                for (int32_t k = 0; k < n; ++k) {
                    RwIm3DVertexSetPos(&vertices[k], p->vertices[k].x, p->vertices[k].y, p->vertices[k].z + 0.03f);
                    RwIm3DVertexSetRGBA(&vertices[k], s.red, s.green, s.blue, alpha);
                    RwIm3DVertexSetU(&vertices[k], static_cast<float>(p->u[k]) / 200.0f);
                    RwIm3DVertexSetV(&vertices[k], static_cast<float>(p->v[k]) / 200.0f);
                }
                for (int32_t k = 0; k < 3 * n - 6; ++k)
                    indices[k] = static_cast<RwImVertexIndex>(ms_fanIndices[k]);
                TempBuffer_Commit();
            }
            s.drawn = 1;
        }
        // Sent out while this group's blend and texture are still set, since the next group
        // changes both.
        TempBuffer_Flush();
    }
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, ShadowState(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, ShadowState(1));
    ShadowSetBlend(static_cast<uint8_t>(ShadowBlend::Darken));
}

// Projects and draws the shadows stored for this frame, then empties the store. Nothing is cached,
// so the ground is searched again on each call and producers must store again.
void CShadows::RenderStoredShadows()
{
    RwHelper_DebugGroupMarker("CShadows::RenderStoredShadows");
    TempBuffer_Reset();
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, ShadowState(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, ShadowState(1));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, ShadowState(1));
    // Clamped so that filtering at the rectangle's rim does not pull in the opposite edge of the
    // texture.
    RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, ShadowState(rwTEXTUREADDRESSCLAMP));
    const int32_t count = std::min<int32_t>(ms_storedCount, kStoredCapacity);
    // The bit of value 2 is this pass's own mark, and an entry reused from an earlier frame may
    // still carry it.
    for (int32_t i = 0; i < count; ++i)
        ms_stored[i].flags &= static_cast<uint8_t>(~2u);
    for (int32_t i = 0; i < count; ++i) {
        const CStoredShadow& first = ms_stored[i];
        if (first.flags & 2u)
            continue;
        ShadowSetBlend(first.blend);
        ShadowSetTexture(first.texture);
        for (int32_t d = i; d < count; ++d) {
            CStoredShadow& s = ms_stored[d];
            if (s.blend != first.blend || s.texture != first.texture ||
                ShadowCameraDistanceSqr(s.position) > 900.0f)
                continue;
            const ShadowShape shape{s.position, s.frontX, s.frontY, s.sideX, s.sideY, s.zDistance};
            // Flag 4 marks the player's shadows, which also fall on buildings with bit41 set.
            ForEachBuildingUnderShadow(shape, (s.flags & 4u) != 0, [&](CEntity* building) {
                ProjectShadowOntoEntity(building, s.position, s.intensity, s.red, s.green, s.blue, nullptr, s.frontX,
                                        s.frontY, s.sideX, s.sideY, s.zDistance, s.textureScale);
            });
            s.flags |= 2u;
        }
        TempBuffer_Flush();
    }
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, ShadowState(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, ShadowState(1));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, ShadowState(1));
    RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, ShadowState(rwTEXTUREADDRESSWRAP));
    ShadowSetBlend(static_cast<uint8_t>(ShadowBlend::Darken));
    ms_storedCount = 0;
}
