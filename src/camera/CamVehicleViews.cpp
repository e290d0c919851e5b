// The behind-vehicle ring view (mode 3), the first-person view on foot and in a vehicle
// (mode 16), and the placed views: the shoulder view towards the subject point (mode 11)
// and the view fastened to a vehicle's side (mode 14).
//  1. Shared helpers and state
//  2. Behind the vehicle
//  3. First person
//  4. Over the shoulder
//  5. Wheel view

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

// ---- 1. Shared helpers and state ----

namespace {

constexpr float kViewPi = 3.14159265358979f;

// First person: the look offset in a vehicle, its smoothed rates and latches.
struct FirstPersonState {
    float lookYaw = 0.0f, lookPitch = 0.0f;
    float yawRate = 0.0f, pitchRate = 0.0f;
    float lookBehind = 0.0f;
    uint32_t lastInputMs = 0;
    bool inVehicle = false;
    bool recentring = false;
};
FirstPersonState gFirstPerson;

// Over the shoulder: its side angle, lowest height and pitch offset (settable data).
float gShoulderDistance = 2.419f;
float gShoulderSide = -0.5235988f;
float gShoulderPitchOffset = -0.0523599f;
float gShoulderLowest = -0.5f;
float gShoulderCurrentSide = 0.5235988f;

float ViewClamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }

// Moves value towards goal by at most step.
void ViewApproach(float& value, float goal, float step)
{
    value = value < goal ? std::fmin(value + step, goal) : std::fmax(value - step, goal);
}

// The head bone's place, or a head's height over the ped without one.
CVector ViewHeadPosition(CEntity* ped)
{
    CVector head;
    if (CameraServices_Get().PedHeadPosition(ped, head))
        return head;
    return ped->GetPosition() + ped->m_matrix.at * 0.65f;
}

// The eye in the head: the head bone's matrix applied to the eye offset (in the bone's
// axes: up the head, ahead, aside), or a head's height over the ped without a head bone.
CVector ViewEye(CEntity* ped, const CVector& offset)
{
    CMatrix head;
    if (CameraServices_Get().PedHeadMatrix(ped, head))
        return head.position + head.right * offset.x + head.up * offset.y + head.at * offset.z;
    return ped->GetPosition() + ped->m_matrix.at * 0.65f;
}

// A rotation of the view's axes: its right, its forward and its up.
CMatrix ViewRotation(const CVector& forward, const CVector& up)
{
    CMatrix r;
    r.right = CrossProduct(forward, up);
    r.up = forward;
    r.at = up;
    r.position = CVector(0.0f, 0.0f, 0.0f);
    return r;
}


void BehindCarProcessor(CCam& cam, CVector& target, float heading) { cam.Process_BehindCar(target, heading); }
void FirstPersonProcessor(CCam& cam, CVector& target, float) { cam.Process_FirstPerson(target); }
void ShoulderProcessor(CCam& cam, CVector& target, float) { cam.Process_PointOverShoulder(target); }
void WheelProcessor(CCam& cam, CVector&, float) { cam.Process_Wheel(); }

}  // namespace

void CCam_ResetVehicleViewState()
{
    gFirstPerson = FirstPersonState{};
    gShoulderCurrentSide = -gShoulderSide;
}

void CCam_RegisterVehicleViewProcessors()
{
    CCam_SetProcessor(3, BehindCarProcessor);
    CCam_SetProcessor(16, FirstPersonProcessor);
    CCam_SetProcessor(11, ShoulderProcessor);
    CCam_SetProcessor(14, WheelProcessor);
}

// ---- 2. Behind the vehicle ----

