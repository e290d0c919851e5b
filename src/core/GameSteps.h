#pragma once
// The named steps of start-up, the per-frame process and the frame's render order.
// Game.cpp runs them in their fixed order; an observer (tests, tracing) sees every step
// as it runs. Steps whose subsystem is not built yet are stand-ins: they do nothing and
// report to a list of their own, so that no observer takes one for work done.
// mainThread only.

#include <cstdint>

// Steps that do their work here.
#define GAME_REAL_STEPS(X)                                                                             \
    X(Game_InitBeforeRenderer) X(Game_InitRenderer) X(Game_ShutdownRenderer) \
    X(Game_Terminate) X(ApplyGameSettingsObject) X(CreateVoiceChat) X(CTimer_Initialise) X(LoadSurfaceTable)\
    X(LoadingScreen_Show) X(Game_ApplyDrawDistance) X(CClock_Initialise) X(Weather_Init) X(Weather_Update)                \
    X(CNetGame_Create) X(ModelSnapshots_RenderPending) X(OnLoadingProgress) X(CGame_Process) X(CNetGame_Process) X(CClock_Update)       \
    X(Weather_ResetWindSources) X(CWorld_Process)                                                     \
    X(RwCameraEndUpdate) X(CTimer_Update) X(tbStartFrame) X(RenderQueue_WaitForFlush)                   \
    X(RwRenderStateSet) X(RwCameraSetFarClipPlane) X(RwCameraSetFogDistance) X(RwCameraBeginUpdate)     \
    X(Scene_BeginCameraUpdate) X(Render2dStuff) X(Screen_DrawFadeOverlay) X(Debug_DrawFrameInfo)        \
    X(EndOfFrame) X(RtCharsetBufferFlush) X(Skel_ShowFrame) X(CameraSize) X(Screen_BeginWithClear) X(LoadingScreen_ResetProgress) \
    X(CTxdStore_Initialise) X(CTxdStore_Shutdown) X(CTxdStore_AddGenericSlot) X(CTxdStore_AddParticleSlot) X(CTxdStore_MakeCurrentGeneric) \
    X(Lights_Create) X(Lights_Destroy) X(Lights_SetTimeOfDayColours) X(Lights_SetDefaultAmbient) X(Lights_SetAlternateAmbient) \
    X(RwHelper_CreateCamera) X(RwHelper_SetDefaultRenderStates) X(RwHelper_DestroyDebugCharset) \
    X(EntityVisibility_Initialise) X(EntityVisibility_Shutdown) X(EntityVisibility_SetCamera) X(EntityVisibility_RenderFadingEntities) \
    X(CustomPipelines_UpdateDayNightBalance) X(CustomPipelines_ResetQueues) X(VehiclePipeline_ResetQueues) X(CustomPipelines_RenderFirstPass) X(CustomPipelines_RenderSecondPass) X(VehiclePipeline_RenderOpaqueQueue) X(VehiclePipeline_RenderAlphaQueue) \
    X(TouchEventBar_Init) X(TouchEventBar_Process) X(TouchEventBar_Draw) \
    X(Fires_Update) \
    X(DebugStrings_Clear) X(Debug_RenderLines) X(DebugText_DrawQueued) \
    X(CPad_Clear) \
    X(CPad_UpdatePads) \
    X(CPlayerInfo_Init) \
    X(CPlayerInfo_LoadTexture) \
    X(CPlayerInfo_DeleteTextures) \
    X(CPools_Initialise) X(CWorld_ResetScanCounters) X(WorldLists_Initialise) \
    X(TextureDatabaseRuntime_StartStreamingThread) \
    X(CFileLoader_LoadTextureDatabases) \
    X(TextureDatabaseRuntime_Update) \
    X(TextureDatabaseRuntime_Shutdown) \
    X(LoadingScreen_LoadSplash) \
    X(LoadingScreen_UnloadSplash) \
    X(Sprite2d_DrawRectCornerColours) \
    X(CStreaming_ResetCounters) X(CStreaming_RequestStartModels) X(CStreaming_RequestStartModels2) X(CStreaming_FlushRequests) X(CStreaming_RequestModel) X(CStreaming_Update) \
    X(DMAudio_Initialise) \
    X(DMAudio_Service) \
    X(DMAudio_LoadVehicleAudioSettings) \
    X(InstanceGrid_Update) \
    X(CFileLoader_LoadLevel) \
    X(CFileLoader_LoadLods) \
    X(CAnimManager_Initialise) \
    X(CAnimManager_LoadAll) \
    X(ImGuiOverlay_Initialise) X(ImGuiOverlay_BeginFrame) X(ImGuiOverlay_EndFrame) X(ChatLog_Initialise) X(ChatLog_ProcessTouch) X(CChat_Render) \
    X(CFont_Shutdown) \
    X(ChatInput_Initialise) X(ChatInput_Process) X(ChatInput_DrawButtons) \
    X(Sprite2d_InitPerFrame) X(Sprite2d_DrawFilledRect) \
    X(ImGuiOverlay_FeedTouch) \
    X(CStreaming_RemoveUnusedIslands) X(CStreaming_RequestBigBuildings) \
    X(CCamera_Init) X(CamControl_Reset) X(SetViewFieldOfView) X(CCamera_Update) X(RenderScreenEffects) \
    X(CCamera_SetBlurAlpha) X(CCamera_DrawBorders) X(DrawScopeBars) \
    X(CFont_Initialise) X(CFont_InitPerFrame) \
    X(CdStream_OpenImage) \
    X(CdStream_Shutdown) \
    X(ColModelCache_Initialise) \
    X(CPedStats_Initialise) X(CPedStats_Shutdown) X(CPed_Initialise) X(PedState_Initialise) \
    X(CTimeCycle_Initialise) X(CTimeCycle_Update) X(LoadColourCycle) \
    X(PointLights_Reset) X(CRenderer_ConstructRenderList) X(CRenderer_PreRender) X(CRenderer_RenderBuildings) \
    X(CRenderer_RenderVehicles) X(CRenderer_RenderPedsWeapon) X(CSkyDome_Render) X(CRenderer_RenderPeds) \
    X(CRenderer_RenderBoats) X(CRenderer_RenderFadingInUnderwaterEntities) \
    X(CRenderer_RenderCollisionDebug) X(CRenderer_RenderDebugLabels) X(CRenderer_RenderFirstPersonVehicle) \
    X(ShadowCamera_Render) X(SceneShadowStatesOn) X(SetSunDirection) X(SceneShadowStatesOff) X(CTimeCycle_DrawEditor) \
    X(CSkyDome_Initialise) X(SetEyeUniform) X(SetSunPosUniform) X(Players_UpdateAttachedObjects) \
    X(TouchLayout_Apply) X(TouchLayout_Process) X(DrawTouchWidgets) \
    /* server texts on screen */ \
    X(TimedTexts_Initialise) X(CNetTextDrawPool_ProcessTouches) X(ScreenText_Process) X(CNetLabelPool_Draw) \
    X(ScreenText_Draw) X(CNetTextDrawPool_Draw) \
    /* world rendering: sky, clouds, occlusion, reflection, post pass */ \
    X(CClouds_Initialise) X(CClouds_Update) X(CSkyDome_UpdateStarfield) X(COcclusion_Initialise) X(CBoxOcclusion_RenderDebug) \
    X(ReflectionPass_Render) X(PostFX_Render) \
    /* shadows and coronas */ \
    X(CCoronas_Initialise) X(CShadows_Initialise) X(CCoronas_Update) X(CShadows_UpdateStaticShadows) \
    X(CShadows_UpdatePermanentShadows) X(CShadows_RenderStaticShadows) X(CShadows_RenderStoredShadows) \
    X(CCoronas_Render) \
    /* HUD and speedometer */ \
    X(CHud_Initialise) X(CHud_Shutdown) X(CHud_Draw) X(CHud_DrawAfterFade) X(Speedometer_Initialise) X(Speedometer_Draw) \
    /* name tags and the speaker list */ \
    X(NameTags_Initialise) X(NameTags_Draw) X(NameTags_PreparePictures) X(PlayerSkin_Initialise) X(PlayerSkin_Shutdown) \
    /* weapons */ \
    X(Weapons_Initialise) X(WeaponEffects_Initialise) X(Weapons_Update) X(CWeaponEffects_Render) \
    /* vehicles */ \
    X(CHandlingMgr_Initialise) \
    X(LoadCarColours) X(LoadVehicleLightTextures) X(LoadWhiteTexture) X(LoadCarMods) \
    X(World_AddEffectsForEntities) \
    /* the settings' render targets */ \
    X(ShadowMapTarget_Release) X(ReflectionTarget_Release) \
    /* models, events, the weather's streaks, screen effects and messages */ \
    X(TempColModels_Initialise) \
    X(ModelIndices_Reset) \
    X(CModelInfo_Initialise) \
    X(CEventList_Initialise) \
    X(CEventList_Update) \
    X(Weather_RenderRainStreaks) \
    X(ScreenEffects_ClearSprites) \
    X(MessageList_Clear) \
    X(MessageList_Render) \
    /* the world's moving scenery */ \
    X(SceneryMovers_Initialise) \
    /* the path graph */ \
    X(CPathNodes_Init) X(CPathNodes_PreparePathData) X(Debug_RenderPaths) \
    /* the vehicle AI */ \
    X(TrafficCounters_Initialise) X(TrafficGeneration_Step) X(VehicleAi_PeriodicUpdate) \
    /* pickups */ \
    X(Pickups_Initialise) X(PlayerPickups_Process) X(CPickups_DrawPickupTexts) \
    /* the route graph */ \
    X(InitRouteNodes) \
    /* restart points and the game logic */ \
    X(CRestart_Initialise) X(CGameLogic_Update) \
    /* the car paint's texture slots */ \
    X(CarTextures_Reset) \
    /* the game logic, the world's switches and links, its zones */ \
    X(CGameLogic_Initialise) X(GameFlags_Initialise) X(WorldLinks_Initialise) X(WorldFocus_Update) X(CWorld_ProcessNearPlayer) \
    /* vehicles: handling, the crane records, the pending models */ \
    X(Handling_Initialise) X(VehicleRecordList_Initialise) X(VehicleRecordList_Update) X(Vehicles_FlushModels) \
    /* the local player's ped at start, the collision's level */ \
    X(CPlayerPed_CreateForPlayer) X(PlacePlayerPedOnGround) X(CollisionLevel_Set) \
    /* chat */ \
    X(ChatLog_ResetState) X(ChatLog_Update) X(CNetChatBubblePool_Render) \
    /* particles and water */ \
    X(CParticle_Initialise) X(CParticle_Update) X(CParticle_Render) \
    X(CWaterLevel_Initialise) X(CWaterLevel_UpdateVisiblePolygons) X(CWaterLevel_RenderWater) \
    X(CWaterLevel_LoadDuDvTexture) \
    /* 3D markers and the radar */ \
    X(CMarker3D_LoadModels) X(CMarker3D_RenderAll) X(CRadar_Initialise) X(CRadar_DrawMap) X(CRadar_DrawRadar) \
    X(CRadar_Draw) \
    /* skid marks */ \
    X(CSkidmarks_Initialise) X(CSkidmarks_Update) X(CSkidmarks_Render) \
    /* special effects, breakable glass and water cannons */ \
    X(CSpecialFX_Initialise) X(CSpecialFX_Update) X(CSpecialFX_Render) X(CSpecialFX_Render2D) \
    X(CGlass_Initialise) X(CGlass_Update) \
    X(CWaterCannons_Initialise) X(CWaterCannons_Update) X(CWaterCannons_Render) \
    /* the HUD's entity markers (the blips' 3D markers) and the checkpoints' step */ \
    X(CHud_DrawMarkers) X(Checkpoints_Render) \
    /* world rendering's steps whose work is done elsewhere or that have none */ \
    X(RadarNodeList_Initialise) X(BigBuildings_Initialise) X(Sky_ResetState) X(Sky_Update) X(PrepareSceneCamera) \
    X(FlushFogAndUniforms) X(CMessages_DrawHelp) \
    X(EffectModel_Initialise) X(EffectTextures_Initialise) X(CustomEffects_Initialise) \
    /* helicopters, planes and car generators */ \
    X(CHeli_ResetTrackedHelis) X(CHeli_UpdateHelis) X(CHeli_DrawTrackedHeliLights) X(CPlane_InitPlanes) \
    X(CPlane_UpdatePlanes) X(CarGenerators_Initialise) X(CarGenerators_Process) \
    /* model snapshots, licence plates, rubbish and ropes */ \
    X(PlateTextures_Initialise) X(ModelSnapshot_Initialise) X(PlateTextures_PrepareVehicles) X(TextDraw_PreparePictures) \
    X(CRubbish_Initialise) X(CRubbish_Update) X(CRopeSet_Initialise) X(CRopeSet_Update) \
    /* the population */ \
    X(CStreaming_RequestGroupModels) X(CPopulation_Initialise) X(CPopulation_Update) \
    /* the debug menu, its player position override and the debug displays */ \
    X(PlayerCoordOverride_Register) X(PlayerCoordOverride_Teleport) X(DebugMenu_Process) \
    X(DrawBuildLine) X(Debug_DrawFrameCounter) \
    /* named in the frame's order with no work: nothing says which entity is highlighted */ \
    /* or what the touch layout's labels show */ \
    X(Render_HighlightedEntity) X(TouchLayout_DrawLabels)


