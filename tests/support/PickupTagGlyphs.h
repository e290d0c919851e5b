#pragma once
// The price tags the pickups queued, printed as the 2D pass prints them: each glyph the
// bitmap font draws (its character and colour), with the font made and put away around it.

#include <cstdint>
#include <vector>

#include "hud/Font.h"
#include "src/rw/TxdStore.h"
#include "src/world/Pickups.h"

struct PickupTagGlyph {
    char character;
    float x;  // screen pixels
    CFontColour colour;
};

inline std::vector<PickupTagGlyph> PrintPickupTags()
{
    std::vector<PickupTagGlyph> drawn;
    CTxdStore::Initialise();
    CFont::Initialise();
    CFont::InitPerFrame();
    CFont_SetGlyphObserver(
        [](int32_t glyph, float x, float, CFontColour colour, void* context) {
            static_cast<std::vector<PickupTagGlyph>*>(context)->push_back({static_cast<char>(glyph + 32), x, colour});
        },
        &drawn);
    // What it draws by itself: the batch is emptied unseen right after.
    CPickups::DrawPickupTexts();
    CFont_SetGlyphObserver(nullptr, nullptr);
    CFont::InitPerFrame();
    CFont::Shutdown();
    CTxdStore::Shutdown();
    return drawn;
}
