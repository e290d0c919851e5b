#pragma once
// The store's services page: the services of the catalogue as a list on the left and the
// chosen one as a card on the right (name, description, price on the red buy button). The
// store fills `currentServicesArray`, gives the card the first service and selects row 0;
// a tap on a row shows that service on the card; the buy button asks the store to confirm
// the purchase. Made in code only.

#include <memory>
#include <optional>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/PackagePages.h"
#include "app/screens/donate/RedDonateButton.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class ServiceCard : public ui::View {
public:
    ServiceCard();
    const char* className() const override { return "ServiceCard"; }
    void layoutSubviews() override;
    // Fills the card from `item`; with none the card shows nothing to buy.
    void configure();

    std::optional<launcher::Donate_Items> item;
    std::shared_ptr<ui::Label> nameLabel, descriptionLabel, oldPriceLabel;
    std::shared_ptr<RedDonateButton> buyButton;
};

class ServicesView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    ServicesView();
    const char* className() const override { return "ServicesView"; }
    void layoutSubviews() override;

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override { return 44; }
    void didSelectRow(ui::TableView&, ui::IndexPath indexPath) override;

    std::weak_ptr<PackagePageDelegate> delegate;
    std::vector<launcher::Donate_Items> currentServicesArray;
    std::shared_ptr<ServiceCard> serviceCard;
    std::shared_ptr<ui::TableView> serviceTable;
    std::shared_ptr<ui::Label> emptyLabel;
};
