// The arrest views: mode 32 finds a vantage point once (a lamp post's top, above and
// beside the arresting police ped, or over its shoulder) and then keeps the player in view,
// moving slowly by the variant it picked; mode 33 places a still view once, 11.5 from the
// player at 80 degrees to the other record's line.
//  1. State and helpers
//  2. Vantage points
//  3. Arrest view 1
//  4. Arrest view 2

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Entity.h"

// ---- 1. State and helpers ----

namespace {

// Peds are left out, so a person walking past neither hides a vantage point nor stops a drift.
constexpr uint32_t kArrestSolidKinds =
    CameraServices::kBuildings | CameraServices::kVehicles | CameraServices::kObjects;
constexpr int32_t kArrestPoleSearchMax = 15;
constexpr float kArrestPoleRadius = 30.0f;
// The horizontal distance a pole should have from the target; poles are ranked by how far they
// miss it.
constexpr float kArrestPoleDistance = 17.0f;
// The only test for a police ped in these views: a nearby ped in this state counts.
constexpr int32_t kArrestPedStatePolice = 49;

// The variant mode 32 picked (0 none yet; 1 shoulder, 2 to 6 above the police ped, 7 the
// pole) and the police ped it watches, a reference that clears when the ped goes.
int32_t gArrestVariant = 0;
CEntity* gArrestPolice = nullptr;

const char* const kArrestPoleModels[] = {"lamppost1",   "lamppost2",   "lamppost3",     "bollardlight",
                                         "mlamppost",   "Streetlamp1", "Streetlamp2",   "telgrphpole02",
                                         "MTraffic1",   "MTraffic2"};

bool ArrestPoleModel(int32_t modelIndex)
{
    if (modelIndex < 0)
        return false;
    for (const char* name : kArrestPoleModels) {
        // Names are looked up at each comparison, and one without an entry is skipped, so the list
        // may hold models that are not loaded.
        const int32_t index = CSpecialModels::FindIndex(name);
        if (index >= 0 && CSpecialModels::ms_aModelIds[index] == modelIndex)
            return true;
    }
    return false;
}

// The reference is tied to the address of gArrestPolice, so the old ped is unregistered before the
// pointer changes. If the new ped cannot be registered the pointer goes back to null, so it never
// holds a ped that is not tracked.
void ArrestSetPolice(CEntity* police)
{
    if (gArrestPolice == police)
        return;
    if (gArrestPolice)
        gArrestPolice->UnregisterReference(&gArrestPolice);
    gArrestPolice = police;
    if (gArrestPolice && !CameraFollowThroughReference(gArrestPolice, &gArrestPolice))
        gArrestPolice = nullptr;
}

CVector ArrestNormalised(CVector v)
{
    v.Normalise();
    return v;
}

CVector ArrestFlat(CVector v)
{
    // Height is dropped before normalising, so the result has full length along the ground however
    // steep the input was.
    v.z = 0.0f;
    v.Normalise();
    return v;
}

// The point mode 32 watches: the spine of the followed ped, or of a vehicle's player
// driver, else the vehicle itself. False for any other target.
bool ArrestTargetPoint(CEntity* entity, CVector& out)
{
    CameraServices& services = CameraServices_Get();
    if (!entity)
        return false;
    if (entity->IsVehicle()) {
        CEntity* driver = services.VehicleDriver(entity);
        // The vehicle's position is the answer when there is no driver or the driver is not the
        // player; otherwise the bone call gets to replace it.
        out = entity->GetPosition();
        if (driver && services.PedIsPlayer(driver))
            services.PedBonePosition(driver, 1, out);
        return true;
    }
    if (entity->IsPed()) {
        out = entity->GetPosition();
        services.PedBonePosition(entity, 1, out);
        return true;
    }
    return false;
}

// The target and heading passed in are ignored: both views work out for themselves what to look
// at.
void ArrestOneProcessor(CCam& cam, CVector&, float) { cam.Process_ArrestOne(); }
void ArrestTwoProcessor(CCam& cam, CVector&, float) { cam.Process_ArrestTwo(); }

}  // namespace

