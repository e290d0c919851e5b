#pragma once
// The large card of the store's services page: one service's badge strip, name, picture,
// sale countdown, discount, "NEW" marker and its price in KC on the red buy button. The
// buy button hands the service to the delegate (the services page). Sends nothing itself.
// Made in code only; UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/SpecsView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class ServiceCardDelegate {
public:
    virtual ~ServiceCardDelegate() = default;
    virtual void openService(const launcher::Donate_Items& item) = 0;
};

class ServiceCard : public ui::View {
public:
    ServiceCard();
    const char* className() const override { return "ServiceCard"; }
    void layoutSubviews() override;
    // Fills the card from `item`; without one nothing changes.
    void configure();
    void didServiceCardBuyButtonTapped();
    // "hh:mm" of a number of seconds (hours without bound); empty for none.
    static std::string saleTimeText(std::optional<int64_t> seconds);

    std::weak_ptr<ServiceCardDelegate> delegate;
    std::shared_ptr<ui::Label> upperLabel;
    std::shared_ptr<ui::View> overView;
    std::shared_ptr<ui::Label> mainLabel, oldPriceLabel;
    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Button> redButton;
    std::shared_ptr<ui::Label> stockLabel, newLabel;
    std::shared_ptr<SaleView> saleView;
    std::optional<launcher::Donate_Items> item;
};
