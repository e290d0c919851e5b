// Server text draws.
//  1. The pool and the text
//  2. Construction and sprites
//  3. Drawing
//  4. Touches
//  5. Pictures: each text drawn once into a page while its look stays
//  6. The layer: every text's picture laid once into one picture of the screen
// The pool by server id, the draw order and the click call live in netgame/NetTextPools.cpp.

#include "hud/TextDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <strings.h>

#include "hud/ImGuiOverlay.h"
#include "netgame/NetTextPools.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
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

// Set when a text draw is made or destroyed.
bool gTextDrawsChanged = true;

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
    gTextDrawsChanged = true;
    SetText(newText);
    KeepSubscription(util::evt::Dispatcher::Instance()->Subscribe<util::evt::TouchEvent>(
        [this](const util::evt::TouchEvent& event) { OnTouchTaken(event); }));
}

CTextDraw::~CTextDraw()
{
    gTextDrawsChanged = true;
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
    ++textVersion;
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
        int32_t width = 0, height = 0;
        ImGuiOverlay_LastFrameSize(&width, &height);
        screen.width = float(width > 0 ? width : SkelGlobals.width);
        screen.height = float(height > 0 ? height : SkelGlobals.height);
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
    if (HasPicture()) {
        const float rect[4] = {picture.left, picture.top, picture.left + float(picture.w),
                               picture.top + float(picture.h)};
        TextDraw_LayPicture(picture.page, picture.x, picture.y, picture.w, picture.h, rect);
        if (!picture.boxAlone)
            DrawnAt(picture.area);
        return;
    }
    float w = 0, h = 0;
    DrawText(0, 0, &w, &h);
}

// The text at its place moved by (shiftX, shiftY); w and h 0 for a box alone.
void CTextDraw::DrawText(float shiftX, float shiftY, float* width, float* height)
{
    const TextDrawScreen screen = TextDraw_Screen();
    const float L = screen.inset;
    const float V = screen.height / 448.0f;
    // Texts and boxes take the canvas width cut to whole pixels.
    const float S = float(int32_t(screen.width - L)) / 640.0f;
    const float X = x * S + L, Y = y * V;
    const float F = V * letterHeight * 10.0f;
    *width = *height = 0;
    if (box) {
        const float boxRight = sizeX * S + L;
        const float boxLeft = rightAligned ? X - boxRight : centred ? X - boxRight / 2.0f : X;
        Sprite2d_DrawFilledRect(CRect(boxLeft + shiftX, Y + shiftY, boxRight + shiftX, Y + F + shiftY),
                                {boxColour[0], boxColour[1], boxColour[2], boxColour[3]});
        if (sizeY == 0.0f)
            return;
    }
    OverlayColouredText record;
    record.x = X + shiftX;
    record.y = Y + shiftY;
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
    *width = w;
    *height = h;
    if (shiftX != 0 || shiftY != 0)
        return;  // a picture's: the drawn area is the frame's
    drawnArea.left = X - w * record.pivotX;
    drawnArea.top = Y;
    drawnArea.right = drawnArea.left + w;
    drawnArea.bottom = Y + h;
    drawn = 1;
}

