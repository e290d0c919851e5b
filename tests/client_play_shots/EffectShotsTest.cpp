// The client program's pictures of the world's effects against the testserver program:
// the water east of the town (and the town seen in it with the reflections on), the buoy
// afloat in it and dimmer by night, the smoke and dust of the driven car, the idling car's exhaust and the drive
// off at night, no exhaust from a parked car nobody sits in, a bike's rider in sight over its
// exhaust, and the rain's streaks. Each is compared with the same view without the effect
// (the setting off, or a data folder that lacks it: a plain file in the data folder takes
// the place of the archive's entry), so what differs is the effect's doing; a running
// player's dust at 1280 x 720, a parked car's flashing headlight's pool on the road, and the
// exhaust's last puffs faded to nothing by the end of their lives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleEffects.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace clientruns;

// A plain file in the data folder's data folder (the sample world's "data", which the
// case-blind lookup of "DATA" finds) is read before the archive's entry.
void WritePlainDataFile(const std::filesystem::path& home, const char* name, const std::string& text)
{
    std::filesystem::create_directories(home / "files" / "data");
    std::ofstream(home / "files" / "data" / name, std::ios::binary) << text;
}

// The camera over the town's eastern edge at noon, looking east over the shore.
void ShootShore(const std::filesystem::path& home, const std::string& name, ShotImage* out)
{
    TestServerProcess server;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartServer(server, {"--hour", "12", "--weather", "0", "--camera", "120,0,40,320,0,0"}, &port));
    *out = ShotOnceSpawned(home, port, name, 320, 180, "", "placed");
    KeepBesideProgram((home / (name + ".png")).string());
    ASSERT_NE(*out, nullptr);
}

// Beyond the town's last ground tile the view shows the water's blue where, without the
// water file, the cleared horizon shows; the town's ground in front looks the same.
TEST(EffectShots, TheWaterLiesBeyondTheTownsEasternEdge)
{
    const clienttest::TempHome temp{"client-water-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    ShotImage wet{nullptr, free}, dry{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootShore(home, "shore", &wet));
    WritePlainDataFile(home, "water.dat", "# no water\n");
    ASSERT_NO_FATAL_FAILURE(ShootShore(home, "dry-shore", &dry));

    // The sea: between the horizon and the ground's far edge, clear of the HUD; the
    // ground: the bottom rows. Water is a deep blue, darker than the noon sky that shows
    // below the horizon without it.
    const auto water = [](const unsigned char* p) { return p[2] > p[0] + 60 && p[0] < 110 && p[2] < 200; };
    constexpr Box kSea = {60, 80, 240, 135};
    constexpr int kGround[4] = {60, 162, 240, 178};
    constexpr int kSeaPixels = (kSea.x1 - kSea.x0) * (kSea.y1 - kSea.y0);
    const int seaWet = CountPixels(wet.get(), 320, kSea, water).count;
    const int seaDry = CountPixels(dry.get(), 320, kSea, water).count;
    EXPECT_GT(seaWet, kSeaPixels * 9 / 10) << "the water over the sea";
    EXPECT_LT(seaDry, kSeaPixels / 20) << "without the water file the sky shows";
    int groundDifferent = 0;
    for (int y = kGround[1]; y < kGround[3]; ++y)
        for (int x = kGround[0]; x < kGround[2]; ++x) {
            const size_t i = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            int d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(int(wet.get()[i + c]) - int(dry.get()[i + c]));
            groundDifferent += d > 30;
        }
    EXPECT_LT(groundDifferent, 300) << "the town's ground is no water";
}

// The sample world's buoy, placed in the sea with its middle at the water's level, is an
// object near the player swimming beside it: it floats. Seen from a camera just above the
// water, its orange stands out of the sea two seconds after the camera shows it; an
// object the water did not hold up would have fallen through the bottomless sea by then.
TEST(EffectShots, TheBuoyFloatsInTheSea)
{
    const std::string spawn = "20," + std::to_string(kSampleWorldBuoyX + 10.0f) + ",6,1,90";
    const std::string camera = std::to_string(kSampleWorldBuoyX + 8.0f) + "," + std::to_string(kSampleWorldBuoyY - 6.0f) +
                               ",2," + std::to_string(kSampleWorldBuoyX) + "," + std::to_string(kSampleWorldBuoyY) + ",0";
    ClientRun run{"client-buoy-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", spawn, "--camera", camera}));
    const std::string path = run.File("buoy.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("buoy", "1 wait placed 3600\n+120 shot " + path + "\n+1 quit\n"));
    KeepBesideProgram(path);
    const ShotImage shot = LoadShot(path);
    ASSERT_NE(shot, nullptr);
    const auto orange = [](const unsigned char* p) { return p[0] > 170 && p[1] > 40 && p[1] < p[0] - 70 && p[2] < 60; };
    // The middle of the picture, clear of the HUD's own orange and red.
    EXPECT_GT(CountPixels(shot.get(), 320, {100, 50, 240, 150}, orange).count, 100) << "no buoy in the picture";
}

