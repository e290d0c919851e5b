// The car's parts: doors posed by a ped's animation and by the car's motion, the
// component queries, the wheels' collision model, tyres bursting, parts thrown off as
// loose objects, debris, blowing up and repair.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/AutomobileDamage.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/world/Object.h"
#include "tests/support/TestCar.h"
#include "tests/world/PhysicalWorldSupport.h"

namespace {

constexpr int32_t kPartsCarModel = 400;
constexpr int32_t kPartsSixWheelModel = 401;
// Built with the same parts and collision as the sample car, so a test in which the two behave
// differently rests on the model id alone.
constexpr int32_t kPartsTankModel = 432;

// What the effect hooks saw during one test. The counters tell how often a hook ran, and the text
// in steps tells in which order.
struct PartsEffectLog
{
    int32_t explosions = 0;
    int32_t fires = 0;
    int32_t shakes = 0;
    int32_t credits = 0;
    CEntity* culprit = nullptr;
    // Indexed directly by particle type, so a type passed to addParticle must stay below 70. The
    // debris test reads entries 1, 63 and 64.
    int32_t particles[70] = {};
    // The hooks in the order they ran, each with what the car looked like then.
    std::string steps;
};
// The hooks are lambdas that capture nothing, so they reach the running test's log through this
// pointer. It is set before the hooks are installed and cleared after they are taken out.
PartsEffectLog* gPartsLog = nullptr;

// A car model whose wheel, door, bonnet and boot frames each carry one drawn atomic; the
// bonnet has an intact and a damaged atomic.
class AutomobilePartsTest : public PhysicalWorld
{
protected:
    AutomobilePartsTest()
    {
        TestCarEngine_Start();
        // The random state, the count of loose parts and the duty counts are global and the tests
        // change them. They are read here, before the first change, so that the destructor can put
        // them back.
        savedRandom = GetRandomNumberState();
        savedTempObjects = CObject::ms_nNoTempObjects;
        savedDuty[0] = CVehicle::ms_dutyCount[0];
        savedDuty[1] = CVehicle::ms_dutyCount[1];
        CObject::ms_nNoTempObjects = 0;
        // A fixed time other than zero, so that removal times and time stamps can be compared with
        // exact values and a field left at zero stands out.
        CTimer::SetTimeInMilliseconds(100000);

        // The fields are filled in before ConvertDataToGameUnits runs on the entry. Values written
        // after the call would miss the conversion.
        tHandlingData& h = TestSedanHandling(gHandlingMgr.m_cars[0], "TEST_PARTS");
        h.m_dragMult = 2.0f;
        h.m_suspensionDamping = 0.12f;
        h.m_suspensionBias = 0.5f;
        CHandlingMgr::ConvertDataToGameUnits(h);
        gHandlingMgr.m_carCount = 1;

        AddCarModel(kPartsCarModel, false);
        AddCarModel(kPartsSixWheelModel, true);
        AddCarModel(kPartsTankModel, false);

        log = PartsEffectLog{};
        // Tests that need fresh counters assign a new PartsEffectLog to log. The object stays the
        // same, so this pointer remains valid.
        gPartsLog = &log;
        CAutomobile::ms_services.blowUp = [](CVehicle*, CEntity* culprit) {
            ++gPartsLog->explosions;
            gPartsLog->culprit = culprit;
            gPartsLog->steps += "explosion;";
        };
        gAutomobileDamageEffects.setOnFire = [](CVehicle* car, CEntity*, float) {
            ++gPartsLog->fires;
            // The engine flag is written down at the moment of the call, which lets a test prove
            // that the engine was already off when the fire started. The credit hook does the same
            // with the status.
            gPartsLog->steps += std::string("fire engine=") + (car->GetFlag(VEHICLE_FLAG_ENGINE_ON) ? "on;" : "off;");
        };
        gAutomobileDamageEffects.cameraShake = [](float, const CVector&) {
            ++gPartsLog->shakes;
            gPartsLog->steps += "shake;";
        };
        gAutomobileDamageEffects.carBlownUp = [](CVehicle* car, CEntity*) {
            ++gPartsLog->credits;
            gPartsLog->steps += "credit status=" + std::to_string(car->GetStatus()) + ";";
        };
        gAutomobileDamageEffects.isOnScreen = [](const CEntity*) { return true; };
        gAutomobileDamageEffects.addParticle = [](int32_t type, const CVector&, const CVector&, float, int32_t, int32_t,
                                            int32_t) { ++gPartsLog->particles[type]; };
    }

    ~AutomobilePartsTest() override
    {
        // Teardown goes from the dependent to what it depends on: loose parts, cars, their models
        // and last the render engine. The tests keep no list of the parts they throw off, so the
        // whole pool is swept for slots still in use.
        CObjectPool* objects = CPools::GetObjectPool();
        for (int32_t i = 0; i < objects->GetSize(); ++i) {
            if (objects->GetIsFree(i))
                continue;
            CObject* object = objects->GetSlot(i);
            CWorld::Remove(object);
            delete object;
        }
        for (CAutomobile* car : cars) {
            // The list also holds cars that a test never added to the world; Remove is called for
            // those as well.
            CWorld::Remove(car);
            delete car;
        }
        for (int32_t id : {kPartsCarModel, kPartsSixWheelModel, kPartsTankModel}) {
            CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
            // The collision model is a member of this fixture and goes away with it, so the model
            // info, which outlives the test, must let go of it first.
            info->m_colModel = nullptr;
            info->DeleteRwObject();
        }
        // The hooks are reset before gPartsLog is cleared. In the other order a hook that still
        // ran would write through a null pointer.
        CAutomobile::ms_services = CAutomobileServices{};
        AutomobileDamageEffects_Reset();
        gPartsLog = nullptr;
        CObject::ms_nNoTempObjects = savedTempObjects;
        CVehicle::ms_dutyCount[0] = savedDuty[0];
        CVehicle::ms_dutyCount[1] = savedDuty[1];
        SetRandomNumberState(savedRandom);
        rw::Engine::term();
    }

    static RpAtomic* AddAtomic(RpClump* clump, RwFrame* frame, uint32_t visibility, bool drawn)
    {
        // The render flag alone decides whether the atomic is drawn. A hidden one still sits on
        // its frame and in the clump, which is how a part carries its damaged look before it is
        // needed. A visibility of 0 leaves the visibility flags as they are.
        RpAtomic* atomic = RpAtomicCreate();
        RpAtomicSetFrame(atomic, frame);
        RpClumpAddAtomic(clump, atomic);
        RpAtomicSetFlags(atomic, drawn ? rpATOMICRENDER : 0);
        if (visibility)
            EntityVisibility_SetAtomicFlag(atomic, visibility);
        return atomic;
    }

    // Wheels, doors, bonnet and boot, and two middle wheels on a six-wheeler.
    void AddCarModel(int32_t id, bool sixWheels)
    {
        // The bonnet frame gets two atomics. Tests take entry 0 of AtomicFlags as the intact look
        // and entry 1 as the damaged one, so the intact atomic is added first.
        const auto atomics = [](RpClump* clump, RwFrame* frame, const TestCarFrame& f) {
            if (std::strcmp(f.name, "bonnet_dummy") == 0) {
                AddAtomic(clump, frame, 1, true);   // intact
                AddAtomic(clump, frame, 2, false);  // damaged
            } else {
                AddAtomic(clump, frame, 0, true);
            }
        };
        // Tests compare against these offsets, for example -0.9 and 0.5 for the left front door
        // and 0.5 for the height of the bonnet, so a change here has to be carried over.
        // Windscreen and CAR_MISC_B frames are left out on purpose of the checks for missing
        // components.
        std::vector<TestCarFrame> parts = {{"door_lf_dummy", -0.9f, 0.5f, 0.2f},  {"door_rf_dummy", 0.9f, 0.5f, 0.2f},
                                           {"door_lr_dummy", -0.9f, -0.5f, 0.2f}, {"door_rr_dummy", 0.9f, -0.5f, 0.2f},
                                           {"bonnet_dummy", 0.0f, 1.2f, 0.5f},    {"boot_dummy", 0.0f, -1.8f, 0.5f}};
        if (sixWheels) {
            parts.push_back({"wheel_lm_dummy", -0.8f, -0.2f, -0.3f});
            parts.push_back({"wheel_rm_dummy", 0.8f, -0.2f, -0.3f});
        }
        AddTestCarModel(id, carCol, parts, VEHICLE_TYPE_CAR, atomics);
    }

