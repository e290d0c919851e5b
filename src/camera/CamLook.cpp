// The steps every record runs after its mode's processor: the rates step (how far the
// view moved since the last frame) and the look steps that turn the view while a look
// button is held.
//  1. Rates
//  2. Look behind
//  3. Look left and right

#include <cmath>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/fakerw/fake.h"
#include "src/world/Entity.h"

namespace {

constexpr float kLookPi = 3.14159265358979f;

// One set for every record and the blend: the previous frame's values.
struct RatesState {
    bool seeded = false;
    CVector source, target, up;
    float alpha = 0.0f, beta = 0.0f, fov = 0.0f;
};
RatesState gRates;

// front towards the point looked at, up from world up by the two cross products.
void LookRebuildFrame(CCam& cam, CVector front)
{
    if (front.x == 0.0f && front.y == 0.0f)
        front.x = front.y = 0.0001f;
    front.Normalise();
    CVector right = CrossProduct(front, CVector(0.0f, 0.0f, 1.0f));
    right.Normalise();
    cam.front = front;
    cam.up = CrossProduct(right, front);
}

float LookForwardAngle(const CEntity* vehicle)
{
    CVector f = vehicle->m_matrix.up;
    f.Normalise();
    return AngleFromXY(f.x, f.y);
}

// Never lower than the vehicle's chase view stands: a chase view that always looks down
// on its vehicle (a boat's) keeps it above the water, and so does a look away from it.
void LookKeepAboveAsChase(CEntity* vehicle, const CVector& p, CVector& source)
{
    const float down = CCam_ChaseLeastLookDown(vehicle);
    if (down <= 0.0f)
        return;
    const float dx = source.x - p.x, dy = source.y - p.y;
    source.z = std::fmax(source.z, p.z + std::sqrt(dx * dx + dy * dy) * std::tan(down));
}

}  // namespace

void CCam_ResetRatesState() { gRates = RatesState{}; }

// ---- 1. Rates ----

void CCam::UpdateRates(const CVector& newSource, const CVector& newTarget, const CVector& newUp, float newAlpha,
                       float newBeta, float newFov)
{
    RatesState& st = gRates;
    if (!st.seeded) {
        st = RatesState{true, newSource, newTarget, newUp, newAlpha, newBeta, newFov};
    }
    // A cut carries no movement over: the vectors start from here.
    if (gCamera.cutThisFrame) {
        st.source = newSource;
        st.target = newTarget;
        st.up = newUp;
    }
    sourceRate = newSource - st.source;
    targetRate = newTarget - st.target;
    upRate = newUp - st.up;
    fovRate = newFov - st.fov;
    betaRate = newBeta - st.beta;
    WrapAngle(betaRate);
    alphaRate = newAlpha - st.alpha;
    WrapAngle(alphaRate);
    st.source = newSource;
    st.target = newTarget;
    st.up = newUp;
    st.alpha = newAlpha;
    st.beta = newBeta;
    st.fov = newFov;
}

// ---- 2. Look behind ----

void CCam::LookBehind()
{
    if (!targetEntity)
        return;
    CEntity* entity = targetEntity;
    const CVector p = entity->GetPosition();
    front = p - source;
    if ((mode == 3 || mode == 18 || mode == 22) && entity->IsVehicle()) {
        lookedBehind = true;
        const float d = mode == 18 ? maxDistance : 15.5f;
        const float a = LookForwardAngle(entity);
        float f = a - orbitBeta;
        WrapAngle(f);
        // Decided on the first frame (the direction is still the old one) and kept.
        if (lookDirection != 0)
            lookBehindFromFront = f >= kLookPi / 2.0f || f <= -kLookPi / 2.0f;
        const float b = lookBehindFromFront ? a + kLookPi : a;
        const CVector wanted = p + CVector(std::cos(b), std::sin(b), 0.0f) * d;
        gCamera.KeepViewClear(wanted, p, source, fov);
        LookKeepAboveAsChase(entity, p, source);
        LookRebuildFrame(*this, p - source);
    } else if (entity->IsPed()) {
        lookedBehind = true;
        const CVector away = source - p;
        const float e = AngleFromXY(away.x, away.y) + kLookPi;
        CVector wanted = p + CVector(std::cos(e), std::sin(e), 0.0f) * 4.5f;
        wanted.z = p.z + 1.15f;
        gCamera.KeepViewClear(wanted, p, source, fov);
        LookRebuildFrame(*this, p - source);
    }
}

