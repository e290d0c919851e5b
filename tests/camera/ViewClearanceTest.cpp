// Keeping the view clear: the pull-in in front of what lies between the target and the
// camera, the obstacle step's sideways offset, and the follow lift over peds and cars.
// The world is a set of point blockers that a line hits when it passes within 1 cm.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CameraTestSupport.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

namespace {

// Carries just a type and a model: KindOf turns the type into a query kind, and the model tells a
// lamp post from a bin.
class Thing : public CEntity {
public:
    explicit Thing(eEntityType type, int16_t model = -1)
    {
        SetType(type);
        m_modelIndex = model;
    }
};

// Gives the bit that WorldLineTest compares with the caller's mask; a type without its own case
// counts as an object.
uint32_t KindOf(const CEntity* e)
{
    switch (e->GetType()) {
    case ENTITY_TYPE_BUILDING:
        return CameraServices::kBuildings;
    case ENTITY_TYPE_VEHICLE:
        return CameraServices::kVehicles;
    case ENTITY_TYPE_PED:
        return CameraServices::kPeds;
    default:
        return CameraServices::kObjects;
    }
}

// Lines see only blockers and spheres see only touches, so a test can set off one kind of obstacle
// without the other.
class PointWorld : public CameraServices {
public:
    struct Blocker {
        CEntity* entity;
        CVector at;
    };
    struct Touch {
        CVector contact, normal;
    };
    std::vector<Blocker> blockers;
    std::vector<Touch> touches;
    CEntity* ped = nullptr;
    std::vector<CEntity*> nearby;
    // One height and one type serve for each vehicle asked about, so a test can describe only one
    // sort of vehicle at a time.
    float boxHeight = 0.0f;
    int32_t vehicleType = 0;

    CEntity* LocalPlayerPed() override { return ped; }
    int32_t NearbyPedCount(CEntity*) override { return static_cast<int32_t>(nearby.size()); }
    CEntity* NearbyPed(CEntity*, int32_t i) override { return nearby[static_cast<size_t>(i)]; }
    float VehicleBoxHeight(CEntity*) override { return boxHeight; }
    int32_t VehicleType(CEntity*) override { return vehicleType; }
    bool WorldCeilingTest(const CVector&, float, float&) override { return false; }
    bool WorldLineTest(const CVector& from, const CVector& to, uint32_t kinds, CEntity* ignore, CVector& hit,
                       CEntity*& entity) override
    {
        entity = nullptr;
        const CVector d = to - from;
        const float length = d.Magnitude();
        // Above the largest t accepted below, which is 1, so the first blocker that qualifies is
        // taken.
        float best = 2.0f;
        for (const Blocker& b : blockers) {
            // The zero-length test has to come before t is worked out, as t divides by the length
            // squared.
            if (b.entity == ignore || !(kinds & KindOf(b.entity)) || length == 0.0f)
                continue;
            // t is the blocker's place along the line: from the target at y = 0 to the source at y
            // = -5, a blocker at y = -2 gives 10 / 25 = 0.4. One at the start (t = 0) is missed,
            // one at the far end (t = 1) is hit. The smallest t wins, and on a tie the blocker
            // listed first.
            const float t = DotProduct(b.at - from, d) / (length * length);
            if (t <= 0.0f || t > 1.0f || (from + d * t - b.at).Magnitude() > 0.01f || t >= best)
                continue;
            best = t;
            hit = b.at;
            entity = b.entity;
        }
        return entity != nullptr;
    }
    bool WorldSphereTest(const CVector& centre, float radius, uint32_t, CEntity*, CVector& contact, CVector& normal,
                         CEntity*& entity) override
    {
        // Stays null even when something is touched. The first touch in the list within the radius
        // is returned, not the nearest, so their order matters.
        entity = nullptr;
        for (const Touch& t : touches)
            if ((t.contact - centre).Magnitude() <= radius) {
                contact = t.contact;
                normal = t.normal;
                return true;
            }
        return false;
    }
};

// Target and source are five units apart along y at the same height, so a source pulled in to y =
// -2 is 2 units from the target.
const CVector kTarget(0.0f, 0.0f, 1.0f);
const CVector kSource(0.0f, -5.0f, 1.0f);

class ViewClearance : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        // Saved before MatchName enters a lamp post id, so that TearDown can put the whole table
        // back.
        std::copy(CSpecialModels::ms_aModelIds, CSpecialModels::ms_aModelIds + kNumSpecialModels, savedIds_);
        CSpecialModels::MatchName("lamppost2", 1290);
        SetScreen(640, 480);
        world_.ped = &ped_;
        CameraServices_Set(&world_);
        gCamera.Init();
        // Set after Init, with the clearance state reset, so that each test starts from a near
        // clip of 0.9 and no remembered pull-in.
        gCameraNearClip = 0.9f;
        Clearance_ResetState();
    }
    void TearDown() override
    {
        std::copy(savedIds_, savedIds_ + kNumSpecialModels, CSpecialModels::ms_aModelIds);
        // With no ped here, nothing the base's TearDown asks of this world can lead the camera
        // back to ped_, which is destroyed with the fixture.
        world_.ped = nullptr;
        CameraStateGuard::TearDown();
    }
    Thing ped_{ENTITY_TYPE_PED};
    PointWorld world_;
    int16_t savedIds_[kNumSpecialModels] = {};
};

