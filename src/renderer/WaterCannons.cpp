// Water jets (WaterCannons.h): their points' flight, the fires they douse, the server
// objects they hit and the ribbon they are drawn as.

#include "src/renderer/WaterCannons.h"

#include <algorithm>

#include "netgame/NetGame.h"
#include "netgame/NetLocalPlayer.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/core/FireManager.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/peds/PlayerPed.h"
#include "src/renderer/WaterLevel.h"
#include "src/rw/RwHelper.h"
#include "src/vehicles/Automobile.h"
#include "src/world/Entity.h"

CWaterCannon CWaterCannons::ms_cannons[CWaterCannons::kCannons];

namespace {

constexpr uint32_t kCannonStartMs = 150;
constexpr float kCannonFireRadius = 4.0f;
constexpr float kCannonHitRange = 5.0f;
constexpr uint32_t kCannonReportGapMs = 501;
// Each quad from both sides.
RwImVertexIndex gCannonIndices[12] = {0, 1, 2, 1, 3, 2, 0, 2, 1, 1, 2, 3};
// Texture coordinates, and faint water blends rather than vanishing.
constexpr RwUInt32 kCannonBatchFlags = 1 | 2;

// Both report variables are shared by all jets. The flag tells "nothing sent yet" apart from a
// report sent at time 0.
uint32_t gCannonLastReport = 0;
bool gCannonReported = false;

void* CannonState(uintptr_t value) { return reinterpret_cast<void*>(value); }

// The car's address serves only as the key that ties a jet to its vehicle.
void CannonFromCar(CAutomobile* car, const CVector& nozzle, const CVector& velocity)
{
    CWaterCannons::UpdateOne(reinterpret_cast<uintptr_t>(car), nozzle, velocity);
}

}  // namespace

// Clears only the flags; old positions and velocities stay behind, so every reader must test
// active first. The owner is left for the caller to set.
void CWaterCannon::Reset(uint32_t now)
{
    writeIndex = 0;
    creationTime = now;
    for (uint8_t& a : active)
        a = 0;
}

bool CWaterCannon::AnyActive() const
{
    for (uint8_t a : active)
        if (a)
            return true;
    return false;
}

// Order matters: the ring moves on, the points fly, then fires and objects are tested at the new
// positions, and last the jet is freed if nothing is left.
void CWaterCannon::UpdateFrame(int32_t slot)
{
    const float s = CTimer::GetTimeStep();
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // For the first 150 ms the index stands still and new water overwrites the same point. After
    // that each frame takes the next slot (31 wraps to 0) and drops the oldest point in it.
    // UpdateOne refills the slot while the vehicle fires; once it stops, the trail empties one
    // slot a frame.
    if (now > creationTime + kCannonStartMs) {
        writeIndex = static_cast<int16_t>((writeIndex + 1) % kPoints);
        active[writeIndex] = 0;
    }
    for (int32_t i = 0; i < kPoints; ++i) {
        if (!active[i])
            continue;
        // Gravity changes the velocity before the move, so it already counts in this step: a time
        // step of 2 takes 0.018 off z.
        velocities[i].z -= 0.009f * s;
        positions[i] += velocities[i] * s;
    }
    // The first point whose call returns true ends the search for this frame.
    for (int32_t i = 0; i < kPoints; ++i) {
        if (active[i] &&
            Fires_DouseAtPoint(&gFireManager, positions[i].x, positions[i].y, positions[i].z, kCannonFireRadius))
            break;
    }
    // The slot number staggers the jets: slot 0 tests on frames 0, 4, 8 and slot 1 on frames 3, 7,
    // 11, so no two jets search the object pool in the same frame.
    if ((CTimer::GetFrameCounter() + uint32_t(slot)) % 4 == 0)
        HitNetObjects();
    // The slot stays taken until its last point is gone, so water already in the air flies on
    // after the vehicle stops firing.
    if (!AnyActive())
        owner = 0;
}

