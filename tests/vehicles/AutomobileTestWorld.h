#pragma once
// The automobile tests' world: a wide floor (z = 0) 200 wide and 2000 long, one handling
// record like the sample world's sedan and car models of four wheel frames, a body box
// above the wheels and four lines; cars placed on it and frames run. Every hook and table
// the fixture touches is put back afterwards. The kinds built on the car (trailers, quads)
// and the bike share it.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/rw/Core.h"
#include "platform/rw/Engine.h"
#include "src/core/Pad.h"
#include "src/core/Random.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/peds/Ped.h"
#include "src/renderer/Weather.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/SurfaceTable.h"
#include "tests/support/TestCar.h"
#include "src/core/PlayerInfo.h"
#include "tests/core/PlayerServicesTestSupport.h"
#include "tests/world/PhysicalWorldSupport.h"

namespace automobile_test {

constexpr int32_t kCarModel = 400;
constexpr float kPi = 3.14159265f;
// Tyre on road: about the grip of a dry road (per-wheel grip near a quarter of gravity at
// rest). Much less and the driven wheels spin at every speed and the car oversteers.
constexpr float kTestAdhesion = 2.0f;

struct AutomobileBlowUpLog
{
    int32_t count = 0;
    CEntity* culprit = nullptr;
};
inline AutomobileBlowUpLog* gBlowUps = nullptr;

// A world with a wide floor (z = 0), one handling record like the sample world's sedan
// and car models of four wheel frames, a body box above the wheels and four lines.
class AutomobileTest : public PhysicalWorld
{
protected:
    static constexpr int32_t kWideFloorModel = 905;
    // A road 200 wide and 2000 long, from y = -100 on.
    static constexpr float kRoadHalfWidth = 100.0f;
    static constexpr float kRoadHalfLength = 1000.0f;
    static constexpr float kRoadCentreY = 900.0f;

    AutomobileTest()
    {
        TestCarEngine_Start();
        CTimer::SetTimeStep(1.0f);
        savedTyreFactor = gHandlingMgr.m_tyreFactor;
        std::memcpy(savedAdhesion, CSurfaceTable::ms_aAdhesiveLimitTable, sizeof savedAdhesion);
        savedPad = *CPad::GetPad(0);
        savedRandom = GetRandomNumberState();
        savedWetness = CWeather::Wetness;

        for (auto& row : CSurfaceTable::ms_aAdhesiveLimitTable)
            for (float& value : row)
                value = kTestAdhesion;
        CWeather::Wetness = 0.0f;
        gHandlingMgr.m_tyreFactor = 0.9f;
        CPad::GetPad(0)->Clear(true);
        Automobile_ResetInputLatch();

        // Like the sample world's sedan: 1400 kg, 160 km/h, rear drive.
        tHandlingData& h = TestDrivingSedanHandling(gHandlingMgr.m_cars[0], "TEST_SEDAN");
        h.m_collisionDamageMult = 0.6f;
        CHandlingMgr::ConvertDataToGameUnits(h);
        gHandlingMgr.m_carCount = 1;

        CSimpleModelInfo* floorInfo = CModelInfo::AddSimpleModel(kWideFloorModel);
        floorInfo->m_colModel = &wideFloor.col;
        floorInfo->m_bOwnsColModel = false;

        // Body: one box well above the floor at rest, so that only the wheels touch. The box
        // is what others hit; the car itself meets the world with its lines and the spheres
        // inside the box (a moving model's boxes are never tested), so a tipped car rests on
        // its body instead of falling through the floor.
        for (int32_t i = 0; i < kCarBodySpheres; ++i)
            bodySpheres[i].Set(0.5f, CVector(i < 2 ? -0.4f : 0.4f, i % 2 ? -1.7f : 1.7f, 0.4f), 0, 0);
        carCol.spheres = bodySpheres;
        carCol.numSpheres = kCarBodySpheres;
        AddCarModel(kCarModel, carCol);

        blowUps = AutomobileBlowUpLog{};
        gBlowUps = &blowUps;
        CAutomobile::ms_services.blowUp = [](CVehicle*, CEntity* culprit) {
            ++gBlowUps->count;
            gBlowUps->culprit = culprit;
        };
    }

