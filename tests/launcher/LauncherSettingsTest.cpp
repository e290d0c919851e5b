#include "app/launcher/LauncherSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "app/launcher/LauncherLog.h"
#include "tests/support/ScopedAppHome.h"

using namespace launcher;

namespace {

std::string ShippedText()
{
    std::ifstream in(LAUNCHER_CONFIG_FILE, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(LauncherSettings, TheShippedFileIsValidAndHoldsTheDefaultGameSettings)
{
    std::string error;
    const auto s = ParseLauncherSettings(ShippedText(), &error);
    ASSERT_TRUE(s) << error;
    EXPECT_EQ(s->clientToken.size(), 32u);
    EXPECT_EQ(nlohmann::json::parse(s->defaultSettingsJson).at("showspeakers"), true);
    EXPECT_EQ(s->links.size(), 3u);
}

// One key of the shipped file changed at a time: the file is refused.
TEST(LauncherSettings, UnsafeOrMalformedValuesAreRefused)
{
    const std::pair<const char*, nlohmann::json> cases[] = {
        {"primaryBaseAddress", "http://api.example.org/"},     // plain http off this machine
        {"backupBaseAddress", "https://api.example.org"},      // no closing '/'
        {"downloadBaseAddress", "ftp://127.0.0.1/"},
        {"clientToken", "00112233445566778899AABBCCDDEEFF"},   // upper case
        {"clientToken", "0011"},
        {"stallSeconds", 0},
        {"links", nlohmann::json::array({"https://a/", "https://b/"})},
        {"links", nlohmann::json::array({"https://a/", "https://b/", "javascript:x"})},
        {"defaultSettingsJson", "[1]"},
    };
    for (const auto& [key, value] : cases) {
        nlohmann::json j = nlohmann::json::parse(ShippedText());
        j[key] = value;
        std::string error;
        EXPECT_FALSE(ParseLauncherSettings(j.dump(), &error)) << key << " = " << value.dump();
        EXPECT_NE(error.find(key), std::string::npos) << error;
    }
    std::string error;
    EXPECT_FALSE(ParseLauncherSettings("not json", &error));
    EXPECT_EQ(error, "not JSON (it breaks off at byte 2)");
    EXPECT_FALSE(ParseLauncherSettings("[1]", &error));
    EXPECT_EQ(error, "not a JSON object");
}

// A file the launcher cannot use is the player's to mend: its path and what is wrong go
// out as an error (the client prints errors by default), not as a debug line. It is
// opened as every settings file is, so a link out of the data folder is refused.
TEST(LauncherSettings, ABrokenFileIsNamedWithItsFaultAsAnError)
{
    const testfiles::ScopedAppHome home(std::filesystem::temp_directory_path() /
                                        ("launcher-settings-" + std::to_string(getpid())));
    const std::filesystem::path outside = home.path().string() + "-outside.json";
    std::vector<std::string> errors, lines;
    SetLauncherErrorSink([&](const std::string& line) { errors.push_back(line); });
    SetLauncherLogSink([&](const std::string& line) { lines.push_back(line); });
    const std::string path = home.configFile("launcher.json").string();
    const std::string shipped = ShippedText();
    const struct {
        const char* text;  // null: no file
        const char* fault;
        bool link;  // the text is in a file outside, linked in
    } cases[] = {
        {"{\"primaryBaseAddress\": 5", "is broken: not JSON (it breaks off at byte 25)", false},
        {"{}", "is broken: primaryBaseAddress: missing or not text", false},
        {nullptr, "cannot be read", false},
        {shipped.c_str(), "is refused: it leads out of the data folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::filesystem::remove(path);
        if (c.link) {
            std::ofstream(outside) << c.text;
            std::filesystem::create_symlink(outside, path);
        } else if (c.text) {
            std::ofstream(path) << c.text;
        }
        errors.clear();
        EXPECT_FALSE(LoadLauncherSettings());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(path), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.fault), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("remove the file to take the shipped one") != std::string::npos,
                  c.text != nullptr && !c.link)
            << errors[0];
    }
    // The shipped file, in place, is read.
    std::filesystem::remove(path);
    std::ofstream(path) << shipped;
    EXPECT_TRUE(LoadLauncherSettings());
    EXPECT_TRUE(lines.empty()) << lines[0];
    SetLauncherErrorSink(nullptr);
    SetLauncherLogSink(nullptr);
    std::filesystem::remove(outside);
}

}  // namespace
