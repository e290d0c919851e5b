// The game's handling of skeleton events, and the start-up and frame steps it runs.
// Every step is reported to the step observer (GameSteps.h) as it runs; the stand-in
// list of steps whose subsystem is missing is empty.
//
// Sections:
//   1. Skeleton events
//   2. Start-up and renderer set-up
//   3. Settings JSON at start (the keys themselves: GameSettings.cpp)
//   4. The game's stages (CGame::Initialise)
//   5. The per-frame process (CGame::Process)
//   6. The frame: render order
//   7. The 2D pass, the fade overlay, the debug displays and the end of the frame

#include "src/core/Game.h"

#include <nlohmann/json.hpp>

#include "gl3/RenderQueue.h"
#include "hud/ChatLog.h"
#include "hud/Font.h"
#include "hud/Hud.h"
#include "hud/TextDraw.h"
#include "hud/HudScreen.h"
#include "hud/ImGuiOverlay.h"
#include "hud/KeyBoard.h"
#include "hud/ModelSnapshots.h"
#include "hud/ScreenText.h"
#include "hud/Speedometer.h"
#include "hud/Sprite2d.h"
#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetTextPools.h"
#include "netgame/NetWorldPools.h"
#include "hud/NameTags.h"
#include "netgame/VoiceChat.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Raster.h"
#include "src/audio/DMAudio.h"
#include "src/animation/AnimManager.h"
#include "src/animation/RpAnimBlend.h"
#include "src/camera/Cam.h"
#include "src/camera/Camera.h"
#include "src/camera/ScreenAspect.h"
#include "src/core/EventList.h"
#include "src/core/Clock.h"
#include "src/core/ControllerConfig.h"
#include "src/core/DebugDraw.h"
#include "src/core/DebugLog.h"
#include "src/core/FireManager.h"
#include "src/core/FrontEndSettings.h"
#include "src/core/GameSettings.h"
#include "src/core/GameSteps.h"
#include "src/core/GameWiring.h"
#include "src/core/HookRegistry.h"
#include "src/core/LoadingScreen.h"
#include "src/core/Matrix.h"
#include "gl3/Device.h"
#include "gl3/Shader.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/peds/PlayerPedServices.h"
#include "src/peds/PlayerPedSpawn.h"
#include "src/core/Rect.h"
#include "src/core/RenderOptions.h"
#include "src/core/TimeBars.h"
#include "src/core/Timer.h"
#include "src/core/TouchEventBar.h"
#include "src/fakerw/fake.h"
#include "src/renderer/ColourCycle.h"
#include "src/renderer/DebugMenu.h"
#include "src/renderer/CustomPipelines.h"
#include "src/renderer/Renderer.h"
#include "src/renderer/RendererServices.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/Marker3D.h"
#include "src/renderer/Radar.h"
#include "src/renderer/Skidmarks.h"
#include "src/renderer/SpecialFX.h"
#include "src/renderer/Glass.h"
#include "src/renderer/WaterCannons.h"
#include "src/renderer/ShadowMap.h"
#include "src/renderer/Shadows.h"
#include "src/renderer/ShadowsAndCoronasGame.h"
#include "src/renderer/BoxOcclusion.h"
#include "src/renderer/Clouds.h"
#include "src/renderer/ReflectionPass.h"
#include "src/renderer/ScenePostPass.h"
#include "src/renderer/SkyDome.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/renderer/WeatherGame.h"
#include "src/renderer/Particle.h"
#include "src/renderer/ModelSnapshot.h"
#include "src/renderer/PlateTextures.h"
#include "src/renderer/PreviewsAndLitterGame.h"
#include "src/renderer/Ropes.h"
#include "src/renderer/Rubbish.h"
#include "src/renderer/ParticleObject.h"
#include "src/renderer/WaterLevel.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/MaterialEffects.h"
#include "src/core/PathNodeGame.h"
#include "src/core/PickupEffectsGame.h"
#include "src/core/Pools.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/Lights.h"
#include "src/rw/Model2dEffect.h"
#include "src/rw/NodeName.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"
#include "src/skel/apple/AppBridge.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/ios.h"
#include "src/vehicles/Bike.h"
#include "src/vehicles/CarGenerator.h"
#include "src/vehicles/CarMod.h"
#include "src/vehicles/AutomobileDamage.h"
#include "src/vehicles/CraneList.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Heli.h"
#include "src/vehicles/Plane.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAI.h"
#include "src/world/Building.h"
#include "src/world/Dummy.h"
#include "src/world/PathNodes.h"
#include "src/world/GameLogic.h"
#include "src/world/Object.h"
#include "src/world/Pickups.h"
#include "src/world/RouteNodes.h"
#include "src/world/References.h"
#include "src/world/Restart.h"
#include "src/world/SceneryMovers.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "src/peds/Ped.h"
#include "src/peds/PedStats.h"
#include "src/peds/Population.h"
#include "src/vehicles/VehicleOccupants.h"
#include "src/peds/Weapon.h"
#include "src/peds/WeaponEffects.h"
#include "src/peds/WeaponTables.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/TouchWorld.h"
#include "streaming/CdStream.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"
#include "streaming/FileLoader.h"
#include "streaming/StreamingServices.h"
#include "streaming/FileMgr.h"
#include "streaming/InstanceGrid.h"
#include "streaming/Streaming.h"
#include "streaming/SurfaceTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

bool gGameInitialised = false;

void EndSceneCameraUpdate();
// CameraSize on the main camera with the view's size times the render scale.
void SizeMainCameraBuffers(rw::Camera* camera, int32_t viewWidth, int32_t viewHeight, float viewWindow);

// The colour the view is cleared to until the world draws: a dusk sky
// (0.20, 0.32, 0.45).
constexpr rw::RGBA kClearColour = {51, 82, 115, 255};

}  // namespace

// ---- 1. Skeleton events ----

int Game_HandleEvent(int32_t code, void* argument)
{
    switch (code) {
    case SKEL_CAMERA_SIZE: {
        const auto* size = static_cast<const SkelCameraSize*>(argument);
        if (size)
            Game_ResizeMainCamera(size->width, size->height);
        return kSkelEventDone;
    }
    case SKEL_INPUT_DEVICES:
        return Skel_AttachInputDevices() ? kSkelEventDone : kSkelEventFailed;
    case SKEL_PLUGIN_ATTACH:
        return Game_AttachPlugins() ? kSkelEventDone : kSkelEventFailed;
    case SKEL_ENGINE_START: {
        if (!Skel_RwInitialise(static_cast<SkelEngineOpen*>(argument)))
            return kSkelEventFailed;
        return Game_InitRenderer() ? kSkelEventDone : kSkelEventFailed;
    }
    case SKEL_ENGINE_STOP:
        // The game's stores hold engine objects: they go while the engine is still up.
        Game_ShutdownRenderer();
        Game_Terminate();
        Skel_RwTerminate();
        return kSkelEventDone;
    case SKEL_INITIALISE:
        Game_InitBeforeRenderer();
        return Skel_Initialise();
    case SKEL_TERMINATE:
        Game_Terminate();
        return kSkelEventDone;
    case SKEL_IDLE:
        GameLoopIdle(argument != nullptr);
        return kSkelEventDone;
    case SKEL_RENDER_MENUS:
        RenderMenus();
        return kSkelEventDone;
    case SKEL_SURFACE:
        DMAudio::Instance().SurfaceChanged(argument != nullptr);
        return kSkelEventDone;
    default:
        return kSkelEventNotHandled;
    }
}

// ---- 2. Start-up and renderer set-up ----

void Game_InitBeforeRenderer()
{
    GameSteps_Note(GameStep::Game_InitBeforeRenderer);
    // The settings files are read right after this.
    GameWiring_Install(GameWiringStage::Settings);
    // The reader thread and its channels; the archives join as the level file names them.
    GameSteps_Note(GameStep::CdStream_OpenImage);
    CdStream_OpenImage(5);
    DebugLog("[Debug]: size of matrix %d\n", static_cast<int>(sizeof(CMatrix)));
    DebugLog("[Debug]: size of placeable %d\n", static_cast<int>(sizeof(CPlaceable)));
    DebugLog("[Debug]: size of entity %d\n", static_cast<int>(sizeof(CEntity)));
    DebugLog("[Debug]: size of building %d\n", static_cast<int>(sizeof(CBuilding)));
    DebugLog("[Debug]: size of dummy %d\n", static_cast<int>(sizeof(CDummy)));
}

bool Game_AttachPlugins()
{
    // In order, stopping at the first failure; the animation-blending plugin comes last.
    if (!RpWorldPluginAttach()) {
        printf("Couldn't attach world plugin\n");
        return false;
    }
    if (!RpSkinPluginAttach()) {
        printf("Couldn't attach RpSkin plugin\n");
        return false;
    }
    if (!RpHAnimPluginAttach()) {
        printf("Couldn't attach RpHAnim plugin\n");
        return false;
    }
    if (!NodeName_PluginAttach()) {
        printf("Couldn't attach node name plugin\n");
        return false;
    }
    if (!EntityVisibility_PluginAttach()) {
        printf("Couldn't attach visibility plugins\n");
        return false;
    }
    if (!RpAnimBlendPluginAttach()) {
        printf("Couldn't attach animation blending plugin\n");
        return false;
    }
    // With its GL3 side (uniforms and driver plugin).
    if (!RpMatFXPluginAttach()) {
        printf("Couldn't attach RpMatFX plugin\n");
        return false;
    }
    if (!ClumpCollision_PluginAttach()) {
        DebugLog("[Debug]: Couldn't attach ClumpCollision plugin\n");
        return false;
    }
    if (!Model2dEffect_PluginAttach()) {
        DebugLog("[Debug]: Couldn't attach Model2dEffect plugin\n");
        return false;
    }
    if (!ExtraVertColour_PluginAttach()) {
        DebugLog("[Debug]: Couldn't attach extraVert plugin\n");
        return false;
    }
    if (!RegisterMaterialEffectPlugins()) {
        DebugLog("[Debug]: Couldn't attach material effect plugins\n");
        return false;
    }
    // Their results are not part of the attach: the atomics keep the default pipeline.
    CustomPipelines_Create();
    VehiclePipeline_Create();
    return true;
}

