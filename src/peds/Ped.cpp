// CPed: the pool, construction and destruction, the model, registered references and
// the nearby list. CCivilianPed's construction is in CivilianPed.cpp, the move
// animations in PedMoveAnim.cpp, the stored state and its kin in PedStates.cpp.
//
// 1. Pool
// 2. Construction and destruction
// 3. Start-up
// 4. Model
// 5. References and the nearby list

#include "src/peds/Ped.h"
#include "src/peds/PedUsePoint.h"

#include <initializer_list>
#include <new>

#include "platform/rw/Clump.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/core/FireManager.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Pools.h"
#include "src/renderer/Radar.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "src/core/Random.h"
#include "src/core/TouchEventBar.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/FightData.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/peds/Population.h"
#include "src/peds/WeaponInfo.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"

// 1. Pool -----------------------------------------------------------------------------

void* CPed::operator new(size_t) noexcept
{
    CPedPool* pool = CPools::GetPedPool();
    return pool ? pool->New() : nullptr;
}

void CPed::operator delete(void* ped) noexcept
{
    if (CPedPool* pool = CPools::GetPedPool())
        pool->Delete(static_cast<CPed*>(ped));
}

bool CPed::IsValidPedPointer(const CPed* ped)
{
    const CPedPool* pool = CPools::GetPedPool();
    if (!pool)
        return false;
    // Only the start of a live slot is a ped; a freed slot or a pointer into one is not.
    const int32_t index = pool->FindSlotQuietly(ped);
    if (index < 0 || pool->GetIsFree(index))
        return false;
    return !ped->m_entryInfoList.IsEmpty() || static_cast<const void*>(ped) == static_cast<const void*>(GetLocalPlayerPed());
}

// 2. Construction and destruction -----------------------------------------------------

namespace {

float PedRandomUnit() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65536.0f; }

}  // namespace

CPed::CPed(int32_t pedType)
{
    m_boneAim.owner = this;
    for (CWeapon& weapon : m_weapons)
        weapon.m_offsetShot = false;
    m_health = 100.0f;
    m_armour = 0.0f;
    m_pedType = pedType;
    SetType(ENTITY_TYPE_PED);
    CEntity::m_flags.pedPhysics = true;
    CEntity::m_flags.recordsCollisions = true;

    m_mass = 70.0f;
    m_turnMass = 100.0f;
    m_airResistance = 0.4f / 70.0f;
    m_elasticity = 0.05f;

    m_reactionDelay = static_cast<uint32_t>(250.0f + 750.0f * PedRandomUnit());

    m_pedFlags.reactsToEvents = true;
    m_pedFlags.a18 = true;
    m_pedFlags.a49 = true;
    m_pedFlags.randomFlag24 = (GetRandomNumber() & 3) == 0;
    m_pedFlags.canDrown = true;
    m_pedFlags.ignoresPlayerOnBoat = true;
    m_pedFlags.adjustShotHeight = true;
    m_pedFlags.exposedToShots = true;
    m_pedFlags.b26 = PedRandomUnit() > 0.95f;

    m_audioEntity = DMAudio::Instance().CreateAudioEntity(0, this);
    DMAudio::Instance().SetAudioEntityActive(m_audioEntity, true);

    m_threatMask = CPedType::GetThreats(pedType);

    // Every slot empty, then the bare hands with no ammo.
    for (CWeapon& weapon : m_weapons)
        weapon = CWeapon{};
    GiveWeapon(WEAPONTYPE_UNARMED, 0);

    m_voiceVariant = static_cast<int16_t>((GetRandomNumber() & 0xFFFF) % 25);
    if (m_voiceVariant == 23)
        m_voiceVariant = 400;

    CPopulation::UpdatePedCount(pedType, false);

    m_taskSlots = new PedTaskSlots(this);
}

CPed::~CPed()
{
    // The applied animation's callback runs now, while the ped is whole, not when the clump goes.
    ClearAppliedAnimation();
    CWorld::Remove(this);
    // The touch bar lets go of a ped held under a finger.
    TouchEventBar::OnPedRemoved(this);
    // Its radar blips go with it (the handle is valid until the pool takes the slot back).
    if (const int32_t handle = CPools::GetPedRef(this); handle >= 0)
        CRadar::RemoveEntityBlips(kBlipPed, handle);
    if (m_attractor)
        CPedUsePointRegistry::Get()->DeregisterPed(this, m_attractor);
    m_attractor = nullptr;
    // The seat empties and the vehicle forgets the ped's reference to it.
    PedEnterVehicle_ReleaseSeat(this);
    // Its fire goes out with it, without the reactions of a live ped.
    if (CFire* fire = static_cast<CFire*>(m_fire)) {
        m_fire = nullptr;
        if (fire->entity == this) {
            UnregisterReference(&fire->entity);
            fire->entity = nullptr;
        }
        Fires_ExtinguishSlot(fire);
    }
    ReleaseWeaponsOnDestroy();

    if (m_pedFlags.countedInFirst)
        --CPopulation::ms_excludedCount;
    CPopulation::UpdatePedCount(m_pedType, true);
    DMAudio::Instance().DestroyAudioEntity(m_audioEntity);

    for (int32_t i = 0; i < m_nearbyPedCount && i < kMaxNearbyPeds; ++i) {
        CPed* other = m_nearbyPeds[i];
        if (other && other != this && IsValidPedPointer(other))
            other->RemoveNearbyPed(this);
    }

    for (CPedAttachedObject& attached : m_attachedObjects) {
        if (!attached.object)
            continue;
        CWorld::Remove(attached.object);
        attached.object->DeleteRwObject();
        delete attached.object;
        attached.object = nullptr;
    }

    if (m_taskSlots) {
        PedEventQueue_Destroy(m_taskSlots);
        PedTaskSlots_ClearAll(m_taskSlots);
        delete m_taskSlots;
        m_taskSlots = nullptr;
    }

    // A ped that goes while in cover leaves its place at the car.
    if (m_pedFlags.stayPut && m_coverVehicle && m_coverVehicle->m_pedsInCover > 0)
        --m_coverVehicle->m_pedsInCover;
    // The ref slots this ped registered with other entities go before it does.
    for (CEntity** slot : {&m_objectiveTarget, reinterpret_cast<CEntity**>(&m_objectiveVehicle),
                           reinterpret_cast<CEntity**>(&m_leader), reinterpret_cast<CEntity**>(&m_threatPed),
                           &m_threatObject, &m_groundEntity, &m_lastGroundEntity, &m_seekTarget, &m_fleeEntity,
                           &m_obstacle, &m_lookTarget, &m_lastDamageEntity, &m_damageEntity, &m_pathObstacle, &m_pathTarget, &m_attackTarget,
                           reinterpret_cast<CEntity**>(&m_coverVehicle)})
        SetRefSlot(slot, nullptr);
}

