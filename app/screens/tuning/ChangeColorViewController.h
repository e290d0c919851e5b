#pragma once
// The colour change screen: one colour part of the car (body, rims, window tints, lights)
// painted with a free colour from the colour wheel and brightness strip, previewed on the
// car as it changes; the tints add a transparency slider. Confirm switches to buying;
// from here the ready colours, the review, the purchase and stock cards open. UI thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/ColourScreenKit.h"
#include "app/screens/tuning/HSVColorPicker.h"
#include "app/screens/tuning/MySlide.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tuning {

class ReadyColorTuningViewController;
class ReviewViewController;

class ChangeColorViewController : public ui::ViewController,
                                  public GUIInterface,
                                  public ColorsTuningProtocol,
                                  public CloseReadyVCToMenu,
                                  public ui::OutletTarget {
public:
    explicit ChangeColorViewController(std::optional<int64_t> selectorId);
    ~ChangeColorViewController() override;
    const char* className() const override { return "ChangeColorViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void receiveJSON(const std::string& json) override;

    void didResetToStock() override {}
    // The colour bought shows as it is: the card's colour awaits the server's answer.
    void didBuy() override;
    // A refusal paints the car and the swatch with the colour paid for again.
    void didAnswerBuy(bool bought) override;
    void close() override;

    // The colour the screen starts from, by the selection id (white without one).
    ui::Color startingColour();
    void sliderAction();
    void installClick();
    void orangeClick();
    void stockClick();
    void goToReadyColor();
    void reviewClick();
    void mainMenuClick();
    void exitClick();
    void setMoney();

    std::vector<std::shared_ptr<ui::View>> arrayOfHiddenElements;
    std::optional<ColorsArrayTun> colors;
    std::shared_ptr<MainInfo> data;
    std::optional<int64_t> selectorId;
    std::string sendColor;
    int64_t price = 0;
    ui::Color selectedColor = ui::Color::white();
    std::string alpha;
    std::shared_ptr<ReviewViewController> reviewVC;
    std::shared_ptr<ReadyColorTuningViewController> readyVC;
    int call = 0;

    std::shared_ptr<ui::View> stockView, mainMenuView, viewCarName, viewWithSliderLabels, viewWithSlider,
        brightnessViewBlock, backView, orangeView, reView, installView, exitView, colorView, brightnessView,
        selectedColorViewIsNeedOpacity, brightnessViewIsNeedOpacity;
    std::shared_ptr<ui::Label> titleChange, moneyLabel, readyLabel, carName, buyLabel, percentLabel, costLabel;
    std::shared_ptr<MySlide> slider;
    std::shared_ptr<HSVColorPicker> colorPicker;

private:
    void rememberHidden();
    void showPaidColour();
    bool tint() const { return selectorId == 3 || selectorId == 4; }
    bool closed_ = false;
    std::string buying_;  // the colour text of the open purchase card
    // Shared with the ready colours opened from here: one paint job, one paid colour.
    std::shared_ptr<AwaitedBuys<std::string>> buys_ = std::make_shared<AwaitedBuys<std::string>>();
};

// How a choice screen opens the colour screen over itself: its views hidden, the title
// the chosen caption.
std::shared_ptr<ChangeColorViewController> ShowColourChange(ui::ViewController& chooser, int64_t selectorId,
                                                            std::shared_ptr<MainInfo> data,
                                                            std::optional<ColorsArrayTun> colors,
                                                            const std::string& caption);

}  // namespace tuning
