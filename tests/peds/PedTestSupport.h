/*
 * Gives each test a freshly started ped environment and takes it down again afterwards. The
 * constructor writes the fixture tables and a generated animation package into a temporary data
 * folder, starts the engine and the pools, then brings up the stores, the world, the animations
 * and the peds, and registers one ped model last. The animation groups and that model get their
 * clumps from the same builder, whose frame names match the ones the poses are made for. Tests
 * create peds through one helper, and the destructor compares the pool's count with the one taken
 * at the end of construction before it resets the globals.
 */
#pragma once
// A world for peds: the engine with the animation extension, the pools, an empty world,
// the ped package's animation groups and one ped model whose clump carries the
// animated frames. The ped tables come from the fixture files. Every test deletes the
// peds it made; the fixture puts every global back.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/EventList.h"
#include "src/core/Pools.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/PedModelInfo.h"
#include "src/peds/CivilianPed.h"
#include "src/peds/PedStats.h"
#include "src/peds/PedType.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "src/world/References.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/PedEngine.h"
#include "tests/support/TestFiles.h"
#include "tools/animgen/AnimPackageWriter.h"


class PedWorld : public ::testing::Test
{
protected:
    static constexpr int32_t kPedModel = 7;
    static constexpr int32_t kStatsIndex = 2;  // STD_FEMALE of the fixture

    PedWorld()
    {
        // The data files have to be in place before the initialisers further down run, since those
        // load from them.
        const std::filesystem::path fixtures = std::filesystem::path(GAME_SOURCE_DIR) / "tests" / "peds" / "data";
        data.Write("DATA/PED.DAT", testfiles::ReadFile(fixtures / "PED.DAT"));
        data.Write("DATA/PEDSTATS.DAT", testfiles::ReadFile(fixtures / "PEDSTATS.DAT"));
        const std::vector<uint8_t> package = AnimGen_WritePacked(MovePackage(), true);
        data.Write("ANIM/PED.IFP", package);

        PedEngine_Start();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CTxdStore::Initialise();
        CTxdStore::AddSlot("models");
        CModelInfo::Initialise();
        WorldLists_Initialise();
        CWorld::Initialise();
        CWorld::ResetScanCounters();
        CAnimManager::Initialise();
        // The lambda ignores the group number, so every request gets a new clump with the same two
        // named frames. It is set before the groups are loaded.
        CAnimManager::SetGroupClumpSource([](int32_t) { return PedClump(); });
        CAnimManager::LoadAnimFilesAndGroups();
        CPedStats::Initialise();
        CPed::Initialise();
        World_InstallEventListHooks();
        CEventList::Initialise();
        CTimer::SetTimeInMilliseconds(100000);

        pedModel = CModelInfo::AddPedModel(kPedModel);
        // The name must be that of the slot added to the texture store above.
        pedModel->SetTexDictionary("models");
        pedModel->SetClump(PedClump());
        // Peds built with this model take over its group and stats index; the construction test
        // checks both on the ped.
        pedModel->m_animGroup = 0;
        pedModel->m_pedStats = kStatsIndex;
        pedsBefore = CPools::GetPedPool()->GetUsedCount();
    }
    ~PedWorld() override
    {
        // Three peds made and two deleted leave the count at pedsBefore + 1 and fail the test
        // here. EXPECT rather than ASSERT lets the rest of the teardown run, so the next test
        // still starts from reset globals.
        EXPECT_EQ(CPools::GetPedPool()->GetUsedCount(), pedsBefore) << "a test left peds behind";
        CEventList::Initialise();
        CEventList::SetWorld(CEventListWorld{});
        CWorld::ShutDown();
        // The model's clump is released while the model table and the engine still stand; the
        // table is reset right after, the engine ends last.
        pedModel->DeleteRwObject();
        CModelInfo::Initialise();
        CAnimManager::Shutdown();
        CAnimManager::SetGroupClumpSource(nullptr);
        CAnimManager::SetBlockRemover(nullptr);
        CTxdStore::Shutdown();
        CPedStats::Shutdown();
        // With the file gone first, the ped types cannot be filled from the fixture's table again.
        // The folder still exists at this point because data is a member and outlives the
        // destructor's body.
        std::filesystem::remove(std::filesystem::path(data.Path()) / "DATA" / "PED.DAT");
        CPedType::Initialise();
        CPed::ms_pathServices = CPedPathServices{};
        CPed::RemovePhysicsHooks();
        CTimer::SetTimeInMilliseconds(0);
        rw::Engine::term();
    }

