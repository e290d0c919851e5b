#pragma once
// Two per-frame debug overlays: texts placed on the screen and 3D lines. Any code on
// mainThread queues entries during a frame; the frame draws the lines in its scene pass
// and the texts at its end, and each drawing empties its list. mainThread only.

#include <cstdint>

enum { kDebugTextMax = 100, kDebugTextLength = 256, kDebugLineMax = 1024 };

// Queues a text at screen position x, y in pixels (drawn as 16-bit values). At most
// 255 characters are kept; a full list (100 texts) drops the text.
void DebugText_Add(const char* text, int x, int y);
// Prints every queued text with the debug character set, then empties the list.
void DebugText_DrawQueued();
int32_t DebugText_Count();

// Queues a 3D line from start to end; colours are 0xRRGGBBAA, blended along the line.
// A full list (1024 lines) drops the line.
void DebugLine_Add(float startX, float startY, float startZ, float endX, float endY, float endZ,
                   uint32_t startColour, uint32_t endColour);
// Texture off and depth test off, draws every queued line, then empties the list.
void Debug_RenderLines();
int32_t DebugLine_Count();

// The font state the texts are printed with.
struct DebugTextFontState {
    bool proportional = true;
    bool background = false;
    bool backgroundFitsText = false;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    bool centred = false;
    bool leftAligned = true;
    bool justified = false;
    float rightJustifyWrap = 0.0f;
    float wrapX = 9999.0f;
    int32_t orientation = 1;
};

// What the debug overlays ask of the font, the debug character set and the line
// drawing. One seam: the game installs the font's answers at start-up and tests watch.
// The default prints with the render helpers' debug character set, sets engine render
// states and draws lines as 3D immediate-mode line lists, and has no font state to set.
class DebugDrawServices {
public:
    virtual ~DebugDrawServices() = default;
    virtual void SetFontState(const DebugTextFontState& state);
    // Restores the font's character map.
    virtual void FontIdentityMap();
    virtual void PrintDebugText(const char* text, int32_t column, int32_t row);
    // An engine render state (RwRenderStateSet); nothing before the engine has started.
    virtual void SetRenderState(int32_t state, void* value);
    // Nothing before the engine has started.
    virtual void DrawLine3D(float startX, float startY, float startZ, float endX, float endY, float endZ,
                            uint32_t startColour, uint32_t endColour);
};

// Null restores the default.
void DebugDraw_SetServices(DebugDrawServices* services);
