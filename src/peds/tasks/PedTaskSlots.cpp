// The ped's task record: running the slots, putting tasks in, the two queries and the
// event queue.
//
// 1. Building and advancing sub-task chains
// 2. The slots
// 3. Queries and clearing
// 4. The event queue

#include "src/peds/tasks/PedTaskSlots.h"

#include "src/peds/tasks/Task.h"
#include "src/peds/tasks/TaskSimpleClimb.h"
#include "src/peds/tasks/TaskSimpleSwim.h"

// 1. Building and advancing sub-task chains --------------------------------------------

namespace {

CTaskComplex* PedTaskParent(CTask* task) { return static_cast<CTaskComplex*>(task->m_parent); }

// Descends from task by first sub-tasks. True at a leaf; false when a composite task
// gave none, with *stuck set to that task.
bool PedTaskDescend(CTask* task, CPed* ped, CTaskComplex** stuck)
{
    while (!task->IsSimple()) {
        auto* complex = static_cast<CTaskComplex*>(task);
        CTask* first = complex->CreateFirstSubTask(ped);
        if (!first) {
            *stuck = complex;
            return false;
        }
        complex->SetSubTask(first);
        task = first;
    }
    return true;
}

// Asks p and then its parents for a next sub-task until a chain reaches a leaf or the
// root runs out; a parent without a next one drops its finished chain.
void PedTaskAdvance(CTaskComplex* p, CPed* ped)
{
    while (p) {
        if (CTask* next = p->CreateNextSubTask(ped)) {
            p->SetSubTask(next);
            CTaskComplex* stuck = nullptr;
            if (PedTaskDescend(next, ped, &stuck))
                return;
            p = PedTaskParent(stuck);
            continue;
        }
        p->SetSubTask(nullptr);
        p = PedTaskParent(p);
    }
}

void PedTaskBuildSubTasks(CTask* root, CPed* ped)
{
    CTaskComplex* stuck = nullptr;
    if (!PedTaskDescend(root, ped, &stuck))
        PedTaskAdvance(PedTaskParent(stuck), ped);
}

void PedTaskRemoveRoot(PedTaskSlots* slots, int32_t index)
{
    CTask* root = slots->m_tasks[index];
    slots->m_tasks[index] = nullptr;
    root->CleanUp(slots->managerOwner);
    // Inside a leaf's step the chain may be the one running: it goes when the step is over.
    if (slots->m_stepDepth > 0)
        slots->m_retired.push_back(root);
    else
        delete root;
}

// The end of a step: the roots it took out of their slots are deleted now.
void PedTaskDeleteRetired(PedTaskSlots* slots)
{
    if (slots->m_stepDepth > 0)
        return;
    while (!slots->m_retired.empty()) {
        CTask* root = slots->m_retired.back();
        slots->m_retired.pop_back();
        delete root;
    }
}

// The leaf's step, with whatever it removes kept alive until it returns.
bool PedTaskStep(PedTaskSlots* slots, CTaskSimple* leaf, CPed* ped)
{
    ++slots->m_stepDepth;
    const bool finished = leaf->ProcessPed(ped);
    --slots->m_stepDepth;
    return finished;
}

}  // namespace

// 2. The slots ---------------------------------------------------------------------------

PedTaskSlots::~PedTaskSlots()
{
    for (CTask* root : m_retired)
        delete root;
}

void PedTaskSlots_Process(PedTaskSlots* slots)
{
    PedEventQueue_Process(slots);
    PedTaskSlots_RunTasks(slots);
}

void PedTaskSlots_RunTasks(PedTaskSlots* slots)
{
    CPed* ped = slots->managerOwner;
    for (int32_t i = 0; i < kNumPedTaskSlots; ++i) {
        CTask* root = slots->m_tasks[i];
        if (!root)
            continue;
        CTask* leaf = GetDeepestSubTask(root);
        if (!leaf->IsSimple()) {
            PedTaskRemoveRoot(slots, i);
            return;
        }
        const bool finished = PedTaskStep(slots, static_cast<CTaskSimple*>(leaf), ped);
        if (slots->m_tasks[i] != root) {
            // The step took its own task out (the ped died, the slot was set anew): it is
            // not advanced, only deleted now that it has returned.
            PedTaskDeleteRetired(slots);
            return;
        }
        PedTaskDeleteRetired(slots);
        if (!finished)
            return;
        if (leaf != root)
            PedTaskAdvance(PedTaskParent(leaf), ped);
        if (!root->GetSubTask()) {
            PedTaskRemoveRoot(slots, i);
            return;
        }
        // The root moved on to a new leaf: the lower slots get their turn this frame.
    }
}