// The buoy seen as the floating test sees it, at noon and at midnight: by night it is
// dimmer than by noon, as the town round it is (the building pipeline blends its colours
// to its night colours). Its pixels are the orange ones of the noon picture's middle; at
// night the same many brightest pixels about them are less red than they were at noon.
// Without night colours it glowed at full orange by night, brighter than the lit noon one.
TEST(EffectShots, TheBuoyIsDimmerAtNightThanAtNoon)
{
    const std::string spawn = "20," + std::to_string(kSampleWorldBuoyX + 10.0f) + ",6,1,90";
    const std::string camera = std::to_string(kSampleWorldBuoyX + 8.0f) + "," + std::to_string(kSampleWorldBuoyY - 6.0f) +
                               ",2," + std::to_string(kSampleWorldBuoyX) + "," + std::to_string(kSampleWorldBuoyY) + ",0";
    std::vector<ShotImage> shots;
    for (int night = 0; night < 2; ++night) {
        ClientRun run{night ? "client-buoy-night-test" : "client-buoy-noon-test"};
        ASSERT_NO_FATAL_FAILURE(
            run.Start({"--hour", night ? "0" : "12", "--weather", "0", "--spawn", spawn, "--camera", camera}));
        const std::string path = run.File("buoy.png");
        ASSERT_NO_FATAL_FAILURE(run.Play("buoy", "1 wait placed 3600\n+120 shot " + path + "\n+1 quit\n"));
        KeepShot(path, night ? "buoy-night.png" : "buoy-noon.png");
        shots.push_back(LoadShot(path));
        ASSERT_NE(shots.back(), nullptr);
    }
    const auto orange = [](const unsigned char* p) { return p[0] > 170 && p[1] > 40 && p[1] < p[0] - 70 && p[2] < 60; };
    constexpr Box kMiddle = {100, 50, 240, 150};
    const Pixels noon = CountPixels(shots[0].get(), 320, kMiddle, orange);
    ASSERT_GT(noon.count, 100) << "no buoy in the noon picture";
    // The red of the noon buoy, and of as many of the reddest pixels about it at night.
    const auto reds = [&](const ShotImage& shot, bool onlyOrange) {
        std::vector<int> r;
        for (int y = std::max(noon.minY - 10, 0); y <= std::min(noon.maxY + 10, 179); ++y)
            for (int x = std::max(noon.minX - 10, 0); x <= std::min(noon.maxX + 10, 319); ++x) {
                const unsigned char* p = shot.get() + (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
                if (!onlyOrange || orange(p))
                    r.push_back(p[0]);
            }
        std::sort(r.rbegin(), r.rend());
        r.resize(std::min(r.size(), static_cast<size_t>(noon.count)));
        double sum = 0.0;
        for (int v : r)
            sum += v;
        return sum / static_cast<double>(r.size());
    };
    const double noonRed = reds(shots[0], true), nightRed = reds(shots[1], false);
    EXPECT_LT(nightRed, noonRed * 0.6) << "the buoy's red at night " << nightRed << ", at noon " << noonRed;
}

// The settings the game starts with but for "refl".
std::string ReflectionSettings(int reflection)
{
    return "{\"dd\":1,\"res\":100,\"ssaa\":false,\"effect\":1,\"refl\":" + std::to_string(reflection) +
           ",\"fps\":30,\"shad\":0,\"carcontrols\":0,\"water\":1,\"camSensX\":1,\"camSensY\":1}";
}

// The camera over the sea east of the town at noon, low, looking back west at the town.
void ShootTownFromTheSea(const std::filesystem::path& home, const std::string& name, int reflection,
                         ShotImage* out)
{
    TestServerProcess server;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(
        StartServer(server, {"--hour", "12", "--weather", "0", "--camera", "320,0,6,150,0,2"}, &port));
    *out = ShotOnceSpawned(home, port, name, 320, 180, ReflectionSettings(reflection), "placed");
    KeepBesideProgram((home / (name + ".png")).string());
    ASSERT_NE(*out, nullptr);
}

// Seen from the sea, the middle block's glass tower stands over the shore. With the water's
// reflection on ("refl" 2, and 3 with the refraction) the water just below the shore is
// darker under the tower (the tower seen in it) than under the open sky beside it, and
// the open water brighter than the plain water (the noon sky seen in it); with "refl" 0
// the water is the same under the tower as beside it.
TEST(EffectShots, TheTownIsSeenInTheWaterWithTheReflectionsOn)
{
    const clienttest::TempHome temp{"client-water-reflection-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    // Rows of water just below the shore; columns under the tower and under open sky.
    constexpr int kUnderTower[4] = {130, 98, 148, 114};
    constexpr int kUnderSky[4] = {60, 98, 110, 114};
    ShotImage plain{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootTownFromTheSea(home, "sea-plain", 0, &plain));
    const double plainTower =
        MeanBrightness(plain.get(), kUnderTower[0], kUnderTower[1], kUnderTower[2], kUnderTower[3]);
    const double plainSky = MeanBrightness(plain.get(), kUnderSky[0], kUnderSky[1], kUnderSky[2], kUnderSky[3]);
    EXPECT_NEAR(plainTower, plainSky, 3.0) << "plain water all along the shore";
    for (int reflection : {2, 3}) {
        SCOPED_TRACE(reflection);
        ShotImage mirrored{nullptr, free};
        ASSERT_NO_FATAL_FAILURE(
            ShootTownFromTheSea(home, "sea-reflection" + std::to_string(reflection), reflection, &mirrored));
        const double tower =
            MeanBrightness(mirrored.get(), kUnderTower[0], kUnderTower[1], kUnderTower[2], kUnderTower[3]);
        const double sky = MeanBrightness(mirrored.get(), kUnderSky[0], kUnderSky[1], kUnderSky[2], kUnderSky[3]);
        EXPECT_LT(tower, sky - 6.0) << "the tower in the water";
        EXPECT_GT(sky, plainSky + 12.0) << "the sky in the water";
    }
}

// The default start's driver, seated in the sample car on the square at the hour (clear),
// seen by the chase view from behind the car; the script's steps after the seat, then a shot.
void ShootSeated(const std::filesystem::path& home, const std::string& name, const char* hour,
                 const std::string& steps, ShotImage* out)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", hour, "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                              "400,3,-20,1,0,0"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    const std::string path = (home / name).string();
    const std::string script = (home / (name + ".txt")).string();
    std::ofstream(script) << "1 wait seated 3600\n" << steps << " shot " << path << "\n+1 quit\n";
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script));
    KeepBesideProgram(path);
    *out = LoadShot(path);
    ASSERT_NE(*out, nullptr);
}

