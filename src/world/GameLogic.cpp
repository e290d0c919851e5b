// The game logic of death, arrest, a player out of the world and the respawn.
//  1. Initialise and Update: the play states, the fade, the penalty and the respawn
//  2. RestorePlayerAtRestart: the character back in play

#include "src/world/GameLogic.h"

#include "hud/Hud.h"
#include "hud/ScreenText.h"
#include "platform/rw/Frame.h"
#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Camera.h"
#include "src/core/Clock.h"
#include "src/core/EventList.h"
#include "src/core/FireManager.h"
#include "src/core/Game.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Pickups.h"
#include "src/world/Restart.h"
#include "src/world/World.h"
#include "streaming/CollisionStore.h"
#include "streaming/Streaming.h"

CGameLogic::Services CGameLogic::ms_services{};
GAME_HOOK_TABLE("CGameLogic::ms_services", CGameLogic::Services, CGameLogic::ms_services, clearArea, clearRecentVehicles);

namespace {

enum : uint8_t { kPlaying = 0, kDead = 1, kArrested = 2, kReset = 3 };
enum : int32_t { kPedStateArrested = 62, kVehicleAbandoned = 4, kVehicleWrecked = 5 };
constexpr uint32_t kFadeOutAfterMs = 2048;
constexpr uint32_t kRespawnAfterMs = 4096;
constexpr float kClearRadius = 4000.0f;
constexpr uint32_t kPassedGameMs = 720000;  // twelve hours of the clock
constexpr uint16_t kControlDisabledBit = 0x100;
// Below this a player has left the world (no ground reaches so deep, and a swimmer is kept
// above -69): the reset brings it back without a penalty.
constexpr float kOutOfWorldZ = -100.0f;

void ClearArea(const CVector& at)
{
    if (CGameLogic::ms_services.clearArea)
        CGameLogic::ms_services.clearArea(at, kClearRadius, true);
}

void ClearRecentVehicles()
{
    if (CGameLogic::ms_services.clearRecentVehicles)
        CGameLogic::ms_services.clearRecentVehicles();
}

// Out of whatever vehicle the ped sits in: a driven one is left standing abandoned.
void LeaveVehicle(CPed* ped)
{
    CVehicle* vehicle = ped->m_inVehicle ? ped->m_vehicle : nullptr;
    if (!vehicle)
        return;
    if (vehicle->m_driver == ped) {
        vehicle->m_driver = nullptr;
        if (vehicle->GetStatus() != kVehicleWrecked)
            vehicle->SetStatus(kVehicleAbandoned);
    } else {
        vehicle->RemovePassenger(ped);
    }
}

rw::Clump* PedClump(CPed* ped)
{
    return ped->m_rwObject && ped->m_rwObject->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(ped->m_rwObject)
                                                                        : nullptr;
}

}  // namespace

// ---- 1. Update ----

void CGameLogic::Initialise()
{
    CPlayerInfo& player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    player.playState = kPlaying;
    player.playStateTime = 0;
}

