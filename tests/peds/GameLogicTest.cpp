// The game logic with the local player on foot: death and arrest take the player out of
// play, the screen fades out after 2048 ms, and after 4096 ms the penalty is paid, the
// clock moves on and the player stands at the restart point with full health.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/FireManager.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/Explosion.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/world/GameLogic.h"
#include "src/world/Pickups.h"
#include "src/world/Restart.h"
#include "tests/peds/PedTestSupport.h"

namespace {

enum : int32_t { kPedStateArrested = 62 };
constexpr uint32_t kStart = 0;  // the timer starts from 0 on the test's clock

double gLogicClockMs = 0.0;
double LogicClock() { return gLogicClockMs; }

class GameLogic : public PedWorld
{
protected:
    GameLogic()
    {
        gLogicClockMs = 0.0;
        CTimer::SetTimeSource(LogicClock);
        CTimer::Initialise();
        PlayerPed_InstallPlayerServices(true);
        CWorld::Initialise();
        CRestart::Initialise();
        CPickups::Init();
        gCamera.Init();
        Focus().Init();
        ped = CPlayerPed::CreateForPlayer(0);
        RemovePlayerPedFromWorld(0);
        ped->m_matrix.position = CVector(5.0f, 5.0f, 1.0f);
        AddPlayerPedToWorld(0);
        CRestart::AddHospitalRestartPoint(CVector(40.0f, -20.0f, 3.0f), 90.0f);
        CClock::SetTime(23, 30);
    }
    ~GameLogic() override
    {
        if (CPlayerPed* player = Focus().ped) {
            RemovePlayerPedFromWorld(0);
            delete player;
        }
        Focus().Init();
        CRestart::Initialise();
        gCamera.Init();
        CClock::SetTime(12, 0);
        PlayerPed_InstallPlayerServices(false);
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
    }
    static CPlayerInfo& Focus() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer]; }
    // Frames of 40 ms (the last one shorter) with the game logic up to that many ms
    // after the start; at least one frame.
    static void FrameAt(uint32_t since)
    {
        do {
            const uint32_t now = CTimer::GetTimeInMilliseconds();
            gLogicClockMs += now < kStart + since ? std::min<uint32_t>(40, kStart + since - now) : 0;
            CTimer::Update();
            CGameLogic::Update();
        } while (CTimer::GetTimeInMilliseconds() < kStart + since);
    }
    // Dies at the start and runs frames up to the respawn.
    void DieAndRespawn()
    {
        const uint32_t diedAt = CTimer::GetTimeInMilliseconds();
        ped->m_state = PED_STATE_DEAD;
        FrameAt(diedAt);
        ASSERT_EQ(Focus().playState, 1);
        FrameAt(diedAt + 4096);
        ASSERT_EQ(Focus().playState, 0);
    }
    CPlayerPed* ped = nullptr;
};

TEST_F(GameLogic, ADeadPlayerFadesOutAfter2048MsAndRespawnsAtTheHospitalPointAfter4096)
{
    Focus().money = 1000;
    ped->m_health = 0.0f;
    ped->m_state = PED_STATE_DEAD;
    ped->GiveWeapon(22, 10);
    FrameAt(0);
    EXPECT_EQ(Focus().playState, 1);
    EXPECT_EQ(Focus().playStateTime, kStart);
    FrameAt(2048);
    EXPECT_FALSE(gCamera.IsFading());
    FrameAt(2049);
    EXPECT_TRUE(gCamera.IsFading());
    EXPECT_EQ(gCamera.GetFadingDirection(), 0);
    FrameAt(4095);
    EXPECT_EQ(Focus().playState, 1);
    FrameAt(4096);

    EXPECT_EQ(Focus().playState, 0);
    EXPECT_EQ(Focus().money, 900);
    EXPECT_EQ(ped->m_health, 100.0f);
    EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
    for (const CWeapon& weapon : ped->m_weapons)
        EXPECT_NE(weapon.m_type, 22);
    const CVector at = ped->GetPosition();
    EXPECT_FLOAT_EQ(at.x, 40.0f);
    EXPECT_FLOAT_EQ(at.y, -20.0f);
    EXPECT_FLOAT_EQ(at.z, 4.0f);
    EXPECT_NEAR(ped->m_heading, 3.1415927f / 2.0f, 1e-5f);
    EXPECT_EQ(Focus().ped, ped);
    // Twelve hours passed; the screen fades back in.
    EXPECT_EQ(CClock::GetHours(), 11);
    EXPECT_EQ(CClock::GetMinutes(), 30);
    EXPECT_EQ(gCamera.GetFadingDirection(), 1);
}

