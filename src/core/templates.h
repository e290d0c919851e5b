#pragma once
// Fixed-capacity object pools. One flag byte per slot: bit 7 set = free, low 7 bits =
// a reuse counter bumped on every allocation (modulo 128). A handle is
// index * 256 + flag byte, so a handle to a freed or reused slot no longer resolves.
// T is the kind handed out, U the slot type (U may be a larger kind sharing the pool).
// Created once, never grown. Used by one thread (mainThread); no locking.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "src/core/DebugLog.h"

template <typename T, typename U = T>
class CPool
{
public:
    enum : uint8_t { kFree = 0x80, kCounterMask = 0x7F };

    explicit CPool(int32_t size) : m_size(size > 0 ? size : 0)
    {
        m_entries = static_cast<U*>(::operator new(sizeof(U) * static_cast<size_t>(m_size), std::nothrow));
        m_slotFlags = new (std::nothrow) uint8_t[static_cast<size_t>(m_size)];
        if (!m_entries || !m_slotFlags) {
            DebugLog("[Error]: pool of %d slots could not be allocated\n", m_size);
            ::operator delete(m_entries);
            delete[] m_slotFlags;
            m_entries = nullptr;
            m_slotFlags = nullptr;
            m_size = 0;
        }
        for (int32_t i = 0; i < m_size; ++i)
            m_slotFlags[i] = kFree;
    }
    ~CPool()
    {
        ::operator delete(m_entries);
        delete[] m_slotFlags;
    }
    CPool(const CPool&) = delete;
    CPool& operator=(const CPool&) = delete;

    // The next free slot after the cursor, wrapping once; null when every slot is in
    // use (the cursor then rests at 0). The storage is raw: the caller constructs the
    // object in it (the pooled classes' operator new does).
    // The order is the slot-by-slot walk; FindFree only reads the flags a word at a time.
    T* New()
    {
        int32_t index = FindFree(m_searchCursor + 1, m_size);
        if (index < 0)
            index = FindFree(0, m_searchCursor + 1 < m_size ? m_searchCursor + 1 : m_size);
        if (index < 0) {
            m_searchCursor = 0;
            return nullptr;
        }
        m_searchCursor = index;
        m_slotFlags[index] = static_cast<uint8_t>((m_slotFlags[index] + 1) & kCounterMask);
        return reinterpret_cast<T*>(&m_entries[index]);
    }

    // The slot a handle names, taken with the handle's reuse counter, to recreate an
    // entry under a known handle; the cursor then rests at the first free slot. Null
    // (reported) for a handle outside the pool or naming a slot in use: a live entry's
    // storage is never handed out twice.
    T* NewAt(int32_t handle)
    {
        const int32_t index = handle < 0 ? -1 : handle >> 8;
        if (!InRange(index)) {
            DebugLog("[Debug]: pool slot of handle %d is outside the pool of %d, refused\n", handle, m_size);
            return nullptr;
        }
        if (!GetIsFree(index)) {
            DebugLog("[Debug]: pool slot %d of handle %d is in use, refused\n", index, handle);
            return nullptr;
        }
        m_slotFlags[index] = static_cast<uint8_t>(handle & kCounterMask);
        MoveSearchHintToFirstFree();
        return reinterpret_cast<T*>(&m_entries[index]);
    }

    // The cursor to the lowest free slot (0 when none is free).
    void MoveSearchHintToFirstFree()
    {
        const int32_t index = FindFree(0, m_size);
        m_searchCursor = index < 0 ? 0 : index;
    }

    // Frees the slot of entry (the object is destroyed by the caller before). A pointer
    // off a slot boundary or outside the pool is reported and frees nothing: freeing the
    // slot it lands in would hand a live object's storage out again. A slot freed twice
    // is reported and stays free. Null is ignored.
    void Delete(T* entry)
    {
        if (!entry)
            return;
        const int32_t index = SlotOf(entry);
        if (index < 0)
            return;
        if (GetIsFree(index))
            AssertFailed("!GetIsFree(index)", "src/core/templates", 151, "GetJustIndex");
        m_slotFlags[index] |= kFree;
        if (index < m_searchCursor)
            m_searchCursor = index;
    }

    // The slot index of a live entry, or -1 (reported) when it names no taken slot.
    int32_t GetJustIndex(const T* entry) const
    {
        const int32_t index = SlotOf(entry);
        if (index >= 0 && GetIsFree(index)) {
            AssertFailed("!GetIsFree(index)", "src/core/templates", 151, "GetJustIndex");
            return -1;
        }
        return index;
    }