// The driver drives north at noon at full throttle: beside the car's rear wheels the shot
// shows the exhaust's and the tyres' smoke, where without the particle kinds' file the dark
// street shows.
void ShootDriving(const std::filesystem::path& home, const std::string& name, ShotImage* out)
{
    ShootSeated(home, name, "12", "+60 key W 200\n+40", out);
}

TEST(EffectShots, TheDrivenCarLeavesExhaustSmokeAndWheelDustBehind)
{
    const clienttest::TempHome temp{"client-car-smoke-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    ShotImage smoke{nullptr, free}, clean{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootDriving(home, "driving.png", &smoke));
    WritePlainDataFile(home, "PARTICLE.CFG", ";no kinds\n;the end\n");
    ASSERT_NO_FATAL_FAILURE(ShootDriving(home, "driving-clean.png", &clean));

    // Light grey: every channel well above the street's dark grey and close to the others,
    // over the street left and right of the car's rear (the car's own pale paint between).
    const auto smoky = [](const unsigned char* p) {
        const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
        return lo > 120 && hi - lo < 30;
    };
    constexpr Box kBeside[2] = {{60, 115, 120, 150}, {205, 115, 260, 150}};
    int withSmoke = 0, without = 0;
    for (const Box& box : kBeside) {
        withSmoke += CountPixels(smoke.get(), 320, box, smoky).count;
        without += CountPixels(clean.get(), 320, box, smoky).count;
    }
    EXPECT_GT(withSmoke, without + 300) << "smoke and dust around the car";
}

// At 22:00 and at 23:00 the idling car's exhaust smoke is grey smoke in the night's dim
// light: behind the car it lightens the dark street (against the same view without the
// particle kinds' file) but none of it glows near-white. Nor do the tyre smoke and the dust
// its rear wheels throw up when it drives off from there at full throttle, which lighten the
// street beside them.
TEST(EffectShots, AnIdlingCarsExhaustSmokeIsDimAtNight)
{
    const auto nearWhite = [](const unsigned char* p) { return std::min({p[0], p[1], p[2]}) > 200; };
    const auto lightened = [](const ShotImage& smoke, const ShotImage& clean, const Box& box) {
        int count = 0;
        for (int y = box.y0; y < box.y1; ++y)
            for (int x = box.x0; x < box.x1; ++x) {
                const size_t i = (size_t(y) * 320 + size_t(x)) * 4;
                count += smoke.get()[i] > clean.get()[i] + 25;
            }
        return count;
    };
    constexpr Box kBehind = {100, 60, 240, 180};
    constexpr Box kBeside[2] = {{60, 115, 120, 150}, {205, 115, 260, 150}};
    for (const char* hour : {"22", "23"}) {
        SCOPED_TRACE(hour);
        const clienttest::TempHome temp{std::string("client-night-exhaust-") + hour + "-test"};
        const std::filesystem::path& home = temp.path();
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
        const std::string at = std::string("-") + hour + ".png";
        const auto shoot = [&](const std::string& stem, ShotImage* idle, ShotImage* off) {
            const std::string idlePath = (home / (stem + "-idle" + at)).string();
            ASSERT_NO_FATAL_FAILURE(
                ShootSeated(home, stem + "-drive-off" + at, hour, "+120 shot " + idlePath + "\n+1 key W 200\n+40", off));
            KeepBesideProgram(idlePath);
            *idle = LoadShot(idlePath);
            ASSERT_NE(*idle, nullptr);
        };
        ShotImage idle{nullptr, free}, off{nullptr, free}, idleClean{nullptr, free}, offClean{nullptr, free};
        ASSERT_NO_FATAL_FAILURE(shoot("night", &idle, &off));
        WritePlainDataFile(home, "PARTICLE.CFG", ";no kinds\n;the end\n");
        ASSERT_NO_FATAL_FAILURE(shoot("night-clean", &idleClean, &offClean));

        // The exhaust is a dark half-metre wisp that fades as it lives: some 350 pixels
        // lightened where no smoke lightens none.
        EXPECT_GT(lightened(idle, idleClean, kBehind), 200) << "the smoke behind the idling car";
        EXPECT_LT(CountPixels(idle.get(), 320, kBehind, nearWhite).count,
                  CountPixels(idleClean.get(), 320, kBehind, nearWhite).count + 20)
            << "no white glow behind the idling car";
        int dust = 0, white = 0, whiteClean = 0;
        for (const Box& box : kBeside) {
            dust += lightened(off, offClean, box);
            white += CountPixels(off.get(), 320, box, nearWhite).count;
            whiteClean += CountPixels(offClean.get(), 320, box, nearWhite).count;
        }
        EXPECT_GT(dust, 300) << "smoke and dust beside the rear wheels as it drives off";
        EXPECT_LT(white, whiteClean + 20) << "none of it glowing white";
    }
}

// The camera on the square at noon, looking north along the street and up into the sky,
// in weather W, a while after the client got into the game, in a window of width x height.
void ShootSkyInWeather(const std::filesystem::path& home, const std::string& name, const char* weather,
                       ShotImage* out, int width = 320, int height = 180)
{
    TestServerProcess server;
    ASSERT_TRUE(server.Start({"--hour", "12", "--weather", weather, "--camera", "0,-20,3,0,40,30"}));
    const int port = ListeningPort(server);
    ASSERT_GT(port, 0) << server.output;
    *out = ShotOnceSpawned(home, port, name, width, height, "", "placed");
    KeepBesideProgram((home / (name + ".png")).string());
    ASSERT_NE(*out, nullptr);
}

// The sky in weather 2 and dry, width x height: the dry view is weather 6 with weather 2's
// colours (the time cycle's file in the data folder), so what differs is the rain's doing.
void ShootSkyWetAndDry(const std::filesystem::path& home, const std::string& name, int width, int height,
                       ShotImage* rain, ShotImage* dry)
{
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    const std::filesystem::path cycle = home / "files" / "data" / "timecyc.json";
    std::ifstream in(cycle);
    ASSERT_TRUE(in) << cycle;
    nlohmann::json weathers = nlohmann::json::parse(in);
    in.close();
    ASSERT_EQ(weathers.size(), 22u);
    weathers[6] = weathers[2];
    std::ofstream(cycle) << weathers.dump();
    ASSERT_NO_FATAL_FAILURE(ShootSkyInWeather(home, name, "2", rain, width, height));
    ASSERT_NO_FATAL_FAILURE(ShootSkyInWeather(home, name + "-dry", "6", dry, width, height));
}

// In weather 2 the rain's streaks fall around the camera: drawn additively in a bluish
// white (blue 256 to red and green 200), they lighten the sky wide and far, blue at least
// as much as red where blue has not reached white (where many streaks cross, blue stops at
// 255 and red goes on); without them nothing lightens it. Its drops and splashes are
// small, the streaks many.
TEST(EffectShots, RainStreaksFallInWeatherTwo)
{
    const clienttest::TempHome temp{"client-rain-test"};
    ShotImage rain{nullptr, free}, dry{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootSkyWetAndDry(temp.path(), "rain", 320, 180, &rain, &dry));

    // The sky above the street's buildings, clear of the HUD.
    constexpr int kSky[4] = {40, 8, 280, 60};
    int lighter = 0, unsaturated = 0, bluish = 0;
    for (int y = kSky[1]; y < kSky[3]; ++y)
        for (int x = kSky[0]; x < kSky[2]; ++x) {
            const size_t i = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            const int dr = int(rain.get()[i]) - int(dry.get()[i]);
            const int db = int(rain.get()[i + 2]) - int(dry.get()[i + 2]);
            if (db < 3)
                continue;
            ++lighter;
            if (rain.get()[i + 2] < 255) {
                ++unsaturated;
                bluish += db >= dr;
            }
        }
    constexpr int kSkyPixels = (kSky[2] - kSky[0]) * (kSky[3] - kSky[1]);
    // Where the streaks fall is random, and each is a texel's line: over a tenth of the sky
    // at the least (some a fifth; none without rain).
    EXPECT_GT(lighter, kSkyPixels / 10) << "the streaks lighten the sky";
    EXPECT_GT(unsaturated, lighter / 2) << "most streaks lie apart";
    EXPECT_GT(bluish, unsaturated * 9 / 10) << "in a bluish white";
}

// The patches of a mask (4-connected), each's pixel count and bounds.
std::vector<Pixels> Patches(std::vector<uint8_t> mask, int width, int height)
{
    std::vector<Pixels> patches;
    std::vector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (!mask[size_t(start)])
            continue;
        Pixels patch;
        mask[size_t(start)] = 0;
        stack.push_back(start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % width, y = at / width;
            ++patch.count;
            patch.minX = std::min(patch.minX, x);
            patch.maxX = std::max(patch.maxX, x);
            patch.minY = std::min(patch.minY, y);
            patch.maxY = std::max(patch.maxY, y);
            const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& n : next)
                if (n[0] >= 0 && n[0] < width && n[1] >= 0 && n[1] < height && mask[size_t(n[1] * width + n[0])]) {
                    mask[size_t(n[1] * width + n[0])] = 0;
                    stack.push_back(n[1] * width + n[0]);
                }
        }
        patches.push_back(patch);
    }
    return patches;
}

