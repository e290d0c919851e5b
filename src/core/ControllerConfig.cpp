// The controller configuration.
//  1. Construction, defaults and action names
//  2. Binding slots: set, clear, compact
//  3. The user settings file's bindings block
//  4. Device queries
//  5. Pressed and released inputs: KeyDown, KeyUp, the per-frame processing
//  6. Joystick buttons
//  7. The settings loader's links

#include "src/core/ControllerConfig.h"

#include <cstring>
#include <initializer_list>

#include "src/core/DebugLog.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"
#include "src/skel/apple/MainThread.h"
#include "streaming/FileMgr.h"

// Constructed during static initialisation; the constructor can read kCcDefaults because that
// table holds only constants and is ready before any constructor runs.
CControllerConfig gControllerConfig;

namespace {

// These numbers index the first dimension of bindings and fix the order of slots in the settings
// file, so renumbering would misread saved files. Actions 32 to 34, 37 and 38 have default keys
// below but press nothing in KeyDown.
enum {
    kCcFireWeapon = 0, kCcCycleWeaponRight = 1, kCcCycleWeaponLeft = 2, kCcGoForward = 3, kCcGoBack = 4,
    kCcGoLeft = 5, kCcGoRight = 6, kCcZoomIn = 7, kCcZoomOut = 8, kCcEnterExit = 9, kCcChangeView = 10,
    kCcJump = 11, kCcSprint = 12, kCcLookBehind = 13, kCcDuck = 14, kCcAnswerPhone = 15,
    kCcVehicleFire = 16, kCcAccelerate = 17, kCcBrake = 18, kCcRadio = 19, kCcHorn = 20, kCcSubmissions = 21,
    kCcHandbrake = 22, kCcLookLeft1st = 23, kCcLookRight1st = 24, kCcVehicleLookLeft = 25,
    kCcVehicleLookRight = 26, kCcVehicleLookBehind = 27, kCcTurretLeft = 28, kCcTurretRight = 29,
    kCcTurretUp = 30, kCcTurretDown = 31, kCcLockTarget = 35, kCcNetworkTalk = 36,
    kCcNoNameAction = 39,
};

// The key code that presses word 12 whatever it is bound to.
constexpr int32_t kCcWord12Key = 12;
// The duck key presses the word the player's control ducks on (the answer-phone word);
// word 18 is the stick button, which on foot does nothing.
constexpr int32_t kCcDuckWord = 4;
constexpr int32_t kCcDrivingPedState = 50;
constexpr int32_t kCcFirstPersonMode = 16;
// Slots in the largest bindings block; it sizes the read buffer in LoadSettings.
constexpr int32_t kCcMaxFileBlockSlots = int32_t{kControllerActionCount} * int32_t{CONTROLLER_DEVICE_COUNT};

struct CcDefault {
    int32_t action, keyboard, keyboard2;  // -1: no default
};

// Codes up to 255 and codes from 1000 share one number space, as CcKeyFits has it. One key may
// serve several actions: 1038 is both 0 and 16, and KeyDown picks by whether the player is
// driving. Action 27 has no default, but holding the keys of 25 and 26 together presses the same
// two words.
const CcDefault kCcDefaults[] = {
    {0, 1038, 1049},  {1, -1, 1039},    {2, 1027, -1},    {3, 1019, 'W'},   {4, 1020, 'S'},
    {5, 1021, 'A'},   {6, 1022, 'D'},   {7, 1017, 'Z'},   {8, 1018, 'X'},   {9, 1045, 'F'},
    {10, 1015, 'V'},  {11, 1050, ' '},  {12, 1047, 1046}, {13, 1028, 1044}, {14, 'C', -1},
    {15, 1043, -1},   {16, 1038, 1049}, {17, 1019, 'W'},  {18, 1020, 'S'},  {19, 1013, 'R'},
    {20, 1047, 1046}, {21, 1025, 1044}, {22, 1050, ' '},  {23, 1031, -1},   {24, 1034, -1},
    {25, 1028, 'Q'},  {26, 1029, 'E'},  {28, 1031, -1},   {29, 1032, -1},   {30, 1037, -1},
    {31, 1034, -1},   {32, '[', -1},    {33, -1, ']'},    {34, '#', -1},    {35, 1014, -1},
    {36, 'T', -1},    {37, 1036, -1},   {38, 1032, -1},
};

int32_t CcNoKey(int32_t device)
{
    // The empty code differs by device: 0 is a valid keyboard code, so the keyboards need a
    // separate one, while mouse and joystick buttons count from 1 and leave 0 free.
    return device == CONTROLLER_KEYBOARD || device == CONTROLLER_KEYBOARD2 ? kControllerKeyNone : 0;
}

bool CcValidAction(int32_t action) { return action >= 0 && action < kControllerActionCount; }
bool CcValidDevice(int32_t device) { return device >= 0 && device < CONTROLLER_DEVICE_COUNT; }

// Whether a key code can sit on a slot of the device.
bool CcKeyFits(int32_t key, int32_t device)
{
    // The device's empty code passes too, so slots saved as empty are not counted as refused on
    // load. Keyboard codes 256 to 999 belong to no key and fail.
    switch (device) {
    case CONTROLLER_KEYBOARD:
    case CONTROLLER_KEYBOARD2: return (key >= 0 && key <= 255) || (key >= 1000 && key <= kControllerKeyNone);
    case CONTROLLER_MOUSE: return key >= 0 && key <= kControllerMouseButtonCount;
    case CONTROLLER_JOYSTICK: return key >= 0 && key <= kControllerJoyButtonCount;
    default: return false;
    }
}

}  // namespace

