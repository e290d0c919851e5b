// The server's audio streams.
//   1. The task worker
//   2. Streams: each call queues one task
//   3. The stream manager: start, per-frame processing, the position report
#include "src/audio/AudioStreaming.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "platform/foundation/WebClient.h"
#include "src/audio/StreamLibrary.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/peds/PlayerPed.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/Thread.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

// ---- 1. The task worker ----

struct StreamTaskQueue::Worker {
    std::mutex lock;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Task> tasks;
    bool running = false;  // a task is being run
    bool stopping = false;
    std::thread thread;

    void Run()
    {
        Thread_SetCurrentName("StreamTasks");
        std::unique_lock<std::mutex> guard(lock);
        for (;;) {
            wake.wait(guard, [&] { return stopping || !tasks.empty(); });
            if (tasks.empty())
                return;  // stopping, and every task has run
            Task task = std::move(tasks.front());
            tasks.pop_front();
            running = true;
            guard.unlock();
            task();
            guard.lock();
            running = false;
            if (tasks.empty())
                idle.notify_all();
        }
    }
};

StreamTaskQueue::StreamTaskQueue() : worker(std::make_unique<Worker>())
{
    // The web client's library is set up before the worker that fetches network streams,
    // so that its clean-up at exit runs after this queue has joined the worker.
    foundation::WebClientGlobalInit();
}

StreamTaskQueue::~StreamTaskQueue() { Stop(); }

StreamTaskQueue& StreamTaskQueue::Instance()
{
    static StreamTaskQueue queue;
    return queue;
}

void StreamTaskQueue::Add(Task task)
{
    {
        std::lock_guard<std::mutex> guard(worker->lock);
        worker->tasks.push_back(std::move(task));
        // A stopping worker runs what is added meanwhile before it ends.
        if (!worker->thread.joinable() && !worker->stopping)
            worker->thread = std::thread([w = worker.get()] { w->Run(); });
    }
    worker->wake.notify_one();
}

void StreamTaskQueue::WaitIdle()
{
    std::unique_lock<std::mutex> guard(worker->lock);
    worker->idle.wait(guard, [&] { return worker->tasks.empty() && !worker->running; });
}

void StreamTaskQueue::Stop()
{
    std::thread thread;
    {
        std::lock_guard<std::mutex> guard(worker->lock);
        worker->stopping = true;
        thread = std::move(worker->thread);
    }
    worker->wake.notify_one();
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> guard(worker->lock);
    worker->stopping = false;
}

// ---- 2. Streams ----

namespace {

void Queue(StreamTaskQueue::Task task) { StreamTaskQueue::Instance().Add(std::move(task)); }

using Cell = std::shared_ptr<StreamHandleCell>;
uint32_t Load(const Cell& cell) { return cell->load(std::memory_order_acquire); }

// A stream name is at most 255 bytes; the stream folder's path of it must stay inside
// the data folder (a name that climbs out is no file and goes on as an address).
std::string StreamFilePath(const std::string& name)
{
    if (name.find("..") != std::string::npos)
        return {};
    const std::string relative = "audio/audiostream/" + name;
    char* path = CasePath_PathToOpen(relative.c_str(), true);
    std::string out = path ? path : "";
    std::free(path);
    return out;
}

StreamVector ToStream(const CVector& v) { return {v.x, v.y, v.z}; }

}  // namespace

CAudioStream::CAudioStream(const char* name, int32_t startOffset, bool is3D_)
    : is3D(is3D_), handle(std::make_shared<StreamHandleCell>(0))
{
    const std::string copy(name ? name : "", name ? strnlen(name, 255) : 0);
    Queue([cell = handle, copy, startOffset, is3D_] {
        const uint32_t offset = startOffset > 0 ? uint32_t(startOffset) : 0;
        const uint32_t flags = is3D_ ? (StreamLibrary::k3D | StreamLibrary::kMono) : 0;
        uint32_t h = 0;
        const std::string path = StreamFilePath(copy);
        if (!path.empty())
            h = StreamLibrary::StreamCreateFile(path.c_str(), offset, flags);
        // A stream refused for the count or for want of an output device is logged once,
        // by the library; one given up because the streams shut down is not logged.
        const auto givenUp = [] {
            const StreamLibrary::ErrorCode error = StreamLibrary::ErrorGetCode();
            return error == StreamLibrary::kErrorLimit || error == StreamLibrary::kErrorDevice ||
                   !StreamLibrary::IsUp();
        };
        if (h == 0 && !givenUp())
            h = StreamLibrary::StreamCreateURL(copy.c_str(), offset, flags);
        if (h == 0 && !givenUp())
            DebugLog("[Error]: audio streams: stream %zu bytes long opens neither as a file nor as an address\n",
                     copy.size());
        if (h != 0 && is3D_) {
            StreamLibrary::ChannelSet3DAttributes(h, -1.0f, 1000.0f);
            StreamLibrary::Apply3D();
        }
        cell->store(h, std::memory_order_release);
    });
}

