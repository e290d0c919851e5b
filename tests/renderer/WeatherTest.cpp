/*
 * Drives the weather code one frame at a time and compares its public state, particles and sounds
 * with worked-out values. The fixture installs a scripted set of neighbours and a constant time
 * source before initialising the weather. A test then sets a type, a clock time and random draws,
 * and calls Frame, which advances the frame counter, sets the game time and runs the update. Calls
 * the weather makes to its neighbours land in the script object's vectors, where the test reads
 * them. The weather, clock and timer are shared globals, so the fixture's destructor puts back the
 * values these tests change. Rain streaks and wind sources are separate batches which the tests
 * using them empty themselves.
 */
#include "src/renderer/Weather.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "platform/rw/Engine.h"
#include "src/core/Clock.h"
#include "src/core/Timer.h"
#include "src/renderer/WeatherServices.h"

namespace {

// One AddParticle call as the weather made it; the float argument of the call is not kept, so no
// test can check it.
struct RecordedParticle {
    int32_t kind;
    CVector position;
    CVector velocity;
    // Taken from the fourth byte of the colour passed in. No byte gives -1, so a call without a
    // colour stays distinguishable from alpha 0.
    int alpha;  // -1: the kind's own colour
};

struct RecordedSound {
    int32_t slot, event;
    float parameter;
};

// Neighbours the test sets: scripted random numbers (0x7FFFFFFF once the script runs
// out), camera, player, ground, and a record of particles and sounds.
class ScriptedWeatherServices : public WeatherServices {
public:
    std::deque<int32_t> randoms;
    WeatherCameraView camera;
    WeatherPlayerView player;
    // Only suppresses the particles: EachTypeGivesItsAmounts sets it and still expects a rain
    // amount of 0.5. Tests about other effects set it so that rain adds no particles and takes no
    // draws from their script.
    bool noRain = false;
    bool lineHit = false;
    float lineHitZ = 0.0f;
    bool groundFound = false;
    float groundZ = 0.0f;
    float sunZ = 1.0f;
    std::vector<RecordedParticle> particles;
    std::vector<int32_t> removedKinds;
    std::vector<RecordedSound> sounds;
    // The -1 start values show that CreateAudioEntity has not been called yet.
    int32_t createdKind = -1, createdOwner = -1;
    bool activated = false;

    int32_t Random() override
    {
        // The fallback is chosen to be quiet for lightning: its low 16 bits are 0xFFFF, far above
        // the 200 under which a burst starts, and its bits 5 to 7 are set, so a running burst does
        // not end.
        if (randoms.empty())
            return 0x7FFFFFFF;
        const int32_t r = randoms.front();
        randoms.pop_front();
        return r;
    }
    void ScreenSize(float& w, float& h) override
    {
        // Round sizes keep expected screen positions easy to work out: half the width is 500.
        w = 1000.0f;
        h = 500.0f;
    }
    WeatherCameraView Camera() override { return camera; }
    WeatherPlayerView Player() override { return player; }
    bool NoRainZone() override { return noRain; }
    bool ProcessVerticalLine(const CVector&, float, float& hitZ) override
    {
        // The height is written whether or not there is a hit, so only the returned flag tells the
        // caller to use it. The ground lookup below works the same way with its found flag.
        hitZ = lineHitZ;
        return lineHit;
    }
    float FindGroundZFor3DCoord(float, float, float, bool& found) override
    {
        found = groundFound;
        return groundZ;
    }
    void AddParticle(int32_t kind, const CVector& p, const CVector& v, float, const uint8_t* colour) override
    {
        // A null colour must be tested before its alpha byte is read.
        particles.push_back({kind, p, v, colour ? colour[3] : -1});
    }
    void RemoveAllParticlesOfKind(int32_t kind) override { removedKinds.push_back(kind); }
    float SunDirectionZ() override { return sunZ; }
    int32_t CreateAudioEntity(int32_t kind, int32_t owner) override
    {
        createdKind = kind;
        createdOwner = owner;
        // An arbitrary handle. The tests look for the same 7 in CWeather::SoundHandle and in the
        // slot of each queued sound, which ties the two together.
        return 7;
    }
    void SetAudioEntityActive(int32_t, bool active) override { activated = active; }
    void QueueEntitySound(int32_t slot, int32_t event, float parameter) override
    {
        sounds.push_back({slot, event, parameter});
    }

