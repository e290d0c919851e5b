// The players' records and the local-player queries.
//  1. The neighbours' default answers (PlayerServices): an empty world
//  2. Records: Init, play states, textures
//  3. Local-player queries
//  4. The per-frame rules (Process) and frozen controls
//  5. Choosing a vehicle to enter

#include "src/core/PlayerInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "hud/NameTags.h"
#include "src/core/HookRegistry.h"
#include "src/core/Pad.h"
#include "src/core/PlayerServices.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Renderer.h"
#include "src/touch/TouchLayout.h"
#include "src/world/Entity.h"

// ---- 1. The neighbours' default answers ----

// The touch widgets answer from the widget table (harmless while it is empty); the touch
// layout's mode, swipe strip and hold area in PlayerServicesTouch.cpp.
int32_t PlayerServices::WidgetGetInput(int32_t widget, float* x, float* y)
{
    // Starts at zero so that x and y get defined values even when the widget writes nothing.
    // Either pointer may be null if the caller does not want that axis.
    CVector2D value(0.0f, 0.0f);
    const bool given = ::WidgetGetInput(widget, &value);
    if (x)
        *x = value.x;
    if (y)
        *y = value.y;
    return given ? 1 : 0;
}
bool PlayerServices::WidgetWasPressed(int32_t widget) { return ::WidgetWasPressed(widget); }
bool PlayerServices::WidgetGetTouchFlag(int32_t widget) { return ::WidgetGetTouchFlag(widget); }
bool PlayerServices::WidgetIsDoubleTapped(int32_t widget) { return ::WidgetIsDoubleTapped(widget); }
float PlayerServices::WidgetGetValue(int32_t widget) { return ::WidgetGetValue(widget); }
int32_t PlayerServices::WidgetGetTouchCount(int32_t widget) { return ::WidgetGetTouchCount(widget); }
bool PlayerServices::CameraIsPlayerControlledMode() { return false; }
int32_t PlayerServices::CameraActiveMode() { return 0; }
CVehicle* PlayerServices::PedVehicle(CPlayerPed*) { return nullptr; }
PlayerPedFacts PlayerServices::PedFacts(CPlayerPed*) { return PlayerPedFacts{}; }
CEntity* PlayerServices::PedEntity(CPlayerPed*) { return nullptr; }
CEntity* PlayerServices::VehicleEntity(CVehicle*) { return nullptr; }
CVector PlayerServices::EntityPosition(CEntity*) { return CVector(0.0f, 0.0f, 0.0f); }
CVector PlayerServices::EntityMoveSpeed(CEntity*) { return CVector(0.0f, 0.0f, 0.0f); }
float PlayerServices::EntityHeading(CEntity*) { return 0.0f; }
// Default facts carry type -1 and model -1, so the taxi, stunt and enter/exit rules that compare
// against a type or model find no match.
PlayerVehicleFacts PlayerServices::VehicleFacts(CVehicle*) { return PlayerVehicleFacts{}; }
void PlayerServices::PedExitVehicleImmediately(CPlayerPed*, CVehicle*) {}
void PlayerServices::PedSetObjective(CPlayerPed*, int32_t, CVehicle*) {}
void PlayerServices::PedJumpOnBoard(CPlayerPed*, CVehicle*) {}
void PlayerServices::PedBoardVehicleDirectly(CPlayerPed*, CVehicle*) {}
void PlayerServices::PedMarkTouchingVehicle(CPlayerPed*) {}
void PlayerServices::VehicleRequestExit(CVehicle*, uint32_t) {}
void PlayerServices::SendEnterVehicle(CVehicle*, bool) {}
void PlayerServices::SendExitVehicle(CVehicle*) {}
void PlayerServices::RespawnFadeOut() {}
void PlayerServices::RespawnCameraBack() {}
void PlayerServices::RespawnRefreshWorld() {}
void PlayerServices::ReleaseRemoteTarget(CEntity*) {}
void PlayerServices::ClearVehicleStatusBits(CVehicle*) {}
void PlayerServices::MarkFocusVehicle(CVehicle*) {}
CVector PlayerServices::FixedFocusPoint() { return CVector(0.0f, 0.0f, 0.0f); }
bool PlayerServices::DebugFocusPoint(CVector*) { return false; }
// Lies inside the 0.5 to 1.45 range that Process clamps to, so the record keeps the 1.0 that Init
// gave it.
float PlayerServices::PathDensityFactor(float, float) { return 1.0f; }
// Reports no vehicles and leaves the output array alone; the enter search then ends without a best
// vehicle.
int32_t PlayerServices::VehiclesInSectors(int32_t, int32_t, int32_t, int32_t, EnterCandidate*, int32_t) { return 0; }
void PlayerServices::FreezePlayerWorld(CPlayerPed*, bool) {}

