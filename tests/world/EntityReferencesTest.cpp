/*
 * Checks the nodes that tie an entity to the pointer slots holding it: registering a slot takes a
 * node from a shared free list, and unregistering, dropping, resolving or destroying gives it
 * back. The tests follow this through the free count, so each relies on starting with a full list
 * of kNumReferences nodes.
 */
#include <vector>

#include "src/core/EventList.h"
#include "tests/world/WorldTestSupport.h"

namespace {

using EntityReferences = WorldFixture;

TEST_F(EntityReferences, DestroyingAnEntityClearsTheSlotsStillPointingAtIt)
{
    auto* dummy = new CDummyObject;
    // Slots are CEntity* variables because registration stores their address; the derived pointer
    // itself cannot serve as one.
    CEntity* target = dummy;
    CEntity* moved = dummy;
    dummy->RegisterReference(&target);
    dummy->RegisterReference(&target);  // the same slot takes one node
    dummy->RegisterReference(&moved);
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences - 2);

    CDummyObject other;
    moved = &other;  // overwritten without unregistering
    // Both nodes return to the free list, but a slot is set to null only if it still holds the
    // dying entity. That is why moved keeps its new value.
    delete dummy;
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(moved, &other);
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences);
}

TEST_F(EntityReferences, BuildingsAreNeverReferenced)
{
    auto* building = new CBuilding;
    // After the delete this pointer may only be compared, not followed.
    CEntity* slot = building;
    building->RegisterReference(&slot);
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences);
    delete building;
    EXPECT_NE(slot, nullptr);  // nothing cleared: the caller must not keep such a slot
}

TEST_F(EntityReferences, UnregisterAndDropStaleReturnOnlyTheirNodes)
{
    CDummyObject dummy;
    CEntity* a = &dummy;
    CEntity* b = &dummy;
    CEntity* c = &dummy;
    for (CEntity** slot : {&a, &b, &c})
        dummy.RegisterReference(slot);
    dummy.DropStaleReferences();  // every slot still holds it: nothing changes
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences - 3);

    dummy.UnregisterReference(&b);
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences - 2);
    dummy.UnregisterReference(&b);  // not registered any more: nothing
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences - 2);

    // Cleared by hand, so a's node is now stale. Dropping it leaves one node in use, the one for
    // c, which becomes the head of the list.
    a = nullptr;
    dummy.DropStaleReferences();
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences - 1);
    ASSERT_NE(dummy.m_references, nullptr);
    EXPECT_EQ(dummy.m_references->slot, &c);
    // Resolving clears the remaining slot and frees its node while the entity itself lives on.
    dummy.ResolveReferences();
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences);
}

TEST_F(EntityReferences, AnEmptyFreeListQuietlyMakesNoRegistration)
{
    CDummyObject dummy;
    std::vector<CEntity*> slots(kNumReferences + 1, &dummy);
    // The loop variable is a reference so that the address registered is the vector element's own.
    // The vector keeps its size, so those addresses stay valid.
    for (CEntity*& slot : slots)
        dummy.RegisterReference(&slot);
    EXPECT_EQ(CReferences::GetFreeCount(), 0);
    dummy.ResolveReferences();
    EXPECT_EQ(CReferences::GetFreeCount(), kNumReferences);
    for (int32_t i = 0; i < kNumReferences; ++i)
        EXPECT_EQ(slots[i], nullptr) << i;
    EXPECT_EQ(slots[kNumReferences], &dummy);  // the one that found no node
}

TEST_F(EntityReferences, TheEventListsCauseIsClearedWhenTheCauseGoes)
{
    World_InstallEventListHooks();
    CEventList::Initialise();
    auto* cause = new CDummyObject;
    cause->SetPosition(CVector(5.0f, 6.0f, 7.0f));
    CDummyObject subject;
    subject.SetPosition(CVector(1.0f, 2.0f, 3.0f));
    CEventList::RegisterEvent(7, EVENT_ENTITY_OBJECT, &subject, cause, 1000);
    int32_t index = -1;
    // The event is found at the subject's position, not the cause's; the y of 2 checked below
    // confirms it.
    ASSERT_TRUE(CEventList::FindClosestEvent(7, 1.0f, 2.0f, 3.0f, &index));
    EXPECT_EQ(CEventList::GetEvent(index).cause, cause);
    EXPECT_FLOAT_EQ(CEventList::GetEvent(index).y, 2.0f);
    delete cause;
    EXPECT_EQ(CEventList::GetEvent(index).cause, nullptr);
    // Emptied while subject is still alive, then the hooks are reset so that later tests do not
    // inherit them.
    CEventList::Initialise();
    CEventList::SetWorld(CEventListWorld{});
}

}  // namespace
