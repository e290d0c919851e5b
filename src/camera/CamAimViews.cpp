// The third-person aiming views of the player on foot: free aim over the right shoulder
// (mode 46), on a string like the chase view's, and the short close-aim orbit (modes 34
// and 44). Both turn the ped to face where the view looks.
//  1. Shared helpers and state
//  2. Free aim
//  3. Close aim

#include <cmath>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/GameSettings.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/world/Entity.h"

// ---- 1. Shared helpers and state ----

namespace {

constexpr float kAimViewPi = 3.14159265358979f;
// Angles here are in radians: this is 45 degrees up, and the next limit, 89 degrees, is stored
// positive and negated where it is used.
constexpr float kFreeAimHighest = 0.7853982f;
constexpr float kFreeAimLowest = 1.553343f;
// Carries its own sign, about 89.5 degrees down, so it goes into the clamp as it stands.
constexpr float kCloseAimLowest = -1.5620697f;

// What free aim carries from frame to frame. The two points are laid along the view at the end of
// one run and read early in the next, so the slope between them and the moved ped tells how the
// pitch should follow.
struct FreeAimState {
    CVector farPoint{0.0f, 0.0f, 0.0f};
    CVector nearPoint{0.0f, 0.0f, 0.0f};
    bool distanceSeeded = false;
    float distance = 0.0f, distanceSpeed = 0.0f;
    float headingRate = 0.0f, pitchRate = 0.0f;
    // Time left in which the string may not pull the pitch; a touch sets it to 50 and idle frames
    // run it down by the time step.
    float holdTimer = 0.0f;
    // Far outside the range of the angles, so the anti-jitter test cannot match on the first frame
    // after a reset.
    float lastHeading = -9999.0f, lastPitch = -9999.0f;
    bool model412Latch = false;
};
FreeAimState gFreeAim;

float AimClamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }
// Zero lies along +y and the angle grows anticlockwise, while orbitBeta is measured from +x.
// Taking off a quarter turn gives the orbit angle behind a facing: +y gives heading 0, orbit angle
// -pi/2 and direction (0, -1).
float AimHeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }


// The fade lets the ped turn: not fully faded, and not fading out past half.
bool AimFadeLetsPedTurn()
{
    // Alpha up to 100 passes in either direction, 101 to 249 only while the fading direction is
    // not 0, and 250 or more never.
    return gFadeColour.alpha < 250 && !(gCamera.GetFadingDirection() == 0 && gFadeColour.alpha >= 101);
}

// Turns the camera's target ped to heading (current and wanted) and its matrix with it.
void AimTurnPed(float heading)
{
    CEntity* ped = gCamera.targetEntity;
    if (!ped || !ped->IsPed())
        return;
    CameraServices_Get().SetPedHeading(ped, heading);
    // The heading and the matrix hold the same direction separately, so both change together;
    // setting one alone would leave them disagreeing.
    ped->m_matrix.SetRotateZKeepPos(heading);
    ped->m_matrix.UpdateRW();
}

void FreeAimProcessor(CCam& cam, CVector& target, float) { cam.Process_FreeAim(target); }
void CloseAimProcessor(CCam& cam, CVector& target, float heading) { cam.Process_CloseAim(target, heading); }

}  // namespace

void CCam_ResetAimViewState() { gFreeAim = FreeAimState{}; }

void CCam_RegisterAimViewProcessors()
{
    CCam_SetProcessor(46, FreeAimProcessor);
    CCam_SetProcessor(34, CloseAimProcessor);
    CCam_SetProcessor(44, CloseAimProcessor);
}

// ---- 2. Free aim ----

