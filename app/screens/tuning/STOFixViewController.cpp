// 1. the part cell  2. prices  3. the screen and its looks  4. the action button and the
// repair card  5. the row  6. leaving
#include "app/screens/tuning/STOFixViewController.h"

#include <algorithm>
#include <cmath>

#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "app/shell/ui/CellFromInterfaceFile.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/WholeItems.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

namespace {
// Shows a row of car parts with condition and price, and lets one button buy a diagnosis or
// request a repair. A tap on a cell records it in currentCell; diagnosticAction then follows
// tunningType, opening a confirmation card for a diagnosis or sending the selected part's id
// through repairs_. A notification later brings openPopUp, which uses the row remembered in index
// to fill the repair card. The switch to repair mode needs both the end of the diagnosis ring and
// a record with a equal to 1, so showActualBadge and diagnosisArrived work as a pair. The screen
// ends through closeScreen or exit.
const Color kRepairCellGrey = Color::rgb(59, 59, 59);
const Color kRepairGreen = Color::rgb(0, 208, 120);
const Color kSystemRed = Color::rgb(255, 59, 48);

// Every repair request awaits one answer: the server's word that the repair is needed.
std::string RepairAnswerKey(const std::string&) { return "repair/"; }
}  // namespace

// ---- 1. the part cell ----

std::shared_ptr<CustomCollectionViewCellDiagnostic> CustomCollectionViewCellDiagnostic::load()
{
    auto cell = CellFromInterfaceFile<CustomCollectionViewCellDiagnostic>(kReuseIdentifier);
    // Done before the cell is handed out, because prepareForReuse and configure use the views
    // without null checks.
    cell->makeMissingViews();
    return cell;
}

bool CustomCollectionViewCellDiagnostic::setOutlet(const std::string& outlet,
                                                   const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // A single outlet takes the first view of the list. costOfDetail, light and viewForLabel are
    // inherited members, connected here along with the cell's own.
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {
        {"money", &money}, {"imageOfDetail", &imageOfDetail}, {"imageOfGear", &imageOfGear}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"costOfDetail", &costOfDetail}, {"nameOfDetail", &nameOfDetail}, {"percent", &percent}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"light", &light},
                                                                       {"viewForLabel", &viewForLabel}};
    return ConnectNamedOutlet(outlet, one, images) || ConnectNamedOutlet(outlet, one, labels) ||
           ConnectNamedOutlet(outlet, one, plain);
}

void CustomCollectionViewCellDiagnostic::makeMissingViews()
{
    // With every outlet in place there is nothing to add, and the hierarchy from the interface
    // file stays as it is.
    if (!EnsureOutlets(money, imageOfDetail, imageOfGear, nameOfDetail, percent, costOfDetail, light, viewForLabel))
        return;
    // Only views without a parent are attached, so those the file has already placed keep their
    // position. They are added in list order, from light to the gear.
    for (ui::View* v : {static_cast<ui::View*>(light.get()), static_cast<ui::View*>(imageOfDetail.get()),
                        viewForLabel.get(), static_cast<ui::View*>(nameOfDetail.get()),
                        static_cast<ui::View*>(costOfDetail.get()), static_cast<ui::View*>(money.get()),
                        static_cast<ui::View*>(percent.get()), static_cast<ui::View*>(imageOfGear.get())})
        if (!v->superview())
            contentView().addSubview(v->shared_from_this());
}

// Strips what a selection may have left on the cell, so that a recycled cell does not carry the
// look of its former row into a new one. Texts and pictures are left to configure.
void CustomCollectionViewCellDiagnostic::prepareForReuse()
{
    // Iterates over a copy, because removeFromSuperlayer changes the list of sublayers while the
    // loop runs.
    for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(light->layer().sublayers()))
        l->removeFromSuperlayer();
    viewForLabel->setBackgroundColor(kRepairCellGrey);
    layer().setBorderColor(Color::clear());
    layer().setBorderWidth(0);
}

