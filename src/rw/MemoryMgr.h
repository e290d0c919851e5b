#pragma once
// Aligned heap blocks for data the GPU paths want aligned. The block start is kept in
// the 8 bytes before the address handed out.

#include <cstddef>
#include <cstdint>

// alignment: a power of two. Null (reported) when the heap refuses, or for an
// alignment that is no power of two.
void* RwMallocAlign(size_t size, size_t alignment);
// Null is reported and ignored.
void RwFreeAlign(void* pointer);
// The highest end address handed out so far (a high-water mark for memory reports).
uintptr_t RwMallocAlign_HighWater();
