// The collision subsystem.
//
// 1. Start-up and the triangle-plane cache
// 2. Primitive helpers: projected point-in-triangle, nearest points
// 3. Boolean primitives
// 4. Contact primitives
// 5. Line tests against models

#include "streaming/Collision.h"

#include <cmath>
#include <cstring>

#include "platform/rw/Core.h"
#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "streaming/ColModel.h"
#include "streaming/CollisionStore.h"
#include "streaming/ColPoint.h"

// 1. Start-up and the triangle-plane cache ------------------------------------------

int32_t CCollision::levelInMemory;
// One cache shared by the models' triangle planes. Each link sits on one of two lists, used (most
// recently needed first) or free, and a model with planes holds exactly one used link. The number
// of links therefore limits how many models can have planes at once.
CTrianglePlaneCache CCollision::ms_planeCache;

// Rebuilds both lists without freeing any model's planes, so it must run while no model holds any:
// a link remembered by such a model would end up on the free list.
void CTrianglePlaneCache::Reset()
{
    // The initialiser order is model, prev, next. The heads and tails are sentinels that carry no
    // model, which spares Unlink and InsertAfter any null checks.
    usedHead = {nullptr, nullptr, &usedTail};
    usedTail = {nullptr, &usedHead, nullptr};
    freeHead = {nullptr, nullptr, &freeTail};
    freeTail = {nullptr, &freeHead, nullptr};
    // Each link goes in directly behind the head, so counting down leaves links[0] first on the
    // free list.
    for (int32_t i = kTrianglePlaneCacheSize - 1; i >= 0; --i) {
        links[i].model = nullptr;
        InsertAfter(&freeHead, &links[i]);
    }
}

int32_t CTrianglePlaneCache::CountUsed() const
{
    int32_t count = 0;
    for (const CTrianglePlaneCacheLink* l = usedHead.next; l != &usedTail; l = l->next)
        ++count;
    return count;
}

// The link's own prev and next keep their old values, so it must be inserted somewhere before it
// is walked or unlinked again. It must be on a list when passed in.
void CTrianglePlaneCache::Unlink(CTrianglePlaneCacheLink* link)
{
    link->prev->next = link->next;
    link->next->prev = link->prev;
}

// where may be a head or an ordinary link but not a tail, whose next is null. where->next is read
// into the link before it is overwritten; the other order would lose the rest of the list.
void CTrianglePlaneCache::InsertAfter(CTrianglePlaneCacheLink* where, CTrianglePlaneCacheLink* link)
{
    link->prev = where;
    link->next = where->next;
    where->next->prev = link;
    where->next = link;
}

void CCollision::Init()
{
    ms_planeCache.Reset();
    levelInMemory = 0;
    CCollisionStore::Initialise();
}

// The vertex order decides the facing: a (0,0,0), b (1,0,0), c (0,1,0) give normal (0,0,-1), dist
// 0 and dir 5. CollisionPointInTriangle relies on dir matching this normal, so the two must change
// together.
void CColTrianglePlane::Set(const CVector& a, const CVector& b, const CVector& c)
{
    normal = CrossProduct(c - a, b - a);
    normal.Normalise();
    dist = DotProduct(normal, a);
    const float ax = std::fabs(normal.x);
    const float ay = std::fabs(normal.y);
    const float az = std::fabs(normal.z);
    // The strict comparisons settle ties: a normal with equal x and y and no z fails the first
    // test and is classed as y.
    if (ax > ay && ax > az)
        dir = normal.x >= 0.0f ? 0 : 1;
    else if (ay > az)
        dir = normal.y >= 0.0f ? 2 : 3;
    else
        dir = normal.z >= 0.0f ? 4 : 5;
}

// The link lives in the extra record after the last plane, so numTriangles must not change while
// planes exist or the wrong bytes would be read back. memcpy is used because that record is typed
// as a plane and need not be aligned for a pointer.
void CColModel::SetPlaneLink(CTrianglePlaneCacheLink* link)
{
    memcpy(&trianglePlanes[numTriangles], &link, sizeof link);
}

CTrianglePlaneCacheLink* CColModel::GetPlaneLink() const
{
    CTrianglePlaneCacheLink* link;
    memcpy(&link, &trianglePlanes[numTriangles], sizeof link);
    return link;
}

// Makes the planes available and marks this model as the most recently used. It may free another
// model's planes to make room, so a trianglePlanes pointer taken earlier from a different model
// must not be relied on afterwards. On a failed allocation trianglePlanes stays null, which
// callers have to check.
void CColModel::EnsureTrianglePlanes()
{
    if (numTriangles <= 0 || !triangles || !vertices)
        return;
    CTrianglePlaneCache& cache = CCollision::ms_planeCache;
    // Already cached: moving the link to the front of the used list is all that keeps it from
    // being evicted early.
    if (trianglePlanes) {
        CTrianglePlaneCacheLink* link = GetPlaneLink();
        CTrianglePlaneCache::Unlink(link);
        CTrianglePlaneCache::InsertAfter(&cache.usedHead, link);
        return;
    }
    if (cache.freeHead.next == &cache.freeTail) {
        // Evict the least recently used model.
        CTrianglePlaneCacheLink* oldest = cache.usedTail.prev;
        // FreeTrianglePlanes rather than RemoveTrianglePlanes, because the link is moved by hand
        // just below. The victim cannot be this model, which has no planes at this point.
        oldest->model->FreeTrianglePlanes();
        CTrianglePlaneCache::Unlink(oldest);
        CTrianglePlaneCache::InsertAfter(&cache.freeHead, oldest);
    }
    // After an eviction this is the link just released, as it was put at the front of the free
    // list. Its model field still names the evicted model until it is set below.
    CTrianglePlaneCacheLink* link = cache.freeHead.next;
    CTrianglePlaneCache::Unlink(link);
    ComputeTrianglePlanes();
    // The link is already off the free list, so it has to be put back here or the cache would
    // shrink by one for each failure.
    if (!trianglePlanes) {
        link->model = nullptr;
        CTrianglePlaneCache::InsertAfter(&cache.freeHead, link);
        return;
    }
    link->model = this;
    CTrianglePlaneCache::InsertAfter(&cache.usedHead, link);
    SetPlaneLink(link);
}

