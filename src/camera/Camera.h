#pragma once
// The one game camera. It owns three camera records (record 0 active, 1 the other, 2
// the optional third cam), runs the active record's mode each frame, writes the final
// placement into the engine camera and keeps what everyone else reads: position and
// forward, orientation, field of view, level-of-detail multiplier, clip distances,
// average speed and the frustum for the visibility tests. mainThread only.

#include <cstdint>

#include "src/camera/Cam.h"
#include "src/core/Matrix.h"
#include "src/core/Vector.h"

namespace rw {
struct Camera;
}
class CEntity;

class CCamera {
public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Back to the start-up state (keeps the engine camera it is attached to).
    void Init();
    // The per-frame step, after the world, peds and vehicles have moved.
    void Update();
    void UpdateTargetEntity();
    void DrawModeName();

    // Visibility (camera space: x right, y forward, z up).
    void SetRwCamera(rw::Camera* camera);
    void CalculateFrustumPlanes();
    bool IsSphereVisible(const CVector& centre, float radius) const;
    bool IsSphereVisibleWithView(const CVector& centre, float radius, const CMatrix& view) const;
    bool IsPointVisibleWithMatrix(const CVector& point, const CMatrix& view) const;
    bool IsQuadVisible(const CVector corners[4], const CMatrix& view) const;
    bool IsBoxVisible(CVector corners[8], const CMatrix& view) const;

    CCam& ActiveCam() { return cams[activeCam]; }
    const CCam& ActiveCam() const { return cams[activeCam]; }
    int32_t ActiveMode() const { return cams[activeCam].mode; }
    const CVector& GetPosition() const { return matrix.position; }
    // The forward row is the viewing direction.
    const CVector& GetForward() const { return matrix.up; }

    // Final placement: rows right, forward (up), up (at), position.
    CMatrix matrix;
    bool headingResetPending;
    bool headingResetPending2;
    bool serverRestoredThisFrame;
    bool firstPersonFreeAim;
    bool frozen;
    bool targetIsBike;
    bool resetSpeedWindow;
    bool cutThisFrame;
    bool followsPlayer;
    bool lookAtFixedPoint;
    bool lookAtOffsetActive;
    bool nearClipOverride;
    bool restoreBehindPending;
    bool farFromPlayer;
    bool wideScreenOff, wideScreen;
    bool useThirdCam;
    bool useEngineFrustumTest;
    uint8_t activeCam;
    bool transitionJustStarted, transitionActive;
    uint32_t transitionStartTime;
    uint32_t transitionDuration;
    int32_t filterBlue, filterGreen, filterRed, filterType;
    int32_t speedWindowFrames;
    int32_t speedWindowCount;
    int32_t filterAlpha;
    int32_t borderFilterLevel;
    int32_t zoneCheckPeriod;
    int32_t zoneCheckCounter;
    int32_t serverControl;  // 0 normal, 1 server mode running, 2 restore requested
    float headingX, headingY;
    int32_t carZoomLevel;
    float waterLevelAtCamera;
    float fov;
    float lodMultiplier, lodMultiplierCopy;
    float averageSpeed;
    float speedSum;
    float wideScreenValue, nearClipOverrideValue;
    float wideScreenBarPercent;
    float orientation;  // atan2(forward x, forward y)
    int32_t pedZoomLevel;
    float wideScreenRate;
    CCam cams[3];
    CVector speedWindowPosition;
    CVector previousPosition;
    CVector lookAtOffset;
    CVector renderPosition;
    rw::Camera* rwCamera;
    CEntity* targetEntity;  // registered reference: clears when the entity goes
    CMatrix viewMatrix;     // inverse of matrix
    CMatrix rwCameraMatrix; // attached, not owned, to the engine camera's view matrix
    CVector frustumSide1, frustumSide2, frustumLower, frustumUpper;
    // The blend from the old record to the new one (set by a switch): the old record's
    // source, target and up at the switch and the change each carries on with; this
    // frame's blended values; the last blended frame's.
    CVector transitionSource, transitionTarget, transitionUp;
    CVector transitionSourceCarry, transitionTargetCarry, transitionUpCarry;
    CVector blendedSource, blendedTarget, blendedUp;
    CVector lastBlendSource, lastBlendTarget, lastBlendUp;
    uint32_t transitionTargetDuration;
    float transitionStartFov, transitionFovCarry, transitionMidFov;
    float sourceCarryFraction, sourceBlendFraction;
    float targetCarryFraction, targetBlendFraction;
    bool startFromLastBlend;
    bool closeInZone;  // bit 0 of the attribute-zone flags at the player, latched
    int32_t cinematicIndex;
    int16_t serverMode;
    int16_t serverSwitchStyle;

private:
    void SetTargetEntity(CEntity* entity);
    // This frame's placement from the running blend; false when it is not a number.
    bool BlendPlacement(CVector& source, CVector& front, CVector& up, float& fieldOfView);
    void WriteEngineFrame();
    void UpdateLodMultiplier();
    void UpdateAverageSpeed();
    bool firstPersonFilterRaised_ = false;
};

extern CCamera gCamera;

// The engine camera's clip distances, copied each frame.
extern float gCameraNearClip;
extern float gCameraFarClip;
// Camera sensitivities read by the mode processors.
extern float gCameraSensitivityX, gCameraSensitivityY;
// The crosshair as fractions of the screen.
extern float gCrosshairX, gCrosshairY;

// The frame's steps.
void CCamera_Init();
void CCamera_Update();
// The settings' camera control mode (true: the player steers the camera).
void Camera_SetControlMode(bool playerControlled);