void CGameLogic::Update()
{
    CPlayerInfo& player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    CPlayerPed* ped = player.ped;
    if (!ped)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const uint32_t previous = CTimer::GetPreviousTimeInMilliseconds();

    if (player.playState == kPlaying) {
        if (ped->m_state == PED_STATE_DEAD) {
            ped->ClearTimeScaleEffect();
            player.SetOutOfPlay1();
        }
        if (ped->m_state == kPedStateArrested) {
            ped->ClearTimeScaleEffect();
            player.SetOutOfPlay2();
        }
        if (player.playState == kPlaying && player.GetPosition().z < kOutOfWorldZ) {
            player.playState = kReset;
            player.playStateTime = now;
        }
        return;
    }
    if (player.playState > kReset)
        return;

    const uint32_t since = now - player.playStateTime;
    if (since <= kFadeOutAfterMs)
        return;
    if (previous - player.playStateTime <= kFadeOutAfterMs) {
        gCamera.SetFadeColour(0, 0, 0);
        gCamera.Fade(2.0f, 0);
    }
    if (since < kRespawnAfterMs)
        return;
    const uint8_t state = player.playState;
    player.playState = kPlaying;

    // The penalty.
    if (state == kDead) {
        if (player.skipDeathPenalty) {
            player.skipDeathPenalty = false;
        } else {
            player.money = player.money > 100 ? player.money - 100 : 0;
            ped->ClearWeapons();
        }
    } else if (state == kArrested) {
        player.outOfPlayFlag = false;
        if (player.skipArrestPenalty)
            player.skipArrestPenalty = false;
        else
            ped->ClearWeapons();
    }

    LeaveVehicle(ped);

    CEventList::Initialise();
    ScreenText_Clear();
    ClearRecentVehicles();
    ClearArea(player.GetPosition());

    CVector restart;
    float heading = 0.0f;
    if (state == kDead)
        CRestart::FindClosestHospitalRestartPoint(player.GetPosition(), &restart, &heading);
    else
        CRestart::FindClosestPoliceRestartPoint(player.GetPosition(), &restart, &heading);

    if (state == kDead || state == kArrested) {
        CClock::SetTime(static_cast<uint8_t>((CClock::GetHours() + 12) % 24), CClock::GetMinutes());
        CPickups::PassTime(kPassedGameMs);
    }

    RestorePlayerAtRestart(ped, restart, heading);
    if (state == kArrested)
        ped->ClearWeapons();
    // One brought back from out of the world comes with its fall's speed: it stands at
    // the restart point, not landing on it from that fall.
    if (state == kReset)
        ped->m_moveSpeed = CVector(0.0f, 0.0f, 0.0f);

    // The surroundings of the restart point, loaded now.
    const CVector at = player.GetPosition();
    CTimer::SyncPreviousTime();
    // The character's model is asked for again and built anew once the scene is in.
    if (CStreaming::IsInitialised()) {
        CStreaming::CancelAllRequests();
        CStreaming::DeleteRwObjectsAwayFrom(at);
        ped->BeginSpecialModelSwap("player");
        CCollisionStore::RequestCollisionAround(at.x, at.y);
        CStreaming::LoadAllCollisionNow(at.x, at.y);
        CStreaming::LoadScene(at);
        ped->EndSpecialModelSwap();
    }
    CTimer::Update();

    gCamera.SetScreenFilter(0, 0, 0, 0, 0);
    CPlayerInfo::AttachLocalPed();
    CPad::GetPad(0)->disabled = 0;

    gCamera.SetFadeColour(0, 0, 0);
    gCamera.Fade(4.0f, 1);
}

// ---- 2. RestorePlayerAtRestart ----

void CGameLogic::RestorePlayerAtRestart(CPed* ped, const CVector& at, float heading)
{
    if (!ped)
        return;
    CPad::GetPad(0)->disabled &= static_cast<uint16_t>(~kControlDisabledBit);
    CPlayerInfo& player = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    ped->m_health = static_cast<float>(player.maxHealth);
    ped->m_armour = 0.0f;

    // The dead ped's own state: collision back on, no fire, on foot, idle, animations running.
    ped->m_flags.usesCollision = 1;
    if (ped->IsPlayer())
        static_cast<CPlayerPed*>(ped)->ClearTimeScaleEffect();
    if (ped->m_fire) {
        Fires_ExtinguishSlot(static_cast<CFire*>(ped->m_fire));
        ped->m_fire = nullptr;
    }
    ped->m_inVehicle = 0;
    ped->m_vehicle = nullptr;
    if (ped->IsPlayer())
        static_cast<CPlayerPed*>(ped)->ResetState();
    else
        ped->ResetState();
    ped->m_objective = 0;
    ped->m_state = PED_STATE_IDLE;
    if (rw::Clump* clump = PedClump(ped))
        for (CAnimBlendAssociation* a = RpAnimBlendClumpGetFirstAssociation(clump); a; a = a->GetNext())
            if (!(a->flags & ASSOC_PARTIAL))
                a->flags |= ASSOC_RUNNING;
    player.SetControlFrozen(false);
    ClearRecentVehicles();

    const float radians = heading * 3.1415927f / 180.0f;
    CWorld::Remove(ped);
    ped->SetPosition(CVector(at.x, at.y, at.z + 1.0f));
    ped->m_moveSpeed.x = 0.0f;
    ped->m_moveSpeed.y = 0.0f;
    ped->m_heading = ped->m_targetHeading = radians;
    ped->m_matrix.SetRotateZOnly(radians);

    ClearArea(at);

    ped->m_area = 0;
    CGame::currArea = 0;

    gCamera.RestoreBehindPlayer();
    CPlayerInfo::AttachLocalPed();
    CWorld::Add(ped);
    ped->m_matrix.UpdateRW();
    ped->UpdateRwFrame();
    CHud::ClearMessages();
}
