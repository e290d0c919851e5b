/*
 * Keeps entity pointers from dangling: each entity lists the addresses of pointers registered with
 * it, and ResolveReferences nulls those that still point to it. The list nodes come from one fixed
 * array shared through a free list, which Init must link before anything registers.
 * SetRegisteredReference moves a slot from one entity to another, while the prune pass recovers
 * nodes whose slot was overwritten directly.
 */
#include "src/world/References.h"

#include "src/core/Pools.h"
#include "src/peds/CivilianPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Entity.h"
#include "src/world/Object.h"

CReference CReferences::aRefs[kNumReferences];
CReference* CReferences::pEmptyList;

// Entities' own lists are not reset, so none may still hold nodes here, or they would share them
// with the free list.
void CReferences::Init()
{
    pEmptyList = &aRefs[0];
    for (int32_t i = 0; i < kNumReferences; ++i) {
        aRefs[i].slot = nullptr;
        aRefs[i].next = i + 1 < kNumReferences ? &aRefs[i + 1] : nullptr;
    }
}

int32_t CReferences::GetFreeCount()
{
    int32_t count = 0;
    for (CReference* ref = pEmptyList; ref; ref = ref->next)
        ++count;
    return count;
}

// Buildings are never referenced; a slot already registered with this entity keeps its
// one node; with the free list empty the registration is quietly not made.
void CEntity::RegisterReference(CEntity** slot)
{
    if (IsBuilding())
        return;
    for (CReference* ref = m_references; ref; ref = ref->next)
        if (ref->slot == slot)
            return;
    CReference* ref = CReferences::pEmptyList;
    if (!ref)
        return;
    CReferences::pEmptyList = ref->next;
    ref->slot = slot;
    ref->next = m_references;
    m_references = ref;
}

void CEntity::UnregisterReference(CEntity** slot)
{
    // Holding the address of the incoming link lets the head and later nodes be unlinked alike.
    for (CReference** link = &m_references; *link; link = &(*link)->next) {
        CReference* ref = *link;
        if (ref->slot == slot) {
            *link = ref->next;
            ref->next = CReferences::pEmptyList;
            ref->slot = nullptr;
            CReferences::pEmptyList = ref;
            return;
        }
    }
}

// Slots that still hold this entity are cleared; the whole list goes back in front of
// the free list.
void CEntity::ResolveReferences()
{
    if (!m_references)
        return;
    CReference* last = m_references;
    for (CReference* ref = m_references; ref; ref = ref->next) {
        if (*ref->slot == this)
            *ref->slot = nullptr;
        ref->slot = nullptr;
        last = ref;
    }
    last->next = CReferences::pEmptyList;
    CReferences::pEmptyList = m_references;
    m_references = nullptr;
}

void CEntity::DropStaleReferences()
{
    CReference** link = &m_references;
    while (*link) {
        CReference* ref = *link;
        // Reads through the slot, so its memory must still exist; an owner going away has to
        // unregister first.
        if (*ref->slot == this) {
            link = &ref->next;
            continue;
        }
        *link = ref->next;
        ref->slot = nullptr;
        ref->next = CReferences::pEmptyList;
        CReferences::pEmptyList = ref;
    }
}

namespace {

template <typename Pool>
void ReferencesPrunePool(Pool* pool)
{
    // A null pool starts at -1 and is skipped.
    for (int32_t i = pool ? pool->GetSize() - 1 : -1; i >= 0; --i)
        if (auto* entity = pool->GetSlot(i))
            entity->DropStaleReferences();
}

}  // namespace

void EntityReferences_PruneAll()
{
    ReferencesPrunePool(CPools::GetPedPool());
    ReferencesPrunePool(CPools::GetVehiclePool());
    ReferencesPrunePool(CPools::GetObjectPool());
}

void SetRegisteredReference(CEntity*& slot, CEntity* entity)
{
    if (slot == entity)
        return;
    // The old entity is reachable only through the slot, so this must precede the overwrite.
    if (slot)
        slot->UnregisterReference(&slot);
    slot = entity;
    // With no free node the slot is still set, but ResolveReferences will not clear it.
    if (entity)
        entity->RegisterReference(&slot);
}
