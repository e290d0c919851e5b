// GL view host: the parts both back ends share.
//   1. UI-thread task queue
//   2. Values cached for threads without a context; group markers
//   3. The drawable (framebuffer object with colour and depth render buffers)
//   4. Refresh loop, read-back and PNG

#include "platform/glview/GLViewHost.h"

#include "platform/glview/Backend.h"
#include "platform/glview/OverlayCompositor.h"
#include "src/core/DebugLog.h"

#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
#include <stb_image_write.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace glview {

// ---- 1. UI-thread task queue ----------------------------------------------------

namespace {

// Guards gTasks; held only to add a task or take the batch, not while tasks run.
std::mutex gTaskMutex;
std::deque<std::function<void()>> gTasks;

}  // namespace

// An empty function is dropped here, because calling it later would throw on the UI thread. Tasks
// run in the order they were posted, at the next RunPendingTasks(), which Refresh() calls once a
// frame.
void PostTask(std::function<void()> task)
{
    if (!task)
        return;
    std::lock_guard<std::mutex> lock(gTaskMutex);
    gTasks.push_back(std::move(task));
}

void RunPendingTasks()
{
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(gTaskMutex);
        // Taking the whole queue lets the tasks run without the lock, so a task may itself post.
        // What it posts lands in the emptied queue and waits for the next call; a task that keeps
        // posting itself therefore runs once per call instead of holding up the frame.
        batch.swap(gTasks);
    }
    for (auto& task : batch)
        task();
}

// ---- 2. Cached values and markers -------------------------------------------------

namespace {

// Written by MakeHost() while its context is current and read from threads that have none. Both
// are 0 until a host has got that far, and a later host overwrites them.
std::atomic<int> gMaxSamples{0};
std::atomic<int> gMaxDrawableSize{0};

}  // namespace

// What one host owns. The GL names belong to the back end's context, so they must be deleted while
// that context is current and before `backend` goes; 0 means not created.
struct ViewHost::Impl {
    std::unique_ptr<detail::Backend> backend;
    int width = 0;
    int height = 0;
    GLuint framebuffer = 0;
    GLuint colorBuffer = 0;
    GLuint depthBuffer = 0;
    DrawCallback draw = nullptr;
    TouchCallback touch = nullptr;
    AppEventHandlers app;
    detail::OverlayCompositor overlay;
    // Goes false when the back end reports the view closed and is not set again, so every later
    // Refresh() returns false.
    bool open = true;
    // Either both marker functions are set or neither is, so a push is not left without its pop.
    PFNGLPUSHGROUPMARKEREXTPROC pushGroupMarker = nullptr;
    PFNGLPOPGROUPMARKEREXTPROC popGroupMarker = nullptr;
};

namespace {

// The host whose context is current on this thread: set on the UI thread only.
thread_local ViewHost::Impl* tCurrentHost = nullptr;

// Needs a current context. Names are compared whole, so a longer extension name that merely begins
// with this one does not match.
bool HasExtension(const char* name)
{
    GLint count = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &count);
    for (GLint i = 0; i < count; ++i) {
        const char* ext = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
        if (ext && std::strcmp(ext, name) == 0)
            return true;
    }
    return false;
}

}  // namespace

// Relaxed order is enough: the number stands alone and no other data is read on the strength of
// it.
int MaxSamples() { return gMaxSamples.load(std::memory_order_relaxed); }
int MaxDrawableSize() { return gMaxDrawableSize.load(std::memory_order_relaxed); }

// Does nothing on a thread without a current host or without the extension, so callers need not
// check. The length 0 tells GL that the label ends at its zero byte. A null label pushes nothing
// and so must not be followed by a pop.
void PushGroupMarker(const char* label)
{
    if (tCurrentHost && tCurrentHost->pushGroupMarker && label)
        tCurrentHost->pushGroupMarker(0, label);
}

void PopGroupMarker()
{
    if (tCurrentHost && tCurrentHost->popGroupMarker)
        tCurrentHost->popGroupMarker();
}