    CAutomobile* MakeCar(int32_t model = kPartsCarModel)
    {
        // The fixture owns the car through the cars list and deletes it at teardown. Every car
        // starts at the same spot and is not yet in the world, so a test that needs it found there
        // has to add it.
        CAutomobile* car = new CAutomobile(model, 1, true);
        cars.push_back(car);
        car->SetPosition(CVector(10.0f, 20.0f, 1.0f));
        // The new position is handed on to the render frames here, since the tests read component
        // positions and door matrices from the frames and no world step runs to do it.
        car->m_matrix.UpdateRW();
        car->UpdateRwFrame();
        return car;
    }

    static std::vector<uint32_t> AtomicFlags(rw::Frame* frame)
    {
        // Collects the render flags of the atomics on one frame. Returning the object keeps the
        // walk going, while FirstVisibility returns null to stop after the first one.
        std::vector<uint32_t> out;
        RwFrameForAllObjects(
            frame,
            [](rw::Object* object, void* data) -> rw::Object* {
                static_cast<std::vector<uint32_t>*>(data)->push_back(
                    RpAtomicGetFlags(reinterpret_cast<RpAtomic*>(object)));
                return object;
            },
            &out);
        return out;
    }

    static uint32_t FirstVisibility(rw::Frame* frame)
    {
        // Stays 0 if the frame carries no atomic, which reads the same as an atomic without
        // visibility flags.
        uint32_t flags = 0;
        RwFrameForAllObjects(
            frame,
            [](rw::Object* object, void* data) -> rw::Object* {
                *static_cast<uint32_t*>(data) = EntityVisibility_GetAtomicFlags(reinterpret_cast<RpAtomic*>(object));
                return nullptr;
            },
            &flags);
        return flags;
    }

    // Tests compare this count before and after an action, so a part thrown off shows up as a
    // difference of 1.
    static int32_t LiveObjects() { return CPools::GetObjectPool()->GetUsedCount(); }

