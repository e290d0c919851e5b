#pragma once
// What the player's pad does, shared by the floor and the sample-world tests: the pad
// channels a stick and sprint fill, buttons held for a frame, the way a held stick takes the player, the requested
// speed a held full stick reaches step by step, and the walk and run weights held stick
// lengths give.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "src/animation/RpAnimBlend.h"
#include "src/core/Pad.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"

// The stick (x, y) and the sprint button into a cleared pad state.
inline void PlayerPad_Fill(CPadState& state, int16_t x, int16_t y, bool sprint)
{
    state.Clear();
    state.channels[0] = x;
    state.channels[1] = y;
    state.channels[16] = sprint ? 255 : 0;
}

// The pad's next frame: its previous state moves on, then only the held buttons are down.
inline void PlayerPad_Hold(CPad& pad, std::initializer_list<int32_t> held)
{
    pad.previousState = pad.currentState;
    pad.currentState.Clear();
    for (int32_t channel : held)
        pad.currentState.channels[channel] = 255;
}

// A stick (and sprint) held, the way the player should go and the heading it should take.
struct PlayerPadCase {
    const char* name;
    int16_t x, y;
    bool sprint;
    CVector direction;
    float heading;
    bool crossesSeam = false;  // north over the sample world's ground tiles' seam at y = 0
};

// Where the held stick took the ped from start: at least minimum along the case's way and
// within 0.3 of that off its line, facing the case's heading; a faster pace north covers
// more than the one before it (lastForward, carried from case to case).
inline void ExpectPlayerWentTheCasesWay(const CPed& ped, const CVector& start, const PlayerPadCase& c, float minimum,
                                        float& lastForward)
{
    const float pi = 3.14159265f;
    const CVector moved = ped.GetPosition() - start;
    const float along = moved.x * c.direction.x + moved.y * c.direction.y;
    EXPECT_GT(along, minimum);
    EXPECT_LT(std::fabs(moved.x * c.direction.y - moved.y * c.direction.x), 0.3f * along) << "off its line";
    EXPECT_NEAR(std::fabs(std::remainder(ped.m_heading - c.heading, 2.0f * pi)), 0.0f, 0.02f);
    if (c.direction.y > 0.99f) {
        EXPECT_GT(along, lastForward * 1.2f) << "faster than the pace before";
        lastForward = along;
    }
}

// The requested speed after k steps of a full stick from standing: 0.07 a step up to the
// stick's length over 60.
inline float PlayerExpectedMoveInput(int32_t k) { return std::fmin(0.07f * k, 128.0f / 60.0f); }

// Held stick lengths give walk and run weights: below 1 a walk, between 1 and 2 a blend
// (1.5: half and half) with the run's move state, from 2 a run.
struct PlayerBlendCase {
    int16_t y;
    float walk, run;
    int32_t moveState;
};
inline constexpr PlayerBlendCase kPlayerBlendCases[] = {{-30, 1.0f, 0.0f, PED_MOVE_WALK},
                                                        {-90, 0.5f, 0.5f, PED_MOVE_RUN},
                                                        {-72, 0.8f, 0.2f, PED_MOVE_RUN},
                                                        {-128, 0.0f, 1.0f, PED_MOVE_RUN}};

// After the case's stick was held: the walk start over, the walk and run at their weights,
// the case's move state.
inline void ExpectPlayerBlend(CPed& ped, const PlayerBlendCase& c)
{
    auto* clump = reinterpret_cast<rw::Clump*>(ped.m_rwObject);
    CAnimBlendAssociation* walk = RpAnimBlendClumpGetAssociation(clump, 0);
    CAnimBlendAssociation* run = RpAnimBlendClumpGetAssociation(clump, 1);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(RpAnimBlendClumpGetAssociation(clump, 4), nullptr) << "the walk start is over";
    EXPECT_NEAR(walk->blendAmount, c.walk, 1e-5f);
    EXPECT_NEAR(run->blendAmount, c.run, 1e-5f);
    EXPECT_EQ(ped.m_moveState, c.moveState);
}

// A full stick from standing raises the requested speed step by step; let go, it drops to
// 0 the next frame. step(y) runs one frame with the stick at (0, y).
template <class StepWithStick>
void ExpectFullStickRampsTheRequestedSpeed(const CPlayerPed& ped, StepWithStick step)
{
    for (int32_t k = 1; k <= 32; ++k) {
        step(int16_t(-128));
        EXPECT_NEAR(ped.m_moveInput, PlayerExpectedMoveInput(k), 1e-4f) << k;
    }
    step(int16_t(0));
    EXPECT_EQ(ped.m_moveInput, 0.0f);
}
