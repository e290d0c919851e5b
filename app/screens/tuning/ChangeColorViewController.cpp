// 1. the screen and its views  2. picking, transparency and buying  3. the other screens
// 4. leaving
#include "app/screens/tuning/ChangeColorViewController.h"

#include <algorithm>
#include <cmath>

#include "app/screens/tuning/ColourScreenKit.h"
#include "app/screens/tuning/PopUpViewController.h"
#include "app/screens/tuning/PopUpViewController2.h"
#include "app/screens/tuning/ReadyColorTuningViewController.h"
#include "app/screens/tuning/ReviewViewController.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. the screen and its views ----

ChangeColorViewController::ChangeColorViewController(std::optional<int64_t> selector) : selectorId(selector)
{
    // Touch handling, the id and the interface file name are settled here, before any view exists.
    // The id goes out with each tuning message this screen sends and is also what close() and
    // exitClick() leave by.
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("ChangeColorViewController");
}

// Covers a screen dropped without close(). The observers are registered under this object's
// address, so they have to go before the address can be reused.
ChangeColorViewController::~ChangeColorViewController() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

// Connects one named view from the interface file by trying tables of name and member. Only the
// first view given for a name is used; an empty list or a name in no table returns false.
bool ChangeColorViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"stockView", &stockView},
        {"mainMenuView", &mainMenuView},
        {"viewCarName", &viewCarName},
        {"viewWithSliderLabels", &viewWithSliderLabels},
        {"viewWithSlider", &viewWithSlider},
        {"brightnessViewBlock", &brightnessViewBlock},
        {"backView", &backView},
        {"orangeView", &orangeView},
        {"reView", &reView},
        {"installView", &installView},
        {"exitView", &exitView},
        {"colorView", &colorView},
        {"brightnessView", &brightnessView},
        {"selectedColorViewIsNeedOpacity", &selectedColorViewIsNeedOpacity},
        {"brightnessViewIsNeedOpacity", &brightnessViewIsNeedOpacity}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"titleChange", &titleChange}, {"moneyLabel", &moneyLabel},     {"readyLabel", &readyLabel},
        {"carName", &carName},         {"buyLabel", &buyLabel},         {"percentLabel", &percentLabel},
        {"costLabel", &costLabel}};
    const std::pair<const char*, std::shared_ptr<MySlide>*> sliders[] = {{"slider", &slider}};
    const std::pair<const char*, std::shared_ptr<HSVColorPicker>*> pickers[] = {{"colorPicker", &colorPicker}};
    // The picker is tried apart from the other tables because it needs a colour as soon as it is
    // connected. White holds only until the first layout puts the starting colour in.
    if (ConnectNamedOutlet(name, one, pickers)) {
        if (colorPicker)
            colorPicker->showColor(Color::white());
        return true;
    }
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, sliders);
}

void ChangeColorViewController::viewDidLoad()
{
    // Comes first because the rest of this method dereferences the slider and the labels without
    // checking them. A failure is logged and loading goes on.
    if (EnsureOutlets(stockView, mainMenuView, viewCarName, viewWithSliderLabels, viewWithSlider, brightnessViewBlock,
                      backView, orangeView, reView, installView, exitView, colorView, brightnessView,
                      selectedColorViewIsNeedOpacity, brightnessViewIsNeedOpacity, titleChange, moneyLabel, readyLabel,
                      carName, buyLabel, percentLabel, costLabel, slider, colorPicker))
        DebugLog("[Error]: ChangeColorViewController: the interface file did not give every view\n");
    ConnectPercentSlider(*this, *slider);
    OnTapOf(*this, stockView, &ChangeColorViewController::stockClick, true);
    OnTapOf(*this, mainMenuView, &ChangeColorViewController::mainMenuClick, true);
    OnTapOf(*this, readyLabel, &ChangeColorViewController::goToReadyColor, false);
    OnTapOf(*this, backView, &ChangeColorViewController::close, true);
    OnTapOf(*this, orangeView, &ChangeColorViewController::orangeClick, true);
    OnTapOf(*this, reView, &ChangeColorViewController::reviewClick, true);
    OnTapOf(*this, installView, &ChangeColorViewController::installClick, true);
    OnTapOf(*this, exitView, &ChangeColorViewController::exitClick, false);

    // The notification centre keeps the closures below. A strong pointer in them would keep the
    // screen alive for as long as they are registered, and the destructor that removes them would
    // not run.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    // The screen closes on the notification, not on the tap itself: mainMenuClick() only posts it,
    // so a post from elsewhere closes this screen just as well.
    centre.addObserver(
        kMoveToMainMenuNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<ChangeColorViewController>(weak.lock()))
                self->close();
        },
        this);
    // Looked up once and kept: the label here and the purchase card later both show this number.
    // Without a selection id it is 0.
    price = selectorId ? Cost::shared().price(data ? data->j() : 0, *selectorId) : 0;
    costLabel->setText(std::to_string(price) + " ₽");
    carName->setText(data ? data->n() : "");
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<ChangeColorViewController>(weak.lock()))
                self->setMoney();
        },
        this);
    // The observer above reports later changes only, so the first amount is written by hand.
    setMoney();
    rememberHidden();
    // Records what the car wears before any preview, so that a refused purchase has a colour to go
    // back to. If the list holds no readable number for this part, the paid colour stays empty
    // until a purchase succeeds.
    if (colors && selectorId)
        buys_->paid = PaintedColourText(colors->a, *selectorId);
}

