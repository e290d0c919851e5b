// The sample world's motorbike, trailer, tractor and quad bike, streamed from the archive
// with their collision and handling: the bike stands on its stand, takes a rider, reaches
// its handling's top speed and leans into a turn; the tractor tows the trailer round a
// bend without the link breaking; the quad drives as a quad; the catalogues' vehicles are
// their kinds and the monster truck drives; every vehicle of the fleet is its kind and
// rests on the street.

#include <gtest/gtest.h>

#include <cmath>

#include "src/core/Pad.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Boat.h"
#include "src/vehicles/MonsterTruck.h"
#include "src/vehicles/QuadBike.h"
#include "src/vehicles/Trailer.h"
#include "tests/vehicles/SampleWorldCarWorld.h"
#include "tools/worldgen/SampleWorld.h"
#include "tools/worldgen/VehicleFleet.h"
#include "tools/worldgen/VehicleKinds.h"

namespace {

using namespace sample_world_car;

// Fixture that adds the special kinds and the catalogue vehicles to the sample world with its
// street, and keeps pad 0 under the tests' control. The two tests that need further models request
// them on their own.
class SampleWorldKinds : public SampleWorldCar
{
protected:
    // The base is set up first and torn down last, so the pad is saved, cleared and put back while
    // the base's world stands.
    void SetUp() override
    {
        SampleWorldCar::SetUp();
        // The tests write raw channels into pad 0, so its whole state is copied and then cleared.
        // A throttle or stick left over from elsewhere would otherwise drive the vehicles that are
        // meant to stand still.
        savedPad = *CPad::GetPad(0);
        CPad::GetPad(0)->Clear(true);
        for (int32_t id : {kSampleWorldBikeId, kSampleWorldTrailerId, kSampleWorldTractorId, kSampleWorldQuadId})
            CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
        for (const SampleWorldCatalogueVehicle& v : SampleWorld_CatalogueVehicles())
            CStreaming::RequestModel(v.id, STREAMFLAGS_KEEP_LOADED);
        // The requests above are only queued. Flushing them here lets a test build a vehicle from
        // its first line without running frames to wait for the models.
        CStreaming::FlushRequests(false);
    }
    void TearDown() override
    {
        *CPad::GetPad(0) = savedPad;
        SampleWorldCar::TearDown();
    }

    // Puts a vehicle on the street with its wheels lift above the road, so a lift of 0.05 makes it
    // drop a little and settle. It returns the pointer in its own type, so the caller keeps access
    // to the members of that kind. A vehicle listed in others is not deleted by the test; the
    // fleet test, which deletes its own, does not use this method.
    template <class Kind>
    Kind* Place(Kind* vehicle, float y, float lift)
    {
        others.push_back(vehicle);
        vehicle->SetPosition(CVector(kStreetX, y, vehicle->GetHeightAboveRoad() + lift));
        CWorld::Add(vehicle);
        return vehicle;
    }

    // Frames of the world; a bike passing y = 150 goes back by 300 as the car does, its
    // lines' last contacts dropped as a teleport drops them (they lay at the old place).
    void RideFrames(CBike* bike, int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            CWorld::Process();
            // The clock moves 20 ms a frame, so the 50 frames of one round in the top speed loop
            // make one second.
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
            if (bike->GetPosition().y > 150.0f) {
                // The bike is out of the world while its position jumps, and is added again at the
                // new place. A bike at y = 150.5 carries on at -149.5 with its speed untouched, so
                // a long run fits on a short street.
                CWorld::Remove(bike);
                bike->SetPosition(bike->GetPosition() - CVector(0.0f, 300.0f, 0.0f));
                for (float& ratio : bike->m_wheelRatio)
                    ratio = 1.0f;
                CWorld::Add(bike);
            }
        }
    }

    CPad savedPad;
};

