#pragma once
// The faction exchange, laid over the faction main screen on page 8: the faction store's
// goods (from the web client's store and inventory catalogues) with a preview, a name and
// a price in faction tokens, and the header with the token balance. A tap on a good sends
// its id ({"page":8,"button":20,"uniqueID":id}); the server decides whether the exchange
// happens, with no check of the price here. UI thread only.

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

class ExchangeViewController : public ui::ViewController,
                               public GUIInterface,
                               public ui::OutletTarget,
                               public ui::CollectionViewDataSource,
                               public ui::CollectionViewDelegate {
public:
    // The goods are built here, once, from the catalogues the web client holds.
    ExchangeViewController(std::optional<int64_t> fractionTokens, std::optional<int64_t> fractionId,
                           std::shared_ptr<RequestGate> requests);
    ~ExchangeViewController() override;
    const char* className() const override { return "ExchangeViewController"; }

    // The exchange never receives messages itself.
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    void sendButton(int64_t button);
    // Back: {"page":8,"button":11}, then the exchange uncovers the main screen.
    void backButtonTaped();

    int numberOfItems(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;

    // The preview's rotation (degrees) and zoom for a model.
    struct PreviewPose {
        float ax, ay, az, zoom;
    };
    static PreviewPose poseFor(int64_t objectID);

    std::vector<faction::FractionItemModel> dataForCollectionView;
    std::optional<int64_t> fractionTokens, fractionId;

    faction::FactionHeader header;
    std::shared_ptr<ui::View> headerView;
    std::shared_ptr<ui::CollectionView> collectionView;

private:
    std::shared_ptr<RequestGate> requests_;
    bool observing_ = false;
};
