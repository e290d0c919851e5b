#pragma once
// The participants of the game: the local player (its id and name live in
// CNetGame for now) and one remote-player slot per player id 0 to 1003. Owned by
// CNetGame; mainThread only.
#include "netgame/NetPoolSlots.h"

class CNetRemotePlayer;

class CNetPlayerPool : public NetPoolSlots<CNetRemotePlayer, 1004> {};
