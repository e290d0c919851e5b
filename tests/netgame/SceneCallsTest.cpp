// The server's calls that stage scenes, sent by the test server to a joined net game: chat
// lines and the chat's switches, the clock and the weather, player colours, animations
// applied to and cleared from the local player's ped, objects attached to it, the server's
// own peds moved, turned and hurt, and the custom call's lists for the app's screens and its
// switches.

#include "tests/netgame/NetGameTestSupport.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/Hud.h"
#include "netgame/NetIds.h"
#include "src/renderer/Weather.h"
#include "netgame/NetServerFlags.h"
#include "netgame/NetTextPools.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetWorldPools.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Clock.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/touch/TouchLayout.h"
#include "src/world/RouteNodes.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedTestSupport.h"
#include "tools/testserver/SceneCallScript.h"
#include "transport/BitStream.h"

namespace {

using namespace nettest;

constexpr int32_t kSceneHatModel = 1900;  // a simple model, loaded

// The ped world (engine, pools, animations, one ped model) under the net game.
struct ScenePedWorld : PedWorld {
    // gtest leaves TestBody pure virtual, so the fixture needs this empty body before SetUp can
    // build it as a plain object inside another fixture.
    void TestBody() override {}
    using PedWorld::kPedModel;
};

// Records what reaches the ped's applied animation.
struct SceneServices : RecordingServices {
    // In the order they arrive. A request whose animation was not found lands here too, with
    // pending false.
    std::vector<NetAppliedAnimation> requests;
    std::vector<int> times;
    // Keeps a copy and passes nothing on, so the tests read what the net game asked for and not
    // what a ped made of it.
    void HandAppliedAnimationToPed(CPed*, const NetAppliedAnimation& request) override { requests.push_back(request); }
    void HandAppliedAnimationTimeToPed(CPed*, int time) override { times.push_back(time); }
};

// Joins a line's segments and drops their colours; a line without segments gives an empty string.
std::string SceneLineText(const std::vector<ChatSegment>& line)
{
    std::string text;
    for (const ChatSegment& s : line)
        text += s.text;
    return text;
}

// A joined and spawned client whose local ped stands in a ped world, with its services recorded in
// scene. SetUp keeps the globals these calls may switch and TearDown puts them back, because they
// are static and would otherwise leak into the next test. Each test sends calls through Send and
// then reads the ped, the chat, the pools or the recorded requests.
class SceneCalls : public NetGameFixture {
protected:
    void SetUp() override
    {
        // The ped world is built before the net game and destroyed after it, so its pools are
        // there for the net game's whole life.
        peds.emplace();
        NetGameFixture::SetUp();
        // The places in the saved arrays are matched by hand in TearDown; a value added here needs
        // the same index there.
        savedHud[0] = CHud::ms_shown;
        savedHud[1] = CHud::ms_hidden;
        savedHud[2] = CHud::ms_waterShown;
        savedHud[3] = CHud::ms_suitShown;
        savedTouch[0] = gTouchHideAccelerate;
        savedTouch[1] = gTouchHideAll;
        savedTouch[2] = gTouchShowBaton;
        savedTouch[3] = gTouchShowHelpIn;
        std::memcpy(savedRouteColour, gRouteNodes.routeColour, sizeof savedRouteColour);
        savedRouteTarget = gRouteNodes.target;
        savedFading = gCamera.fadeActive;
        CSimpleModelInfo* hat = CModelInfo::AddSimpleModel(kSceneHatModel);
        hat->m_colModel = &hatCol;
        // The collision model is a member of the fixture, so the model info must not delete it.
        hat->m_bOwnsColModel = false;
        hatCol.boundingBox.min = CVector(-0.2f, -0.2f, -0.2f);
        hatCol.boundingBox.max = CVector(0.2f, 0.2f, 0.2f);
        // The sphere encloses the box: its half diagonal is 0.2 times the root of 3, about 0.35,
        // under the radius of 0.4.
        hatCol.boundingSphere.radius = 0.4f;
        // Marked by hand, as nothing streams these two models in from files; without the mark they
        // would count as not loaded.
        CStreaming::ms_records[kSceneHatModel].loadState = STREAMSTATE_LOADED;
        CStreaming::ms_records[ScenePedWorld::kPedModel].loadState = STREAMSTATE_LOADED;
        // LocalPed and TearDown both find the ped through this index.
        CPlayerInfo::FocusPlayer = 0;
        Chat_Clear();
        // The sink is set before the server starts, so gLog also holds whatever is logged while
        // joining. Tests that count lines clear it first.
        DebugLog_SetSink(CaptureLog);
        gLog.clear();
        StartServer();
        // Handing scene over as the services is what makes the animation requests, service chat
        // lines and screen texts land in its vectors.
        StartGame("Player_One", &scene);
        ChooseServer();
        // The client list is tested for being empty before its first entry is read. If the spawn
        // does not come within the limit the assertion ends SetUp, and gtest skips the test body
        // but still runs TearDown.
        ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
        // The test makes the local player's ped itself, once the server counts the client as
        // spawned.
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
        ASSERT_NE(ped, nullptr);
        ASSERT_TRUE(ped->SetSkin(ScenePedWorld::kPedModel));
        // Away from the origin, so a ped wrongly put back to (0, 0, 0) would show in the position
        // checks.
        ped->SetPosition(CVector(5.0f, 5.0f, 1.0f));
    }
    // Takes things down in the reverse of their dependence: the ped with all it holds, the net
    // game, the saved globals, and the ped world last.
    void TearDown() override
    {
        // The sink goes first, so lines logged during the teardown are not captured.
        DebugLog_SetSink(nullptr);
        gLog.clear();
        // Null when SetUp stopped at an assertion before the ped was made.
        if (CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped) {
            // Goes over every slot, used or not, so a test may leave objects attached when it
            // ends.
            for (uint32_t slot = 0; slot < kNumAttachedObjectSlots; ++slot)
                ped->SetAttachedObject(false, slot, 0, 0, 0, 0, CVector(), CVector(), CVector());
            ped->ClearAppliedAnimation();
            // Out of the world before it is deleted, or the world's lists would keep a pointer to
            // a freed ped.
            CWorld::Remove(ped);
            delete ped;
        }
        NetGameFixture::TearDown();  // the server's peds go with the pools
        // What the custom call switched, back as it was.
        NetServerFlags_Reset();
        ScreenEffects_Reset();
        CHud::ms_shown = savedHud[0];
        CHud::ms_hidden = savedHud[1];
        CHud::ms_waterShown = savedHud[2];
        CHud::ms_suitShown = savedHud[3];
        gTouchHideAccelerate = savedTouch[0];
        gTouchHideAll = savedTouch[1];
        gTouchShowBaton = savedTouch[2];
        gTouchShowHelpIn = savedTouch[3];
        std::memcpy(gRouteNodes.routeColour, savedRouteColour, sizeof savedRouteColour);
        gRouteNodes.target = savedRouteTarget;
        gCamera.fadeActive = savedFading;
        // Set to zero instead of restored, as SetUp keeps no copy of it; a fade started by a test
        // must not go on in the next one.
        gCamera.fadeBackTime = 0;
        Chat_Clear();
        CStreaming::ms_records[kSceneHatModel].loadState = STREAMSTATE_NOT_LOADED;
        CStreaming::ms_records[ScenePedWorld::kPedModel].loadState = STREAMSTATE_NOT_LOADED;
        // The model info stays in the model table after the test while hatCol dies with the
        // fixture, so the pointer must not be left behind.
        static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(kSceneHatModel))->m_colModel = nullptr;
        peds.reset();
    }
    // Sends a call and runs frames until the server's reliable stream has delivered it.
    void Send(uint8_t call, const BitStream& parameters)
    {
        // A failed assertion leaves only this helper; the calling test runs on and fails at its
        // own checks.
        ASSERT_TRUE(server->SendCall(call, parameters, Client(), 9));
        for (int i = 0; i < 6; ++i)
            Frame();
    }
    // For the custom sub-types whose whole content is one byte after the sub-type.
    void SendCustomByte(uint8_t sub, uint8_t value)
    {
        BitStream s;
        TestScene_WriteCustomByte(s, sub, value);
        Send(RPC_CUSTOM, s);
    }
    // Index 0 is the newest line. An empty chat and a blank newest line both give an empty string,
    // so tests that must tell them apart compare the line count.
    std::string NewestLine() { return Chat_LineCount() ? SceneLineText(Chat_Lines()[0]) : std::string(); }
    CPlayerPed* LocalPed() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped; }
    uint16_t Self() { return game->GetLocalPlayerId(); }

    // Optional, so that SetUp and TearDown decide its lifetime and not the order of the members.
    std::optional<ScenePedWorld> peds;
    // A member, so it outlives the net game that TearDown shuts down.
    SceneServices scene;
    bool savedHud[4] = {};
    bool savedTouch[4] = {};
    uint8_t savedRouteColour[4] = {};
    CVector savedRouteTarget;
    bool savedFading = false;
    CColModel hatCol;
};

