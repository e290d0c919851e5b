#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "hud/ImGuiOverlay.h"
#include "gl3/CMTBuffer.h"
#include "gl3/NativeRaster.h"
#include "platform/glview/GLViewHost.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/GameSteps.h"
#include "streaming/CdStream.h"
#include "src/core/RenderOptions.h"
#include "src/core/TimeBars.h"
#include "src/core/StreamScramble.h"
#include "src/skel/apple/MainThread.h"
#include "src/skel/apple/Thread.h"
#include "src/skel/apple/ios.h"
#include "src/fakerw/fake.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/Lights.h"
#include "src/rw/RenderServices.h"
#include "src/rw/TxdStore.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "tests/core/ScrambleTestSupport.h"
#include "tools/texdb/TexDbWriter.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/camera/ScreenAspect.h"
#include "tools/worldgen/SampleTimeCycle.h"

namespace fs = std::filesystem;

namespace {

// The app's support folder, pointed at a fresh temporary one for one test; the data
// folder is its files/ folder.
class TempDataHome
{
public:
    TempDataHome()
    {
        const char* old = getenv("KESTREL_DATA_HOME");
        hadOld_ = old != nullptr;
        old_ = old ? old : "";
        char pattern[] = "/tmp/gamethread-XXXXXX";
        if (mkdtemp(pattern))
            path_ = pattern;
        setenv("KESTREL_DATA_HOME", path_.c_str(), 1);
        // Start-up stops without the time cycle (the sample colour cycle comes with it). Their folder is spelt as the tests' other
        // data files are: on a case-sensitive disk "data" and "DATA" would be two folders.
        WriteGameFile("DATA/timecyc.json", SampleTimeCycle_Json());
        WriteGameFile("DATA/colorcycle.dat", SampleColourCycle_Text());
    }
    ~TempDataHome()
    {
        if (hadOld_)
            setenv("KESTREL_DATA_HOME", old_.c_str(), 1);
        else
            unsetenv("KESTREL_DATA_HOME");
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string GameFile(const std::string& relative) const { return (fs::path(path_) / "files" / relative).string(); }
    void WriteGameFile(const std::string& relative, const std::string& text) const
    {
        const fs::path full = fs::path(path_) / "files" / relative;
        fs::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }

private:
    std::string path_;
    std::string old_;
    bool hadOld_ = false;
};

const char kScrambleSettings[] =
    "[StreamScramble]\nMarker = 0x5EED5EED\nKeyTable0 = 11\nKeyTable1 = 22\nKeyTable2 = 33\nKeyTable3 = 44\n"
    "KeyMask = 0x0F0F0F0F\nKeyRotate = 7\nDelta = 0x9E3779B9\nRounds = 32\n";

// The steps of the states and of one whole frame, recorded on the game thread while it
// runs against a real device: start-up in its order, then every frame in the render
// order, ending with the show that releases the draw call.
// Stand-ins report apart from the steps; both land in one list, the stand-ins marked.
struct RecordedStep {
    std::string name;
    std::string detail;
    bool standIn = false;
};

void RecordStep(GameStep step, const char* detail, void* context)
{
    static_cast<std::vector<RecordedStep>*>(context)->push_back({GameStep_Name(step), detail ? detail : ""});
}

void RecordStandIn(GameStandIn standIn, const char* detail, void* context)
{
    static_cast<std::vector<RecordedStep>*>(context)->push_back(
        {GameStandIn_Name(standIn), detail ? detail : "", true});
}

// What the renderer still held when its shutdown began (the stop then releases it all).
struct AtShutdown {
    rw::Camera* visibilityCamera = nullptr;
    int32_t visibilityClumpOffset = -1;
    // The main camera outside a frame (within one the scene post pass swaps its rasters).
    int32_t cameraWidth = 0, cameraHeight = 0;
    rw::V2d viewWindow{0.0f, 0.0f};
};
AtShutdown gAtShutdown;

// The main camera as the renderer's start left it, once it joined the world (read on the
// game thread as the scene lights are made).
struct AtRendererStart {
    rw::Camera* camera = nullptr;
    rw::World* cameraWorld = nullptr;
    rw::Raster* depth = nullptr;  // the camera's depth buffer as made
    int32_t frameType = -1, frameFormat = -1, depthType = -1;
    int32_t width = 0, height = 0;
    float nearPlane = 0.0f, farPlane = 0.0f;
};
AtRendererStart gAtRendererStart;

// RecordStep, and a look at the renderer as its shutdown begins (on the game thread).
void RecordStepAndShutdown(GameStep step, const char* detail, void* context)
{
    RecordStep(step, detail, context);
    if (step == GameStep::Lights_Create) {
        if (rw::Camera* camera = Skel_GetMainCamera()) {
            gAtRendererStart.camera = camera;
            gAtRendererStart.cameraWorld = camera->world;
            if (camera->frameBuffer) {
                gAtRendererStart.frameType = camera->frameBuffer->type;
                gAtRendererStart.frameFormat = camera->frameBuffer->format & rw::Raster::PIXELFORMATMASK;
                gAtRendererStart.width = camera->frameBuffer->width;
                gAtRendererStart.height = camera->frameBuffer->height;
            }
            if (camera->zBuffer)
                gAtRendererStart.depthType = camera->zBuffer->type;
            gAtRendererStart.depth = camera->zBuffer;
            gAtRendererStart.nearPlane = camera->nearPlane;
            gAtRendererStart.farPlane = camera->farPlane;
        }
    }
    if (step == GameStep::Game_ShutdownRenderer) {
        gAtShutdown.visibilityCamera = EntityVisibility_GetCamera();
        gAtShutdown.visibilityClumpOffset = rw::getPluginOffset(rw::PLUGINKIND_CLUMP, kVisibilityClumpPluginId);
        if (rw::Camera* camera = Skel_GetMainCamera()) {
            if (camera->frameBuffer) {
                gAtShutdown.cameraWidth = camera->frameBuffer->width;
                gAtShutdown.cameraHeight = camera->frameBuffer->height;
            }
            gAtShutdown.viewWindow = camera->viewWindow;
        }
    }
}

void ExpectStepsInOrder(const std::vector<RecordedStep>& steps)
{
    std::vector<std::string> names;
    for (const RecordedStep& s : steps)
        names.push_back(s.name);
    // The first step (never a stand-in) of that name from index from on.
    auto first = [&](const std::string& name, size_t from = 0) {
        for (size_t i = from; i < names.size(); ++i)
            if (names[i] == name && !steps[i].standIn)
                return i;
        return names.size();
    };
    // Skeleton start, engine start, state 5, state 8, then the frames.
    const std::vector<std::string> startUp = {"Game_InitBeforeRenderer", "Game_InitRenderer", "CreateVoiceChat",
                                              "ApplyGameSettingsObject", "CTimer_Initialise", "LoadingScreen_Show",
                                              "CNetGame_Create", "CTimer_Update"};
    for (size_t i = 1; i < startUp.size(); ++i)
        EXPECT_LT(first(startUp[i - 1]), first(startUp[i])) << startUp[i];
    // The first loading frame draws; each stage then reports its step of 95, and the
    // net game's creation is followed by the end of loading.
    EXPECT_EQ(steps[first("LoadingScreen_Show")].detail, "loadsc0");
    std::vector<std::string> progress;
    for (const RecordedStep& s : steps)
        if (s.name == "OnLoadingProgress")
            progress.push_back(s.detail);
    ASSERT_EQ(progress.size(), 16u);
    EXPECT_EQ(progress.front(), "0.0105");
    EXPECT_EQ(progress[14], "0.1579");
    EXPECT_EQ(progress.back(), "2.0");
    EXPECT_EQ(first("OnLoadingProgress", first("CNetGame_Create")), first("CNetGame_Create") + 1);

    // One whole frame: from the end of the previous scene update to the show. The game
    // process and the render states are checked on their own.
    const size_t begin = first("RwCameraEndUpdate", first("CNetGame_Create"));
    const size_t end = first("Skel_ShowFrame", begin);
    ASSERT_LT(end, names.size()) << "no whole frame ran";
    std::vector<std::string> frame;
    std::vector<std::string> frameStandIns;
    std::vector<std::string> states;
    bool inProcess = false;
    for (size_t i = begin; i <= end; ++i) {
        if (steps[i].standIn) {
            if (!inProcess)
                frameStandIns.push_back(names[i]);
            continue;
        }
        if (names[i] == "RwRenderStateSet") {
            states.push_back(steps[i].detail);
            continue;
        }
        if (names[i] == "RenderQueue_WaitForFlush")
            inProcess = false;
        if (!inProcess)
            frame.push_back(names[i]);
        if (names[i] == "CGame_Process")
            inProcess = true;
    }
    const std::vector<std::string> expected = {
        "RwCameraEndUpdate", "CTimer_Update", "tbStartFrame", "Sprite2d_InitPerFrame", "CFont_InitPerFrame",
        "PointLights_Reset", "CGame_Process", "RenderQueue_WaitForFlush", "ModelSnapshots_RenderPending",
        "PlateTextures_PrepareVehicles", "TextDraw_PreparePictures", "NameTags_PreparePictures",
        "DMAudio_Service", "Lights_SetTimeOfDayColours", "CRenderer_ConstructRenderList", "CRenderer_PreRender",
        "Players_UpdateAttachedObjects", "RwCameraSetFarClipPlane", "RwCameraSetFogDistance", "SetSunPosUniform", "ShadowCamera_Render", "ReflectionPass_Render",
        "SetEyeUniform", "PrepareSceneCamera", "CWaterLevel_UpdateVisiblePolygons", "RwCameraBeginUpdate", "Scene_BeginCameraUpdate", "CameraSize", "EntityVisibility_SetCamera",
        "SetSunDirection",
        // the world's entities
        "RwHelper_SetDefaultRenderStates", "CustomPipelines_ResetQueues", "VehiclePipeline_ResetQueues",
        "CRenderer_RenderBuildings", "CRenderer_RenderVehicles", "CRenderer_RenderPedsWeapon",
        "FlushFogAndUniforms", "FlushFogAndUniforms", "Lights_SetDefaultAmbient", "CustomPipelines_RenderFirstPass",
        "Lights_SetAlternateAmbient", "VehiclePipeline_RenderOpaqueQueue", "CSkyDome_Render", "CRenderer_RenderPeds",
        "Lights_SetDefaultAmbient", "EntityVisibility_RenderFadingEntities", "CustomPipelines_RenderSecondPass",
        // the rest of the scene
        "RwHelper_SetDefaultRenderStates", "CWaterLevel_RenderWater", "CRenderer_RenderBoats", "CRenderer_RenderFadingInUnderwaterEntities",
        "Weather_RenderRainStreaks", "SceneShadowStatesOff", "CRenderer_RenderCollisionDebug", "Debug_RenderPaths", "Debug_RenderLines", "RwHelper_SetDefaultRenderStates",
        // the effects
        "CWaterCannons_Render", "CSpecialFX_Render", "CMarker3D_RenderAll", "CShadows_RenderStaticShadows", "CShadows_RenderStoredShadows",
        "RwHelper_SetDefaultRenderStates", "Lights_SetAlternateAmbient", "VehiclePipeline_RenderAlphaQueue",
        "CSkidmarks_Render", "CHeli_DrawTrackedHeliLights", "CCoronas_Render", "CParticle_Render", "CWeaponEffects_Render", "Render_HighlightedEntity", "CRenderer_RenderFirstPersonVehicle", "PostFX_Render",
        // the 2D pass
        "Render2dStuff", "CPickups_DrawPickupTexts", "ImGuiOverlay_BeginFrame", "ImGuiOverlay_FeedTouch", "CRenderer_RenderDebugLabels",
        "CTimeCycle_DrawEditor",
        "CBoxOcclusion_RenderDebug", "CCamera_DrawBorders", "DrawScopeBars", "CMessages_DrawHelp", "RenderScreenEffects", "CSpecialFX_Render2D", "MessageList_Render", "CNetLabelPool_Draw", "CHud_Draw",
        "CRadar_DrawRadar", "CHud_DrawMarkers",
        "ScreenText_Draw", "TouchLayout_DrawLabels", "CNetTextDrawPool_Draw", "NameTags_Draw", "CNetChatBubblePool_Render", "Speedometer_Draw", "CChat_Render",
        "TouchEventBar_Draw", "ChatInput_DrawButtons", "DrawTouchWidgets", "CRadar_Draw", "DrawBuildLine",
        "Screen_DrawFadeOverlay", "ImGuiOverlay_EndFrame", "Debug_DrawFrameCounter", "Checkpoints_Render",
        // the debug menu after the 2D pass, then the displays after the fade
        "RwCameraEndUpdate", "DebugMenu_Process", "Debug_DrawFrameInfo", "CHud_DrawAfterFade", "EndOfFrame", "DebugText_DrawQueued",
        "RtCharsetBufferFlush", "Skel_ShowFrame"};
    EXPECT_EQ(frame, expected);
    // Every step of the frame is built: none reports to the stand-ins' list.
    EXPECT_EQ(frameStandIns, std::vector<std::string>{});

    // Depth write off before the scene; the 2D pass's states (depth test and write off,
    // vertex alpha on, source alpha over inverse source alpha, no culling) come last.
    ASSERT_GE(states.size(), 6u);
    EXPECT_EQ(states.front(), "6=0");
    EXPECT_EQ(std::vector<std::string>(states.end() - 6, states.end()),
              (std::vector<std::string>{"5=0", "6=0", "10=1", "8=5", "9=6", "13=1"}));
}

// Headless views kept for the process, as the device tests keep theirs: a GL context
// that has drawn leaves blocks of the driver's behind when it is destroyed, which the
// leak check would report. Each index is a context of its own.
glview::ViewHost* KeptHost(int index)
{
    static glview::ViewHost* hosts[4] = {};
    if (!hosts[index])
        hosts[index] = glview::ViewHost::CreateHeadless(64, 32).release();
    return hosts[index];
}

// However a test ends, the game thread stops before what its observer writes goes away.
struct StopGameAtEnd {
    ~StopGameAtEnd()
    {
        Skel_StopMainThread();
        GameSteps_SetObserver(nullptr, nullptr);
        GameSteps_SetStandInObserver(nullptr, nullptr);
        Skel_ResetMainThreadForTest();
    }
};

// The first draw call starts the game thread, which walks its states and records
// frames; the UI thread executes them into the drawable.
TEST(GameThreadTest, FirstDrawCallStartsTheGameThreadWhoseFramesReachTheDrawable)
{
    TempDataHome home;
    home.WriteGameFile("config/stream_scramble.ini", kScrambleSettings);
    glview::ViewHost* host = KeptHost(0);
    ASSERT_NE(host, nullptr);
    host->ReadPixels();  // makes its context current on this thread for the queries below
    std::vector<GLuint> hostBuffers;  // the drawable's own, made before the game
    for (GLuint name = 1; name < 256; ++name)
        if (glIsRenderbuffer(name))
            hostBuffers.push_back(name);
    Skel_SetStartParams(32, 64, "Player", R"({"fps":1000})", 0.0f);  // portrait: swapped
    std::vector<RecordedStep> steps;  // written by the game thread only until it is joined
    gAtShutdown = {};
    gAtRendererStart = {};
    GameSteps_SetObserver(RecordStepAndShutdown, &steps);
    GameSteps_SetStandInObserver(RecordStandIn, &steps);
    StopGameAtEnd stopGame;
    host->SetDrawCallback(Skel_DrawFrame);

    // The loading frame and each of the 15 loading steps end a draw call; then frames
    // of the game.
    for (int i = 0; i < 16 + 4; ++i)
        ASSERT_TRUE(host->Refresh());
    EXPECT_TRUE(SkelThreadStarted);
    EXPECT_EQ(gGameState, GS_PLAYING_GAME);
    EXPECT_EQ(SkelGlobals.width, 64);
    EXPECT_EQ(SkelGlobals.height, 32);
    EXPECT_EQ(SkelGlobals.maxFps, 1000);

    const std::vector<uint8_t> pixels = host->ReadPixels();
    ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
    // Not the black of an empty drawable: the game's view cleared to the time cycle's
    // horizon, the sample cycle's blue day sky.
    EXPECT_GT(pixels[2], 200);
    EXPECT_GT(pixels[2], pixels[0] + 40);

    rw::Camera* camera = Skel_GetMainCamera();
    ASSERT_NE(camera, nullptr);
    // The renderer's start made the main camera, before the skeleton's start-up went on, and
    // added it to the world it made: a frame buffer of 24-bit colour and a depth buffer, the
    // view's size at the game's scale, clipped at 0.9 and 2000.
    EXPECT_EQ(gAtRendererStart.camera, camera);
    EXPECT_NE(gAtRendererStart.cameraWorld, nullptr);
    EXPECT_EQ(gAtRendererStart.frameType, rw::Raster::CAMERATEXTURE);
    EXPECT_EQ(gAtRendererStart.frameFormat, rw::Raster::C888);
    EXPECT_EQ(gAtRendererStart.depthType, rw::Raster::ZBUFFER);
    EXPECT_EQ(gAtRendererStart.width, 64);
    EXPECT_EQ(gAtRendererStart.height, 32);
    EXPECT_FLOAT_EQ(gAtRendererStart.nearPlane, 0.9f);
    EXPECT_FLOAT_EQ(gAtRendererStart.farPlane, 2000.0f);

    // At the view's size the camera draws straight into the drawable, whose depth is the
    // camera's depth buffer; no other depth buffer is left over.
    ASSERT_FALSE(hostBuffers.empty());
    std::vector<GLuint> attached;
    glBindFramebuffer(GL_FRAMEBUFFER, host->DrawableFramebuffer());
    for (GLenum point : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT}) {
        GLint name = 0;
        glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, point, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        attached.push_back(static_cast<GLuint>(name));
    }
    // (the camera's own fields are the game thread's while it runs frames: the depth buffer
    // is the one the renderer's start made)
    ASSERT_NE(gAtRendererStart.depth, nullptr);
    const rw::gl3::NativeRaster* depth = rw::gl3::getNativeRaster(gAtRendererStart.depth);
    ASSERT_TRUE(depth && depth->object);
    EXPECT_EQ(attached[1], depth->object->name);
    std::vector<GLuint> unattached;
    for (GLuint name = 1; name < 256; ++name)
        if (glIsRenderbuffer(name) && std::find(attached.begin(), attached.end(), name) == attached.end() &&
            std::find(hostBuffers.begin(), hostBuffers.end(), name) == hostBuffers.end())
            unattached.push_back(name);
    EXPECT_TRUE(unattached.empty()) << unattached.size() << " render buffers attached to nothing, first "
                                    << unattached.front();

