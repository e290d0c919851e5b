// The streaming the world drives: which models are requested around a position, which
// engine objects go when the camera crosses sector borders, scene loads, level and area
// changes. Entities are buildings of the real pool whose engine object is a marker, so
// that no model needs loading; streaming is not started, so requests stay queued and
// can be read off the records.

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "src/core/Clock.h"
#include "src/core/Game.h"
#include "src/core/Timer.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/StreamingFixture.h"
#include "tests/world/WorldTestSupport.h"

namespace {

// Places buildings around a fixed point, calls one streaming method and reads the outcome from two
// places: the load state of the model's record and whether the building's m_rwObject is null.
// WorldDrivenStreaming supplies the buildings, models and links, and WorldDrivenLevels adds big
// buildings of three levels to it. The links read their answers from gSceneHooks and write what
// they were asked to do into it. The streaming store, game level, zones and clock are static, so
// the fixture sets them before each test and puts them back afterwards. SpecialModels at the end
// works over a real archive with the store started.
uint8_t gSceneMarker;
// The address of a byte, used as a non-null pointer. Tests may compare it with null but must not
// hand it to the engine.
rw::Object* SceneMarker() { return reinterpret_cast<rw::Object*>(&gSceneMarker); }

// A pooled building whose engine object is a marker that is never dereferenced.
class SceneBuilding : public CBuilding
{
public:
    // Clears the marker before the base destructor runs, which would otherwise find a pointer that
    // is no engine object.
    ~SceneBuilding() override { m_rwObject = nullptr; }
    // Replaces the creation from a loaded model, so a building can have an object while its model
    // is merely queued or not requested at all.
    void CreateRwObject() override { m_rwObject = SceneMarker(); }
    void DeleteRwObject() override { m_rwObject = nullptr; }
};
// The pool's slots are sized for CBuilding, so SceneBuilding may override methods but must not
// gain data members.
static_assert(sizeof(SceneBuilding) == sizeof(CBuilding), "the pool slot holds a building");

// The first two fields are answers that a test sets for the streaming code; the others record the
// calls it makes through the links.
struct SceneHooks {
    int32_t islandMode = 0;
    bool modelMissing = false;
    std::vector<int32_t> volumes;
    std::vector<int32_t> splashes;
    int32_t padStops = 0;
    int32_t audioSteps = 0;
};
// Global because the link lambdas capture nothing. It outlives a test, so the fixture's
// constructor resets it.
SceneHooks gSceneHooks;

class WorldDrivenStreaming : public WorldFixture
{
protected:
    static constexpr int32_t kFirstModel = 1000;

    // The clock is saved before it is set to noon, the hour that the time model cases are worked
    // out for.
    WorldDrivenStreaming() : savedHours(CClock::GetHours()), savedMinutes(CClock::GetMinutes())
    {
        gSceneHooks = SceneHooks{};
        CStreaming::CancelAllRequests();
        CStreaming::ms_dropSectorX = CStreaming::ms_dropSectorY = 0;
        // With -1 no model is an island LOD; WorldDrivenLevels puts its own ids here.
        CStreaming::ms_islandLodMainland = CStreaming::ms_islandLodBeach = -1;
        CGame::currArea = 0;
        CGame::currLevel = 0;
        CClock::SetTime(12, 0);
        StreamingLinks links{};
        links.islandMode = [] { return gSceneHooks.islandMode; };
        links.isModelMissing = [] { return gSceneHooks.modelMissing; };
        links.setEffectsVolume = [](int32_t v) { gSceneHooks.volumes.push_back(v); };
        links.stopPadVibration = [] { ++gSceneHooks.padStops; };
        links.serviceAudio = [] { ++gSceneHooks.audioSteps; };
        links.loadSplash = [](int32_t level) { gSceneHooks.splashes.push_back(level); };
        links.getCamera = [](CVector* p, CVector* f) {
            *p = CVector(25.0f, 25.0f, 10.0f);
            *f = CVector(0.0f, 1.0f, 0.0f);
            return true;
        };
        Streaming_SetLinks(links);
    }
    ~WorldDrivenStreaming() override
    {
        // Buildings go first: each leaves the sector lists before its memory is freed, and after
        // that no entity refers to the models cleaned up below.
        for (SceneBuilding* b : buildings) {
            CWorld::Remove(b);
            delete b;
        }
        CStreaming::CancelAllRequests();
        for (int32_t id = kFirstModel; id < nextModel; ++id) {
            CStreaming::RemoveModel(id);
            // The next test hands out the same ids from kFirstModel again, so a flag left here
            // would leak into its requests.
            CStreaming::ms_records[id].flags = 0;
            // The collision models are members of the fixture and die with it, while the model
            // infos stay in the static table.
            CModelInfo::GetModelInfo(id)->m_colModel = nullptr;
        }
        CStreaming::ms_dropSectorX = CStreaming::ms_dropSectorY = 0;
        CStreaming::ms_islandLodMainland = CStreaming::ms_islandLodBeach = -1;
        CGame::currArea = 0;
        CGame::currLevel = 0;
        // Undoes the extra zone that the level change test adds.
        CZones::Init();
        CClock::SetTime(savedHours, savedMinutes);
        Streaming_ResetLinks();
    }

