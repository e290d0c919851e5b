/*
 * Calls the Skel_ functions through which the app talks to the game and looks at the state they
 * leave behind. Start parameters and the touch control switch take effect at once, while render
 * requests, pause, resume and JSON are posted to the event queue and act only when
 * EventQueue_Drain runs. The tests therefore post, drain and then inspect the snapshot list, the
 * audio, the voice client or the captured log. All of that state is global, so the fixture clears
 * the parts that could leak from one test into the next.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hud/ModelSnapshots.h"
#include "netgame/VoiceChat.h"
#include "src/audio/DMAudio.h"
#include "src/core/DebugLog.h"
#include "src/core/RenderOptions.h"
#include "src/skel/apple/EventQueue.h"
#include "src/skel/apple/ios.h"
#include "src/voice/VoiceChatClient.h"

namespace {

// Global because the log sink is a lambda without captures and has nowhere else to put its lines.
std::vector<std::string> gSkelLines;

class SkelEntryPointsTest : public ::testing::Test {
protected:
    // Empties the queue and the snapshot list as well as the log, so that events left by an
    // earlier test cannot be drained into this one.
    void SetUp() override
    {
        gSkelLines.clear();
        DebugLog_SetSink([](const char* text) { gSkelLines.emplace_back(text); });
        EventQueue_Init();
        ModelSnapshots_TakePending();
    }
    // The touch control flag goes back to true because one of the tests ends with it false.
    void TearDown() override
    {
        EventQueue_Init();
        ModelSnapshots_TakePending();
        RenderOptions::showTouchControls = true;
        DebugLog_SetSink(nullptr);
    }
};

}  // namespace

TEST_F(SkelEntryPointsTest, StartParamsCopyTextsCutToTheirBuffers)
{
    std::string longNick(40, 'N');
    std::string longSettings(500, 's');
    Skel_SetStartParams(2436, 1125, longNick.c_str(), longSettings.c_str(), 44.0f * 1.55f);
    EXPECT_EQ(SkelStartParams.width, 2436);
    EXPECT_EQ(SkelStartParams.height, 1125);
    // The nickname field keeps 31 characters and the settings field 383, each with one more place
    // for the terminator. The texts of 40 and 500 characters are cut, not refused.
    EXPECT_EQ(std::string(SkelStartParams.nickname), std::string(31, 'N'));
    EXPECT_EQ(std::string(SkelStartParams.settingsJson), std::string(383, 's'));
    EXPECT_EQ(std::string(SkelNickname), longNick);  // the 64-byte copy holds all 40
    EXPECT_FLOAT_EQ(SkelSafeAreaOffset, 68.2f);

    // Shorter texts after long ones: nothing of the previous contents may show behind the new
    // terminator.
    Skel_SetStartParams(640, 480, "Ivan_Petrov", "{\"fps\":30}", 0.0f);
    EXPECT_STREQ(SkelStartParams.nickname, "Ivan_Petrov");
    EXPECT_STREQ(SkelNickname, "Ivan_Petrov");
    EXPECT_STREQ(SkelStartParams.settingsJson, "{\"fps\":30}");
}

TEST_F(SkelEntryPointsTest, StartParamsStoreEmptyTextsForNullPointers)
{
    // Fills the fields first, so the empty texts below prove that null overwrites the old values
    // instead of leaving them.
    Skel_SetStartParams(640, 480, "before", "before", 0.0f);
    Skel_SetStartParams(800, 600, nullptr, nullptr, 1.0f);
    EXPECT_STREQ(SkelStartParams.nickname, "");
    EXPECT_STREQ(SkelStartParams.settingsJson, "");
    EXPECT_STREQ(SkelNickname, "");
    EXPECT_EQ(SkelStartParams.width, 800);
}

TEST_F(SkelEntryPointsTest, TouchControlsAreShownOnlyForZero)
{
    const std::vector<std::pair<int, bool>> cases = {{0, true}, {1, false}, {-1, false}, {42, false}};
    for (auto [hidden, shown] : cases) {
        // Starts from the opposite value, so that a call that does nothing fails in every row.
        RenderOptions::showTouchControls = !shown;
        Skel_SetTouchControlsHidden(hidden);
        EXPECT_EQ(RenderOptions::showTouchControls.load(), shown) << "hidden " << hidden;
    }
}

TEST_F(SkelEntryPointsTest, RenderRequestsReachTheSnapshotQueueInOrder)
{
    // The first three floats arrive as vectorA, the next three as vectorB and the last as zoom. A
    // return of 1 means the request was posted.
    EXPECT_EQ(Skel_PostRenderRequest(7, 1000, 411, 3, 5, 20.0f, 180.0f, -45.0f, 1.0f, 2.0f, 3.0f, 0.82f), 1);
    EXPECT_EQ(Skel_PostRenderRequestNamed(201, "hud_icon"), 1);
    EXPECT_EQ(Skel_PostRenderRequestNamed2(8572, 2, "A123BC", "77", 26.0f, 180.0f, 0.0f, 0.9f), 1);
    EXPECT_TRUE(ModelSnapshots_TakePending().empty());  // nothing before the drain

    EventQueue_Drain();
    std::vector<ModelSnapshotRequest> pending = ModelSnapshots_TakePending();
    ASSERT_EQ(pending.size(), 3u);

    const ModelSnapshotRequest& model = pending[0];
    EXPECT_EQ(model.kind, 7);
    EXPECT_EQ(model.requestId, 1000);
    EXPECT_EQ(model.modelId, 411);
    EXPECT_EQ(model.colour1, 3);
    EXPECT_EQ(model.colour2, 5);
    EXPECT_EQ((std::vector<float>(model.vectorA, model.vectorA + 3)), (std::vector<float>{20, 180, -45}));
    EXPECT_EQ((std::vector<float>(model.vectorB, model.vectorB + 3)), (std::vector<float>{1, 2, 3}));
    EXPECT_FLOAT_EQ(model.zoom, 0.82f);

    EXPECT_EQ(pending[1].kind, kSnapshotKindTexture);
    EXPECT_EQ(pending[1].requestId, 201);
    EXPECT_STREQ(pending[1].textureName, "hud_icon");

    const ModelSnapshotRequest& plate = pending[2];
    EXPECT_EQ(plate.kind, kSnapshotKindPlate);
    EXPECT_EQ(plate.requestId, 8572);
    EXPECT_EQ(plate.second, 2);
    EXPECT_STREQ(plate.plateText, "A123BC");
    EXPECT_STREQ(plate.regionText, "77");
    EXPECT_EQ((std::vector<float>(plate.vectorA, plate.vectorA + 3)), (std::vector<float>{26, 180, 0}));
    EXPECT_FLOAT_EQ(plate.zoom, 0.9f);

    EXPECT_TRUE(ModelSnapshots_TakePending().empty());  // taking empties the list
}

TEST_F(SkelEntryPointsTest, RenderRequestTextsAreCutToTheirFields)
{
    struct Case {
        size_t texture, plate, region;   // lengths posted
        size_t textureKept, plateKept, regionKept;
    };
    // The rows are the longest texts that fit, one character more, far too long, and empty. The
    // fields hold 55, 19 and 11 characters besides the terminator.
    const std::vector<Case> cases = {
        {55, 19, 11, 55, 19, 11},
        {56, 20, 12, 55, 19, 11},
        {300, 100, 50, 55, 19, 11},
        {0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Skel_PostRenderRequestNamed(1, std::string(c.texture, 't').c_str());
        Skel_PostRenderRequestNamed2(2, 0, std::string(c.plate, 'p').c_str(), std::string(c.region, 'r').c_str(),
                                     0, 0, 0, 1);
        EventQueue_Drain();
        std::vector<ModelSnapshotRequest> pending = ModelSnapshots_TakePending();
        ASSERT_EQ(pending.size(), 2u);
        EXPECT_EQ(std::string(pending[0].textureName), std::string(c.textureKept, 't'));
        EXPECT_EQ(std::string(pending[1].plateText), std::string(c.plateKept, 'p'));
        EXPECT_EQ(std::string(pending[1].regionText), std::string(c.regionKept, 'r'));
    }

    // Null texts still post a request, and its text is empty.
    Skel_PostRenderRequestNamed2(3, 0, nullptr, nullptr, 0, 0, 0, 1);
    Skel_PostRenderRequestNamed(4, nullptr);
    EventQueue_Drain();
    std::vector<ModelSnapshotRequest> pending = ModelSnapshots_TakePending();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_STREQ(pending[0].plateText, "");
    EXPECT_STREQ(pending[1].textureName, "");
}

TEST_F(SkelEntryPointsTest, PauseAndResumeSwitchAudioAndTheVoiceClient)
{
    CreateVoiceChat();
    CVoiceChatClient* voice = GetVoiceChat();
    ASSERT_NE(voice, nullptr);
    CreateVoiceChat();
    EXPECT_EQ(GetVoiceChat(), voice);  // created once

    Skel_PostPause();
    EventQueue_Drain();
    EXPECT_TRUE(DMAudio::Instance().IsPaused());
    EXPECT_FALSE(voice->appActive.load());

    // Pauses are not counted: this one comes on top of the drained pause, and the single resume
    // behind it in the same drain undoes both.
    Skel_PostPause();  // a second pause changes nothing
    Skel_PostResume();
    EventQueue_Drain();
    EXPECT_FALSE(DMAudio::Instance().IsPaused());
    EXPECT_TRUE(voice->appActive.load());
}

TEST_F(SkelEntryPointsTest, JsonReachesTheNetGameAsACopy)
{
    const char text[] = "{\"t\":1,\"p\":\"secret\"}";  // 20 bytes
    char* json = new char[sizeof text];
    memcpy(json, text, sizeof text);
    EXPECT_EQ(Skel_PostJson(15, json), 1);
    // Freed before the drain, so a queue that kept only the pointer would read released memory
    // here.
    delete[] json;  // the app's text lives only for the call
    EventQueue_Drain();
    ASSERT_EQ(gSkelLines.size(), 1u);
    // Without a net game the message is logged by id and length, never by content.
    EXPECT_NE(gSkelLines[0].find("screen 15 (20 bytes)"), std::string::npos) << gSkelLines[0];
    EXPECT_EQ(gSkelLines[0].find("secret"), std::string::npos);
}

TEST_F(SkelEntryPointsTest, NullJsonIsRefusedWithALogLine)
{
    // The refusal happens in the call itself, with the error line already logged before any drain.
    EXPECT_EQ(Skel_PostJson(15, nullptr), 0);
    ASSERT_EQ(gSkelLines.size(), 1u);
    EXPECT_EQ(gSkelLines[0].rfind("[Error]: ", 0), 0u);
    gSkelLines.clear();
    EventQueue_Drain();
    EXPECT_TRUE(gSkelLines.empty());  // nothing was posted
}

TEST_F(SkelEntryPointsTest, LocalPlayerReadsAnswerNoneBeforeTheNetGame)
{
    // With no net game the id reads 65535, the largest 16-bit value, and the name is an empty
    // text, not a null pointer.
    EXPECT_EQ(Skel_GetLocalPlayerId(), 65535);
    EXPECT_STREQ(Skel_GetLocalPlayerName(), "");
}

TEST_F(SkelEntryPointsTest, ClipboardWithoutTextReadsNull)
{
    // The answer is the four-letter text, not a null pointer, so the caller always has a string to
    // read here.
    EXPECT_STREQ(Skel_GetClipboardText(), "null");
}
