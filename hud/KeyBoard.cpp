// The chat keyboard.
//  1. State
//  2. UTF-8 and 32-bit characters
//  3. The input line: keys, cursor, paste, history, enter
//  4. Layouts
//  5. Opening, closing and touches
//  6. Drawing

#include "hud/KeyBoard.h"

#include <cstring>

#include "hud/ChatLog.h"
#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoardWidgets.h"
#include "src/core/EventDispatcher.h"
#include "src/core/PlayerServices.h"
#include "src/core/RenderOptions.h"
#include "src/core/Timer.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "transport/Cp1251Text.h"

// ---- 1. State ----

std::string CKeyBoard::m_input;
// Both count characters, not the UTF-8 bytes of m_input. The cursor stands before the character of
// its index, so m_cursor equal to m_chars is the end of the line.
uint32_t CKeyBoard::m_chars = 0, CKeyBoard::m_cursor = 0;
// Width in pixels of the text left of the cursor; Draw adds it to the text's left edge.
float CKeyBoard::m_cursorX = 0;
// Newest first, kept in UTF-8 as typed and not in the Windows-1251 form that is sent.
std::vector<std::string> CKeyBoard::m_history;
// Steps taken back into the history: 0 is the line being typed, n means m_history[n - 1] was
// loaded.
uint32_t CKeyBoard::m_historyPos = 0;
CKeyBoard::SubmitCallback CKeyBoard::m_submit = nullptr;
float CKeyBoard::m_panelY = 0, CKeyBoard::m_width = 0, CKeyBoard::m_height = 0, CKeyBoard::m_rowHeight = 0,
      CKeyBoard::m_fontSize = 0, CKeyBoard::m_inset = 0, CKeyBoard::m_screenW = 0, CKeyBoard::m_screenH = 0;
// m_rows refers into this vector by index and m_pressed by pointer, so it must not grow or be
// rebuilt while a key is held.
std::vector<KeyBoardKey> CKeyBoard::m_keys;
// Four rows for each of three layouts, at layout * 4 + row - 1 with rows counted from 1.
std::vector<size_t> CKeyBoard::m_rows[12];
// m_closing keeps Draw going after m_open is cleared, until the fade-out has run.
bool CKeyBoard::m_open = false, CKeyBoard::m_closing = false;
uint32_t CKeyBoard::m_fadeTime = 0;
int32_t CKeyBoard::m_layout = 0, CKeyBoard::m_shift = 0;
const KeyBoardKey* CKeyBoard::m_pressed = nullptr;
// m_touchSlot is the finger whose key is followed, -1 for none. The position is zeroed at each
// Process of an open keyboard, so it says something only in a frame where ProcessKeys has stored a
// touch.
int32_t CKeyBoard::m_touchSlot = -1, CKeyBoard::m_touchX = 0, CKeyBoard::m_touchY = 0, CKeyBoard::m_prevState = 1;
// m_firstTap: a press on the input line was seen. m_secondTap: that press was let go in time, so
// another one soon enough pastes.
bool CKeyBoard::m_firstTap = false, CKeyBoard::m_secondTap = false;
uint32_t CKeyBoard::m_tapTime = 0;
bool CKeyBoard::m_cursorShown = true;
uint32_t CKeyBoard::m_blinkTime = 0;
bool CKeyBoard::m_blinkStarted = false;
std::shared_ptr<util::CallbackHolder> CKeyBoard::m_touchSubscription;

namespace {

constexpr uint32_t kKeyBoardTapMs = 150;
constexpr uint32_t kKeyBoardFadeMs = 100;
constexpr size_t kKeyBoardClipboardMax = 1024;

uint32_t KeyBoardNow() { return CTimer::GetTimeInMilliseconds(); }

// ---- 2. UTF-8 and 32-bit characters ----

// Malformed bytes are skipped, so a clipboard cut inside a character loses only it.
std::u32string KeyBoardToUtf32(std::string_view s)
{
    std::u32string out;
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // How many continuation bytes the lead byte announces; 99 marks a byte that cannot lead.
        // The bytes D0 B9 give n = 1, then (0x10 << 6) | 0x39 = 0x439, the letter й.
        const size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 99;
        // A character cut off by the end of the string is passed over here, so the loop below
        // never reads past the end.
        if (n == 99 || i + n >= s.size()) {
            ++i;
            continue;
        }
        char32_t cp = n == 0 ? c : n == 1 ? (c & 0x1F) : n == 2 ? (c & 0x0F) : (c & 0x07);
        bool ok = true;
        for (size_t k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (d & 0x3F);
        }
        if (ok)
            out.push_back(cp);
        // After a bad continuation only the lead byte is skipped, because the byte that broke the
        // sequence may start a character itself.
        i += ok ? n + 1 : 1;
    }
    return out;
}

