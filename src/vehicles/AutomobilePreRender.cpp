// What the car shows each frame: its light patterns and sequences, the lights its state
// asks for, the effects of its wheels, engine and rotors, the seen wheel spin, and the
// model's moving frames.
//  1. Light patterns and sequences
//  2. Light flags, turn signals, siren, head and tail lights, wheel dust, engine smoke,
//     exhaust, neon and shadow, rotors
//  3. Wheel spin
//  4. The pre-render step: moving parts, lights, wheels
// The effects go through gAutomobileEffectServices; a missing hook draws nothing.

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "platform/rw/Core.h"
#include "src/core/Clock.h"
#include "src/core/HookRegistry.h"
#include "src/core/Matrix.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/peds/Ped.h"
#include "src/core/PlayerInfo.h"
#include "src/renderer/Weather.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Buoyancy.h"
#include "src/world/World.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Tyre.h"

// Turns the car's simulation state into per-frame visuals, driven by PreRender, which queues
// coronas, ground shadows and particles, advances the wheel angles and then writes those angles
// into the model's frames. Order matters: UpdateVehicleLights rebuilds m_lightFlags before
// UpdateTurnLights reads it, and UpdateWheelSpin and UpdateRotors advance m_wheelRotation before
// the frames are posed. Light sequences work through the light statuses in m_damage, so a broken
// lamp and one switched off by a pattern look the same to the drawing code. Lights, shadows and
// skid marks are told apart by ids built from the car's address plus a small number.
CAutomobileEffectServices gAutomobileEffectServices;
GAME_HOOK_TABLE("CAutomobileEffectServices", CAutomobileEffectServices, gAutomobileEffectServices,
                registerEntityCorona, registerCorona, updateCoronaPosition, addPointLight, storeLightShadow,
                drawDistanceFactor, cameraPosition, cameraLookDirection, addParticle, rainReaches, playerFirstPerson,
                registerAntenna, storeVehicleShadow, addBrightLight, extendSkidMark, cameraFront, waterCannon,
                tankShot, blowAwayRubbish, addCameraRainDrop, addSplashObject, queueHullWaterMask);

namespace {

constexpr float kPreRenderPi = 3.14159265f;

// Light sequences: steps of a light pattern and its duration; the last step of each is
// marked. Sequences 0 and 4 are the same (4 also swaps the headlight colour).
struct PreRenderLightStep
{
    uint32_t pattern;
    uint32_t ms;
    bool last;
};
// The patterns are the case numbers of SetLightPattern, and the durations are milliseconds. This
// one swaps the single lit front lamp every 100 ms, so a full cycle takes 400 ms.
constexpr PreRenderLightStep kPreRenderLightFlash[] = {
    {1, 100, false}, {0, 100, false}, {1, 100, false}, {0, 100, true}};
// Both front lamps blink twice for 80 ms, with 80 ms dark between, then stay dark for 500 ms: 740
// ms a cycle.
constexpr PreRenderLightStep kPreRenderLightDouble[] = {
    {2, 80, false}, {3, 80, false}, {2, 80, false}, {3, 500, true}};
constexpr PreRenderLightStep kPreRenderLightSides[] = {{0, 80, false}, {3, 80, false}, {0, 80, false},
                                                       {3, 300, false}, {1, 80, false}, {3, 80, false},
                                                       {1, 80, false}, {3, 80, true}};
constexpr PreRenderLightStep kPreRenderLightShow[] = {
    {1, 60, false},  {3, 60, false},  {1, 60, false},  {3, 60, false}, {1, 60, false},  {3, 60, false},
    {0, 60, false},  {3, 60, false},  {0, 350, false}, {1, 60, false}, {0, 50, false},  {1, 50, false},
    {0, 100, false}, {3, 80, false},  {2, 100, false}, {3, 80, false}, {2, 100, false}, {3, 80, false},
    {0, 60, true}};
// The count is typed by hand and must match the length of the step array. It bounds the step index
// in ProcessLightSequence, while the last flag does the normal wrap to step 0.
struct PreRenderLightSequence
{
    const PreRenderLightStep* steps;
    uint8_t count;
};
constexpr PreRenderLightSequence kPreRenderLightSequences[] = {
    {kPreRenderLightFlash, 4}, {kPreRenderLightDouble, 4}, {kPreRenderLightSides, 8}, {kPreRenderLightShow, 19},
    {kPreRenderLightFlash, 4}};
// Marks "no colour set" for both the headlight colour and its saved copy. A real colour uses only
// the low 24 bits, so it can't equal this value.
constexpr uint32_t kPreRenderNoColour = 0xFFFFFFFFu;

// Bit 25 of the handling's model flags selects the rotor treatment: wheels 1 and 3 then carry
// rotor angles, and several body nodes are posed as rotors. A car without handling data counts as
// not having rotors.
bool PreRenderIsRotorCar(const CAutomobile& car)
{
    return car.m_handling && ((car.m_handling->m_modelFlags >> 25) & 1u);
}

// The object type is checked before the cast because the car's render object need not be a clump.
// Callers must handle the null result.
rw::Clump* PreRenderClumpOf(const CAutomobile& car)
{
    rw::Object* object = car.m_rwObject;
    return object && object->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(object) : nullptr;
}

// Replaces a frame's rotation (and scale) and keeps or moves its position.
void PreRenderPoseFrame(rw::Frame* frame, float sx, float sy, float sz, float rx, float ry, float rz,
                        const CVector* position = nullptr)
{
    if (!frame)
        return;
    CMatrix m(RwFrameGetMatrix(frame), false);
    // The position is copied out before the scale and rotation are rebuilt and put back after
    // them, so neither can disturb it. The angles are therefore absolute, and posing a frame twice
    // in one step leaves just the second rotation.
    const CVector pos = position ? *position : m.position;
    m.SetScaleXYZ(sx, sy, sz);
    m.Rotate(rx, ry, rz);
    m.position = pos;
    // The changes are made in the CMatrix, so they must be written to the frame's own matrix
    // before the frame's objects are told to update.
    m.UpdateRW();
    RwFrameUpdateObjects(frame);
}

}  // namespace

// 1. Light patterns and sequences ----------------------------------------------------

void CAutomobile::SetLightPattern(uint32_t pattern)
{
    // Lights 0 front-left, 1 front-right, 2 rear-left, 3 rear-right; status 0 on, 1 off.
    switch (pattern) {
    case 0: m_damage.SetLightStatus(0, 0); m_damage.SetLightStatus(1, 1); break;
    case 1: m_damage.SetLightStatus(1, 0); m_damage.SetLightStatus(0, 1); break;
    case 2: m_damage.SetLightStatus(0, 0); m_damage.SetLightStatus(1, 0); break;
    case 3: m_damage.SetLightStatus(0, 1); m_damage.SetLightStatus(1, 1); break;
    case 4: m_damage.SetLightStatus(2, 0); m_damage.SetLightStatus(3, 0); break;
    case 5: m_damage.SetLightStatus(2, 1); m_damage.SetLightStatus(3, 1); break;
    default: break;
    }
}

// Starting or stopping rewinds the sequence. The index is narrowed to a byte and not checked here;
// ProcessLightSequence ignores one past the end of the table, so -1 becomes 255 and plays nothing.
void CAutomobile::SetLightSequence(bool active, int32_t sequence)
{
    m_lightSequence.active = active ? 1 : 0;
    m_lightSequence.index = static_cast<uint8_t>(sequence);
    m_lightSequence.step = 0;
    // Zero lies in the past for the game clock, so the next ProcessLightSequence call applies step
    // 0 without waiting.
    m_lightSequence.nextStepTime = 0;
    if (active) {
        SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
        // The colour from before the first start survives every later start.
        if (m_savedHeadlightColour != kPreRenderNoColour)
            m_headlightColour = m_savedHeadlightColour;
        m_savedHeadlightColour = m_headlightColour;
        return;
    }
    // The step that happened to be showing may have left lamps at status 1, so all four are put
    // back to 0 when the sequence stops.
    for (int32_t light = 0; light < 4; ++light)
        m_damage.SetLightStatus(light, 0);
    SetFlag(VEHICLE_FLAG_LIGHTS_ON, false);
    if (m_savedHeadlightColour != kPreRenderNoColour) {
        m_headlightColour = m_savedHeadlightColour;
        m_savedHeadlightColour = kPreRenderNoColour;
    }
}

