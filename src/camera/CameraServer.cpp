// Placement asked for by the server and by game logic: fixed views, followed entities,
// timed moves of the position or the look-at point, and the way back behind the player.
// Nothing is placed at once: the requests are applied by the next frame's selection
// and interpolation step.
//  1. Requests
//  2. Interpolations
//  3. The server's calls and the out-of-game shot

#include <cmath>
#include <initializer_list>

#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"

// ---- 1. Requests ----

void CCamera::SetFixedCamPosition(const CVector& position, const CVector& upOffset)
{
    // Only stores the values. The switch itself is requested by SwitchToFixedMode, which raises
    // switchPending, so a whole fixed shot needs both calls, as in Camera_HoldOutOfGameView.
    fixedPosition = position;
    fixedUpOffset = upOffset;
    fixedPositionFlag = false;
}

void CCamera::SwitchToFixedMode(const CVector& lookAt, int16_t switchStyle, int32_t kind)
{
    // A request of kind 2 is dropped while kind 1 holds control. The server's look-at calls below
    // pass kind 1, and RestoreBehindPlayer sets serverControl back to 0, which lets kind 2 through
    // again.
    if (kind == 2 && serverControl == 1)
        return;
    serverControl = kind;
    followsPlayer = false;
    lookAtFixedPoint = true;
    serverMode = 15;
    fixedLookAt = lookAt;
    serverSwitchStyle = switchStyle;
    switchPending = true;
}

void CCamera::SetTargetEntity(CEntity* entity, int16_t mode, int16_t switchStyle, int32_t kind)
{
    if (kind == 2 && serverControl == 1)
        return;
    serverControl = kind;
    CameraServices& services = CameraServices_Get();
    // A null entity means the local player: the vehicle is preferred, then the ped. With neither,
    // null goes on to the one-argument SetTargetEntity.
    if (!entity) {
        CEntity* vehicle = services.LocalPlayerVehicle();
        entity = vehicle ? vehicle : services.LocalPlayerPed();
    } else if (mode == 0) {
        mode = !targetEntity ? 0 : targetEntity->IsPed() ? 4 : targetEntity->IsVehicle() ? 18 : 0;
    }
    SetTargetEntity(entity);
    serverMode = mode;
    serverSwitchStyle = switchStyle;
    followsPlayer = false;
    lookAtFixedPoint = false;
    switchPending = true;
}

// Gives control back and picks mode 18 for a vehicle or mode 4 for the ped. The first choice goes
// by the player's vehicle alone; the ped's state may then replace both mode and target, so the
// last assignment counts.
void CCamera::RestoreBehindPlayer()
{
    CameraServices& services = CameraServices_Get();
    startServerModeNow = true;
    nearClipOverride = false;
    followsPlayer = true;
    lookAtFixedPoint = false;
    serverSwitchStyle = 2;
    cinematicIndex = 21;
    flyByProgress = 0.0f;
    flyByStarted = false;
    useCustomBlendTiming = false;
    serverControl = 0;
    serverRestoredThisFrame = true;
    firstPersonFreeAim = firstPersonOnFoot = false;
    CEntity* ped = services.LocalPlayerPed();
    CEntity* vehicle = services.LocalPlayerVehicle();
    if (vehicle) {
        serverMode = 18;
        SetTargetEntity(vehicle);
    } else {
        serverMode = 4;
        SetTargetEntity(ped);
    }
    if (ped) {
        const int32_t state = services.PedState(ped);
        // A ped in state 53, 56 or 58 may have no vehicle reported yet, so its entry vehicle is
        // taken instead. With no local vehicle, state 53 and an entry vehicle, mode 4 from above
        // becomes 18. State 60 goes the other way and forces mode 4 even when a vehicle is
        // reported.
        CEntity* pedVehicle = vehicle ? vehicle : services.PedEntryVehicle(ped);
        if ((state == 53 || state == 56 || state == 58) && pedVehicle) {
            serverMode = 18;
            SetTargetEntity(pedVehicle);
        } else if (state == 60) {
            serverMode = 4;
            SetTargetEntity(ped);
        }
    }
    useCustomPedZoom = useCustomCarZoom = false;
}

// RestoreBehindPlayer has to run first, because it sets startServerModeNow and style 2. The lines
// after it replace these with a pending switch of style 1.
void CCamera::RestoreBehindPlayerSmooth()
{
    RestoreBehindPlayer();
    startServerModeNow = false;
    serverSwitchStyle = 1;
    switchPending = true;
    obstacleSideTime = 0.0f;
}

// Records the ped's heading and raises a flag; the view is not turned here. Without a ped neither
// is touched, so an earlier heading stays.
void CCamera::AlignBehindPlayer()
{
    CEntity* ped = CameraServices_Get().LocalPlayerPed();
    if (!ped)
        return;
    headingResetPending = true;
    playerHeadingAtSwitch = AngleFromXY(ped->m_matrix.up.x, ped->m_matrix.up.y);
}

void CCamera::AlignBehindPlayerOnFoot()
{
    CEntity* ped = CameraServices_Get().LocalPlayerPed();
    if (!ped)
        return;
    headingResetPending2 = true;
    playerHeadingAtSwitch = AngleFromXY(ped->m_matrix.up.x, ped->m_matrix.up.y);
}

void CCamera::ClearServerCameraState()
{
    // With both times at 0 and hold cleared, CameraAdvanceInterpolation takes neither branch, so
    // active stays 0 until a new move starts.
    for (Interpolation* record : {&positionInterp, &lookAtInterp}) {
        record->startTime = record->endTime = 0;
        record->eased = 1;
        record->active = record->hold = 0;
    }
}

// ---- 2. Interpolations ----

