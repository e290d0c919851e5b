#pragma once
// The slot cell of the trade and storage grids: the inventory's
// small item cell (picture and count badge) with the count's text, the direction arrow
// and its mark. A slot is occupied exactly when imageCell is visible. UI thread only.

#include <memory>

#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/trade/TradeItems.h"
#include "platform/ui/CollectionView.h"

class CustomCollectionViewCells1 : public CustomCollectionViewCells2 {
public:
    static constexpr const char* kReuseIdentifier = "CustomCollectionViewCells1";
    // The count's size where the cell has room for it.
    static constexpr double kCountFontSize = 10;
    CustomCollectionViewCells1();
    // Registers the slot cell and the "plain" cell a grid falls back on when no slot cell comes.
    static void registerIn(ui::CollectionView& grid);
    const char* className() const override { return "CustomCollectionViewCells1"; }

    std::shared_ptr<ui::Label> countLabel;
    std::shared_ptr<ui::ImageView> downAndUpImageView;
    std::shared_ptr<ui::ImageView> stateImageView;

    // Which side a trade slot shows: 1 own offer, 2 own inventory, 3 the partner's offer.
    enum MarkKind { kOwnOffer = 1, kOwnInventory = 2, kPartnerOffer = 3 };

    // The storage grids: count rule, then no marks.
    void configure(const ItemForTradekWithParameters* item);
    // The trade grids: count rule, then the mark of the kind (also for an empty slot).
    void configureForTrade(const ItemForTradekWithParameters* item, int markKind);
    // An empty slot: no picture, badge or marks.
    void showEmpty();
    bool isOccupied() const { return !imageCell->isHidden(); }

    // The count's text: the integer count, "1" for a text count and for the character item.
    static std::string CountText(const ItemForTradekWithParameters& item);

    void prepareForReuse() override;
    void layoutSubviews() override;

    // The radial glow a grid adds once to each new cell.
    std::shared_ptr<ui::GradientLayer> glow;

private:
    void applyCount(const ItemForTradekWithParameters* item);
};