// ---- 1. Construction, defaults and action names ----

CControllerConfig::CControllerConfig()
{
    memset(bindings, 0, sizeof bindings);
    memset(flagBytes, 0, sizeof flagBytes);
    memset(joyButtonStates, 0, sizeof joyButtonStates);
    memset(cancelFlags, 0, sizeof cancelFlags);
    // Needed after the zero fill, because a zero key is not the empty code on the keyboards. It
    // must also come before the defaults, which it would otherwise wipe.
    ClearAllBindings();
    InitDefaultBindings();
    InitialiseActionNames();
}

void CControllerConfig::ClearAllBindings()
{
    for (int32_t device = 0; device < CONTROLLER_DEVICE_COUNT; ++device)
        for (int32_t action = 0; action < kControllerActionCount; ++action) {
            bindings[action][device] = {CcNoKey(device), 0};
            CompactOrders(action);
        }
    gPadButtonsInited = 0;
}

void CControllerConfig::InitDefaultBindings()
{
    for (const CcDefault& d : kCcDefaults) {
        // A device that reports itself as kind 1 sprints and honks on SHIFT alone.
        if ((d.action == kCcSprint || d.action == kCcHorn) && SkelDeviceInfo.kind == 1) {
            // The continue skips both codes of the table row, so on such a device the first
            // keyboard slot of these two actions stays empty.
            SetBinding(d.action, 1048, CONTROLLER_KEYBOARD2);
            continue;
        }
        // The first keyboard slot is set before the second, so it gets order 1 and the other order
        // 2. Where the first has no default, as for action 1, the second gets order 1.
        if (d.keyboard >= 0)
            SetBinding(d.action, d.keyboard, CONTROLLER_KEYBOARD);
        if (d.keyboard2 >= 0)
            SetBinding(d.action, d.keyboard2, CONTROLLER_KEYBOARD2);
    }
}

void CControllerConfig::InitialiseActionNames()
{
    // The zero fill supplies the terminators: the copy below stops one element short of the
    // array's length, so a long name is cut and still ends in zero. It also leaves the skipped
    // action with an empty name.
    memset(actionNames, 0, sizeof actionNames);
    for (int32_t action = 0; action < kControllerActionCount; ++action) {
        if (action == kCcNoNameAction)
            continue;
        const char* name = ControllerAction_GetName(action);
        for (int32_t i = 0; name[i] && i < kControllerActionNameLength - 1; ++i)
            actionNames[action][i] = static_cast<unsigned char>(name[i]);
    }
}