// Advances at most one step a call. The next step is timed from the moment this one is shown, so a
// long frame delays the sequence instead of skipping steps: a 100 ms step applied at 1030 lasts
// until 1130, even if it was due at 1000.
void CAutomobile::ProcessLightSequence()
{
    CVehicleLightSequence& sequence = m_lightSequence;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    if (!sequence.active || sequence.index >= std::size(kPreRenderLightSequences) || now < sequence.nextStepTime)
        return;
    const PreRenderLightSequence& lights = kPreRenderLightSequences[sequence.index];
    if (sequence.step >= lights.count)
        sequence.step = 0;
    const PreRenderLightStep& step = lights.steps[sequence.step];
    // Set again on each step, so the sequence stays visible even if something else turned the
    // lights off in between.
    SetFlag(VEHICLE_FLAG_LIGHTS_ON, true);
    SetLightPattern(step.pattern);
    sequence.nextStepTime = now + step.ms;
    // The headlight colour keeps red in its lowest byte, as the tint loop in UpdateVehicleLights
    // shows, so even steps (0xFF0000) are blue and odd steps (0xFF) are red.
    if (sequence.index == 4)
        m_headlightColour = sequence.step % 2 == 0 ? 0xFF0000u : 0xFFu;
    sequence.step = step.last ? 0 : static_cast<uint8_t>(sequence.step + 1);
}

// 2. Light flags and turn signals ----------------------------------------------------

void CAutomobile::UpdateLightFlags()
{
    // A timer of 0 and one of 0xFFFF both mean that no alarm is sounding. UpdateVehicleLights
    // repeats this test, so the two must be changed together.
    const bool alarm = m_alarmTimer != 0 && m_alarmTimer != 0xFFFF && GetStatus() != VEHICLE_STATUS_WRECKED;
    // The alarm flashes every light on and off by bit 8 of the game time.
    const bool flashA = alarm && !(CTimer::GetTimeInMilliseconds() & 0x100);
    const bool flashB = alarm && !flashA;
    m_lightFlags = 0;
    // The brake flag needs a driver as well as a pressed pedal, so a parked car held on its brake
    // does not show brake lights.
    SetFlag(VEHICLE_FLAG_BRAKE_LIGHTS, m_brakePedal > 0.0f && m_driver);
    const auto intact = [this](int32_t light) { return m_damage.GetLightStatus(light) == 0; };
    if (GetFlag(VEHICLE_FLAG_LIGHTS_ON) || flashA || flashB)
        for (int32_t light = 0; light < 4; ++light)
            if (intact(light))
                m_lightFlags |= static_cast<uint8_t>(1u << light);
    // Braking lights the rear lamps even with the main lights off. The front bits stay clear in
    // that case, which keeps the headlights dark in UpdateVehicleLights.
    if (GetFlag(VEHICLE_FLAG_BRAKE_LIGHTS)) {
        if (intact(2))
            m_lightFlags |= 4;
        if (intact(3))
            m_lightFlags |= 8;
    }
    switch (m_indicatorState) {
    case 1: m_lightFlags |= 0x20; break;
    case 2: m_lightFlags |= 0x10; break;
    case 3: m_lightFlags |= 0x30; break;
    default: break;
    }
}

// Draws a corona for each intact lamp on a signalling side and, outside day hours, a small amber
// pool on the ground. It reads m_lightFlags, so UpdateLightFlags must have run first. There is no
// blinking here: a lamp shows for as long as its bit is set.
void CAutomobile::UpdateTurnLights()
{
    rw::Clump* clump = PreRenderClumpOf(*this);
    if (!clump || !gAutomobileEffectServices.registerEntityCorona)
        return;
    const NamedFrames& frames = NamedFramesOf(clump);
    rw::Frame* front = frames.turnLightsFront;
    rw::Frame* rear = frames.turnLightsRear;
    // Both frames are needed, since each side draws a front and a rear lamp.
    if (!front || !rear)
        return;
    const rw::V3d& fp = RwFrameGetMatrix(front)->pos;
    const rw::V3d& bp = RwFrameGetMatrix(rear)->pos;
    const CVector F(fp.x, fp.y, fp.z), B(bp.x, bp.y, bp.z);
    // The model supplies the right-hand lamp positions; the left-hand ones are mirrored by
    // negating x.
    const CVector F2(-fp.x, fp.y, fp.z), B2(-bp.x, bp.y, bp.z);
    const uint8_t hour = CClock::GetHours();
    // Hours 9 to 18 inclusive count as day, when the coronas are smaller and the ground pools are
    // left out.
    const bool day = hour >= 9 && hour <= 18;
    const float size = day ? 0.3f : 0.4f;
    const float factor = gAutomobileEffectServices.drawDistanceFactor ? gAutomobileEffectServices.drawDistanceFactor()
                                                                      : 1.0f;
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    CVector f(m_matrix.up.x, m_matrix.up.y, 0.0f);
    const CVector g = f;
    f.Normalise();
    // The corona takes key + id and its ground pool key + id + 1, which is why the ids passed in
    // below go up in twos.
    const auto signal = [&](uint32_t id, const CVector& offset, bool isFront) {
        gAutomobileEffectServices.registerEntityCorona(this, key + id, 255, 180, 0, 255, offset, size, 45.0f * factor);
        if (day || !gAutomobileEffectServices.storeLightShadow)
            return;
        const CVector world = MultiplyMatrixVector(m_matrix, offset);
        if (isFront)
            gAutomobileEffectServices.storeLightShadow(this, key + id + 1, world + m_matrix.up * 0.7f, 0.4f * f.x,
                                                       0.4f * f.y, 0.4f * f.y, -0.4f * f.x, 102, 72, 0,
                                                       "headlight1");
        else
            gAutomobileEffectServices.storeLightShadow(this, key + id + 1, world - m_matrix.up * 0.7f, -0.4f * g.x,
                                                       -0.4f * g.y, -0.4f * g.y, 0.4f * g.x, 102, 72, 0,
                                                       "headlight1");
    };
    const auto intact = [this](int32_t light) { return m_damage.GetLightStatus(light) == 0; };
    if (m_lightFlags & 0x10) {
        if (intact(0))
            signal(50, F2, true);
        if (intact(2))
            signal(52, B2, false);
    }
    if (m_lightFlags & 0x20) {
        if (intact(1))
            signal(54, F, true);
        if (intact(3))
            signal(56, B, false);
    }
}

