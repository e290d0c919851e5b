#pragma once
// The family token purchase: the player types how many family tokens to buy, sees the
// price the server names for that amount and buys or cancels. Shown over the family
// screen whose add-money button was pressed; it has no header. Every change of the amount
// asks the server for its price ({"t":9,"s":1,"v":amount}); buying sends
// {"t":9,"s":2,"v":amount} and closes it. It never computes a price and checks no balance:
// the new balance comes to the main screen from the server. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

class TokenStoreFamilyViewController : public ui::ViewController,
                                       public GUIInterface,
                                       public ui::OutletTarget,
                                       public ui::TextFieldDelegate {
public:
    static constexpr size_t kMaxCharacters = 8;

    TokenStoreFamilyViewController();
    const char* className() const override { return "TokenStoreFamilyViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    // Not registered with the router: messages reach it through the family main screen.
    void receiveJSON(const std::string& json) override;

    // The server's price of the typed amount: "ПРИОБРЕСТИ ЗА " and the price, grouped by
    // three with ".".
    void updatePriceLabel(int64_t price);

    // The faction's token store changes what these send.
    virtual void textFieldDidEditing();
    virtual void buyAction();
    virtual void cancelAction();
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    void hideKeyboard();

    std::optional<ui::Point> centerOfView;
    std::shared_ptr<ui::View> mainView, redLine;
    std::shared_ptr<ui::TextField> textField;
    std::shared_ptr<ui::Label> priceLabel, countOfKCLabel;
    std::vector<std::shared_ptr<ui::Button>> buttons;
    std::vector<std::shared_ptr<ui::View>> bordersForButtons;

protected:
    // The typed amount: a whole decimal number with an optional sign; none otherwise.
    std::optional<int64_t> amount() const;
    // Written after the price (the currency the faction's store names).
    std::string priceSuffix;

private:
    void send(int64_t s, int64_t v);
};