void CustomCollectionViewCellDiagnostic::configure(int64_t percentValue, const std::string& image,
                                                   const std::string& name, const std::string& priceText,
                                                   int64_t state)
{
    percent->setText(std::to_string(percentValue) + "%");
    auto picture = ui::Image::named(image);
    // A picture that cannot be found is replaced by none, which also clears the image left from
    // the cell's previous part.
    imageOfDetail->setImage(picture && !picture->isMissing() ? picture : nullptr);
    nameOfDetail->setText(name);
    costOfDetail->setText(priceText);
    money->setImage(ui::Image::named("money 1"));
    if (state == 1) {
        imageOfGear->setImage(ui::Image::named("greenGear"));
        percent->setTextColor(kRepairGreen);
    } else if (state == 0) {
        imageOfGear->setImage(ui::Image::named("redGear"));
        percent->setTextColor(kSystemRed);
    }
}

// ---- 2. prices ----

int64_t STOFixViewController::repairCost(int64_t id, int64_t carPrice)
{
    // The rates below are percentages of the car's price, and the fraction is dropped. For a price
    // of 30000, part(0.005) is 1.5 cut to 1, so part 1 costs 2001.
    const double j = static_cast<double>(carPrice);
    auto part = [j](double rate) { return static_cast<int64_t>(std::trunc(j * rate / 100)); };
    // For a car price of 1000000: ids 0 and 3 cost 10000, id 1 costs 50 + 2000 = 2050, ids 2 and 4
    // cost 5000, id 5 costs 550 and id 6 costs 5050. An unknown id costs 0.
    switch (id) {
    case 0:
    case 3:
        return carPrice / 100;
    case 1:
        return part(0.005) + 2000;
    case 2:
    case 4:
        return part(0.5);
    case 5:
        return part(0.005) + 500;
    case 6:
        return part(0.005) + 5000;
    default:
        return 0;
    }
}

int64_t STOFixViewController::diagnosticCost(int64_t carPrice)
{
    // For a price of zero or more this equals the repair cost of part 1, for example 2050 for
    // 1000000. The two formulas are separate, so a change to one does not reach the other.
    return static_cast<int64_t>(std::trunc(static_cast<double>(carPrice) * 0.005 / 100 + 2000));
}

// ---- 3. the screen and its looks ----

STOFixViewController::STOFixViewController(std::optional<TunningType> mode) : repairs_(RepairAnswerKey)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    tunningType = mode;
    setNibName("STOFixViewController");
}

STOFixViewController::~STOFixViewController() { stopObserving(); }

void STOFixViewController::stopObserving() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

bool STOFixViewController::setOutlet(const std::string& outlet, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {
        {"reviewButton", &reviewButton},     {"diagnostic", &diagnostic}, {"mainMenuButton", &mainMenuButton},
        {"backButton", &backButton},         {"stockButton", &stockButton}, {"exitButton", &exitButton}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"viewForCollectionView", &viewForCollectionView}, {"actuallyView", &actuallyView},
        {"viewWithStock", &viewWithStock},                 {"viewCarName", &viewCarName},
        {"darkView", &darkView},                           {"viewWithBuyCost", &viewWithBuyCost}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"titleLabel", &titleLabel}, {"carName", &carName},     {"actuallyLabel", &actuallyLabel},
        {"buyLabel", &buyLabel},     {"costLabel", &costLabel}, {"moneyLabel", &moneyLabel}};
    // Handled apart from the tables because of the cast. A view of another kind leaves
    // collectionView null yet still returns true; EnsureOutlets in viewDidLoad deals with the
    // null.
    if (outlet == "collectionView") {
        collectionView = std::dynamic_pointer_cast<ui::CollectionView>(one);
        return true;
    }
    return ConnectNamedOutlet(outlet, one, buttons) || ConnectNamedOutlet(outlet, one, plain) ||
           ConnectNamedOutlet(outlet, one, labels);
}

bool STOFixViewController::performAction(const std::string& selector, ui::Control&)
{
    // The first three actions wait for the button's bounce, while exit runs at once.
    if (selector == "diagnosticAction:")
        pressThen(diagnostic.get(), &STOFixViewController::diagnosticAction);
    else if (selector == "mainMenuAction:")
        pressThen(mainMenuButton.get(), &STOFixViewController::mainMenuAction);
    else if (selector == "backAction:")
        pressThen(backButton.get(), &STOFixViewController::closeScreen);
    else if (selector == "exit:")
        exit();
    else
        return false;
    return true;
}

