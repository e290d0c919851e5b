// The view of the player on foot (mode 4) and the server's fixed view (mode 15).
//  1. Shared state and registration
//  2. Follow ped
//  3. Fixed

#include <cmath>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/GameSettings.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/world/Entity.h"

// ---- 1. Shared state and registration ----

namespace {

constexpr float kFollowPi = 3.14159265358979f;
// Radians, about 89 degrees down and 45 up. Stopping short of 90 keeps cos(alpha) above zero, so
// the view line has a horizontal part to take a heading from.
constexpr float kFollowLowestPitch = -1.553343f;
constexpr float kFollowHighestPitch = 0.7853982f;

// Shared by every record that runs mode 4.
struct FollowPedState {
    float distance = 0.0f, distanceSpeed = 0.0f;  // the sprung distance D
    CVector farPoint{0.0f, 0.0f, 0.0f};           // A, at the far radius
    CVector nearPoint{0.0f, 0.0f, 0.0f};          // B, at the camera distance
    float betaSpeed = 0.0f, alphaSpeed = 0.0f;
    // Time steps left in which the wanted pitch stays at the current one after a touch.
    float lookHoldTimer = 0.0f;
    bool model412Latch = false;
    // Outside the range of the view's angles, so step 14 finds no match on the first frame.
    float lastBeta = -9999.0f, lastAlpha = -9999.0f;
};
FollowPedState gFollowPed;

// An entity's heading: the angle that turns +y onto its direction.
float FollowHeading(const CVector& v) { return std::atan2(-v.x, v.y); }

float FollowClamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

void FollowPedProcessor(CCam& cam, CVector& target, float) { cam.Process_FollowPed(target); }
void FixedProcessor(CCam& cam, CVector& target, float) { cam.Process_Fixed(target); }

}  // namespace

// The next frame finds distance 0 and starts the spring at its goal. A and B sit at the origin
// until step 8 places them round the player.
void CCam_ResetFollowPedState() { gFollowPed = FollowPedState{}; }

void CCam_RegisterBuiltInProcessors()
{
    CCam_SetProcessor(4, FollowPedProcessor);
    CCam_SetProcessor(15, FixedProcessor);
    CCam_RegisterChaseProcessors();
    CCam_RegisterAimViewProcessors();
    CCam_RegisterSightProcessors();
    CCam_RegisterVehicleViewProcessors();
    CCam_RegisterDebugViewProcessors();
    CCam_RegisterArrestViewProcessors();
    CCam_RegisterOnFootViewProcessors();
}

// ---- 2. Follow ped ----

