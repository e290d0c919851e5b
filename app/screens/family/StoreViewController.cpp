// 1. creation and views  2. the grid  3. the purchase
#include "app/screens/family/StoreViewController.h"

#include <algorithm>

#include "app/screens/family/FamilyCatalogueCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "app/screens/family/TokenStoreFamilyViewController.h"
#include "app/shell/ui/ChildScreens.h"
#include "src/core/DebugLog.h"

// ---- 1. creation and views ----

StoreViewController::StoreViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    dismissTouches = false;
    setNibName("StoreViewController");
}

bool StoreViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // An empty set of views is passed to the base screen like an unknown name, so front() is never
    // called on it.
    if (name == "collectionView" && !views.empty()) {
        collectionView = std::dynamic_pointer_cast<ui::CollectionView>(views.front());
        return true;
    }
    return FamilyScreen::setOutlet(name, views);
}

void StoreViewController::viewDidLoad()
{
    if (EnsureOutlets(collectionView))
        DebugLog("[Error]: StoreViewController: the interface file gave no grid\n");
    FamilyScreen::viewDidLoad();
    collectionView->setBounces(false);
    family::CellForStoreFamily::registerIn(*collectionView);
    collectionView->setBackgroundColor(ui::Color::clear());
    modelForStore = family::CopyFamilyCatalogue("the family store");
    // Without a catalogue goods stays empty and the grid shows no cells.
    if (modelForStore)
        for (const auto& good : modelForStore->Shop) {
            if (good.price < 0) {
                DebugLog("[Family] store: good %lld has a price below 0: left out\n", static_cast<long long>(good.id));
                continue;
            }
            // Rows count in this list, not in the catalogue's: if the catalogue's second good is
            // left out, row 1 is its third. A price of 0 is kept.
            goods.push_back(good);
        }
    // The data source is set after goods is filled, so the grid's first questions already meet the
    // finished list.
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
}

void StoreViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    list.pin(*collectionView, 15);
}

void StoreViewController::addMoney()
{
    // Each call makes a new screen, and the member then holds that one in place of the last.
    tokenStore = std::make_shared<TokenStoreFamilyViewController>();
    ShowChildScreen(*this, tokenStore, false);
}

// ---- 2. the grid ----

family::PreviewPose StoreViewController::poseFor(int64_t objectId)
{
    // The listed models need their own angle or zoom. The first two differ from the default in
    // zoom alone, 0.6 and 0.7 against 0.8; any other id takes the default.
    switch (objectId) {
    case 7344:
        return {20, 180, 0, 0.6f};
    case 7374:
        return {20, 180, 0, 0.7f};
    case 7378:
        return {0, 0, 90, 0.6f};
    case 7385:
        return {45, 90, 70, 0.9f};
    case 7387:
        return {0, 90, 70, 0.8f};
    case 7390:
        return {0, 260, 0, 0.8f};
    default:
        return {20, 180, 0, 0.8f};
    }
}

std::shared_ptr<ui::CollectionViewCell> StoreViewController::cellForItem(ui::CollectionView& grid,
                                                                        ui::IndexPath indexPath)
{
    auto cell = grid.dequeueReusableCell(family::CellForStoreFamily::kReuseIdentifier, indexPath);
    auto* good = dynamic_cast<family::CellForStoreFamily*>(cell.get());
    const auto row = static_cast<size_t>(indexPath.row);
    if (!good || indexPath.row < 0 || row >= goods.size())
        return cell;
    const launcher::ModelForStore& g = goods[row];
    // The row must be stored before the preview is asked for, because the callback compares it
    // with the row it was asked for.
    good->row = indexPath.row;
    good->titleCell->setText(g.title);
    good->priceCell->setText(std::to_string(g.price));
    // A reused cell still holds its former good's picture, which would stay under the new title
    // until the preview came.
    good->imageCell->setImage(nullptr);
    if (row == 0) {
        good->imageCell->setImage(family::Picture("openCase"));
        return cell;
    }
    std::weak_ptr<ui::View> weakCell = cell;
    // If the cell asks for row 4 and is then reused for row 16, the late picture finds 16 instead
    // of 4 and is dropped.
    const int asked = indexPath.row;
    family::RequestObjectPreview(asked, g.object_id, poseFor(g.object_id), [weakCell, asked](auto image) {
        // Only into the cell that asked, while it still shows that good.
        auto c = std::dynamic_pointer_cast<family::CellForStoreFamily>(weakCell.lock());
        if (c && c->row == asked)
            c->imageCell->setImage(image);
    });
    return cell;
}

std::optional<ui::Size> StoreViewController::sizeForItem(ui::CollectionView& grid, ui::IndexPath)
{
    // A grid 330 wide gives cells of 102 by 71.4: three take 306 and leave 24 for the gaps. The
    // limit of 1 keeps the size positive when the grid is very narrow or has no bounds yet.
    const double w = std::max(1.0, grid.bounds().width() / 3 - 8);
    return ui::Size{w, 0.7 * w};
}

// ---- 3. the purchase ----

void StoreViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.row < 0 || row >= goods.size())
        return;
    // The id is read from the same list that fills the cells, so the good bought is the one shown
    // in that row. Nothing changes on this screen when the request goes out.
    sendRequest(family::RequestBuildTaskFamily{3, goods[row].id}.encode());
}
