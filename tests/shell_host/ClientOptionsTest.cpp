// The client's command line: every flag's value is taken whole or refused with the
// reason, sizes are landscape and bounded, a screenshot path is checked before any
// frame, and only errors and chat reach the user's terminal unless --verbose.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/shell/host/ClientLog.h"
#include "app/shell/host/ClientOptions.h"

namespace {

// Holds the outcome of one parse: the parser's verdict, the options it filled in and its error
// line. The options stay readable whatever the verdict was, so a test can look at one field
// without checking the others.
struct Parsed {
    bool ok;
    ClientOptions options;
    std::string error;
};

// Takes the arguments by value because the program name is inserted into the list before parsing.
// The parser gets pointers into that local list, which lives until the parse has returned.
Parsed Parse(std::vector<std::string> args)
{
    // The first argument stands for the program's name and is not read as an option: an empty list
    // parses cleanly, while a stray word after it, like "extra", is refused. It must go in before
    // the pointers are collected, since inserting moves the strings and would leave earlier
    // pointers dangling.
    args.insert(args.begin(), "client");
    std::vector<const char*> argv;
    // The loop variable has to be a reference. A copy would be destroyed after each round, and the
    // pointer taken from it would go with it.
    for (auto& a : args)
        argv.push_back(a.c_str());
    Parsed p;
    // Unlike the argv of main, this array has no null pointer at its end, so the count is the only
    // thing that tells the parser where to stop.
    p.ok = ParseClientOptions(static_cast<int>(argv.size()), argv.data(), p.options, p.error);
    return p;
}

TEST(ClientOptions, RefusesWhatIsNotWholeAndSaysWhy)
{
    // Where a value breaks several rules, the expected reason shows which one is reported:
    // 8192x8192 is both square and too large and gets the landscape message, while 8192x4096 is
    // landscape and so gets the limit. A following flag is not swallowed as a value, so
    // --data-home before --frames counts as having none. A good flag such as --headless does not
    // save a line with an unknown one.
    struct Case {
        std::vector<std::string> args;
        std::string reason;  // a part of the error line
    } cases[] = {
        {{"--frames", "0"}, "--frames 0: N must be at least 1"},
        {{"--frames", "10x"}, "--frames 10x: N must be a whole number"},
        {{"--frames", "-3"}, "must be a whole number"},
        {{"--frames", "99999999999"}, "must be a whole number"},
        {{"--warm-up", "-1"}, "--warm-up -1: N must be a whole number of frames, 0 or more"},
        {{"--warm-up", "5s"}, "--warm-up 5s: N must be a whole number"},
        {{"--size", "0x0"}, "--size 0x0: the width and the height must be at least 1 pixel"},
        {{"--size", "1280x720junk"}, "--size 1280x720junk: wants WIDTHxHEIGHT"},
        {{"--size", "1280x"}, "wants WIDTHxHEIGHT"},
        {{"--size", " 1280x720"}, "wants WIDTHxHEIGHT"},
        {{"--size", "720x1280"}, "the game view is landscape"},
        {{"--size", "720x720"}, "the game view is landscape"},
        {{"--size", "8192x8192"}, "the game view is landscape"},
        {{"--size", "8192x4096"}, "at most 3840x2160"},
        {{"--data-home"}, "--data-home needs a value: --data-home DIR"},
        {{"--data-home", ""}, "--data-home: the path is empty"},
        {{"--data-home", "--frames", "3"}, "--data-home needs a value"},
        {{"--screenshot", ""}, "--screenshot: the path is empty"},
        {{"--server", "nowhere"}, "--server nowhere: wants HOST:PORT"},
        {{"--headless", "--bogus"}, "unknown option --bogus"},
        {{"extra"}, "unknown option extra"},
        {{"--settings", "{fps:30}"}, "--settings {fps:30}: wants a JSON object of settings, like {\"fps\":30}; this is "
                                     "not JSON"},
        {{"--settings", "{\"fps\":30"}, "is not JSON"},
        {{"--settings", "[1,2]"}, "--settings [1,2]: wants a JSON object of settings, like {\"fps\":30}; this is JSON "
                                  "but not an object"},
        {{"--settings", "30"}, "is JSON but not an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        Parsed p = Parse(c.args);
        EXPECT_FALSE(p.ok);
        // The reason may sit anywhere in the error line, so a case can give only its telling part.
        // These are EXPECT checks, so one failing case does not hide those after it.
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << p.error;
    }
}

TEST(ClientOptions, TakesEveryFlagWithItsValue)
{
    // The values sit on the edges of what is allowed: 3840x2160 is the largest size, so the limit
    // is inclusive, and a warm-up of 0 must be kept as given, not replaced by the default of 60.
    // Switches without a value stand between flags that have one, so taking one argument too many
    // or too few would upset the rest.
    Parsed p = Parse({"--server", "127.0.0.1:7777", "--headless", "--frames", "12", "--warm-up", "0", "--screenshot", "shot.png",
                      "--size", "3840x2160", "--nick", "Ivan", "--settings", "{\"fps\":30}", "--data-home", "home",
                      "--verbose", "--animviewer", "--check"});
    ASSERT_TRUE(p.ok) << p.error;
    const ClientOptions& o = p.options;
    // This has to be an ASSERT, because the next line dereferences the server.
    ASSERT_TRUE(o.server);
    EXPECT_EQ(o.server->text(), "127.0.0.1:7777");
    EXPECT_TRUE(o.headless && o.verbose && o.animViewer && o.checkOnly);
    EXPECT_FALSE(o.help);
    EXPECT_EQ(o.frames, 12);
    EXPECT_EQ(o.warmUpFrames, 0);
    EXPECT_EQ(o.screenshot, "shot.png");
    EXPECT_EQ(o.width, 3840);
    EXPECT_EQ(o.height, 2160);
    EXPECT_EQ(o.nickname, "Ivan");
    EXPECT_EQ(o.settingsJson, "{\"fps\":30}");
    EXPECT_EQ(o.dataHome, "home");

    Parsed defaults = Parse({});
    ASSERT_TRUE(defaults.ok);
    EXPECT_EQ(defaults.options.width, 1280);
    EXPECT_EQ(defaults.options.height, 720);
    // The flag itself refuses 0, so a frame count of 0 can only mean that --frames was not given.
    EXPECT_EQ(defaults.options.frames, 0);
    EXPECT_EQ(defaults.options.warmUpFrames, 60);
    EXPECT_FALSE(defaults.options.dataHome);
    EXPECT_TRUE(Parse({"-h"}).options.help);
}

// Gives each test a fresh temporary folder holding one ordinary file, "plain", which serves both
// as a file that already exists and as a parent that is not a folder.
class ScreenshotPath : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("client-options-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is closed and on disk by the end of this
        // statement.
        std::ofstream(folder / "plain") << "x";
    }
    void TearDown() override
    {
        // A test may have taken away the write permission, and without it the entries in the
        // folder could not be removed. Restoring it does no harm where nothing changed.
        chmod(folder.c_str(), 0700);
        std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
};

TEST_F(ScreenshotPath, IsRefusedWhenNoFileCouldBeWrittenThere)
{
    // An empty string means that there is no problem; otherwise the text says what is wrong.
    EXPECT_EQ(ScreenshotPathProblem((folder / "shot.png").string()), "");
    EXPECT_EQ(ScreenshotPathProblem((folder / "plain").string()), "") << "an existing file is overwritten";
    EXPECT_NE(ScreenshotPathProblem((folder / "missing" / "shot.png").string()).find("does not exist"),
              std::string::npos);
    EXPECT_NE(ScreenshotPathProblem(folder.string()).find("is a folder"), std::string::npos);
    EXPECT_NE(ScreenshotPathProblem((folder / "plain" / "shot.png").string()).find("is not a folder"),
              std::string::npos);
    if (geteuid() != 0) {  // permissions do not hold for root
        // Mode 0500 leaves reading and searching but not writing, so a new file cannot be created.
        // It stays in force until TearDown, and the existence check below still works because it
        // needs only search permission.
        chmod(folder.c_str(), 0500);
        EXPECT_NE(ScreenshotPathProblem((folder / "shot.png").string()).find("cannot be written"), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(folder / "shot.png")) << "checking writes nothing";
}

TEST_F(ScreenshotPath, ADataHomeThatIsAFileOrUnderOneIsRefused)
{
    EXPECT_EQ(DataHomeProblem(folder.string()), "");
    // Both "new" and "home" are missing here. What counts is the nearest ancestor that exists, and
    // that is a real folder.
    EXPECT_EQ(DataHomeProblem((folder / "new" / "home").string()), "") << "made on start";
    // Joining an empty path adds a trailing separator, which must not change the answer.
    EXPECT_EQ(DataHomeProblem((folder / "new" / "home" / "").string()), "");
    EXPECT_EQ(DataHomeProblem((folder / "plain").string()), "it is a file, not a folder");
    // The message names the ancestor that is in the way, not the path that was asked for.
    EXPECT_EQ(DataHomeProblem((folder / "plain" / "home").string()),
              "it cannot be made: " + (folder / "plain").string() + " is not a folder");
    EXPECT_FALSE(std::filesystem::exists(folder / "new")) << "checking makes nothing";
}

TEST(ClientLog, ShowsErrorsAssertionsAndChatByDefault)
{
    // The tag alone does not decide: chat and assertions also arrive as [Debug] and are known by
    // what follows. The colon after "chat" matters, since "chatty line" stays hidden.
    struct Case {
        const char* text;
        bool shown;
    } cases[] = {
        {"[Error]: glview: a drawable of 9x9 is more than this GL context allows\n", true},
        {"[Debug]: chat: Соединено. Подготовка к игре...\n", true},
        {"[Debug]: \nASSERT FAILED\n\tFile: a.cpp\n", true},
        {"[Debug]: glview: headless 1280x720, OpenGL ES 3.2\n", false},
        {"[DBG-2]: [game.mainThread:202]: gGameState = GS_INIT_ONCE\n", false},
        {"[Debug]: chatty line\n", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientLogShowsByDefault(c.text), c.shown) << c.text;
}

// What reaches the terminal: whole lines only, and an assertion without an empty line
// before it, with or without --verbose.
TEST(ClientLog, PrintsWholeLinesAndAssertionsWithoutAnEmptyLead)
{
    // A shown line without a newline gets one, while hidden or empty text gives an empty string
    // and not a bare newline. Only an assertion loses its "[Debug]: " lead; the same lead with
    // nothing after it is printed unchanged under --verbose. An [Error] tag counts with or without
    // a colon after it.
    struct Case {
        const char* text;
        bool verbose;
        const char* printed;
    } cases[] = {
        {"[Debug]: \nASSERT FAILED\n\tFile: a.cpp\n", false, "ASSERT FAILED\n\tFile: a.cpp\n"},
        {"[Debug]: \nASSERT FAILED\n\tFile: a.cpp\n", true, "ASSERT FAILED\n\tFile: a.cpp\n"},
        {"[Debug]: Streaming buffer size is 8536 sectors", true, "[Debug]: Streaming buffer size is 8536 sectors\n"},
        {"[Debug]: Streaming buffer size is 8536 sectors", false, ""},
        {"[Error] vehicle model 9 refused: not a vehicle model", false,
         "[Error] vehicle model 9 refused: not a vehicle model\n"},
        {"[Debug]: chat: hi\n", false, "[Debug]: chat: hi\n"},
        {"[Debug]: \n", true, "[Debug]: \n"},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientLogPrintable(c.text, c.verbose), c.printed) << c.text;
}

}  // namespace
