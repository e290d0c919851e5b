// The cameras bound to no ped or vehicle: the debug free camera (mode 6) steered with the
// debug pad and the keyboard, the model viewer's orbit (mode 9), and the fly-by (mode 17)
// along the camera's four timed paths; with the switches that turn the first two on.
//  1. State and helpers
//  2. Debug free camera
//  3. Model viewer
//  4. Camera paths
//  5. Fly-by
//  6. Switches

#include <cmath>
#include <cstdio>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/ControllerConfig.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"

// ---- 1. State and helpers ----

namespace {

constexpr float kDebugPi = 3.14159265358979f;
constexpr float kDebugDegree = kDebugPi / 180.0f;
constexpr float kDebugSpeedLimit = 70.0f;
constexpr float kDebugSpeedStep = 0.1f;
constexpr int32_t kScalarKey = 4;  // time, value, in-control, out-control
constexpr int32_t kVectorKey = 10; // time, point, in-control, out-control (3 each)

// The debug camera's speeds: forward, sideways, up (units a frame).
float gDebugForward = 0.0f, gDebugStrafe = 0.0f, gDebugVertical = 0.0f;
bool gDebugCameraOn = false;

// The fly-by's key indices and its current field of view.
int32_t gFlyPositionKey = 0, gFlyLookAtKey = 0, gFlyFovKey = 0, gFlyRollKey = 0;
float gFlyFov = 70.0f;

// Channel n of a pad's current state; channels the pad does not have read 0.
int32_t DebugChannel(int32_t pad, int32_t channel)
{
    return channel >= 0 && channel < kPadChannelCount ? CPad::GetPad(pad)->currentState.channels[channel] : 0;
}

// Steps speed by 0.1 while a key holds it, within the limit; it stops dead with none held.
void DebugSpeed(float& speed, bool plus, bool minus)
{
    if (!plus && !minus) {
        speed = 0.0f;
        return;
    }
    if (plus)
        speed += kDebugSpeedStep;
    if (minus)
        speed -= kDebugSpeedStep;
    speed = std::fmax(-kDebugSpeedLimit, std::fmin(speed, kDebugSpeedLimit));
}

// Steps v by whole units into -3750..3750, the world's sector range.
float DebugWithinWorld(float v)
{
    if (!std::isfinite(v))
        return v;
    if (v < -3750.0f)
        v += std::ceil(-3750.0f - v);
    else if (v > 3750.0f)
        v -= std::ceil(v - 3750.0f);
    return v;
}

bool DebugKeyHeld(int32_t key) { return gControllerConfig.IsKeyDown(key); }

// The key count a path declares, bounded by what its array holds; keys at 1, 1 + stride, ...
int32_t PathKeyCount(const float* path, int32_t length, int32_t stride, bool* malformed)
{
    if (!path || length < 1 || !(path[0] >= 0.0f) || !std::isfinite(path[0]))
        return 0;
    const double declared = std::trunc(static_cast<double>(path[0]));
    const int32_t fits = (length - 1) / stride;
    if (declared > fits) {
        if (malformed)
            *malformed = true;
        return fits;
    }
    return static_cast<int32_t>(declared);
}

// Milliseconds of a key time in seconds, truncated.
double PathMs(float seconds) { return std::trunc(static_cast<double>(seconds) * 1000.0); }

// The cubic between the key before index and the key at index, at t: values of each
// component (count of them) from offsets of the key records. Returns the eased share u.
double PathShare(const float* path, int32_t index, int32_t stride, uint32_t t)
{
    const double start = PathMs(path[index - stride]);
    const double span = PathMs(path[index] - path[index - stride]);
    if (!(span > 0.0))
        return 1.0;
    const double u = (static_cast<double>(t) - start) / span;
    return u < 0.0 ? 0.0 : u > 1.0 ? 1.0 : u;
}

float PathBezier(float p0, float p1, float p2, float p3, double u)
{
    const double v = 1.0 - u;
    return static_cast<float>(p0 * v * v * v + 3.0 * p1 * u * v * v + 3.0 * p2 * u * u * v + p3 * u * u * u);
}

// Step 1 of an evaluation: the index brought onto a key with a key before it, past the
// short segments. False when the path has fewer than two keys.
bool PathSettleIndex(const float* path, int32_t n, int32_t stride, uint32_t t, int32_t& index)
{
    if (n < 2)
        return false;
    const int32_t last = 1 + (n - 1) * stride;
    if (index < 1 + stride || index > last || (index - 1) % stride != 0)
        index = index > last ? last : 1 + stride;
    if (static_cast<double>(t) < PathMs(path[last])) {
        // Segments of 75 ms or less are stepped over, so close keys make no jump.
        while (index < last && PathMs(path[index] - path[index - stride]) <= 75.0)
            index += stride;
    }
    return true;
}

// Moves a flight's index on while its key time (from the path's first key) has passed.
void PathAdvance(const float* path, int32_t length, int32_t stride, uint32_t t, int32_t& index)
{
    const int32_t n = PathKeyCount(path, length, stride, nullptr);
    if (n < 2)
        return;
    const int32_t last = 1 + (n - 1) * stride;
    if (index < 1 + stride || index > last)
        index = 1 + stride;
    while (index < last && PathMs(path[index] - path[1]) <= static_cast<double>(t))
        index += stride;
}

int32_t PathLastKey(const float* path, int32_t length, int32_t stride)
{
    const int32_t n = PathKeyCount(path, length, stride, nullptr);
    return n > 0 ? 1 + (n - 1) * stride : 0;
}

void DebugProcessor(CCam& cam, CVector&, float) { cam.Process_Debug(); }
void ModelViewerProcessor(CCam& cam, CVector& target, float) { cam.Process_ModelViewer(target); }
void FlyByProcessor(CCam& cam, CVector&, float) { cam.Process_FlyBy(); }

}  // namespace

