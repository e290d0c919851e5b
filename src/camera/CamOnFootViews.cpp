// The special views of the player on foot, each chosen by the mode selection for one
// situation: over the water (mode 23), beside the close target (28), the death view
// (29), the close fixed view (35), the fight (36) and the landmark (38).
//  1. Shared helpers and state
//  2. Over the water
//  3. Close target
//  4. Death view
//  5. Close fixed view
//  6. Fight
//  7. Landmark

#include <cmath>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"

// ---- 1. Shared helpers and state ----

namespace {

// Each method places the eye (source), sets the point looked at and derives front and up from the
// two. Registration ties each view to its mode number through a small adapter. The close target,
// death and fight views treat resetStatics as a first-frame flag and clear it once their starting
// values are set. Those three and the close fixed view pass the eye through KeepViewClear, while
// the water view makes its own line test and the landmark view makes none. The landmark timer and
// the death view's start time live outside CCam, so they have a separate reset.
constexpr float kFootPi = 3.14159265358979f;
constexpr float kFootDegree = kFootPi / 180.0f;
constexpr uint32_t kFootSolidKinds =
    CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kObjects;

// The landmark view's hysteresis (time steps): positive holds the outward view, negative
// the inward one.
float gLandmarkTimer = 0.0f;

CVector FootNormalised(CVector v)
{
    v.Normalise();
    return v;
}

// front towards lookAt from source, world up, right, up across them.
void FootRebuildFrame(CCam& cam, const CVector& lookAt)
{
    cam.front = lookAt - cam.source;
    // Looking straight up or down, front would be parallel to world up and their cross product
    // zero, leaving no right vector. The nudge gives it a tiny horizontal part.
    if (cam.front.x == 0.0f && cam.front.y == 0.0f)
        cam.front.x = cam.front.y = 0.0001f;
    cam.front.Normalise();
    const CVector right = FootNormalised(CrossProduct(cam.front, CVector(0.0f, 0.0f, 1.0f)));
    // No normalising is needed here, since right and front are perpendicular unit vectors.
    cam.up = CrossProduct(right, cam.front);
}

// Eases speed towards wanted by (wanted - speed) x rate, never past wanted.
void FootChaseSpeed(float& speed, float wanted, float rate)
{
    // The rate already contains the time step, so a long frame can push it above 1; the speed then
    // lands on wanted instead of overshooting.
    const float step = (wanted - speed) * rate;
    speed = std::fabs(step) > std::fabs(wanted - speed) ? wanted : speed + step;
}

// Adapters to the one processor signature: only the fight uses the heading, and the death view
// finds its own target.
void WaterViewProcessor(CCam& cam, CVector& target, float) { cam.Process_PlayerInWater(target); }
void CloseTargetProcessor(CCam& cam, CVector& target, float) { cam.Process_CloseTarget(target); }
void DeathViewProcessor(CCam& cam, CVector&, float) { cam.Process_DeathView(); }
void CloseFixedProcessor(CCam& cam, CVector& target, float) { cam.Process_CloseFixed(target); }
void FightProcessor(CCam& cam, CVector& target, float heading) { cam.Process_Fight(target, heading); }
void LandmarkProcessor(CCam& cam, CVector& target, float) { cam.Process_Landmark(target); }

}  // namespace

void CCam_RegisterOnFootViewProcessors()
{
    CCam_SetProcessor(23, WaterViewProcessor);
    CCam_SetProcessor(28, CloseTargetProcessor);
    CCam_SetProcessor(29, DeathViewProcessor);
    CCam_SetProcessor(35, CloseFixedProcessor);
    CCam_SetProcessor(36, FightProcessor);
    CCam_SetProcessor(38, LandmarkProcessor);
}

void CCam_ResetSpecialViewState()
{
    // Process_Landmark never looks at resetStatics, so a hold left in this timer would carry over
    // into the next use of the view.
    gLandmarkTimer = 0.0f;
    gCamera.deathViewStartTime = 0;
    CameraArrest_ResetState();
    CameraDebugViews_ResetState();
}

// ---- 2. Over the water ----

