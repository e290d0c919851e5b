// A ped in water: the composite in-water task (swim, then climb out at a ledge) and the
// swim itself: treading, breast stroke, crawl, diving, swimming under water and jumping
// out, with the player's steering from pad 0 and the motion that keeps the depth.
#pragma once

#include <cstdint>

#include "src/core/Vector.h"
#include "src/peds/tasks/Task.h"

class CEntity;

class CTaskComplexInWater : public CTaskComplex
{
public:
    CTask* Clone() const override { return new CTaskComplexInWater(); }
    int32_t GetTaskType() const override { return TASK_COMPLEX_IN_WATER; }
    CTask* CreateFirstSubTask(CPed* ped) override;
    // A climb out when the swim ended at a ledge, else nothing: the task ends.
    CTask* CreateNextSubTask(CPed* ped) override;
};

enum eSwimState : uint16_t {
    SWIM_TREAD = 0,
    SWIM_BREAST = 1,
    SWIM_CRAWL = 2,
    SWIM_DIVE_UNDER = 3,
    SWIM_UNDERWATER = 4,
    SWIM_JUMP_OUT = 5,
};

class CTaskSimpleSwim : public CTaskSimple
{
public:
    CTaskSimpleSwim() = default;
    ~CTaskSimpleSwim() override;

    CTask* Clone() const override { return new CTaskSimpleSwim(); }
    int32_t GetTaskType() const override { return TASK_SIMPLE_SWIM; }
    // Only the swim's own leaving (priority 2) is accepted.
    bool MakeAbortable(CPed* ped, int32_t priority, const CEventNew* event) override;
    bool ProcessPed(CPed* ped) override;

    void ProcessAnims(CPed* ped);
    void ProcessControlInput(CPed* ped);
    void ProcessMotion(CPed* ped);
    // Before the ped is drawn: the spine bends and the body rolls and pitches with the swim.
    void ApplyBodyOrientation(CPed* ped) const;

    uint8_t m_entered = 0;      // the tread animation reached full blend once
    uint8_t m_animsLoaded = 0;  // the swim block is loaded and referenced
    uint16_t m_swimState = SWIM_TREAD;
    int32_t m_swimAnim = 199;   // 199: none
    float m_pitch = 0.0f;       // radians, head up positive, within +-80 degrees
    float m_roll = 0.0f;
    float m_bendA = 0.0f;
    float m_bendB = 0.0f;
    float m_pitchRate = 0.0f;   // -1 or -2: a dive entry still to settle
    CEntity* m_climbOutEntity = nullptr;  // registered reference
    CVector m_climbOutEdge;
    float m_climbOutHeading = 0.0f;
    // Time-step units in shallow water, kept by the ped's water step: 0 in deep water,
    // 1000 out of it.
    float m_timeInShallows = 0.0f;
    int32_t m_animBlock = -1;  // the swim block this task holds a reference on

    // Whether the touch controls' dive button is held; null (never) until they install it.
    static bool (*ms_diveHeld)();
};