namespace {

PlayerServices gPlayerDefaultServices;
// Starts at the default object, and PlayerServices_Set puts that back for null, so
// PlayerServices_Get can dereference it without a test.
PlayerServices* gPlayerServices = &gPlayerDefaultServices;
GAME_HOOK_OBJECT("PlayerServices", PlayerServices, gPlayerServices, &gPlayerDefaultServices, WidgetGetInput,
                 WidgetWasPressed, WidgetGetTouchFlag, WidgetIsDoubleTapped, WidgetGetValue, WidgetGetTouchCount,
                 WidgetGetRect, TouchLayoutSize, TouchLayoutControlMode, SwipeWidget, HoldWidgetStillMs, CameraIsPlayerControlledMode,
                 CameraActiveMode, PedVehicle, PedFacts, PedEntity, VehicleEntity, EntityPosition, EntityMoveSpeed,
                 EntityHeading, VehicleFacts, PedExitVehicleImmediately, PedSetObjective, PedJumpOnBoard,
                 PedBoardVehicleDirectly, PedMarkTouchingVehicle, VehicleRequestExit, SendEnterVehicle,
                 SendExitVehicle, RespawnFadeOut, RespawnCameraBack, RespawnRefreshWorld, ReleaseRemoteTarget,
                 ClearVehicleStatusBits, MarkFocusVehicle, FixedFocusPoint, DebugFocusPoint, PathDensityFactor,
                 SwipeModeFlags, VehiclesInSectors, FreezePlayerWorld);

}  // namespace

void PlayerServices_Set(PlayerServices* services)
{
    // Only the pointer is kept: an installed object must outlive its use here, or be taken out
    // with a null call before it is destroyed.
    gPlayerServices = services ? services : &gPlayerDefaultServices;
}

PlayerServices& PlayerServices_Get() { return *gPlayerServices; }

// ---- 2. Records ----

CPlayerInfo CPlayerInfo::Players[kPlayerInfoCount];
// Used as an index into Players without a range test, so it has to stay within 0 to
// kPlayerInfoCount - 1.
int32_t CPlayerInfo::FocusPlayer = 0;
int32_t CPlayerInfo::LentFocusOwner = -1;
uint32_t gRenderedThingCount = 0;

// Puts every field back to its start value except the skin texture and its name, which survive;
// DeleteTexture is what releases the texture.
void CPlayerInfo::Init()
{
    // A ped still held gives back its registered slot: left there, its removal would later
    // clear whatever this record then holds.
    if (ped)
        if (CEntity* entity = PlayerServices_Get().PedEntity(ped))
            entity->UnregisterReference(reinterpret_cast<CEntity**>(&ped));
    ped = nullptr;
    exitBlocked = false;
    money = 0;
    // Equal to money from the start, so the counter has nothing to step through after a reset.
    displayedMoney = 0;
    taxiTimer = 0;
    taxiFareOn = false;
    playState = 0;
    playStateTime = 0;
    outOfPlayFlag = false;
    respawnPending = false;
    fadeAllowed = false;
    respawnTime = 0;
    respawnFaded = false;
    stuntTimerA = stuntTimerB = stuntTimerC = stuntGraceTimer = 0;
    stuntDistanceA = stuntDistanceB = stuntDistanceC = 0.0f;
    bestStuntTimeA = bestStuntTimeC = 0;
    bestStuntDistanceA = bestStuntDistanceC = 0.0f;
    fewWheelsDownTime = 0;
    densityFactor = 1.0f;
    damageCaused = 0;
    remoteTarget = nullptr;
    startValue = 3;
    startBytes[0] = startBytes[1] = 100;
    startFlags[0] = startFlags[1] = true;
    startFlags[2] = false;
    hitCount = 0;
    killWeight = 0.0f;
    vehicleHitCount = 0;
    vehicleHitWeight = 0.0f;
    lastHealthDamageTime = lastArmourDamageTime = 0;
    fireProof = false;
    maxHealth = 100;
    maxArmour = 100;
    skipDeathPenalty = skipArrestPenalty = false;
    collectablesPicked = collectablesTotal = 0;
    hornTime = 0;
    // The field's own address is registered with the passenger's entity, so it is taken off that
    // entity before the pointer is overwritten, as with the ped above.
    if (companion)
        companion->UnregisterReference(&companion);
    companion = nullptr;
    companionTimer = companionSecondTimer = companionRate = 0;
}

