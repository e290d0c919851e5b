#pragma once
// Timed screen texts: the server's screen-text call puts a text on the screen for a
// time in one of seven styles (0 to 6), each with its own place and size and one text
// at a time. Times are game-timer milliseconds, which stand still while the game is
// paused. mainThread only.

#include <cstdint>

inline constexpr int32_t kScreenTextStyles = 7;

// Takes the UTF-8 buffer (allocated with new[]; the slot owns it from here on). A style
// above 6 is ignored and the buffer released.
void ScreenText_Set(char* text, uint32_t durationMs, uint32_t style);
// Per frame: a text whose time is up (now > start + duration) is released.
void ScreenText_Process();
// Per frame in the 2D pass: each style's text, style 0 first.
void ScreenText_Draw();
void ScreenText_Clear();
void ScreenText_Initialise();
void ScreenText_Reinitialise();
// The style's text, or null (for tests and tools).
const char* ScreenText_Get(uint32_t style);

// Copies at most capacity - 1 16-bit characters and always ends with 0; with no source
// the whole destination is zeroed.
void WideStringCopy(uint16_t* destination, const uint16_t* source, int32_t capacity);
