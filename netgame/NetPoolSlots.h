#pragma once
// The slot table under most of the net game's pools: one pointer per server id,
// null = no object. Ids come from the server, so every lookup is bounded: an id
// at or beyond the slot count answers "not in range" and has no object.
#include <cstdint>

template <class T, uint32_t Slots>
class NetPoolSlots {
public:
    static constexpr uint32_t kSlots = Slots;

    static constexpr bool IsInRange(uint32_t id) { return id < Slots; }
    // Null for free slots and for ids out of range.
    T* GetAt(uint32_t id) const { return id < Slots ? slots[id] : nullptr; }
    bool IsInUse(uint32_t id) const { return GetAt(id) != nullptr; }

protected:
    NetPoolSlots() = default;
    ~NetPoolSlots() = default;
    NetPoolSlots(const NetPoolSlots&) = delete;
    NetPoolSlots& operator=(const NetPoolSlots&) = delete;

    T* slots[Slots] = {};
};
