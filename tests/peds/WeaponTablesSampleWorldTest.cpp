// Bullets, projectiles and explosions on the sample world: its town with the car loaded as
// the game loads it, the local player, walkers, the weapon tables installed as the game
// installs them, 50 frames a second with the weapons' frame before the world's. A grenade
// thrown at the car goes off once beside it; a sniper bullet and a rocket hit what is in
// their way; a hit on a remote player only goes to the server; full tables refuse.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/Explosion.h"
#include "src/peds/PedDamage.h"
#include "hud/Hud.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/peds/WeaponTables.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Glass.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/SampleWorldPedTest.h"

namespace {

// The street between the town's eastern blocks runs along y at x = 50.
constexpr float kTablesStreetX = SampleWorldPedTest::kStreetX;

std::vector<std::string> gTablesLog;

struct TablesShotReport {
    CPed* shooter;
    CEntity* hit;
    int32_t type;
};
std::vector<TablesShotReport> gTablesShots;

struct TablesDamageReport {
    bool taken;
    int32_t player;
    uint32_t type;
};
std::vector<TablesDamageReport> gTablesDamageReports;
const CPed* gTablesRemotePed = nullptr;

// The camera the sniper aims with.
CVector gTablesEye, gTablesFront;

// The explosions started this frame (a new one's counter is 1 at the end of its frame).
std::vector<uint32_t> TablesNewExplosions()
{
    std::vector<uint32_t> types;
    for (int32_t i = 0; i < kMaxExplosions; ++i)
        if (CExplosion::Slot(i).m_counter == 1)
            types.push_back(CExplosion::Slot(i).m_type);
    return types;
}

}  // namespace

class WeaponTablesOnTheSampleWorld : public SampleWorldPedTest
{
protected:
    WeaponTablesOnTheSampleWorld() : SampleWorldPedTest(true) { runWeaponTables = true; }

    void SetUp() override
    {
        gTablesLog.clear();
        gTablesShots.clear();
        gTablesDamageReports.clear();
        gTablesRemotePed = nullptr;
        ASSERT_NO_FATAL_FAILURE(SampleWorldPedTest::SetUp());
        WeaponTables_InstallServices(true);
        CWeapon::ms_services.sendShotSync = [](CPed* shooter, CEntity* hit, const CVector&, const CVector&,
                                               const CColPoint*, int32_t type) {
            gTablesShots.push_back({shooter, hit, type});
        };
        CPedDamageServices damage = PedDamageServices_Get();
        damage.remotePlayerId = [](const CPed* ped) { return ped && ped == gTablesRemotePed ? 7 : -1; };
        damage.sendDamageReport = [](bool taken, int32_t player, uint32_t type, uint32_t, float) {
            gTablesDamageReports.push_back({taken, player, type});
        };
        PedDamageServices_Set(&damage);
        DebugLog_SetSink([](const char* text) { gTablesLog.emplace_back(text); });
    }

    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        CProjectileInfo::RemoveAllProjectiles();
        CExplosion::Shutdown();
        CBulletInfo::Initialise();  // nothing of this world flies on into the next
        CShotInfo::Initialise();
        for (CEntity* entity : entities) {
            CWorld::Remove(entity);
            delete entity;
        }
        DeletePlaced();
        CBuoyancy::ms_water = CWaterLevelQuery{};
        PedDamageServices_Set(nullptr);
        WeaponTables_InstallServices(false);
        SampleWorldPedTest::TearDown();
    }

    // The sedan on the street at y, driven by nobody.
    CAutomobile& PlaceCar(float y) { return SampleWorldPedTest::PlaceCar(kTablesStreetX, y, VEHICLE_STATUS_AI); }

    void Step(int32_t frames = 1) const { SampleWorldPedTest::Step({}, frames); }

    // Frames until the weapons start an explosion (at most limit); its types.
    std::vector<uint32_t> StepUntilExplosion(int32_t limit, int32_t* frames) const
    {
        for (*frames = 0; *frames < limit;) {
            Step();
            ++*frames;
            std::vector<uint32_t> started = TablesNewExplosions();
            if (!started.empty())
                return started;
        }
        return {};
    }

    static void Still(CPhysical& body)
    {
        body.m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
        body.m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
    }

    static bool LogHas(const char* part)
    {
        for (const std::string& line : gTablesLog)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<CEntity*> entities;  // placed by the test itself
};

