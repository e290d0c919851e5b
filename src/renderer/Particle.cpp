// The particle pool: creation, the frame's movement and the drawing.
//   1. Pool, tables and textures
//   2. Creation
//   3. The frame's update
//   4. Drawing
// The kinds' data is ParticleMgr.cpp's; the game's answers are ParticleGame.cpp's.

#include "src/renderer/Particle.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hud/Sprite2d.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/peds/Ped.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"

// Answers from the rest of the game, as function pointers. An entry may be null, so code here
// tests it before the call or goes through the helpers below, which supply a default.
CParticleServices CParticle::ms_services;
GAME_HOOK_TABLE("CParticle::ms_services", CParticleServices, CParticle::ms_services, paused, timeMs, frameCounter, timeStep,
                cameraPosition, cameraAverageSpeed, cameraLookDirection, currentArea, wind, clock, screenSize,
                localPlayerWeaponType, verticalLine, groundZ, playSound, addBloodPool, updateParticleObjects,
                initialiseParticleObjects);

namespace {

// ---- 1. Pool, tables and textures ----------------------------------------------------

CParticle gParticlePool[kParticlePoolSize];
// Singly linked through m_pNext, the same field the active lists use, so a particle is either here
// or in one kind's active list and cannot be in both.
CParticle* gParticleFreeList = nullptr;
// One full turn in 1024 steps, filled by ResetPool; index 256 is 90 degrees.
float gSinTable[1024];
float gCosTable[1024];
float gRandomTenths[20];
// Live lens drops. The code that creates a drop raises it after a successful AddParticle, and
// ReleaseParticle lowers it.
int32_t gLensDrops = 0;
// While set, no drops are seeded and live ones are removed by UpdateOne, which clears it again
// once the count is zero.
bool gLensDropsSuppressed = false;
uint8_t gLensDropsProcessed = 0;
// Counts landings of kinds 6 and 7 together; its low three bits decide which landings leave a
// pool.
int32_t gBloodLandings = 0;
// A cache of one ground probe: particles created one after another at exactly the same position
// share a single line test.
bool gProbeValid = false;
CVector gProbePosition;
float gProbeGround = 0.0f;
// The latest groundZ answer, reused by kinds that want a ground height but don't look one up
// themselves.
float gLastGroundHeight = 0.0f;

// The textures in load order; each kind points at a run of them.
constexpr const char* kParticleTextureNames[] = {
    "smoke1", "smoke2", "smoke3", "smoke4", "smoke5", "smokeII_3", "rubber1", "rubber2", "rubber3", "rubber4",
    "rubber5", "splash1", "splash2", "splash3", "splash4", "splash5", "waterspray1", "waterspray2", "waterspray3",
    "explo01", "explo02", "explo03", "explo04", "explo05", "explo06", "gunflash1", "gunflash2", "gunflash3",
    "gunflash4", "splash_up1", "splash_up2", "carsplash_01", "carsplash_02", "carsplash_03", "carsplash_04",
    "boatwake2", "flame1", "flame5", "rainsmall", "blood", "gameleaf01_64", "letter", "cloud3", "cloudmasked",
    "bloodsplat2", "gunge", "collisionsmoke", "bullethitsmoke", "gunshell", "pointlight", "raindrop4", "spark",
    "newspaper02_64", "gunsmoke3", "dot", "heathaze", "beastie", "raindrip64", "raindripb64", "raindrip64_d",
    "raindripb64_d"};
constexpr int32_t kParticleTextureCount = int32_t(sizeof kParticleTextureNames / sizeof kParticleTextureNames[0]);
rw::Texture* gParticleTextures[kParticleTextureCount] = {};
// Parallel to the names and textures. The kinds' frames pointers point into this array, so its
// order is also the animation order.
rw::Raster* gParticleRasters[kParticleTextureCount] = {};

// Exact, case-sensitive match; -1 when the name is not in the table.
int32_t ParticleTextureIndex(const char* name)
{
    for (int32_t i = 0; i < kParticleTextureCount; ++i)
        if (std::strcmp(kParticleTextureNames[i], name) == 0)
            return i;
    return -1;
}

// The first texture of each kind's run (null: none).
const char* ParticleFirstFrame(int32_t kind)
{
    // Later frames are the entries that follow in load order: kinds 42 to 45 start at entry 19,
    // explo01, so frame 2 is entry 21, explo03. A new name put inside a run would shift its
    // animation. Kinds without a case, such as 17, 40 or 81, get no frames.
    switch (kind) {
    case 0: case 1: case 35: case 56: return "rainsmall";
    case 2: return "spark";
    case 3: case 4: case 29: case 30: case 31: case 32: case 33: case 53: case 54: case 67: return "smokeII_3";
    case 5: case 12: case 20: case 21: case 22: case 24: case 28: case 50: case 51: case 55: case 61: case 70:
        return "smoke1";
    case 6: return "blood";
    case 7: case 8: return "bloodsplat2";
    case 9: case 62: return "gameleaf01_64";
    case 10: return "gunge";
    case 11: return "newspaper02_64";
    case 13: case 27: return "flame1";
    case 14: return "flame5";
    case 15: case 16: return "gunflash1";
    case 18: case 48: case 68: return "rubber1";
    case 19: return "gunsmoke3";
    case 23: return "heathaze";
    case 25: case 34: case 80: return "raindrop4";
    case 26: case 46: case 49: case 52: return "carsplash_01";
    case 36: case 37: return "splash1";
    case 38: return "splash_up1";
    case 39: return "waterspray1";
    case 42: case 43: case 44: case 45: return "explo01";
    case 47: case 64: case 65: case 66: case 77: case 78: return "boatwake2";
    case 57: case 58: case 59: case 60: case 75: case 76: return "cloudmasked";
    case 63: case 69: return "collisionsmoke";
    case 71: case 72: case 73: case 74: return "gunshell";
    case 79: return "beastie";
    default: return nullptr;
    }
}

// Service answers with the empty world's defaults.
const CParticleServices& S() { return CParticle::ms_services; }
bool Paused() { return S().paused && S().paused(); }
uint32_t NowMs() { return S().timeMs ? S().timeMs() : 0; }
uint32_t FrameCounter() { return S().frameCounter ? S().frameCounter() : 0; }
// The default of 1.0 moves a particle by exactly its velocity in one update.
float TimeStep() { return S().timeStep ? S().timeStep() : 1.0f; }
CVector CameraPosition() { return S().cameraPosition ? S().cameraPosition() : CVector(0.0f, 0.0f, 0.0f); }
float CameraAverageSpeed() { return S().cameraAverageSpeed ? S().cameraAverageSpeed() : 0.0f; }
// The default 3 is none of the directions 0, 1 and 2 that the code below treats specially.
int32_t LookDirection() { return S().cameraLookDirection ? S().cameraLookDirection() : 3; }
int32_t CurrentArea() { return S().currentArea ? S().currentArea() : 0; }
void ScreenSize(float* width, float* height)
{
    *width = 640.0f;
    *height = 448.0f;
    if (S().screenSize)
        S().screenSize(width, height);
}

// At least 0 and below 1: the largest value is 65535 / 65536.
float RandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }
// One of twenty fixed steps from -1.0 to 0.9; 1.0 itself is not among them.
float RandomTenth() { return gRandomTenths[(GetRandomNumber() & 0xFFFF) % 20]; }

// No range check here: the public functions test the kind before they index with it.
tParticleSystemData& Kind(int32_t kind) { return mod_ParticleSystemManager.m_aParticles[kind]; }

// Used twice: AddParticleEx refuses these kinds on odd frames, and DrawWorldParticle gives them
// their own stretch rule.
bool CreatedOnEvenFramesOnly(int32_t kind)
{
    switch (kind) {
    case 33: case 57: case 58: case 59: case 63: case 67: case 68: case 69: return true;
    default: return false;
    }
}

