/*
 * Checks the table that maps model ids and names to model infos. The tests add models of several
 * kinds, then read them back by id, by name or through a method of the model. The stores, the name
 * map and the special-model ids are static state, so the fixture resets them before each test.
 * Where a call should report something, a LogCapture is created before that call and its text
 * searched afterwards.
 */
#include "src/modelinfo/ModelInfo.h"

#include <gtest/gtest.h>

#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/TimeModelInfo.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "streaming/ColModel.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

// Google Test builds a new fixture object for each test, so models added by one test are gone
// before the next one starts.
class ModelInfoStore : public ::testing::Test
{
protected:
    ModelInfoStore()
    {
        CBuiltinColModels::Initialise();
        CSpecialModels::Reset();
        CModelInfo::Initialise();
    }
};

TEST_F(ModelInfoStore, InitialiseMakesOnlyTheEightBuiltInModels)
{
    const CColModel* colModels[] = {&CBuiltinColModels::door,   &CBuiltinColModels::bumper,
                                    &CBuiltinColModels::panel,  &CBuiltinColModels::bonnet,
                                    &CBuiltinColModels::boot,   &CBuiltinColModels::wheel,
                                    &CBuiltinColModels::bodyPartA, &CBuiltinColModels::bodyPartB};
    // Covers the whole id table. The ASSERT forms leave the test at the first wrong slot, which
    // also keeps a null entry from being dereferenced below.
    for (int32_t id = 0; id < kNumModelInfos; ++id) {
        CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
        if (id < kFirstBuiltinModel || id >= kFirstBuiltinModel + kNumBuiltinModels) {
            ASSERT_EQ(info, nullptr) << id;
            continue;
        }
        ASSERT_NE(info, nullptr) << id;
        auto* simple = static_cast<CSimpleModelInfo*>(info);
        EXPECT_EQ(simple->m_type, MITYPE_SIMPLE);
        EXPECT_EQ(simple->m_modelId, id);
        EXPECT_EQ(simple->m_numAtomics, 1);
        EXPECT_EQ(simple->m_lodDistances[0], 80.0f);
        EXPECT_EQ(simple->m_txdSlot, 0);
        EXPECT_STREQ(simple->m_name, "");
        // The array follows id order: the first built-in id must point at door and the eighth at
        // bodyPartB. These collision models are static objects, so the infos must not own them.
        EXPECT_EQ(simple->m_colModel, colModels[id - kFirstBuiltinModel]);
        EXPECT_FALSE(simple->m_bOwnsColModel);
    }
    EXPECT_EQ(CModelInfo::GetSimpleModelCount(), kNumBuiltinModels);
    EXPECT_EQ(CModelInfo::GetModelInfo(-1), nullptr);
    EXPECT_EQ(CModelInfo::GetModelInfo(kNumModelInfos), nullptr);
}

TEST_F(ModelInfoStore, NamesAreFoundInAnyCaseAndMissingNamesLeaveTheIdAlone)
{
    CSimpleModelInfo* lamp = CModelInfo::AddSimpleModel(1200);
    ASSERT_NE(lamp, nullptr);
    lamp->SetModelName("lamppost1");
    // The value -7 is no valid id, so finding it unchanged proves that a failed lookup writes
    // nothing through the pointer.
    int32_t id = -7;
    EXPECT_EQ(CModelInfo::FindByName("LAMPPOST1", &id), lamp);
    EXPECT_EQ(id, 1200);
    id = -7;
    EXPECT_EQ(CModelInfo::FindByName("lamppost2", &id), nullptr);
    EXPECT_EQ(id, -7);
    EXPECT_EQ(CModelInfo::GetModelInfoByName("LampPost1"), lamp);

    // The failed search for "lamppost2" above must not have left an entry in the name map, or
    // naming this model would be reported as a duplicate.
    LogCapture log;
    CModelInfo::AddSimpleModel(1201)->SetModelName("lamppost2");
    EXPECT_FALSE(log.Contains("double model"));
}

