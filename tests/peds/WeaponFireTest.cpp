// Firing weapons: rounds, the shot pause and reloading by the clock, the types that never
// fire, and instant-hit shots on a small world: the first thing on the line is hit, and
// hits between the local player and remote players leave as reports instead of damage.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/peds/PedDamage.h"
#include "src/peds/WeaponEffects.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"
#include "src/world/Object.h"
#include "streaming/ColPoint.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// What the weapon code handed to the net game and to the damage code.
struct ShotReport
{
    CPed* shooter;
    CEntity* hit;
    CVector start;
    // Only whether a contact came with the report is kept. The contact itself arrives by pointer,
    // and nothing here holds on to that pointer after the call.
    bool hasContact;
    int32_t weaponType;
};
struct DamageCall
{
    // Ped and vehicle damage both land in this one form, in the order of the calls, so a test can
    // count hits without caring which damage service took them.
    CEntity* victim;
    CEntity* damager;
    int32_t weaponType;
    float amount;
};

// Works in both directions: the vectors collect what the weapon code sends out, while the plain
// values after them are answers that a test sets beforehand and the services hand back. The
// fixture owns one per test, and tests with several rows clear the vectors they count between
// rows.
struct FireRecord
{
    std::vector<ShotReport> shots;
    std::vector<DamageCall> damage;
    std::vector<int32_t> explosions;
    // Grows in step with explosions, one pair per call. A test that checks its size has to clear
    // both vectors between rows.
    std::vector<std::pair<CEntity*, uint32_t>> explodingAndDelay;
    struct Launch
    {
        int32_t type;
        CVector at;
        float force;
    };
    std::vector<Launch> launches;
    // From here on the fields are inputs. The defaults mean no camera view, camera mode 0, no
    // local player and no reporting ped, so a plain test shows what an ordinary ped's shot does.
    bool cameraViewOk = false;
    int32_t cameraMode = 0;
    CPed* localPlayer = nullptr;
    // Kept apart from localPlayer because the two answer different questions: localPlayer decides
    // such things as the fast reload, this one whose shots are reported. A test can make a
    // civilian the reporting ped without making it the local player.
    CPed* netLocalPed = nullptr;
    bool fastReload = false;
    float aimSpread = 0.0f;
};
// The service lambdas capture nothing, so this pointer is their way to the running test's record.
// The fixture sets it before any weapon fires and puts it back to null at the end; a service
// called outside a test would dereference null.
FireRecord* gFireRecord = nullptr;

// Builds the set of services from captureless lambdas that write to or read from gFireRecord.
// Those left at their initial value, such as aimRay, netObjectNear, addBullet and
// burstParticlesInFront, are filled in by the tests that need them, on a copy of this set.
CWeaponServices RecordingServices()
{
    CWeaponServices s{};
    s.cameraMode = [] { return gFireRecord->cameraMode; };
    s.cameraFirstPersonLook = [] { return false; };
    // Position and front are written whatever the answer; cameraViewOk alone says whether the view
    // counts. The position (0, -3, 2) lies away from any ped's muzzle, which lets the sniper test
    // tell the scope's eye from the gun.
    s.cameraView = [](CVector* position, CVector* front) {
        *position = CVector(0, -3, 2);
        *front = CVector(0, 1, 0);
        return gFireRecord->cameraViewOk;
    };
    s.playerControlledCamera = [] { return false; };
    s.localPlayerPed = [] { return gFireRecord->localPlayer; };
    s.netLocalPed = [] { return gFireRecord->netLocalPed; };
    s.fastReload = [] { return gFireRecord->fastReload; };
    // Hands out the address and not a value, so the weapon code can widen the spread in place and
    // the test reads the result back from the record.
    s.aimSpread = [](CPed*) { return &gFireRecord->aimSpread; };
    s.sendShotSync = [](CPed* shooter, CEntity* hit, const CVector& start, const CVector&, const CColPoint* contact,
                        int32_t type) {
        gFireRecord->shots.push_back({shooter, hit, start, contact != nullptr, type});
    };
    // Reports the damage as done but leaves the ped's health alone, so a ped that is hit neither
    // dies nor changes state halfway through a test.
    s.pedApplyDamage = [](CPed* ped, CEntity* damager, int32_t type, int32_t, int32_t, float amount) {
        gFireRecord->damage.push_back({ped, damager, type, amount});
        return true;
    };
    s.vehicleApplyWeaponDamage = [](CVehicle* vehicle, CEntity* damager, int32_t type, float amount,
                                    const CVector&) {
        gFireRecord->damage.push_back({reinterpret_cast<CEntity*>(vehicle), damager, type, amount});
    };
    s.addExplosion = [](CEntity* exploding, CEntity*, int32_t type, const CVector&, uint32_t delayMs) {
        gFireRecord->explosions.push_back(type);
        gFireRecord->explodingAndDelay.emplace_back(exploding, delayMs);
    };
    s.addProjectile = [](CEntity*, int32_t type, const CVector& at, float force) {
        gFireRecord->launches.push_back({type, at, force});
        return true;
    };
    return s;
}

}  // namespace

class WeaponFire : public PedWorld
{
protected:
    static constexpr int32_t kWallModel = 903;
    static constexpr int32_t kPistolDamage = 25;

    // Starts from an empty world, then points gFireRecord at the record before the services that
    // depend on it are installed. After that come the weapon rows, the shared box model and the
    // clock.
    WeaponFire()
    {
        CWorld::Initialise();
        gFireRecord = &record;
        CWeapon::ms_services = RecordingServices();
        // This time is static and would carry over from an earlier test. At 0, with the clock set
        // to 100000 below, the first flame report is never held back by the half-second limit.
        CWeapon::ms_lastNetObjectShotTime = 0;
        // The last two numbers are the clip size and the shot pause in milliseconds. With a pause
        // of 0 the pistol can fire again one millisecond later, while the shotgun has to wait out
        // its 800.
        SetInfo(WEAPONTYPE_PISTOL, 17, 0);
        SetInfo(WEAPONTYPE_SHOTGUN, 1, 800);
        SetInfo(WEAPONTYPE_MP5, 30, 0);
        SetInfo(WEAPONTYPE_DETONATOR, 1, 0);
        SetInfo(WEAPONTYPE_KNIFE, 0, 0);
        // Has to follow SetInfo, which gives each type it fills the instant-hit fire type. Without
        // this line the knife would be a melee type with a gun's fire type, a case in which Fire
        // refuses.
        CWeaponInfo::GetWeaponInfo(WEAPONTYPE_KNIFE)->m_fireType = WEAPON_FIRE_MELEE;

        // A box 2 wide, 0.4 deep and 3 high around its origin.
        box.Set(CVector(-1, -0.2f, -1.5f), CVector(1, 0.2f, 1.5f), 0, 0);
        // The box array is the fixture's own member, so the collision model must not free it.
        boxCol.ownsArrays = false;
        boxCol.boxes = &box;
        boxCol.numBoxes = 1;
        boxCol.boundingBox.min = box.min;
        boxCol.boundingBox.max = box.max;
        boxCol.boundingSphere.center = CVector(0, 0, 0);
        // The sphere has to enclose the box: its corner is sqrt(1 + 0.04 + 2.25), about 1.81, from
        // the centre, which is inside 2.0. A smaller sphere could let a line test pass over a box
        // it really crosses.
        boxCol.boundingSphere.radius = 2.0f;
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(kWallModel);
        info->m_colModel = &boxCol;
        // The model info outlives this fixture while boxCol is one of its members, so the info
        // only borrows it. The destructor takes the pointer back.
        info->m_bOwnsColModel = false;
        CTimer::SetTimeInMilliseconds(100000);
        CTimer::SyncPreviousTime();
    }
    // The order matters: entities leave the world before they are deleted, so its lists hold no
    // dead pointers, and the model info drops boxCol before the members are destroyed. Services
    // and weapon rows are static, so they go back to their defaults for the next test.
    ~WeaponFire() override
    {
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        CModelInfo::GetModelInfo(kWallModel)->m_colModel = nullptr;
        CWeapon::ms_services = CWeaponServices{};
        CWeapon::ms_lastNetObjectShotTime = 0;
        gFireRecord = nullptr;
        for (CWeaponInfo& info : CWeaponInfo::ms_apWeaponInfo)
            info = CWeaponInfo{};
        CWorld::Initialise();
    }

