#pragma once
// The faction token store on page 7: the player's KC balance, the number of tokens typed,
// the price the server names for it and buy or cancel, laid over the faction screens.
// Every edit of the amount asks for its price ({"page":7,"type":1,"token_amount":n}); buy
// sends {"page":7,"button":14} and then cancel's {"page":7,"button":21}, which closes it.
// The client computes no price. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/faction/FactionSubScreens.h"
#include "app/screens/family/TokenStoreFamilyViewController.h"
#include "app/shell/ui/RequestGate.h"

class TokenStoreViewController : public TokenStoreFamilyViewController, public faction::FactionTokenStoreScreen {
public:
    TokenStoreViewController(int64_t countOfKC, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "TokenStoreViewController"; }

    void viewDidLoad() override;
    // Prices reach it through the faction main screen.
    void receiveJSON(const std::string&) override {}
    void showPrice(int64_t price) override { updatePriceLabel(price); }

    void textFieldDidEditing() override;
    void buyAction() override;
    void cancelAction() override;

    std::optional<int64_t> countOfKC;

private:
    std::shared_ptr<RequestGate> requests_;
};