void CCam::Process_BehindCar(const CVector& t, float heading)
{
    fov = 70.0f;
    if (!targetEntity || !targetEntity->IsVehicle())
        return;
    const CVector p(t.x, t.y, t.z + 0.6f);
    minDistance = 8.5f;
    maxDistance = 9.95f;
    const float dx = t.x - source.x, dy = t.y - source.y;
    horizontalDistance = std::sqrt(dx * dx + dy * dy);
    const float d = std::fmax(horizontalDistance, 0.002f);
    orbitBeta = AngleFromXY(dx, dy);
    // Back on the ring along the camera's own bearing.
    const float ring = d > maxDistance ? maxDistance : d < minDistance ? minDistance : d;
    if (ring != d) {
        const CVector along = horizontalDistance > 0.0f ? CVector(-dx / horizontalDistance, -dy / horizontalDistance, 0.0f)
                                                        : CVector(-std::cos(orbitBeta), -std::sin(orbitBeta), 0.0f);
        source.x = t.x + along.x * ring;
        source.y = t.y + along.y * ring;
    }
    orbitAlpha = 0.4363323f;
    source.z = p.z + maxDistance * 0.42261827f;
    RotateBehindVehicle(p, heading);
    targetPoint = p;
    const CVector wanted = source;
    gCamera.KeepViewClear(wanted, targetPoint, source, fov);
    front = p - source;
    resetStatics = false;
    BuildUpVector();
}

bool CCam::RotateBehindVehicle(const CVector& p, float heading)
{
    CameraServices& services = CameraServices_Get();
    CEntity* vehicle = targetEntity;
    const float dt = CTimer::GetTimeStep();
    const CVector v = services.MoveSpeed(vehicle);
    const CVector& f = vehicle->m_matrix.up;
    const int32_t model = services.ModelIndex(vehicle);
    float gain = 0.15f, rate = 0.007f;
    if (model == 469 || model == 425) {
        if (50.0f * std::sqrt(v.x * v.x + v.y * v.y) > 3.13f)
            heading = AngleFromXY(v.x, v.y);
        gain = 0.1f;
        rate = 0.003f;
    }
    float off = heading - orbitBeta;
    WrapAngle(off);
    if (std::fabs(off) > 0.3490658f && DotProduct(v, f) > 0.02f && !gCamera.transitionActive)
        swingingBehind = true;
    CPad* pad = CPad::GetPad(0);
    if (!pad->GetLookBehind() && !pad->IsButton19Held() && !pad->GetLookLeft() && !pad->GetLookRight() &&
        lookDirection != 3)
        gCamera.headingResetPending = true;
    const bool active = this == &gCamera.ActiveCam();
    const bool lookEnded = gCamera.headingResetPending;
    if (!swingingBehind && !(active && (lookEnded || gCamera.headingResetPending2 || gCamera.pedHeadingFollowsCamera)))
        return false;

    const float r = std::sqrt((p.x - source.x) * (p.x - source.x) + (p.y - source.y) * (p.y - source.y));
    const float s = gain * off;
    const float step = (s - orbitBetaSpeed) * rate * dt;
    orbitBetaSpeed = std::fabs(step) > std::fabs(s - orbitBetaSpeed) ? s : orbitBetaSpeed + step;
    orbitBeta += std::fmin(dt, 10.0f) * orbitBetaSpeed;
    if (active) {
        if (lookEnded)
            orbitBeta = heading;
        if (gCamera.headingResetPending2)
            orbitBeta = heading + kViewPi;
        if (gCamera.pedHeadingFollowsCamera)
            orbitBeta = presetBeta;
    }
    source.x = p.x - r * std::cos(orbitBeta);
    source.y = p.y - r * std::sin(orbitBeta);
    off = heading - orbitBeta;
    WrapAngle(off);
    if (std::fabs(off) < 0.0349066f)
        swingingBehind = false;
    gCamera.headingResetPending = gCamera.headingResetPending2 = false;
    return true;
}

// ---- 3. First person ----