void CCam_RegisterArrestViewProcessors()
{
    CCam_SetProcessor(32, ArrestOneProcessor);
    CCam_SetProcessor(33, ArrestTwoProcessor);
}

void CameraArrest_ResetState()
{
    gArrestVariant = 0;
    // Goes through the setter so that the reference is unregistered as well as cleared.
    ArrestSetPolice(nullptr);
}

// ---- 2. Vantage points ----

bool CCam::GetArrestPointAbovePolice(CEntity* player, CEntity* police, const CVector& target, CVector& out)
{
    if (!player || !police)
        return false;
    const CVector v = ArrestFlat(target - police->GetPosition());
    // Goes 5 past the target along the line from the police ped, then 10 to the right of that
    // line. With the police at (0, 0) and the target at (0, 10) the point is (10, 15).
    out = target + v * 5.0f;
    out = out + CrossProduct(v, CVector(0.0f, 0.0f, 1.0f)) * 10.0f;
    out.z += 5.0f;
    float ground = 0.0f;
    // Where ground is found the camera stands 0.7 above it; the raise of 5 lasts only where there
    // is none.
    if (CameraServices_Get().GroundZ(out, ground))
        out.z = ground + 0.7f;
    return true;
}

bool CCam::GetArrestPointOverShoulder(CEntity* player, CEntity* police, const CVector& target, CVector& out)
{
    if (!player || !police)
        return false;
    const CVector v = target - police->GetPosition();
    // Starts 3 to the right of the police ped, so that the ped does not stand in the middle of the
    // view.
    const CVector base = police->GetPosition() + ArrestNormalised(CrossProduct(v, CVector(0.0f, 0.0f, 1.0f))) * 3.0f;
    CVector d = ArrestNormalised(v);
    // Never steeper than 45 degrees down, never up.
    if (d.z < -0.7071f) {
        const float flat = std::sqrt(d.x * d.x + d.y * d.y);
        // Scales the horizontal part to match the fixed drop: (0.3, 0, -0.954) becomes (0.7071, 0,
        // -0.7071). The test for zero avoids a division by zero.
        const float k = flat > 0.0f ? 0.7071f / flat : 0.0f;
        d = ArrestNormalised(CVector(d.x * k, d.y * k, -0.7071f));
    } else if (d.z > 0.0f) {
        d.z = 0.0f;
        d.Normalise();
    }
    const CVector p = base - d * 5.0f;
    CVector w = target - p;
    const float length = w.Magnitude();
    // A point nearer than 8 is pushed straight back from the target. With the police at (0, 0) and
    // the target at (0, 2) on level ground, p is (3, -5), about 7.6 away, and the result is near
    // (3.15, -5.35). Longer distances are kept.
    if (length > 0.0f && length < 8.0f)
        w = w * (8.0f / length);
    out = target - w;
    return true;
}

bool CCam::GetArrestPointOnPole(const CVector& target, CVector& out)
{
    CameraServices& services = CameraServices_Get();
    CEntity* found[kArrestPoleSearchMax] = {};
    const int32_t count = services.ObjectsAndDummiesInRange(target, kArrestPoleRadius, found, kArrestPoleSearchMax);
    float best = 10000.0f;
    bool chosen = false;
    for (int32_t i = 0; i < count && i < kArrestPoleSearchMax; ++i) {
        CEntity* pole = found[i];
        // Wants a fixed object that still stands upright, within about 26 degrees, so a pole that
        // was knocked over is passed by.
        if (!pole || !(pole->m_flags.isStatic || pole->m_flags.neverMoves) || pole->m_matrix.at.z <= 0.9f ||
            !ArrestPoleModel(pole->m_modelIndex))
            continue;
        const CVector& at = pole->GetPosition();
        const float h = std::sqrt((at.x - target.x) * (at.x - target.x) + (at.y - target.y) * (at.y - target.y));
        // With poles at 12 and 20 the misses are 5 and 3, so the second wins. On a tie the first
        // one found stays.
        if (!(std::fabs(kArrestPoleDistance - h) < best))
            continue;
        CVector boxMin, boxMax;
        if (!services.CollisionBox(pole, boxMin, boxMax))
            continue;
        const CMatrix& m = pole->m_matrix;
        const CVector top = m.position + m.right * boxMax.x + m.up * boxMax.y + m.at * boxMax.z;
        // The sight line ends one unit short of the target, on the side facing the pole.
        const CVector p = target + ArrestNormalised(top - target);
        if (!services.LineOfSightClear(top, p, CameraServices::kBuildings))
            continue;
        out = top;
        // The best miss is updated only after the sight test, so a well-placed but hidden pole
        // does not shut out a worse one that can see the target. out is likewise left alone until
        // a pole passes.
        best = std::fabs(kArrestPoleDistance - h);
        chosen = true;
    }
    return chosen;
}

