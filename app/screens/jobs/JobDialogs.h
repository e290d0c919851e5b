#pragma once
// The job and service dialogs: licence plates, fuel, wounds.

// Registers the dialogs' class names with the screen router.
void RegisterJobDialogScreens();
