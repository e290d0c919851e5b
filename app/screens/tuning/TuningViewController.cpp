// 1. the list cell  2. the screen and its views  3. selection and the buy panel
// 4. the panel's actions  5. the list  6. leaving
#include "app/screens/tuning/TuningViewController.h"

#include <algorithm>

#include "app/screens/donate/OpenCaseViewController.h"
#include "app/screens/tuning/InfoComplectViewController.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/CellFromInterfaceFile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

namespace {
// Equal to the grey MoveCellHighlight gives a deselected cell; change both together, or reused
// cells will differ from deselected ones.
const Color kCellGrey = Color::rgb(59, 59, 59);
// The premium currency's one-letter sign after a price.
constexpr const char* kPremiumSign = "K";
// Every install request awaits the same answer: the first screen's refresh.
std::string InstallAnswerKey(const std::string&) { return "install/"; }

}  // namespace

// ---- 1. the list cell ----

std::shared_ptr<CustomCollectionViewCellForTuning> CustomCollectionViewCellForTuning::load()
{
    // makeMissingViews runs after the interface file has connected its outlets, so it only has to
    // fill the gaps.
    auto cell = CellFromInterfaceFile<CustomCollectionViewCellForTuning>(kReuseIdentifier);
    cell->makeMissingViews();
    return cell;
}

bool CustomCollectionViewCellForTuning::setOutlet(const std::string& outlet,
                                                  const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"money", &money},
                                                                              {"imageOfDetail", &imageOfDetail}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"costOfDetail", &costOfDetail},
                                                                         {"nameOfDetail", &nameOfDetail}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"light", &light},
                                                                       {"viewForLabel", &viewForLabel}};
    // The outlets are grouped by view type, and the || stops at the first table that takes the
    // name. False tells the caller that no table did.
    return ConnectNamedOutlet(outlet, one, images) || ConnectNamedOutlet(outlet, one, labels) ||
           ConnectNamedOutlet(outlet, one, plain);
}

void CustomCollectionViewCellForTuning::makeMissingViews()
{
    if (!EnsureOutlets(money, imageOfDetail, nameOfDetail, costOfDetail, light, viewForLabel))
        return;
    // Later subviews lie on top, so the light goes in first and stays behind the picture and the
    // labels. Views that already have a superview keep their place.
    for (ui::View* v : {static_cast<ui::View*>(light.get()), static_cast<ui::View*>(imageOfDetail.get()),
                        viewForLabel.get(), static_cast<ui::View*>(nameOfDetail.get()),
                        static_cast<ui::View*>(costOfDetail.get()), static_cast<ui::View*>(money.get())})
        if (!v->superview())
            contentView().addSubview(v->shared_from_this());
}

void CustomCollectionViewCellForTuning::prepareForReuse()
{
    // The screen's one glow layer may still hang on this cell. The loop runs over a copy, because
    // each removal changes the sublayer list.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(light->layer().sublayers()))
        l->removeFromSuperlayer();
    // Undoes what MoveCellHighlight sets, so that a recycled cell doesn't show another row as
    // selected.
    viewForLabel->setBackgroundColor(kCellGrey);
    layer().setBorderColor(Color::clear());
    layer().setBorderWidth(0);
}

void CustomCollectionViewCellForTuning::configure(const std::string& title, const std::string& priceText,
                                                  int64_t status, ui::ImageRef image, int64_t currency)
{
    nameOfDetail->setText(title);
    imageOfDetail->setImage(std::move(image));
    // Status 2 is installed and 1 is bought; both replace the price with a word. Any other status
    // shows the price. DetailType::box isn't set here: selectEntry picks it for entries of type
    // -1.
    if (status == 2) {
        costOfDetail->setText("УСТАНОВЛЕНО");
        money->setImage(ui::Image::named("checkbox 1"));
        type = DetailType::installed;
    } else if (status == 1) {
        costOfDetail->setText("КУПЛЕНО");
        money->setImage(ui::Image::named("Vectffor"));
        type = DetailType::bought;
    } else {
        costOfDetail->setText(priceText);
        if (currency == 1)
            money->setImage(ui::Image::named(kPremiumCurrencyImage));
        else if (currency == 0)
            money->setImage(ui::Image::named("money 1"));
        type = DetailType::not_purchased;
    }
}

