/*
 * Checks how keys, mouse buttons and joystick buttons are bound to actions, how pressed inputs
 * become channel values of a pad, and how bindings are loaded from settings files. A binding slot
 * is found by action and device and holds a key and an order, where order 0 means unbound. The
 * first fixture resets the player, pad and menu state and gives gControllerConfig its defaults;
 * Frame then simulates one frame of held keys. The second fixture adds the settings links, through
 * which loaded files reach the same global configuration, and saves the preferences the loader may
 * overwrite.
 */
#include "src/core/ControllerConfig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "src/core/FrontEndSettings.h"
#include "src/core/IniFile.h"
#include "tests/core/PlayerServicesTestSupport.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

class ControllerConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Installed before the player and the pad are reset, so that code asking for player
        // services from here on gets the scripted answers.
        PlayerServices_Set(&services);
        CPlayerInfo::FocusPlayer = 0;
        CPlayerInfo::Players[0].Init();
        CPad::IsGameController = false;
        CPad::GetPad(0)->Clear(true);
        // The menu flag is global and blocks key presses, so its value is kept for TearDown and
        // cleared for the test.
        m_menuActive = FrontEndSettings.menuActive;
        FrontEndSettings.menuActive = false;
        // A fresh object brings back the default bindings and drops whatever an earlier test bound
        // or cancelled.
        gControllerConfig = CControllerConfig();
    }
    void TearDown() override { FrontEndSettings.menuActive = m_menuActive; }

    // Keys held this frame, through the keyboard state and the per-frame processing.
    void Frame(std::initializer_list<int32_t> keys)
    {
        // The previous keys move to OldKeyboard before the new ones are set, so the processing
        // sees both the last and the current state. Keys not listed count as released.
        CPad::OldKeyboard = CPad::NewKeyboard;
        memset(&CPad::NewKeyboard, 0, sizeof CPad::NewKeyboard);
        // PadKeyboard_Word finds the word of a key code in the state; 255 marks it as held.
        for (int32_t key : keys)
            *PadKeyboard_Word(CPad::NewKeyboard, key) = 255;
        // Clears the channels from the last frame, so what KeyboardWord reads afterwards comes
        // from this frame alone.
        CPad::GetPad(0)->inputA.Clear();
        gControllerConfig.ProcessFrame();
    }
    // Keyboard bindings write to inputA; the joystick tests below read inputB and the mouse test
    // inputC.
    int16_t KeyboardWord(int word) { return CPad::GetPad(0)->inputA.channels[word]; }

    PlayerStateGuard guard;
    ScriptedPlayerServices services;
    bool m_menuActive = false;
};

// ---- Binding slots ----

