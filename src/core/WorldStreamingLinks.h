#pragma once
// What streaming reads of the world: the player's position and area, the island mode of
// the settings, the sector lists whose engine objects memory relief deletes, the
// objects of a model a special model slot gives up, and whether an entity lies in its
// draw range (the renderer's answer). Installed by the game's wiring.

void WorldStreaming_InstallLinks(bool on);
