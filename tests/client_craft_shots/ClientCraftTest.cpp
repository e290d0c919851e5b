// The client program against the testserver program with the sample world's craft: the
// player at the wheel of the boat on the water east of the town, of the helicopter and of
// the plane on the town's north-south street, each driven by an input script, their places
// read from the driver records the server logs; a screen drag that steers the car only under
// the controller method that gives it the drag; the helicopter's blades striking a wall
// beside it; the town's car generator, whose parked car the player finds beside him, faded
// in; the fixed guns of the two gunships and of the gunboat fired by the player at the
// controls; the whip car's antenna; and the chase view of a tractor with its trailer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleEffects.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace clientruns;

struct CraftPlace {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Every driver record of vehicle 1 in the server's log, in order.
std::vector<CraftPlace> DriverPlaces(const std::string& log)
{
    std::vector<CraftPlace> places;
    for (size_t at = log.find("driver of vehicle 1 at "); at != std::string::npos;
         at = log.find("driver of vehicle 1 at ", at + 1)) {
        CraftPlace p;
        if (std::sscanf(log.c_str() + at, "driver of vehicle 1 at %f,%f,%f", &p.x, &p.y, &p.z) == 3)
            places.push_back(p);
    }
    return places;
}

// The shots loaded in order (none when one cannot be read); with KESTREL_TEST_SHOTS naming a
// folder, they are kept there.
std::vector<ShotImage> LoadShots(const std::vector<std::string>& shots)
{
    std::vector<ShotImage> pictures;
    for (const std::string& shot : shots) {
        KeepShot(shot, std::filesystem::path(shot).filename().string());
        pictures.push_back(LoadShot(shot));
        if (!pictures.back())
            return {};
    }
    return pictures;
}

// The highest of the places (of a list that is not empty).
float HighestZ(const std::vector<CraftPlace>& places)
{
    float top = places.front().z;
    for (const CraftPlace& p : places)
        top = std::max(top, p.z);
    return top;
}

// The server with the player spawned at x, y and vehicle model made there facing north
// with the player at its wheel; the client plays the script's steps after the game starts,
// with settingsIni (when not empty) as its settings.ini. Returns the driver records.
std::vector<CraftPlace> DriveCraft(const char* name, int model, float x, float y, float z,
                                   const std::string& steps, int tailFrames, const std::string& settingsIni = "")
{
    ClientRun run{name};
    const std::string at = std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z);
    run.Start({"--hour", "12", "--weather", "0", "--spawn", "20," + at + ",0", "--vehicle",
               std::to_string(model) + "," + at + ",0,0"});
    if (run.port <= 0)
        return {};
    if (!settingsIni.empty())
        std::ofstream(run.home / "files" / "settings.ini") << settingsIni;
    run.Play("craft", "1 wait seated 3600\n" + steps + "+" + std::to_string(tailFrames) + " quit\n");
    EXPECT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    return DriverPlaces(run.server.output);
}

// The boat sits on the water east of the town and keeps afloat while W drives it north.
TEST(ClientCraft, TheBoatFloatsAndDrivesOnTheWater)
{
    const float x = 300.0f, y = -60.0f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-boat-test", kSampleWorldBoatId, x, y, kSampleWaterLevel + 0.5f, "+60 key W 300\n", 300);
    ASSERT_GT(places.size(), 10u);
    for (const CraftPlace& p : places) {
        EXPECT_GT(p.z, kSampleWaterLevel - 1.5f) << "afloat at " << p.y;
        EXPECT_LT(p.z, kSampleWaterLevel + 1.5f) << "on the water at " << p.y;
    }
    EXPECT_NEAR(places.front().y, y, 2.0f) << "parked where it was made";
    EXPECT_GT(places.back().y - y, 30.0f) << "driven north";
    EXPECT_NEAR(places.back().x, x, 10.0f) << "straight on";
}

// How far vehicle 1's up axis points up in each of the driver records the server logged.
std::vector<float> DriverUps(const std::string& log)
{
    std::vector<float> ups;
    for (size_t at = log.find("driver of vehicle 1 at "); at != std::string::npos;
         at = log.find("driver of vehicle 1 at ", at + 1)) {
        const size_t up = log.find(" up ", at);
        float value = 0.0f;
        if (up != std::string::npos && up < log.find('\n', at) && std::sscanf(log.c_str() + up, " up %f", &value) == 1)
            ups.push_back(value);
    }
    return ups;
}

