// Keeping the view clear: the collision pull-in of the follow views, the obstacle step
// of the special views, the follow lift over nearby peds and vehicles, and the headroom
// probe ahead of the camera.
//  1. Near clip access and the ignored street furniture
//  2. Collision pull-in
//  3. Obstacle step
//  4. Follow lift
//  5. Headroom ahead

#include <cmath>
#include <initializer_list>
#include <cstring>

#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Entity.h"

// ---- 1. Near clip access and the ignored street furniture ----

namespace {

constexpr float kClearancePi = 3.14159265358979f;
constexpr float kClearanceGap = 0.5f;
constexpr float kClearanceMinNearClip = 0.15f;
constexpr float kClearanceSphereFactor = 1.15f;
constexpr float kClearanceSideDecay = 0.9f;
constexpr float kPullInSphereFactor = 1.1f;
// Share of last frame's distance kept per unit of time step; the remaining 0.08 goes to the new
// distance.
constexpr float kPullInRecovery = 0.92f;

// The obstacle step's weight, eased towards 1 while something touches the view.
float gClearanceObstacleWeight = 0.0f;
// Speed that SmoothTowards carries from frame to frame; reset it together with the weight.
float gClearanceObstacleWeightSpeed = 0.0f;
// The pull-in's distance of the last frame, from which the view eases back out.
float gPullInLastDistance = 0.0f;

// Lamps and signal posts never push the view in.
const char* const kClearanceIgnoredModels[] = {"MTraffic1", "MTraffic2", "lamppost1", "lamppost2",
                                               "lamppost3", "doublestreetlght1", "mlamppost"};

bool ClearanceIgnoredObject(const CEntity* entity)
{
    return entity && entity->IsObject() && IsPoleModel(entity->m_modelIndex);
}

CVector ClearanceNormalised(CVector v)
{
    v.Normalise();
    return v;
}

}  // namespace

bool IsPoleModel(int32_t modelIndex)
{
    if (modelIndex < 0)
        return false;
    for (int32_t i = 0; i < kNumSpecialModels; ++i) {
        // A matching id with a name off the list does not end the search, since a later entry may
        // carry the same id.
        const char* name = CSpecialModels::GetName(i);
        if (!name || CSpecialModels::ms_aModelIds[i] != modelIndex)
            continue;
        for (const char* ignored : kClearanceIgnoredModels)
            if (std::strcmp(name, ignored) == 0)
                return true;
    }
    return false;
}


void Clearance_ResetState()
{
    gClearanceObstacleWeight = gClearanceObstacleWeightSpeed = 0.0f;
    // Zero also switches off the recovery in the pull-in, so the first frame after a reset takes
    // its distance directly.
    gPullInLastDistance = 0.0f;
}

// ---- 2. Collision pull-in ----