void CTextDraw::DrawnAt(const CRect& area)
{
    drawnArea = area;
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

// ---- 5. Pictures ----
//
// A text draw's picture lies in a page: a square camera texture that holds the pictures
// of many, placed in shelves (rows of pictures as tall as the tallest). Pages are made as
// they are needed and only fill; when none has room, the page whose pictures are most out
// of use is emptied, if at most half of what was placed in it is still in use. Otherwise
// the text is drawn letter by letter and asks again only once space was freed, so that a
// screen of more texts than the pages hold keeps the pictures it has from frame to frame.
// A page's version changes when it is emptied, which takes its pictures from the text
// draws that held them.

namespace {

constexpr int32_t kPageCount = 4;
PicturePage gPages[kPageCount];
// Changes whenever a page is made or emptied: a text that found no room asks again then.
uint32_t gSpaceVersion = 1;

}  // namespace

void TextDraw_ReleaseTarget(rw::Raster*& raster, rw::Texture*& texture, rw::Camera*& camera)
{
    if (camera) {
        camera->frameBuffer = nullptr;
        camera->destroy();
    }
    if (texture) {
        texture->raster = nullptr;
        texture->destroy();
    }
    if (raster)
        raster->destroy();
    raster = nullptr;
    texture = nullptr;
    camera = nullptr;
}

bool TextDraw_MakeTarget(int32_t w, int32_t h, rw::Raster*& raster, rw::Texture*& texture, rw::Camera*& camera)
{
    raster = rw::Raster::create(w, h, 0, rw::Raster::CAMERATEXTURE | rw::Raster::C8888);
    texture = raster ? rw::Texture::create(raster) : nullptr;
    camera = texture ? rw::Camera::create() : nullptr;
    if (!camera) {
        TextDraw_ReleaseTarget(raster, texture, camera);
        return false;
    }
    texture->setFilter(rw::Texture::NEAREST);
    camera->frameBuffer = raster;
    camera->zBuffer = nullptr;
    return true;
}

namespace {

void ReleasePage(PicturePage& page)
{
    TextDraw_ReleaseTarget(page.raster, page.texture, page.camera);
    const uint32_t version = page.version + 1;
    page = PicturePage{};
    page.version = version;
    ++gSpaceVersion;
}

// Empties the page: its pictures are drawn again where they are next needed.
void EmptyPage(PicturePage& page)
{
    TextDraw_EmptyShelves(page);
    ++page.version;
    ++gSpaceVersion;
}

// A page of side x side texels; false when the engine makes none.
bool MakePage(PicturePage& page, int32_t side)
{
    if (!TextDraw_MakePage(page, side)) {
        ReleasePage(page);
        return false;
    }
    return true;
}

}  // namespace

bool TextDraw_MakePage(PicturePage& page, int32_t side)
{
    if (!TextDraw_MakeTarget(side, side, page.raster, page.texture, page.camera))
        return false;
    page.cleared = false;
    page.side = side;
    return true;
}

bool TextDraw_PlaceOnPage(PicturePage& page, int32_t w, int32_t h, int32_t* x, int32_t* y)
{
    const int32_t needW = w + 2 * kPictureMargin, needH = h + 2 * kPictureMargin;
    if (needW > page.side || needH > page.side)
        return false;
    if (page.shelfX + needW > page.side) {
        page.shelfY += page.shelfHeight;
        page.shelfX = 0;
        page.shelfHeight = 0;
    }
    if (page.shelfY + needH > page.side)
        return false;
    *x = page.shelfX + kPictureMargin;
    *y = page.shelfY + kPictureMargin;
    page.shelfX += needW;
    page.shelfHeight = std::max(page.shelfHeight, needH);
    page.placed += int64_t(needW) * needH;
    return true;
}

void TextDraw_EmptyShelves(PicturePage& page)
{
    page.shelfX = page.shelfY = page.shelfHeight = 0;
    page.placed = 0;
    page.cleared = false;
}

namespace {

int64_t PictureTexels(const CTextDraw::Picture& picture)
{
    return int64_t(picture.w + 2 * kPictureMargin) * (picture.h + 2 * kPictureMargin);
}

// Pages as large as the screen's larger side rounded up to a power of two (at least 1024,
// at most 2048), so that a picture of any text on the screen fits.
int32_t PageSide(const TextDrawScreen& screen)
{
    const int32_t larger = int32_t(std::max(screen.width, screen.height));
    int32_t side = 1024;
    while (side < larger && side < 2048)
        side *= 2;
    return side;
}

}  // namespace

namespace {

// The texture coordinates of (x, y, w, h) on a page: its rows run bottom up, so the
// picture's top row is its highest.
void PageUVs(const PicturePage& page, int32_t x, int32_t y, int32_t w, int32_t h, float uv[4])
{
    const float side = float(page.side);
    uv[0] = float(x) / side;
    uv[1] = 1.0f - float(y) / side;
    uv[2] = float(x + w) / side;
    uv[3] = 1.0f - float(y + h) / side;
}

}  // namespace

void TextDraw_LayPicture(int32_t page, int32_t x, int32_t y, int32_t w, int32_t h, const float rect[4])
{
    if (page < 0 || page >= kPageCount || !gPages[page].texture)
        return;
    float uv[4];
    PageUVs(gPages[page], x, y, w, h, uv);
    ImGuiOverlay_AddPicture(gPages[page].texture, rect, uv);
}

CTextDraw::Look CTextDraw::CurrentLook() const
{
    const TextDrawScreen screen = TextDraw_Screen();
    Look look{};
    look.x = x;
    look.y = y;
    look.letterHeight = letterHeight;
    look.sizeX = sizeX;
    look.sizeY = sizeY;
    std::memcpy(look.colour, colour, 4);
    std::memcpy(look.boxColour, boxColour, 4);
    look.box = box;
    look.outline = outline;
    look.rightAligned = rightAligned;
    look.centred = centred;
    look.style = style;
    look.textVersion = textVersion;
    look.screenWidth = screen.width;
    look.screenHeight = screen.height;
    look.inset = screen.inset;
    return look;
}

bool CTextDraw::HasPicture() const
{
    return picture.page >= 0 && picture.page < kPageCount && gPages[picture.page].version == picture.pageVersion &&
           picture.look == CurrentLook();
}

namespace {

void PrepareLayer(int32_t width, int32_t height);

// Draws the pictures of the texts whose look changed into the pages.
void PreparePagePictures(int32_t width, int32_t height)
{
    CPool<CTextDraw>& pool = TextDrawSlots();
    std::vector<CTextDraw*> wanted;
    int64_t inUse[kPageCount] = {};  // texels of each page that pictures in use hold
    ImGuiOverlay_BeginCapture(width, height);
    for (int32_t i = 0; i < pool.GetSize(); ++i) {
        CTextDraw* draw = pool.GetSlot(i);
        if (!draw || draw->style == CTextDraw::kStyleSprite || draw->style == CTextDraw::kStyleNone ||
            !draw->GetText()[0])
            continue;
        if (draw->HasPicture())
            inUse[draw->picture.page] += PictureTexels(draw->picture);
        else if (draw->picture.page >= 0 || draw->picture.unplaced != gSpaceVersion ||
                 !(draw->picture.look == draw->CurrentLook()))
            wanted.push_back(draw);  // not one that found no room while nothing was freed
    }
    float bounds[4];
    ImGuiOverlay_EndCapture(bounds);
    if (wanted.empty())
        return;
    const int32_t side = PageSide({float(width), float(height), SkelSafeAreaOffset});
    int32_t current = -1;  // the page whose camera is open
    for (size_t k = 0; k < wanted.size(); ++k) {
        CTextDraw* draw = wanted[k];
        ImGuiOverlay_BeginCapture(width, height);
        const CTextDraw::Look look = draw->CurrentLook();
        float w = 0, h = 0;
        draw->DrawText(0, 0, &w, &h);
        if (!ImGuiOverlay_EndCapture(bounds))
            continue;  // nothing to draw (an empty box): drawn letter by letter, which is nothing
        const float left = std::floor(bounds[0]), top = std::floor(bounds[1]);
        const int32_t pw = int32_t(std::ceil(bounds[2]) - left), ph = int32_t(std::ceil(bounds[3]) - top);
        // A place in the first page with room, made as needed.
        int32_t page = -1, px = 0, py = 0;
        for (int32_t p = 0; p < kPageCount && page < 0; ++p) {
            if (!gPages[p].raster && !MakePage(gPages[p], side))
                break;
            if (TextDraw_PlaceOnPage(gPages[p], pw, ph, &px, &py))
                page = p;
        }
        if (page < 0) {
            // Every page full: the one least in use is emptied if at most half of it is.
            int32_t spare = -1;
            for (int32_t p = 0; p < kPageCount; ++p) {
                const PicturePage& candidate = gPages[p];
                if (candidate.raster && candidate.placed > 0 && pw + 2 * kPictureMargin <= candidate.side &&
                    ph + 2 * kPictureMargin <= candidate.side && inUse[p] * 2 <= candidate.placed &&
                    (spare < 0 || inUse[p] * gPages[spare].placed < inUse[spare] * candidate.placed))
                    spare = p;
            }
            if (spare >= 0) {
                if (current == spare) {
                    gPages[current].camera->endUpdate();
                    current = -1;
                }
                EmptyPage(gPages[spare]);
                inUse[spare] = 0;
                if (TextDraw_PlaceOnPage(gPages[spare], pw, ph, &px, &py))
                    page = spare;
            }
        }
        CTextDraw::Picture& picture = draw->picture;
        picture.look = look;
        if (page < 0) {
            // No room (or larger than a page): drawn letter by letter until space is freed.
            picture.page = -1;
            picture.unplaced = gSpaceVersion;
            continue;
        }
        if (page != current) {
            if (current >= 0)
                gPages[current].camera->endUpdate();
            current = page;
            PicturePage& open = gPages[page];
            open.camera->beginUpdate();
            if (!open.cleared) {
                rw::RGBA clear = {0, 0, 0, 0};
                open.camera->clear(&clear, rw::Camera::CLEARIMAGE);
                open.cleared = true;
            }
        }
        ImGuiOverlay_DrawCaptured(float(px) - left, float(py) - top);
        picture.page = page;
        picture.pageVersion = gPages[page].version;
        picture.x = px;
        picture.y = py;
        picture.w = pw;
        picture.h = ph;
        inUse[page] += PictureTexels(picture);
        picture.left = left;
        picture.top = top;
        picture.boxAlone = draw->box && draw->sizeY == 0.0f;
        // The area the frame's drawing of it would leave for taps.
        const TextDrawScreen screen = TextDraw_Screen();
        const float S = float(int32_t(screen.width - screen.inset)) / 640.0f;
        const float X = draw->x * S + screen.inset, Y = draw->y * (screen.height / 448.0f);
        const float pivot = draw->rightAligned ? 1.0f : draw->centred ? 0.5f : 0.0f;
        picture.area.left = X - w * pivot;
        picture.area.top = Y;
        picture.area.right = picture.area.left + w;
        picture.area.bottom = Y + h;
    }
    if (current >= 0)
        gPages[current].camera->endUpdate();
}

}  // namespace

void TextDraw_PreparePictures()
{
    int32_t width = 0, height = 0;
    ImGuiOverlay_LastFrameSize(&width, &height);
    if (width <= 0 || height <= 0 || rw::Engine::state() != rw::ENGINE_STARTED || rw::Engine::currentCamera())
        return;
    PreparePagePictures(width, height);
    PrepareLayer(width, height);
}

// ---- 6. The layer ----
//
// A screen of many texts would lay as many pictures each frame, their overlapping boxes
// shaded again and again. While none of them changes, the frame lays one picture instead:
// the layer, a camera texture of the screen's size into which the texts were laid in draw
// order, each from its picture or, without one, letter by letter (premultiplied, so laying
// it gives what drawing each would). It is laid again before the scene whenever a text,
// its picture or the screen changed. Only its squares that the texts reach are laid over
// the frame: the rest is clear, and blending clear texels changes nothing.

namespace {

// The layer's squares, in pixels a side (the last row and column may be short).
constexpr int32_t kLayerTile = 16;

// What the layer holds of one text: the text, its look and its picture's place (page -1:
// its letters), and the area it leaves for taps.
struct LayerEntry {
    const CTextDraw* draw;
    CTextDraw::Look look;
    int32_t page;
    uint32_t pageVersion;
    int32_t x, y, w, h;
    float left, top;
    bool operator==(const LayerEntry& o) const
    {
        return draw == o.draw && look == o.look && page == o.page && pageVersion == o.pageVersion && x == o.x &&
               y == o.y && w == o.w && h == o.h && left == o.left && top == o.top;
    }
};

struct LayerTaps {
    CRect area;
    bool marks = false;  // false for a box alone, which leaves the area as it was
};

struct TextLayer {
    rw::Raster* raster = nullptr;
    rw::Texture* texture = nullptr;
    rw::Camera* camera = nullptr;
    int32_t width = 0, height = 0;
    std::vector<LayerEntry> entries;  // in draw order; empty: the layer holds nothing
    std::vector<LayerTaps> taps;      // each entry's
    std::vector<float> parts;         // the squares the texts reach, merged: left, top, right, bottom
};

TextLayer gLayer;

// Every text draw by id, the pool's draw order, sorted again only after one was made or
// destroyed.
std::vector<CTextDraw*> gById;

// As HasPicture, with the look worked out once.
LayerEntry EntryOf(const CTextDraw& draw)
{
    const CTextDraw::Look look = draw.CurrentLook();
    const CTextDraw::Picture& p = draw.picture;
    if (!(p.page >= 0 && p.page < kPageCount && gPages[p.page].version == p.pageVersion && p.look == look))
        return {&draw, look, -1, 0, 0, 0, 0, 0, 0, 0};
    return {&draw, p.look, p.page, p.pageVersion, p.x, p.y, p.w, p.h, p.left, p.top};
}

bool IsLetters(const CTextDraw* draw)
{
    return draw && draw->style != CTextDraw::kStyleSprite && draw->style != CTextDraw::kStyleNone &&
           draw->GetText()[0];
}

void ReleaseLayer()
{
    TextDraw_ReleaseTarget(gLayer.raster, gLayer.texture, gLayer.camera);
    gLayer = TextLayer{};
}

// The covered squares as rectangles: each row's runs, a run joined to the rectangle
// above it when that spans the same columns.
void MergeLayerParts(const std::vector<uint8_t>& covered, int32_t tilesX, int32_t tilesY)
{
    gLayer.parts.clear();
    // By column: the rectangle that starts there and reaches down to the row's top, or -1.
    std::vector<int32_t> open(size_t(tilesX), -1), next(size_t(tilesX), -1);
    for (int32_t ty = 0; ty < tilesY; ++ty) {
        const float top = float(ty * kLayerTile), bottom = float(std::min((ty + 1) * kLayerTile, gLayer.height));
        const uint8_t* row = covered.data() + size_t(ty) * size_t(tilesX);
        std::fill(next.begin(), next.end(), -1);
        for (int32_t tx = 0; tx < tilesX;) {
            if (!row[tx]) {
                ++tx;
                continue;
            }
            const int32_t start = tx;
            while (tx < tilesX && row[tx])
                ++tx;
            const float left = float(start * kLayerTile), right = float(std::min(tx * kLayerTile, gLayer.width));
            int32_t at = open[size_t(start)];
            if (at >= 0 && gLayer.parts[size_t(at) + 2] == right) {
                gLayer.parts[size_t(at) + 3] = bottom;
            } else {
                at = int32_t(gLayer.parts.size());
                gLayer.parts.insert(gLayer.parts.end(), {left, top, right, bottom});
            }
            next[size_t(start)] = at;
        }
        open.swap(next);
    }
}

void PrepareLayer(int32_t width, int32_t height)
{
    if (gTextDrawsChanged) {
        CPool<CTextDraw>& pool = TextDrawSlots();
        gById.clear();
        for (int32_t i = 0; i < pool.GetSize(); ++i)
            if (CTextDraw* draw = pool.GetSlot(i))
                gById.push_back(draw);
        std::stable_sort(gById.begin(), gById.end(),
                         [](const CTextDraw* a, const CTextDraw* b) { return a->GetId() < b->GetId(); });
        gTextDrawsChanged = false;
    }
    // The texts in the server pool's draw order: while the layer holds them as they look
    // now, nothing to do.
    size_t held = 0;
    bool same = gLayer.width == width && gLayer.height == height;
    for (const CTextDraw* draw : gById) {
        if (!same)
            break;
        if (!IsLetters(draw))
            continue;
        same = held < gLayer.entries.size() && gLayer.entries[held] == EntryOf(*draw);
        ++held;
    }
    if (same && held == gLayer.entries.size() && held > 0)
        return;
    std::vector<CTextDraw*> texts;
    for (CTextDraw* draw : gById)
        if (IsLetters(draw))
            texts.push_back(draw);
    std::vector<LayerEntry> wanted;
    wanted.reserve(texts.size());
    for (const CTextDraw* draw : texts)
        wanted.push_back(EntryOf(*draw));
    if (wanted.empty()) {
        gLayer.entries.clear();
        return;
    }
    gLayer.entries.clear();
    if (gLayer.width != width || gLayer.height != height || !gLayer.camera) {
        ReleaseLayer();
        if (!TextDraw_MakeTarget(width, height, gLayer.raster, gLayer.texture, gLayer.camera))
            return;
        gLayer.width = width;
        gLayer.height = height;
    }
    std::vector<LayerTaps> taps(wanted.size());
    ImGuiOverlay_BeginCapture(width, height);
    for (size_t i = 0; i < wanted.size(); ++i) {
        const LayerEntry& e = wanted[i];
        CTextDraw& draw = *texts[i];
        if (e.page >= 0) {
            const float rect[4] = {e.left, e.top, e.left + float(e.w), e.top + float(e.h)};
            float uv[4];
            PageUVs(gPages[e.page], e.x, e.y, e.w, e.h, uv);
            ImGuiOverlay_CapturePicture(gPages[e.page].texture, rect, uv);
            taps[i] = {draw.picture.area, !draw.picture.boxAlone};
        } else {
            float w = 0, h = 0;
            draw.DrawText(0, 0, &w, &h);
            taps[i] = {draw.DrawnArea(), !(draw.box && draw.sizeY == 0.0f)};
        }
    }
    float bounds[4];
    if (!ImGuiOverlay_EndCapture(bounds))
        return;
    const int32_t tilesX = (width + kLayerTile - 1) / kLayerTile, tilesY = (height + kLayerTile - 1) / kLayerTile;
    std::vector<uint8_t> covered(size_t(tilesX) * size_t(tilesY), 0);
    ImGuiOverlay_CapturedTiles(kLayerTile, tilesX, tilesY, covered.data());
    MergeLayerParts(covered, tilesX, tilesY);
    gLayer.camera->beginUpdate();
    rw::RGBA clear = {0, 0, 0, 0};
    gLayer.camera->clear(&clear, rw::Camera::CLEARIMAGE);
    ImGuiOverlay_DrawCaptured(0, 0);
    gLayer.camera->endUpdate();
    gLayer.entries = std::move(wanted);
    gLayer.taps = std::move(taps);
}

}  // namespace

bool TextDraw_DrawFromLayer(CTextDraw* const* texts, size_t count)
{
    if (gLayer.entries.empty() || !gLayer.texture)
        return false;
    size_t held = 0;
    for (size_t i = 0; i < count; ++i) {
        const CTextDraw* draw = texts[i];
        if (!IsLetters(draw))
            continue;
        if (held >= gLayer.entries.size() || !(gLayer.entries[held] == EntryOf(*draw)))
            return false;
        ++held;
    }
    if (held != gLayer.entries.size())
        return false;
    // Rows bottom up, as the pages'.
    const float su = 1.0f / float(gLayer.width), sv = 1.0f / float(gLayer.height);
    for (size_t r = 0; r + 3 < gLayer.parts.size(); r += 4) {
        const float* rect = &gLayer.parts[r];
        const float uv[4] = {rect[0] * su, 1.0f - rect[1] * sv, rect[2] * su, 1.0f - rect[3] * sv};
        ImGuiOverlay_AddPicture(gLayer.texture, rect, uv);
    }
    held = 0;
    for (size_t i = 0; i < count; ++i)
        if (IsLetters(texts[i])) {
            const LayerTaps& t = gLayer.taps[held++];
            if (t.marks)
                texts[i]->DrawnAt(t.area);
        }
    return true;
}

int64_t TextDraw_LayerArea()
{
    int64_t area = 0;
    for (size_t r = 0; r + 3 < gLayer.parts.size(); r += 4)
        area += int64_t(gLayer.parts[r + 2] - gLayer.parts[r]) * int64_t(gLayer.parts[r + 3] - gLayer.parts[r + 1]);
    return area;
}

void TextDraw_ReleasePictures()
{
    ReleaseLayer();
    for (PicturePage& page : gPages)
        ReleasePage(page);
}
