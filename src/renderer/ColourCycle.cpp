// The colour cycle.
#include "src/renderer/ColourCycle.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "src/core/DebugLog.h"
#include "src/renderer/Weather.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"

namespace {

constexpr int32_t kColourCycleSlots = 8;
constexpr int32_t kColourCycleWeathers = 22;
constexpr float kColourCycleIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};

float gColourCycle[kColourCycleSlots][kColourCycleWeathers][12];

void ColourCycleFillIdentity()
{
    for (auto& slot : gColourCycle)
        for (auto& entry : slot)
            std::copy(std::begin(kColourCycleIdentity), std::end(kColourCycleIdentity), entry);
}

// The identity until the file is read.
struct ColourCycleDefaults {
    // Runs during static initialisation, so ColourCycle_GetEntry and ColourCycle_FilterFor have
    // the identity to give even if LoadColourCycle is never called; the bare array would hold
    // zeros.
    ColourCycleDefaults() { ColourCycleFillIdentity(); }
} gColourCycleDefaults;

}  // namespace

void ColourCycle_ParseLine(const char* line, float out[12])
{
    // sscanf stops at the first field it cannot read and leaves the rest untouched, so a short or
    // null line still yields twelve defined values. These are divided below as well: an identity 1
    // comes out as 0.667.
    std::copy(std::begin(kColourCycleIdentity), std::end(kColourCycleIdentity), out);
    if (line)
        std::sscanf(line, "%f %f %f %f %f %f %f %f %f %f %f %f", &out[0], &out[1], &out[2], &out[3], &out[4],
                    &out[5], &out[6], &out[7], &out[8], &out[9], &out[10], &out[11]);
    for (int row = 0; row < 3; ++row) {
        float* r = out + row * 4;
        // Weights 0.8, 0.7 and 0.5 sum to 2.0, so the offset falls by 0.3 x 0.13 = 0.039, before
        // the division.
        const float sum = r[0] + r[1] + r[2];
        if (sum > 1.7f)
            r[3] -= (sum - 1.7f) * 0.13f;
    }
    for (int i = 0; i < 12; ++i)
        out[i] /= 1.5f;
}

bool LoadColourCycle()
{
    // A repeated load starts clean, so entries past the end of a short file do not keep an earlier
    // load's values.
    ColourCycleFillIdentity();
    CFileManager::SetDir("");
    const int32_t handle = CFileManager::OpenFile("data/colorcycle.dat", "r");
    if (!handle) {
        DebugLog("[Debug]: colour cycle: data/colorcycle.dat is missing; the colour filter stays the identity\n");
        return true;
    }
    int32_t read = 0;
    for (; read < kColourCycleLines; ++read) {
        const char* line = CFileLoader::ReadDataLine(handle);
        if (!line)
            break;
        ColourCycle_ParseLine(line, gColourCycle[read % kColourCycleSlots][read / kColourCycleSlots]);
    }
    CFileManager::CloseFile(handle);
    if (read < kColourCycleLines) {
        DebugLog("[Error]: colour cycle: data/colorcycle.dat holds %d of its %d lines\n", read, kColourCycleLines);
        return false;
    }
    return true;
}

const float* ColourCycle_GetEntry(int32_t slot, int32_t weather)
{
    if (slot < 0 || slot >= kColourCycleSlots || weather < 0 || weather >= kColourCycleWeathers)
        return nullptr;
    return gColourCycle[slot][weather];
}

void ColourCycle_FilterFor(int32_t oldWeather, int32_t newWeather, float interpolation, float out[12])
{
    // Out-of-range weathers take the nearest valid one here, where ColourCycle_GetEntry gives
    // null.
    const int32_t o = std::clamp(oldWeather, 0, kColourCycleWeathers - 1);
    const int32_t n = std::clamp(newWeather, 0, kColourCycleWeathers - 1);
    const float u = std::clamp(interpolation, 0.0f, 1.0f);
    // The four shares sum to 1: at u = 0.25 they are 0.72 and 0.03 for the old weather, 0.24 and
    // 0.01 for the new.
    for (int i = 0; i < 12; ++i)
        out[i] = (1.0f - u) * (0.96f * gColourCycle[0][o][i] + 0.04f * gColourCycle[1][o][i]) +
                 u * (0.96f * gColourCycle[0][n][i] + 0.04f * gColourCycle[1][n][i]);
}

void ColourCycle_GetFilter(float out[12])
{
    ColourCycle_FilterFor(CWeather::OldWeatherType, CWeather::NewWeatherType, CWeather::InterpolationValue, out);
}
