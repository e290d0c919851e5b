// Entity visibility: the extension data through create, clone and destroy; the camera's
// distance limits; the vehicle part callbacks' distance bands and facing test; the sorted
// lists' order and capacity; clump-alpha and fading draws (material alphas and geometry
// flags seen by the pipeline during the draw, and put back after); the fading-entity
// lists; the clump visibility callbacks. Draws are recorded by a pipeline on each atomic.

#include "src/rw/EntityVisibility.h"

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/rw/Lights.h"
#include "src/rw/RwHelper.h"
#include "src/rw/VisibilityServices.h"
#include "streaming/ColModel.h"
#include "tests/fakerw/RecordingDevice.h"
#include "tests/rw/RwFixture.h"
#include "tests/rw/RwSamples.h"

#include <cmath>
#include <map>
#include <vector>

namespace {

using fakerwtest::Rec;

// What the pipeline saw when an atomic was drawn.
struct Draw {
    // Identity only: the tests compare this pointer to learn which atomic was drawn and in what
    // order, and read everything else from the copies below.
    RpAtomic* atomic;
    RpGeometry* geometry;
    // Copied at draw time, because the code under test puts the geometry's flags back before the
    // test can look.
    uint32_t geometryFlags;
    // In material order; the geometry MakeAtomic builds gives two entries, {255, 128} when nothing
    // has changed them.
    std::vector<int> alphas;  // each material's colour alpha
    uint32_t zWrite;
    uint32_t destBlend;
    bool sunOn;
    uint32_t watchedFlags;  // the watched entity's second flag word
};

// Points at a flag word to sample during each draw, or null to record 0. The fading-entity test
// aims it at a local, so it must go back to null before that local leaves scope.
uint32_t* gWatchedFlags = nullptr;

// One log shared by all the tests in the process: SetUp empties it, and a test that draws several
// cases must clear it between them or the size checks count old draws.
std::vector<Draw>& Draws()
{
    static std::vector<Draw> draws;
    return draws;
}

// The state is read back through the engine, so a test sees what is in force at that moment. The
// start value of 0 is what comes back if the engine writes nothing.
uint32_t StateNow(RwRenderState state)
{
    uint32_t value = 0;
    RwRenderStateGet(state, &value);
    return value;
}

// Runs in place of real rendering whenever an atomic carrying gRecordingPipeline is drawn. It
// copies alphas, flags and states by value, since they are only changed for the length of the
// draw.
void RecordDraw(rw::ObjPipeline*, rw::Atomic* atomic)
{
    // Filled by position, so the order here must follow the fields of Draw. The alphas and render
    // states start empty and are set below; an atomic without geometry records flags 0 and no
    // alphas.
    Draw d{atomic, atomic->geometry, atomic->geometry ? atomic->geometry->flags : 0, {}, 0, 0, false, 0};
    // The loop has no count of its own: it stops at the first index for which
    // RpGeometryGetMaterial answers null.
    if (atomic->geometry)
        for (int i = 0; RpGeometryGetMaterial(atomic->geometry, i); i++)
            d.alphas.push_back(RpMaterialGetColor(RpGeometryGetMaterial(atomic->geometry, i))->alpha);
    d.zWrite = StateNow(rwRENDERSTATEZWRITEENABLE);
    d.destBlend = StateNow(rwRENDERSTATEDESTBLEND);
    // A light counts as on when any of its flags is set. Tests that create no lights record false
    // here.
    d.sunOn = Lights_GetDirectional() && Lights_GetDirectional()->getFlags() != 0;
    d.watchedFlags = gWatchedFlags ? *gWatchedFlags : 0;
    Draws().push_back(d);
}

// Only the last entry, the render function, is filled. MakeAtomic sets this pipeline on each
// atomic, so its draws reach RecordDraw and not the platform's own pipeline.
rw::ObjPipeline gRecordingPipeline = {rw::PLATFORM_GL3, 0, 0, nullptr, nullptr, RecordDraw};

// Test entities: the services read them back from the opaque pointer.
struct TestEntity {
    // Null means the entity has no engine object, a case AddToAlphaSortedList accepts without
    // queueing it.
    rw::Object* object = nullptr;
    // The default 1 goes to the renderer like any plain entity; the tests use 2 for a car and 3
    // for a ped, the kinds SkipVehiclesAndPeds leaves out.
    int32_t kind = 1;
    // Bits the tests rely on: 0x2000 sends the entity to the underwater list, 0x80 makes the
    // fading pass draw its atomic directly, and 0x2 is seen set during that draw.
    uint32_t flags2 = 0;
    // Looked up by the fading pass to find the model; -1 stands for no model.
    int32_t modelIndex = -1;
};

// The pointer is only carried through the code under test and cast back here, never read as a
// CEntity. A pointer that did not come from AsEntity would be misread.
TestEntity* AsTest(CEntity* e) { return reinterpret_cast<TestEntity*>(e); }
CEntity* AsEntity(TestEntity* e) { return reinterpret_cast<CEntity*>(e); }

// Answers the visibility code's questions from plain fields, so a test sets the game state by
// assignment. Entity questions go to the TestEntity behind the pointer, and RenderEntity only logs
// the call so its order can be checked.
class TestServices : public VisibilityServices {
public:
    int32_t mode = 0;
    float lodMultiplier = 1.0f;
    float pedMultiplier = 1.0f;
    bool skipVehiclesAndPeds = false;
    // Models not listed here answer -1, no vehicle class at all, which differs from the valid
    // class 0.
    std::map<CBaseModelInfo*, int32_t> vehicleClass;
    std::map<CBaseModelInfo*, float> visibilityDistance;
    rw::Texture* skin = nullptr;
    // Entities handed to the renderer, in call order. It grows until a test clears it.
    std::vector<CEntity*> rendered;

