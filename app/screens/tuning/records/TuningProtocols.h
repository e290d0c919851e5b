#pragma once
// How the screens of the tuning dialog reach one another: the protocols (held weakly),
// the three enumerations and the five notifications. No message carries an enumeration.

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <utility>

namespace ui {
class View;
class Label;
class CollectionView;
}  // namespace ui

namespace tuning {

// The page a choice screen shows.
enum class Tabs { tuning, body, toning, sounds, light, clearance, wheels, disks, suspension, tuningDetail, launchControl, nitro };
// The state of a part in a list cell.
enum class DetailType { installed, bought, not_purchased, box };
// The mode of a sub-screen or pop-up.
enum class TunningType { fix, tuning, diagnostic, colors, colorsAndAlpha, panel };

// A list cell the detail screen highlights: the view behind its labels, the view that
// takes the glow, the price or ownership label, and the cell itself (its border).
class ActiveCell {
public:
    virtual ~ActiveCell() = default;
    std::shared_ptr<ui::View> viewForLabel, light;
    std::shared_ptr<ui::Label> costOfDetail;
    virtual ui::View& cellView() = 0;
};

// The open tuning detail screen, as the first screens and pop-ups see it.
class STOTuningProtocol {
public:
    virtual ~STOTuningProtocol() = default;
    std::weak_ptr<ActiveCell> currentCell;
    virtual void highlightCell() = 0;
    virtual void clearDiagnosticState() = 0;
    virtual void showInstallState() = 0;
    virtual void showStockState() = 0;
};

class ColorsTuningProtocol;

// A first screen: holds the open detail screen, and the colour and slider purchases
// (t 1, t 12) sent and not yet answered, oldest first, each with the screen that showed
// it bought: the server answers them in order.
class Delegate {
public:
    virtual ~Delegate() = default;
    std::weak_ptr<STOTuningProtocol> delegate;
    std::deque<std::pair<int64_t, std::weak_ptr<ColorsTuningProtocol>>> awaitingBuys;
};

// The repair screen, as its confirmation sees it.
class STOFixProtocol {
public:
    virtual ~STOFixProtocol() = default;
    std::optional<TunningType> tunningType;
    virtual void showActualBadge() = 0;
    std::shared_ptr<ui::CollectionView> collectionView;
};

// The colour, ready-colour and slider screens, told of a reset or a purchase. A purchase
// shows as bought when it is sent; the server's answer then comes to the screen that sent
// it (its oldest unanswered purchase), and a refusal undoes what the purchase showed on
// the screen and the car once none of its other purchases awaits an answer.
class ColorsTuningProtocol {
public:
    virtual ~ColorsTuningProtocol() = default;
    virtual void didResetToStock() = 0;
    virtual void didBuy() = 0;
    virtual void didAnswerBuy(bool bought) = 0;
};

class CloseReadyVCToMenu {
public:
    virtual ~CloseReadyVCToMenu() = default;
    virtual void close() = 0;
};

inline constexpr const char* kSetMoneyNotification = "setMoney";
inline constexpr const char* kMoveToMainMenuNotification = "moveToMainMenu";
inline constexpr const char* kDismissTouchesNotification = "dismissTouches";
inline constexpr const char* kFixDetailIsNeedNotification = "fixDetailIsNeed";

}  // namespace tuning