// The drawable is a framebuffer object of its own, so drawing code that returns from an offscreen
// target must bind it through here and not bind 0. Zero is used only when this thread has no host.
void BindDrawable()
{
    glBindFramebuffer(GL_FRAMEBUFFER, tCurrentHost ? tCurrentHost->framebuffer : 0);
}

// ---- 3. The drawable ----------------------------------------------------------

namespace {

// Names go straight into the host, so after a failure DeleteDrawable() can remove whatever was
// made. On success the framebuffer stays bound and cleared to opaque black, ready for the first
// drawing.
bool CreateDrawable(ViewHost::Impl& host)
{
    glGenRenderbuffers(1, &host.colorBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, host.colorBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, host.width, host.height);
    glGenRenderbuffers(1, &host.depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, host.depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, host.width, host.height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);

    glGenFramebuffers(1, &host.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                              host.colorBuffer);
    // One packed buffer serves both depth and stencil, hence the combined attachment point.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              host.depthBuffer);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        DebugLog("[Error]: glview: drawable framebuffer incomplete (0x%x)\n", status);
        return false;
    }
    // A context made current without a surface starts with an empty viewport and
    // scissor box; give both the drawable's size, as a view's context has.
    glViewport(0, 0, host.width, host.height);
    glScissor(0, 0, host.width, host.height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    return true;
}

// The context that made the objects must be current. Zeroing the names makes a second call do
// nothing.
void DeleteDrawable(ViewHost::Impl& host)
{
    if (host.framebuffer)
        glDeleteFramebuffers(1, &host.framebuffer);
    if (host.colorBuffer)
        glDeleteRenderbuffers(1, &host.colorBuffer);
    if (host.depthBuffer)
        glDeleteRenderbuffers(1, &host.depthBuffer);
    host.framebuffer = host.colorBuffer = host.depthBuffer = 0;
}

// Builds a host in a fixed order: context, size, limits, drawable, optional extensions. Each GL
// query needs the context made current first, and any failure gives null, with the back end
// destroyed along with the half-made host.
std::unique_ptr<ViewHost::Impl> MakeHost(std::unique_ptr<detail::Backend> backend)
{
    if (!backend)
        return nullptr;
    auto host = std::make_unique<ViewHost::Impl>();
    host->backend = std::move(backend);
    if (!host->backend->MakeCurrent())
        return nullptr;
    // The back end decides the size in pixels, which need not be the size the caller asked for.
    host->backend->DrawableSize(host->width, host->height);
    if (host->width <= 0 || host->height <= 0) {
        DebugLog("[Error]: glview: empty drawable %dx%d\n", host->width, host->height);
        return nullptr;
    }
    // The drawable is a render buffer, drawn through the viewport and shown with the
    // overlay's texture of the same size: the smallest of the three limits bounds it.
    GLint renderbuffer = 0, texture = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &texture);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    // With limits of 16384 for render buffers, 8192 for textures and 16384 by 16384 for the
    // viewport, the result is 8192, and a drawable 9000 wide is refused. The limit is stored
    // before that test, so MaxDrawableSize() knows it even after a refusal.
    const int limit = std::min({renderbuffer, texture, viewport[0], viewport[1]});
    gMaxDrawableSize.store(limit, std::memory_order_relaxed);
    if (host->width > limit || host->height > limit) {
        DebugLog("[Error]: glview: a drawable of %dx%d is more than this GL context allows (%d a side)\n",
                 host->width, host->height, limit);
        return nullptr;
    }
    if (!CreateDrawable(*host)) {
        // Done by hand while the context is still current; destroying Impl does not delete these
        // GL objects.
        DeleteDrawable(*host);
        return nullptr;
    }
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    gMaxSamples.store(samples, std::memory_order_relaxed);
    if (HasExtension("GL_EXT_debug_marker")) {
        host->pushGroupMarker = reinterpret_cast<PFNGLPUSHGROUPMARKEREXTPROC>(
            host->backend->GetProcAddress("glPushGroupMarkerEXT"));
        host->popGroupMarker = reinterpret_cast<PFNGLPOPGROUPMARKEREXTPROC>(
            host->backend->GetProcAddress("glPopGroupMarkerEXT"));
        // An entry point can be missing although the extension is listed; with one gone, both are
        // dropped.
        if (!host->pushGroupMarker || !host->popGroupMarker)
            host->pushGroupMarker = nullptr, host->popGroupMarker = nullptr;
    }
    DebugLog("[Debug]: glview: %s %dx%d, %s, %s\n",
             host->backend->Kind() == BackendKind::Window ? "window" : "headless", host->width,
             host->height, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
             reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    tCurrentHost = host.get();
    return host;
}

// Another host of this thread may have taken the context away.
bool EnsureCurrent(ViewHost::Impl& host)
{
    // Comparing the pointer saves a context switch on every call. It holds only as long as
    // contexts on this thread are switched through the host code, which keeps tCurrentHost in
    // step.
    if (tCurrentHost == &host)
        return true;
    if (!host.backend->MakeCurrent())
        return false;
    tCurrentHost = &host;
    return true;
}

}  // namespace