    int32_t CameraActiveMode() override { return mode; }
    float CameraLodMultiplier() override { return lodMultiplier; }
    float CameraPedMultiplier() override { return pedMultiplier; }
    rw::Object* EntityRwObject(CEntity* e) override { return AsTest(e)->object; }
    int32_t EntityKind(CEntity* e) override { return AsTest(e)->kind; }
    uint32_t EntitySecondFlags(CEntity* e) override { return AsTest(e)->flags2; }
    void SetEntitySecondFlags(CEntity* e, uint32_t flags) override { AsTest(e)->flags2 = flags; }
    int32_t EntityModelIndex(CEntity* e) override { return AsTest(e)->modelIndex; }
    void RenderEntity(CEntity* e) override { rendered.push_back(e); }
    bool SkipVehiclesAndPeds() override { return skipVehiclesAndPeds; }
    // Asks count first because operator[] alone would insert a 0 for an unknown model and turn it
    // into class 0.
    int32_t VehicleClass(CBaseModelInfo* mi) override { return vehicleClass.count(mi) ? vehicleClass[mi] : -1; }
    float VisibilityDistance(CBaseModelInfo* mi) override
    {
        return visibilityDistance.count(mi) ? visibilityDistance[mi] : 0.0f;
    }
    rw::Texture* PlayerSkinTexture() override { return skin; }
};

class EntityVisibility : public rwtest::EngineTest {
protected:
    // The order matters: the device is chosen before the base set-up, and the services are set
    // before MoveCamera, because EntityVisibility_SetCamera works out the distance limits from the
    // multipliers and mode they report.
    void SetUp() override
    {
        Rec() = {};
        Draws().clear();
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, fakerwtest::RecordingDevice(), nullptr);
        rwtest::EngineTest::SetUp();
        VisibilityServices_Set(&services);
        EntityVisibility_Initialise();
        cameraFrame = RwFrameCreate();
        camera = RwCameraCreate();
        RwCameraSetFrame(camera, cameraFrame);
        // Far enough that the clump placed at z = 300 in the frustum test lies inside the view.
        RwCameraSetFarClipPlane(camera, 500.0f);
        // Makes the camera current as well as placing it, so each test starts with the limits for
        // multipliers of 1 and mode 0.
        MoveCamera(0, 0, 0);
        CModelInfo::Initialise();
    }
    void TearDown() override
    {
        // One test has already shut the lists down by the time this runs, so the call has to stand
        // being made twice.
        EntityVisibility_Shutdown();
        VisibilityServices_Set(nullptr);
        // Destroying a clump also frees its atomics and frame hierarchy, so parts made by
        // MakeVehicle must not be put in looseAtomics too.
        for (RpClump* c : clumps)
            RpClumpDestroy(c);
        for (RpAtomic* a : looseAtomics) {
            // The frame has to be fetched before the atomic is destroyed. Destroying an atomic
            // leaves its frame alive, so it is freed separately, and the null check covers an
            // atomic that has none.
            RwFrame* f = RpAtomicGetFrame(a);
            RpAtomicDestroy(a);
            if (f)
                RwFrameDestroy(f);
        }
        // The camera goes before its frame, so it is never left attached to a freed one.
        RwCameraDestroy(camera);
        RwFrameDestroy(cameraFrame);
        // The multiplier lives outside the fixture and the weapon test doubles it; without this
        // reset later tests would run with stretched limits.
        ModelInfoServices_SetLodMultiplier(1.0f);
        rwtest::EngineTest::TearDown();
        // Takes the recording device out again, after the base class has finished with the engine,
        // mirroring the order in SetUp.
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, nullptr, nullptr);
    }
    void attachPlugins() override
    {
        // Plugins add room to atomics, frames and clumps, so they must be attached before the
        // first such object is created.
        rwtest::attachAllPlugins();
        ASSERT_TRUE(EntityVisibility_PluginAttach());
    }

    // The camera stands at the point (looking along +z) and is made the visibility camera.
    void MoveCamera(float x, float y, float z)
    {
        // Writing the matrix alone would not mark the frame as changed; the RwFrameTranslate below
        // does that, and its replace mode sets the position outright, so moves do not add up.
        RwMatrix* m = RwFrameGetMatrix(cameraFrame);
        RwMatrixSetIdentity(m);
        const RwV3d at = {x, y, z};
        RwFrameTranslate(cameraFrame, &at, rwCOMBINEREPLACE);
        // Called after the move and on every move, so the limits are also worked out again from
        // the current services.
        EntityVisibility_SetCamera(camera);
    }

    RpAtomic* MakeAtomic()
    {
        RpAtomic* a = RpAtomicCreate();
        rw::Geometry* g = rwtest::makeGeometry(4, false, nullptr);  // materials of alpha 255 and 128
        // The atomic takes its own reference to the geometry, so the destroy that follows only
        // gives up the maker's and the geometry lives as long as the atomic.
        RpAtomicSetGeometry(a, g, 0);
        RpGeometryDestroy(g);
        // Set on the atomic itself, so both a direct draw and a later draw from a sorted list end
        // in RecordDraw.
        a->pipeline = &gRecordingPipeline;
        return a;
    }

    // A clump whose root stands at root; one part at offset (in the clump's space).
    RpClump* MakeVehicle(RwV3d root, RwV3d offset, RpAtomic** part)
    {
        // The caller gets the clump and, through part, its one atomic, but owns neither: TearDown
        // destroys the clump and the part goes with it. No rotation is involved, so a root at {10,
        // 0, 0} with offset {0, 0, 5} puts the part at {10, 0, 5}.
        RpClump* clump = RpClumpCreate();
        RwFrame* rootFrame = RwFrameCreate();
        RwFrameTranslate(rootFrame, &root, rwCOMBINEREPLACE);
        RpClumpSetFrame(clump, rootFrame);
        RwFrame* partFrame = RwFrameCreate();
        RwFrameTranslate(partFrame, &offset, rwCOMBINEREPLACE);
        // Being a child of the root is what makes the part move with the clump and be copied and
        // freed with its hierarchy.
        RwFrameAddChild(rootFrame, partFrame);
        RpAtomic* a = MakeAtomic();
        // The atomic gets its frame before it joins the clump, so it is already part of the
        // hierarchy when added.
        RpAtomicSetFrame(a, partFrame);
        RpClumpAddAtomic(clump, a);
        clumps.push_back(clump);
        *part = a;
        return clump;
    }

    RpAtomic* MakeLooseAtomic(RwV3d at)
    {
        // Returns an atomic with a frame of its own and no clump. The fixture owns both, so a test
        // must drop any other pointer to them before TearDown.
        RpAtomic* a = MakeAtomic();
        RwFrame* f = RwFrameCreate();
        RwFrameTranslate(f, &at, rwCOMBINEREPLACE);
        RpAtomicSetFrame(a, f);
        looseAtomics.push_back(a);
        return a;
    }

    std::vector<RpAtomic*> QueuedAtomics()
    {
        // Draws the alpha list and reads the order from the log. Draws already in the log would
        // come first in the answer, so callers start with an empty one; it is emptied again for
        // the next call.
        EntityVisibility_RenderAlphaAtomics();
        std::vector<RpAtomic*> order;
        for (const Draw& d : Draws())
            order.push_back(d.atomic);
        Draws().clear();
        return order;
    }

    // VisibilityServices holds only its address, which is why TearDown sets the services to null
    // before the fixture goes away.
    TestServices services;
    RwFrame* cameraFrame = nullptr;
    RwCamera* camera = nullptr;
    std::vector<RpClump*> clumps;
    std::vector<RpAtomic*> looseAtomics;
};

// ---- Extensions ----

TEST_F(EntityVisibility, ExtensionsStartEmptyAndTravelWithClones)
{
    // Checks the defaults first, then sets one value of each extension and looks for the same
    // values in the clones. The default clump alpha of 255 means fully opaque.
    RpAtomic* part = nullptr;
    RpClump* clump = MakeVehicle({0, 0, 0}, {1, 0, 0}, &part);
    EXPECT_EQ(EntityVisibility_GetAtomicFlags(part), 0u);
    EXPECT_EQ(EntityVisibility_GetAtomicModelInfo(part), nullptr);
    EXPECT_EQ(EntityVisibility_GetFrameHierarchyId(RpAtomicGetFrame(part)), 0);
    EXPECT_EQ(EntityVisibility_GetClumpAlpha(clump), 255);
    EXPECT_EQ(EntityVisibility_GetClumpVisibilityCB(clump), EntityVisibility_DefaultClumpVisibilityCB);

    CSimpleModelInfo* model = CModelInfo::AddSimpleModel(700);
    StoreAtomicModelInfo(part, model);
    // 0x40 | 0x800 | 0x4 is 0x844; clearing 0x800 leaves 0x44, which shows that clearing one bit
    // keeps the others.
    EntityVisibility_SetAtomicFlag(part, 0x40 | 0x800 | 0x4);
    EntityVisibility_ClearAtomicFlag(part, 0x800);
    EntityVisibility_SetFrameHierarchyId(RpAtomicGetFrame(part), 7);
    EntityVisibility_SetClumpAlpha(clump, 90);
    // Type and vehicle class must be in place before EntityVisibility_SetClumpModelInfo, because
    // that call picks the clump's visibility callback from them. Class 0 gives the vehicle
    // callback expected of the copy below.
    model->m_type = MITYPE_VEHICLE;
    services.vehicleClass[model] = 0;
    EntityVisibility_SetClumpModelInfo(clump, model);
    // The model info and the flags are kept apart: setting flags never touches the pointer.
    EXPECT_EQ(EntityVisibility_GetAtomicModelInfo(part), model);
    EXPECT_EQ(EntityVisibility_GetAtomicFlags(part), 0x44u);

    RpClump* copy = RpClumpClone(clump);
    ASSERT_NE(copy, nullptr);
    // Handed over at once, so TearDown frees the copy even if an assertion below ends the test
    // early.
    clumps.push_back(copy);
    RpAtomic* copiedPart = FindFirstAtomic(copy);
    ASSERT_NE(copiedPart, nullptr);
    EXPECT_EQ(EntityVisibility_GetAtomicFlags(copiedPart), 0x44u);
    EXPECT_EQ(EntityVisibility_GetAtomicModelInfo(copiedPart), model);
    // The id belongs to the frame, not the atomic, so this passes only if cloning the clump also
    // copied the frames' extension data.
    EXPECT_EQ(EntityVisibility_GetFrameHierarchyId(RpAtomicGetFrame(copiedPart)), 7);
    EXPECT_EQ(EntityVisibility_GetClumpAlpha(copy), 90);
    EXPECT_EQ(EntityVisibility_GetClumpModelInfo(copy), model);
    EXPECT_EQ(EntityVisibility_GetClumpVisibilityCB(copy), EntityVisibility_VehicleVisibilityCB);

    // Cloning a single atomic takes another route than cloning its clump, and the flags must
    // survive that as well.
    RpAtomic* lone = RpAtomicClone(part);
    EXPECT_EQ(EntityVisibility_GetAtomicFlags(lone), 0x44u);
    RpAtomicDestroy(lone);

    // Alpha is clamped to 0..255 on the way in: 300 is kept as 255 and -5 as 0, with no wrapping
    // into a byte.
    EntityVisibility_SetClumpAlpha(clump, 300);
    EXPECT_EQ(EntityVisibility_GetClumpAlpha(clump), 255);
    EntityVisibility_SetClumpAlpha(clump, -5);
    EXPECT_EQ(EntityVisibility_GetClumpAlpha(clump), 0);
}

