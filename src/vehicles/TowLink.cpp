// Tow links and fixed guns.
//  1. An impulse that changes a point's speed
//  2. The towed side: keep the hitch on the bar, or break the link
//  3. The tractor side
//  4. Fixed guns: bursts while fire is held, and the shot pair
//
// Each frame the towed vehicle's hitch is matched to the tractor's tow bar by impulses:
// first their speeds, then (position pass) the gap between them. Only the towed side
// breaks the link.

#include "src/vehicles/TowLink.h"

#include <algorithm>
#include <cmath>

#include "src/audio/DMAudio.h"
#include "src/camera/Camera.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/vehicles/Vehicle.h"

CFixedGunServices gFixedGunServices;
GAME_HOOK_TABLE("CFixedGunServices", CFixedGunServices, gFixedGunServices, cameraMode, adjustTargetHeight,
                fireVehicleShot, queueEntitySound);

namespace {

enum : int32_t { kTowModelNeverTowedA = 525, kTowModelNeverTowedB = 531 };

// 1. An impulse that changes a point's speed ---------------------------------------------

// The impulse at point (relative to the position, world axes) that changes the point's
// speed along change by change's length.
void TowImpulseAtPoint(CVehicle& vehicle, const CVector& change, const CVector& point)
{
    if (!(vehicle.m_mass > 0.0f) || !(vehicle.m_turnMass > 0.0f))
        return;
    const CVector centre = Multiply3x3(vehicle.m_matrix, vehicle.m_centreOfMass);
    CVector dir = change;
    dir.Normalise();
    const CVector arm = CrossProduct(point - centre, dir);
    const float invMass = 1.0f / vehicle.m_mass + arm.MagnitudeSqr() / vehicle.m_turnMass;
    const CVector impulse = change * (1.0f / invMass);
    if (!std::isfinite(impulse.x) || !std::isfinite(impulse.y) || !std::isfinite(impulse.z))
        return;
    vehicle.ApplyImpulseAtPoint(true, impulse, point);
}

// Game time past a moment, across the clock's wrap.
bool GunTimePast(uint32_t now, uint32_t moment) { return static_cast<int32_t>(now - moment) > 0; }

}  // namespace

// 2. The towed side --------------------------------------------------------------------

void CVehicle::ApplyTowHitchImpulse(bool raw, bool positionPass)
{
    if (GetStatus() == VEHICLE_STATUS_DROP_TOW) {
        BreakTowLink();
        return;
    }
    CVehicle* tractor = m_tractor;
    CVector hitch, bar;
    if (!tractor || !GetTowHitchPosition(hitch, true, tractor) || !tractor->GetTowBarPosition(bar, true, this)) {
        BreakTowLink();
        return;
    }
    const float step = std::max(CTimer::GetTimeStep(), 1.0f);
    const bool driftedApart = (bar - hitch).Magnitude() >= step && m_towHoldTimer == 0;
    const bool turnedAway = DotProduct(tractor->m_matrix.up, m_matrix.up) < 0.2f;
    const bool overturned = DotProduct(tractor->m_matrix.at, m_matrix.at) < 0.0f;
    const bool neverTowed = m_modelIndex == kTowModelNeverTowedA || m_modelIndex == kTowModelNeverTowedB;
    if (driftedApart || turnedAway || overturned || neverTowed) {
        BreakTowLink();
        return;
    }
    const CVector atHitch = hitch - GetPosition();
    const CVector atBar = bar - tractor->GetPosition();
    CVector change = tractor->GetSpeed(atBar) - GetSpeed(atHitch);
    if (positionPass && !raw)
        change = (bar - hitch) * (0.3f / step);
    TowImpulseAtPoint(*this, change, atHitch);
}

// 3. The tractor side ------------------------------------------------------------------

