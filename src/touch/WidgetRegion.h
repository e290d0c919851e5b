#pragma once
// Touch regions: the floating move stick drawn where the finger lands, the look area
// whose drags turn the camera (and which reports a two-finger pinch), and the area over
// the chat log that opens the chat input on a tap. mainThread only.

#include "src/touch/Widget.h"

class CWidgetRegionMove : public CWidget {
public:
    CWidgetRegionMove(const char* texture, const CVector2D& position, const CVector2D& size);
    ~CWidgetRegionMove() override;
    void Update() override;
    // The knob's offset from the centre scaled to length 128 at the ring.
    bool GetInput(CVector2D* out) override;
    void Draw() override;

    Sprite2d* ringSprite = nullptr;
    Sprite2d* knobSprite = nullptr;
    float radius;  // how far the knob may go from the centre
    CVector2D ringPos = {0.0f, 0.0f};
    CVector2D centre = {0.0f, 0.0f};
    CVector2D knobSize;
    CVector2D knobPos = {0.0f, 0.0f};
};

class CWidgetRegionLookAround : public CWidget {
public:
    CWidgetRegionLookAround(const char* texture, const CVector2D& position, const CVector2D& size);
    void Update() override;
    // The absolute finger position while held.
    bool GetInput(CVector2D* out) override;

    CVector2D lookPos = {0.0f, 0.0f};
};

class CWidgetRegionChat : public CWidget {
public:
    CWidgetRegionChat(const char* texture, const CVector2D& position, const CVector2D& size);
    void Update() override;
    bool GetInput(CVector2D* out) override;
    // A finger that stayed within 10 px of where it landed, on its release frame.
    bool WasPressed() override;
};

// Where the chat region's current finger came down; (0, 0) when no tap is pending.
extern int32_t gChatTapStart[2];
