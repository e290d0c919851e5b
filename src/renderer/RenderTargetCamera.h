#pragma once
// Cameras that draw into rasters of their own (the shadow map, the vehicles' reflection)
// and their teardown. mainThread only.

#include <cstdint>

namespace rw {
struct Camera;
}

// A camera with a frame, drawing into a size x size colour raster of colourFlags and a
// depth raster of depthFlags, added to the main world. A colour raster that cannot be
// made fails the whole unless colourOptional. Null, leaving nothing behind, when a part
// cannot be made.
rw::Camera* RenderTargetCamera_Create(int32_t size, int32_t colourFlags, int32_t depthFlags, bool colourOptional);
// Detaches and destroys the camera's rasters and frame, takes it out of its world and
// destroys it. Null does nothing.
void RenderTargetCamera_Destroy(rw::Camera* camera);
