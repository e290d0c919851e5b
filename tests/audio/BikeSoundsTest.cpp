// A bike's sounds: its tyres on the road, its skids (two wheels, front then rear), its
// horn and its engine, with the sample world's banks and settings. Each case sets the
// bike's wheels as its frame step leaves them and reads the requests the audio made.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "platform/rw/Engine.h"
#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/audio/SampleManager.h"
#include "src/core/Random.h"
#include "src/peds/Ped.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/Transmission.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TestCar.h"
#include "tests/world/PhysicalWorldSupport.h"
#include "tools/worldgen/SampleSounds.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

// The bike's frames beside the car's four wheels of the test model.
const std::vector<TestCarFrame> kSoundBikeFrames = {
    {"chassis_dummy", 0.0f, 0.0f, 0.0f},   {"forks_front", 0.0f, 0.6f, 0.3f}, {"forks_rear", 0.0f, -0.2f, 0.0f},
    {"wheel_front", 0.0f, 0.75f, -0.15f}, {"wheel_rear", 0.0f, -0.7f, -0.15f},
};

class BikeSoundsTest : public PhysicalWorld
{
protected:
    BikeSoundsTest()
    {
        TestCarEngine_Start();
        CTimer::SetTimeStep(1.0f);
        savedRandom = GetRandomNumberState();
        CHandlingMgr::ConvertDataToGameUnits(TestDrivingSedanHandling(gHandlingMgr.m_cars[0], kSampleWorldBikeHandling));
        gHandlingMgr.m_carCount = 1;
        CVehicleModelInfo* info = AddTestCarModel(kSampleWorldBikeId, bikeCol.col, kSoundBikeFrames, VEHICLE_TYPE_BIKE);
        info->SetModelName(kSampleWorldBikeName);
        info->SetFrameIds(CVehicleModelInfo::GetFrameTable(VEHICLE_TYPE_BIKE));

        folder = AudioTest_UseBankSet(SampleWorld_SoundBanks());
        std::ofstream(folder + "/audio/CONFIG/vehicleAudioSettings.cfg") << SampleWorld_VehicleAudioSettingsFile();
        std::ofstream(folder + "/audio/CONFIG/enginesfx.dat") << SampleWorld_EngineSfxFile();
        DMAudio::Instance().Initialise();
        for (int slot = 0; slot <= 11; ++slot)
            EXPECT_TRUE(AudioTest_WaitForSlot(slot)) << slot;
        DMAudio::Instance().LoadVehicleAudioSettings();
        DMAudio::Instance().SetListener(CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1));

        bike = new CBike(kSampleWorldBikeId, 1);
        bike->SetPosition(CVector(0.0f, 8.0f, 0.5f));
        bike->SetStatus(VEHICLE_STATUS_ABANDONED);
    }

    ~BikeSoundsTest() override
    {
        if (bike && bike->m_driver)
            bike->RemoveDriver();
        delete bike;
        delete rider;
        DMAudio::Instance().Terminate();
        AudioTest_DropDataFolder(folder);
        CModelInfo::GetModelInfo(kSampleWorldBikeId)->m_colModel = nullptr;
        CModelInfo::GetModelInfo(kSampleWorldBikeId)->DeleteRwObject();
        SetRandomNumberState(savedRandom);
        rw::Engine::term();
    }

    const CTransmission& Transmission() const { return bike->m_handling->m_transmission; }

    // Both wheels on the given surface, the rear driving; wheel states front, rear.
    void OnTheGround(uint8_t surface, int32_t front, int32_t rear)
    {
        for (int32_t i = 0; i < kBikeLines; ++i) {
            bike->m_wheelContactTimer[i] = 4.0f;
            bike->m_wheelContacts[i].surfaceB = surface;
        }
        bike->m_linesOnGround = 2;
        bike->m_rearOnGround[0] = bike->m_rearOnGround[1] = 1;
        bike->m_wheelState[0] = front;
        bike->m_wheelState[1] = rear;
    }

    void Forward(float speed) { bike->m_moveSpeed = bike->m_matrix.up * speed; }

    // The requests of one audio frame of the bike.
    std::vector<SoundRequest> Hear()
    {
        AudioManager.ClearRequestQueues();
        AudioManager.ProcessAudioEntity(bike->m_audioEntity);
        const SoundQueue& q = AudioManager.Queue(AudioManager.ActiveQueue());
        return std::vector<SoundRequest>(q.requests, q.requests + q.count);
    }

    static const SoundRequest* Find(const std::vector<SoundRequest>& heard, int32_t bank, int32_t sample)
    {
        for (const SoundRequest& r : heard)
            if (r.bankIndex == bank && r.sampleIndex == sample)
                return &r;
        return nullptr;
    }

    TestCarCollision bikeCol;
    std::string folder;
    uint64_t savedRandom = 0;
    CBike* bike = nullptr;
    CPed* rider = nullptr;
};