TEST_F(EntityVisibility, SimpleInstancesKeepTheirModelInfoBesideTheInstanceFlag)
{
    CSimpleModelInfo* model = CModelInfo::AddSimpleModel(701);
    RpAtomic* base = MakeLooseAtomic({0, 0, 0});
    StoreAtomicModelInfo(base, model);
    // The model is filled by hand, with the atomic and the count set together, because
    // CreateInstance copies from this level.
    model->m_atomics[0] = base;
    model->m_numAtomics = 1;
    model->m_flags = SIMPLE_INSTANCE_FLAG8;
    rw::Object* object = model->CreateInstance();
    ASSERT_NE(object, nullptr);
    RpAtomic* instance = reinterpret_cast<RpAtomic*>(object);
    looseAtomics.push_back(instance);
    // The instance flag comes back as exactly 8 while the model pointer is still intact, so the
    // two are not packed into one value.
    EXPECT_EQ(EntityVisibility_GetAtomicFlags(instance), 8u);
    EXPECT_EQ(EntityVisibility_GetAtomicModelInfo(instance), model);
    // The base atomic belongs to looseAtomics; without this the model would keep a pointer to it
    // after TearDown has destroyed it.
    model->m_atomics[0] = nullptr;
}

TEST_F(EntityVisibility, WeaponModelsGetTheWeaponCallbackThroughTheModelServices)
{
    RpAtomic* a = MakeLooseAtomic({0, 0, 0});
    ModelInfoServices_SetWeaponRenderCallback(a);
    EXPECT_EQ(RpAtomicGetRenderCallBack(a), EntityVisibility_WeaponCB);
    // Null does not leave the atomic without a callback: it puts the default one back.
    EntityVisibility_SetAtomicRenderCallback(a, nullptr);
    EXPECT_EQ(RpAtomicGetRenderCallBack(a), AtomicDefaultRenderCallBack);
}

// ---- Distances ----

TEST_F(EntityVisibility, DistanceLimitsGrowWithTheCameraMultipliers)
{
    struct Case {
        // l is the LOD multiplier, which drives the vehicle limits; g is the ped multiplier, which
        // drives ped and farPed alone.
        float l, g;
        int32_t mode;
        VisibilityDistances expected;
    };
    // The limits are squared distances and fit (25 + k x multiplier)^2, with k 15 for nearDist,
    // 20, 30 and 40 for the steps, and 30 and 40 for ped and farPed. With L = 2, nearDist is (25 +
    // 30)^2 = 3025 and step40 is (25 + 80)^2 = 11025. cullStart equals nearDist except in modes 1
    // and 37, where it is 1000000.
    const Case cases[] = {
        {1.0f, 1.0f, 0, {1600, 1600, 2025, 3025, 4225, 3025, 4225}},
        {1.0f, 1.0f, 37, {1000000, 1600, 2025, 3025, 4225, 3025, 4225}},
        {1.0f, 1.0f, 1, {1000000, 1600, 2025, 3025, 4225, 3025, 4225}},
        {2.0f, 0.5f, 4, {3025, 3025, 4225, 7225, 11025, 1600, 2025}},
        {0.0f, 0.0f, 0, {625, 625, 625, 625, 625, 625, 625}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "L " << c.l << " G " << c.g << " mode " << c.mode);
        services.lodMultiplier = c.l;
        services.pedMultiplier = c.g;
        services.mode = c.mode;
        // The limits are worked out in this call, not when they are read, so it must follow the
        // changes to the services.
        EntityVisibility_SetCamera(camera);
        const VisibilityDistances& d = EntityVisibility_GetDistances();
        EXPECT_FLOAT_EQ(d.cullStart, c.expected.cullStart);
        EXPECT_FLOAT_EQ(d.nearDist, c.expected.nearDist);
        EXPECT_FLOAT_EQ(d.step20, c.expected.step20);
        EXPECT_FLOAT_EQ(d.step30, c.expected.step30);
        EXPECT_FLOAT_EQ(d.step40, c.expected.step40);
        EXPECT_FLOAT_EQ(d.ped, c.expected.ped);
        EXPECT_FLOAT_EQ(d.farPed, c.expected.farPed);
    }
    // A null camera changes nothing.
    EntityVisibility_SetCamera(nullptr);
    EXPECT_EQ(EntityVisibility_GetCamera(), camera);
}

TEST_F(EntityVisibility, VehicleVariablesMeasureFromTheClumpRoot)
{
    RpAtomic* part = nullptr;
    RpClump* clump = MakeVehicle({10, 0, 0}, {0, 0, 5}, &part);
    // From the root at {10, 0, 0} the camera is 30 off along y and 40 up: 900 + 1600 = 2500, with
    // the angle atan2(40, 30) taken from height over flat distance. Measured from the part, 5
    // higher, it would be 900 + 1225 = 2125.
    MoveCamera(10, -30, 40);
    EntityVisibility_SetupVehicleVariables(clump);
    EXPECT_FLOAT_EQ(EntityVisibility_GetVehicleDistanceSquared(), 2500.0f);
    EXPECT_FLOAT_EQ(EntityVisibility_GetVehicleAngle(), std::atan2(40.0f, 30.0f));
    // Not a clump: ignored.
    EntityVisibility_SetupVehicleVariables(reinterpret_cast<RpClump*>(part));
    // The values of the last valid clump stay in place after a refused call.
    EXPECT_FLOAT_EQ(EntityVisibility_GetVehicleDistanceSquared(), 2500.0f);
    // Camera on the root: no division, angle 0.
    MoveCamera(10, 0, 0);
    EntityVisibility_SetupVehicleVariables(clump);
    EXPECT_FLOAT_EQ(EntityVisibility_GetVehicleDistanceSquared(), 0.0f);
    EXPECT_FLOAT_EQ(EntityVisibility_GetVehicleAngle(), 0.0f);
}

