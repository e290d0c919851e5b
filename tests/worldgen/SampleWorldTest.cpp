// The sample world read back with the game's own readers: the level list and the files it
// names through the file manager and data.zip, the archive through the reader thread and
// the directory name table, scrambled entries through the descrambler, models through the
// game's clump reader, collision through the collision body reader and the dictionary
// through the dictionary reader; and the same bytes on every run.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <strings.h>

#include <gtest/gtest.h>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Skin.h"
#include "platform/rw/Stream.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/animation/AnimManager.h"
#include "src/core/NameTable.h"
#include "src/core/StreamScramble.h"
#include "src/peds/FightData.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/rw/ClumpRead.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "src/renderer/ParticleMgr.h"
#include "src/renderer/WaterLevel.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/PathNodes.h"
#include "src/world/RouteNodes.h"
#include "tools/worldgen/EffectTextures.h"
#include "tools/worldgen/SampleEffects.h"
#include "tools/worldgen/SampleMoves.h"
#include "src/tdb/TexDbImage.h"
#include "hud/FontWidths.h"
#include "tools/fontatlas/FontAtlas.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/ColPoint.h"
#include "streaming/CollisionFile.h"
#include "streaming/FileLoader.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/FileMgr.h"
#include "streaming/SurfaceTable.h"
#include "streaming/ZipArchive.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/SampleWorldSupport.h"
#include "tools/datazip/DataZipWriter.h"
#include "tools/worldgen/PropModels.h"
#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/VehicleFleet.h"
#include "tools/worldgen/WeaponModels.h"
#include "tools/worldgen/HudTextures.h"
#include "tools/worldgen/TouchTextures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The world's files written by the program into a folder of its own, removed with it.
struct SampleWorldFiles {
    ~SampleWorldFiles()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
    bool complete = false;  // every file written
};

const std::string kScrambleIni = std::string(GAME_SOURCE_DIR) + "/config/stream_scramble.ini";

std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const SampleWorldModel* FindModel(const std::string& name)
{
    for (const SampleWorldModel& m : SampleWorld_Models())
        if (name == m.name)
            return &m;
    return nullptr;
}

const SampleWorldModel* FindModel(int32_t id)
{
    for (const SampleWorldModel& m : SampleWorld_Models())
        if (m.id == id)
            return &m;
    return nullptr;
}

// Every line of a data file as the game's data-line reader returns them.
std::vector<std::string> DataLines(const char* name)
{
    std::vector<std::string> lines;
    const int32_t handle = CFileManager::OpenFile(name, "rb");
    EXPECT_NE(handle, 0) << name;
    if (!handle)
        return lines;
    while (const char* line = CFileLoader::ReadDataLine(handle))
        lines.emplace_back(line);
    CFileManager::CloseFile(handle);
    return lines;
}

// The lines of one section ("objs", "inst") up to its "end".
std::vector<std::string> SectionLines(const std::vector<std::string>& lines, const char* section)
{
    std::vector<std::string> out;
    bool inside = false;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '#')
            continue;
        if (!inside)
            inside = line.compare(0, 4, section) == 0;
        else if (line.compare(0, 3, "end") == 0)
            inside = false;
        else
            out.push_back(line);
    }
    return out;
}

void ExpectNearPoint(const CVector& p, float x, float y)
{
    EXPECT_NEAR(p.x, x, 0.01f);
    EXPECT_NEAR(p.y, y, 0.01f);
}

// A written world in a data folder of its own, the engine open with node names and the
// scramble settings loaded, as the client has them at start.
class SampleWorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_engine.Ok());
        data.Write("config/stream_scramble.ini", ReadWholeFile(kScrambleIni));
        ASSERT_TRUE(StreamScramble_LoadSettings("config/stream_scramble.ini"));
        ASSERT_TRUE(Worldgen_ReadScrambleSettings(kScrambleIni, &scramble));
        // Built and written once for the program (SameBytesOnEveryRun builds and writes it
        // again and compares): writing compresses every archive, seconds under the
        // sanitizers. Each test gets its own copy of the world and of its files.
        static SampleWorld built;
        static SampleWorldFiles written;
        if (written.path.empty()) {
            ASSERT_TRUE(SampleWorld_Build(scramble, &built));
            std::string folder = (std::filesystem::temp_directory_path() / "sample-world-XXXXXX").string();
            ASSERT_NE(mkdtemp(folder.data()), nullptr);
            written.path = folder;
            ASSERT_TRUE(SampleWorld_Write(built, written.path));
            written.complete = true;
        }
        ASSERT_TRUE(written.complete) << "the program's first write failed";
        world = built;
        std::filesystem::copy(written.path, data.Path(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        CFileManager::Initialise();  // data.zip exists now
    }
    void TearDown() override
    {
        CFileManager::SetDir("");
        StreamScramble_LoadSettings("");  // unconfigured again, as the process started
    }

    // The archive's entries in order: name and bytes as the reader thread delivers them.
    std::vector<std::pair<std::string, Bytes>> ReadArchiveThroughTheReader()
    {
        std::vector<std::pair<std::string, Bytes>> out;
        auto zip = CZipArchive::Open((data.Path() + "/" + kSampleWorldArchive).c_str());
        EXPECT_NE(zip, nullptr);
        if (!zip)
            return out;
        CdStream_OpenImage(2);
        EXPECT_TRUE(CdStreamAddImage("MODELS\\VORNIX.IMG"));  // as the level list names it, any case
        for (int32_t i = 0; i < zip->GetEntryCount(); ++i) {
            Bytes buffer(size_t(zip->GetEntrySize(i)));
            EXPECT_TRUE(CdStreamRead(0, buffer.data(), uint32_t(i), uint32_t(buffer.size())));
            EXPECT_EQ(CdStreamWait(0), 0) << zip->GetEntryName(i);
            out.emplace_back(zip->GetEntryName(i), std::move(buffer));
        }
        CdStreamStop();
        return out;
    }

    WorldgenEngine m_engine;
    TempDataDir data;
    StreamScrambleSettings scramble{};
    SampleWorld world;
};

TEST_F(SampleWorldTest, SameBytesOnEveryRun)
{
    SampleWorld again;
    ASSERT_TRUE(SampleWorld_Build(scramble, &again));
    TempDataDir other;
    ASSERT_TRUE(SampleWorld_Write(again, other.Path()));
    size_t files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data.Path())) {
        const std::filesystem::path relative = std::filesystem::relative(entry.path(), data.Path());
        if (!entry.is_regular_file() || relative.begin()->string() == "config")
            continue;
        ++files;
        EXPECT_EQ(ReadWholeFile(entry.path()), ReadWholeFile(std::filesystem::path(other.Path()) / relative))
            << relative;
    }
    // Dictionary, level collision file, time and colour cycles, touch layout, data.zip, the
    // archive, the 64 route files and two archives per format of each database (the town's,
    // the touch controls', the HUD's and the fonts' when the free fonts are installed); the
    // two vehicle sound settings files and the bank set (three paks of data and index, three
    // tables).
    const size_t databases = world.fontDatabase.empty() ? 3 : 4;
    EXPECT_EQ(files, 7u + 64u + 2 + 9 + 2 * databases * std::size(kSampleWorldTexDbFormats));
}

TEST_F(SampleWorldTest, EveryFileTheLevelListNamesOpensAtItsColumn)
{
    const std::vector<std::string> lines = DataLines("DATA\\CONFIG.DAT");
    // Keyword and the column its argument starts at.
    struct Keyword {
        const char* word;
        size_t column;
    };
    static const Keyword kKeywords[] = {{"TEXDICTION", 11}, {"COLFILE", 10}, {"IDE", 4}, {"CDIMAGE", 8}, {"IPL", 4}};
    std::map<std::string, int> seen;
    bool exited = false, archiveBeforeInstances = true, collisionAfterObjectTypes = true;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line.compare(0, 4, "EXIT") == 0) {
            exited = true;
            break;
        }
        bool known = false;
        for (const Keyword& k : kKeywords) {
            if (line.compare(0, strlen(k.word), k.word) != 0)
                continue;
            known = true;
            ++seen[k.word];
            const std::string argument = line.substr(k.column);
            const int32_t handle = CFileManager::OpenFile(argument.c_str(), "rb");
            EXPECT_NE(handle, 0) << line;
            CFileManager::CloseFile(handle);
            if (std::string(k.word) == "IPL" && !seen.count("CDIMAGE"))
                archiveBeforeInstances = false;
            // A collision file fills only the models that exist when it is read.
            if (std::string(k.word) == "COLFILE" && !seen.count("IDE"))
                collisionAfterObjectTypes = false;
        }
        EXPECT_TRUE(known) << line;
    }
    EXPECT_TRUE(exited);
    EXPECT_TRUE(archiveBeforeInstances);
    EXPECT_TRUE(collisionAfterObjectTypes);
    const std::map<std::string, int> expected{{"CDIMAGE", 1}, {"COLFILE", 1}, {"IDE", 1}, {"IPL", 2}, {"TEXDICTION", 1}};
    EXPECT_EQ(seen, expected);
}

TEST_F(SampleWorldTest, ObjectTypesAndTablesScanAsTheLoadersScanThem)
{
    // Object types: one objs line of five fields per model, in the table's order.
    const std::vector<std::string> objs = SectionLines(DataLines("DATA\\MAPS\\vx_town.ide"), "objs");
    ASSERT_EQ(objs.size(), SampleWorld_Models().size());
    for (size_t i = 0; i < objs.size(); ++i) {
        int id = 0, distance = 0, flags = -1;
        char name[32] = {}, txd[32] = {};
        ASSERT_EQ(sscanf(objs[i].c_str(), "%d %31s %31s %d %d", &id, name, txd, &distance, &flags), 5) << objs[i];
        const SampleWorldModel& m = SampleWorld_Models()[i];
        EXPECT_EQ(id, m.id);
        EXPECT_STREQ(name, m.name);
        EXPECT_STREQ(txd, kSampleWorldTxd);
        EXPECT_EQ(distance, m.drawDistance);
        EXPECT_EQ(flags, m.flags);
    }

    // LOD pairs: both ids are models.
    int pairs = 0;
    for (const std::string& line : DataLines("DATA\\LODS.INFO")) {
        int model = 0, lod = 0;
        if (line.empty() || line[0] == '#')
            continue;
        ASSERT_EQ(sscanf(line.c_str(), "%d %d", &model, &lod), 2) << line;
        EXPECT_EQ(model, kSampleWorldTallBlockId);
        EXPECT_EQ(lod, kSampleWorldTallLodId);
        ++pairs;
    }
    EXPECT_EQ(pairs, 1);

    // Object data: eleven fields, for a model that exists, before the closing "*".
    int records = 0;
    bool closed = false;
    for (const std::string& line : DataLines("DATA\\OBJECT.DAT")) {
        if (line.empty() || line[0] == '#' || line[0] == ';')
            continue;
        if (line[0] == '*') {
            closed = true;
            break;
        }
        char name[32] = {};
        float mass, turnMass, air, elasticity, submerged, uproot, multiplier;
        int effect, special, avoid;
        ASSERT_EQ(sscanf(line.c_str(), "%31s %f %f %f %f %f %f %f %d %d %d", name, &mass, &turnMass, &air,
                         &elasticity, &submerged, &uproot, &multiplier, &effect, &special, &avoid),
                  11)
            << line;
        EXPECT_NE(FindModel(name), nullptr) << name;
        EXPECT_GT(submerged, 0.0f);  // the loader divides by it
        ++records;
    }
    EXPECT_TRUE(closed);
    EXPECT_EQ(records, 3);  // the lamp, the glass pane and the buoy

    // Surface table: six rows after the comments, row r with r + 1 values ("-" is one).
    uint8_t buffer[4096];
    const int32_t length = CFileManager::LoadFile("DATA\\SURFACE.DAT", buffer, sizeof buffer, "r");
    ASSERT_GT(length, 0);
    std::istringstream text(std::string(reinterpret_cast<char*>(buffer), size_t(length)));
    std::string line;
    int row = 0;
    while (std::getline(text, line)) {
        if (line.empty() || line[0] == ';')
            continue;
        std::istringstream words(line);
        std::string name, value;
        words >> name;
        int values = 0;
        while (words >> value) {
            EXPECT_TRUE(value == "-" || std::strtof(value.c_str(), nullptr) > 0.0f) << line;
            ++values;
        }
        EXPECT_EQ(values, row + 1) << line;
        ++row;
    }
    EXPECT_EQ(row, 6);
}

