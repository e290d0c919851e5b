/*
 * Checks how the lines of an object type file become model infos, section by section: plain and
 * timed objects, weapons, clumps, vehicles, peds and path nodes. A test passes a text to Load,
 * which writes it to a temporary file and runs the loader on it, and then examines the model table
 * and the captured log. With the default links the real vehicle and ped models are filled, so
 * their stored values can be checked; with the recording links the parsed lines land in gCalls,
 * which shows what the parser produced before any model narrowed or cut it. Many inputs are
 * malformed on purpose, to show that one bad line costs only itself.
 */
#include "streaming/FileLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "streaming/ColModel.h"
#include "streaming/FileLoaderLinks.h"
#include "tests/streaming/StreamingTestSupport.h"

namespace {

// What the links received.
struct LinkCalls {
    // Filled in the order of the calls, which makes it possible to check both which lines got as
    // far as a model and in what sequence.
    std::vector<std::pair<int, int>> added;  // (kind, id)
    std::vector<VehicleObjectLine> vehicles;
    std::vector<PedObjectLine> peds;
    struct Node {
        bool car;
        int32_t modelId, index;
        PathNodeLine line;
        // Only car nodes come with this value; for ped nodes the recorder stores false.
        bool kind2;
    };
    std::vector<Node> nodes;
};
// At file scope because the recording lambdas capture nothing; the fixture's constructor replaces
// it with an empty record.
LinkCalls gCalls;

class ObjectTypeLoader : public ::testing::Test
{
protected:
    // Each test starts from freshly initialised tables, so ids used by one test are free again in
    // the next.
    ObjectTypeLoader()
    {
        CBuiltinColModels::Initialise();
        CSpecialModels::Reset();
        CModelInfo::Initialise();
        gCalls = LinkCalls();
    }
    // The links are reset so that a test using the defaults does not inherit the recorders of the
    // one before.
    ~ObjectTypeLoader() override
    {
        FileLoader_ResetLinks();
        CModelInfo::Initialise();
        CSpecialModels::Reset();
    }

    // Links that record every call; clump kinds get a simple model info as a body.
    static void InstallRecordingLinks()
    {
        FileLoaderLinks links{};
        // The requested kind is noted, but the model made is a simple one. Tests that install
        // these links must therefore read models through Simple() and not cast them to vehicle or
        // ped infos.
        links.addModel = [](uint8_t kind, int32_t id) -> CBaseModelInfo* {
            gCalls.added.emplace_back(kind, id);
            return CModelInfo::AddSimpleModel(id);
        };
        // The line is copied into the record, so it can be examined after the loader has moved on.
        links.setVehicleData = [](CBaseModelInfo*, const VehicleObjectLine& line) { gCalls.vehicles.push_back(line); };
        links.setPedData = [](CBaseModelInfo*, const PedObjectLine& line) { gCalls.peds.push_back(line); };
        links.addPedNode = [](int32_t modelId, int32_t index, const PathNodeLine& line) {
            gCalls.nodes.push_back({false, modelId, index, line, false});
        };
        links.addCarNode = [](int32_t modelId, int32_t index, const PathNodeLine& line, bool kind2) {
            gCalls.nodes.push_back({true, modelId, index, line, kind2});
        };
        FileLoader_SetLinks(links);
    }

    // The file is written in lower case with slashes and opened in upper case with backslashes, so
    // each use also passes through the loader's path handling. A second call in the same test
    // loads from the same path, and models from the first call stay.
    void Load(const std::string& text)
    {
        data.Write("DATA/MAPS/test.ide", text);
        CFileLoader::LoadObjectTypes("DATA\\MAPS\\TEST.IDE");
    }

    // The cast is unchecked: the caller has to know the kind. An unused id gives null, so tests
    // assert on the result before reading from it where that is in doubt.
    static CSimpleModelInfo* Simple(int32_t id) { return static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(id)); }

    TempDataDir data;
    LogCapture log;
};

