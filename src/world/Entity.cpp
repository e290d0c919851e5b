// CEntity: construction and destruction, the model and its engine object, bounds,
// sector insertion and removal, the pre-render effects test and big-building set-up.
// Registered references live in References.cpp; the world's lists in World.cpp.
//
// 1. Construction and destruction
// 2. Model and engine object
// 3. Bounds
// 4. Sector walk (Add, Remove)
// 5. Pre-render, drawing, big buildings

#include "src/world/Entity.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <initializer_list>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/HAnim.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/core/PtrNode.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/camera/Camera.h"
#include "src/world/SectorCells.h"
#include "src/peds/Ped.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/SpecialFX.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/rw/RwHelper.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/Object.h"
#include "src/world/Pickups.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColModel.h"

int32_t gBuildingsWithRwObject = 0;

namespace {

// Model flags of simple and time models that other code gives meaning to.
enum : uint16_t {
    kEntityModelFlagNoLevel = 0x1000,
    kEntityModelFlagLateDrawn = 0x2000,
    kEntityModelFlagLateDrawnKeep = 0x4000,
};

// The special-model slot of a name, found once: the names are fixed, the ids are not.
int32_t EntitySpecialSlot(const char* name)
{
    for (int32_t i = 0; i < kNumSpecialModels; ++i) {
        const char* entry = CSpecialModels::GetName(i);
        if (entry && std::strcmp(entry, name) == 0)
            return i;
    }
    return -1;
}

constexpr const char* kEntityTreeNames[] = {"veg_tree3",     "veg_treea1",  "veg_treeb1",   "veg_treea3",
                                            "veg_palm04",    "veg_palwee02", "veg_palmkbb11", "veg_palmkb4",
                                            "veg_palm02",    "veg_palmkb3", "veg_palmbig14", "veg_palm01"};
constexpr const char* kEntityPropNames[] = {"package1", "Money", "barrel1", "barrel2", "briefcase", "beachball"};
constexpr int32_t kEntityPropBeachBall = 5;
constexpr const char* kEntityLightNames[] = {"trafficlight1", "MTraffic4",  "MTraffic1", "MTraffic2",
                                             "lamppost1",     "lamppost2", "lamppost3", "doublestreetlght1"};

// Slots of a name list, looked up on first use.
template <size_t N>
struct EntitySpecialSlots
{
    explicit EntitySpecialSlots(const char* const (&names)[N])
    {
        for (size_t i = 0; i < N; ++i)
            slots[i] = EntitySpecialSlot(names[i]);
    }
    // The position in the list of the first name whose model is modelIndex, or -1.
    int32_t Find(int32_t modelIndex) const
    {
        if (modelIndex < 0)
            return -1;
        for (size_t i = 0; i < N; ++i)
            if (slots[i] >= 0 && CSpecialModels::ms_aModelIds[slots[i]] == modelIndex)
                return static_cast<int32_t>(i);
        return -1;
    }
    int32_t slots[N];
};

const EntitySpecialSlots<std::size(kEntityTreeNames)>& EntityTrees()
{
    static const EntitySpecialSlots<std::size(kEntityTreeNames)> slots(kEntityTreeNames);
    return slots;
}
const EntitySpecialSlots<std::size(kEntityPropNames)>& EntityProps()
{
    static const EntitySpecialSlots<std::size(kEntityPropNames)> slots(kEntityPropNames);
    return slots;
}
const EntitySpecialSlots<std::size(kEntityLightNames)>& EntityLights()
{
    static const EntitySpecialSlots<std::size(kEntityLightNames)> slots(kEntityLightNames);
    return slots;
}

CBaseModelInfo* EntityModelInfo(int32_t modelIndex)
{
    return modelIndex < 0 ? nullptr : CModelInfo::GetModelInfo(modelIndex);
}

rw::Frame* EntityFrameOf(rw::Object* object)
{
    if (!object)
        return nullptr;
    if (object->type == rw::OBJTYPE_ATOMIC)
        return reinterpret_cast<rw::Atomic*>(object)->getFrame();
    if (object->type == rw::OBJTYPE_CLUMP)
        return reinterpret_cast<rw::Clump*>(object)->getFrame();
    return nullptr;
}

bool EntityModelIsAnimatedClump(const CBaseModelInfo* info)
{
    return info && info->m_type == MITYPE_CLUMP && info->m_hasAnimation;
}

}  // namespace

// 1. Construction and destruction ---------------------------------------------------