// ---- 2. Binding slots ----

void CControllerConfig::SetBinding(int32_t action, int32_t key, int32_t device)
{
    // A refused call leaves the slot's earlier binding as it was.
    if (!CcValidAction(action) || !CcValidDevice(device) || !CcKeyFits(key, device)) {
        DebugLog("[Debug]: binding of key %d to action %d on device %d refused\n", key, action, device);
        return;
    }
    // Taking the slot out first lets CompactOrders close the gap, so the rebound slot goes last.
    // With the keyboards at 1 and 2 and the mouse at 3, rebinding the first keyboard gives the
    // second 1, the mouse 2 and the first keyboard 3. The key is not removed from other actions
    // that use it.
    bindings[action][device].order = 0;
    CompactOrders(action);
    int32_t others = 0;
    for (int32_t d = 0; d < CONTROLLER_DEVICE_COUNT; ++d)
        if (d != device && bindings[action][d].order != 0)
            ++others;
    bindings[action][device] = {key, others + 1};
}

void CControllerConfig::ClearBinding(int32_t action, int32_t device)
{
    if (!CcValidAction(action) || !CcValidDevice(device))
        return;
    // Order 0 marks a slot as unbound; the remaining slots of the action then move up to fill its
    // place.
    bindings[action][device] = {CcNoKey(device), 0};
    CompactOrders(action);
}

void CControllerConfig::CompactOrders(int32_t action)
{
    if (!CcValidAction(action))
        return;
    ControllerBinding* slots = bindings[action];
    // For each place from 1 up, if no slot holds it, the slot with the nearest higher order moves
    // down into it. Orders 2, 0, 3 become 1, 0, 2: place 1 takes the 2, then place 2 takes the 3.
    // Zeros are never moved, and two slots that already share a place both keep it.
    for (int32_t k = 1; k <= CONTROLLER_DEVICE_COUNT; ++k) {
        int32_t smallestAbove = -1;
        bool found = false;
        for (int32_t d = 0; d < CONTROLLER_DEVICE_COUNT; ++d) {
            if (slots[d].order == k)
                found = true;
            else if (slots[d].order > k && (smallestAbove < 0 || slots[d].order < slots[smallestAbove].order))
                smallestAbove = d;
        }
        if (!found && smallestAbove >= 0)
            slots[smallestAbove].order = k;
    }
}

// ---- 3. The user settings file's bindings block ----

