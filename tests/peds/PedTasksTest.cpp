// The task record on scripted tasks: which leaf runs, how a composite task moves on to
// its next sub-task, when a root is cleaned up and deleted, and the in-water event.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "src/peds/tasks/PedTaskSlots.h"
#include "src/peds/tasks/Task.h"
#include "src/peds/tasks/TaskSimpleClimb.h"
#include "src/peds/tasks/TaskSimpleSwim.h"

namespace {

std::vector<std::string> gTaskLog;

// A leaf that finishes in its n-th frame (never for n = 0), built on the leaf class its
// type names (a swim or a climb is one, as the slots' queries cast it).
template <class Base>
class ScriptedLeafOf : public Base
{
public:
    template <class... BaseArgs>
    ScriptedLeafOf(std::string name, int32_t frames, int32_t type = 99, BaseArgs&&... args)
        : Base(std::forward<BaseArgs>(args)...), name(std::move(name)), frames(frames), type(type)
    {
    }
    ~ScriptedLeafOf() override { gTaskLog.push_back("delete " + name); }
    CTask* Clone() const override;
    int32_t GetTaskType() const override { return type; }
    bool MakeAbortable(CPed*, int32_t, const CEventNew*) override { return true; }
    bool CleanUp(CPed*) override
    {
        gTaskLog.push_back("cleanup " + name);
        return true;
    }
    bool ProcessPed(CPed*) override
    {
        gTaskLog.push_back("run " + name);
        return frames > 0 && ++ran >= frames;
    }

    std::string name;
    int32_t frames;
    int32_t type;
    int32_t ran = 0;
};

using ScriptedLeaf = ScriptedLeafOf<CTaskSimple>;

CTask* NewScriptedLeaf(const std::string& name, int32_t frames, int32_t type = 99)
{
    if (type == TASK_SIMPLE_SWIM)
        return new ScriptedLeafOf<CTaskSimpleSwim>(name, frames, type);
    if (type == TASK_SIMPLE_CLIMB)
        return new ScriptedLeafOf<CTaskSimpleClimb>(name, frames, type, nullptr, CVector(), 0.0f, 1);
    return new ScriptedLeaf(name, frames, type);
}

template <class Base>
CTask* ScriptedLeafOf<Base>::Clone() const
{
    return NewScriptedLeaf(name, frames, type);
}

// A composite task whose first and next sub-tasks come from two lists, in order.
class ScriptedComposite : public CTaskComplex
{
public:
    using Maker = std::function<CTask*()>;
    ScriptedComposite(std::string name, std::vector<Maker> first, std::vector<Maker> next)
        : name(std::move(name)), first(std::move(first)), next(std::move(next))
    {
    }
    ~ScriptedComposite() override { gTaskLog.push_back("delete " + name); }
    CTask* Clone() const override { return nullptr; }
    int32_t GetTaskType() const override { return 98; }
    bool CleanUp(CPed* ped) override
    {
        gTaskLog.push_back("cleanup " + name);
        return CTaskComplex::CleanUp(ped);
    }
    CTask* CreateFirstSubTask(CPed*) override { return Take(first); }
    CTask* CreateNextSubTask(CPed*) override { return Take(next); }

    static CTask* Take(std::vector<Maker>& list)
    {
        if (list.empty())
            return nullptr;
        Maker maker = list.front();
        list.erase(list.begin());
        return maker();
    }

    std::string name;
    std::vector<Maker> first;
    std::vector<Maker> next;
};

ScriptedComposite::Maker Leaf(const char* name, int32_t frames, int32_t type = 99)
{
    return [=] { return NewScriptedLeaf(name, frames, type); };
}

}  // namespace

class PedTaskSlotsTest : public ::testing::Test
{
protected:
    void SetUp() override { gTaskLog.clear(); }
    void TearDown() override
    {
        PedEventQueue_Destroy(&slots);
        PedTaskSlots_ClearAll(&slots);
        gTaskLog.clear();
    }

