#pragma once
// Connects the pickups' effects to the game: price tags are placed through the overlay's
// projection; the glows' coronas and shadows are stand-ins until the coronas and the
// shadows land (each reports to the stand-in list). On at game start, off at its end.
// mainThread only.

void Pickups_InstallEffectServices(bool on);
