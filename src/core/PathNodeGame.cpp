/*
 * Supplies the callbacks through which the path graph asks the camera about visibility and
 * position, peds choose and locate wander nodes, and a restart finds a footpath node. The adapters
 * keep no state of their own: a node goes out to the peds as an untyped pointer and is cast back
 * to CPathNode when it returns. One install function fills or empties all the callback slots.
 */
#include "src/core/PathNodeGame.h"

#include "src/camera/Camera.h"
#include "src/core/Matrix.h"
#include "src/peds/Ped.h"
#include "src/world/PathNodes.h"
#include "src/world/Restart.h"

namespace {

bool PathCameraSeesSphere(const CVector& centre, float radius, const CMatrix* view)
{
    return view ? gCamera.IsSphereVisibleWithView(centre, radius, *view) : gCamera.IsSphereVisible(centre, radius);
}

CVector PathCameraPosition() { return gCamera.GetPosition(); }

bool PedNextWanderNode(void* lastNode, int32_t direction, const CVector& position, void** nextNode,
                       int32_t* directionTaken)
{
    if (ThePaths.GraphCount(PATH_GRAPH_FOOTPATHS) == 0)
        return false;
    CPathNode* next = nullptr;
    uint8_t taken = 0;
    // Only the low three bits of the direction count, so 9 goes in as 1 and -1 as 7.
    ThePaths.ChooseWanderNode(PATH_GRAPH_FOOTPATHS, static_cast<CPathNode*>(lastNode), &next,
                              static_cast<uint8_t>(direction & 7), &taken, position.x, position.y, position.z);
    // Both outputs are written only after this check, so on false the caller's values stay as they
    // were.
    if (!next)
        return false;
    *nextNode = next;
    *directionTaken = taken;
    return true;
}

// Only the seed's low byte reaches the node: 0x1234 acts as 0x34.
bool PedNodePosition(void* node, uint16_t seed, CVector* position)
{
    if (!node)
        return false;
    *position = static_cast<const CPathNode*>(node)->GetPosition(static_cast<uint8_t>(seed & 0xFF));
    return true;
}

// A restart with no restart point near: the nearest footpath node, whatever its flags.
bool NearestFootpathNode(const CVector& position, CVector* node)
{
    const int32_t index = ThePaths.FindNearestNode(PATH_GRAPH_FOOTPATHS, false, false, false, false, position.x,
                                                   position.y, position.z, 999999.9f);
    // A negative index means no node was found and must not reach m_nodes.
    if (index < 0)
        return false;
    *node = ThePaths.m_nodes[index].GetPlainPosition();
    return true;
}

}  // namespace

void PathNodes_InstallGameServices(bool on)
{
    // Every slot is reset first, so switching off needs nothing more, and switching on leaves any
    // service not set below at its default.
    CPathNodes::ms_services = CPathNodeServices{};
    CPed::ms_pathServices = CPedPathServices{};
    CRestart::ms_findNearestFootpathNode = nullptr;
    if (!on)
        return;
    CPathNodes::ms_services.isSphereVisible = PathCameraSeesSphere;
    CPathNodes::ms_services.cameraPosition = PathCameraPosition;
    CPed::ms_pathServices.nextWanderNode = PedNextWanderNode;
    CPed::ms_pathServices.nodePosition = PedNodePosition;
    CRestart::ms_findNearestFootpathNode = NearestFootpathNode;
}