TEST_F(ObjectTypeLoader, ObjectLinesMapTheirFlagsAndShareOneDistance)
{
    // Every row ends up with 0x0020. On top of that, line value 1 becomes 0x0004, 8 becomes 0x0080
    // and bit 21 becomes 0x8000, while 2 adds nothing. For 2047 that gives 0x0004, 0x0020, 0x0080
    // and the seven bits 0x0100 to 0x4000, together 0x7FA4. The first row uses commas and the
    // others blanks, which must read alike.
    const struct {
        const char* line;
        float distance;
        uint16_t flags;
    } cases[] = {
        {"1000, box, generic, 150, 8", 150.0f, 0x00A0},
        {"1001 box1 generic 150 4", 150.0f, 0x0020},
        {"1002 box2 generic 80 1", 80.0f, 0x0024},
        {"1003 box3 generic 80 2", 80.0f, 0x0020},
        {"1004 box4 generic 80 2097152", 80.0f, 0x8020},    // line bit 21
        {"1005 box5 generic 80 1046528", 80.0f, 0x0020},    // bits 11-20 dropped
        {"1006 box6 generic 80 2047", 80.0f, 0x7FA4},       // bits 0-10; 2 dropped
    };
    std::string text = "objs\n";
    for (const auto& c : cases)
        text += std::string(c.line) + "\n";
    Load(text + "end\n");
    for (const auto& c : cases) {
        int32_t id = 0;
        // The id is read back from the row itself, so text and expectation cannot drift apart.
        sscanf(c.line, "%d", &id);
        CSimpleModelInfo* info = Simple(id);
        ASSERT_NE(info, nullptr) << c.line;
        EXPECT_EQ(info->m_type, MITYPE_SIMPLE);
        EXPECT_EQ(info->m_numAtomics, 1);
        // The line gives one distance and the model one atomic, yet each slot of the array holds
        // that distance.
        for (float d : info->m_lodDistances)
            EXPECT_EQ(d, c.distance) << c.line;
        EXPECT_EQ(info->m_flags, c.flags) << c.line;
    }
    EXPECT_STREQ(Simple(1000)->GetModelName(), "box");
    // The lookup by name ignores case: the file says box3.
    EXPECT_EQ(CModelInfo::GetModelInfoByName("BOX3"), Simple(1003));
    EXPECT_TRUE(log.Contains("Loading object types from DATA\\MAPS\\TEST.IDE"));
}

TEST_F(ObjectTypeLoader, TimeObjectsChooseTheirFirstDamagedAtomicAndFindTheirTwin)
{
    Load("tobj\n"
         "1100 lamp_nt generic 3 30 60 20 0 20 6\n"
         "1101 lamp_dy generic 3 10 20 30 8 6 20\n"
         "1102 sign1 generic 3 60 30 20 0 0 24\n"
         "1103 sign2 generic 2 10 20 0 1 2\n"
         "1104 sign3 generic 2 20 10 0 1 2\n"
         "1105 sign4 generic 1 45 0 3 4\n"
         "1106 sign5 generic 55 0 5 6\n"
         "end\n");
    // The first damaged atomic is the first whose distance is smaller than the one before it: 30
    // 60 20 gives 2, 60 30 20 gives 1, and rising distances such as 10 20 30 give 0, meaning none.
    const struct {
        int32_t id;
        int numAtomics;
        int firstDamaged;
        float d0;
        int on, off;
    } cases[] = {{1100, 3, 2, 30, 20, 6}, {1101, 3, 0, 10, 6, 20}, {1102, 3, 1, 60, 0, 24},
                 {1103, 2, 0, 10, 1, 2},  {1104, 2, 1, 20, 1, 2},  {1105, 1, 0, 45, 3, 4},
                 {1106, 1, 0, 55, 5, 6}};
    for (const auto& c : cases) {
        auto* info = static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(c.id));
        ASSERT_NE(info, nullptr) << c.id;
        EXPECT_EQ(info->m_type, MITYPE_TIME);
        EXPECT_EQ(info->m_numAtomics, c.numAtomics) << c.id;
        EXPECT_EQ(info->GetFirstDamaged(), c.firstDamaged) << c.id;
        EXPECT_EQ(info->m_lodDistances[0], c.d0) << c.id;
        EXPECT_EQ(info->m_timeOn, c.on) << c.id;
        EXPECT_EQ(info->m_timeOff, c.off) << c.id;
        // Timed objects lack the 0x0020 that plain object lines receive.
        EXPECT_EQ(info->m_flags & 0x0020, 0) << c.id;
    }
    // Line value 8 maps to 0x80, as it does for plain objects.
    EXPECT_EQ(static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(1101))->m_flags & 0x80, 0x80);
    // Each twin names the other, whichever came first.
    EXPECT_EQ(static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(1100))->m_otherModel, 1101);
    EXPECT_EQ(static_cast<CTimeModelInfo*>(CModelInfo::GetModelInfo(1101))->m_otherModel, 1100);
}