// Follows one chat through suppression, its end, the custom line, the visibility switch and a
// truncated call. Each step counts from the line count just read, so lines from earlier steps do
// not matter.
TEST_F(SceneCalls, ChatLinesComeUnlessTheServerSuppressesTheChat)
{
    BitStream line;
    // The call's colour has red in the top byte and alpha in the lowest; the chat keeps the bytes
    // reversed. FF 88 00 FF therefore becomes FF 00 88 FF in the next check.
    TestScene_WriteChatMessage(line, 0xFF8800FF, "Hello there");
    Send(RPC_CHAT_MESSAGE, line);
    EXPECT_EQ(NewestLine(), "Hello there");
    EXPECT_EQ(Chat_Lines()[0][0].colour, 0xFF0088FFu);  // red low, alpha high

    // The suppression clears the visible chat with exactly 20 empty lines and drops lines.
    const int before = Chat_LineCount();
    SendCustomByte(0, 1);
    EXPECT_TRUE(Chat_View().suppressed);
    EXPECT_EQ(Chat_LineCount(), before + 20);
    // The 20 newest lines are the blank ones; older text is still in the log, pushed out of view.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(SceneLineText(Chat_Lines()[i]), "");
    BitStream dropped;
    TestScene_WriteChatMessage(dropped, 0xFFFFFFFF, "not shown");
    Send(RPC_CHAT_MESSAGE, dropped);
    // The dropped line is not stored for later either: the count stays at what the suppression
    // left.
    EXPECT_EQ(Chat_LineCount(), before + 20);

    // The HUD shown again ends the suppression.
    BitStream show;
    BitStream_WriteU8(show, 0);
    BitStream_WriteU32(show, 0);
    Send(RPC_HUD_HIDE, show);
    EXPECT_FALSE(Chat_View().suppressed);
    // The same stream is sent a second time, so the only difference from the first send is the
    // chat's state.
    Send(RPC_CHAT_MESSAGE, line);
    EXPECT_EQ(NewestLine(), "Hello there");

    // Turned off, it adds nothing; the custom chat line takes its colour; the chat's switch.
    const int now = Chat_LineCount();
    // Only switching on writes the 20 blank lines; value 0 must leave the count alone.
    SendCustomByte(0, 0);
    EXPECT_EQ(Chat_LineCount(), now);
    BitStream custom;
    // The same byte reversal as for ordinary lines: 00 FF 00 FF comes out as FF 00 FF 00, an
    // opaque green.
    TestScene_WriteCustomChat(custom, 0x00FF00FF, "From the server");
    Send(RPC_CUSTOM, custom);
    EXPECT_EQ(NewestLine(), "From the server");
    EXPECT_EQ(Chat_Lines()[0][0].colour, 0xFF00FF00u);
    SendCustomByte(27, 0);
    EXPECT_FALSE(Chat_View().shown);
    SendCustomByte(27, 1);
    EXPECT_TRUE(Chat_View().shown);

    // A line whose length runs past the call is refused whole: no line of undefined text.
    BitStream cut;
    BitStream_WriteU32(cut, 0xFFFFFFFF);
    // Announces 40 bytes of text, of which only 5 follow. Reading on would fill the other 35 with
    // undefined content.
    BitStream_WriteU32(cut, 40);
    cut.WriteBytes(reinterpret_cast<const uint8_t*>("short"), 5);
    const int lines = Chat_LineCount();
    // Cleared so that the count below covers this one call.
    gLog.clear();
    Send(RPC_CHAT_MESSAGE, cut);
    EXPECT_EQ(Chat_LineCount(), lines);
    EXPECT_EQ(LogLines("RPC_CHAT_MESSAGE"), 1);
}

