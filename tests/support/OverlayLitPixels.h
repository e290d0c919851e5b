#pragma once
// One overlay frame on the headless GL3 device's camera, cleared to black, with `draw`
// adding to the overlay between its begin and end; answers how many pixels it lit.

#include <functional>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"

inline int OverlayLitPixels(rw::Camera* camera, const std::function<void()>& draw)
{
    using namespace devicetest;
    Frame([&] {
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        Sprite2d_InitPerFrame();
        ImGuiOverlay_BeginFrame();
        draw();
        ImGuiOverlay_EndFrame();
        camera->endUpdate();
    });
    const std::vector<uint8_t> pixels = gl3test::Host()->ReadPixels();
    int lit = 0;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const Pixel p = PixelAt(pixels, x, y);
            lit += p.r + p.g + p.b > 0;
        }
    return lit;
}
