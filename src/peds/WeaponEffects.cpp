// The lock-on crosshair and the aiming camera's red dot.

#include "src/peds/WeaponEffects.h"

#include "hud/Sprite2d.h"
#include "src/camera/Camera.h"
#include "src/fakerw/fake.h"
#include "src/peds/Ped.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponInfo.h"
#include "src/renderer/Coronas.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"
#include "src/world/World.h"
#include "streaming/ColPoint.h"

// Keeps one shared crosshair record and draws it as two blended rings, and separately finds where
// an aimed weapon's line meets the world. Init has to run before Render, because it loads the
// texture both rings use. MarkTarget and ClearCrosshair only change the record; Render reads it,
// draws while it is active and advances its rotation. GetLaserPoint does not touch the record: it
// hands the dot back to its caller and registers a glow there.
CWeaponCrosshair CWeaponEffects::ms_crosshair;

namespace {

Sprite2d gWeaponEffectsTarget;

constexpr float kWeaponEffectsTwoPi = 6.2831855f;

// The second ring by weapon type.
constexpr float kWeaponEffectsSecondRing[kNumWeaponTypes] = {
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f,  // 0-11
    1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.4f, 0.4f, 0.5f, 0.3f, 0.9f, 0.9f, 0.9f,  // 12-23
    0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 1.0f, 0.6f, 0.7f,        // 24-34
    0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,  // 35-46
};

// RwRenderStateSet takes its value as a pointer, so flags and blend constants are carried in the
// pointer itself and never dereferenced.
void* WeaponEffectsState(uintptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

void CWeaponEffects::Init()
{
    ms_crosshair = CWeaponCrosshair{};
    // The current dictionary is global state; saving and restoring it keeps "particle" from
    // staying current for later texture lookups.
    CTxdStore::SaveCurrent();
    const int32_t slot = CTxdStore::FindSlotByName("particle");
    if (slot >= 0)
        CTxdStore::MakeCurrent(slot);
    Sprite2d_SetTextureWithMask(&gWeaponEffectsTarget, "target256", "target256m");
    CTxdStore::RestoreSaved();
}

void CWeaponEffects::Shutdown() { Sprite2d_Delete(&gWeaponEffectsTarget); }

void CWeaponEffects::MarkTarget(uint8_t, uint8_t, uint8_t, uint8_t, float x, float y, float z, float size)
{
    // The rotation is left alone, so marking the target again every frame moves the rings without
    // restarting their spin.
    ms_crosshair.active = true;
    ms_crosshair.position = CVector(x, y, z);
    ms_crosshair.size = size;
}

void CWeaponEffects::ClearCrosshair() { ms_crosshair.active = false; }

float CWeaponEffects::SecondRingScale(int32_t weaponType)
{
    // The check guards the table index; the fallback 0 gives the second ring no size.
    return CWeaponInfo::IsValidWeaponType(weaponType) ? kWeaponEffectsSecondRing[weaponType] : 0.0f;
}

void CWeaponEffects::Render()
{
    CWeaponCrosshair& c = ms_crosshair;
    if (!c.active)
        return;
    // With the depth test off the rings show through whatever stands before the target.
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, WeaponEffectsState(0));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, WeaponEffectsState(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, WeaponEffectsState(1));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, WeaponEffectsState(rwBLENDSRCALPHA));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, WeaponEffectsState(rwBLENDINVSRCALPHA));
    Sprite2d_SetRenderState(&gWeaponEffectsTarget);

    CVector screen;
    float w = 0.0f, h = 0.0f;
    // A target that does not project is skipped for this frame, and its rotation pauses too.
    if (ProjectWorldToScreen(c.position, &screen, &w, &h, 1)) {
        RwHelper_DebugGroupMarker("CWeaponEffects::Render");
        w *= c.size;
        h *= c.size;
        const float recipZ = 1.0f / screen.z;
        Sprite_AddRotatedQuad(255, 88, 100, c.colour[3], 158, screen.x, screen.y, screen.z, w, h, recipZ,
                              c.rotation);
        int32_t type = WEAPONTYPE_UNARMED;
        if (CPed* player = CWeapon::ms_services.localPlayerPed ? CWeapon::ms_services.localPlayerPed() : nullptr)
            type = player->GetWeapon().m_type;
        const float scale = SecondRingScale(type);
        // The mirrored angle makes this ring turn the other way. Type 20 has scale 0.3, so a first
        // ring 100 wide gets a second one 30 wide.
        Sprite_AddRotatedQuad(107, 134, 247, c.colour[3], 158, screen.x, screen.y, screen.z, w * scale, h * scale,
                              recipZ, kWeaponEffectsTwoPi - c.rotation);
        // The step is per drawn frame, not per second: a full turn takes about 315 frames.
        c.rotation += 0.02f;
        if (c.rotation > kWeaponEffectsTwoPi)
            c.rotation = 0.0f;
    }

    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, WeaponEffectsState(0));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, WeaponEffectsState(1));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, WeaponEffectsState(1));
}

bool CWeapon::GetLaserPoint(const CWeapon& weapon, CVector& point, float& size)
{
    if (!CWeaponInfo::IsValidWeaponType(weapon.m_type))
        return false;
    CVector position, front;
    // An installed cameraView hook replaces the game camera entirely, and its refusal means no
    // dot.
    if (ms_services.cameraView) {
        if (!ms_services.cameraView(&position, &front))
            return false;
    } else {
        position = gCamera.ActiveCam().source;
        front = gCamera.ActiveCam().front;
    }
    // Unit length is needed for the half unit and the range below to be true distances.
    front.Normalise();
    const CVector start = position + front * 0.5f;
    const CVector end = start + front * weapon.GetInfo()->m_range;
    CColPoint contact{};
    CEntity* hit = nullptr;
    if (!CWorld::ProcessLineOfSight(start, end, contact, hit, true, true, true, true, false, false, false, false))
        return false;
    CVector screen;
    float w = 0.0f, h = 0.0f;
    if (!ProjectWorldToScreen(contact.point, &screen, &w, &h, 1))
        return false;
    // The outputs are written only after the last refusal, so on false the caller's values are
    // unchanged. A projected width of 40 gives a size of 2.
    point = contact.point;
    size = w * 0.05f;
    // A dark red glow at the dot, one per weapon record.
    CCoronas::RegisterCorona(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&weapon)) + 7, 128, 0, 0, 255,
                             contact.point, 1.2f, 50.0f, CCoronas::GetTexture(0), 0, 0.0f, 0.0f, 0, false, false,
                             false);
    return true;
}