TEST(ControllerBindings, CompactOrdersClosesGapsKeepingTheOrder)
{
    struct Case {
        int32_t before[4], after[4];
    };
    // Non-zero orders are renumbered from 1 without changing their sequence: 3, 0, 1, 0 becomes 2,
    // 0, 1, 0. Zero stays zero because such a slot is unbound.
    const Case cases[] = {
        {{3, 0, 1, 0}, {2, 0, 1, 0}},
        {{0, 4, 0, 2}, {0, 2, 0, 1}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        {{4, 3, 0, 0}, {2, 1, 0, 0}},
    };
    CControllerConfig config;
    for (const Case& c : cases) {
        // All keys are given the empty value, 1056 for the two keyboards and 0 for the mouse and
        // the joystick. The orders are still compacted, so the order alone decides whether a slot
        // takes part.
        for (int d = 0; d < 4; ++d)
            config.bindings[40][d] = {d == 0 || d == 1 ? 1056 : 0, c.before[d]};
        config.CompactOrders(40);
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(config.bindings[40][d].order, c.after[d]) << c.before[0] << c.before[1] << c.before[2]
                                                                 << c.before[3] << " device " << d;
    }
}

TEST(ControllerBindings, DefaultsBindBothKeyboardsInOrder)
{
    const CControllerConfig config;
    struct Case {
        int action;
        ControllerBinding keyboard, keyboard2;
    };
    // An empty keyboard slot is {1056, 0}. Where only the second keyboard is bound, as for action
    // 1, it has order 1: orders count bound slots and aren't tied to a device.
    const Case cases[] = {
        {3, {1019, 1}, {'W', 2}},    // GO_FORWARD: UP, W
        {1, {1056, 0}, {1039, 1}},   // only the second keyboard
        {12, {1047, 1}, {1046, 2}},  // PED_SPRINT on a kind-0 device: RSHIFT, LSHIFT
        {27, {1056, 0}, {1056, 0}},  // VEHICLE_LOOKBEHIND: none
        {34, {'#', 1}, {1056, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(config.bindings[c.action][CONTROLLER_KEYBOARD].key, c.keyboard.key) << c.action;
        EXPECT_EQ(config.bindings[c.action][CONTROLLER_KEYBOARD].order, c.keyboard.order) << c.action;
        EXPECT_EQ(config.bindings[c.action][CONTROLLER_KEYBOARD2].key, c.keyboard2.key) << c.action;
        EXPECT_EQ(config.bindings[c.action][CONTROLLER_KEYBOARD2].order, c.keyboard2.order) << c.action;
        EXPECT_EQ(config.bindings[c.action][CONTROLLER_MOUSE].key, 0);
    }
    // Names are UTF-16; action 39 has none.
    EXPECT_EQ(config.actionNames[0][0], 'P');
    EXPECT_EQ(config.actionNames[39][0], 0);
}

TEST(ControllerBindings, SetAndClearKeepOrdersCompact)
{
    CControllerConfig config;
    config.ClearAllBindings();
    // A new binding takes the next order, so the three calls give 1, 2 and 3. Clearing the first
    // closes the gap, and the mouse moves to 1 and the keyboard to 2.
    config.SetBinding(5, 'A', CONTROLLER_KEYBOARD2);
    config.SetBinding(5, 3, CONTROLLER_MOUSE);
    config.SetBinding(5, 1021, CONTROLLER_KEYBOARD);
    EXPECT_EQ(config.bindings[5][CONTROLLER_KEYBOARD].order, 3);
    config.ClearBinding(5, CONTROLLER_KEYBOARD2);
    EXPECT_EQ(config.bindings[5][CONTROLLER_KEYBOARD2].key, 1056);
    EXPECT_EQ(config.bindings[5][CONTROLLER_MOUSE].order, 1);
    EXPECT_EQ(config.bindings[5][CONTROLLER_KEYBOARD].order, 2);
    config.SetBinding(5, 'Q', CONTROLLER_KEYBOARD);  // rebinding a bound slot keeps the count
    EXPECT_EQ(config.bindings[5][CONTROLLER_KEYBOARD].order, 2);
    EXPECT_EQ(config.GetMouseButton(5), 3);

    // Out of range: refused, nothing written outside the table.
    const CControllerConfig before = config;
    // There are 45 actions and 4 devices, so 45 and 4 are the first invalid indices; joystick
    // buttons end at 16. Button 8 and key 600 are refused for their devices as well.
    config.SetBinding(45, 'W', 0);
    config.SetBinding(-1, 'W', 0);
    config.SetBinding(5, 'W', 4);
    config.SetBinding(5, 8, CONTROLLER_MOUSE);
    config.SetBinding(5, 17, CONTROLLER_JOYSTICK);
    config.SetBinding(5, 600, CONTROLLER_KEYBOARD);
    config.ClearBinding(45, 0);
    EXPECT_EQ(memcmp(before.bindings, config.bindings, sizeof config.bindings), 0);
}

// ---- Pressed inputs ----

TEST_F(ControllerConfigTest, OnFootKeysPressTheirWordsAndOpposingPairsCancel)
{
    Frame({'W'});
    EXPECT_EQ(KeyboardWord(8), 255);
    // Both keys of a pair are held, so each must leave its own word at 0; neither wins by being
    // processed first.
    Frame({'W', 'S'});
    EXPECT_EQ(KeyboardWord(8), 0);
    EXPECT_EQ(KeyboardWord(9), 0);
    Frame({'W'});
    EXPECT_EQ(KeyboardWord(8), 255) << "the cancel lasts one frame";

    Frame({'A', 'D'});
    EXPECT_EQ(KeyboardWord(10), 0);
    EXPECT_EQ(KeyboardWord(11), 0);
    // These two keys share word 2 with opposite signs, so cancelling shows as one zero. With 1031
    // alone the value is -128.
    Frame({1031, 1034});  // first-person look left and right on one axis
    EXPECT_EQ(KeyboardWord(2), 0);
    Frame({1031});
    EXPECT_EQ(KeyboardWord(2), -128);

    struct Case {
        int32_t key;
        int word;
        int16_t value;
    };
    // Two keys may press the same word: 1043 and 'C' both set word 4. Each key gets its own frame,
    // so a value can't come from the key before it.
    const Case cases[] = {{1038, 17, 255}, {1014, 6, 255}, {' ', 14, 255}, {1043, 4, 255}, {1027, 5, 255},
                          {1039, 7, 255},  {1046, 16, 255}, {'C', 4, 255}, {'F', 15, 255}, {'V', 13, 255},
                          {'T', 20, 255},  {1044, 19, 255}};
    for (const Case& c : cases) {
        Frame({c.key});
        EXPECT_EQ(KeyboardWord(c.word), c.value) << "key " << c.key;
    }
    // Key code 12 presses word 12 whatever it is bound to.
    gControllerConfig.KeyDown(12, CONTROLLER_KEYBOARD);
    EXPECT_EQ(KeyboardWord(12), 255);
}

TEST_F(ControllerConfigTest, ZoomedCameraAndDrivingChangeWhatKeysDo)
{
    services.cameraMode = 7;
    Frame({1017, ' '});  // zoom in; jump is not available while zoomed
    EXPECT_EQ(KeyboardWord(14), 255);
    // The same key without 1017 leaves word 14 at 0, so the 255 above came from the zoom key. With
    // the normal camera, the space key does press word 14.
    Frame({' '});
    EXPECT_EQ(KeyboardWord(14), 0);
    // The enter key enters a car from the first-person view (16), not from a sight.
    for (const auto& [mode, word] : {std::pair{16, 255}, std::pair{7, 0}, std::pair{45, 0}}) {
        // In this loop the variable word is the value expected in word 15, not a word number.
        services.cameraMode = mode;
        Frame({'F'});
        EXPECT_EQ(KeyboardWord(15), word) << "camera mode " << mode;
    }

    services.cameraMode = 0;
    CPlayerInfo::Players[0].ped = FakePed();
    services.vehicle = FakeVehicle();
    // The ped, the vehicle and this state together make the player count as driving. The same 'W'
    // now presses word 16 instead of word 8.
    services.pedState = 50;
    Frame({'W'});
    EXPECT_EQ(KeyboardWord(16), 255) << "accelerate";
    EXPECT_EQ(KeyboardWord(8), 0) << "not walking";
    Frame({1047});
    EXPECT_EQ(KeyboardWord(18), 255) << "horn";
    Frame({1037});
    EXPECT_EQ(KeyboardWord(3), 128) << "turret up on the look stick";

    // A pitch vehicle climbs on the movement stick and shares forward/back's cancel.
    services.pitch = true;
    Frame({1037});
    // The same key and the same value as in the turret check above, but on word 1 instead of word
    // 3.
    EXPECT_EQ(KeyboardWord(1), 128);
    // KeyDown is called directly, because a whole Frame runs its own cancel handling and the flag
    // is to be planted by hand. With the forward/back flag set, the press leaves word 1 at 0, yet
    // it still marks the turret pair for a key that may follow.
    CPad::GetPad(0)->inputA.Clear();
    gControllerConfig.ClearCancelFlags();
    gControllerConfig.cancelFlags[CONTROLLER_CANCEL_FORWARD_BACK][CONTROLLER_KEYBOARD] = 1;
    gControllerConfig.KeyDown(1037, CONTROLLER_KEYBOARD);
    EXPECT_EQ(KeyboardWord(1), 0);
    EXPECT_EQ(gControllerConfig.cancelFlags[CONTROLLER_CANCEL_TURRET_UP_DOWN][CONTROLLER_KEYBOARD], 1);
}

TEST_F(ControllerConfigTest, TheMenuBlocksPressesButReleasingTalkClearsIt)
{
    // Talk is set by hand and ProcessKeyboard is called directly, since Frame would clear inputA
    // and with it the value under test.
    CPad::GetPad(0)->inputA.channels[20] = 255;
    FrontEndSettings.menuActive = true;
    // T is up in both the old and the new state. Word 20 must still be cleared, so the release
    // goes by the key being up and needs no change from down to up.
    CPad::OldKeyboard = CPad::NewKeyboard = PadKeyboardState{};
    *PadKeyboard_Word(CPad::NewKeyboard, 'W') = 255;
    gControllerConfig.ProcessKeyboard();
    EXPECT_EQ(KeyboardWord(8), 0);
    EXPECT_EQ(KeyboardWord(20), 0) << "T is up: its release clears word 20";
}

TEST_F(ControllerConfigTest, JoystickButtonsSetTheirWords)
{
    // Indexed by button minus 1: button 1 sets word 17 and button 16 sets word 10.
    const int words[16] = {17, 16, 14, 15, 5, 7, 4, 6, 13, 18, 19, 12, 8, 11, 9, 10};
    for (int button = 1; button <= 16; ++button) {
        // Pad 1 is used, so a version that wrote to pad 0 whatever the argument would fail.
        CPad::GetPad(1)->inputB.Clear();
        gControllerConfig.JoyButtonDown(button, 1);
        EXPECT_EQ(CPad::GetPad(1)->inputB.channels[words[button - 1]], 255) << button;
        gControllerConfig.JoyButtonUp(button, 1);
        // No word of inputB may stay set, so releasing a button must clear the same word that
        // pressing it had set.
        EXPECT_FALSE(CPad::HasInput(CPad::GetPad(1)->inputB)) << button;
    }
    // None of these may reach pad 0: buttons 0 and 17 lie outside 1 to 16, and the last call names
    // pad 2.
    gControllerConfig.JoyButtonDown(0, 0);
    gControllerConfig.JoyButtonDown(17, 0);
    gControllerConfig.JoyButtonDown(1, 2);
    EXPECT_FALSE(CPad::HasInput(CPad::GetPad(0)->inputB));
}

TEST_F(ControllerConfigTest, MouseBindingsPressWhileTheButtonIsDown)
{
    gControllerConfig.SetBinding(0, 1, CONTROLLER_MOUSE);  // fire on the left button
    // The array is indexed by the button number itself, so the left button is entry 1, not 0.
    CPad::NewMouse.buttons[1] = true;
    gControllerConfig.ProcessMouse();
    EXPECT_EQ(CPad::GetPad(0)->inputC.channels[17], 255);
    EXPECT_TRUE(gControllerConfig.IsMouseButtonDown(1));
    EXPECT_FALSE(gControllerConfig.IsMouseButtonDown(8));
    // A button counts as released only in the step from down to up, so the old state must say down
    // and the new one up.
    CPad::OldMouse.buttons[1] = true;
    CPad::NewMouse.buttons[1] = false;
    EXPECT_TRUE(gControllerConfig.IsMouseButtonUp(1));
}

// ---- Bindings from the settings files, through the links ----

std::string ControllerU32Bytes(uint32_t v)
{
    // Lowest byte first, whatever the byte order of the machine: 1056 is 0x420 and becomes 20 04
    // 00 00.
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    // The length is given because most values contain zero bytes, at which a plain C string would
    // end.
    return std::string(b, 4);
}

// A user settings file: version, then the binding blocks from slots(device, action) as
// {key, order}; nothing after the blocks (the record's fields keep their values).
template <typename Slot>
std::string ControllerUserFile(int32_t version, Slot slot, size_t cutTo = std::string::npos)
{
    std::string bytes = ControllerU32Bytes(static_cast<uint32_t>(version));
    // One block per device, with the actions inside it, at 8 bytes a slot. A complete version 4
    // file is 4 + 4 * 45 * 8 = 1444 bytes.
    for (int device = 0; device < 4; ++device)
        for (int action = 0; action < 45; ++action) {
            // Version 3 files have no slot for action 16, so their blocks hold 44 slots and the
            // later actions move up by one.
            if (version == 3 && action == 16)
                continue;
            const ControllerBinding b = slot(device, action);
            bytes += ControllerU32Bytes(static_cast<uint32_t>(b.key)) + ControllerU32Bytes(static_cast<uint32_t>(b.order));
        }
    return bytes.substr(0, cutTo);
}

class ControllerSettingsFiles : public ControllerConfigTest
{
protected:
    void SetUp() override
    {
        // The base part runs first, so the links are filled while gControllerConfig already holds
        // its defaults.
        ControllerConfigTest::SetUp();
        SettingsFileLinks links{};
        ControllerConfig_FillSettingsLinks(links);
        Settings_SetLinks(links);
        // A load may change these globals, which other tests share; TearDown writes them back in
        // the same pairing.
        m_saved = {gInvertMouse, gMouseSensitivity, gMouseSensitivityEffective, gVehicleControlSwitch,
                   gBackfaceCulling, gPadButtonsInited};
        memcpy(m_joystickName, gJoystickName, sizeof gJoystickName);
    }
    void TearDown() override
    {
        // The links go first, so nothing done later in the teardown can reach the controller code
        // through them.
        Settings_SetLinks(SettingsFileLinks{});
        gSettingsIni.Clear();
        gInvertMouse = m_saved.invert;
        gMouseSensitivity = m_saved.sensitivity;
        gMouseSensitivityEffective = m_saved.effective;
        gVehicleControlSwitch = m_saved.vehicleSwitch;
        gBackfaceCulling = m_saved.culling;
        gPadButtonsInited = m_saved.padButtons;
        memcpy(gJoystickName, m_joystickName, sizeof gJoystickName);
        ControllerConfigTest::TearDown();
    }
    void Load()
    {
        // The record is thrown away; what the tests look at is the bindings that the load leaves
        // in gControllerConfig.
        CFrontEndSettings record;
        LoadUserSettingsFile(record);
    }
    // Takes the action first and then the device, while the lambdas given to ControllerUserFile
    // take the device first.
    const ControllerBinding& Slot(int action, int device) { return gControllerConfig.bindings[action][device]; }

    TempDataDir data;
    // The preferences the loader writes beside the record.
    struct {
        uint8_t invert;
        float sensitivity, effective;
        uint8_t vehicleSwitch, culling;
        uint32_t padButtons;
    } m_saved{};
    char m_joystickName[sizeof gJoystickName] = {};
};

TEST_F(ControllerSettingsFiles, UserFileBindingsReplaceTheDefaults)
{
    // Every action on the second keyboard as 'A' + action % 26, the mouse for action 0.
    data.Write(kUserSettingsFileName, ControllerUserFile(4, [](int device, int action) {
                   if (device == CONTROLLER_KEYBOARD2)
                       return ControllerBinding{'A' + action % 26, 1};
                   if (device == CONTROLLER_MOUSE && action == 0)
                       return ControllerBinding{3, 2};
                   // Unbound slots are written as the game stores them: key 1056 for the two
                   // keyboards, 0 for the mouse and the joystick, and order 0.
                   return ControllerBinding{device < 2 ? 1056 : 0, 0};
               }));
    Load();
    EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD).key, 1056) << "the default UP is gone";
    // 'A' + 3 % 26 is 'D'. A loader that read the blocks by action first would put another key
    // here.
    EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD2).key, 'D');
    EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD2).order, 1);
    EXPECT_EQ(Slot(0, CONTROLLER_MOUSE).key, 3);
    EXPECT_EQ(Slot(0, CONTROLLER_MOUSE).order, 2);
}

