// The use points and their registry. A use point lives while a ped walks up to it or waits
// at it; the last ped to leave destroys it. mainThread only.
//
// 1. A use point: its queue, arrival and removal
// 2. The registry
// 3. The map's use points and the peds that take them up

#include "src/peds/PedUsePoint.h"

#include <algorithm>
#include <cmath>

#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/peds/Ped.h"
#include "src/peds/PedType.h"
#include "src/rw/Model2dEffect.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"

namespace {

constexpr float kUsePointPi = 3.14159265f;
constexpr float kUsePointQueueSpacing = 1.0f;  // metres between queueing peds
constexpr uint32_t kUsePointWaitMs = 10000;    // what an arrived ped's stay lasts
constexpr size_t kUsePointMapEffects = 1024;   // the map's use points known at once
constexpr float kUsePointReach = 10.0f;        // a ped takes up a use point this near
constexpr int16_t kUsePointSearchEntities = 32;
// What a ped that arrived but is not served yet waits with.
constexpr int32_t kUsePointWaitTurnObjective = 1;

// The objectives a ped of each type drops when it leaves (0 ends a row).
constexpr int32_t kUsePointObjectives[kNumUsePointTypes][4] = {
    {40, 0, 0, 0}, {39, 0, 0, 0}, {1, 43, 52, 0}, {1, 44, 0, 0}, {45, 48, 0, 0}, {53, 54, 0, 0},
};

}  // namespace

bool CPedUsePoint::OwnsObjective(int32_t type, int32_t objective)
{
    if (type < 0 || type >= kNumUsePointTypes || objective == 0)
        return false;
    for (int32_t o : kUsePointObjectives[type])
        if (o == objective)
            return true;
    return false;
}

namespace {

bool UsePointListHas(const std::vector<CPed*>& list, const CPed* ped)
{
    return std::find(list.begin(), list.end(), ped) != list.end();
}

void UsePointListRemove(std::vector<CPed*>& list, const CPed* ped)
{
    list.erase(std::remove(list.begin(), list.end(), ped), list.end());
}

// The heading of a facing direction, 0..2 pi, as the ped's own heading counts it.
float UsePointHeadingOf(float x, float y)
{
    float h = std::atan2(-x, y);
    if (h < 0.0f)
        h += 2.0f * kUsePointPi;
    return h;
}

}  // namespace

// 1. A use point: its queue, arrival and removal ----------------------------------------

CPedUsePoint::CPedUsePoint(const CPedUsePointEffect* effect) : m_effect(effect), m_time(kUsePointWaitMs)
{
    const float length = std::sqrt(effect->direction.x * effect->direction.x + effect->direction.y * effect->direction.y);
    if (length > 0.0f && std::isfinite(length)) {
        m_facing[0] = effect->direction.x / length;
        m_facing[1] = effect->direction.y / length;
    }
}

bool CPedUsePoint::IsPedServed(const CPed* ped) const
{
    // A bus stop and a shelter take everyone; the others one at a time, in arrival order.
    const int32_t type = GetType();
    if (type == USE_POINT_BUS_STOP || type == USE_POINT_SHELTER)
        return HasArrived(ped);
    return !m_arrived.empty() && m_arrived.front() == ped;
}

CVector CPedUsePoint::GetQueuePosition(int32_t count) const
{
    // The queue forms behind the point, against its facing direction.
    const float back = kUsePointQueueSpacing * static_cast<float>(std::max(count, 0));
    const CVector& at = m_effect->position;
    return CVector(at.x - m_facing[0] * back, at.y - m_facing[1] * back, at.z);
}

float CPedUsePoint::GetQueueHeading(int32_t) const { return UsePointHeadingOf(m_facing[0], m_facing[1]); }

bool CPedUsePoint::RemoveArrivedPed(CPed* ped)
{
    if (!HasArrived(ped))
        return false;
    UsePointListRemove(m_arrived, ped);
    // An arrived ped leaves as an approaching one does, but stays out of that list.
    m_approaching.push_back(ped);
    const bool removed = RemovePed(ped);
    MoveQueueUp();
    return removed;
}

