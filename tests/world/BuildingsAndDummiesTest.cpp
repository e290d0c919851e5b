/*
 * Checks buildings, dummies and a few objects against the small world that WorldFixture sets up:
 * their pool slots and handles, their sector lists, their engine objects, what they do before
 * being drawn, their bounds and their movement. A typical test notes a count, makes entities with
 * new, puts them through one step of their life and compares the count after deleting them. The
 * box model behind kBoxModel is shared through the fixture, and weather, special models, shadows
 * and hooks are global, so tests put back values that could disturb the next one.
 */
#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/camera/Camera.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/ParticleObject.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/TimeCycle.h"
#include "src/world/Object.h"
#include "src/renderer/Weather.h"
#include "src/rw/TxdStore.h"
#include "tests/world/WorldTestSupport.h"

namespace {

using BuildingPool = WorldFixture;

// Fills the pool, frees one slot and takes it again. The address comes back but the handle does
// not, so an old handle cannot be mistaken for the new building.
TEST_F(BuildingPool, AFullPoolRefusesAndFreedSlotsComeBackWithNewHandles)
{
    CBuildingPool* pool = CPools::GetBuildingPool();
    const int32_t usedBefore = pool->GetUsedCount();
    std::vector<CBuilding*> buildings;
    // The class's own new gives null when the pool is full instead of throwing, and that null ends
    // the loop.
    while (CBuilding* building = new CBuilding)
        buildings.push_back(building);
    EXPECT_EQ(static_cast<int32_t>(buildings.size()), kBuildingPoolSize - usedBefore);
    EXPECT_EQ(new CBuilding, nullptr);

    CBuilding* freed = buildings[3];
    // The handle is read while the building still lives; after the delete it must lead to nothing.
    const int32_t oldHandle = pool->GetIndex(freed);
    delete freed;
    EXPECT_EQ(pool->GetAt(oldHandle), nullptr);
    CBuilding* again = new CBuilding;
    ASSERT_EQ(again, freed);  // the only free slot
    EXPECT_NE(pool->GetIndex(again), oldHandle);
    EXPECT_EQ(pool->GetAt(pool->GetIndex(again)), again);
    // The list again names live buildings alone, so the loop below deletes each one once.
    buildings[3] = again;
    for (CBuilding* building : buildings)
        delete building;
    EXPECT_EQ(pool->GetUsedCount(), usedBefore);
}

// A new building has no model yet (-1), and both its vehicle and its net object ids start at
// 0xFFFF. The box model is not needed for any of this.
TEST_F(BuildingPool, ConstructionSetsTheKindAndTheServerObjectDefaults)
{
    auto* building = new CBuilding;
    EXPECT_EQ(building->GetType(), ENTITY_TYPE_BUILDING);
    EXPECT_TRUE(building->m_flags.usesCollision);
    EXPECT_TRUE(building->m_flags.isVisible);
    EXPECT_EQ(building->m_flags.status, 4u);
    EXPECT_EQ(building->m_modelIndex, -1);
    EXPECT_EQ(building->m_attachedVehicleId, 0xFFFF);
    EXPECT_EQ(building->m_netObjectId, 0xFFFF);
    EXPECT_FALSE(building->IsTreadable());
    EXPECT_TRUE(CBuilding::IsInPool(building));  // in the world or not
    EXPECT_TRUE(IsEntityInItsPool(building));
    // It is a building like the other, but its memory is not a pool slot, so the answer is no.
    CBuilding onStack;
    EXPECT_FALSE(CBuilding::IsInPool(&onStack));
    // Null is a permitted argument and belongs to no pool.
    EXPECT_FALSE(IsEntityInItsPool(nullptr));
    delete building;
}

using Dummies = WorldFixture;

// A dummy keeps one entry for each sector list it is put in, and removal walks these entries. The
// test compares the pool of entries before and after, both for a plain Remove and for a delete
// without one.
TEST_F(Dummies, ADummyRemembersItsSectorEntriesAndGivesThemBack)
{
    CEntryInfoNodePool* entries = CPools::GetEntryInfoNodePool();
    const int32_t entriesBefore = entries->GetUsedCount();
    auto* dummy = Place(new CDummyObject, 49.0f, 25.0f);
    // Around x = 49 the box reaches from 47 to 51, across the border between sectors 80 and 81,
    // while y from 24 to 26 stays within one sector. The centre's sector gets the dummy in its
    // main list and the neighbour in its overlap list, hence two entries.
    SetBox(CVector(-2.0f, -1.0f, 0.0f), CVector(2.0f, 1.0f, 1.0f));
    EXPECT_EQ(dummy->GetType(), ENTITY_TYPE_DUMMY);
    // Unlike for a building, holding a pool slot is not enough: the answer turns true with
    // CWorld::Add.
    EXPECT_FALSE(CDummy::IsInPool(dummy));  // never added
    CWorld::Add(dummy);
    EXPECT_TRUE(CDummy::IsInPool(dummy));
    EXPECT_TRUE(IsEntityInItsPool(dummy));
    EXPECT_EQ(dummy->m_entryInfoList.Count(), 2);
    EXPECT_EQ(CountIn(80, 80, SECTOR_DUMMIES, dummy), 1);
    EXPECT_EQ(CountIn(81, 80, SECTOR_DUMMIES_OVERLAP, dummy), 1);
    // Dummies do not take part in the list of moving entities, even once they are in the world.
    EXPECT_TRUE(CWorld::GetMovingEntityList().IsEmpty());

    // Removal follows the entries, not the bounds: moving it first does not matter.
    dummy->SetPosition(CVector(1000.0f, 1000.0f, 0.0f));
    CWorld::Remove(dummy);
    EXPECT_EQ(CountIn(80, 80, SECTOR_DUMMIES, dummy), 0);
    EXPECT_EQ(CountIn(81, 80, SECTOR_DUMMIES_OVERLAP, dummy), 0);
    EXPECT_EQ(entries->GetUsedCount(), entriesBefore);

    // Destroyed while still in the world: its entries and nodes go with it.
    CWorld::Add(dummy);
    // There is no Remove before this on purpose: the destructor has to take the dummy out of its
    // sectors itself. The node count to compare with comes from the fixture.
    delete dummy;
    EXPECT_EQ(entries->GetUsedCount(), entriesBefore);
    EXPECT_EQ(CPools::GetPtrNodePool()->GetUsedCount(), nodesBefore);
}

// Since removal goes by the entries, a sector node without an entry could never be found again and
// would outlive its dummy. With no entry to be had, Add must therefore leave no node in the sector
// either.
TEST_F(Dummies, AFullEntryPoolLeavesNoForgottenNode)
{
    std::vector<CEntryInfoNode*> taken;
    // Uses up the pool of entries itself, until new gives null.
    while (CEntryInfoNode* entry = new CEntryInfoNode)
        taken.push_back(entry);
    auto* dummy = Place(new CDummyObject, 10.0f, 10.0f);
    CWorld::Add(dummy);
    EXPECT_EQ(CountIn(80, 80, SECTOR_DUMMIES, dummy), 0);
    EXPECT_FALSE(CDummy::IsInPool(dummy));
    for (CEntryInfoNode* entry : taken)
        delete entry;
    delete dummy;
}

// With the pool full but for the slot of number 5, the next dummy has to land there, wherever the
// pool's search begins.
TEST_F(Dummies, TheDummyPoolIsFullAfterOnePassAndReusesFreedSlots)
{
    CDummyPool* pool = CPools::GetDummyPool();
    const int32_t usedBefore = pool->GetUsedCount();
    std::vector<CDummy*> dummies;
    while (CDummy* dummy = new CDummyObject)
        dummies.push_back(dummy);
    EXPECT_EQ(static_cast<int32_t>(dummies.size()), kDummyPoolSize - usedBefore);
    delete dummies[5];
    CDummy* again = new CDummyObject;
    EXPECT_EQ(again, dummies[5]);
    dummies[5] = again;
    for (CDummy* dummy : dummies)
        delete dummy;
    EXPECT_EQ(pool->GetUsedCount(), usedBefore);
}

// Models with real atomics: the engine and a dictionary slot for the model.
class EntityModels : public WorldFixture
{
protected:
    // The engine has to be up before the texture store, and the slot has to exist before the model
    // can name it as its dictionary.
    EntityModels()
    {
        rw::Engine::init(nullptr, 0);
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CTxdStore::Initialise();
        CTxdStore::AddSlot("anything");
        model->SetTexDictionary("anything");
    }
    // Runs before the base fixture's destructor and undoes the set-up while the engine is still
    // there. Destroying an atomic does not destroy its frame, and the frame is reached through the
    // atomic, so the pointer is fetched first. The model's slot is cleared so that no dangling
    // pointer stays behind.
    ~EntityModels() override
    {
        if (model->m_atomics[0]) {
            rw::Frame* frame = model->m_atomics[0]->getFrame();
            model->m_atomics[0]->destroy();
            frame->destroy();
            model->m_atomics[0] = nullptr;
        }
        CTxdStore::Shutdown();
        rw::Engine::term();
    }
    // Makes the model count as loaded with the least that will do: one atomic with a geometry of
    // three vertices and one triangle. Tests call it when they need an engine object; without it
    // SetModelIndex creates none.
    void LoadModel()
    {
        rw::Atomic* atomic = rw::Atomic::create();
        atomic->setFrame(rw::Frame::create());
        rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
        atomic->setGeometry(geometry, 0);
        // The atomic took a reference of its own in setGeometry, so this gives up just the one
        // from create and the geometry lives on.
        geometry->destroy();
        model->m_atomics[0] = atomic;
        model->m_numAtomics = 1;
    }
};

// Goes through the same steps with the model unloaded and then loaded. The count of buildings with
// an engine object and the model's references must rise by one with the instance and fall back
// with the delete.
TEST_F(EntityModels, AnInstancedBuildingHoldsItsAtomicAndAModelReference)
{
    const int32_t countBefore = gBuildingsWithRwObject;
    auto* unloaded = new CBuilding;
    unloaded->SetModelIndex(kBoxModel);  // not loaded: no engine object
    EXPECT_EQ(unloaded->m_rwObject, nullptr);
    EXPECT_EQ(gBuildingsWithRwObject, countBefore);
    delete unloaded;
    EXPECT_EQ(gBuildingsWithRwObject, countBefore);

    LoadModel();
    const uint16_t refsBefore = model->m_refCount;
    auto* building = new CBuilding;
    building->SetPosition(CVector(3.0f, 4.0f, 5.0f));
    // The position is set before the instance exists, so the y of 4 found in the frame shows that
    // creating the instance writes the matrix, with no further update.
    building->SetModelIndex(kBoxModel);
    ASSERT_NE(building->m_rwObject, nullptr);
    EXPECT_EQ(building->m_rwObject->type, rw::OBJTYPE_ATOMIC);
    EXPECT_EQ(gBuildingsWithRwObject, countBefore + 1);
    EXPECT_EQ(model->m_refCount, refsBefore + 1);
    // The matrix is written into the instance's frame.
    rw::Frame* frame = reinterpret_cast<rw::Atomic*>(building->m_rwObject)->getFrame();
    EXPECT_FLOAT_EQ(frame->getMatrix()->pos.y, 4.0f);
    // The building's matrix stays tied to the frame's, which is how later changes can reach the
    // engine.
    EXPECT_EQ(building->m_matrix.m_attachment, frame->getMatrix());

    delete building;
    EXPECT_EQ(gBuildingsWithRwObject, countBefore);
    EXPECT_EQ(model->m_refCount, refsBefore);
}

// The dummy takes the instance over rather than making a second one, so the object must be left
// with none; otherwise both destructors would release it.
TEST_F(EntityModels, ADummyObjectTakesOverAnObjectsEngineObject)
{
    LoadModel();
    CEntity object;
    object.SetType(ENTITY_TYPE_OBJECT);
    object.SetModelIndex(kBoxModel);
    // Level and area get values of their own, so that copying them to the dummy can be told from a
    // default.
    object.m_level = 1;
    object.m_area = 3;
    // Remembered before the handover, because the constructor empties the object's field.
    rw::Object* instance = object.m_rwObject;
    ASSERT_NE(instance, nullptr);
    const uint16_t refs = model->m_refCount;
    auto* dummy = new CDummyObject(&object);
    EXPECT_EQ(dummy->m_rwObject, instance);
    EXPECT_EQ(object.m_rwObject, nullptr);
    EXPECT_EQ(model->m_refCount, refs);  // one reference moved from the object to the dummy
    EXPECT_EQ(dummy->m_level, 1);
    EXPECT_EQ(dummy->m_area, 3);
    EXPECT_EQ(dummy->m_modelIndex, kBoxModel);
    // The moved reference goes with the dummy, so the count ends one below what it was while the
    // object held it.
    delete dummy;
    EXPECT_EQ(model->m_refCount, refs - 1);
}

// Both buildings share the one box model, which the name match turns into a palm. The match comes
// before SetModelIndex, because the flag that lets it sway is decided there.
TEST_F(EntityModels, TreesSwayInTheWindAndOtherBuildingsStayUpright)
{
    LoadModel();
    CSpecialModels::MatchName("veg_palm01", kBoxModel);
    auto* palm = new CBuilding;
    palm->SetModelIndex(kBoxModel);
    EXPECT_TRUE(palm->m_flags.hasPreRenderEffects);
    // The house would be a palm as well, so its flag is cleared by hand below.
    auto* house = new CBuilding;
    house->SetModelIndex(kBoxModel);
    house->m_flags.hasPreRenderEffects = false;  // as a model that is no tree would have it

    for (float wind : {0.1f, 0.3f, 0.8f}) {
        CWeather::Wind = wind;
        palm->PreRender();
        house->PreRender();
        const CMatrix& m = palm->m_matrix;
        EXPECT_EQ(m.at.x, m.at.y) << wind;  // no wind source near: both lean alike
        EXPECT_LT(m.at.x, 0.0f) << wind;  // palms always lean with the wind
        EXPECT_EQ(m.m_attachment->at.x, m.at.x) << wind;  // written to the engine
        EXPECT_EQ(house->m_matrix.at.x, 0.0f) << wind;
    }
    // Wind and special models are global, so they are reset for the tests that follow.
    CWeather::Wind = 0.0f;
    CSpecialModels::Reset();
    delete palm;
    delete house;
}

// Three things can each turn the flag on: the special model's name, the model's id and the model's
// flags. The near misses matter as much: flag 0x1000 and id 343 leave it off, while 0x2000, 0x4000
// and id 344 set it.
TEST_F(WorldFixture, PreRenderEffectsComeFromSpecialModelsIdsAndModelFlags)
{
    struct Case
    {
        const char* specialName;  // the box model takes this special model's place, or none
        int32_t modelIndex;
        uint16_t modelFlags;
        bool expected;
    };
    const Case cases[] = {
        {nullptr, kBoxModel, 0, false},       {"veg_treea1", kBoxModel, 0, true}, {"beachball", kBoxModel, 0, true},
        {"lamppost3", kBoxModel, 0, true},    {"MTraffic4", kBoxModel, 0, true},  {nullptr, kBoxModel, 0x2000, true},
        {nullptr, kBoxModel, 0x4000, true},   {nullptr, kBoxModel, 0x1000, false}, {nullptr, 344, 0, true},
        {nullptr, 343, 0, false},
    };
    for (const Case& c : cases) {
        // A match stays until it is reset, so without this a name from one case would still count
        // in the next.
        CSpecialModels::Reset();
        if (c.specialName)
            CSpecialModels::MatchName(c.specialName, kBoxModel);
        model->m_flags = c.modelFlags;
        // A new dummy for each case starts with the flag's default, so nothing carries over from
        // the case before.
        CDummyObject dummy;
        dummy.SetModelIndexNoCreate(c.modelIndex);
        EXPECT_EQ(dummy.m_flags.hasPreRenderEffects, c.expected)
            << (c.specialName ? c.specialName : "-") << " " << c.modelIndex << " " << c.modelFlags;
    }
    CSpecialModels::Reset();
    model->m_flags = 0;
}

// A flying rocket (model 345) flickers: each frame a warm light pool, a point light and a
// corona of one random strength; a beach ball casts a small shadow as dark as the hour's.
TEST_F(WorldFixture, ARocketGlowsAndABeachBallCastsItsShadow)
{
    gCamera.matrix.position = CVector(0.0f, 0.0f, 0.0f);
    CTimeCycle::ms_current.shadow = 80;
    // The ball is made from the box model, so the match gives both objects that name for now; the
    // rocket leaves it behind with its new index below.
    CSpecialModels::MatchName("beachball", kBoxModel);
    CObject* made[2] = {new CObject(kBoxModel, false), new CObject(kBoxModel, false)};
    ASSERT_TRUE(made[0] && made[1]);
    CObject& rocket = *made[0];
    CObject& ball = *made[1];
    // Changes the index alone and makes no engine object, so no rocket model has to be loaded.
    rocket.SetModelIndexNoCreate(345);
    rocket.SetPosition(CVector(5.0f, 0.0f, 3.0f));
    ball.SetPosition(CVector(2.0f, 1.0f, 0.5f));

    PointLights_Reset();
    CShadows::ms_storedCount = 0;
    int lit = 0;
    // The strength is random and can be zero, so sixteen frames are drawn and counted. The lists
    // are emptied after each, so that one frame's light and shadow are not taken for another's.
    for (int frame = 0; frame < 16; ++frame) {
        const int16_t shadowsBefore = CShadows::ms_storedCount;
        const int32_t lightsBefore = PointLights_GetCount();
        rocket.PreRender();
        ASSERT_EQ(CShadows::ms_storedCount, shadowsBefore + 1);
        const CStoredShadow& pool = CShadows::ms_stored[shadowsBefore];
        EXPECT_EQ(pool.texture, CShadows::GetTexture(CShadows::kExplosion));
        EXPECT_FLOAT_EQ(pool.frontY, 8.0f);
        EXPECT_FLOAT_EQ(pool.sideX, 8.0f);
        // The pool's colour, the light's and the corona's follow the one strength d.
        ASSERT_EQ(PointLights_GetCount(), lightsBefore + 1);
        const CPointLight& light = PointLights_Get(lightsBefore);
        EXPECT_FLOAT_EQ(light.radius, 8.0f);
        // At a light red of 0.5 the pool's red is about 100 and the light's green 0.4. The
        // tolerance of 1 leaves room for the rounding of the pool's colour.
        EXPECT_NEAR(pool.red, 200.0f * light.red, 1.0f);
        EXPECT_NEAR(light.green, 0.8f * light.red, 1e-5f);
        lit += light.red > 0.0f;
        PointLights_Reset();
        CShadows::ms_storedCount = 0;
    }
    EXPECT_GT(lit, 8) << "the rocket's light is off most frames";
    bool corona = false;
    // A corona is registered under the low 32 bits of its owner's address, so the rocket is looked
    // for by that number among the slots.
    for (const CRegisteredCorona& c : CCoronas::ms_slots)
        corona |= c.id == static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&rocket));
    EXPECT_TRUE(corona) << "no corona on the rocket";

    ball.PreRender();
    // The loop left the list empty, so the ball's shadow is the first entry. Its intensity is the
    // 80 set above as the hour's shadow.
    ASSERT_EQ(CShadows::ms_storedCount, 1);
    EXPECT_EQ(CShadows::ms_stored[0].texture, CShadows::GetTexture(CShadows::kPed));
    EXPECT_EQ(CShadows::ms_stored[0].intensity, 80);
    EXPECT_FLOAT_EQ(CShadows::ms_stored[0].sideX, 0.4f);
    CShadows::ms_storedCount = 0;
    CSpecialModels::Reset();
    CTimeCycle::ms_current.shadow = 0;
    // The index goes back to the model the object was made with before it is deleted.
    rocket.SetModelIndexNoCreate(kBoxModel);
    for (CObject* object : made)
        delete object;
}

