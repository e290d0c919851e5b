// The touch widget base: finger claiming and tracking, the queries, fades and the
// layout editor's drag and rescale.

#include "src/touch/Widget.h"

#include <cmath>

#include "src/camera/ScreenAspect.h"
#include "src/core/Timer.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"

namespace {

// A press shorter than this is a tap; a finger still this long is held still.
constexpr uint32_t kWidgetTapMs = 501;
// A tap counts towards a double tap when it lifts within this of the last release.
constexpr uint32_t kWidgetDoubleTapGapMs = 400;

// Passing an existing sprite swaps its texture in place, while null allocates a new one. The
// caller must store the returned pointer, since it owns the object from then on.
Sprite2d* WidgetSpriteNamed(Sprite2d* sprite, const char* name)
{
    if (!sprite)
        sprite = new Sprite2d;
    Sprite2d_SetTexture(sprite, name);
    return sprite;
}

// Takes the pointer by reference so it can be nulled. A second call on the same member then does
// nothing instead of deleting twice.
void WidgetDeleteSprite(Sprite2d*& sprite)
{
    if (!sprite)
        return;
    Sprite2d_Delete(sprite);
    delete sprite;
    sprite = nullptr;
}

}  // namespace

CWidget::CWidget(const char* texture, const CVector2D& position, const CVector2D& unscaledSize, float factor)
    : pos(position), baseSize(unscaledSize), size(unscaledSize * factor), scale(factor)
{
    // A null texture leaves sprite null. A kind that picks its picture later gets its sprite from
    // the first SetTexture call.
    if (texture)
        sprite = WidgetSpriteNamed(nullptr, texture);
    // The handler captures this, so the subscription must not outlive the widget. That is why the
    // destructor drops it before it deletes the sprites.
    KeepSubscription(util::evt::Dispatcher::Instance()->Subscribe<util::evt::TouchEvent>(
        [this](const util::evt::TouchEvent& event) { OnTouchEvent(event); }));
}

CWidget::~CWidget()
{
    DropSubscriptions();
    WidgetDeleteSprite(sprite);
    WidgetDeleteSprite(altSprite);
}

// Reacts when a widget with stealsTouch announces a slot. The call goes through the virtual
// OnTouchEnded, so a derived class can change how it lets go.
void CWidget::OnTouchEvent(const util::evt::TouchEvent& event)
{
    if (event.kind == util::evt::TouchEvent::kTouchTaken)
        OnTouchEnded(event.touchIndex);
}

void CWidget::SetTexture(const char* name) { sprite = WidgetSpriteNamed(sprite, name); }
void CWidget::SetAltTexture(const char* name) { altSprite = WidgetSpriteNamed(altSprite, name); }

// Works from baseSize and not from the current size, so repeated calls replace the factor instead
// of multiplying up.
void CWidget::SetScale(float factor)
{
    scale = factor;
    size = baseSize * factor;
}

bool CWidget::Contains(float x, float y) const
{
    return pos.x <= x && x <= pos.x + size.x && pos.y <= y && y <= pos.y + size.y;
}

CVector2D CWidget::TouchPosition(int32_t touchSlot)
{
    int x = 0, y = 0;
    Skel_GetTouch(touchSlot, &x, &y);
    return CVector2D(float(x), float(y));
}

void CWidget::HandBack(int32_t* touchSlot)
{
    if (*touchSlot < 0)
        return;
    Skel_ResetTouch(*touchSlot);
    *touchSlot = -1;
}

