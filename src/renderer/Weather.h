#pragma once
// The weather: the type the server sets, the effect amounts each frame makes of it (read
// by the surface table, the time cycle, the lights, audio, vehicles and streaming), the
// rain particles and streaks, and this frame's wind sources. mainThread only.
//
// The amounts live in the header so that readers need not link the weather module.

#include <cstdint>

class CWeather
{
public:
    // Types 0 clear, 1 cloudy, 2 rain with lightning, 3 fog, 4 bright sun, 5 storm rain; the
    // server may set any of the time cycle's 22 weathers (6 to 21 cloudy, dry and still).
    inline static uint16_t OldWeatherType = 0;  // the type in force
    inline static uint16_t NewWeatherType = 0;
    inline static int16_t ForcedWeatherType = -1;  // -1: none
    // Stored as 0 every frame, so the old type is the one in force; the time cycle blends with it.
    inline static float InterpolationValue = 0.0f;

    // Effect amounts, rewritten every frame by Weather_Update.
    inline static float Wetness = 0.0f;  // road wetness, 0 dry to 1 wet
    inline static float Rain = 0.0f;
    inline static float Foggyness = 0.0f;
    inline static float CloudCoverage = 0.0f;
    inline static float ExtraSunnyness = 0.0f;
    inline static float SunGlare = 0.0f;
    inline static float Wind = 0.0f;
    inline static float WindClipped = 0.0f;  // Wind, at most 1
    inline static float StreetLightLevel = 0.0f;

    // Lightning (type 2 only).
    inline static uint8_t LightningFlash = 0;
    inline static uint8_t LightningBurst = 0;
    inline static uint32_t LightningStart = 0;                // frame counter at the burst start
    inline static uint32_t LightningFlashLastChangeTime = 0;  // game time, ms
    inline static uint32_t WhenToPlayLightningSound = 0;      // game time, ms; 0 none
    inline static uint32_t LightningDuration = 0;             // frames, at most 20

    // After rain the ground steams for a while (daytime only).
    inline static bool bAfterRain = false;
    inline static int32_t AfterRainCounter = 800;  // frames

    inline static int32_t SoundHandle = -1;  // the weather's audio entity, negative when none
};

// At game start: old and new type 4, none forced; creates the weather's audio entity.
void Weather_Init();
// From the server's weather call: old, new and forced type all become the type (0 to 21;
// another is logged and refused).
void SetWeatherImmediately(int32_t type);
// Once a frame from the game process: lightning, thunder, amounts, rain effects, haze.
void Weather_Update();
// Once a frame during the scene render.
void Weather_RenderRainStreaks();

// Rain particles around the camera (called by Weather_Update), and its helpers.
void Weather_AddRainEffects();
void Weather_AddWindDust();
void Weather_AddWetGroundSteam();
void Weather_AddScreenHaze();
void Weather_AddAmbientParticle();
// One streak of alpha a around centre (x, y, z), e units from the camera, into the batch
// that Weather_RenderRainStreaks draws.
void Weather_AddRainStreak(int32_t alpha, float x, float y, float z, float distance);

// This frame's wind sources (helicopter down-draught and the like). Up to 16 a frame,
// only within 100 units of the camera; the game process clears them first thing each frame.
void AddWindSource(int32_t kind, float x, float y, float z);
void Weather_ClearWindSources();
int32_t Weather_GetWindSourceCount();
// Adds the sideways push of the sources of kind 1 at point (px, py, pz) to x and y;
// false (and nothing changed) when no source reaches the point.
bool GetLocalWindPush(float& x, float& y, float px, float py, float pz);

// The streak batch built since the last draw (vertices, 16-bit indices).
namespace rw {
struct Im3DVertex;
}
const rw::Im3DVertex* Weather_GetRainStreakVertices(int32_t& count);
const uint16_t* Weather_GetRainStreakIndices(int32_t& count);
// The streak slots in use.
int32_t Weather_GetRainStreaksFalling();
// Frees every streak slot and empties the batch.
void Weather_ResetRainStreaks();