// ---- Part callbacks ----

enum Outcome { kHidden, kDrawn, kQueued, kBoatQueued };

// Lets the check compare names, so a failing case prints words and not enum numbers.
const char* OutcomeName(Outcome o)
{
    switch (o) {
    case kHidden:
        return "hidden";
    case kDrawn:
        return "drawn";
    case kQueued:
        return "queued";
    default:
        return "boat queued";
    }
}

TEST_F(EntityVisibility, PartCallbacksKeepTheirDistanceBandsAndFacingRules)
{
    // The vehicle stands at the origin with an identity matrix: first row +x, second +y,
    // third +z. L = 1: near = cull start = 1600, 20-step 2025, 40-step 4225.
    struct Case {
        const char* what;
        RpAtomicCallBackRender cb;
        // As the cases use them, 0x08 tests against the first row and 0x04 against its reverse,
        // 0x10 against the second row and 0x20 against its reverse; 0x800 turns the test off.
        uint32_t flags;
        // Offset from the vehicle's root. The distance bands go by the root, while the facing
        // value uses this point.
        RwV3d part;
        RwV3d camera;
        Outcome outcome;
        float keyMinusD2;  // for queued parts
    };
    // Elevations of 0.3 and 0.1 radians, one on each side of the angle from which a part counts as
    // seen from above. 39.99 squared is just under the near limit of 1600, and 42 squared is 1764,
    // past cull start but inside the 20-step.
    const float c03 = 39.99f * std::cos(0.3f), s03 = 39.99f * std::sin(0.3f);
    const float c01 = 42.0f * std::cos(0.1f), s01 = 42.0f * std::sin(0.1f);
    // The facing value f is the vector from camera to part, dotted with the flagged row; above 0
    // the part faces away. Camera {0, -30, 0} and part {0, 2, 0} with 0x10 give 32, and the key is
    // d2 + 32. With 0x20 the sign turns: from -50 it is -52. The main rotor adds 20 times the
    // third row's term, 20 x 3 = 60; the tail rotor takes off 25 and 2, giving -27.
    const Case cases[] = {
        {"part at near: not drawn", EntityVisibility_VehiclePartCB, 0x10, {0, 2, 0}, {0, -40, 0}, kHidden, 0},
        {"part just inside near, seen from above", EntityVisibility_VehiclePartCB, 0x10, {0, 2, 0}, {0, -c03, s03},
         kDrawn, 0},
        {"added part as a detail part", EntityVisibility_AddedPartCB, 0x10, {0, 2, 0}, {0, -30, 0}, kDrawn, 0},
        {"big part facing away", EntityVisibility_BigVehiclePartCB, 0x10, {0, 2, 0}, {0, -42, 0}, kHidden, 0},
        {"big part facing away, low elevation", EntityVisibility_BigVehiclePartCB, 0x10, {0, 2, 0}, {0, -c01, s01},
         kHidden, 0},
        {"big rear part faces the camera", EntityVisibility_BigVehiclePartCB, 0x20, {0, 2, 0}, {0, -42, 0}, kDrawn, 0},
        {"never facing tested", EntityVisibility_BigVehiclePartCB, 0x10 | 0x800, {0, 2, 0}, {0, -42, 0}, kDrawn, 0},
        {"seen from above", EntityVisibility_BigVehiclePartCB, 0x10, {0, 2, 0}, {0, -c03 - 2, s03 + 2}, kDrawn, 0},
        {"side part facing away", EntityVisibility_BigVehiclePartCB, 0x08, {1, 0, 0}, {-42, 0, 0}, kHidden, 0},
        {"reversed side part", EntityVisibility_BigVehiclePartCB, 0x04, {1, 0, 0}, {-42, 0, 0}, kDrawn, 0},
        {"no facing flags", EntityVisibility_BigVehiclePartCB, 0, {1, 0, 0}, {-42, 0, 0}, kDrawn, 0},
        {"big part beyond the 20-step", EntityVisibility_BigVehiclePartCB, 0x20, {0, 2, 0}, {0, -45, 0}, kHidden, 0},
        {"strict: slightly away is queued", EntityVisibility_BigVehicleAlphaPartCB, 0x08, {1, 0, 0}, {-5, 41.7f, 0},
         kQueued, 6},
        {"strict: 0x100 hides slightly away", EntityVisibility_BigVehicleAlphaPartCB, 0x08 | 0x100, {1, 0, 0},
         {-5, 41.7f, 0}, kHidden, 0},
        {"strict: far away hides", EntityVisibility_BigVehicleAlphaPartCB, 0x10, {0, 2, 0}, {0, -42, 0}, kHidden, 0},
        {"second term of other sign ignored", EntityVisibility_BigVehicleAlphaPartCB, 0x08 | 0x400, {1, 0, 0},
         {-5, 41.7f, 0}, kQueued, 6},
        {"second term of same sign added", EntityVisibility_BigVehicleAlphaPartCB, 0x08 | 0x200, {1, 0, 0},
         {-5, 41.7f, 0}, kHidden, 0},
        {"alpha part inside near: key d2 + f", EntityVisibility_VehicleAlphaPartCB, 0x10, {0, 2, 0}, {0, -30, 0},
         kQueued, 32},
        {"alpha part with 0x40: key from distance", EntityVisibility_VehicleAlphaPartCB, 0x10 | 0x40, {0, 2, 0},
         {0, -30, 0}, kQueued, -0.0001f},
        {"alpha part at near", EntityVisibility_VehicleAlphaPartCB, 0, {0, 2, 0}, {0, -40, 0}, kHidden, 0},
        {"low part inside the 20-step", EntityVisibility_BigVehicleLowPartCB, 0x20, {0, 2, 0}, {0, -44, 0}, kHidden, 0},
        {"low part in its band", EntityVisibility_BigVehicleLowPartCB, 0x20, {0, 2, 0}, {0, -50, 0}, kDrawn, 0},
        {"low part facing away", EntityVisibility_BigVehicleLowPartCB, 0x10, {0, 2, 0}, {0, -50, 0}, kHidden, 0},
        {"low part at the 40-step", EntityVisibility_BigVehicleLowPartCB, 0x20, {0, 2, 0}, {0, -65, 0}, kHidden, 0},
        {"low alpha part queued", EntityVisibility_BigVehicleLowAlphaPartCB, 0x20, {0, 2, 0}, {0, -50, 0}, kQueued,
         -52},
        {"low alpha part facing away", EntityVisibility_BigVehicleLowAlphaPartCB, 0x10, {0, 2, 0}, {0, -50, 0},
         kHidden, 0},
        {"far part at the 40-step", EntityVisibility_BigVehicleFarPartCB, 0, {0, 2, 0}, {0, -65, 0}, kDrawn, 0},
        {"far part inside the 40-step", EntityVisibility_BigVehicleFarPartCB, 0, {0, 2, 0}, {0, -64, 0}, kHidden, 0},
        {"boat part near", EntityVisibility_BoatPartCB, 0, {0, 2, 0}, {0, -39, 0}, kDrawn, 0},
        {"boat part at near", EntityVisibility_BoatPartCB, 0, {0, 2, 0}, {0, -40, 0}, kHidden, 0},
        {"boat alpha part without 0x40", EntityVisibility_BoatAlphaPartCB, 0, {0, 2, 0}, {0, -30, 0}, kDrawn, 0},
        {"boat alpha part with 0x40", EntityVisibility_BoatAlphaPartCB, 0x40, {0, 2, 0}, {0, -30, 0}, kBoatQueued, 0},
        {"car far part at near", EntityVisibility_FarPartCB, 0, {0, 2, 0}, {0, -40, 0}, kDrawn, 0},
        {"car far part inside near", EntityVisibility_FarPartCB2, 0, {0, 2, 0}, {0, -39, 0}, kHidden, 0},
        {"main rotor: key along the at row", EntityVisibility_MainRotorCB, 0, {0, 0, 3}, {0, -30, 0}, kQueued, 60},
        {"main rotor at the 40-step", EntityVisibility_MainRotorCB, 0, {0, 0, 3}, {0, -65, 0}, kHidden, 0},
        {"tail rotor: key less up and right", EntityVisibility_TailRotorCB, 0, {2, -5, 0}, {0, -30, 0}, kQueued, -27},
        {"tail rotor at the 20-step", EntityVisibility_TailRotorCB, 0, {2, -5, 0}, {0, -45, 0}, kHidden, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RpAtomic* part = nullptr;
        RpClump* clump = MakeVehicle({0, 0, 0}, c.part, &part);
        EntityVisibility_SetAtomicFlag(part, c.flags);
        RpAtomicSetRenderCallBack(part, c.cb);
        // The camera moves first, then EntityVisibility_SetupVehicleVariables stores the distance
        // and angle. The part callbacks read those stored values, so the other order would test
        // the previous case's camera.
        MoveCamera(c.camera.x, c.camera.y, c.camera.z);
        EntityVisibility_SetupVehicleVariables(clump);
        // Every list is emptied for each case, since an entry left from an earlier one would be
        // taken for this case's outcome.
        EntityVisibility_InitAlphaAtomicList();
        EntityVisibility_InitAlphaEntityLists();
        Draws().clear();
        // The callback returns the atomic whatever it decides, so hidden, queued and drawn cannot
        // be told apart by the result.
        EXPECT_EQ(RpAtomicRender(part), part);
        Outcome got = kHidden;
        float key = 0.0f;
        void* item = nullptr;
        // A draw is looked for first, then the alpha list, then the boat list; if none holds
        // anything the part was hidden. Room for one item is enough because each case renders one
        // part.
        if (!Draws().empty())
            got = kDrawn;
        else if (EntityVisibility_ListItems(EntityVisibility_GetAlphaAtomicList(), &item, &key, 1) == 1)
            got = kQueued;
        else if (EntityVisibility_ListItems(EntityVisibility_GetBoatAlphaList(), &item, &key, 1) == 1)
            got = kBoatQueued;
        EXPECT_STREQ(OutcomeName(got), OutcomeName(c.outcome));
        if (got == c.outcome && got != kHidden && got != kDrawn) {
            EXPECT_EQ(item, part);
            // Comparing the key less the squared distance lets the table hold small numbers. The
            // tolerance allows for rounding: floats near 2500 are about 0.00024 apart.
            EXPECT_NEAR(key - EntityVisibility_GetVehicleDistanceSquared(), c.keyMinusD2, 1e-3f);
        }
    }
}

// ---- Sorted lists ----

TEST_F(EntityVisibility, AlphaAtomicsDrawNearestFirstAndEqualKeysLastQueuedFirst)
{
    // Main rotors on the camera's line: key d2 + 20 (v . at) = d2 for parts level with it.
    RpAtomic* parts[4] = {};
    // With the camera at the origin the keys are 400, 100, 400 and 900; the two 400s test how ties
    // are ordered.
    const float distance[4] = {20, 10, 20, 30};
    for (int i = 0; i < 4; i++) {
        RpClump* clump = MakeVehicle({distance[i], 0, 0}, {0, 0, 0}, &parts[i]);
        RpAtomicSetRenderCallBack(parts[i], EntityVisibility_MainRotorCB);
        // Must run for each clump just before its part is rendered, because the stored distance is
        // shared and the next clump overwrites it.
        EntityVisibility_SetupVehicleVariables(clump);
        RpAtomicRender(parts[i]);
    }
    EXPECT_TRUE(Draws().empty());
    // Lowest key first: 100, then the two 400s with the later queued parts[2] ahead of parts[0],
    // then 900.
    const std::vector<RpAtomic*> expected = {parts[1], parts[2], parts[0], parts[3]};
    EXPECT_EQ(QueuedAtomics(), expected);
    // The list stays filled until the next init.
    EXPECT_EQ(QueuedAtomics(), expected);
    EntityVisibility_InitAlphaAtomicList();
    EXPECT_TRUE(QueuedAtomics().empty());
}

TEST_F(EntityVisibility, FullListsDrawTheNextPartAtOnce)
{
    struct Case {
        const char* what;
        RpAtomicCallBackRender cb;
        uint32_t flags;
        // How many parts the list takes before the next one is drawn straight away.
        int capacity;
    };
    const Case cases[] = {
        {"alpha atomics", EntityVisibility_BigVehicleAlphaPartCB, 0x800, 100},
        {"boat alpha parts", EntityVisibility_BoatAlphaPartCB, 0x40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both lists are emptied, so the count to capacity starts from 0 in each case.
        EntityVisibility_InitAlphaAtomicList();
        EntityVisibility_InitAlphaEntityLists();
        RpAtomic* part = nullptr;
        // 10 units from the camera gives d2 = 100, well inside the near limit of 1600, so only the
        // list's room decides what happens.
        RpClump* clump = MakeVehicle({0, 10, 0}, {0, 0, 0}, &part);
        EntityVisibility_SetAtomicFlag(part, c.flags);
        RpAtomicSetRenderCallBack(part, c.cb);
        EntityVisibility_SetupVehicleVariables(clump);
        Draws().clear();
        // Queueing does not look for duplicates, so one part can fill the whole list; the call
        // after the loop is the one that finds it full.
        for (int i = 0; i < c.capacity; i++)
            RpAtomicRender(part);
        EXPECT_TRUE(Draws().empty());
        RpAtomicRender(part);
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Draws()[0].atomic, part);
    }
    Draws().clear();
    // The boat list is still full from the last case, and its 20 entries give 20 draws; the part
    // that did not fit is not among them.
    EntityVisibility_RenderBoatAlphaAtomics();
    EXPECT_EQ(Draws().size(), 20u);

    // Without the lists every part is drawn at once and entities are refused.
    EntityVisibility_Shutdown();
    // The main rotor callback normally queues. With no list to go to it must still draw, so a
    // vehicle's parts do not vanish.
    Draws().clear();
    RpAtomic* part = nullptr;
    RpClump* clump = MakeVehicle({0, 10, 0}, {0, 0, 0}, &part);
    RpAtomicSetRenderCallBack(part, EntityVisibility_MainRotorCB);
    EntityVisibility_SetupVehicleVariables(clump);
    RpAtomicRender(part);
    EXPECT_EQ(Draws().size(), 1u);
    TestEntity entity;
    entity.object = &part->owf.object;
    // An entity is treated differently from a part: it is not drawn on the spot, and the false
    // result leaves that to the caller.
    EXPECT_FALSE(AddToAlphaSortedList(AsEntity(&entity), 5.0f));
}

TEST_F(EntityVisibility, EntitiesQueueByDistanceUnderwaterOnesApart)
{
    RpAtomic* a = MakeLooseAtomic({0, 0, 0});
    // Sized once and never grown, because the lists keep pointers into it and a reallocation would
    // leave them dangling.
    std::vector<TestEntity> entities(640);
    for (TestEntity& e : entities)
        e.object = &a->owf.object;
    TestEntity none;  // no engine object: accepted, not queued
    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&none), 1.0f));

    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&entities[0]), 30.0f));
    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&entities[1]), 10.0f));
    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&entities[2]), 30.0f));
    void* items[8];
    float keys[8];
    // Ordered by distance, and of the two entities at 30 the later added entities[2] comes first,
    // the same tie rule as for the alpha atomics.
    ASSERT_EQ(EntityVisibility_ListItems(EntityVisibility_GetFadingEntityList(), items, keys, 8), 3);
    EXPECT_EQ(items[0], &entities[1]);
    EXPECT_EQ(items[1], &entities[2]);
    EXPECT_EQ(items[2], &entities[0]);
    EXPECT_FLOAT_EQ(keys[2], 30.0f);

    // Underwater entities fill their 30 places, then go to the fading list.
    for (int i = 3; i < 34; i++) {
        // The loop adds 31 entities, 3 to 33. The first 30 fill the underwater list and the last
        // joins the three already in the fading list, making 4.
        entities[i].flags2 = 0x2000;
        EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&entities[i]), float(i)));
    }
    // With null outputs the call only counts, up to the given limit, so that limit must be above
    // the number expected.
    EXPECT_EQ(EntityVisibility_ListItems(EntityVisibility_GetUnderwaterEntityList(), nullptr, nullptr, 100), 30);
    EXPECT_EQ(EntityVisibility_ListItems(EntityVisibility_GetFadingEntityList(), nullptr, nullptr, 1000), 4);

    // The fading list holds 600.
    for (int i = 34; i < 630; i++)
        EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&entities[i]), 1.0f));
    EXPECT_FALSE(AddToAlphaSortedList(AsEntity(&entities[630]), 1.0f));
    EXPECT_EQ(EntityVisibility_ListItems(EntityVisibility_GetFadingEntityList(), nullptr, nullptr, 1000), 600);

    // One call empties both entity lists.
    EntityVisibility_InitAlphaEntityLists();
    EXPECT_EQ(EntityVisibility_ListItems(EntityVisibility_GetFadingEntityList(), nullptr, nullptr, 1000), 0);
    EXPECT_EQ(EntityVisibility_ListItems(EntityVisibility_GetUnderwaterEntityList(), nullptr, nullptr, 100), 0);
}

