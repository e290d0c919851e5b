// Contacts between two placed collision models.
//
// 1. Working lists (fixed, shared by every call)
// 2. Culling: what of A and B may touch
// 3. Sphere contacts
// 4. Line contacts

#include <cmath>

#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/Collision.h"

// 1. Working lists ------------------------------------------------------------------

namespace {

constexpr int32_t kPairMaxSpheresA = 128;
constexpr int32_t kPairMaxLinesA = 16;
constexpr int32_t kPairMaxSpheresB = 128;
constexpr int32_t kPairMaxBoxesB = 32;
constexpr int32_t kPairMaxTrianglesB = 600;

// Every list is bounded by its capacity: candidates beyond it are dropped (the first
// ones in model order are kept), so the contact arrays and the lists never overflow.
CColSphere gPairSpheresA[kPairMaxSpheresA];
// Lines are not culled, so index i is the same line here, in modelA.lines, in lineContacts and in
// lineFractions.
CColLine gPairLinesA[kPairMaxLinesA];
// The near lists hold indices into the models' own arrays, while gPairTriangleBoxes goes by place
// in the near list: box k belongs to triangle gPairNearTrianglesB[k].
int32_t gPairNearSpheresA[kPairMaxSpheresA];
int32_t gPairNearSpheresB[kPairMaxSpheresB];
int32_t gPairNearBoxesB[kPairMaxBoxesB];
int32_t gPairNearTrianglesB[kPairMaxTrianglesB];
// The box around each near triangle: a sphere whose cube misses it cannot touch the
// triangle, which spares the exact test for most pairs of a big mesh.
CBox gPairTriangleBoxes[kPairMaxTrianglesB];
bool gPairLineHit[kPairMaxLinesA];
CMatrix gPairAtoB;
CMatrix gPairBtoA;
// Scratch for both inversions, first of B's matrix and then of A's.
CMatrix gPairInverse;

// A sphere's bounding cube against a box.
bool PairCubeOverlapsBox(const CVector& c, float r, const CVector& min, const CVector& max)
{
    // Touching counts as overlap: centre 5 with radius 1 against a minimum of 6 passes. Near a
    // corner the cube can pass where the sphere misses, so this only rules pairs out.
    return !(c.x + r < min.x || c.x - r > max.x || c.y + r < min.y || c.y - r > max.y || c.z + r < min.z ||
             c.z - r > max.z);
}

void PairToWorld(const CMatrix& matrixB, CColPoint& point)
{
    // The point takes the rotation and the translation, the normal only the rotation.
    point.point = MultiplyMatrixVector(matrixB, point.point);
    point.normal = Multiply3x3(matrixB, point.normal);
}

}  // namespace

