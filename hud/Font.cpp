// The bitmap-font text renderer.
//  1. Settings, sprites and the run batch
//  2. Life cycle and setters
//  3. Tokens
//  4. Measuring
//  5. Layout and queueing
//  6. Drawing the batch

#include "hud/Font.h"

#include <cstddef>
#include <cstring>

#include "gl3/Device.h"
#include "hud/FontWidths.h"
#include "hud/Sprite2d.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/rw/TxdStore.h"

namespace {

// ---- 1. Settings, sprites and the run batch ----

struct FontSettings {
    // These settings outlive a print call and a frame. Queueing a line copies what drawing needs
    // into its run header, so a later setter does not restyle lines already in the batch.
    CFontColour colour = {255, 255, 255, 0};
    float scaleX = 1.0f, scaleY = 1.0f;
    float slant = 0.0f, slantOriginX = 0.0f, slantOriginY = 0.0f;
    bool justify = false, centre = false, rightAlign = false;
    bool background = false, backgroundFitsText = false;
    bool proportional = true;
    bool shadowPass = false;
    bool layoutFlash = false;
    float alphaFade = 255.0f;
    CFontColour backgroundColour = {128, 128, 128, 128};
    // wrapEdge is a screen x, centreWidth a width, and rightAlignLimit the screen x that
    // right-aligned text may reach on its left.
    float wrapEdge = 0.0f, centreWidth = 0.0f, rightAlignLimit = 0.0f;
    int16_t style = 0;
    bool remap = false;
    int16_t dropShadow = 0;
    CFontColour dropColour = {0, 0, 0, 0};
    uint8_t flashState = 0;
    uint32_t lastFlashToggle = 0;
};
FontSettings gFont;

// One run's header in the batch: what a line keeps of the settings.
struct FontRunHeader {
    // Drawing copies this header back into gFontDraw. A field that must stay as it was when the
    // line was queued belongs here, not in gFont.
    float x, y, scaleX, scaleY;
    CFontColour colour;
    float spaceExtra;
    float slant, slantOriginX, slantOriginY;
    uint8_t shadowPass, remap, proportional;
    int16_t style;
};
// The fixed stride from a run's header to its characters, in writer and reader alike. It must stay
// a multiple of 4, since each run starts on a 4-byte boundary.
constexpr size_t kFontHeaderBytes = 48;
static_assert(sizeof(FontRunHeader) <= kFontHeaderBytes);
constexpr size_t kFontBatchBytes = 1024;
// Characters of one run at most: header, characters, terminator and pad fill the batch.
constexpr size_t kFontRunMaxChars = (kFontBatchBytes - kFontHeaderBytes - 4) / 2;

alignas(4) uint8_t gFontBatch[kFontBatchBytes];
size_t gFontWrite = 0;
FontRunHeader gFontDraw = {};  // the run being drawn; style -1 after the per-frame reset
bool gFontDrawStyleSet = false;

Sprite2d gFontSprites[2];
Sprite2d gFontIcons[18];
// The icon found by the last group of tokens, waiting for FlushBatch to draw it; -1 when none
// waits.
int32_t gFontIcon = -1;
int32_t gFontSlot = -1;

// Called for glyphs that pass the space and screen tests, also without a started engine. Icons are
// not reported.
CFontGlyphObserver gFontObserver = nullptr;
void* gFontObserverContext = nullptr;

struct FontScreen {
    float width, height, aspect;
};

// The display size: the current camera's 2D space (640 x 480 without one).
FontScreen FontScreenSize()
{
    FontScreen s = {640.0f, 480.0f, 4.0f / 3.0f};
    if (rw::Camera* camera = rw::Engine::currentCamera(); camera && camera->frameBuffer) {
        int32_t width = 0, height = 0;
        rw::gl3::screenSpaceSize(camera, &width, &height);
        s.width = float(width);
        s.height = float(height);
    }
    // A zero width or height keeps the 4:3 aspect, because the shadow offset divides by it.
    if (s.width > 0 && s.height > 0)
        s.aspect = s.width / s.height;
    return s;
}

}  // namespace

float CFont_ScreenWidth() { return FontScreenSize().width; }

