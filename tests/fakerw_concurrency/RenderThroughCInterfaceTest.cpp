// A scene made and drawn only through the RW-style interface on the GL3 platform: the
// engine started with the game's memory functions, a camera on the view's drawable, a
// world with lights, a texture dictionary and a clump read from files, one frame drawn
// headless and its pixels read back. The game thread records each frame; this thread
// is the UI thread whose draw call executes it.

#include "src/fakerw/fake.h"

#include "gl3/Device.h"
#include "gl3/Platform.h"
#include "gl3/RenderQueue.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "tests/gl3/Gl3TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// Each test first writes its fixture files in an engine session without a device, then starts a
// second session through the RW-style interface. All engine calls of that session run inside
// GameFrame bodies, one short-lived thread per frame, while the checks run on the test's own
// thread after the join. Objects that outlive a frame travel between these threads by reference,
// as in Scene. The drawing test needs its three frames in order: build, draw and read back, then
// take everything down so that the engine can be initialised again.
constexpr int kSize = gl3test::kViewSize;

// ---- Fixture files, written with the engine library's writer -------------------------

// Texel colours of the 2 by 2 texture "quads", first row first.
const rw::RGBA kTexels[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 255}};

// A square of side 2h facing -z, centred on its frame; u grows towards -x and v towards
// -y, so that through a camera looking down +z the texture appears upright.
rw::Geometry* MakeSquare(float h, rw::Texture* texture, rw::RGBA colour)
{
    // No normals are asked for. The expected pixel values count the ambient light alone.
    const uint32_t flags = rw::Geometry::POSITIONS | rw::Geometry::LIGHT | rw::Geometry::MODULATE |
                           (texture ? uint32_t(rw::Geometry::TEXTURED) : 0u);
    rw::Geometry* g = rw::Geometry::create(4, 2, flags);
    // Corner 3 at (h, h) gets u = v = 0, the first texel; corner 0 at (-h, -h) gets u = v = 1.
    const rw::V3d corners[4] = {{-h, -h, 0}, {h, -h, 0}, {-h, h, 0}, {h, h, 0}};
    for (int i = 0; i < 4; ++i) {
        g->morphTargets[0].vertices[i] = corners[i];
        if (texture)
            g->texCoords[0][i] = {(h - corners[i].x) / (2 * h), (h - corners[i].y) / (2 * h)};
    }
    // Both triangles share the diagonal between corners 1 and 2 and wind the same way; the final 0
    // is the index of the single material added below.
    g->triangles[0] = {{0, 1, 2}, 0};
    g->triangles[1] = {{2, 1, 3}, 0};
    rw::Material* material = rw::Material::create();
    material->color = colour;
    material->setTexture(texture);
    g->addMaterial(material);
    // addMaterial took a reference of its own, so this drops only the local one.
    material->destroy();
    g->calculateBoundingSphere();
    g->buildMeshes();
    return g;
}

rw::Atomic* AddAtomic(rw::Clump* clump, rw::Geometry* geometry, rw::V3d position, uint8_t flags)
{
    rw::Frame* frame = rw::Frame::create();
    // COMBINEREPLACE makes the translation the frame's whole matrix. As the frame is a child of
    // the clump's root, the position is relative to that root.
    frame->translate(position, rw::COMBINEREPLACE);
    clump->getFrame()->addChild(frame);
    rw::Atomic* atomic = rw::Atomic::create();
    atomic->setGeometry(geometry, 0);
    // The atomic now holds the geometry, so the caller's reference ends here and callers can pass
    // MakeSquare's result directly.
    geometry->destroy();
    atomic->setFrame(frame);
    atomic->setFlags(flags);
    clump->addAtomic(atomic);
    return atomic;
}

// The writer runs only if the file opened; false means that either the opening or the writing
// failed.
bool WriteFile(const std::string& path, const std::function<bool(rw::Stream*)>& write)
{
    rw::StreamFile file;
    return file.open(path.c_str(), rw::STREAMWRITE) && write(&file);
}

