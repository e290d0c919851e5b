// Choosing the camera mode each frame and switching the active record to it.
//  1. Tables and module state
//  2. Process: the player part (on foot, in a vehicle)
//  3. Process: ped states, server requests and the switch
//  4. The close target rule
//  5. Cut and transition

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/Pad.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"

// ---- 1. Tables and module state ----

int16_t gRequestedCamMode = 4;
// While true, Process replaces the mode chosen so far with 9 on each frame.
bool gModelViewerActive = false;

namespace {

constexpr float kSelectPi = 3.14159265358979f;
// On foot, levels 1 to 3.
constexpr float kSelectPedZoom[4] = {0.0f, 0.25f, 1.5f, 2.9f};
// In a vehicle, levels 1 to 3 by the handling's kind: car, bike, helicopter, boat, plane.
constexpr float kSelectCarZoom[3][5] = {
    {-1.0f, -0.2f, -3.2f, -2.41f, 0.05f},
    {1.0f, 1.4f, 0.65f, 6.49f, 1.9f},
    {6.0f, 6.0f, 15.9f, 15.0f, 15.9f},
};

// Set once CloseTargetRule has stored its fixed position, so that the position stays put until the
// rule stops applying.
bool gCloseFixedPlaced = false;
// Set by the first arrest view and cleared only by CameraSelection_ResetState, so later arrests
// also use mode 32.
bool gArrestViewLatched = false;
// Lets Process notice the first frame after ped state 62 has ended.
bool gWasInArrestState = false;
int32_t gLastPlayerPedState = 0;

bool SelectIn(int32_t v, std::initializer_list<int32_t> set)
{
    for (int32_t x : set)
        if (v == x)
            return true;
    return false;
}

// Process and StartTransition both use this set to decide on turning the ped. Mode 46 is not in it
// and has its own free aim handling.
bool SelectSightMode(int32_t m) { return m == 7 || m == 8 || m == 34 || (m >= 39 && m <= 45); }

// Weapon and special views the cinematic cycle gives way to.
bool SelectCinematicBlocked(int32_t m)
{
    return m == 7 || m == 8 || m == 11 || m == 23 || m == 28 || m == 29 || (m >= 32 && m <= 36) ||
           (m >= 39 && m <= 45);
}

// Moves value towards target by at most step.
void SelectEase(float& value, float target, float step)
{
    // The fmin and fmax stop the value at the target: 1.4 moving to 1.5 by 0.12 ends at 1.5, not
    // 1.52, so it does not swing around the target.
    if (value < target)
        value = std::fmin(value + step, target);
    else
        value = std::fmax(value - step, target);
}

float SelectFrontHeading(const CCam& cam)
{
    // A front that points straight up or down has no heading; 0 is used for it.
    return (cam.front.x == 0.0f && cam.front.y == 0.0f) ? 0.0f : AngleFromXY(cam.front.x, cam.front.y);
}

}  // namespace

void CameraSelection_ResetState()
{
    gRequestedCamMode = 4;
    // gModelViewerActive is the platform's start flag: it outlives the camera's resets.
    gCloseFixedPlaced = gArrestViewLatched = gWasInArrestState = false;
    gLastPlayerPedState = 0;
}

bool PlayerHasWeaponInHand(const CCam& cam)
{
    // The ped test comes first, so the service is asked only about a target that exists and is a
    // ped.
    return cam.targetEntity && cam.targetEntity->IsPed() && CameraServices_Get().PedHoldsWeapon(cam.targetEntity);
}

// ---- 2. Process: the player part ----

