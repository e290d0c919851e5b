#pragma once
// What the chat keyboard asks of the other on-screen controls, behind one seam: the
// touch layout installs its own (TouchLayout.cpp) and tests record the calls. The
// default keeps a hidden flag for the controls to read and runs the keyboard's two
// history buttons itself (widget slots 26 and 27) as plain touch buttons. mainThread only.

#include <cstdint>

inline constexpr int32_t kKeyBoardNewerButton = 26;  // down arrow
inline constexpr int32_t kKeyBoardOlderButton = 27;  // up arrow

class KeyBoardWidgets {
public:
    virtual ~KeyBoardWidgets() = default;
    // Every on-screen control drops the touches it holds.
    virtual void ReleaseAllWidgetTouches();
    // While the keyboard is open the other controls are switched off and not drawn.
    virtual void HideTouchWidgets();
    virtual void ShowTouchWidgets();
    virtual bool TouchWidgetsHidden();

    // The history buttons, by widget slot: the rectangle in pixels (drawn and touched),
    // the arrow (1 up, 0 down); enabled only while the keyboard updates or draws them.
    virtual void PlaceHistoryButton(int32_t slot, float x, float y, float width, float height, int32_t direction);
    virtual void SetWidgetEnabled(int32_t slot, bool enabled);
    // Claims a finger that lands inside while idle; a finger that lifts or leaves makes
    // the button report a press until its next update.
    virtual void UpdateWidget(int32_t slot);
    virtual void DrawWidget(int32_t slot);
    virtual bool WidgetWasPressed(int32_t slot);
};

// Null restores the default (and lets its buttons go idle).
void KeyBoardWidgets_Set(KeyBoardWidgets* widgets);
KeyBoardWidgets& KeyBoardWidgets_Get();
