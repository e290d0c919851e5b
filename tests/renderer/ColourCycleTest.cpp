// The colour cycle: line conversion, the file's refusals, and the weather blend.
#include "src/renderer/ColourCycle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/FileMgr.h"
#include "tests/support/TestFiles.h"

namespace {

std::string gColourCycleLog;
void CaptureColourCycleLog(const char* text) { gColourCycleLog += text; }

TEST(ColourCycleTest, LinesAreAdjustedAndDividedAsStored)
{
    struct Case {
        const char* line;
        float expected[12];
    } const cases[] = {
        // A heavy red row: its offset lowered by (2 - 1.7) x 0.13, then all / 1.5.
        {"2 0 0 1 0 1.5 0 0 0 0 1.5 0",
         {1.3333334f, 0, 0, 0.6406667f, 0, 1, 0, 0, 0, 0, 1, 0}},
        // Missing numbers keep the identity's, which are divided all the same.
        {"1.5 0 0 0", {1, 0, 0, 0, 0, 1.0f / 1.5f, 0, 0, 0, 0, 1.0f / 1.5f, 0}},
        {"", {1.0f / 1.5f, 0, 0, 0, 0, 1.0f / 1.5f, 0, 0, 0, 0, 1.0f / 1.5f, 0}},
    };
    for (const Case& c : cases) {
        float out[12];
        ColourCycle_ParseLine(c.line, out);
        for (int i = 0; i < 12; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << c.line << " value " << i;
    }
}

TEST(ColourCycleTest, AMissingFileLeavesTheIdentityAShortOneIsRefusedAndTheFilterBlendsTheWeathers)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("colourcycle_test_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "data");
    Skel_SetDataDirectory(folder.c_str());
    CFileManager::Initialise();
    DebugLog_SetSink(CaptureColourCycleLog);

    // Weather w, slot s: red weight 1.5 x (w + 1) / 100 + s, so entries tell where they went.
    auto file = [](int lines) {
        std::string text;
        for (int i = 0; i < lines; ++i) {
            const int w = i / 8, s = i % 8;
            text += std::to_string(1.5 * (w + 1) / 100.0 + s) + ", 0 0 0  0 1.5 0 0  0 0 1.5 0\r\n";
        }
        return text;
    };
    struct Case {
        const char* name;
        bool present;
        int lines;
        bool loads;
        const char* logged;
    } const cases[] = {
        {"missing", false, 0, true, "[Debug]: colour cycle: data/colorcycle.dat is missing"},
        {"short", true, 175, false, "[Error]: colour cycle: data/colorcycle.dat holds 175 of its 176 lines"},
        {"whole", true, 176, true, nullptr},
    };
    for (const Case& c : cases) {
        gColourCycleLog.clear();
        std::filesystem::remove(folder / "data" / "colorcycle.dat");
        if (c.present)
            testfiles::WriteFile(folder / "data" / "colorcycle.dat", file(c.lines));
        EXPECT_EQ(LoadColourCycle(), c.loads) << c.name;
        if (c.logged) {
            // One line of its own (the file layer may trace its search besides).
            const size_t at = gColourCycleLog.find(c.logged);
            EXPECT_NE(at, std::string::npos) << c.name << ": " << gColourCycleLog;
            EXPECT_EQ(gColourCycleLog.find("colour cycle", at + std::strlen(c.logged)), std::string::npos) << c.name;
        }
        if (!c.present) {
            // Without the file every filter is the identity, undivided.
            const float identity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(ColourCycle_GetEntry(7, 21)[i], identity[i]) << i;
        }
    }
    ASSERT_NE(ColourCycle_GetEntry(3, 21), nullptr);
    EXPECT_NEAR(ColourCycle_GetEntry(3, 21)[0], (1.5f * 22 / 100 + 3) / 1.5f, 1e-5f);
    EXPECT_EQ(ColourCycle_GetEntry(8, 0), nullptr);
    EXPECT_EQ(ColourCycle_GetEntry(0, 22), nullptr);

    // Slots 0 and 1 weigh 0.96 and 0.04; the interpolation mixes the two weathers.
    float filter[12];
    const float w0 = 0.96f * (0.015f / 1.5f) + 0.04f * ((0.015f + 1) / 1.5f);
    const float w5 = 0.96f * (0.09f / 1.5f) + 0.04f * ((0.09f + 1) / 1.5f);
    ColourCycle_FilterFor(0, 5, 0.0f, filter);
    EXPECT_NEAR(filter[0], w0, 1e-5f);
    ColourCycle_FilterFor(0, 5, 1.0f, filter);
    EXPECT_NEAR(filter[0], w5, 1e-5f);
    ColourCycle_FilterFor(0, 5, 0.25f, filter);
    EXPECT_NEAR(filter[0], 0.75f * w0 + 0.25f * w5, 1e-5f);
    EXPECT_NEAR(filter[5], 1.0f, 1e-5f);

    // Back to the identity the game starts with.
    std::filesystem::remove(folder / "data" / "colorcycle.dat");
    LoadColourCycle();
    DebugLog_SetSink(nullptr);
    Skel_SetDataDirectory("");
    CFileManager::Initialise();
    std::filesystem::remove_all(folder);
}

}  // namespace