TEST_F(ModelInfoStore, ASecondModelOfTheSameNameIsReportedAndTakesTheName)
{
    CSimpleModelInfo* first = CModelInfo::AddSimpleModel(10);
    first->SetModelName("Barrel1");
    LogCapture log;
    CSimpleModelInfo* second = CModelInfo::AddSimpleModel(11);
    second->SetModelName("BARREL1");
    // The report gives the name in lower case, although neither model was named that way.
    EXPECT_TRUE(log.Contains("[Debug]: double model barrel1\n"));
    EXPECT_TRUE(log.Contains("\tFile: src/modelinfo/BaseModelInfo\n\tLine: 65\n\tFunction: SetModelName\n"));
    // The name now leads to the newer model, while the older one stays reachable by its id. Both
    // keep the same key, since their names differ only in case.
    EXPECT_EQ(CModelInfo::GetModelInfoByName("barrel1"), second);
    EXPECT_EQ(CModelInfo::GetModelInfo(10), first);
    EXPECT_EQ(first->m_nameKey, second->m_nameKey);
}

TEST_F(ModelInfoStore, NameKeyIsTheUnfinishedCrcOfTheUpperCaseName)
{
    EXPECT_EQ(CBaseModelInfo::GetNameKey("lamppost1"), 0xF7A24A5Cu);
    // Case is folded before hashing, so both spellings share one key.
    EXPECT_EQ(CBaseModelInfo::GetNameKey("LAMPPOST1"), 0xF7A24A5Cu);
    EXPECT_EQ(CBaseModelInfo::GetNameKey(""), 0xFFFFFFFFu);
}

TEST_F(ModelInfoStore, LongNamesAreCutInTheModelButWholeInTheMap)
{
    CSimpleModelInfo* info = CModelInfo::AddSimpleModel(5);
    info->SetModelName("a_very_long_model_name_indeed");
    // The model keeps 20 characters of the 29 given, and the key is made from that cut name. The
    // map keeps the whole name, so a search for the cut form finds nothing. Two long names with
    // the same first 20 characters would therefore share a key but not a map entry.
    EXPECT_STREQ(info->m_name, "a_very_long_model_na");
    EXPECT_EQ(info->m_nameKey, CBaseModelInfo::GetNameKey("a_very_long_model_na"));
    EXPECT_EQ(CModelInfo::GetModelInfoByName("A_VERY_LONG_MODEL_NAME_INDEED"), info);
    EXPECT_EQ(CModelInfo::GetModelInfoByName("a_very_long_model_na"), nullptr);
}

TEST_F(ModelInfoStore, FullStoreReportsAndIdsOutsideTheTableAreRefused)
{
    // The built-in models already occupy the first places of the store, so counting starts after
    // them. The modulo keeps the id inside the table whatever the store's size.
    for (int32_t i = kNumBuiltinModels; i < kSimpleModelStoreSize; ++i)
        ASSERT_NE(CModelInfo::AddSimpleModel(i % kNumModelInfos), nullptr) << i;
    LogCapture log;
    EXPECT_EQ(CModelInfo::AddSimpleModel(19999), nullptr);
    EXPECT_TRUE(log.Contains("Size of this thing:20000 needs increasing\n"));
    EXPECT_TRUE(log.Contains("\tFile: src/core/templates\n\tLine: 13\n\tFunction: Alloc\n"));

    // Empties the full stores again, so the refusals below can come only from the ids: 20000 is
    // the first past the end and 19999 the last accepted.
    CModelInfo::Initialise();
    EXPECT_EQ(CModelInfo::AddTimeModel(20000), nullptr);
    EXPECT_EQ(CModelInfo::AddWeaponModel(-1), nullptr);
    EXPECT_NE(CModelInfo::AddTimeModel(19999), nullptr);
}

TEST_F(ModelInfoStore, SpecialModelsMatchExactNamesOnly)
{
    // Unlike model names, special names are compared with case, so the capital L matches no entry.
    CSpecialModels::MatchName("Lamppost1", 1200);
    for (int16_t id : CSpecialModels::ms_aModelIds)
        ASSERT_EQ(id, -1);
    CSpecialModels::MatchName("lamppost1", 1200);
    for (int32_t i = 0; i < kNumSpecialModels; ++i)
        EXPECT_EQ(CSpecialModels::ms_aModelIds[i], i == 22 ? 1200 : -1) << i;
    EXPECT_STREQ(CSpecialModels::GetName(0), "fire_hydrant");
    EXPECT_STREQ(CSpecialModels::GetName(90), "veg_palm04");
    EXPECT_STREQ(CSpecialModels::GetName(103), "parkbench1");
    EXPECT_STREQ(CSpecialModels::GetName(145), "ZK_Sky_Night_bl");
    // Entries 89, 99 and 102 lie inside the table but have no name, so a null result does not by
    // itself mean a bad index.
    for (int32_t unnamed : {89, 99, 102, -1, static_cast<int>(kNumSpecialModels)})
        EXPECT_EQ(CSpecialModels::GetName(unnamed), nullptr);
    CSpecialModels::Reset();
    EXPECT_EQ(CSpecialModels::ms_aModelIds[22], -1);
}

