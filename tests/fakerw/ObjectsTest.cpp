// The RW-style functions that do more than forward: iterators, the texture lookup with
// its fallback, the matrix-to-quaternion conversion and the small value rules.

#include "src/fakerw/fake.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// Takes the engine through init, plugin attach, open and start in that order, as plugins have to
// be attached before the engine opens. A failed assertion in SetUp keeps the test body from
// running.
class FakeRwObjects : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RwEngineInit(nullptr, 0), 1);
        ASSERT_EQ(RpWorldPluginAttach(), 1);
        ASSERT_EQ(RwEngineOpen(nullptr), 1);
        ASSERT_EQ(RwEngineStart(), 1);
    }
    void TearDown() override
    {
        // Keeps a lookup installed by one test from answering in the next.
        FakeRw_SetTextureDatabaseLookup(nullptr);
        RwEngineTerm();
    }
};

// Travels to the callbacks through their void pointer. They have to be plain functions, so their
// lambdas cannot capture anything.
template <class T>
struct Visits {
    std::vector<T*> seen;
    size_t stopAfter = 100;
};

TEST_F(FakeRwObjects, ClumpAtomicIterationSurvivesDestroyingTheCurrentAtomicAndStopsAtNull)
{
    RpClump* clump = RpClumpCreate();
    RpClumpSetFrame(clump, RwFrameCreate());
    std::vector<RpAtomic*> atomics;
    for (int i = 0; i < 3; ++i) {
        atomics.push_back(RpAtomicCreate());
        RpAtomicSetFrame(atomics.back(), RpClumpGetFrame(clump));
        RpClumpAddAtomic(clump, atomics.back());
    }

    Visits<RpAtomic> stop;
    // With three atomics the first call returns its atomic (1 < 2) and the second returns null (2
    // < 2 is false), so the third is never visited. Stopping early still gives the clump back.
    stop.stopAfter = 2;
    EXPECT_EQ(RpClumpForAllAtomics(clump,
                                   [](RpAtomic* a, void* d) -> RpAtomic* {
                                       auto* v = static_cast<Visits<RpAtomic>*>(d);
                                       v->seen.push_back(a);
                                       return v->seen.size() < v->stopAfter ? a : nullptr;
                                   },
                                   &stop),
              clump);
    EXPECT_EQ(stop.seen, std::vector<RpAtomic*>(atomics.begin(), atomics.begin() + 2));

    Visits<RpAtomic> all;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* a, void* d) -> RpAtomic* {
            static_cast<Visits<RpAtomic>*>(d)->seen.push_back(a);
            // Destroying the atomic also takes it out of the clump: the next pass over the same
            // clump must find nothing.
            RpAtomicDestroy(a);
            return a;  // freed, but the iterator no longer needs it
        },
        &all);
    EXPECT_EQ(all.seen, atomics);
    EXPECT_EQ(RpClumpForAllAtomics(
                  clump, [](RpAtomic*, void*) -> RpAtomic* { ADD_FAILURE() << "empty clump"; return nullptr; },
                  nullptr),
              clump);
    RpClumpDestroy(clump);
}

