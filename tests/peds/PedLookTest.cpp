// Looking and aiming: the look timer that ends looks and holds back new ones, peds that
// keep their head still, aiming the torso at a ped or at a thing, and the local player's
// stick heading; the blood a dead or bleeding ped leaves.

#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Pad.h"
#include "src/peds/PedSpeech.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Shadows.h"
#include "src/world/Building.h"
#include "tests/peds/PedFigureWorld.h"
#include "tests/support/TestMath.h"

namespace {


class PedLook : public PedFigureWorld
{
protected:
    PedLook()
    {
        // Speech from aiming stays audible: the camera is above the peds and still.
        gCamera.matrix.position = CVector(0, 0, 50);
        gCamera.averageSpeed = 0.0f;
    }
    ~PedLook() override
    {
        gCamera.matrix.position = savedCamera;
        gCamera.averageSpeed = savedSpeed;
        CPad::Pads[0] = savedPad;
        CPed::ms_aimServices = CPedAimServices{};
    }

    static void At(uint32_t ms) { CTimer::SetTimeInMilliseconds(ms); }

    // Every bone of another figure at its bind offset, as RestPose does for the fixture's ped.
    void Rest(CCivilianPed* other)
    {
        CCivilianPed* own = ped;
        ped = other;
        RestPose();
        ped = own;
    }

