// The game's RendererServices: the scan leaves the local player's vehicle to the
// first-person pass while the camera looks from its seat. Every other answer is the
// default's, which already reads the game camera, the frustum, occlusion and streaming.
// The custom pipelines' services: the vehicle meshes' reflection from the models'
// material records, the reflection pass's texture, the extra atomics' late round, and
// the vehicle pipeline given to those atomics.

#include "src/core/PlayerInfo.h"
#include "src/renderer/CustomPipelineServices.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/ReflectionPass.h"
#include "src/renderer/RendererServices.h"
#include "src/rw/MaterialEffects.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAppearance.h"

namespace {

class GameRendererServices final : public RendererServices {
public:
    CEntity* LocalPlayerVehicle() override { return GetLocalPlayerVehicle(); }
};

GameRendererServices gGameRendererServices;

class GamePipelineServices final : public CustomPipelineServices {
public:
    bool MaterialReflection(rw::Material* material, uint8_t& intensity, float& coefficient) override
    {
        const CReflectionMaterialRecord* reflection = GetReflectionRecord(material);
        const CSpecularMaterialRecord* specular = GetSpecularRecord(material);
        if (!reflection || !specular)
            return false;
        intensity = reflection->intensity;
        coefficient = specular->level;
        return true;
    }
    rw::Texture* VehicleReflectionTexture() override { return ReflectionPass_GetTexture(); }
    bool IsLateRoundPart(rw::Atomic* atomic) override { return VehicleAppearance_IsLateRoundPart(atomic); }
};

GamePipelineServices gGamePipelineServices;

}  // namespace

void Renderer_InstallGameServices(bool on) { RendererServices_Set(on ? &gGameRendererServices : nullptr); }

void CustomPipelines_InstallGameServices(bool on)
{
    CustomPipelines_SetServices(on ? &gGamePipelineServices : nullptr);
    CVehicleAppearanceServices appearance = VehicleAppearanceServices_Get();
    appearance.setVehiclePipeline = on ? VehiclePipeline_Attach : nullptr;
    VehicleAppearanceServices_Set(&appearance);
}
