// The sound families' rules that a recording cannot show well: the vehicle settings files,
// shared engine banks, the collision queue and the close shot's stereo pair. Each case
// reads the requests that reached the audio manager's queue.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/audio/SampleManager.h"
#include "src/core/Random.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/WeaponInfo.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/world/PhysicalWorldSupport.h"
#include "tools/worldgen/SampleSounds.h"

namespace {

// Runs the whole audio system inside a physical world, with the listener at the origin, so that a
// body's position gives its distance directly. Tests either process a queue or an entity by hand
// and then look at the requests, without running a full audio frame.
class SoundFamiliesTest : public PhysicalWorld
{
protected:
    SoundFamiliesTest()
    {
        // Taken before anything can draw a random number and put back by the destructor, so these
        // tests do not shift the random sequence for others.
        savedRandom = GetRandomNumberState();
        folder = AudioTest_UseBankSet(SampleWorld_SoundBanks());
        DMAudio::Instance().Initialise();
        // Sounds from an empty slot are skipped, so the start-up banks must be in place first.
        // EXPECT is used because the ASSERT macros return from the function, which a constructor
        // does not allow.
        for (int slot = 0; slot <= 11; ++slot)
            EXPECT_TRUE(AudioTest_WaitForSlot(slot)) << slot;
        DMAudio::Instance().SetListener(CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 1, 0), CVector(0, 0, 1));
    }

    // This body runs before the base class destructor, so audio ends while the world is still
    // there.
    ~SoundFamiliesTest() override
    {
        DMAudio::Instance().Terminate();
        AudioTest_DropDataFolder(folder);
        SetRandomNumberState(savedRandom);
    }

    // The requests of the active queue, in the order they were submitted.
    static std::vector<SoundRequest> Requests()
    {
        // Returns copies, so the result stays valid after the queues are cleared or the entity
        // that made the sound is deleted.
        const SoundQueue& q = AudioManager.Queue(AudioManager.ActiveQueue());
        std::vector<SoundRequest> out(q.requests, q.requests + q.count);
        return out;
    }

    std::string folder;
    uint64_t savedRandom = 0;
};

TEST_F(SoundFamiliesTest, SettingsStopAtTheEndLineAndEngineBanksComeFromTheirOwnFile)
{
    CModelInfo::AddVehicleModel(400)->SetModelName("vx_sedan");
    CModelInfo::AddVehicleModel(401)->SetModelName("vx_van");
    // The name is followed by 13 values. For the sedan the seventh is the horn sample, 7, the
    // ninth the door sound set, 2, and the last is 13.0. The upper-case name must still find the
    // lower-case model, an unknown name is passed over, and a comment at the top does not end the
    // list.
    std::ofstream(folder + "/audio/CONFIG/vehicleAudioSettings.cfg")
        << "; comment\nVX_SEDAN 1 2 3 4 5.0 6.0 7 8.0 2 10 11 12 13.0\nnot_a_model 0 0 0 0 0 0 3 0 0 0 0 0 0\n"
           ";the end of the list\nvx_van 0 0 0 0 0.0 0.0 5 0.0 1 0 0 0 0.0\n";
    // The columns count from 1 within pak 2, so 1 and 2 become the pak's base and base + 1. The
    // line for 400 cannot be read as numbers and leaves the sedan at -1, and an unknown model
    // number is ignored.
    std::ofstream(folder + "/audio/CONFIG/enginesfx.dat") << "# model idle accel\n401 1 2\n400 x\n99999 1 1\n";
    AudioManager.LoadVehicleAudioSettings();

    const uint32_t engines = SampleManager.GetBankBase(2);
    const VehicleAudioSettings& sedan = AudioManager.VehicleSettings(0);
    EXPECT_EQ(sedan.hornSample, 7u);
    EXPECT_EQ(sedan.doorSoundSet, 2u);
    EXPECT_EQ(sedan.value13, 13.0f);
    EXPECT_EQ(sedan.accelBank, -1) << "named in the settings, not in enginesfx.dat: no engine";
    EXPECT_EQ(sedan.idleBank, -1);
    const VehicleAudioSettings& van = AudioManager.VehicleSettings(1);
    EXPECT_EQ(van.hornSample, 0u) << "after the end line nothing is read";
    EXPECT_EQ(van.idleBank, int16_t(engines));
    EXPECT_EQ(van.accelBank, int16_t(engines + 1));

    // Without the settings file every model's engine banks are bank 0.
    std::remove((folder + "/audio/CONFIG/vehicleAudioSettings.cfg").c_str());
    AudioManager.LoadVehicleAudioSettings();
    // enginesfx.dat still names model 401, yet it has no effect without the settings file. The
    // bank set by the first load is also gone, so each load starts from fresh values.
    EXPECT_EQ(AudioManager.VehicleSettings(1).idleBank, 0);
    EXPECT_EQ(AudioManager.VehicleSettings(1).hornSample, 0u);
}

