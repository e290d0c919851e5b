// Arbitrary bytes as the body of a native texture chunk, read by the GL3 platform's
// reader with the engine started on a headless view: each input is one frame, read and
// (when a texture comes back) every level locked for reading, on a game thread, while
// this thread executes the frame's GL commands. Refusal is fine; a crash, a read past
// the chunk or a level lock past its raster is not.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>

#include "gl3/Device.h"
#include "gl3/Platform.h"
#include "gl3/RenderQueue.h"
#include "platform/glview/GLViewHost.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"
#include "src/core/DebugLog.h"

namespace {

glview::ViewHost* gHost = nullptr;

// One frame: body on a game thread, ended by the device's show; this thread draws it.
void Frame(const std::function<void()>& body)
{
    std::thread game([&] {
        RenderQueue::WaitForFlush();
        body();
        rw::gl3::showRaster(nullptr, 0);
    });
    gHost->Refresh();
    game.join();
}

void Start()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    DebugLog_SetSink([](const char*) {});
    gHost = glview::ViewHost::CreateHeadless(16, 16).release();
    if (!gHost)
        std::abort();  // no GL here: EGL_PLATFORM=surfaceless LIBGL_ALWAYS_SOFTWARE=1
    RenderQueue::Init();
    gHost->SetDrawCallback([] { rw::gl3::runRenderQueue(); });
    bool ready = false;
    Frame([&] {
        rw::Engine::selectPlatform(rw::PLATFORM_GL3, &rw::gl3::renderDevice, rw::gl3::initializePlatform);
        rw::EngineOpenParams params = {nullptr, 16, 16, 0};
        ready = rw::Engine::init(nullptr, 0) && rw::Engine::open(&params) && rw::Engine::start();
    });
    if (!ready)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Start();
    if (size > 0xFFFFFFFFu)
        return 0;
    Frame([&] {
        rw::StreamMemory stream;
        stream.open(data, uint32_t(size), rw::STREAMREAD);
        rw::Texture* texture = rw::Texture::streamReadNative(&stream);
        if (!texture)
            return;
        if (rw::Raster* raster = texture->raster) {
            for (int32_t level = 0; level < raster->getNumLevels(); ++level) {
                if (raster->lock(level, rw::Raster::LOCKREAD))
                    raster->unlock(level);
            }
        }
        texture->destroy();
    });
    return 0;
}
