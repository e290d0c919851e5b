// The views through a weapon's sight, from the ped's eyes: the sniper scope and the
// turret sight (modes 7 and 45, which zoom), the rocket sight (mode 8) and the run-about
// sights (modes 39 to 43) in which the ped keeps moving. The ped turns to the view.
//  1. Shared helpers and state
//  2. Sniper and turret scope
//  3. Rocket sight
//  4. Run-about sights

#include <cmath>
#include <initializer_list>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/ControllerConfig.h"
#include "src/core/ControllerNames.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/world/Entity.h"

// ---- 1. Shared helpers and state ----

namespace {

constexpr float kSightPi = 3.14159265358979f;
constexpr float kSightLowest = -1.5620697f;
constexpr float kSightHighest = 1.0471976f;
// Settable data of the scopes: how far the eye sits back and aside while ducking, and
// how fast the turret's near plane grows with its zoom.
float gSightStanceBack = 0.5f;
float gSightStanceSide = 0.18f;
float gSightTurretNearSlope = 0.15f;

struct SightState {
    float zoomGoal = 70.0f;
    bool scopeBlocked = false;
    bool rocketBlocked = false;
    CVector eyeStart{0.0f, 0.0f, 0.0f};
};
SightState gSight;

float SightClamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }


// The ped's eye: its head bone, or a head's height over its position without one.
CVector SightEye(CEntity* ped)
{
    CameraWritePedPose(ped);
    CVector eye;
    if (CameraServices_Get().PedHeadPosition(ped, eye))
        return eye;
    return ped->GetPosition() + ped->m_matrix.at * 0.65f;
}

CVector SightDirection(float pitch, float heading)
{
    return CVector(std::cos(pitch) * std::cos(heading), std::cos(pitch) * std::sin(heading), std::sin(pitch));
}

// Periodic line tests keep the near plane clear of a wall right before the eye.
bool SightViewBlocked(const CCam& cam, const CVector& lookAt)
{
    CameraServices& services = CameraServices_Get();
    const uint32_t kinds = CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kObjects;
    if (!services.LineOfSightClear(lookAt, cam.source, kinds))
        return true;
    for (float side : {0.6108653f, -0.6108653f}) {
        const CVector from = cam.source + SightDirection(cam.orbitAlpha - 0.3490659f, cam.orbitBeta + side) * 3.0f;
        if (!services.LineOfSightClear(from, cam.source, kinds))
            return true;
    }
    return false;
}

// The zoom actions (in 7, out 8) bound to a mouse wheel notch (buttons 4 and 5), and the
// wheel turned this frame: a notch then steps the zoom's goal.
bool SightWheelZoom(const CPad& pad)
{
    const auto onWheel = [](int32_t action) {
        const ControllerBinding& b = gControllerConfig.bindings[action][CONTROLLER_MOUSE];
        return b.order != 0 && (b.key == 4 || b.key == 5);
    };
    if (!onWheel(7) && !onWheel(8))
        return false;
    return pad.currentState.channels[21] != 0 || pad.currentState.channels[22] != 0 || CPad::NewMouse.buttons[4] ||
           CPad::NewMouse.buttons[5];
}

// The field of view eases towards the zoom's goal and stops within half a degree.
void SightEaseZoom(CCam& cam, float dt)
{
    if (std::fabs(gSight.zoomGoal - cam.fov) > 0.5f) {
        const float s = (gSight.zoomGoal - cam.fov) / 2.0f;
        const float step = (s - cam.fovSpeed) * 0.25f * dt;
        cam.fovSpeed = std::fabs(step) > std::fabs(s - cam.fovSpeed) ? s : cam.fovSpeed + step;
        cam.fov += cam.fovSpeed * std::fmin(dt, 10.0f);
    } else {
        cam.fovSpeed = 0.0f;
    }
}

void SniperProcessor(CCam& cam, CVector& target, float) { cam.Process_Sniper(target); }
void RocketProcessor(CCam& cam, CVector& target, float) { cam.Process_Rocket(target); }
void RunAboutProcessor(CCam& cam, CVector&, float heading) { cam.Process_RunAboutSight(heading); }

}  // namespace

void CCam_ResetSightState() { gSight = SightState{}; }

void CCam_RegisterSightProcessors()
{
    CCam_SetProcessor(7, SniperProcessor);
    CCam_SetProcessor(45, SniperProcessor);
    CCam_SetProcessor(8, RocketProcessor);
    for (int32_t mode = 39; mode <= 43; ++mode)
        CCam_SetProcessor(mode, RunAboutProcessor);
}

