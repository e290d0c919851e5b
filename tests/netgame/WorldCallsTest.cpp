// What the server places in the world: its objects, pickups, zones, chat bubbles, map
// icons and wanted level arrive in their pools with their fields; later calls move,
// change or remove them; a model that does not exist makes nothing and says so; a
// pickup taken is reported to the server at most once per 300 ms per slot; the server's
// pickups turn, a shop pickup shows its price tag and money glows.

#include "tests/netgame/NetGameTestSupport.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "src/camera/Camera.h"
#include "src/core/GameSteps.h"
#include "src/core/PickupEffectsGame.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/WeaponModelInfo.h"
#include "src/peds/WeaponInfo.h"
#include "src/world/Object.h"
#include "src/world/Pickups.h"
#include "hud/TextLabel.h"
#include "netgame/NetIds.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetWorldPools.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/support/PickupTagGlyphs.h"
#include "streaming/Streaming.h"
#include "src/renderer/Marker3D.h"
#include "src/renderer/Radar.h"

namespace {

using namespace nettest;

constexpr int32_t kGateModel = 980;
constexpr int32_t kMissingModel = 981;  // has model info, never loads
constexpr int32_t kMissingSkin = 982;   // a ped model that never loads
constexpr int32_t kHealthModel = 1240;

// Records the pickup table's and the radar's side.
struct WorldServices : RecordingServices {
    struct Pickup {
        int model, type;
        float x, y, z;
    };
    std::vector<Pickup> pickups;
    std::vector<int> removedPickups;
    struct Blip {
        bool flagged;
        int kind;
        unsigned colour;
        int display;
        float x, y, z;
    };
    std::vector<Blip> blips;
    std::vector<unsigned> removedBlips;
    std::vector<std::pair<unsigned, int>> icons;
    // Handles follow the number of recorded pickups: the first is 101, the second 102. Tests rely
    // on these numbers to tell which pickup was removed, so clearing the list would make handles
    // repeat.
    int AddPickup(int model, int type, float x, float y, float z) override
    {
        pickups.push_back({model, type, x, y, z});
        return 100 + static_cast<int>(pickups.size());
    }
    void RemovePickup(int handle) override { removedPickups.push_back(handle); }
    // Blip handles start at 501 and, like pickup handles, come from the list's size. They are
    // never 0, the value the net game's getters give for no blip.
    unsigned AddCoordBlip(bool flagged, int kind, unsigned colour, int display, float x, float y, float z) override
    {
        blips.push_back({flagged, kind, colour, display, x, y, z});
        return 500 + static_cast<unsigned>(blips.size());
    }
    void RemoveBlip(unsigned handle) override { removedBlips.push_back(handle); }
    void SetBlipIcon(unsigned handle, int icon) override { icons.emplace_back(handle, icon); }
};

// Sends the float's bit pattern unchanged as a 32-bit integer, so 1.0 travels as 0x3F800000 and
// NaN or infinity can be sent too. The copy through memcpy avoids reading a float through an
// integer pointer.
void Float(BitStream& s, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    BitStream_WriteU32(s, bits);
}

// Runs each test in a joined and spawned net game whose models are set up by hand. Tests write a
// call's payload, pass it to Send, and then look at the net game's pools and at what the services
// recorded. Derived fixtures swap the services through Services() and wrap SetUp and TearDown.
class WorldCalls : public NetGameFixture {
protected:
    // What the net game reaches: the recording services, or the game's own.
    virtual NetGameServices* Services() { return &world; }
    void SetUp() override
    {
        NetGameFixture::SetUp();
        // The pools, model table and world are set up before StartGame, because the net game puts
        // entities into them once calls arrive.
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CModelInfo::Initialise();
        WorldLists_Initialise();
        CWorld::Initialise();
        ImGuiOverlay_Initialise();
        // These models share the fixture's one collision model. Ownership is switched off so that
        // no model info frees a member of this object.
        for (int32_t id : {kGateModel, kMissingModel, kHealthModel}) {
            CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
            info->m_colModel = &col;
            info->m_bOwnsColModel = false;
        }
        // This skin gets model info but is never marked as loaded, so creating a ped with it takes
        // the "couldn't load in time" path and not the "can't find" one.
        CModelInfo::AddPedModel(kMissingSkin);
        col.boundingBox.min = CVector(-1, -1, -1);
        col.boundingBox.max = CVector(1, 1, 1);
        col.boundingSphere.radius = 1.7f;
        // Setting the load state by hand makes these models count as loaded without reading a
        // file. kMissingModel is left out on purpose.
        CStreaming::ms_records[kGateModel].loadState = STREAMSTATE_LOADED;
        CStreaming::ms_records[kHealthModel].loadState = STREAMSTATE_LOADED;
        DebugLog_SetSink(CaptureLog);
        gLog.clear();
        StartServer();
        StartGame("Player_One", Services());
        ChooseServer();
        // Calls that place things need a spawned client, so the wait is fatal: if it runs out, the
        // test body is skipped, while TearDown still runs.
        ASSERT_TRUE(RunUntil([&] { return !join->Clients().empty() && join->Clients()[0].spawned; }, 20'000'000));
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        gLog.clear();
        NetGameFixture::TearDown();  // the pools go with the net game
        for (int32_t id : {kGateModel, kMissingModel, kHealthModel}) {
            // The net game is gone by now, so nothing it made still uses these models. The load
            // states are global and are put back, and the collision pointers are cleared because
            // they point into this fixture.
            CStreaming::ms_records[id].loadState = STREAMSTATE_NOT_LOADED;
            static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(id))->m_colModel = nullptr;
        }
        CWorld::ShutDown();
        CModelInfo::Initialise();
        ImGuiOverlay_Shutdown();
    }

