/*
 * Manages the arrays inside a collision model: emptying them, deep-copying them between models,
 * dropping triangle groups that reach past the mesh, and filling the fixed built-in models.
 * ownsArrays decides whether an array is freed or merely forgotten, so the code that releases or
 * replaces arrays looks at it first. Triangle planes belong to a shared cache and must be given
 * back while numTriangles still has its old value, because the cache link is found through that
 * count. The built-in models borrow static sphere arrays and are ready once Initialise has run.
 */
#include "streaming/ColModel.h"

#include <cstring>

#include "platform/rw/Core.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"

namespace {

// Returns uninitialised storage, to be released with rw::engineFree. Null means either a count of
// zero or less, or a failed allocation; just the latter is logged.
template <typename T>
T* AllocArray(int32_t count)
{
    if (count <= 0)
        return nullptr;
    T* array = static_cast<T*>(rw::engineMalloc(sizeof(T) * static_cast<size_t>(count), rw::MEMHINT_EVENT));
    if (!array)
        DebugLog("[Error]: no memory for a collision array of %d\n", count);
    return array;
}

// Copies one volume array of src into dst, keeping dst's array when the counts match.
// A failed allocation leaves dst with none.
template <typename T, typename Count>
void CopyArray(T*& dst, Count& dstCount, const T* src, Count srcCount)
{
    if (srcCount <= 0 || !src) {
        dstCount = 0;
        rw::engineFree(dst);
        dst = nullptr;
        return;
    }
    // An array of the right length is overwritten in place: copying 4 spheres over 4 needs no
    // allocation, copying 6 over 4 does. The old array is freed before the new one is requested,
    // so the two are not held at once, but a failure cannot bring the old contents back.
    if (dstCount != srcCount || !dst) {
        rw::engineFree(dst);
        dst = AllocArray<T>(srcCount);
        dstCount = dst ? srcCount : 0;
        if (!dst)
            return;
    }
    memcpy(dst, src, sizeof(T) * static_cast<size_t>(srcCount));
}

// True when every non-empty run of the groups names triangles below numTriangles.
bool GroupsFit(const CColTriangleGroup* groups, int32_t numGroups, int32_t numTriangles)
{
    if (numGroups < 0 || (numGroups > 0 && !groups))
        return false;
    // last is inclusive, so with 10 triangles a run 5..9 fits and 5..10 does not. A run with last
    // below first is empty and passes whatever its numbers are.
    for (int32_t i = 0; i < numGroups; ++i)
        if (groups[i].first <= groups[i].last && groups[i].last >= numTriangles)
            return false;
    return true;
}

}  // namespace

bool CColModel::CheckTriangleGroups(const char* modelName)
{
    // Having no groups is a valid state. A count of zero with a non-null pointer is not accepted
    // here and goes on to be dropped below.
    if (numTriangleGroups == 0 && !triangleGroups)
        return true;
    if (numTriangleGroups > 0 && GroupsFit(triangleGroups, numTriangleGroups, numTriangles))
        return true;
    DebugLog("[Error]: %s: %d triangle groups do not fit its %d triangles, dropped\n", modelName ? modelName : "?",
             numTriangleGroups, numTriangles);
    if (ownsArrays)
        rw::engineFree(triangleGroups);
    triangleGroups = nullptr;
    // With the count at 0 the line tests in Collision.cpp walk the whole mesh instead, so dropping
    // groups costs speed and not hits.
    numTriangleGroups = 0;
    return false;
}

// ownsArrays keeps its value, so a borrowing model still counts as one afterwards. Nulling the
// pointers along with the counts lets the destructor run Clear again after Destruct without
// freeing an array twice.
void CColModel::Clear()
{
    // Planes are always the cache's, whoever owns the rest.
    RemoveTrianglePlanes();
    if (ownsArrays) {
        rw::engineFree(spheres);
        rw::engineFree(lines);
        rw::engineFree(boxes);
        rw::engineFree(vertices);
        rw::engineFree(triangles);
        rw::engineFree(triangleGroups);
    }
    numSpheres = 0;
    numBoxes = 0;
    numLines = 0;
    numTriangles = 0;
    numTriangleGroups = 0;
    spheres = nullptr;
    lines = nullptr;
    boxes = nullptr;
    vertices = nullptr;
    triangles = nullptr;
    triangleGroups = nullptr;
}

