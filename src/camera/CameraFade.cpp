// The camera's whole-screen effects: the timed fade and its music fade, the fade out
// and back, the shake, the screen filter and the letterbox bars.

#include <cmath>

#include "hud/HudScreen.h"
#include "hud/Sprite2d.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/HookRegistry.h"
#include "src/core/Timer.h"
#include "src/skel/apple/MainThread.h"

namespace {

// Seconds this frame: the time step counts fiftieths of a second.
float FadeFrameSeconds() { return CTimer::GetTimeStep() / 50.0f; }

// A shake that has decayed below nothing counts as 0 here, so a new one is compared with "none
// left" and not with a negative strength.
float ShakeClamp(float v) { return v < 0.0f ? 0.0f : v > 2.0f ? 2.0f : v; }

// 0..255; a value that is not a number counts as 0 (it is cast to a byte next).
float FadeAlphaClamp(float v) { return !(v > 0.0f) ? 0.0f : v > 255.0f ? 255.0f : v; }

}  // namespace

// Only records the request; ProcessFade and ProcessMusicFade do the moving, frame by frame.
// Direction 0 raises the alpha to 255 and 1 lowers it to 0. The alpha starts from wherever it
// stands, so turning a fade round causes no jump: a 2 second fade in begun at alpha 127.5 ends
// after 1 second.
void CCamera::Fade(float seconds, int16_t direction)
{
    // A duration that is not a number or negative ends the fade at once.
    if (!std::isfinite(seconds) || seconds < 0.0f)
        seconds = 0.0f;
    fadeActive = true;
    fadeDirection = direction;
    fadeDuration = seconds;
    // When the music is kept, the musicFade fields are left alone, so a music fade already running
    // carries on with its own direction and duration.
    if (!fadeKeepsMusic) {
        musicFadeActive = true;
        musicFadeDirection = direction;
        musicFadeDuration = seconds;
    }
}

void CCamera::FadeOutAndBack(uint32_t fadeOutMs, uint32_t holdMs, uint32_t fadeInMs)
{
    Fade(static_cast<float>(fadeOutMs) / 1000.0f, 0);
    // The return is due after the fade out and the hold: at 10000 ms with 500 and 1000, it is
    // 11500. ProcessFade starts it, and takes 0 to mean that no return is waiting.
    fadeBackTime = CTimer::GetTimeInMilliseconds() + fadeOutMs + holdMs;
    fadeBackDuration = static_cast<float>(fadeInMs) / 1000.0f;
}

void CCamera::SetFadeColour(uint8_t red, uint8_t green, uint8_t blue)
{
    gFadeColour.red = red;
    gFadeColour.green = green;
    gFadeColour.blue = blue;
}

int32_t CCamera::GetFadingDirection() const
{
    // 2 stands for no fade running, so callers must not read the result as a yes or no.
    if (!fadeActive)
        return 2;
    return fadeDirection == 1 ? 1 : 0;
}

void CCamera::ProcessFade()
{
    // The return is looked at only while no fade runs, so it waits for the fade out to end even if
    // its time has passed. The time is cleared before Fade is called, or the return would start
    // again after it finished.
    if (!fadeActive) {
        if (fadeBackTime != 0 && fadeBackTime < CTimer::GetTimeInMilliseconds()) {
            fadeBackTime = 0;
            Fade(fadeBackDuration, 1);
        }
        return;
    }
    if (fadeDirection == 0) {
        // The zero duration is tested first, which both jumps to the end and keeps the division
        // from running. Otherwise the step is a share of 255: with 2 seconds and a time step of 1
        // (0.02 s), alpha gains 2.55 a frame and is full after about 100 frames.
        if (fadeDuration == 0.0f || (fadeAlpha += FadeFrameSeconds() * 255.0f / fadeDuration) >= 255.0f) {
            fadeActive = false;
            fadeAlpha = 255.0f;
        }
    } else if (fadeDirection == 1) {
        if (fadeDuration == 0.0f || (fadeAlpha -= FadeFrameSeconds() * 255.0f / fadeDuration) <= 0.0f) {
            fadeActive = false;
            fadeAlpha = 0.0f;
        }
    }
    // The clamp has to come before the cast, since converting a float outside the byte's range is
    // undefined.
    gFadeColour.alpha = static_cast<uint8_t>(FadeAlphaClamp(fadeAlpha));
}

void CCamera::ProcessMusicFade()
{
    if (!musicFadeActive)
        return;
    if (musicFadeDirection == 0) {
        if (musicFadeDuration == 0.0f ||
            (musicFadeAlpha += FadeFrameSeconds() * 255.0f / musicFadeDuration) >= 255.0f) {
            musicFadeActive = false;
            musicFadeAlpha = 255.0f;
        }
    } else if (musicFadeDirection == 1) {
        if (musicFadeDuration == 0.0f ||
            (musicFadeAlpha -= FadeFrameSeconds() * 255.0f / musicFadeDuration) <= 0.0f) {
            musicFadeActive = false;
            musicFadeAlpha = 0.0f;
        }
    }
    const float alpha = FadeAlphaClamp(musicFadeAlpha);
    // Volume runs opposite to alpha: 0 gives 127, 255 gives 0, and 127.5 gives 63 because the cast
    // drops the fraction.
    const int32_t volume = static_cast<int32_t>(127.0f - 127.0f * alpha / 255.0f);
    CameraServices_Get().SetSoundVolumes(volume, volume > 127 ? 127 : volume);
}

