/*
 * Lets the fire code act on the real world by implementing its FireServices interface over peds,
 * vehicles and effects. Calls arrive with a plain CEntity pointer; a few work for several kinds of
 * entity, while the ped and vehicle calls cast it unchecked, so the caller has to know the kind
 * first. The adapter keeps no data of its own: fire pointers, flags, health and states live in the
 * entities, and flames, glow and light are passed straight on. Nothing here reaches the fire code
 * until Fires_InstallGameServices hands over the single adapter object; passing false replaces it
 * with null.
 */
#include "src/core/FiresGame.h"

#include <cstdint>

#include "src/core/FireManager.h"
#include "src/core/Matrix.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PedDamage.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/Particle.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/Shadows.h"
#include "src/vehicles/Vehicle.h"

namespace {

// The vehicle model's "engine" position, where a burning car's flames rise.
constexpr int32_t kFireEngineDummy = 7;

// A static_cast does no run-time check, so passing an entity of another kind is undefined
// behaviour, not a null result.
CPed* FirePed(CEntity* entity) { return static_cast<CPed*>(entity); }
CVehicle* FireVehicle(CEntity* entity) { return static_cast<CVehicle*>(entity); }

class GameFireServices final : public FireServices {
public:
    int32_t EntityKind(CEntity* entity) override
    {
        return entity->IsVehicle() ? kFireEntityVehicle : entity->IsPed() ? kFireEntityPed : kFireEntityOther;
    }
    CVector EntityPosition(CEntity* entity) override { return entity->GetPosition(); }
    CFire* FireOf(CEntity* entity) override
    {
        // Peds and vehicles each have their own m_fire member, so the kind must be settled before
        // the cast. Other entities have no slot and read as null.
        if (entity->IsVehicle())
            return FireVehicle(entity)->m_fire;
        return entity->IsPed() ? static_cast<CFire*>(FirePed(entity)->m_fire) : nullptr;
    }
    void SetFireOf(CEntity* entity, CFire* fire) override
    {
        // A null fire clears the link. For an entity that is neither ped nor vehicle the call
        // stores nothing.
        if (entity->IsVehicle())
            FireVehicle(entity)->m_fire = fire;
        else if (entity->IsPed())
            FirePed(entity)->m_fire = fire;
        // A local player set alight leaves its first-person weapon view.
        if (fire && entity == GetLocalPlayerPed())
            GetLocalPlayerPed()->ResetCameraIfAimingFirstPerson();
    }
    // Only the two bits the fires use: 20 (drawn dark, burnt) and 26 (fireproof).
    bool EntityFlag(CEntity* entity, int32_t bit) override
    {
        // Bits other than these two read as false here and are ignored by SetEntityFlag, so a new
        // bit has to be added in both methods. SetEntityFlag can only switch a bit on.
        return bit == 20 ? entity->m_flags.bit20 : bit == 26 ? entity->m_flags.bit26 : false;
    }
    void SetEntityFlag(CEntity* entity, int32_t bit) override
    {
        if (bit == 20)
            entity->m_flags.bit20 = 1;
        else if (bit == 26)
            entity->m_flags.bit26 = 1;
    }
    void RegisterReference(CEntity* entity, CEntity** slot) override { entity->RegisterReference(slot); }

    uint32_t VehicleStatus(CEntity* vehicle) override { return FireVehicle(vehicle)->GetStatus(); }
    uint8_t VehicleEngineStatus(CEntity* vehicle) override { return FireVehicle(vehicle)->GetEngineStatus(); }
    bool IsCarOrBikeModel(CEntity* vehicle) override
    {
        return CModelInfo::IsCarModel(vehicle->m_modelIndex) || CModelInfo::IsBikeModel(vehicle->m_modelIndex);
    }
    void VehicleOnCatchFire(CEntity* vehicle) override { FireVehicle(vehicle)->OnCatchFire(); }
    void VehicleApplyWeaponDamage(CEntity* vehicle, CEntity* cause, int32_t weaponType, float amount) override
    {
        FireVehicle(vehicle)->ApplyWeaponDamage(cause, weaponType, amount, 0.0f, 0.0f);
    }
    // Writes the field directly, so nothing that ApplyWeaponDamage does in response to damage
    // runs.
    void SetVehicleHealth(CEntity* vehicle, float health) override { FireVehicle(vehicle)->m_health = health; }
    CVector VehicleFirePoint(CEntity* vehicle) override
    {
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(vehicle->m_modelIndex);
        // The type has to be tested before the cast, since the dummy positions are read through
        // the vehicle model class. Without usable vehicle info the local point is (0, 0, 0), so
        // the matrix is applied to the model's own origin.
        const CVector local = info && info->m_type == MITYPE_VEHICLE
                                  ? static_cast<const CVehicleModelInfo*>(info)->m_dummyPositions[kFireEngineDummy]
                                  : CVector(0.0f, 0.0f, 0.0f);
        return MultiplyMatrixVector(vehicle->GetMatrix(), local);
    }

