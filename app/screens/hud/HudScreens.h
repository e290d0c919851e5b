#pragma once
// The in-world HUD screens: notification banners, spawn-place choice, player list, diner,
// the taxi destination map.

// Registers the screens' class names with the screen router and installs the banner
// handler for NOTIFICATION open messages.
void RegisterHudScreens();
