#pragma once
// Switches and values that decide what a frame draws and how far the world reaches.
// mainThread reads them every frame; apart from showTouchControls, every access is on
// mainThread.

#include <atomic>

struct RenderOptions {
    static bool localeFlag;  // set again at start-up; read by ped, vehicle and weapon code
    // Written by the app's UI thread (Skel_SetTouchControlsHidden), read by mainThread at
    // its next frame; nothing else is ordered with it, hence relaxed loads and stores.
    // While false the whole 2D overlay is skipped.
    static std::atomic<bool> showTouchControls;
    static bool overlay2d;       // while false the whole 2D overlay is skipped
    static bool skidMarks;
    static bool shadows;         // static and stored shadows
    static bool coronas;
    static bool particles;
    static float resolutionScale;  // camera raster size = view size * this
    static float pedRange;         // read by Game_ApplyDrawDistance
    static float vehicleRange;     // read by Game_ApplyDrawDistance
};
