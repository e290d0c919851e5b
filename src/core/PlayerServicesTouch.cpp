// The pad's default answers about the touch layout as a whole: its steering mode, the
// swipe strip, the look area held still, and the server's two flags that gate the swipe.

#include "netgame/NetServerFlags.h"
#include "src/core/PlayerServices.h"
#include "src/core/Timer.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/Widget.h"

int32_t PlayerServices::TouchLayoutControlMode() { return gTouchSteeringMode; }

bool PlayerServices::WidgetGetRect(int32_t widget, float* x, float* y, float* width, float* height)
{
    const CWidget* w = widget >= 0 && widget < kTouchWidgetCount ? gTouchWidgets[widget] : nullptr;
    if (!w)
        return false;
    *x = w->pos.x;
    *y = w->pos.y;
    *width = w->size.x;
    *height = w->size.y;
    return true;
}

void PlayerServices::TouchLayoutSize(int32_t id, float* width, float* height)
{
    const CVector2D size = TouchLayout_GetSize(id);
    *width = size.x;
    *height = size.y;
}

PadSwipeWidget PlayerServices::SwipeWidget()
{
    PadSwipeWidget swipe;
    CWidget* strip = gTouchWidgets[kWidgetSwipe];
    if (!strip)
        return swipe;
    swipe.exists = true;
    swipe.newTouch = strip->GetTouchFlag();
    // A drag counts only once it has moved on both axes (the widget's drag delta).
    CVector2D drag;
    if (strip->GetDragDelta(&drag))
        swipe.dragX = drag.x;
    swipe.pressed = strip->WasPressed();
    return swipe;
}

uint32_t PlayerServices::HoldWidgetStillMs()
{
    CWidget* look = gTouchWidgets[kWidgetLookAround];
    if (!look || !look->IsHeldStill())
        return 0;
    return CTimer::GetTimeInMilliseconds() - look->pressTime;
}

// The weapon lock and the second override: the swipe works while the first is clear or
// the second set.
void PlayerServices::SwipeModeFlags(bool* first, bool* second)
{
    *first = gNetServerFlags.weaponsBlocked;
    *second = gNetServerFlags.override2On;
}