// ---- 2. the screen and its views ----

TuningViewController::TuningViewController(std::optional<std::string> title)
    : indicator(ui::make<CustomHorizontalScrollIndicator>()), name(std::move(title)), installs_(InstallAnswerKey)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("TuningViewController");
    indicator->setBackgroundColor(Color::rgb(37, 39, 54));
    indicator->scrollElement().setBackgroundColor(Color::rgb(226, 49, 12));
}

// The observers are registered with this as their owner, so they must go before the object does.
// After closeScreen there are none left to remove.
TuningViewController::~TuningViewController() { stopObserving(); }

bool TuningViewController::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {
        {"reviewButton", &reviewButton}, {"backButton", &backButton},   {"exitButton", &exitButton},
        {"stockButton", &stockButton},   {"diagnostic", &diagnostic},   {"mainMenuButton", &mainMenuButton}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"viewForCollectionView", &viewForCollectionView},
                                                                       {"darkView", &darkView},
                                                                       {"viewWithBuyCost", &viewWithBuyCost},
                                                                       {"viewWithStock", &viewWithStock},
                                                                       {"viewCarName", &viewCarName}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"titleLabel", &titleLabel}, {"buyLabel", &buyLabel}, {"costLabel", &costLabel},
        {"moneyLabel", &moneyLabel}, {"carName", &carName},   {"stockLabel", &stockLabel}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {
        {"infoButton", &infoButton}, {"imageInDiagnosticButton", &imageInDiagnosticButton}};
    return ConnectNamedOutlet(outlet, one, buttons) || ConnectNamedOutlet(outlet, one, plain) ||
           ConnectNamedOutlet(outlet, one, labels) || ConnectNamedOutlet(outlet, one, lists) ||
           ConnectNamedOutlet(outlet, one, images);
}

// Maps the action names of the interface file to methods. All but exit: wait for the press
// animation; an unknown name returns false, so the caller can tell it was not handled.
bool TuningViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector == "reviewAction:")
        pressThen({reviewButton.get()}, &TuningViewController::openReview);
    else if (selector == "diagnosticAction:")
        pressThen({diagnostic.get(), costLabel.get(), imageInDiagnosticButton.get()},
                  &TuningViewController::performDetailAction);
    else if (selector == "stockAction:")
        pressThen({viewWithStock.get()}, &TuningViewController::showStockPopUp);
    else if (selector == "mainMenuAction:")
        pressThen({mainMenuButton.get()}, &TuningViewController::mainMenuAction);
    else if (selector == "backAction:")
        pressThen({backButton.get()}, &TuningViewController::closeScreen);
    else if (selector == "exit:")
        exit();
    else
        return false;
    return true;
}

// Shrinks the views for 0.05 s, grows them back for 0.05 s, and only then calls the action. Null
// views are skipped, and several may be passed when a button's label and picture are separate
// views that must move with it.
void TuningViewController::pressThen(std::vector<ui::View*> views, void (TuningViewController::*action)())
{
    std::vector<std::weak_ptr<ui::View>> pressed;
    for (ui::View* v : views)
        if (v)
            pressed.push_back(v->shared_from_this());
    // The screen can close during the 0.1 s of animation; held weakly, it is then not called. The
    // lock in the last step keeps it alive while the action runs.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::View::animate(
        0.05, [pressed] {
            for (const auto& w : pressed)
                if (auto v = w.lock())
                    v->setTransform(ui::AffineTransform::scale(0.7, 0.7));
        },
        [pressed, weak, action](bool) {
            ui::View::animate(
                0.05, [pressed] {
                    for (const auto& w : pressed)
                        if (auto v = w.lock())
                            v->setTransform(ui::AffineTransform::identity());
                },
                [weak, action](bool) {
                    if (auto self = std::dynamic_pointer_cast<TuningViewController>(weak.lock()))
                        (self.get()->*action)();
                });
        });
}

