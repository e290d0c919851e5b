// The models' effects on the sample world. The tall block's model carries smoke from its
// roof hut: start-up's walk over the map starts the emitters of the models that are
// loaded; a block whose model streams in later gets its emitter on its first pre-render,
// once; near the camera the emitter hands smoke to the particles. The glass block's sun
// glints catch the sun by day.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/camera/Camera.h"
#include "src/core/Pools.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Particle.h"
#include "src/renderer/ParticleMgr.h"
#include "src/renderer/ParticleObject.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/rw/Model2dEffect.h"
#include "src/world/Building.h"
#include "src/world/World.h"
#include "streaming/FileLoader.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/streaming/SampleWorldStores.h"
#include "tests/streaming/SampleWorldSupport.h"
#include "tests/support/PedEngine.h"
#include "tools/worldgen/SampleEffects.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

struct MapEffectsClock {
    static inline uint32_t frame = 0;
    static inline uint32_t now = 1000;
    static inline CVector camera;
};

class MapEffectsOnTheSampleWorld : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The engine with the models' 2D effects attached.
        PedEngine_Start();
        ASSERT_NO_FATAL_FAILURE(WriteSampleWorld(data));
        OpenSampleWorldStores();
        CFileLoader::LoadLevel("DATA\\CONFIG.DAT");
        CFileLoader::LoadLods();
        CStreaming::Initialise();
        InstanceGrid::UpdateAround(CVector(0.0f, 0.0f, 50.0f));

        CParticleServices& s = CParticle::ms_services;
        s = CParticleServices{};
        s.frameCounter = [] { return MapEffectsClock::frame; };
        s.timeMs = [] { return MapEffectsClock::now; };
        s.timeStep = [] { return 1.0f; };
        s.cameraPosition = [] { return MapEffectsClock::camera; };
        s.updateParticleObjects = CParticleObject::UpdateAll;
        mod_ParticleSystemManager.LoadText(SampleWorld_ParticleFile().c_str());
        CParticle::ResetPool();
        CParticleObject::Initialise();
        CWorld::ms_areaEffectServices.addEntityParticleEffects = [](CEntity* e) { e->AddModelParticleEffects(); };
    }
    void TearDown() override
    {
        CWorld::ms_areaEffectServices.addEntityParticleEffects = nullptr;
        CParticleObject::Initialise();
        CParticle::ms_services = CParticleServices{};
        mod_ParticleSystemManager.LoadText(nullptr);
        CParticle::ResetPool();
        StopSampleWorldStreaming();
        ReleaseSampleWorldStores();
        rw::Engine::term();
    }

    static std::vector<CBuilding*> BuildingsOf(int32_t model)
    {
        std::vector<CBuilding*> out;
        for (int32_t i = 0; i < CPools::GetBuildingPool()->GetSize(); ++i)
            if (CBuilding* b = CPools::GetBuildingPool()->GetSlot(i); b && b->m_modelIndex == model)
                out.push_back(b);
        return out;
    }

    // The objects in use, close or far, and whether one stands at the point.
    static int32_t ObjectsInUse()
    {
        return CParticleObject::CountInState(POBJECTSTATE_CLOSE) + CParticleObject::CountInState(POBJECTSTATE_FAR);
    }

    TempDataDir data;
};