TEST_F(GameLogic, ADeathCostsAHundredNeverBelowZeroUnlessOnePenaltyIsSkipped)
{
    struct Case {
        int32_t money;
        bool skip;
        int32_t after;
    };
    for (const Case c : {Case{40, false, 0}, Case{1000, false, 900}, Case{1000, true, 1000}}) {
        SCOPED_TRACE(c.money);
        Focus().money = c.money;
        Focus().skipDeathPenalty = c.skip;
        ASSERT_NO_FATAL_FAILURE(DieAndRespawn());
        EXPECT_EQ(Focus().money, c.after);
        EXPECT_FALSE(Focus().skipDeathPenalty);
    }
}

TEST_F(GameLogic, AnArrestCostsNoMoneyAndRestartsWhereNoPolicePointIs)
{
    Focus().money = 500;
    ped->m_state = kPedStateArrested;
    FrameAt(0);
    EXPECT_EQ(Focus().playState, 2);
    // A death while out of play changes nothing.
    ped->m_state = PED_STATE_DEAD;
    FrameAt(100);
    EXPECT_EQ(Focus().playState, 2);
    FrameAt(4096);
    EXPECT_EQ(Focus().playState, 0);
    EXPECT_EQ(Focus().money, 500);
    // No police point and no path graph: back where the player was, one unit up.
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().z, 2.0f);
    EXPECT_EQ(CClock::GetHours(), 11);
}

TEST_F(GameLogic, ThePickupTimersMoveTwelveHoursBackOnARespawn)
{
    CModelInfo::AddSimpleModel(913);
    const int32_t handle = CPickups::AddPickup(913, PICKUP_ON_STREET, 0, 0, false, nullptr, 500.0f, 0.0f, 1.0f);
    ASSERT_NE(handle, kNoPickupHandle);
    CPickupEntry& pickup = CPickups::aPickUps[handle & 0xFFFF];
    pickup.timer = kStart + 1000000;
    ASSERT_NO_FATAL_FAILURE(DieAndRespawn());
    EXPECT_EQ(pickup.timer, kStart + 1000000 - 720000);
    pickup.RemoveObjects();
    CPickups::Init();
}

}  // namespace

// The game's start takes the focus player out of a death or arrest left from before: no
// fade, no penalty, no respawn follows.
TEST_F(GameLogic, InitialiseLeavesThePlayerPlaying)
{
    Focus().money = 1000;
    ped->m_state = PED_STATE_DEAD;
    FrameAt(0);
    ASSERT_EQ(Focus().playState, 1);
    ped->m_state = PED_STATE_IDLE;
    CGameLogic::Initialise();
    EXPECT_EQ(Focus().playState, 0);
    EXPECT_EQ(Focus().playStateTime, 0u);
    FrameAt(4096);
    EXPECT_EQ(Focus().playState, 0);
    EXPECT_EQ(Focus().money, 1000);
    EXPECT_FALSE(gCamera.IsFading());
}

TEST_F(GameLogic, FreezingThePlayerMakesItProofAndClearsTheFiresAndBlastsAroundItThawingUndoesIt)
{
    const CVector near = ped->GetPosition() + CVector(30.0f, 0.0f, 0.0f);
    Fires_StartAtPosition(&gFireManager, false, near.x, near.y, near.z, 1.0f);
    float fireDistance = 0.0f;
    ASSERT_NE(Fires_FindNearest(&gFireManager, &fireDistance, near.x, near.y), nullptr);
    // A blast waiting on its delay: it holds its slot and hurts nothing yet.
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeGrenade, near, 5000, false, -1.0f));
    const auto blastsInUse = [] {
        int32_t n = 0;
        for (int32_t i = 0; i < kMaxExplosions; ++i)
            n += CExplosion::Slot(i).m_counter != 0 ? 1 : 0;
        return n;
    };
    ASSERT_EQ(blastsInUse(), 1);

    Focus().SetControlFrozen(true);
    const CEntityFlags& flags = ped->m_flags;
    EXPECT_TRUE(flags.bit17 && flags.bit25 && flags.bit26 && flags.bit27 && flags.bit28 && flags.bit29)
        << "proof against blasts, bullets, fire, collisions and blows, hurt only by the local player";
    EXPECT_FALSE(ped->m_resetDone) << "hits on the frozen player are ignored";
    EXPECT_EQ(Fires_FindNearest(&gFireManager, &fireDistance, near.x, near.y), nullptr) << "the fire is out";
    EXPECT_EQ(blastsInUse(), 0) << "the waiting blast is gone";

    Focus().SetControlFrozen(false);
    EXPECT_FALSE(flags.bit17 || flags.bit25 || flags.bit26 || flags.bit27 || flags.bit28 || flags.bit29);
    EXPECT_TRUE(ped->m_resetDone);
}
