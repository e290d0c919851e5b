// The game camera. The records' own step is in Cam.cpp; the screen aspect and the view's
// field of view in ScreenAspect.cpp.
//  1. The one camera, construction and Init
//  2. Target entity
//  3. Update, in the order of the frame, and the blend after a switch
//  4. Engine frame, level of detail, average speed
//  5. Frustum and visibility tests
//  6. The frame's steps and the settings link

#include "src/camera/Camera.h"

#include <cmath>
#include <cstring>

#include "src/camera/CamHelpers.h"
#include "src/camera/CameraServices.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/ControllerConfig.h"
#include "src/core/DebugDraw.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSettings.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

// ---- 1. The one camera, construction and Init ----

CameraFadeColour gFadeColour = {0, 0, 0, 0};
// The visibility tests read these two planes. The defaults hold until SetRwCamera attaches an
// engine camera. After that, UpdateLodMultiplier refreshes both from the engine camera at each
// update.
float gCameraNearClip = 0.9f;
float gCameraFarClip = 2000.0f;
float gCameraSensitivityX = 0.0025f;
float gCameraSensitivityY = 0.003f;
// Init writes the same two values again, so a changed default has to be changed there as well.
float gCrosshairX = 0.53f;
float gCrosshairY = 0.43f;

namespace {

constexpr float kCameraPi = 3.14159265358979f;
// Init copies these into the first record only. The copy is sized by this array, so followTuning
// must hold at least 15 floats.
constexpr float kCameraFollowTuning[15] = {0.900407f, 1.85f, 0.23378f, 0.25f, -0.14f, 0.75f, 1.1f, 1.5f,
                                           0.16f,     1.0f,  1.0f,     4.0f,  0.25f, 1.45f, 0.8f};

CVector CameraNormalised(CVector v)
{
    v.Normalise();
    return v;
}

// One NaN or infinite component is enough to fail. Update uses this to keep a bad placement out of
// the camera matrix.
bool CameraFinite(const CVector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

CCamera gCamera;

// gCamera is a global, so this runs during static initialization and Init must be able to call
// CameraServices_Get that early. Static storage is zeroed first, which is what lets Init read
// targetEntity and rwCamera on the first run.
CCamera::CCamera()
{
    matrix.SetScaleOne();
    Init();
}

// The one camera lives until the process ends; its target's reference node is left
// as it is (the entity may already be gone without resolving its references).
CCamera::~CCamera() { rwCameraMatrix.Detach(); }

void CCamera::Init()
{
    // Keeps the engine camera and the attachment of its view matrix across a re-init.
    rw::Camera* engineCamera = rwCamera;
    // The registration is keyed on the address of the targetEntity field, so it is removed while
    // the old pointer is still there and before the field is cleared.
    if (targetEntity)
        targetEntity->UnregisterReference(&targetEntity);
    targetEntity = nullptr;

    headingResetPending = headingResetPending2 = serverRestoredThisFrame = false;
    firstPersonFreeAim = frozen = targetIsBike = false;
    cutThisFrame = lookAtFixedPoint = lookAtOffsetActive = nearClipOverride = false;
    restoreBehindPending = farFromPlayer = wideScreenOff = wideScreen = false;
    useThirdCam = useEngineFrustumTest = false;
    activeCam = 0;
    transitionJustStarted = transitionActive = false;
    transitionStartTime = 0;
    transitionDuration = 1350;
    speedWindowFrames = 4;
    speedWindowCount = 0;
    borderFilterLevel = 0;
    zoneCheckPeriod = 6;
    zoneCheckCounter = 1;
    serverControl = 0;
    headingX = 1.0f;
    headingY = 0.0f;
    carZoomLevel = 2;
    pedZoomLevel = 2;
    waterLevelAtCamera = 0.0f;
    aimPoint = CVector(0.0f, 0.0f, 0.0f);
    fov = 70.0f;
    lodMultiplier = lodMultiplierCopy = 1.0f;
    averageSpeed = speedSum = 0.0f;
    wideScreenValue = 0.0f;
    nearClipOverrideValue = 0.9f;
    wideScreenBarPercent = 0.0f;
    wideScreenRate = 0.0f;
    orientation = 0.0f;
    cinematicIndex = 21;
    serverMode = 4;
    serverSwitchStyle = 1;
    resetSpeedWindow = true;
    followsPlayer = true;
    speedWindowPosition = previousPosition = lookAtOffset = renderPosition = CVector(0.0f, 0.0f, 0.0f);
    frustumSide1 = frustumSide2 = frustumLower = frustumUpper = CVector(0.0f, 0.0f, 0.0f);
    firstPersonFilterRaised_ = false;
    transitionSource = transitionTarget = transitionUp = CVector(0.0f, 0.0f, 0.0f);
    transitionSourceCarry = transitionTargetCarry = transitionUpCarry = CVector(0.0f, 0.0f, 0.0f);
    blendedSource = blendedTarget = blendedUp = CVector(0.0f, 0.0f, 0.0f);
    lastBlendSource = lastBlendTarget = lastBlendUp = CVector(0.0f, 0.0f, 0.0f);
    transitionTargetDuration = 0;
    transitionStartFov = transitionFovCarry = transitionMidFov = 0.0f;
    // Each pair of fractions adds up to 1, so carry and blend fill the whole transition. With the
    // default 1350 ms, the carry takes the first 337.5 ms and the blend the remaining 1012.5 ms.
    sourceCarryFraction = targetCarryFraction = 0.25f;
    sourceBlendFraction = targetBlendFraction = 0.75f;
    startFromLastBlend = false;
    closeInZone = false;
    fadeActive = musicFadeActive = fadeKeepsMusic = false;
    fadeDirection = musicFadeDirection = 0;
    fadeAlpha = musicFadeAlpha = fadeDuration = musicFadeDuration = 0.0f;
    fadeBackTime = 0;
    fadeBackDuration = 0.0f;
    // Only the alpha is cleared. The other components of the fade colour keep their last values.
    gFadeColour.alpha = 0;
    shakeStrength = 0.0f;
    shakeStartTime = 0;
    playerWeaponMode = 0;
    sniperZoomSpeed = 1.0f;
    playerWeaponModeDuration = 0.0f;
    playerWeaponMinZoom = -1;
    playerWeaponMaxZoom = 1;
    pedZoomTarget = pedZoom = customPedZoom = 0.0f;
    carZoomTarget = carZoom = customCarZoom = 0.0f;
    useCustomPedZoom = useCustomCarZoom = false;
    firstPersonOnFoot = tallVehicleFirstPerson = spectateZoomForced = zoneCheckFrame = false;
    switchPending = startServerModeNow = alignOnFootOnSwitch = pedHeadingFollowsCamera = false;
    cinematicOnFoot = cinematicInVehicle = useCustomBlendTiming = false;
    customSourceCarryFraction = 0.25f;
    customSourceBlendFraction = 0.75f;
    customBlendDuration = 1350;
    playerHeadingAtSwitch = 0.0f;
    fixedLookAt = fixedPosition = fixedUpOffset = subjectPoint = CVector(0.0f, 0.0f, 0.0f);
    fixedPositionFlag = false;
    headroomAhead = headroomAheadNew = headroomAheadOld = 20.0f;
    obstacleSideTime = 0.0f;
    obstacleSide = 0;
    fovPath = rollPath = positionPath = lookAtPath = nullptr;
    fovPathLength = rollPathLength = positionPathLength = lookAtPathLength = 0;
    pathOffset = CVector(0.0f, 0.0f, 0.0f);
    flyByStarted = flyByPaused = false;
    flyByProgress = 0.0f;
    deathViewStartTime = 0;
    positionInterp = lookAtInterp = Interpolation{0, 0, CVector(0.0f, 0.0f, 0.0f), CVector(0.0f, 0.0f, 0.0f),
                                                  CVector(0.0f, 0.0f, 0.0f), 1, 0, 0};

    for (CCam& cam : cams)
        cam.Init();
    // Set after the loop so that the records' own Init cannot overwrite it. The third record keeps
    // the mode its Init gave it.
    cams[0].mode = cams[1].mode = 4;
    std::memcpy(cams[0].followTuning, kCameraFollowTuning, sizeof kCameraFollowTuning);

    CameraServices& services = CameraServices_Get();
    CEntity* vehicle = services.LocalPlayerVehicle();
    // A vehicle takes precedence over the ped. With neither present the target stays null, and
    // Update tries the ped again later.
    SetTargetEntity(vehicle ? vehicle : services.LocalPlayerPed());

    matrix.SetScaleOne();
    SetDefaultFilterColour();
    filterAlpha = 0;
    filterType = 2;
    gCrosshairX = 0.53f;
    gCrosshairY = 0.43f;
    rwCamera = engineCamera;
}

// ---- 2. Target entity ----

void CCamera::SetTargetEntity(CEntity* entity)
{
    // Besides saving work, this keeps the existing registration of an unchanged target in place.
    if (targetEntity == entity)
        return;
    if (targetEntity)
        targetEntity->UnregisterReference(&targetEntity);
    targetEntity = entity;
    // A false result clears the pointer again, so a caller cannot assume that the target is now
    // the entity it passed in.
    if (targetEntity && !CameraFollowThroughReference(targetEntity, &targetEntity))
        targetEntity = nullptr;
}

// Chooses what the camera follows: first the cases that leave the target alone, then the default
// of vehicle before ped, then exceptions by ped state. The later calls override the earlier ones,
// so their order decides the result.
void CCamera::UpdateTargetEntity()
{
    CameraServices& services = CameraServices_Get();
    CEntity* ped = services.LocalPlayerPed();
    CEntity* vehicle = services.LocalPlayerVehicle();
    // Without a ped the state is 0, which matches none of the states tested below. Those branches
    // therefore need no null check of their own.
    const int32_t state = ped ? services.PedState(ped) : 0;
    CEntity* entering = ped ? services.PedEntryVehicle(ped) : nullptr;
    const bool mayEnter = entering && services.PedMayEnter(ped, entering);

    // Judged from the target as it stands on entry. If the target changes further down, the flag
    // follows at the next call.
    targetIsBike = targetEntity && targetEntity->IsVehicle() && services.VehicleType(targetEntity) == 5;

    // A missing target or a pending restore skips both early returns, so a new target is chosen
    // even during a transition.
    if (targetEntity && !restoreBehindPending) {
        if ((serverControl != 2 && !followsPlayer) || transitionActive)
            return;
        // Here the target may only change to the ped, and only when there is no vehicle. Otherwise
        // it stays as it was.
        if (serverControl == 2 && (cinematicIndex == 7 || cinematicIndex == 8) && !followsPlayer && state != 62) {
            if (!vehicle && ped)
                SetTargetEntity(ped);
            return;
        }
    }

    SetTargetEntity(vehicle ? vehicle : ped);
    // The active record is moved to the ped as well. The three excluded states are those in which
    // the code below may choose the vehicle being entered.
    if (!vehicle && ped && state != 53 && state != 56 && state != 58)
        ActiveCam().SetTargetEntity(ped);

    if (ped) {
        // With carZoomLevel 0 the ped stays the target during entry; any other level moves the
        // camera to the vehicle before the ped is inside.
        if ((state == 58 || state == 56 || state == 53) && mayEnter)
            SetTargetEntity(carZoomLevel != 0 ? entering : ped);
        else if (state == 60 || state == 57)
            SetTargetEntity(ped);
    }
    // Comes last so that it overrides the vehicle chosen above. State 62 can only have come from a
    // real ped, so ped is not null here.
    if (targetEntity && targetEntity->IsVehicle() && carZoomLevel == 0 && state == 62)
        SetTargetEntity(ped);
}

// ---- 3. Update ----

void CCamera::DrawModeName()
{
    if (!gCameraShowModeName)
        return;
    char text[64];
    std::snprintf(text, sizeof text, "Cam: %s", CameraModeName(ActiveMode()));
    DebugText_Add(text, 2, 5);
}

// Runs one frame: choose the target, step the active record, take its placement or a blend of it,
// check that, write the matrix, then derive the planes, engine frame, detail level and speed from
// it. The derived steps read the matrix and fov, so they must stay after the placement.
void CCamera::Update()
{
    CameraServices& services = CameraServices_Get();
    cutThisFrame = false;
    // Taken before the matrix is rewritten, so it holds the position shown last frame.
    previousPosition = matrix.position;

    if (followsPlayer || restoreBehindPending || serverControl == 2)
        UpdateTargetEntity();
    if (!targetEntity)
        SetTargetEntity(services.LocalPlayerPed());
    CCam& cam = ActiveCam();
    CCam& other = cams[activeCam == 0 ? 1 : 0];
    if (!cam.targetEntity)
        cam.SetTargetEntity(targetEntity);
    if (!other.targetEntity)
        other.SetTargetEntity(targetEntity);

    Process();
    ProcessInterpolations();
    ProcessFade();
    ProcessMusicFade();

    // wideScreenOff is a request that is used up here, and only while wideScreen is set. While the
    // mode is on, the value follows the record's field of view: 70 gives 21.
    if (wideScreen) {
        if (wideScreenOff) {
            wideScreen = wideScreenOff = false;
            wideScreenValue = wideScreenRate = wideScreenBarPercent = 0.0f;
        } else {
            wideScreenValue = cam.fov * 0.3f;
            wideScreenRate = 1.0f;
            wideScreenBarPercent = 30.0f;
        }
    }
    // Every frame starts from 0.9, and later steps may change it: the override, the obstacle hit
    // (0.05) and the height scaling in UpdateLodMultiplier. Without this reset, a value from one
    // frame would carry over into the next.
    if (rwCamera)
        RwCameraSetNearClipPlane(rwCamera, 0.9f);

    // The heading is measured on both sides of the record's step to detect a jump. A view with no
    // horizontal part has no heading and counts as 0.
    const float headingBefore =
        (cam.front.x == 0.0f && cam.front.y == 0.0f) ? 0.0f : AngleFromXY(cam.front.x, cam.front.y);
    // Saved for all records before the step below, which may change a mode.
    for (CCam& record : cams)
        record.previousMode = static_cast<int16_t>(record.mode);
    cam.Process();
    cam.UpdateFollowLift();
    const float headingAfter =
        (cam.front.x == 0.0f && cam.front.y == 0.0f) ? 0.0f : AngleFromXY(cam.front.x, cam.front.y);

    // The comparison is strict, so a blend still runs at exactly its end time. A transition
    // started at 1000 with duration 1350 is active at 2350 and ends at the first update after
    // that.
    if (transitionActive && transitionStartTime + transitionDuration < CTimer::GetTimeInMilliseconds()) {
        transitionActive = false;
        startFromLastBlend = false;
        farFromPlayer = false;
    }
    // Placed after the record's step so that the override wins over a near plane set there.
    if (nearClipOverride && rwCamera)
        RwCameraSetNearClipPlane(rwCamera, nearClipOverrideValue);

    // Without the wrap, a small turn across the end of the angle range would look like almost a
    // full turn and be taken for a cut. UpdateAverageSpeed uses the flag to leave a jump out of
    // the speed.
    float headingChange = headingAfter - headingBefore;
    WrapAngle(headingChange);
    if (std::fabs(headingChange) > 0.3f)
        cutThisFrame = true;

    DrawModeName();
    // The active record has been stepped as well; the third one only replaces it as the source of
    // the picture.
    if (useThirdCam)
        cams[2].Process();

    // This frame's placement. A record whose placement is not a number or has no
    // direction is refused: the camera keeps last frame's matrix.
    const CCam& placed = useThirdCam ? cams[2] : cam;
    CVector source = placed.source;
    CVector front = placed.front;
    CVector up = placed.up;
    float placedFov = placed.fov;
    // With a vehicle as the record's target, any look direction other than 3 shows the record's
    // own placement at once, even while a transition is running.
    const bool blending =
        transitionActive && (cam.lookDirection == 3 || !(cam.targetEntity && cam.targetEntity->IsVehicle()));
    bool blendOk = true;
    if (blending) {
        blendOk = BlendPlacement(source, front, up, placedFov);
    } else if (!useThirdCam && lookAtOffsetActive) {
        // The offset shifts only the point the direction is worked out from, not the camera's
        // position. Up is then rebuilt across the new direction.
        front = CameraNormalised(placed.targetPoint - (source + lookAtOffset));
        const CVector right = CameraNormalised(CrossProduct(front, up));
        up = CameraNormalised(CrossProduct(right, front));
    }
    // Only on switches: the view from the target to the new source must be clear.
    if (blending && blendOk && !lookAtFixedPoint && followsPlayer && targetEntity) {
        CEntity* ped = services.LocalPlayerPed();
        const uint32_t zone = ped ? services.AttributeZoneFlagsAt(ped->GetPosition()) : 0;
        // The same modes are left out of the distance push in BlendPlacement, which handles the
        // others. Here they are pulled in from obstacles, while the others are moved to the hit
        // point.
        const bool pullInMode = cam.mode == 4 || cam.mode == 46 || (cam.mode == 16 && firstPersonFreeAim);
        CVector hit;
        if (!(zone & 2) && pullInMode) {
            PullInFromObstacles(blendedTarget, placedFov, source, targetEntity);
        } else if (!(zone & 2) && services.LineOfSightHit(targetEntity->GetPosition(), source, hit) &&
                   CameraFinite(hit)) {
            // The camera now sits on the surface that was hit, so the near plane is brought in to
            // 0.05. UpdateLodMultiplier raises only planes of 0.9 or more and so leaves this one
            // alone.
            source = hit;
            if (rwCamera)
                RwCameraSetNearClipPlane(rwCamera, 0.05f);
        }
    }

    bool placementOk = blendOk && CameraFinite(source) && CameraFinite(front) && CameraFinite(up) &&
                       front.MagnitudeSqr() > 1e-12f && std::isfinite(placedFov);
    if (placementOk) {
        front.Normalise();
        // An up that is not across the view is rebuilt from world up (the look-down
        // case of the up-vector step).
        CVector right = CrossProduct(front, up);
        // The cross product vanishes when up runs along the view. For front (0, 0, -1), the nudge
        // below makes right (0.0001, -0.0001, 0), which normalises to about (0.707, -0.707, 0).
        // Without it, the cross product with world up would be zero too.
        if (right.MagnitudeSqr() < 1e-12f) {
            if (front.x == 0.0f && front.y == 0.0f)
                front.x = front.y = 0.0001f;
            front.Normalise();
            right = CrossProduct(front, CVector(0.0f, 0.0f, 1.0f));
        }
        right.Normalise();
        up = CameraNormalised(CrossProduct(right, front));
        placementOk = CameraFinite(up) && CameraFinite(front);
    }
    if (placementOk) {
        // A field of view outside 0 to 180 degrees is dropped and the last good one stays, while
        // the rest of the placement is still used.
        fov = placedFov > 0.0f && placedFov < 180.0f ? placedFov : fov;
        // In this matrix, up holds the view direction and at holds the up vector. The right row is
        // up cross front, opposite to the local right above: looking along +y with z up, it is
        // (-1, 0, 0).
        matrix.right = CrossProduct(up, front);
        matrix.up = front;
        matrix.at = up;
        matrix.position = source;
    }

    CEntity* localVehicle = services.LocalPlayerVehicle();
    // An up axis with z below 0.2 means the vehicle leans more than about 78 degrees from upright.
    // The flag makes the default colour come back once when this ends, not on every frame.
    if (cam.mode == 16 && localVehicle && localVehicle->m_matrix.at.z < 0.2f) {
        filterRed = filterGreen = filterBlue = 230;
        filterAlpha = 215;
        firstPersonFilterRaised_ = true;
    } else if (firstPersonFilterRaised_) {
        firstPersonFilterRaised_ = false;
        SetDefaultFilterColour();
    }
    filterType = 2;

    // Must come before WriteEngineFrame, because it may nudge a vertical view direction in the
    // matrix that is copied there.
    CalculateFrustumPlanes();
    SetViewFieldOfView(fov);
    WriteEngineFrame();

    UpdateHeadroomAhead();
    // The water height is looked up on one frame in sixteen (3, 19, 35 and so on) and reused in
    // between.
    if (CTimer::GetFrameCounter() % 16 == 3)
        waterLevelAtCamera = services.WaterHeightForCamera(matrix.position.x, matrix.position.y);

    UpdateLodMultiplier();
    UpdateAverageSpeed();

    // The picture is already written, so putting back the source from before the look-around does
    // not show. It gives the record's next step its normal starting point.
    if (cam.lookDirection != 3 && cam.mode != 37) {
        cam.source = cam.sourceBeforeLookAround;
        orientation += kCameraPi;
        if (transitionActive && other.targetEntity && !other.targetEntity->IsVehicle() && targetEntity &&
            targetEntity->IsPed()) {
            other.source = cam.sourceBeforeLookAround;
            orientation += kCameraPi;
        }
    }
    // Both flags last for one frame. A caller that wants the look-at offset to hold must set it
    // again before each update.
    serverRestoredThisFrame = false;
    lookAtOffsetActive = false;
}

namespace {

// The cosine ease of every blend phase: 0 at 0, 1 at 1.
float CameraEase(float u)
{
    // Callers pass plain ratios that can run past the end of a phase; the clamp makes the ease
    // stop at 1. Inside the range, 0.25 gives about 0.146 and 0.5 gives 0.5.
    u = u < 0.0f ? 0.0f : u > 1.0f ? 1.0f : u;
    return 0.5f - 0.5f * std::cos(kCameraPi * u);
}

}  // namespace

// Fills in the blended placement and returns false if any of it is not finite, which makes Update
// keep the old matrix. The look-at target runs on its own clock, p, while source, up and field of
// view share t. The unadjusted results are stored in the lastBlend fields.
bool CCamera::BlendPlacement(CVector& source, CVector& front, CVector& up, float& fieldOfView)
{
    const CCam& cam = ActiveCam();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // A zero duration becomes 1 ms to avoid dividing by zero.
    const uint32_t duration = transitionDuration ? transitionDuration : 1;
    // The unsigned difference stays right when the millisecond clock wraps. A start time still
    // ahead of now gives a huge value, which the next line cuts to the duration, so the blend
    // counts as finished.
    const uint32_t since = now - transitionStartTime;
    const float elapsed = static_cast<float>(since < duration ? since : duration);
    const float t = elapsed / static_cast<float>(duration);
    // With no target duration p is 1, so the default fractions give u = (1 - 0.25) / 0.75 = 1 and
    // the look-at point is the new record's straight away.
    const float p = transitionTargetDuration ? std::fmin(elapsed / static_cast<float>(transitionTargetDuration), 1.0f)
                                             : 1.0f;

    // Each phase pair: the carry eases the old value's change out (it ends on the old
    // value itself, the ease being 0 there), then the blend eases from the old value to
    // the new record's.
    const float tf = targetCarryFraction;
    // With a fraction of 0.25, the full carry is added at p = 0, half of it at 0.125 and none at
    // 0.25. The other branch then starts from the same old value, so there is no step between the
    // phases.
    if (tf > 0.0f && p <= tf) {
        blendedTarget = transitionTarget + transitionTargetCarry * CameraEase((tf - p) / tf);
    } else {
        // With the default fractions, p = 0.625 gives u = 0.5, halfway to the new record. A blend
        // fraction of zero goes straight to the end value.
        const float u = targetBlendFraction > 0.0f ? (p - tf) / targetBlendFraction : 1.0f;
        blendedTarget = transitionTarget + (cam.targetPoint - transitionTarget) * CameraEase(u);
    }
    const CVector target = blendedTarget;

    const bool avoid = followsPlayer && cam.mode != 4 && cam.mode != 46 && !(cam.mode == 16 && firstPersonFreeAim);
    const float sf = sourceCarryFraction;
    if (sf > 0.0f && t <= sf) {
        const float e = CameraEase((sf - t) / sf);
        blendedSource = transitionSource + transitionSourceCarry * e;
        blendedUp = transitionUp + transitionUpCarry * e;
        transitionMidFov = transitionStartFov + transitionFovCarry * e;
        source = blendedSource;
        up = blendedUp;
        fieldOfView = transitionMidFov;
    } else {
        blendedSource = transitionSource;
        blendedUp = transitionUp;
        transitionMidFov = transitionStartFov;
        const float e = CameraEase(sourceBlendFraction > 0.0f ? (t - sf) / sourceBlendFraction : 1.0f);
        source = blendedSource + (cam.source - blendedSource) * e;
        up = blendedUp + (cam.up - blendedUp) * e;
        fieldOfView = transitionMidFov + (cam.fov - transitionMidFov) * e;
        if (avoid) {
            const float dx = source.x - target.x;
            const float dy = source.y - target.y;
            const float flat = std::sqrt(dx * dx + dy * dy);
            // Keeps the path from passing through the subject by pushing the source out to 1.3
            // horizontally, with its height unchanged. An offset of (0.6, 0.8) has length 1 and
            // becomes (0.78, 1.04). At zero distance there is no direction to push in, so the
            // source stays.
            if (flat < 1.3f && flat > 0.0f) {
                source.x = target.x + dx * (1.3f / flat);
                source.y = target.y + dy * (1.3f / flat);
            }
        }
    }

    // Saved before up is squared to the view below, so lastBlendUp is the plain interpolated
    // vector.
    lastBlendSource = source;
    lastBlendTarget = target;
    lastBlendUp = up;
    // The blend keeps the rates too, so that a later switch carries its movement on.
    const CVector d = source - target;
    ActiveCam().UpdateRates(source, target, up, AngleFromXY(std::sqrt(d.x * d.x + d.y * d.y), d.z),
                            AngleFromXY(d.x, d.y), fieldOfView);
    front = CameraNormalised(target - source);
    up = avoid ? CVector(0.0f, 0.0f, 1.0f) : CameraNormalised(up);
    // In these two modes a fixed axis stands in for up, because a vertical view has no cross
    // product with world up. For front (0, 0, -1), right becomes (0, 1, 0) and up (-1, 0, 0).
    const CVector right = (cam.mode == 37 || cam.mode == 1) ? CrossProduct(front, CVector(-1.0f, 0.0f, 0.0f))
                                                            : CameraNormalised(CrossProduct(front, up));
    up = CameraNormalised(CrossProduct(right, front));
    return CameraFinite(source) && CameraFinite(front) && CameraFinite(up) && std::isfinite(fieldOfView);
}

// ---- 4. Engine frame, level of detail, average speed ----

void CCamera::WriteEngineFrame()
{
    // With the third cam the picture comes from it but the eye stays the active record's.
    renderPosition = useThirdCam ? ActiveCam().source : matrix.position;
    if (!rwCamera)
        return;
    RwFrame* frame = RwCameraGetFrame(rwCamera);
    if (!frame)
        return;
    // The engine's rows: right, up, at (the view direction), position.
    CMatrix engine(RwFrameGetMatrix(frame), false);
    engine.right = matrix.right;
    engine.up = matrix.at;
    engine.at = matrix.up;
    engine.position = matrix.position;
    // The matrix is written directly and not through a frame transform call, so RenderWare has to
    // be told afterwards that the frame changed.
    engine.UpdateRW();
    RwFrameUpdateObjects(frame);
}

void CCamera::UpdateLodMultiplier()
{
    CameraServices& services = CameraServices_Get();
    // A narrower view magnifies distant things, so detail reaches further: a field of view of 35
    // doubles the multiplier.
    float m = 70.0f / fov;
    CEntity* ped = services.LocalPlayerPed();
    CEntity* vehicle = services.LocalPlayerVehicle();
    const int32_t kind = vehicle ? services.VehicleKind(vehicle) : 0;
    const bool flying = matrix.position.z > 55.0f && (kind == 3 || kind == 5);
    if (flying || (ped && services.PedIsAttached(ped))) {
        // At height 85, k is 0.5, so the multiplier grows by half and the near plane moves out to
        // 1.35. An attached ped can bring the camera here below 55, where k is negative and
        // nothing is scaled.
        const float k = (matrix.position.z - 55.0f) / 60.0f;
        float nearClip = 0.9f;
        if (k > 0.0f) {
            m *= 1.0f + k;
            nearClip = 0.9f * (1.0f + k);
        }
        if (rwCamera && RwCameraGetNearClipPlane(rwCamera) >= 0.9f)
            RwCameraSetNearClipPlane(rwCamera, nearClip);
    }
    // The cap comes before the draw distance setting, so that setting can still take the result
    // above 2.2.
    if (m > 2.2f)
        m = 2.2f;
    m *= GameSettings::drawDistanceFactor;
    lodMultiplier = lodMultiplierCopy = m;
    if (rwCamera) {
        // Read back after the changes above, so the visibility tests use the near plane that is
        // really set.
        gCameraNearClip = RwCameraGetNearClipPlane(rwCamera);
        gCameraFarClip = RwCameraGetFarClipPlane(rwCamera);
    }
}

void CCamera::UpdateAverageSpeed()
{
    // After a cut, the distance is measured from the new position, so this update adds zero. The
    // running sum and count are kept.
    if (resetSpeedWindow || cutThisFrame) {
        speedWindowPosition = matrix.position;
        resetSpeedWindow = false;
    }
    speedSum += (matrix.position - speedWindowPosition).Magnitude();
    ++speedWindowCount;
    if (speedWindowCount >= speedWindowFrames) {
        // This is distance per update, not per second: 0.4 covered over a window of four updates
        // gives 0.1.
        averageSpeed = speedSum / static_cast<float>(speedWindowCount);
        speedSum = 0.0f;
        speedWindowCount = 0;
    }
    speedWindowPosition = matrix.position;
}

// ---- 5. Frustum and visibility tests ----

void CCamera::SetRwCamera(rw::Camera* camera)
{
    rwCamera = camera;
    // The old view matrix is let go even when the new camera is null. In that case the clip
    // distances keep their last values.
    rwCameraMatrix.Detach();
    if (!camera)
        return;
    rwCameraMatrix.AttachRW(RwCameraGetViewMatrix(camera), false);
    gCameraNearClip = RwCameraGetNearClipPlane(camera);
    gCameraFarClip = RwCameraGetFarClipPlane(camera);
}

void CCamera::CalculateFrustumPlanes()
{
    // The inverse takes world points into camera space, with y as the depth along the view.
    // IsSphereVisible uses it until the next call.
    InvertMatrix(matrix, viewMatrix);
    const float degToRad = kCameraPi / 180.0f;
    const float h = View_GetCorrectedFieldOfView() * 0.5f * degToRad;
    const float s = std::sin(h);
    const float c = std::cos(h);
    // The side normals point outwards, so a positive dot product means outside. With a half angle
    // of 45 degrees, the point (2, 1, 0) gives about 0.707 and is out, while (1, 2, 0) gives
    // -0.707 and is in.
    frustumSide1 = CVector(c, -s, 0.0f);
    frustumSide2 = CVector(-c, -s, 0.0f);
    const float a = Hud_GetScreenAspect();
    frustumLower = CVector(0.0f, -s / a, -c / a);
    frustumUpper = CVector(0.0f, -s / a, c / a);

    // This is a reference, so the nudge alters the matrix itself. It also keeps length above zero
    // for the divisions below.
    CVector& forward = matrix.up;
    if (forward.x == 0.0f && forward.y == 0.0f)
        forward.x = 0.0001f;  // looking straight down: keep the previous orientation
    else
        orientation = std::atan2(forward.x, forward.y);
    const float length = std::sqrt(forward.x * forward.x + forward.y * forward.y);
    headingX = forward.x / length;
    headingY = forward.y / length;
}

bool CCamera::IsSphereVisibleWithView(const CVector& centre, float radius, const CMatrix& view) const
{
    // The engine's test uses its own camera, so the view argument has no effect on this path.
    if (useEngineFrustumTest && rwCamera) {
        RwSphere sphere;
        sphere.center.x = centre.x;
        sphere.center.y = centre.y;
        sphere.center.z = centre.z;
        sphere.radius = radius;
        return RwCameraFrustumTestSphere(rwCamera, &sphere) != rwSPHEREOUTSIDE;
    }
    const CVector p = MultiplyMatrixVector(view, centre);
    // The radius widens the range: a centre at depth 0.5 with radius 0.5 reaches 1.0 and passes a
    // near plane of 0.9.
    if (p.y + radius < gCameraNearClip || p.y - radius > gCameraFarClip)
        return false;
    return DotProduct(frustumSide1, p) <= radius && DotProduct(frustumSide2, p) <= radius &&
           DotProduct(frustumLower, p) <= radius && DotProduct(frustumUpper, p) <= radius;
}

bool CCamera::IsSphereVisible(const CVector& centre, float radius) const
{
    return IsSphereVisibleWithView(centre, radius, viewMatrix);
}

// Points exactly on a plane count as visible. Unlike the sphere test, this one does not look at
// useEngineFrustumTest.
bool CCamera::IsPointVisibleWithMatrix(const CVector& point, const CMatrix& view) const
{
    const CVector p = MultiplyMatrixVector(view, point);
    if (p.y < gCameraNearClip || p.y > gCameraFarClip)
        return false;
    return DotProduct(frustumSide1, p) <= 0.0f && DotProduct(frustumSide2, p) <= 0.0f &&
           DotProduct(frustumLower, p) <= 0.0f && DotProduct(frustumUpper, p) <= 0.0f;
}

bool CCamera::IsQuadVisible(const CVector corners[4], const CMatrix& view) const
{
    CVector p[4];
    for (int i = 0; i < 4; ++i)
        p[i] = MultiplyMatrixVector(view, corners[i]);
    auto all = [&p](auto outside) {
        for (const CVector& q : p)
            if (!outside(q))
                return false;
        return true;
    };
    // The quad is rejected only when all four corners lie beyond the same plane. Corners beyond
    // different planes may still span the view, so such a quad is kept, even if it turns out not
    // to be visible.
    if (all([](const CVector& q) { return q.y < gCameraNearClip; }) ||
        all([](const CVector& q) { return q.y > gCameraFarClip; }))
        return false;
    for (const CVector* plane : {&frustumSide1, &frustumSide2, &frustumLower, &frustumUpper})
        if (all([plane](const CVector& q) { return DotProduct(*plane, q) > 0.0f; }))
            return false;
    return true;
}

// Only the near, far and side planes: a box astride the upper or lower plane is kept.
bool CCamera::IsBoxVisible(CVector corners[8], const CMatrix& view) const
{
    // The caller's array is overwritten with camera-space points. It must not be passed in again
    // or used as world positions afterwards.
    for (int i = 0; i < 8; ++i)
        corners[i] = MultiplyMatrixVector(view, corners[i]);
    auto all = [corners](auto outside) {
        for (int i = 0; i < 8; ++i)
            if (!outside(corners[i]))
                return false;
        return true;
    };
    if (all([](const CVector& q) { return q.y < gCameraNearClip; }) ||
        all([](const CVector& q) { return q.y > gCameraFarClip; }))
        return false;
    for (const CVector* plane : {&frustumSide1, &frustumSide2})
        if (all([plane](const CVector& q) { return DotProduct(*plane, q) > 0.0f; }))
            return false;
    return true;
}

// ---- 6. The frame's steps and the settings link ----

void CCamera_Init()
{
    CCam_RegisterBuiltInProcessors();
    // The constructor has already run Init once. This second run picks up a player ped or vehicle
    // that exists by now.
    gCamera.Init();
}
namespace {

constexpr int32_t kCameraDebugCamAction = 41;  // "SWITCH_DEBUG_CAM_ON"

// The key bound to the debug camera's action (unbound by default) turns it on and off.
void CameraDebugCamKey()
{
    for (int32_t device = CONTROLLER_KEYBOARD; device <= CONTROLLER_KEYBOARD2; ++device) {
        const ControllerBinding& binding = gControllerConfig.bindings[kCameraDebugCamAction][device];
        // The return after the toggle matters: if keys bound on both devices go down in the same
        // frame, a second toggle would undo the first.
        if (binding.order != 0 && binding.key != kControllerKeyNone && gControllerConfig.IsKeyJustDown(binding.key)) {
            Camera_SetDebugCamera(!Camera_DebugCameraOn());
            return;
        }
    }
}

}  // namespace

void CCamera_Update()
{
    // The key is handled first, so the toggle is already made when this frame's update runs.
    CameraDebugCamKey();
    gCamera.Update();
}
void Camera_SetControlMode(bool playerControlled) { gbPlayerCameraOption = playerControlled; }