static void CameraStartInterpolation(CCamera::Interpolation& record, const CVector& from, const CVector& to,
                                     int32_t ms, uint8_t eased)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A duration of zero or less ends the move at its start time, so the advance step never
    // interpolates it. The hold flag is not touched here; callers set it themselves.
    record.endTime = now + static_cast<uint32_t>(ms > 0 ? ms : 0);
    record.from = from;
    record.to = to;
    record.startTime = now;
    record.eased = eased;
}

void CCamera::StartPositionInterpolation(const CVector& from, const CVector& to, int32_t ms, uint8_t eased)
{
    CameraStartInterpolation(positionInterp, from, to, ms, eased);
}

void CCamera::StartLookAtInterpolation(const CVector& from, const CVector& to, int32_t ms, uint8_t eased)
{
    CameraStartInterpolation(lookAtInterp, from, to, ms, eased);
}

// Works on absolute times, so a frame of any length lands at the right place. Once the end time is
// reached current is no longer written: a held record stays active with the value of its last
// moving frame.
static void CameraAdvanceInterpolation(CCamera::Interpolation& record, float now)
{
    const float end = static_cast<float>(record.endTime);
    if (end > now) {
        const float start = static_cast<float>(record.startTime);
        float t = end > start ? (now - start) / (end - start) : 1.0f;
        record.active = 1;
        // Maps t onto half a sine wave, slow at both ends. For a move from 1000 to 3000 ms seen at
        // 1500, t is 0.25, the angle 225 degrees and the eased t about 0.146; 0, 0.5 and 1 map to
        // themselves.
        if (record.eased)
            t = 0.5f + 0.5f * std::sin((270.0f - 180.0f * t) * 3.1416f / 180.0f);
        record.current = record.from + (record.to - record.from) * t;
    } else if (record.hold) {
        record.active = 1;
    }
}

void CCamera::ProcessInterpolations()
{
    const float now = static_cast<float>(CTimer::GetTimeInMilliseconds());
    CameraAdvanceInterpolation(lookAtInterp, now);
    CameraAdvanceInterpolation(positionInterp, now);
}

// ---- 3. The server's calls and the out-of-game shot ----

static bool CameraServerPointOk(const char* call, float x, float y, float z)
{
    // One NaN or infinity refuses the whole call, before it can reach the stored vectors and
    // spread through later arithmetic.
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
        return true;
    DebugLog("[Debug]: camera: %s with a point that is not a number refused\n", call);
    return false;
}

void Camera_OnServerSetPosition(float x, float y, float z)
{
    if (CameraServerPointOk("set position", x, y, z))
        gCamera.SetFixedCamPosition(CVector(x, y, z), CVector(0.0f, 0.0f, 0.0f));
}

void Camera_OnServerLookAt(float x, float y, float z)
{
    if (CameraServerPointOk("look at", x, y, z))
        gCamera.SwitchToFixedMode(CVector(x, y, z), 2, 1);
}

// False right after a look-at request, since that raises switchPending; true only once the flag
// has been cleared. Following an entity clears lookAtFixedPoint and so does not count.
bool Camera_ServerShotInPlace()
{
    return gCamera.serverControl != 0 && gCamera.lookAtFixedPoint && !gCamera.switchPending;
}

void Camera_OnServerBehind()
{
    gCamera.lookAtInterp.hold = 0;
    // Ends both moves before control goes back. A record left on hold would be marked active again
    // by every ProcessInterpolations call.
    gCamera.ClearServerCameraState();
    gCamera.AlignBehindPlayer();
    gCamera.RestoreBehindPlayer();
}

void Camera_OnServerMove(bool lookAt, const float from[3], const float to[3], uint32_t ms, uint8_t ease)
{
    // Both points are checked before anything is stored, so a refused move leaves the camera's
    // state as it was.
    if (!CameraServerPointOk("move", from[0], from[1], from[2]) || !CameraServerPointOk("move", to[0], to[1], to[2]))
        return;
    // A time beyond what the timer can count to is refused, one below 1 ms ignored.
    if (ms > 0x7FFFFFFFu) {
        DebugLog("[Debug]: camera: move over %u ms refused\n", ms);
        return;
    }
    if (ms < 1)
        return;
    // Values other than 1 and 2 become 2, so 0 also gives an eased move. The advance step only
    // tests for non-zero, which makes 1 and 2 follow the same curve there.
    const uint8_t eased = (ease == 1 || ease == 2) ? ease : 2;
    const CVector a(from[0], from[1], from[2]);
    const CVector b(to[0], to[1], to[2]);
    // Each form fixes the value it moves at its end point, so that the camera rests
    // there when the move is over and never stands on the point it looks at.
    if (lookAt) {
        gCamera.lookAtInterp.hold = 1;
        gCamera.SwitchToFixedMode(b, 2, 1);
        gCamera.StartLookAtInterpolation(a, b, static_cast<int32_t>(ms), eased);
    } else {
        // Only the position is set on this path. Mode and look-at point stay as they are, so the
        // look-at needs its own call.
        gCamera.positionInterp.hold = 1;
        gCamera.SetFixedCamPosition(b, CVector(0.0f, 0.0f, 0.0f));
        gCamera.StartPositionInterpolation(a, b, static_cast<int32_t>(ms), eased);
    }
}

void Camera_HoldOutOfGameView()
{
    // Looks from here at a point about 5 units away and 0.3 higher. The switch is of kind 1, so
    // requests of kind 2 cannot replace the shot while it holds control.
    gCamera.SetFixedCamPosition(CVector(427.63f, 242.1f, 12.9f), CVector(0.0f, 0.0f, 0.0f));
    gCamera.SwitchToFixedMode(CVector(424.2f, 245.7f, 13.2f), 2, 1);
}