    // The engine was started through the RW-style interface, which expands palettised
    // images to 32 bits from then on.
    EXPECT_FALSE(rw::Engine::paletteSupport());

    // The world holds the main camera and the scene lights: ambient, sun and four extra
    // directional lights, the extra ones off.
    rw::World* world = Skel_GetMainWorld();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(camera->world, world);
    int lights = 0;
    for (rw::Light* light = world->globalLights; light && lights < 16; light = light->inWorldNext)
        ++lights;
    EXPECT_EQ(lights, 2 + kLightsExtraDirectionals);
    ASSERT_NE(Lights_GetAmbient(), nullptr);
    ASSERT_NE(Lights_GetDirectional(), nullptr);
    EXPECT_EQ(Lights_GetAmbient()->world, world);
    EXPECT_EQ(Lights_GetDirectional()->world, world);
    EXPECT_EQ(Lights_GetExtraDirectional(0)->getFlags(), 0);

    // The stages made the generic dictionary (current, one reference) and the particle slot,
    // which stays without a dictionary until it is loaded.
    const int32_t generic = CTxdStore::FindSlotByName("generic");
    ASSERT_GE(generic, 0);
    ASSERT_NE(CTxdStore::GetSlot(generic)->texDict, nullptr);
    EXPECT_EQ(CTxdStore::GetRefCount(generic), 1);
    EXPECT_EQ(RwTexDictionaryGetCurrent(), CTxdStore::GetSlot(generic)->texDict);
    const int32_t particle = CTxdStore::FindSlotByName("particle");
    ASSERT_GE(particle, 0);
    EXPECT_EQ(CTxdStore::GetSlot(particle)->texDict, nullptr);
    EXPECT_EQ(CTxdStore::GetRefCount(particle), 1);

