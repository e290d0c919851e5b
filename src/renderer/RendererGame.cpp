// The game's RendererServices: the scan leaves the local player's vehicle to the
// first-person pass while the camera looks from its seat. Every other answer is the
// default's, which already reads the game camera, the frustum, occlusion and streaming.

#include "src/core/PlayerInfo.h"
#include "src/renderer/RendererServices.h"
#include "src/vehicles/Vehicle.h"

namespace {

class GameRendererServices final : public RendererServices {
public:
    CEntity* LocalPlayerVehicle() override { return GetLocalPlayerVehicle(); }
};

GameRendererServices gGameRendererServices;

}  // namespace

void Renderer_InstallGameServices(bool on) { RendererServices_Set(on ? &gGameRendererServices : nullptr); }
