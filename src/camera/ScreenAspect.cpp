/*
 * Keeps the current screen aspect and the field of view derived from it, and draws two 2D layers:
 * a pulsing full-screen texture and a short stack of text lines. SetViewFieldOfView reads the
 * aspect that Hud_GetScreenAspect last stored, so after a resize the aspect has to be refreshed
 * first. The effect functions share one index, one pulse and four sprites, which are filled on
 * first draw and let go once the effect is off. The messages sit in a ring of fixed slots, and old
 * ones leave it only when the list is rendered or a new line needs room.
 */
#include "src/camera/ScreenAspect.h"

#include <cmath>
#include <cstdio>

#include "hud/Font.h"
#include "hud/Sprite2d.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSteps.h"
#include "src/core/Timer.h"
#include "src/skel/apple/MainThread.h"

bool gHudFixedAspect = true;

namespace {

constexpr double kAspectDegToRad = 3.14159265358979323846 / 180.0;

// At this starting aspect the correction cancels out, which is why both angles below can start at
// the same 45.
float gScreenAspect = 1.3333334f;
float gRequestedFov = 45.0f;
float gCorrectedFov = 45.0f;

bool gScreenEffectActive = false;
uint8_t gScreenEffectIndex = 0;
bool gScreenEffectPulseStarted = false;
uint32_t gScreenEffectPulseStart = 0;
bool gScreenEffectRising = false;

constexpr const char* kScreenEffectTextures[4] = {"effect_fire", "effect_electro", "effect_electro2",
                                                  "effect_blood"};
Sprite2d gScreenEffectSprites[4];

struct MessageListEntry {
    uint16_t text[kMessageListTextLength];
    uint32_t timeAdded;
    uint8_t red, green, blue;
};
MessageListEntry gMessages[kMessageListSize];
uint8_t gMessageCount = 0;
// Line i of the list, counted from the oldest, lives in slot (gMessageOldest + i) %
// kMessageListSize.
uint8_t gMessageOldest = 0;

}  // namespace

float Hud_GetScreenAspect()
{
    const int32_t width = SkelGlobals.width;
    const int32_t height = SkelGlobals.height;
    // A window not yet sized keeps the last aspect.
    if (width <= 0 || height <= 0)
        return gScreenAspect;
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    // The factor is 0.9375: a 1920 by 1080 window gives 1.7778, stored as 1.6667 in wide screen.
    if (gCamera.wideScreen)
        aspect = aspect * 1.6666666f / 1.7777778f;
    gScreenAspect = aspect;
    return aspect;
}

float Hud_CurrentScreenAspect() { return gScreenAspect; }

void SetViewFieldOfView(float fieldOfView)
{
    // NaN would pass both comparisons, so it needs the finite test; at 180 the half angle's
    // tangent has no usable value.
    if (!std::isfinite(fieldOfView) || fieldOfView <= 0.0f || fieldOfView >= 180.0f) {
        DebugLog("[Debug]: field of view %g refused\n", static_cast<double>(fieldOfView));
        return;
    }
    // Half the vertical angle, in radians. For 90 degrees at an aspect of 1.7778: tan 45 is 1,
    // divided by 1.3333 gives 0.75, times 1.7778 gives 1.3333, and twice its arctangent is about
    // 106.3 degrees.
    const double half = std::atan(std::tan(fieldOfView * kAspectDegToRad / 2.0) / 1.3333334);
    gCorrectedFov = static_cast<float>(2.0 * std::atan(gScreenAspect * std::tan(half)) / kAspectDegToRad);
    gRequestedFov = fieldOfView;
}

float View_GetRequestedFieldOfView() { return gRequestedFov; }
float View_GetCorrectedFieldOfView() { return gCorrectedFov; }

// With the fixed aspect off, a width of 100 becomes about 107.1.
float Hud_GetAspectScale(float width) { return gHudFixedAspect ? width : width * 1.0714285f; }

void ScreenEffects_Set(uint8_t index)
{
    // Switching off keeps the last index and the pulse state, so a later index carries on the old
    // pulse; ScreenEffects_Reset is what restarts it.
    gScreenEffectActive = index != 255;
    if (gScreenEffectActive)
        gScreenEffectIndex = index;
}

void ScreenEffects_Reset()
{
    gScreenEffectActive = false;
    gScreenEffectIndex = 0;
    gScreenEffectPulseStarted = false;
    gScreenEffectPulseStart = 0;
    gScreenEffectRising = false;
}

bool ScreenEffects_Active() { return gScreenEffectActive; }
uint8_t ScreenEffects_Index() { return gScreenEffectIndex; }

const char* ScreenEffects_TextureName(uint8_t index) { return index < 4 ? kScreenEffectTextures[index] : nullptr; }