void CCamera::ProcessOnFoot(CEntity* ped)
{
    // Builds gRequestedCamMode step by step, with later steps overwriting earlier ones: 4, then 16
    // for first person, 36 for fighting, 38 for the landmark and finally the weapon's mode.
    // Nothing is switched here; Process compares the result with the active mode afterwards.
    CameraServices& services = CameraServices_Get();
    CPad* pad = CPad::GetPad(0);
    CCam& cam = ActiveCam();
    const float dt = CTimer::GetTimeStep();
    CEntity* player = services.LocalPlayerPed();

    // 1. Zoom keys.
    if ((followsPlayer || serverControl == 2) && !wideScreen && !closeInZone && cam.mode != 46 &&
        !(cam.mode == 16 && firstPersonFreeAim)) {
        // The level may become -1 or 4 here; the clamp in step 3 brings it back, so on foot the
        // zoom stops at its ends and does not wrap.
        if (pad->IsButton13Or21JustPressed())
            --pedZoomLevel;
        else if (pad->IsButton22JustPressed())
            ++pedZoomLevel;
    }
    gRequestedCamMode = 4;

    // 3. Clamp; spectating forbids first person.
    pedZoomLevel = pedZoomLevel < 0 ? 0 : pedZoomLevel > 3 ? 3 : pedZoomLevel;
    // A spectator at level 0 is moved to 3, and spectateZoomForced remembers it. When spectating
    // ends, level 0 returns even if the keys have picked another level meanwhile.
    const bool spectating = services.LocalPlayerSpectating();
    bool firstPerson = false;
    if (pedZoomLevel == 0) {
        if (spectating) {
            pedZoomLevel = 3;
            spectateZoomForced = true;
        } else {
            spectateZoomForced = false;
            firstPerson = true;
        }
    } else if (spectateZoomForced && !spectating) {
        // The flag stays set here; the level 0 branch above clears it on the next frame that
        // arrives there.
        pedZoomLevel = 0;
        firstPerson = true;
    }

    // 4. First person or the table's zoom.
    if (firstPerson) {
        // First person is shared between walking and driving: setting the vehicle level to 0 keeps
        // it on entering a vehicle, and leaving it lifts that level from 0 to 2. ProcessInVehicle
        // does the same to pedZoomLevel.
        firstPersonOnFoot = true;
        gRequestedCamMode = 16;
        carZoomLevel = 0;
    } else {
        firstPersonOnFoot = false;
        if (carZoomLevel == 0)
            carZoomLevel = 2;
        // Only the target changes here; step 5 moves pedZoom to it. From 0.25 to 1.5 at a time
        // step of 1 is 0.12 a frame, so about 11 frames. A custom zoom outranks the close-in zone,
        // and the zone outranks this table.
        pedZoomTarget = kSelectPedZoom[pedZoomLevel];
    }

    // 5. Ease the zoom and the close-in lift.
    if (useCustomPedZoom)
        SelectEase(pedZoom, customPedZoom, 0.12f * dt);
    else if (closeInZone)
        SelectEase(pedZoom, 0.5f, 0.12f * dt);
    else if (pedZoomTarget == 0.0f && pedZoomLevel == 3)
        pedZoom = 0.0f;
    else
        SelectEase(pedZoom, pedZoomTarget, 0.12f * dt);
    SmoothTowards(cam.zoomLift, cam.zoomLiftSpeed, false, closeInZone ? 0.7f : 0.0f, 0.1f, 0.025f);

    // 6. Fighting.
    const int32_t state = player ? services.PedState(player) : 0;
    // Steps 8 and 11 come later and can still replace 36.
    if (!firstPersonOnFoot && !gbPlayerCameraOption && player &&
        (state == 17 || (state == 16 && services.PedWeaponType(player) == 5)))
        gRequestedCamMode = 36;

    // 7. An attribute box at the player holds the weapon modes back.
    const bool boxAtPlayer = player && (services.AttributeZoneFlagsAt(player->GetPosition()) & 2) != 0;

    // 8. The landmark view.
    if (!firstPersonOnFoot) {
        const CVector t = ped->GetPosition();
        // Horizontal distance to the point (474.3, -1717.6). Within 3.8 units the view applies at
        // any height, between 3.8 and 6 only above z 50: at 5 units it is off at z 40 and on at z
        // 55.
        const float dx = t.x - 474.3f;
        const float dy = t.y + 1717.6f;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < 6.0f && (d < 3.8f || t.z > 50.0f) && !cam.IsPlayerControlledMode())
            gRequestedCamMode = 38;
    }

    // 9. Aim channel released: the weapon mode ends.
    if (!pad->IsButton6Held() && playerWeaponMode != 44)
        ResetScreenFilter();
    // 10.
    firstPersonFreeAim = false;

    // 11. The weapon's mode.
    const int16_t w = playerWeaponMode;
    // With the aim button released, step 9 has already zeroed the weapon mode, unless it was 44,
    // so this return leaves the mode picked by the earlier steps.
    if (w == 0 || boxAtPlayer)
        return;
    const bool inHand = PlayerHasWeaponInHand(cam);
    if (w == 46) {
        if (!firstPersonOnFoot) {
            gRequestedCamMode = 46;
            gCrosshairX = 0.53f;
            gCrosshairY = 0.43f;
        } else {
            // First person keeps mode 16 and only marks free aim. The mark is cleared on each
            // frame just above, after step 1 has used last frame's value to hold the zoom keys, so
            // step 10 must not move to the top.
            firstPersonFreeAim = true;
            gCrosshairX = 0.5f;
            gCrosshairY = 0.5f;
        }
    } else if (SelectIn(w, {7, 8, 34, 44, 45}) || inHand) {
        // Ped state 24 without a weapon in hand falls back to the plain on-foot mode 4; otherwise
        // the weapon's own mode is requested.
        gRequestedCamMode = (state == 24 && gRequestedCamMode != 37 && !inHand) ? 4 : w;
    } else if (gRequestedCamMode != 37) {
        CloseTargetRule(w, inHand);
    }
}