void TuningViewController::viewDidLoad()
{
    // EnsureOutlets must come first: the lines below use the views without checking for null.
    if (EnsureOutlets(reviewButton, backButton, exitButton, stockButton, diagnostic, mainMenuButton,
                      viewForCollectionView, darkView, viewWithBuyCost, viewWithStock, viewCarName, titleLabel,
                      buyLabel, costLabel, moneyLabel, carName, stockLabel, collectionView, infoButton,
                      imageInDiagnosticButton))
        DebugLog("[Error]: TuningViewController: the interface file did not give every view\n");
    collectionView->setBounces(false);
    collectionView->layout().scrollDirection = ui::ScrollDirection::Horizontal;
    collectionView->layout().minimumLineSpacing = 10;
    // The 8 above and the 8 below are the 16 that sizeForItem takes off the list's height; change
    // them together.
    collectionView->layout().sectionInset = {8, 10, 8, 10};
    collectionView->invalidateLayout();
    collectionView->registerCell(CustomCollectionViewCellForTuning::kReuseIdentifier,
                                 [] { return CustomCollectionViewCellForTuning::load(); });
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    // The handler holds the screen weakly, so observing doesn't keep it alive. The last argument,
    // this, is the owner by which stopObserving finds the registration.
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<TuningViewController>(weak.lock()))
                self->setMoney();
        },
        this);
    // mainMenuAction posts this notification, so the screen also closes itself through here.
    centre.addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<TuningViewController>(weak.lock()))
                self->closeScreen();
        },
        this);
}

void TuningViewController::configure(std::vector<Entry> list, std::shared_ptr<MainInfo> record)
{
    // Null entries are dropped here once, which is why the rest of the class uses items without
    // checking them.
    items.clear();
    for (auto& e : list)
        if (e)
            items.push_back(std::move(e));
    model = std::move(record);
    // ShowTuningDetail calls this before the view is loaded, when there is no list view to reload
    // yet.
    if (isViewLoaded())
        collectionView->reloadData();
}

// Styling waits until the view is on screen. It can run again on a later appearance, so every step
// has to stand being repeated.
void TuningViewController::viewDidAppear(bool)
{
    setupViews();
    indicator->updateSize(*collectionView);
    // Attached only once; later appearances just update the size.
    if (!indicator->superview())
        indicator->attach(*collectionView, 0);
    indicator->updateSize(*collectionView);
}

// Fills the labels and dresses the views. Repeating it is harmless, since the picture and gradient
// helpers reuse or replace what they added before, and infoTapInstalled_ guards the tap.
void TuningViewController::setupViews()
{
    collectionView->setBackgroundColor(Color::clear());
    // The action button stays hidden until a selection decides what it offers.
    diagnostic->setHidden(true);
    FillWithPicture(*diagnostic, "OrangeBlock");
    titleLabel->setText(name.value_or(""));
    StyleCarNameBar(*viewCarName);
    carName->setText(model ? model->n() : "");
    // ShadeListBox copies the views' bounds into its layers, so the layout has to be settled
    // before it runs.
    view().layoutIfNeeded();
    ShadeListBox(*viewForCollectionView, *darkView);
    FillWithPicture(*stockButton, "Group 95stock");
    RoundCorners(*exitButton, ui::kCornerMinXMaxY, 10);
    FillWithPicture(*exitButton, "exitTuning");
    FillWithPicture(*reviewButton, "reviewButton");
    FillWithPicture(*mainMenuButton, "mainMenu");
    RoundCorners(*mainMenuButton, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    FillWithPicture(*backButton, "backButton");
    setMoney();
    // With an empty list the kind of screen is unknown, and the info picture is left as it is.
    const std::optional<int64_t> id = listScreenId();
    if (!id)
        return;
    const int64_t s = *id;
    // The list's id decides about the info picture: 14 hides it, 38 makes it open the info screen,
    // and an id in neither group, such as 30, leaves it untouched.
    if (s == 2 || s == 7 || s == 9 || (s >= 14 && s <= 21) || s == 31 || s == 34 || s == 35 || (s >= 43 && s <= 48)) {
        infoButton->setHidden(true);
    } else if (s >= 36 && s <= 42 && !infoTapInstalled_) {
        // Without this flag each appearance would add another recognizer, and one tap would open
        // the info screen several times.
        infoTapInstalled_ = true;
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        infoButton->setUserInteractionEnabled(true);
        infoButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
            if (auto self = std::dynamic_pointer_cast<TuningViewController>(weak.lock()))
                self->openInfoComplectVC();
        }));
    }
}

