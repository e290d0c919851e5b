/*
 * Runs the header that the faction sub-screens share: it fills in the faction and the balance,
 * ties the header buttons to requests and follows balance changes. A subclass gives its page
 * number and the buttons it wants, and viewDidLoad does the wiring. Taps then end in sendButton,
 * which goes through the request gate. The balance observer is added in viewDidLoad and taken off
 * by exit, by back or by the destructor, whichever comes first.
 */
#include "app/screens/faction/FactionScreen.h"

#include "app/screens/family/FamilyMessages.h"
#include "app/screens/family/FamilyScreen.h"
#include "app/screens/faction/FactionMessages.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/NotificationCenter.h"
#include "src/core/DebugLog.h"

namespace faction {

FactionScreen::FactionScreen(const char* nibName, HeaderActions actions, const FactionScreenContext& context)
    : fractionTokens(context.tokens), fractionID(context.fractionId), actions_(actions), requests_(context.requests)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_FRACTIONS;
    setNibName(nibName);
    // A context without a gate gets a private one, so requests_ is set from here on and
    // sendRequest can use it without a test.
    if (!requests_)
        requests_ = std::make_shared<RequestGate>([](const std::string&) { return std::string(); });
}

FactionScreen::~FactionScreen() { stopObservingTokens(); }

bool FactionScreen::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"headerView", &headerView}};
    return ConnectNamedOutlet(name, views.front(), plain);
}

void FactionScreen::viewDidLoad()
{
    // The log line doesn't end the load: the header is loaded next, which relies on EnsureOutlets
    // having put a view in the empty outlet.
    if (EnsureOutlets(headerView))
        DebugLog("[Error]: %s: the interface file gave no header view\n", className());
    header.load(*headerView);
    // The button actions and the observer hold only a weak pointer, so they don't keep the screen
    // alive, and do nothing once it is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto wire = [weak](ui::Button& b, int64_t n) {
        b.addAction(ui::kTouchUpInside, [weak, n](ui::Control&) {
            auto self = std::dynamic_pointer_cast<FactionScreen>(weak.lock());
            if (!self)
                return;
            // Exit and back do more than send, so they have their own methods; the other numbers
            // go out as they are.
            if (n == 1)
                self->exit();
            else if (n == 11)
                self->backButtonTaped();
            else
                self->sendButton(n);
        });
    };
    wire(*header.exitButton, 1);
    wire(*header.backButton, 11);
    // A header button the subclass switched off gets no action here.
    if (actions_.addMoney)
        wire(*header.addMoneyButton, 2);
    if (actions_.exchange)
        wire(*header.exchangeButton, 3);
    if (actions_.control)
        wire(*header.controlButton, 4);
    if (actions_.document)
        wire(*header.documentButton, 5);
    if (fractionTokens)
        header.moneyLabel->setText(std::to_string(*fractionTokens));
    header.setFractionNameAndIcon(fractionID.value_or(0));
    // The last argument, this, marks the observer as ours; stopObservingTokens removes it by the
    // same pointer.
    ui::NotificationCenter::defaultCenter().addObserver(
        family::kNewTokensNotification, nullptr,
        [weak](const ui::Notification& n) {
            auto self = std::dynamic_pointer_cast<FactionScreen>(weak.lock());
            if (auto v = family::NotificationValue(n); self && v)
                self->header.moneyLabel->setText(std::to_string(*v));
        },
        this);
    observing_ = true;
}

void FactionScreen::viewDidAppear(bool) { header.dress(true); }

bool FactionScreen::sendRequest(const std::string& json) { return requests_->send(guiId, json); }

bool FactionScreen::sendUnguarded(const std::string& json) { return PostJsonToGame(guiId, json); }

bool FactionScreen::sendButton(int64_t button) { return sendRequest(ModelForButton{actions_.page, button}.encode()); }

void FactionScreen::stopObservingTokens()
{
    // Back or exit is later followed by the destructor, and the flag turns that second call into a
    // no-op.
    if (!observing_)
        return;
    ui::NotificationCenter::defaultCenter().removeObservers(this);
    observing_ = false;
}

void FactionScreen::exit()
{
    sendButton(1);
    stopObservingTokens();
}

void FactionScreen::backButtonTaped()
{
    sendButton(11);
    stopObservingTokens();
    // viewIfLoaded avoids loading a view merely to remove it.
    if (auto v = viewIfLoaded())
        v->removeFromSuperview();
}

}  // namespace faction
