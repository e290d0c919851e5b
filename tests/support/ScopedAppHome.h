#pragma once
// An app folder (KESTREL_DATA_HOME) of the test's own while alive: made empty at the
// given path, removed afterwards, and the previous setting put back. The app's settings
// files are then read from files/config/ under it.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace testfiles {

class ScopedAppHome {
public:
    explicit ScopedAppHome(std::filesystem::path path) : path_(std::move(path))
    {
        if (const char* old = std::getenv("KESTREL_DATA_HOME"))
            previous_ = old;
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_ / "files" / "config");
        setenv("KESTREL_DATA_HOME", path_.c_str(), 1);
    }
    ~ScopedAppHome()
    {
        if (previous_)
            setenv("KESTREL_DATA_HOME", previous_->c_str(), 1);
        else
            unsetenv("KESTREL_DATA_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScopedAppHome(const ScopedAppHome&) = delete;
    ScopedAppHome& operator=(const ScopedAppHome&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path configFile(const std::string& name) const { return path_ / "files" / "config" / name; }

private:
    std::filesystem::path path_;
    std::optional<std::string> previous_;
};

}  // namespace testfiles
