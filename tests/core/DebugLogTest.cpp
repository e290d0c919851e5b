/*
 * Checks how log lines are formatted, cut to length and delivered, through a sink that copies each
 * line into a list. Plain lines, failed assertions and located lines all arrive at that sink, and
 * plain lines are also kept in a short ring of recent lines. The ring is global and the fixture
 * does not reset it, so tests that depend on slot numbers clear it first. The last test removes
 * the sink and reads standard output instead.
 */
#include "src/core/DebugLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gDebugLines;

// Copies the text, because the log reuses one buffer and a kept pointer would show the next line
// instead.
void CaptureDebugLine(const char* text) { gDebugLines.emplace_back(text); }

class DebugLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gDebugLines.clear();
        DebugLog_SetSink(CaptureDebugLine);
    }
    void TearDown() override { DebugLog_SetSink(nullptr); }
};

// The assertion macro logs and lets execution continue, so the explicit zero check is what
// prevents the division by zero.
int GuardedDivide(int a, int b)
{
    GAME_ASSERT(b != 0);
    if (b == 0)
        return 0;
    return a / b;
}

}  // namespace

TEST_F(DebugLogTest, FormatsIntoTheSharedBufferAndAddsNoLineBreak)
{
    const char* out = DebugLog("[Debug]: loaded %d of %s", 3, "models");
    EXPECT_STREQ(out, "[Debug]: loaded 3 of models");
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_EQ(gDebugLines[0], "[Debug]: loaded 3 of models");
    // Every call returns the same buffer, overwritten by the next line.
    EXPECT_EQ(DebugLog("x"), out);
}

TEST_F(DebugLogTest, CutsAMessageLongerThanTheBuffer)
{
    const std::string longText(700, 'a');
    const char* out = DebugLog("%s", longText.c_str());
    // One place of the buffer is taken by the terminating null, hence the size minus one.
    EXPECT_EQ(std::string(out), std::string(kDebugLogBufferSize - 1, 'a'));
}

TEST_F(DebugLogTest, ReportsAFailedAssertionOnSeparateLinesAndReturns)
{
    AssertFailed("p != nullptr", "src/core/pool", 12, "Get");
    // The whole report, line breaks included, reaches the sink as a single message.
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_EQ(gDebugLines[0],
              "[Debug]: \nASSERT FAILED\n\tFile: src/core/pool\n\tLine: 12\n\tFunction: Get\n"
              "\tExpression: p != nullptr\n");
}

TEST_F(DebugLogTest, AssertMacroLogsOnlyWhenTheExpressionFailsAndTheCallerGoesOn)
{
    EXPECT_EQ(GuardedDivide(6, 3), 2);
    EXPECT_TRUE(gDebugLines.empty());

    EXPECT_EQ(GuardedDivide(6, 0), 0);
    ASSERT_EQ(gDebugLines.size(), 1u);
    // Searches for parts of the report, since the full text also holds a line number that moves
    // with edits to this file.
    EXPECT_NE(gDebugLines[0].find("\tExpression: b != 0\n"), std::string::npos);
    EXPECT_NE(gDebugLines[0].find("\tFunction: GuardedDivide\n"), std::string::npos);
    EXPECT_NE(gDebugLines[0].find("DebugLogTest.cpp"), std::string::npos);
}

TEST_F(DebugLogTest, LocatedLineNamesFileFunctionAndLine)
{
    DebugLogWithLocation("game", 103, "mainThread", "gGameState = %s", "GS_INIT_ONCE");
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_EQ(gDebugLines[0], "[DBG-2]: [game.mainThread:103]: gGameState = GS_INIT_ONCE\n");
}

TEST_F(DebugLogTest, LocatedLineIsCutAtTheBufferSizeLikeAnyOther)
{
    const std::string longText(2000, 'm');
    DebugLogWithLocation("game", 1, "f", "%s", longText.c_str());
    ASSERT_EQ(gDebugLines.size(), 1u);
    EXPECT_EQ(gDebugLines[0].size(), static_cast<size_t>(kDebugLogBufferSize - 1));
    // rfind with position 0 matches at the start or nowhere, so this checks that the prefix
    // survives and the cut falls at the end. The limit covers prefix and message together.
    EXPECT_EQ(gDebugLines[0].rfind("[DBG-2]: [game.f:1]: mmm", 0), 0u);
}

TEST_F(DebugLogTest, RecentLinesRingKeepsFifteenLinesOfAtMostSeventyNineCharacters)
{
    DebugStrings_Clear();
    EXPECT_EQ(DebugStrings_NextIndex(), 0);

    DebugLog("%s", std::string(200, 'z').c_str());
    // The ring keeps its own, shorter copy: 200 characters fit the log buffer but are cut to the
    // slot length less the terminating null.
    EXPECT_EQ(std::string(DebugStrings_Get(0)), std::string(kDebugStringLength - 1, 'z'));
    EXPECT_EQ(DebugStrings_NextIndex(), 1);

    // Slot 0 is already used, so these lines fill slots 1 to 14 and the next index goes back to 0.
    // The line after that overwrites the oldest one.
    for (int i = 1; i < kDebugStringCount; ++i)
        DebugLog("line %d", i);
    EXPECT_EQ(DebugStrings_NextIndex(), 0);  // wrapped from 15
    EXPECT_STREQ(DebugStrings_Get(14), "line 14");

    DebugLog("after wrap");
    EXPECT_STREQ(DebugStrings_Get(0), "after wrap");
    EXPECT_EQ(DebugStrings_NextIndex(), 1);
}

TEST_F(DebugLogTest, ClearingTheRingSendsTheNextLineToSlotZero)
{
    DebugLog("one");
    DebugLog("two");
    DebugStrings_Clear();
    DebugLog("three");
    EXPECT_STREQ(DebugStrings_Get(0), "three");
    EXPECT_EQ(DebugStrings_NextIndex(), 1);
}

TEST_F(DebugLogTest, RingSlotsOutsideTheRingReadAsEmpty)
{
    // One index below the ring and one just past its end; both give an empty string, not a null
    // pointer, so callers can print the result directly.
    EXPECT_STREQ(DebugStrings_Get(-1), "");
    EXPECT_STREQ(DebugStrings_Get(kDebugStringCount), "");
}

TEST(DebugLogOutput, GoesToStandardOutputAsPlainTextWithoutASink)
{
    DebugLog_SetSink(nullptr);
    testing::internal::CaptureStdout();
    // The "%d" arrives inside an argument and must come out unchanged. Passing the finished line
    // to printf as its format would read it as a conversion.
    DebugLog("[Debug]: %s\n", "100%d done");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[Debug]: 100%d done\n");
}