    TestCarCollision sedan;
    // Bound to the member above it, which therefore has to be declared first.
    CColModel& carCol = sedan.col;
    std::vector<CAutomobile*> cars;
    PartsEffectLog log;
    // As a member it is constructed before the constructor body touches the handling table and
    // destroyed after the destructor body has finished.
    SavedHandling savedHandling;
    uint64_t savedRandom = 0;
    uint16_t savedTempObjects = 0;
    int32_t savedDuty[2] = {};
};

// ---- Doors ---------------------------------------------------------------------------

TEST_F(AutomobilePartsTest, PedAnimationsMoveTheDoorWithinTheirWindows)
{
    struct Step
    {
        uint32_t anim;
        float time;
        float ratio;  // expected open ratio after the step
    };
    struct Case
    {
        const char* what;
        float startRatio;
        std::vector<Step> steps;
    };
    // The second row runs the clock back from 0.65 to 0.5 and expects the door to stay half open,
    // since an opening window may only open further. The row with animation 86 is the mirror
    // image: going back from 0.325 to 0.3 must not open the door again. Animation 199 has no
    // window, so the ratio is the time itself.
    const Case cases[] = {
        {"opening window opens to its share", 0.0f, {{76, 0.65f, 0.5f}}},
        {"opening never closes again", 0.0f, {{76, 0.65f, 0.5f}, {76, 0.5f, 0.5f}}},
        {"before the window nothing", 0.0f, {{80, 0.3f, 0.0f}}},
        {"after the window fully open", 0.0f, {{96, 0.95f, 1.0f}}},
        {"closing window closes an open door", 1.0f, {{86, 0.325f, 0.5f}, {86, 0.3f, 0.5f}}},
        {"after the closing window shut", 1.0f, {{102, 0.6f, 0.0f}}},
        {"open then shut", 0.0f, {{88, 0.35f, 0.5f}, {88, 0.775f, 0.5f}, {88, 0.97f, 0.0f}}},
        {"at once", 0.0f, {{98, 0.0f, 1.0f}}},
        {"following the time", 0.0f, {{199, 0.3f, 0.3f}}},
        {"no door animation", 0.4f, {{500, 0.5f, 0.4f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutomobile* car = MakeCar();
        // CAR_DOOR_LF names the frame and 2 the door's entry in m_doors and in the damage record.
        // The two numberings differ, so both are passed.
        car->OpenDoor(nullptr, CAR_DOOR_LF, 2, c.startRatio, false);
        for (const Step& s : c.steps)
            car->ProcessOpenDoor(nullptr, CAR_DOOR_LF, s.anim, s.time);
        const CDoor& door = car->m_doors[2];
        // The steps run one after the other on the same car and only the state after the last one
        // is compared. The ratios of the earlier steps tell what to expect on the way.
        EXPECT_NEAR(door.GetOpenRatio(), c.steps.back().ratio, 1e-4f);
        // The frame shows the hinge's angle about the up axis, in place.
        const RwMatrix* m = RwFrameGetMatrix(car->m_frames[CAR_DOOR_LF]);
        EXPECT_NEAR(m->right.x, std::cos(door.m_angle), 1e-4f);
        EXPECT_NEAR(m->right.y, std::sin(door.m_angle), 1e-4f);
        EXPECT_NEAR(m->pos.x, -0.9f, 1e-5f);
        EXPECT_NEAR(m->pos.y, 0.5f, 1e-5f);
    }
}

TEST_F(AutomobilePartsTest, OpeningDrawsTheDoorFromEverySideAndShuttingEndsItsSwing)
{
    CAutomobile* car = MakeCar();
    rw::Frame* frame = car->m_frames[CAR_DOOR_RF];
    EXPECT_EQ(FirstVisibility(frame) & VISIBILITY_NO_FACING_TEST, 0u);
    car->OpenDoor(nullptr, CAR_DOOR_RF, 3, 0.5f, true);
    EXPECT_NE(FirstVisibility(frame) & VISIBILITY_NO_FACING_TEST, 0u);

    // Status 2 is a door swinging loose. Animation 88 at 0.97 lies behind its closing window,
    // where the table above expects a ratio of 0, so the door ends up shut and its status goes
    // back to 0.
    car->m_damage.SetDoorStatus(3, 2);
    car->ProcessOpenDoor(nullptr, CAR_DOOR_RF, 88, 0.97f);
    EXPECT_TRUE(car->IsDoorClosed(3));
    EXPECT_EQ(car->m_damage.GetDoorStatus(3), 0);
}

TEST_F(AutomobilePartsTest, DoorQueriesAnswerByDoorStateAndPedsGettingIn)
{
    struct Case
    {
        const char* what;
        int32_t door;
        float ratio;
        uint8_t status;
        uint8_t entering;
        bool ready, fullyOpen, closed, missing;
    };
    // The entering value is a set of bits, 1 for door 2 and 8 for door 5. A door is held back only
    // if it is not closed and its own bit is set, so a half open door 2 is not ready with 1 but is
    // ready with 4. A missing door is ready and fully open whatever its bit says, and the bonnet
    // ignores the bits even at 15.
    const Case cases[] = {
        {"closed door", 2, 0.0f, 0, 1, true, false, true, false},
        {"half open, ped getting in", 2, 0.5f, 0, 1, false, false, false, false},
        {"half open, ped at another door", 2, 0.5f, 0, 4, true, false, false, false},
        {"open, ped getting in at rear right", 5, 1.0f, 0, 8, false, true, false, false},
        {"missing door", 4, 0.5f, 3, 2, true, true, false, true},
        {"bonnet ready whatever the peds do", 0, 0.3f, 0, 15, true, false, false, false},
        {"nearly open counts as fully open", 3, 0.7f, 0, 0, true, true, false, false},
        {"door index out of range", 6, 0.0f, 0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutomobile* car = MakeCar();
        // Index 6 is one past the last door and has no entry to open. The queries still receive it
        // and must answer false to all four questions.
        if (c.door < kCarDoors)
            car->m_doors[c.door].Open(c.ratio);
        car->m_damage.SetDoorStatus(c.door, c.status);
        car->m_doorsEntering = c.entering;
        EXPECT_EQ(car->IsDoorReady(c.door), c.ready);
        EXPECT_EQ(car->IsDoorFullyOpen(c.door), c.fullyOpen);
        EXPECT_EQ(car->IsDoorClosed(c.door), c.closed);
        EXPECT_EQ(car->IsDoorMissing(c.door), c.missing);
    }
}

TEST_F(AutomobilePartsTest, DoorPositionsMapToDoors)
{
    struct Case
    {
        int32_t position;
        int32_t door;  // -1: no door at that position
    };
    const Case cases[] = {{CAR_DOOR_RF, 3}, {CAR_DOOR_RR, 5}, {CAR_DOOR_LF, 2}, {CAR_DOOR_LR, 4},
                          {CAR_BONNET, -1}, {7, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CAutomobile* car = MakeCar();
        // Each door is half open with a ped getting in, so none is ready except the one marked
        // missing with status 3. A position that led to the wrong door would therefore answer
        // false. For the positions without a door nothing is missing and both answers are false.
        for (int32_t door = 0; door < kCarDoors; ++door) {
            car->m_damage.SetDoorStatus(door, door == c.door ? 3 : 0);
            car->m_doors[door].Open(0.5f);
        }
        car->m_doorsEntering = 15;
        EXPECT_EQ(car->IsDoorMissingAtPosition(c.position), c.door >= 0);
        EXPECT_EQ(car->IsDoorReadyAtPosition(c.position), c.door >= 0);
    }
}

TEST_F(AutomobilePartsTest, MissingDoorIgnoresAnimationsButIsReadyAndFullyOpen)
{
    CAutomobile* car = MakeCar();
    car->m_damage.SetDoorStatus(4, 3);
    // Animation 98 opens a door at once, as the first door test shows at time 0, so an angle still
    // at 0 proves that the call was ignored.
    car->ProcessOpenDoor(nullptr, CAR_DOOR_LR, 98, 0.5f);
    EXPECT_EQ(car->m_doors[4].m_angle, 0.0f);
    EXPECT_TRUE(car->IsDoorReady(4));
    EXPECT_TRUE(car->IsDoorFullyOpen(4));
}

TEST_F(AutomobilePartsTest, AllDoorsOpenAndCloseAsFarAsTheModelHasDoors)
{
    CVehicleModelInfo* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kPartsCarModel));
    struct Case
    {
        uint8_t modelDoors;
        bool open[kCarDoors];
    };
    // The door count opens doors from index 2 upwards: 1 opens door 2, 2 adds door 3, and 4 adds
    // doors 4 and 5. Indices 0 and 1 stay shut in every row.
    const Case cases[] = {{1, {false, false, true, false, false, false}},
                          {2, {false, false, true, true, false, false}},
                          {4, {false, false, true, true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modelDoors);
        // The count is a property of the model, shared by the cars built from it, and is set
        // before the row's car is made.
        info->m_numDoors = c.modelDoors;
        CAutomobile* car = MakeCar();
        car->OpenAllDoors();
        for (int32_t door = 0; door < kCarDoors; ++door)
            EXPECT_EQ(car->m_doors[door].GetOpenRatio() == 1.0f, c.open[door]) << door;
        car->CloseAllDoors();
        for (int32_t door = 0; door < kCarDoors; ++door)
            EXPECT_TRUE(car->IsDoorClosed(door)) << door;
    }
}

TEST_F(AutomobilePartsTest, SwingingBonnetFliesOffOnlyWhenWideOpenAtSpeed)
{
    struct Case
    {
        float forwardSpeed;
        uint8_t status;
        bool fliesOff;
    };
    // Two things are varied, with the bonnet wide open throughout: at status 2 a speed of 0.5
    // tears it off and 0.3 does not, and an undamaged bonnet stays on even at 0.5.
    const Case cases[] = {{0.5f, 2, true}, {0.3f, 2, false}, {0.5f, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forwardSpeed);
        CAutomobile* car = MakeCar();
        car->m_damage.SetDoorStatus(0, c.status);
        car->m_doors[0].Open(1.0f);
        car->m_doors[0].m_angularSpeed = 0.1f;  // still swinging against its stop
        car->m_moveSpeed = CVector(0.0f, c.forwardSpeed, 0.0f);
        // The door's last seen speed is set equal to the car's, so the step sees no change of
        // speed that could push the bonnet on its hinge.
        car->m_doors[0].m_lastSpeed = car->m_moveSpeed;
        const int32_t before = LiveObjects();
        car->ProcessSwingingDoor(CAR_BONNET, 0);
        EXPECT_EQ(LiveObjects() - before, c.fliesOff ? 1 : 0);
        EXPECT_EQ(car->IsDoorMissing(0), c.fliesOff);
        // Flag 17 goes together with a lost bonnet; RemoveBonnetAfterHit sets it too, and Fix
        // clears it.
        EXPECT_EQ(car->GetFlag(17), c.fliesOff);
        // Both the intact and the damaged look of a lost bonnet are hidden.
        const std::vector<uint32_t> flags = AtomicFlags(car->m_frames[CAR_BONNET]);
        ASSERT_EQ(flags.size(), 2u);
        EXPECT_EQ(flags[0] & rpATOMICRENDER, c.fliesOff ? 0u : uint32_t(rpATOMICRENDER));
        EXPECT_EQ(flags[1] & rpATOMICRENDER, 0u);
    }
}

// ---- Components and the wheels' collision model ----------------------------------------

TEST_F(AutomobilePartsTest, ComponentsAreFoundInTheWorldAndRotatedInPlace)
{
    CAutomobile* car = MakeCar();
    EXPECT_TRUE(car->IsComponentPresent(CAR_WHEEL_LF));
    EXPECT_FALSE(car->IsComponentPresent(CAR_MISC_B));
    EXPECT_FALSE(car->IsComponentPresent(99));

    CVector at(1.0f, 2.0f, 3.0f);
    // The car is not turned, so the expected place is simply its position plus the frame's offset:
    // 10 - 0.8, 20 + 1.3 and 1 - 0.3.
    car->GetComponentWorldPosition(CAR_WHEEL_LF, at);
    EXPECT_NEAR(at.x, 10.0f - 0.8f, 1e-4f);
    EXPECT_NEAR(at.y, 20.0f + 1.3f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f - 0.3f, 1e-4f);

    testing::internal::CaptureStdout();
    // A component the model lacks leaves the caller's vector as it was, so callers keep whatever
    // they put in before. The call also prints the model id and the node number, here 400 and 21,
    // which is why the output is captured.
    CVector untouched(1.0f, 2.0f, 3.0f);
    car->GetComponentWorldPosition(CAR_MISC_B, untouched);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "CarNode missing: 400 21\n");
    EXPECT_EQ(untouched.x, 1.0f);
    EXPECT_EQ(untouched.z, 3.0f);

    // Turning by 90 degrees about the side axis moves the forward axis, called up in an RwMatrix,
    // to (0, 0, 1). The rotation replaces the axes only and the frame keeps its offset of -1.8.
    car->SetComponentRotation(CAR_BOOT, 90.0f, 0.0f, 0.0f);
    const RwMatrix* m = RwFrameGetMatrix(car->m_frames[CAR_BOOT]);
    EXPECT_NEAR(m->up.z, 1.0f, 1e-4f);  // the forward axis turned up
    EXPECT_NEAR(m->pos.y, -1.8f, 1e-5f);
}

TEST_F(AutomobilePartsTest, WheelCollisionModelHasASpherePerWheel)
{
    struct Case
    {
        int32_t model;
        uint32_t modelFlags;
        bool built;
        int16_t spheres;
    };
    const Case cases[] = {{kPartsCarModel, 0, true, 4},
                          {kPartsSixWheelModel, 0, true, 6},
                          {kPartsCarModel, HANDLING_MODEL_HELI, false, 0},
                          {kPartsCarModel, HANDLING_MODEL_PLANE, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        gHandlingMgr.m_cars[0].m_modelFlags = c.modelFlags;
        CAutomobile* car = MakeCar(c.model);
        CColSphere spheres[6];
        CColModel wheels;
        // The spheres live on the stack, so the model must not try to free them. There is room for
        // six, the largest case; when nothing is built the count must stay 0.
        wheels.ownsArrays = false;
        wheels.spheres = spheres;
        EXPECT_EQ(car->BuildWheelColModel(&wheels, true), c.built);
        EXPECT_EQ(wheels.numSpheres, c.spheres);
        if (!c.built)
            continue;
        EXPECT_EQ(wheels.boundingSphere.radius, carCol.boundingSphere.radius);
        // Front-left, rear-left, front-right, rear-right, then the middle pair.
        const uint8_t pieces[6] = {13, 15, 14, 16, 15, 16};
        const float radii[6] = {0.35f, 0.3f, 0.35f, 0.3f, 0.3f, 0.3f};
        for (int32_t i = 0; i < c.spheres; ++i) {
            EXPECT_EQ(spheres[i].piece, pieces[i]) << i;
            EXPECT_EQ(spheres[i].surface, 23) << i;
            EXPECT_NEAR(spheres[i].radius, radii[i], 1e-6f) << i;
        }
        EXPECT_NEAR(spheres[1].center.y, -1.3f, 1e-6f);
        if (c.spheres == 6) {
            EXPECT_NEAR(spheres[5].center.x, 0.8f, 1e-6f);
        }
    }
    // The flags are put back so that cars made from this handling entry afterwards are ordinary
    // cars again.
    gHandlingMgr.m_cars[0].m_modelFlags = 0;
}

// ---- Damage -----------------------------------------------------------------------------

TEST_F(AutomobilePartsTest, BurstTyreBurstsTheNamedWheelOnce)
{
    struct Case
    {
        int32_t model;
        uint8_t position;
        int32_t wheel;  // -1: none bursts
        bool panelsOpen;  // the no-bullet-panels flag cleared: it holds off no aimed tyre shot
    };
    // Positions 13 to 16 are the piece numbers of the wheel spheres. Wheels are counted front
    // left, rear left, front right, rear right, so 14 bursts wheel 2 and 15 bursts wheel 1. A
    // plain wheel number such as 1 is taken as it stands, 9 names no wheel, and the tank's tyres
    // do not burst.
    const Case cases[] = {{kPartsCarModel, 13, 0, false}, {kPartsCarModel, 14, 2, false},
                          {kPartsCarModel, 15, 1, false}, {kPartsCarModel, 16, 3, false},
                          {kPartsCarModel, 1, 1, false},  {kPartsCarModel, 9, -1, false},
                          {kPartsTankModel, 13, -1, false}, {kPartsCarModel, 13, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.position));
        CAutomobile* car = MakeCar(c.model);
        if (c.panelsOpen)
            car->SetFlag(VEHICLE_FLAG_NO_BULLET_PANELS, false);
        // The car starts as an undisturbed AI car so that the change to VEHICLE_STATUS_AI_HIT can
        // be seen. It must come only with a tyre that really burst.
        car->SetStatus(VEHICLE_STATUS_AI);
        car->BurstTyre(c.position, false);
        for (int32_t wheel = 0; wheel < kCarWheels; ++wheel)
            EXPECT_EQ(car->m_damage.GetWheelStatus(wheel), wheel == c.wheel ? 1 : 0) << wheel;
        EXPECT_EQ(car->GetStatus(), c.wheel >= 0 ? VEHICLE_STATUS_AI_HIT : VEHICLE_STATUS_AI);
        // A burst tyre stays as it is; so does a car already hit.
        car->SetStatus(VEHICLE_STATUS_AI);
        car->BurstTyre(c.position, false);
        EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_AI);
    }
}

// A shot through the windscreen takes its panel (4) one step worse; the step that cracks
// it (2) is taken twice, so a scratched windscreen shatters at once. A shattered one stays.
TEST_F(AutomobilePartsTest, AShotThroughTheWindscreenTakesItsPanelAStepOrTwoWorse)
{
    CAutomobile* car = MakeCar();
    const uint32_t after[] = {1, 3, 3};
    for (uint32_t want : after) {
        // The third shot finds the panel at 3 and changes nothing, yet the call still returns
        // true, so the result does not tell whether the damage grew.
        EXPECT_TRUE(car->DamageWindscreenByShot());
        EXPECT_EQ(car->m_damage.GetPanelStatus(4), want);
        for (int32_t panel : {0, 1, 2, 3, 5, 6})
            EXPECT_EQ(car->m_damage.GetPanelStatus(panel), 0u) << panel;
    }
}

// A part shows the look of its status: intact, the damaged form while damaged (1, 2), and
// a missing part is left as it was (hidden when it came off). A hard blow at the bonnet's
// piece damages it and shows it so.
TEST_F(AutomobilePartsTest, APartShowsTheLookOfItsDamage)
{
    struct Case
    {
        uint8_t status;
        bool intactShown, damagedShown;
    } const table[] = {{0, true, false}, {1, false, true}, {2, false, true}, {3, true, false}};
    for (const Case& c : table) {
        SCOPED_TRACE(int(c.status));
        CAutomobile* car = MakeCar();
        // The status is written straight into the damage record, so no part comes off. That is why
        // the row with status 3 still shows the intact bonnet: UpdateDamageLook leaves the atomics
        // of a missing part alone.
        car->m_damage.SetDoorStatus(0, c.status);
        car->UpdateDamageLook();
        const std::vector<uint32_t> bonnet = AtomicFlags(car->m_frames[CAR_BONNET]);
        ASSERT_EQ(bonnet.size(), 2u);
        EXPECT_EQ((bonnet[0] & rpATOMICRENDER) != 0, c.intactShown);
        EXPECT_EQ((bonnet[1] & rpATOMICRENDER) != 0, c.damagedShown);
    }

    CAutomobile* car = MakeCar();
    car->m_matrix.SetRotate(0.0f, 0.0f, 0.0f);  // upright: its parts take the knock
    gHandlingMgr.m_cars[0].m_collisionDamageMult = 1.0f;
    car->ApplyPieceDamage(1, 400.0f);
    EXPECT_EQ(car->m_damage.GetDoorStatus(0), 1);
    const std::vector<uint32_t> bonnet = AtomicFlags(car->m_frames[CAR_BONNET]);
    EXPECT_EQ(bonnet[0] & rpATOMICRENDER, 0u);
    EXPECT_NE(bonnet[1] & rpATOMICRENDER, 0u);
}

TEST_F(AutomobilePartsTest, LoosePartsLiveShorterInABusySceneAndStopAtForty)
{
    struct Case
    {
        uint16_t alreadyLoose;
        int32_t livesMs;  // 0: no part
    };
    // The rows sit on both sides of each limit: up to 9 loose parts a new one lives 20 seconds,
    // from 10 to 19 it lives 10, and from 20 to 39 it lives 4. At 40 no part is made and the
    // caller gets null.
    const Case cases[] = {{0, 20000}, {9, 20000}, {10, 10000}, {19, 10000}, {20, 4000}, {39, 4000}, {40, 0}};
    CAutomobile* car = MakeCar();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alreadyLoose);
        // Overwritten for each row, so the parts thrown off by earlier rows do not count.
        CObject::ms_nNoTempObjects = c.alreadyLoose;
        CObject* part = car->SpawnFlyingComponent(CAR_DOOR_LF, 2);
        ASSERT_EQ(part != nullptr, c.livesMs != 0);
        if (!part)
            continue;
        EXPECT_EQ(part->m_removalTime, CTimer::GetTimeInMilliseconds() + static_cast<uint32_t>(c.livesMs));
        EXPECT_EQ(CObject::ms_nNoTempObjects, c.alreadyLoose + 1);
    }
}

TEST_F(AutomobilePartsTest, LoosePartTakesItsKindsModelAndThePartsPlace)
{
    struct Case
    {
        int32_t node;
        uint32_t kind;
        int32_t model;
        float centreY;
        float turnMass;
    };
    // The kind, not the node, picks the loose model and its balance: kinds 2, 3 and 4 shift the
    // centre of mass along the car, and the wheel, kind 1, has a turn mass of 5 where the others
    // have 25. The last three values of the windscreen row are not compared, as that call returns
    // null.
    const Case cases[] = {{CAR_WINDSCREEN, 1, 377, 0.0f, 5.0f}, {CAR_DOOR_LF, 0, 375, 0.0f, 25.0f},
                          {CAR_WHEEL_RB, 1, 379, 0.0f, 5.0f},    {CAR_DOOR_RF, 2, 374, -0.5f, 25.0f},
                          {CAR_BONNET, 3, 377, 0.4f, 25.0f},     {CAR_BOOT, 4, 378, -0.3f, 25.0f},
                          {CAR_DOOR_LR, 7, 376, 0.0f, 25.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        CAutomobile* car = MakeCar();
        if (c.node == CAR_WINDSCREEN) {
            // This car has no windscreen frame: nothing is thrown.
            EXPECT_EQ(car->SpawnFlyingComponent(c.node, c.kind), nullptr);
            continue;
        }
        // A colour chosen by the test, so that the part's colour below can only match by being
        // taken from this car.
        car->m_colour1 = 7;
        CObject* part = car->SpawnFlyingComponent(c.node, c.kind);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->m_modelIndex, c.model);
        EXPECT_NEAR(part->m_centreOfMass.y, c.centreY, 1e-6f);
        EXPECT_EQ(part->m_turnMass, c.turnMass);
        EXPECT_EQ(part->m_creator, OBJECT_CREATOR_TEMPORARY);
        EXPECT_EQ(part->m_colour1, 7);
        EXPECT_EQ(part->m_refModelIndex, kPartsCarModel);
        CVector frameAt;
        car->GetComponentWorldPosition(c.node, frameAt);
        EXPECT_NEAR(part->GetPosition().x, frameAt.x, 1e-4f);
        EXPECT_NEAR(part->GetPosition().y, frameAt.y, 1e-4f);
    }
}

// A part thrown off a car is drawn in the car's colours: its paint materials (keyed in
// the model) wear the car's first and second colour while the part draws, and are keyed
// again afterwards for the next user of the model.
TEST_F(AutomobilePartsTest, LoosePartIsDrawnInTheCarsColours)
{
    // Static because the render callback further down captures nothing and needs somewhere to
    // write. It outlives the test body, hence the clear before use.
    static std::vector<rw::RGBA> drawn;
    drawn.clear();
    // Puts the global colour table back when the test leaves its scope, also when a failed ASSERT
    // returns early. The saved block is 12 bytes, the three neighbouring rows 7, 8 and 9, though
    // only 7 and 9 are changed.
    struct TableKept {
        uint8_t saved[3][4];  // rows 7 to 9
        TableKept() { std::memcpy(saved, CVehicleModelInfo::ColourTable[7], sizeof saved); }
        ~TableKept() { std::memcpy(CVehicleModelInfo::ColourTable[7], saved, sizeof saved); }
    } kept;
    const uint8_t colours[2][4] = {{10, 20, 30, 255}, {40, 50, 60, 255}};
    std::memcpy(CVehicleModelInfo::ColourTable[7], colours[0], 4);
    std::memcpy(CVehicleModelInfo::ColourTable[9], colours[1], 4);
    CAutomobile* car = MakeCar();
    car->m_colour1 = 7;
    car->m_colour2 = 9;
    CObject* part = car->SpawnFlyingComponent(CAR_DOOR_LF, 0);
    ASSERT_NE(part, nullptr);
    // Checked before the cast below, which is valid only if the part's render object is an atomic
    // and not a clump.
    ASSERT_EQ(part->m_rwObject->type, rw::OBJTYPE_ATOMIC);
    auto* atomic = reinterpret_cast<RpAtomic*>(part->m_rwObject);

    // The first key stands for the car's first colour and the second for its second. The grey one
    // is no key and must pass through the draw unchanged.
    const rw::RGBA keys[] = {{60, 255, 0, 255}, {255, 0, 175, 255}, {90, 90, 90, 255}};
    rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
    for (const rw::RGBA& key : keys) {
        rw::Material* material = rw::Material::create();
        material->color = key;
        geometry->addMaterial(material);
        // Drops the test's own reference; the geometry holds one of its own. The same goes for the
        // geometry once the atomic has it.
        material->destroy();
    }
    RpAtomicSetGeometry(atomic, geometry, 0);
    geometry->destroy();
    // Replaces the actual drawing and notes the material colours as they are at that moment. The
    // swap of colours lasts only for the draw, so it could not be seen from outside.
    RpAtomicSetRenderCallBack(atomic, [](RpAtomic* a) -> RpAtomic* {
        rw::Geometry* g = RpAtomicGetGeometry(a);
        for (int32_t i = 0; i < g->numMaterials; ++i)
            drawn.push_back(g->materials[i]->color);
        return a;
    });

    part->Render();
    const rw::RGBA expected[] = {{10, 20, 30, 255}, {40, 50, 60, 255}, {90, 90, 90, 255}};
    ASSERT_EQ(drawn.size(), std::size(expected));
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(drawn[i].red, expected[i].red);
        EXPECT_EQ(drawn[i].green, expected[i].green);
        EXPECT_EQ(drawn[i].blue, expected[i].blue);
        const rw::RGBA after = RpAtomicGetGeometry(atomic)->materials[i]->color;
        EXPECT_EQ(after.red, keys[i].red) << "keyed again after the draw";
        EXPECT_EQ(after.green, keys[i].green);
        EXPECT_EQ(after.blue, keys[i].blue);
    }

