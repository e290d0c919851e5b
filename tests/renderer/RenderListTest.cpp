// The world renderer's lists: the scan of the sector grid over a synthetic town of box
// buildings, the opaque list's order and limit, the near list, model requests, the
// pre-render split by kind, the polygon walk of the grid, and the frame's point lights.
#include "src/renderer/Renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/BoxOcclusion.h"
#include "src/renderer/RendererServices.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {

int gOutOfSpaceLines = 0;
void CountRenderListLog(const char* text)
{
    if (std::string(text) == "[Debug]: opaque entity list run out of space\n")
        ++gOutOfSpaceLines;
}

// A camera the test places; on screen means in front of it (within 45 degrees either side).
class SceneServices : public RendererServices {
public:
    RendererView view;
    std::vector<int32_t> requests;
    std::set<int32_t> loaded;
    bool streamingDisabled = false;
    int32_t pending = 0;

    bool CameraView(RendererView& out) override
    {
        out = view;
        return true;
    }
    bool IsEntityOnScreen(CEntity* entity) override
    {
        const CVector d = entity->GetPosition() - view.position;
        const float ahead = DotProduct(d, view.at);
        return ahead > 0.0f && std::fabs(DotProduct(d, view.right)) <= ahead;
    }
    bool IsEntityOnScreenComplex(CEntity* entity) override { return IsEntityOnScreen(entity); }
    bool StreamingDisabled() override { return streamingDisabled; }
    int32_t PendingRequests() override { return pending; }
    bool IsModelLoaded(int32_t id) override { return loaded.count(id) != 0; }
    void RequestModel(int32_t id, int32_t) override { requests.push_back(id); }
    int32_t CurrentArea() override { return 0; }
    int32_t Hour() override { return 12; }
    uint32_t FrameCounter() override { return 0; }
};

class RenderListTest : public ::testing::Test {
protected:
    static constexpr int32_t kBoxModel = 901;
    static constexpr int32_t kUnloadedModel = 902;