void CCam::Process_PlayerInWater(const CVector& target)
{
    fov = 70.0f;
    source = waterViewPoint + CVector(0.0f, 0.0f, 4.0f);
    CVector hit;
    CEntity* hitEntity = nullptr;
    // The test runs from the target outwards, so the hit is the obstacle nearest the target and
    // the eye stops on the target's side of it.
    if (CameraServices_Get().WorldLineTest(target, source, CameraServices::kBuildings | CameraServices::kObjects,
                                           nullptr, hit, hitEntity))
        source = hit;
    targetPoint = target;
    FootRebuildFrame(*this, target);
}

// ---- 3. Close target ----

void CCam::Process_CloseTarget(const CVector& target)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    fov = 70.0f;
    // Zoom sets both distance and height: a pedZoom of 1 gives 4.5 out and 1.85 up. The height is
    // held at 0 or more for small distances.
    const float c = 0.5f * gCamera.pedZoom + 4.0f;
    const float e = std::fmax(c - 2.65f, 0.0f);
    const CVector& s = gCamera.subjectPoint;
    float a = AngleFromXY(s.x - target.x, s.y - target.y);
    WrapAngle(a);
    // The flip belongs to the first frame alone; repeated each frame, it would throw the view from
    // side to side.
    if (resetStatics) {
        // The view goes to the side away from where the subject lies.
        if (a > 0.0f)
            sideAngle = -sideAngle;
        resetStatics = false;
    }
    // In other weapon modes orbitBeta keeps its last value, so the eye stays at a fixed bearing
    // from the target while the subject moves.
    if (gCamera.playerWeaponMode == 11)
        orbitBeta = a + sideAngle;
    source = target + CVector(std::cos(orbitBeta) * c, std::sin(orbitBeta) * c, e);
    targetPoint = target + CVector(0.0f, 0.0f, targetHeightOffset);
    // KeepViewClear writes its result into source, so the wished position is passed as a separate
    // copy.
    const CVector wanted = source;
    gCamera.KeepViewClear(wanted, targetPoint, source, fov);
    FootRebuildFrame(*this, targetPoint);
}

// ---- 4. Death view ----

void CCam::Process_DeathView()
{
    CameraServices& services = CameraServices_Get();
    CEntity* entity = gCamera.targetEntity;
    if (!entity)
        return;
    CVector target = entity->GetPosition();
    if (entity->IsVehicle()) {
        CVector boxMin, boxMax;
        if (services.CollisionBox(entity, boxMin, boxMax))
            target.z += boxMax.z;
    } else if (entity->IsPed()) {
        // If the bone can't be read, target stays at the ped's position.
        CVector spine;
        if (services.PedBonePosition(entity, 1, spine))
            target = spine;
    } else {
        return;
    }
    const CVector& forward = entity->m_matrix.up;
    CVector r = CrossProduct(forward, CVector(0.0f, 0.0f, 1.0f));
    r.z = 0.0f;
    r.Normalise();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const float dt = CTimer::GetTimeStep();

    if (resetStatics) {
        gCamera.deathViewStartTime = now;
        float h = target.z + 2.0f;
        float water = 0.0f;
        // The eye starts at least 1.5 above the water: with the target at 10 and water at 11, 12.5
        // replaces 12.
        if (ms_water.level && ms_water.level(target, &water) && water + 1.5f > h)
            h = water + 1.5f;
        front = CVector(0.0f, 0.0f, -1.0f);
        // World up is useless for a view straight down, so up comes from the body's right vector
        // and points along its horizontal forward direction.
        up = FootNormalised(CrossProduct(r, front));
        source = CVector(target.x, target.y, h);
        resetStatics = false;
    } else {
        // Rises until something is above, sways across the body and tilts with the sway.
        float h = source.z;
        if (!services.SphereTouchesWorld(source + CVector(0.0f, 0.0f, 0.2f), 0.3f, kFootSolidKinds, entity))
            h += 0.04f * dt;
        const float t = static_cast<float>(now - gCamera.deathViewStartTime);
        // The sway reaches 2 units to either side, with a full swing about every 3.8 seconds. The
        // fmin factor grows it from nothing over the first second, so the view doesn't jump at the
        // start.
        const float sway = std::sin(t / 600.0f) * 2.0f * std::fmin(t, 1000.0f) / 1000.0f;
        const CVector p = target + r * sway;
        CVector g(p.x - source.x, p.y - source.y, 0.0f);
        g.Normalise();
        // A blocked sideways step leaves x and y alone, while the rise and the tilt still go on.
        if (!services.SphereTouchesWorld(source + g * 0.2f, 0.3f, kFootSolidKinds, entity)) {
            source.x = p.x;
            source.y = p.y;
        }
        // The cosine runs a quarter swing apart from the sway, so the tilt is greatest as the eye
        // passes the middle. It builds up over two seconds to at most 0.35 sideways per unit down,
        // about 19 degrees.
        const float k = -0.35f * std::cos(t / 600.0f) * std::fmin(t, 2000.0f) / 2000.0f;
        front = FootNormalised(CVector(r.x * k, r.y * k, -1.0f));
        up = FootNormalised(CrossProduct(r, front));
        source.z = h;
    }
    targetPoint = target;
    const CVector wanted = source;
    gCamera.KeepViewClear(wanted, target, source, fov);
    gCamera.lookAtOffsetActive = false;
}

