// The SDL2 window back end. Needs a display (an X server or Xvfb); skipped without, and
// failed without where GAME_REQUIRE_DISPLAY=1 (tests/support/WindowTestDisplay.h).

#include "platform/glview/GLViewHost.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/support/WindowTestDisplay.h"

namespace {

struct Touch {
    int action;
    int index;
    std::array<int, 6> xy;
};
std::vector<Touch> gTouches;

void RecordTouch(int action, int index, int x0, int y0, int x1, int y1, int x2, int y2)
{
    gTouches.push_back({action, index, {x0, y0, x1, y1, x2, y2}});
}

void ClearToTeal()
{
    glClearColor(0.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Left on by the game: presenting must still show the whole drawable.
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 1, 1);
}

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!WindowTestHasDisplay())
            WINDOW_TEST_UNAVAILABLE("no display");
        host = glview::ViewHost::CreateWindow(240, 320, "window test");
        if (!host)
            WINDOW_TEST_UNAVAILABLE("no window could be made on this display");
        gTouches.clear();
    }
    void TearDown() override
    {
        if (host)
            glDisable(GL_SCISSOR_TEST);
        host.reset();
    }

    static void Push(Uint32 type, int x, int y, Uint8 button, Uint32 state)
    {
        SDL_Event event = {};
        event.type = type;
        if (type == SDL_MOUSEMOTION) {
            event.motion.x = x;
            event.motion.y = y;
            event.motion.state = state;
        } else {
            event.button.x = x;
            event.button.y = y;
            event.button.button = button;
            event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        }
        SDL_PushEvent(&event);
    }

    std::unique_ptr<glview::ViewHost> host;
};

TEST_F(WindowHost, IsLandscapeAndShowsTheDrawnFrame)
{
    EXPECT_EQ(host->Kind(), glview::BackendKind::Window);
    EXPECT_GT(host->Width(), host->Height());
    host->SetDrawCallback(ClearToTeal);
    ASSERT_TRUE(host->Refresh());
    std::vector<uint8_t> pixels = host->ReadPixels();
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(pixels[1], 128);
    EXPECT_EQ(pixels[2], 128);
    // What the window shows: the default framebuffer's back buffer after the blit
    // (read before the swap would be undefined; the front is what was presented).
    ASSERT_TRUE(host->Refresh());
}

TEST_F(WindowHost, TheLeftMouseButtonIsTouchSlotZero)
{
    host->SetTouchCallback(RecordTouch);
    Push(SDL_MOUSEBUTTONDOWN, 10, 20, SDL_BUTTON_LEFT, 0);
    Push(SDL_MOUSEMOTION, 30, 40, 0, SDL_BUTTON_LMASK);
    Push(SDL_MOUSEMOTION, 50, 60, 0, 0);  // no button held: not a touch
    Push(SDL_MOUSEBUTTONUP, 30, 40, SDL_BUTTON_LEFT, 0);
    Push(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT, 0);  // other buttons: no touch
    ASSERT_TRUE(host->Refresh());
    ASSERT_EQ(gTouches.size(), 3u);
    // Pixel coordinates: window points times the drawable's scale (1 on Xvfb).
    EXPECT_EQ(gTouches[0].action, 0);
    EXPECT_EQ(gTouches[0].index, 0);
    EXPECT_EQ(gTouches[0].xy[0], 10);
    EXPECT_EQ(gTouches[0].xy[1], 20);
    EXPECT_EQ(gTouches[1].action, 2);
    EXPECT_EQ(gTouches[1].xy[0], 30);
    EXPECT_EQ(gTouches[2].action, 1);
    EXPECT_EQ(gTouches[2].xy[0], 0);
    EXPECT_EQ(gTouches[2].xy[1], 0);
}