void CCamera::AddShake(float strength, float x, float y, float z)
{
    if (!std::isfinite(strength) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
        return;
    const CVector d = ActiveCam().source - CVector(x, y, z);
    // Capping the distance at 100 keeps the scale from going negative. At 25 units a strength of 1
    // counts as 0.75; from 100 units on the scale is 0 and the request changes nothing.
    const float distance = std::fmin(d.Magnitude(), 100.0f);
    const float scale = 1.0f - distance / 100.0f;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A running shake loses 1 per second, worked out from its start time: a strength of 1.5 begun
    // 500 ms ago has 1.0 left before scaling. The stored strength itself is not lowered here.
    const float current =
        ShakeClamp((shakeStrength - static_cast<float>(now - shakeStartTime) / 1000.0f) * scale);
    if (current < scale * strength) {
        shakeStrength = scale * strength;
        shakeStartTime = now;
    }
}

void CCamera::AddShakeUnscaled(float strength)
{
    if (!std::isfinite(strength))
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const float current = ShakeClamp(shakeStrength - static_cast<float>(now - shakeStartTime) / 1000.0f);
    // A request that is weaker than or equal to what is left is dropped, so a small shake cannot
    // cut a strong one short.
    if (strength > current) {
        shakeStrength = strength;
        shakeStartTime = now;
    }
}

void CCamera::SetScreenFilter(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t type)
{
    filterRed = red;
    filterGreen = green;
    filterBlue = blue;
    filterAlpha = alpha;
    filterType = type;
}

// May stay null; SetDefaultFilterColour then uses black.
void (*CCamera::ms_defaultFilterColour)(float* rgb) = nullptr;
GAME_HOOK("CCamera::ms_defaultFilterColour", CCamera::ms_defaultFilterColour);

void CCamera::SetDefaultFilterColour()
{
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    if (ms_defaultFilterColour)
        ms_defaultFilterColour(rgb);
    // The casts drop the fraction, so 30.9 becomes 30. Alpha and type are left as they were.
    filterRed = static_cast<int32_t>(rgb[0]);
    filterGreen = static_cast<int32_t>(rgb[1]);
    filterBlue = static_cast<int32_t>(rgb[2]);
}

void CCamera::ResetScreenFilter()
{
    // Goes beyond the filter: it also clears the player's weapon mode, which is how ProcessOnFoot
    // ends that mode when the aim button is released.
    SetDefaultFilterColour();
    filterType = 2;
    playerWeaponMode = 0;
    playerWeaponModeDuration = 0.0f;
    playerWeaponMinZoom = -1;
    playerWeaponMaxZoom = 1;
}

void CCamera::GetScreenRectInsideBorders(CRect& out) const
{
    const float w = static_cast<float>(SkelGlobals.width);
    const float h = static_cast<float>(SkelGlobals.height);
    float top = 0.0f;
    float bottom = h;
    if (wideScreen) {
        // Each bar takes its percentage of half the height before the trims: at 480 high and 30
        // percent, 72 pixels. With a small percentage the trims can push the edges past the
        // screen, which DrawBorders tests for.
        const float b = h * 0.5f * wideScreenBarPercent / 100.0f;
        top = b - Hud_GetAspectScale(h * 22.0f / 480.0f);
        bottom = h - b - Hud_GetAspectScale(h * 14.0f / 480.0f);
    }
    out = CRect(0.0f, top, w, bottom);
}

void CCamera::DrawBorders()
{
    CRect inside;
    GetScreenRectInsideBorders(inside);
    // Other filter types keep the level they already have.
    if (filterType == 0 || filterType == 2)
        borderFilterLevel = 80;
    const float w = static_cast<float>(SkelGlobals.width);
    const float h = static_cast<float>(SkelGlobals.height);
    const Sprite2dColour black = {0, 0, 0, 255};
    // Bars of no height draw nothing.
    if (inside.top > 0.0f)
        Sprite2d_DrawImmediate(nullptr, CRect(0.0f, 0.0f, w, inside.top), black, black, black, black);
    if (inside.bottom < h)
        Sprite2d_DrawImmediate(nullptr, CRect(0.0f, inside.bottom, w, h), black, black, black, black);
}

void CCamera::DrawScopeBars(int32_t weaponType) const
{
    const uint16_t mode = ActiveCam().mode;
    if (mode != 7 && mode != 8 && mode != 39 && mode != 40 && mode != 45)
        return;
    if (weaponType != 34 && weaponType != 35 && weaponType != 44)
        return;
    const HudScreen s = HudCurrentScreen();
    // The window is centred, except that weapon type 35 reaches 180 up and 170 down where the
    // others reach 210 both ways.
    const float top = s.height / 2.0f - s.SY(weaponType == 35 ? 180.0f : 210.0f);
    const float bottom = s.height / 2.0f + s.SY(weaponType == 35 ? 170.0f : 210.0f);
    const float halfWindow = s.SX(210.0f);
    // The bars overlap in the corners, which does not show because they are opaque black. On a
    // narrow screen the side bars can come out with no width, and the loop skips those.
    const CRect bars[4] = {CRect(0.0f, 0.0f, s.width, top), CRect(0.0f, bottom, s.width, s.height),
                           CRect(0.0f, 0.0f, s.width / 2.0f - halfWindow, s.height),
                           CRect(s.width / 2.0f + halfWindow, 0.0f, s.width, s.height)};
    const Sprite2dColour black = {0, 0, 0, 255};
    for (const CRect& bar : bars)
        if (bar.right > bar.left && bar.bottom > bar.top)
            Sprite2d_DrawImmediate(nullptr, bar, black, black, black, black);
}
