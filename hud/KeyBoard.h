#pragma once
// The chat keyboard: the input line with its cursor and history, and the on-screen
// keyboard that edits it (three layouts, shift, language, backspace, space, enter; a
// double tap on the input line pastes). It takes its touches straight from the
// skeleton's touch slots while open. mainThread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace util {
class CallbackHolder;
}

struct KeyBoardKey {
    float x, y;          // top-left in screen pixels
    float textX, textY;  // top-left of the label
    float width;
    char labels[2][4];   // UTF-8 without and with shift
    int32_t kind;        // KeyKind
};

enum KeyKind : int32_t { kKeyCharacter, kKeyShift, kKeyBackspace, kKeyLanguage, kKeySpace, kKeyEnter };

inline constexpr uint32_t kKeyBoardMaxChars = 191;
inline constexpr size_t kKeyBoardMaxHistory = 51;

class CKeyBoard {
public:
    using SubmitCallback = void (*)(const char* cp1251);

    // Geometry from the screen (0, 0: the skeleton's size) and the left safe inset.
    // Also subscribes to the touch events through which a control takes a finger.
    static void Initialise(float width = 0, float height = 0, float inset = 0);
    // Drops that subscription.
    static void Shutdown();
    static void Process();
    static void Draw();
    static void Close();
    // Another control took a finger (kind 0): the keyboard lets go of it if it is its own.
    static void OnTouchEvent(int16_t kind, int32_t touchSlot);
    static bool IsSubscribed() { return m_touchSubscription != nullptr; }
    static int32_t TouchSlot() { return m_touchSlot; }

    // ---- The input line ----
    static void TypeKey(const KeyBoardKey& key);
    static void Backspace();
    static void SetCursor(uint32_t index);
    static void SetInputFromUtf32(const std::u32string& text);
    static void LoadHistoryEntry(const std::string& entry);
    static void PasteClipboard();
    static void HistoryOlder();
    static void HistoryNewer();
    static void Enter();
    static void ClearInput();

    static bool IsOpen() { return m_open; }
    static bool IsClosing() { return m_closing; }
    static const std::string& Input() { return m_input; }
    static uint32_t Cursor() { return m_cursor; }
    static float CursorX() { return m_cursorX; }
    static const std::vector<std::string>& History() { return m_history; }
    static uint32_t HistoryPosition() { return m_historyPos; }
    static int32_t Layout() { return m_layout; }
    static int32_t Shift() { return m_shift; }
    static void SetSubmitCallback(SubmitCallback callback) { m_submit = callback; }
    // The keys of one row (1-4) of a layout (0-2).
    static std::vector<const KeyBoardKey*> RowKeys(int32_t layout, int32_t row);
    static float PanelY() { return m_panelY; }
    static float RowHeight() { return m_rowHeight; }
    static float FontSize() { return m_fontSize; }

private:
    static void Open();
    static void ProcessKeys();
    static void Act(const KeyBoardKey* key);
    static void DropTouch();

    static std::string m_input;
    static uint32_t m_chars, m_cursor;
    static float m_cursorX;
    static std::vector<std::string> m_history;
    static uint32_t m_historyPos;
    static SubmitCallback m_submit;

    static float m_panelY, m_width, m_height, m_rowHeight, m_fontSize, m_inset, m_screenW, m_screenH;
    static std::vector<KeyBoardKey> m_keys;
    static std::vector<size_t> m_rows[12];  // indices into m_keys, layout x 4 + row - 1
    static bool m_open, m_closing;
    static uint32_t m_fadeTime;
    static int32_t m_layout, m_shift;
    static const KeyBoardKey* m_pressed;
    static int32_t m_touchSlot, m_touchX, m_touchY, m_prevState;
    static bool m_firstTap, m_secondTap;
    static uint32_t m_tapTime;
    static bool m_cursorShown;
    static uint32_t m_blinkTime;
    static bool m_blinkStarted;
    static std::shared_ptr<util::CallbackHolder> m_touchSubscription;
};

// The chat keyboard's enter: a client command, or the text to the server as a command
// ("/" first) or as chat. Windows-1251 text.
void ChatInput_Submit(const char* cp1251);
// The commands that only developers need ("/test", "/cameditgui", "/dl", "/debugmenu",
// "/dd"): on in a debug build, off in a release build unless a tool switches them on
// here. While off, such a text goes to the server like any other.
void ChatInput_SetDebugCommands(bool on);
bool ChatInput_DebugCommands();
// Switches the client commands toggle.
extern bool TimeCycleEditorOpen;
extern bool DebugLabelsEnabled;