// The town's streets and pavements load through the object-type loader into the path
// graph: four streets of 12 nodes and 4 junctions, eight pavements of 13 nodes and 16
// corners, each graph one connected part.
TEST_F(SampleWorldTest, StreetsAndPavementsLoadAsThePathGraph)
{
    FileLoaderLinks links{};
    links.addModel = [](uint8_t, int32_t) -> CBaseModelInfo* { return nullptr; };  // the path lines only
    FileLoader_SetLinks(links);
    CPathNodes* const paths = &ThePaths;
    ThePaths.Init();
    ThePaths.AllocateNodeInfo();
    LogCapture log;
    CFileLoader::LoadObjectTypes("DATA\\MAPS\\vx_town.ide");
    ThePaths.PreparePathData();
    FileLoader_ResetLinks();

    EXPECT_FALSE(log.Contains("path node") || log.Contains("path group") || log.Contains("table full")) << log.All();
    EXPECT_EQ(paths->m_numRoadNodes, 52);
    EXPECT_EQ(paths->m_numPedNodes, 120);
    EXPECT_EQ(paths->m_numFloodGroups[PATH_GRAPH_ROADS], 1);
    EXPECT_EQ(paths->m_numFloodGroups[PATH_GRAPH_FOOTPATHS], 1);
    // A junction has four ways; a street's segments carry one lane each way.
    const int32_t junction = paths->FindNearestNode(PATH_GRAPH_ROADS, false, false, false, false, 50, 50, 0, 1.0f);
    ASSERT_GE(junction, 0);
    EXPECT_EQ(paths->m_nodes[junction].NumLinks(), 4);
    EXPECT_EQ(paths->m_roadLinks[paths->m_linkRoadLinks[paths->m_nodes[junction].firstLink]].LanesOneWay(), 1);
    // From the south end of the west street to the north end of the east one: up to the
    // junction (80), across (100), up the east street (180).
    CPathNode* route[64];
    int16_t count = 0;
    float distance = 0.0f;
    paths->FindPathBetween(PATH_GRAPH_ROADS, -50, -130, 0, -1, route, &count, 64, &distance, 999999.9f, 50, 130, 0,
                           -1);
    EXPECT_EQ(distance, 360.0f);
    ASSERT_EQ(count, 19);
    ExpectNearPoint(route[0]->GetPlainPosition(), -50, -130);
    ExpectNearPoint(route[count - 1]->GetPlainPosition(), 50, 130);
    // A pavement crossing the street between two corners crosses a road.
    const int32_t corner = paths->FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, 39, 39, 0, 1.0f);
    const int32_t across = paths->FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, 39, 50, 0, 1.0f);
    ASSERT_GE(corner, 0);
    ASSERT_GE(across, 0);
    EXPECT_TRUE(paths->LinkCrossesRoad(&paths->m_nodes[corner], &paths->m_nodes[across]));
    ThePaths.Init();
}

// The town's route graph loads from its 64 area files: the centre lines of the four
// streets, a node every 10 units, and a route between two streets runs along them.
TEST_F(SampleWorldTest, TheTownsRouteGraphLoadsAndFindsARouteBetweenTwoStreets)
{
    CRouteNodes* graph = new CRouteNodes;
    LogCapture log;
    InitRouteNodes(graph);
    EXPECT_FALSE(log.Contains("route nodes")) << log.All();
    ASSERT_EQ(graph->loaded, 1);
    uint32_t nodes = 0;
    for (int32_t a = 0; a < kRouteAreas; ++a)
        nodes += graph->counts[a][CRouteNodes::kCountRoad];
    // Four lines of 31 points, less the four crossings counted twice.
    EXPECT_EQ(nodes, 4u * 31u - 4u);
    // From the south end of the west street to the north end of the east one, as the
    // path graph's: 360 along the streets, a node every 10.
    RouteRef list[kRouteMaxPoints];
    int32_t count = 0;
    float distance = 0.0f;
    FindRoute(graph, CVector(-50.0f, -130.0f, 0.0f), CVector(50.0f, 130.0f, 0.0f), list, kRouteMaxPoints, &count,
              &distance);
    EXPECT_EQ(distance, 360.0f);
    ASSERT_EQ(count, 37);
    CVector previous = graph->Node(list[0])->Position();
    ExpectNearPoint(previous, -50, -130);
    for (int32_t i = 1; i < count; ++i) {
        const CRouteNode* n = graph->Node(list[i]);
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR((n->Position() - previous).Magnitude(), 10.0f, 0.01f) << i;
        // On a street's centre line.
        EXPECT_TRUE(std::fabs(std::fabs(n->x) - 50.0f) < 0.01f || std::fabs(std::fabs(n->y) - 50.0f) < 0.01f);
        previous = n->Position();
    }
    ExpectNearPoint(previous, 50, 130);
    graph->Clear();
    delete graph;
}

// The ped tables load whole from the data archive: no row dropped or refused.
TEST_F(SampleWorldTest, PedTypesAndStatsLoadFromTheDataArchive)
{
    {
        LogCapture log;
        CPedStats::Initialise();
        CPedType::Initialise();
        EXPECT_FALSE(log.Contains("[Error]")) << log.All();
    }
    EXPECT_EQ(CPedType::GetFlag(PEDTYPE_CIVMALE), 0x10u);
    EXPECT_EQ(CPedType::GetThreats(PEDTYPE_CIVFEMALE), 0x100000u | 0x800000u | 0x2000000u | 0x40000u);
    EXPECT_EQ(CPedType::GetThreats(PEDTYPE_CRIMINAL), 0x1u | 0x40u);
    EXPECT_EQ(CPedStats::GetIndexByName("TOUGH_GUY"), 3);
    EXPECT_EQ(CPedStats::Get(3)->m_behaviourFlags, 16);
    EXPECT_FLOAT_EQ(CPedStats::Get(3)->m_turnRate, 15.0f);

    TempDataDir empty;  // no tables: both go back to their defaults
    CPedType::Initialise();
    CPedStats::Shutdown();
}

// The handling file loads whole from the data archive: nothing refused.
TEST_F(SampleWorldTest, HandlingLoadsFromTheDataArchive)
{
    {
        LogCapture log;
        gHandlingMgr.LoadHandlingData();
        EXPECT_FALSE(log.Contains("[Error]")) << log.All();
    }
    EXPECT_EQ(gHandlingMgr.m_carCount, 9u);
    EXPECT_EQ(gHandlingMgr.m_bikeCount, 2u);
    EXPECT_EQ(gHandlingMgr.m_boatCount, 1u);
    EXPECT_EQ(gHandlingMgr.m_flyingCount, 2u);
    const int32_t bike = gHandlingMgr.GetHandlingId("VX_BIKE");
    EXPECT_EQ(bike, 1);
    EXPECT_EQ(gHandlingMgr.GetBikePointer(bike), &gHandlingMgr.m_bikes[0]);
    EXPECT_EQ(gHandlingMgr.GetBikePointer(gHandlingMgr.GetHandlingId(kSampleWorldQuadHandling)), &gHandlingMgr.m_bikes[1])
        << "the quad's rider reads its own bike line";
    EXPECT_EQ(gHandlingMgr.GetBoatPointer(gHandlingMgr.GetHandlingId("VX_BOAT")), &gHandlingMgr.m_boats[0]);
    const int32_t coach = gHandlingMgr.GetHandlingId(kSampleWorldCoachHandling);
    ASSERT_GE(coach, 0);
    EXPECT_EQ(gHandlingMgr.m_cars[coach].m_modelFlags, 0x2u) << "the bus bit";

    TempDataDir empty;  // no file: the manager empties again
    gHandlingMgr.LoadHandlingData();
}

