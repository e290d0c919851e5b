/*
 * Writes small object tables into a temporary data directory, loads them with
 * CObjectData::Initialise and checks the records, the index stored in each model and the values
 * objects take from them. Models must be registered before loading, because a line finds its model
 * by name, and objects are built after it, because they copy their record's values on
 * construction. Captured log text shows which lines were refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/world/Object.h"
#include "src/world/ObjectData.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/world/WorldTestSupport.h"

namespace {

// One entry per sink call, so messages can be counted separately.
std::vector<std::string> gObjectDataLog;
void ObjectDataLogSink(const char* text) { gObjectDataLog.emplace_back(text); }

// Counts entries that contain the text; an entry holding it twice still counts once.
int32_t CountLogLines(const std::string& part)
{
    int32_t n = 0;
    for (const std::string& line : gObjectDataLog)
        n += line.find(part) != std::string::npos ? 1 : 0;
    return n;
}

class ObjectDataTable : public WorldFixture
{
protected:
    // Empties the log before hooking the sink, so only this test's messages are counted.
    ObjectDataTable()
    {
        gObjectDataLog.clear();
        DebugLog_SetSink(ObjectDataLogSink);
    }
    ~ObjectDataTable() override { DebugLog_SetSink(nullptr); }

    // Simple models with these names under ids 1000, 1001, ...
    void AddModels(const std::vector<std::string>& names)
    {
        // The id follows from the position in the list, which lets a test build an object by
        // number: the second name is model 1001.
        for (size_t i = 0; i < names.size(); ++i)
            CModelInfo::AddSimpleModel(1000 + static_cast<int32_t>(i))->SetModelName(names[i].c_str());
    }
    // The name must belong to a registered model, as the result is used without a null check. A
    // model without a record gives -1.
    static int16_t IndexOf(const char* name) { return CModelInfo::GetModelInfoByName(name)->m_objectDataIndex; }

    TempDataDir data;
};

TEST_F(ObjectDataTable, LinesTakeRecordsOrPresetsAndBadLinesUseNoIndex)
{
    AddModels({"crate", "bench", "pole", "cone", "door", "shortline", "sunk", "afterstar", "nameless"});
    data.Write("data/object.dat",
               "# mass turnmass air elasticity submerged uproot damage effect response camera\n"
               "; another comment\n"
               "\n"
               "crate, 100, 50, 0.99, 0.2, 50, 300, 1.0, 0, 0, 0\n"
               "unknownmodel 10 10 0.9 0.1 50 0 1 0 0 0\n"
               "shortline 10 10 0.9\n"
               "sunk 10 10 0.9 0.1 0 0 1 0 0 0\n"
               "\tbench 99999 100 0.9 0.5 50 0 1.0 0 0 1\n"
               "pole 99999 100 0.9 0.5 50 0 1.0 0 4 0\n"
               "cone 20 30 0.99 0.3 80 150 2.5 21 2 7\n"
               "door 40 50 0.98 0.1 60 0 1 0 6 0\n"
               "* end of table\n"
               "afterstar 1 1 1 1 1 1 1 1 1 1\n");
    // The file was written in lower case with a forward slash; it must still be found by this
    // spelling.
    CObjectData::Initialise("DATA\\OBJECT.DAT");

    // The presets hold indices 0 to 3, so crate, cone and door take 4, 5 and 6 in file order.
    // Bench and pole have mass 99999 and use a preset instead: response 0 with camera 1 is preset
    // 1, response 4 with camera 0 is preset 2. The line after the star is not read.
    struct Case {
        const char* model;
        int16_t index;
    } cases[] = {
        {"crate", 4},  {"cone", 5},      {"door", 6},  {"bench", 1},    {"pole", 2},
        {"sunk", -1},  {"shortline", -1}, {"afterstar", -1}, {"nameless", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IndexOf(c.model), c.index) << c.model;
    // Four presets and three new records; the lines that matched a preset add none.
    EXPECT_EQ(CObjectData::GetNumRecords(), 7);

    const CObjectInfo* crate = CObjectData::GetObjectInfo(4);
    ASSERT_NE(crate, nullptr);
    // The file has no buoyancy column, so this value is worked out while loading.
    EXPECT_FLOAT_EQ(crate->buoyancy, 1.6f);
    EXPECT_FLOAT_EQ(crate->uprootLimit, 300.0f);
    const CObjectInfo* cone = CObjectData::GetObjectInfo(5);
    EXPECT_EQ(cone->collisionDamageEffect, 21);
    EXPECT_EQ(cone->specialCollisionResponse, 2);
    EXPECT_EQ(cone->cameraAvoid, 1);  // any non-zero value
    EXPECT_EQ(CObjectData::GetObjectInfo(7), nullptr);

    // Each dropped line is one log line; comments and the end are silent.
    EXPECT_EQ(CountLogLines("object data line dropped"), 3);
    // The three dropped lines are the unknown model, the short line and the one with a submerged
    // value of 0. The log names the unknown model.
    EXPECT_EQ(CountLogLines("unknownmodel"), 1);
    EXPECT_EQ(CountLogLines("ASSERT"), 0);
}

TEST_F(ObjectDataTable, ObjectsTakeTheRecordOfTheirModel)
{
    AddModels({"bench", "crate", "door", "plain"});
    data.Write("DATA/OBJECT.DAT", "bench 99999 100 0.9 0.5 50 0 1.0 0 0 1\n"
                                  "crate 100 50 0.9 0.2 50 300 2.0 20 0 0\n"
                                  "door 40 50 0.98 0.1 60 0 1 0 6 0\n");
    CObjectData::Initialise("DATA\\OBJECT.DAT");

    CObject bench(1000, false), crate(1001, false), door(1002, false), plain(1003, false);
    // A preset's values, not the line's.
    EXPECT_FLOAT_EQ(bench.m_turnMass, 99999.0f);
    // The bench line says 0.9 here and 0.5 for elasticity, so 0.99 and 0.1 show that the preset
    // was used.
    EXPECT_FLOAT_EQ(bench.m_airResistance, 0.99f);
    EXPECT_FLOAT_EQ(bench.m_elasticity, 0.1f);
    EXPECT_EQ(bench.m_cameraAvoid, 1);
    // The preset's mass of 99999 makes the object immovable and free of gravity, while the crate's
    // 100 below leaves it an ordinary body.
    EXPECT_FALSE(bench.m_physicalFlags.affectedByGravity);
    EXPECT_TRUE(bench.m_physicalFlags.infiniteMass);
    EXPECT_TRUE(bench.m_physicalFlags.immovableInCollisions);
    EXPECT_TRUE(bench.m_flags.bit17);

    EXPECT_FLOAT_EQ(crate.m_mass, 100.0f);
    EXPECT_FLOAT_EQ(crate.m_uprootLimit, 300.0f);
    EXPECT_FLOAT_EQ(crate.m_damageMultiplier, 2.0f);
    EXPECT_EQ(crate.m_collisionDamageEffect, 20);
    EXPECT_TRUE(crate.m_physicalFlags.affectedByGravity);
    EXPECT_FALSE(crate.m_physicalFlags.infiniteMass);
    EXPECT_FALSE(crate.m_physicalFlags.zRotationOnly);

    // Response 6 in the door's line sets this flag; the crate's response of 0 does not.
    EXPECT_TRUE(door.m_physicalFlags.zRotationOnly);

    // No line: the constructor's values stay.
    EXPECT_FLOAT_EQ(plain.m_mass, 1.0f);
    EXPECT_EQ(plain.m_collisionDamageEffect, 0);
    EXPECT_TRUE(plain.m_physicalFlags.affectedByGravity);
}

// The line at lines - 2 takes the last index, NUMOBJECTINFO - 1. The final line finds no room, so
// its model keeps -1 and the limit is logged once.
TEST_F(ObjectDataTable, AFullTableStopsReadingAndWritesNothingBeyondIt)
{
    // One line more than the records after the presets.
    const int32_t lines = NUMOBJECTINFO - kObjectInfoPresets + 1;
    std::vector<std::string> names;
    std::string file;
    for (int32_t i = 0; i < lines; ++i) {
        names.push_back("obj" + std::to_string(i));
        file += names.back() + " " + std::to_string(10 + i) + " 10 0.9 0.1 50 0 1 0 0 0\n";
    }
    AddModels(names);
    data.Write("data/object.dat", file);
    CObjectData::Initialise("DATA\\OBJECT.DAT");

    EXPECT_EQ(CObjectData::GetNumRecords(), NUMOBJECTINFO);
    EXPECT_EQ(IndexOf(names[lines - 2].c_str()), NUMOBJECTINFO - 1);
    EXPECT_EQ(IndexOf(names[lines - 1].c_str()), -1);
    EXPECT_EQ(CountLogLines("id < NUMOBJECTINFO"), 1);
}

TEST_F(ObjectDataTable, AMissingFileIsReportedAndLeavesThePresets)
{
    // No file was written, so opening fails, but the presets must be in place all the same.
    CObjectData::Initialise("DATA\\OBJECT.DAT");
    EXPECT_EQ(CountLogLines("fd > 0"), 1);
    // An ASSERT, because the loop below uses each preset without a null check.
    ASSERT_EQ(CObjectData::GetNumRecords(), kObjectInfoPresets);
    // The presets cover the pairs of response 0 or 4 with camera 0 or 1. Preset 3, for example,
    // has response 4 and camera 3 % 2 = 1.
    const int32_t responses[kObjectInfoPresets] = {0, 0, 4, 4};
    for (int32_t i = 0; i < kObjectInfoPresets; ++i) {
        const CObjectInfo* preset = CObjectData::GetObjectInfo(i);
        EXPECT_FLOAT_EQ(preset->mass, 99999.0f);
        EXPECT_FLOAT_EQ(preset->buoyancy, 1599.9841f);
        EXPECT_EQ(preset->specialCollisionResponse, responses[i]);
        EXPECT_EQ(preset->cameraAvoid, i % 2);
    }
}

}  // namespace
