#pragma once
// What the player's stick does, shared by the floor and the sample-world tests: the pad
// channels a stick and sprint fill, the requested speed a held full stick reaches step by
// step, and the walk and run weights held stick lengths give.

#include <cmath>
#include <cstdint>

#include "src/core/Pad.h"
#include "src/peds/Ped.h"

// The stick (x, y) and the sprint button into a cleared pad state.
inline void PlayerPad_Fill(CPadState& state, int16_t x, int16_t y, bool sprint)
{
    state.Clear();
    state.channels[0] = x;
    state.channels[1] = y;
    state.channels[16] = sprint ? 255 : 0;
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