// ---- 4. Host -----------------------------------------------------------------

ViewHost::ViewHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// GL objects go first and the back end last, since they can be deleted only in its live context.
// If that context cannot be made current the deletions are skipped, as they would otherwise hit
// whichever context is current.
ViewHost::~ViewHost()
{
    if (impl_->backend->MakeCurrent()) {
        impl_->overlay.Release();
        DeleteDrawable(*impl_);
    }
    // Left in place, the pointer would send later markers and BindDrawable() on this thread to a
    // destroyed Impl.
    if (tCurrentHost == impl_.get())
        tCurrentHost = nullptr;
    impl_->backend.reset();
}

std::unique_ptr<ViewHost> ViewHost::CreateHeadless(int width, int height)
{
    auto impl = MakeHost(detail::CreateEglBackend(width, height));
    if (!impl)
        return nullptr;
    // Plain new, because the constructor is not open to std::make_unique.
    return std::unique_ptr<ViewHost>(new ViewHost(std::move(impl)));
}

std::unique_ptr<ViewHost> ViewHost::CreateWindow(int width, int height, const char* title)
{
    // A window is always asked for in landscape: 750 by 1334 becomes 1334 by 750. CreateHeadless()
    // keeps the sides as given.
    if (width < height)
        std::swap(width, height);
    auto impl = MakeHost(detail::CreateSdlBackend(width, height, title));
    if (!impl)
        return nullptr;
    return std::unique_ptr<ViewHost>(new ViewHost(std::move(impl)));
}

std::unique_ptr<ViewHost> ViewHost::Create(int width, int height, const char* title)
{
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display. When one is named but the window
    // cannot be made, the headless host is used instead, so the result is null only if that fails
    // too.
    if ((display && *display) || (wayland && *wayland)) {
        if (auto host = CreateWindow(width, height, title))
            return host;
        DebugLog("[Debug]: glview: no window, running headless\n");
    }
    return CreateHeadless(width, height);
}

BackendKind ViewHost::Kind() const { return impl_->backend->Kind(); }
int ViewHost::Width() const { return impl_->width; }
int ViewHost::Height() const { return impl_->height; }
void ViewHost::SetDrawCallback(DrawCallback draw) { impl_->draw = draw; }
void ViewHost::SetTouchCallback(TouchCallback touch) { impl_->touch = touch; }
void ViewHost::SetAppEventHandlers(AppEventHandlers handlers) { impl_->app = std::move(handlers); }
void ViewHost::SetTextInputActive(bool active) { impl_->backend->SetTextInputActive(active); }
void ViewHost::Minimize() { impl_->backend->Minimize(); }
std::optional<std::string> ViewHost::ClipboardText() const { return impl_->backend->ClipboardText(); }

void ViewHost::UpdateOverlay(const uint8_t* pixels, int width, int height, int x, int y, int w, int h)
{
    Impl& host = *impl_;
    // The overlay must match the drawable pixel for pixel, even when only the part given by x, y,
    // w and h is updated; another size is logged and ignored.
    if (width != host.width || height != host.height) {
        DebugLog("[Error]: glview: overlay %dx%d for a drawable of %dx%d refused\n", width, height, host.width,
                 host.height);
        return;
    }
    if (EnsureCurrent(host))
        host.overlay.Upload(pixels, width, height, x, y, w, h);
}
unsigned ViewHost::DrawableFramebuffer() const { return impl_->framebuffer; }

