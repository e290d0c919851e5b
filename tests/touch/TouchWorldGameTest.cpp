// The touch controls' game world: its answers read from a real player ped, its weapon
// and real vehicles, and the controls the per-frame logic shows from those answers.

#include <algorithm>
#include <functional>
#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimBlendHierarchy.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/RenderOptions.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "src/touch/Widget.h"
#include "src/vehicles/Vehicle.h"
#include "tests/peds/PedTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

// Builds a real player ped, its weapon and real vehicles, asks the game's touch world about them,
// and checks what comes back. A table case sets up a scene, says how its answers differ from those
// of an idle, unarmed ped, and clears the scene before the next case runs. A second fixture puts
// the sample widget layout on top and checks which controls one pass of the per-frame logic
// switches on or off. The tests work on global state (player record 0, the weapon table, the touch
// world, the screen size), so the fixtures save what they change and restore it in their
// destructors.
constexpr int32_t kCarModel = 400;
constexpr int32_t kBoatModel = 401;
constexpr int32_t kTrailerModel = 402;
// The tests write their own data into this weapon's table record. The fixture copies the record
// first and puts it back at the end.
constexpr int32_t kTestWeapon = 25;

// The player ped of record 0 at (10, 20) facing +y; vehicles made by the test are in the
// world. The game's touch world is installed and the default put back afterwards.
class TouchGameWorldTest : public PedWorld {
public:
    TouchGameWorldTest()
    {
        for (int32_t id : {kCarModel, kBoatModel, kTrailerModel}) {
            CVehicleModelInfo* model = CModelInfo::AddVehicleModel(id);
            // The trailer model is registered as a car here. Its case gives type 7 to the vehicle
            // itself, so the expected 7 has to come from the vehicle and not from its model.
            model->m_vehicleType = id == kBoatModel ? VEHICLE_TYPE_BOAT : VEHICLE_TYPE_CAR;
            model->m_dummyPositions[4] = CVector(0.4f, 0.3f, 0.2f);
            model->m_dummyPositions[5] = CVector(0.45f, -0.9f, 0.25f);
        }
        // A copy of the whole record, so a test may change any of its fields.
        weaponBefore = *CWeaponInfo::GetWeaponInfo(kTestWeapon);
        focusBefore = CPlayerInfo::FocusPlayer;
        // Player() makes its ped in record 0, so the focus must be on that record for the touch
        // world to answer about that ped.
        CPlayerInfo::FocusPlayer = 0;
        TouchWorld_InstallGame(true);
    }
    ~TouchGameWorldTest() override
    {
        // The widgets and the game's touch world go first, while the ped and vehicles they ask
        // about still exist. For a TouchGameControls test this is the second shutdown, since the
        // derived destructor has already run one.
        TouchLayout_Shutdown();
        TouchWorld_Set(nullptr);
        // A test that does not clear its own scene, such as the nitro and hydraulics one, relies
        // on this call to free its ped and car.
        RemoveAll();
        CPlayerInfo::FocusPlayer = focusBefore;
        *CWeaponInfo::GetWeaponInfo(kTestWeapon) = weaponBefore;
    }

