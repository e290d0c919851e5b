// A populated town's frame: the sample town's footpaths with the population kept full
// round the player (about 14 ambient peds walking), each frame the population's update
// (culling and one spawn attempt) and the world's process (the peds' update and AI, their
// animations, the collision passes). The player stands on a pavement; the town is filled
// before timing.

#include <benchmark/benchmark.h>

#include "src/core/DebugLog.h"
#include "src/core/Game.h"
#include "src/core/PathNodeGame.h"
#include "src/core/PlayerInfo.h"
#include "src/core/RenderOptions.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/Population.h"
#include "src/world/PathNodes.h"
#include "tests/support/SampleWorldPeds.h"

namespace {

double gBenchTownClockMs = 0.0;
double BenchTownClock() { return gBenchTownClockMs; }

void BenchTownFrame()
{
    gBenchTownClockMs += 20.0;
    CTimer::Update();
    CPopulation::Update(true);
    CWorld::Process();
}

void BM_PopulatedTownFrame(benchmark::State& state)
{
    DebugLog_SetSink([](const char*) {});
    SampleWorldPeds world;
    world.Load(BenchTownClock, 100000, [] {
        ThePaths.Init();
        ThePaths.AllocateNodeInfo();
    });
    ThePaths.PreparePathData();
    PathNodes_InstallGameServices(true);
    PlayerPed_InstallPlayerServices(true);
    if (auto* woman = static_cast<CPedModelInfo*>(CModelInfo::GetModelInfo(21)))
        woman->SetClump(Worldgen_PedFigureClump("figure", SampleWorldPeds::kFigureLift));
    Game_PedRanges[0] = static_cast<int32_t>(RenderOptions::pedRange * 25.0f);
    Game_PedRanges[1] = static_cast<int32_t>(RenderOptions::pedRange * 40.0f);
    CPopulation::LoadPedGroups("PEDGRP.DAT");
    CPopulation::Initialise();
    CPlayerPed* player = CPlayerPed::CreateForPlayer(0);
    RemovePlayerPedFromWorld(0);
    player->m_matrix.position = CVector(39.0f, 0.0f, SampleWorldPeds::GroundZ(39.0f, 0.0f) + 1.04f);
    AddPlayerPedToWorld(0);
    CPlayerInfo::Players[0].densityFactor = 1.0f;
    for (int32_t i = 0; i < 500; ++i)
        BenchTownFrame();

    for (auto _ : state)
        BenchTownFrame();
    state.counters["peds"] = static_cast<double>(CPopulation::ms_countA + CPopulation::ms_countB);

    CPedPool* pool = CPools::GetPedPool();
    for (int32_t i = 0; i < pool->GetSize(); ++i)
        if (CPed* ped = pool->GetSlot(i)) {
            CWorld::Remove(ped);
            delete ped;
        }
    PlayerPed_InstallPlayerServices(false);
    PathNodes_InstallGameServices(false);
    ThePaths.Init();
    world.Unload();
    DebugLog_SetSink(nullptr);
}
BENCHMARK(BM_PopulatedTownFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
