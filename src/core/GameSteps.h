#pragma once
// The named steps of start-up, the per-frame process and the frame's render order.
// Game.cpp runs them in their fixed order; an observer (tests, tracing) sees every step
// as it runs, real or not. Steps whose subsystem is not built yet are stand-ins: they
// are reported to the observer and do nothing else. A subsystem that lands moves its
// name from the stand-in list to the real list and Game.cpp calls it. mainThread only.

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
    X(RwHelper_SetDefaultRenderStates) X(RwHelper_DestroyDebugCharset) \
    X(EntityVisibility_Initialise) X(EntityVisibility_Shutdown) X(EntityVisibility_SetCamera) \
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
    X(CStreaming_RemoveUnusedIslands) \
    X(CCamera_Init) X(CamControl_Reset) X(SetViewFieldOfView) X(CCamera_Update) X(RenderScreenEffects) \
    X(CCamera_SetBlurAlpha) X(CCamera_DrawBorders) \
    X(CFont_Initialise) X(CFont_InitPerFrame) \
    X(CdStream_OpenImage) \
    X(CdStream_Shutdown) \
    X(ColModelCache_Initialise) \
    X(CPedStats_Initialise) X(CPedStats_Shutdown) X(CPed_Initialise) \
    X(CTimeCycle_Initialise) X(CTimeCycle_Update) X(LoadColourCycle) \
    X(PointLights_Reset) X(CRenderer_ConstructRenderList) X(CRenderer_PreRender) X(CRenderer_RenderBuildings) \
    X(CRenderer_RenderVehicles) X(CRenderer_RenderPedsWeapon) X(CSkyDome_Render) X(CRenderer_RenderPeds) \
    X(CRenderer_RenderBoats) X(CRenderer_RenderFadingInUnderwaterEntities) \
    X(ShadowCamera_Render) X(SceneShadowStatesOn) X(SetSunDirection) X(SceneShadowStatesOff) X(CTimeCycle_DrawEditor) \
    X(CSkyDome_Initialise) X(SetEyeUniform) \
    X(TouchLayout_Apply) X(TouchLayout_Process) X(DrawTouchWidgets) \
    /* server texts on screen */ \
    X(TimedTexts_Initialise) X(CNetTextDrawPool_ProcessTouches) X(ScreenText_Process) X(CNetLabelPool_Draw) \
    X(ScreenText_Draw) X(CNetTextDrawPool_Draw) X(CNetChatBubblePool_Render) \
    /* world rendering: sky, clouds, occlusion, reflection, post pass */ \
    X(CClouds_Initialise) X(CClouds_Update) X(CSkyDome_UpdateStarfield) X(COcclusion_Initialise) X(CBoxOcclusion_RenderDebug) \
    X(ReflectionPass_Render) X(PostFX_Render) \
    /* HUD and speedometer */ \
    X(CHud_Initialise) X(CHud_Shutdown) X(CHud_Draw) X(CHud_DrawAfterFade) X(Speedometer_Initialise) X(Speedometer_Draw) \
    /* weapons */ \
    X(Weapons_Initialise) X(WeaponEffects_Initialise) X(Weapons_Update) X(CWeaponEffects_Render)


