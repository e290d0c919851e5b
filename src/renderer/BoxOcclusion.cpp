// Occlusion by large solid boxes.
//  1. The view and the projection
//  2. The occluder lists
//  3. Projecting an occluder's outline
//  4. The frame's set-up
//  5. The visibility tests
//  6. The debug outlines
#include "src/renderer/BoxOcclusion.h"

#include <algorithm>
#include <cmath>

#include "platform/rw/Camera.h"
#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/DebugMenu.h"
#include "src/renderer/RendererServices.h"
#include "src/rw/RwHelper.h"
#include "src/world/Entity.h"

// ---- 1. The view and the projection ----

CVector CBoxOcclusion::ToCameraSpace(const CVector& world)
{
    // The three dot products are distances along the camera's axes only while those axes are unit
    // vectors at right angles; z is the depth the other methods compare.
    const CVector d = world - ms_view.position;
    return CVector(DotProduct(d, ms_view.right), DotProduct(d, ms_view.up), DotProduct(d, ms_view.at));
}

// Divides by the depth, so callers first turn away or move points at depth 1 or less. A point
// straight ahead lands at half the width and height; one with x equal to z times viewWindowX lands
// at 0.
void CBoxOcclusion::ToScreen(const CVector& c, float& sx, float& sy)
{
    // As the engine camera shows it: the frame's right vector points to the screen's left.
    sx = (0.5f - 0.5f * c.x / (c.z * ms_view.viewWindowX)) * ms_view.width;
    sy = (0.5f - 0.5f * c.y / (c.z * ms_view.viewWindowY)) * ms_view.height;
}

namespace {

constexpr float kOcclusionBehind = 1.0f;  // camera depths up to this count as behind

// Pixels one world unit covers at the depth.
float OcclusionUnitSize(float depth)
{
    // With a field of view of 70 and a 1280 by 720 screen, a unit at depth 100 covers 12.8 pixels.
    // A field of view of zero or less counts as 70, which keeps the division valid.
    const BoxOcclusionView& v = CBoxOcclusion::ms_view;
    const float fov = v.fieldOfView > 0.0f ? v.fieldOfView : 70.0f;
    return std::max(v.width, v.height) * (70.0f / fov) / depth;
}

// How far inside the line the point lies (pixels; negative outside).
float OcclusionInside(const COccluderLine& line, float px, float py)
{
    // A cross product with a unit direction, so the result is a distance in pixels. For a line
    // from (0, 0) along (1, 0), the point (5, -3) gives 3 and (5, 3) gives -3.
    return (px - line.originX) * line.dirY - (py - line.originY) * line.dirX;
}

// A positive margin asks that a whole circle of that radius fits inside the lines. With no lines
// the answer is true.
bool OcclusionInsideAll(const CActiveOccluder& occluder, float px, float py, float margin)
{
    for (int32_t i = 0; i < occluder.lineCount; ++i)
        if (OcclusionInside(occluder.lines[i], px, py) < margin)
            return false;
    return true;
}

float OcclusionLargerExtent(const COccluder& o) { return static_cast<float>(std::max(o.width, o.length)); }

bool OcclusionIsNear(const COccluder& o)
{
    // Measures from the camera to about the nearest end, ignoring height: an occluder 100 long
    // whose centre is 290 away counts as 240 and is near.
    const CVector centre(o.x, o.y, o.z);
    const float distance = (centre - CBoxOcclusion::ms_view.position).Magnitude();
    return distance - OcclusionLargerExtent(o) * 0.5f < CBoxOcclusion::kNearDistance;
}

}  // namespace

// ---- 2. The occluder lists ----

void CBoxOcclusion::Initialise()
{
    ms_count = 0;
    ms_farList = ms_nearList = -1;
    ms_farCursor = ms_farCursorPrevious = -1;
    ms_activeCount = 0;
    ms_debug = false;
    DebugMenu_AddVar(&gDebugMenu, "Occlusion debug", &ms_debug, true);
}

