// The pads.
//  1. Shared state, states and the merge
//  2. The per-frame update: UpdatePads, the mouse from the look area, one pad's Update
//  3. Maintenance: Clear and the block flags
//  4. Queries: axes, then buttons (remapped by layout while a game controller is used)
//  5. The skeleton's input devices

#include "src/core/Pad.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

#include "src/core/ControllerConfig.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"
#include "src/core/Timer.h"
#include "src/skel/apple/MainThread.h"

// ---- 1. Shared state, states and the merge ----

CPad CPad::Pads[2];
// Decided in UpdatePads for the whole frame; RemapLayout reads it to choose between the
// controller's layout and the default channels.
bool CPad::IsGameController = false;
// The handler writes InputKeyboard as events come in. UpdatePads moves New to Old and Input to New
// once a frame, so readers of New see one steady state for the whole frame.
PadKeyboardState CPad::OldKeyboard, CPad::NewKeyboard, CPad::InputKeyboard;
PadMouseState CPad::OldMouse, CPad::NewMouse, CPad::InputMouse;

namespace {

// Indices into CPadState::channels. The other channels are used by their plain numbers throughout.
enum {
    kPadStickMoveX = 0, kPadStickMoveY = 1, kPadStickLookX = 2, kPadStickLookY = 3,
    kPadWheelUp = 21, kPadWheelDown = 22,
};

// The look area's finger as last seen, for the mouse deltas.
float gPadTouchX = 0.0f, gPadTouchY = 0.0f;
// The swipe widget's state between frames.
bool gPadSwipeArmed = false;
// Mouse buttons pressed since the last frame: a press let go before the frame (a wheel
// notch, a quick click) still counts in it.
bool gPadMouseClicked[8] = {};
// Keys pressed since the last frame, by keyboard word: a quick tap let go before the frame
// still counts in it.
bool gPadKeyPressed[kPadKeyboardWords] = {};

// Two sources pushing the same way give the larger push, and opposite pushes cancel: 40 and 100
// give 100, -40 and 100 give 0. A centred source does not hold back the other, so 0 and -60 give
// -60.
int16_t PadStickMerge(int16_t a, int16_t b)
{
    if (a >= 0 && b >= 0)
        return a > b ? a : b;
    if (a <= 0 && b <= 0)
        return a < b ? a : b;
    return 0;
}

// The stick must be strictly larger to win; a tie goes to the button pair.
int16_t PadLarger(int16_t stick, int16_t pair) { return std::abs(stick) > std::abs(pair) ? stick : pair; }

int PadSign(int v) { return v < 0 ? -1 : 1; }

// A widget's stick position as a channel value, truncated; out-of-range and NaN
// positions cannot overflow the channel.
int16_t PadChannelFromWidget(float v)
{
    // Written as a negated comparison so that NaN enters this branch as well; it then fails the
    // test below zero and becomes 0.
    if (!(v > -32768.0f))
        return v < 0.0f ? -32768 : 0;
    if (v >= 32767.0f)
        return 32767;
    return static_cast<int16_t>(v);
}

// Stretches the 93 steps outside the dead zone to full scale. The single-precision
// constant is widened so that 93 steps stay just below 128 and truncate to 127.
constexpr double kPadSteerScale = 1.3763441f;

}  // namespace

void CPadState::Clear() { memset(channels, 0, sizeof channels); }

// Tests each channel, so a stick slightly off its centre counts as input.
bool CPad::HasInput(const CPadState& state)
{
    for (int16_t channel : state.channels)
        if (channel != 0)
            return true;
    return false;
}

CPadState CPadState_Merge(const CPadState& a, const CPadState& b)
{
    // Channels above 20 stay 0 from this Clear. The wheel channels are therefore set after the
    // merge, in Update.
    CPadState r;
    r.Clear();
    for (int c = 0; c <= kPadStickLookY; ++c)
        r.channels[c] = PadStickMerge(a.channels[c], b.channels[c]);
    // Buttons (4 to 7, 12 to 20) and the direction pad (8 to 11) alike.
    for (int c = 4; c <= 20; ++c)
        r.channels[c] = (a.channels[c] != 0 || b.channels[c] != 0) ? 255 : 0;
    // Opposing input on one axis cancels: both direction-pad buttons and the stick go neutral.
    const auto cancel = [&r](int negative, int positive, int stick) {
        // A button and the stick can cancel each other too: button 10 held with the stick at 100
        // leaves the button and the stick at 0.
        if ((r.channels[negative] != 0 || r.channels[stick] < 0) &&
            (r.channels[positive] != 0 || r.channels[stick] > 0)) {
            r.channels[negative] = 0;
            r.channels[positive] = 0;
            r.channels[stick] = 0;
        }
    };
    cancel(8, 9, kPadStickMoveY);
    cancel(10, 11, kPadStickMoveX);
    return r;
}

