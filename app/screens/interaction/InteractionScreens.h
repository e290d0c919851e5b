#pragma once
// The in-game menus: the action menu, the radial vehicle menu and the social interaction
// menu with its action views.

// Registers the menus' class names with the screen router and the action views' classes
// with the interface-file loader.
void RegisterInteractionScreens();
