/*
 * Checks that log lines written by several threads at once reach the sink whole. Four threads
 * write 500 lines each, alternating between the two logging calls, and the sink collects them in
 * gLines. The sink is removed and the lines are read only after all threads are joined.
 */
#include "src/core/DebugLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> gLines;

// Runs under the log's lock, so it needs none of its own.
void Capture(const char* text) { gLines.emplace_back(text); }

}  // namespace

TEST(DebugLogConcurrency, LinesFromSeveralThreadsArriveWhole)
{
    gLines.clear();
    DebugLog_SetSink(Capture);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) {
                // The 64 repeated letters differ by thread, so text mixed in from another thread
                // would show.
                if (i % 2)
                    DebugLog("[Debug]: thread %d line %d %s\n", t, i, std::string(64, static_cast<char>('a' + t)).c_str());
                else
                    DebugLogWithLocation("worker", t, "run", "line %d", i);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    DebugLog_SetSink(nullptr);

    ASSERT_EQ(gLines.size(), static_cast<size_t>(kThreads * kLines));
    for (const std::string& line : gLines) {
        int t = -1;
        int i = -1;
        // The numbers are parsed out and the whole line is rebuilt from them, so a cut or mixed
        // line fails the comparison even when its start parses.
        if (line.rfind("[DBG-2]: ", 0) == 0) {
            ASSERT_EQ(sscanf(line.c_str(), "[DBG-2]: [worker.run:%d]: line %d\n", &t, &i), 2) << line;
            EXPECT_EQ(line, "[DBG-2]: [worker.run:" + std::to_string(t) + "]: line " + std::to_string(i) + "\n");
        } else {
            ASSERT_EQ(sscanf(line.c_str(), "[Debug]: thread %d line %d", &t, &i), 2) << line;
            EXPECT_EQ(line, "[Debug]: thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                                std::string(64, static_cast<char>('a' + t)) + "\n");
        }
    }
}
