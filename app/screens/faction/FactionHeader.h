#pragma once
// The header of the faction screens: the faction's name and icon, the player's faction
// tokens and the exchange, control, documents, add-money, exit and (on sub-screens) back
// buttons. Its views come from the interface file "FactionHeaderView", loaded into the
// screen's `headerView`. The buttons' messages are each screen's own. UI thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"

namespace faction {

class FactionHeader : public ui::OutletTarget {
public:
    std::shared_ptr<ui::View> viewWithFractionName, viewWithMoney;
    std::shared_ptr<ui::Label> fractionName, moneyLabel;
    std::shared_ptr<ui::ImageView> icon;
    std::shared_ptr<ui::Button> exchangeButton, controlButton, documentButton, addMoneyButton, exitButton, backButton;

    // Fills the container; outlets the file does not give become stand-ins (one log line).
    void load(ui::View& container);
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The faction's name and icon; an id without them changes nothing.
    void setFractionNameAndIcon(int64_t fractionId);
    // The lines under the name and the money and the glows behind them.
    void decorateFractionHeader();
    // The buttons' pictures, the lines and glows and the panels' rounded corners.
    void dress(bool withBack);
};

}  // namespace faction