    // Fills one row of the weapon table as an instant-hit gun with range 30 and no models. Other
    // fields keep what they had; a test that needs another fire type changes it after this call.
    static void SetInfo(int32_t type, int32_t clip, int32_t shotPause)
    {
        CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(type);
        info->m_fireType = WEAPON_FIRE_INSTANT_HIT;
        info->m_clipSize = clip;
        info->m_shotPause = shotPause;
        info->m_range = 30.0f;
        info->m_damage = kPistolDamage;
        info->m_modelId = -1;
        info->m_model2Id = -1;
    }

    // A ped in the world at (x, y, 1) facing +y.
    CCivilianPed* AddPed(float x, float y, int32_t type = PEDTYPE_CIVMALE)
    {
        // The ped is placed and turned before it enters the world. Adding it to placed passes
        // ownership to the fixture, so a test that deletes it early also has to take it out of
        // that list.
        CCivilianPed* ped = NewPed(type, x, y);
        ped->m_flags.usesCollision = 1;
        ped->m_matrix.SetRotateZOnly(0.0f);
        ped->SetPosition(CVector(x, y, 1.0f));
        CWorld::Add(ped);
        placed.push_back(ped);
        return ped;
    }
    CEntity* AddBox(eEntityType type, float y)
    {
        // Building and vehicle get their own classes; any other kind becomes a bare CPhysical.
        // SetType then makes the entity's type match what was asked, whatever the constructor had
        // set.
        CEntity* entity = type == ENTITY_TYPE_BUILDING ? static_cast<CEntity*>(new CBuilding)
                          : type == ENTITY_TYPE_VEHICLE ? static_cast<CEntity*>(new CVehicle(1))
                                                        : static_cast<CEntity*>(new CPhysical);
        entity->SetType(type);
        entity->SetModelIndexNoCreate(kWallModel);
        // At height 1.5 the 3-high box stands from 0 to 3, so shots at height 1.6 cross it. Its
        // near face is 0.2 before its middle: a box at y 5 is met at 4.8.
        entity->SetPosition(CVector(0.0f, y, 1.5f));
        entity->m_flags.usesCollision = 1;
        CWorld::Add(entity);
        placed.push_back(entity);
        return entity;
    }
    // Moves the clock and nothing else. A weapon's state follows only at its next Update.
    static void Advance(uint32_t ms) { CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms); }

    FireRecord record;
    CColBox box{};
    CColModel boxCol;
    // Owns the entities from AddPed and AddBox; the destructor removes and deletes what is left.
    // Tests with several rows empty it themselves, so that one row's entities do not stand in the
    // next row's line.
    std::vector<CEntity*> placed;
};

TEST_F(WeaponFire, RoundsShotPauseAndReloadFollowTheClock)
{
    struct Case
    {
        const char* what;
        // The total includes the rounds in the clip: 17 shots from a clip of 17 and a total of 20
        // leave 0 in the clip and 3 in all, and the reload then moves those 3 into the clip.
        int32_t type, clip, total;
        bool localPlayer, fastReload;
        int32_t shots;
        // After the shots:
        int32_t state, clipLeft, totalLeft;
        int32_t timerAfter;  // ms after the last shot; -1: the timer of the shot before stays
        int32_t clipAfterTimer, stateAfterTimer;
    };
    // In the refill row the clip starts at 0 with 5 in total: the shot first loads 5, then spends
    // one, which leaves 4 and 4. The knife row spends nothing, so its total of 0 never turns into
    // out of ammo.
    const Case table[] = {
        {"a clip of 17 from 20 reloads 3 after 1000 ms", WEAPONTYPE_PISTOL, 17, 20, false, false, 17,
         WEAPONSTATE_RELOADING, 0, 3, 1000, 3, WEAPONSTATE_READY},
        {"the local player's fast reload takes a quarter", WEAPONTYPE_PISTOL, 17, 20, true, true, 17,
         WEAPONSTATE_RELOADING, 0, 3, 250, 3, WEAPONSTATE_READY},
        {"fast reload is the local player's alone", WEAPONTYPE_PISTOL, 17, 20, false, true, 17,
         WEAPONSTATE_RELOADING, 0, 3, 1000, 3, WEAPONSTATE_READY},
        {"an empty clip is refilled from the total first", WEAPONTYPE_PISTOL, 0, 5, false, false, 1,
         WEAPONSTATE_FIRING, 4, 4, 0, 4, WEAPONSTATE_READY},
        {"the shotgun waits its shot pause", WEAPONTYPE_SHOTGUN, 2, 3, false, false, 1, WEAPONSTATE_FIRING, 1, 2,
         800, 1, WEAPONSTATE_READY},
        {"the pistol may fire again in the next millisecond", WEAPONTYPE_PISTOL, 17, 20, false, false, 1,
         WEAPONSTATE_FIRING, 16, 19, 0, 16, WEAPONSTATE_READY},
        {"a knife swings without rounds and is ready again, never out of ammo", WEAPONTYPE_KNIFE, 0, 0, false, false,
         1, WEAPONSTATE_FIRING, 0, 0, 1000, 0, WEAPONSTATE_READY},
        {"the last round leaves the gun out of ammo", WEAPONTYPE_MP5, 2, 2, false, false, 2, WEAPONSTATE_FIRING, 0,
         0, -1, 0, WEAPONSTATE_OUT_OF_AMMO},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CCivilianPed* shooter = AddPed(0, 0);
        record.localPlayer = c.localPlayer ? shooter : nullptr;
        record.fastReload = c.fastReload;
        CWeapon& weapon = shooter->m_weapons[0];
        weapon.Initialise(c.type, c.total);
        // Set after Initialise so that the row's clip size replaces whatever Initialise loaded;
        // the refill row needs a clip that is really empty.
        weapon.m_ammoInClip = c.clip;
        for (int32_t i = 0; i < c.shots; ++i) {
            ASSERT_TRUE(weapon.m_state == WEAPONSTATE_READY) << "shot " << i;
            ASSERT_TRUE(weapon.Fire(shooter, nullptr)) << "shot " << i;
            // Between shots the clock has to pass the timer before Update makes the weapon ready
            // again, and one millisecond is enough when the pause is 0. After the last shot this
            // is left out, so the state that shot set can still be seen.
            if (i + 1 < c.shots) {
                Advance(1);
                weapon.Update(-1, shooter);
            }
        }
        const uint32_t shotAt = CTimer::GetTimeInMilliseconds();
        EXPECT_EQ(weapon.m_state, c.state);
        EXPECT_EQ(weapon.m_ammoInClip, c.clipLeft);
        EXPECT_EQ(weapon.m_ammoTotal, c.totalLeft);
        // A value of 0 or more is an offset from the last shot: the reload after a shot at T ends
        // at T + 1000, or T + 250 with the fast reload.
        if (c.timerAfter >= 0) {
            EXPECT_EQ(weapon.m_timer, shotAt + c.timerAfter);
            // At the timer the state holds; one millisecond later it ends.
            Advance(c.timerAfter);
            weapon.Update(-1, shooter);
            EXPECT_EQ(weapon.m_state, c.state);
            Advance(1);
        } else {
            // The round that empties the gun sets no new timer. Of the two MP5 shots at T and T +
            // 1, the first set the timer to T, one less than shotAt. It has already passed, so the
            // next Update ends the firing state without moving the clock.
            EXPECT_EQ(weapon.m_timer, shotAt - 1);
        }
        weapon.Update(-1, shooter);
        EXPECT_EQ(weapon.m_state, c.stateAfterTimer);
        EXPECT_EQ(weapon.m_ammoInClip, c.clipAfterTimer);
        if (c.stateAfterTimer == WEAPONSTATE_OUT_OF_AMMO) {
            EXPECT_FALSE(weapon.Fire(shooter, nullptr));
        }
        // Each row uses a new shooter at the same spot. It was the last one placed, so pop_back
        // takes out the right entry and the destructor does not delete it again.
        CWorld::Remove(shooter);
        placed.pop_back();
        delete shooter;
    }
}

