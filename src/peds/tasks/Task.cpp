// The task base classes: ownership of sub-tasks and the default clean-up.

#include "src/peds/tasks/Task.h"

bool CTask::CleanUp(CPed*) { return true; }

CTaskComplex::~CTaskComplex() { delete m_subTask; }

bool CTaskComplex::CleanUp(CPed* ped)
{
    if (m_subTask)
        m_subTask->CleanUp(ped);
    return true;
}

void CTaskComplex::SetSubTask(CTask* subTask)
{
    if (subTask == m_subTask)
        return;
    // Deleting the old sub-task frees the whole chain below it through the destructors, without a
    // CleanUp call; the early return above keeps a repeated set from deleting the very task being
    // adopted.
    delete m_subTask;
    m_subTask = subTask;
    if (subTask)
        subTask->m_parent = this;
}

CTask* GetDeepestSubTask(CTask* task)
{
    if (!task)
        return nullptr;
    while (CTask* sub = task->GetSubTask())
        task = sub;
    return task;
}