    // A simple model of the given largest LOD distance, with the fixture's box collision.
    int32_t AddModel(float lodDistance, ModelInfoType kind = MITYPE_SIMPLE)
    {
        const int32_t id = nextModel++;
        CSimpleModelInfo* mi = kind == MITYPE_TIME ? CModelInfo::AddTimeModel(id) : CModelInfo::AddSimpleModel(id);
        mi->SetModelName(("scene" + std::to_string(id)).c_str());
        const float lods[3] = {lodDistance, 0.0f, 0.0f};
        mi->SetLodDistances(lods);
        mi->m_numAtomics = 1;
        mi->m_colModel = &col;
        // The box is shared by all models made here and belongs to the fixture, so no model info
        // may free it.
        mi->m_bOwnsColModel = false;
        return id;
    }

    SceneBuilding* AddBuilding(int32_t model, float x, float y, bool withObject = false)
    {
        SceneBuilding* b = new SceneBuilding();
        // Sets the model without making an engine object, so m_rwObject stays null unless
        // withObject asks for the marker.
        b->SetModelIndexNoCreate(model);
        b->SetPosition(CVector(x, y, 0.0f));
        b->m_flags.isVisible = true;
        if (withObject)
            b->CreateRwObject();
        // Adding comes last, because the sector lists are chosen from the position and the model's
        // bounds.
        CWorld::Add(b);
        buildings.push_back(b);
        return b;
    }

    static bool Queued(int32_t id) { return CStreaming::ms_records[id].loadState == STREAMSTATE_QUEUED; }