TEST_F(MapEffectsOnTheSampleWorld, ABlocksSmokeStartsOnceWhereItsModelPutsItAndEmitsNearTheCamera)
{
    const std::vector<CBuilding*> blocks = BuildingsOf(kSampleWorldTallBlockId);
    ASSERT_FALSE(blocks.empty());

    // At start-up no model is loaded: nothing to start yet.
    CWorld::AddParticleObjectsOfMap();
    EXPECT_EQ(ObjectsInUse(), 0);

    CStreaming::RequestModel(kSampleWorldTallBlockId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldTallBlockId));

    // The first block's pre-render starts its emitter; again does nothing more.
    CBuilding* block = blocks[0];
    block->m_flags.isVisible = true;
    block->PreRender();
    block->PreRender();
    ASSERT_EQ(ObjectsInUse(), 1);
    const WorldgenEffect smoke = SampleWorld_RoofSmoke();
    const CVector expected = block->GetPosition() + CVector(smoke.position.x, smoke.position.y, smoke.position.z);
    const CParticleObject* emitter = nullptr;
    for (int32_t i = 0; i < kNumParticleObjects; ++i)
        if (CParticleObject::Record(i).m_state == POBJECTSTATE_CLOSE)
            emitter = &CParticleObject::Record(i);
    ASSERT_NE(emitter, nullptr);
    EXPECT_NEAR(emitter->m_placement.position.x, expected.x, 1e-3f);
    EXPECT_NEAR(emitter->m_placement.position.y, expected.y, 1e-3f);
    EXPECT_NEAR(emitter->m_placement.position.z, expected.z, 1e-3f);
    EXPECT_EQ(emitter->m_type, 0u);
    EXPECT_EQ(emitter->m_particleType, 30u);
    EXPECT_FLOAT_EQ(emitter->m_target.z, smoke.direction.z);
    EXPECT_FLOAT_EQ(emitter->m_size, smoke.strength);

    // The start-up walk, now that the model is loaded, starts the other blocks' and not
    // the first one's again.
    CWorld::AddParticleObjectsOfMap();
    EXPECT_EQ(ObjectsInUse(), int32_t(blocks.size()));
    block->PreRender();
    EXPECT_EQ(ObjectsInUse(), int32_t(blocks.size()));

    // Far from every block nothing is emitted; near the first block its emitter hands
    // thin smoke (kind 30) to the particles.
    const auto run = [](int32_t frames) {
        for (int32_t i = 0; i < frames; ++i) {
            ++MapEffectsClock::frame;
            MapEffectsClock::now += 20;
            CParticle::Update();
        }
    };
    MapEffectsClock::camera = CVector(5000.0f, 5000.0f, 0.0f);
    run(64);
    EXPECT_EQ(CParticle::ActiveCount(30), 0);
    MapEffectsClock::camera = expected + CVector(20.0f, 0.0f, -40.0f);
    run(64);  // the far ones are looked at once in 32 frames, then emit every third
    EXPECT_GT(CParticle::ActiveCount(30), 0);
}

// The glass block's model carries sun glints at two top corners. Seen from the street
// below by day they catch the sun as coronas; with the sun down, or a negative glint
// amount, none is registered.
TEST_F(MapEffectsOnTheSampleWorld, AGlassBlockGlintsByDayAndNotWhenTheAmountIsNegative)
{
    CStreaming::RequestModel(kSampleWorldGlassBlockId, STREAMFLAGS_KEEP_LOADED);
    CStreaming::FlushRequests(false);
    ASSERT_TRUE(CStreaming::IsLoaded(kSampleWorldGlassBlockId));
    CBaseModelInfo* info = CModelInfo::GetModelInfo(kSampleWorldGlassBlockId);
    const std::vector<WorldgenEffect> glints = SampleWorld_GlassGlints();
    ASSERT_EQ(info->m_num2dEffects, int32_t(glints.size()));
    for (int32_t i = 0; i < int32_t(glints.size()); ++i) {
        const auto* effect = reinterpret_cast<const Model2dEffect*>(info->Get2dEffect(i));
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(effect->kind, kModel2dEffectSunGlint);
        EXPECT_EQ(effect->position[0], glints[size_t(i)].position.x);
        EXPECT_EQ(effect->position[2], glints[size_t(i)].position.z);
    }

    const std::vector<CBuilding*> blocks = BuildingsOf(kSampleWorldGlassBlockId);
    ASSERT_FALSE(blocks.empty());
    CBuilding* block = blocks[0];
    block->m_flags.isVisible = true;
    const CMatrix cameraBefore = gCamera.matrix;
    const TimeCycleCurrent timeCycleBefore = CTimeCycle::ms_current;
    const float glareBefore = CWeather::SunGlare;
    gCamera.matrix.SetIdentity();
    gCamera.matrix.position = block->GetPosition() + CVector(0.0f, -30.0f, 2.0f);
    CTimeCycle::ms_current.sunSlot = 0;
    const uint32_t first = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block)) + 33;
    const auto glintsUnder = [&](const CVector& sun, float amount) {
        CCoronas::Initialise();
        CTimeCycle::ms_current.sunDirection[0] = sun;
        CWeather::SunGlare = amount;
        block->PreRender();
        int32_t n = 0;
        for (const CRegisteredCorona& c : CCoronas::ms_slots)
            n += c.id >= first && c.id < first + uint32_t(glints.size()) && c.red > 0;
        return n;
    };
    EXPECT_GT(glintsUnder(CVector(0.0f, 0.0f, 1.0f), 1.0f), 0) << "by day";
    EXPECT_EQ(glintsUnder(CVector(0.0f, 0.0f, -1.0f), 1.0f), 0) << "the sun down";
    EXPECT_EQ(glintsUnder(CVector(0.0f, 0.0f, 1.0f), -1.0f), 0) << "a negative amount";

    CCoronas::Shutdown();
    gCamera.matrix = cameraBefore;
    CTimeCycle::ms_current = timeCycleBefore;
    CWeather::SunGlare = glareBefore;
}

}  // namespace
