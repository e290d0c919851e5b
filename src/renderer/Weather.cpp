// The weather module.
//  1. Services: the default neighbours
//  2. Type and per-frame update (lightning, thunder, amounts)
//  3. Rain effects and particle helpers
//  4. Rain streaks
//  5. Wind sources

#include "src/renderer/Weather.h"

#include <algorithm>
#include <cmath>

#include "platform/rw/Engine.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/WeatherServices.h"
#include "src/skel/apple/MainThread.h"

// ---- 1. Services ----

int32_t WeatherServices::Random() { return GetRandomNumber(); }
void WeatherServices::ScreenSize(float& width, float& height)
{
    // Read anew at each call, so a changed screen size is picked up at once.
    width = static_cast<float>(SkelGlobals.width);
    height = static_cast<float>(SkelGlobals.height);
}
// The defaults from here on give neutral answers, so the module runs with no neighbours attached:
// no hits, no ground, no sound and particles that go nowhere.
WeatherCameraView WeatherServices::Camera() { return {}; }
WeatherPlayerView WeatherServices::Player() { return {}; }
int32_t WeatherServices::CurrentArea() { return 0; }
bool WeatherServices::NoRainZone() { return false; }
bool WeatherServices::ProcessVerticalLine(const CVector&, float, float&) { return false; }
float WeatherServices::FindGroundZFor3DCoord(float, float, float, bool& found)
{
    // The flag is what tells "no ground" from ground at height 0, so it has to be written on every
    // call.
    found = false;
    return 0.0f;
}
void WeatherServices::AddParticle(int32_t, const CVector&, const CVector&, float, const uint8_t*) {}
void WeatherServices::RemoveAllParticlesOfKind(int32_t) {}
// A full turn is 1024 steps: index 256 is a quarter turn and gives 1.
float WeatherServices::ParticleSinTable(int32_t i) { return std::sin(static_cast<float>(i) * (6.2831853f / 1024.0f)); }
float WeatherServices::ParticleCosTable(int32_t i) { return std::cos(static_cast<float>(i) * (6.2831853f / 1024.0f)); }
float WeatherServices::SunDirectionZ() { return 0.0f; }
int32_t WeatherServices::RainStreakValue() { return 64; }  // no time cycle: no streaks
rw::Raster* WeatherServices::RainStreakRaster() { return nullptr; }
// A negative handle means no entity; Weather_Init and Weather_Update test for it before using the
// handle.
int32_t WeatherServices::CreateAudioEntity(int32_t, int32_t) { return -1; }
void WeatherServices::SetAudioEntityActive(int32_t, bool) {}
void WeatherServices::QueueEntitySound(int32_t, int32_t, float) {}

namespace {

WeatherServices gWeatherDefaultServices;
// Starts on the defaults, and Weather_SetServices goes back to them for null, which is why the
// code below calls through it without a test.
WeatherServices* gWeatherServices = &gWeatherDefaultServices;
GAME_HOOK_OBJECT("WeatherServices", WeatherServices, gWeatherServices, &gWeatherDefaultServices, Random, ScreenSize,
                 Camera, Player, CurrentArea, NoRainZone, ProcessVerticalLine, FindGroundZFor3DCoord, AddParticle,
                 RemoveAllParticlesOfKind, ParticleSinTable, ParticleCosTable, SunDirectionZ, RainStreakValue,
                 RainStreakRaster, CreateAudioEntity, SetAudioEntityActive, QueueEntitySound);

// The wind of the six types with effects of their own; the time cycle's other weathers (6
// to 21) are still.
constexpr int16_t kWeatherWindTypes = 6;
// Indexed by weather type. Only type 5, at 2.0, exceeds the 1.1 that raises wind dust.
constexpr float kWeatherWindByType[kWeatherWindTypes] = {0.25f, 0.7f, 1.0f, 0.0f, 0.0f, 2.0f};
constexpr uint32_t kWeatherMaxBurstFrames = 20;

// Uniform in [lo, hi) from one draw.
float WeatherRandomFloat(float lo, float hi)
{
    // The low 16 bits divided by 65536 stay below 1, so hi is not drawn: for 30 to 40, a draw of
    // 32768 gives 35.
    return lo + (hi - lo) * static_cast<float>(gWeatherServices->Random() & 0xFFFF) / 65536.0f;
}

// Types 2 and 5 are the wet ones; of these only type 2 has lightning.
bool WeatherIsRainy(int type) { return type == 2 || type == 5; }

// A direction around the camera: any, or roughly the way it looks.
float WeatherPickProbeAngle(float heading)
{
    // One draw serves twice: an odd value picks a free angle, an even one stays near the heading.
    // Even values run from 0 to 254, which gives an offset of -0.8 to about 0.79 radians.
    const int32_t b = gWeatherServices->Random() & 0xFF;
    if (b & 1)
        return WeatherRandomFloat(0.0f, 6.2831853f);
    return heading + static_cast<float>(b - 128) / 160.0f;
}

}  // namespace