TEST_F(WeaponTablesOnTheSampleWorld, AGrenadeThrownAtTheCarGoesOffOnceBesideItPushingAndHurtingWhatStandsNear)
{
    CAutomobile& car = PlaceCar(10.0f);
    CCivilianPed& bystander = PlaceWalker(kTablesStreetX + 2.5f, 10.0f);
    CPlayerPed& player = PlacePlayer(0, kTablesStreetX, -3.5f);
    Step(40);  // the car settles on its springs
    for (CPhysical* body : std::initializer_list<CPhysical*>{&car, &bystander, &player})
        Still(*body);
    const float carHealth = car.m_health, bystanderHealth = bystander.m_health, playerHealth = player.m_health;
    const CVector carAt = car.GetPosition(), bystanderAt = bystander.GetPosition();

    // The player's throw: its force from the aim spread, straight ahead at the car 13.5 away.
    ASSERT_GE(player.GiveWeapon(WEAPONTYPE_GRENADE, 3), 0);
    player.SetCurrentWeapon(WEAPONTYPE_GRENADE);
    player.m_aimSpread = 0.55f / 0.0375f;
    ASSERT_TRUE(player.GetWeapon().Fire(&player, nullptr));
    ASSERT_EQ(CProjectileInfo::CountInUse(), 1) << "the grenade flies";
    const CProjectile* grenade = CProjectileInfo::GetProjectileObject(0);
    ASSERT_NE(grenade, nullptr);
    EXPECT_EQ(grenade->m_modelIndex, kProjectileModelGrenade);
    EXPECT_GT(grenade->m_moveSpeed.y, 0.0f) << "thrown the way the player faces";

    // It flies, lands by the car and goes off 2000 ms after the throw: once, as a grenade.
    int32_t frames = 0;
    CVector landedAt = grenade->GetPosition();
    std::vector<uint32_t> started;
    for (; frames < 150 && started.empty(); ++frames) {
        if (const CProjectile* flying = CProjectileInfo::GetProjectileObject(0))
            landedAt = flying->GetPosition();
        Step();
        started = TablesNewExplosions();
    }
    ASSERT_EQ(started, std::vector<uint32_t>{kExplosionTypeGrenade});
    EXPECT_NEAR(frames * 20, 2000, 40) << "its fuse";
    EXPECT_EQ(CProjectileInfo::CountInUse(), 0) << "the grenade is gone";
    const float fromCar = std::hypot(landedAt.x - carAt.x, landedAt.y - carAt.y);
    EXPECT_LT(fromCar, 4.5f) << "it landed by the car, at " << landedAt.x << ", " << landedAt.y;

    // The blast took the car's health and threw it and the bystander away from its centre;
    // the player beyond its radius is untouched.
    EXPECT_LT(car.m_health, carHealth);
    EXPECT_LE(car.m_health, 0.0f) << "the full blast outweighs the car's 1000";
    EXPECT_LT(bystander.m_health, bystanderHealth);
    EXPECT_EQ(player.m_health, playerHealth);
    Step(10);
    const auto awayFromBlast = [&](const CVector& p) { return std::hypot(p.x - landedAt.x, p.y - landedAt.y); };
    EXPECT_GT(awayFromBlast(bystander.GetPosition()), awayFromBlast(bystanderAt) + 0.1f)
        << "the bystander is thrown away from the blast";
    EXPECT_GT(awayFromBlast(car.GetPosition()), awayFromBlast(carAt) + 0.05f) << "and so is the car";

    // Nothing goes off again: the sedan at no health is the server's to end, and the one
    // blast acted once.
    for (int32_t i = 0; i < 200; ++i) {
        Step();
        EXPECT_TRUE(TablesNewExplosions().empty()) << "frame " << i;
    }
    EXPECT_NE(car.GetStatus(), VEHICLE_STATUS_WRECKED);
}

