// The corona table: its fixed 56 slots, what a full table does with a new id, the
// near fade, the fades, how registering with intensity 0 frees a slot, and a car's light
// hidden by an occluder.

#include <gtest/gtest.h>

#include "src/camera/Camera.h"
#include "src/core/Timer.h"
#include "src/renderer/BoxOcclusion.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/ShadowsAndCoronasGame.h"
#include "src/vehicles/Automobile.h"

namespace {

class Coronas : public ::testing::Test
{
protected:
    void SetUp() override
    {
        savedCamera_ = gCamera.matrix;
        gCamera.matrix.SetIdentity();
        gCamera.matrix.position = CVector(0.0f, 0.0f, 0.0f);
        CTimer::SetTimeStep(1.0f);
        CCoronas::Initialise();
    }
    void TearDown() override
    {
        CCoronas::Shutdown();
        gCamera.matrix = savedCamera_;
    }

    static void Register(uint32_t id, uint8_t intensity, const CVector& at, bool nearFade = false)
    {
        CCoronas::RegisterCorona(id, 255, 255, 255, intensity, at, 1.0f, 200.0f, nullptr, 0, 0.0f, 0.0f, 0, false,
                                 false, nearFade);
    }
    // What the draw does to a corona it finds on screen.
    static void ShowAll()
    {
        for (CRegisteredCorona& c : CCoronas::ms_slots)
            c.flags &= static_cast<uint8_t>(~CCoronas::kOffScreen);
    }
    static const CRegisteredCorona* Find(uint32_t id)
    {
        for (const CRegisteredCorona& c : CCoronas::ms_slots)
            if (c.id == id)
                return &c;
        return nullptr;
    }

    CMatrix savedCamera_;
};

TEST_F(Coronas, AFullTableDropsTheNewestIdAndNeverGrows)
{
    for (uint32_t id = 1; id <= 57; ++id)
        Register(id, 200, CVector(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(CCoronas::CountUsed(), CCoronas::kCapacity);
    EXPECT_NE(Find(56), nullptr);
    EXPECT_EQ(Find(57), nullptr) << "the 57th distinct id in one frame";

    // The ids already in keep their slots from frame to frame; the newcomer stays out
    // until one of them goes.
    for (int frame = 0; frame < 5; ++frame) {
        for (uint32_t id = 1; id <= 57; ++id)
            Register(id, 200, CVector(10.0f, 0.0f, 0.0f));
        ShowAll();
        CCoronas::Update();
        EXPECT_EQ(CCoronas::CountUsed(), CCoronas::kCapacity);
        EXPECT_EQ(Find(57), nullptr);
    }
    // Id 1 stops registering: it fades out, frees its slot, and the newcomer takes it.
    for (int frame = 0; frame < 40 && Find(1); ++frame) {
        for (uint32_t id = 2; id <= 56; ++id)
            Register(id, 200, CVector(10.0f, 0.0f, 0.0f));
        ShowAll();
        CCoronas::Update();
    }
    EXPECT_EQ(Find(1), nullptr);
    Register(57, 200, CVector(10.0f, 0.0f, 0.0f));
    EXPECT_NE(Find(57), nullptr);
    EXPECT_EQ(CCoronas::CountUsed(), CCoronas::kCapacity);
}

TEST_F(Coronas, IntensityZeroFreesAFadedSlotAndANewOneAfterOneUpdate)
{
    // A new id at intensity 0 takes a slot; being new it survives its first update,
    // and the update after frees it.
    Register(7, 0, CVector(10.0f, 0.0f, 0.0f));
    ASSERT_NE(Find(7), nullptr);
    CCoronas::Update();
    EXPECT_NE(Find(7), nullptr);
    CCoronas::Update();
    EXPECT_EQ(Find(7), nullptr);

    // A lit corona faded to 0 is freed by the registration itself.
    Register(8, 30, CVector(10.0f, 0.0f, 0.0f));
    ShowAll();
    CCoronas::Update();
    ASSERT_NE(Find(8), nullptr);
    const_cast<CRegisteredCorona*>(Find(8))->intensity = 0;
    Register(8, 0, CVector(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(Find(8), nullptr);
}

TEST_F(Coronas, TheNearFadeScalesFrom35To50AndDropsNearer)
{
    Register(1, 255, CVector(40.0f, 0.0f, 0.0f), true);
    ASSERT_NE(Find(1), nullptr);
    EXPECT_EQ(Find(1)->targetIntensity, 85) << "one third at 40 units";
    Register(2, 255, CVector(34.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(Find(2), nullptr);
    Register(3, 255, CVector(60.0f, 0.0f, 0.0f), true);
    EXPECT_EQ(Find(3)->targetIntensity, 255);
}

TEST_F(Coronas, AnOnScreenCoronaFadesTowardItsTargetAndOutWhenNotRegistered)
{
    Register(1, 100, CVector(10.0f, 0.0f, 0.0f));
    CRegisteredCorona& c = CCoronas::ms_slots[0];
    ShowAll();
    CCoronas::ms_lastLookState = 0;
    CCoronas::ms_cameraCutCountdown = 0;
    CCoronas::Update();
    EXPECT_EQ(c.intensity, 15) << "15 a fiftieth of a second";
    for (int i = 0; i < 10; ++i) {
        Register(1, 100, CVector(10.0f, 0.0f, 0.0f));
        CCoronas::Update();
    }
    EXPECT_EQ(c.intensity, 100);
    CCoronas::Update();  // not registered: fades toward 0
    EXPECT_EQ(c.intensity, 85);
}

}  // namespace

namespace {

// A car's light registered through the game's car effects: one behind an occluder's box
// is left unlit this frame, one in front of it is lit.
TEST_F(Coronas, ACarsLightBehindAnOccludersBoxIsNotLit)
{
    ShadowsAndCoronas_InstallGameServices(true);
    CBoxOcclusion::Initialise();
    ASSERT_GE(CBoxOcclusion::AddOccluder(CVector(0, 50, 0), 2.0f, 40.0f, 40.0f, 0.0f), 0);
    BoxOcclusionView view;
    view.right = CVector(-1, 0, 0);
    view.up = CVector(0, 0, 1);
    view.at = CVector(0, 1, 0);
    view.position = CVector(0, 0, 0);
    view.viewWindowX = view.viewWindowY = 1.0f;
    view.width = view.height = 64.0f;
    view.fieldOfView = 70.0f;
    CBoxOcclusion::PrepareFrameFor(view, true);
    ASSERT_EQ(CBoxOcclusion::ms_activeCount, 1);

    CAutomobileCorona light;
    light.r = light.g = light.b = 255;
    light.size = -1.0f;  // facing the camera
    light.drawDistance = 200.0f;
    light.id = 7;
    light.position = CVector(0, 100, 0);
    gAutomobileEffectServices.registerCorona(nullptr, light);
    light.id = 8;
    light.position = CVector(0, 30, 0);
    gAutomobileEffectServices.registerCorona(nullptr, light);
    EXPECT_EQ(Find(7), nullptr) << "behind the wall";
    EXPECT_NE(Find(8), nullptr) << "in front of it";

    CBoxOcclusion::Initialise();
    ShadowsAndCoronas_InstallGameServices(false);
}

}  // namespace