void CControllerConfig::LoadSettings(int32_t file)
{
    static const char kNotValidYet[] = "THIS FILE IS NOT VALID YET";
    char head[29] = {};
    if (CFileManager::Seek(file, 0, 0) != 0)
        return;
    const int32_t got = CFileManager::Read(file, head, sizeof head);
    // Has to be tested before the version: the marker's first four letters, read as a number,
    // would give a large version and pass the check below. A marked file leaves the current
    // bindings alone.
    if (got >= 26 && memcmp(head, kNotValidYet, 26) == 0)
        return;
    uint8_t versionBytes[4];
    if (CFileManager::Seek(file, 0, 0) != 0 || CFileManager::Read(file, versionBytes, 4) != 4)
        return;
    // Built byte by byte, lowest first, so the result does not depend on the machine's byte order.
    // The top byte is made unsigned before the shift, since a set high bit would not fit a signed
    // int.
    const int32_t version = static_cast<int32_t>(versionBytes[0] | versionBytes[1] << 8 | versionBytes[2] << 16 |
                                                 static_cast<uint32_t>(versionBytes[3]) << 24);
    // Lower and negative versions leave the current bindings in place.
    if (version < 3)
        return;

    // The whole block first: a file cut short changes nothing.
    const int32_t actions = version == 3 ? kControllerActionCount - 1 : kControllerActionCount;
    // Version 3 files hold one action fewer, so their block is shorter by one slot per device.
    const int32_t slots = actions * CONTROLLER_DEVICE_COUNT;
    uint8_t block[kCcMaxFileBlockSlots * 8];
    const int32_t blockBytes = slots * 8;
    if (CFileManager::Read(file, block, blockBytes) != blockBytes) {
        DebugLog("[Error]: %s: bindings block cut short, default bindings kept\n", kUserSettingsFileName);
        return;
    }

    // Only now, with the whole block in memory, are the current bindings dropped.
    ClearAllBindings();
    if (version == 3) {
        // Version 3 files predate the vehicle's own fire action.
        SetBinding(kCcVehicleFire, 1038, CONTROLLER_KEYBOARD);
        // The same two codes as the defaults for this action; the loop below passes over it, so
        // they survive the load.
        SetBinding(kCcVehicleFire, 1049, CONTROLLER_KEYBOARD2);
    }
    int32_t refused = 0;
    const uint8_t* p = block;
    // The file runs through all actions of one device before the next device, the reverse of the
    // index order of bindings. Each slot is eight bytes, the key and then the order.
    for (int32_t device = 0; device < CONTROLLER_DEVICE_COUNT; ++device) {
        for (int32_t action = 0; action < kControllerActionCount; ++action) {
            // Skips without moving p, because the file has no bytes for this action; moving it
            // would shift every later slot.
            if (version == 3 && action == kCcVehicleFire)
                continue;
            const auto word = [](const uint8_t* b) {
                return static_cast<int32_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
            };
            const int32_t key = word(p);
            const int32_t order = word(p + 4);
            // Moves on before the checks, so that a refused slot does not misalign those after it.
            p += 8;
            if (!CcKeyFits(key, device) || order < 0 || order > CONTROLLER_DEVICE_COUNT) {
                ++refused;
                continue;
            }
            // Written directly and not through SetBinding, which would renumber by order of
            // arrival and lose the saved orders. With order 0 the saved key is ignored and the
            // slot gets the empty code.
            bindings[action][device] = order == 0 ? ControllerBinding{CcNoKey(device), 0} : ControllerBinding{key, order};
        }
    }
    // Orders run across devices, so this waits until every device is read. If the slot with order
    // 1 was refused, the one with order 2 becomes 1.
    for (int32_t action = 0; action < kControllerActionCount; ++action)
        CompactOrders(action);
    if (refused)
        DebugLog("[Error]: %s: %d binding slot%s out of range, left unbound\n", kUserSettingsFileName, refused,
                 refused == 1 ? "" : "s");
}

// ---- 4. Device queries ----

bool CControllerConfig::IsKeyDown(int32_t key) const
{
    const uint16_t* word = PadKeyboard_Word(CPad::NewKeyboard, key);
    return word && *word != 0;
}

bool CControllerConfig::IsKeyJustDown(int32_t key) const
{
    // Down in the new record and up in the old one. A code without a word in either record counts
    // as not just pressed.
    const uint16_t* before = PadKeyboard_Word(CPad::OldKeyboard, key);
    return IsKeyDown(key) && before && *before == 0;
}

bool CControllerConfig::IsMouseButtonDown(int32_t button) const
{
    // An unbound mouse slot holds 0, which the range test turns away, so it never reads as
    // pressed.
    return button >= 1 && button <= kControllerMouseButtonCount && CPad::NewMouse.buttons[button];
}

bool CControllerConfig::IsMouseButtonUp(int32_t button) const
{
    // True only on the change from held to free, unlike a plain test for not being held.
    return button >= 1 && button <= kControllerMouseButtonCount && CPad::OldMouse.buttons[button] &&
           !CPad::NewMouse.buttons[button];
}

// ---- 5. Pressed and released inputs ----

