#pragma once
// The tuning detail screen: the parts of one category in a horizontal list with their
// prices and states. Selecting a part previews it on the car; the buy panel buys it (the
// confirmation card), installs a bought one, opens a box (the case screen), or returns
// the category to stock. The review, the box page and the dialog's main menu and exit
// are a tap away. The first screen drives it through STOTuningProtocol when the game
// answers; it receives no messages itself. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// One part of the list: picture, name, and price or ownership word with its icon.
class CustomCollectionViewCellForTuning : public ui::CollectionViewCell, public ActiveCell, public ui::OutletTarget {
public:
    static constexpr const char* kReuseIdentifier = "CustomCollectionViewCellForTuning";
    // A cell from its interface file (a plain cell with its views when the file is broken).
    static std::shared_ptr<CustomCollectionViewCellForTuning> load();
    const char* className() const override { return "CustomCollectionViewCellForTuning"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    void prepareForReuse() override;
    ui::View& cellView() override { return *this; }

    void configure(const std::string& name, const std::string& priceText, int64_t status, ui::ImageRef image,
                   int64_t currency);

    std::shared_ptr<ui::ImageView> money, imageOfDetail;
    std::shared_ptr<ui::Label> nameOfDetail;
    std::optional<DetailType> type;

private:
    void makeMissingViews();
};

class TuningViewController : public ui::ViewController,
                             public GUIInterface,
                             public STOTuningProtocol,
                             public ui::OutletTarget,
                             public ui::CollectionViewDataSource,
                             public ui::CollectionViewDelegate {
public:
    explicit TuningViewController(std::optional<std::string> title);
    ~TuningViewController() override;
    const char* className() const override { return "TuningViewController"; }
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void receiveJSON(const std::string&) override {}

    void configure(std::vector<Entry> list, std::shared_ptr<MainInfo> record);

    // STOTuningProtocol
    void highlightCell() override { highlightCell(nullptr); }
    void highlightCell(const std::shared_ptr<ActiveCell>& cell);
    void clearDiagnosticState() override;
    void showInstallState() override;
    void showStockState() override;
    void markCurrentInstalled();
    void updateBuyPanel(DetailType state, const std::string& priceText, int64_t currency);
    // The first screens' deselect after a result: no highlight, no cell, no panel, no glow.
    void deselect();

    void selectEntry(int index);
    void performDetailAction();
    void showPurchasePopUp();
    void showStockPopUp();
    void openInfoComplectVC();
    void openReview();
    void closeScreen();
    void mainMenuAction();
    void exit();
    void setMoney();

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(items.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& view, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewWillBeginDragging(ui::ScrollView&) override;
    void scrollViewDidEndDragging(ui::ScrollView&, bool) override;

    std::shared_ptr<ui::GradientLayer> activeGrad();

    std::shared_ptr<ui::Button> reviewButton, backButton, exitButton, stockButton, diagnostic, mainMenuButton;
    std::shared_ptr<ui::View> viewForCollectionView, darkView, viewWithBuyCost, viewWithStock, viewCarName;
    std::shared_ptr<ui::Label> titleLabel, buyLabel, costLabel, moneyLabel, carName, stockLabel;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::ImageView> infoButton, imageInDiagnosticButton;
    std::shared_ptr<CustomHorizontalScrollIndicator> indicator;
    std::optional<std::string> name;
    std::vector<Entry> items;
    std::shared_ptr<MainInfo> model;

private:
    void setupViews();
    std::optional<int64_t> listScreenId() const;
    std::optional<size_t> selectedIndex() const;
    void pressThen(std::vector<ui::View*> views, void (TuningViewController::*action)());
    void stopObserving();
    std::shared_ptr<ui::GradientLayer> activeGrad_;
    RequestGate installs_;
    bool infoTapInstalled_ = false;
    bool closed_ = false;
};

// How a choice screen opens the detail screen of a category over itself: the screen is
// made, filled, handed to the first screen (when there is one) and shown.
std::shared_ptr<TuningViewController> ShowTuningDetail(ui::ViewController& chooser, Delegate* firstScreen,
                                                       std::optional<std::string> title, std::vector<Entry> list,
                                                       std::shared_ptr<MainInfo> record);

}  // namespace tuning
