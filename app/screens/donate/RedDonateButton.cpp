/*
 * Stacks a background picture, a cart and a price label inside a button, taking the layout class
 * once in the constructor and using it for both the price font and the icon height.
 */
#include "app/screens/donate/RedDonateButton.h"

#include "app/screens/donate/DonateLook.h"
#include "src/core/DebugLog.h"

RedDonateButton::RedDonateButton()
{
    backgroundImage = ui::make<ui::ImageView>(ui::Image::named("littleRedButtonBackground"));
    backgroundImage->setContentMode(ui::ContentMode::ScaleToFill);
    // The pictures and the label take no touches, so a tap anywhere on them belongs to the button.
    backgroundImage->setUserInteractionEnabled(false);
    buyView = ui::make<ui::ImageView>(ui::Image::named("shopping-cart"));
    buyView->setContentMode(ui::ContentMode::ScaleAspectFit);
    buyView->setUserInteractionEnabled(false);
    priceLabel = ui::make<ui::Label>();
    priceLabel->setTextColor(ui::Color::white());
    priceLabel->setTextAlignment(ui::TextAlignment::Center);
    priceLabel->setFont(donate::Bold(11));
    priceLabel->setAdjustsFontSizeToFitWidth(true);
    priceLabel->setUserInteractionEnabled(false);
    // A title in place of the price ("ПРИОБРЕСТИ") keeps a margin from the button's ends.
    setContentEdgeInsets({0, ui::kButtonTextMargin, 0, ui::kButtonTextMargin});
    // Must come before setupViews, which picks the price font by `size`.
    size = donate::LayoutClass(*this);
    setupViews();
}

void RedDonateButton::setupViews()
{
    insertSubview(backgroundImage, 0);
    addSubview(buyView);
    addSubview(priceLabel);
    DebugLog("[Debug]: %d\n", size);
    if (size == 2)
        priceLabel->setFont(donate::Bold(15));
}

void RedDonateButton::layoutSubviews()
{
    ui::Button::layoutSubviews();
    const double w = bounds().width(), h = bounds().height();
    backgroundImage->setFrame(bounds());
    const double iconHeight = (size == 2 ? 0.4 : 0.5) * h;
    // For w = 100, h = 30 and a class other than 2, the cart spans 10 to 25 and the price 35 to
    // 90.
    buyView->setFrame({10, (h - iconHeight) / 2, 0.15 * w, iconHeight});
    const double left = buyView->frame().maxX() + 10;
    priceLabel->setFrame({left, 0.25 * h, std::max(0.0, w - 10 - left), 0.5 * h});
}
