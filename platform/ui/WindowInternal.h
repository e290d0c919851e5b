#pragma once
// Kit-internal: the window's hand-over of its Cairo surface as RGBA bytes.

#include <cstdint>

namespace ui {

// Cairo's ARGB32 (native-endian words, premultiplied) to RGBA8 bytes, for the
// columns [x0, x1) of the rows [y0, y1); strides in bytes. Nothing outside the
// rectangle is read or written.
void CopyArgbToRgba(const uint8_t* src, int srcStride, uint8_t* dst, int dstStride, int x0, int y0, int x1, int y1);

}  // namespace ui
