// The footpath-node search that picks the node to head for when the way to the seek
// point is blocked, on a small made-up graph: four chains from the start node, each
// reached one level less deep than the one before.

#include <gtest/gtest.h>

#include <cmath>

#include "src/peds/CivilianPed.h"
#include "src/world/PathNodes.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// Node indices: the start, then chains A (4 nodes), B (3), C (2) and D (1), linked forwards.
enum : int32_t { kS = 0, kA1 = 1, kA2, kA3, kA4, kB1, kB2, kB3, kC1, kC2, kD1, kNodeCount };

// The seek point lies at (0, 100), 100 from the start; every node but the near one lies
// 150 from it.
const CVector kSeek(0.0f, 100.0f, 0.0f);

void BuildChains(int32_t nearNode)
{
    ThePaths.Init();
    const int32_t links[kNodeCount][4] = {{kA1, kB1, kC1, kD1}, {kA2}, {kA3}, {kA4}, {}, {kB2}, {kB3}, {}, {kC2}, {},
                                          {}};
    const int32_t counts[kNodeCount] = {4, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0};
    int32_t next = 0;
    for (int32_t i = 0; i < kNodeCount; ++i) {
        CPathNode& node = ThePaths.m_nodes[i];
        node = CPathNode{};
        float x = -150.0f + 25.0f * static_cast<float>(i), y = 100.0f - 150.0f;
        if (i == kS)
            x = y = 0.0f;
        else if (i == nearNode)
            x = 0.0f, y = 99.0f;
        else
            y = 100.0f - std::sqrt(150.0f * 150.0f - x * x);
        node.x = static_cast<int16_t>(x * 8.0f);
        node.y = static_cast<int16_t>(y * 8.0f);
        node.firstLink = static_cast<int16_t>(next);
        node.flags = static_cast<uint32_t>(counts[i]);
        for (int32_t l = 0; l < counts[i]; ++l)
            ThePaths.m_linkTargets[next++] = static_cast<uint16_t>(links[i][l]);
    }
    ThePaths.m_numNodes = kNodeCount;
}

}  // namespace

class PedRouteSearch : public PedWorld
{
protected:
    ~PedRouteSearch() override
    {
        delete ped;
        ThePaths.Init();
    }
    CCivilianPed* ped = NewPed(PEDTYPE_CIVMALE, 0.0f, 0.0f);
};

TEST_F(PedRouteSearch, EachLinkOfTheStartIsFollowedOneLevelLessDeep)
{
    const struct {
        const char* what;
        int32_t nearNode;
        int32_t expected;  // -1: nothing found
    } cases[] = {
        {"A, level 1", kA1, kA1}, {"A, level 2", kA2, kA1}, {"A, level 3", kA3, kA1}, {"A, level 4", kA4, -1},
        {"B, level 1", kB1, kB1}, {"B, level 2", kB2, kB1}, {"B, level 3", kB3, -1},  {"C, level 1", kC1, kC1},
        {"C, level 2", kC2, -1},  {"D, level 1", kD1, kD1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BuildChains(c.nearNode);
        const CPathNode* start = &ThePaths.m_nodes[kS];
        ped->m_nextPathNode = nullptr;
        ped->SearchPathNodes(start, start, nullptr, 3, kSeek, CVector(kSeek.x, kSeek.y, 0.0f),
                             CVector(kSeek.x, kSeek.y, 0.0f));
        if (c.expected < 0)
            EXPECT_EQ(ped->m_nextPathNode, nullptr);
        else
            EXPECT_EQ(ped->m_nextPathNode, &ThePaths.m_nodes[c.expected]);
    }
}

TEST_F(PedRouteSearch, ANodeWithoutLinksLeavesTheNextNodeAsItWas)
{
    BuildChains(kA1);
    void* before = &ThePaths.m_nodes[kB2];
    ped->m_nextPathNode = before;
    const CPathNode* end = &ThePaths.m_nodes[kA4];
    ped->SearchPathNodes(end, end, nullptr, 3, kSeek, CVector(0.0f, 200.0f, 0.0f), CVector(0.0f, 200.0f, 0.0f));
    EXPECT_EQ(ped->m_nextPathNode, before);
}
