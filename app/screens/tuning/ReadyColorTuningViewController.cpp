// 1. the palette cell  2. the screen and its views  3. colours, opacity and the actions
// 4. leaving
#include "app/screens/tuning/ReadyColorTuningViewController.h"

#include <cmath>

#include "app/launcher/API.h"
#include "app/screens/tuning/ColourScreenKit.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/CellFromInterfaceFile.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

namespace {
// Copies the colour texts in catalogue order. Without an API object the result is empty, and the
// list then has no rows.
std::vector<std::string> CataloguePalette()
{
    std::vector<std::string> out;
    if (auto api = launcher::API::shared())
        for (const auto& colour : api->carColors())
            out.push_back(colour.color);
    return out;
}

}  // namespace

// ---- 1. the palette cell ----

std::shared_ptr<CollectionViewCellColor> CollectionViewCellColor::load()
{
    // Whatever the interface file leaves out is made here, so both views exist on each cell
    // returned. cellForItem and the check mark loops use them without testing for null.
    auto cell = CellFromInterfaceFile<CollectionViewCellColor>(kReuseIdentifier);
    if (!cell->colorView) {
        cell->colorView = ui::make<ui::View>();
        cell->addSubview(cell->colorView);
    }
    if (!cell->checkbox) {
        cell->checkbox = ui::make<ui::ImageView>();
        cell->addSubview(cell->checkbox);
    }
    return cell;
}

bool CollectionViewCellColor::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // A view of another kind makes the cast give null, and load() then puts a new image view in
    // its place.
    if (name == "checkbox")
        checkbox = std::dynamic_pointer_cast<ui::ImageView>(views.front());
    else if (name == "colorView")
        colorView = views.front();
    else
        return false;
    return true;
}

// ---- 2. the screen and its views ----

ReadyColorTuningViewController::ReadyColorTuningViewController(std::optional<int64_t> selector)
    : ReadyColorTuningViewController(selector, CataloguePalette())
{
}

ReadyColorTuningViewController::ReadyColorTuningViewController(std::optional<int64_t> selector,
                                                               std::vector<std::string> palette)
    : selectorId(selector), colors(std::move(palette))
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("ReadyColorTuningViewController");
}

// The observers were registered with this object as their owner, so they are removed by the same
// pointer before it stops being valid.
ReadyColorTuningViewController::~ReadyColorTuningViewController()
{
    ui::NotificationCenter::defaultCenter().removeObservers(this);
}

bool ReadyColorTuningViewController::setOutlet(const std::string& name,
                                               const std::vector<std::shared_ptr<ui::View>>& views)
{
    // Handled before the empty test, so an empty group is accepted as an empty list. viewDidLoad
    // checks for that before it takes the first label.
    if (name == "labelsForSwitch") {
        labelsForSwitch = ViewsOfKind<ui::Label>(views);
        return true;
    }
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"percentLabel", &percentLabel}, {"carName", &carName},         {"costLabel", &costLabel},
        {"buyLabel", &buyLabel},         {"moneyLabel", &moneyLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"viewWithSlider", &viewWithSlider}, {"viewWithOpacity", &viewWithOpacity}, {"viewCarName", &viewCarName},
        {"buyView", &buyView},               {"viewWithStock", &viewWithStock},     {"reView", &reView},
        {"exitView", &exitView},             {"mainMenuView", &mainMenuView},       {"backView", &backView}};
    const std::pair<const char*, std::shared_ptr<MySlide>*> sliders[] = {{"slider", &slider}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, sliders) || ConnectNamedOutlet(name, one, lists);
}

