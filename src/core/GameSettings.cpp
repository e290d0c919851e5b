/*
 * Turns the app's settings JSON into engine state: the stored settings, the frame limit and
 * resolution scale, touch steering, render targets and the voice chat. Text is length-checked and
 * parsed without exceptions, then handed to the object form, which a caller holding parsed JSON
 * can also enter directly. Each key goes through small readers that write their output only on
 * success, so whatever the output held beforehand is the fallback. Values are stored first; the
 * parts that depend on them are then released, reloaded or resized, ending with the main camera.
 */
#include "src/core/GameSettings.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstring>

#include "netgame/VoiceChat.h"
#include "src/core/DebugLog.h"
#include "src/touch/TouchLayout.h"
#include "src/core/Game.h"
#include "src/core/GameSteps.h"
#include "src/core/RenderOptions.h"
#include "src/renderer/ReflectionPass.h"
#include "src/renderer/ShadowMap.h"
#include "src/renderer/WaterLevel.h"
#include "src/skel/apple/MainThread.h"
#include "src/voice/VoiceChatClient.h"

int32_t GameSettings::waterQuality = 0;
int32_t GameSettings::reflectionQuality = 0;
int32_t GameSettings::shadowQuality = 0;
float GameSettings::drawDistanceFactor = 0.9f;
int32_t GameSettings::screenEffect = 0;
float GameSettings::camSensX = 1.0f;
float GameSettings::camSensY = 1.0f;
float GameSettings::aimCamSensX = 1.0f;
float GameSettings::aimCamSensY = 1.0f;
bool GameSettings::carControlMode = false;

// These values repeat the initialisers above and must be changed together with them. The frame
// limit and the resolution scale live outside this struct and keep their values.
void GameSettings::Reset()
{
    waterQuality = reflectionQuality = shadowQuality = 0;
    drawDistanceFactor = 0.9f;
    screenEffect = 0;
    camSensX = camSensY = aimCamSensX = aimCamSensY = 1.0f;
    carControlMode = false;
}

