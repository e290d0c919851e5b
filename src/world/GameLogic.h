#pragma once
// What follows the local player's death or arrest: a fade out, the penalty, a restart
// point, game time passing, the character back in play there and a fade in; a player
// fallen out of the world is reset so, without a penalty or time passing. Runs once a
// frame after the world and the peds; its only state is the player record's play state
// and its time. mainThread only.

#include "src/core/Vector.h"

class CPed;
class CVector;

class CGameLogic {
public:
    // At game start: the focus player's record is playing, with no state time.
    static void Initialise();
    static void Update();
    // The player's character back in play at (x, y, z) facing heading degrees.
    static void RestorePlayerAtRestart(CPed* ped, const CVector& at, float heading);

    // What the respawn asks of subsystems that install themselves: the world's area
    // clearing around a point (world area effects) and the vehicle AI forgetting its
    // recent vehicles. Null: not joined, nothing done.
    struct Services {
        void (*clearArea)(const CVector& at, float radius, bool flag);
        void (*clearRecentVehicles)();
    };
    static Services ms_services;
};
