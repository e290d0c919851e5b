// The car's special controls (bus doors, collision damage, hydraulics, nitro, the siren's
// horn button, the tank's turret) and what it shows before a draw (light patterns and
// sequences, light flags, turn signals, wheel spin and wheel frames).

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/rw/Core.h"
#include "platform/rw/Engine.h"
#include "src/core/Clock.h"
#include "src/core/Matrix.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"
#include "tests/core/PlayerServicesTestSupport.h"
#include "tests/support/TestCar.h"
#include "tests/world/PhysicalWorldSupport.h"

namespace {

// The model MakeCar uses when a test names none, and the one every DoorLogCar is built on. The
// fixture registers it before the body runs, so a car can be made at once.
constexpr int32_t kSpecialCarModel = 400;
// Suspension limits relative to the wheel frame, written into the handling record by the fixture.
// With the frames at z = -0.3 the suspension lines start at -0.3 + 0.28 = -0.02, and the full
// travel is 0.28 - (-0.14) = 0.42.
constexpr float kSpecialUpper = 0.28f;
constexpr float kSpecialLower = -0.14f;

// A car whose doors report what the bus-door step asked of them.
class DoorLogCar : public CAutomobile
{
public:
    DoorLogCar() : CAutomobile(kSpecialCarModel, 1, true) {}
    // Stands in for the real door movement: nothing opens, the requested ratio is just noted.
    // Doors 2 and 3 land in slots 0 and 1, and a request for another door is dropped without a
    // trace.
    void OpenDoor(CPed*, int32_t, int32_t door, float ratio, bool) override
    {
        if (door >= 2 && door <= 3)
            ratios[door - 2] = ratio;
    }
    // Lets a test declare one door shut, whatever ratio was asked of it before.
    bool IsDoorClosed(int32_t door) override { return door == closedDoor; }
    // -1 lies outside the 0 to 1 range of a door ratio, so a step that leaves the doors alone can
    // be told from one that sets them to 0.
    float ratios[2] = {-1.0f, -1.0f};
    // With -1 no real door number matches, so both doors count as not shut until a test picks one.
    int32_t closedDoor = -1;
};

struct SpecialCorona
{
    uint32_t id;
    CVector offset;
    float size;
};
// What the replaced effect services were asked to draw, kept in call order so that tests can
// compare whole sequences and not just totals. Tests assign a fresh log before a case, because the
// entries otherwise pile up over the fixture's life.
struct SpecialEffectLog
{
    std::vector<SpecialCorona> coronas;
    std::vector<uint32_t> pools;
    // Filled in step with pools: entry n here is the colour of the pool whose id is entry n there.
    std::vector<uint32_t> poolColours;  // 0xRRGGBB
    // The world coronas: id, colour, flare; and the moved ones.
    struct Registered
    {
        uint32_t id;
        uint8_t r, g, b;
        int32_t flare;
        float size;
    };
    // Coronas submitted with colour and size, as opposed to those in moved, which had nothing but
    // their position updated.
    std::vector<Registered> registered;
    struct Particle
    {
        int32_t type;
        CVector velocity;
    };
    std::vector<Particle> particles;
    // Ids of the extended marks, as wide as a pointer because the expected id is the car's address
    // plus the wheel number.
    std::vector<uintptr_t> skidMarks;
    std::vector<uint32_t> moved;
    std::vector<CVector> pointLights;  // colours
};
// The service hooks are lambdas without captures, so they reach the running fixture's log through
// this pointer. It is valid from the constructor until the destructor clears it.
SpecialEffectLog* gSpecialEffects = nullptr;

// The local player's ped: only its address is used, aligned as a ped's would be.
CPlayerPed* SpecialFakePed()
{
    // Static, so repeated calls return the same address and identity comparisons hold. The storage
    // is 16 bytes, far too small for a ped, so code reached with this pointer must not read or
    // write ped fields through it.
    alignas(16) static unsigned char bytes[16];
    return reinterpret_cast<CPlayerPed*>(bytes);
}

// Gives each test a started engine, one known handling record, five registered models and effect
// services that write to a log instead of drawing. It replaces a lot of global state (pad, clock,
// weather, timer, player slot, service tables), so whatever the constructor or a test changes
// there needs a counterpart in the destructor. Tests normally make a car, set its fields directly,
// call one step of it and read back the fields or the log.
class AutomobileSpecialTest : public PhysicalWorld
{
protected:
    AutomobileSpecialTest()
    {
        // Comes before the models are added, since their clumps and frames need a running engine.
        // The matching Engine::term is the last thing the destructor does.
        TestCarEngine_Start();
        // A step of 1 makes a per-step rate equal to the change in one call, which the expected
        // values below rely on. Tests that want another step set it themselves.
        CTimer::SetTimeStep(1.0f);
        // The time base of the expected values: timers started without another clock setting count
        // from 10000 ms.
        CTimer::SetTimeInMilliseconds(10000);
        // The copy has to be taken before Clear below wipes the pad, or the destructor would put
        // back an empty one.
        savedPad = *CPad::GetPad(0);
        savedHours = CClock::GetHours();
        savedMinutes = CClock::GetMinutes();
        savedWetness = CWeather::Wetness;
        savedRain = CWeather::Rain;
        CPad::GetPad(0)->Clear(true);
        CPlayerInfo::Players[0].playState = 0;

        // The tests' cars run on handling record 0. The fields are filled in the units of the data
        // file and converted in one go afterwards, so a field set after the conversion has to be
        // given in game units.
        tHandlingData& h = TestSedanHandling(gHandlingMgr.m_cars[0], "TEST_SPECIAL");
        h.m_dragMult = 2.0f;
        h.m_tractionMult = 0.75f;
        h.m_brakeDecel = 8.0f;
        h.m_suspensionUpper = kSpecialUpper;
        h.m_suspensionLower = kSpecialLower;
        h.m_suspensionBias = 0.5f;
        h.m_collisionDamageMult = 1.0f;
        // Converts the record in place, which is why tests read a value such as the collision
        // damage multiplier back from it rather than assume the number assigned above.
        CHandlingMgr::ConvertDataToGameUnits(h);
        gHandlingMgr.m_carCount = 1;

        // 400 is the plain car, 407 the fire truck, 416 the siren model, 432 the tank and 465 the
        // small helicopter. The car code picks special behaviour by these numbers, so they cannot
        // be swapped for free ones.
        for (int32_t model : {kSpecialCarModel, 407, 416, 432, 465})
            AddModel(model);

        effects = SpecialEffectLog{};
        gSpecialEffects = &effects;
        // Keeps the id, offset and size, which is what the turn signal tests compare; the colour
        // and the rest are discarded.
        gAutomobileEffectServices.registerEntityCorona = [](CAutomobile*, uint32_t id, uint8_t, uint8_t, uint8_t,
                                                            uint8_t, const CVector& offset, float size, float) {
            gSpecialEffects->coronas.push_back({id, offset, size});
        };
        gAutomobileEffectServices.storeLightShadow = [](CVehicle*, uint32_t id, const CVector&, float, float,
                                                        float, float, uint8_t r, uint8_t g, uint8_t b, const char*) {
            gSpecialEffects->pools.push_back(id);
            // Packs the colour as 0xRRGGBB: red 255 with green and blue 0 becomes 0xFF0000. The
            // casts widen the bytes before shifting.
            gSpecialEffects->poolColours.push_back(uint32_t(r) << 16 | uint32_t(g) << 8 | b);
        };
        gAutomobileEffectServices.registerCorona = [](CVehicle*, const CAutomobileCorona& c) {
            gSpecialEffects->registered.push_back({c.id, c.r, c.g, c.b, c.flare, c.size});
        };
        gAutomobileEffectServices.extendSkidMark = [](uintptr_t id, const CVector&, float, float, int32_t,
                                                      uint8_t*) { gSpecialEffects->skidMarks.push_back(id); };
        gAutomobileEffectServices.addParticle = [](int32_t type, const CVector&, const CVector& velocity, float,
                                                   int32_t, uint32_t, uint32_t) {
            gSpecialEffects->particles.push_back({type, velocity});
        };
        // Stands for a corona that is kept in place without being lit again, so its id goes to
        // moved and not to registered.
        gAutomobileEffectServices.updateCoronaPosition = [](uint32_t id, const CVector&) {
            gSpecialEffects->moved.push_back(id);
        };
        gAutomobileEffectServices.addPointLight = [](const CVector&, float, float r, float g, float b) {
            gSpecialEffects->pointLights.push_back(CVector(r, g, b));
        };
    }

    // Undoes the set-up from the users down to what they use: the cars go first, then the models
    // they were made from, then the services and globals, and the engine last because the cars and
    // models still hold its objects.
    ~AutomobileSpecialTest() override
    {
        for (CAutomobile* car : cars) {
            // Leaves the world before being freed, so that the world's lists cannot keep a pointer
            // to a deleted car.
            CWorld::Remove(car);
            delete car;
        }
        for (int32_t id : models) {
            CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
            // The collision model is a member of this fixture and about to disappear, while the
            // model info stays in the global table. Clearing the pointer keeps the table from
            // referring to it.
            info->m_colModel = nullptr;
            info->DeleteRwObject();
        }
        // Assigning a default-made table drops the hooks, which would otherwise write through
        // gSpecialEffects after it is cleared below. The water and car services are reset the same
        // way, since single tests replace them.
        gAutomobileEffectServices = CAutomobileEffectServices{};
        CBuoyancy::ms_water = CWaterLevelQuery{};
        CAutomobile::ms_services = CAutomobileServices{};
        gSpecialEffects = nullptr;
        // Unhooks the player member before it is destroyed along with the fixture.
        PlayerServices_Set(nullptr);
        CPlayerInfo::Players[0].ped = savedPlayerPed;
        CPlayerInfo::FocusPlayer = savedFocus;
        CPlayerInfo::Players[0].playState = savedPlayState;
        CClock::SetTime(savedHours, savedMinutes);
        CWeather::Wetness = savedWetness;
        CWeather::Rain = savedRain;
        CTimer::SetTimeStep(savedTimeStep);
        *CPad::GetPad(0) = savedPad;
        rw::Engine::term();
    }

