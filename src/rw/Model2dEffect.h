#pragma once
// 2D effects of a geometry (extension 0x253F2F8): the lights with their coronas and
// shadows that model files place on buildings. Only lights are kept; the other kinds
// are skipped. The model infos hand the records out as their C2dEffect.

#include <cstdint>

namespace rw {
struct Geometry;
struct Texture;
}  // namespace rw

enum : uint32_t { kModel2dEffectPluginId = 0x253F2F8 };

struct Model2dEffect {
    float position[3];
    uint8_t colour[4];  // R, G, B, A
    uint8_t kind;       // 0: light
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