CEntity::CEntity()
{
    // Bit 47 of the flags survives construction; the rest is 0x40020: status 4, visible.
    const bool keep47 = m_flags.bit47;
    std::memset(&m_flags, 0, sizeof m_flags);
    m_flags.status = 4;
    m_flags.isVisible = true;
    m_flags.bit47 = keep47;
    m_randomSeed = static_cast<uint16_t>(GetRandomNumber());
}

CEntity::~CEntity()
{
    // The net game's player record forgets its ped or vehicle when those kinds exist;
    // here the link is only dropped.
    m_netOwner = nullptr;
    SectorCells::Forget(this);
    CEntity::DeleteRwObject();
    ResolveReferences();
}

// 2. Model and engine object --------------------------------------------------------

void CEntity::SetModelIndex(int32_t modelIndex)
{
    SetModelIndexNoCreate(modelIndex);
    CreateRwObject();
}

void CEntity::SetModelIndexNoCreate(int32_t modelIndex)
{
    m_modelIndex = static_cast<int16_t>(modelIndex);
    m_flags.hasPreRenderEffects = HasPreRenderEffects();
}

void CEntity::CreateRwObject()
{
    CBaseModelInfo* info = EntityModelInfo(m_modelIndex);
    if (!info)
        return;
    rw::Object* object = info->CreateInstance();
    if (!object)
        return;
    m_rwObject = object;
    if (IsBuilding())
        ++gBuildingsWithRwObject;
    if (rw::Frame* frame = EntityFrameOf(object))
        m_matrix.AttachRWAndWrite(frame->getMatrix(), false);
    if (object->type == rw::OBJTYPE_CLUMP && EntityModelIsAnimatedClump(info))
        CWorld::GetMovingEntityList().InsertItem(this);
    info->AddRef();
}

void CEntity::DeleteRwObject()
{
    m_matrix.Detach();
    if (!m_rwObject)
        return;
    CBaseModelInfo* info = EntityModelInfo(m_modelIndex);
    if (m_rwObject->type == rw::OBJTYPE_ATOMIC) {
        rw::Atomic* atomic = reinterpret_cast<rw::Atomic*>(m_rwObject);
        rw::Frame* frame = atomic->getFrame();
        atomic->destroy();
        if (frame)
            frame->destroy();
    } else if (m_rwObject->type == rw::OBJTYPE_CLUMP) {
        reinterpret_cast<rw::Clump*>(m_rwObject)->destroy();
        if (EntityModelIsAnimatedClump(info)) {
            CPtrList& moving = CWorld::GetMovingEntityList();
            for (CPtrNode* node = moving.first; node; node = node->m_next)
                if (node->m_item == this) {
                    moving.DeleteNode(node);
                    break;
                }
        }
    }
    m_rwObject = nullptr;
    if (info)
        info->RemoveRef();
    if (IsBuilding())
        --gBuildingsWithRwObject;
}

void CEntity::SetRwObject(rw::Object* object)
{
    m_rwObject = object;
    rw::Frame* frame = EntityFrameOf(object);
    if (!frame)
        return;
    m_matrix.AttachRW(frame->getMatrix(), false);
    if (CBaseModelInfo* info = EntityModelInfo(m_modelIndex))
        info->AddRef();
}

void CEntity::DetachFromRwObject()
{
    if (m_rwObject)
        if (CBaseModelInfo* info = EntityModelInfo(m_modelIndex))
            info->RemoveRef();
    m_rwObject = nullptr;
    m_matrix.Detach();
}

void CEntity::UpdateRwFrame()
{
    if (rw::Frame* frame = EntityFrameOf(m_rwObject))
        frame->updateObjects();
}

void CEntity::UpdateSkinnedClumpBones()
{
    const bool clump = m_rwObject && m_rwObject->type == rw::OBJTYPE_CLUMP;
    GAME_ASSERT(clump);
    if (!clump)
        return;
    if (RpHAnimHierarchy* hierarchy = RwHelper_GetAnimHierarchyFromClump(reinterpret_cast<rw::Clump*>(m_rwObject)))
        hierarchy->updateMatrices();
}

// 3. Bounds -------------------------------------------------------------------------

void CEntity::GetBoundBoxCorners(CVector corners[8]) const
{
    const CColModel* col = GetColModel();
    const CVector lo = col ? MultiplyMatrixVector(m_matrix, col->boundingBox.min) : GetPosition();
    const CVector hi = col ? MultiplyMatrixVector(m_matrix, col->boundingBox.max) : GetPosition();
    for (int32_t i = 0; i < 8; ++i)
        corners[i] = CVector((i & 2) ? hi.x : lo.x, (i & 1) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z);
}

