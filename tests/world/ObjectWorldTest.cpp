// Objects in the stepped world: a body driven into street furniture through the world's
// process, with the objects' own collision hooks installed as the game installs them.

#include <gtest/gtest.h>

#include <cmath>

#include "src/world/Object.h"
#include "src/world/World.h"
#include "tests/world/PhysicalWorldSupport.h"

namespace {

class ObjectWorld : public PhysicalWorld
{
protected:
    ObjectWorld() { CObject::InstallCollisionHooks(); }
    ~ObjectWorld() override
    {
        if (post) {
            CWorld::Remove(post);
            delete post;
        }
        CObject::ms_nNoTempObjects = 0;
    }

    // A static ball-shaped post on the floor that gives way above the uproot limit.
    CObject& AddPost(float x, float uprootLimit)
    {
        post = new CObject(kBallModel, false);
        post->SetPosition(CVector(x, 0, 0.5f));
        post->m_mass = post->m_turnMass = 100.0f;
        post->m_uprootLimit = uprootLimit;
        post->m_physicalFlags.affectedByGravity = 1;
        CWorld::Add(post);
        return *post;
    }

    CObject* post = nullptr;
};

TEST_F(ObjectWorld, ACarDrivenIntoAPostUprootsItWithoutPassingIntoIt)
{
    struct Case {
        float uprootLimit;
        bool uprooted;
    };
    for (const Case c : {Case{50.0f, true}, Case{1.0e6f, false}}) {
        AddFloor();
        CObject& lamp = AddPost(3.0f, c.uprootLimit);
        ASSERT_TRUE(lamp.m_flags.isStatic);
        CPhysical& car = AddBody(ENTITY_TYPE_VEHICLE, kBallModel, CVector(0, 0, 0.5f));
        car.m_mass = car.m_turnMass = 1000.0f;
        car.m_moveSpeed = CVector(0.1f, 0, 0);
        float closest = 10.0f;
        for (int32_t frame = 0; frame < 120; ++frame) {
            CWorld::Process();
            const CVector apart = lamp.GetPosition() - car.GetPosition();
            closest = std::fmin(closest, apart.Magnitude());
        }
        // Two radii of 0.5: they touch, and neither ends inside the other.
        EXPECT_GT(closest, 0.9f) << c.uprootLimit;
        EXPECT_EQ(!lamp.m_flags.isStatic, c.uprooted) << c.uprootLimit;
        EXPECT_EQ(static_cast<bool>(lamp.m_objectFlags.isDamaged), c.uprooted) << c.uprootLimit;
        if (c.uprooted)
            EXPECT_GT(lamp.GetPosition().x, 3.0f) << "pushed on by the car";
        else
            EXPECT_LT(car.GetPosition().x, 2.1f) << "the car stops at the post";
        CWorld::Remove(post);
        delete post;
        post = nullptr;
        RemoveBodies();
    }
}

}  // namespace

