// The particles in the running game: the world's answers (timer, camera, clock, weather,
// line tests) and the hooks through which the car, the rotor, ped damage, fires and the
// weather add particles.

#include <cstring>

#include "gl3/Device.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Raster.h"
#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/FireManager.h"
#include "src/core/Game.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/core/Random.h"
#include "src/peds/Explosion.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/Weapon.h"
#include "src/renderer/ExplosionEffects.h"
#include "src/renderer/Particle.h"
#include "src/renderer/ParticleObject.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/AutomobileDamage.h"
#include "src/vehicles/Rotor.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

namespace {

// Connects the particle system to the running game in both directions.
// Particle_InstallGameServices fills the tables through which particles and particle objects ask
// for time, camera, wind, ground and sound. Particle_InstallGameSeams hands the vehicle, rotor,
// weapon and ped damage code the functions that add particles or splash objects for them. Those
// functions are mostly thin adapters that convert colours and argument order, while the tank's
// shot builds a whole effect of its own. Passing false to either installer clears the entries it
// sets.
RwRGBA8 ParticleColourFromWord(uint32_t rgba)
{
    // Red sits in the top byte: 0x10203040 gives red 0x10, green 0x20, blue 0x30 and alpha 0x40.
    // The casts keep just the low 8 bits of each shift.
    return RwRGBA8{uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
}

RwRGBA8 ParticleColourFromBytes(const uint8_t* colour)
{
    // A null colour becomes all zeros, alpha included, so callers need no check of their own.
    return colour ? RwRGBA8{colour[0], colour[1], colour[2], colour[3]} : RwRGBA8{};
}

}  // namespace

void Particle_InstallGameServices(bool install)
{
    if (!install) {
        // Both tables are replaced whole, so an entry added to either struct later is cleared here
        // without further work.
        CParticle::ms_services = CParticleServices{};
        CParticleObject::ms_services = CParticleObjectServices{};
        return;
    }
    CParticleObjectServices& objects = CParticleObject::ms_services;
    objects.createAudioEntity = [](int32_t type, void* owner) { return DMAudio::Instance().CreateAudioEntity(type, owner); };
    objects.setAudioEntityActive = [](int32_t id, bool active) { DMAudio::Instance().SetAudioEntityActive(id, active); };
    objects.destroyAudioEntity = [](int32_t id) { DMAudio::Instance().DestroyAudioEntity(id); };
    CParticleServices& s = CParticle::ms_services;
    // The particle objects are reached through the particle services, so they are updated and
    // reset only by whoever calls these two entries.
    s.updateParticleObjects = CParticleObject::UpdateAll;
    s.initialiseParticleObjects = CParticleObject::Initialise;
    s.paused = [] { return CTimer::GetIsPaused(); };
    s.timeMs = [] { return CTimer::GetTimeInMilliseconds(); };
    s.frameCounter = [] { return CTimer::GetFrameCounter(); };
    s.timeStep = [] { return CTimer::GetTimeStep(); };
    s.cameraPosition = [] { return gCamera.GetPosition(); };
    s.cameraAverageSpeed = [] { return gCamera.averageSpeed; };
    s.cameraLookDirection = [] { return gCamera.GetLookDirection(); };
    s.currentArea = [] { return CGame::currArea; };
    s.wind = [] { return CWeather::Wind; };
    s.clock = [](int32_t* hour, int32_t* minute) {
        *hour = CClock::GetHours();
        *minute = CClock::GetMinutes();
    };
    s.screenSize = [](float* width, float* height) {
        // Without a camera or frame buffer the outputs stay untouched, so the caller must set both
        // to usable values before the call.
        if (gCamera.rwCamera && gCamera.rwCamera->frameBuffer) {
            int32_t w = 0, h = 0;
            rw::gl3::screenSpaceSize(gCamera.rwCamera, &w, &h);
            *width = float(w);
            *height = float(h);
        }
    };
    s.localPlayerWeaponType = [] {
        CPlayerPed* ped = GetLocalPlayerPed();
        // With no local player the answer is weapon type 0.
        return ped ? ped->GetWeapon().m_type : 0;
    };
    s.verticalLine = [](const CVector& from, float endZ, bool vehicles, float* hitZ) {
        CColPoint contact;
        CEntity* entity = nullptr;
        // hitZ is written on a hit alone; after false it still holds what the caller put there.
        if (!CWorld::ProcessVerticalLine(from, endZ, contact, entity, true, vehicles, false, false, true, false,
                                         nullptr))
            return false;
        *hitZ = contact.point.z;
        return true;
    };
    s.addBloodPool = [](const CVector& at, float frontX, float sideY, uint32_t lifeMs) {
        CShadows::AddPermanentShadow(static_cast<uint8_t>(ShadowBlend::Darken), CShadows::FindTexture("bloodpool_64"), at,
                                     frontX, 0.0f, 0.0f, sideY, 255, 255, 0, 0, 4.0f, lifeMs);
    };
    // The shells' clinks where they land (the sound bank's ids).
    s.playSound = [](int32_t sound, const CVector& at) { PlayScriptSoundAt(static_cast<int16_t>(sound), at); };
    // Unlike the line test above, this one writes groundZ even when nothing was found, so the
    // return value decides whether the height means anything.
    s.groundZ = [](const CVector& at, float* groundZ) {
        bool found = false;
        *groundZ = CWorld::FindGroundZFor3DCoord(at.x, at.y, at.z, &found);
        return found;
    };
}

namespace {

void CarParticle(int32_t type, const CVector& position, const CVector& velocity, float size, int32_t startFrame,
                 uint32_t lifeMs, uint32_t colour)
{
    CParticle::AddParticleEx(type, position, velocity, ParticleColourFromWord(colour), 0, 0, startFrame, size,
                             int32_t(lifeMs));
}

// Debris in the car's paint from the vehicle colour table; an unknown colour takes the
// kind's own.
void CarDamageParticle(int32_t type, const CVector& at, const CVector& velocity, float size, int32_t colourIndex,
                       int32_t rotationSpeed, int32_t startFrame)
{
    // The check has to come before the table is indexed, since colourIndex arrives straight from
    // the caller.
    if (!CVehicleModelInfo::IsKnownColour(colourIndex)) {
        CParticle::AddParticle(type, at, velocity, size, rotationSpeed, 0, startFrame);
        return;
    }
    const uint8_t* c = CVehicleModelInfo::ColourTable[colourIndex];
    // The paint supplies red, green and blue; alpha is fixed at 255.
    CParticle::AddParticleEx(type, at, velocity, RwRGBA8{c[0], c[1], c[2], 255}, rotationSpeed, 0, startFrame, size);
}

void RotorParticle(int32_t kind, const CVector& position, const CVector& velocity, float size, const uint8_t* colour,
                   int32_t rotationSpeed, int32_t rotationAngle, int32_t startFrame)
{
    CParticle::AddParticleEx(kind, position, velocity, ParticleColourFromBytes(colour), rotationSpeed, rotationAngle,
                             startFrame, size);
}

void PedDamageParticle(int32_t kind, const CVector& position, const CVector& velocity, float size)
{
    CParticle::AddParticle(kind, position, velocity, size);
}

// Rain reaches the lens of a player looking out of an open boat.
void BoatCameraRainDrop(int32_t limit)
{
    // The rain test is made at each call, so the hook can stay installed in dry weather and simply
    // adds nothing.
    if (CWeather::Rain > 0.0f)
        CParticle::AddLensDropOnScreen(limit);
}

void BoatSplashObject(int32_t type, const CVector& position)
{
    CParticleObject::SpawnAtPoint(static_cast<uint32_t>(type), position, true);
}

bool PlayerLooksThroughOwnEyes() { return gCamera.ActiveMode() == 16; }

// The result runs from 0 up to 65535/65536, so it never reaches 1.
float TankShotRandom() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// The tank's shell: its blast where it lands, a trail of puffs along its way, the muzzle's
// flash and three puffs of smoke at the muzzle.
void TankShot(CAutomobile* tank, const CVector& muzzle, const CVector& target)
{
    constexpr uint32_t kTankShellExplosion = 10;
    CExplosion::AddExplosion(nullptr, GetLocalPlayerPed(), kTankShellExplosion, target, 0, true, -1.0f);
    const CVector way = target - muzzle;
    // One puff for every 4 units: a 40 unit shot gets 10, at 0, 4 and so on up to 36, which leaves
    // the target itself to the blast. Under 4 units puffs is 0 and the loop does not run, so the
    // division by puffs inside it never meets a zero.
    const int32_t puffs = static_cast<int32_t>(way.Magnitude() * 0.25f);
    for (int32_t k = 0; k < puffs; ++k)
        CParticle::AddParticle(55, muzzle + way * (static_cast<float>(k) / static_cast<float>(puffs)),
                               CVector(0.0f, 0.0f, 0.0f), 0.1f);
    CVector u = way;
    u.Normalise();
    for (int32_t k = 0; k < 15; ++k) {
        // Speed and size both scale with f, so the puffs that travel furthest are also the
        // biggest. At k = 14 f is about 0.93, which gives a speed of 0.28 to 0.93 and a size of
        // 0.47 to 1.4.
        const float f = static_cast<float>(k) / 15.0f;
        const float speed = f * (0.3f + 0.7f * TankShotRandom());
        CParticle::AddParticle(18, muzzle, u * speed, f * (0.5f + TankShotRandom()));
    }
    CVector start = muzzle;
    int32_t life = 250;
    // A moving tank would drive into its own smoke, so the smoke starts five steps of movement
    // ahead and lives half as long. At a speed of 0.1 the shift is 0.5 units. Height is left
    // alone, and a null tank counts as standing still.
    if (tank && tank->m_moveSpeed.Magnitude() > 0.08f) {
        start += CVector(tank->m_moveSpeed.x * 5.0f, tank->m_moveSpeed.y * 5.0f, 0.0f);
        life = 125;
    }
    // Each puff further along the barrel's line is smaller: 0.4 at the start point, 0.2 at 0.3
    // units and 0.15 at 0.4 units.
    const float along[3] = {0.0f, 0.3f, 0.4f}, sizes[3] = {0.4f, 0.2f, 0.15f};
    for (int i = 0; i < 3; ++i)
        CParticle::AddParticle(15, start + u * along[i], CVector(0.0f, 0.0f, 0.0f), sizes[i], 0, 0, 0, life);
}

}  // namespace

void Particle_InstallGameSeams(bool install)
{
    // Entries are assigned one by one, so whatever else these shared tables hold is kept.
    gAutomobileEffectServices.addParticle = install ? CarParticle : nullptr;
    gAutomobileEffectServices.addCameraRainDrop = install ? BoatCameraRainDrop : nullptr;
    gAutomobileEffectServices.addSplashObject = install ? BoatSplashObject : nullptr;
    gAutomobileEffectServices.playerFirstPerson = install ? PlayerLooksThroughOwnEyes : nullptr;
    gAutomobileEffectServices.tankShot = install ? TankShot : nullptr;
    gAutomobileDamageEffects.addParticle = install ? CarDamageParticle : nullptr;
    gRotorServices.addParticle = install ? RotorParticle : nullptr;
    ExplosionEffects_Install(install);
    CWeapon::ms_services.burstParticlesInFront = install ? CParticle::BurstKindInFront : nullptr;
    // The ped damage table is read, changed in one entry and written back, because setting a fresh
    // table would drop the hooks other code has put there.
    CPedDamageServices damage = PedDamageServices_Get();
    damage.addParticle = install ? PedDamageParticle : nullptr;
    PedDamageServices_Set(&damage);
}
