// 1. the amount pop-up  2. the money input
#include "app/screens/trade/TradePopUps.h"

#include <algorithm>
#include <cmath>

#include "app/screens/inventory/InventoryCells.h"
#include "app/screens/inventory/ScreenKit.h"
#include "app/shell/GamePost.h"
#include "app/shell/GameRender.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;

// ---- 1. the amount pop-up ----

PopUpViewControllerForTrade::PopUpViewControllerForTrade()
{
    dismissTouches = false;
    // Both records that applyAction can send are posted under this id, the same one
    // TradeViewController uses.
    guiId = GUIManager::GUIID::DIALOG_USER_INVENTORY;
    setNibName("PopUpViewControllerForTrade");
}

// Keeps the first view of a named connection. A view of another kind leaves a null pointer and
// still returns true, so viewDidLoad must run EnsureOutlets before a member is used. An empty list
// or an unknown name returns false. Names are matched letter for letter, the three t's of
// closeButtton included.
bool PopUpViewControllerForTrade::setOutlet(const std::string& name,
                                            const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    auto one = views.front();
    if (name == "mainView")
        mainView = one;
    else if (name == "countForTrade")
        countForTrade = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "countOfItem")
        countOfItem = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "nameOfItem")
        nameOfItem = std::dynamic_pointer_cast<ui::Label>(one);
    else if (name == "slider")
        slider = std::dynamic_pointer_cast<ui::Slider>(one);
    else if (name == "imageOfItem")
        imageOfItem = std::dynamic_pointer_cast<ui::ImageView>(one);
    else if (name == "applyButton")
        applyButton = std::dynamic_pointer_cast<ui::Button>(one);
    else if (name == "closeButtton")
        closeButtton = std::dynamic_pointer_cast<ui::Button>(one);
    else
        return false;
    return true;
}

// Reads item once, so item, slot, type and delegate have to be set before the view loads. A record
// without an integer count leaves the count label and the slider's range as they were, and
// applyAction then sends nothing for it.
void PopUpViewControllerForTrade::viewDidLoad()
{
    // A broken interface file leaves stand-ins: the pop-up still sends and closes.
    if (EnsureOutlets(mainView, countForTrade, countOfItem, nameOfItem, slider, imageOfItem, applyButton,
                                closeButtton))
        DebugLog("[Error]: PopUpViewControllerForTrade: the interface file did not connect every view\n");
    imageOfItem->setContentMode(ui::ContentMode::ScaleAspectFit);
    slider->minimumTrackTintColor = inventory::Orange();
    if (item) {
        nameOfItem->setText(item->item ? inventory::ShownName(*item->item) : "");
        if (const int64_t* c = item->intCount()) {
            countOfItem->setText(std::to_string(*c));
            slider->setMinimumValue(0);
            // The slider starts at 0 because chosenAmount adds one: a stack of 5 gives 0 to 4,
            // which stands for 1 to 5. A count of 1 or less gives 0 to 0, never a maximum below
            // the minimum.
            slider->setMaximumValue(static_cast<double>(std::max<int64_t>(*c - 1, 0)));
            slider->setValue(0);
        }
        if (auto inv = item->asInventoryItem()) {
            std::weak_ptr<bool> alive = alive_;
            imageOfItem->setImage(inventory::PreviewPlaceholder());
            const auto r = inventory::PreviewForItem(*inv);
            // The picture may arrive after the pop-up has gone, so the callback tests a weak token
            // that expires with alive_. Until then, or when the picture is null, the placeholder
            // stays.
            GameRender::shared().requestRender(
                0, trade::kPopUpPreviewId, inv->item.modelid, 3, 3,
                [this, alive](ui::ImageRef picture) {
                    if (alive.lock() && picture)
                        imageOfItem->setImage(picture);  // as drawn, not mirrored
                },
                r.ax, r.ay, r.az, r.bx, r.by, r.bz, r.zoom);
        }
    }
    mainView->layer().setCornerRadius(12);
    mainView->layer().setBorderColor(inventory::DarkRed());
    mainView->layer().setBorderWidth(1);
    applyButton->layer().setCornerRadius(6);
    std::weak_ptr<bool> alive = alive_;
    // The pop-up owns the button and the button owns this closure. A shared pointer to the pop-up
    // in here would close the circle and keep all three alive, hence the weak token.
    applyButton->addAction(ui::kTouchUpInside, [this, alive](ui::Control&) {
        if (alive.lock())
            applyAction();
    });
    closeButtton->addAction(ui::kTouchUpInside, [this, alive](ui::Control&) {
        if (alive.lock())
            closeAction();
    });
    slider->addAction(ui::kValueChanged, [this, alive](ui::Control&) {
        if (alive.lock())
            sliderValueDidChanged();
    });
}