// ---- Clump alpha and fading ----

TEST_F(EntityVisibility, PedsDrawWithTheClumpAlphaAndGetTheirMaterialsBack)
{
    // G = 1: peds are drawn below (25 + 30)^2 = 3025.
    RpAtomic* ped = nullptr;
    // The ped callback is used here without EntityVisibility_SetupVehicleVariables, so it depends
    // on no stored vehicle distance.
    RpClump* clump = MakeVehicle({0, 0, 0}, {0, 0, 1}, &ped);
    RpAtomicSetRenderCallBack(ped, EntityVisibility_PedCB);
    RpGeometry* geometry = RpAtomicGetGeometry(ped);
    // The modulate flag is cleared first; otherwise a draw that failed to set it would still look
    // right.
    const uint32_t flags = RpGeometryGetFlags(geometry) & ~uint32_t(rpGEOMETRYMODULATEMATERIALCOLOR);
    RpGeometrySetFlags(geometry, flags);

    struct Case {
        float cameraY;
        int32_t alpha;
        bool drawn;
        std::vector<int> alphasDuring;
        bool modulated;
    };
    // A ped's clump alpha replaces each material's own, so 100 gives {100, 100}. At 255 nothing is
    // touched, and at 0 the ped is still drawn. 54.9 squared is 3014, under the limit, while 55
    // squared is 3025 and no longer below it.
    const Case cases[] = {
        {-54.9f, 100, true, {100, 100}, true},
        {-54.9f, 255, true, {255, 128}, false},
        {-54.9f, 0, true, {0, 0}, true},
        {-55.0f, 100, false, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cameraY << " alpha " << c.alpha);
        MoveCamera(0, c.cameraY, 0);
        EntityVisibility_SetClumpAlpha(clump, c.alpha);
        Draws().clear();
        RpAtomicRender(ped);
        ASSERT_EQ(Draws().size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(Draws()[0].alphas, c.alphasDuring);
            EXPECT_EQ((Draws()[0].geometryFlags & rpGEOMETRYMODULATEMATERIALCOLOR) != 0, c.modulated);
        }
        // The materials keep their own alphas (255 and 128) and the geometry its flags.
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(geometry, 0))->alpha, 255);
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(geometry, 1))->alpha, 128);
        // Compared with the flags from before the draw, so a modulate bit left behind would fail
        // here.
        EXPECT_EQ(RpGeometryGetFlags(geometry), flags);
    }
}