    int CountKind(int32_t kind) const
    {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (const RecordedParticle& p : particles)
            n += p.kind == kind;
        return n;
    }
};

// The reading never changes, so no real time passes between frames and game time is what Frame
// sets.
double WeatherTestClock() { return 1000.0; }

class Weather : public ::testing::Test {
protected:
    Weather()
    {
        // Must come before Weather_Init, which creates its audio entity through the services. The
        // clock is also set first, so a test starts at noon unless it picks another hour.
        Weather_SetServices(&services);
        CTimer::SetTimeSource(WeatherTestClock);
        CClock::SetTime(12, 0);
        Weather_Init();
    }
    ~Weather() override
    {
        // The services object is a member and dies right after this body, so the global pointer to
        // it is dropped first.
        Weather_SetServices(nullptr);
        CTimer::SetTimeSource(nullptr);
        CTimer::SetTimeInMilliseconds(0);
        CTimer::SetSpecialFXStepExemption(false);
        CClock::SetTime(0, 0);
        Weather_Init();
        // Done after Weather_Init, because that call leaves both types at 4 and would overwrite
        // the zeros.
        CWeather::OldWeatherType = CWeather::NewWeatherType = 0;
        CWeather::SoundHandle = -1;
        CWeather::Wetness = CWeather::Wind = CWeather::Rain = 0.0f;
    }

    // One frame at game time now: the frame counter advances, then the weather updates.
    static void Frame(uint32_t now)
    {
        // Advances the frame counter before the update, which uses it to space out periodic
        // effects. The game time is set afterwards so that the update sees exactly the value of
        // now.
        CTimer::Update();
        CTimer::SetTimeInMilliseconds(now);
        Weather_Update();
    }
    // Steps frames until the frame counter is a multiple of n (the next Frame lands on one).
    static void AlignFrameCounter(uint32_t n)
    {
        // Tests one ahead because Frame itself advances the counter. With n = 8 and a counter of
        // 13 it steps to 15, and the next Frame runs at 16. If the counter is already at 15 it
        // does nothing.
        while ((CTimer::GetFrameCounter() + 1) % n != 0)
            CTimer::Update();
    }