// The reverse of KeyBoardToUtf32: one byte below 0x80, two below 0x800, three below 0x10000, else
// four. 0x439 becomes D0 B9 again.
std::string KeyBoardToUtf8(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

}  // namespace

// ---- 3. The input line ----

void CKeyBoard::ClearInput()
{
    m_input.clear();
    m_chars = m_cursor = 0;
    m_cursorX = 0;
}

// Replaces the line and its count but leaves the cursor where it is; moving it is the caller's
// part.
void CKeyBoard::SetInputFromUtf32(const std::u32string& text)
{
    m_input = KeyBoardToUtf8(text);
    m_chars = uint32_t(text.size());
}

void CKeyBoard::SetCursor(uint32_t index)
{
    if (index == m_cursor)
        return;
    m_cursor = index;
    const std::u32string text = KeyBoardToUtf32(m_input);
    // The index counts characters, so the prefix is cut in UTF-32 and turned back into UTF-8 for
    // measuring. The clamp matters because substr throws when it starts past the end and callers
    // may shorten the text.
    const std::string before = KeyBoardToUtf8(text.substr(0, std::min<size_t>(index, text.size())));
    ImGuiOverlay_CalcTextSize(before.c_str(), m_fontSize, &m_cursorX, nullptr);
}

void CKeyBoard::TypeKey(const KeyBoardKey& key)
{
    std::u32string text = KeyBoardToUtf32(m_input);
    // A full line ignores the key; nothing is pushed out at the end.
    if (text.size() >= kKeyBoardMaxChars)
        return;
    const std::u32string label = KeyBoardToUtf32(key.labels[m_shift ? 1 : 0]);
    text.insert(std::min<size_t>(m_cursor, text.size()), label);
    SetInputFromUtf32(text);
    // Comes after the new text is stored, since SetCursor measures m_input. The step of one relies
    // on a key's label being a single character.
    SetCursor(m_cursor + 1);
}

void CKeyBoard::Backspace()
{
    if (m_cursor == 0)
        return;
    // Moving first is enough: the text left of the new position is not touched by the erase, so
    // its measured width stays right. The character to remove then sits at m_cursor.
    SetCursor(m_cursor - 1);
    std::u32string text = KeyBoardToUtf32(m_input);
    if (m_cursor < text.size())
        text.erase(m_cursor, 1);
    SetInputFromUtf32(text);
}

// Leaves the cursor to the caller, which puts it at the end through m_chars.
void CKeyBoard::LoadHistoryEntry(const std::string& entry)
{
    m_input = entry;
    m_chars = uint32_t(KeyBoardToUtf32(entry).size());
}

void CKeyBoard::PasteClipboard()
{
    const char* clip = Skel_GetClipboardText();
    // These two words from the clipboard call are taken as no text, so a clipboard holding just
    // one of them pastes nothing.
    if (!clip || !strcmp(clip, "nullstr") || !strcmp(clip, "null"))
        return;
    const std::string_view bounded(clip, strnlen(clip, kKeyBoardClipboardMax));
    std::u32string text = KeyBoardToUtf32(m_input);
    // The paste goes in after the cursor, which does not move; the text before it is unchanged, so
    // m_cursorX still holds.
    text.insert(std::min<size_t>(m_cursor, text.size()), KeyBoardToUtf32(bounded));
    if (text.size() > kKeyBoardMaxChars)
        text.resize(kKeyBoardMaxChars);
    SetInputFromUtf32(text);
}