TEST_F(ViewClearance, ThePullInStopsInFrontOfWhatLiesBetween)
{
    Thing wall(ENTITY_TYPE_BUILDING), lamp(ENTITY_TYPE_OBJECT, 1290), bin(ENTITY_TYPE_OBJECT, 1300);
    Thing walker(ENTITY_TYPE_PED), car(ENTITY_TYPE_VEHICLE);
    struct Case {
        const char* what;
        std::vector<PointWorld::Blocker> blockers;
        CVector source;
        float nearClip;
    };
    // The near clips fit simple distances. A wall 1 unit from the target gives 1 - 0.3 = 0.7, and
    // one at 0.2 would fall below zero and stops at 0.05. The walker at y = -3.9 is 1.1 in front
    // of the camera, giving 1.1 - 0.35 = 0.75 without moving the source; at y = -4.5 too little
    // room is left and the source moves instead.
    const Case cases[] = {
        {"nothing", {}, kSource, 0.9f},
        {"a wall far from the target", {{&wall, {0.0f, -2.0f, 1.0f}}}, {0.0f, -2.0f, 1.0f}, 0.9f},
        {"a wall close to the target", {{&wall, {0.0f, -1.0f, 1.0f}}}, {0.0f, -1.0f, 1.0f}, 0.7f},
        {"a wall at the target", {{&wall, {0.0f, -0.2f, 1.0f}}}, {0.0f, -0.2f, 1.0f}, 0.05f},
        {"a lamp post", {{&lamp, {0.0f, -2.0f, 1.0f}}}, kSource, 0.9f},
        {"a bin (not ignored)", {{&bin, {0.0f, -2.0f, 1.0f}}}, {0.0f, -2.0f, 1.0f}, 0.9f},
        {"a parked car", {{&car, {0.0f, -3.0f, 1.0f}}}, {0.0f, -3.0f, 1.0f}, 0.9f},
        {"a ped walking past near the camera", {{&walker, {0.0f, -3.9f, 1.0f}}}, kSource, 0.75f},
        {"a ped with a wall behind it",
         {{&walker, {0.0f, -2.0f, 1.0f}}, {&wall, {0.0f, -4.0f, 1.0f}}},
         {0.0f, -4.0f, 1.0f},
         0.9f},
        {"a ped right at the camera", {{&walker, {0.0f, -4.5f, 1.0f}}}, {0.0f, -4.5f, 1.0f}, 0.9f},
    };
    for (const Case& c : cases) {
        world_.blockers = c.blockers;
        // The pull-in remembers its distance between calls and writes to the near clip. Without
        // these resets a row would ease out from the row before it instead of standing alone.
        gCameraNearClip = 0.9f;
        Clearance_ResetState();
        CVector source = kSource;
        gCamera.PullInFromObstacles(kTarget, 70.0f, source, &ped_);
        EXPECT_NEAR((source - c.source).Magnitude(), 0.0f, 1e-4f) << c.what;
        EXPECT_NEAR(gCameraNearClip, c.nearClip, 1e-4f) << c.what;
    }
}

