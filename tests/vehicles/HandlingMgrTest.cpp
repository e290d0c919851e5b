/*
 * Writes handling.cfg texts into a temporary data folder, has the global gHandlingMgr load them
 * and checks the records, lookups and log lines that result. Main lines fill the car block, and
 * lines opening with !, $ or % fill the bike, flying and boat blocks. A car's id is its place in
 * its block, and the other kinds are matched to it by name. Each load replaces what the manager
 * held before, which lets one test load many texts in turn. Since the manager outlives the
 * fixture, TearDown loads once more with the file gone to leave it empty.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "streaming/FileLoaderLinks.h"
#include "src/vehicles/HandlingMgr.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/TestFiles.h"

namespace {

// A main line with every column; the fields named by the tests are parameters.
std::string MainLine(const std::string& name, const std::string& mass = "1400.0", const std::string& drag = "2.0",
                     const std::string& submerged = "80", const std::string& gears = "5",
                     const std::string& vmax = "160.0", const std::string& inertia = "10.0",
                     const std::string& hflags = "0")
{
    // Numbers are passed as text so that a test can insert what no number can hold, such as
    // "heavy", "nan" or "xyz". The line ends with a newline, so lines can be joined by plain
    // concatenation.
    return name + " " + mass + " 3000.0 " + drag + " 0.0 0.0 0.0 " + submerged + " 0.75 0.85 0.5 " + gears + " " +
           vmax + " 25.0 " + inertia + " R P 8.0 0.5 0 35.0 1.0 0.1 0.0 0.3 -0.15 0.5 0.0 0.2 0.5 20000 0 " + hflags +
           " 0 1\n";
}

class HandlingTest : public ::testing::Test
{
protected:
    // Overwrites the file and reloads at once, so the manager reflects this text alone.
    void Load(const std::string& text)
    {
        data.Write("data/handling.cfg", text);
        gHandlingMgr.LoadHandlingData();
    }
    void LoadFixture()
    {
        Load(testfiles::ReadFile(std::filesystem::path(GAME_SOURCE_DIR) / "tests/vehicles/data/handling.cfg"));
    }
    // Runs before the fixture's members are destroyed, so the temporary folder still exists while
    // the manager reloads from it.
    void TearDown() override
    {
        // An empty folder empties the manager again.
        std::filesystem::remove(std::filesystem::path(data.Path()) / "data" / "handling.cfg");
        gHandlingMgr.LoadHandlingData();
        CTimer::SetTimeStep(1.0f);
    }

    TempDataDir data;
    LogCapture log;
};

TEST_F(HandlingTest, FixtureLoadsEveryKindInGameUnits)
{
    LoadFixture();
    // Fatal, because the checks below index the car records up to 3.
    ASSERT_EQ(gHandlingMgr.m_carCount, 4u);
    EXPECT_EQ(gHandlingMgr.m_bikeCount, 1u);
    EXPECT_EQ(gHandlingMgr.m_flyingCount, 1u);
    EXPECT_EQ(gHandlingMgr.m_boatCount, 1u);

    const tHandlingData& sedan = gHandlingMgr.m_cars[0];
    EXPECT_EQ(sedan.m_id, 0u);
    EXPECT_STREQ(sedan.m_name, "SEDAN");
    EXPECT_FLOAT_EQ(sedan.m_mass, 1400.0f);
    EXPECT_FLOAT_EQ(sedan.m_invMass, 1.0f / 1400.0f);
    EXPECT_FLOAT_EQ(sedan.m_centreOfMass.y, 0.1f);
    // Buoyancy scales the weight by the submerged share: 1400 x 1.25 x 0.008 = 14. The share is a
    // divisor, so a line with 0 has to be refused.
    EXPECT_FLOAT_EQ(sedan.m_buoyancy, 1400.0f * (100.0f / 80.0f) * 0.008f);
    EXPECT_FLOAT_EQ(sedan.m_brakeDecel, 8.0f * 0.0004f);
    EXPECT_FLOAT_EQ(sedan.m_collisionDamageMult, 0.5f * 2000.0f / 1400.0f);
    EXPECT_FLOAT_EQ(sedan.m_suspensionUpper, 0.3f);  // column 23 is skipped
    EXPECT_FLOAT_EQ(sedan.m_seatOffset, 0.2f);
    EXPECT_EQ(sedan.m_value, 20000);
    EXPECT_EQ(sedan.m_modelFlags, 0x800u);
    EXPECT_EQ(sedan.m_handlingFlags, 0x2u);
    EXPECT_EQ(sedan.m_frontLights, 0);
    EXPECT_EQ(sedan.m_rearLights, 1);
    const CTransmission& gearbox = sedan.m_transmission;
    EXPECT_EQ(gearbox.m_gearCount, 5);
    EXPECT_EQ(gearbox.m_driveType, 'R');
    EXPECT_EQ(gearbox.m_engineType, 'P');
    // The drive type splits the pull: 25 x 0.4 x 0.0004 is 0.004, halved to 0.002 for this
    // rear-wheel drive.
    EXPECT_FLOAT_EQ(gearbox.m_engineAccel, 25.0f * 0.4f * 0.0004f / 2.0f);
    EXPECT_EQ(gearbox.m_flagsCopy, 0x2u);
    // Drag eats a sixth of the pull at sqrt((a / 6) / (0.5 * drag / 1000)); the search
    // walks down to within one 0.01 step of it.
    const float root = std::sqrt((25.0f * 0.4f * 0.0004f / 6.0f) / (0.5f * 2.0f / 1000.0f));
    // The root uses the undivided 0.004, not the halved engine value: 0.000667 / 0.001 is 0.667,
    // whose root is about 0.8165. The result therefore lies between 0.8065 and 0.8165, and the
    // small allowance above covers float rounding.
    EXPECT_LE(gearbox.m_topGearVelocity, root + 1e-5f);
    EXPECT_GT(gearbox.m_topGearVelocity, root - 0.01f);
    EXPECT_FLOAT_EQ(gearbox.m_maxVelocity, 1.2f * gearbox.m_topGearVelocity);
    // The lower of the two wins, so reverse is at least 0.2 fast; here 0.3 x about 0.81 gives
    // roughly -0.24.
    EXPECT_FLOAT_EQ(gearbox.m_reverseVelocity, std::min(-0.3f * gearbox.m_topGearVelocity, -0.2f));
    // The last gear must change up exactly at the maximum, or the gears would not cover the whole
    // speed range.
    EXPECT_FLOAT_EQ(gearbox.m_gears[5].changeUpVelocity, gearbox.m_maxVelocity);

    // Four-wheel drive with no drag: the search stops after one step.
    const tHandlingData& quad = gHandlingMgr.m_cars[1];
    EXPECT_FLOAT_EQ(quad.m_transmission.m_engineAccel, 0.0004f);
    EXPECT_FLOAT_EQ(quad.m_transmission.m_topGearVelocity, 1.0f - 0.01f);
    EXPECT_FLOAT_EQ(quad.m_transmission.m_maxVelocity, 1.2f * (1.0f - 0.01f));
    EXPECT_EQ(quad.m_abs, 1);

    // Handling-flags bit 24 keeps the file's top speed.
    const CTransmission& bike = gHandlingMgr.m_cars[2].m_transmission;
    // 190 / 180 is about 1.056 and is kept as the maximum; the top gear speed is derived backwards
    // from it, 1.056 / 1.2 = 0.88, with no drag search.
    EXPECT_FLOAT_EQ(bike.m_maxVelocity, 190.0f / 180.0f);
    EXPECT_FLOAT_EQ(bike.m_topGearVelocity, 190.0f / 180.0f / 1.2f);
    EXPECT_FLOAT_EQ(bike.m_reverseVelocity, -0.25f * 190.0f / 180.0f / 1.2f);

    // A long name keeps 24 characters, unterminated, and still matches by its full text.
    EXPECT_EQ(std::string(gHandlingMgr.m_cars[3].m_name, kHandlingNameSize), "ABCDEFGHIJKLMNOPQRSTUVWX");
    // The lookup has to cut the searched name to 24 characters as well, or the full text could not
    // match the shortened one.
    EXPECT_EQ(gHandlingMgr.GetHandlingId("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234"), 3);
    EXPECT_EQ(gHandlingMgr.GetHandlingId("QUAD4"), 1);
    // An unknown name gives 0, which is also the id of the first car, so a caller cannot tell the
    // two apart.
    EXPECT_EQ(gHandlingMgr.GetHandlingId("NOSUCH"), 0);
    // Nothing after the end line.
    EXPECT_EQ(gHandlingMgr.GetHandlingId("LATE"), 0);

    const tBikeHandlingData& bikeValues = gHandlingMgr.m_bikes[0];
    EXPECT_FLOAT_EQ(bikeValues.m_values[0], 0.1f);
    EXPECT_NEAR(bikeValues.m_values[4], 0.5f, 1e-6f);        // sine of 30 degrees
    EXPECT_FLOAT_EQ(bikeValues.m_values[5], 3.1415927f);     // 180 degrees in radians
    EXPECT_NEAR(bikeValues.m_values[10], 1.0f, 1e-6f);
    // Near zero a float comparison by relative distance would reject the tiny rounding error of
    // the trigonometry, hence the absolute tolerance.
    EXPECT_NEAR(bikeValues.m_values[11], 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(bikeValues.m_values[14], 1.5f);

    // Flying columns 13 to 15 are dropped; boat column 15 is the eighth value.
    const float flying[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21};
    // In the boat list each number is its own column, with the name as column 1. Column 15 moves
    // into the eighth slot and pushes columns 9 to 14 back by one.
    const float boat[14] = {2, 3, 4, 5, 6, 7, 8, 15, 9, 10, 11, 12, 13, 14};
    for (int i = 0; i < 18; ++i)
        EXPECT_FLOAT_EQ(gHandlingMgr.m_flying[0].m_values[i], flying[i]) << "flying value " << i + 1;
    for (int i = 0; i < 14; ++i)
        EXPECT_FLOAT_EQ(gHandlingMgr.m_boats[0].m_values[i], boat[i]) << "boat value " << i + 1;
}

TEST_F(HandlingTest, InitialiseSetsTheTuningValues)
{
    LoadFixture();
    gHandlingMgr.Initialise();
    // Still 4 after a load followed by Initialise: the records are neither doubled nor lost.
    EXPECT_EQ(gHandlingMgr.m_carCount, 4u);
    EXPECT_FLOAT_EQ(gHandlingMgr.m_tuning0, 0.1f);
    EXPECT_FLOAT_EQ(gHandlingMgr.m_tyreFactor, 0.9f);
    EXPECT_FLOAT_EQ(gHandlingMgr.m_tuning3, 0.8f);
    EXPECT_FLOAT_EQ(gHandlingMgr.m_tuning4, 0.98f);
}

// The id names a car record, whose name is then looked up in the block of the kind. The fixture
// has one record of each special kind, so a match and the fallback return the same pointer.
TEST_F(HandlingTest, KindRecordsAreFoundByNameElseTheFirst)
{
    LoadFixture();
    EXPECT_EQ(gHandlingMgr.GetBikePointer(2), &gHandlingMgr.m_bikes[0]);   // BIKEX by name
    EXPECT_EQ(gHandlingMgr.GetBikePointer(0), &gHandlingMgr.m_bikes[0]);   // none: the first
    EXPECT_EQ(gHandlingMgr.GetFlyingPointer(0), &gHandlingMgr.m_flying[0]);
    EXPECT_EQ(gHandlingMgr.GetBoatPointer(1), &gHandlingMgr.m_boats[0]);
    // With four cars the valid ids are 0 to 3, so 4 is the first one past the end.
    for (const int32_t id : {4, -1, 1000}) {
        // Cleared for each id, so that a message left by an earlier id cannot satisfy the check.
        log.Lines().clear();
        EXPECT_EQ(gHandlingMgr.GetBikePointer(id), nullptr) << id;
        EXPECT_EQ(gHandlingMgr.GetFlyingPointer(id), nullptr) << id;
        EXPECT_EQ(gHandlingMgr.GetBoatPointer(id), nullptr) << id;
        EXPECT_TRUE(log.Contains("GetBoatPointer")) << id;
    }
    EXPECT_EQ(gHandlingMgr.GetHandlingData(4), nullptr);
    EXPECT_EQ(gHandlingMgr.GetHandlingData(-1), nullptr);
}

// A sound line comes first and the bad one second, which fixes both the expected count of one car
// and the line number in the log. The short and bad lines of the other kinds use the name GOOD, so
// they cannot be refused for naming an unknown car.
TEST_F(HandlingTest, BadLinesAreSkippedWithOneLogLine)
{
    const std::string good = MainLine("GOOD");
    // In a signed byte 200 would become -56 and 300 would become 44. The second looks like a valid
    // share, so the range has to be checked on the number as read, before it is narrowed. A mass
    // of 1e-38 is positive, yet 0.5 x 2000 / 1e-38 exceeds what a float can hold.
    const struct
    {
        const char* what;
        std::string line;
    } cases[] = {
        {"zero mass", MainLine("BAD", "0.0")},
        {"negative mass", MainLine("BAD", "-5")},
        {"nothing submerged", MainLine("BAD", "1400.0", "2.0", "0")},
        {"submerged wraps negative", MainLine("BAD", "1400.0", "2.0", "200")},
        {"submerged wraps to a small share", MainLine("BAD", "1400.0", "2.0", "300")},
        {"no gears", MainLine("BAD", "1400.0", "2.0", "80", "0")},
        {"more gears than the table", MainLine("BAD", "1400.0", "2.0", "80", "6")},
        {"absurd top speed", MainLine("BAD", "1400.0", "2.0", "80", "5", "1e9")},
        {"infinite top speed", MainLine("BAD", "1400.0", "2.0", "80", "5", "inf")},
        {"no engine inertia", MainLine("BAD", "1400.0", "2.0", "80", "5", "160.0", "0")},
        {"not a number", MainLine("BAD", "heavy")},
        {"bad hex flags", MainLine("BAD", "1400.0", "2.0", "80", "5", "160.0", "10.0", "xyz")},
        {"short main line", "SHORT 1400.0 3000.0 2.0\n"},
        {"short bike line", "! GOOD 1 2 3\n"},
        {"short flying line", "$ GOOD 1 2 3\n"},
        {"short boat line", "% GOOD 1 2 3\n"},
        {"bad boat value", "% GOOD 2 3 4 5 6 7 8 9 10 11 12 13 14 fifteen\n"},
        // Numbers that read but no vehicle has.
        {"a mass next to nothing", MainLine("BAD", "1e-38")},
        {"drag that pulls forward", MainLine("BAD", "1400.0", "-1e30")},
        {"drag not a number", MainLine("BAD", "1400.0", "nan")},
        {"inertia beyond any engine", MainLine("BAD", "1400.0", "2.0", "80", "5", "160.0", "1e30")},
        {"infinite turn mass", "BAD 1400.0 inf 2.0 0.0 0.0 0.0 80 0.75 0.85 0.5 5 160.0 25.0 10.0 R P 8.0 0.5 0 35.0 "
                               "1.0 0.1 0.0 0.3 -0.15 0.5 0.0 0.2 0.5 20000 0 0 0 1\n"},
        {"negative damage multiplier", "BAD 1400.0 3000.0 2.0 0.0 0.0 0.0 80 0.75 0.85 0.5 5 160.0 25.0 10.0 R P 8.0 "
                                       "0.5 0 35.0 1.0 0.1 0.0 0.3 -0.15 0.5 0.0 0.2 -3 20000 0 0 0 1\n"},
        {"bike angle of a billion degrees", "! GOOD 1 2 3 4 1e9 6 7 8 9 10 11 12 13 14 15\n"},
        {"flying yaw damping below 0", "$ GOOD 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 -1\n"},
        {"boat value infinite", "% GOOD 2 3 4 5 6 7 8 9 10 11 12 13 14 inf\n"},
    };
    for (const auto& c : cases) {
        log.Lines().clear();
        Load(good + c.line);
        EXPECT_EQ(gHandlingMgr.m_carCount, 1u) << c.what;
        EXPECT_EQ(gHandlingMgr.m_bikeCount + gHandlingMgr.m_flyingCount + gHandlingMgr.m_boatCount, 0u) << c.what;
        // The fallback id 0 belongs to GOOD, so this shows that no record named BAD was stored
        // under a later id.
        EXPECT_EQ(gHandlingMgr.GetHandlingId("BAD"), 0) << c.what;
        // Exactly one message: a refused line must not be reported twice, nor add complaints about
        // its other columns.
        EXPECT_EQ(log.Lines().size(), 1u) << c.what << ": " << log.All();
        EXPECT_TRUE(log.Contains("handling.cfg line 2")) << c.what << ": " << log.All();
    }
}

// Each loop runs up to and including the limit, so one line more than fits is written for each
// block. The surplus line must be dropped with a message, leaving the last stored car with id 499.
TEST_F(HandlingTest, BlocksStopAtTheirCapacity)
{
    std::string text;
    for (int i = 0; i <= kMaxCarHandling; ++i)
        text += MainLine("CAR" + std::to_string(i));
    for (int i = 0; i <= kMaxBikeHandling; ++i)
        text += "! CAR" + std::to_string(i) + " 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
    for (int i = 0; i <= kMaxBoatHandling; ++i)
        text += "% CAR" + std::to_string(i) + " 2 3 4 5 6 7 8 9 10 11 12 13 14 15\n";
    Load(text);
    EXPECT_EQ(gHandlingMgr.m_carCount, static_cast<uint32_t>(kMaxCarHandling));
    EXPECT_EQ(gHandlingMgr.m_bikeCount, static_cast<uint32_t>(kMaxBikeHandling));
    EXPECT_EQ(gHandlingMgr.m_boatCount, static_cast<uint32_t>(kMaxBoatHandling));
    EXPECT_EQ(gHandlingMgr.m_cars[kMaxCarHandling - 1].m_id, static_cast<uint32_t>(kMaxCarHandling - 1));
    EXPECT_TRUE(log.Contains("more than 500 handling records"));
    EXPECT_TRUE(log.Contains("more than 30 bike records"));
}

// These rules go by id, and so by a record's place in the file, not by its name. 175 lines are
// needed to reach id 174, and apart from car 40, which has no drag, they carry the same numbers.
TEST_F(HandlingTest, SpecialIdsKeepTheirOwnSpeedRules)
{
    std::string text;
    for (int i = 0; i < 175; ++i)
        text += MainLine("CAR" + std::to_string(i), "1400.0", i == 40 ? "0.0" : "2.0");
    Load(text);
    ASSERT_EQ(gHandlingMgr.m_carCount, 175u);
    // Car 38 takes the file's speed, 160 / 180 = 0.889, for maximum, top gear and reverse alike,
    // without the factor of 1.2.
    const CTransmission& fixed = gHandlingMgr.m_cars[38].m_transmission;
    EXPECT_FLOAT_EQ(fixed.m_maxVelocity, 160.0f / 180.0f);
    EXPECT_FLOAT_EQ(fixed.m_topGearVelocity, 160.0f / 180.0f);
    EXPECT_FLOAT_EQ(fixed.m_reverseVelocity, -160.0f / 180.0f);
    // Car 161 is the neighbour that follows the usual rule: its top gear speed of about 0.809
    // gives a reverse of about -0.243. Cars 162 and 174 are fixed at -0.05, slower than the usual
    // minimum of 0.2.
    for (const int id : {161, 162, 174})
        EXPECT_FLOAT_EQ(gHandlingMgr.m_cars[id].m_transmission.m_reverseVelocity,
                        id == 161 ? std::min(-0.3f * gHandlingMgr.m_cars[id].m_transmission.m_topGearVelocity, -0.2f)
                                  : -0.05f)
            << id;
    // Without drag the search stops one step below the file's speed: 0.889 - 0.01 = 0.879.
    EXPECT_FLOAT_EQ(gHandlingMgr.m_cars[40].m_transmission.m_topGearVelocity, 160.0f / 180.0f - 0.01f);
}

// The link turns the handling name of a vehicle line into an id, so the handling file has to be
// loaded before vehicle lines are handled. A name that is not found leaves the model on record 0.
TEST_F(HandlingTest, VehicleModelsTakeTheHandlingIdTheirLineNames)
{
    LoadFixture();
    CModelInfo::Initialise();
    HandlingMgr_InstallFileLoaderLink();
    HandlingMgr_InstallFileLoaderLink();  // a second install keeps one link in the chain
    const struct
    {
        const char* handling;
        int16_t id;
    } lines[] = {{"QUAD4", 1}, {"BIKEX", 2}, {"NOSUCH", 0}};
    int32_t model = 400;
    for (const auto& l : lines) {
        // Each line gets a model of its own, numbered from 400, so an id left by the previous case
        // cannot pass for this one.
        CVehicleModelInfo* info = CModelInfo::AddVehicleModel(model);
        ASSERT_NE(info, nullptr);
        VehicleObjectLine line{};
        line.id = model;
        line.vehicleType = 0;
        std::snprintf(line.handlingName, sizeof line.handlingName, "%s", l.handling);
        std::snprintf(line.gameName, sizeof line.gameName, "CAR%d", model);
        // Called through the link table, as a loader would, so the check covers the installed link
        // and the one it replaced, which fills in the game name.
        FileLoader_GetLinks().setVehicleData(info, line);
        EXPECT_EQ(info->m_handlingId, l.id) << l.handling;
        EXPECT_STREQ(info->m_gameName, line.gameName) << "the replaced link still runs";
        ++model;
    }
    // The link table is global, so the installed link is taken out again before other tests use
    // it.
    FileLoader_ResetLinks();
    CModelInfo::Initialise();
}

TEST_F(HandlingTest, MissingFileLeavesEveryBlockEmpty)
{
    // The blocks are filled first; starting empty, the test could not tell clearing from doing
    // nothing.
    LoadFixture();
    std::filesystem::remove(std::filesystem::path(data.Path()) / "data" / "handling.cfg");
    gHandlingMgr.LoadHandlingData();
    EXPECT_EQ(gHandlingMgr.m_carCount + gHandlingMgr.m_bikeCount + gHandlingMgr.m_flyingCount +
                  gHandlingMgr.m_boatCount,
              0u);
    EXPECT_TRUE(log.Contains("handling.cfg could not be opened"));
    // The kinds' first records are blank, not what the last file held.
    EXPECT_EQ(gHandlingMgr.m_bikes[0].m_name[0], '\0');
}

}  // namespace
