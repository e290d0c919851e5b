#pragma once
// Solid 3D markers in the world: floating arrows (kind 1) over a target and translucent
// rings (kind 4) on the ground, for checkpoints and for radar blips that ask for one.
// A marker is a clone of its kind's model, placed once and drawn every frame until it is
// cleared. 32 fixed slots; a full table refuses the marker without a word. mainThread only.

#include <cstdint>

#include "src/core/Matrix.h"
#include "src/core/Vector.h"

namespace rw {
struct Atomic;
struct Material;
struct Clump;
}  // namespace rw

class CMarker3D
{
public:
    enum : uint16_t { kArrow = 1, kRing = 4, kFree = 257 };
    enum : int32_t { kCapacity = 32 };

    CMatrix matrix;
    rw::Atomic* atomic = nullptr;
    rw::Material* material = nullptr;
    uint16_t kind = kFree;
    uint8_t placed = 0;
    uint8_t findGround = 0;
    uint32_t id = 0;
    uint8_t red = 255, green = 255, blue = 255, alpha = 255;
    // Kept per marker, not used to draw it.
    uint16_t pulsePeriod = 1024;
    int16_t rotateRate = 5;
    uint32_t startTime = 0;
    float pulseFraction = 0.25f;
    float baseSize = 1.0f;
    float size = 1.0f;  // the scale the model is drawn at
    float brightness = 1.0f;
    float cameraDistance = 0.0f;
    uint8_t stretch = 0;

    // Frees every slot and clones the kinds' models ("arrow", "zonecylb") once they are
    // loaded; a model the world lacks leaves its kind drawing nothing (one log line).
    static void LoadModels();
    static CMarker3D* PlaceMarker(uint32_t id, uint16_t kind, const CVector& position, uint8_t red, uint8_t green,
                                  uint8_t blue, uint8_t alpha, uint16_t pulsePeriod, float size,
                                  float pulseFraction, int16_t rotateRate);
    // Three rings of one id at sizes 1, 0.93 and 0.86 (rotate rates 1, 2, -1); the last
    // result. The caller's rotate rate is not used.
    static CMarker3D* PlaceRings(uint32_t id, uint16_t kind, const CVector& position, uint8_t red, uint8_t green,
                                 uint8_t blue, uint8_t alpha, uint16_t pulsePeriod, float size, float pulseFraction,
                                 int16_t rotateRate);
    static void Clear(CMarker3D* marker);
    // Clears every marker of the id (the net game's checkpoint calls).
    static void ClearAll(uint32_t id);
    // Moves every placed marker of the id; false when there is none (a holder that
    // places its marker each frame moves it instead of taking a slot a frame).
    static bool MoveAll(uint32_t id, const CVector& position);
    static void RenderAll();
    // Placed markers of the last RenderAll.
    static int32_t PlacedCount();
    static CMarker3D* Slot(int32_t index);
    // Tests: every slot freed and the kinds' models dropped.
    static void Shutdown();

private:
    void Render();
    static rw::Clump* ms_kindClumps[5];
};