namespace {

bool FontEngineStarted() { return rw::Engine::device()->setRenderState != nullptr; }

// Red is the low byte: 0x80FF0000 unpacks to blue 255 with alpha 128.
CFontColour FontUnpack(uint32_t rgba)
{
    return {uint8_t(rgba), uint8_t(rgba >> 8), uint8_t(rgba >> 16), uint8_t(rgba >> 24)};
}

// The fade is applied when a colour is set, so SetAlphaFade must come before SetColor or
// SetDropColor to affect them. A fade of 51 turns alpha 200 into 40; 255 or more leaves it alone.
uint8_t FontFadedAlpha(uint8_t alpha)
{
    if (gFont.alphaFade < 255.0f)
        return uint8_t(int32_t(gFont.alphaFade / 255.0f * float(alpha)));
    return alpha;
}

// ---- 3. Tokens ----

// Past a token starting at p ("~"): after its closing "~", or at the terminator when
// it never closes (nothing after an unclosed tilde is read).
const uint16_t* FontTokenEnd(const uint16_t* p)
{
    ++p;
    while (*p != 0 && *p != '~')
        ++p;
    return *p == '~' ? p + 1 : p;
}

// Replaces red, green and blue but keeps the alpha, so a faded text stays faded through its colour
// tokens. For other letters it returns false and leaves the colour untouched, which lets callers
// try further meanings.
bool FontTokenColour(uint16_t letter, CFontColour* c)
{
    switch (letter) {
    case 'b': *c = {27, 89, 130, c->a}; return true;
    case 'g': case 'r': *c = {255, 150, 225, c->a}; return true;
    case 'h': *c = {225, 225, 225, c->a}; return true;
    case 'l': *c = {0, 0, 0, c->a}; return true;
    case 'o': *c = {229, 125, 126, c->a}; return true;
    case 'p': *c = {168, 110, 252, c->a}; return true;
    case 'q': *c = {199, 144, 203, c->a}; return true;
    case 't': *c = {86, 212, 146, c->a}; return true;
    case 'w': *c = {175, 175, 175, c->a}; return true;
    case 'x': *c = {0, 255, 255, c->a}; return true;
    case 'y': *c = {255, 227, 79, c->a}; return true;
    default: return false;
    }
}

// The position in the string is the index into gFontIcons, so "<" is icon 2. Reordering either one
// means reordering the other.
int32_t FontTokenIcon(uint16_t letter)
{
    static const char kIcons[] = "UD<>XOQTKMAJVCHL()";
    for (int32_t i = 0; i < 18; ++i)
        if (letter == uint16_t(uint8_t(kIcons[i])))
            return i;
    return -1;
}

// Black text takes no token effects; its tokens are still skipped, not printed.
bool FontTokensIgnored() { return gFont.colour.r == 0 && gFont.colour.g == 0 && gFont.colour.b == 0; }

void FontFlashStep()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Unsigned subtraction keeps the interval right when the millisecond clock wraps. The state
    // flips at most once per 301 ms, however often this is called.
    if (now - gFont.lastFlashToggle >= 301) {
        gFont.flashState ^= 1;
        gFont.lastFlashToggle = now;
    }
    gFont.colour.a = gFont.flashState == 0 ? 255 : 0;
}

// Layout: a group of tokens from p changes the settings; returns the character after it.
const uint16_t* FontApplyTokensForLayout(const uint16_t* p)
{
    while (*p == '~') {
        const uint16_t letter = p[1];
        if (!FontTokensIgnored() && letter != 0) {
            // Only the first character after the tilde is looked at. In "~r~~h~" both tokens are
            // applied in one call and the later colour remains.
            if (!FontTokenColour(letter, &gFont.colour) && letter == 'f') {
                gFont.layoutFlash = !gFont.layoutFlash;
                // Flashing may have left the alpha at 0, so ending it makes the text opaque again.
                if (!gFont.layoutFlash)
                    gFont.colour.a = 255;
            }
        }
        p = FontTokenEnd(p);
    }
    return p;
}

struct FontDrawTokens {
    bool bold = false, flash = false;
    CFontColour colour = {0, 0, 0, 0};
};

