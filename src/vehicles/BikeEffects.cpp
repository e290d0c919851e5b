// What a bike shows of itself before its draw: the rear tyre's marks and smoke, the lights
// with their coronas, beams and pools, what the wheels throw up, engine smoke, the ground
// shadow and the exhaust. Everything goes through the effect hooks of the cars
// (gAutomobileEffectServices); a missing hook shows nothing.

#include <algorithm>
#include <cmath>

#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/ColModel.h"
#include "streaming/SurfaceTable.h"

namespace {

// The size the bike's coronas are given per unit of their light's strength.
constexpr float kBikeLightIntensity = 0.015f;

// Takes the low 16 bits over 65535, so both 0 and 1 can come out.
float BikeRandom() { return static_cast<float>(GetRandomNumber() & 0xFFFF) / 65535.0f; }

// The colour comes before the lifetime here but after it in the hook, so the call below swaps the
// two. Zeros are passed on as they are when a caller leaves size, colour or lifetime out.
void BikeParticle(int32_t type, const CVector& position, const CVector& velocity, float size = 0.0f,
                  uint32_t colour = 0, uint32_t lifeMs = 0)
{
    if (gAutomobileEffectServices.addParticle)
        gAutomobileEffectServices.addParticle(type, position, velocity, size, 0, lifeMs, colour);
}

// Returns null unless the index yields a model of the vehicle type, which is what makes the
// downcast valid. Callers must test the result before reading dummy positions.
const CVehicleModelInfo* BikeModel(int32_t modelIndex)
{
    const CBaseModelInfo* base = CModelInfo::GetModelInfo(modelIndex);
    return base && base->m_type == MITYPE_VEHICLE ? static_cast<const CVehicleModelInfo*>(base) : nullptr;
}

bool BikeLooseSurface(uint8_t surface) { return surface == 2 || surface == 4 || surface == 18 || surface == 33; }

}  // namespace

void CBike::AddRearTyreMarks()
{
    const CColModel* col = GetColModel();
    if (!col || !col->lines || col->numLines < kBikeLines)
        return;
    CVector at = m_wheelContacts[3].point;
    if (m_rearOnGround[1] && m_wheelContactTimer[2] > 0.0f)
        at = (at + m_wheelContacts[2].point) * 0.5f;
    // The body stays upright while the lean is only drawn, so the contact is moved sideways to sit
    // under the drawn tyre. With a lean of 0.5 and a box bottom of -0.6 the shift is 0.479 * 0.8 *
    // -0.6 = -0.23 along the right axis.
    at += m_matrix.right * (std::sin(m_leanAngle) * 0.8f * col->boundingBox.min.z);
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const uintptr_t id = reinterpret_cast<uintptr_t>(this) + 1;
    const CVector& forward = m_matrix.up;
    const CVector shift = m_matrix.right * (std::sin(m_leanAngle) * 0.8f * col->boundingBox.min.z);
    uint8_t noBlood = 0;
    if (m_wheelState[1] != 0 && m_wheelContacts[3].surfaceB != 19 && m_wheelContactTimer[3] > 0.0f) {
        BikeParticle(68, at + CVector(0.0f, 0.0f, 0.25f), CVector(), 0.2f);
        if (fx.extendSkidMark)
            fx.extendSkidMark(id, at, forward.x, forward.y, m_wheelSurfaceFx[1], &noBlood);
        const int32_t group = CSurfaceTable::GetSurfaceGroup(m_wheelContacts[3].surfaceB);
        // State 1 on surface groups 1 and 2 adds two more puffs at the same spot, one still and
        // one rising.
        if (m_wheelState[1] == 1 && (group == 1 || group == 2)) {
            BikeParticle(69, at + CVector(0.0f, 0.0f, 0.25f), CVector());
            BikeParticle(69, at + CVector(0.0f, 0.0f, 0.25f), CVector(0.0f, 0.0f, 0.05f));
        }
    } else if (m_wheelMarkFlags[3] && fx.extendSkidMark) {
        const CVector sand = m_wheelContacts[3].point + shift;
        fx.extendSkidMark(id, sand, forward.x, forward.y, m_wheelSurfaceFx[1], &noBlood);
    }
}

