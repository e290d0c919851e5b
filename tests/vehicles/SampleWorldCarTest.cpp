// The sample world's car, loaded the way the game loads it: the level list, the handling
// and surface tables from the data archive, the car's model streamed from the archive with
// its collision; then a car of it dropped on the town's street settles on its springs,
// reaches its handling top speed under full throttle and brakes to a stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/renderer/Weather.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/core/DebugLog.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/AutomobileDamage.h"
#include "src/vehicles/CarMod.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"
#include "src/world/World.h"
#include "streaming/CdStream.h"
#include "streaming/Collision.h"
#include "streaming/FileLoader.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"
#include "tests/streaming/SampleWorldSupport.h"
#include "tools/worldgen/CarModel.h"
#include "tests/vehicles/SampleWorldCarWorld.h"

namespace {

using namespace sample_world_car;

TEST_F(SampleWorldCar, TheCarModelStreamsInWithItsPartsCollisionAndHandling)
{
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldCarId));
    auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldCarId));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->m_type, MITYPE_VEHICLE);
    EXPECT_STREQ(info->GetModelName(), kSampleWorldCarName);
    EXPECT_EQ(info->m_vehicleType, VEHICLE_TYPE_CAR);
    EXPECT_EQ(info->m_handlingId, gHandlingMgr.GetHandlingId(kSampleWorldCarHandling));
    EXPECT_FLOAT_EQ(info->m_wheelScale, 0.7f);
    EXPECT_EQ(info->m_numDoors, 4);
    // The collision came inside the clump: the body and the cabin.
    ASSERT_NE(info->m_colModel, nullptr);
    EXPECT_EQ(info->m_colModel->numBoxes, 2);
    EXPECT_FLOAT_EQ(info->m_colModel->boundingBox.max.z, Worldgen_CarCollision().boxMax.z);

    // Part frames are found on the car by name; position frames become the model's dummy
    // positions.
    const CAutomobile* car = PlaceCar(0.0f, 0.0f);
    const struct
    {
        const char* name;
        int32_t part;   // car frame id, or -1
        int32_t dummy;  // dummy position id, or -1
    } frames[] = {
        {"wheel_lf_dummy", CAR_WHEEL_LF, -1}, {"wheel_lb_dummy", CAR_WHEEL_LB, -1},
        {"wheel_rf_dummy", CAR_WHEEL_RF, -1}, {"wheel_rb_dummy", CAR_WHEEL_RB, -1},
        {"door_lf_dummy", CAR_DOOR_LF, -1},   {"door_rr_dummy", CAR_DOOR_RR, -1},
        {"bonnet_dummy", CAR_BONNET, -1},     {"boot_dummy", CAR_BOOT, -1},
        {"windscreen_dummy", CAR_WINDSCREEN, -1}, {"ped_frontseat", -1, 4},
        {"headlights", -1, 0},                {"taillights", -1, 1},
    };
    for (const auto& f : frames) {
        WorldgenVec written{};
        for (const WorldgenCarFrame& w : Worldgen_CarFrames())
            if (std::strcmp(w.name, f.name) == 0)
                written = w.position;
        if (f.part >= 0) {
            EXPECT_NE(car->m_frames[f.part], nullptr) << f.name;
        } else {
            const CVector& at = info->m_dummyPositions[f.dummy];
            EXPECT_FLOAT_EQ(at.x, written.x) << f.name;
            EXPECT_FLOAT_EQ(at.y, written.y) << f.name;
            EXPECT_FLOAT_EQ(at.z, written.z) << f.name;
        }
    }
}