// The order matters here. The outlets are filled in before anything uses them, the car's colour is
// applied before the slider is read, and the stock button's state is recorded only after the tint
// branch may have shown it. The data, the car's colours and any shared purchases must be set
// before the view loads, since they are read here once.
void ReadyColorTuningViewController::viewDidLoad()
{
    if (EnsureOutlets(percentLabel, carName, costLabel, buyLabel, moneyLabel, viewWithSlider, viewWithOpacity,
                      viewCarName, buyView, viewWithStock, reView, exitView, mainMenuView, backView, slider,
                      collectionView))
        DebugLog("[Error]: ReadyColorTuningViewController: the interface file did not give every view\n");
    ConnectPercentSlider(*this, *slider);
    OnTapOf(*this, exitView, &ReadyColorTuningViewController::exitClick, false);
    OnTapOf(*this, backView, &ReadyColorTuningViewController::closeScreen, true);
    OnTapOf(*this, mainMenuView, &ReadyColorTuningViewController::mainMenuClick, true);
    OnTapOf(*this, buyView, &ReadyColorTuningViewController::buyClick, true);
    OnTapOf(*this, viewWithStock, &ReadyColorTuningViewController::stockClick, true);
    OnTapOf(*this, reView, &ReadyColorTuningViewController::reviewClick, true);

    // May move the slider, so it comes before the percentage text below and before alpha is taken
    // from the slider further down.
    applyClientColor();
    percentLabel->setText(std::to_string(static_cast<int64_t>(std::trunc(slider->value()))) + "%");
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    // The callbacks capture a weak pointer, so the notification centre does not keep the screen
    // alive. The owner argument is there for removeObservers.
    centre.addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<ReadyColorTuningViewController>(weak.lock()))
                self->closeScreen();
        },
        this);
    // Without a selection id the price is 0. The value is kept, and buyClick hands the same number
    // to the purchase card.
    price = selectorId ? Cost::shared().price(data ? data->j() : 0, *selectorId) : 0;
    costLabel->setText(std::to_string(price) + " ₽");
    collectionView->setBounces(false);
    collectionView->layout().scrollDirection = ui::ScrollDirection::Horizontal;
    collectionView->layout().minimumLineSpacing = 12;
    collectionView->invalidateLayout();
    collectionView->registerCell(CollectionViewCellColor::kReuseIdentifier,
                                 [] { return CollectionViewCellColor::load(); });
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    if (!labelsForSwitch.empty())
        OnTapOf(*this, labelsForSwitch.front(), &ReadyColorTuningViewController::switchColors, false);
    carName->setText(data ? data->n() : "");
    // An empty selection id equals neither number, so it counts as no tint and the opacity panel
    // is hidden.
    const bool tint = selectorId == 3 || selectorId == 4;
    if (tint) {
        viewWithOpacity->setHidden(false);
        viewWithStock->setHidden(false);
        // The opacity bought without a slider move is the car's own.
        alpha = OpacityDigits(slider->value());
    } else {
        viewWithOpacity->setHidden(true);
    }
    // The car's own colour is only the starting value: a paid colour already in the purchases
    // shared by the opener is kept.
    if (!buys_->paid && colorsClient && selectorId)
        buys_->paid = PaintedColourText(colorsClient->a, *selectorId);
    // showPaidColour sets the stock button from this flag after a refusal, so it has to match what
    // the screen shows on opening.
    buys_->stockShown = !viewWithStock->isHidden();
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<ReadyColorTuningViewController>(weak.lock()))
                self->setMoney();
        },
        this);
    setMoney();
}

// Starts the screen from the colour the car has now. sendColor then marks the matching palette
// cell and is the colour the slider and the purchase use until another is tapped. With no colours,
// no selection id or no text for that id, sendColor and the slider stay as they were.
void ReadyColorTuningViewController::applyClientColor()
{
    if (!colorsClient || !selectorId)
        return;
    auto text = ClientColourText(colorsClient->a, *selectorId);
    if (!text)
        return;
    sendColor = *text;
    // The position is dereferenced only after a text was found for the same selection id. A colour
    // that yields no transparency leaves the slider alone.
    if (*selectorId == 3 || *selectorId == 4)
        if (auto transparency = ClientTransparency(colorsClient->a[*ClientColourPosition(*selectorId)]))
            slider->setValue(*transparency);
}