// Seated in the boat in the calm sea east of the town and left alone, the player's boat
// settles level. Seated by the create, the player comes from the town's square, 210 m off:
// his weight's push as he sits (about its lever to the boat) rolls the boat hard as it
// drops onto the water, and the water's lift rights it again. Seated at rest, from a spawn
// in the water beside it, the boat has settled before he sits. Either way, over the second
// half of the records (seconds after it settled, whatever the frame rate) its up axis
// stays within a few degrees of straight up.
TEST(ClientCraft, TheBoatWithItsDriverSettlesLevelInCalmWater)
{
    const struct {
        const char* name;
        std::vector<std::string> flags;
    } cases[] = {
        {"seated by the create", {"--vehicle", "453,210,-10,0,0,0"}},
        {"seated at rest", {"--spawn", "20,205,-10,1,0", "--vehicle", "453,210,-10,0,0", "--seat-at-rest"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClientRun run{"client-boat-level-test"};
        std::vector<std::string> flags = {"--hour", "12", "--weather", "0"};
        flags.insert(flags.end(), c.flags.begin(), c.flags.end());
        ASSERT_NO_FATAL_FAILURE(run.Start(flags));
        ASSERT_NO_FATAL_FAILURE(run.Play("level", "1 wait seated 3600\n+500 quit\n"));
        ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
        const std::vector<float> ups = DriverUps(run.server.output);
        ASSERT_GE(ups.size(), 20u) << run.server.output;
        for (size_t k = ups.size() / 2; k < ups.size(); ++k)
            if (ups[k] <= 0.97f) {
                ADD_FAILURE() << "record " << k << " of " << ups.size() << ": up " << ups[k];
                break;
            }
    }
}

// The helicopter on the street lifts off while W is held and hangs in the air after.
TEST(ClientCraft, TheHelicopterLiftsOffAndHovers)
{
    const float x = 50.0f, y = -20.0f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-heli-test", kSampleWorldHeliId, x, y, 1.0f, "+30 key W 450\n", 600);
    ASSERT_GT(places.size(), 10u);
    const float ground = places.front().z;
    const float top = HighestZ(places);
    EXPECT_GT(top, ground + 10.0f) << "lifted off";
    EXPECT_GT(places.back().z, ground + 8.0f) << "still in the air after the throttle is let go";
    EXPECT_LT(std::hypot(places.back().x - x, places.back().y - y), 40.0f) << "over where it rose";
}

// The helicopter's closest view (the view key pressed once, seated on the street facing
// north) stands behind its body, as the chase view does further back: the painted cabin and
// boom show in the picture's middle, the player inside them hidden. From inside the body (a
// view as close as its collision box, the car's, was short of its tail) the player's back
// filled the middle, his green torso large, the cabin round him unseen.
TEST(ClientCraft, TheHelicoptersClosestViewStandsBehindItsBody)
{
    ClientRun run{"client-heli-view-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,50,-20,1,0", "--vehicle",
                                       std::to_string(kSampleWorldHeliId) + ",50,-20,1,0,0", "--vehicle-colours",
                                       "3,3"}));
    const std::string close = run.File("close.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("heli-view", "1 wait seated 3600\n+60 key V 3\n+45 shot " + close + "\n+1 quit\n",
                                     "320x180"));
    const ShotImage shot = LoadShot(close);
    ASSERT_NE(shot, nullptr);
    KeepShot(close, "heli-close-view.png");
    // The middle, clear of the HUD's radar, buttons and dashboard.
    constexpr Box kMiddle = {60, 30, 250, 150};
    // The paint: the red of colour 3 as the vehicle pipeline lights it at noon; the
    // player's torso green.
    const auto paint = [](const unsigned char* p) { return p[0] > 120 && p[1] < p[0] / 2 && p[2] < p[0] / 2; };
    const auto torso = [](const unsigned char* p) { return p[1] > 120 && p[0] < p[1] / 2 && p[2] < p[1] / 2; };
    EXPECT_GT(CountPixels(shot.get(), 320, kMiddle, paint).count, 800) << "the helicopter's body in view";
    EXPECT_LT(CountPixels(shot.get(), 320, kMiddle, torso).count, 30) << "the player inside it hidden";
}