// Takes a fresh snapshot of the direct subviews that are hidden now, which the ready colours and
// the review receive. It must run while the screen shows its own state: after goToReadyColor() has
// hidden everything, the list would name every view.
void ChangeColorViewController::rememberHidden()
{
    arrayOfHiddenElements.clear();
    for (const auto& v : view().subviews())
        if (v->isHidden())
            arrayOfHiddenElements.push_back(v);
}

void ChangeColorViewController::viewDidAppear(bool)
{
    RoundCorners(*mainMenuView, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 10);
    // The cost takes the typeface of the buy label but keeps its own size.
    costLabel->setFont(buyLabel->font().withSize(costLabel->font().size));
}

// Besides returning the colour, this moves the slider and its percent label for a tint, so callers
// must read the slider after it. For a tint reported as "80FF0000" the colour is FF0000, and the
// opacity 128 of 255 sets the slider to 50 and the label to "50%".
Color ChangeColorViewController::startingColour()
{
    if (!colors || !selectorId)
        return Color::white();
    auto text = ClientColourText(colors->a, *selectorId);
    if (!text)
        return Color::white();
    if (tint()) {
        // The car's own transparency, from the opacity digits it reports first.
        if (auto transparency = ClientTransparency(colors->a[*ClientColourPosition(*selectorId)]))
            slider->setValue(*transparency);
        // Written even when no transparency could be read, so the label agrees with wherever the
        // slider stands. Fractions are cut, not rounded: 49.9 shows as "49%".
        percentLabel->setText(std::to_string(static_cast<int64_t>(std::trunc(slider->value()))) + "%");
    }
    return UIColor::fromHex(*text).value_or(Color::white());
}

void ChangeColorViewController::viewDidLayoutSubviews()
{
    // Done on the first layout only. The wheel needs the picker's laid-out width, and repeating
    // this on a later layout would throw away the colour picked since.
    if (call == 0) {
        call = 1;
        selectedColor = startingColour();
        sendColor = ColourText(selectedColor).value_or("");
        // Has to follow startingColour(), which may have just moved the slider.
        alpha = OpacityDigits(slider->value());
        colorPicker->showColor(selectedColor);
        const double w = colorPicker->bounds().width();
        colorPicker->colorWheel = ui::make<ColorWheelView>(ui::Rect{0, 0, w, w}, Color::white());
        colorPicker->colorWheel->delegate = std::dynamic_pointer_cast<ColorWheelDelegate>(colorPicker);
        colorPicker->showColor(selectedColor);
        colorPicker->addSubview(colorPicker->colorWheel);
        colorPicker->colorWheel->setColor(selectedColor);
        colorPicker->selectedColorView->setColor(selectedColor);
        colorView->setBackgroundColor(selectedColor);
    }
    StyleCarNameBar(*viewCarName);
    RoundCorners(*exitView, ui::kCornerMinXMaxY, 10);
    RoundCorners(*mainMenuView, ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY, 6);
    for (ui::View* v : {selectedColorViewIsNeedOpacity.get(), brightnessViewIsNeedOpacity.get(), viewWithSlider.get()})
        StyleDarkPanel(*v);
    // A picker narrower than 139 is fixed at 100 by 100 with its origin kept. This stands before
    // the wheel is sized at the end, so the wheel takes the new width.
    if (colorPicker->bounds().width() < 139) {
        ui::Rect f = colorPicker->frame();
        f.size = {100, 100};
        colorPicker->setFrame(f);
    }
    // The swatch: a square in the middle of its dark panel.
    const ui::Rect panel = selectedColorViewIsNeedOpacity->frame();
    // The margin is 8 above and below: a panel 100 wide and 76 high gives a side of 60, placed 20
    // from its left and 8 from its top. The floor of 1 keeps a panel of 16 or less from giving an
    // empty or negative square.
    const double side = std::max(1.0, panel.height() - 16);
    colorView->setFrame({panel.midX() - side / 2, panel.midY() - side / 2, side, side});
    // The swatch belongs to the picker but is shown inside colorView, so it is sized from the
    // bounds just set. The parent check keeps repeated layouts from adding it again.
    if (auto swatch = colorPicker->selectedColorView) {
        swatch->setFrame(colorView->bounds());
        if (swatch->superview() != colorView.get())
            colorView->addSubview(swatch);
    }
    colorView->layer().setCornerRadius(10);
    colorView->layer().setBorderWidth(3);
    colorView->layer().setBorderColor(Color::white());
    // Without clipping, the square swatch inside would cover the rounded corners.
    colorView->setClipsToBounds(true);
    // The brightness strip is also the picker's own view shown elsewhere, and it too is moved only
    // if it is not there yet.
    if (auto strip = colorPicker->brightnessView) {
        const ui::Rect b = brightnessView->bounds();
        strip->setFrame({b.x(), 5, b.width(), b.height()});
        if (strip->superview() != brightnessView.get())
            brightnessView->addSubview(strip);
    }
    // Read again on each layout, so the wheel stays a square as wide as the picker, including
    // after the shrink above.
    const double pw = colorPicker->bounds().width();
    if (colorPicker->colorWheel)
        colorPicker->colorWheel->setFrame({0, 0, pw, pw});
    carName->setText(data ? data->n() : "");
    setMoney();
}