TEST_F(ModelInfoStore, TimeModelsFindTheirTwinForTheOtherPartOfTheDay)
{
    CTimeModelInfo* day = CModelInfo::AddTimeModel(300);
    day->SetModelName("lamp_dy");
    // This model has a lower id than the day model and a name that begins the same way. It must be
    // passed over because it is not a time model.
    CSimpleModelInfo* notTime = CModelInfo::AddSimpleModel(100);
    notTime->SetModelName("lamp_dy_simple");
    CTimeModelInfo* night = CModelInfo::AddTimeModel(400);
    night->SetModelName("lamp_nt");
    CTimeModelInfo* old = CModelInfo::AddTimeModel(401);
    old->SetModelName("lamp_nt_old");
    CTimeModelInfo* plain = CModelInfo::AddTimeModel(402);
    plain->SetModelName("lamp");

    EXPECT_EQ(night->FindOtherTimeModel(), day);
    EXPECT_EQ(night->m_otherModel, 300);
    // Text after the _nt marker does not matter: "lamp_nt_old" still finds "lamp_dy".
    EXPECT_EQ(old->FindOtherTimeModel(), day);
    // Both 400 and 401 match here, and the lower id wins.
    EXPECT_EQ(day->FindOtherTimeModel(), night);
    EXPECT_EQ(plain->FindOtherTimeModel(), nullptr);
    EXPECT_EQ(plain->m_otherModel, -1);

    // The night model already holds 300 in m_otherModel, yet asking again searches afresh and now
    // finds id 200, whose name only has to begin with "lamp_dy".
    CTimeModelInfo* earlier = CModelInfo::AddTimeModel(200);
    earlier->SetModelName("lamp_dy2");
    EXPECT_EQ(night->FindOtherTimeModel(), earlier);
}

TEST_F(ModelInfoStore, WeaponAnimBlockNamesWaitForResolving)
{
    CWeaponModelInfo* weapon = CModelInfo::AddWeaponModel(346);
    EXPECT_EQ(weapon->m_type, MITYPE_WEAPON);
    // The text "NULL" stands for no animation block and is not stored as a name.
    weapon->SetAnimBlockName("NULL");
    EXPECT_EQ(weapon->m_animBlockName, nullptr);
    EXPECT_EQ(weapon->GetAnimBlockIndex(), -1);
    weapon->SetAnimBlockName("colt45");
    EXPECT_STREQ(weapon->m_animBlockName, "colt45");
    // Resolving clears the waiting name even when the lookup fails, so the index stays at -1 and
    // nothing is left to retry.
    weapon->ResolveAnimBlockName();  // no animation package carries it
    EXPECT_EQ(weapon->m_animBlockName, nullptr);
    EXPECT_EQ(weapon->GetAnimBlockIndex(), -1);
    EXPECT_EQ(weapon->GetWeaponType(), 0u);
}

TEST_F(ModelInfoStore, TwoDimensionalEffectRecordsStayInsideTheirStore)
{
    CSimpleModelInfo* info = CModelInfo::AddSimpleModel(50);
    EXPECT_EQ(info->CBaseModelInfo::Get2dEffect(0), nullptr);
    // The model's id is the index of its first record, and the argument is added to it. With the
    // last index, record 0 is still inside the store, record 1 is one past the end, and an id of 0
    // with argument -1 gives -1. The qualified call runs the base class version directly.
    info->m_2dEffectsID = k2dEffectStoreSize - 1;
    EXPECT_NE(info->CBaseModelInfo::Get2dEffect(0), nullptr);
    LogCapture log;
    EXPECT_EQ(info->CBaseModelInfo::Get2dEffect(1), nullptr);
    EXPECT_TRUE(log.Contains("Expression: index < n"));
    info->m_2dEffectsID = 0;
    EXPECT_EQ(info->CBaseModelInfo::Get2dEffect(-1), nullptr);
    EXPECT_TRUE(log.Contains("Expression: index >= 0"));
}

}  // namespace
