#pragma once
// The fuel station: five fuel kinds with their prices per litre, a slider for the litres
// (1 to the most the player may buy) and the total. Paying or closing sends one message
// and closes the screen; the server decides what a purchase does. No timer.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"
#include "app/shell/ui/LittleButton.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewController.h"

class FuelFillViewController : public ui::ViewController, public GUIInterface {
public:
    struct DialogJSON {
        int32_t m = 0;             // the most litres the player may buy
        std::vector<int32_t> ma;   // price per litre by fuel kind; five are used
        std::string h;             // the help line
        // None, with one log line, unless all three are there, m is at least 1 and there
        // are five prices.
        static std::optional<DialogJSON> decode(const std::string& json);
    };
    struct DialogOutcomingJSON {
        int64_t t = 0, v = 0, f = 0;
        std::string encode() const;
    };
    static constexpr int kFuelKinds = 5;

    explicit FuelFillViewController(DialogJSON opening);
    const char* className() const override { return "FuelFillViewController"; }
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void willMoveToParent(ui::ViewController* parent) override;

    void chooseFuel(ui::Button& button);
    void updateSlider() { refreshAmount(); }
    void closeOrBuyButtonTapped(ui::Button& button);

    std::vector<int32_t> prices;
    int32_t maxFuel = 0;
    std::string help;
    std::optional<DialogJSON> data;
    std::shared_ptr<ui::View> bigView;
    std::shared_ptr<ui::Button> closeButton;
    std::shared_ptr<ui::View> imageView;  // the hint icon
    std::shared_ptr<ui::Label> helpLabel;
    std::shared_ptr<LittleButton> firstButton, secondButton, thirdButton, fouthButton, fifthButton;
    std::shared_ptr<ui::Label> rightLabel;  // the total
    std::shared_ptr<ui::Button> payButton;
    std::shared_ptr<ui::Label> leftLabel;   // the litres
    std::shared_ptr<ui::Slider> valueSlider;
    int typeOfFuel = 0;
    int size = 0;  // the layout variant: 0 both compact, 1 vertical compact, 2 otherwise

    std::vector<LittleButton*> fuelButtons() const;

private:
    void determineSize();
    void layout();
    void fitCaptions();
    void setPrices();
    void resetAmount();
    void refreshAmount();
    void showAmount(int64_t litres);
    void updateTotal();
    void send(int64_t t, int64_t v, int64_t f);
    bool sent_ = false;
    ui::Font nameFont_, priceFont_;  // the grade buttons' own sizes, the largest captions get
};