// In a 1280 x 720 window the streaks are rain's thin falling lines: every patch of sky the
// rain lightens is far taller than wide and a few pixels thick at most (where two streaks
// cross a patch is thicker), and the patches lie across the whole sky, not bunched on one
// side.
TEST(EffectShots, RainStreaksAreThinLinesAcrossTheSkyAt1280x720)
{
    const clienttest::TempHome temp{"client-rain-lines-test"};
    constexpr int kWidth = 1280, kHeight = 720;
    ShotImage rain{nullptr, free}, dry{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootSkyWetAndDry(temp.path(), "rain-1280", kWidth, kHeight, &rain, &dry));

    // The sky between the HUD's corner and its buttons, above the street's buildings; lit
    // where the rain's blue is 4 or more above the dry view's.
    constexpr Box kSky = {330, 130, 1180, 480};
    constexpr int kSkyWidth = kSky.x1 - kSky.x0, kSkyHeight = kSky.y1 - kSky.y0;
    std::vector<uint8_t> lit(size_t(kSkyWidth) * kSkyHeight);
    for (int y = 0; y < kSkyHeight; ++y)
        for (int x = 0; x < kSkyWidth; ++x) {
            const size_t i = (size_t(y + kSky.y0) * kWidth + size_t(x + kSky.x0)) * 4 + 2;
            lit[size_t(y) * kSkyWidth + size_t(x)] = int(rain.get()[i]) - int(dry.get()[i]) >= 4;
        }
    // Patches that reach the box's top or bottom may be cut short there: only the others
    // are measured, by their pixels, so that a short piece of a streak where its quad ends
    // weighs little.
    int patches = 0, pixels = 0, thinPixels = 0, narrowPixels = 0;
    for (const Pixels& p : Patches(lit, kSkyWidth, kSkyHeight)) {
        if (p.minY == 0 || p.maxY == kSkyHeight - 1)
            continue;
        ++patches;
        pixels += p.count;
        const int width = p.maxX - p.minX + 1, height = p.maxY - p.minY + 1;
        thinPixels += height >= 3 * width ? p.count : 0;
        // A line's thickness is its pixels over its height: a long streak falling a little
        // aslant spans a few more columns than it is thick.
        narrowPixels += p.count <= 6 * height ? p.count : 0;
    }
    EXPECT_GE(patches, 10) << "whole streaks in the sky";
    EXPECT_GT(thinPixels, pixels * 9 / 10) << "thin lines, not blobs";
    EXPECT_GT(narrowPixels, pixels * 9 / 10)
        << "lines a few pixels wide, not broad bars: " << narrowPixels << " of " << pixels;
    // Across a row a line is a run of lit pixels: at most 4 wide in the median.
    std::vector<int> runs;
    for (int y = 0; y < kSkyHeight; ++y)
        for (int x = 0, run = 0; x <= kSkyWidth; ++x) {
            if (x < kSkyWidth && lit[size_t(y) * kSkyWidth + size_t(x)]) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
    ASSERT_FALSE(runs.empty());
    std::nth_element(runs.begin(), runs.begin() + runs.size() / 2, runs.end());
    EXPECT_LE(runs[runs.size() / 2], 4) << "the median line's width across a row";
    // Each third of the sky, left to right, holds a fair share of what the rain lights (a
    // third, where the streaks fall at random: an eighth at the least).
    int thirds[3] = {0, 0, 0};
    for (int y = 0; y < kSkyHeight; ++y)
        for (int x = 0; x < kSkyWidth; ++x)
            thirds[x * 3 / kSkyWidth] += lit[size_t(y) * kSkyWidth + size_t(x)];
    const int allLit = thirds[0] + thirds[1] + thirds[2];
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(thirds[c], allLit / 8) << "the rain in the sky's third " << c;
}

// The sample world's particle file with the alpha (column 14) of the kinds not drawn at
// 0: those kinds are never drawn.
std::string ParticleFileDrawing(const std::function<bool(int)>& drawn)
{
    std::istringstream in(SampleWorld_ParticleFile());
    std::string out, line;
    int index = -1;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] != ';' && !drawn(++index)) {
            std::vector<std::string> columns;
            std::istringstream cells(line);
            for (std::string cell; std::getline(cells, cell, '\t');)
                columns.push_back(cell);
            columns.at(14) = "0";
            line.clear();
            for (const std::string& c : columns)
                line += (line.empty() ? "" : "\t") + c;
        }
        out += line + "\n";
    }
    return out;
}

