// The cinematic cycle in the running camera: zooming out past the farthest vehicle level
// inside a close-in zone starts it; shots are taken, held and replaced in list order,
// with the chase fallback when none can be taken; zooming back in hands the view back.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/camera/SpecialViewsWorld.h"

namespace {

constexpr int32_t kCineZoomIn = 13;
constexpr int32_t kCineZoomOut = 22;

class CinematicCycle : public SpecialViews {
protected:
    void SetUp() override
    {
        SpecialViews::SetUp();
        CPad::GetPad(0)->currentState.Clear();
        CPad::GetPad(0)->previousState.Clear();
        world_.zoneFlags = 1;  // a close-in zone
        world_.velocity = CVector(0.0f, 0.5f, 0.0f);  // driving north
        Drive();
        gCamera.closeInZone = true;
        gCamera.carZoomLevel = 3;
        gCamera.Update();
        Tick();
    }
    // A member of the fixture: it outlives the camera's reset in TearDown.
    TestEntity follower_{ENTITY_TYPE_VEHICLE};
};

// Zoom out from the far level: the cycle starts with the wheel view (mode 14) on the
// player's car; after 5 s it moves on, passing the chase of a car behind (there is none)
// to the fixed view 30 ahead and 8 to the right (mode 15).
TEST_F(CinematicCycle, ZoomingOutStartsTheCycleAndShotsFollowInListOrder)
{
    FrameWithKey(kCineZoomOut);
    EXPECT_EQ(gCamera.carZoomLevel, 5);
    EXPECT_EQ(gCamera.ActiveMode(), 14);
    EXPECT_EQ(gCamera.cinematicIndex, 0);
    EXPECT_EQ(gCamera.serverControl, 2);

    for (int i = 0; i < 10; ++i) {
        gCamera.Update();
        Tick();
    }
    EXPECT_EQ(gCamera.ActiveMode(), 14) << "held while usable";
    EXPECT_TRUE(gCamera.nearClipOverride) << "the wheel view sees close";
    Tick(5000);
    gCamera.Update();
    EXPECT_EQ(gCamera.cinematicIndex, 2);
    EXPECT_EQ(gCamera.ActiveMode(), 15);
    const CVector p = car_.GetPosition();
    EXPECT_NEAR(gCamera.fixedPosition.x, p.x + 8.0f, 1e-3f);
    EXPECT_NEAR(gCamera.fixedPosition.y, p.y + 30.0f, 1e-3f);
}

// With a car following close behind in the same direction, the second shot chases it.
TEST_F(CinematicCycle, ACarFollowingBehindIsChasedBySecondShot)
{
    TestEntity& follower = follower_;
    follower.m_matrix.SetRotateZOnly(0.0f);
    follower.SetPosition(car_.GetPosition() + CVector(1.0f, -12.0f, 0.0f));
    world_.pool = {&car_, &follower};
    FrameWithKey(kCineZoomOut);
    ASSERT_EQ(gCamera.ActiveMode(), 14);
    Tick(5001);
    gCamera.Update();
    EXPECT_EQ(gCamera.cinematicIndex, 1);
    EXPECT_EQ(gCamera.ActiveMode(), 18);
    EXPECT_EQ(gCamera.ActiveCam().targetEntity, &follower);
    // Zooming back in, the camera leaves it for the player's car.
    FrameWithKey(kCineZoomIn);
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveCam().targetEntity, &car_);
}

// Every shot blocked: the cycle falls back to the chase view (shot 6, position 14); the
// next advance starts the list again at its head.
TEST_F(CinematicCycle, WhenEveryShotFailsTheChaseFallbackTakesOver)
{
    world_.everythingBlocked = true;
    FrameWithKey(kCineZoomOut);
    EXPECT_EQ(gCamera.cinematicIndex, 14);
    EXPECT_EQ(gCamera.ActiveMode(), 18);
    EXPECT_EQ(gCamera.serverControl, 2);

    world_.everythingBlocked = false;
    Tick(3001);
    gCamera.Update();
    EXPECT_EQ(gCamera.cinematicIndex, 0);
    EXPECT_EQ(gCamera.ActiveMode(), 14);
}

// Zooming back in ends the cycle: the camera is handed back behind the player.
TEST_F(CinematicCycle, ZoomingBackInHandsTheViewBackBehindThePlayer)
{
    FrameWithKey(kCineZoomOut);
    ASSERT_EQ(gCamera.serverControl, 2);
    FrameWithKey(kCineZoomIn);
    EXPECT_EQ(gCamera.carZoomLevel, 3);
    EXPECT_EQ(gCamera.serverControl, 0);
    EXPECT_TRUE(gCamera.followsPlayer);
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 18);
}

// Outside close-in zones the far level wraps to first person: no cycle.
TEST_F(CinematicCycle, OutsideCloseInZonesThereIsNoCycle)
{
    world_.zoneFlags = 0;
    gCamera.closeInZone = false;
    FrameWithKey(kCineZoomOut);
    EXPECT_EQ(gCamera.carZoomLevel, 0);
    EXPECT_EQ(gCamera.serverControl, 0);
    EXPECT_EQ(gCamera.ActiveMode(), 16);
}

// Shot 1 stands about 20.2 from the player (20 ahead, 3 aside, on the ground + 1.5);
// shot 6 changes nothing under a server placement but counts as taken.
TEST_F(CinematicCycle, TheShotsPlaceTheirPointsByTheirRules)
{
    ASSERT_TRUE(gCamera.TryCinematicShot(1));
    const CVector p = car_.GetPosition();
    EXPECT_NEAR(std::hypot(gCamera.fixedPosition.x - p.x, gCamera.fixedPosition.y - p.y), std::sqrt(409.0f), 1e-3f);
    EXPECT_NEAR(gCamera.fixedPosition.z, world_.groundZ + 1.5f, 1e-4f);
    EXPECT_FALSE(gCamera.CinematicShotExpired(1, CTimer::GetTimeInMilliseconds()));

    world_.wallY = p.y + 10.0f;
    EXPECT_FALSE(gCamera.TryCinematicShot(3)) << "a wall between the player and the point";
    EXPECT_TRUE(gCamera.CinematicShotExpired(1, CTimer::GetTimeInMilliseconds())) << "blocked";

    gCamera.serverControl = 1;
    gCamera.serverMode = 15;
    EXPECT_TRUE(gCamera.TryCinematicShot(6));
    EXPECT_EQ(gCamera.serverMode, 15);
    EXPECT_TRUE(gCamera.TryCinematicShot(-1));
    EXPECT_TRUE(gCamera.CinematicShotExpired(-1, 0));
}

}  // namespace
