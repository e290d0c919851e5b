// The server's objects: buildings of the building pool placed, moved and removed by id.
#include <cmath>
#include <cstdio>

#include "netgame/NetGameServices.h"
#include "netgame/NetObjectPools.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/Streaming.h"

namespace {

// Keeps the server's objects as buildings that the slots own from New until Delete. New empties
// the slot, has NetGame_LoadModelNow bring the model in, then places the building and adds it to
// the world. Process moves what the slots hold by the time elapsed, and the destructor empties
// them through Delete.
constexpr int kNetModelLoadAttempts = 1001;
// The area code of server objects.
constexpr uint8_t kNetObjectArea = 13;
constexpr float kNetObjectDegToRad = 3.1415927f / 180.0f;

}  // namespace

bool NetGame_LoadModelNow(int32_t model, int32_t flags)
{
    for (int attempt = 0; attempt < kNetModelLoadAttempts; ++attempt) {
        if (CStreaming::IsLoaded(model))
            return true;
        CStreaming::RequestModel(model, flags);
        CStreaming::FlushRequests(false);
    }
    // The last pass flushes after its own check, so a model that arrived with that flush is caught
    // only here.
    return CStreaming::IsLoaded(model);
}

CNetObjectPool::~CNetObjectPool()
{
    for (uint32_t id = 0; id < kSlots; ++id)
        Delete(id);
}

void CNetObjectPool::New(uint32_t id, int32_t model, float x, float y, float z, float rx, float ry, float rz,
                         NetGameServices& services)
{
    if (id >= kSlots)
        return;
    // Runs before the model checks, so a call that fails below still leaves the id empty.
    Delete(id);
    char line[64];
    if (!CModelInfo::GetModelInfo(model)) {
        snprintf(line, sizeof line, "Can't find model %d", model);
        services.AddChatDebugMessage(line);
        return;
    }
    if (!NetGame_LoadModelNow(model, 9)) {
        snprintf(line, sizeof line, "Model %d couldn't load in time", model);
        services.AddChatDebugMessage(line);
        return;
    }
    auto* object = new CBuilding;
    if (!object) {
        CountedLogLine("object pool full", "[Error]: net game: the building pool is full; object %u not made\n", id);
        return;
    }
    slots[id] = object;
    object->m_area = kNetObjectArea;
    object->SetModelIndex(model);
    object->GetMatrix().SetRotate(rx * kNetObjectDegToRad, ry * kNetObjectDegToRad, rz * kNetObjectDegToRad);
    object->GetMatrix().position = CVector(x, y, z);
    object->GetMatrix().UpdateRW();
    object->UpdateRwFrame();
    // Kept in degrees as received, while the matrix above took radians: 90 here is about 1.571
    // there.
    object->m_rotation = CVector(rx, ry, rz);
    object->m_netObjectId = static_cast<uint16_t>(id);
    CWorld::Add(object);
}

void CNetObjectPool::Delete(uint32_t id)
{
    CEntity* object = GetAt(id);
    if (!object)
        return;
    CWorld::Remove(object);
    object->DeleteRwObject();
    delete static_cast<CBuilding*>(object);
    // Cleared so that GetAt no longer yields the freed building; a second Delete of the id then
    // does nothing.
    slots[id] = nullptr;
}

void CNetObjectPool::Process(uint32_t nowMs)
{
    // Seconds: calls at 1000 and 1050 ms give 0.05. The unsigned difference stays right when the
    // millisecond counter wraps.
    const float dt = processedOnce ? static_cast<float>(nowMs - lastProcessMs) / 1000.0f : 0.0f;
    for (CEntity* object : slots)
        if (object)
            static_cast<CBuilding*>(object)->ProcessMovement(dt);
    lastProcessMs = nowMs;
    processedOnce = true;
}