// The amount comes from the shared record and not from the notification, so whoever posts must
// update the record first. Without a record the label keeps its text.
void ChangeColorViewController::setMoney()
{
    if (data)
        moneyLabel->setText(GroupedMoney(data->m()));
}

void ChangeColorViewController::receiveJSON(const std::string& json)
{
    // Messages are only logged here; the answer to a purchase arrives through didAnswerBuy().
    DebugLog("[Debug]: ChangeColorViewController: %s\n", json.c_str());
}

// ---- 2. picking, transparency and buying ----

void ChangeColorViewController::sliderAction()
{
    // Falls back to the last colour known when the picker has none. A colour without an sRGB form
    // ends the method before anything is sent, and the label and the stored opacity then stay as
    // they were.
    selectedColor = colorPicker->color.value_or(selectedColor);
    auto text = ColourText(selectedColor);
    if (!text)
        return;
    sendColor = *text;
    const double v = slider->value();
    percentLabel->setText(std::to_string(static_cast<int64_t>(std::trunc(v))) + "%");
    alpha = OpacityDigits(v);
    // The opacity digits go in front of the colour: red with the slider at 50 is sent as
    // "80FF0000".
    sendTuningMessage(ColorModel{23, alpha + sendColor}, guiId);
}

void ChangeColorViewController::installClick()
{
    // Switches from picking to buying. A tint trades the wheel and the brightness block for the
    // transparency slider; the other parts just lose the wheel.
    if (tint()) {
        brightnessViewBlock->setHidden(true);
        colorPicker->setHidden(true);
        if (colorPicker->selectedColorView)
            selectedColor = colorPicker->selectedColorView->color;
        installView->setHidden(true);
        colorView->setBackgroundColor(selectedColor);
        // This also decides what is bought: orangeClick() takes the slider's opacity only while
        // this panel is visible.
        viewWithSliderLabels->setHidden(false);
    } else {
        colorPicker->setHidden(true);
        installView->setHidden(true);
    }
    buyLabel->setHidden(false);
    orangeView->setHidden(false);
    costLabel->setHidden(false);
    backView->setHidden(false);
    // The set of hidden views has just changed. With the old snapshot, screens opened from here
    // would still be told that the buying controls are hidden.
    rememberHidden();
}

void ChangeColorViewController::orangeClick()
{
    // The colour is read afresh, since the picker may have moved after the last preview was sent.
    selectedColor = colorPicker->color.value_or(selectedColor);
    auto text = ColourText(selectedColor);
    if (!text)
        return;
    sendColor = *text;
    alpha = OpacityDigits(slider->value());
    auto card = std::make_shared<PopUpViewController>();
    card->tuningType = TunningType::colors;
    card->cost = std::to_string(price);
    card->selectorId = selectorId.value_or(0);
    // With the slider panel hidden the part is bought fully opaque: 00FF00 becomes "FF00FF00".
    // With it visible and the slider at 50, the same colour becomes "8000FF00".
    if (viewWithSliderLabels->isHidden()) {
        card->sendColor = "FF" + sendColor;
        card->opacity = "FF";
    } else {
        card->sendColor = alpha + sendColor;
        card->opacity = alpha;
    }
    // didBuy() carries no colour, so the text given to the card is kept until then. Opening
    // another card overwrites it.
    buying_ = card->sendColor;
    card->delegateForColors = std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this());
    addChild(card);
    card->view().setFrame(view().frame());
    view().addSubview(card->viewRef());
    card->didMoveToParent(this);
}

// Adds to the end of the queue while answers are taken from the front, so this must run before the
// answer to the purchase arrives; an answer that finds the queue empty is ignored.
void ChangeColorViewController::didBuy() { buys_->awaiting.push_back(buying_); }

