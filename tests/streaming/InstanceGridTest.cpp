/*
 * Checks how placement records are sorted into the cells of a square grid and how cells near a
 * position become world entities and vanish again. Records enter through AddInstance, directly or
 * from the inst section of a file read by CFileLoader::LoadScene. UpdateAround makes the entities
 * of the nine cells around a position and deletes those of cells left behind, while the records
 * stay. An entity carries the address of its cell in m_dummyLink, and by that the tests count per
 * cell. Grid, pools and model table are shared static state, so the fixture clears the grid before
 * and after each test.
 */
#include "streaming/InstanceGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "src/core/Game.h"
#include "src/core/Timer.h"
#include "src/world/Dummy.h"
#include "src/world/Object.h"
#include "streaming/FileLoader.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"
#include "tests/streaming/StreamingTestSupport.h"
#include "tests/world/WorldTestSupport.h"

namespace {

// The world fixture's box model gets a sphere, so its buildings collide; a second model
// is its level-of-detail twin; a third is a dynamic object (made as a dummy).
class InstanceGridTest : public WorldFixture
{
protected:
    static constexpr int32_t kLodModel = 901;
    static constexpr int32_t kObjectModel = 902;
    static constexpr int32_t kNoColModel = 903;

    InstanceGridTest()
    {
        // The grid is static, so records of an earlier test could still be in it.
        InstanceGrid::Clear();
        sphere.Set(1.0f, CVector(0.0f, 0.0f, 0.0f), 0, 0);
        col.spheres = &sphere;
        col.numSpheres = 1;
        // The sphere is a member of this fixture, so its storage is not the collision model's to
        // free.
        col.ownsArrays = false;
        model->m_lodDistances[0] = 100.0f;
        model->m_numAtomics = 1;
        lod = CModelInfo::AddSimpleModel(kLodModel);
        lod->SetModelName("testbox_lod");
        lod->m_colModel = &col;
        lod->m_lodDistances[0] = 300.0f;
        object = CModelInfo::AddSimpleModel(kObjectModel);
        object->SetModelName("testcrate");
        object->m_colModel = &col;
        // Records of this model come out as dummies, those of the box model as buildings.
        object->m_objectDataIndex = 3;
        // Gets no collision model, which is what makes the file loader pass over its records.
        CModelInfo::AddSimpleModel(kNoColModel)->SetModelName("nocol");
    }
    ~InstanceGridTest() override
    {
        // Off the map: every loaded cell goes, and with it every entity of the grid.
        InstanceGrid::UpdateAround(CVector(1.0e6f, 1.0e6f, 0.0f));
        // Checked after every test: an entity that a test made itself and did not delete, or that
        // its cell failed to delete, shows up here.
        EXPECT_EQ(LiveBuildings(), 0);
        EXPECT_EQ(LiveDummies(), 0);
        InstanceGrid::Clear();
        lod->m_colModel = nullptr;
        object->m_colModel = nullptr;
        // The sphere is destroyed before the base fixture's destructor runs, so the pointers to it
        // and to the collision model are cut while everything still exists.
        col.spheres = nullptr;
        col.numSpheres = 0;
    }

    static CInstanceRecord Record(int32_t modelId, float x, float y, float z = 5.0f)
    {
        CInstanceRecord record{};
        record.x = x;
        record.y = y;
        record.z = z;
        // With the other rotation parts zero this is the identity quaternion, so a record stands
        // unturned unless a test says otherwise.
        record.rw = 1.0f;
        record.modelId = modelId;
        return record;
    }

    static int32_t LiveBuildings()
    {
        int32_t n = 0;
        // Walks every slot of the pool; free slots give nullptr and add nothing.
        for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
            n += CPools::GetBuildingPool()->GetSlot(i) != nullptr;
        return n;
    }
    static int32_t LiveDummies()
    {
        int32_t n = 0;
        for (int32_t i = 0; i < CPools::GetDummyPool()->GetSize(); ++i)
            n += CPools::GetDummyPool()->GetSlot(i) != nullptr;
        return n;
    }
    // Entities of the building pool standing in cell (x, y).
    static int32_t BuildingsOfCell(int32_t x, int32_t y)
    {
        int32_t n = 0;
        // The link is the cell's address kept as an integer, so it is compared as one and not
        // followed.
        const uint64_t link = reinterpret_cast<uintptr_t>(InstanceGrid::GetCell(x, y));
        for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
            if (CBuilding* b = CPools::GetBuildingPool()->GetSlot(i))
                n += b->m_dummyLink == link;
        return n;
    }
    static CBuilding* OnlyBuilding()
    {
        for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
            if (CBuilding* b = CPools::GetBuildingPool()->GetSlot(i))
                return b;
        return nullptr;
    }
    // Cell centre in world units.
    static float Centre(int32_t cell) { return -4000.0f + 200.0f * static_cast<float>(cell) + 100.0f; }

