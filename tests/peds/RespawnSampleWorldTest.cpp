// The local player dies on the sample world's town and comes back: its model is asked of
// the streaming again under the player's name and the character is built anew from it,
// standing at the hospital point in the world, idle and animated.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/rw/Clump.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Clock.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/world/GameLogic.h"
#include "src/world/Restart.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

constexpr uint32_t kRespawnHitWall = 42;  // any animation the idle character never plays

}  // namespace

class RespawnOnTheSampleWorld : public SampleWorldPedTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SampleWorldPedTest::SetUp());
        CRestart::Initialise();
        CClock::SetTime(12, 0);
    }

    void TearDown() override
    {
        CRestart::Initialise();
        CClock::SetTime(12, 0);
        gCamera.Init();
        SampleWorldPedTest::TearDown();
    }

    // Frames of the world and of the game logic after it, as the game's process runs them.
    void Frames(int32_t count) const
    {
        for (int32_t i = 0; i < count; ++i) {
            Step();
            CGameLogic::Update();
        }
    }

    static rw::Clump* ClumpOf(CPed& ped)
    {
        return ped.m_rwObject && ped.m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped.m_rwObject)
                                                                          : nullptr;
    }
};

TEST_F(RespawnOnTheSampleWorld, ADeadPlayerIsBuiltAnewAndStandsAtTheHospitalPoint)
{
    CPlayerPed& player = PlacePlayer(0, 0.0f, -20.0f);
    const CVector hospital = OnGround(20.0f, -20.0f) - CVector(0.0f, 0.0f, 1.0f);
    CRestart::AddHospitalRestartPoint(hospital, 0.0f);
    Frames(10);
    ASSERT_TRUE(player.m_pedFlags.standing);
    const int32_t model = player.m_modelIndex;
    rw::Clump* dying = ClumpOf(player);
    ASSERT_NE(dying, nullptr);
    // A mark on the old character that a rebuilt one cannot carry.
    ASSERT_NE(CAnimManager::AddAnimation(dying, 0, kRespawnHitWall), nullptr);
    constexpr uint8_t kAskedAgain = STREAMFLAGS_KEEP_OWNED | STREAMFLAGS_DEPENDENT;
    ASSERT_NE(CStreaming::ms_records[0].flags & kAskedAgain, kAskedAgain);
    // The fixture gave the model its clump past the streaming, which would lay the respawn's
    // load over it: let it go as the streaming's own would be.
    CModelInfo::GetModelInfo(model)->DeleteRwObject();
    CPlayerInfo::Players[0].maxHealth = 100;
    player.m_health = 0.0f;
    player.m_state = PED_STATE_DEAD;

    int32_t frames = 0;
    Frames(1);
    ASSERT_EQ(CPlayerInfo::Players[0].playState, 1) << "out of play";
    while (CPlayerInfo::Players[0].playState != 0 && frames++ < 300)
        Frames(1);
    ASSERT_EQ(CPlayerInfo::Players[0].playState, 0) << "back after " << frames << " frames";

    EXPECT_EQ(CPlayerInfo::Players[0].ped, &player);
    EXPECT_EQ(player.m_modelIndex, model);
    EXPECT_STREQ(CModelInfo::GetModelInfo(0)->GetModelName(), "player") << "the same model asked for again";
    EXPECT_EQ(CStreaming::ms_records[0].flags & kAskedAgain, kAskedAgain) << "the player's slot asked for";
    rw::Clump* clump = ClumpOf(player);
    ASSERT_NE(clump, nullptr) << "built again";
    EXPECT_EQ(RpAnimBlendClumpGetAssociation(clump, kRespawnHitWall), nullptr) << "a new character";
    EXPECT_EQ(player.m_state, PED_STATE_IDLE);
    EXPECT_EQ(player.m_objective, 0);
    EXPECT_EQ(player.m_health, 100.0f);
    EXPECT_NEAR(std::hypot(player.GetPosition().x - hospital.x, player.GetPosition().y - hospital.y), 0.0f, 0.01f);

    // In the world's lists at the hospital point, and on its feet again.
    CEntity* found[4] = {};
    int16_t count = 0;
    CWorld::FindObjectsInRange(player.GetPosition(), 1.0f, false, &count, 4, found, false, false, true, false, false);
    bool listed = false;
    for (int16_t i = 0; i < count; ++i)
        listed = listed || found[i] == &player;
    EXPECT_TRUE(listed);
    Frames(50);
    EXPECT_TRUE(player.m_pedFlags.standing);
    EXPECT_NEAR(player.GetPosition().z, OnGround(hospital.x, hospital.y).z, 0.05f) << "on the ground";
    EXPECT_NE(RpAnimBlendClumpGetFirstAssociation(ClumpOf(player)), nullptr) << "animated";
}
