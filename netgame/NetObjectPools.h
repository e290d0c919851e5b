#pragma once
// The server's objects (world entities by id 0 to 999) and pickups (handles of
// the game's pickup table by slot 0 to 4095). Owned by CNetGame; mainThread only.
#include <cstdint>

#include "netgame/NetPoolSlots.h"

class CEntity;
class NetGameServices;

class CNetObjectPool : public NetPoolSlots<CEntity, 1000> {
public:
    CNetObjectPool() = default;
    ~CNetObjectPool();

    // A building of that model at the position, rotated by the angles (degrees), in the
    // world under that id; an object already there goes first. A model without model
    // info, or one that does not load in 1001 attempts, makes no object (chat line).
    void New(uint32_t id, int32_t model, float x, float y, float z, float rx, float ry, float rz,
             NetGameServices& services);
    void Delete(uint32_t id);
    // Moves every gliding object by the time since the last call (none on the first).
    void Process(uint32_t nowMs);

private:
    uint32_t lastProcessMs = 0;
    bool processedOnce = false;
};

class CNetPickupPool {
public:
    static constexpr uint32_t kSlots = 4096;
    static constexpr int32_t kNoPickup = -1;
    // A slot reports its pickup taken at most once per this many ms.
    static constexpr uint32_t kTakenReportMs = 300;

    explicit CNetPickupPool(NetGameServices* services = nullptr);
    ~CNetPickupPool();
    CNetPickupPool(const CNetPickupPool&) = delete;
    CNetPickupPool& operator=(const CNetPickupPool&) = delete;

    static constexpr bool IsInRange(uint32_t slot) { return slot < kSlots; }
    // The pickup handle of a slot; kNoPickup for free slots and slots out of range.
    int32_t GetHandle(uint32_t slot) const { return slot < kSlots ? handles[slot] : kNoPickup; }
    bool IsInUse(uint32_t slot) const { return GetHandle(slot) != kNoPickup; }
    // Slots that hold a pickup.
    uint32_t UsedCount() const { return used; }

    // record: s32 model, s32 type, f32 x, y, z (the server's 20 bytes). A model without
    // model info or one that does not load makes no pickup (chat line).
    void Create(uint32_t slot, const uint8_t (&record)[20]);
    void Destroy(uint32_t slot);
    // The pickup table: the local player took the pickup of this handle; the server
    // hears of it (RPC_PICKUP_TAKEN) at most once per 300 ms per slot.
    void SendPickedUp(int32_t handle);

private:
    NetGameServices* services;
    int32_t handles[kSlots];
    uint32_t lastTakenMs[kSlots] = {};
    uint32_t used = 0;
};

// Loads a model at once for a server call: up to 1001 attempts of a request (with
// these streaming flags) and a flush. False when it is still not loaded.
bool NetGame_LoadModelNow(int32_t model, int32_t flags);
