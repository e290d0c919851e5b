#pragma once
// Collision models: a bounding sphere and box around spheres, boxes, lines and a
// triangle mesh, all in the model's own space, and the volume records they are made
// of. Surfaces index the surface table; pieces name the part of the owner a volume
// belongs to (0 for none). mainThread only.

#include <cstddef>
#include <cstdint>

#include "src/core/Vector.h"

class CSphere
{
public:
    CVector center;
    float radius;
};

class CBox
{
public:
    CVector min;
    CVector max;
};

class CColSphere
{
public:
    CVector center;
    float radius;
    uint8_t surface;
    uint8_t piece;

    void Set(float radius_, const CVector& center_, uint8_t surface_, uint8_t piece_)
    {
        radius = radius_;
        center = center_;
        surface = surface_;
        piece = piece_;
    }
    // Where a ray from start along a unit direction enters and leaves the sphere (both
    // may lie behind the start); false, outputs untouched, when it misses.
    bool IntersectRay(const CVector& start, const CVector& direction, CVector& entry, CVector& exit) const;
};

// Valid when min <= max on every axis.
class CColBox
{
public:
    CVector min;
    CVector max;
    uint8_t surface;
    uint8_t piece;

    void Set(const CVector& min_, const CVector& max_, uint8_t surface_, uint8_t piece_)
    {
        min = min_;
        max = max_;
        surface = surface_;
        piece = piece_;
    }
};

class CColLine
{
public:
    CVector p0;
    CVector p1;

    void Set(const CVector& start, const CVector& end)
    {
        p0 = start;
        p1 = end;
    }
};

// Indices into the model's vertex array. No piece: contacts with triangles report 0.
class CColTriangle
{
public:
    uint16_t a;
    uint16_t b;
    uint16_t c;
    uint8_t surface;
};

// A triangle's plane, computed on demand and kept by the plane cache.
class CColTrianglePlane
{
public:
    CVector normal;  // unit length
    float dist;      // normal . a
    uint8_t dir;     // dominant axis of the normal: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z

    // normal = (c - a) x (b - a), normalised; ties of the dominant axis go to y before
    // x and to z before y.
    void Set(const CVector& a, const CVector& b, const CVector& c);
};

// The box around triangles first..last (inclusive); tests skip whole runs with it. A
// run with last < first holds no triangle.
class CColTriangleGroup
{
public:
    CVector min;
    CVector max;
    uint16_t first;
    uint16_t last;
};

// The triangle last hit by a vertical line (world space), kept by the caller to
// re-test it cheaply next frame.
class CStoredColPoly
{
public:
    CVector verts[3];
    bool valid;
};

struct CTrianglePlaneCacheLink;

class CColModel
{
public:
    CSphere boundingSphere;
    CBox boundingBox;
    int16_t numSpheres = 0;
    int16_t numBoxes = 0;
    int16_t numTriangleGroups = 0;
    int16_t numTriangles = 0;
    int8_t numLines = 0;
    uint8_t colStoreSlot = 0;  // 0: the generic slot
    bool ownsArrays = true;    // the arrays below are freed with the model
    CColSphere* spheres = nullptr;
    CColLine* lines = nullptr;
    CColBox* boxes = nullptr;
    CColTriangleGroup* triangleGroups = nullptr;
    CVector* vertices = nullptr;  // one more than the largest index any triangle uses
    CColTriangle* triangles = nullptr;
    // One plane per triangle, then one record holding the model's plane-cache link.
    CColTrianglePlane* trianglePlanes = nullptr;

    // Empty; the bounding volumes are left for the loader to fill.
    CColModel() = default;
    ~CColModel() { Clear(); }
    CColModel(const CColModel&) = delete;
    CColModel& operator=(const CColModel&) = delete;

    // Frees the arrays the model owns (borrowed ones are only forgotten), gives back
    // its triangle planes, and leaves it with no volumes and no triangle groups.
    void Clear();
    void Destruct() noexcept { Clear(); }

    // Makes this model a copy of src's volumes (bounding volumes, spheres, lines,
    // boxes, triangles, the vertices they use and the triangle groups over them); the
    // store slot and ownership stay. Groups that do not fit src's triangles are not
    // copied (logged). A model borrowing its arrays forgets them first and owns its
    // copies.
    void CopyFrom(const CColModel& src);

    // Keeps the triangle groups only when every non-empty run lies inside the model's
    // triangles; otherwise drops them all with a log line naming the model (line tests
    // walk each run without a bound). Readers call it once a model is filled. True
    // when the groups (or no groups) were kept.
    bool CheckTriangleGroups(const char* modelName);
    void GetVertex(CVector& out, int32_t index) const { out = vertices[index]; }

    // The plane cache (see Collision.h).
    void EnsureTrianglePlanes();
    void RemoveTrianglePlanes();
    void ComputeTrianglePlanes();
    void FreeTrianglePlanes();
    void SetPlaneLink(CTrianglePlaneCacheLink* link);
    CTrianglePlaneCacheLink* GetPlaneLink() const;

    // Pool models: taken from and given back to the collision-model pool; null when
    // every slot is in use (or before the pools exist).
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* model) noexcept;
    // Static and stack models (built-ins, scratch test models).
    static void* operator new(size_t, void* at) noexcept { return at; }
};

// Fixed models for peds, weapons, hierarchy models and detached car and body parts.
// They borrow static sphere arrays and never change after Initialise.
class CBuiltinColModels
{
public:
    static CColModel ped;
    static CColModel pedLying;
    static CColModel genericBox;
    static CColModel weaponBox;
    static CColModel door;
    static CColModel bumper;
    static CColModel panel;
    static CColModel bonnet;
    static CColModel boot;
    static CColModel wheel;
    static CColModel bodyPartA;
    static CColModel bodyPartB;

    static void Initialise();
};