// After the quarter turn the box's y reach of 2 lies along x, giving 100 - 2 = 98 to 102, and its
// x reach of 1 along y, giving 199 to 201. The base is 3 below the origin, and the centre's z is
// 10 + (-3 + 4) / 2 = 10.5.
TEST_F(WorldFixture, BoundsComeFromTheCollisionBoxThroughTheMatrix)
{
    SetBox(CVector(-1.0f, -2.0f, -3.0f), CVector(1.0f, 2.0f, 4.0f));
    CBuilding building;
    Place(&building, 100.0f, 200.0f, 10.0f);
    building.m_matrix.SetRotateZOnly(3.14159265f / 2.0f);  // a quarter turn: x and y swap
    const CRect rect = building.GetBoundRect();
    EXPECT_NEAR(rect.left, 98.0f, 1e-4f);
    EXPECT_NEAR(rect.right, 102.0f, 1e-4f);
    EXPECT_NEAR(rect.top, 199.0f, 1e-4f);
    EXPECT_NEAR(rect.bottom, 201.0f, 1e-4f);
    EXPECT_FLOAT_EQ(building.GetHeightAboveBase(), 3.0f);
    EXPECT_NEAR(building.GetBoundCentre().z, 10.5f, 1e-4f);
    EXPECT_TRUE(building.IsWithinBoundSphere(CVector(100.0f, 200.0f, 10.0f), 0.0f));
    EXPECT_FALSE(building.IsWithinBoundSphere(CVector(110.0f, 200.0f, 10.0f), 0.0f));
    // The point is about 10 from the centre. The margin of 6 is added to the box's own radius,
    // whose half diagonal is about 4.15, and that just reaches it.
    EXPECT_TRUE(building.IsWithinBoundSphere(CVector(110.0f, 200.0f, 10.0f), 6.0f));
    CVector corners[8];
    building.GetBoundBoxCorners(corners);
    // The first corner is at the bottom, 10 - 3 = 7, and the last at the top, 10 + 4 = 14.
    EXPECT_NEAR(corners[0].z, 7.0f, 1e-4f);
    EXPECT_NEAR(corners[7].z, 14.0f, 1e-4f);
}

