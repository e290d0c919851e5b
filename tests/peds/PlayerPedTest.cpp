// The player's ped on a floor in a 50 Hz fixed-step world, moved by pad 0 (or, for a remote
// player, by its received pad state): creation into the player records, the skin, the
// requested speed from the stick, the walk and run blend, stamina, the time-scale effect,
// the attacker positions, and the net game's spawn and hold.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/Hud.h"
#include "hud/Speedometer.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"
#include "src/world/References.h"
#include "tests/peds/PedTestSupport.h"
#include "tests/peds/PlayerMoveCases.h"
#include "tools/worldgen/SampleWorld.h"
#include "tests/support/TestMath.h"
#include "tests/support/FlatFloor.h"

namespace {

double gPlayerClockMs = 0.0;
double PlayerClock() { return gPlayerClockMs; }


}  // namespace

class PlayerPeds : public PedWorld
{
protected:
    static constexpr int32_t kFloorModel = 901;

    PlayerPeds()
    {
        // The player's moves of the sample world instead of the fixture's civilian ones.
        CAnimManager::Shutdown();
        data.Write("ANIM/PED.IFP", AnimGen_WritePacked(SampleWorld_PedAnimations(), true));
        CAnimManager::Initialise();
        CAnimManager::SetGroupClumpSource([](int32_t) { return RootedPedClump(); });
        CAnimManager::LoadAnimFilesAndGroups();
        // Those moves stride with the root bone, the frame a ped's movement is taken from.
        pedModel->DeleteRwObject();
        pedModel->SetClump(RootedPedClump());

        CWorld::Initialise();
        gPlayerClockMs = 0.0;
        CTimer::SetTimeSource(PlayerClock);
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(100000);
        randomBefore = GetRandomNumberState();
        SetRandomNumberState(777);
        cameraOptionBefore = gbPlayerCameraOption;
        gbPlayerCameraOption = false;  // the stick steers relative to the camera's heading
        orientationBefore = gCamera.orientation;
        gCamera.orientation = 0.0f;
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();

        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(kFloorModel);
        info->m_colModel = &ground.col;
        info->m_bOwnsColModel = false;
        floor = new CBuilding;
        floor->SetType(ENTITY_TYPE_BUILDING);
        floor->SetModelIndexNoCreate(kFloorModel);
        floor->SetPosition(CVector(0, 0, 0));
        CWorld::Add(floor);
    }

    ~PlayerPeds() override
    {
        for (int32_t index : {0, 3, 5})
            if (CPlayerPed* ped = CPlayerInfo::Players[index].ped) {
                CWorld::Remove(ped);
                delete ped;
            }
        CWorld::Remove(floor);
        delete floor;
        CModelInfo::GetModelInfo(kFloorModel)->m_colModel = nullptr;
        ground.col.RemoveTrianglePlanes();
        CWorld::Initialise();
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        gbPlayerCameraOption = cameraOptionBefore;
        gCamera.orientation = orientationBefore;
        CPlayerInfo::FocusPlayer = 0;
        CTimer::SetTimeScale(1.0f);
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
        SetRandomNumberState(randomBefore);
    }

    // The fixture's frames under a root bone.
    static rw::Clump* RootedPedClump()
    {
        RpClump* clump = RpClumpCreate();
        RwFrame* parent = RwFrameCreate();
        RpClumpSetFrame(clump, parent);
        for (const char* name : {"Root", "Pelvis", "Spine"}) {
            RwFrame* frame = RwFrameCreate();
            NodeName_SetName(frame, name);
            RwFrameAddChild(parent, frame);
            parent = frame;
        }
        return clump;
    }

    // A player ped of the index standing on the floor at (x, y) facing +y, with the
    // fixture's ped model as its skin.
    CPlayerPed& Spawn(int32_t index, float x = 0.0f, float y = 0.0f)
    {
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(index);
        EXPECT_NE(ped, nullptr);
        RemovePlayerPedFromWorld(index);
        ped->m_matrix.position = CVector(x, y, 1.04f);
        EXPECT_TRUE(ped->SetSkin(kPedModel));
        AddPlayerPedToWorld(index);
        return *ped;
    }

    // One frame: the pad's state moves on (as the pads' update does), then the world runs.
    void Step(int32_t frames = 1, int16_t x = 0, int16_t y = 0, bool sprint = false)
    {
        for (int32_t i = 0; i < frames; ++i) {
            CPad* pad = CPad::GetPad(0);
            pad->previousState = pad->currentState;
            PlayerPad_Fill(pad->currentState, x, y, sprint);
            gPlayerClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
        }
    }

    static CAnimBlendAssociation* Anim(CPed& ped, uint32_t id)
    {
        return RpAnimBlendClumpGetAssociation(ClumpOf(&ped), id);
    }

    CBuilding* floor = nullptr;
    uint64_t randomBefore = 0;
    bool cameraOptionBefore = true;
    float orientationBefore = 0.0f;

private:
    FlatFloor ground{60.0f};
};

