// The server's peds: a ped of the server's skin stands at its place (on the ground when
// the server leaves the height to us), faces its heading, has its health, is proof
// against everything when invulnerable, replaces the ped of its id and goes with it.

#include <cmath>
#include <string>
#include <vector>

#include "netgame/NetGameServices.h"
#include "netgame/NetWorldPools.h"
#include "streaming/Streaming.h"
#include "tests/peds/PedTestSupport.h"

namespace {

struct ChatOnly : NetGameServices {
    std::vector<std::string> chat;
    void AddChatDebugMessage(const char* text) override { chat.emplace_back(text); }
};

class ServerPedPool : public PedWorld {
protected:
    ServerPedPool() { CStreaming::ms_records[kPedModel].loadState = STREAMSTATE_LOADED; }
    ~ServerPedPool() override
    {
        pool.reset();  // its peds go before the world's check
        CStreaming::ms_records[kPedModel].loadState = STREAMSTATE_NOT_LOADED;
    }

    std::unique_ptr<CNetServerPedPool> pool = std::make_unique<CNetServerPedPool>();
    ChatOnly services;
};

TEST_F(ServerPedPool, APedStandsWhereTheServerSaysWithItsHeadingHealthAndProofs)
{
    struct Case {
        float z;
        float heading;
        float invulnerable;
        bool onGround;
    };
    const Case cases[] = {{-100.0f, 90.0f, 1.0f, true}, {-99.9f, 180.0f, 0.0f, false}, {12.5f, 0.0f, 0.0f, false}};
    for (const Case& c : cases) {
        pool->New(999, kPedModel, 30.0f, 40.0f, c.z, c.heading, 55.0f, c.invulnerable, services);
        CCivilianPed* ped = pool->GetAt(999);
        ASSERT_NE(ped, nullptr) << c.z;
        const float z = c.onGround ? CWorld::FindGroundZFor2DCoord(30.0f, 40.0f) : c.z;
        EXPECT_FLOAT_EQ(ped->GetPosition().z, z) << c.z;
        EXPECT_FLOAT_EQ(ped->GetPosition().x, 30.0f);
        EXPECT_NEAR(ped->m_heading, c.heading * 3.1415927f / 180.0f, 1e-5);
        EXPECT_NEAR(ped->m_targetHeading, ped->m_heading, 1e-6);
        EXPECT_EQ(ped->m_health, 55.0f);
        EXPECT_EQ(ped->m_origin, PED_ORIGIN_SCRIPTED);
        const bool proof = c.invulnerable != 0.0f;
        EXPECT_EQ(bool(ped->m_flags.bit17), proof);
        EXPECT_EQ(bool(ped->m_flags.bit25 && ped->m_flags.bit26 && ped->m_flags.bit27 && ped->m_flags.bit28), proof);
        // Each create replaced the one before: one ped in the pool.
        EXPECT_EQ(CPools::GetPedPool()->GetUsedCount(), pedsBefore + 1);
    }
    pool->Delete(999);
    EXPECT_EQ(pool->GetAt(999), nullptr);
    EXPECT_EQ(CPools::GetPedPool()->GetUsedCount(), pedsBefore);

    pool->New(1000, kPedModel, 0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, services);
    EXPECT_EQ(CPools::GetPedPool()->GetUsedCount(), pedsBefore);
    EXPECT_TRUE(services.chat.empty());
}

}  // namespace