void CPlayerInfo::SetOutOfPlay1()
{
    // The first call wins: a later one would otherwise restart playStateTime and could turn one
    // out-of-play state into the other.
    if (playState != 0)
        return;
    playState = 1;
    playStateTime = CTimer::GetTimeInMilliseconds();
}

void CPlayerInfo::SetOutOfPlay2()
{
    if (playState != 0)
        return;
    playState = 2;
    playStateTime = CTimer::GetTimeInMilliseconds();
    outOfPlayFlag = false;
}

void CPlayerInfo::LoadTexture()
{
    // The old texture goes first, so loading again does not leak it. With an empty name the record
    // simply ends up without a texture.
    DeleteTexture();
    // A record without a skin name has nothing to look up.
    if (textureName[0] != '\0')
        texture = PlayerSkin_ReadTexture(textureName);
}

int32_t CPlayerInfo::DeleteTexture()
{
    if (!texture)
        return 0;
    RwTextureDestroy(texture);
    // Cleared so that a second call returns 0 instead of destroying the same texture twice.
    texture = nullptr;
    return 1;
}

// ---- 3. Local-player queries ----

namespace {

CPlayerInfo& PlayerInfoFocus() { return CPlayerInfo::Players[CPlayerInfo::FocusPlayer]; }

// The entity that stands for a record's player: its vehicle while in one, else its ped.
CEntity* PlayerInfoEntity(const CPlayerInfo& info)
{
    if (!info.ped)
        return nullptr;
    PlayerServices& services = PlayerServices_Get();
    if (CVehicle* vehicle = services.PedVehicle(info.ped))
        return services.VehicleEntity(vehicle);
    return services.PedEntity(info.ped);
}

}  // namespace

CVector CPlayerInfo::GetPosition() const
{
    if (!ped)
        return PlayerServices_Get().FixedFocusPoint();
    return PlayerServices_Get().EntityPosition(PlayerInfoEntity(*this));
}

CPlayerPed* GetLocalPlayerPed() { return PlayerInfoFocus().ped; }

CPlayerPed* GetOwnPlayerPed()
{
    // An owner outside the table, such as the usual -1, means the focus is not lent. With owner 3
    // and FocusPlayer 7, GetLocalPlayerPed gives the ped of record 7 while this gives that of
    // record 3.
    const int32_t owner = CPlayerInfo::LentFocusOwner;
    return owner >= 0 && owner < kPlayerInfoCount ? CPlayerInfo::Players[owner].ped : GetLocalPlayerPed();
}

CVehicle* GetLocalPlayerVehicle()
{
    CPlayerPed* ped = GetLocalPlayerPed();
    return ped ? PlayerServices_Get().PedVehicle(ped) : nullptr;
}

CVehicle* GetLocalPlayerVehicleOfType2()
{
    CVehicle* vehicle = GetLocalPlayerVehicle();
    return vehicle && PlayerServices_Get().VehicleFacts(vehicle).type == 2 ? vehicle : nullptr;
}

CEntity* GetLocalPlayerEntity() { return PlayerInfoEntity(PlayerInfoFocus()); }

CVector GetLocalPlayerPosition() { return PlayerInfoFocus().GetPosition(); }