void TuningViewController::setMoney()
{
    // Without a record the label keeps its text. This also runs on kSetMoneyNotification, so the
    // sum follows the record after a purchase changes it.
    if (model)
        moneyLabel->setText(GroupedMoney(model->m()));
}

// The first entry speaks for the whole list, so configure should be given entries of one screen
// only.
std::optional<int64_t> TuningViewController::listScreenId() const
{
    if (items.empty())
        return std::nullopt;
    return items.front()->screenId;
}

// ---- 3. selection and the buy panel ----

std::shared_ptr<ui::GradientLayer> TuningViewController::activeGrad()
{
    if (!activeGrad_)
        activeGrad_ = MakeActiveCellGlow();
    return activeGrad_;
}

void TuningViewController::highlightCell(const std::shared_ptr<ActiveCell>& cell)
{
    // currentCell must still be the old cell here. The pointer from lock() stays valid during the
    // call, because the temporary that owns it lives until the end of the statement.
    MoveCellHighlight(currentCell.lock().get(), cell, activeGrad());
}

// Ends the wait for an install answer in every case, but hides the buy panel only when no cell is
// selected. With a live selection the panel keeps its state.
void TuningViewController::clearDiagnosticState()
{
    installs_.answered({});
    if (currentCell.lock())
        return;
    buyLabel->setHidden(true);
    diagnostic->setHidden(true);
    costLabel->setHidden(true);
    viewWithStock->setHidden(true);
    imageInDiagnosticButton->setHidden(true);
    activeGrad()->removeFromSuperlayer();
}

void TuningViewController::deselect()
{
    // The order matters: highlightCell needs the old currentCell to clear it, and
    // clearDiagnosticState hides the panel only once currentCell is empty.
    highlightCell(nullptr);
    currentCell.reset();
    clearDiagnosticState();
    activeGrad()->removeFromSuperlayer();
}

void TuningViewController::showInstallState()
{
    diagnostic->setHidden(false);
    buyLabel->setHidden(true);
    costLabel->setHidden(false);
    costLabel->setText("УСТАНОВИТЬ");
    // Puts the label back over the middle of the button, since the box state moves it to the
    // right. Only x changes.
    costLabel->setCenter({diagnostic->center().x, costLabel->center().y});
    imageInDiagnosticButton->setHidden(true);
    viewWithStock->setHidden(true);
}

void TuningViewController::showStockState()
{
    // A part shown as installed has nothing left to wait for, so the next install request may go
    // out.
    installs_.answered({});
    diagnostic->setHidden(true);
    buyLabel->setHidden(true);
    costLabel->setHidden(true);
    costLabel->setCenter({diagnostic->center().x, costLabel->center().y});
    imageInDiagnosticButton->setHidden(true);
    viewWithStock->setHidden(false);
    stockButton->setHidden(false);
}

