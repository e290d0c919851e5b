// 1. the ring  2. the card  3. confirm, cancel and the diagnosis
#include "app/screens/tuning/PopUpViewController.h"

#include <algorithm>
#include <cmath>

#include "app/screens/tuning/FirstScreenKit.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace tuning {

// ---- 1. the ring ----

ProgressView::ProgressView()
    : label(ui::make<ui::Label>()),
      gradient1(std::make_shared<ui::GradientLayer>()),
      progressLayer(std::make_shared<ui::ShapeLayer>())
{
}

// Takes the one outlet it knows; with any other name or an empty list it returns false and changes
// nothing.
bool ProgressView::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (name != "progressView" || views.empty())
        return false;
    progressView = views.front();
    return true;
}

// Returns null when the interface file gives no objects or its first one is not a ProgressView, so
// callers have to check; the card then confirms a diagnosis without showing a ring.
std::shared_ptr<ProgressView> ProgressView::load()
{
    auto objects = ui::InterfaceFile::load("ProgressView");
    if (objects.empty())
        return nullptr;
    return std::dynamic_pointer_cast<ProgressView>(objects.front());
}

// Draws the ring for the current progress. It runs once when the ring is shown and again on each
// timer tick, so the arc, label and glow are added only if they are not already in place;
// otherwise each tick would move them to the front again.
void ProgressView::display()
{
    if (!progressView) {
        progressView = ui::make<ui::View>();
        addSubview(progressView);
    }
    // A stroke lies half on each side of its path. With bounds 200 wide the path is 180 across and
    // the 10 wide stroke covers 170 to 190, which stays inside the bounds.
    const ui::Rect area = progressView->bounds().insetBy(10, 10);
    const ui::BezierPath ring = ui::BezierPath::ovalIn(area);
    // The mask is new each time; the arc and its label are the same objects.
    auto mask = std::make_shared<ui::ShapeLayer>();
    mask->setPath(ring);
    mask->setLineWidth(10);
    mask->setFillColor(std::nullopt);
    mask->setStrokeColor(Color::rgb(0, 0, 0));
    // With no fill and an opaque stroke, the mask lets only the ring's band of progressView show
    // through.
    progressView->layer().setMask(mask);
    progressLayer->setPath(ring);
    progressLayer->setStrokeStart(0);
    // The stroke's end is a fraction of the whole path: 0.25 draws a quarter of the ring.
    progressLayer->setStrokeEnd(progress);
    progressLayer->setLineWidth(10);
    progressLayer->setFillColor(std::nullopt);
    progressLayer->setStrokeColor(Color::rgb(226, 49, 12));
    if (progressLayer->superlayer() != &progressView->layer())
        progressView->layer().addSublayer(progressLayer);
    // An oval path starts at three o'clock; a quarter turn back makes the arc grow from the top.
    // The label is a subview of this view and not of progressView, so it is neither turned nor
    // masked.
    progressView->layer().setTransform(ui::Transform3D::rotation(M_PI / 2, 0, 0, -1));
    label->setTextColor(Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    placeLabel();
    if (label->superview() != this)
        addSubview(label);
    gradient1->setType(ui::GradientType::Radial);
    gradient1->setLocations({0.1, 0.7});
    gradient1->setColors({Color::rgb(226, 49, 12, 0.59), Color::rgb(226, 49, 12, 0)});
    gradient1->setStartPoint({0.5, 0.5});
    gradient1->setEndPoint({1, 1});
    gradient1->setFrame(bounds());
    gradient1->setZPosition(-1);
    if (gradient1->superlayer() != &layer())
        layer().addSublayer(gradient1);
}

void ProgressView::layoutSubviews()
{
    ui::View::layoutSubviews();
    // Before the first display the label and the glow have no parent yet, and there is nothing to
    // place.
    if (progressView && label->superview() == this)
        placeLabel();
    // The glow covers the view wherever the window laid it.
    if (gradient1->superlayer() == &layer())
        gradient1->setFrame(bounds());
}

// The percentage at the window's size, on the ring's centre wherever the ring is laid.
void ProgressView::placeLabel()
{
    // The text grows with the view up to a cap: a height of 400 gives 20.8, and from about 481
    // upwards it stays at 25. The font has to be set before sizeToFit, and the size before the
    // centre.
    const double size = std::min(0.052 * bounds().height(), 25.0);
    label->setFont(ui::Font::boldSystem(size));
    label->sizeToFit();
    label->setCenter(progressView->center());
}

// ---- 2. the card ----

PopUpViewController::PopUpViewController()
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("PopUpViewController");
    progressView = ProgressView::load();
}

// A repeating timer is kept by its run loop and would go on firing after the card is gone, so it
// is stopped here if the diagnosis has not finished.
PopUpViewController::~PopUpViewController()
{
    if (timer)
        timer->invalidate();
}

