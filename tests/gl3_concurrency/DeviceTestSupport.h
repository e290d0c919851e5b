#pragma once
// Drives the GL3 device as the game does: the engine runs on a game thread that
// records one frame at a time, and the test's thread is the UI thread whose draw
// call executes the frame on the headless view. Results are read back from GL.

#include "gl3/Device.h"
#include "gl3/Platform.h"
#include "gl3/RenderQueue.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/MainThread.h"
#include "tests/gl3/Gl3TestSupport.h"
#include "tests/support/AtomicAndFrame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace devicetest {

inline constexpr int kSize = gl3test::kViewSize;

// One frame: body on a fresh game thread, then the device's show to end it (unless
// body showed itself); this thread makes the frame's draw call.
inline void Frame(const std::function<void()>& body, bool bodyEndsFrame = false)
{
    glview::ViewHost& host = *gl3test::Host();
    std::thread game([&] {
        RenderQueue::WaitForFlush();
        body();
        if (!bodyEndsFrame)
            rw::gl3::showRaster(nullptr, 0);
    });
    host.Refresh();
    game.join();
}

struct Pixel {
    int r, g, b, a;
};

// x from the left, y from the top of the drawable.
inline Pixel PixelAt(const std::vector<uint8_t>& pixels, int x, int y, int width = kSize)
{
    const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

inline ::testing::AssertionResult Near(Pixel actual, Pixel expected, int tolerance = 2)
{
    auto close = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (close(actual.r, expected.r) && close(actual.g, expected.g) && close(actual.b, expected.b))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << actual.r << ", " << actual.g << ", " << actual.b
                                         << ") expected (" << expected.r << ", " << expected.g << ", "
                                         << expected.b << ")";
}

// Engine log lines, captured while a test runs.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> lines;
    return lines;
}

inline void* StateValue(uint32_t v) { return reinterpret_cast<void*>(uintptr_t(v)); }

// The engine started on the GL3 platform with a world and a main camera on the
// view's drawable: a camera raster and a z-buffer of the view's size, at the
// origin looking down +z (screen x runs towards world -x).
class Gl3DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(gl3test::Host(), nullptr);
        Log().clear();
        DebugLog_SetSink([](const char* line) { Log().push_back(line); });
        bool started = false;
        Frame([&] {
            rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::gl3::renderDevice, rw::gl3::initializePlatform);
            if (!rw::Engine::init(nullptr, 0))
                return;
            rw::World::pluginAttach();
            AttachPlugins();
            rw::EngineOpenParams params = {nullptr, kSize, kSize, 0};
            if (!rw::Engine::open(&params) || !rw::Engine::start())
                return;
            world = rw::World::create();
            camera = MakeCamera(rw::Raster::create(kSize, kSize, 0, rw::Raster::CAMERA),
                                rw::Raster::create(kSize, kSize, 0, rw::Raster::ZBUFFER));
            started = world && camera;
        });
        ASSERT_TRUE(started);
    }

    void TearDown() override
    {
        Frame([&] {
            for (rw::Camera* c : cameras) {
                rw::Raster* colour = c->frameBuffer;
                rw::Raster* depth = c->zBuffer;
                rw::Frame* frame = c->getFrame();
                c->destroy();
                if (frame)
                    frame->destroy();
                if (colour)
                    colour->destroy();
                if (depth)
                    depth->destroy();
            }
            cameras.clear();
            if (world)
                world->destroy();
            world = nullptr;
            rw::Engine::stop();
            rw::Engine::close();
            rw::Engine::term();
        });
        DebugLog_SetSink(nullptr);
    }

    // Between the engine's init and open, after the world plugin.
    virtual void AttachPlugins() {}

    // A perspective camera (near 0.1, far 100, view window 1 by 1) on a new frame,
    // in the world; destroyed with its rasters after the test.
    rw::Camera* MakeCamera(rw::Raster* colour, rw::Raster* depth)
    {
        rw::Camera* c = rw::Camera::create();
        if (!c)
            return nullptr;
        c->frameBuffer = colour;
        c->zBuffer = depth;
        c->setFrame(rw::Frame::create());
        c->setNearPlane(0.1f);
        c->setFarPlane(100.0f);
        c->setFogPlane(50.0f);
        c->setViewWindow({1.0f, 1.0f});
        if (world)
            world->addCamera(c);
        cameras.push_back(c);
        return c;
    }

    static std::vector<uint8_t> Pixels() { return gl3test::Host()->ReadPixels(); }

    bool LogHas(const std::string& text) const
    {
        for (const std::string& line : Log())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    rw::World* world = nullptr;
    rw::Camera* camera = nullptr;
    std::vector<rw::Camera*> cameras;
};