namespace {

CPadState* CcRecordOf(int32_t device)
{
    // The two keyboard slots write to one record, so their keys act on the same words; mouse and
    // joystick each have their own. All three records belong to pad 0.
    CPad* pad = CPad::GetPad(0);
    switch (device) {
    case CONTROLLER_KEYBOARD:
    case CONTROLLER_KEYBOARD2: return &pad->inputA;
    case CONTROLLER_MOUSE: return &pad->inputC;
    case CONTROLLER_JOYSTICK: return &pad->inputB;
    default: return nullptr;
    }
}

bool CcCameraZoomed()
{
    switch (PlayerServices_Get().CameraActiveMode()) {
    case 7:
    case 8:
    case 16:
    case 34:
    case 45: return true;
    default: return false;
    }
}

}  // namespace

// Presses the word of every action bound to this key on this device, so one key can press several.
// ProcessKeyboard calls once per slot whose key is down, so a key bound to two actions arrives
// twice in a frame; writing the same value again is harmless, and new steps here must allow for
// such repeats.
void CControllerConfig::KeyDown(int32_t key, int32_t device)
{
    CPadState* record = CcRecordOf(device);
    if (!record || key == CcNoKey(device))
        return;
    int16_t* w = record->channels;
    PlayerServices& services = PlayerServices_Get();
    CVehicle* vehicle = GetLocalPlayerVehicle();
    CPlayerPed* ped = GetLocalPlayerPed();
    // Being linked to a vehicle is not enough: in any other ped state the on-foot actions apply.
    const bool driving = vehicle && ped && services.PedFacts(ped).state == kCcDrivingPedState;
    const bool zoomed = !driving && CcCameraZoomed();
    const bool pitch = driving && services.VehicleFacts(vehicle).usesPitchControls;
    const auto bound = [&](int32_t action) { return bindings[action][device].key == key; };
    // One of an opposing pair: neutral for the rest of the frame once both were pressed.
    const auto pressPair = [&](int16_t& mine, int16_t value, int16_t& other, int16_t otherValue, uint8_t& testFlag,
                               uint8_t& setFlag) {
        // With left held, w[10] is 255; when right arrives it finds that value, zeroes both words
        // and raises the flag. Without the flag, a further call for either key in the same frame
        // would find both words at zero and press one again.
        if (testFlag || other == otherValue) {
            mine = 0;
            other = 0;
            setFlag = 1;
        } else {
            mine = value;
        }
    };
    const auto pressAxis = [&](int16_t& axis, int16_t value, uint8_t& testFlag, uint8_t& setFlag) {
        // The same rule for two directions that share one signed word: -128 meeting 128 gives 0
        // and stays there for the frame.
        if (testFlag || axis == -value) {
            axis = 0;
            setFlag = 1;
        } else {
            axis = value;
        }
    };
    // One flag per pair and device, so a clash on the mouse does not silence the keyboard.
    // ProcessFrame clears them before each round.
    uint8_t& leftRight = cancelFlags[CONTROLLER_CANCEL_LEFT_RIGHT][device];
    uint8_t& forwardBack = cancelFlags[CONTROLLER_CANCEL_FORWARD_BACK][device];
    uint8_t& look = cancelFlags[CONTROLLER_CANCEL_LOOK_LEFT_RIGHT][device];
    uint8_t& turret = cancelFlags[CONTROLLER_CANCEL_TURRET_UP_DOWN][device];

    if (driving) {
        if (bound(kCcVehicleFire))
            w[17] = 255;
        // Looking behind is both look words at once, so holding the look left and look right keys
        // gives the same result.
        if (bound(kCcVehicleLookBehind))
            w[5] = w[7] = 255;
        if (bound(kCcVehicleLookLeft))
            w[5] = 255;
        if (bound(kCcVehicleLookRight))
            w[7] = 255;
        if (bound(kCcHorn))
            w[18] = 255;
        if (bound(kCcHandbrake))
            w[6] = 255;
        if (bound(kCcAccelerate))
            w[16] = 255;
        if (bound(kCcBrake))
            w[14] = 255;
        if (bound(kCcRadio))
            w[4] = 255;
        if (bound(kCcSubmissions))
            w[19] = 255;
        if (bound(kCcTurretLeft))
            pressAxis(w[2], -128, look, look);
        if (bound(kCcTurretRight))
            pressAxis(w[2], 128, look, look);
        // Pitch vehicles climb and dive on the movement stick, which forward and back share.
        int16_t& turretAxis = pitch ? w[1] : w[3];
        uint8_t& turretTest = pitch ? forwardBack : turret;
        if (bound(kCcTurretUp))
            pressAxis(turretAxis, 128, turretTest, turret);
        if (bound(kCcTurretDown))
            pressAxis(turretAxis, -128, turretTest, turret);
        if (bound(kCcEnterExit))
            w[15] = 255;
    } else {
        if (bound(kCcFireWeapon))
            w[17] = 255;
        if (bound(kCcLockTarget))
            w[6] = 255;
        if (bound(kCcGoForward))
            pressPair(w[8], 255, w[9], 255, forwardBack, forwardBack);
        if (bound(kCcGoBack))
            pressPair(w[9], 255, w[8], 255, forwardBack, forwardBack);
        if (bound(kCcLookLeft1st))
            pressAxis(w[2], -128, look, look);
        if (bound(kCcLookRight1st))
            pressAxis(w[2], 128, look, look);
        // While zoomed, the zoom actions take words 14 and 16, which jump and sprint use
        // otherwise. Jumping, sprinting, weapon cycling, looking behind and answering the phone
        // press nothing here.
        if (zoomed) {
            if (bound(kCcZoomIn))
                w[14] = 255;
            if (bound(kCcZoomOut))
                w[16] = 255;
            if (bound(kCcDuck))
                w[kCcDuckWord] = 255;
            // The first-person view is a way of walking, not a sight: a car can be entered.
            if (PlayerServices_Get().CameraActiveMode() == kCcFirstPersonMode && bound(kCcEnterExit))
                w[15] = 255;
        } else {
            if (bound(kCcLookBehind))
                w[19] = 255;
            if (bound(kCcJump))
                w[14] = 255;
            if (bound(kCcAnswerPhone))
                w[4] = 255;
            if (bound(kCcCycleWeaponLeft))
                w[5] = 255;
            if (bound(kCcCycleWeaponRight))
                w[7] = 255;
            if (bound(kCcSprint))
                w[16] = 255;
            if (bound(kCcDuck))
                w[kCcDuckWord] = 255;
            if (bound(kCcEnterExit))
                w[15] = 255;
        }
    }
    // From here on the actions apply both on foot and in a vehicle, so steering uses the same left
    // and right pair as walking.
    if (bound(kCcChangeView))
        w[13] = 255;
    if (bound(kCcGoLeft))
        pressPair(w[10], 255, w[11], 255, leftRight, leftRight);
    if (bound(kCcGoRight))
        pressPair(w[11], 255, w[10], 255, leftRight, leftRight);
    if (bound(kCcNetworkTalk))
        w[20] = 255;
    // Compares the code itself and not a binding, on whichever device the call names.
    if (key == kCcWord12Key)
        w[12] = 255;
}