void CCam::Process_FreeAim(const CVector& targetIn)
{
    // Leaves before resetStatics or the pending heading requests are touched, so they still stand
    // when a ped is followed again.
    if (!targetEntity || !targetEntity->IsPed())
        return;
    CameraServices& services = CameraServices_Get();
    CEntity* ped = targetEntity;
    CPad* pad = CPad::GetPad(0);
    FreeAimState& st = gFreeAim;
    const float dt = CTimer::GetTimeStep();
    const CMatrix& m = ped->m_matrix;

    // 1. Field of view and offsets by the weapon.
    const int32_t weapon = services.PedWeaponType(ped);
    // The field of view also scales the touch input below, so a narrower view turns more slowly:
    // 32 gives a factor of 0.4 where 67 gives about 0.84.
    float wantedFov = 67.0f, height = 0.52f, shoulder = 0.2f;
    if (weapon == 33)
        wantedFov = 32.0f, height = 0.6f, shoulder = 0.3f;
    else if (weapon == 31)
        wantedFov = 52.0f, height = 0.56f, shoulder = 0.25f;
    fov = resetStatics ? 70.0f : wantedFov;

    // 2. The shoulder point, drawn in when a wall stands at the shoulder.
    CVector target = targetIn;
    target.z += height;
    bool blocked = false;
    float l = 0.0f;
    {
        CVector hit;
        CEntity* hitEntity = nullptr;
        // The line runs inwards, from one unit out on the right to the ped, so the hit lies on the
        // outer face of whatever stands there. Poles do not count as walls.
        if (services.WorldLineTest(target + m.right, target,
                                   CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kObjects,
                                   ped, hit, hitEntity) &&
            !(hitEntity && hitEntity->IsObject() && IsPoleModel(hitEntity->m_modelIndex))) {
            l = (target - hit).Magnitude();
            if (l < 0.5f) {
                // Both scalings by l reach exactly 1 at l = 0.5, so nothing jumps as the wall
                // comes into range. At l = 0.2 a shoulder of 0.2 shrinks to 0.14.
                shoulder *= l + 0.5f;
                blocked = true;
            }
        }
    }
    // orbitAlpha is still last frame's pitch here; looking up lifts the point a little and looking
    // down lowers it.
    const CVector t = target + m.right * shoulder + m.up * 0.1f + m.at * (0.1f * orbitAlpha);

    // 3. The smoothed distance.
    float base = followTuning[9] * 2.8f;
    if (blocked)
        base *= std::pow(2.0f * l, 1.5f);
    // The first run takes the wanted distance at once; without the seed the view would glide out
    // from 0.
    if (!st.distanceSeeded) {
        st.distance = base;
        st.distanceSeeded = true;
    }
    // The wanted speed is a fifth of the remaining gap, and the real speed eases towards it. The
    // test below stops a long time step from carrying the speed past that value.
    const float v = (base - st.distance) * 0.2f;
    st.distanceSpeed += dt * (v - st.distanceSpeed) * 0.07f;
    if ((v > 0.0f && st.distanceSpeed > v) || (v < 0.0f && st.distanceSpeed < v))
        st.distanceSpeed = v;
    st.distance += std::fmin(dt, 10.0f) * st.distanceSpeed;
    const float farDistance = std::fmax(st.distance, gCamera.carZoomLevel == 1 ? 9.75f : 15.0f);
    maxDistance = st.distance;
    minDistance = 3.5f;
    const int32_t level = gCamera.carZoomLevel;
    const float e = level == 1 ? 0.12f : level == 2 ? 0.1f : level == 3 ? 0.065f : 0.0f;

    // 4. Requests and re-initialisation, as the chase view's.
    const bool lookBehindKey = pad->GetLookBehind();
    const bool lookKeyHeld = lookBehindKey || pad->GetLookLeft() || pad->GetLookRight() || pad->IsButton19Held();
    // Asks for the view from the front when a press begins; the line below asks for the normal
    // view again once the keys are up but the direction has not returned to 3.
    if (lookBehindKey && (lookDirection == 3 || !lookedBehind))
        gCamera.headingResetPending2 = true;
    if (!lookKeyHeld && lookDirection != 3)
        gCamera.headingResetPending = true;
    if (resetStatics || gCamera.headingResetPending || gCamera.headingResetPending2) {
        resetStatics = resetStaticsAim = false;
        visibilityCheckDue = true;
        // Puts the camera behind the ped, or half a turn round, in front of it, for a look-behind
        // request.
        orbitBeta = AimHeadingOf(m.up) - kAimViewPi / 2.0f + (gCamera.headingResetPending2 ? kAimViewPi : 0.0f);
        orbitAlphaSpeed = orbitBetaSpeed = 0.0f;
        orbitDistance = 1000.0f;
        const CVector dir(std::cos(orbitBeta), std::sin(orbitBeta), 0.0f);
        // Both points are laid level, so the slope read in step 5 is 0 and the pitch target comes
        // out as -e, the same value orbitAlpha gets here. The reset frame therefore starts with no
        // pitch correction.
        st.farPoint = t + dir * farDistance;
        st.nearPoint = t + dir * st.distance;
        orbitAlpha = -e;
    }

    // 5. Distance and pitch target from the string.
    CVector f = t - st.farPoint;
    f.Normalise();
    const float dn = (t - st.nearPoint).Magnitude();
    // The camera may ride nearer than the smoothed distance only when that exceeds 10, and then no
    // nearer than 10.
    const float d = (dn < st.distance && st.distance > 10.0f) ? std::fmax(dn, 10.0f) : st.distance;
    // The inner clamp keeps rounding from pushing the argument past 1, where asin gives no number.
    float q = AimClamp(std::asin(AimClamp(f.z, -1.0f, 1.0f)) - e, -kFreeAimLowest, kFreeAimHighest);

    // 6. Touch input.
    float headingInput = 0.0f, pitchInput = 0.0f;
    const float kx = 0.5f * GameSettings::aimCamSensX + 0.5f;
    const float ky = 0.5f * GameSettings::aimCamSensY + 0.5f;
    if (gbPlayerCameraOption && !pad->disabled) {
        float dx = 0.0f, dy = 0.0f;
        const bool enabled = services.TouchLookDelta(dx, dy);
        // The touch movement becomes a rate per time step, because the angles multiply by dt again
        // later. A zero time step gives no input instead of a division by zero.
        const float py = dt > 0.0f ? dy * 1.5f / dt : 0.0f;
        const float hx = dt > 0.0f ? dx * -1.5f / dt : 0.0f;
        if ((py == 0.0f && hx == 0.0f) || !enabled) {
            if (st.holdTimer > 0.0f) {
                orbitAlphaSpeed = orbitBetaSpeed = 0.0f;
                st.holdTimer = std::fmax(st.holdTimer - dt, 0.0f);
                // With the target equal to the current pitch, the downward pull in step 9 does not
                // start while the hold lasts.
                q = orbitAlpha;
            }
        } else {
            orbitAlphaSpeed = orbitBetaSpeed = 0.0f;
            pitchInput = ky * (fov * py / 80.0f) * gCameraSensitivityX;
            headingInput = kx * (fov * hx / 80.0f) * gCameraSensitivityX;
            st.holdTimer = 50.0f;
            q = orbitAlpha;
        }
    }

    // 7. Ped model 412 levels its pitch.
    if (ped->m_modelIndex == 412 && !(gLastProcessedMode == 18 && st.model412Latch)) {
        if (gLastProcessedMode != 18)
            st.model412Latch = false;
        if (std::fabs(e + orbitAlpha) > 0.05f)
            pitchInput = (-e - orbitAlpha) * 0.05f;
        else
            st.model412Latch = true;
    }

    // 8. Heading: only the player turns it.
    const float c = std::pow(0.5f, dt);
    // c is the share of the old rate that survives: half at dt = 1, a quarter at dt = 2. The input
    // is clamped before it is blended, so the heading rate stays inside the same bounds.
    st.headingRate = c * st.headingRate + (1.0f - c) * AimClamp(1.1f * headingInput, -0.1f * kx, 0.1f * kx);
    if (std::fabs(st.headingRate) < 0.0001f)
        st.headingRate = 0.0f;
    orbitBeta = AimClamp(orbitBeta + dt * st.headingRate, -25.0f, 25.0f);
    WrapAngle(orbitBeta);
    if (orbitBeta < 0.0f)
        orbitBeta += 2.0f * kAimViewPi;

    // 9. Pitch.
    if (q < orbitAlpha && dn >= d && services.PedCounterByte(ped) >= 2)
        pitchInput += (q - orbitAlpha) * 0.075f;
    st.pitchRate = AimClamp(c * st.pitchRate + (1.0f - c) * pitchInput, -0.07f * ky, 0.07f * ky);
    if (std::fabs(st.pitchRate) < 0.0001f)
        st.pitchRate = 0.0f;
    orbitAlpha += dt * st.pitchRate;
    // Kept from before the limits are applied, because the string is laid with the pitch that was
    // asked for.
    const float pitchUnclamped = orbitAlpha;
    if (orbitAlpha > kFreeAimHighest || orbitAlpha < -kFreeAimLowest) {
        orbitAlpha = AimClamp(orbitAlpha, -kFreeAimLowest, kFreeAimHighest);
        orbitAlphaSpeed = 0.0f;
    }

    // 10. Anti-jitter.
    if (std::fabs(orbitAlpha - st.lastPitch) < 0.0001f)
        orbitAlpha = st.lastPitch;
    if (std::fabs(orbitBeta - st.lastHeading) < 0.0001f)
        orbitBeta = st.lastHeading;
    st.lastPitch = orbitAlpha;
    st.lastHeading = orbitBeta;

    // 11. Placement and the string's points.
    const float ca = std::cos(orbitAlpha);
    // The orbit angles point from the target to the camera, so the horizontal part of the view
    // direction is negated.
    front = CVector(-std::cos(orbitBeta) * ca, -std::sin(orbitBeta) * ca, std::sin(orbitAlpha));
    BuildUpVector();
    source = t - front * d;
    targetPoint = t;
    // Adding e undoes the subtraction in step 5: for a ped that stands still, the next run reads
    // back e + pitch, takes off e and gets the same pitch, so the view does not creep.
    const float a = e + pitchUnclamped;
    const CVector dir(std::cos(a) * std::cos(orbitBeta), std::cos(a) * std::sin(orbitBeta), -std::sin(a));
    st.farPoint = t + dir * farDistance;
    st.nearPoint = t + dir * d;

    // 12. Obstacles.
    gCamera.PullInFromObstacles(t, fov, source, ped);
    gCamera.headingResetPending = gCamera.headingResetPending2 = false;
    // The obstacle test may have moved source, so the view direction is taken again before the ped
    // is turned by it.
    front = t - source;
    BuildUpVector();

    // 13. The ped faces where the view looks, a little left of it for the crosshair.
    if (AimFadeLetsPedTurn() && !(pad->disabled & 32)) {
        // 0.016 of pi is about 2.9 degrees. Beside a wall it shrinks with the square of the gap,
        // as the shoulder offset does too: l = 0.25 leaves a quarter, about 0.7 degrees.
        const float k = blocked ? std::pow(2.0f * l, 2.0f) * 0.016f : 0.016f;
        AimTurnPed(AimHeadingOf(front) - k * kAimViewPi);
    }
}

