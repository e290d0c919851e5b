#pragma once
// A whole-client run that takes the player off the sample town's east quay into the sea and
// under it by the touch dive button, for the tests of swimming and drowning.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ClientProgramRuns.h"

namespace clientruns {

// The run's server started at noon in dry weather with the player on the quay (200, 0)
// facing east; the client at 320 x 180 walks him into the sea with W held for walkFrames,
// then, as W is let go, holds the dive button (160 units from the right and 120 from the
// bottom of the touch layout's 480-unit height: 260, 135) for holdFrames, and quits
// quitAfter frames after that tap (the script kept as name.txt). The server's records have
// all come in after it. Under ASSERT_NO_FATAL_FAILURE.
inline void WalkOffTheQuayAndDive(ClientRun& run, const std::string& name, int walkFrames, int holdFrames,
                                  int quitAfter)
{
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,200,0,1,270"}));
    const std::string walk = std::to_string(walkFrames);
    ASSERT_NO_FATAL_FAILURE(run.Play(name, "1 wait spawned 3600\n+30 key W " + walk + "\n+" + walk + " tap 260 135 " +
                                               std::to_string(holdFrames) + "\n+" + std::to_string(quitAfter) +
                                               " quit\n"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
}

}  // namespace clientruns