void CCamera::ProcessInVehicle(CEntity* vehicle)
{
    // Works like ProcessOnFoot, with later steps winning: the vehicle type picks a mode, the zoom
    // level may replace it, and the attribute zones may replace that. Process does the switch.
    CameraServices& services = CameraServices_Get();
    CPad* pad = CPad::GetPad(0);
    CCam& cam = ActiveCam();
    const float dt = CTimer::GetTimeStep();
    CEntity* player = services.LocalPlayerPed();

    // 1. Zoom keys.
    if ((followsPlayer || serverControl == 2) && !wideScreen) {
        // Stepping passes over level 4: down from 5 gives 3, and up from 3 gives 5.
        if (pad->IsButton13Or21JustPressed())
            carZoomLevel = carZoomLevel == 5 ? 3 : carZoomLevel - 1;
        else if (pad->IsButton22JustPressed())
            carZoomLevel = carZoomLevel == 3 ? 5 : carZoomLevel + 1;
    }
    // 2. Wrap outside close-in zones.
    if (!closeInZone) {
        // Unlike on foot, the level goes round: down from 0 gives -1, which becomes 3, and up from
        // 3 gives 5, which becomes 0.
        if (carZoomLevel < 0)
            carZoomLevel = 3;
        else if (carZoomLevel > 3)
            carZoomLevel = 0;
    }

    // 3. By the vehicle type.
    const int32_t type = services.VehicleType(vehicle);
    const int32_t model = services.ModelIndex(vehicle);
    // There is no reset to 4 here as there is on foot: for a vehicle type without a branch, last
    // frame's request stands unless a later step sets one.
    if (type == 0 || type == 5 || type == 6 || type == 8)
        gRequestedCamMode = 18;
    else if (type == 1)
        gRequestedCamMode = model == 460 ? 18 : 22;
    // Levels 0 and 4 are left out because step 4 gives them modes of their own, 16 and 1.
    if (closeInZone && carZoomLevel != 0 && carZoomLevel != 4)
        gRequestedCamMode = 18;

    // 4. The level's zoom.
    if (carZoomLevel == 0) {
        carZoomTarget = 0.0f;
        gRequestedCamMode = 16;
        pedZoomLevel = 0;
    } else {
        // Must be read before pedZoomLevel is changed. On the frame that leaves first person,
        // levels 1 to 3 keep the old zoom target; the table is read from the next frame on.
        const bool wasFirstPerson = pedZoomLevel == 0;
        if (wasFirstPerson)
            pedZoomLevel = 2;
        if (carZoomLevel == 4) {
            carZoomTarget = 1.0f;
            gRequestedCamMode = 1;
        } else if (!wasFirstPerson && carZoomLevel >= 1 && carZoomLevel <= 3) {
            // A kind outside 1 to 5 counts as 1, which keeps the table index in range. Level 2
            // with kind 3 reads row 1, column 2: 0.65.
            int32_t kind = services.VehicleKind(vehicle);
            kind = kind >= 1 && kind <= 5 ? kind : 1;
            carZoomTarget = kSelectCarZoom[carZoomLevel - 1][kind - 1];
        }
    }

    // 5. Tall vehicles are seen from the seat.
    const uint32_t playerZone = player ? services.AttributeZoneFlagsAt(player->GetPosition()) : 0;
    const uint32_t cameraZone = services.AttributeZoneFlagsAt(matrix.position);
    // A vehicle box at least 3.026 high in a zone with bit 4 is shown from mode 16. carZoomLevel
    // is not touched, so the chosen level comes back once the zone is left.
    if ((type == 0 || (type == 1 && model == 460)) && (playerZone & 4) != 0 &&
        services.VehicleBoxHeight(vehicle) >= 3.026f) {
        gRequestedCamMode = 16;
        tallVehicleFirstPerson = true;
    } else if (gRequestedCamMode == 1 && ((playerZone & 4) || (cameraZone & 8) || (playerZone & 8))) {
        gRequestedCamMode = 16;
    }

    // 6. Ease the zoom and the close-in lift.
    if (useCustomCarZoom)
        SelectEase(carZoom, customCarZoom, 0.12f * dt);
    else if (closeInZone)
        SelectEase(carZoom, -0.65f, 0.12f * dt);
    else
        SelectEase(carZoom, carZoomTarget, 0.12f * dt);
    SmoothTowards(cam.vehicleZoomLift, cam.vehicleZoomLiftSpeed, false, closeInZone ? 0.65f : 0.0f, 0.1f, 0.25f);
}

// ---- 3. Process: ped states, server requests and the switch ----