// After a failed allocation the model lacks that kind of volume, but no count is left above a
// missing array. Spheres, lines and boxes are copied independently; vertices, triangles and groups
// depend on each other and follow a fixed order.
void CColModel::CopyFrom(const CColModel& src)
{
    if (&src == this)
        return;
    if (!ownsArrays) {
        // Borrowed arrays are never freed or written: start from none.
        RemoveTrianglePlanes();
        spheres = nullptr;
        lines = nullptr;
        boxes = nullptr;
        vertices = nullptr;
        triangles = nullptr;
        triangleGroups = nullptr;
        numSpheres = numBoxes = numTriangles = numTriangleGroups = 0;
        numLines = 0;
        ownsArrays = true;
    }
    boundingSphere = src.boundingSphere;
    boundingBox = src.boundingBox;
    CopyArray(spheres, numSpheres, src.spheres, src.numSpheres);
    CopyArray(lines, numLines, src.lines, src.numLines);
    CopyArray(boxes, numBoxes, src.boxes, src.numBoxes);

    // The planes and the groups belong to the old triangles.
    RemoveTrianglePlanes();
    // Freed before the early returns below, so a copy that ends up without triangles or groups
    // cannot keep runs into the old mesh.
    rw::engineFree(triangleGroups);
    triangleGroups = nullptr;
    numTriangleGroups = 0;
    if (src.numTriangles <= 0 || !src.triangles || !src.vertices) {
        numTriangles = 0;
        rw::engineFree(triangles);
        rw::engineFree(vertices);
        triangles = nullptr;
        vertices = nullptr;
        return;
    }
    // No vertex count is stored, so the length comes from the indices: triangles (0, 1, 2) and (2,
    // 1, 5) give a largest index of 5 and 6 vertices to copy.
    int32_t largest = 0;
    for (int32_t i = 0; i < src.numTriangles; ++i) {
        const CColTriangle& t = src.triangles[i];
        largest = t.a > largest ? t.a : largest;
        largest = t.b > largest ? t.b : largest;
        largest = t.c > largest ? t.c : largest;
    }
    // With no stored length to compare, the old array cannot be known to fit and is replaced on
    // each copy.
    rw::engineFree(vertices);
    vertices = AllocArray<CVector>(largest + 1);
    if (vertices)
        memcpy(vertices, src.vertices, sizeof(CVector) * static_cast<size_t>(largest + 1));
    CopyArray(triangles, numTriangles, src.triangles, src.numTriangles);
    // Triangles without vertices would index a null array, so they go too. If it is the triangles
    // that fail, the vertices stay behind unused, with numTriangles at 0, until the next copy or
    // Clear.
    if (!vertices) {
        rw::engineFree(triangles);
        triangles = nullptr;
        numTriangles = 0;
    }
    if (src.numTriangleGroups == 0 || numTriangles == 0)
        return;
    if (!GroupsFit(src.triangleGroups, src.numTriangleGroups, numTriangles)) {
        DebugLog("[Error]: collision copy: %d triangle groups do not fit %d triangles, not copied\n",
                 src.numTriangleGroups, numTriangles);
        return;
    }
    CopyArray(triangleGroups, numTriangleGroups, src.triangleGroups, src.numTriangleGroups);
}

// Because it is noexcept, a null return makes the new expression yield null without running the
// constructor, so callers must check the result.
void* CColModel::operator new(size_t) noexcept
{
    CColModelPool* pool = CPools::GetColModelPool();
    return pool ? pool->New() : nullptr;
}

// Runs after the destructor, so the arrays and planes are already released and just the pool slot
// is given back.
void CColModel::operator delete(void* model) noexcept
{
    CColModelPool* pool = CPools::GetColModelPool();
    if (pool && model)
        pool->Delete(static_cast<CColModel*>(model));
}

// ---- Built-in models ----

CColModel CBuiltinColModels::ped;
CColModel CBuiltinColModels::pedLying;
CColModel CBuiltinColModels::genericBox;
CColModel CBuiltinColModels::weaponBox;
CColModel CBuiltinColModels::door;
CColModel CBuiltinColModels::bumper;
CColModel CBuiltinColModels::panel;
CColModel CBuiltinColModels::bonnet;
CColModel CBuiltinColModels::boot;
CColModel CBuiltinColModels::wheel;
CColModel CBuiltinColModels::bodyPartA;
CColModel CBuiltinColModels::bodyPartB;