float CEntity::GetHeightAboveBase() const
{
    const CColModel* col = GetColModel();
    return col ? -col->boundingBox.min.z : 0.0f;
}

// Without a collision model the rectangle is the position alone.
CRect CEntity::GetBoundRect()
{
    CRect rect;
    const CColModel* col = GetColModel();
    if (!col) {
        rect.ContainPoint(GetPosition().x, GetPosition().y);
        return rect;
    }
    const CVector& lo = col->boundingBox.min;
    const CVector& hi = col->boundingBox.max;
    for (const CVector& corner : {lo, hi, CVector(hi.x, lo.y, lo.z), CVector(lo.x, hi.y, hi.z)}) {
        const CVector p = MultiplyMatrixVector(m_matrix, corner);
        rect.ContainPoint(p.x, p.y);
    }
    return rect;
}

// 4. Sector walk --------------------------------------------------------------------

void CEntity::Add() { LinkIntoSectors(true); }
void CEntity::Remove() { LinkIntoSectors(false); }

namespace {

struct EntitySectorWalk
{
    CEntity* entity;
    int32_t list;  // the main list of the kind; its overlap list follows it
    bool add;
};

void EntityVisitSector(CSector* sector, bool isCentre, void* context)
{
    const EntitySectorWalk* walk = static_cast<const EntitySectorWalk*>(context);
    CPtrList& list = sector->m_lists[walk->list + (isCentre ? 0 : 1)];
    if (walk->add)
        list.InsertItem(walk->entity);
    else
        list.RemoveItem(walk->entity);
}

}  // namespace

void CEntity::LinkIntoSectors(bool add)
{
    int32_t listIndex;
    switch (GetType()) {
    case ENTITY_TYPE_BUILDING: listIndex = SECTOR_BUILDINGS; break;
    case ENTITY_TYPE_VEHICLE: listIndex = SECTOR_VEHICLES; break;
    case ENTITY_TYPE_PED: listIndex = SECTOR_PEDS; break;
    case ENTITY_TYPE_OBJECT: listIndex = SECTOR_OBJECTS; break;
    case ENTITY_TYPE_DUMMY: listIndex = SECTOR_DUMMIES; break;
    default: return;
    }
    EntitySectorWalk walk{this, listIndex, add};
    CWorld::ForEachSectorOfRect(GetBoundRect(), EntityVisitSector, &walk);
    if (listIndex == SECTOR_VEHICLES || listIndex == SECTOR_PEDS || listIndex == SECTOR_OBJECTS) {
        if (add)
            SectorCells::File(this, listIndex);
        else
            SectorCells::Forget(this);
    }
}

// 5. Pre-render, drawing, big buildings ---------------------------------------------

bool CEntity::HasPreRenderEffects() const
{
    if (EntityTrees().Find(m_modelIndex) >= 0 || EntityProps().Find(m_modelIndex) >= 0)
        return true;
    if (m_modelIndex == 342 || m_modelIndex == 344 || m_modelIndex == 345)
        return true;
    CBaseModelInfo* info = EntityModelInfo(m_modelIndex);
    if (info && (info->m_type == MITYPE_SIMPLE || info->m_type == MITYPE_TIME) &&
        (static_cast<CSimpleModelInfo*>(info)->m_flags & (kEntityModelFlagLateDrawn | kEntityModelFlagLateDrawnKeep)))
        return true;
    return EntityLights().Find(m_modelIndex) >= 0;
}

