#pragma once
// The players' records of the game rules above the ped (money, the taxi fare, the
// respawn transition, frozen controls) and the local-player queries through which the
// rest of the game reaches "the player". The local player's id and name belong to the
// net game (LocalPlayerView.h), not to these records. Without a ped every query answers
// as for an empty world: no ped, no vehicle, the scene's fixed focus point. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;
class CPlayerPed;
class CVehicle;
struct EnterCandidate;
namespace rw {
struct Texture;
}

enum { kPlayerInfoCount = 1004, kPlayerInfoMaxMoney = 999999999 };

class CPlayerInfo
{
public:
    CPlayerPed* ped;
    bool exitBlocked;  // the enter/exit button does nothing in a vehicle
    int32_t money;
    int32_t displayedMoney;  // steps toward money, a frame at a time
    uint32_t taxiTimer;      // ms: start of the current fare second
    bool taxiFareOn;
    uint8_t playState;  // 0 playing; 1 dead, 2 arrested, 3 reset (the game logic's)
    uint32_t playStateTime;
    bool outOfPlayFlag;  // the arrest flag: cleared by SetOutOfPlay2 and when the arrest ends
    bool respawnPending;
    bool fadeAllowed;
    uint32_t respawnTime;
    bool respawnFaded;  // the transition's fade out has started
    // Stunt timers: A for cars, B and C for bikes, with their distances; the grace timer
    // and the best runs of A and C.
    uint32_t stuntTimerA, stuntTimerB, stuntTimerC, stuntGraceTimer;
    float stuntDistanceA, stuntDistanceB, stuntDistanceC;
    uint32_t bestStuntTimeA, bestStuntTimeC;
    float bestStuntDistanceA, bestStuntDistanceC;
    // How long (ms) the player's car has had at most two wheels down; 0 on foot and in
    // other vehicles. The car's air control reads it.
    uint32_t fewWheelsDownTime;
    float densityFactor;
    int32_t damageCaused;  // grows as the player knocks fixed objects loose
    CEntity* remoteTarget;  // when set, the player's focus
    rw::Texture* texture;
    char textureName[32];
    // Start values read by the ped and net-game code.
    int32_t startValue;
    uint8_t startBytes[2];
    bool startFlags[3];
    // Ped damage: the local player's hits (a hit 1, a kill 10), the weight of its kills,
    // when it last lost health and armour (game ms), and flames that do not hurt it.
    uint32_t hitCount;
    float killWeight;
    // The player's weapon hits on vehicles: a count (2 a hit) and a sum (1 a hit).
    int32_t vehicleHitCount;
    float vehicleHitWeight;
    uint32_t lastHealthDamageTime;
    uint32_t lastArmourDamageTime;
    bool fireProof;
    // The game logic's and the pickups' part: the health and armour a respawn or a pickup
    // gives, one death or arrest that costs nothing, collectables.
    uint8_t maxHealth;
    uint8_t maxArmour;
    bool skipDeathPenalty;
    bool skipArrestPenalty;
    int32_t collectablesPicked;
    int32_t collectablesTotal;
    // Until this game time an ambient ped that bumps the player's car walks away from it;
    // set from the timer of a ped that steers round the car to reach one.
    uint32_t hornTime;
    // A paid ride: the passenger (a registered reference), the game time of its next
    // service and of the next second's fee, and the service rate (ms between services).
    CEntity* companion;
    uint32_t companionTimer;
    uint32_t companionSecondTimer;
    uint32_t companionRate;

    void Init();
    void Process();
    // Out of play as dead (1) or arrested (2) from now; nothing unless playing (0).
    void SetOutOfPlay1();
    void SetOutOfPlay2();
    void SetControlFrozen(bool freeze);
    void LoadTexture();
    // 0 when there was no texture.
    int32_t DeleteTexture();
    CVector GetPosition() const;
    // The enter/exit button's effect for this frame (part of Process).
    void ProcessEnterExit();
    // The focus player's record takes the local ped afresh: every pointer still held to
    // the ped's vehicle and to the ped is let go, then the record's own pointer to the
    // ped is registered again (once).
    static void AttachLocalPed();

    static CPlayerInfo Players[kPlayerInfoCount];
    static int32_t FocusPlayer;  // the local player's record
    // The local player's own record while the focus is lent to a remote player for its
    // control step (the net game's pad and aim swap); -1 otherwise.
    static int32_t LentFocusOwner;
};

CPlayerPed* GetLocalPlayerPed();
// The ped of this client's own player, also while the focus is lent to a remote player:
// what is reported to the server as ours is decided by this one.
CPlayerPed* GetOwnPlayerPed();
CVehicle* GetLocalPlayerVehicle();
CVehicle* GetLocalPlayerVehicleOfType2();
CEntity* GetLocalPlayerEntity();
CVector GetLocalPlayerPosition();
CVector GetLocalPlayerSpeed();
CVector GetPlayerFocusPoint(int32_t n);
CVector GetLocalPlayerFocusPoint();
float GetLocalPlayerHeading();

// Scores the candidates for the ped standing at pedPosition facing pedHeading; a better
// one replaces *bestVehicle and *bestScore.
void FindBestCarToEnterInList(const EnterCandidate* candidates, int32_t count, const CVector& pedPosition,
                              float pedHeading, float* bestScore, CVehicle** bestVehicle);

// The world sectors the enter search walks around a point: 50-unit sectors of a 160 by
// 160 grid from -4000, 10 units each way, clamped to the grid.
void PlayerInfo_EnterSearchSectors(const CVector& point, int32_t* minX, int32_t* minY, int32_t* maxX,
                                   int32_t* maxY);

// The display's step toward money for a distance d.
int32_t PlayerInfo_DisplayedMoneyStep(int32_t distance);

// A debug counter of things drawn; passes its argument through.
extern uint32_t gRenderedThingCount;
template <typename T>
T CountRenderedThing(T x)
{
    ++gRenderedThingCount;
    return x;
}
bool Widget22WasPressed();
