// Flexible antennas: a new one stands straight from its base, bends back as its base is
// pulled away and stands straight again when it stops, never stretching; one left
// unregistered for an update is freed; eight at most.

#include <gtest/gtest.h>

#include <cmath>

#include "src/core/Timer.h"
#include "src/renderer/Antennas.h"

namespace {

class Antennas : public ::testing::Test {
protected:
    void SetUp() override
    {
        CAntennas::Initialise();
        CTimer::SetTimeScale(1.0f);
        step = CTimer::GetTimeStep();
        CTimer::SetTimeStep(1.0f);  // a frame at 50 a second, whatever the last test left
    }
    void TearDown() override
    {
        CAntennas::Initialise();
        CTimer::SetTimeStep(step);
    }
    float step = 1.0f;
};

const CVector kUp(0.0f, 0.0f, 1.0f);

// How far the tip leans from straight over the base, and the whip's length along its points.
float Lean(const CAntenna& a) { return std::hypot(a.points[5].x - a.points[0].x, a.points[5].y - a.points[0].y); }
float Length(const CAntenna& a)
{
    float length = 0.0f;
    for (int i = 1; i < CAntenna::kPoints; ++i)
        length += (a.points[i] - a.points[i - 1]).Magnitude();
    return length;
}

TEST_F(Antennas, AWhipPulledAlongBendsBackThenStandsStraightWithoutStretching)
{
    CVector base(10.0f, 20.0f, 1.0f);
    CAntennas::RegisterOne(7, kUp, base, 1.0f);
    const CAntenna* a = CAntennas::Find(7);
    ASSERT_NE(a, nullptr);
    EXPECT_NEAR((a->points[5] - (base + kUp)).Magnitude(), 0.0f, 1e-5f) << "a new whip stands straight";

    // Pulled along +y at 0.2 a frame: the tip trails behind the base.
    float leanMoving = 0.0f;
    for (int frame = 0; frame < 30; ++frame) {
        base.y += 0.2f;
        CAntennas::RegisterOne(7, kUp, base, 1.0f);
        CAntennas::Update();
        ASSERT_EQ(CAntennas::Find(7), a);
        EXPECT_NEAR(Length(*a), 1.0f, 1e-3f) << frame;
        leanMoving = Lean(*a);
    }
    EXPECT_GT(leanMoving, 0.1f) << "the whip bends as the base moves";
    EXPECT_LT(leanMoving, 1.0f);
    EXPECT_LT(a->points[5].y, base.y) << "backwards";

    // Held still, it swings back to straight.
    for (int frame = 0; frame < 200; ++frame) {
        CAntennas::RegisterOne(7, kUp, base, 1.0f);
        CAntennas::Update();
    }
    EXPECT_LT(Lean(*a), 0.01f);
    EXPECT_NEAR(Length(*a), 1.0f, 1e-3f);
}

TEST_F(Antennas, AnUnregisteredWhipIsFreedAndANinthFindsNoSlot)
{
    for (uint32_t id = 1; id <= 9; ++id)
        CAntennas::RegisterOne(id, kUp, CVector(float(id), 0.0f, 0.0f), 1.0f);
    for (uint32_t id = 1; id <= 8; ++id)
        EXPECT_NE(CAntennas::Find(id), nullptr) << id;
    EXPECT_EQ(CAntennas::Find(9), nullptr);

    // Registered again: it stays; left out of a frame: freed, its slot the next one's.
    CAntennas::Update();
    CAntennas::RegisterOne(1, kUp, CVector(1.0f, 0.0f, 0.0f), 1.0f);
    CAntennas::Update();
    EXPECT_NE(CAntennas::Find(1), nullptr);
    EXPECT_EQ(CAntennas::Find(2), nullptr);
    CAntennas::RegisterOne(9, kUp, CVector(9.0f, 0.0f, 0.0f), 1.0f);
    EXPECT_NE(CAntennas::Find(9), nullptr);
}

}  // namespace
