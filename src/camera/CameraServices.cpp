#include "src/camera/CameraServices.h"

#include "src/core/DebugLog.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

CEntity* CameraServices::LocalPlayerPed() { return nullptr; }
CEntity* CameraServices::LocalPlayerVehicle() { return nullptr; }
CEntity* CameraServices::PedEntryVehicle(CEntity*) { return nullptr; }
int32_t CameraServices::PedState(CEntity*) { return 0; }
bool CameraServices::PedMayEnter(CEntity*, CEntity*) { return false; }
bool CameraServices::PedStanceFlag(CEntity*) { return false; }
bool CameraServices::PedRunsSimpleTask3(CEntity*, CVector&) { return false; }
bool CameraServices::PedIsAttached(CEntity*) { return false; }
bool CameraServices::PedHoldsWeapon(CEntity*) { return false; }
bool CameraServices::FirstNearbyPed(CEntity*, CVector&, int32_t&, bool&) { return false; }
int32_t CameraServices::VehicleType(CEntity*) { return -1; }
int32_t CameraServices::VehicleKind(CEntity*) { return 0; }
int32_t CameraServices::ModelIndex(CEntity*) { return -1; }
CVector CameraServices::MoveSpeed(CEntity*) { return CVector(0.0f, 0.0f, 0.0f); }
bool CameraServices::LineOfSightHit(const CVector&, const CVector&, CVector&) { return false; }
uint32_t CameraServices::AttributeZoneFlagsAt(const CVector&) { return 0; }
float CameraServices::WaterHeightForCamera(float, float) { return 0.0f; }
void CameraServices::SetSoundVolumes(int32_t, int32_t) {}

namespace {
CameraServices gDefaultCameraServices;
CameraServices* gCameraServices = &gDefaultCameraServices;
}  // namespace

void CameraServices_Set(CameraServices* services) { gCameraServices = services ? services : &gDefaultCameraServices; }
CameraServices& CameraServices_Get() { return *gCameraServices; }

bool CameraFollowThroughReference(CEntity* entity, CEntity** slot)
{
    if (entity->IsBuilding())
        return true;
    // One line while the pool stays used up, not one a frame.
    static bool loggedFull = false;
    entity->RegisterReference(slot);
    for (const CReference* ref = entity->m_references; ref; ref = ref->next)
        if (ref->slot == slot) {
            loggedFull = false;
            return true;
        }
    if (!loggedFull)
        DebugLog("[Debug]: camera cannot follow an entity: no free entity reference\n");
    loggedFull = true;
    return false;
}
