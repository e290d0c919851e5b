// Touch regions: move stick, look area and chat area.

#include "src/touch/WidgetRegion.h"

#include <cmath>
#include <cstdlib>

#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"

// One array shared by every chat region. A zero in either element reads as no pending tap, so both
// must be non-zero for a release to count.
int32_t gChatTapStart[2] = {0, 0};

namespace {

Sprite2d* RegionSprite(const char* name)
{
    auto* sprite = new Sprite2d;
    Sprite2d_SetTexture(sprite, name);
    return sprite;
}

void RegionDeleteSprite(Sprite2d* sprite)
{
    Sprite2d_Delete(sprite);
    delete sprite;
}

}  // namespace

// ---- Move stick ----

CWidgetRegionMove::CWidgetRegionMove(const char* texture, const CVector2D& position, const CVector2D& unscaledSize)
    : CWidget(texture, position, unscaledSize, 1.0f),
      radius(float(SkelGlobals.width) * 50.0f / 640.0f),
      knobSize(float(SkelGlobals.width) * 20.0f / 640.0f, float(SkelGlobals.width) * 20.0f / 640.0f)
{
    ringSprite = RegionSprite("hud_circle");
    knobSprite = RegionSprite("hud_cane");
    // The thumb may leave the claiming rectangle while steering, and the stick must not let go
    // then.
    keepWhileOutside = true;
}

CWidgetRegionMove::~CWidgetRegionMove()
{
    RegionDeleteSprite(ringSprite);
    RegionDeleteSprite(knobSprite);
}

// Places the stick under the finger on landing, then moves the knob with it and holds it within
// the ring.
void CWidgetRegionMove::Update()
{
    CWidget::Update();
    if (touch < 0)
        return;
    const CVector2D f = TouchPosition(touch);
    if (newPress) {
        knobPos = f;
        // Only the bottom and left edges are corrected: the stick lives there.
        CVector2D c = f;
        // On a 1280 by 720 screen the radius is 100, so a finger at y 680 gives a centre at y 620.
        // The knob stays at the finger, 60 px off centre, so the stick gives input at once.
        if (f.y + radius >= float(SkelGlobals.height))
            c.y = float(SkelGlobals.height) - radius;
        if (f.x - radius <= 0.0f)
            c.x = radius;
        centre = c;
        ringPos = centre - CVector2D(radius, radius);
    }
    if (state == kWidgetHeld)
        knobPos = f;
    const CVector2D d = knobPos - centre;
    const float length = d.Magnitude();
    // Keeps the direction and shortens the length: with radius 100, an offset of (150, 200) is 250
    // long and becomes (60, 80).
    if (length >= radius && length > 0.0f)
        knobPos = centre + d * (radius / length);
}

bool CWidgetRegionMove::GetInput(CVector2D* out)
{
    if (state != kWidgetHeld) {
        *out = CVector2D(0.0f, 0.0f);
        return false;
    }
    const CVector2D d = knobPos - centre;
    // Small offsets read as centred, and the radius test avoids a division by zero. With radius
    // 100, an offset of 50 px gives 64.
    if ((std::fabs(d.x) < 5.0f && std::fabs(d.y) < 5.0f) || radius <= 0.0f)
        *out = CVector2D(0.0f, 0.0f);
    else
        *out = d * (128.0f / radius);
    return true;
}

void CWidgetRegionMove::Draw()
{
    CWidget::Draw();
    if (state == kWidgetIdle || !ringSprite->texture || !knobSprite->texture)
        return;
    constexpr Sprite2dColour kOpaque = {255, 255, 255, 255};
    // knobPos is the knob's top-left corner and may lie up to radius either side of centre. Adding
    // the knob's size makes the ring's box cover its whole travel.
    Sprite2d_DrawAt(ringSprite, ringPos.x, ringPos.y, 2.0f * radius + knobSize.x, 2.0f * radius + knobSize.y,
                    kOpaque);
    Sprite2d_DrawAt(knobSprite, knobPos.x, knobPos.y, knobSize.x, knobSize.y, kOpaque);
}

// ---- Look area ----

CWidgetRegionLookAround::CWidgetRegionLookAround(const char* texture, const CVector2D& position,
                                                 const CVector2D& unscaledSize)
    : CWidget(texture, position, unscaledSize, 1.0f)
{
}

void CWidgetRegionLookAround::Update()
{
    CWidget::Update();
    if (state == kWidgetHeld && touch >= 0)
        lookPos = TouchPosition(touch);
}

// Still true on the release frame, with the last held position. A caller that wants movement must
// subtract successive positions itself.
bool CWidgetRegionLookAround::GetInput(CVector2D* out)
{
    if (state == kWidgetIdle) {
        *out = CVector2D(0.0f, 0.0f);
        return false;
    }
    *out = lookPos;
    return true;
}

// ---- Chat area ----

CWidgetRegionChat::CWidgetRegionChat(const char* texture, const CVector2D& position, const CVector2D& unscaledSize)
    : CWidget(texture, position, unscaledSize, 1.0f)
{
    // Sliding out of the area would otherwise count as a release and could be taken for a tap.
    keepWhileOutside = true;
}

void CWidgetRegionChat::Update()
{
    CWidget::Update();
    if (touch < 0)
        return;
    int x = 0, y = 0;
    Skel_GetTouch(touch, &x, &y);
    if (newPress) {
        gChatTapStart[0] = x;
        gChatTapStart[1] = y;
    } else if (gChatTapStart[0] != 0 && gChatTapStart[1] != 0 &&
               (std::abs(x - gChatTapStart[0]) > 10 || std::abs(y - gChatTapStart[1]) > 10)) {
        // Cancels the tap until the next landing, even if the finger comes back. From (100, 200),
        // x at 110 still counts and 111 does not.
        gChatTapStart[0] = 0;
        gChatTapStart[1] = 0;
    }
}

bool CWidgetRegionChat::GetInput(CVector2D* out)
{
    if (gTouchEditorActive || state != kWidgetHeld || touch < 0) {
        *out = CVector2D(0.0f, 0.0f);
        return false;
    }
    *out = TouchPosition(touch);
    return true;
}

// The start point survives the lift because Update returns early once touch is -1. The released
// state lasts one Update, so a tap is reported for one frame.
bool CWidgetRegionChat::WasPressed()
{
    if (gTouchEditorActive || state != kWidgetReleased)
        return false;
    return gChatTapStart[0] != 0 && gChatTapStart[1] != 0;
}