    std::vector<std::string> Drain()
    {
        std::vector<std::string> out;
        out.swap(gTaskLog);
        return out;
    }

    // The record of a ped the scripted tasks never look at.
    PedTaskSlots slots{nullptr};
};

TEST_F(PedTaskSlotsTest, EmptySlotsRunNothingAndAnswerNoSwimOrClimb)
{
    PedTaskSlots_Process(&slots);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind2(&slots), nullptr);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind3(&slots), nullptr);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PedTaskSlotsTest, ALeafRootRunsUntilItFinishesThenIsCleanedUpAndDeletedInThatFrame)
{
    PedTaskSlots_SetTask(&slots, NewScriptedLeaf("climb", 3, TASK_SIMPLE_CLIMB), 4);
    PedTaskSlots_RunTasks(&slots);
    PedTaskSlots_RunTasks(&slots);
    EXPECT_NE(PedTaskSlots_GetSimpleTaskKind3(&slots), nullptr);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind2(&slots), nullptr);
    PedTaskSlots_RunTasks(&slots);
    EXPECT_EQ(slots.m_tasks[4], nullptr);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"run climb", "run climb", "run climb", "cleanup climb", "delete climb"}));
    PedTaskSlots_RunTasks(&slots);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(PedTaskSlotsTest, ACompositeMovesToItsNextSubTaskAndEndsWhenItHasNoMore)
{
    auto* root = new ScriptedComposite("water", {Leaf("swim", 1, TASK_SIMPLE_SWIM)}, {Leaf("climb", 2, TASK_SIMPLE_CLIMB)});
    PedTaskSlots_SetTask(&slots, root, 4);
    EXPECT_NE(PedTaskSlots_GetSimpleTaskKind2(&slots), nullptr);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind2(&slots)->m_parent, root);

    PedTaskSlots_RunTasks(&slots);  // the swim ends, the climb takes over at once
    EXPECT_EQ(Drain(), (std::vector<std::string>{"run swim", "delete swim"}));
    ASSERT_NE(PedTaskSlots_GetSimpleTaskKind3(&slots), nullptr);
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind3(&slots)->m_parent, root);

    PedTaskSlots_RunTasks(&slots);
    PedTaskSlots_RunTasks(&slots);  // the climb ends and the root has nothing next
    EXPECT_EQ(slots.m_tasks[4], nullptr);
    // Only the root is cleaned up; the sub-task it replaced went without.
    EXPECT_EQ(Drain(), (std::vector<std::string>{"run climb", "run climb", "delete climb", "cleanup water", "delete water"}));
}

TEST_F(PedTaskSlotsTest, ANestedCompositeWithoutAFirstSubTaskHandsTheQuestionToItsParent)
{
    auto* root = new ScriptedComposite(
        "outer",
        {[] { return new ScriptedComposite("hollow", {}, {}); }},
        {Leaf("after", 1)});
    PedTaskSlots_SetTask(&slots, root, 4);
    // The hollow task gave nothing, so the outer one moved on to its next sub-task.
    ASSERT_EQ(slots.m_tasks[4], root);
    ASSERT_NE(root->m_subTask, nullptr);
    EXPECT_TRUE(root->m_subTask->IsSimple());
    EXPECT_EQ(Drain(), (std::vector<std::string>{"delete hollow"}));
}

