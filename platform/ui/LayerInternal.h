#pragma once
// Kit-internal state of layers: damage tracking and the implicit-animation context.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Layer.h"

namespace ui {

struct Layer::State {
    bool dirty = true;         // content or look changed since the last render
    bool hadBoxes = false;
    Rect lastOwnBox;           // pixels, as drawn at the last render
    Rect lastSubtreeBox;
    Rect ownBox, subtreeBox;   // computed in the current render
};

// The View::animate block being run, if any.
struct AnimationContext {
    double duration = 0;
    double delay = 0;
    AnimationOptions options;
    bool disabled = false;
    struct Group {
        int pending = 0;
        bool finished = true;
        bool fired = false;
        std::function<void(bool)> completion;
    };
    std::shared_ptr<Group> group;
    static AnimationContext* current();
    static void push(AnimationContext* c);
    static void pop();
};

// Time the presentation values are computed at (the clock, shifted inside replicator copies).
double PresentationTime();
void SetPresentationTimeOffset(double offset);
double PresentationTimeOffset();

}  // namespace ui
