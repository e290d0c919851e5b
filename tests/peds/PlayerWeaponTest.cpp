// The local player's weapons on a floor in a 50 Hz world, driven by pad 0: the next and
// previous buttons and the switch away from an empty gun, a held fire button emptying the
// clip and the reload by the clock, the lock-on (which ped it takes, when it lets go, the
// switch to either side), the small weapon queries, and the player ped's answers to the
// weapon, slot, aim and damage seams.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/peds/WeaponEffects.h"
#include "src/peds/WeaponInfo.h"
#include "src/world/Building.h"
#include "tests/peds/PedTestSupport.h"
#include "tests/peds/PlayerMoveCases.h"
#include "tests/support/FlatFloor.h"

namespace {

double gPlayerWeaponClockMs = 0.0;
double PlayerWeaponClock() { return gPlayerWeaponClockMs; }

enum : int32_t { kPadDuck = 4, kPadTarget = 6, kPadPrevious = 5, kPadNext = 7, kPadFire = 17 };

}  // namespace

class PlayerWeapons : public PedWorld
{
protected:
    static constexpr int32_t kFloorModel = 904;
    static constexpr int32_t kWallModel = 905;
    static constexpr float kRange = 20.0f;

    PlayerWeapons()
    {
        CWorld::Initialise();
        gPlayerWeaponClockMs = 0.0;
        CTimer::SetTimeSource(PlayerWeaponClock);
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(100000);
        randomBefore = GetRandomNumberState();
        SetRandomNumberState(99);
        cameraOptionBefore = gbPlayerCameraOption;
        gbPlayerCameraOption = false;
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        PlayerPed_InstallWeaponServices(true);
        hitCountBefore = CPlayerInfo::Players[0].hitCount;
        killWeightBefore = CPlayerInfo::Players[0].killWeight;

        // Slots: knife 1, grenade 2, pistol 3, shotgun 4, mp5 5, country rifle 6.
        SetGun(WEAPONTYPE_KNIFE, 1, WEAPON_FIRE_MELEE, 0);
        SetGun(WEAPONTYPE_GRENADE, 2, WEAPON_FIRE_PROJECTILE, 1);
        SetGun(WEAPONTYPE_PISTOL, 3, WEAPON_FIRE_INSTANT_HIT, 4);
        SetGun(WEAPONTYPE_SHOTGUN, 4, WEAPON_FIRE_INSTANT_HIT, 1);
        SetGun(WEAPONTYPE_MP5, 5, WEAPON_FIRE_INSTANT_HIT, 30);
        SetGun(WEAPONTYPE_COUNTRYRIFLE, 6, WEAPON_FIRE_INSTANT_HIT, 1);

        Use(kFloorModel, ground.col);
        // A wall 4 wide, 0.4 deep, 3 high around its origin.
        wallBox.Set(CVector(-2, -0.2f, -1.5f), CVector(2, 0.2f, 1.5f), 0, 0);
        wallCol.ownsArrays = false;
        wallCol.boxes = &wallBox;
        wallCol.numBoxes = 1;
        wallCol.boundingBox.min = wallBox.min;
        wallCol.boundingBox.max = wallBox.max;
        wallCol.boundingSphere.center = CVector(0, 0, 0);
        wallCol.boundingSphere.radius = 3.0f;
        Use(kWallModel, wallCol);
        AddBuilding(kFloorModel, CVector(0, 0, 0));
    }