// With a history of c, b, a (newest first) two calls show c, then b, and leave m_historyPos at 2.
// HistoryNewer then goes back to c, and once more to an empty line. At the oldest entry the call
// does nothing.
void CKeyBoard::HistoryOlder()
{
    if (m_historyPos >= m_history.size())
        return;
    LoadHistoryEntry(m_history[m_historyPos]);
    SetCursor(m_chars);
    ++m_historyPos;
}

void CKeyBoard::HistoryNewer()
{
    if (m_historyPos == 0)
        return;
    --m_historyPos;
    if (m_historyPos == 0) {
        // A line that was being typed before the history was entered is not kept, so stepping out
        // of it gives an empty one.
        ClearInput();
        return;
    }
    LoadHistoryEntry(m_history[m_historyPos - 1]);
    SetCursor(m_chars);
}

// On an empty line this closes the keyboard. Otherwise it sends the line, stores it at the front
// of the history and leaves the keyboard open for the next one.
void CKeyBoard::Enter()
{
    if (m_input.empty()) {
        Close();
        return;
    }
    // Characters with no Windows-1251 form (only a paste brings them) are not sent.
    std::string cp1251;
    if (!ConvertUtf8ToCp1251(m_input, &cp1251))
        cp1251.clear();
    // Windows-1251 has one byte per character, so the cut cannot split one.
    if (cp1251.size() > 999)
        cp1251.resize(999);
    // Copied before the callback runs, so the history gets the line as it was typed whatever the
    // callback does to m_input.
    const std::string line = m_input;
    if (m_submit && !cp1251.empty())
        m_submit(cp1251.c_str());
    // The oldest entry goes first, so the insert below never takes the history over
    // kKeyBoardMaxHistory.
    if (m_history.size() >= kKeyBoardMaxHistory)
        m_history.pop_back();
    m_history.insert(m_history.begin(), line);
    m_historyPos = 0;
    Chat_ResetScroll();
    ClearInput();
}

// ---- 4. Layouts ----

namespace {

struct KeyBoardRowSpec {
    float firstX;  // in units of the key width, plus the inset unless noInset
    bool noInset;
    std::vector<const char*> keys;  // "a/A", or a single character; "\x01" shift etc.
};

const char* const kLabelShift = "\x01";
const char* const kKeyBack = "\x02";
const char* const kKeyLang = "\x03";
const char* const kKeySpaceLabel = "\x04";
const char* const kKeyEnterLabel = "\x05";

}  // namespace