// The caller must have taken the particle out of its active list and saved its next pointer,
// because m_pNext is overwritten here.
void ReleaseParticle(int32_t kind, CParticle* particle)
{
    // The test against zero matters because a lens drop made directly through AddParticle was not
    // counted.
    if (kind == PARTICLE_LENS_DROP && gLensDrops > 0)
        --gLensDrops;
    particle->m_pNext = gParticleFreeList;
    gParticleFreeList = particle;
}

}  // namespace

// The mask wraps any index into the table, negative ones too: -1 becomes 1023.
float CParticle::SinTable(int32_t i) { return gSinTable[i & 1023]; }

// Null until Initialise has read the texture, and again after Shutdown.
rw::Raster* CParticle::RainStreakRaster() { return gParticleRasters[ParticleTextureIndex("raindrop4")]; }
float CParticle::CosTable(int32_t i) { return gCosTable[i & 1023]; }

// Puts the pool back to empty and rebuilds the lookup tables. It releases no textures, so it can
// run without a reload, and both Initialise and Shutdown use it.
void CParticle::ResetPool()
{
    // The heads go first: the loop below returns the whole pool to the free list, and a head left
    // behind would still point into it.
    for (tParticleSystemData& d : mod_ParticleSystemManager.m_aParticles)
        d.activeList = nullptr;
    gParticleFreeList = nullptr;
    // Runs backwards so that the free list starts at element 0 and hands the pool out in array
    // order.
    for (int32_t i = kParticlePoolSize - 1; i >= 0; --i) {
        gParticlePool[i] = CParticle{};
        gParticlePool[i].m_fSize = 0.2f;
        gParticlePool[i].m_nColorIntensity = 255;
        gParticlePool[i].m_nAlpha = 255;
        gParticlePool[i].m_pNext = gParticleFreeList;
        gParticleFreeList = &gParticlePool[i];
    }
    for (int32_t i = 0; i < 20; ++i)
        gRandomTenths[i] = -1.0f + 0.1f * float(i);
    for (int32_t i = 0; i < 1024; ++i) {
        // 0.3515625 is 360 / 1024, the degrees in one step; entry 512 is thus 180 degrees.
        const double radians = double(i) * 0.3515625 * 3.14159265358979323846 / 180.0;
        gSinTable[i] = float(std::sin(radians));
        gCosTable[i] = float(std::cos(radians));
    }
    gLensDrops = 0;
    gLensDropsSuppressed = false;
    gLensDropsProcessed = 0;
    gBloodLandings = 0;
    gProbeValid = false;
    gLastGroundHeight = 0.0f;
}

// Prepares the kinds' data, then the pool, then the textures, and last links each kind to its
// first raster. The order matters because the pool reset and the linking both write into the
// manager's kinds.
void CParticle::Initialise()
{
    mod_ParticleSystemManager.Initialise();
    DebugLog("[Debug]: Initialising CParticle...\n");
    ResetPool();
    if (ms_services.initialiseParticleObjects)
        ms_services.initialiseParticleObjects();
    // RwTextureRead looks in the current texture dictionary, so the particle dictionary is made
    // current for the loop and the earlier one put back afterwards.
    RwTexDictionary* previous = RwTexDictionaryGetCurrent();
    const int32_t slot = CTxdStore::FindSlotByName("particle");
    if (slot >= 0)
        CTxdStore::MakeCurrent(slot);
    for (int32_t i = 0; i < kParticleTextureCount; ++i) {
        // A texture already held is kept, so a second call doesn't take another reference. One
        // that could not be read stays null and is tried again by the next call.
        if (!gParticleTextures[i])
            gParticleTextures[i] = RwTextureRead(kParticleTextureNames[i], nullptr);
        gParticleRasters[i] = gParticleTextures[i] ? gParticleTextures[i]->raster : nullptr;
    }
    RwTexDictionarySetCurrent(previous);
    for (int32_t kind = 0; kind < MAX_PARTICLES; ++kind) {
        const char* first = ParticleFirstFrame(kind);
        const int32_t index = first ? ParticleTextureIndex(first) : -1;
        // Points into the raster table and not at a copy, which lets FrameRaster step to the
        // following frames.
        Kind(kind).frames = index >= 0 ? &gParticleRasters[index] : nullptr;
    }
    DebugLog("[Debug]: CParticle ready\n");
}

// Empties the pool before the textures go, then nulls the pointers so that a later Initialise
// reads them afresh and FrameRaster finds no frames.
void CParticle::Shutdown()
{
    ResetPool();
    for (int32_t i = 0; i < kParticleTextureCount; ++i) {
        if (gParticleTextures[i])
            RwTextureDestroy(gParticleTextures[i]);
        gParticleTextures[i] = nullptr;
        gParticleRasters[i] = nullptr;
    }
    for (tParticleSystemData& d : mod_ParticleSystemManager.m_aParticles)
        d.frames = nullptr;
}

// Walks the list, so the cost grows with the number of live particles; a kind out of range counts
// as 0.
int32_t CParticle::ActiveCount(int32_t kind)
{
    if (kind < 0 || kind >= MAX_PARTICLES)
        return 0;
    int32_t n = 0;
    for (const CParticle* p = Kind(kind).activeList; p; p = p->m_pNext)
        ++n;
    return n;
}

int32_t CParticle::ActiveCount()
{
    int32_t n = 0;
    for (int32_t kind = 0; kind < MAX_PARTICLES; ++kind)
        n += ActiveCount(kind);
    return n;
}

// Between calls this and ActiveCount() add up to kParticlePoolSize once ResetPool has run; a
// smaller sum means a particle dropped out of its list.
int32_t CParticle::FreeCount()
{
    int32_t n = 0;
    for (const CParticle* p = gParticleFreeList; p; p = p->m_pNext)
        ++n;
    return n;
}

int32_t CParticle::LensDropCount() { return gLensDrops; }
// Takes effect in the next Update, where live drops are removed one by one. With no drops alive,
// the flag lasts only until the next particle of any kind is updated.
void CParticle::SetLensDropSuppression(bool suppressed) { gLensDropsSuppressed = suppressed; }

// Places one drop at a random pixel and counts it. False when the limit is reached, drops are
// suppressed, the current area is not 0 or AddParticleEx refuses.
bool CParticle::AddLensDropOnScreen(int32_t limit)
{
    if (gLensDrops >= limit || gLensDropsSuppressed || CurrentArea() != 0)
        return false;
    float width = 0.0f, height = 0.0f;
    ScreenSize(&width, &height);
    // x and y are whole pixels. The depth starts at 2.0, which leaves the drop 0.5 to sink before
    // UpdateOne holds it at 1.5.
    const CVector at(float(int32_t(width * RandomFraction())), float(int32_t(height * RandomFraction())), 2.0f);
    // Sideways between -0.25 and 0.25, and y between 0.1 and 0.75, so each drop starts with a
    // positive y speed.
    const CVector velocity(0.5f * RandomFraction() - 0.25f, 0.65f * RandomFraction() + 0.1f, -0.01f);
    if (!AddParticle(PARTICLE_LENS_DROP, at, velocity, 0.1f + 0.05f * RandomFraction(), 0, 0,
                     int32_t(GetRandomNumber() & 1), 0))
        return false;
    // Counted after success only, since ReleaseParticle will take off one for this drop.
    ++gLensDrops;
    return true;
}

// ---- 2. Creation -------------------------------------------------------------------