// Codes 0 to 254 map to the words of the same number and 1000 to 1055 to words 255 to 310, so 1046
// is word 301. The letter test must come first, because lower-case codes also lie in the first
// range. Other codes give null, which callers must check.
uint16_t* PadKeyboard_Word(PadKeyboardState& state, int32_t code)
{
    // A letter is one key whichever case names it.
    if (code >= 'a' && code <= 'z')
        return &state.words[code - 'a' + 'A'];
    if (code >= 0 && code <= 254)
        return &state.words[code];
    if (code >= 1000 && code <= 1055)
        return &state.words[255 + (code - 1000)];
    return nullptr;
}

// ---- 2. The per-frame update ----

void CPad::UpdatePads()
{
    // Has to run before the pads are updated: their Update reads the wheel from OldMouse and
    // NewMouse, and steerDrag takes NewMouse.x.
    UpdateMouseFromTouch();
    // Saved before NewKeyboard is replaced, so that the last two frames can be compared.
    OldKeyboard = NewKeyboard;
    NewKeyboard = InputKeyboard;
    // A key that went down and up between two frames is already 0 in InputKeyboard; it is shown as
    // held for this one frame, and the next copy drops it.
    for (int word = 0; word < kPadKeyboardWords; ++word)
        if (gPadKeyPressed[word] && !NewKeyboard.words[word])
            NewKeyboard.words[word] = 255;
    memset(gPadKeyPressed, 0, sizeof gPadKeyPressed);

    // Input of the game controller (B) switches the queries to its layout; keyboard or
    // mouse input (A, C) in the same frame switches them back.
    if (HasInput(Pads[0].inputB))
        IsGameController = true;
    else
        gControllerConfig.ProcessFrame();
    if (IsGameController && (HasInput(Pads[0].inputA) || HasInput(Pads[0].inputC)))
        IsGameController = false;

    // Update clears inputA, inputB and inputC, so the choice of layout above has to be made first.
    Pads[0].Update();
    Pads[1].Update();
    Pads[0].steerDrag = NewMouse.x;
}

void CPad::UpdateMouseFromTouch()
{
    PlayerServices& services = PlayerServices_Get();
    float x = 0.0f, y = 0.0f;
    if (!services.WidgetGetInput(3, &x, &y)) {
        InputMouse.x = InputMouse.y = InputMouse.wheel = 0.0f;
    } else if (services.WidgetGetTouchFlag(3)) {
        // While this flag is set the position is only recorded. A delta taken here would be the
        // jump from wherever the previous touch ended.
        InputMouse.x = InputMouse.y = InputMouse.wheel = 0.0f;
        gPadTouchX = x;
        gPadTouchY = y;
    } else if (services.WidgetGetTouchCount(3) < 2) {
        InputMouse.x = x - gPadTouchX;
        // The vertical delta is flipped: a finger going from y = 100 to y = 90 gives 10.
        InputMouse.y = -(y - gPadTouchY);
        InputMouse.wheel = 0.0f;
        gPadTouchX = x;
        gPadTouchY = y;
    } else {
        // Two fingers pinch: the wheel.
        InputMouse.x = InputMouse.y = 0.0f;
        // Adds up over the pinch while the other branches set the wheel back to 0; Update works
        // with the change from one frame to the next.
        InputMouse.wheel += services.WidgetGetValue(3);
        // Kept current during the pinch, so that a return to one finger is measured from here and
        // does not make the view jump.
        gPadTouchX = x;
        gPadTouchY = y;
    }
    OldMouse = NewMouse;
    NewMouse = InputMouse;
    // The pending clicks go into NewMouse only. InputMouse keeps the real button state, so a quick
    // click ends with the next frame.
    for (int button = 0; button < 8; ++button)
        NewMouse.buttons[button] = NewMouse.buttons[button] || gPadMouseClicked[button];
    memset(gPadMouseClicked, 0, sizeof gPadMouseClicked);
}

