#pragma once
// The collision store: one slot per collision file of the game archive (streaming id
// 24000 + slot), plus slot 0 "generic" for the level file's collision files, which is
// never streamed. A slot knows whether its file is loaded, the model ids the file
// serves and the map area its models occupy; files are requested and loaded around a
// position and emptied again when streaming drops them. mainThread only.

#include <cstdint>

#include "src/core/Rect.h"
#include "src/core/templates.h"

enum { kColSlots = 256, kColSlotNameSize = 20 };

struct CColSlot {
    bool loaded;
    CRect area;  // grows with the instances of its models; empty when new
    char name[kColSlotNameSize];
    int16_t minModelIndex;  // 32767 / -32768 while the range is empty
    int16_t maxModelIndex;
};

class CCollisionStore
{
public:
    // Makes the 256-slot pool on first use, then adds "generic" unless it exists.
    static void Initialise();
    // The debug menu's "Display collision in memory"; nothing reads it.
    inline static bool ms_displayInMemory = false;
    // Frees the pool (tests, shut-down).
    static void Shutdown();

    // The first free slot after the cursor (wrapping once); -1 (logged) when full. The
    // name is cut to 19 characters.
    static int32_t AddSlot(const char* name);
    // The first used slot of that name ignoring case, or -1.
    static int32_t FindSlot(const char* name);
    // Null for a free slot or one outside the pool.
    static CColSlot* GetSlot(int32_t slot);
    static const char* GetSlotName(int32_t slot);
    static CRect* GetArea(int32_t slot);
    static void IncludeModelIndex(int32_t slot, int32_t modelId);

    // Streaming's conversion of the file's bytes; false (logged) when the buffer fails.
    static bool LoadCol(int32_t slot, uint8_t* buffer, uint32_t size);
    // Streaming dropped the file: its models are emptied, kept for the next load.
    static void RemoveCol(int32_t slot);

    static void LoadAllCollision();
    static void RequestAllCollision();
    static void RequestCollisionAround(float x, float y);
    static void LoadCollisionAround(float x, float y);
    static bool HasCollisionLoaded(float x, float y);
    // Widens every used slot 1..255 by margin on each side (the level loader: 120).
    static void GrowAreas(float margin);

    // True when (x, y) lies in the area shrunk by margin on every side.
    static bool AreaHolds(const CRect& area, float x, float y, float margin);

    static CPool<CColSlot>* ms_pColPool;
};
