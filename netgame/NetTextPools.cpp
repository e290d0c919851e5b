// The text-draw and label pools by server id, the server logo, and the handlers of the
// server's text-draw, label and screen-text calls.
//  1. Text draws
//  2. The server logo
//  3. Labels
//  4. Server calls
// Drawing and touching one text draw or label is the overlay's (hud/TextDraw.cpp,
// hud/TextLabel.cpp).

#include "netgame/NetTextPools.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "hud/ScreenText.h"
#include "hud/Speedometer.h"
#include "hud/TextDraw.h"
#include "hud/TextLabel.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "netgame/NetRanges.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/core/Vector.h"
#include "transport/BitStream.h"
#include "transport/Cp1251Text.h"
#include "transport/RakClientInterface.h"

// ---- 1. Text draws ----

CNetTextDrawPool::~CNetTextDrawPool()
{
    // The counter is wider than the ids; 4095 still fits the 16-bit cast.
    for (uint32_t id = 0; id < kSlots; ++id)
        Remove(static_cast<uint16_t>(id));
    Sprite2d_Delete(&logo);
    Sprite2d_Delete(&mark);
    Sprite2d_Delete(&numberedMark);
}

void CNetTextDrawPool::Create(uint16_t id, const TextDrawData& record, const char* text)
{
    if (!IsInRange(id))
        return;
    // The old text draw goes first, so its place in the overlay can serve the new one. When no
    // place is free the old one is gone all the same.
    Remove(id);
    CTextDraw* textDraw = new CTextDraw(record, text ? text : "", id);
    if (!textDraw)
        CountedLogLine("text-draw slots full", "[Error]: net game: no free text-draw slot for id %u\n", unsigned(id));
    // Null is stored too when none could be made; the loops over the slots skip it.
    slots[id] = textDraw;
}

void CNetTextDrawPool::Remove(uint16_t id)
{
    // The range test comes before the slot is read, and an empty slot returns early, so removing
    // an id twice does no harm.
    if (!IsInRange(id) || !slots[id])
        return;
    delete slots[id];
    slots[id] = nullptr;
}

void CNetTextDrawPool::Draw()
{
    // Sprites lie under texts; a sprite as wide as the canvas blacks out the inset strip.
    bool fillInset = false;
    for (CTextDraw* textDraw : slots) {
        if (!textDraw || (textDraw->style != CTextDraw::kStyleSprite && textDraw->style != CTextDraw::kStyleNone))
            continue;
        textDraw->Draw();
        // True when sizeX is at least x + 640: at x 0 a width of 640 gives 0 and fills the strip,
        // while 630 gives 10 and does not.
        if (textDraw->x + 640.0f - textDraw->sizeX <= 0.0f)
            fillInset = true;
    }
    // Texts over them: as one picture while none changed, else one by one.
    if (!TextDraw_DrawFromLayer(slots, kSlots))
        for (CTextDraw* textDraw : slots)
            if (textDraw && textDraw->style != CTextDraw::kStyleSprite && textDraw->style != CTextDraw::kStyleNone)
                textDraw->Draw();
    // Filled after both passes, so the strip covers what the text draws left there, and the logo
    // still comes on top.
    if (fillInset)
        TextDraw_FillLeftInset();
    if (logoShown && logoMade)
        DrawServerLogo();
}

void CNetTextDrawPool::ProcessTouches()
{
    for (CTextDraw* textDraw : slots)
        if (textDraw)
            textDraw->ProcessTouch();
}

