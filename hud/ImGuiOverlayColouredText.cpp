// Tilde-coded server texts on the debug-window layer (text draws, timed screen texts),
// and the overlay's font size.

#include <cstring>
#include <string>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "src/camera/ScreenAspect.h"
#include "src/skel/apple/MainThread.h"

namespace {

// Cuts a tilde-coded text into runs of one colour, gathers them in lines, and draws only once the
// whole text is split, since the pivot and alignment need the widest line and the line count. A
// run's width is measured as the run closes and moves the next one along. Colour letters match in
// lower case only, and an entry replaces all four floats, alpha included.
struct TildeColour {
    char letter;
    float rgba[4];
};
// The colour letters of "~x~" codes.
const TildeColour kTildeColours[] = {
    {'r', {1, 0, 0, 1}}, {'g', {0, 1, 0, 1}}, {'b', {0, 0, 1, 1}},          {'w', {1, 1, 1, 1}},
    {'s', {1, 1, 1, 1}}, {'y', {1, 1, 0, 1}}, {'p', {0.63f, 0.13f, 0.94f, 1}}, {'l', {0, 0, 0, 1}},
};

// Longer runs measure as nothing, as every overlay measurement does.
constexpr size_t kTildeRunMeasureLimit = 2048;

struct TildeRun {
    std::string text;
    float colour[4];
    // Pixels from the line's left edge: the summed widths of the runs before it.
    float offset;
};
struct TildeLine {
    std::vector<TildeRun> runs;
    float width = 0;
};

float TildeRunWidth(const std::string& text, float size)
{
    if (text.empty() || text.size() > kTildeRunMeasureLimit)
        return 0.0f;
    float w = 0;
    ImGuiOverlay_CalcTextSize(text.c_str(), size, &w, nullptr);
    return w;
}

}  // namespace

void ImGuiOverlay_DrawColouredText(const OverlayColouredText& record, float* width, float* height)
{
    const char* text = record.text ? record.text : "";
    const size_t length = strlen(text);
    float colour[4];
    std::memcpy(colour, record.colour, sizeof colour);
    std::vector<TildeLine> lines(1);
    size_t runStart = 0;
    // Closes the run that stops at end. It reads the current colour and the last line, so it must
    // be called before a code changes either; back-to-back codes such as "~r~~h~" leave no run
    // between them.
    auto endRun = [&](size_t end) {
        if (end <= runStart)
            return;
        TildeRun run{std::string(text + runStart, end - runStart), {colour[0], colour[1], colour[2], colour[3]},
                     lines.back().width};
        lines.back().width += TildeRunWidth(run.text, record.fontSize);
        lines.back().runs.push_back(std::move(run));
    };
    for (size_t i = 0; i + 2 < length; ++i) {
        if (text[i] != '~' || text[i + 2] != '~')
            continue;
        endRun(i);
        const char code = text[i + 1];
        if (code == 'n' || code == 'N') {
            lines.emplace_back();
        } else if (code == 'h') {
            // Moves each channel 33% of the way to 1: red (1, 0, 0) becomes (1, 0.33, 0.33), and a
            // second ~h~ takes the 0.33 to about 0.55.
            for (int c = 0; c < 3; ++c)
                colour[c] += (1.0f - colour[c]) * 0.33f;
        } else {
            for (const TildeColour& t : kTildeColours)
                if (t.letter == code)
                    std::memcpy(colour, t.rgba, sizeof colour);
        }
        // With the loop's own increment this passes the closing tilde, so that tilde cannot open
        // another code. An unknown letter changes no colour, but its code is still left out of the
        // text.
        i += 2;
        runStart = i + 1;
    }
    endRun(length);

    float widest = 0;
    for (const TildeLine& line : lines)
        widest = line.width > widest ? line.width : widest;
    // Empty lines count too: "a~n~~n~b" is three lines high.
    const float total = float(lines.size()) * record.fontSize;
    const float left = record.x - widest * record.pivotX;
    float top = record.y - total * record.pivotY;
    for (const TildeLine& line : lines) {
        float x = left;
        if (record.rightAligned)
            x = left + (widest - line.width);
        else if (record.centred)
            x = left + (widest - line.width) * 0.5f;
        for (const TildeRun& run : line.runs)
            ImGuiOverlay_AddTextWithFont(0, x + run.offset, top, run.colour, record.outline, record.fontSize,
                                         run.text.c_str());
        top += record.fontSize;
    }
    if (width)
        *width = widest;
    if (height)
        *height = total;
}

float ImGuiOverlay_GetFontSize()
{
    // As the font atlas is made: a 32-pixel stand-in before the screen is known.
    if (SkelGlobals.height <= 0)
        return 32.0f;
    // A 720-pixel height gives 22.5 before the aspect scale.
    return Hud_GetAspectScale(float(SkelGlobals.height) * 15.0f / 480.0f);
}