namespace {

// Surface indices for the spheres below. None of them is among the surfaces that the line tests in
// Collision.cpp can skip, so these spheres stop lines whatever the ignore flags say.
enum : uint8_t { kSurfaceFlesh = 17, kSurfaceCarPanel = 10, kSurfaceWheel = 29 };

// Static storage, because the models keep pointers into these arrays. Each length must match the
// count handed to SetUp.
CColSphere gPedSpheres[3];
CColSphere gPedLyingSpheres[4];
CColSphere gDoorSpheres[3];
CColSphere gBumperSpheres[4];
CColSphere gPanelSpheres[4];
CColSphere gBonnetSpheres[4];
CColSphere gBootSpheres[4];
CColSphere gWheelSpheres[2];
CColSphere gBodyPartASpheres[2];
CColSphere gBodyPartBSpheres[2];

// Overwrites the sphere pointer without freeing what was there, so the model must not own spheres
// when it is passed in. Boxes, lines and triangles are left as the constructor set them, empty.
void SetUp(CColModel& model, const CVector& center, float radius, const CVector& min, const CVector& max,
           CColSphere* spheres, int16_t numSpheres)
{
    model.boundingSphere.center = center;
    model.boundingSphere.radius = radius;
    model.boundingBox.min = min;
    model.boundingBox.max = max;
    model.spheres = spheres;
    model.numSpheres = numSpheres;
    model.colStoreSlot = 0;
    model.ownsArrays = false;
}

}  // namespace

