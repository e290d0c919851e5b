#pragma once
// The sample world in a test data folder, written with the run command's scramble settings;
// the stores it loads into and their release are in SampleWorldStores.h.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "src/core/StreamScramble.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/SampleWorldStores.h"
#include "tools/worldgen/SampleWorld.h"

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
    // that it is the same on every run): a program builds it once and writes it for each test.
    static SampleWorld world;
    static std::string builtFor;
    static bool built = false;
    if (!built || builtFor != text.str()) {
        StreamScrambleSettings scramble{};
        ASSERT_TRUE(Worldgen_ReadScrambleSettings(ini, &scramble));
        SampleWorld fresh;
        ASSERT_TRUE(SampleWorld_Build(scramble, &fresh));
        world = std::move(fresh);
        builtFor = text.str();
        built = true;
    }
    ASSERT_TRUE(SampleWorld_Write(world, data.Path()));
}
