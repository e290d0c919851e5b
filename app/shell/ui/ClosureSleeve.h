#pragma once
// Closure actions for controls: a closure wrapped in a target object that the control
// keeps alive for as long as it lives.

#include <functional>
#include <memory>

#include "platform/ui/Control.h"

class ClosureSleeve {
public:
    explicit ClosureSleeve(std::function<void()> closure) : closure(std::move(closure)) {}
    // Calls the closure once.
    void invoke()
    {
        if (closure)
            closure();
    }
    std::function<void()> closure;
};

namespace UIControl {
// Adds the closure as one more action of the control for the events (64 is
// touch-up-inside). Earlier registrations stay; nothing is returned or removed.
void action(ui::Control& control, unsigned events, std::function<void()> closure);
}  // namespace UIControl