TEST_F(PlayerPeds, EachPlayerIndexGetsItsOwnPedInItsRecordAndInTheWorld)
{
    CPlayerPed* first = CPlayerPed::CreateForPlayer(0);
    CPlayerPed* second = CPlayerPed::CreateForPlayer(5);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    for (CPlayerPed* ped : {first, second}) {
        EXPECT_FALSE(ped->m_entryInfoList.IsEmpty()) << "in the world";
        EXPECT_EQ(ped->m_weaponAccuracy, 100);
        EXPECT_EQ(ped->m_stamina, 150.0f);
        EXPECT_EQ(ped->m_staminaMax, 150.0f);
        EXPECT_EQ(ped->m_breath, 1250.0f);
        EXPECT_EQ(ped->m_animGroup, 39);
        EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
        EXPECT_EQ(ped->m_pedType, PEDTYPE_PLAYER1);
        EXPECT_EQ(ped->m_targetObjects[3], -1);
    }
    EXPECT_EQ(CPlayerInfo::Players[0].ped, first);
    EXPECT_EQ(CPlayerInfo::Players[5].ped, second);
    EXPECT_EQ(GetLocalPlayerInfoForPed(first), &CPlayerInfo::Players[0]);
    EXPECT_EQ(GetLocalPlayerInfoForPed(second), nullptr);

    // Out of the world and back keeps the ped; deleting it empties its record.
    RemovePlayerPedFromWorld(5);
    EXPECT_TRUE(second->m_entryInfoList.IsEmpty());
    AddPlayerPedToWorld(5);
    EXPECT_FALSE(second->m_entryInfoList.IsEmpty());
    CWorld::Remove(second);
    delete second;
    EXPECT_EQ(CPlayerInfo::Players[5].ped, nullptr);

    // A new ped for an index whose record still holds one: the old one's end leaves the
    // record to the new one.
    CPlayerPed* replaced = CPlayerInfo::Players[0].ped;
    CPlayerPed* third = CPlayerPed::CreateForPlayer(0);
    ASSERT_NE(third, nullptr);
    CWorld::Remove(replaced);
    delete replaced;
    EXPECT_EQ(CPlayerInfo::Players[0].ped, third);

    // A full pool makes nothing and leaves the record empty.
    std::vector<CPed*> taken;
    while (CPed* slot = CPools::GetPedPool()->New())
        taken.push_back(slot);
    EXPECT_EQ(CPlayerPed::CreateForPlayer(3), nullptr);
    EXPECT_EQ(CPlayerInfo::Players[3].ped, nullptr);
    for (CPed* slot : taken)
        CPools::GetPedPool()->Delete(slot);
}

// Starting a record afresh gives its ped's registered slot back: the ped's reference list
// no longer names the record.
TEST_F(PlayerPeds, ResettingARecordUnregistersItsPed)
{
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(7);
    ASSERT_NE(ped, nullptr);
    auto namesRecord = [&] {
        for (CReference* ref = ped->m_references; ref; ref = ref->next)
            if (ref->slot == reinterpret_cast<CEntity**>(&CPlayerInfo::Players[7].ped))
                return true;
        return false;
    };
    ASSERT_TRUE(namesRecord());
    PlayerPed_InstallPlayerServices(true);  // as the game has them when its records start
    CPlayerInfo::Players[7].Init();
    PlayerPed_InstallPlayerServices(false);
    EXPECT_EQ(CPlayerInfo::Players[7].ped, nullptr);
    EXPECT_FALSE(namesRecord());
    CWorld::Remove(ped);
    delete ped;
}

// A skin is taken only when the model table holds a ped model of that id.
// The HUD reads the local player's ped: none before it exists, its health, armour and
// current weapon after.
TEST_F(PlayerPeds, TheHudReadsTheLocalPlayersPed)
{
    HudPedFacts facts;
    EXPECT_FALSE(PlayerPed_HudWorld().Ped(&facts));
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
    ASSERT_NE(ped, nullptr);
    ped->m_health = 42.0f;
    ped->m_armour = 7.0f;
    ASSERT_TRUE(PlayerPed_HudWorld().Ped(&facts));
    EXPECT_EQ(facts.health, 42.0f);
    EXPECT_EQ(facts.armour, 7.0f);
    EXPECT_EQ(facts.weaponType, ped->m_weapons[ped->m_currentWeaponSlot].m_type);
}