    CColSphere sphere;
    CSimpleModelInfo* lod = nullptr;
    CSimpleModelInfo* object = nullptr;
    // Members are built before the constructor's body runs, so messages from the model setup are
    // captured too.
    LogCapture log;
};

TEST_F(InstanceGridTest, CellsTruncateTowardZeroAndEverythingElseIsOffTheGrid)
{
    // The cell is (coordinate + 4000) / 200 cut toward zero: -3800.1 gives 0.9995 and cell 0, and
    // -4100 gives -0.5 and also cell 0, so cell 0 reaches almost 200 units beyond the edge. -4200
    // gives exactly -1. Huge values and NaN, whose conversion to an integer would be undefined,
    // must come out as -1 or 40, just outside the grid.
    const struct {
        float coordinate;
        int32_t cell;
    } cases[] = {{-4100.0f, 0}, {-4000.0f, 0}, {-3800.1f, 0}, {-3800.0f, 1}, {0.0f, 20}, {3999.9f, 39},
                 {-4200.0f, -1}, {-1.0e30f, -1}, {4000.0f, 40}, {1.0e30f, 40},
                 {std::numeric_limits<float>::quiet_NaN(), 40}};
    for (const auto& c : cases)
        EXPECT_EQ(InstanceGrid::CellIndex(c.coordinate), c.cell) << c.coordinate;
    EXPECT_TRUE(InstanceGrid::AddInstance(Record(kBoxModel, -4100.0f, -4100.0f)));
    EXPECT_EQ(InstanceGrid::GetCell(0, 0)->count, 1u);
    // (-4300 + 4000) / 200 = -1.5 is cut to -1, which is off the grid, unlike -4100 above.
    EXPECT_FALSE(InstanceGrid::AddInstance(Record(kBoxModel, -4300.0f, 0.0f)));
    EXPECT_FALSE(InstanceGrid::AddInstance(Record(kBoxModel, 0.0f, 4000.0f)));
    EXPECT_TRUE(log.Contains("lies off the map"));
    EXPECT_EQ(InstanceGrid::GetCell(40, 0), nullptr);
    EXPECT_EQ(InstanceGrid::GetCell(0, -1), nullptr);
}

TEST_F(InstanceGridTest, AFullCellRefusesTheNextRecord)
{
    for (int32_t i = 0; i < kInstanceCellCapacity; ++i)
        ASSERT_TRUE(InstanceGrid::AddInstance(Record(kBoxModel, 10.0f, 10.0f)));
    // The count below must still equal the capacity, so a refused record leaves the cell as it
    // was.
    EXPECT_FALSE(InstanceGrid::AddInstance(Record(kBoxModel, 10.0f, 10.0f)));
    EXPECT_TRUE(log.Contains("its cell is full"));
    EXPECT_EQ(InstanceGrid::GetCell(20, 20)->count, static_cast<uint64_t>(kInstanceCellCapacity));
}

TEST_F(InstanceGridTest, InstanceFilesStoreOnlyGoodInstLinesOfModelsWithCollision)
{
    TempDataDir data;
    // A full inst line has eleven fields: model id, name, interior, three for the position, four
    // for the rotation and a last number. Commas and spaces both separate them. Only the first two
    // lines of the section pass every check.
    data.Write("DATA/MAPS/test.ipl",
               "# placements\n"
               "zone\n900 testbox 0 1 1 1 0 0 0 1 -1\nend\n"       // other sections are skipped
               "inst\n"
               "900, testbox, 0, 10.5, 20.5, 3, 0, 0, 0, 1, -1\n"
               "900 testbox 2 -4100 0 3 0 0 0 1 -1\n"
               "903 nocol 0 0 0 0 0 0 0 1 -1\n"                    // no collision: not stored
               "777 unknown 0 0 0 0 0 0 0 1 -1\n"
               "900 testbox 0 1 2 3 0 0 0 1\n"                     // ten fields
               "900 testbox 0 nan 2 3 0 0 0 1 -1\n"
               "900 testbox 0 9000 2 3 0 0 0 1 -1\n"               // off the map
               "end\n"
               "900 testbox 0 30 30 3 0 0 0 1 -1\n"                // outside a section
               "cull\n900 testbox 0 1 1 1 0 0 0 1 -1\nend\n");
    CFileLoader::LoadScene("DATA\\MAPS\\TEST.IPL");
    // The sum runs over the whole grid, so a bad line stored in an unexpected cell is noticed too.
    uint64_t total = 0;
    for (int32_t x = 0; x < kInstanceGridSize; ++x)
        for (int32_t y = 0; y < kInstanceGridSize; ++y)
            total += InstanceGrid::GetCell(x, y)->count;
    EXPECT_EQ(total, 2u);
    ASSERT_EQ(InstanceGrid::GetCell(20, 20)->count, 1u);
    const CInstanceRecord& r = InstanceGrid::GetCell(20, 20)->records[0];
    EXPECT_EQ(r.x, 10.5f);
    EXPECT_EQ(r.y, 20.5f);
    EXPECT_EQ(r.rw, 1.0f);
    // This is the line with x = -4100 and y = 0, which falls into cells 0 and 20; its third field
    // is the interior.
    EXPECT_EQ(InstanceGrid::GetCell(0, 20)->records[0].interior, 2);
    EXPECT_EQ(model->m_isPlaced, 1);
    EXPECT_TRUE(log.Contains("[Debug]: Creating objects from DATA\\MAPS\\TEST.IPL...\n"));
    EXPECT_TRUE(log.Contains("[Debug]: no col 903\n"));
    EXPECT_TRUE(log.Contains("[Debug]: NO SUCH OBJECT 777\n"));
    EXPECT_TRUE(log.Contains("no finite placement"));
    EXPECT_TRUE(log.Contains("[Debug]: Finished loading IPL\n"));
}

TEST_F(InstanceGridTest, TheNineCellsAroundTheCameraStandAndFollowIt)
{
    // One building in each cell of a 5 x 5 block around cell (20, 20).
    for (int32_t x = 18; x <= 22; ++x)
        for (int32_t y = 18; y <= 22; ++y)
            ASSERT_TRUE(InstanceGrid::AddInstance(Record(kBoxModel, Centre(x), Centre(y))));
    InstanceGrid::UpdateAround(CVector(Centre(20), Centre(20), 0.0f));
    // Of the 25 records only those in the 3 x 3 block around the camera have become entities.
    EXPECT_EQ(LiveBuildings(), 9);
    for (int32_t x = 18; x <= 22; ++x)
        for (int32_t y = 18; y <= 22; ++y) {
            const bool near = std::abs(x - 20) <= 1 && std::abs(y - 20) <= 1;
            EXPECT_EQ(InstanceGrid::GetCell(x, y)->loaded, near ? 1 : 0) << x << "," << y;
            EXPECT_EQ(BuildingsOfCell(x, y), near ? 1 : 0) << x << "," << y;
        }
    // The buildings are in the world's sector lists.
    const CBuilding* centre = nullptr;
    // Comparing floats exactly is fine here, because both sides come from the same Centre call and
    // the value 100 has an exact representation.
    for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
        if (CBuilding* b = CPools::GetBuildingPool()->GetSlot(i))
            if (b->GetPosition().x == Centre(20) && b->GetPosition().y == Centre(20))
                centre = b;
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(CountIn(CWorld::GetSectorIndexX(Centre(20)), CWorld::GetSectorIndexY(Centre(20)), SECTOR_BUILDINGS,
                      centre),
              1);

    // One cell east: column 19 goes in the same frame, column 22 comes.
    InstanceGrid::UpdateAround(CVector(Centre(21), Centre(20), 0.0f));
    // Three buildings went and three came, so the total alone would not show the change; the loop
    // checks the columns.
    EXPECT_EQ(LiveBuildings(), 9);
    for (int32_t y = 19; y <= 21; ++y) {
        EXPECT_EQ(InstanceGrid::GetCell(19, y)->loaded, 0);
        EXPECT_EQ(BuildingsOfCell(19, y), 0);
        EXPECT_EQ(BuildingsOfCell(22, y), 1);
    }
    // Staying put creates nothing new.
    InstanceGrid::UpdateAround(CVector(Centre(21), Centre(20), 0.0f));
    // If loaded cells were filled again, the count would rise above nine.
    EXPECT_EQ(LiveBuildings(), 9);
    // Far away: everything goes, the records stay.
    InstanceGrid::UpdateAround(CVector(Centre(2), Centre(2), 0.0f));
    EXPECT_EQ(LiveBuildings(), 0);
    EXPECT_EQ(InstanceGrid::GetCell(20, 20)->count, 1u);
}

TEST_F(InstanceGridTest, ALevelOfDetailTwinStandsBesideEachInstanceAndIsHiddenByIt)
{
    model->m_lodModelId = kLodModel;
    ASSERT_TRUE(InstanceGrid::AddInstance(Record(kBoxModel, 10.0f, 10.0f)));
    InstanceGrid::UpdateAround(CVector(10.0f, 10.0f, 0.0f));
    ASSERT_EQ(LiveBuildings(), 2);
    CBuilding* detailed = nullptr;
    CBuilding* twin = nullptr;
    // The conditional chooses which of the two pointers receives the building.
    for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
        if (CBuilding* b = CPools::GetBuildingPool()->GetSlot(i))
            (b->m_modelIndex == kLodModel ? twin : detailed) = b;
    ASSERT_NE(twin, nullptr);
    ASSERT_NE(detailed, nullptr);
    // The twin names the detailed building as the one that hides it, and both carry the same cell,
    // so they are unloaded together.
    EXPECT_EQ(twin->m_hidingEntity, detailed);
    EXPECT_EQ(twin->m_dummyLink, detailed->m_dummyLink);
    const CInstanceCell* cell = InstanceGrid::GetCell(20, 20);
    // The cell keeps the highest pool index among its buildings, whichever of the two was made
    // last.
    EXPECT_EQ(cell->lastBuilding, std::max(CPools::GetBuildingPool()->GetJustIndex(twin),
                                           CPools::GetBuildingPool()->GetJustIndex(detailed)));
    // A twin without collision is not made.
    InstanceGrid::UpdateAround(CVector(1.0e6f, 0.0f, 0.0f));
    // The collision model is taken away while the cell is unloaded, so no standing twin is
    // affected and the next load meets the change.
    lod->m_colModel = nullptr;
    InstanceGrid::UpdateAround(CVector(10.0f, 10.0f, 0.0f));
    EXPECT_EQ(LiveBuildings(), 1);
    model->m_lodModelId = 0;
}

TEST_F(InstanceGridTest, DynamicObjectsStandAsDummiesAndGoWithTheirCell)
{
    CInstanceRecord record = Record(kObjectModel, 10.0f, 10.0f);
    record.interior = 3;
    ASSERT_TRUE(InstanceGrid::AddInstance(record));
    InstanceGrid::UpdateAround(CVector(10.0f, 10.0f, 0.0f));
    EXPECT_EQ(LiveBuildings(), 0);
    ASSERT_EQ(LiveDummies(), 1);
    CDummy* dummy = nullptr;
    for (int32_t i = 0; i < CPools::GetDummyPool()->GetSize() && !dummy; ++i)
        dummy = CPools::GetDummyPool()->GetSlot(i);
    EXPECT_EQ(dummy->GetType(), ENTITY_TYPE_DUMMY);
    // The interior of the record becomes the entity's area, for dummies as for buildings.
    EXPECT_EQ(dummy->m_area, 3);
    EXPECT_FALSE(dummy->m_entryInfoList.IsEmpty());
    InstanceGrid::UpdateAround(CVector(-3000.0f, -3000.0f, 0.0f));
    EXPECT_EQ(LiveDummies(), 0);
}

// An object made from a cell's dummy carries the cell and goes with it when the game's
// frame leaves the cell behind (the object pool is walked as the dummy pool is).
TEST_F(InstanceGridTest, ObjectsMadeFromACellsDummiesGoWithTheCellInTheGameFrame)
{
    ASSERT_TRUE(InstanceGrid::AddInstance(Record(kObjectModel, 10.0f, 10.0f)));
    InstanceGrid::UpdateAround(CVector(10.0f, 10.0f, 0.0f));
    CDummyObject* dummy = nullptr;
    for (int32_t i = 0; i < CPools::GetDummyPool()->GetSize() && !dummy; ++i)
        dummy = static_cast<CDummyObject*>(CPools::GetDummyPool()->GetSlot(i));
    ASSERT_NE(dummy, nullptr);
    // The test never deletes this object; that it goes with the cell is the point of the test.
    CObject* made = new CObject(dummy);
    ASSERT_NE(made, nullptr);
    // The object takes over the dummy's link, which ties it to the cell although the grid did not
    // make it.
    EXPECT_EQ(made->m_dummyLink, dummy->m_dummyLink);
    CWorld::Add(made);
    // A reference is kept because the object is expected to be gone after the frame: looking it up
    // then gives nullptr, whereas the raw pointer would dangle.
    const int32_t objectRef = CPools::GetObjectRef(made);
    ASSERT_NE(CPools::GetObject(objectRef), nullptr);

    StreamingLinks links{};
    links.getCamera = [](CVector* position, CVector* forward) {
        *position = CVector(-3000.0f, -3000.0f, 20.0f);
        *forward = CVector(0.0f, 1.0f, 0.0f);
        return true;
    };
    Streaming_SetLinks(links);
    // Paused: the cells follow the camera even then.
    CTimer::SetUserPause(true);
    // No direct call to the grid here: the game's own frame has to move the cells.
    CGame::Process();
    CTimer::SetUserPause(false);
    // Pause and links are static state, so both are put back before the checks.
    Streaming_ResetLinks();
    EXPECT_EQ(CPools::GetObject(objectRef), nullptr);
    EXPECT_EQ(LiveDummies(), 0);
}

TEST_F(InstanceGridTest, InstancesTakeTheirPlacementAndTheFlagsOfTheirModel)
{
    // A quarter turn about z: w = cos 45 degrees, z = sin 45 degrees; turned the other
    // way round, as the engine's rotation is applied with the negated angle.
    CInstanceRecord record = Record(kBoxModel, 10.0f, 20.0f, 30.0f);
    record.rz = std::sqrt(0.5f);
    record.rw = std::sqrt(0.5f);
    record.interior = 7;
    // Called directly, without a cell, so unloading cells does not remove this entity. The test
    // takes it out of the world and then deletes it, in that order, or the world would keep a
    // pointer to freed memory.
    CEntity* entity = CFileLoader::CreateInstance(record);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->GetType(), ENTITY_TYPE_BUILDING);
    EXPECT_EQ(entity->GetPosition().x, 10.0f);
    EXPECT_EQ(entity->GetPosition().z, 30.0f);
    EXPECT_NEAR(entity->m_matrix.right.x, 0.0f, 1e-5f);
    // The right axis (1, 0, 0) ends as (0, -1, 0), a clockwise quarter turn seen from above; the
    // opposite sign would mean that the angle was not negated.
    EXPECT_NEAR(entity->m_matrix.right.y, -1.0f, 1e-5f);
    EXPECT_EQ(entity->m_area, 7);
    EXPECT_TRUE(entity->m_flags.usesCollision);
    EXPECT_TRUE(entity->m_flags.isVisible);
    EXPECT_FALSE(entity->m_flags.belowSeaLevel);
    CWorld::Remove(entity);
    delete entity;