    ScriptedWeatherServices services;
};

// The fixture's constructor has already run Weather_Init, so the test only reads the results. A
// forced type of -1 means that none is forced.
TEST_F(Weather, InitStartsInBrightSunWithAnActiveAudioEntity)
{
    EXPECT_EQ(CWeather::OldWeatherType, 4);
    EXPECT_EQ(CWeather::NewWeatherType, 4);
    EXPECT_EQ(CWeather::ForcedWeatherType, -1);
    EXPECT_EQ(services.createdKind, 3);
    EXPECT_EQ(services.createdOwner, 1);
    EXPECT_EQ(CWeather::SoundHandle, 7);
    EXPECT_TRUE(services.activated);
}

TEST_F(Weather, EachTypeGivesItsAmounts)
{
    services.noRain = true;
    struct Case {
        int16_t type;
        // Wind and its clipped value differ only for type 5, where 2.0 is held to 1.0.
        float wetness, rain, cloud, fog, sun, wind, windClipped;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0, 0, 0.25f, 0.25f}, {1, 0, 0, 1, 0, 0, 0.7f, 0.7f}, {2, 1, 0.5f, 1, 0, 0, 1.0f, 1.0f},
        {3, 0, 0, 1, 1, 0, 0.0f, 0.0f},   {4, 0, 0, 0, 0, 1, 0.0f, 0.0f}, {5, 1, 0.5f, 1, 0, 0, 2.0f, 1.0f},
        // The time cycle's other weathers: cloudy, dry and still.
        {8, 0, 0, 1, 0, 0, 0.0f, 0.0f},   {21, 0, 0, 1, 0, 0, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Sets the old, new and forced type together, so there is no second type to blend with and
        // the amounts are those of one type alone.
        SetWeatherImmediately(c.type);
        EXPECT_EQ(CWeather::OldWeatherType, c.type);
        EXPECT_EQ(CWeather::NewWeatherType, c.type);
        EXPECT_EQ(CWeather::ForcedWeatherType, c.type);
        Frame(1000);
        EXPECT_FLOAT_EQ(CWeather::Wetness, c.wetness);
        EXPECT_FLOAT_EQ(CWeather::Rain, c.rain);
        EXPECT_FLOAT_EQ(CWeather::CloudCoverage, c.cloud);
        EXPECT_FLOAT_EQ(CWeather::Foggyness, c.fog);
        EXPECT_FLOAT_EQ(CWeather::ExtraSunnyness, c.sun);
        EXPECT_FLOAT_EQ(CWeather::Wind, c.wind);
        EXPECT_FLOAT_EQ(CWeather::WindClipped, c.windClipped);
        EXPECT_FLOAT_EQ(CWeather::InterpolationValue, 0.0f);
    }
}

TEST_F(Weather, TypesOutsideTheTimeCyclesWeathersAreRefused)
{
    SetWeatherImmediately(2);
    // The bad values lie on both sides of the valid range: 22 is one past type 21, the highest
    // accepted above, and -1 is the value that stands for no forced type. Type 2 has to survive
    // each attempt.
    for (int32_t bad : {-1, 22, 300, 65538}) {
        SetWeatherImmediately(bad);
        EXPECT_EQ(CWeather::OldWeatherType, 2);
        EXPECT_EQ(CWeather::ForcedWeatherType, 2);
    }
}

TEST_F(Weather, StreetLightsFollowTheClockAndTheWeather)
{
    services.noRain = true;
    struct Case {
        uint8_t hour, minute;
        int16_t type;
        float level;
    };
    // In dry weather the level falls from 1 at 6:00 to 0 at 7:00, so 6:30 gives 0.5, and it rises
    // again from 20:00, so 20:15 gives 15 / 60 = 0.25. Types 2, 3 and 5, the wet and foggy ones,
    // keep the lights fully on at any of the hours tried.
    const Case cases[] = {
        {6, 30, 0, 0.5f}, {6, 30, 3, 1.0f},  {6, 0, 0, 1.0f},  {7, 0, 0, 0.0f},   {19, 59, 0, 0.0f},
        {20, 15, 0, 0.25f}, {23, 0, 0, 1.0f}, {12, 0, 2, 1.0f}, {12, 0, 5, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.hour) << ":" << int(c.minute) << " type " << c.type);
        CClock::SetTime(c.hour, c.minute);
        SetWeatherImmediately(c.type);
        Frame(1000);
        EXPECT_FLOAT_EQ(CWeather::StreetLightLevel, c.level);
    }
}

TEST_F(Weather, SunGlareFollowsTheSunHeightAndFlickers)
{
    services.noRain = true;
    SetWeatherImmediately(4);
    struct Case {
        float sunZ;
        int32_t flicker;  // the random draw; -1 while the snapshot holds the picture
        float glare;
    };
    // The low five bits of the draw dim the glare by 0.007 a unit: 31 gives 31 x 0.007 = 0.217
    // off, while 0x20 has those bits clear and leaves the full value. A sun below the horizon
    // gives no glare.
    const Case cases[] = {
        {0.1f, 0, 0.7f}, {0.1f, 31, 0.7f * (1.0f - 0.217f)}, {1.0f, 0x20, 1.0f}, {-0.5f, 5, 0.0f}, {0.1f, -1, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sunZ);
        services.sunZ = c.sunZ;
        // The exemption stands for a held picture, in which the flicker must not change the glare.
        // It is set on each pass so that a later case does not inherit it.
        CTimer::SetSpecialFXStepExemption(c.flicker < 0);
        AlignFrameCounter(8);  // keeps the haze's draws out of this frame
        CTimer::Update();      // ... and the ambient particle's
        services.randoms = {c.flicker < 0 ? 0 : c.flicker};
        services.player.pedExists = false;
        services.player.inVehicle = true;
        CTimer::SetTimeInMilliseconds(1000);
        Weather_Update();
        EXPECT_NEAR(CWeather::SunGlare, c.glare, 1e-5f);
    }
}

