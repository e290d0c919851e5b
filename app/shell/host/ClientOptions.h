#pragma once
// The client's command line, parsed strictly: a value that is not all of what its flag
// wants is refused, and every refusal says why in one line. scripts/run.sh calls the
// client with --check before it starts anything, so these rules stay the only ones.

#include <optional>
#include <string>

#include "app/shell/host/GameServerLink.h"

struct ClientOptions {
    int width = 1280;
    int height = 720;
    int frames = 0;  // 0: until the window closes or the process is interrupted
    int warmUpFrames = 60;  // --warm-up: frames a --frames run leaves untimed once in the game
    bool headless = false;
    bool verbose = false;    // every native log line, not only errors and chat
    bool checkOnly = false;  // check the flags and exit
    bool animViewer = false;  // the game starts with the platform's "-animviewer": the model viewer
    bool help = false;
    std::string nickname = "Player";  // UTF-8, at most 24 characters
    std::string nicknameNotice;       // set when --nick was cut: what to tell the user
    bool nicknameGiven = false;       // --nick: the game starts at once, past the launcher
    std::string settingsJson = "{}";
    bool settingsGiven = false;  // --settings: otherwise --nick passes the kept settings
    std::string screenshot;
    std::string input;  // --input: the input script's file (read and checked by main)
    std::optional<std::string> dataHome;
    std::optional<GameServerAddress> server;
};

// The largest game view asked for on the command line; the GL context may allow less.
inline constexpr int kMaxViewWidth = 3840;
inline constexpr int kMaxViewHeight = 2160;

// Reads argv[1..argc-1] into options. False with the reason ("--frames 0: ...") in
// *error on the first flag that is refused.
bool ParseClientOptions(int argc, const char* const* argv, ClientOptions& options, std::string& error);

// Why no PNG could be written at path (its folder is missing or not writable, or the
// path is a folder); empty when one can. Writes nothing.
std::string ScreenshotPathProblem(const std::string& path);

// Why the data folder cannot be at path ("it is a file, not a folder", or the deepest part
// of it that is there is not a folder); empty when it is a folder or can be made. Makes
// nothing.
std::string DataHomeProblem(const std::string& path);

// The text of --help.
const char* ClientUsage();
