/*
 * Gives the switches, all on, and the scales their start values.
 */
#include "src/core/RenderOptions.h"

bool RenderOptions::localeFlag = true;
// constinit rules out run-time initialisation, so the value is set before any start-up code can
// read it.
constinit std::atomic<bool> RenderOptions::showTouchControls{true};
bool RenderOptions::overlay2d = true;
bool RenderOptions::skidMarks = true;
bool RenderOptions::shadows = true;
bool RenderOptions::coronas = true;
bool RenderOptions::particles = true;
float RenderOptions::resolutionScale = 1.0f;
float RenderOptions::pedRange = 0.6f;
float RenderOptions::vehicleRange = 0.6f;