// The helicopter lifted off with W, then the turret-up key (keypad 9), which pushes the second
// stick up, held while it hovers. With the settings' defaults both touch-control switches are
// on and the second stick turns the camera, so the helicopter hangs where it rose; with the
// controller method 1 ("Controller"/"Method") the screen drag no longer belongs to the camera
// and the second stick pitches the helicopter, which flies off.
TEST(ClientCraft, TheSecondStickFliesTheHelicopterOnlyWhenTheTouchSwitchesLetIt)
{
    struct Case {
        const char* name;
        const char* settingsIni;
        bool fliesOff;
    };
    const Case cases[] = {
        {"client-heli-stick-defaults-test", "", false},
        {"client-heli-stick-method1-test", "[Controller]\nMethod = 1\n", true},
    };
    const float x = 50.0f, y = -20.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CraftPlace> places = DriveCraft(c.name, kSampleWorldHeliId, x, y, 1.0f,
                                                          "+30 key W 450\n+450 key Keypad9 240\n", 300, c.settingsIni);
        ASSERT_GT(places.size(), 10u);
        const float ground = places.front().z;
        const float top = HighestZ(places);
        EXPECT_GT(top, ground + 10.0f) << "lifted off";
        const float away = std::hypot(places.back().x - x, places.back().y - y);
        if (c.fliesOff)
            EXPECT_GT(away, 3.0f) << "pitched by the second stick";
        else
            EXPECT_LT(away, 1.5f) << "hangs over where it rose";
    }
}

// The sedan driven north up the street with W, and a finger dragged rightwards across the
// middle of the picture at mid-height (clear of the driving buttons, beside the enter button
// on the right). With the settings' defaults the drag belongs to the camera and the car keeps
// straight on; with the controller method 1 it turns the wheel, which stays turned once the
// finger lifts, and the car bears off to the east.
TEST(ClientCraft, AMidHeightDragSteersTheCarOnlyWithTheControllerMethodThatGivesItTheDrag)
{
    struct Case {
        const char* name;
        const char* settingsIni;
        bool steers;
    };
    const Case cases[] = {
        {"client-drag-defaults-test", "", false},
        {"client-drag-method1-test", "[Controller]\nMethod = 1\n", true},
    };
    const float x = 50.0f, y = -60.0f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CraftPlace> places = DriveCraft(c.name, kSampleWorldCarId, x, y, 1.0f,
                                                          "+30 key W 150\n+20 drag 120 90 240 90 30\n", 110, c.settingsIni);
        ASSERT_GT(places.size(), 10u);
        EXPECT_GT(places.back().y - y, 15.0f) << "driven north";
        if (c.steers)
            EXPECT_GT(places.back().x - x, 4.0f) << "steered right";
        else
            EXPECT_LT(std::fabs(places.back().x - x), 1.0f) << "straight on";
    }
}

// The helicopter made 4 from the west wall of a low block (x 72.5..92.5, y -27.5..-7.5,
// 10 high): its blades, 6.15 long, strike the wall from their first turn and each strike
// kicks the slow rotor back, so with W held as long as over the street (above) it never
// lifts off.
TEST(ClientCraft, TheHelicoptersBladesStrikeAWallBesideItSoItCannotLiftOff)
{
    const float x = 68.5f, y = -17.5f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-heli-wall-test", kSampleWorldHeliId, x, y, 1.0f, "+30 key W 450\n", 600);
    ASSERT_GT(places.size(), 10u);
    const float ground = places.front().z;
    for (const CraftPlace& p : places)
        EXPECT_LT(p.z, ground + 1.0f) << "still on the ground at " << p.x << "," << p.y;
    EXPECT_NEAR(places.back().x, x, 1.0f) << "where it was made";
}

// The plane rolls north along the street with W held and leaves the ground.
TEST(ClientCraft, ThePlaneTakesOffFromTheStreet)
{
    const float x = 50.0f, y = -140.0f;
    const std::vector<CraftPlace> places =
        DriveCraft("client-plane-test", kSampleWorldPlaneId, x, y, 1.0f, "+30 key W 600\n", 600);
    ASSERT_GT(places.size(), 10u);
    const float ground = places.front().z;
    const float top = HighestZ(places);
    EXPECT_GT(top, ground + 5.0f) << "took off";
    EXPECT_GT(places.back().y, y + 50.0f) << "along the street";
}

