#include "tools/worldgen/SampleSounds.h"

#include <cmath>

#include "tools/worldgen/SampleWorld.h"

namespace {

SoundBankSound Sound(const std::vector<int16_t>& pcm)
{
    SoundBankSound sound;
    sound.data = SoundBank_WaveImage(pcm, kSampleSoundRate, 1);
    return sound;
}

// A steady tone (loops cleanly enough: the loop points are the sound's ends).
SoundBankSound Tone(double hz, double seconds, int16_t amplitude = 12000)
{
    return Sound(SoundBank_Sine(hz, kSampleSoundRate, uint32_t(seconds * kSampleSoundRate), amplitude));
}

// A short hit: a tone fading out linearly.
SoundBankSound Burst(double hz, double seconds, int16_t amplitude = 14000)
{
    std::vector<int16_t> pcm = SoundBank_Sine(hz, kSampleSoundRate, uint32_t(seconds * kSampleSoundRate), amplitude);
    for (size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = int16_t(pcm[i] * (1.0 - double(i) / double(pcm.size())));
    return Sound(pcm);
}

// A tone whose pitch rises linearly from one frequency to another.
SoundBankSound Sweep(double fromHz, double toHz, double seconds)
{
    const uint32_t frames = uint32_t(seconds * kSampleSoundRate);
    std::vector<int16_t> pcm(frames);
    double phase = 0.0;
    for (uint32_t i = 0; i < frames; ++i) {
        const double hz = fromHz + (toHz - fromHz) * double(i) / double(frames);
        phase += 2.0 * M_PI * hz / kSampleSoundRate;
        pcm[i] = int16_t(std::lround(12000.0 * std::sin(phase)));
    }
    return Sound(pcm);
}

std::vector<SoundBankSound> Empty(size_t count)
{
    SoundBankSound none;
    none.empty = true;
    return std::vector<SoundBankSound>(count, none);
}

}  // namespace

std::vector<SoundBankPak> SampleWorld_SoundBanks()
{
    // Pak 0: bank 0 the main bank (slot 0), banks 1-4 and 6 the footsteps of slots 1-5;
    // bank 5 is not loaded at start.
    SoundBankPak main{"SFXPAK0", {}};
    std::vector<SoundBankSound> mainBank = Empty(224);
    for (int s = 0; s <= 6; ++s)
        mainBank[size_t(s)] = Burst(kSampleSoundFootstepHz, 0.06);
    main.banks.push_back(mainBank);
    for (int b = 1; b <= 6; ++b) {
        std::vector<SoundBankSound> steps;
        for (int s = 0; s < 5; ++s)
            steps.push_back(Burst(kSampleSoundFootstepHz, 0.06));
        main.banks.push_back(steps);
    }

    // Pak 1, in the order the sample manager loads it: collisions (slot 9), explosions
    // and fires (11), horns (10), footsteps (6), vehicles (7), weapons (8).
    SoundBankPak families{"SFXPAK1", {}};
    std::vector<SoundBankSound> collisions = Empty(29);
    for (int s = 20; s <= 28; ++s)
        collisions[size_t(s)] = Burst(kSampleSoundCollisionHz, 0.1);
    families.banks.push_back(collisions);
    families.banks.push_back({Tone(150.0, 1.0), Burst(80.0, 1.0), Burst(80.0, 1.0), Burst(80.0, 1.0)});
    std::vector<SoundBankSound> horns;
    for (int s = 0; s < 8; ++s)
        horns.push_back(Tone(kSampleSoundHornHz, 0.5));
    families.banks.push_back(horns);
    std::vector<SoundBankSound> steps;
    for (int s = 0; s < 5; ++s)
        steps.push_back(Burst(kSampleSoundFootstepHz, 0.06));
    families.banks.push_back(steps);
    std::vector<SoundBankSound> vehicles = Empty(53);
    for (int s : {19, 20})
        vehicles[size_t(s)] = Tone(1500.0, 0.5, 6000);
    for (int s : {21, 22})
        vehicles[size_t(s)] = Tone(kSampleSoundRoadHz, 1.0, 6000);
    for (int s : {24, 25})
        vehicles[size_t(s)] = Tone(kSampleSoundSkidHz, 0.5);
    vehicles[26] = Tone(600.0, 0.5);
    for (int s : {32, 33, 34, 40, 41, 42})
        vehicles[size_t(s)] = Burst(300.0, 0.15);
    for (int s : {37, 44, 51, 52})
        vehicles[size_t(s)] = Burst(500.0, 0.15);
    families.banks.push_back(vehicles);
    std::vector<SoundBankSound> weapons;
    for (int s = 0; s < 84; ++s)
        weapons.push_back(s == 31 || s == 32 || s == 51 ? Burst(2500.0, 0.1)
                          : s == 83                      ? Burst(600.0, 0.3)
                          : s >= 20 && s <= 25           ? Burst(350.0, 0.1)
                          : s >= 40 && s <= 43           ? Burst(350.0, 0.1)
                                                         : Burst(kSampleSoundShotHz, 0.12));
    families.banks.push_back(weapons);

    // Pak 2: the sample car's engine, idle bank first (enginesfx.dat counts from 1).
    SoundBankPak engines{"SFXPAK2", {}};
    engines.banks.push_back({Tone(kSampleSoundCruiseHz, 1.0), Tone(kSampleSoundIdleHz, 1.0)});
    engines.banks.push_back({Sweep(kSampleSoundRunUpFromHz, kSampleSoundRunUpToHz, kSampleSoundRunUpSeconds),
                             Tone(kSampleSoundRevHz, 1.0), Burst(kSampleSoundGearDownHz, 0.3)});
    return {main, families, engines};
}

std::string SampleWorld_VehicleAudioSettingsFile()
{
    // name, 13 numbers: the 7th is the horn sample (bank slot 10), the 9th the door set.
    // The motorbike and the quad sound with the car's engine and horn.
    std::string s = ";model  n1 n2 n3 n4 n5 n6 horn n8 doors n10 n11 n12 n13\n";
    for (const char* name : {kSampleWorldCarName, kSampleWorldBikeName, kSampleWorldQuadName})
        s += std::string(name) + " 0 0 0 0 0.0 0.0 1 0.0 0 0 0 0 0.0\n";
    return s + ";the end\n";
}

std::string SampleWorld_EngineSfxFile()
{
    std::string s = "# model idle-bank accel-bank (counted from 1 in the engine pak)\n";
    for (int32_t id : {kSampleWorldCarId, kSampleWorldBikeId, kSampleWorldQuadId})
        s += std::to_string(id) + " 1 2\n";
    return s;
}
