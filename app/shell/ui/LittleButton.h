#pragma once
// Small buttons, labels and headers that several screens build in code.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

struct FromInterfaceFile {};

// Two-line priced button (fuel grades): name above, price below; `price` is the
// screen's value, not shown by the button. Laid out once, by the vertical size class at
// construction; the price never reaches past the button's bottom (in a short button the
// name's top margin gives way).
class LittleButton : public ui::Button {
public:
    LittleButton();
    explicit LittleButton(FromInterfaceFile);
    const char* className() const override { return "LittleButton"; }
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::Label> priceLabel;
    int price = 0;
};

// Icon-and-name button of the player action menu.
class ActionButton : public ui::Button {
public:
    ActionButton();
    explicit ActionButton(FromInterfaceFile);
    const char* className() const override { return "ActionButton"; }
    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Label> nameLabel;
};

// The "active" badge: a check image and the label "Активен". Made in code only.
class ActivatedLabel : public ui::View {
public:
    ActivatedLabel();
    const char* className() const override { return "ActivatedLabel"; }
    std::shared_ptr<ui::ImageView> activatedView;
    std::shared_ptr<ui::Label> activatedLabel;
};

// Column titles above the player list.
class TabTitleTableView : public ui::View {
public:
    TabTitleTableView();
    explicit TabTitleTableView(FromInterfaceFile);
    const char* className() const override { return "TabTitleTableView"; }
    std::shared_ptr<ui::Label> idLabel, nickLabel, levelLabel, pingLabel;
};
