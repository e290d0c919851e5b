// Peds in their pool and in the world: construction of every type, the pool's limit and
// handle reuse, and references to deleted peds.

#include <gtest/gtest.h>

#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/peds/tasks/PedTaskSlots.h"
#include "streaming/FileLoader.h"
#include "streaming/FileLoaderLinks.h"
#include "tests/peds/PedTestSupport.h"

namespace {

using PedPool = PedWorld;

TEST_F(PedPool, PedsOfEveryTypeAreBuiltWithTheirRecordAndGoInAndOutOfTheWorld)
{
    for (int32_t type = 0; type < NUM_PEDTYPES; ++type) {
        SCOPED_TRACE(type);
        CCivilianPed* ped = NewPed(type);
        ASSERT_NE(ped, nullptr);
        EXPECT_TRUE(ped->IsPed());
        EXPECT_EQ(ped->m_pedType, type);
        EXPECT_EQ(ped->m_threatMask, CPedType::GetThreats(type));
        EXPECT_EQ(ped->IsPlayer(), type < 4);
        EXPECT_EQ(ped->m_state, PED_STATE_IDLE);
        EXPECT_EQ(ped->m_moveState, PED_MOVE_STILL);
        EXPECT_FLOAT_EQ(ped->m_health, 100.0f);
        EXPECT_FLOAT_EQ(ped->m_mass, 70.0f);
        EXPECT_FLOAT_EQ(ped->m_turnMass, 100.0f);
        EXPECT_TRUE(ped->CEntity::m_flags.pedPhysics);
        EXPECT_TRUE(ped->CEntity::m_flags.recordsCollisions);
        EXPECT_TRUE(ped->m_pedFlags.reactsToEvents && ped->m_pedFlags.a18 && ped->m_pedFlags.a49);
        EXPECT_TRUE(ped->m_pedFlags.canDrown && ped->m_pedFlags.exposedToShots);
        EXPECT_GE(ped->m_reactionDelay, 250u);
        EXPECT_LE(ped->m_reactionDelay, 999u);
        EXPECT_NE(ped->m_voiceVariant, 23);
        EXPECT_EQ(ped->m_boneAim.owner, ped);
        ASSERT_NE(ped->m_taskSlots, nullptr);
        EXPECT_EQ(ped->m_taskSlots->owner, ped);
        // The model's stats and group, and the idle stance on its clump.
        EXPECT_EQ(ped->m_pedStats, CPedStats::Get(kStatsIndex));
        EXPECT_FLOAT_EQ(ped->m_headingRate, 15.0f);
        EXPECT_EQ(ped->m_animGroup, 0);
        ASSERT_NE(ped->m_rwObject, nullptr);
        EXPECT_NE(RpAnimBlendClumpGetAssociation(ClumpOf(ped), 3), nullptr);
        EXPECT_EQ(RpAnimBlendClumpGetData(ClumpOf(ped))->rootOffsetOut, &ped->m_animMoveDelta);
        EXPECT_EQ(ped->m_takesCars, type == PEDTYPE_CRIMINAL);
        // No vehicle model exists here: every wanted car falls back to 415.
        for (int32_t wanted : ped->m_wantedCarModels)
            EXPECT_EQ(wanted, 415);

        EXPECT_FALSE(CPed::IsValidPedPointer(ped));
        CWorld::Add(ped);
        EXPECT_TRUE(CPed::IsValidPedPointer(ped));
        EXPECT_TRUE(IsEntityInItsPool(ped));
        const CSector* sector = CWorld::GetSector(CWorld::GetSectorIndexX(10.0f), CWorld::GetSectorIndexY(20.0f));
        EXPECT_EQ(sector->m_lists[SECTOR_PEDS].CountItem(ped), 1);
        CWorld::Remove(ped);
        EXPECT_EQ(sector->m_lists[SECTOR_PEDS].CountItem(ped), 0);
        EXPECT_FALSE(CPed::IsValidPedPointer(ped));
        CWorld::Add(ped);  // deleting takes it out again
        delete ped;
        EXPECT_EQ(sector->m_lists[SECTOR_PEDS].CountItem(ped), 0);
    }
}

TEST_F(PedPool, ThePoolRefusesThePedAfterTheLastSlotAndOldHandlesStopResolving)
{
    CPedPool* pool = CPools::GetPedPool();
    ASSERT_EQ(pool->GetSize(), kPedPoolSize);
    std::vector<CCivilianPed*> peds;
    while (CCivilianPed* ped = NewPed())
        peds.push_back(ped);
    ASSERT_EQ(static_cast<int32_t>(peds.size()), kPedPoolSize - pedsBefore);
    EXPECT_EQ(pool->GetUsedCount(), kPedPoolSize);

    CCivilianPed* freed = peds[peds.size() / 2];
    const int32_t oldHandle = CPools::GetPedRef(freed);
    ASSERT_EQ(CPools::GetPed(oldHandle), freed);
    delete freed;
    EXPECT_EQ(CPools::GetPed(oldHandle), nullptr);
    CCivilianPed* again = NewPed();
    ASSERT_EQ(again, freed);  // the only free slot, found on the walk's restart
    EXPECT_NE(CPools::GetPedRef(again), oldHandle);
    EXPECT_EQ(CPools::GetPed(oldHandle), nullptr);
    EXPECT_EQ(NewPed(), nullptr);

    for (CCivilianPed* ped : peds)
        delete ped;
}

TEST_F(PedPool, ReferencesToADeletedPedAreClearedAndNeverFollowed)
{
    CCivilianPed* a = NewPed(PEDTYPE_CIVMALE, 10.0f, 20.0f);
    CCivilianPed* b = NewPed(PEDTYPE_CIVFEMALE, 11.0f, 20.0f);
    CCivilianPed* c = NewPed(PEDTYPE_CRIMINAL, 12.0f, 20.0f);
    CCivilianPed* d = NewPed(PEDTYPE_SPECIAL, 13.0f, 20.0f);
    ASSERT_TRUE(a && b && c && d);
    for (CPed* p : {a, b, c, d})
        CWorld::Add(p);

    // a knows b, c, d nearest first; c knows a and one ped outside the world (d is
    // taken out, so c's destructor must not touch d's list).
    a->m_nearbyPeds[0] = b;
    a->m_nearbyPeds[1] = c;
    a->m_nearbyPeds[2] = d;
    a->m_nearbyPedCount = 3;
    c->m_nearbyPeds[0] = a;
    c->m_nearbyPeds[1] = d;
    c->m_nearbyPedCount = 2;
    d->m_nearbyPeds[0] = c;
    d->m_nearbyPedCount = 1;
    CWorld::Remove(d);
    a->SetRef(a->m_leader, static_cast<CPed*>(c));
    b->SetRef(b->m_lookTarget, static_cast<CEntity*>(c));
    CEventList::RegisterEvent(6, EVENT_ENTITY_PED, c, c, 5000);
    const CEvent& event = CEventList::GetEvent(0);
    EXPECT_EQ(event.entityRef, CPools::GetPedRef(c));
    EXPECT_EQ(event.cause, c);

    LogCapture log;  // stale pointers are looked at without a report
    delete c;
    EXPECT_EQ(a->m_leader, nullptr);
    EXPECT_EQ(b->m_lookTarget, nullptr);
    EXPECT_EQ(event.cause, nullptr);
    EXPECT_EQ(a->m_nearbyPedCount, 2);
    EXPECT_EQ(a->m_nearbyPeds[0], b);
    EXPECT_EQ(a->m_nearbyPeds[1], d);
    EXPECT_EQ(a->m_nearbyPeds[2], nullptr);
    EXPECT_EQ(d->m_nearbyPedCount, 1);  // not in the world: left alone
    EXPECT_FALSE(CPed::IsValidPedPointer(c));
    delete d;  // its nearby list still names c
    d = nullptr;
    EXPECT_FALSE(log.Contains("ASSERT FAILED")) << log.All();

    // Replacing a ref slot forgets the old registration: deleting a later leaves b's
    // slot pointing at d untouched.
    CCivilianPed* e = NewPed();
    b->SetRef(b->m_lookTarget, static_cast<CEntity*>(a));
    b->SetRef(b->m_lookTarget, static_cast<CEntity*>(e));
    delete a;
    EXPECT_EQ(b->m_lookTarget, e);
    delete b;
    delete e;
}

}  // namespace

