#pragma once
// The faction screens the faction main screen makes by class name (documents, staff,
// tasks, promotion, the test result pop-up and the token store), each registered with its
// maker by RegisterFactionScreens(); a class without a maker logs one line and shows
// nothing. UI thread, except registration.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/ui/RequestGate.h"
#include "platform/ui/ViewController.h"

namespace faction {

// What a faction screen is made with: the page message, the faction, the player's
// faction tokens, the current rank (tasks), the premium-currency balance (token store)
// and the requests of the faction screens.
struct FactionScreenContext {
    std::string json;
    std::optional<int64_t> fractionId, tokens;
    int64_t currentRank = 0;
    int64_t kc = 0;
    std::shared_ptr<RequestGate> requests;
};

using FactionSubScreenMaker = std::function<std::shared_ptr<ui::ViewController>(const FactionScreenContext&)>;
void RegisterFactionSubScreen(const std::string& className, FactionSubScreenMaker maker);
std::shared_ptr<ui::ViewController> MakeFactionSubScreen(const std::string& className, const FactionScreenContext& c);

// The documents screen: opens the test of the document chosen on it, if any.
class FactionDocumentsScreen {
public:
    virtual ~FactionDocumentsScreen() = default;
    virtual void openSelectedTest() = 0;
};

// The token store: the price of the amount typed.
class FactionTokenStoreScreen {
public:
    virtual ~FactionTokenStoreScreen() = default;
    virtual void showPrice(int64_t price) = 0;
};

}  // namespace faction
