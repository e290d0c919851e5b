#pragma once
// The family screens (screen 45) and the faction screens (screen 46).

// Registers the family main screen's class name with the screen router, its sub-screens'
// makers, and the family cells' classes with the interface-file loader.
void RegisterFamilyScreens();
// The same for the faction main screen and its cells.
void RegisterFactionScreens();
