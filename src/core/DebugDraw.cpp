/*
 * Texts and 3D lines wait in two fixed arrays until a draw call walks each in queue order and
 * resets its count. The draw calls reach the font and the renderer only through the current
 * services object, which can be replaced. The default object's methods sit here too, and its line
 * and render state calls check that the engine has started. The queues themselves need no engine.
 */
#include "src/core/DebugDraw.h"

#include <cstring>

#include "platform/rw/Engine.h"
#include "src/core/HookRegistry.h"
#include "src/fakerw/fake.h"
#include "src/rw/RwHelper.h"

// The default has no font state, so both font calls that bracket the printing of texts do nothing.
void DebugDrawServices::SetFontState(const DebugTextFontState&) {}
void DebugDrawServices::FontIdentityMap() {}

void DebugDrawServices::PrintDebugText(const char* text, int32_t column, int32_t row)
{
    RwHelper_PrintDebugText(text, column, row);
}

namespace {

bool DebugDrawEngineStarted() { return rw::Engine::state() == rw::ENGINE_STARTED; }

}  // namespace

void DebugDrawServices::SetRenderState(int32_t state, void* value)
{
    if (DebugDrawEngineStarted())
        RwRenderStateSet(static_cast<RwRenderState>(state), value);
}

void DebugDrawServices::DrawLine3D(float startX, float startY, float startZ, float endX, float endY, float endZ,
                                   uint32_t startColour, uint32_t endColour)
{
    // Debug_RenderLines empties its queue regardless, so lines drawn before the engine starts are
    // dropped, not kept for later.
    if (!DebugDrawEngineStarted())
        return;
    RwIm3DVertex vertices[2] = {};
    RwIm3DVertexSetPos(&vertices[0], startX, startY, startZ);
    RwIm3DVertexSetPos(&vertices[1], endX, endY, endZ);
    const uint32_t colours[2] = {startColour, endColour};
    // Red is the top byte and alpha the lowest: 0xFF8000FF gives red 255, green 128, blue 0, alpha
    // 255. The casts keep just the low eight bits of each shift.
    for (int i = 0; i < 2; ++i)
        RwIm3DVertexSetRGBA(&vertices[i], static_cast<RwUInt8>(colours[i] >> 24), static_cast<RwUInt8>(colours[i] >> 16),
                            static_cast<RwUInt8>(colours[i] >> 8), static_cast<RwUInt8>(colours[i]));
    // RwIm3DEnd closes a transform that succeeded, so a failed one returns before both the draw
    // and the end call.
    if (!RwIm3DTransform(vertices, 2, nullptr, 0))
        return;
    RwImVertexIndex indices[2] = {0, 1};
    RwIm3DRenderIndexedPrimitive(rwPRIMTYPELINELIST, indices, 2);
    RwIm3DEnd();
}

namespace {

DebugDrawServices gDebugDrawDefaultServices;
// Starts at the default and is never null, so the draw functions use it unchecked.
DebugDrawServices* gDebugDrawServices = &gDebugDrawDefaultServices;
GAME_HOOK_OBJECT("DebugDrawServices", DebugDrawServices, gDebugDrawServices, &gDebugDrawDefaultServices, SetFontState,
                 FontIdentityMap, PrintDebugText, SetRenderState, DrawLine3D);

struct DebugTextEntry {
    int32_t x;
    int32_t y;
    char text[kDebugTextLength];
};

struct DebugLineEntry {
    float startX, startY, startZ;
    float endX, endY, endZ;
    uint32_t startColour;
    uint32_t endColour;
};

DebugTextEntry gDebugTexts[kDebugTextMax];
int32_t gDebugTextCount = 0;
DebugLineEntry gDebugLines[kDebugLineMax];
int32_t gDebugLineCount = 0;

}  // namespace

void DebugDraw_SetServices(DebugDrawServices* services)
{
    // Only the pointer is kept: the caller still owns the object and must keep it alive until
    // another, or null, is set.
    gDebugDrawServices = services ? services : &gDebugDrawDefaultServices;
}

void DebugText_Add(const char* text, int x, int y)
{
    if (gDebugTextCount >= kDebugTextMax)
        return;
    DebugTextEntry& entry = gDebugTexts[gDebugTextCount++];
    entry.x = x;
    entry.y = y;
    const char* source = text ? text : "";
    // The copy stops at 255 characters, leaving the last byte for the terminator. Null text was
    // replaced by an empty string above and still takes a slot.
    const size_t length = strnlen(source, kDebugTextLength - 1);
    std::memcpy(entry.text, source, length);
    entry.text[length] = '\0';
}

void DebugText_DrawQueued()
{
    DebugDrawServices& services = *gDebugDrawServices;
    services.SetFontState(DebugTextFontState{});
    for (int32_t i = 0; i < gDebugTextCount; ++i) {
        const DebugTextEntry& entry = gDebugTexts[i];
        // Queued at pixels; the character set prints at cells of 8 x 16 pixels.
        const int32_t x = static_cast<int16_t>(entry.x);
        const int32_t y = static_cast<int16_t>(entry.y);
        // Division drops the remainder, so a text lands on the cell containing its pixel: x 100, y
        // 40 prints at column 12, row 2.
        services.PrintDebugText(entry.text, x / 8, y / 16);
    }
    services.FontIdentityMap();
    // Only the count is reset; old entries stay in the array until DebugText_Add overwrites them.
    gDebugTextCount = 0;
}

int32_t DebugText_Count() { return gDebugTextCount; }

void DebugLine_Add(float startX, float startY, float startZ, float endX, float endY, float endZ,
                   uint32_t startColour, uint32_t endColour)
{
    if (gDebugLineCount >= kDebugLineMax)
        return;
    gDebugLines[gDebugLineCount++] = {startX, startY, startZ, endX, endY, endZ, startColour, endColour};
}

void Debug_RenderLines()
{
    DebugDrawServices& services = *gDebugDrawServices;
    services.SetRenderState(rwRENDERSTATETEXTURERASTER, nullptr);
    // The null pointer is the value zero here, which turns the depth test off, so lines show
    // through nearer geometry. Both states must be set before the first line is drawn.
    services.SetRenderState(rwRENDERSTATEZTESTENABLE, nullptr);
    for (int32_t i = 0; i < gDebugLineCount; ++i) {
        const DebugLineEntry& line = gDebugLines[i];
        services.DrawLine3D(line.startX, line.startY, line.startZ, line.endX, line.endY, line.endZ,
                            line.startColour, line.endColour);
    }
    gDebugLineCount = 0;
}

int32_t DebugLine_Count() { return gDebugLineCount; }