TEST_F(PedTaskSlotsTest, SettingTasks)
{
    // The task a slot holds already: nothing is cleaned up or deleted.
    auto* leaf = new ScriptedLeaf("a", 0);
    PedTaskSlots_SetTask(&slots, leaf, 4);
    PedTaskSlots_SetTask(&slots, leaf, 4);
    EXPECT_EQ(slots.m_tasks[4], leaf);
    EXPECT_TRUE(Drain().empty());

    // A replacement cleans up and deletes the old root first.
    PedTaskSlots_SetTask(&slots, new ScriptedLeaf("b", 0), 4);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"cleanup a", "delete a"}));

    // A composite task that yields no leaf is dropped and leaves the slot empty.
    PedTaskSlots_SetTask(&slots, new ScriptedComposite("empty", {}, {}), 4);
    EXPECT_EQ(slots.m_tasks[4], nullptr);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"cleanup b", "delete b", "cleanup empty", "delete empty"}));

    // Slots outside 0..4 are refused.
    auto* stray = new ScriptedLeaf("stray", 0);
    PedTaskSlots_SetTask(&slots, stray, 5);
    PedTaskSlots_SetTask(&slots, stray, -1);
    for (CTask* task : slots.m_tasks)
        EXPECT_EQ(task, nullptr);
    delete stray;
}

TEST_F(PedTaskSlotsTest, TheHighestPriorityTaskRunsAndAloneAnswersTheQueries)
{
    PedTaskSlots_SetTask(&slots, NewScriptedLeaf("low", 0, TASK_SIMPLE_SWIM), 4);
    PedTaskSlots_SetTask(&slots, new ScriptedLeaf("high", 0, 99), 1);
    PedTaskSlots_RunTasks(&slots);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"run high"}));
    // The swim in slot 4 is not the active task.
    EXPECT_EQ(PedTaskSlots_GetSimpleTaskKind2(&slots), nullptr);

    // Clearing the lowest slot leaves the others; clearing all takes every slot.
    PedTaskSlots_ClearLowestSlot(&slots);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"cleanup low", "delete low"}));
    EXPECT_NE(slots.m_tasks[1], nullptr);
    PedTaskSlots_ClearAll(&slots);
    EXPECT_EQ(Drain(), (std::vector<std::string>{"cleanup high", "delete high"}));
}

// A leaf whose step kills or replaces what runs it (the ped dies in the swim, the slot is
// set anew) before it ends: the removed root is cleaned up at once and leaves its slot, but
// is deleted only once the step has returned (the leaf logs its run after the action, from
// its own members), and a finished leaf that was taken out is not advanced.
class StepActionLeaf : public ScriptedLeaf
{
public:
    StepActionLeaf(std::string name, std::function<void()> action) : ScriptedLeaf(std::move(name), 1), action(std::move(action)) {}
    bool ProcessPed(CPed* ped) override
    {
        action();
        return ScriptedLeaf::ProcessPed(ped);
    }
    std::function<void()> action;
};

