#pragma once
// The store's balance badge: the amount on the left and the currency's symbol in a slate
// box on the right; a long amount shrinks, clear of the box and of the owner's mark. Its
// owner writes both texts. Made in code only; UI thread only.

#include <memory>

#include "platform/ui/Label.h"

class MoneyLabel : public ui::View {
public:
    MoneyLabel();
    const char* className() const override { return "MoneyLabel"; }
    void layoutSubviews() override;

    // The room at the left end the owner's "+" mark covers: the amount stands right of it.
    double coveredLeft = 15;
    std::shared_ptr<ui::Label> moneyLabel;
    std::shared_ptr<ui::View> rightView;
    std::shared_ptr<ui::Label> moneyView;
};