// The dashboard reads the vehicle the local ped sits in, and shows it only to its driver.
TEST_F(PlayerPeds, TheDashboardReadsTheVehicleTheLocalPedDrives)
{
    SpeedometerWorld& dash = PlayerPed_SpeedometerWorld();
    EXPECT_EQ(dash.Vehicle(), nullptr) << "no ped";
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
    ASSERT_NE(ped, nullptr);
    CPlayerPed* other = CPlayerPed::CreateForPlayer(5);
    ASSERT_NE(other, nullptr);
    CVehicle* car = new CVehicle(1);
    struct Case {
        const char* what;
        CVehicle* vehicle;
        bool inside;
        CPed* driver;
        CVehicle* shown;
        bool drives;
    } cases[] = {
        {"on foot", nullptr, false, nullptr, nullptr, false},
        {"getting in", car, false, ped, nullptr, false},
        {"driving", car, true, ped, car, true},
        {"a passenger", car, true, other, car, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ped->m_vehicle = c.vehicle;
        ped->m_inVehicle = c.inside;
        car->m_driver = c.driver;
        EXPECT_EQ(dash.Vehicle(), c.shown);
        EXPECT_EQ(dash.LocalPedDrives(dash.Vehicle()), c.drives);
    }
    ped->m_vehicle = nullptr;
    ped->m_inVehicle = 0;
    car->m_driver = nullptr;
    delete car;
}

// The server's HUD switch holds the local player still while the HUD is hidden.
TEST_F(PlayerPeds, TheServerHidingTheHudHoldsTheLocalPlayer)
{
    const bool shown = CHud::ms_shown, hidden = CHud::ms_hidden, suppressed = Chat_View().suppressed;
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
    ASSERT_NE(ped, nullptr);
    const uint16_t padBefore = CPad::GetPad(0)->disabled;
    for (uint32_t hide : {1u, 0u}) {
        SCOPED_TRACE(hide);
        NetGame_OnHudCall(RPC_HUD_HIDE, NetCallFields{{hide, 0}, {}});
        EXPECT_EQ(CHud::ms_shown, hide == 0);
        EXPECT_EQ(ped->m_physicalFlags.frozen, hide);
        EXPECT_EQ((CPad::GetPad(0)->disabled & 0x20) != 0, hide != 0);
    }
    EXPECT_EQ(CPad::GetPad(0)->disabled, padBefore);
    CHud::ms_shown = shown;
    CHud::ms_hidden = hidden;
    Chat_View().suppressed = suppressed;
}

TEST_F(PlayerPeds, OnlyAPedModelOfTheTableBecomesTheSkin)
{
    CPlayerPed& ped = Spawn(0);
    struct Case {
        int32_t skin;
        bool taken;
    };
    for (const Case& c : {Case{-1, false}, Case{105, false}, Case{kFloorModel, false}, Case{20000, false},
                          Case{kPedModel, true}}) {
        SCOPED_TRACE(c.skin);
        LogCapture log;
        EXPECT_EQ(ped.SetSkin(c.skin), c.taken);
        EXPECT_EQ(ped.m_modelIndex, kPedModel);
        EXPECT_NE(ped.m_rwObject, nullptr);
        EXPECT_EQ(log.Contains("[Error]: skin"), !c.taken) << log.All();
        EXPECT_EQ(ped.m_animGroup, 39);
    }
}

// The requested speed follows a full stick up by 0.07 a step, reaching 2.1 after 30
// steps, and drops to 0 the frame the stick is let go.
TEST_F(PlayerPeds, AFullStickRaisesTheRequestedSpeedStepByStepAndACentredOneDropsIt)
{
    CPlayerPed& ped = Spawn(0);
    Step(5);
    ExpectFullStickRampsTheRequestedSpeed(ped, [&](int16_t y) { Step(1, 0, y); });
}

// Held stick lengths give walk and run weights (the shared table).
TEST_F(PlayerPeds, TheRequestedSpeedBlendsWalkAndRun)
{
    for (const PlayerBlendCase& c : kPlayerBlendCases) {
        SCOPED_TRACE(c.y);
        CPlayerPed& ped = Spawn(0);
        Step(5);
        Step(80, 0, c.y);
        ExpectPlayerBlend(ped, c);
        CWorld::Remove(&ped);
        delete &ped;
    }
}

// On the floor, the stick walks, runs, sprints and turns the player: forward is the
// camera's heading (here +y), right turns it to +x, and each faster pace covers more ground.
TEST_F(PlayerPeds, PadInputWalksRunsSprintsAndTurnsThePlayerOnTheFloor)
{
    const PlayerPadCase cases[] = {{"walk", 0, -40, false, {0, 1, 0}, 0.0f},
                                   {"run", 0, -128, false, {0, 1, 0}, 0.0f},
                                   {"sprint", 0, -128, true, {0, 1, 0}, 0.0f},
                                   {"right", 128, 0, false, {1, 0, 0}, -kPi / 2.0f},
                                   {"back", 0, 127, false, {0, -1, 0}, kPi},
                                   {"forward left", -90, -90, false, {-0.7071068f, 0.7071068f, 0}, kPi / 4.0f}};
    float lastForward = 0.0f;
    for (const PlayerPadCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerPed& ped = Spawn(0);
        Step(10);
        EXPECT_TRUE(ped.m_pedFlags.standing);
        EXPECT_NEAR(ped.GetPosition().z, 1.04f, 0.05f);
        const CVector start = ped.GetPosition();
        Step(100, c.x, c.y, c.sprint);
        ExpectPlayerWentTheCasesWay(ped, start, c, 1.5f, lastForward);
        EXPECT_NEAR(ped.GetPosition().z, 1.04f, 0.05f) << "stays on the floor";
        if (c.sprint) {
            EXPECT_LT(ped.m_stamina, 150.0f);
        }
        CWorld::Remove(&ped);
        delete &ped;
    }
}

// With the player-turned camera following the player, the stick steers against the
// camera's view: forward is where the camera looks, sideways a quarter turn from it, and
// pulled back towards the camera.
TEST_F(PlayerPeds, WithTheFollowCameraTheStickSteersAgainstTheCamerasView)
{
    struct Case {
        const char* name;
        int16_t x, y;
        CVector direction;
    };
    const Case cases[] = {{"forward", 0, -128, {1, 0, 0}}, {"right", 128, 0, {0, -1, 0}}, {"back", 0, 127, {-1, 0, 0}}};
    gbPlayerCameraOption = true;
    CCam& cam = gCamera.ActiveCam();
    const CVector frontBefore = cam.front;
    const int32_t lookBefore = cam.lookDirection;
    const uint16_t modeBefore = cam.mode;
    cam.mode = 4;
    cam.lookDirection = 3;
    cam.front = CVector(1, 0, 0);  // looking along +x
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPlayerPed& ped = Spawn(0);
        cam.SetTargetEntity(&ped);
        Step(10);
        const CVector start = ped.GetPosition();
        Step(100, c.x, c.y);
        const CVector moved = ped.GetPosition() - start;
        const float along = moved.x * c.direction.x + moved.y * c.direction.y;
        EXPECT_GT(along, 1.5f);
        EXPECT_LT(std::fabs(moved.x * c.direction.y - moved.y * c.direction.x), 0.3f * along) << "off its line";
        cam.SetTargetEntity(nullptr);
        CWorld::Remove(&ped);
        delete &ped;
    }
    cam.front = frontBefore;
    cam.lookDirection = lookBefore;
    cam.mode = modeBefore;
}

