#pragma once
// Small effects that other systems ask for frame by frame, drawn in one pass: motion
// streaks behind a moving segment (the player's swung weapon, two spinning models),
// glowing boxes of bike lights, numbers rising over objects, and the photo camera's
// full-screen flash. Fixed tables; a full one drops the request. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

struct CSpecialFXStreak {
    const void* owner = nullptr;  // null: free
    uint8_t red = 0, green = 0, blue = 0;
    CVector a[3];  // newest first
    CVector b[3];
    uint8_t present[3] = {};
};

struct CSpecialFXBrightLight {
    CVector position;
    CVector axes[3];  // up, right, forward of the bike
    float distance = 0.0f;  // from the camera when added
    uint8_t type = 0;  // 4..7 front, 8..11 rear
    uint8_t red = 0, green = 0, blue = 0;
};

struct CSpecialFXFloatingText {
    uint32_t startTime = 0;  // 0: free
    CVector position;
    uint16_t text[16] = {};
    uint8_t red = 0, green = 0, blue = 0;
    float size = 0.0f;
    float alphaFactor = 0.0f;
};

class CSpecialFX
{
public:
    enum : int32_t { kStreaks = 4, kBrightLights = 32, kFloatingTexts = 16, kFlashFrames = 20 };

    static CSpecialFXStreak ms_streaks[kStreaks];
    static CSpecialFXBrightLight ms_brightLights[kBrightLights];
    static int32_t ms_brightLightCount;
    static CSpecialFXFloatingText ms_floatingTexts[kFloatingTexts];
    static bool ms_flashOn;
    static int32_t ms_flashFrame;
    static int16_t ms_streakIndices[12];

    // With the antennas (Antennas.h): made, updated and drawn with these effects.
    static void Initialise();
    static void Update();
    // The streaks, the bright lights, the floating texts and the antennas, in the effects pass.
    static void Render();
    // The camera flash, in the 2D pass.
    static void Render2D();

    static void SetStreak(const void* owner, uint8_t red, uint8_t green, uint8_t blue, const CVector& a,
                          const CVector& b);
    // The local player's golf club, bat or katana (types 2, 5, 8) this frame.
    static void AddPlayerWeaponStreak(int32_t weaponType);
    static void AddBrightLight(uint8_t type, uint8_t red, uint8_t green, uint8_t blue, const CVector& position,
                               const CVector& first, const CVector& second, const CVector& third);
    static void AddFloatingText(const char* text, uint8_t red, uint8_t green, uint8_t blue, float x, float y, float z,
                                float size, float alphaFactor);
    // A shot's trace: nothing is drawn for it.
    static void AddBulletTrace(const CVector& start, const CVector& end, int32_t weaponType, const void* shooter);
    // The photo camera's shot: the flash starts again from its first frame.
    static void StartCameraFlash();

    // The flash grey of frame n (0..8) and the alpha of a bright light d units away.
    static int32_t FlashGrey(int32_t frame);
    static uint8_t BrightLightAlpha(float distance);
};