// Keeps the pointer without taking ownership, so the object has to live until it is replaced. Null
// brings the defaults back.
void Weather_SetServices(WeatherServices* services)
{
    gWeatherServices = services ? services : &gWeatherDefaultServices;
}

WeatherServices& Weather_Services() { return *gWeatherServices; }

// ---- 2. Type and per-frame update ----

void Weather_Init()
{
    // Starts in type 4, which is dry and clear, with nothing forced (-1) and no thunder pending
    // (0).
    CWeather::OldWeatherType = 4;
    CWeather::NewWeatherType = 4;
    CWeather::ForcedWeatherType = -1;
    CWeather::InterpolationValue = 0.0f;
    CWeather::LightningFlash = 0;
    CWeather::LightningBurst = 0;
    CWeather::WhenToPlayLightningSound = 0;
    CWeather::LightningDuration = 0;
    CWeather::bAfterRain = false;
    CWeather::AfterRainCounter = 800;
    // The entity comes from the services, so these have to be set before this call for thunder to
    // be heard.
    CWeather::SoundHandle = gWeatherServices->CreateAudioEntity(kWeatherAudioEntityKind, 1);
    if (CWeather::SoundHandle >= 0)
        gWeatherServices->SetAudioEntityActive(CWeather::SoundHandle, true);
    Weather_ClearWindSources();
    Weather_ResetRainStreaks();
}

void SetWeatherImmediately(int32_t type)
{
    // The type comes from the server: one of the time cycle's weathers.
    if (type < 0 || type >= kTimeCycleWeathers) {
        // An ignored type leaves the current weather as it was. The test comes before the casts,
        // which would turn -1 into 65535.
        DebugLog("[Weather]: ignored weather type %d\n", type);
        return;
    }
    // Old and new get the same type, so there is nothing to blend between.
    CWeather::OldWeatherType = static_cast<uint16_t>(type);
    CWeather::NewWeatherType = static_cast<uint16_t>(type);
    CWeather::ForcedWeatherType = static_cast<int16_t>(type);
}

