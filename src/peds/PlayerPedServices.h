#pragma once
// The game's answers to what the pads and the player info ask of the local ped, its
// vehicle and the world (PlayerServices), and the seam through which the net game hears
// of the enter/exit button. mainThread only.

#include <cstdint>

class CPed;
class CVehicle;
struct EnterCandidate;

// The net game's calls about the local ped and vehicles; null members send nothing.
struct PlayerPedNetCalls {
    void (*enterVehicle)(CVehicle* vehicle, bool passenger) = nullptr;
    void (*exitVehicle)(CVehicle* vehicle) = nullptr;
    // A ped is about to be teleported (the local one's surfing ends).
    void (*pedTeleported)(CPed* ped) = nullptr;
};

// Returns the calls that were set before (for the caller to put back).
PlayerPedNetCalls PlayerPed_SetNetCalls(const PlayerPedNetCalls& calls);
const PlayerPedNetCalls& PlayerPed_NetCalls();

// Installs the game's PlayerServices (false puts the defaults back).
void PlayerPed_InstallPlayerServices(bool install);

// The vehicles of both lists of the world sectors (x, y) from min to max inclusive (clamped
// to the world), each once, at most maximum; the count.
int32_t PlayerPed_VehiclesInSectors(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, EnterCandidate* out,
                                    int32_t maximum);
