#pragma once
// The return-to-stock card: confirms that a tuning part's category (tuning mode) or a
// colour category (colour mode) goes back to stock and sends the request {"t":5,...}.
// The card leaves at once on confirm; the request goes after the button's bounce. UI
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/Control.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tuning {

class PopUpViewController2 : public ui::ViewController, public GUIInterface, public ui::OutletTarget {
public:
    PopUpViewController2();
    const char* className() const override { return "PopUpViewController2"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string&) override {}

    void fixButtonAction();
    void closeView();
    void confirmStock();
    void sendStockOutput();
    void sendResetTuning();
    // The part's type goes with the request only for the body-kit categories.
    static bool SendsPartType(int64_t selectorID);

    std::optional<TunningType> tunningType;
    std::weak_ptr<STOTuningProtocol> delegateForTuning;
    std::weak_ptr<ColorsTuningProtocol> delegateForColors;
    std::optional<int64_t> selectorID;
    Entry item;
    std::shared_ptr<ui::Label> subtitleLabel, titleLabel;
    std::shared_ptr<ui::View> line, fixButton, mainView, redLight;
    std::shared_ptr<ui::Button> closeButton;

private:
    bool tapInstalled_ = false;
    bool used_ = false;
};

// Lays a new card over the opener (its child, its view on top, the opener's frame).
std::shared_ptr<PopUpViewController2> ShowStockConfirmation(ui::ViewController& opener);
// The card over a colour or slider screen: its part (the selection id) back to stock, the
// screen told through ColorsTuningProtocol.
void ShowColoursStockCard(ui::ViewController& screen, const std::weak_ptr<ColorsTuningProtocol>& colours,
                          std::optional<int64_t> selectorId);

}  // namespace tuning
