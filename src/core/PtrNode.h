#pragma once
// A node of the world's doubly linked entity lists, taken from its pool.

#include "src/core/Pools.h"

class CPtrNode
{
public:
    void* m_item;  // an entity or other record
    CPtrNode* m_prev;
    CPtrNode* m_next;

    static void* operator new(size_t) { return CPools::GetPtrNodePool()->New(); }
    static void operator delete(void* node) { CPools::GetPtrNodePool()->Delete(static_cast<CPtrNode*>(node)); }
};
