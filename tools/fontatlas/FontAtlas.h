#pragma once
// Draws the bitmap fonts' textures from free fonts: per style a 512 x 256 RGBA image,
// a grid of 16 columns of 32 x 20 texel cells (a row is 1/12.8 of the height), each
// cell the white glyph of the character the style's table gives it, on transparent
// texels, fitted to the glyph's table width (hud/FontWidths.h).

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int32_t kFontAtlasWidth = 512, kFontAtlasHeight = 256;

struct FontAtlasImage {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> rgba;  // rows from the top
};

// The font file that stands in for a style (Montserrat Medium for 0, Bold for 1),
// looked for in $RPCLIENT_FONT_DIR, then the checkout's .deps/fonts; empty when absent.
std::string FontAtlas_FindFont(int32_t style);
// False with a message when the file does not load.
bool FontAtlas_Render(const std::string& fontFile, int32_t style, FontAtlasImage* out, std::string* error);
// The texture name the game finds a style's texture by ("font1", "font2").
const char* FontAtlas_TextureName(int32_t style);
// The style's width table as text: one line per glyph, "glyph code-point width".
std::string FontAtlas_WidthTableText(int32_t style);