// Each state sets all the panel's views, both shown and hidden, so the panel can go from any state
// to any other without traces of the last one.
void TuningViewController::updateBuyPanel(DetailType state, const std::string& priceText, int64_t currency)
{
    switch (state) {
    case DetailType::installed:
        showStockState();
        return;
    case DetailType::bought:
        showInstallState();
        return;
    case DetailType::not_purchased:
        diagnostic->setHidden(false);
        buyLabel->setHidden(false);
        buyLabel->setText("КУПИТЬ ЗА");
        costLabel->setHidden(false);
        // Currency 1 gets the premium sign and all others the rouble: a price of 5000 in currency
        // 0 reads "5000 ₽".
        costLabel->setText(currency == 1 ? priceText + " " + kPremiumSign : priceText + " ₽");
        costLabel->setCenter({diagnostic->center().x, costLabel->center().y});
        imageInDiagnosticButton->setHidden(true);
        viewWithStock->setHidden(true);
        return;
    case DetailType::box:
        diagnostic->setHidden(false);
        buyLabel->setHidden(true);
        costLabel->setHidden(false);
        costLabel->setText("СМОТРЕТЬ");
        // Moves the label right by 1.56% of the screen's width, about 12.5 for a width of 800.
        // This is the only state that shows the picture on the button.
        costLabel->setCenter({diagnostic->center().x + 0.0156 * view().bounds().width(), costLabel->center().y});
        imageInDiagnosticButton->setHidden(false);
        viewWithStock->setHidden(true);
        return;
    }
}

// Brings the list up to date after an install without waiting for new data. The list is redrawn
// even when no selected entry is found.
void TuningViewController::markCurrentInstalled()
{
    if (auto index = selectedIndex()) {
        // Clearing comes before marking; the other way round, the selected entry would lose its
        // mark too. Afterwards exactly one entry has status 2.
        for (const auto& e : items)
            if (e->status == 2)
                e->status = 0;
        items[*index]->status = 2;
        indicator->updateSize(*collectionView);
    }
    collectionView->reloadData();
}

// Finds the row by comparing the selected cell with the cells now visible. If the selection has
// scrolled out of view, the result is empty and the panel's actions do nothing.
std::optional<size_t> TuningViewController::selectedIndex() const
{
    auto cell = currentCell.lock();
    if (!cell)
        return std::nullopt;
    // The path is also checked against items, as the list view may still show rows of a longer,
    // older list.
    for (ui::IndexPath path : collectionView->indexPathsForVisibleItems())
        if (auto* shown = dynamic_cast<CustomCollectionViewCellForTuning*>(collectionView->cellForItem(path));
            shown && static_cast<ActiveCell*>(shown) == cell.get() && path.item() >= 0 &&
            path.item() < static_cast<int>(items.size()))
            return static_cast<size_t>(path.item());
    return std::nullopt;
}

void TuningViewController::selectEntry(int index)
{
    if (index < 0 || index >= static_cast<int>(items.size()))
        return;
    // Only a row with a cell on screen can be selected, because the highlight and selectedIndex
    // both work on the cell itself.
    auto* shown = dynamic_cast<CustomCollectionViewCellForTuning*>(collectionView->cellForItem({0, index}));
    if (!shown)
        return;
    auto cell = std::dynamic_pointer_cast<CustomCollectionViewCellForTuning>(shown->shared_from_this());
    // Highlight first, then store: highlightCell reads currentCell to find the cell that must lose
    // its highlight.
    highlightCell(cell);
    currentCell = cell;
    const Entry& entry = items[static_cast<size_t>(index)];
    const int64_t list = listScreenId().value_or(0);
    bool sent = false;
    // The kind of list decides the message: list 2 sends the entry's name, lists 7 and 9 its
    // tuneId as a Sound, and every other list its tuneId as a Detail.
    if (list == 2)
        sent = sendTuningMessage(Vinyl{25, entry->name}, guiId);
    else if (list == 7 || list == 9)
        sent = sendTuningMessage(Sound{29, entry->tuneId}, guiId);
    else
        sent = sendTuningMessage(Detail{22, entry->tuneId}, guiId);
    // If the message didn't go out, the cell stays highlighted but the panel keeps its former
    // state.
    if (!sent)
        return;
    // The panel follows the status: 2 offers the stock part, 1 the install, and 0 the purchase, or
    // the box view when the type is -1. Any other status leaves it unchanged.
    if (entry->status == 2)
        showStockState();
    else if (entry->status == 1)
        showInstallState();
    else if (entry->status == 0)
        updateBuyPanel(entry->type == -1 ? DetailType::box : DetailType::not_purchased, std::to_string(entry->cost),
                       entry->currency);
}

