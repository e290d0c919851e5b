// The chat log.
//  1. Store and view state
//  2. Layout of the area
//  3. Adding lines (tags, encoding, run offsets)
//  4. Scrolling and drawing
//  5. The game's steps

#include "hud/ChatLog.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string_view>

#include "hud/ColourTags.h"
#include "hud/Hud.h"
#include "hud/ImGuiOverlay.h"
#include "platform/foundation/EmojiText.h"
#include "src/core/DebugLog.h"
#include "src/core/PauseMenu.h"
#include "src/core/PlayerServices.h"
#include "src/skel/apple/MainThread.h"
#include "transport/Cp1251Text.h"

namespace {

// ---- 1. Store and view state ----

// A stored line and, made when it is first drawn past the line end, its runs as drawn there:
// cut at a character with an ellipsis.
struct ChatStoredLine {
    std::vector<ChatSegment> segments;
    float cutAt = -1;      // the room (pixels from the chat's left) and font size `drawn` is for
    float cutSize = 0;
    std::vector<ChatSegment> drawn;
};
// Newest line first; at most kChatMaxLines.
std::deque<ChatStoredLine> gChatLines;
ChatLogView gChatView;
ChatWidgetRect gChatWidget;
float gChatScreenHeight = 480.0f;

// A converted run is cut to this many characters.
constexpr size_t kChatMaxConvertedChars = 433;
constexpr uint32_t kChatSystemColour = 0xbebebeffu;
constexpr uint32_t kChatScrollBarColour = 0xff0000aau;  // red, alpha 170, red in the low byte
constexpr int32_t kChatWidget = 4;                         // the touch layout's "chat" control
constexpr int32_t kChatMenuWidget = 12;                    // the touch layout's "menu" button

uint32_t PackChatColour(const float c[4])
{
    auto byte = [](float f) { return uint32_t(f <= 0 ? 0 : f >= 1 ? 255 : int(f * 255.0f + 0.5f)); };
    return byte(c[0]) | byte(c[1]) << 8 | byte(c[2]) << 16 | byte(c[3]) << 24;
}

bool HasChatControlCharacter(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p < 32)
            return true;
    return false;
}

// The first `limit` UTF-8 characters of text.
std::string CutChatCharacters(std::string text, size_t limit)
{
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && chars++ == limit)
            return text.substr(0, i);
    return text;
}

}  // namespace

ChatLogView& Chat_View() { return gChatView; }

// ---- 2. Layout of the area ----

void Chat_SetWidgetRect(const ChatWidgetRect& rect, float screenHeight)
{
    gChatWidget = rect;
    gChatScreenHeight = screenHeight > 0 ? screenHeight : 480.0f;
}

static void ChatApplyLayout()
{
    gChatView.left = gChatWidget.x;
    gChatView.top = gChatView.lineHeight + gChatWidget.y;
    gChatView.lineEnd = gChatWidget.lineEnd;
    gChatView.visibleLines = gChatView.lineHeight > 0 ? int32_t(gChatWidget.height / gChatView.lineHeight) - 2 : 0;
    gChatView.areaHeight = gChatView.lineHeight * float(gChatView.visibleLines);
    gChatView.scrollOffset = 0;
    gChatView.dragging = false;
    gChatView.lastDragY = 0;
    gChatView.suppressed = false;
}

// The line height (and font size): 14 units of a 480-pixel screen, but never below the HUD
// panel texts' least size, which shrinks with a screen lower than 360 pixels.
void Chat_Initialise()
{
    const float h = gChatScreenHeight;
    gChatView.lineHeight = std::fmax(h * 14.0f / 480.0f, Hud_LeastPanelTextSize(h));
    ChatApplyLayout();
}

void Chat_UpdateLayout() { ChatApplyLayout(); }

void Chat_Clear()
{
    gChatLines.clear();
    gChatView = ChatLogView();
}

// ---- 3. Adding lines ----