void CBike::ProcessBikeLights()
{
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CVehicleModelInfo* info = BikeModel(m_modelIndex);
    if (!info || !m_handling)
        return;
    const uint8_t status = GetStatus();
    // Both 0 and 0xFFFF count as a silent alarm; the horn code in ProcessControl reads the timer
    // the same way.
    const bool alarm = m_alarmTimer != 0 && m_alarmTimer != 0xFFFF && status != VEHICLE_STATUS_WRECKED;
    // This bit flips every 256 ms, so head and tail light take turns. At 300 ms it is set and the
    // head is lit; at 600 ms it is clear and the tail is lit.
    const bool headHalf = (CTimer::GetTimeInMilliseconds() & 0x100) != 0;
    const bool flashing = alarm;
    const bool headOff = alarm && !headHalf;  // the other lights' half
    const bool tailOff = alarm && headHalf;
    m_lightFlags = 0;
    // The low 32 bits of the address tell bikes apart, and small offsets (0, 6, 14, 22, 25) tell
    // the lights of one bike apart.
    const uint32_t key = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    const CVector camera = fx.cameraPosition ? fx.cameraPosition() : m_matrix.position;
    const CVector& forward = m_matrix.up;
    CVector toBike = m_matrix.position - camera;
    const float distance = toBike.Magnitude();
    // Without a camera hook the camera falls on the bike itself and the distance is 0; the fixed
    // direction avoids dividing by it.
    toBike = distance > 0.0f ? toBike * (1.0f / distance) : CVector(0.0f, 1.0f, 0.0f);
    // Cosine between the bike's heading and the line of sight: -1 with the camera straight ahead
    // looking at the headlight, +1 with it straight behind looking at the tail.
    const float c = DotProduct(forward, toBike);
    // Takes the full id, key included, whereas the corona helper below adds the key itself.
    // Passing a bare offset here would address another corona.
    const auto move = [&](uint32_t id, const CVector& at) {
        if (fx.updateCoronaPosition)
            fx.updateCoronaPosition(id, at);
    };
    const auto corona = [&](uint32_t id, uint8_t r, uint8_t g, uint8_t b, const CVector& at, float size,
                            float drawDistance, int32_t texture) {
        if (!fx.registerCorona)
            return;
        CAutomobileCorona k;
        k.id = key + id;
        k.r = r;
        k.g = g;
        k.b = b;
        k.position = at;
        k.size = size;
        k.drawDistance = drawDistance;
        k.secondSize = 0.3f;
        k.texture = texture;
        k.flags[0] = 1;
        fx.registerCorona(this, k);
    };
    const auto beam = [&](uint8_t type, uint8_t r, uint8_t g, uint8_t b, const CVector& at) {
        if (fx.addBrightLight)
            fx.addBrightLight(type, r, g, b, at, m_matrix.at, m_matrix.right, forward);
    };
    const bool braking = m_brakePedal > 0.0f;

    if (GetFlag(VEHICLE_FLAG_LIGHTS_ON) || flashing) {
        const CMatrix& lean = GetLeanMatrix();
        CVector head = info->m_dummyPositions[0];
        // On this model the lamp turns with the fork, so its position is rotated about the upright
        // axis. A steer of 0.35 takes (0, 0.8) to about (-0.27, 0.75).
        if (m_modelIndex == 152) {
            const float s = std::sin(m_frontWheelSteer), k = std::cos(m_frontWheelSteer);
            head = CVector(head.x * k - head.y * s, head.x * s + head.y * k, head.z);
        }
        // The lean matrix is used and not the body's own, so the light stays on the bike as it is
        // drawn.
        const CVector H = MultiplyMatrixVector(lean, head);
        if (c < 0.0f) {
            const bool xenon = (m_handling->m_handlingFlags >> 22) & 1u;
            // The extra glare needs a camera nearer than 30 and within about 14 degrees of
            // straight ahead (cosine 0.97).
            if (distance < 30.0f && c < -0.97f && !headOff) {
                if (xenon)
                    corona(6, 150, 150, 195, H, kBikeLightIntensity * 45.0f, 150.0f, 4);
                else
                    corona(6, 160, 160, 140, H, kBikeLightIntensity * 45.0f, 150.0f, 4);
            }
            // Brightness climbs from 0.3 seen from the side to 0.8 head-on. Head-on, the plain
            // colour 210, 210, 195 becomes 168, 168, 156.
            const float g = 0.3f - 0.5f * c;
            const bool blueish = (m_handling->m_modelFlags >> 6) & 1u;
            const auto channel = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)); };
            // In the dark half of the alarm flash the corona is still registered under its id, but
            // in black.
            if (headOff)
                corona(0, 0, 0, 0, H, kBikeLightIntensity * 50.0f, 150.0f, 1);
            else
                corona(0, channel(g * (blueish ? 190.0f : 210.0f)), channel(g * (blueish ? 190.0f : 210.0f)),
                       channel(g * (blueish ? 255.0f : 195.0f)), H, kBikeLightIntensity * 50.0f, 150.0f, 1);
        } else {
            move(key + 0, H);
        }
        m_lightFlags |= 1;
        if (!headOff)
            beam(static_cast<uint8_t>(m_handling->m_frontLights + 4), 255, 255, 255, H);
        const CVector T = MultiplyMatrixVector(lean, info->m_dummyPositions[1]);
        if (c > 0.0f && m_gasPedal >= 0.0f)
            corona(14, tailOff ? 0 : (braking ? 153 : 102), 0, 0, T, braking ? 0.6f : 0.3f, 50.0f, 4);
        else
            move(key + 14, T);
        if (!tailOff)
            beam(static_cast<uint8_t>(m_handling->m_rearLights + 8), 255, 0, 0, T);
        // The pools on the ground are left out while the alarm flashes. The heading is flattened
        // first so that they lie level; for a heading of (0, 1) the headlight pool's axes are (0,
        // 7) and (3.5, 0), centred 6 ahead.
        if (!flashing && fx.storeLightShadow) {
            CVector f(forward.x, forward.y, 0.0f);
            f.Normalise();
            const CVector base = m_matrix.position + CVector(0.0f, 0.0f, 2.0f);
            fx.storeLightShadow(this, key + 22, base + f * 6.0f, 7.0f * f.x, 7.0f * f.y, 3.5f * f.y, -3.5f * f.x, 45,
                                45, 45, "headlight");
            fx.storeLightShadow(this, key + 25, base - f * 1.5f, 3.0f, 0.0f, 0.0f, -3.0f, 35, 0, 0, "shad_exp");
        }
        if (GetLocalPlayerVehicle() == this && fx.addPointLight) {
            fx.addPointLight(m_matrix.position, 20.0f, 0.4f, 0.4f, 0.4f);
            fx.addPointLight(m_matrix.position - forward * 4.0f, braking ? 10.0f : 7.0f, braking ? 1.0f : 0.6f, 0.0f,
                             0.0f);
        }
        return;
    }
    if (status == VEHICLE_STATUS_ABANDONED || status == VEHICLE_STATUS_WRECKED)
        return;
    const CVector T = MultiplyMatrixVector(GetLeanMatrix(), info->m_dummyPositions[1]);
    // With the lights off the tail glows just for braking or negative gas, and its corona needs
    // the camera behind. Otherwise the corona's position alone is kept up to date.
    if ((braking || m_gasPedal < 0.0f) && c > 0.0f) {
        corona(14, 120, 0, 0, T, 0.6f, 50.0f, 4);
        beam(static_cast<uint8_t>(m_handling->m_rearLights + 8), 255, 0, 0, T);
    } else {
        move(key + 14, T);
    }
}