CAudioStream::~CAudioStream()
{
    Queue([cell = handle] { StreamLibrary::StreamFree(Load(cell)); });
}

void CAudioStream::Command(std::function<void(uint32_t)> task)
{
    pending->fetch_add(1, std::memory_order_acq_rel);
    Queue([cell = handle, count = pending, task = std::move(task)] {
        task(Load(cell));
        count->fetch_sub(1, std::memory_order_acq_rel);
    });
}

void CAudioStream::Play()
{
    Command([](uint32_t h) { StreamLibrary::ChannelPlay(h, true); });
    state = kPlaying;
}

void CAudioStream::Pause(bool flag)
{
    Command([](uint32_t h) { StreamLibrary::ChannelPause(h); });
    if (flag)
        state = kPausedOrStopped;
}

void CAudioStream::Stop()
{
    Command([](uint32_t h) {
        StreamLibrary::ChannelPause(h);
        StreamLibrary::ChannelSetPosition(h, 0);
    });
    state = kPausedOrStopped;
}

void CAudioStream::Resume()
{
    Command([](uint32_t h) { StreamLibrary::ChannelPlay(h, false); });
    state = kPlaying;
}

void CAudioStream::SetVolume(float v)
{
    Command([v](uint32_t h) { StreamLibrary::ChannelSetVolume(h, v); });
    volume = v;
}

void CAudioStream::SetTimePos(float seconds)
{
    Command([seconds](uint32_t h) {
        StreamLibrary::ChannelSetPosition(h, StreamLibrary::ChannelSeconds2Bytes(h, seconds));
    });
}

void CAudioStream::Loop(bool flag)
{
    Command([flag](uint32_t h) { StreamLibrary::ChannelSetLoop(h, flag); });
}

uint32_t CAudioStream::UpdateState()
{
    if (pending->load(std::memory_order_acquire) > 0)
        return kNoAnswer;
    const uint32_t answer = StreamLibrary::ChannelIsActive(Handle());
    if (answer == StreamLibrary::kStopped)
        state = kEnded;
    else if (answer == StreamLibrary::kPlaying || answer == StreamLibrary::kStalled)
        state = kPlaying;
    else if (answer == StreamLibrary::kPaused)
        state = kPausedOrStopped;
    return answer;
}

void CAudioStream::Process()
{
    if (Handle() != 0)
        UpdateState();
}

C3DAudioStream::C3DAudioStream(const char* name, int32_t startOffset) : CAudioStream(name, startOffset, true) {}

C3DAudioStream::~C3DAudioStream() { SetRegisteredReference(followed, nullptr); }

void C3DAudioStream::Set3dPosition(const CVector& p)
{
    Queue([cell = handle, p] { StreamLibrary::ChannelSet3DPosition(Load(cell), ToStream(p)); });
    position = p;
    SetRegisteredReference(followed, nullptr);
}

void C3DAudioStream::AttachToEntity(CEntity* entity) { SetRegisteredReference(followed, entity); }

void C3DAudioStream::Process()
{
    if (Handle() == 0)
        return;
    const int32_t before = state;
    const uint32_t answer = UpdateState();
    const bool playing = answer == StreamLibrary::kPlaying || answer == StreamLibrary::kStalled ||
                         (answer != StreamLibrary::kStopped && answer != StreamLibrary::kPaused &&
                          before == kPlaying);
    if (!playing)
        return;
    const CVector at = followed ? followed->GetPosition() : position;
    Queue([cell = handle, at] { StreamLibrary::ChannelSet3DPosition(Load(cell), ToStream(at)); });
}

// ---- 3. The stream manager ----

void CAudioStreaming::Initialise()
{
    if (up)
        return;
    if (!StreamLibrary::Init()) {
        DebugLog("[Error]: audio streams: no output for the server's streams\n");
        return;
    }
    if (!StreamLibrary::Set3DFactors(1.0f, 1.0f, 1.0f)) {
        StreamLibrary::Free();
        return;
    }
    StreamLibrary::Set3DPosition({0, 0, 0}, {0, 0, 0}, {0, -1, 0}, {0, 0, 1});
    // A fixed agent of 32 printable characters, the same for every client.
    StreamLibrary::SetNetAgent("KestrelValeClient/1.0 (Linux) 01");
    StreamLibrary::SetNetTimeoutMs(10000);
    up = true;
    StreamLibrary::Apply3D();
}

