// The server's calls on the spawned player's ped in the whole app, headless, on the sample
// world's town: an applied animation plays for its time and ends, a place call moves
// the player and the camera in the same frame, an object attached to the player's head
// rides on it and is drawn, and a player the server kills is seen from above until the
// respawn; the density factor reads the roads, and a frozen player's world keeps its
// vehicles proof. What the game does is read on the game
// thread (a step observer after the camera's update) and handed over under a lock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "netgame/NetIds.h"
#include "platform/rw/Core.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/Bones.h"
#include "src/camera/Camera.h"
#include "src/core/GameSteps.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/Renderer.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/PathNodes.h"
#include "tests/support/FlatDistance.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tools/testserver/SceneCallScript.h"
#include "tools/worldgen/SampleWorld.h"
#include "transport/BitStream.h"

namespace {

using namespace wholeapp;

constexpr int32_t kHeadNode = 2;

// The player and the camera as one frame left them.
struct PlayerFrame {
    uint32_t time = 0;  // game ms
    bool ped = false;
    CVector position{0.0f, 0.0f, 0.0f};
    CVector camera{0.0f, 0.0f, 0.0f};
    bool requestActive = false;
    int32_t appliedId = -1;  // the applied animation playing, -1 none
    int32_t state = 0;       // the ped's state
    int32_t cameraMode = 0;  // the active camera record's mode
    CVector cameraForward{0.0f, 0.0f, 0.0f};
    // The object in attachment slot 0: where it stands, whether it has its model and was
    // listed for drawing in the frame before; the head bone's place.
    bool attached = false;
    bool attachedHasModel = false;
    bool attachedDrawn = false;
    CVector attachedAt{0.0f, 0.0f, 0.0f};
    CVector head{0.0f, 0.0f, 0.0f};
    // The player record's density factor, and the roads' density where the player stands.
    float densityFactor = 0.0f;
    float roadDensity = 0.0f;
    // The world's vehicles, and those of them that can be damaged.
    int32_t vehicles = 0;
    int32_t damageable = 0;
};

bool ListedForDrawing(const CEntity* entity)
{
    for (const RendererSortedList* list : {&CRenderer::ms_opaqueList, &CRenderer::ms_buildingList})
        for (const RendererSortedList::Node* node = list->First(); node; node = list->Next(node))
            if (node->entity == entity)
                return true;
    for (int32_t i = 0; i < CRenderer::ms_nearCount; ++i)
        if (CRenderer::ms_nearList[i] == entity)
            return true;
    return false;
}
std::mutex gFramesMutex;
std::vector<PlayerFrame> gFrames;

void ObservePlayer(GameStep step, const char*, void*)
{
    if (step != GameStep::CGameLogic_Update)  // the step after the camera's update
        return;
    PlayerFrame f;
    f.time = CTimer::GetTimeInMilliseconds();
    if (CPlayerPed* ped = GetLocalPlayerPed()) {
        f.ped = true;
        f.position = ped->GetPosition();
        f.requestActive = ped->m_appliedRequest.active;
        f.appliedId = ped->m_appliedAnim ? ped->m_appliedAnim->animId : -1;
        f.state = ped->m_state;
        if (const CEntity* object = ped->m_attachedObjects[0].object) {
            f.attached = true;
            f.attachedHasModel = object->m_rwObject != nullptr;
            f.attachedDrawn = ListedForDrawing(object);
            f.attachedAt = object->GetPosition();
        }
        if (const rw::Matrix* head = ped->GetBoneMatrix(ConvertPedNode2BoneTag(kHeadNode)))
            f.head = CVector(head->pos.x, head->pos.y, head->pos.z);
    }
    f.densityFactor = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].densityFactor;
    const CVector at = GetLocalPlayerPosition();
    f.roadDensity = ThePaths.MeasureRoadDensity(at.x, at.y);
    if (CVehiclePool* pool = CPools::GetVehiclePool())
        for (int32_t slot = 0; slot < pool->GetSize(); ++slot)
            if (const CVehicle* vehicle = pool->GetSlot(slot)) {
                ++f.vehicles;
                f.damageable += vehicle->GetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED) ? 1 : 0;
            }
    f.camera = gCamera.GetPosition();
    f.cameraMode = gCamera.ActiveMode();
    f.cameraForward = gCamera.GetForward();
    std::lock_guard<std::mutex> lock(gFramesMutex);
    gFrames.push_back(f);
}

