#pragma once
// The server's vehicles by id 0 to 1999. Owned by CNetGame; mainThread only.
#include "netgame/NetPoolSlots.h"

class CVehicle;

class CNetVehiclePool : public NetPoolSlots<CVehicle, 2000> {};