TEST_F(ViewClearance, ThePullInEasesBackOutWhenTheWallGoes)
{
    Thing wall(ENTITY_TYPE_BUILDING);
    world_.blockers = {{&wall, {0.0f, -2.0f, 1.0f}}};
    CVector source = kSource;
    // The way in is not eased: one call puts the source at the wall. Only the way out, below,
    // takes several frames.
    gCamera.PullInFromObstacles(kTarget, 70.0f, source, &ped_);
    EXPECT_NEAR(source.y, -2.0f, 1e-4f);
    world_.blockers.clear();
    // 0.92 per time step of the old distance, the rest of the wanted one.
    float expected = 2.0f;
    // The distances run 2.24, 2.4608, 2.6639. The source is put back to the wanted 5 units on each
    // pass, so the progress comes from the distance the camera remembers and not from the
    // argument.
    for (int i = 0; i < 3; ++i) {
        source = kSource;
        gCamera.PullInFromObstacles(kTarget, 70.0f, source, &ped_);
        expected = expected * 0.92f + 5.0f * 0.08f;
        EXPECT_NEAR((source - kTarget).Magnitude(), expected, 1e-4f) << i;
        EXPECT_NEAR(source.x, 0.0f, 1e-5f);
    }
}

TEST_F(ViewClearance, SomethingTouchingTheViewTightensTheNearClip)
{
    // r = tan(35 deg) x 4/3 x 1.1; a contact 0.3 off the view line at the near clip
    // distance gives a near clip of 0.3 / r.
    const float r = std::tan(35.0f * 3.14159265f / 180.0f) * (4.0f / 3.0f) * 1.1f;
    // r is about 1.027, so the near clip should be about 0.292. That is above the 0.1 floor, so
    // the near clip alone deals with the touch and the source stays at y = -5.
    world_.touches = {{{0.3f, -5.0f + 0.9f, 1.0f}, {-1.0f, 0.0f, 0.0f}}};
    CVector source = kSource;
    gCamera.PullInFromObstacles(kTarget, 70.0f, source, &ped_);
    EXPECT_NEAR(gCameraNearClip, 0.3f / r, 1e-4f);
    EXPECT_NEAR(source.y, -5.0f, 1e-5f);
    // On the view line itself: the near clip bottoms out at 0.1 and the source moves in.
    world_.touches = {{{0.0f, -5.0f + 0.9f, 1.0f}, {0.0f, 1.0f, 0.0f}}};
    // The first half left a tightened near clip and a remembered distance; both have to go, as
    // this contact is placed 0.9 in front of the source.
    gCameraNearClip = 0.9f;
    Clearance_ResetState();
    source = kSource;
    gCamera.PullInFromObstacles(kTarget, 70.0f, source, &ped_);
    EXPECT_FLOAT_EQ(gCameraNearClip, 0.1f);
    EXPECT_GT(source.y, -5.0f + 1.0f);
}

