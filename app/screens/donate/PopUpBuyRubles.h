#pragma once
// The exchange of premium currency (KC) for game roubles at 1 KC to 1000: the player types
// an amount, the store screen keeps it in `count` and shows what it gives; buying makes
// the screen send the exchange, cancelling only closes. Made in code only.

#include <cstdint>
#include <memory>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

class PopUpBuyGameRublesDelegate {
public:
    virtual ~PopUpBuyGameRublesDelegate() = default;
    // tag 1 buy, 0 cancel; `count` the amount of KC last accepted.
    virtual void buyGameRubles(int64_t tag, int64_t count) = 0;
};

class PopUpBuyRubles : public ui::View, public ui::TextFieldDelegate {
public:
    PopUpBuyRubles();
    const char* className() const override { return "PopUpBuyRubles"; }
    void layoutSubviews() override;
    void didPoppBuyGameRublesButtonTapped(ui::Button& sender);

    std::weak_ptr<PopUpBuyGameRublesDelegate> delegate;
    std::shared_ptr<ui::Label> upperLabel;
    std::shared_ptr<ui::TextField> countTextFiled;
    std::shared_ptr<ui::Button> buyButton, cancelButton;
    std::shared_ptr<ui::Label> saleLabel, Label;
    int64_t count = 0;
};