void CCam::Process_FirstPerson(const CVector&)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    CameraServices& services = CameraServices_Get();
    FirstPersonState& st = gFirstPerson;
    CEntity* ped = targetEntity;
    CPad* pad = CPad::GetPad(0);
    const float dt = CTimer::GetTimeStep();
    const uint32_t now = CTimer::GetTimeInMilliseconds();

    // 1 to 3. First frame, near plane and the field of view's goal.
    resetStatics = false;
    if (previousMode != static_cast<int16_t>(mode)) {
        fov = 100.0f;
        st.inVehicle = false;
    }
    CameraSetNearClip(0.03f);
    float goal = 100.0f;
    if (gCamera.firstPersonFreeAim) {
        const int32_t weapon = services.PedWeaponType(ped);
        goal = weapon == 31 ? 85.0f : weapon == 33 ? 65.0f : 100.0f;
    }
    ViewApproach(fov, goal, 3.0f * dt);

    const float pedHeading = services.PedHeading(ped);
    CEntity* vehicle = services.LocalPlayerVehicle();
    // The eye sits ahead in the head, further up it while the ped leans on foot.
    const CVector eyeOffset =
        !vehicle && services.PedPlaysLeanAnim(ped) ? CVector(0.15f, 0.0f, 0.0f) : CVector(0.05f, 0.05f, 0.0f);

    // 4. Getting in and out, or held by its attached record: the view is the head bone's.
    const int32_t state = services.PedState(ped);
    CMatrix head;
    if ((state == 41 || state == 42 || state == 53 || state == 54 || (state >= 56 && state <= 59) ||
         services.PedAttachedHeadView(ped)) &&
        services.PedHeadMatrix(ped, head)) {
        source = head.position + head.right * eyeOffset.x + head.up * eyeOffset.y + head.at * eyeOffset.z;
        front = head.up;
        up = head.right;
        orbitAlpha = 0.0f;
        orbitBeta = pedHeading + kViewPi / 2.0f;
        if (orbitBeta > kViewPi)
            orbitBeta -= 2.0f * kViewPi;
        return;
    }

    // 5. Look input, smoothed.
    const float sx = gCamera.firstPersonFreeAim ? GameSettings::aimCamSensX : GameSettings::camSensX;
    const float sy = gCamera.firstPersonFreeAim ? GameSettings::aimCamSensY : GameSettings::camSensY;
    const float kx = 0.5f + 0.5f * sx, ky = 0.5f + 0.5f * sy;
    float lx = 0.0f, ly = 0.0f;
    services.TouchLookDelta(lx, ly);
    const float step = dt > 0.0f ? dt : 1.0f;
    const float yawInput = ViewClamp(kx * (-lx / step) * fov / 80.0f * gCameraSensitivityX * 1.35f, -0.17f * kx, 0.17f * kx);
    const float pitchInput = ViewClamp(ky * (ly / step) * fov / 80.0f * gCameraSensitivityX * 1.35f, -0.13f * ky, 0.13f * ky);
    const float e = std::pow(2.0f, -dt);
    st.yawRate = e * st.yawRate + (1.0f - e) * yawInput;
    st.pitchRate = e * st.pitchRate + (1.0f - e) * pitchInput;
    if (std::fabs(st.yawRate) < 0.0001f)
        st.yawRate = 0.0f;
    if (std::fabs(st.pitchRate) < 0.0001f)
        st.pitchRate = 0.0f;
    const float dYaw = dt * st.yawRate, dPitch = dt * st.pitchRate;

    if (vehicle) {
        // 6. In a vehicle: the vehicle's view turned by the look offset.
        if (!st.inVehicle) {
            st.inVehicle = true;
            st.lookYaw = st.lookPitch = 0.0f;
        }
        orbitBeta = pedHeading + st.lookYaw + kViewPi / 2.0f;
        if (orbitBeta > kViewPi)
            orbitBeta -= 2.0f * kViewPi;
        orbitAlpha = st.lookPitch;
        const int32_t type = services.VehicleType(vehicle);
        const bool narrow = state == 60 || type == 3 || type == 4;
        if ((pad->GetLookBehind() || st.lookBehind > 0.0f) && !narrow) {
            if (pad->GetLookBehind()) {
                ViewApproach(st.lookYaw, -kViewPi, 0.2f * dt);
                ViewApproach(st.lookPitch, 0.0f, 0.2f * dt);
                st.lookBehind = 1.0f;
            } else {
                ViewApproach(st.lookYaw, 0.0f, 0.2f * dt);
                if (st.lookYaw == 0.0f)
                    st.lookBehind = 0.0f;
            }
        } else {
            st.lookBehind = 0.0f;
            st.lookYaw += dYaw;
            st.lookPitch = ViewClamp(st.lookPitch + dPitch, -0.3490659f, 1.0471976f);
            const float limit = narrow ? kViewPi / 2.0f : kViewPi;
            st.lookYaw = ViewClamp(st.lookYaw, -limit, limit);
        }
        // Rest: two seconds without input bring the look back ahead (behind when reversing).
        const float g = services.VehicleThrottle(vehicle);
        const float deg30 = 0.5235988f, deg50 = 0.8726646f, deg130 = 2.2689280f;
        if (g == 0.0f || lx != 0.0f || ly != 0.0f ||
            (!st.recentring && std::fabs(st.lookPitch) <= deg30 &&
             ((g > 0.0f && std::fabs(st.lookYaw) <= deg50) || (g < 0.0f && st.lookYaw <= -deg130))))
            st.lastInputMs = now;
        if (now - st.lastInputMs >= 2000u) {
            st.recentring = true;
            ViewApproach(st.lookYaw, g > 0.0f ? 0.0f : -kViewPi, 0.2f * dt);
            ViewApproach(st.lookPitch, 0.0f, 0.2f * dt);
            if (st.lookPitch == 0.0f && st.lookYaw == 0.0f && g > 0.0f)
                st.recentring = false;
        }
        // Looking back past the shoulder, the body leans over (not on a helicopter, a
        // plane or a bike).
        if (std::fabs(st.lookYaw) > kViewPi / 2.0f && type != 3 && type != 4 && type != 5) {
            const float amount = std::fmin(std::fabs((std::fabs(st.lookYaw) - kViewPi / 2.0f) / (kViewPi / 2.0f)), 1.0f);
            services.PullPedRootTowards(ped, st.lookYaw < 0.0f ? CVector(0.3f, 0.0f, 0.0f) : CVector(-0.4f, 0.0f, 0.113f),
                                        amount);
        }
        // The view: the vehicle's axes turned by the look's pitch and yaw; the head turns
        // with it and the eye is the head's.
        const CMatrix& m = vehicle->m_matrix;
        const float cy = std::cos(st.lookYaw), sy2 = std::sin(st.lookYaw);
        const float cp = std::cos(st.lookPitch), sp = std::sin(st.lookPitch);
        const CVector localForward(-sy2 * cp, cy * cp, sp);
        const CVector localUp(sy2 * sp, -cy * sp, cp);
        front = m.right * localForward.x + m.up * localForward.y + m.at * localForward.z;
        up = m.right * localUp.x + m.up * localUp.y + m.at * localUp.z;
        front.Normalise();
        up.Normalise();
        services.TurnPedHeadTo(ped, ViewRotation(front, up));
        source = ViewEye(ped, eyeOffset);
        return;
    }

    // 7. On foot: the ped turns with the view.
    float start = st.inVehicle ? orbitBeta : pedHeading + kViewPi / 2.0f;
    st.inVehicle = false;
    orbitBeta = start + dYaw;
    WrapAngle(orbitBeta);
    orbitAlpha = ViewClamp(orbitAlpha + dPitch, -0.8726646f, 1.0471976f);
    // A ped seeking a car's door or a boat is steered by its own seek, not by the view.
    if (state == 6 || state == 7 || state == 24 || state == 25 || state == 40 || state == 41 || state == 45) {
        orbitBeta = pedHeading + kViewPi / 2.0f;
        if (orbitBeta > kViewPi)
            orbitBeta -= 2.0f * kViewPi;
    } else {
        float h = orbitBeta - kViewPi / 2.0f;
        if (h < -kViewPi)
            h += 2.0f * kViewPi;
        services.SetPedHeading(ped, h);
        ped->m_matrix.SetRotateZKeepPos(h);
        CameraWritePedPose(ped);
    }
    // The head turns to the view's pitch about the ped's heading; the eye is the head's.
    const float heading = services.PedHeading(ped);
    const float ca = std::cos(orbitAlpha), sa = std::sin(orbitAlpha);
    const float ch = std::cos(heading), sh = std::sin(heading);
    services.TurnPedHeadTo(ped, ViewRotation(CVector(-sh * ca, ch * ca, sa), CVector(sh * sa, -ch * sa, ca)));
    source = ViewEye(ped, eyeOffset);
    front = CVector(ca * std::cos(orbitBeta), ca * std::sin(orbitBeta), sa);
    BuildUpVector();
}

