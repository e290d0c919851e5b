#pragma once
// The timing a --frames run prints: frames a second and CPU time a frame over the frames
// after the game got going, with the CPU split by the process's threads (the game thread,
// the UI thread that runs the draw calls, the software rasterizer's workers, the rest).
// Linux: per-thread CPU is read from /proc/self/task. UI thread.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One reading: the wall clock, the process's CPU time and each live thread's CPU time
// (by thread id, with its name), all in milliseconds.
struct CpuReading {
    struct Thread {
        std::string name;
        double cpuMs = 0;
    };
    double wallMs = 0;
    double processCpuMs = 0;
    std::map<int32_t, Thread> threads;

    static CpuReading Now();
};

// CPU between two readings, in milliseconds, by the thread groups above. A thread that
// started after the first reading counts from zero; one that ended before the second
// counts only in the process total (and so in `other`).
struct CpuSplit {
    double wallMs = 0;
    double processMs = 0;
    double gameMs = 0;        // "MainThread"
    double uiMs = 0;          // the thread whose id is uiThread
    double rasterizerMs = 0;  // "llvmpipe-N"
    double otherMs = 0;       // the rest, the network and reader threads among them

    static CpuSplit Between(const CpuReading& first, const CpuReading& second, int32_t uiThread);
};

// "client: timing over N frames ...": frames a second, milliseconds a frame (the mean and
// the median of medianMs's frames), and the CPU a frame in all (the mean and the median
// cpuMedianMs of each frame's process CPU) and by group. frames must be at least 1.
std::string FrameTimingLine(const CpuSplit& split, int frames, double medianMs, double cpuMedianMs, int warmUpFrames,
                            const char* from);

// The median of the frame times (ms); 0 for none.
double MedianFrameMs(std::vector<double> frameMs);

class FrameTiming {
public:
    // Frames left untimed once the game got going by default: the first textures and
    // models of the spawn load in them.
    static constexpr int kWarmUpFrames = 60;

    explicit FrameTiming(int warmUpFrames = kWarmUpFrames) : warmUpFrames_(warmUpFrames) {}

    // Once per display refresh on the UI thread, after the refresh: `going` once the
    // client is in the game (or playing without a server); the timing starts
    // warmUpFrames refreshes later.
    void afterFrame(bool going, int framesSoFar);
    // The line for the frames timed so far; empty when none were.
    std::string report(const char* from, int framesSoFar) const;

private:
    int warmUpFrames_;
    int goingSince_ = -1;  // frames run when the game got going; -1 before
    int startFrame_ = -1;  // frames run when the timing started; -1 before
    CpuReading start_;
    double lastFrameEndMs_ = 0;
    double lastFrameCpuMs_ = 0;
    std::vector<double> frameMs_;     // each timed frame's wall time
    std::vector<double> frameCpuMs_;  // each timed frame's process CPU
    int32_t uiThread_ = 0;
};