void CWaterCannon::HitNetObjects()
{
    CPlayerPed* ped = GetLocalPlayerPed();
    if (!ped || !ped->m_inVehicle || !ped->m_vehicle || ped->m_vehicle->m_driver != ped ||
        reinterpret_cast<uintptr_t>(ped->m_vehicle) != owner)
        return;
    if (!pNetGame || !pNetGame->GetObjectPool() || !pNetGame->GetPlayerPool())
        return;
    // The box starts inside out. With no active point it stays so and no object can pass the test
    // below.
    CVector low(10000.0f, 10000.0f, 10000.0f), high(-10000.0f, -10000.0f, -10000.0f);
    for (int32_t i = 0; i < kPoints; ++i) {
        if (!active[i])
            continue;
        const CVector& p = positions[i];
        low = CVector(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = CVector(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    CNetObjectPool& objects = *pNetGame->GetObjectPool();
    for (uint32_t id = 0; id < 1000; ++id) {
        CEntity* object = objects.GetAt(id);
        if (!object)
            continue;
        const CVector& at = object->GetPosition();
        // A cheap test on the object's position before the distance to each point. It is strict,
        // so a lone point, whose box has no size, hits nothing.
        if (!(at.x > low.x && at.x < high.x && at.y > low.y && at.y < high.y && at.z > low.z && at.z < high.z))
            continue;
        for (int32_t i = 0; i < kPoints; ++i) {
            if (!active[i] || (positions[i] - at).Magnitude() >= kCannonHitRange)
                continue;
            const uint32_t now = CTimer::GetTimeInMilliseconds();
            // Returns instead of trying the next object, because the gap holds for all of them. A
            // report at 1000 ms blocks others until 1501 ms; a clock that has gone back counts as
            // a gap that has passed.
            if (gCannonReported && now >= gCannonLastReport && now - gCannonLastReport < kCannonReportGapMs)
                return;
            pNetGame->GetPlayerPool()->GetLocalPlayer()->SendShotSync(*pNetGame, object, CVector(0.0f, 0.0f, 0.0f),
                                                                      nullptr, CWaterCannons::kShotWeapon);
            gCannonLastReport = now;
            gCannonReported = true;
            // One report per call: the lowest id in reach wins.
            return;
        }
    }
}

void CWaterCannon::Render() const
{
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, CannonState(0));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, CannonState(1));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, CannonState(1));
    rw::Texture* water = CWaterLevel::ms_waterTexture;
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, water ? water->raster : nullptr);
    // Each quad is listed with both windings: culling keeps one, so it blends once.
    RwRenderStateSet(rwRENDERSTATECULLMODE, CannonState(rwCULLMODECULLBACK));
    // One random texture row for the whole ribbon, drawn anew for each call, makes the water
    // flicker along its length.
    const float v = float(GetRandomNumber() & 0xFF) / 256.0f;
    // Walks from the newest point c to the one before it, d. Adding kPoints - 1 steps back without
    // a negative remainder: 0 leads to 31.
    int32_t c = writeIndex;
    int32_t d = (c + kPoints - 1) % kPoints;
    bool sideKnown = false;
    CVector side(0.0f, 0.0f, 0.0f);
    // 32 points make 31 pairs; one more would join the oldest point to the newest.
    for (int32_t age = 0; age < kPoints - 1; ++age) {
        if (active[c] && active[d]) {
            // The sideways direction comes from the newest live pair and serves the whole ribbon,
            // so neighbouring quads share their edges' direction.
            if (!sideKnown) {
                side = CrossProduct(positions[d] - positions[c], gCamera.GetForward());
                side.Normalise();
                side *= 0.05f;
                sideKnown = true;
            }
            // Half the width is 0.05 times w: 0.05 at age 0, 4.55 at age 30 (27000 / 300 + 1 =
            // 91).
            const float w = float(age * age * age) / 300.0f + 1.0f;
            const float f = float(age) / 32.0f;
            // Fades with the square of the age: 255 at age 0, 30 at age 30. Age stays below 32, so
            // the value cannot go negative.
            const uint8_t g = static_cast<uint8_t>((1.0f - f * f) * 255.0f);
            const CVector offset = side * w;
            const CVector corners[4] = {positions[c] - offset, positions[c] + offset, positions[d] - offset,
                                        positions[d] + offset};
            RwIm3DVertex vertices[4];
            for (int32_t k = 0; k < 4; ++k) {
                RwIm3DVertexSetPos(&vertices[k], corners[k].x, corners[k].y, corners[k].z);
                RwIm3DVertexSetRGBA(&vertices[k], g, g, g, g);
                RwIm3DVertexSetU(&vertices[k], float(k & 1));
                RwIm3DVertexSetV(&vertices[k], v);
            }
            // The corners are already in world space, so no matrix is given. RwIm3DEnd belongs
            // only to a transform that succeeded.
            if (RwIm3DTransform(vertices, 4, nullptr, kCannonBatchFlags)) {
                RwIm3DRenderIndexedPrimitive(rwPRIMTYPETRILIST, gCannonIndices, 12);
                RwIm3DEnd();
            }
        }
        c = d;
        d = (d + kPoints - 1) % kPoints;
    }
    RwRenderStateSet(rwRENDERSTATECULLMODE, CannonState(rwCULLMODECULLNONE));
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, CannonState(1));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, CannonState(0));
    RwRenderStateSet(rwRENDERSTATEFOGENABLE, CannonState(0));
}

void CWaterCannons::Initialise()
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CWaterCannon& cannon : ms_cannons) {
        cannon.owner = 0;
        cannon.Reset(now);
    }
    gCannonLastReport = 0;
    gCannonReported = false;
    gAutomobileEffectServices.waterCannon = CannonFromCar;
}

void CWaterCannons::Shutdown()
{
    // Clears the hook only while it is still this one, so a handler installed by someone else
    // survives.
    if (gAutomobileEffectServices.waterCannon == CannonFromCar)
        gAutomobileEffectServices.waterCannon = nullptr;
    for (CWaterCannon& cannon : ms_cannons)
        cannon = CWaterCannon();
}

void CWaterCannons::UpdateOne(uintptr_t owner, const CVector& position, const CVector& velocity)
{
    if (owner == 0)
        return;
    // The whole array is searched for the owner before a free slot is taken, otherwise a vehicle
    // could end up holding two jets.
    CWaterCannon* cannon = nullptr;
    for (CWaterCannon& c : ms_cannons)
        if (c.owner == owner)
            cannon = &c;
    if (!cannon) {
        for (CWaterCannon& c : ms_cannons) {
            if (c.owner == 0) {
                cannon = &c;
                break;
            }
        }
        if (!cannon)
            return;
        cannon->Reset(CTimer::GetTimeInMilliseconds());
        cannon->owner = owner;
    }
    // Overwrites the current slot; only UpdateFrame moves the index, so a second call before it
    // replaces the first call's water.
    cannon->positions[cannon->writeIndex] = position;
    cannon->velocities[cannon->writeIndex] = velocity;
    cannon->active[cannon->writeIndex] = 1;
}

void CWaterCannons::Update()
{
    for (int32_t slot = 0; slot < kCannons; ++slot)
        if (ms_cannons[slot].owner != 0)
            ms_cannons[slot].UpdateFrame(slot);
}

void CWaterCannons::Render()
{
    RwHelper_DebugGroupMarker("CWaterCannons::Render");
    for (const CWaterCannon& cannon : ms_cannons)
        if (cannon.owner != 0)
            cannon.Render();
}
