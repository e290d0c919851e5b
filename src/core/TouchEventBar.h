#pragma once
// The touch bar: tap and hold on another player's character for half a second (a
// progress ring above its head fills meanwhile) to send an interaction request to the
// server. It tracks one unclaimed finger, claims it once a ped is found under it, and
// lets go when the finger drifts more than 12 pixels, another finger comes down, a
// control takes the finger (a touch event of kind 0) or the ped goes. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CPed;

// What the touch bar asks of peds, the world, the camera, the widgets, the net game's
// players and the sprite drawing. One seam: the game installs its answers at start-up
// (TouchEventBarGame.cpp) and tests give their own. The default answers as an empty world: no
// local ped, no peds around, nothing on screen, nothing drawn.
class TouchEventBarServices {
public:
    virtual ~TouchEventBarServices() = default;

    // The local player's ped, null without one; whether it sits in a vehicle.
    virtual CPed* LocalPed();
    virtual bool IsInVehicle(CPed* ped);

    virtual CVector CameraPosition();
    // Peds within radius (2D) of centre, at most maximum; returns how many were written.
    virtual int32_t FindPedsInRange(const CVector& centre, float radius, CPed** out, int32_t maximum);
    virtual bool IsPlayerPed(CPed* ped);
    virtual bool IsVisible(CPed* ped);
    virtual CVector PedPosition(CPed* ped);
    // The corners of the ped's model bounding box in world space; returns how many (at most 8).
    virtual int32_t BoundingCorners(CPed* ped, CVector (&out)[8]);
    // Screen position in pixels (x, y); false behind the near limit.
    virtual bool ProjectToScreen(const CVector& world, CVector& screen);
    virtual bool IsLineOfSightClear(const CVector& from, const CVector& to);
    // World position of one of the ped's bones.
    virtual bool BonePosition(CPed* ped, int32_t bone, CVector& out);

    // The net game's player whose ped this is: its id, false when the ped is nobody's.
    virtual bool NetPlayerIdOfPed(CPed* ped, uint16_t& id);

    // A finger-up for the slot to every on-screen widget.
    virtual void WidgetsOnTouchEnded(int32_t slot);

    // v x screen height / 480, scaled by the HUD's aspect.
    virtual float HudScaledHeight(float v);
    // A ring segment from startDegrees to endDegrees around centre (pixels); colour is
    // 0xAABBGGRR; texture is the "touch_bar" texture or null.
    virtual void DrawRingSegment(uint32_t colour, void* texture, float centreX, float centreY, float size,
                                 float startDegrees, float endDegrees);
};

// Null restores the default.
void TouchEventBar_SetServices(TouchEventBarServices* services);
TouchEventBarServices& TouchEventBar_Services();
// Installs the game's services (false puts the default back).
void TouchEventBar_InstallGame(bool install);

namespace TouchEventBar {

enum : int32_t {
    kDriftPixels = 12,
    kFindDelayMs = 100,
    kHoldMs = 500,
    kActionSubCode = 11,
};
constexpr float kSearchRadius = 30.0f;
enum : int32_t { kMaxPedsSearched = 255, kHeadBone = 5 };
// 0xAABBGGRR
enum : uint32_t { kRingColour = 0xFF323246u, kProgressColour = 0xFF1432BEu };

// Reads the "touch_bar" texture and subscribes to touch events, replacing any earlier
// subscription.
void Init();
// A touch event: a control taking the tracked finger resets the bar.
void OnTouchEvent(int16_t kind, int32_t touchIndex);
// Once a frame from the game's process.
void Process();
void Reset();
// The ped code's call when a ped is deleted.
void OnPedRemoved(CPed* ped);
// The progress ring, from the 2D pass.
void Draw();

// For the frame's helpers and tests: the tracked slot (-1 none) and the selected ped.
int32_t TrackedSlot();
CPed* SelectedPed();
// Whether Init's subscription is alive.
bool IsSubscribed();

}  // namespace TouchEventBar
