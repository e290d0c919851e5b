// A ped's 13 weapon slots: giving, clearing, selecting and refilling weapons, and the
// weapon model held in the hand. The net game reaches these with the server's numbers,
// so every type and slot is checked against the weapon table first.
//   1. The model in the hand
//   2. Giving weapons
//   3. Selecting and clearing
//   4. Ammunition

#include <algorithm>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/WeaponInfo.h"
#include "streaming/Streaming.h"

// Gives a ped its weapons by writing the slot that the weapon table names for a type, and swaps
// the model in its hand when the current slot changes. A give that has to wait for models is held
// as one pending type until ProcessPendingWeapon passes it to GiveWeapon. An instance in the hand
// holds a reference on its model info, added once the instance exists. The two player services may
// be null and are tested before they are called.
CPedPlayerWeaponServices CPed::ms_playerWeaponServices{};
GAME_HOOK_TABLE("CPed::ms_playerWeaponServices", CPedPlayerWeaponServices, CPed::ms_playerWeaponServices,
                extraWeaponAtomic, currentSlotChanged);

namespace {

// A player holding weapon model 362 also holds an instance of model 366.
constexpr int32_t kWeaponSlotsPairedModel = 362;
constexpr int32_t kWeaponSlotsExtraModel = 366;

void WeaponSlotsDestroyObject(rw::Object* object)
{
    if (object->type == rw::OBJTYPE_ATOMIC) {
        rw::Atomic* atomic = reinterpret_cast<rw::Atomic*>(object);
        // The frame has to be fetched while the atomic still exists, and it is destroyed
        // separately afterwards. A clump's own destroy covers its frames; other object types are
        // left alone.
        rw::Frame* frame = atomic->getFrame();
        atomic->destroy();
        if (frame)
            frame->destroy();
    } else if (object->type == rw::OBJTYPE_CLUMP) {
        reinterpret_cast<rw::Clump*>(object)->destroy();
    }
}

void WeaponSlotsReleaseModel(int32_t modelId)
{
    if (CBaseModelInfo* info = modelId >= 0 ? CModelInfo::GetModelInfo(modelId) : nullptr)
        info->RemoveRef();
}

// Ammo from the server is a plain integer: nothing below 0, and sums that cannot wrap.
int32_t WeaponSlotsAddCapped(int32_t total, int32_t ammo)
{
    // Added in 64 bits, then cut to 99999: 99990 + 50 gives 99999, and an ammo of -5 counts as 0
    // and leaves the total as it is.
    const int64_t sum = static_cast<int64_t>(total) + std::max(ammo, 0);
    return static_cast<int32_t>(std::min<int64_t>(sum, kWeaponMaxAmmo));
}

bool WeaponSlotsModelPresent(int32_t modelId)
{
    // No model, or an id without a model info, counts as present; waiting for it would hold the
    // pending weapon back for good.
    return modelId < 0 || !CModelInfo::GetModelInfo(modelId) || CStreaming::IsLoaded(modelId);
}

bool WeaponSlotsCheckType(int32_t type, const char* operation)
{
    if (CWeaponInfo::IsValidWeaponType(type))
        return true;
    DebugLog("[Error]: Unknown weapon type %d, %s, Ped\n", type, operation);
    return false;
}

}  // namespace

// 1. The model in the hand -----------------------------------------------------------------

// Replaces whatever the ped holds with an instance of the model.
void CPed::CreateWeaponObject(int32_t modelId)
{
    CBaseModelInfo* info = modelId >= 0 ? CModelInfo::GetModelInfo(modelId) : nullptr;
    // Tested before anything is removed, so an unknown model leaves the ped holding what it had.
    if (!info)
        return;
    // From here the hand is empty: if the instance cannot be made, the ped is left without a model
    // and with id -1.
    RemoveWeaponModel(-1);
    rw::Object* object = info->CreateInstance();
    if (!object)
        return;
    // Pairs with the release in RemoveWeaponModel or ReleaseWeaponsOnDestroy; it is added only
    // once there is an instance to hold it.
    info->AddRef();
    m_weaponObject = object;
    m_weaponModelId = modelId;
    if (modelId != kWeaponSlotsPairedModel || !IsPlayer() || !ms_playerWeaponServices.extraWeaponAtomic)
        return;
    rw::Atomic** extra = ms_playerWeaponServices.extraWeaponAtomic(this);
    CBaseModelInfo* extraInfo = CModelInfo::GetModelInfo(kWeaponSlotsExtraModel);
    if (!extra || *extra || !extraInfo)
        return;
    rw::Object* extraObject = extraInfo->CreateInstance();
    if (!extraObject)
        return;
    // The player's pointer takes an atomic, so another kind of object is destroyed again. This is
    // before AddRef, so there is no reference to give back.
    if (extraObject->type != rw::OBJTYPE_ATOMIC) {
        WeaponSlotsDestroyObject(extraObject);
        return;
    }
    extraInfo->AddRef();
    *extra = reinterpret_cast<rw::Atomic*>(extraObject);
}

