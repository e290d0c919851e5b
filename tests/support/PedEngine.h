#pragma once
// The engine as ped tests need it: node names, visibility, animation blending, skins and
// bone hierarchies attached, then opened and started. rw::Engine::term() ends it.

#include "platform/rw/Engine.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/RpAnimBlend.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"

inline void PedEngine_Start()
{
    rw::Engine::init(nullptr, 0);
    NodeName_PluginAttach();
    EntityVisibility_PluginAttach();
    RpAnimBlendPluginAttach();
    rw::Skin::pluginAttach();
    rw::HAnimHierarchy::pluginAttach();
    rw::Engine::open(nullptr);
    rw::Engine::start();
}
