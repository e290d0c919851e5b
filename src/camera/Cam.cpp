// The camera record.
//  1. Initial values and the up vector
//  2. The mode table
//  3. Process: target point, processor, angles, rates, look keys, near clip

#include "src/camera/Cam.h"

#include <cmath>
#include <cstring>

#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

// Runs one camera record for a frame: picks the point to look at, hands it to the function
// registered for the current mode, then derives angles, rates and look-key turns from the
// resulting placement. The smoothed ped point, its velocity, the stance offset and the mode table
// are file-level, so the records share them; the shared reset restores all but the table. The
// placement is checked after the mode's function and again after the look keys, with the last
// usable one as fallback. Processors must be registered before their mode runs, or the view stays
// where it was.
int16_t gLastProcessedMode = -1;
bool gbPlayerCameraOption = true;
GAME_HOOK_TABLE("CCam::ms_water", CCamWaterQuery, CCam::ms_water, level, colour);

namespace {

// The followed ped's sprung point, shared by every record.
CVector gCamSmoothedPedPoint(0.0f, 0.0f, 10000.0f);
CVector gCamSmoothedPedVelocity(0.0f, 0.0f, 0.0f);
float gCamStanceOffset = 0.0f;

CamProcessor gCamProcessors[kNumCameraModes] = {};

// Modes outside this list can never hold a processor: registration ignores them and the dispatch
// does not look them up.
bool CamModeHasProcessorSlot(int32_t mode)
{
    switch (mode) {
    case 3: case 4: case 6: case 7: case 8: case 9: case 11: case 14: case 15: case 16: case 17: case 18:
    case 22: case 23: case 28: case 29: case 32: case 33: case 34: case 35: case 36: case 38: case 39:
    case 40: case 41: case 42: case 43: case 44: case 45: case 46:
        return true;
    default:
        return false;
    }
}

CVector CamNormalised(CVector v)
{
    v.Normalise();
    return v;
}

}  // namespace

// ---- 1. Initial values and the up vector ----

void CCam::Init()
{
    // Must come before the memset: zeroing first would lose the pointer needed to unregister,
    // leaving this field's address registered with the old entity.
    SetTargetEntity(nullptr);
    // Every field is plain data: zero first, then the table's values.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    mode = 4;
    checkFrame = 1;
    checkPeriod = 9;
    lookDirection = 3;
    targetHeightOffset = 0.5f;
    orbitDistance = 30.0f;
    front = CVector(0.0f, 0.0f, -1.0f);
    up = CVector(0.0f, 0.0f, 1.0f);
    resetStatics = true;
    // In radians, 20 degrees.
    sideAngle = 0.3490659f;
}

void CCam::SetTargetEntity(CEntity* entity)
{
    // Setting the same entity again must not register this field a second time.
    if (targetEntity == entity)
        return;
    if (targetEntity)
        targetEntity->UnregisterReference(&targetEntity);
    targetEntity = entity;
    // The reference is tied to the address of this field, so a record must stay where it is in
    // memory. If the registration fails, the record holds no target.
    if (targetEntity && !CameraFollowThroughReference(targetEntity, &targetEntity))
        targetEntity = nullptr;
}

bool CCam::IsPlayerControlledMode() const
{
    return gbPlayerCameraOption && (mode == 4 || mode == 16 || mode == 46);
}

void CCam::BuildUpVector()
{
    // A vertical front is parallel to world up, so their cross product would be zero and give no
    // sideways axis. The nudge turns (0, 0, -1) into a view with up near (0.707, 0.707, 0).
    if (front.x == 0.0f && front.y == 0.0f)
        front.x = front.y = 0.0001f;
    front.Normalise();
    up = CrossProduct(CamNormalised(CrossProduct(front, CVector(0.0f, 0.0f, 1.0f))), front);
}

// ---- 2. The mode table ----

CamDispatch CCam_DispatchKind(int32_t mode)
{
    // With nothing registered, mode 18 gives Keep because it has a slot, while mode 5 gives
    // Origin. The range test comes first because the mode indexes the table.
    if (mode >= 0 && mode < kNumCameraModes && CamModeHasProcessorSlot(mode))
        return gCamProcessors[mode] ? CamDispatch::Processor : CamDispatch::Keep;
    if (mode == 1 || mode == 2 || mode == 12 || mode == 37)
        return CamDispatch::Keep;
    return CamDispatch::Origin;
}

