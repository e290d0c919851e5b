// The server's peds: civilians of a skin placed by id.
#include <cstdio>

#include "netgame/NetGameServices.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetWorldPools.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedType.h"
#include "src/world/World.h"

// Keeps the server's civilians in a table by id: a ped is built, placed and put into the world
// first, and takes the slot only at the very end. A failed creation therefore leaves the slot's
// earlier ped standing, and Delete does nothing for an empty slot.
CNetServerPedPool::~CNetServerPedPool()
{
    for (uint32_t id = 0; id < kSlots; ++id)
        Delete(id);
}

void CNetServerPedPool::Delete(uint32_t id)
{
    CCivilianPed* ped = GetAt(id);
    if (!ped)
        return;
    // Out of the world before the delete, so the world holds no pointer to a freed ped.
    CWorld::Remove(ped);
    delete ped;
    slots[id] = nullptr;
}

void CNetServerPedPool::New(uint32_t id, int32_t skin, float x, float y, float z, float headingDegrees,
                            float health, float invulnerable, NetGameServices& services)
{
    if (id >= kSlots)
        return;
    char line[64];
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(skin);
    if (!info) {
        snprintf(line, sizeof line, "Can't find skin %d", skin);
        services.AddChatDebugMessage(line);
        return;
    }
    // The skin must be a ped model before the constructor builds a ped on it.
    if (info->m_type != MITYPE_PED) {
        DebugLog("[Error]: net game: server ped %u: model %d is no ped; not made\n", id, skin);
        return;
    }
    if (!NetGame_LoadModelNow(skin, 8)) {
        snprintf(line, sizeof line, "Model %d couldn't load in time", skin);
        services.AddChatDebugMessage(line);
        return;
    }
    auto* ped = new CCivilianPed(PEDTYPE_SPECIAL, skin);
    if (!ped) {
        CountedLogLine("ped pool full", "[Error]: net game: the ped pool is full; server ped %u not made\n", id);
        return;
    }
    ped->m_origin = PED_ORIGIN_SCRIPTED;  // the population never takes it away
    // A height of -100 or lower asks for the ground height at x, y instead.
    if (z <= -100.0f)
        z = CWorld::FindGroundZFor2DCoord(x, y);
    // 90 degrees become about 1.5708; the current and the target heading both get it, so the ped
    // has no turn left to make.
    const float heading = headingDegrees * 3.1415927f / 180.0f;
    ped->GetMatrix().position = CVector(x, y, z);
    ped->m_heading = heading;
    ped->m_targetHeading = heading;
    ped->GetMatrix().SetRotateZKeepPos(heading);
    ped->GetMatrix().UpdateRW();
    ped->UpdateRwFrame();
    CWorld::Add(ped);
    ped->m_health = health;
    if (invulnerable != 0.0f) {
        ped->m_flags.bit17 = 1;
        ped->m_flags.bit25 = 1;
        ped->m_flags.bit26 = 1;
        ped->m_flags.bit27 = 1;
        ped->m_flags.bit28 = 1;
    }
    // The old ped goes only now, so for a moment both exist and the new one needs its own room in
    // the ped pool.
    Delete(id);
    slots[id] = ped;
}
