#pragma once
// The sample world's time cycle (data/timecyc.json): our own light and sky colours for
// the 22 weathers at the eight times of day, generated from a few base rows so that noon
// is bright and blue and midnight dark; and its colour cycle (data/colorcycle.dat), a
// neutral filter for every weather and slot. Tests write both into the data folders of
// games they start; the sample world writes them with its other files. Header only, so that any
// test program can write it without linking the world generator.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

inline constexpr const char* kSampleTimeCyclePath = "data/timecyc.json";
inline constexpr const char* kSampleColourCyclePath = "data/colorcycle.dat";


namespace sample_time_cycle {

struct SampleSlotRow {
    int ambient[3], directional[3], skyTop[3], skyBottom[3], sunCore[3], cloud[3], water[4];
    int farClip, fogStart, sunSize;
};

// Slots start at 0, 5, 6, 7, 12, 19, 20 and 22 hours. The game's far clip is a third of
// FarClip (times the draw distance and 1.05) and fog starts at FogStart (times the draw
// distance): FogStart stays well inside the third.
constexpr SampleSlotRow kSampleSlotRows[8] = {
    {{18, 20, 34}, {28, 30, 48}, {6, 8, 22}, {16, 18, 36}, {0, 0, 0}, {20, 20, 30}, {10, 14, 30, 200}, 900, 150, 0},
    {{30, 30, 42}, {40, 40, 56}, {24, 28, 56}, {56, 52, 70}, {120, 90, 70}, {50, 50, 60}, {20, 30, 50, 200}, 1000, 170, 2},
    {{56, 52, 52}, {150, 120, 100}, {80, 100, 150}, {210, 150, 110}, {255, 170, 90}, {200, 150, 120}, {40, 60, 90, 200}, 1200, 200, 3},
    {{76, 76, 76}, {210, 200, 180}, {90, 130, 200}, {180, 190, 205}, {255, 220, 160}, {220, 210, 200}, {50, 80, 110, 200}, 1400, 230, 3},
    {{96, 96, 92}, {255, 250, 235}, {50, 110, 225}, {160, 200, 240}, {255, 255, 230}, {250, 250, 250}, {60, 100, 130, 200}, 1600, 260, 3},
    {{88, 78, 70}, {230, 190, 150}, {110, 100, 170}, {235, 160, 110}, {255, 180, 100}, {230, 170, 140}, {50, 70, 100, 200}, 1400, 230, 3},
    {{48, 44, 50}, {90, 70, 80}, {60, 44, 80}, {120, 80, 80}, {200, 90, 60}, {120, 90, 100}, {30, 40, 70, 200}, 1100, 180, 2},
    {{24, 24, 38}, {36, 36, 56}, {12, 14, 34}, {28, 28, 48}, {0, 0, 0}, {30, 30, 40}, {14, 18, 36, 200}, 900, 150, 0},
};

// How bright and how grey each of the first six weathers is (clear, cloudy, rain, fog,
// bright sun, storm); the others repeat clear.
struct SampleWeatherLook {
    float light, grey;
};
constexpr SampleWeatherLook kSampleWeatherLooks[6] = {
    {1.0f, 0.0f}, {0.85f, 0.5f}, {0.7f, 0.7f}, {0.9f, 0.8f}, {1.05f, 0.0f}, {0.55f, 0.8f},
};

inline void AppendSampleColour(std::string& out, const char* key, const int* c, int count, const SampleWeatherLook& look)
{
    out += "\"";
    out += key;
    out += "\":[";
    const float mean = (c[0] + c[1] + c[2]) / 3.0f;
    for (int i = 0; i < count; ++i) {
        float v = static_cast<float>(c[i]);
        if (i < 3)
            v = (v + (mean - v) * look.grey) * look.light;
        out += std::to_string(std::clamp(static_cast<int>(v), 0, 255));
        out += i + 1 < count ? "," : "],";
    }
}

}  // namespace sample_time_cycle

// The whole file's text.
inline std::string SampleTimeCycle_Json()
{
    using namespace sample_time_cycle;
    std::string out = "[\n";
    for (int w = 0; w < 22; ++w) {
        const SampleWeatherLook& look = kSampleWeatherLooks[w < 6 ? w : 0];
        const bool foggy = w == 3;
        out += " [\n";
        for (int s = 0; s < 8; ++s) {
            const SampleSlotRow& r = kSampleSlotRows[s];
            out += "  {";
            AppendSampleColour(out, "AmbientRGB", r.ambient, 3, look);
            AppendSampleColour(out, "AmbientPhysicalRGB", r.ambient, 3, look);
            AppendSampleColour(out, "DirectionalRGB", r.directional, 3, look);
            AppendSampleColour(out, "SkyTopRGB", r.skyTop, 3, look);
            AppendSampleColour(out, "SkyBottomRGB", r.skyBottom, 3, look);
            AppendSampleColour(out, "SunCoreRGB", r.sunCore, 3, look);
            AppendSampleColour(out, "SunCoronaRGB", r.sunCore, 3, look);
            AppendSampleColour(out, "CloudRGB", r.cloud, 3, look);
            AppendSampleColour(out, "FluffyBottomRGB", r.cloud, 3, look);
            AppendSampleColour(out, "WaterRGBA", r.water, 4, look);
            const int neutral[4] = {0, 128, 128, 128};
            AppendSampleColour(out, "PostFX1ARGB", neutral, 4, kSampleWeatherLooks[0]);
            AppendSampleColour(out, "PostFX2ARGB", neutral, 4, kSampleWeatherLooks[0]);
            char tail[256];
            std::snprintf(tail, sizeof tail,
                          "\"SunSize\":%d,\"SpriteSize\":1,\"SpriteBrght\":1,\"Shad\":%d,\"LightShad\":%d,"
                          "\"PoleShad\":%d,\"FarClip\":%d,\"FogStart\":%d,\"LightGnd\":1}",
                          r.sunSize, s == 0 || s == 7 ? 60 : 160, 80, 100, foggy ? r.farClip / 3 : r.farClip,
                          foggy ? 40 : r.fogStart);
            out += tail;
            out += s < 7 ? ",\n" : "\n";
        }
        out += w < 21 ? " ],\n" : " ]\n";
    }
    out += "]\n";
    return out;
}

// The colour cycle's 176 lines: 1.5 on each row's own channel, which the reader's division
// by 1.5 turns into the identity filter.
inline std::string SampleColourCycle_Text()
{
    std::string out;
    for (int line = 0; line < 176; ++line)
        out += "1.5 0 0 0  0 1.5 0 0  0 0 1.5 0\n";
    return out;
}

// Writes both as <dataFolder>/data/timecyc.json and <dataFolder>/data/colorcycle.dat
// (folders made); false when either cannot be written.
inline bool SampleTimeCycle_Write(const std::string& dataFolder)
{
    const std::filesystem::path root(dataFolder);
    std::error_code ec;
    std::filesystem::create_directories(root / "data", ec);
    bool written = true;
    for (const auto& [path, text] : {std::pair<const char*, std::string>{kSampleTimeCyclePath, SampleTimeCycle_Json()},
                                     std::pair<const char*, std::string>{kSampleColourCyclePath, SampleColourCycle_Text()}}) {
        std::ofstream out(root / path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        written = written && static_cast<bool>(out);
    }
    return written;
}
