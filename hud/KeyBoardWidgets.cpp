// The keyboard's own controls while no touch layout has installed its own (tests): the
// hidden flag and the history buttons.

#include "hud/KeyBoardWidgets.h"

#include "hud/ImGuiOverlay.h"
#include "src/core/HookRegistry.h"
#include "src/skel/apple/ios.h"

namespace {

// Outside a method's intermediate steps, touch names a slot exactly while state is 0 and is -1 in
// states 1 and 2, so code that changes one has to change the other.
struct KeyBoardHistoryButton {
    float x = 0, y = 0, width = 0, height = 0;
    int32_t direction = 0;
    bool enabled = false;
    int32_t state = 1;  // 0 held, 1 idle, 2 released on its last update
    int32_t touch = -1;

    // All four edges count as inside: with x 100 and width 50, px from 100 through 150 hits.
    bool Inside(int px, int py) const
    {
        return float(px) >= x && float(px) <= x + width && float(py) >= y && float(py) <= y + height;
    }
    // Does nothing when no finger is held, so a repeated call is harmless. It leaves state alone;
    // callers set that themselves.
    void LetGo()
    {
        if (touch >= 0)
            Skel_ResetTouch(touch);
        touch = -1;
    }
};

KeyBoardHistoryButton gKeyBoardButtons[2];  // slot 26, slot 27
bool gKeyBoardWidgetsHidden = false;
KeyBoardWidgets gKeyBoardDefaultWidgets;
// KeyBoardWidgets_Set stores the default in place of null, which lets KeyBoardWidgets_Get
// dereference this without a check.
KeyBoardWidgets* gKeyBoardWidgets = &gKeyBoardDefaultWidgets;
GAME_HOOK_OBJECT("KeyBoardWidgets", KeyBoardWidgets, gKeyBoardWidgets, &gKeyBoardDefaultWidgets,
                 ReleaseAllWidgetTouches, HideTouchWidgets, ShowTouchWidgets, TouchWidgetsHidden, PlaceHistoryButton,
                 SetWidgetEnabled, UpdateWidget, DrawWidget, WidgetWasPressed);

// Null for a slot other than these two; callers test for it, so such a slot is ignored and does
// not count as pressed.
KeyBoardHistoryButton* KeyBoardButton(int32_t slot)
{
    if (slot == kKeyBoardNewerButton)
        return &gKeyBoardButtons[0];
    if (slot == kKeyBoardOlderButton)
        return &gKeyBoardButtons[1];
    return nullptr;
}

}  // namespace

void KeyBoardWidgets::ReleaseAllWidgetTouches()
{
    for (KeyBoardHistoryButton& button : gKeyBoardButtons) {
        button.LetGo();
        button.state = 1;
    }
}

void KeyBoardWidgets::HideTouchWidgets() { gKeyBoardWidgetsHidden = true; }
void KeyBoardWidgets::ShowTouchWidgets()
{
    gKeyBoardWidgetsHidden = false;
    // The keyboard closes: nothing updates its buttons until it opens again, so a finger
    // one of them holds goes back now.
    for (KeyBoardHistoryButton& button : gKeyBoardButtons) {
        button.LetGo();
        button.state = 1;
    }
}
bool KeyBoardWidgets::TouchWidgetsHidden() { return gKeyBoardWidgetsHidden; }

void KeyBoardWidgets::PlaceHistoryButton(int32_t slot, float x, float y, float width, float height, int32_t direction)
{
    if (KeyBoardHistoryButton* button = KeyBoardButton(slot)) {
        button->x = x;
        button->y = y;
        button->width = width;
        button->height = height;
        button->direction = direction;
    }
}

void KeyBoardWidgets::SetWidgetEnabled(int32_t slot, bool enabled)
{
    if (KeyBoardHistoryButton* button = KeyBoardButton(slot))
        button->enabled = enabled;
}

// Traced over three updates: a finger lands inside and state goes from 1 to 0; it lifts, state
// becomes 2 and the slot is given back at once; the next update returns to 1, or straight to 0 if
// another finger is inside. WidgetWasPressed therefore has to be read between two updates, or the
// press is missed.
void KeyBoardWidgets::UpdateWidget(int32_t slot)
{
    KeyBoardHistoryButton* button = KeyBoardButton(slot);
    if (!button)
        return;
    if (!button->enabled || button->state == 2) {
        // A press lasts one update; an idle enabled button may claim a finger at once.
        button->state = 1;
        button->LetGo();
        if (!button->enabled)
            return;
    }
    if (button->touch < 0) {
        // The lowest slot wins when several fingers are inside. Marking it handled keeps the other
        // button from claiming the same finger.
        for (int i = 0; i < kSkelMaxTouches; ++i) {
            int px = 0, py = 0;
            Skel_GetTouch(i, &px, &py);
            if (!Skel_IsTouchActive(i) || Skel_IsTouchHandled(i) || !button->Inside(px, py))
                continue;
            button->state = 0;
            button->touch = i;
            Skel_SetTouchHandled(i);
            return;
        }
        return;
    }
    int px = 0, py = 0;
    Skel_GetTouch(button->touch, &px, &py);
    if (Skel_IsTouchActive(button->touch) && button->Inside(px, py))
        return;
    button->state = 2;
    button->LetGo();
}

void KeyBoardWidgets::DrawWidget(int32_t slot)
{
    const KeyBoardHistoryButton* b = KeyBoardButton(slot);
    if (!b || !b->enabled)
        return;
    const uint32_t face = b->state == 0 ? 0xff3291f5u : 0xb0000000u;  // orange held, else dark
    ImGuiOverlay_AddRectFilled(b->x, b->y, b->x + b->width, b->y + b->height, face);
    const float cx = b->x + b->width * 0.5f, cy = b->y + b->height * 0.5f;
    const float dx = b->width / 10, dy = b->height / 10;
    constexpr uint32_t kArrowGrey = 0xff8a8886u;
    // Pixel y grows downward, so direction 1 has its tip at cy - dy; other values draw the down
    // arrow. A 100 x 50 button gets an arrow 20 wide and 10 high.
    if (b->direction == 1)
        ImGuiOverlay_AddTriangleFilled(cx, cy - dy, cx - dx, cy + dy, cx + dx, cy + dy, kArrowGrey);
    else
        ImGuiOverlay_AddTriangleFilled(cx - dx, cy - dy, cx + dx, cy - dy, cx, cy + dy, kArrowGrey);
}

bool KeyBoardWidgets::WidgetWasPressed(int32_t slot)
{
    const KeyBoardHistoryButton* button = KeyBoardButton(slot);
    return button && button->state == 2;
}

void KeyBoardWidgets_Set(KeyBoardWidgets* widgets)
{
    gKeyBoardWidgets = widgets ? widgets : &gKeyBoardDefaultWidgets;
    // Back on the default, a finger still held is returned and the hidden flag cleared, whatever
    // was set before.
    if (!widgets) {
        gKeyBoardDefaultWidgets.ReleaseAllWidgetTouches();
        gKeyBoardWidgetsHidden = false;
    }
}

KeyBoardWidgets& KeyBoardWidgets_Get() { return *gKeyBoardWidgets; }