    uint8_t savedHours, savedMinutes;
    CColModel wide;
    std::vector<SceneBuilding*> buildings;
    int32_t nextModel = kFirstModel;
};

// The camera stands at (25, 25), in sector (80, 80): 0 <= x, y < 50.
const CVector kSceneCamera(25.0f, 25.0f, 10.0f);

TEST_F(WorldDrivenStreaming, ModelsAroundAPositionAreRequestedByDistanceAndLodReach)
{
    struct Case
    {
        const char* what;
        float lod;
        float x, y;
        bool requested;
    };
    // Distances are from (25, 25). The building at (45, 45) is 28 away with a reach of 1 and still
    // counts, being in the camera's own sector. The one at (95, 90) is 95.5 away, inside its reach
    // of 200 but beyond the cap of 80. At 55 the distance equals the reach of 30 and fails, so the
    // comparison is strict; (-20, -30) is 71 away and passes.
    const Case cases[] = {
        {"own sector, however far its reach", 1.0f, 45.0f, 45.0f, true},
        {"next sector within reach", 200.0f, 100.0f, 25.0f, true},
        {"reach 200 is capped at 80", 200.0f, 95.0f, 90.0f, false},
        {"next sector beyond its reach", 30.0f, 60.0f, 25.0f, false},
        {"exactly at its reach", 30.0f, 55.0f, 25.0f, false},
        {"just within its reach", 30.0f, 54.0f, 25.0f, true},
        {"west and south", 100.0f, -20.0f, -30.0f, true},
        {"four sectors away", 500.0f, 225.0f, 25.0f, false},
    };
    std::vector<int32_t> ids;
    // Every case has its own model, so one scan answers them all and each result can be traced to
    // its building.
    for (const Case& c : cases) {
        ids.push_back(AddModel(c.lod));
        AddBuilding(ids.back(), c.x, c.y);
    }
    CStreaming::RequestModelsAround(kSceneCamera, 0);
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(Queued(ids[i]), cases[i].requested) << cases[i].what;
}

TEST_F(WorldDrivenStreaming, OnlyEligibleEntitiesAndModelsInTheirHoursAreRequested)
{
    CGame::currArea = 5;
    struct Case
    {
        const char* what;
        void (*set)(CEntity* e, CBaseModelInfo* mi);
        bool requested;
    };
    // The current area is 5, and area 13 counts as being in every area. The two buildings at x =
    // 120 are 95 away with a reach of 100: the clump kind is requested, while the simple kind
    // stops at the cap of 80.
    const Case cases[] = {
        {"every area", [](CEntity* e, CBaseModelInfo*) { e->m_area = 13; }, true},
        {"the current area", [](CEntity* e, CBaseModelInfo*) { e->m_area = 5; }, true},
        {"another area", [](CEntity* e, CBaseModelInfo*) { e->m_area = 0; }, false},
        {"invisible", [](CEntity* e, CBaseModelInfo*) { e->m_area = 5, e->m_flags.isVisible = false; }, false},
        {"skips the scan", [](CEntity* e, CBaseModelInfo*) { e->m_area = 5, e->m_flags.skipStreamingScan = true; },
         false},
        {"flag 44", [](CEntity* e, CBaseModelInfo*) { e->m_area = 5, e->m_flags.bit44 = true; }, false},
        {"clump kind beyond the square",
         [](CEntity* e, CBaseModelInfo* mi) {
             e->m_area = 5;
             e->SetPosition(CVector(120.0f, 25.0f, 0.0f));
             mi->m_type = MITYPE_CLUMP;
         },
         true},
        {"simple kind beyond the square",
         [](CEntity* e, CBaseModelInfo*) {
             e->m_area = 5;
             e->SetPosition(CVector(120.0f, 25.0f, 0.0f));
         },
         false},
    };
    std::vector<int32_t> ids;
    for (const Case& c : cases) {
        ids.push_back(AddModel(100.0f));
        SceneBuilding* b = AddBuilding(ids.back(), 60.0f, 25.0f);
        // Taken out and added again around the change, because a case may move the building and
        // the sector lists are filled by position when it is added.
        CWorld::Remove(b);
        c.set(b, CModelInfo::GetModelInfo(ids.back()));
        CWorld::Add(b);
    }
    // Time models: in their hours at noon or not, in the own and the next sector.
    const int32_t dayOwn = AddModel(100.0f, MITYPE_TIME), nightOwn = AddModel(100.0f, MITYPE_TIME);
    const int32_t dayNext = AddModel(100.0f, MITYPE_TIME), nightNext = AddModel(100.0f, MITYPE_TIME);
    // Shown from 6 to 20, which includes noon. The night models below run from 20 over midnight to
    // 6, which does not.
    for (int32_t id : {dayOwn, dayNext})
        static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(id))->m_timeOn = 6,
            static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(id))->m_timeOff = 20;
    for (int32_t id : {nightOwn, nightNext})
        static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(id))->m_timeOn = 20,
            static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(id))->m_timeOff = 6;
    for (int32_t id : {dayOwn, nightOwn})
        AddBuilding(id, 30.0f, 30.0f)->m_area = 5;
    for (int32_t id : {dayNext, nightNext})
        AddBuilding(id, 60.0f, 30.0f)->m_area = 5;

    CStreaming::RequestModelsAround(kSceneCamera, 0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(Queued(ids[i]), cases[i].requested) << cases[i].what;
    // The object is really a CSimpleModelInfo, so the type borrowed for the clump case is put back
    // before the fixture cleans the model up.
    CModelInfo::GetModelInfo(ids[6])->m_type = MITYPE_SIMPLE;
    EXPECT_TRUE(Queued(dayOwn));
    EXPECT_TRUE(Queued(dayNext));
    EXPECT_FALSE(Queued(nightOwn));
    EXPECT_FALSE(Queued(nightNext));
}

TEST_F(WorldDrivenStreaming, RequestsStopWhileTheRendererMissesAModelAndMoreThanFiveWait)
{
    const int32_t near = AddModel(100.0f);
    AddBuilding(near, 30.0f, 30.0f);
    // The two counts lie on either side of the limit: with 5 waiting the scan still requests, and
    // with 6 it stops, but only while the renderer misses a model.
    for (int32_t waiting : {5, 6}) {
        CStreaming::CancelAllRequests();
        // These models have no building, so the scan cannot request them and they do nothing but
        // fill the queue.
        for (int32_t i = 0; i < waiting; ++i)
            CStreaming::RequestModel(AddModel(1.0f), STREAMFLAGS_KEEP_LOADED);
        for (bool missing : {false, true}) {
            // Takes the model back out of the queue, so each pass starts with exactly the intended
            // number waiting.
            CStreaming::RemoveModel(near);
            gSceneHooks.modelMissing = missing;
            CStreaming::RequestModelsAround(kSceneCamera, 0);
            EXPECT_EQ(Queued(near), !(missing && waiting > 5)) << waiting << " waiting, missing " << missing;
        }
    }
}

