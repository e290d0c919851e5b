#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "src/core/PtrNode.h"
#include "src/world/Physical.h"
#include "src/world/SectorCells.h"
#include "streaming/Collision.h"
#include "tests/world/WorldTestSupport.h"

namespace {

// Vehicles, peds and objects of four shapes placed round sector and cell edges, and lines
// of sight through them asked through the cells and by walking the sector lists whole.
class SectorCellsLines : public WorldFixture
{
protected:
    static constexpr int32_t kBigModel = 901;   // 30 by 30: over many cells and sectors
    static constexpr int32_t kRodModel = 902;   // 40 long, its bound sphere only 2 across
    static constexpr int32_t kSmallModel = 903; // 0.5 across

    SectorCellsLines()
    {
        CCollision::Init();
        Box(col, box, CVector(-1, -1, 0), CVector(1, 1, 2), 1.5f);
        Box(bigCol, bigBox, CVector(-15, -15, 0), CVector(15, 15, 4), 21.5f);
        Box(rodCol, rodBox, CVector(-20, -0.5f, 0), CVector(20, 0.5f, 1), 1.0f);
        Box(smallCol, smallBox, CVector(-0.25f, -0.25f, 0), CVector(0.25f, 0.25f, 0.5f), 0.45f);
        Use(kBigModel, bigCol, "big");
        Use(kRodModel, rodCol, "rod");
        Use(kSmallModel, smallCol, "small");
    }
    ~SectorCellsLines() override
    {
        RemoveAll();
        for (int32_t id : {kBigModel, kRodModel, kSmallModel})
            CModelInfo::GetModelInfo(id)->m_colModel = nullptr;
        for (CColModel* c : {&col, &bigCol, &rodCol, &smallCol})
            c->Clear();
    }

    static void Box(CColModel& model, CColBox& b, const CVector& min, const CVector& max, float radius)
    {
        b.Set(min, max, 0, 0);
        model.ownsArrays = false;
        model.numBoxes = 1;
        model.boxes = &b;
        model.boundingBox.min = min;
        model.boundingBox.max = max;
        model.boundingSphere.center = (min + max) * 0.5f;
        model.boundingSphere.radius = radius;
    }
    static void Use(int32_t id, CColModel& model, const char* name)
    {
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
        info->SetModelName(name);
        info->m_colModel = &model;
        info->m_bOwnsColModel = false;
    }

    CPhysical* Add(eEntityType type, int32_t modelId, float x, float y, float turn = 0.0f)
    {
        auto* body = new CPhysical;
        body->SetType(type);
        body->SetModelIndexNoCreate(modelId);
        body->m_matrix.SetRotateZ(turn);
        body->SetPosition(CVector(x, y, 0.0f));
        CWorld::Add(body);
        bodies.push_back(body);
        return body;
    }
    void RemoveAll()
    {
        for (CPhysical* body : bodies) {
            CWorld::Remove(body);
            delete body;
        }
        bodies.clear();
    }

    // The sectors the segment passes, as its points fall in them, sampled every 2 cm or so
    // (the lines below clip no sector's corner by less).
    static std::vector<std::pair<int32_t, int32_t>> SectorsPassed(const CVector& a, const CVector& b)
    {
        std::vector<std::pair<int32_t, int32_t>> out;
        constexpr int32_t kSteps = 8000;
        for (int32_t i = 0; i <= kSteps; ++i) {
            const CVector p = a + (b - a) * (static_cast<float>(i) / kSteps);
            const std::pair<int32_t, int32_t> s(CWorld::GetSectorIndexX(p.x), CWorld::GetSectorIndexY(p.y));
            if (std::find(out.begin(), out.end(), s) == out.end())
                out.push_back(s);
        }
        return out;
    }

    // What the sector lists walked whole answer: the bodies of the passed sectors' lists
    // that the line meets, and whether it is clear of them.
    using Sectors = std::vector<std::pair<int32_t, int32_t>>;
    static std::set<const CEntity*> MetByTheLists(const CVector& a, const CVector& b, const Sectors& passed, int32_t list)
    {
        CColLine line;
        line.Set(a, b);
        std::set<const CEntity*> met;
        for (const auto& [x, y] : passed)
            for (int32_t l : {list, list + 1})
                for (CPtrNode* node = CWorld::GetSector(x, y)->m_lists[l].first; node; node = node->m_next) {
                    auto* e = static_cast<CEntity*>(node->m_item);
                    if (CCollision::TestLineAgainstColModel(line, e->m_matrix, *e->GetColModel(), false, false))
                        met.insert(e);
                }
        return met;
    }
    static bool ClearByTheLists(const CVector& a, const CVector& b, const Sectors& passed, bool vehicles, bool peds,
                                bool objects)
    {
        CWorld::AdvanceScanCode();
        CColLine line;
        line.Set(a, b);
        for (const auto& [x, y] : passed)
            if (!CWorld::IsLineOfSightSectorClear(*CWorld::GetSector(x, y), line, false, vehicles, peds, objects,
                                                   false, false, false))
                return false;
        return true;
    }