// Text is appended rather than replaced, so a message that arrives in several pieces can still be
// searched whole.
std::string gLevelLog;
void LevelLogSink(const char* text) { gLevelLog += text; }

// The cases sit around two limits on the first LOD distance. Short range ends somewhere between
// 1500 and 2500, and the warning stops between 2500 and 2600. Model flag 0x1000 silences the
// warning even at 300. The level is 0 in each case.
TEST_F(WorldFixture, BigBuildingsTakeTheirLevelAndWarnWhenThereIsNone)
{
    DebugLog_SetSink(LevelLogSink);
    struct Case
    {
        float firstLod;
        uint16_t flags;
        bool shortRange;
        bool logs;
    };
    const Case cases[] = {{1500.0f, 0, true, true}, {2500.0f, 0, false, true}, {2600.0f, 0, false, false},
                          {300.0f, 0x1000, true, false}};
    for (const Case& c : cases) {
        gLevelLog.clear();
        const float lods[3] = {c.firstLod, 0.0f, 0.0f};
        model->SetLodDistances(lods);
        model->m_flags = c.flags;
        CBuilding building;
        Place(&building, 10.0f, 10.0f);
        building.SetLevelFromModel();
        EXPECT_TRUE(building.m_flags.isBigBuilding);
        EXPECT_TRUE(building.m_flags.skipStreamingScan);
        EXPECT_FALSE(building.m_flags.usesCollision);
        EXPECT_EQ(building.m_flags.bigBuildingShortRange, c.shortRange) << c.firstLod;
        EXPECT_EQ(building.m_level, 0);
        EXPECT_EQ(gLevelLog.find("testbox isn't in a level") != std::string::npos, c.logs) << c.firstLod;
    }
    // The sink is global and would go on collecting the lines of later tests.
    DebugLog_SetSink(nullptr);
}