    ~PlayerWeapons() override
    {
        if (CPlayerPed* ped = CPlayerInfo::Players[0].ped) {
            CWorld::Remove(ped);
            delete ped;
        }
        // Newest first: a ped keeps the building it last stood on, and buildings do not
        // take back the pointers kept to them.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            CEntity* entity = *it;
            CWorld::Remove(entity);
            delete entity;
        }
        for (int32_t model : {kFloorModel, kWallModel})
            CModelInfo::GetModelInfo(model)->m_colModel = nullptr;
        ground.col.RemoveTrianglePlanes();
        PlayerPed_InstallWeaponServices(false);
        CPlayerInfo::Players[0].hitCount = hitCountBefore;
        CPlayerInfo::Players[0].killWeight = killWeightBefore;
        for (CWeaponInfo& info : CWeaponInfo::ms_apWeaponInfo)
            info = CWeaponInfo{};
        CWorld::Initialise();
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        CPlayerPed::ms_lockLatch = false;
        CPlayerPed::ms_cameraAimSwitch = false;
        gCamera.ResetScreenFilter();
        CWeaponEffects::ClearCrosshair();
        gbPlayerCameraOption = cameraOptionBefore;
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
        SetRandomNumberState(randomBefore);
    }

    static void SetGun(int32_t type, int32_t slot, int32_t fireType, int32_t clip)
    {
        CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(type);
        info->m_slot = slot;
        info->m_fireType = fireType;
        info->m_clipSize = clip;
        info->m_range = kRange;
        info->m_damage = 25;
        info->m_accuracy = 1.0f;
        info->m_modelId = -1;
        info->m_model2Id = -1;
        info->m_flags = 0x1 | 0x2;  // locks on, the arm aims
    }
    void Use(int32_t model, CColModel& col)
    {
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(model);
        info->m_colModel = &col;
        info->m_bOwnsColModel = false;
    }
    CBuilding* AddBuilding(int32_t model, const CVector& at)
    {
        CBuilding* building = new CBuilding;
        building->SetType(ENTITY_TYPE_BUILDING);
        building->SetModelIndexNoCreate(model);
        building->SetPosition(at);
        building->m_flags.usesCollision = 1;
        CWorld::Add(building);
        placed.push_back(building);
        return building;
    }
    // The local player standing at the origin facing +y.
    // A fire animation swing of 0.06 s that fires 0.01 s in: the attack state fires once
    // a swing while the button is held.
    static void GiveShortSwing(int32_t type)
    {
        CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(type);
        info->m_animLoopStart = 0.0f;
        info->m_animFireTime = 0.01f;
        info->m_animLoopEnd = 0.06f;
    }

    CPlayerPed& Player()
    {
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(0);
        EXPECT_NE(ped, nullptr);
        RemovePlayerPedFromWorld(0);
        ped->m_matrix.position = CVector(0, 0, 1.04f);
        EXPECT_TRUE(ped->SetSkin(kPedModel));
        AddPlayerPedToWorld(0);
        return *ped;
    }
    CCivilianPed* AddPed(float x, float y)
    {
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, x, y);
        ped->m_flags.usesCollision = 1;
        ped->SetPosition(CVector(x, y, 1.04f));
        CWorld::Add(ped);
        placed.push_back(ped);
        return ped;
    }
    void RemovePlaced(CEntity* entity)
    {
        CWorld::Remove(entity);
        delete entity;
        placed.erase(std::find(placed.begin(), placed.end(), entity));
    }

    // One frame with the given buttons held (the pad's previous state moves on first).
    void Step(std::initializer_list<int32_t> held = {}, int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i) {
            PlayerPad_Hold(*CPad::GetPad(0), held);
            gPlayerWeaponClockMs += 20.0;
            CTimer::Update();
            CWorld::Process();
        }
    }

    std::vector<CEntity*> placed;
    uint64_t randomBefore = 0;
    bool cameraOptionBefore = true;
    decltype(CPlayerInfo::hitCount) hitCountBefore{};
    decltype(CPlayerInfo::killWeight) killWeightBefore{};

private:
    FlatFloor ground{60.0f};
    CColBox wallBox{};
    CColModel wallCol;
};

