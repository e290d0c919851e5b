#pragma once
// Pictures between the native game's RGBA8 buffers and the app's images. Native
// buffers: 4 bytes a pixel (R, G, B, A), colours premultiplied by alpha, rows top
// down, width * 4 bytes a row.

#include <cstdint>
#include <memory>
#include <vector>

namespace ui {
class Image;
}

class ImageHelper {
public:
    // Largest side accepted from the native side (previews are 512, textures up to this).
    static constexpr int kMaxSide = 4096;
    // An image of width x height pixels at the main screen's scale, or none (logged) for
    // a null buffer or a size outside 1..kMaxSide. Reads the buffer only during the call.
    static std::shared_ptr<ui::Image> convertBitmapRGBA8ToUIImage(const uint8_t* buffer, int width, int height);
    // The image's pixels as a native buffer (premultiplied); empty (logged) for an image
    // without pixels.
    static std::vector<uint8_t> convertUIImageToBitmapRGBA8(const ui::Image& image);
};