TEST_F(PedTaskSlotsTest, AStepThatRemovesItsOwnTaskEndsInLiveMemoryAndTheTaskGoesAfterIt)
{
    struct Case {
        const char* what;
        std::function<void(PedTaskSlots*)> action;
        bool inComposite;
        std::vector<std::string> log;
        bool slotEmpty;
    };
    const std::vector<Case> cases = {
        {"death clears slot 4", PedTaskSlots_Destroy, false, {"cleanup k", "run k", "delete k"}, true},
        {"every slot cleared", PedTaskSlots_ClearAll, false, {"cleanup k", "run k", "delete k"}, true},
        {"the slot set anew",
         [](PedTaskSlots* s) { PedTaskSlots_SetTask(s, new ScriptedLeaf("next", 0), 4); },
         false,
         {"cleanup k", "run k", "delete k"},
         false},
        {"death under a composite",
         PedTaskSlots_Destroy,
         true,
         {"cleanup water", "cleanup k", "run k", "delete water", "delete k"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PedTaskSlots_ClearAll(&slots);
        Drain();
        auto make = [this, &c]() -> CTask* { return new StepActionLeaf("k", [this, &c] { c.action(&slots); }); };
        if (c.inComposite)
            PedTaskSlots_SetTask(&slots, new ScriptedComposite("water", {make}, {Leaf("climb", 1)}), 4);
        else
            PedTaskSlots_SetTask(&slots, make(), 4);
        PedTaskSlots_RunTasks(&slots);
        EXPECT_EQ(Drain(), c.log);
        EXPECT_EQ(slots.m_tasks[4] == nullptr, c.slotEmpty);
        // The next frame runs what the slot holds now, if anything.
        PedTaskSlots_RunTasks(&slots);
        EXPECT_EQ(Drain(), c.slotEmpty ? std::vector<std::string>{} : std::vector<std::string>{"run next"});
    }
}

TEST_F(PedTaskSlotsTest, InWaterEventsPutASwimIntoTheLowestSlotAndTheLastOneWins)
{
    CEventInWater event(0.75f);
    PedEventQueue_AddEvent(&slots, event);
    PedEventQueue_AddEvent(&slots, event);  // the caller's event is copied, not taken
    EXPECT_EQ(slots.m_events.size(), 2u);
    PedEventQueue_Process(&slots);
    EXPECT_TRUE(slots.m_events.empty());
    EXPECT_EQ(slots.m_pendingTask, nullptr);
    ASSERT_NE(slots.m_tasks[4], nullptr);
    EXPECT_EQ(slots.m_tasks[4]->GetTaskType(), TASK_COMPLEX_IN_WATER);
    CTaskSimpleSwim* swim = PedTaskSlots_GetSimpleTaskKind2(&slots);
    ASSERT_NE(swim, nullptr);
    EXPECT_EQ(swim->m_parent, slots.m_tasks[4]);
    EXPECT_EQ(swim->m_swimAnim, 199);

    // Destroying the record's tasks drops queued events and the lowest slot.
    PedEventQueue_AddEvent(&slots, event);
    PedTaskSlots_SetTask(&slots, new ScriptedLeaf("kept", 0), 0);
    PedTaskSlots_Destroy(&slots);
    EXPECT_TRUE(slots.m_events.empty());
    EXPECT_EQ(slots.m_tasks[4], nullptr);
    EXPECT_NE(slots.m_tasks[0], nullptr);
}

namespace {

class NumberedEvent : public CEventNew
{
public:
    explicit NumberedEvent(int32_t number) : m_number(number) {}
    int32_t GetEventType() const override { return 7; }
    CEventNew* Clone() const override { return new NumberedEvent(*this); }
    int32_t m_number;
};

}  // namespace

TEST_F(PedTaskSlotsTest, TheQueueIsFirstInFirstOutAndDoublesItsStorageWhenFull)
{
    // Processing an empty queue changes nothing.
    PedTaskSlots_SetTask(&slots, new ScriptedLeaf("kept", 0), 4);
    PedEventQueue_Process(&slots);
    EXPECT_NE(slots.m_tasks[4], nullptr);
    EXPECT_EQ(PedEventQueue_PopFront(&slots), nullptr);

    // Storage: 1, 2, 4, 8, and the ninth event doubles eight to sixteen.
    const size_t expectedCapacity[] = {1, 2, 4, 4, 8, 8, 8, 8, 16};
    for (int32_t i = 0; i < 9; ++i) {
        PedEventQueue_AddEvent(&slots, NumberedEvent(i));
        EXPECT_EQ(slots.m_events.capacity(), expectedCapacity[i]) << "event " << i;
    }
    for (int32_t i = 0; i < 3; ++i) {
        std::unique_ptr<CEventNew> event(PedEventQueue_PopFront(&slots));
        ASSERT_NE(event, nullptr);
        EXPECT_EQ(static_cast<NumberedEvent*>(event.get())->m_number, i);
    }
    // Events of other kinds are only deleted: the task in the lowest slot stays.
    PedEventQueue_Process(&slots);
    EXPECT_TRUE(slots.m_events.empty());
    EXPECT_NE(slots.m_tasks[4], nullptr);
    PedEventQueue_Destroy(&slots);
    EXPECT_EQ(slots.m_events.capacity(), 0u);
}
