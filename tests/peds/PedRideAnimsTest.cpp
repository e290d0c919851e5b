// A player at the wheel: the steering poses follow the car's steering angle, reversing
// brings the look back in and driving on sends it away; a civilian driver is left as it sits.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/vehicles/Vehicle.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// The ids by which the tests look up animations on the driver's clump.
enum : uint32_t {
    kAnimCarSit = 106,
    kAnimSteerLeft = 110,
    kAnimSteerRight = 111,
    kAnimLookBack = 118,
};

class PedRideAnims : public PedWorld
{
protected:
    static constexpr int32_t kCarModel = 400;

    // The order matters: the pose package has to be in the test data as PED.IFP before the
    // animation manager is restarted, and the clump source has to be set before the load at the
    // end.
    PedRideAnims()
    {
        AnimGenPackage package = MovePackage();
        const std::vector<std::string> body = {"Pelvis", "Spine"};
        for (const char* name : {"DRIVE_L", "Drive_R", "CAR_LB"})
            package.animations.push_back(AnimGen_Pose(name, body, 0.2f, 1.0f));
        data.Write("ANIM/PED.IFP", AnimGen_WritePacked(package, true));
        CAnimManager::Shutdown();
        CAnimManager::Initialise();
        CAnimManager::SetGroupClumpSource([](int32_t) { return PedClump(); });
        CAnimManager::LoadAnimFilesAndGroups();
        CVehicleModelInfo* model = CModelInfo::AddVehicleModel(kCarModel);
        model->m_vehicleType = VEHICLE_TYPE_CAR;
        car = new CVehicle(1);
        car->m_modelIndex = kCarModel;
        car->m_vehicleType = VEHICLE_TYPE_CAR;
        car->m_maxPassengers = 3;
        car->SetPosition(CVector(10.0f, 20.0f, 1.0f));
    }
    ~PedRideAnims() override
    {
        // The driver goes first, while the car it sits in still exists. Either pointer may be null
        // here, as a test may end before Seat() makes a driver.
        delete driver;
        delete car;
    }

    // A driver of the type seated with its pose fully in.
    void Seat(int32_t pedType)
    {
        driver = NewPed(pedType);
        ASSERT_NE(driver, nullptr);
        driver->PutIntoVehicle(car, 0);
        ASSERT_EQ(car->m_driver, driver);
        // One blend update lets the sitting pose reach full weight, which the last check requires
        // before a test starts.
        RpAnimBlendClumpUpdateAnimations(ClumpOf(driver), true, 0.1f);
        CAnimBlendAssociation* sit = Anim(kAnimCarSit);
        ASSERT_NE(sit, nullptr);
        ASSERT_GE(sit->blendAmount, 1.0f);
    }

    CAnimBlendAssociation* Anim(uint32_t id) { return RpAnimBlendClumpGetAssociation(ClumpOf(driver), id); }
    // A missing animation reads as 0, the same as one present with no weight; tests that must tell
    // them apart use Anim().
    float Blend(uint32_t id)
    {
        const CAnimBlendAssociation* a = Anim(id);
        return a ? a->blendAmount : 0.0f;
    }

    CVehicle* car = nullptr;
    CCivilianPed* driver = nullptr;
};

TEST_F(PedRideAnims, TheSteeringPosesFollowTheSteeringAngle)
{
    Seat(PEDTYPE_PLAYER2);
    struct Case {
        float steer;
        float left, right;
    };
    // The expected weight is the angle over 0.61, capped at 1, with positive angles going left:
    // 0.305 / 0.61 = 0.5 left, -0.1525 gives 0.25 right, and 0.9 stays at 1. One driver runs
    // through all rows, so -0.61 must also clear the left pose set by 0.9.
    const Case cases[] = {{0.61f, 1.0f, 0.0f}, {0.305f, 0.5f, 0.0f}, {0.9f, 1.0f, 0.0f},
                          {-0.61f, 0.0f, 1.0f}, {-0.1525f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steer);
        car->m_steerAngle = c.steer;
        // No clump update follows, so the call itself has to set the weights.
        driver->UpdateRideAnims();
        EXPECT_NEAR(Blend(kAnimSteerLeft), c.left, 1e-4f);
        EXPECT_NEAR(Blend(kAnimSteerRight), c.right, 1e-4f);
    }
}

TEST_F(PedRideAnims, ReversingLooksBackAndDrivingOnLooksAhead)
{
    Seat(PEDTYPE_PLAYER2);
    car->m_gasPedal = -1.0f;
    // Full left lock, so a zero steering weight below can't come from a centred wheel.
    car->m_steerAngle = 0.61f;
    driver->UpdateRideAnims();
    CAnimBlendAssociation* back = Anim(kAnimLookBack);
    ASSERT_NE(back, nullptr);
    // The weight has had no update to grow in, so the sign of its rate of change shows the
    // direction of the fade.
    EXPECT_GT(back->blendDelta, 0.0f) << "fading in";
    EXPECT_EQ(Blend(kAnimSteerLeft), 0.0f) << "no steering while looking back";

    car->m_gasPedal = 1.0f;
    driver->UpdateRideAnims();
    ASSERT_NE(Anim(kAnimLookBack), nullptr);
    EXPECT_LT(Anim(kAnimLookBack)->blendDelta, 0.0f) << "fading out";
    // Steering is back at full weight in the same call, while the look back is still fading.
    EXPECT_NEAR(Blend(kAnimSteerLeft), 1.0f, 1e-4f);
}

TEST_F(PedRideAnims, ACivilianDriverIsLeftAsItSits)
{
    Seat(PEDTYPE_CIVMALE);
    // The same pedal and angle as in the reversing test, so only the ped type differs.
    car->m_steerAngle = 0.61f;
    car->m_gasPedal = -1.0f;
    driver->UpdateRideAnims();
    EXPECT_EQ(Anim(kAnimSteerLeft), nullptr);
    EXPECT_EQ(Anim(kAnimLookBack), nullptr);
}

}  // namespace