// The sample world's particle file without one kind.
std::string ParticleFileWithout(int kind)
{
    return ParticleFileDrawing([kind](int k) { return k != kind; });
}

// The server started with these flags at noon in dry weather; once the camera is placed, the
// script's steps, then a shot of width x height.
void ShootOncePlaced(const std::filesystem::path& home, const std::string& name, std::vector<std::string> flags,
                     const std::string& steps, int width, int height, ShotImage* out)
{
    TestServerProcess server;
    int port = 0;
    flags.insert(flags.begin(), {"--hour", "12", "--weather", "0"});
    ASSERT_NO_FATAL_FAILURE(StartServer(server, flags, &port));
    const std::string path = (home / (name + ".png")).string(), script = (home / (name + ".txt")).string();
    std::ofstream(script) << "1 wait placed 3600\n" << steps << " shot " << path << "\n+1 quit\n";
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    ASSERT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script, "", size.c_str()));
    KeepBesideProgram(path);
    *out = LoadShot(path, width, height);
    ASSERT_NE(*out, nullptr);
}

// A client run against its own server with these flags at noon in dry weather, its data
// folder's particle file replaced by particles when that is not empty: the script's steps
// once the client's wait is met, then count shots gap frames apart after first, loaded (each
// kept beside the program as NAME-N.png); none when the run fails.
std::vector<ShotImage> ShootSeries(const std::string& name, std::vector<std::string> flags, const std::string& particles,
                                   const std::string& wait, int count, int first, int gap)
{
    ClientRun run{name};
    flags.insert(flags.begin(), {"--hour", "12", "--weather", "0"});
    run.Start(flags);
    if (run.port <= 0)
        return {};
    if (!particles.empty())
        WritePlainDataFile(run.home, "PARTICLE.CFG", particles);
    std::vector<std::string> shots;
    run.Play("series", wait + run.ShotSteps(name + "-", count, first, gap, shots) + "+1 quit\n");
    std::vector<ShotImage> pictures;
    for (const std::string& shot : shots) {
        KeepBesideProgram(shot);
        pictures.push_back(LoadShot(shot));
        if (!pictures.back())
            return {};
    }
    return pictures;
}

