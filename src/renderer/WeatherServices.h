#pragma once
// What the weather asks of its neighbours: the camera, the local player, zones, the
// world's line tests, particles, the time cycle, audio and the random source. One seam:
// the game installs its answers (WeatherGame.cpp) and tests drive and record the
// weather. The default object answers from what exists (the random generator, the
// screen size, the rain-streak texture by name) and the rest as "nothing there":
// no hit, no ped, no audio entity, particles dropped. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

namespace rw {
struct Raster;
}

// What the weather reads of the camera.
struct WeatherCameraView {
    CVector position{0.0f, 0.0f, 0.0f};
    CVector front{0.0f, 1.0f, 0.0f};
    CVector right{1.0f, 0.0f, 0.0f};  // first matrix row
    CVector up{0.0f, 0.0f, 1.0f};     // the camera's up direction
    float heading = 0.0f;             // radians; 0 looks along +y, growing anticlockwise
    int16_t activeMode = 0;           // the active cam's mode
    bool hasTarget = false;           // the camera follows an entity
    CVector targetPosition{0.0f, 0.0f, 0.0f};
    float streakGate = 0.0f;  // no rain streaks above 1.75
    bool firstPersonLookingForward = false;
    bool firstPersonLookingAside = false;
};

// What the weather reads of the local player.
struct WeatherPlayerView {
    bool pedExists = false;
    CVector pedPosition{0.0f, 0.0f, 0.0f};
    bool pedHasNoGroundBelow = false;
    bool inVehicle = false;
    bool vehicleHasClosedRoof = false;
    CVector speed{0.0f, 0.0f, 0.0f};  // the player's (or his vehicle's) move speed
};

// Particle kinds the weather adds.
enum : int32_t {
    kWeatherParticleWindDust = 32,
    kWeatherParticleSplash1 = 36,
    kWeatherParticleSplash2 = 38,
    kWeatherParticleAmbient = 79,
    kWeatherParticleScreenDrop = 80,
    kWeatherParticleScreenHaze = 82,
};

enum : int32_t { kWeatherAudioEntityKind = 3, kWeatherThunderSoundEvent = 183 };

class WeatherServices {
public:
    virtual ~WeatherServices() = default;

    // The game's random generator: 0 to 0x7FFFFFFF.
    virtual int32_t Random();
    virtual void ScreenSize(float& width, float& height);
    virtual WeatherCameraView Camera();
    virtual WeatherPlayerView Player();
    // Current interior; 0 outdoors.
    virtual int32_t CurrentArea();
    // The camera's or the player's zone has the no-rain flag (zone flag 8).
    virtual bool NoRainZone();

    // Vertical line test from point down to endZ; true on a hit with its height.
    virtual bool ProcessVerticalLine(const CVector& point, float endZ, float& hitZ);
    // Ground height below the point; found tells whether there was any.
    virtual float FindGroundZFor3DCoord(float x, float y, float z, bool& found);

    // Particles. Screen kinds take screen coordinates in position.
    // colour: red, green, blue, alpha, or null for the kind's own colour.
    virtual void AddParticle(int32_t kind, const CVector& position, const CVector& velocity, float size,
                             const uint8_t* colour);
    virtual void RemoveAllParticlesOfKind(int32_t kind);
    // The particle system's 1024-entry trigonometric tables: entry i.
    virtual float ParticleSinTable(int32_t i);
    virtual float ParticleCosTable(int32_t i);

    // The time cycle: the current sun direction's height and rain-streak value (0 to 64).
    virtual float SunDirectionZ();
    virtual int32_t RainStreakValue();
    // The rain-streak texture's raster; null when it is not loaded.
    virtual rw::Raster* RainStreakRaster();

    // Audio: an entity of kind for owner (its slot, negative on failure), activation,
    // and a sound event on it.
    virtual int32_t CreateAudioEntity(int32_t kind, int32_t owner);
    virtual void SetAudioEntityActive(int32_t slot, bool active);
    virtual void QueueEntitySound(int32_t slot, int32_t event, float parameter);
};

// Null restores the default.
void Weather_SetServices(WeatherServices* services);
WeatherServices& Weather_Services();