void PopUpViewControllerForTrade::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    const double w = 320, h = 250;
    // Centres the card: in bounds of 800 by 400 its origin is (240, 75). The frames below are in
    // the card's own coordinates.
    mainView->setFrame({(b.width() - w) / 2, (b.height() - h) / 2, w, h});
    closeButtton->setFrame({w - 34, 4, 30, 30});
    nameOfItem->setFrame({16, 10, w - 56, 22});
    imageOfItem->setFrame({w / 2 - 45, 36, 90, 90});
    // The stack's count beside the picture, wider to the card's margin when it needs it.
    const double countW = std::clamp(countOfItem->intrinsicContentSize().width, 50.0, w / 2 - 56);
    // With w at 320 the label starts at 200 and is at most 104 wide, so it ends at 304 and keeps
    // the 16 margin of the other labels.
    countOfItem->setFrame({w / 2 + 40, 106, countW, 18});
    countForTrade->setFrame({16, 130, w - 32, 26});
    slider->setFrame({20, 158, w - 40, 31});
    applyButton->setFrame({60, h - 52, w - 120, 38});
}

int64_t PopUpViewControllerForTrade::chosenAmount() const
{
    // A value of 0 gives 1 and 3.7 gives 4; without a slider the answer is 1. The stack's size is
    // not looked at here, applyAction compares the two.
    return static_cast<int64_t>(std::floor(slider ? slider->value() : 0)) + 1;
}

void PopUpViewControllerForTrade::sliderValueDidChanged()
{
    // Snaps to the nearest whole step, halves upward: 2.5 becomes 3 and the label shows 4, while
    // 2.4 becomes 2 and shows 3. The label is computed from the slider after the snap, so it
    // agrees with chosenAmount.
    const double v = slider->value();
    const double n = std::floor(v);
    slider->setValue(v >= n + 0.5 ? n + 1 : n);
    countForTrade->setText(std::to_string(static_cast<int64_t>(slider->value()) + 1));
}

void PopUpViewControllerForTrade::applyAction()
{
    const std::optional<int64_t> id = item ? item->itemId() : std::nullopt;
    // Points into the shared record, so this is the count at the moment of the tap. An answer may
    // have shrunk the stack since the slider got its range, which is why the amount is checked
    // again below.
    const int64_t* owned = item ? item->intCount() : nullptr;
    const int64_t amount = chosenAmount();
    bool sent = false;
    if (!id || !slot) {
        // Nothing to move: only close.
    } else if (!owned || !trade::ValidStackAmount(amount, *owned)) {
        DebugLog("[Trade] amount %lld is not within the stack: not sent\n", static_cast<long long>(amount));
    } else if (type == TradeType::cancel) {
        // For a take-back, slot is the offer cell and only its presence matters. The record
        // carries item->slot, the inventory slot the stack came from; without one nothing is sent.
        if (item->slot) {
            trade::EditSlotTrade r;
            r.ga = *id;
            r.s = amount;
            r.sl = *item->slot;
            sent = PostJsonToGame(guiId, r.encode());
        }
    } else {
        // For an offer, slot is the inventory slot: 3 pieces from slot 4 go out with s 3 and os 4.
        trade::ReplaceItemTrade r;
        r.t = 5;
        r.ga = *id;
        r.s = amount;
        r.os = *slot;
        sent = PostJsonToGame(guiId, r.encode());
    }
    // Reported only for a record that went out. The trade screen queues a request in onSent and
    // pairs answers with requests by order, so reporting an unsent one would shift every later
    // pairing.
    if (sent) {
        if (auto d = delegate.lock())
            d->setCount(amount);
        if (onSent)
            onSent(amount);
    }
    closeAction();
}

void PopUpViewControllerForTrade::closeAction()
{
    // The view goes at once, while the queued closure owns the pop-up until it runs, because
    // leaving the parent may drop the last other reference.
    view().removeFromSuperview();
    // Leaves its parent after the tap that closed it has finished with its button.
    ui::MainQueue::async([self = shared_from_this()] { self->removeFromParent(); });
}

// ---- 2. the money input ----

TextFieldViewController::TextFieldViewController()
{
    dismissTouches = false;
    guiId = GUIManager::GUIID::DIALOG_USER_INVENTORY;
    setNibName("TextFieldViewController");
}