bool PopUpViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"subtitleLabel", &subtitleLabel}, {"titleLabel", &titleLabel}, {"costLabel", &costLabel}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"money", &money},
                                                                              {"imageOfButton", &imageOfButton}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"line", &line}, {"fixButton", &fixButton}, {"mainView", &mainView}, {"redLight", &redLight}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"closeButton", &closeButton}};
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, images) ||
           ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, buttons);
}

bool PopUpViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "closeView:")
        return false;
    closeView();
    return true;
}

void PopUpViewController::viewDidLoad()
{
    if (EnsureOutlets(subtitleLabel, titleLabel, costLabel, money, imageOfButton, line, fixButton, mainView, redLight,
                      closeButton))
        DebugLog("[Error]: PopUpViewController: the interface file did not give every view\n");
}

// Writes straight to the outlets, so the card's view must already be loaded.
void PopUpViewController::showPurchaseTexts()
{
    titleLabel->setText("Подтвердите действие о покупке");
    subtitleLabel->setText("Стоимость покупки");
    imageOfButton->setImage(ui::Image::named("buyButoon"));
}

// To be called once the view is loaded, as on a card returned by ShowConfirmation. The price is
// only stored here and reaches its label in viewDidAppear. The currency picture is replaced for
// currency 1 alone; otherwise the one from the interface file stays.
void PopUpViewController::configureForTuning(const std::string& price, Entry item)
{
    cost = price;
    itemForTuning = std::move(item);
    tuningType = TunningType::tuning;
    showPurchaseTexts();
    if (itemForTuning && itemForTuning->currency == 1)
        money->setImage(ui::Image::named(kPremiumCurrencyImage));
}

void PopUpViewController::configureForDiagnostic(const std::string& price)
{
    tuningType = TunningType::diagnostic;
    titleLabel->setText("Подтвердите действие о диагностике");
    subtitleLabel->setText("Стоимость диагностики");
    imageOfButton->setImage(ui::Image::named("buyButoon"));
    cost = price;
}

// Sets no texts, so the title, subtitle and button picture stay as the interface file has them.
void PopUpViewController::configureForFix(const std::string& price, int64_t index)
{
    tuningType = TunningType::fix;
    cost = price;
    indexOfItemForFix = index;
}

// Lays out what depends on final sizes: the price font is 0.08 of the card's height, so 24 for a
// height of 300.
void PopUpViewController::viewDidAppear(bool)
{
    costLabel->setText(cost);
    costLabel->setFont(ui::Font::named("Helvetica", 0.08 * mainView->bounds().height()));
    costLabel->sizeToFit();
    const double titleSize = 0.034 * view().bounds().height();
    titleLabel->setFont(titleLabel->font().withSize(titleSize));
    subtitleLabel->setFont(subtitleLabel->font().withSize(titleSize));
    // The view can appear more than once; a second recognizer on the same button would run the
    // action twice for one tap.
    if (!tapInstalled_) {
        tapInstalled_ = true;
        onTap(*fixButton, *this, &PopUpViewController::fixButtonAction);
    }
    FillWithPicture(*closeButton, "closeTuning");
    AddRedGlow(*redLight);
    AddPopUpBorder(*mainView);
    AddRedLine(*line);
    // Openers of these two kinds set the card's fields directly and call no configure method, so
    // their texts are filled in here.
    if (tuningType == TunningType::colors || tuningType == TunningType::panel)
        showPurchaseTexts();
    // The icon and the price side by side, 8 apart, centred as a pair over the button.
    const ui::Rect button = fixButton->frame();
    ui::Rect icon = money->frame(), price = costLabel->frame();
    // Worked through for a button 200 wide at x 80, a card at x 50, an icon 24 wide and a price 60
    // wide: (200 - 24 - 60 - 8) / 2 = 54, plus 80 - 50 gives the icon x 84 in the card's
    // coordinates, and the price starts at 84 + 24 + 8 = 116.
    icon.origin.x = (button.width() - icon.width() - price.width() - 8) / 2 + button.minX() - mainView->frame().minX();
    price.origin.x = icon.maxX() + 8;
    price.origin.y = icon.midY() - price.height() / 2;
    money->setFrame(icon);
    costLabel->setFrame(price);
}

// ---- 3. confirm, cancel and the diagnosis ----

void PopUpViewController::fixButtonAction()
{
    // used_ is shared with closeView: whichever button is pressed first wins, so a double tap
    // cannot send a purchase twice and a cancel cannot follow a confirm during the animation.
    if (used_)
        return;
    used_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(*fixButton, [weak] {
        if (auto self = std::dynamic_pointer_cast<PopUpViewController>(weak.lock()))
            self->confirm();
    });
}