void CCamera::PullInFromObstacles(const CVector& target, float fovDegrees, CVector& source, CEntity* ignore)
{
    CameraServices& services = CameraServices_Get();
    const float d0 = (target - source).Magnitude();
    // Written as a negated test so that NaN is refused along with zero; no view direction can be
    // formed from either.
    if (!(d0 > 0.0f) || !std::isfinite(d0))
        return;
    const CVector u = ClearanceNormalised(target - source);
    // Peds are tested too: one walking past may only tighten the near clip.
    const uint32_t kinds = CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kPeds |
                           CameraServices::kObjects;

    CVector hit;
    CEntity* hitEntity = nullptr;
    if (services.WorldLineTest(target, source, kinds, ignore, hit, hitEntity) && !ClearanceIgnoredObject(hitEntity)) {
        float dh = (hit - target).Magnitude();
        bool keep = false;
        // A ped more than 1 unit in front of the camera need not pull it in. If nothing else
        // blocks the line behind the ped, the source stays and the near clip moves out to cut the
        // ped away: d0 4 and dh 2.9 give 0.75, and the cap is 0.9.
        if (hitEntity && hitEntity->IsPed() && d0 - dh > 1.0f) {
            CVector second;
            CEntity* secondEntity = nullptr;
            if (!services.WorldLineTest(hit, source, kinds, ignore, second, secondEntity) ||
                ClearanceIgnoredObject(secondEntity)) {
                CameraSetNearClip(std::fmin(d0 - dh - 0.35f, 0.9f));
                keep = true;
            } else {
                // Something else stands behind the ped, so the source goes to that second hit
                // instead of the ped.
                hit = second;
                dh = (hit - target).Magnitude();
            }
        }
        if (!keep) {
            source = hit;
            // Close to the subject the near plane has to shrink or it would cut into it: dh 1.0
            // gives 0.7, while dh 0.2 stops at the floor of 0.05.
            if (dh < 1.2f)
                CameraSetNearClip(std::fmax(dh - 0.3f, 0.05f));
        }
    }

    // Sphere radius per unit of near clip distance. Multiplied by n below, it makes the test
    // sphere shrink together with the near plane.
    const float r = std::tan(fovDegrees * 0.5f * kClearancePi / 180.0f) * Hud_GetScreenAspect() * kPullInSphereFactor;
    // Each pass reads the near clip again because the previous one may have lowered it or moved
    // the source. Six passes bound the work when the view stays blocked.
    for (int i = 0; i < 6; ++i) {
        const float n = CameraNearClip();
        CVector contact, normal;
        CEntity* touched = nullptr;
        if (!services.WorldSphereTest(source + u * n, r * n, kinds & ~CameraServices::kPeds, nullptr, contact, normal,
                                      touched) ||
            ClearanceIgnoredObject(touched))
            break;
        const CVector w = contact - source;
        const float along = DotProduct(w, u);
        // The near distance at which the sphere's radius would just equal the contact's distance
        // from the view axis: 0.4 off axis with r 0.8 gives 0.5. The next line keeps it between
        // 0.1 and n.
        const float off = (w - u * along).Magnitude() / r;
        const float clip = std::fmax(std::fmin(off, n), 0.1f);
        if (clip < n)
            CameraSetNearClip(clip);
        // The exact comparison holds because fmax hands back the constant itself. With the near
        // clip unable to go lower, the source moves 30% of the way to the target and the next pass
        // tests again.
        if (clip == 0.1f)
            source = source + (target - source) * 0.3f;
    }

    // Recovery: the view eases back out from last frame's distance instead of jumping.
    float d = (target - source).Magnitude();
    // Only an opening view is eased; a shorter distance applies at once, so the camera never
    // lingers behind an obstacle. From 2 towards 4 with a time step of 1, s = 2 * 0.92 + 4 * 0.08
    // = 2.16.
    if (gPullInLastDistance > 0.0f && gPullInLastDistance <= d) {
        const float k = std::pow(kPullInRecovery, CTimer::GetTimeStep());
        const float s = gPullInLastDistance * k + d * (1.0f - k);
        if (d > 0.05f)
            source = target + (source - target) * (s / d);
        if (s - kClearanceGap < CameraNearClip())
            CameraSetNearClip(std::fmax(s - kClearanceGap, kClearanceMinNearClip));
        d = s;
    }
    // Stores the eased distance, not the free one, so the next frame continues from where the view
    // really is.
    gPullInLastDistance = d;
}

// ---- 3. Obstacle step ----