// Advances the state machine one step: idle to held when a finger is claimed, held to released
// when it lifts or leaves, and released back to idle on the next call. Queries such as
// IsDoubleTapped rely on released lasting for a single Update, so this should run once a frame,
// before they are asked.
void CWidget::Update()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // Cleared on every call, so the pinch is the change since the previous Update and not a
    // running total.
    pinchValue = 0.0f;
    if (!enabled) {
        // Switching off skips the released state, so a finger held at that moment does not count
        // as a press or a tap. Both slots go back for other widgets to claim.
        releaseTime = now;
        prevState = state;
        state = kWidgetIdle;
        tapCount = 0;
        newPress = false;
        HandBack(&touch);
        HandBack(&touch2);
        return;
    }
    if (state == kWidgetReleased) {
        // The release time is stored one Update after the lift, because the tap test below still
        // needs the previous release time while it handles the lift. The code then falls through,
        // so a new finger can be claimed in this same call.
        releaseTime = now;
        state = kWidgetIdle;
        prevState = kWidgetReleased;
        HandBack(&touch);
        HandBack(&touch2);
    }

    if (touch < 0) {
        for (int32_t i = 0; i < Skel_GetMaxTouches(); ++i) {
            const CVector2D f = TouchPosition(i);
            if (!Contains(f.x, f.y) || state != kWidgetIdle || !Skel_IsTouchActive(i))
                continue;
            // Raised before the handled check: the widget holding the finger hands it back during
            // the event, which clears the flag tested next. This widget's own handler finds no
            // match, as its touch is still -1.
            if (stealsTouch)
                util::evt::Dispatcher::Instance()->Raise(
                    util::evt::TouchEvent(util::evt::TouchEvent::kTouchTaken, i));
            if (Skel_IsTouchHandled(i))
                continue;
            pressPos = f;
            prevState = state;
            state = kWidgetHeld;
            newPress = true;
            pressTime = now;
            touch = i;
            Skel_SetTouchHandled(i);
            // The claim ends this Update, so newPress and the held state are visible for a frame
            // before release or a second finger is looked at.
            return;
        }
        return;
    }

    const CVector2D f = TouchPosition(touch);
    const bool inside = Contains(f.x, f.y);
    if (inside && state == kWidgetHeld && Skel_GetTouchState(touch) != kTouchPressed)
        newPress = false;
    if (!((inside || keepWhileOutside) && Skel_IsTouchActive(touch))) {
        state = kWidgetReleased;
        prevState = kWidgetHeld;
        // Worked case: last release stored at 1000, finger down at 1200, up at 1350. It was held
        // 150 ms and lifted 350 ms after that release, so tapCount goes up by one. Lifting at 1401
        // would start again at 1, and a press of 501 ms or more resets it to 0.
        if (now - pressTime < kWidgetTapMs)
            tapCount = now - releaseTime <= kWidgetDoubleTapGapMs ? tapCount + 1 : 1;
        else
            tapCount = 0;
        HandBack(&touch);
    }

    if (touch2 >= 0) {
        // The second finger cannot outlive the first. It has to land inside the rectangle to be
        // claimed, but may leave it afterwards.
        if (!Skel_IsTouchActive(touch2) || touch < 0 || touch2 == touch)
            HandBack(&touch2);
    } else if (touch >= 0) {
        for (int32_t i = 0; i < Skel_GetMaxTouches(); ++i) {
            if (i == touch || !Skel_IsTouchActive(i) || Skel_IsTouchHandled(i))
                continue;
            const CVector2D p = TouchPosition(i);
            if (!Contains(p.x, p.y))
                continue;
            touch2 = i;
            Skel_SetTouchHandled(i);
            // Zero marks the pinch baseline as unset. The block below then fills it with the
            // current positions, so the first frame of a pinch reports no change.
            pinchPrev1 = CVector2D(0.0f, 0.0f);
            pinchPrev2 = CVector2D(0.0f, 0.0f);
            break;
        }
    }

    if (touch >= 0 && touch2 >= 0) {
        const CVector2D p1 = TouchPosition(touch), p2 = TouchPosition(touch2);
        if (pinchPrev1.x == 0.0f || pinchPrev1.y == 0.0f || pinchPrev2.x == 0.0f || pinchPrev2.y == 0.0f) {
            pinchPrev1 = p1;
            pinchPrev2 = p2;
        }
        const float unit = Hud_GetAspectScale(float(SkelGlobals.height) * 200.0f / 480.0f);
        // Positive when the fingers move apart. If their distance grows from 300 to 340 px and
        // unit is 400, pinchValue is 0.1.
        const float change = (p2 - p1).Magnitude() - (pinchPrev2 - pinchPrev1).Magnitude();
        pinchValue = unit != 0.0f ? change / unit : 0.0f;
        pinchPrev1 = p1;
        pinchPrev2 = p2;
    }
}

// Calling this every frame with the same value is harmless because of the early return. A fade
// already running is not restarted: Draw takes its direction from enabled, so it turns round at
// the alpha it had reached.
void CWidget::SetEnabled(bool on)
{
    if (enabled == on)
        return;
    enabled = on;
    if (fade == 0)
        fade = on ? 1 : 255;
}

bool CWidget::GetInput(CVector2D* out)
{
    *out = CVector2D(0.0f, 0.0f);
    return false;
}

// True on the release frame of the second, fourth and later even taps in a quick series.
bool CWidget::IsDoubleTapped() { return state == kWidgetReleased && tapCount % 2 == 0 && tapCount != 0; }