// The particle kinds and the water load from the data archive through the game's readers:
// all 83 kinds, nothing refused, and the shore east of the town is water while the town's
// ground is not.
TEST_F(SampleWorldTest, ParticleKindsAndWaterLoadFromTheDataArchive)
{
    {
        LogCapture log;
        EXPECT_TRUE(LoadParticleData(mod_ParticleSystemManager.m_aParticles));
        CWaterLevel::Initialise();
        EXPECT_FALSE(log.Contains("[Error]")) << log.All();
        EXPECT_FALSE(log.Contains("Assert")) << log.All();
    }
    EXPECT_EQ(mod_ParticleSystemManager.m_kindsRead, MAX_PARTICLES);
    EXPECT_STREQ(mod_ParticleSystemManager.m_aParticles[67].name, "EXHAUST");
    EXPECT_GT(mod_ParticleSystemManager.m_aParticles[67].lifeSpan, 0);
    EXPECT_EQ(CWaterLevel::Polygons().size(), 2u);
    float level = 0.0f;
    EXPECT_TRUE(CWaterLevel::GetWaterLevel(&level, false, 300.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(level, kSampleWaterLevel);
    EXPECT_FALSE(CWaterLevel::GetWaterLevel(&level, false, 150.0f, 0.0f, 0.0f)) << "the town's ground";
    CWaterLevel::Shutdown();
    mod_ParticleSystemManager.LoadText(nullptr);
}

// A step's dust (kind 53, four at the foot of a running player each step) is a small wisp:
// read through the game's loader, it starts 20 cm across, lives 0.6 s, has faded out by
// the end of its life at 30 frames a second and is then at most 50 cm across (its growth
// per frame, still air).
TEST_F(SampleWorldTest, AStepsDustIsASmallShortLivedWisp)
{
    ASSERT_TRUE(LoadParticleData(mod_ParticleSystemManager.m_aParticles));
    const tParticleSystemData& dust = mod_ParticleSystemManager.m_aParticles[53];
    EXPECT_STREQ(dust.name, "FOOT_DUST");
    EXPECT_LE(dust.initialSize, 0.1f);
    EXPECT_LE(dust.lifeSpan, 600);
    const float frames = float(dust.lifeSpan) * 30.0f / 1000.0f;
    ASSERT_GT(dust.alphaFadeAmount, 0);
    EXPECT_LE(float(dust.alphaFadeTime) * float(dust.initialAlpha) / float(dust.alphaFadeAmount), frames)
        << "faded out within its life";
    EXPECT_LE(dust.initialSize + dust.expansionRate * frames, 0.25f);
    mod_ParticleSystemManager.LoadText(nullptr);
}

// Every kind drawn in the world that fades (the puffs of smoke, dust, spray and fire) has
// faded out by the end of its life at the game's default 30 frames a second, and not long
// before: read through the game's loader, a particle loses amount / time (a whole number)
// of its alpha each frame, so the fade takes initial alpha / step frames (rounded up); it
// ends within the last third of the life's frames, and a step one smaller would outlast it.
TEST_F(SampleWorldTest, EachPuffFadesOutAsItsLifeEndsAt30FramesASecond)
{
    ASSERT_TRUE(LoadParticleData(mod_ParticleSystemManager.m_aParticles));
    int puffs = 0;
    for (const tParticleSystemData& kind : mod_ParticleSystemManager.m_aParticles) {
        if (kind.alphaFadeAmount <= 0 || (kind.flags & PARTICLE_FLAG_SCREEN_SPACE))
            continue;
        ++puffs;
        const int lifeFrames = kind.lifeSpan * 30 / 1000;
        const int step = kind.alphaFadeTime ? kind.alphaFadeAmount / kind.alphaFadeTime : kind.alphaFadeAmount;
        ASSERT_GT(step, 0) << kind.name;
        const int fadeFrames = (kind.initialAlpha + step - 1) / step;
        EXPECT_LE(fadeFrames, lifeFrames) << kind.name << ": still showing when its life ends";
        EXPECT_GE(fadeFrames * 3, lifeFrames * 2) << kind.name << ": gone long before its life ends";
        if (step > 1)
            EXPECT_GT((kind.initialAlpha + step - 2) / (step - 1), lifeFrames) << kind.name << ": could fade slower";
    }
    EXPECT_GE(puffs, 40) << "the sample world's puffs";
    mod_ParticleSystemManager.LoadText(nullptr);
}

// "headlight1", the pool of one lit headlight, is a beam: its bottom edge lies at the lamp
// (the pool's front points ahead), and the lit part of its rows widens from there to the
// far end; its light is strongest in the half nearest the lamp.
TEST_F(SampleWorldTest, TheSingleHeadlightsPoolIsABeamWideningFromTheLamp)
{
    const std::vector<TouchTextureImage> textures = SampleWorld_ShadowAndCoronaTextures();
    const auto beam = std::find_if(textures.begin(), textures.end(),
                                   [](const TouchTextureImage& t) { return t.name == "headlight1"; });
    ASSERT_NE(beam, textures.end());
    const int size = beam->width;
    const auto row = [&](int y) {
        int lit = 0, light = 0;
        for (int x = 0; x < size; ++x) {
            const uint8_t c = beam->rgba[(size_t(y) * size_t(size) + size_t(x)) * 4];
            lit += c > 0;
            light += c;
        }
        return std::pair<int, int>{lit, light};
    };
    // An eighth of the way from the lamp, half way and three quarters of the way.
    const auto [nearLit, nearLight] = row(size * 7 / 8);
    const auto [midLit, midLight] = row(size / 2);
    const auto [farLit, farLight] = row(size / 4);
    EXPECT_GT(nearLit, 0);
    EXPECT_LT(nearLit, midLit);
    EXPECT_LT(midLit, farLit);
    EXPECT_GT(nearLight / std::max(nearLit, 1), farLight / std::max(farLit, 1)) << "brighter near the lamp";
}

// "headlight", the pool of both lit headlights, is their two beams side by side: near the
// lamps (the bottom edge) a row is lit at either lamp (0.12 either side of the middle) and
// dimmer between them; ahead they have merged, the middle as bright as where the lamps
// point; the lit part of the rows widens from the lamps to the far end, and the light is
// strongest near the lamps.
TEST_F(SampleWorldTest, BothHeadlightsPoolIsTwoBeamsMergingAhead)
{
    const std::vector<TouchTextureImage> textures = SampleWorld_ShadowAndCoronaTextures();
    const auto beams = std::find_if(textures.begin(), textures.end(),
                                    [](const TouchTextureImage& t) { return t.name == "headlight"; });
    ASSERT_NE(beams, textures.end());
    const int size = beams->width;
    const auto at = [&](int x, int y) { return int(beams->rgba[(size_t(y) * size_t(size) + size_t(x)) * 4]); };
    const auto row = [&](int y) {
        int lit = 0, light = 0;
        for (int x = 0; x < size; ++x) {
            lit += at(x, y) > 0;
            light += at(x, y);
        }
        return std::pair<int, int>{lit, light};
    };
    const int leftLamp = int(0.88f / 2.0f * float(size)), rightLamp = int(1.12f / 2.0f * float(size));
    const auto middle = [&](int y) { return (at(size / 2 - 1, y) + at(size / 2, y)) / 2; };
    // An eighth of the way from the lamps, half way and three quarters of the way.
    const int nearRow = size * 7 / 8, midRow = size / 2, farRow = size / 4;
    EXPECT_GT(at(leftLamp, nearRow), 0);
    EXPECT_GT(at(rightLamp, nearRow), 0);
    EXPECT_LT(middle(nearRow) * 4, std::min(at(leftLamp, nearRow), at(rightLamp, nearRow)) * 3)
        << "two beams apart at the lamps";
    EXPECT_GE(middle(farRow), std::max(at(leftLamp, farRow), at(rightLamp, farRow))) << "merged ahead";
    const auto [nearLit, nearLight] = row(nearRow);
    const auto [midLit, midLight] = row(midRow);
    const auto [farLit, farLight] = row(farRow);
    EXPECT_LT(nearLit, midLit);
    EXPECT_LT(midLit, farLit);
    EXPECT_GT(nearLight / std::max(nearLit, 1), farLight / std::max(farLit, 1)) << "brighter near the lamps";
}

// The HUD's database carries the effect sprites once each: the particles' and the water's
// and the shadows' and coronas' (two producers of sample sprites, both shipped).
TEST_F(SampleWorldTest, TheHudDatabaseCarriesParticleShadowAndCoronaSpritesOnce)
{
    std::map<std::string, int> names;
    for (const TexDbWriterTexture& t : world.hudDatabase)
        ++names[t.name];
    for (const char* name : {"smoke1", "rubber1", "shad_car", "shad_ped", "shad_exp", "coronastar", "bloodpool_64"})
        EXPECT_EQ(names[name], 1) << name;
    for (const auto& [name, count] : names)
        EXPECT_EQ(count, 1) << name;
}

// The sedan's tyres hold it on the sample road like tyres on a dry road: at rest each
// spring carries a quarter of the car, so a wheel's grip per step is the traction base
// (0.004 x multiplier / 4) times the tyre-on-road adhesion, against gravity's 0.008.
TEST_F(SampleWorldTest, TheSedansTyresGripTheRoadLikeADryRoad)
{
    float saved[kNumAdhesiveGroups][kNumAdhesiveGroups];
    std::memcpy(saved, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof saved);
    gHandlingMgr.LoadHandlingData();
    CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
    CColPoint tyreOnRoad{};
    tyreOnRoad.surfaceA = 29;  // the tyre
    tyreOnRoad.surfaceB = 1;   // the ground tiles' surface
    const tHandlingData& sedan = gHandlingMgr.m_cars[gHandlingMgr.GetHandlingId(kSampleWorldCarHandling)];
    const float wheelGrip = 0.004f * sedan.m_tractionMult * 0.25f * CSurfaceTable::GetSurfaceFriction(tyreOnRoad);
    const float carGrip = 4.0f * wheelGrip / 0.008f;  // in g
    EXPECT_GT(carGrip, 0.8f);
    EXPECT_LT(carGrip, 1.1f);

    std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, saved, sizeof saved);
    TempDataDir empty;  // no file: the manager empties again
    gHandlingMgr.LoadHandlingData();
}

// The weapon table and the fight data load whole from the data archive: nothing refused.
TEST_F(SampleWorldTest, WeaponAndFightDataLoadFromTheDataArchive)
{
    {
        LogCapture log;
        LoadMeleeData();
        CWeapon::InitialiseWeapons();
        EXPECT_FALSE(log.Contains("[Error]")) << log.All();
    }
    EXPECT_EQ(CFightStyle::ms_numStyles, int(SampleWorld_FightStyleGroups().size()));
    EXPECT_FLOAT_EQ(CFightMove::ms_moves[FIGHTMOVE_GROUNDKICK].m_loopEnd, 14.0f / 30.0f);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_KNIFE)->m_animGroup, 10);  // the KNIFE style's group
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_UNARMED)->m_fireType, WEAPON_FIRE_MELEE);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL)->m_clipSize, 12);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL)->m_secondAnimGroup, 17);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_FTHROWER)->m_flags, 0x70003u);
    // The rifle and the sniper rifle the aiming views are shown with.
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_M4)->m_clipSize, 30);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_M4)->m_flags & 1u, 1u);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_SNIPERRIFLE)->m_clipSize, 1);
    // The guns are held as the world's gun models; what has no model is not a gun to hold.
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL)->m_modelId, kSampleWorldPistolId);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_SHOTGUN)->m_modelId, kSampleWorldShotgunId);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_M4)->m_modelId, kSampleWorldRifleId);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PED_CAMERA)->m_modelId, kSampleWorldCameraId);
    // The grenade is held as the world's thrown grenade.
    EXPECT_EQ(CWeaponInfo::GetWeaponInfo(WEAPONTYPE_GRENADE)->m_modelId, kSampleWorldGrenadeId);
    // Every row's weapon: its model, clip, damage, slot and group, and, for a melee
    // weapon, its fight style's group.
    for (const SampleWorldWeaponRow& row : SampleWorld_WeaponRows()) {
        const CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(row.type);
        EXPECT_EQ(info->m_modelId, row.model) << row.name;
        EXPECT_EQ(info->m_slot, row.slot) << row.name;
        if (!row.fullRow)
            continue;
        EXPECT_EQ(info->m_clipSize, row.clip) << row.name;
        EXPECT_EQ(info->m_damage, row.damage) << row.name;
        const char* group = row.fightStyle ? SampleWorld_FightStyleGroups()[size_t(CFightStyle::GetIndexFromName(
                                                 row.fightStyle))]
                                           : row.group;
        EXPECT_STRCASEEQ(CAnimManager::GetAnimGroupName(info->m_animGroup), group) << row.name;
    }

    TempDataDir empty;  // no files: built-in moves, no styles, the table's defaults
    LoadMeleeData();
    CWeaponInfo::Initialise();
}

