/*
 * Checks which folder ApplicationSupportDirectory picks under different environments and that it
 * creates it. Each FolderCase holds paths relative to a temporary folder made for that test; Under
 * makes them absolute, and three ScopedEnv objects hold them in the environment while the body
 * runs. They go out of scope before TearDown removes the folder.
 */
#include "platform/foundation/Folders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

// Sets or clears environment variables for one test and puts them back after it.
class ScopedEnv {
public:
    // A missing value unsets the variable, while an empty string sets it to empty; the cases test
    // both. The name pointer is kept, not copied, so it must outlive the object.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name)
    {
        // Copied at once, because setenv may invalidate the pointer getenv returned.
        if (const char* old = getenv(name))
            old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct FolderCase {
    const char* label;
    std::optional<std::string> own;   // KESTREL_DATA_HOME, under the temp folder
    std::optional<std::string> xdg;   // XDG_DATA_HOME, under the temp folder unless relative
    bool xdgRelative;
    const char* expected;             // under the temp folder
};

// Keeps test names short and readable where the case is printed.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.label; }

class FoldersTest : public ::testing::TestWithParam<FolderCase> {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/folders-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp_ = pattern;
    }
    void TearDown() override { fs::remove_all(tmp_); }
    std::string tmp_;
};

std::optional<std::string> Under(const std::string& tmp, const std::optional<std::string>& relative, bool keep)
{
    if (!relative)
        return std::nullopt;
    // An empty value stays empty instead of becoming the temporary folder and a slash. With keep
    // set, relative/xdg stays relative.
    return keep || relative->empty() ? *relative : tmp + "/" + *relative;
}

}  // namespace

TEST_P(FoldersTest, SupportFolderFollowsTheEnvironmentAndIsCreated)
{
    const FolderCase& c = GetParam();
    // HOME is set in each case, so the fallback cannot touch the real home folder.
    ScopedEnv home("HOME", tmp_ + "/home");
    ScopedEnv own("KESTREL_DATA_HOME", Under(tmp_, c.own, false));
    ScopedEnv xdg("XDG_DATA_HOME", Under(tmp_, c.xdg, c.xdgRelative));

    const std::string folder = foundation::ApplicationSupportDirectory();
    EXPECT_EQ(folder, tmp_ + "/" + c.expected);
    struct stat status {};
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    // The mask drops the file type bits, leaving access for the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    // A second call finds the folder already there.
    EXPECT_EQ(foundation::ApplicationSupportDirectory(), folder);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, FoldersTest,
    ::testing::Values(
        FolderCase{"OwnVariableWins", "own/data", "xdg", false, "own/data"},
        FolderCase{"OwnVariableLosesTrailingSlashes", "own//", std::nullopt, false, "own"},
        FolderCase{"XdgDataHome", std::nullopt, "xdg", false, "xdg/kestrel-vale"},
        FolderCase{"EmptyOwnVariableIsIgnored", "", "xdg", false, "xdg/kestrel-vale"},
        FolderCase{"RelativeXdgIsIgnored", std::nullopt, "relative/xdg", true, "home/.local/share/kestrel-vale"},
        FolderCase{"EmptyXdgIsIgnored", std::nullopt, "", false, "home/.local/share/kestrel-vale"},
        FolderCase{"HomeFallback", std::nullopt, std::nullopt, false, "home/.local/share/kestrel-vale"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.label); });
