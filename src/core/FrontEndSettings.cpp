// Sections: the record and preferences; links; the user settings file; settings.ini;
// the controller keys of settings.ini; the whole start-up load.

#include "src/core/FrontEndSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "src/core/ControllerNames.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/core/IniFile.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/FileMgr.h"

// ---- The record and preferences ----

CFrontEndSettings::CFrontEndSettings()
    : showHud(1), brightness(256), drawDistance(0.9f), byteC(0), byteD(0), byteE(1), frameLimiter(1),
      audioProvider(157), speakerConfig(0), acousticModelling(1), effectsVolume(49), musicVolume(49),
      radioStation(0), menuActive(false), localeLanguage(3), language(0), byteH(1), byteF(0),
      controllerMethod(0), displayMode(0), preferredDisplayMode(0), byteI(1), audioProvider2(0), skinName{},
      skinName2{}, videoWidth(0), videoHeight(0), videoDepth(0), videoMode(0), videoSubsystem(0),
      currentVideoMode(0), islandLodMode(0), steeringStyle(1)
{
}

// Holds the constructor's defaults until a load overwrites them. The loaders fill whatever record
// they are given, but Settings_SetLinks reads this one.
CFrontEndSettings FrontEndSettings;

uint8_t gGermanLanguageFlag = 0;
uint8_t gFrenchLanguageFlag = 0;
uint8_t gLocaleThirdFlag = 0;

float gMouseSensitivity = 1.0f / 400.0f;
// The raw sensitivity plus a fixed 0.0005: 0.0025 becomes 0.003. LoadUserSettingsFile works it out
// again after reading, so code that changes gMouseSensitivity elsewhere must update this too.
float gMouseSensitivityEffective = 1.0f / 400.0f + 0.0005f;
uint8_t gInvertMouse = 0;
uint8_t gVehicleControlSwitch = 1;
uint8_t gBackfaceCulling = 1;
uint8_t gBloodOption = 1;
char gJoystickName[128];
uint32_t gPadButtonsInited = 0;

// ---- Links ----

namespace {

// All links start out null, and each call through one tests it first, so a load also works with
// some or none of them set.
SettingsFileLinks gLinks{};
GAME_HOOK_TABLE("SettingsFileLinks", SettingsFileLinks, gLinks, setVolumeScales, setDrawDistanceFactor, setCameraControlMode,
                enableDebugTextLine, loadControllerBindings, clearBinding, setBinding);

enum {
    // The length of kInvalidMark without its terminator; the two must change together.
    kInvalidMarkLength = 26,
    kBindingSlotBytes = 8,  // {key int32, order int32}
    // Must match the file's layout exactly, because the fields after these bytes are found only by
    // reading on from them.
    kUnusedBytesAfterVideo = 20 + 4 + 4 + 1,
    kMaxVolume = 127,
    kMaxLanguage = 4,
};
// Above zero, so that a zero or negative sensitivity from the file is dropped.
constexpr float kMinMouseSensitivity = 1e-6f;
constexpr float kMinDrawDistance = 0.1f;
constexpr float kMaxDrawDistance = 2.0f;
const char kInvalidMark[] = "THIS FILE IS NOT VALID YET";
// An array rather than a pointer, so sizeof includes the terminator, which the copies in
// LoadUserSettingsFile depend on.
const char kDefaultSkin[] = "$$\"\"";

// What a damaged settings file could not give: collected while the file is read and
// said in one line for the whole file.
class IgnoredValues
{
public:
    // The hidden this pointer counts as argument 1, which makes the format string 2 and the values
    // 3.
    __attribute__((format(printf, 2, 3))) void Add(const char* format, ...)
    {
        // Each entry but the first gets a separator. The count goes up even when the text is
        // already full, so Report still gives the true number.
        if (m_count++ > 0)
            Append(", ");
        va_list args;
        va_start(args, format);
        const size_t room = sizeof m_text - m_length;
        const int written = vsnprintf(m_text + m_length, room, format, args);
        va_end(args);
        // vsnprintf returns the length it wanted, not what fitted, so the step is capped. With
        // m_length 390 there is room for 10; an entry of 25 characters moves it by 9 to 399, the
        // place of the terminator. Room therefore never falls below 1.
        if (written > 0)
            m_length += static_cast<size_t>(written) < room ? static_cast<size_t>(written) : room - 1;
    }
    void Report(const char* file) const
    {
        if (m_count > 0)
            DebugLog("[Error]: %s: damaged, %d value%s ignored: %s\n", file, m_count, m_count == 1 ? "" : "s",
                     m_text);
    }

private:
    void Append(const char* text)
    {
        const int written = snprintf(m_text + m_length, sizeof m_text - m_length, "%s", text);
        // The same cap as in Add: m_length stops at 399 at most.
        if (written > 0)
            m_length = std::min(m_length + static_cast<size_t>(written), sizeof m_text - 1);
    }