    // What the cells give: the bodies of list filed in a passed sector that the line meets.
    static std::set<const CEntity*> MetThroughTheCells(const CVector& a, const CVector& b, const Sectors& passed,
                                                       int32_t list)
    {
        CColLine line;
        line.Set(a, b);
        std::vector<const SectorCells::Filed*> along;
        SectorCells::Along(list, a, b, along);
        std::set<const CEntity*> met;
        for (const SectorCells::Filed* f : along) {
            const bool inPassed = std::any_of(passed.begin(), passed.end(), [&](const auto& s) { return f->InSector(s.first, s.second); });
            if (inPassed && CCollision::TestLineAgainstColModel(line, f->entity->m_matrix, *f->entity->GetColModel(), false, false))
                met.insert(f->entity);
        }
        return met;
    }

    // Lines of sight over the square -60..60 and the sector edges at 0 and 50: along and
    // across the cell edges, diagonals and short lines inside one cell, at the bodies' height.
    static std::vector<std::pair<CVector, CVector>> Lines()
    {
        std::vector<std::pair<CVector, CVector>> lines;
        for (float at : {-50.0f, -30.0f, -10.0f, -0.01f, 0.0f, 0.3f, 9.99f, 10.0f, 10.01f, 20.0f, 24.7f, 40.0f, 50.0f, 55.0f}) {
            lines.push_back({CVector(-60.0f, at, 0.5f), CVector(60.0f, at, 0.5f)});
            lines.push_back({CVector(at, -60.0f, 0.5f), CVector(at, 60.0f, 0.5f)});
            lines.push_back({CVector(at, at - 3.0f, 0.5f), CVector(at + 2.0f, at + 1.0f, 0.5f)});
        }
        for (int32_t i = 0; i < 24; ++i) {
            const float s = -57.3f + 4.9f * static_cast<float>(i);
            lines.push_back({CVector(-58.1f, s, 1.0f), CVector(58.7f, -s * 0.7f + 3.1f, 0.2f)});
            lines.push_back({CVector(s, 3.3f, 0.7f), CVector(s + 0.4f, 3.6f, 0.7f)});
            lines.push_back({CVector(s, -59.0f, 3.0f), CVector(-s * 0.9f + 1.7f, 59.0f, 0.1f)});
        }
        return lines;
    }

    // Every line's answers; the bodies met and the lines blocked are counted, so that the
    // cases cannot pass by meeting nothing.
    void ExpectTheSameAsTheLists(const std::string& what)
    {
        int32_t met = 0, blocked = 0, clear = 0;
        for (const auto& [a, b] : Lines()) {
            const Sectors passed = SectorsPassed(a, b);
            const std::string where = what + " from (" + std::to_string(a.x) + ", " + std::to_string(a.y) + ") to (" +
                                      std::to_string(b.x) + ", " + std::to_string(b.y) + ")";
            for (int32_t list : {SECTOR_VEHICLES, SECTOR_PEDS, SECTOR_OBJECTS}) {
                const std::set<const CEntity*> byLists = MetByTheLists(a, b, passed, list);
                EXPECT_EQ(MetThroughTheCells(a, b, passed, list), byLists) << where << ", list " << list;
                met += static_cast<int32_t>(byLists.size());
            }
            for (int32_t kinds = 1; kinds < 8; ++kinds) {
                const bool v = kinds & 1, p = kinds & 2, o = kinds & 4;
                const bool want = ClearByTheLists(a, b, passed, v, p, o);
                EXPECT_EQ(CWorld::IsLineOfSightClear(a, b, false, v, p, o, false, false, false), want)
                    << where << ", kinds " << kinds;
                ++(want ? clear : blocked);
            }
        }
        EXPECT_GT(met, 40) << what;
        EXPECT_GT(blocked, 100) << what;
        EXPECT_GT(clear, 100) << what;
    }