// Checks what streaming leaves in each model info: type, handling and collision. The tractor has
// the type and handling of an ordinary car; what tells it apart here is the frame of its tow bar,
// checked at the end.
TEST_F(SampleWorldKinds, TheModelsStreamInWithTheirKindsHandlingAndFrames)
{
    const struct {
        int32_t id;
        int32_t type;
        const char* handling;
    } kinds[] = {{kSampleWorldBikeId, VEHICLE_TYPE_BIKE, kSampleWorldBikeHandling},
                 {kSampleWorldTrailerId, VEHICLE_TYPE_TRAILER, kSampleWorldTrailerHandling},
                 {kSampleWorldTractorId, VEHICLE_TYPE_CAR, kSampleWorldCarHandling},
                 {kSampleWorldQuadId, VEHICLE_TYPE_QUAD, kSampleWorldQuadHandling}};
    for (const auto& k : kinds) {
        // This stops the test at a model that did not load, since the lines below read through its
        // info. The other checks let the loop go on, and the id in the message tells which row
        // failed.
        ASSERT_TRUE(CStreaming::IsLoaded(k.id)) << k.id;
        auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(k.id));
        EXPECT_EQ(info->m_vehicleType, k.type) << k.id;
        EXPECT_EQ(info->m_handlingId, gHandlingMgr.GetHandlingId(k.handling)) << k.id;
        EXPECT_NE(info->m_colModel, nullptr) << k.id;
    }
    auto* bikeInfo = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(kSampleWorldBikeId));
    EXPECT_FLOAT_EQ(bikeInfo->m_bikeAngle, 25.0f);
    CBike* bike = Place(new CBike(kSampleWorldBikeId, 1), 0.0f, 0.0f);
    // The loop begins at the chassis node, and each node from there to the end of the bike's list
    // must have a frame in the model.
    for (int32_t node = BIKE_CHASSIS; node < kBikeNumNodes; ++node)
        EXPECT_TRUE(bike->IsComponentPresent(node)) << node;
    EXPECT_NE(bike->m_bikeHandling, nullptr);
    CAutomobile* tractor = Place(new CAutomobile(kSampleWorldTractorId, 1, true), 20.0f, 0.0f);
    EXPECT_NE(tractor->m_frames[CAR_MISC_A], nullptr) << "the tow bar";
}

// Runs one bike through three stages, each starting from the state the last one left: standing
// without a rider, ridden straight to its top speed, then slowed and steered. The order matters,
// as the ride must begin from the stand to show that riding clears the stand flag.
TEST_F(SampleWorldKinds, TheBikeStandsOnItsStandThenARiderTakesItToItsTopSpeedAndLeansIntoATurn)
{
    CBike* bike = Place(new CBike(kSampleWorldBikeId, 1), -150.0f, 0.05f);
    bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    // The flag is set by hand before the first frame, and the check after 150 frames shows that
    // nothing cleared it meanwhile.
    bike->m_bikeFlags |= BIKE_FLAG_ON_STAND;
    RunFrames(bike, 150);
    EXPECT_TRUE(bike->m_bikeFlags & BIKE_FLAG_ON_STAND);
    EXPECT_LT(bike->m_moveSpeed.Magnitude(), 0.005f);
    // The lean on the stand is kept in m_leanAngle and not in the matrix. The body's up axis stays
    // within about 14 degrees of vertical (cosine 0.97), while the angle drawn is more than 0.2
    // radians, about 11 degrees.
    EXPECT_GT(bike->m_matrix.at.z, 0.97f);
    EXPECT_GT(std::fabs(bike->m_leanAngle), 0.2f) << "drawn leaning on its stand";

    // The rider takes it.
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    CPad* pad = CPad::GetPad(0);
    const float top = bike->m_handling->m_transmission.m_maxVelocity;
    float fastest = 0.0f;
    // Rides for up to 60 rounds and stops early at 97 percent of the top speed. If the rounds run
    // out first the loop ends quietly, and the check below, which wants the speed within 5 percent
    // of the top, reports it. Speed is taken along matrix.up, the bike's forward axis, so sliding
    // sideways does not count.
    for (int32_t second = 0; second < 60 && fastest < top * 0.97f; ++second) {
        for (int32_t i = 0; i < 50; ++i) {
            // The last state is carried over before the new one is written, as between real
            // frames, so a throttle held down counts as newly pressed in the first frame alone.
            pad->previousState = pad->currentState;
            pad->currentState.channels[16] = 255;
            RideFrames(bike, 1);
        }
        fastest = std::max(fastest, DotProduct(bike->m_moveSpeed, bike->m_matrix.up));
    }
    EXPECT_FALSE(bike->m_bikeFlags & BIKE_FLAG_ON_STAND) << "ridden off its stand";
    EXPECT_NEAR(DotProduct(bike->m_moveSpeed, bike->m_matrix.up), top, top * 0.05f);
    EXPECT_LE(fastest, top * 1.05f);
    EXPECT_GT(bike->m_matrix.at.z, 0.95f) << "stays on its wheels";
    // A sideways part of 0.02 in the forward axis is a heading about 1.1 degrees off the street.
    EXPECT_LT(std::fabs(bike->m_matrix.up.x), 0.02f) << "keeps its line";

    // Slower, the stick to the right: it turns right and leans right.
    pad->currentState.channels[16] = 0;
    // The bike coasts with the throttle released until it is down to 0.4, for 200 frames at most.
    // Reaching that speed is not checked.
    for (int32_t i = 0; i < 200 && DotProduct(bike->m_moveSpeed, bike->m_matrix.up) > 0.4f; ++i)
        RideFrames(bike, 1);
    // The heading is 0 along +y and grows to the left. A forward axis of (0.1, 0.995) gives about
    // -0.1, so a turn to the right lowers the value, and the check below asks for a drop of more
    // than 0.05.
    const float before = std::atan2(-bike->m_matrix.up.x, bike->m_matrix.up.y);
    for (int32_t i = 0; i < 25; ++i) {
        pad->previousState = pad->currentState;
        pad->currentState.channels[16] = 120;
        pad->currentState.channels[0] = 90;
        RideFrames(bike, 1);
    }
    const float after = std::atan2(-bike->m_matrix.up.x, bike->m_matrix.up.y);
    EXPECT_LT(after, before - 0.05f) << "turned right";
    // The sign matters here, unlike in the check on the stand: a positive angle is a lean to the
    // right.
    EXPECT_GT(bike->m_leanAngle, 0.05f) << "leans into the turn";
    EXPECT_GT(bike->m_matrix.at.z, 0.9f);
}

