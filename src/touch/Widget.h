#pragma once
// The base of every on-screen touch control: a rectangle in screen pixels with an
// optional sprite that claims a finger (a touch slot) landing inside it, tracks it and
// a second finger, and answers held, released this frame, double tap, held still, drag
// and pinch. It fades in and out when switched on or off. Positions are pixels, x to the
// right and y downwards; times are the game clock's ms. mainThread only.

#include <cstdint>

#include "hud/Sprite2d.h"
#include "src/core/EventDispatcher.h"
#include "src/core/Vector2D.h"

enum : int32_t { kWidgetHeld = 0, kWidgetIdle = 1, kWidgetReleased = 2 };

class CWidget : public util::evt::Listener {
public:
    // texture may be null (no sprite); scale multiplies size.
    CWidget(const char* texture, const CVector2D& position, const CVector2D& size, float scale);
    ~CWidget() override;
    CWidget(const CWidget&) = delete;
    CWidget& operator=(const CWidget&) = delete;

    virtual void Update();
    virtual void SetEnabled(bool on);
    virtual bool IsEnabled() { return enabled; }
    virtual bool ReservedQuery() { return false; }
    // The control's value (a stick, a finger); true while it gives one.
    virtual bool GetInput(CVector2D* out);
    virtual bool WasPressed() { return false; }
    virtual bool GetTouchFlag() { return newPress; }
    virtual bool IsDoubleTapped();
    virtual float GetValue() { return pinchValue; }
    virtual int32_t GetTouchCount();
    virtual void Draw();
    // Ends a running fade where it stands (the widget shows as enabled or not at once).
    void EndFade() { fade = 0; }
    virtual bool IsHeldStill();
    virtual bool GetDragDelta(CVector2D* out);
    virtual void ReleaseTouches();
    virtual void OnTouchEnded(int32_t touchSlot);
    // Layout editor: drags and rescales the widget; true while it is being dragged.
    virtual bool ProcessTouch();

    void SetTexture(const char* name);
    void SetAltTexture(const char* name);
    void SetAltActive(bool on) { altActive = on; }
    // Both edges count as inside.
    bool Contains(float x, float y) const;
    void SetScale(float factor);

    bool movable = true;
    Sprite2d* sprite = nullptr;
    Sprite2d* altSprite = nullptr;
    Sprite2dColour colour = {255, 255, 255, 255};
    CVector2D pos;
    CVector2D dragStartPos = {0.0f, 0.0f};
    CVector2D baseSize;
    CVector2D size;
    float scale;
    bool enabled = true;
    int32_t state = kWidgetIdle;
    int32_t prevState = kWidgetIdle;
    bool newPress = false;  // a finger was claimed and has not moved yet
    int32_t touch = -1;     // touch slot of the primary finger
    int32_t touch2 = -1;
    bool keepWhileOutside = false;
    bool stealsTouch = false;  // claiming first makes every other widget let go of the finger
    uint32_t releaseTime = 0;
    uint32_t pressTime = 0;
    CVector2D pressPos = {0.0f, 0.0f};
    CVector2D pinchPrev1 = {0.0f, 0.0f};
    CVector2D pinchPrev2 = {0.0f, 0.0f};
    uint16_t fade = 0;  // running fade alpha; 0 when no fade runs
    float pinchValue = 0.0f;
    CVector2D dragOffset = {0.0f, 0.0f};
    int32_t tapCount = 0;
    bool altActive = false;

protected:
    // The slot's position as floats.
    static CVector2D TouchPosition(int32_t touchSlot);
    // Clears the slot's handled flag and forgets it.
    static void HandBack(int32_t* touchSlot);

private:
    void OnTouchEvent(const util::evt::TouchEvent& event);
};