CParticle* CParticle::AddParticleEx(int32_t kind, const CVector& position, const CVector& velocity, RwRGBA8 colour,
                                    int32_t rotationSpeed, int32_t rotationAngle, int32_t startFrame, float size,
                                    int32_t lifeSpan)
{
    // Fills in the head of the free list where it lies and links it into the kind's list at the
    // very end. Each early return therefore leaves the lists as they were, even when fields have
    // been written. A zero lifespan, start frame, rotation speed, size or colour alpha means the
    // kind's own value.
    if (kind < 0 || kind >= MAX_PARTICLES || Paused())
        return nullptr;
    // Skipping odd frames halves the rate of callers that create these kinds each frame.
    if (CreatedOnEvenFramesOnly(kind) && (FrameCounter() & 1))
        return nullptr;
    CParticle* p = gParticleFreeList;
    if (!p)
        return nullptr;
    tParticleSystemData& d = Kind(kind);
    // The range is held squared, so no root is needed: 900 means 30 units. Zero means no limit.
    if (d.createRangeSquared != 0.0f && (CameraPosition() - position).MagnitudeSqr() > d.createRangeSquared)
        return nullptr;
    const uint32_t now = NowMs();

    p->m_fSize = d.initialSize;
    p->m_fExpansionRate = d.expansionRate;
    // Milliseconds on the same clock as NowMs, which UpdateOne compares against.
    p->m_nTimeWhenWillBeDestroyed = now + uint32_t(lifeSpan ? lifeSpan : d.lifeSpan);
    p->m_nColorIntensity = d.initialIntensity;
    // The amount taken off in one update, cut to a whole number: 10 over a time of 4 gives 2,
    // while 3 over 4 gives 0 and so no fade. A zero time takes the whole amount at each update.
    // The alpha fade below works the same way.
    p->m_nFadeToBlackTimer =
        int16_t(d.intensityFadeTime ? d.intensityFadeAmount / d.intensityFadeTime : d.intensityFadeAmount);
    p->m_nAlpha = d.initialAlpha;
    p->m_nFadeAlphaTimer = int16_t(d.alphaFadeTime ? d.alphaFadeAmount / d.alphaFadeTime : d.alphaFadeAmount);
    p->m_nCurrentZRotation = d.driftAngleStart;
    p->m_fCurrentZRadius = d.driftRadiusStart;
    p->m_nCurrentFrame = uint8_t(startFrame ? startFrame : d.startFrame);
    p->m_nZRotationTimer = 0;
    p->m_nZRadiusTimer = 0;
    p->m_nAnimationSpeedTimer = 0;
    p->m_vecParticleMovementOffset = CVector(0.0f, 0.0f, 0.0f);
    // Zero also has a meaning for kinds that streak on screen: DrawWorldParticle keeps the last
    // screen x here and reads zero as no earlier position.
    p->m_fZGround = 0.0f;
    p->m_nTimeWhenColorWillBeChanged = 0;

    // This kind lives in screen coordinates, so its position is projected once, here, and a
    // position that cannot be projected makes no particle. The projected size goes into the kind's
    // shared stretch, not into the particle, so it applies to each live particle of the kind.
    if (kind == PARTICLE_SCREEN_EXHAUST_HAZE) {
        CVector screen;
        float w = 0.0f, h = 0.0f;
        if (!ProjectWorldToScreen(position, &screen, &w, &h, 1))
            return nullptr;
        p->m_vecPosition = screen;
        d.stretchX = w;
        d.stretchY = h;
    } else {
        p->m_vecPosition = position;
    }
    p->m_vecVelocity = velocity;

    // An alpha above zero marks a colour chosen by the caller, which then neither fades to the
    // kind's fade colour nor varies.
    if (colour.alpha != 0) {
        p->m_Color = colour;
    } else {
        p->m_Color = RwRGBA8{d.colour[0], d.colour[1], d.colour[2], d.colour[3]};
        if (d.colourFadeTime)
            p->m_nTimeWhenColorWillBeChanged = now + uint32_t(d.colourFadeTime);
        if (d.colourVariation) {
            const int32_t v = d.colourVariation;
            // A random percentage, shared by the three channels so the tint keeps its hue. With a
            // variation of 20 and a fraction of 0.75 it is 40 * 0.75 - 20 = 10 percent, so a
            // channel of 200 becomes 220.
            const float f = float(int32_t(2.0f * float(v) * RandomFraction() - float(v))) / 100.0f;
            for (uint8_t* c : {&p->m_Color.red, &p->m_Color.green, &p->m_Color.blue})
                *c = uint8_t(std::clamp(float(*c) + float(*c) * f, 0.0f, 255.0f));
        }
    }

    p->m_nRotation = int16_t(rotationAngle);
    int32_t spin = rotationSpeed ? rotationSpeed : d.rotationSpeed;
    // Half of the particles turn the other way, also when the caller gave the speed.
    if (GetRandomNumber() & 1)
        spin = -spin;
    // Shifts the speed by up to the error either way: error 5 with fraction 0.9 adds int(9 - 5) =
    // 4 degrees per update.
    if (d.rotationError)
        spin += int32_t(2.0f * float(d.rotationError) * RandomFraction() - float(d.rotationError));
    p->m_nRotationStep = int16_t(spin);

    // Scatter runs from -1.0 to 0.9 times the error on each axis; height is left alone unless the
    // kind's flag asks for it.
    if (d.positionError != 0.0f) {
        p->m_vecPosition.x += d.positionError * RandomTenth();
        p->m_vecPosition.y += d.positionError * RandomTenth();
        if (d.flags & PARTICLE_FLAG_ERRORS_IN_Z)
            p->m_vecPosition.z += d.positionError * RandomTenth();
    }
    if (d.velocityError != 0.0f) {
        p->m_vecVelocity.x += d.velocityError * RandomTenth();
        p->m_vecVelocity.y += d.velocityError * RandomTenth();
        if (d.flags & PARTICLE_FLAG_ERRORS_IN_Z)
            p->m_vecVelocity.z += d.velocityError * RandomTenth();
    }
    // The added term lies between 0 and 1.9 times the error, so a positive error cannot slow the
    // growth. Kinds that streak on screen are left out because drawing reuses their expansion rate
    // as the last screen y.
    if (d.expansionError != 0.0f && !(d.flags & PARTICLE_FLAG_STREAK_SCREEN))
        p->m_fExpansionRate += d.expansionError * RandomTenth() + d.expansionError;
    if (d.lifeSpanSpreadFactor) {
        const float tenth = RandomTenth();
        const float life = float(lifeSpan ? lifeSpan : d.lifeSpan);
        // Multiplied when longer, divided when shorter: for a life of 1000 and a factor of 2, a
        // tenth of 0.5 adds 1000 ms while -0.5 takes off 250 ms.
        const float shift = tenth > 0.0f ? tenth * life * float(d.lifeSpanSpreadFactor)
                                         : tenth * life / float(d.lifeSpanSpreadFactor);
        // Added in 64 bits because the shift may be negative while the time is unsigned.
        p->m_nTimeWhenWillBeDestroyed = uint32_t(int64_t(p->m_nTimeWhenWillBeDestroyed) + int64_t(shift));
    }

    if (d.flags & PARTICLE_FLAG_GROUND_AT_CREATION) {
        // Compares the position asked for, not the scattered one, so a burst from one point
        // matches the cache although its particles differ.
        if (gProbeValid && gProbePosition.x == position.x && gProbePosition.y == position.y &&
            gProbePosition.z == position.z) {
            p->m_fZGround = gProbeGround;
        } else {
            float hit = 0.0f;
            // The line starts half a unit above the position and ends at height -100. Without the
            // service, without a hit, or with ground at or above the position, no particle is made
            // and the cache keeps its earlier answer.
            if (!S().verticalLine ||
                !S().verticalLine(position + CVector(0.0f, 0.0f, 0.5f), -100.0f, true, &hit) || hit >= position.z)
                return nullptr;
            p->m_fZGround = hit;
            gProbeValid = true;
            gProbePosition = position;
            gProbeGround = hit;
        }
    }
    if (d.flags & PARTICLE_FLAG_GROUND_HEIGHT) {
        // Kinds with the lookup flag ask for the ground and remember it; the others take the
        // height the last lookup left, so their result depends on what was created before them.
        if (d.flags & PARTICLE_FLAG_GROUND_HEIGHT_LOOKUP) {
            float ground = 0.0f;
            const bool found = S().groundZ && S().groundZ(position, &ground);
            gLastGroundHeight = ground;
            if (!found)
                return nullptr;
            p->m_fZGround = ground;
        } else {
            p->m_fZGround = gLastGroundHeight;
        }
    }

    // Adjustments for single kinds come after the general scatter and before the caller's size.
    switch (kind) {
    case 9:
        // Scales the vertical speed by 0.5 to 3.0.
        p->m_vecVelocity.z *= 0.5f + 2.5f * RandomFraction();
        break;
    case 42:
    case 43:
        // About half of these start 30 darker, held at 0 from below.
        if (GetRandomNumber() & 1)
            p->m_nColorIntensity = uint8_t(std::max(int32_t(p->m_nColorIntensity) - 30, 0));
        // A start between 0 and 7 keeps the particles of one burst from changing frames together.
        p->m_nAnimationSpeedTimer = uint16_t(GetRandomNumber() & 7);
        if (kind == 42) {
            // Size 0.3 to 0.8 and height within 0.1 either way; kind 43 below uses 0.8 to 1.4 and
            // 0.3.
            p->m_fSize = 0.3f + 0.5f * RandomFraction();
            p->m_vecPosition.z -= 0.2f * RandomFraction() - 0.1f;
        } else {
            p->m_fSize = 0.8f + 0.6f * RandomFraction();
            p->m_vecPosition.z -= 0.6f * RandomFraction() - 0.3f;
        }
        break;
    case 49:
        p->m_vecPosition.z += d.positionError * 20.0f * RandomTenth();
        break;
    default:
        break;
    }
    // Last, so a size from the caller also wins over the random sizes above.
    if (size != 0.0f)
        p->m_fSize = size;

    // From here on nothing can fail. The free list must move on before m_pNext is reused for the
    // active list, which gets the newcomer at its head.
    gParticleFreeList = p->m_pNext;
    p->m_pNext = d.activeList;
    d.activeList = p;
    return p;
}

