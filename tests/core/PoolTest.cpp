/*
 * Checks the fixed-size slot pool from three sides: which slot a taking finds and how the search
 * cursor moves, how handles resolve or go dead, and how the shared pool set serves pointer nodes.
 * The checks rest on one flag byte per slot, whose top bit marks it free and whose low seven bits
 * count takings; a handle is the slot number times 256 plus that byte. Randomised tests use fixed
 * seeds, so a failing step can be repeated. Reports about bad calls are caught with LogCapture.
 */
#include "src/core/templates.h"

#include "src/core/Pools.h"
#include "src/core/PtrNode.h"

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>
#include <vector>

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
        // New leaves the cursor on the slot it has just handed out, and a slot's first taking
        // raises its counter from 0 to 1.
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
    // A failed search puts the cursor at 0, so the next call covers a full pool searched from
    // there.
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
    // Freeing a slot below the cursor pulls the cursor down to it. The search starts one past the
    // cursor, so slot 5 itself is looked at last.
    pool.Delete(slots[5]);
    EXPECT_EQ(pool.GetSearchHint(), 5);
    EXPECT_TRUE(pool.GetIsFree(5));

    // Slot 6 is looked at first: the next free ones are 10 and 11, then 5 after wrapping.
    FakeDummy* a = pool.New();
    FakeDummy* b = pool.New();
    FakeDummy* c = pool.New();
    // The first taking returned slot 0, so slots[0] is the start of the storage and adding 10
    // gives the address of slot 10.
    EXPECT_EQ(a, slots[0] + 10);
    EXPECT_EQ(b, slots[0] + 11);
    EXPECT_EQ(c, slots[5]);
    EXPECT_EQ(pool.GetSearchHint(), 5);
}

// New reads the flags a word at a time; the slot it hands out must be the one the
// slot-by-slot walk from the cursor finds, at every size and across word boundaries.
TEST(DummyPoolSlots, SearchTakesTheSlotTheSlotBySlotWalkFinds)
{
    // The sizes lie on both sides of 8 and 16, and 37 leaves a remainder, so the end of the flags
    // does not always fall on a word boundary.
    for (int32_t size : {1, 7, 8, 9, 16, 17, 37, 64}) {
        DummyPool pool(size);
        std::vector<FakeDummy*> live;
        uint32_t seed = 99u + static_cast<uint32_t>(size);
        // The comma operator advances the state first and then returns 15 of its upper bits. The
        // low bits of such a generator repeat after very few steps, which would spoil the modulo 2
        // choice below.
        auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
        for (int step = 0; step < 4000; ++step) {
            if (!live.empty() && next() % 2 == 0) {
                const size_t pick = next() % live.size();
                pool.Delete(live[pick]);
                live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
                continue;
            }
            // The walk: from the slot after the cursor to the end, then from 0 once.
            int32_t expected = -1;
            // Counting k up to and including size makes the cursor's own slot the last one tried:
            // with size 8 and cursor 5 the order is 6, 7, 0, 1, 2, 3, 4, 5. This has to run before
            // New, which changes both the cursor and the flags.
            for (int32_t k = 1; k <= size && expected < 0; ++k) {
                const int32_t i = (pool.GetSearchHint() + k) % size;
                if (pool.GetIsFree(i))
                    expected = i;
            }
            FakeDummy* d = pool.New();
            // No free slot was found, so New must fail and reset the cursor.
            if (expected < 0) {
                ASSERT_EQ(d, nullptr) << size;
                ASSERT_EQ(pool.GetSearchHint(), 0);
                continue;
            }
            ASSERT_NE(d, nullptr) << size;
            ASSERT_EQ(pool.GetJustIndex(d), expected) << "size " << size << ", step " << step;
            ASSERT_EQ(pool.GetSearchHint(), expected);
            live.push_back(d);
        }
    }
}

TEST(DummyPoolSlots, ReuseCounterCountsEveryTakingModulo128)
{
    DummyPool pool(1);
    EXPECT_EQ(pool.GetReuseCount(0), 0);
    FakeDummy* d = pool.New();
    pool.Delete(d);
    d = pool.New();
    EXPECT_EQ(pool.GetReuseCount(0), 2);
    // The counter stands at 2 here, and 126 more takings make 128, which wraps to 0 in seven bits.
    // The slot is still taken, so its whole flag byte is 0.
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
    // 0x81 is the free bit 0x80 plus a counter of 1; the count has to survive the freeing so that
    // the next taking gives a new handle.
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
        // This address lies four bytes inside slot 1 instead of at its start, so the free is
        // refused and slot 1 stays taken.
        pool.Delete(reinterpret_cast<FakeDummy*>(reinterpret_cast<char*>(second) + 4));
        EXPECT_TRUE(log.Contains("\tFile: src/core/templates\n\tLine: 150\n\tFunction: GetJustIndex\n"
                                 "\tExpression: (U*)entry == (U*)&m_entries[index]\n"));
        EXPECT_FALSE(pool.GetIsFree(1));
    }
    {
        LogCapture log;
        pool.Delete(first);
        // The second free of the same slot is reported, and the flag byte keeps the value the
        // first one left.
        pool.Delete(first);
        EXPECT_TRUE(log.Contains("\tLine: 151\n\tFunction: GetJustIndex\n\tExpression: !GetIsFree(index)\n"));
        EXPECT_TRUE(pool.GetIsFree(0));
        EXPECT_EQ(pool.GetFlags(0), 0x81);
    }
    {
        LogCapture log;
        pool.Delete(&outside);
        // The variable second is slot 1, so this points at slot 5 of a pool of four. Together the
        // three calls in this block log two lines and leave slot 1 taken.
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
    // The second call starts from the state the first failed search left behind.
    EXPECT_EQ(pool.New(), nullptr);
}

}  // namespace