// Each bounding box has to enclose its spheres, since the line tests give up when a line misses
// the box. For ped the top sphere reaches 0.55 + 0.35 = 0.9, exactly the top of the box.
void CBuiltinColModels::Initialise()
{
    gPedSpheres[0].Set(0.35f, CVector(0.0f, 0.0f, -0.25f), kSurfaceFlesh, 0);
    gPedSpheres[1].Set(0.35f, CVector(0.0f, 0.0f, 0.15f), kSurfaceFlesh, 0);
    gPedSpheres[2].Set(0.35f, CVector(0.0f, 0.0f, 0.55f), kSurfaceFlesh, 0);
    SetUp(ped, CVector(0.0f, 0.0f, 0.0f), 1.25f, CVector(-0.35f, -0.35f, -1.0f), CVector(0.35f, 0.35f, 0.9f),
          gPedSpheres, 3);

    // The spheres lie at z -0.9 with radius 0.35 at most, so they span -1.25 to -0.55 inside a box
    // from -1.25 to -0.5. Unlike the other models, these spheres carry different piece numbers, so
    // a contact tells which one was hit.
    gPedLyingSpheres[0].Set(0.35f, CVector(0.0f, -0.4f, -0.9f), kSurfaceFlesh, 4);
    gPedLyingSpheres[1].Set(0.35f, CVector(0.0f, -0.1f, -0.9f), kSurfaceFlesh, 1);
    gPedLyingSpheres[2].Set(0.35f, CVector(0.0f, 0.25f, -0.9f), kSurfaceFlesh, 0);
    gPedLyingSpheres[3].Set(0.3f, CVector(0.0f, 0.65f, -0.9f), kSurfaceFlesh, 6);
    SetUp(pedLying, CVector(0.0f, 0.0f, 0.0f), 2.0f, CVector(-0.4f, -1.0f, -1.25f), CVector(0.4f, 1.2f, -0.5f),
          gPedLyingSpheres, 4);

    // With no spheres, this model and the next have bounding volumes alone: a line can pass the
    // box check but finds nothing inside to hit.
    SetUp(genericBox, CVector(0.0f, 0.0f, 0.0f), 2.0f, CVector(-2.0f, -2.0f, -2.0f), CVector(2.0f, 2.0f, 2.0f),
          nullptr, 0);
    SetUp(weaponBox, CVector(0.0f, 0.0f, 0.0f), 0.25f, CVector(-0.25f, -0.25f, -0.25f),
          CVector(0.25f, 0.25f, 0.25f), nullptr, 0);

    gDoorSpheres[0].Set(0.15f, CVector(0.0f, -0.25f, -0.35f), kSurfaceCarPanel, 0);
    gDoorSpheres[1].Set(0.15f, CVector(0.0f, -0.95f, -0.35f), kSurfaceCarPanel, 0);
    gDoorSpheres[2].Set(0.25f, CVector(0.0f, -0.6f, 0.25f), kSurfaceCarPanel, 0);
    SetUp(door, CVector(0.0f, -0.6f, 0.0f), 1.5f, CVector(-0.3f, -1.2f, -0.6f), CVector(0.3f, 0.0f, 0.6f),
          gDoorSpheres, 3);

    gBumperSpheres[0].Set(0.15f, CVector(0.85f, -0.05f, 0.0f), kSurfaceCarPanel, 0);
    gBumperSpheres[1].Set(0.15f, CVector(0.4f, 0.05f, 0.0f), kSurfaceCarPanel, 0);
    gBumperSpheres[2].Set(0.15f, CVector(-0.4f, 0.05f, 0.0f), kSurfaceCarPanel, 0);
    gBumperSpheres[3].Set(0.15f, CVector(-0.85f, -0.05f, 0.0f), kSurfaceCarPanel, 0);
    SetUp(bumper, CVector(0.0f, -0.6f, 0.0f), 2.2f, CVector(-1.2f, -0.3f, -0.2f), CVector(1.2f, 0.3f, 0.2f),
          gBumperSpheres, 4);

    gPanelSpheres[0].Set(0.15f, CVector(0.15f, 0.45f, 0.0f), kSurfaceCarPanel, 0);
    gPanelSpheres[1].Set(0.15f, CVector(0.15f, -0.45f, 0.0f), kSurfaceCarPanel, 0);
    gPanelSpheres[2].Set(0.15f, CVector(-0.15f, -0.45f, 0.0f), kSurfaceCarPanel, 0);
    gPanelSpheres[3].Set(0.15f, CVector(-0.15f, 0.45f, 0.0f), kSurfaceCarPanel, 0);
    SetUp(panel, CVector(0.0f, 0.0f, 0.0f), 1.4f, CVector(-0.3f, -0.6f, -0.15f), CVector(0.3f, 0.6f, 0.15f),
          gPanelSpheres, 4);

    gBonnetSpheres[0].Set(0.2f, CVector(-0.4f, 0.1f, 0.0f), kSurfaceCarPanel, 0);
    gBonnetSpheres[1].Set(0.2f, CVector(-0.4f, 0.9f, 0.0f), kSurfaceCarPanel, 0);
    gBonnetSpheres[2].Set(0.2f, CVector(0.4f, 0.1f, 0.0f), kSurfaceCarPanel, 0);
    gBonnetSpheres[3].Set(0.2f, CVector(0.4f, 0.9f, 0.0f), kSurfaceCarPanel, 0);
    SetUp(bonnet, CVector(0.0f, 0.5f, 0.0f), 1.7f, CVector(-0.7f, -0.2f, -0.3f), CVector(0.7f, 1.2f, 0.3f),
          gBonnetSpheres, 4);

    gBootSpheres[0].Set(0.2f, CVector(-0.4f, -0.1f, 0.0f), kSurfaceCarPanel, 0);
    gBootSpheres[1].Set(0.2f, CVector(-0.4f, -0.6f, 0.0f), kSurfaceCarPanel, 0);
    gBootSpheres[2].Set(0.2f, CVector(0.4f, -0.1f, 0.0f), kSurfaceCarPanel, 0);
    gBootSpheres[3].Set(0.2f, CVector(0.4f, -0.6f, 0.0f), kSurfaceCarPanel, 0);
    SetUp(boot, CVector(0.0f, -0.4f, 0.0f), 1.4f, CVector(-0.7f, -0.9f, -0.3f), CVector(0.7f, 0.2f, 0.3f),
          gBootSpheres, 4);

    gWheelSpheres[0].Set(0.35f, CVector(-0.3f, 0.0f, 0.0f), kSurfaceWheel, 0);
    gWheelSpheres[1].Set(0.35f, CVector(0.3f, 0.0f, 0.0f), kSurfaceWheel, 0);
    SetUp(wheel, CVector(0.0f, 0.0f, 0.0f), 1.4f, CVector(-0.7f, -0.4f, -0.4f), CVector(0.7f, 0.4f, 0.4f),
          gWheelSpheres, 2);

    // The bounding centre lies midway between the spheres at x 0 and 0.8. Radius 0.7 about 0.4
    // spans -0.3 to 1.1, the same as the box.
    gBodyPartASpheres[0].Set(0.2f, CVector(0.0f, 0.0f, 0.0f), kSurfaceFlesh, 0);
    gBodyPartASpheres[1].Set(0.2f, CVector(0.8f, 0.0f, 0.0f), kSurfaceFlesh, 0);
    SetUp(bodyPartA, CVector(0.4f, 0.0f, 0.0f), 0.7f, CVector(-0.3f, -0.3f, -0.3f), CVector(1.1f, 0.3f, 0.3f),
          gBodyPartASpheres, 2);

    gBodyPartBSpheres[0].Set(0.15f, CVector(0.0f, 0.0f, 0.0f), kSurfaceFlesh, 0);
    gBodyPartBSpheres[1].Set(0.15f, CVector(0.5f, 0.0f, 0.0f), kSurfaceFlesh, 0);
    SetUp(bodyPartB, CVector(0.25f, 0.0f, 0.0f), 0.5f, CVector(-0.2f, -0.2f, -0.2f), CVector(0.7f, 0.2f, 0.2f),
          gBodyPartBSpheres, 2);
}