// ---- 3. Arrest view 1 ----

void CCam::Process_ArrestOne()
{
    CameraServices& services = CameraServices_Get();
    CEntity* entity = gCamera.targetEntity;
    CVector target;
    if (!ArrestTargetPoint(entity, target))
        return;
    const float dt = CTimer::GetTimeStep();

    // Runs on each frame until a vantage point is found, since resetStatics is cleared only at the
    // end of this block.
    if (resetStatics) {
        fov = 45.0f;
        gArrestVariant = 0;
        const bool vehicleTarget = entity->IsVehicle();
        CEntity* player = entity;
        if (vehicleTarget) {
            CEntity* driver = services.VehicleDriver(entity);
            // Without a player at the wheel there is no ped list to search, so both police tries
            // fail and only a pole can serve.
            player = driver && services.PedIsPlayer(driver) ? driver : nullptr;
        }
        CVector point;
        // Tries each police ped near the player in list order; the first that gives a point.
        const auto tryPolice = [&](bool shoulder) {
            const int32_t count = player ? services.NearbyPedCount(player) : 0;
            for (int32_t i = 0; i < count; ++i) {
                CEntity* police = services.NearbyPed(player, i);
                if (!police || services.PedState(police) != kArrestPedStatePolice)
                    continue;
                const bool ok = shoulder ? GetArrestPointOverShoulder(player, police, target, point)
                                         : GetArrestPointAbovePolice(player, police, target, point);
                if (ok) {
                    ArrestSetPolice(police);
                    return true;
                }
            }
            return false;
        };
        const auto tryPole = [&] { return GetArrestPointOnPole(target, point); };
        int32_t variant = 0;
        if (vehicleTarget) {
            // The chain stops at the first success, which matters because every try writes to the
            // same point. A vehicle prefers the pole, a ped on foot keeps it for last.
            variant = tryPole() ? 7 : tryPolice(false) ? 2 : tryPolice(true) ? 1 : 0;
        } else {
            variant = tryPolice(false) ? 2 : tryPolice(true) ? 1 : tryPole() ? 7 : 0;
        }
        if (variant == 2) {
            // Above the police ped: a still view or one of four slow drifts.
            const float r = static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f * 5.0f;
            // r runs from 0 up to but not including 5, so the five variants are equally likely; a
            // draw of 2.5 gives variant 4.
            variant = r < 1.0f ? 2 : r < 2.0f ? 3 : r < 3.0f ? 4 : r < 4.0f ? 5 : 6;
        }
        if (variant == 0)
            return;  // nothing found: the record stays and the next frame looks again
        gArrestVariant = variant;
        source = point;
        // A copy, because source itself is handed over in the same call as the point that may be
        // adjusted.
        const CVector wanted = source;
        gCamera.KeepViewClear(wanted, target, source, fov);
        front = ArrestNormalised(target - source);
        BuildUpVector();
        targetPoint = target;
        resetStatics = false;
        return;
    }

    bool moved = false;
    CVector candidate = source;
    switch (gArrestVariant) {
    case 1:
        // The player argument is only checked for null there, so passing a vehicle works too.
        if (gArrestPolice && GetArrestPointOverShoulder(entity, gArrestPolice, target, candidate)) {
            // Limits how fast the camera climbs, 0.1 per time step; sinking and sideways movement
            // follow the police ped at once.
            candidate.z = std::fmin(candidate.z, source.z + 0.1f * dt);
            moved = true;
        }
        break;
    case 3:
    case 4:
    case 5:
    case 6: {
        const CVector f = ArrestNormalised(target - source);
        // Horizontal and to the right of the view; variants 5 and 6 turn it to the left.
        CVector side(f.y, -f.x, 0.0f);
        if (gArrestVariant >= 5)
            side = side * -1.0f;
        // Looks half a unit ahead before moving. If something is there the camera waits in place
        // and tries again next frame.
        if (!services.SphereTouchesWorld(source + side * 0.5f, 0.4f, kArrestSolidKinds, entity)) {
            candidate = source + side * (0.1f * dt);
            // Variants 4 and 6 rise slowly as they drift, while 3 and 5 keep 0.7 above the ground.
            if (gArrestVariant == 4 || gArrestVariant == 6) {
                candidate.z = source.z + 0.05f * dt;
            } else {
                float ground = 0.0f;
                if (services.GroundZ(candidate, ground))
                    candidate.z = ground + 0.7f;
            }
            moved = true;
        }
        break;
    }
    case 7: {
        const CVector h = ArrestFlat(target - source);
        const CVector side = ArrestNormalised(CrossProduct(h, CVector(0.0f, 0.0f, 1.0f)));
        // Heads for a spot 10 to the right of the target, so the camera glides past it and not
        // over it: from 17 away the path starts about 30 degrees off the direct line. The height
        // stays that of the pole's top.
        const CVector g = ArrestFlat((target - source) + side * 10.0f);
        if (!services.SphereTouchesWorld(source + g * 0.5f, 0.4f, kArrestSolidKinds, entity)) {
            candidate = source + g * (0.1f * dt);
            moved = true;
        }
        break;
    }
    default:  // 2: still
        break;
    }
    targetPoint = target;
    if (moved) {
        source = candidate;
        const CVector wanted = source;
        gCamera.KeepViewClear(wanted, target, source, fov);
        front = ArrestNormalised(target - source);
        BuildUpVector();
    } else {
        const CVector wanted = source;
        gCamera.KeepViewClear(wanted, target, source, fov);
    }
}

