#pragma once
// The programs of a whole-client test as the run command starts them: the testserver
// program on a pipe, a data home in the temporary folder with the sample world written
// into it. Programs using it define TESTSERVER_PATH and MAKE_SAMPLE_WORLD_PATH.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ClientProcesses.h"

extern char** environ;

namespace clientruns {

using Clock = std::chrono::steady_clock;

// The testserver program with its output on a pipe; stopped (and reaped) on destruction.
class TestServerProcess {
public:
    ~TestServerProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            int status = 0;
            for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i)
                usleep(10'000);
            if (waitpid(pid, &status, WNOHANG) == 0) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
        }
        if (out >= 0)
            close(out);
    }
    bool Start(const std::vector<std::string>& extra = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<const char*> argv = {TESTSERVER_PATH, "--port", "0", "--protocol-settings",
                                         GAME_SOURCE_DIR "/config/protocol.json", "--echo-gui-json"};
        for (const std::string& arg : extra)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        const int failed =
            posix_spawn(&pid, TESTSERVER_PATH, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        out = fds[0];
        if (failed)
            pid = -1;
        return !failed;
    }
    // Reads its output until it holds text or the deadline passes.
    bool WaitFor(const std::string& text, std::chrono::seconds limit)
    {
        const auto deadline = Clock::now() + limit;
        while (output.find(text) == std::string::npos) {
            if (Clock::now() >= deadline)
                return false;
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            char buffer[512];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0)
                return false;  // it ended
            output.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // Reads what the server wrote so far without waiting.
    void ReadAvailable()
    {
        pollfd p{out, POLLIN, 0};
        while (poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) {
            char buffer[512];
            const ssize_t n = read(out, buffer, sizeof buffer);
            if (n <= 0)
                return;
            output.append(buffer, static_cast<size_t>(n));
        }
    }
    std::string output;

private:
    pid_t pid = -1;
    int out = -1;
};

// A data home with the sample world in its files/, written as the run command writes it.
inline void WriteSampleWorldHome(const std::filesystem::path& home)
{
    std::filesystem::create_directories(home / "files");
    const char* makeWorld[] = {MAKE_SAMPLE_WORLD_PATH, "--scramble", GAME_SOURCE_DIR "/config/stream_scramble.ini",
                               nullptr, nullptr};
    const std::string files = (home / "files").string();
    makeWorld[3] = files.c_str();
    pid_t maker = -1;
    ASSERT_EQ(posix_spawn(&maker, MAKE_SAMPLE_WORLD_PATH, nullptr, nullptr, const_cast<char* const*>(makeWorld),
                          environ),
              0);
    int makerStatus = 0;
    ASSERT_EQ(waitpid(maker, &makerStatus, 0), maker);
    ASSERT_TRUE(WIFEXITED(makerStatus) && WEXITSTATUS(makerStatus) == 0);
}

// The port the test server listens on, once it says so (0 when it does not).
inline int ListeningPort(TestServerProcess& server)
{
    const std::string listening = "testserver: listening on 127.0.0.1:";
    if (!server.WaitFor(listening, std::chrono::seconds(20)) || !server.WaitFor("\n", std::chrono::seconds(5)))
        return 0;
    return atoi(server.output.c_str() + server.output.find(listening) + listening.size());
}

}  // namespace clientruns
