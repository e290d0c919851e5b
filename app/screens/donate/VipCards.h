#pragma once
// The VIP set card of the store's card collection (a set's badge strip, name, picture and
// the invitation to see what it holds, with a button that asks the store for the set's
// plans) and the kit page's content row. Report to the store through their delegate and
// send nothing. Made in code only; UI thread only.

#include <memory>
#include <optional>
#include <string>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

class VipCardDelegate {
public:
    virtual ~VipCardDelegate() = default;
    // The plans of the set with this internalId.
    virtual void showVipPlans(int64_t internalId) = 0;
};

class VipCardCollectionCell : public ui::CollectionViewCell {
public:
    static constexpr const char* kReuseIdentifier = "VipCardCollectionCell";
    VipCardCollectionCell();
    const char* className() const override { return "VipCardCollectionCell"; }
    void layoutSubviews() override;
    void prepareForReuse() override;
    // Fills the card from `item`; without one nothing changes.
    void configure();
    void didVipButtonTapped();

    std::weak_ptr<VipCardDelegate> delegate;
    // The ribbon: its gold plate, the words on it.
    std::shared_ptr<ui::View> upperView;
    std::shared_ptr<ui::Label> upperLabel;
    std::shared_ptr<ui::View> overView;
    std::shared_ptr<ui::Label> mainLabel;
    std::shared_ptr<ui::ImageView> iconView;
    std::shared_ptr<ui::Label> textLabel;
    std::shared_ptr<ui::Button> redButton;
    // Placed like the service card's markers; a set shows neither.
    std::shared_ptr<ui::Label> stockLabel, newLabel;
    std::optional<launcher::Donate_Items> item;
};

// One line of a kit's contents: a grey rounded strip with the text. The kit page gives
// the row its background and text.
class KitCell : public ui::TableViewCell {
public:
    explicit KitCell(const std::string& reuseIdentifier = "KitCell");
    const char* className() const override { return "KitCell"; }
    void layoutSubviews() override;
    std::shared_ptr<ui::View> backView;
    std::shared_ptr<ui::Label> nameLabel;
};
