#pragma once
// One camera record of the game camera: the state of the mode it runs, the point it
// looks at and the placement (source, front, up, field of view) its mode processor
// writes. CCamera holds three and turns the active one into the engine camera.
// Mode processors register themselves per mode (CCam_SetProcessor) at start-up.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;

struct CCamWaterQuery {
    bool (*level)(const CVector& at, float* level) = nullptr;
    void (*colour)(float* rgb) = nullptr;  // the time cycle's water colour
};

class CCam {
public:
    // Only the camera holds records; they live until the process ends, when their
    // reference nodes no longer matter (the entity may already be gone without a word).
    CCam() { Init(); }
    CCam(const CCam&) = delete;
    CCam& operator=(const CCam&) = delete;

    // The initial values: mode 4, check frame 1 of 9, looking forward, front (0, 0, -1),
    // up (0, 0, 1), orbit distance 30, first-frame flag set; everything else 0.
    void Init();
    // The per-frame step: target point, the mode's processor, angles, rates, look keys,
    // the near clip for aiming.
    void Process();
    // True while the player camera option is on and the mode is 4, 16 or 46.
    bool IsPlayerControlledMode() const;
    // Normalises front (an x = y = 0 front gets 0.0001 for both) and rebuilds up
    // perpendicular to it.
    void BuildUpVector();
    void AdjustNearClipForNearbyPeds();
    // Raises the follow and fight views over nearby peds and parked vehicles.
    void UpdateFollowLift();
    // Mode 4, the view of the player on foot (CamFollowPed.cpp).
    void Process_FollowPed(const CVector& target);
    // Mode 15, the server's fixed view: the stored source watching the target point,
    // tinting the screen while the source is under water.
    void Process_Fixed(const CVector& target);
    // What the fixed view asks of the water (installed by the game; null: no water).
    using WaterQuery = CCamWaterQuery;
    inline static CCamWaterQuery ms_water;
    // Modes 18 and 22, the vehicle chase view on its string (CamChase.cpp).
    void Process_Chase(const CVector& target);
    // Mode 46, free aim over the shoulder; modes 34 and 44, the close aim orbit
    // (CamAimViews.cpp).
    void Process_FreeAim(const CVector& target);
    void Process_CloseAim(const CVector& target, float pedHeading);
    // Modes 7 and 45, the zooming scopes; mode 8, the rocket sight; modes 39 to 43, the
    // run-about sights (CamSights.cpp).
    void Process_Sniper(const CVector& target);
    void Process_Rocket(const CVector& target);
    void Process_RunAboutSight(float pedHeading);
    // Mode 3, the ring behind a vehicle, and its swing behind; mode 16, first person;
    // mode 11, over the shoulder towards the subject point; mode 14, fastened to the
    // vehicle's side, true while the vehicle is in sight (CamVehicleViews.cpp).
    void Process_BehindCar(const CVector& target, float heading);
    bool RotateBehindVehicle(const CVector& target, float heading);
    void Process_FirstPerson(const CVector& target);
    void Process_PointOverShoulder(const CVector& target);
    bool Process_Wheel();
    // Mode 6, the debug free camera; mode 9, the model viewer's orbit; mode 17, the
    // fly-by along the camera's paths (CamDebugViews.cpp).
    void Process_Debug();
    void Process_ModelViewer(const CVector& target);
    void Process_FlyBy();
    // Modes 32 and 33, the arrest views, and the vantage points mode 32 looks for
    // (CamArrestViews.cpp); each point answers false when it found none.
    void Process_ArrestOne();
    void Process_ArrestTwo();
    bool GetArrestPointAbovePolice(CEntity* player, CEntity* police, const CVector& target, CVector& out);
    bool GetArrestPointOverShoulder(CEntity* player, CEntity* police, const CVector& target, CVector& out);
    bool GetArrestPointOnPole(const CVector& target, CVector& out);
    // The special views on foot (CamOnFootViews.cpp): mode 23 over the water, 28 beside
    // the close target, 29 the death view, 35 the close fixed view, 36 the fight, 38 the
    // landmark.
    void Process_PlayerInWater(const CVector& target);
    void Process_CloseTarget(const CVector& target);
    void Process_DeathView();
    void Process_CloseFixed(const CVector& target);
    void Process_Fight(const CVector& target, float pedHeading);
    void Process_Landmark(const CVector& target);
    // The look steps while a look button is held, and the rates step (CamLook.cpp).
    void LookBehind();
    void LookLeft();
    void LookRight();
    void UpdateRates(const CVector& source, const CVector& target, const CVector& up, float alpha, float beta,
                     float fov);
    // Follows the entity through a registered reference, so that the record forgets it
    // when the entity goes.
    void SetTargetEntity(CEntity* entity);

