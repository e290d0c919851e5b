// Timed screen texts: the seven style slots, their expiry and their placement.

#include "hud/ScreenText.h"

#include <cstring>

#include "hud/Hud.h"
#include "hud/ImGuiOverlay.h"
#include "hud/TextDraw.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/Timer.h"
#include "src/rw/RwHelper.h"

namespace {

struct ScreenTextSlot {
    // Owned by the slot. Null marks the slot empty, and Process and Draw test for that before they
    // look at anything else in it.
    char* text = nullptr;
    uint32_t duration = 0;
    uint32_t start = 0;
};
ScreenTextSlot gScreenTexts[kScreenTextStyles];

// Placement on a 448-unit-high screen: font size and top in units, centred or right-aligned.
struct ScreenTextPlace {
    float fontUnits;
    float top;
    bool rightAligned;
};
// Indexed by style. Styles 0 and 6 share one place, as do 3 and 4, so texts shown in such a pair
// at the same time overlap.
const ScreenTextPlace kScreenTextPlaces[kScreenTextStyles] = {
    {30, 224, false}, {20, 320, true}, {30, 180, false}, {20, 180, false},
    {20, 180, false}, {20, 224, false}, {30, 224, false},
};

void ScreenTextRelease(ScreenTextSlot& slot)
{
    delete[] slot.text;
    // Set to null so that a later release or draw finds an empty slot and not a freed buffer.
    slot.text = nullptr;
}

}  // namespace

void ScreenText_Set(char* text, uint32_t durationMs, uint32_t style)
{
    if (style >= uint32_t(kScreenTextStyles)) {
        delete[] text;
        return;
    }
    ScreenTextSlot& slot = gScreenTexts[style];
    ScreenTextRelease(slot);
    slot.text = text;
    slot.duration = durationMs;
    slot.start = CTimer::GetTimeInMilliseconds();
}

void ScreenText_Process()
{
    // Draw does not look at the times, so expiry depends on this running each frame. With start
    // 1000 and duration 500 the text is still there at 1500 and goes at 1501.
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (ScreenTextSlot& slot : gScreenTexts)
        if (slot.text && now > slot.start + slot.duration)
            ScreenTextRelease(slot);
}

void ScreenText_Draw()
{
    RwHelper_SetDefaultRenderStates();
    const TextDrawScreen screen = TextDraw_Screen();
    // The factor is 1/448. On a 1280 by 896 screen a unit is 2 pixels, so style 1 gets a 40-pixel
    // font at y 640, and its text ends at x 1260 plus the inset.
    const float unit = screen.height * 0.002232143f;
    const float xUnit = screen.width / 640.0f;
    for (int32_t style = 0; style < kScreenTextStyles; ++style) {
        const ScreenTextSlot& slot = gScreenTexts[style];
        if (!slot.text || !slot.text[0])
            continue;
        const ScreenTextPlace& place = kScreenTextPlaces[style];
        OverlayColouredText record;
        record.fontSize = place.fontUnits * unit;
        record.y = place.top * screen.height / 448.0f;
        // The text's own width decides where it starts: centred on the screen's middle
        // or ending at 630 units, both shifted by the inset.
        float width = 0;
        record.text = slot.text;
        record.outline = Hud_GetAspectScale(screen.height * 5.0f / 480.0f) != 0.0f;
        ImGuiOverlay_CalcTextSize(slot.text, record.fontSize, &width, nullptr);
        record.x = place.rightAligned ? screen.inset + 630.0f * xUnit - width
                                      : screen.inset + 320.0f * xUnit - width / 2.0f;
        ImGuiOverlay_DrawColouredText(record, nullptr, nullptr);
    }
}

void ScreenText_Clear()
{
    for (ScreenTextSlot& slot : gScreenTexts)
        ScreenTextRelease(slot);
}

void ScreenText_Initialise() { ScreenText_Clear(); }

void ScreenText_Reinitialise()
{
    ScreenText_Clear();
    CHud::ReInitialise();
}

const char* ScreenText_Get(uint32_t style)
{
    // The slot keeps ownership: the pointer dies with the next Set of this style, its expiry or a
    // Clear.
    return style < uint32_t(kScreenTextStyles) ? gScreenTexts[style].text : nullptr;
}

void WideStringCopy(uint16_t* destination, const uint16_t* source, int32_t capacity)
{
    if (!destination)
        return;
    if (capacity <= 1) {
        destination[0] = 0;
        return;
    }
    if (!source) {
        std::memset(destination, 0, size_t(capacity) * sizeof(uint16_t));
        return;
    }
    // With capacity 4 and a source of ABCDE this writes A, B, C and 0. Elements after the
    // terminator keep their old contents.
    int32_t i = 0;
    for (; i < capacity - 1 && source[i]; ++i)
        destination[i] = source[i];
    destination[i] = 0;
}
