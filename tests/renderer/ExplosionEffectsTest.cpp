// The explosions' looks as the game installs them: the explosion table drives the
// particle pool (83 plain kinds), the coronas, the point lights and the permanent shadows,
// with the camera at the origin.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/peds/Explosion.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/ExplosionEffects.h"
#include "src/renderer/Particle.h"
#include "src/renderer/ParticleMgr.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/Shadows.h"

namespace {

// 83 kinds that live 10 s and do nothing else.
std::string BlastLooksParticleKinds()
{
    // Each line is a name and 40 columns, with a tab before odd columns and a space before even
    // ones. All are 0 except column 14, with 255, and column 29, which holds the life of 10000 ms.
    std::string text = ";blast kinds\n";
    for (int kind = 0; kind < MAX_PARTICLES; ++kind) {
        std::string line = "BLAST_" + std::to_string(kind);
        for (int column = 1; column <= 40; ++column)
            line += std::string(column % 2 ? "\t" : " ") + (column == 14 ? "255" : column == 29 ? "10000" : "0");
        text += line + "\n";
    }
    return text + ";the end\n";
}

// A permanent shadow whose blend is 0 is a free slot, so only the others are counted.
int32_t BlastLooksScorchMarks()
{
    int32_t n = 0;
    for (const CPermanentShadow& p : CShadows::ms_permanent)
        n += p.blend != 0 ? 1 : 0;
    return n;
}

// Returns null if no corona has the id. The pointer leads into the live slots and is not a copy,
// so what it shows can change with the next update.
const CRegisteredCorona* BlastLooksCorona(uint32_t id)
{
    for (const CRegisteredCorona& c : CCoronas::ms_slots)
        if (c.id == id)
            return &c;
    return nullptr;
}

}  // namespace

class ExplosionLooks : public ::testing::Test
{
protected:
    // The particle kinds and the effects are in place before the explosions are initialised, so
    // the first blast of a test already finds them. The clock stands at a fixed time and no test
    // moves it on, so the particles do not age out between checks.
    void SetUp() override
    {
        savedCamera_ = gCamera.matrix;
        gCamera.matrix.SetIdentity();
        CTimer::SetTimeInMilliseconds(100000);
        CTimer::SetTimeStep(1.0f);
        CShadows::Initialise();
        CCoronas::Initialise();
        PointLights_Reset();
        CParticleServices& s = CParticle::ms_services;
        // Clears callbacks left by earlier tests before the three needed here are set.
        s = CParticleServices{};
        s.timeMs = [] { return CTimer::GetTimeInMilliseconds(); };
        s.timeStep = [] { return 1.0f; };
        s.cameraPosition = [] { return gCamera.GetPosition(); };
        mod_ParticleSystemManager.LoadText(BlastLooksParticleKinds().c_str());
        CParticle::ResetPool();
        ExplosionEffects_Install(true);
        CExplosion::Initialise();
    }
    // Takes the explosions down first, while the effects and the pools they draw on are still
    // there.
    void TearDown() override
    {
        CExplosion::Shutdown();
        ExplosionEffects_Install(false);
        CParticle::ms_services = CParticleServices{};
        mod_ParticleSystemManager.LoadText(nullptr);
        CParticle::ResetPool();
        PointLights_Reset();
        CCoronas::Shutdown();
        CShadows::Shutdown();
        gCamera.matrix = savedCamera_;
    }

    // A slot's type means something only while its counter is not 0. The first match is returned,
    // so a test should start one explosion of the type it looks for.
    static const CExplosion* Started(uint32_t type)
    {
        for (int32_t i = 0; i < kMaxExplosions; ++i)
            if (CExplosion::Slot(i).m_counter != 0 && CExplosion::Slot(i).m_type == type)
                return &CExplosion::Slot(i);
        return nullptr;
    }

    CMatrix savedCamera_;
};