CParticle* CParticle::AddParticle(int32_t kind, const CVector& position, const CVector& velocity, float size,
                                  int32_t rotationSpeed, int32_t rotationAngle, int32_t startFrame, int32_t lifeSpan)
{
    // The empty colour has alpha 0, which selects the kind's own colour with its fade and
    // variation.
    return AddParticleEx(kind, position, velocity, RwRGBA8{}, rotationSpeed, rotationAngle, startFrame, size,
                         lifeSpan);
}

void CParticle::AddParticlesOnSegment(int32_t kind, const CVector& from, const CVector& to, const CVector& velocity,
                                      int32_t rotationSpeed, int32_t rotationAngle, int32_t startFrame, float spacing,
                                      float size, int32_t lifeSpan)
{
    const CVector step = to - from;
    // A spacing of zero or less gives a single particle at the start.
    const float count = spacing > 0.0f ? step.Magnitude() / spacing : 1.0f;
    // The segment's own length bounds the count by the pool: more could never live.
    const int32_t n = count >= 1.0f ? int32_t(std::min(count, float(kParticlePoolSize))) : 1;
    // The start is included and the end is not: a length of 10 with a spacing of 2.5 gives four,
    // at 0, 2.5, 5 and 7.5.
    for (int32_t i = 0; i < n; ++i)
        AddParticle(kind, from + step * (float(i) / float(n)), velocity, size, rotationSpeed, rotationAngle,
                    startFrame, lifeSpan);
}

void CParticle::AddExplosionBurst(const CVector& position, float strength, float size)
{
    const RwRGBA8 colour{240, 240, 240, 255};
    // Rise and sideways step are drawn once, so the rounds climb along one slanted line: 0.2 to
    // 0.6 up and at most 0.8 to either side per round.
    const float up = 2.0f * (0.1f + 0.2f * RandomFraction());
    const float sideX = 2.0f * (0.8f * RandomFraction() - 0.4f);
    const float sideY = 2.0f * (0.8f * RandomFraction() - 0.4f);
    CVector at = position;
    // Rounds past the pool's size could only be refused.
    const float wanted = strength >= 1.0f ? strength * 4.0f : 4.0f;
    const int32_t rounds = int32_t(std::min(wanted, float(kParticlePoolSize)));
    // Three particles a round: a strength of 1.5 gives 6 rounds and asks for 18, and a strength
    // below 1 still gets 4 rounds.
    for (int32_t i = 0; i < rounds; ++i) {
        AddParticleEx(PARTICLE_EXPLOSION_SMOKE, at,
                      CVector(0.04f * RandomFraction() - 0.02f, 0.04f * RandomFraction() - 0.02f,
                              0.02f * RandomFraction() - 0.02f),
                      colour, 0, 0, 0, size);
        // The other two spread twice as fast as the first and move upwards, where the first sinks
        // slowly.
        for (int32_t j = 0; j < 2; ++j)
            AddParticleEx(PARTICLE_EXPLOSION_SMOKE, at,
                          CVector(0.08f * RandomFraction() - 0.04f, 0.08f * RandomFraction() - 0.04f,
                                  0.07f * RandomFraction()),
                          colour, 0, 0, 0, size);
        at += CVector(sideX, sideY, up);
    }
}

void CParticle::BurstKindInFront(const CPed* ped, const CVector& point)
{
    if (!ped)
        return;
    // A heading of 0 faces along +y; the heading is in radians.
    const float forwardX = -std::sin(ped->m_heading), forwardY = std::cos(ped->m_heading);
    // Trails the walk so that a burst particle can be unlinked from the singly linked list.
    CParticle* previous = nullptr;
    CParticle* p = Kind(PARTICLE_BURST_TARGET).activeList;
    while (p) {
        CParticle* next = p->m_pNext;
        const CVector offset = p->m_vecPosition - point;
        const float across = std::sqrt(offset.x * offset.x + offset.y * offset.y);
        // A particle straight above or below the point lies in no direction.
        const bool ahead = across > 0.0f && (offset.x * forwardX + offset.y * forwardY) / across >= 0.99965733f;
        // 40000 is 200 squared, so particles 200 units away or farther are passed over.
        if (!ahead || across * across >= 40000.0f) {
            previous = p;
            p = next;
            continue;
        }
        // Uses the faded alpha and not the colour's own, so the pieces start as transparent as the
        // target had become.
        const RwRGBA8 colour{p->m_Color.red, p->m_Color.green, p->m_Color.blue, p->m_nAlpha};
        // Eight pieces of size 0.3 that live about 200 ms, with up to 3 units of speed on each
        // axis. They join another kind's list, so the pointers of this walk stay valid. A full
        // pool just yields fewer pieces.
        for (int32_t i = 0; i < 8; ++i)
            AddParticleEx(PARTICLE_BURST_PIECE, p->m_vecPosition,
                          CVector(6.0f * RandomFraction() - 3.0f, 6.0f * RandomFraction() - 3.0f,
                                  6.0f * RandomFraction() - 3.0f),
                          colour, int32_t(20.0f + 20.0f * RandomFraction()), 0, int32_t(GetRandomNumber() & 3), 0.3f,
                          200);
        if (previous)
            previous->m_pNext = next;
        else
            Kind(PARTICLE_BURST_TARGET).activeList = next;
        ReleaseParticle(PARTICLE_BURST_TARGET, p);
        p = next;
    }
}