TEST_F(ObjectTypeLoader, WeaponsTakeTheSharedWeaponCollisionAndTheirPackage)
{
    Load("weap\n1200 pistol weapons colt45 1 70.5\nend\n");
    auto* info = static_cast<CWeaponModelInfo*>(CModelInfo::GetModelInfo(1200));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->m_type, MITYPE_WEAPON);
    EXPECT_EQ(info->m_numAtomics, 1);
    EXPECT_EQ(info->m_lodDistances[0], 70.5f);
    // The collision model is a shared built-in object, hence the ownership flag below must be
    // false; a model that owned it would free it for every other weapon.
    EXPECT_EQ(info->m_colModel, &CBuiltinColModels::weaponBox);
    EXPECT_FALSE(info->m_bOwnsColModel);
    ASSERT_NE(info->m_animBlockName, nullptr);
    EXPECT_STREQ(info->m_animBlockName, "colt45");
}

TEST_F(ObjectTypeLoader, BadLinesAreSkippedAndTheRestOfTheSectionStillLoads)
{
    const std::string longName(200, 'n');
    // Good lines stand after bad ones, and each section holds bad ones of its own, so the test
    // also shows that skipping a line neither ends the section nor spoils the next.
    Load("objs\n"
         "1300 short generic 100\n"             // four fields
         "1301\n"                               // truncated
         "x1302 words generic 100 0\n"          // no id
         "20000 toobig generic 100 0\n"         // outside the table
         "-5 negative generic 100 0\n"
         "1303 " + longName + " generic 100 0\n"  // an over-long name is cut
         "1304 good generic 100 0\n"
         "end\n"
         "tobj\n"
         "1305 t1 generic 3 10 20\n"            // three distances promised, two given
         "1306 t2 generic 2\n"
         "1307 t3 generic\n"
         "end\n"
         "weap\n1308 w1 weapons colt45\nend\n");
    for (int32_t id : {1300, 1301, 1302, 1305, 1306, 1307, 1308})
        EXPECT_EQ(CModelInfo::GetModelInfo(id), nullptr) << id;
    // A line whose id cannot be read, such as "x1302", must not fall back to id 0.
    EXPECT_EQ(CModelInfo::GetModelInfo(0), nullptr);
    ASSERT_NE(Simple(1303), nullptr);
    // One place of the name buffer is kept for the terminating zero, so 200 characters are cut to
    // kModelNameSize - 1.
    EXPECT_EQ(std::string(Simple(1303)->GetModelName()), longName.substr(0, kModelNameSize - 1));
    ASSERT_NE(Simple(1304), nullptr);
    // The message quotes the offending line, so a reader of the log can find it in the file.
    EXPECT_TRUE(log.Contains("objs line skipped: 1300 short generic 100"));
    EXPECT_TRUE(log.Contains("tobj line skipped: 1305"));
    EXPECT_TRUE(log.Contains("weap line skipped: 1308"));
}