TEST_F(SampleWorldCar, ACarOnTheStreetSettlesReachesItsTopSpeedAndBrakesToAStop)
{
    CAutomobile* car = PlaceCar(-150.0f, 0.5f);
    RunFrames(car, 200);
    EXPECT_EQ(car->m_wheelsOnGround, 4);
    EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.002f);
    EXPECT_GT(car->m_matrix.at.z, 0.999f);
    EXPECT_NEAR(car->GetPosition().z, car->m_heightAboveRoad, 0.05f);
    // Each spring carries about a quarter of the car, compressed by 1 / (4 x force).
    for (int32_t i = 0; i < kCarWheels; ++i)
        EXPECT_NEAR(car->m_prevWheelRatio[i], 1.0f - 1.0f / (4.0f * car->m_handling->m_suspensionForce), 0.05f)
            << i;

    const float top = car->m_handling->m_transmission.m_maxVelocity;
    car->m_gasPedal = 1.0f;
    // The road holds the driven wheels: they may spin away in the low gears, but from
    // third gear on they roll.
    for (int32_t frame = 0; frame < 500 && car->m_currentGear < 3; ++frame)
        RunFrames(car, 1);
    RunFrames(car, 10);
    EXPECT_GE(car->m_currentGear, 3);
    EXPECT_NE(car->m_wheelState[1], WHEEL_STATE_SPINNING);
    EXPECT_NE(car->m_wheelState[3], WHEEL_STATE_SPINNING);
    float fastest = 0.0f;
    for (int32_t second = 0; second < 60 && fastest < top * 0.95f; ++second) {
        RunFrames(car, 50);
        fastest = std::max(fastest, ForwardSpeed(car));
    }
    EXPECT_NEAR(ForwardSpeed(car), top, top * 0.05f);
    EXPECT_LE(fastest, top * 1.05f);
    EXPECT_GT(car->m_matrix.at.z, 0.99f) << "stays on its wheels";
    EXPECT_NEAR(car->GetPosition().x, kStreetX, 2.0f) << "keeps to the street";

    car->m_gasPedal = 0.0f;
    car->m_brakePedal = 1.0f;
    int32_t frames = 0;
    while (ForwardSpeed(car) > 0.001f && frames < 1000) {
        RunFrames(car, 1);
        ++frames;
    }
    EXPECT_LT(frames, 500);
    RunFrames(car, 20);
    EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.005f) << "stays stopped";
    EXPECT_EQ(car->m_wheelsOnGround, 4);
}

TEST_F(SampleWorldCar, ACarDroppedOnItsRoofOrSideRestsOnTheStreetNotUnderIt)
{
    // Off its wheels only the body holds the car up: the cabin on its roof, the sill on
    // its side (0.7 and 0.9 from the model's centre).
    const struct
    {
        const char* what;
        float turn;  // about the car's forward axis
        float restZ;
    } cases[] = {{"on its roof", 3.14159265f, 0.7f}, {"on its side", 1.5707964f, 0.9f}};
    for (const auto& c : cases) {
        CAutomobile* car = PlaceCar(0.0f, 0.0f);
        const CVector at = car->GetPosition();
        car->m_matrix.SetRotateY(c.turn);
        car->SetPosition(CVector(at.x, at.y, c.restZ + 0.5f));
        RunFrames(car, 150);
        EXPECT_NEAR(car->GetPosition().z, c.restZ, 0.15f) << c.what;
        EXPECT_LT(car->m_moveSpeed.Magnitude(), 0.005f) << c.what;
        CWorld::Remove(car);
        delete car;
        cars.pop_back();
    }
}

// The colour file of the sample world: its table and the sedan's four pairs, handed out
// from the second on; a draw wears the car's two colours on the key-coloured panels and
// gives the loaded colours back afterwards.
TEST_F(SampleWorldCar, TheCarWearsItsTwoColoursForOneDrawAndTheKeyColoursAfterIt)
{
    CVehicleModelInfo::LoadVehicleColours();
    const std::vector<SampleWorldColour>& palette = SampleWorld_CarColours();
    ASSERT_EQ(CVehicleModelInfo::ms_numColours, int32_t(palette.size()));
    for (size_t i = 0; i < palette.size(); ++i) {
        const uint8_t* c = CVehicleModelInfo::ColourTable[i];
        EXPECT_EQ(c[0], palette[i].r);
        EXPECT_EQ(c[1], palette[i].g);
        EXPECT_EQ(c[2], palette[i].b);
        EXPECT_EQ(c[3], 255);
    }
    EXPECT_EQ(CVehicleModelInfo::ColourTable[palette.size()][3], 0) << "beyond the file's colours";
    auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldCarId));
    ASSERT_EQ(info->m_numColours, 4);
    const int expected[][2] = {{3, 1}, {2, 6}, {7, 1}, {1, 1}, {3, 1}};
    for (const auto& pair : expected) {
        uint8_t primary = 0, secondary = 0;
        info->PickNextColours(&primary, &secondary);
        EXPECT_EQ(primary, pair[0]);
        EXPECT_EQ(secondary, pair[1]);
    }

    CAutomobile* car = PlaceCar(0.0f, 0.0f);
    car->m_colour1 = 2;
    car->m_colour2 = 7;
    struct Keyed {
        rw::Material* material;
        int colour;
    };
    // The drawn atomics' (a hidden damaged form's are not drawn, so not painted).
    std::vector<Keyed> keyed;
    ClumpOf(car)->forAllAtomics(
        [](rw::Atomic* atomic, void* data) -> rw::Atomic* {
            if (!(atomic->getFlags() & rw::Atomic::RENDER))
                return atomic;
            for (int32_t i = 0; i < atomic->geometry->numMaterials; ++i) {
                rw::Material* m = atomic->geometry->materials[i];
                if (m->color.red == 60 && m->color.green == 255 && m->color.blue == 0)
                    static_cast<std::vector<Keyed>*>(data)->push_back({m, 2});
                else if (m->color.red == 255 && m->color.green == 0 && m->color.blue == 175)
                    static_cast<std::vector<Keyed>*>(data)->push_back({m, 7});
            }
            return atomic;
        },
        &keyed);
    ASSERT_FALSE(keyed.empty());
    car->SetupRender();
    for (const Keyed& k : keyed) {
        EXPECT_EQ(k.material->color.red, palette[k.colour].r);
        EXPECT_EQ(k.material->color.green, palette[k.colour].g);
        EXPECT_EQ(k.material->color.blue, palette[k.colour].b);
    }
    car->RemoveRender();
    for (const Keyed& k : keyed) {
        EXPECT_EQ(k.material->color.red, k.colour == 2 ? 60 : 255);
        EXPECT_EQ(k.material->color.green, k.colour == 2 ? 255 : 0);
        EXPECT_EQ(k.material->color.blue, k.colour == 2 ? 0 : 175);
    }
}

