#pragma once
// Kit-internal layout bookkeeping.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

class LayoutEngine;

struct View::LayoutState {
    LayoutState();
    ~LayoutState();
    uint64_t solvedGeneration = 0;
    // The constraint system of the tree this view is the root of, kept between passes.
    std::unique_ptr<LayoutEngine> engine;
    // Since the tree's last pass, while nothing else changed (the generation holds): the
    // constraints whose constant moved, and the laid-out views whose frame changed. The
    // next pass moves only those in the kept system and applies the frames that moved.
    // Neither outlives a change of the generation, so the pointers are alive when read.
    std::vector<LayoutConstraint*> movedConstants;
    std::vector<View*> movedFrames;
};

// Something that the constraint system reads changed (a constraint, a fixed frame, an
// intrinsic size, the tree): the next layout pass solves again.
void LayoutChanged();
uint64_t LayoutGeneration();
// A laid-out view's frame changed (by the layout or by its owner): the next pass of its
// tree settles the weak preference for it at the new frame.
void LayoutFrameMoved(View* view);

// Drops the kept system of the tree rooted at root: its next pass solves from an empty
// system (tests compare the incremental passes with that).
void ResetLayoutEngine(View* root);

}  // namespace ui