    ~AutomobileTest() override
    {
        if (seatedPlayer) {
            PlayerServices_Set(nullptr);
            CPlayerInfo::Players[0].ped = savedPlayerPed;
            CPlayerInfo::FocusPlayer = savedFocus;
        }
        for (CAutomobile* car : cars) {
            CWorld::Remove(car);
            delete car;
        }
        for (CBuilding* floor : floors) {
            CWorld::Remove(floor);
            delete floor;
        }
        for (const auto& [id, col] : carModels) {
            CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
            info->m_colModel = nullptr;
            info->DeleteRwObject();
        }
        CModelInfo::GetModelInfo(kWideFloorModel)->m_colModel = nullptr;
        wideFloor.col.RemoveTrianglePlanes();
        CAutomobile::ms_services = CAutomobileServices{};
        Automobile_ResetInputLatch();
        gBlowUps = nullptr;
        gHandlingMgr.m_tyreFactor = savedTyreFactor;
        std::memcpy(CSurfaceTable::ms_aAdhesiveLimitTable, savedAdhesion, sizeof savedAdhesion);
        *CPad::GetPad(0) = savedPad;
        SetRandomNumberState(savedRandom);
        CWeather::Wetness = savedWetness;
        rw::Engine::term();
    }

    // A car model: wheel frames at (+-0.8, +-1.3, -0.3) and the given collision model.
    CVehicleModelInfo* AddCarModel(int32_t id, CColModel& col)
    {
        carModels.emplace_back(id, &col);
        return AddTestCarModel(id, col);
    }

    CAutomobile* MakeCar(int32_t model = kCarModel, bool setupSuspension = true)
    {
        CAutomobile* car = new CAutomobile(model, 1, setupSuspension);
        if (car)
            cars.push_back(car);
        return car;
    }

    // The local player rides vehicle (a stand-in ped: only its vehicle is asked for).
    void SeatLocalPlayer(CVehicle* vehicle)
    {
        alignas(16) static unsigned char fakePed[16];
        if (!seatedPlayer) {
            savedPlayerPed = CPlayerInfo::Players[0].ped;
            savedFocus = CPlayerInfo::FocusPlayer;
            seatedPlayer = true;
        }
        CPlayerInfo::FocusPlayer = 0;
        CPlayerInfo::Players[0].ped = reinterpret_cast<CPlayerPed*>(fakePed);
        localPlayer.vehicle = vehicle;
        PlayerServices_Set(&localPlayer);
    }

    // The road, laid once.
    void EnsureFloor()
    {
        if (!floors.empty())
            return;
        CBuilding* floor = new CBuilding;
        floor->SetType(ENTITY_TYPE_BUILDING);
        floor->SetModelIndexNoCreate(kWideFloorModel);
        floor->SetPosition(CVector(0, kRoadCentreY, 0));
        CWorld::Add(floor);
        floors.push_back(floor);
    }

    // A car standing at x, y with its wheels just above the floor, in the world.
    CAutomobile* PlaceCar(float x, float y, uint8_t status, int32_t model = kCarModel)
    {
        EnsureFloor();
        CAutomobile* car = MakeCar(model);
        car->SetPosition(CVector(x, y, car->m_heightAboveRoad + 0.05f));
        car->SetStatus(status);
        CWorld::Add(car);
        return car;
    }

    // Frames of the world, 20 ms each.
    void RunFrames(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            CWorld::Process();
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        }
    }

    float ForwardSpeed(const CAutomobile* car) const { return DotProduct(car->m_moveSpeed, car->m_matrix.up); }

    SavedHandling savedHandling;
    ScriptedPlayerServices localPlayer;
    bool seatedPlayer = false;
    CPlayerPed* savedPlayerPed = nullptr;
    int32_t savedFocus = 0;
    TestFloorCollision wideFloor{kRoadHalfWidth, kRoadHalfLength, kRoadHalfLength * 1.01f};
    TestCarCollision sedan;
    CColModel& carCol = sedan.col;
    CColLine (&carLines)[kCarWheels] = sedan.lines;
    static constexpr int32_t kCarBodySpheres = 4;
    CColSphere bodySpheres[kCarBodySpheres];
    std::vector<std::pair<int32_t, CColModel*>> carModels;
    std::vector<CAutomobile*> cars;
    std::vector<CBuilding*> floors;
    AutomobileBlowUpLog blowUps;

    float savedTyreFactor = 0.0f;
    float savedAdhesion[kNumAdhesiveGroups][kNumAdhesiveGroups];
    CPad savedPad;
    uint64_t savedRandom = 0;
    float savedWetness = 0.0f;
};

}  // namespace automobile_test