int32_t CBoxOcclusion::AddOccluder(const CVector& centre, float width, float length, float height, float heading)
{
    if (ms_count >= kCapacity)
        return -1;
    // The range is checked before the casts below because converting a float that does not fit an
    // int16_t is undefined. Fractions are then cut off towards zero, so 12.9 is stored as 12.
    auto fits = [](float v) { return std::isfinite(v) && v >= -32768.0f && v <= 32767.0f; };
    if (!fits(centre.x) || !fits(centre.y) || !fits(centre.z) || !fits(width) || !fits(length) || !fits(height) ||
        width < 0.0f || length < 0.0f || height < 0.0f || !std::isfinite(heading))
        return -1;
    const float turn = 6.2831853f;
    float h = std::fmod(heading, turn);
    // fmod keeps the sign of its input, so a heading of -1.57 becomes about 4.71 here; a negative
    // value could not be stored in the unsigned field.
    if (h < 0.0f)
        h += turn;
    const int32_t index = ms_count++;
    COccluder& o = ms_occluders[index];
    o.width = static_cast<int16_t>(width);
    o.length = static_cast<int16_t>(length);
    o.height = static_cast<int16_t>(height);
    o.x = static_cast<int16_t>(centre.x);
    o.y = static_cast<int16_t>(centre.y);
    o.z = static_cast<int16_t>(centre.z);
    // A quarter turn is stored as 16383. ProjectOccluder divides by the same 65535, so both scales
    // have to change together.
    o.heading = static_cast<uint16_t>(std::min(h / turn * 65535.0f, 65535.0f));
    // New occluders go in at the head. If the scan is waiting on the old head, its previous index
    // has to be set below; otherwise unlinking that old head would move ms_farList past it and
    // lose the new occluder.
    o.next = ms_farList;
    // The scan about to read the head now has the new occluder before it.
    if (ms_farCursor == ms_farList && ms_farCursorPrevious == -1 && ms_farCursor != -1)
        ms_farCursorPrevious = static_cast<int16_t>(index);
    ms_farList = static_cast<int16_t>(index);
    return index;
}

// ---- 3. Projecting an occluder's outline ----

