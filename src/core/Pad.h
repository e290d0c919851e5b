#pragma once
// The two pads through which all game code reads input: controller-style channels
// (two sticks, buttons, a direction pad) filled once a frame from the touch widgets, the
// keyboard and the controller configuration. Pad 0 is the player's, pad 1 a debug pad.
// mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

// Channels: 0, 1 movement stick x, y; 2, 3 look stick x, y; 8 to 11 the direction pad;
// the rest buttons (down when non-zero: 255 from devices, 1 from touch widgets); 21 and
// 22 the mouse wheel up and down.
enum { kPadChannelCount = 23 };

class CPadState
{
public:
    int16_t channels[kPadChannelCount];

    void Clear();
};

// One state of the mouse: deltas in pixels, the wheel (pinch) amount, and buttons 1 to 7.
struct PadMouseState {
    float x, y, wheel;
    bool buttons[8];
};

// The keyboard's key words by key code: 0 to 254 the standard keys, 1000 to 1055 the
// named keys (1001 to 1012 the function keys). 255 while down. A letter has one word,
// its upper-case code's: 'w' and 'W' name the same key.
enum { kPadKeyboardWords = 255 + 56 };
struct PadKeyboardState {
    uint16_t words[kPadKeyboardWords];
};

class CPad
{
public:
    CPadState currentState;
    CPadState previousState;
    int16_t steerHistory[10];  // newest first
    int32_t steerDelay;
    // Per-frame accumulators: A the keyboard, B the game controller, C the mouse; merged
    // into currentState by Update, then cleared.
    CPadState inputA, inputB, inputC;
    int16_t layout;  // 0 to 3, used while the game-controller flag is set
    uint16_t blockWord;
    uint16_t disabled;  // non-zero: the player's controls are off
    uint8_t blockByte;
    uint8_t stickButtonHistory[5];
    uint8_t historyIndex;
    uint8_t buttonBlockFrames;  // channel 15's queries answer false while non-zero
    char recentChars[12];
    uint32_t lastInputTime;  // ms
    int32_t latchedButton;
    bool latchedButtonSet;
    float wheelAccumulator;
    // The pad's vibration: strength and ms left.
    uint8_t vibrationStrength;
    uint16_t vibrationDuration;
    // Pad 0: the screen drag's horizontal move this frame (the look area's finger, pixels to
    // the right), which steers a car while the drag is not the camera's; 0 without a drag.
    float steerDrag;

    static CPad* GetPad(int32_t n) { return &Pads[n]; }
    static void UpdatePads();
    static void UpdateMouseFromTouch();
    static void ClearMouseState();
    static void ClearPad0BlockFlags() { Pads[0].ClearBlockFlags(); }
    static bool HasInput(const CPadState& state);

    void Update();
    void Clear(bool alsoEnable);
    void ClearBlockFlags();

    // Axes.
    int16_t GetSteerAxisX();
    int16_t GetSteerAxisY();
    int16_t GetWalkAxisX();
    int16_t GetWalkAxisY();
    int16_t GetRightAxisX();
    int16_t GetRightAxisY();
    int16_t GetSteerAxisXDeadZoned();
    int16_t GetSteerAxisYDeadZoned();
    int16_t GetLookAxisX();
    int16_t GetLookAxisY();

    // Buttons: held, just pressed (down now, up last frame), or the channel's value.
    bool GetLookLeft();
    bool GetLookRight();
    bool GetLookBehind();
    bool IsButton4JustPressed();
    bool IsButton5JustPressed();
    bool IsButton5JustPressedB();
    bool IsButton7JustPressed();
    bool IsButton4Or7JustPressed();
    int16_t GetButton6();
    bool IsButton6Held();
    bool IsButton6JustPressed();
    bool IsButton13JustPressed();
    bool IsButton13Or21JustPressed();
    bool IsButton22JustPressed();
    int16_t GetButton14();
    bool IsButton14Held();
    bool IsButton14JustPressed();
    bool IsButton14HeldRaw();
    bool IsButton15Held();
    bool IsButton15JustPressed();
    bool GetWidget11Pressed();
    int16_t GetButton16();
    bool IsButton16Held();
    bool IsButton16HeldB();
    int16_t GetButton17();
    bool IsButton17Held();
    bool IsButton17HeldB();
    bool IsButton17JustPressed();
    bool IsButton17JustPressedB();
    void LatchButton17();
    bool IsButton18Held();
    bool IsButton18JustPressed();
    bool IsButton19Held();
    bool IsButton19JustPressed();
    bool IsTouchLayoutButtonJustPressed();
    bool IsMoveStickPushedPositiveY();
    bool IsMoveStickPushedNegativeY();
    // Pad 0's movement stick crossing out of its centre; each keeps its own last value.
    bool StickYJustNegative();
    bool StickYJustPositive();
    bool StickXJustNegative();
    bool StickXJustPositive();