// A vehicle's parts take its fade: each material's own alpha scaled by the clump alpha
// (so a window stays clearer than the body), for the parts drawn at once and for those its
// draw defers to the alpha pass alike.
TEST_F(EntityVisibility, VehiclePartsDrawAtTheVehiclesFadeAndGetTheirMaterialsBack)
{
    RpAtomic* part = nullptr;
    RpClump* clump = MakeVehicle({0, 0, 0}, {0, 2, 0}, &part);
    EntityVisibility_SetAtomicFlag(part, 0x800);  // never facing tested
    RpGeometry* geometry = RpAtomicGetGeometry(part);
    const uint32_t flags = RpGeometryGetFlags(geometry) & ~uint32_t(rpGEOMETRYMODULATEMATERIALCOLOR);
    RpGeometrySetFlags(geometry, flags);
    // d2 = 900 is inside the near limit, so every callback in the table takes the part.
    MoveCamera(0, -30, 0);

    struct Case {
        RpAtomicCallBackRender callback;
        int32_t alpha;
        std::vector<int> alphasDuring;
        bool modulated;
    };
    // Each result is own alpha x clump alpha / 255, rounded down: 128 x 100 / 255 gives 50 and 128
    // x 200 / 255 gives 100. This differs from peds, whose materials all get the same alpha. At
    // 255 the materials and flags are left as they are.
    const Case cases[] = {
        {EntityVisibility_VehiclePartCB, 100, {100, 50}, true},
        {EntityVisibility_VehiclePartCB, 255, {255, 128}, false},
        {EntityVisibility_VehicleAlphaPartCB, 100, {100, 50}, true},
        {EntityVisibility_VehicleAlphaPartCB, 0, {0, 0}, true},
        {EntityVisibility_BoatPartCB, 200, {200, 100}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alpha " << c.alpha);
        RpAtomicSetRenderCallBack(part, c.callback);
        EntityVisibility_SetClumpAlpha(clump, c.alpha);
        Draws().clear();
        EntityVisibility_SetupVehicleVariables(clump);
        // Opens the deferral before the part is rendered. An opaque part draws inside
        // RpAtomicRender and an alpha part in EntityVisibility_RenderVehicleDeferredAtomics, so
        // each case ends with one draw whichever path it takes.
        EntityVisibility_BeginVehicleDeferredAtomics();
        RpAtomicRender(part);
        EntityVisibility_RenderVehicleDeferredAtomics();
        ASSERT_EQ(Draws().size(), 1u);
        EXPECT_EQ(Draws()[0].alphas, c.alphasDuring);
        EXPECT_EQ((Draws()[0].geometryFlags & rpGEOMETRYMODULATEMATERIALCOLOR) != 0, c.modulated);
        // Checked after the deferred pass, since an alpha part's materials are changed and put
        // back there.
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(geometry, 0))->alpha, 255);
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(geometry, 1))->alpha, 128);
        EXPECT_EQ(RpGeometryGetFlags(geometry), flags);
    }
}

