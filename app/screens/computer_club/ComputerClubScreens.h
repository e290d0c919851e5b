#pragma once

// Registers the computer club's screen with the screen router by class name.
void RegisterComputerClubScreens();
