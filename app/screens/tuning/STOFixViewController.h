#pragma once
// The service station's repair screen: the car's repairable parts in a row, each with
// its condition and repair price, and one action button that buys a diagnosis (before
// the car is diagnosed) or asks the server to repair the selected part. Both are
// confirmed on the tuning confirmation card, which reports back through STOFixProtocol.
// The station's main screen receives the answers and updates the shared record. UI
// thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// One part of the repair row: picture, name, condition, price and the diagnosis gear.
class CustomCollectionViewCellDiagnostic : public ui::CollectionViewCell, public ActiveCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CustomCollectionViewCellDiagnostic";
    static std::shared_ptr<CustomCollectionViewCellDiagnostic> load();
    const char* className() const override { return "CustomCollectionViewCellDiagnostic"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void prepareForReuse() override;
    ui::View& cellView() override { return *this; }

    // state: 1 diagnosed (green), 0 not (red), anything else as the file has it.
    void configure(int64_t percentValue, const std::string& image, const std::string& name,
                   const std::string& priceText, int64_t state);

    std::optional<DetailType> type;
    std::shared_ptr<ui::ImageView> money, imageOfDetail, imageOfGear;
    std::shared_ptr<ui::Label> nameOfDetail, percent;

private:
    void makeMissingViews();
};

class STOFixViewController : public ui::ViewController,
                             public GUIInterface,
                             public STOFixProtocol,
                             public ui::OutletTarget,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate {
public:
    explicit STOFixViewController(std::optional<TunningType> mode = std::nullopt);
    ~STOFixViewController() override;
    const char* className() const override { return "STOFixViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string&) override {}

    // Repair price of part id for a car of price j; a diagnosis's price.
    static int64_t repairCost(int64_t id, int64_t carPrice);
    static int64_t diagnosticCost(int64_t carPrice);

    void showActualBadge() override;
    // The main screen has applied the server's diagnosis to the record.
    void diagnosisArrived();
    void highlightCell(const std::shared_ptr<ActiveCell>& cell);
    void diagnosticAction();
    void openPopUp();
    void closeScreen();
    void mainMenuAction();
    void exit();
    void setMoney();
    void adjustButtonDistance();

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(arrayForCollectionView.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& view, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    std::shared_ptr<ui::GradientLayer> activeGrad();

    std::weak_ptr<ActiveCell> currentCell;
    std::optional<ui::Size> cellSize;
    std::shared_ptr<ui::Button> reviewButton, diagnostic, mainMenuButton, backButton, stockButton, exitButton;
    std::shared_ptr<ui::View> viewForCollectionView, actuallyView, viewWithStock, viewCarName, darkView,
        viewWithBuyCost;
    std::shared_ptr<ui::Label> titleLabel, carName, actuallyLabel, buyLabel, costLabel, moneyLabel;
    std::shared_ptr<ui::LayoutConstraint> distanceForButton;
    std::shared_ptr<STOMainModelClass> model;
    std::vector<ItemForFix> arrayForCollectionView;
    std::optional<int64_t> index;

private:
    void setupViews();
    void pressThen(ui::View* button, void (STOFixViewController::*action)());
    void stopObserving();
    std::optional<int> selectedRow() const;
    std::shared_ptr<ui::GradientLayer> activeGrad_;
    // One repair request per part until the server answers it.
    RequestGate repairs_;
    bool awaitingDiagnosis_ = false;
    bool closed_ = false;
};

}  // namespace tuning
