// The time-cycle editor window.
#include "src/renderer/TimeCycleEditor.h"

#include <algorithm>

#include <imgui.h>

#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "src/renderer/TimeCycle.h"

namespace {

// Lets a developer change one time slot of a fixed weather in CTimeCycle::ms_tables through an
// ImGui window. Each frame DrawEditor reads the slot into a local struct, lets the widgets alter
// that copy and passes it to TimeCycleEditor_Apply to be stored. Only the chosen slot is
// remembered here between frames. A change shows once CTimeCycle next blends an entry that was
// edited.
int32_t gTimeCycleEditorSlot = 0;

// Clamping the slot keeps the index inside the tables for any argument; slot 2 gives 2 * 22 plus
// the weather.
int32_t TimeCycleEditorIndex(int32_t slot)
{
    return std::clamp(slot, 0, kTimeCycleSlots - 1) * kTimeCycleWeathers + kTimeCycleEditorWeather;
}

void TimeCycleEditorReadColour(const TimeCycleByteTable* tables, int32_t count, int32_t index, float* out)
{
    for (int32_t c = 0; c < count; ++c)
        out[c] = static_cast<float>(tables[c][index]) / 255.0f;
}

// Clamped before the cast, because converting a float outside the byte range is undefined. The
// fraction is dropped: 0.5 becomes 127.5 and is stored as 127.
void TimeCycleEditorWriteColour(TimeCycleByteTable* tables, int32_t count, int32_t index, const float* in)
{
    for (int32_t c = 0; c < count; ++c)
        tables[c][index] = static_cast<uint8_t>(std::clamp(in[c], 0.0f, 1.0f) * 255.0f);
}

}  // namespace

// Colours come out as 0 to 1 for the ImGui colour widgets, while the sun size and the two
// distances keep their stored scale.
TimeCycleEditorSlot TimeCycleEditor_Read(int32_t slot)
{
    const TimeCycleTables& t = CTimeCycle::ms_tables;
    const int32_t i = TimeCycleEditorIndex(slot);
    TimeCycleEditorSlot w{};
    TimeCycleEditorReadColour(t.ambient, 3, i, w.ambient);
    TimeCycleEditorReadColour(t.ambientPhysical, 3, i, w.ambientPhysical);
    TimeCycleEditorReadColour(t.directional, 3, i, w.directional);
    TimeCycleEditorReadColour(t.skyTop, 3, i, w.skyTop);
    TimeCycleEditorReadColour(t.skyBottom, 3, i, w.skyBottom);
    TimeCycleEditorReadColour(t.sunCore, 3, i, w.sun);
    w.sunSize = static_cast<float>(t.sunSize[i]);
    w.drawDistance = static_cast<float>(t.farClip[i]);
    w.fogStart = static_cast<float>(t.fogStart[i]);
    w.fog[0] = w.fog[1] = w.fog[2] = w.ambient[0];
    TimeCycleEditorReadColour(t.fluffyBottom, 3, i, w.lowClouds);
    TimeCycleEditorReadColour(t.cloud, 3, i, w.highClouds);
    TimeCycleEditorReadColour(t.water, 4, i, w.water);
    for (int32_t c = 0; c < 4; ++c) {
        // The file's order is alpha, red, green, blue; the editor's red, green, blue, alpha.
        w.postFx1[c] = static_cast<float>(t.postFx1[(c + 1) % 4][i]) / 255.0f;
        w.postFx2[c] = static_cast<float>(t.postFx2[(c + 1) % 4][i]) / 255.0f;
    }
    return w;
}