void CCam_SetProcessor(int32_t mode, CamProcessor processor)
{
    if (mode >= 0 && mode < kNumCameraModes && CamModeHasProcessorSlot(mode))
        gCamProcessors[mode] = processor;
}

void CCam_ResetSharedState()
{
    // The far-off height makes the next smoothed frame exceed the 3-unit limit for ordinary
    // positions, so the point snaps to the ped instead of gliding from stale data.
    gCamSmoothedPedPoint = CVector(0.0f, 0.0f, 10000.0f);
    gCamSmoothedPedVelocity = CVector(0.0f, 0.0f, 0.0f);
    gCamStanceOffset = 0.0f;
    gLastProcessedMode = -1;
    CCam_ResetFollowPedState();
    CCam_ResetChaseState();
    CCam_ResetRatesState();
    CCam_ResetAimViewState();
    CCam_ResetSightState();
    CCam_ResetVehicleViewState();
    CCam_ResetSpecialViewState();
    CameraCinematic_ResetState();
    Clearance_ResetState();
    CameraSelection_ResetState();
}

// ---- 3. Process ----

void CCam::Process()
{
    CameraServices& services = CameraServices_Get();
    if (!targetEntity)
        SetTargetEntity(gCamera.targetEntity);

    // Counts 1 to checkPeriod and round again. With the initial 1 of 9 the check is due on the
    // first frame, then on every ninth.
    checkCounter = checkCounter >= checkPeriod ? 1 : checkCounter + 1;
    visibilityCheckDue = checkCounter == checkFrame;

    CVector target(0.0f, 0.0f, 0.0f);
    float heading = 0.0f;
    CEntity* localPed = services.LocalPlayerPed();
    if (lookAtFixedPoint) {
        target = lookAtPoint;
    } else if (targetEntity) {
        const CVector& forward = targetEntity->m_matrix.up;
        heading = (forward.x == 0.0f && forward.y == 0.0f) ? 0.0f : AngleFromXY(forward.x, forward.y);
        target = targetEntity->GetPosition();
        if (targetEntity->IsVehicle()) {
            CVector f(forward.x, forward.y, 0.0f);
            f.Normalise();
            const CVector v = services.MoveSpeed(targetEntity);
            const float px = v.x * f.x;
            const float py = v.y * f.y;
            const float d = px + py;
            const float m = std::sqrt(px * px + py * py);
            // Driving along an axis at 0.45 forwards gives 0.5, and at 0.45 backwards -0.25. Both
            // directions reach their limit at 0.9: 1 forwards, -0.5 in reverse.
            const float factor = d > 0.0f ? std::fmin(m / 0.9f, 1.0f) : -std::fmin(m / 1.8f, 0.5f);
            // Blended per call without the time step: a steady factor of 1 takes it from 0 to
            // 0.105, then to about 0.199.
            vehicleSpeedFactor = 0.895f * vehicleSpeedFactor + 0.105f * factor;
        } else if (targetEntity == localPed) {
            const float dt = CTimer::GetTimeStep();
            const float stanceGoal = services.PedStanceFlag(targetEntity) ? -0.4f : 0.0f;
            // The full 0.4 drop takes about 15.4 time-step units; the clamps below stop it
            // overshooting the goal.
            const float stanceStep = 0.026f * dt;
            if (gCamStanceOffset < stanceGoal)
                gCamStanceOffset = std::fmin(gCamStanceOffset + stanceStep, stanceGoal);
            else
                gCamStanceOffset = std::fmax(gCamStanceOffset - stanceStep, stanceGoal);
            CVector point = target;
            point.z += gCamStanceOffset;
            // Snaps after a jump, in player-controlled modes and on very short steps; the last
            // also keeps the division by dt below away from zero.
            if ((gCamSmoothedPedPoint - point).Magnitude() > 3.0f || dt < 0.2f || IsPlayerControlledMode()) {
                gCamSmoothedPedPoint = point;
                gCamSmoothedPedVelocity = CVector(0.0f, 0.0f, 0.0f);
            } else {
                const float k1 = std::pow(0.6f, dt);
                const float k2 = std::pow(0.8f, dt);
                // Blends the ped's point with where the old velocity would carry the smoothed one.
                // With dt 1, at rest and 1 unit behind, it moves 0.4 and gains velocity 0.08; the
                // next step reaches 0.688.
                const CVector next = point * (1.0f - k1) + (gCamSmoothedPedPoint + gCamSmoothedPedVelocity * dt) * k1;
                // Needs the old smoothed point, so it has to run before that is overwritten.
                gCamSmoothedPedVelocity =
                    gCamSmoothedPedVelocity * k2 + (next - gCamSmoothedPedPoint) * ((1.0f - k2) / dt);
                gCamSmoothedPedPoint = next;
            }
            target = gCamSmoothedPedPoint;
            vehicleSpeedFactor = 0.0f;
        } else {
            vehicleSpeedFactor = 0.0f;
        }
    }
    CVector bone0;
    // Overrides whichever target was chosen above, even a fixed look-at point; heading stays as
    // computed.
    if (localPed && services.PedRunsSimpleTask3(localPed, bone0))
        target = bone0;

    switch (CCam_DispatchKind(mode)) {
    case CamDispatch::Processor:
        // The processor can move target, but nothing here copies it into targetPoint. The angles
        // below use whatever targetPoint holds after this call.
        gCamProcessors[mode](*this, target, heading);
        break;
    case CamDispatch::Keep:
        break;
    case CamDispatch::Origin:
        front = CVector(0.0f, 1.0f, 0.0f);
        source = CVector(0.0f, 0.0f, 0.0f);
        up = CVector(0.0f, 0.0f, 1.0f);
        break;
    }
    // Runs before the angles and rates, so that a source that is not a number does not spread into
    // them.
    KeepGoodPlacement(true);

    // The server's timed moves replace what the mode placed, once per signal.
    if (this == &gCamera.ActiveCam()) {
        // Position goes first because the look-at move derives front from source; the other order
        // would aim from the old place.
        if (gCamera.positionInterp.active) {
            source = gCamera.positionInterp.current;
            gCamera.positionInterp.active = 0;
            // The new source would leave front aimed from the old one, so it is turned back to
            // targetPoint unless a look-at move is about to set it.
            if (lookAtFixedPoint && !gCamera.lookAtInterp.active) {
                front = targetPoint - source;
                BuildUpVector();
            }
        }
        if (gCamera.lookAtInterp.active) {
            front = gCamera.lookAtInterp.current - source;
            BuildUpVector();
            gCamera.lookAtInterp.active = 0;
        }
    }

    gLastProcessedMode = static_cast<int16_t>(mode);
    const CVector d = source - targetPoint;
    // Both angles are taken before the look keys act, so they describe the mode's own view. A
    // source offset by (3, 4, 5) is 5 away on the ground and 5 up, so alpha is a quarter of pi.
    beta = AngleFromXY(d.x, d.y);
    alpha = AngleFromXY(std::sqrt(d.x * d.x + d.y * d.y), d.z);

    // The rates step: the change since the previous frame, kept for the next switch.
    if (!gCamera.transitionActive)
        UpdateRates(source, targetPoint, up, alpha, beta, fov);

    lookedBehind = lookedLeft = lookedRight = false;
    sourceBeforeLookAround = source;

    if (this == &gCamera.ActiveCam() && targetEntity) {
        // The look step runs while lookDirection still holds last frame's direction.
        const int32_t before = lookDirection;
        CPad* pad = CPad::GetPad(0);
        if ((mode == 3 || mode == 16 || mode == 18 || mode == 22) && targetEntity->IsVehicle()) {
            const bool forwardOnly =
                services.VehicleKind(targetEntity) == 3 || services.ModelIndex(targetEntity) == 464;
            // Tested first, so it wins over left and right, and it also works for the vehicles
            // limited to forward.
            if (pad->GetLookBehind()) {
                LookBehind();
                lookDirection = 0;
            } else if (forwardOnly) {
                lookDirection = 3;
            } else if (pad->GetLookLeft()) {
                LookLeft();
                lookDirection = 1;
            } else if (pad->GetLookRight()) {
                LookRight();
                lookDirection = 2;
            } else {
                lookDirection = 3;
            }
        } else if (mode == 4 && targetEntity->IsPed()) {
            if (pad->IsButton19Held()) {
                LookBehind();
                lookDirection = 0;
            } else {
                lookDirection = 3;
            }
        }
        KeepGoodPlacement(false);
        // Both pressing and releasing a look key count, as 3 to 0 and 0 to 3 are each a change.
        // Modes outside the two branches leave the direction alone and cause no cut.
        if (lookDirection != before)
            gCamera.cutThisFrame = true;
    }

    if (mode == 7 || mode == 8 || mode == 34 || mode == 44 || mode == 45 ||
        (targetEntity && targetEntity->IsPed() && services.PedHoldsWeapon(targetEntity)))
        AdjustNearClipForNearbyPeds();
}