    // Wheel frames at (+-0.8, +-1.3, -0.3) and the turn signals.
    void AddModel(int32_t id)
    {
        // The frames are given for the right side at x = 0.7. The left signal is expected at the
        // mirrored x = -0.7.
        CVehicleModelInfo* info = AddTestCarModel(
            id, carCol, {{"turnlights_front", 0.7f, 2.0f, 0.2f}, {"turnlights_rear", 0.7f, -2.1f, 0.3f}});
        info->m_wheelModelId = 100;
        // A model missing from this list is not cleaned up by the destructor, so tests that add
        // models of their own push them here too.
        models.push_back(id);
    }

    // The fixture owns the car and deletes it when the test ends, so a test must not delete it.
    // Cars made in a loop therefore live side by side until then, at the same default place unless
    // moved.
    CAutomobile* MakeCar(int32_t model = kSpecialCarModel)
    {
        CAutomobile* car = new CAutomobile(model, 1, true);
        cars.push_back(car);
        return car;
    }

    // Same ownership as MakeCar, but the result keeps its own type so that tests can read ratios
    // and set closedDoor.
    DoorLogCar* MakeBus()
    {
        DoorLogCar* bus = new DoorLogCar;
        cars.push_back(bus);
        return bus;
    }

    // The local player drives car.
    void SeatPlayer(CAutomobile* car)
    {
        // This covers the player's side only: the car's m_driver and status stay as they were, and
        // a test that needs VEHICLE_STATUS_PLAYER sets it itself. Setting player.vehicle to null
        // later takes the player out again without another call.
        CPlayerInfo::FocusPlayer = 0;
        CPlayerInfo::Players[0].ped = SpecialFakePed();
        player.vehicle = car;
        PlayerServices_Set(&player);
    }

    // Has to be declared before carCol and carLines, which are references into it and are bound in
    // declaration order. All cars of the test share these lines unless they take their own.
    TestCarCollision sedan;
    CColModel& carCol = sedan.col;
    CColLine (&carLines)[kCarWheels] = sedan.lines;
    std::vector<int32_t> models;
    // Owning pointers, freed in the destructor.
    std::vector<CAutomobile*> cars;
    SpecialEffectLog effects;
    ScriptedPlayerServices player;  // the local player sits in player.vehicle
    // Set before the body runs, so that the destructor always has them.
    CPlayerPed* savedPlayerPed = CPlayerInfo::Players[0].ped;
    int32_t savedFocus = CPlayerInfo::FocusPlayer;
    uint8_t savedPlayState = CPlayerInfo::Players[0].playState;
    SavedHandling savedHandling;
    // This and the clock and weather values below are filled at the start of the constructor body,
    // before the body or a test changes them.
    CPad savedPad;
    uint8_t savedHours = 0;
    uint8_t savedMinutes = 0;
    float savedWetness = 0.0f;
    float savedRain = 0.0f;
    // Taken in the initialiser because the constructor body overwrites the time step, and the
    // destructor needs the one from before.
    float savedTimeStep = CTimer::GetTimeStep();
};

// ---- Bus doors ---------------------------------------------------------------------

TEST_F(AutomobileSpecialTest, ABusDoorWindowLastsAtLeastASecondAndClosesOverItsLastHalfSecond)
{
    // The window runs from now to now plus the duration, with at least 1000 ms: 300 gives 10000 to
    // 11000, while 2500 is kept and ends at 12500. With started set, the same 1000 ms window
    // begins 500 ms in the past, so 300 gives 9500 to 10500.
    const struct
    {
        uint32_t duration;
        bool started;
        uint32_t start, end;
    } timers[] = {{300, false, 10000, 11000}, {300, true, 9500, 10500}, {2500, false, 10000, 12500}};
    for (const auto& t : timers) {
        // A fresh car per case, so that no window left from the case before can influence the new
        // one.
        CAutomobile* car = MakeCar();
        CTimer::SetTimeInMilliseconds(10000);
        car->SetBusDoorTimer(t.duration, t.started);
        EXPECT_EQ(car->m_busDoorTimerStart, t.start) << t.duration << " " << t.started;
        EXPECT_EQ(car->m_busDoorTimerEnd, t.end) << t.duration << " " << t.started;
    }

    // Open until 500 ms before the end, then closing, then shut with the window gone.
    DoorLogCar* bus = MakeBus();
    CTimer::SetTimeInMilliseconds(10000);
    bus->SetBusDoorTimer(300, false);
    // The window ends at 11000. While closing, the ratio is the time left over 500: 400 / 500 =
    // 0.8 at 10600 and 100 / 500 = 0.2 at 10900. At 10500 exactly 500 ms are left and the doors
    // are still untouched, so the boundary belongs to the open part.
    const struct
    {
        uint32_t time;
        float ratio;  // -1: left alone
    } frames[] = {{10200, -1.0f}, {10500, -1.0f}, {10600, 0.8f}, {10900, 0.2f}, {11000, 0.0f}};
    for (const auto& f : frames) {
        CTimer::SetTimeInMilliseconds(f.time);
        bus->ProcessAutoBusDoors();
        EXPECT_NEAR(bus->ratios[0], f.ratio, 1e-4f) << f.time;
        EXPECT_NEAR(bus->ratios[1], f.ratio, 1e-4f) << f.time;
    }
    // Zero in both fields means that no window is running.
    EXPECT_EQ(bus->m_busDoorTimerStart, 0u);
    EXPECT_EQ(bus->m_busDoorTimerEnd, 0u);

    // A door found shut while closing ends the window at once.
    DoorLogCar* other = MakeBus();
    CTimer::SetTimeInMilliseconds(20000);
    other->SetBusDoorTimer(1000, false);
    // One shut door is enough, even though door 2 still reports open.
    other->closedDoor = 3;
    // 300 ms before the end at 21000, so the step is in its closing part and looks at the doors.
    CTimer::SetTimeInMilliseconds(20700);
    other->ProcessAutoBusDoors();
    // The step moves the end to the current time instead of clearing it. The next call, at 20720,
    // finds the end passed and clears the window.
    EXPECT_EQ(other->m_busDoorTimerEnd, 20700u);
    CTimer::SetTimeInMilliseconds(20720);
    other->ProcessAutoBusDoors();
    EXPECT_EQ(other->m_busDoorTimerEnd, 0u);
}

// ---- Collision damage --------------------------------------------------------------

TEST_F(AutomobileSpecialTest, CollisionsHurtByTheImpulseAboveTheThresholdButNeverWreck)
{
    // Hits on a car standing upright, with no hitter: loss = (i - T) * m * 0.6 * share * 0.25
    // for the record's collision damage multiplier m.
    const float m = gHandlingMgr.m_cars[0].m_collisionDamageMult;
    // The threshold T is 25 for the plain car: 250 gives i = 125 and 100 above it, while 40 gives
    // i = 20 and does nothing. For model 465 T is 1 and the loss is multiplied by 30, so the same
    // 40 counts 19. Health stops at 1 when it started above that, but a car already below 1 takes
    // the full loss and goes further down.
    const struct
    {
        const char* name;
        int32_t model;
        float health;
        float impulse;  // passed in: i = impulse / 2, share 0.333
        float expected;
    } cases[] = {
        {"below the threshold", kSpecialCarModel, 1000.0f, 40.0f, 1000.0f},
        {"small helicopter feels it", 465, 1000.0f, 40.0f, 1000.0f - 19.0f * m * 0.6f * 0.333f * 30.0f * 0.25f},
        {"a plain hit", kSpecialCarModel, 1000.0f, 250.0f, 1000.0f - 100.0f * m * 0.6f * 0.333f * 0.25f},
        {"keeps one health", kSpecialCarModel, 2.0f, 250.0f, 1.0f},
        {"already at zero", kSpecialCarModel, 0.5f, 250.0f, 0.5f - 100.0f * m * 0.6f * 0.333f * 0.25f},
    };
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar(c.model);
        car->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, true);
        // The expected factors hold for an upright car, so the orientation is fixed here instead
        // of left to the default.
        car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
        car->m_health = c.health;
        car->VehicleDamage(c.impulse, 0);
        EXPECT_NEAR(car->m_health, c.expected, 1e-3f) << c.name;
    }

    // The frame's own call takes the last collision's impulse at full share, and a car
    // that cannot be damaged ignores it.
    CAutomobile* car = MakeCar();
    // Passing 0 as the impulse makes VehicleDamage use m_damageImpulse. It is halved and reduced
    // by the threshold as before, 250 / 2 - 25 = 100, but the 0.333 share is left out of the loss.
    car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    car->m_damageImpulse = 250.0f;
    // Checked first with the same impulse, so that the unchanged health can come from nothing but
    // the flag. Setting the flag afterwards shows the impulse was still there to be used.
    car->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, false);
    car->VehicleDamage(0.0f, 0);
    EXPECT_FLOAT_EQ(car->m_health, 1000.0f);
    car->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, true);
    car->VehicleDamage(0.0f, 0);
    EXPECT_NEAR(car->m_health, 1000.0f - 100.0f * m * 0.6f * 0.25f, 1e-3f);
}

// An impulse of 10 gives 5, well under the threshold of 25, so the health stays at 240. The engine
// status and burn timer still change, which means the check for a weak car has to run even when
// the collision itself does no damage.
TEST_F(AutomobileSpecialTest, AWeakCarStartsBurningEvenFromAHitBelowTheThreshold)
{
    CAutomobile* car = MakeCar();
    car->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, true);
    car->m_health = 240.0f;
    // Starts away from zero so that the reset of the burn timer is visible.
    car->m_burnTimer = 300.0f;
    car->VehicleDamage(10.0f, 0);
    EXPECT_EQ(car->m_damage.GetEngineStatus(), 225);
    EXPECT_FLOAT_EQ(car->m_burnTimer, 0.0f);
    EXPECT_FLOAT_EQ(car->m_health, 240.0f);
}

