// One frame of the world's process on a floor of two triangles, with civilians a third
// standing, a third walking and a third running; and with 200 civilians following
// objectives (to points and after other peds). The frame holds the peds' own update
// (nearby list, heading, move speed from the animation, collision response), their
// animations, the collision passes and the penetration passes.
//
// Two things set a ped's cost: how many peds there are, and how many share its world
// sectors (50 units a side; a ped meets the entities of its sectors). BM_PedFrame/n/d
// lays n peds on a square grid d decimetres apart, so the two are taken apart: at a
// fixed spacing more peds cover more sectors, each as full as before (per_ped should
// hold), and at a fixed count a smaller spacing crowds them into fewer sectors.
// per_ped is the CPU time of a frame divided by the peds; per_sector the peds a sector
// holds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/core/SettingsTestSupport.h"
#include "tools/animgen/AnimPackageWriter.h"

namespace {

constexpr int32_t kBenchPedModel = 7;
constexpr int32_t kBenchFloorModel = 901;

rw::Clump* BenchPedClump()
{
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    RwFrame* parent = root;
    for (const char* name : {"Pelvis", "Spine"}) {
        RwFrame* frame = RwFrameCreate();
        NodeName_SetName(frame, name);
        RwFrameAddChild(parent, frame);
        parent = frame;
    }
    return clump;
}

// withObjectives: a third walk to a point 80 m off, a third run to one, a third go
// after the ped before them; else a third stand, a third walk and a third run.
void RunPedFrames(benchmark::State& state, bool withObjectives)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    const float spacing = static_cast<float>(state.range(1)) / 10.0f;
    const int32_t columns = static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const float half = 0.5f * spacing * static_cast<float>(columns) + 50.0f;
    TempDataDir data;
    AnimGenPackage package;
    package.name = "ped";
    package.animations.push_back(AnimGen_WalkCycle("walk_civi", 1.0f, 1.0f));
    package.animations.push_back(AnimGen_WalkCycle("run_civi", 2.0f, 3.0f));
    package.animations.push_back(AnimGen_WalkCycle("sprint_panic", 2.0f, 4.0f));
    package.animations.push_back(AnimGen_Pose("idle_stance", {"Pelvis", "Spine"}, 0.0f, 2.0f));
    const std::vector<uint8_t> bytes = AnimGen_WritePacked(package, true);
    data.Write("ANIM/PED.IFP", std::string(bytes.begin(), bytes.end()));

    rw::Engine::init(nullptr, 0);
    NodeName_PluginAttach();
    EntityVisibility_PluginAttach();
    RpAnimBlendPluginAttach();
    rw::Engine::open(nullptr);
    rw::Engine::start();
    CPools::Initialise();
    CBuiltinColModels::Initialise();
    CTxdStore::Initialise();
    CTxdStore::AddSlot("models");
    CModelInfo::Initialise();
    WorldLists_Initialise();
    CWorld::Initialise();
    CWorld::ResetScanCounters();
    CAnimManager::Initialise();
    CAnimManager::SetGroupClumpSource([](int32_t) { return BenchPedClump(); });
    CAnimManager::LoadAnimFilesAndGroups();
    CPedStats::Initialise();
    CPed::Initialise();
    CTimer::Initialise();
    CTimer::SetTimeInMilliseconds(100000);

    CPedModelInfo* pedModel = CModelInfo::AddPedModel(kBenchPedModel);
    pedModel->SetTexDictionary("models");
    pedModel->SetClump(BenchPedClump());
    pedModel->m_animGroup = 0;
    pedModel->m_pedStats = 0;

    CVector vertices[4] = {{-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}};
    CColTriangle triangles[2] = {{0, 2, 1, 1}, {0, 3, 2, 1}};
    CColModel floorCol;
    floorCol.ownsArrays = false;
    floorCol.vertices = vertices;
    floorCol.triangles = triangles;
    floorCol.numTriangles = 2;
    floorCol.boundingBox.min = CVector(-half, -half, -1);
    floorCol.boundingBox.max = CVector(half, half, 1);
    floorCol.boundingSphere.center = CVector(0, 0, 0);
    floorCol.boundingSphere.radius = half * 1.42f;
    CSimpleModelInfo* floorModel = CModelInfo::AddSimpleModel(kBenchFloorModel);
    floorModel->m_colModel = &floorCol;
    floorModel->m_bOwnsColModel = false;
    CBuilding floor;
    floor.SetType(ENTITY_TYPE_BUILDING);
    floor.SetModelIndexNoCreate(kBenchFloorModel);
    CWorld::Add(&floor);

