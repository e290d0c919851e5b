/*
 * Turns the client's command line into a ClientOptions, and checks paths before anything is
 * written to them. The parser goes through the arguments once, left to right, and stops at the
 * first one it cannot accept, leaving one sentence for the user in the error string. Numbers pass
 * through one strict reader, so the flags that take them differ only in their range checks. The
 * two path checks are separate from the parser, which refuses only an empty path: they ask the
 * file system and return an empty string when they find no problem. The usage text is kept by hand
 * beside them.
 */
#include "app/shell/host/ClientOptions.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace {

// A whole number of 1 to 10 decimal digits that fits an int, and nothing else.
std::optional<int> StrictInt(std::string_view text)
{
    // The ten-digit cap counts leading zeros too: "0000000060" gives 60, while the same number
    // padded to eleven digits is refused.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    // A sign or a space fails here as well, so a result is never negative and callers need only
    // rule out 0 where it matters.
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    // Ten digits can exceed an int but not a long long, so 2147483648 is read whole and then
    // refused by the comparison with INT_MAX instead of wrapping.
    long long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > INT_MAX)
        return std::nullopt;
    return static_cast<int>(value);
}

// Splits at the first small "x" and reads both sides strictly: "1280x720x2" leaves "720x2" as the
// height, which is refused. The options are written only after the last check, so a refused size
// leaves the earlier width and height in place.
bool ParseSize(const std::string& text, ClientOptions& options, std::string& error)
{
    const size_t x = text.find('x');
    const auto width = x == std::string::npos ? std::nullopt : StrictInt(std::string_view(text).substr(0, x));
    const auto height = x == std::string::npos ? std::nullopt : StrictInt(std::string_view(text).substr(x + 1));
    if (!width || !height) {
        error = "--size " + text + ": wants WIDTHxHEIGHT in pixels, like 1280x720";
        return false;
    }
    // Only a zero can be caught here, as in "0x720", since a minus sign has already failed as a
    // number.
    if (*width < 1 || *height < 1) {
        error = "--size " + text + ": the width and the height must be at least 1 pixel";
        return false;
    }
    // A square such as 720x720 is refused too. This comes before the upper limit, so 5000x6000 is
    // told about landscape, not about the maximum.
    if (*width <= *height) {
        error = "--size " + text + ": the game view is landscape, so the width must be more than the height";
        return false;
    }
    if (*width > kMaxViewWidth || *height > kMaxViewHeight) {
        error = "--size " + text + ": at most " + std::to_string(kMaxViewWidth) + "x" +
                std::to_string(kMaxViewHeight);
        return false;
    }
    options.width = *width;
    options.height = *height;
    return true;
}

}  // namespace

