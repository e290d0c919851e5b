#include "src/skel/apple/EventQueue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/Pad.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ReEvent.h"
#include "src/skel/apple/ios.h"

namespace {

// What happened to each tracked event: processed (in which order) and how many times
// it was destroyed, with or without processing.
struct EventLog {
    std::vector<int> processed;
    std::vector<int> destroyedUnprocessed;
    std::vector<int> destroyCount;

    explicit EventLog(int events) : destroyCount(events, 0) {}
};

class TrackedEvent final : public IReEvent {
public:
    TrackedEvent(EventLog& log, int id) : m_log(log), m_id(id) {}
    ~TrackedEvent() override
    {
        m_log.destroyCount[m_id]++;
        if (!m_processed)
            m_log.destroyedUnprocessed.push_back(m_id);
    }
    void Process() override
    {
        m_processed = true;
        m_log.processed.push_back(m_id);
    }

private:
    EventLog& m_log;
    int m_id;
    bool m_processed = false;
};

std::vector<int> Range(int first, int last)
{
    std::vector<int> ids;
    for (int i = first; i <= last; i++)
        ids.push_back(i);
    return ids;
}

class EventQueueTest : public ::testing::Test {
protected:
    void SetUp() override { EventQueue_Init(); }
    void TearDown() override { EventQueue_Init(); }
};

}  // namespace

TEST_F(EventQueueTest, ProcessesEventsOnceEachInPostingOrder)
{
    EventLog log(10);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(EventQueue_Post(new TrackedEvent(log, i)), 1);
    EventQueue_Drain();
    EXPECT_EQ(log.processed, Range(0, 9));
    EXPECT_TRUE(log.destroyedUnprocessed.empty());
    EXPECT_EQ(log.destroyCount, std::vector<int>(10, 1));

    // A second drain of an empty ring does nothing.
    EventQueue_Drain();
    EXPECT_EQ(log.processed.size(), 10u);
}

TEST_F(EventQueueTest, FullRingDropsTheOldestUnreadEventsUnprocessed)
{
    EventLog log(300);
    for (int i = 0; i < 300; i++)
        EXPECT_EQ(EventQueue_Post(new TrackedEvent(log, i)), 1);
    // The 44 oldest are gone already, deleted by the posts that overflowed.
    EXPECT_EQ(log.destroyedUnprocessed, Range(0, 43));

    EventQueue_Drain();
    EXPECT_EQ(log.processed, Range(44, 299));
    EXPECT_EQ(log.destroyCount, std::vector<int>(300, 1));
}

TEST_F(EventQueueTest, ExactlyFullRingKeepsAll256Events)
{
    EventLog log(kEventQueueSize);
    for (int i = 0; i < kEventQueueSize; i++)
        EventQueue_Post(new TrackedEvent(log, i));
    EventQueue_Drain();
    EXPECT_EQ(log.processed, Range(0, kEventQueueSize - 1));
    EXPECT_TRUE(log.destroyedUnprocessed.empty());
}

TEST_F(EventQueueTest, KeepsOrderAcrossWrapAroundAndOverflowAfterPartialDrains)
{
    EventLog log(700);
    int next = 0;
    for (; next < 200; next++)
        EventQueue_Post(new TrackedEvent(log, next));
    EventQueue_Drain();
    for (; next < 400; next++)  // wraps past slot 255
        EventQueue_Post(new TrackedEvent(log, next));
    EventQueue_Drain();
    for (; next < 700; next++)  // overflows with the write index mid-ring
        EventQueue_Post(new TrackedEvent(log, next));
    EventQueue_Drain();

    std::vector<int> expected = Range(0, 399);
    std::vector<int> newest = Range(700 - kEventQueueSize, 699);
    expected.insert(expected.end(), newest.begin(), newest.end());
    EXPECT_EQ(log.processed, expected);
    EXPECT_EQ(log.destroyedUnprocessed, Range(400, 700 - kEventQueueSize - 1));
    EXPECT_EQ(log.destroyCount, std::vector<int>(700, 1));
}

namespace {

std::vector<std::string> gOrder;

void RepostChain(int* depth)
{
    gOrder.push_back("chain " + std::to_string(*depth));
    if (*depth < 3)
        EventQueue_Post(new ReEvent<int>(RepostChain, *depth + 1));
}

void RecordPlain(int* id) { gOrder.push_back("plain " + std::to_string(*id)); }

}  // namespace

TEST_F(EventQueueTest, EventPostedFromInsideProcessIsHandledInTheSameDrain)
{
    gOrder.clear();
    EventQueue_Post(new ReEvent<int>(RepostChain, 0));
    EventQueue_Post(new ReEvent<int>(RecordPlain, 0));
    EventQueue_Drain();
    // The first re-post lands behind the event that was already waiting.
    EXPECT_EQ(gOrder, (std::vector<std::string>{"chain 0", "plain 0", "chain 1", "chain 2", "chain 3"}));
}

