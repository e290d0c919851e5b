#pragma once
// What the running game hands the shadows and coronas: the time cycle's new sun becomes
// the shadows' sun vectors, the cars' lights, light pools and ground shadows reach the
// stores through the automobile's effect services (a whip car's antenna the antennas'),
// and the sun's glare on a car's body becomes coronas (the vehicle appearance's
// services). Installed after the stores are initialised, removed at the renderer's
// shutdown. mainThread only.

// On: installs the sun sink and the cars' shadow and corona hooks; off: removes them.
void ShadowsAndCoronas_InstallGameServices(bool on);
