#pragma once
// The one game camera. It owns three camera records (record 0 active, 1 the other, 2
// the optional third cam), runs the active record's mode each frame, writes the final
// placement into the engine camera and keeps what everyone else reads: position and
// forward, orientation, field of view, level-of-detail multiplier, clip distances,
// average speed and the frustum for the visibility tests. mainThread only.

#include <cstdint>

#include "src/camera/Cam.h"
#include "src/core/Matrix.h"
#include "src/core/Rect.h"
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

    // Fades, shakes, the screen filter and the letterbox (CameraFade.cpp).
    void Fade(float seconds, int16_t direction);
    void FadeOutAndBack(uint32_t fadeOutMs, uint32_t holdMs, uint32_t fadeInMs);
    void SetFadeColour(uint8_t red, uint8_t green, uint8_t blue);
    bool IsFading() const { return fadeActive; }
    // 2 when no fade runs, 1 fading in, 0 fading out.
    int32_t GetFadingDirection() const;
    void ProcessFade();
    void ProcessMusicFade();
    void AddShake(float strength, float x, float y, float z);
    void AddShakeUnscaled(float strength);
    void SetScreenFilter(int32_t red, int32_t green, int32_t blue, int32_t alpha, int32_t type);
    // The filter colour back to the default, filterType 2, the player weapon mode cleared.
    void ResetScreenFilter();
    // The default filter colour: the time cycle's current screen-filter colour (0..255 as
    // floats), installed by the game; black while none is.
    static void (*ms_defaultFilterColour)(float* rgb);
    // Sets the filter colour to the default (each component truncated to an integer).
    void SetDefaultFilterColour();
    void DrawBorders();
    // The sniper scope's black frame round its window while a scoped weapon (types 34, 35
    // and 44) aims through a scope mode (7, 8, 39, 40, 45); anything else draws nothing.
    void DrawScopeBars(int32_t weaponType) const;
    void GetScreenRectInsideBorders(CRect& out) const;
    void SetBorderFilterLevel(int32_t level) { borderFilterLevel = level; }

    // Mode selection and switching (CameraModeSelection.cpp).
    void Process();
    void StartTransition(int16_t mode);

    // View clearance (CameraClearance.cpp).
    void PullInFromObstacles(const CVector& target, float fovDegrees, CVector& source, CEntity* ignore);
    void KeepViewClear(const CVector& wantedSource, const CVector& target, CVector& source, float fovDegrees);
    void UpdateHeadroomAhead();

    // Aiming and look queries (CameraAim.cpp).
    void SetPlayerWeaponMode(int16_t mode, int16_t minZoom, int16_t maxZoom);
    bool IsWeaponAimMode() const;
    int32_t GetLookDirection() const;
    bool IsFirstPersonLookingForward() const;
    bool IsFirstPersonLookingAside() const;
    float GetAimPitch() const;
    bool GetAimRay(CVector& start, CVector& end, float range, float x, float y, float z) const;
    // The crosshair ray of a view placed at source with front and up (the active view's
    // field of view), through the point of the ray nearest to muzzle.
    void AimRayOfView(const CVector& source, const CVector& front, const CVector& up, const CVector& muzzle,
                      float range, CVector& start, CVector& end) const;
    // The point the free-aim view looks at, set by the player's weapon control.
    void SetAimPoint(const CVector& point) { aimPoint = point; }

    // Placement asked for by the server and game logic (CameraServer.cpp): each sets
    // what the next frame's selection and interpolation apply. kind 2 (the cinematic
    // camera) is ignored while a kind-1 placement runs.
    void SetFixedCamPosition(const CVector& position, const CVector& upOffset);
    void SwitchToFixedMode(const CVector& lookAt, int16_t switchStyle, int32_t kind);
    void SetTargetEntity(CEntity* entity, int16_t mode, int16_t switchStyle, int32_t kind);
    // The fixed camera on a tuning part of the vehicle, aimed at it (CameraVehiclePart.cpp):
    // a part word ("skirt", "skirt2", "spoiler", "add_spoiler", "exhaust", "roof", "bump",
    // "lights") or a frame name of the vehicle's model; false (camera unchanged) when the
    // vehicle has no clump or the frame the name needs.
    bool FocusOnTuningComponent(CEntity* vehicle, const char* name);
    // The tuning screens' name for it.
    bool LookAtVehiclePart(CEntity* vehicle, const char* frameName) { return FocusOnTuningComponent(vehicle, frameName); }
    void RestoreBehindPlayer();
    void RestoreBehindPlayerSmooth();
    void AlignBehindPlayer();
    void AlignBehindPlayerOnFoot();
    void ClearServerCameraState();
    void StartPositionInterpolation(const CVector& from, const CVector& to, int32_t ms, uint8_t eased);
    void StartLookAtInterpolation(const CVector& from, const CVector& to, int32_t ms, uint8_t eased);
    void SetSubjectPoint(const CVector& point) { subjectPoint = point; }
    void ProcessInterpolations();

    // The cinematic cycle of the farthest vehicle zoom level (CamCinematic.cpp): shot
    // set-up and expiry, and the two cycles; each cycle answers that it handled the frame.
    bool TryCinematicShot(int32_t shot);
    bool CinematicShotExpired(int32_t shot, uint32_t startTime);
    bool ProcessVehicleCinematic();
    bool ProcessHeliBoatCinematic();

    // The fly-by's four paths (flat arrays: the key count, then the keys; lengths in
    // floats bound every read) and the offset added to their points. Null fov stops
    // mode 17. Copies nothing: the arrays must outlive the flight.
    void SetFlyByPaths(const float* fovKeys, int32_t fovLength, const float* roll, int32_t rollLength,
                       const float* position, int32_t positionLength, const float* lookAt, int32_t lookAtLength,
                       const CVector& offset);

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
    rw::Camera* rwCamera = nullptr;
    CEntity* targetEntity = nullptr;  // registered reference: clears when the entity goes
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
    bool fadeActive, musicFadeActive;
    bool fadeKeepsMusic;  // fades leave the volumes alone
    int16_t fadeDirection, musicFadeDirection;  // 0 out to the colour, 1 back in
    float fadeAlpha, musicFadeAlpha;             // 0..255
    float fadeDuration, musicFadeDuration;       // seconds
    uint32_t fadeBackTime;                       // ms, 0 none
    float fadeBackDuration;                      // seconds
    float shakeStrength;                         // 0..2, decays one unit a second
    uint32_t shakeStartTime;
    int16_t playerWeaponMode;
    float playerWeaponModeDuration;
    int16_t playerWeaponMinZoom, playerWeaponMaxZoom;
    // The sniper view's zoom-speed factor: 1, written from the player's stamina while the
    // sniper view is up.
    float sniperZoomSpeed;
    bool closeInZone;  // bit 0 of the attribute-zone flags at the player, latched
    int32_t cinematicIndex;
    int16_t serverMode;
    int16_t serverSwitchStyle;  // 1 blend, 2 cut

    // Zoom: levels chosen by the player, the table's target and the eased value.
    float pedZoomTarget, pedZoom, customPedZoom;
    bool useCustomPedZoom;
    float carZoomTarget, carZoom, customCarZoom;
    bool useCustomCarZoom;
    bool firstPersonOnFoot;
    bool tallVehicleFirstPerson;
    bool spectateZoomForced;
    bool zoneCheckFrame;
    bool switchPending;
    bool startServerModeNow;
    bool alignOnFootOnSwitch;
    bool pedHeadingFollowsCamera;
    bool cinematicOnFoot, cinematicInVehicle;
    bool useCustomBlendTiming;
    float customSourceCarryFraction, customSourceBlendFraction;
    uint32_t customBlendDuration;
    float playerHeadingAtSwitch;
    // The fixed placement the server's fixed mode uses.
    CVector fixedLookAt, fixedPosition, fixedUpOffset;
    bool fixedPositionFlag;
    CVector subjectPoint;
    CVector aimPoint{0.0f, 0.0f, 0.0f};
    // Headroom above a point ahead (eased between probes every 12 frames).
    float headroomAhead, headroomAheadNew, headroomAheadOld;
    // The obstacle step's side memory.
    float obstacleSideTime;
    int16_t obstacleSide;

    // The fly-by of mode 17 (CamDebugViews.cpp): its paths, their lengths in floats, the
    // offset added to every point, and its started, paused and progress state.
    const float* fovPath = nullptr;
    const float* rollPath = nullptr;
    const float* positionPath = nullptr;
    const float* lookAtPath = nullptr;
    int32_t fovPathLength = 0, rollPathLength = 0, positionPathLength = 0, lookAtPathLength = 0;
    CVector pathOffset{0.0f, 0.0f, 0.0f};
    bool flyByStarted = false;
    bool flyByPaused = false;
    float flyByProgress = 0.0f;
    // The death view's start (ms).
    uint32_t deathViewStartTime = 0;

    // A server move of the position or the look-at point over a time.
    struct Interpolation {
        uint32_t startTime, endTime;
        CVector from, to, current;
        uint8_t eased;   // 1 sine ease, 0 linear
        uint8_t active;  // this frame's signal to the record
        uint8_t hold;    // keeps the last value after the end
    };
    Interpolation positionInterp, lookAtInterp;