// What a server may name, from the tables that name it, against what the world gives:
// every weapon type (0 to 46, by the weapon table's key names), every vehicle model id a
// civilian may want (400 + 211 r, 400 to 610) and the trailers' and tractors' models (606 to
// 611), every skin the registration offers, the skin models the game keeps loaded from its
// start (7 and 25) and the player's (0), and every skin 0 to 311 a server may set. A weapon
// is given when its row names a model of the world, a vehicle or skin when its model line
// names a file of the archive. What is not given is listed in docs/sample-world.md with its
// reason, under "What the world does not give".
TEST_F(SampleWorldTest, WhatAServerMayNameIsGivenOrTheNotesSayWhyNot)
{
    // The weapon table's key names, 43 and 44 keyed by their behaviour, 45 and 46 unnamed.
    static const char* const kWeaponNames[47] = {
        "UNARMED",      "BRASSKNUCKLE", "GOLFCLUB",        "NIGHTSTICK",   "KNIFE",         "BASEBALLBAT",
        "SHOVEL",       "POOLCUE",      "KATANA",          "CHAINSAW",     "DILDO1",        "DILDO2",
        "VIBE1",        "VIBE2",        "FLOWERS",         "CANE",         "GRENADE",       "TEARGAS",
        "MOLOTOV",      "ROCKET",       "ROCKET_HS",       "FREEFALL_BOMB", "PISTOL",       "PISTOL_SILENCED",
        "DESERT_EAGLE", "SHOTGUN",      "SAWNOFF",         "SPAS12",       "MICRO_UZI",     "MP5",
        "AK47",         "M4",           "TEC9",            "COUNTRYRIFLE", "SNIPERRIFLE",   "RLAUNCHER",
        "RLAUNCHER_HS", "FTHROWER",     "MINIGUN",         "DETONATOR",    "HELLICANON",    "CAMERA",
        "EXTINGUISHER", "PED_CAMERA",   "SNIPERRIFLE_ALT", "",             ""};
    static const int32_t kRegistrationSkins[] = {78, 79, 134, 136, 230, 158, 159, 71, 161,
                                                 77, 135, 137, 212, 239, 218};
    static const int32_t kStartupSkins[] = {0, 7, 25};

    // The model lines of every section and the archive's files.
    std::map<int32_t, std::string> models;
    std::set<int32_t> held;  // what a hand may hold: weapon and object models
    for (const char* section : {"objs", "weap", "peds", "cars"})
        for (const std::string& line : SectionLines(DataLines("DATA\\MAPS\\vx_town.ide"), section)) {
            int32_t id = -1;
            char name[32] = {};
            if (sscanf(line.c_str(), "%d %31s", &id, name) != 2)
                continue;
            models[id] = name;
            if (std::string(section) == "objs" || std::string(section) == "weap")
                held.insert(id);
        }
    std::set<std::string> files;
    for (const auto& [entry, bytes] : ReadArchiveThroughTheReader())
        files.insert(entry);
    const auto given = [&](int32_t id) {
        const auto it = models.find(id);
        return it != models.end() && files.count(it->second + ".dff") == 1;
    };

    {
        LogCapture log;
        LoadMeleeData();
        CWeapon::InitialiseWeapons();
    }
    std::vector<std::string> missing;
    for (int32_t type = 0; type < 47; ++type) {
        const CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(type);
        if (held.count(info->m_modelId) == 0 || !given(info->m_modelId))
            missing.push_back("weapon type " + std::to_string(type) +
                              (*kWeaponNames[type] ? std::string(" (") + kWeaponNames[type] + ")" : ""));
    }
    for (int32_t id = 400; id <= 611; ++id)
        if (!given(id))
            missing.push_back("vehicle model " + std::to_string(id));
    std::set<int32_t> skins(std::begin(kRegistrationSkins), std::end(kRegistrationSkins));
    skins.insert(std::begin(kStartupSkins), std::end(kStartupSkins));
    for (int32_t id = 0; id <= 311; ++id)
        skins.insert(id);
    for (int32_t id : skins)
        if (!given(id))
            missing.push_back("skin " + std::to_string(id));

    const std::string notes = ReadWholeFile(std::string(GAME_SOURCE_DIR) + "/docs/sample-world.md");
    const size_t section = notes.find("\n## What the world does not give\n");
    ASSERT_NE(section, std::string::npos) << "docs/sample-world.md has no such section";
    const size_t end = notes.find("\n## ", section + 1);
    const std::string listed = notes.substr(section, end == std::string::npos ? std::string::npos : end - section);
    for (const std::string& entry : missing)
        EXPECT_NE(listed.find("\n- `" + entry + "`: "), std::string::npos)
            << entry << " is not given and the notes say nothing of it";
    // And the notes list nothing that is given.
    size_t listedCount = 0;
    for (size_t at = listed.find("\n- `"); at != std::string::npos; at = listed.find("\n- `", at + 1))
        ++listedCount;
    EXPECT_EQ(listedCount, missing.size());

    TempDataDir empty;  // no files: built-in moves, no styles, the table's defaults
    LoadMeleeData();
    CWeaponInfo::Initialise();
}

// The resident pedestrian package, read the way the game start reads it.
TEST_F(SampleWorldTest, PedestrianAnimationsLoadFromTheDataArchive)
{
    CAnimManager::Initialise();
    CAnimManager::LoadAnimFiles();
    const CAnimBlock* ped = CAnimManager::GetAnimBlock("ped");
    ASSERT_NE(ped, nullptr);
    EXPECT_EQ(ped->isLoaded, 1);
    EXPECT_EQ(ped->numAnims, int32_t(SampleWorld_PedAnimations().animations.size()));
    CAnimBlendHierarchy* walk = CAnimManager::GetAnimation("walk_civi", ped);
    ASSERT_NE(walk, nullptr);
    EXPECT_FLOAT_EQ(walk->m_totalLength, 1.0f);
    // The player's moves and the seated poses are there under their own names (a missing
    // one would fall back to walk_civi).
    for (const char* name : {"walk_player", "run_player", "sprint_panic", "walk_start", "run_stop", "run_stopR",
                             "CAR_sit", "CAR_Lsit", "CAR_sitp", "CAR_sitpLO"}) {
        CAnimBlendHierarchy* move = CAnimManager::GetAnimation(name, ped);
        ASSERT_NE(move, nullptr) << name;
        EXPECT_STRCASEEQ(move->m_name, name);
    }
    CAnimManager::Shutdown();
}

