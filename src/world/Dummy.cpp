/*
 * Files dummies in the world's sector lists and hands an entity's engine object over to a dummy.
 * Add records each list entry in m_entryInfoList; Remove and the destructor flush that record, and
 * IsInPool reads a non-empty one as being in the world.
 */
#include "src/world/Dummy.h"

#include "src/core/Pools.h"
#include "src/core/PtrNode.h"

CDummy::CDummy() { SetType(ENTITY_TYPE_DUMMY); }

CDummy::~CDummy() { m_entryInfoList.Flush(); }

void* CDummy::operator new(size_t) noexcept
{
    CDummyPool* pool = CPools::GetDummyPool();
    // As this operator is noexcept, a null result makes the new expression yield null without
    // running the constructor.
    return pool ? pool->New() : nullptr;
}

void CDummy::operator delete(void* dummy) noexcept
{
    if (CDummyPool* pool = CPools::GetDummyPool())
        pool->Delete(static_cast<CDummy*>(dummy));
}

namespace {

void DummyVisitSector(CSector* sector, bool isCentre, void* context)
{
    CDummy* dummy = static_cast<CDummy*>(context);
    CPtrList* list = &sector->m_lists[isCentre ? SECTOR_DUMMIES : SECTOR_DUMMIES_OVERLAP];
    CPtrNode* node = list->InsertItem(dummy);
    if (node && !dummy->m_entryInfoList.InsertItem(list, node, sector))
        list->DeleteNode(node);
}

}  // namespace

// The sector walk of CEntity::Add, remembering each entry. An entry that finds the
// entry-info pool empty gives its pointer node back: a node nobody remembers could
// never be removed.
void CDummy::Add() { CWorld::ForEachSectorOfRect(GetBoundRect(), DummyVisitSector, this); }

void CDummy::Remove() { m_entryInfoList.Flush(); }

bool CDummy::IsInPool(const CDummy* dummy)
{
    CDummyPool* pool = CPools::GetDummyPool();
    if (!dummy || !pool || !pool->Contains(dummy))
        return false;
    return !dummy->m_entryInfoList.IsEmpty();
}

CDummyObject::CDummyObject(CEntity* object)
{
    // The model index must be set first, because SetRwObject takes its reference on the model
    // m_modelIndex names.
    SetModelIndexNoCreate(object->m_modelIndex);
    if (rw::Object* rwObject = object->m_rwObject) {
        SetRwObject(rwObject);
        // Comes after SetRwObject so that the dummy's model reference is added before the entity's
        // is dropped.
        object->DetachFromRwObject();
    }
    m_level = object->m_level;
    m_area = object->m_area;
}
