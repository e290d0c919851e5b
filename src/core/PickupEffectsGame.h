#pragma once
// Connects the pickups' effects to the game: price tags are placed through the overlay's
// projection; the glows register their coronas and shadows. On at game start, off at its
// end.
// mainThread only.

void Pickups_InstallEffectServices(bool on);
