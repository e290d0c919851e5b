#pragma once
// The family sub-screens made by class name: the car park, the upgrade and settings
// screens, the adverts, the rating, the store and the tasks. The main screen and the menu
// make them by class name; one that is not registered logs one line and shows nothing.
// UI thread, except registration (any thread).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/family/FamilyMessages.h"
#include "app/shell/ui/RequestGate.h"
#include "platform/ui/ViewController.h"

namespace family {

// What a sub-screen is made with: the family record, the requests of this opening of the
// family screens and, for the settings screen, the message that opens it.
struct FamilyScreenContext {
    MainFamilyModel model;
    std::shared_ptr<RequestGate> requests;
    std::string json;
};

using FamilySubScreenMaker = std::function<std::shared_ptr<ui::ViewController>(const FamilyScreenContext&)>;
// An empty maker takes the registration back.
void RegisterFamilySubScreen(const std::string& className, FamilySubScreenMaker maker);
// The screen, or none (one log line) while no module has registered it.
std::shared_ptr<ui::ViewController> MakeFamilySubScreen(const std::string& className, const FamilyScreenContext& c);

// What the main screen hands the adverts screen besides its header's ads counter.
class FamilyAdvertsScreen {
public:
    virtual ~FamilyAdvertsScreen() = default;
    virtual void receiveAdverts(const std::string& json) = 0;
    virtual void receiveAdvertChange(const std::string& json) = 0;
    virtual void removeChosenAdvert() = 0;
};

// What the main screen hands the upgrade screen besides its messages (receiveJSON).
class FamilyUpgradeScreen {
public:
    virtual ~FamilyUpgradeScreen() = default;
    // The server's answer to an upgrade request; a granted upgrade gives the money it took
    // from the family (its level's price), which the family's headers then take off too.
    virtual std::optional<int64_t> applyUpgradeResult(const std::string& json) = 0;
};

// The family's money (the record's `j`, the header's money panel) less what an upgrade
// took, kept within its type.
int64_t FamilyMoneyLess(int64_t money, int64_t taken);

}  // namespace family