void ReadyColorTuningViewController::viewDidAppear(bool)
{
    StyleCarNameBar(*viewCarName);
    StyleDarkPanel(*viewWithSlider);
    RoundCorners(*mainMenuView, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    // Takes the buy label's typeface but keeps the cost label's own size.
    costLabel->setFont(buyLabel->font().withSize(costLabel->font().size));
}

// Runs once on loading and again on each money notification; without data the label keeps its
// text.
void ReadyColorTuningViewController::setMoney()
{
    if (data)
        moneyLabel->setText(GroupedMoney(data->m()));
}

// Messages are only logged here; the answer to a purchase arrives through didAnswerBuy.
void ReadyColorTuningViewController::receiveJSON(const std::string& json)
{
    DebugLog("[Debug]: ReadyColorTuningViewController: %s\n", json.c_str());
}

// ---- 3. colours, opacity and the actions ----

std::shared_ptr<ui::CollectionViewCell> ReadyColorTuningViewController::cellForItem(ui::CollectionView& view,
                                                                                   ui::IndexPath indexPath)
{
    auto cell = view.dequeueReusableCell(CollectionViewCellColor::kReuseIdentifier, indexPath);
    auto colourCell = std::dynamic_pointer_cast<CollectionViewCellColor>(cell);
    const int row = indexPath.item();
    // A cell of another class or a row outside the palette goes back as it is, without being added
    // to arrayCells.
    if (!colourCell || row < 0 || row >= static_cast<int>(colors.size()))
        return cell;
    const std::string& text = colors[static_cast<size_t>(row)];
    // A palette text that is no colour shows an empty swatch.
    colourCell->colorView->setBackgroundColor(UIColor::fromHex(text).value_or(Color::clear()));
    // Both radii follow the list's height: at 100 points h is 16, so the cell gets 16 and the
    // swatch 12.16.
    const double h = 0.16 * view.bounds().height();
    colourCell->colorView->layer().setCornerRadius(0.76 * h);
    colourCell->layer().setCornerRadius(h);
    // Set in both directions, because a reused cell may still carry the mark of its former row.
    // The hash is dropped since sendColor is kept without one.
    colourCell->checkbox->setHidden(WithoutHash(text) != sendColor);
    // Weak, so this list keeps no cell alive. A reused cell can be listed twice, which is harmless
    // because the loops over the list give a cell the same state each time.
    arrayCells.push_back(colourCell);
    return cell;
}

std::optional<ui::Size> ReadyColorTuningViewController::sizeForItem(ui::CollectionView& view, ui::IndexPath)
{
    // A square 8 points shorter than the list: height 100 gives 92. The lower bound of 1 keeps the
    // size positive while the list has no height yet.
    const double side = std::max(1.0, view.bounds().height() - 8);
    return ui::Size{side, side};
}

// Shows the purchase controls, moves the highlight and previews the colour on the car. A row
// outside the palette changes nothing. The row is remembered before the cell is looked up, so
// didBuy and didResetToStock can find it even when this method returns early.
void ReadyColorTuningViewController::selectColour(int row)
{
    if (row < 0 || row >= static_cast<int>(colors.size()))
        return;
    costLabel->setHidden(false);
    buyLabel->setHidden(false);
    buyView->setHidden(false);
    indexActiveCell = row;
    if (auto previous = activeCell.lock())
        previous->setBackgroundColor(Color::rgb(59, 59, 59));
    // The list may have no cell for a row that is out of view; then there is no highlight and no
    // preview, and sendColor keeps its value.
    auto* shown = dynamic_cast<CollectionViewCellColor*>(collectionView->cellForItem({0, row}));
    if (!shown)
        return;
    auto cell = std::dynamic_pointer_cast<CollectionViewCellColor>(shown->shared_from_this());
    cell->setBackgroundColor(Color::white());
    activeCell = cell;
    const auto swatch = cell->colorView->backgroundColor();
    // cellForItem gives a palette text that is no colour a clear swatch. Stopping on zero alpha
    // keeps such a text out of sendColor and out of the message.
    if (!swatch || swatch->a == 0)
        return;
    // With "#A1B2C3" in the palette, sendColor becomes "A1B2C3" and the message carries
    // "FFA1B2C3", the opacity digits first.
    sendColor = WithoutHash(colors[static_cast<size_t>(row)]);
    sendTuningMessage(ColorModel{23, "FF" + sendColor}, guiId);
}

// The percentage is cut, not rounded, so 49.9 shows as 49%. alpha is worked out from the uncut
// value and stored, because buyClick needs it later.
void ReadyColorTuningViewController::sliderAction()
{
    const double value = slider->value();
    percentLabel->setText(std::to_string(static_cast<int64_t>(std::trunc(value))) + "%");
    alpha = OpacityDigits(value);
    sendTuningMessage(ColorModel{23, alpha + sendColor}, guiId);
}

// Opens the purchase card with the colour as it stands. The visibility of the opacity panel, set
// in viewDidLoad, decides the leading digits: hidden means "FF", shown means the slider's alpha.
// The card's fields are filled before its view is first asked for, so they are in place if loading
// the view needs them.
void ReadyColorTuningViewController::buyClick()
{
    auto card = std::make_shared<PopUpViewController>();
    card->tuningType = TunningType::colors;
    card->cost = std::to_string(price);
    if (viewWithOpacity->isHidden()) {
        card->sendColor = "FF" + sendColor;
        card->opacity = "FF";
    } else {
        card->sendColor = alpha + sendColor;
        card->opacity = alpha;
    }
    card->selectorId = selectorId.value_or(0);
    // Kept because didBuy receives no arguments: this is the text it records as awaiting an
    // answer.
    buying_ = card->sendColor;
    // shared_from_this gives a plain view controller pointer, so a cast is needed to reach the
    // protocol. The card keeps it weakly and does not own the screen that opened it.
    card->delegateForColors = std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this());
    addChild(card);
    card->view().setFrame(view().frame());
    view().addSubview(card->viewRef());
    card->didMoveToParent(this);
}

