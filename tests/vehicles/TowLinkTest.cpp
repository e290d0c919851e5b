/*
 * Checks two parts of CVehicle without a streamed world: the impulses that hold a towed vehicle to
 * its tractor, and the bursts of guns fixed to a vehicle. A small vehicle class gives tow points
 * at set distances from its centre and counts broken links in a global. The tow tests pose a
 * linked pair, set speeds and call one pass by hand, then read the speed at the hitch or the bar.
 * The gun tests build on the same fixture, use the tractor as the boat and swap the gun services
 * for recorders. They also move the clock by hand, so the time of each shot is exact.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/Pad.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/vehicles/TowLink.h"
#include "src/vehicles/Vehicle.h"

namespace {

// Counts calls and not just the fact of a break, so a link broken twice in one pass would fail as
// well.
int gTowBreaks = 0;
// Shared by both cars. When it is false the points are still written, and the return value alone
// says that they are not known.
bool gTowPointsKnown = true;

// A car whose tow hitch is 2 ahead of its centre and whose tow bar is 2 behind it. The
// pool slot fits no extra member, so the test's state lives outside.
class TowCar : public CVehicle
{
public:
    TowCar() : CVehicle(1) {}
    bool GetTowHitchPosition(CVector& out, bool, CVehicle*) override
    {
        // The offset goes through the full matrix, position included, so the result is a point in
        // the world. An unturned car at y = -4 has its hitch at y = -2, exactly on the bar of a
        // tractor at the origin.
        out = MultiplyMatrixVector(m_matrix, CVector(0, 2.0f, 0));
        return gTowPointsKnown;
    }
    bool GetTowBarPosition(CVector& out, bool, CVehicle*) override
    {
        out = MultiplyMatrixVector(m_matrix, CVector(0, -2.0f, 0));
        return gTowPointsKnown;
    }
    bool BreakTowLink() override
    {
        ++gTowBreaks;
        // Both ends are cleared, so neither car keeps a pointer to the other. The tractor may
        // already be null, as it is in the last step of the breaking test.
        if (m_tractor)
            m_tractor->m_trailer = nullptr;
        m_tractor = nullptr;
        return true;
    }
};

// A tractor at the origin heading +y, mass 1500, and a towed car of mass 1000 behind it.
class TowLinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pools must stand before the two cars are made, as vehicles take their memory from
        // them.
        CPools::Initialise();
        CModelInfo::Initialise();
        savedStep = CTimer::GetTimeStep();
        // The impulses depend on the time step, so it is fixed at 1 here; the cases that need
        // another step set it themselves.
        CTimer::SetTimeStep(1.0f);
        gTowBreaks = 0;
        gTowPointsKnown = true;
        tractor = new TowCar;
        towed = new TowCar;
        ASSERT_TRUE(tractor && towed);
        tractor->m_mass = 1500.0f;
        tractor->m_turnMass = 3000.0f;
        towed->m_mass = 1000.0f;
        towed->m_turnMass = 2000.0f;
        Place(0.0f, 0.0f);
    }
    void TearDown() override
    {
        delete tractor;  // first: it lets go of its trailer
        delete towed;
        CTimer::SetTimeStep(savedStep);
    }

    // The towed car turned by heading (radians) about z, its hitch gap behind the bar;
    // linked.
    void Place(float gap, float heading, bool upsideDown = false)
    {
        tractor->m_matrix.SetIdentity();
        towed->m_matrix.SetRotateZ(heading);
        if (upsideDown) {
            // Turning two axes round is half a turn about the heading, so the matrix stays a
            // proper rotation and the hitch, which lies on that axis, does not move.
            towed->m_matrix.right = -towed->m_matrix.right;
            towed->m_matrix.at = -towed->m_matrix.at;
        }
        // Works back from the hitch to the car's centre. With a gap of 0.5 and no heading the bar
        // is at y = -2, the hitch must be at -2.5, and the car's centre goes to -4.5.
        const CVector bar(0, -2.0f, 0);
        const CVector hitchOffset = Multiply3x3(towed->m_matrix, CVector(0, 2.0f, 0));
        towed->SetPosition(bar - CVector(0, gap, 0) - hitchOffset);
        // The link is written straight into both cars, so a case can start linked even after the
        // one before it broke the link.
        towed->m_tractor = tractor;
        tractor->m_trailer = towed;
        towed->SetStatus(VEHICLE_STATUS_TOWED);
    }

    static CVector HitchSpeed(CVehicle* v)
    {
        CVector hitch;
        v->GetTowHitchPosition(hitch, true, nullptr);
        // GetSpeed takes the offset from the centre, so the result includes the part that comes
        // from the car's turning.
        return v->GetSpeed(hitch - v->GetPosition());
    }
    static CVector BarSpeed(CVehicle* v)
    {
        CVector bar;
        v->GetTowBarPosition(bar, true, nullptr);
        return v->GetSpeed(bar - v->GetPosition());
    }

    TowCar* tractor = nullptr;
    TowCar* towed = nullptr;
    float savedStep = 0.0f;
};

TEST_F(TowLinkTest, TheTowedSideBreaksTheLinkWhenItCannotHold)
{
    const float kPi = 3.14159265f;
    // The rows come in pairs that enclose each limit. At step 1 a gap of 0.5 holds and 1.5 breaks,
    // yet 1.5 holds at step 2, so the limit grows with the step. The angle limit lies between 70
    // and 80 degrees. A running hold timer excuses the gap but not a status that asks for release.
    struct Case
    {
        const char* what;
        float gap, heading, step;
        uint32_t holdTimer;
        bool upsideDown;
        int16_t model;
        uint8_t status;
        bool pointsKnown;
        bool breaks;
    } cases[] = {
        {"close and in line", 0.5f, 0.0f, 1.0f, 0, false, 400, VEHICLE_STATUS_TOWED, true, false},
        {"a gap of 1.5 at step 1", 1.5f, 0.0f, 1.0f, 0, false, 400, VEHICLE_STATUS_TOWED, true, true},
        {"the same gap while the hold runs", 1.5f, 0.0f, 1.0f, 300, false, 400, VEHICLE_STATUS_TOWED, true, false},
        {"the same gap at step 2", 1.5f, 0.0f, 2.0f, 0, false, 400, VEHICLE_STATUS_TOWED, true, false},
        {"turned 70 degrees", 0.0f, 70 * kPi / 180, 1.0f, 0, false, 400, VEHICLE_STATUS_TOWED, true, false},
        {"turned 80 degrees", 0.0f, 80 * kPi / 180, 1.0f, 0, false, 400, VEHICLE_STATUS_TOWED, true, true},
        {"upside down against the tractor", 0.0f, 0.0f, 1.0f, 0, true, 400, VEHICLE_STATUS_TOWED, true, true},
        {"a model never towed", 0.0f, 0.0f, 1.0f, 0, false, 525, VEHICLE_STATUS_TOWED, true, true},
        {"the other model never towed", 0.0f, 0.0f, 1.0f, 0, false, 531, VEHICLE_STATUS_TOWED, true, true},
        {"to be released, whatever the distance", 0.0f, 0.0f, 1.0f, 300, false, 400, VEHICLE_STATUS_DROP_TOW, true,
         true},
        {"tow points unknown", 0.0f, 0.0f, 1.0f, 0, false, 400, VEHICLE_STATUS_TOWED, false, true},
    };
    for (const Case& c : cases) {
        // Comes before the case's own values because it links the cars again and sets the towed
        // status, which would overwrite the status of the row.
        Place(c.gap, c.heading, c.upsideDown);
        gTowBreaks = 0;
        gTowPointsKnown = c.pointsKnown;
        CTimer::SetTimeStep(c.step);
        towed->m_towHoldTimer = c.holdTimer;
        towed->m_modelIndex = c.model;
        towed->SetStatus(c.status);
        towed->ApplyTowHitchImpulse(false, false);
        EXPECT_EQ(gTowBreaks, c.breaks ? 1 : 0) << c.what;
        EXPECT_EQ(towed->m_tractor == nullptr, c.breaks) << c.what;
    }
    // Without a tractor there is nothing to hold on to.
    gTowBreaks = 0;
    towed->m_tractor = nullptr;
    towed->SetStatus(VEHICLE_STATUS_TOWED);
    towed->ApplyTowHitchImpulse(false, false);
    EXPECT_EQ(gTowBreaks, 1);
    // The index was set by hand and belongs to no model loaded here, so it is cleared before
    // TearDown deletes the car.
    towed->m_modelIndex = -1;
}

// Covers the towed car's two passes, the first matching speeds and the second closing the gap.
// Both change the towed car and leave the tractor's speed to ApplyTowBarImpulse.
TEST_F(TowLinkTest, TheHitchIsPulledAlongWithTheBar)
{
    // Speed pass: the hitch takes the bar's speed along their difference.
    tractor->m_moveSpeed = CVector(0.05f, 0.1f, 0);
    tractor->m_turnSpeed = CVector(0, 0, 0.01f);
    // The turn of 0.01 about z adds 0.02 along x at a bar 2 behind the centre, so the bar moves at
    // (0.07, 0.1, 0), about 0.122 in all.
    const CVector want = BarSpeed(tractor);
    towed->ApplyTowHitchImpulse(false, false);
    CVector dir = want;
    dir.Normalise();
    // The towed car starts at rest, so the difference in speed points along the bar's own speed.
    // Only that component is compared, as the impulse acts along it.
    EXPECT_NEAR(DotProduct(HitchSpeed(towed), dir), want.Magnitude(), 1e-5f);
    EXPECT_EQ(tractor->m_moveSpeed, CVector(0.05f, 0.1f, 0)) << "nothing applied to the tractor here";

    // Position pass: the hitch moves towards the bar by 0.3 of the gap a step.
    struct Case
    {
        bool raw;
        // With a gap of 0.8 the hitch should gain 0.24 at step 1 and 0.12 at step 2. Over the
        // length of the step both close 0.24, which is 0.3 of the gap whatever the frame rate. A
        // raw position pass adds no speed.
        float step, want;
    } cases[] = {{false, 1.0f, 0.3f * 0.8f}, {false, 2.0f, 0.15f * 0.8f}, {true, 1.0f, 0.0f}};
    tractor->m_moveSpeed = CVector(0, 0, 0);
    tractor->m_turnSpeed = CVector(0, 0, 0);
    for (const Case& c : cases) {
        Place(0.8f, 0.0f);
        CTimer::SetTimeStep(c.step);
        // The pull of the case before is still in the towed car and would add to this one's
        // result.
        towed->m_moveSpeed = CVector(0, 0, 0);
        towed->m_turnSpeed = CVector(0, 0, 0);
        towed->ApplyTowHitchImpulse(c.raw, true);
        EXPECT_NEAR(HitchSpeed(towed).y, c.want, 1e-5f) << c.raw << " " << c.step;
        EXPECT_NEAR(HitchSpeed(towed).x, 0.0f, 1e-6f);
    }
}

TEST_F(TowLinkTest, TheTractorTakesItsShareWithoutBreakingTheLink)
{
    struct Case
    {
        const char* what;
        bool raw, positionPass;
        float tractorSpeed, gap;
        // In the speed pass 0.1 * 0.25 * 1000 / 2500 gives 0.01. The position pass takes a tenth
        // of the gap, 0.05, times a factor that grows with the tractor's speed: about 0.1 at rest,
        // 0.5 at 0.05 and 1 at 0.2, which gives 0.005, 0.025 and 0.05.
        float want;  // the bar's speed change towards the hitch
    } cases[] = {
        {"raw: the plain speed difference", true, false, 0.0f, 0.0f, 0.1f},
        {"speed pass: the towed car's share of the mass", false, false, 0.0f, 0.0f, 0.1f * 0.25f * 1000 / 2500},
        {"position pass, tractor at rest", false, true, 0.0f, 0.5f, 0.5f * 0.1f * 0.099999994f},
        {"position pass, tractor slow", false, true, 0.05f, 0.5f, 0.5f * 0.1f * 0.5f},
        {"position pass, tractor fast", false, true, 0.2f, 0.5f, 0.5f * 0.1f},
    };
    for (const Case& c : cases) {
        Place(c.gap, 0.0f);
        tractor->m_moveSpeed = CVector(c.tractorSpeed, 0, 0);  // across the link: no part in it
        tractor->m_turnSpeed = CVector(0, 0, 0);
        // A count other than 0, so its reset shows that the impulse woke the tractor. Further down
        // the same 7 must survive when nothing is applied.
        tractor->m_restFrames = 7;
        // Both cars share the sideways speed, so the difference between hitch and bar lies along
        // the link alone: 0.1 backwards in the speed passes and none in the position passes.
        towed->m_moveSpeed = CVector(c.tractorSpeed, c.positionPass ? 0.0f : -0.1f, 0);
        towed->m_turnSpeed = CVector(0, 0, 0);
        tractor->ApplyTowBarImpulse(c.raw, c.positionPass);
        EXPECT_NEAR(-BarSpeed(tractor).y, c.want, 1e-6f) << c.what;
        EXPECT_EQ(tractor->m_restFrames, 0) << c.what;
        EXPECT_EQ(gTowBreaks, 0) << c.what;
    }
    // Without a trailer, or without its tow points, nothing happens.
    for (const bool linked : {false, true}) {
        Place(0.5f, 0.0f);
        // The first round has tow points but no trailer, the second a trailer but no tow points.
        // The towed car still carries its sideways speed from the last case, so a pull that should
        // not happen would show in the tractor.
        gTowPointsKnown = !linked;
        if (!linked)
            tractor->m_trailer = nullptr;
        tractor->m_moveSpeed = CVector(0, 0, 0);
        tractor->m_restFrames = 7;
        tractor->ApplyTowBarImpulse(true, false);
        EXPECT_EQ(tractor->m_moveSpeed, CVector(0, 0, 0));
        EXPECT_EQ(tractor->m_restFrames, 7);
        EXPECT_EQ(gTowBreaks, 0);
    }
}

// ---- Fixed guns ----

struct ShotRecord
{
    uint32_t time;
    CVector start, end;
    int32_t damage;
};
// The recorders are lambdas without captures, so what they record has to live outside the fixture.
std::vector<ShotRecord> gGunShots;
std::vector<int32_t> gGunSounds;
int32_t gGunCameraMode = 3;

// Adds the fixed guns' surroundings to the tow fixture: pad, random state, camera mode and the
// services for shots and sounds. What it replaces is saved first or reset in TearDown.
class FixedGunTest : public TowLinkTest
{
protected:
    void SetUp() override
    {
        TowLinkTest::SetUp();
        savedPad = CPad::Pads[0].currentState;
        savedDisabled = CPad::Pads[0].disabled;
        // Each shot's scatter draws random numbers, so the generator's state is kept and put back,
        // and tests that run later see the same sequence.
        savedRandom = GetRandomNumberState();
        savedController = CPad::IsGameController;
        CPad::IsGameController = false;
        CPad::Pads[0].currentState.Clear();
        CPad::Pads[0].disabled = 0;
        gGunShots.clear();
        gGunSounds.clear();
        gGunCameraMode = 3;
        gFixedGunServices.cameraMode = [] { return gGunCameraMode; };
        gFixedGunServices.fireVehicleShot = [](CVehicle*, const CVector& s, const CVector& e, int32_t damage) {
            gGunShots.push_back({CTimer::GetTimeInMilliseconds(), s, e, damage});
        };
        gFixedGunServices.queueEntitySound = [](int32_t, int32_t event, float) { gGunSounds.push_back(event); };
        boat = tractor;
        boat->m_gunBurstLeft = kFixedGunBurst;
        boat->m_gunFiringTime = 0;
        // The clock starts far beyond the firing time of 0, so the guns count as long rested in
        // the first frame.
        now = 10000;
    }
    void TearDown() override
    {
        CPad::Pads[0].currentState = savedPad;
        CPad::Pads[0].disabled = savedDisabled;
        SetRandomNumberState(savedRandom);
        CPad::IsGameController = savedController;
        gFixedGunServices = CFixedGunServices{};
        CTimer::SetTimeInMilliseconds(0);
        TowLinkTest::TearDown();
    }

    // Frames of 10 ms with fire held or not; returns the times of the pairs fired.
    std::vector<uint32_t> Run(uint32_t ms, bool fire)
    {
        CPad::Pads[0].currentState.channels[17] = fire ? 255 : 0;
        std::vector<uint32_t> pairs;
        // The time is a member and runs on from one call to the next, so a test can hold fire, let
        // go and hold again on one clock. Run(10) is exactly one frame.
        for (uint32_t end = now + ms; now < end; now += 10) {
            CTimer::SetTimeInMilliseconds(now);
            const size_t before = gGunShots.size();
            boat->UpdateFixedGuns();
            // A pair adds two records within one update but is listed once, under the time of its
            // frame.
            if (gGunShots.size() > before)
                pairs.push_back(now);
        }
        return pairs;
    }

    CVehicle* boat = nullptr;
    uint32_t now = 0;
    CPadState savedPad{};
    uint16_t savedDisabled = 0;
    uint64_t savedRandom = 0;
    bool savedController = false;
};

TEST_F(FixedGunTest, HoldingFireShootsBurstsOfTwentyPairs)
{
    const std::vector<uint32_t> pairs = Run(6000, true);
    // Twenty pairs take 19 * 160 = 3040 ms and the pause at least 1550 more, so 6000 ms reaches
    // into the second burst. At least 22 pairs means that a gap after the pause is checked as
    // well.
    ASSERT_GE(pairs.size(), 22u);
    for (size_t i = 1; i < pairs.size(); ++i) {
        const uint32_t gap = pairs[i] - pairs[i - 1];
        // The gap at index 20 lies between the twentieth pair and the twenty-first, which is where
        // the pause belongs.
        if (i % kFixedGunBurst == 0)
            EXPECT_GE(gap, 1550u) << "after the burst's last pair " << i;
        else
            EXPECT_EQ(gap, 160u) << "more than 150 ms apart, in 10 ms frames " << i;
    }
    EXPECT_EQ(gGunShots.size(), pairs.size() * 2);
    EXPECT_EQ(gGunSounds.size(), pairs.size());
    EXPECT_EQ(gGunSounds[0], kFixedGunSoundEvent);

    // The right gun then the left, from the nose, 60 ahead along the heading.
    EXPECT_FLOAT_EQ(gGunShots[0].start.x, 2.0f);
    EXPECT_FLOAT_EQ(gGunShots[1].start.x, -2.0f);
    for (const ShotRecord& shot : gGunShots) {
        EXPECT_FLOAT_EQ(shot.start.y, 2.5f);
        EXPECT_FLOAT_EQ(shot.start.z, 1.0f);
        // The scatter reaches its bound exactly at a draw of -128; allow the float rounding.
        EXPECT_NEAR(shot.end.y - shot.start.y, 60.0f, 0.015f * 128 + 1e-4f);
        EXPECT_NEAR(shot.end.x - shot.start.x, 0.0f, 0.015f * 128 + 1e-4f);
        // The vertical scatter is wider than the other two: 0.02 * 128 is 2.56, against 1.92 for
        // 0.015 * 128.
        EXPECT_NEAR(shot.end.z - shot.start.z, 0.0f, 0.02f * 128 + 1e-4f);
        EXPECT_EQ(shot.damage, kFixedGunDamage);
    }
}

TEST_F(FixedGunTest, AnInterruptedBurstResumesUnlessTheGunsRestedLongEnough)
{
    // The run has its last frame at 780 ms. Pairs leave at 0, 160, 320, 480 and 640, and a sixth
    // would need the frame at 800.
    EXPECT_EQ(Run(5 * 160 - 10, true).size(), 5u);
    EXPECT_EQ(boat->m_gunBurstLeft, 15);
    // This pause ends 1140 ms after the last pair, still within the 1400 ms. The 600 ms that
    // follow carry it to 1740 and refill the burst.
    Run(1000, false);
    EXPECT_EQ(boat->m_gunBurstLeft, 15) << "resumed within 1400 ms";
    Run(600, false);
    EXPECT_EQ(boat->m_gunBurstLeft, kFixedGunBurst) << "rested: a full burst again";
}

TEST_F(FixedGunTest, BlockedGunsOrAnotherCameraNeverFire)
{
    boat->SetFlag(VEHICLE_FLAG_GUNS_BLOCKED, true);
    boat->m_gunBurstLeft = 3;
    // The firing time is set to the present so that the guns do not begin as rested, and the
    // refill has to come during the run.
    boat->m_gunFiringTime = now;
    EXPECT_TRUE(Run(1500, true).empty());
    EXPECT_EQ(boat->m_gunBurstLeft, kFixedGunBurst) << "the burst refills while blocked";
    boat->SetFlag(VEHICLE_FLAG_GUNS_BLOCKED, false);

    gGunCameraMode = 16;
    // The last firing time is by now far more than 1400 ms back, so a count that stays at 3 shows
    // that even the refill for rested guns is not reached from this view.
    boat->m_gunBurstLeft = 3;
    EXPECT_TRUE(Run(2000, true).empty());
    EXPECT_EQ(boat->m_gunBurstLeft, 3) << "nothing at all runs from another camera";
}

// Behind the vehicle (3) and behind the boat (22, the view a driven boat gets) the guns fire.
TEST_F(FixedGunTest, TheViewsBehindTheVehicleAndBehindTheBoatFire)
{
    for (const int32_t mode : {3, 22}) {
        gGunCameraMode = mode;
        boat->m_gunBurstLeft = kFixedGunBurst;
        boat->m_gunFiringTime = 0;
        EXPECT_EQ(Run(10, true).size(), 1u) << "camera mode " << mode;
        // Moves the clock on by 2000 ms so that the second view does not start right after the
        // first one's shot.
        now += 2000;
    }
}

TEST_F(FixedGunTest, AnUnfilledBurstStartsFull)
{
    // A count of 0 must not hold the guns back: the first frame still fires, and the count left is
    // one less than a full burst.
    boat->m_gunBurstLeft = 0;
    EXPECT_EQ(Run(10, true).size(), 1u);
    EXPECT_EQ(boat->m_gunBurstLeft, kFixedGunBurst - 1);
}

}  // namespace