// The file's reading: blanks and commas as separators, a second colour section going on
// with the count, a car line's odd number ignored, an unknown model skipped.
TEST_F(SampleWorldCar, TheColourFileIsReadLineByLine)
{
    data.Write("data/CARCOLS.DAT", "# colours\n  col\n10,20,30\n\t40 50 60\r\nend\ncar\nvx_sedan 1 2 3\n"
                                   "no_such_car 1 1\nend\ncol\n70 80 90\nend\n");
    CVehicleModelInfo::LoadVehicleColours();
    ASSERT_EQ(CVehicleModelInfo::ms_numColours, 3);
    const uint8_t want[3][3] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(CVehicleModelInfo::ColourTable[i][k], want[i][k]) << i;
    auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldCarId));
    EXPECT_EQ(info->m_numColours, 1);
    uint8_t primary = 0, secondary = 0;
    info->PickNextColours(&primary, &secondary);
    EXPECT_EQ(primary, 1);
    EXPECT_EQ(secondary, 2);
}

// The sample world's spoiler: fitted on the boot's frame with a reference on its model,
// fitted again in place of itself, taken off again; a car deleted with it fitted gives
// the reference back.
TEST_F(SampleWorldCar, TheSpoilerFitsOnTheBootAndComesOffAgain)
{
    LoadCarMods();
    CCarMod* mod = CCarMod::Find(kSampleWorldSpoilerId);
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->slot, kSampleWorldSpoilerSlot);
    EXPECT_STREQ(mod->attachFrame, kSampleWorldSpoilerFrame);
    EXPECT_EQ(mod->modelId, kSampleWorldSpoilerId);
    EXPECT_EQ(mod->isWheelSet, 0u);
    CBaseModelInfo* part = CModelInfo::GetModelInfo(kSampleWorldSpoilerId);
    ASSERT_NE(part, nullptr);
    const uint16_t refs = part->m_refCount;

    CAutomobile* car = PlaceCar(0.0f, 0.0f);
    const int32_t atomics = Atomics(car);
    for (int round = 0; round < 2; ++round) {
        CCarMod::AttachToVehicle(*mod, car);
        EXPECT_EQ(Atomics(car), atomics + 1) << round;
        rw::Atomic* atomic = car->m_upgrades[kSampleWorldSpoilerSlot].atomic;
        ASSERT_NE(atomic, nullptr);
        EXPECT_EQ(atomic->getFrame(), CClumpModelInfo::FindFrameByName(ClumpOf(car), kSampleWorldSpoilerFrame));
        EXPECT_EQ(car->m_upgrades[kSampleWorldSpoilerSlot].component, mod);
        EXPECT_EQ(part->m_refCount, refs + 1);
    }
    CCarMod::RemoveFromVehicle(*mod, car);
    EXPECT_EQ(Atomics(car), atomics);
    EXPECT_EQ(car->m_upgrades[kSampleWorldSpoilerSlot].atomic, nullptr);
    EXPECT_EQ(car->m_upgrades[kSampleWorldSpoilerSlot].component, nullptr);
    EXPECT_EQ(part->m_refCount, refs);
    EXPECT_EQ(CCarMod::Find(3499), nullptr) << "never filled";
    EXPECT_EQ(CCarMod::Find(3500), nullptr);
    EXPECT_EQ(CCarMod::Find(-1), nullptr);

    CCarMod::AttachToVehicle(*mod, car);
    CWorld::Remove(car);
    delete car;
    cars.pop_back();
    EXPECT_EQ(part->m_refCount, refs);
}

