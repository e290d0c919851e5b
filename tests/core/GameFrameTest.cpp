// The game's stages, its per-frame process, the settings JSON and the 2D pass's
// overlay arithmetic, checked through the step observer and the settings they change.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "netgame/NetGame.h"
#include "netgame/VoiceChat.h"
#include "streaming/CdStream.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/core/Pad.h"
#include "src/core/Clock.h"
#include "src/core/DebugLog.h"
#include "src/core/EventList.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/Game.h"
#include "src/core/GameSettings.h"
#include "src/core/GameSteps.h"
#include "src/core/IniFile.h"
#include "src/core/LoadingScreen.h"
#include "src/core/PlayerInfo.h"
#include "src/core/RenderOptions.h"
#include "src/touch/TouchLayout.h"
#include "src/core/Timer.h"
#include "src/renderer/DebugMenu.h"
#include "src/peds/Ped.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PedDamage.h"
#include "src/peds/Weapon.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/core/Pools.h"
#include "src/world/Object.h"
#include "src/world/References.h"
#include "src/world/World.h"
#include "src/world/Building.h"
#include "src/world/Zones.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/Collision.h"
#include "streaming/ColModel.h"
#include "src/renderer/Weather.h"
#include "src/skel/apple/MainThread.h"
#include "src/voice/VoiceChatClient.h"
#include "tests/core/GameStartUpCleanup.h"
#include "tests/core/PlayerServicesTestSupport.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

double gFrameNowMs = 0.0;
double FrameNow() { return gFrameNowMs; }

std::vector<std::string> gFrameLog;
void CaptureFrameLog(const char* text) { gFrameLog.emplace_back(text); }

struct RecordedStep {
    std::string name;
    std::string detail;
};

struct RecordedStandIn {
    std::string name;
    std::string detail;
    size_t stepsBefore;
};

// The stand-ins passed by the game's stages, in order: none are left.
const std::vector<std::string> kStartUpStandIns = {};

class GameFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gFrameNowMs = 5000.0;
        CTimer::SetTimeSource(FrameNow);
        CTimer::Initialise();
        CTimer::Update();
        GameSteps_SetObserver(Record, this);
        GameSteps_SetStandInObserver(RecordStandIn, this);
        gFrameLog.clear();
        DebugLog_SetSink(CaptureFrameLog);
        scale_ = RenderOptions::resolutionScale;
        maxFps_ = SkelGlobals.maxFps;
        pedRange_ = RenderOptions::pedRange;
        vehicleRange_ = RenderOptions::vehicleRange;
        netGame_ = pNetGame;
        appHome_.emplace("gameframe");
        ASSERT_FALSE(appHome_->Path().empty());
    }
    void TearDown() override
    {
        ReleaseGameStartUp();
        if (termEngine_)
            rw::Engine::term();  // after the game's stores let go of what they made with it
        GameSteps_SetObserver(nullptr, nullptr);
        GameSteps_SetStandInObserver(nullptr, nullptr);
        DebugLog_SetSink(nullptr);
        CTimer::SetUserPause(false);
        CTimer::SetCodePause(false);
        CTimer::SetTimeSource(nullptr);
        GameSettings::Reset();
        Weather_Init();
        CClock::Initialise(1000);
        RenderOptions::resolutionScale = scale_;
        RenderOptions::pedRange = pedRange_;
        RenderOptions::vehicleRange = vehicleRange_;
        SkelGlobals.maxFps = maxFps_;
        if (pNetGame && pNetGame != netGame_)
            delete pNetGame;
        appHome_.reset();
    }

    static void Record(GameStep step, const char* detail, void* context)
    {
        auto* self = static_cast<GameFrame*>(context);
        self->steps_.push_back({GameStep_Name(step), detail ? detail : ""});
        if (self->onStep_)
            self->onStep_(GameStep_Name(step));
        // Lets a test make a step take time, as a slow streaming update would.
        for (const auto& [name, ms] : self->stepCosts_)
            if (name == GameStep_Name(step))
                gFrameNowMs += ms;
    }

    // Stand-ins go to a list of their own; each notes how many steps ran before it.
    static void RecordStandIn(GameStandIn standIn, const char* detail, void* context)
    {
        auto* self = static_cast<GameFrame*>(context);
        self->standIns_.push_back({GameStandIn_Name(standIn), detail ? detail : "", self->steps_.size()});
        for (const auto& [name, ms] : self->stepCosts_)
            if (name == GameStandIn_Name(standIn))
                gFrameNowMs += ms;
    }
    bool termEngine_ = false;  // a test started the engine
    std::vector<std::string> StandIns() const
    {
        std::vector<std::string> names;
        for (const RecordedStandIn& r : standIns_)
            names.push_back(r.name);
        return names;
    }
    bool HasStandIn(const std::string& name) const
    {
        const auto names = StandIns();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    std::string StandInDetail(const std::string& name) const
    {
        for (const RecordedStandIn& r : standIns_)
            if (r.name == name)
                return r.detail;
        return "<none>";
    }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const RecordedStep& r : steps_)
            names.push_back(r.name);
        return names;
    }
    bool Has(const std::string& name) const
    {
        const auto names = Names();
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Index of the first step named name, or -1.
    int IndexOf(const std::string& name) const
    {
        const auto names = Names();
        const auto it = std::find(names.begin(), names.end(), name);
        return it == names.end() ? -1 : static_cast<int>(it - names.begin());
    }
    std::string Detail(const std::string& name) const
    {
        for (const RecordedStep& r : steps_)
            if (r.name == name)
                return r.detail;
        return "<none>";
    }
    static bool Logged(const std::string& part)
    {
        for (const auto& line : gFrameLog)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    std::vector<RecordedStep> steps_;
    std::vector<RecordedStandIn> standIns_;
    std::vector<std::pair<std::string, double>> stepCosts_;
    // Runs as each step starts (a test's own world between two steps).
    std::function<void(const std::string&)> onStep_;

private:
    float scale_ = 1.0f, pedRange_ = 0.6f, vehicleRange_ = 0.6f;
    int32_t maxFps_ = 30;
    CNetGame* netGame_ = nullptr;
    std::optional<TempAppHome> appHome_;
};

// A stand-in is never seen as a step: it reports to its own list, and says which
// subsystem will fill it.
TEST_F(GameFrame, AStandInReportsOnlyToItsOwnListAndNamesItsSubsystem)
{
    for (uint16_t i = 0; i < static_cast<uint16_t>(GameStandIn::Count); ++i) {
        const auto standIn = static_cast<GameStandIn>(i);
        EXPECT_STRNE(GameStandIn_Name(standIn), "?");
        EXPECT_GT(std::string(GameStandIn_Filler(standIn)).size(), 2u) << GameStandIn_Name(standIn);
    }
    // The first stand-in, or, while the list is empty, the number past its end.
    const auto first = static_cast<GameStandIn>(0);
    GameSteps_StandIn(first, "x");
    EXPECT_TRUE(steps_.empty());
    EXPECT_EQ(StandIns(), std::vector<std::string>{GameStandIn_Name(first)});
    EXPECT_EQ(StandInDetail(GameStandIn_Name(first)), "x");
    EXPECT_STREQ(GameStandIn_Name(GameStandIn::Count), "?");
    EXPECT_STREQ(GameStandIn_Filler(GameStandIn::Count), "?");
}

// Each stage opens with its loading screen, in this order, and the last report closes
// the app's loading screen after the net game exists.
TEST_F(GameFrame, StagesRunInOrderEachBehindItsLoadingScreen)
{
    RenderOptions::pedRange = 0.6f;
    RenderOptions::vehicleRange = 0.6f;
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);

    std::vector<std::string> screens;
    for (const RecordedStep& r : steps_)
        if (r.name == "LoadingScreen_Show")
            screens.push_back(r.detail);
    const std::vector<std::string> expected = {
        "Loading generic textures", "Loading particles",    "Setup game variables",    "Add Particles",
        "Setup paths",              "Setup water",          "Setup streaming",         "Load animations",
        "Find big buildings",       "Setup game variables", "Setup game variables",    "Setup game variables",
        "Position dynamic objects", "Initialise vehicle paths", "Load scene"};
    EXPECT_EQ(screens, expected);
    // One report per stage, from 1/95; the last one, 2.0, ends loading.
    std::vector<std::string> progress;
    for (const RecordedStep& r : steps_)
        if (r.name == "OnLoadingProgress")
            progress.push_back(r.detail);
    ASSERT_EQ(progress.size(), expected.size() + 1);
    EXPECT_EQ(progress[0], "0.0105");
    EXPECT_EQ(progress[1], "0.0211");
    EXPECT_EQ(progress.back(), "2.0");
    EXPECT_FLOAT_EQ(LoadingScreen_GetProgress(), static_cast<float>(expected.size()));
    EXPECT_LT(IndexOf("LoadingScreen_ResetProgress"), IndexOf("LoadingScreen_Show"));

    // Before the first stage: pools, then the draw distance.
    EXPECT_LT(IndexOf("CPools_Initialise"), IndexOf("Game_ApplyDrawDistance"));
    EXPECT_LT(IndexOf("Game_ApplyDrawDistance"), IndexOf("LoadingScreen_Show"));
    EXPECT_EQ(Game_PedRanges[0], 15);
    EXPECT_EQ(Game_PedRanges[1], 24);
    EXPECT_EQ(Game_VehicleRange, 7);
    EXPECT_EQ(CGame::currLevel, 1);
    EXPECT_EQ(CGame::currArea, 0);
    EXPECT_STREQ(CGame::aLevelFile, "DATA\\CONFIG.DAT");
    EXPECT_EQ(Detail("CFileLoader_LoadLevel"), "DATA\\CONFIG.DAT");

    // The weather starts in the first "Setup game variables"; the clock in the last.
    const int weather = IndexOf("Weather_Init");
    EXPECT_GT(weather, IndexOf("CCamera_Init"));
    EXPECT_LT(weather, IndexOf("CWorld_ResetScanCounters"));
    EXPECT_GT(IndexOf("CClock_Initialise"), IndexOf("ChatLog_ResetState"));
    EXPECT_LT(IndexOf("CClock_Initialise"), IndexOf("CClouds_Initialise"));
    EXPECT_EQ(CClock::GetMsPerGameMinute(), 1000u);

    // What is not built yet only reports itself, to the stand-ins' own list; the list
    // shrinks as the subsystems land.
    EXPECT_EQ(StandIns(), kStartUpStandIns);

    const auto names = Names();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[names.size() - 2], "CNetGame_Create");
    // The car generators are emptied before the level's scene files bring theirs; the
    // tracked helicopters are reset once, before the net game; the planes' models load
    // after the vehicle paths.
    EXPECT_LT(IndexOf("CarGenerators_Initialise"), IndexOf("CFileLoader_LoadLevel"));
    EXPECT_EQ(names[names.size() - 3], "CHeli_ResetTrackedHelis");
    EXPECT_GT(IndexOf("CPlane_InitPlanes"), IndexOf("InitRouteNodes"));
    EXPECT_EQ(names.back(), "OnLoadingProgress");
    EXPECT_EQ(steps_.back().detail, "2.0");
}

// Everything up to the streaming update runs while paused; nothing after it does.
// Shots reach peds and vehicles and the player ped keeps its weapon record from the
// game's start-up; termination takes those answers out again.
TEST_F(GameFrame, ThePlayerPedsWeaponAnswersLastFromStartUpToTermination)
{
    ASSERT_EQ(CWeapon::ms_services.pedApplyDamage, nullptr);
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    EXPECT_NE(CWeapon::ms_services.localPlayerPed, nullptr);
    EXPECT_NE(CWeapon::ms_services.pedApplyDamage, nullptr);
    EXPECT_NE(CWeapon::ms_services.vehicleApplyWeaponDamage, nullptr);
    EXPECT_NE(CPed::ms_playerWeaponServices.extraWeaponAtomic, nullptr);
    EXPECT_NE(CPed::ms_aimServices.playerStickHeading, nullptr);
    EXPECT_NE(PedDamageServices_Get().playerResetDone, nullptr);
    EXPECT_GT(IndexOf("CNetGame_Create"), IndexOf("Weapons_Initialise"));

    Game_Terminate();
    EXPECT_EQ(CWeapon::ms_services.localPlayerPed, nullptr);
    EXPECT_EQ(CWeapon::ms_services.pedApplyDamage, nullptr);
    EXPECT_EQ(CWeapon::ms_services.vehicleApplyWeaponDamage, nullptr);
    EXPECT_EQ(CPed::ms_playerWeaponServices.extraWeaponAtomic, nullptr);
    EXPECT_EQ(CPed::ms_aimServices.playerStickHeading, nullptr);
    EXPECT_EQ(PedDamageServices_Get().playerResetDone, nullptr);
}