// The animation names of the group table's rows as the game's rows give them (the rows
// of groups 75 to 109 name none): the block each is looked up in and its names (repeats
// left out; the walking styles' rows together).
struct GroupRowNames {
    const char* block;
    const char* names;  // separated by spaces
};
const GroupRowNames kGroupRowNames[] = {
    {"ped",  // man
     "walk_civi run_civi sprint_panic idle_stance walk_start run_stop run_stopR idle_hbhb idle_tired "
     "idle_armed idle_chat idle_taxi KO_shot_front KO_shot_face KO_shot_stom KO_shot_arml KO_shot_armR "
     "KO_shot_legl KO_shot_legR KD_left KD_right KO_skid_front KO_spin_R KO_skid_back KO_spin_L "
     "SHOT_partial SHOT_leftP SHOT_rightP HIT_front HIT_L HIT_back HIT_R FLOOR_hit HIT_bodyblow "
     "HIT_chest HIT_head HIT_walk HIT_wall FLOOR_hit_f HIT_behind FightSh_FWD FightSh_Left FightSh_BWD "
     "FightSh_Right FIGHTIDLE FIGHT2IDLE FightShF FIGHTbodyblow FIGHThead FIGHTkick FIGHTknee FightA_1 "
     "FightA_3 FIGHTrndhse FIGHTlngkck FIGHTppunch FightA_2 FIGHTelbowL FIGHTelbowR FIGHTbkickL "
     "FIGHTbkickR bomber FightA_M FightA_G WEAPON_throwu FIGHTsh_back car_jackedRHS car_LjackedRHS "
     "car_jackedLHS car_LjackedLHS CAR_Qjack CAR_Qjacked CAR_align_LHS CAR_alignHI_LHS CAR_open_LHS "
     "CAR_doorlocked_LHS CAR_pullout_LHS CAR_pulloutL_LHS CAR_getin_LHS CAR_getinL_LHS "
     "CAR_closedoor_LHS CAR_closedoorL_LHS CAR_rolldoor CAR_rolldoorLO CAR_jumpin_LHS CAR_getout_LHS "
     "CAR_getoutL_LHS CAR_close_LHS CAR_align_RHS CAR_alignHI_RHS CAR_open_RHS CAR_doorlocked_RHS "
     "CAR_pullout_RHS CAR_pulloutL_RHS CAR_getin_RHS CAR_getinL_RHS CAR_closedoor_RHS "
     "CAR_closedoorL_RHS CAR_shuffle_RHS CAR_Lshuffle_RHS CAR_sit CAR_Lsit CAR_sitp CAR_sitpLO DRIVE_L "
     "Drive_R Drive_LO_l Drive_LO_R Driveby_L Driveby_R DrivebyL_L DrivebyL_R CAR_LB DRIVE_BOAT "
     "DRIVE_BOAT_L DRIVE_BOAT_R DRIVE_BOAT_back BIKE_pickupR BIKE_pickupL BIKE_pullupR BIKE_pullupL "
     "BIKE_elbowR BIKE_elbowL BIKE_fall_off BIKE_fallR CAR_getout_RHS CAR_getoutL_RHS CAR_close_RHS "
     "car_hookertalk CAR_crawloutRHS CAR_rollout_LHS Getup Getup_front JUMP_launch JUMP_glide "
     "JUMP_land FALL_fall FALL_glide FALL_land FALL_collapse FALL_back FALL_front EV_step EV_dive "
     "XPRESSscratch roadcross TURN_180 ARRESTgun DROWN DUCK_down DUCK_low WEAPON_crouch RBLOCK_Cshoot "
     "handsup handsCOWER FUCKU PHONE_in PHONE_out PHONE_talk SEAT_down SEAT_up SEAT_idle ATM abseil "
     "Gun_2_IDLE Gun_stand GunCrouchBwd GunCrouchFwd GunMove_BWD GunMove_FWD GunMove_L GunMove_R "
     "gum_eat Crouch_Roll_L Crouch_Roll_R cower endchat_03 walk_drunk Swim_Tread CLIMB_idle CLIMB_jump "
     "CLIMB_jump_B CLIMB_Pull CLIMB_Stand CLIMB_Stand_finish CLIMB_jump2fall"},
    {"van",  // van
     "VAN_open_back_LHS VAN_getin_Back_LHS VAN_close_back_LHS VAN_getout_back_LHS VAN_open_back_RHS "
     "VAN_getin_Back_RHS VAN_close_back_RHS VAN_getout_back_RHS"},
    {"coach",  // coach
     "COACH_opnL COACH_inL COACH_outL"},
    {"bikes",  // bikes
     "BIKEs_Ride BIKEs_Still BIKEs_Left BIKEs_Right BIKEs_Back BIKEs_Fwd BIKEs_pushes BIKEs_jumponR "
     "BIKEs_jumponL BIKEs_kick BIKEs_hit BIKEs_getoffRHS BIKEs_getoffLHS BIKEs_getoffBACK "
     "BIKEs_drivebyLHS BIKEs_drivebyRHS BIKEs_drivebyFT BIKEs_passenger"},
    {"bikev",  // bikev
     "BIKEv_Ride BIKEv_Still BIKEv_Left BIKEv_Right BIKEv_Back BIKEv_Fwd BIKEv_pushes BIKEv_jumponR "
     "BIKEv_jumponL BIKEv_kick BIKEv_hit BIKEv_getoffRHS BIKEv_getoffLHS BIKEv_getoffBACK "
     "BIKEv_drivebyLHS BIKEv_drivebyRHS BIKEv_drivebyFT BIKEv_passenger"},
    {"bikeh",  // bikeh
     "BIKEh_Ride BIKEh_Still BIKEh_Left BIKEh_Right BIKEh_Back BIKEh_Fwd BIKEh_pushes BIKEh_jumponR "
     "BIKEh_jumponL BIKEh_kick BIKEh_hit BIKEh_getoffRHS BIKEh_getoffLHS BIKEh_getoffBACK "
     "BIKEh_drivebyLHS BIKEh_drivebyRHS BIKEh_drivebyFT BIKEh_passenger"},
    {"biked",  // biked
     "BIKEd_Ride BIKEd_Still BIKEd_Left BIKEd_Right BIKEd_Back BIKEd_Fwd BIKEd_pushes BIKEd_jumponR "
     "BIKEd_jumponL BIKEd_kick BIKEd_hit BIKEd_getoffRHS BIKEd_getoffLHS BIKEd_getoffBACK "
     "BIKEd_drivebyLHS BIKEd_drivebyRHS BIKEd_drivebyFT BIKEd_passenger"},
    {"quad",  // quad
     "QUAD_ride QUAD_Left QUAD_Right QUAD_back QUAD_FWD QUAD_kick QUAD_hit QUAD_getoff_RHS "
     "QUAD_getoff_LHS QUAD_getoff_B QUAD_driveby_LHS QUAD_driveby_RHS QUAD_driveby_FT QUAD_passenger"},
    {"ped",  // unarmed
     "FightA_1 FightA_3 FightA_M FIGHTIDLE"},
    {"ped",  // screwdrv
     "FIGHTbodyblow FIGHTppunch FIGHTIDLE"},
    {"knife",  // knife
     "knife_1 knife_2 knife_part WEAPON_knifeidle knife_3"},
    {"baseball",  // baseball
     "Bat_1 Bat_2 BAT_PART Bat_IDLE Bat_4"},
    {"golfclub",  // golfclub
     "WEAPON_bat_h WEAPON_golfclub BAT_PART WEAPON_bat_v"},
    {"chainsaw",  // chainsaw
     "WEAPON_csaw WEAPON_csawlo csaw_part"},
    {"python",  // python
     "python_fire python_crouchfire python_reload python_crouchreload"},
    {"fp_python",  // fp_python
     "python_fire python_crouchfire python_reload python_crouchreload"},
    {"colt45",  // colt45
     "colt45_fire colt45_crouchfire colt45_reload colt45_crouchreload"},
    {"fp_colt45",  // fp_colt45
     "colt45_fire colt45_crouchfire colt45_reload colt45_crouchreload"},
    {"shotgun",  // shotgun
     "shotgun_fire shotgun_crouchfire"},
    {"fp_shotgun",  // fp_shotgun
     "shotgun_fire shotgun_crouchfire"},
    {"buddy",  // buddy
     "buddy_fire buddy_crouchfire buddy_reload buddy_crouchreload"},
    {"fp_buddy",  // fp_buddy
     "buddy_fire buddy_crouchfire buddy_reload buddy_crouchreload"},
    {"tec",  // tec
     "TEC_fire TEC_crouchfire TEC_reload TEC_crouchreload"},
    {"fp_tec",  // fp_tec
     "TEC_fire TEC_crouchfire TEC_reload TEC_crouchreload"},
    {"uzi",  // uzi
     "UZI_fire UZI_crouchfire UZI_reload UZI_crouchreload"},
    {"fp_uzi",  // fp_uzi
     "UZI_fire UZI_crouchfire UZI_reload UZI_crouchreload"},
    {"rifle",  // rifle
     "RIFLE_fire RIFLE_crouchfire RIFLE_load RIFLE_crouchload"},
    {"fp_rifle",  // fp_rifle
     "RIFLE_fire RIFLE_crouchfire RIFLE_load RIFLE_crouchload"},
    {"rifle",  // sniper
     "RIFLE_fire RIFLE_crouchfire RIFLE_load RIFLE_crouchload"},
    {"fp_rifle",  // fp_sniper
     "RIFLE_fire RIFLE_crouchfire RIFLE_load RIFLE_crouchload"},
    {"m60",  // m60
     "M60_fire M60_reload"},
    {"grenade",  // grenade
     "WEAPON_throw WEAPON_throwu WEAPON_start_throw"},
    {"flame",  // flame
     "FLAME_fire"},
    {"medic",  // medic
     "CPR"},
    {"sunbathe",  // sunbathe
     "batherdown"},
    {"playidles",  // playidles
     "stretch time shldr strleg"},
    {"riot",  // riot
     "riot_angry riot_angry_b riot_chant riot_punches riot_shout riot_challenge riot_fuku"},
    {"strip",  // strip
     "strip_A strip_B strip_C strip_D strip_E strip_F strip_G"},
    {"ped",  // walking styles
     "walk_player run_player sprint_panic IDLE_STANCE walk_start walk_rocket run_rocket idle_rocket "
     "walk_start_rocket run_1armed SPRINT_civi walk_armed run_armed idle_armed walk_start_armed "
     "walk_csaw run_csaw IDLE_csaw walk_start_csaw WALK_shuffle RUN_civi walk_old run_civi walk_gang1 "
     "run_gang1 walk_gang2 walk_fat woman_runpanic walk_fatold run_fatold JOG_maleA woman_walknorm "
     "woman_run woman_idlestance woman_walkshop woman_walkbusy woman_walksexy woman_walkold JOG_maleB "
     "walk_back run_back walk_start_back walk_left run_left walk_start_left walk_right run_right "
     "walk_start_right walk_rocket_back run_rocket_back walkst_rocket_back walk_rocket_left "
     "run_rocket_left walkst_rocket_left walk_rocket_right run_rocket_right walkst_rocket_right "
     "walk_csaw_back run_csaw_back walkst_csaw_back walk_csaw_left run_csaw_left walkst_csaw_left "
     "walk_csaw_right run_csaw_right walkst_csaw_right idle_csaw"},
    {"skate",  // skate
     "skate_run skate_sprint skate_idle"},
    {"silenced",  // silenced
     "Silence_fire SilenceCrouchFire Silence_reload CrouchReload"},
    {"fp_silenced",  // fp_silenced
     "Silence_fire SilenceCrouchFire Silence_reload CrouchReload"},
    {"sword",  // sword
     "sword_1 sword_2 sword_part sword_IDLE sword_3"},
    {"dildo",  // dildo
     "DILDO_1 DILDO_2 FightA_M DILDO_IDLE DILDO_3"},
    {"flowers",  // flowers
     "Flower_attack Flower_attack_M"},
    {"swim",  // swim
     "Swim_Breast SWIM_crawl Swim_Dive_Under Swim_Under Swim_Glide Swim_jumpout"},
};

// The entries of the fallback list in docs/animation.md ("block/name" in backticks, one an
// item, under its heading up to the next heading).
std::set<std::string> DocumentedFallbacks()
{
    std::istringstream doc(ReadWholeFile(std::string(GAME_SOURCE_DIR) + "/docs/animation.md"));
    std::set<std::string> listed;
    bool inside = false;
    for (std::string line; std::getline(doc, line);) {
        if (line.starts_with("## "))
            inside = line == "## What the sample world leaves to the fallback";
        else if (inside && line.starts_with("- `")) {
            const size_t end = line.find('`', 3);
            if (end != std::string::npos)
                listed.insert(line.substr(3, end - 3));
        }
    }
    return listed;
}

// Every animation a group row names is in the sample world under its own name, in the
// row's block: ANIM/PED.IFP for "ped", the archive's <block>.ifp for the others, each read
// by the game's package reader. A name a block lacks would play the walk cycle's bones (or,
// without a walk cycle, nothing); those the world leaves so are listed, each with its
// reason, in docs/animation.md, and the list holds no other.
TEST_F(SampleWorldTest, EveryAnimationTheGroupRowsNameIsInTheSampleWorldUnderItsOwnName)
{
    CAnimManager::Initialise();
    CAnimManager::LoadAnimFiles();
    for (auto& [entry, bytes] : ReadArchiveThroughTheReader())
        if (entry.ends_with(".ifp")) {
            EXPECT_TRUE(CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size())) << entry;
        }
    std::set<std::string> missing;
    for (const GroupRowNames& row : kGroupRowNames) {
        const CAnimBlock* block = CAnimManager::GetAnimBlock(row.block);
        std::istringstream names(row.names);
        for (std::string name; names >> name;) {
            const CAnimBlendHierarchy* found = block ? CAnimManager::GetAnimation(name.c_str(), block) : nullptr;
            if (!found || strncasecmp(found->m_name, name.c_str(), sizeof(found->m_name)) != 0)
                missing.insert(std::string(row.block) + "/" + name);
        }
    }
    CAnimManager::Shutdown();
    const std::set<std::string> documented = DocumentedFallbacks();
    for (const std::string& name : missing)
        EXPECT_TRUE(documented.contains(name)) << name << " is not in the sample world and not in the fallback list";
    for (const std::string& name : documented)
        EXPECT_TRUE(missing.contains(name)) << name << " is listed as a fallback but the sample world gives it";
}

TEST_F(SampleWorldTest, InstancesScanIntoTheGridWithTheirHeadings)
{
    struct Place {
        const char* file;
        const char* name;
        int minCell, maxCell;  // the instance grid cells (200 units from -4000) it lies in
    };
    static const Place kPlaces[] = {{"DATA\\MAPS\\vx_town.ipl", "town", 19, 21},
                                    {"DATA\\MAPS\\vx_hamlet.ipl", "hamlet", 27, 28}};
    for (const Place& place : kPlaces) {
        const std::vector<std::string> inst = SectionLines(DataLines(place.file), "inst");
        const std::vector<SampleWorldInstance> expected = SampleWorld_Instances(place.name);
        ASSERT_EQ(inst.size(), expected.size()) << place.name;
        ASSERT_FALSE(inst.empty());
        std::map<int, int> perCell;
        for (size_t i = 0; i < inst.size(); ++i) {
            int id, interior, lod;
            char name[32] = {};
            float x, y, z, rx, ry, rz, rw;
            ASSERT_EQ(sscanf(inst[i].c_str(), "%d %31s %d %f %f %f %f %f %f %f %d", &id, name, &interior, &x, &y, &z,
                             &rx, &ry, &rz, &rw, &lod),
                      11)
                << inst[i];
            const SampleWorldModel* model = FindModel(id);
            ASSERT_NE(model, nullptr) << inst[i];
            EXPECT_STREQ(name, model->name);
            EXPECT_EQ(interior, 0);
            EXPECT_FLOAT_EQ(x, expected[i].x);
            EXPECT_FLOAT_EQ(y, expected[i].y);
            EXPECT_NEAR(rx * rx + ry * ry + rz * rz + rw * rw, 1.0f, 1e-5f) << inst[i];
            // The loader turns by -2 acos(w) about (rx, ry, rz): back to the heading about +z.
            const double turn = -2.0 * std::acos(double(rw)) * 180.0 / std::numbers::pi;
            const double heading = rz < 0 ? -turn : turn;
            EXPECT_NEAR(std::fmod(heading + 360.0, 360.0), expected[i].headingDegrees, 1e-3) << inst[i];
            const int cx = int((x + 4000) / 200), cy = int((y + 4000) / 200);
            EXPECT_GE(std::min(cx, cy), place.minCell) << inst[i];
            EXPECT_LE(std::max(cx, cy), place.maxCell) << inst[i];
            EXPECT_LE(++perCell[cx * 40 + cy], 1000);
        }
    }
}