bool Game_InitRenderer()
{
    GameSteps_Note(GameStep::Game_InitRenderer);
    GameSteps_Note(GameStep::TextureDatabaseRuntime_StartStreamingThread);
    TextureDatabaseRuntime::StartStreamingThread();
    GameSteps_Note(GameStep::CTxdStore_Initialise);
    CTxdStore::Initialise();
    GameSteps_Note(GameStep::EntityVisibility_Initialise);
    EntityVisibility_Initialise();
    // The world renderer's list pools, made once for the run.
    CRenderer::Init();
    // The main camera: a frame buffer and a depth buffer, made 0 x 0 and then given the
    // screen's size times the render scale.
    const float scale = RenderOptions::resolutionScale;
    GameSteps_Note(GameStep::RwHelper_CreateCamera);
    RwCamera* camera =
        RwHelper_CreateCamera(static_cast<int32_t>(static_cast<float>(SkelGlobals.width) * scale),
                              static_cast<int32_t>(static_cast<float>(SkelGlobals.height) * scale), 1, 0x600);
    if (!camera) {
        // Nothing shuts the renderer down after a failed start: its reader thread goes now.
        TextureDatabaseRuntime::Shutdown();
        return false;
    }
    RwCameraSetFarClipPlane(camera, 2000.0f);
    RwCameraSetNearClipPlane(camera, 0.9f);
    SizeMainCameraBuffers(camera, SkelGlobals.width, SkelGlobals.height, 0.7f);
    RpWorld* world = RpWorldCreate();
    if (!world) {
        DestroyCameraWithBuffers(camera);
        TextureDatabaseRuntime::Shutdown();
        return false;
    }
    Skel_SetMainWorld(world);
    Skel_SetMainCamera(camera);
    RpWorldAddCamera(world, camera);
    GameSteps_Note(GameStep::Lights_Create);
    Lights_Create(world);
    DebugLog("[Debug]: loading texdb\n");
    GameSteps_Note(GameStep::CFileLoader_LoadTextureDatabases);
    CFileLoader::LoadTextureDatabases("DATA\\TEXDB.DAT");
    GameSteps_Note(GameStep::CFont_Initialise);
    CFont::Initialise();
    GameSteps_Note(GameStep::ImGuiOverlay_Initialise);
    ImGuiOverlay_Initialise();
    GameSteps_Note(GameStep::CHud_Initialise);
    CHud::Initialise();
    GameSteps_Note(GameStep::ScreenEffects_ClearSprites);
    ScreenEffects_ClearSprites();
    GameSteps_Note(GameStep::CarTextures_Reset);
    CVehicleModelInfo::ResetRenderState();
    GameSteps_Note(GameStep::PlayerSkin_Initialise);
    PlayerSkin_Initialise();
    GameSteps_Note(GameStep::PlateTextures_Initialise);
    PlateTextures_Initialise();
    GameSteps_Note(GameStep::ModelSnapshot_Initialise);
    ModelSnapshot_Initialise();
    GameWiring_Install(GameWiringStage::Renderer);
    // The effect model and texture set have no work of their own: the special effects,
    // glass and water cannons load what they draw when they start.
    GameSteps_Note(GameStep::EffectModel_Initialise);
    GameSteps_Note(GameStep::EffectTextures_Initialise);
    return true;
}

void Game_ShutdownRenderer()
{
    GameSteps_Note(GameStep::Game_ShutdownRenderer);
    // The graphics thread may still be drawing the last frame from memory that the
    // shut-downs below free: it finishes first.
    RenderQueue::WaitForFlush();
    // The local player's ped, made by the start-up: its clump goes with the engine, and a
    // later start-up makes its own.
    if (CPlayerPed* ped = GetLocalPlayerPed())
        delete ped;
    LoadingScreen_UnloadSplash();
    GameSteps_Note(GameStep::CHud_Shutdown);
    CHud::Shutdown();
    NameTags_Shutdown();  // the speaker icon dies with the engine
    GameWiring_UninstallRenderer();
    ModelSnapshot_Shutdown();
    PlateTextures_Shutdown();  // its camera and sprites die with the engine
    TextDraw_ReleasePictures();  // the text draws' picture pages
    CRubbish::Shutdown();      // its textures too
    ScreenEffects_ReleaseSprites();  // their textures die with the engine
    Speedometer_Shutdown();  // its textures die with the engine
    TouchLayout_Shutdown();  // the widgets' sprites hold textures
    GameSteps_Note(GameStep::CFont_Shutdown);
    CFont::Shutdown();
    ImGuiOverlay_Shutdown();  // the overlay's fonts and their atlas
    GameSteps_Note(GameStep::CPlayerInfo_DeleteTextures);
    for (CPlayerInfo& info : CPlayerInfo::Players)
        info.DeleteTexture();
    GameSteps_Note(GameStep::PlayerSkin_Shutdown);
    PlayerSkin_Shutdown();
    GameSteps_Note(GameStep::RwHelper_DestroyDebugCharset);
    RwHelper_DestroyDebugCharset();
    RpWorld* world = Skel_GetMainWorld();
    GameSteps_Note(GameStep::Lights_Destroy);
    Lights_Destroy(world);
    CSkyDome::Shutdown();
    CClouds::Shutdown();
    CParticle::Shutdown();  // the textures die with the engine
    WaterLevel_ReleaseRenderResources();
    CCoronas::Shutdown();
    CShadows::Shutdown();
    ScenePost_Shutdown();
    ReflectionPass_Destroy();
    ShadowMap_DestroyCamera();
    RwCamera* camera = Skel_GetMainCamera();
    // A loading frame leaves the camera's update open for the next frame to end.
    EndSceneCameraUpdate();
    if (world) {
        if (camera)
            RpWorldRemoveCamera(world, camera);
        RpWorldDestroy(world);
        Skel_SetMainWorld(nullptr);
    }
    // The game camera lets go of the engine camera before it goes.
    gCamera.SetRwCamera(nullptr);
    ProjectWorldToScreen_SetGameCamera(nullptr);
    DestroyCameraWithBuffers(camera);
    Skel_SetMainCamera(nullptr);
    GameSteps_Note(GameStep::EntityVisibility_Shutdown);
    EntityVisibility_Shutdown();
    CRenderer::Shutdown();
    // Its reader thread ends; the textures only the databases held go with them.
    GameSteps_Note(GameStep::TextureDatabaseRuntime_Shutdown);
    TextureDatabaseRuntime::Shutdown();
}

void Game_StopServices()
{
    delete pNetGame;  // clears pNetGame
    DestroyVoiceChat();
    DMAudio::Instance().Terminate();
}

void Game_Terminate()
{
    GameSteps_Note(GameStep::Game_Terminate);
    // The paint's textures hold references into the dictionaries that go next.
    CVehicleModelInfo::ResetVehicleColours();
    GameSteps_Note(GameStep::CTxdStore_Shutdown);
    CTxdStore::Shutdown();
    GameSteps_Note(GameStep::CPedStats_Shutdown);
    CPedStats::Shutdown();
    GameWiring_UninstallGame();
    CSkidmarks::Shutdown();
    CGlass::Shutdown();
    CWaterCannons::Shutdown();
    CMarker3D::Shutdown();
    CRadar::Shutdown();
    CWaterLevel::Shutdown();
    GameSteps_Note(GameStep::CdStream_Shutdown);
    CdStream_Shutdown();
}

// ---- 3. Settings JSON at start ----

int InitialiseOnceWithSettings(const char* settingsJson)
{
    GameSteps_Note(GameStep::CreateVoiceChat);
    CreateVoiceChat();
    const char* text = settingsJson ? settingsJson : "";
    // The start parameters hold the text in a bounded field; a text without its end is refused.
    const size_t length = strnlen(text, kMaxSettingsJsonSize + 1);
    const nlohmann::json settings = length > kMaxSettingsJsonSize
                                        ? nlohmann::json(nlohmann::json::value_t::discarded)
                                        : nlohmann::json::parse(text, text + length, nullptr, false, false);
    DebugLog("[Debug]: settings %.*s", static_cast<int>(length), text);
    if (settings.is_discarded())
        DebugLog("[Error]: settings: not readable JSON; defaults kept\n");
    else
        ApplyGameSettingsObject(settings);

    GameSteps_Note(GameStep::CTimer_Initialise);
    CTimer::Initialise();
    GameSteps_Note(GameStep::TempColModels_Initialise);
    CBuiltinColModels::Initialise();
    GameSteps_Note(GameStep::CHandlingMgr_Initialise);
    gHandlingMgr.Initialise();
    GameSteps_Note(GameStep::LoadSurfaceTable);
    CSurfaceTable::LoadSurfaceTable("DATA\\SURFACE.DAT");
    GameSteps_Note(GameStep::CPedStats_Initialise);
    CPedStats::Initialise();
    GameWiring_Install(GameWiringStage::DataFiles);
    GameSteps_Note(GameStep::CTimeCycle_Initialise);
    if (!CTimeCycle::Initialise()) {
        // Without the world's light there is nothing sensible to draw: start-up stops here.
        DebugLog("[Error]: start-up stopped: the time cycle (data/timecyc.json) could not be read\n");
        return 0;
    }
    GameSteps_Note(GameStep::LoadColourCycle);
    if (!LoadColourCycle()) {
        DebugLog("[Error]: start-up stopped: the colour cycle (data/colorcycle.dat) could not be read\n");
        return 0;
    }
    // Without an output device audio stays off (logged) and the game runs silent.
    GameSteps_Note(GameStep::DMAudio_Initialise);
    DMAudio::Instance().Initialise();
    const int8_t provider = DMAudio::Instance().FindPreferredProvider();
    if (provider >= 0)
        DMAudio::Instance().SelectProvider(uint8_t(provider));
    DMAudio_SetVolumeScales(FrontEndSettings.musicVolume, FrontEndSettings.effectsVolume);
    DMAudio::Instance().SetEffectsVolume(127);
    DMAudio::Instance().SetMusicVolume(127);
    return 1;
}

// ---- 4. The game's stages ----

