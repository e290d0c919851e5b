/*
 * Checks how CWorld files entities into its 160 by 160 grid of sectors, its big-building lists and
 * its moving list. The first test covers the mapping from coordinate to sector index; the others
 * share the WorldFixture and follow one path: place an entity, Add it, count the nodes that name
 * it, then Remove it or shut the world down. The lists hold nodes that point at entities, and
 * those nodes come from one fixed pool, so comparing the pool's used count with nodesBefore shows
 * whether a test gave back what it took. Entities have to be unlinked before they are destroyed,
 * because a node left behind would still point at them.
 */
#include <cmath>
#include <limits>
#include <vector>

#include "src/core/PtrNode.h"
#include "tests/world/WorldTestSupport.h"

namespace {

TEST(WorldSectorIndex, CoordinatesTruncateTowardZeroAndFarValuesSaturate)
{
    struct Case
    {
        float coordinate;
        int32_t index;
    };
    // The values fit (coordinate + 4000) / 50 cut toward zero: 49.99 gives 80.9998 and so 80,
    // while 50 gives exactly 81. Cutting toward zero makes column 0 reach below the map edge:
    // -4049.9 gives -0.998, still 0, and -1 starts only at -4050.
    const Case cases[] = {
        {-4000.0f, 0},  {-3950.0f, 1},    {0.0f, 80},      {49.99f, 80},  {50.0f, 81},
        {3999.99f, 159}, {4000.0f, 160},  {-4020.0f, 0},   {-4049.9f, 0}, {-4050.0f, -1},
        {-4100.0f, -2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CWorld::GetSectorIndexX(c.coordinate), c.index) << c.coordinate;
        EXPECT_EQ(CWorld::GetSectorIndexY(c.coordinate), c.index) << c.coordinate;
    }
    // Out of any map: no undefined conversion, just far outside the grid.
    EXPECT_LT(CWorld::GetSectorIndexX(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_LT(CWorld::GetSectorIndexX(-1.0e30f), 0);
    EXPECT_GT(CWorld::GetSectorIndexX(1.0e30f), 159);
    EXPECT_GT(CWorld::GetSectorIndexY(std::numeric_limits<float>::infinity()), 159);
    // Rows by y: sector (i, j) is element j * 160 + i; indices outside are clamped.
    EXPECT_EQ(CWorld::GetSector(3, 2) - CWorld::GetSector(0, 0), 2 * 160 + 3);
    // Each index is clamped by itself, 200 to 159 and -5 to 0. Add treats bounds past the grid
    // differently, as the folding test below shows.
    EXPECT_EQ(CWorld::GetSector(200, -5), CWorld::GetSector(159, 0));
}

using WorldLists = WorldFixture;

TEST_F(WorldLists, AnEntityLivesInTheMainListOfItsCentreAndTheOverlapListsOfTheRest)
{
    // A 4 by 2 box centred at x = 49, y = 25: columns 80 and 81, row 80; centre in 80.
    auto* building = Place(new CBuilding, 49.0f, 25.0f);
    // With this box the building spans x 47 to 51, so it crosses the column border at x = 50, and
    // y 24 to 26, which stays inside row 80.
    SetBox(CVector(-2.0f, -1.0f, 0.0f), CVector(2.0f, 1.0f, 5.0f));
    CWorld::Add(building);
    EXPECT_EQ(CountIn(80, 80, SECTOR_BUILDINGS, building), 1);
    EXPECT_EQ(CountIn(81, 80, SECTOR_BUILDINGS_OVERLAP, building), 1);
    EXPECT_EQ(CountIn(81, 80, SECTOR_BUILDINGS, building), 0);
    EXPECT_EQ(CountIn(80, 80, SECTOR_BUILDINGS_OVERLAP, building), 0);
    EXPECT_TRUE(CWorld::GetMovingEntityList().IsEmpty());  // buildings never move

    // A query over both sectors sees it once.
    CWorld::AdvanceScanCode();
    int32_t seen = 0;
    for (int32_t x : {80, 81})
        for (int32_t list : {SECTOR_BUILDINGS, SECTOR_BUILDINGS_OVERLAP})
            for (CPtrNode* node = CWorld::GetSector(x, 80)->m_lists[list].first; node; node = node->m_next) {
                auto* entity = static_cast<CEntity*>(node->m_item);
                // The building has two nodes on this walk, in the main list of column 80 and the
                // overlap list of column 81. The first visit stamps it with the current code, so
                // the second is skipped and seen stays at 1.
                if (entity->m_scanCode == CWorld::GetCurrentScanCode())
                    continue;
                entity->m_scanCode = CWorld::GetCurrentScanCode();
                ++seen;
            }
    EXPECT_EQ(seen, 1);

    CWorld::Remove(building);
    EXPECT_EQ(CountIn(80, 80, SECTOR_BUILDINGS, building), 0);
    EXPECT_EQ(CountIn(81, 80, SECTOR_BUILDINGS_OVERLAP, building), 0);
    delete building;
}

TEST_F(WorldLists, EachKindGoesToItsOwnListsAndMovingKindsToTheMovingList)
{
    struct Case
    {
        eEntityType type;
        int32_t list;
        bool isStatic;
        bool moving;
    };
    // The two vehicle rows differ only in isStatic, which alone keeps the second off the moving
    // list. The dummy is not static either, yet it stays off, so the kind matters as well as the
    // flag.
    const Case cases[] = {
        {ENTITY_TYPE_OBJECT, SECTOR_OBJECTS, false, true},   {ENTITY_TYPE_VEHICLE, SECTOR_VEHICLES, false, true},
        {ENTITY_TYPE_VEHICLE, SECTOR_VEHICLES, true, false}, {ENTITY_TYPE_PED, SECTOR_PEDS, false, true},
        {ENTITY_TYPE_DUMMY, SECTOR_DUMMIES, false, false},
    };
    for (const Case& c : cases) {
        CEntity entity;
        Place(&entity, 10.0f, 10.0f);
        entity.SetType(c.type);
        entity.m_flags.isStatic = c.isStatic;
        CWorld::Add(&entity);
        EXPECT_EQ(CountIn(80, 80, c.list, &entity), 1) << int(c.type);
        EXPECT_EQ(CWorld::GetMovingEntityList().CountItem(&entity), c.moving ? 1 : 0) << int(c.type);
        // The entity lives on the stack for one row only, so its nodes must go before the scope
        // ends.
        CWorld::Remove(&entity);
        EXPECT_EQ(CountIn(80, 80, c.list, &entity), 0);
        EXPECT_TRUE(CWorld::GetMovingEntityList().IsEmpty());
    }
}

TEST_F(WorldLists, BigBuildingsGoToTheirLevelListAndLeaveEveryNodeNamingThem)
{
    auto* tower = Place(new CBuilding, 10.0f, 10.0f);
    tower->m_flags.isBigBuilding = true;
    tower->m_level = 0;
    CWorld::Add(tower);
    EXPECT_EQ(CWorld::GetBigBuildingList(0).first->m_item, tower);
    EXPECT_EQ(CountIn(80, 80, SECTOR_BUILDINGS, tower), 0);

    // The list does not reject duplicates, so tower now has two nodes. Remove has to drop both and
    // leave the one for other, which is why the final count is 1.
    CWorld::GetBigBuildingList(0).InsertItem(tower);  // a second node naming it
    auto* other = Place(new CBuilding, 10.0f, 10.0f);
    other->m_flags.isBigBuilding = true;
    other->m_level = 0;
    CWorld::Add(other);
    CWorld::Remove(tower);
    EXPECT_EQ(CWorld::GetBigBuildingList(0).CountItem(tower), 0);
    EXPECT_EQ(CWorld::GetBigBuildingList(0).Count(), 1);
    CWorld::Remove(other);
    delete tower;
    delete other;
}

TEST_F(WorldLists, BoundsBeyondTheGridFoldToTheFirstSectorOrAreSkipped)
{
    struct Case
    {
        float x, y;
        float halfWidth;
        int32_t mainIn00;     // nodes in sector (0, 0)'s main list
        int32_t overlapIn00;  // and in its overlap list
        int32_t inLastColumn;  // nodes in sector (159, 80)'s two lists
    };
    // Sector (0, 0) is watched because a folded column lands there even though the box lies in row
    // 80. In the first row x runs from 3996 to 4002, columns 159 and 160: the centre is in 159, so
    // that sector gets the main entry and (0, 0) an overlap entry. In the last row column 160
    // folds the same way, while columns below zero are skipped, so (0, 0) gets one entry and not
    // two.
    const Case cases[] = {
        // Near x = 3999, reaching past 4000: column 160 folds to sector (0, 0).
        {3999.0f, 25.0f, 3.0f, 0, 1, 1},
        // Centre beyond the grid: the main entry folds too.
        {4030.0f, 25.0f, 1.0f, 1, 0, 0},
        // Entirely below -4050: no sector at all.
        {-4200.0f, 25.0f, 1.0f, 0, 0, 0},
        // A wild bound: the walk is cut one past the grid on each side.
        {0.0f, 25.0f, 1.0e9f, 0, 1, 1},
    };
    for (const Case& c : cases) {
        SetBox(CVector(-c.halfWidth, -1.0f, 0.0f), CVector(c.halfWidth, 1.0f, 1.0f));
        auto* building = Place(new CBuilding, c.x, c.y);
        CWorld::Add(building);
        EXPECT_EQ(CountIn(0, 0, SECTOR_BUILDINGS, building), c.mainIn00) << c.x;
        EXPECT_EQ(CountIn(0, 0, SECTOR_BUILDINGS_OVERLAP, building), c.overlapIn00) << c.x;
        EXPECT_EQ(CountIn(159, 80, SECTOR_BUILDINGS, building) + CountIn(159, 80, SECTOR_BUILDINGS_OVERLAP, building),
                  c.inLastColumn)
            << c.x;
        CWorld::Remove(building);
        // The wide row links many columns that are not counted above; the pool count shows that
        // Remove found those nodes too.
        EXPECT_EQ(CPools::GetPtrNodePool()->GetUsedCount(), nodesBefore) << c.x;
        delete building;
    }
}

// GetBoundRect of a kind may answer an empty (inside-out) rectangle.
class EmptyBoundsEntity : public CEntity
{
public:
    CRect GetBoundRect() override { return CRect(); }
};

TEST_F(WorldLists, AnInsideOutRectangleIsAddedNowhere)
{
    EmptyBoundsEntity entity;
    entity.SetType(ENTITY_TYPE_OBJECT);
    // A moving object would take a node for the moving list whatever its rectangle, and the used
    // count below would then differ.
    entity.m_flags.isStatic = true;
    CWorld::Add(&entity);
    EXPECT_EQ(CPools::GetPtrNodePool()->GetUsedCount(), nodesBefore);
    CWorld::Remove(&entity);
}

TEST_F(WorldLists, AFullNodePoolLinksNothingAndBreaksNothing)
{
    std::vector<CPtrNode*> taken;
    // Allocation yields null once the pool has no free slot, and that ends the loop. The nodes are
    // kept so they can be handed back afterwards.
    while (CPtrNode* node = new CPtrNode)
        taken.push_back(node);
    auto* building = Place(new CBuilding, 10.0f, 10.0f);
    CWorld::Add(building);
    EXPECT_TRUE(CWorld::GetSector(80, 80)->m_lists[SECTOR_BUILDINGS].IsEmpty());
    // Setting the flag sends the second Add to the level list instead of the sectors, so both
    // paths meet the full pool.
    building->m_flags.isBigBuilding = true;
    CWorld::Add(building);
    EXPECT_TRUE(CWorld::GetBigBuildingList(0).IsEmpty());
    for (CPtrNode* node : taken)
        delete node;
    // Nothing was linked, so this also checks that Remove copes with an entity that is in no list.
    CWorld::Remove(building);
    delete building;
}

TEST_F(WorldLists, TheScanCodeWrapsToOneAndClearsEveryEntitysCode)
{
    auto* building = Place(new CBuilding, 10.0f, 10.0f);
    CWorld::Add(building);
    CWorld::AdvanceScanCode();
    EXPECT_EQ(CWorld::GetCurrentScanCode(), 1);
    // Starting from 1, 65533 steps reach 65534, two steps short of the wrap.
    for (int32_t i = 0; i < 65533; ++i)
        CWorld::AdvanceScanCode();
    EXPECT_EQ(CWorld::GetCurrentScanCode(), 65534);
    // The stamp must survive the step to 65535 and be cleared only by the wrap. Without clearing,
    // an old stamp could match a reused code and a query would skip an entity it had not seen.
    // Zero is passed over as a current code, so a cleared entity always counts as unvisited.
    building->m_scanCode = 65534;
    CWorld::AdvanceScanCode();
    EXPECT_EQ(CWorld::GetCurrentScanCode(), 65535);
    EXPECT_EQ(building->m_scanCode, 65534);
    CWorld::AdvanceScanCode();
    EXPECT_EQ(CWorld::GetCurrentScanCode(), 1);
    EXPECT_EQ(building->m_scanCode, 0);
    CWorld::Remove(building);
    delete building;
}

TEST_F(WorldLists, ShutDownEmptiesEveryListAndReturnsTheNodes)
{
    auto* building = Place(new CBuilding, 10.0f, 10.0f);
    auto* tower = Place(new CBuilding, 10.0f, 10.0f);
    tower->m_flags.isBigBuilding = true;
    tower->m_level = 0;
    CEntity object;
    Place(&object, 60.0f, 10.0f)->SetType(ENTITY_TYPE_OBJECT);
    // The three entities cover a sector's building list, a level list and the object lists of
    // another column, since x = 60 falls in column 81.
    for (CEntity* entity : std::vector<CEntity*>{building, tower, &object})
        CWorld::Add(entity);
    CWorld::ShutDown();
    EXPECT_EQ(CPools::GetPtrNodePool()->GetUsedCount(), nodesBefore);
    EXPECT_TRUE(CWorld::GetMovingEntityList().IsEmpty());
    EXPECT_TRUE(CWorld::GetBigBuildingList(0).IsEmpty());
    // ShutDown frees the nodes but not the entities, so the test still owns these two. No Remove
    // is needed, as no list names them any more.
    delete building;
    delete tower;
}

}  // namespace