TEST_F(EventQueueTest, InitDeletesEarlierEventsUnprocessedAndTheRingStaysUsable)
{
    EventLog log(5);
    for (int i = 0; i < 3; i++)
        EventQueue_Post(new TrackedEvent(log, i));
    EventQueue_Init();
    EXPECT_EQ(log.destroyedUnprocessed, Range(0, 2));

    EventQueue_Drain();
    EXPECT_TRUE(log.processed.empty());

    EventQueue_Post(new TrackedEvent(log, 3));
    EventQueue_Post(new TrackedEvent(log, 4));
    EventQueue_Drain();
    EXPECT_EQ(log.processed, Range(3, 4));
    EXPECT_EQ(log.destroyCount, std::vector<int>(5, 1));
}

TEST_F(EventQueueTest, NullEventIsRefused)
{
    DebugLog_SetSink([](const char*) {});
    EXPECT_EQ(EventQueue_Post(nullptr), 0);
    DebugLog_SetSink(nullptr);

    EventLog log(1);
    EventQueue_Post(new TrackedEvent(log, 0));
    EventQueue_Drain();
    EXPECT_EQ(log.processed, std::vector<int>{0});
}

// ---- JSON events own their text ----
// The text of a JSON event must be freed exactly once, whether the event is processed,
// dropped by a full ring, or dropped by an init. The address sanitizer build reports a
// leak or a double free; the checks here cover what the plain build can see.

namespace {

std::vector<std::string> gJsonSeen;

void RecordThenHandleJson(JsonData* data)
{
    gJsonSeen.emplace_back(data->text);
    OnJsonDataEvent(data);
}

}  // namespace

TEST_F(EventQueueTest, ProcessingAJsonEventFreesItsTextAndClearsThePointer)
{
    DebugLog_SetSink([](const char*) {});
    gJsonSeen.clear();
    char* text = new char[8];
    strcpy(text, "{\"o\":1}");
    ReEvent<JsonData> event(RecordThenHandleJson, JsonData{7, text});
    event.Process();
    EXPECT_EQ(event.payload.text, nullptr);  // so the destructor does not free it again
    EXPECT_EQ(gJsonSeen, std::vector<std::string>{"{\"o\":1}"});
    DebugLog_SetSink(nullptr);
}

TEST_F(EventQueueTest, JsonTextsAreFreedOnceWhenProcessedOverflowedOrReset)
{
    DebugLog_SetSink([](const char*) {});
    gJsonSeen.clear();
    auto post = [](int i) {
        std::string json = "{\"n\":" + std::to_string(i) + "}";
        char* text = new char[json.size() + 1];
        memcpy(text, json.c_str(), json.size() + 1);
        return EventQueue_Post(new ReEvent<JsonData>(RecordThenHandleJson, JsonData{1, text}));
    };
    for (int i = 0; i < kEventQueueSize + 10; i++)  // 10 overflow
        post(i);
    EventQueue_Drain();
    ASSERT_EQ(gJsonSeen.size(), static_cast<size_t>(kEventQueueSize));
    EXPECT_EQ(gJsonSeen.front(), "{\"n\":10}");

    for (int i = 0; i < 5; i++)  // dropped by the init
        post(i);
    EventQueue_Init();
    EventQueue_Drain();
    EXPECT_EQ(gJsonSeen.size(), static_cast<size_t>(kEventQueueSize));
    DebugLog_SetSink(nullptr);
}

// A key posted from the UI thread reaches the keyboard device when the queue is drained,
// down and up, the named keys too; a code that names no key is refused and posts nothing.
TEST_F(EventQueueTest, PostedKeysReachTheKeyboardWordsOnlyWhenDrained)
{
    const SkelGlobalsRecord globals = SkelGlobals;
    const PadKeyboardState saved = CPad::InputKeyboard;
    Skel_RegisterInputDevice(0, Skel_KeyboardHandler);
    std::memset(&CPad::InputKeyboard, 0, sizeof CPad::InputKeyboard);
    struct Case {
        int code;
        int down;
        uint16_t word;
    } cases[] = {{'W', 1, 255}, {1019, 1, 255}, {1055, 1, 255}, {0, 1, 255}, {'W', 0, 0}, {1019, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(Skel_PostKey(c.down, c.code), 1);
        EXPECT_EQ(*PadKeyboard_Word(CPad::InputKeyboard, c.code), c.down ? 0 : 255) << "not before the drain";
        EventQueue_Drain();
        EXPECT_EQ(*PadKeyboard_Word(CPad::InputKeyboard, c.code), c.word);
    }
    std::memset(&CPad::InputKeyboard, 0, sizeof CPad::InputKeyboard);
    for (int bad : {-1, 255, 999, 1056, 70000}) {
        EXPECT_EQ(Skel_PostKey(1, bad), 0) << bad;
        EventQueue_Drain();
    }
    const PadKeyboardState none{};
    EXPECT_EQ(std::memcmp(&CPad::InputKeyboard, &none, sizeof none), 0) << "nothing posted";
    CPad::InputKeyboard = saved;
    SkelGlobals = globals;
}