void CBike::AddWheelParticles(const CColPoint& contact, bool slow)
{
    const CVector& v = m_moveSpeed;
    // Each clod starts 0.01 to 0.04 above the contact, measures 0.02 to 0.04 and flies against the
    // motion at a twentieth of the bike's speed.
    const auto clods = [&](int32_t count, uint32_t colour) {
        for (int32_t n = 0; n < count; ++n)
            BikeParticle(3, contact.point + CVector(0.0f, 0.0f, 0.01f + 0.03f * BikeRandom()), v * -0.05f,
                         0.02f + 0.02f * BikeRandom(), colour);
    };
    switch (contact.surfaceB) {
    case 2: clods(4, 0x081808FFu); break;
    case 4: clods(4, 0x402010FFu); break;
    case 3: clods(4, 0x404040FFu); break;
    case 18:
    case 33:
        if (!CTimer::GetIsPaused() && (CTimer::GetFrameCounter() & 1))
            break;
        // The puff follows the bike at three quarters of its speed and grows with it: at a speed
        // of 0.5 its size is 0.4.
        BikeParticle(4, contact.point + CVector(0.0f, 0.0f, 0.035f + 0.02f * BikeRandom()), v * 0.75f,
                     0.8f * v.Magnitude(), 0xAAA58CFFu);
        break;
    default:
        if (slow && CWeather::Wetness > 0.01f)
            BikeParticle(39, contact.point + CVector(0.0f, 0.0f, 0.5f),
                         CVector(0.0f, 0.0f, 0.005f + 0.035f * BikeRandom()), 0.1f + 0.4f * BikeRandom(), 0x30304000u);
        break;
    }
}