// Works in B's space and turns the results to world space at the end. Sphere contacts are packed
// from index 0, at most one for each sphere of A, and their number is returned. Line contacts are
// not in that number: they show only in lineContacts and in a lowered lineFractions entry, which
// the caller must fill beforehand with the farthest fraction it accepts, such as 1.0. The working
// lists are shared, so two calls must not overlap.
int32_t CCollision::ProcessColModels(const CMatrix& matrixA, CColModel& modelA, const CMatrix& matrixB,
                                     CColModel& modelB, CColPoint* sphereContacts, CColPoint* lineContacts,
                                     float* lineFractions)
{
    // 2. Culling ---------------------------------------------------------------------
    if (modelA.numSpheres >= kPairMaxSpheresA)
        DebugLog("[Debug]: colmodel with tris %d error, error on spheres\n", modelA.numTriangles);
    if (modelA.numLines >= kPairMaxLinesA)
        DebugLog("[Debug]: colmodel with tris %d error, error on lines\n", modelA.numTriangles);

    InvertMatrix(matrixB, gPairInverse);
    // A's space to the world, then into B's. With no rotation, A at x = 10 and B at x = 4, a point
    // of A moves by +6.
    gPairAtoB = MultiplyMatrices(gPairInverse, matrixA);
    CColSphere boundA;
    boundA.Set(modelA.boundingSphere.radius, MultiplyMatrixVector(gPairAtoB, modelA.boundingSphere.center), 0, 0);
    if (!PairCubeOverlapsBox(boundA.center, boundA.radius, modelB.boundingBox.min, modelB.boundingBox.max))
        return 0;
    // The scratch inverse can be reused here because gPairAtoB is already computed.
    gPairBtoA = MultiplyMatrices(InvertMatrix(matrixA, gPairInverse), matrixB);

    const int32_t numSpheresA = modelA.numSpheres < kPairMaxSpheresA ? modelA.numSpheres : kPairMaxSpheresA;
    const int32_t numLinesA = modelA.numLines < kPairMaxLinesA ? modelA.numLines : kPairMaxLinesA;
    int32_t nearSpheresA = 0;
    for (int32_t i = 0; i < numSpheresA; ++i) {
        const CColSphere& s = modelA.spheres[i];
        // Every sphere is stored at its model index, near or not, because the near list refers to
        // that index. The radius is carried over as it is, which relies on matrices without scale.
        gPairSpheresA[i].Set(s.radius, MultiplyMatrixVector(gPairAtoB, s.center), s.surface, s.piece);
        if (PairCubeOverlapsBox(gPairSpheresA[i].center, s.radius, modelB.boundingBox.min, modelB.boundingBox.max))
            gPairNearSpheresA[nearSpheresA++] = i;
    }
    for (int32_t i = 0; i < numLinesA; ++i)
        gPairLinesA[i].Set(MultiplyMatrixVector(gPairAtoB, modelA.lines[i].p0),
                           MultiplyMatrixVector(gPairAtoB, modelA.lines[i].p1));
    // Lines alone are enough to go on, as none of them has been ruled out.
    if (nearSpheresA == 0 && numLinesA == 0)
        return 0;

    int32_t candidatesSpheresB = 0, nearSpheresB = 0;
    for (int32_t i = 0; i < modelB.numSpheres; ++i) {
        const CColSphere& s = modelB.spheres[i];
        // B's spheres are brought into A's space to be held against A's box, so that box must
        // enclose A's lines as well as its spheres, or line hits would be lost.
        if (!PairCubeOverlapsBox(MultiplyMatrixVector(gPairBtoA, s.center), s.radius, modelA.boundingBox.min,
                                 modelA.boundingBox.max))
            continue;
        ++candidatesSpheresB;
        if (nearSpheresB < kPairMaxSpheresB)
            gPairNearSpheresB[nearSpheresB++] = i;
    }
    int32_t candidatesBoxesB = 0, nearBoxesB = 0;
    for (int32_t i = 0; i < modelB.numBoxes; ++i) {
        const CColBox& b = modelB.boxes[i];
        // B's boxes are aligned to B's axes, so they are tested in B's space against A's bounding
        // sphere.
        if (!PairCubeOverlapsBox(boundA.center, boundA.radius, b.min, b.max))
            continue;
        ++candidatesBoxesB;
        if (nearBoxesB < kPairMaxBoxesB)
            gPairNearBoxesB[nearBoxesB++] = i;
    }
    // Has to come before any triangle test, since both the culling and the contact tests read the
    // planes.
    modelB.EnsureTrianglePlanes();
    int32_t candidatesTrianglesB = 0, nearTrianglesB = 0;
    auto considerTriangle = [&](int32_t i) {
        if (!TestSphereTriangle(boundA, modelB.vertices, modelB.triangles[i], modelB.trianglePlanes[i]))
            return;
        // Counted before the capacity check, so the count shows a full list even when the triangle
        // is not kept.
        ++candidatesTrianglesB;
        if (nearTrianglesB >= kPairMaxTrianglesB)
            return;
        const CColTriangle& tri = modelB.triangles[i];
        const CVector& v0 = modelB.vertices[tri.a];
        const CVector& v1 = modelB.vertices[tri.b];
        const CVector& v2 = modelB.vertices[tri.c];
        CBox& box = gPairTriangleBoxes[nearTrianglesB];
        box.min = CVector(std::fmin(v0.x, std::fmin(v1.x, v2.x)), std::fmin(v0.y, std::fmin(v1.y, v2.y)),
                          std::fmin(v0.z, std::fmin(v1.z, v2.z)));
        box.max = CVector(std::fmax(v0.x, std::fmax(v1.x, v2.x)), std::fmax(v0.y, std::fmax(v1.y, v2.y)),
                          std::fmax(v0.z, std::fmax(v1.z, v2.z)));
        gPairNearTrianglesB[nearTrianglesB++] = i;
    };
    if (modelB.numTriangles > 0 && modelB.trianglePlanes) {
        if (modelB.numTriangleGroups > 0) {
            for (int32_t g = 0; g < modelB.numTriangleGroups; ++g) {
                const CColTriangleGroup& group = modelB.triangleGroups[g];
                if (!PairCubeOverlapsBox(boundA.center, boundA.radius, group.min, group.max))
                    continue;
                // The last index is inclusive: first 0 and last 9 cover ten triangles. The second
                // condition keeps a group from running past the triangle array.
                for (int32_t i = group.first; i <= group.last && i < modelB.numTriangles; ++i)
                    considerTriangle(i);
            }
        } else {
            for (int32_t i = 0; i < modelB.numTriangles; ++i)
                considerTriangle(i);
        }
    }
    // The comparison includes equality, so a list filled exactly to its capacity is reported too.
    if (candidatesSpheresB >= kPairMaxSpheresB)
        DebugLog("[Debug]: colmodel with tris %d error, error on spheres\n", modelB.numTriangles);
    if (candidatesBoxesB >= kPairMaxBoxesB)
        DebugLog("[Debug]: colmodel with tris %d error, error on boxes\n", modelB.numTriangles);
    if (candidatesTrianglesB >= kPairMaxTrianglesB)
        DebugLog("[Debug]: colmodel with tris %d error, error on tris\n", modelB.numTriangles);
    if (nearSpheresB == 0 && nearBoxesB == 0 && nearTrianglesB == 0)
        return 0;

    // 3. Sphere contacts ---------------------------------------------------------------
    int32_t count = 0;
    for (int32_t n = 0; n < nearSpheresA; ++n) {
        const CColSphere& s = gPairSpheresA[gPairNearSpheresA[n]];
        // The slot is taken for good only if something hits; otherwise the next sphere writes into
        // the same one.
        CColPoint& slot = sphereContacts[count];
        // Squared distance of the nearest contact so far. It carries over from spheres to boxes to
        // triangles, so the slot ends with the closest of them all.
        float best = 1.0e24f;
        bool hit = false;
        for (int32_t k = 0; k < nearSpheresB; ++k) {
            const CColSphere& t = modelB.spheres[gPairNearSpheresB[k]];
            CVector d = s.center - t.center;
            // Distance from A's centre to the surface of B's sphere, negative inside it. Radii 1
            // and 2 with centres 2.5 apart give dist 0.5 and depth 0.5. With centres 1.5 apart,
            // dist is -0.5, c is 0, the depth is 1.5 and the contact point is A's own centre.
            const float dist = d.Magnitude() - t.radius;
            const float c = dist > 0.0f ? dist : 0.0f;
            if (c * c < best && c < s.radius) {
                d.Normalise();  // equal centres give (1, 0, 0)
                slot.point = s.center - d * c;
                slot.normal = d;
                slot.surfaceA = s.surface;
                slot.pieceA = s.piece;
                slot.surfaceB = t.surface;
                slot.pieceB = t.piece;
                slot.depth = s.radius - dist;
                best = c * c;
                hit = true;
            }
        }
        for (int32_t k = 0; k < nearBoxesB; ++k)
            if (ProcessSphereBox(s, modelB.boxes[gPairNearBoxesB[k]], slot, best))
                hit = true;
        for (int32_t k = 0; k < nearTrianglesB; ++k) {
            if (!PairCubeOverlapsBox(s.center, s.radius, gPairTriangleBoxes[k].min, gPairTriangleBoxes[k].max))
                continue;
            const int32_t i = gPairNearTrianglesB[k];
            if (ProcessSphereTriangle(s, modelB.vertices, modelB.triangles[i], modelB.trianglePlanes[i], slot, best))
                hit = true;
        }
        if (hit)
            ++count;
    }
    // All tests are done by now; converting earlier would mix world coordinates into comparisons
    // made in B's space.
    for (int32_t i = 0; i < count; ++i)
        PairToWorld(matrixB, sphereContacts[i]);

    // 4. Line contacts -----------------------------------------------------------------
    if (numLinesA == 0 || !lineContacts || !lineFractions)
        return count;
    for (int32_t i = 0; i < numLinesA; ++i) {
        const CColLine& line = gPairLinesA[i];
        CColPoint& slot = lineContacts[i];
        bool hit = false;
        const CVector d = line.p1 - line.p0;
        const float dd = d.MagnitudeSqr();
        for (int32_t k = 0; k < nearSpheresB && dd > 0.0f; ++k) {  // a line of no length meets no sphere
            const CColSphere& t = modelB.spheres[gPairNearSpheresB[k]];
            const CVector m = t.center - line.p0;
            const float dm = DotProduct(d, m);
            // Discriminant of the line against the sphere, with f running from 0 at p0 to 1 at p1.
            // From x = 0 to 10 with a sphere of radius 1 at x = 5: dd = 100, dm = 50, disc = 2500
            // + 100 * (1 - 25) = 100, so f = (50 - 10) / 100 = 0.4 and the hit is at x = 4.
            const float disc = dm * dm + dd * (t.radius * t.radius - m.MagnitudeSqr());
            if (disc < 0.0f)
                continue;
            // The smaller root is where the line enters. A line that starts inside the sphere gets
            // a negative f and so no contact.
            const float f = (dm - std::sqrt(disc)) / dd;
            // Only a hit nearer than the current fraction counts; on a tie the earlier one stays.
            if (f < 0.0f || f > 1.0f || f >= lineFractions[i])
                continue;
            slot.point = line.p0 + d * f;
            CVector normal = slot.point - t.center;
            normal.Normalise();
            slot.normal = normal;
            // A line carries no surface or piece of its own, so A's side is zero.
            slot.surfaceA = 0;
            slot.pieceA = 0;
            slot.surfaceB = t.surface;
            slot.pieceB = t.piece;
            // Narrows the range for the remaining spheres and for the boxes and triangles below.
            lineFractions[i] = f;
            hit = true;
        }
        for (int32_t k = 0; k < nearBoxesB; ++k)
            if (ProcessLineBox(line, modelB.boxes[gPairNearBoxesB[k]], slot, lineFractions[i]))
                hit = true;
        for (int32_t k = 0; k < nearTrianglesB; ++k) {
            const int32_t t = gPairNearTrianglesB[k];
            if (ProcessLineTriangle(line, modelB.vertices, modelB.triangles[t], modelB.trianglePlanes[t], slot,
                                    lineFractions[i], nullptr))
                hit = true;
        }
        gPairLineHit[i] = hit;
    }
    // Only slots written by this call are in B's space. Converting one without a hit would alter
    // whatever the caller had left in it.
    for (int32_t i = 0; i < numLinesA; ++i)
        if (gPairLineHit[i])
            PairToWorld(matrixB, lineContacts[i]);
    return count;
}
