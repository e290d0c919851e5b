/*
 * Answers the camera's world queries from plain public fields, so that a test sets up a scene by
 * assignment and then runs gCamera through it. The line and sphere queries share one wall, and
 * ped, car and driving together decide what the player is and what moves. The fixture registers
 * the built-in view processors, starts the camera over for each test and restores the input state
 * it saved. A test that wants the player in the car calls Drive, which sets the flag and then
 * starts the camera again.
 */
#pragma once
// A scripted world for the special views (cinematic, arrest, on-foot, debug): the player's
// ped and car, nearby peds with their states, a flat ground, an optional ceiling and
// water, a wall across y = wallY that blocks lines and spheres, objects to be found, a
// vehicle pool, the close-in zone flag. The fixture keeps the pads, keyboard and water
// query besides the common stage's clock and puts them back.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <vector>

#include "src/core/Pad.h"
#include "src/world/Entity.h"
#include "tests/camera/PedAndCarCamera.h"

class SpecialViewsWorld : public CameraServices {
public:
    CEntity* ped = nullptr;
    CEntity* car = nullptr;
    bool driving = false;
    int32_t pedState = 0;
    int32_t vehicleType = 0, vehicleKind = 1, model = 400;
    uint32_t zoneFlags = 0;
    CVector velocity{0.0f, 0.0f, 0.0f};
    std::vector<CEntity*> nearby;
    // Runs parallel to nearby: entry i is the state of nearby[i], so add to both together.
    std::vector<int32_t> nearbyStates;
    float groundZ = 0.0f;
    std::optional<float> ceilingZ;
    std::optional<float> wallY;  // lines and spheres crossing y = wallY are blocked
    bool everythingBlocked = false;
    std::vector<CEntity*> objects;
    std::vector<CEntity*> pool;
    bool onScreen = true;

    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return driving ? car : nullptr; }
    int32_t PedState(CEntity* e) override
    {
        // The list is searched first, so a ped in it reports its listed state even if it is also
        // the player. A ped that is neither listed nor the player has state 0.
        for (size_t i = 0; i < nearby.size(); ++i)
            if (nearby[i] == e)
                return nearbyStates[i];
        return e == ped ? pedState : 0;
    }
    // Only the player has neighbours. For another ped the count is 0, which is why NearbyPed can
    // ignore whose neighbours are asked for.
    int32_t NearbyPedCount(CEntity* e) override { return e == ped ? static_cast<int32_t>(nearby.size()) : 0; }
    CEntity* NearbyPed(CEntity*, int32_t i) override { return nearby[static_cast<size_t>(i)]; }
    bool PedBonePosition(CEntity* e, int32_t node, CVector& out) override
    {
        // Node 1 is the one bone this world knows; for another node, or an entity that is not a
        // ped, out stays unwritten.
        if (!e || !e->IsPed() || node != 1)
            return false;
        out = e->GetPosition() + CVector(0.0f, 0.0f, 0.5f);  // the spine, half a unit up
        return true;
    }
    bool PedIsPlayer(CEntity* e) override { return e && e == ped; }
    CEntity* VehicleDriver(CEntity* v) override { return v == car && driving ? ped : nullptr; }
    int32_t VehicleType(CEntity* e) override { return e && e->IsVehicle() ? vehicleType : -1; }
    int32_t VehicleKind(CEntity* e) override { return e && e->IsVehicle() ? vehicleKind : 0; }
    int32_t ModelIndex(CEntity* e) override { return e == car ? model : e ? e->m_modelIndex : -1; }
    CVector MoveSpeed(CEntity* e) override
    {
        // The velocity belongs to the car at all times and to the ped only on foot. While driving,
        // the ped itself reports zero, so a view that wants the speed has to ask the car.
        return e == car || (e == ped && !driving) ? velocity : CVector(0.0f, 0.0f, 0.0f);
    }
    uint32_t AttributeZoneFlagsAt(const CVector&) override { return zoneFlags; }
    bool CollisionBox(CEntity* e, CVector& min, CVector& max) override
    {
        if (!e)
            return false;
        if (e->IsObject()) {  // a pole six units tall
            min = CVector(-0.2f, -0.2f, 0.0f);
            max = CVector(0.2f, 0.2f, 6.0f);
        } else {
            min = CVector(-1.0f, -2.2f, -0.7f);
            max = CVector(1.0f, 2.2f, 0.7f);
        }
        return true;
    }
    bool Crosses(const CVector& a, const CVector& b) const
    {
        // The product is negative only when the ends lie on opposite sides. With wallY = 5, y from
        // 3 to 8 gives -2 x 3 = -6 and is blocked; an end exactly on the wall gives 0 and does not
        // count.
        return everythingBlocked || (wallY && (a.y - *wallY) * (b.y - *wallY) < 0.0f);
    }
    bool LineOfSightClear(const CVector& a, const CVector& b, uint32_t) override { return !Crosses(a, b); }
    bool LineOfSightHit(const CVector& a, const CVector& b, CVector& hit) override
    {
        CEntity* e = nullptr;
        return WorldLineTest(a, b, kBuildings, nullptr, hit, e);
    }
    bool WorldLineTest(const CVector& a, const CVector& b, uint32_t, CEntity*, CVector& hit, CEntity*& e) override
    {
        // The entity stays null even on a hit, so the wall belongs to nobody. On a miss, hit is
        // left as the caller had it.
        e = nullptr;
        if (!Crosses(a, b))
            return false;
        // The share of the way to the wall: from y = 3 to 8 with the wall at 5, t = 2 / 5 = 0.4.
        // Without a wall, everythingBlocked gives t = 0, a hit at the very start of the line. The
        // test for equal y avoids dividing by zero.
        const float t = wallY && b.y != a.y ? (*wallY - a.y) / (b.y - a.y) : 0.0f;
        hit = a + (b - a) * t;
        return true;
    }
    bool SphereTouchesWorld(const CVector& c, float r, uint32_t, CEntity*) override
    {
        return everythingBlocked || (wallY && std::fabs(c.y - *wallY) < r);
    }
    bool WorldCeilingTest(const CVector&, float, float&) override { return false; }
    bool GroundZ(const CVector&, float& z) override
    {
        z = groundZ;
        return true;
    }
    bool CeilingZ(const CVector&, float& z) override
    {
        // Without a ceiling z is not written; the return value tells the caller whether to read
        // it.
        if (ceilingZ)
            z = *ceilingZ;
        return ceilingZ.has_value();
    }
    int32_t ObjectsAndDummiesInRange(const CVector& c, float radius, CEntity** out, int32_t max) override
    {
        int32_t n = 0;
        // Distance is measured on the ground plane only, so an object's height does not matter.
        // The n < max test keeps writes inside the caller's array, and objects earlier in the list
        // win when it is full.
        for (CEntity* o : objects)
            if (n < max && std::hypot(o->GetPosition().x - c.x, o->GetPosition().y - c.y) < radius)
                out[n++] = o;
        return n;
    }
    int32_t VehiclePoolSize() override { return static_cast<int32_t>(pool.size()); }
    CEntity* VehiclePoolSlot(int32_t slot) override { return pool[static_cast<size_t>(slot)]; }
    bool VehicleFlagBit0(CEntity*) override { return true; }
    bool EntityOnScreen(CEntity*) override { return onScreen; }
};