void CCamera::KeepViewClear(const CVector& wantedSource, const CVector& target, CVector& source, float fovDegrees)
{
    CameraServices& services = CameraServices_Get();
    const float dt = CTimer::GetTimeStep();
    lookAtOffset = CVector(0.0f, 0.0f, 0.0f);
    const CVector d = target - wantedSource;
    // Straight above or below the target there is no horizontal heading to derive, so the camera's
    // present forward row supplies it.
    const float a = (d.x == 0.0f && d.y == 0.0f) ? AngleFromXY(matrix.up.x, matrix.up.y) : AngleFromXY(d.x, d.y);
    const float flat = std::sqrt(d.x * d.x + d.y * d.y);
    const float b = (flat == 0.0f && d.z == 0.0f) ? 0.0f : AngleFromXY(flat, d.z);
    const CVector u(std::cos(b) * std::cos(a), std::cos(b) * std::sin(a), std::sin(b));
    source = target - u * d.Magnitude();

    CVector hit;
    CEntity* hitEntity = nullptr;
    if (services.WorldLineTest(target, source, CameraServices::kBuildings | CameraServices::kObjects, targetEntity,
                               hit, hitEntity) &&
        !ClearanceIgnoredObject(hitEntity)) {
        source = hit;
        CVector back;
        CEntity* backEntity = nullptr;
        // Looks back from the new source towards the target: a vehicle, ped or object nearer than
        // the near clip would be cut open, so the source moves up to it.
        if (services.WorldLineTest(source, target,
                                   CameraServices::kVehicles | CameraServices::kPeds | CameraServices::kObjects,
                                   targetEntity, back, backEntity) &&
            (back - source).Magnitude() < CameraNearClip())
            source = back;
    }
    if (services.LocalPlayerPed()) {
        // Keeps the near plane half a unit short of the target, but not below 0.15.
        const float gap = (target - source).Magnitude() - kClearanceGap;
        if (gap < CameraNearClip())
            CameraSetNearClip(std::fmax(gap, kClearanceMinNearClip));
    }

    const float n = CameraNearClip();
    const float r = std::tan(fovDegrees * 0.5f * kClearancePi / 180.0f) * Hud_GetScreenAspect() *
                    kClearanceSphereFactor;
    const CVector centre = source + u * n;
    CVector contact, normal;
    CEntity* touched = nullptr;
    float weightTarget = 0.0f;
    if (services.WorldSphereTest(centre, r, CameraServices::kBuildings | CameraServices::kObjects, nullptr, contact,
                                 normal, touched) &&
        !ClearanceIgnoredObject(touched)) {
        // Depth of the contact along the view. The near clip comes in to it between 0.15 and 0.9,
        // and is set to 0.15 for anything closer or behind the source.
        const float k = DotProduct(contact - source, u);
        if (k > 0.15f && k < 0.9f && k < CameraNearClip())
            CameraSetNearClip(k);
        if (k < 0.15f)
            CameraSetNearClip(0.15f);
        const CVector e = ClearanceNormalised(contact - centre);
        CVector m = ClearanceNormalised(normal);
        // The normal is turned to face the sphere's centre, so the offset below pushes away from
        // the surface whichever way the test reported it.
        if (DotProduct(e, m) > 0.0f)
            m = m * -1.0f;
        const float s = (contact - centre).Magnitude() - r;
        // For a contact inside the sphere both factors are negative or zero, so the push runs
        // along m. With r 0.5 and a head-on contact 0.3 from the centre, -0.2 * -1 moves the
        // look-at by 0.2.
        lookAtOffset = m * (s * DotProduct(e, m));
        if (targetEntity && targetEntity->IsPed() && CameraNearClip() < 0.3f) {
            const float q = DotProduct(m, targetEntity->m_matrix.up);
            // Positive time builds while the ped faces the surface, negative while it faces away.
            // The fmax and fmin drop time gathered for the opposite case, so a change starts from
            // zero.
            if (q < 0.0f)
                obstacleSideTime = std::fmax(obstacleSideTime, 0.0f) + dt;
            else if (q > 0.5f)
                obstacleSideTime = std::fmin(obstacleSideTime, 0.0f) - dt;
            // Chosen only while it is 0, so the side does not flip during a contact.
            if (obstacleSide == 0)
                obstacleSide = CrossProduct(targetEntity->GetPosition() - source, m).z > 0.0f ? -1 : 1;
        }
        weightTarget = 1.0f;
    }
    // Runs with or without a contact and so bounds the timer: at a steady time step of 1 it levels
    // off at 9, where (9 + 1) * 0.9 = 9.
    obstacleSideTime *= std::pow(kClearanceSideDecay, dt);
    SmoothTowards(gClearanceObstacleWeight, gClearanceObstacleWeightSpeed, false, weightTarget, 0.2f, 0.05f);
    // The weight makes the offset grow in gradually. Without a contact the offset is already zero
    // from the start of the call, whatever weight remains.
    lookAtOffset = lookAtOffset * gClearanceObstacleWeight;
    lookAtOffsetActive = true;
}

// ---- 4. Follow lift ----