TEST_F(GameFrame, APausedFrameKeepsInputNetAndStreamingButStopsTheWorld)
{
    CPools::Initialise();  // the frame walks the pools, whichever test runs first
    CGame::Process();
    const std::vector<std::string> head = {"ChatInput_Process",   "CNetTextDrawPool_ProcessTouches",
                                           "TouchEventBar_Process", "ChatLog_ProcessTouch",
                                           "TouchLayout_Process", "InstanceGrid_Update",   "CPad_UpdatePads",
                                           "CSkyDome_UpdateStarfield", "CNetGame_Process", "WorldFocus_Update",
                                           "CStreaming_Update",   "Weather_ResetWindSources"};
    const auto names = Names();
    ASSERT_GT(names.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + head.size()), head);
    // The clock, then the weather, then the texture database; the day and night balance,
    // then the traffic and the vehicle AI's periodic work last.
    EXPECT_LT(IndexOf("CClock_Update"), IndexOf("Weather_Update"));
    EXPECT_LT(IndexOf("Weather_Update"), IndexOf("TextureDatabaseRuntime_Update"));
    EXPECT_LT(IndexOf("Fires_Update"), IndexOf("Weapons_Update"));
    EXPECT_LT(IndexOf("CustomPipelines_UpdateDayNightBalance"), IndexOf("TrafficGeneration_Step"));
    // The coronas fade after the camera has moved; the shadows age after the day and night balance.
    EXPECT_LT(IndexOf("CCamera_Update"), IndexOf("CCoronas_Update"));
    EXPECT_LT(IndexOf("CCoronas_Update"), IndexOf("CustomPipelines_UpdateDayNightBalance"));
    EXPECT_LT(IndexOf("CustomPipelines_UpdateDayNightBalance"), IndexOf("CShadows_UpdateStaticShadows"));
    EXPECT_LT(IndexOf("CShadows_UpdateStaticShadows"), IndexOf("CShadows_UpdatePermanentShadows"));
    EXPECT_EQ(names.back(), "VehicleAi_PeriodicUpdate");
    // Helicopters and planes with the frame's other early updates; the car generators
    // before the world moves.
    EXPECT_LT(IndexOf("CHeli_UpdateHelis"), IndexOf("CPlane_UpdatePlanes"));
    EXPECT_LT(IndexOf("CPlane_UpdatePlanes"), IndexOf("CSkidmarks_Update"));
    EXPECT_LT(IndexOf("Weapons_Update"), IndexOf("CarGenerators_Process"));
    EXPECT_LT(IndexOf("CarGenerators_Process"), IndexOf("CWorld_Process"));
    EXPECT_TRUE(StandIns().empty()) << "every step of the game process is built";

    for (auto pause : {&CTimer::SetUserPause, &CTimer::SetCodePause}) {
        steps_.clear();
        standIns_.clear();
        for (int i = 0; i < 4; ++i)
            AddWindSource(1, 0.0f, 0.0f, 0.0f);
        ASSERT_EQ(Weather_GetWindSourceCount(), 4);
        pause(true);
        CGame::Process();
        pause(false);
        EXPECT_EQ(Names(), head);
        EXPECT_TRUE(StandIns().empty());
        EXPECT_EQ(Weather_GetWindSourceCount(), 0);
    }
}

// Pedestrians are added only when streaming took under 3 ms; traffic is generated
// only when the population update took at most 1 ms.
TEST_F(GameFrame, PopulationAndTrafficRunOnlyWithinTheirBudgets)
{
    struct Case {
        double streamingMs, populationMs;
        const char* addsPeds;
        bool traffic;
    } cases[] = {
        {0, 0, "1", true}, {2, 1, "1", true}, {2, 2, "1", false}, {3, 0, "0", false}, {1, 0, "1", true},
    };
    CPools::Initialise();  // the frame walks the pools, whichever test runs first
    for (const Case& c : cases) {
        CTimer::Update();
        steps_.clear();
        standIns_.clear();
        stepCosts_ = {{"CStreaming_Update", c.streamingMs}, {"CPopulation_Update", c.populationMs}};
        CGame::Process();
        EXPECT_EQ(Detail("CPopulation_Update"), c.addsPeds) << c.streamingMs << " " << c.populationMs;
        EXPECT_EQ(Has("TrafficGeneration_Step"), c.traffic) << c.streamingMs << " " << c.populationMs;
        EXPECT_EQ(Names().back(), "VehicleAi_PeriodicUpdate");
    }
}

// One unpaused frame of the game process, ms of game time after the last.
void ProcessFrameAfter(double ms)
{
    gFrameNowMs += ms;
    CTimer::Update();
    CGame::Process();
}

// The debug menu's player position is where the player stood at the end of start-up;
// with "UPDATE PLAYER COORD" set, the next unpaused frame moves the player there once.
TEST_F(GameFrame, TheDebugMenusPlayerCoordinatesMoveThePlayerOnceOnTheNextUnpausedFrame)
{
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    CPed* ped = GetLocalPlayerPed();
    ASSERT_NE(ped, nullptr);
    EXPECT_FLOAT_EQ(gPlayerCoordOverride.x, ped->GetPosition().x);
    EXPECT_FLOAT_EQ(gPlayerCoordOverride.y, ped->GetPosition().y);
    const int32_t x = DebugMenu_FindEntry(&gDebugMenu, "X PLAYER COORD");
    const int32_t update = DebugMenu_FindEntry(&gDebugMenu, "UPDATE PLAYER COORD");
    ASSERT_GE(x, 0);
    ASSERT_GE(update, 0);
    const int32_t selected = gDebugMenu.selected;
    gDebugMenu.selected = x;
    DebugMenu_Increment(&gDebugMenu);
    gDebugMenu.selected = update;
    DebugMenu_Increment(&gDebugMenu);
    gDebugMenu.selected = selected;
    const float targetX = gPlayerCoordOverride.x;
    EXPECT_FLOAT_EQ(targetX, ped->GetPosition().x + 10.0f);

    CTimer::SetUserPause(true);
    ProcessFrameAfter(20.0);
    CTimer::SetUserPause(false);
    EXPECT_EQ(gPlayerCoordOverride.update, 1) << "a paused frame waits";
    ProcessFrameAfter(20.0);
    EXPECT_EQ(gPlayerCoordOverride.update, 0);
    EXPECT_NEAR(ped->GetPosition().x, targetX, 0.5f);
    EXPECT_NEAR(ped->GetPosition().y, gPlayerCoordOverride.y, 0.5f);
}