// ---- 4. the panel's actions ----

void TuningViewController::performDetailAction()
{
    auto index = selectedIndex();
    if (!index)
        return;
    // An own copy of the entry, which stays usable if configure replaces items during the calls
    // below.
    const Entry entry = items[*index];
    // Ownership is checked before the type, so a bought entry is installed even if its type is -1.
    if (entry->status == 1) {
        // One install per answer: a second tap before the first screen's refresh sends nothing.
        installs_.send(guiId, Detail{10, entry->id}.encode());
        return;
    }
    if (entry->type != -1) {
        showPurchasePopUp();
        return;
    }
    if (!model)
        return;
    // A box takes its price from the price table, not from entry->cost, and the table needs the
    // car's record, hence the check above.
    const int64_t price = AddCostForAllDetails::shared().costForDetail(entry->type, model->j(), entry->tuneId);
    ShowCaseOpening(*this, entry->id, price);
}

void TuningViewController::showPurchasePopUp()
{
    auto index = selectedIndex();
    auto cell = currentCell.lock();
    if (!index || !cell)
        return;
    // The card becomes a child controller: addChild first, didMoveToParent last, with its view
    // added in between. It is filled after card->view() has been used, so its views exist by then.
    auto card = std::make_shared<PopUpViewController>();
    addChild(card);
    card->delegateForTuning = std::dynamic_pointer_cast<STOTuningProtocol>(shared_from_this());
    card->view().setFrame(view().frame());
    view().addSubview(card->viewRef());
    // Passes the price as the cell displays it, so the card and the list show the same text.
    card->configureForTuning(cell->costOfDetail->text(), items[*index]);
    card->didMoveToParent(this);
}

void TuningViewController::showStockPopUp()
{
    auto index = selectedIndex();
    if (!index)
        return;
    // The item goes to the card before didMoveToParent, so the card knows its part by the time it
    // is told it has been placed.
    auto card = std::make_shared<PopUpViewController2>();
    addChild(card);
    card->tunningType = TunningType::tuning;
    card->delegateForTuning = std::dynamic_pointer_cast<STOTuningProtocol>(shared_from_this());
    card->view().setFrame(view().frame());
    view().addSubview(card->viewRef());
    card->selectorID = items[*index]->screenId;
    card->item = items[*index];
    card->didMoveToParent(this);
}

void TuningViewController::openInfoComplectVC() { ShowInfoComplect(*this, model); }

// The record may be null here; OpenReviewOver then shows no name and a sum of 0.
void TuningViewController::openReview() { OpenReviewOver(*this, model.get()); }

// ---- 5. the list ----

