// The world's frame: everything on the moving list is animated, runs its control step,
// collides in five passes and is pushed out of what it still enters in two. The passes
// are fixed in number: the world is never iterated to rest.
//
// 1. Switches and start-up
// 2. One entity's control step
// 3. The frame

#include <cmath>

#include "platform/rw/Clump.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/HookRegistry.h"
#include "src/core/PtrNode.h"
#include "src/core/Timer.h"
#include "src/world/Physical.h"
#include "src/world/World.h"

// 1. Switches and start-up -----------------------------------------------------------

CWorld::ProcessHooks CWorld::ms_processHooks;
GAME_HOOK_TABLE("CWorld::ms_processHooks", CWorld::ProcessHooks, CWorld::ms_processHooks, dropStaleReferences, isOnScreen,
                beginControl, endControl, useSecondAnimSet, restoreAnimSet, placePed, afterPasses,
                updatePlayersAttachedObjects);
bool CWorld::ms_inProcess = false;
bool CWorld::ms_secondControlPass = false;
bool CWorld::ms_secondShiftPass = false;

void CWorld::Initialise()
{
    ms_pIgnoredEntity = nullptr;
    ms_lineIncludesDeadPeds = false;
    ms_lineIncludesRiders = false;
    ms_lineIncludesWheels = false;
    ms_secondControlPass = false;
    ms_noCollisionTorque = false;
    ms_secondShiftPass = false;
}

// 2. One entity's control step -------------------------------------------------------

void CWorld::ProcessEntity(CEntity* entity)
{
    if (entity->m_flags.isMarkedForRemoval) {
        Remove(entity);
        CPhysical* player = CPhysical::ms_collisionHooks.localPlayerPed
                                ? CPhysical::ms_collisionHooks.localPlayerPed()
                                : nullptr;
        if (entity != player)
            delete entity;
        return;
    }
    const bool remote = ms_processHooks.beginControl && ms_processHooks.beginControl(entity);
    if (entity->CanProcessControl()) {
        const bool secondSet = ms_processHooks.useSecondAnimSet && ms_processHooks.useSecondAnimSet(entity);
        entity->ProcessControl();
        if (secondSet && ms_processHooks.restoreAnimSet)
            ms_processHooks.restoreAnimSet();
    }
    if (ms_processHooks.endControl)
        ms_processHooks.endControl(entity, remote);
    if (entity->m_flags.isStatic || entity->m_flags.neverMoves) {
        if (CPhysical* physical = dynamic_cast<CPhysical*>(entity))
            physical->RemoveFromMovingList();
        else
            GetMovingEntityList().RemoveItem(entity);
    }
}

// 3. The frame -----------------------------------------------------------------------

namespace {

// Visits the moving list, its successor held in the list's walk cursor while the entity is
// handled: an entity may leave the list (or the world) in its own turn, and may take others
// out of it (the next one included) without leaving the walk on a freed node.
template <typename Visit>
void ProcessEachMoving(Visit visit)
{
    CPtrList& list = CWorld::GetMovingEntityList();
    for (CPtrNode* node = list.first; node;) {
        CEntity* entity = static_cast<CEntity*>(node->m_item);
        list.walkNext = node->m_next;
        visit(entity);
        node = list.walkNext;
    }
    list.walkNext = nullptr;
}

void ProcessAnimate(CEntity* entity)
{
    if (entity->m_flags.isMarkedForRemoval || !entity->m_rwObject || entity->m_rwObject->type != rw::OBJTYPE_CLUMP)
        return;
    rw::Clump* clump = reinterpret_cast<rw::Clump*>(entity->m_rwObject);
    if (!RpAnimBlendClumpGetFirstAssociation(clump))
        return;
    if (entity->IsObject()) {
        RpAnimBlendClumpUpdateAnimations(clump, true, CTimer::GetTimeStepUnclamped() / 50.0f);
        return;
    }
    if (!entity->m_flags.bit42) {
        const bool onScreen = !CWorld::ms_processHooks.isOnScreen || CWorld::ms_processHooks.isOnScreen(entity);
        entity->m_flags.bit42 = !onScreen;
    }
    // Off screen the pose is advanced without the work only drawing needs.
    RpAnimBlendClumpUpdateAnimations(clump, !entity->m_flags.bit42, CTimer::GetTimeStep() / 50.0f);
}

void ProcessWriteMatrix(CEntity* entity)
{
    entity->m_matrix.UpdateRW();
    entity->UpdateRwFrame();
}

}  // namespace

void CWorld::Process()
{
    struct InProcess {
        bool was = ms_inProcess;
        InProcess() { ms_inProcess = true; }
        ~InProcess() { ms_inProcess = was; }
    } inProcess;
    if ((CTimer::GetFrameCounter() & 64) == 0 && ms_processHooks.dropStaleReferences)
        ms_processHooks.dropStaleReferences();

    ProcessEachMoving(ProcessAnimate);
    ProcessEachMoving(ProcessEntity);

    ms_secondControlPass = true;
    ProcessEachMoving([](CEntity* entity) {
        if (entity->m_flags.bit16)
            ProcessEntity(entity);
    });
    ms_secondControlPass = false;

    for (int32_t pass = 0; pass < 5; ++pass) {
        ms_noCollisionTorque = pass > 0;
        const bool last = pass == 4;
        ProcessEachMoving([last](CEntity* entity) {
            if (entity->m_flags.inSafePosition)
                return;
            // What is still stuck after the last pass is left to the penetration passes.
            if (last)
                entity->m_flags.isStuck = 1;
            if (entity->CanProcessCollision())
                entity->ProcessCollision();
            if (last && !entity->m_flags.inSafePosition)
                entity->m_flags.isStuck = 1;
            ProcessWriteMatrix(entity);
        });
    }
    ms_noCollisionTorque = true;

    for (int32_t pass = 0; pass < 2; ++pass) {
        ms_secondShiftPass = pass > 0;
        ProcessEachMoving([](CEntity* entity) {
            if (entity->m_flags.inSafePosition)
                return;
            entity->ProcessPenetration();
            ProcessWriteMatrix(entity);
            if (!entity->m_flags.inSafePosition)
                entity->m_flags.isStuck = 1;
        });
        if (ms_secondShiftPass && CPhysical::ms_collisionHooks.localPlayerPed) {
            // Only a player the passes left stuck is eased out by a damped move, as a body
            // that hit something is damped; one that moved freely keeps its speed (a fall,
            // a jump, a push) and has already made its move.
            CPhysical* player = CPhysical::ms_collisionHooks.localPlayerPed();
            if (player && !player->m_flags.inSafePosition) {
                player->m_moveSpeed *= std::pow(0.707f, CTimer::GetTimeStep());
                player->ApplyMoveSpeed();
                player->ApplyTurnSpeed();
            }
        }
    }
    ms_secondShiftPass = true;

    ProcessEachMoving([](CEntity* entity) {
        if (entity->IsPed() && ms_processHooks.placePed && ms_processHooks.placePed(entity))
            ProcessWriteMatrix(entity);
    });

    if (ms_processHooks.afterPasses)
        ms_processHooks.afterPasses();
}

void CWorld::UpdatePlayersAttachedObjects()
{
    if (ms_processHooks.updatePlayersAttachedObjects)
        ms_processHooks.updatePlayersAttachedObjects();
}