void CParticle::RemoveParticlesOfKind(int32_t kind)
{
    if (kind < 0 || kind >= MAX_PARTICLES)
        return;
    tParticleSystemData& d = Kind(kind);
    // Takes the head off until the list is empty; ReleaseParticle keeps the lens drop count right.
    while (CParticle* p = d.activeList) {
        d.activeList = p->m_pNext;
        ReleaseParticle(kind, p);
    }
}

// ---- 3. The frame's update -----------------------------------------------------------

namespace {

float gFriction[6];  // codes 50, 80, 90, 95, 96, 99

// Returns the factor Update has worked out for this frame's time step. A code outside the list
// means no friction.
float FrictionFor(int32_t code)
{
    switch (code) {
    case 50: return gFriction[0];
    case 80: return gFriction[1];
    case 90: return gFriction[2];
    case 95: return gFriction[3];
    case 96: return gFriction[4];
    case 99: return gFriction[5];
    default: return 1.0f;
    }
}

// Lens drops seeded by rain and spray near the camera; kinds 46 and 47 only within 10.
void SeedLensDrops(int32_t kind, const CParticle& p)
{
    const float speed = CameraAverageSpeed();
    // More speed allows more drops: at 0.5 the target is int(4.0) = 4, and standing still it is 1.
    // Spray gets half, so 2 and 0, and none at all when the look direction is 0.
    int32_t target = int32_t(speed * 6.0f + 1.0f);
    const bool spray = kind == 46 || kind == 47;
    if (spray) {
        target = LookDirection() == 0 ? 0 : target / 2;
        if ((p.m_vecPosition - CameraPosition()).Magnitude() > 10.0f)
            return;
    }
    // Whatever the speed, seeding stops at 63 live drops.
    if (gLensDrops >= target || gLensDrops > 62 || gLensDropsSuppressed || CurrentArea() != 0)
        return;
    float width = 0.0f, height = 0.0f;
    ScreenSize(&width, &height);
    const bool slow = speed < 0.35f;
    // On a 640 x 448 screen a slow camera spreads drops over x 50 to 590 and the full height, a
    // fast one over x 200 to 440 and y 150 to 248.
    const float x = float(int32_t(slow ? (width - 100.0f) * RandomFraction() + 50.0f
                                       : (width - 400.0f) * RandomFraction() + 200.0f));
    float y = float(int32_t(slow ? height * RandomFraction() : (height - 350.0f) * RandomFraction() + 150.0f));
    // Spray replaces y with a place in the lower half of the screen.
    if (spray)
        y = height / 2.0f + RandomFraction() * height / 2.0f;
    const CVector velocity(0.5f * RandomFraction() - 0.25f, 0.65f * RandomFraction() + 0.1f, -0.01f);
    if (CParticle::AddParticle(PARTICLE_LENS_DROP, CVector(x, y, 2.0f), velocity, 0.1f + 0.05f * RandomFraction(), 0,
                               0, int32_t(GetRandomNumber() & 1), 0))
        ++gLensDrops;
}

// Moves one particle; false when it is to be removed.
bool UpdateOne(int32_t kind, tParticleSystemData& d, CParticle& p, float ts, uint32_t now, float width, float height)
{
    // Taken before wind and friction change the velocity, so their effect on the movement shows in
    // the next update.
    CVector move = p.m_vecVelocity * ts;
    // The last drop is gone, so seeding may start again.
    if (gLensDrops == 0)
        gLensDropsSuppressed = false;

    if (kind == PARTICLE_LENS_DROP) {
        if (CurrentArea() != 0 || gLensDropsSuppressed)
            return false;
        if (++gLensDropsProcessed > 5) {
            // Every sixth drop clings to the lens a while.
            gLensDropsProcessed = 0;
            // Stacks on what is left of its life, and a drop that is picked again gets the extra
            // time again.
            p.m_nTimeWhenWillBeDestroyed += 1250;
            move = CVector(0.0f, 0.0f, 0.0f);
        } else {
            const float speed = CameraAverageSpeed();
            // Only drops already moving more than half a pixel are dragged along. At a speed of
            // 0.5 both axes gain 0.75; from 0.8 upwards they gain just 0.01 to 0.05.
            if (speed > 0.35f && move.Magnitude() > 0.5f) {
                if (speed < 0.8f) {
                    move.x += speed * 1.5f;
                    move.y += speed * 1.5f;
                } else {
                    move.x += 0.01f + 0.04f * RandomFraction();
                    move.y += 0.01f + 0.04f * RandomFraction();
                }
            }
        }
        // At this depth the drop stops sinking and moves on in x and y alone.
        if (p.m_vecPosition.z <= 1.5f)
            move.z = 0.0f;
    } else if (kind == 81 || kind == 82) {
        // The rotation serves as a phase in degrees: 90 gives index 256 and a sine of 1, and -90
        // gives 768 after the mask and a sine of -1. For these two kinds the result replaces the
        // sideways movement.
        const int32_t index = int32_t(float(p.m_nRotation) * 1024.0f / 360.0f) & 1023;
        move.x = move.y = gSinTable[index];
        p.m_nRotation = int16_t(float(p.m_nRotation) + (kind == 81 ? 1.0f : 0.75f));
    } else if (kind == 79) {
        const int32_t index = int32_t(float(p.m_nRotation) * 1024.0f / 360.0f) & 1023;
        // The velocity follows the phase, but this update's movement was taken above, so the new
        // course starts with the next one.
        p.m_vecVelocity = CVector(0.5f * gCosTable[index], gCosTable[index], 0.25f * gSinTable[index]);
        // Gone once it is above height 40 or the camera is nearer than 60.
        if (p.m_vecVelocity.Magnitude() > 2.0f || p.m_vecPosition.z > 40.0f ||
            (p.m_vecPosition - CameraPosition()).Magnitude() < 60.0f)
            return false;
    } else if (kind == 14) {
        // Leaves a haze particle at each update, five times its own size.
        CParticle::AddParticle(PARTICLE_SCREEN_EXHAUST_HAZE, p.m_vecPosition, CVector(0.0f, 0.0f, 0.0f),
                               p.m_fSize * 5.0f);
    } else if (kind == 18) {
        // True when bit 1 or bit 3 of the frame number is set: of sixteen frames, 0, 1, 4 and 5
        // are skipped.
        if ((FrameCounter() & 0xA) && S().localPlayerWeaponType && S().localPlayerWeaponType() == 38)
            CParticle::AddParticle(PARTICLE_SCREEN_EXHAUST_HAZE, p.m_vecPosition, CVector(0.0f, 0.0f, 0.0f));
    }

    float windPush = 0.0f;
    const float wind = S().wind ? S().wind() : 0.0f;
    if (wind > 0.0f && move.MagnitudeSqr() > 0.0f) {
        // A random 0.75 to 1.25 of the wind, scaled by the kind's factor and the time step. It is
        // taken from x and y alike, and kept because the growth below uses it as well.
        windPush = (0.75f + 0.5f * RandomFraction()) * wind * 0.002f * d.windFactor * ts;
        p.m_vecVelocity.x -= windPush;
        p.m_vecVelocity.y -= windPush;
    }

    if ((kind >= 34 && kind <= 37) || kind == 46 || kind == 47 || kind == 80) {
        // Too low to be worth keeping: position plus size lies under height 5. Tested first, so
        // such a particle seeds no drops.
        if ((kind == 46 || kind == 47) && p.m_vecPosition.z + p.m_fSize < 5.0f)
            return false;
        SeedLensDrops(kind, p);
    }

    // A particle is kept in the exact millisecond of its end time and removed after it.
    if (now > p.m_nTimeWhenWillBeDestroyed || p.m_nAlpha == 0)
        return false;

    if (p.m_nTimeWhenColorWillBeChanged) {
        if (now < p.m_nTimeWhenColorWillBeChanged && d.colourFadeTime > 0) {
            // The share of the fade already done. With 250 ms of 1000 left it is 0.75, so a
            // channel going from 200 to 100 stands at 125. The blend starts from the kind's
            // colour, not from the particle's own varied one.
            const float t = 1.0f - float(p.m_nTimeWhenColorWillBeChanged - now) / float(d.colourFadeTime);
            uint8_t* out[3] = {&p.m_Color.red, &p.m_Color.green, &p.m_Color.blue};
            for (int c = 0; c < 3; ++c)
                *out[c] = uint8_t(std::clamp(
                    int32_t(d.colour[c]) + int32_t(t * float(int32_t(d.fadeColour[c]) - int32_t(d.colour[c]))), 0,
                    255));
        } else {
            // After the fade the particle keeps the final colour; its alpha is carried over.
            p.m_Color = RwRGBA8{d.fadeColour[0], d.fadeColour[1], d.fadeColour[2], p.m_Color.alpha};
        }
    }

    // Such kinds hold pixel positions, and the margin of 10 keeps one that is still partly
    // visible.
    if ((d.flags & PARTICLE_FLAG_REMOVE_OFF_SCREEN) &&
        (p.m_vecPosition.x < -10.0f || p.m_vecPosition.x > width + 10.0f || p.m_vecPosition.y < -10.0f ||
         p.m_vecPosition.y > height + 10.0f))
        return false;

    // Kinds that streak on screen skip the growth because their expansion rate holds a screen
    // coordinate.
    if (!(d.flags & PARTICLE_FLAG_STREAK_SCREEN)) {
        const float e = p.m_fExpansionRate;
        if (e > 0.0f) {
            // Growth follows the distance covered: a rate of 0.1 and a movement of 0.5 add 1.5 *
            // 0.1 = 0.15. A zero or negative rate is added as it is.
            float l = std::max(windPush, move.Magnitude());
            if (kind == 33 || kind == 67)
                l *= 2.0f;
            // Beyond 1.2 these two kinds shrink and gain downward speed, so their size stays near
            // that limit.
            if ((kind == 46 || kind == 47) && p.m_fSize > 1.2f) {
                p.m_fSize -= (l + 1.0f) * e;
                p.m_vecVelocity.z -= 0.15f;
            } else {
                p.m_fSize += (l + 1.0f) * e;
            }
        } else {
            p.m_fSize += e;
        }
        if (kind == PARTICLE_LENS_DROP)
            p.m_fSize += std::fabs(move.z) * 0.05f - std::fabs(move.x) * 0.00015f;
        if (p.m_fSize < 0.0f)
            return false;
    }

    const float friction = FrictionFor(d.frictionCode);
    p.m_vecVelocity *= friction;

    CVector position = p.m_vecPosition + move;
    const float g = d.gravity;
    if (g > 0.0f) {
        // Gravity stops adding speed near 50 times its value: 0.01 lets a particle fall at about
        // 0.5 per unit of time.
        if (p.m_vecVelocity.z > -50.0f * g)
            p.m_vecVelocity.z -= g * ts;
        if ((d.flags & PARTICLE_FLAG_GROUND_AT_CREATION) && position.z < p.m_fZGround) {
            // Of eight landings in a row, those with remainder 2 leave a larger pool lasting 8000
            // to 12095, those with remainder 5 a smaller one of 2000 to 6095; the other six leave
            // none. The particle ends in each case.
            if (kind == 6 || kind == 7) {
                const int32_t landing = ++gBloodLandings;
                const CVector at(position.x, position.y, position.z + 1.0f);
                if ((landing & 7) == 2 && S().addBloodPool)
                    S().addBloodPool(at, 0.2f, -0.2f, 8000 + (GetRandomNumber() & 0xFFF));
                else if ((landing & 7) == 5 && S().addBloodPool)
                    S().addBloodPool(at, 0.1f, -0.1f, 2000 + (GetRandomNumber() & 0xFFF));
                return false;
            }
            if (kind == 34 || kind == 35 || kind == 5) {
                // Half of the landings make a splash, just above the ground. For kind 5 four in
                // five are kind 38, for the other two the choice between 36 and 38 is even.
                if (GetRandomNumber() & 1) {
                    const int32_t r = GetRandomNumber();
                    const int32_t splash = kind == 5 ? (r % 5 ? 38 : 36) : ((r & 1) ? 36 : 38);
                    CParticle::AddParticle(splash, CVector(position.x, position.y, p.m_fZGround + 0.05f),
                                           CVector(0.0f, 0.0f, 0.0f));
                }
                return false;
            }
        } else if (d.flags & PARTICLE_FLAG_COLLIDE_WORLD) {
            float hit = 0.0f;
            // Tests the path from the old height to the new one, so a fast particle cannot pass
            // through a surface between them.
            if (S().verticalLine && S().verticalLine(p.m_vecPosition, position.z, true, &hit) && hit >= position.z) {
                position.z = hit;
                if (kind == 10) {
                    // A bounce that keeps 80 percent of the sideways speed and 40 percent of the
                    // fall, reversed: -0.5 becomes 0.2. Under 0.005 it comes to rest, which ends
                    // the chain of ever smaller bounces.
                    p.m_vecVelocity.x *= 0.8f;
                    p.m_vecVelocity.y *= 0.8f;
                    p.m_vecVelocity.z *= -0.4f;
                    if (p.m_vecVelocity.z < 0.005f)
                        p.m_vecVelocity.z = 0.0f;
                }
            }
        } else if ((d.flags & PARTICLE_FLAG_GROUND_HEIGHT) && position.z < p.m_fZGround) {
            // Landing turns one kind into the next: 71 and 72 become 73, 73 becomes 74, and 74
            // simply ends. The offset of 0.05 lets the successor start above the ground it just
            // hit.
            const CVector at(position.x, position.y, p.m_fZGround + 0.05f);
            if (kind == 71 || kind == 72) {
                CParticle::AddParticle(73, at,
                                       CVector(0.04f * RandomFraction() - 0.02f, 0.04f * RandomFraction() - 0.02f,
                                               0.05f * RandomFraction() + 0.05f),
                                       p.m_fSize, p.m_nRotationStep);
                if (S().playSound)
                    S().playSound(66, at);
                return false;
            }
            if (kind == 73) {
                CParticle::AddParticle(74, at, CVector(0.0f, 0.0f, 0.03f * RandomFraction() + 0.03f), p.m_fSize);
                if (S().playSound)
                    S().playSound(67, at);
                return false;
            }
            if (kind == 74)
                return false;
        }
    } else if (g < 0.0f) {
        // Negative gravity lifts: the rise speeds up until about 5 times its size, so -0.01 levels
        // off near 0.05.
        if (p.m_vecVelocity.z < -5.0f * g)
            p.m_vecVelocity.z -= g * ts;
    } else if (d.flags & PARTICLE_FLAG_COLLIDE_WORLD) {
        float hit = 0.0f;
        // Kinds without gravity test the same way, but take any hit without comparing heights.
        // Kind 56 ends there and leaves a particle of kind 28.
        if (S().verticalLine && S().verticalLine(p.m_vecPosition, position.z, false, &hit)) {
            position.z = hit;
            if (kind == 56) {
                CParticle::AddParticle(28, position, CVector(0.0f, 0.0f, 0.05f), 0.2f);
                return false;
            }
        }
    }

    // Fades go by updates and not by the time step; the clamp keeps a step past 0 or 255 from
    // wrapping the byte.
    if (p.m_nFadeToBlackTimer != 0)
        p.m_nColorIntensity = uint8_t(std::clamp(int32_t(p.m_nColorIntensity) - p.m_nFadeToBlackTimer, 0, 255));
    if (p.m_nFadeAlphaTimer != 0) {
        p.m_nAlpha = uint8_t(std::clamp(int32_t(p.m_nAlpha) - p.m_nFadeAlphaTimer, 0, 255));
        if (p.m_nAlpha == 0)
            return false;
    }

    if (d.driftAngleStep != 0) {
        // Counts updates: with a time of 3 the timer goes 1, 2, 3 and the angle moves on the
        // fourth.
        if (p.m_nZRotationTimer >= d.driftAngleTime) {
            p.m_nZRotationTimer = 0;
            p.m_nCurrentZRotation = uint16_t(p.m_nCurrentZRotation + d.driftAngleStep);
        } else {
            ++p.m_nZRotationTimer;
        }
    }
    if (d.driftRadiusStep != 0.0f) {
        if (p.m_nZRadiusTimer >= d.driftRadiusTime) {
            p.m_nZRadiusTimer = 0;
            p.m_fCurrentZRadius += d.driftRadiusStep;
        } else {
            ++p.m_nZRadiusTimer;
        }
    }
    if (d.animationSpeed != 0) {
        // Compares with greater than, so a speed of 3 changes the frame on every fifth update.
        if (p.m_nAnimationSpeedTimer > d.animationSpeed) {
            p.m_nAnimationSpeedTimer = 0;
            // At the final frame a looping kind goes back to its start frame; others hold the last
            // one until they end.
            if (p.m_nCurrentFrame + 1 > d.finalFrame)
                p.m_nCurrentFrame = (d.flags & PARTICLE_FLAG_ANIMATION_LOOPS) ? d.startFrame : p.m_nCurrentFrame;
            else
                ++p.m_nCurrentFrame;
        } else {
            ++p.m_nAnimationSpeedTimer;
        }
    }
    int32_t angle = p.m_nRotation + p.m_nRotationStep;
    // Keeps the angle from -180 to 179, also for negative sums: 185 becomes -175 and -190 becomes
    // 170.
    angle = ((angle + 180) % 360 + 360) % 360 - 180;
    p.m_nRotation = int16_t(angle);

    if (p.m_fCurrentZRadius != 0.0f) {
        const int32_t a = p.m_nCurrentZRotation & 1023;
        const float r = p.m_fCurrentZRadius;
        // A point on a circle around the particle's path. Both terms together make its distance
        // the radius times the root of 2: radius 1 at angle 0 gives (1, 1).
        const CVector offset((gCosTable[a] - gSinTable[a]) * r, (gCosTable[a] + gSinTable[a]) * r, 0.0f);
        // The previous offset comes off before the new one goes on; otherwise the offsets would
        // add up and carry the particle away.
        position = position - p.m_vecParticleMovementOffset + offset;
        p.m_vecParticleMovementOffset = offset;
    }
    p.m_vecPosition = position;
    return true;
}

}  // namespace