// ---- 4. Arrest view 2 ----

void CCam::Process_ArrestTwo()
{
    if (!resetStatics)
        return;
    // Cleared before the search, so the view is tried once per reset. If there is no ped, or both
    // sides are blocked, source and front stay as they were.
    resetStatics = false;
    fov = 60.0f;
    CameraServices& services = CameraServices_Get();
    CEntity* ped = services.LocalPlayerPed();
    if (!ped)
        return;
    const CVector p = ped->GetPosition();
    // Picks the record that is not this one, whichever of the two is active, to learn where the
    // previous view stood.
    const CCam& other = this == &gCamera.ActiveCam() ? gCamera.cams[gCamera.activeCam == 0 ? 1 : 0]
                                                     : gCamera.ActiveCam();
    const CVector q = other.source;
    orbitBeta = AngleFromXY(p.x - q.x, p.y - q.y);
    // Plus and minus 80 degrees; the first side with a clear line is taken.
    for (const float turn : {1.3962634f, -1.3962634f}) {
        const CVector candidate =
            p + CVector(std::cos(orbitBeta + turn), std::sin(orbitBeta + turn), 0.0f) * 11.5f;
        const CVector d = ArrestFlat(candidate - p);
        // The sight line runs at the player's height and stops 0.4 short of the ped; the camera is
        // raised by 5.5 only afterwards.
        const CVector probe = p + d * 0.4f;
        if (!services.LineOfSightClear(candidate, probe, kArrestSolidKinds))
            continue;
        source = candidate + CVector(0.0f, 0.0f, 5.5f);
        // Aims 0.4 beyond the player and 2.2 above the ped's position. Over 11.9 of ground the
        // view drops 3.3, so it looks down at about 15 degrees.
        targetPoint = p - d * 0.4f;
        targetPoint.z = p.z + 2.2f;
        front = targetPoint - source;
        BuildUpVector();
        return;
    }
}