    // The slot that starts at entry, free or live, or -1; reports nothing, for telling
    // whether a possibly stale pointer names a slot.
    int32_t FindSlotQuietly(const T* entry) const
    {
        if (!entry || !Contains(entry))
            return -1;
        const uintptr_t offset = reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(m_entries);
        return offset % sizeof(U) == 0 ? static_cast<int32_t>(offset / sizeof(U)) : -1;
    }

    int32_t GetSize() const { return m_size; }
    // Indices outside the pool count as free: nothing lives there.
    bool GetIsFree(int32_t index) const { return !InRange(index) || (m_slotFlags[index] & kFree) != 0; }
    // The entry of a live slot; null for a free slot or an index outside the pool.
    T* GetSlot(int32_t index) const
    {
        return GetIsFree(index) ? nullptr : reinterpret_cast<T*>(&m_entries[index]);
    }

    // The handle of a live entry: slot index * 256 + flag byte; -1 for anything else.
    int32_t GetIndex(const T* entry) const
    {
        const int32_t index = GetJustIndex(entry);
        return index < 0 ? -1 : index * 256 + m_slotFlags[index];
    }
    // The entry of a handle, or null when the handle is -1, names a slot outside the
    // pool, or its slot was freed or reused since. Handles arrive from the network too.
    T* GetAt(int32_t handle) const
    {
        if (handle == -1)
            return nullptr;
        const int32_t index = handle >> 8;
        if (GetIsFree(index) || m_slotFlags[index] != static_cast<uint8_t>(handle & 0xFF))
            return nullptr;
        return reinterpret_cast<T*>(&m_entries[index]);
    }

    // True when the address falls inside the pool's storage, free or not (tells
    // whether a possibly stale pointer still points into this pool).
    bool Contains(const T* entry) const
    {
        const intptr_t offset = reinterpret_cast<intptr_t>(entry) - reinterpret_cast<intptr_t>(m_entries);
        return offset >= 0 && offset / static_cast<intptr_t>(sizeof(U)) < m_size;
    }

    int32_t GetUsedCount() const
    {
        int32_t used = 0;
        for (int32_t i = 0; i < m_size; ++i)
            used += (m_slotFlags[i] & kFree) ? 0 : 1;
        return used;
    }

    uint8_t GetFlags(int32_t index) const { return InRange(index) ? m_slotFlags[index] : uint8_t(kFree); }
    uint8_t GetReuseCount(int32_t index) const { return GetFlags(index) & kCounterMask; }
    // The cursor: the slot most recently handed out, or freed below it; -1 at first.
    int32_t GetSearchHint() const { return m_searchCursor; }

private:
    bool InRange(int32_t index) const { return index >= 0 && index < m_size; }

    // First free slot in [from, to), or -1: eight flag bytes at a time, then one by one.
    int32_t FindFree(int32_t from, int32_t to) const
    {
        int32_t i = from < 0 ? 0 : from;
        for (; i + 8 <= to; i += 8) {
            uint64_t word;
            std::memcpy(&word, m_slotFlags + i, sizeof word);
            word &= 0x8080808080808080ull;
            if (word != 0) {
                const int bit = std::endian::native == std::endian::little ? std::countr_zero(word)
                                                                           : std::countl_zero(word);
                return i + bit / 8;
            }
        }
        for (; i < to; ++i)
            if (m_slotFlags[i] & kFree)
                return i;
        return -1;
    }

    // The slot that starts at entry, or -1 (reported) for a pointer outside the pool
    // or off a slot boundary. The free bit is not looked at.
    int32_t SlotOf(const T* entry) const
    {
        if (!entry || !Contains(entry)) {
            AssertFailed("index >= 0 && index < m_size", "src/core/templates", 149, "GetJustIndex");
            return -1;
        }
        const uintptr_t offset = reinterpret_cast<uintptr_t>(entry) - reinterpret_cast<uintptr_t>(m_entries);
        const int32_t index = static_cast<int32_t>(offset / sizeof(U));
        if (reinterpret_cast<const U*>(entry) != &m_entries[index]) {
            AssertFailed("(U*)entry == (U*)&m_entries[index]", "src/core/templates", 150, "GetJustIndex");
            return -1;
        }
        return index;
    }

    U* m_entries = nullptr;
    uint8_t* m_slotFlags = nullptr;
    int32_t m_size = 0;
    int32_t m_searchCursor = -1;
};