void CCam::Process_FollowPed(const CVector& target)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    CameraServices& services = CameraServices_Get();
    CEntity* ped = targetEntity;
    CPad* pad = CPad::GetPad(0);
    FollowPedState& st = gFollowPed;
    const float dt = CTimer::GetTimeStep();
    const bool firstFrame = resetStatics;
    const CVector velocity = services.MoveSpeed(ped);
    // The matrix's up row is the ped's forward direction, not its vertical.
    const CVector& pedForward = ped->m_matrix.up;

    // 1. Look keys.
    const bool lookBehindKey = pad->GetLookBehind();
    const bool lookKeyHeld = lookBehindKey || pad->IsButton19Held() || pad->GetLookLeft() || pad->GetLookRight();
    const bool lookFree = !lookKeyHeld && lookDirection == 3;

    // 2. Task heading.
    float touchX = 0.0f, touchY = 0.0f;
    const bool touchEnabled = services.TouchLookDelta(touchX, touchY);
    bool taskHeading = false;
    int32_t variant = 0, animation = 0;
    if (services.PedSimpleTask2(ped, variant, animation)) {
        if (gCamera.rwCamera)
            RwCameraSetNearClipPlane(gCamera.rwCamera, 0.05f);
        // A sideways touch drops the task heading for this frame. With it, step 9 follows the
        // ped's own heading and step 12 turns at a quarter of the usual limit.
        if (touchX == 0.0f)
            taskHeading = variant == 1 || variant == 2 ||
                          (variant == 4 && (pad->GetWalkAxisX() != 0 || animation == 351));
    }

    // 3. Pitch offset and far radius.
    const int32_t carLevel = gCamera.carZoomLevel;
    // Radians. Step 9 takes it off the pitch and step 16 adds it back, so a still player keeps the
    // pitch: at offset 0.1 and alpha -0.1 the far point lies level, f.z is 0 and the wanted pitch
    // is -0.1 again.
    const float offset = carLevel == 1 ? 0.12f : carLevel == 2 ? 0.1f : carLevel == 3 ? 0.065f : 0.0f;
    const float farRadius = std::fmax(st.distance, carLevel == 1 ? 9.75f : 15.0f);

    // 4. Distance spring.
    float goal = 1.0f;
    const int32_t pedLevel = gCamera.pedZoomLevel;
    const int32_t state = services.PedState(ped);
    if (pedLevel == 1)
        goal = 3.0f * (state == 56 || state == 58 ? followTuning[9] : followTuning[5]);
    else if (pedLevel == 2)
        goal = 3.0f * followTuning[9];
    else if (pedLevel == 3)
        goal = 3.0f * followTuning[13];
    // A spring that never ran (the first view of the player) starts at its goal: the view
    // does not open inside the player and pull out.
    if (st.distance == 0.0f) {
        st.distance = goal;
        st.distanceSpeed = 0.0f;
    }
    // The wanted speed is a fifth of the gap. With goal 6, distance 5 and dt 1, e is 0.2, the
    // speed rises from 0 to 0.014 and the distance becomes 5.014. The check below stops a long
    // frame from carrying the speed past e.
    const float e = 0.2f * (goal - st.distance);
    st.distanceSpeed += 0.07f * dt * (e - st.distanceSpeed);
    if ((e < 0.0f && st.distanceSpeed < e) || (e > 0.0f && st.distanceSpeed > e))
        st.distanceSpeed = e;
    st.distance += st.distanceSpeed * std::fmin(dt, 10.0f);
    maxDistance = st.distance;
    minDistance = 3.5f;

    // 5. Field of view: wider while running.
    if (firstFrame) {
        fov = 70.0f;
    } else {
        const float s = DotProduct(velocity, pedForward);
        if (s > 0.4f)
            fov += (s - 0.4f) * dt;
        // The excess over 70 shrinks by 2% a step while running adds to it, so it settles: at s
        // 0.5 and dt 1 it stops near 4.9.
        if (fov > 70.0f)
            fov = 70.0f + (fov - 70.0f) * std::pow(0.98f, dt);
        fov = FollowClamp(fov, 70.0f, 100.0f);
    }

    // 6. Look-around requests.
    if (lookBehindKey && (lookDirection == 3 || !lookedBehind))
        gCamera.headingResetPending2 = true;
    if (!lookKeyHeld && lookDirection != 3)
        gCamera.headingResetPending = true;

    // 7. The point looked at.
    const CVector t = target + CVector(0.0f, 0.0f, 0.6f);

    // 8. Re-seed.
    if (resetStatics || gCamera.headingResetPending || gCamera.headingResetPending2) {
        resetStatics = resetStaticsAim = false;
        visibilityCheckDue = true;
        // The orbit angle points from the player to the camera, opposite to the heading: for a ped
        // facing +y the heading is 0, beta is -pi/2 and the camera stands towards -y. The extra pi
        // puts it in front, looking back.
        orbitBeta = FollowHeading(pedForward) - kFollowPi / 2.0f + (gCamera.headingResetPending2 ? kFollowPi : 0.0f);
        orbitAlphaSpeed = orbitBetaSpeed = 0.0f;
        orbitDistance = 1000.0f;
        const CVector dir(std::cos(orbitBeta), std::sin(orbitBeta), 0.0f);
        st.farPoint = t + dir * farRadius;
        st.nearPoint = t + dir * st.distance;
        orbitAlpha = -offset;
    }

    // 9. Wanted angles.
    CVector f = t - st.farPoint;
    f.Normalise();
    float c = (taskHeading ? services.PedHeading(ped) : FollowHeading(f)) - kFollowPi / 2.0f;
    if (c < -kFollowPi)
        c += 2.0f * kFollowPi;
    float w = c;
    if (std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y) > 0.02f)
        w = FollowHeading(velocity) - kFollowPi / 2.0f;
    while (w > c + kFollowPi)
        w -= 2.0f * kFollowPi;
    while (w < c - kFollowPi)
        w += 2.0f * kFollowPi;
    // Only movement across the view line pulls the view round; running straight away leaves k at
    // 0. At 0.2 across and dt 1, k is 0.03, so a difference of 1 radian shifts the wanted angle by
    // 0.03.
    const CVector across = velocity - f * DotProduct(velocity, f);
    const float k = std::fmin(0.15f * dt * across.Magnitude(), 1.0f);
    float wanted = c + FollowClamp((w - c) * k, -0.1f * dt, 0.1f * dt);
    if (wanted > orbitBeta + kFollowPi)
        wanted -= 2.0f * kFollowPi;
    else if (wanted < orbitBeta - kFollowPi / 2.0f)
        wanted += 2.0f * kFollowPi;
    float dist = st.distance;
    // Running at the camera shortens the gap to last frame's near point, and the view lets the
    // player close in to 10 units: distance 12 with a gap of 11.5 gives 11.5, a gap of 9 gives 10.
    const float nearGap = (t - st.nearPoint).Magnitude();
    if (nearGap < st.distance && st.distance > 10.0f)
        dist = std::fmax(nearGap, 10.0f);
    // Rounding can leave f.z just past 1, where asin gives no number.
    float a = FollowClamp(std::asin(FollowClamp(f.z, -1.0f, 1.0f)) - offset, kFollowLowestPitch, kFollowHighestPitch);

    // 10. Touch look.
    float yawInput = 0.0f, pitchInput = 0.0f;
    if (gbPlayerCameraOption && !pad->disabled && lookFree) {
        if ((touchX != 0.0f || touchY != 0.0f) && touchEnabled && dt > 0.0f) {
            const float h = gCameraSensitivityX;
            yawInput = (0.5f + 0.5f * GameSettings::camSensX) * (-3.0f * touchX / dt) * fov / 80.0f * h;
            pitchInput = (0.5f + 0.5f * GameSettings::camSensY) * (3.0f * touchY / dt) * fov / 80.0f * h;
            orbitBetaSpeed = orbitAlphaSpeed = 0.0f;
            st.lookHoldTimer = 50.0f;
            a = orbitAlpha;
        } else if (st.lookHoldTimer > 0.0f) {
            st.lookHoldTimer = std::fmax(st.lookHoldTimer - dt, 0.0f);
            orbitBetaSpeed = orbitAlphaSpeed = 0.0f;
            a = orbitAlpha;
        }
    }
    // The pitch step follows the wanted pitch as the touch look left it.
    const float dA = FollowClamp((a - orbitAlpha) / 2.0f, -dt, dt);

    // 11. Ped model 412 levels its pitch.
    if (ped->m_modelIndex == 412) {
        // The latch holds only while gLastProcessedMode is 18; otherwise the pitch is measured
        // afresh. At offset 0.1 and alpha 0.1 the gap is 0.2, and -0.01 replaces the pitch input.
        if (!(gLastProcessedMode == 18 && st.model412Latch)) {
            st.model412Latch = false;
            if (std::fabs(offset + orbitAlpha) > 0.05f)
                pitchInput = (-offset - orbitAlpha) * 0.05f;
            else
                st.model412Latch = true;
        }
    }

    // 12. Beta.
    const float limit = taskHeading ? 0.05f : 0.2f;
    // Dividing by dt asks for the whole gap within this frame; the floor of 1 keeps a very short
    // frame from inflating the rate.
    const float rate = FollowClamp((wanted - orbitBeta) / std::fmax(dt, 1.0f) + 0.8f * yawInput, -limit, limit);
    // As a power of dt the smoothing does not depend on frame length: two steps of 1 keep 0.7225
    // of the speed, as does one of 2.
    const float keep = std::pow(0.85f, dt);
    st.betaSpeed = keep * st.betaSpeed + (1.0f - keep) * rate;
    if (std::fabs(st.betaSpeed) < 0.0001f)
        st.betaSpeed = 0.0f;
    orbitBeta += dt * st.betaSpeed;
    if (taskHeading && std::fabs(orbitBeta - wanted) < 0.05f)
        orbitBeta = wanted;
    // The bound limits WrapAngle to four turns; a finite beta then ends in [0, 2 pi).
    orbitBeta = FollowClamp(orbitBeta, -25.0f, 25.0f);
    WrapAngle(orbitBeta);
    if (orbitBeta < 0.0f)
        orbitBeta += 2.0f * kFollowPi;

    // 13. Alpha.
    float p = 0.8f * pitchInput;
    if (a < orbitAlpha && nearGap >= dist && services.PedCounterByte(ped) >= 2)
        p += (a - orbitAlpha) * 0.075f;
    // This speed does not move alpha here: it tilts the far point in step 16 and comes back
    // through next frame's f.z.
    st.alphaSpeed = FollowClamp(keep * st.alphaSpeed + (1.0f - keep) * p, -2.0f * limit, 2.0f * limit);
    if (std::fabs(st.alphaSpeed) < 0.0001f)
        st.alphaSpeed = 0.0f;
    orbitAlpha += dA;
    if (orbitAlpha < kFollowLowestPitch || orbitAlpha > kFollowHighestPitch) {
        orbitAlpha = FollowClamp(orbitAlpha, kFollowLowestPitch, kFollowHighestPitch);
        orbitAlphaSpeed = 0.0f;
    }

    // 14. Steadiness.
    if (std::fabs(orbitAlpha - st.lastAlpha) < 0.0001f)
        orbitAlpha = st.lastAlpha;
    if (std::fabs(orbitBeta - st.lastBeta) < 0.0001f)
        orbitBeta = st.lastBeta;
    st.lastAlpha = orbitAlpha;
    st.lastBeta = orbitBeta;

    // 15. Placement.
    const float ca = std::cos(orbitAlpha);
    // Runs from the camera to the player: alpha -0.1 at distance 5 puts the camera about 0.5 above
    // t.
    front = CVector(-ca * std::cos(orbitBeta), -ca * std::sin(orbitBeta), std::sin(orbitAlpha));
    BuildUpVector();
    gCamera.headingResetPending = gCamera.headingResetPending2 = false;
    source = t - front * dist;
    targetPoint = t;

    // 16. Predicted points for the next frame.
    const float ap = offset + orbitAlpha + dt * st.alphaSpeed;
    const CVector dir(std::cos(ap) * std::cos(orbitBeta), std::cos(ap) * std::sin(orbitBeta), -std::sin(ap));
    // Stored before the obstacle step, so a camera pulled in by a wall does not disturb next
    // frame's follow.
    st.farPoint = t + dir * farRadius;
    st.nearPoint = t + dir * dist;

    // 17. Obstacles.
    if (lookFree)
        gCamera.PullInFromObstacles(t, fov, source, ped);

    // 18. Final vectors.
    gCamera.headingResetPending = gCamera.headingResetPending2 = false;
    front = t - source;
    BuildUpVector();
}