// Matches the model to a row of lamps, then casts one pulsing point light above the car and places
// four coronas along the row. Cars whose model isn't in the table show nothing, even with the
// siren on.
void CAutomobile::UpdateSirenLights()
{
    // Describes one lamp row: a and b are its two ends in car space, c1 is used for both red and
    // green of the second colour, and c2 for its blue. Model 407 with 255 and 0 therefore
    // alternates red with yellow, and 426 with 0 and 255 alternates red with blue.
    struct SirenBar
    {
        int32_t model;
        CVector a, b;
        uint8_t c1, c2;
    };
    static const SirenBar kBars[] = {{407, {1.1f, 1.7f, 2.0f}, {-1.1f, 1.7f, 2.0f}, 255, 0},
                                     {416, {1.1f, 0.9f, 1.6f}, {-1.1f, 0.9f, 1.6f}, 255, 255},
                                     {426, {0.7f, -0.4f, 1.0f}, {-0.7f, -0.4f, 1.0f}, 0, 255},
                                     {427, {1.1f, 0.8f, 1.2f}, {-1.1f, 0.8f, 1.2f}, 0, 255}};
    if (!m_sirenOn)
        return;
    const SirenBar* bar = nullptr;
    for (const SirenBar& b : kBars)
        if (b.model == m_modelIndex)
            bar = &b;
    if (!bar)
        return;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    if (fx.addPointLight) {
        float r = 42.0f, g = 0.0f, b = 0.0f;
        // Bit 0x200 flips at multiples of 512 ms, exactly where the fade below reaches zero, so
        // the light changes colour while it is dark. Both colours have the same strength, as 255 /
        // 6 gives the 42 used for red.
        if (now & 0x200) {
            r = g = static_cast<float>(bar->c1 / 6);
            b = static_cast<float>(bar->c2 / 6);
        }
        // The light swells in over the first 100 ms of each 512 and fades over the last 100.
        const uint32_t p = now % 512;
        float fade = 1.0f;
        if (p <= 99)
            fade = static_cast<float>(p) / 100.0f;
        else if (p >= 413)
            fade = static_cast<float>(512 - p) / 100.0f;
        // The point light sits two units above the car's origin along its own up axis, which is
        // called at here, while the vector named up points forward.
        fx.addPointLight(m_matrix.position + m_matrix.at * 2.0f, 12.0f, r * fade * 0.02f, g * fade * 0.02f,
                         b * fade * 0.02f);
    }
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    for (int32_t k = 0; k < 4; ++k) {
        // Spaces the lamps evenly from b at k = 0 to a at k = 3. For model 407 the x positions are
        // -1.1, -0.37, 0.37 and 1.1.
        const CVector local = (bar->a * static_cast<float>(k) + bar->b * static_cast<float>(3 - k)) * (1.0f / 3.0f);
        const CVector position = MultiplyMatrixVector(m_matrix, local);
        const uint32_t id = key + 21 + static_cast<uint32_t>(k);
        // Each lamp steps through four phases of 256 ms: red, pause, second colour, pause. Lamp k
        // runs 64 ms times k ahead, so the flash travels along the row: at 192 ms lamp 0 is still
        // in phase 0, while lamp 1, at 256, has entered phase 1.
        const uint32_t phase = ((now + 64u * static_cast<uint32_t>(k)) >> 8) % 4;
        if ((phase == 0 || phase == 2) && fx.registerCorona) {
            CAutomobileCorona corona;
            corona.id = id;
            corona.r = phase == 2 ? bar->c1 : 255;
            corona.g = phase == 2 ? bar->c1 : 0;
            corona.b = phase == 2 ? bar->c2 : 0;
            corona.position = position;
            corona.size = 0.4f;
            corona.drawDistance = 50.0f;
            corona.secondSize = 1.0f;
            corona.flare = phase == 0 && k == 1 ? 2 : 0;
            // Registered under the same id in each flash, so a lamp reuses one corona. In the
            // pauses just the position is updated, which keeps a corona that is still showing
            // attached to the moving car.
            fx.registerCorona(this, corona);
        } else if ((phase == 1 || phase == 3) && fx.updateCoronaPosition)
            fx.updateCoronaPosition(id, position);
    }
}

// Refreshes the light flags, then draws headlights, tail lights and ground pools. A lamp facing
// the camera is registered as a corona; one facing away only has its position updated. The lamp
// places come from the model's dummy positions: 0 for the headlights, 1 for the tail lights and 2
// for an optional second pair of headlights.
void CAutomobile::UpdateVehicleLights()
{
    const CVehicleModelInfo* info = nullptr;
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        info = static_cast<const CVehicleModelInfo*>(base);
    if (!info)
        return;
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const uint8_t status = GetStatus();
    const bool alarm = m_alarmTimer != 0 && m_alarmTimer != 0xFFFF && status != VEHICLE_STATUS_WRECKED;
    const bool flashA = alarm && !(CTimer::GetTimeInMilliseconds() & 0x100);
    const bool flashB = alarm && !flashA;
    UpdateLightFlags();

    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    const float factor = fx.drawDistanceFactor ? fx.drawDistanceFactor() : 1.0f;
    const CVector camera = fx.cameraPosition ? fx.cameraPosition() : m_matrix.position;
    const CVector& forward = m_matrix.up;
    const CVector& right = m_matrix.right;
    const auto intact = [this](int32_t light) { return m_damage.GetLightStatus(light) == 0; };
    const auto lit = [this](uint8_t bit) { return (m_lightFlags & bit) != 0; };
    const auto move = [](uint32_t id, const CVector& at) {
        if (gAutomobileEffectServices.updateCoronaPosition)
            gAutomobileEffectServices.updateCoronaPosition(id, at);
    };
    const CVector t = info->m_dummyPositions[1];
    const CVector T1 = MultiplyMatrixVector(m_matrix, t);
    // The dummy marks the right-hand lamp; stepping back twice its x along the right axis gives
    // the left one. With t.x = 0.8 the left lamp lies at -0.8. The headlights below are mirrored
    // in the same way.
    const CVector T2 = T1 - right * (2.0f * t.x);

    // With nothing lit, no corona is registered. The tail light positions are still refreshed, so
    // coronas from earlier frames don't hang in the air behind a moving car.
    if (!(GetFlag(VEHICLE_FLAG_LIGHTS_ON) || flashA || flashB || GetFlag(VEHICLE_FLAG_BRAKE_LIGHTS))) {
        if (status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED)
            return;
        if ((m_brakePedal > 0.0f || m_gasPedal < 0.0f) && DotProduct(m_matrix.position - camera, forward) > 0.0f)
            return;
        if (intact(2))
            move(key + 14, T2);
        if (intact(3))
            move(key + 15, T1);
        return;
    }

    CVector dir = m_matrix.position - camera;
    const float dist = dir.Magnitude();
    // A camera exactly at the car's origin gives no direction, so a fixed one is used instead of
    // dividing by zero.
    dir = dist > 0.0f ? dir * (1.0f / dist) : CVector(1.0f, 0.0f, 0.0f);
    // The cosine between the view direction and the car's heading: -1 when the camera stands
    // straight in front, +1 straight behind. The clamp keeps rounding from pushing it past the
    // range that acos accepts.
    const float c = std::clamp(DotProduct(dir, forward), -1.0f, 1.0f);
    const float ang = std::fabs(std::acos(c));
    const bool trailer = m_vehicleType == VEHICLE_TYPE_TRAILER;
    const CVector h = info->m_dummyPositions[0];

    if (!trailer) {
        const CVector H1 = MultiplyMatrixVector(m_matrix, h);
        const CVector H2 = H1 - right * (2.0f * h.x);
        const CVector g = info->m_dummyPositions[2];
        // All three coordinates must be non-zero for the second pair to count, so a dummy placed
        // exactly on an axis plane turns it off.
        const bool second = g.x != 0.0f && g.y != 0.0f && g.z != 0.0f;
        const CVector G1 = MultiplyMatrixVector(m_matrix, g);
        const CVector G2 = G1 - right * (2.0f * g.x);
        const int32_t mode = ms_services.cameraMode ? ms_services.cameraMode() : 0;
        // Headlights are drawn when the camera is in front of them. The local player's own car in
        // camera mode 16 is treated as seen from behind, whatever the angle.
        if (DotProduct(H1 - camera, forward) >= 0.0f || (mode == 16 && GetLocalPlayerVehicle() == this)) {
            // Seen from behind the lights: keep them where they are, unlit.
            if (intact(0))
                move(key + 0, H2);
            if (intact(1))
                move(key + 1, H1);
        } else if (fx.registerCorona) {
            // Brightness rises as the car faces the camera: 0.8 when seen head-on (c = -1), giving
            // 168, 168, 152 for the plain colour, and 0.55 at c = -0.5.
            const float b = 0.3f - 0.5f * c;
            const bool xenon = m_handling && ((m_handling->m_handlingFlags >> 22) & 1u);
            float colour[3] = {b * 210.0f, b * 210.0f, b * 190.0f};
            float glare[3] = {160.0f, 160.0f, 140.0f};
            if (xenon) {
                colour[0] = colour[1] = b * 190.0f;
                colour[2] = b * 255.0f;
                glare[0] = glare[1] = 150.0f;
                glare[2] = 195.0f;
            }
            if (m_headlightColour != kPreRenderNoColour)
                for (int32_t i = 0; i < 3; ++i) {
                    // Red is taken from the lowest byte, then green, then blue. The tint
                    // multiplies, so 0xFF keeps a channel and 0 removes it.
                    const float tint = static_cast<float>((m_headlightColour >> (8 * i)) & 0xFF) / 255.0f;
                    colour[i] *= tint;
                    glare[i] *= tint;
                }
            // Every headlight corona goes through here, and its id must be unique within the car.
            // Channels are clamped before the narrowing cast, so an out-of-range value saturates
            // instead of wrapping round.
            const auto corona = [&](uint32_t id, const CVector& at, const float* rgb, uint8_t alpha, float size,
                                    float secondSize, int32_t texture, bool main) {
                CAutomobileCorona k;
                k.id = key + id;
                k.r = static_cast<uint8_t>(std::clamp(rgb[0], 0.0f, 255.0f));
                k.g = static_cast<uint8_t>(std::clamp(rgb[1], 0.0f, 255.0f));
                k.b = static_cast<uint8_t>(std::clamp(rgb[2], 0.0f, 255.0f));
                k.a = alpha;
                k.position = at;
                k.size = size;
                k.drawDistance = 150.0f * factor;
                k.angle = ang;
                k.secondSize = secondSize;
                k.texture = texture;
                if (main)
                    k.flags[0] = k.flags[1] = 1;
                fx.registerCorona(this, k);
            };
            const bool left = intact(0) && lit(1);
            const bool rightLit = intact(1) && lit(2);
            // Close up and nearly head-on, within 40 units and about 26 degrees of the car's axis,
            // each lit lamp gets an extra small glare on top of its main corona.
            if (c < -0.9f && dist < 40.0f) {
                if (left) {
                    corona(6, H2, glare, 255, 0.075f, 0.3f, 4, false);
                    if (second)
                        corona(106, G2, glare, 255, 0.075f, 0.3f, 4, false);
                }
                if (rightLit) {
                    corona(107, H1, glare, 255, 0.075f, 0.3f, 4, false);
                    if (second)
                        corona(7, G1, glare, 255, 0.075f, 0.3f, 4, false);
                }
            }
            if (left) {
                corona(0, H2, colour, 128, c, 0.5f, 1, true);
                if (second)
                    corona(100, G2, colour, 128, c, 0.5f, 1, true);
            }
            if (rightLit) {
                corona(1, H1, colour, 128, c, 0.5f, 1, true);
                if (second)
                    corona(101, G1, colour, 128, c, 0.5f, 1, true);
            }
        }
    }

    // Tail and brake lights.
    if (DotProduct(T1 - camera, forward) <= 0.0f) {
        if (intact(2))
            move(key + 14, T2);
        if (intact(3))
            move(key + 15, T1);
    } else if (m_gasPedal >= 0.0f && fx.registerCorona) {
        const bool braking = m_brakePedal > 0.0f;
        const auto tail = [&](uint32_t id, const CVector& at) {
            CAutomobileCorona k;
            k.id = key + id;
            k.r = braking ? 153 : 102;
            k.position = at;
            k.size = braking ? 0.6f : 0.3f;
            k.drawDistance = 50.0f * factor;
            k.angle = ang;
            k.secondSize = 0.3f;
            k.texture = 4;
            k.flags[0] = 1;
            fx.registerCorona(this, k);
        };
        if (intact(2) && lit(4))
            tail(14, T2);
        if (intact(3) && lit(8))
            tail(15, T1);
    }

    // Pools of light on the ground.
    if (flashA || trailer || !fx.storeLightShadow)
        return;
    const CVector base = m_matrix.position + CVector(0.0f, 0.0f, 2.0f);
    // The heading is flattened and made unit length again, so pools keep their size and distance
    // when the car points up or down a slope.
    CVector f(forward.x, forward.y, 0.0f);
    f.Normalise();
    const float rx = right.x, ry = right.y;
    uint8_t pool[3] = {45, 45, 45};
    if (m_headlightColour != kPreRenderNoColour)
        for (int32_t i = 0; i < 3; ++i)
            pool[i] = static_cast<uint8_t>(static_cast<float>((m_headlightColour >> (8 * i)) & 0xFF) * 0.1764706f);
    const bool left = intact(0) && lit(1);
    const bool rightLit = intact(1) && lit(2);
    // Two working lamps share one wide pool centred 7 units beyond the headlights. A single lamp
    // casts a smaller, nearer one, shifted to its own side by the lamp's x plus 0.5. Both cases
    // use the same id, so losing a lamp replaces the pool instead of adding another.
    if (left && rightLit) {
        fx.storeLightShadow(this, key + 22, base + f * (h.y + 7.0f), 7.0f * f.x, 7.0f * f.y, 5.5f * f.y, -5.5f * f.x,
                            pool[0], pool[1], pool[2], "headlight");
    } else if (left || rightLit) {
        const float side = rightLit ? h.x + 0.5f : -(h.x + 0.5f);
        fx.storeLightShadow(this, key + 22, base + f * (h.y + 5.0f) + CVector(rx, ry, 0.0f) * side, 5.0f * f.x,
                            5.0f * f.y, 3.0f * rx, 3.0f * ry, pool[0], pool[1], pool[2], "headlight1");
    }
    if ((intact(2) || intact(3)) && (lit(4) || lit(8)))
        fx.storeLightShadow(this, key + 25, base + f * (t.y - 1.5f), 3.0f, 0.0f, 0.0f, -3.0f, 35, 0, 0, "shad_exp");
}

