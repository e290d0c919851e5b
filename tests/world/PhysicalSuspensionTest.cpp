/*
 * Checks the spring, the suspension damper and the sideways wheel damper that act on a body at a
 * wheel's contact. Each test fills a table with a time step, a heavy flag, a starting speed and
 * the call to make, and a shared runner compares the change in move speed with the expected one.
 * The rows vary one condition around a simple case, so the scale factors and the clamps can be
 * read off by comparing them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "src/core/Timer.h"
#include "src/world/Physical.h"
#include "tests/world/WorldTestSupport.h"

namespace {

// One wheel's forces on a body of mass 100 whose centre of mass is the contact point, so
// every impulse shows whole in the move speed.
class PhysicalSuspension : public WorldFixture
{
protected:
    PhysicalSuspension()
    {
        body.m_mass = 100.0f;
        body.m_turnMass = 100.0f;
        body.m_physicalFlags.affectedByGravity = 0;
    }
    // The time step is global and the cases change it.
    ~PhysicalSuspension() override { CTimer::SetTimeStep(1.0f); }

    struct Case
    {
        std::string what;
        float step;
        bool heavy;
        CVector speed;
        std::function<void(CPhysical&)> apply;
        CVector change;  // of the move speed
    };

    // The body is shared by the cases, so the speeds and the heavy flag are set afresh before the
    // call. Comparing the change instead of the final speed lets a case start in motion. The turn
    // speed has to stay zero because the force has no lever.
    template <size_t N>
    void Run(const Case (&cases)[N])
    {
        for (const Case& c : cases) {
            CTimer::SetTimeStep(c.step);
            body.m_physicalFlags.isHeavy = c.heavy;
            body.m_moveSpeed = c.speed;
            body.m_turnSpeed = CVector(0, 0, 0);
            c.apply(body);
            const CVector change = body.m_moveSpeed - c.speed;
            EXPECT_NEAR(change.x, c.change.x, 1e-5f) << c.what;
            EXPECT_NEAR(change.y, c.change.y, 1e-5f) << c.what;
            EXPECT_NEAR(change.z, c.change.z, 1e-5f) << c.what;
            EXPECT_EQ(body.m_turnSpeed, CVector(0, 0, 0)) << c.what;
        }
    }

    CPhysical body;
};

const CVector kDown(0, 0, -1);
const CVector kUp(0, 0, 1);
const CVector kAt(0, 0, 0);
const CVector kStill(0, 0, 0);

// The fraction is the part of the line still free: 1 or more gives no force, 0.5 is half
// compressed. A force of 0.8 on mass 100 changes the speed by 0.008. The heavy flag takes a
// quarter off the spring with a normal, 0.006, but leaves the one along the line alone.
TEST_F(PhysicalSuspension, SpringsPushAgainstTheLineByTheirCompression)
{
    // strength 2, bias 0.5: half compressed gives 0.016 x 0.5 x 100 x 2 x 0.5 = 0.8.
    auto spring = [](float fraction, CVector normal) {
        // The lambda is mutable because the call may turn round the normal it is given, here the
        // captured copy.
        return [=](CPhysical& b) mutable { b.ApplySpringForce(kDown, kAt, normal, 2.0f, fraction, 0.5f); };
    };
    auto alongLine = [](float fraction) {
        return [=](CPhysical& b) { b.ApplySpringForceAlongLine(kDown, kAt, 2.0f, fraction, 0.5f); };
    };
    const Case cases[] = {
        {"not touching", 1.0f, false, kStill, spring(1.0f, kUp), {0, 0, 0}},
        {"beyond the line", 1.0f, false, kStill, spring(1.2f, kUp), {0, 0, 0}},
        {"half compressed", 1.0f, false, kStill, spring(0.5f, kUp), {0, 0, 0.008f}},
        {"heavy", 1.0f, true, kStill, spring(0.5f, kUp), {0, 0, 0.006f}},
        {"a step of 5 acts as 3", 5.0f, false, kStill, spring(0.5f, kUp), {0, 0, 0.024f}},
        {"normal along the line is reversed", 1.0f, false, kStill, spring(0.5f, kDown), {0, 0, 0.008f}},
        {"along the line: against it", 1.0f, false, kStill, alongLine(0.5f), {0, 0, 0.008f}},
        {"along the line: heavy alike", 1.0f, true, kStill, alongLine(0.5f), {0, 0, 0.008f}},
        {"along the line: not touching", 1.0f, false, kStill, alongLine(1.0f), {0, 0, 0}},
    };
    Run(cases);

    // The caller sees the normal it passed turned round, and the force used.
    CVector normal = kDown;
    float force = 0.0f;
    CTimer::SetTimeStep(1.0f);
    body.m_physicalFlags.isHeavy = 0;
    body.ApplySuspensionSpring(kDown, kAt, normal, force, 2.0f, 0.5f, 0.5f);
    EXPECT_EQ(normal, kUp);
    EXPECT_NEAR(force, 0.8f, 1e-6f);
}

// A fall of 0.05 cuts the wanted 0.1 to 0.05 before the tripling, so the change is 0.15; a fall of
// 0.5 takes the whole 0.1 and changes by 0.3. That needs an impulse of 30, and a limit of 10 holds
// it just below, at 9.99, which gives 0.0999. Strength 1 is clamped to 0.25, giving 0.75.
TEST_F(PhysicalSuspension, TheDamperNeverCarriesTheSpeedPastZeroAndStaysUnderItsLimit)
{
    // Reference straight down: the wanted change is +strength x step (at most 0.25); the
    // impulse is three times the change times the mass.
    auto damp = [](float strength, float limit) {
        return [=](CPhysical& b) { b.DampSuspension(kUp, kAt, kDown, strength, limit); };
    };
    const Case cases[] = {
        {"still: nothing to undo", 1.0f, false, kStill, damp(0.1f, 100.0f), {0, 0, 0}},
        {"rising: not pushed further", 1.0f, false, {0, 0, 0.05f}, damp(0.1f, 100.0f), {0, 0, 0}},
        {"slow fall: stopped at zero", 1.0f, false, {0, 0, -0.05f}, damp(0.1f, 100.0f), {0, 0, 0.15f}},
        {"fast fall: the whole change", 1.0f, false, {0, 0, -0.5f}, damp(0.1f, 100.0f), {0, 0, 0.3f}},
        {"limit", 1.0f, false, {0, 0, -0.5f}, damp(0.1f, 10.0f), {0, 0, 0.0999f}},
        {"negative limit counts by size", 1.0f, false, {0, 0, -0.5f}, damp(0.1f, -10.0f), {0, 0, 0.0999f}},
        {"heavy doubles", 1.0f, true, {0, 0, -0.5f}, damp(0.1f, 100.0f), {0, 0, 0.6f}},
        {"clamped to 0.25", 1.0f, false, {0, 0, -0.5f}, damp(1.0f, 100.0f), {0, 0, 0.75f}},
        {"a step of 5 acts as 3", 5.0f, false, {0, 0, -0.5f}, damp(0.05f, 100.0f), {0, 0, 0.45f}},
    };
    Run(cases);
}

// The plain change is -0.53 / 100 = -0.0053. Strength 20 would ask for -0.53, far more than the
// speed itself, and is held to half of 0.1. The wheel's own speed is added to the body's before
// the damping, so 0.1 and 0.1 give twice the change.
TEST_F(PhysicalSuspension, TheWheelDamperOpposesTheSpeedAndNeverReversesIt)
{
    const CVector side(1, 0, 0);
    auto wheel = [side](float strength, CVector wheelSpeed = CVector(0, 0, 0)) {
        return [=](CPhysical& b) { b.ApplyWheelDampening(side, kAt, wheelSpeed, strength); };
    };
    // 0.1 x 0.2 x 0.5 x 100 x -0.53 = -0.53 against the side speed; at most half the
    // speed is taken (turn mass / (mass x 2)).
    const Case cases[] = {
        {"no side speed", 1.0f, false, kStill, wheel(0.2f), {0, 0, 0}},
        {"side speed", 1.0f, false, {0.1f, 0, 0}, wheel(0.2f), {-0.0053f, 0, 0}},
        {"heavy doubles", 1.0f, true, {0.1f, 0, 0}, wheel(0.2f), {-0.0106f, 0, 0}},
        {"a step of 5 acts as 3", 5.0f, false, {0.1f, 0, 0}, wheel(0.2f), {-0.0159f, 0, 0}},
        {"strong: limited to half", 1.0f, false, {0.1f, 0, 0}, wheel(20.0f), {-0.05f, 0, 0}},
        {"the wheel's own speed adds", 1.0f, false, {0.1f, 0, 0}, wheel(0.2f, {0.1f, 0, 0}), {-0.0106f, 0, 0}},
        {"other axes untouched", 1.0f, false, {0, 0.3f, 0}, wheel(0.2f), {0, 0, 0}},
        {"backwards", 1.0f, false, {-0.1f, 0, 0}, wheel(0.2f), {0.0053f, 0, 0}},
        {"backwards strong", 1.0f, false, {-0.1f, 0, 0}, wheel(20.0f), {0.05f, 0, 0}},
    };
    Run(cases);
}

}  // namespace
