#pragma once
// The tuning dialog's module: registers the classes its interface files name. Run once
// at start-up, before the first tuning screen opens.
void RegisterTuningScreens();
