// The touch bar's hold gesture.
//
// Sections:
//   1. The services' default: an empty world
//   2. State, reset and the touch-event subscription
//   3. The per-frame process
//   4. Finding the ped under the finger, and the action call
//   5. The progress ring

#include "src/core/TouchEventBar.h"

#include <cmath>
#include <cstdlib>

#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "src/core/EventDispatcher.h"
#include "src/core/HookRegistry.h"
#include "src/core/Rect.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

// ---- 1. The services' default: an empty world ----

CPed* TouchEventBarServices::LocalPed() { return nullptr; }
bool TouchEventBarServices::IsInVehicle(CPed*) { return false; }
CVector TouchEventBarServices::CameraPosition() { return CVector(0.0f, 0.0f, 0.0f); }
int32_t TouchEventBarServices::FindPedsInRange(const CVector&, float, CPed**, int32_t) { return 0; }
bool TouchEventBarServices::IsPlayerPed(CPed*) { return false; }
bool TouchEventBarServices::IsVisible(CPed*) { return false; }
CVector TouchEventBarServices::PedPosition(CPed*) { return CVector(0.0f, 0.0f, 0.0f); }
int32_t TouchEventBarServices::BoundingCorners(CPed*, CVector (&)[8]) { return 0; }
bool TouchEventBarServices::ProjectToScreen(const CVector&, CVector&) { return false; }
bool TouchEventBarServices::IsLineOfSightClear(const CVector&, const CVector&) { return false; }
// On false the output is left unwritten, so callers test the result before they use it.
bool TouchEventBarServices::BonePosition(CPed*, int32_t, CVector&) { return false; }
bool TouchEventBarServices::NetPlayerIdOfPed(CPed*, uint16_t&) { return false; }
void TouchEventBarServices::WidgetsOnTouchEnded(int32_t) {}
// The default scales by height alone: on a screen 960 pixels high, 20 becomes 40.
float TouchEventBarServices::HudScaledHeight(float v)
{
    return v * static_cast<float>(SkelGlobals.height) / 480.0f;
}
void TouchEventBarServices::DrawRingSegment(uint32_t, void*, float, float, float, float, float) {}

namespace {

TouchEventBarServices gTouchBarDefaultServices;
TouchEventBarServices* gTouchBarServices = &gTouchBarDefaultServices;
GAME_HOOK_OBJECT("TouchEventBarServices", TouchEventBarServices, gTouchBarServices, &gTouchBarDefaultServices,
                 LocalPed, IsInVehicle, CameraPosition, FindPedsInRange, IsPlayerPed, IsVisible, PedPosition,
                 BoundingCorners, ProjectToScreen, IsLineOfSightClear, BonePosition, NetPlayerIdOfPed,
                 WidgetsOnTouchEnded, HudScaledHeight, DrawRingSegment);

// ---- 2. State, reset and the touch-event subscription ----

int32_t gTouchBarSlot = -1;
// Both coordinates at zero stand for "no hold begun"; TouchBarHasStart tests just that.
int32_t gTouchBarStartX = 0;
int32_t gTouchBarStartY = 0;
uint32_t gTouchBarStartTime = 0;
// Borrowed pointer, kept across frames. OnPedRemoved must hear of a deletion before the next
// Process or Draw uses it.
CPed* gTouchBarPed = nullptr;
RwTexture* gTouchBarTexture = nullptr;
util::evt::Dispatcher::Token<util::evt::TouchEvent> gTouchBarToken;

bool TouchBarHasStart() { return gTouchBarStartX != 0 || gTouchBarStartY != 0; }

}  // namespace

void TouchEventBar_SetServices(TouchEventBarServices* services)
{
    // Null is swapped for the default object here, so the code below uses the pointer without
    // testing it.
    gTouchBarServices = services ? services : &gTouchBarDefaultServices;
}

TouchEventBarServices& TouchEventBar_Services() { return *gTouchBarServices; }