bool IsValidUtf8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    auto cont = [](unsigned char c) { return c >= 0x80 && c <= 0xBF; };
    while (*p) {
        const unsigned char c = *p;
        size_t more = 0;
        bool ok = true;
        if ((c >= 0x20 && c <= 0x7E) || c == '\t' || c == '\n' || c == '\r')
            more = 0;
        else if (c >= 0xC2 && c <= 0xDF)
            more = 1, ok = cont(p[1]);
        else if (c == 0xE0)
            more = 2, ok = p[1] >= 0xA0 && p[1] <= 0xBF && cont(p[2]);
        else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
            more = 2, ok = cont(p[1]) && cont(p[2]);
        else if (c == 0xED)
            more = 2, ok = p[1] >= 0x80 && p[1] <= 0x9F && cont(p[2]);
        else if (c == 0xF0)
            more = 3, ok = p[1] >= 0x90 && p[1] <= 0xBF && cont(p[2]) && cont(p[3]);
        else if (c >= 0xF1 && c <= 0xF3)
            more = 3, ok = cont(p[1]) && cont(p[2]) && cont(p[3]);
        else if (c == 0xF4)
            more = 3, ok = p[1] >= 0x80 && p[1] <= 0x8F && cont(p[2]) && cont(p[3]);
        else
            return false;
        // The && chains above stop at the terminator (it is no continuation byte).
        if (!ok)
            return false;
        p += 1 + more;
    }
    return true;
}

void Chat_AddLine(const char* text, uint32_t colour)
{
    if (!text)
        text = "";
    if (gChatLines.size() >= size_t(kChatMaxLines))
        gChatLines.pop_back();

    float current[4] = {float((colour >> 24) & 0xFF) / 255.0f, float((colour >> 16) & 0xFF) / 255.0f,
                        float((colour >> 8) & 0xFF) / 255.0f, 1.0f};
    const float fontSize = gChatView.lineHeight > 0 ? gChatView.lineHeight : 14.0f;
    std::vector<ChatSegment> line;
    float x = 0;
    auto emit = [&](std::string run, bool measure) {
        if (!IsValidUtf8(run.c_str()))
            run = CutChatCharacters(ConvertCp1251ToUtf8(run), kChatMaxConvertedChars);
        if (measure) {
            float w = 0;
            ImGuiOverlay_CalcTextSize(run.c_str(), fontSize, &w, nullptr);
            line.push_back({std::move(run), PackChatColour(current), x});
            x += w;
        } else {
            line.push_back({std::move(run), PackChatColour(current), x});
        }
    };

    // The one scanner with the overlay's rules: bytes, "}" required, leading digits.
    const std::vector<ColourTags::Segment> parts = ColourTags::Split(text, ColourTags::kOverlayRules);
    for (size_t i = 0; i < parts.size(); ++i) {
        const ColourTags::Segment& part = parts[i];
        if (part.afterTag) {
            float parsed[4] = {0, 0, 0, 0};
            ImGuiOverlay_ParseHexColour(part.tagText.c_str(), parsed);
            std::memcpy(current, parsed, sizeof current);
        }
        const bool last = i + 1 == parts.size();
        // A tag at the very end emits nothing after it; text between tags is a run.
        if (part.text.empty() && part.afterTag && last)
            break;
        if (part.text.empty() && part.afterTag)
            continue;
        emit(part.text, !last);
    }
    if (parts.empty())
        emit(std::string(), false);
    // The console shows chat too (the client's log filter keeps these lines).
    std::string plain;
    for (const ChatSegment& s : line)
        plain += s.text;
    DebugLog("[Debug]: chat: %s\n", plain.c_str());
    ChatStoredLine stored;
    stored.segments = std::move(line);
    gChatLines.push_front(std::move(stored));
}

void Chat_AddMessage(uint32_t colour, const char* text)
{
    if (!text || HasChatControlCharacter(text))
        return;
    Chat_AddLine(text, colour);
}