// ---- 3. Fixed ----

void CCam::Process_Fixed(const CVector& target)
{
    lookDirection = 3;
    source = fixedSource;
    targetPoint = target;
    front = target - source;
    if (front.MagnitudeSqr() > 0.0f)
        front.Normalise();
    // The offset leans the view: (1, 0, 0) tilts its upright 45 degrees towards +x, zero leaves it
    // vertical.
    CVector worldUp = CVector(0.0f, 0.0f, 1.0f) + fixedUpOffset;
    worldUp.Normalise();
    CVector right = CrossProduct(front, worldUp);
    right.Normalise();
    up = CrossProduct(right, front);
    fov = 70.0f;

    float level = 0.0f;
    // The water hooks may be unset, and level is read only once its hook has answered true.
    if (!ms_water.level || !ms_water.colour || !ms_water.level(source, &level) || source.z >= level)
        return;
    float rgb[3] = {0.0f, 0.0f, 0.0f};
    ms_water.colour(rgb);
    float c[3] = {std::trunc(rgb[0]), std::trunc(rgb[1]), std::trunc(rgb[2])};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // Scales the three parts together, which keeps the hue: (30, 40, 0) has length 50 and becomes
    // (6, 8, 0).
    if (length > 10.0f)
        for (float& v : c)
            v *= 10.0f / length;
    gCamera.SetScreenFilter(static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2]), 20, 2);
}