    RenderListTest()
    {
        rw::Engine::init(nullptr, 0);
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CModelInfo::Initialise();
        WorldLists_Initialise();
        CWorld::Initialise();
        CWorld::ResetScanCounters();
        lodMultiplier_ = gCamera.lodMultiplier;
        gCamera.lodMultiplier = 1.0f;
        col_.boundingBox.min = CVector(-1, -1, 0);
        col_.boundingBox.max = CVector(1, 1, 2);
        col_.boundingSphere.center = CVector(0, 0, 1);
        col_.boundingSphere.radius = 1.5f;
        for (int32_t id : {kBoxModel, kUnloadedModel}) {
            CSimpleModelInfo* model = CModelInfo::AddSimpleModel(id);
            model->SetModelName(id == kBoxModel ? "rl_box" : "rl_far");
            model->m_colModel = &col_;
            model->m_bOwnsColModel = false;
            const float distances[3] = {500.0f, 0.0f, 0.0f};
            model->SetLodDistances(distances);
            model->m_numAtomics = 1;
            model->m_alpha = 255;
        }
        atomic_ = rw::Atomic::create();
        atomic_->setFrame(rw::Frame::create());
        rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
        atomic_->setGeometry(geometry, 0);
        geometry->destroy();
        Box()->m_atomics[0] = atomic_;

        services_.view.right = CVector(1, 0, 0);
        services_.view.up = CVector(0, 0, 1);
        services_.view.at = CVector(0, 1, 0);
        services_.view.farClip = 300.0f;
        services_.view.viewWindowX = 1.0f;
        services_.view.viewWindowY = 0.5f;
        services_.view.lodMultiplier = 1.0f;
        services_.view.activeMode = 4;
        Aim(CVector(0, -150, 10));
        RendererServices_Set(&services_);
        CRenderer::Init();
        gOutOfSpaceLines = 0;
        DebugLog_SetSink(CountRenderListLog);
    }
    ~RenderListTest() override
    {
        DebugLog_SetSink(nullptr);
        CBoxOcclusion::Initialise();
        CRenderer::Shutdown();
        RendererServices_Set(nullptr);
        for (CBuilding* b : buildings_) {
            CWorld::Remove(b);
            b->DeleteRwObject();
            delete b;
        }
        CWorld::ShutDown();
        rw::Frame* frame = atomic_->getFrame();
        atomic_->destroy();
        frame->destroy();
        for (int32_t id : {kBoxModel, kUnloadedModel}) {
            auto* model = static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(id));
            model->m_atomics[0] = nullptr;
            model->m_colModel = nullptr;
        }
        CModelInfo::Initialise();
        gCamera.lodMultiplier = lodMultiplier_;
        rw::Engine::term();
    }

    CSimpleModelInfo* Box() { return static_cast<CSimpleModelInfo*>(CModelInfo::GetModelInfo(kBoxModel)); }

    void Aim(const CVector& position)
    {
        services_.view.position = position;
        services_.view.cameraPosition = position;
    }

    CBuilding* Place(float x, float y, int32_t model = kBoxModel)
    {
        CBuilding* b = new CBuilding;
        b->SetModelIndexNoCreate(model);
        b->SetPosition(CVector(x, y, 0.0f));
        CWorld::Add(b);
        buildings_.push_back(b);
        return b;
    }

    // 50 columns by 40 rows, 4 units apart: x from -98 to 98, y from -40 to 116.
    void PlaceGrid()
    {
        for (int row = 0; row < 40; ++row)
            for (int column = 0; column < 50; ++column)
                Place(-98.0f + 4.0f * column, -40.0f + 4.0f * row);
    }

    std::vector<const RendererSortedList::Node*> Opaque() const
    {
        std::vector<const RendererSortedList::Node*> nodes;
        for (auto* n = CRenderer::ms_opaqueList.First(); n; n = CRenderer::ms_opaqueList.Next(n))
            nodes.push_back(n);
        return nodes;
    }

    SceneServices services_;
    CColModel col_;
    rw::Atomic* atomic_ = nullptr;
    std::vector<CBuilding*> buildings_;
    float lodMultiplier_ = 1.0f;
};

// 2,000 boxes in view: the first 1,000 judged fill the pool in distance order; each of the
// others is dropped with one line, and every box is judged once although boxes on sector
// edges are linked into several sectors.
TEST_F(RenderListTest, ABoxTownFillsTheOpaqueListInDistanceOrderUpToItsPool)
{
    PlaceGrid();
    CRenderer::ConstructRenderList();
    const auto nodes = Opaque();
    ASSERT_EQ(nodes.size(), 1000u);
    EXPECT_EQ(CRenderer::ms_opaqueList.Count(), 1000);
    EXPECT_EQ(gOutOfSpaceLines, 1000);
    std::set<CEntity*> seen;
    for (size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_TRUE(seen.insert(nodes[i]->entity).second);
        EXPECT_NEAR(nodes[i]->key, (nodes[i]->entity->GetPosition() - CVector(0, -150, 10)).Magnitude(), 1e-3f);
        if (i > 0) {
            EXPECT_LE(nodes[i - 1]->key, nodes[i]->key);
        }
    }
    // Every box got its engine object for the level of detail of its distance.
    for (CBuilding* b : buildings_)
        EXPECT_NE(b->m_rwObject, nullptr);

    // Half the town: everything drawable fits, nothing is dropped, and the list is rebuilt.
    for (size_t i = 1000; i < buildings_.size(); ++i)
        buildings_[i]->m_flags.isVisible = false;
    gOutOfSpaceLines = 0;
    CRenderer::ConstructRenderList();
    EXPECT_EQ(CRenderer::ms_opaqueList.Count(), 1000);
    EXPECT_EQ(gOutOfSpaceLines, 0);
    for (const auto* node : Opaque())
        EXPECT_TRUE(node->entity->m_flags.isVisible);
}

