#pragma once
// The time-cycle editor's working copy of one time slot of weather 1: colours as 0..1
// floats, the sun size, far clip and fog start as their stored integers. The window
// (CTimeCycle::DrawEditor) fills it from the tables each frame and writes it back; edits
// show in the next frame's blend and are never saved to the file. mainThread only.

#include <cstdint>

struct TimeCycleEditorSlot {
    float ambient[3], ambientPhysical[3], directional[3], skyTop[3], skyBottom[3], sun[3];
    float sunSize;       // the stored ten-times value
    float drawDistance;  // far clip
    float fogStart;
    float fog[3];         // shows the ambient red; edits are discarded
    float lowClouds[4];   // the first low-cloud colour; alpha discarded
    float highClouds[4];  // the cloud colour; alpha discarded
    float water[4];
    float coronaBrightness;  // starts at 0; edits discarded
    float shadowStrength;    // starts at 0; edits discarded
    float postFx1[4], postFx2[4];  // red, green, blue, alpha (the file's elements 1, 2, 3, 0)
};

enum : int32_t { kTimeCycleEditorWeather = 1 };

TimeCycleEditorSlot TimeCycleEditor_Read(int32_t slot);
// Writes the copy into the slot it was read from. Nothing when the selection moved to
// another slot this frame: the copy holds the old slot's values and would overwrite the
// new one's.
void TimeCycleEditor_Apply(int32_t readSlot, int32_t selectedSlot, const TimeCycleEditorSlot& working);