// Drawing: a group of tokens from p; sets the icon and the draw colour.
const uint16_t* FontApplyTokensForDrawing(const uint16_t* p, FontDrawTokens* t)
{
    while (*p == '~') {
        const uint16_t letter = p[1];
        if (!FontTokensIgnored() && letter != 0) {
            // Colours are tried first, so a letter known to FontTokenColour never reaches the
            // bold, flash and icon tests.
            if (!FontTokenColour(letter, &t->colour)) {
                if (letter == 'B')
                    t->bold = !t->bold;
                else if (letter == 'f')
                    t->flash = !t->flash;
                else if (const int32_t icon = FontTokenIcon(letter); icon >= 0)
                    gFontIcon = icon;
            }
        }
        p = FontTokenEnd(p);
    }
    return p;
}

bool FontTokenCounted(uint16_t letter)
{
    static const char kCounted[] = "()<>ACDJKMOQTUVX";
    for (const char* c = kCounted; *c; ++c)
        if (letter == uint16_t(uint8_t(*c)))
            return true;
    return false;
}

// Maps a character to its glyph in the remapped style. Upper and lower case share glyphs: "A" (65
// + 90) and "a" (97 + 58) both give 155. The ranges from 128 and from 151 likewise both start at
// 181. A space falls through to 0.
int32_t FontRemapGlyph(uint16_t c)
{
    if ((c >= '0' && c <= '9') || c == ':')
        return c + 96;
    if (c == '(' || c == ')')
        return c + 54;
    if (c == '$')
        return 93;
    if (c == '.')
        return 207;
    if (c == '\'')
        return 206;
    if (c >= 'A' && c <= 'Z')
        return c + 90;
    if (c >= 'a' && c <= 'z')
        return c + 58;
    if (c >= 128 && c <= 150)
        return c + 53;
    if (c >= 151 && c <= 172)
        return c + 30;
    if (c == 173 || c == 174)
        return 204;
    if (c == 175)
        return 205;
    if (c == '!')
        return 208;
    return int32_t(c) - 32;
}

// ---- 5. Layout and queueing ----

void FontQueueLine(float x, float y, const uint16_t* first, const uint16_t* end, float spaceExtra);

// Greedy word filling shared by the layout and the background box. Calls line(x offset
// basis acc, first, end, spaces, last) per line; may end the caller's text early at a
// trailing space when trim is set.
template <typename LineFn>
void FontFillLines(float x, uint16_t* text, bool trim, LineFn line)
{
    // acc means two things. For left-aligned and justified text it is a screen x that starts at x;
    // for centred and right-aligned text it is a width that starts at 0. The limit below is chosen
    // to match.
    const float start = gFont.centre || gFont.rightAlign ? 0.0f : x;
    // Right-aligned text at x 600 with a left limit of 200 may be 400 wide.
    const float limit = gFont.centre       ? gFont.centreWidth
                        : gFont.rightAlign ? x - gFont.rightAlignLimit
                                           : gFont.wrapEdge;
    const float spaceAdvance = CFont::GetGlyphAdvance(0);
    uint16_t* p = text;
    while (true) {
        float acc = start;
        int32_t spaces = 0;
        uint16_t* lineStart = p;
        bool firstWord = true;
        while (true) {
            const float w = CFont::MeasureRun(p, false);
            // The first word of a line is taken even when it is too wide. Without that test the
            // loop would emit empty lines for ever, as p would not move.
            if (acc + w > limit && !firstWord) {
                // Here acc already includes the advance of the space after the last word, and the
                // range up to p includes that space. The spaces count does not: "a b " before a
                // wrap counts 1.
                line(acc, lineStart, p, spaces, false);
                break;
            }
            uint16_t* e = p;
            while (*e != 0 && *e != ' ') {
                // A token is skipped whole, as in MeasureRun, so a space inside it does not break
                // the line and both agree on where a word ends.
                if (*e == '~')
                    e = const_cast<uint16_t*>(FontTokenEnd(e));
                else
                    ++e;
            }
            // A single space before the terminator counts as the end of the text, so it does not
            // open another line. An empty text still yields one line.
            if (*e == 0 || e[1] == 0) {
                if (*e == ' ' && trim)
                    *e = 0;
                line(acc + w, lineStart, e, spaces, true);
                return;
            }
            acc += w + spaceAdvance;
            if (!firstWord)
                ++spaces;
            firstWord = false;
            p = e + 1;
        }
    }
}

