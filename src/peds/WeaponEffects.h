#pragma once
// The lock-on crosshair: two rings spinning in opposite directions over the point the
// local player's weapon is locked on, drawn once a frame after the world through the
// overlay's projected sprites. The player's weapon control marks the target and the
// player control clears it. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

struct CWeaponCrosshair
{
    bool active = false;
    CVector position{0.0f, 0.0f, 0.0f};
    uint8_t colour[4] = {255, 0, 0, 127};  // only the fourth byte is used: the rings' intensity
    float size = 1.0f;
    float rotation = 0.0f;  // radians
};

class CWeaponEffects
{
public:
    // Inactive, colour (255, 0, 0, 127), size 1, no rotation; the texture "target256"
    // (mask "target256m") from the dictionary "particle".
    static void Init();
    // Drops the texture.
    static void Shutdown();
    // The colour is taken and not stored.
    static void MarkTarget(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha, float x, float y, float z,
                           float size);
    static void ClearCrosshair();
    static void Render();

    static const CWeaponCrosshair& GetCrosshair() { return ms_crosshair; }
    // The second ring's scale for the local player's current weapon type (0 outside the table).
    static float SecondRingScale(int32_t weaponType);

private:
    static CWeaponCrosshair ms_crosshair;
};