TEST_F(BikeSoundsTest, ARollingBikeSoundsItsTyresAndSkidsOnItsRearAsItsOwnWheelOrderSays)
{
    // At half its top speed, the load full: road noise at 30; a skid's amount f gives
    // 43000 + 5000 f + 2000 (a bike's) on the road, 42000 + 6000 f on sand-like ground.
    struct Case {
        const char* what;
        uint8_t surface;
        int32_t front, rear;
        int32_t roadSample;
        int32_t skidSample;  // 0: no skid
        uint32_t skidFrequency;
        uint8_t skidVolume;
    };
    const Case cases[] = {
        {"rear sliding", 0, 0, 2, 21, 24, 45500 + 2000, 15},
        {"rear spinning under full load", 0, 0, 1, 21, 24, 46750 + 2000, 22},
        {"front spinning: it does not drive", 0, 1, 0, 21, 0, 0, 0},
        {"rear sliding on surface 19", 19, 0, 2, 22, 25, 45000, 15},
    };
    bike->SetFlag(VEHICLE_FLAG_ENGINE_ON, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OnTheGround(c.surface, c.front, c.rear);
        Forward(0.5f * Transmission().m_maxVelocity);
        bike->m_gasPedal = 1.0f;
        bike->m_audio.load = 1.0f;
        const std::vector<SoundRequest> heard = Hear();
        const SoundRequest* road = Find(heard, 7, c.roadSample);
        ASSERT_NE(road, nullptr);
        EXPECT_EQ(road->emittingVolume, 30);
        if (c.roadSample == 22) {
            EXPECT_EQ(road->frequency, 30u * 6050u / 30u + 16000u);
        }
        const SoundRequest* skid = Find(heard, 7, c.skidSample ? c.skidSample : 24);
        if (!c.skidSample) {
            EXPECT_EQ(skid, nullptr);
            EXPECT_EQ(Find(heard, 7, 25), nullptr);
            continue;
        }
        ASSERT_NE(skid, nullptr);
        EXPECT_NEAR(double(skid->frequency), double(c.skidFrequency), 2.0);
        EXPECT_EQ(skid->emittingVolume, c.skidVolume);
        EXPECT_EQ(skid->counter, 3);
    }

    // In the air: neither tyres nor skids.
    OnTheGround(0, 0, 2);
    bike->m_linesOnGround = 0;
    const std::vector<SoundRequest> flying = Hear();
    EXPECT_EQ(Find(flying, 7, 21), nullptr);
    EXPECT_EQ(Find(flying, 7, 24), nullptr);
}

TEST_F(BikeSoundsTest, TheBikesHornAndEngineSoundFromItsOwnSettings)
{
    AudioLogCapture log;
    const CTransmission& t = Transmission();
    ASSERT_LT(t.m_gears[1].changeDownVelocity, t.m_gears[1].changeUpVelocity);

    // Driverless, engine on in first gear at its gear's low mark under full load: the
    // acceleration bank's loop, louder (75 + 15 b / 0.75) the less a spinning rear wheel
    // takes of the load (0.2 for a bike's driven wheel; its front does not drive).
    bike->SetFlag(VEHICLE_FLAG_ENGINE_ON, true);
    bike->m_currentGear = 1;
    struct Case {
        int32_t front, rear;
        uint8_t emitting;
    };
    for (const Case c : {Case{0, 0, 88}, Case{0, 1, 78}, Case{1, 0, 88}}) {
        OnTheGround(0, c.front, c.rear);
        Forward(t.m_gears[1].changeDownVelocity);
        bike->m_gasPedal = 1.0f;
        bike->m_audio.load = 1.0f;
        std::vector<SoundRequest> heard;
        for (int i = 0; i < 200 && bike->m_audio.audioAccelBankSlot < 0; ++i) {
            heard = Hear();
            SampleManager.Service();
        }
        ASSERT_TRUE(AudioTest_WaitForSlot(bike->m_audio.audioAccelBankSlot));
        ASSERT_TRUE(AudioTest_WaitForSlot(bike->m_audio.audioIdleBankSlot));
        heard = Hear();
        const SoundRequest* engine = Find(heard, bike->m_audio.audioAccelBankSlot, 1);
        ASSERT_NE(engine, nullptr) << c.front << c.rear;
        EXPECT_EQ(engine->counter, 2);
        EXPECT_EQ(engine->emittingVolume, c.emitting) << c.front << c.rear;
    }
    const int16_t idleSlot = bike->m_audio.audioIdleBankSlot;

    // Ridden: the horn of the model's settings while its counter runs, and the driven
    // engine's idle loop off the throttle.
    rider = new CPed(0);
    bike->SetDriver(rider);
    bike->SetStatus(VEHICLE_STATUS_PLAYER);
    bike->m_hornTimer = 1;
    OnTheGround(0, 0, 0);
    Forward(0.0f);
    bike->m_gasPedal = 0.0f;
    const std::vector<SoundRequest> ridden = Hear();
    const SoundRequest* horn = Find(ridden, 10, 1);
    ASSERT_NE(horn, nullptr);
    EXPECT_EQ(horn->emittingVolume, 80);
    const SoundRequest* idle = Find(ridden, idleSlot, 1);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(idle->counter, 52);
    EXPECT_EQ(idle->emittingVolume, 110);
    EXPECT_EQ(log.CountLines("Unrecognised vehicle type"), 0);
    EXPECT_EQ(log.CountLines("Unsupported vehicle type"), 0);
}

}  // namespace