TEST_F(ObjectTypeLoader, SectionsOpenByTheirFirstFourCharactersAndUnknownOnesAreIgnored)
{
    // Lines count only between a known section word and a word beginning with "end". So
    // "objsection" opens a section, "endless" closes it and 1405 is lost, while 1406 loads
    // although its section is never closed.
    Load("# a comment\n"
         "\n"
         "1400 outside generic 100 0\n"        // outside a section: not a model
         "xyzw\n"
         "1401 unknown generic 100 0\n"        // still outside: xyzw is no section
         "2dfx\n"
         "1402 effect generic 100 0\n"         // 2dfx lines are skipped whole
         "end\n"
         "objsection\n"                        // the first four characters decide
         "   1403,\tindented,generic,100,0\n"
         "# 1404 commented generic 100 0\n"
         "endless\n"                           // "end..." closes
         "1405 after generic 100 0\n"
         "objs\n1406 again generic 100 0\n");  // no end before the end of the file
    for (int32_t id : {1400, 1401, 1402, 1404, 1405})
        EXPECT_EQ(CModelInfo::GetModelInfo(id), nullptr) << id;
    // This line was indented and mixed commas with a tab, so leading blanks and both separators
    // are accepted.
    EXPECT_NE(Simple(1403), nullptr);
    EXPECT_NE(Simple(1406), nullptr);
}

TEST_F(ObjectTypeLoader, LongLinesAndBinaryJunkNeitherCrashNorMakeModels)
{
    // A thousand digits make both a line longer than usual and an id that fits no integer.
    std::string junk = "objs\n" + std::string(1000, '7') + "\n";
    // As 37 is odd, 512 steps run through all 256 byte values twice, including zero bytes and line
    // breaks, so the junk falls apart into many odd lines.
    for (int i = 0; i < 512; ++i)
        junk += static_cast<char>(i * 37 + 11);
    Load(junk + "\nend\ncars\n" + std::string(600, 'x') + "\nend\n");
    // Initialising the table already adds the built-in models, so an unchanged count means that
    // nothing was loaded.
    EXPECT_EQ(CModelInfo::GetSimpleModelCount(), kNumBuiltinModels);
}

TEST_F(ObjectTypeLoader, MissingFileLoadsNothing)
{
    CFileLoader::LoadObjectTypes("DATA\\MAPS\\NONE.IDE");
    EXPECT_EQ(CModelInfo::GetSimpleModelCount(), kNumBuiltinModels);
    // The message appears although the file does not exist, so it is no proof of a successful
    // load.
    EXPECT_TRUE(log.Contains("Loading object types from DATA\\MAPS\\NONE.IDE"));
}

TEST_F(ObjectTypeLoader, SpecialModelNamesAreMatchedWhileLoading)
{
    // The name is taken from the table instead of being spelled out, so the test holds whatever
    // entry 0 is called.
    const char* name = CSpecialModels::GetName(0);
    ASSERT_NE(name, nullptr);
    Load(std::string("objs\n1500 ") + name + " generic 100 0\nend\n");
    EXPECT_EQ(CSpecialModels::ms_aModelIds[0], 1500);
}

TEST_F(ObjectTypeLoader, ClumpPedAndVehicleLinesMakeTheirKind)
{
    Load("hier\n1600 door1 generic\nend\n"
         "cars\n1601 car1 car1 car handling car1 std normal 10 0 0 390 0.7 0.7 -1\nend\n"
         "peds\n1602 ped1 ped1 CIVMALE STAT_CIV man 1 0 ped 0 0\nend\n"
         "anim\n1603 crane1 generic crane 0 0\nend\n");
    // Lines from hier and anim both make clump models; what differs is the animation flag, tested
    // further down.
    const std::pair<int32_t, int> made[] = {
        {1600, MITYPE_CLUMP}, {1601, MITYPE_VEHICLE}, {1602, MITYPE_PED}, {1603, MITYPE_CLUMP}};
    for (const auto& [id, kind] : made) {
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
        ASSERT_NE(info, nullptr) << id;
        EXPECT_EQ(info->m_type, kind) << id;
    }
    EXPECT_FALSE(log.Contains("of kind"));
    EXPECT_STREQ(CModelInfo::GetModelInfo(1600)->GetModelName(), "door1");
    EXPECT_STREQ(CModelInfo::GetModelInfo(1601)->GetModelName(), "car1");
}

