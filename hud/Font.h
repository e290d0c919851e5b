#pragma once
// The bitmap-font text renderer. One record of current text settings, changed by the
// setters; CFont::PrintString lays a 16-bit text out in lines and queues each line as a
// run in a fixed 1024-byte batch, drawn glyph by glyph into the sprite glyph batch when
// the font style changes or the batch is full. Texts carry "~x~" tokens (colours, bold,
// flashing, icons). Glyph cells are 32 x 20 units; the font textures are grids of 16
// columns, a row 1/12.8 of the texture height. mainThread only.

#include <cstdint>

class CFont {
public:
    static void Initialise();
    static void Shutdown();
    static void InitPerFrame();
    // text may lose a trailing space (see the layout); a text starting with "*" prints nothing.
    static void PrintString(float x, float y, uint16_t* text);
    // Copies each byte zero-extended, the terminator included.
    static void AsciiToUnicode(const char* text, uint16_t* out);

    static void SetScale(float x, float y);
    static void SetSlant(float slant);
    static void SetSlantOrigin(float x, float y);
    static void SetColor(uint32_t rgba);  // red lowest byte, alpha highest
    static void SetDropColor(uint32_t rgba);
    static void SetJustifyOn();
    static void SetJustifyOff();
    static void SetCentreOn();
    static void SetCentreOff();
    static void SetRightJustifyOn();
    static void SetLeftAligned();
    static void SetWrapx(float x);
    static void SetCentreSize(float width);
    static void SetRightJustifyWrap(float limit);
    static void SetBackgroundOn();
    static void SetBackgroundOff();
    static void SetBackgroundColor(uint32_t rgba);
    static void SetBackgroundFitTextOn();
    static void SetBackgroundFitTextOff();
    static void SetProportionalOn();
    static void SetStyle(int32_t style);  // 2: style 1 with the remapped glyph set
    static void SetAlphaFade(float fade);
    static void SetDropShadowPosition(int16_t shadow);

    // Width of a word (up to the first space) or of the whole text, in screen pixels.
    static float MeasureRun(const uint16_t* text, bool whole);
    static float GetGlyphAdvance(int32_t glyph);
    // Background rectangle of a text: left, top, right, bottom.
    static void MeasureTextBox(float x, float y, const uint16_t* text, float box[4]);
    static void FlushBatch();
};

// The settings record as tests and callers read it.
struct CFontColour {
    uint8_t r, g, b, a;
};
CFontColour CFont_GetColor();
int32_t CFont_GetStyle();
bool CFont_GetRemap();
int32_t CFont_BatchBytes();  // write position in the run batch

// One glyph's width in glyph units from a style's table (0 outside 0..209).
int16_t CFont_TableWidth(int32_t style, int32_t glyph);
inline constexpr int32_t kFontGlyphs = 210;

// Every glyph drawn goes here too when set (tests): glyph, screen x, y, colour.
using CFontGlyphObserver = void (*)(int32_t glyph, float x, float y, CFontColour colour, void* context);
void CFont_SetGlyphObserver(CFontGlyphObserver observer, void* context);
// The display width texts are laid out on: the current camera's raster (640 without one),
// in or out of an overlay frame.
float CFont_ScreenWidth();

// A character-map hook of the start-up code: the value unchanged.
inline int32_t Font_IdentityMap(int32_t value) { return value; }
