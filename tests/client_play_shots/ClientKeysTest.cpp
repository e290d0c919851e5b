// The client program against the testserver program, keys held by an input script: W walks
// the player north, the server's input dialog comes after a few metres, and once its field
// takes the keyboard the player stops, although the script lets go of W only while the
// field still has it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/ClientProgramRuns.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"

namespace {

using namespace clientruns;

// The show-dialog call (61) of an input dialog (style 1) as --call's hexadecimal bytes:
// id, style, title, two buttons (each a length byte and the text), the body compressed.
std::string InputDialogCall()
{
    BitStream call;
    BitStream_WriteU16(call, 7);
    BitStream_WriteU8(call, 1);
    for (const std::string text : {"Password", "OK", "Cancel"}) {
        BitStream_WriteU8(call, static_cast<uint8_t>(text.size()));
        call.WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()));
    }
    const std::string body = "Type the password:";
    HuffmanStringCodec::AddReference();
    HuffmanStringCodec::Instance()->EncodeString(body.data(), static_cast<int>(body.size()), call, 0);
    HuffmanStringCodec::RemoveReference();
    std::string hex = "61:";
    char digits[3];
    for (int i = 0; i < call.GetNumberOfBytesUsed(); ++i) {
        std::snprintf(digits, sizeof digits, "%02x", call.GetData()[i]);
        hex += digits;
    }
    return hex;
}

TEST(ClientKeys, AKeyHeldWhenATextFieldTakesTheKeyboardIsLetGo)
{
    // The walker in the town square facing north; the dialog once it walked two metres.
    ClientRun run{"client-keys-test"};
    ASSERT_NO_FATAL_FAILURE(run.Start({"--hour", "12", "--weather", "0", "--spawn", "20,0,-20,1,0", "--call",
                                       InputDialogCall(), "--calls-after", "2"}));

    // W held for 900 frames; the dialog's placeholder tapped once it shows (the field takes
    // the keyboard), so W's release comes while the field has it; 300 frames more to walk.
    ASSERT_NO_FATAL_FAILURE(run.Play("keys",
                                     "1 wait spawned 3600\n+30 key W 900\n+1 wait UIHostingController 900\n"
                                     "+15 tap 320 183\n+300 quit\n",
                                     "640x360"));
    ASSERT_TRUE(run.server.WaitForArrivals()) << run.server.output;
    const std::string& log = run.server.output;

    const size_t called = log.find("testserver: calls sent after ");
    ASSERT_NE(called, std::string::npos) << "W walked the player to the dialog: " << log;
    const std::vector<std::array<float, 3>> after = OnFootAfter(log, called);
    ASSERT_FALSE(after.empty()) << log;
    // It walks on while the dialog comes and until its field is tapped (a few metres on a
    // loaded machine), then stands; walking on to the quit takes it some 50 metres north.
    const float walked = std::hypot(after.back()[0] - after.front()[0], after.back()[1] - after.front()[1]);
    EXPECT_LT(walked, 15.0f) << "the player walked on after typing began: " << log;
    ASSERT_GE(after.size(), 3u) << log;
    const auto& last = after.back();
    const auto& before = after[after.size() - 3];
    EXPECT_LT(std::hypot(last[0] - before[0], last[1] - before[1]), 0.1f) << "it stands at the end: " << log;
}

}  // namespace