// Works out the frame's shared values once, then moves each live particle and returns the finished
// ones to the free list. While paused nothing moves or ages here.
void CParticle::Update()
{
    if (Paused())
        return;
    const float ts = TimeStep();
    // The factors are powers of the time step, so two steps of 0.5 slow a particle as much as one
    // of 1.0. They must be set before the first UpdateOne.
    gFriction[0] = std::pow(2.0f, -ts);
    gFriction[1] = std::pow(0.8f, ts);
    gFriction[2] = std::pow(0.9f, ts);
    gFriction[3] = std::pow(0.95f, ts);
    gFriction[4] = std::pow(0.96f, ts);
    gFriction[5] = std::pow(0.99f, ts);
    // Runs ahead of the pool's loop, so particles it adds take part in this same update.
    if (ms_services.updateParticleObjects)
        ms_services.updateParticleObjects();
    if (ms_services.clock) {
        int32_t hour = 0, minute = 0;
        ms_services.clock(&hour, &minute);
        // Holds for whole game minutes (23:00, 23:15, 23:30, 23:45), and one particle is added at
        // each update during them.
        if (hour == 23 && minute % 15 == 0)
            AddParticleEx(46, CVector(557.03f, -4.0f, 151.46f), CVector(0.0f, 0.0f, 2.5f),
                          RwRGBA8{255, 255, 255, 255}, 0, 0, 1, 2.0f, 1000);
    }
    const uint32_t now = NowMs();
    float width = 0.0f, height = 0.0f;
    ScreenSize(&width, &height);
    // Kinds go in rising order: a particle created for a later kind, as 71 does for 73, is updated
    // in this same pass, while one for an earlier kind waits for the next.
    for (int32_t kind = 0; kind < MAX_PARTICLES; ++kind) {
        tParticleSystemData& d = Kind(kind);
        CParticle* previous = nullptr;
        CParticle* p = d.activeList;
        while (p) {
            // Read before the update, because ReleaseParticle reuses m_pNext for the free list.
            CParticle* next = p->m_pNext;
            // UpdateOne may create particles, which go in at the head of their list. It must not
            // create one of the kind being walked: if the old head were then removed, the newcomer
            // would be cut off with it.
            if (UpdateOne(kind, d, *p, ts, now, width, height)) {
                previous = p;
            } else {
                (previous ? previous->m_pNext : d.activeList) = next;
                ReleaseParticle(kind, p);
            }
            p = next;
        }
    }
}

