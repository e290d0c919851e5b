/*
 * Lets a test run code that depends on PlayerServices with scripted neighbours. Queries are
 * answered from public fields the test fills in beforehand, while requests for action become text
 * entries kept in order in calls, or counters in the case of freezing. Entity queries tell the ped
 * from the vehicle by comparing fixed fake addresses. The guard copies shared static state when it
 * is constructed and writes it back when destroyed, so it has to exist before the test changes
 * that state.
 */
#pragma once
// Test helpers: a neighbour seam with scripted touch widgets, camera and local ped, and
// a guard that leaves the pads, the player records and the seam as a test found them.

#include <map>
#include <string>
#include <vector>
#include <utility>

#include "src/core/ControllerConfig.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/core/PlayerServices.h"

// Stand-ins for the ped and vehicle: only their addresses are used.
inline CPlayerPed* FakePed()
{
    // A static local of an inline function is one object in the whole program, so each call, from
    // whichever test file, returns the same address and pointer comparisons hold.
    static int ped;
    return reinterpret_cast<CPlayerPed*>(&ped);
}
inline CVehicle* FakeVehicle()
{
    static int vehicle;
    return reinterpret_cast<CVehicle*>(&vehicle);
}
inline CEntity* FakePedEntity()
{
    static int entity;
    return reinterpret_cast<CEntity*>(&entity);
}
inline CEntity* FakeVehicleEntity()
{
    // This must be a different object from the one in FakePedEntity, because the entity queries
    // below choose their answer by comparing with this address.
    static int entity;
    return reinterpret_cast<CEntity*>(&entity);
}

class ScriptedPlayerServices : public PlayerServices
{
public:
    // A default entry already reports input 1 and one touch at 0, 0, so adding an id to widgets is
    // enough to script a simple touch.
    struct Widget {
        int32_t input = 1;
        float x = 0.0f, y = 0.0f;
        bool pressed = false, touchFlag = false, doubleTap = false;
        float value = 0.0f;
        int32_t touches = 1;
    };
    std::map<int32_t, Widget> widgets;  // widgets that exist and give input
    // WidgetIsDoubleTapped answers from this map, so a double tap can be scripted for an id that
    // has no entry in widgets.
    std::map<int32_t, bool> doubleTaps;
    int32_t controlMode = 0;
    PadSwipeWidget swipe;
    uint32_t holdMs = 0;
    bool playerAimedCamera = false;
    int32_t cameraMode = 0;
    // Besides being the answer of PedVehicle, this pointer decides which vehicles Call labels as
    // own.
    CVehicle* vehicle = nullptr;
    PlayerVehicleFacts vehicleFacts;
    int32_t vehicleType = 2;
    // Facts for vehicles other than the ped's own, returned exactly as stored, without the
    // single-field settings that VehicleFacts lays over vehicleFacts.
    std::map<CVehicle*, PlayerVehicleFacts> others;
    PlayerPedFacts pedFacts;
    std::vector<EnterCandidate> nearby;
    // Bounds of the latest VehiclesInSectors call as minX, minY, maxX, maxY; empty until the first
    // call.
    std::vector<int32_t> searched;
    int32_t pedState = 0;
    bool weaponFlag = false;
    bool alternativeButton = false;
    bool pitch = false;
    int32_t vehicleModel = -1;
    bool drivesWithPassengers = false;
    CVector pedPosition = {0.0f, 0.0f, 0.0f};
    CVector vehiclePosition = {0.0f, 0.0f, 0.0f};
    CVector fixedFocus = {0.0f, 0.0f, 0.0f};
    bool debugFocusOn = false;
    CVector debugFocus = {0.0f, 0.0f, 0.0f};
    float density = 1.0f;
    int freezeCalls = 0, thawCalls = 0;