void CCamera::Process()
{
    // Runs in three stages: the player part fills gRequestedCamMode, then ped states, the server
    // and the model viewer may override it, and last the result is compared with the active mode
    // and passed to CutTo or StartTransition. A new rule for the mode has to come before r is read
    // in step 12.
    CameraServices& services = CameraServices_Get();
    CPad* pad = CPad::GetPad(0);
    CCam& cam = ActiveCam();
    CEntity* player = services.LocalPlayerPed();
    // Kept for step 17, which has to see a switch made by any step in between.
    const int32_t modeBefore = cam.mode;

    // 1. Per-frame flags.
    cinematicOnFoot = cinematicInVehicle = pedHeadingFollowsCamera = alignOnFootOnSwitch = false;
    tallVehicleFirstPerson = false;
    cam.previousMode = static_cast<int16_t>(cam.mode);
    if (!cam.targetEntity && !targetEntity)
        SetTargetEntity(player);

    // 2. Zone latch.
    zoneCheckCounter = zoneCheckCounter < zoneCheckPeriod ? zoneCheckCounter + 1 : 1;
    // The counter runs from 1 to the period, so with a period of 5 the zone is looked up on every
    // fifth frame, and closeInZone holds its last answer in between.
    zoneCheckFrame = zoneCheckCounter == zoneCheckPeriod;
    if (zoneCheckFrame)
        closeInZone = player && (services.AttributeZoneFlagsAt(player->GetPosition()) & 1) != 0;

    // 3. Following the player: the debug camera's hold on pad 0 ends and the ped shows.
    if (followsPlayer) {
        // Clears bit 0 only; the other bits of the mask stay as they are.
        pad->disabled &= static_cast<uint16_t>(~1u);
        if (player)
            player->m_flags.isVisible = true;
    }

    // 4. The player part.
    if (!CTimer::GetIsPaused() && !frozen) {
        // 5. Restore behind.
        if (restoreBehindPending && !(targetEntity && targetEntity->IsVehicle() &&
                                      services.VehicleType(targetEntity) == 2)) {
            // The restore stays pending while the game is paused, the camera is frozen or the
            // target is a vehicle of type 2. alignOnFootOnSwitch was cleared at the top of this
            // frame, so it has to be set here, before StartTransition reads it further down.
            RestoreBehindPlayerSmooth();
            restoreBehindPending = false;
            alignOnFootOnSwitch = true;
            wideScreenOff = wideScreen;
        }
        if (targetEntity && targetEntity->IsPed())
            ProcessOnFoot(targetEntity);
        else if (targetEntity && targetEntity->IsVehicle())
            ProcessInVehicle(targetEntity);
    }

    // 8. First person sees from the player's ped.
    if (gRequestedCamMode == 16 && player) {
        // Both targets are set because CutTo and StartTransition copy the camera's target into the
        // record; changing the record alone would be undone by the switch.
        cam.SetTargetEntity(player);
        SetTargetEntity(player);
    }

    // 9. Arrest and death views.
    bool arrestEnded = false;
    if (player) {
        const int32_t state = services.PedState(player);
        if (state == 62) {
            gWasInArrestState = true;
            // The first frame of an arrest latches mode 32, except from vehicle level 0. A first
            // arrest seen from there is not latched and requests mode 0 for as long as it lasts.
            if (gLastPlayerPedState == 62 || (carZoomLevel == 0 && targetEntity && targetEntity->IsVehicle())) {
                gRequestedCamMode = gArrestViewLatched ? 32 : 0;
            } else {
                gArrestViewLatched = true;
                gRequestedCamMode = 32;
                cam.resetStatics = true;
            }
        } else {
            // True for a single frame, the first one after state 62, and makes a return to mode 4
            // a cut.
            arrestEnded = gWasInArrestState;
            gWasInArrestState = false;
            if (state == 55) {
                // While mode 29 is not yet active, a ped in state 49 within 4 units turns the
                // request into 32. Once 29 is active the search stops, so a ped who walks up later
                // does not change the view.
                if (cam.mode != 29) {
                    bool arrester = false;
                    const int32_t count = services.NearbyPedCount(player);
                    for (int32_t i = 0; i < count && !arrester; ++i) {
                        CEntity* other = services.NearbyPed(player, i);
                        arrester = other && services.PedState(other) == 49 &&
                                   (other->GetPosition() - player->GetPosition()).Magnitude() < 4.0f;
                    }
                    gRequestedCamMode = arrester ? 32 : 29;
                    cam.resetStatics = true;
                } else {
                    gRequestedCamMode = 29;
                }
            }
        }
        gLastPlayerPedState = state;
    }

    // 10. The server's mode at once.
    if (startServerModeNow) {
        // For a request outside this list the player's heading is saved before the cut, to be
        // applied later.
        if (!SelectIn(gRequestedCamMode, {3, 4, 7, 8, 11, 18, 28, 34, 35, 45}) && !gbPlayerCameraOption && player) {
            headingResetPending = true;
            playerHeadingAtSwitch = AngleFromXY(player->m_matrix.up.x, player->m_matrix.up.y);
        }
        // CutTo also clears switchPending, so step 13 does not place the same server mode a second
        // time this frame.
        CutTo(serverMode);
        startServerModeNow = false;
        transitionActive = startFromLastBlend = false;
    }

    // 11. Model viewer and the cinematic level.
    if (gModelViewerActive)
        gRequestedCamMode = 9;
    if (carZoomLevel == 5) {
        if (targetEntity && targetEntity->IsVehicle())
            cinematicInVehicle = true;
        else if (targetEntity && targetEntity->IsPed())
            cinematicOnFoot = true;
    }

    // 12. The cinematic cycle of the farthest vehicle zoom level.
    bool cinematicHandled = false;
    // When one of these conditions fails, the stop is called on that frame, so a pending restore,
    // server control 1 or a weapon view ends a running cycle.
    if (!restoreBehindPending && serverControl != 1 && !SelectCinematicBlocked(gRequestedCamMode) &&
        cinematicInVehicle)
        cinematicHandled = ProcessVehicleCinematic();
    else
        CameraCinematic_Stop();

    const int16_t r = gRequestedCamMode;
    // While the camera does not follow the player, the requested mode is ignored and only a
    // pending server switch changes the view.
    if (!followsPlayer) {
        // 13. Server, scripted or cinematic placement.
        if (switchPending) {
            // Style 1 blends and the others cut. If a blend is still running, the new one starts
            // from the last blended view, because starting from the record's own position would
            // make the picture jump.
            if (serverSwitchStyle == 1) {
                if (transitionActive)
                    startFromLastBlend = true;
                StartTransition(serverMode);
            } else {
                CutTo(serverMode);
            }
        }
    } else if (r != static_cast<int16_t>(cam.mode)) {
        // 14. The player's mode.
        const int32_t m = cam.mode;
        const bool pedTarget = cam.targetEntity && cam.targetEntity->IsPed();
        // Without a target there is nothing to blend around, so the switch is a cut. Otherwise the
        // pair of old mode m and new mode r decides.
        bool cut = !cam.targetEntity;
        if (!cut) {
            // Modes 1 and 37 blend only into each other; they are reached from anywhere else by a
            // cut.
            if (r == 1)
                cut = m != 37;
            else if (r == 37)
                cut = m != 1;
            else if (SelectIn(r, {16, 28, 11, 29, 38}))
                cut = true;
            else if (r == 18 || r == 22)
                cut = SelectIn(m, {1, 16, 29, 37});
            else if (r == 15)
                cut = m == 1 || m == 29;
            else if (SelectSightMode(r) || r == 32 || r == 33)
                cut = pedTarget;
            else if (r == 36)
                cut = m == 16;
            else if (r == 4)
                cut = SelectIn(m, {1, 7, 8, 16, 29, 30, 32, 33, 34, 37}) || (m >= 39 && m <= 45) ||
                      ((m == 28 || m == 11) && cam.targetEntity &&
                       !services.PedWeaponFlagBit1(cam.targetEntity)) ||
                      arrestEnded;
            else
                cut = m == 29;
        }
        if (cut) {
            if (r == 4) {
                // The ped is turned to where the camera was looking, so that the on-foot view
                // starts in the direction the player was aiming.
                if ((SelectSightMode(m) || m == 16) && player) {
                    services.SetPedHeading(player, SelectFrontHeading(cam) - kSelectPi / 2.0f);
                    pedHeadingFollowsCamera = true;
                }
                if (m == 37 && player) {
                    // From mode 37 the preset angle is the bearing from the player to the camera.
                    // Height is dropped first so that the angle lies in the ground plane.
                    CVector d = cam.source - player->GetPosition();
                    d.z = 0.0f;
                    d.Normalise();
                    cam.presetBeta = AngleFromXY(d.x, d.y);
                } else {
                    // The front points from the camera to the scene, so half a turn more gives the
                    // side the camera stands on.
                    cam.presetBeta = SelectFrontHeading(cam) + kSelectPi;
                }
            }
            CutTo(r);
        } else if (!transitionActive) {
            if (!farFromPlayer)
                StartTransition(r);
        } else {
            // A switch to 28 or 11 during a blend, with the ped more than 17.5 units from the
            // camera, marks the camera as far away, and no new blend is started.
            if (!farFromPlayer && followsPlayer && cam.targetEntity && cam.targetEntity->IsPed() &&
                (r == 28 || r == 11) && (cam.targetEntity->GetPosition() - matrix.position).Magnitude() > 17.5f)
                farFromPlayer = true;
            // A blend into or out of mode 36 is not interrupted. The switch is not lost: as long
            // as the request still differs, later frames try again and get through when the blend
            // is over.
            if (!farFromPlayer && m != 36 && r != 36) {
                startFromLastBlend = true;
                StartTransition(r);
            }
        }
    }

    // 15. End.
    switchPending = false;
    if (!cam.targetEntity)
        cam.SetTargetEntity(targetEntity);

    // The player's ped hides from the sights' views of it.
    if (player) {
        // Read after the switch, so the ped hides on the same frame the sight view begins. This
        // overrides the visibility set in step 3; mode 17 hides the ped whatever the target is.
        const int32_t active = ActiveMode();
        const bool sight = active == 7 || active == 8 || active == 34 || active == 44 || active == 45;
        const bool pedTarget = ActiveCam().targetEntity && ActiveCam().targetEntity->IsPed();
        player->m_flags.isVisible = !((sight && pedTarget) || active == 17);
    }

    // 16. The cinematic camera hands back once its cycle no longer runs.
    if (serverControl == 2 && !cinematicHandled) {
        // Control value 2 is the cinematic camera's. If its cycle did not run this frame, the view
        // goes back behind the player and the player's heading is saved for a later reset.
        RestoreBehindPlayer();
        if (player) {
            headingResetPending = true;
            playerHeadingAtSwitch = AngleFromXY(player->m_matrix.up.x, player->m_matrix.up.y);
        }
    }

    // 17. The change sound.
    const bool changed = static_cast<int32_t>(ActiveCam().mode) != modeBefore;
    // Only the 13 or 21 button plays the sound, and the press must have had a visible use: mode 4
    // or 18, a changed mode or a running cycle.
    if ((ActiveMode() == 18 || ActiveMode() == 4 || changed || cinematicHandled) && pad->IsButton13Or21JustPressed() &&
        (followsPlayer || (serverControl == 2 && CameraCinematic_JustStarted())) && !wideScreen)
        services.PlayFrontEndSound(179, 0);
}

