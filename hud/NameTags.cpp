// Name tags and the speaker list.
//   1. State: bar colours, the speaking tables, the icon
//   2. NameTags_Draw: every remote player, then the list
//   3. NameTags_DrawTag: text, bars, icon
//   4. The player-skin slot
#include "hud/NameTags.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>

#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/VoiceChat.h"
#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/peds/PlayerPed.h"
#include "src/rw/TxdStore.h"
#include "src/voice/VoiceChatClient.h"
#include "src/world/World.h"

// ---- 1. State ----

namespace {

constexpr uint32_t kPlayers = 1004;
constexpr uint32_t kNotSpeaking = 999999;
constexpr uint32_t kListEnd = 999989;
constexpr int kListLength = 7;
constexpr int kHeadBone = 5;

struct BarColours {
    float border[4], healthBack[4], healthFill[4], armourBack[4], armourFill[4];
};
BarColours gBars;
uint32_t gSpeakingKey[kPlayers];
uint32_t gSpeakingSince[kPlayers];
std::pair<uint32_t, uint16_t> gList[kPlayers];
uint16_t gListed[kListLength];
int gListedCount = 0;
Sprite2d gVoiceIcon;
std::minstd_rand gRandom(20);

void SetColour(float out[4], float r, float g, float b)
{
    out[0] = r / 255.0f, out[1] = g / 255.0f, out[2] = b / 255.0f, out[3] = 1.0f;
}

uint32_t Pack(const float c[4])
{
    auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return byte(c[0]) | (byte(c[1]) << 8) | (byte(c[2]) << 16) | (byte(c[3]) << 24);
}

void DrawIcon(float x0, float y0, float x1, float y1)
{
    const float p[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
    const float uv[8] = {0, 0, 1, 0, 1, 1, 0, 1};
    ImGuiOverlay_AddTexturedQuad(gVoiceIcon.texture, p, uv, 0xFFFFFFFFu);
}

}  // namespace

void NameTags_Initialise()
{
    SetColour(gBars.border, 0, 0, 0);
    SetColour(gBars.healthBack, 75, 11, 20);
    SetColour(gBars.healthFill, 185, 34, 40);
    SetColour(gBars.armourBack, 40, 40, 40);
    SetColour(gBars.armourFill, 200, 200, 200);
    std::fill(std::begin(gSpeakingKey), std::end(gSpeakingKey), 0u);
    std::fill(std::begin(gSpeakingSince), std::end(gSpeakingSince), 0u);
    gListedCount = 0;
    Sprite2d_Delete(&gVoiceIcon);
    Sprite2d_SetTexture(&gVoiceIcon, "pvoice_icon");
}

void NameTags_Shutdown() { Sprite2d_Delete(&gVoiceIcon); }

uint32_t NameTags_SpeakingKey(uint16_t id) { return id < kPlayers ? gSpeakingKey[id] : kNotSpeaking; }

int NameTags_ListedSpeakers(uint16_t* ids, int capacity)
{
    const int n = std::min(capacity, gListedCount);
    std::copy(gListed, gListed + n, ids);
    return n;
}

// ---- 2. NameTags_Draw ----

void NameTags_Draw() { NameTags_DrawFor(GetVoiceChat()); }

void NameTags_DrawFor(CVoiceChatClient* voice)
{
    const float w = ImGuiOverlay_ScreenWidth(), h = ImGuiOverlay_ScreenHeight();
    const float listX = w * 7.0f / 640.0f;
    float listY = h * 264.0f / 480.0f;
    CNetPlayerPool* players = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    const float distance = pNetGame ? pNetGame->GetServerSettings().nameTagDrawDistance : 0.0f;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CVector camera = gCamera.GetPosition();
    char text[256];
    for (uint32_t i = 0; i < kPlayers; ++i) {
        gList[i] = {kNotSpeaking, uint16_t(i)};
        CNetRemotePlayer* player = players ? players->GetAt(i) : nullptr;
        CPlayerPed* ped = player ? player->GetPed() : nullptr;
        rw::Matrix* head = ped ? ped->GetBoneMatrix(kHeadBone) : nullptr;
        if (!head)
            continue;
        const CVector headAt(head->pos.x, head->pos.y, head->pos.z);
        const float d = (headAt - camera).Magnitude();
        const CVector tag(headAt.x, headAt.y, headAt.z + 0.25f + 0.0475f * d);
        if ((tag - camera).Magnitude() > distance)
            continue;
        // Only the tags within the distance are written: a full server has hundreds beyond it.
        std::snprintf(text, sizeof text, "%s [%d]", player->GetName(), int(player->GetId()));
        if (!voice) {
            NameTags_DrawTag(tag, text, player->GetColour(), false, player->GetHealth(), player->GetArmour());
            continue;
        }
        const uint32_t heard = voice->LastHeard(uint16_t(i));
        const bool speaking = heard != 0 && now - heard <= 500;
        NameTags_DrawTag(tag, text, player->GetColour(), speaking, player->GetHealth(), player->GetArmour());
        if (!speaking) {
            gSpeakingKey[i] = kNotSpeaking;
            gSpeakingSince[i] = 0;
        } else if (gSpeakingKey[i] != kNotSpeaking && gSpeakingKey[i] != 0) {
            // The key grows with the time he has been talking.
            gSpeakingKey[i] += now - gSpeakingSince[i];
            gSpeakingSince[i] = now;
        } else {
            gSpeakingKey[i] = 1000 + uint32_t(gRandom()) % 20;
            gSpeakingSince[i] = now;
        }
        gList[i].first = gSpeakingKey[i];
    }
    gListedCount = 0;
    if (!voice || !voice->GetShowSpeakers())
        return;
    std::sort(std::begin(gList), std::end(gList));
    const float s = ImGuiOverlay_GetFontSize();
    const float white[4] = {1, 1, 1, 1};
    for (int k = 0; k < kListLength && gList[k].first <= kListEnd; ++k) {
        CNetRemotePlayer* player = players ? players->GetAt(gList[k].second) : nullptr;
        if (!player)
            continue;
        std::snprintf(text, sizeof text, "%s (%d)", player->GetName(), int(player->GetId()));
        listY += 1.1f * s;
        float tw = 0, th = 0;
        ImGuiOverlay_CalcTextSize(text, s, &tw, &th);
        if (gVoiceIcon.texture)
            DrawIcon(listX + tw + 0.6f * s, listY, listX + tw + 1.6f * s, listY + s);
        ImGuiOverlay_AddText(listX, listY, white, true, s, text);
        gListed[gListedCount++] = gList[k].second;
    }
}

// ---- 3. NameTags_DrawTag ----

namespace {
void DrawBars(float x, float top, float m, float b, float value, const float back[4], const float fill[4])
{
    const float o = m / 2;
    ImGuiOverlay_AddRectFilled(x - o - 2, top, x + o + 2, top + b, Pack(gBars.border));
    const float l = x - o, t = top + 2, r = x + o, bottom = top + b - 2;
    ImGuiOverlay_AddRectFilled(l, t, r, bottom, Pack(back));
    ImGuiOverlay_AddRectFilled(l, t, x - o + std::min(value, 100.0f) * m / 100.0f, bottom, Pack(fill));
}
}  // namespace

void NameTags_DrawTag(const CVector& point, const char* text, uint32_t colour, bool speaking, float health,
                      float armour)
{
    const float s = ImGuiOverlay_GetFontSize();
    CVector screen;
    float wf = 0, hf = 0;
    if (!ProjectWorldToScreen(point, &screen, &wf, &hf, 1))
        return;
    float tw = 0, th = 0;
    ImGuiOverlay_CalcTextSize(text, s, &tw, &th);
    const float w = ImGuiOverlay_ScreenWidth(), h = ImGuiOverlay_ScreenHeight();
    // Below 560 pixels high the bars keep this height, so that their fill (inside a
    // 2-pixel frame) shows at all.
    constexpr float kMinBarHeight = 7.0f;
    const float m = w * 24.0f / 640.0f, b = std::max(h * 6.0f / 480.0f, kMinBarHeight);
    // A tag wholly off the screen would draw no pixel: its line of sight is not asked (a
    // full server has many players beside the view). The bounds take the text's rim and a
    // font size more; a speaker's icon has a projection of its own, so his tag is kept.
    if (!speaking) {
        const float half = std::max(tw / 2, m / 2) + 2 + s;
        const float top = screen.y - 2 - s, bottom = screen.y + std::max(th + 2, 1.2f * s + 13 + b) + s;
        if (screen.x + half < 0 || screen.x - half > w || bottom < 0 || top > h)
            return;
    }
    if (!CWorld::IsLineOfSightClear(point, gCamera.GetPosition(), true, true, false, false, false, true, false))
        return;
    const float c[4] = {float((colour >> 24) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                        float((colour >> 8) & 0xFF) / 255.0f, 1.0f};
    ImGuiOverlay_AddText(screen.x - tw / 2, screen.y, c, true, s, text);
    if (health >= 0) {
        const float x = float(int(screen.x)), y = float(int(screen.y));
        if (armour > 0) {
            DrawBars(x, y + 1.2f * s + 13, m, b, health, gBars.healthBack, gBars.healthFill);
            DrawBars(x, y + 1.2f * s, m, b, armour, gBars.armourBack, gBars.armourFill);
        } else {
            DrawBars(x, y + 1.2f * s, m, b, health, gBars.healthBack, gBars.healthFill);
        }
    }
    CVector icon;
    if (speaking && gVoiceIcon.texture &&
        ProjectWorldToScreen(CVector(point.x, point.y, point.z + 0.2f), &icon, &wf, &hf, 0) && icon.z >= 1.0f)
        DrawIcon(icon.x - 0.975f * s, icon.y, icon.x + 0.975f * s, icon.y + 1.3f * s);
}

// ---- 4. The player-skin slot ----

namespace {
int32_t gSkinSlot = -1;
}  // namespace

void PlayerSkin_Initialise()
{
    gSkinSlot = CTxdStore::AddSlot("skin");
    if (gSkinSlot < 0)
        return;
    CTxdStore::CreateDictionary(gSkinSlot);
    CTxdStore::AddRef(gSkinSlot);
}

void PlayerSkin_Shutdown()
{
    if (gSkinSlot >= 0)
        CTxdStore::RemoveSlot(gSkinSlot);
    gSkinSlot = -1;
}

rw::Texture* PlayerSkin_ReadTexture(const char* name) { return RwTextureRead(name, ""); }
