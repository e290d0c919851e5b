#pragma once
// The faction main screen on screen 46: the faction header, the player's progress through
// the faction's ten ranks as cards, and the tasks tile. It hosts every other faction
// screen: later messages on 46 reach its receiveJSON, which applies its own page (1) or
// makes, feeds and removes the exchange and the faction screens, each laid over it. Every
// button asks the server ({"page":1,"button":n}) and changes nothing itself; the screen
// never closes itself. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/faction/FactionHeader.h"
#include "app/screens/faction/FactionMessages.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/ViewController.h"

class ExchangeViewController;

class MainScreenViewController : public ui::ViewController,
                                 public GUIInterface,
                                 public ui::OutletTarget,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate {
public:
    explicit MainScreenViewController(const std::string& json);
    const char* className() const override { return "MainScreenViewController"; }
    static constexpr double kRankCardSpacing = 8;

    void receiveJSON(const std::string& json) override;
    // Page 1: the tokens when the message has them, then the model and its cards (a model
    // that does not decode leaves the old ones).
    void applyMainModel(const std::string& json);

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The header's buttons and the tasks tile: {"page":1,"button":n}.
    void sendButton(int64_t button);
    void openTasks() { sendButton(6); }

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return kRankCardSpacing; }
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

    std::optional<int64_t> fractionId() const;

    std::optional<faction::MainModelForFractions> mainModel;
    std::optional<int64_t> tokenValue;
    std::vector<faction::ModelsForRank> dataForCollectionView;
    std::shared_ptr<ExchangeViewController> exchangeVC;
    std::shared_ptr<ui::ViewController> documentsVC, controlVC, tokenStore;
    std::optional<std::string> dataForControl;

    faction::FactionHeader header;
    std::shared_ptr<ui::View> headerView, tasksButton;
    std::shared_ptr<ui::CollectionView> collectionView;
    std::shared_ptr<ui::Label> progressLabel;
    std::shared_ptr<ui::ImageView> imageForTask;

private:
    void embed(const std::shared_ptr<ui::ViewController>& child);
    static void removeView(const std::shared_ptr<ui::ViewController>& child);
    std::shared_ptr<ui::ViewController> makeScreen(const char* className, const std::string& json,
                                                   int64_t currentRank = 0, int64_t kc = 0);
    std::shared_ptr<RequestGate> requests_;
};