    // Flag bit 8 of the model, a tiny draw distance, an empty collision model, below the sea.
    model->m_flags = 0x0100;
    // Well below the 100 set by the fixture; the building is made all the same but is not visible.
    model->m_lodDistances[0] = 1.5f;
    // The collision model is still there but empty, which switches collision off without stopping
    // the building from being made.
    col.numSpheres = 0;
    entity = CFileLoader::CreateInstance(Record(kBoxModel, 10.0f, 20.0f, 0.5f));
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->m_flags.bit35);
    EXPECT_FALSE(entity->m_flags.isVisible);
    EXPECT_FALSE(entity->m_flags.usesCollision);
    EXPECT_TRUE(entity->m_flags.belowSeaLevel);  // 0.5 - 1 < 0
    CWorld::Remove(entity);
    delete entity;

    // The big-building flag.
    model->m_flags = SIMPLE_BIG_BUILDING;
    entity = CFileLoader::CreateInstance(Record(kBoxModel, 10.0f, 20.0f));
    ASSERT_NE(entity, nullptr);
    EXPECT_TRUE(entity->m_flags.isBigBuilding);
    CWorld::Remove(entity);
    delete entity;

    // The archive has no entry for the model: logged, still made.
    EXPECT_TRUE(log.Contains("[Debug]: Not in cdimage testbox\n"));
    // An unknown model id gives nullptr and a message, so callers must expect to get no entity.
    EXPECT_EQ(CFileLoader::CreateInstance(Record(4444, 0.0f, 0.0f)), nullptr);
    EXPECT_TRUE(log.Contains("[Debug]: Cannot find object 4444\n"));
    model->m_flags = 0;
    col.numSpheres = 1;
}