void CPad::Update()
{
    // Kept before currentState is rebuilt, so that a press can be told from a button that was
    // already down.
    previousState = currentState;
    // The sources are merged in two steps, so cancelling happens in order: sticks of -50 in inputA
    // and 50 in inputB give 0, and 30 in inputC then gives 30.
    currentState = CPadState_Merge(inputA, inputB);
    currentState = CPadState_Merge(inputC, currentState);
    // The inputs last one frame; whatever fills them has to do so again before the next Update.
    inputA.Clear();
    inputB.Clear();
    inputC.Clear();
    if (HasInput(currentState))
        lastInputTime = CTimer::GetTimeInMilliseconds();

    // A ring of five frames, with index 4 followed by 0. The entry is taken before
    // ApplyTouchWidgets runs, so it shows button 18 as the merged inputs give it.
    historyIndex = static_cast<uint8_t>((historyIndex + 1) % 5);
    stickButtonHistory[historyIndex] = disabled ? false : IsButton18Held();

    // Shifts from the far end so that no value is overwritten before it has moved. Slot 0 keeps
    // its value until GetSteerAxisX stores a new one.
    for (int i = 9; i > 0; --i)
        steerHistory[i] = steerHistory[i - 1];
    // While this count is above 0, the queries for button 15 and widget 11 report nothing.
    if (buttonBlockFrames)
        --buttonBlockFrames;

    // The wheel steps once its change since the last step passes half a notch.
    if (NewMouse.wheel == 0.0f) {
        wheelAccumulator = 0.0f;
    } else {
        // Small changes add up: two of 0.3 make 0.6, which gives one step and starts again from 0.
        // The channel is set for this frame only, as the next merge clears it.
        wheelAccumulator += NewMouse.wheel - OldMouse.wheel;
        if (wheelAccumulator > 0.5f) {
            currentState.channels[kPadWheelUp] = 255;
            wheelAccumulator = 0.0f;
        } else if (wheelAccumulator < -0.5f) {
            currentState.channels[kPadWheelDown] = 255;
            wheelAccumulator = 0.0f;
        }
    }
    // Comes last so that the widgets override the merged values. The input check above has already
    // run, which is why the move stick widget sets lastInputTime itself.
    ApplyTouchWidgets();
}

void CPad::ApplyTouchWidgets()
{
    PlayerServices& services = PlayerServices_Get();
    CPlayerPed* ped = GetLocalPlayerPed();
    CVehicle* vehicle = GetLocalPlayerVehicle();
    int16_t* ch = currentState.channels;
    // Filled by each query, though apart from the stick widgets only the returned value is used.
    float x = 0.0f, y = 0.0f;

    if (services.WidgetGetInput(2, &x, &y)) {
        ch[kPadStickMoveX] = PadChannelFromWidget(x);
        ch[kPadStickMoveY] = PadChannelFromWidget(y);
        lastInputTime = CTimer::GetTimeInMilliseconds();
    }
    // These two replace the horizontal stick value with full deflection and leave the vertical one
    // alone. If both are active, widget 18 wins because it is tested last.
    if (services.WidgetGetInput(17, &x, &y))
        ch[kPadStickMoveX] = -128;
    if (services.WidgetGetInput(18, &x, &y))
        ch[kPadStickMoveX] = 128;
    if (services.WidgetGetInput(0, &x, &y))
        ch[16] = 255;
    if (services.WidgetGetInput(14, &x, &y))
        ch[13] = 255;
    if (services.WidgetGetInput(8, &x, &y))
        ch[14] = 255;
    // In control mode 2 this channel is set on each update, whether or not the widget is touched.
    if (services.WidgetGetInput(9, &x, &y) || services.TouchLayoutControlMode() == 2)
        ch[6] = 255;
    if (services.WidgetGetInput(10, &x, &y)) {
        // The widget drives channel 19 in vehicles with the alternative button and channel 18
        // otherwise, never both.
        if (vehicle && services.VehicleFacts(vehicle).alternativeButton)
            ch[19] = 1;
        else
            ch[18] = 1;
    }
    if (services.WidgetIsDoubleTapped(0))
        ch[14] = 1;
    // A double tap on the move stick counts on foot only.
    if (!vehicle && services.WidgetIsDoubleTapped(2))
        ch[4] = 1;
    if (services.WidgetGetInput(1, &x, &y))
        ch[15] = 1;
    if (services.WidgetGetInput(5, &x, &y)) {
        if (ped && services.PedFacts(ped).weaponFirstFlag)
            ch[6] = 255;
        else
            ch[17] = 1;
    }
    // Only the lowest bit of widget 6's result counts, while the other widgets accept any non-zero
    // result.
    if ((services.WidgetGetInput(6, &x, &y) & 1) || services.WidgetGetInput(7, &x, &y))
        ch[17] = 1;
    if (services.WidgetGetInput(20, &x, &y))
        ch[17] = 1;
    if (services.WidgetGetInput(23, &x, &y))
        ch[14] = 1;
    if (services.WidgetGetInput(24, &x, &y))
        ch[16] = 1;
    if (services.WidgetGetInput(21, &x, &y)) {
        ch[kPadStickLookX] = PadChannelFromWidget(x);
        ch[kPadStickLookY] = PadChannelFromWidget(y);
    }

    // The swipe widget looks left or right on foot, where the server allows it.
    const PadSwipeWidget swipe = services.SwipeWidget();
    bool first = false, second = false;
    services.SwipeModeFlags(&first, &second);
    // The swipe is blocked only when the first flag is set without the second.
    if (swipe.exists && ped && !vehicle && (!first || second)) {
        if (swipe.newTouch)
            gPadSwipeArmed = true;
        // One touch gives at most one press. Firing disarms the swipe, and only a new touch arms
        // it again.
        if (gPadSwipeArmed) {
            // A drag of 25 sets channel 7 and one of -25 sets channel 5. Without a drag beyond 20
            // either way, a plain press sets channel 7.
            if (swipe.dragX > 20.0f) {
                ch[7] = 1;
                gPadSwipeArmed = false;
            } else if (swipe.dragX < -20.0f) {
                ch[5] = 1;
                gPadSwipeArmed = false;
            } else if (swipe.pressed) {
                ch[7] = 1;
                gPadSwipeArmed = false;
            }
        }
    } else {
        // Disarmed whenever swiping does not apply, so a gesture begun before entering a vehicle
        // cannot fire after leaving it.
        gPadSwipeArmed = false;
    }

    if (services.HoldWidgetStillMs() > 500) {
        // GetLookBehind reads channels 5 and 7 together as looking behind, so a hold of more than
        // 500 ms does that in a vehicle; on foot it presses button 19.
        if (vehicle) {
            ch[5] = 1;
            ch[7] = 1;
        } else {
            ch[19] = 1;
        }
    }
}