// At a rate of 4 towards x = 10 the steps reach 4, then 8. The last 2 are less than a full step,
// so the third lands exactly on the target instead of at 12 and ends the movement.
TEST_F(WorldFixture, AServerObjectGlidesToItsTargetAndRotatesOnTheWay)
{
    auto* object = Place(new CBuilding, 0.0f, 0.0f);
    CWorld::Add(object);
    object->m_targetPosition = CVector(10.0f, 0.0f, 0.0f);
    object->m_targetRotation = CVector(0.0f, 0.0f, 0.0f);
    object->m_moveRate = 4.0f;
    object->m_isMoving = 1;
    object->ProcessMovement(1.0f);
    EXPECT_NEAR(object->GetPosition().x, 4.0f, 1e-4f);
    EXPECT_EQ(CountIn(80, 80, SECTOR_BUILDINGS, object), 1);  // taken out and put back
    object->ProcessMovement(1.0f);
    object->ProcessMovement(1.0f);
    EXPECT_FLOAT_EQ(object->GetPosition().x, 10.0f);
    EXPECT_EQ(object->m_isMoving, 0);

    // The rotation lags: the position waits one step short until it has arrived.
    object->m_targetPosition = CVector(12.0f, 0.0f, 0.0f);
    // A component of -1000 means that this angle is not to be turned, so only z has a way to go.
    object->m_targetRotation = CVector(-1000.0f, -1000.0f, 20.0f);
    object->m_isMoving = 1;
    object->m_moveRate = 3.0f;
    object->ProcessMovement(1.0f);  // d = 3 >= t = 2, d < u: only the rotation turns
    EXPECT_FLOAT_EQ(object->GetPosition().x, 10.0f);
    EXPECT_GT(object->m_rotation.z, 0.0f);
    EXPECT_FLOAT_EQ(object->m_rotation.x, 0.0f);  // left alone
    EXPECT_EQ(object->m_isMoving, 1);  // the -1000 components keep u above d
    CWorld::Remove(object);
    delete object;
}