// A remote player's ped given the local player's recorded pad states, while pad 0 holds
// something else, goes the same way to the bit.
TEST_F(PlayerPeds, ARemotePlayersPedFollowsTheLocalTrajectoryFromTheSamePadStates)
{
    struct Input {
        int16_t x, y;
        bool sprint;
    };
    std::vector<Input> script;
    for (int32_t i = 0; i < 220; ++i)
        script.push_back({static_cast<int16_t>(i < 60 ? 0 : i < 120 ? 90 : -50),
                          static_cast<int16_t>(i < 150 ? -128 : i < 180 ? -40 : 0), i >= 30 && i < 90});

    const auto run = [&](int32_t index) {
        SetRandomNumberState(4242);
        gPlayerClockMs = 0.0;
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(100000);
        CPlayerPed& ped = Spawn(index, 5.0f, -8.0f);
        std::vector<float> trace;
        for (const Input& in : script) {
            if (index == 0) {
                Step(1, in.x, in.y, in.sprint);
            } else {
                CPadState state;
                PlayerPad_Fill(state, in.x, in.y, in.sprint);
                ped.SetRemotePadState(state);
                Step(1, -77, 33, true);  // the local pad says something else entirely
            }
            trace.insert(trace.end(), {ped.GetPosition().x, ped.GetPosition().y, ped.GetPosition().z, ped.m_heading,
                                       ped.m_moveInput, static_cast<float>(ped.m_moveState)});
        }
        CWorld::Remove(&ped);
        delete &ped;
        return trace;
    };
    const std::vector<float> local = run(0);
    const std::vector<float> remote = run(5);
    ASSERT_EQ(local.size(), remote.size());
    for (size_t i = 0; i < local.size(); ++i)
        ASSERT_EQ(local[i], remote[i]) << "value " << i % 6 << " of frame " << i / 6;
    EXPECT_GT(std::fabs(local[local.size() - 6] - 5.0f) + std::fabs(local[local.size() - 5] + 8.0f), 5.0f)
        << "the script did move the ped";
    EXPECT_EQ(CPad::GetPad(0)->currentState.channels[0], -77) << "pad 0 is given back";
}

// Releasing the stick in a sprint plays a stop by the foot the sprint is on and holds
// the heading still until the stop is gone.
TEST_F(PlayerPeds, ReleasingTheStickInASprintStopsWithoutTurning)
{
    CPlayerPed& ped = Spawn(0);
    Step(5);
    Step(60, 0, -128, true);
    ASSERT_NE(Anim(ped, 2), nullptr) << "sprinting";
    Step(1);
    const bool stopping = Anim(ped, 5) || Anim(ped, 6);
    EXPECT_TRUE(stopping);
    EXPECT_EQ(ped.m_headingRate, 0.0f);
    Step(60);
    EXPECT_EQ(Anim(ped, 5), nullptr);
    EXPECT_EQ(Anim(ped, 6), nullptr);
    EXPECT_GT(ped.m_headingRate, 0.0f) << "turning again";
    EXPECT_EQ(ped.m_moveState, PED_MOVE_STILL);
}