// ---- 3. Maintenance ----

void Pad_StopVibration()
{
    CPad* pad = CPad::GetPad(0);
    pad->vibrationStrength = 0;
    pad->vibrationDuration = 0;
}

// The keyboard and mouse states are shared, so clearing either pad drops them for both. The
// layout, steerDelay and buttonBlockFrames are kept.
void CPad::Clear(bool alsoEnable)
{
    currentState.Clear();
    previousState.Clear();
    inputA.Clear();
    inputB.Clear();
    inputC.Clear();
    memset(steerHistory, 0, sizeof steerHistory);
    memset(stickButtonHistory, 0, sizeof stickButtonHistory);
    historyIndex = 0;
    memset(&OldKeyboard, 0, sizeof OldKeyboard);
    memset(&NewKeyboard, 0, sizeof NewKeyboard);
    memset(&InputKeyboard, 0, sizeof InputKeyboard);
    memset(&OldMouse, 0, sizeof OldMouse);
    memset(&NewMouse, 0, sizeof NewMouse);
    memset(&InputMouse, 0, sizeof InputMouse);
    memset(gPadMouseClicked, 0, sizeof gPadMouseClicked);
    memset(gPadKeyPressed, 0, sizeof gPadKeyPressed);
    ClearBlockFlags();
    // Without alsoEnable a disabled pad stays disabled.
    if (alsoEnable)
        disabled = 0;
    // Filled with spaces, not NULs.
    memset(recentChars, ' ', sizeof recentChars);
    // Counts as input now, so idle time is measured from the clear.
    lastInputTime = CTimer::GetTimeInMilliseconds();
    latchedButton = 0;
    latchedButtonSet = false;
    wheelAccumulator = 0.0f;
    steerDrag = 0.0f;
    vibrationStrength = 0;
    vibrationDuration = 0;
}

void CPad::ClearBlockFlags()
{
    blockWord = 0;
    blockByte = 0;
}

// InputMouse and the pending clicks survive, so a button still held shows up again at the next
// UpdatePads.
void CPad::ClearMouseState()
{
    memset(&OldMouse, 0, sizeof OldMouse);
    memset(&NewMouse, 0, sizeof NewMouse);
}

// ---- 4. Queries ----

int32_t CPad::RemapLayout() const { return IsGameController ? layout : -1; }

int16_t CPad::GetSteerAxisX()
{
    if (disabled)
        return 0;
    int16_t value = 0;
    // Layouts 1 and 3 use direction pad buttons for other queries, such as IsButton13JustPressed
    // and GetRightAxisX, so there only the stick steers.
    switch (RemapLayout()) {
    case 1:
    case 3: value = Value(kPadStickMoveX); break;
    case -1:
    case 0:
    case 2: value = PadLarger(Value(kPadStickMoveX), Pair(10, 11)); break;
    default: value = 0; break;
    }
    // The fresh value goes into slot 0 and the one steerDelay updates old comes back; an
    // out-of-range delay counts as none. The history is only as complete as the calls, since an
    // update without a call repeats the older value.
    steerHistory[0] = value;
    const int32_t delay = steerDelay >= 0 && steerDelay < 10 ? steerDelay : 0;
    return steerHistory[delay];
}