CVector GetLocalPlayerSpeed()
{
    // While the player is in a vehicle this is the vehicle's entity, so the speed returned is the
    // vehicle's and not the ped's.
    CEntity* entity = GetLocalPlayerEntity();
    return entity ? PlayerServices_Get().EntityMoveSpeed(entity) : CVector(0.0f, 0.0f, 0.0f);
}

CVector GetPlayerFocusPoint(int32_t n)
{
    PlayerServices& services = PlayerServices_Get();
    CVector point;
    // The answers are tried in a fixed order: the debug point beats everything, then an index
    // outside the table falls back to the local player, and only then does record n count, its
    // remote target before its ped.
    if (services.DebugFocusPoint(&point))
        return point;
    if (n < 0 || n >= kPlayerInfoCount)
        return GetLocalPlayerPosition();
    const CPlayerInfo& info = CPlayerInfo::Players[n];
    if (info.remoteTarget)
        return services.EntityPosition(info.remoteTarget);
    // The focus player's vehicle when it has one, else the ped of record n.
    if (GetLocalPlayerVehicle() || !info.ped)
        return GetLocalPlayerPosition();
    return services.EntityPosition(services.PedEntity(info.ped));
}

CVector GetLocalPlayerFocusPoint() { return GetPlayerFocusPoint(CPlayerInfo::FocusPlayer); }

float GetLocalPlayerHeading()
{
    PlayerServices& services = PlayerServices_Get();
    const CPlayerInfo& info = PlayerInfoFocus();
    // A remote target also decides the heading, so it matches the position GetPlayerFocusPoint
    // gives for the same record.
    if (info.remoteTarget)
        return services.EntityHeading(info.remoteTarget);
    CEntity* entity = GetLocalPlayerEntity();
    return entity ? services.EntityHeading(entity) : 0.0f;
}

bool Widget22WasPressed() { return PlayerServices_Get().WidgetWasPressed(22); }

// ---- 4. The per-frame rules and frozen controls ----

int32_t PlayerInfo_DisplayedMoneyStep(int32_t distance)
{
    // Each step is smaller than the smallest distance that selects it, or equal to it at 1, so the
    // display never overshoots. A gap of 120 shrinks by 42 to 78, by 42 to 36, and then by 1 a
    // frame: 38 frames in all.
    if (distance <= 50)
        return 1;
    if (distance <= 1000)
        return 42;
    if (distance <= 10000)
        return 123;
    if (distance <= 100000)
        return 1234;
    return 12345;
}

namespace {

// The most vehicles one enter search scores.
constexpr int32_t kPlayerInfoEnterCandidates = 256;

bool PlayerInfoIsTaxiModel(int32_t model) { return model == 420 || model == 438 || model == 458 || model == 486; }

// Only the upper end is limited; a negative amount passes through unchanged.
int32_t PlayerInfoCap(int32_t value) { return value > kPlayerInfoMaxMoney ? kPlayerInfoMaxMoney : value; }

}  // namespace

namespace {

// One stunt timer: runs while its wheel pattern holds; a pause of up to 500 ms (the grace
// timer) continues the run; a run that ends after more than 2000 ms may become the best.
void PlayerInfoStepStunt(bool pattern, uint32_t frameMs, float moved, uint32_t& timer, float& distance,
                         uint32_t& grace, uint32_t* bestTime, float* bestDistance)
{
    // Time and distance grow only in frames where the pattern holds, so a bridged pause adds
    // nothing to the run. Clearing the grace count gives the next pause its full 500 ms.
    if (pattern) {
        timer += frameMs;
        distance += moved;
        grace = 0;
        return;
    }
    // An idle timer must leave the grace count alone: the bike's two timers share it, and without
    // this return a pause of one would be counted twice a frame.
    if (timer == 0)
        return;
    grace += frameMs;
    // With frames of 20 ms, the 25th frame of a pause reaches 500 and still keeps the run; the
    // 26th reaches 520 and ends it.
    if (grace <= 500)
        return;
    // Time alone decides the record, and the distance stored is the one of that same run, even if
    // an earlier run went further. A null bestTime means no record is kept; when it is given,
    // bestDistance must be given too.
    if (bestTime && timer > 2000 && timer > *bestTime) {
        *bestTime = timer;
        *bestDistance = distance;
    }
    timer = 0;
    distance = 0.0f;
    grace = 0;
}

}  // namespace