// Breathes between 100 and 255, about a second each way, starting near 250 and falling.
int32_t ScreenEffects_PulseAlpha(uint32_t now)
{
    if (!gScreenEffectPulseStarted) {
        gScreenEffectPulseStarted = true;
        gScreenEffectPulseStart = now;
    }
    // Unsigned difference: a clock that wrapped still gives the time since the start.
    const float x = static_cast<float>(now - gScreenEffectPulseStart) / 1000.0f;
    int32_t alpha;
    if (gScreenEffectRising) {
        // Half a second in gives 175; 255 is reached after about 1.03 s. The cap bounds the value
        // after a long gap between calls, which then simply ends at 255 and turns round.
        alpha = static_cast<int32_t>(std::fmin(100.0f + 150.0f * x, 1000.0f));
        if (alpha > 254) {
            alpha = 255;
            gScreenEffectPulseStart = now;
            gScreenEffectRising = false;
        }
    } else {
        // Falls from 250 through 175 at half a second to 100 at one second, where the direction
        // turns.
        alpha = static_cast<int32_t>(std::fmax(100.0f + 150.0f * (1.0f - x), -1000.0f));
        if (alpha <= 100) {
            alpha = 100;
            gScreenEffectPulseStart = now;
            gScreenEffectRising = true;
        }
    }
    return alpha;
}

void RenderScreenEffects()
{
    // The index test also guards the four-entry arrays below, since ScreenEffects_Set stores
    // indices above 3 as they come.
    if (!gScreenEffectActive || gScreenEffectIndex >= 4) {
        GameSteps_Note(GameStep::RenderScreenEffects);
        ScreenEffects_ReleaseSprites();
        return;
    }
    Sprite2d& sprite = gScreenEffectSprites[gScreenEffectIndex];
    // Loaded on first use; a texture still null is tried again next frame. Changing straight to
    // another index keeps the earlier sprite's texture until the effect goes off.
    if (!sprite.texture)
        Sprite2d_SetTexture(&sprite, kScreenEffectTextures[gScreenEffectIndex]);
    const int32_t alpha = ScreenEffects_PulseAlpha(CTimer::GetTimeInMilliseconds());
    char detail[64];
    std::snprintf(detail, sizeof detail, "%s %d", kScreenEffectTextures[gScreenEffectIndex], alpha);
    GameSteps_Note(GameStep::RenderScreenEffects, detail);
    const Sprite2dColour colour = {255, 255, 255, static_cast<uint8_t>(alpha)};
    Sprite2d_DrawAt(&sprite, 0.0f, 0.0f, static_cast<float>(SkelGlobals.width), static_cast<float>(SkelGlobals.height),
                    colour);
}

void ScreenEffects_ClearSprites()
{
    // Drops the only pointers kept here, so it belongs before the first draw and not in place of
    // ScreenEffects_ReleaseSprites.
    for (Sprite2d& sprite : gScreenEffectSprites)
        sprite.texture = nullptr;
}

void ScreenEffects_ReleaseSprites()
{
    for (Sprite2d& sprite : gScreenEffectSprites)
        Sprite2d_Delete(&sprite);
}

// ---- The message list ----

void MessageList_Clear()
{
    gMessageCount = 0;
    gMessageOldest = 0;
}

void MessageList_Add(const char* text, uint8_t red, uint8_t green, uint8_t blue)
{
    // Dropping the oldest frees the very slot the new line takes: oldest 0 with 8 lines becomes
    // oldest 1 with 7, and (1 + 7) % 8 is slot 0.
    if (gMessageCount == kMessageListSize) {
        gMessageOldest = static_cast<uint8_t>((gMessageOldest + 1) % kMessageListSize);
        --gMessageCount;
    }
    MessageListEntry& entry = gMessages[(gMessageOldest + gMessageCount) % kMessageListSize];
    // The text is cut to what the line holds, its terminator included.
    char bounded[kMessageListTextLength];
    std::snprintf(bounded, sizeof bounded, "%s", text ? text : "");
    CFont::AsciiToUnicode(bounded, entry.text);
    entry.timeAdded = CTimer::GetTimeInMilliseconds();
    entry.red = red;
    entry.green = green;
    entry.blue = blue;
    ++gMessageCount;
}

void MessageList_Render()
{
    CFont::SetProportionalOn();
    CFont::SetBackgroundOff();
    CFont::SetScale(0.6f, 0.6f);
    CFont::SetCentreOff();
    CFont::SetLeftAligned();
    CFont::SetJustifyOn();
    CFont::SetRightJustifyWrap(0.0f);
    CFont::SetBackgroundFitTextOff();
    CFont::SetWrapx(static_cast<float>(SkelGlobals.width));
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Lines are added in time order, so testing the oldest is enough. A line exactly 20000 ms old
    // still shows.
    while (gMessageCount > 0 && now - gMessages[gMessageOldest].timeAdded > kMessageListLifeMs) {
        --gMessageCount;
        gMessageOldest = static_cast<uint8_t>((gMessageOldest + 1) % kMessageListSize);
    }
    for (int32_t i = 0; i < gMessageCount; ++i) {
        MessageListEntry& entry = gMessages[(gMessageOldest + i) % kMessageListSize];
        const float y = 10.0f + 12.0f * static_cast<float>(i);
        // Colours as the font takes them: red in the lowest byte, alpha in the highest.
        CFont::SetColor(200u << 24);
        // The shadow goes first, one unit right and down, so that the coloured text covers it.
        CFont::PrintString(31.0f, y + 1.0f, entry.text);
        CFont::SetColor(200u << 24 | uint32_t{entry.blue} << 16 | uint32_t{entry.green} << 8 | entry.red);
        CFont::PrintString(30.0f, y, entry.text);
    }
    // Nothing later in the frame draws the font's batch: the lines are drawn here.
    if (gMessageCount > 0)
        CFont::FlushBatch();
}
