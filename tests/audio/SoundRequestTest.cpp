// The audio manager's entities, events and request scheduling on a running sample manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "src/audio/AudioManager.h"
#include "src/audio/DMAudio.h"
#include "src/audio/SampleManager.h"
#include "src/core/Timer.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

// What the test entity type requests each frame; entityIndex is filled in.
std::vector<SoundRequest> gFrameRequests;
// Milliseconds as CTimer reads them. Time moves only when Frame adds to it, so results do not
// depend on the speed of the machine.
double gFakeClockMs = 0.0;

// Called by the manager for an active entity of the test type. SubmitSoundRequest takes its input
// from the manager's work member, so each request is copied there first. The loop copies as well,
// which leaves gFrameRequests unchanged for the next frame.
void SubmitFrameRequests(CAudioManager& manager, int32_t slot)
{
    for (SoundRequest request : gFrameRequests) {
        request.entityIndex = slot;
        manager.work = request;
        manager.SubmitSoundRequest();
    }
}

// Runs the manager frame by frame under a fake clock, with one active entity whose requests a test
// sets through gFrameRequests. A sound that should go on has to stay in that list, because the
// handler submits it anew in each frame.
class SoundRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fixed frame of 33.3 ms: the time step is 1.6666666 (fiftieths of a second).
        gFakeClockMs = 1000.0;
        // The time source is set before Initialise, so the timer starts from the fake clock and
        // not from real time.
        CTimer::SetTimeSource([] { return gFakeClockMs; });
        CTimer::Initialise();
        auto paks = SoundBank_DefaultSet();
        // Sound 0 becomes 22050 samples at 22050 Hz, exactly one second, which the release test
        // counts on.
        paks[0].banks[0][0].data = SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, 22050, 8000), 22050, 1);
        m_folder = AudioTest_UseBankSet(paks);
        DMAudio::Instance().Initialise();
        ASSERT_TRUE(AudioManager.IsInitialised());
        ASSERT_TRUE(AudioTest_WaitForSlot(0));
        CAudioManager::SetEntityHandler(1, SubmitFrameRequests);
        // The list is global and may still hold the requests of the previous test.
        gFrameRequests.clear();
        // The member's address serves as owner because a null owner is refused.
        m_entity = AudioManager.CreateAudioEntity(1, &m_owner);
        AudioManager.SetAudioEntityActive(m_entity, true);
    }
    void TearDown() override
    {
        CAudioManager::SetEntityHandler(1, nullptr);
        DMAudio::Instance().Terminate();
        AudioTest_DropDataFolder(m_folder);
        // Undoes what the pause test sets. The real time source is then restored before the timer
        // is started again from it.
        CTimer::SetUserPause(false);
        CTimer::SetTimeSource(nullptr);
        CTimer::Initialise();
    }
    // The order matters: the clock moves by 1.6666666 * 20 = 33.3 ms, the timer turns that into a
    // time step, and only then does the audio service run on it.
    void Frame()
    {
        gFakeClockMs += double(1.6666666f) * 20.0;
        CTimer::Update();
        AudioManager.Service();
    }
    const SoundQueue& Active() const { return AudioManager.Queue(AudioManager.ActiveQueue()); }
    // The active queue's request of this entity and counter, or null.
    const SoundRequest* Queued(int32_t counter) const
    {
        // The pointer leads into the live queue, so it should be read before the next Frame
        // changes the queues.
        const SoundQueue& q = Active();
        for (int i = 0; i < q.count; ++i)
            if (q.requests[q.order[i]].entityIndex == m_entity && q.requests[q.order[i]].counter == counter)
                return &q.requests[q.order[i]];
        return nullptr;
    }
    // The counter keeps its default, under which the tests look the request up as 0. The loop
    // count is left alone too, since 0 would mean an endless loop.
    static SoundRequest OneShot2D(int32_t sample, uint32_t frequency)
    {
        SoundRequest r;
        r.sampleIndex = sample;
        r.bankIndex = 0;
        r.is2D = 1;
        r.frequency = frequency;
        r.volume = r.emittingVolume = 100;
        r.priority = 1;
        return r;
    }
    std::string m_folder;
    int m_owner = 0;
    int32_t m_entity = -1;
};