// Each value is checked where the net game keeps it and, for the clock and the weather types 8 and
// 22, in the game's own state too, since a handler could set one and miss the other.
TEST_F(SceneCalls, TheClockWeatherAndPlayerColoursAreTheServers)
{
    BitStream time;
    TestScene_WriteTime(time, 7, 30);
    Send(RPC_SET_TIME, time);
    EXPECT_EQ(game->clockHour, 7);
    EXPECT_EQ(game->clockMinute, 30);
    EXPECT_EQ(CClock::GetHours(), 7);
    EXPECT_EQ(CClock::GetMinutes(), 30);

    BitStream hour;
    // This call carries the hour alone, so the minute of 30 from the call before must survive it.
    BitStream_WriteU8(hour, 22);
    Send(RPC_SET_HOUR, hour);
    EXPECT_EQ(CClock::GetHours(), 22);
    EXPECT_EQ(CClock::GetMinutes(), 30);

    BitStream weather;
    BitStream_WriteU8(weather, 3);
    Send(RPC_SET_WEATHER, weather);
    EXPECT_EQ(game->weather, 3);
    // Any of the time cycle's 22 weathers; none beyond them.
    BitStream weather8, weather22;
    BitStream_WriteU8(weather8, 8);
    Send(RPC_SET_WEATHER, weather8);
    EXPECT_EQ(game->weather, 8);
    EXPECT_EQ(CWeather::OldWeatherType, 8);
    gLog.clear();
    // 22 is the first value past the end, the weathers being numbered 0 to 21. The refused call
    // must leave both copies at 8.
    BitStream_WriteU8(weather22, 22);
    Send(RPC_SET_WEATHER, weather22);
    EXPECT_EQ(game->weather, 8);
    EXPECT_EQ(CWeather::OldWeatherType, 8);
    EXPECT_EQ(LogLines("RPC_SET_WEATHER: weather of 22 outside 0 to 21; refused"), 1);

    BitStream colour;
    TestScene_WritePlayerColour(colour, 12, 0x11223344);
    Send(RPC_SET_PLAYER_COLOUR, colour);
    // Unlike a chat line's colour, this one is stored in the byte order it was sent in.
    EXPECT_EQ(NetGame_PlayerColours()[12], 0x11223344u);
    // Id 1004 is beyond the table: refused, nothing changes.
    gLog.clear();
    BitStream beyond;
    TestScene_WritePlayerColour(beyond, 1004, 0x55667788);
    Send(RPC_SET_PLAYER_COLOUR, beyond);
    EXPECT_TRUE(Logged("RPC_SET_PLAYER_COLOUR: id 1004 beyond its pool"));
    EXPECT_EQ(NetGame_PlayerColours()[12], 0x11223344u);
    // The colour table is reached through a free function and not through this test's game, so the
    // entry is put back by hand.
    NetGame_PlayerColours()[12] = 0;

    // The name call changes nothing and is not left pending.
    BitStream name;
    BitStream_WriteU16(name, 12);
    BitStream_WriteU8(name, 4);
    name.WriteBytes(reinterpret_cast<const uint8_t*>("Anna"), 4);
    BitStream_WriteU8(name, 0);
    Send(RPC_SET_PLAYER_NAME, name);
    EXPECT_FALSE(Logged("has no handler"));
}

