/*
 * Builds small composite controls from labels made by one helper and, for some, an image. Where a
 * class has a tagged constructor, that one only creates the parts, and the default constructor
 * delegates to it before adding them and activating constraints. Most sizes are fractions of the
 * control's own size, so the parts scale with whatever frame the screen gives it.
 */
#include "app/shell/ui/LittleButton.h"

using namespace ui;

namespace {
// With `text` null the label's text is left unset for the screen to fill in. `shrink` lets long
// text reduce its font size to fit the width.
std::shared_ptr<Label> label(const char* font, double size, TextAlignment align, bool shrink, const char* text = nullptr)
{
    auto l = make<Label>();
    l->setFont(Font::named(font, size));
    l->setTextColor(Color::white());
    l->setTextAlignment(align);
    l->setAdjustsFontSizeToFitWidth(shrink);
    if (text)
        l->setText(text);
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
}
}  // namespace

// ---- LittleButton ----

LittleButton::LittleButton(FromInterfaceFile)
    : nameLabel(label("Montserrat-Bold", 25, TextAlignment::Center, true)),
      priceLabel(label("Montserrat-Bold", 13, TextAlignment::Center, true))
{
}

LittleButton::LittleButton() : LittleButton(FromInterfaceFile{})
{
    setBackgroundColor(Color::rgb(0, 0, 0, 0.75));
    layer().setCornerRadius(7);
    addSubview(nameLabel);
    addSubview(priceLabel);
    bool compact = traitCollection().vertical == SizeClass::Compact;
    // In a button too short for both lines under the name's top margin, the margin gives way:
    // the price stays inside the button instead of running onto its bottom edge.
    auto nameTop = nameLabel->topAnchor().equalTo(topAnchor(), compact ? 13 : 15);
    // Must be below required, so that the limit on the price's bottom edge wins when both cannot
    // hold. In a regular button 60 high, 15 + 21 (name) + 10 + 20 (price) makes 66, so the name's
    // top margin drops to 9. The full margin fits from a height of about 69.3, or about 50.8 in
    // the compact layout.
    nameTop->setPriority(kPriorityDefaultHigh);
    LayoutConstraint::activate({
        nameLabel->centerXAnchor().equalTo(centerXAnchor()),
        nameTop,
        nameLabel->widthAnchor().equalTo(widthAnchor(), 0.464, 0),
        nameLabel->heightAnchor().equalTo(heightAnchor(), 0.35, 0),
        // The price is the longer text: it takes most of the button's width.
        priceLabel->centerXAnchor().equalTo(centerXAnchor()),
        priceLabel->topAnchor().equalTo(nameLabel->bottomAnchor(), compact ? -5 : 10),
        priceLabel->widthAnchor().equalTo(widthAnchor(), 0.8, 0),
        priceLabel->heightAnchor().equalToConstant(compact ? 25 : 20),
        priceLabel->bottomAnchor().lessThanOrEqualTo(bottomAnchor()),
    });
}

// ---- ActionButton ----

ActionButton::ActionButton(FromInterfaceFile)
    : iconView(make<ImageView>()), nameLabel(label("Montserrat-Regular", 20, TextAlignment::Center, true))
{
    // Only the icon needs this; label() has already done it for the name.
    iconView->setTranslatesAutoresizingMaskIntoConstraints(false);
}

ActionButton::ActionButton() : ActionButton(FromInterfaceFile{})
{
    // Unlike LittleButton, this button turns off its own autoresizing mask, so the screen has to
    // place it with constraints.
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setClipsToBounds(true);
    layer().setCornerRadius(7.5);
    setBackgroundColor(Color::rgb(0, 0, 0, 0.42));
    addSubview(nameLabel);
    addSubview(iconView);
    // At a height of 203 the name is about 40 high and ends 8.5 above the bottom, so it starts
    // near 154.5. The icon is about 80 high and centred 5 above the middle, spanning roughly 56.5
    // to 136.5, which leaves 18 between them.
    LayoutConstraint::activate({
        nameLabel->centerXAnchor().equalTo(centerXAnchor()),
        nameLabel->bottomAnchor().equalTo(bottomAnchor(), -8.5),
        nameLabel->widthAnchor().equalTo(widthAnchor(), 0.68965517, 0),
        nameLabel->heightAnchor().equalTo(heightAnchor(), 0.19704433, 0),
        iconView->centerXAnchor().equalTo(centerXAnchor()),
        iconView->heightAnchor().equalTo(heightAnchor(), 0.39408867, 0),
        iconView->widthAnchor().equalTo(widthAnchor(), 0.25, 0),
        iconView->centerYAnchor().equalTo(centerYAnchor(), -5),
    });
}

