#pragma once
// The store's red buy button: a red background picture, a shopping-cart mark on the left
// and the price on the right. Its owner sets the price text, its corner radius and its
// action; it knows nothing of products. Made in code only.

#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class RedDonateButton : public ui::Button {
public:
    RedDonateButton();
    const char* className() const override { return "RedDonateButton"; }
    void layoutSubviews() override;

    std::shared_ptr<ui::ImageView> backgroundImage;
    std::shared_ptr<ui::ImageView> buyView;
    std::shared_ptr<ui::Label> priceLabel;
    int size = 0;  // layout class when made (DonateLook.h)

private:
    void setupViews();
};
