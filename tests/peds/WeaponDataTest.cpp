// The weapon table and the fight data read from their files: the fixture files in
// tests/peds/data carry the awkward rows (bad numbers, unknown names, the end marker).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "src/peds/FightData.h"
#include "src/peds/WeaponInfo.h"
#include "tests/peds/PedTestSupport.h"

namespace {

void ExpectDefaultWeaponInfo(const CWeaponInfo& info)
{
    const CWeaponInfo defaults{};
    EXPECT_EQ(std::memcmp(&info, &defaults, sizeof info), 0);
}

// Both weapon tables and the fight data back to their start for the next test.
void ResetWeaponAndFightTables()
{
    for (int32_t type = 0; type < kNumWeaponTypes; ++type)
        CWeaponInfo::ms_apWeaponInfo[type] = CWeaponInfo::ms_loadedWeaponInfo[type] = CWeaponInfo{};
    CFightMove::ResetToBuiltIn();
    CFightStyle::Reset();
}

void UseFixture(const TempDataDir& data, const char* name)
{
    data.Write(std::string("DATA/") + name,
               testfiles::ReadFile(std::string(GAME_SOURCE_DIR) + "/tests/peds/data/" + name));
}

class WeaponData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UseFixture(data, "WEAPON.DAT");
        UseFixture(data, "combo.dat");
        LoadComboData();
        LogCapture log;
        CWeaponInfo::Initialise();
        lines = log.Lines();
    }
    void TearDown() override { ResetWeaponAndFightTables(); }

    static const CWeaponInfo& Info(int32_t type) { return *CWeaponInfo::GetWeaponInfo(type); }
    int32_t CountLines(const std::string& part) const
    {
        int32_t n = 0;
        for (const std::string& line : lines)
            n += line.find(part) != std::string::npos;
        return n;
    }

    TempDataDir data;
    std::vector<std::string> lines;
};

TEST_F(WeaponData, FullRowFillsItsColumnsAndFramesBecomeSeconds)
{
    const CWeaponInfo& pistol = Info(WEAPONTYPE_PISTOL);
    EXPECT_EQ(pistol.m_fireType, WEAPON_FIRE_INSTANT_HIT);
    EXPECT_FLOAT_EQ(pistol.m_range, 30.0f);
    EXPECT_EQ(pistol.m_modelId, 346);
    EXPECT_EQ(pistol.m_model2Id, -1);
    EXPECT_EQ(pistol.m_slot, 2);
    EXPECT_EQ(pistol.m_animGroup, 16);  // "colt45"
    EXPECT_EQ(pistol.m_clipSize, 17);
    EXPECT_EQ(pistol.m_damage, 25);
    EXPECT_FLOAT_EQ(pistol.m_fireOffset.y, 0.04f);
    EXPECT_FLOAT_EQ(pistol.m_accuracy, 1.5f);
    EXPECT_FLOAT_EQ(pistol.m_animSpeed, 1.25f);
    EXPECT_EQ(pistol.m_flags, 0x3003u);
    // Start 10 and end 40: 0.33333 + floor(1.0 * 50 + 0.1) / 50 - 0.006.
    EXPECT_NEAR(pistol.m_animLoopStart, 0.33333f, 1e-5f);
    EXPECT_NEAR(pistol.m_animLoopEnd, 1.32733f, 1e-5f);
    EXPECT_NEAR(pistol.m_animFireTime, 0.4f, 1e-6f);
    // Start 11 and end 22: floor(0.36667 * 50 + 0.1) = 18 steps.
    EXPECT_NEAR(pistol.m_anim2LoopEnd, 11.0f / 30.0f + 18.0f / 50.0f - 0.006f, 1e-6f);
    EXPECT_NEAR(pistol.m_animBreakTime, 20.0f / 30.0f, 1e-6f);
    // Columns nothing reads leave theirs alone.
    EXPECT_EQ(pistol.m_shotPause, 0);
    EXPECT_FLOAT_EQ(pistol.m_hitRadius, 0.0f);

    const CWeaponInfo& flame = Info(WEAPONTYPE_FTHROWER);  // commas and tabs are blanks
    EXPECT_EQ(flame.m_fireType, WEAPON_FIRE_AREA_EFFECT);
    EXPECT_EQ(flame.m_animGroup, 32);
    EXPECT_EQ(flame.m_flags, 0x40000u);
    EXPECT_FLOAT_EQ(flame.m_shotSpeed, 0.8f);
    EXPECT_FLOAT_EQ(flame.m_shotLifetime, 900.0f);
    EXPECT_FLOAT_EQ(flame.m_shotSpread, 0.1f);
}

