// 1. the tile  2. the screen  3. the grid  4. leaving
#include "app/screens/tuning/TuningChoiceScreen.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Image.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. the tile ----

std::shared_ptr<CollectionViewCellTuning> CollectionViewCellTuning::load()
{
    // The static initialiser runs once, at the first load. It must come before the interface file
    // is read, which can then create the tile's class by name.
    static const bool registered = [] {
        ui::InterfaceFile::registerClass(kReuseIdentifier, [] { return std::make_shared<CollectionViewCellTuning>(); });
        return true;
    }();
    (void)registered;
    std::shared_ptr<CollectionViewCellTuning> cell;
    for (auto& object : ui::InterfaceFile::load(kReuseIdentifier))
        if ((cell = std::dynamic_pointer_cast<CollectionViewCellTuning>(object)))
            break;
    // A bare tile stands in when the file yields none, so load never returns null.
    if (!cell) {
        DebugLog("[Error]: CollectionViewCellTuning: its interface file gave no tile\n");
        cell = std::make_shared<CollectionViewCellTuning>();
    }
    // EnsureOutlets is true when a view was missing. Views it made have no parent yet, so they are
    // put into the tile here.
    if (EnsureOutlets(cell->detailsImage, cell->detailsName)) {
        cell->contentView().addSubview(cell->detailsImage);
        cell->contentView().addSubview(cell->detailsName);
    }
    return cell;
}

bool CollectionViewCellTuning::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // The checks below take views.front(), which must not be called on an empty list.
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"detailsImage", &detailsImage}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"detailsName", &detailsName}};
    return ConnectNamedOutlet(outlet, views.front(), images) || ConnectNamedOutlet(outlet, views.front(), labels);
}

void CollectionViewCellTuning::configure(const std::string& imageName, const std::string& caption)
{
    detailsImage->setImage(ui::Image::named(imageName));
    detailsName->setText(caption);
}

// ---- 2. the screen ----

TuningChoiceScreen::TuningChoiceScreen(const std::string& interfaceName)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName(interfaceName);
}

// This covers a screen destroyed without closeScreen, which would otherwise leave its observer
// registered.
TuningChoiceScreen::~TuningChoiceScreen() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool TuningChoiceScreen::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"closeButton", &closeButton}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"line", &line}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> grids[] = {{"collectionView", &collectionView}};
    return ConnectNamedOutlet(outlet, views.front(), buttons) || ConnectNamedOutlet(outlet, views.front(), plain) ||
           ConnectNamedOutlet(outlet, views.front(), grids);
}

bool TuningChoiceScreen::performAction(const std::string& selector, ui::Control&)
{
    // False tells the caller that the action is not this screen's.
    if (selector != "closeScreen")
        return false;
    closeScreen();
    return true;
}

void TuningChoiceScreen::viewDidLoad()
{
    // This comes first because the lines below use the outlets without testing them.
    if (EnsureOutlets(closeButton, line, collectionView))
        DebugLog("[Error]: %s: the interface file did not give every view\n", className());
    collectionView->setBounces(false);
    collectionView->layout().minimumInteritemSpacing = 6;
    collectionView->layout().minimumLineSpacing = 12;
    collectionView->invalidateLayout();
    // The tile must be registered under the same identifier that cellForItem asks for.
    collectionView->registerCell(CollectionViewCellTuning::kReuseIdentifier,
                                 [] { return CollectionViewCellTuning::load(); });
    collectionView->setBackgroundColor(Color::clear());
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    // The observer holds the screen weakly, since a strong pointer stored in the notification
    // center would keep it alive. Passing this as the owner lets removeObservers find the observer
    // again.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::NotificationCenter::defaultCenter().addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<TuningChoiceScreen>(weak.lock()))
                self->closeScreen();
        },
        this);
}

void TuningChoiceScreen::viewDidAppear(bool)
{
    FillWithPicture(*closeButton, "closeButton");
    AddChooserBackground(view());
    AddChooserLine(*line);
}

void TuningChoiceScreen::receiveJSON(const std::string& json)
{
    // The first screen takes the dialog's messages; one handed here is only logged.
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded())
        DebugLog("[Error]: %s: a message that is not JSON\n", className());
    else
        DebugLog("%s: %s\n", className(), parsed.dump().c_str());
}

// ---- 3. the grid ----

std::shared_ptr<ui::CollectionViewCell> TuningChoiceScreen::cellForItem(ui::CollectionView& view,
                                                                        ui::IndexPath indexPath)
{
    auto cell = view.dequeueReusableCell(CollectionViewCellTuning::kReuseIdentifier, indexPath);
    if (auto tile = std::dynamic_pointer_cast<CollectionViewCellTuning>(cell)) {
        tile->configure(tileImage(indexPath.item()), tileCaption(indexPath.item()));
        const bool outlined = activeCell.lock() == cell;
        // The width is set in both cases, because a reused tile may still carry the outline from
        // its last use.
        tile->layer().setBorderWidth(outlined ? 2 : 0);
    }
    return cell;
}

std::optional<ui::Size> TuningChoiceScreen::sizeForItem(ui::CollectionView& view, ui::IndexPath)
{
    // Three tiles a row.
    const double w = std::max(1.0, view.bounds().width() / 3 - 8);
    return ui::Size{w, w / 1.87};
}

void TuningChoiceScreen::didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath)
{
    // The old outline goes before the new one is drawn. In the other order, tapping the same tile
    // twice would remove its outline.
    if (auto before = activeCell.lock())
        before->layer().setBorderWidth(0);
    // The grid can return no tile for this position; then nothing is outlined, but the tap still
    // counts.
    if (auto* tapped = view.cellForItem(indexPath)) {
        tapped->layer().setBorderWidth(2);
        tapped->layer().setBorderColor(Color::rgb(247, 40, 20));
        // The tile is remembered weakly, so this screen does not keep it alive after the grid
        // drops it.
        activeCell = std::static_pointer_cast<ui::CollectionViewCell>(tapped->shared_from_this());
    }
    const int row = indexPath.item();
    // Subclasses get only rows within tileCount, so tileTapped can index its lists by the row.
    if (row >= 0 && row < tileCount())
        tileTapped(row);
}

void TuningChoiceScreen::hideForEditor() { HideChooser(view()); }

// ---- 4. leaving ----

void TuningChoiceScreen::closeScreen()
{
    // Both the close button and the main-menu notification lead here, so a second call must do
    // nothing.
    if (closed_)
        return;
    closed_ = true;
    // This reference keeps the screen alive through the steps below and, captured by the queued
    // call, until it has left its parent.
    auto self = shared_from_this();
    ui::NotificationCenter::defaultCenter().removeObservers(this);
    // The superview has to be read before the view is removed, after which it is gone. Every view
    // of the opener is shown again, whichever of them was hidden.
    if (ui::View* opener = view().superview())
        for (const auto& v : opener->subviews())
            v->setHidden(false);
    view().removeFromSuperview();
    // The closed screen's controller goes with its view (a tab opens a new one each time),
    // once the editors over it have had their own say on the same notification.
    ui::MainQueue::async([self] { self->removeFromParent(); });
}

}  // namespace tuning
