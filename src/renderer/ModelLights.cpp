// The lights that model files place on buildings and street furniture: each lit light
// registers its corona (and its light pool on the ground) every frame it is drawn; the
// sun glints on glass catch the sun as coronas; the particle effects become particle
// objects once per entity.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/Matrix.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/ModelLights.h"
#include "src/renderer/ParticleObject.h"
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

constexpr uint32_t kModelLightGlintIdOffset = 33;
constexpr int32_t kModelLightGlintTexture = 0;  // "coronastar"

CVector ModelLightNormalised(const CVector& v)
{
    const float length = v.Magnitude();
    return length > 0.0f ? v * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

// A glint where the sun's light off the effect reaches the camera: its corona 2 units
// toward the camera, as bright and as large as the weather's glint amount says.
void ModelLightSunGlint(const CEntity& entity, uint32_t id, const CVector& at, float glint)
{
    const CVector& camera = gCamera.GetPosition();
    const CVector toCamera = camera - at;
    const float distance = toCamera.Magnitude();
    if (distance <= 0.0f)
        return;
    const CVector toCameraUnit = toCamera * (1.0f / distance);
    const CVector n = ModelLightNormalised(ModelLightNormalised(at - entity.GetPosition()) + toCameraUnit * 2.0f);
    const float d = DotProduct(n, CTimeCycle::GetSunDirection());
    if (!(d < 0.0f))
        return;
    const float strength = std::sqrt(-d) * glint;
    const auto channel = [strength](int32_t core) {
        return static_cast<uint8_t>(std::clamp(strength * float(core + 510) / 3.0f, 0.0f, 255.0f));
    };
    const int32_t* core = CTimeCycle::ms_current.sunCore;
    CCoronas::RegisterCoronaByIndex(id, channel(core[0]), channel(core[1]), channel(core[2]), 255,
                                    at + toCameraUnit * 2.0f, std::sqrt(distance) * glint * 0.5f, 120.0f,
                                    kModelLightGlintTexture, 0, 0.0f, 1.0f, 0, false, false, false);
}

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
        if (effect && effect->kind == kModel2dEffectSunGlint) {
            // A negative amount means no glints. At 0 a glint would be a dark corona of no
            // size: registering it would only take one of the 56 slots from the lights.
            if (CWeather::SunGlare > 0.0f)
                ModelLightSunGlint(*this, identity + uint32_t(i) + kModelLightGlintIdOffset,
                                   MultiplyMatrixVector(m_matrix, CVector(effect->position[0], effect->position[1],
                                                                          effect->position[2])),
                                   CWeather::SunGlare);
            continue;
        }
        if (!effect || effect->kind != kModel2dEffectLight)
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

void CEntity::AddModelParticleEffects()
{
    // The map's emitters: its buildings and dummies, as the start-up walk takes them.
    if (m_flags.particleEffectsAdded || (!IsBuilding() && !IsDummy()))
        return;
    CBaseModelInfo* info = CModelInfo::GetModelInfo(m_modelIndex);
    // A model not loaded yet has no effects to read: its first pre-render adds them.
    if (!info || info->m_num2dEffects == 0)
        return;
    m_flags.particleEffectsAdded = true;
    // The object type of each emitter type; a type beyond the table starts nothing.
    static constexpr int32_t kObjectTypes[7] = {0, 2, 11, 9, 4, 13, 14};
    for (int32_t i = 0; i < info->m_num2dEffects; ++i) {
        const Model2dEffect* effect = reinterpret_cast<const Model2dEffect*>(info->Get2dEffect(i));
        if (!effect || effect->kind != kModel2dEffectParticle || effect->particleType >= std::size(kObjectTypes))
            continue;
        const CVector at = MultiplyMatrixVector(m_matrix, CVector(effect->position[0], effect->position[1],
                                                                  effect->position[2]));
        const uint32_t type = uint32_t(kObjectTypes[effect->particleType]);
        // Kept when far: the map's emitters wait there until the camera comes back.
        if (effect->particleType == 2)
            CParticleObject::SpawnSized(type, at, false, effect->strength);
        else
            CParticleObject::SpawnTowards(type, at, CVector(effect->direction[0], effect->direction[1],
                                                            effect->direction[2]),
                                          false, effect->strength);
    }
}
