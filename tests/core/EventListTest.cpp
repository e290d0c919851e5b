/*
 * Checks the global event list: registering events for entities or for points, renewing, expiry,
 * removal and the search for the nearest one. The list reaches the world through three hooks,
 * which are replaced here by fakes that read a small entity struct and record what they were
 * asked. Game time is set by hand and starts at 5000 in each test, so an expiry is 5000 plus the
 * lifetime unless the test moves the clock. List, clock, hooks and log sink are global, so SetUp
 * and TearDown put all of them into a known state.
 */
#include "src/core/EventList.h"

#include "src/core/DebugLog.h"
#include "src/core/Timer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// A stand-in for a world entity: the event list only sees it through the world hooks.
struct EventTestEntity
{
    int32_t ref;
    float x, y, z;
};

// The pointer is just a handle: it must never be used as a real CEntity, and the fake hooks cast
// it back before reading it.
CEntity* AsEntity(EventTestEntity& e) { return reinterpret_cast<CEntity*>(&e); }
const EventTestEntity* AsFake(const CEntity* e) { return reinterpret_cast<const EventTestEntity*>(e); }

// The kinds passed to the pool hook, in call order; empty means the hook was not asked at all.
std::vector<int32_t> gRefKinds;
// Pairs of an entity and the address of the pointer that refers to it, so that DeleteEntity can
// clear that pointer later.
std::vector<std::pair<CEntity*, CEntity**>> gReferences;

int32_t FakePoolRef(int32_t kind, CEntity* entity)
{
    gRefKinds.push_back(kind);
    return AsFake(entity)->ref;
}

void FakePosition(const CEntity* entity, float* x, float* y, float* z)
{
    *x = AsFake(entity)->x;
    *y = AsFake(entity)->y;
    *z = AsFake(entity)->z;
}

void FakeRegisterReference(CEntity* entity, CEntity** slot) { gReferences.emplace_back(entity, slot); }

// What the world does when an entity is deleted: registered slots that still point at it go null.
void DeleteEntity(CEntity* entity)
{
    // The slot is cleared only if it still holds this entity, because it may have been given
    // another one since it was registered.
    for (auto& [target, slot] : gReferences) {
        if (target == entity && *slot == entity)
            *slot = nullptr;
    }
}

// Messages are appended without a separator, so an exact comparison also shows whether a line
// break was sent.
std::string gEventLog;
void CaptureEventLog(const char* text) { gEventLog += text; }

class EventListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gEventLog.clear();
        gRefKinds.clear();
        gReferences.clear();
        DebugLog_SetSink(&CaptureEventLog);
        // Hooks, sink and clock are set before the list is initialised, so that nothing from an
        // earlier test is in use. Initialise writes a log line of its own, which is why the log is
        // cleared again after it.
        CEventList::SetWorld({&FakePoolRef, &FakePosition, &FakeRegisterReference});
        SetNow(5000);
        CEventList::Initialise();
        gEventLog.clear();
    }
    void TearDown() override
    {
        // The hooks are removed before the list is cleared, and the sink goes last so that the
        // line Initialise logs is still captured.
        CEventList::SetWorld({});
        CEventList::Initialise();
        CTimer::SetTimeInMilliseconds(0);
        DebugLog_SetSink(nullptr);
    }

    static void SetNow(uint32_t ms) { CTimer::SetTimeInMilliseconds(ms); }
    // The clock moves first, because Update compares expiries with the current game time.
    static void UpdateAt(uint32_t ms)
    {
        SetNow(ms);
        CEventList::Update();
    }
    // A type of 0 marks a free slot, so the used ones are counted by their type.
    static int UsedSlots()
    {
        int used = 0;
        for (int i = 0; i < kEventListSize; ++i)
            used += CEventList::GetEvent(i).type != 0;
        return used;
    }
    static bool Find(int32_t type, float x, float y, float z, int32_t* index = nullptr)
    {
        // Starts at -1, which no slot has, so an index that was not written is recognisable.
        int32_t out = -1;
        const bool found = CEventList::FindClosestEvent(type, x, y, z, &out);
        if (index)
            *index = out;
        return found;
    }

    // The refs are distinct and non-zero, so a stored ref identifies its entity and cannot be
    // confused with the 0 that stands for no ref.
    EventTestEntity ped{7 * 256 + 3, 1.0f, 2.0f, 3.0f};
    EventTestEntity car{2 * 256 + 1, -10.0f, 5.0f, 0.5f};
    EventTestEntity culprit{9 * 256, 0, 0, 0};
};