void CCam_RegisterDebugViewProcessors()
{
    CCam_SetProcessor(6, DebugProcessor);
    CCam_SetProcessor(9, ModelViewerProcessor);
    CCam_SetProcessor(17, FlyByProcessor);
}

void CameraDebugViews_ResetState()
{
    gDebugForward = gDebugStrafe = gDebugVertical = 0.0f;
    gDebugCameraOn = false;
    gFlyPositionKey = gFlyLookAtKey = gFlyFovKey = gFlyRollKey = 0;
    gFlyFov = 70.0f;
}

// ---- 2. Debug free camera ----

void CCam::Process_Debug()
{
    CameraServices& services = CameraServices_Get();
    CameraSetNearClip(0.9f);
    fov = 70.0f;

    // Turning: the debug pad's stick, and the touch look while it is pressed.
    orbitAlpha += static_cast<float>(DebugChannel(1, 1)) * kDebugDegree / 50.0f;
    orbitBeta += static_cast<float>(DebugChannel(1, 0)) * 1.5f * kDebugDegree / 19.0f;
    float lx = 0.0f, ly = 0.0f;
    if (services.TouchLookDelta(lx, ly)) {
        orbitAlpha += ly * 0.5f * kDebugDegree;
        orbitBeta += lx * 0.5f * kDebugDegree;
    }
    const float a = orbitAlpha;  // the look point uses the pitch before its clamp
    orbitAlpha = std::fmax(-1.5620697f, std::fmin(orbitAlpha, 1.5620697f));

    // W/S and the debug pad's triggers fly forward and back, D/A and the arrows sideways,
    // up and down arrows rise and sink.
    DebugSpeed(gDebugForward, DebugChannel(1, 14) != 0 || DebugKeyHeld(87), DebugChannel(1, 16) != 0 || DebugKeyHeld(83));
    DebugSpeed(gDebugStrafe, DebugKeyHeld(1022) || DebugKeyHeld(68), DebugKeyHeld(1021) || DebugKeyHeld(65));
    DebugSpeed(gDebugVertical, DebugKeyHeld(1019), DebugKeyHeld(1020));

    const float b = orbitBeta;
    const CVector lookAt = source + CVector(7.0f * std::cos(a) * std::sin(b), 7.0f * std::cos(a) * std::cos(b),
                                            3.0f * std::sin(a));
    front = lookAt - source;
    front.Normalise();
    source = source + front * gDebugForward;
    const CVector right = CrossProduct(front, CVector(0.0f, 0.0f, 1.0f));
    const CVector upward = CrossProduct(right, front);
    source = source + right * gDebugStrafe + upward * gDebugVertical;
    source.z = std::fmax(source.z, -450.0f);

    // The player goes to where the camera is.
    if ((DebugChannel(1, 7) != 0 && DebugChannel(1, 30) == 0) || gControllerConfig.IsKeyJustDown(1045)) {
        if (CEntity* vehicle = services.LocalPlayerVehicle())
            vehicle->Teleport(source);
        else if (CEntity* ped = services.LocalPlayerPed())
            ped->SetPosition(source);
    }

    source.x = DebugWithinWorld(source.x);
    source.y = DebugWithinWorld(source.y);
    targetPoint = source + front;
    BuildUpVector();
    // The player stands still while the camera flies (the selection clears it again).
    CPad::GetPad(0)->disabled |= 1;

}