void ChangeColorViewController::didAnswerBuy(bool bought)
{
    // True only for a refusal with no later purchase pending and the screen still open. An
    // accepted colour needs no repaint, as the car already shows it.
    if (buys_->answer(bought, closed_, className()))
        showPaidColour();
}

void ChangeColorViewController::showPaidColour()
{
    if (!buys_->paid) {
        DebugLog("[Error]: ChangeColorViewController: the server refused the colour, and the car's own is unknown\n");
        return;
    }
    const std::string& paid = *buys_->paid;
    // The car first, then its look becomes what previews return to.
    sendTuningMessage(ColorModel{23, paid}, guiId);
    sendTuningMessage(T{19}, guiId);
    // Keeps the last six digits, the colour without its opacity: "80FF0000" gives "FF0000".
    sendColor = paid.size() > 6 ? paid.substr(paid.size() - 6) : paid;
    selectedColor = UIColor::fromHex(sendColor).value_or(Color::white());
    colorPicker->returnToColor(selectedColor);
    colorView->setBackgroundColor(selectedColor);
    if (tint()) {
        // The slider works in whole percents here, so the opacity can shift slightly: "7F" reads
        // as 50, which gives "80" back. The car is not affected, having been sent the exact paid
        // text above.
        slider->setValue(ClientTransparency(paid).value_or(slider->value()));
        percentLabel->setText(std::to_string(static_cast<int64_t>(std::trunc(slider->value()))) + "%");
        alpha = OpacityDigits(slider->value());
    }
}

// The card reports back through the same protocol as a purchase, though a reset to stock changes
// nothing here, didResetToStock() being empty.
void ChangeColorViewController::stockClick()
{
    ShowColoursStockCard(*this, std::dynamic_pointer_cast<ColorsTuningProtocol>(shared_from_this()), selectorId);
}

// ---- 3. the other screens ----

void ChangeColorViewController::goToReadyColor()
{
    readyVC = std::make_shared<ReadyColorTuningViewController>(selectorId);
    readyVC->colorsClient = colors;
    // Both screens hold the same queue and paid colour. Purchases made on either stay in one
    // order, and a colour bought there is what a refusal here returns to.
    readyVC->shareBuys(buys_);
    readyVC->data = data;
    readyVC->arrayOfHiddenElements = arrayOfHiddenElements;
    readyVC->delegateCloseToMenu = std::dynamic_pointer_cast<CloseReadyVCToMenu>(shared_from_this());
    addChild(readyVC);
    readyVC->view().setFrame(view().bounds());
    // Runs before the new screen's view is added, or that view would be hidden with the rest. The
    // snapshot handed over above still tells which views were hidden before this.
    for (const auto& v : view().subviews())
        v->setHidden(true);
    view().addSubview(readyVC->viewRef());
    readyVC->didMoveToParent(this);
}

void ChangeColorViewController::reviewClick()
{
    // Without a record the review opens with no car name and "0" as the money.
    reviewVC = ShowReview(*this, data ? std::optional<std::string>(data->n()) : std::nullopt,
                          std::to_string(data ? data->m() : 0), arrayOfHiddenElements);
}

// ---- 4. leaving ----

void ChangeColorViewController::mainMenuClick()
{
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
}

void ChangeColorViewController::exitClick() { LeaveTuningDialog(guiId); }

void ChangeColorViewController::close()
{
    // The back button and the main menu notification both lead here, so a second call must do
    // nothing.
    if (closed_)
        return;
    // From now on didAnswerBuy() only settles the queue: a refusal can no longer repaint the car
    // from this screen.
    closed_ = true;
    // Keeps the object alive to the end of the method, in case returning to the opener drops the
    // last other reference.
    auto self = shared_from_this();
    ui::NotificationCenter::defaultCenter().removeObservers(this);
    ReturnToOpener(view(), guiId);
}

std::shared_ptr<ChangeColorViewController> ShowColourChange(ui::ViewController& chooser, int64_t selectorId,
                                                            std::shared_ptr<MainInfo> data,
                                                            std::optional<ColorsArrayTun> colors,
                                                            const std::string& caption)
{
    // Must be owned by a shared pointer from the start, because the screen takes weak and shared
    // pointers to itself.
    auto screen = std::make_shared<ChangeColorViewController>(selectorId);
    // The colours and the record go in before presenting, since viewDidLoad() reads them for the
    // price, the car name and the paid colour.
    screen->colors = std::move(colors);
    screen->data = std::move(data);
    PresentOverChooser(chooser, screen, true);
    // The title label exists only once the interface file is loaded, so the caption has to wait
    // until after presenting.
    screen->titleChange->setText(caption);
    return screen;
}

}  // namespace tuning