TEST_F(WeaponTablesOnTheSampleWorld, ASniperBulletHitsThePedInItsWayAndIsReportedOnceAsItIsFired)
{
    CPlayerPed& player = PlacePlayer(0, kTablesStreetX, -2.0f);
    CCivilianPed& target = PlaceWalker(kTablesStreetX, 20.0f);
    Step(5);
    const float targetHealth = target.m_health;
    ASSERT_GE(player.GiveWeapon(WEAPONTYPE_SNIPERRIFLE, 5), 0);
    player.SetCurrentWeapon(WEAPONTYPE_SNIPERRIFLE);
    CWeapon::ms_services.cameraMode = [] { return 7; };  // the sniper's scope
    gTablesEye = player.GetPosition() + CVector(0.0f, 0.3f, 0.6f);
    gTablesFront = target.GetPosition() + CVector(0.0f, 0.0f, 0.3f) - gTablesEye;
    gTablesFront.Normalise();
    CWeapon::ms_services.cameraView = [](CVector* position, CVector* front) {
        *position = gTablesEye;
        *front = gTablesFront;
        return true;
    };

    ASSERT_TRUE(player.GetWeapon().Fire(&player, nullptr));
    ASSERT_EQ(CBulletInfo::CountInUse(), 1);
    ASSERT_EQ(gTablesShots.size(), 1u) << "the shot goes to the server as it is fired";
    EXPECT_EQ(gTablesShots[0].shooter, &player);
    EXPECT_EQ(gTablesShots[0].type, WEAPONTYPE_SNIPERRIFLE);
    EXPECT_EQ(gTablesShots[0].hit, nullptr) << "its first step does not reach the target 22 away";

    // 8 units a frame: the bullet meets the target in its third frame and stops there.
    Step(3);
    EXPECT_EQ(CBulletInfo::CountInUse(), 0) << "the bullet stopped in the target";
    EXPECT_LT(target.m_health, targetHealth) << "the rifle's damage";
    EXPECT_TRUE(CBulletInfo::ms_traceOn) << "the scope's trace of its last stretch";
    Step(30);
    EXPECT_EQ(gTablesShots.size(), 1u) << "no second report";
}

