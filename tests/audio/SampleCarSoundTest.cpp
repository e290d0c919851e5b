// Driving the sample car with the sample world's sound banks, heard through a loopback
// device that mixes each frame's 20 ms after the frame: the recording is analysed by pitch
// and time, never the requests the code made, and keeps step with the frames however
// slowly they run.
// Every family has its own tone in the generated banks (tools/worldgen/SampleSounds.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/rw/Core.h"
#include "platform/rw/Engine.h"
#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/audio/SampleManager.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Weather.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "streaming/SurfaceTable.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestCar.h"
#include "tests/world/PhysicalWorldSupport.h"
#include "tools/worldgen/SampleSounds.h"
#include "tools/worldgen/SampleWorld.h"

void PlayerPed_InstallPlayerServices(bool install);

namespace {

constexpr int32_t kRoadModel = 905;
constexpr float kFrameSeconds = 0.02f;
constexpr int kSamplesPerFrame = kAudioTestLoopbackFrameSamples;

// What happened in one frame.
struct FrameRecord {
    float speed;
    int gear;
    bool throttle, brake, horn, shot;
};

class SampleCarSoundTest : public PhysicalWorld
{
protected:
    SampleCarSoundTest()
    {
        TestCarEngine_Start();
        CSampleManager::SetLoopbackForTest(true);
        CTimer::SetTimeStep(1.0f);
        savedPad = *CPad::GetPad(0);
        savedRandom = GetRandomNumberState();
        savedWetness = CWeather::Wetness;
        std::memcpy(savedAdhesion, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedAdhesion);
        for (auto& row : CSurfaceTable::ms_aAdhesiveLimitTable)
            for (float& value : row)
                value = 2.0f;  // a dry road
        CWeather::Wetness = 0.0f;
        CPad::GetPad(0)->Clear(true);

        CHandlingMgr::ConvertDataToGameUnits(TestDrivingSedanHandling(gHandlingMgr.m_cars[0], kSampleWorldCarHandling));
        gHandlingMgr.m_carCount = 1;
        CSimpleModelInfo* road = CModelInfo::AddSimpleModel(kRoadModel);
        road->m_colModel = &roadCol.col;
        road->m_bOwnsColModel = false;
        CVehicleModelInfo* car = AddTestCarModel(kSampleWorldCarId, sedan.col);
        car->SetModelName(kSampleWorldCarName);

        folder = AudioTest_UseBankSet(SampleWorld_SoundBanks());
        std::ofstream(folder + "/audio/CONFIG/vehicleAudioSettings.cfg") << SampleWorld_VehicleAudioSettingsFile();
        std::ofstream(folder + "/audio/CONFIG/enginesfx.dat") << SampleWorld_EngineSfxFile();
    }

    ~SampleCarSoundTest() override
    {
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = nullptr;
        PlayerPed_InstallPlayerServices(false);
        if (driver) {
            driver->m_vehicle = nullptr;
            driver->m_inVehicle = 0;
        }
        for (CEntity* entity : {static_cast<CEntity*>(carEntity), static_cast<CEntity*>(floor)})
            if (entity) {
                CWorld::Remove(entity);
                delete entity;
            }
        delete driver;
        delete shooter;
        DMAudio::Instance().Terminate();
        CSampleManager::SetLoopbackForTest(false);
        AudioTest_DropDataFolder(folder);
        CModelInfo::GetModelInfo(kSampleWorldCarId)->m_colModel = nullptr;
        CModelInfo::GetModelInfo(kSampleWorldCarId)->DeleteRwObject();
        CModelInfo::GetModelInfo(kRoadModel)->m_colModel = nullptr;
        roadCol.col.RemoveTrianglePlanes();
        std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion, sizeof savedAdhesion);
        *CPad::GetPad(0) = savedPad;
        SetRandomNumberState(savedRandom);
        CWeather::Wetness = savedWetness;
        rw::Engine::term();
    }

    // Opens the device, loads the banks and the car's settings, and puts the local player
    // in the sample car on a long road.
    void StartDriving()
    {
        DMAudio::Instance().Initialise();
        ASSERT_TRUE(DMAudio::Instance().IsAudioInitialised());
        for (int slot = 0; slot <= 11; ++slot)
            ASSERT_TRUE(AudioTest_WaitForSlot(slot)) << "bank slot " << slot;
        DMAudio::Instance().LoadVehicleAudioSettings();

        floor = new CBuilding;
        floor->SetType(ENTITY_TYPE_BUILDING);
        floor->SetModelIndexNoCreate(kRoadModel);
        floor->SetPosition(CVector(0, 900, 0));
        CWorld::Add(floor);
        carEntity = new CAutomobile(kSampleWorldCarId, 1, true);
        carEntity->SetPosition(CVector(0, 0, carEntity->m_heightAboveRoad + 0.05f));
        carEntity->SetStatus(VEHICLE_STATUS_PLAYER);
        CWorld::Add(carEntity);
        driver = new CPed(0);
        carEntity->SetDriver(driver);
        driver->m_vehicle = carEntity;
        driver->m_inVehicle = 1;
        CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped = reinterpret_cast<CPlayerPed*>(driver);
        PlayerPed_InstallPlayerServices(true);

        // A ped by the road with a pistol.
        shooter = new CPed(0);
        shooter->GetWeapon().m_type = WEAPONTYPE_PISTOL;
        shooter->GetWeapon().m_ammoInClip = 10;
        shooter->GetWeapon().m_ammoTotal = 10;
    }