    // Without the car's colours (any other object of the model) the keys are drawn.
    drawn.clear();
    part->m_objectFlags.hasVehicleColours = 0;
    part->Render();
    ASSERT_EQ(drawn.size(), std::size(keys));
    EXPECT_EQ(drawn[0].green, 255);
    EXPECT_EQ(drawn[1].blue, 175);
}

TEST_F(AutomobilePartsTest, CollisionDebrisGrowsWithTheImpulse)
{
    struct Case
    {
        float impulse;
        bool onScreen;
        int32_t sparks, dust, chips;
    };
    // The rows fit impulse / 20 + 4 sparks, impulse / 20 + 2 dust and impulse / 50 + 1 chips, with
    // the divisions cut towards zero and a negative count drawing nothing. So 100 gives 9, 7 and
    // 3, and -45 gives -2 + 4 = 2 sparks, no dust and 1 chip. Off the screen nothing is drawn at
    // any impulse.
    const Case cases[] = {{100.0f, true, 9, 7, 3}, {0.0f, true, 4, 2, 1},   {-20.0f, true, 3, 1, 1},
                          {-45.0f, true, 2, 0, 1}, {-60.0f, true, 1, 0, 0}, {100.0f, false, 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.impulse);
        log = PartsEffectLog{};
        // The unary plus turns each lambda into a plain function pointer. Two lambdas have
        // different types, and the conditional needs one common type.
        gAutomobileDamageEffects.isOnScreen = c.onScreen ? +[](const CEntity*) { return true; }
                                                   : +[](const CEntity*) { return false; };
        CAutomobile* car = MakeCar();
        car->AddCollisionDebris(CVector(0, 0, 0), c.impulse);
        EXPECT_EQ(log.particles[1], c.sparks);
        EXPECT_EQ(log.particles[63], c.dust);
        EXPECT_EQ(log.particles[64], c.chips);
    }
}

