#pragma once
// The player's rules, pads and controller configuration answered by the real local ped
// and the vehicle it sits in (the parts a seated player needs to drive with the keys and
// the pad). Installed by the game's start-up; mainThread only.

// Makes these answers the ones PlayerServices_Get gives; Uninstall puts the default back.
void PlayerPedServices_Install();
void PlayerPedServices_Uninstall();
