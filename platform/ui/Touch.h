#pragma once
// Touches delivered by the host and the event they travel in.

#include <vector>

#include "platform/ui/Geometry.h"

namespace ui {

class View;
class Window;

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int id = 0;            // the host's finger id
    TouchPhase phase = TouchPhase::Began;
    Point windowPoint;     // points, window coordinates
    Point previousWindowPoint;
    double timestamp = 0;  // seconds on the kit clock
    int tapCount = 1;
    View* view = nullptr;  // the view hit at the start
    Window* window = nullptr;
    Point locationIn(const View* view) const;
};

struct TouchEvent {
    std::vector<Touch*> allTouches;
    // Set by the base responder when the touch ran off the end of the responder chain
    // without anyone taking it.
    bool unhandled = false;
};

}  // namespace ui