// ---- 4. The close target rule ----

void CCamera::CloseTargetRule(int16_t weaponMode, bool)
{
    // Picks between the weapon's mode, 28, 11 and the fixed view 35. For a fixed view it also
    // stores fixedPosition, which CutTo or StartTransition later copies into the record. The paths
    // that do not place a view clear gCloseFixedPlaced, so the next fixed view is worked out
    // afresh.
    CameraServices& services = CameraServices_Get();
    CCam& cam = ActiveCam();
    CEntity* player = services.LocalPlayerPed();
    if (!targetEntity)
        return;
    const CVector t = targetEntity->GetPosition();
    const CVector s = subjectPoint;
    const float dx = s.x - t.x;
    const float dy = s.y - t.y;
    const float d = std::sqrt(dx * dx + dy * dy);
    const float dz = s.z - t.z;
    // Bearings seen from the target: a leads to the camera, b to the subject point.
    const float a = AngleFromXY(cam.source.x - t.x, cam.source.y - t.y);
    const float b = AngleFromXY(dx, dy);
    CEntity* aimed = player ? services.PedTargetPed(player) : nullptr;
    const int32_t aimedState = aimed ? services.PedState(aimed) : 0;
    const bool aimedDown = aimedState == 54 || aimedState == 55;
    // An aimed ped in state 54 or 55 widens the reach from 2 units to 2.25 at zoom level 1 and to
    // 4 at the other levels.
    const float reach = !aimed ? 2.0f : !aimedDown ? 2.0f : pedZoomLevel == 1 ? 2.25f : 4.0f;

    gRequestedCamMode = weaponMode;
    bool placeClose = false;
    float k = 5.6f;
    // Mode 11 is held once active. Weapon mode 35 then places the fixed view directly above the
    // target (k is 0), 28 goes on to the reach test below, and the others stop here.
    if (cam.mode == 11) {
        gRequestedCamMode = 11;
        if (weaponMode == 35) {
            placeClose = true;
            k = 0.0f;
        } else if (weaponMode != 28) {
            gCloseFixedPlaced = false;
            return;
        }
    } else {
        // The bearings can differ by nearly a full turn: 6.1 and 0.1 are 6.0 apart, but only about
        // 0.28 once wrapped. Without the wrap, a camera on the subject's side would fail the
        // quarter-turn test.
        float off = a - b;
        WrapAngle(off);
        if (std::fabs(off) < kSelectPi / 2.0f && d < 3.5f && dz > -1.0f)
            gRequestedCamMode = 28;
    }
    if (!placeClose) {
        // A running blend holds mode 35 back unless 35 is already active, so the fixed view does
        // not break into another switch.
        if ((!transitionActive || cam.mode == 35) && d < reach && aimedDown) {
            // The distance depends on the request, so it must be read before the next line
            // overwrites it with 35.
            k = gRequestedCamMode == 28 ? 5.0f : 5.6f;
            gRequestedCamMode = 35;
            placeClose = true;
        } else {
            gCloseFixedPlaced = false;
            return;
        }
    }
    // The position is derived from the camera's own position; working it out again each frame
    // would make the fixed view drift with the camera.
    if (gCloseFixedPlaced)
        return;
    // A point k units from the target on the camera's side and 1.15 up: a target at the origin
    // with bearing 0 and k 5.6 gives (5.6, 0, 1.15). If a building or object lies in between, the
    // hit point is used instead.
    const CVector q = t + CVector(std::cos(a), std::sin(a), 0.0f) * k + CVector(0.0f, 0.0f, 1.15f);
    CVector hit;
    CEntity* hitEntity = nullptr;
    fixedPosition = services.WorldLineTest(t, q, CameraServices::kBuildings | CameraServices::kObjects, nullptr, hit,
                                           hitEntity)
                        ? hit
                        : q;
    fixedUpOffset = CVector(0.0f, 0.0f, 0.0f);
    fixedPositionFlag = false;
    gCloseFixedPlaced = true;
}