TEST_F(WeaponData, UnknownNamesFireTypesStylesAndGroupsFallBack)
{
    // An unknown weapon writes UNARMED's record, fire type included.
    EXPECT_EQ(Info(WEAPONTYPE_UNARMED).m_fireType, WEAPON_FIRE_PROJECTILE);
    EXPECT_EQ(Info(WEAPONTYPE_UNARMED).m_clipSize, 1);
    EXPECT_EQ(Info(WEAPONTYPE_UNARMED).m_flags, 1u);
    // An unknown fire type: one line, INSTANT_HIT.
    EXPECT_EQ(Info(WEAPONTYPE_SHOTGUN).m_fireType, WEAPON_FIRE_INSTANT_HIT);
    EXPECT_EQ(Info(WEAPONTYPE_SHOTGUN).m_damage, 40);
    EXPECT_EQ(CountLines("[Error]: Unknown weapon fire type, WeaponInfo"), 1);
    // Melee rows: the style's group from combo.dat, no style gives 8; clip, damage and
    // flags stay as they were.
    const CWeaponInfo& knife = Info(WEAPONTYPE_KNIFE);
    EXPECT_EQ(knife.m_fireType, WEAPON_FIRE_MELEE);
    EXPECT_EQ(knife.m_fightStyle, 5);
    EXPECT_EQ(knife.m_animGroup, 10);  // "knife", style 5's group
    EXPECT_EQ(knife.m_slot, 1);
    EXPECT_EQ(knife.m_clipSize, 0);
    EXPECT_EQ(knife.m_damage, 0);
    EXPECT_EQ(knife.m_flags, kWeaponDefaultFlags);
    EXPECT_EQ(Info(WEAPONTYPE_GOLFCLUB).m_fightStyle, 0);
    EXPECT_EQ(Info(WEAPONTYPE_GOLFCLUB).m_animGroup, kWeaponNoAnimGroup);
    // A second set with an unknown group has none.
    EXPECT_EQ(Info(WEAPONTYPE_MP5).m_secondAnimGroup, kWeaponNoAnimGroup);
    EXPECT_EQ(Info(WEAPONTYPE_PISTOL).m_secondAnimGroup, 17);  // "fp_colt45"
    // The types without names keep their defaults.
    for (int32_t type = kNumNamedWeaponTypes; type < kNumWeaponTypes; ++type) {
        SCOPED_TRACE(type);
        ExpectDefaultWeaponInfo(Info(type));
    }
}

// Each bad row is one log line and changes nothing; the end marker stops the reading.
TEST_F(WeaponData, BadRowsAreLoggedAndSkippedAndTheEndMarkerEndsTheFile)
{
    struct Case
    {
        int32_t type;
        const char* logged;
    };
    const Case table[] = {
        {WEAPONTYPE_M4, "line 12: weapon row column 8"},             // slot 13
        {WEAPONTYPE_AK47, "line 13: weapon row has 13 of 30 columns"},  // cut short
        {WEAPONTYPE_TEC9, "line 14: weapon row column 10"},          // clip not a number
        {WEAPONTYPE_MICRO_UZI, "line 15: weapon row column 6"},      // model past the store
        {WEAPONTYPE_COUNTRYRIFLE, "line 16: weapon row column 4"},   // range not finite
        {WEAPONTYPE_BASEBALLBAT, "line 17: melee row column 8"},     // slot -5
        {WEAPONTYPE_SNIPERRIFLE, "line 18: second animation row column 6"},  // a negative frame
        {WEAPONTYPE_DESERT_EAGLE, nullptr},  // after ENDWEAPONDATA: never read
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.type);
        ExpectDefaultWeaponInfo(Info(c.type));
        if (c.logged) {
            EXPECT_EQ(CountLines(c.logged), 1);
        }
    }
    // The name longer than any key is refused too, not taken for UNARMED.
    EXPECT_EQ(CountLines("line 19: weapon row column 2"), 1);
    EXPECT_EQ(Info(WEAPONTYPE_UNARMED).m_fireType, WEAPON_FIRE_PROJECTILE);
    EXPECT_EQ(CountLines("[Error]: WEAPON.DAT"), 8);
}

