#pragma once
// Programs a whole-client test starts beside itself: the testserver program read over a
// pipe, child processes waited for with a deadline, the environment a child gets, and the
// data folder the run command fills (its settings files, the sample world). Real time with
// deadlines; nothing is measured.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace clienttest {

using Clock = std::chrono::steady_clock;

// A folder named prefix-<pid> in the temporary folder, removed with all it holds on
// destruction.
class TempHome {
public:
    explicit TempHome(const std::string& prefix)
        : path_(std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(path_);
    }
    ~TempHome()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The settings files of configDir into home/files/config, as the run command fills the
// client's data folder.
inline void CopyConfigInto(const std::filesystem::path& home, const std::filesystem::path& configDir)
{
    std::filesystem::create_directories(home / "files" / "config");
    for (const auto& entry : std::filesystem::directory_iterator(configDir))
        std::filesystem::copy_file(entry.path(), home / "files" / "config" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
}

// This process's environment with extra added. Without leak check, a sanitizer's leak
// check is off: the whole app keeps the system's font and GL libraries' memory to its end,
// so every run of it would otherwise end with code 1.
class ChildEnvironment {
public:
    explicit ChildEnvironment(const std::vector<std::string>& extra = {}, bool leakCheck = true)
    {
        for (char** e = environ; *e; ++e)
            if (leakCheck || std::strncmp(*e, "ASAN_OPTIONS=", 13) != 0)
                strings_.emplace_back(*e);
        if (!leakCheck) {
            const char* asan = getenv("ASAN_OPTIONS");
            strings_.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                               "detect_leaks=0");
        }
        strings_.insert(strings_.end(), extra.begin(), extra.end());
        for (std::string& e : strings_)
            pointers_.push_back(e.data());
        pointers_.push_back(nullptr);
    }
    char* const* envp() const { return pointers_.data(); }

private:
    std::vector<std::string> strings_;
    std::vector<char*> pointers_;
};

// The child's wait status once it ends; killed and reaped, nothing, when it is still
// running after limit.
inline std::optional<int> WaitForChild(pid_t child, std::chrono::seconds limit)
{
    int status = 0;
    const auto deadline = Clock::now() + limit;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            return std::nullopt;
        }
        usleep(50'000);
    }
    return status;
}

// The sample world written into folder by the make_sample_world program at maker, with
// the scramble settings the run command gives it.
inline void WriteSampleWorldFiles(const char* maker, const std::filesystem::path& scramble,
                                  const std::filesystem::path& folder)
{
    std::filesystem::create_directories(folder);
    const std::string scrambleText = scramble.string(), folderText = folder.string();
    const char* argv[] = {maker, "--scramble", scrambleText.c_str(), folderText.c_str(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, maker, nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    const std::optional<int> status = WaitForChild(pid, std::chrono::seconds(120));
    ASSERT_TRUE(status) << "make_sample_world did not end in time";
    ASSERT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "make_sample_world failed";
}

// The testserver program with its output on a pipe; stopped (and reaped) on destruction.
class TestServerProcess {
public:
    ~TestServerProcess()
    {
        if (pid > 0) {
            kill(pid, SIGTERM);
            WaitForChild(pid, std::chrono::seconds(3));
        }
        if (out >= 0)
            close(out);
    }
    // The program at path on a free port with the protocol settings file given, echoing the
    // screens' JSON it sends, then extra.
    bool Start(const char* path, const std::string& protocolSettings, const std::vector<std::string>& extra = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<const char*> argv = {path, "--port", "0", "--protocol-settings", protocolSettings.c_str(),
                                         "--echo-gui-json"};
        for (const std::string& arg : extra)
            argv.push_back(arg.c_str());
        argv.push_back(nullptr);
        const int failed = posix_spawn(&pid, path, &actions, nullptr, const_cast<char* const*>(argv.data()), environ);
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
    // The port it listens on, once it says so (0 when it does not).
    int ListeningPort()
    {
        const std::string listening = "testserver: listening on 127.0.0.1:";
        if (!WaitFor(listening, std::chrono::seconds(20)) || !WaitFor("\n", std::chrono::seconds(5)))
            return 0;
        return atoi(output.c_str() + output.find(listening) + listening.size());
    }

    std::string output;

private:
    pid_t pid = -1;
    int out = -1;
};

}  // namespace clienttest
