#pragma once
// Small tables the server fills: map zones (ids 0 to 1023), server peds (0 to
// 999) and one chat bubble per player id (0 to 1003). The 100 map-icon slots are
// values of the net game itself. Owned by CNetGame; mainThread only.
#include <cstdint>

#include "netgame/NetPoolSlots.h"
#include "src/core/Rect.h"

class CCivilianPed;
class CTextLabel;
class NetGameServices;

constexpr uint32_t kNetMapIconSlots = 100;

// A coloured rectangle on the map; the radar draws it.
struct CNetZone {
    CRect area;
    uint8_t colour[4] = {};       // bytes of the server's 32-bit value in memory order
    uint8_t flashColour[4] = {};  // equal to colour while not flashing
};

class CNetZonePool : public NetPoolSlots<CNetZone, 1024> {
public:
    CNetZonePool() = default;
    ~CNetZonePool();
    // left, top, right, bottom; replaces a zone of that id.
    void Create(uint32_t id, uint32_t colour, float left, float top, float right, float bottom);
    void Destroy(uint32_t id);
    void Flash(uint32_t id, uint32_t colour);
    void StopFlash(uint32_t id);
};

class CNetServerPedPool : public NetPoolSlots<CCivilianPed, 1000> {
public:
    CNetServerPedPool() = default;
    ~CNetServerPedPool();
    // A civilian ped of that skin at the position (z of -100 or below: on the ground),
    // heading in degrees; invulnerable: proof against everything. A skin without model
    // info or one that does not load makes no ped (chat line).
    void New(uint32_t id, int32_t skin, float x, float y, float z, float headingDegrees, float health,
             float invulnerable, NetGameServices& services);
    void Delete(uint32_t id);
};

class CNetChatBubblePool {
public:
    static constexpr uint32_t kSlots = 1004;

    struct Entry {
        bool active = false;
        uint32_t durationMs = 0;
        uint32_t elapsedMs = 0;
        CTextLabel* label = nullptr;  // owned while active
    };

    CNetChatBubblePool() = default;
    ~CNetChatBubblePool();
    CNetChatBubblePool(const CNetChatBubblePool&) = delete;
    CNetChatBubblePool& operator=(const CNetChatBubblePool&) = delete;

    static constexpr bool IsInRange(uint32_t playerId) { return playerId < kSlots; }
    bool IsInUse(uint32_t playerId) const { return playerId < kSlots && entries[playerId].active; }
    const Entry* GetAt(uint32_t playerId) const { return IsInUse(playerId) ? &entries[playerId] : nullptr; }

    // text: Windows-1251. Replaces the player's bubble.
    void Set(uint32_t playerId, uint32_t colour, uint32_t durationMs, const char* text, float drawDistance);
    // Per frame: each bubble over its player's head (parked far away while the player has
    // no ped), and gone once its time is counted.
    void Process(uint32_t nowMs);
    void Render();

private:
    void Clear(Entry& entry);

    Entry entries[kSlots];
    uint32_t lastProcessMs = 0;
    bool processedOnce = false;
};