// Emits exhaust from the pipe at dummy position 6, mirrored for a second pipe when the handling
// asks for it. Nothing comes out with the engine off, at a forward speed of 130 or more, or when
// the dummy is all zero, which means the model has no pipe.
void CAutomobile::AddExhaust()
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CVehicleModelInfo* info = nullptr;
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        info = static_cast<const CVehicleModelInfo*>(base);
    if (!info || !fx.addParticle || !m_handling)
        return;
    const float s = 180.0f * DotProduct(m_moveSpeed, m_matrix.up);
    const uint32_t modelFlags = m_handling->m_modelFlags;
    // Bit 12 of the model flags turns exhaust off for the model, and bit 13 below gives it a
    // second pipe.
    if (!GetFlag(VEHICLE_FLAG_ENGINE_ON) || ((modelFlags >> 12) & 1u) || s >= 130.0f)
        return;
    const CVector e = info->m_dummyPositions[6];
    if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f)
        return;
    const auto random = [] { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65535.0f; };
    CVector velocity;
    // At speed the smoke takes on the car's horizontal velocity. Below 10 it is pushed backwards
    // at 0.03 to 0.06 along the steered direction, so a standing car still blows smoke away from
    // its pipe.
    if (s >= 10.0f) {
        velocity = CVector(m_moveSpeed.x, m_moveSpeed.y, 0.0f);
    } else {
        const CVector d = Multiply3x3(m_matrix, CVector(-std::sin(m_steerAngle), std::cos(m_steerAngle), 0.0f));
        velocity = d * (-0.06f + 0.03f * random());
        velocity.z = 0.0f;
    }
    const bool twin = (modelFlags >> 13) & 1u;
    CVector p1 = MultiplyMatrixVector(m_matrix, e);
    CVector p2 = MultiplyMatrixVector(m_matrix, CVector(-e.x, e.y, e.z));
    // More throttle makes smoke more likely. With the pedal at 0 the random part must exceed about
    // 0.41, so roughly 59 percent of the calls pass; at full throttle 2.1 already beats 2 and all
    // pass; below about -0.43 none can.
    if ((m_gasPedal + 1.1f) * (2.0f * random() + 1.0f) <= 2.0f)
        return;
    const int32_t passes = m_modelIndex == 434 ? 2 : 1;
    CVector v1 = velocity, v2 = velocity;
    for (int32_t pass = 0; pass < passes; ++pass) {
        if (pass == 1) {
            // The hot rod's second pair of pipes, out to the sides.
            p1 = MultiplyMatrixVector(m_matrix, CVector(1.134f, -1.276f, -0.56f));
            p2 = MultiplyMatrixVector(m_matrix, CVector(-1.134f, -1.276f, -0.56f));
            v1 = velocity + m_matrix.right * 0.05f;
            v2 = velocity - m_matrix.right * 0.05f;
        }
        const bool both = twin || pass == 1;
        fx.addParticle(67, p1, v1, 0.0f, 0, 0, 0);
        if (both)
            fx.addParticle(67, p2, v2, 0.0f, 0, 0, 0);
        // Hard throttle in a gear below 3 adds one more puff; with two pipes it comes from a
        // randomly chosen one.
        if (m_gasPedal > 0.5f && m_currentGear < 3) {
            if (both && (GetRandomNumber() & 1))
                fx.addParticle(67, p2, v2, 0.0f, 0, 0, 0);
            else
                fx.addParticle(67, p1, v1, 0.0f, 0, 0, 0);
        }
        // The second pair of pipes also spits at nearly full throttle in gear 1, or in gear 3
        // during the second half of each 1.5 second period. Each of the two bursts picks a pipe at
        // random.
        if (pass == 1 && ((m_gasPedal > 0.9f && m_currentGear == 1) ||
                          (m_currentGear == 3 && CTimer::GetTimeInMilliseconds() % 1500 > 750))) {
            for (int32_t n = 0; n < 2; ++n) {
                const bool second = GetRandomNumber() & 1;
                fx.addParticle(14, second ? p2 : p1, second ? v2 : v1, 0.05f, 2, 200, 0);
            }
        }
        // These extra particles are limited to the player's car, one frame in four, completely dry
        // weather, and a camera that is behind the car or looking in direction 1 or 2.
        if (pass == 0 && GetStatus() == VEHICLE_STATUS_PLAYER && CTimer::GetFrameCounter() % 4 == 0 &&
            CWeather::Rain == 0.0f) {
            const CVector camera = fx.cameraPosition ? fx.cameraPosition() : m_matrix.position;
            const int32_t look = fx.cameraLookDirection ? fx.cameraLookDirection() : 0;
            if (DotProduct(m_matrix.position - camera, m_matrix.up) > 0.0f || look == 1 || look == 2) {
                for (int32_t n = 0; n < 2; ++n) {
                    fx.addParticle(81, p1, CVector(0.0f, 0.0f, 0.0f), 0.0f, 0, 0, 0);
                    if (both)
                        fx.addParticle(81, p2, CVector(0.0f, 0.0f, 0.0f), 0.0f, 0, 0, 0);
                }
            }
        }
    }
}