// ---- 4. Over the shoulder ----

void CCam::Process_PointOverShoulder(const CVector& t)
{
    if (!targetEntity || !targetEntity->IsPed())
        return;
    CameraServices& services = CameraServices_Get();
    const float dt = CTimer::GetTimeStep();
    const CVector s = gCamera.subjectPoint;

    // 1 and 2. Beside and behind the target, facing the subject point.
    fov = 70.0f;
    WrapAngle(orbitBeta);
    resetStatics = false;
    const float a = AngleFromXY(s.x - t.x, s.y - t.y);
    gShoulderCurrentSide = -gShoulderSide;
    orbitBeta = a + kViewPi + gShoulderCurrentSide;
    source = t + CVector(std::cos(orbitBeta), std::sin(orbitBeta), 0.0f) * gShoulderDistance;

    // 3 and 4. The pitch chases the slope to the subject point.
    const float zT = t.z + targetHeightOffset;
    const float h = std::sqrt((s.x - t.x) * (s.x - t.x) + (s.y - t.y) * (s.y - t.y));
    float b = AngleFromXY(std::fmax(h, 6.5f), s.z - zT);
    WrapAngle(b);
    // Riding or standing on something, the pitch follows more slowly.
    const bool linked = services.PedLinkedToVehicleOrObject(targetEntity);
    const float k = linked ? 0.035f : 0.07f, r = linked ? 0.0075f : 0.015f;
    float wanted = -b - orbitAlpha;
    WrapAngle(wanted);
    wanted *= k;
    const float step = (wanted - orbitAlphaSpeed) * r * dt;
    orbitAlphaSpeed = std::fabs(step) > std::fabs(wanted - orbitAlphaSpeed) ? wanted : orbitAlphaSpeed + step;
    orbitAlpha += std::fmin(dt, 10.0f) * orbitAlphaSpeed;

    // 5. Height, never below the target's feet.
    source.z += gShoulderDistance * 0.2f + gShoulderDistance * std::sin(orbitAlpha + gShoulderPitchOffset);
    source.z = std::fmax(source.z, zT + gShoulderLowest);

    // 6. Seeing past what stands between the subject point and the view.
    if (h >= 6.5f) {
        CVector hit;
        CEntity* hitEntity = nullptr;
        if (services.WorldLineTest(s, source, CameraServices::kBuildings | CameraServices::kObjects, targetEntity, hit,
                                   hitEntity) &&
            (hit - s).Magnitude() > (t - s).Magnitude()) {
            const float d = (s - hit).Magnitude();
            CVector toward = s - t;
            toward.Normalise();
            const CVector q = s - toward * d;
            CVector contact, normal;
            CEntity* touched = nullptr;
            if (services.WorldSphereTest(q, (hit - q).Magnitude(), CameraServices::kBuildings | CameraServices::kObjects,
                                         targetEntity, contact, normal, touched)) {
                const CVector w = contact - s;
                const float m = (w - toward * DotProduct(w, toward)).Magnitude();
                const float n = (m > 0.0f && d > 0.1f)
                                    ? 0.9f * std::asin(std::fmin((s - t).Magnitude() * (m / d) / gShoulderDistance, 1.0f))
                                    : 0.0f;
                if (n < gShoulderCurrentSide) {
                    const float ratio = gShoulderCurrentSide > 0.0f ? n / gShoulderCurrentSide : 0.0f;
                    gShoulderCurrentSide = n;
                    orbitBeta = a + kViewPi + n;
                    const float distance = gShoulderDistance * std::fmax(ratio, 0.5f);
                    const float z = source.z;
                    source = t + CVector(std::cos(orbitBeta), std::sin(orbitBeta), 0.0f) * distance;
                    source.z = z + (1.0f - ratio) * 0.5f;
                }
            }
        }
    }

    // 7 and 8. The view towards the subject point, kept clear of walls.
    front = s - source;
    front.Normalise();
    const float flat = std::sqrt((s.x - source.x) * (s.x - source.x) + (s.y - source.y) * (s.y - source.y));
    targetPoint = source + front * flat;
    targetPoint.z = zT;
    const CVector copy = source;
    gCamera.KeepViewClear(copy, t + CVector(0.0f, 0.0f, 0.75f), source, fov);
    source.z = copy.z;
    BuildUpVector();
}

// ---- 5. Wheel view ----

bool CCam::Process_Wheel()
{
    fov = 70.0f;
    if (!targetEntity)
        return false;
    CameraServices& services = CameraServices_Get();
    CEntity* v = targetEntity;
    const CMatrix& m = v->m_matrix;
    const float dt = CTimer::GetTimeStep();
    const auto apply = [&m](const CVector& local) {
        return m.position + m.right * local.x + m.up * local.y + m.at * local.z;
    };

    // 2. Fastened to the vehicle's left side, or beside a ped.
    if (v->IsPed()) {
        source = v->GetPosition() + m.right * -0.3f + m.up * -0.5f + m.at * 0.1f;
        front = CVector(1.0f, 0.0f, 0.0f);
    } else {
        CVector boxMin(-1.0f, -2.0f, -0.5f), boxMax(1.0f, 2.0f, 0.5f);
        services.CollisionBox(v, boxMin, boxMax);
        const int32_t kind = services.VehicleKind(v);
        const int32_t type = services.VehicleType(v);
        const CVector previousUp = up;
        front = m.up;
        source = apply(CVector(boxMin.x - 0.33f, -2.3f, 0.3f));
        if (kind == 3 || kind == 5)
            source = apply(CVector(-1.55f, -2.3f, 0.3f));
        if (type == 5)
            source = v->GetPosition() + m.right * (boxMin.x - 0.33f) - front * 2.3f + previousUp * (0.3f + 0.33f - 0.2f);
        if (type == 1) {
            CVector r = CrossProduct(front, CVector(0.0f, 0.0f, 1.0f));
            r.Normalise();
            CEntity* driver = services.LocalPlayerVehicle() == v ? services.LocalPlayerPed() : nullptr;
            if (driver) {
                source = ViewHeadPosition(driver) + services.MoveSpeed(v) * dt + r * -0.5f + front * -0.8f;
                source.z += 0.3f;
                if (services.ModelIndex(v) == 430) {
                    source = source + r * 0.2f - front * 0.2f;
                    source.z -= 0.3f;
                }
            } else {
                source.z += 0.6f;
            }
        }
    }

    // 3. A slow roll.
    CVector r = CrossProduct(front, CVector(0.0f, 0.0f, 1.0f));
    r.Normalise();
    CVector u = CrossProduct(r, front);
    u.Normalise();
    const uint32_t t = CTimer::GetTimeInMilliseconds();
    const float w = 0.4f * std::cos(2.0f * kViewPi * static_cast<float>(t % 131072u) / 131071.0f);
    up = u * std::cos(w) + r * std::sin(w);

    // 4. Whether the vehicle is in sight.
    CVector hit;
    CEntity* hitEntity = nullptr;
    return !services.WorldLineTest(source, v->GetPosition(), CameraServices::kBuildings | CameraServices::kObjects, v,
                                   hit, hitEntity);
}
