// The special views on foot and the arrest views, each run on one record against the
// scripted world: where they put the view, how they move it on later frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/core/Random.h"
#include "src/modelinfo/SpecialModels.h"
#include "tests/camera/SpecialViewsWorld.h"

namespace {

constexpr float kFootTestPi = 3.14159265358979f;
constexpr float kFootTestDeg = kFootTestPi / 180.0f;

float FlatAngle(const CVector& from, const CVector& to) { return std::atan2(to.y - from.y, to.x - from.x); }

float Wrapped(float a)
{
    WrapAngle(a);
    return a;
}

class OnFootViews : public SpecialViews {
protected:
    void SetUp() override
    {
        SpecialViews::SetUp();
        cam_.SetTargetEntity(&ped_);
    }
};

// The death view starts above the spine, 2 up or 1.5 over water that is higher, looking
// straight down; it climbs 0.04 a step while nothing is above and holds under a roof.
TEST_F(OnFootViews, TheDeathViewStartsAboveTheSpineAndClimbsUntilSomethingIsAbove)
{
    const struct {
        const char* what;
        float water;  // NaN: no water
        bool roof;
        float startZ;
        float climb;  // per step
    } cases[] = {
        {"open sky", std::nanf(""), false, 3.5f, 0.04f},
        {"water above the body", 3.0f, false, 4.5f, 0.04f},
        {"under a roof", std::nanf(""), true, 3.5f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        static float water;
        water = c.water;
        CCam::ms_water.level = [](const CVector&, float* level) {
            *level = water;
            return !std::isnan(water);
        };
        // A roof just beside the view's line touches its probe sphere, not the line.
        world_.wallY = c.roof ? std::optional<float>(0.1f) : std::nullopt;
        cam_.resetStatics = true;
        cam_.Process_DeathView();
        EXPECT_NEAR(cam_.source.x, 0.0f, 1e-4f);
        EXPECT_NEAR(cam_.source.z, c.startZ, 1e-4f);
        EXPECT_NEAR(cam_.front.z, -1.0f, 1e-5f);
        for (int i = 0; i < 10; ++i) {
            Tick();
            cam_.Process_DeathView();
        }
        EXPECT_NEAR(cam_.source.z, c.startZ + 10.0f * c.climb, 1e-3f);
    }
}

// Its sway across the body reaches its full 2 units after a second: at t the view is
// 2 sin(t / 600) x min(t, 1000) / 1000 to the ped's right.
TEST_F(OnFootViews, TheDeathViewSwaysAcrossTheBodyToFullAmplitudeAfterASecond)
{
    cam_.resetStatics = true;
    cam_.Process_DeathView();
    for (const uint32_t t : {300u, 1000u, 3000u}) {
        CTimer::SetTimeInMilliseconds(gCamera.deathViewStartTime + t);
        cam_.Process_DeathView();
        const float ms = static_cast<float>(t);
        EXPECT_NEAR(cam_.source.x, 2.0f * std::sin(ms / 600.0f) * std::fmin(ms, 1000.0f) / 1000.0f, 1e-3f) << t;
        EXPECT_NEAR(cam_.source.y, 0.0f, 1e-4f);
    }
}

// The fight view takes the nearer side 125 degrees off the ped's heading; button 17 sends
// it to whichever side is nearer then. It orbits 3 out and 1 up.
TEST_F(OnFootViews, TheFightViewSwingsToTheNearerSideWhenButton17IsPressed)
{
    const CVector t = ped_.GetPosition();
    cam_.source = t + CVector(std::cos(100.0f * kFootTestDeg), std::sin(100.0f * kFootTestDeg), 0.0f) * 3.0f;
    cam_.resetStatics = true;
    CVector target = t;
    cam_.Process_Fight(target, 0.0f);
    EXPECT_NEAR(cam_.fightSide, 125.0f * kFootTestDeg, 1e-4f);
    EXPECT_NEAR((cam_.source - t).Magnitude(), std::sqrt(9.0f + 1.0f), 1e-3f);

    cam_.orbitBeta = -100.0f * kFootTestDeg;
    CPad* pad = CPad::GetPad(0);
    pad->previousState.channels[17] = 0;
    pad->currentState.channels[17] = 255;
    cam_.Process_Fight(target, 0.0f);
    pad->currentState.channels[17] = 0;
    pad->previousState.channels[17] = 0;
    EXPECT_NEAR(cam_.fightSide, -125.0f * kFootTestDeg, 1e-4f);
    for (int i = 0; i < 1500; ++i)
        cam_.Process_Fight(target, 0.0f);
    EXPECT_NEAR(Wrapped(cam_.orbitBeta), -125.0f * kFootTestDeg, 0.02f);
    EXPECT_NEAR(FlatAngle(t, cam_.source), -125.0f * kFootTestDeg, 0.02f);
    EXPECT_NEAR(cam_.source.z, t.z + 1.0f, 1e-3f);
}

// High up near the landmark the view looks outward inside 3.2 units and inward outside,
// and keeps its choice for 24 steps after the player crosses the circle.
TEST_F(OnFootViews, TheLandmarkViewKeepsItsChoiceFor24StepsAcrossTheCircle)
{
    const CVector m(474.3f, -1717.6f, 60.0f);
    CVector inside = m + CVector(2.0f, 0.0f, 0.0f);
    cam_.Process_Landmark(inside);
    EXPECT_NEAR(cam_.source.x, inside.x - 2.0f, 1e-3f) << "outward: 2 behind the player, towards the centre";
    EXPECT_NEAR(cam_.source.z, 60.0f, 1e-3f);

    CVector outside = m + CVector(4.0f, 0.0f, 0.0f);
    int outwardFrames = 0;
    for (int i = 0; i < 40; ++i) {
        cam_.Process_Landmark(outside);
        if (cam_.source.z == 60.0f)
            ++outwardFrames;
        else
            EXPECT_NEAR(cam_.source.z, 57.5f, 1e-4f) << "inward from the ledge's height";
    }
    EXPECT_EQ(outwardFrames, 24);

    // Low down: 4 out beyond the centre, looking at the player.
    CVector low = m + CVector(3.0f, 0.0f, -50.0f);
    cam_.Process_Landmark(low);
    EXPECT_LT(cam_.source.x, m.x);
    EXPECT_LE(cam_.source.z, 55.0f);
    EXPECT_NEAR(cam_.front.x * (low.y - cam_.source.y) - cam_.front.y * (low.x - cam_.source.x), 0.0f, 1e-3f);
}

// The close target view stands 0.5 zoom + 4 out, raised by that less 2.65, beside the
// subject point; its heading moves only while the player's weapon mode is 11.
TEST_F(OnFootViews, TheCloseTargetViewKeepsItsHeadingUnlessTheWeaponModeIs11)
{
    gCamera.pedZoom = 1.0f;
    gCamera.SetSubjectPoint(ped_.GetPosition() + CVector(-2.0f, 2.0f, 0.0f));
    gCamera.playerWeaponMode = 11;
    cam_.resetStatics = true;
    const CVector t = ped_.GetPosition();
    cam_.Process_CloseTarget(t);
    const float beta = 135.0f * kFootTestDeg - 0.3490659f;  // the side angle turns away
    EXPECT_NEAR(cam_.source.x, t.x + 4.5f * std::cos(beta), 1e-3f);
    EXPECT_NEAR(cam_.source.y, t.y + 4.5f * std::sin(beta), 1e-3f);
    EXPECT_NEAR(cam_.source.z, t.z + 1.85f, 1e-3f);
    EXPECT_NEAR(cam_.targetPoint.z, t.z + 0.5f, 1e-5f);

    gCamera.playerWeaponMode = 0;
    gCamera.SetSubjectPoint(ped_.GetPosition() + CVector(2.0f, -2.0f, 0.0f));
    cam_.Process_CloseTarget(t);
    EXPECT_NEAR(cam_.orbitBeta, beta, 1e-5f);
}

// The close fixed view and the view over the water stand where they are told and look at
// the ped; a wall between pulls the water view in to it.
TEST_F(OnFootViews, TheCloseFixedAndWaterViewsStandWhereTheyAreToldAndLookAtThePed)
{
    const CVector t = ped_.GetPosition();
    cam_.fixedSource = t + CVector(5.0f, 0.0f, 1.0f);
    cam_.Process_CloseFixed(t);
    const CVector want = [] {
        CVector f(-5.0f, 0.0f, -0.5f);
        f.Normalise();
        return f;
    }();
    EXPECT_NEAR(cam_.front.x, want.x, 1e-4f);
    EXPECT_NEAR(cam_.front.z, want.z, 1e-4f);
    EXPECT_NEAR(cam_.fov, 70.0f, 0.0f);

    cam_.waterViewPoint = t + CVector(0.0f, 10.0f, 0.0f);
    cam_.Process_PlayerInWater(t);
    EXPECT_NEAR(cam_.source.y, t.y + 10.0f, 1e-4f);
    EXPECT_NEAR(cam_.source.z, t.z + 4.0f, 1e-4f);
    world_.wallY = 5.0f;
    cam_.Process_PlayerInWater(t);
    EXPECT_NEAR(cam_.source.y, 5.0f, 1e-4f);
    EXPECT_GT(cam_.front.y, -1.0f);
    EXPECT_LT(cam_.front.y, 0.0f);
}

class ArrestViews : public SpecialViews {
protected:
    void SetUp() override
    {
        SpecialViews::SetUp();
        std::memcpy(models_, CSpecialModels::ms_aModelIds, sizeof models_);
        CSpecialModels::MatchName("lamppost1", 900);
        police_.SetPosition(CVector(2.0f, -2.0f, 1.0f));
        world_.nearby = {&police_};
        world_.nearbyStates = {49};
        pole_.m_modelIndex = 900;
        pole_.m_flags.isStatic = 1;
        pole_.m_matrix.SetRotateZOnly(0.0f);
    }
    void TearDown() override
    {
        std::memcpy(CSpecialModels::ms_aModelIds, models_, sizeof models_);
        SpecialViews::TearDown();
    }
    // The first frame of mode 32 on the camera's target.
    void FirstFrame()
    {
        cam_.resetStatics = true;
        cam_.Process_ArrestOne();
    }
    TestEntity police_{ENTITY_TYPE_PED};
    TestEntity pole_{ENTITY_TYPE_OBJECT};
    int16_t models_[kNumSpecialModels] = {};
};

// Driving, the pole comes first: a lamp post 17 units off with a clear view from its
// top gives the pole view even with police close by.
TEST_F(ArrestViews, APlayerInAVehicleGetsThePoleViewEvenWithPoliceClose)
{
    Drive();
    pole_.SetPosition(CVector(17.0f, 0.0f, 0.0f));
    world_.objects = {&pole_};
    FirstFrame();
    EXPECT_FALSE(cam_.resetStatics);
    EXPECT_NEAR(cam_.source.x, 17.2f, 1e-3f) << "the top corner of the pole";
    EXPECT_NEAR(cam_.source.z, 6.0f, 1e-3f);
    EXPECT_NEAR(cam_.fov, 45.0f, 0.0f);

    // On foot the police come first: the view is above and beside the police ped.
    world_.driving = false;
    gCamera.Init();
    FirstFrame();
    EXPECT_FALSE(cam_.resetStatics);
    EXPECT_NEAR(cam_.source.z, world_.groundZ + 0.7f, 1e-3f);
    EXPECT_GT((cam_.source - ped_.GetPosition()).Magnitude(), 10.0f);
}

// Nothing found (no police, no pole): the record is left and the next frame tries again.
TEST_F(ArrestViews, WithNothingToStandOnTheSearchRepeatsEveryFrame)
{
    world_.nearby.clear();
    world_.nearbyStates.clear();
    cam_.source = CVector(1.0f, 2.0f, 3.0f);
    FirstFrame();
    EXPECT_TRUE(cam_.resetStatics);
    EXPECT_NEAR(cam_.source.z, 3.0f, 0.0f);
}

// The shoulder view stands behind the police ped's shoulder, 3 to its side and 5 back
// along its level line to the player, and never closer than 8 units to the player.
TEST_F(ArrestViews, TheShoulderViewStandsBehindThePoliceShoulderAtLeastEightAway)
{
    const CVector target(0.0f, 0.0f, 1.5f);
    police_.SetPosition(CVector(1.0f, -1.0f, 1.0f));
    CVector out;
    ASSERT_TRUE(cam_.GetArrestPointOverShoulder(&ped_, &police_, target, out));
    // Worked by hand: base (3.1213, 1.1213, 1), level direction (-0.7071, 0.7071, 0), the
    // point 5 back at (6.6569, -2.4142, 1) is 7.099 away, so it is pushed out to 8.
    EXPECT_NEAR(out.x, 7.502f, 0.01f);
    EXPECT_NEAR(out.y, -2.7207f, 0.01f);
    EXPECT_NEAR(out.z, 0.9365f, 0.01f);
    for (const CVector police : {CVector(0.5f, 0.0f, 20.0f), CVector(0.0f, -30.0f, 1.0f), CVector(0.0f, -2.0f, -10.0f)}) {
        police_.SetPosition(police);
        ASSERT_TRUE(cam_.GetArrestPointOverShoulder(&ped_, &police_, target, out));
        EXPECT_GE((target - out).Magnitude(), 8.0f - 1e-3f) << police.x << " " << police.y << " " << police.z;
    }
    EXPECT_FALSE(cam_.GetArrestPointOverShoulder(&ped_, nullptr, target, out));
}

// Above the police ped, the drift variants move 0.1 a step to the side; 4 and 6 rise 0.05
// a step while the probe is clear, 3 and 5 hug the ground at 0.7.
TEST_F(ArrestViews, TheDriftingVariantsRiseOrHugTheGround)
{
    struct Seen {
        bool rises = false, hugs = false;
    } seen;
    // Random draws pick the variant: try states until both kinds have been seen.
    const uint64_t saved = GetRandomNumberState();
    for (uint64_t seed = 1; seed < 400 && !(seen.rises && seen.hugs); ++seed) {
        SetRandomNumberState(seed);
        const float r = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f * 5.0f;
        SetRandomNumberState(seed);
        const int variant = r < 1.0f ? 2 : r < 2.0f ? 3 : r < 3.0f ? 4 : r < 4.0f ? 5 : 6;
        if (variant == 2)
            continue;
        FirstFrame();
        const CVector start = cam_.source;
        for (int i = 0; i < 10; ++i)
            cam_.Process_ArrestOne();
        const float side = std::hypot(cam_.source.x - start.x, cam_.source.y - start.y);
        EXPECT_NEAR(side, 1.0f, 0.05f) << "variant " << variant;
        if (variant == 4 || variant == 6) {
            EXPECT_NEAR(cam_.source.z, start.z + 0.5f, 1e-3f);
            seen.rises = true;
        } else {
            EXPECT_NEAR(cam_.source.z, world_.groundZ + 0.7f, 1e-3f);
            seen.hugs = true;
        }
    }
    SetRandomNumberState(saved);
    EXPECT_TRUE(seen.rises && seen.hugs);
}

// Arrest view 2 stands 11.5 from the player at 80 degrees to the line from the other
// record, 5.5 up, looking 2.2 above the player; with both sides blocked it stays put.
TEST_F(ArrestViews, TheSecondArrestViewStandsAt80DegreesOrStaysWhenBothSidesAreBlocked)
{
    CCam& active = gCamera.ActiveCam();
    gCamera.cams[1].source = CVector(0.0f, -10.0f, 3.0f);
    active.SetTargetEntity(&ped_);
    active.resetStatics = true;
    active.Process_ArrestTwo();
    const float beta = kFootTestPi / 2.0f + 1.3962634f;
    EXPECT_NEAR(active.source.x, 11.5f * std::cos(beta), 1e-3f);
    EXPECT_NEAR(active.source.y, 11.5f * std::sin(beta), 1e-3f);
    EXPECT_NEAR(active.source.z, 1.0f + 5.5f, 1e-3f);
    EXPECT_NEAR(active.fov, 60.0f, 0.0f);
    EXPECT_NEAR(active.targetPoint.z, 1.0f + 2.2f, 1e-4f);

    const CVector before = active.source;
    ped_.SetPosition(CVector(5.0f, 0.0f, 1.0f));
    active.Process_ArrestTwo();
    EXPECT_EQ(active.source.x, before.x) << "placed once, then still";

    world_.everythingBlocked = true;
    active.source = CVector(7.0f, 7.0f, 7.0f);
    active.resetStatics = true;
    active.Process_ArrestTwo();
    EXPECT_EQ(active.source.x, 7.0f);
}

}  // namespace