    char m_text[400] = {};
    size_t m_length = 0;
    int m_count = 0;
};

}  // namespace

void Settings_SetLinks(const SettingsFileLinks& links)
{
    // The volumes sent below are those held at the moment of this call; LoadUserSettingsFile does
    // not send them itself.
    gLinks = links;
    if (gLinks.setVolumeScales)
        gLinks.setVolumeScales(FrontEndSettings.musicVolume, FrontEndSettings.effectsVolume);
}

// ---- The user settings file ----

namespace {

// Reads exactly size bytes or nothing: a field cut short by the end of the file keeps
// its value.
bool ReadExact(int32_t file, void* out, int32_t size)
{
    // Reading goes through this buffer so that a short read leaves out untouched. It also limits a
    // field to 256 bytes; a larger size fails without reading.
    uint8_t bytes[256];
    if (size > static_cast<int32_t>(sizeof bytes))
        return false;
    if (CFileManager::Read(file, bytes, size) != size)
        return false;
    memcpy(out, bytes, static_cast<size_t>(size));
    return true;
}

bool ReadU8(int32_t file, uint8_t& out) { return ReadExact(file, &out, 1); }

bool ReadU16(int32_t file, uint16_t& out)
{
    uint8_t b[2];
    if (!ReadExact(file, b, 2))
        return false;
    // Low byte first, whatever the machine's own byte order: the bytes 0x2C 0x01 give 300.
    out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadU32(int32_t file, uint32_t& out)
{
    uint8_t b[4];
    if (!ReadExact(file, b, 4))
        return false;
    // Each byte is widened to unsigned before its shift; as a plain int, a top byte of 0x80 or
    // more would run into the sign bit.
    out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    return true;
}

// A float field; a value that is not a finite number in [low, high] is dropped.
bool ReadFloatWithin(int32_t file, float& out, float low, float high, const char* what, IgnoredValues& ignored)
{
    uint32_t bits;
    if (!ReadU32(file, bits))
        return false;
    float value;
    // Copies the bit pattern, since reading an integer through a float pointer would break the
    // aliasing rules.
    memcpy(&value, &bits, sizeof value);
    // Has to come before the range test: a NaN compares false with both limits and would pass it.
    // The four bytes are consumed even when the value is dropped, so the next field is still read
    // from its right place.
    if (!std::isfinite(value)) {
        ignored.Add("%s is not a number", what);
        return false;
    }
    if (value < low || value > high) {
        ignored.Add("%s %g is not %g..%g", what, static_cast<double>(value), static_cast<double>(low),
                    static_cast<double>(high));
        return false;
    }
    out = value;
    return true;
}

// A byte field; a value above high is dropped.
template <typename T>
bool ReadU8UpTo(int32_t file, T& out, uint8_t high, const char* what, IgnoredValues& ignored)
{
    // Read into a local first, so a refused value never reaches the setting, while its byte is
    // still consumed.
    uint8_t value;
    if (!ReadU8(file, value))
        return false;
    if (value > high) {
        ignored.Add("%s %u is not 0..%u", what, value, high);
        return false;
    }
    out = static_cast<T>(value);
    return true;
}

// The version of a usable file, or -1 for one that is marked not valid, too short or
// older than version 3.
int32_t ReadUsableVersion(int32_t file)
{
    char head[29] = {};
    const int32_t got = CFileManager::Read(file, head, sizeof head);
    // The mark sits at the start of the file, where a usable file has its version, so it must be
    // ruled out before those bytes are taken as a number.
    if (got >= kInvalidMarkLength && memcmp(head, kInvalidMark, kInvalidMarkLength) == 0)
        return -1;
    uint32_t version;
    // Goes back to the start because the head read moved the position. On success the file is left
    // just past the version, at offset 4, where ReadUserFile hands it to the bindings link.
    if (CFileManager::Seek(file, 0, 0) != 0 || !ReadU32(file, version)) {
        DebugLog("[Error]: %s: too short for a version, ignored\n", kUserSettingsFileName);
        return -1;
    }
    // Seen as signed, a version with its top bit set is negative and is refused as too old;
    // 0xFFFFFFFF becomes -1.
    const int32_t signedVersion = static_cast<int32_t>(version);
    if (signedVersion < 3) {
        DebugLog("[Debug]: %s: version %d is too old, ignored\n", kUserSettingsFileName, signedVersion);
        return -1;
    }
    return signedVersion;
}

// Fields whose value is out of what they can mean keep their values; the ranges: the
// switches 0 or 1, volumes 0..127 (the audio manager's scale), languages 0..4.
void ReadRecordFields(int32_t file, CFrontEndSettings& record, IgnoredValues& ignored)
{
    // The fields have no tags or offsets, so this order and these sizes are the format. Each read
    // has to consume its field even if the value is dropped, and a field missing at the end of the
    // file keeps its earlier value.
    ReadU32(file, record.videoWidth);
    ReadU32(file, record.videoHeight);
    ReadU32(file, record.videoDepth);
    const bool gotMode = ReadU32(file, record.videoMode);
    ReadU32(file, record.videoSubsystem);
    if (gotMode) {
        // Mode numbers other than 0 and 1 reset all five video values together, so no size is left
        // over from a refused mode. If the mode could not be read, currentVideoMode stays as it
        // was.
        if (record.videoMode >= 2) {
            record.videoWidth = record.videoHeight = record.videoDepth = 0;
            record.videoMode = record.videoSubsystem = 0;
        }
        record.currentVideoMode = record.videoMode;
    }

    uint8_t unused[kUnusedBytesAfterVideo];
    // Read only to move past these bytes; the buffer is used again below to skip a single one.
    ReadExact(file, unused, sizeof unused);
    ReadU8(file, record.byteE);
    ReadExact(file, unused, 1);
    ReadFloatWithin(file, gMouseSensitivity, kMinMouseSensitivity, 1.0f, "mouse sensitivity", ignored);
    ReadU8UpTo(file, gInvertMouse, 1, "invert mouse", ignored);
    ReadU8UpTo(file, gVehicleControlSwitch, 1, "vehicle-control switch", ignored);
    ReadU8UpTo(file, record.effectsVolume, kMaxVolume, "effects volume", ignored);
    ReadU8UpTo(file, record.musicVolume, kMaxVolume, "music volume", ignored);
    ReadU8(file, record.byteF);
    ReadU8(file, record.radioStation);
    ReadU8(file, record.speakerConfig);
    ReadU8(file, record.audioProvider);
    ReadU8(file, record.acousticModelling);
    uint16_t brightness;
    // The file holds 16 bits of a 32-bit setting, so only the low half is replaced. Display mode
    // and language below do the same with their low byte.
    if (ReadU16(file, brightness))
        record.brightness = (record.brightness & 0xFFFF0000u) | brightness;
    ReadFloatWithin(file, record.drawDistance, kMinDrawDistance, kMaxDrawDistance, "draw distance", ignored);
    ReadU8(file, record.byteC);
    ReadU8UpTo(file, record.frameLimiter, 1, "frame limiter", ignored);
    uint8_t displayMode;
    if (ReadU8(file, displayMode))
        record.preferredDisplayMode = (record.preferredDisplayMode & ~0xFFu) | displayMode;
    char skin[sizeof record.skinName];
    // Takes as many bytes as the record's field holds, so changing the size of skinName changes
    // the file format too.
    if (ReadExact(file, skin, sizeof skin)) {
        skin[sizeof skin - 1] = '\0';  // the file's text need not end within its field
        // A file name in skins/: printable, no folder separators.
        bool text = true;
        for (const char* c = skin; *c && text; ++c)
            text = static_cast<unsigned char>(*c) >= 0x20 && *c != 0x7F && *c != '/' && *c != '\\';
        if (text)
            memcpy(record.skinName, skin, sizeof skin);
        else
            ignored.Add("skin name is not a file name");
    }
    ReadU8UpTo(file, record.controllerMethod, 1, "controller method", ignored);
    uint8_t language;
    if (ReadU8UpTo(file, language, kMaxLanguage, "language", ignored))
        record.language = (record.language & ~0xFFu) | language;
    ReadU8UpTo(file, record.showHud, 1, "show HUD", ignored);
}

void ReadUserFile(CFrontEndSettings& record)
{
    const int32_t file = CFileManager::OpenFile(kUserSettingsFileName, "rb");
    if (!file) {
        DebugLog("[Debug]: %s not found, default settings kept\n", kUserSettingsFileName);
        return;
    }
    const int32_t version = ReadUsableVersion(file);
    if (version >= 3) {
        // Gets the file positioned right after the version.
        if (gLinks.loadControllerBindings)
            gLinks.loadControllerBindings(file);
        // Four device blocks of one slot per action; version 3 has no slot for action 16.
        const int32_t actions = version == 3 ? kControllerActionCount - 1 : kControllerActionCount;
        // Each action takes one 8-byte slot in each of the four blocks, 32 bytes in all, so the
        // fields of a version 3 file begin 32 bytes earlier than those of a later one.
        const int32_t bindingBytes = CONTROLLER_DEVICE_COUNT * actions * kBindingSlotBytes;
        IgnoredValues ignored;
        // Seeks from the start of the file, so it does not matter how far the bindings link has
        // read, or whether one is set.
        if (CFileManager::Seek(file, 4 + bindingBytes, 0) == 0)
            ReadRecordFields(file, record, ignored);
        ignored.Report(kUserSettingsFileName);
    }
    CFileManager::CloseFile(file);
}

// ---- settings.ini ----

// Numbers as the reader takes them (base 0, or a float), and nothing else after them.
bool IsWholeNumber(const char* text)
{
    char* end = nullptr;
    strtol(text, &end, 0);
    // The first test refuses text without digits, the second anything left over, such as "12abc".
    // Base 0 also takes "0x1F" and reads "017" as octal.
    return end != text && *end == '\0';
}

bool IsFloatNumber(const char* text)
{
    char* end = nullptr;
    // strtof accepts "nan" and "inf" as well, which is why ReadIniFloat tests for a finite value
    // afterwards.
    strtof(text, &end);
    return end != text && *end == '\0';
}

// The value text of a key, or null when the key is missing.
const char* IniValue(const char* section, const char* key, char (&buffer)[64])
{
    // The result points into the caller's buffer and is valid only as long as that is. Taking the
    // array by reference keeps its size known to sizeof.
    return gSettingsIni.GetString(section, key, buffer, sizeof buffer) ? buffer : nullptr;
}

// A numeric key whose text is not a number is ignored rather than read as 0.
bool IniNumberUsable(const char* section, const char* key, bool floating, IgnoredValues& ignored)
{
    char text[64];
    const char* value = IniValue(section, key, text);
    // A missing key is normal and is not reported; the target simply keeps its value.
    if (!value)
        return false;
    if (floating ? IsFloatNumber(value) : IsWholeNumber(value))
        return true;
    ignored.Add("%s/%s is not a number", section, key);
    return false;
}

void ReadIniFloat(const char* section, const char* key, float& target, IgnoredValues& ignored)
{
    float value;
    // The text is checked before the reader converts it, and the value goes to a local, so target
    // changes only after every test has passed.
    if (!IniNumberUsable(section, key, true, ignored) || !gSettingsIni.GetFloat(section, key, value))
        return;
    if (!std::isfinite(value)) {
        ignored.Add("%s/%s is not a number", section, key);
        return;
    }
    target = value;
}

void ReadIniU32AsInt(const char* section, const char* key, uint32_t& target, IgnoredValues& ignored)
{
    int32_t value;
    if (IniNumberUsable(section, key, false, ignored) && gSettingsIni.GetInt(section, key, value))
        target = static_cast<uint32_t>(value);
}

void ReadIniBool(const char* section, const char* key, uint8_t& target, IgnoredValues& ignored)
{
    bool value;
    if (IniNumberUsable(section, key, false, ignored) && gSettingsIni.GetBool(section, key, value))
        target = value ? 1 : 0;
}

void ReadIniByte(const char* section, const char* key, uint8_t& target, IgnoredValues& ignored)
{
    if (IniNumberUsable(section, key, false, ignored))
        gSettingsIni.GetByte(section, key, target);
}

// ---- Controller keys of settings.ini ----

// The key code of a "kbd:" or "2ndKbd:" key: the character itself, SPC, or a key name.
int32_t KeyFromText(const char* text)
{
    // Comes first, so a single digit means the character and not a number: "5" gives 53. A name
    // that is unknown must come back negative to be refused by ApplyBindingToken.
    if (text[0] != '\0' && text[1] == '\0')
        return static_cast<unsigned char>(text[0]);
    if (strcmp(text, "SPC") == 0)
        return ' ';
    return ControllerKey_FromName(text);
}

// A joystick button 1 to 16 in base 0, or 0.
int32_t JoyButtonFromText(const char* text)
{
    if (*text == '\0')
        return 0;
    char* end = nullptr;
    const long button = strtol(text, &end, 0);
    // "3x" and "17" both end up as 0, which ApplyBindingToken refuses for a joystick.
    if (*end != '\0' || button < 1 || button > kControllerJoyButtonCount)
        return 0;
    return static_cast<int32_t>(button);
}

void ApplyBindingToken(int32_t action, const char* token)
{
    static const struct {
        const char* prefix;
        int32_t device;
    } kPrefixes[] = {
        {"kbd:", CONTROLLER_KEYBOARD},
        {"2ndKbd:", CONTROLLER_KEYBOARD2},
        {"mouse:", CONTROLLER_MOUSE},
        {"joy:", CONTROLLER_JOYSTICK},
    };
    // No prefix is the beginning of another, so the order of the table does not matter. For
    // "joy:3" the first three entries are passed over and the fourth gives key 3.
    for (const auto& prefix : kPrefixes) {
        const size_t length = strlen(prefix.prefix);
        if (strncmp(token, prefix.prefix, length) != 0)
            continue;
        const char* name = token + length;
        int32_t key = -1;
        switch (prefix.device) {
        case CONTROLLER_KEYBOARD:
        case CONTROLLER_KEYBOARD2: key = KeyFromText(name); break;
        case CONTROLLER_MOUSE: key = ControllerMouseButton_FromName(name); break;
        case CONTROLLER_JOYSTICK: key = JoyButtonFromText(name); break;
        }
        const bool mouseOrJoy = prefix.device == CONTROLLER_MOUSE || prefix.device == CONTROLLER_JOYSTICK;
        // Mouse and joystick numbers start at 1, so 0 means no button there, while a key code of 0
        // is let through. The break leaves the loop and reaches the message below; an accepted
        // token returns before it.
        if (key < 0 || (mouseOrJoy && key == 0))
            break;
        // Without a link the token still counts as understood and is dropped without a message.
        if (gLinks.setBinding)
            gLinks.setBinding(action, key, prefix.device);
        return;
    }
    DebugLog("[Debug]: %s: binding \"%s\" of %s not understood, ignored\n", gSettingsIni.GetPath(), token,
             ControllerAction_GetName(action));
}

}  // namespace

bool LoadIniSettings(CFrontEndSettings& record)
{
    // On failure it returns before touching the record, so the values of the user settings file
    // stand and LoadUserSettingsFile skips the controller keys.
    if (!CIniFile::Load(gSettingsIni.GetPath(), gSettingsIni)) {
        DebugLog("[Debug]: %s not loaded\n", gSettingsIni.GetPath());
        return false;
    }
    IgnoredValues ignored;
    if (const size_t lines = gSettingsIni.GetIgnoredLineCount())
        ignored.Add("%zu line%s neither a section nor a key in one (first: line %zu)", lines, lines == 1 ? "" : "s",
                    gSettingsIni.GetFirstIgnoredLine());
    // A key that is present replaces what the user settings file gave; an absent one leaves it.
    // Keys are looked up as spelled here, so changing a spelling stops existing files from setting
    // that value.
    ReadIniU32AsInt("VideoMode", "Width", record.videoWidth, ignored);
    ReadIniU32AsInt("VideoMode", "Height", record.videoHeight, ignored);
    ReadIniU32AsInt("VideoMode", "Depth", record.videoDepth, ignored);
    ReadIniU32AsInt("VideoMode", "Subsystem", record.videoSubsystem, ignored);
    ReadIniFloat("Controller", "HorizantalMouseSens", gMouseSensitivity, ignored);
    ReadIniBool("Controller", "InvertMouseVertically", gInvertMouse, ignored);
    ReadIniByte("Audio", "SfxVolume", record.effectsVolume, ignored);
    ReadIniByte("Audio", "MusicVolume", record.musicVolume, ignored);
    ReadIniByte("Audio", "Radio", record.radioStation, ignored);
    ReadIniU32AsInt("Display", "Brightness", record.brightness, ignored);
    ReadIniFloat("Display", "DrawDistance", record.drawDistance, ignored);
    ReadIniByte("Graphics", "FrameLimiter", record.frameLimiter, ignored);
    ReadIniByte("Controller", "Method", record.controllerMethod, ignored);
    ReadIniU32AsInt("General", "Language", record.language, ignored);
    ReadIniBool("Display", "ShowHud", record.showHud, ignored);
    ReadIniBool("Rendering", "BackfaceCulling", gBackfaceCulling, ignored);
    ignored.Report(gSettingsIni.GetPath());

    // From here on the values are fixed whenever settings.ini was loaded, whatever the user
    // settings file said. Clearing the skin name also means that a saved name does not get as far
    // as the skin check in LoadUserSettingsFile.
    gVehicleControlSwitch = 1;
    record.byteF = 0;
    record.acousticModelling = 0;
    record.byteC = 0;
    memset(record.skinName, 0, sizeof record.skinName);
    if (gLinks.enableDebugTextLine)
        gLinks.enableDebugTextLine();
    return true;
}

void LoadControllerSettings()
{
    gSettingsIni.GetString("Controller", "JoystickName", gJoystickName, sizeof gJoystickName);
    // Without the key, the value follows from the bindings: 16 if the section holds at least one,
    // otherwise 0.
    if (!gSettingsIni.GetUInt("Controller", "PadButtonsInited", gPadButtonsInited))
        gPadButtonsInited = gSettingsIni.GetKeyCount("Bindings") > 0 ? 16 : 0;

    for (int32_t action = 0; action < kControllerActionCount; ++action) {
        char value[128];
        // An action that is not listed keeps the bindings it already has, such as those from the
        // user settings file.
        if (!gSettingsIni.GetString("Bindings", ControllerAction_GetName(action), value, sizeof value))
            continue;
        // All devices are cleared before the tokens are applied, so a line replaces the action's
        // bindings instead of adding to them. If none of its tokens is understood, the action ends
        // up with none.
        for (int32_t device = 0; device < CONTROLLER_DEVICE_COUNT; ++device)
            if (gLinks.clearBinding)
                gLinks.clearBinding(action, device);
        char* save = nullptr;
        // Splits at each comma or space, so "kbd:W, joy:3" gives two tokens. Neither character can
        // be part of a token, so the space bar has to be written as SPC. strtok_r cuts up value in
        // place.
        for (char* token = strtok_r(value, ", ", &save); token; token = strtok_r(nullptr, ", ", &save))
            ApplyBindingToken(action, token);
    }
}

// ---- The whole start-up load ----

namespace {

// True when skins/ holds a file named skinName + ".bmp".
bool SavedSkinExists(const char* skinName)
{
    SkelFindData find;
    void* handle = Skel_FindFirstFile("skins\\*.bmp", &find);
    if (!handle)
        return false;
    bool found = false;
    do {
        const size_t length = strlen(skinName);
        // The name must be followed by exactly ".bmp": for "red", "red.bmp" matches but "red2.bmp"
        // does not. The second comparison runs only when the first has matched, so it never starts
        // beyond the end of fileName. Upper and lower case count as different.
        found = strncmp(find.fileName, skinName, length) == 0 && strcmp(find.fileName + length, ".bmp") == 0;
    } while (!found && Skel_FindNextFile(handle, &find));
    // Reached whether or not a match was found, so the search handle is always released.
    Skel_FindClose(handle);
    return found;
}

}  // namespace

void LoadUserSettingsFile(CFrontEndSettings& record)
{
    // Sets the starting value for a load, which differs from the variable's initial 0; either file
    // can still change it.
    gInvertMouse = 1;
    ReadUserFile(record);
    CFileManager::SetDir("");
    // Runs after the user settings file, so settings.ini wins where both give a value. The
    // bindings are read from the same loaded gSettingsIni, so they need this load to have
    // succeeded.
    if (LoadIniSettings(record))
        LoadControllerSettings();

    // Everything from here on is derived from the final values and has to stay below both reads.
    gMouseSensitivityEffective = gMouseSensitivity + 0.0005f;
    if (gLinks.setCameraControlMode)
        gLinks.setCameraControlMode(record.controllerMethod == 0);
    record.byteD = record.byteE;
    if (gLinks.setDrawDistanceFactor)
        gLinks.setDrawDistanceFactor(record.drawDistance);
    // Replaced before the copy below, so both provider fields hold 254 and neither keeps 253.
    if (record.audioProvider == 253)
        record.audioProvider = 254;
    record.audioProvider2 = record.audioProvider;

    // If the skin is found, skinName2 is left alone; otherwise both names get the default,
    // terminator included.
    if (!SavedSkinExists(record.skinName)) {
        DebugLog("[DBG-2]: %s\n", "Default skin set as no other skins are available OR saved skin not found!");
        memcpy(record.skinName, kDefaultSkin, sizeof kDefaultSkin);
        memcpy(record.skinName2, kDefaultSkin, sizeof kDefaultSkin);
    }
}