TEST_F(EventListTest, InitialiseLogsWithoutLineBreakAndClearsEverySlot)
{
    // One entity event and one position event, so both ways of filling a slot are covered by the
    // clearing.
    CEventList::RegisterEvent(1, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 2000);
    CEventList::RegisterEventAtPosition(7, 1000, 1, 2, 3);
    CEventList::Initialise();
    EXPECT_EQ(gEventLog, "[Debug]: Initialising CEventList...");
    EXPECT_EQ(UsedSlots(), 0);
    EXPECT_FALSE(Find(1, 1, 2, 3));
}

TEST_F(EventListTest, EntityEventStoresRefPositionCauseAndExpiry)
{
    CEventList::RegisterEvent(11, EVENT_ENTITY_PED, AsEntity(ped), AsEntity(culprit), 10000);
    const CEvent& e = CEventList::GetEvent(0);
    EXPECT_EQ(e.type, 11);
    EXPECT_EQ(e.entityKind, EVENT_ENTITY_PED);
    EXPECT_EQ(e.entityRef, 7 * 256 + 3);
    EXPECT_EQ(e.cause, AsEntity(culprit));
    EXPECT_FLOAT_EQ(e.x, 1.0f);
    EXPECT_FLOAT_EQ(e.y, 2.0f);
    EXPECT_FLOAT_EQ(e.z, 3.0f);
    // 5000 now plus a lifetime of 10000.
    EXPECT_EQ(e.expiry, 15000u);
    EXPECT_EQ(e.state, EVENT_STATE_NORMAL);
    ASSERT_EQ(gRefKinds, std::vector<int32_t>{EVENT_ENTITY_PED});
}

TEST_F(EventListTest, PoolRefIsAskedForTheRegisteredKind)
{
    // The same entity is registered under two kinds: the kind given by the caller, not the entity,
    // decides what the pool hook is asked for.
    CEventList::RegisterEvent(8, EVENT_ENTITY_VEHICLE, AsEntity(car), nullptr, 1500);
    CEventList::RegisterEvent(9, EVENT_ENTITY_OBJECT, AsEntity(car), nullptr, 1000);
    EXPECT_EQ(gRefKinds, (std::vector<int32_t>{EVENT_ENTITY_VEHICLE, EVENT_ENTITY_OBJECT}));
    EXPECT_EQ(CEventList::GetEvent(0).entityRef, car.ref);
    EXPECT_EQ(CEventList::GetEvent(1).entityKind, EVENT_ENTITY_OBJECT);
}

TEST_F(EventListTest, SameEntityEventTwiceKeepsOneSlotAndExtendsItsExpiry)
{
    CEventList::RegisterEvent(1, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 2000);
    ped.x = 50.0f;  // the ped moved: the renewal keeps the first position
    SetNow(6000);
    CEventList::RegisterEvent(1, EVENT_ENTITY_PED, AsEntity(ped), AsEntity(culprit), 2000);
    EXPECT_EQ(UsedSlots(), 1);
    const CEvent& e = CEventList::GetEvent(0);
    // 6000 + 2000: the new expiry counts from the time of the renewal.
    EXPECT_EQ(e.expiry, 8000u);
    EXPECT_FLOAT_EQ(e.x, 1.0f);
    // A renewal changes the expiry alone. The cause passed with it is ignored, so no reference to
    // the culprit is registered either.
    EXPECT_EQ(e.cause, nullptr);
    EXPECT_TRUE(gReferences.empty());
}

// A renewal needs type, kind and entity to match; a difference in type or in kind is enough to
// make a new event.
TEST_F(EventListTest, SameEntityUnderAnotherTypeOrKindTakesItsOwnSlot)
{
    CEventList::RegisterEvent(5, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 250);
    CEventList::RegisterEvent(6, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 1000);
    CEventList::RegisterEvent(5, EVENT_ENTITY_VEHICLE, AsEntity(ped), nullptr, 250);
    EXPECT_EQ(UsedSlots(), 3);
}

