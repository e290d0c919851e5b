// Objects in the stepped world: a body driven into street furniture and loose objects
// stacking up, through the world's process, with the objects' own collision hooks installed
// as the game installs them.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
        for (CObject* object : dropped) {
            CWorld::Remove(object);
            delete object;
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

    // A loose ball-shaped object of the given mass let go at a height.
    CObject& Drop(float z, float mass)
    {
        CObject* object = new CObject(kBallModel, false);
        object->SetPosition(CVector(0, 0, z));
        object->m_mass = object->m_turnMass = mass;
        object->m_elasticity = 0.1f;
        object->m_physicalFlags.affectedByGravity = 1;
        object->SetIsStatic(false);
        CWorld::Add(object);
        dropped.push_back(object);
        return *object;
    }

    CObject* post = nullptr;
    std::vector<CObject*> dropped;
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
        if (c.uprooted) {
            EXPECT_GT(lamp.GetPosition().x, 3.0f) << "pushed on by the car";
            EXPECT_NEAR(lamp.GetPosition().z, 0.5f, 0.05f) << "the loose post lies on the floor";
        }
        else {
            EXPECT_LT(car.GetPosition().x, 2.1f) << "the car stops at the post";
        }
        CWorld::Remove(post);
        delete post;
        post = nullptr;
        RemoveBodies();
    }
}


// Three balls let go one above the other, on the floor or on a fixed post, end resting on
// each other: each one radius above what it rests on, still, and staying so.
TEST_F(ObjectWorld, AStackOfObjectsSettles)
{
    struct Case {
        const char* name;
        bool onPost;
        float masses[3];
    };
    const Case cases[] = {
        {"equal masses on the floor", false, {10.0f, 10.0f, 10.0f}},
        {"heaviest on top", false, {10.0f, 20.0f, 80.0f}},
        {"on a fixed post", true, {10.0f, 10.0f, 10.0f}},
    };
    for (const Case& c : cases) {
        AddFloor();
        float base = 0.0f;
        if (c.onPost) {
            AddPost(0.0f, 1.0e6f);
            base = 1.0f;
        }
        CObject* stack[3];
        for (int32_t i = 0; i < 3; ++i)
            stack[i] = &Drop(base + 1.0f + 1.5f * static_cast<float>(i), c.masses[i]);

        // Over the last 50 frames each ball keeps within a band of 2 cm.
        float low[3] = {1e9f, 1e9f, 1e9f}, high[3] = {-1e9f, -1e9f, -1e9f};
        for (int32_t frame = 0; frame < 300; ++frame) {
            CWorld::Process();
            for (int32_t i = 0; i < 3; ++i) {
                const float z = stack[i]->GetPosition().z;
                ASSERT_GT(z, base + 0.3f) << c.name << ": ball " << i << " fell through at frame " << frame;
                if (frame >= 250) {
                    low[i] = std::fmin(low[i], z);
                    high[i] = std::fmax(high[i], z);
                }
            }
        }
        for (int32_t i = 0; i < 3; ++i) {
            const CObject& ball = *stack[i];
            EXPECT_NEAR(ball.GetPosition().z, base + 0.5f + static_cast<float>(i), 0.03f) << c.name << ", ball " << i;
            EXPECT_NEAR(ball.GetPosition().x, 0.0f, 0.01f) << c.name << ", ball " << i;
            EXPECT_LT(high[i] - low[i], 0.02f) << c.name << ", ball " << i << " still moves";
            // No faster than three steps of gravity: pressed onto what it rests on, not falling.
            EXPECT_LT(ball.m_moveSpeed.Magnitude(), 0.024f) << c.name << ", ball " << i;
            if (i > 0) {
                EXPECT_GT(ball.GetPosition().z - stack[i - 1]->GetPosition().z, 0.97f)
                    << c.name << ", ball " << i << " sinks into the one below";
            }
        }
        for (CObject* object : dropped) {
            CWorld::Remove(object);
            delete object;
        }
        dropped.clear();
        if (post) {
            CWorld::Remove(post);
            delete post;
            post = nullptr;
        }
    }
}

}  // namespace