// The game's stages clear the event board; each frame then lets events go when their
// time is up (a shot at the second frame), so a full board takes new events again.
TEST_F(GameFrame, TheFramesEventBoardLetsEventsGoAndTakesNewOnes)
{
    CEventList::RegisterEventAtPosition(7, 100000, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    EXPECT_EQ(CEventList::GetEvent(0).type, 0);

    for (int i = 0; i < kEventListSize + 1; ++i)
        CEventList::RegisterEventAtPosition(7, 100, static_cast<float>(i), 0.0f, 0.0f);
    EXPECT_EQ(CEventList::GetEvent(kEventListSize - 1).x, static_cast<float>(kEventListSize - 1));
    for (int i = 0; i < 3; ++i)
        ProcessFrameAfter(50.0);
    for (int i = 0; i < kEventListSize; ++i)
        EXPECT_EQ(CEventList::GetEvent(i).type, 0) << i;
    CEventList::RegisterEventAtPosition(7, 100, 99.0f, 0.0f, 0.0f);
    EXPECT_EQ(CEventList::GetEvent(0).x, 99.0f);

    CEventList::RegisterEventAtPosition(4, 100000, 5.0f, 5.0f, 5.0f);
    ProcessFrameAfter(20.0);
    int32_t shot = -1;
    EXPECT_TRUE(CEventList::FindClosestEvent(4, 5.0f, 5.0f, 5.0f, &shot));
    ProcessFrameAfter(20.0);
    EXPECT_FALSE(CEventList::FindClosestEvent(4, 5.0f, 5.0f, 5.0f, &shot));
}

// Start-up makes the eight built-in car parts with their built-in shapes: the doors,
// bonnets and wheels that fly off damaged cars are made of them.
TEST_F(GameFrame, StartUpMakesTheBuiltInCarPartsWithTheirShapes)
{
    ASSERT_EQ(InitialiseOnceWithSettings(R"({"res":100})"), 1);
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    const CColModel* shapes[kNumBuiltinModels] = {
        &CBuiltinColModels::door,   &CBuiltinColModels::bumper, &CBuiltinColModels::panel,
        &CBuiltinColModels::bonnet, &CBuiltinColModels::boot,   &CBuiltinColModels::wheel,
        &CBuiltinColModels::bodyPartA, &CBuiltinColModels::bodyPartB};
    for (int32_t i = 0; i < kNumBuiltinModels; ++i) {
        const CBaseModelInfo* info = CModelInfo::GetModelInfo(kFirstBuiltinModel + i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_EQ(info->m_type, MITYPE_SIMPLE) << i;
        EXPECT_EQ(info->m_colModel, shapes[i]) << i;
    }
    EXPECT_FLOAT_EQ(CBuiltinColModels::door.boundingSphere.radius, 1.5f);
    EXPECT_LT(IndexOf("TempColModels_Initialise"), IndexOf("LoadSurfaceTable"));
    EXPECT_LT(IndexOf("ModelIndices_Reset"), IndexOf("CModelInfo_Initialise"));
    EXPECT_LT(IndexOf("CModelInfo_Initialise"), IndexOf("CFileLoader_LoadLevel"));
}

// The world's part of the frame ends with the focus player's rules: the money on show
// steps towards the money frame by frame, and stands still while the game is paused.
TEST_F(GameFrame, TheWorldsFrameRunsTheFocusPlayersRules)
{
    PlayerStateGuard guard;
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    CPlayerInfo& info = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    info.money = 500;
    info.displayedMoney = 0;
    ProcessFrameAfter(20.0);
    EXPECT_EQ(info.displayedMoney, 42);
    CTimer::SetUserPause(true);
    ProcessFrameAfter(20.0);
    CTimer::SetUserPause(false);
    EXPECT_EQ(info.displayedMoney, 42);
    ProcessFrameAfter(20.0);
    EXPECT_EQ(info.displayedMoney, 84);
}

// Attaching the local ped lets go of every pointer still held to it and holds it from
// the focus record once, however often it runs.
TEST_F(GameFrame, AttachingTheLocalPedClearsOldPointersAndHoldsItOnce)
{
    PlayerStateGuard guard;
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    PlayerPed_InstallPlayerServices(true);  // the settings' start-up installs them
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
    ASSERT_NE(ped, nullptr);
    ASSERT_EQ(GetLocalPlayerPed(), ped);
    CEntity* stray = ped;
    ped->RegisterReference(&stray);
    const int32_t free = CReferences::GetFreeCount();
    CPlayerInfo::AttachLocalPed();
    CPlayerInfo::AttachLocalPed();
    EXPECT_EQ(stray, nullptr);
    EXPECT_EQ(CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped, ped);
    EXPECT_EQ(CReferences::GetFreeCount(), free + 1);
    CWorld::Remove(ped);
    delete ped;
    EXPECT_EQ(GetLocalPlayerPed(), nullptr);
}

// The frame's step for the objects players carry reaches the local player's ped: with no
// model to hang them on, its objects go to the origin.
TEST_F(GameFrame, TheFramesAttachedObjectsStepMovesTheLocalPlayersObjects)
{
    PlayerStateGuard guard;
    // The object's frame needs the engine (its own null device here); it ends after the
    // game's stores let go of what they made with it.
    if (rw::Engine::state() == rw::ENGINE_DEAD) {
        termEngine_ = true;
        ASSERT_TRUE(rw::Engine::init(nullptr, 0));
        ASSERT_TRUE(rw::Engine::open(nullptr));
        ASSERT_TRUE(rw::Engine::start());
    }
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(CPlayerInfo::FocusPlayer);
    ASSERT_NE(ped, nullptr);
    rw::Atomic* atomic = rw::Atomic::create();
    ASSERT_NE(atomic, nullptr);
    atomic->setFrame(rw::Frame::create());
    CObject* object = new CObject();
    object->SetRwObject(reinterpret_cast<rw::Object*>(atomic));
    object->Teleport(CVector(5.0f, 6.0f, 7.0f));
    CWorld::Add(object);
    ped->m_attachedObjects[0] = {6, {}, {}, {1, 1, 1}, {}, object};
    CWorld::UpdatePlayersAttachedObjects();
    EXPECT_EQ(object->GetPosition().x, 0.0f);
    EXPECT_EQ(object->GetPosition().z, 0.0f);
    CWorld::Remove(ped);
    delete ped;  // deletes the objects it holds
}

// The game's camera answers the pad: the look axes take the inner dead zone only in the
// player-aimed modes while the camera option is on.
TEST_F(GameFrame, TheLookAxesFollowTheGamesCameraMode)
{
    PlayerPed_InstallPlayerServices(true);
    CPad& pad = *CPad::GetPad(0);
    const int16_t look = pad.currentState.channels[2];  // the look stick's x
    const uint16_t mode = gCamera.ActiveCam().mode;
    const bool option = gbPlayerCameraOption;
    pad.currentState.channels[2] = 50;
    struct Case {
        uint16_t mode;
        bool option;
        int16_t axis;
    };
    for (const Case& c : {Case{4, true, 79}, Case{46, true, 79}, Case{4, false, 0}, Case{1, true, 0}}) {
        gCamera.ActiveCam().mode = c.mode;
        gbPlayerCameraOption = c.option;
        EXPECT_EQ(pad.GetLookAxisX(), c.axis) << c.mode << " " << c.option;
    }
    pad.currentState.channels[2] = look;
    gCamera.ActiveCam().mode = mode;
    gbPlayerCameraOption = option;
}

// A pointer overwritten without letting go of its entity is let go by the world's frame.
TEST_F(GameFrame, TheWorldsFrameLetsGoOfStaleReferences)
{
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    // The first frame takes its own references to the start-up's ped (the camera's and the
    // player's rules follow it).
    ProcessFrameAfter(20.0);
    const int32_t free = CReferences::GetFreeCount();
    CObject* object = new CObject();
    ASSERT_NE(object, nullptr);
    CEntity* holder = object;
    object->RegisterReference(&holder);
    ASSERT_EQ(CReferences::GetFreeCount(), free - 1);
    holder = nullptr;
    ASSERT_EQ(CTimer::GetFrameCounter() & 64, 0u);
    ProcessFrameAfter(20.0);
    EXPECT_EQ(CReferences::GetFreeCount(), free);
    delete object;
}

struct SettingsCase {
    const char* json;
    float scale;
    float drawDistance;
    int fps;
    const char* logged;  // a line that names what was ignored, or null
};

// Each key is read on its own: what is missing, mistyped or out of range keeps its
// value and is named in the log; the rest applies.
TEST_F(GameFrame, SettingsJsonAppliesWhatIsUsableAndNamesWhatIsNot)
{
    const char* full = R"({"res":75,"water":2,"refl":1,"shad":3,"dd":1,"fps":45,"ssaa":0,"carcontrols":1,)"
                       R"("effect":1,"camSensX":1.5,"camSensY":0.5})";
    const SettingsCase cases[] = {
        {full, 0.75f, 0.7f, 45, nullptr},
        {R"({"res":100,"ssaa":1,"dd":0,"fps":30})", 1.25f, 0.5f, 30, "\"water\" missing"},
        {R"({"res":75.9,"dd":3.2,"fps":60.5})", 0.75f, 1.1f, 60, nullptr},       // numbers truncate
        {R"({"res":true,"dd":2,"fps":"60"})", 1.0f, 0.9f, 40, "\"res\" is not a number"},
        {R"({"res":5000,"dd":4,"fps":0})", 1.0f, 0.9f, 40, "\"dd\" out of range"},
        {R"({"res":50,"dd":-1,"fps":-3})", 0.5f, 0.9f, 40, "\"fps\" out of range"},
        {R"({"res":1e300,"dd":1e300,"fps":1e300})", 1.0f, 0.9f, 40, "\"res\" out of range"},
        {R"({"res":75,"dd":1)", 1.0f, 0.9f, 40, "not a JSON object"},               // cut short
        {R"([1,2,3])", 1.0f, 0.9f, 40, "not a JSON object"},
        {"", 1.0f, 0.9f, 40, "not a JSON object"},
    };
    for (const SettingsCase& c : cases) {
        RenderOptions::resolutionScale = 1.0f;
        GameSettings::Reset();
        SkelGlobals.maxFps = 40;
        gFrameLog.clear();
        ApplyGameSettingsText(c.json);
        EXPECT_FLOAT_EQ(RenderOptions::resolutionScale, c.scale) << c.json;
        EXPECT_FLOAT_EQ(GameSettings::drawDistanceFactor, c.drawDistance) << c.json;
        EXPECT_EQ(SkelGlobals.maxFps, c.fps) << c.json;
        if (c.logged) {
            EXPECT_TRUE(Logged(c.logged)) << c.json;
        }
    }

    // The full object reaches every setting, and the applied values are logged.
    GameSettings::Reset();
    gFrameLog.clear();
    ASSERT_TRUE(ApplyGameSettingsText(full));
    EXPECT_EQ(GameSettings::waterQuality, 2);
    EXPECT_EQ(GameSettings::reflectionQuality, 1);
    EXPECT_EQ(GameSettings::shadowQuality, 3);
    EXPECT_EQ(GameSettings::screenEffect, 1);
    EXPECT_TRUE(GameSettings::carControlMode);
    EXPECT_EQ(gTouchSteeringMode, 1);
    EXPECT_FLOAT_EQ(GameSettings::camSensX, 1.5f);
    EXPECT_FLOAT_EQ(GameSettings::camSensY, 0.5f);
    EXPECT_TRUE(Logged("[Debug]: apply settings 75 2 1 3 1 45 0\n"));
    // The water's targets follow "refl" (1: none, the distortion texture released).
    EXPECT_EQ(Detail("CWaterLevel_LoadDuDvTexture"), "release");
    EXPECT_LT(IndexOf("CWaterLevel_LoadDuDvTexture"), IndexOf("CameraSize"));
    EXPECT_LT(IndexOf("ShadowMapTarget_Release"), IndexOf("CameraSize"));
    EXPECT_LT(IndexOf("ReflectionTarget_Release"), IndexOf("CameraSize"));

    // Absent aiming keys keep the earlier values.
    ASSERT_TRUE(ApplyGameSettingsText(R"({"aimCamSensX":2.5,"aimCamSensY":0.25})"));
    ASSERT_TRUE(ApplyGameSettingsText(R"({"res":100})"));
    EXPECT_FLOAT_EQ(GameSettings::aimCamSensX, 2.5f);
    EXPECT_FLOAT_EQ(GameSettings::aimCamSensY, 0.25f);

    ASSERT_TRUE(ApplyGameSettingsText(R"({"carcontrols":0})"));
    EXPECT_EQ(gTouchSteeringMode, 0);

    // A text with no end inside its bound is refused whole.
    const std::string huge(kMaxSettingsJsonSize + 10, ' ');
    EXPECT_FALSE(ApplyGameSettingsText(huge.c_str()));
}

TEST_F(GameFrame, VoiceKeysReachTheVoiceClientOnlyWhenPresent)
{
    CreateVoiceChat();
    CVoiceChatClient* voice = GetVoiceChat();
    ASSERT_NE(voice, nullptr);
    voice->SetSpeakerVolume(100);
    voice->SetMicAutoMuteSeconds(0);
    voice->SetShowSpeakers(true);
    voice->SetVoiceChatEnabled(true);
    ASSERT_TRUE(ApplyGameSettingsText(R"({"speakervol":35,"mutemicro":1,"showspeakers":0,"showvoicechat":0.0})"));
    EXPECT_FLOAT_EQ(voice->GetVoiceVolume(), 0.35f);
    EXPECT_EQ(voice->GetMicAutoMuteSeconds(), 1);
    EXPECT_FALSE(voice->GetShowSpeakers());
    EXPECT_FALSE(voice->IsVoiceChatEnabled());
    // Absent or mistyped: kept.
    ASSERT_TRUE(ApplyGameSettingsText(R"({"speakervol":"loud","showspeakers":"yes"})"));
    EXPECT_FLOAT_EQ(voice->GetVoiceVolume(), 0.35f);
    EXPECT_FALSE(voice->GetShowSpeakers());
    EXPECT_EQ(voice->GetMicAutoMuteSeconds(), 1);
    EXPECT_TRUE(Logged("\"speakervol\" is not a number"));
    // The app's default settings text writes the switches as JSON Booleans.
    ASSERT_TRUE(ApplyGameSettingsText(R"({"showspeakers":true,"showvoicechat":false})"));
    EXPECT_TRUE(voice->GetShowSpeakers());
    EXPECT_FALSE(voice->IsVoiceChatEnabled());
    voice->SetSpeakerVolume(100);
    voice->SetMicAutoMuteSeconds(0);
    voice->SetShowSpeakers(true);
    voice->SetVoiceChatEnabled(true);
}

// At start the settings text is logged without a line break, applied, and followed
// by the timer and the tables; a text that is not JSON leaves every default.
TEST_F(GameFrame, StartSettingsAreAppliedBeforeTheTimerAndTables)
{
    EXPECT_EQ(InitialiseOnceWithSettings(R"({"res":80,"dd":3,"fps":50})"), 1);
    EXPECT_FLOAT_EQ(RenderOptions::resolutionScale, 0.8f);
    EXPECT_EQ(SkelGlobals.maxFps, 50);
    EXPECT_TRUE(Logged(R"([Debug]: settings {"res":80,"dd":3,"fps":50})"));
    const std::vector<std::string> order = {"CreateVoiceChat", "ApplyGameSettingsObject", "CTimer_Initialise",
                                            "LoadSurfaceTable", "CTimeCycle_Initialise",
                                            "DMAudio_Initialise"};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(IndexOf(order[i - 1]), IndexOf(order[i])) << order[i];

    steps_.clear();
    RenderOptions::resolutionScale = 1.0f;
    EXPECT_EQ(InitialiseOnceWithSettings(R"({"res":80,)"), 1);
    EXPECT_FLOAT_EQ(RenderOptions::resolutionScale, 1.0f);
    EXPECT_FALSE(Has("ApplyGameSettingsObject"));
    EXPECT_TRUE(Has("CTimer_Initialise"));
    EXPECT_TRUE(Logged("not readable JSON"));
}

// The settings files' draw distance reaches the game's factor once the game's start-up
// has set its links.
TEST_F(GameFrame, SettingsFileDrawDistanceReachesTheGame)
{
    TempDataDir data;
    const uint8_t invert = gInvertMouse;
    const float sensitivity = gMouseSensitivityEffective;
    Game_InitBeforeRenderer();
    CFrontEndSettings record;
    record.drawDistance = 1.1f;
    GameSettings::drawDistanceFactor = 0.0f;
    LoadUserSettingsFile(record);  // no files: the record's value stays and is handed on
    EXPECT_FLOAT_EQ(GameSettings::drawDistanceFactor, record.drawDistance);
    Settings_SetLinks({});
    gInvertMouse = invert;
    gMouseSensitivityEffective = sensitivity;
}

// The game's start fills the controller links: a "Bindings" line reaches the bindings.
TEST_F(GameFrame, SettingsIniBindingsReachTheControllerConfiguration)
{
    PlayerStateGuard guard;
    TempDataDir data;
    const uint8_t invert = gInvertMouse;
    const float sensitivity = gMouseSensitivityEffective;
    const uint32_t padButtons = gPadButtonsInited;
    data.Write("settings.ini", "[Bindings]\nGO_FORWARD = kbd:I\n");
    Game_InitBeforeRenderer();
    CFrontEndSettings record;
    LoadUserSettingsFile(record);
    EXPECT_EQ(gControllerConfig.bindings[3][CONTROLLER_KEYBOARD].key, 'I');
    EXPECT_EQ(gControllerConfig.bindings[3][CONTROLLER_KEYBOARD2].key, kControllerKeyNone);
    Settings_SetLinks({});
    gSettingsIni.Clear();
    gInvertMouse = invert;
    gMouseSensitivityEffective = sensitivity;
    gPadButtonsInited = padButtons;
}

// With the pads real, a key sent to the skeleton's keyboard drives pad 0 in the next
// frame, paused or not.
TEST_F(GameFrame, AKeyFromTheKeyboardDeviceReachesPadZeroInTheFrame)
{
    PlayerStateGuard guard;
    const SkelGlobalsRecord globals = SkelGlobals;
    // The game process walks the pools: made once for the program, whichever test runs first.
    CPools::Initialise();
    CPad::GetPad(0)->Clear(true);
    CPlayerInfo::Players[0].Init();
    ASSERT_EQ(Game_HandleEvent(SKEL_INPUT_DEVICES, nullptr), kSkelEventDone);
    int32_t key = 'W';  // GO_FORWARD on the second keyboard
    Skel_SendToKeyboard(SKEL_KEY_DOWN, &key);
    CTimer::SetUserPause(true);
    CGame::Process();
    CTimer::SetUserPause(false);
    EXPECT_EQ(CPad::GetPad(0)->currentState.channels[8], 255);
    Skel_SendToKeyboard(SKEL_KEY_UP, &key);
    CGame::Process();
    EXPECT_EQ(CPad::GetPad(0)->currentState.channels[8], 0);
    SkelGlobals = globals;
}

// Background names walk the six groups in turn, one of each group's two numbers.
TEST_F(GameFrame, LoadingBackgroundsRotateThroughTheirGroupsAndSplashesHaveThreeNames)
{
    const int32_t group = LoadingScreen_GetGroup();
    LoadingScreen_SetGroup(0);
    const std::vector<std::vector<std::string>> allowed = {{"loadsc1", "loadsc2"}, {"loadsc3", "loadsc4"},
                                                           {"loadsc5", "loadsc11"}, {"loadsc6", "loadsc8"},
                                                           {"loadsc9", "loadsc10"}, {"loadsc7", "loadsc12"},
                                                           {"loadsc1", "loadsc2"}};
    for (size_t i = 0; i < allowed.size(); ++i) {
        const std::string name = GetRandomLoadscreenName();
        EXPECT_NE(std::find(allowed[i].begin(), allowed[i].end(), name), allowed[i].end()) << i << " " << name;
    }
    EXPECT_EQ(LoadingScreen_GetGroup(), 1);
    LoadingScreen_SetGroup(group);

    EXPECT_EQ(GetSplashName(0), nullptr);
    EXPECT_STREQ(GetSplashName(1), "splash1");
    EXPECT_STREQ(GetSplashName(3), "splash3");
    EXPECT_EQ(GetSplashName(4), nullptr);
    EXPECT_EQ(GetSplashName(-1), nullptr);

    // A stage's step with a detail text reports once and draws nothing.
    const float before = LoadingScreen_GetProgress();
    LoadingScreen_Show("Loading the Game", "Setup water", nullptr);
    EXPECT_FLOAT_EQ(LoadingScreen_GetProgress(), before + 1.0f);
    EXPECT_EQ(Names(), (std::vector<std::string>{"LoadingScreen_Show", "OnLoadingProgress"}));
    EXPECT_EQ(LoadingScreen_ResetProgress(7), 7);
    EXPECT_FLOAT_EQ(LoadingScreen_GetProgress(), 0.0f);
}

TEST_F(GameFrame, FadeOverlayDarkensByBrightnessAndFade)
{
    struct Case {
        int fadeAlpha;
        uint8_t fadeColour[3];
        uint32_t brightness;
        bool menu, paused, drawn;
        uint8_t rgba[4];
    } cases[] = {
        {0, {0, 0, 0}, 256, false, false, false, {}},              // untouched picture
        {0, {0, 0, 0}, 300, false, false, false, {}},
        {0, {0, 0, 0}, 50, false, false, true, {0, 0, 0, 205}},      // darkest setting
        {0, {0, 0, 0}, 10, false, false, true, {0, 0, 0, 205}},      // below 51 counts as 50
        {0, {0, 0, 0}, 200, false, false, true, {0, 0, 0, 55}},
        {255, {200, 100, 50}, 256, false, false, true, {200, 100, 50, 254}},
        {0, {0, 0, 0}, 50, true, false, true, {0, 0, 0, 0}},         // menu: brightness is 256
        {0, {0, 0, 0}, 50, false, true, false, {}},                  // paused: nothing
        {128, {255, 255, 255}, 256, false, false, true, {255, 255, 255, 127}},
    };
    for (const Case& c : cases) {
        uint8_t out[4] = {9, 9, 9, 9};
        EXPECT_EQ(Screen_FadeOverlayColour(c.fadeAlpha, c.fadeColour, c.brightness, c.menu, c.paused, out), c.drawn)
            << c.fadeAlpha << " " << c.brightness;
        if (c.drawn) {
            EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4))
                << c.fadeAlpha << " " << c.brightness;
        }
    }
}