// models/fixture.txd: the texture "quads". models/fixture.dff: a clump whose textured
// square (side 5, five units ahead of its root) is flagged for rendering, and whose red
// square in front of the top left corner is not.
void WriteFixtures(const std::string& dataDir)
{
    // No device and no platform initialiser are passed, unlike in the tests' own sessions: writing
    // files needs no drawing. The function returns void because the ASSERT macros return from it
    // on failure.
    rw::Engine::selectPlatform(rw::PLATFORM_GL3, nullptr, nullptr);
    ASSERT_TRUE(rw::Engine::init(nullptr, 0));
    ASSERT_TRUE(rw::Engine::open(nullptr));
    ASSERT_TRUE(rw::Engine::start());

    rw::Raster* raster = rw::Raster::create(2, 2, 32, rw::Raster::C8888 | rw::Raster::TEXTURE);
    ASSERT_NE(raster, nullptr);
    uint8_t* pixels = raster->lock(0, rw::Raster::LOCKWRITE);
    // The copy takes the rows as tightly packed: texel 2, the first of the second row, lands at
    // byte 8, which is two texels of four bytes.
    for (int i = 0; i < 4; ++i)
        std::memcpy(pixels + i * 4, &kTexels[i], 4);
    raster->unlock(0);
    rw::Texture* texture = rw::Texture::create(raster);
    texture->setName("quads");
    rw::TexDictionary* dictionary = rw::TexDictionary::create();
    dictionary->add(texture);
    ASSERT_TRUE(WriteFile(dataDir + "/models/fixture.txd", [&](rw::Stream* s) { return dictionary->streamWrite(s); }));

    rw::Clump* clump = rw::Clump::create();
    clump->setFrame(rw::Frame::create());
    // The clump file stores only the texture's name, so the name set above must match the one in
    // the dictionary file.
    AddAtomic(clump, MakeSquare(2.5f, texture, {255, 255, 255, 255}), {0, 0, 5}, rw::Atomic::RENDER);
    AddAtomic(clump, MakeSquare(0.5f, nullptr, {255, 0, 0, 255}), {3.5f, 3.5f, 4}, rw::Atomic::COLLISIONTEST);
    ASSERT_TRUE(WriteFile(dataDir + "/models/fixture.dff", [&](rw::Stream* s) { return clump->streamWrite(s); }));
    clump->destroy();
    dictionary->destroy();
    rw::Engine::term();
}

// ---- The game thread and the pixels ----------------------------------------------------

// One frame: body on a game thread, which must end the frame (show a camera's raster);
// this thread makes the draw call that executes it.
void GameFrame(const std::function<void()>& body)
{
    glview::ViewHost& host = *gl3test::Host();
    // The body is captured by reference along with the caller's locals, which works because the
    // thread is joined before GameFrame returns.
    std::thread game([&] {
        RenderQueue::WaitForFlush();
        body();
    });
    // The draw call comes before the join: a body that waits for its commands to be executed can
    // finish only while this thread executes them. After the join the caller may read whatever the
    // body wrote.
    host.Refresh();
    game.join();
}

struct Pixel {
    int r, g, b;
};