// The HUD asks for the laser dot of the local player's weapon in the aiming view: the dot
// lies where the view's line meets the ground, and it glows there as a dark red corona of
// that weapon record; looking at the sky shows no dot and registers nothing.
TEST_F(WeaponTablesOnTheSampleWorld, TheLaserDotGlowsWhereTheAimingViewMeetsTheGround)
{
    CPlayerPed& player = PlacePlayer(0, kTablesStreetX, -2.0f);
    Step(5);
    ASSERT_GE(player.GiveWeapon(WEAPONTYPE_SNIPERRIFLE, 5), 0);
    player.SetCurrentWeapon(WEAPONTYPE_SNIPERRIFLE);
    const CWeapon& weapon = player.GetWeapon();

    // The engine's camera at the eye, looking along the view (the HUD projects the dot).
    gTablesEye = player.GetPosition() + CVector(0.0f, 0.0f, 1.0f);
    rw::Camera* camera = rw::Camera::create();
    ASSERT_NE(camera, nullptr);
    camera->nearPlane = 0.1f;
    camera->farPlane = 500.0f;
    struct ViewKept {
        rw::Camera* camera;
        CVector eye = gCamera.matrix.position;
        ~ViewKept()
        {
            CCoronas::Shutdown();
            gCamera.matrix.position = eye;
            rw::Engine::setCurrentCamera(nullptr);
            camera->destroy();
        }
    } kept{camera};
    rw::Engine::setCurrentCamera(camera);
    gCamera.matrix.position = gTablesEye;
    CCoronas::Initialise();
    const auto lookAlong = [&](const CVector& front) {
        gTablesFront = front;
        gTablesFront.Normalise();
        const CVector f = gTablesFront;
        CVector r(f.y, -f.x, 0.0f);
        r.Normalise();
        const CVector u = CrossProduct(r, f);
        rw::Matrix& m = camera->viewMatrix;
        m.right = {r.x, u.x, f.x};
        m.up = {r.y, u.y, f.y};
        m.at = {r.z, u.z, f.z};
        m.pos = {-DotProduct(r, gTablesEye), -DotProduct(u, gTablesEye), -DotProduct(f, gTablesEye)};
    };
    CWeapon::ms_services.cameraView = [](CVector* position, CVector* front) {
        *position = gTablesEye;
        *front = gTablesFront;
        return true;
    };
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&weapon)) + 7;
    const auto dotCorona = [id]() -> const CRegisteredCorona* {
        for (const CRegisteredCorona& c : CCoronas::ms_slots)
            if (c.id == id)
                return &c;
        return nullptr;
    };

    // Down the street: the line falls 1 in 10 to the ground.
    lookAlong(CVector(0.0f, 10.0f, -1.0f));
    const float groundAhead = gTablesEye.y + 10.0f * (gTablesEye.z - ground);
    float x = 0.0f, y = 0.0f, size = 25.0f;
    EXPECT_TRUE(PlayerPed_HudWorld().LaserDot(&x, &y, &size));
    const CRegisteredCorona* dot = dotCorona();
    ASSERT_NE(dot, nullptr) << "the dot's corona";
    EXPECT_NEAR(dot->position.y, groundAhead, 0.2f);
    EXPECT_NEAR(dot->position.z, ground, 0.2f);
    EXPECT_EQ(dot->red, 128);
    EXPECT_EQ(dot->green, 0);
    EXPECT_EQ(dot->blue, 0);
    EXPECT_EQ(dot->targetIntensity, 255);
    EXPECT_FLOAT_EQ(dot->size, 1.2f);
    EXPECT_FLOAT_EQ(dot->drawDistance, 50.0f);
    EXPECT_EQ(dot->texture, CCoronas::GetTexture(0)) << "the first corona texture";

    // At the sky nothing is met: no dot, no new corona.
    CCoronas::Initialise();
    lookAlong(CVector(0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(PlayerPed_HudWorld().LaserDot(&x, &y, &size));
    EXPECT_EQ(dotCorona(), nullptr);
}

TEST_F(WeaponTablesOnTheSampleWorld, ABulletCracksTheGlassPaneItMeetsAndStopsThere)
{
    // The town's pane, stood across the street 12 ahead of a rifleman.
    CCivilianPed& shooter = PlaceWalker(kTablesStreetX, -2.0f);
    auto* pane = new CObject(kSampleWorldGlassPaneId, false);
    entities.push_back(pane);
    pane->SetPosition(CVector(kTablesStreetX, 10.0f, ground));
    pane->m_flags.usesCollision = 1;
    CWorld::Add(pane);
    ASSERT_TRUE(CGlass::IsGlassObject(pane)) << "the sample data marks it breakable";
    Step(5);
    ASSERT_FALSE(pane->m_objectFlags.glassCracked);

    ASSERT_TRUE(CBulletInfo::AddBullet(&shooter, WEAPONTYPE_SNIPERRIFLE, shooter.GetPosition() + CVector(0.0f, 0.5f, 0.3f),
                                       CVector(0.0f, 16.0f, 0.0f)));
    Step(3);
    EXPECT_TRUE(pane->m_objectFlags.glassCracked) << "the first bullet cracks it";
    EXPECT_EQ(CBulletInfo::CountInUse(), 0) << "and stops in it";
    EXPECT_LT(std::fabs(CBulletInfo::Slot(0).m_position.y - 10.0f), 0.1f) << "at the glass";
}

// What a shot meets without an audio entity of its own sounds once at the contact: the
// town's ground (a building) 52, the glass pane (an object) 53; a vehicle's gun firing into
// the ground sounds the same and kicks up dust, one firing into water splashes (55).
TEST_F(WeaponTablesOnTheSampleWorld, AShotSoundsWhereItMeetsTheGroundAnObjectOrWater)
{
    struct HitSound {
        int16_t sound;
        CVector at;
    };
    static std::vector<HitSound> heard;
    heard.clear();
    struct SinkKept {
        WeaponSoundAtSink saved = gWeaponSoundAtSink;
        ~SinkKept() { gWeaponSoundAtSink = saved; }
    } kept;
    gWeaponSoundAtSink = [](int16_t sound, const CVector& at) { heard.push_back({sound, at}); };
    CCivilianPed& shooter = PlaceWalker(kTablesStreetX, -2.0f);
    auto* pane = new CObject(kSampleWorldGlassPaneId, false);
    entities.push_back(pane);
    pane->SetPosition(CVector(kTablesStreetX, 10.0f, ground));
    pane->m_flags.usesCollision = 1;
    CWorld::Add(pane);
    Step(5);
    const CVector muzzle = shooter.GetPosition() + CVector(0.0f, 0.5f, 0.3f);

    struct Case {
        const char* what;
        CVector velocity;  // of a sniper bullet from the muzzle
        int16_t sound;
        float y, z;        // where it sounds
    };
    const Case cases[] = {
        {"into the ground", CVector(0.0f, 0.0f, -16.0f), 52, muzzle.y, ground},
        {"into the pane", CVector(0.0f, 16.0f, 0.0f), 53, 10.0f, muzzle.z},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        heard.clear();
        ASSERT_TRUE(CBulletInfo::AddBullet(&shooter, WEAPONTYPE_SNIPERRIFLE, muzzle, c.velocity));
        Step(3);
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0].sound, c.sound);
        EXPECT_NEAR(heard[0].at.y, c.y, 0.1f);
        EXPECT_NEAR(heard[0].at.z, c.z, 0.1f);
    }

    heard.clear();
    const CVector above(kTablesStreetX + 3.0f, -8.0f, ground + 5.0f);
    CWeapon::FireVehicleShot(above, above - CVector(0.0f, 0.0f, 10.0f), 5.0f);
    ASSERT_EQ(heard.size(), 1u) << "a vehicle's gun into the ground";
    EXPECT_EQ(heard[0].sound, 52);
    EXPECT_NEAR(heard[0].at.z, ground, 0.05f);

    // Water everywhere 2 below the ground: a shot that stops short of the ground ends over it.
    heard.clear();
    CBuoyancy::ms_water.getWaterLevel = [](float, float, float, float* level, bool) {
        *level = SampleWorldPeds::GroundZ(kTablesStreetX, 0.0f) - 2.0f;
        return true;
    };
    CWeapon::FireVehicleShot(above, above - CVector(0.0f, 0.0f, 3.0f), 5.0f);
    ASSERT_EQ(heard.size(), 1u) << "a vehicle's gun short of anything, over water";
    EXPECT_EQ(heard[0].sound, 55);
    EXPECT_NEAR(heard[0].at.z, ground - 2.0f, 1e-3f);
}