TEST_F(SceneCalls, AnAppliedAnimationReachesThePedWithItsOptions)
{
    const int32_t block = CAnimManager::GetAnimBlockIndex("ped");
    ASSERT_GE(block, 0);
    // Counted before the call, as other users may already hold the block; the check below looks
    // for exactly one more.
    const int32_t refs = CAnimManager::GetNumRefsToAnimBlock(block);
    const CAnimBlendAssociation* walk = CAnimManager::GetAnimAssociation(0, "walk_civi");
    ASSERT_NE(walk, nullptr);

    BitStream apply;
    // The library is sent as PED while the block was looked up as ped, so the match must not
    // depend on case. The four flags alternate true and false, so two neighbours read in the wrong
    // order would show.
    TestScene_WriteApplyAnimation(apply, Self(), "PED", "walk_civi", 4.5f, true, false, true, false, 2500);
    Send(RPC_APPLY_ANIMATION, apply);
    ASSERT_EQ(scene.requests.size(), 1u);
    // Refers into the vector, which may move its elements at the next request; r must not be used
    // after another animation is sent.
    const NetAppliedAnimation& r = scene.requests[0];
    EXPECT_TRUE(r.pending);
    EXPECT_EQ(r.group, 0);
    EXPECT_EQ(r.animId, walk->animId);
    EXPECT_TRUE(r.loop);
    EXPECT_FALSE(r.lockX);
    EXPECT_TRUE(r.lockY);
    EXPECT_FALSE(r.freeze);
    EXPECT_EQ(r.time, 2500);
    EXPECT_FLOAT_EQ(r.blend, 4.5f);
    EXPECT_EQ(CAnimManager::GetNumRefsToAnimBlock(block), refs + 1);

    // An animation the group lacks: one chat line, a request that is not pending; a name
    // starting with null says nothing.
    struct Case {
        const char* name;
        bool said;
    };
    // Both names are missing from the group and both still produce a request, with group and
    // animation 0. They differ only in the chat line.
    for (const Case& c : {Case{"no_such_anim", true}, Case{"null_pose", false}}) {
        const int lines = Chat_LineCount();
        BitStream missing;
        TestScene_WriteApplyAnimation(missing, Self(), "ped", c.name, 4.0f, false, false, false, false, 0);
        Send(RPC_APPLY_ANIMATION, missing);
        ASSERT_FALSE(scene.requests.empty());
        EXPECT_FALSE(scene.requests.back().pending) << c.name;
        EXPECT_EQ(scene.requests.back().group, 0) << c.name;
        EXPECT_EQ(scene.requests.back().animId, 0) << c.name;
        EXPECT_EQ(Chat_LineCount(), lines + (c.said ? 1 : 0)) << c.name;
        if (c.said) {
            EXPECT_EQ(NewestLine(), std::string("Cant find animation association ") + c.name);
        }
    }

    // A library nobody has, a block not loaded yet, a player who is not here: nothing.
    const size_t requests = scene.requests.size();
    // Registering gives the block a name and an index without loading any animations, which is the
    // state the second case below needs.
    const int32_t dance = CAnimManager::RegisterAnimBlock("dancing");
    ASSERT_GE(dance, 0);
    // The cast is needed because adding 1 to the id gives an int, which braces do not narrow.
    for (auto [player, library] : {std::pair<uint16_t, const char*>{Self(), "nolibrary"}, {Self(), "dancing"},
                                   {uint16_t(Self() + 1), "ped"}}) {
        BitStream call;
        TestScene_WriteApplyAnimation(call, player, library, "walk_civi", 4.0f, false, false, false, false, 0);
        Send(RPC_APPLY_ANIMATION, call);
    }
    // Unlike a missing animation, these three cases do not even hand over a request that is not
    // pending.
    EXPECT_EQ(scene.requests.size(), requests);
    // The refused call must not keep a reference on the block that is not loaded.
    EXPECT_EQ(CAnimManager::GetNumRefsToAnimBlock(dance), 0);

    // Clearing: the ped's time member goes to 2, the ped stays where it is.
    const CVector at = LocalPed()->GetPosition();
    BitStream clear;
    BitStream_WriteU16(clear, Self());
    Send(RPC_CLEAR_ANIMATIONS, clear);
    // The first time recorded in this test: applying an animation does not go through this
    // service.
    ASSERT_EQ(scene.times.size(), 1u);
    EXPECT_EQ(scene.times[0], 2);
    EXPECT_FLOAT_EQ(LocalPed()->GetPosition().x, at.x);
    EXPECT_FLOAT_EQ(LocalPed()->GetPosition().y, at.y);
}

