// The running game's links to the shadows and coronas; a car's light behind an occluder is
// left unlit. The sun glints on cars' bodies.
#include "src/renderer/ShadowsAndCoronasGame.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "src/camera/Camera.h"
#include "src/core/GameSettings.h"
#include "src/renderer/BoxOcclusion.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/Antennas.h"
#include "src/renderer/SpecialFX.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/renderer/WeatherServices.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/VehicleAppearance.h"

namespace {

// The corona call of a car: its flag bytes are line of sight, trail and near fade; the
// second size is the depth bias. Headlights pass the cosine of their facing as the size,
// negative when they face the camera: its magnitude is the size.
void CarRegisterCorona(CVehicle*, const CAutomobileCorona& k)
{
    // A light behind an occluder's box is not lit for this frame.
    if (CBoxOcclusion::IsPointHidden(k.position, std::fabs(k.size)))
        return;
    CCoronas::RegisterCoronaByIndex(k.id, k.r, k.g, k.b, k.a, k.position, std::fabs(k.size), k.drawDistance,
                                    k.texture, static_cast<int8_t>(k.flare), k.angle, k.secondSize, 0,
                                    k.flags[0] != 0, k.flags[1] != 0, k.flags[2] != 0);
}

// The turn lights: texture 4, angle 50, second size 0.3.
void CarRegisterEntityCorona(CAutomobile* car, uint32_t id, uint8_t r, uint8_t g, uint8_t b, uint8_t a,
                             const CVector& offset, float size, float drawDistance)
{
    CCoronas::RegisterCoronaOnEntity(id, car, r, g, b, a, offset, 4, size, drawDistance, 50.0f, 0.3f, 0, 0, false,
                                     false, false);
}

void CarUpdateCoronaPosition(uint32_t id, const CVector& position)
{
    CCoronas::UpdateCoronaPosition(id, position, 50.0f * GameSettings::drawDistanceFactor, 0.0f);
}

// The red pool behind the car and the neon ("shad_exp") are culled 4 units behind the
// camera, the white pools 7.
void CarStoreLightShadow(CVehicle* car, uint32_t, const CVector& centre, float frontX, float frontY, float sideX,
                         float sideY, uint8_t r, uint8_t g, uint8_t b, const char* texture)
{
    const float margin = texture && std::strcmp(texture, "shad_exp") == 0 ? 4.0f : 7.0f;
    CShadows::StoreVehicleLightShadow(car, CShadows::FindTexture(texture), centre, r, g, b, frontX, frontY, sideX,
                                      sideY, margin);
}

// Ground shadows of cars and bikes only with the shadow setting at 1 (higher ones draw the
// sun's shadow map instead).
void CarStoreVehicleShadow(CVehicle* vehicle, int32_t kind, float bikeLean)
{
    if (GameSettings::shadowQuality == 1)
        CShadows::StoreShadowForVehicle(vehicle, kind, bikeLean);
}

CVector CarCameraPosition() { return gCamera.GetPosition(); }

float CarDrawDistanceFactor() { return GameSettings::drawDistanceFactor; }

void CarAddPointLight(const CVector& position, float radius, float r, float g, float b)
{
    AddPointLight(0, 0, 0, position, CVector(0.0f, 0.0f, 0.0f), radius, r, g, b);
}

int32_t CarCameraLookDirection() { return gCamera.GetLookDirection(); }

CVector CarCameraFront() { return gCamera.ActiveCam().front; }

// No rain on a car where the camera's or the player's zone keeps it off.
bool CarRainReaches(const CAutomobile*) { return !Weather_Services().NoRainZone(); }

// The sun glare on a car's body: the weather's sun-glare amount, the time cycle's sun and
// the camera.
bool CarGlareView(CVehicleGlareView* out)
{
    out->camera = gCamera.GetPosition();
    out->sunDirection = CTimeCycle::GetSunDirection();
    for (int i = 0; i < 3; ++i)
        out->sunColour[i] = static_cast<uint8_t>(std::clamp(CTimeCycle::ms_current.sunCore[i], 0, 255));
    out->strength = CWeather::SunGlare;
    return true;
}

void CarGlareCorona(uint32_t id, const uint8_t rgba[4], const CVector& position, float size, float distance)
{
    CCoronas::RegisterCoronaByIndex(id, rgba[0], rgba[1], rgba[2], rgba[3], position, size, distance, 0, 0, 0.0f,
                                    0.0f, 0, false, false, false);
}

}  // namespace

void ShadowsAndCoronas_InstallGameServices(bool on)
{
    TimeCycle_SetSunShadowSink(on ? CShadows::SetSunShadowVectors : nullptr);
    CAutomobileEffectServices& fx = gAutomobileEffectServices;
    fx.registerCorona = on ? CarRegisterCorona : nullptr;
    fx.registerEntityCorona = on ? CarRegisterEntityCorona : nullptr;
    fx.updateCoronaPosition = on ? CarUpdateCoronaPosition : nullptr;
    fx.storeLightShadow = on ? CarStoreLightShadow : nullptr;
    fx.storeVehicleShadow = on ? CarStoreVehicleShadow : nullptr;
    fx.cameraPosition = on ? CarCameraPosition : nullptr;
    fx.drawDistanceFactor = on ? CarDrawDistanceFactor : nullptr;
    fx.addBrightLight = on ? CSpecialFX::AddBrightLight : nullptr;
    fx.registerAntenna = on ? CAntennas::RegisterOne : nullptr;
    fx.addPointLight = on ? CarAddPointLight : nullptr;
    fx.cameraLookDirection = on ? CarCameraLookDirection : nullptr;
    fx.cameraFront = on ? CarCameraFront : nullptr;
    fx.rainReaches = on ? CarRainReaches : nullptr;
    CVehicleAppearanceServices appearance = VehicleAppearanceServices_Get();
    appearance.glareView = on ? CarGlareView : nullptr;
    appearance.registerCorona = on ? CarGlareCorona : nullptr;
    VehicleAppearanceServices_Set(&appearance);
}
