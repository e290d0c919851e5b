#pragma once
// Fixed-capacity object pools. One flag byte per slot: bit 7 set = free, low 7 bits =
// a reuse counter bumped on every allocation. A handle is index * 256 + flag byte. T is
// the object kind handed out, U the slot type (U may be a larger kind sharing the pool).
// Used by one thread (mainThread).

#include <cstddef>
#include <cstdint>
#include <new>

#include "src/core/DebugLog.h"

template <typename T, typename U = T>
class CPool
{
public:
    explicit CPool(int32_t size) : m_size(size > 0 ? size : 0)
    {
        m_entries = static_cast<U*>(::operator new(sizeof(U) * static_cast<size_t>(m_size), std::nothrow));
        m_flags = new (std::nothrow) uint8_t[static_cast<size_t>(m_size)];
        if (!m_entries || !m_flags) {
            DebugLog("[Error]: pool of %d slots could not be allocated\n", m_size);
            ::operator delete(m_entries);
            delete[] m_flags;
            m_entries = nullptr;
            m_flags = nullptr;
            m_size = 0;
        }
        for (int32_t i = 0; i < m_size; ++i)
            m_flags[i] = 0x80;
    }
    ~CPool()
    {
        ::operator delete(m_entries);
        delete[] m_flags;
    }
    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;

    // The next free slot after the last one taken, wrapping once; null when full. The
    // storage is raw: the caller constructs the object in it (operator new does).
    T* New()
    {
        bool wrapped = false;
        do {
            if (++m_allocPtr >= m_size) {
                if (wrapped) {
                    m_allocPtr = 0;
                    return nullptr;
                }
                wrapped = true;
                m_allocPtr = 0;
                if (m_size == 0)
                    return nullptr;
            }
        } while (!GetIsFree(m_allocPtr));
        m_flags[m_allocPtr] = static_cast<uint8_t>((m_flags[m_allocPtr] + 1) & 0x7F);
        return reinterpret_cast<T*>(&m_entries[m_allocPtr]);
    }

    // Frees the slot of entry. A pointer off a slot boundary, outside the pool, or to a
    // free slot is reported and nothing is released; null is ignored.
    void Delete(T* entry)
    {
        if (!entry)
            return;
        const int32_t index = GetJustIndex(entry);
        if (index < 0)
            return;
        m_flags[index] |= 0x80;
        if (index < m_allocPtr)
            m_allocPtr = index;
    }

    // The slot index of entry, or -1 (reported) when it names no taken slot.
    int32_t GetJustIndex(const T* entry) const
    {
        const uintptr_t base = reinterpret_cast<uintptr_t>(m_entries);
        const uintptr_t at = reinterpret_cast<uintptr_t>(entry);
        if (!entry || at < base || at >= base + sizeof(U) * static_cast<size_t>(m_size)) {
            AssertFailed("index >= 0 && index < m_size", "src/core/templates", 149, "GetJustIndex");
            return -1;
        }
        const int32_t index = static_cast<int32_t>((at - base) / sizeof(U));
        if ((U*)entry != (U*)&m_entries[index]) {
            AssertFailed("(U*)entry == (U*)&m_entries[index]", "src/core/templates", 150, "GetJustIndex");
            return -1;
        }
        if (GetIsFree(index)) {
            AssertFailed("!GetIsFree(index)", "src/core/templates", 151, "GetJustIndex");
            return -1;
        }
        return index;
    }

    int32_t GetSize() const { return m_size; }
    bool GetIsFree(int32_t index) const { return (m_flags[index] & 0x80) != 0; }
    uint8_t GetFlags(int32_t index) const { return m_flags[index]; }
    uint8_t GetReuseCount(int32_t index) const { return m_flags[index] & 0x7F; }
    // The index of the slot last taken; -1 before the first allocation.
    int32_t GetSearchHint() const { return m_allocPtr; }

private:
    U* m_entries = nullptr;
    uint8_t* m_flags = nullptr;
    int32_t m_size = 0;
    int32_t m_allocPtr = -1;
};