TEST_F(AutomobilePartsTest, BonnetHitOffOnlyWhenSwingingWide)
{
    struct Case
    {
        uint8_t status;
        float ratio;
        bool removed;
    };
    // Status and opening must both fit: at status 2 a ratio of 0.5 is enough and 0.3 is not, while
    // an undamaged bonnet stays on even at 0.9. Unlike ProcessSwingingDoor, the car's speed plays
    // no part here, as these cars stand still.
    const Case cases[] = {{2, 0.5f, true}, {2, 0.3f, false}, {0, 0.9f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        CAutomobile* car = MakeCar();
        car->m_damage.SetDoorStatus(0, c.status);
        car->m_doors[0].Open(c.ratio);
        // A full scene: the bonnet is still lost, only the loose part is missing.
        CObject::ms_nNoTempObjects = 40;
        car->RemoveBonnetAfterHit();
        EXPECT_EQ(car->IsDoorMissing(0), c.removed);
        EXPECT_EQ(car->GetFlag(17), c.removed);
        EXPECT_EQ(AtomicFlags(car->m_frames[CAR_BONNET])[0] & rpATOMICRENDER,
                  c.removed ? 0u : uint32_t(rpATOMICRENDER));
    }
}

TEST_F(AutomobilePartsTest, OnlyTheTankThatCanBeDamagedBlowsUp)
{
    struct Case
    {
        const char* what;
        int32_t model;
        bool canBeDamaged;
    };
    // Each row misses one condition at least: the wrong model, or a tank that cannot be damaged.
    // The pairing that does blow up has its own test below.
    const Case cases[] = {
        {"the sample car", kPartsCarModel, true},
        {"the sample car that cannot be damaged", kPartsCarModel, false},
        {"another car", kPartsSixWheelModel, true},
        {"the tank that cannot be damaged", kPartsTankModel, false},
    };
    for (const Case& c : cases) {
        CAutomobile* car = MakeCar(c.model);
        CWorld::Add(car);
        car->SetFlag(VEHICLE_FLAG_CAN_BE_DAMAGED, c.canBeDamaged);
        car->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
        car->m_health = 10.0f;
        // The culprit made in the next call is a car and takes no slot in the object pool, so the
        // count would change only through a part thrown off.
        const int32_t objectsBefore = LiveObjects();

        car->BlowUp(MakeCar(), false);

        // A new car already has this status, so together with the untouched health, engine and
        // wheel it shows that BlowUp returned without doing anything.
        EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_AI) << c.what;
        EXPECT_EQ(car->m_health, 10.0f) << c.what;
        EXPECT_TRUE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON)) << c.what;
        EXPECT_EQ(car->m_damage.GetWheelStatus(0), 0) << c.what;
        EXPECT_EQ(LiveObjects(), objectsBefore) << c.what;
        EXPECT_EQ(log.steps, "") << c.what;
    }
}

