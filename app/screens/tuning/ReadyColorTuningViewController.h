#pragma once
// The ready-colour screen: a colour part of the car painted from the car-colour palette.
// Every tapped colour previews on the car; the window tints (selection ids 3 and 4) add
// a transparency slider. It shows the job's price and the money and opens the purchase
// and stock cards and the review; its first switch label returns to the free picker.
// Opened over the colour change screen only. UI thread only.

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
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// One palette colour: its swatch and the check mark of the car's colour.
class CollectionViewCellColor : public ui::CollectionViewCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CollectionViewCellColor";
    static std::shared_ptr<CollectionViewCellColor> load();
    const char* className() const override { return "CollectionViewCellColor"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    std::shared_ptr<ui::ImageView> checkbox;
    std::shared_ptr<ui::View> colorView;
};

class ReadyColorTuningViewController : public ui::ViewController,
                                       public GUIInterface,
                                       public ColorsTuningProtocol,
                                       public ui::OutletTarget,
                                       public ui::CollectionViewDataSource,
                                       public ui::CollectionViewDelegate {
public:
    // The palette is the car-colour catalogue as it is now.
    explicit ReadyColorTuningViewController(std::optional<int64_t> selectorId);
    // Tests: the palette given.
    ReadyColorTuningViewController(std::optional<int64_t> selectorId, std::vector<std::string> palette);
    ~ReadyColorTuningViewController() override;
    const char* className() const override { return "ReadyColorTuningViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string& json) override;

    void didResetToStock() override;
    void didBuy() override;
    // A refusal shows the colour paid for again: on the car, in the check marks, in the
    // stock button and the opacity.
    void didAnswerBuy(bool bought) override;
    // The opener's purchases of the same part, before the view loads: the colour paid for
    // is the one either screen bought last.
    void shareBuys(std::shared_ptr<AwaitedBuys<std::string>> buys) { buys_ = std::move(buys); }

    void applyClientColor();
    void selectColour(int row);
    void sliderAction();
    void buyClick();
    void stockClick();
    void reviewClick();
    void switchColors();
    void mainMenuClick();
    void exitClick();
    void closeScreen();
    void setMoney();

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(colors.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& view, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) override { selectColour(indexPath.item()); }

    std::optional<int64_t> selectorId;
    std::shared_ptr<MainInfo> data;
    std::optional<ColorsArrayTun> colorsClient;
    std::vector<std::string> colors;
    std::string sendColor;
    std::string alpha;
    int64_t price = 0;
    int indexActiveCell = 0;
    std::weak_ptr<CollectionViewCellColor> activeCell;
    std::vector<std::weak_ptr<CollectionViewCellColor>> arrayCells;
    std::vector<std::shared_ptr<ui::View>> arrayOfHiddenElements;
    std::weak_ptr<CloseReadyVCToMenu> delegateCloseToMenu;

    std::shared_ptr<MySlide> slider;
    std::shared_ptr<ui::Label> percentLabel, carName, costLabel, buyLabel, moneyLabel;
    std::shared_ptr<ui::View> viewWithSlider, viewWithOpacity, viewCarName, buyView, viewWithStock, reView, exitView,
        mainMenuView, backView;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::vector<std::shared_ptr<ui::Label>> labelsForSwitch;

private:
    void showPaidColour();
    bool closed_ = false;
    std::string buying_;  // the colour text of the open purchase card
    std::shared_ptr<AwaitedBuys<std::string>> buys_ = std::make_shared<AwaitedBuys<std::string>>();
};

}  // namespace tuning
