// The game's WeatherServices: the camera, the local player, the time cycle, the world's
// line and ground queries, the attribute zones and the audio answer from the real
// objects, the particles go to the particle pool, whose textures give the rain streaks'.

#include "src/renderer/WeatherGame.h"

#include <cmath>

#include "src/audio/DMAudio.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/Game.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/Particle.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/WeatherServices.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColPoint.h"

namespace {

// The attribute zones' no-rain bit.
constexpr int32_t kWeatherNoRainAttribute = 8;

// Holds no state: each answer is read from the game's objects at the moment of the call, and the
// two views go back by value, so a view kept across frames goes stale instead of following the
// game. Random and ScreenSize are not overridden, so the base class answers those even while this
// object is installed.
class GameWeatherServices final : public WeatherServices {
public:
    WeatherCameraView Camera() override
    {
        WeatherCameraView view;
        view.position = gCamera.GetPosition();
        view.front = gCamera.GetForward();
        view.right = gCamera.matrix.right;
        // The view's up direction comes from the matrix row named at, not from a row named up;
        // swapping them would tilt whatever is placed with view.up.
        view.up = gCamera.matrix.at;
        // Negating x makes the angle grow anticlockwise from +y: front (0, 1) gives 0, front (-1,
        // 0) gives atan2(1, 0), about 1.57, and front (1, 0) gives about -1.57.
        view.heading = std::atan2(-view.front.x, view.front.y);
        view.activeMode = static_cast<int16_t>(gCamera.ActiveMode());
        // With no target, hasTarget stays false and targetPosition stays at the origin, so a
        // reader must test the flag before using the position.
        if (CEntity* target = gCamera.ActiveCam().targetEntity) {
            view.hasTarget = true;
            view.targetPosition = target->GetPosition();
        }
        view.firstPersonLookingForward = gCamera.IsFirstPersonLookingForward();
        view.firstPersonLookingAside = gCamera.IsFirstPersonLookingAside();
        return view;
    }

    WeatherPlayerView Player() override
    {
        WeatherPlayerView view;
        if (CPlayerPed* ped = GetLocalPlayerPed()) {
            view.pedExists = true;
            view.pedPosition = ped->GetPosition();
        }
        // The roof flag means something only together with inVehicle; on foot both keep their
        // default of false.
        if (CVehicle* vehicle = GetLocalPlayerVehicle()) {
            view.inVehicle = true;
            view.vehicleHasClosedRoof = vehicle->HasClosedRoof();
        }
        view.speed = GetLocalPlayerSpeed();
        return view;
    }

    int32_t CurrentArea() override { return CGame::currArea; }

    bool NoRainZone() override
    {
        // Either position is enough. The camera is tested first, and without a player ped it alone
        // decides. The mask picks one bit out of the zone's attributes: 12 & 8 is non-zero and
        // stops the rain, 7 & 8 is 0 and does not.
        const CVector& camera = gCamera.GetPosition();
        if (CAttributeZones::FindAttributesForCoors(camera.x, camera.y, camera.z) & kWeatherNoRainAttribute)
            return true;
        if (!GetLocalPlayerPed())
            return false;
        const CVector player = GetLocalPlayerPosition();
        return (CAttributeZones::FindAttributesForCoors(player.x, player.y, player.z) & kWeatherNoRainAttribute) != 0;
    }

    bool ProcessVerticalLine(const CVector& point, float endZ, float& hitZ) override
    {
        CColPoint contact;
        CEntity* entity = nullptr;
        // The call needs somewhere to put the entity it hit, but only the contact height is passed
        // on. On a miss hitZ is left untouched, so the caller must check the result first.
        if (!CWorld::ProcessVerticalLine(point, endZ, contact, entity, true, false, false, true, false, false,
                                         nullptr))
            return false;
        hitZ = contact.point.z;
        return true;
    }

    float FindGroundZFor3DCoord(float x, float y, float z, bool& found) override
    {
        return CWorld::FindGroundZFor3DCoord(x, y, z, &found);
    }

    float SunDirectionZ() override { return CTimeCycle::IsLoaded() ? CTimeCycle::GetSunDirection().z : 0.0f; }
    // The time cycle's covered counter: streaks thin out while the camera is covered.
    int32_t RainStreakValue() override
    {
        // The base class name must stay in the fallback: an unqualified call would come back to
        // this override and recurse without end while the time cycle is not loaded.
        return CTimeCycle::IsLoaded() ? CTimeCycle::ms_current.coveredCounter : WeatherServices::RainStreakValue();
    }

    void AddParticle(int32_t kind, const CVector& position, const CVector& velocity, float size,
                     const uint8_t* colour) override
    {
        // AddParticleEx is given a colour value, not a pointer, so a null colour becomes an empty
        // RwRGBA8 here.
        const RwRGBA8 rgba = colour ? RwRGBA8{colour[0], colour[1], colour[2], colour[3]} : RwRGBA8{};
        CParticle::AddParticleEx(kind, position, velocity, rgba, 0, 0, 0, size);
    }
    void RemoveAllParticlesOfKind(int32_t kind) override { CParticle::RemoveParticlesOfKind(kind); }
    float ParticleSinTable(int32_t i) override { return CParticle::SinTable(i); }
    float ParticleCosTable(int32_t i) override { return CParticle::CosTable(i); }
    rw::Raster* RainStreakRaster() override { return CParticle::RainStreakRaster(); }

    int32_t CreateAudioEntity(int32_t kind, int32_t) override
    {
        // The owner argument is dropped and the entity is created with a null owner. The returned
        // slot is what the two methods below expect.
        return DMAudio::Instance().CreateAudioEntity(kind, nullptr);
    }
    void SetAudioEntityActive(int32_t slot, bool active) override
    {
        DMAudio::Instance().SetAudioEntityActive(slot, active);
    }
    void QueueEntitySound(int32_t slot, int32_t event, float parameter) override
    {
        DMAudio::Instance().QueueEntitySound(slot, event, parameter);
    }
};

// Lives as long as the program, so the pointer handed to Weather_SetServices does not dangle.
GameWeatherServices gGameWeatherServices;

}  // namespace

void Weather_InstallGameServices(bool install)
{
    // Removal happens only while this object is the one installed; services that someone else has
    // set since then are left in place.
    if (install)
        Weather_SetServices(&gGameWeatherServices);
    else if (&Weather_Services() == &gGameWeatherServices)
        Weather_SetServices(nullptr);
}