// ---- 3. Look left and right ----

namespace {

void LookSide(CCam& cam, bool left)
{
    CEntity* vehicle = cam.targetEntity;
    if (!vehicle || !vehicle->IsVehicle())
        return;
    CameraServices& services = CameraServices_Get();
    const CMatrix& m = vehicle->m_matrix;
    if (cam.mode == 3 || cam.mode == 18 || cam.mode == 22) {
        (left ? cam.lookedLeft : cam.lookedRight) = true;
        const CVector p = vehicle->GetPosition();
        cam.front = p - cam.source;
        const float d = cam.mode == 18 ? cam.maxDistance : 9.0f;
        // Behind a boat the side view looks from the boat's own height above it.
        float boatHeight = 0.0f;
        if (cam.mode == 22 && services.BoatSideViewHeight(vehicle, boatHeight) &&
            !(services.WorldCurrentAreaFlags() & 4u))
            cam.source.z = p.z + boatHeight;
        const float h = LookForwardAngle(vehicle) + (left ? -kLookPi / 2.0f : kLookPi / 2.0f);
        CVector wanted(p.x + std::cos(h) * d, p.y + std::sin(h) * d, cam.source.z);
        const float keptZ = cam.source.z;
        gCamera.KeepViewClear(wanted, p, cam.source, cam.fov);
        // Never below the box's top outer edge, never above where it stood.
        CVector boxMin, boxMax;
        float edge = p.z;
        if (services.CollisionBox(vehicle, boxMin, boxMax))
            edge = p.z + boxMax.x * m.right.z + boxMax.z * m.at.z;
        float z = std::fmax(cam.targetPoint.z, edge) + 0.1f;
        z = std::fmin(z, keptZ);
        z = std::fmax(z, cam.source.z);
        cam.source.z = z;
        LookKeepAboveAsChase(vehicle, p, cam.source);
        z = cam.source.z;
        CVector front(p.x - cam.source.x, p.y - cam.source.y, p.z - z + 1.1f);
        if (cam.mode == 22)
            front.z += 1.2f;
        LookRebuildFrame(cam, front);
    } else if (cam.mode == 16) {
        (left ? cam.lookedLeft : cam.lookedRight) = true;
        if (gCamera.rwCamera)
            RwCameraSetNearClipPlane(gCamera.rwCamera, 0.25f);
        CVector up = m.at;
        up.Normalise();
        CVector forward = m.up;
        forward.Normalise();
        if (services.VehicleType(vehicle) == 1) {
            // In a boat the eye is the driver's, moved towards the side looked at.
            CVector eye;
            if (services.VehicleDriverBonePosition(vehicle, 17, eye)) {
                CVector right = m.right;
                right.Normalise();
                cam.source = eye + right * (left ? 0.7f : 0.3f) + up * 0.2f;
            } else {
                cam.source.z -= 0.5f;
            }
        }
        CVector side = CrossProduct(forward, up);
        if (left)
            side = -side;
        side.Normalise();
        cam.up = up;
        cam.front = side;
        if (services.VehicleKind(vehicle) == 2)
            cam.source = cam.source + cam.front * -1.45f;
    }
}

}  // namespace

void CCam::LookLeft() { LookSide(*this, true); }
void CCam::LookRight() { LookSide(*this, false); }