TEST_F(ExplosionLooks, EveryBlastLeavesAScorchMarkAndAGrenadeFlashesOnlyNearTheCamera)
{
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeGrenade, CVector(10.0f, 0.0f, 0.0f), 0,
                                         true, -1.0f));
    EXPECT_EQ(CParticle::ActiveCount(45), 1) << "the flash, within 40 of the camera";
    // Asserted because slot 0 is read next.
    ASSERT_EQ(BlastLooksScorchMarks(), 1);
    const CPermanentShadow& scorch = CShadows::ms_permanent[0];
    EXPECT_FLOAT_EQ(scorch.position.z, 5.0f) << "cast from 5 above";
    EXPECT_EQ(scorch.lifetime, 30000u);
    EXPECT_EQ(scorch.intensity, 200);
    EXPECT_FLOAT_EQ(scorch.frontX, 8.0f);
    EXPECT_FLOAT_EQ(scorch.sideY, -8.0f);

    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeGrenade, CVector(100.0f, 0.0f, 0.0f), 0,
                                         true, -1.0f));
    // Still the one flash of the first grenade, which lives for 10 s; the second blast added none.
    EXPECT_EQ(CParticle::ActiveCount(45), 1) << "no flash 100 away";
    EXPECT_EQ(BlastLooksScorchMarks(), 2);
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, 40, CVector(0.0f, 5.0f, 0.0f), 0, true, -1.0f));
    EXPECT_EQ(BlastLooksScorchMarks(), 3) << "an undefined type still marks the ground";
}

TEST_F(ExplosionLooks, EachFrameABlastLightsItsTwoCoronasAndAMolotovSpreadsFlames)
{
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeRocket, CVector(10.0f, 0.0f, 0.0f), 0,
                                         true, -1.0f));
    ASSERT_TRUE(CExplosion::AddExplosion(nullptr, nullptr, kExplosionTypeMolotov, CVector(-10.0f, 0.0f, 0.0f), 0,
                                         true, -1.0f));
    const CExplosion* rocket = Started(kExplosionTypeRocket);
    ASSERT_NE(rocket, nullptr);
    // The effects derive the corona ids from the slot's address cut to 32 bits: this value for the
    // bright one and the next for the faint. A slot is longer than one byte, so the second id
    // cannot be another slot's first.
    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rocket));

    // Frame 1 (odd): the bright corona, the light; the faint one as large as the blast.
    CExplosion::Update();
    const CRegisteredCorona* bright = BlastLooksCorona(id);
    const CRegisteredCorona* faint = BlastLooksCorona(id + 1);
    ASSERT_NE(bright, nullptr);
    ASSERT_NE(faint, nullptr);
    EXPECT_EQ((int)bright->green, 255);
    EXPECT_EQ((int)bright->blue, 200);
    EXPECT_FLOAT_EQ(bright->size, 8.0f);
    EXPECT_FLOAT_EQ(bright->drawDistance, 120.0f);
    EXPECT_EQ((int)faint->red, 30);
    EXPECT_FLOAT_EQ(faint->size, rocket->m_radius);
    // Two explosions are burning, yet there is one light in all. The flame count below is 1 x 0.55
    // x 5 = 2.75, rounded up to 3.
    EXPECT_EQ(PointLights_GetCount(), 1);
    // ceil(1 x 0.55 x 5) flames on the molotov's first frame, on a circle of 0.55.
    EXPECT_EQ(CParticle::ActiveCount(42), 3);

    // Frame 2 (even): the dimmer colour, no light; ceil(2 x 0.55 x 5) = 6 more flames.
    PointLights_Reset();
    CExplosion::Update();
    EXPECT_EQ((int)BlastLooksCorona(id)->red, 128);
    EXPECT_EQ(PointLights_GetCount(), 0);
    // The 3 flames of the first frame are still alive, and 6 more make 9.
    EXPECT_EQ(CParticle::ActiveCount(42), 9);
}
