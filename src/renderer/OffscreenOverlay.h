#pragma once
// A 2D pass into a camera of its own in the middle of a frame: the open camera's update
// and the overlay's open frame are suspended, the camera is cleared and a 2D frame of
// its raster's size begins; the end draws the frame into the camera and resumes what
// was open, with the render states it had. mainThread only.

#include <cstdint>

namespace rw {
struct Camera;
}

struct OffscreenOverlayPass {
    rw::Camera* resumed = nullptr;  // the camera whose update was open
    bool overlayWasOpen = false;
    void* states[9] = {};
    int32_t width = 0, height = 0;
};

// Colour is red, green, blue, alpha; clears colour, depth and stencil.
void OffscreenOverlay_Begin(OffscreenOverlayPass& pass, rw::Camera* camera, int32_t width, int32_t height,
                            const uint8_t clear[4]);
void OffscreenOverlay_End(OffscreenOverlayPass& pass, rw::Camera* camera);