char CGame::aLevelFile[32] = {};
int32_t CGame::currLevel = 0;
int32_t CGame::currArea = 0;
int32_t Game_PedRanges[2] = {0, 0};
int32_t Game_VehicleRange = 0;

void Game_ApplyDrawDistance()
{
    GameSteps_Note(GameStep::Game_ApplyDrawDistance);
    CFileManager::SetDir("");
    Game_PedRanges[0] = static_cast<int32_t>(RenderOptions::pedRange * 25.0f);
    Game_PedRanges[1] = static_cast<int32_t>(RenderOptions::pedRange * 40.0f);
    Game_VehicleRange = static_cast<int32_t>(RenderOptions::vehicleRange * 12.0f);
}

namespace {

constexpr const char* kLoadingTheGame = "Loading the Game";

// A stage's loading step; background says whether a fresh background name is drawn.
void LoadingStage(const char* stage, bool background)
{
    LoadingScreen_Show(kLoadingTheGame, stage, background ? GetRandomLoadscreenName() : nullptr);
}

// The local player's ped (index 0 at start), made by the game and standing on the
// ground at the map's origin until the net game places it.
void CreateLocalPlayerPedOnGround()
{
    constexpr int32_t kLocalIndex = 0;
    GameSteps_Note(GameStep::CPlayerPed_CreateForPlayer, "0");
    PlayerPed_BuildAnimGroups();  // the ped starts in its idle animation
    CPlayerPed* ped = CPlayerPed::CreateForPlayer(kLocalIndex);
    GameSteps_Note(GameStep::PlacePlayerPedOnGround);
    if (!ped)
        return;  // the pool is full: logged, no ped
    ped->m_origin = PED_ORIGIN_SCRIPTED;
    RemovePlayerPedFromWorld(kLocalIndex);
    ped->m_matrix.position =
        CVector(0.0f, 0.0f, CWorld::FindGroundZFor2DCoord(0.0f, 0.0f) + ped->GetHeightAboveBase());
    ped->m_matrix.UpdateRW();
    ped->UpdateRwFrame();
    AddPlayerPedToWorld(kLocalIndex);
}

}  // namespace

int CGame::Initialise(const char* levelFile)
{
    LoadingScreen_ResetProgress(0);
    snprintf(aLevelFile, sizeof aLevelFile, "%s", levelFile ? levelFile : "");
    GameSteps_Note(GameStep::CPools_Initialise);
    CPools::Initialise();
    GameSteps_Note(GameStep::TouchLayout_Apply);
    TouchLayout_Apply();
    GameSteps_Note(GameStep::ChatLog_Initialise);
    ChatLog_InitialiseFromScreen();
    GameSteps_Note(GameStep::ChatInput_Initialise);
    CKeyBoard::Initialise();
    GameSteps_Note(GameStep::TouchEventBar_Init);
    TouchEventBar::Init();
    GameSteps_Note(GameStep::NameTags_Initialise);
    NameTags_Initialise();
    GameSteps_Note(GameStep::Speedometer_Initialise);
    Speedometer_Initialise();
    Game_ApplyDrawDistance();
    currLevel = 1;
    currArea = 0;

    LoadingStage("Loading generic textures", true);
    GameSteps_Note(GameStep::CTxdStore_AddGenericSlot);
    const int32_t genericSlot = CTxdStore::AddSlot("generic");
    CTxdStore::CreateDictionary(genericSlot);
    CTxdStore::AddRef(genericSlot);

    LoadingStage("Loading particles", false);
    GameSteps_Note(GameStep::CTxdStore_AddParticleSlot);
    // The particle dictionary is not loaded here ("MODELS/PARTICLE.TXD"): the slot stays empty.
    const int32_t particleSlot = CTxdStore::AddSlot("particle");
    ReturnZero(particleSlot);
    CTxdStore::AddRef(particleSlot);
    GameSteps_Note(GameStep::CTxdStore_MakeCurrentGeneric);
    CTxdStore::MakeCurrent(CTxdStore::FindSlotByName("generic"));

    LoadingStage("Setup game variables", false);
    GameSteps_Note(GameStep::CGameLogic_Initialise);
    CGameLogic::Initialise();
    // The radar keeps no node list of its own: the route it draws is the route graph's.
    GameSteps_Note(GameStep::RadarNodeList_Initialise);
    GameSteps_Note(GameStep::CCamera_Init);
    CCamera_Init();
    gCamera.SetRwCamera(Skel_GetMainCamera());
    // What projects before the camera's update begins (the entities' pre-render, the
    // game's step) projects through the scene camera.
    ProjectWorldToScreen_SetGameCamera(&Skel_GetMainCamera);
    GameSteps_Note(GameStep::DebugStrings_Clear);
    DebugStrings_Clear();
    GameSteps_Note(GameStep::CPathNodes_Init);
    ThePaths.Init();
    ThePaths.AllocateNodeInfo();
    GameWiring_Install(GameWiringStage::Paths);
    GameSteps_Note(GameStep::Weather_Init);
    Weather_Init();
    GameSteps_Note(GameStep::CWorld_ResetScanCounters);
    CWorld::ResetScanCounters();
    GameSteps_Note(GameStep::COcclusion_Initialise);
    CBoxOcclusion::Initialise();
    // The triangle-plane cache and the collision store, whose slots the level's
    // collision files fill.
    GameSteps_Note(GameStep::ColModelCache_Initialise);
    CCollision::Init();
    GameSteps_Note(GameStep::CRestart_Initialise);
    CRestart::Initialise();
    GameSteps_Note(GameStep::WorldLists_Initialise);
    WorldLists_Initialise();
    GameSteps_Note(GameStep::TimedTexts_Initialise);
    ScreenText_Initialise();
    ScreenText_Reinitialise();
    // The world's switches: no ignored entity, the line tests' and passes' flags clear.
    GameSteps_Note(GameStep::GameFlags_Initialise);
    CWorld::Initialise();
    GameSteps_Note(GameStep::CamControl_Reset);
    CamControl_Reset();
    GameSteps_Note(GameStep::CParticle_Initialise);
    GameWiring_Install(GameWiringStage::Particles);
    CParticle::Initialise();
    GameSteps_Note(GameStep::CAnimManager_Initialise);
    CAnimManager::Initialise();
    GameSteps_Note(GameStep::TrafficCounters_Initialise);
    InitialiseVehicleAI();
    GameWiring_Install(GameWiringStage::VehicleAI);
    GameSteps_Note(GameStep::ModelIndices_Reset);
    CSpecialModels::Reset();
    // The stores, and in them the built-in car parts that flying components are made of.
    GameSteps_Note(GameStep::CModelInfo_Initialise);
    CModelInfo::Initialise();
    GameSteps_Note(GameStep::Pickups_Initialise);
    CPickups::Init();
    GameWiring_Install(GameWiringStage::Pickups);
    GameSteps_Note(GameStep::CarGenerators_Initialise);
    CCarGeneratorList::Init();
    GameWiring_Install(GameWiringStage::CarGenerators);
    GameSteps_Note(GameStep::CFileLoader_LoadLevel, aLevelFile);
    CFileLoader::LoadLevel(aLevelFile);
    GameSteps_Note(GameStep::CFileLoader_LoadLods);
    CFileLoader::LoadLods();

    LoadingStage("Add Particles", false);
    // The map's particle effects: the models loaded now start their emitters here, the
    // others on their entity's first pre-render once streamed in.
    GameSteps_Note(GameStep::World_AddEffectsForEntities);
    GameWiring_Install(GameWiringStage::MapEffects);
    CWorld::AddParticleObjectsOfMap();
    GameSteps_Note(GameStep::LoadCarColours, "DATA\\CARCOLS.DAT");
    CVehicleModelInfo::LoadVehicleColours();
    GameSteps_Note(GameStep::LoadVehicleLightTextures);
    CVehicleModelInfo::LoadVehicleTextures();
    GameSteps_Note(GameStep::LoadWhiteTexture);
    CVehicleModelInfo::LoadWhiteTexture();
    GameSteps_Note(GameStep::LoadCarMods);
    LoadCarMods();
    GameSteps_Note(GameStep::WorldLinks_Initialise);
    GameWiring_Install(GameWiringStage::World);

    LoadingStage("Setup paths", false);
    GameSteps_Note(GameStep::CPathNodes_PreparePathData);
    ThePaths.PreparePathData();
    GameSteps_Note(GameStep::CPlayerInfo_Init);
    for (CPlayerInfo& info : CPlayerInfo::Players)
        info.Init();
    GameSteps_Note(GameStep::CPlayerInfo_LoadTexture);
    CPlayerInfo::Players[0].LoadTexture();

    LoadingStage("Setup water", false);
    GameSteps_Note(GameStep::CWaterLevel_Initialise);
    CWaterLevel::Initialise();
    GameWiring_Install(GameWiringStage::Water);
    GameSteps_Note(GameStep::MessageList_Clear);
    MessageList_Clear();
    GameSteps_Note(GameStep::SetViewFieldOfView, "120");
    SetViewFieldOfView(120.0f);

    LoadingStage("Setup streaming", false);
    GameSteps_Note(GameStep::CStreaming_ResetCounters);
    CStreaming::ResetCounters();
    GameSteps_Note(GameStep::DMAudio_LoadVehicleAudioSettings);
    DMAudio::Instance().LoadVehicleAudioSettings();
    GameSteps_Note(GameStep::CStreaming_RequestStartModels);
    CStreaming::RequestStartupModels();
    // The ped groups name the level's models; the start's zone's group is asked for.
    GameSteps_Note(GameStep::CStreaming_RequestGroupModels);
    CPopulation::LoadPedGroups("PEDGRP.DAT");
    CPopulation::RequestGroupModels(CPopulation::GroupAt(GetLocalPlayerPosition()));
    // The level's long-range big buildings stay loaded from the start.
    GameSteps_Note(GameStep::CStreaming_RequestBigBuildings);
    CStreaming::RequestBigBuildings(CGame::currLevel);
    GameSteps_Note(GameStep::CStreaming_FlushRequests);
    CStreaming::FlushRequests(false);
    GameSteps_Note(GameStep::CStreaming_RemoveUnusedIslands);
    CStreaming::RemoveUnusedIslands(CGame::currLevel);
    // A log line, not a raw one on standard output: the terminal shows the client's lines,
    // errors and chat.
    DebugLog("[Debug]: Streaming uses %zuK of its memory\n", static_cast<size_t>(CStreaming::ms_memoryInUse / 1024));

    LoadingStage("Load animations", true);
    GameSteps_Note(GameStep::CAnimManager_LoadAll);
    CAnimManager::LoadAnimFilesAndGroups();
    GameSteps_Note(GameStep::CStreaming_RequestStartModels2);
    CStreaming::RequestStartupModels2();
    GameSteps_Note(GameStep::CStreaming_FlushRequests);
    CStreaming::FlushRequests(false);
    GameSteps_Note(GameStep::CPed_Initialise);
    CPed::Initialise();
    GameWiring_Install(GameWiringStage::Peds);
    GameSteps_Note(GameStep::PedState_Initialise);
    PedState_Initialise();
    GameSteps_Note(GameStep::CEventList_Initialise);
    CEventList::Initialise();

    LoadingStage("Find big buildings", false);
    // Big buildings come only from models that carry the flag; none is looked for here.
    GameSteps_Note(GameStep::BigBuildings_Initialise);

    LoadingStage("Setup game variables", false);
    GameSteps_Note(GameStep::CRadar_Initialise);
    CRadar::Initialise();
    GameSteps_Note(GameStep::CRadar_DrawMap);
    CRadar::LoadTextures();
    GameSteps_Note(GameStep::Weapons_Initialise);
    CWeapon::InitialiseWeapons();
    GameWiring_Install(GameWiringStage::Weapons);

    LoadingStage("Setup game variables", false);
    GameSteps_Note(GameStep::CPopulation_Initialise);
    CPopulation::Initialise();
    GameWiring_Install(GameWiringStage::Population);
    GameSteps_Note(GameStep::CCoronas_Initialise);
    CCoronas::Initialise();
    GameSteps_Note(GameStep::CShadows_Initialise);
    CShadows::Initialise();
    GameWiring_Install(GameWiringStage::Shadows);
    GameSteps_Note(GameStep::WeaponEffects_Initialise);
    CWeaponEffects::Init();
    GameSteps_Note(GameStep::CSkidmarks_Initialise);
    CSkidmarks::Initialise();
    GameSteps_Note(GameStep::ChatLog_ResetState);
    ChatLog_ResetState();
    GameSteps_Note(GameStep::CGlass_Initialise);
    CGlass::Initialise();

    LoadingStage("Setup game variables", false);
    GameSteps_Note(GameStep::CClock_Initialise);
    CClock::Initialise(1000);
    // The handling data was read once with the settings; nothing of it is reset here.
    GameSteps_Note(GameStep::Handling_Initialise);
    // The world's cranes: their parts are found, none is kept.
    GameSteps_Note(GameStep::VehicleRecordList_Initialise);
    CCraneList::Init();
    // Nothing of its own to set up: each effect starts in its own step below.
    GameSteps_Note(GameStep::CustomEffects_Initialise);
    GameSteps_Note(GameStep::CRubbish_Initialise);
    CRubbish::Initialise();
    GameSteps_Note(GameStep::CRopeSet_Initialise);
    CRopeSet::Initialise();
    GameSteps_Note(GameStep::CClouds_Initialise);
    CClouds::Initialise();
    GameSteps_Note(GameStep::CSpecialFX_Initialise);
    CSpecialFX::Initialise();
    GameSteps_Note(GameStep::CMarker3D_LoadModels);
    CMarker3D::LoadModels();
    // The sky dome holds no state to reset: its star field follows the clock each frame.
    GameSteps_Note(GameStep::Sky_ResetState);
    GameSteps_Note(GameStep::CWaterCannons_Initialise);
    CWaterCannons::Initialise();

    LoadingStage("Position dynamic objects", false);
    GameSteps_Note(GameStep::SceneryMovers_Initialise);
    SceneryMovers_Initialise();

    LoadingStage("Initialise vehicle paths", false);
    GameSteps_Note(GameStep::Vehicles_FlushModels);
    CStreaming::FlushRequests(false);
    GameSteps_Note(GameStep::CSkyDome_Initialise);
    CSkyDome::Initialise();
    GameSteps_Note(GameStep::InitRouteNodes);
    InitRouteNodes(&gRouteNodes);
    GameSteps_Note(GameStep::CPlane_InitPlanes);
    CPlane::InitPlanes();
    // The player's model, when it is not loaded yet.
    if (!CStreaming::IsLoaded(0)) {
        GameSteps_Note(GameStep::CStreaming_RequestModel, "0");
        CStreaming::RequestModel(0, STREAMFLAGS_KEEP_LOADED | STREAMFLAGS_DEPENDENT);
        GameSteps_Note(GameStep::CStreaming_FlushRequests);
        CStreaming::FlushRequests(false);
    }
    CreateLocalPlayerPedOnGround();

    LoadingStage("Load scene", false);
    GameSteps_Note(GameStep::CollisionLevel_Set);
    CCollision::levelInMemory = currLevel;
    GameSteps_Note(GameStep::CPad_Clear);
    CPad::GetPad(0)->Clear(true);
    CPad::GetPad(1)->Clear(true);
    GameSteps_Note(GameStep::PlayerCoordOverride_Register);
    PlayerCoordOverride_Register();
    GameSteps_Note(GameStep::CHeli_ResetTrackedHelis);
    CHeli::ResetTrackedHelis();
    GameSteps_Note(GameStep::CNetGame_Create);
    NetGame_Initialise();
    // Closes the app's loading screen and opens the server choice, whatever happened above.
    GameSteps_Note(GameStep::OnLoadingProgress, "2.0");
    OnLoadingProgress("", 2.0f);
    return 1;
}