// With the default links the vehicle model keeps what its line gives.
TEST_F(ObjectTypeLoader, VehicleLinesFillTheirVehicleModel)
{
    // The number after the class is the frequency, and the fourth from the end is a wheel model
    // for cars but an angle for bikes. The plane's line stops after its class, which is allowed.
    Load("cars\n"
         "1800 car1 car1 car h_car Sports_Car_Extended std normal 10 0 3f 390 0.7 0.8 -1\n"
         "1801 heli1 heli1 heli h_heli Heli std executive 5 0 0 390 0.5 0.5 -1\n"
         "1802 bike1 bike1 bike h_bike Bike bikev motorbike 5 0 0 30 0.6 0.6 -1\n"
         "1803 plane1 plane1 plane h_pl Plane std ignore\n"
         "1804 boat1 boat1 boat h_boat Boat std leisureboat 70000 0 2012 390 0.9 1.0 -1\n"
         "1805 wild1 wild1 car h_car Wild std normal 10 0 0 70000 0.7 0.7 -1\n"
         "end\n");
    struct Case {
        int32_t id;
        int32_t type;
        const char* gameName;
        int16_t wheelModel;
        float wheelScale, wheelScale2, bikeAngle;
        uint8_t vehicleClass;
        uint16_t frequency;
        uint32_t compRules;
    };
    // Underscores in the game name become blanks, and the model keeps nine characters, so
    // Sports_Car_Extended turns into "Sports Ca". The helicopter's scales of 0.5 are replaced by
    // 1.0. The ignored plane has class -1, which reads as 255 in an unsigned byte. The boat's
    // frequency of 70000 is held at 0xFFFF; simply dropping the upper bits would give 4464.
    const Case cases[] = {
        {1800, 0, "Sports Ca", 390, 0.7f, 0.8f, 999.99f, 0, 10, 0x3F},
        {1801, 0, "Heli", -1, 1.0f, 1.0f, 999.99f, 3, 5, 0},
        {1802, 5, "Bike", -1, 0.6f, 0.6f, 30.0f, 8, 5, 0},
        {1803, 4, "Plane", -1, 1.0f, 1.0f, 999.99f, 255, 0, 0},  // "ignore": no class list
        {1804, 1, "Boat", -1, 1.0f, 1.0f, 999.99f, 9, 0xFFFF, 0x2012},
        {1805, 0, "Wild", -1, 0.7f, 0.7f, 999.99f, 0, 10, 0},  // no such wheel model
    };
    for (const Case& c : cases) {
        const CBaseModelInfo* base = CModelInfo::GetModelInfo(c.id);
        ASSERT_NE(base, nullptr) << c.id;
        ASSERT_EQ(base->m_type, MITYPE_VEHICLE) << c.id;
        const auto* v = static_cast<const CVehicleModelInfo*>(base);
        EXPECT_EQ(v->m_vehicleType, c.type) << c.id;
        EXPECT_STREQ(v->m_gameName, c.gameName) << c.id;
        EXPECT_EQ(v->m_wheelModelId, c.wheelModel) << c.id;
        EXPECT_FLOAT_EQ(v->m_wheelScale, c.wheelScale) << c.id;
        EXPECT_FLOAT_EQ(v->m_wheelScale2, c.wheelScale2) << c.id;
        EXPECT_FLOAT_EQ(v->m_bikeAngle, c.bikeAngle) << c.id;
        EXPECT_EQ(v->m_vehicleClass, c.vehicleClass) << c.id;
        EXPECT_EQ(v->m_frequency, c.frequency) << c.id;
        // This field is hexadecimal in the file: 3f is 0x3F and 2012 is 0x2012.
        EXPECT_EQ(v->m_compRules, c.compRules) << c.id;
    }
    EXPECT_TRUE(CModelInfo::IsBikeModel(1802));
    EXPECT_TRUE(CModelInfo::IsBoatModel(1804));
    EXPECT_FALSE(CModelInfo::IsHeliModel(1801));  // helicopters load as cars
    // Only the wheel model is refused; the vehicle stays and keeps its wheel scales of 0.7.
    EXPECT_TRUE(log.Contains("vehicle 1805: wheel model 70000 is no model id"));
}