// The queue behind a ped that left moves up: those waiting their turn walk to the place
// one nearer (the first of them to the point, where it is served), and the peds still
// on their way head for the new end of the queue.
void CPedUsePoint::MoveQueueUp()
{
    const std::vector<CPed*> arrived = m_arrived;
    for (size_t i = 0; i < arrived.size(); ++i) {
        CPed* waiting = arrived[i];
        // A ped served with a stay of its own (pizza) waits with a timer: it keeps its place.
        if (waiting->m_objective != kUsePointWaitTurnObjective || waiting->m_objectiveTimer != 0 ||
            waiting->m_attractor != this)
            continue;
        const int32_t place = static_cast<int32_t>(i);
        waiting->SetAttractorObjective(this, GetQueuePosition(place), place, GetQueueHeading(place), m_time);
    }
    const int32_t count = static_cast<int32_t>(m_arrived.size());
    const std::vector<CPed*> approaching = m_approaching;
    for (CPed* other : approaching)
        other->SetAttractorObjective(this, GetQueuePosition(count), count, GetQueueHeading(count), m_time);
}

bool CPedUsePoint::AddArrivedPed(CPed* ped)
{
    if (HasArrived(ped))
        return false;
    m_arrived.push_back(ped);
    UsePointListRemove(m_approaching, ped);
    const int32_t count = static_cast<int32_t>(m_arrived.size());
    const CVector place = GetQueuePosition(count);
    const float heading = GetQueueHeading(count);
    // Copied: a ped may leave while it is handed its new place.
    const std::vector<CPed*> approaching = m_approaching;
    for (CPed* other : approaching)
        other->SetAttractorObjective(this, place, count, heading, m_time);
    return true;
}

bool CPedUsePoint::RemovePed(CPed* ped)
{
    if (!IsApproaching(ped))
        return RemoveArrivedPed(ped);
    ped->m_attractor = nullptr;
    ped->m_attractorQueueIndex = -1;
    ped->m_pedFlags.b7 = 1;
    bool sendOff = true;
    if (OwnsObjective(GetType(), ped->m_objective))
        ped->ClearObjective();
    else if (ped->m_state > PED_STATE_IDLE)
        sendOff = false;
    if (sendOff) {
        // Off in the octant the point faces.
        const float h = UsePointHeadingOf(m_facing[0], m_facing[1]);
        const float turned = std::fmod(2.0f * kUsePointPi + kUsePointPi / 8.0f - h, 2.0f * kUsePointPi);
        const int32_t octant = static_cast<int32_t>(std::floor(turned / (kUsePointPi / 4.0f))) & 7;
        ped->StartWandering(static_cast<uint8_t>(octant));
    }
    UsePointListRemove(m_approaching, ped);
    return true;
}

bool CPedUsePoint::IsApproaching(const CPed* ped) const { return UsePointListHas(m_approaching, ped); }

bool CPedUsePoint::HasArrived(const CPed* ped) const { return UsePointListHas(m_arrived, ped); }

// 2. The registry -------------------------------------------------------------------------

CPedUsePointRegistry* CPedUsePointRegistry::Get()
{
    static CPedUsePointRegistry registry;
    return &registry;
}

