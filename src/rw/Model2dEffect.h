#pragma once
// 2D effects of a geometry (extension 0x253F2F8): what model files place on buildings.
// Kept: lights with their coronas and shadows (kind 0), particle emitters (1), ped effects
// (2: spots a passer-by may walk over to), ped use points (3) and sun glints (4); the other
// kinds are skipped. The model infos hand the records out as their C2dEffect.

#include <cstdint>

namespace rw {
struct Geometry;
struct Texture;
}  // namespace rw

enum : uint32_t { kModel2dEffectPluginId = 0x253F2F8 };

enum : uint8_t {
    kModel2dEffectLight = 0,
    kModel2dEffectParticle = 1,
    kModel2dEffectPed = 2,
    kModel2dEffectUsePoint = 3,
    kModel2dEffectSunGlint = 4,
};

// Each kind fills the fields it has; the others stay zero.
struct Model2dEffect {
    float position[3];  // in the model's space
    uint8_t colour[4];  // R, G, B, A
    uint8_t kind;
    float coronaFarDistance;
    float pointLightRange;
    float coronaSize;
    float shadowSize;
    uint8_t coronaShowMode;
    uint8_t coronaReflection;
    uint8_t flareKind;
    uint8_t shadowColourMultiplier;
    uint8_t flags;
    rw::Texture* coronaTexture;  // one reference each, or null
    rw::Texture* shadowTexture;
    // Particle: the emitter's type (0 to 6 spawn something), direction and strength.
    // Use point: the direction its user faces, in the model's space, and its type (0 to 5).
    // Ped effect: the direction a ped there faces, its behaviour (0 stand and look, 1 look
    // a while longer) and the chance a passer-by notices it (0 to 255).
    uint32_t particleType;
    float direction[3];
    float strength;
    uint8_t usePointType;
    uint8_t pedBehaviour;
    uint8_t pedProbability;
};

struct Model2dEffectList {
    Model2dEffect** begin;
    Model2dEffect** end;
    Model2dEffect** capacity;
    int32_t Count() const { return int32_t(end - begin); }
};

bool Model2dEffect_PluginAttach();
// The geometry's list; null for a null geometry, one without effects, or while the
// extension is not registered.
Model2dEffectList* RpGeometryGet2dFx(const rw::Geometry* geometry);