void PopUpViewController::confirm()
{
    auto self = shared_from_this();  // the view leaves below; the card stays for its ring
    // A card with no type set is treated as colorsAndAlpha, which sends no request of its own and
    // goes on to the common ending.
    switch (tuningType.value_or(TunningType::colorsAndAlpha)) {
    case TunningType::fix:
        if (indexOfItemForFix)
            sendTuningMessage(Detail{8, *indexOfItemForFix}, guiId);
        break;
    case TunningType::tuning:
        // The entry's screen picks the message: an entry with id 15 goes out as Detail{3, 15} when
        // its screenId is 2, and as Detail{7, 15} otherwise.
        if (itemForTuning)
            sendTuningMessage(Detail{itemForTuning->screenId == 2 ? 3 : 7, itemForTuning->id}, guiId);
        break;
    case TunningType::diagnostic:
        // The message is sent first, whether or not a ring can be shown. The ring goes into the
        // view that holds the card, because the card's own view is removed at the end of this
        // method and would take the ring with it.
        if (sendTuningMessage(T{6}, guiId) && view().superview() && progressView) {
            ui::View* host = view().superview();
            progressView->setFrame(host->bounds());
            host->addSubview(progressView);
            progressView->display();
            std::weak_ptr<ui::ViewController> weak = weak_from_this();
            // A hundred ticks of 0.1 s make the ring last about ten seconds. The timer holds the
            // card weakly, so its ticks do nothing once the card is gone.
            timer = ui::Timer::scheduledTimer(0.1, true, [weak](ui::Timer&) {
                if (auto card = std::dynamic_pointer_cast<PopUpViewController>(weak.lock()))
                    card->updateProgressWithTimer();
            });
        }
        break;
    case TunningType::colors:
        // The screen is told only when the send succeeded, and the number passed to shownBought is
        // the message's own first field, as it is with 12 for the panel below.
        if (sendTuningMessage(ChangeColorId{1, sendColor, selectorId}, guiId))
            shownBought(1);
        break;
    case TunningType::panel:
        if (sendTuningMessage(OutputRegular{12, percent, selectorId}, guiId))
            shownBought(12);
        break;
    case TunningType::colorsAndAlpha:
        break;
    }
    sendTuningMessage(T{19}, guiId);
    view().removeFromSuperview();
}

// Tells the screen that opened the card to show the purchase as made, before the server has
// answered. If that screen is gone nothing happens. The wait for the answer is set up before
// didBuy runs.
void PopUpViewController::shownBought(int64_t t)
{
    auto buyer = delegateForColors.lock();
    if (!buyer)
        return;
    // The first screen passes the server's answer back to the screen that shows it bought.
    if (Delegate* first = FirstScreenAbove(*this))
        AwaitBuyAnswer(*first, t, buyer);
    else
        DebugLog("[Error]: PopUpViewController: no first screen to hear the answer to purchase %lld\n",
                 static_cast<long long>(t));
    buyer->didBuy();
}

// Advances the ring by one hundredth per tick and, on the last one, cleans up and refreshes the
// repair screen.
void PopUpViewController::updateProgressWithTimer()
{
    if (!progressView)
        return;
    percent += 1;
    progressView->progress += 0.01;
    progressView->label->setText(std::to_string(percent) + "%");
    progressView->display();
    // The hundredth tick ends it (the fraction's sum may land a hair either side of 1).
    if (progressView->progress <= 1 && percent < 100)
        return;
    // Set before the delegate is refreshed at the end, so that a redraw reading this same record
    // finds the new value.
    if (model)
        model->a = 1;
    if (timer)
        timer->invalidate();
    timer.reset();
    // The ring sits in the host view rather than in the card, so it has to be taken out
    // separately. Once the pointer is cleared, the check at the top makes a stray tick harmless.
    progressView->removeFromSuperview();
    progressView.reset();
    if (auto fix = delegateForFix.lock()) {
        // The type is switched before the badge and the list are refreshed, so both calls run with
        // the screen already in its fix state.
        fix->tunningType = TunningType::fix;
        fix->showActualBadge();
        if (fix->collectionView)
            fix->collectionView->reloadData();
    }
}

// Cancels without sending any message; only the card's view is removed, once the bounce is over.
void PopUpViewController::closeView()
{
    if (used_)
        return;
    used_ = true;
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(*closeButton, [weak] {
        if (auto self = weak.lock())
            self->view().removeFromSuperview();
    });
}

// Asking for the card's view loads its outlets, so the caller can use the configure methods on the
// returned card, which write to the labels.
std::shared_ptr<PopUpViewController> ShowConfirmation(ui::ViewController& opener)
{
    auto card = std::make_shared<PopUpViewController>();
    opener.addChild(card);
    card->view().setFrame(opener.view().frame());
    opener.view().addSubview(card->viewRef());
    card->didMoveToParent(&opener);
    return card;
}

}  // namespace tuning
