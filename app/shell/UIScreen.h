#pragma once
// The main screen as the app sees it: its size in points, its pixels per point and its
// refresh rate. The host sets it before the app starts; the UI thread reads it.

#include "platform/ui/Geometry.h"

struct UIScreen {
    double nativeScale = 1.0;  // pixels per point
    ui::Size bounds{844, 390};  // points, landscape
    int maximumFramesPerSecond = 60;

    static UIScreen& main();
    // The scale that makes a drawable of this many pixels at least 844 x 390 points
    // wide and high, the size the screens are laid out for (never below 1).
    static double scaleForPixels(int width, int height);
};
