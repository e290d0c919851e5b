// Building the render list over a town of 100, 1,000 or 10,000 box entities on a square
// grid 3 units apart, all in front of the camera and inside its far clip: every entity is
// judged once; the nearest-first opaque list takes up to its 1,000 nodes and refuses the
// rest. per_entity is the CPU time of a list divided by the entities.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Geometry.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/RendererServices.h"
#include "src/world/Entity.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"

namespace {

// Fills the world with box buildings that share one model, then times
// CRenderer::ConstructRenderList over them. A fixed view comes from BenchCameraServices, which
// answers the renderer's questions in place of a live camera. The setup runs in a set order:
// engine, pools and tables, the model with its atomic, the boxes, then the services and the
// renderer. The teardown unhooks whatever points at locals of the benchmark before they go out of
// scope.
constexpr int32_t kBenchModel = 904;

class BenchCameraServices : public RendererServices {
public:
    RendererView view;
    bool CameraView(RendererView& out) override
    {
        out = view;
        return true;
    }
    bool IsEntityOnScreen(CEntity* entity) override
    {
        // A flat 90-degree wedge: the sideways distance may not exceed the distance ahead, and
        // height is left out because right and at are both horizontal here. The end box of the
        // first row in the 10,000 case is 148.5 to the side and 160 ahead, so it passes.
        const CVector d = entity->GetPosition() - view.position;
        const float ahead = DotProduct(d, view.at);
        return ahead > 0.0f && std::fabs(DotProduct(d, view.right)) <= ahead;
    }
    int32_t CurrentArea() override { return 0; }
    int32_t Hour() override { return 12; }
};

// A building that lives outside the building pool (the pool holds 5,000).
class BenchBox : public CEntity {
public:
    // The type is set at construction, before CWorld::Add sees the box.
    BenchBox() { SetType(ENTITY_TYPE_BUILDING); }
};

void BM_ConstructRenderList(benchmark::State& state)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    // Rounded up so that the grid is at least as wide as it is deep: 1,000 boxes give 32 columns,
    // with the last row partly filled.
    const int32_t columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    rw::Engine::init(nullptr, 0);
    rw::Engine::open(nullptr);
    rw::Engine::start();
    DebugLog_SetSink([](const char*) {});
    CPools::Initialise();
    CBuiltinColModels::Initialise();
    CModelInfo::Initialise();
    WorldLists_Initialise();
    CWorld::ResetScanCounters();
    gCamera.lodMultiplier = 1.0f;

    CColModel col;
    col.boundingBox.min = CVector(-1, -1, 0);
    col.boundingBox.max = CVector(1, 1, 2);
    col.boundingSphere.center = CVector(0, 0, 1);
    col.boundingSphere.radius = 1.5f;
    CSimpleModelInfo* model = CModelInfo::AddSimpleModel(kBenchModel);
    model->SetModelName("bench_box");
    model->m_colModel = &col;
    // The collision model is a local of this function, so the model info must not own it; the
    // pointer is cleared again below before col goes away.
    model->m_bOwnsColModel = false;
    const float distances[3] = {1000.0f, 0.0f, 0.0f};
    model->SetLodDistances(distances);
    model->m_numAtomics = 1;
    model->m_alpha = 255;
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setFrame(rw::Frame::create());
    rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
    atomic->setGeometry(geometry, 0);
    // The atomic holds its own reference after setGeometry, so this drops only the one from create
    // and the geometry lives as long as the atomic.
    geometry->destroy();
    model->m_atomics[0] = atomic;

    std::vector<BenchBox*> boxes;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t row = i / columns, column = i % columns;
        BenchBox* box = new BenchBox;
        box->SetModelIndexNoCreate(kBenchModel);
        // Columns are centred on x = 0 and rows run away from the camera. With 10 columns, box 37
        // is row 3, column 7, and stands at x = -13.5 + 21 = 7.5, y = 9.
        box->SetPosition(CVector(-1.5f * static_cast<float>(columns - 1) + 3.0f * static_cast<float>(column),
                                 3.0f * static_cast<float>(row), 0.0f));
        CWorld::Add(box);
        boxes.push_back(box);
    }

    BenchCameraServices services;
    services.view.right = CVector(1, 0, 0);
    services.view.up = CVector(0, 0, 1);
    services.view.at = CVector(0, 1, 0);
    services.view.position = services.view.cameraPosition = CVector(0, -160, 20);
    // The far corner of the 10,000 grid, at (148.5, 297), is about 481 units from the camera, so
    // it still falls inside.
    services.view.farClip = 500.0f;
    services.view.viewWindowX = 1.0f;
    services.view.viewWindowY = 0.6f;
    services.view.lodMultiplier = 2.0f;  // 500 within 300 x 2: one scan of the whole view
    services.view.activeMode = 4;
    RendererServices_Set(&services);
    CRenderer::Init();

    for (auto _ : state) {
        CRenderer::ConstructRenderList();
        benchmark::DoNotOptimize(CRenderer::ms_opaqueList.Count());
    }
    state.counters["listed"] = CRenderer::ms_opaqueList.Count();
    // The rate flag multiplies the count by the iterations and divides by the time, and the invert
    // flag turns that into time per entity: 2 ms a list over 10,000 entities reads as 200 ns.
    state.counters["per_entity"] = benchmark::Counter(static_cast<double>(count),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);

    CRenderer::Shutdown();
    RendererServices_Set(nullptr);
    for (BenchBox* box : boxes) {
        // Each box leaves the world before it is deleted, or the sector lists would keep a
        // dangling pointer.
        CWorld::Remove(box);
        box->DeleteRwObject();
        delete box;
    }
    CWorld::ShutDown();
    // Destroying an atomic does not destroy its frame, so the frame is fetched while the atomic
    // can still be asked for it.
    rw::Frame* frame = atomic->getFrame();
    atomic->destroy();
    frame->destroy();
    // Both pointers are cleared before the model table is reset, so the reset cannot reach the
    // destroyed atomic or the local collision model.
    model->m_atomics[0] = nullptr;
    model->m_colModel = nullptr;
    CModelInfo::Initialise();
    DebugLog_SetSink(nullptr);
    rw::Engine::term();
}
BENCHMARK(BM_ConstructRenderList)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace
