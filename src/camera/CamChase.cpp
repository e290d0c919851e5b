// The vehicle chase view (modes 18 and 22): the record hangs behind the vehicle on an
// elastic string whose far and near points are dragged along each frame.
//  1. The class table and shared state
//  2. The chase processor
//  3. Obstacles and the near plane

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

// ---- 1. The class table and shared state ----

namespace {

constexpr float kChasePi = 3.14159265358979f;

// One row per vehicle class: car, bike, helicopter, plane, boat, the two short-string
// groups and model 407. Columns as documented in docs/camera.md.
constexpr float kChaseClass[8][15] = {
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.8f, 0.7853982f, 1.553343f},
    {1.1f, 1.0f, 0.1f, 10.0f, 11.0f, 0.5f, 1.0f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.75f, 0.7853982f, 1.553343f},
    {1.1f, 1.0f, 0.2f, 10.0f, 15.0f, 0.05f, 0.05f, 0.0f, 0.9f, 0.05f, 0.01f, 0.05f, 1.0f, 0.1745329f, 1.221731f},
    {1.1f, 3.5f, 0.2f, 10.0f, 25.0f, 0.5f, 1.0f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 1.553343f, 1.553343f},
    {0.9f, 1.0f, 0.1f, 10.0f, 15.0f, 0.5f, 1.0f, 0.0f, 0.9f, 0.05f, 0.005f, 0.05f, 1.0f, -0.2f, 1.221731f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.7853982f, 1.553343f},
    {1.1f, 1.0f, 0.2f, 10.0f, 5.0f, 0.5f, 1.0f, 1.0f, 0.75f, 0.1f, 0.005f, 0.2f, 1.0f, 0.3490659f, 1.221731f},
    {1.3f, 1.0f, 0.4f, 10.0f, 15.0f, 0.5f, 1.0f, 1.0f, 0.85f, 0.2f, 0.075f, 0.05f, 0.8f, -0.18f, 0.6981317f},
};
// These values index the rows of the table above, so their order has to match its columns.
enum ChaseColumn {
    kTopFactor, kExtraDistance, kHeightSub, kLagFactor, kFarDistance, kPitchDamping, kPitchStep, kUnused,
    kRateBase, kMaxHeadingRate, kFollowGain, kMaxHeadingStep, kInputGain, kHighestPitch, kLowestPitch,
};
// Pitch offsets by zoom level 1..3 and class index 0..4.
constexpr float kChaseZoomPitch[3][5] = {
    {0.12f, 0.08f, 0.15f, 0.08f, 0.08f},
    {0.1f, 0.08f, 0.3f, 0.08f, 0.08f},
    {0.065f, 0.05f, 0.15f, 0.06f, 0.08f},
};

// Kept between frames and shared by modes 18 and 22. The string's points from the last run are
// what make the camera trail the vehicle.
struct ChaseState {
    CVector farPoint{0.0f, 0.0f, 0.0f};
    CVector nearPoint{0.0f, 0.0f, 0.0f};
    float headingRate = 0.0f, pitchRate = 0.0f;
    float holdTimer = 0.0f;
    // Slowly averaged speed that decides whether other vehicles count as obstacles.
    float averageSpeed = 0.0f;
    float lastHeading = -9999.0f, lastPitch = -9999.0f;
    bool model412Latch = false;
};
ChaseState gChase;

float ChaseClamp(float v, float low, float high) { return v < low ? low : v > high ? high : v; }
float ChaseHeadingOf(const CVector& v) { return std::atan2(-v.x, v.y); }

int32_t ChaseClassOf(CEntity* vehicle, int32_t model, int32_t type, int32_t kind)
{
    // Models are tested before type and type before kind, so a listed model keeps its own row
    // whatever the vehicle reports.
    if (model == 407)
        return 7;
    if (model == 441 || model == 464)
        return 5;
    if (model == 465 || model == 501)
        return 6;
    if (type == 1)
        return 4;
    (void)vehicle;
    switch (kind) {
    case 2: return 1;
    case 5: return 3;
    case 3: return 2;
    default: return 0;
    }
}

bool ChasePole(const CEntity* entity) { return entity && entity->IsObject() && IsPoleModel(entity->m_modelIndex); }
// The trailer the chased vehicle tows this frame: part of what the view follows, never an
// obstacle between it and the camera.
CEntity* gChaseTrailer = nullptr;
// The null test matters: with no trailer gChaseTrailer is null, and a null entity would otherwise
// match it.
bool ChaseSeesThrough(const CEntity* entity) { return ChasePole(entity) || (entity && entity == gChaseTrailer); }

void ChaseProcessor(CCam& cam, CVector& target, float) { cam.Process_Chase(target); }


}  // namespace

void CCam_ResetChaseState() { gChase = ChaseState{}; }

float CCam_ChaseLeastLookDown(CEntity* vehicle)
{
    if (!vehicle || !vehicle->IsVehicle())
        return 0.0f;
    CameraServices& services = CameraServices_Get();
    const int32_t klass = ChaseClassOf(vehicle, services.ModelIndex(vehicle), services.VehicleType(vehicle),
                                       services.VehicleKind(vehicle));
    // Only a row whose highest pitch is negative forces a look down: class 4 gives 0.2 and class 7
    // gives 0.18, the others 0.
    return std::fmax(-kChaseClass[klass][kHighestPitch], 0.0f);
}

void CCam_RegisterChaseProcessors()
{
    CCam_SetProcessor(18, ChaseProcessor);
    CCam_SetProcessor(22, ChaseProcessor);
}

// ---- 2. The chase processor ----

void CCam::Process_Chase(const CVector& targetIn)
{
    if (!targetEntity || !targetEntity->IsVehicle())
        return;
    CameraServices& services = CameraServices_Get();
    CEntity* vehicle = targetEntity;
    CPad* pad = CPad::GetPad(0);
    ChaseState& st = gChase;
    const float dt = CTimer::GetTimeStep();
    const int32_t model = services.ModelIndex(vehicle);
    const int32_t type = services.VehicleType(vehicle);
    const int32_t kind = services.VehicleKind(vehicle);
    const int32_t klass = ChaseClassOf(vehicle, model, type, kind);
    const float* col = kChaseClass[klass];
    const bool carOrBike = klass == 0 || klass == 1;
    const bool plainCar = type == 0 && kind != 5 && kind != 3 && kind != 2;
    const bool heliStatus10 = kind == 3 && vehicle->m_flags.status == 10;
    const CMatrix& m = vehicle->m_matrix;
    const CVector& vf = m.up;  // forward axis
    const CVector speed = services.MoveSpeed(vehicle);
    CVector target = targetIn;

    // 1. Look buttons.
    const bool lookBehindKey = pad->GetLookBehind();
    const bool lookKeyHeld = lookBehindKey || pad->GetLookLeft() || pad->GetLookRight() || pad->IsButton19Held();
    // True only when no look key is held and the direction is back at 3. Touch steering and the
    // obstacle tests depend on it.
    const bool forward = !lookKeyHeld && lookDirection == 3;

    // 2. Pitch offset and the collision box.
    float e = 0.0f;
    {
        const int32_t level = heliStatus10 ? 2 : gCamera.carZoomLevel;
        int32_t index = klass;
        // The zoom table has five columns, so the special classes borrow one according to their
        // kind; using klass directly would read past the row.
        if (klass >= 5)
            index = kind == 5 ? 3 : kind == 3 ? 2 : 0;
        if (level >= 1 && level <= 3)
            e = kChaseZoomPitch[level - 1][index];
    }
    CVector boxMin(-1.0f, -2.0f, -0.5f), boxMax(1.0f, 2.0f, 0.5f);
    services.CollisionBox(vehicle, boxMin, boxMax);
    float top = boxMax.z;
    // Twice the rear half of the box. A rear of -2.5 gives 5, and a trailer running from -4 to 4
    // makes it 13.
    float len = 2.0f * std::fabs(boxMin.y);
    // A hitched trailer lengthens the rig: the view stands back behind it, over its top.
    gChaseTrailer = services.VehicleTrailer(vehicle);
    CVector trailerMin, trailerMax;
    if (gChaseTrailer && services.CollisionBox(gChaseTrailer, trailerMin, trailerMax)) {
        len += trailerMax.y - trailerMin.y;
        top = std::fmax(top, trailerMax.z);
    }

    // 3. Chase distance and target.
    float w = len + gCamera.carZoom + col[kExtraDistance];
    if (model == 464)
        w += 9.5f;
    else if (model == 465 || model == 501)
        w += 6.0f;
    if (kind == 3 && !heliStatus10) {
        // Lifted along the vehicle's own up axis, so the target leans with it; the distance and
        // pitch offset are not changed.
        target = target + m.at * (0.6f * top);
    } else {
        // For the first row a roof at 0.8 gives 0.8 * 1.3 - 0.4 = 0.64. That raises the target,
        // lengthens the distance and, divided by the new distance, adds a little downward pitch.
        const float h = top * col[kTopFactor] - col[kHeightSub];
        if (h > 0.0f) {
            target.z += h;
            w += h;
            e += h * 0.3f / w;
        }
    }
    if (model == 501)
        e += 0.178997f;
    float farDistance = col[kFarDistance];
    if (gCamera.carZoomLevel == 1 && (carOrBike || model == 407))
        farDistance *= 0.65f;
    // The far point may not lie nearer than the near one, however long the vehicle is.
    farDistance = std::fmax(w, farDistance);
    maxDistance = w;
    minDistance = 3.5f;

    // 4. Field of view: wider with speed.
    if (resetStatics) {
        fov = 70.0f;
    } else {
        if (plainCar || kind == 2) {
            const float s = DotProduct(speed, vf);
            // Forward speed above 0.4 widens the view while the line below takes back 2 percent of
            // the excess per step, so the two balance. At speed 0.8 and dt = 1 the view settles
            // near 89.6.
            if (s > 0.4f)
                fov += (s - 0.4f) * dt;
        }
        if (fov > 70.0f)
            fov = 70.0f + (fov - 70.0f) * std::pow(0.98f, dt);
        fov = ChaseClamp(fov, 70.0f, 100.0f);
    }

    // 5. Align requests.
    if (lookBehindKey && (lookDirection == 3 || !lookedBehind))
        gCamera.headingResetPending2 = true;
    if (!lookKeyHeld && lookDirection != 3)
        gCamera.headingResetPending = true;

    // 6. Re-initialisation.
    if (resetStatics || gCamera.headingResetPending || gCamera.headingResetPending2) {
        resetStatics = resetStaticsAim = false;
        visibilityCheckDue = true;
        // Behind the vehicle, or ahead of it when the look-behind request adds half a turn.
        orbitBeta = ChaseHeadingOf(vf) - kChasePi / 2.0f + (gCamera.headingResetPending2 ? kChasePi : 0.0f);
        orbitAlphaSpeed = orbitBetaSpeed = 0.0f;
        orbitDistance = 1000.0f;
        const CVector dir(std::cos(orbitBeta), std::sin(orbitBeta), 0.0f);
        st.farPoint = target + dir * farDistance;
        st.nearPoint = target + dir * w;
        // Agrees with the level string just laid, so the first frame needs no pitch correction.
        orbitAlpha = -e;
    }

    // 7. Current heading along the string.
    CVector f = target - st.farPoint;
    f.Normalise();
    float h = ChaseHeadingOf(f) - kChasePi / 2.0f;
    if (h < -kChasePi)
        h += 2.0f * kChasePi;

    // 8. Desired heading: the course, swung in by the motion across the view.
    float a = h;
    // At a near standstill the direction of motion means nothing, so a keeps the string's own
    // heading and no swing results.
    if (std::sqrt(speed.x * speed.x + speed.y * speed.y) > 0.02f)
        a = ChaseHeadingOf(speed) - kChasePi / 2.0f;
    // Brings the course within half a turn of h, so the difference goes the short way round.
    while (a > h + kChasePi)
        a -= 2.0f * kChasePi;
    while (a < h - kChasePi)
        a += 2.0f * kChasePi;
    // Only motion across the view counts: driving straight away from the camera gives k = 0. With
    // a gain of 0.075, a crosswise speed of 0.4 and dt = 1, k is 0.03, so a gap of 1 radian turns
    // h by 0.03.
    const float k = std::fmin(dt * col[kFollowGain] * (speed - f * DotProduct(f, speed)).Magnitude(), 1.0f);
    h += ChaseClamp((a - h) * k, -dt * col[kMaxHeadingStep], dt * col[kMaxHeadingStep]);
    if (h < orbitBeta - kChasePi / 2.0f)
        h += 2.0f * kChasePi;
    else if (h > orbitBeta + kChasePi)
        h -= 2.0f * kChasePi;

    // 9. Distance along the string.
    const float dn = (target - st.nearPoint).Magnitude();
    const float lag = len * col[kLagFactor];
    // The camera may close in only when ten vehicle lengths are less than the chase distance. A
    // length of 5 gives a lag of 50, so for shorter distances d is simply w.
    const float d = (lag < w && dn < w) ? std::fmax(lag, dn) : w;

    // 10. Pitch ceiling from the slope of the vehicle and the road.
    float ceiling = col[kHighestPitch];
    const int32_t wheels = services.VehicleWheelsOnGround(vehicle);
    // For these the highest pitch from the table stands, with no regard to the slope of the road.
    const bool skipCeiling = model == 407 || (kind == 2 && wheels < 4) || kind == 3 || (kind == 5 && wheels == 0);
    if (!skipCeiling) {
        CVector side = CrossProduct(vf, CVector(0.0f, 0.0f, 1.0f));
        side.Normalise();
        CVector level = CrossProduct(side, vf);
        level.Normalise();
        // The limit matters when the string rises above the vehicle's own plane, that is when the
        // camera would sink towards the road.
        if (DotProduct(level, f) > 0.0f) {
            const float rel = orbitBeta - (ChaseHeadingOf(vf) - kChasePi / 2.0f);
            // Folds the angle into 0 to a quarter turn, so front and rear are treated alike, and
            // so are left and right.
            const float a1 = std::asin(std::fabs(std::sin(rel)));
            const float corner = std::atan2(boxMax.x, -boxMin.y);
            float span, c;
            // Tells whether the line to the camera leaves the box through its end or its side.
            // With a half width of 1 and a rear of -2.5 the change comes at about 0.38 radians;
            // straight behind gives a span of 4, straight beside 2.2.
            if (a1 <= corner) {
                span = 1.5f - boxMin.y;
                c = a1;
            } else {
                span = boxMax.x + 1.2f;
                c = std::fmax(kChasePi / 2.0f - a1, 0.0f);
            }
            const float horizontal = std::sqrt(vf.x * vf.x + vf.y * vf.y);
            // The angle from the box edge up to the target, plus the vehicle's slope as seen from
            // the camera: full from behind, reversed from the front. A height of 1.5 over a span
            // of 4 gives atan(1.5 / 4.8), about 17 degrees.
            ceiling = std::atan2(target.z - vehicle->GetPosition().z + services.VehicleHeightAboveRoad(vehicle),
                                 span / std::cos(c) * 1.2f) +
                      std::atan2(vf.z, horizontal) * std::cos(rel);
            // Adds the sideways tilt, which counts fully from the side and not at all from behind,
            // but only while the car is not rolling about its forward axis.
            if (plainCar && wheels > 1 && std::fabs(DotProduct(services.TurnSpeed(vehicle), vf)) < 0.05f) {
                const CVector& r = m.right;
                const float rh = std::sqrt(r.x * r.x + r.y * r.y);
                ceiling += std::atan2(r.z, rh) *
                           std::cos(orbitBeta - (ChaseHeadingOf(vf) - kChasePi / 2.0f) + kChasePi / 2.0f);
            }
        }
    }

    // 11. Pitch target and step.
    float q = ChaseClamp(std::asin(ChaseClamp(f.z, -1.0f, 1.0f)) - e, -col[kLowestPitch], ceiling);
    // Fixed before the input is read, so the changes to q in step 12 affect step 15 alone. With a
    // damping of 0.5 half the gap closes per frame, within the step limit.
    const float s = ChaseClamp((1.0f - col[kPitchDamping]) * (q - orbitAlpha), -dt * col[kPitchStep],
                               dt * col[kPitchStep]);

    // 12. Player input.
    float ih = 0.0f, ip = 0.0f;
    if ((klass == 0 || model == 407) && services.VehicleDriverObjective(vehicle) >= 0 &&
        services.VehicleDriverObjective(vehicle) != 16) {
        const float y = pad->GetSteerAxisY();
        // Multiplying y by its own size keeps the sign while the response grows with the square.
        if (std::fabs(y) > 120.0f)
            ip += std::fabs(y) * (fov / 80.0f * 3.0f / 70.0f) * y * 0.007f * 0.007f * 0.5f;
        if (ip > 0.0f)
            ip *= 0.5f;
    }
    if (gbPlayerCameraOption && !pad->disabled && forward) {
        float dx = 0.0f, dy = 0.0f;
        const bool enabled = services.TouchLookDelta(dx, dy);
        // Movement turned into a rate per time step; a zero step gives no input.
        const float lx = dt > 0.0f ? -3.0f * dx / dt : 0.0f;
        const float ly = dt > 0.0f ? 3.0f * dy / dt : 0.0f;
        if ((lx == 0.0f && ly == 0.0f) || !enabled) {
            if (st.holdTimer > 0.0f) {
                orbitBetaSpeed = orbitAlphaSpeed = 0.0f;
                st.holdTimer = std::fmax(st.holdTimer - dt, 0.0f);
                // While the hold lasts the stick's pitch is dropped too, and q is set to the
                // current pitch so that step 15 does not pull the view down.
                ih = ip = 0.0f;
                q = orbitAlpha;
            }
        } else {
            orbitBetaSpeed = orbitAlphaSpeed = 0.0f;
            ih = (0.5f * GameSettings::camSensX + 0.5f) * (lx * fov / 80.0f) * gCameraSensitivityX;
            ip = (0.5f * GameSettings::camSensY + 0.5f) * (ly * fov / 80.0f) * gCameraSensitivityX;
            st.holdTimer = 50.0f;
            q = orbitAlpha;
        }
    }

    // 13. Model 412 levels its pitch.
    if (plainCar && model == 412) {
        // Once the pitch is within 0.05 of level the latch ends the levelling, so the player can
        // change it. Arriving from another mode clears the latch and the levelling runs again.
        if (!(gLastProcessedMode == 18 && st.model412Latch)) {
            if (gLastProcessedMode != 18)
                st.model412Latch = false;
            if (std::fabs(e + orbitAlpha) > 0.05f)
                ip = (-e - orbitAlpha) * 0.05f;
            else
                st.model412Latch = true;
        }
    }

    // 14. Heading.
    const float c = std::pow(col[kRateBase], dt);
    // The second term is the rate that would close the whole gap in one step. Dividing by at least
    // 1 keeps a very short frame from blowing it up, and the clamp bounds what is left.
    const float r = ChaseClamp(ih * col[kInputGain] + (h - orbitBeta) / std::fmax(dt, 1.0f), -col[kMaxHeadingRate],
                               col[kMaxHeadingRate]);
    st.headingRate = c * st.headingRate + (1.0f - c) * r;
    if (std::fabs(st.headingRate) < 0.0001f)
        st.headingRate = 0.0f;
    orbitBeta += dt * st.headingRate;
    orbitBeta = ChaseClamp(orbitBeta, -25.0f, 25.0f);
    WrapAngle(orbitBeta);
    if (orbitBeta < 0.0f)
        orbitBeta += 2.0f * kChasePi;
    ip *= col[kInputGain];

    // 15. Pitch.
    if (carOrBike || model == 407) {
        // An extra pull downwards, applied only while the string is taut and more than one wheel
        // is on the ground.
        if (q < orbitAlpha && dn >= d && (plainCar || kind == 2) && wheels > 1)
            ip += (q - orbitAlpha) * 0.075f;
    }
    st.pitchRate = ChaseClamp(c * st.pitchRate + (1.0f - c) * ip, -2.0f * col[kMaxHeadingRate],
                              2.0f * col[kMaxHeadingRate]);
    if (std::fabs(st.pitchRate) < 0.0001f)
        st.pitchRate = 0.0f;
    orbitAlpha += s;
    const float pitchUnclamped = orbitAlpha;
    // The ceiling comes first and the lowest pitch second, so the lowest pitch wins if the two
    // should cross.
    if (orbitAlpha > ceiling) {
        orbitAlpha = ceiling;
        orbitAlphaSpeed = 0.0f;
    }
    if (orbitAlpha < -col[kLowestPitch]) {
        orbitAlpha = -col[kLowestPitch];
        orbitAlphaSpeed = 0.0f;
    }

    // 16. Anti-jitter.
    if (std::fabs(orbitAlpha - st.lastPitch) < 0.0001f)
        orbitAlpha = st.lastPitch;
    if (std::fabs(orbitBeta - st.lastHeading) < 0.0001f)
        orbitBeta = st.lastHeading;
    st.lastPitch = orbitAlpha;
    st.lastHeading = orbitBeta;

    // 17. Placement, and the string's points for the next frame.
    const float ca = std::cos(orbitAlpha);
    front = CVector(-std::cos(orbitBeta) * ca, -std::sin(orbitBeta) * ca, std::sin(orbitAlpha));
    BuildUpVector();
    gCamera.headingResetPending = gCamera.headingResetPending2 = false;
    source = target - front * d;
    targetPoint = target;
    // The player's pitch reaches the view through the string. With e = 0.12, pitch -0.12, a rate
    // of 0.04 and dt = 1, the points are laid at 0.04; a vehicle at rest then reads q = -0.08 next
    // frame and, with a damping of 0.5, the pitch moves to -0.10.
    const float ap = e + pitchUnclamped + dt * st.pitchRate;
    const CVector dir(std::cos(ap) * std::cos(orbitBeta), std::cos(ap) * std::sin(orbitBeta), -std::sin(ap));
    st.farPoint = target + dir * farDistance;
    st.nearPoint = target + dir * d;

    // 18 and 19. Obstacles and the near plane.
    if (forward) {
        const float k99 = std::pow(0.99f, dt);
        // Forgets slowly: after a sudden stop from 0.5 it takes about 161 steps to fall below 0.1.
        // Until then passing traffic does not pull the camera in.
        st.averageSpeed = k99 * st.averageSpeed + (1.0f - k99) * speed.Magnitude();
        ChaseKeepClear(target, d, st.averageSpeed < 0.1f);
    }

    // 20. Finish.
    gCamera.headingResetPending = gCamera.headingResetPending2 = false;
    // Comes after the obstacle tests, which may move source, and before front is taken, so the
    // view direction matches the final place.
    if (klass == 5 && source.z < 1.0f)
        source.z = 1.0f;
    front = target - source;
    BuildUpVector();
}