// The view decides the sectors: boxes behind the camera are never listed, and a camera
// looking away from the town lists nothing.
// A wall 50 units ahead hides the box straight behind it but not the one off to its side;
// without the wall both are listed.
TEST_F(RenderListTest, AnOccludingBoxKeepsWhatStandsBehindItOutOfTheList)
{
    services_.view.screenWidth = 64.0f;
    services_.view.screenHeight = 32.0f;
    CBuilding* behind = Place(0.0f, 0.0f);
    CBuilding* aside = Place(90.0f, 0.0f);
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "wall" : "no wall");
        CBoxOcclusion::Initialise();
        if (wall) {
            ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(0, -100, 10), 2.0f, 40.0f, 40.0f, 0.0f), 0);
        }
        CRenderer::ConstructRenderList();
        std::set<CEntity*> listed;
        for (const auto* node : Opaque())
            listed.insert(node->entity);
        EXPECT_EQ(listed.count(behind), wall ? 0u : 1u);
        EXPECT_EQ(listed.count(aside), 1u);
        EXPECT_EQ(CBoxOcclusion::ms_activeCount, wall ? 1 : 0);
    }
}

TEST_F(RenderListTest, OnlyWhatTheViewCoversIsListed)
{
    struct Case {
        CVector position, at, right;
        int listed;
    } const cases[] = {
        {CVector(0, 10, 10), CVector(0, 1, 0), CVector(1, 0, 0), 1},     // one box ahead
        {CVector(0, 10, 10), CVector(0, -1, 0), CVector(-1, 0, 0), 1},   // turned round: the one behind
        {CVector(0, 10, 10), CVector(1, 0, 0), CVector(0, -1, 0), 0},    // looking past both
    };
    Place(0, 40);
    Place(0, -20);
    for (const Case& c : cases) {
        Aim(c.position);
        services_.view.at = c.at;
        services_.view.right = c.right;
        CRenderer::ConstructRenderList();
        EXPECT_EQ(CRenderer::ms_opaqueList.Count(), c.listed) << c.at.x << " " << c.at.y;
    }
}

// Off-screen entities close to the camera go to the near list, on both axes below 30
// units, at most 149 of them.
TEST_F(RenderListTest, CloseOffScreenEntitiesEnterTheNearList)
{
    struct Case {
        float dx, dy;
        bool near;
    } const cases[] = {{29.9f, 29.9f, true}, {30.0f, 0.0f, false}, {0.0f, -30.0f, false}, {-29.0f, -29.0f, true}};
    Aim(CVector(0, 0, 0));
    // Looking straight down from the boxes' own height: every box is level with the eye,
    // so none is ahead of it and all are off screen.
    services_.view.at = CVector(0, 0, -1);
    services_.view.up = CVector(0, 1, 0);
    services_.view.right = CVector(1, 0, 0);
    services_.view.activeMode = 1;  // top-down: the whole projected rectangle
    services_.view.viewWindowX = services_.view.viewWindowY = 0.5f;
    for (const Case& c : cases) {
        for (CBuilding* b : buildings_) {
            CWorld::Remove(b);
            b->DeleteRwObject();
            delete b;
        }
        buildings_.clear();
        CBuilding* b = Place(c.dx, c.dy);
        CRenderer::ConstructRenderList();
        EXPECT_EQ(CRenderer::ms_opaqueList.Count(), 0);
        EXPECT_EQ(CRenderer::ms_nearCount, c.near ? 1 : 0) << c.dx << " " << c.dy;
        EXPECT_TRUE(Renderer_GetSecondFlags(b) & ENTITY2_OFF_SCREEN);
    }
    for (int i = 0; i < 200; ++i)
        Place(-10.0f + 0.1f * i, 5.0f);
    CRenderer::ConstructRenderList();
    EXPECT_EQ(CRenderer::ms_nearCount, kRendererNearCapacity);
}

