/*
 * Converts pictures both ways between the game's premultiplied RGBA8 buffers and ui::Image, which
 * holds straight alpha. Each direction works on its own copy of the pixels, so neither the
 * caller's buffer nor the source image changes.
 */
#include "app/shell/ImageHelper.h"

#include <algorithm>

#include "app/shell/UIScreen.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

std::shared_ptr<ui::Image> ImageHelper::convertBitmapRGBA8ToUIImage(const uint8_t* buffer, int width, int height)
{
    if (!buffer || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) {
        DebugLog("[Error]: ImageHelper: no picture of %dx%d made\n", width, height);
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(width) * 4 * static_cast<size_t>(height);
    // The image keeps straight alpha; the native buffer is premultiplied.
    std::vector<uint8_t> straight(buffer, buffer + bytes);
    for (size_t i = 0; i < bytes; i += 4) {
        unsigned a = straight[i + 3];
        // Alpha 0 would divide by zero, and at 255 both forms are the same.
        if (a == 0 || a == 255)
            continue;
        // Adding a / 2 rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 = 128. The
        // clamp catches colours above their alpha, such as 200 at alpha 100, which gives 510.
        for (size_t c = 0; c < 3; ++c)
            straight[i + c] = static_cast<uint8_t>(std::min(255u, (straight[i + c] * 255u + a / 2) / a));
    }
    auto image = ui::Image::fromRGBA(width, height, straight.data(), straight.size(),
                                     static_cast<float>(UIScreen::main().nativeScale));
    if (!image)
        DebugLog("[Error]: Error: Memory not allocated for bitmap\n");
    return image;
}

std::vector<uint8_t> ImageHelper::convertUIImageToBitmapRGBA8(const ui::Image& image)
{
    std::vector<uint8_t> pixels = image.rgba();
    if (pixels.empty()) {
        DebugLog("[Error]: Error getting bitmap pixel data\n");
        return pixels;
    }
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        unsigned a = pixels[i + 3];
        // The reverse step: 128 at alpha 128 gives 16511 / 255 = 64.
        for (size_t c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * a + 127) / 255);
    }
    return pixels;
}
