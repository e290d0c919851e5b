// Money scattered from a point: how many money pickups, how much each holds, and that each
// stands half a unit above the ground found below it.

#include <gtest/gtest.h>

#include <vector>

#include "src/core/Random.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/world/Object.h"
#include "src/world/Pickups.h"
#include "streaming/Collision.h"
#include "tests/world/WorldTestSupport.h"

namespace {

class ScatteredMoney : public WorldFixture
{
protected:
    static constexpr int32_t kMoneyModel = 903;

    ScatteredMoney()
    {
        CCollision::Init();
        // Taken before the test reseeds the generator, so the destructor can put the earlier state
        // back.
        randomBefore = GetRandomNumberState();
        // The fixture's box model as a floor 100 by 100 with its top at z 0.
        floorBox.Set(CVector(-50, -50, -1), CVector(50, 50, 0), 1, 0);
        SetBox(CVector(-50, -50, -1), CVector(50, 50, 0));
        col.ownsArrays = false;
        col.numBoxes = 1;
        col.boxes = &floorBox;
        floor = Place(new CBuilding, 0.0f, 0.0f);
        CWorld::Add(floor);
        CModelInfo::AddSimpleModel(kMoneyModel)->SetModelName("Money");
        CSpecialModels::Reset();
        CSpecialModels::MatchName("Money", kMoneyModel);
        CPickups::Init();
    }
    ~ScatteredMoney() override
    {
        // Objects are removed through their entries before the table is set up anew; the pool
        // count at the end then shows whether one was left behind.
        for (CPickupEntry& p : CPickups::aPickUps)
            p.RemoveObjects();
        CPickups::Init();
        CSpecialModels::Reset();
        CWorld::Remove(floor);
        delete floor;
        col.Clear();
        SetRandomNumberState(randomBefore);
        EXPECT_EQ(CPools::GetObjectPool()->GetUsedCount(), 0);
    }
    // Returns pointers into the pickup table itself, so read them before the entries are removed.
    static std::vector<const CPickupEntry*> Money()
    {
        std::vector<const CPickupEntry*> out;
        for (const CPickupEntry& p : CPickups::aPickUps)
            if (p.type == PICKUP_MONEY)
                out.push_back(&p);
        return out;
    }

    CColBox floorBox{};
    CBuilding* floor = nullptr;
    uint64_t randomBefore = 0;
};

TEST_F(ScatteredMoney, AmountsSplitIntoSevenAtMostEachOnTheGround)
{
    struct Case {
        int32_t amount;
        size_t count;
        uint32_t share;
    };
    // The share is the amount over the count, rounded down: 119 over 6 gives 19, 140 over 7 gives
    // 20. Zero still yields one pickup and -20 none, so for -20 only the count is checked.
    for (const Case c : {Case{119, 6, 19}, Case{140, 7, 20}, Case{0, 1, 0}, Case{-20, 0, 0}}) {
        SCOPED_TRACE(c.amount);
        // Each case starts from the same seed, so its draws do not depend on the cases before it.
        SetRandomNumberState(5);
        CPickups::ScatterMoney(c.amount, 0.0f, 0.0f, 3.0f);
        const std::vector<const CPickupEntry*> money = Money();
        EXPECT_EQ(money.size(), c.count);
        for (const CPickupEntry* p : money) {
            EXPECT_GE(p->quantity, c.share);
            // A pickup may hold up to 3 above the share: 19 to 22 for the amount 119.
            EXPECT_LE(p->quantity, c.share + 3);
            EXPECT_FLOAT_EQ(p->position.z, 0.5f);
            EXPECT_EQ(p->model, kMoneyModel);
        }
        // Without this, Money() would count this case's pickups again in the next one.
        for (CPickupEntry& p : CPickups::aPickUps)
            p.Remove();
    }
}

}  // namespace