// The sample car parked on the square with nobody in it and its lights off, seen at noon by
// a camera standing behind it, 1, 3 and 5 s after the camera is placed. Its engine is off, so
// nothing drifts from its exhaust: around the car's rear the pictures are those of the same
// view in a world whose exhaust kind is never drawn (its particles made alike).
TEST(EffectShots, AParkedCarWithNobodyInItPuffsNoExhaust)
{
    const std::vector<std::string> flags = {"--spawn", "20,8,-30,1,0", "--vehicle", "400,0,-20,1,0",
                                            "--light-sequence", "5", "--camera", "0,-27.5,2.5,0,-18,0.5"};
    const std::vector<ShotImage> parked = ShootSeries("parked-exhaust", flags, "", "1 wait placed 3600\n", 3, 30, 60);
    const std::vector<ShotImage> clean =
        ShootSeries("parked-exhaust-clean", flags, ParticleFileWithout(67), "1 wait placed 3600\n", 3, 30, 60);
    ASSERT_EQ(parked.size(), 3u);
    ASSERT_EQ(clean.size(), 3u);
    for (size_t k = 0; k < parked.size(); ++k) {
        const ShotImage& a = parked[k];
        const ShotImage& b = clean[k];
        int differing = 0;
        for (int y = 40; y < 170; ++y)
            for (int x = 80; x < 240; ++x) {
                const size_t i = (size_t(y) * 320 + size_t(x)) * 4;
                int worst = 0;
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::abs(int(a.get()[i + c]) - int(b.get()[i + c])));
                differing += worst > 12;
            }
        EXPECT_LT(differing, 20) << "shot " << k << ": no smoke behind the parked car";
    }
}

// The sample bike parked on the square, its engine off, and the walker who gets on it with F:
// once he sits on it the engine idles, and its exhaust, drifting back from the pipes below
// the saddle, leaves him in sight of the chase view behind, 1, 2 and 3 s after he sat down:
// his green torso shows (four fifths of it at the least) as in a world whose exhaust kind is
// never drawn. The parked bike's cloud, and an idling puff grown to a metre and a half,
// left a third of it or none.
TEST(EffectShots, TheRiderOfAParkedBikeIsNotHiddenByItsExhaust)
{
    const std::vector<std::string> flags = {"--spawn", "20,0,-20,1,0", "--vehicle", "461,3,-14,1,0"};
    const std::string wait = "1 wait spawned 3600\n+30 key F 3\n+1 wait seated 600\n";
    const std::vector<ShotImage> riding = ShootSeries("bike-exhaust", flags, "", wait, 3, 30, 30);
    const std::vector<ShotImage> clean = ShootSeries("bike-exhaust-clean", flags, ParticleFileWithout(67), wait, 3, 30, 30);
    ASSERT_EQ(riding.size(), 3u);
    ASSERT_EQ(clean.size(), 3u);
    constexpr Box kView = {60, 30, 270, 160};
    for (size_t k = 0; k < riding.size(); ++k) {
        const int seen = CountPixels(riding[k].get(), 320, kView, WalkerGreen).count;
        const int torso = CountPixels(clean[k].get(), 320, kView, WalkerGreen).count;
        ASSERT_GT(torso, 40) << "shot " << k << ": the rider's torso in sight";
        EXPECT_GT(seen * 5, torso * 4) << "shot " << k << ": the rider hidden by the exhaust";
    }
}

// The player runs north across the square for two seconds, seen at 1280 x 720 from a camera
// standing behind and beside the path.
void ShootRunner(const std::filesystem::path& home, const std::string& name, ShotImage* out)
{
    ShootOncePlaced(home, name, {"--spawn", "20,0,-24,1,0", "--camera", "3,-32,2.5,0,-18,0.3"}, "+30 key W 120\n+60",
                    1280, 720, out);
}

// A running player on the square's dry ground kicks up dust at every step (kind 53, four
// at the foot): small wisps at his feet, each patch it lightens narrower than his own
// height on the picture (some 90 pixels at this distance), where a puff that grows to a
// metre and a half would make patches of a hundred pixels.
TEST(EffectShots, ARunningPlayersStepsRaiseSmallDustAt1280x720)
{
    const clienttest::TempHome temp{"client-step-dust-test"};
    const std::filesystem::path& home = temp.path();
    constexpr int kWidth = 1280;
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    ShotImage dusty{nullptr, free}, clean{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootRunner(home, "runner", &dusty));
    WritePlainDataFile(home, "PARTICLE.CFG", ParticleFileWithout(53));
    ASSERT_NO_FATAL_FAILURE(ShootRunner(home, "runner-clean", &clean));

    // The ground between the HUD's corner and its buttons, below the horizon: dust is grey,
    // lighter than the same ground without it.
    constexpr Box kGround = {250, 245, 990, 620};
    constexpr int kGroundWidth = kGround.x1 - kGround.x0, kGroundHeight = kGround.y1 - kGround.y0;
    std::vector<uint8_t> lit(size_t(kGroundWidth) * kGroundHeight);
    for (int y = 0; y < kGroundHeight; ++y)
        for (int x = 0; x < kGroundWidth; ++x) {
            const size_t i = (size_t(y + kGround.y0) * kWidth + size_t(x + kGround.x0)) * 4;
            const unsigned char* p = dusty.get() + i;
            const unsigned char* q = clean.get() + i;
            const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
            lit[size_t(y) * kGroundWidth + size_t(x)] = lo >= std::min({q[0], q[1], q[2]}) + 12 && hi - lo < 24;
        }
    int pixels = 0, widest = 0;
    for (const Pixels& p : Patches(lit, kGroundWidth, kGroundHeight)) {
        pixels += p.count;
        widest = std::max(widest, p.maxX - p.minX + 1);
    }
    EXPECT_GT(pixels, 15) << "dust at the runner's feet";
    EXPECT_LT(widest, 40) << "small wisps, not clouds";
}