TEST_F(SampleWorldTest, ArchiveEntriesAreFoundByNameAndStreamThroughTheReader)
{
    const auto entries = ReadArchiveThroughTheReader();
    // One model file per model, the archive's collision files; names fit the directory.
    std::set<std::string> expectedNames;
    for (const SampleWorldModel& m : SampleWorld_Models()) {
        expectedNames.insert(std::string(m.name) + ".dff");
        if (*m.colFile)
            expectedNames.insert(std::string(m.colFile) + ".col");
    }
    for (const SampleWorldPedModel& p : SampleWorld_PedModels())
        expectedNames.insert(std::string(p.name) + ".dff");
    for (const char* vehicle : {kSampleWorldCarName, kSampleWorldBikeName, kSampleWorldTrailerName, kSampleWorldTractorName,
                                kSampleWorldQuadName, kSampleWorldBoatName, kSampleWorldHeliName, kSampleWorldPlaneName,
                                kSampleWorldCoachName, kSampleWorldGunHeliName, kSampleWorldGunshipName,
                                kSampleWorldIceCreamVanName, kSampleWorldGunBoatName, kSampleWorldWhipCarName})
        expectedNames.insert(std::string(vehicle) + ".dff");
    for (const SampleWorldCatalogueVehicle& v : SampleWorld_CatalogueVehicles())
        expectedNames.insert(std::string(v.name) + ".dff");
    for (const SampleWorldFleetVehicle& v : SampleWorld_FleetVehicles())
        expectedNames.insert(v.name + ".dff");
    for (const char* block : {kSampleWorldSwimBlock, kSampleWorldBikeBlock, kSampleWorldCoachBlock})
        expectedNames.insert(std::string(block) + ".ifp");
    for (const AnimGenPackage& other : SampleMoves_OtherBlocks())
        expectedNames.insert(other.name + ".ifp");
    for (const SampleWorldWeaponModel& w : SampleWorld_WeaponModels()) {
        expectedNames.insert(std::string(w.name) + ".dff");
        if (std::string(w.animBlock) != "null")
            expectedNames.insert(std::string(w.animBlock) + ".ifp");  // the group its line names
    }
    std::set<std::string> names;
    NameTable table;
    ASSERT_NE(NameTable_Init(&table, 1024), nullptr);  // room for every entry: the test is of the names, not the room
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].first;
        names.insert(name);
        const size_t dot = name.find('.');
        ASSERT_NE(dot, std::string::npos);
        EXPECT_LE(dot, 20u) << name;
        if (name.substr(dot) == ".col") {
            EXPECT_LE(dot, 19u) << name;  // a collision slot keeps 19 characters
        }
        EXPECT_TRUE(NameTable_Add(&table, name.substr(0, dot).c_str(), int32_t(i), int32_t(entries[i].second.size())));
    }
    EXPECT_EQ(names, expectedNames);
    for (const SampleWorldModel& m : SampleWorld_Models()) {
        std::string upper = m.name;
        for (char& c : upper)
            c = char(toupper(c));
        int32_t position = -1, size = 0;
        ASSERT_TRUE(NameTable_Find(&table, upper.c_str(), &position, &size)) << m.name;
        EXPECT_EQ(entries[size_t(position)].first, std::string(m.name) + ".dff");
    }
    NameTable_Shutdown(&table);

    // The entries named scrambled carry the marker and come back to clean bytes; the
    // others pass the descrambler untouched.
    const uint32_t marker = StreamScramble_GetSettings()->marker;
    int scrambled = 0;
    for (auto [name, bytes] : entries) {
        const SampleWorldModel* model = FindModel(name.substr(0, name.find('.')));
        const bool wantScrambled =
            model ? model->scrambled : name == kSampleWorldScrambledColFile + std::string(".col");
        uint32_t first = 0;
        std::memcpy(&first, bytes.data(), 4);
        EXPECT_EQ(first == marker, wantScrambled) << name;
        scrambled += wantScrambled;
        ASSERT_EQ(DescrambleStreamBuffer(bytes.data(), bytes.size()), bytes.data()) << name;
        const char* tag = name.ends_with(".dff") ? "\x10\0\0\0" : name.ends_with(".ifp") ? "ANP3" : "COLL";
        EXPECT_EQ(std::memcmp(bytes.data(), tag, 4), 0) << name;
    }
    EXPECT_EQ(scrambled, 3);
}

// Reads the collision chunks of a file into models by name (map nodes, not the
// collision-model pool); the names read, in order.
std::vector<std::string> ReadCollisionChunks(const Bytes& file, std::map<std::string, CColModel>& models)
{
    std::vector<std::string> names;
    size_t at = 0;
    while (file.size() - at > 8) {
        EXPECT_EQ(std::memcmp(&file[at], "COLL", 4), 0);
        uint32_t size = 0;
        std::memcpy(&size, &file[at + 4], 4);
        EXPECT_GE(size, 24u);
        EXPECT_LE(size_t(size), file.size() - at - 8);
        if (size < 24 || size > file.size() - at - 8)
            break;
        const std::string name(reinterpret_cast<const char*>(&file[at + 8]));
        EXPECT_FALSE(models.count(name)) << name << " twice";
        EXPECT_TRUE(LoadCollisionModelV1(&file[at + 8 + 24], size - 24, models[name])) << name;
        names.push_back(name);
        at += 8 + size;
    }
    EXPECT_EQ(at, file.size());
    return names;
}

TEST_F(SampleWorldTest, CollisionReadsBackForEveryModel)
{
    std::map<std::string, CColModel> models;
    // The level list's file through the file manager; the archive's through the reader.
    Bytes level(4096);
    const int32_t handle = CFileManager::OpenFile("models\\coll\\vx_ground.col", "rb");
    ASSERT_NE(handle, 0);
    level.resize(size_t(CFileManager::Read(handle, level.data(), int32_t(level.size()))));
    CFileManager::CloseFile(handle);
    for (const std::string& name : ReadCollisionChunks(level, models)) {
        ASSERT_NE(FindModel(name), nullptr) << name;
        EXPECT_STREQ(FindModel(name)->colFile, "") << name;
    }
    for (auto [entry, bytes] : ReadArchiveThroughTheReader()) {
        if (!entry.ends_with(".col"))
            continue;
        // A scrambled buffer names its payload's length; the rest is padding.
        uint32_t first = 0, payload = uint32_t(bytes.size());
        std::memcpy(&first, bytes.data(), 4);
        if (first == StreamScramble_GetSettings()->marker)
            std::memcpy(&payload, bytes.data() + 4, 4);
        ASSERT_EQ(DescrambleStreamBuffer(bytes.data(), bytes.size()), bytes.data());
        bytes.resize(payload);
        for (const std::string& name : ReadCollisionChunks(bytes, models)) {
            ASSERT_NE(FindModel(name), nullptr) << name;
            EXPECT_EQ(FindModel(name)->colFile + std::string(".col"), entry) << name;
        }
    }

    struct Expected {
        const char* name;
        int spheres, boxes, triangles;
    };
    static const Expected kExpected[] = {{"vx_ground", 0, 0, 12},    {"vx_block_low", 0, 1, 0},
                                         {"vx_block_mid", 0, 1, 0},  {"vx_block_tall", 0, 2, 0},
                                         {"vx_lamp", 1, 1, 0},       {"vx_block_tall_lod", 0, 0, 0},
                                         {"vx_skydome", 0, 0, 0},    {"vx_pickup", 0, 1, 0},
                                         {"vx_wall_low", 0, 1, 0},   {"vx_spoiler", 0, 0, 0},
                                         {"grenade", 1, 1, 0},       {"missile", 2, 1, 0},
                                         {"vx_glass_pane", 0, 0, 2},
                                         {"arrow", 0, 0, 0},         {"zonecylb", 0, 0, 0},
                                         {"vx_plate", 0, 0, 0},      {"vx_parcel", 0, 0, 0},
                                         {"vx_cashpoint", 0, 1, 0},  {"buoy", 2, 1, 0}};
    // The props collide with nothing: bounds only.
    std::vector<Expected> expected(std::begin(kExpected), std::end(kExpected));
    for (const SampleWorldProp& prop : SampleWorld_Props())
        expected.push_back({prop.name, 0, 0, 0});
    ASSERT_EQ(models.size(), expected.size());
    for (const Expected& e : expected) {
        ASSERT_TRUE(models.count(e.name)) << e.name;
        const CColModel& m = models[e.name];
        EXPECT_EQ(m.numSpheres, e.spheres) << e.name;
        EXPECT_EQ(m.numBoxes, e.boxes) << e.name;
        EXPECT_EQ(m.numTriangles, e.triangles) << e.name;
        EXPECT_EQ(m.numLines, 0) << e.name;
        // Volumes lie inside the bounding box; the box is valid and the sphere holds it.
        const CBox& bb = m.boundingBox;
        auto inside = [&bb](const CVector& p) {
            return p.x >= bb.min.x - 1e-4f && p.y >= bb.min.y - 1e-4f && p.z >= bb.min.z - 1e-4f &&
                   p.x <= bb.max.x + 1e-4f && p.y <= bb.max.y + 1e-4f && p.z <= bb.max.z + 1e-4f;
        };
        EXPECT_TRUE(bb.min.x <= bb.max.x && bb.min.y <= bb.max.y && bb.min.z <= bb.max.z) << e.name;
        for (int i = 0; i < m.numBoxes; ++i)
            EXPECT_TRUE(inside(m.boxes[i].min) && inside(m.boxes[i].max)) << e.name;
        for (int i = 0; i < m.numSpheres; ++i)
            EXPECT_TRUE(inside(m.spheres[i].center)) << e.name;
        for (int i = 0; i < m.numTriangles; ++i) {
            const CColTriangle& t = m.triangles[i];
            EXPECT_TRUE(inside(m.vertices[t.a]) && inside(m.vertices[t.b]) && inside(m.vertices[t.c])) << e.name;
        }
        const CVector half = (bb.max - bb.min) * 0.5f;
        EXPECT_GE(m.boundingSphere.radius + 1e-3f, std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z))
            << e.name;
    }
    // The ground is a closed slab: the road's two triangles face up at z 0 (a triangle's
    // normal is (c - a) x (b - a)), so contacts with the ground report an upward normal,
    // and two on each of its four sides and its floor face out, away from its middle,
    // down to below the swim's floor (z -69). Every face is covered: each of the six gets
    // two triangles.
    const CColModel& ground = models["vx_ground"];
    const CVector middle(0.0f, 0.0f, -50.0f);
    std::map<std::string, int> faces;
    for (int i = 0; i < ground.numTriangles; ++i) {
        const CColTriangle& t = ground.triangles[i];
        const CVector a = ground.vertices[t.a], b = ground.vertices[t.b], c = ground.vertices[t.c];
        CVector n = CrossProduct(c - a, b - a);
        n.Normalise();
        const CVector centre = (a + b + c) * (1.0f / 3.0f);
        EXPECT_GT(DotProduct(n, centre - middle), 0.0f) << "triangle " << i << " faces in";
        const bool top = n.z > 0.99f;
        EXPECT_TRUE(top || n.z < -0.99f || std::fabs(n.z) < 0.01f) << i;
        EXPECT_EQ(t.surface, top ? 1 : 4) << i;
        if (top)
            EXPECT_FLOAT_EQ(centre.z * 3.0f, 0.0f) << i;
        faces[std::to_string(int(std::lround(n.x))) + std::to_string(int(std::lround(n.y))) +
              std::to_string(int(std::lround(n.z)))]++;
    }
    EXPECT_EQ(faces.size(), 6u);
    for (const auto& [face, count] : faces)
        EXPECT_EQ(count, 2) << face;
    EXPECT_LT(ground.boundingBox.min.z, -69.0f);
}