bool NetGame_SendTextDrawClick(uint16_t id)
{
    // Without a game or its client nothing is sent; otherwise the result is whatever Rpc returns.
    if (!pNetGame || !pNetGame->GetRakClient())
        return false;
    BitStream out;
    // The message is just the 16-bit id.
    BitStream_WriteU16(out, id);
    const int32_t call = RPC_TEXTDRAW_CLICK;
    return pNetGame->GetRakClient()->Rpc(&call, &out, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// ---- 2. The server logo ----

namespace {

// Badge mark x on the 640 canvas by server kind 0 to 54.
const float kBadgeMarkX[55] = {
    72.733383f,  93.433372f,  90.733246f,  94.733109f,  94.733109f,  93.733124f,  90.733246f,  90.733246f,
    96.733109f,  87.733246f,  89.733246f,  87.733246f,  103.233009f, 100.733047f, 73.733246f,  80.433372f,
    100.0f,      74.532822f,  82.932823f,  76.232872f,  104.0f,      98.0f,       104.0f,      96.733109f,
    96.733109f,  100.733047f, 100.733047f, 100.733047f, 100.733047f, 98.0f,       100.733047f, 100.733047f,
    98.0f,       100.733047f, 100.733047f, 100.733047f, 100.733047f, 100.733047f, 100.733047f, 100.733047f,
    100.733047f, 100.733047f, 100.733047f, 100.733047f, 100.733047f, 100.733047f, 100.733047f, 100.733047f,
    100.733047f, 100.733047f, 100.733047f, 100.733047f, 72.733383f,  72.733383f,  72.733383f,
};

// The logo's top on the 448-unit canvas; it reaches the bottom edge.
constexpr float kLogoTop = 395.17786f;

}  // namespace

// A kind beyond the table's 55 entries gives 0 instead of reading past its end.
float CNetTextDrawPool::BadgeMarkX(uint8_t serverKind) { return serverKind <= 54 ? kBadgeMarkX[serverKind] : 0.0f; }

void CNetTextDrawPool::SetServerLogo(const char* serverName, uint8_t serverKind, float x, float y)
{
    // The first call wins: later ones change neither the textures nor the badge's place.
    if (logoMade)
        return;
    std::string part;
    // Kind 18 gets the texture "logozkgrey" whatever the server's name is.
    if (serverKind == 18) {
        part = "grey";
    } else {
        const char* name = serverName ? serverName : "";
        // At most 32 bytes are looked at, so a longer name is cut, and the texture name of up to
        // 38 characters fits logoName.
        part.assign(name, strnlen(name, 32));
        // Only the part before the first dot counts: "abc.example" gives "logozkabc". Without a
        // dot, find returns npos and the whole part stays.
        part = part.substr(0, part.find('.'));
        // A name that starts with a digit, such as "01.example", gives "logozkred". The cast
        // matters because isdigit is undefined for negative values, which Windows-1251 letters
        // become where char is signed.
        if (!part.empty() && std::isdigit(static_cast<unsigned char>(part[0])))
            part = "red";
    }
    std::snprintf(logoName, sizeof logoName, "logozk%s", part.c_str());
    Sprite2d_SetTexture(&logo, logoName);
    Sprite2d_SetTexture(&mark, "logozkx2");
    Sprite2d_SetTexture(&numberedMark, "logozkx2time");
    logoMade = true;
    logoKind = serverKind;
    badgeX = x;
    badgeY = y;
    logoShown = true;
}

void CNetTextDrawPool::DrawServerLogo()
{
    const TextDrawScreen screen = TextDraw_Screen();
    // Scales from the 640 by 448 canvas to pixels: 1280 by 896 gives 2 for both. The inset is
    // already in pixels and is added unscaled.
    const float sx = screen.width / 640.0f, sy = screen.height / 448.0f, inset = screen.inset;
    const Sprite2dColour white = {255, 255, 255, 255};
    Sprite2d_DrawAt(&logo, inset - 0.333323f * sx, kLogoTop * sy, inset + 105.0f * sx, 54.0f * sy, white);
    if (!badgeShown)
        return;
    // A badge x above 0 wins, then the table for kinds 0 to 54, and last badgeX as it is. Kind 8
    // with badgeX 0 lands at 96.733109.
    const float markX = badgeX > 0.0f ? badgeX : logoKind <= 54 ? kBadgeMarkX[logoKind] : badgeX;
    // The height follows the same order, with 415 for kind 29 and 408.90762 for the other known
    // kinds. Only the small mark uses it; the numbered mark has a fixed height.
    const float markY = badgeY > 0.0f || logoKind > 54 ? badgeY : logoKind == 29 ? 415.0f : 408.90762f;
    if (badgeNumber != 0) {
        // The digits drawn next are placed relative to this mark, 10 units right and 12 down
        // (416.90762 - 404.90762), so the two heights must move together. Their height is scaled
        // by sx as well, which keeps 4 by 4 units square on a wide screen.
        Sprite2d_DrawAt(&numberedMark, inset + markX * sx, 404.90762f * sy, 30.0f * sx, 20.0f * sy, white);
        // The number in the dashboard's digits, 4 units wide and high, no dim zeros.
        Speedometer_DrawNumber(int32_t(badgeNumber), false, inset + (markX + 10.0f) * sx, 416.90762f * sy, 4.0f * sx,
                               4.0f * sx);
    } else {
        Sprite2d_DrawAt(&mark, inset + markX * sx, markY * sy, 16.0f * sx, 10.0f * sy, white);
    }
}

bool CNetTextDrawPool::ServerLogoTop(float* top) const
{
    // The same two flags that Draw tests before it draws the logo. On false, top is left
    // unwritten, so the caller must look at the result first.
    if (!logoShown || !logoMade)
        return false;
    *top = kLogoTop * TextDraw_Screen().height / 448.0f;
    return true;
}

// ---- 3. Labels ----

CNetLabelPool::~CNetLabelPool()
{
    for (uint32_t id = 0; id < kSlots; ++id)
        Remove(static_cast<uint16_t>(id));
}

void CNetLabelPool::Create(uint16_t id, const char* text, uint32_t colour, const CVector& position,
                           bool testLineOfSight, uint16_t player, uint16_t vehicle, float drawDistance)
{
    if (!IsInRange(id))
        return;
    // Emptied first, so that the old label is freed before its pointer is overwritten.
    Remove(id);
    // The size is worked out here from the overlay's font size at this moment and handed over as a
    // plain number, nine tenths of it.
    CTextLabel* label = new CTextLabel(text ? text : "", colour, position, testLineOfSight ? 1 : 0, player, vehicle,
                                       drawDistance, 0.9f * ImGuiOverlay_GetFontSize());
    if (!label)
        CountedLogLine("label slots full", "[Error]: net game: no free label slot for id %u\n", unsigned(id));
    // Null goes into the slot when no label could be made, and Draw passes over it.
    slots[id] = label;
}

void CNetLabelPool::Remove(uint16_t id)
{
    if (!IsInRange(id) || !slots[id])
        return;
    delete slots[id];
    slots[id] = nullptr;
}

void CNetLabelPool::UpdateText(uint16_t id, uint32_t colour, const char* text)
{
    // An update for an id without a label is dropped; it never creates one.
    if (CTextLabel* label = GetAt(id))
        label->SetText(colour, text ? text : "");
}

void CNetLabelPool::Draw()
{
    for (CTextLabel* label : slots)
        if (label)
            label->Draw();
}

// ---- 4. Server calls ----

namespace {

float TextCallFloat(uint32_t bits)
{
    float value;
    // The bits are copied, not converted: 0x3F800000 becomes 1.0, where a cast would give
    // 1065353216.0.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

bool NetTextDrawRecord_Check(const std::string& bytes)
{
    // The size must match exactly, since the bytes are copied straight over the struct below.
    if (bytes.size() != sizeof(TextDrawData))
        return false;
    TextDrawData r;
    std::memcpy(&r, bytes.data(), sizeof r);
    // The record's floats that are drawn, with their kinds.
    const struct {
        float value;
        const NetRange& range;
    } floats[] = {{r.letterWidth, kNetLetterSize}, {r.letterHeight, kNetLetterSize}, {r.sizeX, kNetScreenPlace},
                  {r.sizeY, kNetScreenPlace},      {r.x, kNetScreenPlace},            {r.y, kNetScreenPlace}};
    // One float out of its range refuses the whole record.
    for (const auto& f : floats)
        if (!NetRange_Check("RPC_TEXTDRAW_SHOW", f.range, f.value))
            return false;
    return true;
}

void NetGame_OnTextDrawCall(uint8_t id, const NetCallFields& fields)
{
    // The decoder has bounded every id and cut every text to its buffer.
    CNetTextDrawPool* pool = pNetGame ? pNetGame->GetTextDrawPool() : nullptr;
    if (!pool || fields.values.empty())
        return;
    // The id is the first value in the three calls handled here, which is why an empty list has
    // already returned.
    const uint16_t textDrawId = static_cast<uint16_t>(fields.values[0]);
    switch (id) {
    case RPC_TEXTDRAW_SHOW: {
        // The first text is the raw record and the second the words to show. The size is tested
        // again because the copy below reads exactly that many bytes.
        if (fields.texts.size() < 2 || fields.texts[0].size() != sizeof(TextDrawData))
            return;
        TextDrawData record;
        std::memcpy(&record, fields.texts[0].data(), sizeof record);
        pool->Create(textDrawId, record, fields.texts[1].c_str());
        break;
    }
    case RPC_TEXTDRAW_HIDE:
        pool->Remove(textDrawId);
        break;
    case RPC_TEXTDRAW_SET_TEXT:
        // Changes the words of a text draw that exists; its place and style stay as its record set
        // them.
        if (CTextDraw* textDraw = pool->GetAt(textDrawId); textDraw && !fields.texts.empty())
            textDraw->SetText(fields.texts[0].c_str());
        break;
    default:
        break;
    }
}

void NetGame_OnLabelCall(uint8_t id, const NetCallFields& fields)
{
    CNetLabelPool* pool = pNetGame ? pNetGame->GetLabelPool() : nullptr;
    // Creating and updating both need the text, so a call without one is dropped here for both.
    if (!pool || fields.texts.empty())
        return;
    const std::vector<uint32_t>& v = fields.values;
    // Nine values, because the highest index read below is 8, the vehicle.
    if (id == RPC_LABEL_CREATE && v.size() >= 9) {
        // values: id, colour, x, y, z, draw distance, line of sight, player, vehicle (the
        // decoder has bounded the place and the distance).
        const CVector position(TextCallFloat(v[2]), TextCallFloat(v[3]), TextCallFloat(v[4]));
        pool->Create(static_cast<uint16_t>(v[0]), fields.texts[0].c_str(), v[1], position, v[6] != 0,
                     static_cast<uint16_t>(v[7]), static_cast<uint16_t>(v[8]), TextCallFloat(v[5]));
    } else if (id == RPC_LABEL_UPDATE_TEXT && v.size() >= 2) {
        pool->UpdateText(static_cast<uint16_t>(v[0]), v[1], fields.texts[0].c_str());
    }
}

void NetGame_OnScreenText(const NetCallFields& fields)
{
    // values: style, time in ms; texts: the text (at most 512 bytes, by its decoder).
    if (fields.values.size() < 2 || fields.texts.empty())
        return;
    // Two bytes a Windows-1251 character hold its UTF-8 form; the buffer stays zeroed after it.
    const std::string utf8 = ConvertCp1251ToUtf8(fields.texts[0].c_str());
    constexpr size_t kScreenTextBuffer = 2048;
    // The brackets zero the whole buffer, which gives the text its end without writing one.
    char* buffer = new char[kScreenTextBuffer]();
    // At most 2047 bytes are copied, so the last stays zero. Some Windows-1251 signs take three
    // bytes in UTF-8, but 512 of them come to 1536 and still fit.
    std::memcpy(buffer, utf8.data(), utf8.size() < kScreenTextBuffer - 1 ? utf8.size() : kScreenTextBuffer - 1);
    // The buffer is not freed here: it passes to the screen text. The time goes before the style,
    // the reverse of their order in the values.
    ScreenText_Set(buffer, fields.values[1], fields.values[0]);
}