// ---- 3. Model viewer ----

void CCam::Process_ModelViewer(const CVector& target)
{
    CameraServices& services = CameraServices_Get();
    fov = 70.0f;
    float a = std::atan2(front.x, front.y) + static_cast<float>(DebugChannel(0, 0)) / 1280.0f;
    float zoom = static_cast<float>(DebugChannel(0, 1)) / 1000.0f;
    if (orbitDistance >= 10.0f)
        zoom *= 1.0f + (orbitDistance - 10.0f) / 20.0f;
    orbitDistance += zoom;
    float lx = 0.0f, ly = 0.0f;
    if (services.TouchLookDelta(lx, ly)) {
        orbitDistance += ly * 0.5f * kDebugDegree;
        a += lx * 0.5f * kDebugDegree;
    }
    orbitDistance = std::fmax(orbitDistance, 1.5f);
    // A fixed pitch of 0.3 rad down.
    front = CVector(0.9553365f * std::sin(a), 0.9553365f * std::cos(a), -0.2955202f);
    source = CVector(target.x - front.x * orbitDistance, target.y - front.y * orbitDistance,
                     target.z + 0.2955202f * orbitDistance);
    targetPoint = target;
    BuildUpVector();
}

// ---- 4. Camera paths ----

float CCamPath_EvaluateScalar(const float* path, int32_t length, uint32_t t, int32_t& index)
{
    const int32_t n = PathKeyCount(path, length, kScalarKey, nullptr);
    if (n == 0)
        return 0.0f;
    if (!PathSettleIndex(path, n, kScalarKey, t, index))
        return path[2];
    const double u = PathShare(path, index, kScalarKey, t);
    const int32_t before = index - kScalarKey;
    return PathBezier(path[before + 1], path[before + 3], path[index + 2], path[index + 1], u);
}

CVector CCamPath_EvaluateVector(const float* path, int32_t length, uint32_t t, int32_t& index, const CVector& offset)
{
    bool malformed = false;
    const int32_t n = PathKeyCount(path, length, kVectorKey, &malformed);
    if (malformed) {
        // A key count beyond the array: the keys the array holds are flown.
        std::printf("Arraymarker %i \n", index);
        std::printf("Path zero %i \n", static_cast<int>(std::fmin(path[0], 2147483520.0f)));
    }
    if (n == 0)
        return offset;
    if (!PathSettleIndex(path, n, kVectorKey, t, index))
        return CVector(path[2], path[3], path[4]) + offset;
    const double u = PathShare(path, index, kVectorKey, t);
    const int32_t before = index - kVectorKey;
    CVector out;
    float* axes[3] = {&out.x, &out.y, &out.z};
    for (int32_t k = 0; k < 3; ++k)
        *axes[k] = PathBezier(path[before + 1 + k], path[before + 7 + k], path[index + 4 + k], path[index + 1 + k], u);
    return out + offset;
}

// ---- 5. Fly-by ----