// Reads last step's ratios because ProcessControl ends by copying them there and setting the
// current ones to 1, which would look like a bike in the air.
void CBike::AddWheelEffects()
{
    const float forwardSpeed = DotProduct(m_moveSpeed, m_matrix.up) * 180.0f;
    const float speedSq = m_moveSpeed.MagnitudeSqr();
    for (int32_t w = 0; w < kBikeWheels; ++w) {
        // The odd line of the wheel is preferred: 1 before 0 in front, 3 before 2 at the rear.
        const int32_t line = 2 * w + 1;
        if (m_prevWheelRatio[line] >= 1.0f && m_prevWheelRatio[line - 1] >= 1.0f)
            continue;  // not touching last frame
        const CColPoint& contact = m_prevWheelRatio[line] < 1.0f ? m_wheelContacts[line] : m_wheelContacts[line - 1];
        if (m_tyreStatus[w] == 1 && speedSq > 0.010000001f && !BikeLooseSurface(contact.surfaceB)) {
            CVector along(m_moveSpeed.x * 0.25f, m_moveSpeed.y * 0.25f, 0.0f);
            // A burst tyre on hard ground gives one spark above a speed of 0.1, two above 0.2 and
            // four above 0.4. A speed of 0.3 squares to 0.09 and gives two.
            const int32_t sparks = 1 + (speedSq > 0.04f ? 1 : 0) + (speedSq > 0.16f ? 2 : 0);
            for (int32_t n = 0; n < sparks; ++n)
                BikeParticle(1, contact.point, along);
        } else if ((forwardSpeed > 0.2f || m_wheelState[w] == 1) && BikeLooseSurface(contact.surfaceB)) {
            AddWheelParticles(contact, std::fabs(forwardSpeed) < 90.0f);
        }
    }
}