TEST_F(SoundFamiliesTest, VehiclesOfOneModelShareAnEngineBankThatStaysLoadedAfterTheLastUser)
{
    const int16_t bank = int16_t(SampleManager.GetBankBase(2));
    int16_t first = -1, second = -1, unknown = -1;
    // The first claim picks a slot and the second finds the bank there and only adds a user, so
    // both callers get the same slot number.
    ASSERT_TRUE(AudioManager.ClaimEngineBank(bank, first));
    ASSERT_TRUE(AudioManager.ClaimEngineBank(bank, second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(AudioManager.EngineBank(first - kEngineBankSlotFirst).users, 2);
    AudioManager.ReleaseEngineBank(first);
    AudioManager.ReleaseEngineBank(second);
    EXPECT_EQ(AudioManager.EngineBank(first - kEngineBankSlotFirst).users, 0);
    EXPECT_TRUE(AudioTest_WaitForSlot(first)) << "an entry without users keeps its bank";
    // A release too many must not take the count below zero, or the next claim would start from a
    // wrong number of users.
    AudioManager.ReleaseEngineBank(first);
    EXPECT_EQ(AudioManager.EngineBank(first - kEngineBankSlotFirst).users, 0);

    EXPECT_FALSE(AudioManager.ClaimEngineBank(int16_t(SampleManager.GetBankCount() + 3), unknown));
    EXPECT_EQ(unknown, -1) << "a bank the loader refuses leaves the vehicle without engine, to retry";
    EXPECT_FALSE(AudioManager.ClaimEngineBank(-1, unknown));
    // Retried the next frame, a refused bank is refused again: no entry holds it.
    EXPECT_FALSE(AudioManager.ClaimEngineBank(int16_t(SampleManager.GetBankCount() + 3), unknown));
    EXPECT_EQ(unknown, -1);
}

TEST_F(SoundFamiliesTest, AContactSoundsAsItStartsAndStaysSilentWhileItLasts)
{
    CPhysical& a = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(5, 0, 0));
    CPhysical& b = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(6, 0, 0));
    AudioManager.ClearRequestQueues();
    // Two reports of one pair in a frame both sound; surface 0 is the side that sounds.
    AudioManager.ReportCollision(&a, &b, 0, 4, 60.0f, 0.1f);
    AudioManager.ReportCollision(&a, &b, 0, 4, 60.0f, 0.1f);
    AudioManager.ProcessCollisionQueue();
    std::vector<SoundRequest> heard = Requests();
    ASSERT_EQ(heard.size(), 2u);
    for (const SoundRequest& r : heard) {
        EXPECT_EQ(r.bankIndex, 9);
        EXPECT_GE(r.sampleIndex, 20);
        EXPECT_LE(r.sampleIndex, 28);
        EXPECT_EQ(r.emittingVolume, 40);
        EXPECT_EQ(r.releasing, 1);
        EXPECT_FLOAT_EQ(r.position.x, 5.5f);
    }
    // Requests are told apart by entity and counter, so two impacts of one pair need different
    // counters to exist side by side.
    EXPECT_NE(heard[0].counter, heard[1].counter);

    // This empties only the sound requests. The collision queue still remembers the pair, which is
    // why the same report now counts as a contact that goes on.
    AudioManager.ClearRequestQueues();
    AudioManager.ReportCollision(&a, &b, 0, 4, 60.0f, 0.1f);
    AudioManager.ProcessCollisionQueue();
    EXPECT_TRUE(Requests().empty()) << "the contact goes on";
    EXPECT_EQ(AudioManager.CollisionQueue().remembered[0].repeatCount, 2);
}

TEST_F(SoundFamiliesTest, TheImpulseSetsTheImpactVolumeOfTheDefaultSurfaceOnly)
{
    CPhysical& a = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(5, 0, 0));
    CPhysical& b = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(6, 0, 0));
    struct Case {
        uint8_t surface1, surface2;
        float impulse;
        size_t sounds;
        uint8_t emitting;
    };
    // The volumes fit a straight line from impulse 10 to 60: (35 - 10) * 40 / 50 = 20, and 100 is
    // held at 40. Each side with surface 0 adds one sound, so 0 against 0 gives two, while 3
    // against 4 stays silent even at a high impulse.
    const Case cases[] = {{0, 4, 10.0f, 0, 0}, {0, 4, 35.0f, 1, 20}, {4, 0, 60.0f, 1, 40},
                          {0, 0, 100.0f, 2, 40}, {3, 4, 100.0f, 0, 0}};
    for (const Case& c : cases) {
        AudioManager.ClearRequestQueues();
        // Without the reset the pair would be remembered from the previous case and its report
        // taken as a lasting contact.
        AudioManager.ResetCollisionQueue();
        AudioManager.ReportCollision(&a, &b, c.surface1, c.surface2, c.impulse, 0.1f);
        AudioManager.ProcessCollisionQueue();
        const std::vector<SoundRequest> heard = Requests();
        ASSERT_EQ(heard.size(), c.sounds) << c.impulse;
        for (const SoundRequest& r : heard)
            EXPECT_EQ(r.emittingVolume, c.emitting) << c.impulse;
    }
}

