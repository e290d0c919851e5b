// The client program as a user starts it, told to join a game server it cannot join:
// it ends at once, with a non-zero exit code and a line that says why. Real time with
// deadlines; nothing is measured.

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/ClientProcesses.h"

namespace {

// Runs the client program as a child process with its output on a pipe, then judges it by exit
// code and text. Each test goes through the fixture, which fills a temporary data home with the
// settings files, and through RunClient, which gathers output until the pipe closes or the limit
// passes and then reaps the child. The tests expect 1 for a join that fails on its settings, 2 for
// arguments refused up front and 0 for a run that goes through.
struct ClientExit {
    int exitCode = -1;  // -1: killed at the deadline
    std::string output;  // standard output and error together
};

// Runs the client with args; killed when it is still running after the limit.
ClientExit RunClient(std::vector<std::string> args, std::chrono::seconds limit)
{
    // Returned as it stands, with -1 and no output, when the pipe or the spawn fails; a child
    // ended by a signal also leaves -1.
    ClientExit run;
    int fds[2];
    if (pipe(fds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // The pointers lead into args, taken by value, so the strings are writable and outlive the
    // spawn.
    std::vector<char*> argv{const_cast<char*>(CLIENT_PATH)};
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const clienttest::ChildEnvironment environment({}, false);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, CLIENT_PATH, &actions, nullptr, argv.data(), environment.envp());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end: while it stays open, read never reports the end of
    // the output.
    close(fds[1]);
    if (failed) {
        close(fds[0]);
        return run;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // Waits at most 100 ms at a time, so the deadline is checked even when the client prints
        // nothing.
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;  // it ended
            run.output.append(buffer, static_cast<size_t>(n));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        run.exitCode = WEXITSTATUS(status);
    return run;
}

std::string LastLine(const std::string& text)
{
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos)
        return "";
    const size_t start = text.rfind('\n', end);
    // Trailing newlines are left out: for "a\nbc\n\n" end is 3 and start is 1, so this takes 2
    // characters from index 2, "bc". With no earlier newline it starts at 0.
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

class ClientRefusals : public testing::Test {
protected:
    void SetUp() override { clienttest::CopyConfigInto(home, GAME_SOURCE_DIR "/config"); }
    // Must stay declared before home, which is initialised from it.
    const clienttest::TempHome temp{"client-refusal-test"};
    const std::filesystem::path home = temp.path();
};

TEST_F(ClientRefusals, ABrokenProtocolSettingsFileEndsAJoiningClientAtOnceSayingWhy)
{
    const auto file = home / "files" / "config" / "protocol.json";
    // Half the file is still there, so the client has to report incomplete JSON, not a missing
    // file; the last check holds it to that.
    std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);  // cut short
    // Without the mend it runs every one of these frames and exits with 0.
    const ClientExit run = RunClient({"--headless", "--data-home", home.string(), "--server", "127.0.0.1:7777", "--frames",
                               "100000"},
                              std::chrono::seconds(60));
    if (run.output.find("no OpenGL ES 3 context") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string last = LastLine(run.output);
    EXPECT_NE(last.find("could not join the game server at 127.0.0.1:7777"), std::string::npos) << last;
    EXPECT_NE(last.find(file.string() + ": the file ends before its JSON is complete"), std::string::npos) << last;
    EXPECT_EQ(last.find("missing"), std::string::npos) << last;
}

// Needs no skip for a missing OpenGL context, since these arguments are refused before the app
// starts.
TEST_F(ClientRefusals, WhatCannotBeJoinedIsRefusedBeforeTheClientStarts)
{
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--nick", ""}, "client: --nick: the nickname is empty"},
        {{"--nick", "Игрок_日本"}, "client: --nick: the nickname \"Игрок_日本\" has characters the game server cannot"},
        {{"--server", "256.1.1.1:7777"}, "client: --server 256.1.1.1:7777: the server host 256.1.1.1 is not an IPv4 address"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--headless", "--data-home", home.string(), "--frames", "100000"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ClientExit run = RunClient(args, std::chrono::seconds(30));
        // 2 tells a refused argument from the 1 of a failed join and the -1 of a killed client.
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find("game view"), std::string::npos) << "refused before the app starts";
    }
}

TEST_F(ClientRefusals, ALongNicknameIsCutWithAWord)
{
    const ClientExit run = RunClient({"--headless", "--data-home", home.string(), "--frames", "1", "--nick",
                               "Aleksandr_Konstantinopolsky"},
                              std::chrono::seconds(60));
    if (run.output.find("no OpenGL ES 3 context") != std::string::npos)
        GTEST_SKIP() << "no OpenGL ES 3 context on this machine";
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The name has 27 characters, so the last three, "sky", go; the run still succeeds.
    EXPECT_NE(run.output.find("client: the nickname \"Aleksandr_Konstantinopolsky\" is cut to its first 24 "
                              "characters: \"Aleksandr_Konstantinopol\""),
              std::string::npos)
        << run.output;
}

}  // namespace