namespace TouchEventBar {

void Init()
{
    // Init may run again; the texture from the earlier run is released first.
    if (gTouchBarTexture)
        RwTextureDestroy(gTouchBarTexture);
    gTouchBarTexture = RwTextureRead("touch_bar", nullptr);
    if (gTouchBarTexture)
        RwTextureSetFilterMode(gTouchBarTexture, static_cast<RwTextureFilterMode>(2));
    gTouchBarToken = util::evt::Dispatcher::Instance()->Subscribe<util::evt::TouchEvent>(
        [](const util::evt::TouchEvent& event) { OnTouchEvent(event.kind, event.touchIndex); });
}

void OnTouchEvent(int16_t kind, int32_t touchIndex)
{
    // Another control took the finger.
    if (kind == util::evt::TouchEvent::kTouchTaken && touchIndex == gTouchBarSlot)
        Reset();
}

void Reset()
{
    // Process marks a finger handled only when it selects a ped, so only then is there a claim to
    // undo. This has to run before the slot and ped are cleared below.
    if (gTouchBarPed && gTouchBarSlot >= 0)
        Skel_ResetTouch(gTouchBarSlot);
    gTouchBarSlot = -1;
    gTouchBarStartX = 0;
    gTouchBarStartY = 0;
    gTouchBarStartTime = CTimer::GetTimeInMilliseconds();
    gTouchBarPed = nullptr;
}

void OnPedRemoved(CPed* ped)
{
    // Without the null test, a null argument would match "no ped selected" and cancel a hold still
    // waiting for its search.
    if (ped && ped == gTouchBarPed)
        Reset();
}

int32_t TrackedSlot() { return gTouchBarSlot; }
CPed* SelectedPed() { return gTouchBarPed; }
bool IsSubscribed() { return gTouchBarToken != nullptr; }

}  // namespace TouchEventBar

namespace {

CPed* TouchBarFindPedUnderTouch(int32_t x, int32_t y);
void TouchBarSendPedAction(CPed* ped);

}  // namespace

// ---- 3. The per-frame process ----

void TouchEventBar::Process()
{
    // Each call moves the hold on by at most one stage: take a finger, record its press, search
    // for a ped, send the action. Both delays count from the press. With 33 ms frames the search
    // comes at 132 ms (99 is too early) and the action at 528 ms.
    TouchEventBarServices& services = *gTouchBarServices;
    if (gTouchBarSlot < 0) {
        gTouchBarSlot = Skel_GetFirstUnhandledTouch();
        if (gTouchBarSlot < 0)
            return;
    }
    int active[kSkelMaxTouches] = {};
    CPed* local = services.LocalPed();
    // Checked every frame, so a second finger or entering a vehicle also cancels a hold under way.
    // The null test on local must stay ahead of IsInVehicle.
    if (!Skel_IsTouchActive(gTouchBarSlot) || Skel_GetActiveTouches(active) > 1 || !local ||
        services.IsInVehicle(local)) {
        Reset();
        return;
    }
    int32_t x = 0;
    int32_t y = 0;
    Skel_GetTouch(gTouchBarSlot, &x, &y);
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // After a Reset the same finger may be picked up again while still down. It is then tracked
    // without a start, so one press cannot begin two holds.
    if (!TouchBarHasStart()) {
        // Only a finger that has just come down starts the hold.
        if (Skel_GetTouchState(gTouchBarSlot) == kTouchPressed) {
            gTouchBarStartX = x;
            gTouchBarStartY = y;
            gTouchBarStartTime = now;
        }
        return;
    }
    // Measured per axis from the press point, not from the last frame: a move of 12 and 12 still
    // holds, 13 on either axis cancels, and slow creeping adds up.
    if (std::abs(x - gTouchBarStartX) > kDriftPixels || std::abs(y - gTouchBarStartY) > kDriftPixels) {
        Reset();
        return;
    }
    // Unsigned subtraction stays right across the wrap: from 0xFFFFFFF0 to 0x10 is 32 ms. This is
    // game time, so the hold stands still while the game is paused.
    const uint32_t held = now - gTouchBarStartTime;
    // Once selected, the ped is not searched for again; it may walk out from under the finger and
    // the hold goes on.
    if (gTouchBarPed) {
        if (held > static_cast<uint32_t>(kHoldMs)) {
            TouchBarSendPedAction(gTouchBarPed);
            // Resets whether or not a request went out, so a hold sends at most one.
            Reset();
        }
        return;
    }
    if (held <= static_cast<uint32_t>(kFindDelayMs))
        return;
    if (CPed* ped = TouchBarFindPedUnderTouch(x, y)) {
        gTouchBarPed = ped;
        services.WidgetsOnTouchEnded(gTouchBarSlot);
        Skel_SetTouchHandled(gTouchBarSlot);
    } else {
        // A miss drops the start, so the search runs once per press and not on every later frame.
        Reset();
    }
}

// ---- 4. Finding the ped under the finger, and the action call ----