    bool PedCanBeSetOnFire(CEntity* ped) override { return FirePed(ped)->CanAct(); }
    CEntity* LocalPlayerPed() override { return GetLocalPlayerPed(); }
    bool IsPlayerPed(CEntity* ped) override { return FirePed(ped)->IsPlayer(); }
    int32_t PedState(CEntity* ped) override { return FirePed(ped)->m_state; }
    void SetPedState(CEntity* ped, int32_t state) override { FirePed(ped)->m_state = state; }
    bool PedIsActiveState(CEntity* ped) override { return FirePed(ped)->IsActiveState(); }
    CEntity* PedVehicle(CEntity* ped) override
    {
        // The flag decides, not the pointer: a vehicle still held in m_vehicle while m_inVehicle
        // is off is not reported.
        return FirePed(ped)->m_inVehicle ? FirePed(ped)->m_vehicle : nullptr;
    }
    void PedSetFleeFromEntity(CEntity* ped, CEntity* from, uint32_t durationMs) override
    {
        FirePed(ped)->SetFleeEntity(from, static_cast<int32_t>(durationMs));
    }
    // Away from the point: the flee-position state.
    void PedSetSeekPosition(CEntity* ped, const CVector& position, uint32_t durationMs) override
    {
        // Only x and y are passed on, so the height of the fire plays no part in the flight.
        FirePed(ped)->SetFleePosition(position.x, position.y, durationMs);
    }
    void PedClearFleeTarget(CEntity* ped) override { FirePed(ped)->SetRef(FirePed(ped)->m_fleeEntity, static_cast<CEntity*>(nullptr)); }
    // Stores the given time as it is, whereas the two flee calls above pass on a duration.
    void PedSetFleeEndTime(CEntity* ped, uint32_t time) override { FirePed(ped)->m_fleeTimer = time; }
    // Bit 4 of the second word of the flags: a burning ped stops ducking.
    void PedClearSecondFlagBit4(CEntity* ped) override { FirePed(ped)->m_pedFlags.ducking = 0; }
    void PedSetMoveState(CEntity* ped, int32_t moveState) override { FirePed(ped)->SetMoveState(moveState); }
    void PedUpdateMoveAnim(CEntity* ped) override { FirePed(ped)->UpdateMoveAnim(); }
    void PedClearFollowPath(CEntity* ped) override { FirePed(ped)->ClearFollowPath(); }
    bool PedApplyDamage(CEntity* ped, CEntity* cause, int32_t weaponType, float amount) override
    {
        return FirePed(ped)->ApplyDamage(cause, static_cast<uint32_t>(weaponType), PED_BODY_NONE, 0, amount);
    }
    void PedOnNearFire(CEntity* ped) override { FirePed(ped)->OnNearFire(); }
    void PedRestoreAfterFire(CEntity* ped) override { FirePed(ped)->RestoreAfterFire(); }
    // The interface's secondary state is kept in the ped's stored state.
    void PedClearSecondaryState(CEntity* ped) override { FirePed(ped)->m_storedState = PED_STATE_NONE; }
    // Direction 0: one of 1 to 6 at random.
    void PedSetWanderPath(CEntity* ped, int32_t direction) override
    {
        // The mask keeps the remainder from being negative. With low bits of 10, 10 % 6 is 4 and
        // the direction becomes 5. A direction other than 0 is stored without a range check.
        FirePed(ped)->m_wanderDirection =
            static_cast<uint8_t>(direction != 0 ? direction : 1 + (GetRandomNumber() & 0xFFFF) % 6);
    }
    // The reactions are the wait states (19: the end of a flight).
    void PedSetReaction(CEntity* ped, int32_t reaction) override { FirePed(ped)->SetWaitState(reaction); }

    void AddParticle(int32_t kind, const CVector& position, const CVector& velocity, float size) override
    {
        CParticle::AddParticle(kind, position, velocity, size);
    }
    void StoreStaticShadow(const CFire* key, int32_t type, const CVector& position, float frontX, float frontY,
                           float sideX, float sideY, int16_t intensity, uint8_t red, uint8_t green, uint8_t blue,
                           float depth, float scale, float drawDistance, bool temporary, float) override
    {
        // The low 32 bits of the fire's address serve as the shadow's id, so the same fire gives
        // the same id on each call as long as it stays at that address.
        CShadows::StoreStaticShadow(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key)),
                                    static_cast<uint8_t>(type), CShadows::FindTexture("shad_exp"), position, frontX,
                                    frontY, sideX, sideY, intensity, red, green, blue, depth, scale, drawDistance,
                                    0.0f, temporary);
    }
    // The leading :: in the body selects the global function; the bare name would find this method
    // instead, whose parameters do not fit the call.
    void AddPointLight(int32_t type, const CVector& position, const CVector& direction, float radius, float red,
                       float green, float blue) override
    {
        ::AddPointLight(static_cast<uint8_t>(type), 0, 0, position, direction, radius, red, green, blue);
    }
};

// Has static storage, so the pointer given to Fires_SetServices stays valid until the program
// ends.
GameFireServices gGameFireServices;

}  // namespace

void Fires_InstallGameServices(bool on) { Fires_SetServices(on ? &gGameFireServices : nullptr); }