// The device and the atomics and lights a test puts in it on the game thread, all
// destroyed after the test.
class Gl3AtomicsTest : public Gl3DeviceTest {
protected:
    // An atomic on a frame of its own holding `g`, which it takes; drawn by
    // `pipeline`, or by the default one where that is null.
    rw::Atomic* Adopt(rw::Geometry* g, rw::ObjPipeline* pipeline = nullptr)
    {
        rw::Atomic* atomic = rw::Atomic::create();
        atomic->setFrame(rw::Frame::create());
        atomic->setGeometry(g, 0);
        g->destroy();
        if (pipeline)
            atomic->pipeline = pipeline;
        atomics.push_back(atomic);
        return atomic;
    }

    // A new material of this colour (a new one's is white) added to g.
    static void AddMaterial(rw::Geometry* g, rw::RGBA colour = {255, 255, 255, 255})
    {
        rw::Material* material = rw::Material::create();
        material->color = colour;
        g->addMaterial(material);
        material->destroy();
    }

    void AddAmbientLight(float level = 1.0f)
    {
        rw::Light* light = rw::Light::create(rw::Light::AMBIENT);
        light->setColor(level, level, level);
        world->addLight(light);
        lights.push_back(light);
    }

    // One frame of the main camera cleared to black with `draw` rendered in it;
    // `afterDraw` runs on the game thread once they are.
    void DrawFrame(const std::vector<rw::Atomic*>& draw, const std::function<void()>& afterDraw = {})
    {
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            for (rw::Atomic* atomic : draw)
                atomic->render();
            if (afterDraw)
                afterDraw();
            camera->endUpdate();
        });
    }

    void TearDown() override
    {
        Frame([&] {
            for (rw::Atomic* atomic : atomics)
                DestroyAtomicAndFrame(atomic);
            DestroyOwned();
            for (rw::Light* light : lights)
                light->destroy();
        });
        Gl3DeviceTest::TearDown();
    }

    // What else the test made, destroyed after the atomics and before the lights.
    virtual void DestroyOwned() {}

    std::vector<rw::Atomic*> atomics;
    std::vector<rw::Light*> lights;
};

// The device with the game's screen size (SkelGlobals) set for the test and put back.
class Gl3ScreenTest : public Gl3DeviceTest {
protected:
    Gl3ScreenTest(int32_t width, int32_t height) : width_(width), height_(height) {}
    void SetUp() override
    {
        Gl3DeviceTest::SetUp();
        savedWidth_ = SkelGlobals.width;
        savedHeight_ = SkelGlobals.height;
        SkelGlobals.width = width_;
        SkelGlobals.height = height_;
    }
    void TearDown() override
    {
        SkelGlobals.width = savedWidth_;
        SkelGlobals.height = savedHeight_;
        Gl3DeviceTest::TearDown();
    }

private:
    int32_t width_, height_;
    int32_t savedWidth_ = 0, savedHeight_ = 0;
};

// The same held by another fixture (one whose base is another test), which calls its
// SetUp and TearDown itself.
struct HeldDevice : Gl3DeviceTest {
    void TestBody() override {}
    using Gl3DeviceTest::SetUp;
    using Gl3DeviceTest::TearDown;
    using Gl3DeviceTest::camera;
    using Gl3DeviceTest::LogHas;
    using Gl3DeviceTest::Pixels;
};

}  // namespace devicetest