// ---- 5. Close fixed view ----

void CCam::Process_CloseFixed(const CVector& target)
{
    source = fixedSource;
    targetPoint = target + CVector(0.0f, 0.0f, targetHeightOffset);
    // Taken before KeepViewClear may move source, so pulling the eye in doesn't turn the view.
    front = target - source;
    const CVector wanted = source;
    gCamera.KeepViewClear(wanted, target, source, fov);
    front.z += targetHeightOffset;
    if (front.x == 0.0f && front.y == 0.0f)
        front.x = front.y = 0.0001f;
    front.Normalise();
    CVector right = FootNormalised(CrossProduct(front, CVector(0.0f, 0.0f, 1.0f)));
    // The offset tilts up away from a right angle with front, so the other two axes are rebuilt
    // around it. The new right points the opposite way to the first one, and the second cross
    // product cancels that sign, leaving front facing forward.
    up = FootNormalised(CrossProduct(right, front) + fixedUpOffset);
    right = FootNormalised(CrossProduct(up, front));
    front = FootNormalised(CrossProduct(right, up));
    fov = 70.0f;
}

// ---- 6. Fight ----

void CCam::Process_Fight(const CVector& target, float pedHeading)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    fov = 70.0f;
    fightDistance = 3.0f;
    const float dt = CTimer::GetTimeStep();
    const float dtClipped = std::fmin(dt, 10.0f);
    const bool first = resetStatics;

    // 1 and 2. The two sides 125 degrees either way of the ped's heading.
    if (first)
        orbitBeta = AngleFromXY(source.x - target.x, source.y - target.y);
    WrapAngle(pedHeading);
    WrapAngle(orbitBeta);
    const float c1 = pedHeading - 125.0f * kFootDegree;
    const float c2 = pedHeading + 125.0f * kFootDegree;
    // Both differences are wrapped to compare the short way round: with heading 0 and orbit 160
    // degrees, they become -75 and 35, so the +125 side wins.
    float e1 = orbitBeta - c1;
    float e2 = orbitBeta - c2;
    WrapAngle(e1);
    WrapAngle(e2);
    const float nearer = std::fabs(e1) >= std::fabs(e2) ? c2 : c1;
    // The side is stored as a fixed bearing, so the camera doesn't circle with a turning ped until
    // the button picks a side again.
    if (first || CPad::GetPad(0)->IsButton17JustPressed())
        fightSide = nearer;
    if (first) {
        fightPedHeading = pedHeading;
        fightPedHeadingSpeed = 0.0f;
        visibilityCheckDue = true;
        orbitBetaSpeed = 0.0f;
    }

    // 3. The orbit swings to its side.
    float err = fightSide - orbitBeta;
    WrapAngle(err);
    // The wanted speed shrinks with the remaining angle, so the swing slows down as it arrives.
    // For 1 radian left it is 0.015 radians per time step.
    FootChaseSpeed(orbitBetaSpeed, 0.015f * err, 0.007f * dt);
    // The step is capped at 10 so that one long frame can't fling the orbit past its side.
    orbitBeta += orbitBetaSpeed * dtClipped;
    source = target + CVector(std::cos(orbitBeta), std::sin(orbitBeta), 0.0f) * fightDistance;
    // Height is rebuilt from the target each frame before fightRise is added, so the rise never
    // accumulates in source.
    source.z = target.z + 1.0f;

    // 4. The point looked at follows the ped's heading, smoothed.
    float headingErr = pedHeading - fightPedHeading;
    WrapAngle(headingErr);
    FootChaseSpeed(fightPedHeadingSpeed, 0.07f * headingErr, 0.004f * dt);
    fightPedHeading += fightPedHeadingSpeed * dtClipped;
    const CVector lookAt = target + CVector(std::cos(fightPedHeading), std::sin(fightPedHeading), 0.0f) * 0.1f;

    // 5. The rise eases back to its wanted height of 0.
    const float wantedRise = 0.0f;
    // A negative rise is corrected with stronger gains than a positive one, so the eye comes up
    // faster than it sinks.
    if (fightRise < wantedRise)
        FootChaseSpeed(fightRiseSpeed, 0.15f * (wantedRise - fightRise), 0.04f * dt);
    else
        FootChaseSpeed(fightRiseSpeed, 0.08f * (0.0f - fightRise), 0.0175f * dt);
    fightRise += fightRiseSpeed * dtClipped;
    source.z += fightRise;

    // 6.
    targetPoint = lookAt;
    const CVector wanted = source;
    gCamera.KeepViewClear(wanted, lookAt, source, fov);
    FootRebuildFrame(*this, lookAt);
    resetStatics = false;
}

