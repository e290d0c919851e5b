#pragma once
// The pass's premium offer page: two packages side by side. On the left the larger one
// (ActivatePremiumLeftView), which may run an action with its old price struck through, a
// discount badge and a countdown; on the right the plain one (ActivatePremiumRightView).
// The store fills the page from its offer message; a price button puts the package into
// the store's purchase confirmation, and only the store sends, after the player's "ДА".
// Made in code only. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/pass/KestrelPassPrizeRender.h"
#include "app/screens/pass/PassMessages.h"
#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

class ConfirmationBuyingView;

class ActivatePremiumLeftViewDelegate {
public:
    virtual ~ActivatePremiumLeftViewDelegate() = default;
    virtual void activateLeftOffer(int64_t type) = 0;
};

class ActivatePremiumRightViewDelegate {
public:
    virtual ~ActivatePremiumRightViewDelegate() = default;
    virtual void activateRightOffer(int64_t type) = 0;
};

// The store, as the offer page reaches it: its purchase confirmation, which the page fills
// and the store shows (the store is also the confirmation's delegate).
class ActivatePremiumViewDelegate {
public:
    virtual ~ActivatePremiumViewDelegate() = default;
    virtual ConfirmationBuyingView& premiumConfirmation() = 0;
    virtual void showConfirmView() = 0;
};

// The larger package: ribbon, title, slogan, three benefits, old price, time left,
// discount badge and the buy button straddling the card's bottom edge. Its texts start as
// built in; the owner overwrites prices, badge and time.
class ActivatePremiumLeftView : public ui::View {
public:
    ActivatePremiumLeftView();
    const char* className() const override { return "ActivatePremiumLeftView"; }
    void layoutSubviews() override;
    // The buy button: the delegate's left offer (0); without a delegate nothing.
    void activateTapped();

    std::weak_ptr<ActivatePremiumLeftViewDelegate> delegate;
    std::shared_ptr<ui::View> overView;
    std::shared_ptr<ui::Label> upperLabel, mainTitleLabel, middleLabel, titleLabel;
    std::shared_ptr<ActivateKestrelPassCell> firstView, secondView, thirdView;
    std::shared_ptr<ui::Label> oldPriceLabel, leftTimeLabel;
    std::shared_ptr<ui::Button> redButton;
    // A child of firstView: it sits on the row's top edge and sticks out past the card.
    std::shared_ptr<ui::Label> stockLabel;
};

// The plain package: title, two benefits and the price button.
class ActivatePremiumRightView : public ui::View {
public:
    ActivatePremiumRightView();
    const char* className() const override { return "ActivatePremiumRightView"; }
    void layoutSubviews() override;
    // The price button: the delegate's right offer (1); without a delegate nothing.
    void activateButtonTapped();

    std::weak_ptr<ActivatePremiumRightViewDelegate> delegate;
    std::shared_ptr<ui::View> overView;
    std::shared_ptr<ui::Label> mainTitleLabel, titleLabel;
    std::shared_ptr<ActivateKestrelPassCell> firstView, thirdView;
    std::shared_ptr<ui::Button> redButton;
};

class ActivatePremiumView : public ui::View,
                            public ActivatePremiumLeftViewDelegate,
                            public ActivatePremiumRightViewDelegate {
public:
    ActivatePremiumView();
    const char* className() const override { return "ActivatePremiumView"; }
    // Makes the page the delegate of both packages; call once the page is shared.
    void didMakeView();
    void layoutSubviews() override;
    // Fills both packages from an offer message. No timer: the countdown changes only
    // when the next message comes.
    void configure(const ActivateJSONIncoming& offer);
    // The packages' buttons: 0 the left package, 1 the right one. Nothing before the first
    // offer message.
    void activateLeftOffer(int64_t type) override;
    void activateRightOffer(int64_t type) override;

    std::weak_ptr<ActivatePremiumViewDelegate> delegate;
    std::shared_ptr<ActivatePremiumLeftView> activateLeftView;
    std::shared_ptr<ActivatePremiumRightView> activateRightView;
    std::optional<ActivateJSONIncoming> json;
    int64_t state = 0;

private:
    void confirmOffer(int64_t number);
};

// "ДО КОНЦА ПРЕДЛОЖЕНИЯ: " in white, then in gold the days, hours and minutes for a day or
// more (in magnitude), else the hours and minutes.
ui::AttributedString OfferTimeText(int64_t seconds);
