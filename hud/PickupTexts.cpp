// The pickups' price tags, printed in the 2D pass after the 3D scene from the messages
// the pickup objects queued while pre-rendering (src/world/PickupEffects.cpp). The rest
// of CPickups lives in src/world/Pickups.cpp.

#include <algorithm>
#include <cstdio>

#include "hud/Font.h"
#include "src/world/Pickups.h"

void CPickups::DrawPickupTexts()
{
    // Printed before the overlay's frame begins: the font's own screen size.
    const float w = CFont_ScreenWidth();
    const int32_t count = std::clamp<int32_t>(NumMessages, 0, kMaxMessages);
    for (int32_t i = 0; i < count; ++i) {
        const Message& m = aMessages[i];
        if (m.price == 0)
            continue;
        char text[16];
        std::snprintf(text, sizeof text, "$%d", static_cast<int>(m.price));
        uint16_t wide[16];
        CFont::AsciiToUnicode(text, wide);
        CFont::SetProportionalOn();
        CFont::SetBackgroundOff();
        CFont::SetScale(std::min(m.sizeX / 30.0f, w / 640.0f), std::min(w / 640.0f, m.sizeY / 30.0f));
        CFont::SetCentreOn();
        CFont::SetCentreSize(w);
        CFont::SetJustifyOff();
        CFont::SetColor(static_cast<uint32_t>(m.red) | (static_cast<uint32_t>(m.green) << 8) |
                        (static_cast<uint32_t>(m.blue) << 16) | (static_cast<uint32_t>(m.alpha) << 24));
        CFont::SetBackgroundFitTextOff();
        CFont::PrintString(m.x, m.y, wide);
    }
    // Drawn now: nothing later in the 2D pass empties the font's batch.
    CFont::FlushBatch();
    NumMessages = 0;
}