// ---- 7. Landmark ----

void CCam::Process_Landmark(const CVector& target)
{
    const CVector m(474.3f, -1717.6f, 0.0f);
    const float dt = CTimer::GetTimeStep();
    source = CVector(m.x, m.y, target.z);
    // Above 57 the view faces either out from the fixed point m or in towards it, depending on
    // whether the target is within 3.2 of it.
    if (target.z > 57.0f) {
        const CVector d(target.x - m.x, target.y - m.y, 0.0f);
        const float distance = std::sqrt(d.x * d.x + d.y * d.y);
        bool outward;
        if (distance > 3.2f) {
            // Having been near leaves 24 in the timer, so at a step of 1 the outward view lasts 24
            // more frames after moving away. Then -24 is stored, which delays the switch back in
            // the same way.
            outward = gLandmarkTimer > 0.0f;
            if (outward)
                gLandmarkTimer -= dt;
            else
                gLandmarkTimer = -24.0f;
        } else {
            outward = !(gLandmarkTimer < 0.0f);
            if (!outward)
                gLandmarkTimer += dt;
            else
                gLandmarkTimer = 24.0f;
        }
        if (outward) {
            front = FootNormalised(d);
            source = CVector(target.x - front.x * 2.0f, target.y - front.y * 2.0f, target.z);
        } else {
            front = FootNormalised(CVector(m.x - target.x, m.y - target.y, 57.5f - target.z));
            source = CVector(target.x - front.x * 5.0f, target.y - front.y * 5.0f, 57.5f);
        }
    } else {
        // Clearing the hold lets the next climb above 57 choose its view by distance at once.
        gLandmarkTimer = 0.0f;
        source.z = target.z + 4.0f;
        front = FootNormalised(CVector(target.x - m.x, target.y - m.y, -4.0f));
        // The eye backs off 4 units along the line from a point 4 above the target's height over
        // m. With the target at height 30 and 3 out, front is 0.6 across and 0.8 down, giving
        // height 37.2.
        source.z = std::fmin(source.z - 4.0f * front.z, 55.0f);
        source.x = m.x - 4.0f * front.x;
        source.y = m.y - 4.0f * front.y;
        // Front is measured again because the cap at 55 may have lowered the eye off that line.
        front = target - source;
    }
    targetPoint = target;
    // Tilting world up by fixedUpOffset rolls the picture without changing where front points.
    const CVector worldUp = FootNormalised(CVector(0.0f, 0.0f, 1.0f) + fixedUpOffset);
    if (front.x == 0.0f && front.y == 0.0f)
        front.x = front.y = 0.0001f;
    front.Normalise();
    const CVector right = FootNormalised(CrossProduct(front, worldUp));
    up = CrossProduct(right, front);
    fov = 70.0f;
}
