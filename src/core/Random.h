#pragma once
// The game's one random source: a 64-bit linear congruential generator with a fixed
// start, so a run draws the same sequence whenever it makes the same calls in the
// same order. Not thread-safe: mainThread only.

#include <cstdint>

// 0 to 0x7FFFFFFF. Callers derive their ranges from it.
int32_t GetRandomNumber();

// The generator's state, and putting it back: a fixed-step run started from the same
// state draws the same numbers.
uint64_t GetRandomNumberState();
void SetRandomNumberState(uint64_t state);

// One step of the generator on a given state (GetRandomNumber's state starts at 1).
int32_t RandomNumber_Step(uint64_t& state);
