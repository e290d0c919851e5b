#pragma once
// The small things the web catalogues name (docs/local-web-api.md): what a player carries,
// wears or buys (the phone, a first-aid kit, a cap, ...), so that the inventory, the stores
// and the awards show each as a picture of its model. Each is a few coloured boxes around
// its point (prelit in its colour, untextured), not placed; collision bounds only. A new
// prop is a row of the table.

#include <cstdint>
#include <vector>

#include "tools/worldgen/WorldgenWriter.h"

struct SampleWorldPropBox {
    float x0, y0, z0, x1, y1, z1;
    uint8_t r, g, b;
    bool bottom = false;  // its bottom face too (a flat thing seen from below)
};

struct SampleWorldProp {
    int32_t id;
    const char* name;  // within 21 characters
    std::vector<SampleWorldPropBox> boxes;
};

const std::vector<SampleWorldProp>& SampleWorld_Props();
// The prop of that id, or null.
const SampleWorldProp* SampleWorld_FindProp(int32_t id);
// Its drawn shape: each box its sides and top, prelit in its colour (one material per colour).
WorldgenModel SampleWorld_PropShape(const SampleWorldProp& prop);
