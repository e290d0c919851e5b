/*
 * Previews vehicle tuning on the client as JSON messages arrive from the app, and answers the
 * app's questions about the current values. ProcessTuningJson picks a handler by the integer "t";
 * "t" 21 stores a tuning type, and later part, colour, slider and sound messages read that type to
 * decide what they change. "t" 19 records the vehicle and "t" 18 puts the record back, so a
 * preview sits between the two. The type, camera, lights choice and record live in one static
 * state, shared by whichever vehicle is passed in.
 */
#include "netgame/TuningPreview.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <string>

#include "netgame/AppJson.h"
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetVehiclePool.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Matrix.h"
#include "src/core/PlayerInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/CarMod.h"
#include "src/vehicles/Vehicle.h"

namespace {

using nlohmann::json;

// What "t" 18 puts back, as "t" 19 found it; before any "t" 19, a new vehicle's values.
struct TuningSnapshot {
    CMatrix matrix;
    uint8_t colour1 = 0, colour2 = 0;
    uint32_t materialColours[4] = {};
    uint32_t headlightColour = 0xFFFFFFFFu;
    uint32_t neonColours[3] = {};
    uint32_t tonerColours[4] = {};
    // -1 means no override; SliderQuery reports it as the middle position, 50.
    float suspensionForce = -1.0f, suspensionBias = -1.0f;
    // 0 means no size of its own; SliderQuery reports 0 or less as 50.
    float wheelSize = 0.0f;
    float wheelCamber[2] = {0.0f, 0.0f};
    float wheelOffset[2] = {0.0f, 0.0f};
    float wheelWidth[2] = {1.0f, 1.0f};
};

// "t" 0 clears only the camera and componentIds here, while TuningPreview_Reset puts every field
// back to its default.
struct TuningState {
    // The saved camera counts as empty while its position's x is 0.
    CVector cameraPosition{0.0f, 0.0f, 0.0f};
    // A point in the world, not a direction: the camera's source plus its front vector.
    CVector cameraAim{0.0f, 0.0f, 0.0f};
    // The last "t" 15 or 16 choice. Code that switches the lights for a view leaves this alone, so
    // "t" 18 can return to it.
    bool lights = false;
    // -1 until the first "t" 21; until then part, colour, slider and sound messages change nothing
    // on the vehicle.
    int32_t type = -1;
    TuningSnapshot snapshot;
    char remapName[32] = {};
    // The part id found in each upgrade slot by "t" 19, -1 for an empty slot.
    int32_t componentIds[kVehicleUpgradeSlots];
    TuningState()
    {
        for (int32_t& id : componentIds)
            id = -1;
    }
};

// Built on first use. A reset assigns over the same object, so references already taken from here
// stay valid.
TuningState& State()
{
    static TuningState state;
    return state;
}

NetGameServices& Services() { return pNetGame ? pNetGame->Services() : *NetGameServices_Default(); }

// Guards the cast to CAutomobile in Doors; other vehicle types must not reach it.
bool TuningIsAutomobile(const CVehicle* vehicle)
{
    const uint32_t type = vehicle->m_vehicleType;
    return type == VEHICLE_TYPE_CAR || type == VEHICLE_TYPE_MTRUCK || type == VEHICLE_TYPE_TRAILER ||
           type == VEHICLE_TYPE_QUAD;
}

void Doors(CVehicle* vehicle, bool open)
{
    if (!TuningIsAutomobile(vehicle))
        return;
    auto* car = static_cast<CAutomobile*>(vehicle);
    if (open)
        car->OpenAllDoors();
    else
        car->CloseAllDoors();
}

// Doubles as the "already saved" mark: callers save only while this is false, so later previews
// don't replace the player's first view with a preview camera.
bool CameraSaved() { return State().cameraPosition.x != 0.0f; }

void SaveCamera()
{
    const CCam& cam = gCamera.ActiveCam();
    State().cameraPosition = cam.source;
    State().cameraAim = cam.source + cam.front;
}

// Leaves the saved position in place, so it can be restored again until "t" 0 or a full reset
// clears it.
void RestoreCamera()
{
    if (!CameraSaved())
        return;
    gCamera.SetFixedCamPosition(State().cameraPosition, CVector(0.0f, 0.0f, 0.0f));
    gCamera.SwitchToFixedMode(State().cameraAim, 2, 1);
}

// Freezes both the controls and the ped's physics; the controls are still switched when there is
// no local ped.
void HoldPlayer(bool frozen)
{
    CPlayerInfo::Players[CPlayerInfo::FocusPlayer].SetControlFrozen(frozen);
    if (CPlayerPed* ped = GetLocalPlayerPed())
        ped->m_physicalFlags.frozen = frozen ? 1 : 0;
}

void MarkPedForTuning()
{
    if (CPlayerPed* ped = GetLocalPlayerPed())
        ped->m_pedFlags.busPassenger = 1;  // ped flag bit 42
}

void LookAt(CVehicle* vehicle, const char* frame) { gCamera.LookAtVehiclePart(vehicle, frame); }

// An integer key; false (one log line) when it is missing or not an integer.
bool IntKey(const json& message, const char* key, int64_t* out)
{
    // A number written as 3.0 is a float to the parser and is refused. On failure *out keeps its
    // old value, so callers must check the result.
    const auto it = message.find(key);
    if (it != message.end() && it->is_number_integer()) {
        *out = it->get<int64_t>();
        return true;
    }
    DebugLog("[Error]: tuning message without its integer \"%s\"; ignored\n", key);
    return false;
}

// The entry of a car-modification id; null (one log line) for an id without one.
CCarMod* Entry(int64_t id)
{
    // The range is checked on the full 64-bit id before it indexes the table, so a huge id can't
    // wrap round to a valid entry.
    if (id >= 0 && id < kCarModCount && CCarMod::ms_table[id].filled)
        return &CCarMod::ms_table[id];
    DebugLog("[Error]: tuning preview of part %lld, which has no entry; ignored\n", static_cast<long long>(id));
    return nullptr;
}

// A colour-table colour as a 24-bit number: red in the low byte.
uint32_t TableColour(uint8_t index)
{
    const uint8_t* c = CVehicleModelInfo::ColourTable[index];
    // Bytes 0x10, 0x20, 0x30 give 0x302010.
    return uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
}

void Reply(const char* text) { Services().SendJsonToApp(DIALOG_TUNING, text); }

// Undoes a preview from the last snapshot. Parts come from componentIds, which "t" 0 clears
// separately: a "t" 18 after "t" 0 still restores the recorded colours and wheels but strips every
// fitted part and puts none back.
void RestoreVehicle(CVehicle* vehicle)
{
    TuningState& s = State();
    const TuningSnapshot& snap = s.snapshot;
    HoldPlayer(true);
    RestoreCamera();
    std::memcpy(vehicle->m_materialColours, snap.materialColours, sizeof snap.materialColours);
    vehicle->m_colour1 = snap.colour1;
    vehicle->m_colour2 = snap.colour2;
    vehicle->m_headlightColour = snap.headlightColour;
    std::memcpy(vehicle->m_neonColours, snap.neonColours, sizeof snap.neonColours);
    vehicle->SetCustomColours(snap.tonerColours[0], snap.tonerColours[1], snap.tonerColours[2],
                              snap.tonerColours[3]);
    // The remap is kept by name, so the snapshot holds no pointer to a texture; an empty name
    // passes null.
    vehicle->SetRemapTexture(s.remapName[0] ? s.remapName : nullptr);
    vehicle->SetLightSequence(false, 5);
    // Taken from the player's last "t" 15 or 16 choice, not from the snapshot.
    vehicle->SetFlag(VEHICLE_FLAG_LIGHTS_ON, s.lights);
    vehicle->m_serverFlag = 0;
    vehicle->m_handlingOverrides.suspensionForce = snap.suspensionForce;
    vehicle->m_handlingOverrides.suspensionBias = snap.suspensionBias;
    // Wherever the suspension force or bias changes, this is cleared with it, so that lines built
    // from the old values don't count as current.
    vehicle->m_suspensionLinesBuilt = 0;
    vehicle->m_wheelSize = snap.wheelSize;
    for (int i = 0; i < 2; ++i) {
        vehicle->m_wheelCamber[i] = snap.wheelCamber[i];
        vehicle->m_wheelOffset[i] = snap.wheelOffset[i];
        vehicle->m_wheelWidth[i] = snap.wheelWidth[i] == 0.0f ? 1.0f : snap.wheelWidth[i];
    }
    // Each slot is emptied before its recorded part goes back. A part that never changed is also
    // removed and attached again.
    for (int slot = 0; slot < kVehicleUpgradeSlots; ++slot) {
        if (CCarMod* fitted = vehicle->m_upgrades[slot].component)
            Services().RemoveCarMod(vehicle, fitted->uniqueId);
        if (s.componentIds[slot] != -1)
            Services().AttachCarMod(vehicle, s.componentIds[slot]);
    }
    Services().PreviewHornSound(0);
}

void TakeSnapshot(CVehicle* vehicle)
{
    TuningState& s = State();
    // Only the first snapshot since the camera was cleared turns the lights off and saves the
    // view; a repeated "t" 19 records the vehicle afresh but keeps the first camera.
    if (!CameraSaved()) {
        vehicle->SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
        SaveCamera();
    }
    TuningSnapshot& snap = s.snapshot;
    snap.matrix = vehicle->GetMatrix();
    snap.colour1 = vehicle->m_colour1;
    snap.colour2 = vehicle->m_colour2;
    std::memcpy(snap.materialColours, vehicle->m_materialColours, sizeof snap.materialColours);
    snap.headlightColour = vehicle->m_headlightColour;
    std::memcpy(snap.neonColours, vehicle->m_neonColours, sizeof snap.neonColours);
    std::memcpy(snap.tonerColours, vehicle->m_tonerColours, sizeof snap.tonerColours);
    snap.suspensionForce = vehicle->m_handlingOverrides.suspensionForce;
    snap.suspensionBias = vehicle->m_handlingOverrides.suspensionBias;
    snap.wheelSize = vehicle->m_wheelSize;
    for (int i = 0; i < 2; ++i) {
        snap.wheelCamber[i] = vehicle->m_wheelCamber[i];
        snap.wheelOffset[i] = vehicle->m_wheelOffset[i];
        snap.wheelWidth[i] = vehicle->m_wheelWidth[i];
    }
    // Cleared first, so a vehicle without a remap leaves an empty name rather than the one from an
    // earlier snapshot.
    std::memset(s.remapName, 0, sizeof s.remapName);
    if (vehicle->m_remapTexture)
        std::snprintf(s.remapName, sizeof s.remapName, "%s", vehicle->m_remapTexture->name);
    for (int slot = 0; slot < kVehicleUpgradeSlots; ++slot) {
        const CCarMod* fitted = vehicle->m_upgrades[slot].component;
        s.componentIds[slot] = fitted ? fitted->uniqueId : -1;
    }
}

void ColourQuery(const CVehicle* v)
{
    // The top byte is dropped before the test for zero. 0xFF000000 therefore counts as unset, and
    // the reply gives the colour-table entry instead.
    const uint32_t material0 = v->m_materialColours[0] & 0xFFFFFFu;
    const uint32_t material1 = v->m_materialColours[1] & 0xFFFFFFu;
    char text[512];
    // The digits are not padded: 0x0000FF is sent as "FF". Only the first two toner colours are
    // sent, as PreviewColour sets the other two to match them.
    std::snprintf(text, sizeof text, "{ \"t\": 20, \"a\": [\"%X\", \"%X\", \"%X\", \"%X\", \"%X\", \"%X\", \"%X\", \"%X\"] }",
                  material0 ? material0 : TableColour(v->m_colour1), material1 ? material1 : TableColour(v->m_colour2),
                  v->m_tonerColours[0], v->m_tonerColours[1], v->m_headlightColour, v->m_neonColours[0],
                  v->m_neonColours[1], v->m_neonColours[2]);
    Reply(text);
}

void RemapQuery(const CVehicle* v)
{
    // The name is the server's: quotes, backslashes and control bytes are escaped.
    std::string name;
    if (v->m_remapTexture)
        for (const char* c = v->m_remapTexture->name; *c && c < v->m_remapTexture->name + 32; ++c) {
            if (*c == '"' || *c == '\\') {
                name += '\\';
                name += *c;
            } else if (static_cast<unsigned char>(*c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(*c));
                name += escaped;
            } else {
                name += *c;
            }
        }
    // Even 32 characters escaped to six each take 192 bytes, so the reply fits.
    char text[512];
    std::snprintf(text, sizeof text, "{ \"t\": 26, \"v\": \"%s\" }", name.c_str());
    Reply(text);
}

// Cuts the upper end only; a value below 0 passes through.
int32_t SliderCut(int32_t value) { return value > 100 ? 100 : value; }

// Turns vehicle values back into slider positions with the inverse of PreviewSlider's formulas.
// Neutral values are matched first and given fixed positions, and the casts drop the fraction.
void SliderQuery(const CVehicle* v)
{
    const float force = v->m_handlingOverrides.suspensionForce, bias = v->m_handlingOverrides.suspensionBias;
    int32_t u[9];
    u[0] = force == -1.0f ? 50 : static_cast<int32_t>(force * 50.0f);
    u[1] = bias == -1.0f ? 50 : static_cast<int32_t>(bias * 100.0f);
    for (int i = 0; i < 2; ++i) {
        const float o = v->m_wheelOffset[i], c = v->m_wheelCamber[i], w = v->m_wheelWidth[i];
        // An offset of 0.0625 gives 0.1875 * 400 = 75.
        u[2 + i] = o == 0.0f ? 50 : static_cast<int32_t>((o + 0.125f) * 400.0f);
        u[4 + i] = c == 0.0f ? 0 : static_cast<int32_t>(c * -200.0f);
        u[6 + i] = w == 1.0f ? 40 : static_cast<int32_t>(std::fabs((w - 0.5f) * 80.0f));
    }
    const float size = v->m_wheelSize;
    // A size of 1.2 comes to about 125, which SliderCut sends as 100.
    u[8] = size > 0.0f ? static_cast<int32_t>(std::fabs((size - 0.7f) * 250.0f)) : 50;
    char text[512];
    std::snprintf(text, sizeof text, "{ \"t\": 28, \"u\": [ %d, %d, %d, %d, %d, %d, %d, %d, %d ] }", SliderCut(u[0]),
                  SliderCut(u[1]), SliderCut(u[2]), SliderCut(u[3]), SliderCut(u[4]), SliderCut(u[5]),
                  SliderCut(u[6]), SliderCut(u[7]), SliderCut(u[8]));
    Reply(text);
}

// Stores the type for the messages that follow, then points the camera and prepares the vehicle
// for it. An unknown type is stored too and simply matches no later case.
void SelectType(CVehicle* vehicle, int32_t type)
{
    State().type = type;
    CVehicleHandlingOverrides& o = vehicle->m_handlingOverrides;
    if (type == 1 || type == 32)
        LookAt(vehicle, "wheel_lf_dummy");
    // Sets the vehicle's flag but not the stored lights choice, so "t" 18 can undo it.
    if (type == 10 || type == 48)
        vehicle->SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    if (type == 10 || type == 14 || type == 48)
        LookAt(vehicle, "lights");
    if (type == 12)
        LookAt(vehicle, "skirt");
    if (type == 13)
        LookAt(vehicle, "skirt2");
    // Replaces "no override" with a real value at the same slider position: 1.0 * 50 = 50, just as
    // -1 is reported. The bias below does the same with 0.5 * 100.
    if (type == 22 && o.suspensionForce == -1.0f) {
        o.suspensionForce = 1.0f;
        vehicle->m_suspensionLinesBuilt = 0;
    }
    if (type == 23 && o.suspensionBias == -1.0f) {
        o.suspensionBias = 0.5f;
        vehicle->m_suspensionLinesBuilt = 0;
    }
    // Choosing another type does not clear this; RestoreVehicle does.
    if (type == 48)
        vehicle->m_serverFlag = 1;
}

// Where the camera goes after a part of the type is fitted; null: it stays on the part.
const char* PartView(int32_t type, const CCarMod& entry)
{
    // Of the part types PreviewPart accepts, only 17 has no case here, so its camera stays on the
    // part's own frame.
    switch (type) {
    case 16: return "spoiler";
    case 18: return "skirt";
    case 19: return "exhaust";
    case 20:
    case 46: return entry.value == 3 ? "bump_rear" : "bump_front";
    case 21: return "roof";
    case 43: return "bump";
    case 44: return "bump_rear";
    case 45: return "wheel_lf_dummy";
    case 47: return "add_spoiler";
    default: return nullptr;
    }
}

// The stored type decides what d means: a part id for the part types and 31, a light sequence
// number for 14. For other types nothing is fitted, though the camera may still be saved.
void PreviewPart(CVehicle* vehicle, int64_t d)
{
    if (!CameraSaved())
        SaveCamera();
    const int32_t type = State().type;
    if ((type >= 16 && type <= 21) || (type >= 43 && type <= 47)) {
        CCarMod* entry = Entry(d);
        if (!entry)
            return;
        // The camera goes to the part's frame first; a view from PartView then replaces it once
        // the part is attached.
        LookAt(vehicle, entry->attachFrame);
        Services().AttachCarMod(vehicle, entry->uniqueId);
        if (const char* view = PartView(type, *entry))
            LookAt(vehicle, view);
    } else if (type == 14) {
        vehicle->SetLightSequence(true, static_cast<int32_t>(d));
    } else if (type == 31) {
        CCarMod* entry = Entry(d);
        if (!entry)
            return;
        Services().AttachCarMod(vehicle, entry->uniqueId);
        LookAt(vehicle, "wheel_lf_dummy");
    }
}

void PreviewColour(CVehicle* vehicle, const json& message)
{
    const auto it = message.find("co");
    const std::string text = it != message.end() && it->is_string() ? it->get<std::string>() : std::string();
    char* end = nullptr;
    // end stays null for an empty text, so the test below must check for empty before it reads
    // *end. "12G" stops at the G and is refused.
    const unsigned long long value = text.empty() ? 0 : std::strtoull(text.c_str(), &end, 16);
    if (text.empty() || *end != '\0') {
        DebugLog("[Error]: tuning colour that is not hexadecimal digits; ignored\n");
        return;
    }
    const uint32_t c = static_cast<uint32_t>(value);
    uint32_t* toner = vehicle->m_tonerColours;
    switch (State().type) {
    case 0: vehicle->m_materialColours[0] = c; break;
    case 1:
    // Materials 1 and 2 change together; ColourQuery reads only material 1 back.
    case 32: vehicle->m_materialColours[1] = vehicle->m_materialColours[2] = c; break;
    // Toner colours work in pairs, 0 with 2 and 1 with 3; the pair not being previewed is passed
    // back unchanged.
    case 3: vehicle->SetCustomColours(c, toner[1], c, toner[3]); break;
    case 4: vehicle->SetCustomColours(toner[0], c, toner[2], c); break;
    // Swaps the lowest and third bytes and keeps the other two: 0xFF112233 is stored as
    // 0xFF332211.
    case 10: vehicle->m_headlightColour = (c & 0xFF00FF00u) | (c & 0xFFu) << 16 | (c >> 16 & 0xFFu); break;
    case 11: vehicle->m_neonColours[0] = c; break;
    // Types 12 and 13 map to indexes 2 and 1, not in counting order.
    case 12: vehicle->m_neonColours[2] = c; break;
    case 13: vehicle->m_neonColours[1] = c; break;
    default: break;
    }
}

void PreviewSlider(CVehicle* vehicle, const json& message)
{
    const auto it = message.find("d");
    if (it == message.end() || !it->is_number() || !std::isfinite(it->get<double>())) {
        DebugLog("[Error]: tuning slider without its number; ignored\n");
        return;
    }
    const float v = it->get<float>();
    CVehicleHandlingOverrides& o = vehicle->m_handlingOverrides;
    switch (State().type) {
    case 22:
        // Slider 100 gives 2.0. Positions below 10 are held at 0.2, so slider 5 reads back as 10.
        o.suspensionForce = std::fmax(v / 50.0f, 0.2f);
        vehicle->m_suspensionLinesBuilt = 0;
        break;
    case 23:
        // Kept within 0.1 to 0.9: slider 0 gives 0.1 and slider 100 gives 0.9.
        o.suspensionBias = std::fmin(std::fmax(v / 100.0f, 0.1f), 0.9f);
        vehicle->m_suspensionLinesBuilt = 0;
        break;
    case 24:
    // Types 24 and 25 select index 0 and 1. Slider 0 gives -0.125, 50 gives 0 and 100 gives 0.125.
    case 25: vehicle->m_wheelOffset[State().type - 24] = v / 400.0f - 0.125f; break;
    case 26:
    // Slider 100 gives -0.5; SliderQuery multiplies by -200 to get 100 again.
    case 27: vehicle->m_wheelCamber[State().type - 26] = v / -200.0f; break;
    case 28:
    case 29: {
        const int own = State().type - 28, other = 1 - own;
        // Slider 40 gives the neutral 1.0 and 100 gives 1.75. A width of exactly 0, from slider
        // -40, is replaced by 1.
        const float width = v / 80.0f + 0.5f;
        vehicle->m_wheelWidth[own] = width == 0.0f ? 1.0f : width;
        // Setting one width must not leave the other at 0, so an unset one becomes neutral as
        // well.
        if (vehicle->m_wheelWidth[other] == 0.0f)
            vehicle->m_wheelWidth[other] = 1.0f;
        break;
    }
    // Slider 50 gives 0.9 and 100 gives 1.1.
    case 30: vehicle->m_wheelSize = v / 250.0f + 0.7f; break;
    default: break;
    }
}

void PreviewRemap(CVehicle* vehicle, const json& message)
{
    const auto it = message.find("v");
    if (it == message.end() || !it->is_string()) {
        DebugLog("[Error]: tuning remap without its name; ignored\n");
        return;
    }
    // The name is later passed on as a C string, so one with a zero byte inside is refused rather
    // than cut short there.
    const std::string name = it->get<std::string>();
    // A texture name has at most 31 characters.
    if (name.size() > 31 || name.find('\0') != std::string::npos) {
        DebugLog("[Error]: tuning remap name of %zu bytes refused\n", name.size());
        return;
    }
    vehicle->SetRemapTexture(name.empty() ? nullptr : name.c_str());
    // With material colour 0 cleared, ColourQuery falls back to the table and reports entry 1 as
    // the first colour.
    vehicle->m_colour1 = 1;
    vehicle->m_materialColours[0] = 0;
}

// Gives control back to the player and aims the camera at the pool's tuning vehicle, which need
// not be the vehicle the message was handled for. The target stays null without a net game, a pool
// or a tuning id.
void ViewVehicle()
{
    if (!CameraSaved())
        SaveCamera();
    MarkPedForTuning();
    HoldPlayer(false);
    CVehicle* tuning = nullptr;
    if (pNetGame && pNetGame->GetVehiclePool() && pNetGame->GetVehiclePool()->tuningVehicleId != CNetVehiclePool::kNoId)
        tuning = pNetGame->GetVehiclePool()->GetAt(pNetGame->GetVehiclePool()->tuningVehicleId);
    gCamera.SetTargetEntity(tuning, 18, 2, 1);
}

}  // namespace