TEST_F(Weather, ThunderFollowsABurstByItsDistance)
{
    services.noRain = true;
    SetWeatherImmediately(2);
    struct Case {
        int burstFrames;
        uint32_t delayMs;
    };
    // The shorter the burst, the further away it counts: the delay is 150 ms for each frame short
    // of 20. Five frames give 15 x 150 = 2250 and one frame gives 19 x 150 = 2850. From 20 frames
    // on the length is capped and the thunder comes in the frame that ends the burst.
    const Case cases[] = {{5, 2250}, {1, 2850}, {20, 0}, {25, 0}};
    uint32_t now = 10000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.burstFrames);
        services.sounds.clear();
        services.randoms = {100};  // low 16 bits below 200: a burst starts
        Frame(now);
        ASSERT_TRUE(CWeather::LightningBurst);
        EXPECT_TRUE(CWeather::LightningFlash);
        // Starts at 1 because the frame that began the burst already counts as its first.
        for (int i = 1; i < c.burstFrames; i++)
            Frame(now);  // the default draw has bits 5 to 7 set: the burst goes on
        // 0x100 is 256, which is also not below 200, so the draw cannot start a new burst.
        services.randoms = {0x100};  // bits 5 to 7 clear: it ends
        Frame(now);
        EXPECT_FALSE(CWeather::LightningBurst);
        EXPECT_FALSE(CWeather::LightningFlash);
        EXPECT_EQ(CWeather::LightningDuration, uint32_t(std::min(c.burstFrames, 20)));
        if (c.delayMs > 0) {
            EXPECT_TRUE(services.sounds.empty());
            // One millisecond early must stay silent and the exact due time must play, which pins
            // the comparison to include equality.
            Frame(now + c.delayMs - 1);
            EXPECT_TRUE(services.sounds.empty());
            Frame(now + c.delayMs);
        }
        ASSERT_EQ(services.sounds.size(), 1u);
        EXPECT_EQ(services.sounds[0].slot, 7);
        EXPECT_EQ(services.sounds[0].event, 183);
        EXPECT_FLOAT_EQ(services.sounds[0].parameter, float(std::min(c.burstFrames, 20)));
        // Playing the thunder clears the due time, so it cannot sound again in later frames.
        EXPECT_EQ(CWeather::WhenToPlayLightningSound, 0u);
        // Moves well past the longest delay of 2850 ms, so one case's thunder cannot fall into the
        // next.
        now += 10000;
    }
}

// Zero is also the value the due time has once the thunder has played. A burst of 21 frames at
// time 0 is capped at 20, has no delay and is therefore due at 0, which must not be taken for
// nothing pending. One sound in total also shows that it is not repeated at time 1.
TEST_F(Weather, ThunderDueAtGameTimeZeroStillPlays)
{
    services.noRain = true;
    SetWeatherImmediately(2);
    services.randoms = {100};
    Frame(0);
    for (int i = 0; i < 20; i++)
        Frame(0);
    services.randoms = {0x100};
    Frame(0);
    Frame(1);
    EXPECT_EQ(services.sounds.size(), 1u);
}

TEST_F(Weather, LightningStopsWhenTheTypeChanges)
{
    services.noRain = true;
    SetWeatherImmediately(2);
    services.randoms = {100};
    Frame(5000);
    ASSERT_TRUE(CWeather::LightningFlash);
    // The script has run out by now and the default draw would keep the burst going, so only the
    // change of type can end it. The time stays at 5000 for the same reason.
    SetWeatherImmediately(1);
    Frame(5000);
    EXPECT_FALSE(CWeather::LightningFlash);
    EXPECT_FALSE(CWeather::LightningBurst);
}

TEST_F(Weather, RainSplashesWhereTheProbeHitsGround)
{
    SetWeatherImmediately(2);
    services.lineHit = true;
    services.lineHitZ = 3.5f;
    // 0x1000 is 4096, not below 200, hence no lightning. A thousand copies are more than enough
    // for one frame, so the default draw never mixes in.
    services.randoms.assign(1000, 0x1000);  // no lightning, even bytes, splash kind 38
    Frame(1000);
    // int(0.5 x 5) rounds of three screen drops and int(0.5 x 2) + 15 splashes.
    EXPECT_EQ(services.CountKind(kWeatherParticleScreenDrop), 6);
    // Both counts are per round: 2 rounds x 3 drops = 6, and 2 rounds x (1 + 15) splashes = 32.
    EXPECT_EQ(services.CountKind(kWeatherParticleSplash2), 32);
    for (const RecordedParticle& p : services.particles) {
        if (p.kind == kWeatherParticleSplash2) {
            EXPECT_FLOAT_EQ(p.position.z, 3.5f);
        }
    }
    EXPECT_TRUE(CWeather::bAfterRain);
}