// Rows run from the top and take four bytes per pixel. In a view 64 pixels wide, (24, 40) starts
// at byte (40 * 64 + 24) * 4 = 10336. The alpha byte is ignored.
Pixel PixelAt(const std::vector<uint8_t>& pixels, int x, int y)
{
    const size_t i = (size_t(y) * kSize + size_t(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

::testing::AssertionResult Near(Pixel actual, Pixel expected)
{
    // Two steps either way absorb rounding: for an expected 128, 126 to 130 pass and 125 fails.
    auto close = [](int a, int b) { return a - b <= 2 && b - a <= 2; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.r << ", " << actual.g << ", " << actual.b << ") expected ("
                                         << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

// The sink lambda captures nothing, so it reaches the collected lines through this function.
std::vector<std::string>& Log()
{
    static std::vector<std::string> lines;
    return lines;
}

// Atomic because the game thread counts while the test thread reads. It is not reset between
// tests, so only a check for more than zero makes sense.
std::atomic<int> gGameAllocations{0};
void* GameMalloc(size_t size)
{
    ++gGameAllocations;
    return std::malloc(size);
}
// Freeing and resizing are not counted. All three functions use the C heap, so a block from
// GameMalloc may be passed to either of these.
void GameFree(void* block) { std::free(block); }
void* GameRealloc(void* block, size_t size) { return std::realloc(block, size); }

// ---- The scene -------------------------------------------------------------------------

struct Scene {
    // Everything stays null until the first frame fills it in, so the checks after that frame can
    // tell which step failed.
    RpWorld* world = nullptr;
    RwCamera* camera = nullptr;
    RpLight* ambient = nullptr;
    RpLight* sun = nullptr;
    RwTexDictionary* dictionary = nullptr;
    RpClump* clump = nullptr;
};

// Returns null if the file does not open or its header is not found. If a texture fails to read,
// the dictionary is returned with those read before it, and the test notices by looking up
// "quads". The caller owns the result.
RwTexDictionary* ReadDictionary(const char* path)
{
    RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path);
    if (!stream)
        return nullptr;
    RwTexDictionary* dictionary = nullptr;
    RwUInt32 count = 0;
    // Each call moves the same stream forward, so the order matters: the dictionary chunk, the
    // struct inside it, then the four bytes taken as the texture count.
    if (RwStreamFindChunk(stream, rwID_TEXDICTIONARY, nullptr, nullptr) &&
        RwStreamFindChunk(stream, rwID_STRUCT, nullptr, nullptr) && RwStreamRead(stream, &count, 4) == 4) {
        dictionary = RwTexDictionaryCreate();
        for (RwUInt32 i = 0; i < count; ++i) {
            RwTexture* texture = nullptr;
            if (!RwStreamFindChunk(stream, rwID_TEXTURENATIVE, nullptr, nullptr) ||
                !RwTextureStreamReadNative(stream, &texture))
                break;
            // From here the texture belongs to the dictionary and goes when the dictionary is
            // destroyed.
            RwTexDictionaryAddTexture(dictionary, texture);
        }
    }
    RwStreamClose(stream, nullptr);
    return dictionary;
}

// Null means that the file did not open, held no clump chunk or could not be read; the stream is
// closed in every case where it was opened. The caller owns the clump.
RpClump* ReadClump(const char* path)
{
    RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path);
    if (!stream)
        return nullptr;
    RpClump* clump = RwStreamFindChunk(stream, rwID_CLUMP, nullptr, nullptr) ? RpClumpStreamRead(stream) : nullptr;
    RwStreamClose(stream, nullptr);
    return clump;
}

class RenderThroughCInterface : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(gl3test::Host(), nullptr);
        // mkdtemp replaces the six X characters in place, so the pattern must be a writable array.
        char pattern[] = "/tmp/fakerw-render-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dataDir = pattern;
        ASSERT_EQ(mkdir((dataDir + "/models").c_str(), 0755), 0);
        WriteFixtures(dataDir);
        // The fixtures were written under full paths; from here the tests name them relative to
        // this directory.
        Skel_SetDataDirectory(dataDir.c_str());
        Log().clear();
        // Installed after the fixtures are written, so only messages from the test's own session
        // are collected.
        DebugLog_SetSink([](const char* line) { Log().push_back(line); });
    }

    void TearDown() override
    {
        DebugLog_SetSink(nullptr);
        std::string command = "rm -rf '" + dataDir + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    std::string dataDir;
};

TEST_F(RenderThroughCInterface, AClumpFromAFileIsDrawnLitAndTexturedOverTheClearColour)
{
    Scene scene;
    bool ready = false;
    GameFrame([&] {
        // The skeleton picks the platform before the engine starts.
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::gl3::renderDevice, rw::gl3::initializePlatform);
        const RwMemoryFunctions memory = {GameMalloc, GameFree, GameRealloc};
        rw::EngineOpenParams display = {nullptr, kSize, kSize, 0};
        const RwEngineOpenParams open = {&display};
        // Plugins enlarge the engine's object types and so must be attached after initialisation
        // and before opening. The chain stops at the first failure and leaves ready false.
        ready = RwEngineInit(&memory, 0) && RpWorldPluginAttach() && RpMatFXPluginAttach() && RpHAnimPluginAttach() &&
                RpSkinPluginAttach() && RpAnisotPluginAttach() && RwEngineOpen(&open) && RwEngineStart();
        if (ready) {
            scene.world = RpWorldCreate();
            scene.camera = RwCameraCreate();
            // The rasters and the frame are kept nowhere but in the camera, so the last frame has
            // to fetch them from it before destroying it.
            RwCameraSetRaster(scene.camera, RwRasterCreate(kSize, kSize, 0, rwRASTERTYPECAMERA));
            RwCameraSetZRaster(scene.camera, RwRasterCreate(kSize, kSize, 0, rwRASTERTYPEZBUFFER));
            RwCameraSetFrame(scene.camera, RwFrameCreate());
            RwCameraSetNearClipPlane(scene.camera, 0.1f);
            RwCameraSetFarClipPlane(scene.camera, 100.0f);
            RwCameraSetFogDistance(scene.camera, 50.0f);
            // The window gives half extents at distance 1, so at distance d the view reaches d to
            // each side. The textured square spans 2.5 of 5 and fills the middle half; the red one
            // would span 3 to 4 of 4, the outer eighth at the corner.
            const RwV2d window = {1.0f, 1.0f};
            RwCameraSetViewWindow(scene.camera, &window);
            RpWorldAddCamera(scene.world, scene.camera);

            scene.ambient = RpLightCreate(rpLIGHTAMBIENT);
            // A full channel of 255 becomes 127.5, which the pixel checks expect as 128.
            const RwRGBAReal half = {0.5f, 0.5f, 0.5f, 1.0f};
            RpLightSetColor(scene.ambient, &half);
            RpLightSetFlags(scene.ambient, rpLIGHTLIGHTATOMICS);
            RpWorldAddLight(scene.world, scene.ambient);
            // A directional light takes its direction from a frame, so this one gets a frame and
            // the ambient light does not.
            scene.sun = RpLightCreate(rpLIGHTDIRECTIONAL);
            RpLightSetFrame(scene.sun, RwFrameCreate());
            RpLightSetFlags(scene.sun, rpLIGHTLIGHTATOMICS);
            RpWorldAddLight(scene.world, scene.sun);

            // The separator and the letter case differ from the name the file was written under,
            // so this read also depends on the path lookup resolving both.
            scene.dictionary = ReadDictionary("MODELS\\fixture.TXD");
            if (scene.dictionary)
                RwTexDictionarySetCurrent(scene.dictionary);
            // The dictionary must be current before the clump is read, because materials look up
            // their textures by name while they are read.
            scene.clump = ReadClump("models/Fixture.dff");
        }
        // This frame shows no camera raster, so its end is recorded by hand, whether or not the
        // engine started.
        gl3test::RecordEndOfFrame();
    });
    // Checked out here because a failed ASSERT inside the body would leave only the lambda, not
    // the test.
    ASSERT_TRUE(ready);
    ASSERT_NE(scene.camera, nullptr);
    ASSERT_NE(scene.dictionary, nullptr);
    RwTexture* quads = RwTexDictionaryFindNamedTexture(scene.dictionary, "quads");
    ASSERT_NE(quads, nullptr);
    ASSERT_NE(scene.clump, nullptr);
    EXPECT_GT(gGameAllocations.load(), 0);

    GameFrame([&] {
        RwCameraBeginUpdate(scene.camera);
        RwRGBA background = {0, 32, 64, 255};
        RwCameraClear(scene.camera, &background, rwCAMERACLEARIMAGE | rwCAMERACLEARZ);
        RpClumpRender(scene.clump);
        RwCameraEndUpdate(scene.camera);
        // Showing the raster ends this frame, so no separate end is recorded.
        RwCameraShowRaster(scene.camera, nullptr, 0);
    });
    const std::vector<uint8_t> pixels = gl3test::Host()->ReadPixels();

    // Nothing drawn at the corners: the red square there is not flagged for rendering.
    EXPECT_TRUE(Near(PixelAt(pixels, 3, 3), {0, 32, 64}));
    // This corner and the next are where the red square would appear if the picture were turned or
    // mirrored.
    EXPECT_TRUE(Near(PixelAt(pixels, 60, 60), {0, 32, 64}));
    EXPECT_TRUE(Near(PixelAt(pixels, 60, 3), {0, 32, 64}));
    // The textured square fills the middle half of the view; each quarter shows one
    // texel, lit by the half-bright ambient light.
    EXPECT_TRUE(Near(PixelAt(pixels, 24, 24), {128, 0, 0}));
    // In a 64 pixel view the square covers 16 to 48, so 24 and 40 are the centres of its quarters.
    // There the texture coordinates hit texel centres, and neighbouring texels do not blend in
    // even with linear filtering.
    EXPECT_TRUE(Near(PixelAt(pixels, 40, 24), {0, 128, 0}));
    EXPECT_TRUE(Near(PixelAt(pixels, 24, 40), {0, 0, 128}));
    EXPECT_TRUE(Near(PixelAt(pixels, 40, 40), {128, 128, 128}));
    // 12 and 52 lie just outside the range 16 to 48, so a square drawn too wide fails here.
    EXPECT_TRUE(Near(PixelAt(pixels, 12, 32), {0, 32, 64}));
    EXPECT_TRUE(Near(PixelAt(pixels, 52, 32), {0, 32, 64}));

    GameFrame([&] {
        RpClumpDestroy(scene.clump);
        // The dictionary stops being current before it is destroyed, so the engine keeps no
        // pointer to it.
        RwTexDictionarySetCurrent(nullptr);
        RwTexDictionaryDestroy(scene.dictionary);
        for (RpLight* light : {scene.ambient, scene.sun}) {
            // The frame is fetched while the light still exists; for the ambient light it is null.
            RwFrame* frame = RpLightGetFrame(light);
            RpWorldRemoveLight(scene.world, light);
            RpLightDestroy(light);
            if (frame)
                RwFrameDestroy(frame);
        }
        RwRaster* colour = RwCameraGetRaster(scene.camera);
        RwRaster* depth = RwCameraGetZRaster(scene.camera);
        RwFrame* frame = RwCameraGetFrame(scene.camera);
        RpWorldRemoveCamera(scene.world, scene.camera);
        RwCameraDestroy(scene.camera);
        RwFrameDestroy(frame);
        RwRasterDestroy(colour);
        RwRasterDestroy(depth);
        RpWorldDestroy(scene.world);
        // Stop, close and terminate undo start, open and initialise in reverse order, after every
        // object made in the session has gone.
        RwEngineStop();
        RwEngineClose();
        RwEngineTerm();
        gl3test::RecordEndOfFrame();
    });
    for (const std::string& line : Log())
        EXPECT_EQ(line.find("[Error]"), std::string::npos) << line;
}

TEST_F(RenderThroughCInterface, TheGl3DeviceIsTheOneSubSystemAndNamesItself)
{
    struct Answers {
        RwInt32 count = -1, current = -1;
        bool ready = false, setFirst = false, setSecond = true;
        RwSubSystemInfo info;
        RwSubSystemInfo* filled = nullptr;
        // The starting values are the opposite of what is expected, here non-null where null
        // should come back, so an answer that was never filled in fails its check.
        RwSubSystemInfo* beyond = reinterpret_cast<RwSubSystemInfo*>(1);
        RwSubSystemInfo* negative = reinterpret_cast<RwSubSystemInfo*>(1);
    } a;
    std::memset(a.info.name, '#', sizeof a.info.name);  // garbage where the name goes
    GameFrame([&] {
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::gl3::renderDevice, rw::gl3::initializePlatform);
        rw::EngineOpenParams display = {nullptr, kSize, kSize, 0};
        const RwEngineOpenParams open = {&display};
        // The engine is opened but not started, so closing and terminating suffice below. Null
        // asks for the default memory functions.
        a.ready = RwEngineInit(nullptr, 0) && RwEngineOpen(&open);
        if (a.ready) {
            a.count = RwEngineGetNumSubSystems();
            a.current = RwEngineGetCurrentSubSystem();
            a.filled = RwEngineGetSubSystemInfo(&a.info, 0);
            // The out-of-range calls get their own buffer, so they cannot disturb the answer
            // already held in a.info.
            RwSubSystemInfo spare;
            a.beyond = RwEngineGetSubSystemInfo(&spare, 1);
            a.negative = RwEngineGetSubSystemInfo(&spare, -1);
            a.setFirst = RwEngineSetSubSystem(0);
            a.setSecond = RwEngineSetSubSystem(1);
            RwEngineClose();
            RwEngineTerm();
        }
        gl3test::RecordEndOfFrame();
    });
    ASSERT_TRUE(a.ready);
    EXPECT_EQ(a.count, 1);
    EXPECT_EQ(a.current, 0);
    EXPECT_EQ(a.filled, &a.info);
    // Checked first, and fatally, because the string comparison below would read past the array if
    // there were no terminator.
    ASSERT_NE(std::memchr(a.info.name, '\0', sizeof a.info.name), nullptr) << "the name is terminated";
    EXPECT_STREQ(a.info.name, "GL3");
    EXPECT_EQ(a.beyond, nullptr) << "there is no second sub-system";
    EXPECT_EQ(a.negative, nullptr);
    EXPECT_TRUE(a.setFirst);
    EXPECT_FALSE(a.setSecond);
}

}  // namespace
