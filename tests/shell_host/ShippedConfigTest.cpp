// The shipped settings files in the data folder: copied when missing or when the
// shipped one is newer and the copy untouched; a copy the user changed is kept and
// the user is told that the shipped one differs.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/shell/host/ShippedConfig.h"

namespace fs = std::filesystem;

namespace {

class ShippedConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = fs::temp_directory_path() / ("shipped-config-" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "config");
        Write(shipped("protocol.json"), "{\"v\":1}");
        Write(shipped("stream_scramble.ini"), "a=1\n");
        Write(shipped("notes.txt"), "not a settings file");
    }
    void TearDown() override { fs::remove_all(root); }

    static void Write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::trunc) << text; }
    static std::string Read(const fs::path& p)
    {
        std::ifstream in(p);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Moves a file's time by seconds from now, so that "newer" does not hang on the clock.
    static void Age(const fs::path& p, int seconds)
    {
        fs::last_write_time(p, fs::file_time_type::clock::now() + std::chrono::seconds(seconds));
    }
    fs::path shipped(const std::string& name) const { return root / "config" / name; }
    fs::path installed(const std::string& name) const { return root / "home" / "files" / "config" / name; }
    std::vector<std::string> Install() const
    {
        return InstallShippedConfig(shipped("").string(), (root / "home" / "files" / "config").string());
    }
    static bool Says(const std::vector<std::string>& lines, const std::string& part)
    {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }
    fs::path root;
};

TEST_F(ShippedConfig, MissingFilesAreInstalledOnceThenLeftAlone)
{
    auto said = Install();
    EXPECT_EQ(Read(installed("protocol.json")), "{\"v\":1}");
    EXPECT_EQ(Read(installed("stream_scramble.ini")), "a=1\n");
    EXPECT_FALSE(fs::exists(installed("notes.txt")));
    EXPECT_TRUE(Says(said, "installed " + installed("protocol.json").string()));
    EXPECT_EQ(Install(), std::vector<std::string>{}) << "nothing to do, nothing said";
}

TEST_F(ShippedConfig, ANewerShippedFileReplacesAnUntouchedCopy)
{
    Install();
    Age(installed("protocol.json"), -60);
    Write(shipped("protocol.json"), "{\"v\":2}");
    auto said = Install();
    EXPECT_EQ(Read(installed("protocol.json")), "{\"v\":2}");
    EXPECT_TRUE(Says(said, "updated " + installed("protocol.json").string()));
}

TEST_F(ShippedConfig, AnOlderShippedFileDoesNotReplaceTheCopy)
{
    Install();
    Write(shipped("protocol.json"), "{\"v\":0}");
    Age(shipped("protocol.json"), -60);
    auto said = Install();
    EXPECT_EQ(Read(installed("protocol.json")), "{\"v\":1}");
    EXPECT_TRUE(Says(said, "newer than the shipped")) << testing::PrintToString(said);
}

TEST_F(ShippedConfig, TheUsersChangesAreKeptAndTheDifferenceIsSaid)
{
    Install();
    Write(installed("protocol.json"), "{\"v\":1,\"mine\":true}");
    Age(installed("protocol.json"), -60);
    Write(shipped("protocol.json"), "{\"v\":2}");  // and the shipped one is newer
    for (int run = 0; run < 2; ++run) {
        auto said = Install();
        EXPECT_EQ(Read(installed("protocol.json")), "{\"v\":1,\"mine\":true}");
        EXPECT_TRUE(Says(said, "kept your " + installed("protocol.json").string() + ": it differs from the shipped"))
            << testing::PrintToString(said);
    }
}

TEST_F(ShippedConfig, CopiesWithNoRecordAreKeptWhenTheyDiffer)
{
    // A data folder filled before the record existed, or with a damaged record.
    for (const char* record : {"", "not a record\n"}) {
        SCOPED_TRACE(record);
        fs::remove_all(root / "home");
        fs::create_directories(installed(""));
        Write(installed("protocol.json"), "{\"old\":1}");
        Write(installed("stream_scramble.ini"), "a=1\n");
        if (*record)
            Write(installed(".shipped"), record);
        Age(installed("protocol.json"), -60);
        auto said = Install();
        EXPECT_EQ(Read(installed("protocol.json")), "{\"old\":1}");
        EXPECT_TRUE(Says(said, "kept your")) << testing::PrintToString(said);
        EXPECT_EQ(Says(said, "damaged"), *record != '\0');
        // The same copy is recognised from now on: a newer shipped one replaces it.
        Age(installed("stream_scramble.ini"), -60);
        Write(shipped("stream_scramble.ini"), "a=2\n");
        Install();
        EXPECT_EQ(Read(installed("stream_scramble.ini")), "a=2\n");
        Write(shipped("stream_scramble.ini"), "a=1\n");
    }
}

}  // namespace
