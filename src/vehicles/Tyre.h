#pragma once
// What a tyre does on the ground: the states a wheel's contact can be in. The forces
// themselves are CVehicle::ProcessWheel and CVehicle::ProcessBikeWheel (Tyre.cpp).

#include <cstdint>

// A wheel's contact this frame; each kind keeps one per wheel and hands it to the tyre
// routine, which reads last frame's and writes this frame's.
enum eWheelState : int32_t {
    WHEEL_STATE_NORMAL = 0,
    WHEEL_STATE_SPINNING = 1,
    WHEEL_STATE_SKIDDING = 2,
    WHEEL_STATE_FIXED = 3,  // locked by the brake
};

enum : int32_t { WHEEL_TYRE_BURST = 1 };

// The net game's and the AI's status whose spinning wheels lose grip with the gas
// pedal, like the player's.
enum : uint8_t { VEHICLE_STATUS_GAS_SPIN = 8 };
