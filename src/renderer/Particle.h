#pragma once
// The sprite particles: 750 in one fixed pool, each either free or on the active list
// of one of the 83 kinds (newest first). Peds, vehicles, weapons, fires and the weather
// add them; the frame moves them once (Update) and draws them after the world (Render).
// Nothing is allocated after Initialise: a full pool refuses new particles. mainThread
// only.

#include <cstdint>

#include "src/core/Vector.h"
#include "src/renderer/ParticleMgr.h"

namespace rw {
struct Raster;
}

class CEntity;
class CPed;

struct RwRGBA8
{
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
};

inline constexpr int32_t kParticlePoolSize = 750;

// Kinds other code names.
enum : int32_t {
    PARTICLE_LENS_DROP = 40,
    PARTICLE_EXPLOSION_SMOKE = 44,
    PARTICLE_BURST_PIECE = 65,
    PARTICLE_BURST_TARGET = 77,
    PARTICLE_SCREEN_EXHAUST_HAZE = 81,
};

// What the particles read of the world; the game installs the real answers
// (ParticleGame.cpp), a null hook answers as an empty world: camera at the origin, no
// ground, no wind, no sound.
struct CParticleServices
{
    bool (*paused)() = nullptr;
    uint32_t (*timeMs)() = nullptr;
    uint32_t (*frameCounter)() = nullptr;
    float (*timeStep)() = nullptr;  // 1/50 s
    CVector (*cameraPosition)() = nullptr;
    float (*cameraAverageSpeed)() = nullptr;
    int32_t (*cameraLookDirection)() = nullptr;  // 0 behind, 1 left, 2 right, 3 forward
    int32_t (*currentArea)() = nullptr;
    float (*wind)() = nullptr;
    void (*clock)(int32_t* hour, int32_t* minute) = nullptr;
    void (*screenSize)(float* width, float* height) = nullptr;
    int32_t (*localPlayerWeaponType)() = nullptr;
    // Vertical line test from `from` down to endZ (buildings, vehicles when asked, dummies).
    bool (*verticalLine)(const CVector& from, float endZ, bool vehicles, float* hitZ) = nullptr;
    bool (*groundZ)(const CVector& at, float* groundZ) = nullptr;
    void (*playSound)(int32_t sound, const CVector& at) = nullptr;
    void (*addBloodPool)(const CVector& at, float frontX, float sideY, uint32_t lifeMs) = nullptr;
    // The particle objects' update and reset (null: none).
    void (*updateParticleObjects)() = nullptr;
    void (*initialiseParticleObjects)() = nullptr;
};

class CParticle
{
public:
    CVector m_vecPosition;
    CVector m_vecVelocity;
    uint32_t m_nTimeWhenWillBeDestroyed = 0;
    uint32_t m_nTimeWhenColorWillBeChanged = 0;
    float m_fZGround = 0.0f;  // flag 0x8: the previous screen x
    CVector m_vecParticleMovementOffset;  // the drift offset; z always 0
    uint16_t m_nCurrentZRotation = 0;      // drift angle
    uint16_t m_nZRotationTimer = 0;
    float m_fCurrentZRadius = 0.0f;
    uint16_t m_nZRadiusTimer = 0;
    uint8_t m_nColorIntensity = 0;
    uint8_t m_nAlpha = 0;
    float m_fSize = 0.0f;
    float m_fExpansionRate = 0.0f;  // flag 0x8: the previous screen y
    int16_t m_nFadeToBlackTimer = 0;   // intensity step
    int16_t m_nFadeAlphaTimer = 0;     // alpha step
    uint16_t m_nAnimationSpeedTimer = 0;
    int16_t m_nRotationStep = 0;
    int16_t m_nRotation = 0;
    uint8_t m_nCurrentFrame = 0;
    RwRGBA8 m_Color;
    CParticle* m_pNext = nullptr;

    // The kinds' data, the pool, the tables and the textures; logs its progress.
    static void Initialise();
    static void Shutdown();
    // The pool and tables only, with the kinds as they are (tests).
    static void ResetPool();

    static CParticle* AddParticleEx(int32_t kind, const CVector& position, const CVector& velocity, RwRGBA8 colour,
                                    int32_t rotationSpeed = 0, int32_t rotationAngle = 0, int32_t startFrame = 0,
                                    float size = 0.0f, int32_t lifeSpan = 0);
    static CParticle* AddParticle(int32_t kind, const CVector& position, const CVector& velocity, float size = 0.0f,
                                  int32_t rotationSpeed = 0, int32_t rotationAngle = 0, int32_t startFrame = 0,
                                  int32_t lifeSpan = 0);
    static void AddParticlesOnSegment(int32_t kind, const CVector& from, const CVector& to, const CVector& velocity,
                                      int32_t rotationSpeed, int32_t rotationAngle, int32_t startFrame, float spacing,
                                      float size, int32_t lifeSpan);
    static void AddExplosionBurst(const CVector& position, float strength, float size);
    // Every kind-77 particle within 200 of point that lies along the ped's heading from it
    // (horizontally) bursts into eight kind-65 pieces of its colour and is freed.
    static void BurstKindInFront(const CPed* ped, const CVector& point);
    static void RemoveParticlesOfKind(int32_t kind);
    // A lens drop at a random spot of the screen when fewer than limit are there and
    // drops are not held back; false when none was added.
    static bool AddLensDropOnScreen(int32_t limit);

    static void Update();
    static void Render();

    // Counts (tests, the benchmark).
    static int32_t ActiveCount();
    static int32_t ActiveCount(int32_t kind);
    static int32_t FreeCount();
    static int32_t LensDropCount();
    static void SetLensDropSuppression(bool suppressed);

    static float SinTable(int32_t i);
    static float CosTable(int32_t i);
    // The texture the weather's 3D rain streaks draw with ("raindrop4" of the particle
    // textures); null before Initialise or when the texture is missing.
    static rw::Raster* RainStreakRaster();

    static CParticleServices ms_services;
};

// The particle hooks of the car, rotor, ped damage, fire and weather code, pointed at
// the pool, and the explosions' looks (or back to none).
void Particle_InstallGameSeams(bool install);
// The game's answers for CParticle::ms_services.
void Particle_InstallGameServices(bool install);
