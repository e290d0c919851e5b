#pragma once
// What the vehicle pipeline reads of its neighbours: the entity code's two material
// extensions (the reflection intensity and coefficient), the world renderer's vehicle
// reflection texture and the vehicle code's late-round mark on added parts. One seam: the
// game installs its answers at start-up (CustomPipelines_InstallGameServices) and tests
// set their own. The default object answers "nothing there" (no extensions, no mark) but
// for the reflection pass's texture.
// mainThread only.

#include <cstdint>

namespace rw {
struct Atomic;
struct Material;
struct Texture;
}  // namespace rw

class CustomPipelineServices {
public:
    virtual ~CustomPipelineServices() = default;

    // True when the material carries both extensions; intensity is the first one's
    // fifth byte (0 to 255), coefficient the second one's first float.
    virtual bool MaterialReflection(rw::Material* material, uint8_t& intensity, float& coefficient);
    // Bound to texture stage 2 while reflections are on; null binds the white texture.
    virtual rw::Texture* VehicleReflectionTexture();
    // Parts the vehicle code adds carry the mark; they are drawn in the alpha list's
    // second round.
    virtual bool IsLateRoundPart(rw::Atomic* atomic);
};

// Null restores the default.
void CustomPipelines_SetServices(CustomPipelineServices* services);
CustomPipelineServices& CustomPipelines_GetServices();
// The game's services (RendererGame.cpp), with the vehicle pipeline the vehicles' extra
// atomics are given.
void CustomPipelines_InstallGameServices(bool on);