// ---- 5. Cut and transition ----

void CCamera::CutTo(int16_t mode)
{
    // Switches the active record with no blend. The fixed point, source and target come from the
    // camera's own fields, so whoever calls this must have set them first.
    CCam& cam = ActiveCam();
    const CCam& other = cams[activeCam == 0 ? 1 : 0];
    cam.mode = static_cast<uint16_t>(mode);
    cam.resetStatics = true;
    cam.lookAtPoint = fixedLookAt;
    cam.fixedSource = fixedPosition;
    cam.fixedUpOffset = fixedUpOffset;
    cam.SetTargetEntity(targetEntity);
    cam.lookAtFixedPoint = lookAtFixedPoint;
    // The water view point and the rates are taken over from the other of the two records.
    cam.waterViewPoint = other.waterViewPoint;
    cam.sourceRate = other.sourceRate;
    cam.targetRate = other.targetRate;
    cam.upRate = other.upRate;
    cutThisFrame = true;
    // The eased zooms jump to their targets too, or the new view would still be seen zooming after
    // the cut.
    carZoom = carZoomTarget;
    pedZoom = pedZoomTarget;
    transitionActive = startFromLastBlend = switchPending = false;
}

void CCamera::StartTransition(int16_t mode)
{
    // Puts the active record into the new mode at once and stores the old view in the transition
    // fields as the starting point of the blend. The old mode m is read first because step 5
    // overwrites it, and steps 2, 4 and 6 depend on it.
    CameraServices& services = CameraServices_Get();
    CCam& cam = ActiveCam();
    const int32_t m = cam.mode;
    const int32_t n = mode;
    CEntity* player = services.LocalPlayerPed();

    // 1.
    wideScreenOff = false;
    // Default split between carrying on the old movement and blending to the new view. Step 6
    // replaces it for some pairs; in each pair set here the two parts add up to 1.
    sourceCarryFraction = 0.25f;
    sourceBlendFraction = 0.75f;
    // 2.
    const bool mNear = SelectIn(m, {4, 11, 28, 35});
    const bool nearPair = mNear && SelectIn(n, {4, 11, 28, 35});
    const bool toChase = mNear && n == 18;
    const bool lockOn = n == 11 && m == 28;
    const bool fightExit = n == 4 && m == 36;
    const bool bikeExit = n == 4 && m == 18 && targetIsBike;
    const bool freeAim = (n == 46 && (m == 4 || m == 16)) || (n == 4 && m == 46) ||
                         (n == 4 && m == 16 && firstPersonFreeAim);
    const bool sightExit = (n == 18 || n == 22) && ((m >= 39 && m <= 43) || m == 45);
    pedHeadingFollowsCamera = false;
    if (SelectSightMode(m) && cam.targetEntity && cam.targetEntity->IsPed() && player)
        services.SetPedHeading(player, SelectFrontHeading(cam) - kSelectPi / 2.0f);

    // 3.
    cam.lookAtPoint = fixedLookAt;
    cam.SetTargetEntity(targetEntity);
    cam.fixedSource = fixedPosition;
    cam.fixedUpOffset = fixedUpOffset;
    cam.lookAtFixedPoint = lookAtFixedPoint;
    if (SelectSightMode(n))
        cam.orbitAlpha = 0.0f;

    // 4. What the new mode reads on its first frame.
    if (SelectSightMode(n)) {
        // The sight starts along the vehicle's direction if the player is in one, otherwise the
        // ped's. With x passed before y, the angle is measured from the y axis: a direction of (1,
        // 0) gives a quarter turn.
        CEntity* vehicle = services.LocalPlayerVehicle();
        CEntity* from = vehicle ? vehicle : player;
        if (from)
            cam.orbitBeta = std::atan2(from->m_matrix.up.x, from->m_matrix.up.y);
    } else if (n == 3 || n == 22) {
        cam.orbitBetaSpeed = 0.0f;
    } else if (n == 4) {
        if (alignOnFootOnSwitch)
            headingResetPending2 = true;
        // Leaving free aim keeps the angle that was aimed along, so the view does not swing as
        // mode 4 takes over.
        if (m == 46 || (m == 16 && firstPersonFreeAim)) {
            pedHeadingFollowsCamera = true;
            cam.presetBeta = cam.orbitBeta;
            cam.orbitAlpha = 0.0f;
        } else if (m == 18) {
            cam.presetBeta = SelectFrontHeading(cam) + kSelectPi;
        }
    } else if (n == 11) {
        cam.orbitAlpha = cam.orbitAlphaSpeed = 0.0f;
    } else if (n == 18) {
        pedHeadingFollowsCamera = true;
        // Mode 18 starts from the front heading itself, while mode 4 above is given the opposite
        // direction.
        cam.presetBeta = SelectFrontHeading(cam);
    } else if (n == 29) {
        // 15 degrees in radians.
        cam.orbitAlpha = 0.261799f;
    } else if (n == 36) {
        cam.orbitBeta = cam.orbitBetaSpeed = cam.orbitAlpha = cam.orbitAlphaSpeed = 0.0f;
    } else if (n == 46) {
        pedHeadingFollowsCamera = true;
        // Starts 3.6 degrees beside the current orbit angle.
        cam.presetBeta = cam.orbitBeta - 0.062832f;
    }

    // 5. Re-initialise, keeping what the re-initialisation keeps and what step 4 set.
    const CVector source = cam.source, target = cam.targetPoint;
    // A field that step 4 sets must be in both the saved and the restored list; otherwise Init
    // decides what the new mode finds on its first frame.
    const CVector sourceRate = cam.sourceRate, targetRate = cam.targetRate, upRate = cam.upRate;
    const float fieldOfView = cam.fov, fovRate = cam.fovRate;
    const float orbitAlpha = cam.orbitAlpha, orbitAlphaSpeed = cam.orbitAlphaSpeed;
    const float orbitBeta = cam.orbitBeta, orbitBetaSpeed = cam.orbitBetaSpeed, presetBeta = cam.presetBeta;
    float tuning[15];
    std::copy(cam.followTuning, cam.followTuning + 15, tuning);
    cam.Init();
    cam.source = source;
    cam.targetPoint = target;
    cam.sourceRate = sourceRate;
    cam.targetRate = targetRate;
    cam.upRate = upRate;
    cam.fov = fieldOfView;
    cam.fovRate = fovRate;
    cam.orbitAlpha = orbitAlpha;
    cam.orbitAlphaSpeed = orbitAlphaSpeed;
    cam.orbitBeta = orbitBeta;
    cam.orbitBetaSpeed = orbitBetaSpeed;
    cam.presetBeta = presetBeta;
    std::copy(tuning, tuning + 15, cam.followTuning);
    cam.mode = static_cast<uint16_t>(n);

    // 6. Timing.
    float fractions[2] = {-1.0f, -1.0f};
    // The first match wins, so the order matters: 28 to 11 is also a near pair but takes 1800 ms,
    // not 350, and 35 to 4 takes 600.
    if (lockOn) {
        transitionDuration = 1800;
    } else if (fightExit) {
        transitionDuration = 750;
    } else if (toChase) {
        transitionDuration = 750;
        fractions[0] = 0.1f, fractions[1] = 0.9f;
    } else if (m == 15) {
        transitionDuration = 1350;
        fractions[0] = 0.05f, fractions[1] = 0.95f;
    } else if (m == 35) {
        transitionDuration = 600;
        fractions[0] = 0.0f, fractions[1] = 1.0f;
    } else if (bikeExit) {
        transitionDuration = 800;
    } else if (sightExit) {
        // One millisecond makes the move practically a cut, while the transition's other settings
        // are still made.
        transitionDuration = 1;
        fractions[0] = 0.0f, fractions[1] = 1.0f;
    } else if (nearPair) {
        transitionDuration = 350;
        fractions[0] = 0.5f, fractions[1] = 0.5f;
    } else if (freeAim) {
        transitionDuration = 250;
        fractions[0] = 0.0f, fractions[1] = 1.0f;
    } else {
        transitionDuration = 1350;
    }
    // Negative means the case has no split of its own, as for 28 to 11 and the exits from fighting
    // and from a bike; those keep 0.25 and 0.75.
    if (fractions[0] >= 0.0f) {
        sourceCarryFraction = fractions[0];
        sourceBlendFraction = fractions[1];
    }

    // 7. Start values.
    if (startFromLastBlend) {
        transitionSource = lastBlendSource;
        transitionTarget = lastBlendTarget;
        transitionUp = lastBlendUp;
    } else {
        transitionSource = cam.source;
        transitionTarget = cam.targetPoint;
        transitionUp = cam.up;
    }
    // The old movement rates survive Init through the saved copies and feed the carry part of the
    // blend.
    transitionSourceCarry = cam.sourceRate;
    transitionTargetCarry = cam.targetRate;
    transitionUpCarry = cam.upRate;
    transitionFovCarry = cam.fovRate;
    transitionStartFov = cam.fov;
    // Step 3 set these before Init ran; they are written again so that the record surely holds
    // them.
    cam.lookAtPoint = fixedLookAt;
    cam.fixedSource = fixedPosition;
    cam.fixedUpOffset = fixedUpOffset;
    cam.lookAtFixedPoint = lookAtFixedPoint;
    cam.SetTargetEntity(targetEntity);
    cam.waterViewPoint = cams[activeCam == 0 ? 1 : 0].waterViewPoint;
    cam.resetStatics = true;
    transitionStartTime = CTimer::GetTimeInMilliseconds();
    transitionJustStarted = transitionActive = true;

    // 8. Target timing.
    if (!followsPlayer) {
        // Custom timing counts only while the camera does not follow the player. Position and look
        // target then share one duration and one split.
        if (useCustomBlendTiming) {
            sourceCarryFraction = customSourceCarryFraction;
            sourceBlendFraction = customSourceBlendFraction;
            transitionDuration = customBlendDuration;
        }
        transitionTargetDuration = transitionDuration;
        targetCarryFraction = sourceCarryFraction;
        targetBlendFraction = sourceBlendFraction;
    } else {
        // When following the player, the look target has no carry and its own, often shorter,
        // time: a default switch moves the camera in 1350 ms but turns to the target in 600. Near
        // pairs are tested first here, so 28 to 11 has 1800 ms for the position and 350 for the
        // target.
        targetCarryFraction = 0.0f;
        targetBlendFraction = 1.0f;
        transitionTargetDuration = nearPair ? 350 : freeAim ? 250 : 600;
    }
}
