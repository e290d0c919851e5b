// The per-frame helpers of the ped: the nearby list, the heading with the move speed
// taken from the animation, and the local player's strafe turn while it aims.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/vehicles/Vehicle.h"
#include "tests/peds/PedTestSupport.h"

using PedUpdate = PedWorld;

// 60 peds within 30 m, the six nearest of them dead: the list holds the ten nearest of
// those it may take, nearest first, with four dead among them (whichever four the scan
// met first); a ped that walks out of range leaves it on the next frame.
TEST_F(PedUpdate, NearbyListHoldsTheTenNearestAndAtMostFourDead)
{
    CWorld::Initialise();
    CCivilianPed* centre = NewPed(PEDTYPE_CIVMALE, 0.0f, 0.0f);
    CWorld::Add(centre);
    std::vector<CCivilianPed*> others;
    for (int32_t i = 0; i < 60; ++i) {
        const float distance = 1.0f + 0.45f * static_cast<float>(i);
        const float angle = 0.7f * static_cast<float>(i);
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, distance * std::cos(angle), distance * std::sin(angle));
        if (i < 6)
            ped->m_state = PED_STATE_DEAD;
        CWorld::Add(ped);
        others.push_back(ped);
    }
    // Rebuilt on the frame where frame + seed is a multiple of 16.
    centre->m_randomSeed = static_cast<uint16_t>(16 - CTimer::GetFrameCounter() % 16);
    centre->BuildNearbyPedList();

    ASSERT_EQ(centre->m_nearbyPedCount, 10);
    int32_t dead = 0;
    float last = 0.0f;
    for (CPed* ped : centre->m_nearbyPeds) {
        ASSERT_NE(ped, nullptr);
        dead += ped->m_state == PED_STATE_DEAD;
        const float d = (ped->GetPosition() - centre->GetPosition()).Magnitude();
        EXPECT_GE(d, last);
        last = d;
    }
    EXPECT_EQ(dead, 4);
    // Four dead and the six nearest living: the twelfth ped is the farthest.
    EXPECT_NEAR(last, 1.0f + 0.45f * 11.0f, 1e-4f);

    // Out of range (30 m in the plane): gone on the next frame's pruning.
    CPed* leaving = centre->m_nearbyPeds[0];
    leaving->SetPosition(CVector(31.0f, 0.0f, 1.0f));
    centre->m_randomSeed += 1;
    centre->BuildNearbyPedList();
    EXPECT_EQ(centre->m_nearbyPedCount, 9);
    for (CPed* ped : centre->m_nearbyPeds)
        EXPECT_NE(ped, leaving);

    for (CCivilianPed* ped : others) {
        CWorld::Remove(ped);
        delete ped;
    }
    CWorld::Remove(centre);
    delete centre;
}

// The heading turns the short way at the heading rate (degrees per step) and stops on
// the target; the move speed is the animation's movement turned by the heading, per step
// of at least 0.01.
TEST_F(PedUpdate, HeadingTurnsTheShortWayAndTheAnimationGivesTheSpeed)
{
    struct Case {
        float heading, target, rate, step;
        float wantHeading;
    };
    const float pi = 3.14159265f;
    const Case cases[] = {
        {0.0f, 1.0f, 15.0f, 1.0f, 15.0f * pi / 180.0f},         // limited by the rate
        {0.0f, 0.1f, 15.0f, 1.0f, 0.1f},                        // stops on the target
        {3.0f, -3.0f, 15.0f, 1.0f, 3.0f + 15.0f * pi / 180.0f},  // across pi, the short way
        {-3.0f, 3.0f, 15.0f, 2.0f, 3.0f},                       // within reach the short way
        {0.5f, 0.0f, 15.0f, 0.005f, 0.5f - 0.005f * 15.0f * pi / 180.0f},
    };
    CCivilianPed* ped = NewPed();
    ped->m_animMoveDelta = CVector(0.0f, 0.02f, 0.0f);  // forward in the ped's frame
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ped->m_heading = c.heading;
        ped->m_targetHeading = c.target;
        ped->m_headingRate = c.rate;
        CTimer::SetTimeStep(c.step);
        ped->UpdateHeading();
        float h = ped->m_heading;
        while (h - c.wantHeading > pi)
            h -= 2.0f * pi;
        while (c.wantHeading - h > pi)
            h += 2.0f * pi;
        EXPECT_NEAR(h, c.wantHeading, 1e-4f);
        const float perStep = 0.02f / std::fmax(c.step, 0.01f);
        EXPECT_NEAR(ped->m_animVelocity[0], -std::sin(ped->m_heading) * perStep, 1e-4f);
        EXPECT_NEAR(ped->m_animVelocity[1], std::cos(ped->m_heading) * perStep, 1e-4f);
    }
    CTimer::SetTimeStep(1.0f);
    delete ped;
}

