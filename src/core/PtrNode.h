#pragma once
// A node of the world's doubly linked entity lists, taken from its pool.

#include "src/core/Pools.h"

class CPtrNode
{
public:
    void* m_item;  // an entity or other record
    CPtrNode* m_prev;
    CPtrNode* m_next;

    // Null when the pool is full (or before the pools exist).
    static void* operator new(size_t) noexcept
    {
        CPtrNodePool* pool = CPools::GetPtrNodePool();
        return pool ? pool->New() : nullptr;
    }
    static void operator delete(void* node) noexcept
    {
        if (CPtrNodePool* pool = CPools::GetPtrNodePool())
            pool->Delete(static_cast<CPtrNode*>(node));
    }
};
