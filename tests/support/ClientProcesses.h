#pragma once
// For tests that run the client program beside themselves: a data folder of its own, filled
// as the run command fills it, the environment the child gets, and the running child.

#include <fcntl.h>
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

// A program running beside the test, its standard output in a file (none: thrown away)
// and its standard error thrown away; killed and reaped on destruction if still running.
class RunningProgram {
public:
    RunningProgram(const std::vector<const char*>& argv, const std::string& outputPath,
                   const ChildEnvironment& environment)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.empty() ? "/dev/null" : outputPath.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<const char*> args = argv;
        if (args.empty() || args.back() != nullptr)
            args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &actions, nullptr, const_cast<char* const*>(args.data()),
                        environment.envp()) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~RunningProgram()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    bool started() const { return pid_ > 0; }
    void signal(int number) const
    {
        if (pid_ > 0 && !exited_)
            kill(pid_, number);
    }
    // Its wait status when it has ended by now; nothing while it runs.
    std::optional<int> exitStatus()
    {
        int status = 0;
        if (pid_ > 0 && !exited_ && waitpid(pid_, &status, WNOHANG) == pid_) {
            exited_ = true;
            status_ = status;
        }
        return exited_ ? status_ : std::nullopt;
    }
    // Its wait status once it has ended; nothing while it still runs when the limit passes
    // (the limit only ends a hang: it is then killed).
    std::optional<int> waitForExit(std::chrono::seconds limit)
    {
        if (pid_ <= 0)
            return std::nullopt;
        const auto deadline = std::chrono::steady_clock::now() + limit;
        int status = 0;
        while (!exited_) {
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                status_ = status;
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                exited_ = true;
                return std::nullopt;
            }
            usleep(20'000);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    bool exited_ = false;
    std::optional<int> status_;
};

}  // namespace clienttest
