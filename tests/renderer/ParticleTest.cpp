/*
 * Checks the particle pool and the table of kinds that is loaded from text. Kind lines are built
 * in memory and loaded, AddParticle moves records from the shared free pool to a kind's active
 * list, and Step ages them until they die and return. The services give the pool a made-up frame
 * counter, clock, camera and flat ground, all held in static state that SetUp resets. A new table
 * must be loaded through Load before particles are added, since it also empties the pool.
 */
#include "src/renderer/Particle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/peds/Ped.h"
#include "src/peds/PedType.h"

namespace {

// A kind line of the file: the name and its 40 columns, each "0" unless given.
std::string ParticleKindLine(const std::string& name, std::vector<std::pair<int, std::string>> columns)
{
    // One entry more than the columns, so that they can be indexed from 1 as in the file; entry 0
    // stays unused.
    std::string values[41];
    for (int i = 1; i <= 40; ++i)
        values[i] = "0";
    // Column numbers must lie between 1 and 40. If one is given twice, the later value wins.
    for (const auto& [column, value] : columns)
        values[column] = value;
    std::string line = name;
    for (int i = 1; i <= 40; ++i)
        line += (i % 2 ? "\t" : " ") + values[i];
    return line + "\n";
}

// 83 kinds that live 10 s and do nothing else, with the kinds given replaced.
std::string ParticleFile(const std::vector<std::pair<int, std::string>>& replaced = {})
{
    std::string text = ";test kinds\n";
    for (int kind = 0; kind < MAX_PARTICLES; ++kind) {
        std::string line = ParticleKindLine("KIND_" + std::to_string(kind), {{14, "255"}, {29, "10000"}});
        // A kind's number is its position among the lines, so a replacement takes the place of the
        // old line and the kinds after it keep their numbers.
        for (const auto& [k, l] : replaced)
            if (k == kind)
                line = l;
        text += line;
    }
    return text + ";the end\n";
}

std::vector<std::string> gParticleLog;
void CaptureParticleLog(const char* text) { gParticleLog.emplace_back(text); }

struct ParticleWorld {
    static inline uint32_t frame = 0;
    static inline uint32_t now = 1000;
    static inline CVector camera{0.0f, 0.0f, 0.0f};
    static inline float ground = 0.0f;
    static inline bool groundFound = true;
};

class Particles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParticleWorld::frame = 0;
        ParticleWorld::now = 1000;
        ParticleWorld::camera = CVector(0.0f, 0.0f, 0.0f);
        ParticleWorld::ground = 0.0f;
        ParticleWorld::groundFound = true;
        CParticleServices& s = CParticle::ms_services;
        s = CParticleServices{};
        s.frameCounter = [] { return ParticleWorld::frame; };
        s.timeMs = [] { return ParticleWorld::now; };
        s.timeStep = [] { return 1.0f; };
        s.cameraPosition = [] { return ParticleWorld::camera; };
        // The ground is an endless flat plane, whatever x and y are. A line hits only if it starts
        // at or above the plane and ends at or below it: with ground at 2, a start at z 5 can hit,
        // while a start at z 1 reports nothing.
        s.verticalLine = [](const CVector& from, float endZ, bool, float* hitZ) {
            if (!ParticleWorld::groundFound || from.z < ParticleWorld::ground || endZ > ParticleWorld::ground)
                return false;
            *hitZ = ParticleWorld::ground;
            return true;
        };
        gParticleLog.clear();
        DebugLog_SetSink(CaptureParticleLog);
        Load(ParticleFile());
    }
    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        CParticle::ms_services = CParticleServices{};
        mod_ParticleSystemManager.LoadText(nullptr);
        CParticle::ResetPool();
    }
    static void Load(const std::string& text)
    {
        mod_ParticleSystemManager.LoadText(text.c_str());
        CParticle::ResetPool();
    }
    // Moves the counter and the clock before each update, 20 ms a frame. Frame parity alternates
    // with it, which matters to the kinds made on even frames only.
    static void Step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            ++ParticleWorld::frame;
            ParticleWorld::now += 20;
            CParticle::Update();
        }
    }
};

