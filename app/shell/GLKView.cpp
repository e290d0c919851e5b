/*
 * Drives one draw per display refresh: the controller updates, then the view makes its context
 * current, binds the drawable and calls its delegate. Contexts come from a factory that has to be
 * set before makeES3 is called, which otherwise returns null.
 */
#include "app/shell/GLKView.h"

#include "app/shell/UIScreen.h"

namespace {
EAGLContext::Factory& factory()
{
    static EAGLContext::Factory f;
    return f;
}
}  // namespace

std::shared_ptr<EAGLContext> EAGLContext::makeES3() { return factory() ? factory()() : nullptr; }

void EAGLContext::setFactory(Factory f) { factory() = std::move(f); }

GLKView::GLKView() : GLKView(ui::Rect{}) {}

GLKView::GLKView(ui::Rect frame) : ui::View(frame)
{
    // The overlay stays transparent here: the game frame is composited under it.
    setBackgroundColor(ui::Color::clear());
}

void GLKView::bindDrawable()
{
    if (context)
        context->bindDrawable();
}

void GLKView::display()
{
    // The order matters: makeCurrent runs last, so the current context is left alone when there is
    // no delegate to draw.
    if (!context || !delegate || !context->makeCurrent())
        return;
    context->bindDrawable();
    delegate->glkViewDrawInRect(*this, bounds());
}

void GLKViewController::loadView()
{
    const UIScreen& screen = UIScreen::main();
    auto v = ui::make<GLKView>(ui::Rect{0, 0, screen.bounds.width, screen.bounds.height});
    v->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    setView(v);
}

GLKView* GLKViewController::glkView() { return dynamic_cast<GLKView*>(&view()); }

void GLKViewController::displayRefresh()
{
    GLKView* v = glkView();
    // Without a context the update callback is skipped as well as the draw.
    if (!v || !v->context)
        return;
    glkViewControllerUpdate();
    v->display();
}