// After a bad processor frame the restored placement passes the second check. That check passes
// false, so it does not clear the log flag and the message is not repeated each frame.
void CCam::KeepGoodPlacement(bool processorPlaced)
{
    const bool good = std::isfinite(source.x) && std::isfinite(source.y) && std::isfinite(source.z) &&
                      std::isfinite(front.x) && std::isfinite(front.y) && std::isfinite(front.z) &&
                      std::isfinite(up.x) && std::isfinite(up.y) && std::isfinite(up.z) && std::isfinite(fov) &&
                      front.MagnitudeSqr() > 1e-12f && up.MagnitudeSqr() > 1e-12f;
    if (good) {
        goodSource = source;
        goodFront = front;
        goodUp = up;
        goodFov = fov;
        hasGoodPlacement = true;
        // Only the processor's own good frame ends a run of bad ones.
        if (processorPlaced)
            loggedBadPlacement = false;
        return;
    }
    // The mode re-seeds next frame, so that state that is not a number does not stay.
    if (!loggedBadPlacement)
        DebugLog("[Debug]: camera mode %d placed the view nowhere; the last good view is kept\n", mode);
    loggedBadPlacement = true;
    resetStatics = true;
    // Before the first good placement there is nothing to restore, so a fixed view from the origin
    // along +y stands in.
    if (hasGoodPlacement) {
        source = goodSource;
        front = goodFront;
        up = goodUp;
        fov = goodFov;
    } else {
        source = CVector(0.0f, 0.0f, 0.0f);
        front = CVector(0.0f, 1.0f, 0.0f);
        up = CVector(0.0f, 0.0f, 1.0f);
        fov = 70.0f;
    }
}