namespace {

struct FakePed {
    int32_t id;
    float health;
};

using PedPool = CPool<FakePed>;

// Takes slot `index` of a pool of 8 for the `times`-th time and returns it.
FakePed* TakeSlotFor(PedPool& pool, int32_t index, int times)
{
    // Needs a fresh pool: slots are then handed out in order, so the array index equals the slot
    // number.
    FakePed* all[8] = {};
    for (int i = 0; i < 8; ++i)
        all[i] = pool.New();
    // Filling the pool was the first taking, so the rounds start at 1: for times 3 there are two
    // rounds and the counter ends at 3. With the other seven slots taken, New can return none but
    // the freed one.
    for (int round = 1; round < times; ++round) {
        pool.Delete(all[index]);
        for (int i = 0; i < 8 && pool.New() != all[index]; ++i) {
        }
    }
    for (int i = 0; i < 8; ++i)
        if (i != index)
            pool.Delete(all[i]);
    return all[index];
}

TEST(PoolHandles, HandleIsSlotTimes256PlusReuseCountAndDiesWithTheSlot)
{
    PedPool pool(8);
    FakePed* ped = TakeSlotFor(pool, 5, 3);
    ASSERT_EQ(pool.GetReuseCount(5), 3);
    EXPECT_EQ(pool.GetIndex(ped), 5 * 256 + 3);
    // Slot 5 with counter 3 gives 5 * 256 + 3 = 1283.
    EXPECT_EQ(pool.GetAt(1283), ped);

    pool.Delete(ped);
    EXPECT_EQ(pool.GetAt(1283), nullptr);

    FakePed* again = nullptr;
    // All eight slots are free here, so at most eight takings reach slot 5 wherever the cursor
    // stands. Its counter becomes 4, which is why 1283 stays dead and 1284 is the new handle.
    for (int i = 0; i < 8 && again != ped; ++i)
        again = pool.New();
    ASSERT_EQ(again, ped);
    EXPECT_EQ(pool.GetAt(1283), nullptr);
    EXPECT_EQ(pool.GetIndex(again), 1284);
    EXPECT_EQ(pool.GetAt(1284), again);
}

TEST(PoolHandles, HandlesThatNameNoLiveSlotResolveToNothing)
{
    PedPool pool(4);
    FakePed* ped = pool.New();
    ASSERT_EQ(pool.GetIndex(ped), 1);
    EXPECT_EQ(pool.GetAt(1), ped);
    // -1, slots past the end or below zero, and a free slot named with its free flag.
    for (int32_t handle : {-1, 4 * 256 + 1, 1000 * 256, -2, INT32_MIN, INT32_MAX, 1 * 256 + 0x80, 0x81})
        EXPECT_EQ(pool.GetAt(handle), nullptr) << handle;
    pool.Delete(ped);
    EXPECT_EQ(pool.GetAt(0x81), nullptr);
}

TEST(PoolHandles, TakingAHandlesSlotNeverTakesALiveOneOrLeavesThePool)
{
    PedPool pool(4);
    FakePed* first = pool.New();
    ASSERT_EQ(pool.GetIndex(first), 1);
    {
        LogCapture log;
        // Handles 1 and 5 both name slot 0, which is live, so a different counter does not help.
        // The others name slots outside the pool.
        for (int32_t handle : {1, 5, -1, 4 * 256, INT32_MIN, INT32_MAX})
            EXPECT_EQ(pool.NewAt(handle), nullptr) << handle;
        EXPECT_EQ(pool.GetUsedCount(), 1);
        EXPECT_EQ(pool.GetAt(1), first);
    }
    // The handle's low seven bits become the slot's counter; the cursor rests at the
    // first free slot, so the next plain taking looks after it.
    FakePed* named = pool.NewAt(2 * 256 + 0x85);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(pool.GetIndex(named), 2 * 256 + 5);
    EXPECT_EQ(pool.GetAt(2 * 256 + 5), named);
    EXPECT_EQ(pool.GetSearchHint(), 1);
    // The cursor is at 1, so the search begins at slot 2, finds it taken and goes on to slot 3,
    // whose first taking gives counter 1.
    EXPECT_EQ(pool.GetIndex(pool.New()), 3 * 256 + 1);
}

TEST(PoolHandles, SlotLookupsAnswerOnlyForLiveSlotsInsideThePool)
{
    PedPool pool(3);
    FakePed* a = pool.New();
    FakePed* b = pool.New();
    pool.Delete(a);
    EXPECT_EQ(pool.GetSlot(0), nullptr);
    EXPECT_EQ(pool.GetSlot(1), b);
    // Slot 2 was not taken yet and the rest lie outside the pool. An index out of range counts as
    // free, so a loop that skips free slots passes over it.
    for (int32_t index : {2, 3, -1, 1 << 30}) {
        EXPECT_EQ(pool.GetSlot(index), nullptr) << index;
        EXPECT_TRUE(pool.GetIsFree(index)) << index;
    }
    EXPECT_EQ(pool.GetUsedCount(), 1);
    EXPECT_EQ(pool.GetSize(), 3);
}

TEST(PoolHandles, ContainsTellsPointersIntoTheStorageFromOthers)
{
    PedPool pool(3);
    FakePed* a = pool.New();
    FakePed outside{};
    EXPECT_TRUE(pool.Contains(a));
    EXPECT_TRUE(pool.Contains(a + 2));  // free slots count too
    // The range is half open: with three slots, a + 3 is the first address past the storage.
    EXPECT_FALSE(pool.Contains(a + 3));
    EXPECT_FALSE(pool.Contains(a - 1));
    EXPECT_FALSE(pool.Contains(&outside));
}

TEST(PoolHandles, CapacityOnePoolGivesOneSlotThenNone)
{
    PedPool pool(1);
    EXPECT_NE(pool.New(), nullptr);
    // With a single slot, the search one past the cursor wraps straight back to slot 0, which is
    // taken.
    EXPECT_EQ(pool.New(), nullptr);
}

TEST(PoolHandles, ChurnKeepsEveryLiveHandleUniqueAndStaleOnesDead)
{
    PedPool pool(64);
    std::vector<std::pair<FakePed*, int32_t>> live;
    std::vector<int32_t> stale;
    uint32_t seed = 12345;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int step = 0; step < 20000; ++step) {
        // Below 64 live entries about two steps in three take a slot, so the pool drifts towards
        // full and the failing New further down gets exercised.
        if (live.empty() || (next() % 3 != 0 && live.size() < 64)) {
            FakePed* ped = pool.New();
            ASSERT_NE(ped, nullptr);
            live.emplace_back(ped, pool.GetIndex(ped));
        } else {
            const size_t pick = next() % live.size();
            pool.Delete(live[pick].first);
            stale.push_back(live[pick].second);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(pick));
        }
        if (live.size() == 64) {
            EXPECT_EQ(pool.New(), nullptr);
        }
        // Stale handles are checked before their slot can come round 128 times again.
        if (stale.size() > 32)
            stale.erase(stale.begin());
        // At most the 32 newest stale handles are kept. A counter repeats after 128 further
        // takings of its slot, which need 127 frees in between, so a handle leaves this list long
        // before it could become valid again.
        for (int32_t handle : stale)
            ASSERT_EQ(pool.GetAt(handle), nullptr) << handle;
    }
    std::set<int32_t> handles;
    for (const auto& [ped, handle] : live) {
        // The insert reports false for a value already present, so two live entries sharing a
        // handle would fail here.
        EXPECT_TRUE(handles.insert(handle).second);
        EXPECT_EQ(pool.GetAt(handle), ped);
    }
    EXPECT_EQ(pool.GetUsedCount(), static_cast<int32_t>(live.size()));
}

}  // namespace

namespace {

TEST(PoolSet, InitialiseCreatesThePoolsOnceAndPooledNodesLiveInThem)
{
    CPools::Initialise();
    CPtrNodePool* nodes = CPools::GetPtrNodePool();
    ASSERT_NE(nodes, nullptr);
    EXPECT_EQ(nodes->GetSize(), kPtrNodePoolSize);
    // A second call must keep the existing pool, since replacing it would strand nodes that
    // already live in it.
    CPools::Initialise();
    EXPECT_EQ(CPools::GetPtrNodePool(), nodes);

    // The pool is shared by the whole process and may already hold nodes, so the checks compare
    // against this count and not against zero.
    const int32_t usedBefore = nodes->GetUsedCount();
    // A plain new expression has to take its memory from the pool, and delete has to give the slot
    // back.
    CPtrNode* node = new CPtrNode;
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(nodes->Contains(node));
    EXPECT_EQ(nodes->GetUsedCount(), usedBefore + 1);
    delete node;
    EXPECT_EQ(nodes->GetUsedCount(), usedBefore);
}

}  // namespace
