#pragma once
// The tuning confirmation card laid over a screen before a paid action: a part, a colour,
// a slider value, a diagnosis or a repair. Confirming sends the action's message, tells
// the creator where its mode has a call-back, sends {"t":19} and takes the card away; a
// confirmed diagnosis runs a ten-second ring over the creator and then turns the repair
// screen to its repair mode. One confirm per card. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// The premium currency's icon, as the list cells show it.
inline constexpr const char* kPremiumCurrencyImage = "premiumCurrency";

// The diagnosis ring: progress from 0 to 1 drawn as a red arc with its percentage.
class ProgressView : public ui::View, public ui::OutletTarget {
public:
    ProgressView();
    const char* className() const override { return "TuningProgressView"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    // The first object of the interface file "ProgressView", when it is a ring.
    static std::shared_ptr<ProgressView> load();
    // Draws the ring for the current progress (the same layers and label each time).
    void display();

    std::shared_ptr<ui::Label> label;
    std::shared_ptr<ui::GradientLayer> gradient1;
    std::shared_ptr<ui::ShapeLayer> progressLayer;
    double progress = 0;
    std::shared_ptr<ui::View> progressView;
    void layoutSubviews() override;

private:
    void placeLabel();
};

class PopUpViewController : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    PopUpViewController();
    ~PopUpViewController() override;
    const char* className() const override { return "PopUpViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string&) override {}

    void configureForTuning(const std::string& price, Entry item);
    void configureForDiagnostic(const std::string& price);
    void configureForFix(const std::string& price, int64_t index);

    void fixButtonAction();
    void closeView();
    void updateProgressWithTimer();

    std::optional<TunningType> tuningType;
    std::weak_ptr<STOTuningProtocol> delegateForTuning;
    std::weak_ptr<STOFixProtocol> delegateForFix;
    std::weak_ptr<ColorsTuningProtocol> delegateForColors;
    std::shared_ptr<STOMainModelClass> model;
    Entry itemForTuning;
    std::optional<int64_t> indexOfItemForFix;
    std::string sendColor;
    int64_t selectorId = 0;
    std::optional<std::string> opacity;
    std::shared_ptr<ProgressView> progressView;
    std::shared_ptr<ui::Timer> timer;
    int64_t percent = 0;
    std::shared_ptr<ui::Label> subtitleLabel, titleLabel, costLabel;
    std::shared_ptr<ui::ImageView> money, imageOfButton;
    std::shared_ptr<ui::View> line, fixButton, mainView, redLight;
    std::shared_ptr<ui::Button> closeButton;
    std::string cost;

private:
    void showPurchaseTexts();
    void confirm();
    // A colour (t 1) or slider (t 12) purchase sent: its screen shows it bought and awaits
    // the server's answer.
    void shownBought(int64_t t);
    bool tapInstalled_ = false;
    bool used_ = false;  // confirmed or closed: a second tap does nothing
};

// Lays a new card over the opener (its child, its view on top, the opener's frame).
std::shared_ptr<PopUpViewController> ShowConfirmation(ui::ViewController& opener);

}  // namespace tuning
