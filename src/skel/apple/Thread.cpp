#include "src/skel/apple/Thread.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>

#include <pthread.h>
#include <sched.h>

#include "src/core/DebugLog.h"

// The kernel keeps at most 15 characters of a thread's name (plus the NUL); the
// record keeps more, so only the kernel's copy is cut.
enum { kKernelThreadNameSize = 16 };

struct SkelThread {
    char name[kSkelThreadNameSize];
    pthread_t handle;
    SkelThreadBody body;
    void* argument;
    pthread_attr_t attributes;
    bool joined;
};

struct SkelMutex {
    pthread_mutex_t mutex;
    pthread_mutexattr_t attributes;
};

namespace {

std::atomic<int> gFailingCreates{0};

// What the new thread needs, owned by the thread itself: the record may be freed
// (Thread_Free) while the thread still runs.
struct ThreadStart {
    char name[kSkelThreadNameSize];
    SkelThreadBody body;
    void* argument;
};

void* Thread_Trampoline(void* data)
{
    ThreadStart* start = static_cast<ThreadStart*>(data);
    Thread_SetCurrentName(start->name);
    SkelThreadBody body = start->body;
    void* argument = start->argument;
    delete start;
    body(argument);
    return nullptr;
}

}  // namespace

int Thread_PriorityForClassInRange(int priorityClass, int minPriority, int maxPriority)
{
    const int range = maxPriority - minPriority;
    switch (priorityClass) {
    case 0: return minPriority;
    case 1: return minPriority + 2 * range / 3;
    case 2: return minPriority + 4 * range / 5;
    case 3: return maxPriority;
    default: return 0;
    }
}

// The default policy (SCHED_OTHER on Linux) has the range 0..0, so every class maps
// to 0 here; the classes only differ where the system offers a range.
int Thread_PriorityForClass(int priorityClass)
{
    return Thread_PriorityForClassInRange(priorityClass, sched_get_priority_min(SCHED_OTHER),
                                          sched_get_priority_max(SCHED_OTHER));
}

SkelThread* Thread_Create(SkelThreadBody body, void* argument, void* /*unused*/, const char* name,
                          int priorityClass)
{
    SkelThread* thread = new SkelThread{};
    snprintf(thread->name, sizeof thread->name, "%s", name ? name : "");
    thread->body = body;
    thread->argument = argument;
    pthread_attr_init(&thread->attributes);

    // Priorities are best-effort: without privileges the system may refuse them, and the
    // thread must run anyway.
    sched_param param{};
    param.sched_priority = Thread_PriorityForClass(priorityClass);
    pthread_attr_setschedparam(&thread->attributes, &param);

    ThreadStart* start = new ThreadStart{};
    memcpy(start->name, thread->name, sizeof start->name);
    start->body = body;
    start->argument = argument;

    int failing = gFailingCreates.load(std::memory_order_relaxed);
    while (failing > 0 && !gFailingCreates.compare_exchange_weak(failing, failing - 1)) {
    }
    const int error =
        failing > 0 ? EAGAIN : pthread_create(&thread->handle, &thread->attributes, Thread_Trampoline, start);
    if (error != 0) {
        DebugLog("[Error]: Thread_Create: cannot start thread \"%s\": %s\n", thread->name,
                 strerror(error));
        delete start;
        pthread_attr_destroy(&thread->attributes);
        delete thread;
        return nullptr;
    }
    pthread_setschedparam(thread->handle, SCHED_OTHER, &param);
    return thread;
}

void Thread_FailNextCreatesForTest(int count) { gFailingCreates.store(count > 0 ? count : 0); }

void Thread_SetCurrentName(const char* name)
{
    char kernelName[kKernelThreadNameSize];
    const size_t length = name ? strnlen(name, sizeof kernelName - 1) : 0;
    if (length)
        memcpy(kernelName, name, length);
    kernelName[length] = '\0';
    pthread_setname_np(pthread_self(), kernelName);
}

void Thread_SetCurrentPriority(int priority)
{
    sched_param param{};
    param.sched_priority = priority;
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &param);  // best-effort
}

void Thread_Join(SkelThread* thread)
{
    if (!thread || thread->joined)
        return;
    pthread_join(thread->handle, nullptr);
    thread->joined = true;
}

void Thread_Free(SkelThread* thread)
{
    if (!thread)
        return;
    // A thread never joined gives its resources back to the system when it ends.
    if (!thread->joined)
        pthread_detach(thread->handle);
    pthread_attr_destroy(&thread->attributes);
    delete thread;
}

const char* Thread_GetName(const SkelThread* thread) { return thread ? thread->name : ""; }

SkelMutex* Mutex_CreateRecursive()
{
    SkelMutex* mutex = new SkelMutex;
    pthread_mutexattr_init(&mutex->attributes);
    pthread_mutexattr_settype(&mutex->attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&mutex->mutex, &mutex->attributes);
    return mutex;
}

void Mutex_Lock(SkelMutex* mutex) { pthread_mutex_lock(&mutex->mutex); }

void Mutex_Unlock(SkelMutex* mutex) { pthread_mutex_unlock(&mutex->mutex); }

void Mutex_Free(SkelMutex* mutex)
{
    if (!mutex)
        return;
    pthread_mutex_destroy(&mutex->mutex);
    pthread_mutexattr_destroy(&mutex->attributes);
    delete mutex;
}

void Skel_Sleep(uint32_t microseconds)
{
    timespec wait{};
    wait.tv_sec = microseconds / 1000000u;
    wait.tv_nsec = static_cast<long>(microseconds % 1000000u) * 1000;
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// Monotonic, not the time of day: a clock set back or forward must not stall or
// rush the frame pacing and timeouts that measure with it.
double Timer_GetTimeMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec / 1000) / 1000.0;
}

double Time_GetTimeMs() { return Timer_GetTimeMs(); }
