/*
 * Checks the bridge's text results and its message entry points while no screen is open. Each test
 * gets a fresh temporary folder, named to the code through KESTREL_DATA_HOME, so that expected
 * paths can be built from m_folder. A log sink collects every logged line into s_lines, which the
 * tests read back after their calls.
 */
#include "src/skel/apple/AppBridge.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

namespace {

class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/bridge-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
        setenv("KESTREL_DATA_HOME", m_folder.c_str(), 1);
        s_lines.clear();
        // A lambda without captures cannot reach the fixture object, which is why s_lines is
        // static and cleared for each test.
        DebugLog_SetSink([](const char* text) { s_lines.emplace_back(text); });
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        unsetenv("KESTREL_DATA_HOME");
        std::string command = "rm -rf '" + m_folder + "'";
        (void)system(command.c_str());
    }

    std::string m_folder;
    static std::vector<std::string> s_lines;
};

std::vector<std::string> BridgeTest::s_lines;

}  // namespace

TEST_F(BridgeTest, GameFilePathIsTheFilesFolderOfTheAppSupportFolder)
{
    EXPECT_EQ(std::string(GetGameFilePath("client-settings.ini")), m_folder + "/files/client-settings.ini");
    EXPECT_EQ(std::string(GetGameFilePath("models/world.img")), m_folder + "/files/models/world.img");
    EXPECT_EQ(std::string(GetGameFilePath(nullptr)), m_folder + "/files/");
}

TEST_F(BridgeTest, OverlongGameFilePathIsCutInsideTheBufferOnACharacterBoundary)
{
    // Two-byte UTF-8 letters, so that the cut can fall inside one.
    std::string name;
    // Twice the buffer's size, so the path is too long whatever the length of the folder before
    // it.
    while (name.size() < 2 * kBridgeTextBufferSize)
        name += "\xD0\xB6";
    // The extra 'a' moves every letter by one byte, so in one of the two rounds a plain cut would
    // fall inside a letter.
    for (int shift = 0; shift < 2; shift++) {
        std::string shifted = std::string(shift, 'a') + name;
        const char* path = GetGameFilePath(shifted.c_str());
        size_t length = strnlen(path, kBridgeTextBufferSize);
        ASSERT_LT(length, static_cast<size_t>(kBridgeTextBufferSize));
        // One byte goes to the terminator, and one more may go when half a letter has to be
        // dropped.
        EXPECT_GE(length, static_cast<size_t>(kBridgeTextBufferSize - 2));
        std::string expected = (m_folder + "/files/" + shifted).substr(0, length);
        EXPECT_EQ(std::string(path), expected);
        EXPECT_NE(static_cast<unsigned char>(path[length - 1]), 0xD0) << "split letter";
    }
    ASSERT_FALSE(s_lines.empty());
    EXPECT_EQ(s_lines[0].rfind("[Error]: ", 0), 0u);
}

TEST_F(BridgeTest, ClipboardWithoutTextReadsNull) { EXPECT_STREQ(GetClipboardText(), "null"); }

TEST_F(BridgeTest, MessagesWithoutScreensAreDroppedWithoutLoggingTheirText)
{
    OnJsonDataIncoming(48, "{\"o\":1,\"token\":\"abc\"}");
    OnJsonDataIncoming(11, "{\"token\":\"abc\"}");
    const int ids[2] = {1, 2};
    const int levels[2] = {3, 4};
    const int pings[2] = {50, 60};
    OnTabEvent(2, ids, "Anna|Boris", levels, pings, 0);
    OnTabEvent(2, ids, "Anna|Boris", levels, pings, 1);
    // Runs the due main-queue work first, so that lines logged from there are searched too.
    ui::MainQueue::runDue();
    for (const std::string& line : s_lines) {
        EXPECT_EQ(line.find("abc"), std::string::npos) << line;
        EXPECT_EQ(line.find("Anna"), std::string::npos) << line;
    }
}
