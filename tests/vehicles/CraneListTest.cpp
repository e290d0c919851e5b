/*
 * Checks the crane list's search for crane parts and its set of wanted vehicle models. The search
 * matches models by name and looks through both the sector lists and the big building list,
 * filling static tables. A second table of tests follows the bits kept for vehicle models. All of
 * this state is static, so the fixture empties it after each test.
 */
#include <gtest/gtest.h>

#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/vehicles/CraneList.h"
#include "src/world/Entity.h"
#include "src/world/World.h"

namespace {

class CraneListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CPools::Initialise();
        CModelInfo::Initialise();
        WorldLists_Initialise();
    }
    void TearDown() override
    {
        CWorld::GetSector(80, 80)->m_lists[SECTOR_BUILDINGS].Flush();
        CWorld::GetBigBuildingList(0).Flush();
        CModelInfo::Initialise();
        // Init searches the world again, so it comes after the lists and models are emptied;
        // earlier it would find the same parts once more.
        CCraneList::Init();
        CCraneList::ms_modelBits = 0;
    }
};

TEST_F(CraneListTest, TheScanFindsCranePartsButKeepsNoRecord)
{
    CBaseModelInfo* cab = CModelInfo::AddSimpleModel(3000);
    CModelInfo::RegisterName("doc_crane_cab01", cab);
    CBaseModelInfo* net = CModelInfo::AddSimpleModel(3001);
    CModelInfo::RegisterName("LODnetopa0", net);
    CModelInfo::RegisterName("lamppost", CModelInfo::AddSimpleModel(3002));

    CEntity cabInSector, netFarAway, lamp;
    cabInSector.m_modelIndex = 3000;
    netFarAway.m_modelIndex = 3001;
    lamp.m_modelIndex = 3002;
    CWorld::GetSector(80, 80)->m_lists[SECTOR_BUILDINGS].InsertItem(&cabInSector);
    CWorld::GetSector(80, 80)->m_lists[SECTOR_BUILDINGS].InsertItem(&lamp);
    CWorld::GetBigBuildingList(0).InsertItem(&netFarAway);

    CCraneList::Init();
    // The slot is the kind of part: the cab lands in 1 and the net, known by its LOD name, in 5.
    // The lamppost takes none, hence two parts found.
    const int32_t expectedIds[kCranePartModels] = {-1, 3000, -1, -1, -1, 3001};
    for (int32_t i = 0; i < kCranePartModels; ++i)
        EXPECT_EQ(CCraneList::ms_partModelIds[i], expectedIds[i]) << i;
    EXPECT_EQ(CCraneList::ms_partsFound, 2);
    EXPECT_EQ(CCraneList::ms_recordCount, 0);
    CCraneList::Process();
    // Nothing is held or targeted, so every car stays a candidate for peds and the population.
    EXPECT_FALSE(CCraneList::IsEntityInActiveRecord(&cabInSector));
    EXPECT_FALSE(CCraneList::IsVehicleTargeted(nullptr));
}

TEST_F(CraneListTest, OnlyTheCranesVehicleModelsHaveBits)
{
    const struct
    {
        int32_t model;
        uint8_t bit;  // 0: not a crane's model
    } models[] = {{407, 0x01}, {416, 0x02}, {427, 0x04}, {490, 0x08}, {432, 0x10},
                  {433, 0x20}, {426, 0x40}, {411, 0},    {-1, 0},     {0, 0}};
    for (const auto& m : models) {
        // Cleared for each model so that the comparison shows that model's bit alone.
        CCraneList::ms_modelBits = 0;
        CCraneList::SetModelBit(m.model);
        EXPECT_EQ(CCraneList::ms_modelBits, m.bit) << m.model;
        EXPECT_EQ(CCraneList::IsModelBitSet(m.model), m.bit != 0) << m.model;
    }
    CCraneList::SetModelBit(407);
    EXPECT_FALSE(CCraneList::IsModelBitSet(416));
    CCraneList::Init();
    EXPECT_EQ(CCraneList::ms_modelBits, 0);
}

}  // namespace