TEST_F(WeaponData, SecondSetSwapsInAndTheLoadTimeSetComesBack)
{
    CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL)->m_reloadTime = 1000;  // not part of the swap
    CWeaponInfo::UseSecondAnimSet();
    const CWeaponInfo& pistol = Info(WEAPONTYPE_PISTOL);
    EXPECT_EQ(pistol.m_animGroup, 17);
    EXPECT_NEAR(pistol.m_animLoopStart, 0.1f, 1e-6f);
    EXPECT_FLOAT_EQ(pistol.m_animLoopEnd, pistol.m_secondAnimTimes[1]);
    EXPECT_NEAR(pistol.m_anim2FireTime, 0.1f, 1e-6f);
    EXPECT_EQ(Info(WEAPONTYPE_MP5).m_animGroup, kWeaponNoAnimGroup);  // no second set: untouched
    EXPECT_EQ(Info(WEAPONTYPE_FTHROWER).m_animGroup, 32);

    CWeaponInfo::RestoreAnimSet();
    for (int32_t type = 0; type < kNumWeaponTypes; ++type) {
        SCOPED_TRACE(type);
        CWeaponInfo now = Info(type);
        now.m_reloadTime = CWeaponInfo::ms_loadedWeaponInfo[type].m_reloadTime;
        EXPECT_EQ(std::memcmp(&now, &CWeaponInfo::ms_loadedWeaponInfo[type], sizeof now), 0);
    }
}

TEST(WeaponDataLookups, NamesSlotsAndCheckedTypes)
{
    struct Case
    {
        const char* name;
        int32_t type;
    };
    const Case table[] = {{"UNARMED", 0}, {"PISTOL", 22}, {"EXTINGUISHER", 42}, {"pistol", -1}, {"", -1},
                          {"PED_CAMERA", 43}, {"SNIPERRIFLE_ALT", 44}, {"PISTOL_SILENCED_X", -1}};
    for (const Case& c : table)
        EXPECT_EQ(CWeaponInfo::FindWeaponType(c.name), c.type) << c.name;
    LogCapture log;
    const std::pair<const char*, int32_t> fireTypes[] = {{"MELEE", 0},       {"INSTANT_HIT", 1}, {"PROJECTILE", 2},
                                                         {"AREA_EFFECT", 3}, {"CAMERA", 4},      {"melee", 1}};
    for (const auto& [name, fireType] : fireTypes)
        EXPECT_EQ(CWeaponInfo::FindWeaponFireType(name), fireType) << name;
    EXPECT_EQ(log.All().find("Unknown weapon fire type"), log.All().rfind("Unknown weapon fire type"));
    for (int32_t type : {-1, 47, 55, INT32_MIN})
        EXPECT_EQ(GetWeaponSlotOfType(type), kNoWeaponSlot) << type;
    EXPECT_EQ(CWeaponInfo::GetWeaponInfoChecked(47, "Test"), nullptr);
    EXPECT_EQ(CWeaponInfo::GetWeaponInfoChecked(46, "Test"), CWeaponInfo::GetWeaponInfo(46));
    EXPECT_TRUE(log.Contains("[Error]: Unknown weapon type 47, Test"));
}

// ---- Fight moves and styles ----------------------------------------------------------------

class FightData : public PedWorld
{
protected:
    ~FightData() override { ResetWeaponAndFightTables(); }
};