// One frame: input first, then posted tasks, then drawing, so that a frame already shows what both
// have changed. False means no frame was shown, because the view is closed or its context could
// not be made current.
bool ViewHost::Refresh()
{
    Impl& host = *impl_;
    if (!host.open || !EnsureCurrent(host))
        return false;
    if (!host.backend->PollEvents(host.touch, host.app)) {
        host.open = false;
        return false;
    }
    RunPendingTasks();
    // Bound again each frame, because events or tasks may have left another framebuffer bound.
    glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    if (host.draw)
        host.draw();
    // Gives back the framebuffer to show, which may be the drawable itself. If it is another one,
    // the drawable is bound again after presenting, so GL work between frames still lands in it.
    unsigned shown = host.overlay.Compose(host.framebuffer, host.width, host.height);
    host.backend->Present(shown, host.width, host.height);
    if (shown != host.framebuffer)
        glBindFramebuffer(GL_FRAMEBUFFER, host.framebuffer);
    return true;
}

// Zero or a negative maxFrames means no limit. Only finished frames count: Run(3) with the view
// closed at the third refresh returns 2.
int ViewHost::Run(int maxFrames)
{
    int frames = 0;
    while ((maxFrames <= 0 || frames < maxFrames) && Refresh())
        ++frames;
    return frames;
}

namespace {

// Returns tightly packed RGBA rows, top row first, in width * height * 4 bytes. The read binding
// and pack alignment are put back, so a read between frames does not disturb the drawing code's
// state.
std::vector<uint8_t> ReadFramebuffer(ViewHost::Impl& host, unsigned framebuffer)
{
    const size_t row = static_cast<size_t>(host.width) * 4;
    std::vector<uint8_t> pixels(row * static_cast<size_t>(host.height));
    GLint previousRead = 0;
    GLint previousAlignment = 4;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glGetIntegerv(GL_PACK_ALIGNMENT, &previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    // RGBA rows are always a multiple of 4 bytes, so this adds no padding. An alignment of 8 left
    // by other code would stretch a row of 3 pixels from 12 to 16 bytes and overrun the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, host.width, host.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, previousAlignment);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    // GL rows run bottom up; images top down.
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in. With 5 rows, 0 and 4 then 1 and 3 change places, and the
    // middle row stays.
    for (int y = 0; y < host.height / 2; ++y) {
        uint8_t* a = pixels.data() + row * static_cast<size_t>(y);
        uint8_t* b = pixels.data() + row * static_cast<size_t>(host.height - 1 - y);
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return pixels;
}

}  // namespace

// Reads what was last shown, overlay included; when the compositor names no framebuffer it reads
// the plain drawable. The result is empty if the context cannot be made current.
std::vector<uint8_t> ViewHost::ReadPixels() const
{
    Impl& host = *impl_;
    if (!EnsureCurrent(host))
        return {};
    unsigned shown = host.overlay.ShownFramebuffer();
    return ReadFramebuffer(host, shown ? shown : host.framebuffer);
}

// The drawn picture without the overlay, whatever was shown.
std::vector<uint8_t> ViewHost::ReadDrawablePixels() const
{
    Impl& host = *impl_;
    if (!EnsureCurrent(host))
        return {};
    return ReadFramebuffer(host, host.framebuffer);
}

bool ViewHost::WritePng(const char* path) const
{
    if (!path || !*path)
        return false;
    std::vector<uint8_t> pixels = ReadPixels();
    // An empty read is caught first, since the PNG writer would otherwise read width * height
    // pixels from an empty buffer. The last argument is the length of a row in bytes.
    if (pixels.empty() ||
        !stbi_write_png(path, impl_->width, impl_->height, 4, pixels.data(), impl_->width * 4)) {
        DebugLog("[Error]: glview: could not write %s\n", path);
        return false;
    }
    return true;
}

}  // namespace glview
