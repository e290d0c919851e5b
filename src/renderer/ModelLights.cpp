// The lights that model files place on buildings and street furniture: each lit light
// registers its corona (and its light pool on the ground) every frame it is drawn.

#include <algorithm>
#include <cstdint>

#include "src/core/Clock.h"
#include "src/core/Matrix.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/ModelLights.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/rw/Model2dEffect.h"
#include "src/world/Entity.h"

namespace {

enum : uint8_t {
    kModelLightLineOfSight = 0x1,
    kModelLightSwitch = 0x8,
    kModelLightNearFade = 0x10,
    kModelLightDayOnly = 0x20,
    kModelLightNightOnly = 0x40,
};

bool ModelLightNight(uint8_t hour) { return hour < 7 || hour >= 19; }

// Types 2 and 3 flicker off in short windows chosen by the entity's seed.
bool ModelLightFlickerWindow(uint32_t now, uint16_t seed) { return ((now ^ seed) & 0x60) == 0; }
bool ModelLightSparseWindow(uint32_t now, uint16_t seed) { return ((now ^ (uint32_t(seed) << 3)) & 0x60) == 0; }

}  // namespace

bool ModelLight_IsLit(uint8_t flashType, int32_t index, uint8_t hour, uint32_t now, uint16_t seed, float wetness,
                      bool* flickerWindow)
{
    const bool night = ModelLightNight(hour);
    bool window = false;
    bool lit;
    switch (flashType) {
    case 0: lit = true; break;
    case 1: lit = night; break;
    case 2:
    case 3:
        window = ModelLightFlickerWindow(now, seed);
        lit = !(window && ((now >> 11) & 3) == (seed & 3u));
        if (flashType == 3 && !(hour > 18 || hour < 7 || wetness > 0.5f))
            lit = false;
        break;
    case 4:
    case 5: lit = ((now + uint32_t(index) * 128u) & 0x200) != 0 && (flashType == 4 || night); break;
    case 6:
    case 7: lit = ((now + uint32_t(index) * 256u) & 0x400) != 0 && (flashType == 6 || night); break;
    case 8:
    case 9: lit = ((now + uint32_t(index) * 512u) & 0x800) != 0 && (flashType == 8 || night); break;
    case 10:
    case 11:
        window = ModelLightSparseWindow(now, seed);
        lit = seed >= 17 || !(window && (now & 0x1800) == 0);
        if (flashType == 11 && !night)
            lit = false;
        break;
    default: lit = false; break;
    }
    if (flickerWindow)
        *flickerWindow = window && (flashType == 2 || flashType == 3 || flashType == 10 || flashType == 11);
    return lit;
}

void CEntity::ProcessModelLights()
{
    if (!m_flags.isVisible || m_flags.hasBeenDamaged || m_matrix.at.z < 0.96f)
        return;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(m_modelIndex);
    if (!info)
        return;
    const uint8_t hour = CClock::GetHours();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const uint32_t identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    for (int32_t i = 0; i < info->m_num2dEffects; ++i) {
        const Model2dEffect* effect = reinterpret_cast<const Model2dEffect*>(info->Get2dEffect(i));
        if (!effect || effect->kind != 0)
            continue;
        bool window = false;
        bool lit = ModelLight_IsLit(effect->coronaShowMode, i, hour, now, m_randomSeed, CWeather::Wetness, &window);
        if ((effect->flags & kModelLightDayOnly) && ModelLightNight(hour))
            lit = false;
        if ((effect->flags & kModelLightNightOnly) && !ModelLightNight(hour))
            lit = false;
        if (effect->flags & kModelLightSwitch) {
            m_flags.noRender = !lit;
            return;
        }
        const CVector position = MultiplyMatrixVector(m_matrix, CVector(effect->position[0], effect->position[1], effect->position[2]));
        const bool fading = !lit && window;
        if (lit || fading)
            CCoronas::RegisterCorona(identity + uint32_t(i), lit ? effect->colour[0] : 0, lit ? effect->colour[1] : 0,
                                     lit ? effect->colour[2] : 0, 255, position, effect->coronaSize * 0.5f,
                                     effect->coronaFarDistance, effect->coronaTexture,
                                     static_cast<int8_t>(effect->flareKind), 0.0f, 1.0f, effect->coronaReflection,
                                     (effect->flags & kModelLightLineOfSight) != 0, false,
                                     (effect->flags & kModelLightNearFade) != 0);
        const float size = effect->shadowSize;
        if (size <= 0.0f || (!lit && !fading))
            continue;
        const float scale = CTimeCycle::ms_current.spriteBrightness * float(effect->shadowColourMultiplier) / 255.0f;
        const auto channel = [&](uint8_t c) { return lit ? static_cast<uint8_t>(std::min(255.0f, float(c) * scale)) : 0; };
        CShadows::StoreStaticShadow(identity + uint32_t(i), static_cast<uint8_t>(ShadowBlend::Add),
                                    effect->shadowTexture, position, 0.0f, size, size, 0.0f,
                                    static_cast<int16_t>(lit ? 128 : 0), channel(effect->colour[0]),
                                    channel(effect->colour[1]), channel(effect->colour[2]), 15.0f, 1.0f, 40.0f, 0.0f,
                                    false);
    }
}
