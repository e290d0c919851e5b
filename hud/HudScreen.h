#pragma once
// The HUD's design screen of 640 x 480 units on the real one, shared by everything the 2D
// pass lays out in those units (the HUD, the radar, the sniper scope's frame).

#include "src/camera/ScreenAspect.h"
#include "src/core/Rect.h"

struct HudScreen {
    float width, height, inset, aspect;

    // Across: scaled as a 4:3 screen, whatever the real aspect.
    float SX(float h) const { return h * width / 640.0f * (4.0f / 3.0f) / aspect; }
    float X(float x) const { return inset + SX(x); }
    // Down: with the HUD's aspect correction.
    float SY(float v) const { return Hud_GetAspectScale(v * height / 480.0f); }
    CRect Box(float x, float y, float w, float h) const { return CRect(X(x), SY(y), X(x + w), SY(y + h)); }
};

// The screen of this frame: the overlay's frame size, else the skeleton's; the aspect
// last computed, 4:3 before there is one.
HudScreen HudCurrentScreen();
