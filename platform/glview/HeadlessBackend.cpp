// Headless back end: an OpenGL ES 3 context through EGL with no display (Mesa's
// surfaceless platform where it exists). A small pbuffer keeps the context happy on
// drivers without surfaceless contexts; all drawing goes to the host's framebuffer
// object, so presenting does nothing.

#include "platform/glview/Backend.h"
#include "src/core/DebugLog.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>
#include <mutex>

namespace glview::detail {
namespace {

// One EGL display for every headless host of the process; terminated with the last.
std::mutex gDisplayMutex;
// Both globals are read and written only under gDisplayMutex. The count goes up on each successful
// AcquireDisplay and down on each ReleaseDisplay.
EGLDisplay gDisplay = EGL_NO_DISPLAY;
int gDisplayUsers = 0;

// Looks for a whole word in a space-separated extension list; a null list, which eglQueryString
// gives on failure, holds nothing.
bool HasToken(const char* list, const char* name)
{
    if (!list)
        return false;
    size_t length = std::strlen(name);
    for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
        // A bare substring hit is not enough, as one extension's name may begin another's. Looking
        // for "EGL_EXT_foo" in "EGL_EXT_foo_bar EGL_EXT_foo", the hit at 0 is followed by '_' and
        // skipped; the one at 16 ends the string and counts.
        bool startOk = p == list || p[-1] == ' ';
        bool endOk = p[length] == '\0' || p[length] == ' ';
        if (startOk && endOk)
            return true;
    }
    return false;
}

// Returns the shared display and takes one use of it. On failure the count and gDisplay stay
// untouched, so the caller owes no release and a later call tries again from the start.
EGLDisplay AcquireDisplay()
{
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    if (gDisplay == EGL_NO_DISPLAY) {
        EGLDisplay display = EGL_NO_DISPLAY;
        // Client extensions are asked for without a display, since the platform has to be chosen
        // before one is opened.
        const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (HasToken(clientExtensions, "EGL_MESA_platform_surfaceless")) {
            auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
                eglGetProcAddress("eglGetPlatformDisplayEXT"));
            if (getPlatformDisplay)
                display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY,
                                             nullptr);
        }
        // Reached with no display when the surfaceless platform is not offered, its entry point is
        // missing or the call failed.
        if (display == EGL_NO_DISPLAY)
            display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
        EGLint major = 0, minor = 0;
        if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
            DebugLog("[Error]: glview: no EGL display (0x%x)\n", eglGetError());
            return EGL_NO_DISPLAY;
        }
        gDisplay = display;
    }
    ++gDisplayUsers;
    return gDisplay;
}

void ReleaseDisplay()
{
    std::lock_guard<std::mutex> lock(gDisplayMutex);
    if (--gDisplayUsers == 0 && gDisplay != EGL_NO_DISPLAY) {
        eglTerminate(gDisplay);
        gDisplay = EGL_NO_DISPLAY;
    }
}

// Owns one context, an optional pbuffer and one use of the shared display. Init must succeed
// before MakeCurrent; the destructor copes with an Init that stopped at any step.
class EglBackend final : public Backend {
public:
    EglBackend(int width, int height) : width_(width), height_(height) {}

    ~EglBackend() override
    {
        // No display means AcquireDisplay failed, so there is no use to give back and the count
        // must not drop.
        if (display_ == EGL_NO_DISPLAY)
            return;
        // EGL puts off destroying a context or surface while it is current, so both are unbound
        // first. This unbinds on the calling thread only, hence destruction belongs on the thread
        // that made the context current.
        eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (surface_ != EGL_NO_SURFACE)
            eglDestroySurface(display_, surface_);
        if (context_ != EGL_NO_CONTEXT)
            eglDestroyContext(display_, context_);
        eglReleaseThread();
        // Comes last because it may terminate the display that the calls above still need.
        ReleaseDisplay();
    }

    bool Init()
    {
        display_ = AcquireDisplay();
        if (display_ == EGL_NO_DISPLAY)
            return false;
        // eglCreateContext makes a context for the API bound on this thread, so ES has to be bound
        // before either attempt below.
        if (!eglBindAPI(EGL_OPENGL_ES_API))
            return false;

        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        const EGLint pbufferConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT,
                                        EGL_SURFACE_TYPE,    EGL_PBUFFER_BIT,
                                        EGL_NONE};
        EGLConfig config = nullptr;
        EGLint count = 0;
        if (eglChooseConfig(display_, pbufferConfig, &config, 1, &count) && count > 0) {
            // The size does not matter for drawing; the drawable's own size is kept in width_ and
            // height_.
            const EGLint pbuffer[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
            surface_ = eglCreatePbufferSurface(display_, config, pbuffer);
            context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        }
        // Also taken when a pbuffer config was found but its context failed; the pbuffer is then
        // dropped, as the new context may use a different config.
        if (context_ == EGL_NO_CONTEXT &&
            HasToken(eglQueryString(display_, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
            // No pbuffer config: a context without any surface.
            if (surface_ != EGL_NO_SURFACE)
                eglDestroySurface(display_, surface_);
            surface_ = EGL_NO_SURFACE;
            const EGLint anyConfig[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
            if (eglChooseConfig(display_, anyConfig, &config, 1, &count) && count > 0)
                context_ =
                    eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        }
        if (context_ == EGL_NO_CONTEXT) {
            DebugLog("[Error]: glview: no OpenGL ES 3 context (0x%x)\n", eglGetError());
            return false;
        }
        return true;
    }

    BackendKind Kind() const override { return BackendKind::Headless; }

    bool MakeCurrent() override
    {
        // surface_ is EGL_NO_SURFACE after the surfaceless path, which EGL accepts where that
        // extension is present.
        if (!eglMakeCurrent(display_, surface_, surface_, context_)) {
            DebugLog("[Error]: glview: eglMakeCurrent failed (0x%x)\n", eglGetError());
            return false;
        }
        return true;
    }

    void DrawableSize(int& width, int& height) const override
    {
        width = width_;
        height = height_;
    }

    // No window to put away: the app hears it as a window that was minimised.
    void Minimize() override { minimized_ = true; }
    bool PollEvents(TouchCallback, const AppEventHandlers& app) override
    {
        // The report waits until an activity handler is set, then goes out once. The flag is set
        // before the call, so a handler that polls again does not get it twice.
        if (minimized_ && !minimizeReported_ && app.activity) {
            minimizeReported_ = true;
            app.activity(false);
        }
        // There is no window to close, so polling never ends the run.
        return true;
    }
    void Present(unsigned, int, int) override {}

    void* GetProcAddress(const char* name) override
    {
        return reinterpret_cast<void*>(eglGetProcAddress(name));
    }

private:
    bool minimized_ = false, minimizeReported_ = false;
    int width_;
    int height_;
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLSurface surface_ = EGL_NO_SURFACE;
    EGLContext context_ = EGL_NO_CONTEXT;
};

}  // namespace

std::unique_ptr<Backend> CreateEglBackend(int width, int height)
{
    // Each side must be 1 to 16384; this is checked before any EGL call.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
        DebugLog("[Error]: glview: bad drawable size %dx%d\n", width, height);
        return nullptr;
    }
    auto backend = std::make_unique<EglBackend>(width, height);
    // When Init fails, the backend's destructor frees whatever it had got so far.
    if (!backend->Init())
        return nullptr;
    return backend;
}

}  // namespace glview::detail