void InitialiseGameOnce()
{
    // The first loading frame, then the stages.
    LoadingScreen_Show(nullptr, nullptr, "loadsc0");
    CGame::Initialise("DATA\\CONFIG.DAT");
    gGameInitialised = true;
    // What the running game leaves unconnected (the client prints it with --verbose).
    HookRegistry_LogDefaults();
}

// ---- 5. The per-frame process ----

namespace {

uint32_t MillisecondsSinceUpdate() { return CTimer::GetElapsedSinceUpdateMs() / CTimer::GetTicksPerMs(); }

}  // namespace

void CGame::Process()
{
    GameSteps_Note(GameStep::ChatInput_Process);
    CKeyBoard::Process();
    GameSteps_Note(GameStep::CNetTextDrawPool_ProcessTouches);
    if (pNetGame && pNetGame->GetTextDrawPool())
        pNetGame->GetTextDrawPool()->ProcessTouches();
    // The chat-bubble pool is processed by the net game's own frame.
    GameSteps_Note(GameStep::TouchEventBar_Process);
    TouchEventBar::Process();
    GameSteps_Note(GameStep::ChatLog_ProcessTouch);
    ChatLog_ProcessTouch();
    GameSteps_Note(GameStep::TouchLayout_Process);
    TouchLayout_Process();
    GameSteps_Note(GameStep::InstanceGrid_Update);
    InstanceGrid::Update();
    GameSteps_Note(GameStep::CPad_UpdatePads);
    CPad::UpdatePads();
    GameSteps_Note(GameStep::CSkyDome_UpdateStarfield);
    CSkyDome::UpdateStarfield();
    GameSteps_Note(GameStep::CNetGame_Process);
    if (pNetGame)
        pNetGame->Process();
    // The level of the map zone the local player is in.
    GameSteps_Note(GameStep::WorldFocus_Update);
    CZones::Update();

    const uint32_t beforeStreaming = MillisecondsSinceUpdate();
    GameSteps_Note(GameStep::CStreaming_Update);
    CStreaming::Update();
    uint32_t streamingMs = MillisecondsSinceUpdate() - beforeStreaming;
    GameSteps_Note(GameStep::Weather_ResetWindSources);
    Weather_ClearWindSources();

    // Streaming, the net game, touches and the pads go on during a pause; the world waits.
    if (CTimer::GetIsPaused())
        return;

    GameSteps_Note(GameStep::PlayerCoordOverride_Teleport);
    PlayerCoordOverride_Teleport();
    GameSteps_Note(GameStep::Sprite2d_InitPerFrame);
    Sprite2d_InitPerFrame();
    GameSteps_Note(GameStep::CFont_InitPerFrame);
    CFont::InitPerFrame();
    GameSteps_Note(GameStep::CClock_Update);
    CClock::Update();
    // Rain, wind and lightning come with the weather module's update.
    GameSteps_Note(GameStep::Weather_Update);
    Weather_Update();
    GameSteps_Note(GameStep::TextureDatabaseRuntime_Update);
    // On a fixed frame time (an input-scripted run) the full images the reader was sent in
    // one frame are applied in the next, as on an idle machine, however slowly it gets on.
    if (CTimer::HasFixedFrameTime())
        TextureDatabaseRuntime::WaitForSentRequests();
    TextureDatabaseRuntime::Update();
    GameSteps_Note(GameStep::CHeli_UpdateHelis);
    CHeli::UpdateTrackedHelis();
    GameSteps_Note(GameStep::CPlane_UpdatePlanes);
    CPlane::UpdatePlanes();
    GameSteps_Note(GameStep::CSkidmarks_Update);
    CSkidmarks::Update();
    GameSteps_Note(GameStep::ChatLog_Update);
    ChatLog_Update();
    GameSteps_Note(GameStep::ScreenText_Process);
    ScreenText_Process();
    GameSteps_Note(GameStep::CGlass_Update);
    CGlass::Update();
    GameSteps_Note(GameStep::CEventList_Update);
    CEventList::Update();
    GameSteps_Note(GameStep::CParticle_Update);
    CParticle::Update();
    GameSteps_Note(GameStep::Fires_Update);
    Fires_Update(&gFireManager);

    // Pedestrians are added only when streaming left time in this frame.
    uint32_t populationMs = streamingMs;
    if (streamingMs < 3) {
        const uint32_t before = MillisecondsSinceUpdate();
        GameSteps_Note(GameStep::CPopulation_Update, "1");
        CPopulation::Update(true);
        populationMs = MillisecondsSinceUpdate() - before;
    } else {
        GameSteps_Note(GameStep::CPopulation_Update, "0");
        CPopulation::Update(false);
    }

    GameSteps_Note(GameStep::Weapons_Update);
    CWeapon::UpdateWeapons();
    GameSteps_Note(GameStep::CarGenerators_Process);
    CCarGeneratorList::Process();
    GameSteps_Note(GameStep::VehicleRecordList_Update);
    CCraneList::Process();
    GameSteps_Note(GameStep::CClouds_Update);
    CClouds::Update();
    GameSteps_Note(GameStep::CWaterCannons_Update);
    CWaterCannons::Update();
    GameSteps_Note(GameStep::CWorld_Process);
    CWorld::Process();
    GameSteps_Note(GameStep::PlayerPickups_Process);
    CPickups::Update();
    GameSteps_Note(GameStep::CRubbish_Update);
    CRubbish::Update();
    GameSteps_Note(GameStep::CRopeSet_Update);
    CRopeSet::Update();
    GameSteps_Note(GameStep::CSpecialFX_Update);
    CSpecialFX::Update();
    // The sky's frame work is the star field's and the clouds' own steps.
    GameSteps_Note(GameStep::Sky_Update);
    GameSteps_Note(GameStep::CTimeCycle_Update);
    CTimeCycle::Update();
    // The attribute boxes around the camera and the local player.
    GameSteps_Note(GameStep::CWorld_ProcessNearPlayer);
    CAttributeZones::Update();
    GameSteps_Note(GameStep::CCamera_Update);
    CCamera_Update();
    GameSteps_Note(GameStep::CGameLogic_Update);
    CGameLogic::Update();
    GameSteps_Note(GameStep::CCoronas_Update);
    CCoronas::Update();
    GameSteps_Note(GameStep::CustomPipelines_UpdateDayNightBalance);
    CustomPipelines_UpdateDayNightBalance();
    GameSteps_Note(GameStep::CShadows_UpdateStaticShadows);
    CShadows::UpdateStaticShadows();
    GameSteps_Note(GameStep::CShadows_UpdatePermanentShadows);
    CShadows::UpdatePermanentShadows();

    if (populationMs <= 1) {
        GameSteps_Note(GameStep::TrafficGeneration_Step);
        BoostCarGeneratorsIfFewCars();
    }
    GameSteps_Note(GameStep::VehicleAi_PeriodicUpdate);
    RemoveVehicleNearCameraIfPoolFull();
}