TEST_F(ObjectTypeLoader, PedLinesGiveThePedItsGroupCarFlagsAndLastTwoNumbers)
{
    struct Case {
        const char* group;
        uint32_t animGroup;
    };
    // man is the first group, player the 40th; replaced and unknown words as the loader says.
    const Case cases[] = {{"man", 0}, {"player", 39}, {"swat", 39}, {"nosuchgroup", kNoAnimGroup}};
    // Each pass uses a new id, since models from the earlier passes remain in the table.
    int32_t id = 1700;
    for (const Case& c : cases) {
        Load("peds\n" + std::to_string(id) + " ped1 ped1 CIVMALE STAT_CIV " + c.group + " 1f 0 ped 3 7\nend\n");
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
        ASSERT_NE(info, nullptr) << c.group;
        ASSERT_EQ(info->m_type, MITYPE_PED) << c.group;
        const auto* ped = static_cast<const CPedModelInfo*>(info);
        EXPECT_EQ(ped->m_animGroup, c.animGroup) << c.group;
        // The flags are read as hexadecimal, so "1f" means 31.
        EXPECT_EQ(ped->m_carFlags, 0x1fu) << c.group;
        EXPECT_EQ(ped->m_lineBytes[0], 3) << c.group;
        EXPECT_EQ(ped->m_lineBytes[1], 7) << c.group;
        EXPECT_EQ(ped->m_colModel, &CBuiltinColModels::ped) << c.group;
        ++id;
    }
}

TEST_F(ObjectTypeLoader, HierAndAnimLinesGiveClumpModelsTheirNamesAndCollision)
{
    InstallRecordingLinks();
    Load("hier\n1700 door1 doors\n1701 half\nend\n"
         "anim\n1702 crane1 generic crane 0 0\n1703 still generic null 0 0\n1704 few generic crane 0\nend\n");
    // Five lines, three calls: 1701 and 1704 lack fields and are dropped before a model is asked
    // for, so no half-filled model remains.
    ASSERT_EQ(gCalls.added.size(), 3u);
    EXPECT_EQ(gCalls.added[0], std::make_pair(int(MITYPE_CLUMP), 1700));
    EXPECT_EQ(Simple(1700)->m_colModel, &CBuiltinColModels::genericBox);
    EXPECT_STREQ(Simple(1700)->GetModelName(), "door1");
    // The word after the texture name decides: "crane" names an animation, "null" stands for none.
    EXPECT_TRUE(Simple(1702)->m_hasAnimation);
    EXPECT_FALSE(Simple(1703)->m_hasAnimation);
    EXPECT_EQ(CModelInfo::GetModelInfo(1704), nullptr);
}