TEST_F(PlayerWeapons, NextAndPreviousStopAtTheFirstSlotThatCanFire)
{
    struct Given
    {
        int32_t type, ammo;
    };
    struct Case
    {
        const char* what;
        std::vector<Given> weapons;
        int32_t from;
        int32_t button;
        int32_t expect;
    };
    const Case table[] = {
        {"next wraps past 12 to bare hands", {{WEAPONTYPE_MP5, 30}}, 5, kPadNext, 0},
        {"previous from bare hands wraps to the top", {{WEAPONTYPE_MP5, 30}}, 0, kPadPrevious, 5},
        {"next skips a gun without ammo", {{WEAPONTYPE_PISTOL, 0}, {WEAPONTYPE_MP5, 30}}, 0, kPadNext, 5},
        {"a melee weapon needs no ammo", {{WEAPONTYPE_KNIFE, 0}, {WEAPONTYPE_MP5, 30}}, 0, kPadNext, 1},
        {"previous skips empty slots", {{WEAPONTYPE_KNIFE, 0}, {WEAPONTYPE_MP5, 30}}, 5, kPadPrevious, 1},
        {"previous from the first slot stops at bare hands", {{WEAPONTYPE_KNIFE, 0}, {WEAPONTYPE_MP5, 30}}, 1,
         kPadPrevious, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CPlayerPed& ped = Player();
        for (const Given& g : c.weapons)
            ped.GiveWeapon(g.type, g.ammo);
        ped.SetCurrentWeaponSlot(c.from);
        Step();
        ASSERT_EQ(ped.m_currentWeaponSlot, c.from) << "nothing pressed, nothing changes";
        Step({c.button});
        EXPECT_EQ(ped.m_currentWeaponSlot, c.expect);
        EXPECT_EQ(ped.m_selectedWeaponSlot, c.expect);
        // While the lock latch is set (it lasts while the target button is held) the
        // buttons do nothing.
        CPlayerPed::ms_lockLatch = true;
        Step({kPadTarget});
        Step({kPadTarget, c.button == kPadNext ? kPadPrevious : kPadNext});
        EXPECT_EQ(ped.m_currentWeaponSlot, c.expect);
        Step();
        EXPECT_FALSE(CPlayerPed::ms_lockLatch) << "released with the target button";
        CWorld::Remove(&ped);
        delete &ped;
    }
}

TEST_F(PlayerWeapons, AnEmptyGunSwitchesDownToTheNearestSlotWithAmmo)
{
    struct Case
    {
        const char* what;
        bool grenades, knife;
        int32_t expect;
    };
    const Case table[] = {
        {"grenades below", true, true, 2},
        {"only the knife below", false, true, 1},
        {"nothing below: bare hands", false, false, 0},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CPlayerPed& ped = Player();
        if (c.grenades)
            ped.GiveWeapon(WEAPONTYPE_GRENADE, 3);
        if (c.knife)
            ped.GiveWeapon(WEAPONTYPE_KNIFE, 1);
        ped.GiveWeapon(WEAPONTYPE_MP5, 10);
        ped.GiveWeapon(WEAPONTYPE_PISTOL, 0);
        ped.SetCurrentWeaponSlot(3);
        Step();
        EXPECT_EQ(ped.m_currentWeaponSlot, c.expect);
        CWorld::Remove(&ped);
        delete &ped;
    }
}

// Four rounds a clip, six in all: four shots, a reload of 1000 ms during which the button
// fires nothing, two shots, then the empty pistol gives way to bare hands. Every shot
// lands on the ped in front.
TEST_F(PlayerWeapons, HeldFireEmptiesTheClipReloadsByTheClockAndGivesWayWhenEmpty)
{
    CPlayerPed& player = Player();
    CCivilianPed* target = AddPed(0, 6);
    target->m_health = 1000.0f;
    GiveShortSwing(WEAPONTYPE_PISTOL);
    player.GiveWeapon(WEAPONTYPE_PISTOL, 6);
    player.SetCurrentWeaponSlot(3);
    Step();

    std::vector<int32_t> totals;
    int32_t reloadingFrames = 0;
    for (int32_t frame = 0; frame < 120 && player.m_currentWeaponSlot == 3; ++frame) {
        Step({kPadFire});
        const CWeapon& gun = player.m_weapons[3];
        if (totals.empty() || totals.back() != gun.m_ammoTotal)
            totals.push_back(gun.m_ammoTotal);
        if (gun.m_state == WEAPONSTATE_RELOADING) {
            ++reloadingFrames;
            EXPECT_FALSE(player.CanFireNow());
        }
    }
    EXPECT_EQ(totals, (std::vector<int32_t>{6, 5, 4, 3, 2, 1, 0})) << "the first frame starts the swing";
    EXPECT_GE(reloadingFrames, 1000 / 20 - 1);
    EXPECT_LE(reloadingFrames, 1000 / 20 + 1);
    EXPECT_EQ(player.m_currentWeaponSlot, 0) << "the empty pistol gave way";
    EXPECT_LT(target->m_health, 1000.0f - 5 * 1.0f) << "the shots hurt the ped in front";
}

TEST_F(PlayerWeapons, OnlyAFreshPressFiresTheCountryRifle)
{
    struct Case
    {
        int32_t type;
        int32_t shotsWhileHeld;
    };
    for (const Case& c : {Case{WEAPONTYPE_COUNTRYRIFLE, 1}, Case{WEAPONTYPE_MP5, 3}}) {
        SCOPED_TRACE(c.type);
        CPlayerPed& player = Player();
        CWeaponInfo::GetWeaponInfo(c.type)->m_clipSize = 30;
        GiveShortSwing(c.type);
        player.GiveWeapon(c.type, 30);
        player.SetCurrentWeapon(c.type);
        Step();
        const int32_t slot = player.m_currentWeaponSlot;
        Step({kPadFire}, 10);  // a shot every swing of the fire animation while held
        EXPECT_EQ(30 - player.m_weapons[slot].m_ammoTotal, c.shotsWhileHeld);
        CWorld::Remove(&player);
        delete &player;
    }
}

// The sniper rifle, the rocket launcher and the camera go into the first-person view on
// the target button (each with its camera mode), fire from it, and leave it on release.
TEST_F(PlayerWeapons, TheTargetButtonTakesTheFirstPersonWeaponsIntoTheirViewUntilReleased)
{
    struct Case
    {
        int32_t type;
        int16_t mode;
    };
    const Case table[] = {{WEAPONTYPE_SNIPERRIFLE, 7}, {WEAPONTYPE_RLAUNCHER, 8}, {WEAPONTYPE_PED_CAMERA, 45}};
    for (const Case& c : table) {
        SCOPED_TRACE(c.type);
        SetGun(c.type, 7, c.type == WEAPONTYPE_SNIPERRIFLE ? WEAPON_FIRE_INSTANT_HIT : WEAPON_FIRE_PROJECTILE, 5);
        CPlayerPed& player = Player();
        player.GiveWeapon(c.type, 20);
        player.SetCurrentWeaponSlot(7);
        Step();
        ASSERT_EQ(player.m_state, PED_STATE_IDLE);
        Step({kPadTarget});
        EXPECT_EQ(player.m_state, PED_STATE_SNIPER_MODE);
        EXPECT_EQ(gCamera.playerWeaponMode, c.mode);
        Step({kPadTarget}, 3);
        EXPECT_EQ(player.m_state, PED_STATE_SNIPER_MODE) << "held";
        if (c.type == WEAPONTYPE_SNIPERRIFLE) {
            // The camera follows the weapon mode into its sniper view, where the rifle fires.
            const uint16_t camModeBefore = gCamera.ActiveCam().mode;
            gCamera.ActiveCam().mode = static_cast<uint16_t>(c.mode);
            Step({kPadTarget, kPadFire});
            Step({kPadTarget, kPadFire});
            gCamera.ActiveCam().mode = camModeBefore;
            EXPECT_EQ(player.m_weapons[7].m_ammoTotal, 19) << "fired once from the view";
        }
        Step();
        EXPECT_EQ(player.m_state, PED_STATE_IDLE) << "released";
        EXPECT_EQ(gCamera.playerWeaponMode, 0);
        CWorld::Remove(&player);
        delete &player;
    }
}

// In the sniper scope the duck button crouches the player and stands it up again without
// leaving the scope, and the view's zoom speed grows as the stamina falls.
TEST_F(PlayerWeapons, InTheScopeTheDuckButtonTogglesAndTheStaminaSetsTheZoomSpeed)
{
    SetGun(WEAPONTYPE_SNIPERRIFLE, 7, WEAPON_FIRE_INSTANT_HIT, 5);
    CPlayerPed& player = Player();
    player.GiveWeapon(WEAPONTYPE_SNIPERRIFLE, 20);
    player.SetCurrentWeaponSlot(7);
    Step();
    Step({kPadTarget});
    ASSERT_EQ(player.m_state, PED_STATE_SNIPER_MODE);

    struct Case
    {
        float stamina, zoomSpeed;
    };
    // Full stamina (150) gives 0.1, none 0.55, the floor (-150) 1; a frame's regrowth of
    // half a unit moves the middle one by less than 0.002.
    for (const Case& c : {Case{150.0f, 0.1f}, Case{0.0f, 0.55f}, Case{-150.0f, 1.0f}}) {
        player.m_stamina = c.stamina;
        Step({kPadTarget});
        EXPECT_NEAR(gCamera.sniperZoomSpeed, c.zoomSpeed, 0.005f) << c.stamina;
    }

    Step({kPadTarget, kPadDuck});
    EXPECT_TRUE(player.m_pedFlags.ducking) << "down";
    EXPECT_TRUE(player.m_pedFlags.crouchWalk);
    Step({kPadTarget}, 3);
    EXPECT_TRUE(player.m_pedFlags.ducking) << "stays down";
    Step({kPadTarget, kPadDuck});
    EXPECT_FALSE(player.m_pedFlags.ducking) << "up again";
    EXPECT_FALSE(player.m_pedFlags.crouchWalk);
    EXPECT_EQ(player.m_state, PED_STATE_SNIPER_MODE) << "still in the scope";
}

// With the camera-aim setting on, holding the target button with a gun in the follow view
// aims along the camera: the view is stored, the ped looks and aims the camera's way, and
// the shot's ray is the stored view's crosshair ray, not the one the camera has moved to.
TEST_F(PlayerWeapons, TheTargetButtonWithTheCameraAimSettingAimsAlongTheStoredView)
{
    CCam& cam = gCamera.ActiveCam();
    // The view and the setting are put back however the test ends: a later test aims by them.
    struct KeptView {
        CCam& cam;
        const uint16_t mode = cam.mode;
        const CVector source = cam.source, front = cam.front, up = cam.up;
        const bool option = gbPlayerCameraOption;
        ~KeptView()
        {
            cam.mode = mode;
            cam.source = source;
            cam.front = front;
            cam.up = up;
            gbPlayerCameraOption = option;
        }
    } kept{cam};
    gbPlayerCameraOption = true;
    cam.mode = 4;  // the follow view, which the player steers
    cam.source = CVector(1.0f, -3.0f, 2.0f);
    cam.front = CVector(-0.6f, 0.8f, 0.0f);  // north-west: heading atan2(0.6, 0.8)
    cam.up = CVector(0.0f, 0.0f, 1.0f);
    CPlayerPed& player = Player();
    player.GiveWeapon(WEAPONTYPE_MP5, 60);
    player.SetCurrentWeaponSlot(5);
    Step();
    EXPECT_FALSE(CPlayerPed::ms_cameraAimSwitch) << "without the button";
    Step({kPadTarget});
    EXPECT_TRUE(CPlayerPed::ms_cameraAimSwitch);
    EXPECT_EQ(player.m_aimCameraRows[0].x, 1.0f);
    EXPECT_EQ(player.m_aimCameraRows[1].y, 0.8f);
    EXPECT_EQ(player.m_aimCameraRows[2].z, 1.0f);
    EXPECT_TRUE(player.m_aimPitchValid);
    EXPECT_EQ(player.m_state, PED_STATE_AIM_GUN);
    EXPECT_NEAR(player.m_lookHeading, std::atan2(0.6f, 0.8f), 1e-4f) << "looks the camera's way";

    // The camera turns east after the view was stored: the shot still leaves along the
    // stored (north-west) view, from the point of its ray nearest the muzzle.
    cam.front = CVector(1.0f, 0.0f, 0.0f);
    const float x0 = gCrosshairX, y0 = gCrosshairY;
    gCrosshairX = gCrosshairY = 0.5f;
    CVector start, end;
    ASSERT_TRUE(CWeapon::ms_services.aimRay);
    EXPECT_TRUE(CWeapon::ms_services.aimRay(10.0f, CVector(1.0f, -3.0f, 2.0f), &start, &end));
    gCrosshairX = x0;
    gCrosshairY = y0;
    EXPECT_NEAR(start.x, 1.0f, 1e-4f);
    EXPECT_NEAR(start.y, -3.0f, 1e-4f);
    EXPECT_NEAR(end.x, 1.0f - 6.0f, 1e-3f);
    EXPECT_NEAR(end.y, -3.0f + 8.0f, 1e-3f);

    Step();
    EXPECT_FALSE(CPlayerPed::ms_cameraAimSwitch) << "released";
}

// The game's camera reads the pad's drag on the look area: on foot a sideways drag turns
// the view round the player, and no drag leaves it where it was.
TEST_F(PlayerWeapons, ADragOnTheLookAreaTurnsTheOnFootCamera)
{
    PlayerPed_InstallCameraServices(true);
    CCam_RegisterBuiltInProcessors();
    gCamera.Init();
    gbPlayerCameraOption = true;
    const PadMouseState mouseBefore = CPad::NewMouse;
    const auto frame = [this](float dragX) {
        Step();
        CPad::NewMouse.x = dragX;
        CPad::NewMouse.y = 0.0f;
        gCamera.Update();
    };
    Player();
    for (int i = 0; i < 60; ++i)
        frame(0.0f);
    ASSERT_EQ(gCamera.ActiveMode(), 4);
    const float still = gCamera.ActiveCam().orbitBeta;
    for (int i = 0; i < 10; ++i)
        frame(0.0f);
    EXPECT_NEAR(gCamera.ActiveCam().orbitBeta, still, 1e-4f) << "no drag, no turn";
    for (int i = 0; i < 10; ++i)
        frame(20.0f);
    float turned = gCamera.ActiveCam().orbitBeta - still;
    WrapAngle(turned);
    EXPECT_GT(std::fabs(turned), 0.1f) << "the drag turns the view";

    CPad::NewMouse = mouseBefore;
    PlayerPed_InstallCameraServices(false);
    gCamera.Init();
    CCam_ResetSharedState();
    for (int32_t mode = 0; mode < kNumCameraModes; ++mode)
        CCam_SetProcessor(mode, nullptr);
}

// The game's camera follows the weapon's mode: holding the target button with a rifle
// and nothing to lock on brings the free-aim view over the shoulder; the sniper rifle
// brings its scope, seen from the ped's head through the green filter.
TEST_F(PlayerWeapons, AimingARifleBringsTheAimingViewAndTheSniperRifleItsScope)
{
    PlayerPed_InstallCameraServices(true);
    CCam_RegisterBuiltInProcessors();
    gCamera.Init();
    const auto frame = [this](std::initializer_list<int32_t> held) {
        Step(held);
        gCamera.Update();
    };
    SetGun(WEAPONTYPE_M4, 5, WEAPON_FIRE_INSTANT_HIT, 30);
    SetGun(WEAPONTYPE_SNIPERRIFLE, 6, WEAPON_FIRE_INSTANT_HIT, 1);
    CPlayerPed& player = Player();
    player.GiveWeapon(WEAPONTYPE_M4, 60);
    player.SetCurrentWeaponSlot(5);
    for (int i = 0; i < 60; ++i)
        frame({});
    EXPECT_EQ(gCamera.ActiveMode(), 4);
    for (int i = 0; i < 60; ++i)
        frame({kPadTarget});
    EXPECT_EQ(gCamera.ActiveMode(), 46) << "the free-aim view";
    // It looks at a point five ahead of the ped.
    const CVector ahead = player.GetPosition() + player.GetMatrix().up * 5.0f;
    EXPECT_NEAR(gCamera.aimPoint.x, ahead.x, 0.05f);
    EXPECT_NEAR(gCamera.aimPoint.y, ahead.y, 0.05f);
    // Over the right shoulder: behind the ped and right of it, looking the way it faces.
    const CCam& aim = gCamera.ActiveCam();
    EXPECT_LT(aim.source.y, -1.0f);
    EXPECT_GT(aim.source.x, 0.0f);
    EXPECT_GT(aim.front.y, 0.9f);

    frame({});
    player.GiveWeapon(WEAPONTYPE_SNIPERRIFLE, 10);
    player.SetCurrentWeaponSlot(6);
    frame({});
    for (int i = 0; i < 3; ++i)
        frame({kPadTarget});
    EXPECT_EQ(gCamera.ActiveMode(), 7) << "the sniper scope";
    const CCam& scope = gCamera.ActiveCam();
    EXPECT_NEAR(scope.source.x, player.GetPosition().x, 0.5f);
    EXPECT_GT(scope.source.z, player.GetPosition().z) << "at the head";
    EXPECT_EQ(gCamera.filterGreen, 255);
    EXPECT_FALSE(player.m_flags.isVisible) << "the ped hides from its own scope";

    PlayerPed_InstallCameraServices(false);
    gCamera.Init();
    CCam_ResetSharedState();
    for (int32_t mode = 0; mode < kNumCameraModes; ++mode)
        CCam_SetProcessor(mode, nullptr);
}

TEST_F(PlayerWeapons, TheTargetButtonLocksOnTheBestPedInFrontWithinRange)
{
    struct Spot
    {
        float x, y;
        bool dead;
    };
    struct Case
    {
        const char* what;
        std::vector<Spot> peds;
        bool wallAtY4;
        int32_t expect;  // index into peds, -1: none
    };
    const Case table[] = {
        {"the nearer of two in front", {{0, 12, false}, {0, 6, false}}, false, 1},
        {"straight ahead beats a little nearer far aside", {{0, 8, false}, {6, 5, false}}, false, 0},
        {"none beyond the range", {{0, kRange + 1, false}}, false, -1},
        {"none behind", {{0, -5, false}}, false, -1},
        {"not the dead", {{0, 5, true}, {0, 9, false}}, false, 1},
        {"not behind a wall", {{0, 8, false}}, true, -1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL)->m_flags = 0x1;  // no arm aim: the cone counts
        CPlayerPed& player = Player();
        std::vector<CCivilianPed*> peds;
        for (const Spot& s : c.peds) {
            peds.push_back(AddPed(s.x, s.y));
            if (s.dead)
                peds.back()->m_state = PED_STATE_DEAD;
        }
        CBuilding* wall = c.wallAtY4 ? AddBuilding(kWallModel, CVector(0, 4, 1.5f)) : nullptr;
        player.GiveWeapon(WEAPONTYPE_PISTOL, 50);
        player.SetCurrentWeaponSlot(3);

        EXPECT_EQ(player.FindLockTarget(), c.expect >= 0);
        EXPECT_EQ(player.m_attackTarget, c.expect >= 0 ? peds[c.expect] : nullptr);
        EXPECT_EQ(CPlayerPed::ms_lockLatch, c.expect >= 0);

        CPlayerPed::ms_lockLatch = false;
        CWorld::Remove(&player);
        delete &player;
        for (CCivilianPed* ped : peds)
            RemovePlaced(ped);
        if (wall)
            RemovePlaced(wall);
    }
}

TEST_F(PlayerWeapons, ALockHoldsWhileTheButtonIsHeldAndTheTargetInRange)
{
    CPlayerPed& player = Player();
    CCivilianPed* target = AddPed(0, 8);
    player.GiveWeapon(WEAPONTYPE_PISTOL, 50);
    player.SetCurrentWeaponSlot(3);
    Step();

    Step({kPadTarget});
    ASSERT_EQ(player.m_attackTarget, target);
    EXPECT_TRUE(CWeaponEffects::GetCrosshair().active);
    Step({kPadTarget}, 5);
    EXPECT_EQ(player.m_attackTarget, target);
    EXPECT_EQ(gCamera.playerWeaponMode, 11) << "the lock-on view";
    EXPECT_TRUE(player.m_hadTarget);

    // Exactly at the range horizontally (3D a hair further) it is kept by the search.
    target->SetPosition(CVector(0, kRange, 1.04f));
    EXPECT_TRUE(player.FindLockTarget());
    // Beyond it the frame lets go.
    target->SetPosition(CVector(0, kRange + 1.0f, 1.04f));
    Step({kPadTarget});
    EXPECT_EQ(player.m_attackTarget, nullptr);
    EXPECT_FALSE(CWeaponEffects::GetCrosshair().active);

    // Locked again, then the button released.
    target->SetPosition(CVector(0, 8, 1.04f));
    Step();
    Step({kPadTarget});
    ASSERT_EQ(player.m_attackTarget, target);
    Step();
    EXPECT_EQ(player.m_attackTarget, nullptr);
    EXPECT_EQ(gCamera.playerWeaponMode, 0);

    // Locked again, then the target deleted: the next frame notices.
    Step({kPadTarget});
    ASSERT_EQ(player.m_attackTarget, target);
    RemovePlaced(target);
    EXPECT_EQ(player.m_attackTarget, nullptr);
    Step({kPadTarget});
    EXPECT_FALSE(player.m_hadTarget);
    EXPECT_FALSE(CWeaponEffects::GetCrosshair().active);
    EXPECT_EQ(gCamera.playerWeaponMode, 46) << "the free-aim view while nothing is locked";
}

TEST_F(PlayerWeapons, TheLockSwitchesToTheSideAsked)
{
    CPlayerPed& player = Player();
    CCivilianPed* middle = AddPed(0, 10);
    CCivilianPed* left = AddPed(-4, 10);
    CCivilianPed* right = AddPed(4, 10);
    player.GiveWeapon(WEAPONTYPE_PISTOL, 50);
    player.SetCurrentWeaponSlot(3);
    gCamera.ActiveCam().source = CVector(0, -4, 2);
    Step();
    Step({kPadTarget});
    ASSERT_EQ(player.m_attackTarget, middle);

    Step({kPadTarget, kPadPrevious});  // left
    EXPECT_EQ(player.m_attackTarget, left);
    Step({kPadTarget});
    Step({kPadTarget, kPadNext});  // right: the middle one is nearer in angle than the far right
    EXPECT_EQ(player.m_attackTarget, middle);
    Step({kPadTarget});
    Step({kPadTarget, kPadNext});
    EXPECT_EQ(player.m_attackTarget, right);
    EXPECT_EQ(player.m_currentWeaponSlot, 3) << "the buttons switched the lock, not the weapon";
    gCamera.ActiveCam().source = CVector(0, 0, 0);
}

TEST_F(PlayerWeapons, SmallQueriesAnswerFromTheSlotsAndTheState)
{
    CPlayerPed& player = Player();
    player.GiveWeapon(WEAPONTYPE_PISTOL, 10);
    player.GiveWeapon(WEAPONTYPE_SHOTGUN, 10);
    player.SetCurrentWeaponSlot(3);
    struct Case
    {
        const char* what;
        int32_t state;
        int32_t type;
        bool strict;
        bool expect;
    };
    const Case table[] = {
        {"an empty slot", PED_STATE_IDLE, WEAPONTYPE_MP5, true, true},
        {"the same type", PED_STATE_IDLE, WEAPONTYPE_PISTOL, true, true},
        {"another type, strict", PED_STATE_IDLE, WEAPONTYPE_PISTOL_SILENCED, true, false},
        {"another type", PED_STATE_IDLE, WEAPONTYPE_PISTOL_SILENCED, false, true},
        {"another type in the current slot while attacking", PED_STATE_ATTACK, WEAPONTYPE_PISTOL_SILENCED, false,
         false},
        {"another type in another slot while attacking", PED_STATE_ATTACK, WEAPONTYPE_SAWNOFF, false, true},
        {"a type without a slot", PED_STATE_IDLE, WEAPONTYPE_SNIPERRIFLE_ALT, false, false},
        {"a type outside the table", PED_STATE_IDLE, 99, false, false},
    };
    CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL_SILENCED)->m_slot = 3;
    CWeaponInfo::GetWeaponInfo(WEAPONTYPE_SAWNOFF)->m_slot = 4;
    CWeaponInfo::GetWeaponInfo(WEAPONTYPE_SNIPERRIFLE_ALT)->m_slot = -1;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        player.m_state = c.state;
        EXPECT_EQ(player.CanTakeWeapon(c.type, c.strict), c.expect);
    }
    player.m_state = PED_STATE_IDLE;
    EXPECT_TRUE(player.CanFireNow());
    player.m_weapons[3].m_state = WEAPONSTATE_RELOADING;
    EXPECT_FALSE(player.CanFireNow());
    player.m_weapons[3].m_state = WEAPONSTATE_READY;
    player.m_state = PED_STATE_AIM_GUN;
    EXPECT_FALSE(player.CanFireNow());
    player.m_state = PED_STATE_IDLE;

    // The aiming circle: 0.5 / accuracy, widened by the spread, narrowed past 15 of range,
    // halved while ducking, never below 0.2; a melee weapon shows none.
    CWeaponInfo* pistol = CWeaponInfo::GetWeaponInfo(WEAPONTYPE_PISTOL);
    pistol->m_accuracy = 0.5f;
    pistol->m_range = 30.0f;
    player.m_aimSpread = 2.0f;
    EXPECT_FLOAT_EQ(player.GetCrosshairSize(), 1.0f * 2.0f * 0.5f);
    player.m_pedFlags.ducking = 1;
    EXPECT_FLOAT_EQ(player.GetCrosshairSize(), 0.5f);
    player.m_pedFlags.ducking = 0;
    pistol->m_accuracy = 10.0f;
    EXPECT_FLOAT_EQ(player.GetCrosshairSize(), 0.2f);
    player.SetCurrentWeaponSlot(0);
    EXPECT_FLOAT_EQ(player.GetCrosshairSize(), 0.0f);
    EXPECT_TRUE(player.IsBeyondWeaponRange(CVector(0, 31, 1.04f), WEAPONTYPE_PISTOL));
    EXPECT_FALSE(player.IsBeyondWeaponRange(CVector(0, 29, 1.04f), WEAPONTYPE_PISTOL));
}