void CColModel::RemoveTrianglePlanes()
{
    if (!trianglePlanes)
        return;
    // The link is stored inside the plane array, so it must be read before FreeTrianglePlanes
    // releases that array.
    CTrianglePlaneCacheLink* link = GetPlaneLink();
    CTrianglePlaneCache::Unlink(link);
    link->model = nullptr;
    CTrianglePlaneCache::InsertAfter(&CCollision::ms_planeCache.freeHead, link);
    FreeTrianglePlanes();
}

// Overwrites trianglePlanes without freeing it, so the model must hold no planes yet. The vertices
// and triangles must exist; EnsureTrianglePlanes checks both.
void CColModel::ComputeTrianglePlanes()
{
    // 12 triangles take 13 records: planes 0 to 11, then record 12 for the cache link.
    const size_t count = static_cast<size_t>(numTriangles) + 1;
    trianglePlanes = static_cast<CColTrianglePlane*>(
        rw::engineMalloc(count * sizeof(CColTrianglePlane), rw::MEMHINT_EVENT));
    if (!trianglePlanes) {
        DebugLog("[Error]: no memory for %d triangle planes\n", numTriangles);
        return;
    }
    for (int32_t i = 0; i < numTriangles; ++i) {
        const CColTriangle& t = triangles[i];
        trianglePlanes[i].Set(vertices[t.a], vertices[t.b], vertices[t.c]);
    }
}

// Releases the array but leaves the cache link on its list, so the caller must deal with the link.
// The null pointer is what marks a model as not cached.
void CColModel::FreeTrianglePlanes()
{
    rw::engineFree(trianglePlanes);
    trianglePlanes = nullptr;
}

void CCollision::DrawColModel(const CMatrix&, const CColModel&) {}

// 2. Primitive helpers --------------------------------------------------------------

namespace {

// The two coordinates a plane's dominant axis leaves, and the vertex order that makes
// the edge tests below agree with the plane's facing.
void CollisionProject(const CVector& v, uint8_t dir, float& u, float& w)
{
    // The remaining axes are taken in cyclic order, so the sign of a 2D cross product matches the
    // sign of the dropped component of the normal. The point (1, 2, 3) becomes (3, 1) for y, (1,
    // 2) for z and (2, 3) for x.
    if (dir == 2 || dir == 3) {
        u = v.z;
        w = v.x;
    } else if (dir == 4 || dir == 5) {
        u = v.x;
        w = v.y;
    } else {
        u = v.y;
        w = v.z;
    }
}

// A triangle of no area (repeated or collinear vertices) gets a made-up plane; without
// this check its edge tests all come out 0 and every point of that plane would count
// as inside it.
bool CollisionDegenerate(const CVector& a, const CVector& b, const CVector& c)
{
    // Compared with exactly zero, so a very thin triangle still counts as having area.
    return CrossProduct(c - a, b - a).MagnitudeSqr() == 0.0f;
}

// Points on an edge are inside.
bool CollisionPointInTriangle(const CVector& p, const CVector& a, const CVector& b, const CVector& c, uint8_t dir)
{
    if (CollisionDegenerate(a, b, c))
        return false;
    // For a negative facing a, b, c already run counter-clockwise in the projected plane; for a
    // positive one b and c are swapped to get the same winding. The signs in the edge tests hold
    // for that winding alone.
    const bool abc = dir == 1 || dir == 3 || dir == 5;
    const CVector& v1 = abc ? b : c;
    const CVector& v2 = abc ? c : b;
    float pu, pv, u0, w0, u1, w1, u2, w2;
    CollisionProject(p, dir, pu, pv);
    CollisionProject(a, dir, u0, w0);
    CollisionProject(v1, dir, u1, w1);
    CollisionProject(v2, dir, u2, w2);
    auto cross = [](float au, float av, float bu, float bv) { return au * bv - av * bu; };
    // Example with a (0,0,0), b (1,0,0), c (0,1,0), dir 5 and p (0.25, 0.25, 0): the three
    // products are 0.25, -0.25 and 0.5, so p is inside. The middle edge runs from the first vertex
    // to the third, against the winding, hence its reversed sign.
    return cross(u1 - u0, w1 - w0, pu - u0, pv - w0) >= 0.0f && cross(u2 - u0, w2 - w0, pu - u0, pv - w0) <= 0.0f &&
           cross(u2 - u1, w2 - w1, pu - u1, pv - w1) >= 0.0f;
}

// The nearest point of a triangle to q by the edge classification; false when the
// classification finds none (q's projection lies outside in a way no edge claims).
bool CollisionNearestOnTriangle(const CVector& q, const CVector& a, const CVector& b, const CVector& c,
                                const CColTrianglePlane& plane, CVector& nearest)
{
    const CVector ab = b - a;
    const float len = ab.Magnitude();
    // Checked before the division by len.
    if (!(len > 0.0f) || CollisionDegenerate(a, b, c))
        return false;
    // Sets up 2D axes in the triangle's plane with a as origin: u runs along ab and w points to
    // the side c is on. So b is (len, 0), c is (cx, cy) and q projects to (px, py).
    const CVector u = ab * (1.0f / len);
    const CVector w = CrossProduct(u, plane.normal);
    const CVector aq = q - a;
    const CVector ac = c - a;
    const float px = DotProduct(aq, u), py = DotProduct(aq, w);
    const float cx = DotProduct(ac, u), cy = DotProduct(ac, w);
    // One edge function each for ab, ac and bc, not negative when q is on the inner side. For a
    // (0,0,0), b (1,0,0), c (0,1,0) and q (0.25, 0.25, 2) they are 0.25, 0.25 and 0.5, so q
    // projects into the face and the nearest point is (0.25, 0.25, 0).
    const float e0 = len * py;
    const float e1 = px * cy - cx * py;
    const float e2 = (cx - len) * py - (px - len) * cy;
    const int32_t count = (e0 >= 0.0f) + (e1 >= 0.0f) + (e2 >= 0.0f);
    switch (count) {
    case 3:
        nearest = q - plane.normal * (DotProduct(plane.normal, q) - plane.dist);
        return true;
    // Outside one edge: the nearest point is sought on that edge. With the same triangle, q (0.5,
    // -1, 0) makes just e0 negative and gives (0.5, 0, 0) on ab.
    case 2:
        if (e0 < 0.0f)
            ClosestPointOnSegment(a, b, q, nearest);
        else if (e1 < 0.0f)
            ClosestPointOnSegment(a, c, q, nearest);
        else
            ClosestPointOnSegment(b, c, q, nearest);
        return true;
    case 1:
        // Outside two edges: the vertex those two edges share is taken.
        nearest = e0 >= 0.0f ? c : (e1 >= 0.0f ? b : a);
        return true;
    default:
        return false;
    }
}

}  // namespace