TEST_F(ObjectTypeLoader, VehicleLinesTurnTheirWordsIntoTypesClassesAndWheels)
{
    InstallRecordingLinks();
    Load("cars\n"
         "1800 car1 car1 car h_car Sports_Car_X std normal 10 0 3f 390 0.7 0.8 -1\n"
         "1801 heli1 heli1 heli h_heli Heli std executive 5 0 0 390 0.5 0.5 -1\n"
         "1802 bike1 bike1 bike h_bike Bike bikev motorbike 5 0 0 30 0.6 0.6 -1\n"
         "1803 plane1 plane1 plane h_pl Plane std ignore\n"
         "1804 van1 van1 mtruck h_van Van truck worker 7 0 0 391 0.9 1.0 -1\n"
         "1805 odd1 odd1 hover h_odd Odd std unheard 3 0 0 390 0.7 0.7 -1\n"
         "1806 short1 short1 car h_car Short std normal 10 0 0\n"
         "end\n");
    // Seven lines give six records. The car cut short is dropped, while the plane, which ends even
    // earlier, passes because it needs no wheels.
    ASSERT_EQ(gCalls.vehicles.size(), 6u);
    const VehicleObjectLine& car = gCalls.vehicles[0];
    EXPECT_EQ(car.vehicleType, 0);
    // The full name arrives here; the cut to nine characters happens only when the vehicle model
    // takes it over.
    EXPECT_STREQ(car.gameName, "Sports Car X");
    EXPECT_STREQ(car.handlingName, "h_car");
    EXPECT_EQ(car.compRules, 0x3Fu);
    EXPECT_TRUE(car.setsWheelModel);
    EXPECT_EQ(car.wheelModelId, 390);
    EXPECT_FLOAT_EQ(car.wheelScale2, 0.8f);
    EXPECT_TRUE(car.hasClass && car.addToClassList);
    EXPECT_EQ(car.vehicleClass, 0);
    EXPECT_EQ(car.frequency, 10);

    const VehicleObjectLine& heli = gCalls.vehicles[1];
    EXPECT_EQ(heli.vehicleType, 0);
    // Wheel model 390 is in the line but not passed on. The scales are passed on, as a fixed 1.0
    // in place of the 0.5 that was read.
    EXPECT_FALSE(heli.setsWheelModel);
    EXPECT_TRUE(heli.setsWheelScales);
    EXPECT_EQ(heli.wheelScale, 1.0f);
    EXPECT_EQ(heli.wheelScale2, 1.0f);
    EXPECT_EQ(heli.vehicleClass, 3);

    const VehicleObjectLine& bike = gCalls.vehicles[2];
    EXPECT_EQ(bike.vehicleType, 5);
    // The value 30 is taken as an angle here, so no wheel model may be set from it.
    EXPECT_TRUE(bike.setsBikeAngle);
    EXPECT_EQ(bike.bikeAngle, 30.0f);
    EXPECT_FALSE(bike.setsWheelModel);
    EXPECT_EQ(bike.vehicleClass, 8);

    const VehicleObjectLine& plane = gCalls.vehicles[3];
    EXPECT_EQ(plane.vehicleType, 4);
    // "ignore" counts as a known class with the value -1, but keeps the vehicle off the class
    // list.
    EXPECT_TRUE(plane.hasClass);
    EXPECT_EQ(plane.vehicleClass, -1);
    EXPECT_FALSE(plane.addToClassList);

    const VehicleObjectLine& van = gCalls.vehicles[4];
    EXPECT_EQ(van.vehicleType, 6);
    // The line asked for "truck". The replacement is made while parsing, so whoever receives the
    // line sees only "van", and a warning records the change.
    EXPECT_STREQ(van.animGroup, "van");
    EXPECT_TRUE(log.Contains("[Debug]: [warning] vehicle 1804 animgroup changed to VAN\n"));

    const VehicleObjectLine& odd = gCalls.vehicles[5];
    // Neither the unknown type "hover" nor the unknown class "unheard" rejects the line. The type
    // arrives as -1, and the missing class is shown by hasClass alone, as addToClassList remains
    // true.
    EXPECT_EQ(odd.vehicleType, -1);
    EXPECT_FALSE(odd.hasClass);
    EXPECT_TRUE(odd.addToClassList);
    EXPECT_EQ(CModelInfo::GetModelInfo(1806), nullptr);
}

TEST_F(ObjectTypeLoader, PedLinesReplaceRetiredGroupsAndTakeThePedCollision)
{
    InstallRecordingLinks();
    const std::string longWord(100, 'w');
    // The last line leaves out its two closing numbers, and the middle one has a word far longer
    // than its buffer.
    Load("peds\n"
         "1900 cop1 cop1 COP STAT_COP swat 1f 0 cop 2 3\n"
         "1901 civ1 civ1 " + longWord + " STAT_CIV man 0 0 ped 0 0\n"
         "1902 civ2 civ2 CIVMALE STAT_CIV man 0 0 ped\n"
         "end\n");
    ASSERT_EQ(gCalls.peds.size(), 2u);
    EXPECT_STREQ(gCalls.peds[0].animGroup, "player");
    EXPECT_EQ(gCalls.peds[0].carFlags, 0x1Fu);
    EXPECT_EQ(gCalls.peds[0].radio1, 2);
    EXPECT_EQ(gCalls.peds[0].radio2, 3);
    EXPECT_STREQ(gCalls.peds[0].pedStats, "STAT_COP");
    EXPECT_TRUE(log.Contains("[Debug]: [warning] ped 1900 animgroup changed to PLAYER\n"));
    // An over-long word is cut to its buffer less the terminating zero, and the ped is still
    // created.
    EXPECT_EQ(std::string(gCalls.peds[1].pedType), longWord.substr(0, kObjectTypeWordSize - 1));
    EXPECT_EQ(Simple(1900)->m_colModel, &CBuiltinColModels::ped);
    EXPECT_EQ(CModelInfo::GetModelInfo(1902), nullptr);
}

