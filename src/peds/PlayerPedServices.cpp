#include "src/peds/PlayerPedServices.h"

#include "src/core/PlayerServices.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"

namespace {

// Only what the ped and its vehicle know themselves; the rest keeps the empty world's
// answers until its subsystem answers it.
class PlayerPedServices final : public PlayerServices {
public:
    CVehicle* PedVehicle(CPlayerPed* ped) override
    {
        return ped && ped->m_inVehicle ? ped->m_vehicle : nullptr;
    }
    PlayerPedFacts PedFacts(CPlayerPed* ped) override
    {
        PlayerPedFacts facts;
        if (ped)
            facts.state = ped->m_state;
        return facts;
    }
    PlayerVehicleFacts VehicleFacts(CVehicle* vehicle) override
    {
        PlayerVehicleFacts facts;
        if (!vehicle)
            return facts;
        facts.type = static_cast<int32_t>(vehicle->m_vehicleType);
        facts.model = vehicle->m_modelIndex;
        facts.status = vehicle->GetStatus();
        facts.upZ = vehicle->m_matrix.at.z;
        facts.hasDriver = vehicle->m_driver != nullptr;
        return facts;
    }
};

PlayerPedServices gPlayerPedServices;

}  // namespace

void PlayerPedServices_Install() { PlayerServices_Set(&gPlayerPedServices); }

void PlayerPedServices_Uninstall() { PlayerServices_Set(nullptr); }