// The town's generator's spot seen from a camera 12 north of it and above, looking down at
// it, the player spawned 10 north-east of it: count shots, the first one the given frames
// after the moment ("spawned", or "placed": the camera there) and the others a frame apart.
std::vector<ShotImage> ShotsOfTheGeneratorsSpot(const char* name, const char* moment, int first, int count)
{
    ClientRun run{name};
    const float gx = kSampleWorldCarGeneratorX, gy = kSampleWorldCarGeneratorY;
    const std::string spawn = "20," + std::to_string(gx + 10.0f) + "," + std::to_string(gy + 10.0f) + ",1,0";
    const std::string camera = std::to_string(gx) + "," + std::to_string(gy + 12.0f) + ",5," + std::to_string(gx) +
                               "," + std::to_string(gy) + ",0";
    run.Start({"--hour", "12", "--weather", "0", "--spawn", spawn, "--camera", camera});
    if (run.port <= 0)
        return {};
    std::vector<std::string> shots;
    run.Play("look", std::string("1 wait ") + moment + " 3600\n" + run.ShotSteps(name, count, first, 1, shots) +
                         "+1 quit\n");
    return LoadShots(shots);
}

// The sedan's red paint (colour 3) in the picture clear of the HUD.
bool CarRed(const unsigned char* p) { return p[0] > 120 && p[0] > p[1] + 60 && p[0] > p[2] + 60; }

// The town's generator parks its sedan on the west street south of the square, and the
// player spawned beside it sees it.
TEST(ClientCraft, TheTownsCarGeneratorParksItsCarNearThePlayer)
{
    const std::vector<ShotImage> pictures = ShotsOfTheGeneratorsSpot("client-generator-test", "placed", 150, 1);
    ASSERT_EQ(pictures.size(), 1u);
    int red = 0, redX = 0;
    for (int py = 40; py < 150; ++py)
        for (int px = 60; px < 270; ++px)
            if (CarRed(pictures[0].get() + (static_cast<size_t>(py) * 320 + static_cast<size_t>(px)) * 4)) {
                ++red;
                redX += px;
            }
    ASSERT_GT(red, 150) << "the parked car's paint";
    EXPECT_NEAR(static_cast<float>(redX) / static_cast<float>(red), 160.0f, 60.0f) << "ahead of the player";
}

// The generator's car comes in fully transparent and fades in over the frames after it is
// made: a frame by frame run catches it with its paint between the asphalt under it and
// its opaque red, rather than there at once.
TEST(ClientCraft, TheGeneratorsCarFadesInRatherThanAppearingAtOnce)
{
    constexpr int kShots = 90;
    // Counted from the spawn: the generator makes its car as the player comes, whenever the
    // server's camera comes; the pictures before the camera is there are left out below.
    const std::vector<ShotImage> pictures = ShotsOfTheGeneratorsSpot("client-generator-fade-test", "spawned", 1, kShots);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kShots));
    // Where the last picture shows the opaque paint; per picture, how red that place is
    // (red over the mean of green and blue), and how bright the street beside the car is.
    std::vector<size_t> paint;
    for (int py = 40; py < 150; ++py)
        for (int px = 60; px < 270; ++px) {
            const size_t at = (static_cast<size_t>(py) * 320 + static_cast<size_t>(px)) * 4;
            if (CarRed(pictures.back().get() + at))
                paint.push_back(at);
        }
    ASSERT_GT(paint.size(), 150u) << "the parked car's paint";
    std::vector<double> redness, street;
    for (const ShotImage& picture : pictures) {
        double sum = 0.0;
        for (size_t at : paint) {
            const unsigned char* p = picture.get() + at;
            sum += p[0] - (p[1] + p[2]) / 2.0;
        }
        redness.push_back(sum / static_cast<double>(paint.size()));
        street.push_back(MeanBrightness(picture.get(), 200, 120, 240, 150));
    }
    // Pictures of the placed view (the street as bright as at the end): the car absent at
    // first, then partly faded in, then opaque.
    std::string seen;
    std::vector<double> placed;
    for (size_t i = 0; i < redness.size(); ++i) {
        seen += std::to_string(static_cast<int>(redness[i])) + " ";
        if (std::fabs(street[i] - street.back()) <= 3.0)
            placed.push_back(redness[i]);
    }
    const double absent = *std::min_element(placed.begin(), placed.end());
    ASSERT_LT(absent, 0.1 * redness.back()) << "the view before the car was made: " << seen;
    const int between = static_cast<int>(std::count_if(placed.begin(), placed.end(), [&](double r) {
        const double share = (r - absent) / (redness.back() - absent);
        return share > 0.2 && share < 0.8;
    }));
    EXPECT_GE(between, 2) << "pictures of the car part way faded in: " << seen;
}

}  // namespace

