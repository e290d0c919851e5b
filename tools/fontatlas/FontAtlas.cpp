// Renders the bitmap fonts' textures with FreeType.

#include "tools/fontatlas/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "hud/FontWidths.h"

namespace {

// Picks a font file for a style, draws one glyph per table entry into a fixed grid and prints the
// width table as text. FontAtlas_Render loads a character twice, first to measure its advance and
// then to render it squeezed, and hands the FreeType glyph slot to FontAtlasBlit, which copies the
// coverage into the image's alpha. Characters and widths both come from FontWidths, so the picture
// and the text list agree glyph by glyph.
constexpr int32_t kFontAtlasCellWidth = 32, kFontAtlasCellHeight = 20;
constexpr int32_t kFontAtlasPixelSize = 16;  // em size in texels
constexpr int32_t kFontAtlasBaseline = 15;   // from the cell's top

const char* const kFontAtlasFiles[2] = {"Montserrat_500Medium.ttf", "Montserrat_700Bold.ttf"};

// Copies a rendered glyph into its cell with its left edge at 1, clipped to the cell.
void FontAtlasBlit(const FT_GlyphSlot slot, int32_t cellX, int32_t cellY, FontAtlasImage* out)
{
    const FT_Bitmap& bitmap = slot->bitmap;
    for (uint32_t row = 0; row < bitmap.rows; ++row) {
        // bitmap_top is the height of the bitmap's first row above the baseline, so a glyph with
        // bitmap_top 11 starts at 15 - 11 = 4 in its cell.
        const int32_t y = kFontAtlasBaseline - slot->bitmap_top + int32_t(row);
        if (y < 0 || y >= kFontAtlasCellHeight || cellY + y >= out->height)  // the last row is 16 texels
            continue;
        for (uint32_t col = 0; col < bitmap.width; ++col) {
            const int32_t x = 1 + std::max(0, slot->bitmap_left) + int32_t(col);
            if (x >= kFontAtlasCellWidth)
                break;
            // pitch is the signed byte distance between rows and can be larger than the width,
            // hence the signed row offset.
            const uint8_t cover = bitmap.buffer[int32_t(row) * bitmap.pitch + int32_t(col)];
            uint8_t* texel = &out->rgba[(size_t(cellY + y) * size_t(out->width) + size_t(cellX + x)) * 4];
            texel[0] = texel[1] = texel[2] = 255;
            texel[3] = std::max(texel[3], cover);
        }
    }
}

}  // namespace

std::string FontAtlas_FindFont(int32_t style)
{
    // Keeps the index into the two-entry file list in range.
    if (style != 0 && style != 1)
        return {};
    std::vector<std::string> folders;
    if (const char* dir = getenv("RPCLIENT_FONT_DIR"); dir && *dir && strlen(dir) < 1024)
        folders.emplace_back(dir);
#ifdef GAME_FONTATLAS_FONT_DIR
    folders.emplace_back(GAME_FONTATLAS_FONT_DIR);
#endif
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + kFontAtlasFiles[style];
        std::error_code ignored;
        if (std::filesystem::is_regular_file(path, ignored))
            return path;
    }
    return {};
}

const char* FontAtlas_TextureName(int32_t style) { return style == 1 ? "font2" : "font1"; }

bool FontAtlas_Render(const std::string& fontFile, int32_t style, FontAtlasImage* out, std::string* error)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        *error = "FreeType did not start";
        return false;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(library, fontFile.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kFontAtlasPixelSize) != 0) {
        // The face is open here if only the sizing failed; after a failed open it is still null.
        if (face)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
        *error = "cannot load " + fontFile;
        return false;
    }
    out->width = kFontAtlasWidth;
    out->height = kFontAtlasHeight;
    out->rgba.assign(size_t(kFontAtlasWidth) * kFontAtlasHeight * 4, 0);
    // Glyph 0 stays transparent; the width table lists it as the space.
    for (int32_t g = 1; g < kFontWidthGlyphs; ++g) {
        const uint32_t character = FontWidths_CellCharacter(style, g);
        // Glyph 37 lands in column 5, row 2, at (160, 40). From glyph 208 on, rows start at 260 or
        // lower, outside the image, and are skipped.
        const int32_t cellX = (g % 16) * kFontAtlasCellWidth, cellY = (g / 16) * kFontAtlasCellHeight;
        if (character == 0 || cellY >= kFontAtlasHeight)
            continue;
        // Measure at full width, then squeeze horizontally so the glyph's advance fits
        // its table width (the pen moves by the table, not by the font).
        FT_Set_Transform(face, nullptr, nullptr);
        if (FT_Load_Char(face, character, FT_LOAD_DEFAULT) != 0)
            continue;
        const float advance = float(face->glyph->advance.x) / 64.0f;
        // One texel is held back because the blit starts glyphs at x 1. A table width of 9 leaves
        // room 8; an advance of 10 then gives a factor of 0.8, stored as 52428 in 16.16 fixed
        // point. Glyphs that already fit keep their shape.
        const float room = float(std::max<int16_t>(2, FontWidths_Get(style, g)) - 1);
        FT_Matrix squeeze = {0x10000, 0, 0, 0x10000};
        if (advance > room && advance > 0)
            squeeze.xx = FT_Fixed(65536.0f * room / advance);
        FT_Set_Transform(face, &squeeze, nullptr);
        if (FT_Load_Char(face, character, FT_LOAD_RENDER) != 0)
            continue;
        FontAtlasBlit(face->glyph, cellX, cellY, out);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

std::string FontAtlas_WidthTableText(int32_t style)
{
    std::string text = "# glyph code-point width (style " + std::to_string(style) + ")\n";
    for (int32_t g = 0; g < kFontWidthGlyphs; ++g) {
        char line[64];
        snprintf(line, sizeof line, "%d U+%04X %d\n", g, unsigned(g == 0 ? 0x20 : FontWidths_CellCharacter(style, g)),
                 int(FontWidths_Get(style, g)));
        text += line;
    }
    return text;
}