void CControllerConfig::KeyUp(int32_t key, int32_t device)
{
    CPadState* record = CcRecordOf(device);
    // Releases matter only while the menu is active, when the processing below no longer calls
    // KeyDown. Only words 20 and 12 are then cleared; during play this function changes nothing.
    if (!record || key == CcNoKey(device) || !FrontEndSettings.menuActive)
        return;
    if (bindings[kCcNetworkTalk][device].key == key)
        record->channels[20] = 0;
    if (key == kCcWord12Key)
        record->channels[12] = 0;
}

void CControllerConfig::ProcessKeyboard()
{
    // An active menu stops presses but not releases, so a talk key let go inside the menu still
    // clears its word.
    const bool blocked = FrontEndSettings.menuActive;
    for (int32_t action = 0; action < kControllerActionCount; ++action) {
        for (int32_t device = CONTROLLER_KEYBOARD; device <= CONTROLLER_KEYBOARD2; ++device) {
            const int32_t key = bindings[action][device].key;
            // Tests the state and not a change, so KeyUp runs every frame for each slot whose key
            // is up and must stay harmless when repeated.
            if (IsKeyDown(key)) {
                if (!blocked)
                    KeyDown(key, device);
            } else {
                KeyUp(key, device);
            }
        }
    }
}

void CControllerConfig::ProcessMouse()
{
    const bool blocked = FrontEndSettings.menuActive;
    for (int32_t action = 0; action < kControllerActionCount; ++action) {
        const int32_t button = bindings[action][CONTROLLER_MOUSE].key;
        // Unlike the keyboard, a release is passed on only in the frame where the button changes
        // from held to free.
        if (!blocked && IsMouseButtonDown(button))
            KeyDown(button, CONTROLLER_MOUSE);
        else if (IsMouseButtonUp(button))
            KeyUp(button, CONTROLLER_MOUSE);
    }
}