namespace {

// Runs a burst as a small state machine, one step a frame: idle, flickering, then over, with the
// thunder scheduled at the end. Leaving type 2 cuts the light at once but does not cancel a
// thunder already due.
void WeatherUpdateLightning(int type, uint32_t now, uint32_t frame)
{
    if (type != 2) {
        CWeather::LightningFlash = 0;
        CWeather::LightningBurst = 0;
        return;
    }
    const int32_t r = gWeatherServices->Random();
    if (!CWeather::LightningBurst) {
        // A chance of 200 in 65536 per frame, about one burst in 328 idle frames.
        if ((r & 0xFFFF) < 200) {
            CWeather::LightningBurst = 1;
            CWeather::LightningStart = frame;
            CWeather::LightningFlashLastChangeTime = now;
            CWeather::LightningFlash = 1;
        } else {
            CWeather::LightningFlash = 0;
        }
        return;
    }
    // Three bits of the draw: the burst goes on in 7 of 8 cases and ends when all three are zero,
    // so it lasts 8 frames on average.
    if (r & 0xE0) {
        // The light holds each state for more than 50 ms. After that an even draw picks on or off,
        // and the time restarts only if the state really changed.
        if (now - CWeather::LightningFlashLastChangeTime > 50) {
            const uint8_t flash = (gWeatherServices->Random() & 0xFFFF) < 0x7FFF ? 1 : 0;
            if (flash != CWeather::LightningFlash) {
                CWeather::LightningFlash = flash;
                CWeather::LightningFlashLastChangeTime = now;
            }
        }
        return;
    }
    CWeather::LightningBurst = 0;
    // The cap keeps the subtraction below from wrapping under zero.
    CWeather::LightningDuration = std::min(frame - CWeather::LightningStart, kWeatherMaxBurstFrames);
    CWeather::LightningFlash = 0;
    // Short bursts are far away: their thunder comes later. 0 means "none", so a thunder
    // due at game time 0 waits one millisecond.
    const uint32_t when = now + (kWeatherMaxBurstFrames - CWeather::LightningDuration) * 150;
    CWeather::WhenToPlayLightningSound = when ? when : 1;
}

// The lamps fade out during hour 6 and in during hour 20: 6:15 gives 0.75 and 20:45 gives 0.75.
// From 7 to 19 the term is 0, at night 1.
float WeatherClockStreetLightTerm()
{
    const int hour = CClock::GetHours();
    const float minute = static_cast<float>(CClock::GetMinutes());
    if (hour == 6)
        return 1.0f - minute / 60.0f;
    if (hour >= 7 && hour <= 19)
        return 0.0f;
    if (hour == 20)
        return minute / 60.0f;
    return 1.0f;
}

}  // namespace

// Works from the old type alone, with the blend held at 0. The order matters: lightning comes
// before the thunder test, and the amounts are set before the rain effects read Rain and Wind.
void Weather_Update()
{
    const int type = CWeather::OldWeatherType;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const uint32_t frame = CTimer::GetFrameCounter();
    CWeather::InterpolationValue = 0.0f;

    WeatherUpdateLightning(type, now, frame);

    // The signed difference still works when the millisecond counter wraps: due at 0xFFFFFFF0 and
    // now at 5 gives 21, which counts as past. A burst without delay is heard in the frame it
    // ends.
    if (CWeather::WhenToPlayLightningSound != 0 &&
        static_cast<int32_t>(now - CWeather::WhenToPlayLightningSound) >= 0) {
        if (CWeather::SoundHandle >= 0)
            gWeatherServices->QueueEntitySound(CWeather::SoundHandle, kWeatherThunderSoundEvent,
                                               static_cast<float>(CWeather::LightningDuration));
        // Cleared even without a sound entity, so a thunder is handled once and not kept waiting.
        CWeather::WhenToPlayLightningSound = 0;
    }

    const bool rainy = WeatherIsRainy(type);
    CWeather::Wetness = rainy ? 1.0f : 0.0f;
    CWeather::Rain = rainy ? std::max(0.5f, 0.33f * static_cast<float>((now >> 14) & 1)) : 0.0f;
    CWeather::CloudCoverage = (type == 0 || type == 4) ? 0.0f : 1.0f;
    CWeather::Foggyness = type == 3 ? 1.0f : 0.0f;
    CWeather::ExtraSunnyness = type == 4 ? 1.0f : 0.0f;

    CWeather::SunGlare = CWeather::ExtraSunnyness;
    if (CWeather::SunGlare > 0.0f) {
        // A sun height of 0.1 gives 0.7 and anything from 1/7 up gives the full 1. Below the
        // horizon the product is negative, and the clamp makes it 0.
        CWeather::SunGlare *= std::min(7.0f * gWeatherServices->SunDirectionZ(), 1.0f);
        CWeather::SunGlare = std::clamp(CWeather::SunGlare, 0.0f, 1.0f);
        // A still picture (the special effects' snapshot) keeps a steady glare.
        if (!CTimer::GetSpecialFXStepExemption())
            CWeather::SunGlare *= 1.0f - 0.007f * static_cast<float>(gWeatherServices->Random() & 31);
    }

    // The bound keeps types 6 and up from reading past the table.
    CWeather::Wind = type < kWeatherWindTypes ? kWeatherWindByType[type] : 0.0f;
    CWeather::WindClipped = std::min(CWeather::Wind, 1.0f);

    // The strongest reason wins: in rain Wetness is 1, so the lamps are fully lit even at noon.
    CWeather::StreetLightLevel = std::max({WeatherClockStreetLightTerm(), CWeather::Wetness, CWeather::Foggyness,
                                           CWeather::Rain});

    Weather_AddRainEffects();

    // Haze and ambient particles belong to the dry types 0 and 4, and only to area 0.
    if (gWeatherServices->CurrentArea() == 0 && (type == 0 || type == 4)) {
        if (frame % 8 == 0) {
            const WeatherPlayerView player = gWeatherServices->Player();
            if (player.pedExists) {
                const int hour = CClock::GetHours();
                // A ped with no ground below still gets haze when it is lower than 7.5 and the
                // hour is 7 to 17.
                if (!player.pedHasNoGroundBelow || (player.pedPosition.z < 7.5f && hour >= 7 && hour <= 17))
                    Weather_AddScreenHaze();
            }
        }
        Weather_AddAmbientParticle();
    }
}