namespace {

// Gives a value from 0 up to at most 1, with 1 itself included when all sixteen bits are set.
float PreRenderRandom() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65535.0f; }

void PreRenderParticle(int32_t type, const CVector& position, const CVector& velocity, float size = 0.0f,
                       uint32_t colour = 0)
{
    if (gAutomobileEffectServices.addParticle)
        gAutomobileEffectServices.addParticle(type, position, velocity, size, 0, 0, colour);
}

}  // namespace

// Picks the particles for the surface under the wheel. The result is true when the surface calls
// for tyre smoke as well: surface 3, or a dry surface handled by the default case, and in both
// only at low speed. Just the spinning case in AddWheelEffects uses it.
bool CAutomobile::AddWheelParticles(const CColPoint& contact, bool slow)
{
    const CVector& v = m_moveSpeed;
    const auto grass = [&](float sizeBase, float sizeRange, uint32_t colour) {
        const CVector velocity(-0.05f * v.x, -0.05f * v.y, 0.03f + 0.03f * PreRenderRandom());
        for (int32_t n = 0; n < 4; ++n)
            PreRenderParticle(3, contact.point, velocity, sizeBase + sizeRange * PreRenderRandom(), colour);
    };
    switch (contact.surfaceB) {
    case 2:
        if (slow)
            grass(0.02f, 0.08f, 0x081808FFu);
        return false;
    case 3:
        if (!slow)
            return false;
        grass(0.05f, 0.04f, 0x404040FFu);
        return true;
    case 4:
        if (slow)
            grass(0.02f, 0.04f, 0x402010FFu);
        return false;
    case 18:
    case 33: {
        // Sand throws a cloud every other pair of frames, less of it when wet.
        if (CTimer::GetFrameCounter() & 2)
            return false;
        const float w = CWeather::Wetness;
        // The wetter it is, the more often the cloud is dropped: at wetness 0.2 about 63 percent
        // of tries fail, and above 0.5 every one does.
        if (w > 0.0f && w + (1.01f - w) * PreRenderRandom() > 0.5f)
            return false;
        PreRenderParticle(4, contact.point, CVector(0.5f * v.x, 0.5f * v.y, 0.02f + 0.035f * PreRenderRandom()),
                          2.0f * v.Magnitude(), 0xAAA58CFFu);
        return false;
    }
    default:
        if (!slow)
            return false;
        if (CWeather::Wetness <= 0.01f)
            return true;
        if (CTimer::GetFrameCounter() & 1)
            PreRenderParticle(39, contact.point + CVector(0.0f, 0.0f, 0.5f),
                              CVector(0.0f, 0.0f, 0.005f + 0.035f * PreRenderRandom()), 0.1f + 0.4f * PreRenderRandom(),
                              0x30304000u);
        return false;
    }
}

// Draws dust, tyre smoke, skid marks and sparks from the wheel contacts; s is the forward speed
// computed in PreRender. Wheels are numbered 0 left front, 1 left rear, 2 right front, 3 right
// rear. The lights use another order, where 1 is front right and 2 is rear left, so the two kinds
// of index can't be exchanged.
void CAutomobile::AddWheelEffects(float s)
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CVector& forward = m_matrix.up;
    const uintptr_t address = reinterpret_cast<uintptr_t>(this);
    const CVector lift(0.0f, 0.0f, 0.25f);
    // Each wheel extends its own mark, told apart by the car's address plus 0 to 3, with 5 and 6
    // for the middle wheels. A wheel without recent ground contact adds nothing. The blood flag is
    // passed by pointer, so the hook can change it.
    const auto skid = [&](int32_t i, uintptr_t id, const CVector& at) {
        if (m_wheelContactTimer[i] > 0.0f && fx.extendSkidMark)
            fx.extendSkidMark(address + id, at, forward.x, forward.y, m_skidMarkType[i], &m_skidMarkBloody[i]);
    };
    if (GetVehicleKind() == VEHICLE_KIND_CAR) {
        if (m_modelIndex == 441) {
            for (int32_t i = 0; i < kCarWheels; ++i)
                if (m_wheelState[i] >= 1 && m_wheelState[i] <= 3)
                    PreRenderParticle(68, m_wheelContacts[i].point + CVector(0.0f, 0.0f, 0.05f), CVector(), 0.1f);
        } else {
            const uint8_t status = GetStatus();
            if (status == VEHICLE_STATUS_AI) {
                // On rails there are no line hits: the contacts come from the wheel frames.
                const struct
                {
                    int32_t wheel, node;
                } frames[] = {{3, CAR_WHEEL_RB}, {1, CAR_WHEEL_LB}, {2, CAR_WHEEL_RF}, {0, CAR_WHEEL_LF}};
                for (const auto& f : frames) {
                    if (!m_frames[f.node])
                        continue;
                    const rw::V3d& p = RwFrameGetMatrix(m_frames[f.node])->pos;
                    m_wheelContacts[f.wheel].point =
                        MultiplyMatrixVector(m_matrix, CVector(p.x, p.y, 1.5f * m_wheelPosition[f.wheel]));
                    // Surface 0 sends these wheels to the default case of AddWheelParticles, since
                    // there is no real hit to tell what lies under them.
                    m_wheelContacts[f.wheel].surfaceB = 0;
                }
            }
            // This relies on the order of the status values: abandoned and everything after it
            // leaves no dust or marks. The spark loop further down is not bound by it.
            if (status < VEHICLE_STATUS_ABANDONED) {
                const bool slow = std::fabs(s) < 90.0f;
                // A skidding front wheel leaves smoke and marks only while a rear wheel skids too.
                // A skidding rear wheel needs no such condition.
                const bool rearSlide = m_wheelState[1] == WHEEL_STATE_SKIDDING || m_wheelState[3] == WHEEL_STATE_SKIDDING;
                for (int32_t i = 0; i < kCarWheels; ++i) {
                    const CColPoint& contact = m_wheelContacts[i];
                    if (m_prevWheelRatio[i] >= 1.0f || contact.surfaceB == 19)
                        continue;
                    const bool rear = i == 1 || i == 3;
                    switch (m_wheelState[i]) {
                    case WHEEL_STATE_SPINNING:
                        if (AddWheelParticles(contact, slow)) {
                            PreRenderParticle(69, contact.point + lift, CVector());
                            PreRenderParticle(69, contact.point + lift, CVector(0.0f, 0.0f, 0.05f));
                        }
                        PreRenderParticle(68, contact.point + lift, CVector());
                        skid(i, static_cast<uintptr_t>(i), contact.point);
                        break;
                    case WHEEL_STATE_SKIDDING:
                        if (!rear && !rearSlide)
                            break;
                        [[fallthrough]];
                    case WHEEL_STATE_FIXED:
                        if (std::fabs(s) > 5.0f) {
                            AddWheelParticles(contact, slow);
                            PreRenderParticle(68, contact.point + lift, CVector());
                        }
                        skid(i, static_cast<uintptr_t>(i), contact.point);
                        break;
                    default:
                        if (std::fabs(s) > 5.0f)
                            AddWheelParticles(contact, slow);
                        // A wheel that simply rolls leaves a mark only when it carries blood or
                        // runs on sand.
                        if (m_skidMarkBloody[i] || m_wheelOnSand[i])
                            skid(i, static_cast<uintptr_t>(i), contact.point);
                        break;
                    }
                }
            }
            // A burst tyre on the road throws sparks.
            for (int32_t i = 0; i < kCarWheels; ++i) {
                const CColPoint& contact = m_wheelContacts[i];
                const uint8_t surface = contact.surfaceB;
                if (m_damage.GetWheelStatus(i) != 1 || m_prevWheelRatio[i] >= 1.0f)
                    continue;
                // Sparks need a speed above 0.1, compared as a square to avoid the root, and a
                // surface other than the ones excluded here.
                const float q = m_moveSpeed.MagnitudeSqr();
                if (q <= 0.01f || surface == 2 || surface == 4 || surface == 18 || surface == 19 || surface == 33)
                    continue;
                // Wheels 0 and 1 are on the left, so the small sideways push sends sparks outwards
                // on both sides.
                const float side = (i == 0 || i == 1) ? -0.05f : 0.05f;
                const CVector& n = contact.normal;
                const CVector velocity =
                    (m_moveSpeed - n * DotProduct(m_moveSpeed, n) + m_matrix.right * side) * 0.25f;
                // Faster cars throw more: one spark up to speed 0.2, two up to 0.4, and four
                // beyond that.
                const int32_t sparks = 1 + (q > 0.04f ? 1 : 0) + (q > 0.16f ? 2 : 0);
                for (int32_t k = 0; k < sparks; ++k)
                    PreRenderParticle(1, contact.point, velocity);
            }
        }
    }
    // The six-wheelers' middle wheels follow the rear ones two units ahead.
    if (m_frames[CAR_WHEEL_RM]) {
        const struct
        {
            int32_t wheel;
            uintptr_t id;
        } middles[] = {{1, 5}, {3, 6}};
        // The middle wheels have no contacts of their own, so their positions, states and contact
        // timers are borrowed from rear wheels 1 and 3.
        for (const auto& m : middles) {
            const CVector at = m_wheelContacts[m.wheel].point + forward * 2.0f;
            if (m_wheelState[m.wheel] >= 1 && m_wheelState[m.wheel] <= 3)
                PreRenderParticle(68, at + lift, CVector());
            skid(m.wheel, m.id, at);
        }
    }
}

