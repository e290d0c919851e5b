#include "src/camera/ScreenAspect.h"

#include <cmath>
#include <cstdio>

#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSteps.h"
#include "src/core/Timer.h"
#include "src/skel/apple/MainThread.h"

bool gHudFixedAspect = true;

namespace {

constexpr double kAspectDegToRad = 3.14159265358979323846 / 180.0;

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

}  // namespace

float Hud_GetScreenAspect()
{
    const int32_t width = SkelGlobals.width;
    const int32_t height = SkelGlobals.height;
    // A window not yet sized keeps the last aspect.
    if (width <= 0 || height <= 0)
        return gScreenAspect;
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    if (gCamera.wideScreen)
        aspect = aspect * 1.6666666f / 1.7777778f;
    gScreenAspect = aspect;
    return aspect;
}

float Hud_CurrentScreenAspect() { return gScreenAspect; }

void SetViewFieldOfView(float fieldOfView)
{
    if (!std::isfinite(fieldOfView) || fieldOfView <= 0.0f || fieldOfView >= 180.0f) {
        DebugLog("[Debug]: field of view %g refused\n", static_cast<double>(fieldOfView));
        return;
    }
    const double half = std::atan(std::tan(fieldOfView * kAspectDegToRad / 2.0) / 1.3333334);
    gCorrectedFov = static_cast<float>(2.0 * std::atan(gScreenAspect * std::tan(half)) / kAspectDegToRad);
    gRequestedFov = fieldOfView;
}

float View_GetRequestedFieldOfView() { return gRequestedFov; }
float View_GetCorrectedFieldOfView() { return gCorrectedFov; }

float Hud_GetAspectScale(float width) { return gHudFixedAspect ? width : width * 1.0714285f; }

void ScreenEffects_Set(uint8_t index)
{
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
        alpha = static_cast<int32_t>(std::fmin(100.0f + 150.0f * x, 1000.0f));
        if (alpha > 254) {
            alpha = 255;
            gScreenEffectPulseStart = now;
            gScreenEffectRising = false;
        }
    } else {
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
    if (!gScreenEffectActive || gScreenEffectIndex >= 4) {
        GameSteps_Note(GameStep::RenderScreenEffects);
        return;
    }
    const int32_t alpha = ScreenEffects_PulseAlpha(CTimer::GetTimeInMilliseconds());
    char detail[64];
    std::snprintf(detail, sizeof detail, "%s %d", kScreenEffectTextures[gScreenEffectIndex], alpha);
    GameSteps_Note(GameStep::RenderScreenEffects, detail);
}
