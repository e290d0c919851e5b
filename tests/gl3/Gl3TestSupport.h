#pragma once
// Test support for the GL3 platform: one headless view per test process (this
// thread is its UI thread) and a producer thread that plays mainThread.

#include "gl3/RenderCommands.h"
#include "gl3/RenderQueue.h"
#include "platform/glview/GLViewHost.h"

#include <functional>
#include <thread>

namespace gl3test {

inline constexpr int kViewSize = 64;

// The view, made on first use with the queue initialised and the draw call running
// the queue, as the app's draw hook does. Kept for the process; null when no GL
// context can be made here.
inline glview::ViewHost* Host()
{
    static glview::ViewHost* host = [] {
        glview::ViewHost* view = glview::ViewHost::CreateHeadless(kViewSize, kViewSize).release();
        RenderQueue::Init();
        if (view)
            view->SetDrawCallback([] { rw::gl3::runRenderQueue(); });
        return view;
    }();
    return host;
}

inline void RecordEndOfFrame()
{
    RenderQueue::BeginCommand(rw::gl3::kCmdEndFrame);
    RenderQueue::EndCommand();
}

// Plays mainThread for `frames` frames on a producer thread, the way the frame loop
// does: wait for the previous frame's flush, record body(i), end the frame. This
// thread makes exactly one draw call per frame.
inline void RunFrames(int frames, const std::function<void(int)>& body)
{
    glview::ViewHost& host = *Host();
    std::thread producer([&] {
        for (int i = 0; i < frames; ++i) {
            RenderQueue::WaitForFlush();
            body(i);
            RecordEndOfFrame();
        }
    });
    for (int i = 0; i < frames; ++i)
        host.Refresh();
    producer.join();
}

inline void RunFrame(const std::function<void()>& body)
{
    RunFrames(1, [&](int) { body(); });
}

}  // namespace gl3test
