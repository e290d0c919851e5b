#pragma once
// The camera tests' common stage: a ped and a car at (0, 0, 1) facing +y, a services
// world of the test's kind (with `ped` and `car` members) installed, a 640 x 480 screen,
// the clock at a chosen time with a step of 1, and a free cam record. Everything is put
// back afterwards. A test calls gCamera.Init() once its own set-up is done.

#include "CameraTestSupport.h"
#include "src/camera/Cam.h"
#include "src/core/Timer.h"
#include "src/world/References.h"
#include "tests/camera/CameraTestEntity.h"

template <typename World>
class PedAndCarCamera : public CameraStateGuard {
protected:
    explicit PedAndCarCamera(uint32_t startMs) : startMs_(startMs) {}

    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        SetScreen(640, 480);
        savedMs_ = CTimer::GetTimeInMilliseconds();
        savedStep_ = CTimer::GetTimeStep();
        CTimer::SetTimeInMilliseconds(startMs_);
        CTimer::SetTimeStep(1.0f);
        ped_.m_matrix.SetRotateZOnly(0.0f);  // faces +y
        ped_.SetPosition(CVector(0.0f, 0.0f, 1.0f));
        car_.m_matrix.SetRotateZOnly(0.0f);
        car_.SetPosition(CVector(0.0f, 0.0f, 1.0f));
        world_.ped = &ped_;
        world_.car = &car_;
        CameraServices_Set(&world_);
    }
    void TearDown() override
    {
        cam_.SetTargetEntity(nullptr);
        CTimer::SetTimeInMilliseconds(savedMs_);
        CTimer::SetTimeStep(savedStep_);
        world_ = World{};
        CameraStateGuard::TearDown();
    }
    // The next frame's clock: 20 ms on.
    static void Tick(uint32_t ms = 20) { CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms); }

    TestEntity ped_{ENTITY_TYPE_PED};
    TestEntity car_{ENTITY_TYPE_VEHICLE};
    World world_;
    CCam cam_;

private:
    uint32_t startMs_;
    uint32_t savedMs_ = 0;
    float savedStep_ = 1.0f;
};
