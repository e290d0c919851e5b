// The players of a joined game: a remote player made by the server's calls follows its
// forwarded on-foot records (within a tolerance; teleported when far off, nudged when
// near, halted when its records stop); the local player's own records reach the server
// with the local ped's position at their rates; a hit between the local player and a
// remote one leaves as the damage report once and is not applied here.

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/NameTags.h"
#include "hud/TextLabel.h"
#include "netgame/NetIds.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetWorldPools.h"
#include "netgame/SyncRecords.h"
#include "src/camera/Camera.h"
#include "src/core/CountedLogLine.h"
#include "src/core/Game.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/WaterCannons.h"
#include "src/vehicles/Vehicle.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetGame.h"
#include "src/voice/VoiceChatClient.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"
#include "streaming/Streaming.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "tests/peds/PedTestSupport.h"
#include "tests/support/RemotePlayerCalls.h"
#include "tools/testserver/RemotePlayers.h"
#include "tools/worldgen/PedFigure.h"
#include "transport/BitStream.h"

namespace {

using namespace nettest;

// The ped world as a member of a net-game fixture (gtest fixtures cannot be combined).
struct NetPlayersPedWorld : PedWorld {
    void TestBody() override {}
    static constexpr int32_t kSkin = kPedModel;
    // The skin's clump becomes the sample world's skinned figure (its bones answer).
    void UseFigure()
    {
        pedModel->DeleteRwObject();
        pedModel->SetClump(Worldgen_PedFigureClump("figure"));
    }
};

constexpr uint16_t kRemoteId = 3;
// A fixture frame is seven 5 ms transport passes: 1.75 time steps of 20 ms.
constexpr float kFrameSteps = 35.0f / 20.0f;

class NetPlayers : public NetGameFixture {
protected:
    void SetUp() override
    {
        world = std::make_unique<NetPlayersPedWorld>();
        CStreaming::ms_records[NetPlayersPedWorld::kSkin].loadState = STREAMSTATE_LOADED;
        NetGameFixture::SetUp();
    }
    void TearDown() override
    {
        NetGameFixture::TearDown();  // the pools go, with the remote peds
        if (localPed) {
            CWorld::Remove(localPed);
            delete localPed;
            localPed = nullptr;
        }
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        CStreaming::ms_records[NetPlayersPedWorld::kSkin].loadState = STREAMSTATE_NOT_LOADED;
        world.reset();
    }

    // Joined and spawned, with the local ped standing at (x, y, z).
    void JoinWithLocalPed(float x = 100.0f, float y = 200.0f, float z = 10.0f)
    {
        JoinAndSpawn();
        localPed = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
        ASSERT_NE(localPed, nullptr);
        ASSERT_TRUE(localPed->SetSkin(NetPlayersPedWorld::kSkin));
        CWorld::Remove(localPed);
        localPed->GetMatrix().position = CVector(x, y, z);
        CWorld::Add(localPed);
        join->Others().clear();
    }

