// The local player's paid companion in the whole app, headless, with the game thread running
// and joined to a test server in this process that seats the player at a sedan's wheel on
// the town's east street: a ped of type 8 from the population that has taken the player as
// its leader (as at the end of a solicit) walks to the car and takes the seat beside the
// player; the ride costs the player a unit a second, and on the street's tarmac the first
// service waits. What the game does is read on the game thread (a step observer installed
// before the game starts and removed after it ended).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "src/core/GameSteps.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "tests/support/GameThreadWork.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace {

using namespace wholeapp;

constexpr float kCarX = 56.0f, kCarY = -20.0f;
constexpr int32_t kSedanModel = 400;
// The sample world's walker (vx_walker).
constexpr int32_t kWalkerModel = 20;

class PaidCompanionInTheTown : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        GameSteps_SetObserver(RunWorkAndCountFrames, nullptr);
        LaunchWorld("paid-companion-test", TownSquareSpawnAtTheWheel(kSedanModel, kCarX, kCarY), true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }
};

}  // namespace

TEST_F(PaidCompanionInTheTown, AFollowerOfType8BoardsThePlayersCarAndTheRideCostsAUnitASecond)
{
    struct Scene {
        bool seated = false;
        CCivilianPed* companion = nullptr;  // an identity only off the game thread
        bool aboard = false, beside = false, ride = false;
        int32_t money = 0;
        uint32_t rate = 0;
        uint16_t lastComment = 0;
    };
    auto s = std::make_shared<Scene>();
    struct Removal {
        std::shared_ptr<Scene> s;
        ~Removal()
        {
            OnGameThread([s = s] {
                if (CCivilianPed* ped = s->companion) {
                    if (ped->m_inVehicle)
                        ped->LeaveVehicleAt(ped->GetPosition().x, ped->GetPosition().y, -100.0f);
                    CWorld::Remove(ped);
                    delete ped;
                    s->companion = nullptr;
                }
            });
        }
    } removal{s};

    // The server seats the player; the car settles on its wheels.
    for (int i = 0; i < 600 && !s->seated; ++i)
        ASSERT_TRUE(OnGameThread([s] { s->seated = LocalPlayersVehicle(kSedanModel) != nullptr; }));
    ASSERT_TRUE(s->seated) << "the player is not at the sedan's wheel";
    ASSERT_TRUE(GameFrames(50));

    // A type-8 ped from the population on the pavement by the car's right side, the player
    // its leader, the player able to pay.
    ASSERT_TRUE(OnGameThread([s] {
        CPlayerPed* player = GetLocalPlayerPed();
        CVehicle* car = LocalPlayersVehicle(kSedanModel);
        if (!player || !car)
            return;
        auto* ped = new CCivilianPed(PEDTYPE_PROSTITUTE, kWalkerModel);
        if (!ped)
            return;
        ped->m_origin = PED_ORIGIN_AMBIENT;
        ped->SetPosition(car->GetPosition() + CVector(4.0f, 0.0f, 0.5f));
        CWorld::Add(ped);
        ped->SetLeader(player);
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].money = 500;
        s->companion = ped;
    }));
    ASSERT_NE(s->companion, nullptr);

    // It walks to a door and gets in beside the player: the ride starts.
    const int start = gGameFrames.load();
    while (!s->aboard && gGameFrames.load() - start < 1500)
        ASSERT_TRUE(OnGameThread([s] {
            CVehicle* car = LocalPlayersVehicle(kSedanModel);
            CCivilianPed* ped = s->companion;
            if (!car || !ped->m_inVehicle || ped->m_vehicle != car)
                return;
            s->aboard = true;
            s->beside = car->m_passengers[0] == ped || car->m_passengers[1] == ped || car->m_passengers[2] == ped;
            const CPlayerInfo& record = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
            s->ride = record.companion == static_cast<CEntity*>(ped);
            s->money = record.money;
        }));
    ASSERT_TRUE(s->aboard) << "the companion never got in, " << gGameFrames.load() - start << " frames";
    EXPECT_TRUE(s->beside) << "in a passenger seat";
    ASSERT_TRUE(s->ride) << "no paid ride started";
    ASSERT_EQ(s->money, 500);

    // A unit a second while it rides (each second counted from the frame that took the last
    // fee): by the first service, due 3 s after boarding, two or three are taken; on the
    // tarmac that service waits (the rate goes to 1200 ms, no remark).
    const int riding = gGameFrames.load();
    bool served = false;
    while (!served && gGameFrames.load() - riding < 1500)
        ASSERT_TRUE(OnGameThread([s, &served] {
            const CPlayerInfo& record = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
            s->ride = record.companion == static_cast<CEntity*>(s->companion);
            s->money = record.money;
            s->rate = record.companionRate;
            s->lastComment = s->companion->m_lastComment;
            served = s->rate != 1000 || !s->ride;
        }));
    ASSERT_TRUE(served) << "no service came due in " << gGameFrames.load() - riding << " frames";
    EXPECT_TRUE(s->ride) << "the ride goes on";
    EXPECT_EQ(s->rate, 1200u) << "the service waits on the road";
    EXPECT_GE(s->money, 497);
    EXPECT_LE(s->money, 498) << "a unit a second";
    EXPECT_NE(s->lastComment, 129) << "no service on the road";
}