// Sprinting spends stamina a step at a time; 500 steps of it raise the most stamina by
// 10, never past 1000; the time-scale effect spends none.
TEST_F(PlayerPeds, SprintingSpendsStaminaAndGrowsItsMostUpTo1000)
{
    CPlayerPed& ped = Spawn(0);
    CTimer::SetTimeStep(1.0f);
    ped.m_stamina = 600.0f;
    for (int32_t i = 0; i < 500; ++i)
        ped.UseSprintStamina();
    EXPECT_EQ(ped.m_staminaMax, 160.0f);
    EXPECT_EQ(ped.m_stamina, 100.0f);
    for (int32_t i = 0; i < 300; ++i)
        ped.UseSprintStamina();
    EXPECT_EQ(ped.m_stamina, -150.0f) << "no lower than -150";
    ped.m_stamina = 500.0f;
    ped.m_staminaMax = 995.0f;
    ped.m_sprintTime = 499.0f;
    ped.UseSprintStamina();
    EXPECT_EQ(ped.m_staminaMax, 1005.0f);
    ped.m_sprintTime = 499.0f;
    ped.UseSprintStamina();
    EXPECT_EQ(ped.m_staminaMax, 1005.0f);
    ped.m_stamina = 20.0f;
    ped.StartTimeScaleEffect();
    EXPECT_EQ(ped.m_stamina, 1005.0f) << "the pickup refills it";
    ped.UseSprintStamina();
    EXPECT_EQ(ped.m_stamina, 1005.0f);
}

// The time-scale effect slows the game to a third and doubles the player's pace for
// 20000 ms of game time, then both are exactly 1 again; clearing it early restores the
// time scale the same frame.
TEST_F(PlayerPeds, TheTimeScaleEffectLastsItsTimeOrEndsWhenCleared)
{
    CPlayerPed& ped = Spawn(0);
    Step(5);
    ped.StartTimeScaleEffect();
    Step(60, 0, -128);
    EXPECT_FLOAT_EQ(CTimer::GetTimeScale(), 1.0f / 3.0f);
    ASSERT_NE(Anim(ped, 1), nullptr);
    EXPECT_EQ(Anim(ped, 1)->speed, 2.0f);
    CTimer::SetTimeInMilliseconds(ped.m_timeScaleEnd + 1);
    Step(1, 0, -128);
    EXPECT_EQ(CTimer::GetTimeScale(), 1.0f);
    EXPECT_FALSE(ped.m_timeScaleActive);
    EXPECT_EQ(Anim(ped, 1)->speed, 1.0f);

    ped.StartTimeScaleEffect();
    Step(1, 0, -128);
    ped.ClearTimeScaleEffect();
    EXPECT_EQ(CTimer::GetTimeScale(), 1.0f);
    EXPECT_EQ(ped.m_timeScaleEnd, 0u);
}

// Attackers share six positions round the player: the preferred one when free, else the
// nearest free number (ties to the lower); one already placed keeps its position; with
// all six taken there is none.
TEST_F(PlayerPeds, AttackersClaimTheNearestFreePosition)
{
    CPlayerPed& player = Spawn(0);
    std::vector<CCivilianPed*> attackers;
    for (int32_t i = 0; i < 7; ++i)
        attackers.push_back(NewPed(PEDTYPE_CIVMALE, 20.0f + i, 20.0f));
    // Directions (dx, dy) whose preferred position is n: the position's own direction, negated.
    const auto towards = [](int32_t n) {
        const float a = n * kPi / 3.0f;
        return std::pair<float, float>(-std::sin(a), -std::cos(a));
    };
    struct Case {
        std::vector<int32_t> occupied;
        int32_t preferred;
        int32_t expected;
    };
    for (const Case& c : {Case{{1}, 1, 0}, Case{{0, 1}, 1, 2}, Case{{}, 4, 4}, Case{{0, 1, 2, 3, 4, 5}, 2, -1}}) {
        SCOPED_TRACE(c.preferred);
        for (int32_t n : c.occupied) {
            const auto d = towards(n);
            uint32_t latest = 0;
            ASSERT_EQ(player.ClaimAttackerSlot(attackers[n], d.first, d.second, &latest), n);
        }
        const auto d = towards(c.preferred);
        uint32_t latest = 0;
        EXPECT_EQ(player.ClaimAttackerSlot(attackers[6], d.first, d.second, &latest), c.expected);
        if (c.expected >= 0) {
            const auto other = towards((c.preferred + 3) % 6);
            EXPECT_EQ(player.ClaimAttackerSlot(attackers[6], other.first, other.second, &latest), c.expected)
                << "kept";
        }
        for (CCivilianPed* a : attackers)
            player.ReleaseAttackerSlot(a);
        for (CPed* slot : player.m_attackers)
            EXPECT_EQ(slot, nullptr);
    }
    for (CCivilianPed* a : attackers)
        delete a;
    for (CPed* slot : player.m_attackers)
        EXPECT_EQ(slot, nullptr);
}