TEST_F(AutomobileSpecialTest, AHitOnAPieceDamagesItsComponent)
{
    // Piece 5 is the front-left door (component 7 = door 2), 1 the bonnet (door 0).
    const struct
    {
        // The collision piece is not the door number: piece 6 must reach door 3 and piece 1 door
        // 0, so a shift in either mapping shows up here.
        uint16_t piece;
        int32_t door;
    } cases[] = {{5, 2}, {1, 0}, {6, 3}};
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar();
        car->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, true);
        car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
        // 400 / 2 = 200 is far above the threshold, so the hit is not dropped early. The test asks
        // for some change of the door's status and leaves the stage of damage open.
        car->VehicleDamage(400.0f, c.piece);
        EXPECT_NE(car->m_damage.GetDoorStatus(c.door), 0u) << c.piece;
    }
}

// ---- Hydraulics --------------------------------------------------------------------

TEST_F(AutomobileSpecialTest, HydraulicsLowerTheCarOnItsOwnLinesRiseOnRequestJumpAndReset)
{
    // The steps below build on one another: each HydraulicControl call starts from the state the
    // one before left in this car, so they cannot be reordered.
    CAutomobile* car = MakeCar();
    SeatPlayer(car);
    car->SetStatus(VEHICLE_STATUS_PLAYER);
    car->m_hydraulicsInstalled = 1;
    // Half the wheel scale of 0.7, that is a radius of 0.35, which the suspension line has on top
    // of its travel.
    const float w = 0.5f * 0.7f;

    // First frame: the car's own lines, lowered by 0.2 with 0.04 less travel.
    car->HydraulicControl();
    // An assertion rather than an expectation, because the checks that follow read the car's own
    // lines, which mean nothing without this flag.
    ASSERT_TRUE(car->GetFlag(VEHICLE_FLAG_OWN_COL_MODEL));
    EXPECT_EQ(car->m_hydraulicsState, 0);
    EXPECT_EQ(car->GetSuspensionColModel(), &car->m_colModel);
    // In numbers: the upper limit drops to 0.08 and the lower rises to -0.10, leaving 0.18 of
    // travel. The line then starts at -0.3 + 0.08 = -0.22 and is 0.35 + 0.18 = 0.53 long.
    const float loweredTravel = (kSpecialUpper - 0.2f) - (kSpecialLower + 0.04f);
    EXPECT_NEAR(car->m_colModel.lines[0].p0.z, -0.3f + kSpecialUpper - 0.2f, 1e-5f);
    EXPECT_NEAR(car->m_suspensionTravel[0], loweredTravel, 1e-5f);
    EXPECT_NEAR(car->m_lineLength[0], w + loweredTravel, 1e-5f);
    // Other cars of the model use the shared lines, so lowering this car must not write to them.
    EXPECT_NEAR(carLines[0].p0.z, -0.3f + kSpecialUpper, 1e-5f) << "the shared lines stay";

    // A lift request raises it to 20; releasing it sinks a step a frame.
    car->m_velocityChangeForAudio = 0.3f;
    car->HydraulicControl();
    EXPECT_EQ(car->m_hydraulicsState, 20);
    car->m_velocityChangeForAudio = 0.0f;
    car->HydraulicControl();
    EXPECT_EQ(car->m_hydraulicsState, 19);

    // The jump button throws it up on the jumped lines.
    CPad* pad = CPad::GetPad(0);
    // Channel 19 is the jump button, fully pressed at 255.
    pad->currentState.channels[19] = 255;
    // Read just before the jump, so that the check measures the 0.02 the jump adds and not an
    // absolute speed.
    const float vz = car->m_moveSpeed.z;
    car->HydraulicControl();
    EXPECT_EQ(car->m_hydraulicsState, 100);
    EXPECT_NEAR(car->m_moveSpeed.z, vz + 0.02f, 1e-6f);
    // The jumped lines have the full travel of 0.42 again instead of the lowered 0.18.
    EXPECT_NEAR(car->m_suspensionTravel[1], kSpecialUpper - kSpecialLower, 1e-5f);
    pad->currentState.channels[19] = 0;

    // Out of the player's hands: back on the shared lines.
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    car->HydraulicControl();
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_OWN_COL_MODEL));
    EXPECT_EQ(car->m_hydraulicsState, 0);
    EXPECT_EQ(car->GetSuspensionColModel(), &carCol);
    EXPECT_NEAR(car->m_suspensionTravel[2], kSpecialUpper - kSpecialLower, 1e-5f);
    // The length is derived from the shared line itself, so this also catches a car that switched
    // its model back but kept the old lengths.
    EXPECT_NEAR(car->m_lineLength[2], carLines[2].p0.z - carLines[2].p1.z, 1e-5f);
}

// The wheel ratio is a fraction of the line, so lowering the line's start and shortening it would
// shift the wheel unless the ratio is recomputed. The contact height, start minus ratio times
// length, has to come out the same before and after the change.
TEST_F(AutomobileSpecialTest, ARaisedWheelKeepsItsContactHeightWhenItsLineMoves)
{
    CAutomobile* car = MakeCar();
    SeatPlayer(car);
    car->SetStatus(VEHICLE_STATUS_PLAYER);
    car->m_hydraulicsInstalled = 1;
    const float ratio = 0.5f;
    car->m_wheelRatio[0] = ratio;
    // Taken from the shared lines before the call, because afterwards the car's line length
    // belongs to its own lowered ones.
    const float contact = carLines[0].p0.z - ratio * car->m_lineLength[0];
    car->HydraulicControl();
    EXPECT_NEAR(car->m_colModel.lines[0].p0.z - car->m_wheelRatio[0] * car->m_lineLength[0], contact, 1e-5f);
    // A ratio of 1 means no contact, so there is no height to keep and the value must not be
    // rescaled.
    EXPECT_FLOAT_EQ(car->m_wheelRatio[1], 1.0f) << "a wheel in the air stays in the air";
}

// ---- Nitro and the siren's horn button --------------------------------------------

TEST_F(AutomobileSpecialTest, ANitroRunLastsByItsKindWhileTheEngineRuns)
{
    // The lengths are in milliseconds. For kind 0 a run started at 10000 still boosts at 14999 and
    // is over at 15000, so the end time itself no longer counts.
    const struct
    {
        uint8_t kind;
        uint32_t length;
    } kinds[] = {{0, 5000}, {1, 10000}, {2, 20000}};
    CPad* pad = CPad::GetPad(0);
    for (const auto& k : kinds) {
        CAutomobile* car = MakeCar();
        car->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
        car->m_nitroKind = k.kind;
        CTimer::SetTimeInMilliseconds(10000);
        // The button must be up before the fitted check, or the run would begin one call too
        // early.
        pad->currentState.channels[17] = 0;
        EXPECT_EQ(car->ProcessNitro(), 0) << "not fitted";
        car->m_nitroInstalled = 1;
        EXPECT_EQ(car->ProcessNitro(), 0) << "button up";
        pad->currentState.channels[17] = 255;
        EXPECT_EQ(car->ProcessNitro(), 2) << static_cast<int>(k.kind);
        // Released straight away, so that the following result can come only from the run started
        // above and not from a new press.
        pad->currentState.channels[17] = 0;
        CTimer::SetTimeInMilliseconds(10000 + k.length - 1);
        EXPECT_EQ(car->ProcessNitro(), 2) << "the run goes on without the button";
        // The engine is checked within the run, one millisecond before its end, so a result of 0
        // is not caused by expiry.
        car->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
        EXPECT_EQ(car->ProcessNitro(), 0) << "no boost with the engine off";
        car->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
        CTimer::SetTimeInMilliseconds(10000 + k.length);
        EXPECT_EQ(car->ProcessNitro(), 0) << "expired";
        // Expiry also clears the end time, which leaves the car ready for a new run.
        EXPECT_EQ(car->m_nitroRunEnd, 0u);
    }
}

TEST_F(AutomobileSpecialTest, ASirenModelsHornButtonSoundsOnAHoldAndSwitchesTheSirenOnATap)
{
    // The button's last five frames, newest first.
    const struct
    {
        const char* name;
        // A hold counts once the four newest frames are pressed. A tap is a frame pressed between
        // two released ones, recognised in the frame after the release, so {0, 1, 1, 1, 0} is too
        // long for a tap and no longer a hold.
        uint8_t history[5];
        uint32_t horn;
        bool toggles;
    } cases[] = {
        {"a long hold sounds the horn", {1, 1, 1, 1, 0}, 1, false},
        {"a young hold may still be a tap", {1, 1, 0, 0, 0}, 0, false},
        {"a one-frame tap switches the siren", {0, 1, 0, 0, 0}, 0, true},
        {"a released hold does nothing", {0, 1, 1, 1, 0}, 0, false},
        {"nothing pressed", {0, 0, 0, 0, 0}, 0, false},
    };
    // A copy, so the scripted history stays out of the global pad.
    CPad pad = *CPad::GetPad(0);
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar();
        // Neither 0 nor 1, so both expected results prove that the step wrote the timer.
        car->m_hornTimer = 7;
        // The history is a ring of five with the newest entry at historyIndex. With 2 here, going
        // back in time visits slots 2, 1, 0, 4, 3, so the wrap-around is covered as well; adding 5
        // keeps the index from going negative.
        pad.historyIndex = 2;
        for (int32_t back = 0; back < 5; ++back)
            pad.stickButtonHistory[(pad.historyIndex + 5 - back) % 5] = c.history[back];
        car->ProcessSirenHorn(&pad);
        EXPECT_EQ(car->m_hornTimer, c.horn) << c.name;
        EXPECT_EQ(car->m_sirenOn, c.toggles ? 1 : 0) << c.name;
    }
}

// ---- Tank and fire truck ---------------------------------------------------------