    // Start-up loaded the data folder's scramble settings: a scrambled buffer reads back plain.
    const StreamScrambleSettings* settings = StreamScramble_GetSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->marker, 0x5EED5EEDu);
    const std::vector<uint8_t> payload = scrambletest::Payload(3000);
    std::vector<uint8_t> buffer = scrambletest::Scramble(payload);
    ASSERT_EQ(DescrambleStreamBuffer(buffer.data(), buffer.size()), buffer.data());
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + payload.size()), payload);

    Skel_StopMainThread();
    EXPECT_TRUE(Skel_MainThreadFinished());
    // Entity visibility measured from the scene camera; its extensions were registered
    // (as the renderer's shutdown began: the stop releases both).
    EXPECT_EQ(gAtShutdown.visibilityCamera, camera);
    EXPECT_GE(gAtShutdown.visibilityClumpOffset, 0);
    EXPECT_EQ(EntityVisibility_GetCamera(), nullptr);
    // The main camera took the view's size (times the resolution scale) and a view window of
    // a 70-degree field of view along the longer side (read on the game thread).
    EXPECT_EQ(gAtShutdown.cameraWidth, static_cast<int32_t>(64 * RenderOptions::resolutionScale));
    EXPECT_EQ(gAtShutdown.cameraHeight, static_cast<int32_t>(32 * RenderOptions::resolutionScale));
    EXPECT_NEAR(gAtShutdown.viewWindow.x, 0.7002f, 1e-3f);
    EXPECT_NEAR(gAtShutdown.viewWindow.y, 0.7002f * 32.0f / 64.0f, 1e-3f);
    GameSteps_SetObserver(nullptr, nullptr);
    GameSteps_SetStandInObserver(nullptr, nullptr);
    Skel_ResetMainThreadForTest();
    ExpectStepsInOrder(steps);
    // The default render states, set in the scene, left the time cycle's fog colour (no
    // later pass sets one): the horizon colour of the last frame's blend.
    uint32_t fog = 0;
    ASSERT_TRUE(RwRenderStateGet(rwRENDERSTATEFOGCOLOR, &fog));
    const int32_t* horizon = CTimeCycle::ms_current.fog;
    EXPECT_EQ(fog, 0xFF000000u | uint32_t(horizon[0]) << 16 | uint32_t(horizon[1]) << 8 | uint32_t(horizon[2]));
    EXPECT_GT(horizon[2], 200);

    // The last frame's time bars, one per bracketed stage, in frame order.
    std::vector<std::string> bars;
    for (int i = 0; i < tbGetTimerCount(); ++i)
        bars.push_back(tbGetTimer(i)->name);
    EXPECT_EQ(bars, (std::vector<std::string>{"CGame::Process", "DMAudio.Service", "CnstrRenderList", "PreRender",
                                              "RenderScene", "RenderEffects", "RenderMotionBlur", "Render2dStuff",
                                              "RenderMenus", "Render2dStuff-Fade"}));
}