// The net game's registration preview and spawn: the preview makes the local ped out of the
// world, the spawn puts it at the point with the skin and it comes down onto the floor; the
// hold before joining takes it out of the world unless it is seated.
TEST_F(PlayerPeds, TheSpawnedLocalPlayerStandsOnTheFloorAndTheHoldTakesItOut)
{
    LogCapture log;
    // The registration preview before any spawn: a skin of the table makes the ped, out of
    // the world; another makes nothing.
    EXPECT_FALSE(PlayerPed_ShowSkin(105));
    EXPECT_EQ(CPlayerInfo::Players[0].ped, nullptr);
    ASSERT_TRUE(PlayerPed_ShowSkin(kPedModel));
    CPlayerPed* ped = CPlayerInfo::Players[0].ped;
    ASSERT_NE(ped, nullptr);
    EXPECT_TRUE(ped->m_entryInfoList.IsEmpty());

    ASSERT_TRUE(PlayerPed_SpawnLocal(kPedModel, 3.0f, 4.0f, 1.6f, kPi / 2.0f));
    EXPECT_EQ(CPlayerInfo::Players[0].ped, ped);
    EXPECT_FALSE(ped->m_entryInfoList.IsEmpty());
    EXPECT_EQ(ped->m_modelIndex, kPedModel);
    Step(60);
    EXPECT_TRUE(ped->m_pedFlags.standing);
    EXPECT_NEAR(ped->GetPosition().z, 1.04f, 0.05f);
    EXPECT_NEAR(ped->GetPosition().x, 3.0f, 0.05f);
    EXPECT_NEAR(ped->m_heading, kPi / 2.0f, 1e-4f);
    // What it stands on, as the player sync asks: the floor's model, no vehicle.
    EXPECT_EQ(ped->GetObjectModelBelow(), kFloorModel);
    EXPECT_EQ(ped->GetVehicleBelow(), nullptr);

    // A second spawn moves the same ped; a skin that is no ped model keeps the old one.
    ASSERT_TRUE(PlayerPed_SpawnLocal(105, -2.0f, 1.0f, 1.6f, 0.0f));
    EXPECT_EQ(CPlayerInfo::Players[0].ped, ped);
    EXPECT_EQ(ped->m_modelIndex, kPedModel);
    EXPECT_TRUE(log.Contains("skin 105"));
    EXPECT_FALSE(PlayerPed_SpawnLocal(kPedModel, NAN, 1.0f, 1.0f, 0.0f));

    ped->m_inVehicle = 1;
    PlayerPed_HoldOutOfWorld();
    EXPECT_FALSE(ped->m_entryInfoList.IsEmpty()) << "seated: stays";
    ped->m_inVehicle = 0;
    PlayerPed_HoldOutOfWorld();
    EXPECT_TRUE(ped->m_entryInfoList.IsEmpty());
    EXPECT_EQ(CPlayerInfo::Players[0].ped, ped) << "alive";
    EXPECT_TRUE(PlayerPed_ShowSkin(kPedModel));
    EXPECT_FALSE(PlayerPed_ShowSkin(kFloorModel));
}

// A spawn ends the fall the ped was in (the start-up ped falls where the ground is not
// loaded yet): the player arrives on his feet and can act in every frame after, with no
// landing to get up from.
TEST_F(PlayerPeds, ThePlayerSpawnedWhileFallingArrivesOnHisFeet)
{
    ASSERT_TRUE(PlayerPed_ShowSkin(kPedModel));
    CPlayerPed* ped = CPlayerInfo::Players[0].ped;
    ASSERT_NE(ped, nullptr);
    ASSERT_TRUE(PlayerPed_SpawnLocal(kPedModel, 0.0f, 0.0f, 25.0f, 0.0f));
    Step(60);
    ASSERT_TRUE(ped->m_pedFlags.inAir) << "falling from 25 m";

    // Half a metre over his standing height, as the net game spawns.
    ASSERT_TRUE(PlayerPed_SpawnLocal(kPedModel, 3.0f, 4.0f, 1.5f, 0.0f));
    for (int frame = 0; frame < 60; ++frame) {
        Step();
        ASSERT_TRUE(ped->CanAct()) << "frame " << frame << ": in the air " << ped->m_pedFlags.inAir
                                   << ", knocked out " << ped->m_pedFlags.knockedOut;
    }
    EXPECT_TRUE(ped->m_pedFlags.standing);
    EXPECT_NEAR(ped->GetPosition().z, 1.04f, 0.05f);
}

// Under water a player that can drown loses breath at the time step times the rate down to
// 0, then takes drowning damage (cause 53) of one time step per call, a third of it as a
// player, until the last of his health goes and he dies; one that cannot keeps both; out of
// the water breath comes back at twice the rate.
TEST_F(PlayerPeds, BreathRunsOutUnderWaterThenThePlayerDrowns)
{
    struct Case {
        const char* name;
        bool underwater, canDrown;
        float breath, rate;
        int32_t calls;
        float healthBefore, breathAfter, healthAfter;
        bool dies;
    };
    const Case cases[] = {{"drains", true, true, 10.0f, 2.0f, 3, 100.0f, 4.0f, 100.0f, false},
                          {"stops at 0, then drowns", true, true, 3.0f, 2.0f, 4, 100.0f, 0.0f, 99.34f, false},
                          {"cannot drown", true, false, 10.0f, 2.0f, 3, 100.0f, 10.0f, 100.0f, false},
                          {"refills", false, true, 1000.0f, 1.5f, 4, 100.0f, 1012.0f, 100.0f, false},
                          {"the last breath kills", true, true, 0.0f, 1.0f, 1, 1.2f, 0.0f, 0.0f, true}};
    CPlayerPed& ped = Spawn(0);
    CTimer::SetTimeStep(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ped.m_health = c.healthBefore;
        ped.m_breath = c.breath;
        ped.m_pedFlags.canDrown = c.canDrown;
        ped.m_breathDrained = true;
        for (int32_t i = 0; i < c.calls; ++i)
            ped.UpdateBreath(c.underwater, c.rate);
        EXPECT_FLOAT_EQ(ped.m_breath, c.breathAfter);
        EXPECT_FLOAT_EQ(ped.m_health, c.healthAfter);
        EXPECT_FALSE(ped.m_breathDrained);
        EXPECT_EQ(ped.m_state == PED_STATE_DIE || ped.m_state == PED_STATE_DEAD, c.dies) << int(ped.m_state);
        if (c.dies) {
            EXPECT_EQ(ped.m_lastDamageWeapon, 53u);
        }
    }
}