// Builds node lines with kind 1, the following node's number and an x equal to the index, so a
// node can be recognised later. The rate brings its own leading blank, so an empty string leaves
// the field out entirely.
std::string PathNodes(int count, const char* rate = " 0.5")
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "1 " + std::to_string(i + 1) + " 0 " + std::to_string(i) + " 2 3 1 1 1 0 0" + rate + "\n";
    return text;
}

TEST_F(ObjectTypeLoader, PathGroupsHandTwelveNodesEachToTheirStore)
{
    InstallRecordingLinks();
    // The first number of a header chooses the store: 0 for ped nodes, 1 and 2 for car nodes. The
    // nodes of the unknown kind 7 must still be consumed, or they would be taken for headers, as
    // they begin with 1.
    Load("path\n"
         "0 -1 loose\n" + PathNodes(12) +
         "1 1000 road1\n" + PathNodes(12, "") +  // no rate: 1.0
         "2 1001 road2\n" + PathNodes(12) +
         "7 1002 odd\n" + PathNodes(12) +        // an unknown kind is read past
         "end\n");
    // Three groups of a known kind with twelve nodes each make 36; the fourth adds none.
    ASSERT_EQ(gCalls.nodes.size(), 36u);
    for (int i = 0; i < 12; ++i) {
        EXPECT_FALSE(gCalls.nodes[i].car);
        EXPECT_EQ(gCalls.nodes[i].modelId, -1);
        EXPECT_EQ(gCalls.nodes[i].index, i);
        // The rate is scaled by 15 and its fraction dropped: 0.5 gives 7.5 and so 7, while the
        // default of 1.0 gives 15 in the second group.
        EXPECT_EQ(gCalls.nodes[i].line.spawnRate, 7);
        EXPECT_EQ(gCalls.nodes[i].line.x, float(i));
        EXPECT_TRUE(gCalls.nodes[12 + i].car);
        EXPECT_FALSE(gCalls.nodes[12 + i].kind2);
        EXPECT_EQ(gCalls.nodes[12 + i].modelId, 1000);
        EXPECT_EQ(gCalls.nodes[12 + i].line.spawnRate, 15);
        EXPECT_TRUE(gCalls.nodes[24 + i].kind2);
    }
}

// A group ends by count, not by looking at the line, so one missing node shifts everything after
// it.
TEST_F(ObjectTypeLoader, AShortPathGroupReadsTheNextHeaderAsItsLastNode)
{
    InstallRecordingLinks();
    Load("path\n"
         "0 -1 first\n" + PathNodes(11) +
         "1 500 second\n" + PathNodes(12) + "end\n");
    // The second header became node 11 of the first group; its nodes then open and
    // fill groups of their own kind 1 (footpath lines read as headers).
    ASSERT_GE(gCalls.nodes.size(), 12u);
    EXPECT_EQ(gCalls.nodes[11].index, 11);
    EXPECT_FALSE(gCalls.nodes[11].car);
    // The header "1 500 second" read as a node: its kind is 1 and its model id 500 lands in the
    // field for the next node.
    EXPECT_EQ(gCalls.nodes[11].line.kind, 1);
    EXPECT_EQ(gCalls.nodes[11].line.next, 500);
}

}  // namespace