// 3. Start-up -------------------------------------------------------------------------

void CPed::Initialise()
{
    DebugLog("[Debug]: Initialising CPed...\n");
    CPedType::Initialise();
    LoadMeleeData();
    InstallPhysicsHooks();
    LoadVehicleAnimOffsets();
    DebugLog("[Debug]: CPed ready\n");
}

// 4. Model ----------------------------------------------------------------------------

namespace {

enum : int32_t { kPedAnimIdleStance = 3, kAnimGroupWoman = 52, kAnimGroupSexyWoman = 55 };

rw::Clump* PedClumpOf(CEntity* ped)
{
    if (!ped->m_rwObject || ped->m_rwObject->type != rw::OBJTYPE_CLUMP) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/entities/Entity", 160, "GetClump");
        return nullptr;
    }
    return reinterpret_cast<rw::Clump*>(ped->m_rwObject);
}

}  // namespace

void CPed::SetModelIndex(int32_t modelIndex)
{
    if (m_taskSlots)
        PedTaskSlots_Destroy(m_taskSlots);
    m_pedFlags.knockedOut = false;
    // The seated animation belongs to the clump being replaced; the new clump gets its
    // own below.
    m_vehicleAnim = nullptr;

    CEntity::SetModelIndex(modelIndex);
    CBaseModelInfo* base = CModelInfo::GetModelInfo(modelIndex);
    CPedModelInfo* info = base && base->m_type == MITYPE_PED ? static_cast<CPedModelInfo*>(base) : nullptr;

    rw::Clump* clump = PedClumpOf(this);
    if (clump) {
        RpAnimBlendClumpInit(clump);
        RpAnimBlendClumpFillFrameArray(clump, m_boneFrames);
    }
    if (info) {
        SetPedStats(static_cast<int32_t>(info->m_pedStats));
        m_animGroup = static_cast<int32_t>(info->m_animGroup);
    }
    if (clump)
        CAnimManager::AddAnimation(clump, m_animGroup, kPedAnimIdleStance);
    if (m_state == PED_STATE_DRIVING || m_state == PED_STATE_DRAG_FROM_CAR || m_pedFlags.ducking ||
        m_animGroup == kAnimGroupWoman || m_animGroup == kAnimGroupSexyWoman)
        m_boneAim.flags |= CPedBoneAim::kNoHeadTurning;
    if (clump)
        if (CAnimBlendClumpData* data = RpAnimBlendClumpGetData(clump))
            data->rootOffsetOut = &m_animMoveDelta;
    if (info && !info->m_hitColModel)
        info->CreateHitColModel();
    if (clump)
        UpdateSkinnedClumpBones();
    if (clump && m_inVehicle && m_vehicle)
        SetSittingAnimation(m_vehicle, m_vehicle->m_driver == this);
}

void CPed::DeleteRwObject()
{
    if (m_taskSlots)
        PedTaskSlots_Destroy(m_taskSlots);
    // Associations go with the clump.
    m_vehicleAnim = nullptr;
    CEntity::DeleteRwObject();
}

void CPed::SetPedStats(int32_t statsIndex)
{
    m_pedStats = CPedStats::Get(statsIndex);
    m_headingRate = m_pedStats->m_turnRate;
}

bool CPed::IsPlayer() const { return CPedType::IsPlayerType(m_pedType); }

// 5. References and the nearby list ---------------------------------------------------

void CPed::SetRefSlot(CEntity** slot, CEntity* entity)
{
    if (*slot == entity)
        return;
    if (*slot)
        (*slot)->UnregisterReference(slot);
    *slot = entity;
    if (entity)
        entity->RegisterReference(slot);
}

void CPed::RemoveNearbyPed(const CPed* ped)
{
    const int32_t count = m_nearbyPedCount < int32_t(kMaxNearbyPeds) ? int32_t(m_nearbyPedCount) : int32_t(kMaxNearbyPeds);
    for (int32_t i = 0; i < count; ++i) {
        if (m_nearbyPeds[i] != ped)
            continue;
        for (int32_t j = i; j + 1 < kMaxNearbyPeds; ++j)
            m_nearbyPeds[j] = m_nearbyPeds[j + 1];
        m_nearbyPeds[kMaxNearbyPeds - 1] = nullptr;
        --m_nearbyPedCount;
        return;
    }
}
