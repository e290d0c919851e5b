#pragma once
// The bitmap fonts' glyph width tables (glyph = character code - 32, 210 per style) and
// the character each glyph cell of a style's texture shows. The font textures are drawn
// to these tables (tools/fontatlas), so a glyph's advance matches its picture.

#include <cstdint>

inline constexpr int32_t kFontWidthGlyphs = 210;

// Width in glyph units; 0 outside the styles 0, 1 or the glyphs 0..209.
int16_t FontWidths_Get(int32_t style, int32_t glyph);
// Unicode code point the cell shows (0: blank). Style 1's cells from 93 on hold the
// remapped set: digits, capitals and the marks the remapped style draws.
uint32_t FontWidths_CellCharacter(int32_t style, int32_t glyph);