void CVehicle::ApplyTowBarImpulse(bool raw, bool positionPass)
{
    CVehicle* trailer = m_trailer;
    CVector hitch, bar;
    if (!trailer || !trailer->GetTowHitchPosition(hitch, true, this) || !GetTowBarPosition(bar, true, trailer))
        return;
    const CVector atHitch = hitch - trailer->GetPosition();
    const CVector atBar = bar - GetPosition();
    CVector change = trailer->GetSpeed(atHitch) - GetSpeed(atBar);
    if (!raw) {
        if (positionPass) {
            // A tractor at rest is pulled back only gently, so a parked pair settles.
            const float speed = m_moveSpeed.Magnitude();
            const float share = speed < 0.01f ? 0.099999994f : speed > 0.1f ? 1.0f : 10.0f * speed;
            change = (hitch - bar) * (0.1f * share / std::max(CTimer::GetTimeStep(), 1.0f));
        } else {
            const float total = m_mass + trailer->m_mass;
            change *= total > 0.0f ? 0.25f * trailer->m_mass / total : 0.0f;
        }
    }
    TowImpulseAtPoint(*this, change, atBar);
    m_restFrames = 0;
}

// 4. Fixed guns ------------------------------------------------------------------------

void CVehicle::UpdateFixedGuns()
{
    const int32_t mode = gFixedGunServices.cameraMode ? gFixedGunServices.cameraMode() : gCamera.ActiveMode();
    // The guns sit on a boat, whose driver the camera follows in the boat's own view.
    if (mode != kFixedGunCameraMode && mode != kFixedGunBoatCameraMode)
        return;
    if (CPad::GetPad(0)->IsButton17Held() && !GetFlag(VEHICLE_FLAG_GUNS_BLOCKED)) {
        FireFixedGunPair();
        return;
    }
    if (GunTimePast(CTimer::GetTimeInMilliseconds(), m_gunFiringTime + kFixedGunBurstPauseMs))
        m_gunBurstLeft = kFixedGunBurst;
}

void CVehicle::FireFixedGunPair()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (!GunTimePast(now, m_gunFiringTime + kFixedGunShotGapMs))
        return;
    m_gunFiringTime = now;

    const CVector& fwd = m_matrix.up;
    const float flat = std::max(std::sqrt(fwd.x * fwd.x + fwd.y * fwd.y), 0.1f);
    const float aimX = 60.0f * fwd.x / flat;
    const float aimY = 60.0f * fwd.y / flat;
    for (const CVector& gun : {CVector(2.0f, 2.5f, 1.0f), CVector(-2.0f, 2.5f, 1.0f)}) {
        const CVector start = MultiplyMatrixVector(m_matrix, gun);
        const float r1 = static_cast<float>(GetRandomNumber() & 255);
        const float r2 = static_cast<float>(GetRandomNumber() & 255);
        const float r3 = static_cast<float>(GetRandomNumber() & 255);
        CVector end(start.x + aimX + 0.015f * (r1 - 128.0f), start.y + aimY + 0.015f * (r2 - 128.0f),
                    start.z + 0.02f * (r3 - 128.0f));
        if (gFixedGunServices.adjustTargetHeight)
            gFixedGunServices.adjustTargetHeight(this, m_driver, start, end);
        if (gFixedGunServices.fireVehicleShot)
            gFixedGunServices.fireVehicleShot(this, start, end, kFixedGunDamage);
    }
    if (gFixedGunServices.queueEntitySound)
        gFixedGunServices.queueEntitySound(m_audioEntity, kFixedGunSoundEvent, 0.0f);
    else
        DMAudio::Instance().QueueEntitySound(m_audioEntity, kFixedGunSoundEvent, 0.0f);

    // A vehicle whose burst was never filled starts a full one rather than wrapping.
    if (m_gunBurstLeft == 0)
        m_gunBurstLeft = kFixedGunBurst;
    if (--m_gunBurstLeft == 0) {
        m_gunBurstLeft = kFixedGunBurst;
        m_gunFiringTime = now + kFixedGunBurstPauseMs;
    }
}
