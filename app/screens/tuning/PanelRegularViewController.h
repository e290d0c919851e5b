#pragma once
// The slider panel: one wheel or suspension setting (selection ids 22 to 30) set with a
// slider. Every move previews on the car ({"t":24,"d":value}); the panel shows the job's
// price and the money and opens the purchase and stock cards and the review. Incoming
// messages are ignored. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/ColourScreenKit.h"
#include "app/screens/tuning/MySlide.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tuning {

class PanelRegularViewController : public ui::ViewController,
                                   public GUIInterface,
                                   public ColorsTuningProtocol,
                                   public ui::OutletTarget {
public:
    explicit PanelRegularViewController(std::optional<int64_t> selectorId);
    ~PanelRegularViewController() override;
    const char* className() const override { return "PanelRegularViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void receiveJSON(const std::string&) override {}

    void didResetToStock() override;
    void didBuy() override;
    // A refusal returns the slider, the car and the stock button to the setting paid for.
    void didAnswerBuy(bool bought) override;

    void applyDegrees();
    void sliderAction();
    void orangeClick();
    void stockClick();
    void reviewClick();
    void mainClick();
    void exitClick();
    void closeScreen();
    void setMoney();

    std::optional<int64_t> selectorId;
    std::shared_ptr<MainInfo> data;
    std::optional<DegreesArrayTun> degrees;
    int64_t price = 0;

    std::shared_ptr<ui::Label> titleSlider, percentLabel, costLabel, moneyLabel, carName;
    std::shared_ptr<MySlide> slider;
    std::shared_ptr<ui::View> viewWithSliderLabels, viewCarName, orangeView, viewWithStock, reView, closeView,
        mainMenuView, backView;

private:
    int64_t sliderInt() const;
    void showPaidSetting();
    bool closed_ = false;
    int64_t buying_ = 0;  // the setting of the open purchase card
    AwaitedBuys<int64_t> buys_;
};

// How the wheel-part choice screen opens the panel over itself: its views hidden, the
// panel's title the chosen caption.
std::shared_ptr<PanelRegularViewController> ShowSliderPanel(ui::ViewController& chooser, int64_t selectorId,
                                                            std::shared_ptr<MainInfo> data,
                                                            std::optional<DegreesArrayTun> degrees,
                                                            const std::string& caption);

}  // namespace tuning