// Follows a trailer from standing alone, through being linked, to being pulled through a bend. The
// tractor is driven by writing its pedal and steering directly, so the pad plays no part.
TEST_F(SampleWorldKinds, TheTractorTowsTheTrailerRoundABendWithoutTheLinkBreaking)
{
    CAutomobile* tractor = Place(new CAutomobile(kSampleWorldTractorId, 1, true), -120.0f, 0.0f);
    tractor->SetStatus(VEHICLE_STATUS_PLAYER);
    // The tractor heads along +y, so a trailer 10 further down the street stands behind it, with
    // its front towards the tow bar.
    CTrailer* trailer = Place(new CTrailer(kSampleWorldTrailerId, 1), -130.0f, 0.0f);
    RunFrames(tractor, 50);
    EXPECT_EQ(trailer->m_tractor, nullptr);
    // With no tractor the trailer's front must be carried by its legs, which shows as a support
    // ratio above zero and a level body.
    EXPECT_GT(trailer->m_supportRatio[0], 0.0f);
    EXPECT_NEAR(trailer->m_matrix.at.z, 1.0f, 0.02f) << "level on its legs";

    ASSERT_TRUE(trailer->SetTowLink(tractor, true));
    RunFrames(tractor, 20);
    // The link is checked again after 20 frames because a link that was accepted can still be
    // broken by the physics while the two are drawn together.
    ASSERT_EQ(trailer->m_tractor, tractor);
    float turned = 0.0f;
    for (int32_t frame = 0; frame < 600; ++frame) {
        // A simple governor: the pedal is at 0.6 below a forward speed of 0.2 and released at or
        // above it. This keeps the pair near one speed, so the bend is about as tight on each run.
        tractor->m_gasPedal = DotProduct(tractor->m_moveSpeed, tractor->m_matrix.up) < 0.2f ? 0.6f : 0.0f;
        // A bend to the right and back onto the street's line.
        tractor->m_steerAngle = frame > 100 && frame < 220 ? -0.25f : frame >= 220 && frame < 340 ? 0.25f : 0.0f;
        RunFrames(tractor, 1);
        // The largest heading is kept because the tractor ends up near its first line again, where
        // the final heading would not show that it had turned. The 0.3 asked for below is about 17
        // degrees.
        turned = std::max(turned, std::fabs(std::atan2(-tractor->m_matrix.up.x, tractor->m_matrix.up.y)));
        ASSERT_EQ(trailer->m_tractor, tractor) << "the link broke at frame " << frame;
    }
    EXPECT_GT(turned, 0.3f) << "a bend, not a straight";
    EXPECT_GT(tractor->GetPosition().y, -110.0f) << "drove on";
    CVector hitch, bar;
    trailer->GetTowHitchPosition(hitch, true, tractor);
    tractor->GetTowBarPosition(bar, true, trailer);
    // The pointer alone does not show that the two stayed together, so the distance between hitch
    // and bar is measured as well.
    EXPECT_LT((bar - hitch).Magnitude(), 0.5f);
    EXPECT_GT(trailer->m_matrix.at.z, 0.95f) << "on its wheels";
    EXPECT_FLOAT_EQ(trailer->m_legState, 0.0f) << "legs folded away";
}