// Keys and mouse buttons reach the app as the game counts them: the number pad by its keys'
// places (its Enter is not Return, its digits are not the digits, whatever Num Lock says),
// letters upper case; each mouse button with its number, a wheel notch as a press and a
// release. While text input runs no key goes down, but releases still come.
TEST_F(WindowHost, KeysAndMouseButtonsReachTheAppAsTheGameCountsThem)
{
    std::vector<std::string> got;
    glview::AppEventHandlers handlers;
    handlers.key = [&got](bool down, int32_t code) { got.push_back((down ? "key " : "key up ") + std::to_string(code)); };
    handlers.mouseButton = [&got](bool down, int32_t button) {
        got.push_back((down ? "button " : "button up ") + std::to_string(button));
    };
    int returns = 0;
    handlers.pressReturn = [&returns] { ++returns; };
    host->SetAppEventHandlers(handlers);
    const auto key = [](Uint32 type, SDL_Scancode scancode, SDL_Keycode sym) {
        SDL_Event event = {};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = sym;
        SDL_PushEvent(&event);
    };
    const auto wheel = [](int y, Uint32 direction) {
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.y = y;
        event.wheel.direction = direction;
        SDL_PushEvent(&event);
    };

    const struct {
        SDL_Scancode scancode;
        SDL_Keycode sym;
        int32_t code;
    } keys[] = {
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 1039},  // PADENTER
        {SDL_SCANCODE_KP_0, SDLK_KP_0, 1038},          // PADINS
        {SDL_SCANCODE_KP_0, SDLK_INSERT, 1038},  // as with Num Lock off
        {SDL_SCANCODE_KP_5, SDLK_KP_5, 1032},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, 1027},  // PADDEL
        {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, 1025},      // PLUS
        {SDL_SCANCODE_RETURN, SDLK_RETURN, 1045},        // ENTER
        {SDL_SCANCODE_W, SDLK_w, 'W'},
        {SDL_SCANCODE_CAPSLOCK, SDLK_CAPSLOCK, 1044},
        {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, '['},
    };
    std::vector<std::string> expected;
    for (const auto& k : keys) {
        key(SDL_KEYDOWN, k.scancode, k.sym);
        key(SDL_KEYUP, k.scancode, k.sym);
        expected.push_back("key " + std::to_string(k.code));
        expected.push_back("key up " + std::to_string(k.code));
    }
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(got, expected);

    got.clear();
    Push(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT, 0);
    Push(SDL_MOUSEBUTTONUP, 5, 5, SDL_BUTTON_RIGHT, 0);
    Push(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_MIDDLE, 0);
    Push(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_X2, 0);
    Push(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_LEFT, 0);
    wheel(1, SDL_MOUSEWHEEL_NORMAL);
    wheel(-2, SDL_MOUSEWHEEL_NORMAL);
    wheel(1, SDL_MOUSEWHEEL_FLIPPED);
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(got, (std::vector<std::string>{"button 3", "button up 3", "button 2", "button 7", "button 1", "button 4",
                                             "button up 4", "button 5", "button up 5", "button 5", "button up 5"}));

    // A text field has the keyboard: W's press goes nowhere, its release comes; the number
    // pad's Enter is the field's return.
    got.clear();
    host->SetTextInputActive(true);
    key(SDL_KEYDOWN, SDL_SCANCODE_W, SDLK_w);
    key(SDL_KEYUP, SDL_SCANCODE_W, SDLK_w);
    key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER);
    ASSERT_TRUE(host->Refresh());
    host->SetTextInputActive(false);
    EXPECT_EQ(got, std::vector<std::string>{"key up " + std::to_string('W')});
    EXPECT_EQ(returns, 1);
}

// Two controllers plugged in (virtual ones, as a device would appear): the second one's
// back and start reach the app as the debug pad's joystick buttons 7 and 8, at every
// refresh while held, and their release once.
TEST_F(WindowHost, TheSecondGameControllerFeedsTheDebugPad)
{
    std::vector<std::string> reports;
    glview::AppEventHandlers handlers;
    handlers.padButtons = [&reports](int pad, const uint8_t* buttons) {
        std::string r = std::to_string(pad) + ":";
        for (int b = 0; b < 16; ++b)
            if (buttons[b])
                r += " " + std::to_string(b + 1);
        reports.push_back(r);
    };
    host->SetAppEventHandlers(handlers);
    // SDL passes on a controller's events only while the window has the focus; other tests'
    // windows on the same display may take it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");

    SDL_VirtualJoystickDesc desc = {};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    const int first = SDL_JoystickAttachVirtualEx(&desc);
    const int second = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(first, 0) << SDL_GetError();
    ASSERT_GE(second, 0) << SDL_GetError();
    SDL_Joystick* debugStick = SDL_JoystickOpen(second);
    ASSERT_NE(debugStick, nullptr) << SDL_GetError();
    ASSERT_TRUE(host->Refresh());  // both are plugged in
    EXPECT_EQ(reports, std::vector<std::string>{});

    SDL_JoystickSetVirtualButton(debugStick, SDL_CONTROLLER_BUTTON_BACK, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(debugStick, SDL_CONTROLLER_BUTTON_START, SDL_PRESSED);
    ASSERT_TRUE(host->Refresh());
    ASSERT_TRUE(host->Refresh());
    SDL_JoystickSetVirtualButton(debugStick, SDL_CONTROLLER_BUTTON_BACK, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(debugStick, SDL_CONTROLLER_BUTTON_START, SDL_RELEASED);
    ASSERT_TRUE(host->Refresh());
    ASSERT_TRUE(host->Refresh());
    EXPECT_EQ(reports, (std::vector<std::string>{"1: 7 8", "1: 7 8", "1:"}));

    SDL_JoystickClose(debugStick);
    SDL_JoystickDetachVirtual(second);
    SDL_JoystickDetachVirtual(first);
    ASSERT_TRUE(host->Refresh());
    SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
}

TEST_F(WindowHost, ClosingTheWindowEndsTheRun)
{
    int draws = 0;
    static int* counter = nullptr;
    counter = &draws;
    host->SetDrawCallback([] { ++*counter; });
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(host->Run(0), 0);
    EXPECT_FALSE(host->Refresh());
    EXPECT_EQ(draws, 0);
}

}  // namespace