size_t FrameCount()
{
    std::lock_guard<std::mutex> lock(gFramesMutex);
    return gFrames.size();
}

std::vector<PlayerFrame> FramesFrom(size_t first)
{
    std::lock_guard<std::mutex> lock(gFramesMutex);
    return std::vector<PlayerFrame>(gFrames.begin() + static_cast<std::ptrdiff_t>(std::min(first, gFrames.size())),
                                    gFrames.end());
}

constexpr int32_t kAnimHandsUp = 165;  // one second long in the sample package

class ServerCallsOnThePlayer : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        GameSteps_SetObserver(ObservePlayer, nullptr);
        WorldLog::Start();
        // In the open square in the middle of the town.
        JoinScriptOptions join = TownSquareSpawn();
        join.spawnSkin = 20;
        LaunchWorld("ped-calls-test", join, true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        WorldLog::Stop();
        GameSteps_SetObserver(nullptr, nullptr);
    }
    void SetUp() override
    {
        HeadlessAppWithServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The player stands still on the ground: the game's last two frames found it at one
        // height (two looks at the app that saw no game frame between them prove nothing).
        ASSERT_TRUE(FramesUntil([] {
            const size_t count = FrameCount();
            const std::vector<PlayerFrame> seen = FramesFrom(count < 2 ? 0 : count - 2);
            return seen.size() == 2 && seen[0].ped && seen[1].ped &&
                   std::fabs(seen[1].position.z - seen[0].position.z) < 0.001f;
        })) << "no player standing in the town";
    }

    static bool Send(uint8_t id, const BitStream& parameters)
    {
        return gWorld->server->SendCall(id, parameters, Joined()->address);
    }
};