class FadingModel : public EntityVisibility {
protected:
    // Three levels of detail at 50, 100 and 200 (times the LOD multiplier), each its own
    // geometry; the entity's atomic starts with level 0's.
    void SetUp() override
    {
        // The base set-up has to come first: it starts the engine, attaches the plugins and
        // initialises the model store used next.
        EntityVisibility::SetUp();
        model = CModelInfo::AddSimpleModel(710);
        const float distances[3] = {50.0f, 100.0f, 200.0f};
        model->SetLodDistances(distances);
        for (int i = 0; i < 3; i++)
            model->m_atomics[i] = MakeLooseAtomic({0, 0, 0});
        // All three levels have an atomic, but only the first two count, so the largest distance
        // in use is 100. One test raises this to 3.
        model->m_numAtomics = 2;
        model->m_alpha = 255;
        entityAtomic = MakeLooseAtomic({0, 0, 0});
        // Shares level 0's geometry by reference and does not copy it, so material changes left
        // behind by a draw would show in the level too.
        RpAtomicSetGeometry(entityAtomic, RpAtomicGetGeometry(model->m_atomics[0]), 0);
        StoreAtomicModelInfo(entityAtomic, model);
    }
    void TearDown() override
    {
        // The atomics belong to looseAtomics, so the model has to let go of them before the base
        // TearDown destroys them.
        for (rw::Atomic*& a : model->m_atomics)
            a = nullptr;
        EntityVisibility::TearDown();
    }
    // Read from the level's atomic and not the entity's, because drawing swaps the entity atomic's
    // geometry.
    RpGeometry* Lod(int i) { return RpAtomicGetGeometry(model->m_atomics[i]); }

    CSimpleModelInfo* model = nullptr;
    RpAtomic* entityAtomic = nullptr;
};

TEST_F(FadingModel, AlphaFallsOffOverTheLastTwentyUnitsAndScalesWithTheModelAlpha)
{
    struct Case {
        float distance;
        uint8_t modelAlpha;
        bool drawn;
        int lod;
        int alpha;  // 255: drawn without modulation
    };
    // The level is picked at the distance less 20, and the fade is (100 - that) / 20, capped at 1,
    // times the model alpha. At 110 that is 90, so level 1 and 0.5 x 255 = 127 after rounding
    // down; at 115 it is 95, so 0.25 x 128 = 32. At 120 it is exactly 100, which no longer falls
    // inside level 1.
    const Case cases[] = {
        {110.0f, 255, true, 1, 127},  // (100 - 90) / 20 = 0.5
        {60.0f, 255, true, 0, 255},   // 40 is inside level 0
        {90.0f, 255, true, 1, 255},   // 70: a whole fraction caps at 1
        {115.0f, 128, true, 1, 32},   // 0.25 x 128
        {100.0f, 0, true, 1, 0},
        {120.0f, 255, false, 0, 0},   // 100 is past every level
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.distance << " model alpha " << int(c.modelAlpha));
        model->m_alpha = c.modelAlpha;
        Draws().clear();
        EntityVisibility_RenderFadingAtomic(entityAtomic, c.distance);
        // Model alpha 0 still draws, while a distance past every level does not; the two cases
        // must not be confused.
        ASSERT_EQ(Draws().size(), c.drawn ? 1u : 0u);
        if (!c.drawn)
            continue;
        const Draw& d = Draws()[0];
        EXPECT_EQ(d.atomic, entityAtomic);
        EXPECT_EQ(d.geometry, Lod(c.lod));
        // Only the first material is compared; its own alpha is 255, so it shows the fade unmixed.
        EXPECT_EQ(d.alphas[0], c.alpha);
        EXPECT_EQ((d.geometryFlags & rpGEOMETRYMODULATEMATERIALCOLOR) != 0 || c.alpha == 255, true);
        // The entity keeps the level's geometry; the level gets its alphas back.
        EXPECT_EQ(RpAtomicGetGeometry(entityAtomic), Lod(c.lod));
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(Lod(c.lod), 0))->alpha, 255);
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(Lod(c.lod), 1))->alpha, 128);
    }
}

TEST_F(FadingModel, FadeInOverFramesFollowsTheModelAlpha)
{
    // Seen at 110 (half the fade range left), the model fading in by 16 a frame.
    model->m_alpha = 0;
    std::vector<int> seen;
    // Alpha is raised after the draw, so frame 0 shows 0. Frame 15 has 240, drawn as 120; the next
    // step would pass 255 and stops there, so frames 16 and 17 both show 127.
    for (int frame = 0; frame < 18; frame++) {
        Draws().clear();
        EntityVisibility_RenderFadingAtomic(entityAtomic, 110.0f);
        ASSERT_EQ(Draws().size(), 1u);
        seen.push_back(Draws()[0].alphas[0]);
        model->IncreaseAlpha();
    }
    const std::vector<int> expected = {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 104, 112, 120, 127, 127};
    EXPECT_EQ(seen, expected);
}

TEST_F(FadingModel, AdditiveModelsBlendOntoTheSceneForTheirDrawOnly)
{
    // Sets a known blend first, so the last check can tell that the draw put back what was there.
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(rwBLENDINVSRCALPHA)));
    // The 0x80 bit in the model flags is what asks for the additive blend; it has nothing to do
    // with the 0x80 in an entity's second flags.
    model->m_flags = 0x80;
    EntityVisibility_RenderFadingAtomic(entityAtomic, 110.0f);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].destBlend, uint32_t(rwBLENDONE));
    EXPECT_EQ(StateNow(rwRENDERSTATEDESTBLEND), uint32_t(rwBLENDINVSRCALPHA));
}

TEST_F(FadingModel, AnAtomicBeyondTheLargestDistanceIsDrawnClearNotWrapped)
{
    // Undamaged with a damaged level 2: the largest distance is level 1's (100), yet the
    // damaged level still answers at 140. The negative fraction gives alpha 0.
    model->m_numAtomics = 3;
    model->m_flags = 2;  // first damaged level: 2
    // The distance less 20 is 140, so the fraction is (100 - 140) / 20 = -2. Times 255 that is
    // -510, which kept in a byte would wrap to 2; it has to come out as 0.
    EntityVisibility_RenderFadingAtomic(entityAtomic, 160.0f);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].geometry, Lod(2));
    EXPECT_EQ(Draws()[0].alphas[0], 0);
}

TEST_F(FadingModel, FadingEntitiesDrawTheirAtomicOthersGoToTheRenderer)
{
    model->m_flags = 0x400;  // no depth write while in the fading list
    // Shared by three entities, since they only need a non-null object to be queued; the renderer
    // in TestServices logs them and draws nothing.
    RpAtomic* carAtomic = MakeLooseAtomic({0, 0, 0});
    TestEntity fading, plain, car, ped;
    fading.object = &entityAtomic->owf.object;
    // This bit is the only thing that sends the entity to the direct atomic draw; plain has the
    // same model but lacks it.
    fading.flags2 = 0x80;
    fading.modelIndex = 710;
    plain.object = &carAtomic->owf.object;
    plain.modelIndex = 710;
    car.object = &carAtomic->owf.object;
    car.kind = 2;
    ped.object = &carAtomic->owf.object;
    ped.kind = 3;
    // The sort key doubles as the distance for the fade: 110 gives the alpha of 127 checked below.
    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&fading), 110.0f));
    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&plain), 5.0f));
    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&car), 6.0f));
    EXPECT_TRUE(AddToAlphaSortedList(AsEntity(&ped), 7.0f));
    // Depth writing is switched on beforehand, so the 0 seen during the draw and the 1 after it
    // are both real changes.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(uintptr_t(1)));
    RpWorld* world = RpWorldCreate();
    Lights_Create(world);
    // The sun must be on before the pass, or the check that it is off during the draw would prove
    // nothing.
    Lights_EnableDirectional();
    gWatchedFlags = &fading.flags2;

    services.skipVehiclesAndPeds = true;
    EntityVisibility_RenderFadingEntities(EntityVisibility_GetFadingEntityList());
    gWatchedFlags = nullptr;
    // Read before Lights_Destroy, as the light is gone after that. The lights in turn go before
    // the world they were created in.
    const bool sunAfter = Lights_GetDirectional()->getFlags() != 0;
    Lights_Destroy(world);
    RpWorldDestroy(world);
    // Car and ped are skipped by their kinds 2 and 3, and fading never reaches the renderer
    // because its atomic is drawn directly.
    const std::vector<CEntity*> rendered = {AsEntity(&plain)};
    EXPECT_EQ(services.rendered, rendered);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(Draws()[0].atomic, entityAtomic);
    EXPECT_EQ(Draws()[0].alphas[0], 127);  // its key is the distance
    EXPECT_EQ(Draws()[0].zWrite, 0u);
    EXPECT_EQ(StateNow(rwRENDERSTATEZWRITEENABLE), 1u);
    // Drawn marked as being rendered, without the sun; both put back after.
    EXPECT_EQ(Draws()[0].watchedFlags, 0x82u);
    EXPECT_FALSE(Draws()[0].sunOn);
    EXPECT_EQ(fading.flags2, 0x80u);
    EXPECT_TRUE(sunAfter);

    services.skipVehiclesAndPeds = false;
    services.rendered.clear();
    // Drawing does not empty the list, so a second pass sees the same entries, now in key order 5,
    // 6, 7 with nothing skipped.
    EntityVisibility_RenderFadingEntities(EntityVisibility_GetFadingEntityList());
    const std::vector<CEntity*> all = {AsEntity(&plain), AsEntity(&car), AsEntity(&ped)};
    EXPECT_EQ(services.rendered, all);
}

