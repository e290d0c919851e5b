#pragma once
// Car generators: fixed places where a parked vehicle is made when the player comes near
// without heading for it; the generator watches its vehicle and makes another once the
// player has taken it away. The level's scene files bring them ("cars" sections); the list
// is emptied at game start and a quarter of it is walked each frame. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CVehicle;

enum : int32_t {
    kMaxCarGenerators = 500,
    // Parked vehicles of the generators (creator kind 3) alive at once, at most.
    kCarGeneratorVehicleLimit = 10,
};

struct CCarGenerator
{
    // >= 0 that model; -1 a random car of the player's zone at the next generation;
    // below -1 minus the random model chosen last (kept while it stays loaded).
    int32_t model = -1;
    CVector position{0.0f, 0.0f, 0.0f};  // z <= -100: on the ground found below
    float heading = 0.0f;                // degrees
    int16_t colour1 = -1;                // -1: the vehicle chooses
    int16_t colour2 = -1;
    uint8_t force = 0;  // generate even inside the near zone
    uint8_t alarmChance = 0;  // percent
    uint8_t lockChance = 0;   // percent
    uint32_t nextGenerationTime = 0;
    int32_t vehicleHandle = -1;
    int16_t usesRemaining = -1;  // -1 unlimited, 0 finished
    uint8_t blocked = 0;

    void Process();
    bool IsInGenerationRange();
    void DoInternalProcessing();
};

// One generator as the scene file gives it, before it is checked.
struct CCarGeneratorRecord
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float heading = 0.0f;
    int32_t model = -1;
    int32_t colour1 = -1, colour2 = -1;
    int32_t force = 0;
    int32_t alarmChance = 0, lockChance = 0;
    int32_t uses = -1;
};

class CCarGeneratorList
{
public:
    // Game start: the list empty, the counters 0.
    static void Init();
    // Each frame: one round of four (generators round, round + 4, ...), then the
    // generate-nearby counter falls by 1.
    static void Process();
    // A generator from the scene files; -1 (with a log line) when the record is out of
    // bounds or the list is full.
    static int32_t Add(const CCarGeneratorRecord& record);
    // The scene loader hands "cars" lines here while installed (on) at game start.
    static void InstallSceneLoader(bool on);

    static CCarGenerator ms_generators[kMaxCarGenerators];
    static uint32_t ms_count;
    static uint8_t ms_round;
    static int32_t ms_limitedUseCount;
};

// Whether a point is on screen and not behind an occluder, for the boats' generators;
// null answers no.
struct CCarGeneratorServices
{
    bool (*isPointVisible)(const CVector& point) = nullptr;
};
extern CCarGeneratorServices gCarGeneratorServices;