// t is the projection before dividing by the squared length, so it is compared with lenSq and not
// with 1. For a segment (0,0,0) to (4,0,0) and point (1,3,0), t is 4 of 16, nearest is (1,0,0) and
// the result is 3. A segment of no length gives t 0 and returns start, so the division is not
// reached.
float ClosestPointOnSegment(const CVector& start, const CVector& end, const CVector& point, CVector& nearest)
{
    const CVector d = end - start;
    const float t = DotProduct(d, point - start);
    const float lenSq = d.MagnitudeSqr();
    if (t <= 0.0f)
        nearest = start;
    else if (t >= lenSq)
        nearest = end;
    else
        nearest = start + d * (t / lenSq);
    return (point - nearest).Magnitude();
}

float SegmentDistance(const CVector& start, const CVector& end, const CVector& point)
{
    CVector nearest;
    return ClosestPointOnSegment(start, end, point, nearest);
}

float DistanceToLineSegment(const CVector& start, const CVector& end, const CVector& point)
{
    return SegmentDistance(start, end, point);
}

// A quadratic whose leading coefficient is 1 because direction is unit length; any other length
// gives wrong points. From (-3,0,0) along +x at a unit sphere about the origin, b is -6, c is 8
// and disc is 4, so the ray enters after 2 at x -1 and leaves after 4 at x 1.
bool CColSphere::IntersectRay(const CVector& start, const CVector& direction, CVector& entry, CVector& exit) const
{
    const CVector w = start - center;
    const float b = 2.0f * DotProduct(w, direction);
    const float c = w.MagnitudeSqr() - radius * radius;
    const float disc = b * b - 4.0f * c;
    if (disc < 0.0f)
        return false;
    const float root = std::sqrt(disc);
    entry = start + direction * ((-b - root) * 0.5f);
    exit = start + direction * ((root - b) * 0.5f);
    return true;
}

// 3. Boolean primitives -------------------------------------------------------------

bool CCollision::TestSphereBox(const CColSphere& sphere, const CColBox& box)
{
    const CVector& c = sphere.center;
    const float r = sphere.radius;
    // Compares the box around the sphere, so near an edge or corner it can say true without
    // contact. For a box from 0 to 1 and a sphere of radius 1 at (1.9, 1.9, 0.5) each axis
    // overlaps, although the nearest edge is about 1.27 away.
    return !(c.x + r < box.min.x || c.x - r > box.max.x || c.y + r < box.min.y || c.y - r > box.max.y ||
             c.z + r < box.min.z || c.z - r > box.max.z);
}