// Smokes between health 250 and 650, with the particle type and rhythm set by the band. Under 250
// nothing is added here, as ProcessControl then counts down to the explosion.
void CBike::AddDamageSmoke()
{
    const float h = m_health;
    if (h >= 650.0f || h < 250.0f)
        return;
    // The seed shifts the rhythm from bike to bike so that they do not all puff in the same frame.
    // Bikes other than the local player's are limited to even phases.
    const uint32_t phase = CTimer::GetFrameCounter() + m_randomSeed;
    if (GetLocalPlayerVehicle() != this && phase % 2 != 0)
        return;
    const CVehicleModelInfo* info = BikeModel(m_modelIndex);
    if (!info)
        return;
    const CMatrix& lean = GetLeanMatrix();
    const CVector at = MultiplyMatrixVector(lean, info->m_dummyPositions[0] - CVector(0.0f, 0.0f, 0.4f));
    const CVector v = m_moveSpeed * 0.5f;
    const CVector& up = lean.at;
    if (h < 320.0f) {
        BikeParticle(58, at, v * 0.2f + up * 0.02f);
    } else if (h < 390.0f) {
        if (phase % 4 == 0)
            BikeParticle(33, at, v * 0.3f);
        BikeParticle(57, at, v * 0.3f + up * 0.04f);
    } else if (h < 460.0f) {
        // Smoke comes in four bursts over 256 frames, of 16, 31, 16 and 36 phases, with gaps
        // between them.
        const uint32_t p = phase % 256;
        if ((p >= 10 && p <= 25) || (p >= 70 && p <= 100) || (p >= 160 && p <= 175) || (p >= 200 && p <= 235))
            BikeParticle(33, at, v, 0.1f, 0, 1000);
    } else if (phase % 4 == 0) {
        BikeParticle(33, at, v + up * 0.06f);
    }
}

void CBike::AddExhaust()
{
    const CVehicleModelInfo* info = BikeModel(m_modelIndex);
    if (!info || !m_handling || !GetFlag(VEHICLE_FLAG_ENGINE_ON) || ((m_handling->m_handlingFlags >> 12) & 1u))
        return;
    const float s = 180.0f * DotProduct(m_moveSpeed, m_matrix.up);
    if (std::fabs(s) >= 130.0f)
        return;
    const CVector e = info->m_dummyPositions[6];
    // An exhaust position of exactly zero is read as a model without one.
    if (e.x == 0.0f && e.y == 0.0f && e.z == 0.0f)
        return;
    CVector velocity = m_moveSpeed;
    // Nearly at rest the bike's own speed would leave the smoke hanging, so it is blown backwards
    // at 0.03 to 0.06, opposite to where the front wheel points.
    if (std::fabs(s) < 10.0f) {
        const CVector d =
            Multiply3x3(m_matrix, CVector(-std::sin(m_frontWheelSteer), std::cos(m_frontWheelSteer), 0.0f));
        velocity = d * (-0.06f + 0.03f * BikeRandom());
    }
    const bool twin = !((m_handling->m_handlingFlags >> 13) & 1u);
    const CVector p1 = MultiplyMatrixVector(m_matrix, e);
    // The second pipe mirrors the first across the bike's middle; it is used unless handling bit
    // 13 is set.
    const CVector p2 = MultiplyMatrixVector(m_matrix, CVector(-e.x, e.y, e.z));
    // The chance of a puff grows with the gas. With none the random part must exceed about 0.41,
    // so some 59 percent of calls smoke; at full gas the product is at least 2.1 and each call
    // does.
    if ((1.0f + 2.0f * BikeRandom()) * (m_gasPedal + 1.1f) > 2.0f) {
        BikeParticle(67, p1, velocity);
        if (twin)
            BikeParticle(67, p2, velocity);
    }
    if (GetStatus() != VEHICLE_STATUS_PLAYER || CTimer::GetFrameCounter() % 4 != 0 || CTimer::GetIsPaused())
        return;
    const CAutomobileEffectServices& fx = gAutomobileEffectServices;
    const CVector camera = fx.cameraPosition ? fx.cameraPosition() : m_matrix.position;
    const int32_t look = fx.cameraLookDirection ? fx.cameraLookDirection() : 0;
    const bool behind = DotProduct(m_matrix.position - camera, m_matrix.up) > 0.0f;
    if (behind || look == 1 || look == 2) {
        CVector mid = twin ? (p1 + p2) * 0.5f : p1;
        if (look == 1 || look == 2)
            mid -= m_matrix.up * 0.2f;
        BikeParticle(81, mid, CVector());
    }
}