TEST_F(EventListTest, UndefinedEntityKindIsLoggedAndRegisteredWithRefZero)
{
    // 5 is not one of the known kinds. The error is logged, but the event is still stored, with
    // the pool hook left uncalled and the ref at 0.
    CEventList::RegisterEvent(1, 5, AsEntity(ped), nullptr, 2000);
    EXPECT_EQ(gEventLog, "[Error]: Undefined entity type, RegisterEvent, EventList");
    const CEvent& e = CEventList::GetEvent(0);
    EXPECT_EQ(e.type, 1);
    EXPECT_EQ(e.entityKind, 5);
    EXPECT_EQ(e.entityRef, 0);
    EXPECT_TRUE(gRefKinds.empty());
}

TEST_F(EventListTest, CauseBecomesNullWhenThatEntityIsDeleted)
{
    CEventList::RegisterEvent(14, EVENT_ENTITY_PED, AsEntity(ped), AsEntity(culprit), 10000);
    ASSERT_EQ(gReferences.size(), 1u);
    EXPECT_EQ(gReferences[0].first, AsEntity(culprit));
    // Clears the cause through the registered address, so this passes only if the list registered
    // the field inside its own slot and not a temporary copy. The event itself stays.
    DeleteEntity(AsEntity(culprit));
    EXPECT_EQ(CEventList::GetEvent(0).cause, nullptr);
    EXPECT_EQ(CEventList::GetEvent(0).type, 14);
}

TEST_F(EventListTest, WithoutAWorldEntityEventsCarryRefZeroAtTheOrigin)
{
    // An empty set of hooks is allowed: ref and position fall back to zero, while the cause is
    // still stored as given.
    CEventList::SetWorld({});
    CEventList::RegisterEvent(1, EVENT_ENTITY_PED, AsEntity(ped), AsEntity(culprit), 2000);
    const CEvent& e = CEventList::GetEvent(0);
    EXPECT_EQ(e.entityRef, 0);
    EXPECT_FLOAT_EQ(e.x, 0.0f);
    EXPECT_EQ(e.cause, AsEntity(culprit));
}

TEST_F(EventListTest, EventLivesUntilGameTimePassesItsExpiry)
{
    CEventList::RegisterEvent(9, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 1000);
    // The expiry is exactly 6000. The event is still there at that time and goes one millisecond
    // later, so the comparison is strict.
    UpdateAt(6000);
    EXPECT_EQ(CEventList::GetEvent(0).type, 9);
    UpdateAt(6001);
    EXPECT_EQ(CEventList::GetEvent(0).type, 0);
    EXPECT_EQ(CEventList::GetEvent(0).state, EVENT_STATE_NORMAL);
}