namespace {

bool CollisionStrictlyInside(const CVector& p, const CColBox& box)
{
    return box.min.x < p.x && p.x < box.max.x && box.min.y < p.y && p.y < box.max.y && box.min.z < p.z &&
           p.z < box.max.z;
}

// The six faces in test order: axis, which bound, outward normal sign.
struct CollisionBoxFace
{
    int32_t axis;
    bool isMax;
};
// The order matters when a line crosses two faces at the same fraction: ProcessLineBox keeps the
// earlier one.
constexpr CollisionBoxFace kCollisionBoxFaces[6] = {{0, false}, {0, true}, {1, false},
                                                    {1, true},  {2, false}, {2, true}};

float CollisionAxis(const CVector& v, int32_t axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

// Where the segment crosses a face plane strictly, at a point strictly inside the
// face's ranges on the other two axes.
bool CollisionCrossFace(const CColLine& line, const CColBox& box, const CollisionBoxFace& face, float& t,
                        CVector& at)
{
    const float plane = CollisionAxis(face.isMax ? box.max : box.min, face.axis);
    const float a0 = CollisionAxis(line.p0, face.axis), a1 = CollisionAxis(line.p1, face.axis);
    // A negative product means the ends lie strictly on opposite sides, so a1 - a0 is not zero and
    // t falls between 0 and 1. With the plane at 2 and ends at 0 and 8 the product is -12 and t is
    // 0.25.
    if (!((plane - a0) * (plane - a1) < 0.0f))
        return false;
    t = (plane - a0) / (a1 - a0);
    at = line.p0 + (line.p1 - line.p0) * t;
    for (int32_t other = 0; other < 3; ++other) {
        if (other == face.axis)
            continue;
        const float v = CollisionAxis(at, other);
        // t and at are already written when this fails, so callers may use them just when the
        // result is true.
        if (!(CollisionAxis(box.min, other) < v && v < CollisionAxis(box.max, other)))
            return false;
    }
    return true;
}

}  // namespace

namespace {

// Whether the segment stays out of the sphere about the box's corners: then no point of it
// is inside the box. Most lines a scan tests pass far from most boxes; the margin keeps a
// rounding at the sphere's edge on the side of the full test.
bool CollisionSegmentMissesBoxSphere(const CColLine& line, const CColBox& box)
{
    const CVector centre = (box.min + box.max) * 0.5f;
    const float radiusSq = ((box.max - box.min) * 0.5f).MagnitudeSqr();
    const CVector d = line.p1 - line.p0;
    const float length = d.MagnitudeSqr();
    // Finds the point of the segment nearest the centre. length is a squared length, and a segment
    // of no length falls back to its start.
    float t = length > 0.0f ? DotProduct(centre - line.p0, d) / length : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // For a box from -1 to 1 on each axis radiusSq is 3 and the limit 3.0031, so a segment that
    // stays 2 away (squared 4) is rejected.
    return (line.p0 + d * t - centre).MagnitudeSqr() > radiusSq * 1.001f + 1.0e-4f;
}

}  // namespace

// Bounds are strict, so merely touching a face does not count. The end points are tested first
// because a segment wholly inside crosses no face. A flat box has no strict inside, but a line
// passing through it still crosses its two coinciding faces.
bool CCollision::TestLineBox(const CColLine& line, const CColBox& box)
{
    if (CollisionSegmentMissesBoxSphere(line, box))
        return false;
    if (CollisionStrictlyInside(line.p0, box) || CollisionStrictlyInside(line.p1, box))
        return true;
    for (const CollisionBoxFace& face : kCollisionBoxFaces) {
        float t;
        CVector at;
        if (CollisionCrossFace(line, box, face, t, at))
            return true;
    }
    return false;
}

namespace {

// The crossing fraction of a segment with a triangle's plane; false when both ends lie
// strictly on one side or the segment runs parallel to the plane.
bool CollisionCrossPlane(const CColLine& line, const CColTrianglePlane& plane, float& t)
{
    // Signed distances of the two ends. With 3 and -1, along is -4 and t is 0.75. An end exactly
    // on the plane counts as a crossing, with t 0 or 1, while a segment lying in the plane is
    // refused through along, which also guards the division.
    const float s0 = DotProduct(plane.normal, line.p0) - plane.dist;
    const float s1 = DotProduct(plane.normal, line.p1) - plane.dist;
    const float along = DotProduct(plane.normal, line.p1 - line.p0);
    if (s0 * s1 > 0.0f || along == 0.0f)
        return false;
    t = -s0 / along;
    return true;
}

}  // namespace

// plane must be the one computed from this same triangle, since its dir chooses the projection for
// the inside test. Either side of the triangle can be hit.
bool CCollision::TestLineTriangle(const CColLine& line, const CVector* vertices, const CColTriangle& triangle,
                                  const CColTrianglePlane& plane)
{
    float t;
    if (!CollisionCrossPlane(line, plane, t))
        return false;
    const CVector p = line.p0 + (line.p1 - line.p0) * t;
    return CollisionPointInTriangle(p, vertices[triangle.a], vertices[triangle.b], vertices[triangle.c], plane.dir);
}

bool CCollision::TestSphereTriangle(const CColSphere& sphere, const CVector* vertices, const CColTriangle& triangle,
                                    const CColTrianglePlane& plane)
{
    // No point of the triangle is nearer than its plane, so this cheap check can reject before the
    // edge work.
    if (std::fabs(DotProduct(plane.normal, sphere.center) - plane.dist) > sphere.radius)
        return false;
    CVector nearest;
    if (!CollisionNearestOnTriangle(sphere.center, vertices[triangle.a], vertices[triangle.b], vertices[triangle.c],
                                    plane, nearest))
        return false;
    // Strict, so a sphere that just touches the triangle does not count.
    return (sphere.center - nearest).Magnitude() < sphere.radius;
}

// 4. Contact primitives -------------------------------------------------------------

bool CCollision::ProcessSphereBox(const CColSphere& sphere, const CColBox& box, CColPoint& point, float& minDistSq)
{
    if (!TestSphereBox(sphere, box))
        return false;
    const CVector& c = sphere.center;
    const bool within = box.min.x <= c.x && c.x <= box.max.x && box.min.y <= c.y && c.y <= box.max.y &&
                        box.min.z <= c.z && c.z <= box.max.z;
    if (within) {
        const CVector d = c - (box.min + box.max) * 0.5f;
        const float distSq = d.MagnitudeSqr();
        if (distSq >= minDistSq)
            return false;
        // A centre exactly at the box's centre has no direction out: take up.
        const CVector normal = distSq > 0.0f ? d * (1.0f / std::sqrt(distSq)) : CVector(0.0f, 0.0f, 1.0f);
        point.point = c - normal;
        point.normal = normal;
        point.surfaceA = sphere.surface;
        point.pieceA = sphere.piece;
        point.surfaceB = box.surface;
        point.pieceB = box.piece;
        float depth = 0.0f;
        for (int32_t axis = 0; axis < 3; ++axis) {
            const float ca = CollisionAxis(c, axis);
            const float face = CollisionAxis(d, axis) > 0.0f ? CollisionAxis(box.max, axis) - ca
                                                              : ca - CollisionAxis(box.min, axis);
            if (axis == 0 || face >= depth)
                depth = face;
        }
        point.depth = depth;
        return true;
    }
    // Clamping the centre to the box gives the nearest box point. For a box from -1 to 1 and a
    // sphere of radius 1 at (1.5, 0, 0.2) that is (1, 0, 0.2), with distance 0.5, normal (1, 0, 0)
    // and depth 0.5. The centre is outside on at least one axis here, so dist is not zero when it
    // divides below.
    const CVector q(std::fmin(std::fmax(c.x, box.min.x), box.max.x), std::fmin(std::fmax(c.y, box.min.y), box.max.y),
                    std::fmin(std::fmax(c.z, box.min.z), box.max.z));
    const CVector d = c - q;
    const float distSq = d.MagnitudeSqr();
    if (distSq >= minDistSq)
        return false;
    const float dist = std::sqrt(distSq);
    point.point = q;
    point.normal = d * (1.0f / dist);
    point.surfaceA = sphere.surface;
    point.pieceA = sphere.piece;
    point.surfaceB = box.surface;
    point.pieceB = box.piece;
    point.depth = sphere.radius - dist;
    minDistSq = distSq;
    return true;
}

// Takes the nearest of the face crossings. A segment that starts inside is reported where it
// leaves, and one wholly inside gives no contact although TestLineBox says true. point and
// minFraction change just when the result is true, so one pair can be passed through many volumes
// to keep the nearest hit.
bool CCollision::ProcessLineBox(const CColLine& line, const CColBox& box, CColPoint& point, float& minFraction)
{
    float best = 1.0f;
    bool found = false;
    int32_t bestFace = 0;
    CVector bestAt(0.0f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 6; ++i) {
        float t;
        CVector at;
        if (!CollisionCrossFace(line, box, kCollisionBoxFaces[i], t, at))
            continue;
        // Strict, so the first face in the table wins a tie.
        if (t < best) {
            best = t;
            bestFace = i;
            bestAt = at;
            found = true;
        }
    }
    if (!found || !(best < minFraction))
        return false;
    const CollisionBoxFace& face = kCollisionBoxFaces[bestFace];
    const float sign = face.isMax ? 1.0f : -1.0f;
    point.point = bestAt;
    point.normal = CVector(face.axis == 0 ? sign : 0.0f, face.axis == 1 ? sign : 0.0f, face.axis == 2 ? sign : 0.0f);
    point.surfaceA = 0;
    point.pieceA = 0;
    point.surfaceB = box.surface;
    point.pieceB = box.piece;
    minFraction = best;
    return true;
}

// Solves for the fraction along the segment directly, so the direction need not be unit length.
// From (-3,0,0) to (1,0,0) at a unit sphere about the origin, dd is 16, dm is 12, disc is 16 and t
// is 0.5, which is the point (-1,0,0).
bool CCollision::ProcessLineSphere(const CColLine& line, const CColSphere& sphere, CColPoint& point,
                                   float& minFraction)
{
    const CVector d = line.p1 - line.p0;
    const CVector m = sphere.center - line.p0;
    const float dd = d.MagnitudeSqr();
    if (!(dd > 0.0f))
        return false;
    const float dm = DotProduct(d, m);
    const float disc = dm * dm + dd * (sphere.radius * sphere.radius - m.MagnitudeSqr());
    if (disc < 0.0f)
        return false;
    // Just the smaller root is tried. A segment starting inside the sphere gets a negative t there
    // and is no hit.
    const float t = (dm - std::sqrt(disc)) / dd;
    if (!(t >= 0.0f && t <= 1.0f && t < minFraction))
        return false;
    point.point = line.p0 + d * t;
    CVector normal = point.point - sphere.center;
    normal.Normalise();
    point.normal = normal;
    point.surfaceA = 0;
    point.pieceA = 0;
    point.surfaceB = sphere.surface;
    point.pieceB = sphere.piece;
    minFraction = t;
    return true;
}

// The fraction is checked before the costlier inside test, so triangles behind the best hit drop
// out early. The reported normal is the stored one and is not turned towards the start of the
// line.
bool CCollision::ProcessLineTriangle(const CColLine& line, const CVector* vertices, const CColTriangle& triangle,
                                     const CColTrianglePlane& plane, CColPoint& point, float& minFraction,
                                     CStoredColPoly* poly)
{
    float t;
    if (!CollisionCrossPlane(line, plane, t) || t >= minFraction)
        return false;
    const CVector p = line.p0 + (line.p1 - line.p0) * t;
    const CVector& a = vertices[triangle.a];
    const CVector& b = vertices[triangle.b];
    const CVector& c = vertices[triangle.c];
    if (!CollisionPointInTriangle(p, a, b, c, plane.dir))
        return false;
    point.point = p;
    point.normal = plane.normal;
    point.surfaceA = 0;
    point.pieceA = 0;
    point.surfaceB = triangle.surface;
    point.pieceB = 0;
    // The vertices are stored in the space of the vertices passed in, which is the model's;
    // ProcessVerticalLineAgainstColModel moves them to the world.
    if (poly) {
        poly->verts[0] = a;
        poly->verts[1] = b;
        poly->verts[2] = c;
        poly->valid = true;
    }
    minFraction = t;
    return true;
}

bool CCollision::ProcessSphereTriangle(const CColSphere& sphere, const CVector* vertices,
                                       const CColTriangle& triangle, const CColTrianglePlane& plane, CColPoint& point,
                                       float& minDistSq)
{
    const float s = DotProduct(plane.normal, sphere.center) - plane.dist;
    // The distance to the plane is a lower bound for the distance to the triangle, so s * s above
    // minDistSq cannot improve on the best contact: at s 2 and minDistSq 3, 4 is already too far.
    if (std::fabs(s) > sphere.radius || s * s > minDistSq)
        return false;
    CVector nearest;
    if (!CollisionNearestOnTriangle(sphere.center, vertices[triangle.a], vertices[triangle.b], vertices[triangle.c],
                                    plane, nearest))
        return false;
    const CVector d = sphere.center - nearest;
    const float distSq = d.MagnitudeSqr();
    const float dist = std::sqrt(distSq);
    if (dist >= sphere.radius || distSq >= minDistSq)
        return false;
    CVector normal = d;
    normal.Normalise();
    point.point = nearest;
    point.normal = normal;
    point.surfaceA = sphere.surface;
    point.pieceA = sphere.piece;
    point.surfaceB = triangle.surface;
    point.pieceB = 0;
    point.depth = sphere.radius - dist;
    // Later triangles now have to be strictly nearer, so of two equally near ones the first stays.
    minDistSq = distSq;
    return true;
}

// Tests the remembered world-space triangle again with a new vertical line, which avoids a search
// through the models. The plane is rebuilt since just the vertices are kept. On a hit nothing but
// point.point is written; the normal, surfaces and pieces keep what the caller had. On a miss the
// polygon is marked invalid, so it is not tried again until it is refilled.
bool CCollision::CheckStoredPolyVertical(const CVector& position, CColPoint& point, CStoredColPoly& poly,
                                         float endZ)
{
    if (!poly.valid)
        return false;
    CColTrianglePlane plane;
    plane.Set(poly.verts[0], poly.verts[1], poly.verts[2]);
    CColLine line;
    line.Set(position, CVector(position.x, position.y, endZ));
    float t;
    if (CollisionCrossPlane(line, plane, t)) {
        // x and y are taken over unchanged, and just z is interpolated: from 10 down to 0 with t
        // 0.6 the hit is at z 4.
        const CVector p(position.x, position.y, position.z + t * (endZ - position.z));
        if (CollisionPointInTriangle(p, poly.verts[0], poly.verts[1], poly.verts[2], plane.dir)) {
            point.point = p;
            return true;
        }
    }
    poly.valid = false;
    return false;
}

// Of p1 just z is used; the line is taken to be vertical through p0.
bool CCollision::ProcessVerticalLineCached(const CColLine& line, CColPoint& point, CStoredColPoly& cache)
{
    return CheckStoredPolyVertical(line.p0, point, cache, line.p1.z);
}

// 5. Line tests against models ------------------------------------------------------

namespace {

bool CollisionSeeThrough(uint8_t surface)
{
    return surface == 7 || surface == 8 || surface == 12 || surface == 16 || surface == 31;
}

// The same set as above without 7, a surface that can be seen through but still stops shots.
bool CollisionShootThrough(uint8_t surface) { return surface == 8 || surface == 12 || surface == 16 || surface == 31; }

bool CollisionSkips(uint8_t surface, bool ignoreSeeThrough, bool ignoreShootThrough)
{
    return (ignoreSeeThrough && CollisionSeeThrough(surface)) ||
           (ignoreShootThrough && CollisionShootThrough(surface));
}

// Vertical tests skip just 7 and 8. Surfaces 12, 16 and 31 still catch the line here even when
// see-through ones are ignored.
bool CollisionSkipsVertical(uint8_t surface, bool ignoreSeeThrough)
{
    return ignoreSeeThrough && (surface == 7 || surface == 8);
}

CColBox CollisionBoundingBox(const CColModel& model)
{
    CColBox box;
    // TestLineBox does not read surface or piece, so zeros will do.
    box.Set(model.boundingBox.min, model.boundingBox.max, 0, 0);
    return box;
}

CColBox CollisionGroupBox(const CColTriangleGroup& group)
{
    CColBox box;
    box.Set(group.min, group.max, 0, 0);
    return box;
}

// Triangle runs are checked when a model is filled; a run past the triangles is cut.
int32_t CollisionGroupLast(const CColModel& model, const CColTriangleGroup& group)
{
    // With 10 triangles a last of 12 is cut to 9. If first lies beyond the cut, the loops over the
    // run do nothing.
    return group.last < model.numTriangles ? group.last : model.numTriangles - 1;
}

// Also false when the plane array could not be allocated; the line tests then go on without the
// triangles. Call it before reading trianglePlanes, as an earlier test on another model may have
// evicted them.
bool CollisionHasPlanes(CColModel& model)
{
    model.EnsureTrianglePlanes();
    return model.numTriangles > 0 && model.trianglePlanes && model.vertices && model.triangles;
}

void CollisionToWorld(const CMatrix& matrix, CColPoint& point)
{
    point.point = MultiplyMatrixVector(matrix, point.point);
    // The normal is a direction, so it takes the axes of the matrix without its position.
    point.normal = Multiply3x3(matrix, point.normal);
}

// The working polygon of the vertical test.
CStoredColPoly gCollisionWorkingPoly;

// Whether the world segment stays well out of the sphere about the model's bounding box
// moved by the matrix: then the segment moved into the model misses the box too, and the
// matrix need not be inverted. Only for a matrix whose axes are unit and at right angles
// (false otherwise); the margin is wider than the box test's, for the rounding of the move.
bool CollisionSegmentFarFromModel(const CColLine& line, const CMatrix& matrix, const CColModel& model)
{
    const auto unit = [](const CVector& v) { return std::fabs(v.MagnitudeSqr() - 1.0f) < 1.0e-3f; };
    // With unit axes at right angles the matrix keeps distances, so a radius measured in the model
    // is valid in the world. A scaled matrix would make the comparison below wrong.
    if (!unit(matrix.right) || !unit(matrix.up) || !unit(matrix.at) ||
        std::fabs(DotProduct(matrix.right, matrix.up)) > 1.0e-3f ||
        std::fabs(DotProduct(matrix.right, matrix.at)) > 1.0e-3f ||
        std::fabs(DotProduct(matrix.up, matrix.at)) > 1.0e-3f)
        return false;
    const CVector& lo = model.boundingBox.min;
    const CVector& hi = model.boundingBox.max;
    const CVector centre = MultiplyMatrixVector(matrix, (lo + hi) * 0.5f);
    const float radiusSq = ((hi - lo) * 0.5f).MagnitudeSqr();
    const CVector d = line.p1 - line.p0;
    const float length = d.MagnitudeSqr();
    float t = length > 0.0f ? DotProduct(centre - line.p0, d) / length : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    // For a box from -1 to 1 the limit is 3 * 1.01 + 0.01 = 3.04, against 3.0031 in the box test.
    return (line.p0 + d * t - centre).MagnitudeSqr() > radiusSq * 1.01f + 1.0e-2f;
}

}  // namespace

// Answers yes or no and stops at the first hit, so it tells nothing about which hit is nearest.
// Work is ordered from cheap to costly: world-space rejection, matrix inversion, bounding box,
// spheres, boxes, then triangles, whose planes are built just when the earlier volumes gave no
// answer.
bool CCollision::TestLineAgainstColModel(const CColLine& worldLine, const CMatrix& matrix, CColModel& model,
                                         bool ignoreSeeThrough, bool ignoreShootThrough)
{
    if (CollisionSegmentFarFromModel(worldLine, matrix, model))
        return false;
    CMatrix inverse;
    InvertMatrix(matrix, inverse);
    CColLine line;
    line.Set(MultiplyMatrixVector(inverse, worldLine.p0), MultiplyMatrixVector(inverse, worldLine.p1));
    // Ends the test for the whole model, so a volume sticking out of the bounding box can be
    // missed.
    if (!TestLineBox(line, CollisionBoundingBox(model)))
        return false;

    const CVector d = line.p1 - line.p0;
    const float a = d.MagnitudeSqr();
    for (int32_t i = 0; i < model.numSpheres; ++i) {
        const CColSphere& sphere = model.spheres[i];
        // A segment of no length would divide by zero below, so it skips the spheres.
        if (CollisionSkips(sphere.surface, ignoreSeeThrough, ignoreShootThrough) || !(a > 0.0f))
            continue;
        // Only where the line enters a sphere counts.
        const float b = -2.0f * DotProduct(d, sphere.center - line.p0);
        const float c = (line.p0 - sphere.center).MagnitudeSqr() - sphere.radius * sphere.radius;
        const float disc = b * b - 4.0f * a * c;
        if (disc < 0.0f)
            continue;
        const float t = (-b - std::sqrt(disc)) / (2.0f * a);
        if (t >= 0.0f && t <= 1.0f)
            return true;
    }
    for (int32_t i = 0; i < model.numBoxes; ++i) {
        const CColBox& box = model.boxes[i];
        if (!CollisionSkips(box.surface, ignoreSeeThrough, ignoreShootThrough) && TestLineBox(line, box))
            return true;
    }
    if (!CollisionHasPlanes(model))
        return false;
    auto testRun = [&](int32_t first, int32_t last) {
        for (int32_t i = first; i <= last; ++i) {
            const CColTriangle& triangle = model.triangles[i];
            if (!CollisionSkips(triangle.surface, ignoreSeeThrough, ignoreShootThrough) &&
                TestLineTriangle(line, model.vertices, triangle, model.trianglePlanes[i]))
                return true;
        }
        return false;
    };
    // With groups present, just triangles covered by a run are tested; one that no group names
    // cannot be hit here.
    if (model.numTriangleGroups > 0 && model.triangleGroups) {
        for (int32_t g = 0; g < model.numTriangleGroups; ++g) {
            const CColTriangleGroup& group = model.triangleGroups[g];
            if (TestLineBox(line, CollisionGroupBox(group)) && testRun(group.first, CollisionGroupLast(model, group)))
                return true;
        }
        return false;
    }
    return testRun(0, model.numTriangles - 1);
}

// Finds the nearest contact, so it goes through the volumes without stopping at a hit. minFraction
// is both the limit and the result: called for several models in turn, it keeps the nearest
// contact of them all. When the result is false, point and minFraction are unchanged.
bool CCollision::ProcessLineAgainstColModel(const CColLine& worldLine, const CMatrix& matrix, CColModel& model,
                                            CColPoint& point, float& minFraction, bool ignoreSeeThrough,
                                            bool ignoreShootThrough)
{
    CMatrix inverse;
    InvertMatrix(matrix, inverse);
    CColLine line;
    line.Set(MultiplyMatrixVector(inverse, worldLine.p0), MultiplyMatrixVector(inverse, worldLine.p1));
    if (!TestLineBox(line, CollisionBoundingBox(model)))
        return false;

    // Moving a segment into the model keeps fractions along it, so the caller's world-space limit
    // can be compared directly. Each helper writes point just when it lowers local, which keeps
    // the two in step.
    float local = minFraction;
    for (int32_t i = 0; i < model.numSpheres; ++i)
        if (!CollisionSkips(model.spheres[i].surface, ignoreSeeThrough, ignoreShootThrough))
            ProcessLineSphere(line, model.spheres[i], point, local);
    for (int32_t i = 0; i < model.numBoxes; ++i)
        if (!CollisionSkips(model.boxes[i].surface, ignoreSeeThrough, ignoreShootThrough))
            ProcessLineBox(line, model.boxes[i], point, local);
    if (CollisionHasPlanes(model)) {
        // Groups are not used here; the walk covers the whole mesh.
        for (int32_t i = 0; i < model.numTriangles; ++i) {
            const CColTriangle& triangle = model.triangles[i];
            if (!CollisionSkips(triangle.surface, ignoreSeeThrough, ignoreShootThrough))
                ProcessLineTriangle(line, model.vertices, triangle, model.trianglePlanes[i], point, local, nullptr);
        }
    }
    if (!(local < minFraction))
        return false;
    // Done once, after the nearest contact is settled. Converting earlier would mix world-space
    // and model-space results in point.
    CollisionToWorld(matrix, point);
    minFraction = local;
    return true;
}

bool CCollision::ProcessVerticalLineAgainstColModel(const CColLine& worldLine, const CMatrix& matrix,
                                                    CColModel& model, CColPoint& point, float& minFraction,
                                                    bool ignoreSeeThrough, bool, CStoredColPoly* poly)
{
    // Subtracting the position and multiplying by the transposed axes stands in for a full
    // inversion. That is right just for unit axes at right angles, so a scaled matrix must not be
    // passed.
    CColLine line;
    line.Set(Multiply3x3Transposed(worldLine.p0 - matrix.position, matrix),
             Multiply3x3Transposed(worldLine.p1 - matrix.position, matrix));
    if (!TestLineBox(line, CollisionBoundingBox(model)))
        return false;

    float local = minFraction;
    for (int32_t i = 0; i < model.numSpheres; ++i)
        if (!CollisionSkipsVertical(model.spheres[i].surface, ignoreSeeThrough))
            ProcessLineSphere(line, model.spheres[i], point, local);
    for (int32_t i = 0; i < model.numBoxes; ++i)
        if (!CollisionSkipsVertical(model.boxes[i].surface, ignoreSeeThrough))
            ProcessLineBox(line, model.boxes[i], point, local);

    // The working polygon is shared by all calls, so it is cleared first; otherwise a triangle
    // from an earlier model could be taken for this one's.
    CStoredColPoly& working = gCollisionWorkingPoly;
    working.valid = false;
    if (CollisionHasPlanes(model)) {
        auto processRun = [&](int32_t first, int32_t last) {
            for (int32_t i = first; i <= last; ++i) {
                const CColTriangle& triangle = model.triangles[i];
                if (!CollisionSkipsVertical(triangle.surface, ignoreSeeThrough))
                    ProcessLineTriangle(line, model.vertices, triangle, model.trianglePlanes[i], point, local,
                                        &working);
            }
        };
        if (model.numTriangleGroups > 0 && model.triangleGroups) {
            for (int32_t g = 0; g < model.numTriangleGroups; ++g) {
                const CColTriangleGroup& group = model.triangleGroups[g];
                // An empty run is passed over before its box is tested.
                if (group.last >= group.first && TestLineBox(line, CollisionGroupBox(group)))
                    processRun(group.first, CollisionGroupLast(model, group));
            }
        } else {
            processRun(0, model.numTriangles - 1);
        }
    }
    if (!(local < minFraction))
        return false;
    CollisionToWorld(matrix, point);
    // Triangles come last and replace the contact just when nearer, so a valid working polygon
    // means the final contact is a triangle. When a sphere or box is nearest, the caller's poly is
    // left as it was.
    if (poly && working.valid) {
        // Moved to world space because CheckStoredPolyVertical tests it there, without this
        // matrix. If the model moves, the stored triangle stays where it was.
        for (int32_t k = 0; k < 3; ++k)
            poly->verts[k] = MultiplyMatrixVector(matrix, working.verts[k]);
        poly->valid = true;
    }
    minFraction = local;
    return true;
}