void ReadyColorTuningViewController::stockClick()
{
    ShowColoursStockCard(*this, std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this()), selectorId);
}

// Shows the purchase as done before the server has answered. The text joins the awaiting list, so
// a refusal can be matched and undone through didAnswerBuy.
void ReadyColorTuningViewController::didBuy()
{
    buys_->awaiting.push_back(buying_);
    viewWithStock->setHidden(false);
    // When the chosen row has no cell on screen this is null and the loop clears the mark on each
    // live cell; cells handed out later take theirs from sendColor.
    auto* chosen = dynamic_cast<CollectionViewCellColor*>(collectionView->cellForItem({0, indexActiveCell}));
    for (const auto& weak : arrayCells)
        if (auto cell = weak.lock())
            cell->checkbox->setHidden(cell.get() != chosen);
}

void ReadyColorTuningViewController::didResetToStock()
{
    // Recorded as well as shown, since showPaidColour reads this flag and not the button.
    buys_->stockShown = false;
    viewWithStock->setHidden(true);
    if (auto* chosen = dynamic_cast<CollectionViewCellColor*>(collectionView->cellForItem({0, indexActiveCell})))
        chosen->checkbox->setHidden(true);
}

void ReadyColorTuningViewController::didAnswerBuy(bool bought)
{
    // The shared purchase record decides whether the screen has to go back to the paid colour. It
    // is also told whether this screen has closed, and the views change only when it returns true.
    if (buys_->answer(bought, closed_, className()))
        showPaidColour();
}