// A model that is not loaded is asked for when its largest LOD distance reaches the camera,
// unless streaming is off or enough is already pending after a priority request.
TEST_F(RenderListTest, ModelsInReachAreRequestedFromStreaming)
{
    Place(0, 40, kUnloadedModel);   // 190 away: inside 500 + 50
    Place(0, 600, kUnloadedModel);  // 750 away: beyond reach (and beyond the far clip)
    CRenderer::ConstructRenderList();
    EXPECT_EQ(services_.requests, std::vector<int32_t>{kUnloadedModel});
    EXPECT_EQ(CRenderer::ms_opaqueList.Count(), 0);

    services_.requests.clear();
    services_.streamingDisabled = true;
    CRenderer::ConstructRenderList();
    EXPECT_TRUE(services_.requests.empty());

    // A far clip beyond 300 x the LOD multiplier: the near part of the view is scanned
    // first with priority; the priority flag blocks later requests while more than nine wait.
    services_.streamingDisabled = false;
    services_.view.farClip = 800.0f;
    Aim(CVector(0, 30, 10));
    CRenderer::ConstructRenderList();
    EXPECT_TRUE(CRenderer::ms_priorityRequestsPending);
    EXPECT_EQ(services_.requests, std::vector<int32_t>{kUnloadedModel});
    services_.requests.clear();
    services_.view.farClip = 300.0f;
    CRenderer::ConstructRenderList();
    EXPECT_FALSE(CRenderer::ms_priorityRequestsPending);
}

// The pre-render pass sorts by kind by squared distance; the building list keeps at most
// 1000 and the ped list 40.
TEST_F(RenderListTest, PreRenderSplitsTheListByKind)
{
    for (int i = 0; i < 5; ++i)
        Place(0, 40.0f - 4.0f * i);
    CRenderer::ConstructRenderList();
    CRenderer::PreRender();
    EXPECT_EQ(CRenderer::ms_buildingList.Count(), 5);
    EXPECT_EQ(CRenderer::ms_pedList.Count(), 0);
    EXPECT_EQ(CRenderer::ms_vehicleList.Count(), 0);
    float last = -1.0f;
    for (auto* n = CRenderer::ms_buildingList.First(); n; n = CRenderer::ms_buildingList.Next(n)) {
        EXPECT_NEAR(n->key, (n->entity->GetPosition() - CVector(0, -150, 10)).MagnitudeSqr(), 1e-1f);
        EXPECT_GE(n->key, last);
        last = n->key;
    }
}

TEST(RendererSortedListTest, EqualKeysPutTheNewestFirstAndAFullListRefuses)
{
    CEntity* a = reinterpret_cast<CEntity*>(0x10);
    CEntity* b = reinterpret_cast<CEntity*>(0x20);
    CEntity* c = reinterpret_cast<CEntity*>(0x30);
    RendererSortedList list;
    list.Init(2);
    EXPECT_TRUE(list.Insert(a, 5.0f));
    EXPECT_TRUE(list.Insert(b, 5.0f));
    EXPECT_FALSE(list.Insert(c, 1.0f));
    ASSERT_NE(list.First(), nullptr);
    EXPECT_EQ(list.First()->entity, b);
    EXPECT_EQ(list.Next(list.First())->entity, a);
    EXPECT_EQ(list.Next(list.Next(list.First())), nullptr);
    list.Clear();
    EXPECT_EQ(list.First(), nullptr);
    EXPECT_TRUE(list.Insert(c, 1.0f));
    list.Shutdown();
}

// Keys in any order, with repeats: the list holds them ascending, each key's entities
// newest first, as inserting in front of the first node of at least the key does.
TEST(RendererSortedListTest, AnyInsertionOrderGivesTheAscendingNewestFirstOrder)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        RendererSortedList list;
        list.Init(64);
        std::vector<std::pair<float, uintptr_t>> expected;  // front to back
        for (uintptr_t i = 1; i <= 64; ++i) {
            const float key = static_cast<float>(rng() % 12);
            ASSERT_TRUE(list.Insert(reinterpret_cast<CEntity*>(i * 16), key));
            auto at = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first >= key; });
            expected.insert(at, {key, i * 16});
        }
        std::vector<std::pair<float, uintptr_t>> got;
        for (const RendererSortedList::Node* n = list.First(); n; n = list.Next(n))
            got.push_back({n->key, reinterpret_cast<uintptr_t>(n->entity)});
        EXPECT_EQ(got, expected) << "round " << round;
        list.Shutdown();
    }
}