    // The player ped (out of its seat) and the vehicles leave the world and go.
    void RemoveAll()
    {
        // The record is empty when a case made no ped, and also after an earlier call, so calling
        // this twice does no harm.
        if (CPlayerPed* ped = CPlayerInfo::Players[0].ped) {
            // The association is a local variable of the test body. The link is cut before the
            // removal and the delete, so neither can act on an object the ped does not own.
            ped->m_appliedAnim = nullptr;  // the test's own
            CWorld::Remove(ped);
            delete ped;
            CPlayerInfo::Players[0].ped = nullptr;
        }
        // Vehicles go after the ped, so a ped sitting in one never outlives its vehicle.
        for (CVehicle* vehicle : vehicles) {
            CWorld::Remove(vehicle);
            delete vehicle;
        }
        // Without this the next call would delete the same vehicles again.
        vehicles.clear();
    }
    CPlayerPed& Player()
    {
        // Call this once per scene: RemoveAll deletes just the ped that record 0 holds. The new
        // ped is taken out of the world while it is moved and given its skin, then added again at
        // its final place. The cases measure their distances from (10, 20).
        CPlayerPed* ped = CPlayerPed::CreateForPlayer(0);
        EXPECT_NE(ped, nullptr);
        RemovePlayerPedFromWorld(0);
        ped->m_matrix.position = CVector(10.0f, 20.0f, 1.0f);
        ped->m_heading = 0.0f;
        EXPECT_TRUE(ped->SetSkin(kPedModel));
        AddPlayerPedToWorld(0);
        return *ped;
    }
    // An upright vehicle in the world at (x, y, 1).
    CVehicle& Vehicle(int32_t model, uint32_t type, float x, float y)
    {
        // Filled in by hand as a plain CVehicle, not an automobile. The type is passed separately
        // from the model, and the two need not agree. The fixture owns the vehicle, so the
        // returned reference is good until RemoveAll.
        CVehicle* vehicle = new CVehicle(1);
        vehicle->m_modelIndex = static_cast<int16_t>(model);
        vehicle->m_vehicleType = type;
        // Leaves room for the passenger cases, which use seat 1.
        vehicle->m_maxPassengers = 3;
        vehicle->m_mass = 1000.0f;
        vehicle->m_turnMass = 2000.0f;
        vehicle->m_flags.usesCollision = 1;
        // The position is set before the vehicle is added, so the world takes it in where the case
        // wants it.
        vehicle->SetPosition(CVector(x, y, 1.0f));
        CWorld::Add(vehicle);
        vehicles.push_back(vehicle);
        return *vehicle;
    }

    std::vector<CVehicle*> vehicles;
    CWeaponInfo weaponBefore;
    int32_t focusBefore = 0;
};

// What the world answers, all in one record so that a case states every answer.
struct Answers {
    // The defaults are what the world must answer when there is no player ped: canFire is true,
    // and -1 stands for no vehicle near, no model and no type. The first case compares against
    // them unchanged, so altering one alters that expectation.
    bool exists = false;
    int32_t state = 0;
    bool inVehicle = false, driver = false, canFire = true;
    int32_t weapon = 0, fireType = 0;
    uint32_t weaponFlags = 0;
    bool appliedAnim = false;
    int32_t nearType = -1, model = -1, type = -1;
    float speed = 0.0f;
    uint32_t flagBits = 0;
};

Answers Ask()
{
    // Fetched on each call, so the answers come from whichever world is installed at that moment.
    TouchWorld& w = TouchWorld_Get();
    Answers a;
    a.exists = w.PedExists();
    a.state = w.PedState();
    a.inVehicle = w.PedInVehicle();
    a.driver = w.PedIsDriver();
    a.canFire = w.PedCanFireNow();
    a.weapon = w.PedWeaponType();
    a.fireType = w.PedWeaponFireType();
    a.weaponFlags = w.PedWeaponFlags();
    a.appliedAnim = w.PedPlayingAppliedAnim();
    a.nearType = w.NearestEnterableVehicleType();
    a.model = w.LocalVehicleModel();
    a.type = w.LocalVehicleType();
    a.speed = w.LocalVehicleSpeed();
    a.flagBits = w.LocalVehicleFlagBits();
    return a;
}

