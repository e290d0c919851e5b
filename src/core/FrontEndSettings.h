#pragma once
// The front-end settings record and the two settings files read once at start: the
// user settings file (fixed little-endian layout, in the data folder) and settings.ini.
// Neither file is ever written by the game. mainThread only.

#include <cstdint>

// The user settings file's name, relative to the data folder (the app's files folder).
inline constexpr const char* kUserSettingsFileName = "user-settings.set";

class CFrontEndSettings
{
public:
    CFrontEndSettings();

    uint8_t showHud;
    uint32_t brightness;  // the user file holds its low 16 bits
    float drawDistance;
    uint8_t byteC;
    uint8_t byteD;  // = byteE once loaded; read when a frame is presented
    uint8_t byteE;
    uint8_t frameLimiter;
    uint8_t audioProvider;
    uint8_t speakerConfig;
    uint8_t acousticModelling;
    uint8_t effectsVolume;
    uint8_t musicVolume;
    uint8_t radioStation;
    bool menuActive;
    uint32_t localeLanguage;
    uint32_t language;
    uint8_t byteH;
    uint8_t byteF;
    uint8_t controllerMethod;
    uint32_t displayMode;
    uint32_t preferredDisplayMode;
    uint8_t byteI;
    uint8_t audioProvider2;
    char skinName[256];
    char skinName2[256];
    uint32_t videoWidth;
    uint32_t videoHeight;
    uint32_t videoDepth;
    uint32_t videoMode;
    uint32_t videoSubsystem;
    uint32_t currentVideoMode;
    uint8_t islandLodMode;
    // 1: the swimming player steers with the stick; 0: towards where the camera looks.
    uint8_t steeringStyle;
};

extern CFrontEndSettings FrontEndSettings;

inline uint8_t Settings_SteeringStyle() { return FrontEndSettings.steeringStyle; }

// Language flags beside the record; written only by the system-locale step at start.
extern uint8_t gGermanLanguageFlag;
extern uint8_t gFrenchLanguageFlag;
extern uint8_t gLocaleThirdFlag;

// Global preferences the settings files fill.
extern float gMouseSensitivity;
extern float gMouseSensitivityEffective;  // gMouseSensitivity + 0.0005, set after loading
extern uint8_t gInvertMouse;
// The first touch-control switch (on unless the user settings file says off; a loaded
// settings.ini turns it on).
extern uint8_t gVehicleControlSwitch;
extern uint8_t gBackfaceCulling;
// Blood pools, blood drops, bloody footprints and wheels (on by default).
extern uint8_t gBloodOption;
inline bool Settings_BloodOption() { return gBloodOption != 0; }

// The touch controls' two switches that steering and flight read, both bytes of the user
// settings: the first turns the touch steering on, the second gives the screen drag to
// the camera instead of the steering (the camera controls' mode, controller method 0).
struct TouchControlSettings
{
    static bool TouchControlsOn() { return gVehicleControlSwitch != 0; }
    static bool DragTurnsCamera() { return FrontEndSettings.controllerMethod == 0; }
};

extern char gJoystickName[128];
extern uint32_t gPadButtonsInited;

// What loading the settings reaches outside this module. Each owner fills its members
// at start, before LoadUserSettingsFile; a null member is skipped.
struct SettingsFileLinks {
    // The audio manager's music and effects volume scales.
    void (*setVolumeScales)(uint8_t musicVolume, uint8_t effectsVolume);
    void (*setDrawDistanceFactor)(float factor);
    // The camera controls' mode flag, (controllerMethod == 0).
    void (*setCameraControlMode)(bool flag);
    // Switches on the debug-text line of the post-fade debug displays.
    void (*enableDebugTextLine)();
    // The controller configuration: reads its bindings block from the open user
    // settings file (positioned anywhere; it seeks itself), and changes one slot.
    void (*loadControllerBindings)(int32_t file);
    void (*clearBinding)(int32_t action, int32_t device);
    void (*setBinding)(int32_t action, int32_t key, int32_t device);
};

// Keeps a copy. A volume hook is handed the record's current volumes at once: the
// record is built before any audio manager exists.
void Settings_SetLinks(const SettingsFileLinks& links);

// Reads the user settings file into record, then settings.ini (and, when that loaded,
// its controller keys), applies the derived values and checks the saved skin.
void LoadUserSettingsFile(CFrontEndSettings& record);
// settings.ini into the record and the preferences; false (nothing changed) when the
// file cannot be read.
bool LoadIniSettings(CFrontEndSettings& record = FrontEndSettings);
// The "Controller" joystick keys and the "Bindings" section of the loaded settings.ini.
void LoadControllerSettings();
