/*
 * Draws scroll indicators whose element mirrors the visible part of the content. The constructors
 * build the track and keep the constraints for the element's place and length; attaching puts the
 * track into the scroll view's superview and pins it there. After that only those constants
 * change, computed from the content size and offset. Nothing here observes the scroll view, so its
 * owner must call the update methods when it scrolls or its content changes.
 */
#include "app/shell/ui/CustomScrollIndicator.h"

#include "src/core/DebugLog.h"

using namespace ui;

namespace {
// The element is display only: disabled and without interaction, it takes no touches for itself.
std::shared_ptr<Button> makeElement()
{
    auto e = make<Button>();
    e->setEnabled(false);
    e->setUserInteractionEnabled(false);
    e->setBackgroundColor(Color::rgb(255, 186, 8));
    e->layer().setCornerRadius(5);
    e->setClipsToBounds(true);
    e->setTranslatesAutoresizingMaskIntoConstraints(false);
    return e;
}
}  // namespace

// ---- vertical ----

CustomScrollIndicator::CustomScrollIndicator(Rect frame) : Button(frame)
{
    setBackgroundColor(Color::rgb(109, 121, 153));
    layer().setCornerRadius(5);
    setTranslatesAutoresizingMaskIntoConstraints(false);
    // When the scroll view bounces past an end, the element's offset leaves the track and this
    // clipping cuts off the overhang.
    setClipsToBounds(true);
    scrollElement_ = makeElement();
    addSubview(scrollElement_);
    // Kept as a member so that update can move the element by changing the constant alone.
    elementTop_ = scrollElement_->topAnchor().equalTo(topAnchor());
    LayoutConstraint::activate({elementTop_, scrollElement_->centerXAnchor().equalTo(centerXAnchor()),
                                scrollElement_->widthAnchor().equalTo(widthAnchor())});
    // A starting length, which holds until update first meets content taller than the scroll view.
    scrollElementHeightConstraint = scrollElement_->heightAnchor().equalToConstant(40);
    scrollElementHeightConstraint->setActive(true);
}

// The indicator must already be owned by a shared_ptr, because shared_from_this is used to add it.
// Without a superview the call logs and changes nothing.
void CustomScrollIndicator::attach(ScrollView& sv, bool hide, double topInset, LayoutAttribute side, double constant)
{
    View* parent = sv.superview();
    if (!parent) {
        DebugLog("[Error]: CustomScrollIndicator: the scroll view has no superview\n");
        return;
    }
    if (hide)
        setHidden(true);
    // Has to come before the constraints, which need both views under a common ancestor.
    parent->addSubview(shared_from_this());
    sv.showsVerticalScrollIndicator = false;
    if (!hide)
        setHidden(false);
    // The same edge of both views is tied together, so Right with -15 puts the track's right edge
    // 15 points inside the scroll view's.
    LayoutAnchor mine(this, side), theirs(&sv, side);
    LayoutConstraint::activate({topAnchor().equalTo(sv.topAnchor(), topInset), bottomAnchor().equalTo(sv.bottomAnchor()),
                                mine.equalTo(theirs, constant), widthAnchor().equalToConstant(kWidth)});
}

void CustomScrollIndicator::pin(ScrollView& sv, LayoutAttribute side, double constant) { attach(sv, false, 0, side, constant); }
void CustomScrollIndicator::pinRight(ScrollView& sv, double c) { pin(sv, LayoutAttribute::Right, c); }
void CustomScrollIndicator::pinLeft(ScrollView& sv, double c) { pin(sv, LayoutAttribute::Left, c); }
// The track starts 15 points below the scroll view's top but still ends at its bottom, so it is 15
// points shorter.
void CustomScrollIndicator::pinRightBelowTop(ScrollView& sv, double c) { attach(sv, false, 15, LayoutAttribute::Right, c); }
void CustomScrollIndicator::attachHidden(ScrollView& sv) { attach(sv, true, 0, LayoutAttribute::Right, -15); }