    // Sends a call and runs frames until the server's reliable stream has delivered it.
    void Send(uint8_t call, const BitStream& parameters)
    {
        // A failed assertion here returns from Send alone, and the calling test goes on. A later
        // check in the test then fails too.
        ASSERT_TRUE(server->SendCall(call, parameters, Client(), 9));
        for (int i = 0; i < 6; ++i)
            Frame();
    }
    // Writes the create call field by field in the order the net game reads it. The first two
    // rotation angles are always 0; tests vary just the one about z.
    void CreateObject(uint16_t id, int32_t model, float x, float y, float z, float rz, uint16_t vehicle = 0)
    {
        BitStream s;
        BitStream_WriteU16(s, id);
        BitStream_WriteU32(s, static_cast<uint32_t>(model));
        for (float f : {x, y, z, 0.0f, 0.0f, rz})
            Float(s, f);
        BitStream_WriteU32(s, 0);
        BitStream_WriteU8(s, 0);
        BitStream_WriteU16(s, vehicle);
        BitStream_WriteU16(s, 0);
        // The six attachment floats, offset then rotation, exist in the payload just for vehicle
        // ids 1 to 2000. With 0 they are absent, so writing them regardless would change the
        // layout.
        if (vehicle >= 1 && vehicle <= 2000)
            for (float f : {1.0f, 2.0f, 3.0f, 90.0f, 0.0f, 0.0f})
                Float(s, f);
        Send(RPC_OBJECT_CREATE, s);
    }
    // The payload is six 32-bit fields, 24 bytes: slot, model, type and the point.
    void CreatePickup(uint32_t slot, int32_t model, int32_t type, float x, float y, float z)
    {
        BitStream s;
        BitStream_WriteU32(s, slot);
        BitStream_WriteU32(s, static_cast<uint32_t>(model));
        BitStream_WriteU32(s, static_cast<uint32_t>(type));
        for (float f : {x, y, z})
            Float(s, f);
        Send(RPC_PICKUP_CREATE, s);
    }
    // Gives null when the slot is empty, since a cast null pointer stays null. The pointer lasts
    // until the object is destroyed or its id is created again.
    CBuilding* Object(uint16_t id) { return static_cast<CBuilding*>(game->GetObjectPool()->GetAt(id)); }
    size_t PickupReports(uint32_t slot)
    {
        size_t n = 0;
        // Counts reports whose payload is exactly one 32-bit slot number equal to the one asked
        // for. A report of another length is not counted, so a changed layout shows up as a
        // missing report.
        for (const ReceivedCall& call : taken)
            if (call.parameters.size() >= 4 && call.bitCount == 32) {
                uint32_t got;
                std::memcpy(&got, call.parameters.data(), 4);
                n += got == slot;
            }
        return n;
    }

    WorldServices world;
    // Model infos hold pointers to this member, which is why TearDown clears them before the
    // fixture goes.
    CColModel col;
    std::vector<ReceivedCall> taken;  // the server's RPC_PICKUP_TAKEN calls
};

TEST_F(WorldCalls, ObjectsArePlacedMovedAndRemovedByTheServer)
{
    CreateObject(12, kGateModel, 10.0f, 20.0f, 3.0f, 90.0f);
    CBuilding* gate = Object(12);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->m_modelIndex, kGateModel);
    EXPECT_EQ(gate->m_area, 13);
    EXPECT_EQ(gate->m_netObjectId, 12);
    EXPECT_FLOAT_EQ(gate->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(gate->GetPosition().y, 20.0f);
    EXPECT_FLOAT_EQ(gate->m_rotation.z, 90.0f);
    EXPECT_NEAR(gate->GetMatrix().right.y, 1.0f, 1e-5);  // turned a quarter about z

    // Moving: it jumps to the start and glides at 5 units per second.
    BitStream move;
    // The payload is the start, the target, the speed and three target angles. Ten units at 5 per
    // second take 2 seconds, within the limit of the wait below.
    BitStream_WriteU16(move, 12);
    for (float f : {0.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, 5.0f, -1000.0f, -1000.0f, -1000.0f})
        Float(move, f);
    Send(RPC_OBJECT_MOVE, move);
    // A move changes the object in place, so the same pointer stays good through the move and the
    // set-position call.
    ASSERT_EQ(Object(12), gate);
    EXPECT_EQ(gate->m_isMoving, 1);
    EXPECT_GT(gate->GetPosition().x, 0.0f);  // the frames after the call moved it on
    RunUntil([&] { return gate->m_isMoving == 0; }, 3'000'000);
    EXPECT_FLOAT_EQ(gate->GetPosition().x, 10.0f);
    EXPECT_FLOAT_EQ(gate->m_rotation.z, 90.0f);  // -1000: the axis kept

    BitStream place;
    BitStream_WriteU16(place, 12);
    for (float f : {-5.0f, -6.0f, -7.0f, 0.0f})
        Float(place, f);
    Send(RPC_OBJECT_SET_POSITION, place);
    EXPECT_FLOAT_EQ(gate->GetPosition().z, -7.0f);

    // A create for a taken id replaces the object without a word.
    const size_t chatBefore = world.chat.size();
    CreateObject(12, kGateModel, 1.0f, 1.0f, 1.0f, 0.0f);
    // The old object has been replaced, so gate must not be used from here on; the object is
    // looked up again. The building count of 1 further down shows that the replaced one went back
    // to its pool.
    ASSERT_NE(Object(12), nullptr);
    EXPECT_FLOAT_EQ(Object(12)->GetPosition().x, 1.0f);
    EXPECT_EQ(world.chat.size(), chatBefore);
    EXPECT_EQ(CPools::GetBuildingPool()->GetUsedCount(), 1);

    BitStream destroy;
    BitStream_WriteU16(destroy, 12);
    Send(RPC_OBJECT_DESTROY, destroy);
    EXPECT_EQ(Object(12), nullptr);
    EXPECT_EQ(CPools::GetBuildingPool()->GetUsedCount(), 0);
}