namespace {

// The server started with these flags, the client playing the first steps after it plays
// (and waiting the frames given to settle), then 24 shots one every gap frames; when a key
// is given, it is held for the frames given from just after the eleventh shot on. The
// pictures, or none; the server's output in *serverLog when asked for.
constexpr int kGunshipShots = 24, kGunshipBefore = 10;
std::vector<ShotImage> FiringShots(const char* name, const std::vector<std::string>& flags, const std::string& first,
                                   const char* key, int frames, int gap = 10, int settle = 0,
                                   std::string* serverLog = nullptr)
{
    ClientRun run{name};
    run.Start(flags);
    if (run.port <= 0)
        return {};
    std::vector<std::string> shots;
    std::string script = "1 wait spawned 3600\n" + first;
    if (settle > 0)
        script += "+" + std::to_string(settle) + " shot " + run.File("settled.png") + "\n";
    script += run.ShotSteps(name, kGunshipBefore + 1, gap, gap, shots);
    if (key)
        script += "+1 key " + std::string(key) + " " + std::to_string(frames) + "\n";
    script += run.ShotSteps(name, kGunshipShots - kGunshipBefore - 1, gap, gap, shots);
    run.Play("fire", script + "+1 quit\n");
    if (serverLog) {
        EXPECT_TRUE(run.server.WaitForArrivals()) << run.server.output;
        *serverLog = run.server.output;
    }
    return LoadShots(shots);
}

// A gunship (447 or 425) on the ground 12 south of a low block's south wall, the player
// beside it under a camera behind it on the left; once the camera is there (and the gunship
// with it) he gets in (F) and fires with the key.
std::vector<ShotImage> GunshipShots(const char* name, int model, const char* key, int frames)
{
    return FiringShots(name,
                       {"--hour", "12", "--weather", "0", "--spawn", "20,79.5,-40,1,0", "--camera",
                        "77,-47,4,82,-30,0.5", "--vehicle", std::to_string(model) + ",82,-40,1,0"},
                       "+1 wait placed 3600\n+15 key F 10\n", key, frames);
}

// Per shot, the pixels of a box (x0, y0 to x1, y1) that the test finds changed since the
// eleventh shot (in, not firing yet): test(pixel now, pixel then).
template <class Test>
std::vector<int> ChangedPixels(const std::vector<ShotImage>& pictures, int x0, int y0, int x1, int y1, Test test)
{
    std::vector<int> counts;
    for (const ShotImage& picture : pictures) {
        int n = 0;
        for (int py = y0; py < y1; ++py)
            for (int px = x0; px < x1; ++px) {
                const size_t at = (static_cast<size_t>(py) * 320 + static_cast<size_t>(px)) * 4;
                n += test(picture.get() + at, pictures[kGunshipBefore].get() + at);
            }
        counts.push_back(n);
    }
    return counts;
}

// The pixels that pass the test and did not before.
template <class Test>
std::vector<int> NewPixels(const std::vector<ShotImage>& pictures, int x0, int y0, int x1, int y1, Test test)
{
    return ChangedPixels(pictures, x0, y0, x1, y1,
                         [test](const unsigned char* now, const unsigned char* then) { return test(now) && !test(then); });
}

// The guns' smoke: light grey.
bool GunSmoke(const unsigned char* p)
{
    const int lo = std::min({p[0], p[1], p[2]}), hi = std::max({p[0], p[1], p[2]});
    return lo > 140 && hi - lo < 30;
}

// The light grey pixels over the asphalt in front of the 447's nose, per shot.
std::vector<int> GunHeliSmoke(const char* name, bool fire)
{
    return NewPixels(GunshipShots(name, kSampleWorldGunHeliId, fire ? "Space" : nullptr, 200), 140, 90, 195, 135,
                     GunSmoke);
}

// With the fire button held the gun's smoke rises in front of the nose in most shots;
// seated there without it nothing does (the rotor turning up raises none there).
TEST(ClientCraft, TheGunHelicoptersMachineGunSmokesInFrontOfItsNoseWhileFireIsHeld)
{
    const std::vector<int> firing = GunHeliSmoke("gun-heli-fire", true);
    const std::vector<int> idle = GunHeliSmoke("gun-heli-idle", false);
    ASSERT_EQ(firing.size(), 24u);
    ASSERT_EQ(idle.size(), 24u);
    std::string table;
    int smoky = 0;
    for (size_t k = 0; k < firing.size(); ++k) {
        table += std::to_string(k) + ": " + std::to_string(firing[k]) + " / " + std::to_string(idle[k]) + "\n";
        if (k >= 13) {
            smoky += firing[k] > 30;
            EXPECT_LT(idle[k], 15) << "smoke without firing in shot " << k;
        }
    }
    EXPECT_LT(firing[9], 15) << "the scene moves before the gun fires\n" << table;
    EXPECT_GE(smoky, 6) << "the gun's smoke shows in few shots\n" << table;
}

}  // namespace