void FontQueueLine(float x, float y, const uint16_t* first, const uint16_t* end, float spaceExtra)
{
    // FlushBatch binds one font texture for the whole batch, so a change of style must draw the
    // waiting runs first.
    if (!gFontDrawStyleSet || gFont.style != gFontDraw.style) {
        CFont::FlushBatch();
        gFontDraw.style = gFont.style;
        gFontDrawStyleSet = true;
    }
    // The shadow is queued as a run of its own before the text, so it is drawn underneath. Setting
    // dropShadow to 0 first is what stops the recursive call from recursing again.
    if (gFont.dropShadow != 0 && (gFont.style == 0 || gFont.style == 1)) {
        const FontScreen screen = FontScreenSize();
        // At 1280 x 720 a shadow of 2 gives 2 * 2 * (4/3) / (16/9) = 3 pixels across and 2 * 1.5 =
        // 3 down, so the offset stays even on wide screens.
        const float dx = float(gFont.dropShadow) * screen.width / 640.0f * (4.0f / 3.0f) / screen.aspect;
        const float dy = float(gFont.dropShadow) * screen.height / 480.0f;  // the aspect scale leaves it as is
        const CFontColour saved = gFont.colour;
        const int16_t shadow = gFont.dropShadow;
        gFont.colour = gFont.dropColour;
        gFont.dropShadow = 0;
        gFont.shadowPass = true;
        // Slanted glyphs take their height from the origin instead of y, so the origin has to move
        // with the shadow and back again afterwards.
        if (gFont.slant != 0.0f) {
            gFont.slantOriginX += dx;
            gFont.slantOriginY += dy;
        }
        FontQueueLine(x + dx, y + dy, first, end, spaceExtra);
        if (gFont.slant != 0.0f) {
            gFont.slantOriginX -= dx;
            gFont.slantOriginY -= dy;
        }
        // Colour tokens read in the shadow pass have changed gFont.colour; restoring it lets the
        // real pass start from the proper colour.
        gFont.colour = saved;
        gFont.dropShadow = shadow;
        gFont.shadowPass = false;
    }
    size_t count = size_t(end - first);
    if (count > kFontRunMaxChars)
        count = kFontRunMaxChars;  // a line longer than the whole batch is cut
    // Room is needed for the header, the characters, a terminator and one unit of padding. The
    // longest run, 486 characters, takes 48 + 2 * 488 = 1024 bytes and just fits an empty batch.
    if (gFontWrite + kFontHeaderBytes + 2 * (count + 2) > kFontBatchBytes)
        CFont::FlushBatch();

    // The header is filled before the tokens are read, so it holds the colour in force at the
    // start of the line. Drawing then applies the tokens itself.
    FontRunHeader h = {};
    h.x = x;
    h.y = y;
    h.scaleX = gFont.scaleX;
    h.scaleY = gFont.scaleY;
    h.colour = gFont.colour;
    h.spaceExtra = spaceExtra;
    h.slant = gFont.slant;
    h.slantOriginX = gFont.slantOriginX;
    h.slantOriginY = gFont.slantOriginY;
    h.shadowPass = gFont.shadowPass;
    h.remap = gFont.remap;
    h.proportional = gFont.proportional;
    h.style = gFont.style;
    std::memcpy(gFontBatch + gFontWrite, &h, sizeof h);
    gFontWrite += kFontHeaderBytes;

    uint16_t* out = reinterpret_cast<uint16_t*>(gFontBatch + gFontWrite);
    const uint16_t* p = first;
    const uint16_t* stop = first + count;
    while (p < stop) {
        if (*p == '~') {
            // Tokens are applied here as well as copied, so that a colour begun on one line
            // carries over to the next line's header.
            const uint16_t* after = FontApplyTokensForLayout(p);
            // The cut to the maximum length can fall inside a token; copying past stop would
            // overrun the space reserved above.
            if (after > stop)
                after = stop;
            while (p < after)
                *out++ = *p++;
            if (gFont.layoutFlash)
                FontFlashStep();
        } else {
            *out++ = *p++;
        }
    }
    *out++ = 0;
    gFontWrite = size_t(reinterpret_cast<uint8_t*>(out) - gFontBatch);
    // Two characters and a terminator take 6 bytes, so 2 are added to bring the next header to a
    // 4-byte boundary. FlushBatch rounds up in the same way.
    if (gFontWrite % 4 != 0)
        gFontWrite += 2;
}