void CPlayerInfo::Process()
{
    PlayerServices& services = PlayerServices_Get();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    CVehicle* vehicle = ped ? services.PedVehicle(ped) : nullptr;
    // One snapshot serves the taxi and stunt rules of this frame. On foot its default type of -1
    // matches neither cars nor bikes.
    const PlayerVehicleFacts facts = vehicle ? services.VehicleFacts(vehicle) : PlayerVehicleFacts{};

    // 1. Taxi fare: a unit for every full second with passengers aboard.
    if (taxiFareOn && vehicle && PlayerInfoIsTaxiModel(facts.model) && facts.pedIsDriver && facts.passengers > 0) {
        // Several seconds at once after a long frame.
        const uint32_t seconds = (now - taxiTimer) / 1000;
        // The sum is made in 64 bits and cut to the maximum before it is narrowed, so an amount
        // close to the limit cannot overflow.
        money = PlayerInfoCap(static_cast<int32_t>(std::min<int64_t>(int64_t{money} + seconds, kPlayerInfoMaxMoney)));
        // Moves on by whole seconds only, so the remainder counts toward the next unit: from 10000
        // to 12350 pays 2, sets the timer to 12000 and keeps 350 ms.
        taxiTimer += seconds * 1000;
    } else {
        // Follows the clock while no fare runs, so time spent without passengers is not paid once
        // one boards.
        taxiTimer = now;
    }

    // 2. Stunts: two wheels of one side for cars (A), the rear or the front wheel alone
    // for bikes (B, C). On foot and in other vehicles every timer rests.
    const uint32_t frameMs = static_cast<uint32_t>(CTimer::GetTimeStep() / 50.0f * 1000.0f);
    const auto touches = [&facts](int wheel) { return facts.wheelContacts[wheel] != 0.0f; };
    if (vehicle && facts.type == 0) {
        // Both wheels of one side must touch and both of the other must be off the ground. With
        // the left pair down, a single right wheel touching already breaks the pattern.
        const bool left = touches(0) && touches(1), right = touches(2) && touches(3);
        const bool leftAir = !touches(0) && !touches(1), rightAir = !touches(2) && !touches(3);
        PlayerInfoStepStunt((left && rightAir) || (right && leftAir), frameMs, facts.distanceMoved, stuntTimerA,
                            stuntDistanceA, stuntGraceTimer, &bestStuntTimeA, &bestStuntDistanceA);
        // Each bool adds 0 or 1. A car with all wheels in the air counts as well, so a jump adds
        // to the time.
        const int down = touches(0) + touches(1) + touches(2) + touches(3);
        fewWheelsDownTime = down <= 2 ? fewWheelsDownTime + frameMs : 0;
    } else if (vehicle && facts.type == 5) {
        // A bike uses only the first two contact slots, the front wheel in 0 and the rear in 1.
        const bool front = touches(0), rear = touches(1);
        // The null pointers mean that the rear-wheel run is timed but leaves no best value, unlike
        // the front-wheel run below.
        PlayerInfoStepStunt(rear && !front, frameMs, facts.distanceMoved, stuntTimerB, stuntDistanceB, stuntGraceTimer,
                            nullptr, nullptr);
        PlayerInfoStepStunt(front && !rear, frameMs, facts.distanceMoved, stuntTimerC, stuntDistanceC, stuntGraceTimer,
                            &bestStuntTimeC, &bestStuntDistanceC);
    } else {
        // A run still going when the player gets out is dropped here without being compared with
        // the best one.
        stuntTimerA = stuntTimerB = stuntTimerC = stuntGraceTimer = 0;
        stuntDistanceA = stuntDistanceB = stuntDistanceC = 0.0f;
    }
    // The bike branch above does not touch this timer, so it is cleared here for every case other
    // than a car.
    if (!vehicle || facts.type != 0)
        fewWheelsDownTime = 0;

    // 3. The displayed money.
    if (displayedMoney != money) {
        // Two 32-bit amounts can lie further apart than 32 bits hold: 999999999 and -2000000000
        // differ by 2999999999. The cut to INT32_MAX below does no harm, as the largest step
        // applies long before that.
        const int64_t difference = static_cast<int64_t>(money) - displayedMoney;
        const int64_t distance = difference < 0 ? -difference : difference;
        const int32_t step =
            PlayerInfo_DisplayedMoneyStep(distance > INT32_MAX ? INT32_MAX : static_cast<int32_t>(distance));
        displayedMoney = static_cast<int32_t>(difference > 0 ? displayedMoney + step : displayedMoney - step);
    }

    // 4. Traffic density around the player.
    if (CTimer::GetFrameCounter() % 16 == 0) {
        // The path data is asked once in 16 frames; in between, densityFactor keeps its last
        // value.
        const CVector position = GetPosition();
        float factor = services.PathDensityFactor(position.x, position.y);
        if (!(factor >= 0.5f))  // also NaN
            factor = 0.5f;
        if (factor > 1.45f)
            factor = 1.45f;
        densityFactor = factor;
    }

    // 5. The enter/exit button.
    ProcessEnterExit();

    // 6. The respawn transition: fade out after one second, back in play after two.
    if (respawnPending) {
        // Unsigned subtraction gives the right elapsed time even if the millisecond clock has
        // wrapped since the respawn began.
        const uint32_t since = now - respawnTime;
        // respawnFaded limits the fade out to one call for each transition. If a long frame jumps
        // straight past 2000 ms, the fade out and the return both run in this same pass, in that
        // order.
        if (since >= 1000 && !respawnFaded && playState == 0 && fadeAllowed) {
            services.RespawnFadeOut();
            respawnFaded = true;
        }
        if (since >= 2000) {
            if (playState == 0 && fadeAllowed) {
                services.RespawnCameraBack();
                CTimer::SyncPreviousTime();
                services.RespawnRefreshWorld();
                CTimer::Update();
            }
            // The transition ends here even when the player is out of play again or fading is not
            // allowed; otherwise it would stay pending and be tried again each frame.
            respawnPending = false;
            respawnFaded = false;
            // The clean-up works on the focus player's record, which need not be the record being
            // processed.
            CPlayerInfo& focus = Players[FocusPlayer];
            if (focus.remoteTarget) {
                services.ReleaseRemoteTarget(focus.remoteTarget);
                focus.remoteTarget = nullptr;
            }
            if (CVehicle* seated = GetLocalPlayerVehicle())
                services.ClearVehicleStatusBits(seated);
        }
    }

    // 7. The focus player's vehicle is marked for the renderer, and the models in view are
    // asked for ahead of the frame's drawing.
    if (CVehicle* focusVehicle = GetLocalPlayerVehicle())
        services.MarkFocusVehicle(focusVehicle);
    CRenderer::RequestModelsInView();

    // 8. Both amounts stay within what the counter shows.
    money = PlayerInfoCap(money);
    displayedMoney = PlayerInfoCap(displayedMoney);
}

