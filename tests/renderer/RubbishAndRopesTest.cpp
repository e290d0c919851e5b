// Litter around the camera (spawning on ground only, the wind's frequency by strength,
// the wake of a moving car, landings) and hanging ropes (falling when let go, the timed
// hold, the eight slots, the chain below its anchor).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "src/core/Timer.h"
#include "src/renderer/Ropes.h"
#include "src/renderer/Rubbish.h"

namespace {

// ---- litter ----

struct LitterWorld {
    bool ground = true;
    float wind = 0.0f;
    int32_t attributes = 0;
};
LitterWorld gLitter;
double gLitterClockMs = 0.0;

double LitterClock() { return gLitterClockMs; }

class Rubbish : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gLitter = LitterWorld{};
        CRubbishWorld world;
        world.cameraPosition = [] { return CVector(0.0f, 0.0f, 5.0f); };
        world.cameraHeading = [] { return 0.0f; };
        world.groundBelow = [](float, float, float, bool* found) {
            *found = gLitter.ground;
            return 0.0f;
        };
        world.attributes = [](float, float, float) { return gLitter.attributes; };
        world.wind = [] { return gLitter.wind; };
        CRubbish::SetWorld(&world);
        gLitterClockMs = 100000.0;
        CTimer::SetTimeSource(LitterClock);
        CTimer::Initialise();
        CTimer::Update();
        CRubbish::Initialise();
    }
    void TearDown() override
    {
        CRubbish::Shutdown();
        CRubbish::SetWorld(nullptr);
        CTimer::SetTimeSource(nullptr);
        CTimer::SetTimeInMilliseconds(0);
    }
    // One frame of 20 ms.
    static void Frame()
    {
        gLitterClockMs += 20.0;
        CTimer::Update();
        CRubbish::Update();
    }
    static std::vector<CRubbishPiece*> Lying()
    {
        std::vector<CRubbishPiece*> out;
        for (CRubbishPiece& p : CRubbish::ms_pieces)
            if (p.state == CRubbishPiece::kLying)
                out.push_back(&p);
        return out;
    }
};

TEST_F(Rubbish, PiecesSpawnOnlyOnGroundInTheRingAroundTheCamera)
{
    gLitter.ground = false;
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(CRubbish::CountInState(CRubbishPiece::kFree), kRubbishPieces);

    gLitter.ground = true;
    gLitter.attributes = 0x8;  // under cover
    Frame();
    ASSERT_EQ(CRubbish::CountInState(CRubbishPiece::kLying), 1);
    const CRubbishPiece* piece = Lying().front();
    const float r = std::hypot(piece->position.x, piece->position.y);
    EXPECT_GE(r, 23.0f);
    EXPECT_LE(r, 24.0f);
    EXPECT_FLOAT_EQ(piece->position.z, 0.1f);
    EXPECT_EQ(piece->inOpen, 0);
    EXPECT_EQ(CRubbish::CountInState(CRubbishPiece::kFree) + CRubbish::CountInState(CRubbishPiece::kLying) +
                  CRubbish::CountInState(CRubbishPiece::kFlying),
              kRubbishPieces);
}

TEST_F(Rubbish, TheWindLiftsAPieceMoreOftenTheStrongerItBlows)
{
    struct Case {
        float wind;
        uint32_t mask;  // a flight starts only on frames whose counter has these bits clear
    };
    for (const Case c : {Case{0.05f, 31}, Case{0.2f, 7}, Case{0.5f, 1}, Case{0.8f, 0}}) {
        CRubbish::Initialise();
        gLitter.wind = 0.0f;
        for (int i = 0; i < kRubbishPieces; ++i)
            Frame();
        gLitter.wind = c.wind;
        int starts = 0;
        for (int i = 0; i < 256; ++i) {
            const int before = CRubbish::CountInState(CRubbishPiece::kFlying);
            Frame();
            if (CRubbish::CountInState(CRubbishPiece::kFlying) > before) {
                ++starts;
                EXPECT_EQ(CTimer::GetFrameCounter() & c.mask, 0u) << "wind " << c.wind;
            }
        }
        EXPECT_GE(starts, 1) << "wind " << c.wind;
        if (c.mask == 0) {
            EXPECT_GE(starts, 32);
        }
    }
}