TEST_F(Weather, NoRainZoneAndClosedRoofKeepRainAway)
{
    SetWeatherImmediately(5);
    // With the probe hitting, a missing splash can only come from the rule under test and not from
    // a missed ground.
    services.lineHit = true;
    services.noRain = true;
    Frame(1000);
    EXPECT_TRUE(services.particles.empty());

    services.noRain = false;
    // The second way to stay dry needs all three settings: a first-person view to the side from
    // inside a vehicle whose roof is closed.
    services.camera.firstPersonLookingAside = true;
    services.player.inVehicle = true;
    services.player.vehicleHasClosedRoof = true;
    Frame(1000);
    EXPECT_TRUE(services.particles.empty());
    // The list covers both frames, so the zone alone removes nothing and the closed roof clears
    // the screen drops exactly once.
    EXPECT_EQ(services.removedKinds, std::vector<int32_t>{kWeatherParticleScreenDrop});
}

TEST_F(Weather, StrongWindRaisesDustAboveTheGround)
{
    SetWeatherImmediately(5);  // wind 2
    services.groundFound = true;
    services.groundZ = 2.0f;
    Frame(1000);
    EXPECT_EQ(services.CountKind(kWeatherParticleWindDust), 20);
    for (const RecordedParticle& p : services.particles) {
        if (p.kind == kWeatherParticleWindDust) {
            // Dust starts 0.1 above the ground found, here 2.0 + 0.1. The steam after rain uses
            // the same particle kind, and alpha 0x20 instead of 0x18 tells the two apart.
            EXPECT_FLOAT_EQ(p.position.z, 2.1f);
            EXPECT_EQ(p.alpha, 0x20);
        }
    }
}

TEST_F(Weather, WetGroundSteamsByDayForTheAfterRainFrames)
{
    services.camera.hasTarget = true;
    services.camera.targetPosition = CVector(0.0f, 0.0f, 10.0f);  // no ground: target + 0.75
    SetWeatherImmediately(2);
    services.noRain = false;
    // One rainy frame is needed to start the after-rain state. Its own particles are cleared below
    // so that only steam is counted.
    Frame(1000);
    SetWeatherImmediately(1);
    services.particles.clear();
    for (int i = 0; i < 800; i++)
        Frame(1000);
    // 20 puffs a frame for 800 frames make 16000. The exact total also shows that the 0.7 wind of
    // type 1 raises no dust of the same kind.
    EXPECT_EQ(services.CountKind(kWeatherParticleWindDust), 800 * 20);
    EXPECT_FLOAT_EQ(services.particles.back().position.z, 10.75f);
    EXPECT_EQ(services.particles.back().alpha, 0x18);
    // Still set after the 800th frame; the next frame finds the counter used up and clears it.
    EXPECT_TRUE(CWeather::bAfterRain);
    Frame(1000);  // counter spent: the steam ends
    EXPECT_FALSE(CWeather::bAfterRain);

    // Rains again to restart the after-rain state, since the first half of the test used it up.
    SetWeatherImmediately(2);
    Frame(1000);
    SetWeatherImmediately(1);
    CClock::SetTime(22, 0);
    services.particles.clear();
    Frame(1000);  // at night the after-rain state ends at once
    EXPECT_EQ(services.CountKind(kWeatherParticleWindDust), 0);
    EXPECT_FALSE(CWeather::bAfterRain);
}