CPedUsePoint* CPedUsePointRegistry::RegisterPed(CPed* ped, const CPedUsePointEffect* effect, CVehicle* vehicle)
{
    if (!ped || !effect || effect->kind != kUsePointEffectKind || effect->type < 0 ||
        effect->type >= kNumUsePointTypes || ped->m_attractor || IsPedRegistered(ped))
        return nullptr;
    CPedUsePoint* point = nullptr;
    for (const std::unique_ptr<CPedUsePoint>& p : m_points[effect->type])
        if (p->GetEffect() == effect)
            point = p.get();
    if (!point) {
        m_points[effect->type].push_back(std::make_unique<CPedUsePoint>(effect));
        point = m_points[effect->type].back().get();
        if (vehicle) {
            auto entry = std::find_if(m_vehicles.begin(), m_vehicles.end(),
                                      [vehicle](const auto& e) { return e->vehicle == vehicle; });
            if (entry == m_vehicles.end()) {
                m_vehicles.push_back(std::make_unique<VehicleEntry>());
                entry = m_vehicles.end() - 1;
                (*entry)->vehicle = vehicle;
                vehicle->RegisterReference(&(*entry)->vehicle);
            }
            (*entry)->effects.push_back(effect);
        }
    }
    point->m_approaching.push_back(ped);
    const int32_t count = static_cast<int32_t>(point->m_arrived.size());
    ped->SetAttractorObjective(point, point->GetQueuePosition(count), count, point->GetQueueHeading(count),
                               point->m_time);
    return point;
}

CVehicle* CPedUsePointRegistry::FindVehicleOfEffect(const CPedUsePointEffect* effect) const
{
    for (const std::unique_ptr<VehicleEntry>& e : m_vehicles)
        if (std::find(e->effects.begin(), e->effects.end(), effect) != e->effects.end())
            return static_cast<CVehicle*>(e->vehicle);
    return nullptr;
}

bool CPedUsePointRegistry::IsVanServing(const CVehicle* van)
{
    if (!van || !van->m_driver || !van->m_driver->IsPlayer() || !van->m_sirenOn)
        return false;
    const CPed* driver = van->m_driver;
    return van->m_moveSpeed.Magnitude() <= 0.05f * CTimer::GetTimeStep() && driver->m_state != 62 &&
           driver->m_state != PED_STATE_DEAD && van->GetStatus() != VEHICLE_STATUS_WRECKED;
}

bool CPedUsePointRegistry::IsPedRegistered(const CPed* ped) const
{
    for (const auto& list : m_points)
        for (const std::unique_ptr<CPedUsePoint>& p : list)
            if (p->IsApproaching(ped) || p->HasArrived(ped))
                return true;
    return false;
}

bool CPedUsePointRegistry::IsListed(const CPedUsePoint* point) const
{
    for (const auto& list : m_points)
        for (const std::unique_ptr<CPedUsePoint>& p : list)
            if (p.get() == point)
                return true;
    return false;
}

// Every operation on a use point first makes sure of both: a use point that is gone (its
// last ped left) is never read.
bool CPedUsePointRegistry::Checked(const CPed* ped, const CPedUsePoint* point) const
{
    return point && ped && IsListed(point) && point->GetEffect()->kind == kUsePointEffectKind && IsPedRegistered(ped);
}

bool CPedUsePointRegistry::SetPedArrived(CPed* ped, CPedUsePoint* point)
{
    return Checked(ped, point) && point->AddArrivedPed(ped);
}

bool CPedUsePointRegistry::DeregisterPed(CPed* ped, CPedUsePoint* point)
{
    if (!Checked(ped, point))
        return false;
    point->RemovePed(ped);
    if (!point->IsEmpty())
        return true;
    auto& list = m_points[point->GetType()];
    const auto it = std::find_if(list.begin(), list.end(), [point](const auto& p) { return p.get() == point; });
    ForgetEffect(point->GetEffect());
    list.erase(it);
    return true;
}

bool CPedUsePointRegistry::QueryPed(CPed* ped, CPedUsePoint* point)
{
    return Checked(ped, point) && point->IsPedServed(ped);
}

bool CPedUsePointRegistry::HasPedArrived(CPed* ped, CPedUsePoint* point) const
{
    return Checked(ped, point) && point->HasArrived(ped);
}

int32_t CPedUsePointRegistry::GetNumUsePoints() const
{
    int32_t n = 0;
    for (const auto& list : m_points)
        n += static_cast<int32_t>(list.size());
    return n;
}