// Chooses engine smoke or sparks by health, starting below 650 and growing denser as health falls.
// Other cars than the local player's emit only on even phases, which halves their particle count.
void CAutomobile::AddDamageSmoke()
{
    const float h = m_health;
    if (h >= 650.0f || !m_handling)
        return;
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const int32_t look = fx.cameraLookDirection ? fx.cameraLookDirection() : 0;
    const int32_t mode = ms_services.cameraMode ? ms_services.cameraMode() : 0;
    // Adding the car's random seed shifts its rhythm, so damaged cars don't all puff in the same
    // frame.
    const uint32_t phase = CTimer::GetFrameCounter() + m_randomSeed;
    if (GetLocalPlayerVehicle() == this) {
        if (mode == 16 && look == 3)
            return;  // the smoke would hide the road from the driver's seat
    } else if (phase % 2 != 0) {
        return;
    }
    const CVehicleModelInfo* info = nullptr;
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        info = static_cast<const CVehicleModelInfo*>(base);
    const CColModel* col = GetColModel();
    if (!info || !col)
        return;
    CVector local = info->m_dummyPositions[0];
    const uint8_t bonnet = m_damage.GetDoorStatus(0);
    // The smoke starts near the headlight dummy and shifts further inwards and back once the
    // bonnet's damage status reaches 2.
    local += bonnet >= 2 ? CVector(-0.5f, -0.3f, 0.0f) : CVector(-0.1f, -0.1f, 0.0f);
    if (m_modelIndex == 457)
        local = CVector(0.6f, -1.0f, -0.25f);
    else if (m_modelIndex == 424)
        local = CVector(0.3f, -1.5f, -0.1f);
    const CBox& box = col->boundingBox;
    if (PreRenderIsRotorCar(*this))
        local = CVector(0.4f * box.max.x, 0.2f * box.min.y, 0.3f * box.max.z);
    else
        local.z += DotProduct(m_moveSpeed, m_matrix.up) * 0.4f * (box.max.z - local.z);
    const CVector at = MultiplyMatrixVector(m_matrix, local) + CVector(0.0f, 0.0f, 0.15f);
    const CVector& v = m_moveSpeed;
    const float speed = v.Magnitude();
    // Makes light damage smoke in bursts: 99 of every 256 phases fall inside the four uneven
    // windows, so the smoke comes and goes.
    const auto inWindow = [phase]() {
        const uint32_t p = phase % 256;
        return (p >= 10 && p <= 25) || (p >= 70 && p <= 100) || (p >= 160 && p <= 175) || (p >= 200 && p <= 235);
    };

    if (m_handling->m_transmission.m_engineType == 'E') {
        // Electric engines spark instead of smoking.
        const auto sparks = [&](int32_t count) {
            for (int32_t n = 0; n < count; ++n)
                PreRenderParticle(1, at,
                                  v * 0.85f + m_matrix.right * (0.04f * PreRenderRandom() * (1.0f - 2.0f * speed)) +
                                      CVector(0.0f, 0.0f, 0.001f));
        };
        const auto puff = [&](int32_t type) {
            if (fx.addParticle)
                fx.addParticle(type, at, v * 0.8f, 0.1f, 0, 1000, 0);
        };
        // Heavy damage gives 2 to 9 sparks a call with a puff every eighth phase. The next band
        // gives 1 to 4 with a puff every sixteenth, and from 460 up sparks come only inside the
        // windows.
        if (h > 1.0f && h < 320.0f) {
            sparks(2 + static_cast<int32_t>(GetRandomNumber() % 8));
            if (phase % 8 == 0)
                puff(58);
        } else if (h <= 1.0f || h < 460.0f) {
            sparks(1 + static_cast<int32_t>(GetRandomNumber() % 4));
            if (phase % 16 == 0)
                puff(57);
        } else if (inWindow()) {
            sparks((GetRandomNumber() & 1) ? 4 : 2);
            if (phase % 16 == 0)
                puff(57);
        }
        return;
    }
    if (h < 250.0f)
        return;  // burning instead
    if (h < 320.0f) {
        PreRenderParticle(58, at, v * 0.8f);
    } else if (h < 390.0f) {
        PreRenderParticle(33, at, v * 0.75f);
        PreRenderParticle(57, at, v * 0.85f);
    } else if (h < 460.0f) {
        // This passes on even phases. Other cars were already limited to those above, so the test
        // thins the smoke only for the local player's car.
        if (phase % 4 == 0 || phase % 4 == 2)
            PreRenderParticle(33, at, v * 0.9f);
    } else if (inWindow()) {
        if (look == 3) {
            if (phase % 2 == 0)
                PreRenderParticle(33, at, v * 0.85f);
        } else {
            PreRenderParticle(33, at, v * 0.85f + CVector(0.0f, 0.0f, 0.05f * std::max(0.0f, 1.0f - 1.6f * speed)));
        }
    }
}