// ---- ActivatedLabel ----

ActivatedLabel::ActivatedLabel()
    : activatedView(make<ImageView>(Image::named("checkboxView"))),
      activatedLabel(label("Montserrat-Regular", 15, TextAlignment::Center, true, "Активен"))
{
    // Starts with an empty frame; the owner must size the badge, since the label's width and
    // height are fractions of it.
    setFrame({});
    activatedView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(activatedLabel);
    addSubview(activatedView);
    // The label is shifted 16 to the right to make room for the 24-wide check image and the gap of
    // 6. In a badge 100 wide the label spans 41 to 91 and the image 11 to 35, so the pair sits
    // almost centred.
    LayoutConstraint::activate({
        activatedLabel->heightAnchor().equalTo(heightAnchor(), 1.0, 0),
        activatedLabel->widthAnchor().equalTo(widthAnchor(), 0.5, 0),
        activatedLabel->centerYAnchor().equalTo(centerYAnchor(), 6),
        activatedLabel->centerXAnchor().equalTo(centerXAnchor(), 16),
        activatedView->centerYAnchor().equalTo(centerYAnchor(), 6),
        activatedView->rightAnchor().equalTo(activatedLabel->leftAnchor(), -6),
        activatedView->widthAnchor().equalToConstant(24),
        activatedView->heightAnchor().equalToConstant(24),
    });
}

// ---- TabTitleTableView ----

TabTitleTableView::TabTitleTableView(FromInterfaceFile)
    : idLabel(label("Montserrat-Bold", 15, TextAlignment::Left, false, "ID")),
      nickLabel(label("Montserrat-Bold", 15, TextAlignment::Left, false, "Ник игрока")),
      levelLabel(label("Montserrat-Bold", 15, TextAlignment::Left, false, "Уровень")),
      pingLabel(label("Montserrat-Bold", 15, TextAlignment::Left, false, "Пинг"))
{
}

TabTitleTableView::TabTitleTableView() : TabTitleTableView(FromInterfaceFile{})
{
    setBackgroundColor(Color::clear());
    // Iterates over pointers to the members, so the shared pointers are not copied; this works
    // because all four have the same type.
    for (auto* l : {&idLabel, &nickLabel, &levelLabel, &pingLabel})
        addSubview(*l);
    // The label frames overlap on purpose of layout only in width: the left-aligned titles are
    // told apart by where they start. In a header 500 wide these are 25 for the ID, 85 for the
    // nickname, 260 for the level and 415 for the ping. The nickname's frame runs on to the
    // trailing edge, so a longer title there would reach under the level column.
    LayoutConstraint::activate({
        idLabel->leadingAnchor().equalTo(leadingAnchor(), 25),
        idLabel->centerYAnchor().equalTo(centerYAnchor()),
        idLabel->widthAnchor().equalTo(widthAnchor(), 0.1, 0),
        idLabel->heightAnchor().equalTo(heightAnchor()),
        nickLabel->leadingAnchor().equalTo(idLabel->trailingAnchor(), 10),
        nickLabel->centerYAnchor().equalTo(centerYAnchor()),
        nickLabel->trailingAnchor().equalTo(trailingAnchor()),
        nickLabel->heightAnchor().equalTo(idLabel->heightAnchor()),
        levelLabel->leadingAnchor().equalTo(centerXAnchor(), 10),
        levelLabel->centerYAnchor().equalTo(centerYAnchor()),
        levelLabel->widthAnchor().equalTo(widthAnchor(), 0.4, 0),
        levelLabel->heightAnchor().equalTo(heightAnchor()),
        pingLabel->trailingAnchor().equalTo(trailingAnchor(), -20),
        pingLabel->centerYAnchor().equalTo(centerYAnchor()),
        pingLabel->widthAnchor().equalTo(widthAnchor(), 0.13, 0),
        pingLabel->heightAnchor().equalTo(heightAnchor()),
    });
}