// Both files with their faults: a legacy wheel set replaced by a line of the main file,
// the lines the tables refuse, and a part whose hide frame comes back when another part
// takes its slot.
TEST_F(SampleWorldCar, TuningFilesLogWhatTheyRefuseAndAPartsHiddenFrameReturns)
{
    DebugLog_SetSink(CaptureCarLog);
    data.Write("data/CARMODS-LEGACY.DAT", "link\na b\nend\nwheels\n250, vx_spoiler, no_such_part\nend\nbogus\n");
    data.Write("data/CARMODS.DAT", "# parts\n1000, 550, 0, boot_dummy, 1000, bonnet_dummy\n"
                                   "1001, 1, 0, bump_front_dummy, 1000\n3500, 1, 1, chassis, 1000\n"
                                   "1002, 1, 50, chassis, 1000\n1003, 1, 1, chassis, 9999\n");
    LoadCarMods();
    EXPECT_TRUE(CarLogHas("[Debug]: carmods-legacy: cannot find component no_such_part\n"));
    EXPECT_TRUE(CarLogHas("[Debug]: invalid section in carmods-legacy\n"));
    EXPECT_TRUE(CarLogHas("[Debug]: uniqueid 1000 is already initialized in carmods.dat or legacy carmods\n"));
    EXPECT_TRUE(CarLogHas("[Debug]: carmods: max carmods uniqueId 3500\n"));
    EXPECT_TRUE(CarLogHas("[Debug]: carmod: max slots exceeded\n"));
    EXPECT_TRUE(CarLogHas("[Debug]: carmod: cannot find modelid 9999\n"));
    CCarMod* spoiler = CCarMod::Find(1000);
    CCarMod* bumper = CCarMod::Find(1001);
    ASSERT_NE(spoiler, nullptr);
    ASSERT_NE(bumper, nullptr);
    EXPECT_EQ(spoiler->isWheelSet, 0u) << "the main file's line replaced the wheel set";
    EXPECT_STREQ(spoiler->hideFrame, "bonnet_dummy");

    CAutomobile* car = PlaceCar(0.0f, 0.0f);
    const std::vector<int> bonnet = FlagsOn(car, "bonnet_dummy");
    ASSERT_FALSE(bonnet.empty());
    CCarMod::AttachToVehicle(*spoiler, car);
    EXPECT_EQ(FlagsOn(car, "bonnet_dummy"), std::vector<int>(bonnet.size(), 0));
    CCarMod::AttachToVehicle(*bumper, car);
    EXPECT_EQ(FlagsOn(car, "bonnet_dummy"), bonnet);
    EXPECT_EQ(car->m_upgrades[0].component, bumper);
    EXPECT_EQ(car->m_upgrades[0].atomic->getFrame(),
              CClumpModelInfo::FindFrameByName(ClumpOf(car), "bump_front_dummy"));
    // Taking off a part that is not the one fitted leaves the slot alone.
    CCarMod::RemoveFromVehicle(*spoiler, car);
    EXPECT_EQ(car->m_upgrades[0].component, bumper);
}