TEST_F(SoundFamiliesTest, TheQueueKeepsTheTenNearestReports)
{
    CPhysical* bodies[12];
    for (int i = 0; i < 12; ++i)
        bodies[i] = &AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(10.0f + float(i), 0, 0));
    // Each body is reported against itself, so the midpoint is its own position. These ten reports
    // fill the queue with distances from 10 to 19.
    for (int i = 0; i < 10; ++i)
        AudioManager.ReportCollision(bodies[i], bodies[i], 0, 0, 60.0f, 0.1f);
    AudioManager.ReportCollision(bodies[11], bodies[11], 0, 0, 60.0f, 0.1f);  // 21 m: dropped
    CPhysical& near = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(2, 0, 0));
    AudioManager.ReportCollision(&near, &near, 0, 0, 60.0f, 0.1f);  // replaces the 19 m one
    const AudioCollisionQueue& q = AudioManager.CollisionQueue();
    ASSERT_EQ(q.count, 10);
    // Entries are reached through the order list, which is sorted by squared distance. The near
    // report takes over the place of the farthest one but comes first in that list.
    EXPECT_EQ(q.queued[q.order[0]].entity1, &near);
    for (int i = 1; i < 10; ++i) {
        EXPECT_EQ(q.queued[q.order[i]].entity1, bodies[i - 1]) << i;
        EXPECT_LE(q.queued[q.order[i - 1]].distanceSquared, q.queued[q.order[i]].distanceSquared);
    }
    // The reports are never processed here and point to bodies of this test, so they are removed
    // before those bodies go.
    AudioManager.ResetCollisionQueue();
}

TEST_F(SoundFamiliesTest, AClosePistolShotIsALeftAndRightPairAndAFarOneIsOneSound)
{
    struct Case {
        float distance;
        size_t sounds;
    };
    for (const Case c : {Case{10.0f, 2}, Case{30.0f, 1}, Case{130.0f, 0}}) {
        CPed* ped = new CPed(0);
        ASSERT_GE(ped->m_audioEntity, 0);
        ped->GetWeapon().m_type = WEAPONTYPE_PISTOL;
        ped->SetPosition(CVector(0, c.distance, 0));
        AudioManager.ClearRequestQueues();
        DMAudio::Instance().QueueEntitySound(ped->m_audioEntity, 57, 0.0f);
        AudioManager.ProcessAudioEntity(ped->m_audioEntity);
        // Deleted before the checks, since a failing ASSERT leaves the function at once. The
        // queued requests remain readable.
        delete ped;
        const std::vector<SoundRequest> heard = Requests();
        ASSERT_EQ(heard.size(), c.sounds) << c.distance;
        if (c.sounds == 2) {
            EXPECT_EQ(heard[0].sampleIndex, 18);
            EXPECT_EQ(heard[0].pan, 0);
            EXPECT_EQ(heard[1].sampleIndex, 19);
            EXPECT_EQ(heard[1].pan, 127);
            EXPECT_TRUE(heard[0].is2D && heard[1].is2D);
            // The pair takes two counters in a row, and after 60 comes 21.
            EXPECT_EQ(heard[1].counter, heard[0].counter == 60 ? 21 : heard[0].counter + 1);
        } else if (c.sounds == 1) {
            EXPECT_EQ(heard[0].sampleIndex, 18);
            EXPECT_FALSE(heard[0].is2D);
        }
    }
}

TEST_F(SoundFamiliesTest, ThePedSoundCounterRunsFrom21To60)
{
    uint8_t last = 0;
    // The range 21 to 60 has 40 values, so 45 draws pass the wrap at least once wherever the
    // counter stood.
    for (int i = 0; i < 45; ++i) {
        const uint8_t value = AudioManager.TakePedSoundCounter();
        EXPECT_GE(value, 21);
        EXPECT_LE(value, 60);
        if (last == 60) {
            EXPECT_EQ(value, 21);
        }
        last = value;
    }
}

TEST_F(SoundFamiliesTest, AMissingBankIsLoggedOnceAndItsSoundsSkipped)
{
    AudioLogCapture log;
    SampleManager.UnloadBankSlot(9);
    CPhysical& a = AddBody(ENTITY_TYPE_OBJECT, kBallModel, CVector(5, 0, 0));
    for (int frame = 0; frame < 3; ++frame) {
        AudioManager.ClearRequestQueues();
        // Makes every frame's report a new contact. Otherwise the silence of later frames could
        // come from the remembered pair instead of the empty slot 9.
        AudioManager.ResetCollisionQueue();
        AudioManager.ReportCollision(&a, &a, 0, 0, 60.0f, 0.1f);
        AudioManager.ProcessCollisionQueue();
        EXPECT_TRUE(Requests().empty());
    }
    EXPECT_EQ(log.CountLines("bank slot 9 is not loaded"), 1);
}

}  // namespace