// ---- 6. Drawing the batch ----

void FontDrawGlyph(int32_t g, float x, float y, CFontColour colour)
{
    if (g == 0)
        return;
    const FontScreen screen = FontScreenSize();
    // Tests only the glyph's top left corner: one that starts at or left of x 0 is dropped whole,
    // one that crosses the right edge is kept.
    if (!(x > 0 && x <= screen.width && y > 0 && y <= screen.height))
        return;
    // Glyph 208 would lie in row 13, which begins below the texture (13 / 12.8 is over 1). Cell 0
    // is drawn in its place, after the test above that skips spaces; the caller still advances by
    // the width of 208.
    if (gFont.remap && g == 208)
        g = 0;
    // The texture has 16 columns, so glyph 33 is column 1 of row 2.
    const float column = float(g % 16), row = float(g / 16);
    const float sx = gFontDraw.scaleX, sy = gFontDraw.scaleY;
    // Rows are 1/12.8 of the texture high, which leaves row 12 only 0.8 of a row. Its quad is
    // shorter and its bottom is pulled in to about 0.9986, inside the texture.
    const bool lowRow = g > 191;
    CRect rect(x, y, x + 32.0f * sx, y + (lowRow && gFontDraw.slant == 0.0f ? 16.5f : 20.0f) * sy);
    const float left = column / 16.0f, right = (column + 1.0f) / 16.0f - 0.001f;
    float uv[8];
    if (gFontDraw.slant == 0.0f) {
        const float top = row / 12.8f + 0.0021f;
        const float bottom = (row + 1.0f) / 12.8f - (lowRow ? 0.017f : 0.0021f);
        const float quad[8] = {left, top, right, top, left, bottom, right, bottom};
        std::memcpy(uv, quad, sizeof uv);
    } else {
        // The right corners read lower in the texture than the left ones, which tilts the picture
        // inside an upright quad.
        const float quad[8] = {left,  row / 12.8f + 0.00055f,         right, row / 12.8f + 0.0121f,
                               left,  (row + 1.0f) / 12.8f - 0.009f, right, (row + 1.0f) / 12.8f + 0.0079f};
        std::memcpy(uv, quad, sizeof uv);
    }
    Sprite2d_AddToBuffer(rect, {colour.r, colour.g, colour.b, colour.a}, uv);
    if (gFontObserver)
        gFontObserver(g, x, y, colour, gFontObserverContext);
}

void FontDrawIcon(float x, float y, CFontColour colour)
{
    const FontScreen screen = FontScreenSize();
    if (!(x > 0 && x <= screen.width && y > 0 && y <= screen.height) || gFontIcon < 0 || !FontEngineStarted())
        return;
    // FlushBatch binds the font texture once, before its loop. The icon brings its own, so the old
    // one must be put back for the glyphs around it.
    void* savedRaster = rw::Engine::getRenderState(rw::gl3::TEXTURERASTER);
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(uintptr_t(1)));
    const float sy = gFontDraw.scaleY;
    // Icons keep their own colours and take only the alpha from the text; in the shadow pass they
    // are tinted with the shadow's colour.
    const Sprite2dColour c = gFontDraw.shadowPass ? Sprite2dColour{colour.r, colour.g, colour.b, colour.a}
                                                  : Sprite2dColour{255, 255, 255, colour.a};
    Sprite2d_Draw(&gFontIcons[gFontIcon], CRect(x, y + 2.0f * sy, x + 17.0f * sy, y + 19.0f * sy), c);
    rw::Engine::setRenderState(rw::gl3::TEXTURERASTER, savedRaster);
}

// Has to choose widths as GetGlyphAdvance does, including the swap of glyph 30 for 61, or drawn
// lines would not match the width they were wrapped at.
int16_t FontRunWidth(const FontRunHeader& run, int32_t g)
{
    if (!run.remap && g == 30)
        g = 61;
    return FontWidths_Get(run.style, g);
}

}  // namespace

// ---- 2. Life cycle and setters ----