// Lays up to three coloured glows on the ground: one the full width of the car and a narrow strip
// along each side, a fifth as wide. Upside-down and wrecked cars lose the glow but still get the
// ordinary shadow at the end.
void CAutomobile::AddNeonAndShadow()
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CColModel* col = GetColModel();
    if (fx.storeLightShadow && col && !IsUpsideDown() && GetStatus() != VEHICLE_STATUS_WRECKED) {
        const float w = col->boundingBox.max.x;
        const float l = col->boundingBox.max.y;
        const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
        const CVector front = m_matrix.up * l;
        const struct
        {
            CVector centre;
            float side;
        } tubes[] = {{m_matrix.position, w},
                     {MultiplyMatrixVector(m_matrix, CVector(w, 0.0f, 0.0f)), 0.2f * w},
                     {MultiplyMatrixVector(m_matrix, CVector(-w, 0.0f, 0.0f)), 0.2f * w}};
        for (uint32_t n = 0; n < 3; ++n) {
            // Zero means that the tube is absent. Neon colours keep red in bits 16 to 23, the
            // reverse of the headlight colour, where red is the lowest byte.
            const uint32_t colour = m_neonColours[n];
            if (colour == 0)
                continue;
            const CVector side = m_matrix.right * tubes[n].side;
            fx.storeLightShadow(this, key + 50 + n, tubes[n].centre, front.x, front.y, side.x, side.y,
                                static_cast<uint8_t>(colour >> 16), static_cast<uint8_t>(colour >> 8),
                                static_cast<uint8_t>(colour), "shad_exp");
        }
    }
    if (fx.storeVehicleShadow)
        fx.storeVehicleShadow(this, PreRenderIsRotorCar(*this) ? 2 : m_modelIndex == 464 ? 4 : 0, 0.0f);
}

// Blows up dust or spray when the rotor turns fast near the ground, then advances the rotor
// angles. The speed comes from wheel slot 1, which UpdateWheelSpin leaves alone on these models so
// that it doesn't overwrite it.
void CAutomobile::UpdateRotors()
{
    const float speed = m_wheelSpeed[1];
    const CVector& pos = m_matrix.position;
    if (speed > 0.1125f && pos.z < 30.0f) {
        float ground = CWorld::FindGroundZFor3DCoord(pos.x, pos.y, pos.z, nullptr);
        float water = 0.0f;
        // When there is no water the level is set to 0, so the surface used below is never lower
        // than height 0.
        if (!CBuoyancy::GetWaterLevel(pos.x, pos.y, pos.z, &water, false))
            water = 0.0f;
        ground = std::max(ground, water);
        const float limit = m_modelIndex == 465 || m_modelIndex == 501 ? 3.0f : 10.0f;
        const float height = pos.z - ground;
        if (height < limit) {
            const float steps = static_cast<float>(static_cast<int32_t>(std::max(16.0f - 4.0f * CTimer::GetTimeStep(), 2.0f)));
            // The particle count grows with rotor speed above 0.1125 and shrinks as frames get
            // longer. At speed 0.2 and time step 1 there are 12 steps, and 0.0875 * 12 * 400 / 43
            // rounds up to 10.
            const int32_t count = static_cast<int32_t>(std::ceil((speed - 0.1125f) * steps * 400.0f / 43.0f));
            DoRotorWash(count, limit - height, ground);
        }
    }
    // The main rotor's angle is kept in wheel 1, the tail rotor's in wheel 3.
    for (int32_t wheel : {1, 3}) {
        m_wheelRotation[wheel] += CTimer::GetTimeStep() * speed;
        // One turn is taken off at most, which is enough as long as the rotor turns less than a
        // full circle in a frame.
        if (m_wheelRotation[wheel] > 2.0f * kPreRenderPi)
            m_wheelRotation[wheel] -= 2.0f * kPreRenderPi;
    }
}

// Splashes drops on the car's body by scattering particles around the centre of each collision
// triangle. It runs only at forward speeds under 20 and in noticeable rain, and a missing
// rainReaches hook counts as rain reaching the car.
void CAutomobile::AddRainOnBody(float s)
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const float r = CWeather::Rain;
    const CColModel* col = GetColModel();
    if (!fx.addParticle || !col || !col->triangles || !col->vertices || std::fabs(s) >= 20.0f || r <= 0.02f)
        return;
    if (fx.rainReaches && !fx.rainReaches(this))
        return;
    // The count applies to each triangle, so the cost grows with the collision model: rain 0.5
    // gives 4 drops per triangle and rain 1 gives 7.
    const int32_t drops = static_cast<int32_t>(r * 6.0f) + 1;
    for (int32_t t = 0; t < col->numTriangles; ++t) {
        const CColTriangle& tri = col->triangles[t];
        const CVector a = MultiplyMatrixVector(m_matrix, col->vertices[tri.a]);
        const CVector b = MultiplyMatrixVector(m_matrix, col->vertices[tri.b]);
        const CVector c = MultiplyMatrixVector(m_matrix, col->vertices[tri.c]);
        const CVector centre = (a + b + c) * (1.0f / 3.0f);
        for (int32_t n = 0; n < drops; ++n) {
            const CVector at = centre + CVector(0.8f * PreRenderRandom() - 0.4f, 0.8f * PreRenderRandom() - 0.4f, 0.0f);
            fx.addParticle(38, at, CVector(), 0.0f, static_cast<int32_t>(GetRandomNumber() & 1), 0, 0);
        }
    }
}

// Keeps the window film opaque from outside and thins it in the first-person view. A first colour
// of 0 means there is no film, and an alpha of 0 stays 0, so a film hidden that way isn't brought
// back.
void CAutomobile::UpdateTonerAlpha()
{
    if (m_tonerColours[0] == 0)
        return;
    const int32_t mode = ms_services.cameraMode ? ms_services.cameraMode() : 0;
    const bool firstPerson = gAutomobileEffectServices.playerFirstPerson && gAutomobileEffectServices.playerFirstPerson();
    if (m_tonerAlpha != 0 && !(mode == 16 && firstPerson)) {
        m_tonerAlpha = 255;
        return;
    }
    // From the driver's seat the film fades to let the road through.
    if (mode == 16 && GetLocalPlayerVehicle() == this && m_tonerAlpha >= 151)
        m_tonerAlpha = static_cast<uint8_t>(static_cast<float>(m_tonerAlpha) - 0.5f * CTimer::GetTimeStep());
}

// 3. Wheel spin ----------------------------------------------------------------------

void CAutomobile::UpdateWheelSpin()
{
    const CVehicleModelInfo* info = nullptr;
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        info = static_cast<const CVehicleModelInfo*>(base);
    if (!info)
        return;
    const bool rotor = PreRenderIsRotorCar(*this);
    for (int32_t i = 0; i < kCarWheels; ++i) {
        const bool front = i == 0 || i == 2;
        if (m_wheelContactTimer[i] <= 0.0f || (!front && rotor))
            continue;
        CVector d = m_matrix.up;
        if (front) {
            // Front wheels roll along the steered direction: a steer angle of 0 gives plain
            // forward, and a positive one turns it towards the car's left.
            const CVector local(-std::sin(m_steerAngle), std::cos(m_steerAngle), 0.0f);
            d = m_matrix.right * local.x + m_matrix.up * local.y;
        }
        // The speed is taken at the contact point, not the car's centre, so in a turn the outer
        // wheels spin faster than the inner ones.
        const CVector v = GetSpeed(m_wheelContacts[i].point - m_matrix.position);
        // The model info stores wheel scale as a diameter, so 0.7 gives a radius of 0.35.
        const float radius = (front ? info->m_wheelScale : info->m_wheelScale2) * 0.5f;
        const float step = CVehicle::GetWheelSpinStep(m_wheelState[i], d, v, radius);
        m_wheelSpeed[i] = step;
        m_wheelRotation[i] += step;
    }
}

// 4. The pre-render step ------------------------------------------------------------

