#include "app/launcher/LauncherSettings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iterator>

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
    EXPECT_FALSE(ParseLauncherSettings("not json"));
}

}  // namespace
