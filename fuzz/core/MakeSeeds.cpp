// Writes the starting corpora of the core's fuzz targets into the folder named on the
// command line: user settings files of both versions, settings.ini texts, and scrambled
// and plain stream buffers under the targets' scramble settings.
//   <corpus>/user_settings, <corpus>/settings_ini, <corpus>/scrambled_buffer

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "fuzz/core/FuzzCoreSupport.h"
#include "src/core/StreamScramble.h"
#include "tests/core/ScrambleTestSupport.h"

namespace {

// Least significant byte first, whatever the host's order: 1000, or 0x3E8, becomes E8 03 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Writes the float's bit pattern, not its value turned into an integer; memcpy reads those bits
// without breaking the aliasing rules.
void PutFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    Put32(out, bits);
}

// A user settings file in its fixed layout (docs/settings-files.md).
std::vector<uint8_t> UserFile(int32_t version, const char* skin)
{
    std::vector<uint8_t> out;
    Put32(out, static_cast<uint32_t>(version));
    // One action fewer for each of four devices, at eight bytes an action, makes a version 3 file
    // 32 bytes shorter: 1744 bytes against 1776.
    const uint32_t actions = version == 3 ? 44 : 45;
    for (uint32_t device = 0; device < 4; ++device)
        for (uint32_t action = 0; action < actions; ++action) {
            // The first value differs for each action, running from 1000 to 1044 in version 4; the
            // second stays 1.
            Put32(out, 1000 + action);
            Put32(out, 1);
        }
    for (uint32_t v : {1280u, 720u, 32u, 1u, 0u})
        Put32(out, v);
    out.insert(out.end(), 29, 0);
    out.push_back(1);  // byte E
    out.push_back(0);
    PutFloat(out, 0.0025f);
    for (uint8_t b : {0, 1, 100, 90, 0, 5, 2, 7, 1})  // switches, volumes, byte F, radio, speakers, provider
        out.push_back(b);
    // The two bytes go low first, 0x2C then 0x01, and make 0x012C, which is 300.
    out.push_back(0x2C);  // brightness, low 16 bits
    out.push_back(0x01);
    PutFloat(out, 1.2f);
    for (uint8_t b : {0, 1, 0})  // byte C, frame limiter, display mode
        out.push_back(b);
    // The name field is 256 bytes whatever the name's length, with zeros after it. The copy has no
    // bound of its own, so skin must be shorter than 256 characters to fit and keep a terminator.
    std::vector<uint8_t> name(256, 0);
    memcpy(name.data(), skin, strlen(skin));
    out.insert(out.end(), name.begin(), name.end());
    for (uint8_t b : {1, 2, 1})  // controller method, language, show HUD
        out.push_back(b);
    return out;
}

// The mkdir result is ignored because the folder already exists from the second file on; if it
// could not be made, opening the file fails instead. Only the last path level is created, so its
// parent must exist.
bool Write(const std::string& folder, const char* name, const std::vector<uint8_t>& bytes)
{
    mkdir(folder.c_str(), 0755);
    return fuzzcore::WriteFile(folder + "/" + name, bytes.data(), bytes.size());
}

// The length comes from strlen, so the terminating zero is not written.
bool WriteText(const std::string& folder, const char* name, const char* text)
{
    return Write(folder, name, std::vector<uint8_t>(text, text + strlen(text)));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_core_seeds <corpus folder>\n");
        return 2;
    }
    fuzzcore::QuietLog();
    const std::string corpus = argv[1];
    mkdir(corpus.c_str(), 0755);
    bool ok = true;

    const std::string user = corpus + "/user_settings";
    // The write stands left of && ok, so an earlier failure does not stop later seeds from being
    // tried.
    ok = Write(user, "version4", UserFile(4, "Mine")) && ok;
    ok = Write(user, "version3", UserFile(3, "Three")) && ok;
    std::vector<uint8_t> cut = UserFile(4, "");
    // 1776 / 2 + 700 keeps 1588 bytes. The skin name starts at byte 1517, so the file ends 71
    // bytes into it and lacks the last three fields.
    cut.resize(cut.size() / 2 + 700);
    ok = Write(user, "cut", cut) && ok;
    // These letters stand where the other seeds have their version number.
    ok = WriteText(user, "not_valid", "THIS FILE IS NOT VALID YET........") && ok;

    const std::string ini = corpus + "/settings_ini";
    // The numbers vary in form on purpose of coverage: hex, a leading zero, a negative, fractions,
    // and a volume of 300 that does not fit a byte.
    ok = WriteText(ini, "every_key",
                   "; the client's settings\n[VideoMode]\nWidth = 1920\nHeight = 1080\nDepth = 32\nSubsystem = 0x2\n"
                   "[Controller]\nHorizantalMouseSens = 0.01\nInvertMouseVertically = 0\nMethod = 1\n"
                   "JoystickName = Pad\nPadButtonsInited = 16\n[Audio]\nSfxVolume = 300\nMusicVolume = 010\n"
                   "Radio = 3\n[Display]\nBrightness = -1\nDrawDistance = 0.5\nShowHud = 1\n"
                   "[Graphics]\nFrameLimiter = 1\n[General]\nLanguage = 4\n[Rendering]\nBackfaceCulling = 0\n") &&
         ok;
    // Bindings are parted by a comma, a comma and space, or a space alone. One line ends in CR LF,
    // one section header is cut by a comment before its bracket, and the last key holds a
    // backslash.
    ok = WriteText(ini, "bindings",
                   "[Bindings]\nGO_FORWARD = kbd:W, 2ndKbd:UP joy:3\nPED_FIREWEAPON = mouse:LEFT\n"
                   "GO_LEFT = kbd:SPC,kbd:ESC,2ndKbd:NULL\r\n[Audio ; comment\nSfx\\=Vol = 3\n") &&
         ok;

    // The targets' own scramble settings, so that the seeds carry their marker.
    const std::string& data = fuzzcore::DataFolder();
    // DataFolder starts out empty, so the folder for the settings file has to be made first.
    mkdir((data + "/config").c_str(), 0700);
    ok = fuzzcore::WriteFile(data + "/" + kStreamScrambleSettingsFile, fuzzcore::kScrambleSettings,
                             sizeof fuzzcore::kScrambleSettings - 1) &&
         StreamScramble_LoadSettings(kStreamScrambleSettingsFile) && ok;
    // Scrambling needs the settings loaded above. Since ok also carries earlier results, a failed
    // settings seed skips these buffers too.
    if (ok) {
        const std::string scrambled = corpus + "/scrambled_buffer";
        ok = Write(scrambled, "one_block", scrambletest::Scramble(scrambletest::Payload(100))) && ok;
        // 2049 is one byte more than 2048, so the payload spills just past that size.
        ok = Write(scrambled, "two_blocks", scrambletest::Scramble(scrambletest::Payload(2049))) && ok;
        std::vector<uint8_t> empty = scrambletest::Scramble({});
        ok = Write(scrambled, "no_blocks", empty) && ok;
        // Written without Scramble, for the path where a buffer without the marker passes
        // untouched.
        ok = Write(scrambled, "plain", scrambletest::Payload(64)) && ok;
    }
    if (!ok) {
        fprintf(stderr, "fuzz_core_seeds: could not write the corpus under %s\n", corpus.c_str());
        return 1;
    }
    return 0;
}
