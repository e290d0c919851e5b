#pragma once
// The main screen as the app sees it: its size in points, its pixels per point and its
// refresh rate. The host sets it before the app starts; the UI thread reads it.

#include "platform/ui/Geometry.h"

struct UIScreen {
    double nativeScale = 1.0;  // pixels per point
    ui::Size bounds{844, 390};  // points, landscape
    int maximumFramesPerSecond = 60;

    static UIScreen& main();
    // The screen a drawable of this many pixels shows: the kit's phone-like screen scale
    // (ui::Window::screenScaleForPixels) and the drawable's size in those points.
    static UIScreen forPixels(int width, int height);
};