void CustomScrollIndicator::update(ScrollView& sv)
{
    double contentH = sv.contentSize().height;
    double frameH = sv.frame().height();
    // With content 1000 high, a scroll view of 400 and an offset of 300, the element sits at 300 /
    // 1000 * 400 = 120. The guard avoids dividing by zero for empty content.
    if (contentH > 0)
        elementTop_->setConstant(sv.contentOffset().y / contentH * frameH);
    if (contentH <= frameH) {
        setHidden(true);
        return;
    }
    // The visible share of the content, applied to the track: 400 of 1000 on a 400-point track
    // gives 160. At the last offset, 600, the element starts at 240 and so ends exactly at 400.
    scrollElementHeightConstraint->setConstant(frameH / contentH * frame().height());
}

void CustomScrollIndicator::showIfScrollable(ScrollView& sv)
{
    const bool scrollable = sv.contentSize().height > sv.frame().height();
    if (scrollable)
        update(sv);
    // Needed after update, which can hide the indicator but never brings it back.
    setHidden(!scrollable);
}

void CustomScrollIndicator::hideIfFits(ScrollView& sv)
{
    if (sv.contentSize().height <= sv.frame().height() && !isHidden())
        setHidden(true);
}

// ---- horizontal ----

CustomHorizontalScrollIndicator::CustomHorizontalScrollIndicator(Rect frame) : View(frame)
{
    setBackgroundColor(std::nullopt);
    layer().setCornerRadius(5);
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setClipsToBounds(true);
    scrollElement_ = makeElement();
    addSubview(scrollElement_);
    elementLeft_ = scrollElement_->leftAnchor().equalTo(leftAnchor());
    LayoutConstraint::activate({scrollElement_->centerYAnchor().equalTo(centerYAnchor()), elementLeft_,
                                scrollElement_->heightAnchor().equalTo(heightAnchor())});
    scrollElementWidthConstraint = scrollElement_->widthAnchor().equalToConstant(60);
    scrollElementWidthConstraint->setActive(true);
}

// The track is as wide as the scroll view, 10 points thick and centred on its bottom edge; a
// positive offset moves it below that edge. As with the vertical kind, a superview and a
// shared_ptr owner are required.
void CustomHorizontalScrollIndicator::attach(ScrollView& sv, double offset)
{
    View* parent = sv.superview();
    if (!parent) {
        DebugLog("[Error]: CustomHorizontalScrollIndicator: the scroll view has no superview\n");
        return;
    }
    parent->addSubview(shared_from_this());
    sv.showsHorizontalScrollIndicator = false;
    LayoutConstraint::activate({leftAnchor().equalTo(sv.leftAnchor()), rightAnchor().equalTo(sv.rightAnchor()),
                                centerYAnchor().equalTo(sv.bottomAnchor(), offset), heightAnchor().equalToConstant(10)});
}

// Unlike the vertical update, this also shows the indicator again once the content is wider than
// the scroll view. Content 800 wide in a 200-point view with a 200-point track gives an element of
// 50.
void CustomHorizontalScrollIndicator::updateSize(ScrollView& sv)
{
    double contentW = sv.contentSize().width;
    double frameW = sv.frame().width();
    if (contentW <= frameW) {
        setHidden(true);
        return;
    }
    setHidden(false);
    if (contentW != 0)
        scrollElementWidthConstraint->setConstant(frameW / contentW * frame().width());
}

// Refreshes the length and visibility too, so a scroll handler needs only this call. Zero-width
// content returns early and leaves the indicator as it was.
void CustomHorizontalScrollIndicator::updatePosition(ScrollView& sv)
{
    double contentW = sv.contentSize().width;
    if (contentW == 0)
        return;
    // Not clamped: past the ends the track's clipping cuts the element.
    elementLeft_->setConstant(sv.contentOffset().x / contentW * sv.frame().width());
    updateSize(sv);
}

// ---- scroll-view helpers ----

namespace UIScrollView {

void pinIndicatorRight(ScrollView& sv, CustomScrollIndicator& indicator, double constant) { indicator.pinRight(sv, constant); }
// Starts hidden, and updateCustomScrollIndicator never reveals it; showCustomScrollIndicator does,
// once the content is taller than the scroll view.
void attachCustomScrollIndicator(ScrollView& sv, CustomScrollIndicator& indicator) { indicator.attachHidden(sv); }
void updateCustomScrollIndicator(ScrollView& sv, CustomScrollIndicator& indicator) { indicator.update(sv); }
void showCustomScrollIndicator(ScrollView& sv, CustomScrollIndicator& indicator) { indicator.showIfScrollable(sv); }

}  // namespace UIScrollView