std::shared_ptr<ui::CollectionViewCell> TuningViewController::cellForItem(ui::CollectionView& view,
                                                                         ui::IndexPath indexPath)
{
    auto cell = view.dequeueReusableCell(CustomCollectionViewCellForTuning::kReuseIdentifier, indexPath);
    auto tuningCell = std::dynamic_pointer_cast<CustomCollectionViewCellForTuning>(cell);
    const int row = indexPath.item();
    // A row beyond items can be asked for while the list is changing; the cell is then returned
    // unfilled instead of reading past the end.
    if (!tuningCell || row < 0 || row >= static_cast<int>(items.size()))
        return cell;
    const Entry& entry = items[static_cast<size_t>(row)];
    if (entry->type != 29) {
        auto picture = ui::Image::named(entry->imageId);
        tuningCell->configure(entry->name, std::to_string(entry->cost), entry->status,
                              picture && !picture->isMissing() ? picture : nullptr, entry->currency);
        return cell;
    }
    // A vinyl shows the game's picture of it once rendered.
    std::weak_ptr<CustomCollectionViewCellForTuning> weakCell = tuningCell;
    // Vinyls are numbered by position, counting from 1: row 0 is "Винил №1".
    const std::string title = "Винил №" + std::to_string(row + 1);
    // The answer may arrive after the list has changed or the cell has gone, so the callback owns
    // copies of the title and entry and holds the cell weakly.
    GameRender::shared().requestRenderNamed(entry->id, entry->name, [weakCell, title, entry](ui::ImageRef image) {
        if (auto c = weakCell.lock())
            c->configure(title, std::to_string(entry->cost), entry->status, std::move(image), entry->currency);
    });
    return cell;
}

std::optional<ui::Size> TuningViewController::sizeForItem(ui::CollectionView& view, ui::IndexPath)
{
    // Takes off the 16 of vertical insets: a list 116 high gives cells 100 high and 134 wide. The
    // lower limit of 1 keeps the size positive before the list has a height.
    const double h = std::max(1.0, view.bounds().height() - 16);
    return ui::Size{h * 1.34, h};
}

void TuningViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath) { selectEntry(indexPath.item()); }

void TuningViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    indicator->updatePosition(scrollView);
    // Past an offset of 5 the shade fades in over 0.2 s. Back at the start it goes at once, so the
    // first cell isn't left under it.
    if (scrollView.contentOffset().x > 5) {
        std::weak_ptr<ui::View> shade = darkView;
        ui::View::animate(0.2, [shade] {
            if (auto v = shade.lock())
                v->setAlpha(1);
        });
    } else {
        darkView->setAlpha(0);
    }
}

void TuningViewController::scrollViewWillBeginDragging(ui::ScrollView&) { indicator->setHidden(false); }

// Hides when the finger lifts, even if the list is still gliding; the indicator is visible only
// during the drag itself.
void TuningViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) { indicator->setHidden(true); }

// ---- 6. leaving ----

void TuningViewController::stopObserving() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

void TuningViewController::closeScreen()
{
    // Both the back button and the main menu notification lead here. The flag lets only the first
    // through, so the opener is restored once.
    if (closed_)
        return;
    closed_ = true;
    // Holds the screen until the end of the method, since dropping its observers and its view
    // could release the last outside owner.
    auto self = shared_from_this();
    stopObserving();
    ReturnToOpener(view(), guiId);
}

void TuningViewController::mainMenuAction()
{
    sendTuningMessage(T{18}, guiId);
    // The screen isn't closed directly: its own observer receives this and calls closeScreen, as
    // may other screens that listen for it.
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
}

void TuningViewController::exit() { LeaveTuningDialog(guiId); }

std::shared_ptr<TuningViewController> ShowTuningDetail(ui::ViewController& chooser, Delegate* firstScreen,
                                                       std::optional<std::string> title, std::vector<Entry> list,
                                                       std::shared_ptr<MainInfo> record)
{
    auto detail = std::make_shared<TuningViewController>(std::move(title));
    // The data goes in before the screen is presented, so setupViews already finds the entries and
    // the car's record.
    detail->configure(std::move(list), std::move(record));
    // Set before presenting, so that the first screen can already pass answers on to this one.
    // Without a first screen the detail still opens.
    if (firstScreen)
        firstScreen->delegate = detail;
    // With false, the chooser's own views stay visible beneath the new screen.
    PresentOverChooser(chooser, detail, false);
    return detail;
}

}  // namespace tuning
