#pragma once
// The chat log: the newest 100 lines of coloured text over the world, laid out once when
// they are added (tags taken out, text brought to UTF-8, each run given its x offset),
// drawn newest at the bottom of the chat area, each cut at its end with "…" where it would
// reach under the corner's menu button or off the screen, scrolled back by a finger.
// mainThread only.

#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kChatMaxLines = 100;

struct ChatSegment {
    std::string text;  // UTF-8, no tags
    uint32_t colour;   // red in the low byte, alpha in the high byte
    float x;           // pixels from the chat's left edge
};

struct ChatLogView {
    float left = 0, top = 0;
    float lineHeight = 0;      // also the chat's font size
    int32_t visibleLines = 0;  // whole lines in the area, less 2
    float areaHeight = 0;
    float lineEnd = 0;          // screen x the lines are cut at (0: nowhere)
    uint32_t scrollOffset = 0;  // newest lines skipped when drawing
    float lastDragY = 0;
    bool dragging = false;
    bool shown = true;       // the player's switch ("/chat")
    bool enabled = true;     // the server's switch; any system line sets it
    bool suppressed = false; // the server's: incoming chat dropped, no scroll, no keyboard
};

// The chat widget's rectangle in screen pixels and the screen height; the game reads
// them from the touch layout's "chat" widget.
struct ChatWidgetRect {
    float x = 0, y = 0, width = 0, height = 0;
    float lineEnd = 0;  // screen x a line reaching past is cut at, with "…" (0: nowhere)
};
void Chat_SetWidgetRect(const ChatWidgetRect& rect, float screenHeight);

void Chat_Initialise();
void Chat_UpdateLayout();
// Lays the text (UTF-8 or Windows-1251) out and stores it as the newest line; colour
// 0xRRGGBBAA, its alpha ignored.
void Chat_AddLine(const char* text, uint32_t colour);
// As Chat_AddLine, unless the text holds a control character (byte 1-31).
void Chat_AddMessage(uint32_t colour, const char* text);
// A system line in grey; shows the chat again. Cut at 511 bytes.
void Chat_AddDebugMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Chat_ResetScroll();
// One step of finger scrolling from the chat widget's touch (x, y), `down` false when no
// finger is on it, `began` true on the frame the finger landed.
void Chat_ProcessTouchScroll(bool down, bool began, float y);
void Chat_Draw();
bool IsValidUtf8(const char* text);

// Lines newest first (a copy, for tests and tools).
std::vector<std::vector<ChatSegment>> Chat_Lines();
int32_t Chat_LineCount();
ChatLogView& Chat_View();
// Drops every line and restores the start state.
void Chat_Clear();

// The game's steps: the layout from the screen (the chat widget's default rectangle
// until the touch layout supplies its "chat" widget), and the scroll from widget 4.
void ChatLog_InitialiseFromScreen();
void ChatLog_ProcessTouch();
// The chat's switches back to their start: shown and enabled, not suppressed; the lines
// and the scroll stay. At game start and when the net game resets its pools after a
// lost connection.
void ChatLog_ResetState();
// Once per frame: while the touch layout's editor is asked for, the chat follows its
// widget (which also ends a suppression and the scroll), as the editor will once it exists.
void ChatLog_Update();
