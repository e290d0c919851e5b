// 3D text labels: the pool, the text and its measured lines, and drawing over the
// projected world point. The pool by server id lives in netgame/NetTextPools.cpp.

#include "hud/TextLabel.h"

#include <cstring>
#include <string>

#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "netgame/NetGame.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "platform/rw/Core.h"
#include "src/core/HookRegistry.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"
#include "src/core/Pools.h"
#include "transport/Cp1251Text.h"

namespace {

// Function-local static, so the pool is built on the first call and does not depend on the order
// in which other files' globals are initialised. operator new, operator delete and the used count
// all go through here.
CPool<CTextLabel>& TextLabelSlots()
{
    // Made on first use: 3052 slots shared by the labels and the chat bubbles.
    static CPool<CTextLabel> pool(kTextLabelPoolSize);
    return pool;
}

// A line longer than this measures as nothing.
constexpr size_t kLabelLineMeasureLimit = 2048;
// The bone labels and chat bubbles stand on.
constexpr int32_t kLabelHeadBone = 5;

TextLabelWorld gDefaultLabelWorld;
// Not meant to be null: TextLabel_SetWorld turns null into the default, and TextLabel_World
// dereferences it unchecked.
TextLabelWorld* gLabelWorld = &gDefaultLabelWorld;
GAME_HOOK_OBJECT("TextLabelWorld", TextLabelWorld, gLabelWorld, &gDefaultLabelWorld, ReferencePosition,
                 PlayerBonePosition, VehiclePosition);

}  // namespace

// Like its two siblings, writes out only when it returns true, so a caller must not read the
// vector after false.
bool TextLabelWorld::ReferencePosition(CVector* out)
{
    // The spectated player's ped while the local player watches one.
    CNetLocalPlayer* local = pNetGame && pNetGame->GetPlayerPool() ? pNetGame->GetPlayerPool()->GetLocalPlayer() : nullptr;
    // Dereferencing pNetGame here is sound because local is non-null only when pNetGame was.
    if (CPed* watched = local ? local->GetSpectatedPed(*pNetGame) : nullptr) {
        *out = watched->GetPosition();
        return true;
    }
    CPlayerPed* ped = GetLocalPlayerPed();
    if (!ped)
        return false;
    PlayerServices& services = PlayerServices_Get();
    *out = services.EntityPosition(services.PedEntity(ped));
    return true;
}

// The remote player's ped in the net game's player pool: its head bone.
bool TextLabelWorld::PlayerBonePosition(uint16_t player, CVector* out)
{
    // Each step passes null on to the next, so the one test of bone covers a missing net game,
    // pool, player, ped or bone matrix.
    const CNetPlayerPool* pool = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    const CNetRemotePlayer* remote = pool ? pool->GetAt(player) : nullptr;
    CPed* ped = remote ? remote->GetPed() : nullptr;
    const rw::Matrix* bone = ped ? ped->GetBoneMatrix(kLabelHeadBone) : nullptr;
    if (!bone)
        return false;
    *out = CVector(bone->pos.x, bone->pos.y, bone->pos.z);
    return true;
}

// The server's vehicle of that id in the net game's vehicle pool.
bool TextLabelWorld::VehiclePosition(uint16_t vehicle, CVector* out)
{
    const CNetVehiclePool* pool = pNetGame ? pNetGame->GetVehiclePool() : nullptr;
    const CVehicle* found = pool ? pool->GetAt(vehicle) : nullptr;
    if (!found)
        return false;
    *out = found->GetPosition();
    return true;
}

// Only the pointer is kept, so a world set here must live until another one, or null, replaces it.
void TextLabel_SetWorld(TextLabelWorld* world) { gLabelWorld = world ? world : &gDefaultLabelWorld; }
TextLabelWorld& TextLabel_World() { return *gLabelWorld; }

// Being noexcept, a null result makes the new expression skip the constructor and yield null, so
// whoever creates a label must check for it.
void* CTextLabel::operator new(size_t size) noexcept
{
    // A larger derived class would not fit a slot made for CTextLabel.
    if (size > sizeof(CTextLabel))
        return nullptr;
    return TextLabelSlots().New();
}

void CTextLabel::operator delete(void* p) { TextLabelSlots().Delete(static_cast<CTextLabel*>(p)); }

int32_t TextLabel_PoolUsed() { return TextLabelSlots().GetUsedCount(); }

