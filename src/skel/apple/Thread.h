#pragma once
// Named threads with coarse priority classes, recursive mutexes, sleep and the
// millisecond clock. Safe to call from any thread.

#include <cstdint>

struct SkelThread;
struct SkelMutex;

using SkelThreadBody = void (*)(void* argument);

enum { kSkelThreadNameSize = 40 };

// Priority classes: 0 minimum, 1 min + 2/3 of the range, 2 min + 4/5, 3 maximum.
// Priorities are best-effort: where the system refuses them the thread still runs.
// The kernel's copy of the name keeps its first 15 characters. Returns null (logged)
// only when no thread can be started. The record may be freed while the thread runs.
SkelThread* Thread_Create(SkelThreadBody body, void* argument, void* unused, const char* name,
                          int priorityClass);
int Thread_PriorityForClass(int priorityClass);
// Tests: the next count calls of Thread_Create fail as when the system refuses a thread.
void Thread_FailNextCreatesForTest(int count);
// The same rule for an explicit priority range (the default policy's min and max).
int Thread_PriorityForClassInRange(int priorityClass, int minPriority, int maxPriority);
void Thread_Join(SkelThread* thread);
void Thread_Free(SkelThread* thread);
// The record's name as stored (at most 39 characters).
const char* Thread_GetName(const SkelThread* thread);

// The calling thread's kernel name (cut to what the kernel takes) and priority
// (best-effort, under the default policy).
void Thread_SetCurrentName(const char* name);
void Thread_SetCurrentPriority(int priority);

SkelMutex* Mutex_CreateRecursive();
void Mutex_Lock(SkelMutex* mutex);
void Mutex_Unlock(SkelMutex* mutex);
void Mutex_Free(SkelMutex* mutex);

// A recursive skeleton mutex in the standard lockable form, for the standard lock guards
// and std::condition_variable_any. Create makes it (kCreateNow at construction); a lock
// before that makes it then, on the one thread that runs before the owner's start. Free
// it only once no other thread can take it.
class SkelRecursiveMutex {
public:
    enum CreateNow { kCreateNow };
    SkelRecursiveMutex() = default;
    explicit SkelRecursiveMutex(CreateNow) { Create(); }
    SkelRecursiveMutex(const SkelRecursiveMutex&) = delete;
    SkelRecursiveMutex& operator=(const SkelRecursiveMutex&) = delete;

    void Create()
    {
        if (!mutex_)
            mutex_ = Mutex_CreateRecursive();
    }
    void Free()
    {
        Mutex_Free(mutex_);
        mutex_ = nullptr;
    }
    void lock()
    {
        Create();
        Mutex_Lock(mutex_);
    }
    void unlock() { Mutex_Unlock(mutex_); }

private:
    SkelMutex* mutex_ = nullptr;
};

void Skel_Sleep(uint32_t microseconds);

// Milliseconds from a monotonic clock, as a double; only differences mean anything.
double Timer_GetTimeMs();
double Time_GetTimeMs();
