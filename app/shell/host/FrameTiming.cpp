/*
 * Measures frames by differences between clock readings. afterFrame, called once a refresh, waits
 * out the warm-up, takes a starting CpuReading and from then on stores each frame's wall and
 * process CPU time. report takes a second reading, has CpuSplit::Between divide the CPU used since
 * the first among the thread groups, and formats it with the medians of the stored frames. The
 * thread that calls afterFrame when timing starts is the one counted as the UI thread.
 */
#include "app/shell/host/FrameTiming.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

namespace {

double MsOf(const timespec& t) { return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6; }

// Counts the CPU of all the process's threads, ended ones too, so it can exceed the wall time when
// several run at once.
double ProcessCpuMs()
{
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return MsOf(cpu);
}

double WallMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The thread's time on a CPU: schedstat's first field (nanoseconds); -1 when unreadable.
double ThreadCpuMs(const std::string& task)
{
    std::ifstream in(task + "/schedstat");
    unsigned long long ns = 0;
    if (!(in >> ns))
        return -1;
    return double(ns) / 1e6;
}

std::string ThreadName(const std::string& task)
{
    std::ifstream in(task + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

bool IsRasterizerThread(const std::string& name) { return name.rfind("llvmpipe-", 0) == 0; }

}  // namespace

CpuReading CpuReading::Now()
{
    CpuReading reading;
    reading.wallMs = WallMs();
    reading.processCpuMs = ProcessCpuMs();
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks)
        return reading;
    while (const dirent* entry = readdir(tasks)) {
        char* end = nullptr;
        const long id = std::strtol(entry->d_name, &end, 10);
        // Passes over "." and "..", which are not thread ids.
        if (end == entry->d_name || *end != '\0')
            continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        const double ms = ThreadCpuMs(task);
        if (ms < 0)
            continue;  // ended while we looked
        reading.threads[int32_t(id)] = {ThreadName(task), ms};
    }
    closedir(tasks);
    return reading;
}

CpuSplit CpuSplit::Between(const CpuReading& first, const CpuReading& second, int32_t uiThread)
{
    CpuSplit split;
    split.wallMs = second.wallMs - first.wallMs;
    split.processMs = second.processCpuMs - first.processCpuMs;
    for (const auto& [id, thread] : second.threads) {
        const auto before = first.threads.find(id);
        // A thread missing from the first reading started in between, so its whole CPU time
        // belongs to the span.
        const double ms = thread.cpuMs - (before != first.threads.end() ? before->second.cpuMs : 0.0);
        // Tested before the names, so the UI thread's time goes to its own group whatever it is
        // called.
        if (id == uiThread)
            split.uiMs += ms;
        else if (thread.name == "MainThread")
            split.gameMs += ms;
        else if (IsRasterizerThread(thread.name))
            split.rasterizerMs += ms;
    }
    split.otherMs = split.processMs - split.gameMs - split.uiMs - split.rasterizerMs;
    if (split.otherMs < 0)
        split.otherMs = 0;  // the two clocks are read a moment apart
    return split;
}

double MedianFrameMs(std::vector<double> frameMs)
{
    if (frameMs.empty())
        return 0;
    // The vector is a copy, since nth_element reorders it. For 40, 10, 20, 12 the middle is index
    // 2: 20 lands there with 10 and 12 before it, and the result is (12 + 20) / 2 = 16.
    const size_t middle = frameMs.size() / 2;
    std::nth_element(frameMs.begin(), frameMs.begin() + long(middle), frameMs.end());
    if (frameMs.size() % 2)
        return frameMs[middle];
    const double upper = frameMs[middle];
    return (*std::max_element(frameMs.begin(), frameMs.begin() + long(middle)) + upper) / 2;
}

std::string FrameTimingLine(const CpuSplit& split, int frames, double medianMs, double cpuMedianMs, int warmUpFrames,
                            const char* from)
{
    // 600 frames in 10000 ms give 60 frames a second and 16.67 ms a frame.
    const double n = frames > 0 ? double(frames) : 1.0;
    char line[512];
    std::snprintf(line, sizeof line,
                  "client: timing over %d frames from %d frames after %s: %.1f frames a second, %.2f ms a "
                  "frame (median %.2f); CPU a frame %.2f ms, median %.2f ms (game thread %.2f, UI thread %.2f, rasterizer threads "
                  "%.2f, other %.2f)",
                  frames, warmUpFrames, from, split.wallMs > 0 ? n * 1000.0 / split.wallMs : 0.0, split.wallMs / n,
                  medianMs, split.processMs / n, cpuMedianMs, split.gameMs / n, split.uiMs / n, split.rasterizerMs / n, split.otherMs / n);
    return line;
}

void FrameTiming::afterFrame(bool going, int framesSoFar)
{
    if (goingSince_ < 0 && going)
        goingSince_ = framesSoFar;
    // With a warm-up of 60 and the game going at frame 100, the starting reading is taken at 160
    // and the first frame timed is 161.
    if (startFrame_ < 0 && goingSince_ >= 0 && framesSoFar - goingSince_ >= warmUpFrames_) {
        uiThread_ = int32_t(syscall(SYS_gettid));
        startFrame_ = framesSoFar;
        start_ = CpuReading::Now();
        lastFrameEndMs_ = start_.wallMs;
        lastFrameCpuMs_ = start_.processCpuMs;
        return;
    }
    if (startFrame_ >= 0) {
        const double now = WallMs();
        frameMs_.push_back(now - lastFrameEndMs_);
        lastFrameEndMs_ = now;
        const double cpu = ProcessCpuMs();
        frameCpuMs_.push_back(cpu - lastFrameCpuMs_);
        lastFrameCpuMs_ = cpu;
    }
}

std::string FrameTiming::report(const char* from, int framesSoFar) const
{
    // Still warming up, or no frame since the starting reading: there is nothing to divide by.
    if (startFrame_ < 0 || framesSoFar <= startFrame_)
        return {};
    return FrameTimingLine(CpuSplit::Between(start_, CpuReading::Now(), uiThread_), framesSoFar - startFrame_,
                           MedianFrameMs(frameMs_), MedianFrameMs(frameCpuMs_), warmUpFrames_, from);
}