TEST_F(AutomobileSpecialTest, TheTanksBarrelDipsLessOverTheRearDeck)
{
    CAutomobile* tank = MakeCar(432);
    SeatPlayer(tank);
    // Forward, the elevation is held between -0.122 and 0.611. To the rear the lower limit rises
    // by 0.0698 * 1.3 * -cos(heading), by at most 0.0698: at 2.0 that gives about -0.084, while at
    // 3.2 the rise would be 0.0906 and is cut, giving -0.0524. A heading above pi is wrapped, so
    // 3.2 becomes about -3.083.
    const struct
    {
        float heading, elevation;
        float heading2, elevation2;
    } cases[] = {
        {0.0f, -1.0f, 0.0f, -0.122173056f},
        {0.0f, 1.0f, 0.0f, 0.6108653f},
        {3.2f, -1.0f, 3.2f - 2.0f * 3.14159265f, -0.05235988f},
        {2.0f, -1.0f, 2.0f, -0.122173056f - 0.06981318f * 1.3f * std::cos(2.0f)},
    };
    for (const auto& c : cases) {
        tank->m_turretAngle = c.heading;
        tank->m_gunElevation = c.elevation;
        tank->TankControl();
        EXPECT_NEAR(tank->m_turretAngle, c.heading2, 1e-5f) << c.heading;
        EXPECT_NEAR(tank->m_gunElevation, c.elevation2, 1e-5f) << c.heading;
    }
    // Not the player's tank: nothing moves.
    player.vehicle = nullptr;
    tank->m_gunElevation = -1.0f;
    tank->TankControl();
    EXPECT_FLOAT_EQ(tank->m_gunElevation, -1.0f);
}

TEST_F(AutomobileSpecialTest, AFireTruckAimedByTheCameraTurnsAtMostItsRateAFrame)
{
    CAutomobile* truck = MakeCar(407);
    SeatPlayer(truck);
    // The camera direction is in world space, so the truck's own heading is set to zero to make
    // the wanted turret angle half a turn.
    truck->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    CAutomobile::ms_services.cameraMode = [] { return 18; };
    // The camera looks straight back and level.
    gAutomobileEffectServices.cameraFront = [] { return CVector(0.0f, -1.0f, 0.0f); };
    truck->m_turretAngle = 0.0f;
    truck->m_gunElevation = 0.0f;
    // Half a turn is far more than the rate, so each call moves the turret by the full 0.05 and
    // the gun by 0.02: after three frames 0.15 and 0.06.
    for (int32_t frame = 1; frame <= 3; ++frame) {
        truck->FireTruckControl();
        // Straight behind is equally far both ways round, so the direction of the turn is left
        // open and the amount alone is checked.
        EXPECT_NEAR(std::fabs(truck->m_turretAngle), frame / 20.0f, 1e-5f);
        EXPECT_NEAR(truck->m_gunElevation, frame / 50.0f, 1e-5f);
    }
}

// ---- Light patterns and sequences ------------------------------------------------

TEST_F(AutomobileSpecialTest, LightPatternsSwitchTheirLightsOnly)
{
    // Statuses of lights 0..3 after the pattern, from all lights broken-off (1).
    const struct
    {
        // Pattern 0 lights the left front, 1 the right front, 2 both and 4 the two rear lights.
        // Numbers 3, 5 and 9 have no pattern and must leave the statuses alone. A status of 0 is a
        // working light and 1 a dark one.
        uint32_t pattern;
        uint32_t lights[4];
    } cases[] = {{0, {0, 1, 1, 1}}, {1, {1, 0, 1, 1}}, {2, {0, 0, 1, 1}}, {3, {1, 1, 1, 1}},
                 {4, {1, 1, 0, 0}}, {5, {1, 1, 1, 1}}, {9, {1, 1, 1, 1}}};
    // One car serves all cases, so the lights are set back to 1 before each pattern; otherwise
    // those lit by an earlier pattern would still count.
    CAutomobile* car = MakeCar();
    for (const auto& c : cases) {
        for (int32_t l = 0; l < 4; ++l)
            car->m_damage.SetLightStatus(l, 1);
        car->SetLightPattern(c.pattern);
        for (int32_t l = 0; l < 4; ++l)
            EXPECT_EQ(car->m_damage.GetLightStatus(l), c.lights[l]) << c.pattern << " light " << l;
    }
}

TEST_F(AutomobileSpecialTest, ALightSequenceRunsUntilStoppedAndGivesBackTheColourAndTheLights)
{
    CAutomobile* car = MakeCar();
    car->m_headlightColour = 0x123456u;
    // Starts out broken so that the end of the test shows what stopping does to a light the
    // sequence did not touch.
    car->m_damage.SetLightStatus(2, 1);  // broken before the show
    // The sequence starts at the fixture's 10000 ms, from which the frame times below are counted.
    car->SetLightSequence(true, 4);
    EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
    // Sequence 4: right, left, right, left, 100 ms each, red then blue.
    const struct
    {
        // The step is the elapsed time divided by 100, taken round four steps: 10050 is still step
        // 0, 10100 is step 1, and 10400 is step 0 again. The columns hold statuses, so 0 marks the
        // side that is lit.
        uint32_t time;
        uint32_t left, right;
        uint32_t colour;
    } frames[] = {{10000, 1, 0, 0xFF0000u}, {10050, 1, 0, 0xFF0000u}, {10100, 0, 1, 0xFFu},
                  {10200, 1, 0, 0xFF0000u}, {10300, 0, 1, 0xFFu},     {10400, 1, 0, 0xFF0000u}};
    for (const auto& f : frames) {
        CTimer::SetTimeInMilliseconds(f.time);
        car->ProcessLightSequence();
        EXPECT_EQ(car->m_damage.GetLightStatus(0), f.left) << f.time;
        EXPECT_EQ(car->m_damage.GetLightStatus(1), f.right) << f.time;
        EXPECT_EQ(car->m_headlightColour, f.colour) << f.time;
    }
    // A restart keeps the colour from before the first start.
    car->SetLightSequence(true, 0);
    EXPECT_EQ(car->m_headlightColour, 0x123456u);
    car->SetLightSequence(false, 0);
    EXPECT_EQ(car->m_headlightColour, 0x123456u);
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
    // All four lights read 0, light 2 included, although it was broken before the start.
    for (int32_t l = 0; l < 4; ++l)
        EXPECT_EQ(car->m_damage.GetLightStatus(l), 0u) << l;
    // Well past the stop, so a sequence still running would switch the front lights here.
    CTimer::SetTimeInMilliseconds(20000);
    car->ProcessLightSequence();
    EXPECT_EQ(car->m_damage.GetLightStatus(0), 0u) << "a stopped sequence does nothing";
}

// ---- Light flags and turn signals ------------------------------------------------

TEST_F(AutomobileSpecialTest, LightFlagsFollowTheLightsTheAlarmTheBrakeAndTheIndicators)
{
    const struct
    {
        const char* name;
        bool lightsOn;
        uint16_t alarm;
        uint32_t time;
        float brake;
        uint8_t indicator;
        int32_t brokenLight;
        // Bits 0 to 3 stand for lights 0 to 3, bit 4 for the left indicator and bit 5 for the
        // right. Breaking light 1 takes 0x02 out of 0x0F and leaves 0x0D; braking sets the rear
        // pair 0x0C, of which a broken light 3 leaves 0x04.
        uint8_t flags;
    } cases[] = {
        {"lights on", true, 0, 10000, 0.0f, 0, -1, 0x0F},
        {"a broken light stays dark", true, 0, 10000, 0.0f, 0, 1, 0x0D},
        {"alarm flash", false, 3000, 10000 & ~0x100u, 0.0f, 0, -1, 0x0F},
        {"alarm flash, other phase", false, 3000, 10000 | 0x100u, 0.0f, 0, -1, 0x0F},
        {"endless alarm does not flash", false, 65535, 10000, 0.0f, 0, -1, 0x00},
        {"brake lights", false, 0, 10000, 0.5f, 0, -1, 0x0C},
        {"broken brake light", false, 0, 10000, 0.5f, 0, 3, 0x04},
        {"left indicator", false, 0, 10000, 0.0f, 2, -1, 0x10},
        {"hazard", false, 0, 10000, 0.0f, 3, -1, 0x30},
    };
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar();
        car->SetFlag(VEHICLE_FLAG_LIGHTS_ON, c.lightsOn);
        car->m_alarmTimer = c.alarm;
        // The alarm cases use 10000 with bit 0x100 cleared and set, 9744 and 10000, to take in
        // both halves of the flash. The expected flags are the same in each, and an alarm of 65535
        // gives none.
        CTimer::SetTimeInMilliseconds(c.time);
        car->m_brakePedal = c.brake;
        // The brake cases need a driver, for which a non-null pointer will do.
        car->m_driver = c.brake > 0.0f ? reinterpret_cast<CPed*>(SpecialFakePed()) : nullptr;
        car->m_indicatorState = c.indicator;
        if (c.brokenLight >= 0)
            car->m_damage.SetLightStatus(c.brokenLight, 1);
        car->UpdateLightFlags();
        EXPECT_EQ(car->m_lightFlags, c.flags) << c.name;
        // The fake ped must be gone before the destructor deletes the car, which could otherwise
        // treat it as a real driver.
        car->m_driver = nullptr;
    }
}

// Night begins at 19:00 sharp and still holds at 8:59. By day a corona is 0.3 in size and nothing
// falls on the ground; at night it is 0.4, and each of the two signals adds a pool.
TEST_F(AutomobileSpecialTest, TurnSignalsAreDaySizedUntilSevenAndThenThrowPools)
{
    const struct
    {
        uint8_t hour, minute;
        float size;
        size_t pools;
    } cases[] = {{18, 59, 0.3f, 0}, {19, 0, 0.4f, 2}, {8, 59, 0.4f, 2}};
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar();
        ASSERT_NE(car->m_rwObject, nullptr);
        CClock::SetTime(c.hour, c.minute);
        effects = SpecialEffectLog{};
        car->m_lightFlags = 0x10;  // left
        car->UpdateTurnLights();
        // Corona ids are built on the low 32 bits of the car's address plus a small offset per
        // light, which keeps the lights of different cars apart.
        const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car));
        // An assertion, since the checks below index both entries.
        ASSERT_EQ(effects.coronas.size(), 2u) << int(c.hour);
        EXPECT_EQ(effects.coronas[0].id, key + 50);
        EXPECT_EQ(effects.coronas[1].id, key + 52);
        EXPECT_NEAR(effects.coronas[0].offset.x, -0.7f, 1e-6f) << "the left side mirrors the frame";
        EXPECT_NEAR(effects.coronas[1].offset.y, -2.1f, 1e-6f);
        EXPECT_FLOAT_EQ(effects.coronas[0].size, c.size);
        EXPECT_EQ(effects.pools.size(), c.pools);
    }
}