// Runs a member function after the button's bounce. The controller is held weakly, so a screen
// freed during the animation skips the action; the state is therefore checked inside the action,
// when it really runs. A null button means no action at all.
void STOFixViewController::pressThen(ui::View* button, void (STOFixViewController::*action)())
{
    if (!button)
        return;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(*button, [weak, action] {
        if (auto self = std::dynamic_pointer_cast<STOFixViewController>(weak.lock()))
            (self.get()->*action)();
    });
}

void STOFixViewController::viewDidLoad()
{
    // Has to come first: the rest of the method and the later looks use these outlets without null
    // checks.
    if (EnsureOutlets(reviewButton, diagnostic, mainMenuButton, backButton, stockButton, exitButton,
                      viewForCollectionView, actuallyView, viewWithStock, viewCarName, darkView, viewWithBuyCost,
                      titleLabel, carName, actuallyLabel, buyLabel, costLabel, moneyLabel, collectionView))
        DebugLog("[Error]: STOFixViewController: the interface file did not give every view\n");
    // The row's distance below the buttons: the constraint from the row's top to the
    // action button's bottom.
    for (ui::LayoutConstraint* c : viewForCollectionView->referencingConstraints())
        if (c->firstItem() == viewForCollectionView.get() && c->firstAttribute() == ui::LayoutAttribute::Top &&
            c->secondItem() == diagnostic.get())
            distanceForButton = c->shared_from_this();
    collectionView->setBounces(false);
    collectionView->setBackgroundColor(Color::clear());
    collectionView->layout().scrollDirection = ui::ScrollDirection::Horizontal;
    collectionView->layout().minimumLineSpacing = 10;
    // The 8 above and the 8 below are the 16 that sizeForItem takes off the row's height, so the
    // two places must change together.
    collectionView->layout().sectionInset = {8, 10, 8, 10};
    collectionView->invalidateLayout();
    collectionView->registerCell(CustomCollectionViewCellDiagnostic::kReuseIdentifier,
                                 [] { return CustomCollectionViewCellDiagnostic::load(); });
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    // The three handlers hold the screen weakly and are registered with this as the key, so one
    // stopObserving call removes them all.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    auto on = [&centre, weak, this](const char* name, void (STOFixViewController::*handler)()) {
        centre.addObserver(
            name, nullptr,
            [weak, handler](const ui::Notification&) {
                if (auto self = std::dynamic_pointer_cast<STOFixViewController>(weak.lock()))
                    (self.get()->*handler)();
            },
            this);
    };
    on(kSetMoneyNotification, &STOFixViewController::setMoney);
    // mainMenuAction of this screen posts the same notification, so its button closes the screen
    // through this handler.
    on(kMoveToMainMenuNotification, &STOFixViewController::closeScreen);
    on(kFixDetailIsNeedNotification, &STOFixViewController::openPopUp);
    carName->setText(model ? model->n() : "");
}

// The order matters: setupViews completes the layout, and adjustButtonDistance then reads the
// frames and content width that come from it.
void STOFixViewController::viewDidAppear(bool)
{
    setupViews();
    setMoney();
    adjustButtonDistance();
}

