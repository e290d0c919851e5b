#pragma once
// Kit-internal layout bookkeeping.

#include <cstdint>

#include "platform/ui/View.h"

namespace ui {

struct View::LayoutState {
    uint64_t solvedGeneration = 0;
};

// Something that the constraint system reads changed (a constraint, a fixed frame, an
// intrinsic size, the tree): the next layout pass solves again.
void LayoutChanged();
uint64_t LayoutGeneration();

}  // namespace ui