// Sets the panel's measures, builds the keys of all three layouts and subscribes to touch events.
// Calling it again starts afresh: input, history and the held key are dropped. A width or height
// that is not positive is replaced by the engine's screen size, or 640 x 480 before that is known.
void CKeyBoard::Initialise(float width, float height, float inset)
{
    if (width <= 0 || height <= 0) {
        width = float(SkelGlobals.width > 0 ? SkelGlobals.width : 640);
        height = float(SkelGlobals.height > 0 ? SkelGlobals.height : 480);
    }
    m_screenW = width;
    m_screenH = height;
    m_inset = inset;
    m_panelY = float(double(height) * 0.44999999999999996);
    m_width = width - 2 * inset;
    m_height = height * 0.55f;
    // Five rows: the input line is row 0, the keys are rows 1 to 4. On a 480-pixel screen the
    // panel starts at 216, a row is 52.8 high and the first key row starts at 268.8.
    m_rowHeight = m_height / 5;
    m_fontSize = height * 31.12f / 480.0f;
    m_open = m_closing = false;
    m_layout = m_shift = 0;
    m_pressed = nullptr;
    m_touchX = m_touchY = 0;
    m_prevState = 1;
    m_touchSlot = -1;
    m_fadeTime = KeyBoardNow();
    m_firstTap = m_secondTap = false;
    m_cursorShown = true;
    m_blinkStarted = false;

    m_keys.clear();
    for (auto& row : m_rows)
        row.clear();
    // Key widths for rows of ten and of eleven keys.
    const float u = m_width / 10, v = m_width / 11;
    const std::vector<const char*> bottom = {"/", ",", kKeyLang, kKeySpaceLabel, "?", "!", kKeyEnterLabel};
    const std::vector<KeyBoardRowSpec> layouts[3] = {
        {{0, false, {"q/Q", "w/W", "e/E", "r/R", "t/T", "y/Y", "u/U", "i/I", "o/O", "p/P"}},
         {0.5f, true, {"a/A", "s/S", "d/D", "f/F", "g/G", "h/H", "j/J", "k/K", "l/L"}},
         {0, false, {kLabelShift, "z/Z", "x/X", "c/C", "v/V", "b/B", "n/N", "m/M", kKeyBack}},
         {0, false, bottom}},
        {{0, false, {"й/Й", "ц/Ц", "у/У", "к/К", "е/Е", "н/Н", "г/Г", "ш/Ш", "щ/Щ", "з/З", "х/Х"}},
         {0, false, {"ф/Ф", "ы/Ы", "в/В", "а/А", "п/П", "р/Р", "о/О", "л/Л", "д/Д", "ж/Ж", "э/Э"}},
         {0, false, {kLabelShift, "я/Я", "ч/Ч", "с/С", "м/М", "и/И", "т/Т", "ь/Ь", "б/Б", "ю/Ю", kKeyBack}},
         {0, false, bottom}},
        {{0, false, {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}},
         {0, false, {"@", "#", "$", "%", "\"", "*", "(", ")", "-", "_"}},
         {0, false, {".", ":", ";", "+", "=", "<", ">", "[", "]", kKeyBack}},
         {0, false, bottom}},
    };
    // 35 + 40 + 37 keys, so the vector does not reallocate while it is filled.
    m_keys.reserve(112);
    for (int layout = 0; layout < 3; ++layout) {
        for (int row = 1; row <= 4; ++row) {
            const KeyBoardRowSpec& spec = layouts[layout][size_t(row - 1)];
            // The second layout has eleven keys in its first three rows; its bottom row is the
            // shared one of ten units.
            const float unit = (layout == 1 && row <= 3) ? v : u;
            float x = spec.firstX * unit + (spec.noInset ? 0 : inset);
            const float y = m_panelY + float(row) * m_rowHeight;
            for (const char* label : spec.keys) {
                KeyBoardKey key = {};
                // Pointers are compared, not text, so a special key must be listed through its
                // constant above; an equal string literal need not match.
                key.kind = label == kLabelShift ? kKeyShift : label == kKeyBack ? kKeyBackspace
                           : label == kKeyLang ? kKeyLanguage : label == kKeySpaceLabel ? kKeySpace
                           : label == kKeyEnterLabel ? kKeyEnter : kKeyCharacter;
                key.width = unit;
                // The wider keys fill the row to ten units: 1.5 + 7 + 1.5. The bottom row gets
                // there with the space bar: 3 + 4 + 3.
                if (layout == 0 && row == 3 && (key.kind == kKeyShift || key.kind == kKeyBackspace))
                    key.width = 1.5f * u;
                if (key.kind == kKeySpace)
                    key.width = 4 * u;
                key.x = x;
                key.y = y;
                key.textX = x + (key.kind == kKeyLanguage ? 0.2f : 0.4f) * key.width;
                key.textY = y + 0.2f * m_rowHeight;
                if (key.kind == kKeySpace) {
                    // A real space as the label lets TypeKey insert it like any character. The
                    // other special keys keep empty labels from the zeroed key.
                    strcpy(key.labels[0], " ");
                    strcpy(key.labels[1], " ");
                } else if (key.kind == kKeyCharacter) {
                    const char* slash = strchr(label, '/');
                    // The key "/" begins with the slash, so it is not split and types "/" with and
                    // without shift.
                    if (slash && slash != label) {
                        const size_t n = size_t(slash - label);
                        memcpy(key.labels[0], label, n);
                        snprintf(key.labels[1], sizeof key.labels[1], "%s", slash + 1);
                    } else {
                        snprintf(key.labels[0], sizeof key.labels[0], "%s", label);
                        snprintf(key.labels[1], sizeof key.labels[1], "%s", label);
                    }
                }
                m_rows[layout * 4 + row - 1].push_back(m_keys.size());
                m_keys.push_back(key);
                x += key.width;
            }
        }
    }
    // The history buttons above the panel's right half: older (up arrow), then newer.
    KeyBoardWidgets& widgets = KeyBoardWidgets_Get();
    // On a 640 x 480 screen without inset the buttons are 64 wide at x = 462 and 549, with their
    // top at about 159 and a small gap above the panel.
    const float buttonY = m_panelY - m_rowHeight - 0.08f * m_rowHeight;
    widgets.PlaceHistoryButton(kKeyBoardOlderButton, m_width * 0.5f + m_width / 4.5f, buttonY, m_width / 10,
                               m_rowHeight, 1);
    widgets.PlaceHistoryButton(kKeyBoardNewerButton, m_width * 0.5f + m_width / 2.8f, buttonY, m_width / 10,
                               m_rowHeight, 0);
    widgets.SetWidgetEnabled(kKeyBoardOlderButton, false);
    widgets.SetWidgetEnabled(kKeyBoardNewerButton, false);

    m_history.clear();
    m_history.reserve(255);
    m_input.reserve(255);
    ClearInput();
    m_historyPos = 0;
    m_touchSubscription = util::evt::Dispatcher::Instance()->Subscribe<util::evt::TouchEvent>(
        [](const util::evt::TouchEvent& event) { OnTouchEvent(event.kind, event.touchIndex); });
}