TEST_F(WorldDrivenStreaming, CrossingOneBorderEastDropsTheColumnsTwoToTenBehind)
{
    // The remembered sector is set to the camera's own, so the move to column 81 below is a
    // crossing of one border.
    CStreaming::ms_dropSectorX = 80;
    CStreaming::ms_dropSectorY = 80;
    const int32_t model = AddModel(100.0f);
    // The dropped area is a wedge that widens with distance from the remembered sector (80, 80).
    // Two columns back, at 78, rows 78 to 82 go and 83 stays; five back, at 75, row 85 goes and 86
    // stays; ten back, at 70, row 70 goes and 69 stays. Column 79 is too near and 69 too far to be
    // touched.
    struct Case
    {
        int32_t column, row;
        bool kept;
    };
    // Sector (c, r) has its lower corner at (c * 50 - 4000, r * 50 - 4000).
    const Case cases[] = {
        {81, 80, true},  {80, 80, true},  {79, 80, true},  {78, 80, false}, {75, 80, false},
        {70, 80, false}, {69, 80, true},  {78, 82, false}, {78, 83, true},  {75, 85, false},
        {75, 86, true},  {70, 70, false}, {70, 69, true},
    };
    std::vector<SceneBuilding*> placed;
    for (const Case& c : cases)
        placed.push_back(AddBuilding(model, c.column * 50.0f - 4000.0f + 25.0f, c.row * 50.0f - 4000.0f + 25.0f, true));
    // Column 75 in the camera's row lies within the wedge, so the flag is all that keeps this
    // object.
    SceneBuilding* rendered = AddBuilding(model, 75 * 50.0f - 4000.0f + 25.0f, 25.0f, true);
    rendered->m_flags.isBeingRendered = true;

    // Two buildings 80 units wide, in the overlap list of the column west of their own:
    // one whose own sector is near the remembered one, one two columns from it.
    wide.boundingBox.min = CVector(-40.0f, -1.0f, -1.0f);
    wide.boundingBox.max = CVector(40.0f, 1.0f, 1.0f);
    wide.boundingSphere.radius = 40.0f;
    const int32_t wideModel = AddModel(100.0f);
    CModelInfo::GetModelInfo(wideModel)->m_colModel = &wide;
    // Spans x from -65 to 15, so the walk meets it in the dropped column 78. Its own column 79 is
    // next to the remembered one, and that saves it.
    SceneBuilding* wideNear = AddBuilding(wideModel, -25.0f, 25.0f, true);  // (79, 80), reaches 78
    // Its own sector (78, 83) is outside the wedge, but it spans x from -115 to -35 and so is
    // listed in column 77, where three columns back row 83 is still included. It is dropped
    // through that list.
    SceneBuilding* wideFar = AddBuilding(wideModel, -75.0f, 175.0f, true);  // (78, 83), reaches 77
    // Makes sure that both buildings really are in the overlap lists, as the expectations below
    // would otherwise prove nothing about them.
    ASSERT_EQ(CountIn(78, 80, SECTOR_BUILDINGS_OVERLAP, wideNear), 1);
    ASSERT_EQ(CountIn(77, 83, SECTOR_BUILDINGS_OVERLAP, wideFar), 1);

    CStreaming::DropFarSectorObjects(CVector(75.0f, 25.0f, 0.0f));  // column 81
    EXPECT_NE(wideNear->m_rwObject, nullptr);
    EXPECT_EQ(wideFar->m_rwObject, nullptr);
    for (size_t i = 0; i < placed.size(); ++i)
        EXPECT_EQ(placed[i]->m_rwObject != nullptr, cases[i].kept) << cases[i].column << "," << cases[i].row;
    EXPECT_NE(rendered->m_rwObject, nullptr);
    EXPECT_EQ(CStreaming::ms_dropSectorX, 81);
    EXPECT_EQ(CStreaming::ms_dropSectorY, 80);

    // Staying in the sector drops nothing more.
    for (SceneBuilding* b : placed)
        b->CreateRwObject();
    // Still column 81 and row 80, so the objects just made again in the dropped sectors must
    // survive.
    CStreaming::DropFarSectorObjects(CVector(90.0f, 40.0f, 0.0f));
    for (SceneBuilding* b : placed)
        EXPECT_NE(b->m_rwObject, nullptr);
}