// A ped standing on a moving vehicle follows it: a boat's deck (the vehicles' type hook
// says boat) carries it at once, turning included; a car's roof only by 0.01 a step. With
// the vehicles' hooks taken out every vehicle counts as a car.
TEST_F(PedUpdate, ABoatsDeckCarriesAStandingPedAtOnceACarsRoofByDegrees)
{
    struct Case {
        const char* name;
        bool hooks;
        uint32_t type;
        float wantX;
    };
    const Case cases[] = {
        {"boat", true, 1, 0.2f},
        {"car", true, 0, 0.01f},
        {"boat without the hooks", false, 1, 0.01f},
    };
    CTimer::SetTimeStep(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVehicle::InstallWorldHooks(c.hooks);
        CVehicle* deck = new CVehicle(1);
        ASSERT_NE(deck, nullptr);
        deck->m_vehicleType = c.type;
        deck->SetPosition(CVector(0.0f, 0.0f, 0.0f));
        deck->m_moveSpeed = CVector(0.2f, 0.0f, 0.0f);
        CCivilianPed* ped = NewPed();
        ped->SetPosition(CVector(0.0f, 0.0f, 2.04f));
        ped->m_pedFlags.standing = 1;
        ped->SetRef(ped->m_groundEntity, static_cast<CEntity*>(deck));
        ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        ped->FollowGroundEntity();
        EXPECT_NEAR(ped->m_moveSpeed.x, c.wantX, 1e-5f);
        delete ped;
        delete deck;
    }
    CVehicle::InstallWorldHooks(false);
}

// The walk stick cuts a player's entry short: align and door animations at their end,
// the open-door animations with a driver and the get-in animation through the shared
// latch, which ends the get-in only in its last step-away window (0.75 to 0.78 s left).
// Any other ped clears the latch.
TEST_F(PedUpdate, TheWalkStickCutsAPlayersEntryAtTheAnimationsOwnPoints)
{
    struct Case {
        const char* name;
        int16_t anim;
        float left;  // seconds of the animation left
        bool stick, driver, latched;
        bool wantAbort;
        uint8_t wantLatch;
        bool wantEnded;
    };
    const Case cases[] = {
        {"align, stick", 94, 0.5f, true, false, true, true, 0, false},
        {"door, stick", 82, 0.5f, true, false, false, true, 0, false},
        {"open with a driver latches", 80, 0.5f, true, true, false, false, 1, false},
        {"open without a driver aborts", 80, 0.5f, true, false, false, true, 0, false},
        {"get-in early latches", 76, 1.5f, true, false, false, false, 1, false},
        {"get-in in the window ends", 76, 0.77f, true, false, false, false, 1, true},
        {"latched get-in in the window ends", 76, 0.76f, false, false, true, false, 1, true},
        {"latched get-in past the window", 76, 0.5f, false, false, true, false, 1, false},
        {"latched door aborts", 98, 0.5f, false, false, true, true, 1, false},
        {"no stick, no latch", 82, 0.5f, false, false, false, false, 0, false},
    };
    const CPad savedPad = CPad::Pads[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVehicle* car = new CVehicle(1);
        CCivilianPed* driver = c.driver ? NewPed() : nullptr;
        car->m_driver = driver;
        CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
        player->m_state = PED_STATE_ENTER_CAR;
        player->m_vehicle = car;
        player->m_objective = 18;  // enter as driver
        player->m_pendingObjective = 0;
        CAnimBlendHierarchy hierarchy;
        hierarchy.m_totalLength = 2.0f;
        CAnimBlendAssociation anim;
        anim.hierarchy = &hierarchy;
        anim.animId = c.anim;
        anim.currentTime = hierarchy.m_totalLength - c.left;
        player->m_vehicleAnim = &anim;

        // Latch from an earlier frame (or cleared by a ped that is not entering).
        CCivilianPed* other = NewPed();
        PedState_Initialise();
        if (c.latched) {
            CAnimBlendAssociation opening;
            opening.hierarchy = &hierarchy;
            opening.animId = 80;
            CVehicle* occupied = new CVehicle(1);
            occupied->m_driver = other;
            player->m_vehicleAnim = &opening;
            player->m_vehicle = occupied;
            CPad::Pads[0].currentState.channels[1] = -128;
            player->ProcessVehicleAnimCutOff();
            ASSERT_EQ(PedState_VehicleAnimCutOff(), 1);
            occupied->m_driver = nullptr;
            delete occupied;
            player->m_vehicle = car;
            player->m_vehicleAnim = &anim;
        }
        CPad::Pads[0].currentState.channels[0] = 0;
        CPad::Pads[0].currentState.channels[1] = c.stick ? -128 : 0;
        player->ProcessVehicleAnimCutOff();
        EXPECT_EQ(player->m_pedFlags.abortAfterDoorAnim, c.wantAbort ? 1u : 0u);
        EXPECT_EQ(PedState_VehicleAnimCutOff(), c.wantLatch);
        EXPECT_EQ(player->m_objective == 0, c.wantEnded);

        other->ProcessVehicleAnimCutOff();
        EXPECT_EQ(PedState_VehicleAnimCutOff(), 0);

        player->m_vehicleAnim = nullptr;
        player->m_vehicle = nullptr;
        car->m_driver = nullptr;
        delete player;
        delete other;
        delete driver;
        delete car;
    }
    CPad::Pads[0] = savedPad;
    PedState_Initialise();
}

