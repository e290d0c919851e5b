#pragma once
// Two optional per-material extensions of streamed models: an environment-reflection
// setting and a specular setting. Their records live in two pools of 8192; a material
// holds a pointer to its record (null without one). They are read and written with the
// material's extension chunk, copied with the material and freed with it. mainThread only.

#include <cstdint>

namespace rw {
struct Material;
struct Texture;
}  // namespace rw

enum : uint32_t {
    kReflectionMaterialPluginId = 0x0253F2FC,
    kSpecularMaterialPluginId = 0x0253F2F6,
};
enum : int32_t { kMaterialEffectPoolSize = 8192 };

struct CReflectionMaterialRecord {
    int8_t scaleX, scaleY;    // in eighths
    int8_t offsetX, offsetY;  // in eighths
    uint8_t intensity;        // in 255ths
    uint8_t unused[3];
    rw::Texture* texture;  // always null as read
};

struct CSpecularMaterialRecord {
    float level;
    rw::Texture* texture;  // one reference held; a name without a raster as read
};

// Registers both plugins with their stream callbacks; once, before the engine opens.
bool RegisterMaterialEffectPlugins();
CReflectionMaterialRecord* GetReflectionRecord(const rw::Material* material);
CSpecularMaterialRecord* GetSpecularRecord(const rw::Material* material);
// Records in use in each pool (tests: none may outlive its material).
int32_t MaterialEffects_ReflectionRecordsInUse();
int32_t MaterialEffects_SpecularRecordsInUse();
