#pragma once
// The amount of a stack to move between the storage and the player's grid: the trade's
// amount pop-up (slider from 1 to the stack) with its own interface file, sending the
// storage move on screen 34 with the chosen amount. UI thread only.

#include <optional>

#include "app/screens/storage/TrunkItems.h"
#include "app/screens/trade/TradePopUps.h"
#include "platform/ui/View.h"

class PopUpViewControllerForTrunk : public PopUpViewControllerForTrade {
public:
    PopUpViewControllerForTrunk();
    const char* className() const override { return "PopUpViewControllerForTrunk"; }
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    // The source entry, its row and the destination row.
    void setItem(const TrunkItemRef& source, int64_t sourceSlot, int64_t destinationSlot);
    // Sends the move when the amount lies within the stack, then closes.
    void applyAction() override;

    // `slot` (the base's) is the source row; this is the destination row.
    std::optional<int64_t> slot1;
};

// A view of an active slot with its picture outlet; kept for interface files.
class ViewForActiveTrunk : public ui::View {
public:
    const char* className() const override { return "ViewForActiveTrunk"; }
    std::weak_ptr<ui::ImageView> itemImage;
};
