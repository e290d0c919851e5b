/*
 * Connects the preview, plate, tint and litter code to the hooks through which other code calls
 * it, and clears the same hooks on removal. Small adapters fit the hooks' signatures to the
 * renderer's functions.
 */
#include "src/renderer/PreviewsAndLitterGame.h"

#include "hud/ModelSnapshots.h"
#include "src/renderer/ModelSnapshot.h"
#include "src/renderer/PlateTextures.h"
#include "src/renderer/Rubbish.h"
#include "src/renderer/TonerTexture.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/VehicleAppearance.h"

namespace {

// Inside a pass the plate waits for the frame's preparation before the next scene.
rw::Texture* GamePlateTexture(uint8_t kind, const char* first, const char* second)
{
    return PlateTextures_CanRenderNow() ? RenderPlateTexture(kind, first, second) : nullptr;
}

rw::Texture* GameTonerTexture(const uint32_t colours[4])
{
    return TonerTexture_Create(colours[0], colours[1], colours[2], colours[3]);
}

void GameBlowAwayRubbish(CVehicle* vehicle) { CRubbish::BlowAwayNearVehicle(vehicle); }

}  // namespace

void PreviewsAndLitter_InstallGameServices(bool install)
{
    ModelSnapshots_SetRenderer(install ? ModelSnapshot_DrawRequest : nullptr);
    // The current set is read, changed and written back, so that hooks belonging to others survive
    // both installing and removing. Only the plate and tint entries are touched here.
    CVehicleAppearanceServices services = VehicleAppearanceServices_Get();
    services.renderPlateTexture = install ? GamePlateTexture : nullptr;
    services.buildTonerTexture = install ? GameTonerTexture : nullptr;
    VehicleAppearanceServices_Set(&services);
    gAutomobileEffectServices.blowAwayRubbish = install ? GameBlowAwayRubbish : nullptr;
}
