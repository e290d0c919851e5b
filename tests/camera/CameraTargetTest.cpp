/*
 * Checks which entity the camera follows as the player walks, drives, gets in or gets out.
 * PlayerStates answers the camera's questions about the player from plain fields; each test sets
 * them, calls Init and UpdateTargetEntity, and reads the result. There are two targets to keep
 * apart: the one in gCamera and the one in its active record.
 */
#include <gtest/gtest.h>

#include "CameraTestSupport.h"
#include "src/world/Entity.h"
#include "src/world/References.h"
#include "tests/camera/CameraTestEntity.h"

namespace {


class PlayerStates : public CameraServices {
public:
    CEntity* ped = nullptr;
    CEntity* vehicle = nullptr;
    CEntity* entering = nullptr;
    int32_t state = 0;
    bool mayEnter = false;
    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return vehicle; }
    CEntity* PedEntryVehicle(CEntity*) override { return entering; }
    int32_t PedState(CEntity*) override { return state; }
    // Entry is granted for the vehicle being entered alone, so asking about another one gives
    // false.
    bool PedMayEnter(CEntity*, CEntity* v) override { return mayEnter && v == entering; }
};

class CameraTarget : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        CameraServices_Set(&world_);
    }
    void TearDown() override
    {
        // Clears the entity pointers while the entities they name still exist.
        world_ = PlayerStates{};
        CameraStateGuard::TearDown();
    }
    PlayerStates world_;
    TestEntity ped_{ENTITY_TYPE_PED};
    TestEntity car_{ENTITY_TYPE_VEHICLE};
    TestEntity otherCar_{ENTITY_TYPE_VEHICLE};
};

TEST_F(CameraTarget, ThePlayersStateChoosesPedOrVehicle)
{
    enum Who { kPed, kCar, kOtherCar, kNone };
    struct Case {
        const char* what;
        bool driving;
        bool entering;
        int32_t state;
        bool mayEnter;
        int32_t carZoomLevel;
        Who expected;
    };
    // Neighbouring rows often differ in one field to show what decides. In state 58 with entry
    // allowed, zoom 2 picks the vehicle and zoom 0, first person, stays on the ped. In state 56
    // the locked door keeps the ped. In state 62 the player still has a vehicle, and the zoom
    // level again decides.
    const Case cases[] = {
        {"on foot", false, false, 0, false, 2, kPed},
        {"driving", true, false, 50, false, 2, kCar},
        {"getting in, unlocked", false, true, 58, true, 2, kOtherCar},
        {"getting in, first person", false, true, 58, true, 0, kPed},
        {"opening the door, locked", false, true, 56, false, 2, kPed},
        {"opening the door", false, true, 56, true, 2, kOtherCar},
        {"jacking", false, true, 53, true, 3, kOtherCar},
        {"getting out", true, false, 60, false, 2, kPed},
        {"falling out", true, false, 57, false, 2, kPed},
        {"first person at the wheel while leaving", true, false, 62, false, 0, kPed},
        {"leaving at the middle zoom", true, false, 62, false, 2, kCar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world_.ped = &ped_;
        world_.vehicle = c.driving ? &car_ : nullptr;
        world_.entering = c.entering ? &otherCar_ : nullptr;
        world_.state = c.state;
        world_.mayEnter = c.mayEnter;
        // A fresh start for each row, so the target of the row before can't pass for the right
        // answer.
        gCamera.Init();
        // Set after Init so that the row's level is the one in force.
        gCamera.carZoomLevel = c.carZoomLevel;
        gCamera.UpdateTargetEntity();
        CEntity* expected = c.expected == kPed ? static_cast<CEntity*>(&ped_)
                          : c.expected == kCar ? static_cast<CEntity*>(&car_)
                                               : static_cast<CEntity*>(&otherCar_);
        EXPECT_EQ(gCamera.targetEntity, expected);
    }
}

TEST_F(CameraTarget, WithoutPlayerControlOrDuringABlendTheTargetStays)
{
    world_.ped = &ped_;
    gCamera.Init();
    // The car appears after Init has already taken the ped as target, so a change that should have
    // been held back would show.
    world_.vehicle = &car_;
    gCamera.followsPlayer = false;
    gCamera.UpdateTargetEntity();
    EXPECT_EQ(gCamera.targetEntity, &ped_);
    gCamera.followsPlayer = true;
    gCamera.transitionActive = true;
    gCamera.UpdateTargetEntity();
    EXPECT_EQ(gCamera.targetEntity, &ped_);
    // A pending restore behind the player overrides both.
    gCamera.restoreBehindPending = true;
    // The blend is still active here, so the move to the car comes from the pending restore.
    gCamera.UpdateTargetEntity();
    EXPECT_EQ(gCamera.targetEntity, &car_);
}

TEST_F(CameraTarget, OnFootTheActiveRecordFollowsThePedToo)
{
    world_.ped = &ped_;
    gCamera.Init();
    // Points the record at the wrong entity by hand, so the ped can come back only through the
    // update.
    gCamera.ActiveCam().SetTargetEntity(&car_);
    gCamera.UpdateTargetEntity();
    EXPECT_EQ(gCamera.ActiveCam().targetEntity, &ped_);
    // Not while getting in.
    gCamera.ActiveCam().SetTargetEntity(&car_);
    // State 58 is getting in; the record then keeps the car it was given.
    world_.state = 58;
    gCamera.UpdateTargetEntity();
    EXPECT_EQ(gCamera.ActiveCam().targetEntity, &car_);
}

}  // namespace
