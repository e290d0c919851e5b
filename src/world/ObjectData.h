#pragma once
// The physical behaviour of dynamic objects by model: mass, turn mass, air resistance,
// elasticity, buoyancy, the impulse that uproots a fixed object, how collisions damage
// it, its special collision handling and whether the camera avoids it. Read once at
// level load from a text file, one model a line; models whose line matches a preset
// share that preset's record. mainThread only.

#include <cstdint>

class CObject;

struct CObjectInfo {
    float mass;
    float turnMass;
    float airResistance;
    float elasticity;
    float buoyancy;  // from the percent submerged of the line
    float uprootLimit;
    float damageMultiplier;
    uint8_t collisionDamageEffect;
    uint8_t specialCollisionResponse;
    uint8_t cameraAvoid;
};

enum { NUMOBJECTINFO = 1400, kObjectInfoPresets = 4 };

class CObjectData
{
public:
    // Builds the presets, then reads the file: each line for a known model either
    // takes the next record or, when it matches the fixed preset, names a preset.
    // Lines of unknown models, lines missing fields or carrying unusable numbers are
    // dropped (one log line each) and use up no record. Reading stops at a line
    // starting with '*' and when the table is full.
    static void Initialise(const char* path);
    // Copies the model's record into the object; nothing for a model without one.
    static void SetObjectData(int32_t modelIndex, CObject& object);
    // The record at index, or null outside the records filled so far.
    static const CObjectInfo* GetObjectInfo(int32_t index);
    static int32_t GetNumRecords() { return ms_numRecords; }

private:
    static CObjectInfo ms_aObjectInfo[NUMOBJECTINFO];
    static int32_t ms_numRecords;
};
