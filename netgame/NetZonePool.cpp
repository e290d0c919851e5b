// The server's map zones: coloured rectangles by id that the radar draws.
#include <cstring>

#include "netgame/NetWorldPools.h"

// Keeps heap-allocated map zones in a table indexed by id. A filled slot owns its zone until
// Destroy, which Create and this destructor both go through.
CNetZonePool::~CNetZonePool()
{
    for (uint32_t id = 0; id < kSlots; ++id)
        Destroy(id);
}

void CNetZonePool::Create(uint32_t id, uint32_t colour, float left, float top, float right, float bottom)
{
    if (id >= kSlots)
        return;
    Destroy(id);
    auto* zone = new CNetZone;
    zone->area = CRect(left, top, right, bottom);
    std::memcpy(zone->colour, &colour, sizeof zone->colour);
    // Both colours start equal, which is the state StopFlash restores.
    std::memcpy(zone->flashColour, &colour, sizeof zone->flashColour);
    slots[id] = zone;
}

void CNetZonePool::Destroy(uint32_t id)
{
    if (id >= kSlots)
        return;
    // Deleting a null slot does nothing, so an empty id needs no test.
    delete slots[id];
    slots[id] = nullptr;
}

void CNetZonePool::Flash(uint32_t id, uint32_t colour)
{
    if (CNetZone* zone = GetAt(id))
        std::memcpy(zone->flashColour, &colour, sizeof zone->flashColour);
}

void CNetZonePool::StopFlash(uint32_t id)
{
    if (CNetZone* zone = GetAt(id))
        std::memcpy(zone->flashColour, zone->colour, sizeof zone->flashColour);
}
