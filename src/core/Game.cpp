// The game's handling of skeleton events, and the start-up and frame steps it runs.
//
// Sections:
//   1. Skeleton events
//   2. Start-up and renderer set-up
//   3. Settings JSON (the frame-rate limit; the full settings come with the settings panels)
//   4. The frame: timer, wait for the UI thread, the cleared view, show

#include "src/core/Game.h"

#include <nlohmann/json.hpp>

#include "gl3/Platform.h"
#include "gl3/RenderQueue.h"
#include "hud/ModelSnapshots.h"
#include "netgame/NetGame.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Skin.h"
#include "src/core/DebugLog.h"
#include "src/core/RenderOptions.h"
#include "src/core/Timer.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/rw/Model2dEffect.h"
#include "src/rw/NodeName.h"
#include "src/skel/apple/MainThread.h"

#include <cmath>
#include <cstdio>

namespace {

bool gGameInitialised = false;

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
        // The touch pad's handlers join here with the pad input.
        return kSkelEventDone;
    case SKEL_PLUGIN_ATTACH:
        return Game_AttachPlugins() ? kSkelEventDone : kSkelEventFailed;
    case SKEL_ENGINE_START: {
        if (!Skel_RwInitialise(static_cast<SkelEngineOpen*>(argument)))
            return kSkelEventFailed;
        return Game_InitRenderer() ? kSkelEventDone : kSkelEventFailed;
    }
    case SKEL_ENGINE_STOP:
        Game_ShutdownRenderer();
        Skel_RwTerminate();
        return kSkelEventDone;
    case SKEL_INITIALISE:
        Game_InitBeforeRenderer();
        return Skel_Initialise();
    case SKEL_TERMINATE:
        Game_Terminate();
        return kSkelEventDone;
    case SKEL_IDLE:
        GameLoopIdle();
        return kSkelEventDone;
    case SKEL_RENDER_MENUS:
        RenderMenus();
        return kSkelEventDone;
    case SKEL_SURFACE:
        // The audio manager's surface hooks do nothing beyond checking it is active.
        return kSkelEventDone;
    default:
        return kSkelEventNotHandled;
    }
}

// ---- 2. Start-up and renderer set-up ----

void Game_InitBeforeRenderer() {}

bool Game_AttachPlugins()
{
    // In order, stopping at the first failure. The visibility and animation-blending
    // plugins attach after the node names as they are built.
    if (!rw::World::pluginAttach()) {
        printf("Couldn't attach world plugin\n");
        return false;
    }
    if (!rw::Skin::pluginAttach()) {
        printf("Couldn't attach RpSkin plugin\n");
        return false;
    }
    if (!rw::HAnimHierarchy::pluginAttach()) {
        printf("Couldn't attach RpHAnim plugin\n");
        return false;
    }
    if (!NodeName_PluginAttach()) {
        printf("Couldn't attach node name plugin\n");
        return false;
    }
    if (!rw::MatFX::pluginAttach()) {
        printf("Couldn't attach RpMatFX plugin\n");
        return false;
    }
    // The material effects' GL3 side.
    rw::gl3::initMatFX();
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
    return true;
}

bool Game_InitRenderer() { return true; }
void Game_ShutdownRenderer() {}
void Game_Terminate() {}

// ---- 3. Settings JSON ----

int InitialiseOnceWithSettings(const char* settingsJson)
{
    const nlohmann::json settings = nlohmann::json::parse(settingsJson ? settingsJson : "", nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        DebugLog("[Error]: settings JSON could not be read; defaults kept\n");
        return 1;
    }
    const auto fps = settings.find("fps");
    if (fps != settings.end() && fps->is_number_integer()) {
        const int64_t value = fps->get<int64_t>();
        // 0 would never let a frame run and a negative limit would run one every turn.
        if (value > 0 && value <= 1000)
            SkelGlobals.maxFps = static_cast<int32_t>(value);
        else
            DebugLog("[Error]: frame-rate limit %lld refused; %d kept\n", static_cast<long long>(value),
                     SkelGlobals.maxFps);
    }
    return 1;
}

void InitialiseGameOnce()
{
    CTimer::Initialise();
    NetGame_Initialise();
    gGameInitialised = true;
}

// ---- 4. The frame ----

void Game_ResizeMainCamera(int32_t width, int32_t height)
{
    SkelGlobals.width = width;
    SkelGlobals.height = height;
    rw::Camera* camera = Skel_GetMainCamera();
    if (!camera)
        return;
    const float scale = RenderOptions::resolutionScale;
    const int32_t rasterWidth = static_cast<int32_t>(static_cast<float>(width) * scale);
    const int32_t rasterHeight = static_cast<int32_t>(static_cast<float>(height) * scale);
    // Until the camera-size helper of the render helpers exists: the rasters follow.
    for (rw::Raster* raster : {camera->frameBuffer, camera->zBuffer}) {
        if (raster && (raster->width != rasterWidth || raster->height != rasterHeight))
            raster->recreate(rasterWidth, rasterHeight, raster->depth, raster->type | raster->flags | raster->format);
    }
}

namespace {

void ClearView()
{
    rw::RGBA colour = kClearColour;
    Skel_GetMainCamera()->clear(&colour, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
}

}  // namespace

void GameLoopIdle()
{
    CTimer::Update();
    if (pNetGame)
        pNetGame->Process();
    // Wait until the UI thread has executed the previous frame's commands.
    RenderQueue::WaitForFlush();
    ModelSnapshots_RenderPending();
    if (!Skel_BeginCameraUpdate())
        return;
    ClearView();
    Skel_GetMainCamera()->endUpdate();
    Skel_ShowFrame();
}

void RenderMenus() { Skel_ShowFrame(); }
