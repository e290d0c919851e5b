#pragma once
// How a vehicle looks as itself: what SetupRender hands the drawing before the shared
// model is drawn and RemoveRender takes back, and the renderer's services the vehicle
// asks for (plate and toner textures, the vehicle pipeline,
// sun glare). A null service answers as noted. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CVehicle;
namespace rw {
struct Atomic;
struct Clump;
struct Texture;
}  // namespace rw

// The per-draw look of the vehicle being drawn; between draws it holds no vehicle
// (colours and light flags 0, no textures, toner alpha 255).
struct CVehicleRenderState
{
    uint8_t colour1 = 0;
    uint8_t colour2 = 0;
    uint8_t lightFlags = 0;
    rw::Texture* plateTexture = nullptr;
    const uint32_t* materialColours = nullptr;  // four, or null
    rw::Texture* remapTexture = nullptr;
    rw::Texture* tonerTexture = nullptr;
    uint8_t tonerAlpha = 255;
};
extern CVehicleRenderState gVehicleRenderState;

// What the sun glare reads of the camera and the time cycle this frame.
struct CVehicleGlareView
{
    CVector camera{0.0f, 0.0f, 0.0f};
    CVector sunDirection{0.0f, 0.0f, 1.0f};
    uint8_t sunColour[3] = {};
    float strength = 0.0f;  // the time cycle's sun-glare strength
};

struct CVehicleAppearanceServices
{
    // The plate texture for a kind and its two texts; null: no plate this draw.
    rw::Texture* (*renderPlateTexture)(uint8_t kind, const char* first, const char* second) = nullptr;
    // null: the toner texture is built here from VehicleAppearance_TonerPixels.
    rw::Texture* (*buildTonerTexture)(const uint32_t colours[4]) = nullptr;
    void (*setVehiclePipeline)(rw::Atomic* atomic) = nullptr;
    // null: no glare.
    bool (*glareView)(CVehicleGlareView* out) = nullptr;
    void (*registerCorona)(uint32_t id, const uint8_t rgba[4], const CVector& position, float size,
                           float distance) = nullptr;
};

// The mark of the extra atomics (two-sided, given the vehicle pipeline): their alpha
// meshes draw in the vehicle alpha queue's late round.
bool VehicleAppearance_IsLateRoundPart(const rw::Atomic* atomic);

// Null restores the defaults.
void VehicleAppearanceServices_Set(const CVehicleAppearanceServices* services);
const CVehicleAppearanceServices& VehicleAppearanceServices_Get();

enum : int32_t { kVehicleTonerSize = 256 };

// The toner texture's RGBA pixels (256 × 256 × 4 bytes, rows from the top): four
// 128-pixel squares, colour 3 top left, 4 top right, 1 bottom left, 2 bottom right.
// A colour is 0xRRGGBBAA.
void VehicleAppearance_TonerPixels(const uint32_t colours[4], uint8_t* pixels);

// The glare's strength from the facing w (|forward · direction to the camera|) and the
// camera's distance; 0 for no glare.
float VehicleAppearance_GlareStrength(float facing, float distance);