TEST_F(WorldCalls, ObjectsOfUnknownOrUnloadableModelsAndBadValuesMakeNothing)
{
    struct Case {
        int32_t model;
        float x;
        uint16_t vehicle;
        const char* chat;  // null: nothing said
    };
    // The three refusals differ in what the player is told: an unknown model and one that does not
    // load are named in the chat, while a position that is not a number is dropped in silence.
    const Case cases[] = {
        {4242, 1.0f, 0, "Can't find model 4242"},
        {kMissingModel, 1.0f, 0, "Model 981 couldn't load in time"},
        {kGateModel, std::numeric_limits<float>::quiet_NaN(), 0, nullptr},
    };
    for (const Case& c : cases) {
        // Each case reuses id 3 and starts with an empty chat, so a message from the case before
        // cannot satisfy this one.
        world.chat.clear();
        CreateObject(3, c.model, c.x, 0.0f, 0.0f, 0.0f, c.vehicle);
        EXPECT_EQ(Object(3), nullptr) << c.model;
        if (c.chat)
            EXPECT_TRUE(world.SaidChat(c.chat)) << c.model;
        else
            EXPECT_TRUE(world.chat.empty());
    }
    // Attached to vehicle 2000: its fields are read, but no vehicle holds the object.
    CreateObject(4, kGateModel, 1.0f, 2.0f, 3.0f, 0.0f, 2000);
    ASSERT_NE(Object(4), nullptr);
    EXPECT_EQ(Object(4)->m_attachedVehicleId, 0xFFFF);
}

TEST_F(WorldCalls, ServerPedsOfUnknownUnloadableOrNonPedSkinsAreNotMade)
{
    struct Case {
        int32_t skin;
        const char* chat;
        const char* logged;
    };
    // The gate model is known and loaded, so it gets past the first two refusals and fails for not
    // being a ped model. That goes to the log as one error, with nothing in the chat; the other
    // two do the reverse.
    const Case cases[] = {{4242, "Can't find skin 4242", nullptr},
                          {kMissingSkin, "Model 982 couldn't load in time", nullptr},
                          {kGateModel, nullptr, "server ped 999: model 980 is no ped; not made"}};
    for (const Case& c : cases) {
        BitStream s;
        BitStream_WriteU16(s, 999);
        // After the id and skin come five floats and a single bit, so this payload does not end on
        // a whole byte.
        BitStream_WriteU32(s, static_cast<uint32_t>(c.skin));
        for (float f : {1.0f, 2.0f, -100.0f, 90.0f, 100.0f})
            Float(s, f);
        s.WriteBitOne();
        world.chat.clear();
        gLog.clear();
        Send(RPC_PED_CREATE, s);
        if (c.chat)
            EXPECT_TRUE(world.SaidChat(c.chat)) << c.skin;
        else
            EXPECT_TRUE(world.chat.empty()) << c.skin;
        EXPECT_EQ(LogLines("[Error]"), c.logged ? 1 : 0) << c.skin;
        if (c.logged)
            EXPECT_TRUE(Logged(c.logged)) << c.skin;
        EXPECT_EQ(game->GetServerPedPool()->GetAt(999), nullptr);
    }
}