// ---- 3. Rain effects and particle helpers ----

void Weather_AddRainEffects()
{
    // Both early returns also stop the count of the time after rain, which goes on from the same
    // value later.
    if (gWeatherServices->NoRainZone())
        return;
    const WeatherCameraView camera = gWeatherServices->Camera();
    const WeatherPlayerView player = gWeatherServices->Player();
    if (camera.firstPersonLookingAside && player.inVehicle && player.vehicleHasClosedRoof) {
        gWeatherServices->RemoveAllParticlesOfKind(kWeatherParticleScreenDrop);
        return;
    }

    // Rain keeps the counter full at 800. Once it stops, each call takes one off and adds steam,
    // so the ground steams for up to 800 calls.
    if (CWeather::Rain > 0.0f) {
        CWeather::bAfterRain = true;
        CWeather::AfterRainCounter = 800;
    } else if (CWeather::bAfterRain) {
        if (CWeather::AfterRainCounter == 0) {
            CWeather::bAfterRain = false;
            CWeather::AfterRainCounter = 800;
        } else {
            Weather_AddWetGroundSteam();
            CWeather::AfterRainCounter--;
        }
    }

    if (CWeather::Wind > 1.1f)
        Weather_AddWindDust();

    if (CWeather::Rain <= 0.1f)
        return;
    float w = 0.0f, h = 0.0f;
    gWeatherServices->ScreenSize(w, h);
    // Weather_Update sets Rain to 0.5 in wet weather: 2.5 is cut to 2 rounds, which add 2 * 3 = 6
    // screen drops a frame.
    const int rounds = static_cast<int>(CWeather::Rain * 5.0f);
    for (int n = 0; n < rounds; n++) {
        // The bands are ranges of screen height. At h = 720 they are 0 to 144, 144 to 360 and the
        // top edge itself; the last has no extent, so its y is taken without a draw.
        const float bands[3][2] = {{0.0f, h / 5.0f}, {h / 5.0f, h / 2.0f}, {0.0f, 0.0f}};
        for (const auto& band : bands) {
            const float x = WeatherRandomFloat(0.0f, w);
            const float y = band[1] > band[0] ? WeatherRandomFloat(band[0], band[1]) : band[0];
            const CVector velocity(0.0f, WeatherRandomFloat(30.0f, 40.0f), 0.0f);
            gWeatherServices->AddParticle(kWeatherParticleScreenDrop, CVector(x, y, 0.0f), velocity,
                                          WeatherRandomFloat(0.1f, 0.75f), nullptr);
        }

        const float angle = WeatherPickProbeAngle(camera.heading);
        // At Rain 0.5 the larger value is 40, so the probe lands up to 20 units from the camera.
        const float distance = WeatherRandomFloat(0.0f, std::max(CWeather::Rain * 10.0f, 40.0f) / 2.0f);
        // Angle 0 points along +y and growing angles turn towards -x, the same convention as the
        // heading.
        const CVector probe(camera.position.x - std::sin(angle) * distance,
                            camera.position.y + std::cos(angle) * distance, 40.0f);
        float hitZ = 0.0f;
        // Without a surface between 40 and -40 there is no height for the splashes, so only the
        // round's screen drops remain.
        if (!gWeatherServices->ProcessVerticalLine(probe, -40.0f, hitZ))
            continue;
        // Rain 0.5 gives 1 + 15 = 16 splashes. They spread 15 units each way around the probe but
        // all use its one height.
        const int splashes = static_cast<int>(CWeather::Rain * 2.0f) + 15;
        for (int i = 0; i < splashes; i++) {
            const int32_t kind = (gWeatherServices->Random() & 1) ? kWeatherParticleSplash1 : kWeatherParticleSplash2;
            const CVector at(probe.x + WeatherRandomFloat(-15.0f, 15.0f), probe.y + WeatherRandomFloat(-15.0f, 15.0f),
                             hitZ);
            gWeatherServices->AddParticle(kind, at, CVector(0.0f, 0.0f, 0.0f), 0.0f, nullptr);
        }
    }
}