TEST_F(InstanceGridTest, AnUnloadedCellReleasesStreamedModelsNothingElseUses)
{
    CStreamRecord* record = CStreaming::GetRecord(kBoxModel);
    ASSERT_NE(record, nullptr);
    // The first case is released; each of the others differs from it in one value, a reference or
    // a single keep flag, and that alone must hold the model.
    const struct {
        uint16_t refs;
        uint8_t flags;
        bool released;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, STREAMFLAGS_KEEP_LOADED, false}, {0, STREAMFLAGS_KEEP_OWNED, false}};
    ASSERT_TRUE(InstanceGrid::AddInstance(Record(kBoxModel, 10.0f, 10.0f)));
    for (const auto& c : cases) {
        InstanceGrid::UpdateAround(CVector(10.0f, 10.0f, 0.0f));
        ASSERT_EQ(LiveBuildings(), 1);
        // Set by hand after the cell stands, so that loading the cell cannot change these values
        // before the unload is judged.
        record->loadState = STREAMSTATE_LOADED;
        record->flags = c.flags;
        model->m_refCount = c.refs;
        // (2000 + 4000) / 200 = 30, so this is a position on the grid but far from cell 20.
        InstanceGrid::UpdateAround(CVector(2000.0f, 2000.0f, 0.0f));
        EXPECT_EQ(LiveBuildings(), 0);
        EXPECT_EQ(record->loadState, c.released ? STREAMSTATE_NOT_LOADED : STREAMSTATE_LOADED)
            << c.refs << " " << int(c.flags);
    }
    // The streaming record is not part of the fixture, so it is put back to its unloaded state by
    // hand.
    record->loadState = STREAMSTATE_NOT_LOADED;
    record->flags = 0;
    model->m_refCount = 0;
}

