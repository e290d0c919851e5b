#pragma once
// A vehicle's window tint: its four tint colours as the four quadrants of a 256 x 256
// texture "custom_toner" (colour 3 top left, 4 top right, 1 bottom left, 2 bottom
// right). Colours are ARGB words (alpha in the high byte); an alpha below 96 is raised
// to 96. mainThread only.

#include <cstdint>

namespace rw {
struct Texture;
}

enum : uint32_t { kTonerLeastAlpha = 96 };

// The quadrant colour as red, green, blue, alpha bytes.
void TonerTexture_Colour(uint32_t argb, uint8_t out[4]);
// A fresh texture owned by the caller; null (logged) when no raster can be made.
rw::Texture* TonerTexture_Create(uint32_t colour1, uint32_t colour2, uint32_t colour3, uint32_t colour4);
