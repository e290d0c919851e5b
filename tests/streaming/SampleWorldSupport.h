#pragma once
// The sample world in a test data folder, the build's copy written with the run command's
// scramble settings; the stores it loads into and their release are in SampleWorldStores.h.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "src/core/StreamScramble.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/SampleWorldStores.h"
#include "tests/support/SampleWorldFiles.h"
#include "tools/worldgen/SampleWorld.h"

// Copies the world into data and loads the scramble settings it was written with. Callers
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
    // that it is the same on every run): the build writes it once with these.
    ASSERT_TRUE(CopySampleWorldFiles(data.Path())) << "no sample world in " SAMPLE_WORLD_FILES_DIR;
}