TEST_F(GameFrame, FrameRateIsCountOverSecondsInWindowsOf31Frames)
{
    Debug_ResetFrameRate();
    uint32_t ms = 1000;
    float figure = 0;
    for (int i = 0; i < 30; ++i, ms += 20)
        figure = Debug_UpdateFrameRate(ms);
    // 30 frames over the 29 gaps between them.
    EXPECT_NEAR(figure, 30.0 / 0.58, 0.01);
    Debug_UpdateFrameRate(ms);  // the 31st ends the window
    ms += 100;
    EXPECT_NEAR(Debug_UpdateFrameRate(ms), 1.0 / 0.1, 0.01);  // a fresh window
    Debug_ResetFrameRate();
}

}  // namespace

// The start-up makes the local player's ped (scripted, in record 0) and stands it on the
// ground below the map's origin, in the world; the world's switches are cleared and the
// collision store is given the level.
TEST_F(GameFrame, StartUpStandsTheLocalPlayersPedOnTheGroundBelowTheOrigin)
{
    // A block whose top is at z 3 over the origin, added once the level is loaded.
    constexpr int32_t kGroundModel = 1900;
    CColBox box{};
    box.Set(CVector(-10.0f, -10.0f, -1.0f), CVector(10.0f, 10.0f, 3.0f), 0, 0);
    CColModel groundCol;
    groundCol.ownsArrays = false;
    groundCol.numBoxes = 1;
    groundCol.boxes = &box;
    groundCol.boundingBox.min = CVector(-10.0f, -10.0f, -1.0f);
    groundCol.boundingBox.max = CVector(10.0f, 10.0f, 3.0f);
    groundCol.boundingSphere.center = CVector(0.0f, 0.0f, 1.0f);
    groundCol.boundingSphere.radius = 15.0f;
    CBuilding* ground = nullptr;
    onStep_ = [&](const std::string& step) {
        if (step != "CPlayerPed_CreateForPlayer")
            return;
        CSimpleModelInfo* info = CModelInfo::AddSimpleModel(kGroundModel);
        info->m_colModel = &groundCol;
        info->m_bOwnsColModel = false;
        ground = new CBuilding;
        ground->SetModelIndexNoCreate(kGroundModel);
        ground->SetPosition(CVector(0.0f, 0.0f, 0.0f));
        CWorld::Add(ground);
    };
    CWorld::ms_lineIncludesRiders = true;
    CCollision::levelInMemory = 0;
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    onStep_ = nullptr;
    ASSERT_NE(ground, nullptr);

    CPlayerPed* ped = CPlayerInfo::Players[0].ped;
    ASSERT_NE(ped, nullptr);
    EXPECT_EQ(GetLocalPlayerPed(), ped);
    EXPECT_EQ(ped->m_origin, PED_ORIGIN_SCRIPTED);
    EXPECT_EQ(ped->m_weaponAccuracy, 100);
    EXPECT_FALSE(ped->m_entryInfoList.IsEmpty());  // in the world's sectors
    // No model here: its base is its origin, so it stands at the block's top.
    EXPECT_EQ(ped->GetHeightAboveBase(), 0.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().y, 0.0f);
    EXPECT_FLOAT_EQ(ped->GetPosition().z, 3.0f);
    EXPECT_FALSE(CWorld::ms_lineIncludesRiders);
    EXPECT_EQ(CCollision::levelInMemory, CGame::currLevel);
    EXPECT_EQ(CCollision::levelInMemory, 1);

    // Made after the player's model was asked for; the scene's stage follows.
    EXPECT_LT(IndexOf("CStreaming_RequestModel"), IndexOf("CPlayerPed_CreateForPlayer"));
    EXPECT_EQ(IndexOf("PlacePlayerPedOnGround"), IndexOf("CPlayerPed_CreateForPlayer") + 1);
    EXPECT_LT(IndexOf("PlacePlayerPedOnGround"), IndexOf("CollisionLevel_Set"));
    EXPECT_LT(IndexOf("CollisionLevel_Set"), IndexOf("CPad_Clear"));
    EXPECT_LT(IndexOf("CGameLogic_Initialise"), IndexOf("CCamera_Init"));
    EXPECT_LT(IndexOf("GameFlags_Initialise"), IndexOf("CamControl_Reset"));
    EXPECT_LT(IndexOf("LoadCarMods"), IndexOf("WorldLinks_Initialise"));
    // The map's particle effects once the level and its pairs are in, first of "Add Particles".
    EXPECT_LT(IndexOf("CFileLoader_LoadLods"), IndexOf("World_AddEffectsForEntities"));
    EXPECT_EQ(IndexOf("LoadCarColours"), IndexOf("World_AddEffectsForEntities") + 1);
    EXPECT_LT(IndexOf("CClock_Initialise"), IndexOf("Handling_Initialise"));
    EXPECT_EQ(IndexOf("VehicleRecordList_Initialise"), IndexOf("Handling_Initialise") + 1);
    EXPECT_LT(IndexOf("Vehicles_FlushModels"), IndexOf("CSkyDome_Initialise"));

    CWorld::Remove(ground);
    delete ground;
    CModelInfo::GetModelInfo(kGroundModel)->m_colModel = nullptr;
}

