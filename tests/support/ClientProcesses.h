#pragma once
// For tests that run the client program beside themselves: a data folder of its own, filled
// as the run command fills it, and the environment the child gets.

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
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

}  // namespace clienttest