// Takes the screen and the car back to the last colour known to be paid for. With none known, it
// clears the marks, logs the case and sends nothing, so the preview is left as it is.
void ReadyColorTuningViewController::showPaidColour()
{
    viewWithStock->setHidden(!buys_->stockShown);
    if (!buys_->paid) {
        DebugLog("[Error]: ReadyColorTuningViewController: the server refused the colour, and the car's own is "
                 "unknown\n");
        for (const auto& weak : arrayCells)
            if (auto cell = weak.lock())
                cell->checkbox->setHidden(true);
        return;
    }
    const std::string& paid = *buys_->paid;
    sendTuningMessage(ColorModel{23, paid}, guiId);
    sendTuningMessage(T{19}, guiId);
    // Keeps the last six characters, which drops leading opacity digits: "80A1B2C3" gives
    // "A1B2C3". A text of six or fewer is used whole.
    sendColor = paid.size() > 6 ? paid.substr(paid.size() - 6) : paid;
    // The check mark goes back to the paid colour's cells, as when the screen opened (the
    // cells handed out later mark it by sendColor).
    for (const auto& path : collectionView->indexPathsForVisibleItems()) {
        auto* cell = dynamic_cast<CollectionViewCellColor*>(collectionView->cellForItem(path));
        const int row = path.item();
        if (cell && row >= 0 && row < static_cast<int>(colors.size()))
            cell->checkbox->setHidden(WithoutHash(colors[static_cast<size_t>(row)]) != sendColor);
    }
    if (selectorId == 3 || selectorId == 4) {
        // A paid text without a readable transparency keeps the slider where it is. The label and
        // alpha are then read back from the slider, so all three agree.
        slider->setValue(ClientTransparency(paid).value_or(slider->value()));
        percentLabel->setText(std::to_string(static_cast<int64_t>(std::trunc(slider->value()))) + "%");
        alpha = OpacityDigits(slider->value());
    }
}

void ReadyColorTuningViewController::reviewClick() { OpenReviewOver(*this, data.get()); }

// Goes back to the screen underneath by showing its views again, apart from those listed in
// arrayOfHiddenElements. Unlike closeScreen it sends no message, does not call the opener and
// leaves closed_ false.
void ReadyColorTuningViewController::switchColors()
{
    // Keeps the screen alive to the end of the method, since taking its view away may release
    // other references to it.
    auto self = shared_from_this();
    if (ui::View* opener = view().superview())
        for (const auto& v : opener->subviews()) {
            if (v.get() == &view())
                continue;
            const bool keepHidden = std::find(arrayOfHiddenElements.begin(), arrayOfHiddenElements.end(), v) !=
                                    arrayOfHiddenElements.end();
            v->setHidden(keepHidden);
        }
    view().removeFromSuperview();
}

// ---- 4. leaving ----

void ReadyColorTuningViewController::mainMenuClick()
{
    // This screen observes the notification too, so its own closeScreen runs through the observer
    // added in viewDidLoad.
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
}

void ReadyColorTuningViewController::exitClick() { LeaveTuningDialog(guiId); }

// The full way out, reached from the back button and from the main menu notification. It stops
// observing, tells the opener, sends the closing message and uncovers the views underneath.
void ReadyColorTuningViewController::closeScreen()
{
    if (closed_)
        return;
    // Set before the opener is called, so a call that comes back here returns at once and the
    // message goes out only once. didAnswerBuy passes the same flag on.
    closed_ = true;
    auto self = shared_from_this();
    ui::NotificationCenter::defaultCenter().removeObservers(this);
    if (auto opener = delegateCloseToMenu.lock())
        opener->close();
    sendTuningMessage(T{18}, guiId);
    for (const auto& v : view().subviews())
        v->setHidden(true);
    // The superview is null when the view was already taken away, as after switchColors. Here each
    // sibling is shown, with no exception for arrayOfHiddenElements.
    if (ui::View* superview = view().superview())
        for (const auto& v : superview->subviews())
            v->setHidden(false);
    view().removeFromSuperview();
}

}  // namespace tuning