namespace {

// The gunship (425): its cannon on the fire button (Space), its rockets on the detonator
// (left Ctrl) pressed once. Its cannon's smoke rises in front of its nose while fire is
// held; the two rockets fly at the wall ahead, each with its warm glow, and burst there.
bool RocketGlow(const unsigned char* p) { return p[0] > 200 && p[1] > 150 && p[0] >= p[2] + 40; }

TEST(ClientCraft, TheGunshipsCannonSmokesInFrontOfItsNoseAndItsRocketsGlowInFlight)
{
    const std::vector<ShotImage> cannon = GunshipShots("gunship-cannon", kSampleWorldGunshipId, "Space", 200);
    const std::vector<ShotImage> rockets = GunshipShots("gunship-rockets", kSampleWorldGunshipId, "Ctrl", 3);
    ASSERT_EQ(cannon.size(), size_t(kGunshipShots));
    ASSERT_EQ(rockets.size(), size_t(kGunshipShots));
    const std::vector<int> smoke = NewPixels(cannon, 120, 60, 220, 135, GunSmoke);
    const std::vector<int> glow = NewPixels(rockets, 60, 20, 260, 160, RocketGlow);
    std::string table;
    for (size_t k = 0; k < smoke.size(); ++k)
        table += std::to_string(k) + ": " + std::to_string(smoke[k]) + " / " + std::to_string(glow[k]) + "\n";
    int smoky = 0;
    for (size_t k = 13; k < smoke.size(); ++k)
        smoky += smoke[k] > 30;
    EXPECT_GE(smoky, 6) << "the cannon's smoke shows in few shots\n" << table;
    EXPECT_GT(glow[11] + glow[12] + glow[13], 30) << "the rockets' glow\n" << table;
}

}  // namespace

namespace {

// The gunboat (430) on the water east of the town facing north with the player at its
// wheel, seen from the boat's own view behind it; after 150 frames from the seat to settle,
// a shot every other frame; with fire given, the vehicle's fire key (left Ctrl) is held from
// just after the eleventh. Per shot, the pixels about the boat at least 40 brighter (the
// three channels together) than in the eleventh: the guns' flashes beside its bow.
// *driven: how many driver records of the boat the server heard.
std::vector<int> GunBoatFlashes(const char* name, bool fire, size_t* driven)
{
    const std::string at = "300,-60," + std::to_string(kSampleWaterLevel + 0.5f);
    std::string log;
    const std::vector<ShotImage> pictures =
        FiringShots(name,
                    {"--hour", "12", "--weather", "0", "--spawn", "20," + at + ",0", "--vehicle",
                     std::to_string(kSampleWorldGunBoatId) + "," + at + ",0,0"},
                    "+1 wait seated 3600\n", fire ? "Ctrl" : nullptr, 200, 2, 150, &log);
    *driven = DriverPlaces(log).size();
    return ChangedPixels(pictures, 100, 30, 220, 110, [](const unsigned char* now, const unsigned char* then) {
                             return now[0] + now[1] + now[2] > then[0] + then[1] + then[2] + 40;
                         });
}

// With the fire key held the guns flash in many of the shots (a pair every 150 ms, each
// flash gone within 60 ms); seated there without it, nothing does.
TEST(ClientCraft, TheGunBoatsGunsFlashBesideItsBowWhileFireIsHeld)
{
    size_t firingDriven = 0, idleDriven = 0;
    const std::vector<int> firing = GunBoatFlashes("gun-boat-fire", true, &firingDriven);
    const std::vector<int> idle = GunBoatFlashes("gun-boat-idle", false, &idleDriven);
    EXPECT_GT(firingDriven, 0u) << "the player at the gunboat's wheel";
    EXPECT_GT(idleDriven, 0u) << "the player at the gunboat's wheel";
    ASSERT_EQ(firing.size(), size_t(kGunshipShots));
    ASSERT_EQ(idle.size(), size_t(kGunshipShots));
    std::string table;
    int flashing = 0;
    for (size_t k = 0; k < firing.size(); ++k) {
        table += std::to_string(k) + ": " + std::to_string(firing[k]) + " / " + std::to_string(idle[k]) + "\n";
        if (k > kGunshipBefore) {
            flashing += firing[k] > 20;
            EXPECT_LT(idle[k], 5) << "a flash without firing in shot " << k;
        }
    }
    EXPECT_GE(flashing, 4) << "the guns' flashes show in few shots\n" << table;
}

}  // namespace