void Chat_AddDebugMessage(const char* format, ...)
{
    gChatView.enabled = true;
    char buffer[512];
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    if (HasChatControlCharacter(buffer))
        return;
    Chat_AddLine(buffer, kChatSystemColour);
}

std::vector<std::vector<ChatSegment>> Chat_Lines()
{
    std::vector<std::vector<ChatSegment>> lines;
    lines.reserve(gChatLines.size());
    for (const ChatStoredLine& line : gChatLines)
        lines.push_back(line.segments);
    return lines;
}
int32_t Chat_LineCount() { return int32_t(gChatLines.size()); }

// ---- 4. Scrolling and drawing ----

void Chat_ResetScroll() { gChatView.scrollOffset = 0; }

void Chat_ProcessTouchScroll(bool down, bool began, float y)
{
    if (!gChatView.enabled || gChatView.suppressed)
        return;
    if (!down) {
        gChatView.dragging = false;
        return;
    }
    if (began) {
        gChatView.lastDragY = y;
        gChatView.dragging = true;
        return;
    }
    const float moved = y - gChatView.lastDragY;
    if (!gChatView.dragging || (moved < 10.0f && moved > -10.0f))
        return;
    int64_t offset = int64_t(gChatView.scrollOffset) + (moved > 0 ? 1 : -1);
    const int64_t most = std::max<int64_t>(0, int64_t(gChatLines.size()) - gChatView.visibleLines);
    gChatView.scrollOffset = uint32_t(offset < 0 ? 0 : offset > most ? most : offset);
    gChatView.lastDragY = y;
}

namespace {

float ChatTextWidth(const std::string& text, float size)
{
    float w = 0;
    ImGuiOverlay_CalcTextSize(text.c_str(), size, &w, nullptr);
    return w;
}

// The line's runs as drawn within `room` pixels of the chat's left: whole when they fit,
// else the run reaching past cut at a character (the overlay's marks counted as one) with
// "…" after it, and the runs after it left out.
const std::vector<ChatSegment>& ChatDrawnRuns(ChatStoredLine& line, float room, float size)
{
    if (room <= 0 || line.segments.empty())
        return line.segments;
    if (line.cutAt == room && line.cutSize == size)
        return line.drawn;
    line.cutAt = room;
    line.cutSize = size;
    line.drawn.clear();
    static const std::string kEllipsis = "\xE2\x80\xA6";
    const ChatSegment& last = line.segments.back();
    if (last.x + ChatTextWidth(last.text, size) <= room) {
        line.drawn = line.segments;
        return line.drawn;
    }
    const float ellipsis = ChatTextWidth(kEllipsis, size);
    for (size_t i = 0; i < line.segments.size(); ++i) {
        const ChatSegment& s = line.segments[i];
        const bool lastRun = i + 1 == line.segments.size();
        const float end = lastRun ? s.x + ChatTextWidth(s.text, size) : line.segments[i + 1].x;
        if (end + (lastRun ? 0.0f : ellipsis) <= room) {
            line.drawn.push_back(s);
            continue;
        }
        // The longest start of the run that leaves room for the ellipsis, at a character.
        const std::string text = foundation::WithEmojiMarks(s.text, "\xEF\xBF\xBD");
        std::vector<size_t> ends;
        for (size_t k = 1; k <= text.size(); ++k)
            if (k == text.size() || (static_cast<unsigned char>(text[k]) & 0xC0) != 0x80)
                ends.push_back(k);
        size_t lo = 0, hi = ends.size();  // ends[0, lo) fit
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (s.x + ChatTextWidth(text.substr(0, ends[mid]), size) + ellipsis <= room)
                lo = mid + 1;
            else
                hi = mid;
        }
        std::string cut = lo > 0 ? text.substr(0, ends[lo - 1]) : std::string();
        while (!cut.empty() && cut.back() == ' ')
            cut.pop_back();
        line.drawn.push_back({cut + kEllipsis, s.colour, s.x});
        break;
    }
    return line.drawn;
}

}  // namespace