    // The move animations the ped code plays, two stances it leaves and the driver's seat.
    static AnimGenPackage MovePackage()
    {
        AnimGenPackage package;
        package.name = "ped";
        package.animations.push_back(AnimGen_WalkCycle("walk_civi", 1.0f, 1.0f));
        package.animations.push_back(AnimGen_WalkCycle("run_civi", 2.0f, 3.0f));
        package.animations.push_back(AnimGen_WalkCycle("sprint_panic", 2.0f, 4.0f));
        // These names must stay equal to the frame names given in PedClump.
        const std::vector<std::string> body = {"Pelvis", "Spine"};
        package.animations.push_back(AnimGen_Pose("idle_stance", body, 0.0f, 2.0f));
        package.animations.push_back(AnimGen_Pose("idle_tired", body, 0.3f, 2.0f));
        package.animations.push_back(AnimGen_Pose("FIGHTIDLE", body, 0.25f, 1.0f));
        package.animations.push_back(AnimGen_Pose("idle_chat", body, 0.1f, 2.0f));
        package.animations.push_back(AnimGen_Pose("SEAT_idle", body, 0.1f, 2.0f));
        package.animations.push_back(AnimGen_Pose("KO_shot_front", body, 0.2f, 1.0f));
        package.animations.push_back(AnimGen_Pose("KO_shot_face", body, 0.2f, 1.0f));
        package.animations.push_back(AnimGen_Pose("KO_shot_stom", body, 0.2f, 1.0f));
        package.animations.push_back(AnimGen_Pose("KO_skid_back", body, 0.2f, 1.0f));
        package.animations.push_back(AnimGen_Pose("KD_right", body, 0.2f, 1.0f));
        package.animations.push_back(AnimGen_Pose("CAR_rollout_LHS", body, 0.2f, 1.0f));
        package.animations.push_back(AnimGen_Pose("CAR_sit", body, 0.3f, 1.0f));
        return package;
    }

    // The frames the package animates, under a root.
    static rw::Clump* PedClump()
    {
        RpClump* clump = RpClumpCreate();
        RwFrame* root = RwFrameCreate();
        RpClumpSetFrame(clump, root);
        RwFrame* parent = root;
        for (const char* name : {"Pelvis", "Spine"}) {
            RwFrame* frame = RwFrameCreate();
            NodeName_SetName(frame, name);
            RwFrameAddChild(parent, frame);
            // Moving the parent down makes a chain, root to Pelvis to Spine, rather than two
            // children of the root.
            parent = frame;
        }
        return clump;
    }

    // Valid only while the ped's model object is a clump, as it is for this fixture's model; a
    // null object stays null.
    static rw::Clump* ClumpOf(CPed* ped) { return reinterpret_cast<rw::Clump*>(ped->m_rwObject); }

    // The ped is not added to the world, and the test that asks for it has to delete it. The
    // default spot matters: the sector checks look the ped up at 10, 20.
    CCivilianPed* NewPed(int32_t type = PEDTYPE_CIVMALE, float x = 10.0f, float y = 20.0f)
    {
        CCivilianPed* ped = new CCivilianPed(type, kPedModel);
        // A full pool makes new give null, which is passed on; the pool test fills the pool by
        // calling this until it does.
        if (ped)
            ped->SetPosition(CVector(x, y, 1.0f));
        return ped;
    }

    TempDataDir data;
    CPedModelInfo* pedModel = nullptr;
    // Peds in the pool before the test body runs. The pool test also subtracts it from the pool's
    // size to know how many peds still fit.
    int32_t pedsBefore = 0;
};
