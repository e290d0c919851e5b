#pragma once
// The water jets of fire trucks and riot vehicles: up to three jets, each a trail of 32
// water points that fly under gravity, put out the fires they reach and are drawn as a
// widening, fading ribbon. The jet of the vehicle the local player drives reports the
// server objects it reaches. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CWaterCannon
{
public:
    enum : int32_t { kPoints = 32 };

    uintptr_t owner = 0;  // the firing vehicle; 0: free
    int16_t writeIndex = 0;
    uint32_t creationTime = 0;
    CVector positions[kPoints];
    CVector velocities[kPoints];  // units per frame step
    uint8_t active[kPoints] = {};

    void Reset(uint32_t now);
    void UpdateFrame(int32_t slot);
    void HitNetObjects();
    void Render() const;
    bool AnyActive() const;
};

class CWaterCannons
{
public:
    enum : int32_t { kCannons = 3 };
    // The weapon the server hears for a jet's hit.
    enum : int32_t { kShotWeapon = 69 };

    static CWaterCannon ms_cannons[kCannons];

    // Frees the jets and lets the vehicles' cannons reach them; Shutdown undoes the second.
    static void Initialise();
    static void Shutdown();
    // One frame's water from a firing cannon; a fourth vehicle gets nothing while three fire.
    static void UpdateOne(uintptr_t owner, const CVector& position, const CVector& velocity);
    static void Update();
    static void Render();
};