// A legacy wheel set: four instances on the wheel frames in place of the car's own
// wheels, the model's wheel scale while fitted; removed, the wheels and the scale of 1
// come back.
TEST_F(SampleWorldCar, AWheelSetReplacesTheFourWheelsUntilRemoved)
{
    data.Write("data/CARMODS-LEGACY.DAT", "wheels\n1, vx_spoiler\nend\n");
    data.Write("data/CARMODS.DAT", "");
    LoadCarMods();
    CCarMod* wheels = CCarMod::Find(kSampleWorldSpoilerId);
    ASSERT_NE(wheels, nullptr);
    EXPECT_EQ(wheels->isWheelSet, 1u);
    EXPECT_EQ(wheels->slot, kCarModLegacySlot);
    EXPECT_EQ(wheels->value, kCarModLegacyValue);

    CAutomobile* car = PlaceCar(0.0f, 0.0f);
    const int32_t atomics = Atomics(car);
    const char* frames[] = {"wheel_rf_dummy", "wheel_rb_dummy", "wheel_lf_dummy", "wheel_lb_dummy"};
    std::vector<std::vector<int>> before;
    for (const char* frame : frames) {
        before.push_back(FlagsOn(car, frame));
        ASSERT_EQ(before.back(), std::vector<int>{rw::Atomic::RENDER}) << frame;
    }
    CCarMod::AttachToVehicle(*wheels, car);
    EXPECT_EQ(Atomics(car), atomics + 4);
    for (const char* frame : frames) {
        const std::vector<int> flags = FlagsOn(car, frame);
        EXPECT_EQ(std::count(flags.begin(), flags.end(), 0), 1) << frame << ": its own wheel hidden";
    }
    EXPECT_FLOAT_EQ(car->m_wheelSizeDefault, 0.7f);
    CCarMod::RemoveFromVehicle(*wheels, car);
    EXPECT_EQ(Atomics(car), atomics);
    for (const char* frame : frames)
        EXPECT_EQ(FlagsOn(car, frame), std::vector<int>{rw::Atomic::RENDER}) << frame;
    EXPECT_FLOAT_EQ(car->m_wheelSizeDefault, 1.0f);
}

// A car knocked sideways into a parked one loses its right doors to their hinges: each
// knock at a door's sphere damages that door, and once loose the door swings with the
// car's motion in the frames the renderer draws, its frame turned to the door's angle. A
// bonnet knocked loose head-on swings up when the car shoots off, and at speed it flies
// off.
class SampleWorldCarKnocks : public SampleWorldCar
{
protected:
    void TearDown() override
    {
        AutomobileDamageEffects_Reset();
        SampleWorldCar::TearDown();
    }
    // The renderer's pass over a drawn car after the world's frame.
    void DrawnFrames(CAutomobile* car, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            RunFrames(car, 1);
            car->PreRender();
        }
    }
    // The car at rest, facing north, at (x, y) on the street.
    static void Put(CAutomobile* car, float x, float y)
    {
        CWorld::Remove(car);
        car->m_moveSpeed = car->m_turnSpeed = CVector(0.0f, 0.0f, 0.0f);
        car->m_matrix.SetRotateZ(0.0f);
        car->SetPosition(CVector(x, y, car->m_heightAboveRoad));
        CWorld::Add(car);
    }
    // Knocks the car into the parked one from `from` at `speed` until the door (part)
    // hangs loose (status 2), at most eight times.
    void KnockUntilLoose(CAutomobile* car, CAutomobile* parked, int32_t door, const CVector& from,
                         const CVector& speed)
    {
        for (int32_t knock = 0; knock < 8 && car->m_damage.GetDoorStatus(door) < 2; ++knock) {
            Put(parked, kStreetX, 0.0f);
            Put(car, kStreetX + from.x, from.y);
            car->m_moveSpeed = speed;
            DrawnFrames(car, 30);
        }
    }
};

TEST_F(SampleWorldCarKnocks, ADoorKnockedLooseSwingsAsTheCarBrakes)
{
    CAutomobile* parked = PlaceCar(0.0f, 0.0f);
    parked->SetStatus(VEHICLE_STATUS_ABANDONED);
    CAutomobile* car = PlaceCar(-20.0f, 0.0f);
    KnockUntilLoose(car, parked, 3, CVector(-2.6f, 0.0f, 0.0f), CVector(0.3f, 0.0f, 0.0f));
    ASSERT_EQ(car->m_damage.GetDoorStatus(3), 2) << "the front-right door hangs loose";
    EXPECT_EQ(car->m_damage.GetDoorStatus(2), 0) << "the other side was not touched";

    Put(car, kStreetX - 5.0f, -100.0f);
    car->m_doors[3].m_angle = car->m_doors[3].m_angularSpeed = 0.0f;
    const auto drawnFrames = [&](int32_t frames) { DrawnFrames(car, frames); };
    drawnFrames(20);
    car->m_gasPedal = 1.0f;
    drawnFrames(100);
    car->m_gasPedal = 0.0f;
    car->m_brakePedal = 1.0f;
    float widest = 0.0f;
    for (int32_t i = 0; i < 60; ++i) {
        drawnFrames(1);
        const CDoor& door = car->m_doors[3];
        widest = std::max(widest, std::fabs(door.m_angle));
        // The frame turns about z by the door's angle, on its hinge.
        const CMatrix pose(RwFrameGetMatrix(car->m_frames[CAR_DOOR_RF]), false);
        EXPECT_NEAR(std::atan2(pose.right.y, pose.right.x), door.m_angle, 1e-3f);
        EXPECT_NEAR(pose.position.x, 0.89f, 1e-4f);
    }
    EXPECT_GT(widest, 0.2f) << "braking swung the loose door open";
    EXPECT_EQ(car->m_doors[2].m_angle, 0.0f) << "an intact door stays shut";
}

