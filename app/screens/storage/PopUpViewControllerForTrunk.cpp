/*
 * Adapts the trade's amount pop-up to moves between a storage grid and the player's grid. Before
 * the player applies, the opener has to set the direction through type, hand over the entry and
 * both rows with setItem, and fill delegate and onSent. Applying checks the chosen amount against
 * the entry's stack, posts the move and, only if the post succeeds, reports the amount through
 * delegate and onSent. The item tables are not touched here; the storage screen changes them when
 * the server answers.
 */
#include "app/screens/storage/PopUpViewControllerForTrunk.h"

#include "app/screens/inventory/InventoryCells.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using ui::Color;

PopUpViewControllerForTrunk::PopUpViewControllerForTrunk()
{
    guiId = GUIManager::GUIID::DIALOG_CAR_TRUNK;
    setNibName("PopUpViewControllerForTrunk");
}

void PopUpViewControllerForTrunk::setItem(const TrunkItemRef& source, int64_t sourceSlot, int64_t destinationSlot)
{
    item = source;
    slot = sourceSlot;
    slot1 = destinationSlot;
}

void PopUpViewControllerForTrunk::viewDidLoad()
{
    PopUpViewControllerForTrade::viewDidLoad();
    // The close picture over the close button, when the app has it.
    if (auto picture = ui::Image::named("closeButtonForInventory"); picture && !picture->isMissing()) {
        auto cross = ui::make<ui::ImageView>();
        cross->setFrame(closeButtton->bounds());
        cross->setAutoresizingMask(63);
        cross->setImage(picture);
        closeButtton->addSubview(cross);
    }
}

void PopUpViewControllerForTrunk::viewDidAppear(bool)
{
    static const char* kTrunkApplyGradient = "trunkApplyGradient";
    // Loops over a separate vector because removing a layer changes the button's own list. Without
    // the removal, each further appearance would stack another gradient.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(applyButton->layer().sublayers()))
        if (l->name() == kTrunkApplyGradient)
            l->removeFromSuperlayer();
    auto g = std::make_shared<ui::GradientLayer>();
    g->setName(kTrunkApplyGradient);
    g->setColors({Color::rgb(255, 99, 24), Color::rgb(198, 0, 0)});
    g->setStartPoint({0, 0});
    g->setEndPoint({1, 1});
    g->setFrame(applyButton->bounds());
    g->setCornerRadius(6);
    g->setZPosition(-1);
    applyButton->layer().insertSublayer(g, 0);
    mainView->layer().setShadowColor(Color::rgb(198, 0, 0));
    mainView->layer().setShadowOffset({0, 0});
    mainView->layer().setShadowRadius(80);
    mainView->layer().setShadowOpacity(0.5);
}

void PopUpViewControllerForTrunk::applyAction()
{
    const std::optional<int64_t> id = item ? item->itemId() : std::nullopt;
    const int64_t* owned = item ? item->intCount() : nullptr;
    const int64_t amount = chosenAmount();
    if (id && slot && slot1) {
        if (!owned || !trade::ValidStackAmount(amount, *owned)) {
            DebugLog("[Trunk] amount %lld is not within the stack: not sent\n", static_cast<long long>(amount));
        } else {
            storage::ReplaceItemsTrunk r;
            // The inherited type carries the direction: trade gives 0, into the storage, and
            // anything else gives 1, back to the player.
            r.t = type == TradeType::trade ? 0 : 1;
            r.ga = *id;
            r.os = *slot;
            r.ns = *slot1;
            r.v = amount;
            if (PostJsonToGame(guiId, r.encode())) {
                if (auto d = delegate.lock())
                    d->setCount(amount);
                if (onSent)
                    onSent(amount);
            }
        }
    }
    // Closes in every case, also after a refused amount, a missing row or a failed post.
    closeAction();
}