namespace {

// What the edges of one occluder share while ProjectOccluder walks them: the lines go to `out`,
// the centre tells which side of a line is inside, and the extents grow for the final size test.
struct OcclusionOutline {
    CActiveOccluder* out;
    CVector centreScreen;  // x, y on screen
    float minX, minY, maxX, maxY;
};

// One edge of the silhouette as a line; false fails the occluder.
bool OcclusionAddOutlineEdge(OcclusionOutline& o, CVector a, CVector b)
{
    CVector ca = CBoxOcclusion::ToCameraSpace(a);
    CVector cb = CBoxOcclusion::ToCameraSpace(b);
    const bool aBehind = ca.z <= kOcclusionBehind, bBehind = cb.z <= kOcclusionBehind;
    // An edge wholly behind the camera adds no line but does not fail the occluder; the remaining
    // edges still bound it.
    if (aBehind && bBehind)
        return true;
    if (aBehind || bBehind) {
        // The behind end moves along the edge to depth 1.1.
        CVector& behind = aBehind ? a : b;
        CVector& front = aBehind ? b : a;
        CVector& cBehind = aBehind ? ca : cb;
        // The weights are the distances of the two ends from depth 1.1. With the ends at -0.9 and
        // 7.1, db is 2, df is 6 and t is 0.75, which gives -0.675 + 1.775 = 1.1. db is at least
        // 0.1, so the sum is not zero.
        const float db = std::fabs(cBehind.z - 1.1f);
        const float df = std::fabs((aBehind ? cb : ca).z - 1.1f);
        const float t = df / (db + df);
        behind = behind * t + front * (1.0f - t);
        cBehind = CBoxOcclusion::ToCameraSpace(behind);
        // When the front end is itself short of 1.1 the moved end can still come out at 1 or less,
        // where it must not be projected.
        if (cBehind.z <= kOcclusionBehind)
            return false;
    }
    float ax, ay, bx, by;
    CBoxOcclusion::ToScreen(ca, ax, ay);
    CBoxOcclusion::ToScreen(cb, bx, by);
    // Taken before the early returns below, so edges that add no line still count towards the
    // size. The values are not clipped to the screen.
    o.minX = std::min({o.minX, ax, bx});
    o.maxX = std::max({o.maxX, ax, bx});
    o.minY = std::min({o.minY, ay, by});
    o.maxY = std::max({o.maxY, ay, by});

    const float length = std::sqrt((bx - ax) * (bx - ax) + (by - ay) * (by - ay));
    if (!(length > 1e-4f))
        return true;  // an edge seen end-on cuts nothing
    COccluderLine line = {ax, ay, (bx - ax) / length, (by - ay) / length, length};
    // Starting from the other end with the direction reversed covers the same segment but swaps
    // its sides, so the occluder's centre always counts as inside.
    if (OcclusionInside(line, o.centreScreen.x, o.centreScreen.y) < 0.0f)
        line = {bx, by, -line.dirX, -line.dirY, length};

    const float w = CBoxOcclusion::ms_view.width, h = CBoxOcclusion::ms_view.height;
    // A line that starts on the screen is kept without the corner test. One that starts outside
    // may still cross the screen, which shows when the corners fall on different sides.
    const bool onScreen = line.originX > 0.0f && line.originX < w && line.originY > 0.0f && line.originY < h;
    if (!onScreen) {
        int32_t inside = 0;
        const float corners[4][2] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
        for (const auto& corner : corners)
            inside += OcclusionInside(line, corner[0], corner[1]) >= 0.0f;
        if (inside == 0 || inside == 4) {
            // The whole screen on one side: outside fails, inside the line cuts nothing.
            return OcclusionInside(line, w * 0.5f, h * 0.5f) >= 0.0f;
        }
    }
    CActiveOccluder& out = *o.out;
    if (out.lineCount >= CBoxOcclusion::kMaxLines)
        return false;
    out.lines[out.lineCount++] = line;
    return true;
}

}  // namespace