class SpecialViews : public PedAndCarCamera<SpecialViewsWorld> {
protected:
    SpecialViews() : PedAndCarCamera(100000) {}
    void SetUp() override
    {
        PedAndCarCamera::SetUp();
        pads_[0] = *CPad::GetPad(0);
        pads_[1] = *CPad::GetPad(1);
        oldKeys_ = CPad::OldKeyboard;
        newKeys_ = CPad::NewKeyboard;
        option_ = gbPlayerCameraOption;
        CCam_RegisterBuiltInProcessors();
        gCamera.Init();
    }
    void TearDown() override
    {
        *CPad::GetPad(0) = pads_[0];
        *CPad::GetPad(1) = pads_[1];
        CPad::OldKeyboard = oldKeys_;
        CPad::NewKeyboard = newKeys_;
        gbPlayerCameraOption = option_;
        // Reset to an empty query rather than to a saved one, so that a query set by one test does
        // not reach the next.
        CCam::ms_water = CCam::WaterQuery{};
        PedAndCarCamera::TearDown();
    }
    void Drive()
    {
        // The flag goes first, so that whatever Init asks of the world is already answered with
        // the car.
        world_.driving = true;
        gCamera.Init();
    }
    // One frame with pad 0's channel pressed on it (22 zooms out, 13 in).
    static void FrameWithKey(int32_t channel)
    {
        // Previous 0 with current 255 makes the channel newly pressed for this one Update.
        // Afterwards the pair is swapped, so a following plain frame sees a release. Each call
        // writes both values first, so two calls in a row count as two presses, not one held key.
        CPad* pad = CPad::GetPad(0);
        pad->previousState.channels[channel] = 0;
        pad->currentState.channels[channel] = 255;
        gCamera.Update();
        pad->currentState.channels[channel] = 0;
        pad->previousState.channels[channel] = 255;
        Tick();
    }

    CPad pads_[2];
    PadKeyboardState oldKeys_{}, newKeys_{};
    bool option_ = true;
};