// ---- Weapons, the player's skin, clump visibility ----

TEST_F(EntityVisibility, WeaponsDrawWithinTheirFirstLodDistance)
{
    CSimpleModelInfo* weapon = CModelInfo::AddSimpleModel(720);
    // Only the first distance matters to the weapon callback; the zeros are never the limit.
    const float distances[3] = {10.0f, 0.0f, 0.0f};
    weapon->SetLodDistances(distances);
    RpAtomic* near = MakeLooseAtomic({0, 0, 9.9f});
    RpAtomic* far = MakeLooseAtomic({0, 0, 10.0f});
    RpAtomic* unknown = MakeLooseAtomic({0, 0, 1000.0f});
    for (RpAtomic* a : {near, far, unknown})
        ModelInfoServices_SetWeaponRenderCallback(a);
    StoreAtomicModelInfo(near, weapon);
    StoreAtomicModelInfo(far, weapon);
    for (RpAtomic* a : {near, far, unknown})
        RpAtomicRender(a);
    // 9.9 is inside the limit of 10 and drawn; exactly 10 is already outside.
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[0].atomic, near);
    EXPECT_EQ(Draws()[1].atomic, unknown);  // without its model there is no limit
    // The LOD multiplier stretches the limit.
    ModelInfoServices_SetLodMultiplier(2.0f);
    // The limit is now 2 x 10 = 20, so the weapon at 10 that was hidden before is drawn. TearDown
    // sets the multiplier back.
    Draws().clear();
    RpAtomicRender(far);
    EXPECT_EQ(Draws().size(), 1u);
}

TEST_F(EntityVisibility, ThePlayerWearsTheSkinOnceItIsSet)
{
    RpAtomic* player = MakeLooseAtomic({0, 0, 0});
    RpAtomicSetRenderCallBack(player, EntityVisibility_PlayerTextureCB);
    RpGeometry* geometry = RpAtomicGetGeometry(player);
    // With no skin set the callback still draws but leaves the materials' textures alone.
    RpAtomicRender(player);
    EXPECT_EQ(RpMaterialGetTexture(RpGeometryGetMaterial(geometry, 0)), nullptr);
    rw::Texture* skin = rwtest::makeTexture("skin", rw::Raster::C8888, 4, 4, 1);
    services.skin = skin;
    RpAtomicRender(player);
    EXPECT_EQ(RpMaterialGetTexture(RpGeometryGetMaterial(geometry, 0)), skin);
    // The skin goes on every material, not only the first.
    EXPECT_EQ(RpMaterialGetTexture(RpGeometryGetMaterial(geometry, 1)), skin);
    EXPECT_EQ(Draws().size(), 2u);
    // Gives up the test's own reference while services.skin still holds the pointer, so no player
    // draw should follow.
    RwTextureDestroy(skin);
}

TEST_F(EntityVisibility, ClumpVisibilityByKindDistanceAndFrustum)
{
    // The camera at the origin looks along +z; the model's collision sphere (radius 2)
    // sits 1 above its root.
    CColModel colModel;
    colModel.boundingSphere.center = CVector(0.0f, 1.0f, 0.0f);
    colModel.boundingSphere.radius = 2.0f;
    CSimpleModelInfo* bigVehicle = CModelInfo::AddSimpleModel(730);
    CSimpleModelInfo* car = CModelInfo::AddSimpleModel(731);
    CSimpleModelInfo* drawDistance = CModelInfo::AddSimpleModel(732);
    CSimpleModelInfo* plain = CModelInfo::AddSimpleModel(733);
    for (CSimpleModelInfo* m : {bigVehicle, car, drawDistance, plain})
        m->m_colModel = &colModel;
    bigVehicle->m_type = MITYPE_VEHICLE;
    car->m_type = MITYPE_VEHICLE;
    drawDistance->m_type = 2;
    // Among vehicles the class chooses the callback: 3 gets the frustum test with no distance
    // limit, 0 the one that also checks distance.
    services.vehicleClass[bigVehicle] = 3;
    services.vehicleClass[car] = 0;
    services.visibilityDistance[drawDistance] = 30.0f;

    struct Case {
        CSimpleModelInfo* model;
        ClumpVisibilityCallBack cb;
        RwV3d at;
        bool visible;
    };
    // The car's limit is the 20-step, 2025: 45 squared meets it exactly and still counts as
    // visible, 45.1 does not, and -40 is near enough but behind the camera. At z = -1 the sphere
    // of radius 2 reaches forward to z = 1, so it is partly in view. The plain model is visible
    // even behind the camera.
    const Case cases[] = {
        {bigVehicle, EntityVisibility_FrustumVisibilityCB, {0, 0, 300}, true},
        {bigVehicle, EntityVisibility_FrustumVisibilityCB, {0, 0, -300}, false},
        {bigVehicle, EntityVisibility_FrustumVisibilityCB, {0, 0, -1.0f}, true},  // the sphere reaches in
        {car, EntityVisibility_VehicleVisibilityCB, {0, 0, 45}, true},
        {car, EntityVisibility_VehicleVisibilityCB, {0, 0, 45.1f}, false},
        {car, EntityVisibility_VehicleVisibilityCB, {0, 0, -40}, false},
        {drawDistance, EntityVisibility_ClumpVisibilityByDrawDistanceCB, {0, 0, 30}, true},
        {drawDistance, EntityVisibility_ClumpVisibilityByDrawDistanceCB, {0, 0, 30.1f}, false},
        {plain, EntityVisibility_DefaultClumpVisibilityCB, {0, 0, -300}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.model->m_type << " at " << c.at.z);
        RpAtomic* part = nullptr;
        RpClump* clump = MakeVehicle(c.at, {0, 0, 0}, &part);
        // The callback is never set by hand; attaching the model must choose it, which the next
        // check confirms before visibility is asked for.
        EntityVisibility_SetClumpModelInfo(clump, c.model);
        EXPECT_EQ(EntityVisibility_GetClumpVisibilityCB(clump), c.cb);
        EXPECT_EQ(EntityVisibility_IsClumpVisible(clump), c.visible);
    }
    for (CSimpleModelInfo* m : {bigVehicle, car, drawDistance, plain})
        m->m_colModel = nullptr;
}

}  // namespace