// Stores nothing in a frame where another slot was picked, so the window moves on to the new slot
// without writing the old one back. In other frames it rewrites the slot even if no widget was
// touched.
void TimeCycleEditor_Apply(int32_t readSlot, int32_t selectedSlot, const TimeCycleEditorSlot& w)
{
    if (readSlot != selectedSlot)
        return;
    TimeCycleTables& t = CTimeCycle::ms_tables;
    const int32_t i = TimeCycleEditorIndex(readSlot);
    TimeCycleEditorWriteColour(t.ambient, 3, i, w.ambient);
    TimeCycleEditorWriteColour(t.ambientPhysical, 3, i, w.ambientPhysical);
    TimeCycleEditorWriteColour(t.directional, 3, i, w.directional);
    TimeCycleEditorWriteColour(t.skyTop, 3, i, w.skyTop);
    TimeCycleEditorWriteColour(t.skyBottom, 3, i, w.skyBottom);
    TimeCycleEditorWriteColour(t.sunCore, 3, i, w.sun);
    // The limits are those of the storage type, not of the sliders, since ImGui lets a user type a
    // value beyond a slider's range.
    t.sunSize[i] = static_cast<uint8_t>(std::clamp(w.sunSize, 0.0f, 255.0f));
    t.farClip[i] = static_cast<int16_t>(std::clamp(w.drawDistance, -32768.0f, 32767.0f));
    t.fogStart[i] = static_cast<int16_t>(std::clamp(w.fogStart, -32768.0f, 32767.0f));
    TimeCycleEditorWriteColour(t.fluffyBottom, 3, i, w.lowClouds);
    TimeCycleEditorWriteColour(t.cloud, 3, i, w.highClouds);
    TimeCycleEditorWriteColour(t.water, 4, i, w.water);
    for (int32_t c = 0; c < 4; ++c) {
        // Reverses the rotation done on reading: c = 0 (red) goes to table 1 and c = 3 (alpha) to
        // table 0.
        t.postFx1[(c + 1) % 4][i] = static_cast<uint8_t>(std::clamp(w.postFx1[c], 0.0f, 1.0f) * 255.0f);
        t.postFx2[(c + 1) % 4][i] = static_cast<uint8_t>(std::clamp(w.postFx2[c], 0.0f, 1.0f) * 255.0f);
    }
}

void CTimeCycle::DrawEditor()
{
    // ImGui windows may only be built between the start and end of an ImGui frame, hence the
    // second test.
    if (!TimeCycleEditorOpen || !ImGuiOverlay_InFrame())
        return;
    // False when the window is collapsed or fully clipped; End must be called even then. Passing
    // the flag gives the window a close button that clears it.
    if (!ImGui::Begin("Timecycle editor", &TimeCycleEditorOpen, 0)) {
        ImGui::End();
        return;
    }
    ImGui::SetWindowFontScale(2.0f);
    // Remembered before the radio buttons run, since they can change the selection while w still
    // holds this slot's values.
    const int32_t readSlot = gTimeCycleEditorSlot;
    TimeCycleEditorSlot w = TimeCycleEditor_Read(readSlot);
    // The order must follow the slot start hours 0, 5, 6, 7, 12, 19, 20 and 22, because the
    // position is used as the slot number.
    static const char* const kSlotNames[kTimeCycleSlots] = {"Midnigth", "05 AM", "06 AM",  "07 AM",
                                                            "Midday",   "07 PM", "08 PM", "10 PM"};
    for (int32_t s = 0; s < kTimeCycleSlots; ++s) {
        // Starts a new row at slots 0 and 4, giving two rows of four.
        if (s % 4 != 0)
            ImGui::SameLine();
        if (ImGui::RadioButton(kSlotNames[s], gTimeCycleEditorSlot == s))
            gTimeCycleEditorSlot = s;
    }
    ImGui::ColorEdit3("Ambient", w.ambient);
    ImGui::ColorEdit3("AmbientPhysical", w.ambientPhysical);
    ImGui::ColorEdit3("Directional", w.directional);
    ImGui::ColorEdit3("SkyTop", w.skyTop);
    ImGui::ColorEdit3("SkyBottom", w.skyBottom);
    ImGui::ColorEdit3("SunRGB", w.sun);
    ImGui::SliderFloat("SunSize", &w.sunSize, 0.0f, 2.0f, "%.3f");
    ImGui::SliderFloat("DrawDistance", &w.drawDistance, 10.0f, 200.0f, "%.3f");
    ImGui::SliderFloat("FogStart", &w.fogStart, 10.0f, 200.0f, "%.3f");
    ImGui::ColorEdit3("FogRGB", w.fog);
    ImGui::ColorEdit4("LowClouds", w.lowClouds);
    ImGui::ColorEdit4("HighClouds", w.highClouds);
    ImGui::ColorEdit4("WaterRGBA", w.water);
    ImGui::SliderFloat("CoronaBrightness", &w.coronaBrightness, 0.0f, 1.0f, "%.3f");
    ImGui::SliderFloat("ShadowStrength", &w.shadowStrength, 0.0f, 1.0f, "%.3f");
    ImGui::ColorEdit4("PostFX1", w.postFx1);
    ImGui::ColorEdit4("PostFX2", w.postFx2);
    // Comes after the last widget so that w holds all of this frame's edits.
    TimeCycleEditor_Apply(readSlot, gTimeCycleEditorSlot, w);
    ImGui::End();
}
