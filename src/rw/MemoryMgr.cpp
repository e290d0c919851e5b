/*
 * Over-allocates from malloc, rounds up to the alignment and saves the raw block pointer just
 * below the address returned, so RwFreeAlign must only be given addresses that came from
 * RwMallocAlign.
 */
#include "src/rw/MemoryMgr.h"

#include <cstdlib>
#include <cstring>

#include "src/core/DebugLog.h"

namespace {
uintptr_t gHighWater = 0;
}

void* RwMallocAlign(size_t size, size_t alignment)
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0 || size > SIZE_MAX - alignment - 8) {
        AssertFailed("addr != nil", "src/rw/MemoryMgr", 20, "RwMallocAlign");
        return nullptr;
    }
    void* block = malloc(size + alignment - 1 + 8);
    if (!block) {
        AssertFailed("mem != nil", "src/rw/MemoryMgr", 25, "RwMallocAlign");
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    if (start + size + alignment - 1 + 8 > gHighWater)
        gHighWater = start + size + alignment - 1 + 8;
    // Adding alignment - 1 + 8 before rounding down leaves at least 8 bytes below the result for
    // the saved pointer: a block at 0x1004 with alignment 16 gives 0x101B, rounded down to 0x1010.
    const uintptr_t address = (start + alignment - 1 + 8) & ~uintptr_t(alignment - 1);
    std::memcpy(reinterpret_cast<void*>(address - 8), &block, sizeof block);
    return reinterpret_cast<void*>(address);
}

void RwFreeAlign(void* pointer)
{
    if (!pointer) {
        AssertFailed("mem != nil", "src/rw/MemoryMgr", 40, "RwFreeAlign");
        return;
    }
    void* block = nullptr;
    std::memcpy(&block, static_cast<uint8_t*>(pointer) - 8, sizeof block);
    if (!block) {
        AssertFailed("addr != nil", "src/rw/MemoryMgr", 46, "RwFreeAlign");
        return;
    }
    free(block);
}

uintptr_t RwMallocAlign_HighWater() { return gHighWater; }