void STOFixViewController::setupViews()
{
    carName->setText(model ? model->n() : "");
    // Forces pending layout now, so that the corners, pictures and shading below are made for the
    // final sizes.
    view().layoutIfNeeded();
    StyleCarNameBar(*viewCarName);
    RoundCorners(*exitButton, ui::kCornerMinXMaxY, 10);
    FillWithPicture(*exitButton, "exitTuning");
    FillWithPicture(*mainMenuButton, "mainMenu");
    RoundCorners(*mainMenuButton, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    FillWithPicture(*backButton, "backButton");
    FillWithPicture(*reviewButton, "reviewButton");
    FillWithPicture(*stockButton, "Group 95stock");
    // An unset tunningType compares unequal to fix, so it gets the diagnosis picture, although
    // diagnosticAction does nothing without a mode.
    FillWithPicture(*diagnostic, tunningType == TunningType::fix ? "fixButton" : "diagnosticButton");
    // Needed when the screen is opened directly in repair mode, where showActualBadge may not have
    // run.
    if (tunningType == TunningType::fix) {
        actuallyLabel->setText("АКТУАЛЬНО");
        actuallyView->setBackgroundColor(kRepairGreen);
    }
    ShadeListBox(*viewForCollectionView, *darkView);
}

void STOFixViewController::setMoney()
{
    // Without a record the label keeps its present text.
    if (model)
        moneyLabel->setText(GroupedMoney(model->m()));
}

void STOFixViewController::showActualBadge()
{
    // The diagnosis ring has ended, but repairs open only once the server has sent the
    // diagnosis: until then the screen stays as it was and waits for it.
    if (!model || model->a != 1) {
        // If the ring ends while a is 0, the mode stays at diagnosis and the flag is raised;
        // diagnosisArrived calls this method again, and with a now 1 it passes the check and
        // switches to repair. If a is already 1 when the ring ends, the switch happens at once.
        tunningType = TunningType::diagnostic;
        awaitingDiagnosis_ = true;
        return;
    }
    awaitingDiagnosis_ = false;
    tunningType = TunningType::fix;
    FillWithPicture(*diagnostic, "fixButton");
    actuallyLabel->setText("АКТУАЛЬНО");
    actuallyView->setBackgroundColor(kRepairGreen);
}

void STOFixViewController::diagnosisArrived()
{
    // When the diagnosis comes before the ring has ended, the flag is still false and the button
    // stays unchanged until showActualBadge is called.
    if (awaitingDiagnosis_)
        showActualBadge();
    // Reloaded in both cases, since the cells take their condition and gear colour from the
    // record.
    collectionView->reloadData();
}

void STOFixViewController::adjustButtonDistance()
{
    // The constraint is looked up in viewDidLoad and stays null if the interface file has no such
    // constraint.
    if (!distanceForButton)
        return;
    // A short row fits beside the cost view, so it is lifted to the buttons' level. With that view
    // starting at 390, a content width of 400 is below 410 and qualifies; a row 120 high then gets
    // -110, which puts its top 110 above the action button's bottom.
    if (collectionView->contentSize().width < viewWithBuyCost->frame().minX() + 20)
        distanceForButton->setConstant(-(viewForCollectionView->bounds().height() - 10));
}

// ---- 4. the action button and the repair card ----

std::optional<int> STOFixViewController::selectedRow() const
{
    // Finds the row by comparing the remembered cell with the visible ones, as currentCell stores
    // no index. The result is empty when nothing was selected, the cell has been freed or it is
    // scrolled out of view.
    auto cell = currentCell.lock();
    if (!cell)
        return std::nullopt;
    for (ui::IndexPath path : collectionView->indexPathsForVisibleItems())
        if (auto* shown = dynamic_cast<CustomCollectionViewCellDiagnostic*>(collectionView->cellForItem(path));
            shown && static_cast<ActiveCell*>(shown) == cell.get() && path.item() >= 0 &&
            path.item() < static_cast<int>(arrayForCollectionView.size()))
            return path.item();
    return std::nullopt;
}

void STOFixViewController::diagnosticAction()
{
    if (!model || !tunningType)
        return;
    if (*tunningType == TunningType::diagnostic) {
        auto card = ShowConfirmation(*this);
        // The card reports through STOFixProtocol, whose showActualBadge is implemented by this
        // screen. The cast from shared_from_this gives it a pointer that shares ownership with the
        // existing ones.
        card->delegateForFix = std::dynamic_pointer_cast<STOFixProtocol>(shared_from_this());
        card->configureForDiagnostic(std::to_string(diagnosticCost(model->j())));
        return;
    }
    if (*tunningType != TunningType::fix)
        return;
    auto row = selectedRow();
    if (!row)
        return;
    // The request carries the part's id, not its row, because the two can differ.
    const int64_t part = arrayForCollectionView[static_cast<size_t>(*row)].id;
    // The row is remembered only if the gate accepted the request, so a refused press cannot
    // change which part openPopUp will show.
    if (repairs_.send(guiId, Detail{9, part}.encode()))
        index = *row;
}

void STOFixViewController::openPopUp()
{
    // The gate learns of the answer before the checks below, so an early return does not leave the
    // request pending.
    repairs_.answered({});
    if (!index || !model || *index < 0 || *index >= static_cast<int64_t>(arrayForCollectionView.size()))
        return;
    const int64_t part = arrayForCollectionView[static_cast<size_t>(*index)].id;
    auto card = ShowConfirmation(*this);
    card->delegateForFix = std::dynamic_pointer_cast<STOFixProtocol>(shared_from_this());
    // The price is looked up by part id, while the card is given the row.
    card->configureForFix(std::to_string(repairCost(part, model->j())), *index);
}

// ---- 5. the row ----

std::shared_ptr<ui::GradientLayer> STOFixViewController::activeGrad()
{
    // Created on first use and kept, so a single glow layer moves from cell to cell.
    if (!activeGrad_)
        activeGrad_ = MakeActiveCellGlow();
    return activeGrad_;
}

void STOFixViewController::highlightCell(const std::shared_ptr<ActiveCell>& cell)
{
    // The old cell must be read before currentCell is overwritten. currentCell is weak, so the old
    // cell may be gone and null is passed in its place.
    MoveCellHighlight(currentCell.lock().get(), cell, activeGrad());
    currentCell = cell;
}

std::shared_ptr<ui::CollectionViewCell> STOFixViewController::cellForItem(ui::CollectionView& view,
                                                                        ui::IndexPath indexPath)
{
    auto cell = view.dequeueReusableCell(CustomCollectionViewCellDiagnostic::kReuseIdentifier, indexPath);
    auto partCell = std::dynamic_pointer_cast<CustomCollectionViewCellDiagnostic>(cell);
    const int row = indexPath.item();
    // A row outside the list gets the dequeued cell back without any content set.
    if (!partCell || row < 0 || row >= static_cast<int>(arrayForCollectionView.size()))
        return cell;
    const ItemForFix& part = arrayForCollectionView[static_cast<size_t>(row)];
    // A part the record has no condition for reads as sound.
    int64_t condition = 100;
    // Conditions are indexed by part id, not by row, hence the separate range check.
    if (model && part.id >= 0 && part.id < static_cast<int64_t>(model->d.size()))
        condition = model->d[static_cast<size_t>(part.id)];
    // Without a record the car price counts as 0 and the state as 0: part 5 would then show 100%,
    // a price of 500 and the red gear.
    partCell->configure(condition, part.image, part.name, std::to_string(repairCost(part.id, model ? model->j() : 0)),
                        model ? model->a : 0);
    return cell;
}

std::optional<ui::Size> STOFixViewController::sizeForItem(ui::CollectionView& view, ui::IndexPath)
{
    // A row 116 high gives cells 100 high with a wished width of 134, which WidthEndingOnWholeItem
    // turns into the final one. The floor of 1 keeps the size positive while the row has no height
    // yet.
    const double h = std::max(1.0, view.bounds().height() - 16);
    cellSize = ui::Size{ui::WidthEndingOnWholeItem(view, h * 1.34, view.layout().minimumLineSpacing), h};
    return cellSize;
}

void STOFixViewController::didSelectItem(ui::CollectionView& view, ui::IndexPath indexPath)
{
    // The collection may have no cell on screen for this path; the selection then stays as it was.
    auto* shown = dynamic_cast<CustomCollectionViewCellDiagnostic*>(view.cellForItem(indexPath));
    if (!shown)
        return;
    highlightCell(std::dynamic_pointer_cast<CustomCollectionViewCellDiagnostic>(shown->shared_from_this()));
}

void STOFixViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Past an offset of 5 the shade fades in over 0.2 seconds; at 5 or less it vanishes at once.
    // The animation holds the view weakly in case the screen goes first.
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

// ---- 6. leaving ----

void STOFixViewController::closeScreen()
{
    // Both the back button and the main menu notification lead here, so a second call must not
    // return to the opener again.
    if (closed_)
        return;
    closed_ = true;
    // Leaving the parent may release the last other reference, so the screen is held until the
    // method ends.
    auto self = shared_from_this();
    stopObserving();
    ReturnToOpener(view(), guiId);
    removeFromParent();
}

void STOFixViewController::mainMenuAction() { ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification); }

void STOFixViewController::exit()
{
    // Stops a second press from sending the messages again while the interface is already closing.
    if (GUIManager::shared().isClosing(guiId))
        return;
    // The messages go out in this order, and a failed first one stops the second from being sent.
    // The interface closes only when both calls succeed, so after a failure the screen stays and
    // the button can be pressed again.
    if (!sendTuningMessage(ModelMenu{18}, guiId) || !sendTuningMessage(ModelMenu{0}, guiId))
        return;
    GUIManager::shared().closeInterface(guiId);
}

}  // namespace tuning