// Steps whose subsystem does not exist yet: no-ops that only report themselves.
#define GAME_STAND_IN_STEPS(X)                                                                               \
    /* start-up */                                                                                            \
      \
    X(CarTextures_Reset) X(NameTags_CreateSkinSlot)             \
    X(PlateTextures_Initialise) X(EffectModel_Initialise) X(EffectTextures_Initialise)                        \
    X(NameTags_RemoveSkinSlot) \
    /* after the settings */                                                                                  \
    X(ShadowMapTarget_Release) X(ReflectionTarget_Release) X(CWaterLevel_LoadDuDvTexture)                  \
    X(TempColModels_Initialise) X(CHandlingMgr_Initialise)       \
    /* the game's stages */                                                                                   \
    \
    X(NameTags_Initialise)            \
                     \
    X(CGameLogic_Initialise) X(RadarNodeList_Initialise)                 \
    X(CPathNodes_Init)       \
    X(GameFlags_Initialise)             \
    X(CParticle_Initialise) X(TrafficCounters_Initialise) X(CModelInfo_Initialise) \
    X(Pickups_Initialise) X(CarGenerators_Initialise)        \
    X(World_AddEffectsForEntities) X(LoadCarColours) X(LoadVehicleLightTextures) X(LoadWhiteTexture)          \
    X(LoadCarMods) X(WorldLinks_Initialise) X(CPathNodes_PreparePathData)                 \
    X(CWaterLevel_Initialise) X(TimedNotices_Clear)           \
    X(DMAudio_LoadVehicleAudioSettings)          \
    X(CStreaming_RequestGroupModels)            \
    X(PedState_Initialise)      \
    X(CEventList_Initialise) X(BigBuildings_Initialise) X(CRadar_Initialise) X(CRadar_DrawMap)                \
    X(CPopulation_Initialise) X(CCoronas_Initialise) X(CShadows_Initialise)             \
    X(CSkidmarks_Initialise) X(ChatLog_ResetState) X(CGlass_Initialise)           \
    X(Handling_Initialise) X(VehicleRecordList_Initialise) X(CustomEffects_Initialise) X(CRubbish_Initialise) \
    X(CSpecialFX_Initialise) X(Sky_ResetState) X(CWaterCannons_Initialise)             \
    X(Vehicles_FlushModels)  X(RouteNodes_Initialise)        \
    X(CPlayerPed_CreateForPlayer) X(PlacePlayerPedOnGround) X(CollisionLevel_Set)               \
    X(PlayerCoordOverride_Register)                                                                           \
    /* the per-frame process */                                                                               \
    X(CNetChatBubblePool_Process) X(WorldFocus_Update) X(PlayerCoordOverride_Teleport)   \
    X(CHeli_UpdateHelis) X(CSkidmarks_Update) X(ChatLog_Update)              \
    X(CGlass_Update) X(CEventList_Update) X(CParticle_Update)               \
    X(CarGenerators_Process) X(VehicleRecordList_Update) X(CWaterCannons_Update)            \
    X(PlayerPickups_Process) X(CRubbish_Update) X(CSpecialFX_Update) X(Sky_Update)          \
    X(CWorld_ProcessNearPlayer)  X(CGameLogic_Update) X(CCoronas_Update) \
    X(CShadows_UpdateStaticShadows) X(CShadows_StoreExtraShadows)    \
    X(VehicleAi_PeriodicUpdate) X(CPopulation_Update)   X(TrafficGeneration_Step)          \
    /* the frame */                                                                                           \
                                           \
       \
    X(Players_UpdateAttachedObjects) X(SetSunPosUniform)               \
    X(PrepareSceneCamera) X(CWaterLevel_PrepareFrame)     \
                        \
     X(FlushFogAndUniforms)        \
     X(CWaterLevel_Render)                                     \
     X(Weather_RenderRainStreaks)         \
    X(Debug_RenderVehicleCollision) X(Debug_RenderPaths) X(CWaterCannons_Render)         \
    X(CSpecialFX_Render) X(CShadows_RenderStaticShadows) X(CShadows_RenderStoredShadows)                     \
    X(CSkidmarks_Render) X(CCoronas_Render) X(CParticle_Render)           \
    X(Render_HighlightedEntity)             \
    X(DebugMenu_Process) X(Pickups_DrawMoneyTexts)           \
      X(DrawScopeBars)                \
    X(CMessages_DrawHelp) X(CHud_DrawMarkers)       \
    X(TouchLayout_DrawLabels) X(NameTags_Draw)          \
    X(CRadar_Draw) X(DrawBuildLine)                       \
    X(Debug_DrawFrameCounter) X(Checkpoints_Render) 

enum class GameStep : uint16_t {
#define GAME_STEP_ENUM(name) name,
    GAME_REAL_STEPS(GAME_STEP_ENUM) GAME_STAND_IN_STEPS(GAME_STEP_ENUM)
#undef GAME_STEP_ENUM
        Count
};

const char* GameStep_Name(GameStep step);
bool GameStep_IsStandIn(GameStep step);

// Sees every step as it starts; detail is a short text some steps give (the loading
// screen's second message, a render state and its value, an argument), else null.
using GameStepObserver = void (*)(GameStep step, const char* detail, void* context);
// Null removes the observer.
void GameSteps_SetObserver(GameStepObserver observer, void* context);
// Reports the step to the observer, if any.
void GameSteps_Note(GameStep step, const char* detail = nullptr);
// True while an observer is set (callers skip building details otherwise).
bool GameSteps_Observed();
// A stand-in: reported, nothing else.
inline void GameSteps_StandIn(GameStep step, const char* detail = nullptr) { GameSteps_Note(step, detail); }
