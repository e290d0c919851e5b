#pragma once
// The app's overlay over the game frame: an RGBA8 premultiplied picture of the
// drawable's size, kept in a texture (only its damaged rectangles are uploaded) and
// drawn over a copy of the game frame into the framebuffer that is shown. The game's
// drawable itself is never drawn over, so a frame the game does not redraw is never
// blended twice. Internal to platform/glview; UI thread, context current.
//
// Every GL state the compositor touches is saved and restored: the game's render-state
// caches (kept on its own thread) must find GL as they left it.

#include <cstdint>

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
    // drawn over it; returns the shown framebuffer (the drawable when inactive).
    unsigned Compose(unsigned drawable, int width, int height);
    unsigned ShownFramebuffer() const { return shownFramebuffer_; }
    // Frees the GL objects (context current).
    void Release();

private:
    bool MakeProgram();
    bool MakeShownFramebuffer(int width, int height);
    unsigned texture_ = 0;
    int textureWidth_ = 0, textureHeight_ = 0;
    unsigned program_ = 0;
    int samplerLocation_ = -1;
    unsigned vertexArray_ = 0;
    unsigned shownFramebuffer_ = 0, shownColour_ = 0;
    int shownWidth_ = 0, shownHeight_ = 0;
};

}  // namespace glview::detail
