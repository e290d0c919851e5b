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
    Push(SDL_MOUSEBUTTONDOWN, 5, 5, SDL_BUTTON_RIGHT, 0);  // other buttons: nothing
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
