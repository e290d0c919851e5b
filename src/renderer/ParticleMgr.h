#pragma once
// The 83 particle kinds and their behaviour, read from DATA\PARTICLE.CFG. mainThread only.

#include <cstdint>

namespace rw {
struct Raster;
}
class CParticle;

inline constexpr int32_t MAX_PARTICLES = 83;

// Behaviour bits of a kind.
enum : int32_t {
    PARTICLE_FLAG_GROUND_AT_CREATION = 0x1,
    PARTICLE_FLAG_COLLIDE_WORLD = 0x2,
    PARTICLE_FLAG_ALPHA_BLEND = 0x4,
    PARTICLE_FLAG_STREAK_SCREEN = 0x8,
    PARTICLE_FLAG_STREAK_VELOCITY = 0x10,
    PARTICLE_FLAG_ERRORS_IN_Z = 0x20,
    PARTICLE_FLAG_ANIMATION_LOOPS = 0x40,
    PARTICLE_FLAG_ADDITIVE_ALPHA = 0x80,
    PARTICLE_FLAG_STRETCH_BY_Z_SPEED = 0x100,
    PARTICLE_FLAG_SCREEN_SPACE = 0x400,
    PARTICLE_FLAG_REMOVE_OFF_SCREEN = 0x800,
    PARTICLE_FLAG_GROUND_HEIGHT = 0x1000,
    PARTICLE_FLAG_GROUND_HEIGHT_LOOKUP = 0x2000,
};

struct tParticleSystemData
{
    int32_t kind = 0;
    char name[20] = {};
    float createRangeSquared = 0.0f;  // 0: no limit
    float initialSize = 0.0f;
    float expansionRate = 0.0f;
    uint16_t driftAngleStart = 0;  // 1024 a turn
    int16_t driftAngleStep = 0;
    uint16_t driftAngleTime = 0;
    uint16_t driftRadiusTime = 0;
    float driftRadiusStart = 0.0f;
    float driftRadiusStep = 0.0f;
    int16_t intensityFadeTime = 0;
    uint8_t initialIntensity = 0;
    int16_t intensityFadeAmount = 0;
    uint8_t initialAlpha = 0;
    int16_t alphaFadeTime = 0;
    int16_t alphaFadeAmount = 0;
    uint8_t startFrame = 0;
    uint8_t finalFrame = 0;
    uint16_t animationSpeed = 0;
    int16_t rotationSpeed = 0;  // degrees a frame
    float gravity = 0.0f;
    int32_t frictionCode = 0;
    int32_t lifeSpan = 0;  // ms
    float positionError = 0.0f;
    float velocityError = 0.0f;
    float expansionError = 0.0f;
    int32_t rotationError = 0;
    int32_t lifeSpanSpreadFactor = 0;
    float trailLengthFactor = 0.0f;
    int32_t flags = 0;
    uint8_t colour[4] = {};
    uint8_t colourVariation = 0;  // percent
    uint8_t fadeColour[3] = {};
    int32_t colourFadeTime = 0;  // ms
    float stretchX = 0.0f, stretchY = 0.0f;
    float windFactor = 0.0f;
    rw::Raster** frames = nullptr;
    CParticle* activeList = nullptr;
};

class CParticleMgr
{
public:
    // Reads DATA\PARTICLE.CFG into the records; false (logged) when it cannot be read.
    bool Initialise();
    // The file's text (at most 1,799,999 bytes, zero-terminated) into the records:
    // comments ";", the end ";the end", one record per other line. A line of 500
    // characters or more, a line without tokens, a name of 20 or more characters and
    // an 84th record are logged and skipped. Returns the records read.
    int32_t LoadText(const char* text);

    tParticleSystemData m_aParticles[MAX_PARTICLES];
    int32_t m_kindsRead = 0;
};

// The kinds' records (the particle system's), and the file reader on a record table.
extern CParticleMgr mod_ParticleSystemManager;
bool LoadParticleData(tParticleSystemData* entry);