void CPedUsePointRegistry::ForgetEffect(const CPedUsePointEffect* effect)
{
    for (auto it = m_vehicles.begin(); it != m_vehicles.end(); ++it) {
        VehicleEntry& e = **it;
        e.effects.erase(std::remove(e.effects.begin(), e.effects.end(), effect), e.effects.end());
        if (e.effects.empty()) {
            if (e.vehicle)
                e.vehicle->UnregisterReference(&e.vehicle);
            m_vehicles.erase(it);
            return;
        }
    }
}

bool CPedUsePointRegistry::IsEffectInUse(const CPedUsePointEffect* effect) const
{
    for (const auto& list : m_points)
        for (const std::unique_ptr<CPedUsePoint>& p : list)
            if (p->GetEffect() == effect)
                return true;
    return false;
}

// 3. The map's use points and the peds that take them up --------------------------------

const CPedUsePointEffect* CPedUsePointRegistry::EffectOfEntity(const CEntity* entity, int32_t index, int32_t type,
                                                               const CVector& position, const CVector& direction)
{
    auto it = std::find_if(m_mapEffects.begin(), m_mapEffects.end(),
                           [entity, index](const MapEffect& e) { return e.entity == entity && e.index == index; });
    if (it == m_mapEffects.end()) {
        if (m_mapEffects.size() >= kUsePointMapEffects)
            m_mapEffects.erase(std::remove_if(m_mapEffects.begin(), m_mapEffects.end(),
                                              [this](const MapEffect& e) { return !IsEffectInUse(e.effect.get()); }),
                               m_mapEffects.end());
        if (m_mapEffects.size() >= kUsePointMapEffects) {
            DebugLog("[Debug]: Use points: %d of the map's in use, no room for another\n", int32_t(m_mapEffects.size()));
            return nullptr;
        }
        m_mapEffects.push_back(MapEffect{entity, index, std::make_unique<CPedUsePointEffect>()});
        it = m_mapEffects.end() - 1;
    } else if (IsEffectInUse(it->effect.get())) {
        return it->effect.get();
    }
    CPedUsePointEffect& effect = *it->effect;
    effect.kind = kUsePointEffectKind;
    effect.type = type;
    effect.position = position;
    effect.direction = direction;
    return &effect;
}

namespace {

// A use point found near a ped: the entity carrying it, the effect's index among the
// entity's use points, its type and where it is in the world.
struct UsePointCandidate {
    CEntity* entity = nullptr;
    int32_t index = 0;
    int32_t type = 0;
    CVector position;
    CVector facing;
};

// The ice-cream van's use points ride on its parts: each effect of the model's parts'
// geometries, placed by its part's frame (the model's clump stands at the origin). Only
// a van that serves is queued at.
void UsePointsOfServingVans(const CVector& from, float& bestDistance, UsePointCandidate& best)
{
    CEntity* vehicles[kUsePointSearchEntities];
    int16_t count = 0;
    CWorld::FindObjectsInRange(from, kUsePointReach, false, &count, kUsePointSearchEntities, vehicles, false, true,
                               false, false, false);
    for (int16_t n = 0; n < count; ++n) {
        auto* van = static_cast<CVehicle*>(vehicles[n]);
        CBaseModelInfo* info = CModelInfo::GetModelInfo(van->m_modelIndex);
        if (!info || info->m_type != MITYPE_VEHICLE || !CPedUsePointRegistry::IsVanServing(van))
            continue;
        rw::Clump* clump = static_cast<CClumpModelInfo*>(info)->m_clump;
        if (!clump)
            continue;
        struct Visit {
            CVehicle* van;
            const CVector& from;
            float& bestDistance;
            UsePointCandidate& best;
            int32_t index;
        } visit{van, from, bestDistance, best, 0};
        RpClumpForAllAtomics(
            clump,
            [](RpAtomic* atomic, void* data) -> RpAtomic* {
                Visit& v = *static_cast<Visit*>(data);
                const Model2dEffectList* list = RpGeometryGet2dFx(RpAtomicGetGeometry(atomic));
                RwFrame* frame = RpAtomicGetFrame(atomic);
                for (int32_t i = 0; list && frame && i < list->Count(); ++i) {
                    const Model2dEffect* effect = list->begin[i];
                    if (!effect || effect->kind != kModel2dEffectUsePoint)
                        continue;
                    const int32_t index = v.index++;
                    if (effect->usePointType != USE_POINT_ICE_CREAM_VAN)
                        continue;
                    const RwMatrix* part = RwFrameGetLTM(frame);
                    const auto inModel = [part](const float* p, bool point) {
                        return CVector(part->right.x, part->right.y, part->right.z) * p[0] +
                               CVector(part->up.x, part->up.y, part->up.z) * p[1] +
                               CVector(part->at.x, part->at.y, part->at.z) * p[2] +
                               (point ? CVector(part->pos.x, part->pos.y, part->pos.z) : CVector(0.0f, 0.0f, 0.0f));
                    };
                    const CVector at = MultiplyMatrixVector(v.van->m_matrix, inModel(effect->position, true));
                    const float distance = (at - v.from).MagnitudeSqr();
                    if (distance >= v.bestDistance)
                        continue;
                    v.bestDistance = distance;
                    v.best = UsePointCandidate{v.van, index, effect->usePointType, at,
                                               Multiply3x3(v.van->m_matrix, inModel(effect->direction, false))};
                }
                return atomic;
            },
            &visit);
    }
}

}  // namespace