void CKeyBoard::Shutdown() { m_touchSubscription.reset(); }

void CKeyBoard::OnTouchEvent(int16_t kind, int32_t touchSlot)
{
    // Reacts only when the followed finger is taken elsewhere. The test for a negative slot keeps
    // an event with -1 from matching "no finger".
    if (kind != util::evt::TouchEvent::kTouchTaken || touchSlot < 0 || touchSlot != m_touchSlot)
        return;
    Skel_ResetTouch(m_touchSlot);
    m_touchSlot = -1;
    // Cleared without Act, so the key under a finger that was taken away types nothing.
    m_pressed = nullptr;
}

// Rows count from 1, as the input line is row 0; other values give an empty list. The pointers
// lead into m_keys and last only until it is rebuilt.
std::vector<const KeyBoardKey*> CKeyBoard::RowKeys(int32_t layout, int32_t row)
{
    std::vector<const KeyBoardKey*> keys;
    if (layout < 0 || layout > 2 || row < 1 || row > 4)
        return keys;
    for (size_t i : m_rows[layout * 4 + row - 1])
        keys.push_back(&m_keys[i]);
    return keys;
}

// ---- 5. Opening, closing and touches ----

void CKeyBoard::Open()
{
    RenderOptions::overlay2d = true;
    KeyBoardWidgets_Get().ReleaseAllWidgetTouches();
    m_prevState = 1;
    m_fadeTime = KeyBoardNow();
    m_historyPos = 0;
    m_shift = 0;
    m_pressed = nullptr;
    m_submit = ChatInput_Submit;
    m_open = true;
    KeyBoardWidgets_Get().HideTouchWidgets();
    // A line left unsent at closing is gone when the keyboard opens again. The layout is not reset
    // here, only shift.
    ClearInput();
}

// Input stops at once, while Draw carries on until the fade has run. The held finger is released
// without acting its key.
void CKeyBoard::Close()
{
    m_fadeTime = KeyBoardNow();
    m_open = false;
    m_closing = true;
    if (m_touchSlot >= 0) {
        Skel_ResetTouch(m_touchSlot);
        m_touchSlot = -1;
    }
    m_pressed = nullptr;
    KeyBoardWidgets_Get().ShowTouchWidgets();
}

void CKeyBoard::DropTouch()
{
    if (m_touchSlot >= 0)
        Skel_ResetTouch(m_touchSlot);
    m_pressed = nullptr;
    m_touchSlot = -1;
}

void CKeyBoard::Act(const KeyBoardKey* key)
{
    if (!key)
        return;
    switch (key->kind) {
    case kKeyCharacter:
    case kKeySpace:
        TypeKey(*key);
        break;
    case kKeyShift:
        // Shift stays on until pressed again or until the layout changes; typing does not clear
        // it.
        m_shift = 1 - m_shift;
        break;
    case kKeyBackspace:
        Backspace();
        break;
    case kKeyLanguage:
        m_layout = m_layout >= 2 ? 0 : m_layout + 1;
        m_shift = 0;
        break;
    case kKeyEnter:
        Enter();
        break;
    default:
        break;
    }
}

