#pragma once
// Cheap stand-ins for dynamic map objects: a dummy object stands where an object would
// be and is exchanged for it when the object is needed. Unlike buildings, dummies keep
// their sector entries, so removing one does not depend on its current bounds.

#include "src/world/Entity.h"
#include "src/world/World.h"

class CDummy : public CEntity
{
public:
    CDummy();
    ~CDummy() override;

    // A slot of the dummy pool, or null when it is full.
    static void* operator new(size_t) noexcept;
    static void operator delete(void* dummy) noexcept;

    void Add() override;
    void Remove() override;

    // True for a dummy of the pool that is in the world (has sector entries).
    static bool IsInPool(const CDummy* dummy);

    CEntryInfoList m_entryInfoList;
};

class CDummyObject : public CDummy
{
public:
    CDummyObject() = default;
    // Takes the entity's model, engine object, level and area; the entity lets go of
    // its engine object. The caller copies the matrix and the dummy link.
    explicit CDummyObject(CEntity* object);
};
