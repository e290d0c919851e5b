// The client program against the testserver program: a car near the camera is drawn in its
// detailed parts and a car far from it in its far form. The sample car's far form is one
// painted block over body and cabin; its detailed cabin has glass all round. The camera
// looks at the middle of the cabin's left side from the west (away from the exhaust's
// smoke), so the picture's middle shows glass on the near car and paint on the far one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

using namespace clientruns;

constexpr int kShotWidth = 640, kShotHeight = 360;

// The car on the east street facing north, painted red (colour 3); its cabin's middle stands
// about 1.2 above the road.
constexpr float kCarX = 50.0f, kCarY = 10.0f, kCabinZ = 1.2f;

// The red of the car's paint in the picture's middle: a window of half-width w and
// half-height h around the centre.
struct Middle {
    int red = 0, all = 0;
};

Middle ReadMiddle(const ShotImage& picture, int w, int h)
{
    Middle m;
    for (int y = kShotHeight / 2 - h; y <= kShotHeight / 2 + h; ++y)
        for (int x = kShotWidth / 2 - w; x <= kShotWidth / 2 + w; ++x) {
            const unsigned char* p = picture.get() + (static_cast<size_t>(y) * kShotWidth + x) * 4;
            m.red += p[0] > 70 && p[0] > p[1] + 35 && p[0] > p[2] + 35;
            ++m.all;
        }
    return m;
}

// The middle of the picture with the camera `distance` west of the car's cabin.
Middle ShootCarFrom(const char* name, float distance, int w, int h)
{
    const clienttest::TempHome temp{name};
    const std::filesystem::path& home = temp.path();
    EXPECT_NO_FATAL_FAILURE(WriteSampleWorldHome(home));
    TestServerProcess server;
    const std::string car = std::to_string(kCarX) + "," + std::to_string(kCarY);
    const std::string camera = std::to_string(kCarX - distance) + "," + std::to_string(kCarY) + "," +
                               std::to_string(kCabinZ) + "," + std::to_string(kCarX) + "," + std::to_string(kCarY) +
                               "," + std::to_string(kCabinZ);
    // The player stands aside, out of the line between camera and car.
    const std::string spawn = "20," + std::to_string(kCarX - 8.0f) + "," + std::to_string(kCarY + 20.0f) + ",1,0";
    EXPECT_TRUE(server.Start({"--hour", "12", "--weather", "0", "--spawn", spawn, "--camera", camera, "--vehicle",
                              std::to_string(kSampleWorldCarId) + "," + car + ",1,0", "--vehicle-colours", "3,3"}));
    const int port = ListeningPort(server);
    EXPECT_GT(port, 0) << server.output;
    if (port <= 0)
        return {};
    const std::string shot = (home / "car.png").string(), script = (home / "look.txt").string();
    {
        std::ofstream out(script);
        out << "1 wait playing 3600\n+150 shot " << shot << "\n+1 quit\n";
    }
    EXPECT_NO_FATAL_FAILURE(RunClientWithInput(home, port, script, "", "640x360"));
    if (const char* folder = std::getenv("KESTREL_TEST_SHOTS"))
        std::filesystem::copy_file(shot, std::filesystem::path(folder) / (std::string(name) + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    const ShotImage picture = LoadShot(shot, kShotWidth, kShotHeight);
    EXPECT_TRUE(picture);
    return picture ? ReadMiddle(picture, w, h) : Middle{};
}

}  // namespace

// 12 units away the cabin's glass side fills the middle (about 70 x 23 pixels, the window
// 41 x 13 inside it); 55 units away, from the town's square, the far form's painted block
// does (about 38 x 9, the window 7 x 5 inside it).
TEST(ClientVehicleDetail, ANearCarShowsItsGlassCabinAndAFarOneItsPaintedFarForm)
{
    const Middle nearCar = ShootCarFrom("detail-near", 12.0f, 20, 6);
    const Middle farCar = ShootCarFrom("detail-far", 55.0f, 3, 2);
    ASSERT_GT(nearCar.all, 0);
    ASSERT_GT(farCar.all, 0);
    EXPECT_LT(nearCar.red, nearCar.all / 10) << "the near car's cabin shows its glass, not the far form's paint";
    EXPECT_GT(farCar.red, farCar.all * 8 / 10) << "the far car shows its painted far form";
}