// ---- 4. Drawing ------------------------------------------------------------------------

namespace {

// Render states are passed as pointers, so plain numbers are cast.
void* ParticleState(uintptr_t value) { return reinterpret_cast<void*>(value); }

void SetParticleBlend(int32_t flags)
{
    // Without either flag colours are simply added. Alpha blending is tested first and wins when
    // both flags are set; additive alpha weighs the source by its alpha and keeps the background
    // whole.
    uintptr_t source = rwBLENDONE, destination = rwBLENDONE;
    if (flags & PARTICLE_FLAG_ALPHA_BLEND) {
        source = rwBLENDSRCALPHA;
        destination = rwBLENDINVSRCALPHA;
    } else if (flags & PARTICLE_FLAG_ADDITIVE_ALPHA) {
        source = rwBLENDSRCALPHA;
    }
    RwRenderStateSet(rwRENDERSTATESRCBLEND, ParticleState(source));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, ParticleState(destination));
}

rw::Raster* FrameRaster(const tParticleSystemData& d, int32_t frame)
{
    if (!d.frames)
        return nullptr;
    // A run never reaches past the load order's end.
    const ptrdiff_t first = d.frames - gParticleRasters;
    const ptrdiff_t index = std::clamp<ptrdiff_t>(first + frame, 0, kParticleTextureCount - 1);
    return gParticleRasters[index];
}

constexpr float kParticleDegreesToRadians = 3.14159265f / 180.0f;