int16_t CPad::GetSteerAxisY()
{
    if (disabled)
        return 0;
    switch (RemapLayout()) {
    case 1:
    case 3: return Value(kPadStickMoveY);
    case -1:
    case 0:
    case 2: return PadLarger(Value(kPadStickMoveY), Pair(8, 9));
    default: return 0;
    }
}

// The same sources as GetSteerAxisX, but without its delay or history.
int16_t CPad::GetWalkAxisX()
{
    if (disabled)
        return 0;
    switch (RemapLayout()) {
    case 1:
    case 3: return Value(kPadStickMoveX);
    case -1:
    case 0:
    case 2: return PadLarger(Value(kPadStickMoveX), Pair(10, 11));
    default: return 0;
    }
}

int16_t CPad::GetWalkAxisY() { return GetSteerAxisY(); }

int16_t CPad::GetRightAxisX()
{
    if (disabled)
        return 0;
    const int32_t layout = RemapLayout();
    if (layout > 3)
        return 0;
    // In layout 3 the look stick's vertical axis serves as buttons 14 and 16, so the direction pad
    // takes over both right axes.
    return layout == 3 ? Pair(10, 11) : Value(kPadStickLookX);
}

int16_t CPad::GetRightAxisY()
{
    if (disabled)
        return 0;
    const int32_t layout = RemapLayout();
    if (layout > 3)
        return 0;
    return layout == 3 ? Pair(9, 8) : Value(kPadStickLookY);
}

// Ignores both the disabled flag and the layout.
int16_t CPad::GetSteerAxisXDeadZoned()
{
    const int16_t stick = Value(kPadStickMoveX);
    const int16_t pair = Pair(10, 11);
    if (std::abs(stick) <= std::abs(pair))
        return pair;
    if (std::abs(stick) <= 35)
        return 0;
    // The dead zone is subtracted before scaling, so the value starts near 0 and does not jump: 36
    // gives 1, 100 gives 89 and 128 gives 127.
    return static_cast<int16_t>((stick - 35 * PadSign(stick)) * kPadSteerScale);
}

int16_t CPad::GetSteerAxisYDeadZoned()
{
    // Negated against GetSteerAxisY, and the pair below is swapped to match. An int is used
    // because the negative of -32768 does not fit 16 bits.
    const int stick = -Value(kPadStickMoveY);
    const int16_t pair = Pair(9, 8);
    if (std::abs(stick) <= std::abs(pair))
        return pair;
    if (std::abs(stick) <= 35)
        return 0;
    return static_cast<int16_t>((stick - 35 * PadSign(stick)) * kPadSteerScale);
}

namespace {

// The look axes: an outer dead zone, and an inner one in the player-aimed camera modes.
int16_t PadLookAxis(int v, int innerZone)
{
    // Reads pad 0 whichever pad was asked.
    const CPad& pad = *CPad::GetPad(0);
    // A value of 128 gives 43 * 3.96875, truncated to 170. Holding button 19 on an enabled pad
    // switches this zone off and leaves only the camera test below.
    if (std::abs(v) > 85 && (pad.disabled || pad.currentState.channels[19] == 0))
        return static_cast<int16_t>(static_cast<float>(v - 85 * PadSign(v)) * 3.96875f);
    // With an inner zone of 10, a value of 60 gives 50 * 1.984375, truncated to 99.
    if (PlayerServices_Get().CameraIsPlayerControlledMode() && std::abs(v) > innerZone)
        return static_cast<int16_t>(static_cast<float>(v - innerZone * PadSign(v)) * 1.984375f);
    return 0;
}

}  // namespace

int16_t CPad::GetLookAxisX() { return PadLookAxis(GetPad(0)->currentState.channels[kPadStickLookX], 10); }

// The vertical axis is negated and has the wider inner zone, so small vertical drift does not tilt
// the view.
int16_t CPad::GetLookAxisY() { return PadLookAxis(-GetPad(0)->currentState.channels[kPadStickLookY], 40); }

// Left, right and behind exclude one another: button 5 alone is left, button 7 alone is right, and
// both together are behind.
bool CPad::GetLookLeft() { return !disabled && Held(5) && !Held(7); }
bool CPad::GetLookRight() { return !disabled && Held(7) && !Held(5); }
bool CPad::GetLookBehind() { return !disabled && Held(5) && Held(7); }
bool CPad::IsButton4JustPressed() { return !disabled && JustPressed(4); }
bool CPad::IsButton5JustPressed() { return !disabled && JustPressed(5); }
bool CPad::IsButton5JustPressedB() { return IsButton5JustPressed(); }
bool CPad::IsButton7JustPressed() { return !disabled && JustPressed(7); }
bool CPad::IsButton4Or7JustPressed() { return !disabled && (JustPressed(4) || JustPressed(7)); }

