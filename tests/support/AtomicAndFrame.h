#pragma once
// An atomic on a frame of its own, as the drawing tests make them, taken down together.

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"

// The atomic and its frame destroyed.
inline void DestroyAtomicAndFrame(rw::Atomic* atomic)
{
    rw::Frame* frame = atomic->getFrame();
    atomic->destroy();
    if (frame)
        frame->destroy();
}
