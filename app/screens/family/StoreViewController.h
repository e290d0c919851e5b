#pragma once
// The family store, laid over the family main screen by its store tile: the goods of the
// family catalogue in a grid of three columns, each with its title, price and picture (the
// first a fixed one, the others a 3D preview of the good's model). A tap on a good sends
// its purchase ({"t":3,"id":id}); the server decides, and the balance reaches the header
// through its notifications. It receives no messages. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/family/FamilyCatalogue.h"
#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/CollectionView.h"

class TokenStoreFamilyViewController;

class StoreViewController : public family::FamilyScreen,
                            public ui::CollectionViewDataSource,
                            public ui::CollectionViewDelegate {
public:
    StoreViewController(family::MainFamilyModel mainModel, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "StoreViewController"; }

    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    int numberOfItems(ui::CollectionView&, int) override { return static_cast<int>(goods.size()); }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& list, ui::IndexPath) override;
    void didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath) override;
    void scrollViewDidScroll(ui::ScrollView& scrollView) override { list.scrolled(scrollView); }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { list.dragging(true); }
    void scrollViewDidEndDragging(ui::ScrollView&, bool) override { list.dragging(false); }

    // The preview's rotation and zoom for a good's model.
    static family::PreviewPose poseFor(int64_t objectId);

    std::optional<launcher::MainModelJsonFamily> modelForStore;
    // The catalogue's goods the store shows: those with a price of 0 or more.
    std::vector<launcher::ModelForStore> goods;
    std::shared_ptr<TokenStoreFamilyViewController> tokenStore;
    std::shared_ptr<ui::CollectionView> collectionView;
    family::FamilyListIndicator list;

protected:
    void addMoney() override;
};