namespace {

void SizeMainCameraBuffers(rw::Camera* camera, int32_t viewWidth, int32_t viewHeight, float viewWindow)
{
    const float scale = RenderOptions::resolutionScale;
    const RwRect rect{0, 0, static_cast<int32_t>(static_cast<float>(viewWidth) * scale),
                      static_cast<int32_t>(static_cast<float>(viewHeight) * scale)};
    CameraSize(camera, &rect, viewWindow);
    // At the view's own size the frame buffer is the view's drawable: no copy at the frame's end.
    // Decided again on every sizing, also when CameraSize kept the buffers.
    rw::gl3::setViewRaster(camera->frameBuffer, viewWidth, viewHeight);
}

}  // namespace

void Game_ResizeMainCamera(int32_t width, int32_t height)
{
    SkelGlobals.width = width;
    SkelGlobals.height = height;
    rw::Camera* camera = Skel_GetMainCamera();
    if (!camera)
        return;
    // The field of view is the camera's setting once the camera exists; 70 degrees until then.
    constexpr float kFieldOfViewDegrees = 70.0f;
    SizeMainCameraBuffers(camera, width, height, std::tan(kFieldOfViewDegrees * 0.5f * 3.14159265f / 180.0f));
}

// ---- 6. The frame: render order ----

namespace {

// Until the time cycle is read (frames run without start-up in tests): a far clip and fog start.
constexpr float kTimeCycleFarClipStandIn = 2000.0f;
constexpr float kTimeCycleFogStartStandIn = 600.0f;

// True between the scene camera's begin and end of update.
bool gSceneCameraOpen = false;

// The engine is there to draw with once the skeleton made its main camera.
rw::Camera* SceneCamera() { return Skel_GetMainCamera(); }

void SetRenderState(RwRenderState state, uint32_t value)
{
    if (GameSteps_Observed()) {
        char detail[24];
        snprintf(detail, sizeof detail, "%d=%u", static_cast<int>(state), value);
        GameSteps_Note(GameStep::RwRenderStateSet, detail);
    }
    if (SceneCamera())
        RwRenderStateSet(state, reinterpret_cast<void*>(static_cast<uintptr_t>(value)));
}

// The world pass's cull modes go through the helper, so that the shadow map's forced
// front-face culling holds for the whole pass.
void SetCullMode(RwCullMode mode)
{
    if (GameSteps_Observed()) {
        char detail[24];
        snprintf(detail, sizeof detail, "%d=%u", static_cast<int>(rwRENDERSTATECULLMODE), unsigned(mode));
        GameSteps_Note(GameStep::RwRenderStateSet, detail);
    }
    if (SceneCamera())
        RwHelper_SetCullMode(mode);
}

// The main camera keeps its size and takes the view window of the field of view: the
// camera's own once it has one, else the 70 degrees the camera starts with.
void SizeMainCamera(rw::Camera* camera, bool cameraView)
{
    GameSteps_Note(GameStep::CameraSize);
    if (!camera)
        return;
    float fieldOfView = cameraView ? View_GetRequestedFieldOfView() : 70.0f;
    if (!(fieldOfView > 0.0f && fieldOfView < 179.0f))
        fieldOfView = 70.0f;
    CameraSize(camera, nullptr, std::tan(fieldOfView * 0.5f * 3.14159265f / 180.0f));
}

void EndSceneCameraUpdate()
{
    GameSteps_Note(GameStep::RwCameraEndUpdate);
    if (gSceneCameraOpen && SceneCamera())
        RwCameraEndUpdate(SceneCamera());
    gSceneCameraOpen = false;
}

void TimedStart(const char* name) { tbStartTimer(0, name); }
void TimedEnd(const char* name) { tbEndTimer(name); }

// The shadow map's lookup (state 18) and the sun's diffuse term (state 20).
bool Scene_NeedsStates18And20() { return ShadowMap_IsHighQuality(); }
bool Scene_NeedsState20() { return ShadowMap_IsEnabled(); }
// The letterbox's border filter: on while the bars show and the filter is the plain kind.
bool Camera_BlurActive()
{
    return gCamera.wideScreenBarPercent > 0.0f && (gCamera.filterType == 0 || gCamera.filterType == 2);
}

}  // namespace

int Scene_BeginCameraUpdate()
{
    GameSteps_Note(GameStep::Scene_BeginCameraUpdate);
    SizeMainCamera(SceneCamera(), true);
    GameSteps_Note(GameStep::EntityVisibility_SetCamera);
    EntityVisibility_SetCamera(SceneCamera());
    rw::Camera* camera = SceneCamera();
    if (!camera)
        return 0;
    // The horizon's colour behind everything; a dusk sky until the time cycle is read.
    rw::RGBA colour = kClearColour;
    if (CTimeCycle::IsLoaded()) {
        const int32_t* sky = CTimeCycle::ms_current.skyBottom;
        colour = {uint8_t(sky[0]), uint8_t(sky[1]), uint8_t(sky[2]), 255};
    }
    camera->clear(&colour, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ | rw::Camera::CLEARSTENCIL);
    if (!Skel_BeginCameraUpdate())
        return 0;
    gSceneCameraOpen = true;
    return 1;
}

int Screen_BeginWithClear(uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2, uint8_t g2, uint8_t b2, uint8_t a)
{
    GameSteps_Note(GameStep::Screen_BeginWithClear);
    SizeMainCamera(SceneCamera(), false);
    GameSteps_Note(GameStep::EntityVisibility_SetCamera);
    EntityVisibility_SetCamera(SceneCamera());
    rw::Camera* camera = SceneCamera();
    if (!camera)
        return 0;
    rw::RGBA colour = {r1, g1, b1, a};
    camera->clear(&colour, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ | rw::Camera::CLEARSTENCIL);
    if (!Skel_BeginCameraUpdate())
        return 0;
    // Left open: the next frame's first step ends it.
    gSceneCameraOpen = true;
    GameSteps_Note(GameStep::Sprite2d_InitPerFrame);
    Sprite2d_InitPerFrame();
    if (a != 0) {
        // A vertical gradient over the whole screen, (r1, g1, b1) at the top.
        char detail[48];
        snprintf(detail, sizeof detail, "%u %u %u > %u %u %u, %u", r1, g1, b1, r2, g2, b2, a);
        GameSteps_Note(GameStep::Sprite2d_DrawRectCornerColours, detail);
        const Sprite2dColour top = {r1, g1, b1, a}, bottom = {r2, g2, b2, a};
        CRect screen;
        screen.left = 0;
        screen.top = 0;
        int32_t width = 0, height = 0;
        rw::gl3::screenSpaceSize(camera, &width, &height);
        screen.right = float(width);
        screen.bottom = float(height);
        Sprite2d_DrawImmediate(nullptr, screen, bottom, bottom, top, top);
    }
    return 1;
}

namespace {

// The render helpers' default state block; like SetRenderState, only for a scene camera.
void GameDefaultRenderStates()
{
    GameSteps_Note(GameStep::RwHelper_SetDefaultRenderStates);
    if (SceneCamera())
        RwHelper_SetDefaultRenderStates();
}

}  // namespace

