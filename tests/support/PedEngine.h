#pragma once
// The engine as ped tests need it: node names, visibility, animation blending, skins,
// bone hierarchies and a clump's own collision (a car's body) attached, then opened and
// started. rw::Engine::term() ends it.

#include "platform/rw/Engine.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/RpAnimBlend.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"

inline void PedEngine_Start()
{
    rw::Engine::init(nullptr, 0);
    NodeName_PluginAttach();
    EntityVisibility_PluginAttach();
    ClumpCollision_PluginAttach();
    RpAnimBlendPluginAttach();
    rw::Skin::pluginAttach();
    rw::HAnimHierarchy::pluginAttach();
    rw::Engine::open(nullptr);
    rw::Engine::start();
}
