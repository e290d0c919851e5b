/*
 * Wires the donation store into the app and takes it apart again. Registration loads the settings,
 * builds the payment provider, hands it to the purchase manager, and publishes that manager both
 * as the shared instance and through the start-up hooks. The screen is registered with the router
 * whether or not settings were loaded. Shutdown must undo both publications, since each holds a
 * reference to the manager.
 */
#include "app/screens/donate/DonateScreens.h"

#include "app/launcher/API.h"
#include "app/screens/donate/InAppManager.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "app/screens/donate/StoreSettings.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/GUIManager.h"
#include "platform/foundation/SandboxStoreProvider.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

namespace {

std::vector<launcher::Donate_Items> CurrentDonateCatalogue()
{
    if (auto api = launcher::API::shared())
        return api->donateItems();
    return {};
}

std::optional<launcher::KestrelPassItems> CurrentPassCatalogue()
{
    // Without an API client this gives nullopt, while the two list readers give an empty list.
    if (auto api = launcher::API::shared())
        return api->kestrelPassItems();
    return std::nullopt;
}

std::vector<launcher::CarColor> CurrentCarColours()
{
    if (auto api = launcher::API::shared())
        return api->carColors();
    return {};
}

}  // namespace

std::shared_ptr<MainDonateViewController> MakeDonateScreen(const std::string& json, const StoreSettings& settings)
{
    // The catalogue functions are passed uncalled, so the controller decides when the API is read.
    return std::make_shared<MainDonateViewController>(json, CurrentDonateCatalogue, settings, CurrentPassCatalogue,
                                                      CurrentCarColours);
}

void RegisterDonateInterfaceClasses()
{
    for (const char* name : {"CardCollectionCell", "RedDonateButton", "ChooseWayPayPopUp", "EmailPopUp", "VipView",
                             "KitView"})
        ui::InterfaceFile::registerClass(name, [] { return std::shared_ptr<ui::View>(); });
}

void RegisterDonateScreens()
{
    RegisterDonateInterfaceClasses();
    const std::optional<StoreSettings> settings = LoadStoreSettings();
    if (settings) {
        foundation::WebSessionSettings session;
        session.caFile = settings->caFile;
        std::shared_ptr<foundation::StoreProvider> provider;
        // With an empty address the provider stays null and the manager's canMakePayments()
        // returns false.
        if (!settings->paymentProviderAddress.empty())
            provider = std::make_shared<foundation::SandboxStoreProvider>(
                session, settings->paymentProviderAddress, [](std::function<void()> fn) { ui::MainQueue::async(fn); },
                [](const std::string& line) { DebugLog("[Debug]: %s\n", line.c_str()); });
        // The address is joined without a separator, so it must bring its own trailing slash.
        auto manager = std::make_shared<InAppManager>(
            provider, InAppManager::Settings{settings->storeServerAddress + "transaction/process", session});
        InAppManager::setShared(manager);
        InAppManagerHooks& hooks = InAppManagerHooks::shared();
        // Each hook captures the shared pointer by value and so keeps the manager alive until the
        // hooks are replaced.
        hooks.canMakePayments = [manager] { return manager->canMakePayments(); };
        hooks.addTransactionObserver = [manager] { manager->addTransactionObserver(); };
        hooks.requestProducts = [manager] { manager->requestProducts(); };
        hooks.resendStoredPurchases = [manager] { manager->resendStoredPurchases(); };
    }
    const StoreSettings screenSettings = settings.value_or(StoreSettings{});
    GUIManager::registerScreen("MainDonateViewController",
                               [screenSettings](const std::string& json, const GUIManager::ScreenChoice&) {
                                   return MakeDonateScreen(json, screenSettings);
                               });
}

void ShutDownDonateScreens()
{
    // This local reference delays the destructor, which blocks on posts in flight, until both
    // publications are cleared. With no manager installed it is null and the steps below still
    // hold.
    std::shared_ptr<InAppManager> manager = InAppManager::shared();
    InAppManager::setShared(nullptr);
    InAppManagerHooks::shared() = InAppManagerHooks{};
    // The last owner: its end waits for its posts, then the provider's thread ends.
    manager.reset();
}