TEST_F(WorldCalls, PickupsAreMadeReplacedAndRemovedBySlot)
{
    // The app's thread sees whether the spawned player's game holds a pickup of the server's.
    ASSERT_TRUE(NetGame_GetProgress().localSpawned);
    EXPECT_FALSE(NetGame_GetProgress().pickupMade);
    CreatePickup(4095, kHealthModel, 2, 1.0f, 2.0f, 3.0f);
    EXPECT_TRUE(NetGame_GetProgress().pickupMade);
    ASSERT_EQ(world.pickups.size(), 1u);
    EXPECT_EQ(world.pickups[0].model, kHealthModel);
    EXPECT_EQ(world.pickups[0].type, 2);
    EXPECT_EQ(world.pickups[0].z, 3.0f);
    // 101 is the first handle WorldServices gives out, which ties slot 4095 to the first recorded
    // pickup.
    EXPECT_EQ(game->GetPickupPool()->GetHandle(4095), 101);

    CreatePickup(4095, kHealthModel, 3, 4.0f, 5.0f, 6.0f);  // replaces
    // The old pickup is taken out of the game's table when its slot is reused; without that it
    // would stay in the world with no slot pointing to it.
    EXPECT_EQ(world.removedPickups, std::vector<int>{101});
    EXPECT_EQ(game->GetPickupPool()->GetHandle(4095), 102);

    // Both refusals aim at slot 7, which was never filled, so the slot must still be unused after
    // them.
    CreatePickup(7, 4242, 2, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(world.SaidChat("Can't find pickup 4242"));
    CreatePickup(7, kMissingModel, 2, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(world.SaidChat("Model 981 couldn't load in time"));
    EXPECT_FALSE(game->GetPickupPool()->IsInUse(7));

    BitStream destroy;
    BitStream_WriteU32(destroy, 4095);
    Send(RPC_PICKUP_DESTROY, destroy);
    EXPECT_EQ(world.removedPickups, (std::vector<int>{101, 102}));
    EXPECT_FALSE(game->GetPickupPool()->IsInUse(4095));
    EXPECT_FALSE(NetGame_GetProgress().pickupMade) << "the replaced and the refused ones counted none";
}

TEST_F(WorldCalls, APickupTakenReachesTheServerOncePer300Ms)
{
    server->RegisterCall(RPC_PICKUP_TAKEN, [&](const ReceivedCall& call) { taken.push_back(call); });
    CreatePickup(9, kHealthModel, 2, 1.0f, 2.0f, 3.0f);
    const int32_t handle = game->GetPickupPool()->GetHandle(9);
    ASSERT_NE(handle, CNetPickupPool::kNoPickup);
    // Touches at 0, 200, 299, 301 and 701 ms: reports at 0, 301 and 701.
    for (uint32_t afterMs : {0u, 200u, 99u, 2u, 400u}) {
        // The clock is moved by hand with no frame in between, so the gaps are exact. Touches at
        // 200 and 299 ms are dropped without restarting the wait: if the one at 299 did, the touch
        // at 301 would be just 2 ms later and be dropped as well.
        gMicros += int64_t(afterMs) * 1000;
        game->GetPickupPool()->SendPickedUp(handle);
    }
    game->GetPickupPool()->SendPickedUp(999);  // no slot holds it
    // The reports were made without running frames; these carry them to the server before they are
    // counted.
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(PickupReports(9), 3u);
}

TEST_F(WorldCalls, ZonesFlashAndStopAndGo)
{
    BitStream create;
    BitStream_WriteU16(create, 1023);
    // The four edges travel as left, top, right, bottom.
    for (float f : {-100.0f, 50.0f, 100.0f, -50.0f})
        Float(create, f);
    BitStream_WriteU32(create, 0x11223344);
    Send(RPC_ZONE_CREATE, create);
    const CNetZone* zone = game->GetZonePool()->GetAt(1023);
    ASSERT_NE(zone, nullptr);
    EXPECT_EQ(zone->area.left, -100.0f);
    EXPECT_EQ(zone->area.top, 50.0f);
    EXPECT_EQ(zone->area.right, 100.0f);
    EXPECT_EQ(zone->area.bottom, -50.0f);
    // The colour arrives low byte first, so 0x11223344 is kept as 44, 33, 22, 11. A new zone's
    // flash colour equals its own colour, which is also the state the stop call returns it to.
    const uint8_t colour[4] = {0x44, 0x33, 0x22, 0x11};
    EXPECT_EQ(std::memcmp(zone->colour, colour, 4), 0);
    EXPECT_EQ(std::memcmp(zone->flashColour, colour, 4), 0);

    BitStream flash;
    BitStream_WriteU16(flash, 1023);
    BitStream_WriteU32(flash, 0xAABBCCDD);
    Send(RPC_ZONE_FLASH, flash);
    EXPECT_EQ(zone->flashColour[0], 0xDD);
    EXPECT_EQ(std::memcmp(zone->colour, colour, 4), 0);

    BitStream stop;
    BitStream_WriteU16(stop, 1023);
    Send(RPC_ZONE_STOP_FLASH, stop);
    EXPECT_EQ(std::memcmp(zone->flashColour, colour, 4), 0);

    BitStream destroy;
    BitStream_WriteU16(destroy, 1023);
    Send(RPC_ZONE_DESTROY, destroy);
    EXPECT_EQ(game->GetZonePool()->GetAt(1023), nullptr);

    BitStream nan;
    BitStream_WriteU16(nan, 5);
    // One infinite edge is enough to refuse the whole zone, and its slot stays empty.
    for (float f : {0.0f, std::numeric_limits<float>::infinity(), 1.0f, 1.0f})
        Float(nan, f);
    BitStream_WriteU32(nan, 1);
    Send(RPC_ZONE_CREATE, nan);
    EXPECT_EQ(game->GetZonePool()->GetAt(5), nullptr);
}

TEST_F(WorldCalls, AChatBubbleLivesForItsDurationParkedWhileItsPlayerHasNoPed)
{
    BitStream s;
    BitStream_WriteU16(s, 1003);
    BitStream_WriteU32(s, 0xFF0000FF);
    Float(s, 25.0f);
    BitStream_WriteU32(s, 3000);
    const std::string text = "hi";
    // The text follows a length byte and has no terminating zero, so this layout holds at most 255
    // characters.
    BitStream_WriteU8(s, static_cast<uint8_t>(text.size()));
    s.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    // Taken before Send, which itself runs six frames. The bubble's time starts after this moment,
    // so the lower bound of 3000 ms below is sure to hold, and the upper bound allows eight frames
    // for the trip and the last step.
    const uint32_t sentAt = VirtualMillis();
    Send(RPC_CHAT_BUBBLE, s);
    const CNetChatBubblePool::Entry* bubble = game->GetChatBubblePool()->GetAt(1003);
    ASSERT_NE(bubble, nullptr);
    ASSERT_NE(bubble->label, nullptr);
    EXPECT_EQ(bubble->durationMs, 3000u);
    EXPECT_STREQ(bubble->label->GetText(), "hi");
    EXPECT_EQ(bubble->label->GetColour(), 0xFF0000FFu);
    EXPECT_EQ(bubble->label->GetDrawDistance(), 25.0f);
    EXPECT_EQ(bubble->label->GetPosition().z, 10000.0f);
    // Read while the bubble's label is alive, so the count must be one lower once the bubble has
    // gone.
    const int32_t labelsInUse = TextLabel_PoolUsed();

    // Counted from its first frame; gone at the frame that counts 3000 ms, label freed.
    RunUntil([&] { return !game->GetChatBubblePool()->IsInUse(1003); }, 5'000'000);
    EXPECT_FALSE(game->GetChatBubblePool()->IsInUse(1003));
    EXPECT_GE(VirtualMillis() - sentAt, 3000u);
    EXPECT_LE(VirtualMillis() - sentAt, 3000u + 8 * kFrameMicros / 1000);
    EXPECT_EQ(TextLabel_PoolUsed(), labelsInUse - 1);
}

TEST_F(WorldCalls, MapIconsMakeOneBlipPerSlotAndTheWantedLevelIsKept)
{
    struct Case {
        uint8_t type;
        bool flagged;
        int kind;
    };
    // Even types set the flag and odd ones do not; types 0 and 1 give kind 4, types 2 and 3 give
    // kind 5.
    const Case cases[] = {{0, true, 4}, {1, false, 4}, {2, true, 5}, {3, false, 5}};
    for (const Case& c : cases) {
        // Clearing the list makes blips[0] this round's blip, but it also starts the handles again
        // at 501. That is why the checks count removals and do not compare handles between rounds.
        world.blips.clear();
        BitStream s;
        BitStream_WriteU8(s, 99);
        for (float f : {1.0f, 2.0f, 3.0f})
            Float(s, f);
        BitStream_WriteU8(s, 56);
        BitStream_WriteU32(s, 0x00FF00FF);
        BitStream_WriteU8(s, c.type);
        Send(RPC_MAP_ICON_SET, s);
        ASSERT_EQ(world.blips.size(), 1u) << int(c.type);
        EXPECT_EQ(world.blips[0].flagged, c.flagged);
        EXPECT_EQ(world.blips[0].kind, c.kind);
        EXPECT_EQ(world.blips[0].colour, 0x00FF00FFu);
        EXPECT_EQ(world.blips[0].display, 3);
        EXPECT_EQ(world.blips[0].y, 2.0f);
        EXPECT_EQ(world.icons.back(), std::make_pair(game->GetMapIcon(99), 56));
    }
    // Each set removed the blip before it: one blip per slot.
    EXPECT_EQ(world.removedBlips.size(), 3u);

    BitStream odd;
    BitStream_WriteU8(odd, 99);
    for (float f : {1.0f, 2.0f, 3.0f})
        Float(odd, f);
    BitStream_WriteU8(odd, 56);
    BitStream_WriteU32(odd, 0);
    // Type 7 is outside the four known types: the old blip is removed, no new one is made, and the
    // slot's handle becomes 0. The remove call after it therefore finds nothing, and the count
    // stays at 4.
    BitStream_WriteU8(odd, 7);
    const size_t iconsBefore = world.icons.size();
    Send(RPC_MAP_ICON_SET, odd);
    EXPECT_EQ(game->GetMapIcon(99), 0u);
    EXPECT_EQ(world.icons.size(), iconsBefore);

    BitStream remove;
    BitStream_WriteU8(remove, 99);
    Send(RPC_MAP_ICON_REMOVE, remove);
    EXPECT_EQ(world.removedBlips.size(), 4u);  // the type-7 set had removed the last one

    BitStream wanted;
    BitStream_WriteU8(wanted, 6);
    Send(RPC_SET_WANTED_LEVEL, wanted);
    EXPECT_EQ(game->GetWantedLevel(), 6);
}

TEST_F(WorldCalls, NoneOfTheseCallsIsLeftPending)
{
    for (uint8_t call : {RPC_OBJECT_CREATE, RPC_OBJECT_SET_POSITION, RPC_OBJECT_DESTROY, RPC_OBJECT_MOVE,
                         RPC_PICKUP_CREATE, RPC_PICKUP_DESTROY, RPC_CHAT_BUBBLE, RPC_ZONE_CREATE, RPC_ZONE_DESTROY,
                         RPC_ZONE_FLASH, RPC_ZONE_STOP_FLASH, RPC_PED_CREATE, RPC_PED_DESTROY, RPC_MAP_ICON_SET,
                         RPC_MAP_ICON_REMOVE, RPC_SET_WANTED_LEVEL, RPC_CHECKPOINT_SET, RPC_CHECKPOINT_OFF,
                         RPC_RACE_CHECKPOINT_SET, RPC_RACE_CHECKPOINT_OFF}) {
        BitStream s;
        // Sixteen words make 64 zero bytes. The test looks for the missing-handler message and
        // does not judge what a handler does with zeros.
        for (int i = 0; i < 16; ++i)
            BitStream_WriteU32(s, 0);  // long enough for every layout; id 0 everywhere
        gLog.clear();
        Send(call, s);
        EXPECT_FALSE(Logged("has no handler")) << int(call);
    }
}

// The server's checkpoints on the game's own radar and markers: one blip and one set of
// three rings per kind of checkpoint, moved by a second call and gone with the off call.
// The game's own blip and marker calls; the rest recorded (a real local ped would
// outlive the test).
struct RadarServices : WorldServices {
    unsigned AddCoordBlip(bool flagged, int kind, unsigned colour, int display, float x, float y, float z) override
    {
        // Names the base class outright to skip the recorder in WorldServices, whose invented
        // handles would mean nothing to CRadar.
        return NetGameServices::AddCoordBlip(flagged, kind, colour, display, x, y, z);
    }
    void RemoveBlip(unsigned handle) override { NetGameServices::RemoveBlip(handle); }
    void SetBlipIcon(unsigned handle, int icon) override { NetGameServices::SetBlipIcon(handle, icon); }
};

// Reuses the joined game of WorldCalls but lets blip calls through to the real radar. Tests set a
// checkpoint with Set and then read the radar's blip table and the marker slots directly.
class Checkpoints : public WorldCalls {
protected:
    NetGameServices* Services() override { return &radar; }
    void SetUp() override
    {
        // The radar and the marker models come first because the base SetUp already joins and
        // spawns, and the other players' blips are made on the way.
        CRadar::Initialise();
        CMarker3D::LoadModels();
        WorldCalls::SetUp();
    }
    void TearDown() override
    {
        // The net game ends here, before the radar and markers it uses are reset.
        WorldCalls::TearDown();
        CRadar::Initialise();
        CMarker3D::Shutdown();
    }
    // The plain call is four floats, 16 bytes. The race call puts a byte in front and three more
    // floats between the point and the size: 1 + 12 + 12 + 4 = 29 bytes.
    void Set(bool race, float x, float y, float z, float size)
    {
        BitStream s;
        if (race)
            BitStream_WriteU8(s, 1);
        for (float f : {x, y, z})
            Float(s, f);
        if (race)
            for (float f : {0.0f, 0.0f, 0.0f})
                Float(s, f);
        Float(s, size);
        Send(race ? RPC_RACE_CHECKPOINT_SET : RPC_CHECKPOINT_SET, s);
    }
    // Finds the markers placed under an id, in slot order. The pointers lead into the marker table
    // itself, so they are fetched again after each call that may move or remove rings.
    static std::vector<const CMarker3D*> Rings(uint32_t id)
    {
        std::vector<const CMarker3D*> found;
        for (int32_t i = 0; i < CMarker3D::kCapacity; ++i)
            if (CMarker3D::Slot(i)->placed && CMarker3D::Slot(i)->id == id)
                found.push_back(CMarker3D::Slot(i));
        return found;
    }
    static int32_t BlipsInUse()
    {
        int32_t n = 0;
        for (const CRadarBlip& b : CRadar::ms_blips)
            n += b.inUse;
        return n;
    }
    RadarServices radar;
};

TEST_F(Checkpoints, ACheckpointIsOneBlipAndThreeRingsThatMoveAndGo)
{
    // Checks compare with this starting count and not with zero, so the blips of the other players
    // do not matter.
    const int32_t before = BlipsInUse();  // the other players' blips
    Set(false, 10.0f, 20.0f, 3.0f, 8.0f);
    ASSERT_EQ(BlipsInUse(), before + 1);
    // The net game keeps a handle, not an index; the slot has to be looked up before the blip
    // table can be read.
    const int32_t slot = CRadar::GetBlipSlot(int32_t(game->GetCheckpointBlip(false)));
    ASSERT_GE(slot, 0);
    const CRadarBlip& blip = CRadar::ms_blips[slot];
    EXPECT_EQ(blip.kind, uint32_t(kBlipCheckpoint));
    EXPECT_EQ(blip.colour, 0u);
    EXPECT_EQ(blip.display, 2);
    EXPECT_EQ(blip.position.x, 10.0f);
    std::vector<const CMarker3D*> rings = Rings(11092001);
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0]->red, 238);
    EXPECT_EQ(rings[0]->alpha, 125);
    EXPECT_EQ(rings[0]->matrix.position.z, 2.0f) << "a unit below the point";

    Set(false, 50.0f, 20.0f, 3.0f, 8.0f);
    // The count has not grown, so the second call replaced or moved the first blip. The same holds
    // for the rings, which are still three.
    EXPECT_EQ(BlipsInUse(), before + 1);
    rings = Rings(11092001);
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0]->matrix.position.x, 50.0f);

    // The race checkpoint has its own blip and ring id, 11092002, so it stands beside the plain
    // one and each off call takes away just its own kind.
    Set(true, -5.0f, 0.0f, 1.0f, 4.0f);
    EXPECT_EQ(BlipsInUse(), before + 2);
    rings = Rings(11092002);
    ASSERT_EQ(rings.size(), 3u);
    EXPECT_EQ(rings[0]->green, 37);

    Send(RPC_CHECKPOINT_OFF, BitStream());
    EXPECT_TRUE(Rings(11092001).empty());
    EXPECT_EQ(Rings(11092002).size(), 3u);
    EXPECT_EQ(BlipsInUse(), before + 1);
    EXPECT_EQ(game->GetCheckpointBlip(false), 0u);
    Send(RPC_CHECKPOINT_OFF, BitStream());  // none left: nothing changes
    EXPECT_EQ(BlipsInUse(), before + 1);
    Send(RPC_RACE_CHECKPOINT_OFF, BitStream());
    EXPECT_EQ(BlipsInUse(), before);
    EXPECT_TRUE(Rings(11092002).empty());
}

