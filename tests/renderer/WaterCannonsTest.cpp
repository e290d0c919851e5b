// Water cannons: a jet's slot lives 32 frames after its first 150 ms, slots are taken in
// order and refused past three, the water falls, puts out a fire it reaches, and the cars'
// cannon reaches the jets once they are initialised.

#include <gtest/gtest.h>

#include "src/core/FireManager.h"
#include "src/core/Timer.h"
#include "src/renderer/WaterCannons.h"
#include "src/vehicles/Automobile.h"

namespace {

class WaterCannons : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTimer::SetTimeInMilliseconds(10000);
        CTimer::SetTimeStep(1.0f);
        CWaterCannons::Initialise();
    }
    void TearDown() override
    {
        CWaterCannons::Shutdown();
        for (CFire& fire : gFireManager.fires)
            if (fire.active)
                Fires_ExtinguishSlot(&fire);
        CTimer::SetTimeInMilliseconds(0);
    }
    static void Frame(uint32_t ms = 50)
    {
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms);
        CWaterCannons::Update();
    }
    static int SlotOf(uintptr_t owner)
    {
        for (int i = 0; i < CWaterCannons::kCannons; ++i)
            if (CWaterCannons::ms_cannons[i].owner == owner)
                return i;
        return -1;
    }
};

TEST_F(WaterCannons, AOneFrameJetFreesItsSlotAfter32FramesPastItsFirst150Ms)
{
    CWaterCannons::UpdateOne(7, CVector(0, 0, 10), CVector(0.1f, 0, 0));
    ASSERT_EQ(SlotOf(7), 0);
    int frames = 0;
    while (SlotOf(7) == 0 && frames < 100) {
        Frame();
        ++frames;
    }
    // 50 ms frames: three within the first 150 ms, then one point ages out a frame.
    EXPECT_EQ(frames, 3 + 32);
}

TEST_F(WaterCannons, SlotsGoInOrderAndAFourthVehicleWaits)
{
    CWaterCannons::UpdateOne(1, CVector(0, 0, 10), CVector(0, 0, 0));
    CWaterCannons::UpdateOne(2, CVector(0, 0, 10), CVector(0, 0, 0));
    EXPECT_EQ(SlotOf(1), 0);
    EXPECT_EQ(SlotOf(2), 1);
    CWaterCannons::UpdateOne(3, CVector(0, 0, 10), CVector(0, 0, 0));
    CWaterCannons::UpdateOne(4, CVector(0, 0, 10), CVector(0, 0, 0));
    EXPECT_EQ(SlotOf(4), -1);
    // The first stops; the others keep firing until its slot frees, then a new one takes it.
    for (int frame = 0; frame < 40; ++frame) {
        CWaterCannons::UpdateOne(2, CVector(0, 0, 10), CVector(0, 0, 0));
        CWaterCannons::UpdateOne(3, CVector(0, 0, 10), CVector(0, 0, 0));
        Frame();
    }
    EXPECT_EQ(SlotOf(1), -1);
    CWaterCannons::UpdateOne(5, CVector(0, 0, 10), CVector(0, 0, 0));
    EXPECT_EQ(SlotOf(5), 0);
    EXPECT_EQ(SlotOf(2), 1);
    EXPECT_EQ(SlotOf(3), 2);
}

TEST_F(WaterCannons, WaterFallsAndPutsOutAFireItReaches)
{
    CWaterCannons::UpdateOne(9, CVector(0, 0, 10), CVector(0.5f, 0, 0));
    Frame();
    const CWaterCannon& jet = CWaterCannons::ms_cannons[0];
    EXPECT_FLOAT_EQ(jet.velocities[0].z, -0.009f);
    EXPECT_FLOAT_EQ(jet.positions[0].x, 0.5f);
    EXPECT_FLOAT_EQ(jet.positions[0].z, 10.0f - 0.009f);

    // A fire 3 units under the jet's end loses 0.012 a frame until it goes out.
    Fires_StartAtPosition(&gFireManager, false, 20.0f, 0.0f, 7.0f, 1.0f);
    CFire* fire = nullptr;
    for (CFire& f : gFireManager.fires)
        if (f.active)
            fire = &f;
    ASSERT_NE(fire, nullptr);
    fire->strength = 0.05f;
    for (int frame = 0; frame < 10; ++frame) {
        CWaterCannons::UpdateOne(9, CVector(20.0f, 0, 10), CVector(0, 0, 0));
        Frame();
    }
    EXPECT_FALSE(fire->active) << "strength 0.05 lasts five frames of water";
}

TEST_F(WaterCannons, TheCarsCannonFeedsAJetOnlyWhileTheJetsAreUp)
{
    ASSERT_NE(gAutomobileEffectServices.waterCannon, nullptr);
    alignas(16) unsigned char car[16] = {};
    gAutomobileEffectServices.waterCannon(reinterpret_cast<CAutomobile*>(car), CVector(1, 2, 3), CVector(0, 0, 0));
    EXPECT_EQ(SlotOf(reinterpret_cast<uintptr_t>(car)), 0);
    EXPECT_FLOAT_EQ(CWaterCannons::ms_cannons[0].positions[0].y, 2.0f);
    CWaterCannons::Shutdown();
    EXPECT_EQ(gAutomobileEffectServices.waterCannon, nullptr);
}

}  // namespace
