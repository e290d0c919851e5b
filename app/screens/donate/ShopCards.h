#pragma once
// The store's other cards, cells and dialogs that its pages use: the gift card of the card
// collection, the purchase confirmation, the purchase result
// pop-up and the content rows of the VIP and set pages. Each reports to the store screen
// through its delegate and sends nothing itself. Made in code only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/VipCards.h"
#include "app/screens/pass/StoreMessages.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class PresentCardDelegate {
public:
    virtual ~PresentCardDelegate() = default;
    virtual void openPresent() = 0;
};

class ConfirmationDelegate {
public:
    virtual ~ConfirmationDelegate() = default;
    // tag 1 confirm, 0 cancel; layout 0 for a store item.
    virtual void confirmPurchase(const launcher::Donate_Items& item, int64_t tag, int64_t layout) = 0;
};

class PopUpFailOrSuccesBuyDelegate {
public:
    virtual ~PopUpFailOrSuccesBuyDelegate() = default;
    virtual void closeBuyResultPopUp() = 0;
};

// The gift of the special-offer page: "ОТКРОЕТСЯ ЧЕРЕЗ" and the hours and minutes while
// `time` runs (the store's copy of the server's value: no timer here), then the open button.
class PresentCardCollectionCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "PresentCardCollectionCell";
    PresentCardCollectionCell();
    const char* className() const override { return "PresentCardCollectionCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;
    // Locked while `time` is above 0 or -1, open otherwise; without a time nothing changes.
    void configure();
    void didPresentButtonTapped();

    std::weak_ptr<PresentCardDelegate> delegate;
    std::shared_ptr<ui::View> overView;
    std::shared_ptr<ui::Label> mainLabel;
    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Button> redButton;
    std::shared_ptr<ui::Label> openLabel, timeLabel, upperLabel;
    std::optional<int64_t> time;  // seconds until the gift opens

private:
    // The vertical size class when made: regular (or unknown) gets the larger look.
    bool regular_ = true;
};

// "Do you really want to buy this for ...?", yes or no. Sends nothing: the answer and the
// item go to the delegate, which takes the view down.
class ConfirmationBuyingView : public ui::View {
public:
    // The line a task change shows; also the line before any price was written.
    static constexpr const char* kTaskChangeLine = "СМЕНИТЬ ДАННОЕ ЗАДАНИЕ ЗА 10 KC?";
    ConfirmationBuyingView();
    const char* className() const override { return "ConfirmationBuyingView"; }
    void layoutSubviews() override;
    // The price line of a store item: its current price plus colorPrice, grouped, in its
    // currency; layout becomes 0. Without an item nothing changes.
    void setPrice();
    // The price line of the pass's premium offer: its header and current price in KC,
    // ungrouped; layout becomes 4 in every case.
    void setItemPrice();
    void didButtonsTapped(ui::Control& sender);

    std::weak_ptr<ConfirmationDelegate> delegate;
    std::optional<launcher::Donate_Items> item;
    std::shared_ptr<ui::Label> ttlLabel, txtLabel, priceLabel;
    std::shared_ptr<ui::Button> confirmButton, cancelButton;
    int64_t layout = 0, colorPrice = 0, colorId = 0;
};

// How a purchase ended, as the server told it.
class PopUpFailOrSuccesBuy : public ui::View {
public:
    PopUpFailOrSuccesBuy();
    const char* className() const override { return "PopUpFailOrSuccesBuy"; }
    void layoutSubviews() override;
    // Fills the pop-up for one result, replacing all of the previous one. A message about a
    // transfer ("перевели") or about full vehicle slots shows its runs highlighted by place;
    // any other is shown in capitals as it stands, tags included.
    void configure(const BuyingJSONIncoming& result);
    // Both buttons: asks the delegate to close the pop-up.
    void closeView();
    // The runs of `m` in capitals: run 0 white, run 2 white when `secondRunWhite`, the rest yellow.
    static ui::AttributedString highlightedMessage(const std::string& m, bool secondRunWhite);

    std::weak_ptr<PopUpFailOrSuccesBuyDelegate> delegate;
    std::shared_ptr<ui::Label> upperLabel, topTitleLabel, bottomTitleLabel;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Button> redButton, closeButton;
};

// The content rows of the VIP and set pages: a grey rounded strip with a name.
class VipCell : public ui::TableViewCell {
public:
    explicit VipCell(const std::string& reuseIdentifier = "VipCell");
    const char* className() const override { return "VipCell"; }
    void layoutSubviews() override;
    std::shared_ptr<ui::View> backView;
    std::shared_ptr<ui::Label> nameLabel;
};