// The player ped answers what the weapons, slots, aiming and damage ask, and taking the
// answers out leaves the other subsystems' hooks where they were.
TEST_F(PlayerWeapons, ThePlayerPedsAnswersGoInAndComeOutLeavingOthersHooks)
{
    CPlayerPed& player = Player();
    EXPECT_EQ(CWeapon::ms_services.localPlayerPed(), &player);
    ASSERT_NE(CWeapon::ms_services.aimSpread, nullptr);
    player.m_aimSpread = 3.0f;
    EXPECT_EQ(*CWeapon::ms_services.aimSpread(&player), 3.0f);
    CCivilianPed* other = AddPed(3, 3);
    EXPECT_EQ(CWeapon::ms_services.aimSpread(other), nullptr);
    EXPECT_EQ(CPed::ms_playerWeaponServices.extraWeaponAtomic(&player), &player.m_weaponExtraAtomic);
    player.GiveWeapon(WEAPONTYPE_SHOTGUN, 5);
    player.SetCurrentWeaponSlot(4);
    EXPECT_EQ(player.m_selectedWeaponSlot, 4) << "the record follows the current slot";
    player.m_aimPitch = 0.25f;
    player.m_aimPitchValid = true;
    EXPECT_FLOAT_EQ(CPed::ms_aimServices.playerAimPitch(&player), 0.25f);
    CPed::ms_aimServices.resetPlayerAim(&player);
    EXPECT_FALSE(player.m_aimPitchValid);
    EXPECT_EQ(CPed::ms_aimServices.playerStickHeading(&player), &player.m_lookStickHeading);

    // A hit through the seam hurts: armour first, then health.
    other->m_armour = 10.0f;
    const float healthBefore = other->m_health;
    CWeapon::ms_services.pedApplyDamage(other, &player, WEAPONTYPE_PISTOL, PED_BODY_TORSO, 0, 25.0f);
    EXPECT_EQ(other->m_armour, 0.0f);
    EXPECT_LT(other->m_health, healthBefore);

    // Out again: the net game's hook stays.
    CPedDamageServices damage = PedDamageServices_Get();
    damage.remotePlayerId = [](const CPed*) { return -1; };
    PedDamageServices_Set(&damage);
    PlayerPed_InstallWeaponServices(false);
    EXPECT_EQ(CWeapon::ms_services.localPlayerPed, nullptr);
    EXPECT_EQ(CWeapon::ms_services.pedApplyDamage, nullptr);
    EXPECT_EQ(CPed::ms_playerWeaponServices.extraWeaponAtomic, nullptr);
    EXPECT_EQ(CPed::ms_aimServices.playerAimPitch, nullptr);
    EXPECT_EQ(PedDamageServices_Get().playerResetDone, nullptr);
    EXPECT_NE(PedDamageServices_Get().remotePlayerId, nullptr);
    PedDamageServices_Set(nullptr);
}