    // One frame at 50 per second, then its 20 ms of sound.
    void Frame(bool throttle, bool brake, bool horn, bool shoot = false)
    {
        CPad* pad = CPad::GetPad(0);
        pad->previousState = pad->currentState;
        pad->currentState.channels[16] = throttle ? 255 : 0;
        pad->currentState.channels[14] = brake ? 255 : 0;
        pad->currentState.channels[18] = horn ? 255 : 0;
        CWorld::Process();
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        // The camera rides 6 m behind the car, looking along it.
        const CMatrix& m = carEntity->m_matrix;
        const CVector eye = carEntity->GetPosition() - m.up * 6.0f + CVector(0, 0, 1.5f);
        DMAudio::Instance().SetListener(eye, m.right, m.up, m.at);
        if (shoot) {
            shooter->SetPosition(eye + m.right * 3.0f);
            const CVector start = shooter->GetPosition() + CVector(0, 0, 0.6f);
            EXPECT_TRUE(shooter->GetWeapon().Fire(shooter, &start));
        }
        records.push_back({DotProduct(carEntity->m_moveSpeed, m.up), carEntity->m_currentGear, throttle, brake, horn,
                           shoot});
        DMAudio::Instance().Service();
        ASSERT_TRUE(AudioTest_RenderLoopbackFrame(recording));
    }

    // The car's engine banks, claimed by its first frame, are read by the loading thread
    // while the frames run: the frames wait for them, as fast as the thread is.
    void WaitForEngineBanks()
    {
        const CVehicleAudio& a = carEntity->m_audio;
        ASSERT_GE(a.audioAccelBankSlot, 0) << "the first frame claims the engine banks";
        ASSERT_GE(a.audioIdleBankSlot, 0);
        ASSERT_TRUE(AudioTest_WaitForSlot(a.audioAccelBankSlot));
        ASSERT_TRUE(AudioTest_WaitForSlot(a.audioIdleBankSlot));
    }

    // The recording, once the device has closed.
    WaveCapture Finish()
    {
        DMAudio::Instance().Terminate();
        return recording;
    }

    TestFloorCollision roadCol{100.0f, 1000.0f, 1010.0f};
    TestCarCollision sedan;
    SavedHandling savedHandling;
    std::string folder;
    WaveCapture recording;  // the left channel, a frame's sound after each frame
    CBuilding* floor = nullptr;
    CAutomobile* carEntity = nullptr;
    CPed* driver = nullptr;
    CPed* shooter = nullptr;
    std::vector<FrameRecord> records;
    CPad savedPad;
    uint64_t savedRandom = 0;
    float savedWetness = 0.0f;
    float savedAdhesion[kNumAdhesiveGroups][kNumAdhesiveGroups];
};

// A window of the recording: its first sample and length, for times in seconds.
struct Span {
    size_t first, count;
};
Span Window(const WaveCapture& w, double from, double to)
{
    const size_t first = size_t(std::max(0.0, from) * w.rate);
    const size_t last = std::min(w.left.size(), size_t(std::max(0.0, to) * w.rate));
    return {first, last > first ? last - first : 0};
}

// Power of a family's tone in [from, to): the strongest frequency within +-4% of its pitch.
double FamilyPower(const WaveCapture& w, double from, double to, double hz)
{
    const Span s = Window(w, from, to);
    double power = 0.0;
    AudioTest_PeakFrequency(w, s.first, s.count, hz * 0.96, hz * 1.04, hz / 200.0, &power);
    return power;
}

