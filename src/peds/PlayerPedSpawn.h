#pragma once
// The local player's ped as the net game places it, and the camera's view of it.
// mainThread only.

#include <cstdint>

class HudWorld;
class SpeedometerWorld;

// The player's animation group, when it waits for the clump of its model: the model is
// streamed in and the waiting groups are built (before a player ped is made).
void PlayerPed_BuildAnimGroups();
// Makes the local player's ped when it has none, and puts it at the point (already above
// the ground; it falls onto it) facing the heading, with the skin when the skin is a ped
// model (else one log line and the ped keeps its model). False when no ped could be made
// or the point is not a number.
bool PlayerPed_SpawnLocal(int32_t skin, float x, float y, float z, float headingRadians);
// The registration preview: the local ped (made out of the world when there is none)
// takes the skin. False for a skin that is no ped model.
bool PlayerPed_ShowSkin(int32_t skin);
// While the game is not joined: the local ped leaves the world unless it sits in a vehicle.
void PlayerPed_HoldOutOfWorld();
// The camera follows the local player's ped (false puts the camera's default answers back).
void PlayerPed_InstallCameraServices(bool install);
// The HUD and the dashboard read the local player's ped and the vehicle it drives (false
// puts their default answers back).
void PlayerPed_InstallHudWorld(bool install);
HudWorld& PlayerPed_HudWorld();
SpeedometerWorld& PlayerPed_SpeedometerWorld();