void CPlayerInfo::AttachLocalPed()
{
    PlayerServices& services = PlayerServices_Get();
    // Kept in a local because resolving the ped's references below clears the pointer in the
    // record, and the ped is still needed afterwards to set it again.
    CPlayerPed* ped = GetLocalPlayerPed();
    if (CVehicle* vehicle = ped ? services.PedVehicle(ped) : nullptr)
        if (CEntity* entity = services.VehicleEntity(vehicle))
            entity->ResolveReferences();
    CEntity* entity = ped ? services.PedEntity(ped) : nullptr;
    // Without an entity for the ped the record's pointer and its registration are left as they
    // are.
    if (!entity)
        return;
    // Resolving clears the record's own registered pointer too: it is set again below.
    entity->ResolveReferences();
    CPlayerInfo& focus = Players[FocusPlayer];
    focus.ped = ped;
    if (!entity->IsBuilding())
        entity->RegisterReference(reinterpret_cast<CEntity**>(&focus.ped));
}

// Works through the cases in order and stops at the first that applies: leaving the current
// vehicle, boarding a type-1 vehicle in contact, then searching the sectors around the ped for the
// best vehicle to enter.
void CPlayerInfo::ProcessEnterExit()
{
    if (!ped)
        return;
    PlayerServices& services = PlayerServices_Get();
    CPad& pad = *CPad::GetPad(0);
    CVehicle* vehicle = services.PedVehicle(ped);
    const bool fromWidget = pad.GetWidget11Pressed();
    // On foot a held button is enough, but in a vehicle it takes a new press. Without that
    // difference, holding the button while getting in would put the ped out again at once.
    const bool pressed = fromWidget || (vehicle ? pad.IsButton15JustPressed() : pad.IsButton15Held());
    if (!pressed)
        return;
    const PlayerPedFacts pedFacts = services.PedFacts(ped);
    if (pedFacts.state == 12 || pedFacts.state == 13 || pedFacts.state == 35)
        return;
    // The held button comes through here every frame on foot, so this keeps an entry under way
    // from being requested again.
    const bool enteringOrLeaving = pedFacts.vehicleAction == 17 || pedFacts.vehicleAction == 18;

    if (vehicle) {
        if (exitBlocked)
            return;
        const PlayerVehicleFacts v = services.VehicleFacts(vehicle);
        // This way out skips the speed test and sends no exit message. A type-1 vehicle in state 4
        // falls to the next test, which ends the press.
        if (v.type == 1 && v.state != 4) {
            services.PedExitVehicleImmediately(ped, vehicle);
            return;
        }
        if (v.status == 5 || v.status == 6 || v.state == 4)
            return;
        const float speed = services.EntityMoveSpeed(services.VehicleEntity(vehicle)).Magnitude();
        // At 0.1 or more the ped stays in unless the vehicle allows leaving on the move; the
        // negated comparison makes a NaN speed count as too fast.
        if (!v.exitAllowedWhileMoving && !(speed < 0.1f)) {
            // Too fast to get out: the vehicle is asked to stop for a second.
            if (v.status != 0)
                services.VehicleRequestExit(vehicle, CTimer::GetTimeInMilliseconds() + 1000);
            return;
        }
        // With the flag set, both the message and the leave objective are left out, so the press
        // has no effect.
        if (!(v.flags & 0x10)) {
            services.SendExitVehicle(vehicle);
            services.PedSetObjective(ped, 16, vehicle);
        }
        return;
    }

    // On foot: a type-1 vehicle the ped stands on or touches is boarded at once.
    if (CVehicle* contact = pedFacts.contactVehicle) {
        const PlayerVehicleFacts c = services.VehicleFacts(contact);
        // Contact with such a vehicle ends the press either way: one tipped to an upZ of 0.3 or
        // less still gets the ped marked, but is not boarded, and no search follows.
        if (c.type == 1 && c.model != 460) {
            services.PedMarkTouchingVehicle(ped);
            if (c.upZ > 0.3f) {
                services.PedJumpOnBoard(ped, contact);
                services.SendEnterVehicle(contact, false);
            }
            return;
        }
    }

    const CVector position = services.EntityPosition(services.PedEntity(ped));
    int32_t minX, minY, maxX, maxY;
    PlayerInfo_EnterSearchSectors(position, &minX, &minY, &maxX, &maxY);
    EnterCandidate candidates[kPlayerInfoEnterCandidates];
    const int32_t count =
        services.VehiclesInSectors(minX, minY, maxX, maxY, candidates, kPlayerInfoEnterCandidates);
    // Starting from 0 means a candidate must score above it, so one exactly 10 units away, which
    // scores 0, is not picked.
    float bestScore = 0.0f;
    CVehicle* best = nullptr;
    // The count comes from a replaceable service, so it is held between 0 and the array's size
    // before the array is read.
    FindBestCarToEnterInList(candidates, count < 0 ? 0 : std::min(count, int32_t{kPlayerInfoEnterCandidates}),
                             position, services.EntityHeading(services.PedEntity(ped)), &bestScore, &best);
    if (!best)
        return;
    const PlayerVehicleFacts b = services.VehicleFacts(best);
    // A type-7 winner ends the press; the next best candidate is not tried in its place.
    if (b.type == 7)
        return;
    // The widget asks for a passenger seat. The button depends on the vehicle: status 7 gives the
    // passenger objective with no message, a type-1 vehicle without a driver is boarded directly,
    // and the rest get the driver objective.
    if (fromWidget) {
        if (!enteringOrLeaving) {
            services.SendEnterVehicle(best, true);
            services.PedSetObjective(ped, 17, best);
        }
    } else if (b.status == 7) {
        services.PedSetObjective(ped, 17, best);
    } else if (b.type == 1 && !b.hasDriver) {
        services.PedBoardVehicleDirectly(ped, best);
        services.SendEnterVehicle(best, false);
    } else if (!enteringOrLeaving) {
        services.SendEnterVehicle(best, false);
        services.PedSetObjective(ped, 18, best);
    }
}