namespace {

// The channel a query reads for a layout: layouts without an entry read the default,
// layouts above 3 read nothing (-1).
struct PadRemap {
    int8_t byLayout[4];  // -1: the default channel
};

int32_t PadRemapChannel(int32_t layout, int32_t channel, const PadRemap& remap)
{
    if (layout < 0)
        return channel;
    // Also keeps the index below inside the four entries. Callers must test for -1 before they use
    // the result as a channel.
    if (layout > 3)
        return -1;
    return remap.byLayout[layout] >= 0 ? remap.byLayout[layout] : channel;
}

}  // namespace

int16_t CPad::GetButton6()
{
    if (disabled)
        return 0;
    // Without a controller this reads channel 6; layout 2 reads 15, layout 3 reads 4, and layouts
    // above 3 give 0.
    const int32_t c = PadRemapChannel(RemapLayout(), 6, {{-1, -1, 15, 4}});
    return c < 0 ? 0 : Value(c);
}

bool CPad::IsButton6Held()
{
    // Layout 2 stays on channel 6 here, while GetButton6 reads 15 for it.
    const int32_t c = PadRemapChannel(RemapLayout(), 6, {{-1, -1, -1, 4}});
    return !disabled && c >= 0 && Held(c);
}

bool CPad::IsButton6JustPressed()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 6, {{-1, -1, -1, 4}});
    return !disabled && c >= 0 && JustPressed(c);
}

// Unlike most button queries this does not look at disabled, and neither do the next two.
bool CPad::IsButton13JustPressed()
{
    const int32_t layout = RemapLayout();
    if (layout > 3)
        return false;
    if (layout == 1)
        return JustPressed(8) || JustPressed(9);
    return JustPressed(13);
}

bool CPad::IsButton13Or21JustPressed()
{
    const int32_t layout = RemapLayout();
    if (layout > 3)
        return false;
    // Button 9 is left out because IsButton22JustPressed uses it in this layout.
    if (layout == 1)
        return JustPressed(8);
    // Channel 21 is the wheel's upward step, so turning the wheel counts as a press.
    return JustPressed(13) || JustPressed(21);
}

bool CPad::IsButton22JustPressed()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 22, {{-1, 9, -1, -1}});
    return c >= 0 && JustPressed(c);
}

int16_t CPad::GetButton14()
{
    if (disabled)
        return 0;
    const int32_t layout = RemapLayout();
    if (layout > 3)
        return 0;
    if (layout == 3) {
        const int16_t y = Value(kPadStickLookY);
        // The positive half of the look stick works as an analogue button, doubled to about the
        // range of the other buttons: 100 gives 200. GetButton16 takes the negative half.
        return y > 0 ? static_cast<int16_t>(2 * y) : 0;
    }
    return Value(14);
}

bool CPad::IsButton14Held()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 14, {{-1, -1, 15, -1}});
    return !disabled && c >= 0 && Held(c);
}

bool CPad::IsButton14JustPressed() { return !disabled && JustPressed(14); }
// Skips the disabled check and the layout.
bool CPad::IsButton14HeldRaw() { return Held(14); }

bool CPad::IsButton15Held()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 15, {{-1, -1, 4, -1}});
    // Held back while Update is still counting buttonBlockFrames down, even if the button is down.
    return !disabled && !buttonBlockFrames && c >= 0 && Held(c);
}

bool CPad::IsButton15JustPressed()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 15, {{-1, -1, 4, -1}});
    return !disabled && !buttonBlockFrames && c >= 0 && JustPressed(c);
}

bool CPad::GetWidget11Pressed()
{
    return !disabled && !buttonBlockFrames && PlayerServices_Get().WidgetWasPressed(11);
}

int16_t CPad::GetButton16()
{
    if (disabled)
        return 0;
    const int32_t layout = RemapLayout();
    if (layout > 3)
        return 0;
    if (layout == 3) {
        const int16_t y = Value(kPadStickLookY);
        return y < 0 ? static_cast<int16_t>(-2 * y) : 0;
    }
    return Value(16);
}

bool CPad::IsButton16Held()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 16, {{-1, -1, 17, -1}});
    return !disabled && c >= 0 && Held(c);
}

bool CPad::IsButton16HeldB()
{
    // Differs from IsButton16Held in layout 2 only, reading 14 where that one reads 17.
    const int32_t c = PadRemapChannel(RemapLayout(), 16, {{-1, -1, 14, -1}});
    return !disabled && c >= 0 && Held(c);
}