void TuningPreview_Reset() { State() = TuningState(); }

// The result tells whether the message type belongs to the preview, not whether it worked: "t" 22
// without its "d" is logged and still returns true. A null vehicle or a "t" that is missing or not
// an integer returns false.
bool ProcessTuningJson(CVehicle* vehicle, const json& message)
{
    const auto tIt = message.find("t");
    if (!vehicle || tIt == message.end() || !tIt->is_number_integer())
        return false;
    const int64_t t = tIt->get<int64_t>();
    TuningState& s = State();
    int64_t value = 0;
    switch (t) {
    // The snapshot, the type and the stored lights choice survive this reset.
    case 0:
        // Reset, and the server hears of it too.
        s.cameraPosition = s.cameraAim = CVector(0.0f, 0.0f, 0.0f);
        Doors(vehicle, false);
        vehicle->SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
        for (int32_t& id : s.componentIds)
            id = -1;
        return false;
    case 13: Doors(vehicle, true); break;
    case 14: Doors(vehicle, false); break;
    case 15:
    case 16:
        s.lights = t == 15;
        vehicle->SetFlag(VEHICLE_FLAG_LIGHTS_ON, s.lights);
        break;
    case 17:
        MarkPedForTuning();
        HoldPlayer(true);
        RestoreCamera();
        break;
    case 18: RestoreVehicle(vehicle); break;
    case 19: TakeSnapshot(vehicle); break;
    case 20: ColourQuery(vehicle); break;
    case 21:
        if (IntKey(message, "s", &value))
            SelectType(vehicle, static_cast<int32_t>(value));
        break;
    case 22:
        if (IntKey(message, "d", &value))
            PreviewPart(vehicle, value);
        break;
    case 23: PreviewColour(vehicle, message); break;
    case 24: PreviewSlider(vehicle, message); break;
    case 25: PreviewRemap(vehicle, message); break;
    case 26: RemapQuery(vehicle); break;
    case 27: ViewVehicle(); break;
    case 28: SliderQuery(vehicle); break;
    case 29:
        if (!IntKey(message, "h", &value))
            break;
        // The same "h" is an engine or a horn sound depending on the stored type, and is narrowed
        // to fit: 257 reaches the horn as 1. Other types ignore it.
        if (s.type == 9)
            Services().PreviewEngineSound(static_cast<int16_t>(value));
        else if (s.type == 7)
            Services().PreviewHornSound(static_cast<uint8_t>(value));
        break;
    default:
        return t >= 13 && t <= 29;
    }
    return t >= 13 && t <= 29;
}