TEST_F(ControllerSettingsFiles, Version3FilesGetTheVehicleFireDefaults)
{
    data.Write(kUserSettingsFileName, ControllerUserFile(3, [](int device, int action) {
                   // Action 17 is the 17th slot of a version-3 block (16 is skipped).
                   return device == CONTROLLER_KEYBOARD && action == 17 ? ControllerBinding{'K', 1}
                                                                        : ControllerBinding{device < 2 ? 1056 : 0, 0};
               }));
    Load();
    // The file has nothing for action 16, so it gets its defaults on both keyboards with orders 1
    // and 2. If the loader didn't skip the slot, the 'K' written for action 17 would land here
    // instead.
    EXPECT_EQ(Slot(16, CONTROLLER_KEYBOARD).key, 1038);
    EXPECT_EQ(Slot(16, CONTROLLER_KEYBOARD2).key, 1049);
    EXPECT_EQ(Slot(16, CONTROLLER_KEYBOARD2).order, 2);
    EXPECT_EQ(Slot(17, CONTROLLER_KEYBOARD).key, 'K');
}

TEST_F(ControllerSettingsFiles, MalformedUserFilesAreSurvived)
{
    const auto empty = [](int device, int) { return ControllerBinding{device < 2 ? 1056 : 0, 0}; };
    // Impossible keys and orders are left unbound; the good slot beside them is kept.
    data.Write(kUserSettingsFileName, ControllerUserFile(4, [](int device, int action) {
                   // Key 5000 and mouse button 9 are out of range, while the joystick button is
                   // valid and only its order is not. Each of these slots must end up unbound
                   // without harming the others.
                   if (device == CONTROLLER_KEYBOARD && action == 1)
                       return ControllerBinding{5000, 1};
                   if (device == CONTROLLER_MOUSE && action == 1)
                       return ControllerBinding{9, 1};
                   if (device == CONTROLLER_JOYSTICK && action == 1)
                       return ControllerBinding{2, -7};
                   if (device == CONTROLLER_KEYBOARD2 && action == 1)
                       return ControllerBinding{'Z', 3};
                   return ControllerBinding{device < 2 ? 1056 : 0, 0};
               }));
    Load();
    EXPECT_EQ(Slot(1, CONTROLLER_KEYBOARD).key, 1056);
    EXPECT_EQ(Slot(1, CONTROLLER_MOUSE).key, 0);
    EXPECT_EQ(Slot(1, CONTROLLER_JOYSTICK).order, 0);
    EXPECT_EQ(Slot(1, CONTROLLER_KEYBOARD2).key, 'Z');
    // Stored as 3, but it is the only slot left for this action, so it becomes 1.
    EXPECT_EQ(Slot(1, CONTROLLER_KEYBOARD2).order, 1) << "orders compacted";

    // Cut inside the blocks, too old, not valid yet: the defaults stay.
    const std::string files[] = {
        ControllerUserFile(4, empty, 4 + 8 * 100),
        ControllerUserFile(2, empty),
        std::string("THIS FILE IS NOT VALID YET") + std::string(800, '\0'),
        std::string(2, '\x04'),
    };
    // The cut file is 4 + 800 bytes: the version, both keyboard blocks and 10 mouse slots. Both
    // keyboards are therefore complete and empty in it, and defaults that survive show that
    // nothing is applied from an incomplete file. The last entry, 2 bytes long, can't even hold
    // the version.
    for (const std::string& file : files) {
        // Puts the defaults back on each pass, since the load above has already replaced them and
        // the checks look for default keys.
        gControllerConfig = CControllerConfig();
        data.Write(kUserSettingsFileName, file);
        Load();
        EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD).key, 1019) << file.size();
        EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD2).key, 'W') << file.size();
    }
}