// Follows one finger: while it is down the key beneath is only marked, and letting go acts it, so
// a finger can slide to another key before it types. A finger that slides off the keys marks
// nothing.
void CKeyBoard::ProcessKeys()
{
    if (m_touchSlot < 0) {
        m_touchSlot = Skel_GetFirstUnhandledTouch();
        if (m_touchSlot < 0)
            return;
    }
    // A second finger acts the first one's key at once and takes over.
    for (int s = 2; s >= m_touchSlot; --s) {
        if (s == m_touchSlot || Skel_IsTouchHandled(s) || !Skel_IsTouchActive(s))
            continue;
        const KeyBoardKey* key = m_pressed;
        // The old finger is released and m_pressed cleared before Act, since Act may close the
        // keyboard, and Close then has to release the new finger. With slot 0 on "a" and a finger
        // landing in slot 1, "a" is typed and slot 1 is followed from here on.
        Skel_ResetTouch(m_touchSlot);
        m_pressed = nullptr;
        m_touchSlot = s;
        Act(key);
        // Enter on an empty line closes the keyboard, and Close has already dropped the new slot.
        if (!m_open)
            return;
        break;
    }
    const int state = Skel_GetTouchState(m_touchSlot);
    if (state == kTouchPressed || state == kTouchMoved) {
        Skel_SetTouchHandled(m_touchSlot);
        int x = 0, y = 0;
        Skel_GetTouch(m_touchSlot, &x, &y);
        // Stored before the finger may be dropped below, because Draw uses the position to place
        // the cursor on the input line.
        m_touchX = x;
        m_touchY = y;
        // On a 480-pixel screen this lets go of fingers down to y = 264, just above the first key
        // row at 268.8.
        if (float(y) <= m_height) {
            DropTouch();
            return;
        }
        // Rounds down to the row: y = 300 on a 480-pixel screen gives 84 / 52.8 = 1.59, so row 1.
        // On a shared edge of two keys the left one wins, as the search stops at the first hit.
        const int n = int((float(y) - m_panelY) / m_rowHeight);
        m_pressed = nullptr;
        if (n >= 1 && n <= 4)
            for (const KeyBoardKey* key : RowKeys(m_layout, n))
                if (float(x) >= key->x && float(x) <= key->x + key->width) {
                    m_pressed = key;
                    break;
                }
        return;
    }
    // Any other state counts as letting go. The key is copied first because DropTouch clears
    // m_pressed.
    const KeyBoardKey* key = m_pressed;
    DropTouch();
    Act(key);
}