// Standing for 500 ms makes the player count as standing still; moving fast clears it the
// same frame.
TEST_F(PlayerPeds, StandingStillIsCountedAfterHalfASecond)
{
    CPlayerPed& ped = Spawn(0);
    Step(20);
    EXPECT_FALSE(ped.m_standingStill) << "not yet";
    Step(10);
    EXPECT_TRUE(ped.m_standingStill);
    for (int32_t frame = 0; frame < 80 && ped.m_standingStill; ++frame)
        Step(1, 0, -128, true);
    EXPECT_FALSE(ped.m_standingStill);
    EXPECT_EQ(ped.m_stillSince, 0);
    EXPECT_GE(std::hypot(ped.m_moveSpeed.x, ped.m_moveSpeed.y), 0.1f);
}

// In the follow camera the player's head turns to the camera's heading when it lies more
// than 30 degrees off the ped's (a look of its own, dropping what it looked at), to 150
// degrees aside when the camera is behind, for five frames; a camera ahead ends the look.
TEST_F(PlayerPeds, TheHeadTurnsToTheFollowCamerasHeading)
{
    constexpr float kPi = 3.14159265f;
    struct Case {
        float cameraHeading;  // radians, relative to the ped facing north (0)
        bool looks;
        float lookHeading;
    };
    const Case cases[] = {{0.2f, false, 0.0f}, {1.2f, true, 1.2f}, {-1.2f, true, -1.2f}, {kPi, true, -2.617994f}};
    CCam& cam = gCamera.ActiveCam();
    const CVector frontBefore = cam.front;
    const int32_t lookBefore = cam.lookDirection;
    const uint16_t modeBefore = cam.mode;
    cam.mode = 4;
    cam.lookDirection = 0;
    CPlayerPed& ped = Spawn(0);
    CPlayerPed& other = Spawn(1);
    for (const Case& c : cases) {
        ped.m_heading = ped.m_targetHeading = 0.0f;
        ped.SetLookAtEntity(&other, true, true);
        cam.front = CVector(-std::sin(c.cameraHeading), std::cos(c.cameraHeading), 0.0f);
        Step(1);
        EXPECT_EQ(static_cast<bool>(ped.m_pedFlags.looking), c.looks) << c.cameraHeading;
        if (!c.looks)
            continue;
        EXPECT_NEAR(ped.m_lookHeading, c.lookHeading, 1e-4f) << c.cameraHeading;
        EXPECT_EQ(ped.m_lookTarget, nullptr) << "a look of its own";
        EXPECT_GT(ped.m_lookTimer, CTimer::GetTimeInMilliseconds());
    }
    for (CPlayerPed* p : {&ped, &other}) {
        CWorld::Remove(p);
        delete p;
    }
    cam.front = frontBefore;
    cam.lookDirection = lookBefore;
    cam.mode = modeBefore;
}

// A ped of a soliciting model that stands within 3 m face to face with the player takes
// the solicit objective on it for ten seconds; one too far, turned away, already busy or of
// another model does not, nor does the same ped again before its ten seconds end.
TEST_F(PlayerPeds, ASolicitingPedFaceToFaceWithThePlayerApproachesIt)
{
    constexpr float kPi = 3.14159265f;
    constexpr int32_t kSolicitModel = 22;
    CPedModelInfo* solicitModel = CModelInfo::AddPedModel(kSolicitModel);
    solicitModel->SetClump(PedClump());
    solicitModel->m_animGroup = 0;
    solicitModel->m_pedStats = kStatsIndex;
    struct Case {
        const char* what;
        int32_t model;
        float y, heading;
        int32_t objective;  // before
        bool approaches;
    };
    const Case cases[] = {
        {"face to face within 3", kSolicitModel, 2.0f, kPi, 0, true},
        {"too far", kSolicitModel, 3.2f, kPi, 0, false},
        {"its back to the player", kSolicitModel, 2.0f, 0.0f, 0, false},
        {"busy with another objective", kSolicitModel, 2.0f, kPi, 1, false},
        {"another model", kPedModel, 2.0f, kPi, 0, false},
    };
    CPlayerPed& player = Spawn(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* ped = new CCivilianPed(PEDTYPE_CIVFEMALE, c.model);
        ped->SetPosition(CVector(0.0f, c.y, 1.04f));
        ped->m_heading = ped->m_targetHeading = c.heading;
        ped->m_matrix.SetRotateZOnly(c.heading);
        if (c.objective)
            ped->SetObjective(c.objective);
        CWorld::Add(ped);
        player.m_nearbyPeds[0] = ped;
        player.m_nearbyPedCount = 1;
        player.ReactNearbyPeds();
        EXPECT_EQ(ped->m_objective == 51, c.approaches);
        if (c.approaches) {
            EXPECT_EQ(ped->m_objectiveTarget, &player);
            EXPECT_EQ(ped->m_objectiveTimer, CTimer::GetTimeInMilliseconds() + 10000);
            EXPECT_EQ(ped->m_queuedComment, 149) << "it calls out";
            // Its objective given up, it does not come again within the ten seconds.
            ped->SetObjective(0);
            player.ReactNearbyPeds();
            EXPECT_EQ(ped->m_objective, 0);
        }
        player.m_nearbyPeds[0] = nullptr;
        player.m_nearbyPedCount = 0;
        CWorld::Remove(ped);
        delete ped;
    }
    solicitModel->DeleteRwObject();
}