TEST_F(Particles, AFullPoolRefusesTheNewestAndChangesNothingElse)
{
    // Two kinds share the pool in turn, so the checks below can tell whether a refused particle
    // pushed out one of either kind. With no create range set, distance from the camera does not
    // matter here.
    for (int i = 0; i < kParticlePoolSize; ++i)
        ASSERT_NE(CParticle::AddParticle(i % 2 ? 3 : 12, CVector(float(i), 0.0f, 0.0f), CVector()), nullptr) << i;
    ASSERT_EQ(CParticle::ActiveCount(), kParticlePoolSize);
    EXPECT_EQ(CParticle::FreeCount(), 0);
    const int32_t threes = CParticle::ActiveCount(3), twelves = CParticle::ActiveCount(12);

    // Kinds 3 and 12 have active particles and 50 has none, so refusal is tried both with and
    // without an active list to take from.
    for (int kind : {3, 12, 50})
        EXPECT_EQ(CParticle::AddParticle(kind, CVector(1.0f, 2.0f, 3.0f), CVector()), nullptr) << kind;
    CParticle::AddParticlesOnSegment(20, CVector(0, 0, 0), CVector(100, 0, 0), CVector(), 0, 0, 0, 1.0f, 0.0f, 0);
    CParticle::AddExplosionBurst(CVector(0, 0, 0), 10.0f, 1.0f);
    EXPECT_EQ(CParticle::ActiveCount(), kParticlePoolSize);
    EXPECT_EQ(CParticle::ActiveCount(3), threes);
    EXPECT_EQ(CParticle::ActiveCount(12), twelves);
    EXPECT_EQ(CParticle::ActiveCount(20), 0);

    // Once they die their places serve again, and never more than the pool.
    ParticleWorld::now += 20000;
    // 20 s is twice the life of these kinds, so one update returns the whole pool.
    Step(1);
    EXPECT_EQ(CParticle::FreeCount(), kParticlePoolSize);
    // The segment is long enough to ask for at least the whole pool, and adding has to stop when
    // the last record is taken.
    CParticle::AddParticlesOnSegment(20, CVector(0, 0, 0), CVector(5000, 0, 0), CVector(), 0, 0, 0, 1.0f, 0.0f, 0);
    EXPECT_EQ(CParticle::ActiveCount(20), kParticlePoolSize);
    EXPECT_EQ(CParticle::FreeCount(), 0);
}

TEST_F(Particles, TheCreateRangeLimitsOnlyKindsThatHaveOne)
{
    Load(ParticleFile({{5, ParticleKindLine("NEAR_ONLY", {{14, "255"}, {29, "10000"}, {39, "30"}})}}));
    // The range is stored squared, 30 becoming 900. The camera is at the origin, so 29 is inside,
    // while the far point is about 2236 away.
    EXPECT_FLOAT_EQ(mod_ParticleSystemManager.m_aParticles[5].createRangeSquared, 900.0f);
    const CVector far(1000.0f, 2000.0f, 0.0f);
    EXPECT_NE(CParticle::AddParticle(6, far, CVector()), nullptr) << "range 0: any distance";
    EXPECT_EQ(CParticle::AddParticle(5, far, CVector()), nullptr);
    EXPECT_NE(CParticle::AddParticle(5, CVector(29.0f, 0.0f, 0.0f), CVector()), nullptr);
}

TEST_F(Particles, AlternatingKindsAreCreatedOnEvenFramesOnly)
{
    for (int kind : {33, 57, 58, 59, 63, 67, 68, 69}) {
        ParticleWorld::frame = 7;
        EXPECT_EQ(CParticle::AddParticle(kind, CVector(), CVector()), nullptr) << kind;
        ParticleWorld::frame = 8;
        EXPECT_NE(CParticle::AddParticle(kind, CVector(), CVector()), nullptr) << kind;
    }
    // The control case: an ordinary kind is created on the same odd frame that refused the ones
    // above.
    ParticleWorld::frame = 7;
    EXPECT_NE(CParticle::AddParticle(34, CVector(), CVector()), nullptr);
}