TEST_F(TouchGameWorldTest, AnswersFromTheLocalPedItsWeaponAndItsVehicle)
{
    // The test weapon's data, unlike the table's defaults.
    CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(kTestWeapon);
    info->m_fireType = WEAPON_FIRE_PROJECTILE;
    // Bits 0, 2 and 4, a mixed pattern that shows the flags come through whole.
    info->m_flags = 0x15;

    // Server-applied animations: a one-shot of 1 s and one of 20 ms, a loop blended in
    // and one almost faded out.
    CAnimBlendHierarchy longAnim, shortAnim;
    // One length on each side of the 30 ms limit in the case names: 1000 ms counts as playing, 20
    // ms does not. These objects live longer than each case's ped, which RemoveAll deletes inside
    // the loop.
    longAnim.m_totalLength = 1.0f;
    shortAnim.m_totalLength = 0.02f;
    CAnimBlendAssociation oneShot, blip, loop, fadedLoop;
    oneShot.hierarchy = &longAnim;
    blip.hierarchy = &shortAnim;
    // Both loops use the 20 ms animation on purpose. As a one-shot that length is too short to
    // count, so the blended-in loop can pass just because it repeats.
    for (CAnimBlendAssociation* a : {&loop, &fadedLoop}) {
        a->hierarchy = &shortAnim;
        a->flags = ASSOC_REPEAT;
    }
    // Repeats like the other loop and differs only in its blend amount, so this value alone must
    // make the answer false.
    fadedLoop.blendAmount = 0.05f;

    struct Case {
        const char* name;
        std::function<void(TouchGameWorldTest&)> set;
        std::function<void(Answers&)> expect;  // changes to an idle, unarmed ped's answers
    };
    const Case cases[] = {
        {"no player ped: an empty world", [](TouchGameWorldTest&) {},
         [](Answers& a) { a = Answers{}; }},
        {"on foot, unarmed", [](TouchGameWorldTest& t) { t.Player(); }, [](Answers&) {}},
        {"the current slot's weapon and its data",
         [](TouchGameWorldTest& t) {
             CPlayerPed& p = t.Player();
             // Slot 3 rather than the slot a new ped starts with, so the answer has to follow
             // m_currentWeaponSlot.
             p.m_currentWeaponSlot = 3;
             p.m_weapons[3].m_type = kTestWeapon;
         },
         [](Answers& a) {
             a.weapon = kTestWeapon;
             a.fireType = WEAPON_FIRE_PROJECTILE;
             a.weaponFlags = 0x15;
         }},
        {"reloading cannot fire",
         [](TouchGameWorldTest& t) { t.Player().GetWeapon().m_state = WEAPONSTATE_RELOADING; },
         [](Answers& a) { a.canFire = false; }},
        {"aiming cannot fire (state 22)", [](TouchGameWorldTest& t) { t.Player().m_state = PED_STATE_AIM_GUN; },
         [](Answers& a) {
             a.state = PED_STATE_AIM_GUN;
             a.canFire = false;
         }},
        {"fighting cannot fire (state 17)", [](TouchGameWorldTest& t) { t.Player().m_state = PED_STATE_FIGHT; },
         [](Answers& a) {
             a.state = PED_STATE_FIGHT;
             a.canFire = false;
         }},
        {"an applied one-shot over 30 ms", [&](TouchGameWorldTest& t) { t.Player().m_appliedAnim = &oneShot; },
         [](Answers& a) { a.appliedAnim = true; }},
        {"an applied one-shot of 20 ms", [&](TouchGameWorldTest& t) { t.Player().m_appliedAnim = &blip; },
         [](Answers&) {}},
        {"an applied loop blended in", [&](TouchGameWorldTest& t) { t.Player().m_appliedAnim = &loop; },
         [](Answers& a) { a.appliedAnim = true; }},
        {"an applied loop faded out", [&](TouchGameWorldTest& t) { t.Player().m_appliedAnim = &fadedLoop; },
         [](Answers&) {}},
        {"a car 4 ahead is the one to enter",
         [](TouchGameWorldTest& t) {
             t.Player();
             t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 10.0f, 24.0f);
         },
         [](Answers& a) { a.nearType = VEHICLE_TYPE_CAR; }},
        {"the nearer of a boat and a trailer",
         [](TouchGameWorldTest& t) {
             t.Player();
             // The boat is 7 away and the trailer, at (11, 22), about 2.2. The farther one is
             // added first, so taking the first vehicle found would fail.
             t.Vehicle(kBoatModel, VEHICLE_TYPE_BOAT, 10.0f, 27.0f);
             t.Vehicle(kTrailerModel, 7, 11.0f, 22.0f);
         },
         [](Answers& a) { a.nearType = 7; }},
        {"a car 12 away is too far",
         [](TouchGameWorldTest& t) {
             t.Player();
             t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 10.0f, 32.0f);
         },
         [](Answers&) {}},
        {"a car on its roof is not entered",
         [](TouchGameWorldTest& t) {
             t.Player();
             // Same spot as the car that can be entered above, so only the matrix's up axis,
             // turned to point down, makes the difference.
             t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 10.0f, 24.0f).m_matrix.at = CVector(0.0f, 0.0f, -1.0f);
         },
         [](Answers&) {}},
        {"driving a car",
         [](TouchGameWorldTest& t) {
             // 20 units from where Player() puts the ped, while 12 is already too far to enter.
             // The vehicle type expected as near must therefore come from the seat and not from a
             // search around that spot.
             CVehicle& car = t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 30.0f, 20.0f);
             // The length of (0.3, 0.4, 0) is 0.5, the speed expected below.
             car.m_moveSpeed = CVector(0.3f, 0.4f, 0.0f);
             car.SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
             car.SetFlag(VEHICLE_FLAG_FADING, true);
             t.Player().PutIntoVehicle(&car, 0);
         },
         [](Answers& a) {
             a.state = PED_STATE_DRIVING;
             a.inVehicle = a.driver = true;
             a.model = kCarModel;
             a.type = VEHICLE_TYPE_CAR;
             a.speed = 0.5f;
             a.nearType = VEHICLE_TYPE_CAR;  // its own: the way out
             a.flagBits = 1u << VEHICLE_FLAG_LIGHTS_ON | 1u << VEHICLE_FLAG_FADING;
         }},
        {"a boat's passenger",
         [](TouchGameWorldTest& t) {
             t.Player().PutIntoVehicle(&t.Vehicle(kBoatModel, VEHICLE_TYPE_BOAT, 30.0f, 20.0f), 1);
         },
         [](Answers& a) {
             // driver stays false because the ped takes seat 1, and speed stays 0 because the boat
             // was given none.
             a.state = PED_STATE_DRIVING;
             a.inVehicle = true;
             a.model = kBoatModel;
             a.type = VEHICLE_TYPE_BOAT;
             a.nearType = VEHICLE_TYPE_BOAT;
         }},
        {"a vehicle without the in-vehicle flag is none",
         [](TouchGameWorldTest& t) {
             CPlayerPed& p = t.Player();
             // Sets the vehicle reference without going through PutIntoVehicle, so the ped points
             // at a car but is not marked as inside it. The car stands 20 units off, so it is not
             // near either.
             p.SetRef(p.m_vehicle, &t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 30.0f, 20.0f));
         },
         [](Answers&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*this);
        // Start from an idle, unarmed ped and let the case change what differs. The data of weapon
        // 0 is read from the table, not written out, so the test does not depend on the table's
        // defaults.
        Answers expected;
        expected.exists = true;
        expected.state = PED_STATE_IDLE;
        expected.fireType = CWeaponInfo::GetWeaponInfo(0)->m_fireType;
        expected.weaponFlags = CWeaponInfo::GetWeaponInfo(0)->m_flags;
        c.expect(expected);
        const Answers seen = Ask();
        EXPECT_EQ(seen.exists, expected.exists);
        EXPECT_EQ(seen.state, expected.state);
        EXPECT_EQ(seen.inVehicle, expected.inVehicle);
        EXPECT_EQ(seen.driver, expected.driver);
        EXPECT_EQ(seen.canFire, expected.canFire);
        EXPECT_EQ(seen.weapon, expected.weapon);
        EXPECT_EQ(seen.fireType, expected.fireType);
        EXPECT_EQ(seen.weaponFlags, expected.weaponFlags);
        EXPECT_EQ(seen.appliedAnim, expected.appliedAnim);
        EXPECT_EQ(seen.nearType, expected.nearType);
        EXPECT_EQ(seen.model, expected.model);
        EXPECT_EQ(seen.type, expected.type);
        // The speed is a vector length worked out in floats, so it is compared with a small
        // tolerance.
        EXPECT_NEAR(seen.speed, expected.speed, 1e-5f);
        // The two bits the cases set (the seat and the kind set others).
        const uint32_t watched = 1u << VEHICLE_FLAG_LIGHTS_ON | 1u << VEHICLE_FLAG_FADING;
        // Only the seen bits are masked. A case may therefore expect no flags but these two, or it
        // could never match.
        EXPECT_EQ(seen.flagBits & watched, expected.flagBits);
        // The next case needs an empty record 0 and no leftover vehicle within reach.
        RemoveAll();
    }
}