void Game_RenderWorldEntities()
{
    GameDefaultRenderStates();
    GameSteps_Note(GameStep::CustomPipelines_ResetQueues);
    CustomPipelines_ResetQueues();
    GameSteps_Note(GameStep::VehiclePipeline_ResetQueues);
    VehiclePipeline_ResetQueues();
    const bool engine = SceneCamera() != nullptr;
    GameSteps_Note(GameStep::CRenderer_RenderBuildings);
    if (engine)
        CRenderer::RenderBuildings();
    GameSteps_Note(GameStep::CRenderer_RenderVehicles);
    if (engine)
        CRenderer::RenderVehicles();
    GameSteps_Note(GameStep::CRenderer_RenderPedsWeapon);
    if (engine)
        CRenderer::RenderPedsWeapon();
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 0);
    SetRenderState(rwRENDERSTATEZTESTENABLE, 1);
    GameSteps_Note(GameStep::FlushFogAndUniforms);
    if (engine)
        rw::gl3::flushFogAndUniforms();
    SetRenderState(rwRENDERSTATEZTESTENABLE, 1);
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 1);
    GameSteps_Note(GameStep::FlushFogAndUniforms);
    if (engine)
        rw::gl3::flushFogAndUniforms();
    SetRenderState(rwRENDERSTATEVERTEXALPHAENABLE, 0);
    SetRenderState(rwRENDERSTATEZTESTENABLE, 1);
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 1);
    SetRenderState(rwRENDERSTATEFOGENABLE, 1);
    GameSteps_Note(GameStep::Lights_SetDefaultAmbient);
    Lights_SetDefaultAmbient();
    SetCullMode(rwCULLMODECULLBACK);
    // Without the sky model its band goes first; the dome comes after the opaque queues.
    if (engine)
        CSkyDome::RenderBeforeWorld();
    GameSteps_Note(GameStep::CustomPipelines_RenderFirstPass);
    CustomPipelines_RenderFirstPass();
    SetRenderState(rwRENDERSTATEZTESTENABLE, 1);
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 1);
    SetRenderState(rwRENDERSTATEFOGENABLE, 1);
    SetCullMode(rwCULLMODECULLBACK);
    GameSteps_Note(GameStep::Lights_SetAlternateAmbient);
    Lights_SetAlternateAmbient();
    GameSteps_Note(GameStep::VehiclePipeline_RenderOpaqueQueue);
    VehiclePipeline_RenderOpaqueMeshes();
    // The dome at the far plane behind the opaque world: shaded only where none of it
    // stands, the pixels it would have left there drawn first. Before the hull masks
    // (depth alone) and the peds, which met it drawn first too.
    GameSteps_Note(GameStep::CSkyDome_Render);
    if (engine)
        CSkyDome::RenderBehindWorld();
    VehiclePipeline_RenderHullMasks();
    GameSteps_Note(GameStep::CRenderer_RenderPeds);
    if (engine)
        CRenderer::RenderPeds();
    SetRenderState(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    SetRenderState(rwRENDERSTATEZTESTENABLE, 1);
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 1);
    SetCullMode(rwCULLMODECULLNONE);
    GameSteps_Note(GameStep::Lights_SetDefaultAmbient);
    Lights_SetDefaultAmbient();
    // Entities fading in (and those always drawn sorted), far to near, then the vehicle and
    // boat parts queued as alpha: their buildings' meshes join the alpha pass below.
    GameSteps_Note(GameStep::EntityVisibility_RenderFadingEntities);
    if (engine) {
        EntityVisibility_RenderFadingEntities(EntityVisibility_GetFadingEntityList());
        EntityVisibility_RenderBoatAlphaAtomics();
        EntityVisibility_RenderAlphaAtomics();
    }
    // The buildings' meshes with alpha (any texture with an alpha channel, as every one of
    // the sample world's is) after everything opaque; left undrawn they would never show.
    GameSteps_Note(GameStep::CustomPipelines_RenderSecondPass);
    CustomPipelines_RenderSecondPass();
}

namespace {

// The effects.
void RenderScene()
{
    SetRenderState(rwRENDERSTATEFOGENABLE, 0);
    GameSteps_Note(GameStep::CWaterCannons_Render);
    if (SceneCamera())
        CWaterCannons::Render();
    // The special effects' pass ends with the 3D markers.
    GameSteps_Note(GameStep::CSpecialFX_Render);
    if (SceneCamera())
        CSpecialFX::Render();
    GameSteps_Note(GameStep::CMarker3D_RenderAll);
    if (SceneCamera())
        CMarker3D::RenderAll();
    if (RenderOptions::shadows) {
        GameSteps_Note(GameStep::CShadows_RenderStaticShadows);
        if (SceneCamera())
            CShadows::RenderStaticShadows();
        GameSteps_Note(GameStep::CShadows_RenderStoredShadows);
        if (SceneCamera())
            CShadows::RenderStoredShadows();
    }
    // The frame's shadows are spent whether drawn or not.
    CShadows::ms_storedCount = 0;
    GameDefaultRenderStates();
    SetRenderState(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    SetRenderState(rwRENDERSTATEZTESTENABLE, 1);
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 1);
    SetRenderState(rwRENDERSTATECULLMODE, 1);
    GameSteps_Note(GameStep::Lights_SetAlternateAmbient);
    Lights_SetAlternateAmbient();
    GameSteps_Note(GameStep::VehiclePipeline_RenderAlphaQueue);
    VehiclePipeline_RenderAlphaQueue();
    SetRenderState(rwRENDERSTATEFOGENABLE, 0);
    if (RenderOptions::skidMarks) {
        GameSteps_Note(GameStep::CSkidmarks_Render);
        if (SceneCamera())
            CSkidmarks::Render();
    }
    GameSteps_Note(GameStep::CHeli_DrawTrackedHeliLights);
    CHeli::DrawTrackedHeliLights();
    if (RenderOptions::coronas) {
        GameSteps_Note(GameStep::CCoronas_Render);
        if (SceneCamera())
            CCoronas::Render();
    }
    if (RenderOptions::particles) {
        GameSteps_Note(GameStep::CParticle_Render);
        if (SceneCamera())
            CParticle::Render();
    }
    GameSteps_Note(GameStep::CWeaponEffects_Render);
    CWeaponEffects::Render();
    // No entity is ever highlighted: the step keeps its place in the frame.
    GameSteps_Note(GameStep::Render_HighlightedEntity);
    GameSteps_Note(GameStep::CRenderer_RenderFirstPersonVehicle);
    if (SceneCamera())
        CRenderer::RenderFirstPersonVehicle();
    GameSteps_Note(GameStep::PostFX_Render);
    if (ScenePost_SceneImageActive()) {
        // Ends the scene's update and draws its image onto the view; the 2D pass then
        // draws over the view, so the camera's update opens again without a clear.
        RenderScenePostEffects();
        if (!RwCameraBeginUpdate(SceneCamera()))
            gSceneCameraOpen = false;
    }
}

}  // namespace

