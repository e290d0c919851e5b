#pragma once
// The taxi service: the passenger's order screen, the driver's order screen, the rating.

// Registers the screens' class names with the screen router.
void RegisterTaxiScreens();