void PedTaskSlots_SetTask(PedTaskSlots* slots, CTask* task, int32_t slot)
{
    if (slot < 0 || slot >= kNumPedTaskSlots || slots->m_tasks[slot] == task)
        return;
    if (slots->m_tasks[slot])
        PedTaskRemoveRoot(slots, slot);
    if (!task)
        return;
    task->m_parent = nullptr;
    slots->m_tasks[slot] = task;
    PedTaskBuildSubTasks(task, slots->managerOwner);
    if (!GetDeepestSubTask(task)->IsSimple())
        PedTaskRemoveRoot(slots, slot);
}

// 3. Queries and clearing -----------------------------------------------------------------

namespace {

CTask* PedTaskActiveLeaf(const PedTaskSlots* slots, int32_t type)
{
    if (!slots)
        return nullptr;
    for (CTask* root : slots->m_tasks) {
        if (!root)
            continue;
        CTask* leaf = GetDeepestSubTask(root);
        return leaf->IsSimple() && leaf->GetTaskType() == type ? leaf : nullptr;
    }
    return nullptr;
}

}  // namespace

bool PedTaskSlots_Holds(const PedTaskSlots* slots, const CTask* task)
{
    if (!slots || !task)
        return false;
    for (const CTask* root : slots->m_tasks)
        for (const CTask* t = root; t; t = t->GetSubTask())
            if (t == task)
                return true;
    return false;
}

CTaskSimpleSwim* PedTaskSlots_GetSimpleTaskKind2(const PedTaskSlots* slots)
{
    return static_cast<CTaskSimpleSwim*>(PedTaskActiveLeaf(slots, TASK_SIMPLE_SWIM));
}

CTaskSimpleClimb* PedTaskSlots_GetSimpleTaskKind3(const PedTaskSlots* slots)
{
    return static_cast<CTaskSimpleClimb*>(PedTaskActiveLeaf(slots, TASK_SIMPLE_CLIMB));
}

void PedTaskSlots_Destroy(PedTaskSlots* slots)
{
    PedEventQueue_Flush(slots);
    PedTaskSlots_ClearLowestSlot(slots);
}

void PedTaskSlots_ClearLowestSlot(PedTaskSlots* slots)
{
    if (slots->m_tasks[kPedTaskSlotLowest])
        PedTaskRemoveRoot(slots, kPedTaskSlotLowest);
}

void PedTaskSlots_ClearAll(PedTaskSlots* slots)
{
    for (int32_t i = 0; i < kNumPedTaskSlots; ++i)
        if (slots->m_tasks[i])
            PedTaskRemoveRoot(slots, i);
}

// 4. The event queue ------------------------------------------------------------------------

void PedEventQueue_AddEvent(PedTaskSlots* slots, const CEventNew& event)
{
    std::vector<CEventNew*>& events = slots->m_events;
    if (events.size() == events.capacity())
        events.reserve(events.empty() ? 1 : events.size() * 2);
    events.push_back(event.Clone());
}

CEventNew* PedEventQueue_PopFront(PedTaskSlots* slots)
{
    std::vector<CEventNew*>& events = slots->m_events;
    if (events.empty())
        return nullptr;
    CEventNew* event = events.front();
    events.erase(events.begin());
    return event;
}

void PedEventQueue_Process(PedTaskSlots* slots)
{
    while (CEventNew* event = PedEventQueue_PopFront(slots)) {
        if (event->GetEventType() == EVENT_IN_WATER)
            slots->m_pendingTask = new CTaskComplexInWater();
        if (slots->m_pendingTask)
            PedTaskSlots_SetTask(slots, slots->m_pendingTask, kPedTaskSlotLowest);
        slots->m_pendingTask = nullptr;
        delete event;
    }
}

void PedEventQueue_Flush(PedTaskSlots* slots)
{
    for (CEventNew* event : slots->m_events)
        delete event;
    slots->m_events.clear();
}

void PedEventQueue_Destroy(PedTaskSlots* slots)
{
    PedEventQueue_Flush(slots);
    slots->m_events.shrink_to_fit();
}