void DrawWorldParticle(int32_t kind, const tParticleSystemData& d, CParticle& p, float ts)
{
    CVector screen;
    float w = 0.0f, h = 0.0f;
    // A position that cannot be projected draws nothing. On success w and h are the screen size of
    // one world unit, which the particle's size multiplies below.
    if (!ProjectWorldToScreen(p.m_vecPosition, &screen, &w, &h, 1))
        return;
    if (kind == 49)
        return;
    if (kind == 11) {
        // No random share here, and at least 12 pixels per unit of size, so the kind stays visible
        // far away.
        w = std::max(w + d.stretchX, 12.0f);
        h = std::max(h + d.stretchY, 12.0f);
    } else if (CreatedOnEvenFramesOnly(kind)) {
        const int32_t look = LookDirection();
        // Look directions 1 and 2 widen by 1 to 7.5 times the stretch, others by 0.1 to 1.
        w += d.stretchX * ((look == 1 || look == 2) ? 1.0f + 6.5f * RandomFraction() : 0.1f + 0.9f * RandomFraction());
        h += d.stretchY * (0.1f + 0.9f * RandomFraction());
    } else {
        // Drawn anew at each call, so a kind with a stretch flickers in size; with zero stretch
        // the projected size stands.
        w += d.stretchX * (0.1f + 0.9f * RandomFraction());
        h += d.stretchY * (0.1f + 0.9f * RandomFraction());
    }
    const RwRGBA8 c = p.m_Color;
    const uint8_t i = p.m_nColorIntensity, a = p.m_nAlpha;
    const float recipZ = screen.z != 0.0f ? 1.0f / screen.z : 0.0f;
    if (d.flags & (PARTICLE_FLAG_STREAK_SCREEN | PARTICLE_FLAG_STREAK_VELOCITY)) {
        float dx = 0.0f, dy = 0.0f, length = 0.0f;
        bool rotated = false;
        if (d.flags & PARTICLE_FLAG_STREAK_SCREEN) {
            // These kinds keep their last screen position in m_fZGround and m_fExpansionRate. Zero
            // means there is none yet, so the first drawing has no streak.
            if (p.m_fZGround != 0.0f) {
                dx = screen.x - p.m_fZGround;
                dy = screen.y - p.m_fExpansionRate;
                // The cap ties the streak to the particle's own speed, so a turn of the camera
                // does not draw it across the screen.
                length = std::min(std::sqrt(dx * dx + dy * dy), 2.0f * w * ts * p.m_vecVelocity.Magnitude());
                rotated = true;
            }
            p.m_fZGround = screen.x;
            p.m_fExpansionRate = screen.y;
        } else {
            CVector back;
            float bw = 0.0f, bh = 0.0f;
            // The other streak kind looks back one velocity step and draws from there; if that
            // point cannot be projected, the quad stays unrotated and without a trail.
            if (ProjectWorldToScreen(p.m_vecPosition - p.m_vecVelocity, &back, &bw, &bh, 1)) {
                dx = screen.x - back.x;
                dy = screen.y - back.y;
                length = std::sqrt(dx * dx + dy * dy);
                rotated = true;
            }
        }
        float angle = 0.0f;
        if (rotated && length > 0.0f) {
            // The clamp is needed because the capped length may be shorter than dx. For dx 3 and
            // dy 4 the angle is asin(0.6), about 37 degrees; with dy negative the mirrored 143
            // degrees is used.
            angle = std::asin(std::clamp(dx / length, -1.0f, 1.0f));
            if (dy < 0.0f)
                angle = 3.14159265f - angle;
        }
        Sprite_BufferRotatedQuad(c.red, c.green, c.blue, i, a, screen.x, screen.y, screen.z, p.m_fSize * w,
                                 p.m_fSize * h + length * d.trailLengthFactor, recipZ, angle);
        return;
    }
    // Height grows with vertical speed in either direction: 0.2 with a trail factor of 1 adds 2 to
    // the size.
    if (d.flags & PARTICLE_FLAG_STRETCH_BY_Z_SPEED) {
        Sprite_BufferQuad(c.red, c.green, c.blue, i, a, screen.x, screen.y, screen.z, p.m_fSize * w,
                          (std::fabs(p.m_vecVelocity.z * 10.0f) * d.trailLengthFactor + p.m_fSize) * h, recipZ);
        return;
    }
    // Kind 79 uses its rotation as a flight phase, so it is drawn upright.
    if (p.m_nRotation != 0 && kind != 79) {
        Sprite_BufferRotatedQuad(c.red, c.green, c.blue, i, a, screen.x, screen.y, screen.z, p.m_fSize * w,
                                 p.m_fSize * h, recipZ, float(p.m_nRotation) * kParticleDegreesToRadians);
        return;
    }
    // Kind 35 is drawn at a twentieth of its width, as a thin streak.
    const float width = kind == 35 ? 0.05f * p.m_fSize * w : p.m_fSize * w;
    Sprite_BufferQuad(c.red, c.green, c.blue, i, a, screen.x, screen.y, screen.z, width, p.m_fSize * h, recipZ);
}

void DrawScreenParticle(int32_t kind, const tParticleSystemData& d, const CParticle& p)
{
    if (kind == 40 || kind == 41 || kind == 81 || kind == 82)
        return;
    // For these three kinds the frame number also scales the quad: frame 2 draws twice as large as
    // frame 1.
    const float frame = (kind == 34 || kind == 35 || kind == 80) ? float(p.m_nCurrentFrame) : 1.0f;
    // 63 pixels per unit of size plus a random share of the stretch; there is no projection, so
    // distance has no effect.
    const float w = (d.stretchX * (0.1f + 0.9f * RandomFraction()) + 63.0f) * frame;
    const float h = (d.stretchY * (0.1f + 0.9f * RandomFraction()) + 63.0f) * frame;
    const RwRGBA8 c = p.m_Color;
    if (p.m_nRotation != 0)
        Sprite_BufferRotatedScreenQuad(c.red, c.green, c.blue, p.m_nColorIntensity, p.m_nAlpha, p.m_vecPosition.x,
                                       p.m_vecPosition.y, w * p.m_fSize, h * p.m_fSize,
                                       float(p.m_nRotation) * kParticleDegreesToRadians);
    else
        Sprite_BufferScreenQuad(c.red, c.green, c.blue, p.m_nColorIntensity, p.m_nAlpha, p.m_vecPosition.x,
                                p.m_vecPosition.y, w * p.m_fSize, h * p.m_fSize);
}

}  // namespace

// Draws the kinds in order, batching quads that share a raster and a blend mode. It only reads the
// lists, but DrawWorldParticle stores the last screen position in streak particles, so drawing
// twice in a frame would shorten their streaks.
void CParticle::Render()
{
    RwHelper_DebugGroupMarker("CParticle::Render");
    RwRenderStateSet(rwRENDERSTATETEXTUREADDRESS, ParticleState(1));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, ParticleState(0));
    // Particles don't write depth, so overlapping ones blend and don't cut each other out.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, ParticleState(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, ParticleState(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, ParticleState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, ParticleState(rwBLENDINVSRCALPHA));
    Sprite_InitBuffer();
    const float ts = TimeStep();
    // Matches the blend states set just above; a kind with plain alpha blending at the start needs
    // no change.
    int32_t lastBlend = PARTICLE_FLAG_ALPHA_BLEND;
    for (int32_t kind = 0; kind < MAX_PARTICLES; ++kind) {
        tParticleSystemData& d = Kind(kind);
        if (!d.activeList)
            continue;
        const int32_t blend = d.flags & (PARTICLE_FLAG_ALPHA_BLEND | PARTICLE_FLAG_ADDITIVE_ALPHA);
        if (blend != lastBlend) {
            SetParticleBlend(d.flags);
            lastBlend = blend;
        }
        rw::Raster* raster = FrameRaster(d, 0);
        RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
        // Kinds that aren't animated stay on their first raster, whatever frame a particle holds.
        const bool animated = d.animationSpeed != 0 && d.finalFrame != 0;
        for (CParticle* p = d.activeList; p; p = p->m_pNext) {
            if (p->m_nAlpha == 0)
                continue;
            if (animated) {
                rw::Raster* frame = FrameRaster(d, p->m_nCurrentFrame);
                if (frame != raster) {
                    // The batch draws with one raster: what it holds goes first.
                    Sprite_FlushBuffer();
                    raster = frame;
                    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, raster);
                }
            }
            if (d.flags & PARTICLE_FLAG_SCREEN_SPACE)
                DrawScreenParticle(kind, d, *p);
            else
                DrawWorldParticle(kind, d, *p, ts);
        }
        // Emptied before the next kind changes blend or raster, since buffered quads draw with the
        // states in force at the flush.
        Sprite_FlushBuffer();
    }
    // Depth writing has to come back on for the solid geometry drawn afterwards.
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, ParticleState(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, ParticleState(1));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, ParticleState(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, ParticleState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, ParticleState(rwBLENDINVSRCALPHA));
}