TEST_F(Weather, ScreenHazeEveryEighthFrameInClearWeather)
{
    services.noRain = true;
    services.player.pedExists = true;
    services.player.inVehicle = true;  // no ambient particles
    struct Case {
        int16_t type;
        int16_t cameraMode;
        bool noGroundBelow;
        float pedZ;
        uint8_t hour;
        int hazes;
    };
    // Each row with no haze changes something from a row that has it: the cloudy type 1, camera
    // modes 37 and 1, a ped without ground below at height 9 instead of 5, and hour 20 instead of
    // 12.
    const Case cases[] = {
        {0, 4, false, 0.0f, 12, 1}, {4, 4, false, 0.0f, 12, 1}, {1, 4, false, 0.0f, 12, 0},
        {0, 37, false, 0.0f, 12, 0}, {0, 1, false, 0.0f, 12, 0}, {0, 4, true, 5.0f, 12, 1},
        {0, 4, true, 9.0f, 12, 0},  {0, 4, true, 5.0f, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << " mode " << c.cameraMode << " z " << c.pedZ);
        SetWeatherImmediately(c.type);
        services.camera.activeMode = c.cameraMode;
        services.player.pedHasNoGroundBelow = c.noGroundBelow;
        services.player.pedPosition = CVector(0.0f, 0.0f, c.pedZ);
        CClock::SetTime(c.hour, 0);
        services.particles.clear();
        AlignFrameCounter(8);
        // Any eight frames in a row hold exactly one multiple of 8, so a case gives one haze or
        // none.
        for (int i = 0; i < 8; i++)
            Frame(1000);
        ASSERT_EQ(services.CountKind(kWeatherParticleScreenHaze), c.hazes);
        if (c.hazes) {
            const RecordedParticle& p = services.particles.back();
            EXPECT_FLOAT_EQ(p.position.x, 500.0f);
            EXPECT_GE(p.position.y, 200.0f);
            EXPECT_LT(p.position.y, 450.0f);
            EXPECT_FLOAT_EQ(p.position.z, 100.0f);
        }
    }
}

TEST_F(Weather, StreakShapeShrinksWithDistance)
{
    services.camera.right = CVector(1.0f, 0.0f, 0.0f);
    services.camera.up = CVector(0.0f, 0.0f, 1.0f);
    struct Case {
        float distance, f;
    };
    // The factor falls in a straight line with distance, 1 - (distance - 4) / 32: at 12 it is 1 -
    // 8 / 32 = 0.75 and at 20 it is 0.5.
    const Case cases[] = {{4.0f, 1.0f}, {12.0f, 0.75f}, {20.0f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        Weather_ResetRainStreaks();
        Weather_AddRainStreak(0, 0, 0, 0, 0);  // a first streak: the second's indices start at 5
        Weather_AddRainStreak(64, 1.0f, 2.0f, 3.0f, c.distance);
        int32_t vertexCount = 0, indexCount = 0;
        // Skips the 5 vertices of the first streak; the next line likewise skips its 12 indices,
        // which are four triangles.
        const rw::Im3DVertex* v = Weather_GetRainStreakVertices(vertexCount) + 5;
        const uint16_t* idx = Weather_GetRainStreakIndices(indexCount) + 12;
        ASSERT_EQ(vertexCount, 10);
        ASSERT_EQ(indexCount, 24);
        const float w = 10.0f * c.f, h = 18.0f * c.f;
        // Top, one side, centre, other side and bottom, each as x, y, z, u, v. The corners stay 9
        // sideways and 11 up or down from the centre in each case; only the texture coordinates
        // scale with the factor.
        const float expected[5][5] = {
            {1, 2, 14, w / 2, -h / 2}, {-8, 2, 3, 0, 0}, {1, 2, 3, w / 2, 0}, {10, 2, 3, w, 0}, {1, 2, -8, w / 2, h / 2},
        };
        for (int i = 0; i < 5; i++) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(v[i].position.x, expected[i][0]);
            EXPECT_FLOAT_EQ(v[i].position.y, expected[i][1]);
            EXPECT_FLOAT_EQ(v[i].position.z, expected[i][2]);
            EXPECT_FLOAT_EQ(v[i].u, expected[i][3]);
            EXPECT_FLOAT_EQ(v[i].v, expected[i][4]);
            // Only the centre is lit and opaque, so the streak fades out towards its corners.
            const bool centre = i == 2;
            EXPECT_EQ(v[i].color.red, centre ? 50 : 0);
            EXPECT_EQ(v[i].color.green, centre ? 50 : 0);
            EXPECT_EQ(v[i].color.blue, centre ? 64 : 0);
            EXPECT_EQ(v[i].color.alpha, centre ? 255 : 0);
        }
        // The second streak's indices are shifted by 5. Vertex 7 is its centre and belongs to all
        // four triangles.
        const uint16_t triangles[12] = {5, 7, 6, 5, 8, 7, 6, 7, 9, 7, 8, 9};
        for (int i = 0; i < 12; i++)
            EXPECT_EQ(idx[i], triangles[i]);
    }
    Weather_ResetRainStreaks();
}

