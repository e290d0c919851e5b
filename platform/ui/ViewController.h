#pragma once
// View controllers: own a root view made on first use, receive its lifecycle calls,
// contain child controllers and present others modally.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

enum class ModalPresentationStyle { FullScreen = 0, PageSheet = 1, FormSheet = 2, OverFullScreen = 5, Automatic = -2 };
enum class ModalTransitionStyle { CoverVertical = 0, FlipHorizontal = 1, CrossDissolve = 2 };

class ViewController : public Responder, public std::enable_shared_from_this<ViewController> {
public:
    ViewController();
    ~ViewController() override;
    virtual const char* className() const { return "ViewController"; }

    // The root view, made by loadView and followed by viewDidLoad on first access.
    View& view();
    std::shared_ptr<View> viewRef();
    bool isViewLoaded() const { return view_ != nullptr; }
    std::shared_ptr<View> viewIfLoaded() const { return view_; }
    // Override to build a root view of another kind; the default makes a plain view
    // with the window's bounds (or 0 by 0 outside a window).
    virtual void loadView();
    void setView(std::shared_ptr<View> v);
    // An interface file to build the root view from (its first object); its outlets
    // and actions go to this controller when it is an OutletTarget.
    const std::string& nibName() const { return nibName_; }
    void setNibName(std::string name) { nibName_ = std::move(name); }

    // Lifecycle, called by the kit.
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool) {}
    virtual void viewDidAppear(bool) {}
    virtual void viewWillDisappear(bool) {}
    virtual void viewDidDisappear(bool) {}
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    virtual void traitCollectionDidChange(const TraitCollection&) {}
    TraitCollection traitCollection() const;

    // Containment. addChild calls willMove(toParent:) itself; the caller adds the view
    // and calls didMove(toParent:), as on the platform.
    void addChild(std::shared_ptr<ViewController> child);
    void removeFromParent();
    virtual void willMoveToParent(ViewController*) {}
    virtual void didMoveToParent(ViewController*) {}
    ViewController* parent() const { return parent_; }
    const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }

    // Modal presentation over the window's content (animated transitions use the
    // kit's clock: 0.3 s cover or cross-dissolve).
    ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
    void setModalPresentationStyle(ModalPresentationStyle s) { presentationStyle_ = s; }
    ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
    void setModalTransitionStyle(ModalTransitionStyle s) { transitionStyle_ = s; }
    void present(std::shared_ptr<ViewController> vc, bool animated, std::function<void()> completion = nullptr);
    // Dismisses what this controller presented, or this controller when it was presented.
    void dismiss(bool animated, std::function<void()> completion = nullptr);
    ViewController* presentedViewController() const { return presented_.get(); }
    ViewController* presentingViewController() const { return presenting_; }
    bool isBeingPresented() const { return beingPresented_; }

    Responder* nextResponder() const override;
    Window* window() const { return view_ ? view_->window() : nullptr; }

    // Kit internals: appearance forwarding when the root view enters or leaves a window.
    void notifyAppearance(bool appearing, bool animated);
    // The did-appear half, after the window's next layout pass.
    void finishAppearance();
    bool isAppeared() const { return appeared_; }

private:
    std::shared_ptr<View> view_;
    ViewController* parent_ = nullptr;
    std::vector<std::shared_ptr<ViewController>> children_;
    std::shared_ptr<ViewController> presented_;
    ViewController* presenting_ = nullptr;
    ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::Automatic;
    ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::CoverVertical;
    bool appeared_ = false;
    bool beingPresented_ = false;
    bool loading_ = false;
    bool appearing_ = false;
    std::string nibName_;
};

using ViewControllerRef = std::shared_ptr<ViewController>;

}  // namespace ui