void CFont::Initialise()
{
    gFontSlot = CTxdStore::AddSlot("fonts");
    // The dictionary file of the slot is not loaded: the textures come by name from
    // the engine's lookup (the texture databases).
    if (gFontSlot >= 0)
        CTxdStore::AddRef(gFontSlot);
    // The current texture dictionary is changed only while the two fonts are looked up, and the
    // caller's one is restored at the end.
    CTxdStore::SaveCurrent();
    if (gFontSlot >= 0)
        CTxdStore::MakeCurrent(gFontSlot);
    Sprite2d_SetTextureWithMask(&gFontSprites[0], "font1", "");
    Sprite2d_SetTextureWithMask(&gFontSprites[1], "font2", "");
    const FontScreen screen = FontScreenSize();
    // The edges start at the screen width of this moment. A later change of size does not reach
    // them; the caller has to set them again.
    gFont = FontSettings{};
    gFont.slantOriginX = screen.width;
    gFont.wrapEdge = screen.width;
    gFont.centreWidth = screen.width;
    CTxdStore::RestoreSaved();
}

void CFont::Shutdown()
{
    Sprite2d_Delete(&gFontSprites[0]);
    Sprite2d_Delete(&gFontSprites[1]);
    for (Sprite2d& icon : gFontIcons)
        Sprite2d_Delete(&icon);
    if (gFontSlot >= 0)
        CTxdStore::RemoveSlot(gFontSlot);
    gFontSlot = -1;
    gFontWrite = 0;
}

// Discards runs that were queued but not flushed, so FlushBatch has to run before the frame ends.
// Colour, scale, alignment and the other settings carry over; only the drop shadow is switched
// off.
void CFont::InitPerFrame()
{
    gFontDraw.style = -1;
    gFontDrawStyleSet = false;
    gFontWrite = 0;
    gFont.dropShadow = 0;
    gFontIcon = -1;
}

// Widens each byte as it stands, without decoding UTF-8. The cast to uint8_t keeps bytes from 128
// up from turning into large values. out needs room for the terminator too.
void CFont::AsciiToUnicode(const char* text, uint16_t* out)
{
    do
        *out++ = uint8_t(*text);
    while (*text++ != 0);
}

void CFont::SetScale(float x, float y)
{
    gFont.scaleX = x;
    gFont.scaleY = y;
}
void CFont::SetSlant(float slant) { gFont.slant = slant; }
void CFont::SetSlantOrigin(float x, float y)
{
    gFont.slantOriginX = x;
    gFont.slantOriginY = y;
}
void CFont::SetColor(uint32_t rgba)
{
    gFont.colour = FontUnpack(rgba);
    gFont.colour.a = FontFadedAlpha(gFont.colour.a);
}
void CFont::SetDropColor(uint32_t rgba)
{
    gFont.dropColour = FontUnpack(rgba);
    gFont.dropColour.a = FontFadedAlpha(gFont.dropColour.a);
}
// Justified, centred and right-aligned exclude one another, so each "on" setter clears the other
// two.
void CFont::SetJustifyOn()
{
    gFont.justify = true;
    gFont.centre = gFont.rightAlign = false;
}
// Also ends right alignment, but leaves centring as it is.
void CFont::SetJustifyOff() { gFont.justify = gFont.rightAlign = false; }
void CFont::SetCentreOn()
{
    gFont.centre = true;
    gFont.justify = gFont.rightAlign = false;
}
void CFont::SetCentreOff() { gFont.centre = false; }
void CFont::SetRightJustifyOn()
{
    gFont.rightAlign = true;
    gFont.justify = gFont.centre = false;
}
void CFont::SetLeftAligned() { gFont.justify = gFont.centre = gFont.rightAlign = false; }
void CFont::SetWrapx(float x) { gFont.wrapEdge = x; }
void CFont::SetCentreSize(float width) { gFont.centreWidth = width; }
void CFont::SetRightJustifyWrap(float limit) { gFont.rightAlignLimit = limit; }
void CFont::SetBackgroundOn() { gFont.background = true; }
void CFont::SetBackgroundOff() { gFont.background = false; }
void CFont::SetBackgroundColor(uint32_t rgba) { gFont.backgroundColour = FontUnpack(rgba); }
void CFont::SetBackgroundFitTextOn() { gFont.backgroundFitsText = true; }
void CFont::SetBackgroundFitTextOff() { gFont.backgroundFitsText = false; }
void CFont::SetProportionalOn() { gFont.proportional = true; }
// Style 2 is style 1's texture and width table read through FontRemapGlyph. CFont_GetStyle
// therefore returns 1 after SetStyle(2), and CFont_GetRemap tells the two apart.
void CFont::SetStyle(int32_t style)
{
    gFont.remap = style == 2;
    gFont.style = int16_t(style == 2 ? 1 : style);
}
void CFont::SetAlphaFade(float fade) { gFont.alphaFade = fade; }
void CFont::SetDropShadowPosition(int16_t shadow) { gFont.dropShadow = shadow; }