TEST_F(ServerCallsOnThePlayer, AnAppliedAnimationPlaysForItsTimeAndEnds)
{
    struct Case {
        const char* what;
        uint32_t timeMs;
        uint32_t plays;  // ms
    };
    const Case cases[] = {
        {"no time limit: the whole animation", 0, 1000},
        {"a limit shorter than the animation", 400, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t from = FrameCount();
        BitStream apply;
        TestScene_WriteApplyAnimation(apply, Joined()->playerId, "PED", "handsup", 4.0f, false, false, false, false,
                                      c.timeMs);
        ASSERT_TRUE(Send(RPC_APPLY_ANIMATION, apply));
        bool started = false;
        ASSERT_TRUE(FramesUntil([&] {
            const std::vector<PlayerFrame> seen = FramesFrom(from);
            for (const PlayerFrame& f : seen)
                started |= f.appliedId == kAnimHandsUp;
            return started && !seen.back().requestActive;
        })) << "the animation did not start and end";
        uint32_t first = 0, last = 0;
        for (const PlayerFrame& f : FramesFrom(from)) {
            if (f.appliedId != kAnimHandsUp)
                continue;
            if (first == 0)
                first = f.time;
            last = f.time;
        }
        // Played from its first frame to its end, give or take a frame at each side.
        EXPECT_NEAR(static_cast<double>(last - first), static_cast<double>(c.plays), 80.0);
    }
}

TEST_F(ServerCallsOnThePlayer, AnAnimationTheTablesLackLeavesThePlayerAsItWas)
{
    const size_t from = FrameCount();
    BitStream apply;
    TestScene_WriteApplyAnimation(apply, Joined()->playerId, "PED", "no_such_dance", 4.0f, true, false, false, false, 0);
    ASSERT_TRUE(Send(RPC_APPLY_ANIMATION, apply));
    ASSERT_TRUE(FramesUntil([&] { return FrameCount() > from + 20; }));
    for (const PlayerFrame& f : FramesFrom(from)) {
        EXPECT_FALSE(f.requestActive);
        EXPECT_EQ(f.appliedId, -1);
    }
    EXPECT_EQ(WorldLog::LinesWith("no animation no_such_dance in PED; the ped is left as it was"), 1u);
}

// Every 16th frame the record's density factor is the roads' density around the player,
// kept within 0.5 and 1.45.
TEST_F(ServerCallsOnThePlayer, TheDensityFactorComesFromTheRoadsAroundThePlayer)
{
    const size_t first = FrameCount();
    ASSERT_TRUE(FramesUntil([&] { return FrameCount() > first + 40; }));
    const std::vector<PlayerFrame> seen = FramesFrom(first + 20);
    ASSERT_FALSE(seen.empty());
    const PlayerFrame& last = seen.back();
    const float expected = std::min(std::max(last.roadDensity, 0.5f), 1.45f);
    EXPECT_NE(expected, 1.0f) << "the roads around the town square give the factor's start value";
    EXPECT_NEAR(last.densityFactor, expected, 0.01f) << "road density " << last.roadDensity;
}

// The server freezes the player: the world's vehicles can no longer be damaged until the
// server lets the player go again.
TEST_F(ServerCallsOnThePlayer, FreezingThePlayerMakesTheVehiclesProofUntilItIsLetGo)
{
    const auto sendControllable = [](bool on) {
        BitStream call;
        BitStream_WriteU8(call, on ? 1 : 0);
        return Send(RPC_SET_CONTROLLABLE, call);
    };
    size_t first = FrameCount();
    ASSERT_TRUE(sendControllable(false));
    ASSERT_TRUE(FramesUntil([&] {
        const std::vector<PlayerFrame> seen = FramesFrom(first);
        return !seen.empty() && seen.back().vehicles > 0 && seen.back().damageable == 0;
    })) << "vehicles: " << FramesFrom(FrameCount() - 1).back().vehicles
        << ", damageable: " << FramesFrom(FrameCount() - 1).back().damageable;
    first = FrameCount();
    ASSERT_TRUE(sendControllable(true));
    ASSERT_TRUE(FramesUntil([&] {
        const std::vector<PlayerFrame> seen = FramesFrom(first);
        return !seen.empty() && seen.back().vehicles > 0 && seen.back().damageable == seen.back().vehicles;
    })) << "the vehicles stay proof after the player is let go";
}

TEST_F(ServerCallsOnThePlayer, APlaceCallMovesThePlayerAndItsCameraInTheSameFrame)
{
    const std::vector<PlayerFrame> before = FramesFrom(FrameCount() - 1);
    ASSERT_FALSE(before.empty());
    const CVector from = before.back().position;
    const CVector to(from.x + 60.0f, from.y + 40.0f, from.z + 2.0f);
    const float cameraBehind = Distance2D(before.back().camera, from);
    const size_t first = FrameCount();
    BitStream place;
    for (float v : {to.x, to.y, to.z}) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        BitStream_WriteU32(place, bits);
    }
    ASSERT_TRUE(Send(RPC_SET_POSITION, place));
    ASSERT_TRUE(FramesUntil([&] {
        for (const PlayerFrame& f : FramesFrom(first))
            if (Distance2D(f.position, to) < 1.0f)
                return true;
        return false;
    })) << "the player was not moved";
    for (const PlayerFrame& f : FramesFrom(first)) {
        if (Distance2D(f.position, to) >= 1.0f)
            continue;
        // The first frame at the new place: the camera is there too, as far behind as before.
        EXPECT_LT(Distance2D(f.camera, f.position), cameraBehind + 3.0f)
            << "camera at (" << f.camera.x << ", " << f.camera.y << ")";
        break;
    }
}

