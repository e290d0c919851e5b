#pragma once
// Window tests need an X display. Without one they skip, unless GAME_REQUIRE_DISPLAY=1 is
// set (CI runs them on a virtual display and sets it): then a test that would skip for
// want of a display or a window fails instead.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool WindowTestDisplayRequired()
{
    const char* required = std::getenv("GAME_REQUIRE_DISPLAY");
    return required && std::strcmp(required, "1") == 0;
}

inline bool WindowTestHasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// Ends the current test (or fixture set-up): a skip, or a failure where a display is required.
#define WINDOW_TEST_UNAVAILABLE(reason)                                                  \
    do {                                                                                 \
        if (WindowTestDisplayRequired())                                                 \
            GTEST_FAIL() << (reason) << ", and GAME_REQUIRE_DISPLAY=1 asks for a window"; \
        else                                                                             \
            GTEST_SKIP() << (reason);                                                    \
    } while (0)
