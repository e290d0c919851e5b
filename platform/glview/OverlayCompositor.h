#pragma once
// The app's overlay over the game frame: an RGBA8 premultiplied picture of the
// drawable's size, kept in a texture (only its damaged rectangles are uploaded) and
// drawn over a copy of the game frame into the framebuffer that is shown. The game's
// drawable itself is never drawn over, so a frame the game does not redraw is never
// blended twice. Internal to platform/glview; UI thread, context current.
//
// Only where the picture has pixels is it drawn: it is kept in tiles, and a tile whose
// pixels are all clear (zero) is left out, since blending it changes nothing. While the
// whole picture is clear (the game being played) nothing is copied or drawn and the
// drawable itself is shown.
//
// Every GL state the compositor touches is saved and restored: the game's render-state
// caches (kept on its own thread) must find GL as they left it.

#include <cstdint>
#include <vector>

namespace glview::detail {

class OverlayCompositor {
public:
    OverlayCompositor() = default;
    OverlayCompositor(const OverlayCompositor&) = delete;
    OverlayCompositor& operator=(const OverlayCompositor&) = delete;

    // Rows top down, width * 4 bytes a row; (x, y, w, h) the damaged part. A new size
    // uploads the whole picture. False (logged) when GL objects cannot be made.
    bool Upload(const uint8_t* pixels, int width, int height, int x, int y, int w, int h);
    bool Active() const { return texture_ != 0; }
    // The game frame of `drawable` copied into the shown framebuffer with the overlay
    // drawn over it; returns the framebuffer to show: the drawable itself while the
    // overlay is inactive or clear.
    unsigned Compose(unsigned drawable, int width, int height);
    // What the last Compose showed when it was not the drawable; 0 when it was.
    unsigned ShownFramebuffer() const { return lastShown_; }
    // Rectangles the last Compose drew the overlay in (0: nothing was drawn).
    int ComposedRectangles() const { return composedRectangles_; }
    // Frees the GL objects (context current).
    void Release();

    // Tiles of the picture, kTile pixels a side (the last row and column may be short).
    static constexpr int kTile = 32;

private:
    bool MakeProgram();
    bool MakeShownFramebuffer(int width, int height);
    // Marks the tiles over the picture's rectangle covered when any pixel is not clear.
    void ScanTiles(const uint8_t* pixels, int x0, int y0, int x1, int y1);
    unsigned texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    unsigned program_ = 0;
    int samplerLocation_ = -1;
    unsigned vertexArray_ = 0, vertexBuffer_ = 0;
    unsigned shownFramebuffer_ = 0, shownColour_ = 0;
    int shownWidth_ = 0, shownHeight_ = 0;
    unsigned lastShown_ = 0;
    int composedRectangles_ = 0;
    int tilesX_ = 0, tilesY_ = 0;
    std::vector<uint8_t> covered_;  // by tile, rows top down
    int coveredCount_ = 0;
    std::vector<float> quads_;      // the covered runs as triangles, clip space
};

}  // namespace glview::detail