// The server attaches the sample world's parcel to the player's head: it stands on the
// head bone (raised by its offset in the bone's frame), has its model and is drawn, and
// goes when the server takes it off.
TEST_F(ServerCallsOnThePlayer, AnObjectAttachedToThePlayersHeadRidesOnItAndIsDrawn)
{
    const float offset[3] = {0.0f, 0.0f, 0.0f};
    const float rotation[3] = {0.0f, 0.0f, 0.0f};
    const float scale[3] = {1.0f, 1.0f, 1.0f};
    const size_t from = FrameCount();
    BitStream attach;
    TestScene_WriteAttachment(attach, Joined()->playerId, 0, true, kSampleWorldParcelId, kHeadNode, offset, rotation,
                              scale, 0, 0);
    ASSERT_TRUE(Send(RPC_PLAYER_ATTACHMENT, attach));
    ASSERT_TRUE(FramesUntil([&] {
        const std::vector<PlayerFrame> seen = FramesFrom(from);
        return !seen.empty() && seen.back().attachedDrawn;
    })) << "the parcel was not drawn";
    const PlayerFrame last = FramesFrom(FrameCount() - 1).back();
    EXPECT_TRUE(last.attachedHasModel);
    EXPECT_LT((last.attachedAt - last.head).Magnitude(), 0.01f)
        << "parcel at (" << last.attachedAt.x << ", " << last.attachedAt.y << ", " << last.attachedAt.z << "), head at ("
        << last.head.x << ", " << last.head.y << ", " << last.head.z << ")";
    EXPECT_GT(last.head.z, last.position.z) << "the head is above the ped's middle";
    EXPECT_EQ(WorldLog::LinesWith("couldn't load in time"), 0u);

    const size_t taken = FrameCount();
    BitStream detach;
    TestScene_WriteAttachment(detach, Joined()->playerId, 0, false, kSampleWorldParcelId, kHeadNode, offset, rotation,
                              scale, 0, 0);
    ASSERT_TRUE(Send(RPC_PLAYER_ATTACHMENT, detach));
    ASSERT_TRUE(FramesUntil([&] {
        const std::vector<PlayerFrame> seen = FramesFrom(taken);
        return !seen.empty() && !seen.back().attached;
    })) << "the parcel stayed";
}

}  // namespace

namespace {

// The server's health call at 0 kills the player: the camera cuts to the death view,
// straight down from 2 above the body's spine, and once the game has respawned the player
// it follows the player on foot again.
TEST_F(ServerCallsOnThePlayer, APlayerTheServerKillsIsSeenFromAboveUntilTheRespawn)
{
    const size_t first = FrameCount();
    BitStream health;
    const float zero = 0.0f;
    uint32_t bits = 0;
    std::memcpy(&bits, &zero, sizeof bits);
    BitStream_WriteU32(health, bits);
    ASSERT_TRUE(Send(RPC_SET_HEALTH, health));
    ASSERT_TRUE(FramesUntil([&] {
        for (const PlayerFrame& f : FramesFrom(first))
            if (f.cameraMode == 29)
                return true;
        return false;
    })) << "no death view";
    // The view a few frames in (the cut's own frame places nothing yet).
    const PlayerFrame* view = nullptr;
    size_t deathFrames = 0;
    ASSERT_TRUE(FramesUntil([&] {
        deathFrames = 0;
        for (const PlayerFrame& f : FramesFrom(first))
            deathFrames += f.cameraMode == 29;
        return deathFrames >= 5;
    })) << "the death view did not hold";
    const std::vector<PlayerFrame> seen = FramesFrom(first);
    int counted = 0;
    for (const PlayerFrame& f : seen)
        if (f.cameraMode == 29 && ++counted == 4)
            view = &f;
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->state, 55) << "dead";
    EXPECT_LT(Distance2D(view->camera, view->position), 2.6f) << "over the body, within the sway";
    EXPECT_GT(view->camera.z, view->position.z + 0.8f);
    EXPECT_LT(view->cameraForward.z, -0.9f) << "looking down";

    // The game logic respawns the player after about four seconds; the view follows it.
    ASSERT_TRUE(FramesUntil(
        [&] {
            const std::vector<PlayerFrame> now = FramesFrom(FrameCount() == 0 ? 0 : FrameCount() - 1);
            return !now.empty() && now.back().state != 55 && now.back().state != 54 && now.back().cameraMode == 4;
        },
        std::chrono::seconds(60)))
        << "no respawn";
}

}  // namespace