TEST_F(SoundRequestTest, RequestChannelsLeaveFiveForTheProcessingAndTheLastOne)
{
    // With 48 channels, for example, 43 are left for requests.
    EXPECT_EQ(AudioManager.RequestChannelCount(), SampleManager.GetChannelCount() - 5);
}

TEST_F(SoundRequestTest, EventsStandInPriorityOrderAndTheFourthFallsOff)
{
    // Priorities: event 22 -> 1, event 0 -> 3, event 13 -> 5.
    for (int event : {13, 0, 22, 0})
        AudioManager.QueueEntitySound(m_entity, event, float(event));
    AudioManager.QueueEntitySound(m_entity, 0, 7.0f);  // a 3 goes before the 5, which drops
    AudioManager.QueueEntitySound(m_entity, 13, 0.0f);  // no place: ignored
    const AudioEntity& entity = AudioManager.Entity(m_entity);
    ASSERT_EQ(entity.eventCount, 4);
    // After the first four the order is 22, 0, 0, 13. The added 0 goes behind its equals and
    // pushes out the 13, so its parameter 7 stands in the last place.
    EXPECT_EQ(std::vector<int>(entity.events, entity.events + 4), (std::vector<int>{22, 0, 0, 0}));
    EXPECT_EQ(entity.eventParams[3], 7.0f);

    // Out of range slots, events and free slots change nothing.
    AudioManager.QueueEntitySound(250, 0, 0.0f);
    AudioManager.QueueEntitySound(m_entity, 204, 0.0f);
    AudioManager.QueueEntitySound(m_entity + 1, 0, 0.0f);
    EXPECT_EQ(AudioManager.Entity(m_entity).eventCount, 4);
    EXPECT_EQ(AudioManager.Entity(m_entity + 1).used, 0);
}

TEST_F(SoundRequestTest, ANewEntityNeverTakesTheSlotOfOneWhoseSoundIsStillQueued)
{
    gFrameRequests = {OneShot2D(0, 22050)};
    Frame();
    ASSERT_NE(Queued(0), nullptr);
    // The queued request still names its entity by slot number. A newcomer in that slot would be
    // taken for the source of the old sound.
    AudioManager.DestroyAudioEntity(m_entity);
    int other = 0;
    const int32_t next = AudioManager.CreateAudioEntity(1, &other);
    EXPECT_GE(next, 0);
    EXPECT_NE(next, m_entity);
    EXPECT_EQ(AudioManager.CreateAudioEntity(11, &other), -1);
    EXPECT_EQ(AudioManager.CreateAudioEntity(1, nullptr), -2);
}

TEST_F(SoundRequestTest, ScriptSoundsLiveOneFrameAndGiveBackObjectAndEntity)
{
    const int32_t freeBefore = CAudioScriptObject::FreeCount();
    const int32_t entitiesBefore = AudioManager.EntityCount();
    PlayScriptSoundAt(3, CVector(1.0f, 2.0f, 3.0f));
    PlayScriptSoundAt(4, CVector(1.0f, 2.0f, 3.0f));
    // Each script sound holds one script object and one audio entity until the next frame has
    // processed it.
    EXPECT_EQ(CAudioScriptObject::FreeCount(), freeBefore - 2);
    EXPECT_EQ(AudioManager.EntityCount(), entitiesBefore + 2);
    Frame();
    EXPECT_EQ(CAudioScriptObject::FreeCount(), freeBefore);
    EXPECT_EQ(AudioManager.EntityCount(), entitiesBefore);
}