TEST_F(FightData, MeleeRowsOverwriteMovesInOrderAndBadRowsKeepTheirMove)
{
    UseFixture(data, "melee.dat");
    LogCapture log;
    LoadMeleeData();
    const CFightMove* moves = CFightMove::ms_moves;
    EXPECT_EQ(moves[0].m_animId, 0);  // "null"
    // Letter X keeps the built-in level, "default" the built-in animation; the damage
    // byte is 300's low byte.
    EXPECT_EQ(moves[1].m_hitLevel, HITLEVEL_HIGH);
    EXPECT_EQ(moves[1].m_animId, 67);
    EXPECT_EQ(moves[1].m_damage, 300 & 0xFF);
    EXPECT_EQ(moves[1].m_flags, 7);
    EXPECT_FLOAT_EQ(moves[1].m_startFire, 0.2f);
    EXPECT_FLOAT_EQ(moves[1].m_strikeRadius, 0.35f);
    const CAnimBlendAssociation* idle = CAnimManager::GetAnimAssociation(0, "FIGHTIDLE");
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(moves[2].m_animId, idle->animId);
    // The bad row keeps move 3 built in, and the next row still fills move 4.
    EXPECT_EQ(moves[3].m_animId, 51);
    EXPECT_FLOAT_EQ(moves[3].m_extendReach, 1.0f);
    EXPECT_EQ(moves[3].m_hitLevel, HITLEVEL_NULL);
    EXPECT_EQ(moves[4].m_hitLevel, HITLEVEL_GROUND);
    EXPECT_FLOAT_EQ(moves[4].m_comboFollow, 0.3f);
    EXPECT_FLOAT_EQ(moves[4].m_extendReach, 1.5f);
    EXPECT_FLOAT_EQ(moves[4].m_loopStart, 0.4f);
    EXPECT_FLOAT_EQ(moves[4].m_loopEnd, 0.5f);
    EXPECT_EQ(moves[5].m_animId, 61);  // an animation the group lacks: the move's own
    EXPECT_EQ(moves[5].m_hitLevel, HITLEVEL_MEDIUM);
    // After ENDWEAPONDATA nothing is read.
    EXPECT_EQ(moves[6].m_hitLevel, HITLEVEL_HIGH);
    EXPECT_FLOAT_EQ(moves[6].m_startFire, 0.1333f);
    EXPECT_TRUE(log.Contains("melee.dat line 6 does not read (column 4)"));
    EXPECT_TRUE(log.Contains("no animation no_such_anim"));
}

TEST_F(FightData, ComboBlocksFillStylesInOrder)
{
    UseFixture(data, "combo.dat");
    LogCapture log;
    LoadComboData();
    EXPECT_EQ(CFightStyle::ms_numStyles, 7);  // the last block, cut off by the end, counts
    const CFightStyle& first = CFightStyle::ms_styles[0];
    EXPECT_EQ(first.m_animGroup, 8);
    EXPECT_FLOAT_EQ(first.m_range, 1.5f);
    EXPECT_FLOAT_EQ(first.m_attacks[0].m_times[1], 0.2f);
    // Three integers into bytes: the low byte of each.
    EXPECT_EQ(first.m_attacks[0].m_bytes[0], 1);
    EXPECT_EQ(first.m_attacks[0].m_bytes[1], 300 & 0xFF);
    EXPECT_EQ(first.m_attacks[0].m_bytes[2], 511 & 0xFF);
    EXPECT_EQ(first.m_attacks[0].m_kept, 0);
    EXPECT_FLOAT_EQ(first.m_attacks[0].m_value, 0.5f);
    EXPECT_EQ(first.m_flags, 0x1Fu);
    // Style 5: the bad lines leave what the block had; the good ones after them count.
    const CFightStyle& knife = CFightStyle::ms_styles[5];
    EXPECT_EQ(knife.m_animGroup, 10);
    EXPECT_FLOAT_EQ(knife.m_range, 0.0f);
    EXPECT_FLOAT_EQ(knife.m_attacks[1].m_times[0], 0.0f);
    EXPECT_FLOAT_EQ(knife.m_attacks[3].m_times[2], 0.6f);
    EXPECT_EQ(CFightStyle::ms_styles[6].m_animGroup, 11);
    EXPECT_FLOAT_EQ(CFightStyle::ms_styles[6].m_range, 2.5f);
    for (const char* logged : {"line 21: RANGES", "line 22: no animation group no_such_group", "line 23: ATTACK2"})
        EXPECT_TRUE(log.Contains(logged)) << logged << "\n" << log.All();

    // At most 13 blocks are kept.
    std::string many;
    for (int32_t i = 0; i < 15; ++i)
        many += "START_COMBO\nRANGES " + std::to_string(i) + "\nEND_COMBO\n";
    data.Write("DATA/combo.dat", many);
    LoadComboData();
    EXPECT_EQ(CFightStyle::ms_numStyles, kNumFightStyles);
    EXPECT_FLOAT_EQ(CFightStyle::ms_styles[kNumFightStyles - 1].m_range, 12.0f);
}

TEST(FightStyleNames, IndexByNameAndZeroOtherwise)
{
    const std::pair<const char*, int32_t> table[] = {{"UNARMED", 0}, {"UNARMED_4", 3}, {"KNIFE", 5},
                                                     {"PISTOL_WHIP", 12}, {"knife", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& [name, index] : table)
        EXPECT_EQ(CFightStyle::GetIndexFromName(name), index) << (name ? name : "null");
}

}  // namespace