// Stand-ins: steps whose subsystem is not built yet. Each names the subsystem that will
// fill it; it does nothing and reports only to the stand-in observer, never as a step.
// The change that lands a subsystem moves its entries to GAME_REAL_STEPS (one line
// each, so that changes meet only on their own lines) and Game.cpp calls them.
#define GAME_STAND_IN_STEPS(X)                                                         \
    /* the game's stages */ \
    /* the frame */ \
    /* the 2D pass */ \
    /* seams passed while the game runs */ \
    /* end */

enum class GameStep : uint16_t {
#define GAME_STEP_ENUM(name) name,
    GAME_REAL_STEPS(GAME_STEP_ENUM)
#undef GAME_STEP_ENUM
        Count
};

enum class GameStandIn : uint16_t {
#define GAME_STAND_IN_ENUM(name, filler) name,
    GAME_STAND_IN_STEPS(GAME_STAND_IN_ENUM)
#undef GAME_STAND_IN_ENUM
        Count
};

const char* GameStep_Name(GameStep step);
const char* GameStandIn_Name(GameStandIn standIn);
// The subsystem that will fill the stand-in.
const char* GameStandIn_Filler(GameStandIn standIn);

// Sees every step as it starts; detail is a short text some steps give (the loading
// screen's second message, a render state and its value, an argument), else null.
using GameStepObserver = void (*)(GameStep step, const char* detail, void* context);
// Null removes the observer.
void GameSteps_SetObserver(GameStepObserver observer, void* context);
// Reports the step to the observer, if any.
void GameSteps_Note(GameStep step, const char* detail = nullptr);
// True while an observer is set (callers skip building details otherwise).
bool GameSteps_Observed();

// Sees every stand-in as it is passed, apart from the steps.
using GameStandInObserver = void (*)(GameStandIn standIn, const char* detail, void* context);
void GameSteps_SetStandInObserver(GameStandInObserver observer, void* context);
// A stand-in: reported to the stand-in observer, nothing else.
void GameSteps_StandIn(GameStandIn standIn, const char* detail = nullptr);