TEST_F(InstanceGridTest, TheFrameStepFollowsTheStreamingCamera)
{
    // 1000 falls into cell 25 and -1000 into cell 15; the camera at 1050, -950 is in the same
    // cell.
    ASSERT_TRUE(InstanceGrid::AddInstance(Record(kBoxModel, 1000.0f, -1000.0f)));
    StreamingLinks links{};
    links.getCamera = [](CVector* position, CVector* forward) {
        *position = CVector(1050.0f, -950.0f, 20.0f);
        *forward = CVector(0.0f, 1.0f, 0.0f);
        return true;
    };
    Streaming_SetLinks(links);
    // Unlike UpdateAround, this call takes no position and gets it from the getCamera link.
    InstanceGrid::Update();
    Streaming_ResetLinks();
    EXPECT_EQ(LiveBuildings(), 1);
    EXPECT_EQ(InstanceGrid::GetCell(25, 15)->loaded, 1);
}

TEST_F(InstanceGridTest, ThePedSweepWalksAHundredIdsAFrameAndWrapsAtTheEnd)
{
    EXPECT_EQ(InstanceGrid::GetPedSweepCursor(), 0);
    int32_t previous = 0;
    int32_t frames = 0;
    do {
        // Off the map no cell is loaded, which leaves the sweep alone to observe.
        InstanceGrid::UpdateAround(CVector(1.0e6f, 1.0e6f, 0.0f));
        ++frames;
        const int32_t cursor = InstanceGrid::GetPedSweepCursor();
        if (cursor != 0) {
            // The cursor advances by one less than the step, so a window of a full step ends on
            // the id where the next one begins.
            ASSERT_EQ(cursor, previous + kInstancePedSweepStep - 1);
        } else {
            // Wrapped: the walk reached the end of the model ids.
            EXPECT_GE(previous + kInstancePedSweepStep, kNumModelInfos);
        }
        // The limit on frames ends the loop if the cursor never returns to 0.
        previous = cursor;
    } while (previous != 0 && frames < 1000);
    // With 1000 ids and a step of 100, for example, ten frames bring the cursor to 990 and the
    // eleventh wraps: 999 / 99 + 1 = 11 in whole numbers.
    EXPECT_EQ(frames, (kNumModelInfos - 1) / (kInstancePedSweepStep - 1) + 1);
}

}  // namespace