namespace {

constexpr float kEntitySwayTable[16] = {1.0f, 0.5f, 0.2f, 0.7f, 0.4f, 1.0f, 0.5f, 0.3f,
                                        0.2f, 0.1f, 0.7f, 0.6f, 0.3f, 1.0f, 0.5f, 0.2f};

// Leans the top of a tree or palm with the wind: the up row's x and y both take the sway,
// plus the push of wind sources near the tree. Works on the attached engine matrix.
void EntitySwayTree(CEntity* entity, bool palm)
{
    if (CTimer::GetIsPaused() || !entity->m_matrix.m_attachment)
        return;
    const float wind = CWeather::Wind;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    float sway;
    if (wind < 0.5f) {
        const uint32_t phase = (now + static_cast<uint32_t>(reinterpret_cast<uintptr_t>(entity))) & 4095;
        sway = std::sin(static_cast<float>(phase) / 4096.0f * 6.28f) * (wind < 0.2f ? -0.005f : -0.008f);
    } else {
        const uint16_t n = static_cast<uint16_t>(entity->m_randomSeed + 8 * (now & 65535));
        const float f = static_cast<float>(n & 4095) / 4096.0f;
        const int32_t i = (n >> 12) & 15;
        sway = (f * kEntitySwayTable[(i + 1) & 15] + kEntitySwayTable[i] * (1.0f - f) + 1.0f) * wind * -0.015f;
    }
    if (palm)
        sway += wind * -0.07f;
    CMatrix& m = entity->m_matrix;
    m.at.x = sway;
    m.at.y = sway;
    GetLocalWindPush(m.at.x, m.at.y, m.position.x, m.position.y, m.position.z);
    m.UpdateRW();
    entity->UpdateRwFrame();
}

}  // namespace

namespace {

// The pickups' side of an object's pre-render: glows, spin and price tags. True when the
// object's matrix changed.
bool EntityPickupEffects(CObject* object)
{
    const int32_t prop = EntityProps().Find(object->m_modelIndex);
    switch (prop) {
    case 0:  // package1
        CPickups::GlowCollectable(object);
        return true;
    case 1:  // Money
        CPickups::GlowMoney(object);
        return true;
    case 2: case 3: case 4:  // barrel1, barrel2, briefcase
        if (!object->m_objectFlags.isPickup)
            return false;
        CPickups::GlowHazard(object);
        return true;
    default:
        break;
    }
    // The fire model and the late-drawn models belong to world rendering.
    if (object->m_modelIndex == 345)
        return false;
    CBaseModelInfo* info = EntityModelInfo(object->m_modelIndex);
    if (info && (info->m_type == MITYPE_SIMPLE || info->m_type == MITYPE_TIME) &&
        (static_cast<CSimpleModelInfo*>(info)->m_flags & (kEntityModelFlagLateDrawn | kEntityModelFlagLateDrawnKeep)))
        return false;
    if (!object->m_objectFlags.isPickup)
        return false;
    CPickups::AnimatePickupObject(object);
    return true;
}

// A flying rocket flickers: a warm light pool on the ground, a point light and a corona,
// all scaled by one random step.
void EntityRocketGlow(CEntity* rocket)
{
    const float d = static_cast<float>(GetRandomNumber() & 15) / 16.0f;
    const CVector at = rocket->GetPosition();
    const auto scaled = [d](float value) { return static_cast<uint8_t>(value * d); };
    CShadows::StoreShadowForFrame(static_cast<uint8_t>(ShadowBlend::Add), CShadows::GetTexture(CShadows::kExplosion),
                                  at, 255, scaled(200.0f), scaled(160.0f), scaled(120.0f), 0, 0.0f, 8.0f, 8.0f, 0.0f,
                                  20.0f, 1.0f, false);
    AddPointLight(0, 0, 0, at, CVector(0.0f, 0.0f, 0.0f), 8.0f, d, 0.8f * d, 0.6f * d);
    CCoronas::RegisterCoronaByIndex(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rocket)), scaled(255.0f),
                                    scaled(220.0f), scaled(190.0f), 255, at, 6.0f * d, 80.0f, 0, 0, 0.0f, 1.0f, 0,
                                    false, false, false);
}

// The beach ball's small round shadow, as dark as the time of day makes shadows.
void EntityBeachBallShadow(CEntity* ball)
{
    const int32_t strength = CTimeCycle::ms_current.shadow;
    const uint8_t grey = static_cast<uint8_t>(std::clamp(strength, 0, 255));
    CShadows::StoreShadowForFrame(static_cast<uint8_t>(ShadowBlend::Darken), CShadows::GetTexture(CShadows::kPed),
                                  ball->GetPosition(), static_cast<int16_t>(strength), grey, grey, grey, 0, 0.0f, 0.4f,
                                  0.4f, 0.0f, 20.0f, 1.0f, false);
}

}  // namespace