    // A square grid centred on the origin: 2 m apart the peds meet their neighbours now
    // and then.
    std::vector<CCivilianPed*> peds;
    const float start = -0.5f * spacing * static_cast<float>(columns - 1);
    for (int32_t i = 0; i < count; ++i) {
        CCivilianPed* ped = new CCivilianPed(PEDTYPE_CIVMALE, kBenchPedModel);
        if (!ped)
            break;
        ped->SetPosition(CVector(start + spacing * static_cast<float>(i % columns),
                                 start + spacing * static_cast<float>(i / columns), 1.04f));
        ped->m_heading = ped->m_targetHeading = static_cast<float>(i % 8) * 0.785f - 3.14f;
        ped->m_flags.usesCollision = 1;
        CWorld::Add(ped);
        if (!withObjectives) {
            // Out of the idle state, which would hold them still.
            ped->m_state = PED_STATE_NONE;
            ped->SetMoveState(i % 3 == 0 ? PED_MOVE_STILL : i % 3 == 1 ? PED_MOVE_WALK : PED_MOVE_RUN);
        } else if (i % 3 == 2 && !peds.empty()) {
            ped->SetObjective(12, peds.back());
        } else {
            ped->SetObjective(i % 3 == 0 ? 24 : 25, ped->GetPosition() + CVector(0.0f, 80.0f, 0.0f));
        }
        peds.push_back(ped);
    }
    for (int32_t frame = 0; frame < 20; ++frame) {
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        CWorld::Process();
    }

    for (auto _ : state) {
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 20);
        CWorld::Process();
    }
    state.counters["peds"] = static_cast<double>(peds.size());
    state.counters["per_ped"] = benchmark::Counter(static_cast<double>(peds.size()),
                                                   benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
    const float sectorSide = 50.0f / spacing;  // grid places along a sector's side
    state.counters["per_sector"] =
        std::min(static_cast<double>(peds.size()), static_cast<double>(sectorSide * sectorSide));
    if (withObjectives) {
        int32_t busy = 0;
        for (const CCivilianPed* ped : peds)
            busy += ped->m_objective != 0;
        state.counters["with objective"] = static_cast<double>(busy);
    }

    for (CCivilianPed* ped : peds) {
        CWorld::Remove(ped);
        delete ped;
    }
    CWorld::Remove(&floor);
    floorModel->m_colModel = nullptr;
    floorCol.RemoveTrianglePlanes();
    CWorld::ShutDown();
    pedModel->DeleteRwObject();
    CModelInfo::Initialise();
    CAnimManager::Shutdown();
    CAnimManager::SetGroupClumpSource(nullptr);
    CTxdStore::Shutdown();
    CPedStats::Shutdown();
    CPed::RemovePhysicsHooks();
    rw::Engine::term();
}

void BM_PedFrame(benchmark::State& state) { RunPedFrames(state, false); }
void BM_PedFrameWithObjectives(benchmark::State& state) { RunPedFrames(state, true); }

}  // namespace

// Fixed spacing (5 m: 100 peds to a sector), growing count (1004: the pool is full); then
// a fixed count, growing crowds (2 m: every ped of 250 in one or two sectors).
BENCHMARK(BM_PedFrame)
    ->ArgNames({"peds", "dm"})
    ->Args({100, 50})
    ->Args({250, 50})
    ->Args({500, 50})
    ->Args({1004, 50})
    ->Args({250, 200})
    ->Args({250, 100})
    ->Args({250, 20})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PedFrameWithObjectives)->ArgNames({"peds", "dm"})->Args({200, 20})->Unit(benchmark::kMicrosecond);