namespace {

// Low particles scattered around the camera: 20 of kind, at ground + aboveGround below
// the camera's target (or target + noGround when there is no ground).
void WeatherAddGroundParticles(int32_t kind, uint8_t alpha, const CVector& velocity, float aboveGround,
                               float noGround)
{
    // The height is looked up once and shared by all 20 particles, which saves 19 ground searches
    // but keeps them level on a slope.
    const WeatherCameraView camera = gWeatherServices->Camera();
    const CVector target = camera.hasTarget ? camera.targetPosition : camera.position;
    bool found = false;
    const float ground = gWeatherServices->FindGroundZFor3DCoord(target.x, target.y, target.z, found);
    const float z = found ? ground + aboveGround : target.z + noGround;
    const uint8_t colour[4] = {255, 255, 255, alpha};
    for (int i = 0; i < 20; i++) {
        const float angle = WeatherPickProbeAngle(camera.heading);
        // Negative distances put some of the particles on the other side of the camera from the
        // chosen angle.
        const float distance = WeatherRandomFloat(-10.0f, 31.0f);
        const CVector at(camera.position.x - std::sin(angle) * distance,
                         camera.position.y + std::cos(angle) * distance, z);
        gWeatherServices->AddParticle(kind, at, velocity, 0.0f, colour);
    }
}

}  // namespace

void Weather_AddWindDust()
{
    WeatherAddGroundParticles(kWeatherParticleWindDust, 0x20, CVector(-0.002f, -0.002f, 0.015f), 0.1f, 0.5f);
}

void Weather_AddWetGroundSteam()
{
    const int hour = CClock::GetHours();
    // Outside the hours 7 to 17 the steam ends for good. The caller still takes one off the
    // counter, which does not matter: the next rain fills it again.
    if (hour < 7 || hour > 17) {
        CWeather::bAfterRain = false;
        CWeather::AfterRainCounter = 800;
        return;
    }
    WeatherAddGroundParticles(kWeatherParticleWindDust, 0x18, CVector(0.0f, 0.0f, 0.015f), 0.2f, 0.75f);
}

void Weather_AddScreenHaze()
{
    const WeatherCameraView camera = gWeatherServices->Camera();
    if (camera.activeMode == 1 || camera.activeMode == 37)
        return;
    float w = 0.0f, h = 0.0f;
    gWeatherServices->ScreenSize(w, h);
    // On a screen 720 high the haze starts between 288 and 648, or from 180 when looking forward
    // in first person.
    const float top = (camera.firstPersonLookingForward ? 0.25f : 0.4f) * h;
    const CVector at(w / 2.0f, WeatherRandomFloat(top, 0.9f * h), 100.0f);
    gWeatherServices->AddParticle(kWeatherParticleScreenHaze, at, CVector(0.0f, 0.0f, 0.0f), 0.0f, nullptr);
}