    CColModel bigCol, rodCol, smallCol;
    CColBox box{}, bigBox{}, rodBox{}, smallBox{};
    std::vector<CPhysical*> bodies;
};

// Bodies on cell and sector edges, over many cells, reaching out of their bound rects and
// turned: every line meets through the cells exactly the bodies it meets in the lists.
TEST_F(SectorCellsLines, ALineMeetsThroughTheCellsWhatItMeetsInTheSectorLists)
{
    struct Placed
    {
        eEntityType type;
        int32_t model;
        float x, y, turn;
    };
    const Placed placed[] = {
        {ENTITY_TYPE_VEHICLE, kBoxModel, 10.0f, 0.5f, 0.0f},      // on a cell edge
        {ENTITY_TYPE_VEHICLE, kBoxModel, 0.0f, 0.0f, 0.0f},       // on a sector corner
        {ENTITY_TYPE_VEHICLE, kBoxModel, 49.5f, 20.0f, 0.7f},     // across a sector edge, turned
        {ENTITY_TYPE_PED, kSmallModel, 20.0f, 20.0f, 0.0f},       // on a cell corner
        {ENTITY_TYPE_PED, kSmallModel, 24.7f, 9.99f, 0.0f},
        {ENTITY_TYPE_PED, kSmallModel, -0.01f, 30.0f, 0.0f},
        {ENTITY_TYPE_OBJECT, kBigModel, -30.0f, -30.0f, 0.0f},    // over nine cells
        {ENTITY_TYPE_OBJECT, kBigModel, 50.0f, -10.0f, 0.4f},     // over two sectors, turned
        {ENTITY_TYPE_VEHICLE, kRodModel, 30.0f, 40.0f, 0.0f},     // its box far past its bound rect
        {ENTITY_TYPE_PED, kRodModel, -20.0f, 10.0f, 1.5708f},
        {ENTITY_TYPE_OBJECT, kSmallModel, 5.0f, 55.0f, 0.0f},
    };
    for (const Placed& p : placed)
        Add(p.type, p.model, p.x, p.y, p.turn);
    ExpectTheSameAsTheLists("placed");

    // Moved as the world moves a body: re-filed in its sectors.
    for (size_t i = 0; i < bodies.size(); ++i) {
        CPhysical* body = bodies[i];
        body->SetPosition(body->GetPosition() + CVector(3.7f * static_cast<float>(i % 3) - 4.0f, 6.1f - 2.5f * static_cast<float>(i % 4), 0.0f));
        body->RelinkInSectors();
    }
    ExpectTheSameAsTheLists("moved");

    // Taken out of the world and back in elsewhere.
    for (CPhysical* body : bodies) {
        CWorld::Remove(body);
        body->SetPosition(CVector(-body->GetPosition().y, body->GetPosition().x, 0.0f));
        CWorld::Add(body);
    }
    ExpectTheSameAsTheLists("added again");
}

// A body removed from the world, or deleted, is out of the cells in the same step; one
// moved is in the cells of where it stands, and no more in those it left; the world shut
// down leaves the cells empty.
TEST_F(SectorCellsLines, RemovedAndDeletedBodiesLeaveTheCellsMovedOnesLeaveTheirOldCells)
{
    const CVector a(-60.0f, 5.0f, 0.5f), b(60.0f, 5.0f, 0.5f);
    CPhysical* car = Add(ENTITY_TYPE_VEHICLE, kBoxModel, 15.0f, 5.0f);
    ASSERT_NE(SectorCells::Find(car), nullptr);
    EXPECT_FALSE(CWorld::IsLineOfSightClear(a, b, false, true, false, false, false, false, false));

    car->SetPosition(CVector(15.0f, 25.0f, 0.0f));
    car->RelinkInSectors();
    std::vector<const SectorCells::Filed*> along;
    SectorCells::Along(SECTOR_VEHICLES, a, b, along);
    EXPECT_TRUE(along.empty());
    EXPECT_TRUE(CWorld::IsLineOfSightClear(a, b, false, true, false, false, false, false, false));
    SectorCells::Along(SECTOR_VEHICLES, CVector(15.0f, 20.0f, 0.5f), CVector(15.0f, 30.0f, 0.5f), along);
    EXPECT_EQ(along.size(), 1u);

    CWorld::Remove(car);
    EXPECT_EQ(SectorCells::Find(car), nullptr);
    along.clear();
    SectorCells::Along(SECTOR_VEHICLES, CVector(15.0f, 20.0f, 0.5f), CVector(15.0f, 30.0f, 0.5f), along);
    EXPECT_TRUE(along.empty());

    CWorld::Add(car);
    EXPECT_NE(SectorCells::Find(car), nullptr);
    bodies.clear();
    CWorld::Remove(car);
    EXPECT_EQ(SectorCells::Find(car), nullptr);
    delete car;

    // The world shut down empties its lists and the cells with them (a plain entity: a
    // physical would keep its node of the emptied moving list).
    auto* ped = new CEntity;
    ped->SetType(ENTITY_TYPE_PED);
    ped->SetModelIndexNoCreate(kSmallModel);
    ped->SetPosition(CVector(15.0f, 25.0f, 0.0f));
    CWorld::Add(ped);
    ASSERT_NE(SectorCells::Find(ped), nullptr);
    CWorld::ShutDown();
    EXPECT_EQ(SectorCells::Find(ped), nullptr);
    along.clear();
    SectorCells::Along(SECTOR_PEDS, CVector(15.0f, 20.0f, 0.5f), CVector(15.0f, 30.0f, 0.5f), along);
    EXPECT_TRUE(along.empty());
    delete ped;
}

}  // namespace