void CPed::RemoveWeaponModel(int32_t modelId)
{
    // -1 stands for whatever is held; with another id the object goes only when it is that model.
    if (m_weaponObject && (modelId == -1 || m_weaponModelId == modelId)) {
        WeaponSlotsReleaseModel(m_weaponModelId);
        WeaponSlotsDestroyObject(m_weaponObject);
        m_weaponObject = nullptr;
    }
    if (IsPlayer() && (modelId == -1 || modelId == kWeaponSlotsPairedModel) &&
        ms_playerWeaponServices.extraWeaponAtomic) {
        rw::Atomic** extra = ms_playerWeaponServices.extraWeaponAtomic(this);
        if (extra && *extra) {
            WeaponSlotsReleaseModel(kWeaponSlotsExtraModel);
            WeaponSlotsDestroyObject(reinterpret_cast<rw::Object*>(*extra));
            *extra = nullptr;
        }
    }
    m_weaponModelId = -1;
}

// 2. Giving weapons ------------------------------------------------------------------------

int32_t CPed::GiveWeapon(int32_t type, int32_t ammo)
{
    if (!WeaponSlotsCheckType(type, "GiveWeapon"))
        return kNoWeaponSlot;
    const int32_t slot = GetWeaponSlotOfType(type);
    if (slot == kNoWeaponSlot)
        return kNoWeaponSlot;
    CWeapon& weapon = m_weapons[slot];
    if (weapon.m_type == type) {
        weapon.m_ammoTotal = WeaponSlotsAddCapped(weapon.m_ammoTotal, ammo);
        weapon.Reload();
        if (weapon.m_state == WEAPONSTATE_OUT_OF_AMMO && weapon.m_ammoTotal >= 1)
            weapon.m_state = WEAPONSTATE_READY;
    } else {
        ammo = std::max(ammo, 0);
        // The old rounds must be read before Shutdown below. In slot 4, 30 left and 60 given make
        // 90; in slot 2 the 30 are dropped and the new weapon starts with 60.
        if (weapon.m_type != WEAPONTYPE_UNARMED) {
            // Thrown weapons and the like (slots 3 to 6) pool their rounds.
            if (slot >= 3 && slot <= 6)
                ammo = WeaponSlotsAddCapped(ammo, weapon.m_ammoTotal);
            // A weapon without a model has nothing in the hand to take away.
            const int32_t oldModel = weapon.GetInfo()->m_modelId;
            // Passing -1 on would make RemoveWeaponModel take away whatever the ped holds, even
            // from another slot.
            if (oldModel != -1)
                RemoveWeaponModel(oldModel);
            weapon.Shutdown();
        }
        weapon.Initialise(type, ammo);
        const int32_t modelId = weapon.GetInfo()->m_modelId;
        // The hand changes only for the slot in use, and not in a vehicle; a weapon given to
        // another slot gets its model when SetCurrentWeaponSlot selects it.
        if (slot == m_currentWeaponSlot && !m_inVehicle && modelId != -1)
            CreateWeaponObject(modelId);
    }
    if (weapon.m_state != WEAPONSTATE_OUT_OF_AMMO)
        weapon.m_state = WEAPONSTATE_READY;
    return slot;
}

void CPed::GiveWeaponWhenLoaded(int32_t type, int32_t ammo)
{
    // 55 passes although it is no weapon type: it replaces the pending type and so cancels the
    // wait. A refused type leaves an earlier pending weapon as it was.
    if (type != kNoPendingWeapon && !WeaponSlotsCheckType(type, "GiveWeaponWhenLoaded"))
        return;
    m_pendingWeaponType = type;
    m_pendingWeaponAmmo = ammo;
    ProcessPendingWeapon();  // nothing for 55
}