// Threads of this process whose kernel name starts with prefix (the kernel keeps 15
// characters of a name).
int CountThreadsNamed(const std::string& prefix)
{
    int count = 0;
    std::error_code ec;
    for (const auto& task : fs::directory_iterator("/proc/self/task", ec)) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        count += name.rfind(prefix, 0) == 0;
    }
    return count;
}

// Log lines of the game thread, kept while one test runs.
std::vector<std::string>* gGameLog = nullptr;
struct CaptureGameLog {
    std::vector<std::string> lines;
    CaptureGameLog()
    {
        gGameLog = &lines;
        DebugLog_SetSink([](const char* text) { gGameLog->emplace_back(text); });
    }
    ~CaptureGameLog()
    {
        DebugLog_SetSink(nullptr);
        gGameLog = nullptr;
    }
    size_t Count(const std::string& part) const
    {
        return static_cast<size_t>(
            std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
    }
};

// A database "texdb/world" holding "loadsc0" for every format the device may pick, and
// the list naming it.
void WriteTextureDatabase(const TempDataHome& home)
{
    home.WriteGameFile("DATA/TEXDB.DAT", "# databases\nTEXDB texdb/world\nIDE ignored\n");
    for (const std::string format : {"dxt", "pvrtc", "etc2", "astc"}) {
        const TexDbWriterImage image = format == "pvrtc" ? TexDbWriter_SolidRgba8(4, 4, 1, 0x00FF00FF)
                                                         : TexDbWriter_SolidCompressed(format, 4, 4, 1, 0x00FF00FF);
        const std::string record = TexDbWriter_Record(image);
        ASSERT_TRUE(TexDbWriter_WriteDatabase(home.GameFile("texdb/world"), format, {{"loadsc0", record, record}}));
    }
}

// The host's stop sends the engine-stop event: the renderer, the game's stores and the
// engine go in that order, the texture databases' reader thread ends, and a second
// start-up in the same process begins afresh and draws again, from its loading frame on. The first run has no
// texture-database list, the second opens the database the list names.
TEST(GameThreadTest, StopShutsTheGameDownInOrderAndASecondStartUpDrawsAfresh)
{
    TempDataHome home;
    home.WriteGameFile("config/stream_scramble.ini", kScrambleSettings);
    const int readersBefore = CountThreadsNamed("TexDBStreaming");
    const int archiveReadersBefore = CountThreadsNamed("CdStream");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        if (run == 1)
            WriteTextureDatabase(home);
        // The second start-up draws on a context of its own.
        glview::ViewHost* host = KeptHost(run);
        ASSERT_NE(host, nullptr);
        Skel_SetStartParams(64, 32, "Player", R"({"fps":1000})", 0.0f);
        CaptureGameLog log;
        std::vector<RecordedStep> steps;
        GameSteps_SetObserver(RecordStep, &steps);
        GameSteps_SetStandInObserver(RecordStandIn, &steps);
        // A vehicle's paint left set up: the renderer's start clears it.
        CVehicleModelInfo::SetRenderColours(3, 4);
        CVehicleModelInfo::SetLightFlags(1);
        StopGameAtEnd stopGame;
        host->SetDrawCallback(Skel_DrawFrame);
        // The first loading frame: red at the top fading to black at the bottom.
        ASSERT_TRUE(host->Refresh());
        const std::vector<uint8_t> loading = host->ReadPixels();
        ASSERT_EQ(loading.size(), 64u * 32u * 4u);
        auto at = [&loading](int x, int y, int channel) {
            return int(loading[(size_t(y) * 64 + size_t(x)) * 4 + size_t(channel)]);
        };
        for (int x : {0, 63}) {
            EXPECT_GE(at(x, 0, 0), 240);
            EXPECT_NEAR(at(x, 16, 0), 124, 12);
            EXPECT_LE(at(x, 31, 0), 12);
            EXPECT_LE(at(x, 0, 1) + at(x, 0, 2) + at(x, 16, 1) + at(x, 16, 2), 8);
        }
        for (int i = 0; i < 16 + 1; ++i)
            ASSERT_TRUE(host->Refresh());
        ASSERT_EQ(gGameState, GS_PLAYING_GAME);
        ASSERT_NE(Skel_GetMainWorld(), nullptr);
        const std::vector<uint8_t> pixels = host->ReadPixels();
        ASSERT_EQ(pixels.size(), 64u * 32u * 4u);
        // Cleared to the time cycle's horizon colour: the sample cycle's blue day sky.
        EXPECT_GT(pixels[2], 200);
        EXPECT_GT(pixels[2], pixels[0] + 40);
        EXPECT_EQ(CountThreadsNamed("TexDBStreaming"), readersBefore + 1);
        // The archive reader runs from the start with the game's five channels.
        EXPECT_EQ(CountThreadsNamed("CdStream"), archiveReadersBefore + 1);
        EXPECT_EQ(log.Count("[Debug]: Created cdstream thread"), 1u);
        EXPECT_EQ(log.Count("[Debug]: cdvd_stream: read info "), 1u);

        Skel_StopMainThread();
        GameSteps_SetObserver(nullptr, nullptr);
        GameSteps_SetStandInObserver(nullptr, nullptr);
        EXPECT_TRUE(Skel_MainThreadFinished());
        EXPECT_TRUE(CVehicleModelInfo::IsRenderStateClear());
        // Nothing of the first game is left for the second to find.
        EXPECT_EQ(Skel_GetMainWorld(), nullptr);
        EXPECT_EQ(Skel_GetMainCamera(), nullptr);
        EXPECT_EQ(gCamera.rwCamera, nullptr);
        EXPECT_EQ(Lights_GetAmbient(), nullptr);
        EXPECT_EQ(CTxdStore::ms_pTxdPool, nullptr);
        EXPECT_EQ(TextureDatabaseRuntime::GetDatabaseCount(), 0);
        EXPECT_EQ(rw::Engine::state(), rw::ENGINE_DEAD);
        EXPECT_EQ(CountThreadsNamed("TexDBStreaming"), readersBefore);
        EXPECT_EQ(CountThreadsNamed("CdStream"), archiveReadersBefore);
        EXPECT_EQ(CdStreamImageCount(), 0);

        // Without a list the game runs on without databases; with one, its database opens
        // with both archives.
        EXPECT_EQ(log.Count("No file DATA\\TEXDB.DAT"), run == 0 ? 1u : 0u);
        EXPECT_EQ(log.Count("[Debug]: load db " + home.GameFile("texdb/world")), run == 1 ? 1u : 0u);
        EXPECT_EQ(log.Count("[Debug]: No file " + home.GameFile("texdb/world")), 0u);

        // After the last frame: the renderer's release, then the game's end.
        size_t lastShow = 0;
        for (size_t i = 0; i < steps.size(); ++i)
            if (steps[i].name == "Skel_ShowFrame")
                lastShow = i;
        std::vector<std::string> after;
        std::vector<std::string> standInsAfter;
        for (size_t i = lastShow + 1; i < steps.size(); ++i)
            (steps[i].standIn ? standInsAfter : after).push_back(steps[i].name);
        const std::vector<std::string> shutdown = {
            "Game_ShutdownRenderer", "LoadingScreen_UnloadSplash", "CHud_Shutdown", "CFont_Shutdown",
            "CPlayerInfo_DeleteTextures", "PlayerSkin_Shutdown", "RwHelper_DestroyDebugCharset", "Lights_Destroy",
            "RwCameraEndUpdate", "EntityVisibility_Shutdown", "TextureDatabaseRuntime_Shutdown", "Game_Terminate",
            "CTxdStore_Shutdown", "CPedStats_Shutdown", "CdStream_Shutdown"};
        EXPECT_EQ(after, shutdown);
        EXPECT_TRUE(standInsAfter.empty());
    }
}