void GameLoopIdle(int render)
{
    EndSceneCameraUpdate();
    GameSteps_Note(GameStep::CTimer_Update);
    CTimer::Update();
    GameSteps_Note(GameStep::tbStartFrame);
    tbStartFrame();
    GameSteps_Note(GameStep::Sprite2d_InitPerFrame);
    Sprite2d_InitPerFrame();
    Sprite2d_Nop();
    GameSteps_Note(GameStep::CFont_InitPerFrame);
    CFont::InitPerFrame();
    GameSteps_Note(GameStep::PointLights_Reset);
    PointLights_Reset();

    TimedStart("CGame::Process");
    GameSteps_Note(GameStep::CGame_Process);
    CGame::Process();
    TimedEnd("CGame::Process");

    // The only wait for the UI thread: the queue is empty before this frame records.
    GameSteps_Note(GameStep::RenderQueue_WaitForFlush);
    RenderQueue::WaitForFlush();
    GameSteps_Note(GameStep::ModelSnapshots_RenderPending);
    ModelSnapshots_RenderPending();
    GameSteps_Note(GameStep::PlateTextures_PrepareVehicles);
    PlateTextures_PrepareVehicles();
    // The server's texts that changed are drawn into their pictures, no camera open.
    GameSteps_Note(GameStep::TextDraw_PreparePictures);
    TextDraw_PreparePictures();
    GameSteps_Note(GameStep::NameTags_PreparePictures);
    NameTags_PreparePictures();
    TimedStart("DMAudio.Service");
    GameSteps_Note(GameStep::DMAudio_Service);
    // The camera is the listener.
    DMAudio::Instance().SetListener(gCamera.matrix.position, gCamera.matrix.right, gCamera.matrix.up, gCamera.matrix.at);
    DMAudio::Instance().Service();
    TimedEnd("DMAudio.Service");
    GameSteps_Note(GameStep::Lights_SetTimeOfDayColours);
    Lights_SetTimeOfDayColours(Skel_GetMainWorld());
    if (!render)
        return;

    TimedStart("CnstrRenderList");
    GameSteps_Note(GameStep::CRenderer_ConstructRenderList);
    CRenderer::ConstructRenderList();
    TimedEnd("CnstrRenderList");
    TimedStart("PreRender");
    GameSteps_Note(GameStep::CRenderer_PreRender);
    CRenderer::PreRender();
    TimedEnd("PreRender");
    GameSteps_Note(GameStep::Players_UpdateAttachedObjects);
    CWorld::UpdatePlayersAttachedObjects();
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 0);

    rw::Camera* camera = SceneCamera();
    const float scale = GameSettings::drawDistanceFactor;
    GameSteps_Note(GameStep::RwCameraSetFarClipPlane);
    GameSteps_Note(GameStep::RwCameraSetFogDistance);
    if (camera) {
        const bool cycle = CTimeCycle::IsLoaded();
        const float farClip = cycle ? CTimeCycle::ms_current.farClip : kTimeCycleFarClipStandIn;
        const float fogStart = cycle ? CTimeCycle::ms_current.fogStart : kTimeCycleFogStartStandIn;
        RwCameraSetFarClipPlane(camera, farClip / 3.0f * scale * 1.05f);
        RwCameraSetFogDistance(camera, fogStart * scale);
    }
    // The sun as a far point: the shaders' specular and environment light aim at it.
    GameSteps_Note(GameStep::SetSunPosUniform);
    {
        const CVector& sun = CTimeCycle::GetSunDirection();
        const float sunPos[3] = {sun.x * 2000.0f, sun.y * 2000.0f, sun.z * 2000.0f};
        rw::gl3::setUniform(rw::gl3::u_sunPos, sunPos);
    }
    GameSteps_Note(GameStep::ShadowCamera_Render);
    if (camera)
        ShadowMap_Render();
    GameSteps_Note(GameStep::ReflectionPass_Render);
    if (camera)
        ReflectionPass_Render();
    // The shaders' eye: fog distances, reflections and the sky are measured from it.
    GameSteps_Note(GameStep::SetEyeUniform);
    if (camera) {
        const CVector& eye = gCamera.GetPosition();
        const float eyeUniform[3] = {eye.x, eye.y, eye.z};
        rw::gl3::setUniform(rw::gl3::u_eye, eyeUniform);
    }
    // The scene camera's frustum is the camera's own (built by its update) and the
    // engine's (built as the update begins): nothing is left to prepare here.
    GameSteps_Note(GameStep::PrepareSceneCamera);
    GameSteps_Note(GameStep::CWaterLevel_UpdateVisiblePolygons);
    CWaterLevel::UpdateVisiblePolygons();

    GameSteps_Note(GameStep::RwCameraBeginUpdate);
    // With post effects the scene draws into an image the post pass reads.
    if (camera)
        ScenePost_BeginScene(camera);
    if (camera && RwCameraBeginUpdate(camera))
        gSceneCameraOpen = true;
    if (!Scene_BeginCameraUpdate()) {
        // The surface is gone; the skeleton's turn brings it back before the next frame.
        EndSceneCameraUpdate();
        ScenePost_RestoreView();
        return;
    }

    TimedStart("RenderScene");
    const bool shadowStates = Scene_NeedsStates18And20();
    if (shadowStates || (Scene_NeedsState20() && GameSettings::screenEffect != 0)) {
        GameSteps_Note(GameStep::SceneShadowStatesOn);
        rw::gl3::setRenderState(rw::gl3::SUNDIFFUSE, reinterpret_cast<void*>(uintptr_t{1}));
        if (shadowStates)
            rw::gl3::setRenderState(rw::gl3::SHADOWMAPLOOKUP, reinterpret_cast<void*>(uintptr_t{1}));
    }
    // The sun's diffuse term and the shadow bias light what faces the shadow sun (the one
    // held between its 08:00 and 15:00 places); the uniform carries the light's travel.
    GameSteps_Note(GameStep::SetSunDirection);
    const CVector& sun = CTimeCycle::GetShadowSunDirection();
    rw::gl3::setSunDirection(-sun.x, -sun.y, -sun.z);
    Game_RenderWorldEntities();
    GameDefaultRenderStates();
    SetRenderState(rwRENDERSTATECULLMODE, 1);
    GameSteps_Note(GameStep::CWaterLevel_RenderWater);
    if (SceneCamera())
        CWaterLevel::RenderWater();
    CWaterLevel::PreRenderWater();
    GameSteps_Note(GameStep::CRenderer_RenderBoats);
    GameSteps_Note(GameStep::CRenderer_RenderFadingInUnderwaterEntities);
    if (SceneCamera()) {
        CRenderer::RenderBoats();
        CRenderer::RenderFadingInUnderwaterEntities();
    }
    SetRenderState(rwRENDERSTATECULLMODE, 1);
    GameSteps_Note(GameStep::Weather_RenderRainStreaks);
    if (SceneCamera())
        Weather_RenderRainStreaks();
    GameSteps_Note(GameStep::SceneShadowStatesOff);
    if (SceneCamera()) {
        rw::gl3::setRenderState(rw::gl3::SUNDIFFUSE, reinterpret_cast<void*>(uintptr_t{0}));
        rw::gl3::setRenderState(rw::gl3::SHADOWMAPLOOKUP, reinterpret_cast<void*>(uintptr_t{0}));
    }
    TimedEnd("RenderScene");

    GameSteps_Note(GameStep::CRenderer_RenderCollisionDebug);
    CRenderer::RenderCollisionDebug();
    GameSteps_Note(GameStep::Debug_RenderPaths);
    ThePaths.DrawDebugNodes();
    GameSteps_Note(GameStep::Debug_RenderLines);
    Debug_RenderLines();
    GameDefaultRenderStates();

    TimedStart("RenderEffects");
    RenderScene();
    TimedEnd("RenderEffects");

    if (Camera_BlurActive())
    {
        GameSteps_Note(GameStep::CCamera_SetBlurAlpha, "150");
        gCamera.SetBorderFilterLevel(150);
    }
    TimedStart("RenderMotionBlur");
    TimedEnd("RenderMotionBlur");

    TimedStart("Render2dStuff");
    Render2dStuff();
    TimedEnd("Render2dStuff");
    EndSceneCameraUpdate();

    TimedStart("RenderMenus");
    GameSteps_Note(GameStep::DebugMenu_Process);
    DebugMenu_Process(&gDebugMenu);
    TimedEnd("RenderMenus");

    TimedStart("Render2dStuff-Fade");
    Debug_DrawFrameInfo();
    GameSteps_Note(GameStep::CHud_DrawAfterFade);
    CHud::DrawAfterFade();
    TimedEnd("Render2dStuff-Fade");

    EndOfFrame();
}

// The menu frame: the debug menu, then what is there is shown.
void RenderMenus()
{
    GameSteps_Note(GameStep::DebugMenu_Process);
    DebugMenu_Process(&gDebugMenu);
    Skel_ShowFrame();
}

// ---- 7. The 2D pass, the fade overlay, the debug displays and the end of the frame ----

void Render2dStuff()
{
    GameSteps_Note(GameStep::Render2dStuff);
    if (!RenderOptions::showTouchControls.load(std::memory_order_relaxed) || !RenderOptions::overlay2d)
        return;
    SetRenderState(rwRENDERSTATEZTESTENABLE, 0);
    SetRenderState(rwRENDERSTATEZWRITEENABLE, 0);
    SetRenderState(rwRENDERSTATEVERTEXALPHAENABLE, 1);
    SetRenderState(rwRENDERSTATESRCBLEND, 5);
    SetRenderState(rwRENDERSTATEDESTBLEND, 6);
    SetRenderState(rwRENDERSTATECULLMODE, 1);
    GameSteps_Note(GameStep::CPickups_DrawPickupTexts);
    CPickups::DrawPickupTexts();
    GameSteps_Note(GameStep::ImGuiOverlay_BeginFrame);
    ImGuiOverlay_BeginFrame();
    GameSteps_Note(GameStep::ImGuiOverlay_FeedTouch);
    {
        int x = 0, y = 0;
        Skel_GetTouch(0, &x, &y);
        ImGuiOverlay_FeedTouch(float(x), float(y), Skel_IsTouchActive(0));
    }
    GameSteps_Note(GameStep::CRenderer_RenderDebugLabels);
    CRenderer::RenderDebugLabels();
    GameSteps_Note(GameStep::CTimeCycle_DrawEditor);
    CTimeCycle::DrawEditor();
    GameSteps_Note(GameStep::CBoxOcclusion_RenderDebug);
    CBoxOcclusion::RenderDebug();
    GameSteps_Note(GameStep::CCamera_DrawBorders);
    gCamera.DrawBorders();
    GameSteps_Note(GameStep::DrawScopeBars);
    if (CPed* ped = GetLocalPlayerPed())
        gCamera.DrawScopeBars(ped->GetWeapon().m_type);
    // No help box is ever filled: the server's texts have their own steps.
    GameSteps_Note(GameStep::CMessages_DrawHelp);
    RenderScreenEffects();
    // The photo camera's flash over the view.
    GameSteps_Note(GameStep::CSpecialFX_Render2D);
    CSpecialFX::Render2D();
    GameSteps_Note(GameStep::MessageList_Render);
    MessageList_Render();
    GameSteps_Note(GameStep::CNetLabelPool_Draw);
    if (pNetGame && pNetGame->GetLabelPool())
        pNetGame->GetLabelPool()->Draw();
    GameSteps_Note(GameStep::CHud_Draw);
    CHud::Draw();
    // The minimap on the HUD's radar disc and its blips, as far as the HUD's pass let them;
    // then the markers the blips ask for.
    GameSteps_Note(GameStep::CRadar_DrawRadar);
    CRadar::DrawAfterHud();
    GameSteps_Note(GameStep::CHud_DrawMarkers);
    CRadar::PlaceBlipMarkers();
    GameSteps_Note(GameStep::ScreenText_Draw);
    ScreenText_Draw();
    // The layout has no labels to draw: the step keeps its place in the 2D pass.
    GameSteps_Note(GameStep::TouchLayout_DrawLabels);
    GameSteps_Note(GameStep::CNetTextDrawPool_Draw);
    if (pNetGame && pNetGame->GetTextDrawPool())
        pNetGame->GetTextDrawPool()->Draw();
    GameSteps_Note(GameStep::NameTags_Draw);
    NameTags_Draw();
    GameSteps_Note(GameStep::CNetChatBubblePool_Render);
    if (pNetGame && pNetGame->GetChatBubblePool())
        pNetGame->GetChatBubblePool()->Render();
    GameSteps_Note(GameStep::Speedometer_Draw);
    Speedometer_Draw();
    GameSteps_Note(GameStep::CChat_Render);
    Chat_Draw();
    GameSteps_Note(GameStep::TouchEventBar_Draw);
    TouchEventBar::Draw();
    GameSteps_Note(GameStep::ChatInput_DrawButtons);
    CKeyBoard::Draw();
    GameSteps_Note(GameStep::DrawTouchWidgets);
    DrawTouchWidgets();
    GameSteps_Note(GameStep::CRadar_Draw);
    CRadar::Draw();
    DrawBuildLine();
    Screen_DrawFadeOverlay();
    GameSteps_Note(GameStep::ImGuiOverlay_EndFrame);
    ImGuiOverlay_EndFrame();
    Debug_DrawFrameCounter();
    // The checkpoints' rings are drawn with the effects (CMarker3D::RenderAll), where
    // the depth buffer still holds the scene; the 2D pass has nothing left to draw.
    GameSteps_Note(GameStep::Checkpoints_Render);
}

bool Screen_FadeOverlayColour(int32_t fadeAlpha, const uint8_t fadeColour[3], uint32_t brightness, bool menuActive,
                              bool paused, uint8_t out[4])
{
    const uint32_t a = fadeAlpha < 0 ? 0u : fadeAlpha > 255 ? 255u : static_cast<uint32_t>(fadeAlpha);
    if (paused || (a == 0 && brightness > 255))
        return false;
    const uint32_t b = brightness > 256 ? 256 : brightness;
    uint32_t e = b < 51 ? 50 : b;
    if (menuActive)
        e = 256;
    const uint32_t f = a + 256 - e;
    if (f == 0) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return true;
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(fadeColour[i] * a / f);
    const int32_t alpha = static_cast<int32_t>(255.0 - static_cast<double>(e) * (256 - a) / 256.0);
    out[3] = static_cast<uint8_t>(alpha < 0 ? 0 : alpha);
    return true;
}