namespace {

// The object-type loader's ped lines name a type and a stats record: with the link in
// place both become numbers on the model, unknown names the out-of-table type and stats 0.
class PedModelLines : public PedWorld
{
protected:
    ~PedModelLines() override { FileLoader_ResetLinks(); }
};

TEST_F(PedModelLines, TypeAndStatsNamesBecomeNumbersOnThePedModel)
{
    PedData_InstallFileLoaderLink();
    PedData_InstallFileLoaderLink();  // a second call keeps one link
    data.Write("DATA/MAPS/peds.ide", "peds\n"
                                     "91 walker generic COP STD_FEMALE man 0 0 ped 1 2\n"
                                     "92 stranger generic MARTIAN NOBODY man 0 0 ped 1 2\n"
                                     "end\n");
    LogCapture log;
    CFileLoader::LoadObjectTypes("DATA\\MAPS\\PEDS.IDE");
    struct Case
    {
        int32_t id;
        uint32_t type;
        uint32_t stats;
    };
    for (const Case c : {Case{91, PEDTYPE_CIVMALE, 2}, Case{92, NUM_PEDTYPES, 0}}) {
        SCOPED_TRACE(c.id);
        CBaseModelInfo* info = CModelInfo::GetModelInfo(c.id);
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->m_type, MITYPE_PED);
        auto* ped = static_cast<CPedModelInfo*>(info);
        EXPECT_EQ(ped->m_pedType, c.type);
        EXPECT_EQ(ped->m_pedStats, c.stats);
        EXPECT_EQ(ped->m_animGroup, 0u);  // the loader's own part still runs
        EXPECT_EQ(ped->m_lineBytes[1], 2);
    }
    EXPECT_TRUE(log.Contains("[Error]: Unknown ped type, Pedtype"));
}

}  // namespace