// The tractor parked on the square at noon, its headlights flashing one after the other
// (the server's light sequence 0), seen from above and behind by a camera at 640 x 360;
// with --light-sequence 5 its lights stay off.
void ShootParkedTractor(const std::filesystem::path& home, const std::string& name, const char* sequence,
                        ShotImage* out)
{
    ShootOncePlaced(home, name,
                    {"--spawn", "20,8,-30,1,0", "--vehicle", "403,0,-20,0.8,0", "--light-sequence", sequence, "--camera",
                     "0,-27,16,0,-13,0"},
                    "+60", 640, 360, out);
}

// A single lit headlight throws its pool of light (10 m long, 6 m wide) on the road ahead
// of the car: the beam of one lamp, narrow where it leaves the car and widening ahead, not
// a round pale cloud in front of it. Measured row by row over the road ahead of the car
// (the car faces up the picture), where the lit view is lighter than the unlit one: the
// third of the lit rows nearest the car is on average well narrower than the farthest third.
TEST(EffectShots, AFlashingHeadlightsPoolIsABeamWideningAheadOfTheCar)
{
    const clienttest::TempHome temp{"client-headlight-pool-test"};
    const std::filesystem::path& home = temp.path();
    constexpr int kWidth = 640;
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    ShotImage lit{nullptr, free}, unlit{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootParkedTractor(home, "headlight-pool", "0", &lit));
    ASSERT_NO_FATAL_FAILURE(ShootParkedTractor(home, "headlight-pool-off", "5", &unlit));

    // Between the radar and the touch buttons, from the top of the view down to the car.
    constexpr Box kRoad = {180, 60, 480, 290};
    std::vector<int> widths;  // of the lit rows, top (far) to bottom (near)
    for (int y = kRoad.y0; y < kRoad.y1; ++y) {
        int n = 0;
        for (int x = kRoad.x0; x < kRoad.x1; ++x) {
            const unsigned char* p = lit.get() + (size_t(y) * kWidth + size_t(x)) * 4;
            const unsigned char* q = unlit.get() + (size_t(y) * kWidth + size_t(x)) * 4;
            const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
            n += lo >= std::min({q[0], q[1], q[2]}) + 4 && hi - lo < 20;
        }
        if (n > 3)
            widths.push_back(n);
    }
    ASSERT_GE(widths.size(), 30u) << "the pool of light on the road";
    const size_t third = widths.size() / 3;
    double far = 0, near = 0;
    for (size_t k = 0; k < third; ++k) {
        far += widths[k];
        near += widths[widths.size() - 1 - k];
    }
    EXPECT_LT(near, far * 0.75) << "a beam widening ahead (near " << near / double(third) << " pixels, far "
                                << far / double(third) << ")";
}

// The sample car parked on the square at noon, black all over, seen from behind and
// above, with the reflections at "refl".
void ShootParkedCar(const std::filesystem::path& home, const std::string& name, int reflection, ShotImage* out)
{
    TestServerProcess server;
    int port = 0;
    ASSERT_NO_FATAL_FAILURE(StartServer(server,
                                        {"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--vehicle",
                                         "400,3,-20,1,0", "--vehicle-colours", "0,0", "--camera", "3,-27,5,3,-20,1"},
                                        &port));
    *out = ShotOnceSpawned(home, port, name, 320, 180, ReflectionSettings(reflection), "placed");
    KeepBesideProgram((home / (name + ".png")).string());
    ASSERT_NE(*out, nullptr);
}

// The car's body paint carries the models' reflection records, its boot's paint none: with
// the reflections off the roof and the boot, one black facing up, look alike; with them on
// both take the sun's light, and the roof also mirrors the bright noon sky.
TEST(EffectShots, TheCarsPaintMirrorsTheSkyWithTheReflectionsOn)
{
    const clienttest::TempHome temp{"client-car-reflection-test"};
    const std::filesystem::path& home = temp.path();
    ASSERT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    ShotImage plain{nullptr, free}, mirrored{nullptr, free};
    ASSERT_NO_FATAL_FAILURE(ShootParkedCar(home, "car-plain", 0, &plain));
    ASSERT_NO_FATAL_FAILURE(ShootParkedCar(home, "car-reflection", 1, &mirrored));

    constexpr int kRoof[4] = {140, 69, 185, 91};
    constexpr int kBoot[4] = {140, 111, 185, 127};
    const double plainRoof = MeanBrightness(plain.get(), kRoof[0], kRoof[1], kRoof[2], kRoof[3]);
    const double plainBoot = MeanBrightness(plain.get(), kBoot[0], kBoot[1], kBoot[2], kBoot[3]);
    const double roof = MeanBrightness(mirrored.get(), kRoof[0], kRoof[1], kRoof[2], kRoof[3]);
    const double boot = MeanBrightness(mirrored.get(), kBoot[0], kBoot[1], kBoot[2], kBoot[3]);
    EXPECT_NEAR(plainRoof, plainBoot, 4.0) << "one paint, one facing";
    EXPECT_GT(boot, plainBoot + 20.0) << "the sun's light on the paint";
    EXPECT_GT(roof - boot, plainRoof - plainBoot + 8.0) << "the sky in the roof's paint";
}