TEST_F(AutomobilePartsTest, TheSampleCarAtNoHealthIsLeftStanding)
{
    CAutomobile* car = MakeCar();
    CWorld::Add(car);
    car->m_health = 10.0f;
    // A damage of 100 against a health of 10 must stop at 0 and not go to -90. BlowUp refuses this
    // model, so the car is left at no health without being wrecked.
    car->ApplyWeaponDamage(MakeCar(), 22, 100.0f, 0.0f, 0.0f);
    EXPECT_EQ(car->m_health, 0.0f);
    EXPECT_NE(car->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(log.steps, "");
}

TEST_F(AutomobilePartsTest, TheTankBlowsUpThroughItsStepsInOrder)
{
    CAutomobile* car = MakeCar(kPartsTankModel);
    CWorld::Add(car);
    CAutomobile* culprit = MakeCar();
    // The flag and the count belong together: a car with the flag is one of those counted.
    // Wrecking it must clear the flag and take the count from 3 to 2.
    car->SetFlag(VEHICLE_FLAG_DUTY_1, true);
    CVehicle::ms_dutyCount[0] = 3;
    car->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
    car->SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    car->m_bombTimer = 500;
    car->m_health = 10.0f;
    const int32_t objectsBefore = LiveObjects();

    car->BlowUp(culprit, false);

    // Credited before the car is wrecked; the fire and the explosion come last, once the
    // engine is off.
    EXPECT_EQ(log.steps, "credit status=" + std::to_string(VEHICLE_STATUS_AI) + ";shake;fire engine=off;explosion;");
    EXPECT_EQ(log.culprit, culprit);
    EXPECT_EQ(car->GetStatus(), VEHICLE_STATUS_WRECKED);
    EXPECT_EQ(car->m_health, 0.0f);
    EXPECT_EQ(car->m_bombTimer, 0);
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_ENGINE_ON));
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_LIGHTS_ON));
    EXPECT_FALSE(car->GetFlag(VEHICLE_FLAG_DUTY_1));
    EXPECT_EQ(CVehicle::ms_dutyCount[0], 2);
    // The car was at rest, so the whole upward speed comes from the explosion's push.
    EXPECT_NEAR(car->m_moveSpeed.z, 0.13f, 1e-6f);
    EXPECT_EQ(car->m_timeStamp, CTimer::GetTimeInMilliseconds());
    // The front-left wheel flies off: a loose wheel, the car's own hidden.
    EXPECT_EQ(LiveObjects() - objectsBefore, 1);
    EXPECT_EQ(AtomicFlags(car->m_frames[CAR_WHEEL_LF])[0] & rpATOMICRENDER, 0u);
    // Status 2 is a wheel that is gone, while a burst tyre has status 1.
    EXPECT_EQ(car->m_damage.GetWheelStatus(0), 2);
}

TEST_F(AutomobilePartsTest, FixMakesAWreckWholeAgain)
{
    CAutomobile* car = MakeCar();
    // Status 2 and a wide open bonnet have to be set first, or RemoveBonnetAfterHit would leave it
    // on. Together the steps leave a lost bonnet, a burst tyre on wheel 3 (position 16), a turned
    // bonnet frame and a ruined panel for Fix to undo.
    car->m_damage.SetDoorStatus(0, 2);
    car->m_doors[0].Open(1.0f);
    car->RemoveBonnetAfterHit();
    car->BurstTyre(16, false);
    car->SetComponentRotation(CAR_BONNET, 30.0f, 0.0f, 0.0f);
    car->m_damage.SetPanelStatus(2, 3);

    car->Fix();

    EXPECT_FALSE(car->GetFlag(17));
    for (int32_t door = 0; door < kCarDoors; ++door)
        EXPECT_EQ(car->m_damage.GetDoorStatus(door), 0) << door;
    for (int32_t wheel = 0; wheel < kCarWheels; ++wheel)
        EXPECT_EQ(car->m_damage.GetWheelStatus(wheel), 0) << wheel;
    EXPECT_EQ(car->m_damage.GetPanelStatus(2), 0u);
    const std::vector<uint32_t> bonnet = AtomicFlags(car->m_frames[CAR_BONNET]);
    EXPECT_NE(bonnet[0] & rpATOMICRENDER, 0u);  // intact look shown
    EXPECT_EQ(bonnet[1] & rpATOMICRENDER, 0u);  // damaged look hidden
    // Only the turn of 30 degrees is undone: the forward axis is back at 1 along y, while the
    // frame keeps the height of 0.5 that the model gave it.
    const RwMatrix* m = RwFrameGetMatrix(car->m_frames[CAR_BONNET]);
    EXPECT_NEAR(m->up.y, 1.0f, 1e-6f);
    EXPECT_NEAR(m->pos.z, 0.5f, 1e-6f);
}