    CVector savedCamera = gCamera.matrix.position;
    float savedSpeed = gCamera.averageSpeed;
    CPad savedPad = CPad::Pads[0];
};

// A look without hold ends in its first update, restoring the state it interrupted; the
// timer it leaves holds back unforced looks for 2 s (players) or 4 s (others).
TEST_F(PedLook, AnEndedLookHoldsBackUnforcedLooksUntilItsTimerPasses)
{
    struct Case {
        int32_t pedType;
        uint32_t afterMs;
        bool force;
        bool taken;
    };
    const Case cases[] = {
        {PEDTYPE_CIVMALE, 4000, false, false}, {PEDTYPE_CIVMALE, 4001, false, true},
        {PEDTYPE_CIVMALE, 10, true, true},     {PEDTYPE_PLAYER1, 2000, false, false},
        {PEDTYPE_PLAYER1, 2001, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.pedType << " after " << c.afterMs);
        CCivilianPed* looker = NewPed(c.pedType, 12, 20);
        At(100000);
        looker->m_state = PED_STATE_LOOK_ENTITY;
        looker->m_storedState = PED_STATE_IDLE;
        looker->SetLookAtEntity(ped, false, false);
        EXPECT_TRUE(looker->m_pedFlags.looking);
        EXPECT_EQ(looker->m_lookTarget, ped);
        looker->UpdateLook();
        EXPECT_FALSE(looker->m_pedFlags.looking);
        EXPECT_TRUE(looker->m_pedFlags.headReturning);
        EXPECT_EQ(looker->m_state, PED_STATE_IDLE);

        At(100000 + c.afterMs);
        looker->SetLookHeading(true, c.force, 1.0f);
        EXPECT_EQ(looker->m_pedFlags.looking, c.taken);
        EXPECT_EQ(looker->m_lookHeading == 1.0f, c.taken);
        delete looker;
    }
}

// A held look lasts until the timer set on it; a running timer is not moved; a look whose
// entity is deleted ends.
TEST_F(PedLook, HeldLooksLastUntilTheirTimerOrTheirEntity)
{
    CCivilianPed* looker = NewPed(PEDTYPE_CIVMALE, 12, 20);
    At(100000);
    looker->SetLookHeading(true, true, 0.5f);
    looker->SetLookTimer(1000);
    looker->SetLookTimer(5000);  // running: unchanged
    EXPECT_EQ(looker->m_lookTimer, 101000u);
    struct Step {
        uint32_t at;
        bool looking;
    };
    for (const Step& s : {Step{100500, true}, Step{101000, true}, Step{101001, false}}) {
        At(s.at);
        if (looker->m_pedFlags.looking)
            looker->UpdateLook();
        EXPECT_EQ(looker->m_pedFlags.looking, s.looking) << s.at;
    }
    EXPECT_EQ(looker->m_lookTimer, 105001u);

    CCivilianPed* target = NewPed(PEDTYPE_CIVMALE, 14, 20);
    looker->SetLookAtEntity(target, true, true);
    looker->UpdateLook();
    EXPECT_TRUE(looker->m_pedFlags.looking);
    delete target;
    EXPECT_EQ(looker->m_lookTarget, nullptr);
    looker->UpdateLook();
    EXPECT_FALSE(looker->m_pedFlags.looking);
    delete looker;
}

// Seated, pulled-out and ducking peds and the two women's groups never free their head.
TEST_F(PedLook, PedsThatKeepTheirHeadStillKeepTheNoHeadTurningBit)
{
    struct Case {
        const char* what;
        int32_t state;
        bool ducking;
        int32_t animGroup;
        bool headStill;
    };
    const Case cases[] = {
        {"standing", PED_STATE_IDLE, false, 0, false},  {"driving", PED_STATE_DRIVING, false, 0, true},
        {"pulled out", PED_STATE_DRAG_FROM_CAR, false, 0, true}, {"ducking", PED_STATE_IDLE, true, 0, true},
        {"group 52", PED_STATE_IDLE, false, 52, true},   {"group 55", PED_STATE_IDLE, false, 55, true},
    };
    for (const Case& c : cases) {
        CCivilianPed* looker = NewPed(PEDTYPE_CIVMALE, 12, 20);
        looker->m_state = c.state;
        looker->m_pedFlags.ducking = c.ducking;
        looker->m_animGroup = c.animGroup;
        looker->m_boneAim.flags |= CPedBoneAim::kNoHeadTurning;
        looker->SetLookAtEntity(ped, true, true);
        EXPECT_EQ((looker->m_boneAim.flags & CPedBoneAim::kNoHeadTurning) != 0, c.headStill) << c.what;
        looker->m_boneAim.flags |= CPedBoneAim::kNoHeadTurning;
        looker->ClearLookFlag();
        EXPECT_EQ((looker->m_boneAim.flags & CPedBoneAim::kNoHeadTurning) != 0, c.headStill) << c.what;
        looker->m_state = PED_STATE_IDLE;
        delete looker;
    }
}

// Aiming turns the torso towards a ped's node 1 or a thing's position, one limited step
// per frame; a civilian remarks on it and looks at what it aims at.
TEST_F(PedLook, AimingTurnsTheTorsoToTheTargetsPoint)
{
    CCivilianPed* target = NewPed(PEDTYPE_CIVMALE, 11.5f, 22.0f);
    target->SetPosition(CVector(11.5f, 22.0f, 0.4f));
    Rest(target);
    CBuilding* thing = new CBuilding();
    thing->SetPosition(CVector(8.5f, 22.5f, 4.0f));

    CVector node1;
    ASSERT_TRUE(CPed::GetBonePosition(target->m_boneAim, node1, 1));
    CVector arm;
    ASSERT_TRUE(CPed::GetBonePosition(ped->m_boneAim, arm, 4));
    struct Case {
        const char* what;
        CEntity* entity;
        CVector point;
    };
    const Case cases[] = {{"a ped", target, node1}, {"a thing", thing, thing->GetPosition()}};
    for (const Case& c : cases) {
        ped->m_boneAim = CPedBoneAim{};
        ped->m_boneAim.owner = ped;
        ped->m_queuedComment = kPedCommentNone;
        ped->SetAimAtEntity(c.entity);
        ped->UpdateAim();
        EXPECT_NEAR(std::fabs(ped->m_boneAim.m_torsoPitch), 5.0f * kPi / 180.0f, 1e-4f) << c.what;
        for (int i = 0; i < 20; ++i)
            ped->UpdateAim();
        const CVector d = c.point - CVector(ped->GetPosition().x, ped->GetPosition().y, arm.z);
        const float pitch = std::atan2(d.z, std::sqrt(d.x * d.x + d.y * d.y));
        const float yaw = std::atan2(-d.x, d.y);  // the ped faces +y
        EXPECT_NEAR(ped->m_boneAim.m_torsoPitch, pitch, 1e-3f) << c.what;
        EXPECT_NEAR(ped->m_boneAim.m_torsoYaw, yaw, 1e-3f) << c.what;
        EXPECT_TRUE(ped->m_pedFlags.aimOnTarget) << c.what;
        EXPECT_EQ(ped->m_queuedComment, 139) << c.what;
        // A look elsewhere gives way to a held look at the aim's target.
        ped->SetLookHeading(false, true, 1.0f);
        ped->UpdateAim();
        EXPECT_TRUE(ped->m_pedFlags.looking && ped->m_pedFlags.lookHeld) << c.what;
        EXPECT_EQ(ped->m_lookTarget, c.entity) << c.what;
        ped->ClearAimFlag();
        EXPECT_FALSE(ped->m_pedFlags.aiming);
        EXPECT_TRUE(ped->m_pedFlags.aimEnded);
        ped->ClearLookFlag();
    }
    ped->SetRef(ped->m_seekTarget, static_cast<CEntity*>(nullptr));
    ped->SetRef(ped->m_lookTarget, static_cast<CEntity*>(nullptr));
    delete thing;
    delete target;
}

// The arm joins the aim only for a weapon whose flag word has bit 1.
TEST_F(PedLook, AimHeadingRaisesTheArmOnlyForWeaponsThatAllowIt)
{
    CPed::ms_aimServices.weaponFlags = [](int32_t type) -> uint32_t { return type == 22 ? 0x60002u : 0x60000u; };
    for (int32_t weapon : {0, 22}) {
        ped->m_weapons[0].m_type = weapon;
        ped->m_boneAim.flags = 0;
        ped->SetAimHeading(0.3f);
        EXPECT_EQ((ped->m_boneAim.flags & CPedBoneAim::kArmAiming) != 0, weapon == 22) << weapon;
        EXPECT_EQ(ped->m_lookHeading, 0.3f);
        ped->ClearAimFlag();
        EXPECT_EQ(ped->m_boneAim.flags & CPedBoneAim::kArmAiming, 0u);
    }
    ped->m_weapons[0].m_type = 0;
}

// With no override the weapon table's own flag word decides; an unknown type never aims.
TEST_F(PedLook, AimReadsTheWeaponTableWhenNoOverrideIsSet)
{
    CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(22);
    const uint32_t savedFlags = info->m_flags;
    info->m_flags = WEAPONFLAG_ARM_AIMS;
    const struct {
        int32_t type;
        bool armAims;
    } cases[] = {{22, true}, {0, false}, {-1, false}, {kNumWeaponTypes, false}};
    for (const auto& c : cases) {
        ped->m_weapons[0].m_type = c.type;
        EXPECT_EQ(ped->CanIkAimCurrentWeapon(), c.armAims) << c.type;
    }
    ped->m_weapons[0].m_type = 0;
    info->m_flags = savedFlags;
}

// The stick heading is the heading of the stick vector (y forward is negative); a
// centred stick keeps the stored one; the sum is wrapped into [-pi, pi).
TEST_F(PedLook, LocalPlayerAimHeadingAddsTheStickHeading)
{
    static float stored;
    stored = 0.25f;
    CPed::ms_aimServices.playerStickHeading = [](CPed*) { return &stored; };
    struct Case {
        int16_t x, y;
        float base;
        float heading;
    };
    const Case cases[] = {
        {-100, 0, 0.0f, kPi / 2}, {100, 0, 0.0f, -kPi / 2}, {0, 0, 0.0f, -kPi / 2},  // keeps the last
        {0, 100, 0.0f, 0.0f},     {-100, 0, 3.0f, 3.0f + kPi / 2 - 2 * kPi},           {0, -100, 0.5f, 0.5f - kPi},
    };
    CCivilianPed* player = NewPed(PEDTYPE_PLAYER1, 12, 20);
    for (const Case& c : cases) {
        CPad::Pads[0].currentState.Clear();
        CPad::Pads[0].currentState.channels[0] = c.x;
        CPad::Pads[0].currentState.channels[1] = c.y;
        EXPECT_NEAR(player->GetLocalPlayerAimHeading(c.base), c.heading, 1e-5f) << c.x << "," << c.y;
    }
    EXPECT_EQ(ped->GetLocalPlayerAimHeading(1.0f), 0.0f);  // not a player
    delete player;
}

TEST_F(PedLook, LocalPlayerAimStatesAreTheStandingAndFightingOnesUnlessTheCameraSaysNo)
{
    for (int32_t state = 0; state <= 62; ++state) {
        ped->m_state = state;
        const bool aimState = state == 0 || state == 1 || state == 8 || state == 9 || state == 16 || state == 17 ||
                              state == 22 || state == 40;
        EXPECT_EQ(ped->IsLocalPlayerAimState(), aimState) << state;
    }
    ped->m_state = PED_STATE_IDLE;
    CPed::ms_aimServices.cameraAimOption = [] { return true; };
    EXPECT_FALSE(ped->IsLocalPlayerAimState());
}

// A ped standing in a dead one's blood pool looks at the body for at least 500 ms, unless
// it is a player or the camera is the player's to turn or aims.
TEST_F(PedLook, PedsInABloodPoolLookAtTheBody)
{
    const uint16_t savedMode = gCamera.ActiveCam().mode;
    struct Case {
        uint16_t cameraMode;
        int32_t pedType;
        bool looks;
    };
    const Case cases[] = {{1, PEDTYPE_CIVMALE, true},
                          {4, PEDTYPE_CIVMALE, false},
                          {34, PEDTYPE_CIVMALE, false},
                          {1, PEDTYPE_PLAYER1, false}};
    CWorld::Initialise();
    for (const Case& c : cases) {
        gCamera.ActiveCam().mode = c.cameraMode;
        At(100000);
        CCivilianPed* body = NewPed(PEDTYPE_CIVMALE, 30, 30);
        CCivilianPed* walker = NewPed(c.pedType, 30.2f, 30);
        CWorld::Add(body);
        CWorld::Add(walker);
        body->m_state = PED_STATE_DEAD;
        body->m_health = 0.0f;
        body->m_timeOfDeath = 95000;  // a pool of 0.45 by now
        body->m_nearbyPeds[0] = walker;
        body->m_nearbyPedCount = 1;
        body->m_randomSeed = static_cast<uint16_t>(1 - CTimer::GetFrameCounter() % 16);  // not rebuilt
        body->ProcessControl();
        EXPECT_TRUE(walker->m_pedFlags.bloodyFeet);
        EXPECT_EQ(walker->m_pedFlags.looking, c.looks) << c.cameraMode << " " << c.pedType;
        if (c.looks) {
            EXPECT_EQ(walker->m_lookTarget, body);
            EXPECT_TRUE(walker->m_pedFlags.lookHeld);
            EXPECT_EQ(walker->m_lookTimer, 100500u);
        }
        CWorld::Remove(walker);
        CWorld::Remove(body);
        delete walker;
        delete body;
    }
    gCamera.ActiveCam().mode = savedMode;
}

// The marks blood leaves: a dead ped's pool, left once as a lasting 0.75 mark from 7 s after
// death (none with the blood option off), and a bleeding ped's drops every fourth frame while
// its counter runs, close to its feet.
TEST_F(PedLook, ADeadPedLeavesOnePoolAndABleedingPedDrips)
{
    const auto marks = [] {
        int32_t n = 0;
        for (const CPermanentShadow& p : CShadows::ms_permanent)
            n += p.blend != 0;
        return n;
    };
    const CVector savedCamera = gCamera.matrix.position;
    gCamera.matrix.position = ped->GetPosition() + CVector(0.0f, 0.0f, 10.0f);
    for (const bool blood : {true, false}) {
        CShadows::RemoveAllPermanentShadows();
        gBloodOption = blood ? 1 : 0;
        At(100000);
        ped->m_state = PED_STATE_DEAD;
        ped->m_health = 0.0f;
        ped->m_bloodPoolDone = 0;
        ped->m_timeOfDeath = 92000;
        ped->ProcessControl();
        ped->ProcessControl();
        EXPECT_EQ(marks(), blood ? 1 : 0) << blood;
        if (blood) {
            const CPermanentShadow& pool = CShadows::ms_permanent[0];
            EXPECT_EQ(pool.frontY, 0.75f);
            EXPECT_EQ(pool.sideX, 0.75f);
            EXPECT_EQ(pool.lifetime, 40000u);
            EXPECT_EQ(pool.red, 255);
        }
    }
    gBloodOption = 1;
    CShadows::RemoveAllPermanentShadows();
    CCivilianPed* bleeder = NewPed(PEDTYPE_CIVMALE, ped->GetPosition().x, ped->GetPosition().y);
    bleeder->m_bleedCounter = 8;
    for (int32_t frame = 0; frame < 8; ++frame) {
        CTimer::Update();
        bleeder->ProcessControl();
    }
    EXPECT_EQ(bleeder->m_bleedCounter, 0);
    EXPECT_EQ(marks(), 2) << "every fourth of eight frames";
    for (const CPermanentShadow& p : CShadows::ms_permanent)
        if (p.blend != 0) {
            EXPECT_LE(std::fabs(p.position.x - bleeder->GetPosition().x), 0.45f);
            EXPECT_GE(p.lifetime, 2000u);
            EXPECT_LT(p.lifetime, 6096u);
        }
    for (int32_t frame = 0; frame < 8; ++frame) {
        CTimer::Update();
        bleeder->ProcessControl();
    }
    EXPECT_EQ(marks(), 2) << "no drops once the counter ran out";
    CShadows::RemoveAllPermanentShadows();
    delete bleeder;
    gCamera.matrix.position = savedCamera;
}

}  // namespace
