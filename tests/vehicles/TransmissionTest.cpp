/*
 * Checks how a gearbox splits its speed range into gears, picks a gear and turns throttle into
 * drive force. Each test builds a box with Gearbox and then passes gear, ratio and inertia factor
 * by reference, so these live in the test and carry over from one CalculateDriveForce call to the
 * next. The box itself holds the gear table and the last velocity. Expected forces are built from
 * engine acceleration 0.001, a constant 0.4 and a factor for the gear.
 */
#include <gtest/gtest.h>

#include "src/core/Timer.h"
#include "src/vehicles/Transmission.h"

namespace {

CTransmission Gearbox(uint8_t gears, float maxVelocity = 1.0f, float reverse = -0.3f)
{
    CTransmission box{};
    box.m_gearCount = gears;
    box.m_maxVelocity = maxVelocity;
    box.m_reverseVelocity = reverse;
    box.m_engineAccel = 0.001f;
    box.m_engineInertia = 10.0f;
    box.m_driveType = 'R';
    // The gear table is derived from the fields above, so this call comes last.
    box.SetupGears();
    return box;
}

class TransmissionTest : public ::testing::Test
{
protected:
    void SetUp() override { CTimer::SetTimeStep(1.0f); }
    void TearDown() override { CTimer::SetTimeStep(1.0f); }
};

TEST_F(TransmissionTest, FiveGearTableSplitsTheTopSpeed)
{
    const CTransmission box = Gearbox(5);
    // The columns are top speed, change-up and change-down speed. Five gears over 1.0 give steps
    // of 0.2; a gear changes up two thirds into its step (0.2 + 0.1333 for gear 2) and the last
    // holds to 1.0. Changing down from gear 2 happens at 0.084, below the 0.1333 that led into it,
    // so the box does not hunt between two gears.
    const tGear expected[6] = {
        {-0.3f, -0.01f, -0.3f},  {0.2f, 0.1333f, -0.01f}, {0.4f, 0.3333f, 0.084f},
        {0.6f, 0.5333f, 0.284f}, {0.8f, 0.7333f, 0.484f}, {1.0f, 1.0f, 0.684f},
    };
    for (int g = 0; g < 6; ++g) {
        EXPECT_NEAR(box.m_gears[g].maxVelocity, expected[g].maxVelocity, 1e-4f) << g;
        EXPECT_NEAR(box.m_gears[g].changeUpVelocity, expected[g].changeUpVelocity, 1e-4f) << g;
        EXPECT_NEAR(box.m_gears[g].changeDownVelocity, expected[g].changeDownVelocity, 1e-4f) << g;
    }
}

TEST_F(TransmissionTest, ShiftsFollowSpeedAndThrottle)
{
    // At 0.75 the box passes 0.1333, 0.3333, 0.5333 and 0.7333 in turn and ends in gear 5. At 0.25
    // it falls below 0.684, 0.484 and 0.284 but not 0.084, so it stops in gear 2.
    const struct
    {
        const char* what;
        uint8_t gear;
        float throttle;
        float velocity;
        uint8_t gearAfter;
    } cases[] = {
        {"reverse without throttle stays", 0, 0.0f, 0.05f, 0},
        {"reverse pulling forward leaves", 0, 1.0f, 0.0f, 1},
        {"first gear does not drop into reverse while pulling", 1, 1.0f, -0.05f, 1},
        {"first gear drops into reverse when backing", 1, -1.0f, -0.05f, 0},
        {"several gears in one call", 1, 1.0f, 0.75f, 5},
        {"down to the gear of the speed", 5, 1.0f, 0.25f, 2},
        {"top gear at top speed", 5, 1.0f, 1.0f, 5},
    };
    for (const auto& c : cases) {
        CTransmission box = Gearbox(5);
        uint8_t gear = c.gear;
        float ratio = 0.5f, factor = 0.5f;
        box.CalculateDriveForce(c.throttle, gear, c.velocity, ratio, factor, 4, 0);
        EXPECT_EQ(gear, c.gearAfter) << c.what;
        EXPECT_FLOAT_EQ(box.m_lastVelocity, c.velocity) << c.what;
    }
}

TEST_F(TransmissionTest, NoForceOutsideTheSpeedRange)
{
    CTransmission box = Gearbox(5);
    // Speeds just past 1.0 and -0.3 give zero force from each starting gear, and the gear is left
    // alone even where the speed would call for a shift.
    for (uint8_t start = 0; start <= 5; ++start) {
        uint8_t gear = start;
        float ratio = 0.0f, factor = 1.0f;
        EXPECT_EQ(box.CalculateDriveForce(1.0f, gear, 1.0001f, ratio, factor, 4, 0), 0.0f) << int(start);
        EXPECT_EQ(box.CalculateDriveForce(-1.0f, gear, -0.3001f, ratio, factor, 4, 0), 0.0f) << int(start);
        EXPECT_EQ(gear, start);
    }
}

TEST_F(TransmissionTest, ForceFollowsGearBoostAndInertia)
{
    // A shift leaves the inertia alone and ignores the boost: plain gear-2 force.
    CTransmission box = Gearbox(5);
    uint8_t gear = 1;
    float ratio = 0.25f, factor = 0.5f;
    const float shifted = box.CalculateDriveForce(1.0f, gear, 0.2f, ratio, factor, 4, 2);
    EXPECT_EQ(gear, 2);
    EXPECT_FLOAT_EQ(ratio, 0.25f);
    EXPECT_FLOAT_EQ(factor, 0.5f);
    // The factor falls from 4 in first gear to 1 in the last. Gear 2 of 5 gives 0.75 squared times
    // 3 plus 1, or 2.6875, and so a force of 0.001075.
    const float gear2 = (1.0f - 1.0f / 4.0f) * (1.0f - 1.0f / 4.0f) * 3.0f + 1.0f;
    EXPECT_FLOAT_EQ(shifted, gear2 * 0.001f * 0.4f);

    // In gear: the ratio within the gear and the smoothed inertia factor.
    const float v = 0.2f;
    const float inGear = (v - 0.084f) / (0.3333f - 0.084f);
    // The 0.25 is the ratio held before the call. inGear is about 0.465, the unclamped target
    // about -0.61, so the target becomes 0.1 and the factor 0.425 + 0.015 = 0.44.
    const float target = std::clamp(1.0f - (inGear - 0.25f) * 0.75f * 10.0f, 0.1f, 1.0f);
    const float force = box.CalculateDriveForce(1.0f, gear, v, ratio, factor, 4, 0);
    EXPECT_NEAR(ratio, inGear, 1e-4f);
    EXPECT_NEAR(factor, 0.85f * 0.5f + 0.15f * target, 1e-4f);
    EXPECT_NEAR(force, gear2 * 0.001f * 0.4f * factor, 1e-7f);

    // Wheels in the air: the engine spins up and the factor drops to 0.1.
    ratio = 0.5f;
    // The ratio creeps to 0.505. The new factor of 0.1 is stored but does not scale this force.
    const float airborne = box.CalculateDriveForce(0.5f, gear, v, ratio, factor, 0, 0);
    EXPECT_FLOAT_EQ(ratio, 0.5f + 0.5f / 10.0f * 0.1f);
    EXPECT_FLOAT_EQ(factor, 0.1f);
    EXPECT_FLOAT_EQ(airborne, 0.5f * gear2 * 0.001f * 0.4f);

    // Flag bits 0 and 1 make the low gears stronger; one gear is always factor 1.
    for (const auto& [flags, k] : {std::pair{1u, 5.0f}, std::pair{2u, 4.0f}, std::pair{3u, 5.0f}}) {
        // When both bits are set, bit 0 wins and the strength is 5.
        CTransmission strong = Gearbox(5);
        strong.m_flagsCopy = flags;
        uint8_t first = 1;
        float r = 0.0f, f = 1.0f;
        EXPECT_FLOAT_EQ(strong.CalculateDriveForce(1.0f, first, 0.05f, r, f, 0, 0), (k + 1.0f) * 0.001f * 0.4f)
            << flags;
    }
    CTransmission single = Gearbox(1);
    uint8_t only = 1;
    float r = 0.0f, f = 1.0f;
    EXPECT_FLOAT_EQ(single.CalculateDriveForce(1.0f, only, 0.5f, r, f, 0, 0), 0.001f * 0.4f);
}

TEST_F(TransmissionTest, SpeedLimitCutsForceNearTheGearTop)
{
    CTransmission box = Gearbox(5);
    uint8_t gear = 5;
    float ratio = 0.0f, factor = 1.0f;
    // Boost mode 1 lifts the limit by a fifth: above the plain limit the force holds.
    const float boosted = box.CalculateDriveForce(1.0f, gear, 0.95f, ratio, factor, 0, 1);
    EXPECT_FLOAT_EQ(boosted, 1.2f * 0.001f * 0.4f);
    // Reverse beyond its limit fades over 0.05.
    CTransmission slow = Gearbox(5, 1.0f, -0.3f);
    // Only the gear's limit is moved to -0.2; the box's reverse speed stays -0.3, so -0.225 is
    // still in range. It is 0.025 past the limit, half of the fade, which halves the force.
    slow.m_gears[0].maxVelocity = -0.2f;
    uint8_t reverse = 0;
    const float fading = slow.CalculateDriveForce(-1.0f, reverse, -0.225f, ratio, factor, 0, 0);
    EXPECT_NEAR(fading, -4.5f * 0.001f * 0.4f * 0.5f, 1e-7f);
}

TEST_F(TransmissionTest, SimpleChoiceMovesOneGearAtATime)
{
    CTransmission box = Gearbox(5);
    // At 0.9 gear 1 goes only to 2, though the speed belongs to gear 5. The ends hold at 0 and 5,
    // and 0.5 lies between gear 3's change speeds of 0.284 and 0.5333.
    const struct
    {
        uint8_t gear;
        float velocity;
        uint8_t after;
    } cases[] = {{1, 0.9f, 2}, {5, 1.5f, 5}, {5, 0.1f, 4}, {1, -0.5f, 0}, {0, -0.5f, 0}, {3, 0.5f, 3}};
    for (const auto& c : cases) {
        uint8_t gear = c.gear;
        box.ChooseGearSimple(c.velocity, gear);
        EXPECT_EQ(gear, c.after) << int(c.gear) << " at " << c.velocity;
        EXPECT_FLOAT_EQ(box.m_lastVelocity, c.velocity);
    }
}

}  // namespace