TEST_F(SoundRequestTest, AFullQueueKeepsTheBestRequestsInOrder)
{
    // The queue holds as many requests as there are request channels, so n of them fill it
    // exactly.
    const int n = AudioManager.RequestChannelCount();
    // Volumes 1..n at priority 1: keys 126 down to 127 - n; the worst is volume 1 (126).
    for (int i = 1; i <= n; ++i) {
        AudioManager.work = SoundRequest{};
        AudioManager.work.volume = uint8_t(i);
        AudioManager.work.priority = 1;
        AudioManager.work.counter = i;
        AudioManager.SubmitSoundRequest();
    }
    auto counters = [&] {
        std::vector<int> out;
        for (int i = 0; i < Active().count; ++i)
            out.push_back(Active().requests[Active().order[i]].counter);
        return out;
    };
    ASSERT_EQ(Active().count, n);
    EXPECT_EQ(counters().front(), n);
    EXPECT_EQ(counters().back(), 1);

    const struct {
        uint8_t volume;
        int32_t priority;
        bool kept;
        int position;  // in the order list when kept
    } cases[] = {{1, 1, false, 0}, {2, 0, true, 0}, {60, 1, true, 1 + std::max(0, n - 59)}};
    // Starts above the counters 1 to n, so a search cannot hit one of the first requests.
    int counter = 1000;
    for (const auto& c : cases) {
        AudioManager.work = SoundRequest{};
        AudioManager.work.volume = c.volume;
        AudioManager.work.priority = c.priority;
        AudioManager.work.counter = ++counter;
        AudioManager.SubmitSoundRequest();
        const std::vector<int> order = counters();
        const auto at = std::find(order.begin(), order.end(), counter);
        EXPECT_EQ(at != order.end(), c.kept) << int(c.volume);
        if (c.kept && at != order.end()) {
            EXPECT_EQ(at - order.begin(), c.position) << int(c.volume);
        }
        // A lower final priority is the better one, so the list must rise from front to back after
        // each insertion or refusal.
        for (int i = 1; i < Active().count; ++i)
            EXPECT_LE(Active().requests[Active().order[i - 1]].finalPriority,
                      Active().requests[Active().order[i]].finalPriority);
    }
}

TEST_F(SoundRequestTest, AnEndlessLoopNoLongerRequestedFadesInEqualStepsThenGoes)
{
    SoundRequest loop = OneShot2D(kNoSample, 22050);  // no sample: the fade alone is watched
    loop.loopCount = 0;
    loop.releaseFrames = 8.0f;
    gFrameRequests = {loop};
    Frame();
    gFrameRequests.clear();
    std::vector<int> volumes;
    // The step is 100 / 8 cut to 12, so the volume runs from 88 down to 4 in eight frames. In the
    // ninth the request is gone, and that frame adds no value.
    for (int frame = 0; frame < 9; ++frame) {
        Frame();
        if (const SoundRequest* r = Queued(0))
            volumes.push_back(r->volume);
    }
    EXPECT_EQ(volumes, (std::vector<int>{88, 76, 64, 52, 40, 28, 16, 4}));
}

TEST_F(SoundRequestTest, AStartedOneShotReleasesForItsLengthInFramesPlusOne)
{
    gFrameRequests = {OneShot2D(0, 22050)};
    Frame();
    ASSERT_NE(Queued(0), nullptr);
    // One second of sound counts as 40 frames here, and one more is added.
    EXPECT_EQ(Queued(0)->releaseFrames, 41.0f);
    EXPECT_EQ(AudioManager.ChannelRecord(0).sampleIndex, 0);
    EXPECT_TRUE(SampleManager.IsChannelPlaying(0));
}