void PlayerInfo_EnterSearchSectors(const CVector& point, int32_t* minX, int32_t* minY, int32_t* maxX, int32_t* maxY)
{
    const auto sector = [](float coordinate) {
        const float s = std::floor((coordinate + 4000.0f) / 50.0f);
        if (!(s >= 0.0f))  // also NaN
            return 0;
        // The limit is applied while the value is still a float, because converting one too large
        // for an int is undefined. A point at 0 spans 79.8 to 80.2, so sectors 79 and 80 are
        // searched on that axis.
        return s > 159.0f ? 159 : static_cast<int32_t>(s);
    };
    *minX = sector(point.x - 10.0f);
    *minY = sector(point.y - 10.0f);
    *maxX = sector(point.x + 10.0f);
    *maxY = sector(point.y + 10.0f);
}

void CPlayerInfo::SetControlFrozen(bool freeze)
{
    // Pad 0 is used whichever record this is called on; only the ped passed on below belongs to
    // the record.
    CPad* pad = CPad::GetPad(0);
    if (freeze) {
        // Sets just this one bit, and thawing clears just this one, so other reasons for a
        // disabled pad keep their bits.
        pad->disabled |= 0x20;
        pad->ClearBlockFlags();
    } else {
        pad->disabled &= static_cast<uint16_t>(~0x20);
    }
    // The ped's control flags, fires, explosions, projectiles and nearby vehicles.
    PlayerServices_Get().FreezePlayerWorld(ped, freeze);
}