TEST_F(ControllerSettingsFiles, IniBindingsReplaceAnActionsSlotsAndSurviveBadTokens)
{
    data.Write("settings.ini",
               "[Bindings]\n"
               "GO_FORWARD = kbd:W, kbd:E\n"
               "GO_BACK = mouse:RIGHT, nonsense, kbd:, 2ndKbd:SPC, joy:99\n"
               "NO_SUCH_ACTION = kbd:Q\n"
               "GO_LEFT\n"
               "= kbd:L\n");
    // For GO_BACK, three tokens are dropped: one without a device, one without a key and a
    // joystick button out of range. The two good ones get orders 1 and 2, as if the bad ones
    // weren't there.
    Load();
    EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD).key, 'E') << "the second token replaces the first";
    EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD).order, 1);
    // 'W' is the default in this slot. Naming an action with a valid binding clears all its slots
    // first, so devices that the line doesn't mention end up unbound.
    EXPECT_EQ(Slot(3, CONTROLLER_KEYBOARD2).key, 1056) << "the action's other slots were cleared";
    EXPECT_EQ(Slot(4, CONTROLLER_MOUSE).key, 3);
    EXPECT_EQ(Slot(4, CONTROLLER_MOUSE).order, 1);
    EXPECT_EQ(Slot(4, CONTROLLER_KEYBOARD2).key, ' ');
    EXPECT_EQ(Slot(4, CONTROLLER_KEYBOARD2).order, 2);
    EXPECT_EQ(Slot(4, CONTROLLER_JOYSTICK).key, 0);
    // The key without "=" and the "=" without a key must not join into a binding for action 5, and
    // neither may clear it.
    EXPECT_EQ(Slot(5, CONTROLLER_KEYBOARD).key, 1021) << "lines that bind nothing leave the defaults";
    EXPECT_EQ(Slot(5, CONTROLLER_KEYBOARD2).key, 'A');
}

}  // namespace
