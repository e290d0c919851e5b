#pragma once
// Connects the fires to the game: the burning peds and vehicles are the world's, the
// local player is the player record's, and the flames, the glow on the ground and the
// light go to the particles, the shadows and the point lights. On at game start, off at
// its end. mainThread only.

void Fires_InstallGameServices(bool on);
