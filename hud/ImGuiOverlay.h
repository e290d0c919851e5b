#pragma once
// The debug-window layer: one Dear ImGui context whose foreground draw list carries the
// overlay's text and quads, drawn once per frame as 2D immediate triangles with the font
// atlas as their texture. Game code sees only these calls, never ImGui itself.
// mainThread only.

#include <cstdint>

namespace rw {
struct Im2DVertex;
struct Texture;
}

// Creates the context and loads the overlay font (docs/overlay-fonts.md); its atlas
// becomes an engine texture once the engine is started (frames draw nothing until then).
// Measuring text works from here on. Idempotent.
bool ImGuiOverlay_Initialise();
void ImGuiOverlay_Shutdown();

// Starts the frame's draw lists for a screen of width x height pixels (the current
// camera's raster when both are 0). AddText and AddRectFilled record only between
// BeginFrame and EndFrame.
void ImGuiOverlay_BeginFrame(int32_t width = 0, int32_t height = 0);
// As BeginFrame, for a frame drawn into a camera of its own (a number plate's texture),
// not the screen: the last frame's size stays the screen's.
void ImGuiOverlay_BeginOffscreenFrame(int32_t width, int32_t height);
// The finger on touch slot 0 as the debug windows' pointer (x, y in pixels).
void ImGuiOverlay_FeedTouch(float x, float y, bool down);
// Records the frame's draw lists as 2D immediate primitives.
void ImGuiOverlay_EndFrame();
bool ImGuiOverlay_InFrame();
// Screen size of the current frame or capture (0 outside one).
float ImGuiOverlay_ScreenWidth();
float ImGuiOverlay_ScreenHeight();
// The size of the last screen frame begun (0 before the first); offscreen frames leave it.
void ImGuiOverlay_LastFrameSize(int32_t* width, int32_t* height);

// Pictures drawn once and laid over many frames. Between BeginCapture and EndCapture
// (outside a frame) the Add and Draw calls record into a list of their own, on a screen of
// the given size; EndCapture gives the bounds of what was recorded (false: nothing).
// DrawCaptured then draws it, moved by whole pixels, into the open camera, blending into
// premultiplied colour and coverage, so that the picture laid over a view gives what
// drawing the calls there would give.
void ImGuiOverlay_BeginCapture(int32_t screenWidth, int32_t screenHeight);
bool ImGuiOverlay_EndCapture(float bounds[4]);  // left, top, right, bottom
void ImGuiOverlay_DrawCaptured(float dx, float dy);
// Marks in covered (tilesX x tilesY, rows top down) the tile x tile squares of the screen
// that the last capture's triangles reach, by their bounds: a square left unmarked is
// left as it was by DrawCaptured(0, 0).
void ImGuiOverlay_CapturedTiles(int32_t tile, int32_t tilesX, int32_t tilesY, uint8_t* covered);
// Lays such a picture over the frame: rect left, top, right, bottom; uv the texture's
// corners (u0, v0 at the top left). Sampled texel for texel; pictures of one texture in a
// row are one draw.
void ImGuiOverlay_AddPicture(rw::Texture* texture, const float rect[4], const float uv[4]);
// The same, recorded into the capture (between BeginCapture and EndCapture): pictures laid
// into a picture of their own.
void ImGuiOverlay_CapturePicture(rw::Texture* texture, const float rect[4], const float uv[4]);

// Font slots: 0 the default, 1 to 3 the others (docs/overlay-fonts.md).
// Size in pixels of UTF-8 text at fontSize pixels, colour tags not counted; a text over
// 2048 bytes measures (0, 0).
void ImGuiOverlay_CalcTextSize(const char* text, float fontSize, float* width, float* height);
void ImGuiOverlay_CalcTextSizeWithFont(int slot, const char* text, float fontSize, float* width, float* height);
// Text at (x, y) top-left in colour (four floats 0-1); outline first draws it in opaque
// black two pixels left, right, up and down.
void ImGuiOverlay_AddText(float x, float y, const float colour[4], bool outline, float fontSize, const char* text);
void ImGuiOverlay_AddTextWithFont(int slot, float x, float y, const float colour[4], bool outline, float fontSize,
                                  const char* text);
// Text with colour tags ("{RRGGBB}"), each run in its colour from (x, y) on; `colour`
// starts as the first run's and ends as the last tag left it (six characters that are
// no colour give (0, 0, 0, 0)). outline: each run with the black rim of AddText.
void ImGuiOverlay_AddColourTaggedText(float x, float y, float colour[4], float fontSize, const char* text,
                                      bool outline = false);
// A filled rectangle between two corners, colour packed red in the low byte.
void ImGuiOverlay_AddRectFilled(float x0, float y0, float x1, float y1, uint32_t packedRgba);
void ImGuiOverlay_AddTriangleFilled(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t packedRgba);
// A textured quad on the draw list: corners p[0..3] as (x, y) pairs with texture
// coordinates uv[0..3], colour packed red-low; the layer holds a reference on the
// texture until the frame is drawn. Null texture: untextured.
void ImGuiOverlay_AddTexturedQuad(rw::Texture* texture, const float p[8], const float uv[8], uint32_t packedRgba);
// points: count (x, y) pairs in order around the shape.
void ImGuiOverlay_AddConvexPolyFilled(const float* points, int count, uint32_t packedRgba);
// count engine 2D vertices (the sprites' shared scratch) as one triangle fan about the
// first, each with its position, texture coordinates and colour; the texture is held as
// the quad's is. Null texture: untextured. Fewer than 3 vertices draw nothing.
void ImGuiDraw_AddTexturedQuad(rw::Texture* texture, int32_t count, const rw::Im2DVertex* vertices);

// Server texts with tilde codes ("~r~" colour letters r g b w s y p l, "~h~" lighter,
// "~n~" new line) laid out in lines: each line is placed by its pivot and alignment
// within the widest, drawn with font slot 0. Colour starts as `colour`.
struct OverlayColouredText {
    float x = 0, y = 0;
    float pivotX = 0, pivotY = 0;
    float colour[4] = {1, 1, 1, 1};
    float fontSize = 0;
    bool outline = false;
    const char* text = nullptr;
    bool rightAligned = false;
    bool centred = false;
};
// Returns the widest line's width and the total height (lines x font size); with no
// frame begun nothing is drawn, but the size is still measured.
void ImGuiOverlay_DrawColouredText(const OverlayColouredText& record, float* width, float* height);
// The overlay's font size in pixels: 15 of a 480-pixel screen height, aspect-corrected.
float ImGuiOverlay_GetFontSize();

// Six characters read as RRGGBB in the manner of scanf "%x" (leading hexadecimal
// digits only); the colour gets alpha 1. With no leading digit `colour` is left as it
// was and false returned. Never reads past the six characters or a terminator.
bool ImGuiOverlay_ParseHexColour(const char* six, float colour[4]);