    static CPad Pads[2];
    // Set while a game controller gave the last input: the queries follow the layout.
    static bool IsGameController;
    static PadKeyboardState OldKeyboard, NewKeyboard, InputKeyboard;
    static PadMouseState OldMouse, NewMouse, InputMouse;

private:
    int32_t RemapLayout() const;  // -1 unless the game-controller flag is set
    bool Held(int32_t channel) const { return currentState.channels[channel] != 0; }
    bool JustPressed(int32_t channel) const
    {
        return currentState.channels[channel] != 0 && previousState.channels[channel] == 0;
    }
    int16_t Value(int32_t channel) const { return currentState.channels[channel]; }
    int16_t Pair(int32_t first, int32_t second) const
    {
        return static_cast<int16_t>((currentState.channels[second] - currentState.channels[first]) / 2);
    }
    void ApplyTouchWidgets();
};

// Merges two states: buttons and the direction pad 255 when either is down; sticks the
// larger when both point the same way, else 0; opposing direction-pad or stick input
// cancels; the wheel channels 0.
CPadState CPadState_Merge(const CPadState& a, const CPadState& b);

// The word of a key code in a keyboard state, or null for codes that name no key.
uint16_t* PadKeyboard_Word(PadKeyboardState& state, int32_t code);

// Empty hooks: they hand back what they are given.
template <typename T, typename... Rest>
T NoOpReturnFirst(T first, Rest...)
{
    return first;
}
inline CVector NoOpReturnVector(float x, float y, float z) { return CVector(x, y, z); }

// ---- The input devices of the skeleton ----
enum {
    SKEL_KEY_DOWN = 28,
    SKEL_KEY_UP = 29,
    SKEL_PAD_BUTTON_DOWN = 31,
    SKEL_PAD_BUTTON_UP = 32,
    SKEL_MOUSE_BUTTON_DOWN = 33,
    SKEL_MOUSE_BUTTON_UP = 34,
};

// Stops pad 0's vibration (strength and duration cleared).
void Pad_StopVibration();

// Slot 0 keyboard, 1 mouse, 2 pad: stores the handler and marks the slot used; other
// slots answer 0.
int Skel_RegisterInputDevice(int32_t slot, int (*handler)(int32_t event, void* data));
// Skeleton event 4: the keyboard, mouse and pad handlers.
int Skel_AttachInputDevices();
int Skel_SendToKeyboard(int32_t event, void* data);
void Skel_ResendModifierKeys();
// data: the int32 key code. Answers 1, or 2 for events other than key down and up.
int Skel_KeyboardHandler(int32_t event, void* data);
// One game controller's report: which pad it feeds (0 the player's, 1 the debug pad)
// and the 16 buttons' states (non-zero when down).
struct SkelPadButtons {
    int32_t pad;
    uint8_t buttons[16];
};
int Skel_SendToMouse(int32_t event, void* data);
// data: the int32 button, 1 to 7 (left, middle, right, wheel up, wheel down, X1, X2; others
// are ignored), set in the input mouse state; a press counts in the next frame even when
// its release came before that frame. Answers 1, or 2 for other events.
int Skel_MouseHandler(int32_t event, void* data);
int Skel_SendToPad(int32_t event, void* data);
// data: a SkelPadButtons. Answers 1, or 2 for other events, without data or for a pad
// other than 0 and 1.
int Skel_PadHandler(int32_t event, void* data);
