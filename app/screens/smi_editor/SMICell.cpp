/*
 * Builds the editor's list rows: a caption with a small switch at the right, held either by the
 * cell itself or as a view handed in. Colours, bounds and scale are set once at construction; each
 * layout pass lets the base class place the text label, then moves the switch and cuts the text
 * label's width to end before it. Reuse resets only the switch's thumb colour and state, so its
 * tag must be set again for the new row.
 */
#include "app/screens/smi_editor/SMICell.h"

#include <algorithm>

#include "platform/ui/Layout.h"

namespace smieditor {

using ui::Color;

void StyleEditorSwitch(ui::Switch& s)
{
    s.thumbTintColor = Color{0.302, 0.345, 0.467, 1};
    s.onTintColor = Color{0.586, 0.6, 0.427, 1};
    s.offTintColor = Color{0.427, 0.475, 0.6, 1};
}

SMICell::SMICell(const std::string& reuseIdentifier)
    : TableViewCell(reuseIdentifier), switchElement(std::make_shared<ui::Switch>()), label(std::make_shared<ui::Label>())
{
    StyleEditorSwitch(*switchElement);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::white());
    label->setFont(ui::Font::named("MullerRegular", 12));
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(Color::clear());

    // On the cell itself, not its content view: the switch sits beside the accessory.
    View& cell = *this;
    cell.addSubview(switchElement);
    cell.addSubview(label);
    ui::LayoutConstraint::activate({
        label->centerYAnchor().equalTo(cell.centerYAnchor()),
        label->leftAnchor().equalTo(cell.leftAnchor()),
        label->heightAnchor().equalTo(cell.heightAnchor()),
        label->widthAnchor().equalTo(cell.widthAnchor(), 0.6, 0),
    });
    switchElement->setBounds({0, 0, kSwitchWidth, kSwitchHeight});
    switchElement->layer().setAffineTransform(ui::AffineTransform::scale(kSwitchScale, kSwitchScale));
}

void SMICell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    const ui::Rect b = bounds();
    // The margin is measured to the unscaled width: in a row 320 wide the centre is at 320 - 12 -
    // 17.5 = 290.5, the drawn left edge at 290.5 - 11.55 = 278.95, and the caption ends at 272.95.
    switchElement->setCenter({b.width() - kSwitchRightMargin - kSwitchWidth / 2, b.height() / 2});
    // The caption ends short of the switch as it is drawn, shrunk about its centre.
    const double drawnLeft = switchElement->center().x - kSwitchWidth * kSwitchScale / 2;
    ui::Rect text = textLabel().frame();
    text.size.width = std::max(0.0, drawnLeft - kCaptionGap - text.minX());
    textLabel().setFrame(text);
}

void SMICell::prepareForReuse()
{
    TableViewCell::prepareForReuse();
    // The same resting grey as in StyleEditorSwitch, written in bytes: 77 / 255 is 0.302.
    switchElement->thumbTintColor = Color::rgb(77, 88, 119);
    switchElement->setOn(false, false);
}

void SMITableCell::setAccessoryView(std::shared_ptr<ui::View> view)
{
    if (accessory_ == view)
        return;
    // The old view leaves the row before its pointer is replaced; a null view just empties the
    // place.
    if (accessory_)
        accessory_->removeFromSuperview();
    accessory_ = std::move(view);
    if (accessory_)
        addSubview(accessory_);
    setNeedsLayout();
}

void SMITableCell::layoutSubviews()
{
    TableViewCell::layoutSubviews();
    if (!accessory_)
        return;
    // Right-aligned and centred; the text keeps clear of it.
    const ui::Size size = accessory_->intrinsicContentSize();
    const ui::Rect b = bounds();
    accessory_->setFrame({b.width() - 15 - size.width, (b.height() - size.height) / 2, size.width, size.height});
    ui::Rect text = textLabel().frame();
    // In a row 320 wide, a view 50 wide starts at 255 and the text ends at 247 at the latest.
    text.size.width = std::max(0.0, accessory_->frame().minX() - 8 - text.minX());
    textLabel().setFrame(text);
}

}  // namespace smieditor