// A server object attached to a net game vehicle is put on it before it is drawn: at its
// offset (raised 0.075) in the vehicle's frame, turned there by its angles, no longer
// colliding; a vehicle id the net game does not know leaves it where it was.
CEntity* gAttachCarrier = nullptr;

TEST_F(WorldFixture, AnAttachedServerObjectRidesOnItsVehicleTurnedByItsAngles)
{
    // The carrier is never added to the world; the object finds it through the lookup hook alone.
    auto* carrier = Place(new CBuilding, 20.0f, 30.0f, 2.0f);
    carrier->GetMatrix().SetRotateZOnly(1.5707964f);  // facing -x, its right +y
    gAttachCarrier = carrier;
    // The lambda captures nothing and reads the carrier from the global, answering to id 7 and
    // giving null for any other.
    CBuilding::ms_attachedVehicle = [](uint16_t id) { return id == 7 ? gAttachCarrier : nullptr; };
    auto* object = Place(new CBuilding, 1.0f, 1.0f);
    CWorld::Add(object);
    object->m_attachOffset = CVector(1.0f, 2.0f, 0.5f);
    object->m_attachRotation = CVector(0.0f, 0.0f, 1.5707964f);

    object->m_attachedVehicleId = 9;
    object->PreRender();
    EXPECT_EQ(object->GetPosition(), CVector(1.0f, 1.0f, 0.0f)) << "no such vehicle";
    EXPECT_TRUE(object->m_flags.usesCollision);

    object->m_attachedVehicleId = 7;
    object->PreRender();
    const CMatrix& m = object->GetMatrix();
    // From the carrier at (20, 30, 2): x is 20 - 2 = 18, y is 30 + 1 = 31 and z is 2 + 0.5 + 0.075
    // = 2.575.
    EXPECT_NEAR(m.position.x, 18.0f, 1e-4f);  // 1 along its right (+y), 2 along its forward (-x)
    EXPECT_NEAR(m.position.y, 31.0f, 1e-4f);
    EXPECT_NEAR(m.position.z, 2.575f, 1e-4f);
    // Its axes are the vehicle's turned a further quarter turn about z.
    EXPECT_NEAR(m.right.x, -1.0f, 1e-4f);
    // The vehicle's quarter turn and the object's own add up to a half turn, so right points to -x
    // and up to -y.
    EXPECT_NEAR(m.right.y, 0.0f, 1e-4f);
    EXPECT_NEAR(m.up.x, 0.0f, 1e-4f);
    EXPECT_NEAR(m.up.y, -1.0f, 1e-4f);
    EXPECT_NEAR(m.at.z, 1.0f, 1e-4f);
    EXPECT_FALSE(object->m_flags.usesCollision);
    EXPECT_EQ(CountIn(80, 80, SECTOR_BUILDINGS, object), 1) << "taken out and put back";

    // The hook is cleared before the carrier goes, so that no later PreRender can be handed a
    // deleted building.
    CBuilding::ms_attachedVehicle = nullptr;
    CWorld::Remove(object);
    delete object;
    delete carrier;
    gAttachCarrier = nullptr;
}