// A quad has the frames of a car and the handling record of a bike. The test checks both, lets the
// quad settle without a rider, and then drives it by the pad.
TEST_F(SampleWorldKinds, TheQuadDrivesAsAQuadItsArmsFollowingItsFrontWheels)
{
    CQuadBike* quad = Place(new CQuadBike(kSampleWorldQuadId, 1), -150.0f, 0.05f);
    EXPECT_EQ(quad->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_QUAD));
    EXPECT_EQ(quad->m_bikeHandling, gHandlingMgr.GetBikePointer(gHandlingMgr.GetHandlingId(kSampleWorldQuadHandling)));
    // These two stop the test when a frame is missing, as the arm matrices are read through them
    // at the end.
    ASSERT_NE(quad->m_frames[CAR_WING_LF], nullptr);
    ASSERT_NE(quad->m_frames[CAR_WING_RF], nullptr);
    quad->SetStatus(VEHICLE_STATUS_ABANDONED);
    RunFrames(quad, 50);
    EXPECT_LT(quad->m_moveSpeed.Magnitude(), 0.01f) << "settled on its wheels";
    EXPECT_GT(quad->m_matrix.at.z, 0.98f);

    // Ridden with the throttle open and the stick pushed forward: it drives off along the
    // street, stays on its four wheels and its rider leans forward.
    quad->SetStatus(VEHICLE_STATUS_PLAYER);
    CPad* pad = CPad::GetPad(0);
    // The quad starts near the low end of the street, so it has nearly 300 units to cover before
    // it would be put back. Progress can therefore be read from y alone.
    const float startY = quad->GetPosition().y;
    for (int32_t i = 0; i < 150; ++i) {
        pad->previousState = pad->currentState;
        pad->currentState.channels[16] = 255;
        pad->currentState.channels[1] = -128;
        // The order within a frame counts. The pad is written first, then turned into the quad's
        // controls, then the world moves, and PreRender comes last so that what it poses follows
        // the wheels of that same frame.
        quad->ProcessControlInputs(0);
        RunFrames(quad, 1);
        quad->PreRender();
    }
    const float speed = DotProduct(quad->m_moveSpeed, quad->m_matrix.up);
    EXPECT_GT(speed, 0.3f * quad->m_handling->m_transmission.m_maxVelocity);
    EXPECT_GT(quad->GetPosition().y, startY + 20.0f);
    EXPECT_GT(quad->m_matrix.at.z, 0.95f) << "on its wheels";
    EXPECT_LT(std::fabs(quad->m_matrix.up.x), 0.05f) << "keeps its line";
    // Pushing the stick forward is a negative channel value, but the pitch input it gives is
    // positive.
    EXPECT_GT(quad->m_pitchInput, 0.9f) << "leans forward";
    // Each arm points from the body down to its wheel's height: turned about its y axis.
    for (int32_t node : {CAR_WING_LF, CAR_WING_RF}) {
        const rw::Matrix& arm = quad->m_frames[node]->matrix;
        // A turn about y keeps the right axis in the x-z plane at unit length. At 0.1 radians it
        // is about (0.995, 0, 0.1) in size, and the squares add up to 1. A sum below 1 would mean
        // a turn about another axis or a scaled frame, and a z near 0 an arm that never moved.
        EXPECT_GT(std::fabs(arm.right.z), 0.01f) << node;
        EXPECT_NEAR(arm.right.x * arm.right.x + arm.right.z * arm.right.z, 1.0f, 1e-3f) << node;
    }
}