TEST_F(WorldDrivenStreaming, PositionsThatAreNotFiniteAreRefused)
{
    const int32_t model = AddModel(100.0f);
    // Far enough out to lose its object if any of the calls accepted the position.
    SceneBuilding* far = AddBuilding(model, 2000.0f, 2000.0f, true);
    // Requested without flags, the kind that a scene load throws out, so its survival shows that
    // LoadScene turned back before touching the queue.
    CStreaming::RequestModel(AddModel(1.0f), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    LogCapture log;
    // One bad coordinate is enough, height included. A sector cannot be worked out from such a
    // value, since converting a float that is not finite to an integer is undefined in C++.
    for (const CVector& p : {CVector(nan, 25.0f, 0.0f), CVector(25.0f, inf, 0.0f), CVector(25.0f, 25.0f, -inf)}) {
        CStreaming::RequestModelsAround(p, 0);
        CStreaming::DropFarSectorObjects(p);
        CStreaming::LoadScene(p);
        CStreaming::CreateObjectsAround(p);
        CStreaming::DeleteRwObjectsAwayFrom(p);
        CStreaming::RequestBigBuildingsAround(0, p);
    }
    EXPECT_EQ(CStreaming::ms_queuedCount, 1);
    EXPECT_FALSE(Queued(model));
    EXPECT_NE(far->m_rwObject, nullptr);
    EXPECT_EQ(CStreaming::ms_dropSectorX, 0);
    EXPECT_TRUE(log.Contains("not finite"));
}

TEST_F(WorldDrivenStreaming, ObjectsAwayAreDeletedAndObjectsAroundAreMade)
{
    const int32_t model = AddModel(100.0f);
    SceneBuilding* near = AddBuilding(model, 60.0f, 60.0f);
    SceneBuilding* otherArea = AddBuilding(model, 40.0f, 40.0f);
    otherArea->m_area = 3;
    SceneBuilding* everyArea = AddBuilding(model, 40.0f, 40.0f);
    everyArea->m_area = 13;
    SceneBuilding* diagonal = AddBuilding(model, 25.0f + 200.0f, 25.0f + 200.0f, true);  // 4 columns and rows
    // Eight columns away but in the camera's row. It keeps its object, while the diagonal one four
    // away on both axes loses it, so distance on one axis alone is not enough.
    SceneBuilding* sameRow = AddBuilding(model, 25.0f + 400.0f, 25.0f, true);         // same row
    CStreaming::CreateObjectsAround(kSceneCamera);
    EXPECT_NE(near->m_rwObject, nullptr);
    EXPECT_EQ(otherArea->m_rwObject, nullptr);
    EXPECT_NE(everyArea->m_rwObject, nullptr);
    CStreaming::DeleteRwObjectsAwayFrom(kSceneCamera);
    EXPECT_EQ(diagonal->m_rwObject, nullptr);
    EXPECT_NE(sameRow->m_rwObject, nullptr);
    EXPECT_NE(near->m_rwObject, nullptr);
    // No position is involved here, so the building in the camera's row goes as well.
    CStreaming::DeleteAllRwObjects();
    for (SceneBuilding* b : {near, everyArea, sameRow})
        EXPECT_EQ(b->m_rwObject, nullptr);
}

// Two island LOD buildings and one big building per level; the island mode decides.
class WorldDrivenLevels : public WorldDrivenStreaming
{
protected:
    // The order of the Big calls fixes the indices that the tests use: buildings[0] is the
    // mainland LOD, [1] the beach LOD, [2] to [4] are the big buildings of levels 0 to 2 and [5]
    // is the short-range one.
    WorldDrivenLevels()
    {
        mainland = AddModel(1000.0f);
        beach = AddModel(1000.0f);
        CStreaming::ms_islandLodMainland = mainland;
        CStreaming::ms_islandLodBeach = beach;
        mainlandBuilding = Big(mainland, 1);
        beachBuilding = Big(beach, 2);
        for (int32_t level = 0; level < 3; ++level) {
            bigOf[level] = AddModel(1000.0f);
            Big(bigOf[level], level);
        }
        shortRange = AddModel(100.0f);
        Big(shortRange, 1)->m_flags.bigBuildingShortRange = true;
    }

    SceneBuilding* Big(int32_t model, int32_t level)
    {
        SceneBuilding* b = AddBuilding(model, 500.0f, 500.0f, true);
        // Taken out while the flag and level change, because big buildings are filed by level
        // rather than by sector when they are added.
        CWorld::Remove(b);
        b->m_flags.isBigBuilding = true;
        b->m_level = static_cast<uint8_t>(level);
        CWorld::Add(b);
        return b;
    }

    int32_t mainland = -1, beach = -1, shortRange = -1;
    int32_t bigOf[3] = {};
    SceneBuilding* mainlandBuilding = nullptr;
    SceneBuilding* beachBuilding = nullptr;
};

TEST_F(WorldDrivenLevels, BigBuildingsOfALevelAreRequestedKeptByIslandMode)
{
    struct Case
    {
        int32_t mode, level;
        bool big0, big1, big2, mainlandLod, beachLod;
    };
    // In mode 0 a big building is requested if it is of the asked level, which leaves out level 0
    // too. In modes 1 and 2 all three levels are requested. The island LODs follow the asked level
    // in every case here.
    const Case cases[] = {
        {0, 1, false, true, false, true, false},
        {0, 2, false, false, true, false, true},
        {1, 1, true, true, true, true, false},
        {1, 2, true, true, true, false, true},
        {2, 1, true, true, true, true, false},  // the mainland building is of level 1
    };
    for (const Case& c : cases) {
        // Requests of the previous case carry the keep flag and would still be queued, hiding a
        // model that this case fails to request.
        CStreaming::CancelAllRequests();
        gSceneHooks.islandMode = c.mode;
        CStreaming::RequestBigBuildings(c.level);
        const std::string at = "mode " + std::to_string(c.mode) + " level " + std::to_string(c.level);
        EXPECT_EQ(Queued(bigOf[0]), c.big0) << at;
        EXPECT_EQ(Queued(bigOf[1]), c.big1) << at;
        EXPECT_EQ(Queued(bigOf[2]), c.big2) << at;
        EXPECT_EQ(Queued(mainland), c.mainlandLod) << at;
        EXPECT_EQ(Queued(beach), c.beachLod) << at;
        EXPECT_FALSE(Queued(shortRange)) << at;
        for (int32_t id : {bigOf[0], bigOf[1], bigOf[2], mainland, beach})
            if (Queued(id)) {
                EXPECT_EQ(CStreaming::ms_records[id].flags, STREAMFLAGS_KEEP_LOADED) << at;
            }
    }
}

TEST_F(WorldDrivenLevels, ShortRangeBigBuildingsAreRequestedAroundOnlyInDrawRange)
{
    for (bool inRange : {false, true}) {
        CStreaming::CancelAllRequests();
        // The building stands at (500, 500) with a reach of 100. From (520, 500) it is 20 away;
        // from (25, 25) it is about 672, which is still within the 1000 of the ordinary big
        // building.
        const CVector at = inRange ? CVector(520.0f, 500.0f, 0.0f) : CVector(25.0f, 25.0f, 0.0f);
        CStreaming::RequestBigBuildingsAround(1, at);
        EXPECT_EQ(Queued(shortRange), inRange);
        if (inRange) {
            // No keep flag, unlike the requests for long-range big buildings, so an Update that
            // does not serve this one may drop it.
            EXPECT_EQ(CStreaming::ms_records[shortRange].flags, 0);
        }
        EXPECT_TRUE(Queued(bigOf[1]));
    }
}

TEST_F(WorldDrivenLevels, ALevelChangeRemovesTheOtherLevelAndRequestsItsOwn)
{
    struct Case
    {
        int32_t mode;
        bool mainlandKept, beachKept, bigOf2Kept, mainlandLodQueued;
        std::vector<int32_t> volumes;
    };
    // Going from level 2 to level 1, mode 0 clears the objects of level 2 and mutes the effects
    // while it works, hence the volumes 0 and then 127. Mode 1 removes the beach LOD but keeps the
    // big building of level 2, and mode 2 removes neither.
    const Case cases[] = {
        {0, true, false, false, true, {0, 127}},
        {1, true, false, true, true, {}},
        {2, true, true, true, false, {}},
    };
    // A second zone with the extent of zone 0 but of level 1, so that the update finds level 1 as
    // the current one.
    CZone& district = CZones::ms_mapZones[1];
    district = CZones::ms_mapZones[0];
    district.level = 1;
    CZones::ms_numMapZones = 2;
    CZones::Update();
    ASSERT_EQ(CZones::GetCurrentLevel(), 1);
    for (const Case& c : cases) {
        CStreaming::CancelAllRequests();
        // The previous case has removed some of these objects, and each case must start with all
        // of them present.
        for (SceneBuilding* b : buildings)
            b->CreateRwObject();
        gSceneHooks = SceneHooks{};
        // Must follow the reset above, which would put the mode back to 0.
        gSceneHooks.islandMode = c.mode;
        // The level being left; the zones already say 1, and that difference is what makes the
        // call act.
        CGame::currLevel = 2;
        CStreaming::HandleLevelChange();
        const std::string at = "mode " + std::to_string(c.mode);
        EXPECT_EQ(CGame::currLevel, 1) << at;
        EXPECT_EQ(mainlandBuilding->m_rwObject != nullptr, c.mainlandKept) << at;
        EXPECT_EQ(beachBuilding->m_rwObject != nullptr, c.beachKept) << at;
        EXPECT_EQ(buildings[4]->m_rwObject != nullptr, c.bigOf2Kept) << at;  // the big building of level 2
        EXPECT_EQ(Queued(mainland), c.mainlandLodQueued) << at;
        EXPECT_EQ(gSceneHooks.volumes, c.volumes) << at;
        EXPECT_EQ(gSceneHooks.padStops, c.mode == 0 ? 1 : 0) << at;
        EXPECT_EQ(gSceneHooks.splashes, std::vector<int32_t>{1}) << at;
        EXPECT_FALSE(CTimer::GetIsCodePaused()) << at;

        // Arriving in the level it already is changes nothing.
        gSceneHooks.splashes.clear();
        CStreaming::HandleLevelChange();
        EXPECT_TRUE(gSceneHooks.splashes.empty()) << at;
    }
}

TEST_F(WorldDrivenLevels, SceneLoadInIslandModeTwoDropsBothIslandsAndLeavesOnlyWantedRequests)
{
    gSceneHooks.islandMode = 2;
    // Neither model has a building, so what happens to their requests depends on the flags alone.
    const int32_t unwanted = AddModel(1.0f), kept = AddModel(1.0f);
    CStreaming::RequestModel(unwanted, 0);
    CStreaming::RequestModel(kept, STREAMFLAGS_KEEP_LOADED);
    const int32_t near = AddModel(100.0f);
    SceneBuilding* nearBuilding = AddBuilding(near, 30.0f, 30.0f, true);
    LogCapture log;
    CStreaming::LoadScene(kSceneCamera);
    EXPECT_EQ(mainlandBuilding->m_rwObject, nullptr);
    EXPECT_EQ(beachBuilding->m_rwObject, nullptr);
    EXPECT_FALSE(Queued(unwanted));
    EXPECT_TRUE(Queued(kept));
    EXPECT_TRUE(Queued(near));
    EXPECT_NE(nearBuilding->m_rwObject, nullptr);
    // The mark used while the scene loads must be off every record afterwards, the ones still
    // queued included.
    for (const CStreamRecord& r : CStreaming::ms_records)
        ASSERT_EQ(r.flags & STREAMFLAGS_SCENE_REQUEST, 0);
    EXPECT_TRUE(log.Contains("Start load scene"));
    EXPECT_TRUE(log.Contains("End load scene"));
}

TEST_F(WorldDrivenLevels, AChangeOfAreaDropsAllButTheLongRangeBigBuildings)
{
    const int32_t model = AddModel(100.0f);
    SceneBuilding* plain = AddBuilding(model, 30.0f, 30.0f, true);
    SceneBuilding* rendered = AddBuilding(model, 30.0f, 30.0f, true);
    rendered->m_flags.isBeingRendered = true;
    // Area 0 and area 13 leave the objects alone; a change to another area, such as 4 below,
    // clears them.
    for (int32_t area : {0, 13}) {
        CStreaming::RemoveEntityRwObjects(area);
        EXPECT_NE(plain->m_rwObject, nullptr) << area;
    }
    CStreaming::RemoveEntityRwObjects(4);
    EXPECT_EQ(plain->m_rwObject, nullptr);
    EXPECT_NE(rendered->m_rwObject, nullptr);
    EXPECT_NE(buildings[2]->m_rwObject, nullptr);  // a long-range big building
    EXPECT_EQ(buildings[5]->m_rwObject, nullptr);  // the short-range one, requested again
    EXPECT_TRUE(Queued(shortRange));
}

// Built on StreamingWorld rather than the world fixture, because these tests need archive entries
// behind the records. The world lists and zones are not part of it, so a test that needs them sets
// them up itself.
class SpecialModels : public streamtest::StreamingWorld
{
};

// Read by the camera link, which cannot capture a local; it must be set before each Update.
float gSceneCameraHeight;

TEST_F(SpecialModels, TheFrameRequestsAroundTheCameraOnlyBelowHeight55)
{
    AddModel(1, "kiosk");
    const float lods[3] = {100.0f, 0.0f, 0.0f};
    static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(1))->SetLodDistances(lods);
    Start({{"kiosk.dff", streamtest::AtomicFile({"kiosk"})}});
    WorldLists_Initialise();
    CWorld::Initialise();
    CZones::Init();
    // Comes from the building pool through the class's own allocation, which is why the result is
    // checked for null.
    CBuilding* kiosk = new CBuilding();
    ASSERT_NE(kiosk, nullptr);
    kiosk->SetModelIndexNoCreate(1);
    kiosk->SetPosition(CVector(30.0f, 30.0f, 0.0f));
    CWorld::Add(kiosk);
    StreamingLinks links{};
    links.getCamera = [](CVector* p, CVector* f) {
        *p = CVector(25.0f, 25.0f, gSceneCameraHeight);
        *f = CVector(0.0f, 1.0f, 0.0f);
        return true;
    };
    Streaming_SetLinks(links);
    // The low height comes last, since once the model has been requested its state would no longer
    // show whether the greater heights were refused. Exactly 55 counts as too high.
    for (float height : {55.0f, 120.0f, 54.9f}) {
        gSceneCameraHeight = height;
        CStreaming::Update();
        // Compared with not loaded rather than with queued, because the same Update may already
        // have started the read.
        EXPECT_EQ(CStreaming::GetRecord(1)->loadState != STREAMSTATE_NOT_LOADED, height < 55.0f) << height;
    }
    // Finishes the read in progress and clears the queue before the building and the world it was
    // requested for are taken down.
    CStreaming::FlushRequests(false);
    CStreaming::CancelAllRequests();
    CWorld::Remove(kiosk);
    delete kiosk;
    CWorld::ShutDown();
}

