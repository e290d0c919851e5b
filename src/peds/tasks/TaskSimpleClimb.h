// Climbing a ledge: hanging, pulling up, standing up on it or vaulting over it, driven
// by stage animations and the player's input; and the probes that find a ledge ahead.
#pragma once

#include <cstdint>

#include "src/core/Vector.h"
#include "src/peds/tasks/Task.h"

class CEntity;
class CAnimBlendAssociation;
class CPtrList;

// An edge more than this above the ped starts hanging, below it the low climb.
constexpr float kClimbLowLedgeHeight = 1.4f;
// The highest edge a climb starts at.
constexpr float kClimbMaxLedgeHeight = 2.0f;
// The out heading of a ledge with no room above its edge.
constexpr float kClimbBlockedHeading = -9999.9f;

class CTaskSimpleClimb : public CTaskSimple
{
public:
    // edge and heading in the entity's frame when it is a physical; stage 1 or 2.
    CTaskSimpleClimb(CEntity* entity, const CVector& edge, float heading, int32_t stage);
    ~CTaskSimpleClimb() override;

    CTask* Clone() const override;
    int32_t GetTaskType() const override { return TASK_SIMPLE_CLIMB; }
    bool MakeAbortable(CPed* ped, int32_t priority, const CEventNew* event) override;
    bool CleanUp(CPed* ped) override;
    bool ProcessPed(CPed* ped) override;

    void StartAnim(CPed* ped);
    bool CanVault(CPed* ped, const CVector& edge, float heading) const;
    // A climbable entity ahead of the ped with its edge and heading (entity frame for a
    // physical), or null; a ledge without room above reports kClimbBlockedHeading.
    static CEntity* FindClimbTarget(CPed* ped, CVector& edge, float& heading, uint8_t& surface);

    uint8_t m_finished = 0;
    uint8_t m_changeAnim = 0;
    uint8_t m_waitBlend = 0;
    int8_t m_stage = 0;
    int8_t m_animStage = 0;
    float m_climbHeading = 0.0f;
    CVector m_edge;
    CEntity* m_climbEntity = nullptr;  // registered reference
    uint16_t m_stuckTime = 0;          // ms
    CAnimBlendAssociation* m_anim = nullptr;

private:
    void SetEntity(CEntity* entity);
};

// The climb probes over the world's sectors and over one sector list. probeB: room for
// the body above the edge; probeC: something to stand on beyond it; neither: probe A,
// the ledge search. testPosition (may be null) places the ped there for the scan.
CEntity* ClimbProbe_ScanWorld(CPed* ped, CVector& edge, float& heading, uint8_t& surface, bool probeB, bool probeC,
                              const CVector* testPosition);
CEntity* ClimbProbe_ScanList(CPtrList& list, CPed* ped, CVector& edge, float& heading, uint8_t& surface, bool probeB,
                             bool probeC);

// The edge point and heading of a climb as the world sees them now.
void Climb_ToWorld(const CEntity* entity, const CVector& edge, float heading, CVector& worldEdge, float& worldHeading);

// A ped's climb start at a ledge ahead (the jump and the player's control): with a
// ledge at most 2.0 above and no climb running, a climb task goes into slot 4, a ped
// following a path leaves it and the state becomes 45. True when it started.
bool Climb_TryStart(CPed* ped);