// The stats counter grows to 52, or with wrap to 55 and then round to 46.
TEST_F(PlayerPeds, TheStatsCounterGrowsAndWrapsRound)
{
    CPlayerPed& ped = Spawn(0);
    ASSERT_NE(ped.m_pedStats, nullptr);
    struct Case {
        int8_t before;
        bool wrap;
        int8_t after;
    };
    for (const Case& c : {Case{51, false, 52}, Case{52, false, 52}, Case{53, true, 54}, Case{54, true, 55},
                          Case{55, true, 46}, Case{-3, false, -2}}) {
        SCOPED_TRACE(static_cast<int>(c.before));
        ped.m_pedStats->m_aggression = c.before;
        ped.BumpStatsCounter(c.wrap);
        EXPECT_EQ(ped.m_pedStats->m_aggression, c.after);
    }
    ped.ResetState();
    EXPECT_EQ(ped.m_pedStats->m_aggression, 50) << "a reset puts it back";
}

// Walking with a gun follows the stick: forward or back by |y| / 127, left or right by
// |x| / 127, the other side of each axis at 0.
TEST_F(PlayerPeds, GunWalkWeightsFollowTheStick)
{
    struct Case {
        int16_t x, y;
        float forward, back, left, right;
    };
    const Case cases[] = {{-64, -127, 1.0f, 0.0f, 64.0f / 127.0f, 0.0f}, {127, 32, 0.0f, 32.0f / 127.0f, 0.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        CPlayerPed& ped = Spawn(0);
        CPad* pad = CPad::GetPad(0);
        pad->currentState.channels[0] = c.x;
        pad->currentState.channels[1] = c.y;
        ped.m_moveInput = 1.0f;
        ped.UpdateGunMoveAnims();
        const auto amount = [&ped](uint32_t id) { return Anim(ped, id) ? Anim(ped, id)->blendAmount : 0.0f; };
        EXPECT_FLOAT_EQ(amount(182), c.forward);
        EXPECT_FLOAT_EQ(amount(181), c.back);
        EXPECT_FLOAT_EQ(amount(183), c.left);
        EXPECT_FLOAT_EQ(amount(184), c.right);
        // Standing still: the gun walks fade and the gun stance comes in.
        ped.m_moveInput = 0.0f;
        ped.UpdateGunMoveAnims();
        ASSERT_NE(Anim(ped, 178), nullptr);
        EXPECT_GT(Anim(ped, 178)->blendDelta, 0.0f);
        for (uint32_t id : {181u, 182u, 183u, 184u})
            if (CAnimBlendAssociation* a = Anim(ped, id)) {
                EXPECT_LT(a->blendDelta, 0.0f) << id;
            }
        pad->currentState.Clear();
        CWorld::Remove(&ped);
        delete &ped;
    }
}

// A strong sideways flick while crouch-aiming rolls to that side; a flick the other way
// during the roll starts no second one.
TEST_F(PlayerPeds, ACrouchAimingFlickRollsToThatSideOnce)
{
    CPlayerPed& ped = Spawn(0);
    CPad* pad = CPad::GetPad(0);
    ped.m_moveInput = 2.0f;
    pad->currentState.channels[0] = 127;
    ped.UpdateCrouchGunMoveAnims();
    ASSERT_NE(Anim(ped, 187), nullptr) << "the roll to the right";
    EXPECT_EQ(Anim(ped, 186), nullptr);
    pad->currentState.channels[0] = -127;
    ped.UpdateCrouchGunMoveAnims();
    EXPECT_EQ(Anim(ped, 186), nullptr) << "no second roll while one plays";
    // A weak push sideways does not roll.
    CPlayerPed& other = Spawn(3, 10.0f, 10.0f);
    other.m_moveInput = 1.0f;
    pad->currentState.channels[0] = -60;
    other.UpdateCrouchGunMoveAnims();
    EXPECT_EQ(Anim(other, 186), nullptr);
    EXPECT_NE(Anim(other, 180), nullptr) << "it crouch-walks instead";
    pad->currentState.Clear();
}
