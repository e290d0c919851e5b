#pragma once
// The server's audio streams: music and long sounds that the game server starts, places,
// controls and removes, heard everywhere (2D) or placed in the world (3D) at a point, on a
// player or on a vehicle. Every call that opens, frees or changes a stream is a task of
// one worker thread, in the order queued, so mainThread never waits on a file or the
// network. Everything else runs on mainThread. docs/audio.md, "Server streams".

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "src/core/Vector.h"

class CEntity;

// One worker ("StreamTasks") running tasks first in, first out. It starts with the first
// task and stops when the streams shut down (or at process exit) after the tasks queued by
// then have run; a later task starts it again.
class StreamTaskQueue {
public:
    using Task = std::function<void()>;
    static StreamTaskQueue& Instance();
    // Never waits for the task.
    void Add(Task task);
    // Waits until every task queued before the call has run (tests).
    void WaitIdle();
    // Runs what is queued, then joins the worker.
    void Stop();
    ~StreamTaskQueue();

private:
    StreamTaskQueue();
    struct Worker;
    std::unique_ptr<Worker> worker;
};

// The worker writes the handle once (release); readers load it with acquire.
using StreamHandleCell = std::atomic<uint32_t>;

class CAudioStream {
public:
    enum State : int32_t { kCreated = 0, kPlaying = 1, kPausedOrStopped = 2, kEnded = 3 };

    CAudioStream(const char* name, int32_t startOffset, bool is3D);
    virtual ~CAudioStream();
    CAudioStream(const CAudioStream&) = delete;
    CAudioStream& operator=(const CAudioStream&) = delete;

    virtual void Set3dPosition(const CVector&) {}
    virtual void AttachToEntity(CEntity*) {}
    virtual void Process();

    void Play();
    void Pause(bool flag);
    void Stop();
    void Resume();
    void SetVolume(float volume);
    void SetTimePos(float seconds);
    void Loop(bool flag);

    uint32_t Handle() const { return handle->load(std::memory_order_acquire); }
    int32_t state = kCreated;
    int32_t id = 0;
    bool is3D = false;
    float volume = 1.0f;

protected:
    // The state from the library's answer; the answer itself. While commands of this stream
    // wait for the worker the library's answer predates them: the state stays as they set it
    // and the answer is kNoAnswer.
    uint32_t UpdateState();
    static constexpr uint32_t kNoAnswer = 0xFFFFFFFFu;
    // Queues a command of this stream, counted until the worker has run it.
    void Command(std::function<void(uint32_t handle)> task);
    // Shared with the queued tasks: the last one to run (the free task) lets go of it.
    std::shared_ptr<StreamHandleCell> handle;
    std::shared_ptr<std::atomic<int32_t>> pending = std::make_shared<std::atomic<int32_t>>(0);
};

class C3DAudioStream : public CAudioStream {
public:
    C3DAudioStream(const char* name, int32_t startOffset);
    ~C3DAudioStream() override;
    void Set3dPosition(const CVector& position) override;
    void AttachToEntity(CEntity* entity) override;
    void Process() override;

    CEntity* followed = nullptr;  // a registered reference: cleared when the entity goes
    CVector position{0.0f, 0.0f, 0.0f};
};

struct StreamRequest {
    int32_t streamId = 0;
    int32_t startOffset = 0;
    char name[256] = {};
    uint8_t targetKind = 0;  // 1 player, 0 vehicle
    float volume = 1.0f;
    uint16_t targetId = 0;
};

class CAudioStreaming {
public:
    // mainThread: starts the library and the listener. Leaves the streams off on failure.
    void Initialise();
    // Deletes every stream, frees the library (its thread joined, an opening in progress
    // given up) and joins the task worker.
    void Shutdown();
    bool IsUp() const { return up; }

    // None while the library is not up.
    CAudioStream* CreateStream(int32_t id, const char* name, int32_t startOffset, bool is3D);
    CAudioStream* FindStream(int32_t id) const;
    void RemoveStream(CAudioStream* stream);
    void RemoveAllStreams();
    void PauseStreams();
    void ResumeStreams();
    void QueueForPlayer(uint16_t playerId, int32_t streamId, int32_t startOffset, const char* name, float volume);
    void QueueForVehicle(uint16_t vehicleId, int32_t streamId, int32_t startOffset, const char* name,
                         float volume);
    // Per frame, from the audio service.
    void Process();
    // Per frame, from the net game: the streams' places once a second.
    void ReportStreamPositions();

    size_t StreamCount() const { return streams.size(); }
    size_t QueuedRequests() const { return requests.size(); }
    // Forgets the report clock (tests; a new game).
    void ResetReportClock() { reportClockSet = false; }

private:
    std::set<CAudioStream*> streams;  // ordered by address, as lookups walk them
    std::vector<StreamRequest> requests;
    bool up = false;
    bool reportClockSet = false;
    uint32_t lastReport = 0;
};

CAudioStreaming* GetAudioStreaming();
