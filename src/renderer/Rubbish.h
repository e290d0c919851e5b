#pragma once
// Litter (leaves and newspapers) lying in a ring around the camera: the wind lifts a
// piece now and then in a short hop, and passing cars and bikes blow pieces away along
// their wake. Simulated only: no pass draws the pieces. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CVehicle;

enum : int32_t { kRubbishPieces = 64 };

struct CRubbishPiece {
    enum : uint8_t { kFree = 0, kLying = 1, kFlying = 2 };
    CVector position{0.0f, 0.0f, 0.0f};  // where it lies; the start of a flight
    CVector flightPosition{0.0f, 0.0f, 0.0f};
    float targetHeight = 0.0f;  // the ground at the end of a flight
    uint8_t state = kFree;
    uint8_t curve = 1;  // 1 or 2
    uint32_t startTime = 0;
    uint32_t duration = 0;
    float heightScale = 0.0f;
    float flightX = 0.0f, flightY = 0.0f;
    float angle = 0.0f;  // 0 to 6.28
    uint8_t inOpen = 0;
    uint8_t inOpenAtTarget = 0;
    CRubbishPiece* next = nullptr;
    CRubbishPiece* previous = nullptr;
};

// What the litter reads of the world; the game's by default (the camera, the ground,
// the attribute boxes, the weather's wind).
struct CRubbishWorld {
    CVector (*cameraPosition)() = nullptr;
    float (*cameraHeading)() = nullptr;  // radians
    // The ground height below a point; *found false where there is none.
    float (*groundBelow)(float x, float y, float z, bool* found) = nullptr;
    // The attribute-box flags at a point.
    int32_t (*attributes)(float x, float y, float z) = nullptr;
    float (*wind)() = nullptr;
};

class CRubbish {
public:
    static void Initialise();
    static void Shutdown();
    static void Update();
    static void BlowAwayNearVehicle(CVehicle* vehicle);
    // The same for a vehicle at `at` moving by moveSpeed a step, its forward and right
    // axes' horizontal parts (fx, fy) and (rx, ry), and its box's half length and width.
    static void BlowAwayAlongWake(const CVector& at, const CVector& moveSpeed, float fx, float fy, float rx, float ry,
                                  float length, float width);

    // The three lists' pieces counted.
    static int32_t CountInState(uint8_t state);
    // Null restores the game's world.
    static void SetWorld(const CRubbishWorld* world);

    static CRubbishPiece ms_pieces[kRubbishPieces];
    static uint8_t ms_visibility;  // 0..255
    static bool ms_hidden;
};