void CCam::UpdateFollowLift()
{
    CameraServices& services = CameraServices_Get();
    type2VehicleBehind = false;
    // For a target that is not a ped both lifts keep their last values.
    if (!targetEntity || !targetEntity->IsPed())
        return;
    const CVector c = gCamera.renderPosition;
    CEntity* player = services.LocalPlayerPed();

    if ((mode == 4 || mode == 30 || mode == 36) && player) {
        const CVector playerSpeed = services.MoveSpeed(player);
        bool found = false;
        float highest = 0.0f;
        const int32_t count = services.NearbyPedCount(player);
        for (int32_t i = 0; i < count; ++i) {
            CEntity* other = services.NearbyPed(player, i);
            if (!other || services.PedState(other) == 55)
                continue;
            const CVector p = other->GetPosition();
            // Peds more than 1 unit above or below the camera do not matter to the view.
            if (std::fabs(p.z - c.z) > 1.0f)
                continue;
            const float r = (p - c).Magnitude();
            bool counts = r < 2.1f;
            if (!counts && r > 0.0f) {
                // Closing speed between camera and ped: the player's velocity along the view, less
                // the ped's own, measured along the line to the ped. Positive means they are
                // drawing together.
                const float w =
                    DotProduct((p - c) * (1.0f / r), front * DotProduct(front, playerSpeed) - services.MoveSpeed(other));
                // The time limit is ten times longer once the lift is up, which stops it
                // flickering. A ped at 3.6 closing at 0.1 needs 15: too long to start the lift,
                // short enough to hold it.
                counts = w > 0.01f && (r - 2.1f) / w < (pedLift > 0.0f ? 75.0f : 7.5f);
            }
            if (counts && (!found || p.z > highest)) {
                highest = p.z;
                found = true;
            }
        }
        if (found) {
            // Only peds standing higher than the player add to the base height of the mode or zoom
            // level: 0.4 higher at zoom level 2 gives 0.4 + 1.65 = 2.05.
            const float l = std::fmax(highest - player->GetPosition().z, 0.0f);
            if (mode == 36)
                pedLift = l + 1.8f;
            else if (mode == 30)
                pedLift = l + 1.75f;
            else if (gCamera.pedZoomLevel == 3)
                pedLift = l + 1.55f;
            else if (gCamera.pedZoomLevel == 1 || gCamera.pedZoomLevel == 2)
                pedLift = l + 1.65f;
            else
                pedLift = 1.3f;
        } else {
            pedLift = 0.0f;
        }
    }

    CEntity* followed = gCamera.targetEntity;
    // Between due checks vehicleLift keeps its value, while type2VehicleBehind was already cleared
    // above.
    if (visibilityCheckDue && (mode == 4 || mode == 36) && followed) {
        const CVector t = followed->GetPosition();
        const float a = AngleFromXY(t.x - c.x, t.y - c.y);
        const float g = std::fmin(std::sqrt((t.x - c.x) * (t.x - c.x) + (t.y - c.y) * (t.y - c.y)), 10.0f);
        // The lines reach 1.25 past the camera's distance, which counts up to 10, and 0.3 further
        // while lifted, so a vehicle at the edge does not toggle the lift. At distance 4 that is
        // 5.25, or 5.55 when lifted.
        const float k = g + 1.25f + (vehicleLift > 0.0f ? 0.3f : 0.0f);
        const CVector q = targetEntity->GetPosition();
        float tallest = 0.0f;
        bool any = false;
        // Three lines fan out from the target towards the camera, the outer two 28 degrees to
        // either side, to catch vehicles beside the direct line.
        for (const float alpha : {a, a + 0.48869222f, a - 0.48869222f}) {
            const CVector end = q - CVector(std::cos(alpha), std::sin(alpha), 0.0f) * k - CVector(0.0f, 0.0f, 0.15f);
            CVector hit;
            CEntity* vehicle = nullptr;
            if (!services.WorldLineTest(q, end, CameraServices::kVehicles, nullptr, hit, vehicle) || !vehicle)
                continue;
            any = true;
            tallest = std::fmax(tallest, services.VehicleBoxHeight(vehicle));
            if (services.VehicleType(vehicle) == 2)
                type2VehicleBehind = true;
        }
        // The tallest vehicle found decides: a height of 1.5 gives 1.6, or 2.35 in mode 36. No hit
        // drops the lift to zero.
        vehicleLift = any ? tallest + 0.1f + (mode == 36 ? 0.75f : 0.0f) : 0.0f;
    }

    CEntity* boat = services.LocalPlayerVehicle();
    // Comes last so that a player vehicle of type 1 overrides both lifts worked out above.
    if (player && boat && services.VehicleType(boat) == 1) {
        vehicleLift = 1.0f;
        pedLift = 0.0f;
    }
}

// ---- 5. Headroom ahead ----

void CCamera::UpdateHeadroomAhead()
{
    const int32_t mode = ActiveMode();
    const bool near = targetEntity && targetEntity->IsPed() &&
                      (mode == 7 || mode == 8 || mode == 16 || mode == 34 || (mode >= 39 && mode <= 45));
    // These ped views probe just in front of the camera; the others look 5 units ahead along the
    // forward row.
    const CVector probe = matrix.position + matrix.up * (near ? 0.5f : 5.0f);
    const uint32_t frame = CTimer::GetFrameCounter();
    // The ceiling test runs on one frame in 12, and the previous result moves to the old value
    // first so the blend has both ends. No ceiling within 20 units counts as 20.
    if (frame % 12 == 0) {
        headroomAheadOld = headroomAheadNew;
        float hitZ = 0.0f;
        headroomAheadNew =
            CameraServices_Get().WorldCeilingTest(probe, probe.z + 20.0f, hitZ) ? hitZ - probe.z : 20.0f;
    }
    const float t = static_cast<float>(frame % 12 + 1) / 6.0f;
    headroomAhead = (1.0f - t) * headroomAheadOld + t * headroomAheadNew;
}