// The widget table from the sample world's layout on a 1280 x 720 screen, run by the
// per-frame logic with the game's answers; the camera, net game and app as at start.
class TouchGameControls : public TouchGameWorldTest {
public:
    // The base constructor has already installed the game's touch world. The layout is applied
    // last, once the screen size, the touch state, the weapon data and the layout file are in
    // place.
    TouchGameControls()
    {
        savedWidth = SkelGlobals.width;
        savedHeight = SkelGlobals.height;
        SkelGlobals.width = 1280;
        SkelGlobals.height = 720;
        EventQueue_Init();
        Skel_ResetTouches();
        // Bare hands fight (the default table would make them a gun).
        unarmedBefore = *CWeaponInfo::GetWeaponInfo(0);
        CWeaponInfo::GetWeaponInfo(0)->m_fireType = WEAPON_FIRE_MELEE;
        CWeaponInfo* gun = CWeaponInfo::GetWeaponInfo(kTestWeapon);
        gun->m_fireType = WEAPON_FIRE_INSTANT_HIT;
        gun->m_flags = 0;
        data.Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchLayout_Apply();
    }
    ~TouchGameControls() override
    {
        // Runs before the base destructor, so the widgets are gone while the ped and vehicles
        // still exist. Draining the queue and resetting the slots then keeps touches from leaking
        // into the next test.
        TouchLayout_Shutdown();
        *CWeaponInfo::GetWeaponInfo(0) = unarmedBefore;
        EventQueue_Drain();
        Skel_UpdateTouchState();
        Skel_ResetTouches();
        SkelGlobals.width = savedWidth;
        SkelGlobals.height = savedHeight;
    }
    // A slot with no widget counts as off. An on list thus also checks that the layout made the
    // widget, while an off list accepts a missing one.
    static bool On(int32_t slot) { return gTouchWidgets[slot] && gTouchWidgets[slot]->IsEnabled(); }