void Weather_AddAmbientParticle()
{
    if (gWeatherServices->Player().inVehicle)
        return;
    // Every tenth frame, and then in 3 of 4 cases: the draw fails only when bits 0 and 2 are both
    // zero.
    if (CTimer::GetFrameCounter() % 10 != 0 || !(gWeatherServices->Random() & 5))
        return;
    const WeatherCameraView camera = gWeatherServices->Camera();
    const int32_t i = gWeatherServices->Random() & 1023;
    const float e = WeatherRandomFloat(60.0f, 90.0f);
    const float a = gWeatherServices->ParticleSinTable(i);
    const float b = gWeatherServices->ParticleCosTable(i);
    // The sine and cosine terms form a vector of length e * 1.414, so the particle appears about
    // 85 to 127 units away horizontally, on a ring around the camera.
    const CVector at = camera.position + CVector(e * (a - b), e * (a + b), WeatherRandomFloat(7.5f, 30.0f));
    gWeatherServices->AddParticle(kWeatherParticleAmbient, at, CVector(0.0f, 0.0f, 0.0f), 0.0f, nullptr);
}

// ---- 4. Rain streaks ----

namespace {

// The position is where the drop started and is not moved; each frame works out the current place
// from velocity and age.
struct WeatherRainStreakSlot {
    CVector position;
    CVector velocity;
    uint32_t startTime;  // game time, ms; 0 = free
};

constexpr int kWeatherStreakSlots = 35;
constexpr int kWeatherStreakVertices = 5;
constexpr int kWeatherStreakIndices = 12;

WeatherRainStreakSlot gWeatherStreaks[kWeatherStreakSlots];
// Sized for one streak per slot: 35 * 5 = 175 vertices and 35 * 12 = 420 indices.
rw::Im3DVertex gWeatherStreakVertices[kWeatherStreakSlots * kWeatherStreakVertices];
uint16_t gWeatherStreakIndices[kWeatherStreakSlots * kWeatherStreakIndices];
int32_t gWeatherStreakVertexCount = 0;
int32_t gWeatherStreakIndexCount = 0;

void WeatherSetStreakVertex(rw::Im3DVertex& v, const CVector& p, uint8_t r, uint8_t g, uint8_t b, uint8_t a, float u,
                            float tv)
{
    RwIm3DVertexSetPos(&v, p.x, p.y, p.z);
    RwIm3DVertexSetRGBA(&v, r, g, b, a);
    RwIm3DVertexSetU(&v, u);
    RwIm3DVertexSetV(&v, tv);
}

}  // namespace

// Gives the queue as it stands now. Weather_RenderRainStreaks empties it after drawing, so a
// caller has to read it before that.
const rw::Im3DVertex* Weather_GetRainStreakVertices(int32_t& count)
{
    count = gWeatherStreakVertexCount;
    return gWeatherStreakVertices;
}

const uint16_t* Weather_GetRainStreakIndices(int32_t& count)
{
    count = gWeatherStreakIndexCount;
    return gWeatherStreakIndices;
}

// Frees the slots and drops what is queued; positions and velocities may stay, as a slot gets new
// ones before use.
void Weather_ResetRainStreaks()
{
    for (WeatherRainStreakSlot& slot : gWeatherStreaks)
        slot.startTime = 0;
    gWeatherStreakVertexCount = 0;
    gWeatherStreakIndexCount = 0;
}

int32_t Weather_GetRainStreaksFalling()
{
    int32_t count = 0;
    for (const WeatherRainStreakSlot& slot : gWeatherStreaks)
        count += slot.startTime != 0 ? 1 : 0;
    return count;
}