// Asks of the running game, carried out on the game thread as a frame's game process
// begins: 1 the camera placed, 2 rain, 3 a green line in the message list, 4 the fire
// overlay.
std::atomic<int> gGameOrder{0};
std::atomic<int> gGameOrdersDone{0};
// The rain streaks in flight as the last frame's game process began.
std::atomic<int> gStreaksFalling{0};

void RecordStepAndCarryOutOrders(GameStep step, const char* detail, void* context)
{
    RecordStep(step, detail, context);
    if (step != GameStep::CGame_Process)
        return;
    gStreaksFalling = Weather_GetRainStreaksFalling();
    const int order = gGameOrder.exchange(0);
    if (order == 1) {
        // As the server's camera calls would: looking out level over the empty world.
        gCamera.SetFixedCamPosition(CVector(0.0f, 0.0f, 10.0f), CVector(0.0f, 0.0f, 0.0f));
        gCamera.SwitchToFixedMode(CVector(0.0f, 100.0f, 10.0f), 2, 1);
    }
    if (order == 2)
        SetWeatherImmediately(2);
    if (order == 3)
        MessageList_Add("HI", 0, 255, 0);
    if (order == 4)
        ScreenEffects_Set(0);
    if (order != 0)
        gGameOrdersDone = order;
}

