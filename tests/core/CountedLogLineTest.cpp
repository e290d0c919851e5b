#include "src/core/CountedLogLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/DebugLog.h"

namespace {

std::vector<std::string> gCountedLines;

void CaptureCountedLine(const char* text) { gCountedLines.emplace_back(text); }

class CountedLogLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CountedLogLine_Flush();
        gCountedLines.clear();
        DebugLog_SetSink(CaptureCountedLine);
    }
    void TearDown() override
    {
        CountedLogLine_Flush();
        DebugLog_SetSink(nullptr);
    }
};

}  // namespace

// A flood of one kind: the first line as it comes, then the count at 10, 100 and 1000
// with the last line's text, and the rest at the flush.
TEST_F(CountedLogLineTest, AFloodOfOneKindIsItsFirstLineAndItsCounts)
{
    for (unsigned id = 0; id < 1234; ++id)
        CountedLogLine("pool full", "[Error]: pool full; id %u not made\n", id);
    EXPECT_EQ(CountedLogLine_Count("pool full"), 1234u);
    const std::vector<std::string> before = gCountedLines;
    CountedLogLine_Flush();
    const std::vector<std::string> expected = {
        "[Error]: pool full; id 0 not made\n",
        "[Error]: pool full; id 9 not made (10 times)\n",
        "[Error]: pool full; id 99 not made (100 times)\n",
        "[Error]: pool full; id 999 not made (1000 times)\n",
    };
    EXPECT_EQ(before, expected);
    ASSERT_EQ(gCountedLines.size(), 5u);
    EXPECT_EQ(gCountedLines[4], "[Error]: pool full; id 1233 not made (1234 times)\n");
    EXPECT_EQ(CountedLogLine_Count("pool full"), 0u);
}

// Kinds are counted apart, however they interleave; a flush writes only counts that grew
// since they were last written, and after it a kind starts again with its line.
TEST_F(CountedLogLineTest, KindsAreCountedApartAndAFlushWritesOnlyGrownCounts)
{
    for (int i = 0; i < 10; ++i) {
        CountedLogLine("object", "[Error]: object %d refused\n", i);
        CountedLogLine("label", "[Error]: label %d refused\n", i);
    }
    CountedLogLine("once", "[Error]: once\n");
    CountedLogLine_Flush();
    const std::vector<std::string> expected = {
        "[Error]: object 0 refused\n",          "[Error]: label 0 refused\n",
        "[Error]: object 9 refused (10 times)\n", "[Error]: label 9 refused (10 times)\n",
        "[Error]: once\n",
    };
    EXPECT_EQ(gCountedLines, expected);
    gCountedLines.clear();
    CountedLogLine("once", "[Error]: once again\n");
    CountedLogLine("once", "[Error]: once more\n");
    CountedLogLine_Flush();
    const std::vector<std::string> again = {"[Error]: once again\n", "[Error]: once more (2 times)\n"};
    EXPECT_EQ(gCountedLines, again);
}
