/*
 * Checks what a helicopter's rotor does to walls, peds and itself, and what its wash stirs up from
 * water and ground. The fixture replaces the rotor's outside services with stubs that write
 * particles, ped damage and collision reports into globals. A test places something near the disc,
 * sets the rotor speed where it matters, runs the blade test or the wash, and then reads those
 * records. The globals and hooks outlive a single test, so SetUp empties the records and TearDown
 * puts the hooks back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/vehicles/Buoyancy.h"
#include "src/vehicles/Rotor.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/Building.h"
#include "tests/peds/PedTestSupport.h"

namespace {

struct ParticleRecord
{
    int32_t kind;
    CVector position;
    float size;
    uint8_t colour[4];
};
struct DamageRecord
{
    CPed* ped;
    CEntity* damager;
    int32_t weapon, direction;
    float amount;
};
struct SoundRecord
{
    CEntity *a, *b;
    int32_t surfaceA, surfaceB;
};

// These live at namespace scope because the stubs capture nothing and so cannot reach the
// fixture's members.
std::vector<ParticleRecord> gRotorTestParticles;
std::vector<DamageRecord> gRotorTestDamage;
std::vector<SoundRecord> gRotorTestSounds;
// The rotorSpeed stub hands out the address of this variable, so the blade code can change the
// speed as well as read it, and a test sees the result here.
float gRotorTestSpeed = 0.0f;
// The quadrant stub answers 2 whatever it is given, so the direction it received is kept here to
// be checked separately.
float gRotorTestQuadrantDir[2] = {};
bool gRotorTestAttached = false;

void RecordParticle(int32_t kind, const CVector& position, const CVector&, float size, const uint8_t* colour,
                    int32_t, int32_t, int32_t)
{
    // The colour starts as four zeros and stays so when the caller passes no colour, which keeps
    // the record comparable.
    ParticleRecord r{kind, position, size, {0, 0, 0, 0}};
    if (colour)
        std::copy(colour, colour + 4, r.colour);
    gRotorTestParticles.push_back(r);
}

// Reports water at every point, with its surface at height 0. Only the water test installs it;
// TearDown puts a default query back.
bool FlatSeaAtZero(float, float, float, float* level, bool)
{
    *level = 0.0f;
    return true;
}

constexpr int32_t kWallModel = 1800;
constexpr int32_t kFloorModel = 1801;
constexpr int32_t kUntouchableModel = 345;

// A car hovering at (0, 0, 10) whose main rotor (axis code 3, disc centre 2 above it,
// radius 5) turns inside the ped fixture's world; walls are 2 x 2 x 20 boxes.
class RotorTest : public PedWorld
{
protected:
    void SetUp() override
    {
        // Random numbers drawn during a test must not shift the sequence that later tests see, so
        // TearDown restores this state.
        savedRandom = GetRandomNumberState();
        gRotorTestParticles.clear();
        gRotorTestDamage.clear();
        gRotorTestSounds.clear();
        gRotorTestAttached = false;
        gRotorServices.addParticle = RecordParticle;
        gRotorServices.rotorSpeed = [](CVehicle*) { return &gRotorTestSpeed; };
        gRotorServices.pedIsAttached = [](CPed*) { return gRotorTestAttached; };
        gRotorServices.pedDirectionQuadrant = [](CPed*, float dx, float dy) {
            gRotorTestQuadrantDir[0] = dx;
            gRotorTestQuadrantDir[1] = dy;
            return 2;
        };
        gRotorServices.pedApplyDamage = [](CPed* ped, CEntity* damager, int32_t weapon, int32_t, int32_t direction,
                                           float amount) {
            gRotorTestDamage.push_back({ped, damager, weapon, direction, amount});
        };
        CPhysical::ms_collisionHooks.reportCollision = [](CEntity* a, CEntity* b, int32_t sa, int32_t sb, float,
                                                          float) { gRotorTestSounds.push_back({a, b, sa, sb}); };

        wallBox.Set(CVector(-1, -1, 0), CVector(1, 1, 20), 4, 0);
        SetUpBoxModel(wallCol, wallBox);
        floorBox.Set(CVector(-50, -50, -1), CVector(50, 50, 0), 2, 0);
        SetUpBoxModel(floorCol, floorBox);
        // Both wall models share one collision model and differ only in their number, so a missing
        // contact with the untouchable one can only come from that number. The fixture owns the
        // collision data, hence the cleared ownership flag.
        for (int32_t id : {kWallModel, kUntouchableModel}) {
            CSimpleModelInfo* info = CModelInfo::AddSimpleModel(id);
            info->m_colModel = &wallCol;
            info->m_bOwnsColModel = false;
        }
        CSimpleModelInfo* floor = CModelInfo::AddSimpleModel(kFloorModel);
        floor->m_colModel = &floorCol;
        floor->m_bOwnsColModel = false;

        // The sphere has radius 1 and its centre 1 above the ped's origin: a ped placed at height
        // 10.5 fills 10.5 to 12.5.
        pedSphere.Set(1.0f, CVector(0, 0, 1), 0, 0);
        pedCol.ownsArrays = false;
        pedCol.numSpheres = 1;
        pedCol.spheres = &pedSphere;
        pedCol.boundingSphere.center = CVector(0, 0, 1);
        pedCol.boundingSphere.radius = 1.0f;
        pedCol.boundingBox.min = CVector(-1, -1, 0);
        pedCol.boundingBox.max = CVector(1, 1, 2);
        pedModel->m_colModel = &pedCol;
        pedModel->m_bOwnsColModel = false;

        // The helicopter is never added to the world, so TearDown can delete it without removing
        // it first.
        heli = new CVehicle(1);
        ASSERT_NE(heli, nullptr);
        // Mass and turn mass enter the expected impact impulse, 100 * 1500 / 3000 = 50 at a damage
        // factor of 1.
        heli->m_mass = 1500.0f;
        heli->m_turnMass = 3000.0f;
        heli->m_elasticity = 0.05f;
        heli->SetPosition(CVector(0, 0, 10));
    }
    void TearDown() override
    {
        // Each entity leaves the world before it is deleted, otherwise the world would keep a
        // pointer to freed memory.
        for (CEntity* e : placed) {
            CWorld::Remove(e);
            delete e;
        }
        placed.clear();
        delete heli;
        // The model infos outlast this fixture while the collision models are its members, so the
        // links are cut before those members are destroyed.
        pedModel->m_colModel = nullptr;
        for (int32_t id : {kWallModel, kUntouchableModel, kFloorModel})
            static_cast<CBaseModelInfo*>(CModelInfo::GetModelInfo(id))->m_colModel = nullptr;
        gRotorServices = CRotorServices{};
        CPhysical::ms_collisionHooks.reportCollision = nullptr;
        CBuoyancy::ms_water = CWaterLevelQuery{};
        SetRandomNumberState(savedRandom);
        // These pointers lead to boxes and a sphere that are members of the fixture, not heap
        // arrays, so they are cleared before the collision models are destroyed.
        wallCol.spheres = nullptr;
        wallCol.boxes = nullptr;
        floorCol.boxes = nullptr;
        pedCol.spheres = nullptr;
    }

    // Points the model at the caller's box without copying it, so the box must live as long as the
    // model. The bounding sphere is centred on the box with half its diagonal as radius; for the
    // wall that is sqrt(4 + 4 + 400) / 2, about 10.1.
    static void SetUpBoxModel(CColModel& col, CColBox& box)
    {
        col.ownsArrays = false;
        col.numBoxes = 1;
        col.boxes = &box;
        col.boundingBox.min = box.min;
        col.boundingBox.max = box.max;
        col.boundingSphere.center = (box.min + box.max) * 0.5f;
        col.boundingSphere.radius = (box.max - box.min).Magnitude() * 0.5f;
    }

    // The position is set before the building is added, since the world files it by where it
    // stands. The placed list then owns it: TearDown removes and deletes it unless the test has
    // already done so and popped it.
    CEntity* AddBuilding(int32_t model, const CVector& at)
    {
        auto* building = new CBuilding;
        building->SetModelIndexNoCreate(model);
        building->SetPosition(at);
        building->m_flags.usesCollision = true;
        CWorld::Add(building);
        placed.push_back(building);
        return building;
    }

    // The damage factor scales the impulse recorded on the helicopter, 50 at factor 1 and 100 at
    // factor 2, but not the damage done to a ped.
    void Spin(float damageFactor = 1.0f)
    {
        heli->TestRotorBlades(heli->m_matrix, 3, 0.0f, 0.0f, 2.0f, 5.0f, damageFactor);
    }

    int32_t Count(int32_t kind) const
    {
        int32_t n = 0;
        for (const ParticleRecord& p : gRotorTestParticles)
            n += p.kind == kind;
        return n;
    }

    CColBox wallBox, floorBox;
    CColModel wallCol, floorCol, pedCol;
    CColSphere pedSphere;
    CVehicle* heli = nullptr;
    std::vector<CEntity*> placed;
    uint64_t savedRandom = 0;
};

TEST_F(RotorTest, BladesStrikingAWallSlowBounceOrKickBackTheRotor)
{
    // Of these speeds only 0.2 slows the rotor and bounces the helicopter. The small positive
    // speeds 0.05 and 0.07 change sign, while 0.1, zero and an already negative speed stay as they
    // are.
    struct Case
    {
        float speed, wantSpeed;
        bool bounces;
    } cases[] = {
        {0.2f, 0.15f, true}, {0.05f, -0.05f, false}, {0.1f, 0.1f, false},
        {0.07f, -0.07f, false}, {0.0f, 0.0f, false}, {-0.05f, -0.05f, false},
    };
    // The wall reaches 1 to each side of its centre, so its near face is at x = 4.5, half a unit
    // inside the disc's radius of 5.
    CEntity* wall = AddBuilding(kWallModel, CVector(5.5f, 0, 0));
    for (const Case& c : cases) {
        gRotorTestSpeed = c.speed;
        gRotorTestParticles.clear();
        gRotorTestSounds.clear();
        // Impulse and speeds are reset for each case, so what is read afterwards belongs to this
        // spin alone.
        heli->m_damageImpulse = 0.0f;
        heli->m_moveSpeed = CVector(0.1f, 0, 0);  // drifting into the wall
        heli->m_turnSpeed = CVector(0, 0, 0);
        Spin();
        EXPECT_FLOAT_EQ(gRotorTestSpeed, c.wantSpeed) << c.speed;
        // A bounce shows as a loss of the drift towards the wall; without one the speed stays at
        // exactly 0.1.
        EXPECT_EQ(heli->m_moveSpeed.x < 0.1f, c.bounces) << c.speed;
        EXPECT_FLOAT_EQ(heli->m_elasticity, 0.05f) << "restored";
        EXPECT_EQ(Count(ROTOR_PARTICLE_DEBRIS), 4) << c.speed;
        EXPECT_EQ(Count(ROTOR_PARTICLE_SPARK), 4) << c.speed;
        ASSERT_EQ(gRotorTestSounds.size(), 1u) << c.speed;
        EXPECT_EQ(gRotorTestSounds[0].a, heli);
        EXPECT_EQ(gRotorTestSounds[0].b, wall);
        EXPECT_EQ(gRotorTestSounds[0].surfaceA, 10);
        EXPECT_EQ(gRotorTestSounds[0].surfaceB, 1);
        EXPECT_EQ(heli->m_damageEntity, wall);
        // Without a bounce the impulse is the plain 50. A bounce has to leave a larger one.
        if (!c.bounces)
            EXPECT_FLOAT_EQ(heli->m_damageImpulse, 100.0f * 1500.0f / 3000.0f) << c.speed;
        else
            EXPECT_GT(heli->m_damageImpulse, 50.0f) << "the bounce's impulse";
    }
}

TEST_F(RotorTest, OnlyContactsOnTheDiscCount)
{
    // The disc lies at height 12. The floor's top at 7.5 is 4.5 below it, and the wall at x = 7.5
    // starts at 6.5, beyond the radius of 5. The first wall starts at y = 4.5 and is reached.
    struct Case
    {
        const char* what;
        int32_t model;
        CVector at;
        bool counts;
    } cases[] = {
        {"wall beside the disc", kWallModel, CVector(0, 5.5f, 0), true},
        {"ground well below the disc plane", kFloorModel, CVector(0, 0, 7.5f), false},
        {"a wall of the untouchable model", kUntouchableModel, CVector(5.5f, 0, 0), false},
        {"a wall out of reach", kWallModel, CVector(7.5f, 0, 0), false},
    };
    // At this speed a hit neither slows the rotor nor bounces the helicopter, so the impulse is
    // exactly 2 * 50 = 100.
    gRotorTestSpeed = 0.1f;
    for (const Case& c : cases) {
        AddBuilding(c.model, c.at);
        gRotorTestParticles.clear();
        gRotorTestSounds.clear();
        heli->m_damageImpulse = 0.0f;
        Spin(2.0f);
        EXPECT_EQ(gRotorTestParticles.size(), c.counts ? 8u : 0u) << c.what;
        EXPECT_EQ(gRotorTestSounds.size(), c.counts ? 1u : 0u) << c.what;
        EXPECT_FLOAT_EQ(heli->m_damageImpulse, c.counts ? 100.0f : 0.0f) << c.what;
        // Each case needs the world to itself. Popping the pointer also keeps TearDown from
        // deleting the building a second time.
        CWorld::Remove(placed.back());
        delete placed.back();
        placed.pop_back();
    }
}

TEST_F(RotorTest, AnEntityInTwoSectorsIsStruckOnce)
{
    // The sector line x = 0 runs through this wall and through the disc.
    AddBuilding(kWallModel, CVector(0, 5.5f, 0));
    gRotorTestSpeed = 0.1f;
    Spin();
    // Four debris and four spark particles with one sound make a single contact. Handling the wall
    // once per sector would give 16 and 2.
    EXPECT_EQ(gRotorTestParticles.size(), 8u);
    EXPECT_EQ(gRotorTestSounds.size(), 1u);
}

TEST_F(RotorTest, ABladeAtTheWorldEdgeTestsOnlyTheLastSector)
{
    heli->SetPosition(CVector(3990.0f, 0, 10));
    AddBuilding(kWallModel, CVector(3996.5f, 0, 0));
    gRotorTestSpeed = 0.1f;
    // Called directly for its radius of 8: the wall's near face at 3995.5 is 5.5 away, which the
    // radius of 5 in Spin would miss.
    heli->TestRotorBlades(heli->m_matrix, 3, 0.0f, 0.0f, 2.0f, 8.0f, 1.0f);
    EXPECT_EQ(gRotorTestSounds.size(), 1u);
    // Wholly outside the world nothing is tested.
    gRotorTestSounds.clear();
    heli->SetPosition(CVector(5000.0f, 0, 10));
    heli->TestRotorBlades(heli->m_matrix, 3, 0.0f, 0.0f, 2.0f, 8.0f, 1.0f);
    EXPECT_TRUE(gRotorTestSounds.empty());
}

TEST_F(RotorTest, APedUnderTheRotorIsKnockedAwayAndHurt)
{
    for (const bool attached : {false, true}) {
        gRotorTestAttached = attached;
        gRotorTestDamage.clear();
        CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 0.0f, 0.0f);
        ASSERT_NE(ped, nullptr);
        ped->SetPosition(CVector(0, 0, 10.5f));  // its sphere crosses the disc plane at 12
        // Set beforehand so that the knock can be seen to clear it, and the attached case to leave
        // it alone.
        ped->m_pedFlags.standing = 1;
        ped->m_moveSpeed = CVector(0, 0, 0);
        CWorld::Add(ped);
        // A factor of 0 shows that the ped's damage stays at 1000 and does not scale with it.
        Spin(0.0f);
        EXPECT_EQ(gRotorTestDamage.size(), 1u) << attached;
        // The expectation above does not stop the test on failure, so this guarantees that element
        // 0 exists before it is read.
        gRotorTestDamage.resize(1);
        EXPECT_EQ(gRotorTestDamage[0].ped, ped);
        EXPECT_EQ(gRotorTestDamage[0].damager, heli);
        EXPECT_EQ(gRotorTestDamage[0].weapon, WEAPON_ROTOR_BLADES);
        EXPECT_EQ(gRotorTestDamage[0].direction, 2);
        EXPECT_FLOAT_EQ(gRotorTestDamage[0].amount, 1000.0f);
        EXPECT_FLOAT_EQ(gRotorTestQuadrantDir[0], 1.0f) << "same x and y: the direction (1, 0)";
        EXPECT_FLOAT_EQ(gRotorTestQuadrantDir[1], 0.0f);
        // An attached ped is hurt like any other but is neither pushed nor taken off its feet.
        if (attached) {
            EXPECT_EQ(ped->m_moveSpeed, CVector(0, 0, 0));
            EXPECT_EQ(ped->m_pedFlags.standing, 1u);
        } else {
            // The push is 5 against the direction given to the quadrant stub and 5 upwards, each
            // divided by the ped's mass.
            const float inv = 1.0f / ped->m_mass;
            EXPECT_FLOAT_EQ(ped->m_moveSpeed.x, -5.0f * inv);
            EXPECT_FLOAT_EQ(ped->m_moveSpeed.y, 0.0f);
            EXPECT_FLOAT_EQ(ped->m_moveSpeed.z, 5.0f * inv);
            EXPECT_EQ(ped->m_pedFlags.standing, 0u);
        }
        EXPECT_EQ(heli->m_damageImpulse, 0.0f) << "a ped records no damage on the rotor";
        // This ped is not in the placed list, so the test removes and deletes it itself, which
        // also clears the spot for the next round.
        CWorld::Remove(ped);
        delete ped;
    }
}

TEST_F(RotorTest, WashOverWaterAlternatesFoamAndSprayFromTheProbedPoint)
{
    CBuoyancy::ms_water.getWaterLevel = FlatSeaAtZero;
    heli->SetPosition(CVector(0, 0, 60.0f));  // over water the height does not matter
    heli->DoRotorWash(4, 6.0f, 0.0f);
    // The ring has 32 points and each frame starts 4 further on, so 8 frames go once round. In
    // frame 3 the start is point 12 and the four particles take points 12 to 15.
    const int32_t probe = 4 * static_cast<int32_t>(CTimer::GetFrameCounter() % 8);
    ASSERT_EQ(gRotorTestParticles.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const ParticleRecord& p = gRotorTestParticles[i];
        EXPECT_EQ(p.kind, i % 2 == 0 ? ROTOR_PARTICLE_SPRAY : ROTOR_PARTICLE_FOAM) << i;
        EXPECT_FLOAT_EQ(p.size, i % 2 == 0 ? 0.3f * 6.0f : 0.25f * 6.0f) << i;
        EXPECT_FLOAT_EQ(p.position.z, 0.0f);
        EXPECT_NEAR(std::hypot(p.position.x, p.position.y), 6.0f, 1e-4f);
        const float angle = std::atan2(p.position.y, p.position.x);
        // Turns the angle back into a point number at 16 points per half turn. atan2 gives
        // negative angles for half the ring, so 32 is added before the remainder: -pi / 2 gives
        // -8, which becomes 24.
        const int32_t point = (static_cast<int32_t>(std::lround(angle * 16.0f / 3.14159265f)) + 32) % 32;
        EXPECT_EQ(point, (probe + static_cast<int32_t>(i)) % 32) << i;
    }
}

TEST_F(RotorTest, WashOverGroundIsDustOnlyWhenLow)
{
    AddBuilding(kFloorModel, CVector(0, 0, 0));  // grass (2) at height 0
    // The first two cases differ only in height, 10 against 25. The third asks for a radius of 6
    // like the others but must get 3.
    struct Case
    {
        const char* what;
        int16_t model;
        float z;
        size_t wantCount;
        float wantRadius, wantSize;
    } cases[] = {
        {"low over grass", 400, 10.0f, 3, 6.0f, 0.0f},
        {"too high for dust", 400, 25.0f, 0, 0.0f, 0.0f},
        {"the small helicopter always uses a ring of 3", 465, 10.0f, 3, 3.0f, 0.04f},
    };
    for (const Case& c : cases) {
        gRotorTestParticles.clear();
        // The number is written straight into the field, so the wash sees a different model
        // without one being set up for the vehicle.
        heli->m_modelIndex = c.model;
        heli->SetPosition(CVector(0, 0, c.z));
        heli->DoRotorWash(3, 6.0f, 0.0f);
        ASSERT_EQ(gRotorTestParticles.size(), c.wantCount) << c.what;
        for (const ParticleRecord& p : gRotorTestParticles) {
            EXPECT_EQ(p.kind, ROTOR_PARTICLE_DUST) << c.what;
            EXPECT_NEAR(std::hypot(p.position.x, p.position.y), c.wantRadius, 1e-4f) << c.what;
            EXPECT_FLOAT_EQ(p.size, c.wantSize) << c.what;
            const uint8_t grass[4] = {10, 10, 3, 32};
            EXPECT_TRUE(std::equal(grass, grass + 4, p.colour)) << c.what;
        }
    }
    // Cleared before TearDown deletes the vehicle, so that its destruction does not run with a
    // number that was only borrowed for the cases.
    heli->m_modelIndex = -1;
}

}  // namespace