// The outline is written as it is found, so after false `out` may hold part of one.
// PrepareFrameFor passes its next free slot and counts it only on true.
bool CBoxOcclusion::ProjectOccluder(const COccluder& occluder, CActiveOccluder& out)
{
    out.lineCount = 0;
    const CVector centre(occluder.x, occluder.y, occluder.z);
    const CVector cc = ToCameraSpace(centre);
    if (cc.z <= kOcclusionBehind || cc.z > 300.0f || cc.z < -150.0f)
        return false;
    // The extents start inside out, so the first projected edge sets all four.
    OcclusionOutline o = {&out, {}, 999999.9f, 999999.9f, -999999.9f, -999999.9f};
    ToScreen(cc, o.centreScreen.x, o.centreScreen.y);
    // Moves the comparison depth back behind the centre: a 40 by 20 box centred at depth 100 gets
    // 114, and only things beyond that can be hidden by it.
    out.depth = cc.z + 0.35f * OcclusionLargerExtent(occluder);

    const float heading = static_cast<float>(occluder.heading) * 6.2831853f / 65535.0f;
    // At heading 0 the first axis is (1, 0, 0) and the second (0, -1, 0). The half sizes below
    // follow the same order: length, width, height.
    const CVector axis[3] = {CVector(std::cos(heading), std::sin(heading), 0.0f),
                             CVector(std::sin(heading), -std::cos(heading), 0.0f), CVector(0.0f, 0.0f, 1.0f)};
    const float half[3] = {occluder.length * 0.5f, occluder.width * 0.5f, occluder.height * 0.5f};
    const CVector& eye = ms_view.position;
    // Whether the face on the side `sign` of axis i looks toward the camera.
    auto facing = [&](int32_t i, float sign) {
        // The face looks toward the camera when the eye lies on the outer side of its plane, which
        // makes this product negative.
        const CVector normal = axis[i] * sign;
        return DotProduct(centre + normal * half[i] - eye, normal) < 0.0f;
    };
    auto corner = [&](float s0, float s1, float s2) {
        return centre + axis[0] * (s0 * half[0]) + axis[1] * (s1 * half[1]) + axis[2] * (s2 * half[2]);
    };
    // Each edge runs along axis i between the faces of the other two axes' signs.
    for (int32_t i = 0; i < 3; ++i) {
        // For i = 0 the edges run along the length, and j and k pick the side and the top or
        // bottom they lie on. Four sign pairs on three axes visit all twelve edges.
        const int32_t j = (i + 1) % 3, k = (i + 2) % 3;
        for (float sj : {-1.0f, 1.0f})
            for (float sk : {-1.0f, 1.0f}) {
                // An edge belongs to the silhouette only where a face seen by the camera meets one
                // that is not.
                if (facing(j, sj) == facing(k, sk))
                    continue;
                float s[3];
                s[j] = sj;
                s[k] = sk;
                s[i] = -1.0f;
                const CVector a = corner(s[0], s[1], s[2]);
                s[i] = 1.0f;
                const CVector b = corner(s[0], s[1], s[2]);
                if (!OcclusionAddOutlineEdge(o, a, b))
                    return false;
            }
    }
    // On a 1280 by 720 screen the outline must span at least 128 by 50.4 pixels. With the camera
    // inside the box no face looks toward it, no edge is added, and the extents, still inside out,
    // fail here.
    return o.maxX - o.minX >= 0.1f * ms_view.width && o.maxY - o.minY >= 0.07f * ms_view.height;
}

// ---- 4. The frame's set-up ----

void CBoxOcclusion::PrepareFrame()
{
    RendererServices& services = RendererServices_Get();
    RendererView camera;
    BoxOcclusionView view;
    const bool known = services.CameraView(camera);
    if (known) {
        view.right = camera.right;
        view.up = camera.up;
        view.at = camera.at;
        view.position = camera.position;
        view.viewWindowX = camera.viewWindowX;
        view.viewWindowY = camera.viewWindowY;
        view.width = camera.screenWidth;
        view.height = camera.screenHeight;
        view.fieldOfView = camera.fieldOfView;
    }
    // A parallel view (the shadow map's) has no perspective for the outlines to follow.
    const rw::Camera* engineCamera = gCamera.rwCamera;
    const bool parallel = engineCamera && engineCamera->projection == rw::Camera::PARALLEL;
    // Called even when inactive, because PrepareFrameFor is what clears the last frame's outlines.
    PrepareFrameFor(view, known && !parallel && !gModelViewerActive && services.CurrentArea() == 0);
}