TEST_F(SampleWorldTest, ModelsReadAsClumpsWhoseTexturesTheDictionaryHolds)
{
    // The dictionary through the game's dictionary reader.
    const std::string txdFile = ReadWholeFile(std::filesystem::path(data.Path()) / "models/vx_town.txd");
    rw::StreamMemory txdStream;
    txdStream.open(reinterpret_cast<const uint8_t*>(txdFile.data()), uint32_t(txdFile.size()), rw::STREAMREAD);
    uint32_t length = 0;
    ASSERT_TRUE(rw::findChunk(&txdStream, rw::ID_TEXDICTIONARY, &length, nullptr));
    rw::TexDictionary* dict = TexDictionaryStreamRead(&txdStream);
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 8 + int(SampleWorld_WeaponTextures().size()));
    std::set<std::string> used;

    int models = 0;
    for (auto [entry, bytes] : ReadArchiveThroughTheReader()) {
        if (!entry.ends_with(".dff"))
            continue;
        ++models;
        ASSERT_EQ(DescrambleStreamBuffer(bytes.data(), bytes.size()), bytes.data());
        rw::StreamMemory first, second;
        first.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
        second.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
        ASSERT_TRUE(rw::findChunk(&first, rw::ID_CLUMP, &length, nullptr)) << entry;
        ASSERT_TRUE(ClumpRead_Start(&first)) << entry;
        rw::Clump* clump = ClumpRead_Finish(&second);
        ASSERT_NE(clump, nullptr) << entry;
        // The vehicles: the root named after the model, one atomic per part frame (the far
        // form's and the cracked windscreen's among them).
        const struct {
            const char* name;
            int32_t parts;
        } vehicles[] = {{kSampleWorldCarName, 13}, {kSampleWorldTractorName, 13}, {kSampleWorldCoachName, 13},
                        {kSampleWorldIceCreamVanName, 13}, {kSampleWorldWhipCarName, 13}, {kSampleWorldBikeName, 7},
                        {kSampleWorldTrailerName, 3},
                        {kSampleWorldQuadName, 5}, {kSampleWorldBoatName, 4}, {kSampleWorldGunBoatName, 4},
                        {kSampleWorldHeliName, 2}, {kSampleWorldGunHeliName, 2},
                        {kSampleWorldGunshipName, 2},
                        {kSampleWorldPlaneName, 3}};
        const std::string entryName = entry;  // a structured binding is not captured
        const auto vehicle = std::find_if(std::begin(vehicles), std::end(vehicles),
                                          [&](const auto& v) { return entryName == std::string(v.name) + ".dff"; });
        // The catalogues' vehicles have their kind's parts.
        const auto& catalogue = SampleWorld_CatalogueVehicles();
        const auto sold = std::find_if(catalogue.begin(), catalogue.end(), [&](const SampleWorldCatalogueVehicle& v) {
            return entryName == std::string(v.name) + ".dff";
        });
        // And the fleet's theirs: a plain vehicle its body, wheel and far form, a train one
        // body, the others their town kind's.
        const auto& fleet = SampleWorld_FleetVehicles();
        const auto made = std::find_if(fleet.begin(), fleet.end(), [&](const SampleWorldFleetVehicle& v) {
            return entryName == v.name + ".dff";
        });
        if (vehicle != std::end(vehicles) || sold != catalogue.end() || made != fleet.end()) {
            using Kind = SampleWorldCatalogueVehicle::Kind;
            using FleetKind = SampleWorldVehicleKind;
            const auto fleetParts = [](FleetKind kind) {
                switch (kind) {
                case FleetKind::Bike: return 7;
                case FleetKind::Quad: return 5;
                case FleetKind::Boat: return 4;
                case FleetKind::Heli: return 2;
                case FleetKind::Train: return 1;
                default: return 3;  // the plain vehicles, the plane, the trailer
                }
            };
            const char* name = vehicle != std::end(vehicles) ? vehicle->name
                               : sold != catalogue.end()    ? sold->name
                                                            : made->name.c_str();
            const int32_t parts = vehicle != std::end(vehicles) ? vehicle->parts
                                  : made != fleet.end()         ? fleetParts(made->kind)
                                  : sold->kind == Kind::Bike    ? 7
                                  : sold->kind == Kind::Boat    ? 4
                                                                : 13;
            EXPECT_STREQ(NodeName_GetName(clump->getFrame()), name);
            EXPECT_EQ(clump->countAtomics(), parts) << entry;
            for (rw::Atomic* a = clump->atomicHead; a; a = a->inClumpNext)
                for (int32_t i = 0; i < a->geometry->numMaterials; ++i)
                    if (const rw::Texture* texture = a->geometry->materials[i]->texture)
                        used.insert(texture->name);
            clump->destroy();
            continue;
        }
        ASSERT_EQ(clump->countAtomics(), 1) << entry;
        rw::Atomic* atomic = clump->atomicHead;
        // The atomic's name (its frame's node name) is the model's: level of detail 0.
        EXPECT_EQ(std::string(NodeName_GetName(atomic->getFrame())) + ".dff", entry);
        const rw::Geometry* g = atomic->geometry;
        EXPECT_GT(g->numTriangles, 0) << entry;
        // Ped models are skinned, their bones in a hierarchy on a frame of the clump.
        const std::string file = entry;  // a structured binding cannot be captured everywhere
        const auto& peds = SampleWorld_PedModels();
        const bool ped = std::any_of(peds.begin(), peds.end(), [&](const SampleWorldPedModel& p) {
            return file == std::string(p.name) + ".dff";
        });
        const rw::HAnimHierarchy* hier = rw::HAnimHierarchy::find(clump->getFrame());
        EXPECT_EQ(rw::Skin::get(g) != nullptr, ped) << entry;
        EXPECT_EQ(hier && hier->numNodes == 21 && hier->getIndex(24) >= 0, ped) << entry;
        EXPECT_GT(g->morphTargets[0].boundingSphere.radius, 0.0f) << entry;
        for (int32_t i = 0; i < g->numMaterials; ++i) {
            const rw::Texture* texture = g->materials[i]->texture;
            if (!texture)
                continue;
            used.insert(texture->name);
            const rw::Texture* held = dict->find(texture->name);
            ASSERT_NE(held, nullptr) << entry << " uses " << texture->name;
            EXPECT_EQ(held->raster->width, 64);
            EXPECT_EQ(held->raster->height, 64);
        }
        clump->destroy();
    }
    // And the fourteen vehicles (the car, the tractor, the coach, the ice-cream van, the whip
    // car, the bike, the trailer, the quad, the two boats, the three helicopters and the
    // plane), the catalogues' vehicles, the fleet's and the guns.
    EXPECT_EQ(models, int(SampleWorld_Models().size() + SampleWorld_PedModels().size() +
                          SampleWorld_CatalogueVehicles().size() + SampleWorld_WeaponModels().size() +
                          SampleWorld_FleetVehicles().size()) + 14);
    EXPECT_EQ(used.size(), size_t(dict->count()));  // no texture is left unused
    dict->destroy();
}

// The 3D markers' models: the arrow points down to its tip at the origin and rises to 1.4;
// the ring is a tube of radius 1 from 0 to 1 with every face also turned inward. Both are
// white and unlit by their prelit colour (black, opaque), so the game's material colour
// paints them.
TEST_F(SampleWorldTest, TheMarkerModelsAreADownwardArrowAndAnOpenRing)
{
    int found = 0;
    for (auto [entry, bytes] : ReadArchiveThroughTheReader()) {
        const bool arrow = entry == "arrow.dff", ring = entry == "zonecylb.dff";
        if (!arrow && !ring)
            continue;
        ++found;
        rw::StreamMemory first, second;
        uint32_t length = 0;
        first.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
        second.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
        ASSERT_TRUE(rw::findChunk(&first, rw::ID_CLUMP, &length, nullptr));
        ASSERT_TRUE(ClumpRead_Start(&first));
        rw::Clump* clump = ClumpRead_Finish(&second);
        ASSERT_NE(clump, nullptr);
        const rw::Geometry* g = clump->atomicHead->geometry;
        ASSERT_EQ(g->numMaterials, 1);
        EXPECT_EQ(g->materials[0]->texture, nullptr);
        EXPECT_EQ(g->materials[0]->color.red, 255);
        EXPECT_EQ(g->materials[0]->color.alpha, 255);
        float low = 1e9f, high = -1e9f;
        for (int32_t v = 0; v < g->numVertices; ++v) {
            const rw::V3d& p = g->morphTargets[0].vertices[v];
            low = std::min(low, p.z);
            high = std::max(high, p.z);
            EXPECT_EQ(g->colors[v].red, 0);
            EXPECT_EQ(g->colors[v].alpha, 255);
            const float radius = std::sqrt(p.x * p.x + p.y * p.y);
            if (ring) {
                EXPECT_NEAR(radius, 1.0f, 1e-4f) << v;
            } else if (p.z == 0.0f) {
                EXPECT_NEAR(radius, 0.0f, 1e-6f) << "only the tip at the bottom";
            }
        }
        EXPECT_FLOAT_EQ(low, 0.0f) << entry;
        EXPECT_FLOAT_EQ(high, arrow ? 1.4f : 1.0f) << entry;
        if (ring) {
            // Seen from inside too: the ring's normals point out as often as in.
            int out = 0, in = 0;
            for (int32_t v = 0; v < g->numVertices; ++v) {
                const rw::V3d& p = g->morphTargets[0].vertices[v];
                const rw::V3d& n = g->morphTargets[0].normals[v];
                (p.x * n.x + p.y * n.y > 0.0f ? out : in) += 1;
            }
            EXPECT_EQ(out, in);
            EXPECT_GT(out, 0);
        }
        clump->destroy();
    }
    EXPECT_EQ(found, 2);
}

