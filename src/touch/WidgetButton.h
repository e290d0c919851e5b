#pragma once
// Touch buttons: the plain button (tinted while held, held as input, pressed on the
// frame it is let go) and its kinds that change icon or visibility with the situation,
// the hydraulics stick and the chat-history arrows. mainThread only.

#include "src/touch/Widget.h"

class CWidgetButton : public CWidget {
public:
    CWidgetButton(const char* texture, const CVector2D& position, const CVector2D& size, Sprite2dColour pressed,
                  float scale);
    void Update() override;
    bool GetInput(CVector2D* out) override;
    bool WasPressed() override { return state == kWidgetReleased; }

    Sprite2dColour pressedColour;
};

class CWidgetButtonAccelerate : public CWidgetButton {
public:
    CWidgetButtonAccelerate(const CVector2D& position, const CVector2D& size, Sprite2dColour pressed, float scale);
    void Update() override;
    int32_t spriteMode = 1;  // 0 sprint, 1 accelerate, 2 swim
};

class CWidgetButtonEnterCar : public CWidgetButton {
public:
    CWidgetButtonEnterCar(const CVector2D& position, const CVector2D& size, Sprite2dColour pressed, float scale);
    void Update() override;
    int32_t iconIndex = -1;  // vehicle type of the icon shown
};

class CWidgetButtonEnterPassenger : public CWidgetButton {
public:
    using CWidgetButton::CWidgetButton;
    void Update() override;
};

class CWidgetButtonGun : public CWidgetButton {
public:
    using CWidgetButton::CWidgetButton;
    void Update() override;
    int32_t iconIndex = -1;  // 0 shoot, 1 the fire truck's cannon
};

class CWidgetButtonMeleeAimGun : public CWidgetButton {
public:
    CWidgetButtonMeleeAimGun(const CVector2D& position, const CVector2D& size, Sprite2dColour pressed, float scale);
    void Update() override;
    // Firearms aim by tap-to-toggle (altActive); melee and the extinguisher while held.
    bool GetInput(CVector2D* out) override;
    int32_t iconIndex = -1;  // 0 lock-on, 1 punch, 2 extinguisher
};

class CWidgetButtonKeyboardHistory : public CWidgetButton {
public:
    CWidgetButtonKeyboardHistory(const CVector2D& position, const CVector2D& size, Sprite2dColour pressed);
    void SetDirection(int32_t arrow) { direction = arrow; }
    void Draw() override;
    int32_t direction = 1;  // 1 up arrow, 0 down arrow
};

// A small stick: its output runs -128..128 against the finger's offset from the centre;
// a tap without moving locks the last output, the next tap unlocks it (altActive).
class CWidgetButtonHydraulic : public CWidgetButton {
public:
    CWidgetButtonHydraulic(const CVector2D& position, const CVector2D& size, Sprite2dColour pressed, float scale);
    ~CWidgetButtonHydraulic() override;
    void Update() override;
    bool GetInput(CVector2D* out) override;
    bool WasPressed() override { return state == kWidgetReleased && tapPending; }
    void Draw() override;

    CVector2D stickPos = {0.0f, 0.0f};
    CVector2D lastOutput = {0.0f, 0.0f};
    bool tapPending = false;
    CVector2D tapStartPos = {0.0f, 0.0f};
    Sprite2d* lockSprite = nullptr;
};
