/*
 * Builds the left and right wire buttons from one shared routine that sets the look, adds the dot
 * and then the picture, and ties both to the button by constraints. The two sides differ in which
 * edge carries the dot and which way the picture is shifted. The sizes are shares of the button's
 * own, so the screen has to size only the button; corner radii do not follow and are set again
 * after layout.
 */
#include "app/screens/minigames/WireButtons.h"

using ui::Color;

namespace {
const Color kDotFill = Color::rgb(21, 21, 21, 0.54);
const Color kDotBorder = Color::rgb(226, 49, 21);
// The dot's width as a share of the button's: a button 159 points wide gets a dot of 27, whose
// half is the 13.5 used as the left dot's first radius.
constexpr double kDotShare = 0.16981132;

// The look and the two subviews; leftSide: the dot on the trailing edge, the picture
// shifted 10 towards the right column.
void Build(ui::Button& b, ui::View& dot, ui::View& wire, bool leftSide)
{
    b.setFrame({0, 0, 0, 0});
    b.setBackgroundColor(kDotFill);
    b.layer().setCornerRadius(12.5);
    // Half of the dot lies outside the button and would be cut off by clipping.
    b.setClipsToBounds(false);
    b.setEnabled(true);
    dot.setBackgroundColor(kDotFill);
    dot.layer().setBorderWidth(1);
    dot.layer().setBorderColor(kDotBorder);
    dot.setClipsToBounds(false);
    // Neither the dot nor the picture takes touches, so a tap on them inside the button counts as
    // a tap on the button.
    dot.setUserInteractionEnabled(false);
    wire.setUserInteractionEnabled(false);
    dot.setTranslatesAutoresizingMaskIntoConstraints(false);
    wire.setTranslatesAutoresizingMaskIntoConstraints(false);
    // Read once, while the button is built. With a compact height the dot's height follows the
    // button's height; otherwise it equals the dot's width and the dot is round.
    bool compact = ui::TraitCollection::current().vertical == ui::SizeClass::Compact;
    b.addSubview(dot.shared_from_this());
    ui::LayoutConstraint::activate({
        dot.centerXAnchor().equalTo(leftSide ? b.trailingAnchor() : b.leadingAnchor()),
        dot.centerYAnchor().equalTo(b.centerYAnchor()),
        dot.widthAnchor().equalTo(b.widthAnchor(), kDotShare, 0),
        compact ? dot.heightAnchor().equalTo(b.heightAnchor(), 0.36, 0)
                : dot.heightAnchor().equalTo(b.widthAnchor(), kDotShare, 0),
    });
    b.addSubview(wire.shared_from_this());
    ui::LayoutConstraint::activate({
        wire.centerXAnchor().equalTo(b.centerXAnchor(), leftSide ? 10 : -10),
        wire.centerYAnchor().equalTo(b.centerYAnchor()),
        wire.widthAnchor().equalTo(b.widthAnchor()),
        wire.heightAnchor().equalTo(b.heightAnchor()),
    });
}
}  // namespace

LeftWireButton::LeftWireButton()
    : roundView(ui::make<ui::View>()), lineColor(Color::rgb(0, 122, 255)), wireView(ui::make<minigames::ArtView>())
{
    roundView->layer().setCornerRadius(13.5);
    Build(*this, *roundView, *wireView, true);
}

RightWireButton::RightWireButton()
    : roundView(ui::make<ui::View>()), wireView(ui::make<minigames::ArtView>()), lineColor(Color::rgb(255, 59, 48))
{
    Build(*this, *roundView, *wireView, false);
}

void RightWireButton::willMoveToSuperview(ui::View* superview)
{
    ui::Button::willMoveToSuperview(superview);
    // Uses whatever width the dot has at this moment; WireViewController::roundTheDots sets the
    // radius again once the layout has given the real one.
    roundView->layer().setCornerRadius(roundView->bounds().width() / 2);
}