// Queues one streak as a diamond of four triangles around a lit centre. It draws nothing itself.
void Weather_AddRainStreak(int32_t alpha, float x, float y, float z, float distance)
{
    // Vertices and indices grow together, so testing the vertices protects both arrays.
    if (gWeatherStreakVertexCount + kWeatherStreakVertices > kWeatherStreakSlots * kWeatherStreakVertices)
        return;
    const WeatherCameraView camera = gWeatherServices->Camera();
    const CVector c(x, y, z);
    // Near streaks full size, far ones half.
    float f = 1.0f;
    if (distance > 16.0f)
        f = 0.5f;
    else if (distance >= 8.0f)
        f = 1.0f - (distance - 8.0f) / 16.0f;
    const float w = 10.0f * f;
    const float h = 18.0f * f;
    const uint8_t a = static_cast<uint8_t>(std::clamp(alpha, 0, 255));
    // Red and green are held to 200/256 of blue for a bluish tint: 31 gives 24.
    const uint8_t rg = static_cast<uint8_t>(a * 200 / 256);

    const uint16_t base = static_cast<uint16_t>(gWeatherStreakVertexCount);
    rw::Im3DVertex* v = &gWeatherStreakVertices[gWeatherStreakVertexCount];
    // The four outer points are black and only the centre has colour. Blending adds the colours,
    // so the streak fades to nothing at its edges.
    WeatherSetStreakVertex(v[0], c + 11.0f * camera.up, 0, 0, 0, 0, w / 2.0f, -h / 2.0f);
    WeatherSetStreakVertex(v[1], c - 9.0f * camera.right, 0, 0, 0, 0, 0.0f, 0.0f);
    WeatherSetStreakVertex(v[2], c, rg, rg, a, 255, w / 2.0f, 0.0f);
    WeatherSetStreakVertex(v[3], c + 9.0f * camera.right, 0, 0, 0, 0, w, 0.0f);
    WeatherSetStreakVertex(v[4], c - 11.0f * camera.up, 0, 0, 0, 0, w / 2.0f, h / 2.0f);
    gWeatherStreakVertexCount += kWeatherStreakVertices;

    // All four triangles contain vertex 2, the centre.
    static constexpr uint16_t kTriangles[kWeatherStreakIndices] = {0, 2, 1, 0, 3, 2, 1, 2, 4, 2, 3, 4};
    for (uint16_t i : kTriangles)
        gWeatherStreakIndices[gWeatherStreakIndexCount++] = static_cast<uint16_t>(base + i);
}

// Moves and queues the drops in flight, then starts new ones in free slots, then draws. A new drop
// is therefore first seen in the next frame, when its fade-in has begun.
void Weather_RenderRainStreaks()
{
    if (CTimer::GetIsPaused())
        return;
    const int32_t s = std::clamp(gWeatherServices->RainStreakValue(), 0, 64);
    // A streak value of 0 with Rain 0.5 gives b = 127, and 64 gives 0, which ends the call.
    const int32_t b = static_cast<int32_t>(static_cast<float>(64 - s) / 64.0f *
                                           static_cast<float>(static_cast<int32_t>(CWeather::Rain * 255.0f)));
    const WeatherCameraView camera = gWeatherServices->Camera();
    // The slots are kept here. When the streaks return, drops older than their lifetime are freed
    // by the age test.
    if (b == 0 || camera.streakGate > 1.75f)
        return;

    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (WeatherRainStreakSlot& slot : gWeatherStreaks) {
        if (slot.startTime == 0)
            continue;
        // Ages count in units of 1024 ms, so a drop lives 4096 ms.
        const float age = static_cast<float>(now - slot.startTime) / 1024.0f;
        if (age > 4.0f) {
            slot.startTime = 0;
            continue;
        }
        const CVector position = slot.position + slot.velocity * age;
        float alpha = static_cast<float>(b / 4);
        // Fades over the first and last 0.3 of the lifetime. With b = 127 the peak is 31, and at
        // age 0.15 it is half of that.
        if (age < 0.3f)
            alpha *= age / 0.3f;
        else if (age > 3.7f)
            alpha *= (4.0f - age) / 0.3f;
        Weather_AddRainStreak(static_cast<int32_t>(alpha), position.x, position.y, position.z,
                              (position - camera.position).Magnitude());
    }

    const WeatherPlayerView player = gWeatherServices->Player();
    for (WeatherRainStreakSlot& slot : gWeatherStreaks) {
        // A free slot starts a drop in 1 of 16 frames on average, which spreads the starts instead
        // of dropping all 35 together.
        if (slot.startTime != 0 || ((gWeatherServices->Random() >> 8) & 0xF) != 0)
            continue;
        slot.velocity = CVector(0.0f, 0.0f, -12.0f);
        slot.position = camera.position + 6.0f * camera.front;
        slot.position.z += 8.0f;
        // The start is moved ahead by 120 times the player's speed so that a fast player does not
        // outrun the drops, then scattered by -5.12 to 5.08 units.
        slot.position.x += 120.0f * player.speed.x + static_cast<float>((gWeatherServices->Random() & 0xFF) - 128) * 0.04f;
        slot.position.y += 120.0f * player.speed.y + static_cast<float>((gWeatherServices->Random() & 0xFF) - 128) * 0.04f;
        slot.startTime = now ? now : 1;  // 0 marks a free slot
    }

    if (gWeatherStreakVertexCount == 0)
        return;
    // Untextured, the streaks' large quads add up to a white screen: without their
    // texture the slots keep falling and nothing is drawn.
    rw::Raster* streakRaster = gWeatherServices->RainStreakRaster();
    if (!streakRaster) {
        gWeatherStreakVertexCount = 0;
        gWeatherStreakIndexCount = 0;
        return;
    }
    // Additive blending gives the same result in any order, so the streaks need no sorting. They
    // are tested against the scene's depth but do not write their own.
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(0));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDONE));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, streakRaster);
    // RwIm3DEnd closes only a transform that succeeded.
    if (RwIm3DTransform(gWeatherStreakVertices, gWeatherStreakVertexCount, nullptr, 1)) {
        RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, gWeatherStreakIndices, gWeatherStreakIndexCount);
        RwIm3DEnd();
    }
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(1));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(1));
    // Puts the usual alpha blending back for whatever is drawn next.
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(rwBLENDINVSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, reinterpret_cast<void*>(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(0));
    gWeatherStreakVertexCount = 0;
    gWeatherStreakIndexCount = 0;
}