// A tap on the map sets the waypoint and tells the server where it is; the second tap
// only takes it away.
TEST_F(Checkpoints, TheMapWaypointReachesTheServerOnce)
{
    std::vector<ReceivedCall> clicks;
    server->RegisterCall(RPC_MAP_CLICK, [&](const ReceivedCall& call) { clicks.push_back(call); });
    CRadar::SetMapWaypoint(120.0f, -40.0f);
    for (int i = 0; i < 6; ++i)
        Frame();
    ASSERT_EQ(clicks.size(), 1u);
    // 96 bits are three floats, the waypoint's position. Just x and y are compared, as the test
    // gives no height.
    ASSERT_EQ(clicks[0].bitCount, 96u);
    float xyz[3];
    std::memcpy(xyz, clicks[0].parameters.data(), sizeof xyz);
    EXPECT_EQ(xyz[0], 120.0f);
    EXPECT_EQ(xyz[1], -40.0f);
    // The second tap is at another place, yet it removes the waypoint and does not move it, and no
    // further call goes to the server.
    CRadar::SetMapWaypoint(0.0f, 0.0f);
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(clicks.size(), 1u);
    EXPECT_EQ(CRadar::ms_waypointHandle, CRadar::kNoBlip);
}

TEST_F(Checkpoints, ACheckpointAtAPointThatIsNotANumberIsRefused)
{
    // A single NaN coordinate refuses the checkpoint: no rings are placed and the blip handle
    // stays 0.
    Set(false, std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 8.0f);
    EXPECT_TRUE(Rings(11092001).empty());
    EXPECT_EQ(game->GetCheckpointBlip(false), 0u);
}