TEST_F(WeaponTablesOnTheSampleWorld, ABulletAtARemotePlayerOnlySendsOneDamageReport)
{
    CPlayerPed& player = PlacePlayer(0, kTablesStreetX, -2.0f);
    CPlayerPed& remote = PlacePlayer(1, kTablesStreetX, 4.0f);
    gTablesRemotePed = &remote;
    Step(5);
    const float remoteHealth = remote.m_health;
    ASSERT_TRUE(CBulletInfo::AddBullet(&player, WEAPONTYPE_SNIPERRIFLE,
                                       player.GetPosition() + CVector(0.0f, 0.5f, 0.3f), CVector(0.0f, 16.0f, 0.0f)));
    ASSERT_EQ(gTablesShots.size(), 1u);
    EXPECT_EQ(gTablesShots[0].hit, &remote) << "the report names what the bullet's first step meets";
    Step(10);
    ASSERT_EQ(gTablesDamageReports.size(), 1u) << "one report, once";
    EXPECT_FALSE(gTablesDamageReports[0].taken);
    EXPECT_EQ(gTablesDamageReports[0].player, 7);
    EXPECT_EQ(gTablesDamageReports[0].type, static_cast<uint32_t>(WEAPONTYPE_SNIPERRIFLE));
    EXPECT_EQ(remote.m_health, remoteHealth) << "the server decides";
    EXPECT_EQ(CBulletInfo::CountInUse(), 0);
}

TEST_F(WeaponTablesOnTheSampleWorld, ARocketFlyingAtTheCarExplodesWhereItHitsIt)
{
    CAutomobile& car = PlaceCar(10.0f);
    CCivilianPed& gunner = PlaceWalker(kTablesStreetX, -10.0f);
    Step(40);
    Still(car);
    const float carHealth = car.m_health;
    // Its own matrix faces +y: the rocket goes straight along it, speeding up, no gravity.
    ASSERT_TRUE(CProjectileInfo::AddProjectile(&gunner, WEAPONTYPE_ROCKET, gunner.GetPosition() + CVector(0.0f, 1.0f, 0.0f),
                                               0.0f));
    const CProjectile* rocket = CProjectileInfo::GetProjectileObject(0);
    ASSERT_NE(rocket, nullptr);
    EXPECT_EQ(rocket->m_modelIndex, kProjectileModelRocket);
    EXPECT_FALSE(rocket->m_physicalFlags.affectedByGravity);
    EXPECT_NEAR(rocket->m_moveSpeed.y, 0.35f, 1e-4f);

    int32_t frames = 0;
    const std::vector<uint32_t> started = StepUntilExplosion(60, &frames);
    ASSERT_EQ(started, std::vector<uint32_t>{kExplosionTypeRocket}) << "it blew up on the car, not by its fuse";
    EXPECT_LT(frames * 20, 2000);
    const CExplosion* blast = nullptr;
    for (int32_t i = 0; i < kMaxExplosions; ++i)
        if (CExplosion::Slot(i).m_counter == 1)
            blast = &CExplosion::Slot(i);
    ASSERT_NE(blast, nullptr);
    EXPECT_EQ(blast->m_culprit, &gunner);
    EXPECT_LT(std::fabs(blast->m_position.y - car.GetPosition().y), 3.0f) << "at the car's front";
    EXPECT_LT(car.m_health, carHealth);
    EXPECT_EQ(CProjectileInfo::CountInUse(), 0);
}