void CBoxOcclusion::PrepareFrameFor(const BoxOcclusionView& view, bool active)
{
    // Cleared before any return: the old outlines belong to the old view, and with a count of zero
    // the visibility tests hide nothing.
    ms_activeCount = 0;
    // Written as negated comparisons so that a NaN is refused along with zero and negative values.
    // The view window values are divisors in ToScreen.
    if (!active || !(view.width > 0.0f) || !(view.height > 0.0f) || !(view.viewWindowX > 0.0f) ||
        !(view.viewWindowY > 0.0f))
        return;
    ms_view = view;

    // Far list: a few a frame, on from where the last frame stopped.
    if (ms_farCursor == -1) {
        ms_farCursor = ms_farList;
        ms_farCursorPrevious = -1;
    }
    // The cursor outlives the frame, so 1000 far occluders take 63 frames to go through. At the
    // end of the list the scan stops short and starts again from the head next frame.
    for (int32_t n = 0; n < kFarScanPerFrame && ms_farCursor != -1; ++n) {
        const int16_t index = ms_farCursor;
        COccluder& o = ms_occluders[index];
        // Read before the occluder moves to the near list, since that overwrites its link.
        const int16_t next = o.next;
        if (OcclusionIsNear(o)) {
            if (ms_farCursorPrevious == -1)
                ms_farList = next;
            else
                ms_occluders[ms_farCursorPrevious].next = next;
            o.next = ms_nearList;
            ms_nearList = index;
        } else {
            // Only an occluder that stays becomes the previous one; after a removal the earlier
            // one is still the predecessor of `next`.
            ms_farCursorPrevious = index;
        }
        ms_farCursor = next;
    }
    if (ms_farCursor == -1)
        ms_farCursorPrevious = -1;

    // Near list: every one projected; those gone far move back.
    int16_t previous = -1;
    for (int16_t index = ms_nearList; index != -1;) {
        COccluder& o = ms_occluders[index];
        const int16_t next = o.next;
        // A failed projection leaves the count alone, so the next occluder overwrites that slot.
        // Once all 48 slots are taken nothing more is projected, but the walk goes on so that far
        // occluders still leave the list.
        if (ms_activeCount < kMaxActive && ProjectOccluder(o, ms_active[ms_activeCount]))
            ++ms_activeCount;
        if (OcclusionIsNear(o)) {
            previous = index;
        } else {
            if (previous == -1)
                ms_nearList = next;
            else
                ms_occluders[previous].next = next;
            // Returning to the head of the far list needs the same care for a waiting scan as in
            // AddOccluder.
            o.next = ms_farList;
            if (ms_farCursor == ms_farList && ms_farCursorPrevious == -1 && ms_farCursor != -1)
                ms_farCursorPrevious = index;
            ms_farList = index;
        }
        index = next;
    }

    // An occluder inside a nearer one's outline hides nothing more.
    for (int32_t j = 0; j < ms_activeCount; ++j) {
        for (int32_t k = 0; k < ms_activeCount; ++k) {
            if (j == k || !(ms_active[k].depth < ms_active[j].depth))
                continue;
            const CActiveOccluder& far = ms_active[j];
            const CActiveOccluder& near = ms_active[k];
            bool covered = far.lineCount == 0 || near.lineCount == 0;
            for (int32_t l = 0; !covered && l < far.lineCount; ++l) {
                const COccluderLine& line = far.lines[l];
                // The area inside all the lines is convex, so an edge lies within it when both its
                // ends do. The first edge with an end outside stops the loop with `covered` still
                // false.
                if (!OcclusionInsideAll(near, line.originX, line.originY, 0.0f) ||
                    !OcclusionInsideAll(near, line.originX + line.dirX * line.length,
                                        line.originY + line.dirY * line.length, 0.0f))
                    break;
                covered = l == far.lineCount - 1;
            }
            if (!covered)
                continue;
            // Shifts the later entries down one slot, which keeps their order and leaves no gap
            // below ms_activeCount.
            std::copy(ms_active + j + 1, ms_active + ms_activeCount, ms_active + j);
            --ms_activeCount;
            --j;  // the slot that moved into j is looked at next
            break;
        }
    }
}

// ---- 5. The visibility tests ----

bool CBoxOcclusion::IsPointHidden(const CVector& point, float radius)
{
    if (ms_activeCount == 0)
        return false;
    const CVector c = ToCameraSpace(point);
    if (c.z <= kOcclusionBehind)
        return false;
    float sx, sy;
    ToScreen(c, sx, sy);
    // The sphere's radius in pixels: a radius of 2 at depth 100 on a 1280 wide screen with a field
    // of view of 70 gives 25.6.
    const float margin = radius * OcclusionUnitSize(c.z);
    for (int32_t i = 0; i < ms_activeCount; ++i) {
        const CActiveOccluder& o = ms_active[i];
        // The occluder has to lie in front of nearly the whole sphere: for a radius of 2 at depth
        // 100 its depth must be under 98.3.
        if (!(o.depth < c.z - 0.85f * radius))
            continue;
        // An accepted occluder without lines has the whole screen inside its outline. Otherwise
        // one occluder must cover the circle alone; two that each cover half do not hide it.
        if (o.lineCount == 0 || OcclusionInsideAll(o, sx, sy, margin))
            return true;
    }
    return false;
}