void Chat_Draw()
{
    if (!gChatView.shown || !gChatView.enabled)
        return;
    const ChatLogView& v = gChatView;
    if (v.scrollOffset != 0 && int32_t(gChatLines.size()) > v.visibleLines) {
        const float sw = ImGuiOverlay_ScreenWidth(), sh = ImGuiOverlay_ScreenHeight();
        const float w = 6.0f * sw / 640.0f, h = 35.0f * sh / 480.0f;
        const float y1 = v.top + v.areaHeight -
                         (v.areaHeight - h) * float(v.scrollOffset) / float(int32_t(gChatLines.size()) - v.visibleLines);
        ImGuiOverlay_AddRectFilled(v.left - 1.45f * w, y1 - h, v.left - 0.45f * w, y1, kChatScrollBarColour);
    }
    if (v.visibleLines <= 0)
        return;
    float y = v.top + v.areaHeight - v.lineHeight;
    for (size_t i = v.scrollOffset; i < gChatLines.size() && y >= v.top; ++i, y -= v.lineHeight) {
        for (const ChatSegment& s : ChatDrawnRuns(gChatLines[i], v.lineEnd - v.left, v.lineHeight)) {
            const float c[4] = {float(s.colour & 0xFF) / 255.0f, float((s.colour >> 8) & 0xFF) / 255.0f,
                                float((s.colour >> 16) & 0xFF) / 255.0f, float(s.colour >> 24) / 255.0f};
            ImGuiOverlay_AddText(v.left + s.x, y, c, true, v.lineHeight, s.text.c_str());
        }
    }
}

// ---- 5. The game's steps ----

// The chat area is placed at the touch layout's chat widget (4) and sized by the layout's
// entry 4, so a rescale in the layout editor leaves it as it is. Without the widget (no
// layout yet, or a layout without that control) it is the top left of the screen: half the
// width, a third of the height.
static void ChatUseLayoutWidget()
{
    const float w = float(SkelGlobals.width > 0 ? SkelGlobals.width : 640);
    const float h = float(SkelGlobals.height > 0 ? SkelGlobals.height : 480);
    ChatWidgetRect rect{w * 40.0f / 640.0f, h * 8.0f / 480.0f, w * 0.5f, h / 3.0f};
    PlayerServices& services = PlayerServices_Get();
    if (services.WidgetGetRect(kChatWidget, &rect.x, &rect.y, &rect.width, &rect.height))
        services.TouchLayoutSize(kChatWidget, &rect.width, &rect.height);
    // The lines end at the screen's right edge, or at the menu button in the corner when it
    // stands right of where they start: a longer line is cut there.
    rect.lineEnd = w;
    float mx = 0, my = 0, mw = 0, mh = 0;
    if (services.WidgetGetRect(kChatMenuWidget, &mx, &my, &mw, &mh) && mx > rect.x && mw > 0)
        rect.lineEnd = std::fmin(rect.lineEnd, mx);
    Chat_SetWidgetRect(rect, h);
}

void ChatLog_InitialiseFromScreen()
{
    ChatUseLayoutWidget();
    Chat_Initialise();
}

void ChatLog_ProcessTouch()
{
    PlayerServices& services = PlayerServices_Get();
    float x = 0, y = 0;
    const bool down = services.WidgetGetInput(kChatWidget, &x, &y) != 0;
    Chat_ProcessTouchScroll(down, down && services.WidgetGetTouchFlag(kChatWidget), y);
}

void ChatLog_ResetState()
{
    gChatView.shown = true;
    gChatView.enabled = true;
    gChatView.suppressed = false;
}

void ChatLog_Update()
{
    if (!PauseMenu_IsLayoutEditorRequested())
        return;
    ChatUseLayoutWidget();
    Chat_UpdateLayout();
}