TEST_F(SpecialModels, ASlotReusedForAnotherModelTakesItsArchiveEntryAndIsRequested)
{
    AddModel(5, "special01");
    AddModel(6, "gangboss");
    AddModel(7, "crate");
    Start({{"gangboss.dff", std::string(100, 'g')}, {"special01.dff", std::string(40, 's')}});
    // A copy rather than a reference, so the comparison below is with the values from before the
    // request.
    const CStreamRecord bossRecord = *CStreaming::GetRecord(6);
    int32_t removedFor = -1;
    static int32_t* removedSlot;
    // The lambda captures nothing but can reach a static, so the static points to this run's
    // local.
    removedSlot = &removedFor;
    StreamingLinks links{};
    links.removeObjectsOfModel = [](int32_t id) { *removedSlot = id; };
    Streaming_SetLinks(links);

    // The name is matched to gangboss.dff without regard to case. The record of slot 5 changes
    // from the second entry of 40 bytes to the first of 100, and the model keeps the spelling it
    // was given.
    CStreaming::RequestSpecialChar(5, "GangBoss", STREAMFLAGS_KEEP_LOADED);
    EXPECT_STREQ(CModelInfo::GetModelInfo(5)->GetModelName(), "GangBoss");
    EXPECT_EQ(CStreaming::GetRecord(5)->position, bossRecord.position);
    EXPECT_EQ(CStreaming::GetRecord(5)->size, bossRecord.size);
    EXPECT_EQ(CStreaming::GetRecord(5)->loadState, STREAMSTATE_QUEUED);
    EXPECT_EQ(CStreaming::GetRecord(5)->flags, STREAMFLAGS_KEEP_LOADED);
    EXPECT_EQ(removedFor, -1);  // nothing used the old model

    // The same name again is only a request; a model in use has its objects removed.
    CModelInfo::GetModelInfo(7)->m_refCount = 2;
    CStreaming::RequestSpecialChar(7, "crate", STREAMFLAGS_DEPENDENT);
    EXPECT_EQ(removedFor, -1);
    CStreaming::RequestSpecialChar(7, "nosuchmodel", 0);
    EXPECT_EQ(removedFor, 7);
    CModelInfo::GetModelInfo(7)->m_refCount = 0;

    // Names and slots from outside are checked.
    const uint32_t before = CStreaming::GetRecord(5)->position;
    // A null name, an empty one and one of 26 letters are refused before the slot changes.
    for (const char* name : {static_cast<const char*>(nullptr), "", "abcdefghijklmnopqrstuvwxyz"})
        CStreaming::RequestSpecialChar(5, name, 0);
    CStreaming::RequestSpecialChar(-1, "gangboss", 0);
    // Model ids end where the texture dictionary ids begin, so this is the first id that is not a
    // model.
    CStreaming::RequestSpecialChar(STREAM_TXD_BASE, "gangboss", 0);
    EXPECT_EQ(CStreaming::GetRecord(5)->position, before);
    EXPECT_STREQ(CModelInfo::GetModelInfo(5)->GetModelName(), "GangBoss");
}

}  // namespace