// The server's pickups in the game's own pickup table, with the game's effect seams
// (the glows' coronas and shadows are stand-ins, seen through the stand-in list).
class ServerPickupLooks : public WorldCalls {
protected:
    static constexpr int32_t kGunModel = 1241;
    static constexpr int32_t kMoneyModel = 1242;
    static constexpr int32_t kGun = 22;

    // RecordingServices is used without the pickup recorder of WorldServices, so handles refer to
    // the real pickup table that PickupObject reads.
    NetGameServices* Services() override { return &plain; }
    void SetUp() override
    {
        WorldCalls::SetUp();
        // These models are added after the base SetUp, which initialises the model table. They
        // exist before a test sends its first pickup.
        CWeaponModelInfo* gun = CModelInfo::AddWeaponModel(kGunModel);
        gun->SetModelName("gun");
        CSimpleModelInfo* money = CModelInfo::AddSimpleModel(kMoneyModel);
        money->SetModelName("Money");
        CSpecialModels::MatchName("Money", kMoneyModel);
        for (CSimpleModelInfo* info : {static_cast<CSimpleModelInfo*>(gun), money}) {
            info->m_colModel = &col;
            info->m_bOwnsColModel = false;
        }
        for (int32_t id : {kGunModel, kMoneyModel})
            CStreaming::ms_records[id].loadState = STREAMSTATE_LOADED;
        // The weapon table is global, so the whole row is copied before it is pointed at the
        // test's gun model. SetWeaponModelTypes runs after the change and so works from the new
        // model id.
        savedWeapon = *CWeaponInfo::GetWeaponInfo(kGun);
        CWeaponInfo::GetWeaponInfo(kGun)->m_modelId = kGunModel;
        CWeaponInfo::GetWeaponInfo(kGun)->m_model2Id = -1;
        CWeaponInfo::SetWeaponModelTypes();
        CPickups::Init();
        // Installed first, so that the projection, corona and shadow set below replace the
        // installed ones. The other order would lose the replacements.
        Pickups_InstallEffectServices(true);
        // The overlay's projection needs a rendering camera; this one keeps every point on
        // screen, a unit 40 pixels across.
        CPickups::ms_effectServices.project = [](const CVector& w, CVector* screen, float* sx, float* sy) {
            *screen = CVector(320.0f + w.x * 10.0f, 240.0f - w.y * 10.0f, 10.0f);
            *sx = *sy = 40.0f;
            // True for each point, so no tag is dropped as off screen. The gun at x 3, y 0 lands
            // at 350, 240 with depth 10.
            return true;
        };
        // The glows as the coronas and shadows would get them.
        Glows().clear();
        CPickups::ms_effectServices.corona = [](const CObject*, uint8_t r, uint8_t g, uint8_t b, uint8_t, const CVector&,
                                                float, float, int32_t, int32_t) {
            Glows().emplace_back("corona", std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
        };
        CPickups::ms_effectServices.shadow = [](const CObject*, const CVector&, uint8_t r, uint8_t g, uint8_t b) {
            Glows().emplace_back("shadow", std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b));
        };
        gCamera.matrix.position = CVector(0.0f, 0.0f, 1.0f);
        CTimer::SetTimeInMilliseconds(40960);  // a whole number of turns
    }
    void TearDown() override
    {
        Pickups_InstallEffectServices(false);
        // Pickup objects are removed while their models and the world still exist; the base
        // TearDown shuts those down at the end.
        for (CPickupEntry& p : CPickups::aPickUps)
            p.RemoveObjects();
        CPickups::Init();
        *CWeaponInfo::GetWeaponInfo(kGun) = savedWeapon;
        for (int32_t id : {kGunModel, kMoneyModel}) {
            CStreaming::ms_records[id].loadState = STREAMSTATE_NOT_LOADED;
            static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(id))->m_colModel = nullptr;
        }
        CSpecialModels::Reset();
        gCamera.matrix.position = CVector(0.0f, 0.0f, 0.0f);
        CTimer::Initialise();
        WorldCalls::TearDown();
    }
    CObject* PickupObject(uint32_t slot)
    {
        const int32_t handle = game->GetPickupPool()->GetHandle(slot);
        // The low 16 bits of a handle are the index into the pickup table. A negative handle means
        // the slot holds no pickup and gives null.
        return handle < 0 ? nullptr : CPickups::aPickUps[handle & 0xFFFF].object;
    }

    RecordingServices plain;
    // Static so that the effect functions, which capture nothing, can reach it. It outlives each
    // fixture, so SetUp clears it.
    static std::vector<std::pair<std::string, std::string>>& Glows()
    {
        static std::vector<std::pair<std::string, std::string>> glows;
        return glows;
    }
    CWeaponInfo savedWeapon;
};

