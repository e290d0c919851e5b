#pragma once
// The server's objects (world entities by id 0 to 999) and pickups (handles of
// the game's pickup table by slot 0 to 4095). Owned by CNetGame; mainThread only.
#include <cstdint>

#include "netgame/NetPoolSlots.h"

class CEntity;

class CNetObjectPool : public NetPoolSlots<CEntity, 1000> {};

class CNetPickupPool {
public:
    static constexpr uint32_t kSlots = 4096;
    static constexpr int32_t kNoPickup = -1;

    CNetPickupPool();
    CNetPickupPool(const CNetPickupPool&) = delete;
    CNetPickupPool& operator=(const CNetPickupPool&) = delete;

    static constexpr bool IsInRange(uint32_t slot) { return slot < kSlots; }
    // The pickup handle of a slot; kNoPickup for free slots and slots out of range.
    int32_t GetHandle(uint32_t slot) const { return slot < kSlots ? handles[slot] : kNoPickup; }
    bool IsInUse(uint32_t slot) const { return GetHandle(slot) != kNoPickup; }

private:
    int32_t handles[kSlots];
};