// Fields are filled in as their flags are reached, so after a false return the options still hold
// what the earlier flags set. When a valued flag is repeated, the last one wins.
bool ParseClientOptions(int argc, const char* const* argv, ClientOptions& options, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        // Help does not end the parsing: a bad flag after it still makes the whole call fail.
        if (flag == "--help" || flag == "-h") {
            options.help = true;
            continue;
        }
        if (flag == "--headless") {
            options.headless = true;
            continue;
        }
        if (flag == "--verbose") {
            options.verbose = true;
            continue;
        }
        if (flag == "--check") {
            options.checkOnly = true;
            continue;
        }
        if (flag == "--animviewer") {
            options.animViewer = true;
            continue;
        }
        // Each row pairs a flag that takes a value with the placeholder shown when the value is
        // missing. A new flag needs a row here and its own branch below, before the last one:
        // without a branch, its value would be read as settings JSON.
        static const char* const kValued[][2] = {{"--server", "HOST:PORT"}, {"--frames", "N"}, {"--warm-up", "N"},
                                                 {"--screenshot", "FILE"}, {"--size", "WxH"},
                                                 {"--nick", "NAME"},       {"--settings", "JSON"},
                                                 {"--data-home", "DIR"},   {"--input", "FILE"}};
        const char* wants = nullptr;
        for (const auto& v : kValued)
            if (flag == v[0])
                wants = v[1];
        if (!wants) {
            error = "unknown option " + flag + " (client --help lists the flags)";
            return false;
        }
        // A flag in the value's place means the value was left out.
        if (i + 1 >= argc || !std::strncmp(argv[i + 1], "--", 2)) {
            // "--nick --headless" ends here with "--nick needs a value: --nick NAME". Only a
            // double dash counts, so "--frames -5" goes on and is refused as a number.
            error = flag + " needs a value: " + flag + " " + wants;
            return false;
        }
        // Stepping the index here consumes the value, so the loop's own step lands on the next
        // flag.
        const std::string value = argv[++i];
        if (flag == "--server") {
            options.server = ParseGameServerAddress(value);
            if (!options.server) {
                error = "--server " + value + ": wants HOST:PORT (a host name or IPv4 address, a port 1-65535)";
                return false;
            }
        } else if (flag == "--frames") {
            // "-5" and "ten" get the first message; "0" is a valid number and gets the second,
            // which explains how to run without a limit.
            const auto frames = StrictInt(value);
            if (!frames) {
                error = "--frames " + value + ": N must be a whole number of frames";
                return false;
            }
            if (*frames < 1) {
                error = "--frames " + value + ": N must be at least 1 (leave --frames out to run until the window "
                                              "closes)";
                return false;
            }
            options.frames = *frames;
        } else if (flag == "--warm-up") {
            const auto frames = StrictInt(value);
            if (!frames || *frames < 0) {
                error = "--warm-up " + value + ": N must be a whole number of frames, 0 or more";
                return false;
            }
            options.warmUpFrames = *frames;
        } else if (flag == "--size") {
            if (!ParseSize(value, options, error))
                return false;
        } else if (flag == "--screenshot" || flag == "--data-home" || flag == "--input") {
            // An empty argument does get this far, because it does not start with "--".
            if (value.empty()) {
                error = flag + ": the path is empty";
                return false;
            }
            if (flag == "--screenshot")
                options.screenshot = value;
            else if (flag == "--input")
                options.input = value;
            else
                options.dataHome = value;
        } else if (flag == "--nick") {
            // The message serves both outcomes: the reason when the name is refused, and a notice
            // kept with the options when it is accepted.
            std::string message;
            if (!CheckNickname(value, &options.nickname, &message)) {
                error = "--nick: " + message;
                return false;
            }
            options.nicknameNotice = message;
            options.nicknameGiven = true;
        } else {
            // The game takes its settings only as a JSON object: anything else would be
            // dropped with a log line once the game started, long after this check.
            const nlohmann::json settings = nlohmann::json::parse(value, nullptr, false);
            // Parsing without exceptions marks bad text as discarded. "[30]" is valid JSON but no
            // object, so it gets the other ending of the message.
            if (settings.is_discarded() || !settings.is_object()) {
                error = "--settings " + value + ": wants a JSON object of settings, like {\"fps\":30}; this " +
                        (settings.is_discarded() ? "is not JSON" : "is JSON but not an object");
                return false;
            }
            // The text is kept as typed; the parsed value served only for the check, which looks
            // at neither the names nor the values inside the object.
            options.settingsJson = value;
            options.settingsGiven = true;
        }
    }
    return true;
}

// Only asks the file system and creates nothing. A file that exists is judged by itself; for a new
// one, its folder is judged instead.
std::string ScreenshotPathProblem(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return path + " is a folder";
        if (access(path.c_str(), W_OK) != 0)
            return path + " cannot be written: " + std::strerror(errno);
        return {};
    }
    // "shot.png" gives ".", "/shot.png" gives "/", and "out/shot.png" gives "out". Without the
    // root case the folder would be an empty string, which stat cannot find.
    const size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (stat(folder.c_str(), &st) != 0)
        return "the folder " + folder + " does not exist";
    if (!S_ISDIR(st.st_mode))
        return folder + " is not a folder";
    // Making a file in a folder takes both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0)
        return "the folder " + folder + " cannot be written: " + std::strerror(errno);
    return {};
}

