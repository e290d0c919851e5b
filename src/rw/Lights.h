#pragma once
// The scene lights every lit object is drawn with: one ambient light, one directional
// "sun" light and four extra directional lights that effects switch on for a frame. The
// entity and vehicle renderers move the colours between a few fixed settings around each
// draw. mainThread only.

#include "src/fakerw/fake.h"

// Colours kept between the time-of-day step and the per-draw settings.
struct LightsColours {
    RwRGBAReal frameAmbient;
    RwRGBAReal frameObjectAmbient;
    RwRGBAReal frameDirectional;
    RwRGBAReal ambient;      // last applied by Lights_ScaleColours or Lights_SetBrightColours
    RwRGBAReal directional;  // the same
};

enum { kLightsExtraDirectionals = 4 };

// Creates the lights and adds them to the world; null (and nothing made) for a null world.
RpWorld* Lights_Create(RpWorld* world);
void Lights_Destroy(RpWorld* world);
// Once a frame before the scene: colours from the time cycle (times the multiplier), the
// lightning flash, and the sun light's direction.
void Lights_SetTimeOfDayColours(RpWorld* world);
void Lights_SetAmbientGrey(float v);  // also switches the directional light off
void Lights_ScaleColours(float f);
void Lights_SetBrightColours();
void Lights_RestoreColours();
void Lights_DisableDirectional();
void Lights_EnableDirectional();
void Lights_SetDefaultAmbient();
void Lights_SetAlternateAmbient();
void Lights_SetFullAmbient();
// A light shining along (x, y, z) in colour (red, green, blue) for this frame; when all four
// are in use it replaces the weakest one, if that one is weaker.
void Lights_AddExtraDirectional(RpWorld* world, float x, float y, float z, float red, float green, float blue);
void Lights_RemoveExtraDirectionals();

// Scales the time-cycle colours; 1 at start.
void Lights_SetMultiplier(float multiplier);

RpLight* Lights_GetAmbient();
RpLight* Lights_GetDirectional();
RpLight* Lights_GetExtraDirectional(int slot);  // null outside 0..3
int Lights_GetExtraDirectionalCount();
int32_t Lights_GetExtraDirectionalStrength(int slot);  // 0 outside 0..3
LightsColours& Lights_GetColours();