TEST_F(FakeRwObjects, FrameIterationSurvivesUnlinkingTheCurrentChildOrObject)
{
    RwFrame* parent = RwFrameCreate();
    std::vector<RwFrame*> children;
    for (int i = 0; i < 3; ++i) {
        children.push_back(RwFrameCreate());
        RwFrameAddChild(parent, children.back());
    }
    Visits<RwFrame> seen;
    RwFrameForAllChildren(
        parent,
        [](RwFrame* f, void* d) -> RwFrame* {
            static_cast<Visits<RwFrame>*>(d)->seen.push_back(f);
            // The result doubles as the callback's answer. A null here would end the walk after
            // the first child.
            return RwFrameRemoveChild(f);
        },
        &seen);
    // Children are linked at the head: the last added comes first.
    EXPECT_EQ(seen.seen, (std::vector<RwFrame*>{children[2], children[1], children[0]}));
    for (RwFrame* child : children) {
        // The children no longer hang from the parent, so each is destroyed on its own.
        EXPECT_EQ(RwFrameGetParent(child), nullptr);
        RwFrameDestroy(child);
    }

    std::vector<RpAtomic*> atomics;
    for (int i = 0; i < 3; ++i) {
        atomics.push_back(RpAtomicCreate());
        RpAtomicSetFrame(atomics.back(), parent);
    }
    Visits<RwObject> objects;
    RwFrameForAllObjects(
        parent,
        [](RwObject* o, void* d) -> RwObject* {
            static_cast<Visits<RwObject>*>(d)->seen.push_back(o);
            EXPECT_EQ(RwObjectGetType(o), rpATOMIC);
            // Has to be checked before the next statement, which clears that very link and takes
            // the object off the list being walked.
            EXPECT_NE(RwObjectGetParent(o), nullptr);
            RpAtomicSetFrame(reinterpret_cast<RpAtomic*>(o), nullptr);
            return o;
        },
        &objects);
    // An assertion rather than an expectation, because the loop below indexes seen up to 2.
    ASSERT_EQ(objects.seen.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // Objects come in the order they were attached, unlike the children above.
        EXPECT_EQ(objects.seen[i], reinterpret_cast<RwObject*>(atomics[i]));
        EXPECT_EQ(RpAtomicGetFrame(atomics[i]), nullptr);
        RpAtomicDestroy(atomics[i]);
    }
    RwFrameDestroy(parent);
}

TEST_F(FakeRwObjects, DictionaryAndMaterialIterationStopAtTheFirstNull)
{
    RwTexDictionary* dictionary = RwTexDictionaryCreate();
    for (const char* name : {"a", "b", "c"}) {
        RwTexture* texture = RwTextureCreate(nullptr);
        texture->setName(name);
        RwTexDictionaryAddTexture(dictionary, texture);
    }
    std::string names;
    RwTexDictionaryForAllTextures(
        dictionary,
        [](RwTexture* t, void* d) -> RwTexture* {
            *static_cast<std::string*>(d) += RwTextureGetName(t);
            // Comes after the name was appended, because the name goes with the texture.
            RwTextureDestroy(t);  // the last reference: it leaves the dictionary
            return t;
        },
        &names);
    EXPECT_EQ(names, "abc");
    EXPECT_EQ(RwTexDictionaryFindNamedTexture(dictionary, "b"), nullptr);
    RwTexDictionaryDestroy(dictionary);

    RpGeometry* geometry = rw::Geometry::create(3, 1, rpGEOMETRYPOSITIONS);
    for (int i = 0; i < 3; ++i) {
        RpMaterial* material = rw::Material::create();
        geometry->addMaterial(material);
        // Drops the creator's reference and leaves the material to the geometry, which must still
        // hold it when index 2 is asked for below.
        material->destroy();
    }
    int visited = 0;
    RpGeometryForAllMaterials(
        geometry,
        [](RpMaterial*, void* d) -> RpMaterial* {
            ++*static_cast<int*>(d);
            return nullptr;
        },
        &visited);
    // Three materials, but the first callback returns null, so the count stops at 1.
    EXPECT_EQ(visited, 1);
    // The valid indices are 0 to 2. One past the end and a negative index both give null instead
    // of reading outside the list.
    EXPECT_EQ(RpGeometryGetMaterial(geometry, 3), nullptr);
    EXPECT_EQ(RpGeometryGetMaterial(geometry, -1), nullptr);
    EXPECT_NE(RpGeometryGetMaterial(geometry, 2), nullptr);
    RpGeometryDestroy(geometry);
}

// The texture databases for the lookup tests: name -> texture; each find adds a
// reference, as the databases do.
std::map<std::string, RwTexture*>& Databases()
{
    // Lives as long as the program and holds bare pointers without a reference of its own, so a
    // test that fills it must also empty it.
    static std::map<std::string, RwTexture*> textures;
    return textures;
}