CTextLabel::CTextLabel(const char* newText, uint32_t newColour, const CVector& newPosition, uint8_t newFlag,
                       uint16_t player, uint16_t vehicle, float distance, float size)
    : colour(newColour),
      position(newPosition),
      drawDistance(distance),
      flag(newFlag),
      attachedPlayer(player),
      attachedVehicle(vehicle),
      fontSize(size)
{
    // The order matters: measuring reads the converted text, and also fontSize, which the
    // initialiser list has already set.
    ConvertText(newText);
    MeasureLines();
}

CTextLabel::~CTextLabel() { FreeText(); }

void CTextLabel::FreeText()
{
    delete[] text;
    // Cleared so that the destructor can run after an explicit FreeText without deleting twice,
    // and so that Draw sees there is nothing to show.
    text = nullptr;
}

void CTextLabel::ConvertText(const char* cp1251)
{
    FreeText();
    // Null is treated as an empty text, so the label still owns a one-byte buffer, which measures
    // as zero lines and draws nothing.
    const std::string utf8 = ConvertCp1251ToUtf8(cp1251 ? cp1251 : "");
    // Four bytes a source byte hold any conversion; the terminator besides.
    text = new char[utf8.size() + 1];
    std::memcpy(text, utf8.c_str(), utf8.size() + 1);
}

void CTextLabel::SetText(uint32_t newColour, const char* newText)
{
    // Widths belong to the text they were measured from, so the conversion must be followed by
    // MeasureLines. Position, attachments and font size stay as they were.
    ConvertText(newText);
    colour = newColour;
    MeasureLines();
}

// Cuts the text at each newline and at the terminator, storing one width per piece: "ab\ncd" gives
// two lines, and "ab\n" also gives two, the second empty. Draw relies on these indices.
void CTextLabel::MeasureLines()
{
    lineCount = 0;
    std::memset(lineWidths, 0, sizeof lineWidths);
    if (!text || !*text)
        return;
    const char* start = text;
    for (const char* p = text;; ++p) {
        if (*p != '\n' && *p != '\0')
            continue;
        // Text past the 255th line is left unmeasured, and Draw, which stops at lineCount, does
        // not show it.
        if (lineCount == kMaxLines)
            break;
        const std::string line(start, size_t(p - start));
        float w = 0;
        // The limit counts UTF-8 bytes. A longer line keeps width 0 and is still drawn, but starts
        // at the projected point instead of being centred on it.
        if (line.size() <= kLabelLineMeasureLimit)
            ImGuiOverlay_CalcTextSize(line.c_str(), fontSize, &w, nullptr);
        lineWidths[lineCount++] = w;
        if (*p == '\0')
            break;
        start = p + 1;
    }
}

void CTextLabel::Draw()
{
    if (!text)
        return;
    TextLabelWorld& world = TextLabel_World();
    CVector reference;
    if (!world.ReferencePosition(&reference))
        return;
    CVector point = position;
    CVector anchor;
    // For an attached label, position is an offset from the anchor. The vehicle is tried when
    // there is no player attachment or the player's bone can't be had; if neither answers, point
    // remains position itself.
    if (attachedPlayer != kNoAttachment && world.PlayerBonePosition(attachedPlayer, &anchor))
        point = anchor + position;
    else if (attachedVehicle != kNoAttachment && world.VehiclePosition(attachedVehicle, &anchor))
        point = anchor + position;
    // Measured from the reference ped, not from the camera; a label exactly at drawDistance is
    // still drawn.
    if ((point - reference).Magnitude() > drawDistance)
        return;
    CVector screen;
    float w = 0, h = 0;
    if (!ProjectWorldToScreen(point, &screen, &w, &h, 1) || screen.z < 1.0f)
        return;

    // Red sits in the top byte and alpha in the lowest: 0xFF8000FF becomes about 1.0, 0.5, 0.0,
    // 1.0.
    float lineColour[4] = {float((colour >> 24) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                           float((colour >> 8) & 0xFF) / 255.0f, float(colour & 0xFF) / 255.0f};
    // Integer division: one line starts at screen.y itself, while three lines of 20 pixels start
    // 20 above it and end 40 below.
    float y = screen.y - fontSize * float(lineCount / 2);
    const char* start = text;
    // Must split the text exactly as MeasureLines does, or a line would be centred with another
    // line's width.
    for (int32_t line = 0; line < lineCount; ++line) {
        const char* end = std::strchr(start, '\n');
        const std::string run = end ? std::string(start, size_t(end - start)) : std::string(start);
        // Half the width is taken off to centre the line: 100 pixels wide at x 320 starts at 270.
        ImGuiOverlay_AddColourTaggedText(screen.x - lineWidths[line] / 2.0f, y, lineColour, fontSize, run.c_str(),
                                         true);
        y += fontSize;
        if (!end)
            break;
        start = end + 1;
    }
}
