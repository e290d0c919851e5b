// Where the player aims and where the camera looks: the weapon's camera mode and the
// crosshair ray, which leaves the screen centre by the crosshair's offset.

#include <cmath>

#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Pad.h"
#include "src/world/Entity.h"

namespace {

constexpr float kAimDegToRad = 3.14159265358979f / 180.0f;

// Rounding can leave the z of a unit vector just past 1, where asin would return NaN.
float AimClampUnit(float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; }

}  // namespace

void CCamera::SetPlayerWeaponMode(int16_t mode, int16_t minZoom, int16_t maxZoom)
{
    // Must come first: the reset also clears playerWeaponMode, so running it later would wipe the
    // mode stored here.
    ResetScreenFilter();
    playerWeaponMode = mode;
    playerWeaponMinZoom = minZoom;
    playerWeaponMaxZoom = maxZoom;
    playerWeaponModeDuration = 0.0f;
}

bool CCamera::IsWeaponAimMode() const
{
    const int16_t m = playerWeaponMode;
    return m == 7 || m == 8 || m == 34 || m == 44 || m == 45;
}

int32_t CCamera::GetLookDirection() const
{
    const CCam& cam = ActiveCam();
    const int32_t m = cam.mode;
    // Other modes ignore the record's lookDirection and answer 3, the value the two first-person
    // queries below take as forward.
    return (m == 4 || m == 16 || m == 18 || m == 22) ? cam.lookDirection : 3;
}

bool CCamera::IsFirstPersonLookingForward() const { return ActiveMode() == 16 && ActiveCam().lookDirection == 3; }

bool CCamera::IsFirstPersonLookingAside() const { return ActiveMode() == 16 && ActiveCam().lookDirection != 3; }

float CCamera::GetAimPitch() const
{
    const CCam& cam = ActiveCam();
    // Negative means aiming up. With a level view, fov 70 and the crosshair at 0.4, the offset is
    // 70 * 0.1 * 0.9 = 6.3 degrees, giving about -0.11 radians.
    return -(std::asin(AimClampUnit(cam.front.z)) + cam.fov * (0.5f - gCrosshairY) * 0.9f * kAimDegToRad);
}

bool CCamera::GetAimRay(CVector& start, CVector& end, float range, float x, float y, float z) const
{
    const CCam& cam = ActiveCam();
    const CVector p(x, y, z);
    if (CPad::GetPad(0)->IsButton19Held()) {
        start = p;
        // With no target the ray collapses to the given point, so start equals end.
        end = cam.targetEntity ? p + cam.targetEntity->m_matrix.up * range : p;
        return false;
    }
    AimRayOfView(cam.source, cam.front, cam.up, p, range, start, end);
    return true;
}

void CCamera::AimRayOfView(const CVector& source, const CVector& front, const CVector& up, const CVector& muzzle,
                           float range, CVector& start, CVector& end) const
{
    const float fov = ActiveCam().fov;
    const float aspect = Hud_CurrentScreenAspect();
    CVector d = front + up * std::tan(fov * (0.5f - gCrosshairY) * 0.9f * kAimDegToRad);
    d = d + CrossProduct(front, up) * std::tan(aspect * fov * (gCrosshairX - 0.5f) * 0.9f * kAimDegToRad);
    d.Normalise();
    // Projects the muzzle onto the ray so that range counts from beside the muzzle, not from the
    // camera: muzzle 4 along and range 100 put the end 104 from source.
    const float k = DotProduct(muzzle - source, d);
    start = source + d * k;
    end = start + d * range;
}