void CCam::AdjustNearClipForNearbyPeds()
{
    CameraServices& services = CameraServices_Get();
    CEntity* ped = services.LocalPlayerPed();
    CVector position;
    int32_t state = 0;
    bool present = false;
    if (!ped || !gCamera.rwCamera || !services.FirstNearbyPed(ped, position, state, present))
        return;
    if (!present || state == 55)
        return;
    const CVector& forward = gCamera.matrix.up;
    const float viewHeading = AngleFromXY(forward.x, forward.y);
    const float dx = position.x - gCamera.renderPosition.x;
    const float dy = position.y - gCamera.renderPosition.y;
    float off = AngleFromXY(dx, dy) - viewHeading;
    // The half-circle test needs the short way round: headings 0.1 and 6.2 are about 0.18 apart,
    // not 6.1.
    WrapAngle(off);
    const float distance = std::sqrt(dx * dx + dy * dy);
    // For a ped ahead within 1.25 on the ground, the plane is set 0.35 nearer than the ped: 1.0
    // gives 0.65, and 0.3 gives the floor of 0.05. Otherwise the plane is left as it is.
    if (std::fabs(off) < 3.14159265f / 2.0f && distance < 1.25f)
        RwCameraSetNearClipPlane(gCamera.rwCamera, std::fmax(distance - 0.35f, 0.05f));
}
