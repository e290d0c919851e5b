#pragma once
// What the two kinds of tuning first screen do alike (the styling and wheels screens on
// TuningFirstScreen, the service station and technical tuning on ModeButtonsScreen):
// the highlight of their tiles or mode buttons, the looks of their plate, exit and button
// panel, the notifications they follow, and the parts of the receive path that are the
// same for all: status results, colour and slider purchase answers, and the end of every
// good message (the detail screen's selection cleared, the new money posted). UI thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/tuning/records/TuningProtocols.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "platform/ui/Layer.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace tuning {

// The gradient that marks the chosen tile or mode button.
std::shared_ptr<ui::GradientLayer> MakeFirstScreenHighlight(const char* name);
// The car-name plate's bar, the exit's rounded corner, the button panel's top corners.
void StyleFirstScreenFrame(ui::View& carBar, ui::View& exit, ui::View& buttonPanel);
// The dark face of a tile or mode button.
inline const ui::Color kFirstScreenButtonColour = ui::Color::rgb(18, 18, 18, 0.89);

// A first screen's "setMoney" (its money label) and "dismissTouches" (its flag); the
// screen removes them with removeObservers(&screen).
template <class Screen>
void ObserveMoneyAndTouches(Screen& screen)
{
    std::weak_ptr<ui::ViewController> weak = screen.weak_from_this();
    auto& centre = ui::NotificationCenter::defaultCenter();
    centre.addObserver(
        kSetMoneyNotification, nullptr,
        [weak](const ui::Notification&) {
            if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock()))
                self->setMoney();
        },
        &screen);
    centre.addObserver(
        kDismissTouchesNotification, nullptr,
        [weak](const ui::Notification& note) {
            if (auto self = std::dynamic_pointer_cast<Screen>(weak.lock()))
                self->setupDismissTouch(note);
        },
        &screen);
}

// The first screen holding this sub-screen (up its parents), if any.
Delegate* FirstScreenAbove(ui::ViewController& screen);
// A colour or slider purchase (t 1, t 12) shown bought by the screen: the first screen
// keeps it until the server answers (at most 16 wait; an older one is then forgotten).
void AwaitBuyAnswer(Delegate& firstScreen, int64_t t, const std::weak_ptr<ColorsTuningProtocol>& buyer);
// The server's answer to t 1 or t 12 ({"s":1} bought, anything else refused) passed to the
// screen of the oldest purchase of that t; none when the record did not decode (logged),
// else whether it was bought.
std::optional<bool> PassBuyAnswer(int64_t t, const std::string& json, Delegate& firstScreen);

// The part of a result every tuning first screen does alike: each entry named `r` (t 5)
// owned, or `p` installed then `r` owned (t 7, 10); the open detail screen reloads and
// shows the new state after each change. False when the record did not decode.
bool ApplyStatusResult(int64_t t, const std::string& json, const std::vector<const std::vector<Entry>*>& lists,
                       const std::weak_ptr<STOTuningProtocol>& detail);
// After any result the open detail screen loses its selection.
void ClearDetailSelection(const std::weak_ptr<STOTuningProtocol>& detail);
// The end of every good message: the detail screen's selection cleared, a whole-number
// top-level "m" handed to takeMoney and "setMoney" posted, the message logged.
void FinishFirstScreenMessage(const char* screen, const std::string& json, const std::weak_ptr<STOTuningProtocol>& detail,
                              const std::function<void(int64_t)>& takeMoney);

}  // namespace tuning