    bool lookAtFixedPoint;
    bool visibilityCheckDue;
    bool swingingBehind;
    bool lookBehindFromFront;
    bool lookedBehind, lookedLeft, lookedRight;
    bool resetStatics;
    bool resetStaticsAim;
    int16_t previousMode;
    uint16_t mode;
    uint32_t flyByDuration;
    int32_t checkFrame;
    int32_t checkPeriod;
    int32_t checkCounter;
    int32_t lookDirection;  // 0 behind, 1 left, 2 right, 3 forward
    float targetHeightOffset;
    float alphaRate, betaRate;
    float horizontalDistance;
    float fovRate;
    float flyByElapsed;
    float presetBeta;
    float beta;   // bearing of source seen from the target point, (0, 2 pi]
    float alpha;  // elevation of source over the target point, (0, 2 pi]
    float entryHeading;
    float orbitAlpha, orbitAlphaSpeed;
    float fov;  // degrees
    float fovSpeed;
    float orbitBeta, orbitBetaSpeed;
    float orbitDistance;
    float minDistance, maxDistance;
    float vehicleSpeedFactor;  // -0.5 reversing .. 1 forward
    float followTuning[15];
    // Follow lift: over the highest nearby ped, over a vehicle behind.
    float pedLift, vehicleLift;
    bool type2VehicleBehind;
    // The close-in zones' zoom lift on foot and in a vehicle, with their speeds.
    float zoomLift, zoomLiftSpeed;
    float vehicleZoomLift, vehicleZoomLiftSpeed;
    CVector sourceRate, targetRate, upRate;
    CVector targetPoint;
    CVector lookAtPoint;
    CVector fixedSource;
    CVector fixedUpOffset;
    CVector front;
    CVector source;
    CVector sourceBeforeLookAround;
    CVector up;
    // Mode 28's side angle (its sign chosen on the first frame); mode 23's point over the
    // water (copied from the other record by a switch); mode 36's orbit distance, wanted
    // side, smoothed ped heading and rise, with their speeds.
    float sideAngle;
    CVector waterViewPoint;
    float fightDistance;
    float fightSide;
    float fightPedHeading, fightPedHeadingSpeed;
    float fightRise, fightRiseSpeed;
    CVector sightEyePoint;  // the run-about sights' eye
    CEntity* targetEntity = nullptr;  // not owned; set through SetTargetEntity

    // The last placement that was a number, put back when a processor's is not.
    CVector goodSource, goodFront, goodUp;
    float goodFov;
    bool hasGoodPlacement;
    bool loggedBadPlacement;
    // A placement that is not a number, or has no direction, is replaced by the last
    // good one (logged once a run) and the mode re-seeds. processorPlaced: the check
    // right after the mode's processor (the look steps are checked too).
    void KeepGoodPlacement(bool processorPlaced);

private:
    // The chase view's pull-in in front of walls and its near-plane sphere.
    void ChaseKeepClear(const CVector& target, float distance, bool testVehicles);
    // The scopes' eye, turn and point looked at, and their near plane and ped turn.
    CVector SightCommon(bool rocket);
    void SightFinish(const CVector& lookAt, bool rocket);
};

// A mode processor: writes source, front, up and fov of the record; target is the
// target point (a processor may move it), heading the target's heading.
using CamProcessor = void (*)(CCam& cam, CVector& target, float heading);
// What the dispatch does for a mode.
enum class CamDispatch : uint8_t {
    Processor,  // a registered processor runs
    Keep,       // no processor: source, front and up stay as they were
    Origin,     // no processor: the origin, looking along +y with up +z
};
CamDispatch CCam_DispatchKind(int32_t mode);
// Registers (or with null removes) the processor of a mode; modes whose processor is
// not registered keep their placement.
void CCam_SetProcessor(int32_t mode, CamProcessor processor);

// The mode of the last record processed (-1 before any).
extern int16_t gLastProcessedMode;
// The player turns the camera in modes 4, 16 and 46 while this is on.
extern bool gbPlayerCameraOption;
// Resets the statics the records share (the followed ped's sprung point, the follow
// view's spring and angles).
void CCam_ResetSharedState();
void CCam_ResetFollowPedState();
// Registers the processors this library has (modes 4 and 15); the game's start-up
// calls it.
void CCam_RegisterBuiltInProcessors();
void CCam_RegisterChaseProcessors();
void CCam_ResetChaseState();
// How far below level (radians) the chase view of the vehicle always looks down on it:
// its class's highest pitch turned round, 0 for a class whose view may look level or up.
// The boat's view so stays above the water.
float CCam_ChaseLeastLookDown(CEntity* vehicle);
void CCam_ResetRatesState();
void CCam_RegisterAimViewProcessors();
void CCam_ResetAimViewState();
void CCam_RegisterSightProcessors();
void CCam_ResetSightState();
void CCam_RegisterVehicleViewProcessors();
void CCam_ResetVehicleViewState();
void CCam_RegisterDebugViewProcessors();
void CameraDebugViews_ResetState();
void CameraArrest_ResetState();
void CCam_RegisterArrestViewProcessors();
void CCam_RegisterOnFootViewProcessors();
// The value of a fly-by path at t ms: scalar paths have 4 floats a key, vector paths 10
// (time in seconds, value, in-control, out-control). index is the key index kept between
// calls (the element index of a key's time); length bounds every read. A vector path
// adds offset to its point.
float CCamPath_EvaluateScalar(const float* path, int32_t length, uint32_t t, int32_t& index);
CVector CCamPath_EvaluateVector(const float* path, int32_t length, uint32_t t, int32_t& index, const CVector& offset);
// The lamp posts and traffic lights whose objects never push a view in.
bool IsPoleModel(int32_t modelIndex);