namespace {

// Both bounds are exact in a double, so a truncated value that passes them fits an int32_t and the
// cast in ReadInt is well defined.
constexpr double kIntMin = -2147483648.0;
constexpr double kIntMax = 2147483647.0;

// A number under key within [low, high] (integers are truncated first). Absent keys
// are logged only when required; anything else unusable is logged and refused.
bool ReadNumber(const nlohmann::json& settings, const char* key, bool required, bool integer, double low,
                double high, double* out)
{
    const auto it = settings.find(key);
    if (it == settings.end()) {
        if (required)
            DebugLog("[Error]: settings: \"%s\" missing; kept\n", key);
        return false;
    }
    if (!it->is_number()) {
        DebugLog("[Error]: settings: \"%s\" is not a number; ignored\n", key);
        return false;
    }
    double value = it->get<double>();
    // Truncating before the range check lets 200.9 pass a maximum of 200 as 200, while 0.9 becomes
    // 0 and fails a minimum of 1.
    if (integer)
        value = std::trunc(value);
    if (!std::isfinite(value) || value < low || value > high) {
        DebugLog("[Error]: settings: \"%s\" out of range; ignored\n", key);
        return false;
    }
    *out = value;
    return true;
}

bool ReadInt(const nlohmann::json& s, const char* key, bool required, double low, double high, int32_t* out)
{
    double value = 0;
    if (!ReadNumber(s, key, required, true, low, high, &value))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// A switch: a number (non-zero is on) or a JSON Boolean, the form the app's default
// settings text uses for "ssaa", "showspeakers" and "showvoicechat".
bool ReadFlag(const nlohmann::json& s, const char* key, bool required, int32_t* out)
{
    const auto it = s.find(key);
    // Booleans are taken here because ReadNumber refuses them as non-numbers. A numeric switch is
    // truncated, so 0.5 counts as off.
    if (it != s.end() && it->is_boolean()) {
        *out = it->get<bool>() ? 1 : 0;
        return true;
    }
    return ReadInt(s, key, required, kIntMin, kIntMax, out);
}

bool ReadFloat(const nlohmann::json& s, const char* key, bool required, double low, double high, float* out)
{
    double value = 0;
    if (!ReadNumber(s, key, required, false, low, high, &value))
        return false;
    *out = static_cast<float>(value);
    return true;
}

}  // namespace

void ApplyGameSettingsObject(const nlohmann::json& settings)
{
    GameSteps_Note(GameStep::ApplyGameSettingsObject);
    if (!settings.is_object()) {
        DebugLog("[Error]: settings: not a JSON object; all kept\n");
        return;
    }
    // What is not read keeps the current setting; the log shows the values in force.
    int32_t res = static_cast<int32_t>(RenderOptions::resolutionScale * 100.0f + 0.5f);
    // Only the factor is stored, not its index, so -1 stands for "not read" here and in the log.
    int32_t dd = -1;
    int32_t fps = SkelGlobals.maxFps;
    int32_t ssaa = 0, carControls = GameSettings::carControlMode ? 1 : 0;
    const bool haveRes = ReadInt(settings, "res", true, 10, 200, &res);
    ReadInt(settings, "water", true, 0, 10, &GameSettings::waterQuality);
    ReadInt(settings, "refl", true, 0, 10, &GameSettings::reflectionQuality);
    ReadInt(settings, "shad", true, 0, 10, &GameSettings::shadowQuality);
    ReadInt(settings, "dd", true, 0, 3, &dd);
    // 0 would never let a frame run and a negative limit would run one every turn.
    ReadInt(settings, "fps", true, 1, 1000, &fps);
    ReadFlag(settings, "ssaa", true, &ssaa);
    ReadInt(settings, "carcontrols", true, kIntMin, kIntMax, &carControls);
    ReadInt(settings, "effect", true, kIntMin, kIntMax, &GameSettings::screenEffect);
    ReadFloat(settings, "camSensX", true, 0, 100, &GameSettings::camSensX);
    ReadFloat(settings, "camSensY", true, 0, 100, &GameSettings::camSensY);
    ReadFloat(settings, "aimCamSensX", false, 0, 100, &GameSettings::aimCamSensX);
    ReadFloat(settings, "aimCamSensY", false, 0, 100, &GameSettings::aimCamSensY);

    DebugLog("[Debug]: apply settings %d %d %d %d %d %d %d\n", res, GameSettings::waterQuality,
             GameSettings::reflectionQuality, GameSettings::shadowQuality, dd, fps, ssaa);

    // Needs no check: fps began as the current limit and changed only if a valid value was read.
    SkelGlobals.maxFps = fps;
    // Written only when read, since res holds whole percents and writing it back would round the
    // scale in force.
    if (haveRes)
        RenderOptions::resolutionScale = static_cast<float>(res) / 100.0f;
    // ReadInt admits only 0 to 3, so past the -1 test the index stays inside the table; 3 picks
    // 1.1.
    if (dd >= 0)
        GameSettings::drawDistanceFactor = kDrawDistanceFactors[dd];
    GameSettings::carControlMode = carControls != 0;
    SetTouchSteeringMode(GameSettings::carControlMode ? 1 : 0);  // the arrows steer instead of the stick
    // Comes after "res" so that it wins: "res" 100 with "ssaa" on ends at 1.25, not 1.0.
    if (ssaa != 0)
        RenderOptions::resolutionScale = 1.25f;
    // The shadow map is remade at the size of the new "shad" setting.
    GameSteps_Note(GameStep::ShadowMapTarget_Release);
    ShadowMap_OnSettingsChanged();
    // So is the vehicles' environment texture, at the size of the new "refl".
    GameSteps_Note(GameStep::ReflectionTarget_Release);
    ReflectionPass_Destroy();

    // Without a voice client these four keys are not looked at. They share one variable, so each
    // setter must stay behind its own successful read, or it would receive the previous key's
    // value.
    if (CVoiceChatClient* voice = GetVoiceChat()) {
        int32_t value = 0;
        if (ReadInt(settings, "speakervol", false, kIntMin, kIntMax, &value))
            voice->SetSpeakerVolume(value);
        if (ReadInt(settings, "mutemicro", false, kIntMin, kIntMax, &value))
            voice->SetMicAutoMuteSeconds(value);
        if (ReadFlag(settings, "showspeakers", false, &value))
            voice->SetShowSpeakers(value != 0);
        if (ReadFlag(settings, "showvoicechat", false, &value))
            voice->SetVoiceChatEnabled(value != 0);
    }

    // The water's reflection targets and distortion texture follow "refl" as well.
    GameSteps_Note(GameStep::CWaterLevel_LoadDuDvTexture, GameSettings::reflectionQuality >= 2 ? "load" : "release");
    CWaterLevel::LoadDuDvTexture();
    GameSteps_Note(GameStep::CameraSize);
    // Runs last because the camera's size depends on the resolution scale, which "res" and "ssaa"
    // have settled by now.
    Game_ResizeMainCamera(SkelGlobals.width, SkelGlobals.height);
}

bool ApplyGameSettingsText(const char* text)
{
    // Looks at most one byte past the limit: 4096 bytes are accepted, and a result of 4097 means
    // too long without walking the rest.
    const size_t length = text ? strnlen(text, kMaxSettingsJsonSize + 1) : 0;
    if (length > kMaxSettingsJsonSize) {
        DebugLog("[Error]: settings: text longer than %zu bytes; all kept\n", kMaxSettingsJsonSize);
        return false;
    }
    const nlohmann::json settings =
        nlohmann::json::parse(text ? text : "", text ? text + length : nullptr, nullptr, false);
    // With exceptions off, malformed text comes back as a discarded value. The object test is made
    // here too because ApplyGameSettingsObject returns nothing, and the caller needs the false.
    if (settings.is_discarded() || !settings.is_object()) {
        DebugLog("[Error]: settings: not a JSON object; all kept\n");
        return false;
    }
    ApplyGameSettingsObject(settings);
    return true;
}
