// The cinematic cycle of the farthest vehicle zoom level inside close-in zones: a list of
// shots (fixed views ahead of the vehicle, wheel views, chase views of the player's or a
// following car), each held until it stops being usable; helicopters and boats have their
// own list. Every shot is set through the placement requests of kind 2, so the cycle
// gives way to the server's own placements.
//  1. State and the shot lists
//  2. The player's motion and the shared tests
//  3. Shots
//  4. Expiry
//  5. The two cycles

#include <cmath>

#include "src/camera/Cam.h"
#include "src/camera/CamHelpers.h"
#include "src/camera/Camera.h"
#include "src/camera/CameraServices.h"
#include "src/core/Timer.h"
#include "src/world/Entity.h"

// ---- 1. State and the shot lists ----

namespace {

constexpr float kCinePi = 3.14159265358979f;
constexpr int32_t kVehicleShots[15] = {0, 7, 3, 1, 3, 8, 2, 3, 8, 7, 2, 3, 5, 3, 6};
constexpr int32_t kVehicleShotPositions = 14;  // position 14 holds the fallback
constexpr int32_t kHeliBoatShots[7] = {14, 15, 16, 17, 18, 19, 6};
constexpr int32_t kHeliBoatShotPositions = 6;  // position 6 holds the fallback

bool gCinematicActive = false;
bool gCinematicJustStarted = false;
int32_t gVehicleShotIndex = -1;
uint32_t gVehicleShotStart = 0;
int32_t gHeliShotIndex = -1;
uint32_t gHeliShotStart = 0;

// ---- 2. The player's motion and the shared tests ----

// P, v, D, R and h of the shots: the player's (its vehicle's) position and velocity, the
// unit direction of travel, its right-hand side and its heading.
struct CineMotion {
    CEntity* ped = nullptr;
    CEntity* vehicle = nullptr;
    CEntity* entity = nullptr;
    CVector p, v, d, r;
    float h = 0.0f;
};

bool CineGetMotion(CineMotion& m)
{
    CameraServices& services = CameraServices_Get();
    m.ped = services.LocalPlayerPed();
    m.vehicle = services.LocalPlayerVehicle();
    m.entity = m.vehicle ? m.vehicle : m.ped;
    if (!m.entity)
        return false;
    m.p = m.entity->GetPosition();
    m.v = services.MoveSpeed(m.entity);
    m.d = CVector(m.v.x, m.v.y, 0.0f);
    m.d.Normalise();  // standing still: along +x
    m.r = CVector(m.d.y, -m.d.x, 0.0f);
    m.h = AngleFromXY(m.d.x, m.d.y);
    return true;
}

bool CineIsBoat(CEntity* vehicle) { return vehicle && CameraServices_Get().VehicleType(vehicle) == 1; }

// In a boat only the chase-like model 460 may use the shots that the rule guards.
bool CineBoatRule(const CineMotion& m)
{
    CameraServices& services = CameraServices_Get();
    return !(CineIsBoat(m.vehicle) && !(gCamera.targetEntity && services.ModelIndex(gCamera.targetEntity) == 460));
}

bool CineClear(const CVector& a, const CVector& b)
{
    return CameraServices_Get().LineOfSightClear(a, b, CameraServices::kBuildings);
}

float CineFlatDistance(const CVector& a, const CVector& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool CineMovingAway(const CineMotion& m, const CVector& q) { return DotProduct(m.p - q, m.v) > 0.0f; }

// The point beside an entity's rear that the wheel views look from.
CVector CineWheelPoint(CEntity* e)
{
    const CMatrix& mat = e->m_matrix;
    return mat.position + mat.right * -1.4f + mat.up * -2.3f + mat.at * 0.3f;
}

// Height by the ground (searched from 5 above), else the roof (searched from 5 below),
// plus lift; else it stays.
void CineGroundOrRoof(CVector& q, float lift)
{
    CameraServices& services = CameraServices_Get();
    float z = 0.0f;
    if (services.GroundZ(q + CVector(0.0f, 0.0f, 5.0f), z) ||
        services.CeilingZ(q - CVector(0.0f, 0.0f, 5.0f), z))
        q.z = z + lift;
}

// At least above the water: 1 over it, or 2 under it for boats.
void CineAboveWater(CVector& q, bool boat)
{
    float water = 0.0f;
    if (CCam::ms_water.level && CCam::ms_water.level(q, &water))
        q.z = std::fmax(q.z, water + (boat ? -2.0f : 1.0f));
}

// A car C behind the player driving the same way (shots 7 and 8), found from the pool's
// last slot down.
CEntity* CineCarBehind(const CineMotion& m)
{
    CameraServices& services = CameraServices_Get();
    if (!m.vehicle)
        return nullptr;
    const CVector& f = m.vehicle->m_matrix.up;
    for (int32_t slot = services.VehiclePoolSize() - 1; slot >= 0; --slot) {
        CEntity* c = services.VehiclePoolSlot(slot);
        if (!c || c == m.vehicle || services.VehicleType(c) != 0 || !services.VehicleFlagBit0(c))
            continue;
        const CVector& cf = c->m_matrix.up;
        if ((c->GetPosition() - m.p).Magnitude() < 30.0f && DotProduct(c->GetPosition() - m.p, f) < 0.0f &&
            cf.x * f.x + cf.y * f.y > 0.8f)
            return c;
    }
    return nullptr;
}

}  // namespace

void CameraCinematic_ResetState()
{
    gCinematicActive = gCinematicJustStarted = false;
    gVehicleShotIndex = gHeliShotIndex = -1;
    gVehicleShotStart = gHeliShotStart = 0;
}

void CameraCinematic_Stop() { gCinematicActive = gCinematicJustStarted = false; }

bool CameraCinematic_JustStarted() { return gCinematicJustStarted; }

// ---- 3. Shots ----

bool CCamera::TryCinematicShot(int32_t shot)
{
    if (shot < 0)
        return true;
    CineMotion m;
    if (!CineGetMotion(m))
        return false;
    CEntity* const v = m.vehicle;
    CameraServices& services = CameraServices_Get();
    const bool boat = CineIsBoat(v);
    const auto placeFixed = [this, &m](const CVector& q) {
        fixedPosition = q;
        fixedUpOffset = CVector(0.0f, 0.0f, 0.0f);
        fixedPositionFlag = false;
        SetTargetEntity(m.entity, 15, 2, 2);
        return true;
    };
    // Shots 16 to 19: a point off the direction of travel by an angle.
    const auto aside = [&m](float degrees, float distance, float z) {
        const float a = m.h + degrees * kCinePi / 180.0f;
        CVector d = m.d + CVector(std::cos(a), std::sin(a), 0.0f);
        d.Normalise();
        CVector q = m.p + d * distance;
        q.z = z;
        return q;
    };

    switch (shot) {
    case 0:
    case 14: {
        if (!v || (shot == 0 && (!CineBoatRule(m) || services.ModelIndex(v) == 432)))
            return false;
        const CVector q = CineWheelPoint(v);
        if ((shot == 0 || !boat) && !CineClear(v->GetPosition(), q))
            return false;
        SetTargetEntity(v, 14, 2, 2);
        return true;
    }
    case 1:
    case 2:
    case 5: {
        if (shot != 5 && !CineBoatRule(m))
            return false;
        const float ahead = shot == 1 ? 20.0f : shot == 2 ? 16.0f : 30.0f;
        const float side = shot == 1 ? 3.0f : shot == 2 ? 2.5f : 6.0f;
        const float lift = shot == 1 ? 1.5f : shot == 2 ? 0.5f : 3.5f;
        CVector q = m.p + m.d * ahead + m.r * side;
        CineGroundOrRoof(q, lift);
        return CineClear(m.p, q) && placeFixed(q);
    }
    case 3: {
        const CVector q = m.p + m.d * 30.0f + m.r * 8.0f;
        return CineClear(m.p, q) && placeFixed(q);
    }
    case 6:
        // A kind-1 placement holds the camera: nothing changes, but the shot counts.
        if (serverControl == 1)
            return true;
        serverControl = 2;
        SetTargetEntity(m.entity);
        serverMode = 18;
        serverSwitchStyle = 2;
        followsPlayer = false;
        lookAtFixedPoint = false;
        switchPending = true;
        return true;
    case 7:
    case 8: {
        if (!v || !CineBoatRule(m))
            return false;
        CEntity* c = CineCarBehind(m);
        if (!c)
            return false;
        if (shot == 8 && !CineClear(c->GetPosition(), CineWheelPoint(c)))
            return false;
        SetTargetEntity(c, shot == 7 ? 18 : 14, 2, 2);
        return true;
    }
    case 15: {
        if (!v)
            return false;
        CVector q = m.p + m.d * 34.0f;
        q.z = m.p.z + 0.5f + (boat ? 1.0f : 0.0f);
        return CineClear(m.p, q) && placeFixed(q);
    }
    case 16:
    case 17: {
        if (!v)
            return false;
        CVector q = shot == 16 ? aside(60.0f, 30.0f, m.p.z - 5.5f) : aside(190.0f, 25.0f, m.p.z - 1.0f);
        float roof = 0.0f;
        if (services.CeilingZ(q + CVector(0.0f, 0.0f, 5.0f), roof))
            q.z = roof + 0.5f;
        else
            CineAboveWater(q, boat);
        if (!CineClear(m.p, q))
            return false;
        const float reach = (m.p - q).Magnitude();
        if (reach > 50.0f && (shot == 16 || CineMovingAway(m, q)))
            return false;
        return placeFixed(q);
    }
    case 18:
    case 19: {
        if (!v)
            return false;
        const float z = shot == 18 ? m.p.z + (boat ? 23.0f : -23.0f) : m.p.z + (boat ? 4.0f : -1.0f);
        CVector q = shot == 18 ? aside(145.0f, 15.0f, z) : aside(28.0f, 12.5f, z);
        // The ground under the player's height, when it lies above the point.
        float ground = 0.0f;
        if (services.GroundZ(CVector(q.x, q.y, std::fmax(q.z, m.p.z) + 5.0f), ground) && ground > q.z)
            q.z = ground + 0.5f;
        else
            CineAboveWater(q, boat);
        if (!CineClear(m.p, q) || (m.p - q).Magnitude() > (shot == 18 ? 57.0f : 36.0f))
            return false;
        return placeFixed(q);
    }
    default:
        return false;
    }
}

// ---- 4. Expiry ----

bool CCamera::CinematicShotExpired(int32_t shot, uint32_t startTime)
{
    if (shot < 0)
        return true;
    CineMotion m;
    if (!CineGetMotion(m))
        return true;
    CameraServices& services = CameraServices_Get();
    CEntity* const v = m.vehicle;
    const uint32_t held = CTimer::GetTimeInMilliseconds() - startTime;
    const float d = CineFlatDistance(m.p, fixedPosition);
    const bool away = CineMovingAway(m, fixedPosition);
    const bool blocked = !CineClear(m.p, fixedPosition);
    const bool viewBlocked = !targetEntity || !CineClear(targetEntity->GetPosition(), ActiveCam().source);
    const auto nearClip = [this](float value) {
        nearClipOverrideValue = value;
        nearClipOverride = true;
    };

    switch (shot) {
    case 0:
        if (!v || !CineBoatRule(m) || services.ModelIndex(v) == 432 || viewBlocked || held > 5000)
            return true;
        nearClip(0.6f);
        return false;
    case 1:
        return !CineBoatRule(m) || blocked || (d > 40.0f && away) || d < 1.6f;
    case 2:
        if (!CineBoatRule(m) || blocked || (d > 29.0f && away))
            return true;
        if (d < 2.0f) {
            nearClip(std::fmax(d / 2.0f, 0.05f));
            return true;
        }
        return false;
    case 3:
        return blocked || (d > 48.0f && away);
    case 5:
        return !CineBoatRule(m) || blocked || (d > 38.0f && away);
    case 6:
        return held > 3000;
    case 7:
        return held > 2000 && !(v && services.EntityOnScreen(v));
    case 8:
        if (CineIsBoat(v) || viewBlocked || held > 1000)
            return true;
        nearClip(0.6f);
        return false;
    case 14:
        return viewBlocked || held > 8000;
    case 15:
        return v && (blocked || (d > 44.0f && away) || d < 2.0f);
    case 16:
        return v && ((d > 50.0f && away) || d < 3.0f);
    case 17:
        return v && (d > 50.0f || d < 2.0f);
    case 18: {
        const float d3 = (m.p - fixedPosition).Magnitude();
        return v && (d3 > 57.0f || d3 < 1.0f);
    }
    case 19:
        return v && (d > 36.0f || d < 2.0f);
    default:
        return true;
    }
}

// ---- 5. The two cycles ----

bool CCamera::ProcessVehicleCinematic()
{
    CameraServices& services = CameraServices_Get();
    if (targetEntity && targetEntity->IsVehicle() &&
        (services.VehicleKind(targetEntity) == 3 || services.VehicleType(targetEntity) == 1))
        return ProcessHeliBoatCinematic();

    gCinematicJustStarted = false;
    bool pick = false;
    if (!gCinematicActive) {
        gVehicleShotIndex = -1;
        gCinematicJustStarted = true;
        pick = true;
    } else {
        const int32_t shot = gVehicleShotIndex >= 0 && gVehicleShotIndex <= kVehicleShotPositions
                                 ? kVehicleShots[gVehicleShotIndex]
                                 : -1;
        pick = CinematicShotExpired(shot, gVehicleShotStart);
    }
    if (pick) {
        int32_t attempt = 0;
        for (; attempt < 16; ++attempt) {
            // After the fallback at the list's end the list starts again at its head.
            gVehicleShotIndex = gVehicleShotIndex >= kVehicleShotPositions - 1 ? 0 : gVehicleShotIndex + 1;
            if (TryCinematicShot(kVehicleShots[gVehicleShotIndex]))
                break;
        }
        gVehicleShotStart = CTimer::GetTimeInMilliseconds();
        if (attempt >= 14) {
            gVehicleShotIndex = kVehicleShotPositions;
            TryCinematicShot(kVehicleShots[kVehicleShotPositions]);
        }
    }
    cinematicIndex = gVehicleShotIndex;
    gCinematicActive = true;
    return true;
}

bool CCamera::ProcessHeliBoatCinematic()
{
    gCinematicJustStarted = false;
    bool pick = false;
    if (!gCinematicActive) {
        gHeliShotIndex = -1;
        gCinematicJustStarted = true;
        pick = true;
    } else {
        const int32_t shot =
            gHeliShotIndex >= 0 && gHeliShotIndex <= kHeliBoatShotPositions ? kHeliBoatShots[gHeliShotIndex] : -1;
        pick = CinematicShotExpired(shot, gHeliShotStart);
    }
    if (pick) {
        int32_t attempt = 0;
        for (; attempt < 8; ++attempt) {
            gHeliShotIndex = gHeliShotIndex >= kHeliBoatShotPositions - 1 ? 0 : gHeliShotIndex + 1;
            // The eighth attempt's result does not count: the fallback follows it anyway.
            if (TryCinematicShot(kHeliBoatShots[gHeliShotIndex]) && attempt < 7)
                break;
        }
        gHeliShotStart = CTimer::GetTimeInMilliseconds();
        if (attempt >= 7) {
            gHeliShotIndex = kHeliBoatShotPositions;
            if (ActiveMode() != 18)
                TryCinematicShot(kHeliBoatShots[kHeliBoatShotPositions]);
        }
    }
    cinematicIndex = gHeliShotIndex;
    gCinematicActive = true;
    return true;
}