int16_t CPad::GetButton17()
{
    if (disabled)
        return 0;
    const int32_t c = PadRemapChannel(RemapLayout(), 17, {{-1, -1, 16, 6}});
    return c < 0 ? 0 : Value(c);
}

bool CPad::IsButton17Held()
{
    // Layout 2 reads channel 17 here, but 16 in GetButton17 and IsButton17JustPressed;
    // IsButton17JustPressedB matches this one.
    const int32_t c = PadRemapChannel(RemapLayout(), 17, {{-1, -1, -1, 6}});
    return !disabled && c >= 0 && Held(c);
}

bool CPad::IsButton17HeldB() { return IsButton17Held(); }

bool CPad::IsButton17JustPressed()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 17, {{-1, -1, 16, 6}});
    return !disabled && c >= 0 && JustPressed(c);
}

bool CPad::IsButton17JustPressedB()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 17, {{-1, -1, -1, 6}});
    return !disabled && c >= 0 && JustPressed(c);
}

// Stores the value as the layout and the disabled flag give it, so a disabled pad latches 0 with
// the flag still set. Clear resets both.
void CPad::LatchButton17()
{
    latchedButton = GetButton17();
    latchedButtonSet = true;
}

bool CPad::IsButton18Held()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 18, {{-1, 4, 6, -1}});
    return !disabled && c >= 0 && Held(c);
}

bool CPad::IsButton18JustPressed()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 18, {{-1, 4, 6, -1}});
    return !disabled && c >= 0 && JustPressed(c);
}

// No layout applies here, whereas IsButton19JustPressed reads another channel in layouts 1 to 3.
bool CPad::IsButton19Held() { return !disabled && Held(19); }

bool CPad::IsButton19JustPressed()
{
    const int32_t c = PadRemapChannel(RemapLayout(), 19, {{-1, 4, 6, 18}});
    return !disabled && c >= 0 && JustPressed(c);
}

bool CPad::IsTouchLayoutButtonJustPressed()
{
    if (disabled || !IsGameController)
        return false;
    // Can read layout directly, because the test above has already made sure that a controller is
    // in use.
    switch (layout) {
    case 1: return JustPressed(4);
    case 2: return JustPressed(15);
    case 3: return JustPressed(17);
    default: return false;
    }
}

bool CPad::IsMoveStickPushedPositiveY()
{
    float x = 0.0f, y = 0.0f;
    // Asks the widget at the moment of the call and not through the merged channel, so other input
    // devices have no effect on it.
    return !disabled && PlayerServices_Get().WidgetGetInput(2, &x, &y) && y > 32.0f;
}

bool CPad::IsMoveStickPushedNegativeY()
{
    float x = 0.0f, y = 0.0f;
    return !disabled && PlayerServices_Get().WidgetGetInput(2, &x, &y) && y < -32.0f;
}

namespace {

// One remembered value for each direction, so asking for one does not use up the crossing of
// another. Both pads share them.
int16_t gPadLastStickYNegative = 0, gPadLastStickYPositive = 0;
int16_t gPadLastStickXNegative = 0, gPadLastStickXPositive = 0;

// Pad 0's stick channel crossing out of its centre: beyond 15 now, and within 5 (on
// that side) at the previous call.
bool PadStickJust(int32_t channel, int sign, int16_t& last, bool disabled)
{
    const int16_t now = CPad::GetPad(0)->currentState.channels[channel];
    const int16_t before = last;
    // Stored even when disabled, so a stick already pushed when the pad is enabled again does not
    // count as a new push.
    last = now;
    if (disabled)
        return false;
    // Going from 0 to 100 counts, from 100 to 100 does not, and from 10 to 100 does not either, as
    // the earlier call must have seen the stick near its centre or on the other side.
    return sign < 0 ? (now < -15 && before >= -5) : (now > 15 && before < 6);
}

}  // namespace

bool CPad::StickYJustNegative() { return PadStickJust(kPadStickMoveY, -1, gPadLastStickYNegative, disabled); }
bool CPad::StickYJustPositive() { return PadStickJust(kPadStickMoveY, 1, gPadLastStickYPositive, disabled); }
bool CPad::StickXJustNegative() { return PadStickJust(kPadStickMoveX, -1, gPadLastStickXNegative, disabled); }
bool CPad::StickXJustPositive() { return PadStickJust(kPadStickMoveX, 1, gPadLastStickXPositive, disabled); }

// ---- 5. The skeleton's input devices ----