std::string DataHomeProblem(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::string() : "it is a file, not a folder";
    // Made on start: the deepest part of the path that is there must be a folder.
    std::string there = path;
    while (!there.empty() && there.back() == '/')
        there.pop_back();
    // Climbs one level a round until something exists. For "a/b/c" with only "a" there, it tries
    // "a/b", then "a": a folder means no problem, a file is named in the answer.
    for (;;) {
        const size_t slash = there.rfind('/');
        there = slash == std::string::npos ? "." : slash == 0 ? "/" : there.substr(0, slash);
        if (stat(there.c_str(), &st) == 0)
            return S_ISDIR(st.st_mode) ? std::string() : "it cannot be made: " + there + " is not a folder";
        // Cutting "." or "/" again gives the same text, so the loop must end here even when stat
        // fails on them.
        if (there == "." || there == "/")
            return {};
    }
}

// The sizes and defaults in this text are typed in, not built from the constants, so a change to
// kMaxViewWidth, kMaxViewHeight or a flag has to be repeated here.
const char* ClientUsage()
{
    return "usage: client [--server HOST:PORT] [--headless] [--frames N] [--warm-up N]\n"
           "              [--screenshot FILE] [--size WxH] [--nick NAME] [--settings JSON]\n"
           "              [--data-home DIR] [--input FILE] [--verbose] [--animviewer] [--check]\n"
           "  --server HOST:PORT the game server to join (none: the game does not connect)\n"
           "  --headless        no window even when a display is there (without a display the\n"
           "                    client runs headless anyway, and says so)\n"
           "  --frames N        exit after N frames (1 or more), printing the frames a second and\n"
           "                    the CPU a frame (mean and median) from 60 frames after getting\n"
           "                    into the game\n"
           "  --warm-up N       the frames a --frames run leaves untimed after getting into the\n"
           "                    game (0 or more, default 60)\n"
           "  --screenshot FILE write the last frame as PNG when exiting (its folder must exist)\n"
           "  --size WxH        the game view's size in pixels: landscape (W more than H), at most\n"
           "                    3840x2160 and what the GL context allows (default 1280x720); the\n"
           "                    screens are a phone's, 390 points tall, drawn larger or smaller\n"
           "  --nick NAME       the player's nickname; the game starts at once (without it the\n"
           "                    launcher updates the game files and asks for the nickname)\n"
           "  --settings JSON   the settings the settings panels pass, a JSON object, e.g.\n"
           "                    {\"fps\":30}\n"
           "  --data-home DIR   the app's data folder, made when missing (default\n"
           "                    $KESTREL_DATA_HOME, then $XDG_DATA_HOME/kestrel-vale, then\n"
           "                    ~/.local/share/kestrel-vale); game files live in DIR/files,\n"
           "                    settings files in DIR/files/config\n"
           "  --input FILE      an input script for runs with no one at the keys (tests, CI):\n"
           "                    lines WHEN COMMAND, WHEN a frame number or +N frames after the\n"
           "                    line before; commands: tap X Y [FRAMES], key NAME [FRAMES],\n"
           "                    mouse NAME [FRAMES], text TEXT, shot FILE, wait SCREEN|playing\n"
           "                    [FRAMES], quit; '#' starts a comment (docs/input-script.md)\n"
           "  --verbose         print every native log line (default: errors and chat only)\n"
           "  --animviewer      the game starts with the camera's model viewer: it circles the\n"
           "                    player at a fixed downward pitch (the platform's -animviewer)\n"
           "  --check           check the other flags and exit (0: all good), starting nothing\n";
}