void CControllerConfig::ClearCancelFlags() { memset(cancelFlags, 0, sizeof cancelFlags); }

void CControllerConfig::ProcessFrame()
{
    // Must come first: flags left from the last frame would keep a cancelled pair neutral even
    // after one of its keys was let go. Keyboard and mouse are polled here; joystick buttons
    // arrive through JoyButtonDown and JoyButtonUp.
    ClearCancelFlags();
    ProcessKeyboard();
    ProcessMouse();
}

// ---- 6. Joystick buttons ----

namespace {

// The pad word of joystick buttons 1 to 16.
const int8_t kCcJoyButtonWords[kControllerJoyButtonCount] = {17, 16, 14, 15, 5, 7, 4, 6, 13, 18, 19, 12, 8, 11, 9, 10};

void CcSetJoyWord(int32_t button, int32_t pad, int16_t value)
{
    // Buttons count from 1 and the table from 0, so button 3 reads entry 2 and sets word 14. The
    // checks keep both the table and the pad index in range; anything else is ignored.
    if (button < 1 || button > kControllerJoyButtonCount || pad < 0 || pad > 1)
        return;
    CPad::GetPad(pad)->inputB.channels[kCcJoyButtonWords[button - 1]] = value;
}

}  // namespace

// Joystick buttons go straight to fixed words: neither the bindings nor the cancel flags are
// consulted, and the menu does not hold them back.
void CControllerConfig::JoyButtonDown(int32_t button, int32_t pad) { CcSetJoyWord(button, pad, 255); }
void CControllerConfig::JoyButtonUp(int32_t button, int32_t pad) { CcSetJoyWord(button, pad, 0); }
void CControllerConfig::ClearJoyButtonStates() { memset(joyButtonStates, 0, sizeof joyButtonStates); }

int32_t CControllerConfig::GetMouseButton(int32_t action) const
{
    // An invalid action gives 0, the same as an unbound mouse slot, so a caller can treat 0 as no
    // button.
    return CcValidAction(action) ? bindings[action][CONTROLLER_MOUSE].key : 0;
}

// ---- 7. The settings loader's links ----

void ControllerConfig_FillSettingsLinks(SettingsFileLinks& links)
{
    // The lambdas capture nothing and work on the one global configuration, so the loader needs no
    // object of its own. The file handed to the first must allow seeking, since LoadSettings
    // returns to its start twice.
    links.loadControllerBindings = [](int32_t file) { gControllerConfig.LoadSettings(file); };
    links.clearBinding = [](int32_t action, int32_t device) { gControllerConfig.ClearBinding(action, device); };
    links.setBinding = [](int32_t action, int32_t key, int32_t device) {
        gControllerConfig.SetBinding(action, key, device);
    };
}