TEST_F(SceneCalls, ObjectsAreAttachedToThePlayersPedAndTakenOff)
{
    // Offset and rotation differ per axis, so mixed-up axes show in the checks. The rotation stays
    // in the slot as sent, 90 and not radians.
    const float offset[3] = {0.1f, 0.2f, 0.3f}, rotation[3] = {0.0f, 90.0f, 0.0f}, scale[3] = {1.0f, 1.0f, 1.0f};
    BitStream attach;
    TestScene_WriteAttachment(attach, Self(), 3, true, kSceneHatModel, 2, offset, rotation, scale, 0xFF0000FF, 7);
    Send(RPC_PLAYER_ATTACHMENT, attach);
    // A reference to the ped's own slot, so the checks read its live state.
    const CPedAttachedObject& slot = LocalPed()->m_attachedObjects[3];
    ASSERT_NE(slot.object, nullptr);
    EXPECT_EQ(slot.object->m_modelIndex, kSceneHatModel);
    EXPECT_EQ(slot.boneId, 2);
    EXPECT_FLOAT_EQ(slot.offset.z, 0.3f);
    EXPECT_FLOAT_EQ(slot.rotation.y, 90.0f);
    EXPECT_EQ(slot.values[0], 0xFF0000FFu);
    EXPECT_EQ(slot.values[1], 7u);

    // Slot 10 does not exist; a float that is not a number is refused; removal empties the slot.
    const float nan[3] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f};
    BitStream beyond, odd, off;
    TestScene_WriteAttachment(beyond, Self(), 10, true, kSceneHatModel, 2, offset, rotation, scale, 0, 0);
    Send(RPC_PLAYER_ATTACHMENT, beyond);
    TestScene_WriteAttachment(odd, Self(), 4, true, kSceneHatModel, 2, nan, rotation, scale, 0, 0);
    Send(RPC_PLAYER_ATTACHMENT, odd);
    EXPECT_EQ(LocalPed()->m_attachedObjects[4].object, nullptr);
    EXPECT_TRUE(Logged("RPC_PLAYER_ATTACHMENT: offset of nan"));
    // The cleared flag alone means removal; the remaining fields are still written because the
    // layout has them either way.
    TestScene_WriteAttachment(off, Self(), 3, false, 0, 0, offset, rotation, scale, 0, 0);
    Send(RPC_PLAYER_ATTACHMENT, off);
    EXPECT_EQ(LocalPed()->m_attachedObjects[3].object, nullptr);
}

