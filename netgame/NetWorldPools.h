#pragma once
// Small tables the server fills: map zones (ids 0 to 1023), server peds (0 to
// 999) and one chat bubble per player id (0 to 1003). The 100 map-icon slots are
// values of the net game itself. Owned by CNetGame; mainThread only.
#include <cstdint>

#include "netgame/NetPoolSlots.h"

class CCivilianPed;
class CTextLabel;
struct CNetZone;

constexpr uint32_t kNetMapIconSlots = 100;

class CNetZonePool : public NetPoolSlots<CNetZone, 1024> {};

class CNetServerPedPool : public NetPoolSlots<CCivilianPed, 1000> {};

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
    CNetChatBubblePool(const CNetChatBubblePool&) = delete;
    CNetChatBubblePool& operator=(const CNetChatBubblePool&) = delete;

    static constexpr bool IsInRange(uint32_t playerId) { return playerId < kSlots; }
    bool IsInUse(uint32_t playerId) const { return playerId < kSlots && entries[playerId].active; }

private:
    Entry entries[kSlots];
};
