/*
 * Steps a 64-bit state and scrambles its old value into 32-bit numbers, with one generator per
 * thread on request.
 */
#include "transport/TransportRandom.h"

#include <random>

TransportRandom::TransportRandom(uint64_t seed) : state(0) { Seed(seed); }

void TransportRandom::Seed(uint64_t seed) {
    state = 0;
    Next();
    state += seed;
    Next();
}

uint32_t TransportRandom::Next() {
    const uint64_t old = state;
    state = old * 6364136223846793005ull + 1442695040888963407ull;
    const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const uint32_t rot = static_cast<uint32_t>(old >> 59);
    // The & 31 turns the left shift into 0 when rot is 0; a shift by 32 would be undefined.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

// 24 bits remain, so the largest result is 16777215 / 16777216.
double TransportRandom::NextDouble() { return (Next() >> 8) * (1.0 / 16777216.0); }

uint64_t TransportRandom::EntropySeed() {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
}

TransportRandom& TransportRandom::ForThisThread() {
    thread_local TransportRandom random(EntropySeed());
    return random;
}