void CAudioStreaming::Shutdown()
{
    for (CAudioStream* stream : streams)
        delete stream;
    streams.clear();
    if (up) {
        // The library closes every stream and joins its thread, an opening in progress
        // included; the tasks still queued then find nothing to do.
        StreamLibrary::Free();
        up = false;
    }
    StreamTaskQueue::Instance().Stop();
    requests.clear();
}

CAudioStream* CAudioStreaming::CreateStream(int32_t id, const char* name, int32_t startOffset, bool is3D)
{
    if (!up)
        return nullptr;
    CAudioStream* stream =
        is3D ? static_cast<CAudioStream*>(new C3DAudioStream(name, startOffset)) : new CAudioStream(name, startOffset, false);
    streams.insert(stream);
    stream->id = id;
    return stream;
}

CAudioStream* CAudioStreaming::FindStream(int32_t id) const
{
    for (CAudioStream* stream : streams)
        if (stream->id == id)
            return stream;
    return nullptr;
}

void CAudioStreaming::RemoveStream(CAudioStream* stream)
{
    if (streams.erase(stream))
        delete stream;
}

void CAudioStreaming::RemoveAllStreams()
{
    for (CAudioStream* stream : streams)
        delete stream;
    streams.clear();
}

void CAudioStreaming::PauseStreams()
{
    // Muted, not paused: they go on playing silently and keep their stored volume.
    for (CAudioStream* stream : streams) {
        const float kept = stream->volume;
        stream->SetVolume(0.0f);
        stream->volume = kept;
    }
}

void CAudioStreaming::ResumeStreams()
{
    for (CAudioStream* stream : streams)
        stream->SetVolume(stream->volume);
}

namespace {
void Queue(std::vector<StreamRequest>& requests, uint8_t kind, uint16_t target, int32_t streamId, int32_t offset,
           const char* name, float volume)
{
    StreamRequest r;
    r.streamId = streamId;
    r.startOffset = offset;
    std::snprintf(r.name, sizeof r.name, "%s", name ? name : "");
    r.targetKind = kind;
    r.volume = volume;
    r.targetId = target;
    requests.push_back(r);
}
}  // namespace

void CAudioStreaming::QueueForPlayer(uint16_t playerId, int32_t streamId, int32_t startOffset, const char* name,
                                     float volume)
{
    Queue(requests, 1, playerId, streamId, startOffset, name, volume);
}

void CAudioStreaming::QueueForVehicle(uint16_t vehicleId, int32_t streamId, int32_t startOffset, const char* name,
                                      float volume)
{
    Queue(requests, 0, vehicleId, streamId, startOffset, name, volume);
}

void CAudioStreaming::Process()
{
    if (!up)
        return;
    for (const StreamRequest& r : requests) {
        CEntity* target = nullptr;
        if (pNetGame && r.targetKind == 1 && pNetGame->GetPlayerPool()) {
            if (CNetRemotePlayer* player = pNetGame->GetPlayerPool()->GetAt(r.targetId))
                target = player->GetPed();
        } else if (pNetGame && r.targetKind == 0 && pNetGame->GetVehiclePool()) {
            target = pNetGame->GetVehiclePool()->GetAt(r.targetId);
        }
        if (!target)
            continue;
        CAudioStream* stream = CreateStream(r.streamId, r.name, r.startOffset, true);
        stream->AttachToEntity(target);
        stream->SetVolume(r.volume);
        stream->Play();
    }
    requests.clear();
    StreamLibrary::Set3DPosition(ToStream(gCamera.matrix.position), {0, 0, 0}, ToStream(gCamera.GetForward()),
                                 ToStream(gCamera.matrix.at));
    for (CAudioStream* stream : streams)
        stream->Process();
    StreamLibrary::Apply3D();
}

void CAudioStreaming::ReportStreamPositions()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (!reportClockSet) {
        reportClockSet = true;
        lastReport = now;
    }
    if (streams.empty() || now - lastReport < 1000)
        return;
    std::vector<std::pair<int32_t, uint32_t>> open;
    for (CAudioStream* stream : streams)
        if (const uint32_t h = stream->Handle())
            open.emplace_back(stream->id, uint32_t(StreamLibrary::StreamGetFilePosition(h)));
    BitStream out;
    BitStream_WriteU32(out, 2);
    BitStream_WriteU32(out, uint32_t(open.size()));
    for (const auto& [id, position] : open) {
        BitStream_WriteU32(out, uint32_t(id));
        BitStream_WriteU32(out, position);
    }
    const int32_t rpcId = RPC_ACTION;
    if (pNetGame)
        if (RakClientInterface* client = pNetGame->GetRakClient())
            client->Rpc(&rpcId, &out, 2, 7, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
    lastReport = now;
}

CAudioStreaming* GetAudioStreaming()
{
    static CAudioStreaming streaming;
    return &streaming;
}