TEST_F(WeaponTablesOnTheSampleWorld, ProjectilesGoOffByTheirKind)
{
    CCivilianPed& thrower = PlaceWalker(kTablesStreetX, -30.0f);
    CPlayerPed& player = PlacePlayer(0, kTablesStreetX, -40.0f);
    Step(5);
    struct Case {
        CPed* source;
        int32_t type;
        int32_t framesAtMost;
        std::vector<uint32_t> explosions;  // empty: it goes without a blast
    } cases[] = {
        {&thrower, WEAPONTYPE_GRENADE, 110, {kExplosionTypeGrenade}},
        {&thrower, WEAPONTYPE_TEARGAS, 1010, {}},
        {&player, WEAPONTYPE_FREEFALL_BOMB, 150, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const CVector at = c.source->GetPosition() + CVector(0.0f, 1.5f, 0.0f);
        ASSERT_TRUE(CProjectileInfo::AddProjectile(c.source, c.type, at, 0.0f));
        const CProjectile* object = CProjectileInfo::GetProjectileObject(0);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->m_moveSpeed.Magnitude(), 0.0f) << "no force: it drops where it is";
        std::vector<uint32_t> started;
        int32_t frames = 0;
        for (; frames < c.framesAtMost && CProjectileInfo::CountInUse() == 1; ++frames) {
            Step();
            for (uint32_t type : TablesNewExplosions())
                started.push_back(type);
        }
        EXPECT_EQ(started, c.explosions);
        if (c.type == WEAPONTYPE_FREEFALL_BOMB) {
            EXPECT_EQ(CProjectileInfo::CountInUse(), 1) << "a player's bomb waits for the detonator";
            CProjectileInfo::DetonateAllBombs();
            EXPECT_EQ(TablesNewExplosions(), std::vector<uint32_t>{kExplosionTypeGrenade});
        } else {
            EXPECT_EQ(CProjectileInfo::CountInUse(), 0);
            EXPECT_NEAR(frames * 20, c.type == WEAPONTYPE_TEARGAS ? 20000 : 2000, 40);
        }
        EXPECT_EQ(CProjectileInfo::CountInUse(), 0);
        Step(60);  // the blasts fade
    }
}

