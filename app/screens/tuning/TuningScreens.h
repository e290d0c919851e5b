#pragma once
// The tuning dialog's module: registers the classes its interface files name and its
// first screens with the router. Run once at start-up, before the first tuning screen
// opens.
void RegisterTuningScreens();
