#pragma once
// Vehicles for the ped tests at doors and seats: a vehicle model with its seat points,
// vehicles of it standing at (10, 20, 1) facing +y, and a ped sent to one of their doors.
// The models go with the fixture's model store; each test deletes the vehicles it made.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Vehicle.h"
#include "tests/peds/PedTestSupport.h"

// A model's seat points (vehicle frame): the front seat, the rear seat, a boat's seat.
struct PedVehicleSeats
{
    CVector front{0.0f, 0.0f, 0.0f};
    CVector rear{0.0f, 0.0f, 0.0f};
    CVector boat{0.0f, 0.0f, 0.0f};
};

class PedVehicleWorld : public PedWorld
{
protected:
    static constexpr int32_t kCarModel = 400;
    static constexpr int32_t kBoatModel = 401;

    static CVehicleModelInfo* AddSeatedModel(int32_t id, uint32_t type, const PedVehicleSeats& seats,
                                             int32_t doors = 0)
    {
        CVehicleModelInfo* model = CModelInfo::AddVehicleModel(id);
        EXPECT_NE(model, nullptr);
        if (!model)
            return nullptr;
        model->m_vehicleType = type;
        model->m_numDoors = static_cast<uint8_t>(doors);
        model->m_dummyPositions[0] = seats.boat;
        model->m_dummyPositions[4] = seats.front;
        model->m_dummyPositions[5] = seats.rear;
        return model;
    }

    // A vehicle of the model with its seats, at (10, 20, 1) facing +y; `vehicle` gives a
    // test's own kind, else a plain one is made.
    static CVehicle* NewSeatedVehicle(int32_t model, uint32_t type, uint8_t seats, CVehicle* vehicle = nullptr)
    {
        if (!vehicle)
            vehicle = new CVehicle(1);
        if (vehicle) {
            vehicle->m_modelIndex = static_cast<int16_t>(model);
            vehicle->m_vehicleType = type;
            vehicle->m_maxPassengers = seats;
            vehicle->m_mass = 1000.0f;
            vehicle->m_turnMass = 2000.0f;
            vehicle->SetPosition(CVector(10.0f, 20.0f, 1.0f));
        }
        return vehicle;
    }

    // A ped standing at a door of the vehicle, about to use it for an objective (17, 18).
    static void SendToDoor(CPed* ped, CVehicle* vehicle, int32_t objective, uint32_t door)
    {
        ped->SetObjective(objective, vehicle);
        ASSERT_EQ(ped->m_objective, objective);
        ped->m_vehicleDoor = static_cast<uint16_t>(door);
        ped->SetRef(ped->m_vehicle, vehicle);
    }

    // Reloads the ped package with extra poses (`length` s each) beside the move animations.
    void AddPackagePoses(std::initializer_list<const char*> names, float length)
    {
        AnimGenPackage package = MovePackage();
        const std::vector<std::string> body = {"Pelvis", "Spine"};
        for (const char* name : names)
            package.animations.push_back(AnimGen_Pose(name, body, 0.2f, length));
        ReloadPackage(package);
    }

    // Reloads the ped package without one of its move animations.
    void DropPackagePose(const std::string& name)
    {
        AnimGenPackage package = MovePackage();
        std::erase_if(package.animations, [&](const auto& anim) { return anim.name == name; });
        ReloadPackage(package);
    }

    void ReloadPackage(const AnimGenPackage& package)
    {
        data.Write("ANIM/PED.IFP", AnimGen_WritePacked(package, true));
        CAnimManager::Shutdown();
        CAnimManager::Initialise();
        CAnimManager::SetGroupClumpSource([](int32_t) { return PedClump(); });
        CAnimManager::LoadAnimFilesAndGroups();
    }

    // Loads a block of poses of its own group (a bike's riders' "bikes", ...) beside the ped one.
    static void AddBlockPoses(const char* block, std::initializer_list<const char*> names, float length)
    {
        AnimGenPackage package;
        package.name = block;
        const std::vector<std::string> body = {"Pelvis", "Spine"};
        for (const char* name : names)
            package.animations.push_back(AnimGen_Pose(name, body, 0.2f, length));
        const std::vector<uint8_t> bytes = AnimGen_WritePacked(package, true);
        CAnimManager::LoadAnimFileStream(bytes.data(), bytes.size());
        CAnimManager::CreateAnimAssocGroups();
    }
};
