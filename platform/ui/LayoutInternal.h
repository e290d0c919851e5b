#pragma once
// Kit-internal layout bookkeeping.

#include <cstdint>
#include <memory>

#include "platform/ui/View.h"

namespace ui {

class LayoutEngine;

struct View::LayoutState {
    LayoutState();
    ~LayoutState();
    uint64_t solvedGeneration = 0;
    // The constraint system of the tree this view is the root of, kept between passes.
    std::unique_ptr<LayoutEngine> engine;
};

// Something that the constraint system reads changed (a constraint, a fixed frame, an
// intrinsic size, the tree): the next layout pass solves again.
void LayoutChanged();
uint64_t LayoutGeneration();

// Drops the kept system of the tree rooted at root: its next pass solves from an empty
// system (tests compare the incremental passes with that).
void ResetLayoutEngine(View* root);

}  // namespace ui