private:
    void SetTargetEntity(CEntity* entity);
    void ProcessOnFoot(CEntity* ped);
    void ProcessInVehicle(CEntity* vehicle);
    void CloseTargetRule(int16_t weaponMode, bool weaponInHand);
    void CutTo(int16_t mode);
    // This frame's placement from the running blend; false when it is not a number.
    bool BlendPlacement(CVector& source, CVector& front, CVector& up, float& fieldOfView);
    void WriteEngineFrame();
    void UpdateLodMultiplier();
    void UpdateAverageSpeed();
    bool firstPersonFilterRaised_ = false;
};

extern CCamera gCamera;

// The fade colour the fade renderer draws: alpha, red, green, blue.
struct CameraFadeColour {
    uint8_t alpha, red, green, blue;
};
extern CameraFadeColour gFadeColour;

// The engine camera's clip distances, copied each frame.
extern float gCameraNearClip;
extern float gCameraFarClip;
// Camera sensitivities read by the mode processors.
extern float gCameraSensitivityX, gCameraSensitivityY;
// The crosshair as fractions of the screen.
extern float gCrosshairX, gCrosshairY;

// The record's target holds its current weapon (a ped whose current slot has a weapon).
bool PlayerHasWeaponInHand(const CCam& cam);
// The mode the selection asks for this frame; kept from frame to frame.
extern int16_t gRequestedCamMode;
// The model viewer's start flag: the selection asks for mode 9.
extern bool gModelViewerActive;