// Draw calls until the game has carried out the order and then for ms milliseconds.
void RunOrder(glview::ViewHost* host, int order, int ms)
{
    gGameOrder = order;
    for (int i = 0; i < 1000 && gGameOrdersDone.load() != order; ++i)
        ASSERT_TRUE(host->Refresh());
    ASSERT_EQ(gGameOrdersDone.load(), order);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(host->Refresh());
}

// The lowest and highest value of one channel over the lower half of a 64 x 32 picture
// (the HUD's widgets stand in the upper left).
// The lower half of the 64 x 32 view above its last two rows, where the build line is
// written.
std::pair<int, int> LowerHalfRange(const std::vector<uint8_t>& pixels, int channel)
{
    int low = 255, high = 0;
    const size_t end = std::min(pixels.size(), size_t(64u * 30u * 4u));
    for (size_t i = 64u * 16u * 4u + size_t(channel); i < end; i += 4) {
        low = std::min(low, int(pixels[i]));
        high = std::max(high, int(pixels[i]));
    }
    return {low, high};
}

// The running game's frames do what the server and the game ask of them: rain streaks
// fall (unseen until their texture exists, so the sky stays as it was), a line of the
// message list is printed, and the fire overlay covers the whole screen.
TEST(GameThreadTest, TheRunningFrameShowsTheMessageListAndTheScreenEffectAndLetsRainFall)
{
    TempDataHome home;
    home.WriteGameFile("config/stream_scramble.ini", kScrambleSettings);
    // The overlay's picture red, the font's white: a glyph is a block of the text's colour.
    home.WriteGameFile("DATA/TEXDB.DAT", "TEXDB texdb/world\n");
    for (const std::string format : {"dxt", "pvrtc", "etc2", "astc"}) {
        std::vector<TexDbWriterTexture> textures;
        for (const auto& [name, rgba] : std::vector<std::pair<std::string, uint32_t>>{
                 {"loadsc0", 0x00FF00FF}, {"effect_fire", 0xFF0000FF}, {"font1", 0xFFFFFFFF}}) {
            const TexDbWriterImage image = format == "pvrtc" ? TexDbWriter_SolidRgba8(4, 4, 1, rgba)
                                                             : TexDbWriter_SolidCompressed(format, 4, 4, 1, rgba);
            const std::string record = TexDbWriter_Record(image);
            textures.push_back({name, record, record});
        }
        ASSERT_TRUE(TexDbWriter_WriteDatabase(home.GameFile("texdb/world"), format, textures));
    }
    glview::ViewHost* host = KeptHost(2);
    ASSERT_NE(host, nullptr);
    Skel_SetStartParams(64, 32, "Player", R"({"fps":1000})", 0.0f);
    std::vector<RecordedStep> steps;
    gGameOrder = 0;
    gGameOrdersDone = 0;
    GameSteps_SetObserver(RecordStepAndCarryOutOrders, &steps);
    StopGameAtEnd stopGame;
    host->SetDrawCallback(Skel_DrawFrame);
    for (int i = 0; i < 16 + 4; ++i)
        ASSERT_TRUE(host->Refresh());
    ASSERT_EQ(gGameState, GS_PLAYING_GAME);

    // The dry sky is one colour below the widgets.
    RunOrder(host, 1, 100);
    const std::vector<uint8_t> dry = host->ReadPixels();
    ASSERT_EQ(dry.size(), 64u * 32u * 4u);
    const auto [dryLow, dryHigh] = LowerHalfRange(dry, 0);
    EXPECT_LE(dryHigh - dryLow, 2);
    EXPECT_EQ(gStreaksFalling.load(), 0);

    // Rain: the streaks fall around the camera, and the sky stays one colour, not white.
    RunOrder(host, 2, 300);
    EXPECT_GT(gStreaksFalling.load(), 0);
    const std::vector<uint8_t> rain = host->ReadPixels();
    const auto [rainLow, rainHigh] = LowerHalfRange(rain, 0);
    EXPECT_LE(rainHigh - rainLow, 2);
    EXPECT_LT(rainHigh, 240);

    // A green line: its first glyph is a green block right of x 30, below y 10.
    auto at = [](const std::vector<uint8_t>& pixels, int x, int y, int channel) {
        return int(pixels[(size_t(y) * 64 + size_t(x)) * 4 + size_t(channel)]);
    };
    RunOrder(host, 3, 50);
    const std::vector<uint8_t> line = host->ReadPixels();
    EXPECT_GT(at(line, 32, 13, 1), 150);
    EXPECT_LT(at(line, 32, 13, 0), 110);
    EXPECT_LT(at(line, 32, 13, 2), 110);

    // The fire overlay: red over the whole screen.
    RunOrder(host, 4, 50);
    const std::vector<uint8_t> fire = host->ReadPixels();
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{{5, 28}, {60, 2}, {32, 13}}) {
        EXPECT_GT(at(fire, x, y, 0), 180) << x << "," << y;
        EXPECT_LT(at(fire, x, y, 2), 90) << x << "," << y;
    }
    Skel_StopMainThread();
    GameSteps_SetObserver(nullptr, nullptr);
    ScreenEffects_Reset();
    MessageList_Clear();
    SetWeatherImmediately(4);
    CWeather::Rain = 0.0f;
    Weather_ResetRainStreaks();
}