TEST_F(SceneCalls, AWeaponLockPutsTheWeaponAwayButLeavesTheOverridesOwn)
{
    // Writes custom sub-type 6: the player's id, then whether the lock is on.
    auto lock = [&](uint16_t player, uint8_t on) {
        BitStream s;
        BitStream_WriteU8(s, 6);
        BitStream_WriteU16(s, player);
        BitStream_WriteU8(s, on);
        Send(RPC_CUSTOM, s);
    };
    // Writes the weapon straight into slot 3 and selects it, so each step starts from a known
    // weapon whatever the last lock did.
    auto hold = [&](int32_t type) {
        LocalPed()->m_weapons[3].m_type = type;
        LocalPed()->m_currentWeaponSlot = 3;
    };
    hold(24);
    // The lock names a player; one for an id other than the local player's must change neither the
    // flag nor the weapon.
    lock(uint16_t(Self() + 1), 1);  // another player's lock
    EXPECT_FALSE(gNetServerFlags.weaponsBlocked);
    EXPECT_EQ(LocalPed()->GetWeapon().m_type, 24);
    lock(Self(), 1);
    EXPECT_TRUE(gNetServerFlags.weaponsBlocked);
    EXPECT_EQ(LocalPed()->GetWeapon().m_type, 0);

    // Weapon 42 stays in hand while the second override is on, and only then.
    hold(42);
    SendCustomByte(32, 5);
    // The flag is already set from before. The lock still has to run again, because it is its
    // arrival that puts a weapon away.
    lock(Self(), 1);
    EXPECT_EQ(LocalPed()->GetWeapon().m_type, 42);
    // 255 ends the override. Weapon 42 is still held from the step before, so this lock is the one
    // that takes it.
    SendCustomByte(32, 255);
    lock(Self(), 1);
    EXPECT_EQ(LocalPed()->GetWeapon().m_type, 0);
    // Unlocking changes no weapon.
    hold(24);
    lock(Self(), 0);
    EXPECT_FALSE(gNetServerFlags.weaponsBlocked);
    EXPECT_EQ(LocalPed()->GetWeapon().m_type, 24);
    LocalPed()->m_weapons[3].m_type = 0;
    LocalPed()->m_currentWeaponSlot = 0;
}

TEST_F(SceneCalls, TheServersPedsTakeTheirHealthPlaceAndHeading)
{
    BitStream create;
    BitStream_WriteU16(create, 40);
    BitStream_WriteU32(create, static_cast<uint32_t>(ScenePedWorld::kPedModel));
    // Floats travel as their raw 32 bits, hence the memcpy; the first three are the place.
    for (float f : {20.0f, 30.0f, 2.0f, 0.0f, 100.0f}) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        BitStream_WriteU32(create, bits);
    }
    create.WriteBitZero();
    Send(RPC_PED_CREATE, create);
    // The pointer is used to the end of the test, which works because nothing below destroys ped
    // 40.
    CCivilianPed* ped = game->GetServerPedPool()->GetAt(40);
    ASSERT_NE(ped, nullptr);

    BitStream health, place, heading;
    TestScene_WritePedHealth(health, 40, 35.0f);
    Send(RPC_PED_SET_HEALTH, health);
    EXPECT_FLOAT_EQ(ped->m_health, 35.0f);
    TestScene_WritePedPosition(place, 40, 25.0f, 35.0f, 3.0f);
    Send(RPC_PED_SET_POSITION, place);
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 25.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 35.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().z, 3.0f);
    TestScene_WritePedHeading(heading, 40, 90.0f);
    Send(RPC_PED_SET_HEADING, heading);
    // The call gives degrees and the ped keeps radians: 90 becomes 1.5707964. The target heading
    // is set as well, or the ped would go on turning back towards its old one.
    EXPECT_NEAR(ped->m_heading, 1.5707964f, 1e-5);
    EXPECT_NEAR(ped->m_targetHeading, 1.5707964f, 1e-5);
    EXPECT_NEAR(ped->GetMatrix().right.y, 1.0f, 1e-5);  // x turned to face y
    // Turning rewrites the matrix's axes but must not touch the place set before.
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 25.0f);

    // Not a number, or a ped that does not exist: nothing changes; the animation calls on
    // the server's peds read their fields and do nothing.
    BitStream odd, nobody;
    // Infinity is refused like a value that is not a number; the health stays at the 35 set above.
    TestScene_WritePedHealth(odd, 40, std::numeric_limits<float>::infinity());
    Send(RPC_PED_SET_HEALTH, odd);
    EXPECT_FLOAT_EQ(ped->m_health, 35.0f);
    TestScene_WritePedPosition(nobody, 41, 0.0f, 0.0f, 0.0f);
    Send(RPC_PED_SET_POSITION, nobody);
    BitStream anim, stop;
    // Written field by field: the ped's id, then library and animation name, each with its length
    // in one byte before it.
    BitStream_WriteU16(anim, 40);
    BitStream_WriteU8(anim, 3);
    anim.WriteBytes(reinterpret_cast<const uint8_t*>("ped"), 3);
    BitStream_WriteU8(anim, 4);
    anim.WriteBytes(reinterpret_cast<const uint8_t*>("walk"), 4);
    BitStream_WriteU32(anim, 0);
    BitStream_WriteU8(anim, 0);  // the four bits and the u32's first bits
    BitStream_WriteU32(anim, 0);
    Send(RPC_PED_ANIMATION, anim);
    BitStream_WriteU16(stop, 40);
    Send(RPC_PED_CLEAR_ANIMATION, stop);
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 25.0f);
    EXPECT_FALSE(Logged("has no handler"));
}

