/*
 * Keeps a pool of collision-file records and ties it to streaming by map position. Records are
 * added by name and gather a model id range and a map rectangle; requests then go to streaming
 * under STREAM_COL_BASE plus the slot, and LoadCol and RemoveCol switch the loaded flag as bytes
 * arrive or are dropped. Initialise must come before slots are added, and GrowAreas before the
 * position queries, whose margins count on the widened rectangles. The loops over streamed files
 * begin at slot 1 to pass over the generic one.
 */
#include "streaming/CollisionStore.h"

#include <cctype>
#include <cstdio>
#include <new>

#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/renderer/DebugMenu.h"
#include "streaming/ColModel.h"
#include "streaming/FileLoader.h"
#include "streaming/Streaming.h"

CPool<CColSlot>* CCollisionStore::ms_pColPool = nullptr;

namespace {

// A file is requested within 5 units and loaded at once within 10 units of the
// rectangle of its instances (areas are widened by 120 once the level is read).
constexpr float kColRequestMargin = 115.0f;
constexpr float kColLoadMargin = 110.0f;

// True only when both strings end together, so "gen" does not match "generic"; the casts keep
// characters above 127 valid arguments for toupper.
bool ColNamesEqual(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (toupper(static_cast<unsigned char>(*a)) != toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

}  // namespace

void CCollisionStore::Initialise()
{
    if (!ms_pColPool)
        ms_pColPool = new CPool<CColSlot>(kColSlots);
    // Once: a second start-up must not use up slots.
    if (FindSlot("generic") < 0)
        AddSlot("generic");
    DebugMenu_AddVar(&gDebugMenu, "Display collision in memory", &ms_displayInMemory, true);
}

// Clearing the pointer lets later lookups answer null or -1 and lets Initialise build a new pool.
void CCollisionStore::Shutdown()
{
    delete ms_pColPool;
    ms_pColPool = nullptr;
}

int32_t CCollisionStore::AddSlot(const char* name)
{
    CColSlot* slot = ms_pColPool ? ms_pColPool->New() : nullptr;
    if (!slot) {
        DebugLog("[Error]: collision store: no slot left for %s\n", name ? name : "");
        return -1;
    }
    new (slot) CColSlot{};
    slot->loaded = false;
    slot->area = CRect();
    snprintf(slot->name, sizeof slot->name, "%s", name ? name : "");
    // The inverted range marks a slot that serves no model yet: a first id of 400 is below 32767
    // and above -32768, so IncludeModelIndex sets both ends to 400, and LoadCol takes min > max as
    // a first load.
    slot->minModelIndex = INT16_MAX;
    slot->maxModelIndex = INT16_MIN;
    return ms_pColPool->GetJustIndex(slot);
}

int32_t CCollisionStore::FindSlot(const char* name)
{
    if (!ms_pColPool || !name)
        return -1;
    for (int32_t i = 0; i < ms_pColPool->GetSize(); ++i) {
        const CColSlot* slot = ms_pColPool->GetSlot(i);
        if (slot && ColNamesEqual(slot->name, name))
            return i;
    }
    return -1;
}

CColSlot* CCollisionStore::GetSlot(int32_t slot) { return ms_pColPool ? ms_pColPool->GetSlot(slot) : nullptr; }

const char* CCollisionStore::GetSlotName(int32_t slot)
{
    const CColSlot* s = GetSlot(slot);
    return s ? s->name : nullptr;
}

CRect* CCollisionStore::GetArea(int32_t slot)
{
    CColSlot* s = GetSlot(slot);
    return s ? &s->area : nullptr;
}

void CCollisionStore::IncludeModelIndex(int32_t slot, int32_t modelId)
{
    CColSlot* s = GetSlot(slot);
    if (!s)
        return;
    // Two separate tests, since the first id has to set both ends; ids must fit in a signed 16-bit
    // field.
    if (modelId < s->minModelIndex)
        s->minModelIndex = static_cast<int16_t>(modelId);
    if (modelId > s->maxModelIndex)
        s->maxModelIndex = static_cast<int16_t>(modelId);
}

bool CCollisionStore::LoadCol(int32_t slot, uint8_t* buffer, uint32_t size)
{
    CColSlot* s = GetSlot(slot);
    if (!s) {
        DebugLog("[Debug]: Failed to load Collision\n");
        return false;
    }
    DebugLog("[Debug]: load col %s\n", s->name);
    const bool ok = s->minModelIndex > s->maxModelIndex ? CFileLoader::LoadCollisionBuffer(buffer, size, slot)
                                                        : CFileLoader::ReloadCollisionBuffer(buffer, size, slot);
    if (!ok) {
        DebugLog("[Debug]: Failed to load Collision\n");
        return false;
    }
    s->loaded = true;
    return true;
}

void CCollisionStore::RemoveCol(int32_t slot)
{
    CColSlot* s = GetSlot(slot);
    if (s)
        s->loaded = false;
    // Finds the models by the slot stored in their collision model, passing over those that do not
    // own theirs. The slot keeps its id range, so the next LoadCol refills them through the reload
    // path.
    for (int32_t id = 0; id < kNumModelInfos; ++id) {
        CBaseModelInfo* mi = CModelInfo::GetModelInfo(id);
        if (mi && mi->m_colModel && mi->m_bOwnsColModel && mi->m_colModel->colStoreSlot == slot)
            mi->m_colModel->Clear();
    }
}

void CCollisionStore::LoadAllCollision()
{
    for (int32_t i = 1; i < kColSlots; ++i)
        if (GetSlot(i))
            CStreaming::RequestModel(STREAM_COL_BASE + i, 0);
    CStreaming::FlushRequests(false);
}

void CCollisionStore::RequestAllCollision()
{
    if (CStreaming::ms_streamingDisabled)
        return;
    for (int32_t i = 1; i < kColSlots; ++i)
        if (GetSlot(i) && !CStreaming::IsLoaded(STREAM_COL_BASE + i))
            CStreaming::RequestModel(STREAM_COL_BASE + i, STREAMFLAGS_URGENT);
}

void CCollisionStore::RequestCollisionAround(float x, float y)
{
    for (int32_t i = 1; i < kColSlots; ++i) {
        const CColSlot* s = GetSlot(i);
        if (s && AreaHolds(s->area, x, y, kColRequestMargin))
            CStreaming::RequestModel(STREAM_COL_BASE + i, STREAMFLAGS_URGENT);
    }
}

void CCollisionStore::LoadCollisionAround(float x, float y)
{
    if (CStreaming::ms_streamingDisabled)
        return;
    for (int32_t i = 1; i < kColSlots; ++i) {
        const CColSlot* s = GetSlot(i);
        if (!s || !AreaHolds(s->area, x, y, kColLoadMargin) || CStreaming::IsLoaded(STREAM_COL_BASE + i))
            continue;
        CStreaming::RequestModel(STREAM_COL_BASE + i, 0);
        // The stall does not count as game time.
        CTimer::BeginPause();
        CStreaming::FlushRequests(false);
        CTimer::EndPause();
    }
}

// True also when no area holds the position, as there is then nothing to wait for.
bool CCollisionStore::HasCollisionLoaded(float x, float y)
{
    for (int32_t i = 1; i < kColSlots; ++i) {
        const CColSlot* s = GetSlot(i);
        if (s && AreaHolds(s->area, x, y, kColRequestMargin) && !s->loaded)
            return false;
    }
    return true;
}

void CCollisionStore::GrowAreas(float margin)
{
    for (int32_t i = 1; i < kColSlots; ++i) {
        CColSlot* s = GetSlot(i);
        if (!s)
            continue;
        // top is the low y edge and bottom the high one, as AreaHolds reads them. A second call
        // widens again.
        s->area.left -= margin;
        s->area.bottom += margin;
        s->area.right += margin;
        s->area.top -= margin;
    }
}

// Edges count as inside. Instances spanning x 0 to 50 grow by 120 to -120..170; margin 115 then
// leaves -5..55 and margin 110 leaves -10..60. An area narrower than twice the margin holds no
// point.
bool CCollisionStore::AreaHolds(const CRect& area, float x, float y, float margin)
{
    return area.left + margin <= x && x <= area.right - margin && area.top + margin <= y &&
           y <= area.bottom - margin;
}