TEST_F(WeaponTablesOnTheSampleWorld, FullTablesAndUnknownKindsRefuseWithALogLine)
{
    CCivilianPed& shooter = PlaceWalker(kTablesStreetX, -30.0f);
    const CVector at = shooter.GetPosition() + CVector(0.0f, 0.0f, 30.0f);
    for (int32_t i = 0; i < kMaxBullets; ++i)
        ASSERT_TRUE(CBulletInfo::AddBullet(&shooter, WEAPONTYPE_SNIPERRIFLE, at, CVector(0.0f, 0.0f, 1.0f)));
    EXPECT_FALSE(CBulletInfo::AddBullet(&shooter, WEAPONTYPE_SNIPERRIFLE, at, CVector(0.0f, 0.0f, 1.0f)));
    EXPECT_TRUE(LogHas("[Error]: All 100 bullets in flight, AddBullet, BulletInfo"));
    EXPECT_EQ(CBulletInfo::CountInUse(), kMaxBullets);

    for (int32_t i = 0; i < kMaxShots; ++i)
        ASSERT_TRUE(CShotInfo::AddShot(&shooter, WEAPONTYPE_FTHROWER, at, at + CVector(0.0f, 1.0f, 0.0f)));
    EXPECT_FALSE(CShotInfo::AddShot(&shooter, WEAPONTYPE_FTHROWER, at, at + CVector(0.0f, 1.0f, 0.0f)));
    EXPECT_TRUE(LogHas("[Error]: All 100 shots in use, AddShot, ShotInfo"));

    for (int32_t i = 0; i < kMaxProjectiles; ++i)
        ASSERT_TRUE(CProjectileInfo::AddProjectile(&shooter, WEAPONTYPE_TEARGAS, at + CVector(0.0f, 0.5f * i, 0.0f), 0.0f));
    EXPECT_FALSE(CProjectileInfo::AddProjectile(&shooter, WEAPONTYPE_TEARGAS, at, 0.0f));
    EXPECT_TRUE(LogHas("[Error]: All 32 projectiles in flight, AddProjectile, ProjectileInfo"));
    CProjectileInfo::RemoveAllProjectiles();
    EXPECT_EQ(CProjectileInfo::CountInUse(), 0);

    // Explosions of a type without settings: they hold their slots and touch nothing.
    for (int32_t i = 0; i < kMaxExplosions; ++i)
        ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, 40, at, 0, false, -1.0f));
    EXPECT_FALSE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeGrenade, at, 0, false, -1.0f));
    EXPECT_TRUE(LogHas("[Error]: All 48 explosions in use, AddExplosion, Explosion"));

    // Kinds and types from outside the tables (a server's weapon in a remote ped's hand).
    gTablesLog.clear();
    EXPECT_FALSE(CProjectileInfo::AddProjectile(&shooter, WEAPONTYPE_PISTOL, at, 0.5f));
    EXPECT_FALSE(CProjectileInfo::AddProjectile(&shooter, -3, at, 0.5f));
    EXPECT_FALSE(CProjectileInfo::AddProjectile(&shooter, 4000, at, 0.5f));
    EXPECT_TRUE(LogHas("[Error]: Undefined projectile type, AddProjectile, ProjectileInfo"));
    EXPECT_EQ(CProjectileInfo::CountInUse(), 0);
    EXPECT_FALSE(CShotInfo::AddShot(&shooter, 47, at, at));
    EXPECT_FALSE(CShotInfo::AddShot(&shooter, -1, at, at));
    EXPECT_TRUE(LogHas("[Error]: Unknown weapon type -1, AddShot, ShotInfo"));
}

TEST_F(WeaponTablesOnTheSampleWorld, BulletsLeavingTheWorldWindowVanishWithoutAHit)
{
    CCivilianPed& shooter = PlaceWalker(kTablesStreetX, -30.0f);
    // One step short of x = 1600, and the next one across it.
    ASSERT_TRUE(CBulletInfo::AddBullet(&shooter, WEAPONTYPE_SNIPERRIFLE, CVector(1590.0f, 0.0f, 30.0f),
                                       CVector(16.0f, 0.0f, 0.0f)));
    Step();
    EXPECT_EQ(CBulletInfo::CountInUse(), 1) << "at 1598 it is still inside";
    Step();
    EXPECT_EQ(CBulletInfo::CountInUse(), 0);
    EXPECT_FLOAT_EQ(CBulletInfo::Slot(0).m_position.x, 1598.0f) << "it never took the step across";
    EXPECT_TRUE(gTablesShots.empty()) << "a ped that is not the local player reports nothing";
}

TEST_F(WeaponTablesOnTheSampleWorld, AMolotovBreakingUnderShallowWaterMakesNothing)
{
    // Water 3 above the point here, 10 above it a street further.
    CBuoyancy::ms_water.getWaterLevel = [](float x, float, float z, float* level, bool) {
        *level = z + (x < 100.0f ? 3.0f : 10.0f);
        return true;
    };
    const CVector shallow(kTablesStreetX, 0.0f, ground + 0.2f), deep(150.0f, 0.0f, ground + 0.2f);
    EXPECT_FALSE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeMolotov, shallow, 0, true, -1.0f));
    EXPECT_TRUE(TablesNewExplosions().empty()) << "its slot is free again";
    EXPECT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeMolotov, deep, 0, true, -1.0f));
    EXPECT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeGrenade, shallow, 0, true, -1.0f))
        << "only the bottle drowns";
}