void Screen_DrawFadeOverlay()
{
    GameSteps_Note(GameStep::Screen_DrawFadeOverlay);
    // The camera's fade colour over the picture between the letterbox bars.
    const uint8_t fadeColour[3] = {gFadeColour.red, gFadeColour.green, gFadeColour.blue};
    uint8_t colour[4];
    if (!Screen_FadeOverlayColour(gFadeColour.alpha, fadeColour, FrontEndSettings.brightness,
                                  FrontEndSettings.menuActive, CTimer::GetIsPaused(), colour))
        return;
    char detail[32];
    snprintf(detail, sizeof detail, "%u %u %u %u", colour[0], colour[1], colour[2], colour[3]);
    GameSteps_Note(GameStep::Sprite2d_DrawFilledRect, detail);
    CRect inside;
    gCamera.GetScreenRectInsideBorders(inside);
    // At once, over the picture drawn so far (the debug window's list draws later), blended
    // by its alpha: the HUD before it may leave vertex alpha off, which would draw it solid.
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, reinterpret_cast<void*>(uintptr_t{1}));
    RwRenderStateSet(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t{rwBLENDSRCALPHA}));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t{rwBLENDINVSRCALPHA}));
    const Sprite2dColour fade = {colour[0], colour[1], colour[2], colour[3]};
    Sprite2d_DrawImmediate(nullptr, inside, fade, fade, fade, fade);
}

namespace {

// Frames per second over windows of 31 frames of real time.
float gFrameRate = 0.0f;
uint32_t gFrameRateFrames = 0;
double gFrameRateSeconds = 0.0;
uint32_t gFrameRateLastRealMs = 0;
bool gFrameRateStarted = false;

}  // namespace

float Debug_UpdateFrameRate(uint32_t realMs)
{
    // The first frame of a window adds no time: there is no frame before it to measure from.
    if (gFrameRateStarted)
        gFrameRateSeconds += static_cast<double>(realMs - gFrameRateLastRealMs) / 1000.0;
    ++gFrameRateFrames;
    if (gFrameRateSeconds > 0.0)
        gFrameRate = static_cast<float>(gFrameRateFrames / gFrameRateSeconds);
    if (gFrameRateFrames >= 31) {
        gFrameRateFrames = 0;
        gFrameRateSeconds = 0.0;
    }
    gFrameRateStarted = true;
    gFrameRateLastRealMs = realMs;
    return gFrameRate;
}

void Debug_ResetFrameRate()
{
    gFrameRate = 0.0f;
    gFrameRateFrames = 0;
    gFrameRateSeconds = 0.0;
    gFrameRateStarted = false;
}

bool gDebugShowPosition = false;
bool gDebugShowAtomicsRendered = false;
bool gDebugShowFrameCounter = false;
bool gDebugShowTextLine = false;
char gDebugTextLine[256] = {};

void Debug_RegisterDisplaySwitches()
{
    DebugMenu_AddVar(&gDebugMenu, "Display number of atomics rendered", &gDebugShowAtomicsRendered, true);
    DebugMenu_AddVar(&gDebugMenu, "Display posn and framerate", &gDebugShowPosition, true);
}

void Debug_FormatPositionLine(float x, float y, float z, float frameRate, char* out, int32_t size)
{
    if (!out || size <= 0)
        return;
    // No map areas are named for the display: the zone's two texts stay empty.
    const float fps = std::isfinite(frameRate) ? std::clamp(frameRate, -1e6f, 1e6f) : 0.0f;
    std::snprintf(out, static_cast<size_t>(size), "X:%4.0f Y:%4.0f Z:%4.0f F-%d %s-%s", double(x), double(y),
                  double(z), static_cast<int>(fps), "", "");
}

namespace {

// One line of debug text in the design frame's units, with a shadow one unit down-right.
void DebugPrintShadowed(const char* text, float x, float y, float scaleX, float scaleY, uint32_t colour)
{
    uint16_t wide[128];
    char bounded[128];
    std::snprintf(bounded, sizeof bounded, "%s", text);
    CFont::AsciiToUnicode(bounded, wide);
    CFont::SetBackgroundOff();
    CFont::SetLeftAligned();
    CFont::SetProportionalOn();
    CFont::SetDropShadowPosition(0);
    CFont::SetRightJustifyWrap(0.0f);
    CFont::SetWrapx(static_cast<float>(SkelGlobals.width));
    CFont::SetScale(scaleX, scaleY);
    CFont::SetColor(0xFF000000u);
    CFont::PrintString(x + 1.0f, y + 1.0f, wide);
    CFont::SetColor(colour);
    CFont::PrintString(x, y, wide);
    CFont::FlushBatch();
}

}  // namespace

void Debug_DrawFrameInfo()
{
    GameSteps_Note(GameStep::Debug_DrawFrameInfo);
    if (gDebugShowTextLine && gDebugTextLine[0]) {
        const HudScreen s = HudCurrentScreen();
        uint16_t wide[sizeof gDebugTextLine];
        gDebugTextLine[sizeof gDebugTextLine - 1] = '\0';
        CFont::AsciiToUnicode(gDebugTextLine, wide);
        CFont::SetScale(0.5f, 0.5f);
        CFont::SetColor(0xFF006CFFu);
        CFont::PrintString(10.0f * s.width / 640.0f * (4.0f / 3.0f) / s.aspect, 10.0f * s.height / 480.0f, wide);
        CFont::FlushBatch();
    }
    Debug_UpdateFrameRate(CTimer::GetRealTimeInMilliseconds());
    if (gDebugShowPosition) {
        const CVector p = GetLocalPlayerPosition();
        char line[128];
        Debug_FormatPositionLine(p.x, p.y, p.z, gFrameRate, line, int32_t(sizeof line));
        const float w = static_cast<float>(SkelGlobals.width), h = static_cast<float>(SkelGlobals.height);
        // 0xFF00CDCD: (205, 205, 0), red in the lowest byte.
        DebugPrintShadowed(line, 40.0f, 40.0f, 0.6f * w / 640.0f, 0.8f * h / 480.0f, 0xFF00CDCDu);
    }
}

void Debug_DrawFrameCounter()
{
    GameSteps_Note(GameStep::Debug_DrawFrameCounter);
    if (!gDebugShowFrameCounter)
        return;
    char line[32];
    std::snprintf(line, sizeof line, "%u", CTimer::GetFrameCounter());
    const float w = static_cast<float>(SkelGlobals.width), h = static_cast<float>(SkelGlobals.height);
    DebugPrintShadowed(line, 40.0f, 40.0f + 24.0f * h / 480.0f, 0.6f * w / 640.0f, 0.8f * h / 480.0f, 0xFFFFFFFFu);
}

void DrawBuildLine()
{
    GameSteps_Note(GameStep::DrawBuildLine);
    if (!ImGuiOverlay_InFrame())
        return;
    const HudScreen s = HudCurrentScreen();
    // 9 units across, but never below the size at which the default font's capitals stand
    // 8 pixels high (on a screen lower than 360 pixels that least size shrinks with it).
    constexpr float kLeastSize = 13.5f;
    const float fontSize = std::fmax(9.0f * s.width / 640.0f * (4.0f / 3.0f) / s.aspect,
                                     std::fmin(kLeastSize, s.height * kLeastSize / 360.0f));
    char line[64];
    std::snprintf(line, sizeof line, "Native Build: %s", Game_BuildDateTime());
    float textWidth = 0.0f, textHeight = 0.0f;
    ImGuiOverlay_CalcTextSize(line, fontSize, &textWidth, &textHeight);
    // Along the bottom edge; while the server logo shows in that corner, just above it.
    float bottom = s.height, logoTop = 0.0f;
    if (pNetGame && pNetGame->GetTextDrawPool() && pNetGame->GetTextDrawPool()->ServerLogoTop(&logoTop))
        bottom = std::fmin(bottom, logoTop);
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    ImGuiOverlay_AddText(SkelSafeAreaOffset, bottom - textHeight, white, false, fontSize, line);
}

// ---- The debug menu's player position override ----

PlayerCoordOverride gPlayerCoordOverride = {};

void PlayerCoordOverride_Register()
{
    const CVector p = GetLocalPlayerPosition();
    gPlayerCoordOverride.x = p.x;
    gPlayerCoordOverride.y = p.y;
    gPlayerCoordOverride.z = p.z;
    DebugMenu_AddVarFloat(&gDebugMenu, "X PLAYER COORD", &gPlayerCoordOverride.x, true, 10.0f, -10000.0f, 10000.0f);
    DebugMenu_AddVarFloat(&gDebugMenu, "Y PLAYER COORD", &gPlayerCoordOverride.y, true, 10.0f, -10000.0f, 10000.0f);
    DebugMenu_AddVarFloat(&gDebugMenu, "Z PLAYER COORD", &gPlayerCoordOverride.z, true, 10.0f, -10000.0f, 10000.0f);
    DebugMenu_AddVarBool8(&gDebugMenu, "UPDATE PLAYER COORD", &gPlayerCoordOverride.update, true);
}

void PlayerCoordOverride_Teleport()
{
    if (!gPlayerCoordOverride.update)
        return;
    if (CPed* ped = GetLocalPlayerPed())
        ped->Teleport(CVector(gPlayerCoordOverride.x, gPlayerCoordOverride.y, gPlayerCoordOverride.z));
    gPlayerCoordOverride.update = 0;
}

void EndOfFrame()
{
    GameSteps_Note(GameStep::EndOfFrame);
    GameSteps_Note(GameStep::DebugText_DrawQueued);
    DebugText_DrawQueued();
    GameSteps_Note(GameStep::RtCharsetBufferFlush);
    if (SceneCamera())
        RtCharsetBufferFlush();
    GameSteps_Note(GameStep::Skel_ShowFrame);
    Skel_ShowFrame();
}