namespace {

// The whip car (441) and the plain sedan, side by side 9 m ahead of the player in the
// square, both facing away from the camera: the whip car's antenna stands up from its
// left rear side above its roof, a thin dark line, where the sedan shows none.
bool WhipDark(const unsigned char* p) { return std::max({p[0], p[1], p[2]}) < 70; }
// Above each roof, between the street lamps: the whip car's (left) and the sedan's.
constexpr Box kWhipBandLeft = {205, 100, 250, 146}, kWhipBandRight = {395, 100, 440, 146};

TEST(ClientCraft, TheWhipCarsAntennaStandsAboveItsRoof)
{
    ClientRun run{"client-whip-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--vehicle",
                                       std::to_string(kSampleWorldWhipCarId) + ",-2.5,-11,0.8,0", "--vehicle",
                                       std::to_string(kSampleWorldCarId) + ",2.5,-11,0.8,0"}));
    const std::string shot = run.File("whip.png");
    ASSERT_NO_FATAL_FAILURE(run.Play("whip", "1 wait spawned 3600\n+90 shot " + shot + "\n+1 quit\n", "640x360"));
    KeepShot(shot, "whip.png");
    const ShotImage picture = LoadShot(shot, 640, 360);
    ASSERT_TRUE(picture) << "no shot";
    const int whip = CountPixels(picture.get(), 640, kWhipBandLeft, WhipDark).count;
    const int plain = CountPixels(picture.get(), 640, kWhipBandRight, WhipDark).count;
    EXPECT_GE(whip, 15) << "no antenna above the whip car: " << whip << " dark pixels";
    EXPECT_LE(plain, 1) << "something dark above the plain sedan: " << plain << " pixels";
}

}  // namespace

namespace {

// The trailers' teal, as the noon light shows it.
bool RigTeal(const unsigned char* p) { return p[1] > 120 && p[2] > 120 && p[0] < 110 && p[1] - p[0] > 60; }

// The player at the wheel of a tractor with its teal trailer hitched, seen from the chase
// view: the view stands back behind the whole rig, the trailer's top and back in sight, and
// leaves most of the picture to the street ahead (it does not sit inside the trailer).
TEST(ClientCraft, TheChaseViewOfATractorWithItsTrailerStandsBehindTheWholeRig)
{
    ClientRun run{"client-rig-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--vehicle", "403,0,-17,0.8,0,0",
                                       "--vehicle-colours", "5,5", "--vehicle", "435,0,-22.75,0.9,0",
                                       "--vehicle-colours", "7,7", "--call", "148:02000100"}));
    const std::string shot = run.File("rig.png");
    // Counted from the seat: the chase view follows the rig from the frame it reaches the client.
    ASSERT_NO_FATAL_FAILURE(run.Play("rig", "1 wait seated 3600\n+120 shot " + shot + "\n+1 quit\n", "640x360"));
    KeepShot(shot, "rig.png");
    const ShotImage picture = LoadShot(shot, 640, 360);
    ASSERT_TRUE(picture) << "no shot";
    const int trailer = CountPixels(picture.get(), 640, {0, 0, 640, 360}, RigTeal).count;
    EXPECT_GT(trailer, 2000) << "the trailer's top and back are not in sight";
    EXPECT_LT(trailer, 640 * 360 / 3) << "the trailer fills the view";
}

}  // namespace