TEST_F(AutomobilePartsTest, RemovedVehicleIsNoLongerGroundUnderTheWheels)
{
    CAutomobile* car = MakeCar();
    CAutomobile* below = MakeCar();
    CAutomobile* other = MakeCar();
    car->m_wheelGroundEntity[1] = below;
    // The address of the pointer is registered with the car it points at, so that car knows about
    // the reference. Each assignment here is followed by its registration.
    below->RegisterReference(&car->m_wheelGroundEntity[1]);
    car->m_wheelGroundEntity[3] = other;
    other->RegisterReference(&car->m_wheelGroundEntity[3]);
    // Only pointers to the given vehicle are cleared. Wheel 3 stands on another car and must keep
    // it.
    car->RemoveRefsToVehicle(below);
    EXPECT_EQ(car->m_wheelGroundEntity[1], nullptr);
    EXPECT_EQ(car->m_wheelGroundEntity[3], other);
}

TEST_F(AutomobilePartsTest, DriverCommentsWaitForTheirDelay)
{
    struct Case
    {
        const char* what;
        uint16_t alarm;
        uint32_t horn;
        int8_t delay;
        int8_t delayAfter;
    };
    // An alarm value of 65535 means an alarm without end and does not hold the countdown, whereas
    // 500 is one that is running and does. A sounding horn holds it too, and the delay stays at 3.
    const Case cases[] = {{"counts down", 0, 0, 3, 2},
                          {"quiet while the alarm runs", 500, 0, 3, 3},
                          {"endless alarm counts down", 65535, 0, 3, 2},
                          {"quiet while the horn sounds", 0, 10, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutomobile* car = MakeCar();
        car->m_alarmTimer = c.alarm;
        car->m_hornTimer = c.horn;
        car->m_commentDelay = c.delay;
        car->UpdateDriverComment();
        EXPECT_EQ(car->m_commentDelay, c.delayAfter);
        EXPECT_EQ(car->m_hornTimer, c.horn);
    }
}

// ---- Drawing and collision ----------------------------------------------------------------

TEST_F(AutomobilePartsTest, RotorBladesFadeBetweenStillAndBlurredWithTheRotorSpeed)
{
    struct Case
    {
        float rotorSpeed;
        int32_t still, fast;
    };
    // Outside 0 to 0.22 the alphas stay at their end values. Halfway, at 0.11, the fade is not
    // half done: the numbers fit a share of 0.35, with 255 * 0.65 cut to 165 for the still blades
    // and 150 * 0.35 cut to 52 for the blurred ones.
    const Case cases[] = {{-0.1f, 255, 0}, {0.0f, 255, 0}, {0.11f, 165, 52}, {0.22f, 0, 150}, {1.0f, 0, 150}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotorSpeed);
        // Starting at -1, which no row expects, shows that both outputs are written at every
        // speed.
        int32_t still = -1;
        int32_t fast = -1;
        CAutomobile::GetRotorBladeAlphas(c.rotorSpeed, still, fast);
        EXPECT_EQ(still, c.still);
        EXPECT_EQ(fast, c.fast);
    }
}

TEST_F(AutomobilePartsTest, RotorCarDrawsItsBladesWithTheirAlpha)
{
    for (const bool rotor : {true, false}) {
        SCOPED_TRACE(rotor);
        gHandlingMgr.m_cars[0].m_modelFlags = rotor ? uint32_t(HANDLING_MODEL_HELI) : 0u;
        CAutomobile* car = MakeCar();
        rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
        rw::Material* material = rw::Material::create();
        geometry->addMaterial(material);
        material->destroy();
        RpAtomic* blade = RpAtomicCreate();
        RpAtomicSetGeometry(blade, geometry, 0);
        geometry->destroy();
        // On a rotor craft the atomics on the boot frame are the still blades, so the blade goes
        // there. It is only put on the frame and not added to the car's clump.
        RpAtomicSetFrame(blade, car->m_frames[CAR_BOOT]);
        // This entry serves as the rotor speed. The table above gives 165 for the still blades at
        // 0.11; a car without a rotor must leave the material at 255.
        car->m_wheelSpeed[1] = 0.11f;
        car->Render();
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(geometry, 0))->alpha, rotor ? 165 : 255);
        // The clump does not know the blade, so deleting the car would not free it. It also holds
        // the last reference to the geometry, so the alpha has to be read before this point.
        RpAtomicSetFrame(blade, nullptr);
        RpAtomicDestroy(blade);
    }
    gHandlingMgr.m_cars[0].m_modelFlags = 0;
}

// A thin slab of two triangles (z = 0) as a model, for the car to stand on.
class AutomobileContactTest : public AutomobilePartsTest
{
protected:
    static constexpr int32_t kSlabCarModel = 402;

    AutomobileContactTest()
    {
        // The vertices and triangles are arrays inside the fixture, so the model must not free
        // them.
        slabCol.ownsArrays = false;
        slabCol.vertices = slabVertices;
        slabCol.triangles = slabTriangles;
        slabCol.numTriangles = 2;
        slabCol.boundingBox.min = CVector(-5, -5, -0.5f);
        slabCol.boundingBox.max = CVector(5, 5, 0.5f);
        slabCol.boundingSphere.center = CVector(0, 0, 0);
        // Large enough for the corners of the box, which lie about 7.09 from the centre, the root
        // of 25 + 25 + 0.25.
        slabCol.boundingSphere.radius = 7.2f;
        CVehicleModelInfo* info = CModelInfo::AddVehicleModel(kSlabCarModel);
        info->m_vehicleType = VEHICLE_TYPE_CAR;
        // A clump with a bare frame is enough: the slab is there to be hit, and has no parts to
        // draw.
        info->m_clump = RpClumpCreate();
        RpClumpSetFrame(info->m_clump, RwFrameCreate());
        info->m_colModel = &slabCol;
    }

    ~AutomobileContactTest() override
    {
        // The base destructor releases its own three models only. This one is released here, which
        // runs before the base and so before the render engine ends.
        CBaseModelInfo* info = CModelInfo::GetModelInfo(kSlabCarModel);
        info->m_colModel = nullptr;
        info->DeleteRwObject();
        slabCol.RemoveTrianglePlanes();
    }

    // A car whose wheel lines reach the slab below it.
    CAutomobile* CarOver(CEntity* below)
    {
        CAutomobile* car = MakeCar();
        // The car hangs 0.3 above the slab and its wheel ratios start at 1, the value of a wheel
        // in the air. Any ratio below 1 after the collision must then come from a wheel line that
        // met the slab.
        car->SetPosition(below->GetPosition() + CVector(0, 0, 0.3f));
        for (float& ratio : car->m_wheelRatio)
            ratio = 1.0f;
        return car;
    }

    CVector slabVertices[4] = {{-5, -5, 0}, {5, -5, 0}, {5, 5, 0}, {-5, 5, 0}};
    // The two triangles share the diagonal from vertex 0 to vertex 2 and together cover the 10 by
    // 10 square, so there is no gap under a wheel.
    CColTriangle slabTriangles[2] = {{0, 2, 1, 1}, {0, 3, 2, 1}};
    CColModel slabCol;
};

TEST_F(AutomobileContactTest, OnlyCarsNotDrivenByTheAiAreMarkedMovedByACollision)
{
    for (const uint8_t status : {VEHICLE_STATUS_PLAYER, VEHICLE_STATUS_AI, VEHICLE_STATUS_AI_HIT}) {
        SCOPED_TRACE(static_cast<int>(status));
        CAutomobile* slab = MakeCar(kSlabCarModel);
        CAutomobile* car = CarOver(slab);
        car->SetStatus(status);
        CColPoint points[kPhysicalMaxPairContacts];
        car->ProcessEntityCollision(slab, points);
        // VEHICLE_STATUS_AI_HIT counts as no longer driven by the AI here, so such a car is marked
        // just like the player's.
        EXPECT_EQ(car->GetFlag(VEHICLE_FLAG_MOVED_BY_COLLISION), status != VEHICLE_STATUS_AI);
    }
}