// The eye, the input and the ped's turn both scopes share; returns the point looked at.
CVector CCam::SightCommon(bool rocket)
{
    CameraServices& services = CameraServices_Get();
    CEntity* ped = targetEntity;
    const float dt = CTimer::GetTimeStep();
    CPad* pad = CPad::GetPad(0);
    const CMatrix& m = ped->m_matrix;

    // 1. First frame.
    if (resetStatics) {
        orbitBeta = services.PedHeading(ped) + kSightPi / 2.0f;
        orbitAlpha = 0.0f;
        entryHeading = orbitBeta;
        (rocket ? gSight.rocketBlocked : gSight.scopeBlocked) = false;
        visibilityCheckDue = true;
        resetStatics = false;
        if (!rocket) {
            fovSpeed = 0.0f;
            gSight.zoomGoal = fov;
        }
    }
    if (rocket)
        fov = 70.0f;

    // 2. The eye, a little behind the head.
    source = SightEye(ped) + CVector(0.0f, 0.0f, 0.1f);
    CVector forward(m.up.x, m.up.y, 0.0f);
    forward.Normalise();
    CVector right(m.right.x, m.right.y, 0.0f);
    right.Normalise();
    const bool stance = services.PedStanceFlag(ped);
    if (rocket) {
        const float k = stance ? 0.8f : 0.19f;
        source = source - CVector(std::cos(entryHeading), std::sin(entryHeading), 0.0f) * k;
    } else if (stance) {
        source = source - forward * gSightStanceBack - right * gSightStanceSide;
    } else {
        source = source - forward * 0.19f;
    }

    // 3. Turning.
    float lx = 0.0f, ly = 0.0f;
    services.TouchLookDelta(lx, ly);
    if (lx != 0.0f || ly != 0.0f) {
        orbitBeta += -3.0f * lx * gCameraSensitivityX * fov / 80.0f;
        orbitAlpha += 4.0f * ly * gCameraSensitivityY * fov / 80.0f;
    } else if (rocket) {
        const float a = pad->GetSteerAxisXDeadZoned();
        const float b = pad->GetSteerAxisYDeadZoned();
        float q = (a / 100.0f) * (a / 100.0f);
        if (a > 0.0f)
            q = -q;
        float r = (b / 150.0f) * (b / 150.0f);
        if (b < 0.0f)
            r = -r;
        orbitBeta += dt * fov * (0.8f * q / 14.0f) / 80.0f;
        orbitAlpha += dt * fov * (r / 14.0f) / 80.0f;
    }
    WrapAngle(orbitBeta);
    orbitAlpha = SightClamp(orbitAlpha, kSightLowest, kSightHighest);
    return source + SightDirection(orbitAlpha, orbitBeta) * 3.0f;
}

void CCam::SightFinish(const CVector& lookAt, bool rocket)
{
    // 6 to 9. The near plane stays clear of walls; the ped faces the view.
    front = lookAt - source;
    front.Normalise();
    source = source + front * 0.4f;
    bool& blocked = rocket ? gSight.rocketBlocked : gSight.scopeBlocked;
    if (visibilityCheckDue)
        blocked = SightViewBlocked(*this, lookAt);
    if (blocked)
        CameraSetNearClip(0.4f);
    else if (mode == 45)
        CameraSetNearClip((gSightTurretNearSlope * (15.0f - std::fmin(fov, 15.0f)) + 1.0f) * 0.9f);
    source = source - front * 0.4f;
    BuildUpVector();
    CEntity* ped = gCamera.targetEntity;
    if (ped && ped->IsPed())
        CameraServices_Get().SetPedHeading(ped, AngleFromXY(front.x, front.y) - kSightPi / 2.0f);
}

// ---- 2. Sniper and turret scope ----

void CCam::Process_Sniper(const CVector&)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    const float dt = CTimer::GetTimeStep();
    CPad* pad = CPad::GetPad(0);
    const CVector lookAt = SightCommon(false);

    // 5. Zoom: the buttons scale the field of view; a wheel notch moves the goal by ten
    // degrees while the zoom actions are bound to the wheel; the goal eases it.
    const bool in = pad->IsButton14Held();
    const bool out = pad->IsButton16HeldB();
    if (SightWheelZoom(*pad)) {
        if (in || out)
            gSight.zoomGoal = out ? fov + 10.0f : fov - 10.0f;
        SightEaseZoom(*this, dt);
    } else if (in || out) {
        const float g = (10000.0f + 255.0f * dt) / 10000.0f;
        fov = out ? fov * g : fov / g;
        gSight.zoomGoal = fov;
        fovSpeed = 0.0f;
    } else {
        SightEaseZoom(*this, dt);
    }
    gCamera.SetScreenFilter(180, 255, 180, 120, 1);
    fov = SightClamp(fov, mode == 45 ? 3.0f : 15.0f, 70.0f);
    SightFinish(lookAt, false);
}

