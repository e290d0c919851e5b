#include "src/skel/apple/EventQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "netgame/LocalPlayerView.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ReEvent.h"
#include "src/skel/apple/ios.h"

namespace {

constexpr int kProducers = 4;
constexpr int kPostsPerProducer = 20000;
constexpr int kTotal = kProducers * kPostsPerProducer;

// Shared between producers (overflow deletes run on the posting thread) and the drainer.
struct Outcome {
    std::vector<std::atomic<int>> destroyCount = std::vector<std::atomic<int>>(kTotal);
    std::atomic<int> destroyedUnprocessed{0};
    // Written by the drainer only.
    std::vector<int> processedIds;
};

class CountedEvent final : public IReEvent {
public:
    CountedEvent(Outcome& outcome, int id) : m_outcome(outcome), m_id(id) {}
    ~CountedEvent() override
    {
        m_outcome.destroyCount[m_id].fetch_add(1);
        if (!m_processed)
            m_outcome.destroyedUnprocessed.fetch_add(1);
    }
    void Process() override
    {
        m_processed = true;
        m_outcome.processedIds.push_back(m_id);
    }

private:
    Outcome& m_outcome;
    int m_id;
    bool m_processed = false;
};

// Runs the producers while the calling thread drains like mainThread, then drains once
// more after they are done.
template <typename PostOne>
void RunProducersAgainstDrainer(PostOne postOne)
{
    std::latch start(kProducers + 1);
    std::atomic<int> running{kProducers};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; p++) {
        producers.emplace_back([&, p] {
            start.arrive_and_wait();
            for (int n = 0; n < kPostsPerProducer; n++)
                postOne(p, n);
            running.fetch_sub(1);
        });
    }
    start.arrive_and_wait();
    while (running.load() > 0)
        EventQueue_Drain();
    for (std::thread& t : producers)
        t.join();
    EventQueue_Drain();
}

}  // namespace

TEST(EventQueueConcurrencyTest, ProducersPostingDuringDrainsLoseNothingUnaccountedAndKeepTheirOrder)
{
    EventQueue_Init();
    Outcome outcome;
    RunProducersAgainstDrainer([&](int producer, int n) {
        EXPECT_EQ(EventQueue_Post(new CountedEvent(outcome, producer * kPostsPerProducer + n)), 1);
    });

    // Every event is deleted exactly once: processed, or dropped by a full ring.
    for (int id = 0; id < kTotal; id++)
        ASSERT_EQ(outcome.destroyCount[id].load(), 1) << "event " << id;
    EXPECT_EQ(static_cast<int>(outcome.processedIds.size()) + outcome.destroyedUnprocessed.load(), kTotal);
    // Only the oldest are ever dropped, so the last 256 posted always survive.
    EXPECT_GE(outcome.processedIds.size(), static_cast<size_t>(kEventQueueSize));

    // Each producer's events come out in the order it posted them.
    std::vector<int> lastSeen(kProducers, -1);
    for (int id : outcome.processedIds) {
        int producer = id / kPostsPerProducer;
        int n = id % kPostsPerProducer;
        ASSERT_GT(n, lastSeen[producer]) << "producer " << producer;
        lastSeen[producer] = n;
    }
}

namespace {
std::atomic<int> gJsonHandled{0};
}  // namespace

TEST(EventQueueConcurrencyTest, AppEntryPointsPostSafelyWhileTheMainThreadDrains)
{
    EventQueue_Init();
    gJsonHandled = 0;
    // The log serialises its sink calls; the sink itself only counts.
    DebugLog_SetSink([](const char* text) {
        if (strstr(text, "ProcessIncomingJson"))
            gJsonHandled.fetch_add(1);
    });
    constexpr int kJsonPerProducer = kPostsPerProducer / 4;
    RunProducersAgainstDrainer([](int producer, int n) {
        switch (n % 4) {
        case 0: {
            std::string json = "{\"p\":" + std::to_string(producer) + ",\"n\":" + std::to_string(n) + "}";
            Skel_PostJson(producer, json.c_str());
            break;
        }
        case 1: Skel_PostMultiTouch(n % 3, n % 3, n, n, n, n, n, n); break;
        case 2: Skel_PostRenderRequestNamed(n, "generic_icon"); break;
        default: n % 8 == 3 ? Skel_PostPause() : Skel_PostResume(); break;
        }
    });
    DebugLog_SetSink(nullptr);

    // Dropped JSON events free their text (checked by the sanitizer builds); handled ones
    // reached the net game. How many were dropped depends on timing.
    EXPECT_GT(gJsonHandled.load(), 0);
    EXPECT_LE(gJsonHandled.load(), kProducers * kJsonPerProducer);
    EventQueue_Init();
}

TEST(LocalPlayerViewConcurrencyTest, UiThreadReadsNeverSeeHalfANameWhileTheMainThreadChangesIt)
{
    const std::string longName(30, 'A');  // kept as 24
    const std::string shortName = "Boris_Ivanov";
    LocalPlayerView_Publish(kLocalPlayerIdNone, "");
    ASSERT_EQ(Skel_GetLocalPlayerId(), 65535);
    ASSERT_STREQ(Skel_GetLocalPlayerName(), "");

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; i++) {
            if (i % 2)
                LocalPlayerView_Publish(1, longName.c_str());
            else
                LocalPlayerView_Publish(2, shortName.c_str());
        }
        stop = true;
    });
    std::vector<std::thread> readers;
    std::atomic<int> torn{0};
    for (int r = 0; r < 2; r++) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                int id = Skel_GetLocalPlayerId();
                std::string name = Skel_GetLocalPlayerName();
                bool idOk = id == 1 || id == 2 || id == 65535;
                bool nameOk = name.empty() || name == std::string(24, 'A') || name == shortName;
                if (!idOk || !nameOk)
                    torn.fetch_add(1);
            }
        });
    }
    writer.join();
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(Skel_GetLocalPlayerId(), 1);
    EXPECT_EQ(std::string(Skel_GetLocalPlayerName()), std::string(24, 'A'));
    LocalPlayerView_Publish(kLocalPlayerIdNone, "");
}