// The server's camera calls, decoded. Values that are not numbers are refused (one
// log line) before anything is placed.
void Camera_OnServerSetPosition(float x, float y, float z);
void Camera_OnServerLookAt(float x, float y, float z);
void Camera_OnServerBehind();
void Camera_OnServerMove(bool lookAt, const float from[3], const float to[3], uint32_t ms, uint8_t ease);
// The camera shows a fixed point the server gave, the switch to it made.
bool Camera_ServerShotInPlace();
// The fixed shot shown while the player is not in the game.
void Camera_HoldOutOfGameView();

// The debug free camera (mode 6) on or off: on, the camera flies from where it is and
// the player stands still; off, it goes back behind the player. The controller action
// "SWITCH_DEBUG_CAM_ON" toggles it from its bound key; the debug menu may call it too.
void Camera_SetDebugCamera(bool on);
bool Camera_DebugCameraOn();
// The model viewer (mode 9) on or off: the selection asks for it while it is on.
void Camera_SetModelViewer(bool on);
// Back to the start: the cinematic cycle, and the shared state of the special views.
void CameraCinematic_ResetState();
// The cycle is not reached this frame: it ends (the next one starts from its first shot).
void CameraCinematic_Stop();
// The cycle started on this frame's selection.
bool CameraCinematic_JustStarted();
void CCam_ResetSpecialViewState();

// Back to the start: the obstacle weight and the pull-in's eased distance.
void Clearance_ResetState();
// Back to the start: the requested mode and the latches of the selection.
void CameraSelection_ResetState();

// The frame's steps.
void CCamera_Init();
void CCamera_Update();
// The settings' camera control mode (true: the player steers the camera).
void Camera_SetControlMode(bool playerControlled);