TEST_F(Particles, TheFileEndsAtTheEndMarkerAndColumnsLandInTheirFields)
{
    // Starts like the end marker but goes on, so it must be read as a comment. A loader that
    // compared only the beginning would stop here with no kinds.
    std::string text = ";the end is not this line\n";
    text += ParticleKindLine("SMOKE", {{1, "10"}, {2, "20"}, {3, "30"}, {4, "250"}, {9, "0.5"}, {27, "-0.01"},
                                       {29, "1500"}, {39, "4"}, {40, "4100"}});
    text += "\n";  // a blank line is passed over
    text += ParticleKindLine("SECOND", {{14, "99"}});
    text += ";the end\n";
    text += ParticleKindLine("AFTER_THE_END", {});
    // Comments and blank lines take no number, so SECOND becomes kind 1. The line after the marker
    // is not read, which leaves kind 2 without a name.
    EXPECT_EQ(mod_ParticleSystemManager.LoadText(text.c_str()), 2);
    const tParticleSystemData& smoke = mod_ParticleSystemManager.m_aParticles[0];
    EXPECT_STREQ(smoke.name, "SMOKE");
    EXPECT_EQ(smoke.colour[0], 10);
    EXPECT_EQ(smoke.colour[2], 30);
    EXPECT_EQ(smoke.colourVariation, 100) << "clamped";
    EXPECT_FLOAT_EQ(smoke.initialSize, 0.5f);
    EXPECT_FLOAT_EQ(smoke.gravity, -0.01f);
    EXPECT_EQ(smoke.lifeSpan, 1500);
    EXPECT_FLOAT_EQ(smoke.createRangeSquared, 16.0f);
    EXPECT_EQ(smoke.flags, 4100);
    EXPECT_STREQ(mod_ParticleSystemManager.m_aParticles[1].name, "SECOND");
    EXPECT_EQ(mod_ParticleSystemManager.m_aParticles[1].initialAlpha, 99);
    EXPECT_STREQ(mod_ParticleSystemManager.m_aParticles[2].name, "");
}

TEST_F(Particles, BadLinesOfTheFileAreLoggedAndCannotOverrunTheTable)
{
    std::string text = std::string(600, 'x') + "\n";  // too long: skipped
    text += "  \t \n";                                 // no tokens
    text += ParticleKindLine("A_NAME_MUCH_LONGER_THAN_NINETEEN", {});
    // With the long name as kind 0 this makes 88 usable lines for 83 places, so the last five have
    // nowhere to go.
    for (int kind = 1; kind < MAX_PARTICLES + 5; ++kind)
        text += ParticleKindLine("K" + std::to_string(kind), {});
    gParticleLog.clear();
    EXPECT_EQ(mod_ParticleSystemManager.LoadText(text.c_str()), MAX_PARTICLES);
    // The name is cut to 19 characters.
    EXPECT_EQ(std::string(mod_ParticleSystemManager.m_aParticles[0].name), "A_NAME_MUCH_LONGER_");
    // K82 at index 82 shows that the overlong line and the line without tokens used up no numbers;
    // otherwise the kinds would have slid down.
    EXPECT_STREQ(mod_ParticleSystemManager.m_aParticles[82].name, "K82");
    // The pieces are joined so that a message is found even if it reaches the sink in several
    // calls.
    std::string log;
    for (const std::string& line : gParticleLog)
        log += line;
    EXPECT_NE(log.find("lineLength < 500"), std::string::npos) << log;
    EXPECT_NE(log.find("value != nil"), std::string::npos) << log;
    EXPECT_NE(log.find("type < MAX_PARTICLES"), std::string::npos) << log;
}

