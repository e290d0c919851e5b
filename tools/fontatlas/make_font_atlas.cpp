// make_font_atlas <output folder>: writes the bitmap fonts' textures as PNG files
// (font1.png, font2.png) and their width tables (font1.txt, font2.txt), for looking at
// them; the sample world carries the same textures in its texture database.

#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tools/fontatlas/FontAtlas.h"

// Runs both styles through the same steps: find the font, render the atlas, convert it to a Cairo
// surface, then write the PNG and the width table side by side. The first failure ends the run
// with status 1, leaving files already written in place, while a wrong argument count gives 2. The
// output folder is not created here, so it has to exist beforehand.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: make_font_atlas <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    for (int32_t style = 0; style < 2; ++style) {
        const std::string font = FontAtlas_FindFont(style);
        if (font.empty()) {
            fprintf(stderr, "make_font_atlas: no font file for style %d (scripts/setup.sh fetches them)\n", style);
            return 1;
        }
        FontAtlasImage image;
        std::string error;
        if (!FontAtlas_Render(font, style, &image, &error)) {
            fprintf(stderr, "make_font_atlas: %s\n", error.c_str());
            return 1;
        }
        // Cairo keeps premultiplied BGRA words.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
        unsigned char* data = cairo_image_surface_get_data(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = &image.rgba[(size_t(y) * size_t(image.width) + size_t(x)) * 4];
                // Colour is scaled by alpha: a white texel with alpha 128 becomes 255 * 128 / 255
                // = 128 per channel, the word 0x80808080.
                uint32_t word = uint32_t(p[3]) << 24 | uint32_t(p[0] * p[3] / 255) << 16 |
                                uint32_t(p[1] * p[3] / 255) << 8 | uint32_t(p[2] * p[3] / 255);
                // Rows are found by Cairo's stride, which may exceed width * 4, and the word goes
                // in with native byte order.
                std::memcpy(data + y * stride + x * 4, &word, 4);
            }
        // Tells Cairo that the pixels were changed behind its back, before it reads them for the
        // PNG.
        cairo_surface_mark_dirty(surface);
        const std::string base = folder + "/" + FontAtlas_TextureName(style);
        const bool written = cairo_surface_write_to_png(surface, (base + ".png").c_str()) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        std::ofstream table(base + ".txt", std::ios::trunc);
        table << FontAtlas_WidthTableText(style);
        if (!written || !table) {
            fprintf(stderr, "make_font_atlas: cannot write %s\n", base.c_str());
            return 1;
        }
    }
    return 0;
}
