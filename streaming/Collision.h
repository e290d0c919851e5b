#pragma once
// The collision subsystem: start-up, the triangle-plane cache (planes are computed when
// a model is first tested and kept for the 50 models tested most recently, so the
// memory for planes stays bounded), the primitive tests between lines, spheres, boxes
// and triangles, and the line tests against whole models. mainThread only: the tests
// keep scratch state in statics and are not re-entrant.
//
// Boolean tests (Test*) only answer whether two volumes meet. Contact tests (Process*)
// carry a best-so-far value in and out (a fraction along a line, or a squared
// distance) and write the contact only when they beat it strictly, so a caller can run
// them over many volumes and end with the nearest contact.

#include <cstdint>

#include "src/core/Vector.h"

class CColBox;
class CColLine;
class CColModel;
class CColPoint;
class CColSphere;
class CColTriangle;
class CColTrianglePlane;
class CMatrix;
class CStoredColPoly;

enum { kTrianglePlaneCacheSize = 50 };

struct CTrianglePlaneCacheLink {
    CColModel* model;
    CTrianglePlaneCacheLink* prev;
    CTrianglePlaneCacheLink* next;
};

// Two lists with head and tail sentinels: used (links serving a model that holds
// planes, most recently used first) and free. Every link is in exactly one.
class CTrianglePlaneCache
{
public:
    CTrianglePlaneCacheLink links[kTrianglePlaneCacheSize];
    CTrianglePlaneCacheLink usedHead, usedTail;
    CTrianglePlaneCacheLink freeHead, freeTail;

    CTrianglePlaneCache() { Reset(); }
    // Every link free, in order, link 0 first.
    void Reset();
    int32_t CountUsed() const;

    static void Unlink(CTrianglePlaneCacheLink* link);
    static void InsertAfter(CTrianglePlaneCacheLink* where, CTrianglePlaneCacheLink* link);
};

class CCollision
{
public:
    // Game initialisation: empties the plane cache (no model may hold planes then) and
    // sets up the collision store.
    static void Init();
    // Every frame; nothing to do.
    static void Update() {}
    // World rendering's hook for nearby vehicles' collision; draws nothing.
    static void DrawColModel(const CMatrix& matrix, const CColModel& model);

    // Primitives; all inputs and outputs in one common space.
    static bool TestSphereBox(const CColSphere& sphere, const CColBox& box);
    static bool TestLineBox(const CColLine& line, const CColBox& box);
    static bool TestLineTriangle(const CColLine& line, const CVector* vertices, const CColTriangle& triangle,
                                 const CColTrianglePlane& plane);
    static bool TestSphereTriangle(const CColSphere& sphere, const CVector* vertices, const CColTriangle& triangle,
                                   const CColTrianglePlane& plane);
    static bool ProcessSphereBox(const CColSphere& sphere, const CColBox& box, CColPoint& point, float& minDistSq);
    static bool ProcessLineBox(const CColLine& line, const CColBox& box, CColPoint& point, float& minFraction);
    static bool ProcessLineSphere(const CColLine& line, const CColSphere& sphere, CColPoint& point,
                                  float& minFraction);
    static bool ProcessLineTriangle(const CColLine& line, const CVector* vertices, const CColTriangle& triangle,
                                    const CColTrianglePlane& plane, CColPoint& point, float& minFraction,
                                    CStoredColPoly* poly);
    static bool ProcessSphereTriangle(const CColSphere& sphere, const CVector* vertices,
                                      const CColTriangle& triangle, const CColTrianglePlane& plane, CColPoint& point,
                                      float& minDistSq);
    // Re-tests a kept ground triangle along the vertical from position to endZ; clears
    // the polygon's valid flag when the line no longer meets it. Writes only the point.
    static bool CheckStoredPolyVertical(const CVector& position, CColPoint& point, CStoredColPoly& poly, float endZ);
    // The vertical line against the kept triangle alone (false when none is kept); a
    // miss drops the triangle. Lets a ped skip the model test while it keeps to it.
    static bool ProcessVerticalLineCached(const CColLine& line, CColPoint& point, CStoredColPoly& cache);

    // Lines in world space against a model placed by a rigid matrix; contacts come back
    // in world space. The surface options skip see-through (7, 8, 12, 16, 31; the
    // vertical test only 7 and 8) and shoot-through (8, 12, 16, 31) volumes.
    static bool TestLineAgainstColModel(const CColLine& line, const CMatrix& matrix, CColModel& model,
                                        bool ignoreSeeThrough, bool ignoreShootThrough);
    static bool ProcessLineAgainstColModel(const CColLine& line, const CMatrix& matrix, CColModel& model,
                                           CColPoint& point, float& minFraction, bool ignoreSeeThrough,
                                           bool ignoreShootThrough);
    // The stored polygon (when given) takes the hit triangle in world space, only when
    // the nearest hit is a triangle. `unused` is accepted for the callers and ignored.
    static bool ProcessVerticalLineAgainstColModel(const CColLine& line, const CMatrix& matrix, CColModel& model,
                                                   CColPoint& point, float& minFraction, bool ignoreSeeThrough,
                                                   bool unused, CStoredColPoly* poly);

    // Contacts between two placed models: for each sphere of A its nearest contact with
    // B's spheres, boxes and triangles (packed from index 0, at most one per sphere of
    // A, so sphereContacts needs room for A's spheres); with line arrays given, for
    // each line of A its nearest hit below lineFractions[i]. All in world space. Only
    // the first 128 spheres and 16 lines of A take part. Returns the sphere contacts.
    static int32_t ProcessColModels(const CMatrix& matrixA, CColModel& modelA, const CMatrix& matrixB,
                                    CColModel& modelB, CColPoint* sphereContacts, CColPoint* lineContacts,
                                    float* lineFractions);

    static int32_t levelInMemory;  // the level whose collision is loaded; 0 after Init
    static CTrianglePlaneCache ms_planeCache;
};

// Distance from point to the segment start..end (the segment's nearest point).
float SegmentDistance(const CVector& start, const CVector& end, const CVector& point);
float ClosestPointOnSegment(const CVector& start, const CVector& end, const CVector& point, CVector& nearest);
float DistanceToLineSegment(const CVector& start, const CVector& end, const CVector& point);