CFontColour CFont_GetColor() { return gFont.colour; }
int32_t CFont_GetStyle() { return gFont.style; }
bool CFont_GetRemap() { return gFont.remap; }
int32_t CFont_BatchBytes() { return int32_t(gFontWrite); }
int16_t CFont_TableWidth(int32_t style, int32_t glyph) { return FontWidths_Get(style, glyph); }

void CFont_SetGlyphObserver(CFontGlyphObserver observer, void* context)
{
    gFontObserver = observer;
    gFontObserverContext = context;
}

// ---- 4. Measuring ----

float CFont::GetGlyphAdvance(int32_t glyph)
{
    int32_t g = glyph;
    // The argument is a character code less 32, while the remap table takes the code itself, hence
    // the 32 added back.
    if (gFont.remap)
        g = FontRemapGlyph(uint16_t(glyph + 32));
    else if (g == 30)
        g = 61;
    return gFont.scaleX * float(FontWidths_Get(gFont.style, g));
}

// With whole false it stops at the first space and measures one word; with true it goes on to the
// terminator. Counted tokens add the 17 * scaleY that an icon takes, other tokens add nothing.
float CFont::MeasureRun(const uint16_t* text, bool whole)
{
    float width = 0.0f;
    const uint16_t* p = text;
    while (*p != 0 && (whole || *p != ' ')) {
        if (*p == '~') {
            if (FontTokenCounted(p[1]))
                width += 17.0f * gFont.scaleY;
            p = FontTokenEnd(p);
            continue;
        }
        width += GetGlyphAdvance(int32_t(*p) - 32);
        ++p;
    }
    return width;
}

void CFont::MeasureTextBox(float x, float y, const uint16_t* text, float box[4])
{
    int32_t lines = 0;
    float widest = 0.0f;
    // With trim false FontFillLines does not write to the text, which is what makes the const_cast
    // acceptable.
    FontFillLines(x, const_cast<uint16_t*>(text), false,
                  [&](float acc, const uint16_t*, const uint16_t*, int32_t, bool) {
                      ++lines;
                      if (acc > widest)
                          widest = acc;
                  });
    const float h = float(lines) * 18.0f * gFont.scaleY;
    if (!gFont.centre) {
        box[0] = x - 4.0f;
        box[1] = y;
        box[2] = gFont.wrapEdge;
        box[3] = y + h + 4.0f;
        return;
    }
    // The half width is a whole number: a widest line of 101.7 is cut to 101 and halved to 50.
    const float half = gFont.backgroundFitsText ? float(int16_t(widest) / 2) : gFont.centreWidth / 2.0f;
    box[0] = x - half - 4.0f;
    box[1] = y - 2.0f;
    box[2] = x + half + 4.0f;
    box[3] = y + h + 2.0f;
}

// The text must be writable, because a trailing space is overwritten with the terminator. A text
// that starts with "*" is not shown at all.
void CFont::PrintString(float x, float y, uint16_t* text)
{
    gFont.layoutFlash = false;
    if (text == nullptr || text[0] == '*')
        return;
    if (gFont.background) {
        float box[4];
        MeasureTextBox(x, y, text, box);
        const CFontColour c = gFont.backgroundColour;
        // The box is drawn right away while the text waits in the batch, so it ends up behind its
        // own text. An empty text still gets its box.
        Sprite2d_DrawFilledRect(CRect(box[0], box[1], box[2], box[3]), {c.r, c.g, c.b, c.a});
    }
    if (text[0] == 0)
        return;
    auto lineX = [x](float acc) {
        return gFont.centre ? x - acc / 2.0f : gFont.rightAlign ? x - acc : x;
    };
    FontFillLines(x, text, true, [&](float acc, const uint16_t* first, const uint16_t* end, int32_t spaces, bool last) {
        float spaceExtra = 0.0f;
        // The last line keeps its natural spacing. With the wrap edge at 600, acc at 570 and 3
        // spaces, each space grows by 10.
        if (!last && gFont.justify && !gFont.centre && spaces > 0)
            spaceExtra = (gFont.wrapEdge - acc) / float(spaces);
        FontQueueLine(lineX(acc), y, first, end, spaceExtra);
        // y is captured by reference, so each line moves the next one down by the 18 * scaleY that
        // MeasureTextBox also counts.
        y += 18.0f * gFont.scaleY;
    });
}