int32_t CWidget::GetTouchCount() { return touch2 >= 0 ? 2 : touch >= 0 ? 1 : 0; }

// Also advances the fade, so fades progress only while Draw is called. At a time step of 1.0 the
// step is 25: fading in shows 1, 26 and so on to 251, then fade becomes 0 and colour.a takes over.
void CWidget::Draw()
{
    const int32_t step = int32_t(25.0f * CTimer::GetTimeStep());
    int32_t alpha;
    if (enabled) {
        if (fade != 0) {
            alpha = fade;
            const int32_t next = fade + step;
            fade = next > 254 ? 0 : uint16_t(next);
        } else {
            alpha = colour.a;
        }
    } else {
        if (fade == 0)
            return;
        alpha = fade;
        fade = uint16_t(fade > step ? fade - step : 0);
    }
    const Sprite2d* shown = altActive && altSprite ? altSprite : sprite;
    // A texture the data lacks draws nothing rather than a blank box over the game.
    if (!shown || !shown->texture)
        return;
    Sprite2dColour c = colour;
    c.a = uint8_t(alpha > 255 ? 255 : alpha);
    Sprite2d_DrawAt(shown, pos.x, pos.y, size.x, size.y, c);
}

// Compares with the landing point, not the last frame, so a slow drift of 2 px or more on either
// axis ends it.
bool CWidget::IsHeldStill()
{
    if ((state != kWidgetHeld && state != kWidgetReleased) || touch < 0)
        return false;
    if (CTimer::GetTimeInMilliseconds() - pressTime < kWidgetTapMs)
        return false;
    const CVector2D f = TouchPosition(touch);
    return std::fabs(f.x - pressPos.x) < 2.0f && std::fabs(f.y - pressPos.y) < 2.0f;
}

bool CWidget::GetDragDelta(CVector2D* out)
{
    if (touch < 0 || (state != kWidgetHeld && state != kWidgetReleased))
        return false;
    const CVector2D d = TouchPosition(touch) - pressPos;
    if (d.x == 0.0f || d.y == 0.0f)
        return false;
    *out = d;
    return true;
}

// Drops the fingers without passing through released, so no press or tap is reported for them.
void CWidget::ReleaseTouches()
{
    if (touch >= 0) {
        releaseTime = CTimer::GetTimeInMilliseconds();
        state = kWidgetIdle;
        tapCount = 0;
        newPress = false;
        HandBack(&touch);
    }
    HandBack(&touch2);
}

// Losing the first finger frees both slots and goes straight to idle, so a stolen finger never
// looks like a tap. Losing the second ends just the pinch.
void CWidget::OnTouchEnded(int32_t touchSlot)
{
    if (touchSlot < 0)
        return;
    if (touchSlot == touch) {
        releaseTime = CTimer::GetTimeInMilliseconds();
        prevState = state;
        state = kWidgetIdle;
        tapCount = 0;
        newPress = false;
        HandBack(&touch);
        HandBack(&touch2);
    } else if (touchSlot == touch2) {
        HandBack(&touch2);
    }
}

// Relies on Update having run first in the frame, since it reads state and newPress from it.
bool CWidget::ProcessTouch()
{
    if (state == kWidgetReleased) {
        // A press that moved the widget 5 px or less counts as a tap and steps the scale: 1.0,
        // 1.2, 1.4, then 0.6 instead of 1.6.
        if ((pos - dragStartPos).Magnitude() <= 5.0f) {
            scale += 0.2f;
            if (scale >= 1.6f)
                scale = 0.6f;
            size = baseSize * scale;
        }
        return false;
    }
    if (state != kWidgetHeld || !movable || touch < 0)
        return false;
    const CVector2D f = TouchPosition(touch);
    if (newPress) {
        // Keeps the grabbed point under the finger. Grabbing at (110, 60) a widget at (100, 50)
        // stores (10, 10), so a finger at (150, 90) puts it at (140, 80).
        dragOffset = f - pos;
        dragStartPos = pos;
    }
    pos = f - dragOffset;
    const float width = float(SkelGlobals.width), height = float(SkelGlobals.height);
    if (pos.x + size.x >= width)
        pos.x = width - size.x;
    // The left and top limits are applied last, so a widget larger than the screen ends up at 0
    // and not at a negative position.
    if (pos.x < 0.0f)
        pos.x = 0.0f;
    if (pos.y + size.y >= height)
        pos.y = height - size.y;
    if (pos.y < 0.0f)
        pos.y = 0.0f;
    return true;
}