// ---- 5. Choosing a vehicle to enter ----

void FindBestCarToEnterInList(const EnterCandidate* candidates, int32_t count, const CVector& pedPosition,
                              float pedHeading, float* bestScore, CVehicle** bestVehicle)
{
    constexpr float kTwoPi = 6.28318530718f;
    for (int32_t i = 0; i < count; ++i) {
        const EnterCandidate& c = candidates[i];
        if (!c.isVehicle || c.status == 5 || c.status == 6 || c.blocked)
            continue;
        // Vehicles tipped over are refused, except type 5: a bike lying on its side can still be
        // chosen.
        if (!(c.upZ > 0.3f) && c.type != 5)
            continue;
        // Within 2 units in height; a car may also sit up to 4 units below the ped.
        const float below = pedPosition.z - c.position.z;
        // With the ped at height 13 and the vehicle at 10, the difference of 3 lets a car through
        // but rules out a bike.
        if (!(std::fabs(below) <= 2.0f || (c.type == 0 && below >= 0.0f && below <= 4.0f)))
            continue;
        const float dx = c.position.x - pedPosition.x;
        const float dy = c.position.y - pedPosition.y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        // The distance is measured flat, since height was tested above. Nothing beyond 10 units
        // passes, so the first factor of the score is never negative.
        if (!(distance <= 10.0f))
            continue;
        // Headings as the matrix gives them: 0 looks along +y, angles grow to the left.
        const float angle = std::remainder(pedHeading - std::atan2(-dx, dy), kTwoPi);
        // The angle lies within half a turn either way, so facing scales the score from 1 straight
        // ahead down to 0.5 directly behind. A car 4 units ahead scores 6 and beats one 2 units
        // behind, which scores 8 times 0.5, or 4.
        const float score = (10.0f - distance) * (1.0f - std::fabs(angle) / kTwoPi);
        // Strictly greater, so on a tie the earlier candidate stays, and the caller's starting
        // score acts as the threshold.
        if (score > *bestScore) {
            *bestScore = score;
            *bestVehicle = c.vehicle;
        }
    }
}
