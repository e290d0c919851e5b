// The game server's audio stream in the running client: the testserver program's play call
// reaches the client's stream manager through the game's own wiring, the client plays the
// server's endless radio from a test peer and tells the server where it stands, and it ends
// at its last frame while the radio still sends. The peer is tests/audio's.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/audio/RadioPeer.h"
#include "tests/support/ClientProgramRuns.h"
#include "tools/soundbank/SoundBankWriter.h"
#include "tools/testserver/AudioStreamScript.h"
#include "transport/BitStream.h"

namespace {

using namespace clientruns;

std::string Hex(const BitStream& s)
{
    std::string out;
    char pair[3];
    for (int i = 0; i < s.GetNumberOfBytesUsed(); ++i) {
        std::snprintf(pair, sizeof pair, "%02x", s.GetData()[i]);
        out += pair;
    }
    return out;
}

TEST(ClientStreams, TheServersRadioPlaysInTheGameAndTheClientEndsWhileItSends)
{
    RadioPeer peer;
    ASSERT_TRUE(peer.Start());
    RadioPeer::Route radio;
    radio.head = RadioPeer_EndlessWaveHead(8000, 1);
    const auto tone = SoundBank_Sine(400.0, 8000, 8000, 8000);
    radio.body = std::make_shared<const std::string>(reinterpret_cast<const char*>(tone.data()), tone.size() * 2);
    radio.endless = true;
    peer.Serve("/radio.wav", radio);

    BitStream play;
    TestAudio_WriteStreamPlay(play, 3, peer.Url("/radio.wav"), 0, 1.0f);
    ClientRun run{"client-streams-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--call", "41:" + Hex(play)}));
    // The streams' output opens a device of its own: the null one here.
    setenv("ALSOFT_DRIVERS", "null", 1);
    const std::string serverArg = "127.0.0.1:" + std::to_string(run.port);
    const std::string output = run.File("client.out");
    ASSERT_NO_FATAL_FAILURE(RunClientProgram({CLIENT_PATH, "--headless", "--size", "320x180", "--frames", "400",
                                              "--nick", "Radio_Listener", "--data-home", run.home.c_str(), "--server",
                                              serverArg.c_str(), nullptr},
                                             output));

    // The client asked for the radio with its agent, read a little of it, and let go of it.
    const auto requests = peer.Requests();
    ASSERT_GE(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/radio.wav");
    EXPECT_EQ(requests[0].userAgent, "KestrelValeClient/1.0 (Linux) 01");
    EXPECT_TRUE(peer.WaitUntilClosed("/radio.wav", std::chrono::seconds(20)));
    EXPECT_LT(peer.BytesSent("/radio.wav"), uint64_t(4) << 20);
    // Once a second the server heard of one opened stream: the action code, a count of 1,
    // the stream's id and its place (four 32-bit fields).
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    EXPECT_NE(run.server.output.find("called 98 with 128 bits"), std::string::npos) << run.server.output;
}

// Counts the lines of text that hold part.
int LinesWith(const std::string& text, const std::string& part)
{
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

TEST(ClientStreams, WithNoSoundDeviceEachOfTheServersStreamsSaysSoInOneLine)
{
    // Two streams the null device would play: an address and a name that is no file.
    BitStream first, second;
    TestAudio_WriteStreamPlay(first, 3, "http://127.0.0.1:1/radio.wav", 0, 1.0f);
    TestAudio_WriteStreamPlay(second, 4, "radio.wav", 0, 1.0f);
    ClientRun run{"client-streams-no-device-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--call", "41:" + Hex(first), "--call", "41:" + Hex(second)}));
    // No output backend is there to open.
    const char* drivers = getenv("ALSOFT_DRIVERS");
    const std::string kept = drivers ? drivers : "";
    setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
    const std::string output = run.File("client.out");
    run.Play("silent", "1 wait spawned 3600\n+90 quit\n", "320x180", output);
    if (drivers)
        setenv("ALSOFT_DRIVERS", kept.c_str(), 1);
    else
        unsetenv("ALSOFT_DRIVERS");
    ASSERT_FALSE(HasFatalFailure());

    // The default output, as the player sees it: the game runs silent, and each stream
    // says once why it does not play.
    std::ifstream in(output);
    const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_NE(printed.find("client: in the game"), std::string::npos) << printed;
    EXPECT_EQ(LinesWith(printed, "[Error]: audio streams: no output device\n"), 2) << printed;
    EXPECT_EQ(LinesWith(printed, "audio streams:"), 2) << printed;
}

}  // namespace