// The positions come from the frames of the clump, so whatever the car remembers about them must
// be renewed when the clump is. The first two steps use the same clump twice, which also shows
// that mirroring to the left is not applied on top of itself.
TEST_F(AutomobileSpecialTest, TurnSignalsFollowTheFramesOfTheClumpTheCarHasNow)
{
    constexpr int32_t kWiderCar = 401;
    AddTestCarModel(kWiderCar, carCol, {{"turnlights_front", 0.9f, 2.4f, 0.2f}, {"turnlights_rear", 0.9f, -2.5f, 0.3f}});
    models.push_back(kWiderCar);
    constexpr int32_t kPlainCar = 402;
    // Registered without turn signal frames, so the car has nothing to place a corona on and none
    // may appear, not even at the last known position.
    AddTestCarModel(kPlainCar, carCol);
    models.push_back(kPlainCar);
    CClock::SetTime(12, 0);
    CAutomobile* car = MakeCar();
    const struct
    {
        int32_t model;  // the clump made anew from it before the signal; -1: the same clump
        size_t coronas;
        float frontX, rearY;
    } steps[] = {{-1, 2, -0.7f, -2.1f}, {-1, 2, -0.7f, -2.1f}, {kWiderCar, 2, -0.9f, -2.5f},
                 {kPlainCar, 0, 0.0f, 0.0f}, {kSpecialCarModel, 2, -0.7f, -2.1f}};
    for (const auto& step : steps) {
        if (step.model >= 0) {
            // The old clump goes before the index changes, so it is released while the car still
            // names the model it was made from.
            car->DeleteRwObject();
            car->m_modelIndex = static_cast<int16_t>(step.model);
            car->CreateRwObject();
            ASSERT_NE(car->m_rwObject, nullptr) << step.model;
        }
        effects = SpecialEffectLog{};
        car->m_lightFlags = 0x10;  // left
        car->UpdateTurnLights();
        ASSERT_EQ(effects.coronas.size(), step.coronas) << step.model;
        // Without coronas there is no entry to compare, and reading the first would run past the
        // end.
        if (step.coronas == 0)
            continue;
        EXPECT_NEAR(effects.coronas[0].offset.x, step.frontX, 1e-6f) << step.model;
        EXPECT_NEAR(effects.coronas[1].offset.y, step.rearY, 1e-6f) << step.model;
    }
}

// Each of the four lights is either registered with a colour or merely moved, and the sum of both
// must account for all four. The red and the white half alternate with bit 9 of the time, that is
// every 512 ms.
TEST_F(AutomobileSpecialTest, TheSirenLightBarRunsItsFourLightsAQuarterOfAPhaseApart)
{
    CAutomobile* car = MakeCar(416);
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car));
    // Per light k: 'R' red, 'C' the model's colour (white for 416), 'M' only moved.
    const struct
    {
        // 40 * 256 = 10240 is 20 times 512, so bit 9 is clear and a red half begins; 448 ms later
        // it is nearly over and the first light has gone out. 42 * 256 + 200 = 10952 lies 200 ms
        // into the following half, where bit 9 is set.
        uint32_t time;
        const char* lights;
        CVector pointLight;
    } frames[] = {
        {40 * 256, "RRRR", {0.0f, 0.0f, 0.0f}},                        // a fresh 512 ms: dark
        {40 * 256 + 448, "MCCC", {42 * 0.64f * 0.02f, 0.0f, 0.0f}},    // fading red
        {42 * 256 + 200, "CMMM", {42 * 0.02f, 42 * 0.02f, 42 * 0.02f}},  // bit 9 set: white
    };
    for (const auto& f : frames) {
        effects = SpecialEffectLog{};
        CTimer::SetTimeInMilliseconds(f.time);
        // The siren is tried switched off first at the same time, and the log is not reset in
        // between. The single point light asserted below therefore also shows that the silent call
        // added none.
        car->m_sirenOn = 0;
        car->UpdateSirenLights();
        EXPECT_TRUE(effects.registered.empty() && effects.moved.empty()) << "siren off";
        car->m_sirenOn = 1;
        car->UpdateSirenLights();
        size_t registered = 0, moved = 0;
        for (int32_t k = 0; k < 4; ++k) {
            const uint32_t id = key + 21 + static_cast<uint32_t>(k);
            // The two counters walk the two lists separately, as the lights of one frame are split
            // between them but keep their order.
            if (f.lights[k] == 'M') {
                ASSERT_LT(moved, effects.moved.size());
                EXPECT_EQ(effects.moved[moved++], id) << f.time;
                continue;
            }
            ASSERT_LT(registered, effects.registered.size());
            const auto& c = effects.registered[registered++];
            EXPECT_EQ(c.id, id) << f.time;
            const bool red = f.lights[k] == 'R';
            // Red is 255 for both colours, so the green channel is what tells red from white.
            EXPECT_EQ(c.r, 255) << f.time << " " << k;
            EXPECT_EQ(c.g, red ? 0 : 255) << f.time << " " << k;
            EXPECT_EQ(c.flare, red && k == 1 ? 2 : 0) << f.time << " " << k;
        }
        // Together with the next check this rules out extra entries after the ones compared.
        EXPECT_EQ(registered, effects.registered.size());
        EXPECT_EQ(moved, effects.moved.size());
        ASSERT_EQ(effects.pointLights.size(), 1u);
        EXPECT_NEAR(effects.pointLights[0].x, f.pointLight.x, 1e-4f) << f.time;
        EXPECT_NEAR(effects.pointLights[0].y, f.pointLight.y, 1e-4f) << f.time;
        EXPECT_NEAR(effects.pointLights[0].z, f.pointLight.z, 1e-4f) << f.time;
    }
}

// The side facing the camera is registered and the other side merely moved, so its coronas stay in
// place. The pools on the ground do not depend on the camera and are there in all three cases.
TEST_F(AutomobileSpecialTest, HeadlightsShineTowardACameraInFrontAndTailLightsTowardOneBehind)
{
    CVehicleModelInfo* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSpecialCarModel));
    // The positions belong to the model info, which outlives this test, so they are put back at
    // the end.
    const CVector savedHead = info->m_dummyPositions[0], savedTail = info->m_dummyPositions[1];
    info->m_dummyPositions[0] = CVector(0.7f, 2.2f, 0.1f);
    info->m_dummyPositions[1] = CVector(0.7f, -2.3f, 0.2f);
    // Static, because the lambda given to the service has no captures and must still see the value
    // change from case to case.
    static CVector camera;
    gAutomobileEffectServices.cameraPosition = [] { return camera; };
    CAutomobile* car = MakeCar();
    car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    car->SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car));
    const struct
    {
        const char* name;
        CVector camera;
        // Ids relative to the car's key: 0 and 1 are the headlights, 14 and 15 the tail lights, 22
        // and 25 the pools. The glare, 6 and 107, comes on at 20 units but not at 50, and is
        // registered before the headlights.
        std::vector<uint32_t> registered, moved, pools;
    } cases[] = {
        {"far in front", {0, 50, 0}, {0, 1}, {14, 15}, {22, 25}},
        {"close in front: glare too", {0, 20, 0}, {6, 107, 0, 1}, {14, 15}, {22, 25}},
        {"behind", {0, -50, 0}, {14, 15}, {0, 1}, {22, 25}},
    };
    for (const auto& c : cases) {
        camera = c.camera;
        effects = SpecialEffectLog{};
        car->UpdateVehicleLights();
        std::vector<uint32_t> registered, pools;
        // Subtracting the key turns ids that depend on the car's address into fixed small numbers.
        for (const auto& r : effects.registered)
            registered.push_back(r.id - key);
        for (uint32_t id : effects.pools)
            pools.push_back(id - key);
        std::vector<uint32_t> moved;
        for (uint32_t id : effects.moved)
            moved.push_back(id - key);
        EXPECT_EQ(registered, c.registered) << c.name;
        EXPECT_EQ(moved, c.moved) << c.name;
        EXPECT_EQ(pools, c.pools) << c.name;
    }
    // Head-on, the main coronas are at brightness 0.8 and the size argument is the cosine.
    camera = CVector(0, 50, 0);
    effects = SpecialEffectLog{};
    car->UpdateVehicleLights();
    ASSERT_EQ(effects.registered.size(), 2u);
    EXPECT_EQ(effects.registered[0].r, 168);
    EXPECT_EQ(effects.registered[0].b, 152);
    // The camera is straight ahead, so the cosine is -1.
    EXPECT_FLOAT_EQ(effects.registered[0].size, -1.0f);

    // Lights off and no brake: only the tail lights are kept in place, unless parked.
    car->SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
    effects = SpecialEffectLog{};
    car->UpdateVehicleLights();
    EXPECT_TRUE(effects.registered.empty());
    EXPECT_EQ(effects.moved.size(), 2u);
    // Parking drops even the updates that keep the tail lights in place.
    car->SetStatus(VEHICLE_STATUS_ABANDONED);
    effects = SpecialEffectLog{};
    car->UpdateVehicleLights();
    EXPECT_TRUE(effects.moved.empty());
    info->m_dummyPositions[0] = savedHead;
    info->m_dummyPositions[1] = savedTail;
}