TEST_F(SoundRequestTest, ARecedingSourceDropsItsPitchAndTheChannelMovesAtMost6000HzAFrame)
{
    SoundRequest r = OneShot2D(0, 22050);
    r.is2D = 0;
    r.dopplerFactor = 1.0f;
    r.distance = 10.0f;
    r.maxDistance = 200.0f;
    r.position = CVector(0.0f, 10.0f, 0.0f);
    gFrameRequests = {r};
    Frame();
    ASSERT_EQ(AudioManager.ChannelRecord(0).frequency, 22050u);
    gFrameRequests[0].distance = 50.0f;  // v = 1.0 over one frame at 40 frames a second
    Frame();
    // The distance grows by 40 in one frame, which gives v = 40 / 40 = 1, and the pitch is scaled
    // by 8.575 / (8.575 + 1). The result is 19747 Hz, a drop of 2303 that stays within the limit
    // of 6000.
    const uint32_t expected = uint32_t(8.575f * 22050.0f / 9.575f);
    EXPECT_EQ(AudioManager.ChannelRecord(0).frequency, expected);
    EXPECT_NEAR(SampleManager.GetChannelPitch(0), float(expected) / 22050.0f, 1e-5f);

    gFrameRequests[0].frequency = 44100;
    // With the Doppler factor at 0 the target is the full 44100 Hz, but the channel only gets from
    // 19747 to 25747 in this frame.
    gFrameRequests[0].dopplerFactor = 0.0f;
    Frame();
    EXPECT_EQ(AudioManager.ChannelRecord(0).frequency, expected + 6000);
}

TEST_F(SoundRequestTest, ANewSampleForAPlayingSoundRestartsItsChannel)
{
    gFrameRequests = {OneShot2D(0, 22050)};
    Frame();
    ASSERT_EQ(AudioManager.ChannelRecord(0).sampleIndex, 0);
    // Entity and counter are the same as before, so this counts as the same sound with another
    // sample. It must reuse channel 0 and not open a second one.
    gFrameRequests = {OneShot2D(1, 22050)};
    Frame();
    EXPECT_EQ(AudioManager.ChannelRecord(0).sampleIndex, 1);
    EXPECT_EQ(AudioManager.ChannelRecord(1).sampleIndex, kNoSample);
    EXPECT_TRUE(SampleManager.IsChannelPlaying(0));
}

TEST_F(SoundRequestTest, TheUserPauseStopsEveryChannelAndEmptiesTheQueues)
{
    gFrameRequests = {OneShot2D(0, 22050)};
    Frame();
    ASSERT_TRUE(SampleManager.IsChannelPlaying(0));
    // Nothing is submitted any more, so whatever is left in the queues would have to come from
    // before the pause.
    gFrameRequests.clear();
    CTimer::SetUserPause(true);
    Frame();
    EXPECT_FALSE(SampleManager.IsChannelPlaying(0));
    EXPECT_EQ(AudioManager.ChannelRecord(0).sampleIndex, kNoSample);
    EXPECT_EQ(AudioManager.Queue(0).count + AudioManager.Queue(1).count, 0);
}

TEST(SoundRequestHelpers, VolumeAtDistanceFallsWithTheSquareBeyondAFifth)
{
    const struct {
        uint8_t emitting;
        float maxDistance, distance;
        uint8_t volume;
    } cases[] = {{100, 0.0f, 1.0f, 0}, {100, 100.0f, 19.0f, 100}, {100, 100.0f, 60.0f, 25}, {127, 100.0f, 100.0f, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioManager.VolumeAtDistance(c.emitting, c.maxDistance, c.distance), c.volume) << c.distance;
}

TEST(SoundRequestHelpers, RandomSignedOffsetStaysInsideItsRange)
{
    AudioManager.Service();  // fills the frame's random table, audio on or off
    EXPECT_EQ(AudioManager.RandomSignedOffset(0), 0);
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int v = AudioManager.RandomSignedOffset(5);
        // The range itself is excluded, so 5 gives values from -4 to 4.
        EXPECT_LE(std::abs(v), 4);
        seen.insert(v);
    }
    EXPECT_GT(seen.size(), 1u);
}

}  // namespace
