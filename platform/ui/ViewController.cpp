/*
 * Builds a controller's root view on first use, links controllers as parent and child or presenter
 * and presented, and reports when the view appears or disappears. Owning shared pointers run
 * downward, to children and to the presented controller, while the links back up are raw pointers.
 * Presenting puts the other controller's view into the window's presentation container and hides
 * the presenter's view once covered; dismissing reverses this.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>

#include "platform/ui/InterfaceFile.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Window.h"

namespace ui {

ViewController::ViewController() = default;

ViewController::~ViewController()
{
    // The view is shared and may outlive its controller, so its raw back pointer is cleared, but
    // only while it still names this controller.
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
    for (auto& c : children_)
        c->parent_ = nullptr;
}

void ViewController::loadView()
{
    Rect r;
    if (Window* w = Window::keyWindow())
        r = w->bounds();
    if (!nibName_.empty()) {
        // The cast gives null when this controller is no OutletTarget. An empty result falls
        // through to the plain view below.
        auto objects = InterfaceFile::load(nibName_, dynamic_cast<OutletTarget*>(this));
        if (!objects.empty()) {
            objects[0]->setFrame(r);
            setView(objects[0]);
            return;
        }
    }
    setView(make<View>(r));
}

void ViewController::setView(std::shared_ptr<View> v)
{
    if (view_ && view_->viewController() == this)
        view_->setViewController(nullptr);
    view_ = std::move(v);
    if (view_)
        view_->setViewController(this);
}

View& ViewController::view() { return *viewRef(); }

std::shared_ptr<View> ViewController::viewRef()
{
    // A nested call during loadView skips this block and gets view_ as it stands. By viewDidLoad
    // view_ is set, so that method can use view() freely.
    if (!view_ && !loading_) {
        loading_ = true;
        loadView();
        if (!view_)
            setView(make<View>());
        viewDidLoad();
        loading_ = false;
    }
    return view_;
}

TraitCollection ViewController::traitCollection() const
{
    return view_ ? view_->traitCollection() : TraitCollection::current();
}

void ViewController::addChild(std::shared_ptr<ViewController> child)
{
    if (!child || child.get() == this)
        return;
    if (child->parent_ == this)
        return;
    if (child->parent_)
        child->removeFromParent();
    child->willMoveToParent(this);
    child->parent_ = this;
    children_.push_back(std::move(child));
}

void ViewController::removeFromParent()
{
    ViewController* p = parent_;
    if (!p)
        return;
    // The erase below may drop the last other owner; self keeps the controller alive for
    // didMoveToParent.
    auto self = shared_from_this();
    parent_ = nullptr;
    auto& v = p->children_;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& c) { return c.get() == this; }), v.end());
    didMoveToParent(nullptr);
}

Responder* ViewController::nextResponder() const
{
    if (view_ && view_->superview())
        return view_->superview();
    if (presenting_)
        return presenting_;
    return nullptr;
}

void ViewController::notifyAppearance(bool appearing, bool animated)
{
    if (appearing == appeared_)
        return;
    auto self = shared_from_this();
    if (appearing) {
        viewWillAppear(animated);
        appeared_ = true;
        appearing_ = true;
        // The window holds only a weak reference, so queueing does not keep the controller alive.
        if (Window* w = window())
            w->queueDidAppear(weak_from_this());
        else
            finishAppearance();
    } else {
        viewWillDisappear(animated);
        appeared_ = false;
        appearing_ = false;
        viewDidDisappear(animated);
    }
}

void ViewController::finishAppearance()
{
    // Leaving before the layout pass clears both flags, so viewDidAppear is skipped. After appear,
    // disappear, appear, two calls may be queued: the first delivers and the second stops here.
    if (!appearing_ || !appeared_)
        return;
    appearing_ = false;
    viewDidAppear(false);
}

void ViewController::present(std::shared_ptr<ViewController> vc, bool animated, std::function<void()> completion)
{
    if (!vc)
        return;
    Window* w = window();
    if (!w)
        w = Window::keyWindow();
    if (!w)
        return;
    // Present from the top of the chain, as the platform does.
    ViewController* host = this;
    // If A already shows B, A.present(C) makes B the host of C.
    while (host->presented_)
        host = host->presented_.get();
    host->presented_ = vc;
    vc->presenting_ = host;
    vc->beingPresented_ = true;
    auto v = vc->viewRef();
    v->setFrame(w->bounds());
    v->setAutoresizingMask(kFlexibleWidth | kFlexibleHeight);
    bool overFull = vc->presentationStyle_ == ModalPresentationStyle::OverFullScreen;
    std::weak_ptr<ViewController> weakHost = host->weak_from_this();
    // Runs after the transition, so the host's view stays visible while being covered.
    // OverFullScreen leaves it showing underneath.
    auto done = [vc, completion, overFull, weakHost] {
        vc->beingPresented_ = false;
        if (!overFull)
            if (auto h = weakHost.lock())
                if (h->view_)
                    h->view_->setHidden(true);
        if (completion)
            completion();
    };
    w->presentationContainer()->addSubview(v);
    if (animated) {
        if (vc->transitionStyle_ == ModalTransitionStyle::CrossDissolve) {
            v->setAlpha(0);
            View::animate(0.3, [v] { v->setAlpha(1); }, [done](bool) { done(); });
        } else {
            Rect f = v->frame();
            // Sets the starting place without animating: in a window 800 high, the view starts 800
            // lower and then slides up to f.
            View::performWithoutAnimation([&] { v->setFrame(f.offsetBy(0, f.height())); });
            View::animate(0.3, [v, f] { v->setFrame(f); }, [done](bool) { done(); });
        }
    } else {
        MainQueue::async(done);
    }
}

void ViewController::dismiss(bool animated, std::function<void()> completion)
{
    // Dismissing a controller that presents nothing dismisses it from its presenter.
    ViewController* host = presented_ ? this : presenting_;
    if (!host || !host->presented_) {
        if (completion)
            MainQueue::async(completion);
        return;
    }
    // Keeps the presented controller alive after finish resets host->presented_.
    auto vc = host->presented_;
    // Anything the presented controller presented goes first.
    if (vc->presented_)
        vc->dismiss(false);
    // Undoes the hiding done by present before the transition starts, so the host shows as the
    // cover leaves.
    if (host->view_)
        host->view_->setHidden(false);
    auto finish = [vc, host, completion] {
        if (vc->view_)
            vc->view_->removeFromSuperview();
        vc->presenting_ = nullptr;
        // An overlapping dismissal may have finished already, so a controller presented since then
        // is left in place.
        if (host->presented_ == vc)
            host->presented_.reset();
        if (completion)
            completion();
    };
    // Uses the view only if loaded, so dismissing never builds one.
    auto v = vc->viewIfLoaded();
    if (animated && v) {
        if (vc->transitionStyle_ == ModalTransitionStyle::CrossDissolve)
            View::animate(0.3, [v] { v->setAlpha(0); }, [finish](bool) { finish(); });
        else {
            Rect f = v->frame();
            View::animate(0.3, [v, f] { v->setFrame(f.offsetBy(0, f.height())); }, [finish](bool) { finish(); });
        }
    } else {
        finish();
    }
}

}  // namespace ui
