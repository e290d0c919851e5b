#pragma once
// The sample world in a test data folder, written with the run command's scramble settings;
// the stores it loads into and their release are in SampleWorldStores.h.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "src/core/StreamScramble.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/SampleWorldStores.h"
#include "tools/worldgen/SampleWorld.h"

// The world's files, written once for the program into a folder of its own: writing them
// compresses the archives again, which cost a test about two seconds under the sanitizers.
struct SampleWorldFiles {
    ~SampleWorldFiles()
    {
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
    std::string path;
    std::string builtFor;
};

// Writes the world into data and loads the scramble settings it was written with. Callers
// wrap it in ASSERT_NO_FATAL_FAILURE.
inline void WriteSampleWorld(TempDataDir& data)
{
    const std::string ini = GAME_SOURCE_DIR "/config/stream_scramble.ini";
    std::ifstream in(ini, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    data.Write("config/stream_scramble.ini", text.str());
    ASSERT_TRUE(StreamScramble_LoadSettings("config/stream_scramble.ini"));
    // The generator's output depends only on the scramble settings (the world test checks
    // that it is the same on every run): a program builds and writes it once and copies the
    // files for each test.
    static SampleWorldFiles files;
    if (files.path.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "sample-world-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        files.path = pattern;
    }
    if (files.builtFor != text.str()) {
        files.builtFor.clear();
        std::filesystem::remove_all(files.path);
        std::filesystem::create_directories(files.path);
        StreamScrambleSettings scramble{};
        ASSERT_TRUE(Worldgen_ReadScrambleSettings(ini, &scramble));
        SampleWorld world;
        ASSERT_TRUE(SampleWorld_Build(scramble, &world));
        ASSERT_TRUE(SampleWorld_Write(world, files.path));
        files.builtFor = text.str();
    }
    std::filesystem::copy(files.path, data.Path(),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}
