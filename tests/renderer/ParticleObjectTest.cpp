/*
 * Runs particle objects, the emitters that feed the particle pool, against a made-up clock, camera
 * and sound service. Spawn takes a record from a fixed set and puts it on the close list, and
 * updates then emit from it, park it when the camera is far, or free it when its time is up. Step
 * moves frame and clock and calls CParticle::Update, which reaches the objects through the
 * updateParticleObjects service, so that service must be set before any stepping. Some tests call
 * UpdateClose or UpdateAll directly to count emissions while the clock stands still.
 */
#include "src/renderer/ParticleObject.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/Random.h"
#include "src/renderer/ParticleMgr.h"

namespace {

// The service lambdas capture nothing, so what they read and record has to be static. SetUp resets
// it, or one test's clock and logs would carry over into the next.
struct ObjectWorld {
    static inline uint32_t frame = 0;
    static inline uint32_t now = 1000;
    static inline CVector camera;
    static inline std::vector<std::string> log;
    static inline std::vector<std::string> sounds;
};

// 83 kinds that live 10 s, so what an object emits stays countable.
std::string LongLivedKinds()
{
    std::string text;
    for (int kind = 0; kind < MAX_PARTICLES; ++kind) {
        text += "KIND_" + std::to_string(kind);
        // Column 14 is the starting alpha and column 29 the life in milliseconds. The separators
        // alternate between tab and blank, so the loader has to accept both.
        for (int column = 1; column <= 40; ++column)
            text += (column % 2 ? "\t" : " ") + std::string(column == 14 ? "255" : column == 29 ? "10000" : "0");
        text += "\n";
    }
    return text;
}

class ParticleObjects : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ObjectWorld::frame = 0;
        ObjectWorld::now = 1000;
        ObjectWorld::camera = CVector();
        ObjectWorld::log.clear();
        ObjectWorld::sounds.clear();
        // The tests draw random numbers; TearDown puts the saved state back so that they do not
        // shift the sequence for whatever runs later.
        savedRandom = GetRandomNumberState();
        CParticleServices& s = CParticle::ms_services;
        s = CParticleServices{};
        s.frameCounter = [] { return ObjectWorld::frame; };
        s.timeMs = [] { return ObjectWorld::now; };
        s.timeStep = [] { return 1.0f; };
        s.cameraPosition = [] { return ObjectWorld::camera; };
        // This link lets Step update the objects too. Without it CParticle::Update would move
        // particles only and no object would change state.
        s.updateParticleObjects = CParticleObject::UpdateAll;
        CParticleObjectServices& o = CParticleObject::ms_services;
        // The id is taken from the log's size after the push, so the first sound made after a
        // reset is 1 + 20 = 21, the number the hydrant checks expect.
        o.createAudioEntity = [](int32_t type, void*) {
            ObjectWorld::sounds.push_back("create " + std::to_string(type));
            return int32_t(ObjectWorld::sounds.size()) + 20;
        };
        o.setAudioEntityActive = [](int32_t id, bool) { ObjectWorld::sounds.push_back("active " + std::to_string(id)); };
        o.destroyAudioEntity = [](int32_t id) { ObjectWorld::sounds.push_back("destroy " + std::to_string(id)); };
        DebugLog_SetSink([](const char* text) { ObjectWorld::log.emplace_back(text); });
        mod_ParticleSystemManager.LoadText(LongLivedKinds().c_str());
        CParticle::ResetPool();
        CParticleObject::Initialise();
    }
    void TearDown() override
    {
        // A test may end while a hydrant still holds a sound. The slots go back to -5, the value a
        // released slot has, with no owner.
        for (int32_t i = 0; i < kNumHydrantSounds; ++i) {
            CParticleObject::ms_hydrantSoundIds[i] = -5;
            CParticleObject::ms_hydrantSoundOwners[i] = nullptr;
        }
        CParticleObject::Initialise();
        DebugLog_SetSink(nullptr);
        CParticle::ms_services = CParticleServices{};
        CParticleObject::ms_services = CParticleObjectServices{};
        mod_ParticleSystemManager.LoadText(nullptr);
        CParticle::ResetPool();
        SetRandomNumberState(savedRandom);
    }
    // A frame is 20 ms, so 5000 ms take 250 frames. The counter and clock move before the update,
    // which therefore sees the new time.
    static void Step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ++ObjectWorld::frame;
            ObjectWorld::now += 20;
            CParticle::Update();
        }
    }
    uint64_t savedRandom = 0;
};