TEST_F(Particles, LensDropsCountOnceAndGiveTheCountBack)
{
    // Rain (kind 34) near the camera seeds drops on the lens (kind 40, screen space).
    Load(ParticleFile({{40, ParticleKindLine("LENS", {{14, "255"}, {29, "10000"}, {40, "1024"}})}}));
    // The rain has to be close to the camera to seed a drop; this point is about 1.7 units from
    // it.
    ASSERT_NE(CParticle::AddParticle(34, CVector(1.0f, 1.0f, 1.0f), CVector()), nullptr);
    Step(1);
    EXPECT_EQ(CParticle::LensDropCount(), 1);
    EXPECT_EQ(CParticle::ActiveCount(40), 1);
    Step(1);
    EXPECT_EQ(CParticle::LensDropCount(), 1) << "the target (1 at rest) is reached";
    // Removing by kind bypasses death by age, so it has to lower the lens count itself. A count
    // left too high would keep new drops from appearing.
    CParticle::RemoveParticlesOfKind(40);
    EXPECT_EQ(CParticle::LensDropCount(), 0);
    EXPECT_EQ(CParticle::ActiveCount(40), 0);
    // A drop that dies of age gives its count back too.
    CParticle::RemoveParticlesOfKind(34);
    ASSERT_NE(CParticle::AddParticle(34, CVector(1.0f, 1.0f, 1.0f), CVector(), 0.0f, 0, 0, 0, 30), nullptr);
    Step(1);
    ASSERT_EQ(CParticle::LensDropCount(), 1);
    // Longer than the drop's 10 s life, so the next update frees it on the ageing path.
    ParticleWorld::now += 20000;
    Step(1);
    EXPECT_EQ(CParticle::LensDropCount(), 0);
    EXPECT_EQ(CParticle::ActiveCount(40), 0);
}

// Drops put on the lens directly stop at their limit, count as rain's do and stay off
// while drops are held back.
TEST_F(Particles, LensDropsOnTheScreenStopAtTheirLimit)
{
    Load(ParticleFile({{40, ParticleKindLine("LENS", {{14, "255"}, {29, "10000"}, {40, "1024"}})}}));
    CParticle::SetLensDropSuppression(true);
    // Refused although the lens is empty, so the switch is what stops it and not the limit. It is
    // turned off again before the counting starts.
    EXPECT_FALSE(CParticle::AddLensDropOnScreen(20));
    CParticle::SetLensDropSuppression(false);
    int32_t added = 0;
    // The argument is the limit: of 30 calls the first 20 add a drop and the last 10 return false.
    for (int32_t i = 0; i < 30; ++i)
        added += CParticle::AddLensDropOnScreen(20) ? 1 : 0;
    EXPECT_EQ(added, 20);
    EXPECT_EQ(CParticle::LensDropCount(), 20);
    EXPECT_EQ(CParticle::ActiveCount(40), 20);
    CParticle::RemoveParticlesOfKind(40);
    EXPECT_EQ(CParticle::LensDropCount(), 0);
}

// Falling kinds that find the ground at creation do not fall through it: rain and smoke
// become splashes (on an odd random number) and blood is gone.
TEST_F(Particles, FallingKindsThatKnowTheGroundStopAtIt)
{
    std::vector<std::pair<int, std::string>> kinds;
    for (int kind : {5, 6, 7, 34, 35})
        kinds.push_back({kind, ParticleKindLine("FALLS_" + std::to_string(kind),
                                                {{14, "255"}, {27, "0.05"}, {29, "10000"}, {40, "1"}})});
    Load(ParticleFile(kinds));
    ParticleWorld::ground = 2.0f;
    for (int kind : {5, 6, 7, 34, 35}) {
        SCOPED_TRACE(kind);
        for (int i = 0; i < 10; ++i)
            ASSERT_NE(CParticle::AddParticle(kind, CVector(float(i), 0.0f, 5.0f), CVector()), nullptr);
        // The start at z 1 lies under the ground at 2, so the downward line finds nothing and the
        // particle is refused.
        EXPECT_EQ(CParticle::AddParticle(kind, CVector(0.0f, 0.0f, 1.0f), CVector()), nullptr)
            << "created below the ground";
    }
    // The drop is 3 units. At 0.05 a frame more each frame that takes about 11 frames, so 40 are
    // plenty, yet they last only 0.8 s and the splashes, which live 10 s, are still there to
    // count.
    Step(40);
    for (int kind : {5, 6, 7, 34, 35})
        EXPECT_EQ(CParticle::ActiveCount(kind), 0) << kind;
    const int splashes = CParticle::ActiveCount(36) + CParticle::ActiveCount(38);
    // The draw decides how many splashes appear, so only bounds can be checked. The upper one
    // allows one splash for each of ten particles of three kinds.
    EXPECT_GT(splashes, 0);
    EXPECT_LE(splashes, 30);
}

