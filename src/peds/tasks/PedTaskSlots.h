// The task record a ped owns: five task slots in priority order (0 highest) and a
// queue of ped events, oldest first. Every producer uses slot 4; the others stay empty
// and keep their priority. mainThread only, inside the ped's frame.
#pragma once

#include <cstdint>
#include <vector>

class CPed;
class CTask;
class CEventNew;
class CTaskSimpleSwim;
class CTaskSimpleClimb;

constexpr int32_t kNumPedTaskSlots = 5;
constexpr int32_t kPedTaskSlotLowest = 4;

struct PedTaskSlots
{
    CPed* owner = nullptr;
    CPed* managerOwner = nullptr;  // the ped every task operation is given
    CTask* m_tasks[kNumPedTaskSlots] = {};  // owned roots
    CPed* eventQueueOwner = nullptr;
    std::vector<CEventNew*> m_events;  // owned; the storage doubles when full
    CTask* m_pendingTask = nullptr;   // made for the event being processed
    // While a leaf's step runs (depth > 0) a root taken out of its slot is cleaned up and
    // emptied from the slot at once but deleted only when the step has returned: the step
    // that kills or replaces its own task goes on in live memory.
    int32_t m_stepDepth = 0;
    std::vector<CTask*> m_retired;  // owned; deleted at the end of the step

    explicit PedTaskSlots(CPed* ped) : owner(ped), managerOwner(ped), eventQueueOwner(ped) {}
    ~PedTaskSlots();
    PedTaskSlots(const PedTaskSlots&) = delete;
    PedTaskSlots& operator=(const PedTaskSlots&) = delete;
};

// The ped's per-frame step: the event queue, then the tasks.
void PedTaskSlots_Process(PedTaskSlots* slots);
void PedTaskSlots_RunTasks(PedTaskSlots* slots);
// Takes ownership of task (null clears the slot); a task that yields no leaf is dropped.
void PedTaskSlots_SetTask(PedTaskSlots* slots, CTask* task, int32_t slot);
// The running swim or climb leaf of the highest-priority task; null when it does something else.
CTaskSimpleSwim* PedTaskSlots_GetSimpleTaskKind2(const PedTaskSlots* slots);
CTaskSimpleClimb* PedTaskSlots_GetSimpleTaskKind3(const PedTaskSlots* slots);
// Whether task is still in one of the slots (a root or in a root's chain): a step that
// may have killed or replaced its own task asks before going on.
bool PedTaskSlots_Holds(const PedTaskSlots* slots, const CTask* task);
// Death, a new model, a deleted engine object, a teleport: events go, slot 4 is cleared.
void PedTaskSlots_Destroy(PedTaskSlots* slots);
void PedTaskSlots_ClearLowestSlot(PedTaskSlots* slots);
void PedTaskSlots_ClearAll(PedTaskSlots* slots);

// Queues a copy; the caller keeps its own event.
void PedEventQueue_AddEvent(PedTaskSlots* slots, const CEventNew& event);
// The oldest event, now the caller's; null when the queue is empty.
CEventNew* PedEventQueue_PopFront(PedTaskSlots* slots);
void PedEventQueue_Process(PedTaskSlots* slots);
void PedEventQueue_Flush(PedTaskSlots* slots);
// Flushes and gives the queue's storage back.
void PedEventQueue_Destroy(PedTaskSlots* slots);