TEST_F(Rubbish, ACarBlowsPiecesInItsWakeAlongItsMotion)
{
    for (int i = 0; i < 4; ++i)
        Frame();
    std::vector<CRubbishPiece*> lying = Lying();
    ASSERT_EQ(lying.size(), 4u);
    // The car at the origin drives north at 0.2 a step; its box 2.2 long and 0.9 wide
    // (half sizes). Behind it in line, behind it beside, beside it too far out, ahead.
    const CVector places[4] = {{0.0f, -2.2f, 0.1f}, {1.2f, -2.2f, 0.1f}, {2.0f, -2.2f, 0.1f}, {0.0f, 2.2f, 0.1f}};
    for (int i = 0; i < 4; ++i)
        lying[size_t(i)]->position = places[i];
    CRubbish::BlowAwayAlongWake(CVector(0, 0, 0), CVector(0.0f, 0.2f, 0.0f), 0, 1, 1, 0, 2.2f, 0.9f);

    EXPECT_EQ(lying[0]->state, CRubbishPiece::kFlying);
    EXPECT_EQ(lying[0]->curve, 2);
    EXPECT_FLOAT_EQ(lying[0]->flightX, 0.0f);
    EXPECT_FLOAT_EQ(lying[0]->flightY, 5.0f);
    EXPECT_EQ(lying[0]->duration, 2000u);
    EXPECT_EQ(lying[1]->state, CRubbishPiece::kFlying);  // beside: half the strength
    EXPECT_EQ(lying[1]->curve, 1);
    EXPECT_EQ(lying[2]->state, CRubbishPiece::kLying);
    EXPECT_EQ(lying[3]->state, CRubbishPiece::kLying);

    // A car standing still or far away blows nothing; reversing blows what lies ahead.
    CRubbish::BlowAwayAlongWake(CVector(0, 0, 0), CVector(0.0f, 0.02f, 0.0f), 0, 1, 1, 0, 2.2f, 0.9f);
    CRubbish::BlowAwayAlongWake(CVector(30, 0, 0), CVector(0.0f, -0.2f, 0.0f), 0, 1, 1, 0, 2.2f, 0.9f);
    EXPECT_EQ(lying[3]->state, CRubbishPiece::kLying);
    CRubbish::BlowAwayAlongWake(CVector(0, 0, 0), CVector(0.0f, -0.2f, 0.0f), 0, 1, 1, 0, 2.2f, 0.9f);
    EXPECT_EQ(lying[3]->state, CRubbishPiece::kFlying);

    // Mid-flight it is above the line between start and landing; then it lies 5 further on.
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 1000);
    CRubbish::Update();
    EXPECT_GT(lying[0]->flightPosition.z, 0.1f);
    EXPECT_GT(lying[0]->flightPosition.y, -2.2f);
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 1100);
    CRubbish::Update();
    EXPECT_FLOAT_EQ(lying[0]->position.x, 0.0f);
    EXPECT_FLOAT_EQ(lying[0]->position.y, 2.8f);
    EXPECT_FLOAT_EQ(lying[0]->position.z, 0.1f);
}

TEST_F(Rubbish, PiecesFartherThan24UnitsAreTakenAway)
{
    for (int i = 0; i < kRubbishPieces; ++i)
        Frame();
    for (CRubbishPiece* p : Lying())
        p->position.x += 30.0f;
    const int lying = CRubbish::CountInState(CRubbishPiece::kLying);
    for (int i = 0; i < 16; ++i)
        Frame();  // every piece's number comes round once in 16 frames
    EXPECT_LT(CRubbish::CountInState(CRubbishPiece::kLying), lying);
    for (const CRubbishPiece& p : CRubbish::ms_pieces)
        if (p.state == CRubbishPiece::kLying) {
            EXPECT_LE(std::hypot(p.position.x, p.position.y), 24.0f);
        }
}

// ---- ropes ----

class Ropes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CRopeSet::Initialise();
        CTimer::SetTimeInMilliseconds(10000);
        CTimer::SetTimeStep(1.0f);
    }
    void TearDown() override
    {
        CRopeSet::Initialise();
        CTimer::SetTimeInMilliseconds(0);
    }
};

TEST_F(Ropes, AHeldRopeHangsBelowItsAnchorAndAnUntimedOneFallsOnceLetGo)
{
    const int owner = 0;
    // The owner drifts a little, then holds still: the folded rope unrolls and hangs.
    for (int i = 0; i < 400; ++i) {
        const float x = 5.0f + 0.02f * float(std::min(i, 50));
        ASSERT_TRUE(CRopeSet::Register(&owner, false, x, 5.0f, 30.0f));
        CRopeSet::Update();
    }
    const CRope* rope = CRopeSet::Find(&owner);
    ASSERT_NE(rope, nullptr);
    CVector above = rope->anchor;
    for (const CVector& p : rope->points) {
        EXPECT_NEAR(std::sqrt((p.x - above.x) * (p.x - above.x) + (p.y - above.y) * (p.y - above.y) +
                              (p.z - above.z) * (p.z - above.z)),
                    CRopeSet::kSegment, 1e-3f);
        EXPECT_LT(p.z, above.z);
        above = p;
    }
    EXPECT_NEAR(rope->points[kRopePoints - 1].z, 30.0f - float(kRopePoints) * CRopeSet::kSegment, 0.5f);

    // Let go: the anchor falls at once and the rope goes below the ground.
    CRopeSet::Update();
    EXPECT_LT(rope->anchor.z, 30.0f);
    for (int i = 0; i < 1000 && CRopeSet::Find(&owner); ++i)
        CRopeSet::Update();
    EXPECT_EQ(CRopeSet::Find(&owner), nullptr);
}

TEST_F(Ropes, ATimedRopeKeepsItsAnchorFor20Seconds)
{
    const int owner = 0;
    ASSERT_TRUE(CRopeSet::Register(&owner, true, 0.0f, 0.0f, 10.0f));
    CRopeSet::Update();
    CTimer::SetTimeInMilliseconds(10000 + 20000);
    CRopeSet::Update();
    EXPECT_FLOAT_EQ(CRopeSet::Find(&owner)->anchor.z, 10.0f);
    CTimer::SetTimeInMilliseconds(10000 + 20001);
    CRopeSet::Update();
    EXPECT_LT(CRopeSet::Find(&owner)->anchor.z, 10.0f);
}

TEST_F(Ropes, ANinthOwnerIsRefusedWhileEightRopesHang)
{
    int owners[kRopeSlots + 1] = {};
    for (int i = 0; i < kRopeSlots; ++i)
        EXPECT_TRUE(CRopeSet::Register(&owners[i], false, 0.0f, 0.0f, 10.0f));
    EXPECT_FALSE(CRopeSet::Register(&owners[kRopeSlots], false, 0.0f, 0.0f, 10.0f));
    // A known owner moves its own rope.
    EXPECT_TRUE(CRopeSet::Register(&owners[0], false, 1.0f, 2.0f, 12.0f));
    EXPECT_FLOAT_EQ(CRopeSet::Find(&owners[0])->anchor.z, 12.0f);
}

}  // namespace