// ---- 3. Obstacles and the near plane ----

void CCam::ChaseKeepClear(const CVector& target, float distance, bool testVehicles)
{
    CameraServices& services = CameraServices_Get();
    uint32_t kinds = CameraServices::kBuildings | CameraServices::kObjects;
    if (testVehicles)
        kinds |= CameraServices::kVehicles;
    // Poles and the towed trailer are filtered out here, otherwise the camera would jump forward
    // at each one.
    CameraPullInFromTarget(target, source, kinds, targetEntity, distance, ChaseSeesThrough);

    const float t = std::tan(fov * kChasePi / 180.0f / 2.0f) * Hud_GetScreenAspect() * 1.1f;
    CVector axis = front;
    axis.Normalise();
    for (int32_t i = 0; i < 6; ++i) {
        const float n = CameraNearClip();
        CVector contact, normal;
        CEntity* touched = nullptr;
        // Vehicles are tested here whatever testVehicles says, as the near plane could cut into
        // them at any speed. Touching something the view sees through ends the loop.
        if (!services.WorldSphereTest(source + axis * n, t * n,
                                      CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kObjects,
                                      targetEntity, contact, normal, touched) ||
            ChaseSeesThrough(touched))
            break;
        const CVector v = contact - source;
        // The contact's distance from the view axis, turned into the near clip whose plane would
        // just reach it; the result is held between 0.1 and the present clip.
        const float off = (v - axis * DotProduct(v, axis)).Magnitude() / t;
        const float clip = std::fmax(std::fmin(n, off), 0.1f);
        if (clip < n)
            CameraSetNearClip(clip);
        // With the clip at its floor, moving towards the target is the remaining way to clear the
        // contact; the next pass tests the new place.
        if (clip == 0.1f)
            source = source + (target - source) * 0.3f;
    }
}
