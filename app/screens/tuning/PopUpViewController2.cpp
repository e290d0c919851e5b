/*
 * Asks for confirmation before a part or colour category goes back to stock, then sends the
 * matching request. The opener lays the card over its own view and fills in the mode, the
 * selection id and the delegate or item, which are read only after a confirm. Confirming and
 * closing share one flag, so the first of the two wins and later taps do nothing. A confirm passes
 * through the button's bounce to confirmStock, which picks the request by mode and, for colours,
 * also tells the delegate.
 */
#include "app/screens/tuning/PopUpViewController2.h"

#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/records/TuningMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "app/shell/ui/PressAnimation.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Gesture.h"
#include "src/core/DebugLog.h"

namespace tuning {

PopUpViewController2::PopUpViewController2()
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("PopUpViewController2");
}

bool PopUpViewController2::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"subtitleLabel", &subtitleLabel},
                                                                         {"titleLabel", &titleLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"line", &line}, {"fixButton", &fixButton}, {"mainView", &mainView}, {"redLight", &redLight}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"closeButton", &closeButton}};
    // The tables are tried in turn and the first match ends the search; a name in none of them
    // gives false.
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, buttons);
}

bool PopUpViewController2::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "closeView:")
        return false;
    closeView();
    return true;
}

void PopUpViewController2::viewDidLoad()
{
    if (EnsureOutlets(subtitleLabel, titleLabel, line, fixButton, mainView, redLight, closeButton))
        DebugLog("[Error]: PopUpViewController2: the interface file did not give every view\n");
}

void PopUpViewController2::viewDidAppear(bool)
{
    const double size = 0.034 * view().bounds().height();
    titleLabel->setFont(titleLabel->font().withSize(size));
    subtitleLabel->setFont(subtitleLabel->font().withSize(size));
    // The view can appear more than once, and a second handler on the same button must not be
    // added.
    if (!tapInstalled_) {
        tapInstalled_ = true;
        onTap(*fixButton, *this, &PopUpViewController2::fixButtonAction);
    }
    FillWithPicture(*closeButton, "closeTuning");
    AddRedGlow(*redLight);
    AddPopUpBorder(*mainView);
    AddRedLine(*line);
}

void PopUpViewController2::fixButtonAction()
{
    if (used_)
        return;
    // Set before the bounce starts, so a tap on either button during the animation is ignored.
    used_ = true;
    auto self = shared_from_this();
    // The callback holds the card weakly: if the card is gone when the bounce ends, the lock gives
    // null and no request is sent.
    std::weak_ptr<ui::ViewController> weak = self;
    BounceThen(*fixButton, [weak] {
        if (auto card = std::dynamic_pointer_cast<PopUpViewController2>(weak.lock()))
            card->confirmStock();
    });
    view().removeFromSuperview();
}

void PopUpViewController2::confirmStock()
{
    // With no mode set, neither comparison holds and nothing is sent.
    if (tunningType == TunningType::colors) {
        sendStockOutput();
        if (auto d = delegateForColors.lock())
            d->didResetToStock();
    } else if (tunningType == TunningType::tuning) {
        sendResetTuning();
    }
}

void PopUpViewController2::sendStockOutput()
{
    if (!selectorID) {
        DebugLog("[Debug]: PopUpViewController2: no category to return to stock\n");
        return;
    }
    sendTuningMessage(StockOutput{5, *selectorID, -1}, guiId);
}

// Both ranges include their ends: 16, 21, 43 and 47 give true, while 22 and 42 give false.
bool PopUpViewController2::SendsPartType(int64_t s)
{
    return (s >= 16 && s <= 21) || (s >= 43 && s <= 47);
}

void PopUpViewController2::sendResetTuning()
{
    if (!selectorID || !item)
        return;
    // Category 18 sends the item's own type, category 30 sends -1. The item is required in both
    // cases, because the check above returns without one.
    sendTuningMessage(ResetTuning{5, *selectorID, SendsPartType(*selectorID) ? item->type : -1}, guiId);
}

void PopUpViewController2::closeView()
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

std::shared_ptr<PopUpViewController2> ShowStockConfirmation(ui::ViewController& opener)
{
    auto card = std::make_shared<PopUpViewController2>();
    opener.addChild(card);
    card->view().setFrame(opener.view().frame());
    opener.view().addSubview(card->viewRef());
    card->didMoveToParent(&opener);
    return card;
}

void ShowColoursStockCard(ui::ViewController& screen, const std::weak_ptr<ColorsTuningProtocol>& colours,
                          std::optional<int64_t> selectorId)
{
    auto card = ShowStockConfirmation(screen);
    // The fields can be set after the card is on screen because nothing reads them before the
    // confirm.
    card->delegateForColors = colours;
    card->tunningType = TunningType::colors;
    card->selectorID = selectorId;
}

}  // namespace tuning