// ---- Puffs fading out as their life ends ----------------------------------------------------

// A puff kind's pictures are told from the run's last shot, once its puffs are gone and the
// view stands still.
struct PuffFadeCase {
    const char* name;
    std::vector<std::string> flags;  // the server's, after noon in dry weather
    std::vector<std::string> feed;   // its feed's lines
    std::string script;              // the input script up to the shots
    int firstShot;                   // frames after the script's last step
    int shots;                       // one a frame
    Box box;                         // where the puffs show, clear of the HUD
};

// The case's run on the sample world's own particle file: its shots.
void ShootPuffs(const PuffFadeCase& c, const std::string& stem, std::vector<ShotImage>* shots)
{
    ClientRun run{"client-puff-fade-test"};
    std::vector<std::string> flags = {"--hour", "12", "--weather", "0"};
    flags.insert(flags.end(), c.flags.begin(), c.flags.end());
    if (!c.feed.empty()) {
        std::ofstream feed(run.File("feed.txt"));
        for (const std::string& line : c.feed)
            feed << line << "\n";
        flags.insert(flags.end(), {"--feed", run.File("feed.txt")});
    }
    ASSERT_NO_FATAL_FAILURE(run.Start(flags));
    std::vector<std::string> paths;
    const std::string steps = run.ShotSteps(stem, c.shots, c.firstShot, 1, paths);
    ASSERT_NO_FATAL_FAILURE(run.Play(stem, c.script + steps + "+1 quit\n"));
    for (const std::string& path : paths) {
        shots->push_back(LoadShot(path));
        ASSERT_NE(shots->back(), nullptr) << path;
    }
    KeepBesideProgram(paths[paths.size() / 2]);
}

// How far a box of a 320 x 180 shot is from the same box of another: the sum, over its
// pixels, of the mean difference of the channels.
long BoxDistance(const unsigned char* shot, const unsigned char* other, const Box& box)
{
    long distance = 0;
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            const size_t at = (static_cast<size_t>(y) * 320 + static_cast<size_t>(x)) * 4;
            int d = 0;
            for (int ch = 0; ch < 3; ++ch)
                d += std::abs(int(shot[at + ch]) - int(other[at + ch]));
            distance += d / 3;
        }
    return distance;
}

class PuffFade : public testing::TestWithParam<PuffFadeCase> {};

// Each puff of a kind fades out by the end of its life: the puffs' picture, shot every frame
// until they are gone, dwindles to nothing, and the last shot that shows them at all (a
// hundredth of their most) holds little of it. Puffs that die some 40 % opaque (a fade spread
// over 50 frames a second of life at the game's 30) leave a quarter of it or more in that shot
// and nothing in the next.
TEST_P(PuffFade, EachPuffHasFadedToNothingByTheEndOfItsLife)
{
    const PuffFadeCase& c = GetParam();
    std::vector<ShotImage> shots;
    ASSERT_NO_FATAL_FAILURE(ShootPuffs(c, c.name + std::string("-puffs"), &shots));
    std::vector<long> light;
    for (const ShotImage& shot : shots)
        light.push_back(BoxDistance(shot.get(), shots.back().get(), c.box));
    std::string table;
    for (size_t i = 0; i < light.size(); ++i)
        table += std::to_string(i) + ": " + std::to_string(light[i]) + (i % 8 == 7 ? "\n" : "  ");
    const long most = *std::max_element(light.begin(), light.end());
    ASSERT_GT(most, 1'000) << "no puffs seen\n" << table;
    size_t last = light.size() - 1;
    while (light[last] * 100 < most)
        --last;
    ASSERT_LT(last + 5, light.size()) << "the puffs are not gone by the last shots\n" << table;
    EXPECT_LT(light[last] * 100, most * 15) << "the puffs vanish while still opaque in shot " << last << "\n"
                                            << table;
}

// The engine's call (24): vehicle 1, engine off and the lights off, unlocked.
const PuffFadeCase kPuffFadeCases[] = {
    // The exhaust (kind 67) of the car idling on the street with the player seated at its
    // wheel, seen from behind, until the server turns its engine off: the last puffs from the
    // pipe drift back and fade.
    {"Exhaust",
     {"--spawn", "20,0,-35,1,0", "--vehicle", "400,3,-20,1,0", "--light-sequence", "5", "--seat-at-rest"},
     {"at 4 call 24:010000000000000000"},
     "1 wait seated 3600\n",
     30,
     130,
     {60, 40, 260, 140}},
};

INSTANTIATE_TEST_SUITE_P(EffectShots, PuffFade, testing::ValuesIn(kPuffFadeCases),
                         [](const testing::TestParamInfo<PuffFadeCase>& info) { return std::string(info.param.name); });

}  // namespace