bool CBoxOcclusion::IsEntityHidden(CEntity* entity)
{
    if (ms_activeCount == 0 || !entity)
        return false;
    const float radius = entity->GetBoundRadius();
    const CVector c = ToCameraSpace(entity->GetBoundCentre());
    if (c.z <= kOcclusionBehind)
        return false;
    float sx, sy;
    ToScreen(c, sx, sy);
    // A tenth is taken off the radius, so an entity passes this test slightly sooner than a point
    // with the same radius would.
    const float margin = 0.9f * radius * OcclusionUnitSize(c.z);
    for (int32_t i = 0; i < ms_activeCount; ++i) {
        const CActiveOccluder& o = ms_active[i];
        if (!(o.depth < c.z - 0.85f * radius))
            continue;
        if (o.lineCount == 0 || OcclusionInsideAll(o, sx, sy, margin))
            return true;
        // With even the centre outside, the corners are not worth fetching for this occluder.
        if (!OcclusionInsideAll(o, sx, sy, 0.0f))
            continue;
        // The centre is inside but the sphere reaches out: four corners of the box decide.
        CVector corners[8];
        entity->GetBoundBoxCorners(corners);
        bool all = true;
        for (int32_t index : {0, 3, 6, 5}) {
            const CVector cc = ToCameraSpace(corners[index]);
            if (cc.z <= kOcclusionBehind)
                continue;
            float cx, cy;
            ToScreen(cc, cx, cy);
            // One corner outside rules out this occluder only; the outer loop goes on to the next.
            if (!OcclusionInsideAll(o, cx, cy, 0.0f)) {
                all = false;
                break;
            }
        }
        if (all)
            return true;
    }
    return false;
}

// ---- 6. The debug outlines ----

void CBoxOcclusion::RenderDebug()
{
    // Bit 0x200 of the millisecond clock changes every 512 ms, so the lines show for about half a
    // second and vanish for as long.
    if (!ms_debug || (CTimer::GetTimeInMilliseconds() & 0x200) == 0)
        return;
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(uintptr_t{1}));
    // Without the depth test the outlines show through the scene in front of them.
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(uintptr_t{0}));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(uintptr_t{1}));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t{rwBLENDONE}));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t{rwBLENDONE}));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    for (int32_t i = 0; i < ms_activeCount; ++i)
        for (int32_t l = 0; l < ms_active[i].lineCount; ++l) {
            const COccluderLine& line = ms_active[i].lines[l];
            RwIm2DVertex v[2] = {};
            const float ends[2][2] = {{line.originX, line.originY},
                                      {line.originX + line.dirX * line.length, line.originY + line.dirY * line.length}};
            for (int32_t e = 0; e < 2; ++e) {
                RwIm2DVertexSetScreenX(&v[e], ends[e][0]);
                RwIm2DVertexSetScreenY(&v[e], ends[e][1]);
                RwIm2DVertexSetScreenZ(&v[e], RwIm2DGetNearScreenZ());
                RwIm2DVertexSetRecipCameraZ(&v[e], 1.0f);
                RwIm2DVertexSetIntRGBA(&v[e], 255, 255, 0, 255);
            }
            RwIm2DRenderLine(v, 2, 0, 1);
        }
    // Puts back the states changed above, which would otherwise carry over into later drawing.
    RwHelper_SetDefaultRenderStates();
}