// The local player aiming in an aim view: a stick within 50 degrees of the front or the
// back makes a strafe turn, one pushed sideways does not; the stick heading is kept. Out of
// the aim views, paused, in a state that is not an aim state or while the camera aims for
// it, the stick heading is forgotten; the idle stance, idle_tired or ducking keep the turn
// off; other peds are left alone.
TEST_F(PedUpdate, TheLocalPlayersStickMakesAStrafeTurnOnlyWhileItAimsInAnAimView)
{
    enum Anim { kNone, kIdle, kIdleFading, kTired };
    struct Case {
        const char* name;
        int16_t x, y;
        int16_t cameraMode;
        int32_t state;
        bool paused, cameraAims, ducking, local;
        Anim anim;
        bool wantTurn;
        float wantStick;  // kept: the one it had
    };
    const float pi = 3.14159265f;
    const float kept = 9.0f;
    const Case cases[] = {
        {"forward, free aim", 0, -100, 46, PED_STATE_AIM_GUN, false, false, false, true, kNone, true, pi},
        {"back, close aim", 0, 100, 34, PED_STATE_IDLE, false, false, false, true, kNone, true, 0.0f},
        {"diagonal, close aim", -100, -100, 44, PED_STATE_ATTACK, false, false, false, true, kNone, true, 0.75f * pi},
        {"sideways", -100, 0, 46, PED_STATE_AIM_GUN, false, false, false, true, kNone, false, pi / 2},
        {"ducking", 0, -100, 46, PED_STATE_AIM_GUN, false, false, true, true, kNone, false, pi},
        {"idle stance", 0, -100, 46, PED_STATE_IDLE, false, false, false, true, kIdle, false, pi},
        {"idle stance fading", 0, -100, 46, PED_STATE_IDLE, false, false, false, true, kIdleFading, true, pi},
        {"idle_tired", 0, -100, 46, PED_STATE_IDLE, false, false, false, true, kTired, false, pi},
        {"follow view", 0, -100, 4, PED_STATE_AIM_GUN, false, false, false, true, kNone, false, 0.0f},
        {"paused", 0, -100, 46, PED_STATE_AIM_GUN, true, false, false, true, kNone, false, 0.0f},
        {"not an aim state", 0, -100, 46, PED_STATE_SEEK_CAR, false, false, false, true, kNone, false, 0.0f},
        {"the camera aims", 0, -100, 46, PED_STATE_AIM_GUN, false, true, false, true, kNone, false, 0.0f},
        {"not the local player", 0, -100, 46, PED_STATE_AIM_GUN, false, false, false, false, kNone, false, kept},
    };
    static float stick;
    static bool cameraAims;
    CPed::ms_aimServices.playerStickHeading = [](CPed*) { return &stick; };
    CPed::ms_aimServices.cameraAimOption = [] { return cameraAims; };
    const CPad savedPad = CPad::Pads[0];
    CCam& cam = gCamera.ActiveCam();
    const uint16_t savedMode = cam.mode;
    CPlayerPed* const savedPlayer = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCivilianPed* player = NewPed(PEDTYPE_PLAYER1);
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = c.local ? reinterpret_cast<CPlayerPed*>(player) : nullptr;
        player->m_state = c.state;
        player->m_pedFlags.ducking = c.ducking;
        player->m_heading = player->m_targetHeading = 0.0f;
        // The idle stance the ped starts with, at half its blend or more while it counts.
        auto* clump = reinterpret_cast<rw::Clump*>(player->m_rwObject);
        ASSERT_NE(clump, nullptr);
        CAnimBlendAssociation* idle = RpAnimBlendClumpGetAssociation(clump, 3);
        if (!idle)
            idle = CAnimManager::AddAnimation(clump, 0, 3);
        idle->blendAmount = c.anim == kIdle ? 0.5f : c.anim == kIdleFading ? 0.45f : 0.0f;
        if (c.anim == kTired)
            CAnimManager::AddAnimation(clump, 0, 9);
        CPad::Pads[0].currentState.Clear();
        CPad::Pads[0].currentState.channels[0] = c.x;
        CPad::Pads[0].currentState.channels[1] = c.y;
        cam.mode = c.cameraMode;
        CTimer::SetUserPause(c.paused);
        cameraAims = c.cameraAims;
        stick = kept;

        player->UpdateHeading();
        EXPECT_EQ(player->m_pedFlags.strafeTurn, c.wantTurn);
        EXPECT_NEAR(std::remainder(stick - c.wantStick, 2.0f * pi), 0.0f, 1e-5f) << stick;
        CTimer::SetUserPause(false);
        delete player;
    }
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = savedPlayer;
    cam.mode = savedMode;
    CPad::Pads[0] = savedPad;
    CPed::ms_aimServices = CPedAimServices{};
}