// A knock throws debris at the part it damaged, in the car's frame of the world: sparks
// (1), dust (63) and chips of the car's paint (64) at the door's hinge, none while the
// camera does not see the car.
struct DebrisParticle {
    int32_t type;
    CVector at;
    int32_t colour;
};
std::vector<DebrisParticle> gDebris;

TEST_F(SampleWorldCarKnocks, AKnockThrowsSparksDustAndPaintChipsWhereTheCameraSeesIt)
{
    static bool seen = false;
    gAutomobileDamageEffects.isOnScreen = [](const CEntity*) { return seen; };
    gAutomobileDamageEffects.addParticle = [](int32_t type, const CVector& at, const CVector&, float, int32_t colour,
                                              int32_t, int32_t) { gDebris.push_back({type, at, colour}); };
    CAutomobile* parked = PlaceCar(0.0f, 0.0f);
    parked->SetStatus(VEHICLE_STATUS_ABANDONED);
    CAutomobile* car = PlaceCar(-20.0f, 0.0f);
    for (const bool onScreen : {false, true}) {
        seen = onScreen;
        gDebris.clear();
        car->m_damage.SetDoorStatus(3, 0);
        KnockUntilLoose(car, parked, 3, CVector(-2.6f, 0.0f, 0.0f), CVector(0.3f, 0.0f, 0.0f));
        ASSERT_EQ(car->m_damage.GetDoorStatus(3), 2);
        if (!onScreen) {
            EXPECT_TRUE(gDebris.empty()) << "unseen: no debris";
            continue;
        }
        CVector hinge;
        car->GetComponentWorldPosition(CAR_DOOR_RF, hinge);
        int32_t counts[3] = {};
        for (const DebrisParticle& p : gDebris) {
            const int32_t k = p.type == 1 ? 0 : p.type == 63 ? 1 : p.type == 64 ? 2 : -1;
            ASSERT_GE(k, 0) << p.type;
            ++counts[k];
            // Dust spreads up to 1.2 round the point; the car has moved on by less than a metre.
            EXPECT_LT((p.at - hinge).Magnitude(), 2.5f);
            if (p.type == 64)
                EXPECT_EQ(p.colour, car->m_colour1) << "chips of its own paint";
        }
        EXPECT_GT(counts[0], 0) << "sparks";
        EXPECT_GT(counts[1], 0) << "dust";
        EXPECT_GT(counts[2], 0) << "paint chips";
    }
}

TEST_F(SampleWorldCarKnocks, ABonnetKnockedLooseFliesOffWhenTheCarShootsOff)
{
    CAutomobile* parked = PlaceCar(0.0f, 0.0f);
    parked->SetStatus(VEHICLE_STATUS_ABANDONED);
    CAutomobile* car = PlaceCar(-20.0f, 0.0f);
    KnockUntilLoose(car, parked, 0, CVector(0.0f, -5.5f, 0.0f), CVector(0.0f, 0.3f, 0.0f));
    ASSERT_EQ(car->m_damage.GetDoorStatus(0), 2) << "the bonnet hangs loose";
    EXPECT_LT(car->m_damage.GetDoorStatus(3), 2) << "the doors held";

    // Slow, the bonnet swings but stays on.
    Put(car, kStreetX - 5.0f, -100.0f);
    car->m_moveSpeed = CVector(0.0f, 0.2f, 0.0f);
    DrawnFrames(car, 3);
    EXPECT_EQ(car->m_damage.GetDoorStatus(0), 2);
    EXPECT_GT(car->m_doors[0].m_angle, 0.0f) << "swung up";

    Put(car, kStreetX - 5.0f, -100.0f);
    car->m_doors[0].m_angle = car->m_doors[0].m_angularSpeed = 0.0f;
    car->m_moveSpeed = CVector(0.0f, 0.6f, 0.0f);
    DrawnFrames(car, 10);
    EXPECT_EQ(car->m_damage.GetDoorStatus(0), 3) << "gone";
    EXPECT_TRUE(car->GetFlag(17)) << "the car knows its bonnet is gone";
}

}  // namespace
