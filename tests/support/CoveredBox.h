#pragma once
// Where a view draws in a picture: the box of the pixels that the view's showing changes,
// compared with the same picture drawn without it, by at least half of what its own colour
// would change them by.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace covered {

// Box in pixels, maxima exclusive; empty (right < left) when no pixel counts.
struct Box {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
};

// How much of the view's own colour (red, green, blue) covers the pixel at x, y: what its
// showing changes the pixel by, over what its colour would. with and without: RGBA
// pictures width pixels wide.
inline double Share(const std::vector<uint8_t>& with, const std::vector<uint8_t>& without, int width, int x, int y,
                    const int colour[3])
{
    const size_t i = ((size_t)y * width + x) * 4;
    double moved = 0, full = 0;
    for (int c = 0; c < 3; ++c) {
        moved += std::abs(int(with[i + c]) - int(without[i + c]));
        full += std::abs(colour[c] - int(without[i + c]));
    }
    return full > 0 ? moved / full : 0.0;
}

// The box of the pixels covered at least half, in columns x0..x1 and rows y0..y1 (exclusive
// ends, clamped to the picture of width x height pixels).
inline Box Find(const std::vector<uint8_t>& with, const std::vector<uint8_t>& without, int width, int height,
                int x0, int y0, int x1, int y1, const int colour[3])
{
    Box b;
    for (int y = std::max(0, y0); y < std::min(y1, height); ++y)
        for (int x = std::max(0, x0); x < std::min(x1, width); ++x)
            if (Share(with, without, width, x, y, colour) >= 0.5) {
                b.left = std::min(b.left, x), b.right = std::max(b.right, x + 1);
                b.top = std::min(b.top, y), b.bottom = std::max(b.bottom, y + 1);
            }
    return b;
}

}  // namespace covered