TEST_F(ParticleObjects, SpawnTakesFreeRecordsUntilNoneAreLeftAndRemoveGivesThemBack)
{
    EXPECT_EQ(CParticleObject::CountInState(POBJECTSTATE_FREE), kNumParticleObjects);
    std::vector<CParticleObject*> spawned;
    for (int32_t i = 0; i < kNumParticleObjects; ++i)
        spawned.push_back(CParticleObject::SpawnAtPoint(0, CVector(1.0f, 0.0f, 0.0f), false));
    for (CParticleObject* o : spawned)
        ASSERT_NE(o, nullptr);
    EXPECT_EQ(CParticleObject::CountInState(POBJECTSTATE_CLOSE), kNumParticleObjects);

    // Cleared so that the comparison below proves the failed spawn logs exactly one line.
    ObjectWorld::log.clear();
    EXPECT_EQ(CParticleObject::SpawnAtPoint(0, CVector(), false), nullptr);
    EXPECT_EQ(ObjectWorld::log, (std::vector<std::string>{"Error: No particle objects available!\n"}));

    CParticleObject::Remove(spawned[10]);
    CParticleObject::Remove(spawned[10]);  // already free: left alone
    EXPECT_EQ(spawned[10]->m_state, POBJECTSTATE_FREE);
    // The freed record is the only one available, so the spawn has to return that same pointer.
    EXPECT_EQ(CParticleObject::SpawnAtPoint(0, CVector(), false), spawned[10]);
}

// What Spawn sets per type, and what one emission of the type hands to the pool.
TEST_F(ParticleObjects, EachTypeSetsItsRowAndEmitsItsParticles)
{
    struct Case {
        uint32_t type;
        uint32_t particleType;
        int32_t cycles, skip, chance;
        CVector target;
        std::vector<std::pair<int32_t, int32_t>> emitted;  // particle kind, count after one emission
    };
    const Case cases[] = {
        {4, 30, 1, 3, 8, CVector(0, 0, 1), {{30, 1}}},
        {5, 49, 1, 1, 0, CVector(0, 0, 0.3f), {{46, 4}, {49, 1}}},
        {6, 46, 0, 1, 0, CVector(0, 0, 1), {{68, 12}, {46, 16}}},
        {7, 46, 0, 1, 0, CVector(0, 0, 1), {{68, 12}, {46, 16}}},
        {8, 26, 15, 2, 0, CVector(0, 0, 1), {}},
        {9, 13, 1, 2, 2, CVector(), {{13, 1}, {59, 1}}},
        {10, 13, 1, 2, 4, CVector(), {{13, 1}, {59, 4}}},
        {13, 49, 1, 1, 0, CVector(0, 0, 0.1f), {{26, 8}}},
        {14, 49, 1, 1, 0, CVector(0, 0, 1), {{46, 3}}},
        {19, 43, 1, 1, 0, CVector(0, 0, 1), {{43, 1}}},
        {25, 0, 1, 1, 0, CVector(0, 0, 1), {}},  // keeps the particle type the record had
    };
    ObjectWorld::camera = CVector(0.0f, 50.0f, 0.0f);  // near, but out of the hydrant's 5 units
    for (const Case& c : cases) {
        CParticleObject::Initialise();
        CParticle::ResetPool();
        CParticleObject* o = CParticleObject::Spawn(c.type, CVector(), CVector(0, 0, 1), 0, RwRGBA8{}, false, 1.0f);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->m_cycles, c.cycles) << c.type;
        EXPECT_EQ(o->m_skipFrames, c.skip) << c.type;
        EXPECT_EQ(o->m_creationChance, c.chance) << c.type;
        if (c.type < 20) {
            EXPECT_EQ(o->m_particleType, c.particleType) << c.type;
        }
        // Only the height of the target is compared; the x and y in the table are not checked.
        EXPECT_FLOAT_EQ(o->m_target.z, c.target.z) << c.type;
        // One emission, chance aside.
        o->m_creationChance = 0;
        // Leaves the counter one short of the skip count, so the next update is the one that
        // emits. Type 4 skips 3 frames, so its counter starts at 2.
        o->m_frameCounter = uint16_t(o->m_skipFrames - 1);
        CParticleObject::UpdateClose(o);
        int32_t total = 0;
        auto emitted = c.emitted;
        // For these types the expected kind is read from the record itself, since spawning leaves
        // whatever type it held before.
        if (c.type >= 20)
            emitted.push_back({int32_t(o->m_particleType), 1});
        for (const auto& [kind, count] : emitted) {
            EXPECT_EQ(CParticle::ActiveCount(kind), count) << "type " << c.type << " kind " << kind;
            total += count;
        }
        // The 15 particles are shared between two splash kinds in a varying split, so only their
        // sum is fixed. For other types the total also catches particles of kinds not listed.
        if (c.type == 8)
            EXPECT_EQ(CParticle::ActiveCount(36) + CParticle::ActiveCount(38), 15);
        else
            EXPECT_EQ(CParticle::ActiveCount(), total) << c.type;
    }
}