TEST_F(EventListTest, ShortLivedEventGoesAtTheSecondUpdateWhateverItsLifetime)
{
    // The lifetime would run to 15000, but for this type the state decides: the first update turns
    // new into seen once, and the second frees the slot. In between the event can still be found.
    CEventList::RegisterEvent(EVENT_TYPE_SHORT_LIVED, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 10000);
    EXPECT_EQ(CEventList::GetEvent(0).state, EVENT_STATE_NEW_SHORT_LIVED);
    UpdateAt(5020);
    EXPECT_EQ(CEventList::GetEvent(0).state, EVENT_STATE_SEEN_ONCE);
    EXPECT_TRUE(Find(EVENT_TYPE_SHORT_LIVED, 1, 2, 3));
    UpdateAt(5040);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(EventListTest, ShortLivedPositionEventAlsoGoesAtTheSecondUpdate)
{
    CEventList::RegisterEventAtPosition(EVENT_TYPE_SHORT_LIVED, 10000, 4, 5, 6);
    UpdateAt(5020);
    EXPECT_EQ(UsedSlots(), 1);
    UpdateAt(5040);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(EventListTest, RenewingAShortLivedEventDoesNotRestartItsCountdown)
{
    CEventList::RegisterEvent(EVENT_TYPE_SHORT_LIVED, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 1000);
    UpdateAt(5020);
    // This moves the expiry to 6020 but leaves the state at seen once, so the next update still
    // removes the event.
    CEventList::RegisterEvent(EVENT_TYPE_SHORT_LIVED, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 1000);
    UpdateAt(5040);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(EventListTest, ExpiryHoldsAcrossTheWrapOfGameTime)
{
    // 256 ms before the 32-bit clock wraps, so a lifetime of 1000 ends at 1000 - 256 = 744, which
    // is 0x2E8. A plain "now > expiry" would free the event at 0xFFFFFF40, only 64 ms after it was
    // registered.
    SetNow(0xFFFFFF00u);
    CEventList::RegisterEvent(1, EVENT_ENTITY_PED, AsEntity(ped), nullptr, 1000);
    EXPECT_EQ(CEventList::GetEvent(0).expiry, 0x2E8u);
    UpdateAt(0xFFFFFF40u);
    EXPECT_EQ(UsedSlots(), 1);
    UpdateAt(0x2E8u);
    EXPECT_EQ(UsedSlots(), 1);
    UpdateAt(0x2E9u);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(EventListTest, PositionEventRenewsOnlyAtExactlyTheSamePoint)
{
    CEventList::RegisterEventAtPosition(13, 1000, 10, 20, 30);
    SetNow(5500);
    CEventList::RegisterEventAtPosition(13, 250, 10, 20, 30);
    EXPECT_EQ(UsedSlots(), 1);
    // 5500 + 250 = 5750, which is earlier than the 6000 set first: a renewal replaces the expiry
    // even when that shortens it.
    EXPECT_EQ(CEventList::GetEvent(0).expiry, 5750u);
    // Coordinates are compared without tolerance, so a thousandth of a unit makes a new event. So
    // does another type at the same point, as the next call shows.
    CEventList::RegisterEventAtPosition(13, 1000, 10, 20, 30.001f);
    CEventList::RegisterEventAtPosition(7, 1000, 10, 20, 30);
    EXPECT_EQ(UsedSlots(), 3);
    const CEvent& e = CEventList::GetEvent(1);
    EXPECT_EQ(e.entityKind, EVENT_ENTITY_NONE);
    EXPECT_EQ(e.entityRef, 0);
    EXPECT_FLOAT_EQ(e.z, 30.001f);
}

// A position event has the kind EVENT_ENTITY_NONE, so it doesn't match the vehicle's event
// although type and coordinates are equal.
TEST_F(EventListTest, PositionEventDoesNotRenewAnEntityEventAtTheSamePoint)
{
    CEventList::RegisterEvent(13, EVENT_ENTITY_VEHICLE, AsEntity(car), nullptr, 1000);
    CEventList::RegisterEventAtPosition(13, 1000, car.x, car.y, car.z);
    EXPECT_EQ(UsedSlots(), 2);
}

TEST_F(EventListTest, FreedSlotsAreReusedFromTheLowestAfterAnUpdate)
{
    // The expiries are 10000, 5100 and 10000, so the update at 5200 frees the middle slot alone.
    // The next event goes there, and the one after it finds 0 to 2 taken and gets slot 3.
    CEventList::RegisterEventAtPosition(7, 5000, 0, 0, 0);
    CEventList::RegisterEventAtPosition(7, 100, 1, 0, 0);
    CEventList::RegisterEventAtPosition(7, 5000, 2, 0, 0);
    UpdateAt(5200);  // frees slot 1
    CEventList::RegisterEventAtPosition(13, 1000, 3, 0, 0);
    EXPECT_EQ(CEventList::GetEvent(1).type, 13);
    CEventList::RegisterEventAtPosition(13, 1000, 4, 0, 0);
    EXPECT_EQ(CEventList::GetEvent(3).type, 13);
}

TEST_F(EventListTest, FullListDropsNewEventsAndChangesNothing)
{
    // Every event has its own x, so none of these calls renews an earlier one and the list really
    // fills up.
    for (int i = 0; i < kEventListSize; ++i)
        CEventList::RegisterEventAtPosition(7, 1000, static_cast<float>(i), 0, 0);
    ASSERT_EQ(UsedSlots(), kEventListSize);
    CEvent before[kEventListSize];
    for (int i = 0; i < kEventListSize; ++i)
        before[i] = CEventList::GetEvent(i);

    CEventList::RegisterEventAtPosition(13, 1000, 100, 0, 0);
    // Besides leaving the slots alone, the refused call must not register the culprit, since no
    // slot would hold the pointer.
    CEventList::RegisterEvent(1, EVENT_ENTITY_PED, AsEntity(ped), AsEntity(culprit), 2000);

    for (int i = 0; i < kEventListSize; ++i)
        EXPECT_EQ(std::memcmp(&before[i], &CEventList::GetEvent(i), sizeof(CEvent)), 0) << "slot " << i;
    EXPECT_TRUE(gReferences.empty());
    // Renewal still works on a full list.
    CEventList::RegisterEventAtPosition(7, 3000, 5, 0, 0);
    // Slot 5 holds the event at x = 5; its expiry goes from 6000 to 5000 + 3000 = 8000.
    EXPECT_EQ(CEventList::GetEvent(5).expiry, 8000u);
}

struct FindCase
{
    const char* what;
    float x, y, z;
    bool found;
    // Compared only in cases where an event is found; the -1 in the others is not checked.
    int32_t index;
};

TEST_F(EventListTest, FindClosestEventPicksTheNearestWithinSixtyUnits)
{
    // Slots: 0 type 7 at (0,0,0); 1 type 13 at (1,0,0); 2 type 7 at (100,0,0); 3 type 7 at (0,0,0).
    CEventList::RegisterEventAtPosition(7, 1000, 0, 0, 0);
    CEventList::RegisterEventAtPosition(13, 1000, 1, 0, 0);
    CEventList::RegisterEventAtPosition(7, 1000, 100, 0, 0);
    // The culprit stands at the origin, so this event ties with slot 0.
    CEventList::RegisterEvent(7, EVENT_ENTITY_PED, AsEntity(culprit), nullptr, 1000);

    // Type 13 in slot 1 must not affect these searches for type 7. From x = 90, slot 0 is 90 away
    // and slot 2 is 10; from x = 55 they are 55 and 45 away, both in range. (36, 0, 48) gives 1296
    // + 2304 = 3600, the square of 60, so the limit is a strict one in all three axes.
    const FindCase cases[] = {
        {"tie keeps the lower slot", 0, 0, 0, true, 0},
        {"the nearer of two", 90, 0, 0, true, 2},
        {"just inside sixty", 0, 59.5f, 0, true, 0},
        {"exactly sixty away is ignored", 0, 60, 0, false, -1},
        {"exactly sixty away in 3D is ignored", 36, 0, 48, false, -1},
        {"the nearer of two both in range", 55, 0, 0, true, 2},
    };
    for (const FindCase& c : cases) {
        int32_t index = -1;
        EXPECT_EQ(Find(7, c.x, c.y, c.z, &index), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(index, c.index) << c.what;
        }
    }
    int32_t index = -1;
    // The two type 7 events at the origin are nearer, but the type filter leaves slot 1 as the
    // answer.
    EXPECT_TRUE(Find(13, 0, 0, 0, &index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(Find(8, 0, 0, 0));
}

TEST_F(EventListTest, MarkedEventGoesAtTheSecondUpdateFromNow)
{
    CEventList::RegisterEventAtPosition(7, 10000, 0, 0, 0);
    // An ordinary event passes this update unchanged, so the two-step countdown begins with the
    // mark: seen once at 5040, freed at 5060, long before its expiry of 15000.
    UpdateAt(5020);
    CEventList::MarkForRemoval(0);
    UpdateAt(5040);
    EXPECT_EQ(UsedSlots(), 1);
    EXPECT_EQ(CEventList::GetEvent(0).state, EVENT_STATE_SEEN_ONCE);
    UpdateAt(5060);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(EventListTest, MarkingAnEventSeenOnceDoesNotDelayIt)
{
    CEventList::RegisterEventAtPosition(EVENT_TYPE_SHORT_LIVED, 10000, 0, 0, 0);
    UpdateAt(5020);
    // The event has already been seen once. If marking set it back to the start of the countdown,
    // it would outlive the update at 5040.
    CEventList::MarkForRemoval(0);
    EXPECT_EQ(CEventList::GetEvent(0).state, EVENT_STATE_SEEN_ONCE);
    UpdateAt(5040);
    EXPECT_EQ(UsedSlots(), 0);
}

TEST_F(EventListTest, OutOfRangeIndicesAreRefused)
{
    CEventList::MarkForRemoval(-1);
    // The first index past the end. The assertion only logs and returns, so the list has to turn
    // the index away itself, and GetEvent answers such an index with an event of type 0.
    CEventList::MarkForRemoval(kEventListSize);
    EXPECT_NE(gEventLog.find("ASSERT FAILED"), std::string::npos);
    EXPECT_EQ(CEventList::GetEvent(kEventListSize).type, 0);
    EXPECT_EQ(CEventList::GetEvent(-1).type, 0);
}

}  // namespace
