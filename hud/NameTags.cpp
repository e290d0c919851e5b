// Name tags and the speaker list.
//   1. State: bar colours, the speaking tables, the icon
//   2. NameTags_Draw: every remote player, then the list
//   3. NameTags_DrawTag: text, bars, icon; the tags' pictures
//   4. The player-skin slot
#include "hud/NameTags.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "hud/Hud.h"
#include "hud/ImGuiOverlay.h"
#include "hud/Sprite2d.h"
#include "hud/TextDraw.h"
#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/VoiceChat.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/peds/PlayerPed.h"
#include "src/rw/TxdStore.h"
#include "src/voice/VoiceChatClient.h"
#include "src/world/World.h"
#include "transport/Cp1251Text.h"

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

// Each player's tag text as last written, with the name and id it was written from: a
// name is converted only when the id's player, or his name, changes.
struct KeptTagText {
    std::string name;  // as the server sent it
    uint16_t id = 0;
    std::string text;  // empty: none written yet
};
KeptTagText gTagTexts[kPlayers];

const std::string& TagTextOfPlayer(uint32_t slot, const char* name, uint16_t id)
{
    KeptTagText& kept = gTagTexts[slot];
    if (kept.text.empty() || kept.id != id || kept.name != name) {
        kept.name = name;
        kept.id = id;
        kept.text = NameTags_TagText(name, id);
    }
    return kept.text;
}

void ForgetTagTexts()
{
    for (KeptTagText& kept : gTagTexts)
        kept = KeptTagText{};
}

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
    ForgetTagTexts();
    Sprite2d_Delete(&gVoiceIcon);
    Sprite2d_SetTexture(&gVoiceIcon, "pvoice_icon");
}

void NameTags_Shutdown()
{
    Sprite2d_Delete(&gVoiceIcon);
    NameTags_ReleasePictures();
    ForgetTagTexts();
}

uint32_t NameTags_SpeakingKey(uint16_t id) { return id < kPlayers ? gSpeakingKey[id] : kNotSpeaking; }

std::string NameTags_LastTagText(uint16_t id) { return id < kPlayers ? gTagTexts[id].text : std::string(); }

int NameTags_ListedSpeakers(uint16_t* ids, int capacity)
{
    const int n = std::min(capacity, gListedCount);
    std::copy(gListed, gListed + n, ids);
    return n;
}

// ---- 2. NameTags_Draw ----

// The names are kept as the server sent them (Windows-1251); the overlay draws UTF-8.
std::string NameTags_TagText(const char* name, uint16_t id)
{
    return ConvertCp1251ToUtf8(name) + " [" + std::to_string(id) + "]";
}

std::string NameTags_SpeakerText(const char* name, uint16_t id)
{
    return ConvertCp1251ToUtf8(name) + " (" + std::to_string(id) + ")";
}

void NameTags_Draw() { NameTags_DrawFor(GetVoiceChat()); }

// The overlay's size (8.4 pixels on a 360-pixel screen of 16:9) stood a tag's capitals 6
// pixels high, its rim swallowing the underscores.
float NameTags_TextSize(float screenHeight)
{
    return std::fmax(ImGuiOverlay_GetFontSize(), Hud_LeastPanelTextSize(screenHeight));
}

void NameTags_DrawFor(CVoiceChatClient* voice)
{
    const float w = ImGuiOverlay_ScreenWidth(), h = ImGuiOverlay_ScreenHeight();
    const float listX = w * 7.0f / 640.0f;
    float listY = h * 264.0f / 480.0f;
    CNetPlayerPool* players = pNetGame ? pNetGame->GetPlayerPool() : nullptr;
    const float distance = pNetGame ? pNetGame->GetServerSettings().nameTagDrawDistance : 0.0f;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CVector camera = gCamera.GetPosition();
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
        const std::string& text = TagTextOfPlayer(i, player->GetName(), player->GetId());
        if (!voice) {
            NameTags_DrawTag(tag, text.c_str(), player->GetColour(), false, player->GetHealth(), player->GetArmour());
            continue;
        }
        const uint32_t heard = voice->LastHeard(uint16_t(i));
        const bool speaking = heard != 0 && now - heard <= 500;
        NameTags_DrawTag(tag, text.c_str(), player->GetColour(), speaking, player->GetHealth(), player->GetArmour());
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
    const float s = NameTags_TextSize(h);
    const float white[4] = {1, 1, 1, 1};
    for (int k = 0; k < kListLength && gList[k].first <= kListEnd; ++k) {
        CNetRemotePlayer* player = players ? players->GetAt(gList[k].second) : nullptr;
        if (!player)
            continue;
        const std::string text = NameTags_SpeakerText(player->GetName(), player->GetId());
        listY += 1.1f * s;
        float tw = 0, th = 0;
        ImGuiOverlay_CalcTextSize(text.c_str(), s, &tw, &th);
        if (gVoiceIcon.texture)
            DrawIcon(listX + tw + 0.6f * s, listY, listX + tw + 1.6f * s, listY + s);
        ImGuiOverlay_AddText(listX, listY, white, true, s, text.c_str());
        gListed[gListedCount++] = gList[k].second;
    }
}