    int32_t savedWidth = 0, savedHeight = 0;
    CWeaponInfo unarmedBefore;
};

// The fitted extras and the launch mode come from the driven vehicle's own fields.
TEST_F(TouchGameWorldTest, NitroHydraulicsAndLaunchComeFromTheDrivenVehicle)
{
    TouchWorld& w = TouchWorld_Get();
    // No ped exists yet, so these also cover asking about a vehicle when there is none.
    EXPECT_FALSE(w.LocalVehicleNitroFitted());
    EXPECT_FALSE(w.LocalVehicleHydraulicsFitted());
    CVehicle& car = Vehicle(kCarModel, VEHICLE_TYPE_CAR, 30.0f, 20.0f);
    Player().PutIntoVehicle(&car, 0);
    // Fitted after the ped has sat down, so the world has to read the car's fields when asked and
    // not remember them from the moment of entry.
    car.m_nitroInstalled = 1;
    car.m_hydraulicsInstalled = 1;
    EXPECT_TRUE(w.LocalVehicleNitroFitted());
    EXPECT_TRUE(w.LocalVehicleHydraulicsFitted());
    EXPECT_EQ(w.LocalVehicleNitroTimer(), 0) << "not an automobile: no boost runs";
    // The one call here that writes: the mode must land in the driven car's m_launchState.
    w.SetLocalVehicleDriveMode(2);
    EXPECT_EQ(car.m_launchState, 2);
}