TEST_F(AutomobileContactTest, WheelsStandOnAVehicleButNotOnAPedOrATowingPartner)
{
    struct Case
    {
        const char* what;
        bool ped;
        bool towing;
        bool wheelsOnIt;
    };
    const Case cases[] = {{"vehicle below", false, false, true},
                          {"ped below", true, false, false},
                          {"trailer below", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutomobile* slab = MakeCar(kSlabCarModel);
        // The slab is a car throughout; only its type is changed for the one call, since the
        // collision code goes by the type. It is changed back before the checks, as teardown must
        // treat it as the car it is.
        if (c.ped)
            slab->SetType(ENTITY_TYPE_PED);
        CAutomobile* car = CarOver(slab);
        if (c.towing)
            car->m_trailer = slab;
        CColPoint points[kPhysicalMaxPairContacts];
        car->ProcessEntityCollision(slab, points);
        if (c.ped)
            slab->SetType(ENTITY_TYPE_VEHICLE);
        for (int32_t wheel = 0; wheel < kCarWheels; ++wheel) {
            EXPECT_EQ(car->m_wheelRatio[wheel] < 1.0f, c.wheelsOnIt) << wheel;
            EXPECT_EQ(car->m_wheelGroundEntity[wheel] == slab, c.wheelsOnIt) << wheel;
        }
        // What the test switched off for the pair is back.
        EXPECT_EQ(carCol.numLines, kCarWheels);
        EXPECT_EQ(slabCol.numTriangles, 2);
        // Cleared by hand so that the car holds no pointer to the slab when the two are deleted.
        car->m_trailer = nullptr;
    }
}

// ---- Wheels over peds -----------------------------------------------------------------------

TEST_F(AutomobilePartsTest, WheelsRunningOverAPedGetBloodyAndLiftTheCar)
{
    struct Case
    {
        const char* what;
        float speedX;
        float ratio;
        uint8_t alreadyBloody;
        bool bloodOn;
        float mass;
        bool bloody, lifted;
    };
    // Blood and lift are decided apart. With blood off the car is still lifted, and a car of mass
    // 400 gets a bloody wheel without being lifted. A wheel that is already bloody does not lift
    // the car a second time, and at a speed of 0.2 or with the wheel in the air nothing happens.
    const Case cases[] = {
        {"moving car", 0.3f, 0.5f, 0, true, 1400.0f, true, true},
        {"slow car", 0.2f, 0.5f, 0, true, 1400.0f, false, false},
        {"wheel in the air", 0.3f, 1.0f, 0, true, 1400.0f, false, false},
        {"wheel already bloody", 0.3f, 0.5f, 1, true, 1400.0f, true, false},
        {"blood off", 0.3f, 0.5f, 0, false, 1400.0f, false, true},
        {"light car", 0.3f, 0.5f, 0, true, 400.0f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gAutomobileDamageEffects.bloodOn = c.bloodOn ? +[] { return true; } : +[] { return false; };
        CAutomobile* car = MakeCar();
        // The function tested gets only the ped and has to find the car itself, so the car must be
        // in the world. Cars of earlier rows stay there at the same spot, but the checks read only
        // this row's car.
        CWorld::Add(car);
        car->m_mass = c.mass;
        car->m_moveSpeed = CVector(c.speedX, 0.0f, 0.0f);
        for (float& ratio : car->m_wheelRatio)
            ratio = c.ratio;
        car->m_skidMarkBloody[0] = c.alreadyBloody;
        CPed* ped = new CPed(0);
        ped->m_mass = 70.0f;
        ped->m_turnMass = 100.0f;
        // Beside the front-left corner of the body box.
        ped->SetPosition(CVector(10.0f - 0.9f, 20.0f + 2.0f, 0.5f));
        ProcessVehicleWheelsOverPed(ped);
        delete ped;
        EXPECT_EQ(car->m_skidMarkBloody[0] != 0, c.bloody);
        for (int32_t wheel = 1; wheel < kCarWheels; ++wheel)
            EXPECT_EQ(car->m_skidMarkBloody[wheel], 0) << wheel;
        // The lift is a fixed push divided by the car's mass: 50 * 0.07 = 3.5, and over 1400 that
        // makes 0.0025. It acts at the front corner, so the car also starts to turn about its side
        // axis.
        if (c.lifted)
            EXPECT_NEAR(car->m_moveSpeed.z, 50.0f * 0.07f / c.mass, 1e-6f);
        else
            EXPECT_EQ(car->m_moveSpeed.z, 0.0f);
        EXPECT_EQ(car->m_turnSpeed.x != 0.0f, c.lifted);
    }
}

TEST_F(AutomobilePartsTest, SmallRemoteCarFeelsTheWheelsOfCarsOnIt)
{
    struct Case
    {
        const char* what;
        float shiftX;  // of the other car from where its front-left wheel dents the box
        float prevRatio;
        uint8_t status;
        bool touches;
    };
    // A wheel in the air counts only if the car is driven by the AI. The shift of 0.3 in the last
    // row moves the wheel's centre from 0.2 to 0.5 off the box, beyond its radius of 0.35.
    const Case cases[] = {{"wheel on the ground against the box", 0.0f, 0.5f, VEHICLE_STATUS_ABANDONED, true},
                          {"wheel in the air", 0.0f, 1.0f, VEHICLE_STATUS_ABANDONED, false},
                          {"wheel in the air of an AI car", 0.0f, 1.0f, VEHICLE_STATUS_AI, true},
                          {"wheel clear of the box", 0.3f, 0.5f, VEHICLE_STATUS_ABANDONED, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CAutomobile* rcCar = MakeCar();
        CAutomobile* other = MakeCar();
        // Its front-left wheel (0.35 round) 0.2 outside the box's right face.
        other->SetPosition(CVector(10.0f + 1.9f + c.shiftX, 20.0f - 1.3f, 1.6f));
        other->SetStatus(c.status);
        for (float& ratio : other->m_prevWheelRatio)
            ratio = c.prevRatio;
        CPtrList list;
        list.InsertItem(other);
        // A new scan code makes the car count as not yet looked at. The second call below runs
        // under the same code and so skips it, even where the wheel touches.
        CWorld::AdvanceScanCode();
        EXPECT_EQ(CAutomobile::RcCarTouchesVehicleInList(rcCar, list), c.touches);
        // Each car once per scan.
        EXPECT_FALSE(CAutomobile::RcCarTouchesVehicleInList(rcCar, list));
        list.Flush();
    }
}

// The small car asks the world's sectors within 2 of it: a car whose wheel dents its box
// there is found through the sector lists, one further off is not looked at.
TEST_F(AutomobilePartsTest, SmallRemoteCarFindsTheWheelsOfCarsInTheSectorsAroundIt)
{
    CAutomobile* rcCar = MakeCar();
    CWorld::Add(rcCar);
    // The small car is in the sector lists itself by now, so this also shows that it does not take
    // its own wheels for another car's.
    EXPECT_FALSE(rcCar->RcCarTouchesVehicle()) << "alone";
    for (const float away : {0.0f, 60.0f}) {
        SCOPED_TRACE(away);
        CAutomobile* other = MakeCar();
        other->SetPosition(CVector(10.0f + 1.9f + away, 20.0f - 1.3f, 1.6f));
        other->SetStatus(VEHICLE_STATUS_ABANDONED);
        for (float& ratio : other->m_prevWheelRatio)
            ratio = 0.5f;
        CWorld::Add(other);
        EXPECT_EQ(rcCar->RcCarTouchesVehicle(), away == 0.0f);
        // Unlike the call on a single list, this one starts its own scan, so asking twice gives
        // the same answer.
        EXPECT_EQ(rcCar->RcCarTouchesVehicle(), away == 0.0f) << "again with a fresh scan";
        // Taken out again so that the car of the first pass, which touches the box, cannot answer
        // for the distant one in the second.
        CWorld::Remove(other);
    }
}

}  // namespace