TEST_F(SampleCarSoundTest, DrivingTheSampleCarSoundsItsEngineSkidsHornAndAShot)
{
    StartDriving();
    // The idle engine fades in over the first frames.
    Frame(false, false, false);
    WaitForEngineBanks();
    for (int i = 1; i < 50; ++i)
        Frame(false, false, false);
    const size_t throttleFrom = records.size();
    while (records.size() - throttleFrom < 600 && !(carEntity->m_currentGear >= 4 && records.size() - throttleFrom > 400))
        Frame(true, false, false);
    const size_t throttleTo = records.size();
    const float topSpeed = records.back().speed;
    const size_t brakeFrom = records.size();
    while (carEntity && DotProduct(carEntity->m_moveSpeed, carEntity->m_matrix.up) > 0.02f &&
           records.size() - brakeFrom < 400)
        Frame(false, true, false);
    const size_t brakeTo = records.size();
    for (int i = 0; i < 40; ++i)
        Frame(false, false, false);
    const size_t hornFrom = records.size();
    for (int i = 0; i < 50; ++i)
        Frame(false, false, true);
    const size_t hornTo = records.size();
    for (int i = 0; i < 25; ++i)
        Frame(false, false, false);
    const size_t shotAt = records.size();
    Frame(false, false, false, true);
    for (int i = 0; i < 40; ++i)
        Frame(false, false, false);
    const WaveCapture w = Finish();
    ASSERT_EQ(w.left.size(), records.size() * kSamplesPerFrame) << "every frame was heard";
    ASSERT_GT(topSpeed, 0.3f) << "the car drove";
    // A frame is heard from its own 20 ms of the recording on.
    const auto at = [&](size_t frame) { return double(std::min(frame, records.size())) * kFrameSeconds; };

    // Engine: idle at its own pitch, then under throttle a pitch that climbs as the car
    // gathers speed, well above idle.
    const Span idle = Window(w, at(10), at(45));
    const double idleHz = AudioTest_PeakFrequency(w, idle.first, idle.count, 150, 700, 2);
    EXPECT_NEAR(idleHz, kSampleSoundIdleHz, 6.0);
    std::vector<std::pair<float, double>> pitchBySpeed;  // 100 ms windows under throttle
    for (size_t f = throttleFrom + 5; f + 5 < throttleTo; f += 5) {
        const Span s = Window(w, at(f), at(f + 5));
        double power = 0.0;
        const double hz = AudioTest_PeakFrequency(w, s.first, s.count, 150, 700, 2, &power);
        if (power > 1e-5)
            pitchBySpeed.emplace_back(records[f].speed, hz);
    }
    ASSERT_GT(pitchBySpeed.size(), 20u);
    const double highest = std::max_element(pitchBySpeed.begin(), pitchBySpeed.end(), [](auto& a, auto& b) {
                               return a.second < b.second;
                           })->second;
    EXPECT_GT(highest, 1.8 * kSampleSoundIdleHz) << "the engine revs up";
    // A rising stretch: over one second speed and pitch both climb, the pitch by a fifth
    // or more and never falling back on the way.
    bool rose = false;
    for (size_t i = 0; i + 10 < pitchBySpeed.size() && !rose; ++i) {
        bool steady = true;
        for (size_t k = i; k < i + 10; ++k)
            steady = steady && pitchBySpeed[k + 1].second >= pitchBySpeed[k].second - 4.0;
        rose = steady && pitchBySpeed[i + 10].first > pitchBySpeed[i].first &&
               pitchBySpeed[i + 10].second > 1.2 * pitchBySpeed[i].second;
    }
    EXPECT_TRUE(rose) << "the engine's pitch rises with the speed";

    // Skids: braking hard at speed locks the tyres: their tone (about twice its recorded
    // pitch) sounds, falls in pitch as the car slows, and stops with the car.
    const double skidLow = kSampleSoundSkidHz * 42000.0 / 22050.0 * 0.98;
    const double skidHigh = kSampleSoundSkidHz * 48000.0 / 22050.0 * 1.02;
    const auto skid = [&](size_t from, size_t to, double* power) {
        const Span s = Window(w, at(from), at(to));
        return AudioTest_PeakFrequency(w, s.first, s.count, skidLow, skidHigh, 5, power);
    };
    double earlySkid = 0.0, lateSkid = 0.0, idleSkid = 0.0, stoppedSkid = 0.0;
    const double earlyHz = skid(brakeFrom + 2, brakeFrom + 17, &earlySkid);
    const double lateHz = skid(brakeFrom + 60, brakeFrom + 75, &lateSkid);
    skid(10, 45, &idleSkid);
    skid(brakeTo + 15, brakeTo + 40, &stoppedSkid);
    ASSERT_GT(brakeTo, brakeFrom + 80) << "the brakes took time to stop the car";
    EXPECT_GT(earlySkid, 1e-5) << "braking hard skids";
    EXPECT_GT(earlySkid, 100.0 * idleSkid);
    EXPECT_GT(lateSkid, 1e-6);
    EXPECT_GT(earlyHz, lateHz + 20.0) << "the skid's pitch falls with the speed";
    EXPECT_LT(stoppedSkid, earlySkid / 100.0) << "a standing car does not skid";

    // Horn: its tone while the key is held, and not before.
    const double hornPower = FamilyPower(w, at(hornFrom + 5), at(hornTo), kSampleSoundHornHz);
    EXPECT_GT(hornPower, 1e-3) << "the horn key sounds the horn";
    EXPECT_LT(FamilyPower(w, at(hornFrom - 35), at(hornFrom - 5), kSampleSoundHornHz), hornPower / 50.0);

    // The pistol: its burst just after the shot, and silence in its band before.
    const double shotPower = FamilyPower(w, at(shotAt), at(shotAt + 12), kSampleSoundShotHz);
    EXPECT_GT(shotPower, 1e-4) << "the shot sounds";
    EXPECT_LT(FamilyPower(w, at(shotAt - 20), at(shotAt - 2), kSampleSoundShotHz), shotPower / 50.0);
}

}  // namespace