// ---- 3. NameTags_DrawTag ----
//
// A tag's outlined text is its name drawn five times (four black copies as its rim, then in
// its colour), and a crowd has scores of tags in view. So a tag, text and bars, is drawn once
// into a picture on a page of its own (premultiplied, as the server texts' pictures are) and
// laid over each frame as one quad while its text, colour, health and armour stay the same.
// The overlay puts a text at whole pixels, so the picture laid at the tag's whole-pixel
// origin gives the pixels of drawing it there. A tag without its picture yet (or near the
// screen's top or left edge, where the rim's copies are rounded another way, or a speaker's)
// is drawn as it is and its picture drawn before the next frame's scene.

namespace {

struct TagScreen {
    float width = 0, height = 0, font = 0;
    bool operator==(const TagScreen&) const = default;
};

// Everything a tag's picture shows besides its text, relative to the text's origin.
struct TagLook {
    uint32_t colour = 0;
    float health = 0, armour = 0;
    int32_t barX = 0;  // the bars' centre, whole pixels right of the text's origin
    bool operator==(const TagLook&) const = default;
};

struct TagPicture {
    TagLook look;
    int32_t x = 0, y = 0, w = 0, h = 0;  // on the page
    int32_t left = 0, top = 0;            // its top-left corner from the text's origin
    uint32_t laid = 0;                    // the frame that last laid it
};

struct TagText {
    float width = 0, height = 0;
    std::vector<TagPicture> pictures;  // of this text (a look or two: the bars' two places)
};

struct TagWanted {
    std::string text;
    TagLook look;
};

constexpr float kTagOrigin = 8.0f;        // where the text is captured from
constexpr int32_t kTagCaptureSide = 4096;  // the capture's screen: nothing in a tag is cut off
constexpr size_t kTagTextsKept = 4096;

struct TagPages {
    PicturePage page;
    TagScreen screen;    // the screen the texts were measured and drawn for
    std::unordered_map<std::string, TagText> texts;
    std::vector<TagWanted> wanted;  // tags drawn without a picture in the last frame
    uint32_t frame = 0;
    int laid = 0;  // tags laid from their pictures since the last NameTags_PreparePictures
};
TagPages gTags;

// The text's size at the font size, measured once while the screen stays.
TagText& TagTextOf(const std::string& text, float font)
{
    auto [at, added] = gTags.texts.try_emplace(text);
    if (added)
        ImGuiOverlay_CalcTextSize(text.c_str(), font, &at->second.width, &at->second.height);
    return at->second;
}

void DrawBars(float x, float top, float m, float b, float value, const float back[4], const float fill[4])
{
    const float o = m / 2;
    ImGuiOverlay_AddRectFilled(x - o - 2, top, x + o + 2, top + b, Pack(gBars.border));
    const float l = x - o, t = top + 2, r = x + o, bottom = top + b - 2;
    ImGuiOverlay_AddRectFilled(l, t, r, bottom, Pack(back));
    ImGuiOverlay_AddRectFilled(l, t, x - o + std::min(value, 100.0f) * m / 100.0f, bottom, Pack(fill));
}

// The tag's text from (textX, textY) and its bars about (barX, barY), bars m x b, font s.
void DrawTagShapes(float textX, float textY, float barX, float barY, const char* text, uint32_t colour, float health,
                   float armour, float m, float b, float s)
{
    const float c[4] = {float((colour >> 24) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                        float((colour >> 8) & 0xFF) / 255.0f, 1.0f};
    ImGuiOverlay_AddText(textX, textY, c, true, s, text);
    if (health < 0)
        return;
    if (armour > 0) {
        DrawBars(barX, barY + 1.2f * s + 13, m, b, health, gBars.healthBack, gBars.healthFill);
        DrawBars(barX, barY + 1.2f * s, m, b, armour, gBars.armourBack, gBars.armourFill);
    } else {
        DrawBars(barX, barY + 1.2f * s, m, b, health, gBars.healthBack, gBars.healthFill);
    }
}

// The tags' bars, m x b pixels, on a screen of width x height.
void BarSize(float width, float height, float* m, float* b)
{
    // Below 560 pixels high the bars keep this height, so that their fill (inside a
    // 2-pixel frame) shows at all.
    constexpr float kMinBarHeight = 7.0f;
    *m = width * 24.0f / 640.0f;
    *b = std::max(height * 6.0f / 480.0f, kMinBarHeight);
}

// Empties the page: its pictures are drawn again where they are next wanted.
void EmptyTagPage()
{
    for (auto& [text, tag] : gTags.texts)
        tag.pictures.clear();
    TextDraw_EmptyShelves(gTags.page);
}

// The texts' sizes and pictures forgotten.
void ForgetTags()
{
    EmptyTagPage();
    gTags.texts.clear();
    gTags.wanted.clear();
}

// The texture coordinates of (x, y, w, h) on the page: its rows run bottom up.
void TagUVs(int32_t x, int32_t y, int32_t w, int32_t h, float uv[4])
{
    const float side = float(gTags.page.side);
    uv[0] = float(x) / side;
    uv[1] = 1.0f - float(y) / side;
    uv[2] = float(x + w) / side;
    uv[3] = 1.0f - float(y + h) / side;
}

}  // namespace

void NameTags_DrawTag(const CVector& point, const char* text, uint32_t colour, bool speaking, float health,
                      float armour)
{
    CVector screen;
    float wf = 0, hf = 0;
    if (!ProjectWorldToScreen(point, &screen, &wf, &hf, 1))
        return;
    const float w = ImGuiOverlay_ScreenWidth(), h = ImGuiOverlay_ScreenHeight();
    const float s = NameTags_TextSize(h);
    const TagScreen now{w, h, s};
    if (!(gTags.screen == now) || gTags.texts.size() > kTagTextsKept) {
        // Sizes and pictures for another screen, or too many names kept: all measured and
        // drawn anew (the page stays: this frame may have laid pictures from it).
        ForgetTags();
        gTags.screen = now;
    }
    const std::string name(text);
    TagText& tagText = TagTextOf(name, s);
    const float tw = tagText.width, th = tagText.height;
    float m = 0, b = 0;
    BarSize(w, h, &m, &b);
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
    const float textX = screen.x - tw / 2, barX = float(int(screen.x)), barY = float(int(screen.y));
    // The text's origin as the overlay rounds it; its rim's copies round alike from 2 on.
    const float originX = float(int(textX)), originY = barY;
    const bool pictured = !speaking && textX >= 2.0f && screen.y >= 2.0f;
    if (pictured) {
        const TagLook look{colour, health, armour, int32_t(barX - originX)};
        for (TagPicture& picture : tagText.pictures) {
            if (!(picture.look == look))
                continue;
            const float rect[4] = {originX + float(picture.left), originY + float(picture.top),
                                   originX + float(picture.left + picture.w), originY + float(picture.top + picture.h)};
            float uv[4];
            TagUVs(picture.x, picture.y, picture.w, picture.h, uv);
            ImGuiOverlay_AddPicture(gTags.page.texture, rect, uv);
            picture.laid = gTags.frame;
            ++gTags.laid;
            return;
        }
        gTags.wanted.push_back({name, look});
    }
    DrawTagShapes(textX, screen.y, barX, barY, text, colour, health, armour, m, b, s);
    CVector icon;
    if (speaking && gVoiceIcon.texture &&
        ProjectWorldToScreen(CVector(point.x, point.y, point.z + 0.2f), &icon, &wf, &hf, 0) && icon.z >= 1.0f)
        DrawIcon(icon.x - 0.975f * s, icon.y, icon.x + 0.975f * s, icon.y + 1.3f * s);
}

namespace {

// Texels of the page that pictures laid in the last frame hold.
int64_t TagTexelsInUse()
{
    int64_t texels = 0;
    for (const auto& [text, tag] : gTags.texts)
        for (const TagPicture& picture : tag.pictures)
            if (picture.laid + 1 >= gTags.frame)
                texels += int64_t(picture.w + 2 * kPictureMargin) * (picture.h + 2 * kPictureMargin);
    return texels;
}

// The picture of one wanted tag onto the page (its camera opened as needed); false when the
// page has no room for it.
bool DrawTagPicture(const TagWanted& wanted, bool* open)
{
    auto at = gTags.texts.find(wanted.text);
    if (at == gTags.texts.end())
        return true;  // let go since
    TagText& tag = at->second;
    for (const TagPicture& picture : tag.pictures)
        if (picture.look == wanted.look)
            return true;  // wanted twice
    const TagScreen& screen = gTags.screen;
    float m = 0, b = 0;
    BarSize(screen.width, screen.height, &m, &b);
    ImGuiOverlay_BeginCapture(kTagCaptureSide, kTagCaptureSide);
    DrawTagShapes(kTagOrigin, kTagOrigin, kTagOrigin + float(wanted.look.barX), kTagOrigin, wanted.text.c_str(),
                  wanted.look.colour, wanted.look.health, wanted.look.armour, m, b, screen.font);
    float bounds[4];
    if (!ImGuiOverlay_EndCapture(bounds))
        return true;
    const float left = std::floor(bounds[0]), top = std::floor(bounds[1]);
    const int32_t pw = int32_t(std::ceil(bounds[2]) - left), ph = int32_t(std::ceil(bounds[3]) - top);
    int32_t px = 0, py = 0;
    if (!TextDraw_PlaceOnPage(gTags.page, pw, ph, &px, &py)) {
        // Full: emptied when at most half of it is in use, else the tag stays drawn as it is.
        if (TagTexelsInUse() * 2 > gTags.page.placed)
            return false;
        if (*open) {
            gTags.page.camera->endUpdate();
            *open = false;
        }
        EmptyTagPage();
        if (!TextDraw_PlaceOnPage(gTags.page, pw, ph, &px, &py))
            return false;
    }
    if (!*open) {
        gTags.page.camera->beginUpdate();
        *open = true;
        if (!gTags.page.cleared) {
            rw::RGBA clear = {0, 0, 0, 0};
            gTags.page.camera->clear(&clear, rw::Camera::CLEARIMAGE);
            gTags.page.cleared = true;
        }
    }
    ImGuiOverlay_DrawCaptured(float(px) - left, float(py) - top);
    // Tags of another colour, health or armour are not laid again.
    std::erase_if(tag.pictures, [&](const TagPicture& p) {
        return p.look.colour != wanted.look.colour || p.look.health != wanted.look.health ||
               p.look.armour != wanted.look.armour;
    });
    TagPicture picture;
    picture.look = wanted.look;
    picture.x = px;
    picture.y = py;
    picture.w = pw;
    picture.h = ph;
    picture.left = int32_t(left - kTagOrigin);
    picture.top = int32_t(top - kTagOrigin);
    picture.laid = gTags.frame;
    tag.pictures.push_back(picture);
    return true;
}

}  // namespace

void NameTags_PreparePictures()
{
    // A frame's tags are drawn between two of these.
    ++gTags.frame;
    gTags.laid = 0;
    std::vector<TagWanted> wanted;
    wanted.swap(gTags.wanted);
    if (wanted.empty() || rw::Engine::state() != rw::ENGINE_STARTED || rw::Engine::currentCamera())
        return;
    // A page as wide as two screens (at least 512 texels, at most 2048).
    int32_t side = 512;
    while (side < 2 * int32_t(gTags.screen.width) && side < 2048)
        side *= 2;
    if (gTags.page.raster && gTags.page.side != side) {
        EmptyTagPage();
        TextDraw_ReleaseTarget(gTags.page.raster, gTags.page.texture, gTags.page.camera);
    }
    if (!gTags.page.raster && !TextDraw_MakePage(gTags.page, side))
        return;
    bool open = false;
    for (const TagWanted& tag : wanted)
        if (!DrawTagPicture(tag, &open))
            break;
    if (open)
        gTags.page.camera->endUpdate();
}

int NameTags_LaidPictures() { return gTags.laid; }

void NameTags_ReleasePictures()
{
    TextDraw_ReleaseTarget(gTags.page.raster, gTags.page.texture, gTags.page.camera);
    gTags = TagPages{};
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
