/*
 * Brings the engine up on the first call and does nothing on later ones; a step that fails aborts
 * the process, so callers have no result to check.
 */
#include "fuzz/rw/FuzzEngine.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Skin.h"
#include "src/core/DebugLog.h"

#include <cstdlib>

namespace rwfuzz {

void startEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    DebugLog_SetSink([](const char*) {});
    // Evaluated left to right: plugins attach after init and before open.
    if (!rw::Engine::init(nullptr, 0) || !rw::HAnimHierarchy::pluginAttach() || !rw::Skin::pluginAttach() ||
        !rw::MatFX::pluginAttach() || !rw::Anisotropy::pluginAttach() || !rw::World::pluginAttach() ||
        !rw::Engine::open(nullptr) || !rw::Engine::start())
        std::abort();
}

}  // namespace rwfuzz