    void SendJoined(uint16_t id, const char* name)
    {
        BitStream call;
        RemotePlayer_WriteJoined(call, id, name);
        server->SendCall(RPC_PLAYER_JOINED, call, Client());
    }
    void SendSpawned(uint16_t id, int32_t skin, float x, float y, float z)
    {
        BitStream call;
        RemotePlayer_WriteSpawned(call, id, skin, x, y, z, 0.0f, 0xFF0000FFu);
        server->SendCall(RPC_PLAYER_SPAWNED, call, Client());
    }
    void SendPlayerOnly(uint8_t rpc, uint16_t id)
    {
        BitStream call;
        BitStream_WriteU16(call, id);
        server->SendCall(rpc, call, Client());
    }
    void SendFoot(uint16_t id, const NetFootSync& record)
    {
        BitStream packet;
        BitStream_WriteU8(packet, PACKET_FOOT_SYNC);
        SyncRecord_WriteCompressed(packet, id, record);
        server->SendPacket(packet, Client(), 7);
    }
    CNetRemotePlayer* Remote(uint16_t id = kRemoteId) { return game->GetPlayerPool()->GetAt(id); }
    // A remote player with its ped at (x, y, z), made through the server's calls.
    CNetRemotePlayer* MakeRemote(float x, float y, float z)
    {
        SendJoined(kRemoteId, "Remote_Guy");
        SendSpawned(kRemoteId, NetPlayersPedWorld::kSkin, x, y, z);
        EXPECT_TRUE(RunUntil([&] { return Remote() && Remote()->GetPed(); }, 2'000'000));
        return Remote();
    }
    // What stands in for the world's physics step: the ped moves by its move speed over
    // the frame (time steps of 20 ms).
    static void MovePed(CPed* ped)
    {
        ped->GetMatrix().position = ped->GetPosition() + ped->m_moveSpeed * kFrameSteps;
    }
    // Streamed on-foot records with this surf id walk a newly made remote ped along x.
    void FollowStreamedOnFootRecords(uint16_t surfId);
    std::unique_ptr<NetPlayersPedWorld> world;
    CPlayerPed* localPed = nullptr;
};

// ---- Remote players -------------------------------------------------------------------

TEST_F(NetPlayers, ARemotePedFollowsTheStreamedOnFootRecordsWithinATolerance)
{
    JoinWithLocalPed();
    // Standing on nothing the record names, and on the ground as a client sends it (the
    // model under the ped + 2000): neither is a vehicle, both are followed.
    for (const uint16_t surfId : {uint16_t{0xFFFF}, uint16_t{2000 + 2000}, uint16_t{2000 + 19999}}) {
        SCOPED_TRACE(surfId);
        FollowStreamedOnFootRecords(surfId);
    }
}

void NetPlayers::FollowStreamedOnFootRecords(uint16_t surfId)
{
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    EXPECT_STREQ(remote->GetName(), "Remote_Guy");
    CPlayerPed* ped = remote->GetPed();
    EXPECT_EQ(CPlayerInfo::Players[kRemoteId].ped, ped);
    EXPECT_EQ(ped->m_modelIndex, NetPlayersPedWorld::kSkin);

    // The player walks along x at 0.1 per step, heading a quarter turn left, the walk
    // axis held; its first record is 30 units away.
    const float perStep = 0.1f;
    const float heading = 1.5707964f;
    float x = 40.0f;
    CMatrix facing;
    facing.SetRotateZOnly(heading);
    CQuaternion q;
    q.FromMatrix(facing);
    float worst = 0.0f;
    for (int frame = 0; frame < 60; ++frame) {
        NetFootSync record;
        record.upDown = -128;
        record.keys = 1u << 3;
        record.position = {x, 20.0f, 5.0f};
        record.rotation = {-q.w, q.x, q.y, q.z};
        record.health = 100;
        record.armour = 50;
        record.specialAction = frame < 30 ? 1 : 0;
        record.moveSpeed = {perStep, 0.0f, 0.0f};
        record.surfId = surfId;
        SendFoot(kRemoteId, record);
        Frame();
        remote->CorrectPosition(game->Now());  // as after the world's control step
        MovePed(ped);
        x += perStep * kFrameSteps;
        if (frame >= 10)
            worst = std::max(worst, std::fabs(ped->GetPosition().x - x));
        if (frame == 25) {
            // Crouching on the duck timer, as a ped the world keeps ducking.
            EXPECT_TRUE(ped->m_pedFlags.ducking);
            EXPECT_TRUE(ped->m_pedFlags.crouchWalk);
            EXPECT_GT(ped->m_duckTimer, CTimer::GetTimeInMilliseconds() + 50000);
        }
    }
    EXPECT_LT(worst, 0.5f);
    EXPECT_NEAR(ped->GetPosition().y, 20.0f, 0.01f);
    EXPECT_EQ(remote->GetState(), CNetRemotePlayer::kStateOnFoot);
    EXPECT_FALSE(ped->m_pedFlags.ducking) << "stood up with the records that do not crouch";
    EXPECT_EQ(remote->GetArmour(), 49.0f) << "the compressed byte carries sevens";
    EXPECT_NEAR(ped->m_heading, heading, 0.01f);
    // The record's axis and key drive the ped's pad; local damage never kills it.
    EXPECT_EQ(remote->GetPadState().channels[1], -128);
    EXPECT_EQ(remote->GetPadState().channels[16], 1);
    EXPECT_EQ(ped->m_health, 255.0f);
}

// The session start moves the local player's record, ped and all, to the slot of the id
// the server gave; slot 0 is then a remote player's like any other.
TEST_F(NetPlayers, TheLocalRecordMovesToItsIdAndARemotePlayerWithId0HasAPed)
{
    ASSERT_EQ(CPlayerInfo::FocusPlayer, 0);
    localPed = CPlayerPed::CreateForPlayer(0);
    ASSERT_NE(localPed, nullptr);
    CPlayerInfo::Players[0].money = 1234;
    JoinAndSpawn();
    const uint16_t own = join->Clients().at(0).playerId;
    ASSERT_NE(own, 0);
    EXPECT_EQ(CPlayerInfo::FocusPlayer, own);
    EXPECT_EQ(CPlayerInfo::Players[own].ped, localPed);
    EXPECT_EQ(CPlayerInfo::Players[own].money, 1234);
    EXPECT_EQ(CPlayerInfo::Players[0].ped, nullptr);
    EXPECT_EQ(CPlayerInfo::Players[0].money, 0);
    EXPECT_EQ(GetLocalPlayerPed(), localPed);

    SendJoined(0, "Zero_Guy");
    SendSpawned(0, NetPlayersPedWorld::kSkin, 10.0f, 20.0f, 5.0f);
    ASSERT_TRUE(RunUntil([&] { return Remote(0) && Remote(0)->GetPed(); }, 2'000'000));
    EXPECT_EQ(CPlayerInfo::Players[0].ped, Remote(0)->GetPed());
    EXPECT_NE(Remote(0)->GetPed(), localPed);

    // The moved record's pointer is the one the ped clears when it goes.
    CWorld::Remove(localPed);
    delete localPed;
    localPed = nullptr;
    EXPECT_EQ(CPlayerInfo::Players[own].ped, nullptr);
}

// A chat bubble the server gives a remote player stands over that player's head, read
// from the player pool's ped (the sample world's skinned figure, whose head bone the label
// world finds), and follows the ped as it walks.
TEST_F(NetPlayers, AChatBubbleStandsOverItsPlayersHeadAndFollowsIt)
{
    world->UseFigure();
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(104.0f, 200.0f, 10.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    ASSERT_NE(ped, nullptr);

    BitStream bubble;
    BitStream_WriteU16(bubble, kRemoteId);
    BitStream_WriteU32(bubble, 0xFFFFFFFFu);
    const float distance = 30.0f;
    uint32_t bits;
    memcpy(&bits, &distance, sizeof bits);
    BitStream_WriteU32(bubble, bits);
    BitStream_WriteU32(bubble, 10000);
    BitStream_WriteU8(bubble, 5);
    bubble.WriteBytes(reinterpret_cast<const uint8_t*>("hello"), 5);
    server->SendCall(RPC_CHAT_BUBBLE, bubble, Client());
    ASSERT_TRUE(RunUntil([&] { return game->GetChatBubblePool()->IsInUse(kRemoteId); }, 2'000'000));

    for (const float x : {104.0f, 110.0f}) {
        SCOPED_TRACE(x);
        CWorld::Remove(ped);
        ped->GetMatrix().position = CVector(x, 200.0f, 10.0f);
        CWorld::Add(ped);
        ped->UpdateRwFrame();
        ped->UpdateSkinnedBones();
        Frame();
        const rw::Matrix* head = ped->GetBoneMatrix(5);
        ASSERT_NE(head, nullptr);
        const CVector at = game->GetChatBubblePool()->GetAt(kRemoteId)->label->GetPosition();
        EXPECT_NEAR(at.x, head->pos.x, 1e-3f);
        EXPECT_NEAR(at.y, head->pos.y, 1e-3f);
        // Above the head, higher the further the camera is.
        const CVector bone(head->pos.x, head->pos.y, head->pos.z);
        const float lift = (bone - gCamera.ActiveCam().source).Magnitude() * 0.0475f + 0.5f;
        EXPECT_NEAR(at.z, bone.z + lift, 1e-3f);
    }
}

TEST_F(NetPlayers, ATalkingPlayerNearTheCameraIsListedAsASpeakerUntilHalfASecondAfterHisLastFrame)
{
    // The voice output may find no device here: the last-heard time is kept all the same.
    setenv("ALSOFT_DRIVERS", "null", 1);
    world->UseFigure();
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(104.0f, 200.0f, 10.0f);
    ASSERT_NE(remote, nullptr);
    remote->GetPed()->UpdateRwFrame();
    remote->GetPed()->UpdateSkinnedBones();
    ASSERT_TRUE(ImGuiOverlay_Initialise());
    NameTags_Initialise();
    CVoiceChatClient voice;
    voice.InitSoundOutput();
    voice.SetShowSpeakers(true);
    voice.state.store(CVoiceChatClient::kVoiceStateConnected);
    game->ServerSettings().nameTagDrawDistance = 100.0f;
    const CMatrix savedCamera = gCamera.matrix;
    const uint32_t savedTime = CTimer::GetTimeInMilliseconds();
    gCamera.matrix.position = CVector(100.0f, 190.0f, 12.0f);
    // The voice plays a frame of the remote player at game time 10000.
    voice.SetGameTime(10000);
    voice.QueueIncomingFrame(kRemoteId, {0x78, 1, 2});  // makes his stream
    voice.PlaybackTurn();
    ASSERT_EQ(voice.LastHeard(kRemoteId), 10000u);

    auto drawAt = [&](uint32_t ms) {
        CTimer::SetTimeInMilliseconds(ms);
        ImGuiOverlay_BeginFrame(640, 448);
        NameTags_DrawFor(&voice);
        ImGuiOverlay_EndFrame();
        uint16_t ids[7];
        const int n = NameTags_ListedSpeakers(ids, 7);
        return std::vector<uint16_t>(ids, ids + n);
    };
    EXPECT_EQ(drawAt(10200), std::vector<uint16_t>{kRemoteId});
    const uint32_t startKey = NameTags_SpeakingKey(kRemoteId);
    EXPECT_GE(startKey, 1000u);
    EXPECT_LE(startKey, 1019u);
    // The key grows with the time he talks.
    EXPECT_EQ(drawAt(10500), std::vector<uint16_t>{kRemoteId});
    EXPECT_EQ(NameTags_SpeakingKey(kRemoteId), startKey + 300);
    // 501 ms after his last frame he is no speaker.
    EXPECT_TRUE(drawAt(10501).empty());
    EXPECT_EQ(NameTags_SpeakingKey(kRemoteId), 999999u);
    // Beyond the name-tag distance nobody is listed, talking or not.
    voice.SetGameTime(20000);
    voice.QueueIncomingFrame(kRemoteId, {0x78, 1, 2});
    voice.PlaybackTurn();
    game->ServerSettings().nameTagDrawDistance = 2.0f;
    EXPECT_TRUE(drawAt(20100).empty());
    // Without the speaker list nothing is listed either.
    game->ServerSettings().nameTagDrawDistance = 100.0f;
    voice.SetShowSpeakers(false);
    EXPECT_TRUE(drawAt(20200).empty());
    NameTags_Shutdown();
    ImGuiOverlay_Shutdown();
    gCamera.matrix = savedCamera;
    CTimer::SetTimeInMilliseconds(savedTime);
}

TEST_F(NetPlayers, ATagReadsTheNameOfThePlayerWhoHoldsItsIdNow)
{
    world->UseFigure();
    JoinWithLocalPed();
    ASSERT_TRUE(ImGuiOverlay_Initialise());
    NameTags_Initialise();
    game->ServerSettings().nameTagDrawDistance = 100.0f;
    const CMatrix savedCamera = gCamera.matrix;
    gCamera.matrix.position = CVector(100.0f, 190.0f, 12.0f);
    // One id, its player leaving and another joining under it: each tag reads its own name.
    struct Case {
        const char* name;  // as the server sends it (Windows-1251)
        const char* tag;   // UTF-8
    };
    const Case cases[] = {
        {"Ivan_Petrov", "Ivan_Petrov [3]"},
        {"\xC8\xE2\xE0\xED", "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD [3]"},
        {"Ivan_Petrov", "Ivan_Petrov [3]"},
        {"Ivan_Petrova", "Ivan_Petrova [3]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        if (Remote()) {
            BitStream left;
            BitStream_WriteU16(left, kRemoteId);
            BitStream_WriteU8(left, 0);
            server->SendCall(RPC_PLAYER_LEFT, left, Client());
            ASSERT_TRUE(RunUntil([&] { return !Remote(); }, 2'000'000));
        }
        SendJoined(kRemoteId, c.name);
        SendSpawned(kRemoteId, NetPlayersPedWorld::kSkin, 104.0f, 200.0f, 10.0f);
        ASSERT_TRUE(RunUntil([&] { return Remote() && Remote()->GetPed(); }, 2'000'000));
        Remote()->GetPed()->UpdateRwFrame();
        Remote()->GetPed()->UpdateSkinnedBones();
        for (int frame = 0; frame < 2; ++frame) {
            ImGuiOverlay_BeginFrame(640, 448);
            NameTags_DrawFor(nullptr);
            ImGuiOverlay_EndFrame();
            EXPECT_EQ(NameTags_LastTagText(kRemoteId), c.tag);
        }
    }
    NameTags_Shutdown();
    ImGuiOverlay_Shutdown();
    gCamera.matrix = savedCamera;
}

TEST_F(NetPlayers, AnOnFootRecordTeleportsOrNudgesThePedByHowFarOffItIs)
{
    struct Case {
        float dx, dz, startMoveX;
        bool teleported;
        float moveX;  // after the frame's correction
    };
    const Case cases[] = {
        {2.5f, 0.0f, 0.05f, true, 0.05f},
        {1.5f, 0.9f, 0.05f, false, 0.2f},
        {1.5f, 0.9f, 0.2f, false, 0.25f},  // clamped
        {-1.5f, 0.0f, -0.2f, false, -0.25f},
        {0.0f, 1.2f, 0.05f, true, 0.05f},
    };
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    for (const Case& c : cases) {
        CWorld::Remove(ped);
        ped->GetMatrix().position = CVector(10.0f, 20.0f, 5.0f);
        CWorld::Add(ped);
        NetFootSync record;
        record.position = {10.0f + c.dx, 20.0f, 5.0f + c.dz};
        record.moveSpeed = {c.startMoveX, 0.0f, 0.0f};
        record.surfId = 0xFFFF;
        remote->StoreOnFootSync(record, 0, game->Now());
        remote->Process(game->Now());
        remote->CorrectPosition(game->Now());
        const bool moved = ped->GetPosition().x != 10.0f || ped->GetPosition().z != 5.0f;
        EXPECT_EQ(moved, c.teleported) << c.dx << " " << c.dz;
        EXPECT_NEAR(ped->m_moveSpeed.x, c.moveX, 1e-5) << c.dx << " " << c.dz;
    }
}

TEST_F(NetPlayers, APlayerWithoutRecordsGoesStaleThenStandsAtItsLastRecordedPlace)
{
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    NetFootSync record;
    record.leftRight = 100;
    record.position = {11.0f, 20.0f, 5.0f};
    record.moveSpeed = {0.1f, 0.0f, 0.0f};
    record.surfId = 0xFFFF;
    const uint32_t start = game->Now();
    remote->StoreOnFootSync(record, 0, start);
    struct Case {
        uint32_t after;
        bool stale, halted;
    };
    for (const Case& c : {Case{1000, false, false}, Case{1600, true, false}, Case{3100, true, true}}) {
        CWorld::Remove(ped);
        ped->GetMatrix().position = CVector(13.0f, 20.0f, 5.0f);
        CWorld::Add(ped);
        remote->Process(start + c.after);
        EXPECT_EQ(remote->IsStale(), c.stale) << c.after;
        EXPECT_EQ(ped->GetPosition().x == 11.0f, c.halted) << c.after;
        EXPECT_EQ(remote->GetFootSync().leftRight, c.halted ? 0 : 100) << c.after;
        if (c.halted) {
            EXPECT_EQ(ped->m_moveSpeed.x, 0.0f);
        }
    }
    // A record brings it back to life.
    remote->StoreOnFootSync(record, 0, start + 3200);
    remote->Process(start + 3200);
    EXPECT_FALSE(remote->IsStale());
}

// A record placing the player outside the world is refused with one line each; the halt
// step then stands the ped at its last place inside the world, and a spawn out there
// makes no ped.
TEST_F(NetPlayers, PositionsOutsideTheWorldAreRefusedAndTheHaltKeepsThePedInIt)
{
    JoinWithLocalPed();
    DebugLog_SetSink(CaptureLog);
    gLog.clear();
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    NetFootSync record;
    record.position = {11.0f, 20.0f, 5.0f};
    record.surfId = 0xFFFF;
    SendFoot(kRemoteId, record);
    ASSERT_TRUE(RunUntil([&] { return remote->GetFootSync().position.x == 11.0f; }, 1'000'000));

    const SyncVec3 outside[] = {{11.0f, -4000.5f, 5.0f}, {11.0f, 20.0f, 5000.0f}, {1e30f, 20.0f, 5.0f}};
    for (const SyncVec3& far : outside) {
        NetFootSync away = record;
        away.position = far;
        SendFoot(kRemoteId, away);
    }
    const uint32_t last = game->Now();
    ASSERT_TRUE(RunUntil([&] { return game->Now() - last > 3300; }, 5'000'000));
    // Three refusals of one kind: its first line, the others counted (written at the end).
    EXPECT_EQ(LogLines("on-foot record: place of"), 1);
    CountedLogLine_Flush();
    EXPECT_EQ(LogLines("on-foot record: place of"), 2);
    EXPECT_EQ(LogLines("refused (3 times)"), 1);
    EXPECT_FLOAT_EQ(remote->GetFootSync().position.x, 11.0f);
    EXPECT_FLOAT_EQ(remote->GetFootSync().position.z, 5.0f);
    EXPECT_TRUE(remote->IsStale());
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 11.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 20.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().z, 5.0f);

    SendSpawned(kRemoteId, NetPlayersPedWorld::kSkin, 1.0f, 2.0f, -1e30f);
    ASSERT_TRUE(RunUntil([&] { return Logged("RPC_PLAYER_SPAWNED: place of -1e+30"); }, 1'000'000));
    EXPECT_EQ(remote->GetPed(), ped);
    DebugLog_SetSink(nullptr);
    gLog.clear();
}

TEST_F(NetPlayers, ThePlayerCallsMakeHoldKillAndRemoveRemotePlayersAndRefuseBadOnes)
{
    JoinWithLocalPed();
    DebugLog_SetSink(CaptureLog);
    gLog.clear();
    const int32_t pedsWithLocal = CPools::GetPedPool()->GetUsedCount();
    EXPECT_EQ(NetGame_GetProgress().othersInGame, 0u);
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(CPools::GetPedPool()->GetUsedCount(), pedsWithLocal + 1);
    EXPECT_EQ(NetGame_GetProgress().othersInGame, 1u) << "another player in the game, for the app's thread";

    // A passenger record for a vehicle that is not here changes nothing.
    BitStream passengerPacket;
    BitStream_WriteU8(passengerPacket, PACKET_PASSENGER_SYNC);
    BitStream_WriteU16(passengerPacket, kRemoteId);
    NetPassengerSync passengerRecord;
    passengerRecord.vehicleId = 5;
    passengerRecord.seat = 1;
    SyncRecord_Write(passengerPacket, passengerRecord);
    server->SendPacket(passengerPacket, Client(), 7);
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(remote->GetState(), CNetRemotePlayer::kStateNone);
    EXPECT_EQ(remote->GetVehicleId(), 0xFFFF);

    // Held by the server: no record moves it; pads stay cleared.
    SendPlayerOnly(RPC_PLAYER_FORCE_STATE, kRemoteId);
    ASSERT_TRUE(RunUntil([&] { return remote->GetState() == CNetRemotePlayer::kStateHeld; }, 1'000'000));
    // Reset: it dies here.
    SendPlayerOnly(RPC_PLAYER_SYNC_RESET, kRemoteId);
    ASSERT_TRUE(RunUntil([&] { return remote->GetState() == CNetRemotePlayer::kStateDead; }, 1'000'000));
    EXPECT_EQ(remote->GetPed()->m_health, 0.0f);

    // Refused: a spawn at a point that is not a number, a join with the local id, a
    // second join of the same id replaces the first without losing its ped.
    SendSpawned(kRemoteId, NetPlayersPedWorld::kSkin, std::nanf(""), 0.0f, 0.0f);
    SendJoined(game->GetLocalPlayerId(), "Impostor");
    SendJoined(kRemoteId, "Again");
    ASSERT_TRUE(RunUntil([&] { return Remote() && std::string(Remote()->GetName()) == "Again"; }, 1'000'000));
    EXPECT_EQ(game->GetPlayerPool()->GetAt(game->GetLocalPlayerId()), nullptr);
    EXPECT_TRUE(Logged("RPC_PLAYER_SPAWNED: place of nan"));
    EXPECT_EQ(Remote()->GetPed(), nullptr);
    EXPECT_EQ(CPools::GetPedPool()->GetUsedCount(), pedsWithLocal);
    EXPECT_EQ(NetGame_GetProgress().othersInGame, 0u) << "joined but not in the world";

    SendSpawned(kRemoteId, NetPlayersPedWorld::kSkin, 1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(RunUntil([&] { return Remote()->GetPed(); }, 1'000'000));
    EXPECT_EQ(NetGame_GetProgress().othersInGame, 1u);
    SendPlayerOnly(RPC_PLAYER_PED_REMOVE, kRemoteId);
    ASSERT_TRUE(RunUntil([&] { return !Remote()->GetPed(); }, 1'000'000));
    EXPECT_EQ(NetGame_GetProgress().othersInGame, 0u) << "its ped removed";
    SendSpawned(kRemoteId, NetPlayersPedWorld::kSkin, 1.0f, 2.0f, 3.0f);
    BitStream left;
    BitStream_WriteU16(left, kRemoteId);
    BitStream_WriteU8(left, 0);
    server->SendCall(RPC_PLAYER_LEFT, left, Client());
    ASSERT_TRUE(RunUntil([&] { return !Remote(); }, 1'000'000));
    EXPECT_EQ(CPools::GetPedPool()->GetUsedCount(), pedsWithLocal);
    EXPECT_EQ(CPlayerInfo::Players[kRemoteId].ped, nullptr);
    EXPECT_EQ(NetGame_GetProgress().othersInGame, 0u) << "gone";
    EXPECT_FALSE(Logged("has no handler"));
    DebugLog_SetSink(nullptr);
    gLog.clear();
}

TEST_F(NetPlayers, ARemotePedTakesItsSkinOnceLoadedAndAnUnknownSkinIsSaid)
{
    struct Case {
        int32_t skin;
        bool loaded;
        bool known;
    };
    const Case cases[] = {{NetPlayersPedWorld::kSkin, true, true}, {NetPlayersPedWorld::kSkin, false, true},
                          {9999, false, false}, {-3, false, false}};
    JoinWithLocalPed();
    SendJoined(kRemoteId, "Remote_Guy");
    ASSERT_TRUE(RunUntil([&] { return Remote(); }, 1'000'000));
    for (const Case& c : cases) {
        services.chat.clear();
        CStreaming::ms_records[NetPlayersPedWorld::kSkin].loadState =
            c.loaded ? STREAMSTATE_LOADED : STREAMSTATE_NOT_LOADED;
        SendSpawned(kRemoteId, c.skin, 10.0f, 20.0f, 5.0f);
        for (int i = 0; i < 5; ++i)
            Frame();
        CPlayerPed* ped = Remote()->GetPed();
        ASSERT_NE(ped, nullptr) << c.skin;
        EXPECT_EQ(services.SaidChat("Can't find skin " + std::to_string(c.skin)), !c.known) << c.skin;
        EXPECT_EQ(ped->m_modelIndex == NetPlayersPedWorld::kSkin, c.known && c.loaded) << c.skin;
        if (c.known && !c.loaded) {
            // Loaded later (the request taken back first: this world streams nothing): the
            // next frame of a player with records swaps it in.
            EXPECT_EQ(CStreaming::ms_records[NetPlayersPedWorld::kSkin].loadState, STREAMSTATE_QUEUED);
            CStreaming::RemoveModel(NetPlayersPedWorld::kSkin);
            CStreaming::ms_records[NetPlayersPedWorld::kSkin].loadState = STREAMSTATE_LOADED;
            NetFootSync record;
            record.position = {10.0f, 20.0f, 5.0f};
            record.surfId = 0xFFFF;
            Remote()->StoreOnFootSync(record, 0, game->Now());
            Frame();
            EXPECT_EQ(ped->m_modelIndex, NetPlayersPedWorld::kSkin);
        }
    }
}

// ---- The local player's records -------------------------------------------------------

TEST_F(NetPlayers, TheLocalPlayersOnFootRecordsDecodeToItsPedAtTheirRates)
{
    JoinWithLocalPed(100.0f, 200.0f, 10.0f);
    localPed->m_health = 99.9f;
    localPed->m_armour = 0.5f;

    // Standing still, no input: one unchanged record at most every 500 ms, also while
    // the ped's rotation drifts by less than the records' noise floor.
    const int stillFrames = 61;
    for (int i = 0; i < stillFrames; ++i) {
        localPed->GetMatrix().SetRotateZKeepPos(1e-6f * static_cast<float>(i % 3));
        Frame();
    }
    auto still = TakeSent(PACKET_FOOT_SYNC);
    ASSERT_GE(still.size(), 3u);
    EXPECT_LE(still.size(), 5u);
    for (const auto& bytes : still) {
        BitStream in(bytes.data() + 1, static_cast<int>(bytes.size()) - 1, false);
        NetFootSync record;
        ASSERT_TRUE(SyncRecord_Read(in, &record));
        EXPECT_EQ(record.position.x, 100.0f);
        EXPECT_EQ(record.position.y, 200.0f);
        EXPECT_EQ(record.position.z, 10.0f);
        EXPECT_EQ(record.health, 99);
        EXPECT_EQ(record.armour, 0);
    }

    // Input that changes every frame goes out every frame, within the interval.
    for (int i = 0; i < 20; ++i) {
        CPad::GetPad(0)->currentState.channels[0] = (i % 2) ? 100 : 0;
        Frame();
    }
    CPad::GetPad(0)->currentState.Clear();
    for (int i = 0; i < 3; ++i)
        Frame();
    const auto steered = TakeSent(PACKET_FOOT_SYNC);
    EXPECT_GE(steered.size(), 20u);
    EXPECT_LE(steered.size(), 22u);

    // Walking: a record every time the interval (the server's, plus a millisecond per
    // player ped present) has passed.
    const uint32_t interval = game->GetServerSettings().onFootSyncInterval + 1;
    const int framesPerRecord = static_cast<int>(interval / 35 + 1);
    const int walkFrames = 30;
    std::vector<float> xs;
    for (int i = 0; i < walkFrames; ++i) {
        localPed->GetMatrix().position.x += 0.2f;
        localPed->m_moveSpeed = CVector(0.12f, 0.0f, 0.0f);
        xs.push_back(localPed->GetPosition().x);
        Frame();
    }
    for (int i = 0; i < 3; ++i)
        Frame();  // the last records arrive
    auto walking = TakeSent(PACKET_FOOT_SYNC);
    EXPECT_NEAR(static_cast<double>(walking.size()), walkFrames / framesPerRecord, 2.0);
    for (const auto& bytes : walking) {
        BitStream in(bytes.data() + 1, static_cast<int>(bytes.size()) - 1, false);
        NetFootSync record;
        ASSERT_TRUE(SyncRecord_Read(in, &record));
        EXPECT_NE(std::find(xs.begin(), xs.end(), record.position.x), xs.end()) << record.position.x;
        EXPECT_FLOAT_EQ(record.moveSpeed.x, 0.12f);
    }
}

TEST_F(NetPlayers, TheAimRecordGoesOutFasterWhileAiming)
{
    struct Case {
        int32_t state;
        bool atLeast;  // interval: at least (aiming) or more than (idle) these ms
        uint32_t ms;
    };
    const Case cases[] = {{PED_STATE_IDLE, false, 1000}, {PED_STATE_ATTACK, true, 201}, {PED_STATE_AIM_GUN, true, 201}};
    JoinWithLocalPed();
    for (const Case& c : cases) {
        localPed->m_state = c.state;
        // Each case starts just after a record went out (the idle one is due at once).
        for (int i = 0; i < 3; ++i)
            Frame();
        TakeSent(PACKET_AIM_SYNC);
        int expected = 0;
        const auto aims = SentOverFrames(PACKET_AIM_SYNC, 91, c.ms, c.atLeast, &expected);
        EXPECT_NEAR(static_cast<double>(aims.size()), expected, 1.0) << c.state;
        for (const auto& bytes : aims)
            EXPECT_EQ(bytes.size(), 1u + NetAimSync::kBytes);
    }
    localPed->m_state = PED_STATE_IDLE;
}

// A remote player's aim record in our camera's terms: its mode (the sender's free aim 53
// is our 46), front, source and the field of view from the zoom bits (35 to 70 degrees;
// the weapon-state bits above them do not count).
TEST_F(NetPlayers, TheAimRecordBecomesTheCamerasAimInOurModeAndFieldOfView)
{
    struct Case {
        uint8_t mode, zoomByte;
        uint16_t cameraMode;
        float fov;
    };
    const Case cases[] = {{53, 0, 46, 35.0f}, {7, 63, 7, 70.0f}, {46, 18, 46, 45.0f}, {4, 0xC0 | 63, 4, 70.0f}};
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    CCam& cam = gCamera.ActiveCam();
    const uint16_t modeBefore = cam.mode;
    const CVector frontBefore = cam.front, sourceBefore = cam.source;
    const float fovBefore = cam.fov;
    for (const Case& c : cases) {
        NetAimSync aim;
        aim.cameraMode = c.mode;
        aim.front = {0.6f, -0.8f, 0.0f};
        aim.source = {7.0f, 8.0f, 9.5f};
        aim.zoomAndWeaponState = c.zoomByte;
        remote->StoreAimSync(aim);
        remote->ApplyAim();
        EXPECT_EQ(cam.mode, c.cameraMode) << int(c.mode);
        EXPECT_NEAR(cam.fov, c.fov, 1e-4) << int(c.zoomByte);
        EXPECT_EQ(cam.front, CVector(0.6f, -0.8f, 0.0f));
        EXPECT_EQ(cam.source, CVector(7.0f, 8.0f, 9.5f));
    }
    cam.mode = modeBefore;
    cam.front = frontBefore;
    cam.source = sourceBefore;
    cam.fov = fovBefore;
}

// The test server's scripted player sends its camera as a client does, at least once a
// second: behind it, looking the way it walks (north, then east), in the on-foot view.
TEST_F(NetPlayers, TheTestServersScriptedPlayerSendsItsCameraEverySecond)
{
    JoinWithLocalPed(0.0f, 0.0f, 1.0f);
    std::string problem;
    const std::optional<RemotePlayerPlan> plan = RemotePlayerPlan::Parse(
        "Walker," + std::to_string(NetPlayersPedWorld::kSkin) + ",0,0,1:walk 0,14,1;walk 14,14,1", &problem);
    ASSERT_TRUE(plan) << problem;
    RemotePlayers others(*server, {*plan});
    others.Meet(Client());
    constexpr uint16_t kWalker = RemotePlayers::kFirstPlayerId;
    struct Aim {
        double at;
        NetAimSync record;
    };
    std::vector<Aim> aims;
    // Ten seconds north, ten east, in the fixture's frames; each new aim record as it lands
    // (the camera moves along with the walker, so each one differs).
    const int64_t start = gMicros;
    while (gMicros - start < 20'000'000) {
        others.Run((gMicros - start) / 1e6);
        Frame();
        const CNetRemotePlayer* walker = game->GetPlayerPool()->GetAt(kWalker);
        if (!walker || !walker->GetPed())
            continue;
        const NetAimSync& aim = walker->GetAimSync();
        if (aim.cameraMode != 0 && (aims.empty() || std::memcmp(&aims.back().record.source, &aim.source,
                                                                 sizeof aim.source) != 0))
            aims.push_back({(gMicros - start) / 1e6, aim});
    }
    ASSERT_GE(aims.size(), 18u) << "a walker's camera every second";
    for (size_t k = 1; k < aims.size(); ++k)
        EXPECT_LE(aims[k].at - aims[k - 1].at, 1.15) << "record " << k;
    for (const Aim& aim : aims) {
        SCOPED_TRACE(aim.at);
        EXPECT_EQ(aim.record.cameraMode, 4);
        const SyncVec3& f = aim.record.front;
        if (aim.at > 1.0 && aim.at < 9.0) {
            EXPECT_NEAR(f.y, 1.0f, 1e-4f) << "north";
        }
        if (aim.at > 11.0 && aim.at < 19.0) {
            EXPECT_NEAR(f.x, 1.0f, 1e-4f) << "east";
        }
        EXPECT_EQ(aim.record.aspect, 84);
    }
}

// What a remote ped's control step saw of pad 0, the active camera record and the focus.
struct RemoteStepSeen {
    int calls = 0;
    int16_t upDown = 0;
    uint16_t mode = 0;
    CVector front, source;
    float fov = 0.0f;
    int32_t focus = -1;
    bool ownPedIsOurs = false;
};
RemoteStepSeen gRemoteStepSeen;
bool (*gPoolBeginControl)(CEntity*) = nullptr;
CPlayerPed* gOwnPedForProbe = nullptr;

bool ProbeRemoteStep(CEntity* entity)
{
    const bool remote = gPoolBeginControl(entity);
    if (remote) {
        RemoteStepSeen& seen = gRemoteStepSeen;
        const CCam& cam = gCamera.ActiveCam();
        ++seen.calls;
        seen.upDown = CPad::GetPad(0)->currentState.channels[1];
        seen.mode = cam.mode;
        seen.front = cam.front;
        seen.source = cam.source;
        seen.fov = cam.fov;
        seen.focus = CPlayerInfo::FocusPlayer;
        seen.ownPedIsOurs = GetOwnPlayerPed() == gOwnPedForProbe;
    }
    return remote;
}

// The world's control step of a remote player's ped runs on that player's pad, aim and
// focus: the ped walks along its aim record's view (the view-relative walk of a
// player-turned camera), whichever way our camera looks; afterwards pad 0, our camera's
// aim and the focus are as they were, and our own ped is ours all along.
TEST_F(NetPlayers, ARemotePedsControlStepRunsOnItsPadAndAimAndLeavesOursAsTheyWere)
{
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    CPlayerPed* ped = remote->GetPed();
    ASSERT_NE(CWorld::ms_processHooks.beginControl, nullptr) << "the pool swaps the world's control steps";
    gPoolBeginControl = CWorld::ms_processHooks.beginControl;
    CWorld::ms_processHooks.beginControl = ProbeRemoteStep;
    gOwnPedForProbe = localPed;
    gRemoteStepSeen = RemoteStepSeen{};

    CCam& cam = gCamera.ActiveCam();
    const uint16_t modeBefore = cam.mode;
    const CVector frontBefore = cam.front, sourceBefore = cam.source;
    const float fovBefore = cam.fov;
    CEntity* const targetBefore = cam.targetEntity;
    cam.mode = 4;
    cam.front = CVector(0.0f, -1.0f, 0.0f);
    cam.source = CVector(1.0f, 2.0f, 3.0f);
    cam.fov = 70.0f;
    cam.SetTargetEntity(localPed);
    const int32_t focusBefore = CPlayerInfo::FocusPlayer;
    CPad::GetPad(0)->currentState.channels[1] = 77;

    NetFootSync walk;
    walk.upDown = -128;
    walk.position = {10.0f, 20.0f, 5.0f};
    walk.surfId = 0xFFFF;
    float headings[2] = {};
    const SyncVec3 fronts[2] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    for (int k = 0; k < 2; ++k) {
        NetAimSync aim;
        aim.cameraMode = 53;
        aim.front = fronts[k];
        aim.source = {10.0f, 17.0f, 6.5f};
        aim.zoomAndWeaponState = 63;
        remote->StoreAimSync(aim);
        remote->StoreOnFootSync(walk, 0, game->Now());
        remote->Process(game->Now());
        CWorld::ProcessEntity(ped);
        headings[k] = ped->m_targetHeading;

        const RemoteStepSeen& seen = gRemoteStepSeen;
        EXPECT_EQ(seen.calls, k + 1);
        EXPECT_EQ(seen.upDown, -128) << "the step read the remote player's pad";
        EXPECT_EQ(seen.mode, 46);
        EXPECT_EQ(seen.front, CVector(fronts[k].x, fronts[k].y, fronts[k].z));
        EXPECT_EQ(seen.source, CVector(10.0f, 17.0f, 6.5f));
        EXPECT_NEAR(seen.fov, 70.0f, 1e-4);
        EXPECT_EQ(seen.focus, kRemoteId);
        EXPECT_TRUE(seen.ownPedIsOurs);

        EXPECT_EQ(CPad::GetPad(0)->currentState.channels[1], 77);
        EXPECT_EQ(cam.mode, 4);
        EXPECT_EQ(cam.front, CVector(0.0f, -1.0f, 0.0f));
        EXPECT_EQ(cam.source, CVector(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(cam.fov, 70.0f);
        EXPECT_EQ(CPlayerInfo::FocusPlayer, focusBefore);
        EXPECT_EQ(CPlayerInfo::LentFocusOwner, -1);
    }
    // A quarter turn of the aim turns the walk a quarter turn.
    float turn = std::fabs(headings[1] - headings[0]);
    if (turn > 3.1415927f)
        turn = 2.0f * 3.1415927f - turn;
    EXPECT_NEAR(turn, 3.1415927f / 2.0f, 0.01f) << headings[0] << " " << headings[1];

    // Our own ped's step is ours.
    CWorld::ProcessEntity(localPed);
    EXPECT_EQ(gRemoteStepSeen.calls, 2);

    CWorld::ms_processHooks.beginControl = gPoolBeginControl;
    cam.SetTargetEntity(targetBefore);
    cam.mode = modeBefore;
    cam.front = frontBefore;
    cam.source = sourceBefore;
    cam.fov = fovBefore;
}

// ---- Hits between players -------------------------------------------------------------

TEST_F(NetPlayers, AHitOnARemotePlayerLeavesAsTheDamageReportOnceAndIsNotApplied)
{
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(102.0f, 200.0f, 10.0f);
    ASSERT_NE(remote, nullptr);
    std::vector<ReceivedCall> reports;
    server->RegisterCall(RPC_DAMAGE, [&](const ReceivedCall& call) { reports.push_back(call); });
    CPlayerPed* ped = remote->GetPed();

    struct Case {
        CPed* victim;
        CEntity* damager;
        bool taken;
    };
    const Case cases[] = {{ped, localPed, false}, {localPed, ped, true}};
    for (const Case& c : cases) {
        const float healthBefore = c.victim->m_health;
        EXPECT_FALSE(c.victim->ApplyDamage(c.damager, WEAPONTYPE_PISTOL, PED_BODY_TORSO, 0, 25.0f));
        EXPECT_EQ(c.victim->m_health, healthBefore) << c.taken;
        for (int i = 0; i < 10; ++i)
            Frame();
        ASSERT_EQ(reports.size(), 1u) << c.taken;
        BitStream in(reports[0].parameters.data(), static_cast<int>(reports[0].parameters.size()), false);
        EXPECT_EQ(in.ReadBit(), c.taken);
        uint16_t who = 0;
        uint32_t amountBits = 0, weapon = 0, part = 0;
        ASSERT_TRUE(BitStream_ReadU16(in, &who));
        ASSERT_TRUE(BitStream_ReadU32(in, &amountBits));
        ASSERT_TRUE(BitStream_ReadU32(in, &weapon));
        ASSERT_TRUE(BitStream_ReadU32(in, &part));
        float amount;
        memcpy(&amount, &amountBits, sizeof amount);
        EXPECT_EQ(who, kRemoteId);
        EXPECT_EQ(amount, 25.0f);
        EXPECT_EQ(weapon, static_cast<uint32_t>(WEAPONTYPE_PISTOL));
        EXPECT_EQ(part, static_cast<uint32_t>(PED_BODY_TORSO));
        reports.clear();
    }
}

TEST_F(NetPlayers, TheLocalPedsShotIsReportedWithWhatItHit)
{
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(110.0f, 200.0f, 10.0f);
    ASSERT_NE(remote, nullptr);
    ASSERT_NE(CWeapon::ms_services.sendShotSync, nullptr);
    CColPoint contact{};
    contact.point = CVector(110.0f, 200.5f, 11.0f);
    const CVector from(100.0f, 200.0f, 11.0f);
    struct Case {
        CPed* shooter;
        CEntity* hit;
        const CColPoint* contact;
        int records;
        uint8_t hitType;
        uint16_t hitId;
    };
    const Case cases[] = {
        {localPed, remote->GetPed(), &contact, 1, NetShotSync::kHitPed, kRemoteId},
        {localPed, nullptr, nullptr, 1, NetShotSync::kHitNone, 0xFFFF},
        {remote->GetPed(), localPed, &contact, 0, 0, 0},  // not ours to report
    };
    for (const Case& c : cases) {
        CWeapon::ms_services.sendShotSync(c.shooter, c.hit, from, from, c.contact, 24);
        for (int i = 0; i < 5; ++i)
            Frame();
        const auto shots = TakeSent(PACKET_SHOT_SYNC);
        ASSERT_EQ(static_cast<int>(shots.size()), c.records) << int(c.hitType);
        if (!c.records)
            continue;
        BitStream in(shots[0].data() + 1, static_cast<int>(shots[0].size()) - 1, false);
        NetShotSync shot;
        ASSERT_TRUE(SyncRecord_Read(in, &shot));
        EXPECT_EQ(shot.hitType, c.hitType);
        EXPECT_EQ(shot.hitId, c.hitId);
        EXPECT_EQ(shot.origin.x, 100.0f);
        EXPECT_EQ(shot.weapon, 24);
        if (c.hit) {
            EXPECT_EQ(shot.hitPoint.y, 200.5f);
            EXPECT_NEAR(shot.hitPointLocal.z, 11.0f - 10.0f, 1e-4);
        }
    }
}

// The jet of the car the local player drives reports the server object it reaches as a
// shot of weapon 69 at that object, at most once per 501 ms; a jet of another car, or one
// that reaches nothing, reports nothing.
TEST_F(NetPlayers, TheDrivenCarsWaterJetReportsTheServerObjectItReaches)
{
    JoinWithLocalPed();
    constexpr int32_t kBarrierModel = 985;
    CColModel barrierCol;
    CSimpleModelInfo* barrier = LoadedBoxModel(kBarrierModel, barrierCol, 1.0f, 1.7f);
    game->GetObjectPool()->New(7, kBarrierModel, 110.0f, 200.0f, 10.0f, 0.0f, 0.0f, 0.0f, services);
    ASSERT_NE(game->GetObjectPool()->GetAt(7), nullptr);

    CVehicle truck(1);
    truck.m_driver = localPed;
    CWaterCannons::Initialise();
    CWaterCannon& jet = CWaterCannons::ms_cannons[0];
    struct Case {
        const char* what;
        uintptr_t owner;
        float jetX;
        uint32_t now;
        int records;
    };
    const uintptr_t ours = reinterpret_cast<uintptr_t>(&truck);
    const Case cases[] = {
        {"reaching the object", ours, 110.0f, 50000, 1},
        {"again 500 ms later", ours, 110.0f, 50500, 0},
        {"again 501 ms later", ours, 110.0f, 50501, 1},
        {"another car's jet", ours + 8, 110.0f, 60000, 0},
        {"short of the object", ours, 90.0f, 70000, 0},
    };
    for (const Case& c : cases) {
        jet.owner = c.owner;
        jet.Reset(c.now);
        // Three points around the jet's end, 1 to 2 units from it: the box holds the object
        // only when the end is at the object.
        const CVector ends[3] = {{c.jetX - 2.0f, 199.0f, 9.0f}, {c.jetX + 1.0f, 201.0f, 11.0f}, {c.jetX, 200.5f, 10.0f}};
        for (int k = 0; k < 3; ++k) {
            jet.positions[k] = ends[k];
            jet.active[k] = 1;
        }
        CTimer::SetTimeInMilliseconds(c.now);
        // Seated only for the jet's test: the frames' own records are not about this car.
        localPed->m_vehicle = &truck;
        localPed->m_inVehicle = 1;
        jet.HitNetObjects();
        localPed->m_vehicle = nullptr;
        localPed->m_inVehicle = 0;
        for (int i = 0; i < 5; ++i)
            Frame();
        const auto shots = TakeSent(PACKET_SHOT_SYNC);
        ASSERT_EQ(static_cast<int>(shots.size()), c.records) << c.what;
        if (!c.records)
            continue;
        BitStream in(shots[0].data() + 1, static_cast<int>(shots[0].size()) - 1, false);
        NetShotSync shot;
        ASSERT_TRUE(SyncRecord_Read(in, &shot));
        EXPECT_EQ(shot.hitType, NetShotSync::kHitObject) << c.what;
        EXPECT_EQ(shot.hitId, 7) << c.what;
        EXPECT_EQ(shot.weapon, CWaterCannons::kShotWeapon) << c.what;
        EXPECT_EQ(shot.origin.x, 0.0f) << c.what;
    }
    CWaterCannons::Shutdown();
    truck.m_driver = nullptr;
    game->GetObjectPool()->Delete(7);
    barrier->m_colModel = nullptr;
    CStreaming::ms_records[kBarrierModel].loadState = STREAMSTATE_NOT_LOADED;
    CTimer::SetTimeInMilliseconds(0);
}

// ---- Death --------------------------------------------------------------------------

// The local ped's death reaches the server once, with the reason and killer worked out
// from its last damage; the player spawns again (one spawned call) once the game has
// revived the ped.
TEST_F(NetPlayers, TheLocalDeathReachesTheServerOnceWithItsReasonAndKillerThenThePlayerRespawns)
{
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(110.0f, 200.0f, 10.0f);
    ASSERT_NE(remote, nullptr);
    std::vector<ReceivedCall> deaths;
    server->RegisterCall(RPC_DEATH, [&](const ReceivedCall& call) { deaths.push_back(call); });
    CEntity* remotePed = remote->GetPed();

    struct Case {
        uint8_t damageType;
        CEntity* damager;
        uint8_t reason;
        uint16_t killer;
    };
    const Case cases[] = {
        {WEAPONTYPE_PISTOL, remotePed, WEAPONTYPE_PISTOL, kRemoteId},
        {WEAPONTYPE_PISTOL, nullptr, WEAPONTYPE_PISTOL, 0xFFFF},
        {51, remotePed, 51, kRemoteId},
        {50, nullptr, 50, 0xFFFF},   // run over by no driver
        {53, remotePed, 53, 0xFFFF}, // a cause of its own: no killer
        {WEAPONTYPE_PISTOL, localPed, WEAPONTYPE_PISTOL, 0xFFFF},  // not a remote player's
    };
    for (const Case& c : cases) {
        const int spawnedBefore = join->Clients()[0].spawnedCalls;
        localPed->m_lastDamageWeapon = c.damageType;
        localPed->m_lastDamageEntity = c.damager;
        localPed->m_state = PED_STATE_DEAD;
        localPed->m_health = 0.0f;
        for (int i = 0; i < 10; ++i)
            Frame();
        localPed->m_lastDamageEntity = nullptr;
        ASSERT_EQ(deaths.size(), 1u) << int(c.damageType);
        EXPECT_FALSE(game->IsLocalPlayerSpawned());
        BitStream in(deaths[0].parameters.data(), static_cast<int>(deaths[0].parameters.size()), false);
        uint8_t reason = 0;
        uint16_t killer = 0;
        ASSERT_TRUE(BitStream_ReadU8(in, &reason));
        ASSERT_TRUE(BitStream_ReadU16(in, &killer));
        EXPECT_EQ(reason, c.reason) << int(c.damageType);
        EXPECT_EQ(killer, c.killer) << int(c.damageType);
        deaths.clear();

        // No spawn before the game has revived the ped (health above 0).
        localPed->m_state = PED_STATE_IDLE;
        for (int i = 0; i < 5; ++i)
            Frame();
        EXPECT_FALSE(game->IsLocalPlayerSpawned());
        localPed->m_health = 100.0f;
        ASSERT_TRUE(RunUntil([&] { return join->Clients()[0].spawnedCalls == spawnedBefore + 1; }, 1'000'000));
        EXPECT_TRUE(game->IsLocalPlayerSpawned());
        EXPECT_TRUE(deaths.empty());
    }
}

// Every player call of the server, and the local player's spectating and weapon calls,
// has its handler now.
TEST_F(NetPlayers, NoneOfThePlayerCallsIsLeftPending)
{
    JoinWithLocalPed();
    DebugLog_SetSink(CaptureLog);
    for (uint8_t call : {RPC_PLAYER_JOINED, RPC_PLAYER_LEFT, RPC_PLAYER_SPAWNED, RPC_PLAYER_PED_REMOVE,
                         RPC_ENTER_VEHICLE, RPC_EXIT_VEHICLE, RPC_PLAYER_SYNC_RESET, RPC_PLAYER_FORCE_STATE,
                         RPC_SET_SPECTATING, RPC_SPECTATE_PLAYER, RPC_SPECTATE_VEHICLE, RPC_GIVE_WEAPON,
                         RPC_RESET_WEAPONS, RPC_SET_AMMO, RPC_SET_ARMED_WEAPON}) {
        BitStream s;
        for (int i = 0; i < 16; ++i)
            BitStream_WriteU32(s, 0);  // long enough for every layout; id 0 everywhere
        gLog.clear();
        server->SendCall(call, s, Client());
        for (int i = 0; i < 6; ++i)
            Frame();
        EXPECT_FALSE(Logged("has no handler")) << int(call);
    }
    DebugLog_SetSink(nullptr);
    gLog.clear();
}

// The weapon slots that changed go out once in the weapons packet (ammo in 16 bits); a
// change of the game's area reaches the server once as the interior call.
TEST_F(NetPlayers, ChangedWeaponsAndAChangedAreaReachTheServerOnce)
{
    JoinWithLocalPed();
    struct AreaBack {
        ~AreaBack() { CGame::currArea = 0; }
    } areaBack;
    std::vector<ReceivedCall> areas;
    server->RegisterCall(RPC_INTERIOR_CHANGED, [&](const ReceivedCall& call) { areas.push_back(call); });
    for (int i = 0; i < 5; ++i)
        Frame();
    TakeSent(PACKET_WEAPONS_UPDATE);

    localPed->m_weapons[2].m_type = WEAPONTYPE_PISTOL;
    localPed->m_weapons[2].m_ammoTotal = 70000;
    localPed->m_weapons[5].m_type = 31;
    localPed->m_weapons[5].m_ammoTotal = 50;
    CGame::currArea = 3;
    for (int i = 0; i < 8; ++i)
        Frame();
    const auto sent = TakeSent(PACKET_WEAPONS_UPDATE);
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t> expected = {PACKET_WEAPONS_UPDATE, 0xFF, 0xFF, 0xFF, 0xFF,
                                           2, WEAPONTYPE_PISTOL, 70000 & 0xFF, (70000 >> 8) & 0xFF,
                                           5, 31, 50, 0};
    EXPECT_EQ(sent[0], expected);
    ASSERT_EQ(areas.size(), 1u);
    ASSERT_EQ(areas[0].parameters.size(), 1u);
    EXPECT_EQ(areas[0].parameters[0], 3);

    // Only the slot that changed; nothing once all is as sent.
    localPed->m_weapons[5].m_ammoTotal = 49;
    for (int i = 0; i < 8; ++i)
        Frame();
    const auto second = TakeSent(PACKET_WEAPONS_UPDATE);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], (std::vector<uint8_t>{PACKET_WEAPONS_UPDATE, 0xFF, 0xFF, 0xFF, 0xFF, 5, 31, 49, 0}));
    EXPECT_EQ(areas.size(), 1u);
}

// ---- Spectating ---------------------------------------------------------------------

// The server's spectate calls: the camera follows the remote player's ped, the spectator
// records (camera position) reach the server at most every 101 ms instead of the on-foot
// ones, the local ped waits 20 above the camera; a spectated player who leaves gives the
// fixed view; switching off spawns the player again.
TEST_F(NetPlayers, SpectatingFollowsThePlayerSendsTheCameraAndEndsWithASpawn)
{
    JoinWithLocalPed();
    struct CameraBack {
        CameraBack() { gCamera.Init(); }
        ~CameraBack()
        {
            gCamera.Init();
            gCamera.matrix.SetIdentity();
        }
    } cameraBack;
    gCamera.matrix.position = CVector(5.0f, 6.0f, 7.0f);
    CNetRemotePlayer* remote = MakeRemote(30.0f, 30.0f, 3.0f);
    ASSERT_NE(remote, nullptr);
    NetFootSync foot;  // a player shows only once its records come (state on foot)
    foot.position = {30.0f, 30.0f, 3.0f};
    SendFoot(kRemoteId, foot);
    ASSERT_TRUE(RunUntil([&] { return remote->GetState() == CNetRemotePlayer::kStateOnFoot; }, 1'000'000));
    CNetLocalPlayer* local = game->GetPlayerPool()->GetLocalPlayer();
    const int spawnedBefore = join->Clients()[0].spawnedCalls;

    BitStream on;
    BitStream_WriteU8(on, 1);
    server->SendCall(RPC_SET_SPECTATING, on, Client(), 9);  // in order
    BitStream follow;
    BitStream_WriteU16(follow, kRemoteId);
    BitStream_WriteU8(follow, 4);
    server->SendCall(RPC_SPECTATE_PLAYER, follow, Client(), 9);  // in order
    ASSERT_TRUE(RunUntil([&] { return local->GetSpectateType() == CNetLocalPlayer::kSpectatePlayer; }, 1'000'000));
    Frame();
    EXPECT_EQ(gCamera.targetEntity, remote->GetPed());
    EXPECT_EQ(local->GetSpectatedPed(*game), remote->GetPed());
    EXPECT_FLOAT_EQ(localPed->GetPosition().z, 27.0f);

    TakeSent(PACKET_SPECTATOR_SYNC);
    TakeSent(PACKET_FOOT_SYNC);
    for (int i = 0; i < 30; ++i)  // 1050 ms
        Frame();
    const auto records = TakeSent(PACKET_SPECTATOR_SYNC);
    EXPECT_GE(records.size(), 9u);
    EXPECT_LE(records.size(), 11u);
    ASSERT_FALSE(records.empty());
    BitStream in(records.back().data() + 1, static_cast<int>(records.back().size() - 1), false);
    NetSpectatorSync record;
    ASSERT_TRUE(SyncRecord_Read(in, &record));
    EXPECT_FLOAT_EQ(record.cameraPosition.x, 5.0f);
    EXPECT_FLOAT_EQ(record.cameraPosition.z, 7.0f);
    EXPECT_TRUE(TakeSent(PACKET_FOOT_SYNC).empty());

    // The player leaves: the fixed view, free spectating.
    BitStream left;
    BitStream_WriteU16(left, kRemoteId);
    BitStream_WriteU8(left, 0);
    server->SendCall(RPC_PLAYER_LEFT, left, Client());
    ASSERT_TRUE(RunUntil([&] { return local->GetSpectateType() == CNetLocalPlayer::kSpectateFree; }, 1'000'000));
    Frame();
    EXPECT_EQ(gCamera.fixedPosition, CVector(50.0f, 50.0f, 50.0f));
    EXPECT_EQ(gCamera.fixedLookAt, CVector(60.0f, 60.0f, 60.0f));

    BitStream off;
    BitStream_WriteU8(off, 0);
    server->SendCall(RPC_SET_SPECTATING, off, Client(), 9);  // in order
    ASSERT_TRUE(RunUntil([&] { return join->Clients()[0].spawnedCalls == spawnedBefore + 1; }, 1'000'000));
    EXPECT_FALSE(local->IsSpectating());
}

// The server's spectate modes are camera modes: 2 is 15, 3 is 14, any other 4 on a player
// and 18 on a vehicle.
TEST_F(NetPlayers, TheSpectateModesTurnIntoTheCamerasModes)
{
    JoinWithLocalPed();
    struct CameraBack {
        CameraBack() { gCamera.Init(); }
        ~CameraBack()
        {
            gCamera.Init();
            gCamera.matrix.SetIdentity();
        }
    } cameraBack;
    CNetRemotePlayer* remote = MakeRemote(30.0f, 30.0f, 3.0f);
    ASSERT_NE(remote, nullptr);
    NetFootSync foot;
    foot.position = {30.0f, 30.0f, 3.0f};
    SendFoot(kRemoteId, foot);
    ASSERT_TRUE(RunUntil([&] { return remote->GetState() == CNetRemotePlayer::kStateOnFoot; }, 1'000'000));
    BitStream on;
    BitStream_WriteU8(on, 1);
    server->SendCall(RPC_SET_SPECTATING, on, Client(), 9);
    for (auto [mode, expected] : {std::pair{0, 4}, {3, 14}, {2, 15}, {9, 4}}) {
        BitStream follow;
        BitStream_WriteU16(follow, kRemoteId);
        BitStream_WriteU8(follow, static_cast<uint8_t>(mode));
        server->SendCall(RPC_SPECTATE_PLAYER, follow, Client(), 9);
        for (int i = 0; i < 6; ++i)
            Frame();
        EXPECT_EQ(gCamera.serverMode, expected) << "mode " << mode;
    }
    BitStream off;
    BitStream_WriteU8(off, 0);
    server->SendCall(RPC_SET_SPECTATING, off, Client(), 9);
    for (int i = 0; i < 6; ++i)
        Frame();
}

// A spawned remote ped carries a white ped blip on the radar; a new spawn replaces it,
// and it goes with the ped.
TEST_F(NetPlayers, ARemotePedCarriesARadarBlipThatGoesWithIt)
{
    JoinWithLocalPed();
    CNetRemotePlayer* remote = MakeRemote(10.0f, 20.0f, 5.0f);
    ASSERT_NE(remote, nullptr);
    ASSERT_EQ(services.entityBlips.size(), 1u);
    EXPECT_EQ(services.entityBlips[0].kind, 2);
    EXPECT_EQ(services.entityBlips[0].entity, remote->GetPed());
    EXPECT_EQ(services.entityBlips[0].colour, 0xFFFFFFFFu);
    EXPECT_EQ(services.entityBlips[0].display, 2);
    const unsigned first = remote->GetBlip();
    EXPECT_NE(first, 0u);

    SendSpawned(kRemoteId, NetPlayersPedWorld::kSkin, 11.0f, 20.0f, 5.0f);
    ASSERT_TRUE(RunUntil([&] { return services.entityBlips.size() == 2; }, 1'000'000));
    EXPECT_EQ(services.blipsRemoved, std::vector<unsigned>{first});
    EXPECT_EQ(services.entityBlips[1].entity, remote->GetPed());

    const unsigned second = remote->GetBlip();
    SendPlayerOnly(RPC_PLAYER_PED_REMOVE, kRemoteId);
    ASSERT_TRUE(RunUntil([&] { return !remote->GetPed(); }, 1'000'000));
    EXPECT_EQ(services.blipsRemoved, (std::vector<unsigned>{first, second}));
    EXPECT_EQ(remote->GetBlip(), 0u);
}

// The server's weapon calls on the local ped: a weapon given is armed with its ammo, the
// ammo set, the armed weapon chosen by type, all taken away; a weapon beyond the table or
// without a model gives nothing.
TEST_F(NetPlayers, TheServersWeaponCallsArmTheLocalPed)
{
    JoinWithLocalPed();
    // The pistol's model: one the test world has loaded (the ped model stands in).
    CWeaponInfo* pistol = CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL);
    struct ModelBack {
        CWeaponInfo* info;
        int32_t model;
        ~ModelBack() { info->m_modelId = model; }
    } modelBack{pistol, pistol->m_modelId};
    pistol->m_modelId = NetPlayersPedWorld::kSkin;
    const auto send = [&](uint8_t call, std::initializer_list<std::pair<int, uint32_t>> fields) {
        BitStream s;
        for (const auto& [bits, value] : fields) {
            if (bits == 8)
                BitStream_WriteU8(s, static_cast<uint8_t>(value));
            else if (bits == 16)
                BitStream_WriteU16(s, static_cast<uint16_t>(value));
            else
                BitStream_WriteU32(s, value);
        }
        server->SendCall(call, s, Client(), 9);
        for (int i = 0; i < 6; ++i)
            Frame();
    };
    const auto hasType = [&](int32_t type) {
        for (const CWeapon& w : localPed->m_weapons)
            if (w.m_type == type)
                return true;
        return false;
    };

    // The app's thread sees the spawned player armed once the give lands, not before.
    ASSERT_TRUE(NetGame_GetProgress().localSpawned);
    EXPECT_FALSE(NetGame_GetProgress().armed);
    send(RPC_GIVE_WEAPON, {{32, WEAPONTYPE_PISTOL}, {32, 40}});
    EXPECT_EQ(localPed->GetWeapon().m_type, WEAPONTYPE_PISTOL);
    EXPECT_TRUE(NetGame_GetProgress().armed);
    EXPECT_EQ(localPed->GetWeapon().m_ammoTotal, 40);
    send(RPC_SET_AMMO, {{8, WEAPONTYPE_PISTOL}, {16, 7}});
    EXPECT_EQ(localPed->GetWeapon().m_ammoTotal, 7);
    localPed->SetCurrentWeaponSlot(0);
    send(RPC_SET_ARMED_WEAPON, {{32, WEAPONTYPE_PISTOL}});
    EXPECT_EQ(localPed->GetWeapon().m_type, WEAPONTYPE_PISTOL);

    // Refused or ignored: beyond the table, without a model (the bat has none here).
    CWeaponInfo* bat = CWeaponInfo::GetWeaponInfo(WEAPONTYPE_BASEBALLBAT);
    ASSERT_LT(bat->m_modelId, 1);
    send(RPC_GIVE_WEAPON, {{32, 47}, {32, 10}});
    send(RPC_GIVE_WEAPON, {{32, WEAPONTYPE_BASEBALLBAT}, {32, 1}});
    send(RPC_SET_ARMED_WEAPON, {{32, 200}});
    EXPECT_FALSE(hasType(WEAPONTYPE_BASEBALLBAT));
    EXPECT_EQ(localPed->GetWeapon().m_type, WEAPONTYPE_PISTOL);

    send(RPC_RESET_WEAPONS, {});
    EXPECT_FALSE(hasType(WEAPONTYPE_PISTOL));
    EXPECT_FALSE(NetGame_GetProgress().armed) << "the reset took them all";
}

// ---- Marker gates ---------------------------------------------------------------------

// Three posts of a gate found: the fourth completes the parallelogram, whichever of the
// three is nearest; z is the nearest post's.
TEST(NetMarkerGate, TheVirtualFourthPostCompletesTheParallelogram)
{
    struct Case {
        CVector p0, p1, p2, corner;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 4, 2}, {6, 0, 3}, {6, 4, 1}},
        {{0, 4, 0}, {0, 0, 0}, {6, 0, 0}, {6, 4, 0}},
        {{6, 0, 5}, {0, 4, 0}, {0, 0, 0}, {6, 4, 5}},
        {{10, 10, 0}, {12, 10, 0}, {10, 13, 0}, {12, 13, 0}},
    };
    for (const Case& c : cases) {
        const CVector corner = NetMarkerGate_VirtualPost(c.p0, c.p1, c.p2);
        EXPECT_FLOAT_EQ(corner.x, c.corner.x) << c.p0.x << "," << c.p0.y;
        EXPECT_FLOAT_EQ(corner.y, c.corner.y) << c.p0.x << "," << c.p0.y;
        EXPECT_FLOAT_EQ(corner.z, c.corner.z) << c.p0.x << "," << c.p0.y;
    }
}

}  // namespace
