// The plate pictures and the litter sprites of the sample world.
#include "tools/worldgen/PlateAndLitterTextures.h"

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

struct PlateRgba {
    uint8_t r, g, b, a;
};

using PlatePainter = std::function<PlateRgba(int32_t x, int32_t y)>;

TouchTextureImage PlatePaint(const char* name, int32_t width, int32_t height, const PlatePainter& paint)
{
    TouchTextureImage image;
    image.name = name;
    image.width = width;
    image.height = height;
    image.rgba.reserve(size_t(width) * size_t(height) * 4);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const PlateRgba c = paint(x, y);
            image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
        }
    return image;
}

// A plate of colour `face` with a dark frame, and a band at the right (the region's box)
// in `band` when it has one.
PlatePainter PlateLook(PlateRgba face, PlateRgba frame, bool regionBox)
{
    return [=](int32_t x, int32_t y) {
        if (x < 2 || y < 2 || x >= 126 || y >= 30)
            return frame;
        if (regionBox && x >= 96 && x < 98)
            return frame;
        return face;
    };
}

}  // namespace

std::vector<TouchTextureImage> SampleWorld_PlateAndLitterTextures()
{
    const PlateRgba white = {245, 245, 245, 255}, black = {20, 20, 20, 255}, blue = {30, 60, 170, 255},
                    yellow = {240, 200, 40, 255};
    std::vector<TouchTextureImage> out = {
        PlatePaint("plate_ru", 128, 32, PlateLook(white, black, true)),
        PlatePaint("plate_ua", 128, 32, [=](int32_t x, int32_t y) {
            // A blue and yellow strip at the left.
            if (x >= 2 && x < 12 && y >= 2 && y < 30)
                return y < 16 ? blue : yellow;
            return PlateLook(white, black, false)(x, y);
        }),
        PlatePaint("plate_by", 128, 32, PlateLook(white, blue, false)),
        PlatePaint("plate_kz", 128, 32, PlateLook(white, blue, true)),
        PlatePaint("plate_pol", 128, 32, PlateLook(blue, white, true)),
        PlatePaint("plate_empty", 128, 32, PlateLook(white, black, false)),
        PlatePaint("plate_voen", 128, 32, PlateLook(black, white, true)),
    };
    // Litter: a leaf and a folded newspaper, transparent around ("gameleaf01_64" and
    // "newspaper02_64" are the particles' spots already).
    const auto leaf = [](PlateRgba colour, float tilt) {
        return [=](int32_t x, int32_t y) {
            const float u = (float(x) + 0.5f) / 16.0f - 1.0f, v = (float(y) + 0.5f) / 16.0f - 1.0f;
            const float a = u * std::cos(tilt) + v * std::sin(tilt), b = -u * std::sin(tilt) + v * std::cos(tilt);
            const bool inside = a * a / 0.8f + b * b / 0.2f < 1.0f;
            return inside ? colour : PlateRgba{0, 0, 0, 0};
        };
    };
    const auto paper = [](int32_t lines) {
        return [=](int32_t x, int32_t y) {
            if (x < 3 || y < 5 || x >= 29 || y >= 27)
                return PlateRgba{0, 0, 0, 0};
            const bool print = (y - 5) % lines == 1 && x > 5 && x < 27;
            return print ? PlateRgba{70, 70, 70, 255} : PlateRgba{215, 212, 200, 255};
        };
    };
    out.push_back(PlatePaint("gameleaf02_64", 32, 32, leaf({110, 130, 40, 255}, -0.4f)));
    out.push_back(PlatePaint("newspaper01_64", 32, 32, paper(3)));
    return out;
}
