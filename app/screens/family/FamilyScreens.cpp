/*
 * Ties screen names to the functions that build the screens, for the family and the faction groups
 * separately. Each group registers its cell classes, then its sub-screens with the group's own
 * registry and its main screen with GUIManager. No screen is built here: the lambdas capture
 * nothing and take what they need from their arguments when called. Both functions have to run
 * before a screen of their group is opened by name.
 */
#include "app/screens/family/FamilyScreens.h"

#include "app/screens/faction/DocumentationOfFractionViewController.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/FractionTaskViewController.h"
#include "app/screens/faction/MainScreenViewController.h"
#include "app/screens/faction/PopupViewControllerForFraction.h"
#include "app/screens/faction/PromotionViewController.h"
#include "app/screens/faction/StaffViewController.h"
#include "app/screens/faction/TokenStoreViewController.h"
#include "app/screens/family/AdsFamilyViewController.h"
#include "app/screens/family/AutoParkFamilyViewController.h"
#include "app/screens/family/FamilyCatalogueCells.h"
#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilySubScreens.h"
#include "app/screens/family/FamilyTaskViewController.h"
#include "app/screens/family/MainScreenFamilyViewController.h"
#include "app/screens/family/RatingFamilyViewController.h"
#include "app/screens/family/SettingsFamilyViewController.h"
#include "app/screens/family/StoreViewController.h"
#include "app/screens/family/UpgradeFamilyViewController.h"
#include "app/shell/GUIManager.h"

// The strings are lookup keys, so they must equal the names the openers use, letter for letter;
// the compiler does not notice a difference. A new sub-screen needs an entry here as well as its
// class.
void RegisterFamilyScreens()
{
    family::RegisterFamilyCellClasses();
    family::RegisterFamilyCatalogueCellClasses();
    // Passes on the context's record and request gate, so the sub-screen shows the same family and
    // an answer arriving at the main screen can settle what it sent. The sub-screens below follow
    // the same pattern.
    family::RegisterFamilySubScreen("StoreViewController", [](const family::FamilyScreenContext& c) {
        return std::make_shared<StoreViewController>(c.model, c.requests);
    });
    family::RegisterFamilySubScreen("FamilyTaskViewController", [](const family::FamilyScreenContext& c) {
        return std::make_shared<FamilyTaskViewController>(c.model, c.requests);
    });
    family::RegisterFamilySubScreen("RatingFamilyViewController", [](const family::FamilyScreenContext& c) {
        return std::make_shared<RatingFamilyViewController>(c.model, c.requests);
    });
    // Goes to GUIManager because the main screen is opened from a message and has no opener to
    // supply a context; it gets the JSON itself and no request gate. The ScreenChoice parameter is
    // unnamed, so the same class is built whatever the choice.
    GUIManager::registerScreen("MainScreenFamilyViewController",
                               [](const std::string& json, const GUIManager::ScreenChoice&) {
                                   return std::make_shared<MainScreenFamilyViewController>(json);
                               });
    family::RegisterFamilySubScreen("AutoParkFamilyViewController", [](const family::FamilyScreenContext& c) {
        return std::make_shared<AutoParkFamilyViewController>(c.model, c.requests);
    });
    family::RegisterFamilySubScreen("AdsFamilyViewController", [](const family::FamilyScreenContext& c) {
        return std::make_shared<AdsFamilyViewController>(c.model, c.requests);
    });
    family::RegisterFamilySubScreen("UpgradeFamilyViewController", [](const family::FamilyScreenContext& c) {
        return std::make_shared<UpgradeFamilyViewController>(c.model, c.requests);
    });
    // The one family sub-screen here that also takes the context's JSON, between the record and
    // the gate, so it can read data the family record does not hold.
    family::RegisterFamilySubScreen("SettingsFamilyViewController", [](const family::FamilyScreenContext& c) {
        return std::make_shared<SettingsFamilyViewController>(c.model, c.json, c.requests);
    });
}

// The faction counterpart, with its own registry and context type. Some keys say "Fraction" where
// the functions say "Faction"; changing the spelling of a key means changing it wherever the
// screen is opened.
void RegisterFactionScreens()
{
    faction::RegisterFactionCellClasses();
    // Hands the whole context to the constructor, unlike the family entries, which pick out its
    // fields. A field added to FactionScreenContext therefore reaches these screens without a
    // change here.
    faction::RegisterFactionSubScreen("DocumentationOfFractionViewController", [](const faction::FactionScreenContext& c) {
        return std::make_shared<DocumentationOfFractionViewController>(c);
    });
    faction::RegisterFactionSubScreen("FractionTaskViewController", [](const faction::FactionScreenContext& c) {
        return std::make_shared<FractionTaskViewController>(c);
    });
    faction::RegisterFactionSubScreen("StaffViewController", [](const faction::FactionScreenContext& c) {
        return std::make_shared<StaffViewController>(c);
    });
    faction::RegisterFactionSubScreen("PromotionViewController", [](const faction::FactionScreenContext& c) {
        return std::make_shared<PromotionViewController>(c);
    });
    // The exception among the faction sub-screens: it takes just kc and the request gate, so
    // anything else it comes to need from the context must be added both here and to its
    // constructor.
    faction::RegisterFactionSubScreen("TokenStoreViewController", [](const faction::FactionScreenContext& c) {
        return std::make_shared<TokenStoreViewController>(c.kc, c.requests);
    });
    faction::RegisterFactionSubScreen("PopupViewControllerForFraction", [](const faction::FactionScreenContext& c) {
        return std::make_shared<PopupViewControllerForFraction>(c);
    });
    // Like the family main screen, it starts from the message's JSON alone and ignores the choice.
    GUIManager::registerScreen("MainScreenViewController", [](const std::string& json, const GUIManager::ScreenChoice&) {
        return std::make_shared<MainScreenViewController>(json);
    });
}