TEST_F(SampleWorldTest, TextureDatabaseHoldsTheDictionarysTexturesInEveryFormat)
{
    // The database list names the database at its column.
    std::vector<std::string> databases;
    for (const std::string& line : DataLines("DATA\\TEXDB.DAT"))
        if (line.compare(0, 5, "TEXDB") == 0)
            databases.push_back(line.substr(6));
    std::vector<std::string> expected = {kSampleWorldTexDb};
    if (!world.fontDatabase.empty())
        expected.push_back(kSampleWorldFontTexDb);
    expected.push_back(kSampleWorldTouchTexDb);
    expected.push_back(kSampleWorldHudTexDb);
    EXPECT_EQ(databases, expected);

    const std::string txdFile = ReadWholeFile(std::filesystem::path(data.Path()) / "models/vx_town.txd");
    rw::StreamMemory stream;
    stream.open(reinterpret_cast<const uint8_t*>(txdFile.data()), uint32_t(txdFile.size()), rw::STREAMREAD);
    uint32_t length = 0;
    ASSERT_TRUE(rw::findChunk(&stream, rw::ID_TEXDICTIONARY, &length, nullptr));
    rw::TexDictionary* dict = TexDictionaryStreamRead(&stream);
    ASSERT_NE(dict, nullptr);
    for (const char* format : kSampleWorldTexDbFormats) {
        const std::string base = data.Path() + "/" + kSampleWorldTexDb + "." + format + ".zip";
        auto index = CZipArchive::Open((base + ".tmb").c_str());
        auto full = CZipArchive::Open(base.c_str());
        ASSERT_TRUE(index && full) << base;
        EXPECT_EQ(index->GetEntryCount(), dict->count()) << format;
        EXPECT_EQ(full->GetEntryCount(), dict->count()) << format;
        for (rw::Texture* texture = dict->first; texture; texture = texture->inDictNext) {
            const std::string name = texture->name;
            // Every texture of the town is opaque: in a format without alpha, its surfaces
            // draw with the opaque ones.
            const bool alpha = (texture->raster->format & rw::Raster::PIXELFORMATMASK) != rw::Raster::C888;
            EXPECT_FALSE(alpha) << name;
            const uint32_t pixelBytes = alpha ? 4 : 3;
            for (const bool reduced : {true, false}) {
                const CZipArchive& archive = reduced ? *index : *full;
                const int32_t entry = archive.FindEntry((name + (reduced ? ".ktx" : ".btx")).c_str());
                ASSERT_GE(entry, 0) << format << " " << name;
                Bytes record(size_t(archive.GetEntrySize(entry)));
                size_t written = 0;
                ASSERT_TRUE(archive.ExtractEntry(entry, record.data(), record.size(), &written));
                TexDbImage image{};
                ASSERT_TRUE(TexDb_ReadImage(record.data(), written, kTexDbMaxLevels, &image)) << name;
                EXPECT_FALSE(image.IsCompressed());
                EXPECT_EQ(image.width, reduced ? 32u : 64u) << name;
                EXPECT_EQ(image.HasAlpha(), alpha) << name;
                EXPECT_EQ(TexDb_PixelBytes(image.glType, image.glFormat), pixelBytes) << name;
                const uint32_t rowBytes = (image.width * pixelBytes + 3) / 4 * 4;
                ASSERT_EQ(image.levels[0].size, rowBytes * image.height) << name;
                if (!reduced) {  // the same pixels as the dictionary's texture
                    rw::Raster* raster = texture->raster;
                    const uint8_t* pixels = raster->lock(0, rw::Raster::LOCKREAD);
                    ASSERT_NE(pixels, nullptr);
                    for (uint32_t y = 0; y < image.height; ++y)
                        EXPECT_EQ(std::memcmp(pixels + size_t(y) * size_t(raster->stride),
                                              image.levels[0].data + size_t(y) * rowBytes, image.width * pixelBytes),
                                  0)
                            << name << " row " << y;
                    raster->unlock(0);
                }
            }
        }
    }
    dict->destroy();
}

TEST_F(SampleWorldTest, FontDatabaseHoldsBothFontTexturesWithAlpha)
{
    if (world.fontDatabase.empty())
        GTEST_SKIP() << "the free fonts are not installed (scripts/setup.sh)";
    for (const char* format : kSampleWorldTexDbFormats) {
        const std::string base = data.Path() + "/" + kSampleWorldFontTexDb + "." + format + ".zip";
        auto index = CZipArchive::Open((base + ".tmb").c_str());
        ASSERT_TRUE(index) << base;
        for (const char* name : {"font1", "font2"}) {
            const int32_t entry = index->FindEntry((std::string(name) + ".ktx").c_str());
            ASSERT_GE(entry, 0) << format << " " << name;
            Bytes record(size_t(index->GetEntrySize(entry)));
            size_t written = 0;
            ASSERT_TRUE(index->ExtractEntry(entry, record.data(), record.size(), &written));
            TexDbImage image{};
            ASSERT_TRUE(TexDb_ReadImage(record.data(), written, kTexDbMaxLevels, &image)) << name;
            EXPECT_TRUE(image.HasAlpha());
            EXPECT_EQ(image.width, 512u);
            EXPECT_EQ(image.height, 256u);
        }
    }
}

TEST(WorldgenScramble, ScrambledBuffersComeBackWhole)
{
    WorldgenEngine engine;
    TempDataDir data;
    data.Write("config/stream_scramble.ini", ReadWholeFile(kScrambleIni));
    ASSERT_TRUE(StreamScramble_LoadSettings("config/stream_scramble.ini"));
    StreamScrambleSettings settings{};
    ASSERT_TRUE(Worldgen_ReadScrambleSettings(kScrambleIni, &settings));
    EXPECT_EQ(std::memcmp(&settings, StreamScramble_GetSettings(), sizeof settings), 0);
    for (const size_t size : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(2047), size_t(2048), size_t(2049),
                              size_t(5000)}) {
        std::string payload(size, '\0');
        for (size_t i = 0; i < size; ++i)
            payload[i] = char(i * 31 + 7);
        std::string scrambled = Worldgen_ScrambleBuffer(payload, settings);
        ASSERT_EQ(scrambled.size(), kScrambleHeaderSize + (size + 2047) / 2048 * 2048) << size;
        if (size >= 8) {
            EXPECT_EQ(scrambled.find(payload.substr(0, 8)), std::string::npos) << size;  // not in the clear
        }
        auto* bytes = reinterpret_cast<uint8_t*>(scrambled.data());
        ASSERT_EQ(DescrambleStreamBuffer(bytes, scrambled.size()), bytes) << size;
        EXPECT_EQ(scrambled.substr(0, size), payload) << size;
    }
    StreamScramble_LoadSettings("");
}

TEST(WorldgenTextures, OnlyTexturesWithSeeThroughTexelsKeepTheirAlpha)
{
    WorldgenEngine engine;
    struct Case {
        const char* name;
        uint8_t cornerAlpha;  // alpha of texel (1, 0); every other texel has 255
        bool alpha;
    };
    const Case cases[] = {{"opaque", 255, false}, {"half", 128, true}, {"hole", 0, true}};
    std::vector<WorldgenTexture> textures;
    for (const Case& c : cases) {
        WorldgenTexture t{c.name, 6, 2, {}};  // six texels: rows of 18 or 24 bytes
        for (int i = 0; i < 12; ++i)
            t.rgba.insert(t.rgba.end(), {uint8_t(i * 20), uint8_t(i * 20 + 1), uint8_t(i * 20 + 2),
                                         uint8_t(i == 1 ? c.cornerAlpha : 255)});
        textures.push_back(t);
    }
    const std::string file = Worldgen_TexDictionaryFile(textures);
    rw::StreamMemory stream;
    stream.open(reinterpret_cast<const uint8_t*>(file.data()), uint32_t(file.size()), rw::STREAMREAD);
    uint32_t length = 0;
    ASSERT_TRUE(rw::findChunk(&stream, rw::ID_TEXDICTIONARY, &length, nullptr));
    rw::TexDictionary* dict = TexDictionaryStreamRead(&stream);
    ASSERT_NE(dict, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        rw::Texture* texture = dict->find(cases[i].name);
        ASSERT_NE(texture, nullptr) << cases[i].name;
        EXPECT_EQ(texture->raster->format & rw::Raster::PIXELFORMATMASK,
                  cases[i].alpha ? rw::Raster::C8888 : rw::Raster::C888)
            << cases[i].name;
        // The texels come back as written, alpha included where it is kept.
        const size_t bytes = cases[i].alpha ? 4 : 3;
        const uint8_t* pixels = texture->raster->lock(0, rw::Raster::LOCKREAD);
        ASSERT_NE(pixels, nullptr);
        for (size_t texel = 0; texel < 12; ++texel)
            EXPECT_EQ(std::memcmp(pixels + texel / 6 * size_t(texture->raster->stride) + texel % 6 * bytes,
                                  &textures[i].rgba[texel * 4], bytes),
                      0)
                << cases[i].name << " texel " << texel;
        texture->raster->unlock(0);
    }
    dict->destroy();
}

TEST(WorldgenZip, EveryEntryCarriesTheOneFixedDate)
{
    // The zip writer's entries must not carry the time they were written, or no two runs
    // of the generator would give the same archive.
    TempDataDir data;
    const std::string path = data.Path() + "/dated.zip";
    ASSERT_TRUE(WriteDataZip(path, {{"a.txt", "first"}, {"b/c.txt", "second", true}}));
    const std::string zip = ReadWholeFile(path);
    int headers = 0;
    for (size_t at = zip.find("PK\x03\x04"); at != std::string::npos && at + 14 <= zip.size();
         at = zip.find("PK\x03\x04", at + 4)) {
        const auto u16 = [&zip](size_t i) { return uint16_t(uint8_t(zip[i]) | uint8_t(zip[i + 1]) << 8); };
        const uint16_t date = u16(at + 12);
        EXPECT_EQ((date >> 9) + 1980, 2000);
        EXPECT_EQ((date >> 5) & 15, 6);
        EXPECT_EQ(date & 31, 15);
        ++headers;
    }
    EXPECT_EQ(headers, 2);
}

}  // namespace

// The bitmap fonts' textures: 16 columns of 32 x 20 texel cells, white glyphs on clear
// texels, a glyph's ink within its table width.
namespace {

TEST(FontAtlasTest, CellsHoldTheirGlyphsWithinTheTableWidths)
{
    for (int32_t style = 0; style < 2; ++style) {
        SCOPED_TRACE(style);
        const std::string file = FontAtlas_FindFont(style);
        if (file.empty())
            GTEST_SKIP() << "the free fonts are not installed (scripts/setup.sh)";
        FontAtlasImage atlas;
        std::string error;
        ASSERT_TRUE(FontAtlas_Render(file, style, &atlas, &error)) << error;
        ASSERT_EQ(atlas.width, 512);
        ASSERT_EQ(atlas.height, 256);
        auto inkColumns = [&](int32_t glyph) {
            int32_t right = -1;
            const int32_t cx = (glyph % 16) * 32, cy = (glyph / 16) * 20;
            for (int32_t y = cy; y < std::min(cy + 20, atlas.height); ++y)
                for (int32_t x = cx; x < cx + 32; ++x) {
                    const uint8_t* t = &atlas.rgba[(size_t(y) * 512 + size_t(x)) * 4];
                    if (t[3] > 0) {
                        EXPECT_EQ(t[0], 255);
                        right = std::max(right, x - cx);
                    }
                }
            return right + 1;
        };
        EXPECT_EQ(inkColumns(0), 0);  // space
        for (const int32_t glyph : {1, 16, 33, 45, 55, 65, 77, 90}) {
            SCOPED_TRACE(glyph);
            const int32_t ink = inkColumns(glyph);
            EXPECT_GT(ink, 1);
            EXPECT_LE(ink, FontWidths_Get(style, glyph) + 1);
        }
    }
}

}  // namespace
