#pragma once
// Use points: places where ambient peds use a cash machine, sit, wait at a bus stop, queue
// for pizza, shelter or buy from an ice-cream van. The registry keeps, per use point, the
// peds walking up to it and those that arrived, hands out queue places and lets peds go
// again. One registry for the game, made on first use. mainThread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/core/Vector.h"

class CEntity;
class CPed;
class CVehicle;

enum ePedUsePointType : int32_t {
    USE_POINT_ATM = 0,
    USE_POINT_SEAT = 1,
    USE_POINT_BUS_STOP = 2,
    USE_POINT_PIZZA = 3,
    USE_POINT_SHELTER = 4,
    USE_POINT_ICE_CREAM_VAN = 5,
};
enum : int32_t { kNumUsePointTypes = 6, kUsePointEffectKind = 3 };

// What a model's effect says of a use point: its kind (3), type, world position and the
// direction its user faces. The effect outlives every use point made from it.
struct CPedUsePointEffect
{
    uint8_t kind = kUsePointEffectKind;
    int32_t type = USE_POINT_ATM;
    CVector position{0.0f, 0.0f, 0.0f};
    CVector direction{0.0f, 1.0f, 0.0f};
};

class CPedUsePoint
{
public:
    explicit CPedUsePoint(const CPedUsePointEffect* effect);
    virtual ~CPedUsePoint() = default;
    // May the arrived ped use the point now (false: it waits its turn)?
    virtual bool IsPedServed(const CPed* ped) const;
    // Where and facing which way the next ped queues when count peds have arrived.
    virtual CVector GetQueuePosition(int32_t count) const;
    virtual float GetQueueHeading(int32_t count) const;
    virtual bool RemoveArrivedPed(CPed* ped);
    // How long an arrived ped waits there (ms).
    virtual uint32_t GetWaitTime() const { return m_time; }

    // Whether the objective is one that a ped at a use point of the type drops on leaving.
    static bool OwnsObjective(int32_t type, int32_t objective);

    bool AddArrivedPed(CPed* ped);
    bool RemovePed(CPed* ped);
    bool IsApproaching(const CPed* ped) const;
    bool HasArrived(const CPed* ped) const;
    bool IsEmpty() const { return m_approaching.empty() && m_arrived.empty(); }
    int32_t GetType() const { return m_effect->type; }
    const CPedUsePointEffect* GetEffect() const { return m_effect; }

    // Arrival distance and heading tolerance the objective walks with.
    float m_seekDistance = 0.5f;
    float m_headingTolerance = 0.3f;

private:
    friend class CPedUsePointRegistry;
    void MoveQueueUp();
    const CPedUsePointEffect* m_effect;
    std::vector<CPed*> m_approaching;
    std::vector<CPed*> m_arrived;
    uint32_t m_time = 0;  // handed to the approaching peds' objective
    float m_facing[2] = {0.0f, 1.0f};
};

class CPedUsePointRegistry
{
public:
    static CPedUsePointRegistry* Get();

    // Enters the ped in the use point of the effect (made when none serves it yet; an effect
    // carried by a vehicle names it) and hands it its queue place. Null when the effect is
    // not a use point of a known type or the ped already queues elsewhere.
    CPedUsePoint* RegisterPed(CPed* ped, const CPedUsePointEffect* effect, CVehicle* vehicle = nullptr);
    // The vehicle carrying the effect, or null.
    CVehicle* FindVehicleOfEffect(const CPedUsePointEffect* effect) const;
    // An ice-cream van serves while it stands with its chimes on (its siren byte), driven by
    // a player that is neither in state 62 nor dead, and is not wrecked.
    static bool IsVanServing(const CVehicle* van);
    bool IsPedRegistered(const CPed* ped) const;
    bool SetPedArrived(CPed* ped, CPedUsePoint* point);
    // Lets the ped go; the last ped to leave destroys the use point.
    bool DeregisterPed(CPed* ped, CPedUsePoint* point);
    bool QueryPed(CPed* ped, CPedUsePoint* point);
    bool HasPedArrived(CPed* ped, CPedUsePoint* point) const;
    // Use points alive (tests and statistics).
    int32_t GetNumUsePoints() const;
    // The use-point effect of the map: effect `index` of the entity's model, placed in the
    // world. Made on first use and kept while a use point points at it (refreshed from the
    // arguments when none does); null when the store is full of effects in use.
    const CPedUsePointEffect* EffectOfEntity(const CEntity* entity, int32_t index, int32_t type,
                                             const CVector& position, const CVector& direction);

private:
    struct VehicleEntry {
        CEntity* vehicle = nullptr;  // registered reference: null once the vehicle goes
        std::vector<const CPedUsePointEffect*> effects;
    };
    bool IsListed(const CPedUsePoint* point) const;
    bool Checked(const CPed* ped, const CPedUsePoint* point) const;
    void ForgetEffect(const CPedUsePointEffect* effect);

    // Keyed by the entity's address and the effect's index: only compared, never read, so
    // an entity that went leaves a harmless entry that a full store drops.
    struct MapEffect {
        const CEntity* entity = nullptr;
        int32_t index = 0;
        std::unique_ptr<CPedUsePointEffect> effect;
    };
    bool IsEffectInUse(const CPedUsePointEffect* effect) const;

    std::vector<std::unique_ptr<CPedUsePoint>> m_points[kNumUsePointTypes];
    std::vector<std::unique_ptr<VehicleEntry>> m_vehicles;
    std::vector<MapEffect> m_mapEffects;
};