int Skel_RegisterInputDevice(int32_t slot, int (*handler)(int32_t event, void* data))
{
    SkelInputDevice* device = nullptr;
    switch (slot) {
    case 0: device = &SkelGlobals.keyboard; break;
    case 1: device = &SkelGlobals.mouse; break;
    case 2: device = &SkelGlobals.pad; break;
    // An unknown slot changes nothing and returns 0.
    default: return 0;
    }
    device->type = slot;
    device->handler = handler;
    device->used = 1;
    return 1;
}

// Until this has run, the Skel_SendTo calls find no handler for these devices and return
// kSkelEventNotHandled.
int Skel_AttachInputDevices()
{
    Skel_RegisterInputDevice(0, Skel_KeyboardHandler);
    Skel_RegisterInputDevice(1, Skel_MouseHandler);
    Skel_RegisterInputDevice(2, Skel_PadHandler);
    return 1;
}

int Skel_SendToKeyboard(int32_t event, void* data)
{
    if (!SkelGlobals.keyboard.used || !SkelGlobals.keyboard.handler)
        return kSkelEventNotHandled;
    return SkelGlobals.keyboard.handler(event, data);
}

void Skel_ResendModifierKeys()
{
    for (int32_t code : {1046, 1047}) {
        // Takes the state from the last frame's snapshot and sends it through the handler, which
        // writes it into InputKeyboard.
        const uint16_t* word = PadKeyboard_Word(CPad::NewKeyboard, code);
        Skel_SendToKeyboard(word && *word ? SKEL_KEY_DOWN : SKEL_KEY_UP, &code);
    }
}

int Skel_KeyboardHandler(int32_t event, void* data)
{
    if (event != SKEL_KEY_DOWN && event != SKEL_KEY_UP)
        return kSkelEventNotHandled;
    // A missing code still counts as handled, and no key changes.
    if (!data)
        return kSkelEventDone;
    int32_t code;
    memcpy(&code, data, sizeof code);
    if (uint16_t* word = PadKeyboard_Word(CPad::InputKeyboard, code)) {
        *word = event == SKEL_KEY_DOWN ? 255 : 0;
        // The pointer difference is the word's index, which gPadKeyPressed shares. A release does
        // not clear the mark, so a quick tap lasts until UpdatePads has seen it.
        if (event == SKEL_KEY_DOWN)
            gPadKeyPressed[word - CPad::InputKeyboard.words] = true;
    }
    return kSkelEventDone;
}

int Skel_SendToMouse(int32_t event, void* data)
{
    if (!SkelGlobals.mouse.used || !SkelGlobals.mouse.handler)
        return kSkelEventNotHandled;
    return SkelGlobals.mouse.handler(event, data);
}

int Skel_MouseHandler(int32_t event, void* data)
{
    if (event != SKEL_MOUSE_BUTTON_DOWN && event != SKEL_MOUSE_BUTTON_UP)
        return kSkelEventNotHandled;
    if (!data)
        return kSkelEventDone;
    int32_t button;
    memcpy(&button, data, sizeof button);
    // Buttons are numbered from 1 and index the arrays directly, so element 0 stays unused and the
    // count must stay below 8.
    if (button < 1 || button > kControllerMouseButtonCount)
        return kSkelEventDone;
    const bool down = event == SKEL_MOUSE_BUTTON_DOWN;
    CPad::InputMouse.buttons[button] = down;
    if (down)
        gPadMouseClicked[button] = true;
    return kSkelEventDone;
}

int Skel_SendToPad(int32_t event, void* data)
{
    if (!SkelGlobals.pad.used || !SkelGlobals.pad.handler)
        return kSkelEventNotHandled;
    return SkelGlobals.pad.handler(event, data);
}

int Skel_PadHandler(int32_t event, void* data)
{
    // Missing data is reported as not handled here, unlike in the keyboard and mouse handlers.
    if ((event != SKEL_PAD_BUTTON_DOWN && event != SKEL_PAD_BUTTON_UP) || !data)
        return kSkelEventNotHandled;
    const auto* report = static_cast<const SkelPadButtons*>(data);
    if (report->pad != 0 && report->pad != 1)
        return kSkelEventNotHandled;
    // Each report carries the state of all sixteen buttons, so the array decides between down and
    // up, not the event. Button numbers start at 1 and the arrays at 0.
    for (int32_t button = 1; button <= 16; ++button) {
        const bool down = report->buttons[button - 1] != 0;
        // The configuration keeps the player's controller's buttons only.
        if (report->pad == 0)
            gControllerConfig.joyButtonStates[button - 1] = down;
        if (down)
            gControllerConfig.JoyButtonDown(button, report->pad);
        else
            gControllerConfig.JoyButtonUp(button, report->pad);
    }
    return kSkelEventDone;
}
