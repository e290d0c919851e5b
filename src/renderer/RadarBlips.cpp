// The radar's blip table (Radar.h): adding, removing and changing blips by handle, the
// map waypoint and the 3D markers that blips ask for.

#include <bit>
#include <cstring>

#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "src/core/Pools.h"
#include "src/peds/Ped.h"
#include "src/renderer/Marker3D.h"
#include "src/renderer/Radar.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

// A blip stays in its slot for life, because its handle holds the index.
CRadarBlip CRadar::ms_blips[CRadar::kBlipCount];
// Doubles as the switch in SetMapWaypoint: any value but kNoBlip makes the next tap a removal.
int32_t CRadar::ms_waypointHandle = CRadar::kNoBlip;
// Written when a waypoint is set and not reset on removal, so it means something only while the
// handle is set.
CVector CRadar::ms_waypointPosition{0.0f, 0.0f, 0.0f};

namespace {

constexpr uint8_t kMarkerRed = 252, kMarkerGreen = 138, kMarkerBlue = 242;

// Advances the slot's reuse count (1..65534) and forms its handle.
int32_t TakeSlot(int32_t slot)
{
    CRadarBlip& b = CRadar::ms_blips[slot];
    // Slot 3 with count 1 moves to count 2 and gives handle 0x00020003; after 65534 the count
    // returns to 1. As the count never reaches 65535, no handle can equal kNoBlip. Counts from
    // 32768 up make the handle negative, so compare with kNoBlip rather than testing the sign.
    b.reuseCount = b.reuseCount >= 65534 ? 1 : uint16_t(b.reuseCount + 1);
    b.inUse = 1;
    return int32_t(uint32_t(slot) | (uint32_t(b.reuseCount) << 16));
}

// Gives the lowest free index, or -1 when the table is full.
int32_t FirstFreeSlot()
{
    for (int32_t i = 0; i < CRadar::kBlipCount; ++i)
        if (!CRadar::ms_blips[i].inUse)
            return i;
    return -1;
}

// The blip's handle, which is also the id of its 3D markers.
uint32_t BlipId(int32_t slot)
{
    // Built as in TakeSlot but without advancing the count, so it stays the same from the taking
    // of the slot until it is taken again.
    return uint32_t(slot) | (uint32_t(CRadar::ms_blips[slot].reuseCount) << 16);
}

// The display value must be read before it is cleared, since it tells whether markers may exist.
// The reuse count is left for TakeSlot to advance.
void FreeSlot(int32_t slot)
{
    CRadarBlip& b = CRadar::ms_blips[slot];
    // Its markers go with it, or they would stand in the world until the next start.
    if (b.display == 1 || b.display == 3)
        CMarker3D::ClearAll(BlipId(slot));
    b.inUse = 0;
    b.kind = 0;
    b.display = 0;
    b.icon = 0;
}

// Sends the three floats as their raw 32-bit patterns in the order x, y, z. Without a network
// client nothing is sent, and the waypoint still stands on the map.
void SendMapClick(float x, float y, float z)
{
    if (!pNetGame || !pNetGame->GetRakClient())
        return;
    BitStream parameters;
    BitStream_WriteU32(parameters, std::bit_cast<uint32_t>(x));
    BitStream_WriteU32(parameters, std::bit_cast<uint32_t>(y));
    BitStream_WriteU32(parameters, std::bit_cast<uint32_t>(z));
    const int32_t id = RPC_MAP_CLICK;
    pNetGame->GetRakClient()->Rpc(&id, &parameters, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

// Null both for an entity that is no longer in its pool and for kinds that have no entity.
CEntity* BlipEntity(const CRadarBlip& b)
{
    switch (b.kind) {
    case kBlipVehicle: return CPools::GetVehicle(b.entityHandle);
    case kBlipPed: return CPools::GetPed(b.entityHandle);
    case kBlipObject: return CPools::GetObject(b.entityHandle);
    default: return nullptr;
    }
}

// Without a collision model the top counts as 0, and the arrow hangs at the caller's fixed height
// above the entity's position.
float ColModelTop(const CEntity* entity)
{
    const CColModel* col = entity->GetColModel();
    return col ? col->boundingBox.max.z : 0.0f;
}

// An arrow over an entity blip: placed once, then moved with the entity.
void PlaceArrow(uint32_t id, const CVector& at, float size)
{
    if (!CMarker3D::MoveAll(id, at))
        CMarker3D::PlaceMarker(id, CMarker3D::kArrow, at, kMarkerRed, kMarkerGreen, kMarkerBlue, 255, 1024, size,
                               0.2f, 5);
}

}  // namespace

// Also hooks into the vehicles' services, so that a vehicle's blips can be removed by its handle.
void CRadar::Initialise()
{
    CVehicle::ms_services.removeBlips = [](int32_t handle) { CRadar::RemoveEntityBlips(kBlipVehicle, handle); };
    ms_waypointHandle = kNoBlip;
    for (CRadarBlip& b : ms_blips) {
        b.reuseCount = 1;
        b.inUse = 0;
        b.shortRange = 0;
        b.kind = 0;
        b.display = 0;
        b.icon = 0;
    }
}

// The fields are filled first and TakeSlot comes last, marking the slot used and forming the
// handle. A full table gives kNoBlip and changes nothing.
int32_t CRadar::AddCoordBlip(uint32_t kind, uint32_t, uint16_t display, float x, float y, float z)
{
    const int32_t slot = FirstFreeSlot();
    if (slot < 0)
        return kNoBlip;
    CRadarBlip& b = ms_blips[slot];
    b.kind = kind;
    b.colour = 0;  // coordinate blips take palette 0 whatever the caller asks
    b.entityHandle = 0;
    b.position = b.markerPosition = CVector(x, y, z);
    b.shortRange = 0;
    b.scale = 1;
    b.display = display;
    b.icon = 0;
    return TakeSlot(slot);
}

int32_t CRadar::AddShortRangeCoordBlip(uint32_t kind, uint32_t colour, uint16_t display, float x, float y, float z)
{
    const int32_t handle = AddCoordBlip(kind, colour, display, x, y, z);
    // The low 16 bits are the slot. The check has to come first, as kNoBlip would give index
    // 65535, far outside the table.
    if (handle != kNoBlip)
        ms_blips[handle & 0xFFFF].shortRange = 1;
    return handle;
}

// The position is left unwritten, because the markers take theirs from the entity, looked up by
// handle.
int32_t CRadar::AddEntityBlip(uint32_t kind, int32_t entityHandle, uint32_t, uint16_t display)
{
    const int32_t slot = FirstFreeSlot();
    if (slot < 0)
        return kNoBlip;
    CRadarBlip& b = ms_blips[slot];
    b.kind = kind;
    b.colour = 4;  // drawn in the owner's colour
    b.entityHandle = entityHandle;
    b.shortRange = 0;
    b.scale = 1;
    b.display = display;
    b.icon = 0;
    return TakeSlot(slot);
}

int32_t CRadar::GetBlipSlot(int32_t handle)
{
    if (handle == kNoBlip)
        return -1;
    // Handle 0x00020003 splits into slot 3 and count 2, and passes only while slot 3 still has
    // count 2. The unsigned casts keep the shift from dragging in the sign of a large count, and
    // the range check comes before the table is read.
    const uint32_t slot = uint32_t(handle) & 0xFFFFu;
    if (slot >= uint32_t(kBlipCount) || ms_blips[slot].reuseCount != (uint32_t(handle) >> 16))
        return -1;
    return int32_t(slot);
}

void CRadar::RemoveBlip(int32_t handle)
{
    const int32_t slot = GetBlipSlot(handle);
    if (slot >= 0)
        FreeSlot(slot);
}

// Walks the whole table because one entity may have several blips. The kind must match too, since
// vehicles, peds and objects are looked up in separate pools.
void CRadar::RemoveEntityBlips(uint32_t kind, int32_t entityHandle)
{
    for (int32_t i = 0; i < kBlipCount; ++i) {
        const CRadarBlip& b = ms_blips[i];
        if (b.inUse && b.kind == kind && b.entityHandle == entityHandle)
            FreeSlot(i);
    }
}

void CRadar::SetBlipIcon(int32_t handle, uint16_t icon)
{
    const int32_t slot = GetBlipSlot(handle);
    if (slot >= 0)
        ms_blips[slot].icon = icon;
}

// Works as a toggle: with a waypoint set, a tap anywhere only removes it and its coordinates are
// ignored, so moving it takes two taps. Removal sends nothing to the server.
void CRadar::SetMapWaypoint(float x, float y)
{
    if (ms_waypointHandle != kNoBlip) {
        RemoveBlip(ms_waypointHandle);
        ms_waypointHandle = kNoBlip;
        return;
    }
    int32_t slot = -1;
    // Searches from slot 74 down, the opposite end from FirstFreeSlot.
    for (int32_t i = kBlipCount - 1; i >= 0; --i) {
        if (!ms_blips[i].inUse) {
            slot = i;
            break;
        }
    }
    // Also catches -1 from a full table; then no waypoint is set and no click is sent.
    if (slot <= 0)  // slot 0 never holds the waypoint
        return;
    CRadarBlip& b = ms_blips[slot];
    b.colour = 3;
    b.kind = kBlipCoord;
    b.shortRange = 0;
    b.scale = 5;
    // Radar only, so PlaceBlipMarkers passes over it and it has no 3D marker to clear.
    b.display = 2;
    b.icon = kWaypointIcon;
    b.entityHandle = 0;
    b.position = b.markerPosition = CVector(x, y, 0.0f);
    ms_waypointPosition = CVector(x, y, 0.0f);
    ms_waypointHandle = TakeSlot(slot);
    // The ground height goes only to the server; the blip and the stored position keep z at 0.
    SendMapClick(x, y, CWorld::FindGroundZFor2DCoord(x, y));
}

void CRadar::PlaceBlipMarkers()
{
    for (int32_t i = 0; i < kBlipCount; ++i) {
        const CRadarBlip& b = ms_blips[i];
        if (!b.inUse || (b.display != 1 && b.display != 3))
            continue;
        const uint32_t id = BlipId(i);
        switch (b.kind) {
        case kBlipVehicle:
            // For a collision top of 0.8 the arrow stands 1.2 * 0.8 + 2.5 = 3.46 above the
            // vehicle's position.
            if (CVehicle* v = CPools::GetVehicle(b.entityHandle))
                PlaceArrow(id, v->GetPosition() + CVector(0.0f, 0.0f, 1.2f * ColModelTop(v) + 2.5f), 2.5f);
            break;
        case kBlipPed:
            if (CPed* p = CPools::GetPed(b.entityHandle)) {
                // A ped in a vehicle is marked at the vehicle's position. Both the flag and the
                // pointer must be set, otherwise its own position is used.
                const CVector& at = (p->m_inVehicle && p->m_vehicle) ? p->m_vehicle->GetPosition() : p->GetPosition();
                PlaceArrow(id, at + CVector(0.0f, 0.0f, 3.0f), 1.5f);
            }
            break;
        case kBlipObject:
            if (CObject* o = CPools::GetObject(b.entityHandle))
                PlaceArrow(id, o->GetPosition() + CVector(0.0f, 0.0f, ColModelTop(o) + 2.0f), 1.0f);
            break;
        case kBlipCheckpoint:
            // The ring is placed only when there is none with this id to move.
            if (!CMarker3D::MoveAll(id, b.markerPosition))
                CMarker3D::PlaceRings(id, CMarker3D::kRing, b.markerPosition, kMarkerRed, kMarkerGreen, kMarkerBlue,
                                      228, 2048, 2.0f, 0.2f, 0);
            break;
        default:
            break;
        }
        // Limited to the three entity kinds: BlipEntity gives null for a checkpoint as well, and
        // its ring would be cleared in the same frame it was placed. The blip itself stays in the
        // table.
        if (b.kind >= kBlipVehicle && b.kind <= kBlipObject && !BlipEntity(b))
            CMarker3D::ClearAll(id);  // its entity has gone: nothing to point at
    }
}

// Loading a scene leaves the blips and the waypoint as they are.
void CRadar::OnSceneLoad(const CVector&) {}
