/*
 * Registers four collision models and lets a test fill a world with buildings and moving bodies
 * that use them. The constructor resets the timer, world and special models, then points each
 * model info at collision data held in the fixture's own members. AddFloor and AddWall go through
 * AddBuilding; it and AddBody each put a heap object into the world and note it in a vector. The
 * destructor walks those vectors, so objects leave the world before they are deleted and before
 * the collision data goes.
 */
#pragma once
// A world for physics tests: a floor of two triangles at z = 0, a thin wall, and bodies
// of one sphere (a ball) or two (twins), stepped at a time step of 1. Every hook and
// switch the tests touch is put back afterwards.

#include <vector>

#include "src/core/Timer.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Building.h"
#include "src/world/Physical.h"
#include "tests/support/FlatFloor.h"
#include "tests/world/WorldTestSupport.h"

class PhysicalWorld : public WorldFixture
{
protected:
    static constexpr int32_t kFloorModel = 901;
    static constexpr int32_t kBallModel = 902;
    static constexpr int32_t kTwinModel = 903;
    static constexpr int32_t kWallModel = 904;

    PhysicalWorld()
    {
        CTimer::Initialise();
        CWorld::Initialise();
        CSpecialModels::Reset();

        Use(kFloorModel, ground.col);

        ballSphere.Set(0.5f, CVector(0, 0, 0), 0, 0);
        Spheres(ballCol, &ballSphere, 1, CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f));
        Use(kBallModel, ballCol);

        twinSpheres[0].Set(0.5f, CVector(-0.3f, 0, 0), 0, 0);
        twinSpheres[1].Set(0.5f, CVector(0.3f, 0, 0), 0, 0);
        // The box spans both spheres: centres at x -0.3 and 0.3 with radius 0.5 reach from -0.8 to
        // 0.8.
        Spheres(twinCol, twinSpheres, 2, CVector(-0.8f, -0.5f, -0.5f), CVector(0.8f, 0.5f, 0.5f));
        Use(kTwinModel, twinCol);

        wallBox.Set(CVector(-0.1f, -10, -10), CVector(0.1f, 10, 10), 0, 0);
        wallCol.ownsArrays = false;
        wallCol.boxes = &wallBox;
        wallCol.numBoxes = 1;
        wallCol.boundingBox.min = wallBox.min;
        wallCol.boundingBox.max = wallBox.max;
        wallCol.boundingSphere.center = CVector(0, 0, 0);
        // Half the box diagonal is the root of 0.01 + 100 + 100, about 14.14, so 14.2 encloses the
        // corners.
        wallCol.boundingSphere.radius = 14.2f;
        Use(kWallModel, wallCol);
    }

    ~PhysicalWorld() override
    {
        RemoveBodies();
        for (CBuilding* building : buildings) {
            CWorld::Remove(building);
            delete building;
        }
        // The model infos are reached through a static lookup, while the collision models die with
        // this fixture, so the pointers are cleared to keep them from dangling.
        for (int32_t id : {kFloorModel, kBallModel, kTwinModel, kWallModel})
            CModelInfo::GetModelInfo(id)->m_colModel = nullptr;
        ground.col.RemoveTrianglePlanes();
        CPhysical::ms_collisionHooks = {};
        CPhysical::ms_pedIsPlayer = nullptr;
        CPhysical::ms_pedStandingOn = nullptr;
        CPhysical::ms_vehicleType = nullptr;
        CWorld::ms_processHooks = {};
        CWorld::Initialise();
        CSpecialModels::Reset();
        CTimer::Initialise();
    }

    CBuilding& AddFloor() { return AddBuilding(kFloorModel, CVector(0, 0, 0)); }
    CBuilding& AddWall(float x) { return AddBuilding(kWallModel, CVector(x, 0, 0)); }

    // A body in full physics of mass 10 added to the world; the fixture deletes it.
    CPhysical& AddBody(eEntityType type, int32_t modelIndex, const CVector& position)
    {
        CPhysical* body = new CPhysical;
        body->SetType(type);
        body->SetModelIndexNoCreate(modelIndex);
        body->SetPosition(position);
        body->m_flags.status = 3;
        body->m_mass = 10.0f;
        body->m_turnMass = 10.0f;
        body->m_elasticity = 0.1f;
        CWorld::Add(body);
        bodies.push_back(body);
        return *body;
    }

    void RemoveBodies()
    {
        for (CPhysical* body : bodies) {
            CWorld::Remove(body);
            delete body;
        }
        // Emptying the list lets a test call this early: the destructor calls it again and would
        // otherwise delete the same bodies twice. References from AddBody are dead after this.
        bodies.clear();
    }

    std::vector<CPhysical*> bodies;

private:
    CBuilding& AddBuilding(int32_t modelIndex, const CVector& position)
    {
        CBuilding* building = new CBuilding;
        building->SetType(ENTITY_TYPE_BUILDING);
        building->SetModelIndexNoCreate(modelIndex);
        building->SetPosition(position);
        CWorld::Add(building);
        buildings.push_back(building);
        return *building;
    }

    static void Spheres(CColModel& model, CColSphere* spheres, int16_t count, const CVector& min, const CVector& max)
    {
        model.ownsArrays = false;
        model.spheres = spheres;
        model.numSpheres = count;
        model.boundingBox.min = min;
        model.boundingBox.max = max;
        model.boundingSphere.center = CVector(0, 0, 0);
        // Half the box diagonal, which encloses the box only if that is centred on the origin, as
        // both callers' boxes are. The ball's 1 by 1 by 1 box gives about 0.87.
        model.boundingSphere.radius = (max - min).Magnitude() * 0.5f;
    }

    static void Use(int32_t id, CColModel& model)
    {
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
        info->m_colModel = &model;
        // The collision model is a member of the fixture, so the model info must not own it.
        info->m_bOwnsColModel = false;
    }

    FlatFloor ground{20.0f};
    CColModel ballCol, twinCol, wallCol;
    CColSphere ballSphere;
    CColSphere twinSpheres[2];
    CColBox wallBox;
    std::vector<CBuilding*> buildings;
};