TEST_F(ViewClearance, TheObstacleStepClearsTheLineAndOffsetsTheViewAwayFromATouch)
{
    Thing wall(ENTITY_TYPE_BUILDING);
    CVector source;
    // source is purely a result here and needs no starting value. With nothing in the way it
    // equals the wanted source, and the offset is marked active even though it is zero.
    gCamera.KeepViewClear(kSource, kTarget, source, 70.0f);
    EXPECT_NEAR((source - kSource).Magnitude(), 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(gCamera.lookAtOffset.Magnitude(), 0.0f);
    EXPECT_TRUE(gCamera.lookAtOffsetActive);

    world_.blockers = {{&wall, {0.0f, -1.0f, 1.0f}}};
    gCamera.KeepViewClear(kSource, kTarget, source, 70.0f);
    EXPECT_NEAR(source.y, -1.0f, 1e-4f);
    // |T - S| - 0.5 is below the near clip: it comes in, not below 0.15.
    EXPECT_NEAR(gCameraNearClip, 0.5f, 1e-4f);

    // A wall touching the right of the view pushes the look-at point left, more each
    // frame as the weight eases in.
    world_.blockers.clear();
    // The wall step above left 0.5, while the touch sits 0.9 ahead of the source, so the near clip
    // goes back up first.
    gCameraNearClip = 0.9f;
    world_.touches = {{{0.4f, -5.0f + 0.9f, 1.0f}, {-1.0f, 0.0f, 0.0f}}};
    // Starting from 0 makes the first pass demand an offset to the left as well. The view looks
    // along +y, so left is negative x. The clearance state is not reset between passes, which lets
    // the weight build up.
    float last = 0.0f;
    for (int i = 0; i < 3; ++i) {
        gCamera.KeepViewClear(kSource, kTarget, source, 70.0f);
        EXPECT_LT(gCamera.lookAtOffset.x, last) << i;
        last = gCamera.lookAtOffset.x;
    }
}

TEST_F(ViewClearance, TheFollowLiftRisesOverNearbyPedsAndParkedCars)
{
    Thing neighbour(ENTITY_TYPE_PED), van(ENTITY_TYPE_VEHICLE);
    ped_.SetPosition(kTarget);
    CCam& cam = gCamera.ActiveCam();
    cam.SetTargetEntity(&ped_);
    // The lift depends on where the camera is as well as on the ped: the neighbour stands about
    // 0.7 from this point on the ground plane.
    gCamera.renderPosition = CVector(0.0f, -1.0f, 1.0f);
    world_.nearby = {&neighbour};
    neighbour.SetPosition(CVector(0.5f, -1.5f, 1.5f));  // 0.5 above the player, near the camera
    struct Case {
        uint16_t mode;
        int32_t level;
        float lift;
    };
    // The scene is the same for each row, so the differences in lift come from mode and zoom level
    // alone.
    const Case cases[] = {{4, 3, 2.05f}, {4, 2, 2.15f}, {4, 1, 2.15f}, {4, 0, 1.3f}, {30, 2, 2.25f}, {36, 2, 2.3f}};
    for (const Case& c : cases) {
        cam.mode = c.mode;
        gCamera.pedZoomLevel = c.level;
        // Keeps the vehicle check out of these rows; the ped lift is worked out on each call
        // regardless.
        cam.visibilityCheckDue = false;
        cam.UpdateFollowLift();
        EXPECT_NEAR(cam.pedLift, c.lift, 1e-5f) << c.mode << " " << c.level;
    }
    // Out of range, the ped lift drops to 0 in a single call, with no easing.
    neighbour.SetPosition(CVector(8.0f, 8.0f, 1.5f));
    cam.mode = 4;
    cam.UpdateFollowLift();
    EXPECT_FLOAT_EQ(cam.pedLift, 0.0f);

    // A van behind the ped, on the line back towards the camera (k = 1 + 1.25).
    gCamera.SetTargetEntity(&ped_, 4, 2, 1);
    // This must match the end of the line the camera itself tests, as a blocker counts only within
    // 1 cm of it. Half-way along, the van sits at (0, -1.125, 0.925).
    const CVector end = kTarget - CVector(0.0f, 2.25f, 0.15f);
    world_.blockers = {{&van, kTarget + (end - kTarget) * 0.5f}};
    world_.boxHeight = 2.4f;
    world_.vehicleType = 2;
    cam.visibilityCheckDue = true;
    cam.UpdateFollowLift();
    EXPECT_NEAR(cam.vehicleLift, 2.5f, 1e-5f);
    EXPECT_TRUE(cam.type2VehicleBehind);
    // Gone by the next check frame, and not before.
    world_.blockers.clear();
    // Between check frames the last answer is held: the van is already gone, yet the lift remains
    // until a frame with the check due asks the world again.
    cam.visibilityCheckDue = false;
    cam.UpdateFollowLift();
    EXPECT_NEAR(cam.vehicleLift, 2.5f, 1e-5f);
    cam.visibilityCheckDue = true;
    cam.UpdateFollowLift();
    EXPECT_FLOAT_EQ(cam.vehicleLift, 0.0f);
    EXPECT_FALSE(cam.type2VehicleBehind);
}

}  // namespace
