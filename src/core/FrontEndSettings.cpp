// Sections: the record and preferences; links; the user settings file; settings.ini;
// the controller keys of settings.ini; the whole start-up load.

#include "src/core/FrontEndSettings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "src/core/ControllerNames.h"
#include "src/core/DebugLog.h"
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
      currentVideoMode(0), islandLodMode(0)
{
}

CFrontEndSettings FrontEndSettings;

uint8_t gGermanLanguageFlag = 0;
uint8_t gFrenchLanguageFlag = 0;
uint8_t gLocaleThirdFlag = 0;

float gMouseSensitivity = 1.0f / 400.0f;
float gMouseSensitivityEffective = 1.0f / 400.0f + 0.0005f;
uint8_t gInvertMouse = 0;
uint8_t gVehicleControlSwitch = 0;
uint8_t gBackfaceCulling = 1;
char gJoystickName[128];
uint32_t gPadButtonsInited = 0;

// ---- Links ----

namespace {

SettingsFileLinks gLinks{};

enum {
    kInvalidMarkLength = 26,
    kBindingSlotBytes = 8,  // {key int32, order int32}
    kUnusedBytesAfterVideo = 20 + 4 + 4 + 1,
};
const char kInvalidMark[] = "THIS FILE IS NOT VALID YET";
const char kDefaultSkin[] = "$$\"\"";

}  // namespace

void Settings_SetLinks(const SettingsFileLinks& links)
{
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
    out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool ReadU32(int32_t file, uint32_t& out)
{
    uint8_t b[4];
    if (!ReadExact(file, b, 4))
        return false;
    out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
          static_cast<uint32_t>(b[3]) << 24;
    return true;
}

// A float field; a value that is not a finite number is logged and dropped.
bool ReadFiniteFloat(int32_t file, float& out, const char* what)
{
    uint32_t bits;
    if (!ReadU32(file, bits))
        return false;
    float value;
    memcpy(&value, &bits, sizeof value);
    if (!std::isfinite(value)) {
        DebugLog("[Error]: %s: %s is not a number, kept %f\n", kUserSettingsFileName, what, out);
        return false;
    }
    out = value;
    return true;
}

// The version of a usable file, or -1 for one that is marked not valid, too short or
// older than version 3.
int32_t ReadUsableVersion(int32_t file)
{
    char head[29] = {};
    const int32_t got = CFileManager::Read(file, head, sizeof head);
    if (got >= kInvalidMarkLength && memcmp(head, kInvalidMark, kInvalidMarkLength) == 0)
        return -1;
    uint32_t version;
    if (CFileManager::Seek(file, 0, 0) != 0 || !ReadU32(file, version)) {
        DebugLog("[Error]: %s: too short for a version, ignored\n", kUserSettingsFileName);
        return -1;
    }
    const int32_t signedVersion = static_cast<int32_t>(version);
    if (signedVersion < 3) {
        DebugLog("[Debug]: %s: version %d is too old, ignored\n", kUserSettingsFileName, signedVersion);
        return -1;
    }
    return signedVersion;
}

void ReadRecordFields(int32_t file, CFrontEndSettings& record)
{
    ReadU32(file, record.videoWidth);
    ReadU32(file, record.videoHeight);
    ReadU32(file, record.videoDepth);
    const bool gotMode = ReadU32(file, record.videoMode);
    ReadU32(file, record.videoSubsystem);
    if (gotMode) {
        if (record.videoMode >= 2) {
            record.videoWidth = record.videoHeight = record.videoDepth = 0;
            record.videoMode = record.videoSubsystem = 0;
        }
        record.currentVideoMode = record.videoMode;
    }

    uint8_t unused[kUnusedBytesAfterVideo];
    ReadExact(file, unused, sizeof unused);
    ReadU8(file, record.byteE);
    ReadExact(file, unused, 1);
    ReadFiniteFloat(file, gMouseSensitivity, "mouse sensitivity");
    ReadU8(file, gInvertMouse);
    ReadU8(file, gVehicleControlSwitch);
    ReadU8(file, record.effectsVolume);
    ReadU8(file, record.musicVolume);
    ReadU8(file, record.byteF);
    ReadU8(file, record.radioStation);
    ReadU8(file, record.speakerConfig);
    ReadU8(file, record.audioProvider);
    ReadU8(file, record.acousticModelling);
    uint16_t brightness;
    if (ReadU16(file, brightness))
        record.brightness = (record.brightness & 0xFFFF0000u) | brightness;
    ReadFiniteFloat(file, record.drawDistance, "draw distance");
    ReadU8(file, record.byteC);
    ReadU8(file, record.frameLimiter);
    uint8_t displayMode;
    if (ReadU8(file, displayMode))
        record.preferredDisplayMode = (record.preferredDisplayMode & ~0xFFu) | displayMode;
    char skin[sizeof record.skinName];
    if (ReadExact(file, skin, sizeof skin)) {
        skin[sizeof skin - 1] = '\0';  // the file's text need not end within its field
        memcpy(record.skinName, skin, sizeof skin);
    }
    ReadU8(file, record.controllerMethod);
    uint8_t language;
    if (ReadU8(file, language))
        record.language = (record.language & ~0xFFu) | language;
    ReadU8(file, record.showHud);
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
        if (gLinks.loadControllerBindings)
            gLinks.loadControllerBindings(file);
        // Four device blocks of one slot per action; version 3 has no slot for action 16.
        const int32_t actions = version == 3 ? kControllerActionCount - 1 : kControllerActionCount;
        const int32_t bindingBytes = CONTROLLER_DEVICE_COUNT * actions * kBindingSlotBytes;
        if (CFileManager::Seek(file, 4 + bindingBytes, 0) == 0)
            ReadRecordFields(file, record);
    }
    CFileManager::CloseFile(file);
}