// ---- 5. Wind sources ----

namespace {

struct WeatherWindSource {
    float x, y, z;
    int32_t kind;
};

constexpr int kWeatherMaxWindSources = 16;
WeatherWindSource gWeatherWindSources[kWeatherMaxWindSources];
int32_t gWeatherWindSourceCount = 0;

}  // namespace

// Drops a source without notice when the list is full or the camera is 100 units or more away.
// Sources are only appended, so callers that add them every frame have to clear the list in
// between.
void AddWindSource(int32_t kind, float x, float y, float z)
{
    if (gWeatherWindSourceCount >= kWeatherMaxWindSources)
        return;
    const CVector camera = gWeatherServices->Camera().position;
    if ((CVector(x, y, z) - camera).Magnitude() >= 100.0f)
        return;
    gWeatherWindSources[gWeatherWindSourceCount++] = {x, y, z, kind};
}

void Weather_ClearWindSources() { gWeatherWindSourceCount = 0; }

int32_t Weather_GetWindSourceCount() { return gWeatherWindSourceCount; }

// Adds to x and y and returns true when a source of kind 1 reaches the point; otherwise both stay
// untouched.
bool GetLocalWindPush(float& x, float& y, float px, float py, float pz)
{
    bool found = false;
    float pushX = 0.0f, pushY = 0.0f;
    for (int i = 0; i < gWeatherWindSourceCount; i++) {
        const WeatherWindSource& source = gWeatherWindSources[i];
        if (source.kind != 1)
            continue;
        // The gap is 0 when the source hangs 15 units above the point and grows in both directions
        // from there.
        const float gap = std::fabs(pz + 15.0f - source.z);
        if (gap >= 40.0f)
            continue;
        const float d = (CVector(px, py, pz) - CVector(source.x, source.y, source.z)).Magnitude();
        // A distance of 0 has no direction and would divide by zero below.
        if (d >= 50.0f || d <= 0.0f)
            continue;
        // Full strength up to 20 units, then down to nothing at 50. With a gap of 0 and d = 35 it
        // is 1 * 0.5 * 0.5 = 0.25.
        const float k = (1.0f - gap / 40.0f) * (d < 20.0f ? 1.0f : 1.0f - (d - 20.0f) / 30.0f) * 0.5f;
        pushX = (px - source.x) * k / d;
        pushY = (py - source.y) * k / d;
        found = true;
    }
    if (!found)
        return false;
    // Varies the push between 0.944 and 1.0525 of its strength, with the same factor for both axes
    // so that the direction holds.
    const float r = 1.0f + static_cast<float>((gWeatherServices->Random() & 31) - 16) * 0.0035f;
    x += pushX * r;
    y += pushY * r;
    return true;
}