// Three server models carry a fire; it starts with their first movement step and goes
// with the building.
TEST_F(WorldFixture, FireModelsBurnUntilTheBuildingGoes)
{
    struct Case {
        int16_t model;
        float size;  // 0: no fire
    };
    // Starts with all particle objects free, so the counts below are absolute and not differences.
    CParticleObject::Initialise();
    for (const Case& c : {Case{18688, 1.0f}, Case{18691, 2.0f}, Case{18692, 1.5f}, Case{18689, 0.0f}}) {
        auto* building = Place(new CBuilding, 3.0f, 4.0f);
        // The number is written straight into the field, so neither a loaded model nor an engine
        // object is needed for these ids.
        building->m_modelIndex = c.model;
        building->ProcessMovement(1.0f);
        building->ProcessMovement(1.0f);  // one fire, however many steps
        EXPECT_EQ(CParticleObject::CountInState(POBJECTSTATE_CLOSE), c.size > 0.0f ? 1 : 0) << c.model;
        if (c.size > 0.0f) {
            ASSERT_NE(building->m_particleEffect, nullptr);
            EXPECT_EQ(building->m_particleEffect->m_type, uint32_t(POBJECT_BUILDING_FIRE));
            EXPECT_FLOAT_EQ(building->m_particleEffect->m_size, c.size);
            EXPECT_FLOAT_EQ(building->m_particleEffect->m_placement.position.y, 4.0f);
        }
        // No model reference was taken for the number written above, so it is taken back before
        // the destructor can act on it.
        building->m_modelIndex = -1;
        delete building;
        // The fire must be back among the free ones after the delete, which also gives the next
        // case a clean start.
        EXPECT_EQ(CParticleObject::CountInState(POBJECTSTATE_FREE), kNumParticleObjects) << c.model;
    }
    CParticleObject::Initialise();
}

}  // namespace