TEST_F(SceneCalls, TheCustomListsReachTheirScreensAsText)
{
    // One list: what to call it in a failure, how to write the call, and the screen and exact text
    // expected from it.
    struct Case {
        const char* what;
        std::function<void(BitStream&)> write;
        int screen;
        std::string text;
    };
    // The texts are compared character by character, spaces included. Family ranks give two
    // numbers a row, leaving out the first: Boss with 0, 5, 1 adds 5 and 1. Fraction ranks give
    // all three, read as signed, so 0xFFFFFFFF prints as -1.
    const Case cases[] = {
        {"family ranks", [](BitStream& s) { TestScene_WriteCustomFamily(s, {{"Boss", 0, 5, 1}, {"Guard", 0, 2, 0}}); },
         45, R"({ "t" : 5, "id" : 2, "np" : [ "Boss", "Guard" ], "rs" : [ 5, 1, 2, 0 ] })"},
        {"empty family ranks", [](BitStream& s) { TestScene_WriteCustomFamily(s, {}); }, 45,
         R"({ "t" : 5, "id" : 2, "np" : [ ], "rs" : [ ] })"},
        {"fraction ranks",
         [](BitStream& s) { TestScene_WriteCustomFractions(s, {{"Cadet", 0xFFFFFFFF, 1, 2}, {"Chief", 9, 3, 4}}); },
         46, R"({ "t" : 4, "np" : [ "Cadet", "Chief" ], "rs" : [ -1, 1, 2, 9, 3, 4 ] })"},
        {"family ids", [](BitStream& s) { TestScene_WriteCustomFamilyIds(s, 3, {{"A", 7, 0, 0}}); }, 45,
         R"({ "t" : 2, "g" : "3", "n" : [ "A" ], "id" : [ 7 ] })"},
        {"trunk",
         [](BitStream& s) {
             // The head comes without its closing brace and the items are added to it. Numbers are
             // signed 16-bit values: 65535 prints as -1 and 65534 as -2. In the rows with a text,
             // it stands where row 12 has its third number, and goes in as sent, with quotes only
             // if it brings them.
             TestScene_WriteCustomTrunk(s, R"({ "t" : 1, "w" : 20)",
                                        {{12, 3, 65535, ""}, {51, 1, 0, "\"Note\""}, {59, 65534, 0, "x"}});
         },
         34, R"({ "t" : 1, "w" : 20, "it" : [ 12, -1, 3, 51, "Note", 1, 59, x, -2 ] })"},
    };
    for (const Case& c : cases) {
        // Emptied each round, so a size of 1 means this call sent one text and no more.
        scene.toApp.clear();
        BitStream s;
        c.write(s);
        Send(RPC_CUSTOM, s);
        ASSERT_EQ(scene.toApp.size(), 1u) << c.what;
        EXPECT_EQ(scene.toApp[0].first, c.screen) << c.what;
        EXPECT_EQ(scene.toApp[0].second, c.text) << c.what;
    }
    // The family and fraction lists are JSON the screens read.
    scene.toApp.clear();
    BitStream family;
    TestScene_WriteCustomFamily(family, {{"Boss", 0, 5, 1}});
    Send(RPC_CUSTOM, family);
    ASSERT_EQ(scene.toApp.size(), 1u);
    // Parsing throws on malformed text, which gtest reports as a failure of this test.
    const nlohmann::json parsed = nlohmann::json::parse(scene.toApp[0].second);
    EXPECT_EQ(parsed["np"], (nlohmann::json{"Boss"}));
    EXPECT_EQ(parsed["rs"], (nlohmann::json{5, 1}));
}

TEST_F(SceneCalls, TheCustomSwitchesReachTheCameraLogoAndTuningVehicle)
{
    BitStream fade;
    // Sub-type 13 carries three 32-bit times. They are long enough for the fade still to be
    // running after the six frames of Send.
    BitStream_WriteU8(fade, 13);
    for (uint32_t ms : {500u, 1000u, 500u})
        BitStream_WriteU32(fade, ms);
    Send(RPC_CUSTOM, fade);
    EXPECT_TRUE(gCamera.IsFading());

    BitStream tuning;
    BitStream_WriteU8(tuning, 18);
    // The id is only noted by the pool; no vehicle 77 is created in this test.
    BitStream_WriteU16(tuning, 77);
    Send(RPC_CUSTOM, tuning);
    EXPECT_EQ(game->GetVehiclePool()->tuningVehicleId, 77);

    SendCustomByte(25, 1);
    EXPECT_TRUE(game->GetTextDrawPool()->IsLogoShown());
    SendCustomByte(25, 0);
    EXPECT_FALSE(game->GetTextDrawPool()->IsLogoShown());
    BitStream badge;
    // Sub-type 24 has two bytes, whether the badge shows and its number, so SendCustomByte does
    // not fit.
    BitStream_WriteU8(badge, 24);
    BitStream_WriteU8(badge, 1);
    BitStream_WriteU8(badge, 4);
    Send(RPC_CUSTOM, badge);
    EXPECT_TRUE(game->GetTextDrawPool()->IsBadgeShown());
    EXPECT_EQ(game->GetTextDrawPool()->BadgeNumber(), 4u);

    // The sub-types without effect and those beyond the table are read and left alone.
    gLog.clear();
    for (uint8_t sub : {2, 14, 17, 19, 21, 22, 23, 37, 200}) {
        BitStream s;
        BitStream_WriteU8(s, sub);
        BitStream_WriteU32(s, 0);
        BitStream_WriteU16(s, 0);
        Send(RPC_CUSTOM, s);
    }
    EXPECT_FALSE(Logged("has no handler"));
}