namespace {

// Returns the first ped in the service's order that passes every test, which need not be the
// nearest. The touch is compared with the screen rectangle around the projected box corners, so a
// finger just beside the body can still hit.
CPed* TouchBarFindPedUnderTouch(int32_t x, int32_t y)
{
    TouchEventBarServices& services = *gTouchBarServices;
    const CVector camera = services.CameraPosition();
    CPed* peds[TouchEventBar::kMaxPedsSearched];
    int32_t count = services.FindPedsInRange(camera, TouchEventBar::kSearchRadius, peds,
                                             TouchEventBar::kMaxPedsSearched);
    // The count comes from a replaceable service; the cap keeps the loop inside the array.
    if (count > TouchEventBar::kMaxPedsSearched)
        count = TouchEventBar::kMaxPedsSearched;
    CPed* local = services.LocalPed();
    for (int32_t i = 0; i < count; ++i) {
        CPed* ped = peds[i];
        if (!ped || ped == local || !services.IsPlayerPed(ped) || !services.IsVisible(ped))
            continue;
        CVector corners[8];
        int32_t cornerCount = services.BoundingCorners(ped, corners);
        if (cornerCount > 8)
            cornerCount = 8;
        CRect rect;
        bool projected = false;
        for (int32_t c = 0; c < cornerCount; ++c) {
            CVector screen;
            // Corners that do not project are left out, so a ped partly behind the near limit is
            // judged by the remaining ones. With none left, the rectangle means nothing and the
            // ped is skipped.
            if (!services.ProjectToScreen(corners[c], screen))
                continue;
            rect.ContainPoint(screen.x, screen.y);
            projected = true;
        }
        if (!projected)
            continue;
        const float fx = static_cast<float>(x);
        const float fy = static_cast<float>(y);
        if (fx < rect.left || fx > rect.right || fy < rect.top || fy > rect.bottom)
            continue;
        // The ray goes to the ped's position, not to the touched point, and is cast only for a ped
        // whose rectangle holds the finger.
        if (services.IsLineOfSightClear(camera, services.PedPosition(ped)))
            return ped;
    }
    return nullptr;
}

void TouchBarSendPedAction(CPed* ped)
{
    uint16_t playerId = 0;
    // A ped that belongs to no net player sends nothing; the caller is not told.
    if (!gTouchBarServices->NetPlayerIdOfPed(ped, playerId))
        return;
    if (!pNetGame || !pNetGame->GetRakClient())
        return;
    BitStream parameters;
    // The order is part of the message: the 32-bit sub-code first, then the 16-bit player id.
    BitStream_WriteU32(parameters, TouchEventBar::kActionSubCode);
    BitStream_WriteU16(parameters, playerId);
    const int32_t id = RPC_ACTION;
    pNetGame->GetRakClient()->Rpc(&id, &parameters, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

}  // namespace

// ---- 5. The progress ring ----

void TouchEventBar::Draw()
{
    if (!gTouchBarPed)
        return;
    TouchEventBarServices& services = *gTouchBarServices;
    CVector head;
    if (!services.BonePosition(gTouchBarPed, kHeadBone, head))
        return;
    const float distance = (head - services.CameraPosition()).Magnitude();
    // The lift grows with distance: 0.975 units at a distance of 10, 1.925 at 30. The distance is
    // taken before the lift changes head.
    head.z += 0.5f + distance * 0.0475f;
    CVector screen;
    if (!services.ProjectToScreen(head, screen))
        return;
    // Shrinks by 5% per unit of distance: 20 scaled units become about 12 at 10 units away and
    // about 4.3 at 30.
    const float size = services.HudScaledHeight(20.0f) * std::pow(0.95f, distance);
    // Screen y grows downwards, so this moves the ring up until its lower edge is 10 scaled units
    // above the projected point.
    screen.y -= size / 2.0f + services.HudScaledHeight(10.0f);
    const float elapsed = static_cast<float>(CTimer::GetTimeInMilliseconds() - gTouchBarStartTime);
    // The full background ring goes first so that the progress arc lies over it.
    services.DrawRingSegment(kRingColour, gTouchBarTexture, screen.x, screen.y, size, 0.0f, 360.0f);
    // The arc starts at the top, 270 degrees; 250 ms gives an end of 450, half a turn. As time
    // counts from the press and the search waits over 100 ms, the ring first appears with more
    // than 72 degrees filled.
    services.DrawRingSegment(kProgressColour, gTouchBarTexture, screen.x, screen.y, size, 270.0f,
                             270.0f + elapsed / static_cast<float>(kHoldMs) * 360.0f);
}