RwTexture* FindInDatabases(const RwChar* name)
{
    auto it = Databases().find(name);
    if (it == Databases().end())
        return nullptr;
    // This reference belongs to whoever asked, who has to release it with RwTextureDestroy.
    it->second->addRef();
    return it->second;
}

TEST_F(FakeRwObjects, TextureReadFallsBackToReplacemeAndThenToNull)
{
    EXPECT_EQ(RwTextureRead("road", nullptr), nullptr);  // no database yet

    RwTexture* road = RwTextureCreate(nullptr);
    RwTexture* replaceme = RwTextureCreate(nullptr);
    Databases() = {{"road", road}, {"replaceme", replaceme}};
    FakeRw_SetTextureDatabaseLookup(FindInDatabases);

    // The mask name "roadm" is in no database, and the lookup of "road" must succeed all the same.
    EXPECT_EQ(RwTextureRead("road", "roadm"), road);
    EXPECT_EQ(road->refCount, 2);
    // A missing name leads to "replaceme", not to the texture named by the mask argument, although
    // "road" exists.
    EXPECT_EQ(RwTextureRead("missing", "road"), replaceme);
    EXPECT_EQ(replaceme->refCount, 2);
    // Only the map entry goes. The texture itself lives on and is released at the end.
    Databases().erase("replaceme");
    EXPECT_EQ(RwTextureRead("missing", nullptr), nullptr);

    Databases().clear();
    // Each texture has two references by now, one from its creation and one from its successful
    // read, hence two destroys apiece.
    RwTextureDestroy(road);
    RwTextureDestroy(road);
    RwTextureDestroy(replaceme);
    RwTextureDestroy(replaceme);
}

// A function-level static because the replacement driver function below cannot capture a local
// list.
std::vector<int32_t>& UnlockedLevels()
{
    static std::vector<int32_t> levels;
    return levels;
}
// The driver's own unlock, kept where the replacement can call it and the test can put it back.
void (*gSoftUnlock)(rw::Raster*, int32_t) = nullptr;

TEST_F(FakeRwObjects, UnlockingARasterUnlocksTheLevelThatWasLocked)
{
    rw::Driver* driver = rw::getDriver(rw::Engine::platform());
    gSoftUnlock = driver->rasterUnlock;
    UnlockedLevels().clear();
    // Notes the level and then passes the call on, so the raster is still really unlocked.
    driver->rasterUnlock = [](rw::Raster* raster, int32_t level) {
        UnlockedLevels().push_back(level);
        gSoftUnlock(raster, level);
    };
    RwRaster* raster = RwRasterCreate(8, 8, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888 | rwRASTERFORMATMIPMAP);
    ASSERT_NE(raster, nullptr);
    // Level 2 of an 8-wide raster is 8 >> 2 = 2 wide, and the raster reports that width while the
    // level is locked. RwRasterUnlock takes no level argument, so the level has to be remembered
    // from here.
    ASSERT_NE(RwRasterLock(raster, 2, rwRASTERLOCKWRITE), nullptr);
    EXPECT_EQ(RwRasterGetWidth(raster), 2);
    EXPECT_EQ(RwRasterUnlock(raster), raster);
    EXPECT_EQ(UnlockedLevels(), std::vector<int32_t>{2});
    EXPECT_EQ(RwRasterGetWidth(raster), 8);
    RwRasterDestroy(raster);
    // The driver table outlasts the test body, so the original function goes back in.
    driver->rasterUnlock = gSoftUnlock;
}

// A negative dot product means the two quaternions lie on opposite sides, so b is negated before
// the components are compared. For example (0, 0, 1, 0) and (0, 0, -1, 0) give -1 and then match.
void ExpectSameRotation(const RtQuat& a, const RtQuat& b, const char* name)
{
    // q and -q are the same rotation.
    const float sign = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0 ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, 1e-5f) << name;
    EXPECT_NEAR(a.y, sign * b.y, 1e-5f) << name;
    EXPECT_NEAR(a.z, sign * b.z, 1e-5f) << name;
    EXPECT_NEAR(a.w, sign * b.w, 1e-5f) << name;
}