// One step per frame. Closed, it only waits for the chat widget; open, it looks at slot 0 for
// closing and the double tap, then lets ProcessKeys handle the keys. It should run before Draw,
// which reads the touch position left here.
void CKeyBoard::Process()
{
    PlayerServices& services = PlayerServices_Get();
    if (!m_open) {
        const ChatLogView& chat = Chat_View();
        if (!services.WidgetWasPressed(4) || chat.suppressed || !chat.enabled)
            return;
        Open();
        ProcessKeys();
        return;
    }
    m_touchX = m_touchY = 0;
    int x = 0, y = 0;
    Skel_GetTouch(0, &x, &y);
    const int state = Skel_GetTouchState(0);
    const uint32_t now = KeyBoardNow();
    // The history buttons take their fingers first (they act when drawn).
    KeyBoardWidgets& widgets = KeyBoardWidgets_Get();
    // The buttons are enabled only around their update here and their drawing in Draw, and are
    // disabled the rest of the time.
    for (int32_t slot : {kKeyBoardOlderButton, kKeyBoardNewerButton}) {
        widgets.SetWidgetEnabled(slot, true);
        widgets.UpdateWidget(slot);
        widgets.SetWidgetEnabled(slot, false);
    }
    // The buttons lie above the panel, where a release would otherwise close the keyboard.
    const bool onButton =
        widgets.WidgetWasPressed(kKeyBoardOlderButton) || widgets.WidgetWasPressed(kKeyBoardNewerButton);
    const ChatLogView& chat = Chat_View();
    // Released between the chat area and the panel, not on a history button: closes.
    if (state == kTouchNotTouching && (m_prevState == kTouchPressed || m_prevState == kTouchMoved) &&
        float(y) >= chat.top + chat.areaHeight && float(y) <= m_panelY && !onButton)
        Close();
    else if (services.WidgetWasPressed(4))
        Close();
    const bool onInput = float(x) >= 0 && float(x) <= m_width && float(y) >= m_panelY &&
                         float(y) <= m_panelY + m_rowHeight;
    if (state == kTouchPressed && onInput) {
        // A paste needs press, release and press on the input line, each step within 150 ms of the
        // last: press at 1000, release at 1100, press at 1200 pastes. A release at 1200 comes too
        // late and clears both flags.
        if (m_secondTap && now - m_tapTime <= kKeyBoardTapMs) {
            PasteClipboard();
            m_firstTap = m_secondTap = false;
        } else {
            m_firstTap = true;
            m_tapTime = now;
        }
    }
    m_prevState = state;
    if (state == kTouchNotTouching) {
        if (now - m_tapTime <= kKeyBoardTapMs && m_firstTap && !m_secondTap) {
            m_secondTap = true;
            // The clock restarts at the release, so the second press has its own 150 ms.
            m_tapTime = now;
        } else if (now - m_tapTime >= kKeyBoardTapMs) {
            m_firstTap = m_secondTap = false;
        }
    }
    // Close may have run above; a closed keyboard must not pick up a finger again.
    if (m_open)
        ProcessKeys();
}

// ---- 6. Drawing ----