TEST_F(Weather, StreakBatchHoldsAtMostOneStreakPerSlot)
{
    // Five more than the 35 the batch holds; the surplus is dropped without disturbing the stored
    // ones.
    for (int i = 0; i < 40; i++)
        Weather_AddRainStreak(10, 0, 0, 0, 1.0f);
    int32_t count = 0;
    Weather_GetRainStreakVertices(count);
    EXPECT_EQ(count, 35 * 5);
    Weather_ResetRainStreaks();
}

// The point is the origin: a source at height 0 is at vertical gap 15.
TEST_F(Weather, WindSourcesPushNearbyPoints)
{
    struct Source {
        int32_t kind;
        float x, y, z;
    };
    struct Case {
        const char* name;
        std::vector<Source> sources;
        bool pushed;
        float strength;  // length of the push
    };
    // The push is 0.625 x 0.5 = 0.3125 up to 20 away and falls to nothing at 50: at 35 the factor
    // is 1 - 15 / 30 = 0.5. A source exactly at the point gives no direction to push in. With two
    // sources the pushes are not added; the later one at 35 replaces the nearer one.
    const Case cases[] = {
        {"level, 10 away", {{1, 10, 0, 0}}, true, 0.3125f},
        {"60 above", {{1, 10, 0, 60}}, false, 0},
        {"35 away", {{1, 35, 0, 0}}, true, 0.625f * (1.0f - 15.0f / 30.0f) * 0.5f},
        {"50 away", {{1, 50, 0, 0}}, false, 0},
        {"other kind", {{2, 10, 0, 0}}, false, 0},
        {"at the point itself", {{1, 0, 0, 0}}, false, 0},
        {"last one decides", {{1, 10, 0, 0}, {1, 0, 35, 0}}, true, 0.625f * 0.5f * 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sources stay in the list between cases, so each case starts by emptying it.
        Weather_ClearWindSources();
        for (const Source& s : c.sources)
            AddWindSource(s.kind, s.x, s.y, s.z);
        services.randoms = {16};  // r = 1
        // Starting from values other than zero shows that the push is added to what the caller
        // passes in, and that a refusal leaves both unchanged.
        float x = 1.0f, y = 2.0f;
        EXPECT_EQ(GetLocalWindPush(x, y, 0.0f, 0.0f, 0.0f), c.pushed);
        EXPECT_NEAR(std::hypot(x - 1.0f, y - 2.0f), c.strength, 1e-5f);
    }
    Weather_ClearWindSources();
}

TEST_F(Weather, WindSourcesAreBoundedPerFrameAndAroundTheCamera)
{
    services.camera.position = CVector(1000.0f, 0.0f, 0.0f);
    AddWindSource(1, 1100.0f, 0.0f, 0.0f);  // 100 from the camera
    EXPECT_EQ(Weather_GetWindSourceCount(), 0);
    for (int i = 0; i < 17; i++)
        AddWindSource(1, 1000.0f + float(i), 0.0f, 0.0f);
    EXPECT_EQ(Weather_GetWindSourceCount(), 16);
    float x = 0.0f, y = 0.0f;
    // The 17th (at 1016) would be the last qualifying source: the push still comes from 1015.
    services.randoms = {16};
    ASSERT_TRUE(GetLocalWindPush(x, y, 1040.0f, 0.0f, 0.0f));
    // The point is 25 from the source at 1015, giving a factor of 1 - 5 / 30. The source at 1016
    // would be 24 away and give 1 - 4 / 30. The positive sign shows that the push leads away from
    // the source.
    EXPECT_NEAR(x, 0.625f * 0.5f * (1.0f - 5.0f / 30.0f), 1e-5f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    Weather_ClearWindSources();
    EXPECT_EQ(Weather_GetWindSourceCount(), 0);
}

}  // namespace