TEST_F(TouchGameControls, TheControlsShownFollowTheRealPedAndVehicle)
{
    struct Case {
        const char* name;
        std::function<void(TouchGameWorldTest&)> set;
        // A case names only the slots that matter to it. A slot in neither list is not checked.
        std::vector<int32_t> on, off;
    };
    // The accelerate widget appears in the on-foot lists too, because on foot it is the sprint
    // button. That is why aiming must switch it off.
    const Case cases[] = {
        {"on foot, bare hands, nothing near", [](TouchGameWorldTest& t) { t.Player(); },
         {kWidgetAccelerate, kWidgetMove, kWidgetLookAround, kWidgetChat, kWidgetAimMeleeGun, kWidgetMenu},
         {kWidgetEnterCar, kWidgetEnterPassenger, kWidgetGun, kWidgetGunTwo, kWidgetBrake, kWidgetCarCamera}},
        {"on foot with a gun by a car",
         [](TouchGameWorldTest& t) {
             t.Player().GetWeapon().m_type = kTestWeapon;
             t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 10.0f, 24.0f);
         },
         {kWidgetAccelerate, kWidgetMove, kWidgetEnterCar, kWidgetEnterPassenger, kWidgetGun, kWidgetGunTwo},
         {kWidgetBrake, kWidgetHorn, kWidgetCarCamera}},
        {"aiming: no sprint", [](TouchGameWorldTest& t) { t.Player().m_state = PED_STATE_AIM_GUN; },
         {kWidgetMove, kWidgetAimMeleeGun},
         {kWidgetAccelerate}},
        {"driving a car",
         [](TouchGameWorldTest& t) { t.Player().PutIntoVehicle(&t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 30.0f, 20.0f), 0); },
         {kWidgetAccelerate, kWidgetBrake, kWidgetHandbrake, kWidgetHorn, kWidgetMove, kWidgetCarCamera,
          kWidgetEnterCar, kWidgetMenu},
         {kWidgetAimMeleeGun, kWidgetGun, kWidgetEnterPassenger}},
        {"driving a boat: no horn",
         [](TouchGameWorldTest& t) { t.Player().PutIntoVehicle(&t.Vehicle(kBoatModel, VEHICLE_TYPE_BOAT, 30.0f, 20.0f), 0); },
         {kWidgetAccelerate, kWidgetBrake, kWidgetCarCamera},
         {kWidgetHorn}},
        {"a car's passenger",
         [](TouchGameWorldTest& t) { t.Player().PutIntoVehicle(&t.Vehicle(kCarModel, VEHICLE_TYPE_CAR, 30.0f, 20.0f), 1); },
         {kWidgetCarCamera, kWidgetLookAround, kWidgetEnterCar, kWidgetMenu},
         {kWidgetAccelerate, kWidgetBrake, kWidgetHandbrake, kWidgetHorn, kWidgetMove, kWidgetAimMeleeGun}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(*this);
        // The same order as a game frame: events, touch slots, then the layout logic. No finger is
        // posted, so what shows depends on the ped and vehicle alone.
        EventQueue_Drain();
        Skel_UpdateTouchState();
        // The widgets live on from case to case, so the off lists also catch a control left over
        // from the case before, such as the car's horn once the ped drives a boat.
        TouchLayout_Process();
        for (int32_t slot : c.on)
            EXPECT_TRUE(On(slot)) << "slot " << slot << " on";
        for (int32_t slot : c.off)
            EXPECT_FALSE(On(slot)) << "slot " << slot << " off";
        RemoveAll();
    }
}

}  // namespace
