#pragma once
// Registered references: a pointer variable (a slot) registered with the entity it
// points to is set to null when that entity is destroyed. The nodes come from one fixed
// free list shared by all entities; nothing is allocated after start-up. mainThread only.

#include <cstdint>

class CEntity;

enum { kNumReferences = 800 };

struct CReference
{
    CReference* next;  // next node of the same entity, or of the free list
    CEntity** slot;
};

class CReferences
{
public:
    // Chains every node into the free list. Any entity still holding nodes must be gone.
    static void Init();
    static int32_t GetFreeCount();

    static CReference aRefs[kNumReferences];
    static CReference* pEmptyList;
};

// Points a registered slot at entity (null empties it), moving its registration.
void SetRegisteredReference(CEntity*& slot, CEntity* entity);

// Every live ped, vehicle and object (each pool from its last slot down) drops the
// nodes whose slot no longer holds it; the world's frame runs it on alternate runs of 64
// frames.
void EntityReferences_PruneAll();
