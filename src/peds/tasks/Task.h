// Tasks: heap objects that take control of a ped frame by frame until they finish
// (swimming, climbing a ledge, climbing out of water), and the ped events that start
// them. A slot of the ped's task record owns a root task; a composite task owns its
// current sub-task. mainThread only.
#pragma once

#include <cstdint>

class CPed;
class CEventNew;

enum eTaskType : int32_t {
    TASK_COMPLEX_IN_WATER = 1,
    TASK_SIMPLE_SWIM = 2,
    TASK_SIMPLE_CLIMB = 3,
};

enum eEventType : int32_t {
    EVENT_IN_WATER = 1,
};

class CTask
{
public:
    CTask* m_parent = nullptr;  // the composite task that owns this one; null for a root

    CTask() = default;
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;
    virtual ~CTask() = default;

    virtual CTask* Clone() const = 0;
    virtual CTask* GetSubTask() const = 0;
    virtual bool IsSimple() const = 0;
    virtual int32_t GetTaskType() const = 0;
    // priority 1 drops at once, 2 is the swim's own leaving; with an event a task may refuse.
    virtual bool MakeAbortable(CPed* ped, int32_t priority, const CEventNew* event) = 0;
    // Runs exactly once before a root task leaves its slot.
    virtual bool CleanUp(CPed* ped);
};

class CTaskComplex : public CTask
{
public:
    CTask* m_subTask = nullptr;  // owned

    ~CTaskComplex() override;
    CTask* GetSubTask() const override { return m_subTask; }
    bool IsSimple() const override { return false; }
    // A task in a slot always has a leaf, so the sub-task is there.
    bool MakeAbortable(CPed* ped, int32_t priority, const CEventNew* event) override
    {
        return m_subTask->MakeAbortable(ped, priority, event);
    }
    bool CleanUp(CPed* ped) override;

    // Deletes the old sub-task when the new one differs and adopts the new one.
    virtual void SetSubTask(CTask* subTask);
    virtual CTask* CreateNextSubTask(CPed* ped) = 0;
    virtual CTask* CreateFirstSubTask(CPed* ped) = 0;
};

class CTaskSimple : public CTask
{
public:
    CTask* GetSubTask() const override { return nullptr; }
    bool IsSimple() const override { return true; }
    // True when the task finished this frame.
    virtual bool ProcessPed(CPed* ped) = 0;
};

// Follows the sub-tasks down to the leaf (the task itself for a leaf; null for null).
CTask* GetDeepestSubTask(CTask* task);

class CEventNew
{
public:
    CEventNew() = default;
    CEventNew(const CEventNew&) = default;
    CEventNew& operator=(const CEventNew&) = default;
    virtual ~CEventNew() = default;
    virtual int32_t GetEventType() const = 0;
    virtual CEventNew* Clone() const = 0;
};

// Raised by the ped's water step when it falls into water.
class CEventInWater : public CEventNew
{
public:
    explicit CEventInWater(float strength) : m_strength(strength) {}
    int32_t GetEventType() const override { return EVENT_IN_WATER; }
    CEventNew* Clone() const override { return new CEventInWater(*this); }

    float m_strength;  // how hard the water lifts the ped; kept with the event, read by nothing
};
