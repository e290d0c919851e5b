#pragma once
// The engine as ped tests need it: node names, visibility, animation blending, skins,
// bone hierarchies, a clump's own collision (a car's body) and the models' 2D effects (the
// map's use points) attached, then opened and started. rw::Engine::term() ends it.

#include "platform/rw/Engine.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/Skin.h"
#include "src/animation/RpAnimBlend.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/Model2dEffect.h"
#include "src/rw/NodeName.h"

inline void PedEngine_Start()
{
    rw::Engine::init(nullptr, 0);
    NodeName_PluginAttach();
    EntityVisibility_PluginAttach();
    ClumpCollision_PluginAttach();
    Model2dEffect_PluginAttach();
    RpAnimBlendPluginAttach();
    rw::Skin::pluginAttach();
    rw::HAnimHierarchy::pluginAttach();
    rw::Engine::open(nullptr);
    rw::Engine::start();
}