void CPed::ProcessPendingWeapon()
{
    if (!CWeaponInfo::IsValidWeaponType(m_pendingWeaponType))
        return;  // 55: nothing pending
    const CWeaponInfo* info = CWeaponInfo::GetWeaponInfo(m_pendingWeaponType);
    // Asked for again on each call while the weapon is pending. Nothing here waits: with a model
    // still out, the call returns and the pending type stays for the next one.
    for (int32_t modelId : {info->m_modelId, info->m_model2Id})
        if (modelId != -1 && CModelInfo::GetModelInfo(modelId))
            CStreaming::RequestModel(modelId, STREAMFLAGS_DEPENDENT);
    if (!WeaponSlotsModelPresent(info->m_modelId) || !WeaponSlotsModelPresent(info->m_model2Id))
        return;
    // Copied and cleared before the give, so that the weapon is given once.
    const int32_t type = m_pendingWeaponType;
    m_pendingWeaponType = kNoPendingWeapon;
    GiveWeapon(type, m_pendingWeaponAmmo);
}

// 3. Selecting and clearing ----------------------------------------------------------------

void CPed::SetCurrentWeaponSlot(int32_t slot)
{
    if (slot == kNoWeaponSlot)
        return;
    if (slot < 0 || slot >= kNumPedWeaponSlots) {
        DebugLog("[Error]: Weapon slot %d outside 0..12, SetCurrentWeaponSlot, Ped\n", slot);
        return;
    }
    CWeapon& current = GetWeapon();
    if (current.m_type != WEAPONTYPE_UNARMED)
        RemoveWeaponModel(current.GetInfo()->m_modelId);
    // Stored before the service call, so that the service finds the new slot in place; the new
    // model is made only after the call.
    m_currentWeaponSlot = static_cast<uint8_t>(slot);
    if (IsPlayer() && GetLocalPlayerPed() && ms_playerWeaponServices.currentSlotChanged)
        ms_playerWeaponServices.currentSlotChanged(this, slot);
    const CWeapon& weapon = m_weapons[slot];
    if (weapon.m_type == WEAPONTYPE_UNARMED)
        return;
    const int32_t modelId = weapon.GetInfo()->m_modelId;
    if (modelId != -1)
        CreateWeaponObject(modelId);
}

void CPed::SetCurrentWeapon(int32_t type)
{
    if (WeaponSlotsCheckType(type, "SetCurrentWeapon"))
        SetCurrentWeaponSlot(GetWeaponSlotOfType(type));
}

void CPed::ClearWeapons()
{
    RemoveWeaponModel(-1);
    for (CWeapon& weapon : m_weapons)
        weapon.Shutdown();
    SetCurrentWeaponSlot(GetWeaponSlotOfType(WEAPONTYPE_UNARMED));
}

// 4. Ammunition ----------------------------------------------------------------------------

void CPed::AddAmmo(int32_t type, int32_t ammo)
{
    if (!WeaponSlotsCheckType(type, "AddAmmo"))
        return;
    const int32_t slot = GetWeaponSlotOfType(type);
    if (slot == kNoWeaponSlot)
        return;
    CWeapon& weapon = m_weapons[slot];
    // The rounds go to the slot whichever of its weapons is held, and there is no Reload here as
    // there is in GiveWeapon.
    weapon.m_ammoTotal = WeaponSlotsAddCapped(weapon.m_ammoTotal, ammo);
    if (weapon.m_state == WEAPONSTATE_OUT_OF_AMMO && weapon.m_ammoTotal > 0)
        weapon.m_state = WEAPONSTATE_READY;
}

void CPed::SetAmmo(int32_t type, int32_t ammo)
{
    if (!WeaponSlotsCheckType(type, "SetAmmo"))
        return;
    const int32_t slot = GetWeaponSlotOfType(type);
    if (slot == kNoWeaponSlot)
        return;
    CWeapon& weapon = m_weapons[slot];
    // Adding to 0 only limits the number: -5 becomes 0 and 200000 becomes 99999.
    weapon.m_ammoTotal = WeaponSlotsAddCapped(0, ammo);
    // The clip is part of the total and may not exceed it: with 30 in the clip, setting 10 leaves
    // 10.
    weapon.m_ammoInClip = std::min(weapon.m_ammoInClip, weapon.m_ammoTotal);
    if (ammo > 0 && weapon.m_state == WEAPONSTATE_OUT_OF_AMMO)
        weapon.m_state = WEAPONSTATE_READY;
}

void CPed::ReleaseWeaponsOnDestroy()
{
    if (m_weaponObject) {
        WeaponSlotsReleaseModel(m_weaponModelId);
        WeaponSlotsDestroyObject(m_weaponObject);
        m_weaponObject = nullptr;
    }
    m_weaponModelId = -1;
    for (CWeapon& weapon : m_weapons)
        weapon.Shutdown();
    // Written directly: SetCurrentWeaponSlot would call the slot service and could make a new
    // model for a ped that is going away.
    m_currentWeaponSlot = 0;
}
