#pragma once
// The sample world's sounds: a bank set of generated tones for the sample car's engine,
// horn, road and skids, a collision, footsteps and the pistol, and the two vehicle sound
// settings files naming the car's engine banks and horn (docs/sample-world.md). Each
// family has a tone of its own, so that a recording can tell them apart by pitch.

#include <string>
#include <vector>

#include "tools/soundbank/SoundBankWriter.h"

// The tones, in Hz as recorded (at 22050 Hz); the game plays each at its own frequency.
inline constexpr double kSampleSoundIdleHz = 200.0;       // engine idle loop
inline constexpr double kSampleSoundCruiseHz = 250.0;     // engine cruise loop
inline constexpr double kSampleSoundRunUpFromHz = 220.0;  // a gear's run-up sweeps up
inline constexpr double kSampleSoundRunUpToHz = 440.0;
inline constexpr double kSampleSoundRunUpSeconds = 1.0;
inline constexpr double kSampleSoundRevHz = 300.0;        // top-gear revving loop
inline constexpr double kSampleSoundGearDownHz = 180.0;
inline constexpr double kSampleSoundRoadHz = 100.0;
inline constexpr double kSampleSoundSkidHz = 1000.0;
inline constexpr double kSampleSoundHornHz = 900.0;
inline constexpr double kSampleSoundShotHz = 1500.0;
inline constexpr double kSampleSoundCollisionHz = 3500.0;
inline constexpr double kSampleSoundFootstepHz = 4000.0;
inline constexpr int kSampleSoundRate = 22050;

// The three paks: the main and footstep banks, the family banks, the engine banks.
std::vector<SoundBankPak> SampleWorld_SoundBanks();
// audio/CONFIG/vehicleAudioSettings.cfg and audio/CONFIG/enginesfx.dat.
std::string SampleWorld_VehicleAudioSettingsFile();
std::string SampleWorld_EngineSfxFile();
