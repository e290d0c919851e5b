#pragma once
// The app's own scroll indicators: a rounded track beside (or under) a scroll view with
// an orange element whose place and length follow the scrolled content. Made in code only.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ScrollView.h"

// The vertical kind (a button, as on the platform, taking no touches of its own).
class CustomScrollIndicator : public ui::Button {
public:
    explicit CustomScrollIndicator(ui::Rect frame = {});
    const char* className() const override { return "CustomScrollIndicator"; }
    static constexpr double kWidth = 10;  // points, when pinned beside a scroll view

    // The element's height constraint; its constant is the element's length.
    ui::ConstraintRef scrollElementHeightConstraint;
    ui::Button& scrollElement() { return *scrollElement_; }
    // The element's offset from the track's top (its top constraint's constant).
    double elementOffset() const { return elementTop_->constant(); }

    // Attaching (the scroll view must have a superview, which becomes the indicator's).
    void pin(ui::ScrollView& scrollView, ui::LayoutAttribute side, double constant);
    void pinRight(ui::ScrollView& scrollView, double constant);
    void pinLeft(ui::ScrollView& scrollView, double constant);
    void pinRightBelowTop(ui::ScrollView& scrollView, double constant);
    void attachHidden(ui::ScrollView& scrollView);

    // On every scroll and after content changes. Never shows the indicator.
    void update(ui::ScrollView& scrollView);
    // Shown, and updated, only while the content is taller than the scroll view: with
    // everything in sight there is nothing to indicate.
    void showIfScrollable(ui::ScrollView& scrollView);
    // Hidden when the content (after a reload, a new size) fits the scroll view; else
    // left as it is.
    void hideIfFits(ui::ScrollView& scrollView);

private:
    void attach(ui::ScrollView& scrollView, bool hide, double topInset, ui::LayoutAttribute side, double constant);
    std::shared_ptr<ui::Button> scrollElement_;
    ui::ConstraintRef elementTop_;
};

// What both kinds share.
class CustomScrollIndicatorProtocol {
public:
    virtual ~CustomScrollIndicatorProtocol() = default;
    virtual void updatePosition(ui::ScrollView& scrollView) = 0;
    virtual void updateSize(ui::ScrollView& scrollView) = 0;
};

class CustomHorizontalScrollIndicator : public ui::View, public CustomScrollIndicatorProtocol {
public:
    explicit CustomHorizontalScrollIndicator(ui::Rect frame = {});
    const char* className() const override { return "CustomHorizontalScrollIndicator"; }
    ui::ConstraintRef scrollElementWidthConstraint;
    ui::Button& scrollElement() { return *scrollElement_; }
    double elementOffset() const { return elementLeft_->constant(); }

    void attach(ui::ScrollView& scrollView, double offset);
    void updateSize(ui::ScrollView& scrollView) override;
    void updatePosition(ui::ScrollView& scrollView) override;

private:
    std::shared_ptr<ui::Button> scrollElement_;
    ui::ConstraintRef elementLeft_;
};

// The scroll-view helpers the screens call.
namespace UIScrollView {
void pinIndicatorRight(ui::ScrollView& scrollView, CustomScrollIndicator& indicator, double constant);
void attachCustomScrollIndicator(ui::ScrollView& scrollView, CustomScrollIndicator& indicator);
void updateCustomScrollIndicator(ui::ScrollView& scrollView, CustomScrollIndicator& indicator);
void showCustomScrollIndicator(ui::ScrollView& scrollView, CustomScrollIndicator& indicator);
}  // namespace UIScrollView