    int32_t WidgetGetInput(int32_t n, float* x, float* y) override
    {
        auto it = widgets.find(n);
        // An unknown id gives input 0 and leaves x and y unwritten, so the caller's own values
        // stay in them.
        if (it == widgets.end())
            return 0;
        *x = it->second.x;
        *y = it->second.y;
        return it->second.input;
    }
    // The count check comes first because operator[] would insert a default Widget, and merely
    // asking about an id would then make it exist with input 1.
    bool WidgetWasPressed(int32_t n) override { return widgets.count(n) && widgets[n].pressed; }
    bool WidgetGetTouchFlag(int32_t n) override { return widgets.count(n) && widgets[n].touchFlag; }
    bool WidgetIsDoubleTapped(int32_t n) override { return doubleTaps.count(n) && doubleTaps[n]; }
    float WidgetGetValue(int32_t n) override { return widgets.count(n) ? widgets[n].value : 0.0f; }
    int32_t WidgetGetTouchCount(int32_t n) override { return widgets.count(n) ? widgets[n].touches : 0; }
    int32_t TouchLayoutControlMode() override { return controlMode; }
    PadSwipeWidget SwipeWidget() override { return swipe; }
    uint32_t HoldWidgetStillMs() override { return holdMs; }
    bool CameraIsPlayerControlledMode() override { return playerAimedCamera; }
    int32_t CameraActiveMode() override { return cameraMode; }
    CVehicle* PedVehicle(CPlayerPed*) override { return vehicle; }
    PlayerPedFacts PedFacts(CPlayerPed*) override
    {
        // Works on a copy and then overwrites two members, so state and weaponFirstFlag have to be
        // scripted through pedState and weaponFlag, not through pedFacts.
        PlayerPedFacts facts = pedFacts;
        facts.state = pedState;
        facts.weaponFirstFlag = weaponFlag;
        return facts;
    }
    CEntity* PedEntity(CPlayerPed*) override { return FakePedEntity(); }
    CEntity* VehicleEntity(CVehicle*) override { return FakeVehicleEntity(); }
    // Any pointer other than the fake vehicle entity, null included, gets the ped's position;
    // speed and heading follow the same rule.
    CVector EntityPosition(CEntity* e) override { return e == FakeVehicleEntity() ? vehiclePosition : pedPosition; }
    CVector EntityMoveSpeed(CEntity* e) override
    {
        return e == FakeVehicleEntity() ? CVector(0.2f, 0.0f, 0.0f) : CVector(0.05f, 0.0f, 0.0f);
    }
    float EntityHeading(CEntity* e) override { return e == FakeVehicleEntity() ? 1.0f : 0.5f; }
    PlayerVehicleFacts VehicleFacts(CVehicle* v) override
    {
        // The ped's own vehicle skips this lookup even if it has an entry in others. A vehicle
        // that is neither the own one nor listed falls through and gets the own vehicle's facts.
        if (v != vehicle && others.count(v))
            return others[v];
        PlayerVehicleFacts facts = vehicleFacts;
        facts.type = vehicleType;
        facts.model = vehicleModel;
        facts.alternativeButton = alternativeButton;
        facts.usesPitchControls = pitch;
        // One switch sets both facts: true means the ped drives with one passenger, false means it
        // is not the driver and there are none.
        facts.pedIsDriver = drivesWithPassengers;
        facts.passengers = drivesWithPassengers ? 1 : 0;
        return facts;
    }
    void PedExitVehicleImmediately(CPlayerPed*, CVehicle* v) override { Call("out at once", v); }
    void PedSetObjective(CPlayerPed*, int32_t objective, CVehicle* v) override
    {
        Call("objective " + std::to_string(objective), v);
    }
    void PedJumpOnBoard(CPlayerPed*, CVehicle* v) override { Call("jump on board", v); }
    void PedBoardVehicleDirectly(CPlayerPed*, CVehicle* v) override { Call("board directly", v); }
    void PedMarkTouchingVehicle(CPlayerPed*) override { Call("touching", nullptr); }
    void VehicleRequestExit(CVehicle* v, uint32_t until) override
    {
        Call("exit request until " + std::to_string(until), v);
    }
    void SendEnterVehicle(CVehicle* v, bool passenger) override { Call(passenger ? "send enter 1" : "send enter 0", v); }
    void SendExitVehicle(CVehicle* v) override { Call("send exit", v); }
    void RespawnFadeOut() override { Call("fade out", nullptr); }
    void RespawnCameraBack() override { Call("camera back", nullptr); }
    void RespawnRefreshWorld() override { Call("refresh world", nullptr); }
    void ReleaseRemoteTarget(CEntity*) override { Call("release target", nullptr); }
    void ClearVehicleStatusBits(CVehicle* v) override { Call("clear status", v); }
    void MarkFocusVehicle(CVehicle* v) override { Call("mark focus", v); }
    // The bounds are recorded but do not filter: candidates come from nearby in order, cut off at
    // maximum. With three candidates and a maximum of 2, the first two are written and 2 is
    // returned.
    int32_t VehiclesInSectors(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, EnterCandidate* out,
                              int32_t maximum) override
    {
        searched = {minX, minY, maxX, maxY};
        int32_t n = 0;
        for (const EnterCandidate& c : nearby)
            if (n < maximum)
                out[n++] = c;
        return n;
    }

