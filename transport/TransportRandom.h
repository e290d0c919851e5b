#pragma once
// A small seeded random generator (PCG-XSH-RR, 64-bit state). Each user owns its
// own instance: the transport shares no random state between threads.

#include <cstdint>

class TransportRandom {
public:
    explicit TransportRandom(uint64_t seed = 0x853C49E6748FEA9Bull);
    void Seed(uint64_t seed);
    uint32_t Next();
    // Uniform in [0, 1).
    double NextDouble();

    // This thread's generator, seeded from the system's entropy on first use.
    static TransportRandom& ForThisThread();
    // 64 bits of the system's entropy, for a generator no other may predict.
    static uint64_t EntropySeed();

private:
    uint64_t state;
};
