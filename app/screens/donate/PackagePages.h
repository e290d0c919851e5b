#pragma once
// The two twin pages of the store that show one package in detail: VipView a VIP plan,
// KitView a set. Each shows a title, the package's picture, a table headed "СОСТАВ НАБОРА"
// listing its contents, the price on a red buy button (with the old price struck through
// above it during a sale) and a back button. The store screen owns one of each, fills
// `item` and the content list, configures and shows the page. Made in code only.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/RedDonateButton.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class ConfirmationBuyingView;

// The store screen, as the package pages see it.
class PackagePageDelegate {
public:
    virtual ~PackagePageDelegate() = default;
    // The purchase confirmation, filled by the page and shown by the screen.
    virtual void confirmPackage(const launcher::Donate_Items& package) = 0;
    // The lower row's page by its button tag (0 offers, 3 sets, 4 VIP, ...).
    virtual void chooseUpCategory(int64_t tag) = 0;
    virtual void removeBackButton() = 0;
    // The VIP page goes and the list of plans comes back.
    virtual void closeVipView() = 0;
    // The set page goes and the title with the cards comes back.
    virtual void closeKitView() = 0;
};
using VipViewDelegate = PackagePageDelegate;
using KitViewDelegate = PackagePageDelegate;

// What both pages share: the views, the buy button, the price, the table's look.
class PackagePage : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::weak_ptr<PackagePageDelegate> delegate;
    int64_t type = 0;  // 1 when opened from the special-offer page
    std::optional<launcher::Donate_Items> item;

    int numberOfRows(ui::TableView&, int section) override;
    double heightForRow(ui::TableView&, ui::IndexPath) override;
    std::shared_ptr<ui::View> viewForHeader(ui::TableView&, int section) override;
    double heightForHeader(ui::TableView&, int section) override;

protected:
    PackagePage(std::shared_ptr<ui::TableView> table, std::shared_ptr<ui::Label> title,
                std::shared_ptr<ui::ImageView> picture, std::shared_ptr<ui::Button> back,
                std::shared_ptr<RedDonateButton> buy, const char* cellIdentifier, double headerHeight);
    // Makes the page its table's source and delegate. Called at the end of the derived
    // constructor: the table asks for its rows at once, and the rows are the derived page's.
    void attachTable();
    // The price on the button and the old price, from `item` (nothing for a rubles price).
    void showPrice();
    void buyTapped();
    virtual const std::vector<launcher::Donate_Items>& contents() const = 0;

    std::shared_ptr<ui::TableView> table_;
    std::shared_ptr<ui::Label> title_;
    std::shared_ptr<ui::ImageView> picture_;
    std::shared_ptr<ui::Button> back_;
    std::shared_ptr<RedDonateButton> buy_;

public:
    std::shared_ptr<ui::Label> oldPriceLabel;

private:
    double headerHeight_;
};

class VipView : public PackagePage {
public:
    VipView();
    const char* className() const override { return "VipView"; }
    void layoutSubviews() override;
    void configure();
    void vipBackButtonTapped();
    void vipBuyButtonTapped() { buyTapped(); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    std::shared_ptr<CustomScrollIndicator> vipViewIndicator;
    std::shared_ptr<ui::TableView> vipTable;
    std::shared_ptr<ui::Label> vipTitleLabel;
    std::shared_ptr<ui::ImageView> vipView;
    std::shared_ptr<ui::Button> vipBackButton;
    std::shared_ptr<RedDonateButton> vipRedButton;
    std::vector<launcher::Donate_Items> currentVipArray;

protected:
    const std::vector<launcher::Donate_Items>& contents() const override { return currentVipArray; }
};

class KitView : public PackagePage {
public:
    KitView();
    const char* className() const override { return "KitView"; }
    void layoutSubviews() override;
    void configure();
    void kitBackButtonTapped();
    void kitBuyButtonTapped() { buyTapped(); }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, ui::IndexPath indexPath) override;

    std::shared_ptr<RedDonateButton> kitRedButton;
    std::shared_ptr<ui::TableView> kitTable;
    std::shared_ptr<ui::Label> kitTitleLabel;
    std::shared_ptr<ui::ImageView> kitView;
    std::shared_ptr<ui::Button> kitBackButton;
    std::vector<launcher::Donate_Items> currentKitArray;

protected:
    const std::vector<launcher::Donate_Items>& contents() const override { return currentKitArray; }
};
