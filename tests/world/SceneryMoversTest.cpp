#include <gtest/gtest.h>

#include "src/modelinfo/SpecialModels.h"
#include "src/world/Building.h"
#include "src/world/SceneryMovers.h"
#include "tests/world/WorldTestSupport.h"

namespace {

class SceneryMovers : public WorldFixture {
protected:
    ~SceneryMovers() override
    {
        for (CBuilding* building : placed) {
            CWorld::Remove(building);
            delete building;
        }
        CSpecialModels::Reset();
        SceneryMovers_Initialise();
    }
    CBuilding* Place(float x, float y)
    {
        auto* building = new CBuilding;
        building->SetModelIndexNoCreate(kBoxModel);
        building->SetPosition(CVector(x, y, 3.0f));
        CWorld::Add(building);
        placed.push_back(building);
        return building;
    }
    std::vector<CBuilding*> placed;
};

// A building of a moving model is recorded with its kind and position; others and models
// the loader never named are not.
TEST_F(SceneryMovers, StartUpRecordsTheBuildingsOfMovingModels)
{
    CBuilding* fan = Place(100.0f, -200.0f);
    SceneryMovers_Initialise();
    EXPECT_EQ(SceneryMovers_Count(), 0);  // no model is named a fan yet

    CSpecialModels::MatchName("hotroomfan", kBoxModel);
    SceneryMovers_Initialise();
    ASSERT_EQ(SceneryMovers_Count(), 1);
    const CSceneryMover* mover = SceneryMovers_Get(0);
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->entity, fan);
    EXPECT_EQ(mover->kind, SCENERY_MOVER_FAN);
    EXPECT_EQ(mover->position.x, 100.0f);
    EXPECT_EQ(mover->position.y, -200.0f);
    EXPECT_EQ(mover->previous, nullptr);
    EXPECT_EQ(SceneryMovers_Get(1), nullptr);

    // The list holds 48 at most; parking points repeat every eight.
    for (int i = 0; i < kSceneryMoversMax + 4; ++i)
        Place(static_cast<float>(i * 60), 500.0f);
    SceneryMovers_Initialise();
    EXPECT_EQ(SceneryMovers_Count(), kSceneryMoversMax);
    EXPECT_EQ(SceneryMovers_Get(1)->previous, SceneryMovers_Get(0));
    EXPECT_EQ(SceneryMovers_Get(0)->next, SceneryMovers_Get(1));
    EXPECT_EQ(SceneryMovers_ParkingPoint(11).x, 3.0f);
    EXPECT_EQ(SceneryMovers_ParkingPoint(11).z, -60.0f);
}

}  // namespace
