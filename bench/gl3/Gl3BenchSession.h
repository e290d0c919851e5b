#pragma once
// The GL3 benchmarks' session: the UI thread with its own headless view, drawing
// until stopped, while the benchmark's thread plays the game thread with the engine
// started on the GL3 platform and a camera on a texture.

#include "gl3/Device.h"
#include "gl3/Platform.h"
#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "gl3/Shader.h"
#include "platform/glview/GLViewHost.h"
#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"

#include <atomic>
#include <thread>

namespace gl3bench {

inline constexpr int kViewSize = 64;

// A columns x rows vertex grid's triangles, one material, meshes and bounds.
inline void FinishGrid(rw::Geometry* g, int columns, int rows)
{
    int t = 0;
    for (int y = 0; y + 1 < rows; ++y)
        for (int x = 0; x + 1 < columns; ++x) {
            const uint16_t a = uint16_t(y * columns + x), b = uint16_t(a + 1), c = uint16_t(a + columns),
                           d = uint16_t(c + 1);
            g->triangles[t++] = {{a, b, c}, 0};
            g->triangles[t++] = {{c, b, d}, 0};
        }
    rw::Material* material = rw::Material::create();
    g->addMaterial(material);
    material->destroy();
    g->buildMeshes();
    g->calculateBoundingSphere();
}

// Each benchmark gets a new context, so the shader variants of the last one are
// forgotten first.
class Session {
public:
    // attachPlugins: plugins beyond the world's, attached before the engine opens; the
    // view and the camera's texture width x height pixels.
    bool Start(void (*attachPlugins)() = nullptr, int width = kViewSize, int height = kViewSize)
    {
        ui_ = std::thread([this, width, height] {
            auto host = glview::ViewHost::CreateHeadless(width, height);
            RenderQueue::Init();
            if (host)
                host->SetDrawCallback([] { rw::gl3::runRenderQueue(); });
            hasView_ = host != nullptr;
            ready_ = true;
            while (host && !done_.load())
                host->Refresh();
        });
        while (!ready_.load())
            std::this_thread::yield();
        if (!hasView_)
            return false;
        RenderQueue::WaitForFlush();
        rw::gl3::resetShaders();
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::gl3::renderDevice, rw::gl3::initializePlatform);
        rw::Engine::init(nullptr, 0);
        rw::World::pluginAttach();
        if (attachPlugins)
            attachPlugins();
        rw::EngineOpenParams params = {nullptr, width, height, 0};
        rw::Engine::open(&params);
        rw::Engine::start();
        // A camera texture rather than the view's drawable: no depth buffer of an
        // earlier context is touched.
        camera_ = rw::Camera::create();
        camera_->frameBuffer = rw::Raster::create(width, height, 0, rw::Raster::CAMERATEXTURE | rw::Raster::C8888);
        camera_->zBuffer = rw::Raster::create(width, height, 0, rw::Raster::ZBUFFER);
        camera_->setFrame(rw::Frame::create());
        camera_->setNearPlane(0.1f);
        camera_->setFarPlane(100.0f);
        return true;
    }

    void Stop()
    {
        if (camera_) {
            rw::Raster* colour = camera_->frameBuffer;
            rw::Raster* depth = camera_->zBuffer;
            rw::Frame* frame = camera_->getFrame();
            camera_->destroy();
            frame->destroy();
            depth->destroy();
            colour->destroy();
            rw::Engine::stop();
            rw::Engine::close();
            rw::Engine::term();
            RenderQueue::WaitForFlush();
        }
        done_ = true;
        RenderQueue::BeginCommand(rw::gl3::kCmdEndFrame);
        RenderQueue::EndCommand();
        ui_.join();
    }

    rw::Camera* camera() { return camera_; }

private:
    std::thread ui_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> done_{false};
    bool hasView_ = false;
    rw::Camera* camera_ = nullptr;
};

}  // namespace gl3bench
