/*
 * Does the angle arithmetic, easing and near clip handling that the camera modes share, with
 * angles in radians. The easing functions keep nothing between calls: the caller holds value and
 * speed from frame to frame and passes both back in. Near clip changes go to the engine camera or,
 * without one, to a global, and the pull-in helper can both move the caller's source and set that
 * clip.
 */
#include "src/camera/CamHelpers.h"

#include <algorithm>
#include <cmath>

#include "platform/rw/Frame.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/world/Entity.h"

namespace {

constexpr float kCamHelpersPi = 3.14159265358979f;
constexpr float kCamHelpersTwoPi = 2.0f * kCamHelpersPi;

// The position is the mode number, so a name put in or left out shifts those after it.
constexpr const char* kCameraModeNames[kNumCameraModes] = {
    "None", "TopDown", "Classic", "BehindCar", "FollowPed", "Aiming", "Debug", "Sniper", "Rocket",
    "ModelViewer", "Spare10", "PointOverShoulder", "Circle", "Spare13", "Wheel", "Fixed", "FirstPerson",
    "FlyBy", "VehicleChase", "Reaction", "FollowPedWithBind", "Spare21", "BehindBoat", "PlayerInWater",
    "TrainRoof", "TrainSide", "Spare26", "Passenger", "CloseTarget", "DeathView", "Spare30", "LookAtCars",
    "ArrestView1", "ArrestView2", "CloseAim", "CloseFixed", "Fight", "TopDownPed", "FixedLandmark",
    "SniperRunAbout", "RocketRunAbout", "FirstPersonRunAbout", "RifleRunAbout", "FightRunAbout",
    "CloseAimVariant", "TurretSight", "FreeAim"};

}  // namespace

bool gCameraShowModeName = false;

// Octants keep the arctangent's argument within [-1, 1].
float AngleFromXY(float x, float y)
{
    if (x == 0.0f && y == 0.0f)
        return 0.0f;
    if (std::fabs(x) < std::fabs(y)) {
        // Steep directions are measured from the y axis: (-1, -2) gives 3 pi/2 - atan(0.5), about
        // 4.249.
        if (y > 0.0f)
            return kCamHelpersPi / 2.0f - std::atan(x / y);
        return 3.0f * kCamHelpersPi / 2.0f - std::atan(x / y);
    }
    // A y of exactly 0 fails the test and takes the second form, which gives 2 pi along +x.
    if (x > 0.0f)
        return y > 0.0f ? std::atan(y / x) : kCamHelpersTwoPi + std::atan(y / x);
    return kCamHelpersPi + std::atan(y / x);
}

void WrapAngle(float& angle)
{
    if (!std::isfinite(angle))
        return;  // no number of turns brings it back
    if (std::fabs(angle) > 1000.0f)
        angle = std::fmod(angle, kCamHelpersTwoPi);  // keeps the loops short
    while (angle >= kCamHelpersPi)
        angle -= kCamHelpersTwoPi;
    while (angle < -kCamHelpersPi)
        angle += kCamHelpersTwoPi;
}

void SmoothTowardsWithStep(float& value, float& speed, bool wrap, float target, float rate, float response,
                           float timeStep)
{
    float d = target - value;
    // From 3.0 to -3.0 the difference is -6, wrapped to 0.283, so the value goes on up through pi;
    // it is not wrapped itself.
    if (wrap)
        WrapAngle(d);
    const float wanted = d * rate;
    speed += timeStep * (wanted - speed) * response;
    if ((wanted < 0.0f && speed < wanted) || (wanted > 0.0f && speed > wanted))
        speed = wanted;
    value += std::min(timeStep, 10.0f) * speed;
}

void SmoothTowards(float& value, float& speed, bool wrap, float target, float rate, float response)
{
    SmoothTowardsWithStep(value, speed, wrap, target, rate, response, CTimer::GetTimeStep());
}

const char* CameraModeName(int32_t mode)
{
    return mode >= 0 && mode < kNumCameraModes ? kCameraModeNames[mode] : "?";
}

float CameraNearClip() { return gCamera.rwCamera ? RwCameraGetNearClipPlane(gCamera.rwCamera) : gCameraNearClip; }

void CameraWritePedPose(CEntity* ped)
{
    ped->m_matrix.UpdateRW();
    ped->UpdateRwFrame();
    if (ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP)
        ped->UpdateSkinnedClumpBones();
}

void CameraSetNearClip(float value)
{
    if (gCamera.rwCamera)
        RwCameraSetNearClipPlane(gCamera.rwCamera, value);
    else
        gCameraNearClip = value;
}

void CameraPullInFromTarget(const CVector& target, CVector& source, uint32_t kinds, CEntity* ignored, float distance,
                            bool (*skip)(const CEntity*))
{
    CameraServices& services = CameraServices_Get();
    CVector hit;
    CEntity* hitEntity = nullptr;
    if (!services.WorldLineTest(target, source, kinds, ignored, hit, hitEntity) || (skip && skip(hitEntity)))
        return;
    float dh = (target - hit).Magnitude();
    if (hitEntity && hitEntity->IsPed() && distance - dh > 1.0f) {
        CVector second;
        CEntity* secondEntity = nullptr;
        if (!services.WorldLineTest(hit, source, kinds, ignored, second, secondEntity)) {
            // At distance 5 with the ped 3 away, 2 units remain and 1.65 is cut to 0.9; with the
            // ped 3.9 away the clip is 0.75.
            CameraSetNearClip(std::fmin(distance - dh - 0.35f, 0.9f));
            return;
        }
        hit = second;
        dh = (target - second).Magnitude();
    }
    source = hit;
    // A hit at 0.8 sets the clip to 0.5; the floor of 0.05 keeps it above zero even for a hit
    // right at the target.
    if (dh < 1.2f)
        CameraSetNearClip(std::fmax(dh - 0.3f, 0.05f));
}
