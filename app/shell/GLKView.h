#pragma once
// The GL view of the game: a view whose drawable the native renderer draws into, the
// context it draws with, and the view controller that drives one draw per display
// refresh. The host owns the real GL context and drawable (platform/glview) and hands
// the app a context through EAGLContext's factory; the view itself draws nothing into
// the overlay, so the game frame shows through it.

#include <functional>
#include <memory>

#include "platform/ui/ViewController.h"

class EAGLContext {
public:
    virtual ~EAGLContext() = default;
    // Makes the context current on the calling (UI) thread.
    virtual bool makeCurrent() = 0;
    // Binds the game view's drawable as the current frame buffer.
    virtual void bindDrawable() = 0;

    // An OpenGL ES 3 context from the host, or null when the host has none (tests).
    static std::shared_ptr<EAGLContext> makeES3();
    using Factory = std::function<std::shared_ptr<EAGLContext>()>;
    static void setFactory(Factory factory);
};

class GLKView;

class GLKViewDelegate {
public:
    virtual ~GLKViewDelegate() = default;
    virtual void glkViewDrawInRect(GLKView& view, ui::Rect rect) = 0;
};

class GLKView : public ui::View {
public:
    GLKView();
    explicit GLKView(ui::Rect frame);
    const char* className() const override { return "GLKView"; }

    std::shared_ptr<EAGLContext> context;
    GLKViewDelegate* delegate = nullptr;

    void bindDrawable();
    // One draw: the context made current, the drawable bound, then the delegate's draw.
    // Nothing without a context or a delegate.
    void display();
};

class GLKViewController : public ui::ViewController, public GLKViewDelegate {
public:
    const char* className() const override { return "GLKViewController"; }
    // The root view is a GLKView as large as the screen.
    void loadView() override;
    GLKView* glkView();

    int preferredFramesPerSecond = 30;
    // The per-frame update callback, before each draw.
    virtual void glkViewControllerUpdate() {}
    // Host, once per display refresh on the UI thread: update, then draw the view.
    void displayRefresh();
};