void CKeyBoard::Draw()
{
    if (!m_open && !m_closing)
        return;
    KeyBoardWidgets& widgets = KeyBoardWidgets_Get();
    for (int32_t slot : {kKeyBoardOlderButton, kKeyBoardNewerButton})
        widgets.SetWidgetEnabled(slot, true);
    widgets.DrawWidget(kKeyBoardOlderButton);
    widgets.DrawWidget(kKeyBoardNewerButton);
    for (int32_t slot : {kKeyBoardOlderButton, kKeyBoardNewerButton})
        widgets.SetWidgetEnabled(slot, false);
    // A press acts once: nothing updates the buttons again while the panel fades out.
    if (m_open && widgets.WidgetWasPressed(kKeyBoardOlderButton))
        HistoryOlder();
    if (m_open && widgets.WidgetWasPressed(kKeyBoardNewerButton))
        HistoryNewer();

    const uint32_t now = KeyBoardNow();
    // The unsigned difference stays right when the millisecond counter wraps around.
    const float t = float(now - m_fadeTime) / float(kKeyBoardFadeMs);
    float f;
    if (m_closing) {
        f = 1 - t;
        if (f < 0) {
            // The last frame is still drawn, with alpha 0; the next call returns at the top.
            m_closing = false;
            f = 0;
        }
    } else {
        f = t > 1 ? 1 : t;
    }
    // Halfway through a fade, at 50 ms, the keys have alpha 127 and the panel 88. The panel never
    // gets past 176, so the view shows through it.
    const int alpha = int(f * 255), panelAlpha = int(f * 176);
    // Red in the low byte, as the overlay expects: (245, 145, 50, 255) becomes 0xFF3291F5.
    const auto pack = [](int r, int g, int b, int a) {
        return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    };
    ImGuiOverlay_AddRectFilled(0, m_panelY, m_screenW, m_screenH, pack(0, 0, 0, panelAlpha));
    const float white[4] = {1, 1, 1, float(alpha) / 255.0f};
    const float textX = 0.02f * m_width + 2 * m_inset, textY = m_panelY * 1.05f;
    ImGuiOverlay_AddText(textX, textY, white, false, m_fontSize, m_input.c_str());

    // Cursor: placed by a touch on the input line, blinking.
    if (!m_blinkStarted) {
        m_blinkTime = now;
        m_blinkStarted = true;
    }
    if (now - m_blinkTime > 500) {
        m_cursorShown = !m_cursorShown;
        m_blinkTime = now;
    }
    // Process zeroes the position, and 0 lies above the panel, so without a touch on the input
    // line the cursor stays put.
    if (m_open && float(m_touchY) >= m_panelY && float(m_touchY) <= m_panelY + m_rowHeight) {
        float whole = 0;
        ImGuiOverlay_CalcTextSize(m_input.c_str(), m_fontSize, &whole, nullptr);
        const float tx = float(m_touchX) - 2 * m_inset;
        // The index is the touch's share of the text's width, not a search by character: 10
        // characters 200 pixels wide, touched 90 pixels in, give 4.5 and so index 4. The test for
        // whole <= 0 also keeps the division from a zero width.
        if (float(m_touchX) >= whole + 2 * m_inset || whole <= 0)
            SetCursor(m_chars);
        else
            SetCursor(tx <= 0 ? 0 : uint32_t(tx / whole * float(m_chars)));
    }
    // The screen width cancels out of the bar's width, leaving 3 pixels per 480 of screen height:
    // 4.5 on 1280 x 720.
    if (m_cursorShown)
        ImGuiOverlay_AddRectFilled(textX + m_cursorX, textY, textX + m_cursorX + 3 * m_screenW / 640.0f * 1.3333334f /
                                                                                    (m_screenW / m_screenH),
                                   textY + m_screenH * 30.0f / 480.0f, pack(255, 255, 255, alpha));
    const uint32_t orange = pack(245, 145, 50, alpha), grey = pack(134, 136, 138, alpha);
    // A one-pixel line between the input line and the first key row.
    ImGuiOverlay_AddRectFilled(0, m_panelY + m_rowHeight, m_width + m_inset, m_panelY + m_rowHeight + 1, orange);
    for (int row = 1; row <= 4; ++row)
        for (const KeyBoardKey* key : RowKeys(m_layout, row)) {
            const float w = key->width, h = m_rowHeight, x = key->x, y = key->y;
            // The space bar is left out because its own bar turns orange below.
            if (key == m_pressed && key->kind != kKeySpace)
                ImGuiOverlay_AddRectFilled(x, y, x + w, y + h, orange);
            switch (key->kind) {
            case kKeyCharacter:
                ImGuiOverlay_AddText(key->textX, key->textY, white, false, m_fontSize, key->labels[m_shift ? 1 : 0]);
                break;
            case kKeyShift:
                ImGuiOverlay_AddRectFilled(x + 0.44f * w, y + 0.5f * h - 1, x + 0.56f * w, y + 0.68f * h,
                                           m_shift ? pack(245, 145, 50, 255) : grey);
                ImGuiOverlay_AddTriangleFilled(x + 0.37f * w, y + 0.5f * h, x + 0.5f * w, y + 0.25f * h,
                                               x + 0.63f * w, y + 0.5f * h, m_shift ? pack(245, 145, 50, 255) : grey);
                break;
            case kKeyBackspace:
            {
                // A box with its point to the left; the corners must follow the outline in order,
                // as the convex fill requires.
                const float points[10] = {x + 0.35f * w, y + 0.5f * h,  x + 0.45f * w, y + 0.25f * h,
                                          x + 0.65f * w, y + 0.25f * h, x + 0.65f * w, y + 0.65f * h,
                                          x + 0.45f * w, y + 0.65f * h};
                ImGuiOverlay_AddConvexPolyFilled(points, 5, grey);
            }
                break;
            case kKeyLanguage:
                ImGuiOverlay_AddText(key->textX, key->textY, white, false, m_fontSize, "lang");
                break;
            case kKeySpace:
                ImGuiOverlay_AddRectFilled(x + 0.07f * w, y + 0.3f * h, x + 0.93f * w, y + 0.7f * h,
                                           key == m_pressed ? orange : grey);
                break;
            case kKeyEnter:
                ImGuiOverlay_AddTriangleFilled(x + 0.3f * w, y + 0.25f * h, x + 0.3f * w, y + 0.75f * h,
                                               x + 0.7f * w, y + 0.5f * h, grey);
                break;
            default:
                break;
            }
        }
}