// The handling data read with the settings is kept by the game's start: it is not read
// again, so what the settings' stage left stands.
TEST_F(GameFrame, TheHandlingDataIsReadOnceAtStart)
{
    ASSERT_EQ(InitialiseOnceWithSettings(R"({"res":100})"), 1);
    EXPECT_FLOAT_EQ(gHandlingMgr.m_tuning0, 0.1f);
    gHandlingMgr.m_tuning0 = 0.5f;
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    EXPECT_TRUE(Has("Handling_Initialise"));
    EXPECT_FLOAT_EQ(gHandlingMgr.m_tuning0, 0.5f);
    gHandlingMgr.m_tuning0 = 0.1f;
}

// Each frame the map zone and the attribute boxes are looked up where the local player
// is: the level of the zone it stands in, the flags and drop of the boxes holding it
// (on the frames 6 mod 8).
TEST_F(GameFrame, TheFramesZonesFollowTheLocalPlayer)
{
    EXPECT_EQ(CGame::Initialise("DATA\\CONFIG.DAT"), 1);
    PlayerPed_InstallPlayerServices(true);  // the settings' start-up installs them
    CPlayerPed* ped = GetLocalPlayerPed();
    ASSERT_NE(ped, nullptr);
    ped->m_matrix.position = CVector(300.0f, -200.0f, 10.0f);
    CZone& zone = CZones::ms_mapZones[1];
    zone = CZone{};
    zone.minx = 250.0f, zone.miny = -250.0f, zone.minz = -50.0f;
    zone.maxx = 350.0f, zone.maxy = -150.0f, zone.maxz = 50.0f;
    zone.type = ZONE_MAP;
    zone.level = 2;
    CZones::ms_numMapZones = 2;
    CAttributeZones::ms_zones[0] = CAttributeZone{290, 310, -210, -190, 0, 20, ATTRZONE_PLAYER_BOX, 3};
    CAttributeZones::ms_numZones = 1;

    ProcessFrameAfter(20.0);
    EXPECT_EQ(CZones::GetCurrentLevel(), 2);
    for (int i = 0; i < 8; ++i)
        ProcessFrameAfter(20.0);
    EXPECT_EQ(CAttributeZones::ms_playerAttributes, ATTRZONE_PLAYER_BOX);
    EXPECT_EQ(CAttributeZones::ms_wantedLevelDrop, 3);
    EXPECT_EQ(FindAttributeBoxAtPlayer(), &CAttributeZones::ms_zones[0]);

    // Out of both: the default zone's level and no flags.
    ped->m_matrix.position = CVector(0.0f, 0.0f, 10.0f);
    for (int i = 0; i < 8; ++i)
        ProcessFrameAfter(20.0);
    EXPECT_EQ(CZones::GetCurrentLevel(), 0);
    EXPECT_EQ(CAttributeZones::ms_playerAttributes, 0);
    CZones::Init();
    CAttributeZones::Init();
}