bool TextFieldViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    if (name == "textView")
        textView = std::dynamic_pointer_cast<ui::TextView>(views.front());
    else if (name == "sendingButton")
        sendingButton = std::dynamic_pointer_cast<ui::Button>(views.front());
    else if (name == "hint")
        hint = std::dynamic_pointer_cast<ui::Label>(views.front());
    else
        return false;
    return true;
}

void TextFieldViewController::viewDidLoad()
{
    if (EnsureOutlets(textView, sendingButton, hint))
        DebugLog("[Error]: TextFieldViewController: the interface file did not connect every view\n");
    textView->keyboardType = ui::KeyboardType::NumberPad;
    textView->setFont(ui::Font::named("Montserrat-Bold", 18));
    textView->setTextColor(Color::white());
    // Read before the text view gets its delegate: each edit overwrites the delegate's text
    // through textViewDidChange, and this copy is what brings the old text back.
    if (auto d = delegate.lock())
        textAtOpen_ = d->getText();
    textView->setDelegate(this);
    textView->layer().setCornerRadius(6);
    textView->becomeFirstResponder();
    // A weak pointer, since the controller owns the button that owns this closure.
    std::weak_ptr<ui::ViewController> self = shared_from_this();
    sendingButton->addAction(ui::kTouchUpInside, [self](ui::Control&) {
        if (auto s = std::static_pointer_cast<TextFieldViewController>(self.lock()))
            s->doneAction();
    });
}

void TextFieldViewController::viewDidLayoutSubviews()
{
    const ui::Rect b = view().bounds();
    // In a width of 800, w is 360: the text runs from 220 to 524 and the button from 532 to 580, a
    // gap of 8.
    const double w = std::min(360.0, b.width() - 40);
    hint->setFrame({(b.width() - w) / 2, 40, w, 18});
    textView->setFrame({(b.width() - w) / 2, 60, w - 56, 44});
    sendingButton->setFrame({(b.width() + w) / 2 - 48, 60, 48, 44});
    sendingButton->layer().setCornerRadius(22);
}

bool TextFieldViewController::shouldChangeText(ui::TextView& v, size_t location, size_t length,
                                               const std::string& text)
{
    const std::string& now = v.text();
    // Compares length with what is left after location instead of adding the two, which could wrap
    // round for huge values.
    if (location > now.size() || length > now.size() - location)
        return false;
    std::string next = now;
    // The whole resulting text is judged, not the inserted piece: "1200" with location 1, length 2
    // and text "5" becomes "150".
    next.replace(location, length, text);
    // Digits only and at most eight of them: anything else never reaches the server.
    return trade::AcceptsMoneyText(next);
}

void TextFieldViewController::textViewDidChange(ui::TextView& v)
{
    // Mirrors every edit to the delegate, with the prompt in place of an empty text. It is
    // provisional: doneAction and close put textAtOpen_ back.
    if (auto d = delegate.lock())
        d->setText(v.text().empty() ? "Введите сумму ₽" : v.text());
}

void TextFieldViewController::doneAction()
{
    const std::string typed = textView->text();
    bool sent = false;
    if (!typed.empty()) {
        if (auto amount = trade::ParseMoneyOffer(typed, owned)) {
            trade::TradeMoneyModel r;
            r.em = *amount;
            sent = PostJsonToGame(guiId, r.encode());
            // The sent amount becomes the text to restore, so the two restores that follow keep
            // it. With an empty, refused or unsent amount the text from the opening returns
            // instead.
            if (sent)
                textAtOpen_ = std::to_string(*amount);
        } else {
            DebugLog("[Trade] money offer is not an amount of at most %lld: not sent\n",
                     static_cast<long long>(owned));
        }
    }
    if (auto d = delegate.lock())
        d->setText(textAtOpen_);
    // Ending the edit can already call close through textViewDidEndEditing; the direct call after
    // it then does nothing.
    textView->resignFirstResponder();
    close();
}

void TextFieldViewController::close()
{
    if (closed_)
        return;
    // Set before the view is removed, so that an end of editing caused by the removal finds the
    // input already closed.
    closed_ = true;
    if (auto d = delegate.lock(); d && d->getText() != textAtOpen_)
        d->setText(textAtOpen_);  // typed but not sent
    view().removeFromSuperview();
    ui::MainQueue::async([self = shared_from_this()] { self->removeFromParent(); });
}