// ---- settings.ini ----

void ReadIniFloat(const char* section, const char* key, float& target)
{
    float value;
    if (!gSettingsIni.GetFloat(section, key, value))
        return;
    if (!std::isfinite(value)) {
        DebugLog("[Error]: %s: %s/%s is not a number, kept %f\n", gSettingsIni.GetPath(), section, key, target);
        return;
    }
    target = value;
}

void ReadIniU32AsInt(const char* section, const char* key, uint32_t& target)
{
    int32_t value;
    if (gSettingsIni.GetInt(section, key, value))
        target = static_cast<uint32_t>(value);
}

void ReadIniBool(const char* section, const char* key, uint8_t& target)
{
    bool value;
    if (gSettingsIni.GetBool(section, key, value))
        target = value ? 1 : 0;
}

// ---- Controller keys of settings.ini ----

// The key code of a "kbd:" or "2ndKbd:" key: the character itself, SPC, or a key name.
int32_t KeyFromText(const char* text)
{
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
        if (key < 0 || (mouseOrJoy && key == 0))
            break;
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
    if (!CIniFile::Load(gSettingsIni.GetPath(), gSettingsIni)) {
        DebugLog("[Debug]: %s not loaded\n", gSettingsIni.GetPath());
        return false;
    }
    ReadIniU32AsInt("VideoMode", "Width", record.videoWidth);
    ReadIniU32AsInt("VideoMode", "Height", record.videoHeight);
    ReadIniU32AsInt("VideoMode", "Depth", record.videoDepth);
    ReadIniU32AsInt("VideoMode", "Subsystem", record.videoSubsystem);
    ReadIniFloat("Controller", "HorizantalMouseSens", gMouseSensitivity);
    ReadIniBool("Controller", "InvertMouseVertically", gInvertMouse);
    gSettingsIni.GetByte("Audio", "SfxVolume", record.effectsVolume);
    gSettingsIni.GetByte("Audio", "MusicVolume", record.musicVolume);
    gSettingsIni.GetByte("Audio", "Radio", record.radioStation);
    ReadIniU32AsInt("Display", "Brightness", record.brightness);
    ReadIniFloat("Display", "DrawDistance", record.drawDistance);
    gSettingsIni.GetByte("Graphics", "FrameLimiter", record.frameLimiter);
    gSettingsIni.GetByte("Controller", "Method", record.controllerMethod);
    ReadIniU32AsInt("General", "Language", record.language);
    ReadIniBool("Display", "ShowHud", record.showHud);
    ReadIniBool("Rendering", "BackfaceCulling", gBackfaceCulling);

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
    if (!gSettingsIni.GetUInt("Controller", "PadButtonsInited", gPadButtonsInited))
        gPadButtonsInited = gSettingsIni.GetKeyCount("Bindings") > 0 ? 16 : 0;

    for (int32_t action = 0; action < kControllerActionCount; ++action) {
        char value[128];
        if (!gSettingsIni.GetString("Bindings", ControllerAction_GetName(action), value, sizeof value))
            continue;
        for (int32_t device = 0; device < CONTROLLER_DEVICE_COUNT; ++device)
            if (gLinks.clearBinding)
                gLinks.clearBinding(action, device);
        char* save = nullptr;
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
        found = strncmp(find.fileName, skinName, length) == 0 && strcmp(find.fileName + length, ".bmp") == 0;
    } while (!found && Skel_FindNextFile(handle, &find));
    Skel_FindClose(handle);
    return found;
}

}  // namespace

void LoadUserSettingsFile(CFrontEndSettings& record)
{
    gInvertMouse = 1;
    ReadUserFile(record);
    CFileManager::SetDir("");
    if (LoadIniSettings(record))
        LoadControllerSettings();

    gMouseSensitivityEffective = gMouseSensitivity + 0.0005f;
    if (gLinks.setCameraControlMode)
        gLinks.setCameraControlMode(record.controllerMethod == 0);
    record.byteD = record.byteE;
    if (gLinks.setDrawDistanceFactor)
        gLinks.setDrawDistanceFactor(record.drawDistance);
    if (record.audioProvider == 253)
        record.audioProvider = 254;
    record.audioProvider2 = record.audioProvider;

    if (!SavedSkinExists(record.skinName)) {
        DebugLog("[DBG-2]: %s\n", "Default skin set as no other skins are available OR saved skin not found!");
        memcpy(record.skinName, kDefaultSkin, sizeof kDefaultSkin);
        memcpy(record.skinName2, kDefaultSkin, sizeof kDefaultSkin);
    }
}