TEST_F(WeaponFire, RefusedShotsChangeNothing)
{
    // One shooter serves all the rows, and it is the local player because the sniper row depends
    // on that. The camera mode stays 0, which is neither a photo mode nor an aiming mode.
    CCivilianPed* shooter = AddPed(0, 0);
    record.localPlayer = shooter;
    struct Case
    {
        const char* what;
        int32_t type, state, clip, total;
        int32_t fireType;  // -1: the table's
    };
    const Case table[] = {
        {"reloading", WEAPONTYPE_PISTOL, WEAPONSTATE_RELOADING, 0, 5, -1},
        {"out of ammo", WEAPONTYPE_PISTOL, WEAPONSTATE_OUT_OF_AMMO, 3, 3, -1},
        {"after a landed blow", WEAPONTYPE_PISTOL, WEAPONSTATE_HIT_LANDED, 3, 3, -1},
        {"no rounds at all", WEAPONTYPE_PISTOL, WEAPONSTATE_READY, 0, 0, -1},
        {"ROCKET never fires", WEAPONTYPE_ROCKET, WEAPONSTATE_READY, 5, 5, WEAPON_FIRE_PROJECTILE},
        {"ROCKET_HS never fires", WEAPONTYPE_ROCKET_HS, WEAPONSTATE_READY, 5, 5, WEAPON_FIRE_PROJECTILE},
        {"RLAUNCHER_HS never fires", WEAPONTYPE_RLAUNCHER_HS, WEAPONSTATE_READY, 5, 5, WEAPON_FIRE_PROJECTILE},
        {"HELLICANON never fires", WEAPONTYPE_HELLICANON, WEAPONSTATE_READY, 5, 5, WEAPON_FIRE_INSTANT_HIT},
        {"a melee type given a gun's fire type", WEAPONTYPE_KNIFE, WEAPONSTATE_READY, 5, 5, WEAPON_FIRE_INSTANT_HIT},
        {"the ped camera outside the photo mode", WEAPONTYPE_PED_CAMERA, WEAPONSTATE_READY, 5, 5,
         WEAPON_FIRE_CAMERA},
        {"the sniper rifle of the local player outside the aiming modes", WEAPONTYPE_SNIPERRIFLE, WEAPONSTATE_READY, 5,
         5, -1},
        {"a type from outside the table", 60, WEAPONSTATE_READY, 5, 5, -1},
        {"a negative type", -3, WEAPONSTATE_READY, 5, 5, -1},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        // The check also keeps the types 60 and -3 away from the table lookup. A fire type written
        // here stays for the rest of the test, which is harmless because no later row uses the
        // same type again.
        if (c.fireType >= 0)
            CWeaponInfo::GetWeaponInfo(c.type)->m_fireType = c.fireType;
        // The fields are set by hand and not through Initialise, so a row can give the weapon a
        // type or state that firing would not lead to. The timer of 1234 is a mark that no shot at
        // clock 100000 would leave.
        CWeapon weapon;
        weapon.m_type = c.type;
        weapon.m_state = c.state;
        weapon.m_ammoInClip = c.clip;
        weapon.m_ammoTotal = c.total;
        weapon.m_timer = 1234;
        EXPECT_FALSE(weapon.Fire(shooter, nullptr));
        EXPECT_EQ(weapon.m_state, c.state);
        EXPECT_EQ(weapon.m_ammoInClip, c.clip);
        EXPECT_EQ(weapon.m_ammoTotal, c.total);
        EXPECT_EQ(weapon.m_timer, 1234u);
        weapon.Update(-1, shooter);  // a bad type is left alone here too
    }
    // Checked once after the loop: none of the refused shots reached the damage code or the net
    // game along the way.
    EXPECT_TRUE(record.damage.empty());
    EXPECT_TRUE(record.shots.empty());
}