// The sectors a convex polygon of (column, row) points covers, in visiting order.
std::vector<std::pair<int, int>> gVisitedSectors;
void RecordSector(CPtrList* lists)
{
    for (int x = 0; x < kNumSectorsX; ++x)
        for (int y = 0; y < kNumSectorsY; ++y)
            if (CWorld::GetSector(x, y)->m_lists == lists) {
                gVisitedSectors.push_back({x, y});
                return;
            }
}

TEST(RendererPolygonScanTest, ThePolygonWalkVisitsEachCoveredSectorOnce)
{
    using Sectors = std::vector<std::pair<int, int>>;
    struct Case {
        const char* name;
        std::vector<std::array<float, 2>> points;
        Sectors expected;
    } const cases[] = {
        {"a point on a sector corner: the positive side", {{80.0f, 80.0f}}, {{80, 80}}},
        {"a triangle inside one row", {{10.2f, 5.5f}, {12.7f, 5.6f}, {11.0f, 5.9f}}, {{10, 5}, {11, 5}, {12, 5}}},
        {"a triangle over two rows",
         {{1.5f, 1.5f}, {3.5f, 2.5f}, {1.5f, 2.5f}},
         {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 2}}},
        {"rows below the grid are skipped, columns clamped", {{-5.0f, -3.0f}, {2.5f, 0.5f}, {-5.0f, 0.5f}}, {{0, 0}, {1, 0}, {2, 0}}},
        {"rows stop after 159", {{100.5f, 158.5f}, {100.5f, 170.0f}, {101.5f, 170.0f}}, {{100, 158}, {100, 159}}},
    };
    for (const Case& c : cases) {
        gVisitedSectors.clear();
        float points[8][2];
        for (size_t i = 0; i < c.points.size(); ++i) {
            points[i][0] = c.points[i][0];
            points[i][1] = c.points[i][1];
        }
        CRenderer::ScanPolygonSectors(points, static_cast<int32_t>(c.points.size()), RecordSector);
        EXPECT_EQ(gVisitedSectors, c.expected) << c.name;
    }
}

// A light's colour fades from 16.5 units from the camera to nothing at 22; a ped on the
// light's own position gets no light from it; a darkness light multiplies by the distance
// fraction.
TEST(PointLightsTest, LightsFadeWithCameraDistanceAndLightWhatIsNear)
{
    const CVector cameraBefore = gCamera.matrix.position;
    gCamera.matrix.position = CVector(0, 0, 0);
    struct Case {
        float x;
        bool stored;
        float red;
    } const cases[] = {{16.5f, true, 1.0f}, {19.25f, true, 0.5f}, {22.0f, false, 0.0f}, {10.0f, true, 1.0f}};
    for (const Case& c : cases) {
        PointLights_Reset();
        AddPointLight(0, 0, 0, CVector(0, c.x, 0), CVector(0, 0, 0), 5.0f, 1.0f, 1.0f, 1.0f);
        ASSERT_EQ(PointLights_GetCount(), c.stored ? 1 : 0) << c.x;
        if (c.stored) {
            EXPECT_NEAR(PointLights_Get(0).red, c.red, 1e-5f) << c.x;
        }
    }
    PointLights_Reset();
    for (int i = 0; i < 40; ++i)
        AddPointLight(0, 0, 0, CVector(0, 1, 0), CVector(0, 0, 0), 5.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_EQ(PointLights_GetCount(), kPointLightCapacity);

    PointLights_Reset();
    AddPointLight(2, 0, 0, CVector(0, 2, 0), CVector(0, 0, 0), 4.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_NEAR(PointLights_ApplyToPosition(CVector(0, 1, 0)), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(PointLights_ApplyToPosition(CVector(0, 9, 0)), 1.0f);
    PointLights_Reset();
    gCamera.matrix.position = cameraBefore;
}

}  // namespace