    // What was asked of the neighbours, with the vehicle's name ("A", "B", "-").
    std::vector<std::string> calls;
    // A null vehicle adds no suffix; otherwise the pointer is compared with the vehicle field at
    // the moment of the call. Objective 3 for the ped's vehicle is stored as "objective 3 own",
    // and changing vehicle later does not alter that entry.
    void Call(const std::string& what, CVehicle* v)
    {
        calls.push_back(what + (v == nullptr ? "" : v == vehicle ? " own" : " other"));
    }
    CVector FixedFocusPoint() override { return fixedFocus; }
    bool DebugFocusPoint(CVector* point) override
    {
        // The point is written just when the debug focus is on, so with false the caller's vector
        // stays as it was.
        if (debugFocusOn)
            *point = debugFocus;
        return debugFocusOn;
    }
    float PathDensityFactor(float, float) override { return density; }
    // The conditional yields one of the two counters itself, not a copy, so the increment lands in
    // the member.
    void FreezePlayerWorld(CPlayerPed*, bool freeze) override { ++(freeze ? freezeCalls : thawCalls); }
};

// Saves and restores everything these subsystems keep in statics.
class PlayerStateGuard
{
public:
    PlayerStateGuard()
        : m_config(new CControllerConfig(gControllerConfig)), m_focus(CPlayerInfo::FocusPlayer),
          m_record0(CPlayerInfo::Players[0]), m_controller(CPad::IsGameController)
    {
        // The pads are copied by value, so whatever the test does to them afterwards leaves these
        // copies alone.
        for (int i = 0; i < 2; ++i)
            m_pads[i] = *CPad::GetPad(i);
        m_keyboards[0] = CPad::OldKeyboard;
        m_keyboards[1] = CPad::NewKeyboard;
        m_keyboards[2] = CPad::InputKeyboard;
        m_mice[0] = CPad::OldMouse;
        m_mice[1] = CPad::NewMouse;
        m_mice[2] = CPad::InputMouse;
    }
    ~PlayerStateGuard()
    {
        // The seam is set to null, not to an earlier value, since the constructor saves none. A
        // test that needs services after the guard ends must install them again.
        PlayerServices_Set(nullptr);
        // Assigning the contents back keeps the global object at its address; the heap copy can
        // then be deleted.
        gControllerConfig = *m_config;
        delete m_config;
        CPlayerInfo::FocusPlayer = m_focus;
        CPlayerInfo::Players[0] = m_record0;
        CPad::IsGameController = m_controller;
        for (int i = 0; i < 2; ++i)
            *CPad::GetPad(i) = m_pads[i];
        CPad::OldKeyboard = m_keyboards[0];
        CPad::NewKeyboard = m_keyboards[1];
        CPad::InputKeyboard = m_keyboards[2];
        CPad::OldMouse = m_mice[0];
        CPad::NewMouse = m_mice[1];
        CPad::InputMouse = m_mice[2];
    }
    // A copied guard would share m_config and delete it a second time.
    PlayerStateGuard(const PlayerStateGuard&) = delete;
    PlayerStateGuard& operator=(const PlayerStateGuard&) = delete;

private:
    CControllerConfig* m_config;
    int32_t m_focus;
    CPlayerInfo m_record0;
    bool m_controller;
    CPad m_pads[2];
    // Both arrays hold old, new, input in that order; constructor and destructor must keep to the
    // same indices.
    PadKeyboardState m_keyboards[3];
    PadMouseState m_mice[3];
};