// A ped at the origin facing north (heading 0 points along +y): of the kind-77 particles,
// those along its heading within 200 burst into eight kind-65 pieces of their colour and
// alpha and are freed; those off the line, too far, or straight above stay.
TEST_F(Particles, ParticlesAlongThePedsHeadingBurstIntoPiecesOfTheirColour)
{
    CPools::Initialise();
    CPed* ped = new CPed(int32_t(PEDTYPE_CIVMALE));
    ASSERT_NE(ped, nullptr);
    ped->m_heading = 0.0f;
    // The angle is measured on the ground plane. The first target is 3 units up at 50 ahead and
    // still bursts, while the third is 3 units to the side at the same distance, 3.4 degrees, and
    // stays. The second is only about 0.2 degrees off.
    struct Case {
        CVector at;
        bool bursts;
    } const cases[] = {
        {{0.0f, 50.0f, 3.0f}, true},     // ahead
        {{0.5f, 150.0f, -4.0f}, true},   // ahead within the cone's 1.5 degrees
        {{3.0f, 50.0f, 0.0f}, false},    // 3.4 degrees off
        {{0.0f, -50.0f, 0.0f}, false},   // behind
        {{0.0f, 205.0f, 0.0f}, false},   // beyond 200
        {{0.0f, 0.0f, 20.0f}, false},    // straight above: no direction
    };
    for (const Case& c : cases) {
        CParticle* target = CParticle::AddParticleEx(PARTICLE_BURST_TARGET, c.at, CVector(), RwRGBA8{200, 10, 20, 180});
        ASSERT_NE(target, nullptr);
        target->m_nAlpha = 90;  // faded: the pieces take the alpha it has now
    }
    const int32_t free = CParticle::FreeCount();

    CParticle::BurstKindInFront(ped, CVector(0.0f, 0.0f, 0.0f));
    // Two of the six targets burst into eight pieces each, leaving 4 and making 16. Their two
    // records return to the pool, so the free count changes by 2 - 16.
    EXPECT_EQ(CParticle::ActiveCount(PARTICLE_BURST_TARGET), 4);
    EXPECT_EQ(CParticle::ActiveCount(PARTICLE_BURST_PIECE), 16);
    EXPECT_EQ(CParticle::FreeCount(), free + 2 - 16);
    // The pieces fly from the burst particles' places, in their colour and alpha, small
    // and short-lived; those left are the ones that did not burst.
    int32_t nearFirst = 0, nearSecond = 0;
    // Walks the kind's active list through m_pNext, only reading, so the links stay valid during
    // the loop.
    for (CParticle* p = mod_ParticleSystemManager.m_aParticles[PARTICLE_BURST_PIECE].activeList; p; p = p->m_pNext) {
        EXPECT_EQ(p->m_Color.red, 200);
        EXPECT_EQ(p->m_Color.green, 10);
        EXPECT_EQ(p->m_Color.blue, 20);
        EXPECT_EQ(p->m_Color.alpha, 90);
        EXPECT_FLOAT_EQ(p->m_fSize, 0.3f);
        EXPECT_EQ(p->m_nTimeWhenWillBeDestroyed, ParticleWorld::now + 200);
        for (float axis : {p->m_vecVelocity.x, p->m_vecVelocity.y, p->m_vecVelocity.z}) {
            EXPECT_GE(axis, -3.0f);
            EXPECT_LT(axis, 3.0f);
        }
        // No update has run since the burst, so the pieces still sit exactly where their target
        // was and can be counted by position.
        nearFirst += (p->m_vecPosition - cases[0].at).Magnitude() < 1e-4f;
        nearSecond += (p->m_vecPosition - cases[1].at).Magnitude() < 1e-4f;
    }
    EXPECT_EQ(nearFirst, 8);
    EXPECT_EQ(nearSecond, 8);
    // Matches the survivors to the table by position. Together with the count of 4 above this
    // shows that the right targets stayed, not just the right number.
    for (CParticle* p = mod_ParticleSystemManager.m_aParticles[PARTICLE_BURST_TARGET].activeList; p; p = p->m_pNext)
        for (const Case& c : cases) {
            if ((p->m_vecPosition - c.at).Magnitude() < 1e-4f) {
                EXPECT_FALSE(c.bursts) << c.at.x << ", " << c.at.y;
            }
        }
    delete ped;
}

}  // namespace
