// The sample world's ice-cream van in the whole app, headless, with the game thread running
// and joined to a test server in this process that seats the player at the van's wheel by
// the town's east pavement: a wanderer on that pavement walks past while the van is quiet;
// once the player's horn tap switches its chimes on, the wanderer comes over, stands at the
// van's hatch facing it and buys. What the game does is read on the game thread (a step
// observer installed before the game starts and removed after it ended).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>

#include "platform/glview/KeyCodes.h"
#include "src/camera/Camera.h"
#include "src/core/GameSteps.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/peds/PedUsePoint.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "tests/support/GameThreadWork.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/VehicleKinds.h"

namespace {

using namespace wholeapp;

// The van on the east street, facing north: its hatch (its right side) towards the
// street's eastern pavement, whose footpath runs along x 61; the town's cash machine, which
// would draw the wanderer too, stands 25 m further north.
constexpr float kVanX = 56.0f, kVanY = -20.0f;
constexpr float kFootpathX = 61.0f;
// The sample world's walker (vx_walker).
constexpr int32_t kWalkerModel = 20;

class IceCreamVanInTheTown : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        GameSteps_SetObserver(RunWorkAndCountFrames, nullptr);
        LaunchWorld("ice-cream-van-test", TownSquareSpawnAtTheWheel(kSampleWorldIceCreamVanId, kVanX, kVanY), true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }
};

}  // namespace

TEST_F(IceCreamVanInTheTown, AWandererBuysAtTheVanOnceTheHornTapHasSwitchedItsChimesOn)
{
    struct Scene {
        bool seated = false;
        CCivilianPed* walker = nullptr;  // an identity only off the game thread
        bool wandering = false;
        bool sirenOn = false;
        bool queuedBeforeChimes = true;
        bool inViewBeforeChimes = false;
        float fromHatchBeforeChimes = 0;
        bool cameOver = false, atThisVan = false;
        bool buying = false;
        int32_t objective = -1;
        float fromHatch = 0, facing = 0;
    };
    auto s = std::make_shared<Scene>();
    struct Removal {
        std::shared_ptr<Scene> s;
        ~Removal()
        {
            OnGameThread([s = s] {
                if (s->walker) {
                    CWorld::Remove(s->walker);
                    delete s->walker;
                    s->walker = nullptr;
                }
            });
        }
    } removal{s};

    // The server seats the player; the van settles on its wheels.
    for (int i = 0; i < 600 && !s->seated; ++i)
        ASSERT_TRUE(OnGameThread([s] { s->seated = LocalPlayersVehicle(kSampleWorldIceCreamVanId) != nullptr; }));
    ASSERT_TRUE(s->seated) << "the player is not at the van's wheel";
    ASSERT_TRUE(GameFrames(50));

    // A wanderer walking south along the pavement from 8 m north of the van, in the view of
    // the camera behind the van (only peds on screen look round for a use point).
    ASSERT_TRUE(OnGameThread([s] {
        auto* ped = new CCivilianPed(PEDTYPE_CIVMALE, kWalkerModel);
        if (!ped)
            return;
        ped->m_origin = PED_ORIGIN_AMBIENT;
        ped->SetPosition(CVector(kFootpathX, kVanY + 8.0f, 1.5f));
        CWorld::Add(ped);
        s->walker = ped;
    }));
    ASSERT_NE(s->walker, nullptr);
    ASSERT_TRUE(GameFrames(5));
    ASSERT_TRUE(OnGameThread([s] { s->wandering = s->walker->StartWandering(4); }));
    ASSERT_TRUE(s->wandering);

    // Quiet: it walks on towards the van and past it.
    ASSERT_TRUE(GameFrames(60));
    ASSERT_TRUE(OnGameThread([s] {
        CVehicle* van = LocalPlayersVehicle(kSampleWorldIceCreamVanId);
        if (!van)
            return;
        s->sirenOn = van->m_sirenOn != 0;
        s->queuedBeforeChimes = s->walker->m_attractor != nullptr;
        s->inViewBeforeChimes =
            gCamera.IsSphereVisible(s->walker->GetBoundCentre(), s->walker->GetBoundRadius());
        const CVector hatch = MultiplyMatrixVector(van->m_matrix, CVector(kWorldgenIceCreamVanHatch.x, kWorldgenIceCreamVanHatch.y, 0.0f));
        s->fromHatchBeforeChimes = std::hypot(s->walker->GetPosition().x - hatch.x, s->walker->GetPosition().y - hatch.y);
    }));
    ASSERT_FALSE(s->sirenOn) << "the chimes play from the start";
    EXPECT_FALSE(s->queuedBeforeChimes) << "a customer while the van is quiet";
    ASSERT_LT(s->fromHatchBeforeChimes, 10.0f) << "the wanderer is not near the van";
    ASSERT_TRUE(s->inViewBeforeChimes) << "the wanderer is out of the camera's view";

    // The horn key (right shift) tapped for a frame switches the chimes on; a press the
    // game holds for longer only sounds the horn, so the player taps again.
    for (int tap = 0; tap < 10 && !s->sirenOn; ++tap) {
        gWorld->app->key(true, glview::kKeyRightShift);
        ASSERT_TRUE(Frame());
        gWorld->app->key(false, glview::kKeyRightShift);
        ASSERT_TRUE(GameFrames(4));
        ASSERT_TRUE(OnGameThread([s] {
            CVehicle* van = LocalPlayersVehicle(kSampleWorldIceCreamVanId);
            s->sirenOn = van && van->m_sirenOn != 0;
        }));
    }
    ASSERT_TRUE(s->sirenOn) << "no tap of the horn key switched the chimes on";

    // It comes over, waits its turn at the hatch and buys, chatting with the driver.
    const int start = gGameFrames.load();
    while (!s->buying && gGameFrames.load() - start < 1500)
        ASSERT_TRUE(OnGameThread([s] {
            CVehicle* van = LocalPlayersVehicle(kSampleWorldIceCreamVanId);
            CCivilianPed& ped = *s->walker;
            if (!van)
                return;
            if (ped.m_attractor && !s->cameOver) {
                s->cameOver = true;
                s->atThisVan = ped.m_attractor->GetType() == USE_POINT_ICE_CREAM_VAN &&
                               CPedUsePointRegistry::Get()->FindVehicleOfEffect(ped.m_attractor->GetEffect()) == van;
            }
            if (ped.m_waitState != WAIT_PLAY_CHAT)
                return;
            s->buying = true;
            s->objective = ped.m_objective;
            const CVector hatch = MultiplyMatrixVector(van->m_matrix, CVector(kWorldgenIceCreamVanHatch.x, kWorldgenIceCreamVanHatch.y, 0.0f));
            const CVector at = ped.GetPosition();
            s->fromHatch = std::hypot(at.x - hatch.x, at.y - hatch.y);
            const CVector toVan = van->GetPosition() - at;
            const float length = std::hypot(toVan.x, toVan.y);
            s->facing = length > 0 ? (-std::sin(ped.m_heading) * toVan.x + std::cos(ped.m_heading) * toVan.y) / length : 0;
        }));
    ASSERT_TRUE(s->cameOver) << "the wanderer never came over";
    EXPECT_TRUE(s->atThisVan) << "it queued at another use point";
    ASSERT_TRUE(s->buying) << "the wanderer never bought, " << gGameFrames.load() - start << " frames";
    EXPECT_EQ(s->objective, 54) << "waiting at the van";
    EXPECT_LT(s->fromHatch, 0.8f) << "at the hatch";
    EXPECT_GT(s->facing, 0.9f) << "facing the van";
}
