#include "src/core/templates.h"

#include <gtest/gtest.h>

#include "tests/core/SettingsTestSupport.h"

namespace {

// Shaped like a dummy entity: what matters to the pool is its size.
struct FakeDummy {
    float matrix[16];
    void* engineObject;
    int32_t flags;
};

using DummyPool = CPool<FakeDummy>;

TEST(DummyPoolSlots, FirstAllocationsTakeTheSlotsInOrder)
{
    DummyPool pool(4);
    for (int i = 0; i < 4; ++i) {
        FakeDummy* d = pool.New();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(pool.GetSearchHint(), i);
        EXPECT_FALSE(pool.GetIsFree(i));
        EXPECT_EQ(pool.GetReuseCount(i), 1);
    }
}

TEST(DummyPoolSlots, FullPoolReturnsNullAfterOnePassAndResetsTheHint)
{
    DummyPool pool(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(pool.New(), nullptr);
    EXPECT_EQ(pool.New(), nullptr);
    EXPECT_EQ(pool.GetSearchHint(), 0);
    EXPECT_EQ(pool.New(), nullptr);
}

TEST(DummyPoolSlots, FreeingBelowTheHintMovesTheHintAndTheSlotIsTakenAfterWrapping)
{
    DummyPool pool(12);
    FakeDummy* slots[12];
    for (int i = 0; i < 10; ++i)
        slots[i] = pool.New();
    ASSERT_EQ(pool.GetSearchHint(), 9);
    pool.Delete(slots[5]);
    EXPECT_EQ(pool.GetSearchHint(), 5);
    EXPECT_TRUE(pool.GetIsFree(5));

    // Slot 6 is looked at first: the next free ones are 10 and 11, then 5 after wrapping.
    FakeDummy* a = pool.New();
    FakeDummy* b = pool.New();
    FakeDummy* c = pool.New();
    EXPECT_EQ(a, slots[0] + 10);
    EXPECT_EQ(b, slots[0] + 11);
    EXPECT_EQ(c, slots[5]);
    EXPECT_EQ(pool.GetSearchHint(), 5);
}

TEST(DummyPoolSlots, ReuseCounterCountsEveryTakingModulo128)
{
    DummyPool pool(1);
    EXPECT_EQ(pool.GetReuseCount(0), 0);
    FakeDummy* d = pool.New();
    pool.Delete(d);
    d = pool.New();
    EXPECT_EQ(pool.GetReuseCount(0), 2);
    for (int i = 0; i < 126; ++i) {
        pool.Delete(d);
        d = pool.New();
    }
    EXPECT_EQ(pool.GetReuseCount(0), 0);
    EXPECT_EQ(pool.GetFlags(0), 0);
}

TEST(DummyPoolSlots, FreeingKeepsTheReuseCounter)
{
    DummyPool pool(2);
    FakeDummy* d = pool.New();
    pool.Delete(d);
    EXPECT_EQ(pool.GetFlags(0), 0x81);
}

TEST(DummyPoolSlots, BadFreesAreReportedAndReleaseNothing)
{
    DummyPool pool(4);
    FakeDummy* first = pool.New();
    FakeDummy* second = pool.New();
    FakeDummy outside{};
    {
        LogCapture log;
        pool.Delete(reinterpret_cast<FakeDummy*>(reinterpret_cast<char*>(second) + 4));
        EXPECT_TRUE(log.Contains("\tFile: src/core/templates\n\tLine: 150\n\tFunction: GetJustIndex\n"
                                 "\tExpression: (U*)entry == (U*)&m_entries[index]\n"));
        EXPECT_FALSE(pool.GetIsFree(1));
    }
    {
        LogCapture log;
        pool.Delete(first);
        pool.Delete(first);
        EXPECT_TRUE(log.Contains("\tLine: 151\n\tFunction: GetJustIndex\n\tExpression: !GetIsFree(index)\n"));
        EXPECT_TRUE(pool.GetIsFree(0));
        EXPECT_EQ(pool.GetFlags(0), 0x81);
    }
    {
        LogCapture log;
        pool.Delete(&outside);
        pool.Delete(second + 4);
        pool.Delete(nullptr);
        EXPECT_EQ(log.Lines().size(), 2u);
        EXPECT_FALSE(pool.GetIsFree(1));
    }
}

TEST(DummyPoolSlots, EmptyPoolHandsOutNothing)
{
    DummyPool pool(0);
    EXPECT_EQ(pool.New(), nullptr);
    EXPECT_EQ(pool.New(), nullptr);
}

}  // namespace