// ---- 3. Close aim ----

void CCam::Process_CloseAim(const CVector& targetIn, float pedHeading)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    CameraServices& services = CameraServices_Get();
    CPad* pad = CPad::GetPad(0);
    const float dt = CTimer::GetTimeStep();

    // 1. First frame.
    fov = 70.0f;
    // Only the flags are handled here; the orbit angles carry on from the values the record
    // already holds, unless step 7 replaces the heading.
    if (resetStatics) {
        resetStaticsAim = false;
        visibilityCheckDue = true;
        resetStatics = false;
    }

    // 2. The raised target.
    CEntity* vehicle = services.LocalPlayerVehicle();
    const bool inType2 = vehicle && services.VehicleType(vehicle) == 2;
    const CVector t = targetIn + CVector(0.0f, 0.0f, 0.7f);

    // 3. Input, direct with no smoothing.
    float headingInput = 0.0f, pitchInput = 0.0f;
    const bool steerLocked = (pad->disabled & 32) != 0;
    if (!steerLocked) {
        float dx = 0.0f, dy = 0.0f;
        services.TouchLookDelta(dx, dy);
        // A touch gives movement for this frame and is used without dt; the stick gives a rate and
        // is multiplied by it.
        if ((dx != 0.0f || dy != 0.0f) && !pad->disabled) {
            headingInput = dx * -2.5f * gCameraSensitivityX * fov / 80.0f;
            pitchInput = fov * dy * 4.0f * gCameraSensitivityY / 80.0f;
        } else {
            headingInput = dt * (fov * 0.01f * -pad->GetLookAxisX() / 14.0f) / 80.0f;
            pitchInput = dt * (fov * 0.01f * pad->GetLookAxisY() * 3.0f / 70.0f) / 80.0f;
        }
    } else {
        CVector d = source - t;
        d.Normalise();
        // Steers orbitBeta to the angle at which the camera already stands. When the camera is
        // almost straight below the target that angle means little, so the ped's heading is used.
        headingInput = d.z < -0.9f ? pedHeading + kAimViewPi - orbitBeta : std::atan2(d.y, d.x) - orbitBeta;
    }

    // 4. Level the pitch while steering is locked or the screen fades.
    const uint8_t fade = gFadeColour.alpha;
    if (steerLocked || fade > 200 || (gCamera.GetFadingDirection() == 1 && fade > 45)) {
        // Replaces the player's pitch. Outside the band it moves 0.05 a frame, inside it lands on
        // -0.22 at once: from -0.5 it takes five steps to -0.25, then settles.
        if (orbitAlpha < -0.27f)
            pitchInput = 0.05f;
        else if (orbitAlpha > -0.17f)
            pitchInput = -0.05f;
        else
            pitchInput = -0.22f - orbitAlpha;
    }

    // 5 and 6. Angles and distance.
    orbitAlpha += pitchInput;
    orbitBeta += headingInput;
    WrapAngle(orbitBeta);
    orbitAlpha = AimClamp(orbitAlpha, kCloseAimLowest, kFreeAimHighest);
    // Level gives 3.5, 45 degrees up about 2.9 and the lowest pitch about 1.5, so the orbit
    // tightens as the view steepens.
    const float distance = 1.5f + 2.0f * std::cos(orbitAlpha);

    // 7. Heading overrides.
    if (gCamera.pedHeadingFollowsCamera)
        orbitBeta = presetBeta;
    // Later tests win over earlier ones, so a type 2 vehicle overrides the preset heading and both
    // requests.
    if (gCamera.headingResetPending)
        orbitBeta = gCamera.playerHeadingAtSwitch + kAimViewPi;
    if (gCamera.headingResetPending2)
        orbitBeta = gCamera.playerHeadingAtSwitch;
    if (inType2)
        orbitBeta = pedHeading;

    // 8. Placement, beside and under the view line.
    const float ca = std::cos(orbitAlpha);
    front = CVector(-std::cos(orbitBeta) * ca, -std::sin(orbitBeta) * ca, std::sin(orbitAlpha));
    source = t - front * distance;
    targetPoint = t;
    // Points to the right of the view, so the camera ends up 0.5 right and 0.1 down while
    // targetPoint stays on the ped.
    CVector side = CrossProduct(front, up);
    side.Normalise();
    source = source + side * 0.5f + up * -0.1f;

    // 9. Line test from the target.
    const uint32_t kinds = CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kPeds |
                           CameraServices::kObjects;
    CameraPullInFromTarget(t, source, kinds, targetEntity, distance, nullptr);

    // 10. The near-plane sphere.
    const float r = std::tan(fov * kAimViewPi / 360.0f) * Hud_GetScreenAspect() * 1.1f;
    CVector axis = t - source;
    axis.Normalise();
    // A contact shortens the near clip or moves the camera, so the test is repeated, at most six
    // times.
    for (int32_t i = 0; i < 6; ++i) {
        const float n = CameraNearClip();
        CVector contact, normal;
        CEntity* touched = nullptr;
        if (!services.WorldSphereTest(source + axis * n, r * n,
                                      CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kObjects,
                                      targetEntity, contact, normal, touched))
            break;
        const CVector w = contact - source;
        // The near clip at which the edge of the plane would just reach the contact: with r = 0.8
        // and a contact 0.16 off the axis it is 0.2.
        const float off = (w - axis * DotProduct(w, axis)).Magnitude() / r;
        const float clip = std::fmax(std::fmin(n, off), 0.1f);
        if (clip < n)
            CameraSetNearClip(clip);
        // The exact comparison works because fmax hands back the same 0.1f. At that floor the clip
        // can shrink no more, so the camera moves 30 percent of the way to the target, which
        // leaves the axis unchanged.
        if (clip == 0.1f)
            source = source + (t - source) * 0.3f;
    }

    // 11. Ease back out after a wall.
    const float a = (t - source).Magnitude();
    // Going out is gradual, going in immediate. With 1.0 stored, 3.5 free and dt = 1 the distance
    // becomes 1.2; a shorter free distance is taken over at once, so the camera does not linger
    // inside a wall.
    if (orbitDistance <= a) {
        const float k = std::pow(0.92f, dt);
        orbitDistance = orbitDistance * k + a * (1.0f - k);
        if (a > 0.05f)
            source = t + (source - t) * (orbitDistance / a);
        // Keeps the near plane at least 0.5 short of the target while the camera is close, down to
        // a floor of 0.15.
        const float n = orbitDistance - 0.5f;
        if (n < CameraNearClip())
            CameraSetNearClip(std::fmax(n, 0.15f));
    } else {
        orbitDistance = a;
    }

    // 12. Final vectors.
    gCamera.headingResetPending = gCamera.headingResetPending2 = false;
    front = t - source;
    BuildUpVector();

    // 13. The ped faces the view.
    if (AimFadeLetsPedTurn() && !steerLocked)
        AimTurnPed(AimHeadingOf(front));
}
