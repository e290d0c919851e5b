#pragma once
// The store's services page: the service card on the left and, on the right, a titled
// list of all services (name, undiscounted price, discount) with its own scroll indicator.
// The store fills `currentServicesArray`, gives the card the first service and selects
// row 0; choosing a row shows that service on the card; the card's buy button reaches the
// store through this view's delegate. Made in code only; UI thread only.

#include <memory>
#include <optional>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/ServiceCard.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class ServicesViewDelegate {
public:
    virtual ~ServicesViewDelegate() = default;
    // The service to buy: the store asks for confirmation.
    virtual void openCard(const launcher::Donate_Items& item) = 0;
};

// One row of the list. Selected rows read black on gold, the others white on grey.
class ServiceCell : public ui::TableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ServiceCell";
    explicit ServiceCell(const std::string& reuseIdentifier = kReuseIdentifier);
    const char* className() const override { return "ServiceCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;
    void setSelected(bool selected, bool animated = false) override;
    void configure();

    std::shared_ptr<ui::Label> nameLabel, priceLabel, stockLabel;
    std::optional<launcher::Donate_Items> item;
};

class ServicesView : public ui::View,
                     public ui::TableViewDataSource,
                     public ui::TableViewDelegate,
                     public ServiceCardDelegate {
public:
    ServicesView();
    const char* className() const override { return "ServicesView"; }
    void layoutSubviews() override;
    void setup();
    void didMoveToSuperview() override;

    int numberOfRows(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, ui::IndexPath indexPath) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override;
    double heightForHeader(ui::TableView&, int) override { return 30; }
    void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
    void didDeselectRow(ui::TableView& table, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void openService(const launcher::Donate_Items& service) override;

    std::weak_ptr<ServicesViewDelegate> delegate;
    std::shared_ptr<ServiceCard> serviceCard;
    std::shared_ptr<ui::TableView> serviceTable;
    std::shared_ptr<ui::Label> headerView;
    std::vector<launcher::Donate_Items> currentServicesArray;
    std::optional<launcher::Donate_Items> item;
    std::shared_ptr<CustomScrollIndicator> indicator;
    // Shown instead of the card and the list while the catalogue has no services.
    std::shared_ptr<ui::Label> emptyLabel;

private:
    // The vertical size class read once at setup: compact on a phone in landscape.
    bool compact_ = true;
    bool placed_ = false;
};