void CFont::FlushBatch()
{
    if (gFontWrite == 0)
        return;
    const int16_t style = gFontDraw.style >= 0 ? gFontDraw.style : gFont.style;
    if (FontEngineStarted()) {  // layout runs without an engine too (tools, tests)
        Sprite2d_SetRenderState(&gFontSprites[style == 1 ? 1 : 0]);
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(uintptr_t(1)));
    }

    // Bold and flash live across the runs of a batch, so a wrapped line goes on in bold; the
    // colour is set anew from each header.
    FontDrawTokens tokens;
    size_t at = 0;
    while (at < gFontWrite) {
        // The header is copied to gFontDraw because the glyph and icon helpers read scale, slant
        // and shadow from there.
        std::memcpy(&gFontDraw, gFontBatch + at, sizeof gFontDraw);
        tokens.colour = gFontDraw.colour;
        const uint16_t* p = reinterpret_cast<const uint16_t*>(gFontBatch + at + kFontHeaderBytes);
        float penX = gFontDraw.x;
        while (*p != 0) {
            if (*p == '~') {
                p = FontApplyTokensForDrawing(p, &tokens);
                if (gFontIcon >= 0) {
                    FontDrawIcon(penX, gFontDraw.y, tokens.colour);
                    penX += 17.0f * gFontDraw.scaleY;
                    gFontIcon = -1;
                }
                if (tokens.flash)
                    FontFlashStep();
                // Undoes colour tokens in the shadow pass, so the glyphs of a shadow keep one
                // colour.
                if (gFontDraw.shadowPass)
                    tokens.colour = gFontDraw.colour;
                continue;
            }
            const uint16_t c = *p++;
            int32_t g;
            if (!gFontDraw.remap) {
                g = int32_t(c) - 32;
                // Characters outside the table are treated as spaces: nothing is drawn, but they
                // advance the pen and take the justification extra.
                if (g > 155 || g < 0)
                    g = 0;
            } else {
                g = FontRemapGlyph(c);
                if (g < 0 || g >= kFontGlyphs)
                    g = 0;
            }
            // A slanted line ignores its own y. With origin (100, 50), slant 0.1 and the pen at
            // 80, the glyph sits at 50 + 20 * 0.1 = 52.
            const float y = gFontDraw.slant != 0.0f
                                ? gFontDraw.slantOriginY + (gFontDraw.slantOriginX - penX) * gFontDraw.slant
                                : gFontDraw.y;
            FontDrawGlyph(g, penX, y, tokens.colour);
            // Bold is the glyph drawn three times, one pixel apart, and the pen moves 2 pixels
            // more to make room.
            if (tokens.bold) {
                FontDrawGlyph(g, penX + 1.0f, y, tokens.colour);
                FontDrawGlyph(g, penX + 2.0f, y, tokens.colour);
                penX += 2.0f;
            }
            penX += gFontDraw.scaleX * float(FontRunWidth(gFontDraw, g));
            if (g == 0)
                penX += gFontDraw.spaceExtra;
        }
        // p stands on the terminator, so p + 1 is the end of the run; an end at byte 54 is rounded
        // up to 56, where the writer put the next header.
        at = size_t(reinterpret_cast<const uint8_t*>(p + 1) - gFontBatch);
        at = (at + 3) & ~size_t(3);
    }
    // Must come while the font texture is still bound, as the glyphs added above were only
    // collected.
    Sprite2d_FlushBuffer();
    gFontWrite = 0;
}