// One puff is the base, a low gear adds one and twin pipes add another, so both together give
// three and not four. Lifting off into reverse or reaching 130 stops the smoke, as does the model
// flag for no exhaust.
TEST_F(AutomobileSpecialTest, TheExhaustPuffsByThrottleAndGearWhileTheEngineRuns)
{
    CVehicleModelInfo* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSpecialCarModel));
    const CVector saved = info->m_dummyPositions[6];
    info->m_dummyPositions[6] = CVector(0.4f, -2.4f, -0.3f);
    const struct
    {
        const char* name;
        bool engine;
        float gas;
        uint8_t gear;
        // Written as a speed divided by 180, the factor between the readable value and game units
        // used in this file.
        float forwardSpeed;  // game units
        uint32_t modelFlags;
        size_t puffs;
    } cases[] = {
        {"engine off", false, 1.0f, 3, 0.0f, 0, 0},
        {"full throttle, high gear", true, 1.0f, 3, 0.0f, 0, 1},
        {"full throttle, low gear", true, 1.0f, 1, 0.0f, 0, 2},
        {"twin pipes", true, 1.0f, 3, 0.0f, 1u << 13, 2},
        {"twin pipes, low gear", true, 1.0f, 1, 0.0f, 1u << 13, 3},
        {"no exhaust", true, 1.0f, 1, 0.0f, 1u << 12, 0},
        {"reversing gently", true, -1.0f, 1, 0.0f, 0, 0},
        {"too fast", true, 1.0f, 3, 130.0f / 180.0f, 0, 0},
        {"moving", true, 1.0f, 3, 20.0f / 180.0f, 0, 1},
    };
    for (const auto& c : cases) {
        gHandlingMgr.m_cars[0].m_modelFlags = c.modelFlags;
        CAutomobile* car = MakeCar();
        car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
        car->SetFlag(VEHICLE_FLAG_ENGINE_ON, c.engine);
        car->m_gasPedal = c.gas;
        car->m_currentGear = c.gear;
        // The small sideways part lets the moving case check that the whole velocity is handed to
        // the puff and not just its forward part.
        car->m_moveSpeed = CVector(0.01f, c.forwardSpeed, 0.0f);
        effects = SpecialEffectLog{};
        car->AddExhaust();
        EXPECT_EQ(effects.particles.size(), c.puffs) << c.name;
        for (const auto& p : effects.particles) {
            EXPECT_EQ(p.type, 67) << c.name;
            // A moving car's puffs travel with the car. From a standing one they are blown
            // backwards at 0.03 to 0.06, and as that speed varies a range is checked, widened by a
            // tenth of a percent for rounding.
            if (c.forwardSpeed > 0.0f) {
                EXPECT_EQ(p.velocity, CVector(0.01f, c.forwardSpeed, 0.0f)) << c.name;
            } else {
                EXPECT_LE(p.velocity.y, -0.03f * 0.999f) << c.name;
                EXPECT_GE(p.velocity.y, -0.06f * 1.001f) << c.name;
            }
        }
    }
    info->m_dummyPositions[6] = saved;
}

// Wheels 0 and 2 are the front ones, 1 and 3 the rear. Spinning throws particles even at a
// standstill, rolling needs some speed (4 is too slow, 10 is enough), and a sliding front wheel
// counts only while a rear wheel slides too. A locked wheel can leave a mark without throwing
// anything.
TEST_F(AutomobileSpecialTest, WheelsThrowDustAndLeaveMarksByHowTheyGrip)
{
    // A wet road would change what the wheels throw, so the dry case is set explicitly.
    CWeather::Wetness = 0.0f;
    constexpr uint8_t kGrass = 2, kRoad = 1;
    const struct
    {
        const char* name;
        int32_t wheel;
        int32_t state;
        float s;  // forward speed, km/h-like units
        uint8_t surface;
        bool rearSlides;
        std::vector<int32_t> particles;
        size_t marks;
    } cases[] = {
        {"spinning on a dry road smokes", 0, WHEEL_STATE_SPINNING, 0.0f, kRoad, false, {69, 69, 68}, 1},
        {"spinning on grass throws it at any speed", 2, WHEEL_STATE_SPINNING, 0.0f, kGrass, false,
         {3, 3, 3, 3, 68}, 1},
        {"rolling slowly throws nothing", 1, WHEEL_STATE_NORMAL, 4.0f, kGrass, false, {}, 0},
        {"rolling throws grass", 1, WHEEL_STATE_NORMAL, 10.0f, kGrass, false, {3, 3, 3, 3}, 0},
        {"a sliding front wheel alone throws nothing", 0, WHEEL_STATE_SKIDDING, 10.0f, kGrass, false, {}, 0},
        {"it does while a rear wheel slides", 0, WHEEL_STATE_SKIDDING, 10.0f, kGrass, true, {3, 3, 3, 3, 68}, 1},
        {"a sliding rear wheel", 3, WHEEL_STATE_SKIDDING, 10.0f, kGrass, false, {3, 3, 3, 3, 68}, 1},
        {"a locked wheel nearly stopped only marks", 1, WHEEL_STATE_FIXED, 3.0f, kGrass, false, {}, 1},
    };
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar();
        car->SetStatus(VEHICLE_STATUS_PLAYER);
        car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
        car->m_moveSpeed = CVector(0.0f, c.s / 180.0f, 0.0f);
        // A previous ratio below 1 and a running contact timer make this wheel count as touching
        // the ground. The other wheels keep their defaults and add nothing to the log.
        car->m_prevWheelRatio[c.wheel] = 0.5f;
        car->m_wheelContactTimer[c.wheel] = 4.0f;
        car->m_wheelState[c.wheel] = c.state;
        car->m_wheelContacts[c.wheel].surfaceB = c.surface;
        if (c.rearSlides)
            car->m_wheelState[1] = WHEEL_STATE_SKIDDING;  // in the air: it throws nothing itself
        effects = SpecialEffectLog{};
        car->AddWheelEffects(c.s);
        std::vector<int32_t> types;
        for (const auto& p : effects.particles)
            types.push_back(p.type);
        // Compares the order as well as the types, so a case fails if the same particles come out
        // in another sequence.
        EXPECT_EQ(types, c.particles) << c.name;
        EXPECT_EQ(effects.skidMarks.size(), c.marks) << c.name;
        if (c.marks == 1) {
            // The mark's id is the car's address plus the wheel number, so each wheel extends a
            // mark of its own.
            EXPECT_EQ(effects.skidMarks[0], reinterpret_cast<uintptr_t>(car) + static_cast<uintptr_t>(c.wheel));
        }
    }

    // A burst tyre sparks on the road, more the faster the car goes.
    const struct
    {
        float speed;
        size_t sparks;
    } bursts[] = {{0.05f, 0}, {0.15f, 1}, {0.3f, 2}, {0.5f, 4}};
    for (const auto& b : bursts) {
        CAutomobile* car = MakeCar();
        car->SetStatus(VEHICLE_STATUS_PLAYER);
        // The car moves sideways and AddWheelEffects is given 0 as forward speed, so the number of
        // sparks has to follow from the car's real speed.
        car->m_moveSpeed = CVector(b.speed, 0.0f, 0.0f);
        car->m_prevWheelRatio[2] = 0.5f;
        car->m_wheelContacts[2].surfaceB = kRoad;
        car->m_wheelContacts[2].normal = CVector(0.0f, 0.0f, 1.0f);
        car->m_damage.SetWheelStatus(2, 1);
        effects = SpecialEffectLog{};
        car->AddWheelEffects(0.0f);
        size_t sparks = 0;
        for (const auto& p : effects.particles)
            sparks += p.type == 1;
        EXPECT_EQ(sparks, b.sparks) << b.speed;
    }
}

// The player's car is served in every phase, 99 of the 256 giving a puff at 500 health. Another
// car skips the odd phases and gets 50. At 300 health the smoke changes to type 58 and comes in
// all 256 phases, while at 700 and at 200 none of the expected type appears.
TEST_F(AutomobileSpecialTest, AHurtPetrolEngineSmokesInPuffsAndOnlyEveryOtherFrameForOthers)
{
    // Over a full round of 256 phases (the car's seed walks them) at 500 health.
    const struct
    {
        const char* name;
        bool players;
        float health;
        char engine;
        int32_t type;
        size_t puffs;
    } cases[] = {
        {"the player's car", true, 500.0f, 'P', 33, 16 + 31 + 16 + 36},
        {"another car: even phases only", false, 500.0f, 'P', 33, 8 + 16 + 8 + 18},
        {"healthy", true, 700.0f, 'P', 33, 0},
        {"burning makes no smoke", true, 200.0f, 'P', 58, 0},
        {"badly hurt", true, 300.0f, 'P', 58, 256},
        {"an electric engine sparks", true, 500.0f, 'E', 33, 0},
    };
    for (const auto& c : cases) {
        // The engine type is read from the shared handling record, so it is set anew for every
        // case.
        gHandlingMgr.m_cars[0].m_transmission.m_engineType = c.engine;
        CAutomobile* car = MakeCar();
        if (c.players)
            SeatPlayer(car);
        else
            player.vehicle = nullptr;
        car->m_health = c.health;
        effects = SpecialEffectLog{};
        for (uint32_t seed = 0; seed < 256; ++seed) {
            // The phase depends on the car's seed, so walking the seed through 0 to 255 covers a
            // full round without moving the clock.
            car->m_randomSeed = static_cast<uint16_t>(seed);
            car->AddDamageSmoke();
        }
        size_t puffs = 0;
        for (const auto& p : effects.particles)
            puffs += p.type == c.type;
        EXPECT_EQ(puffs, c.puffs) << c.name;
        if (c.engine == 'E') {
            // The electric car must give off something, which shows that the smoke is replaced and
            // not just missing.
            EXPECT_FALSE(effects.particles.empty()) << c.name;
        }
    }
}