void CCam::Process_FlyBy()
{
    CCamera& camera = gCamera;
    if (camera.flyByPaused || !camera.fovPath)
        return;
    up = CVector(0.0f, 0.0f, 1.0f);
    uint32_t t = 0;
    if (!camera.flyByStarted) {
        flyByElapsed = 0.0f;
        const int32_t lastPosition = PathLastKey(camera.positionPath, camera.positionPathLength, kVectorKey);
        const double duration = lastPosition > 0 ? PathMs(camera.positionPath[lastPosition]) : 0.0;
        flyByDuration = duration > 0.0 && duration < 4294967295.0 ? static_cast<uint32_t>(duration) : 0;
        camera.flyByStarted = true;
        gFlyFov = camera.fovPathLength >= 3 ? camera.fovPath[2] : 70.0f;
        gFlyFovKey = gFlyRollKey = 1 + kScalarKey;
        gFlyPositionKey = gFlyLookAtKey = 1 + kVectorKey;
    } else {
        // The unclipped step: a paused clock holds the flight.
        flyByElapsed += CTimer::GetTimeStepUnclamped() / 50.0f * 1000.0f;
        t = flyByElapsed > 0.0f && flyByElapsed < 4294967040.0f ? static_cast<uint32_t>(flyByElapsed) : 0;
    }

    CVector lookAt = source + front;
    float roll = 0.0f;
    const auto evaluate = [&] {
        if (camera.positionPath)
            source = CCamPath_EvaluateVector(camera.positionPath, camera.positionPathLength, t, gFlyPositionKey,
                                             camera.pathOffset);
        if (camera.lookAtPath)
            lookAt = CCamPath_EvaluateVector(camera.lookAtPath, camera.lookAtPathLength, t, gFlyLookAtKey,
                                             camera.pathOffset);
        if (camera.rollPath)
            roll = CCamPath_EvaluateScalar(camera.rollPath, camera.rollPathLength, t, gFlyRollKey);
        gFlyFov = CCamPath_EvaluateScalar(camera.fovPath, camera.fovPathLength, t, gFlyFovKey);
    };
    if (t < flyByDuration) {
        camera.flyByProgress = static_cast<float>(t) / static_cast<float>(flyByDuration);
        PathAdvance(camera.positionPath, camera.positionPathLength, kVectorKey, t, gFlyPositionKey);
        PathAdvance(camera.lookAtPath, camera.lookAtPathLength, kVectorKey, t, gFlyLookAtKey);
        PathAdvance(camera.fovPath, camera.fovPathLength, kScalarKey, t, gFlyFovKey);
        PathAdvance(camera.rollPath, camera.rollPathLength, kScalarKey, t, gFlyRollKey);
        evaluate();
    } else {
        // The end holds the last keys.
        gFlyPositionKey = PathLastKey(camera.positionPath, camera.positionPathLength, kVectorKey);
        gFlyLookAtKey = PathLastKey(camera.lookAtPath, camera.lookAtPathLength, kVectorKey);
        gFlyFovKey = PathLastKey(camera.fovPath, camera.fovPathLength, kScalarKey);
        gFlyRollKey = PathLastKey(camera.rollPath, camera.rollPathLength, kScalarKey);
        evaluate();
        camera.flyByProgress = 1.0f;
        gFlyPositionKey = gFlyLookAtKey = gFlyFovKey = gFlyRollKey = 0;
    }
    const float angle = roll * kDebugDegree + kDebugPi / 2.0f;
    up = CVector(std::cos(angle), 0.0f, std::sin(angle));

    targetPoint = lookAt;
    front = lookAt - source;
    front.Normalise();
    up = CrossProduct(front, CrossProduct(up, front));
    up.Normalise();
    fov = gFlyFov;
}

void CCamera::SetFlyByPaths(const float* fovKeys, int32_t fovLength, const float* roll, int32_t rollLength,
                            const float* position, int32_t positionLength, const float* lookAt, int32_t lookAtLength,
                            const CVector& offset)
{
    fovPath = fovKeys;
    rollPath = roll;
    positionPath = position;
    lookAtPath = lookAt;
    fovPathLength = fovKeys ? fovLength : 0;
    rollPathLength = roll ? rollLength : 0;
    positionPathLength = position ? positionLength : 0;
    lookAtPathLength = lookAt ? lookAtLength : 0;
    pathOffset = offset;
    flyByStarted = false;
    flyByProgress = 0.0f;
}

// ---- 6. Switches ----

void Camera_SetDebugCamera(bool on)
{
    if (on == gDebugCameraOn)
        return;
    gDebugCameraOn = on;
    CCam& cam = gCamera.ActiveCam();
    if (on) {
        // The flight starts where the view is, looking the way it looks.
        const CVector start = gCamera.GetPosition();
        const CVector forward = gCamera.GetForward();
        gCamera.SetTargetEntity(nullptr, 6, 2, 1);
        cam.source = start;
        cam.orbitBeta = std::atan2(forward.x, forward.y);
        cam.orbitAlpha = std::asin(std::fmax(-1.0f, std::fmin(forward.z, 1.0f)));
        gDebugForward = gDebugStrafe = gDebugVertical = 0.0f;
    } else {
        CPad::GetPad(0)->disabled &= static_cast<uint16_t>(~1u);
        gCamera.RestoreBehindPlayer();
    }
}

bool Camera_DebugCameraOn() { return gDebugCameraOn; }

void Camera_SetModelViewer(bool on) { gModelViewerActive = on; }