// A civilian wandering past a use point (a cash machine, a seat, a bus stop ... of the map,
// or a serving ice-cream van) takes it up: the nearest within reach, looked for on one
// frame in eight. Leaving a use point sets flag B7, so each ped uses one once and then
// wanders on.
bool CPed::UseNearbyUsePoint()
{
    if (m_attractor || m_pedFlags.b7 || (m_pedType != PEDTYPE_CIVMALE && m_pedType != PEDTYPE_CIVFEMALE) ||
        ((CTimer::GetFrameCounter() + m_randomSeed) & 7) != 0)
        return false;
    CEntity* entities[kUsePointSearchEntities];
    int16_t count = 0;
    // Entities whose bounds come within reach: a use point may sit on a large building's wall.
    CWorld::FindTouchingObjects(GetPosition(), kUsePointReach, false, &count, kUsePointSearchEntities, entities, true,
                                false, false, true, true);
    UsePointCandidate best;
    float bestDistance = kUsePointReach * kUsePointReach;
    for (int16_t n = 0; n < count; ++n) {
        CEntity* entity = entities[n];
        CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
        if (!info)
            continue;
        for (int32_t i = 0; i < info->m_num2dEffects; ++i) {
            const auto* effect = reinterpret_cast<const Model2dEffect*>(info->Get2dEffect(i));
            // An ice-cream van's place comes with its van, never with the map.
            if (!effect || effect->kind != kModel2dEffectUsePoint || effect->usePointType >= USE_POINT_ICE_CREAM_VAN)
                continue;
            const CVector at = MultiplyMatrixVector(
                entity->m_matrix, CVector(effect->position[0], effect->position[1], effect->position[2]));
            const float distance = (at - GetPosition()).MagnitudeSqr();
            if (distance < bestDistance) {
                bestDistance = distance;
                const CVector facing(effect->direction[0], effect->direction[1], effect->direction[2]);
                best = UsePointCandidate{entity, i, effect->usePointType, at, Multiply3x3(entity->m_matrix, facing)};
            }
        }
    }
    UsePointsOfServingVans(GetPosition(), bestDistance, best);
    if (!best.entity)
        return false;
    CPedUsePointRegistry* registry = CPedUsePointRegistry::Get();
    const CPedUsePointEffect* effect =
        registry->EffectOfEntity(best.entity, best.index, best.type, best.position, best.facing);
    CVehicle* van = best.entity->IsVehicle() ? static_cast<CVehicle*>(best.entity) : nullptr;
    return effect && registry->RegisterPed(this, effect, van) != nullptr;
}
