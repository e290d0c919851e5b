#pragma once
// The donation store's registration: the store screen with the screen router, and the
// purchase manager with the application delegate's start-up (docs/store-purchases.md).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/donate/StoreSettings.h"

class MainDonateViewController;

// Reads config/store.json, makes the purchase manager with the sandbox payment provider
// it names (none: payments not possible), installs it for start-up, and registers
// "MainDonateViewController".
void RegisterDonateScreens();
// Quitting: the purchase manager goes (its report posts in flight end, each staying
// queued for the next start) and with it the payment provider, whose request in flight
// ends and whose thread is joined. Purchases are then paid only at the next start.
void ShutDownDonateScreens();

// The store's views are made in code only (the product card, its buy button, the payment
// pop-ups and the package pages): an interface file naming one of them is
// refused with the kit's "init(coder:) has not been implemented" line. Called by
// RegisterDonateScreens().
void RegisterDonateInterfaceClasses();

// The store as the router makes it from its opening message: the catalogues are the web
// client's (API::shared()) as they stand when its view loads.
std::shared_ptr<MainDonateViewController> MakeDonateScreen(const std::string& json, const StoreSettings& settings);