TEST_F(FakeRwObjects, MatrixToQuaternionGivesTheRotationInEachOfItsBranches)
{
    struct Case {
        const char* name;
        RwV3d axis;
        float degrees;
    };
    // The trace of a rotation matrix is 1 + 2 cos(angle): 3 for the identity, 1 at 90 degrees and
    // -1 at 180. With a negative trace the largest diagonal element tells which axis dominates, so
    // there is one half turn for each axis. The XY and YZ rows have two equal largest elements.
    const Case cases[] = {
        {"Identity", {0, 0, 1}, 0},       {"PositiveTrace", {0, 0, 1}, 90},   {"AboutX180", {1, 0, 0}, 180},
        {"AboutY180", {0, 1, 0}, 180},    {"AboutZ180", {0, 0, 1}, 180},      {"AboutXY170", {1, 1, 0}, 170},
        {"AboutYZ160", {0, 1, 1}, -160},  {"Oblique", {1, -2, 3}, 37},
    };
    for (const Case& c : cases) {
        RwMatrix* m = RwMatrixCreate();
        // Replacing makes the matrix's earlier contents irrelevant. Some axes, such as {1, -2, 3},
        // are not of unit length, and both ways to the quaternion must still end in the same
        // rotation.
        RwMatrixRotate(m, &c.axis, c.degrees, rwCOMBINEREPLACE);
        RtQuat q = {};
        EXPECT_EQ(RwMatrixToQuaternion(&q, m), 1);
        ExpectSameRotation(q, rw::quatFromAxisAngle(c.axis, c.degrees * float(M_PI) / 180.0f), c.name);
        RwMatrixDestroy(m);
    }
}

TEST_F(FakeRwObjects, SmallValueRulesHold)
{
    RwCamera* camera = RwCameraCreate();
    for (float distance : {0.0f, -3.0f, 7.5f}) {
        EXPECT_EQ(RwCameraSetFogDistance(camera, distance), camera);
        // Zero and negative distances are replaced by 1, so 0 and -3 give 1 while 7.5 is kept.
        EXPECT_EQ(camera->fogPlane, distance > 0 ? distance : 1.0f) << distance;
    }
    RwCameraDestroy(camera);

    RwIm2DVertex vertex = {};
    RwIm2DVertexSetRecipCameraZ(&vertex, 0.5f);
    // The vertex keeps the camera z itself, not its reciprocal: 1 / 0.5 = 2.
    EXPECT_EQ(vertex.w, 2.0f);
    RwIm2DVertexSetIntRGBA(&vertex, 1, 2, 3, 4);
    EXPECT_EQ(vertex.color.blue, 3);

    RwMatrix m = rw::Matrix::identity();
    m.flags |= 0x40000u;
    RwMatrixMarkChanged(&m);
    // Marking the matrix as changed must keep this bit and leave no other flag set.
    EXPECT_EQ(m.flags, 0x40000u);
    RwMatrix copy;
    EXPECT_EQ(RwMatrixCopy(&copy, &m), &copy);
    EXPECT_EQ(copy.flags, 0x40000u);

    RtQuat q = {0, 0, 0, 1};
    const RwV3d z = {0, 0, 1};
    // Two quarter turns about one axis make a half turn, whose quaternion has z = sin 90 = 1 and w
    // = cos 90 = 0. The first call replaces the start value. As the axis is the same, the order of
    // combining does not affect the result.
    RwQuaternionRotate(&q, &z, 90.0f, rwCOMBINEREPLACE);
    RwQuaternionRotate(&q, &z, 90.0f, rwCOMBINEPRECONCAT);
    EXPECT_NEAR(q.z, 1.0f, 1e-5f);  // 180 degrees about z
    EXPECT_NEAR(q.w, 0.0f, 1e-5f);
}

}  // namespace