namespace {

// The sun shadows of the light poles, by slot of the light models: offsets along the
// pole's right and forward axes (MTraffic4 casts none).
struct EntityPoleShadow {
    bool casts;
    float right, forward;
};
constexpr EntityPoleShadow kEntityPoleShadows[] = {{true, 2.957f, 0.147f}, {false, 0.0f, 0.0f},
                                                   {true, 4.819f, 1.315f}, {true, 7.503f, 0.0f},
                                                   {true, 0.744f, 0.0f},   {true, 0.043f, 0.0f},
                                                   {true, 1.143f, 0.145f}, {true, 0.0f, -0.048f}};

}  // namespace

// The model's own lights and glints (and, once, its particle emitters), then the
// model-specific effects: trees' sway, the pickups' effects, the streaks and the light
// poles' shadows.
void CEntity::PreRender()
{
    if (CBaseModelInfo* info = EntityModelInfo(m_modelIndex); info && info->m_num2dEffects > 0) {
        ProcessModelLights();
        if (!m_flags.particleEffectsAdded)
            AddModelParticleEffects();
    }
    if (!m_flags.hasPreRenderEffects)
        return;
    if (m_modelIndex == 342 || m_modelIndex == 344) {
        // A short segment across the model, facing the camera, leaves its streak.
        const CVector across = gCamera.matrix.right * 0.07f;
        const uint8_t redBlue = m_modelIndex == 344 ? 0 : 100;  // 344 green, 342 grey
        CSpecialFX::SetStreak(this, redBlue, 100, redBlue, GetPosition() - across, GetPosition() + across);
    }
    if (IsBuilding()) {
        const int32_t tree = EntityTrees().Find(m_modelIndex);
        if (tree >= 0)
            EntitySwayTree(this, tree >= 4);  // the first four are trees, the rest palms
        return;
    }
    if (IsObject() && EntityPickupEffects(static_cast<CObject*>(this))) {
        m_matrix.UpdateRW();
        UpdateRwFrame();
    }
    if (IsObject() && m_modelIndex == 345)
        EntityRocketGlow(this);
    if (IsObject() && EntityProps().Find(m_modelIndex) == kEntityPropBeachBall)
        EntityBeachBallShadow(this);
    const int32_t light = EntityLights().Find(m_modelIndex);
    if (light >= 0 && kEntityPoleShadows[light].casts)
        CShadows::StoreLampShadow(this, 0, kEntityPoleShadows[light].right, kEntityPoleShadows[light].forward, 0.0f,
                                  16.0f, 0.4f);
}

void CEntity::Render()
{
    if (!m_rwObject)
        return;
    m_flags.isBeingRendered = true;
    if (m_rwObject->type == rw::OBJTYPE_ATOMIC) {
        rw::Atomic* atomic = reinterpret_cast<rw::Atomic*>(m_rwObject);
        if (atomic->renderCB)
            atomic->render();
    } else if (m_rwObject->type == rw::OBJTYPE_CLUMP) {
        reinterpret_cast<rw::Clump*>(m_rwObject)->render();
    }
    m_flags.isBeingRendered = false;
}

void CEntity::SetLevelFromModel()
{
    m_flags.usesCollision = false;
    m_flags.isBigBuilding = true;
    m_flags.skipStreamingScan = true;
    m_level = static_cast<uint8_t>(CZones::FindZoneAt(GetPosition()));
    CBaseModelInfo* info = EntityModelInfo(m_modelIndex);
    if (!info || (info->m_type != MITYPE_SIMPLE && info->m_type != MITYPE_TIME))
        return;
    const CSimpleModelInfo* simple = static_cast<CSimpleModelInfo*>(info);
    const float firstLod = simple->m_lodDistances[0];
    if (firstLod <= 2000.0f)
        m_flags.bigBuildingShortRange = true;
    if (firstLod > 2500.0f || (simple->m_flags & kEntityModelFlagNoLevel))
        m_level = 0;
    else if (m_level == 0)
        DebugLog("[Debug]: %s isn't in a level\n", simple->GetModelName());
}

bool IsEntityInItsPool(const CEntity* entity)
{
    if (!entity)
        return false;
    switch (entity->GetType()) {
    case ENTITY_TYPE_BUILDING: return CBuilding::IsInPool(static_cast<const CBuilding*>(entity));
    case ENTITY_TYPE_DUMMY: return CDummy::IsInPool(static_cast<const CDummy*>(entity));
    case ENTITY_TYPE_PED: return CPed::IsInItsPool(entity);
    case ENTITY_TYPE_OBJECT: return CObject::IsInPool(static_cast<const CObject*>(entity));
    case ENTITY_TYPE_VEHICLE: return CPools::IsInVehiclePool(entity);
    default: return false;
    }
}
