#pragma once
// The pause menu and its map, the tutorial goals screen and the social-link offer.

// Registers the screens' class names with the screen router.
void RegisterPauseScreens();