void CAutomobile::PreRender()
{
    // Moving parts of the special models.
    if (m_modelIndex == 432) {
        // The turret turns on one frame and the gun tilts on another. Model 407 below has a single
        // frame that does both.
        PreRenderPoseFrame(m_frames[CAR_MISC_A], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, m_turretAngle);
        PreRenderPoseFrame(m_frames[CAR_MISC_B], 1.0f, 1.0f, 1.0f, m_gunElevation, 0.0f, 0.0f);
    } else if (m_modelIndex == 407) {
        PreRenderPoseFrame(m_frames[CAR_MISC_A], 1.0f, 1.0f, 1.0f, m_gunElevation, 0.0f, m_turretAngle);
    } else if (m_modelIndex == 441 && gAutomobileEffectServices.registerAntenna) {
        gAutomobileEffectServices.registerAntenna(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this)),
                                                  m_matrix.at,
                                                  MultiplyMatrixVector(m_matrix, CVector(0.218f, -0.444f, 0.391f)),
                                                  1.0f);
    }

    UpdateSirenLights();

    const float forwardSpeed = 180.0f * DotProduct(m_moveSpeed, m_matrix.up);
    AddWheelEffects(forwardSpeed);
    AddRainOnBody(forwardSpeed);
    AddDamageSmoke();
    AddExhaust();
    UpdateSirenLights();

    // Lights: tank, remote-controlled car, plane and helicopters have none of their own.
    if (m_modelIndex != 432 && m_modelIndex != 441 && m_modelIndex != 464 && GetVehicleKind() != VEHICLE_KIND_HELI)
        UpdateVehicleLights();
    AddNeonAndShadow();
    DoSunGlare();
    UpdateTurnLights();
    UpdateTonerAlpha();
    // Must come before the rotor frames are posed further down, which read the angles it advances.
    if (PreRenderIsRotorCar(*this))
        UpdateRotors();

    UpdateWheelSpin();

    const CVehicleModelInfo* info = nullptr;
    if (const CBaseModelInfo* base = CModelInfo::GetModelInfo(m_modelIndex); base && base->m_type == MITYPE_VEHICLE)
        info = static_cast<const CVehicleModelInfo*>(base);
    if (!info)
        return;
    const float F = info->m_wheelScale;
    const float R = info->m_wheelScale2;
    const bool noWheelModel = info->m_wheelModelId == -1;
    // A wheel size of zero or less means that none was set, so the default is used.
    const float s = m_wheelSize > 0.0f ? m_wheelSize : m_wheelSizeDefault;
    const auto burst = [this](int32_t wheel) { return m_damage.GetWheelStatus(wheel) == 1; };
    // A burst wheel swings up to 0.3 radians either way in its steering angle, once per turn of
    // the wheel, because the sine is taken of its own rotation.
    const auto wobble = [&](int32_t wheel) { return burst(wheel) ? 0.3f * std::sin(m_wheelRotation[wheel]) : 0.0f; };

    // A pair of wheel frames of one axle: right (frame of wheel r) then left.
    const auto poseAxle = [&](int32_t axle, int32_t rightNode, int32_t rightWheel, int32_t leftNode,
                              int32_t leftWheel, float sx, float sy, float sz, float steer) {
        // A stored width of 0 means unset and is read as 1; otherwise the wheel would be scaled
        // flat.
        const float width = m_wheelWidth[axle] != 0.0f ? m_wheelWidth[axle] : 1.0f;
        const float applied = m_appliedWheelOffset[axle];
        const float offset = m_wheelOffset[axle];
        const struct
        {
            int32_t node, wheel;
            float sign;
        } sides[] = {{rightNode, rightWheel, 1.0f}, {leftNode, leftWheel, -1.0f}};
        for (const auto& side : sides) {
            rw::Frame* frame = m_frames[side.node];
            if (!frame)
                continue;
            CMatrix m(RwFrameGetMatrix(frame), false);
            CVector pos = m.position;
            // The frame keeps its x position between frames, so only the change since the last
            // applied offset is added. Setting an offset of 0.1 moves the wheel by 0.1 once;
            // adding the full offset each frame would make it drift away.
            pos.x += side.sign * (offset - applied);
            pos.z = m_wheelPosition[side.wheel];
            m.SetScaleXYZ(sx * width, sy, sz);
            const float angle = m_wheelRotation[side.wheel];
            if (side.sign > 0.0f)
                m.Rotate(angle, 0.0f, steer + wobble(side.wheel));
            else
                m.Rotate(-angle, 0.0f, steer + kPreRenderPi + wobble(side.wheel));
            m.RotateY(side.sign * m_wheelCamber[axle]);
            m.position = pos;
            m.UpdateRW();
            RwFrameUpdateObjects(frame);
        }
        // Recorded after both sides have moved; doing it inside the loop would leave the left
        // wheel without its share.
        m_appliedWheelOffset[axle] = offset;
    };

    // Rear wheels, for every car.
    if (noWheelModel)
        poseAxle(1, CAR_WHEEL_RB, 3, CAR_WHEEL_LB, 1, R / 0.7f, s * R / F, s * R / F, 0.0f);
    else
        poseAxle(1, CAR_WHEEL_RB, 3, CAR_WHEEL_LB, 1, F, F, F, 0.0f);

    // Middle wheels of the six-wheelers.
    if (rw::Frame* frame = m_frames[CAR_WHEEL_RM]) {
        CVector pos = CMatrix(RwFrameGetMatrix(frame), false).position;
        // These wheels have no suspension value of their own, so they take the height and spin of
        // the rear wheel on the same side.
        pos.z = m_wheelPosition[3];
        PreRenderPoseFrame(frame, 1.0f, 1.0f, 1.0f, m_wheelRotation[3], 0.0f, wobble(3), &pos);
    }
    if (rw::Frame* frame = m_frames[CAR_WHEEL_LM]) {
        CVector pos = CMatrix(RwFrameGetMatrix(frame), false).position;
        pos.z = m_wheelPosition[1];
        PreRenderPoseFrame(frame, 1.0f, 1.0f, 1.0f, -m_wheelRotation[1], 0.0f, kPreRenderPi + wobble(1), &pos);
    }

    if (PreRenderIsRotorCar(*this)) {
        const float A = m_wheelRotation[1];
        const float B = m_wheelRotation[3];
        // Rotor models reuse the car's body nodes: two counter-turning frames spin about the
        // vertical axis with the main angle, and two about the sideways axis with the tail angle.
        // This is also why the door code in the last branch must not run for them.
        PreRenderPoseFrame(m_frames[CAR_BONNET], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, A);
        PreRenderPoseFrame(m_frames[CAR_WINDSCREEN], 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, -A);
        PreRenderPoseFrame(m_frames[CAR_BOOT], 1.0f, 1.0f, 1.0f, B, 0.0f, 0.0f);
        PreRenderPoseFrame(m_frames[CAR_BUMP_REAR], 1.0f, 1.0f, 1.0f, -B, 0.0f, 0.0f);
    } else if (m_modelIndex == 432) {
        // The tank's six wheels turn with the four it drives on.
        const struct
        {
            int32_t node, wheel;
            bool left;
        } tracks[] = {{CAR_WHEEL_RB, 3, false}, {CAR_WHEEL_LB, 1, true}, {CAR_WHEEL_RM, 2, false},
                      {CAR_WHEEL_LM, 0, true},  {CAR_WHEEL_RF, 2, false}, {CAR_WHEEL_LF, 0, true}};
        // Runs after the general rear and middle wheel code, so for the tank these absolute poses
        // replace the ones set above. The middle and front frames on each side share one driven
        // wheel's height and spin.
        for (const auto& t : tracks) {
            rw::Frame* frame = m_frames[t.node];
            if (!frame)
                continue;
            CVector pos = CMatrix(RwFrameGetMatrix(frame), false).position;
            pos.z = m_wheelPosition[t.wheel];
            const float angle = m_wheelRotation[t.wheel];
            PreRenderPoseFrame(frame, F, F, F, t.left ? -angle : angle, 0.0f, t.left ? kPreRenderPi : 0.0f, &pos);
        }
    } else {
        // Without a separate wheel model the size comes from the wheel size setting, with the
        // width divided by 0.7: a scale of 0.7 gives width 1 and 0.84 gives 1.2. With a wheel
        // model the info's scale is used in all directions.
        if (noWheelModel)
            poseAxle(0, CAR_WHEEL_RF, 2, CAR_WHEEL_LF, 0, F / 0.7f, s, s, m_steerAngle);
        else
            poseAxle(0, CAR_WHEEL_RF, 2, CAR_WHEEL_LF, 0, F, F, F, m_steerAngle);
        // Loose doors, bonnet and boot swing with the car's motion.
        ProcessSwingingDoor(CAR_DOOR_LF, 2);
        // The second argument is the door's index in the damage record, where the bonnet is 0, as
        // the smoke code also assumes. Node and index must stay paired, or a door would swing by
        // the state of another.
        ProcessSwingingDoor(CAR_DOOR_RF, 3);
        ProcessSwingingDoor(CAR_DOOR_LR, 4);
        ProcessSwingingDoor(CAR_DOOR_RR, 5);
        ProcessSwingingDoor(CAR_BONNET, 0);
        ProcessSwingingDoor(CAR_BOOT, 1);
    }
}
