// The client program against the testserver program: the player rides on the roof of a
// car that a scripted remote player drives.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"

namespace {

using namespace clientruns;

// The car on the east street facing north (its middle 0.8 above the road, its roof 0.7
// above that) and its driver waiting at its door; the driver gets in and drives it 32 m
// north at 3 m/s (slow enough that a client drawing few frames a second keeps it on its
// way rather than placing it ahead). The player spawns over the roof's middle, about 3 m
// up, and drops onto it.
constexpr float kCarX = 8.0f, kCarY = -2.0f, kCarZ = 0.8f, kRoofZ = kCarZ + 0.7f;
constexpr float kDriveToY = 30.0f;
// Where a ped standing on the roof is: the car rests on its springs a little over the
// height it was made at, and a standing ped's place is about 1 over what it stands on.
constexpr float kOnTheRoofZ = kRoofZ + 1.2f;

TEST(ClientSurf, APlayerDroppedOnACarRoofLandsOnItAndRidesAlongAsTheCarDrivesOff)
{
    ClientRun run("client-surf-test");
    const std::string car = std::to_string(kCarX) + "," + std::to_string(kCarY) + "," + std::to_string(kCarZ);
    ASSERT_NO_FATAL_FAILURE(run.Start(
        {"--hour", "12", "--weather", "0", "--spawn",
         "20," + std::to_string(kCarX) + "," + std::to_string(kCarY) + "," + std::to_string(kRoofZ + 3.0f) + ",0",
         "--remote-player",
         "Petr_Sidorov,100,6.4,-1.6,1:car 401," + car + ",0;enter;wait 1;drive 8," + std::to_string(kDriveToY) +
             ",0.8,3;wait 600"}));
    ASSERT_NO_FATAL_FAILURE(run.Play("ride", "1 wait spawned 3600\n+900 quit\n"));
    ASSERT_TRUE(run.server.WaitFor("remote player 500 joined and spawned", std::chrono::seconds(5)))
        << run.server.output;
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;

    const std::vector<std::array<float, 3>> places = OnFootAfter(run.server.output);
    ASSERT_GT(places.size(), 20u) << run.server.output;
    // Before the car moves the player stands on its roof: no higher (hanging over it where
    // it was first found under him) and no lower (fallen off).
    bool stoodOnTheRoof = false;
    for (const auto& at : places)
        if (std::fabs(at[1] - kCarY) < 0.5f && std::fabs(at[2] - kOnTheRoofZ) < 0.25f)
            stoodOnTheRoof = true;
    EXPECT_TRUE(stoodOnTheRoof);
    // The car took him along: he ends over its roof where it stopped.
    std::string track;
    for (size_t i = 0; i < places.size(); i += 10)
        track += std::to_string(places[i][1]) + "," + std::to_string(places[i][2]) + " ";
    const std::array<float, 3>& last = places.back();
    EXPECT_NEAR(last[0], kCarX, 0.75f) << track;
    EXPECT_NEAR(last[1], kDriveToY, 1.5f) << track;
    EXPECT_NEAR(last[2], kOnTheRoofZ, 0.25f) << track;
}

}  // namespace