// The widths of a narrow and a wide word of four letters in the overlay's default font,
// measured on the game thread once the HUD starts (the overlay is made just before).
std::atomic<float> gNarrowWord{0.0f}, gWideWord{0.0f};
void MeasureDefaultFont(GameStep step, const char*, void*)
{
    if (step != GameStep::CHud_Initialise)
        return;
    float narrow = 0.0f, wide = 0.0f, height = 0.0f;
    ImGuiOverlay_CalcTextSizeWithFont(0, "iiii", 20.0f, &narrow, &height);
    ImGuiOverlay_CalcTextSizeWithFont(0, "MMMM", 20.0f, &wide, &height);
    gWideWord = wide;
    gNarrowWord = narrow;
}

// The font file with its glyph 40 (a Latin capital, drawn by the atlas) turned into a
// compound glyph made of itself: the atlas's reader would follow it without end.
void MakeGlyphOfItself(const fs::path& file)
{
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
    auto big32 = [&](size_t at) { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };
    auto table = [&](const char* tag) -> size_t {
        for (size_t i = 0, n = size_t(b[4]) << 8 | b[5]; i < n; ++i)
            if (std::memcmp(&b[12 + i * 16], tag, 4) == 0)
                return big32(12 + i * 16 + 8);
        return 0;
    };
    const size_t head = table("head"), loca = table("loca"), glyf = table("glyf");
    ASSERT_TRUE(head && loca && glyf);
    ASSERT_EQ(b[head + 51], 1) << "long glyph offsets";
    const size_t glyph = glyf + big32(loca + 4 * 40);
    const uint8_t compound[] = {0xFF, 0xFF, 0, 0, 0, 0, 4, 0, 4, 0, 0, 2, 0, 40, 0, 0};
    std::copy(std::begin(compound), std::end(compound), b.begin() + long(glyph));
    f.seekp(0);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The overlay's font slots read the game's own files from the data folder: with a
// fixed-width face as FONTS\ARIAL.TTF both words measure alike; without it, or with it
// damaged inside its glyphs (refused with a line), the slot's stand-in, a proportional
// face, measures them apart.
TEST(GameThreadTest, TheOverlaysDefaultFontIsTheGamesOwnFileWhenTheDataFolderHasIt)
{
    const char* const kFixedWidth = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
    if (!fs::exists(kFixedWidth))
        GTEST_SKIP() << "no fixed-width font on this machine";
    enum class File { Own, Damaged, None };
    for (const File file : {File::Own, File::Damaged, File::None}) {
        SCOPED_TRACE(file == File::Own ? "the game's font file" : file == File::Damaged ? "damaged" : "no font file");
        TempDataHome home;
        home.WriteGameFile("config/stream_scramble.ini", kScrambleSettings);
        if (file != File::None) {
            fs::create_directories(fs::path(home.GameFile("FONTS")));
            fs::copy_file(kFixedWidth, home.GameFile("FONTS/ARIAL.TTF"));
            if (file == File::Damaged)
                MakeGlyphOfItself(home.GameFile("FONTS/ARIAL.TTF"));
        }
        static std::atomic<int> refusals;
        refusals = 0;
        DebugLog_SetSink([](const char* text) {
            if (std::strstr(text, "FONTS\\ARIAL.TTF is not a font the overlay can read"))
                ++refusals;
        });
        glview::ViewHost* host = KeptHost(3);
        ASSERT_NE(host, nullptr);
        Skel_SetStartParams(64, 32, "Player", R"({"fps":1000})", 0.0f);
        gNarrowWord = 0.0f;
        gWideWord = 0.0f;
        GameSteps_SetObserver(MeasureDefaultFont, nullptr);
        {
            StopGameAtEnd stopGame;
            host->SetDrawCallback(Skel_DrawFrame);
            for (int i = 0; i < 40 && gNarrowWord.load() == 0.0f; ++i)
                ASSERT_TRUE(host->Refresh());
        }
        DebugLog_SetSink(nullptr);
        ASSERT_GT(gNarrowWord.load(), 0.0f);
        if (file == File::Own)
            EXPECT_NEAR(gNarrowWord.load(), gWideWord.load(), 0.5f);
        else
            EXPECT_LT(gNarrowWord.load() * 1.5f, gWideWord.load());
        EXPECT_EQ(refusals.load(), file == File::Damaged ? 1 : 0);
    }
}

// When the system refuses the game thread, the draw calls say so and keep returning,
// and the host sees the game finished.
TEST(GameThreadTest, AGameThreadThatCannotStartIsReportedAndDrawCallsKeepReturning)
{
    std::vector<std::string>* lines = new std::vector<std::string>;  // outlives a stuck draw call
    static std::vector<std::string>* sLines;
    sLines = lines;
    DebugLog_SetSink([](const char* text) { sLines->emplace_back(text); });
    Thread_FailNextCreatesForTest(1);

    std::promise<void> returned;
    std::future<void> done = returned.get_future();
    std::thread ui([&returned] {
        for (int i = 0; i < 3; ++i)
            Skel_DrawFrame();
        returned.set_value();
    });
    const bool inTime = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    Thread_FailNextCreatesForTest(0);
    if (!inTime) {
        ui.detach();  // stuck waiting for a frame that never comes
        ADD_FAILURE() << "the draw call never returned";
        return;
    }
    ui.join();
    DebugLog_SetSink(nullptr);

    EXPECT_TRUE(Skel_MainThreadFinished());
    size_t reports = 0;
    for (const std::string& line : *lines)
        reports += line.find("[Error]: the game thread could not be started") != std::string::npos;
    EXPECT_EQ(reports, 1u);
    delete lines;
    Skel_StopMainThread();  // returns at once: there is no thread to stop
    Skel_ResetMainThreadForTest();
}


}  // namespace