// ---- 3. Rocket sight ----

void CCam::Process_Rocket(const CVector&)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    const CVector lookAt = SightCommon(true);
    SightFinish(lookAt, true);
}

// ---- 4. Run-about sights ----

void CCam::Process_RunAboutSight(float pedHeading)
{
    CameraServices& services = CameraServices_Get();
    const float dt = CTimer::GetTimeStep();
    CPad* pad = CPad::GetPad(0);
    if (mode != 39)
        fov = 70.0f;
    if (!targetEntity)
        return;
    if (!targetEntity->IsPed()) {
        resetStatics = false;
        CameraSetNearClip(0.05f);
        return;
    }
    CEntity* ped = targetEntity;
    const CMatrix& m = ped->m_matrix;

    // 2 and 3. The eye, in the head; the head itself is collapsed so that it never fills
    // the view. The eye's first place is kept for the whole stay.
    CVector eye;
    CMatrix head;
    if (services.PedHeadMatrix(ped, head))
        eye = head.position + head.right * 0.06f + head.up * 0.05f;
    else
        eye = SightEye(ped);
    services.CollapsePedHead(ped);
    if (resetStatics) {
        orbitBeta = entryHeading = services.PedHeading(ped) + kSightPi / 2.0f;
        orbitAlpha = 0.0f;
        visibilityCheckDue = true;
        sightEyePoint = eye;
        gSight.eyeStart = eye;
    }
    (void)pedHeading;

    // 4. The eye leans forward as far as the head moved.
    sightEyePoint.y = eye.y;
    const float mx = eye.x - gSight.eyeStart.x, my = eye.y - gSight.eyeStart.y;
    const float lean = std::sqrt(mx * mx + my * my);
    CVector f(m.up.x, m.up.y, 0.0f);
    f.Normalise();
    source = ped->GetPosition() + f * (1.23f * lean) + CVector(0.0f, 0.0f, 0.59f);

    // 5 and 6. Input: the drag by a fixed amount, the stick squared and by the step.
    float dx = 0.0f, dy = 0.0f;
    services.TouchLookDelta(dx, dy);
    if (dx != 0.0f || dy != 0.0f) {
        orbitBeta += dx * -3.0f * gCameraSensitivityX * fov / 80.0f;
        orbitAlpha += fov * dy * 4.0f * gCameraSensitivityY / 80.0f;
    } else {
        const float u = pad->GetLookAxisX(), v = pad->GetLookAxisY();
        const float su = (u / 100.0f) * (u / 100.0f), sv = (v / 150.0f) * (v / 150.0f);
        orbitBeta += dt * fov / 80.0f * (u > 0.0f ? -su : su) * 0.8f / 14.0f;
        orbitAlpha += dt * fov / 80.0f * (v >= 0.0f ? sv : -sv) / 14.0f;
    }
    WrapAngle(orbitBeta);
    orbitAlpha = SightClamp(orbitAlpha, kSightLowest, kSightHighest);

    // 7. A look limit keeps the view within its half-angle of a side of the ped.
    int32_t side = 0;
    float half = 0.0f;
    if (services.PedLookLimit(ped, side, half) && side >= 0 && side <= 3) {
        static const float kSideOffset[4] = {kSightPi / 2.0f, kSightPi, -kSightPi / 2.0f, 0.0f};
        const float base = std::atan2(-m.up.x, m.up.y) + kSideOffset[side];
        float r = orbitBeta - base;
        WrapAngle(r);
        orbitBeta = base + SightClamp(r, -half, half);
    }

    // 8 to 10. The view, and the ped turned to it.
    front = SightDirection(orbitAlpha, orbitBeta);
    front.Normalise();
    source = source + front * 0.4f;
    BuildUpVector();
    CEntity* target = gCamera.targetEntity;
    if (target && target->IsPed()) {
        const float heading = std::atan2(-front.x, front.y);
        services.SetPedHeading(target, heading);
        target->m_matrix.SetRotateZKeepPos(heading);
        target->m_matrix.UpdateRW();
    }

    // 11. Mode 39 zooms and tints.
    if (mode == 39) {
        const bool in = pad->IsButton14Held();
        const bool out = pad->IsButton16HeldB();
        if (in || out) {
            const float g = (10000.0f + 255.0f * dt) / 10000.0f;
            fov = out ? fov * g : fov / g;
        }
        gCamera.SetScreenFilter(180, 255, 180, 120, 1);
        fov = SightClamp(fov, 15.0f, 70.0f);
    }
    resetStatics = false;
    CameraSetNearClip(0.05f);
}