// The three colours belong to fixed places: under the car, left and right, with ids 50, 51 and 52.
// A colour of 0 means no tube. A lone right tube still gets 52, so the ids do not close up over
// gaps.
TEST_F(AutomobileSpecialTest, NeonTubesGlowInTheirOwnColoursUnlessTheCarIsWrecked)
{
    const struct
    {
        const char* name;
        uint32_t colours[3];
        uint8_t status;
        std::vector<uint32_t> ids;
        std::vector<uint32_t> poolColours;
    } cases[] = {
        {"none fitted", {0, 0, 0}, VEHICLE_STATUS_PLAYER, {}, {}},
        {"under and left", {0xFF0000, 0x00FF00, 0}, VEHICLE_STATUS_PLAYER, {50, 51}, {0xFF0000, 0x00FF00}},
        {"only the right side", {0, 0, 0x0000FF}, VEHICLE_STATUS_PLAYER, {52}, {0x0000FF}},
        {"wrecked", {0xFF0000, 0x00FF00, 0x0000FF}, VEHICLE_STATUS_WRECKED, {}, {}},
    };
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar();
        car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
        car->SetStatus(c.status);
        for (int32_t n = 0; n < 3; ++n)
            car->m_neonColours[n] = c.colours[n];
        effects = SpecialEffectLog{};
        car->AddNeonAndShadow();
        const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car));
        std::vector<uint32_t> ids;
        for (uint32_t id : effects.pools)
            ids.push_back(id - key);
        EXPECT_EQ(ids, c.ids) << c.name;
        EXPECT_EQ(effects.poolColours, c.poolColours) << c.name;
    }
}

TEST_F(AutomobileSpecialTest, RotorsTurnByTheRotorSpeedWithinAFullTurn)
{
    // This model flag makes the car a helicopter, whose rotors reuse the wheel fields: the speed
    // in slot 1 turns both rotation 1 and rotation 3.
    gHandlingMgr.m_cars[0].m_modelFlags = 1u << 25;
    CAutomobile* heli = MakeCar();
    heli->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    heli->m_matrix.position = CVector(0.0f, 0.0f, 100.0f);  // too high for dust
    heli->m_wheelSpeed[1] = 0.1f;
    heli->m_wheelRotation[1] = 6.25f;
    heli->m_wheelRotation[3] = 1.0f;
    heli->PreRender();
    // 6.25 + 0.1 = 6.35 passes the full turn of about 6.283, so one turn is taken off and about
    // 0.067 remains.
    EXPECT_NEAR(heli->m_wheelRotation[1], 6.35f - 2.0f * 3.14159265f, 1e-5f);
    EXPECT_NEAR(heli->m_wheelRotation[3], 1.1f, 1e-5f);
}

// The drops are counted per triangle: four each at rain 0.5 and seven each at 1.0, so the two
// triangles give 8 and 14. A speed of 19 still counts as slow and 20 does not.
TEST_F(AutomobileSpecialTest, RainSplashesOnEachTriangleOfASlowCarsBody)
{
    // A flat rectangle at z = 0.9, cut into two triangles along one diagonal.
    CVector roof[4] = {{-0.8f, -1.0f, 0.9f}, {0.8f, -1.0f, 0.9f}, {0.8f, 1.0f, 0.9f}, {-0.8f, 1.0f, 0.9f}};
    CColTriangle triangles[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    // The shared collision model now points at arrays on this test's stack, so the pointers and
    // the count must be cleared before the test returns; the cars are deleted only afterwards.
    carCol.vertices = roof;
    carCol.triangles = triangles;
    carCol.numTriangles = 2;
    // Static so that the lambda below can read it without a capture.
    static bool covered;
    gAutomobileEffectServices.rainReaches = [](const CAutomobile*) { return !covered; };
    const struct
    {
        const char* name;
        float rain, s;
        bool covered;
        size_t drops;
    } cases[] = {
        {"dry", 0.0f, 0.0f, false, 0},        {"drizzle", 0.02f, 0.0f, false, 0},
        {"rain", 0.5f, 0.0f, false, 2 * 4},   {"downpour", 1.0f, 19.0f, false, 2 * 7},
        {"driving through it", 1.0f, 20.0f, false, 0}, {"under a roof", 1.0f, 0.0f, true, 0},
    };
    CAutomobile* car = MakeCar();
    car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    for (const auto& c : cases) {
        CWeather::Rain = c.rain;
        covered = c.covered;
        effects = SpecialEffectLog{};
        car->AddRainOnBody(c.s);
        EXPECT_EQ(effects.particles.size(), c.drops) << c.name;
        for (const auto& p : effects.particles)
            EXPECT_EQ(p.type, 38) << c.name;
    }
    carCol.triangles = nullptr;
    carCol.vertices = nullptr;
    carCol.numTriangles = 0;
}

// From outside, the film jumps straight to 255; from inside the player's own car it fades down to
// 150 and stops there. An alpha of 0 means the film was cleared and is not brought back, and a car
// the player is not in keeps its value.
TEST_F(AutomobileSpecialTest, TheTonerFilmFadesOnlyFromInsideThePlayersCar)
{
    static int32_t mode;
    static bool firstPerson;
    CAutomobile::ms_services.cameraMode = [] { return mode; };
    gAutomobileEffectServices.playerFirstPerson = [] { return firstPerson; };
    // With a step of 2 the film loses exactly one unit per call, from 200 to 199, a change that
    // survives rounding to a byte.
    CTimer::SetTimeStep(2.0f);
    const struct
    {
        const char* name;
        uint32_t toner;
        uint8_t alpha;
        int32_t mode;
        bool firstPerson, players;
        uint8_t after;
    } cases[] = {
        {"no toner", 0, 200, 16, true, true, 200},
        {"seen from outside", 0x11223344, 200, 0, false, true, 255},
        {"from inside", 0x11223344, 200, 16, true, true, 199},
        {"faded as far as it goes", 0x11223344, 150, 16, true, true, 150},
        {"from inside another car", 0x11223344, 200, 16, true, false, 200},
        {"cleared film stays clear", 0x11223344, 0, 0, false, true, 0},
    };
    for (const auto& c : cases) {
        CAutomobile* car = MakeCar();
        if (c.players)
            SeatPlayer(car);
        else
            player.vehicle = nullptr;
        mode = c.mode;
        firstPerson = c.firstPerson;
        car->m_tonerColours[0] = c.toner;
        car->m_tonerAlpha = c.alpha;
        car->UpdateTonerAlpha();
        EXPECT_EQ(car->m_tonerAlpha, c.after) << c.name;
    }
}

// ---- Wheels ----------------------------------------------------------------------

TEST_F(AutomobileSpecialTest, AWheelOffsetMovesTheWheelFramesOnceAndTheWheelsStandAtTheirTravel)
{
    CAutomobile* car = MakeCar();
    // Four different heights, -0.25 to -0.28, so that a wheel placed at another wheel's travel is
    // noticed.
    for (int32_t i = 0; i < kCarWheels; ++i)
        car->m_wheelPosition[i] = -0.25f - 0.01f * static_cast<float>(i);
    const auto x = [car](int32_t node) { return RwFrameGetMatrix(car->m_frames[node])->pos.x; };
    // Index 1 is the rear axle. The offset widens it on both sides, 0.8 + 0.1 = 0.9 on the right
    // and -0.9 on the left.
    car->m_wheelOffset[1] = 0.1f;
    car->PreRender();
    EXPECT_NEAR(x(CAR_WHEEL_RB), 0.9f, 1e-5f);
    EXPECT_NEAR(x(CAR_WHEEL_LB), -0.9f, 1e-5f);
    car->m_wheelOffset[1] = 0.2f;
    car->PreRender();
    // 0.8 + 0.2 and not 0.9 + 0.2: a new offset replaces the old one instead of being added to a
    // frame already moved.
    EXPECT_NEAR(x(CAR_WHEEL_RB), 1.0f, 1e-5f);
    car->PreRender();
    EXPECT_NEAR(x(CAR_WHEEL_RB), 1.0f, 1e-5f) << "not again";
    EXPECT_NEAR(x(CAR_WHEEL_RF), 0.8f, 1e-5f) << "the front offset is its own";
    const struct
    {
        int32_t node, wheel;
    } wheels[] = {{CAR_WHEEL_LF, 0}, {CAR_WHEEL_LB, 1}, {CAR_WHEEL_RF, 2}, {CAR_WHEEL_RB, 3}};
    for (const auto& w : wheels)
        EXPECT_NEAR(RwFrameGetMatrix(car->m_frames[w.node])->pos.z, car->m_wheelPosition[w.wheel], 1e-6f);
}

// The spin is minus the ground speed over the radius: -0.35 / 0.35 = -1 at the front and -0.35 /
// 0.3 = -1.17 at the rear. A spinning wheel turns at -1.1 whatever the ground speed, and a locked
// one stands still.
TEST_F(AutomobileSpecialTest, ATouchingWheelSpinsWithTheGroundSpeedOverItsRadius)
{
    CAutomobile* car = MakeCar();
    car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    car->m_moveSpeed = CVector(0.0f, 0.35f, 0.0f);
    const struct
    {
        int32_t wheel;
        float timer;
        int32_t state;
        float step;
    } cases[] = {
        {0, 4.0f, WHEEL_STATE_NORMAL, -0.35f / 0.35f}, {1, 4.0f, WHEEL_STATE_NORMAL, -0.35f / 0.3f},
        {2, 4.0f, WHEEL_STATE_SPINNING, -1.1f},        {3, 4.0f, WHEEL_STATE_FIXED, 0.0f},
    };
    for (const auto& c : cases) {
        car->m_wheelContactTimer[c.wheel] = c.timer;
        car->m_wheelState[c.wheel] = c.state;
        // Placing the contact at the car's own position makes the speed there the car's plain move
        // speed, with no share from turning.
        car->m_wheelContacts[c.wheel].point = car->m_matrix.position;
    }
    car->UpdateWheelSpin();
    for (const auto& c : cases) {
        EXPECT_NEAR(car->m_wheelSpeed[c.wheel], c.step, 1e-5f) << c.wheel;
        // The rotation starts at 0, so after one call it equals the step.
        EXPECT_NEAR(car->m_wheelRotation[c.wheel], c.step, 1e-5f) << c.wheel;
    }
    // A wheel in the air keeps its spin.
    car->m_wheelContactTimer[0] = 0.0f;
    car->m_wheelSpeed[0] = 0.5f;
    car->UpdateWheelSpin();
    EXPECT_FLOAT_EQ(car->m_wheelSpeed[0], 0.5f);
}

// ---- The frame step ------------------------------------------------------------

TEST_F(AutomobileSpecialTest, TheFrameStepRunsTheSpecialControls)
{
    // Each part sets up one car so that ProcessControl as a whole has to reach the step in
    // question; the exact results of those steps are covered by the tests above. Gravity is off,
    // so the cars do not start to fall.
    CPad* pad = CPad::GetPad(0);
    // Hydraulics fitted: the player's car takes its own lines.
    CAutomobile* lowrider = MakeCar();
    SeatPlayer(lowrider);
    lowrider->SetStatus(VEHICLE_STATUS_PLAYER);
    lowrider->m_physicalFlags.affectedByGravity = 0;
    lowrider->m_hydraulicsInstalled = 1;
    lowrider->ProcessControl();
    EXPECT_TRUE(lowrider->GetFlag(VEHICLE_FLAG_OWN_COL_MODEL));

    // A bus shuts its door window once it ran out.
    DoorLogCar* bus = MakeBus();
    bus->SetStatus(VEHICLE_STATUS_ABANDONED);
    bus->SetFlag(9, true);
    bus->m_physicalFlags.affectedByGravity = 0;
    bus->SetBusDoorTimer(1000, false);
    // Moves the clock exactly to the end of the window, where the doors shut and the window is
    // cleared. The later parts run at this new time.
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 1000);
    bus->ProcessControl();
    EXPECT_EQ(bus->m_busDoorTimerEnd, 0u);

    // Last step's collision hurts.
    CAutomobile* hit = MakeCar();
    hit->SetStatus(VEHICLE_STATUS_ABANDONED);
    hit->m_physicalFlags.affectedByGravity = 0;
    hit->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, true);
    hit->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    // Left in the field as a collision would, because the frame step passes no impulse of its own.
    hit->m_damageImpulse = 250.0f;
    hit->ProcessControl();
    EXPECT_LT(hit->m_health, 1000.0f);

    // A tap on the horn of a police car switches its siren.
    CAutomobile* police = MakeCar(416);
    police->SetStatus(VEHICLE_STATUS_PLAYER);
    police->m_physicalFlags.affectedByGravity = 0;
    // The newest slot is 0, so the two frames before it are slots 4 and 3 across the wrap:
    // released, pressed, released, which is a tap.
    pad->historyIndex = 0;
    pad->stickButtonHistory[0] = 0;
    pad->stickButtonHistory[4] = 1;
    pad->stickButtonHistory[3] = 0;
    police->ProcessControl();
    EXPECT_EQ(police->m_sirenOn, 1);
}

