// Server text draws.
//  1. The pool and the text
//  2. Construction and sprites
//  3. Drawing
//  4. Touches
// The pool by server id, the draw order and the click call live in netgame/NetTextPools.cpp.

#include "hud/TextDraw.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "hud/ImGuiOverlay.h"
#include "netgame/NetTextPools.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "transport/Cp1251Text.h"

// ---- 1. The pool and the text ----

namespace {

CPool<CTextDraw>& TextDrawSlots()
{
    // Made on first use: 4096 slots, kept for the process.
    static CPool<CTextDraw> pool(kTextDrawPoolSize);
    return pool;
}

// Converts at most sourceLimit bytes of Windows-1251 into out (capacity bytes with its
// terminator), cut at a character boundary: Cyrillic letters take two bytes.
void TextDrawConvert(const char* cp1251, size_t sourceLimit, char* out, size_t capacity)
{
    const std::string utf8 = ConvertCp1251ToUtf8(std::string_view(cp1251, strnlen(cp1251, sourceLimit)));
    size_t n = utf8.size() < capacity - 1 ? utf8.size() : capacity - 1;
    while (n > 0 && n < utf8.size() && (static_cast<uint8_t>(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memset(out, 0, capacity);
    std::memcpy(out, utf8.data(), n);
}

}  // namespace

void* CTextDraw::operator new(size_t size) noexcept
{
    if (size > sizeof(CTextDraw))
        return nullptr;
    return TextDrawSlots().New();
}

void CTextDraw::operator delete(void* p) { TextDrawSlots().Delete(static_cast<CTextDraw*>(p)); }

int32_t TextDraw_PoolUsed() { return TextDrawSlots().GetUsedCount(); }

// ---- 2. Construction and sprites ----

CTextDraw::CTextDraw(const TextDrawData& record, const char* newText, uint16_t textDrawId)
{
    box = record.flags & 1;
    flagA = (record.flags >> 1) & 1;
    rightAligned = (record.flags >> 2) & 1;
    centred = (record.flags >> 3) & 1;
    flagB = (record.flags >> 4) & 1;
    letterWidth = record.letterWidth;
    letterHeight = record.letterHeight;
    std::memcpy(colour, record.colour, 4);
    sizeX = record.sizeX;
    sizeY = record.sizeY;
    std::memcpy(boxColour, record.boxColour, 4);
    valueC = record.valueC;
    outline = record.outline;
    valueD = record.valueD;
    style = record.style;
    selectable = record.selectable;
    x = record.x;
    y = record.y;
    valueE = record.valueE;
    std::memcpy(valuesF, record.valuesF, sizeof valuesF);
    valueG = record.valueG;
    valueH = record.valueH;
    valueI = record.valueI;
    id = textDrawId;
    SetText(newText);
    KeepSubscription(util::evt::Dispatcher::Instance()->Subscribe<util::evt::TouchEvent>(
        [this](const util::evt::TouchEvent& event) { OnTouchTaken(event); }));
}

CTextDraw::~CTextDraw()
{
    ReleaseHeldTouch();
    Sprite2d_Delete(&sprite);
    DropSubscriptions();
}

void CTextDraw::SetText(const char* newText)
{
    // The server's text is at most 1025 bytes; the field holds 800 and a terminator.
    char scratch[kSourceLimit + 1] = {};
    if (newText)
        std::strncpy(scratch, newText, kSourceLimit);
    TextDrawConvert(scratch, kTextBytes, text, sizeof text);
    if (style == kStyleSprite) {
        LoadSprite();
        return;
    }
    for (char& c : text)
        if (c == '_')
            c = ' ';
}

namespace {

// Sprite names that live in their dictionary as "name_dictionary".
const char* const kSuffixedSpriteNames[] = {
    "smokeii_3", "back2", "back3", "back4", "back5", "back6", "back7", "back8", "back8_right", "back8_top",
    "intro1", "intro2", "intro3", "intro4", "duality", "health", "thrustg", "ric1", "ric2", "ric3", "ric4",
    "ric5", "load0uk", "loadsc0", "loadsc1", "loadsc10", "loadsc11", "loadsc12", "loadsc13", "loadsc14",
    "loadsc2", "loadsc3", "loadsc4", "loadsc5", "loadsc6", "loadsc7", "loadsc8", "loadsc9", "eax", "nvidia",
    "title_pc_eu", "title_pc_us", "loadscuk", "tyre64a", "wheel_alloy64", "wheel_classic64",
    "wheel_lighttruck64", "wheel_lightvan64", "wheel_offroad64", "wheel_saloon64", "wheel_smallcar64",
    "wheel_sport64", "wheel_truck64", "whee_rim64", "outro",
};

}  // namespace

void CTextDraw::SpriteTextureName(const char* spriteText, char* out, size_t outSize)
{
    std::string full = spriteText && *spriteText ? spriteText : "ld_spac:white";
    const size_t colon = full.find(':');
    // Without a dictionary part the text is the texture's name.
    const std::string dictionary = colon == std::string::npos ? std::string() : full.substr(0, colon);
    const std::string name = colon == std::string::npos ? full : full.substr(colon + 1);
    std::string result = name;
    auto is = [](const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; };
    if (is(dictionary, "ld_shtr") && is(name, "ship")) {
        result = "ship_ld_shtr";
    } else if (is(dictionary, "ld_spac") && is(name, "shoot")) {
        result = "shoot_LD_SPAC";
    } else if (is(dictionary, "ld_spac") && is(name, "white")) {
        result = "white_LD_SPAC";
    } else if (!dictionary.empty()) {
        for (const char* suffixed : kSuffixedSpriteNames)
            if (is(name, suffixed)) {
                result = name + "_" + dictionary;
                break;
            }
    }
    std::snprintf(out, outSize, "%s", result.c_str());
}

void CTextDraw::LoadSprite()
{
    DebugLog("[Debug]: Load textdraw %s\n", text);
    char name[kTextBytes];
    SpriteTextureName(text, name, sizeof name);
    Sprite2d_Delete(&sprite);
    Sprite2d_SetTexture(&sprite, name);
    if (sprite.texture)
        sprite.texture->setFilter(rw::Texture::LINEAR);
    DebugLog("[Debug]: finish\n");
}

// ---- 3. Drawing ----

TextDrawScreen TextDraw_Screen()
{
    TextDrawScreen screen{ImGuiOverlay_ScreenWidth(), ImGuiOverlay_ScreenHeight(), SkelSafeAreaOffset};
    if (screen.width <= 0 || screen.height <= 0) {
        screen.width = float(SkelGlobals.width);
        screen.height = float(SkelGlobals.height);
    }
    return screen;
}

void TextDraw_FillLeftInset()
{
    const TextDrawScreen screen = TextDraw_Screen();
    Sprite2d_DrawFilledRect(CRect(0, 0, screen.inset, screen.height), {0, 0, 0, 255});
}

void CTextDraw::Draw()
{
    if (style == kStyleNone)
        return;
    const TextDrawScreen screen = TextDraw_Screen();
    const float L = screen.inset;
    const float V = screen.height / 448.0f;
    if (style == kStyleSprite) {
        const float S = (screen.width - L) / 640.0f;
        const CRect area(x * S + L, y * V, (x + sizeX) * S + L, (y + sizeY) * V);
        static const float kWholeTexture[8] = {0, 0, 1, 0, 0, 1, 1, 1};
        Sprite2d_DrawWithUVs(&sprite, area, {colour[0], colour[1], colour[2], colour[3]}, kWholeTexture);
        drawnArea = area;
        drawn = 1;
        return;
    }
    if (!text[0])
        return;
    // Texts and boxes take the canvas width cut to whole pixels.
    const float S = float(int32_t(screen.width - L)) / 640.0f;
    const float X = x * S + L, Y = y * V;
    const float F = V * letterHeight * 10.0f;
    if (box) {
        const float boxRight = sizeX * S + L;
        const float boxLeft = rightAligned ? X - boxRight : centred ? X - boxRight / 2.0f : X;
        Sprite2d_DrawFilledRect(CRect(boxLeft, Y, boxRight, Y + F),
                                {boxColour[0], boxColour[1], boxColour[2], boxColour[3]});
        if (sizeY == 0.0f)
            return;
    }
    OverlayColouredText record;
    record.x = X;
    record.y = Y;
    record.pivotX = rightAligned ? 1.0f : centred ? 0.5f : 0.0f;
    for (int c = 0; c < 4; ++c)
        record.colour[c] = float(colour[c]) / 255.0f;
    record.fontSize = F;
    record.outline = outline != 0;
    record.text = text;
    record.rightAligned = rightAligned != 0;
    record.centred = !rightAligned && centred;
    float w = 0, h = 0;
    ImGuiOverlay_DrawColouredText(record, &w, &h);
    drawnArea.left = X - w * record.pivotX;
    drawnArea.top = Y;
    drawnArea.right = drawnArea.left + w;
    drawnArea.bottom = Y + h;
    drawn = 1;
}

// ---- 4. Touches ----

namespace {

bool TextDrawAreaHolds(const CRect& area, int32_t px, int32_t py)
{
    const float fx = float(px), fy = float(py);
    return area.left <= fx && fx <= area.right && area.top <= fy && fy <= area.bottom;
}

}  // namespace

void CTextDraw::ReleaseHeldTouch()
{
    if (heldTouch >= 0)
        Skel_ResetTouch(heldTouch);
    heldTouch = -1;
}

void CTextDraw::ProcessTouch()
{
    if (!selectable) {
        ReleaseHeldTouch();
        return;
    }
    int32_t tx = 0, ty = 0;
    if (heldTouch < 0) {
        const int slot = Skel_GetFirstUnhandledTouch();
        if (slot < 0)
            return;
        Skel_GetTouch(slot, &tx, &ty);
        if (Skel_IsTouchActive(slot) && TextDrawAreaHolds(drawnArea, tx, ty)) {
            clickReported = 0;
            Skel_SetTouchHandled(slot);
            heldTouch = slot;
        }
        return;
    }
    if (Skel_GetTouchState(heldTouch) != kTouchNotTouching)
        return;
    Skel_GetTouch(heldTouch, &tx, &ty);
    if (TextDrawAreaHolds(drawnArea, tx, ty) && !clickReported) {
        NetGame_SendTextDrawClick(id);
        clickReported = 1;
    }
    ReleaseHeldTouch();
}

void CTextDraw::OnTouchTaken(const util::evt::TouchEvent& event)
{
    // A touch control took our finger: the tap is no click any more.
    if (event.kind != util::evt::TouchEvent::kTouchTaken || heldTouch < 0 || event.touchIndex != heldTouch)
        return;
    ReleaseHeldTouch();
    clickReported = 1;
}