// Every sample vehicle's frame slots hold, slot by slot, the frame its kind's frame table
// names for that node (the first of that name in the clump), and nothing else. (The
// sample plane is of the car kind and flies as a car.)
TEST_F(SampleWorldKinds, EveryVehicleFillsItsFrameSlotsByItsKindsFrameTable)
{
    // The fixture does not request these models, so they are loaded here before the vehicles are
    // built.
    for (int32_t id : {kSampleWorldBoatId, kSampleWorldGunBoatId, kSampleWorldHeliId, kSampleWorldGunHeliId,
                       kSampleWorldGunshipId, kSampleWorldPlaneId, kSampleWorldCoachId})
        CStreaming::RequestModel(id, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    struct Made {
        const char* what;
        CVehicle* vehicle;
        // The table to compare with is given for each row and not read from the vehicle: trailer,
        // quad and monster truck have types of their own but fill the slots of a car.
        int32_t tableType;
        rw::Frame** frames;
        int32_t count;
        // The least number of slots that must hold a frame. Without it a model in which no name
        // matched would pass, as the expected and the real slots would both be empty.
        int32_t atLeast;
    };
    std::vector<Made> made;
    auto car = [&](const char* what, CAutomobile* v) {
        made.push_back({what, v, VEHICLE_TYPE_CAR, v->m_frames, kCarNumNodes, 5});
    };
    car("car", new CAutomobile(kSampleWorldCarId, 1, true));
    car("tractor", new CAutomobile(kSampleWorldTractorId, 1, true));
    car("coach", new CAutomobile(kSampleWorldCoachId, 1, true));
    car("heli", new CAutomobile(kSampleWorldHeliId, 1, true));
    car("gun heli", new CAutomobile(kSampleWorldGunHeliId, 1, true));
    car("gunship", new CAutomobile(kSampleWorldGunshipId, 1, true));
    car("plane flown as a car", new CAutomobile(kSampleWorldPlaneId, 1, true));
    car("trailer", new CTrailer(kSampleWorldTrailerId, 1));
    car("quad", new CQuadBike(kSampleWorldQuadId, 1));
    car("monster truck", new CMonsterTruck(kSampleWorldMonsterTruckId, 1));
    auto* bike = new CBike(kSampleWorldBikeId, 1);
    made.push_back({"bike", bike, VEHICLE_TYPE_BIKE, bike->m_frames, kBikeNumNodes, 5});
    auto* boat = new CBoat(kSampleWorldBoatId, 1);
    made.push_back({"boat", boat, VEHICLE_TYPE_BOAT, boat->m_frames, kBoatNumNodes, 1});
    auto* gunBoat = new CBoat(kSampleWorldGunBoatId, 1);
    made.push_back({"gun boat", gunBoat, VEHICLE_TYPE_BOAT, gunBoat->m_frames, kBoatNumNodes, 1});
    using Kind = SampleWorldCatalogueVehicle::Kind;
    for (const SampleWorldCatalogueVehicle& v : SampleWorld_CatalogueVehicles()) {
        if (v.kind == Kind::Bike) {
            auto* b = new CBike(v.id, 1);
            made.push_back({v.name, b, VEHICLE_TYPE_BIKE, b->m_frames, kBikeNumNodes, 5});
        } else if (v.kind == Kind::Boat) {
            auto* b = new CBoat(v.id, 1);
            made.push_back({v.name, b, VEHICLE_TYPE_BOAT, b->m_frames, kBoatNumNodes, 1});
        } else {
            // Catalogue vehicles that are neither bike nor boat are built as plain automobiles
            // here, the monster truck included, since the slots compared are those of the car
            // table.
            car(v.name, new CAutomobile(v.id, 1, true));
        }
    }
    for (const Made& m : made) {
        others.push_back(m.vehicle);
        ASSERT_NE(m.vehicle->m_rwObject, nullptr) << m.what;
        rw::Clump* clump = reinterpret_cast<rw::Clump*>(m.vehicle->m_rwObject);
        // The expected slots start empty, and a name that the clump lacks leaves its slot null, so
        // the comparison also catches a slot that should not be filled.
        std::vector<rw::Frame*> expected(m.count, nullptr);
        // The table ends at a row without a name. Rows flagged as having no id are passed over,
        // and so are ids outside 1 to count - 1, which means slot 0 is expected to stay null.
        for (const CFrameInfo* row = CVehicleModelInfo::GetFrameTable(m.tableType); row->name; ++row)
            if (!(row->flags & VEHICLE_FRAME_NO_ID) && row->hierId > 0 && row->hierId < m.count)
                if (rw::Frame* frame = CClumpModelInfo::FindFrameByName(clump, row->name))
                    expected[row->hierId] = frame;
        int32_t filled = 0;
        for (int32_t slot = 0; slot < m.count; ++slot) {
            EXPECT_EQ(m.frames[slot], expected[slot]) << m.what << " slot " << slot;
            filled += m.frames[slot] != nullptr;
        }
        EXPECT_GE(filled, m.atLeast) << m.what;
    }
}

// The vehicles the web catalogues name stream in as their kinds, on their kinds' handling;
// the monster truck drives off as a car of its own type.
TEST_F(SampleWorldKinds, TheCatalogueVehiclesAreTheirKindsAndTheMonsterTruckDrives)
{
    using Kind = SampleWorldCatalogueVehicle::Kind;
    for (const SampleWorldCatalogueVehicle& v : SampleWorld_CatalogueVehicles()) {
        ASSERT_TRUE(CStreaming::IsLoaded(v.id)) << v.name;
        auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(v.id));
        // Type and handling are chosen separately because they do not go together: a monster truck
        // has a type of its own but runs on the car's handling.
        const int32_t type = v.kind == Kind::Bike           ? VEHICLE_TYPE_BIKE
                             : v.kind == Kind::Boat         ? VEHICLE_TYPE_BOAT
                             : v.kind == Kind::MonsterTruck ? VEHICLE_TYPE_MTRUCK
                                                            : VEHICLE_TYPE_CAR;
        const char* handling = v.kind == Kind::Bike   ? kSampleWorldBikeHandling
                               : v.kind == Kind::Boat ? kSampleWorldBoatHandling
                                                      : kSampleWorldCarHandling;
        EXPECT_EQ(info->m_vehicleType, type) << v.name;
        EXPECT_EQ(info->m_handlingId, gHandlingMgr.GetHandlingId(handling)) << v.name;
        EXPECT_NE(info->m_colModel, nullptr) << v.name;
    }

    CMonsterTruck* truck = Place(new CMonsterTruck(kSampleWorldMonsterTruckId, 1), -150.0f, 0.05f);
    EXPECT_EQ(truck->m_vehicleType, static_cast<uint32_t>(VEHICLE_TYPE_MTRUCK));
    truck->SetStatus(VEHICLE_STATUS_ABANDONED);
    // The truck drops from 0.05 and must come to rest without a driver first, so the distance
    // measured later comes from the throttle and not from the landing.
    RunFrames(truck, 50);
    EXPECT_LT(truck->m_moveSpeed.Magnitude(), 0.01f) << "settled on its wheels";
    truck->SetStatus(VEHICLE_STATUS_PLAYER);
    CPad* pad = CPad::GetPad(0);
    const float startY = truck->GetPosition().y;
    for (int32_t i = 0; i < 150; ++i) {
        pad->previousState = pad->currentState;
        pad->currentState.channels[16] = 255;
        truck->ProcessControlInputs(0);
        RunFrames(truck, 1);
    }
    EXPECT_GT(truck->GetPosition().y, startY + 20.0f);
    EXPECT_GT(truck->m_matrix.at.z, 0.95f) << "on its wheels";
}