TEST_F(WeaponFire, ALineShotHitsTheFirstThingOnItsLine)
{
    struct Case
    {
        const char* what;
        eEntityType nearKind;  // ENTITY_TYPE_NOTHING: a ped near, the building far
        bool pedFar;
        eEntityType expectKind;
    };
    const Case table[] = {
        {"a ped in front of a building", ENTITY_TYPE_NOTHING, false, ENTITY_TYPE_PED},
        {"a building in front of a ped", ENTITY_TYPE_BUILDING, true, ENTITY_TYPE_BUILDING},
        {"a vehicle in front of a ped", ENTITY_TYPE_VEHICLE, true, ENTITY_TYPE_VEHICLE},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CCivilianPed* shooter = AddPed(0, 0);
        // Shooter, near thing and far thing stand in one line along +y at 0, 5 and 10, so the shot
        // could reach either of the two and only their order decides which is hit.
        CEntity* nearThing = c.nearKind == ENTITY_TYPE_NOTHING ? AddPed(0, 5) : AddBox(c.nearKind, 5);
        CEntity* farThing = c.pedFar ? static_cast<CEntity*>(AddPed(0, 10)) : AddBox(ENTITY_TYPE_BUILDING, 10);
        shooter->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
        ASSERT_TRUE(shooter->m_weapons[0].Fire(shooter, nullptr));

        // No entry at all shows two things: a building takes no damage, and the shot did not go on
        // to the ped standing 5 behind it.
        if (c.expectKind == ENTITY_TYPE_BUILDING) {
            EXPECT_TRUE(record.damage.empty());
        } else {
            ASSERT_EQ(record.damage.size(), 1u);
            EXPECT_EQ(record.damage[0].victim, nearThing);
            EXPECT_EQ(record.damage[0].damager, shooter);
            EXPECT_EQ(record.damage[0].weaponType, WEAPONTYPE_PISTOL);
            EXPECT_FLOAT_EQ(record.damage[0].amount, static_cast<float>(kPistolDamage));
        }
        EXPECT_TRUE(record.shots.empty()) << "only the net game's local ped reports shots";
        (void)farThing;
        // The record and the world are both emptied, since the next row puts new things at the
        // same places and expects exactly one damage entry.
        record.damage.clear();
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
}

// A ped 5 ahead that does not use collision is met by a line test only through the shots'
// switches: a dead one with the dead-ped switch, one riding a bike or a boat with the rider
// switch; one in a car, or standing, never.
TEST_F(WeaponFire, ShotLinesMeetDeadPedsAndRidersOnlyWithTheirSwitches)
{
    struct Case
    {
        const char* what;
        bool dead;
        int32_t riding;  // the vehicle type ridden, -1 on foot
        bool deadSwitch, riderSwitch, met;
    };
    const Case table[] = {
        {"a dead ped, dead-ped switch", true, -1, true, false, true},
        {"a dead ped, no switch", true, -1, false, true, false},
        {"a bike's rider, rider switch", false, VEHICLE_TYPE_BIKE, false, true, true},
        {"a boat's rider, rider switch", false, VEHICLE_TYPE_BOAT, false, true, true},
        {"a bike's rider, no switch", false, VEHICLE_TYPE_BIKE, true, false, false},
        {"a car's passenger, rider switch", false, VEHICLE_TYPE_CAR, true, true, false},
        {"a ped standing, both switches", false, -1, true, true, false},
    };
    // A single vehicle serves all the rows and never enters the world, so the line cannot hit it.
    // What counts is its type and that the ped points to it.
    CVehicle* ridden = new CVehicle(1);
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CCivilianPed* ped = AddPed(0, 5);
        // Undoes what AddPed set. With collision on, the line would meet the ped whatever the
        // switches say.
        ped->m_flags.usesCollision = 0;
        if (c.dead)
            ped->m_state = PED_STATE_DEAD;
        if (c.riding >= 0) {
            ridden->m_vehicleType = static_cast<uint32_t>(c.riding);
            ped->m_vehicle = ridden;
            ped->m_inVehicle = 1;
        }
        // Both switches are static members of the world. They go back to false right after the
        // line test, so no later test inherits them.
        CWorld::ms_lineIncludesDeadPeds = c.deadSwitch;
        CWorld::ms_lineIncludesRiders = c.riderSwitch;
        CColPoint contact{};
        CEntity* hit = nullptr;
        CWorld::ProcessLineOfSight(CVector(0, 0, 1), CVector(0, 30, 1), contact, hit, true, true, true, true, true,
                                   false, false, true);
        CWorld::ms_lineIncludesDeadPeds = false;
        CWorld::ms_lineIncludesRiders = false;
        EXPECT_EQ(hit, c.met ? static_cast<CEntity*>(ped) : nullptr);
        // The ped is taken out of the vehicle before it is deleted, because the vehicle lives on
        // into the next row with a different type.
        ped->m_vehicle = nullptr;
        ped->m_inVehicle = 0;
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
    delete ridden;
}

TEST_F(WeaponFire, APedNeverShootsItsOwnLeader)
{
    CCivilianPed* shooter = AddPed(0, 0);
    CCivilianPed* leader = AddPed(0, 5);
    // The leader stands on the line at the distance where other tests hit their ped, so the
    // reference is the only reason for the refusal. It goes through SetRef here and is let go the
    // same way before the peds are deleted.
    shooter->SetRef(shooter->m_leader, static_cast<CPed*>(leader));
    shooter->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
    EXPECT_FALSE(shooter->m_weapons[0].FireInstantHit(shooter, CVector(0, 0, 1.6f)));
    EXPECT_TRUE(record.damage.empty());
    shooter->SetRef(shooter->m_leader, static_cast<CPed*>(nullptr));
}

TEST_F(WeaponFire, HitsBetweenTheLocalPlayerAndRemotePlayersAreReportedNotApplied)
{
    CCivilianPed* local = AddPed(0, 0, PEDTYPE_PLAYER1);
    CCivilianPed* remote = AddPed(0, 5, PEDTYPE_PLAYER2);
    // Both roles go to the same ped: it is the local player and also the one whose shots are
    // reported. The other ped is remote only by its player type.
    record.localPlayer = local;
    record.netLocalPed = local;

    // The local player's shot: one report naming the remote ped, and the hit goes to the
    // damage code once (which sends the damage report for a remote player).
    local->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
    ASSERT_TRUE(local->m_weapons[0].Fire(local, nullptr));
    ASSERT_EQ(record.shots.size(), 1u);
    EXPECT_EQ(record.shots[0].shooter, local);
    EXPECT_EQ(record.shots[0].hit, remote);
    EXPECT_TRUE(record.shots[0].hasContact);
    EXPECT_EQ(record.shots[0].weaponType, WEAPONTYPE_PISTOL);
    // The muzzle is 0.6 above the ped's position at height 1.
    EXPECT_FLOAT_EQ(record.shots[0].start.z, 1.6f);
    ASSERT_EQ(record.damage.size(), 1u);
    EXPECT_EQ(record.damage[0].victim, remote);
    record.shots.clear();
    record.damage.clear();

    // The remote player's shot at the local player: shown, neither reported nor applied.
    remote->m_matrix.SetRotateZOnly(3.14159265f);  // facing -y
    remote->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
    ASSERT_TRUE(remote->m_weapons[0].Fire(remote, nullptr));
    // The shot itself went off, as Fire returned true, and the line from y 5 back to 0 ends at the
    // local player. The empty lists therefore mean that the hit was held back, not that it missed.
    EXPECT_TRUE(record.shots.empty());
    EXPECT_TRUE(record.damage.empty());
    EXPECT_EQ(local->m_health, 100.0f);
}

TEST_F(WeaponFire, AimedShotsGoToTheTargetAtRangeAndSpreadOnlyBelowFullAccuracy)
{
    struct Case
    {
        uint8_t accuracy;
        bool localPlayer;
        float spreadAfter;  // from 1.0
    };
    // For the local player below full accuracy one shot adds damage times 0.04: 1.0 + 25 * 0.04
    // gives 2.0. At accuracy 100 the spread stays at 1.0, for the local player and for others.
    const Case table[] = {
        {100, true, 1.0f},
        {99, true, 1.0f + kPistolDamage * 0.04f},
        {100, false, 1.0f},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(testing::Message() << "accuracy " << int(c.accuracy) << " local " << c.localPlayer);
        CCivilianPed* shooter = AddPed(0, 0, c.localPlayer ? PEDTYPE_PLAYER1 : PEDTYPE_CIVMALE);
        // The target at (3, 4) is 5 away and about 37 degrees off the shooter's +y facing. A shot
        // along the facing would miss it, so a hit proves that the aim followed the target.
        CCivilianPed* target = AddPed(3, 4);
        record.localPlayer = c.localPlayer ? shooter : nullptr;
        // The shooter is made the reporting ped in the civilian row too, because the report is
        // where the test reads what was hit.
        record.netLocalPed = shooter;
        record.aimSpread = 1.0f;
        shooter->m_weaponAccuracy = c.accuracy;
        shooter->m_boneAim.flags = CPedBoneAim::kAimReached;
        shooter->m_attackTarget = target;
        shooter->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
        const CVector start(0, 0, 1.0f);
        ASSERT_TRUE(shooter->m_weapons[0].FireInstantHit(shooter, start));
        EXPECT_FLOAT_EQ(record.aimSpread, c.spreadAfter);
        ASSERT_EQ(record.shots.size(), 1u);
        // At 99 the spread may turn the shot aside, so only the report's existence is checked
        // there, not what it hit.
        if (c.accuracy == 100) {
            EXPECT_EQ(record.shots[0].hit, target);
        }
        shooter->m_attackTarget = nullptr;
        record.shots.clear();
        record.damage.clear();
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
}

TEST_F(WeaponFire, AShotIntoAVehicleHitsTheLastExposedOccupantOnItsLine)
{
    CVehicle* vehicle = static_cast<CVehicle*>(AddBox(ENTITY_TYPE_VEHICLE, 5));
    // The occupants come from NewPed and not AddPed: they are neither in the world nor in placed,
    // so the test deletes them itself and they are found only through the vehicle's seats.
    CCivilianPed* driver = NewPed(PEDTYPE_CIVMALE, 0, 5);
    CCivilianPed* passenger = NewPed(PEDTYPE_CIVMALE, 0, 6);
    driver->SetPosition(CVector(0, 5, 1.5f));
    passenger->SetPosition(CVector(0, 6, 1.5f));
    vehicle->m_driver = driver;
    vehicle->m_passengers[0] = passenger;
    struct Case
    {
        const char* what;
        bool driverExposed, passengerExposed;
        float lineX;  // the line runs along y at this x, height 1.6
        CEntity* expect;
    };
    // The passenger sits behind the driver at y 6, yet wins when both are exposed: the places are
    // gone through in order and a later match replaces an earlier one, however far along the line
    // it is.
    const Case table[] = {
        {"nobody exposed", false, false, 0.0f, vehicle},
        {"the exposed driver", true, false, 0.0f, driver},
        {"a later place overwrites an earlier one", true, true, 0.0f, passenger},
        {"the line passes beside both", true, true, 0.5f, vehicle},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        driver->m_pedFlags.exposedToShots = c.driverExposed;
        passenger->m_pedFlags.exposedToShots = c.passengerExposed;
        // Both hit and contact are passed in and changed in place. The point (9, 9, 9) is a mark:
        // if it is still there afterwards, no occupant was taken.
        CEntity* hit = vehicle;
        CColPoint contact{};
        contact.point = CVector(9, 9, 9);
        CWeapon::RefineVehicleHit(hit, contact, CVector(c.lineX, 0, 1.6f), CVector(c.lineX, 30, 1.6f));
        EXPECT_EQ(hit, c.expect);
        if (c.expect != vehicle) {
            // The new contact lies on the occupant's near side, 0.2 before the middle: 4.8 for the
            // driver and 5.8 for the passenger.
            EXPECT_NEAR(contact.point.y, c.expect->GetPosition().y - 0.2f, 0.01f);
        } else {
            EXPECT_EQ(contact.point.y, 9.0f) << "the line test's contact stays";
        }
    }
    // Emptied before the occupants are deleted, because the vehicle outlives them until the
    // fixture's destructor.
    vehicle->m_driver = nullptr;
    vehicle->m_passengers[0] = nullptr;
    delete driver;
    delete passenger;
}

// A vehicle that records what shots do to it: tyres burst and windscreen damage. Its
// wheels' model, built for the line tests that ask for wheels, is one sphere of radius 0.3
// (none for piece 0) 0.5 ahead of its body's middle, 0.1 above it.
struct ShotAtCar : CVehicle {
    ShotAtCar() : CVehicle(1) {}
    void BurstTyre(uint8_t component, bool push) override { tyres.push_back({component, push}); }
    bool DamageWindscreenByShot() override
    {
        ++windscreenHits;
        return true;
    }
    bool BuildWheelColModel(CColModel* model, bool) override
    {
        // Returning false means the car has no wheels to test, which is how rows with piece 0
        // leave the body alone on the line. The sphere is written into the caller's array, so that
        // has to exist.
        if (wheelPiece == 0 || !model || !model->spheres)
            return false;
        model->boundingSphere.center = CVector(0, 0, 0);
        model->boundingSphere.radius = 2.0f;
        model->boundingBox.min = CVector(-1.5f, -1.5f, -1.5f);
        model->boundingBox.max = CVector(1.5f, 1.5f, 1.5f);
        // With the car at (0, 5, 1.5) and heading 0, the sphere's middle is at y 4.5 and height
        // 1.6. A line at that height through wheelX meets it at 4.2, before the body's face at
        // 4.8.
        model->spheres[0].Set(0.3f, CVector(wheelX, -0.5f, 0.1f), 0, wheelPiece);
        model->numSpheres = 1;
        return true;
    }
    // These are static so that a row can set the wheel before the car exists and the test can read
    // the results without the object. Each row sets or clears all four first.
    static std::vector<std::pair<uint8_t, bool>> tyres;
    static int windscreenHits;
    static uint8_t wheelPiece;
    static float wheelX;
};
std::vector<std::pair<uint8_t, bool>> ShotAtCar::tyres;
int ShotAtCar::windscreenHits = 0;
uint8_t ShotAtCar::wheelPiece = 0;
float ShotAtCar::wheelX = 0.0f;

// The local player's pistol shot, aimed along the camera at a car standing across the line
// 5 ahead: a tyre (a wheel's piece, 13 to 16, of the car's wheels' model; the body's pieces
// are never a tyre's) bursts that tyre with a push and does no weapon damage; any other
// piece takes the damage. An aimed shot from ahead of the car through its windscreen glass
// (surface 7) damages the windscreen; the same shot at the car's back, or beside the glass,
// does not.
TEST_F(WeaponFire, AShotAtATyreBurstsItAndOneThroughTheWindscreenCracksIt)
{
    constexpr int32_t kCarModel = 904;
    CColBox body;
    // A pane 1 wide and 1 high, standing across the car's middle inside the body box. On a car at
    // height 1.5 it spans 1.0 to 2.0, so the line at 1.6 passes through it when x is within 0.5.
    CVector glass[4] = {{-0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, -0.5f}, {0.5f, 0.0f, 0.5f}, {-0.5f, 0.0f, 0.5f}};
    CColTriangle panes[2] = {{0, 1, 2, 7}, {0, 2, 3, 7}};
    CColModel carCol;
    carCol.ownsArrays = false;
    carCol.boxes = &body;
    carCol.numBoxes = 1;
    carCol.vertices = glass;
    carCol.triangles = panes;
    carCol.numTriangles = 2;
    carCol.boundingBox.min = CVector(-1, -0.2f, -1.5f);
    carCol.boundingBox.max = CVector(1, 0.2f, 1.5f);
    carCol.boundingSphere.center = CVector(0, 0, 0);
    carCol.boundingSphere.radius = 2.0f;
    CSimpleModelInfo* info = CModelInfo::AddSimpleModel(kCarModel);
    info->m_colModel = &carCol;
    info->m_bOwnsColModel = false;
    // Aimed along the camera: the line runs from the aim ray's start to its end.
    static CVector aimFrom, aimTo;
    // A copy of the fixture's set, so the recording services stay in place and only the camera aim
    // is added. The lambda captures nothing and therefore reads the static aim points. The
    // fixture's destructor removes the set again.
    CWeaponServices services = CWeapon::ms_services;
    services.playerControlledCamera = [] { return true; };
    services.aimRay = [](float, const CVector&, CVector* start, CVector* end) {
        *start = aimFrom;
        *end = aimTo;
        return true;
    };
    CWeapon::ms_services = services;
    struct Case {
        const char* what;
        uint8_t bodyPiece, wheelPiece;
        float wheelX;  // across the car, on its right
        float facing;  // the car's heading: pi faces the shooter
        float lineX;
        int tyres, damages, windscreens;
    };
    const float pi = 3.14159265f;
    // In the third row the wheel is at x 0.8 and the line at -0.8, so the body takes the shot. The
    // last row's line at 0.8 passes beside the glass, which ends at 0.5, but is still within the
    // body's half width of 1.
    const Case cases[] = {
        {"front right tyre", 0, 14, 0.8f, 0.0f, 0.8f, 1, 0, 0},
        {"rear left tyre", 0, 15, -0.8f, 0.0f, -0.8f, 1, 0, 0},
        {"beside the wheel: the body", 0, 14, 0.8f, 0.0f, -0.8f, 0, 1, 0},
        {"the body", 3, 0, 0.0f, 0.0f, 0.8f, 0, 1, 0},
        {"through the windscreen from ahead", 0, 0, 0.0f, pi, 0.0f, 0, 1, 1},
        {"at the back of the glass", 0, 0, 0.0f, 0.0f, 0.0f, 0, 1, 0},
        {"beside the glass from ahead", 0, 0, 0.0f, pi, 0.8f, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        body.Set(carCol.boundingBox.min, carCol.boundingBox.max, 0, c.bodyPiece);
        ShotAtCar::wheelPiece = c.wheelPiece;
        ShotAtCar::wheelX = c.wheelX;
        ShotAtCar::tyres.clear();
        ShotAtCar::windscreenHits = 0;
        record.damage.clear();
        ShotAtCar* car = new ShotAtCar;
        ASSERT_NE(car, nullptr);
        car->SetModelIndexNoCreate(kCarModel);
        car->m_matrix.SetRotateZOnly(c.facing);
        car->SetPosition(CVector(0.0f, 5.0f, 1.5f));
        car->m_flags.usesCollision = 1;
        CWorld::Add(car);
        CCivilianPed* player = AddPed(c.lineX, 0, PEDTYPE_PLAYER1);
        player->m_weaponAccuracy = 100;
        record.localPlayer = player;
        record.netLocalPed = player;
        aimFrom = CVector(c.lineX, 1.0f, 1.6f);
        aimTo = CVector(c.lineX, 30.0f, 1.6f);
        player->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
        ASSERT_TRUE(player->m_weapons[0].Fire(player, nullptr));
        EXPECT_EQ(int(ShotAtCar::tyres.size()), c.tyres);
        if (c.tyres && !ShotAtCar::tyres.empty()) {
            EXPECT_EQ(ShotAtCar::tyres[0].first, c.wheelPiece);
            EXPECT_TRUE(ShotAtCar::tyres[0].second) << "with a push";
        }
        EXPECT_EQ(int(record.damage.size()), c.damages);
        EXPECT_EQ(ShotAtCar::windscreenHits, c.windscreens);
        // The record lets go of the player before the loop below deletes it. The car was added by
        // hand and is not in placed, so it is removed and deleted separately.
        record.localPlayer = record.netLocalPed = nullptr;
        CWorld::Remove(car);
        delete car;
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
    // The model info stays after the test while carCol is a local, so the pointer has to go before
    // the function returns.
    info->m_colModel = nullptr;
    carCol.RemoveTrianglePlanes();
}

TEST_F(WeaponFire, AShotPumpExplodesOnceAndOtherObjectsNever)
{
    struct Case
    {
        int32_t model;
        const char* name;
        std::vector<int32_t> explosions;  // after two hits
        float riseAfterFirst;
    };
    // A pump and a barrel explode once, the bench not at all. Two hits that leave a single entry
    // show that the second one does not set the explosion off again.
    const Case table[] = {
        {904, "petrolpump", {9}, 0.45f},
        {905, "barrel4", {9}, 0.55f},
        {906, "bench", {}, 0.0f},
    };
    CCivilianPed* shooter = AddPed(0, 0);
    shooter->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(c.model);
        info->m_colModel = &boxCol;
        info->m_bOwnsColModel = false;
        // The rows share one collision box, so apart from the model number the name is what sets a
        // pump, a barrel and a bench apart. It is registered before the object is made.
        CModelInfo::RegisterName(c.name, info);
        CObject* object = new CObject(c.model, false);
        ASSERT_NE(object, nullptr);
        object->SetPosition(CVector(0, 5, 1.5f));
        CWorld::Add(object);
        CColPoint contact{};
        contact.point = CVector(0, 4.8f, 1.6f);
        contact.normal = CVector(0, -1, 0);
        // The hit is handed straight to ProcessHit, with no line test and no round spent. The
        // contact is on the box's near face at y 4.8 and its normal points back at the shooter.
        shooter->m_weapons[0].ProcessHit(shooter, object, CVector(0, 0, 1.6f), CVector(0, 30, 1.6f), contact);
        EXPECT_FLOAT_EQ(object->m_moveSpeed.z, c.riseAfterFirst);
        shooter->m_weapons[0].ProcessHit(shooter, object, CVector(0, 0, 1.6f), CVector(0, 30, 1.6f), contact);
        EXPECT_EQ(record.explosions, c.explosions);
        if (!c.explosions.empty()) {
            // The pump itself blows up, a tenth of a second after the hit.
            ASSERT_EQ(record.explodingAndDelay.size(), 1u);
            EXPECT_EQ(record.explodingAndDelay[0].first, object);
            EXPECT_EQ(record.explodingAndDelay[0].second, 100u);
        }
        record.explosions.clear();
        record.explodingAndDelay.clear();
        CWorld::Remove(object);
        delete object;
        info->m_colModel = nullptr;
    }
}

TEST_F(WeaponFire, APedWhoAdjustsItsShotAimsDownAtAPedBelowItsLine)
{
    struct Case
    {
        const char* what;
        bool adjusts;
        float targetX, targetZ;  // the other ped, 10 ahead
        bool hit;
    };
    // The shot leaves at height 1.6 facing +y. A ped 6 aside at 10 ahead is about 31 degrees off,
    // outside the 22.5 allowed, while one straight ahead is at 0 and fails only when it is too far
    // below.
    const Case table[] = {
        {"level shot over a ped below", false, 0.0f, -1.0f, false},
        {"adjusted onto the ped below", true, 0.0f, -1.0f, true},
        {"a ped outside 22.5 degrees is not aimed at", true, 6.0f, -1.0f, false},
        {"a ped far below its distance is not aimed at", true, 0.0f, -8.0f, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CCivilianPed* shooter = AddPed(0, 0);
        CCivilianPed* target = AddPed(c.targetX, 10);
        target->SetPosition(CVector(c.targetX, 10, c.targetZ));
        // AddPed had entered the ped at height 1. It is taken out and added again so that the
        // world holds it by its new position.
        CWorld::Remove(target);
        CWorld::Add(target);
        shooter->m_pedFlags.adjustShotHeight = c.adjusts;
        shooter->m_weapons[0].Initialise(WEAPONTYPE_PISTOL, 10);
        ASSERT_TRUE(shooter->m_weapons[0].Fire(shooter, nullptr));
        EXPECT_EQ(record.damage.size(), c.hit ? 1u : 0u);
        record.damage.clear();
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
}

// Each shot flashes at the muzzle (15) and sends a tracer (56) along its line; a hit ped
// bleeds four drops (6) from 0.8 above its feet.
TEST_F(WeaponFire, AVehicleGunHurtsWhatItHitsInNobodysName)
{
    struct Made {
        int32_t kind;
        CVector at, velocity;
    };
    static std::vector<Made> made;
    // These services are shared beyond this fixture, whose destructor does not reset them, so the
    // test keeps a copy and puts it back at the end.
    const CPedDamageServices saved = PedDamageServices_Get();
    CPedDamageServices services = saved;
    services.addParticle = [](int32_t kind, const CVector& at, const CVector& velocity, float) {
        made.push_back({kind, at, velocity});
    };
    // Blood depends on this answer; the four drops counted below need it to be true.
    services.goreOn = [] { return true; };
    PedDamageServices_Set(&services);
    for (eEntityType kind : {ENTITY_TYPE_PED, ENTITY_TYPE_VEHICLE, ENTITY_TYPE_BUILDING}) {
        SCOPED_TRACE(int(kind));
        made.clear();
        CEntity* thing = kind == ENTITY_TYPE_PED ? AddPed(0, 5) : AddBox(kind, 5);
        CWeapon::FireVehicleShot(CVector(0, 0, 1.6f), CVector(0, 30, 1.6f), 7.0f);
        // Guards the two lookups that follow: the flash is expected first and the tracer second.
        ASSERT_GE(made.size(), 2u);
        EXPECT_EQ(made[0].kind, 15);
        EXPECT_FLOAT_EQ(made[0].at.z, 1.6f);
        EXPECT_EQ(made[1].kind, 56);
        // The line is 30 long, so 0.15 of it is 4.5 along y.
        EXPECT_FLOAT_EQ(made[1].velocity.y, 4.5f) << "0.15 of the line";
        const long drops = std::count_if(made.begin(), made.end(), [](const Made& m) { return m.kind == 6; });
        EXPECT_EQ(drops, kind == ENTITY_TYPE_PED ? 4 : 0);
        if (kind == ENTITY_TYPE_BUILDING) {
            EXPECT_TRUE(record.damage.empty());
        } else {
            ASSERT_EQ(record.damage.size(), 1u);
            EXPECT_EQ(record.damage[0].victim, thing);
            EXPECT_EQ(record.damage[0].damager, nullptr);
            EXPECT_EQ(record.damage[0].weaponType, WEAPONTYPE_MICRO_UZI);
            EXPECT_FLOAT_EQ(record.damage[0].amount, 7.0f);
        }
        record.damage.clear();
        CWorld::Remove(thing);
        delete thing;
        placed.clear();
    }
    PedDamageServices_Set(&saved);
}

TEST_F(WeaponFire, TheLocalPlayersFlameReportsANetworkObjectItReachesAtMostEveryHalfSecond)
{
    CWeaponInfo* flame = CWeaponInfo::GetWeaponInfo(WEAPONTYPE_FTHROWER);
    flame->m_fireType = WEAPON_FIRE_AREA_EFFECT;
    flame->m_clipSize = 500;
    flame->m_range = 5.0f;
    flame->m_modelId = flame->m_model2Id = -1;
    static CEntity* netObject = nullptr;
    CCivilianPed* player = AddPed(0, 0, PEDTYPE_PLAYER1);
    // Stands in for the network object. At 10 away it is beyond the flame's range of 5, so a
    // report naming it can only come from the netObjectNear answer.
    CCivilianPed* other = AddPed(0, 10);
    record.localPlayer = player;
    record.netLocalPed = player;
    CWeapon& flamer = player->m_weapons[0];
    flamer.Initialise(WEAPONTYPE_FTHROWER, 500);
    struct Case
    {
        uint32_t after;  // ms since the first shot
        bool objectNear;
        size_t reports;  // in total
    };
    // The limit is strict: after the report at 0 a shot at exactly 500 adds nothing, and one at
    // 501 makes the second. At 1200 the time would allow another, but no object is near.
    const Case table[] = {{0, true, 1}, {300, true, 1}, {500, true, 1}, {501, true, 2}, {1200, false, 2}};
    CWeaponServices services = CWeapon::ms_services;
    // Answers only for a radius of 1.5, so a search with a different radius finds nothing and the
    // report count fails.
    services.netObjectNear = [](const CVector&, float radius) { return radius == 1.5f ? netObject : nullptr; };
    CWeapon::ms_services = services;
    const uint32_t first = CTimer::GetTimeInMilliseconds();
    for (const Case& c : table) {
        SCOPED_TRACE(c.after);
        CTimer::SetTimeInMilliseconds(first + c.after);
        netObject = c.objectNear ? other : nullptr;
        // The state is reset by hand because the clock moves without an Update; otherwise the
        // state left by the shot before could refuse this one.
        flamer.m_state = WEAPONSTATE_READY;
        ASSERT_TRUE(flamer.Fire(player, nullptr));
        ASSERT_EQ(record.shots.size(), c.reports);
        // In the last row this still looks at the second report, since that shot added none.
        EXPECT_EQ(record.shots.back().hit, other);
        EXPECT_EQ(record.shots.back().weaponType, WEAPONTYPE_FTHROWER);
    }
    netObject = nullptr;
}

// The local player's sniper shot leaves the scope's eye as a bullet, bursts what flies
// ahead of the player from there and shakes the view; out of a scope view it is refused,
// and another shooter's rifle is an ordinary line shot that bursts what flies ahead of
// it from its muzzle.
TEST_F(WeaponFire, TheLocalPlayersSniperShotBurstsWhatFliesAheadFromTheScopesEye)
{
    SetInfo(WEAPONTYPE_SNIPERRIFLE, 1, 0);
    struct Burst
    {
        const CPed* shooter;
        CVector point;
    };
    static std::vector<Burst> bursts;
    static int32_t bullets = 0;
    // Statics keep their values when the test is repeated in the same process, so both start from
    // nothing here.
    bursts.clear();
    bullets = 0;
    CWeaponServices services = CWeapon::ms_services;
    // Counts the bullet and returns true, since the count is already above 0 after the increment.
    services.addBullet = [](CEntity*, int32_t, const CVector&, const CVector&) { return ++bullets > 0; };
    services.burstParticlesInFront = [](const CPed* shooter, const CVector& point) {
        bursts.push_back({shooter, point});
    };
    CWeapon::ms_services = services;
    CCivilianPed* player = AddPed(0, 0, PEDTYPE_PLAYER1);
    CCivilianPed* other = AddPed(5, 0);
    record.localPlayer = player;
    record.netLocalPed = player;
    record.cameraViewOk = true;
    struct Case
    {
        const char* name;
        CCivilianPed* shooter;
        int32_t cameraMode;
        // A running total over the rows: the scope shot makes 1, the refused one leaves it at 1
        // and the other shooter's makes 2.
        size_t bursts;
        float shake;
    } const table[] = {
        {"the player in the scope", player, 7, 1, 0.2f},
        {"the player out of a scope view", player, 4, 1, 0.0f},
        {"another shooter", other, 7, 2, 0.0f},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        record.cameraMode = c.cameraMode;
        // Cleared for each row, so a shake left by the scope shot is not taken for one made by a
        // later row.
        gCamera.shakeStrength = 0.0f;
        gCamera.shakeStartTime = CTimer::GetTimeInMilliseconds();
        CWeapon& rifle = c.shooter->m_weapons[0];
        rifle.Initialise(WEAPONTYPE_SNIPERRIFLE, 10);
        // The result is not checked here because the middle row is refused; the bursts and the
        // shake show what each shot did.
        rifle.Fire(c.shooter, nullptr);
        EXPECT_EQ(bursts.size(), c.bursts);
        EXPECT_FLOAT_EQ(gCamera.shakeStrength, c.shake);
    }
    gCamera.shakeStrength = 0.0f;
    ASSERT_EQ(bursts.size(), 2u);
    EXPECT_EQ(bursts[0].shooter, player);
    EXPECT_EQ(bursts[0].point, CVector(0, -3, 2)) << "the camera's position";
    EXPECT_EQ(bursts[1].shooter, other);
    EXPECT_LT((bursts[1].point - other->GetPosition()).Magnitude(), 2.0f) << "at its gun";
    // Only the scope shot became a bullet. The other shooter fired with camera mode 7 as well, so
    // the mode alone does not make one.
    EXPECT_EQ(bullets, 1);
}

TEST_F(WeaponFire, AGunshipAimsAtThePedNearestItsLineWithinItsCone)
{
    struct Case
    {
        const char* what;
        int16_t model;
        float pedX;      // the ped stands 10 ahead, this far aside
        bool behind;     // or 10 behind
        bool dead;
        bool bent;
    };
    // The angles come from the offset over 10: 1.0 is about 5.7 degrees, 2.5 about 14 and 9.0
    // about 42. The same 2.5 is outside the cone of 447 and inside that of 425.
    const Case table[] = {
        {"447 within 10 degrees", 447, 1.0f, false, false, true},
        {"447 beyond 10 degrees", 447, 2.5f, false, false, false},
        {"425 within 30 degrees", 425, 2.5f, false, false, true},
        {"425 well beyond 30 degrees", 425, 9.0f, false, false, false},
        {"nobody behind the gun", 447, 0.5f, true, false, false},
        {"nobody dead", 447, 0.5f, false, true, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CVehicle heli(1);
        heli.m_modelIndex = c.model;
        heli.SetPosition(CVector(0, 0, 1.0f));
        CCivilianPed* ped = AddPed(c.pedX, c.behind ? -10.0f : 10.0f);
        if (c.dead)
            ped->m_state = PED_STATE_DEAD;
        const CVector start(0, 0, 1.0f);
        CVector end(0, 30, 1.0f);
        // Changes end in place. When a ped is chosen the line turns towards it but keeps its
        // length of 30; otherwise end stays exactly as given, which is why the unbent case
        // compares without a tolerance.
        CWeapon::AimAtNearestPed(nullptr, &heli, start, end);
        if (c.bent) {
            EXPECT_NEAR((end - start).Magnitude(), 30.0f, 1e-3f);
            EXPECT_NEAR(end.x / end.y, c.pedX / 10.0f, 1e-3f);
        } else {
            EXPECT_EQ(end.x, 0.0f);
            EXPECT_EQ(end.y, 30.0f);
        }
        // The number was only written into the field and no such model was set up, so it is taken
        // back before the helicopter's destructor runs.
        heli.m_modelIndex = -1;
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
}

TEST_F(WeaponFire, AGrenadeAgainstAWallIsDroppedBehindOrGoesOffAmongPeds)
{
    SetInfo(WEAPONTYPE_GRENADE, 1, 0);
    struct Case
    {
        const char* what;
        bool wall, pedBehind;
        bool launched, exploded;
        CVector at;
    };
    // The wall's near face is at 0.4, just past the 0.3 where a clear throw starts. The drop point
    // is 1 behind the thrower, and the ped at -1.2 stands close to it, so the grenade goes off and
    // is not launched.
    const Case table[] = {
        {"a clear throw leaves 0.3 in front of the hand", false, false, true, false, CVector(0, 0.3f, 1.6f)},
        {"a wall in front: dropped behind the thrower", true, false, true, false, CVector(0, -1, 0.6f)},
        {"a wall in front and a ped behind: it goes off", true, true, false, true, CVector()},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CCivilianPed* thrower = AddPed(0, 0);
        if (c.wall)
            AddBox(ENTITY_TYPE_BUILDING, 0.6f);
        if (c.pedBehind)
            AddPed(0, -1.2f);
        thrower->m_weapons[0].Initialise(WEAPONTYPE_GRENADE, 3);
        ASSERT_TRUE(thrower->m_weapons[0].Fire(thrower, nullptr));
        // The round is spent in all three cases, also when the grenade is dropped or goes off at
        // once.
        EXPECT_EQ(thrower->m_weapons[0].m_ammoTotal, 2);
        ASSERT_EQ(record.launches.size(), c.launched ? 1u : 0u);
        if (c.launched) {
            EXPECT_EQ(record.launches[0].type, WEAPONTYPE_GRENADE);
            EXPECT_NEAR((record.launches[0].at - c.at).Magnitude(), 0.0f, 1e-4f);
            // A dropped grenade gets no force, so it stays near the thrower; the clear throw keeps
            // 0.3.
            EXPECT_FLOAT_EQ(record.launches[0].force, c.wall ? 0.0f : 0.3f);
        }
        EXPECT_EQ(record.explosions, c.exploded ? std::vector<int32_t>{0} : std::vector<int32_t>{});
        record.launches.clear();
        record.explosions.clear();
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
}

TEST_F(WeaponFire, OnlyAPlayerFiresARocketAtATargetWithinEightUnits)
{
    SetInfo(WEAPONTYPE_RLAUNCHER, 1, 0);
    struct Case
    {
        const char* what;
        int32_t pedType;
        float targetDistance;
        bool fires;
    };
    const Case table[] = {
        {"a civilian at 7 units", PEDTYPE_CIVMALE, 7.0f, false},
        {"a civilian at 9 units", PEDTYPE_CIVMALE, 9.0f, true},
        {"a player at 7 units", PEDTYPE_PLAYER1, 7.0f, true},
    };
    // Both camera answers are the same for all rows and localPlayer stays null, so the refusal
    // depends on the ped's type and the distance alone.
    record.cameraMode = 7;
    record.cameraViewOk = true;
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        CCivilianPed* shooter = AddPed(0, 0, c.pedType);
        CCivilianPed* target = AddPed(0, c.targetDistance);
        shooter->SetRef(shooter->m_seekTarget, static_cast<CEntity*>(target));
        shooter->m_weapons[0].Initialise(WEAPONTYPE_RLAUNCHER, 2);
        EXPECT_EQ(shooter->m_weapons[0].Fire(shooter, nullptr), c.fires);
        // A refused shot costs nothing: the total stays at 2.
        EXPECT_EQ(shooter->m_weapons[0].m_ammoTotal, c.fires ? 1 : 2);
        ASSERT_EQ(record.launches.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            // The launcher's shot is created under the rocket's own type. That type exists as the
            // thing in flight and is refused when a ped tries to fire it as a weapon.
            EXPECT_EQ(record.launches[0].type, WEAPONTYPE_ROCKET);
        }
        shooter->SetRef(shooter->m_seekTarget, static_cast<CEntity*>(nullptr));
        record.launches.clear();
        for (CEntity* entity : placed) {
            CWorld::Remove(entity);
            delete entity;
        }
        placed.clear();
    }
}

TEST(WeaponEffectsTable, TheSecondRingFollowsTheWeaponAndNothingOutsideTheTableIsRead)
{
    struct Case
    {
        int32_t type;
        float scale;
    };
    // The rows on both sides of a change, such as 16 and 17 or 34 and 35, pin the limits of each
    // group. Types -1, 47 and 1000 lie outside the table and have to give 0.
    const Case table[] = {{0, 1.0f},   {16, 1.0f}, {17, 0.4f}, {19, 0.5f}, {20, 0.3f}, {22, 0.9f}, {24, 0.5f},
                          {30, 0.1f},  {32, 1.0f}, {33, 0.6f}, {34, 0.7f}, {35, 0.0f}, {46, 0.0f}, {47, 0.0f},
                          {-1, 0.0f},  {1000, 0.0f}};
    for (const Case& c : table)
        EXPECT_FLOAT_EQ(CWeaponEffects::SecondRingScale(c.type), c.scale) << "type " << c.type;
}