// ---- Water -----------------------------------------------------------------------

TEST_F(AutomobileSpecialTest, ACarUnderWaterSinksSlowlyAndGetsItsBuoyancyBackOnLeaving)
{
    // Flat water at height 0 everywhere, so a car's z is also its height above the surface.
    CBuoyancy::ms_water.getWaterLevel = [](float, float, float, float* level, bool) {
        *level = 0.0f;
        return true;
    };
    CAutomobile* car = MakeCar();
    car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    car->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
    const float m = car->m_mass;
    const float loaded = gHandlingMgr.m_cars[0].m_buoyancy;
    // m / 125 is the buoyancy below which the engine stops. Starting above it keeps that from
    // happening during the cases.
    ASSERT_GT(loaded, m / 125.0f);
    const struct
    {
        const char* name;
        float z;
        bool inWater, deep;
    } cases[] = {{"high and dry", 10.0f, false, false}, {"under", -3.0f, true, true}, {"out again", 10.0f, false, false}};
    // One car goes through the cases in order, because the last one checks that the buoyancy lost
    // while under is given back on leaving the water.
    for (const auto& c : cases) {
        car->m_matrix.position = CVector(0.0f, 0.0f, c.z);
        car->m_moveSpeed = CVector(0.0f, 0.0f, -0.5f);
        // The loss is measured against the value before the call. At a step of 1 it is mass * 0.01
        // / 1250, which for a mass of 1250 would be 0.01.
        const float before = car->m_buoyancy;
        car->ProcessBuoyancy();
        EXPECT_EQ(car->m_flags.bit34 != 0, c.inWater) << c.name;
        EXPECT_EQ(car->GetFlag(31), c.deep) << c.name;
        if (c.deep) {
            EXPECT_GE(car->m_moveSpeed.z, -0.1f) << "deep water slows the fall";
            EXPECT_NEAR(car->m_buoyancy, before - m * 0.01f / 1250.0f, 1e-4f) << c.name;
        } else {
            EXPECT_FLOAT_EQ(car->m_buoyancy, loaded) << c.name;
        }
    }

    // Sunk below floating: the engine stops.
    car->m_matrix.position = CVector(0.0f, 0.0f, -3.0f);
    // Just below the limit of m / 125, so a single step under water is enough to stop the engine.
    car->m_buoyancy = m / 125.0f - 0.5f;
    car->ProcessBuoyancy();
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON));
}

// Players in a car in water deep enough to float it hold their breath: each step there
// takes the time step off it, and once it is gone each takes drowning damage (cause 53), a
// third of the step as a player, until the last of his health goes and he dies at his
// seat. In water too shallow to float the car their breath is left alone.
TEST_F(AutomobileSpecialTest, PlayersInACarInDeepWaterHoldTheirBreathUntilTheyDrown)
{
    CBuoyancy::ms_water.getWaterLevel = [](float, float, float, float* level, bool) {
        *level = 0.0f;
        return true;
    };
    CTimer::SetTimeStep(1.0f);
    CAutomobile* car = MakeCar();
    car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);
    std::unique_ptr<CPlayerPed> driver(new CPlayerPed), passenger(new CPlayerPed);
    // The peds are seated by setting both directions by hand, ped to car here and car to ped
    // below, which skips the entering of the car.
    for (CPlayerPed* ped : {driver.get(), passenger.get()}) {
        ped->m_vehicle = car;
        ped->m_inVehicle = true;
    }
    car->m_driver = driver.get();
    car->m_passengers[0] = passenger.get();
    const struct
    {
        const char* name;
        // With a step of 1, ten steps take 10 off the breath, 1250 to 1240. In the last case the
        // first two of four steps use up the breath and the other two cost 0.33 health each,
        // leaving 99.34.
        float z, wheelRatio, breath, health;
        int32_t steps;
        bool deep;
        float breathAfter, healthAfter;
    } cases[] = {
        {"on its wheels in the shallows", 0.5f, 0.5f, 600.0f, 100.0f, 10, false, 600.0f, 100.0f},
        {"afloat in the sea", -0.5f, 1.0f, 1250.0f, 100.0f, 10, true, 1240.0f, 100.0f},
        {"the last breath", -0.5f, 1.0f, 2.0f, 100.0f, 4, true, 0.0f, 100.0f - 2.0f * 0.33f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (CPlayerPed* ped : {driver.get(), passenger.get()}) {
            ped->m_breath = c.breath;
            ped->m_health = c.health;
        }
        // A ratio of 1 on all wheels means none touches the ground, so the car floats; 0.5 keeps
        // it standing in the shallows.
        for (float& ratio : car->m_wheelRatio)
            ratio = c.wheelRatio;
        for (int32_t i = 0; i < c.steps; ++i) {
            // Position and speed are put back for every step, so that all steps of a case meet the
            // same depth.
            car->m_matrix.position = CVector(0.0f, 0.0f, c.z);
            car->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);
            car->ProcessBuoyancy();
        }
        EXPECT_EQ(car->GetFlag(31), c.deep);
        for (CPlayerPed* ped : {driver.get(), passenger.get()}) {
            EXPECT_FLOAT_EQ(ped->m_breath, c.breathAfter);
            EXPECT_FLOAT_EQ(ped->m_health, c.healthAfter);
        }
    }

    // Breathless with the last of his health: the next step there drowns him at the wheel.
    driver->m_health = 0.2f;
    car->m_matrix.position = CVector(0.0f, 0.0f, -0.5f);
    car->ProcessBuoyancy();
    EXPECT_EQ(driver->m_health, 0.0f);
    EXPECT_TRUE(driver->m_state == PED_STATE_DIE || driver->m_state == PED_STATE_DEAD) << int(driver->m_state);
    EXPECT_EQ(driver->m_lastDamageWeapon, 53u);
    EXPECT_TRUE(driver->m_inVehicle) << "dies in his seat";

    // The peds are freed at the end of this function, before the fixture deletes the car, so both
    // sides let go of each other first.
    car->m_driver = nullptr;
    car->m_passengers[0] = nullptr;
    for (CPlayerPed* ped : {driver.get(), passenger.get()}) {
        ped->m_vehicle = nullptr;
        ped->m_inVehicle = false;
    }
}

// ---- Teleport --------------------------------------------------------------------

TEST_F(AutomobileSpecialTest, ATeleportedCarStandsUprightAndStillWithItsWheelsInTheAir)
{
    CAutomobile* car = MakeCar();
    // Tilted and turned on all three axes, so the checks below show that the heading is reset
    // along with pitch and roll.
    car->m_matrix.SetRotate(0.3f, 0.2f, 1.0f);
    car->m_moveSpeed = CVector(1, 2, 3);
    car->m_turnSpeed = CVector(0.1f, 0, 0);
    // The ratio of a wheel on the ground, which no longer holds at the new place.
    car->m_wheelRatio[2] = 0.4f;
    car->Teleport(CVector(10, 20, 30));
    EXPECT_EQ(car->m_matrix.position, CVector(10, 20, 30));
    EXPECT_NEAR(car->m_matrix.at.z, 1.0f, 1e-6f);
    EXPECT_NEAR(car->m_matrix.up.y, 1.0f, 1e-6f);
    EXPECT_EQ(car->m_moveSpeed, CVector(0, 0, 0));
    EXPECT_EQ(car->m_turnSpeed, CVector(0, 0, 0));
    for (int32_t i = 0; i < kCarWheels; ++i)
        EXPECT_FLOAT_EQ(car->m_wheelRatio[i], 1.0f) << i;
}

}  // namespace