// Every vehicle of the fleet (the model ids a server may create beyond the town's rows)
// streams in as its kind on its kind's handling, is made as the net game makes it and,
// set down on the street, comes to rest there upright: its collision holds it up and its
// wheels (or hull or skids) carry it. A train streams in as a train, which no one makes.
TEST_F(SampleWorldKinds, EveryVehicleOfTheFleetStreamsInAsItsKindAndRestsOnTheStreet)
{
    using Kind = SampleWorldVehicleKind;
    for (const SampleWorldFleetVehicle& v : SampleWorld_FleetVehicles()) {
        SCOPED_TRACE(v.name);
        // Requested without the keep flag, unlike the other models, so the streamer is free to
        // drop each one after its turn.
        CStreaming::RequestModel(v.id, 0);
        CStreaming::FlushRequests(false);
        ASSERT_TRUE(CStreaming::IsLoaded(v.id));
        auto* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(v.id));
        ASSERT_NE(info->m_colModel, nullptr);
        // The struct has no name, so decltype(kind) names it from within its own initialiser.
        // Helicopters and planes are expected with the car type, and their handling is what sets
        // them apart; the last branch takes the remaining kinds, on the truck's handling.
        const struct {
            int32_t type;
            const char* handling;
        } kind = v.kind == Kind::Bike           ? decltype(kind){VEHICLE_TYPE_BIKE, kSampleWorldBikeHandling}
                 : v.kind == Kind::Boat         ? decltype(kind){VEHICLE_TYPE_BOAT, kSampleWorldBoatHandling}
                 : v.kind == Kind::Heli         ? decltype(kind){VEHICLE_TYPE_CAR, kSampleWorldHeliHandling}
                 : v.kind == Kind::Plane        ? decltype(kind){VEHICLE_TYPE_CAR, kSampleWorldPlaneHandling}
                 : v.kind == Kind::Trailer      ? decltype(kind){VEHICLE_TYPE_TRAILER, kSampleWorldTrailerHandling}
                 : v.kind == Kind::Train        ? decltype(kind){VEHICLE_TYPE_TRAIN, kSampleWorldTruckHandling}
                 : v.kind == Kind::MonsterTruck ? decltype(kind){VEHICLE_TYPE_MTRUCK, kSampleWorldCarHandling}
                 : v.kind == Kind::Bus          ? decltype(kind){VEHICLE_TYPE_CAR, kSampleWorldCoachHandling}
                 : v.kind == Kind::Car          ? decltype(kind){VEHICLE_TYPE_CAR, kSampleWorldCarHandling}
                                                : decltype(kind){VEHICLE_TYPE_CAR, kSampleWorldTruckHandling};
        EXPECT_EQ(info->m_vehicleType, kind.type);
        EXPECT_EQ(info->m_handlingId, gHandlingMgr.GetHandlingId(kind.handling));
        CVehicle* made = nullptr;
        // The class to build follows the type the model streamed in with, which was compared with
        // the expected one just above. A type without a case here, such as the train, leaves made
        // null and is skipped.
        switch (info->m_vehicleType) {
        case VEHICLE_TYPE_BIKE: {
            auto* bike = new CBike(v.id, 1);
            // An abandoned bike has no rider to balance it, so it is put on its stand before it
            // drops.
            bike->m_bikeFlags |= BIKE_FLAG_ON_STAND;
            made = bike;
            break;
        }
        case VEHICLE_TYPE_BOAT: made = new CBoat(v.id, 1); break;
        case VEHICLE_TYPE_TRAILER: made = new CTrailer(v.id, 1); break;
        case VEHICLE_TYPE_MTRUCK: made = new CMonsterTruck(v.id, 1); break;
        case VEHICLE_TYPE_CAR: made = new CAutomobile(v.id, 1, true); break;
        default: break;
        }
        if (!made)
            continue;
        ASSERT_NE(made->m_rwObject, nullptr);
        // Each vehicle uses the same spot, which is free because the one before it was removed and
        // deleted. The drop of 0.3 makes its collision catch it, where a vehicle placed exactly at
        // rest might never be tested.
        made->SetPosition(CVector(kStreetX, 0.0f, made->GetHeightAboveRoad() + 0.3f));
        made->SetStatus(VEHICLE_STATUS_ABANDONED);
        CWorld::Add(made);
        RunFrames(made, 100);
        // A vehicle that fell through the road would be below 0, and one thrown up or left
        // standing on end would fail the height or the upright check. An up axis of 0.9 allows a
        // tilt of about 25 degrees.
        EXPECT_GT(made->GetPosition().z, 0.0f) << "above the road";
        EXPECT_LT(made->GetPosition().z, 3.0f) << "on it";
        EXPECT_GT(made->m_matrix.at.z, 0.9f) << "upright";
        EXPECT_LT(made->m_moveSpeed.Magnitude(), 0.02f) << "at rest";
        // This vehicle is not in the others list, so the test deletes it itself, after taking it
        // out of the world so that the world keeps no pointer to it.
        CWorld::Remove(made);
        delete made;
    }
}

}  // namespace