TEST_F(ParticleObjects, FarObjectsParkAndComeBackAndExpiredOnesAreFreed)
{
    // Parked 150 units away; back within 32 frames once the camera is near.
    CParticleObject* smoke = CParticleObject::SpawnAtPoint(0, CVector(150.0f, 0.0f, 0.0f), false);
    // The last argument decides what distance does to the object: true frees it, false parks it on
    // the far list.
    CParticleObject* gone = CParticleObject::SpawnAtPoint(0, CVector(0.0f, 150.0f, 0.0f), true);
    Step(1);
    EXPECT_EQ(smoke->m_state, POBJECTSTATE_FAR);
    EXPECT_EQ(gone->m_state, POBJECTSTATE_FREE);
    ObjectWorld::camera = CVector(100.0f, 0.0f, 0.0f);
    int32_t frames = 0;
    // The camera is now 50 units from the smoke. The cap of 40 ends the loop if the object does
    // not come back, and the check on 32 then fails.
    while (smoke->m_state != POBJECTSTATE_CLOSE && frames < 40) {
        Step(1);
        ++frames;
    }
    EXPECT_LE(frames, 32);
    EXPECT_EQ(smoke->m_state, POBJECTSTATE_CLOSE);

    // A hydrant lives 5000 ms whatever it asked for, and gives its sound back when it
    // expires, also from the far list.
    CParticleObject* hydrant = CParticleObject::Spawn(POBJECT_FIRE_HYDRANT, CVector(100.0f, 0.0f, 0.0f), CVector(),
                                                      60000, RwRGBA8{}, false, 0.0f);
    // The 60000 asked for is overridden by the type's own 5000.
    EXPECT_EQ(hydrant->m_removeTime, ObjectWorld::now + 5000);
    EXPECT_EQ(ObjectWorld::sounds, (std::vector<std::string>{"create 9", "active 21"}));
    EXPECT_EQ(CParticleObject::ms_hydrantSoundOwners[0], hydrant);
    ObjectWorld::camera = CVector(300.0f, 0.0f, 0.0f);
    Step(1);
    EXPECT_EQ(hydrant->m_state, POBJECTSTATE_FAR);
    // 250 frames use up the 5000 ms, and the 32 extra give the far list time to get round to this
    // object.
    Step(5000 / 20 + 32);
    EXPECT_EQ(hydrant->m_state, POBJECTSTATE_FREE);
    EXPECT_EQ(ObjectWorld::sounds.back(), "destroy 21");
    EXPECT_EQ(CParticleObject::ms_hydrantSoundIds[0], -5);

    // A single burst emits on its first update and is freed once its time has passed.
    ObjectWorld::camera = CVector();
    CParticle::ResetPool();
    CParticleObject* burst = CParticleObject::SpawnAtPoint(POBJECT_SINGLE_BURST, CVector(), false);
    // Called directly, so the clock has not moved since the spawn and the burst is not yet due for
    // removal.
    CParticleObject::UpdateAll();
    EXPECT_EQ(CParticle::ActiveCount(43), 1);
    EXPECT_EQ(burst->m_state, POBJECTSTATE_CLOSE);
    Step(1);  // emits once more, then its time has passed
    EXPECT_EQ(burst->m_state, POBJECTSTATE_FREE);
    // The update that frees the burst emits first, hence two particles and not one. The further
    // step shows that a freed object adds nothing.
    EXPECT_EQ(CParticle::ActiveCount(43), 2);
    Step(1);
    EXPECT_EQ(CParticle::ActiveCount(43), 2);
}

// While the keep-close switch is set, neither a far object nor one to free when far
// leaves the close list.
TEST_F(ParticleObjects, TheKeepCloseSwitchKeepsFarObjectsInTheCloseList)
{
    // This switch is global and the fixture does not reset it, so the test must set it back to 0
    // before it ends.
    KeepParticleObjectsClose = 1;
    CParticleObject* smoke = CParticleObject::SpawnAtPoint(0, CVector(150.0f, 0.0f, 0.0f), false);
    CParticleObject* kept = CParticleObject::SpawnAtPoint(0, CVector(0.0f, 150.0f, 0.0f), true);
    Step(1);
    EXPECT_EQ(smoke->m_state, POBJECTSTATE_CLOSE);
    EXPECT_EQ(kept->m_state, POBJECTSTATE_CLOSE);
    KeepParticleObjectsClose = 0;
    Step(1);
    EXPECT_EQ(smoke->m_state, POBJECTSTATE_FAR);
    EXPECT_EQ(kept->m_state, POBJECTSTATE_FREE);
}

TEST_F(ParticleObjects, TheCreationChanceDecidesHowOftenAnObjectEmits)
{
    struct Case {
        int8_t chance;
        double expected;
    };
    // A positive chance n leaves out one emission in n, a negative one emits only one time in n,
    // and 0 emits on each try: 8 gives 7/8 and -4 gives 1/4.
    for (const Case& c : {Case{0, 1.0}, Case{8, 7.0 / 8.0}, Case{-4, 1.0 / 4.0}}) {
        CParticleObject::Initialise();
        CParticle::ResetPool();
        CParticleObject* o = CParticleObject::SpawnAtPoint(1, CVector(), false);
        o->m_creationChance = c.chance;
        const int tries = 400;
        // CParticle::Update is not run here, so no particle ages or dies and the active count
        // equals the number of emissions. The tolerance of 0.06 is 24 of the 400 tries.
        for (int i = 0; i < tries; ++i)
            CParticleObject::UpdateClose(o);
        EXPECT_NEAR(double(CParticle::ActiveCount(31)) / tries, c.expected, 0.06) << int(c.chance);
    }
}

}  // namespace
