#pragma once
// The two back ends of the GL view host behind one small interface. Internal to
// platform/glview: nothing outside this folder includes it.

#include "platform/glview/GLViewHost.h"

#include <memory>

namespace glview::detail {

class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind Kind() const = 0;
    // Makes the context current on the calling (UI) thread.
    virtual bool MakeCurrent() = 0;
    // Size in pixels the drawable should have.
    virtual void DrawableSize(int& width, int& height) const = 0;
    // Handles pending input and window events; false once the user closed the view.
    // Pointers go to handlers.pointer when set, else through the touch slots to touch.
    virtual bool PollEvents(TouchCallback touch, const AppEventHandlers& handlers) = 0;
    virtual void SetTextInputActive(bool) {}
    // Sends the window to the background; the next poll reports the app inactive.
    virtual void Minimize() = 0;
    virtual std::optional<std::string> ClipboardText() const { return std::nullopt; }
    // Shows the drawable framebuffer (window: blit and swap; headless: nothing).
    virtual void Present(unsigned framebuffer, int width, int height) = 0;
    virtual void* GetProcAddress(const char* name) = 0;
};

std::unique_ptr<Backend> CreateEglBackend(int width, int height);
std::unique_ptr<Backend> CreateSdlBackend(int width, int height, const char* title);

}  // namespace glview::detail