TEST_F(ServerPickupLooks, AShopPickupTurnsAndShowsItsPriceTagAndMoneyGlows)
{
    CreatePickup(3, kGunModel, PICKUP_IN_SHOP, 3.0f, 0.0f, 1.0f);
    CreatePickup(4, kMoneyModel, PICKUP_MONEY, -4.0f, 0.0f, 1.0f);
    CObject* gun = PickupObject(3);
    CObject* money = PickupObject(4);
    ASSERT_NE(gun, nullptr);
    ASSERT_NE(money, nullptr);

    // The renderer's pre-render of each, a quarter of the gun's turn apart.
    gun->PreRender();
    money->PreRender();
    const CVector gunRight = gun->GetMatrix().right, moneyRight = money->GetMatrix().right;
    // A full turn takes 2048 ms, so 512 ms is a quarter: the gun's right vector goes from (1, 0,
    // 0) to (0, 1, 0).
    CTimer::SetTimeInMilliseconds(40960 + 512);
    // The first pre-render may have queued a tag and recorded glows of its own. Both are cleared
    // so the counts below belong to the second pass.
    CPickups::NumMessages = 0;
    Glows().clear();
    gun->PreRender();
    money->PreRender();
    EXPECT_NEAR(gunRight.x, 1.0f, 1e-5f);
    EXPECT_NEAR(gun->GetMatrix().right.y, 1.0f, 1e-5f);
    // A loose bound showing that the money turns as well; it does not fix the speed.
    EXPECT_GT((money->GetMatrix().right - moneyRight).Magnitude(), 0.5f);

    // Money 5 units off glows green: a shadow and a corona.
    ASSERT_EQ(Glows().size(), 2u);
    EXPECT_EQ(Glows()[0].first, "shadow");
    EXPECT_EQ(Glows()[1].first, "corona");
    EXPECT_EQ(Glows()[0].second, Glows()[1].second);
    // The starting values would fail the colour checks below, so numbers that were never read
    // cannot pass for green.
    unsigned r = 9, g = 0, b = 9;
    ASSERT_EQ(std::sscanf(Glows()[1].second.c_str(), "%u,%u,%u", &r, &g, &b), 3);
    EXPECT_EQ(r, 0u);
    EXPECT_GT(g, 0u);
    EXPECT_EQ(b, 0u);

    // The shop pickup's tag: "$800" in the weapon's colour, printed by the 2D pass.
    ASSERT_EQ(CPickups::NumMessages, 1);
    std::string tag;
    // Glyphs of other colours are skipped, so the string holds just the characters drawn in the
    // weapon's colour, in printing order.
    for (const PickupTagGlyph& glyph : PrintPickupTags())
        if (glyph.colour.r == 255 && glyph.colour.g == 227 && glyph.colour.b == 79)
            tag += glyph.character;
    EXPECT_EQ(tag, "$800");
    // Printing uses up the queued messages, so a tag has to be queued again by the next pre-render
    // to stay on screen.
    EXPECT_EQ(CPickups::NumMessages, 0);
}

}  // namespace
