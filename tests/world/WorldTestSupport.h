#pragma once
// A world to place entities in: the pools, empty lists, fresh references and zones, and
// a simple model whose collision box the tests set. Every test leaves the world empty.

#include <gtest/gtest.h>

#include <string>

#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColModel.h"

// Each coordinate within the tolerance, the case named in the failure.
inline void ExpectNear(const CVector& got, const CVector& want, const std::string& what, float tolerance = 1e-5f)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

class WorldFixture : public ::testing::Test
{
protected:
    static constexpr int32_t kBoxModel = 900;

    WorldFixture()
    {
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CModelInfo::Initialise();
        WorldLists_Initialise();
        CWorld::Initialise();
        CWorld::ResetScanCounters();
        nodesBefore = CPools::GetPtrNodePool()->GetUsedCount();
        model = CModelInfo::AddSimpleModel(kBoxModel);
        model->SetModelName("testbox");
        SetBox(CVector(-1.0f, -1.0f, -1.0f), CVector(1.0f, 1.0f, 1.0f));
        model->m_colModel = &col;
        model->m_bOwnsColModel = false;
    }
    ~WorldFixture() override
    {
        CWorld::ShutDown();
        model->m_colModel = nullptr;
        EXPECT_EQ(CPools::GetPtrNodePool()->GetUsedCount(), nodesBefore);
        CModelInfo::Initialise();
    }

    void SetBox(const CVector& min, const CVector& max)
    {
        col.boundingBox.min = min;
        col.boundingBox.max = max;
        col.boundingSphere.center = (min + max) * 0.5f;
        col.boundingSphere.radius = (max - min).Magnitude() * 0.5f;
    }

    // An entity of the box model at a position; the caller deletes it.
    template <typename T>
    static T* Place(T* entity, float x, float y, float z = 0.0f)
    {
        entity->SetModelIndexNoCreate(kBoxModel);
        entity->SetPosition(CVector(x, y, z));
        return entity;
    }

    static int32_t CountIn(int32_t sx, int32_t sy, int32_t list, const CEntity* entity)
    {
        return CWorld::GetSector(sx, sy)->m_lists[list].CountItem(entity);
    }

    CColModel col;
    CSimpleModelInfo* model = nullptr;
    int32_t nodesBefore = 0;
};