TEST_F(SceneCalls, ARefusalSaysItsCodeAndTheConnectionIsTriedAgain)
{
    // An empty refusal must not cost the client its connection.
    Send(RPC_CONNECTION_REFUSED, BitStream());  // no reason: ignored
    EXPECT_EQ(game->GetState(), NETSTATE_CONNECTED);
    EXPECT_TRUE(Logged("connection refusal without its reason ignored"));
    BitStream refusal;
    BitStream_WriteU8(refusal, 3);
    // Sent without the helper, whose six frames might run past the state looked for. RunUntil
    // stops as soon as the client is no longer connected, before the next attempt begins.
    ASSERT_TRUE(server->SendCall(RPC_CONNECTION_REFUSED, refusal, Client(), 9));
    ASSERT_TRUE(RunUntil([&] { return game->GetState() != NETSTATE_CONNECTED; }, 1'000'000));
    EXPECT_EQ(game->GetState(), NETSTATE_WAIT_CONNECT);
    // Also guards the index below, as size() - 2 would wrap round on a shorter list.
    ASSERT_GE(scene.chat.size(), 2u);
    EXPECT_EQ(scene.chat[scene.chat.size() - 2], "Сервер отклонил запрос на подключение, повторяем попытку...");
    // The code shown is the reason plus 100: reason 3 gives 103.
    EXPECT_EQ(scene.chat.back(), "Код ошибки: 103");
    // The next attempt follows the interval.
    EXPECT_TRUE(RunUntil([&] { return game->GetState() == NETSTATE_CONNECTING; }, 4'000'000));
}

// Looks only for the line about a missing handler. A call may well be refused for its zero fields,
// which is no failure here.
TEST_F(SceneCalls, NoneOfTheseCallsIsLeftPending)
{
    for (uint8_t call : {RPC_CHAT_MESSAGE, RPC_CHAT_BUBBLE, RPC_SET_PLAYER_COLOUR,
                         RPC_SET_PLAYER_NAME, RPC_SHOW_DIALOG, RPC_PLAYER_LIST, RPC_CAMERA_SET_POSITION,
                         RPC_CAMERA_LOOK_AT, RPC_CAMERA_BEHIND, RPC_CAMERA_MOVE, RPC_SET_WEATHER, RPC_SET_HOUR,
                         RPC_SET_TIME, RPC_CHECKPOINT_SET, RPC_CHECKPOINT_OFF, RPC_RACE_CHECKPOINT_SET,
                         RPC_RACE_CHECKPOINT_OFF, RPC_MAP_ICON_SET, RPC_MAP_ICON_REMOVE, RPC_ZONE_CREATE,
                         RPC_ZONE_DESTROY, RPC_ZONE_FLASH, RPC_ZONE_STOP_FLASH, RPC_SCREEN_TEXT,
                         RPC_APPLY_ANIMATION, RPC_CLEAR_ANIMATIONS, RPC_PLAYER_ATTACHMENT, RPC_PED_CREATE,
                         RPC_PED_DESTROY, RPC_PED_SET_HEALTH, RPC_PED_SET_POSITION, RPC_PED_SET_HEADING,
                         RPC_PED_ANIMATION, RPC_PED_CLEAR_ANIMATION, RPC_AUDIO_STREAM_PLAY,
                         RPC_AUDIO_STREAM_CONTROL}) {
        BitStream s;
        // 64 bytes of zeros.
        for (int i = 0; i < 16; ++i)
            BitStream_WriteU32(s, 0);  // long enough for every layout; id 0 everywhere
        gLog.clear();
        Send(call, s);
        // Cast to int, as a uint8_t would print as a character.
        EXPECT_FALSE(Logged("has no handler")) << int(call);
    }
    // An int counter, because a uint8_t would wrap from 255 to 0 and the loop would never end.
    for (int sub = 0; sub < 256; ++sub) {
        BitStream s;
        BitStream_WriteU8(s, static_cast<uint8_t>(sub));
        for (int i = 0; i < 4; ++i)
            BitStream_WriteU32(s, 0);
        // Cleared for each sub-type, so a failure names the one that caused it and not those after
        // it.
        gLog.clear();
        Send(RPC_CUSTOM, s);
        EXPECT_FALSE(Logged("has no handler")) << "custom " << sub;
    }
}

}  // namespace
