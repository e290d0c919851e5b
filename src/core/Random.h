#pragma once
// The game's one random source: a 64-bit linear congruential generator with a fixed
// start, so a run draws the same sequence whenever it makes the same calls in the
// same order. Not thread-safe: mainThread only.

#include <cstdint>

// 0 to 0x7FFFFFFF. Callers derive their ranges from it.
int32_t GetRandomNumber();

// One step of the generator on a given state (GetRandomNumber's state starts at 1).
int32_t RandomNumber_Step(uint64_t& state);
