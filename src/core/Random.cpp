/*
 * Steps one shared 64-bit state and returns part of it as the number.
 */
#include "src/core/Random.h"

namespace {

uint64_t gRandomState = 1;  // the game itself never reseeds it

}  // namespace

int32_t RandomNumber_Step(uint64_t& state)
{
    state = state * 0x5851F42D4C957F2DULL + 1;
    // The low bits of such a generator repeat soonest, so the upper half is used; the mask keeps
    // it non-negative.
    return static_cast<int32_t>((state >> 32) & 0x7FFFFFFF);
}

int32_t GetRandomNumber() { return RandomNumber_Step(gRandomState); }

uint64_t GetRandomNumberState() { return gRandomState; }

void SetRandomNumberState(uint64_t state) { gRandomState = state; }
